; The installer of the game for 64-bit Windows. dist/windows/CMakeLists.txt builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.01 -DVERSION4=1.1.0.0 -DPUBLISHER=... \
;            -DFILES=files.nsh -DOUTFILE=setup.exe sdvigayki.nsi
; FILES defines the macros InstallFiles (File lines) and UninstallFiles (the matching
; Delete lines), so the uninstaller removes exactly what was installed and nothing a
; player put beside the game, such as a custom picture set.
Unicode true
Target amd64-unicode
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sdvigayki"
!define SHORTCUT "$SMPROGRAMS\Сдвигайки.lnk"
!define SET_MAKER_SHORTCUT "$SMPROGRAMS\Свой рисунок.lnk"

Name "Сдвигайки"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Sdvigayki"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1049 "ProductName" "Сдвигайки"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© ${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка игры «Сдвигайки»"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The game reads its files from the current directory: the shortcut starts it in
    ; the folder SetOutPath chose above.
    CreateShortcut "${SHORTCUT}" "$INSTDIR\sdvigayki.exe" "" "$INSTDIR\sdvigayki.exe" 0
    ; The set maker writes the player's picture set into the game's folder.
    CreateShortcut "${SET_MAKER_SHORTCUT}" "$INSTDIR\sdvigayki-make-custom.exe" "" "$INSTDIR\sdvigayki-make-custom.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Сдвигайки"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sdvigayki.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "${SHORTCUT}"
    Delete "${SET_MAKER_SHORTCUT}"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only an empty folder goes: a custom set (custom1.bmp ... customall.bmp) keeps it.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
