; What the installer and the uninstaller share: the names of what is installed, and the
; version resource. Both are built from files.nsh (FILES), which holds the macros
; InstallFiles and UninstallFiles over the game's files.
Unicode true
Target amd64-unicode
; Installed for the player alone by default: no administrator's rights are asked for.
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sdvigayki"
; $SMPROGRAMS is the player's Start menu, or every user's after SetShellVarContext all.
!define SHORTCUT "$SMPROGRAMS\Сдвигайки.lnk"
!define SET_MAKER_SHORTCUT "$SMPROGRAMS\Свой рисунок.lnk"
!define FOLDER_NAME "Sdvigayki"

Name "Сдвигайки"
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1049 "ProductName" "Сдвигайки"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© ${PUBLISHER}"

; The game's own icon and pictures on every page.
!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BITMAP}"
!define MUI_HEADERIMAGE_RIGHT

; Whether the account has an administrator's rights now (an elevated token).
!macro IsAdmin result
    UserInfo::GetAccountType
    Pop ${result}
!macroend
