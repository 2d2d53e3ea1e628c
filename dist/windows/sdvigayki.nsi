; The installer of the game for 64-bit Windows. dist/windows/CMakeLists.txt builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.01 -DVERSION4=1.1.0.0 -DPUBLISHER=... \
;            -DFILES=files.nsh -DUNINSTALLER=uninstall.exe -DICON=... -DWIZARD_BITMAP=... \
;            -DHEADER_BITMAP=... -DOUTFILE=setup.exe sdvigayki.nsi
; It installs for the current player by default, in the player's own programs folder
; (%LOCALAPPDATA%\Programs), so the game's folder is the player's and a custom picture set
; needs no rights. /ALLUSERS, or the choice on its second page, installs for every user
; into Program Files, which takes an administrator's rights. /D=folder chooses the folder.
!include "common.nsh"
!include nsDialogs.nsh

OutFile "${OUTFILE}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка игры «Сдвигайки»"

Var AllUsers      ; 1: for every user of the computer
Var GivenFolder   ; the folder of /D=, or empty
Var JustMeButton
Var EveryoneButton

; The welcome page says what this installer does; it touches no system file.
!define MUI_WELCOMEPAGE_TITLE "Установка игры «Сдвигайки»"
!define MUI_WELCOMEPAGE_TEXT "Программа установит на этот компьютер игру «Сдвигайки» — пятнашки 4 × 4 с картинками — и программу «Свой рисунок», которая делает из фотографии свой набор картинок.$\r$\n$\r$\nНа следующих страницах можно выбрать, для кого установить игру и в какую папку. Удалить её можно из списка программ Windows или программой uninstall.exe в её папке.$\r$\n$\r$\nНажмите «Далее», чтобы продолжить."
!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить игру «Сдвигайки»"
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "Russian"

; The shell's folders, the registry's root (SHCTX) and the default folder for the mode.
Function UseMode
    ${If} $AllUsers == 1
        SetShellVarContext all
        StrCpy $INSTDIR "$PROGRAMFILES64\${FOLDER_NAME}"
    ${Else}
        SetShellVarContext current
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${FOLDER_NAME}"
    ${EndIf}
    ${If} $GivenFolder != ""
        StrCpy $INSTDIR $GivenFolder
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    StrCpy $GivenFolder $INSTDIR
    StrCpy $AllUsers 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ALLUSERS" $1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
    ${AndIf} ${Silent}
        !insertmacro IsAdmin $0
        ${If} $0 != "Admin"
            SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
            Quit
        ${EndIf}
    ${EndIf}
    Call UseMode
FunctionEnd

Function ModePage
    !insertmacro MUI_HEADER_TEXT "Для кого установить игру" "Выберите, кто будет играть в «Сдвигайки» на этом компьютере."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 0 100% 12u "Только для меня"
    Pop $JustMeButton
    ${NSD_CreateLabel} 12u 13u -12u 24u "Игра ляжет в вашу папку программ; свой набор картинок можно положить рядом с ней без прав администратора."
    Pop $0
    ${NSD_CreateRadioButton} 0 44u 100% 12u "Для всех пользователей компьютера"
    Pop $EveryoneButton
    ${NSD_CreateLabel} 12u 57u -12u 24u "Игра ляжет в Program Files; для этого и для своего набора картинок нужны права администратора."
    Pop $0
    ${If} $AllUsers == 1
        ${NSD_Check} $EveryoneButton
    ${Else}
        ${NSD_Check} $JustMeButton
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $EveryoneButton $0
    ${If} $0 == ${BST_CHECKED}
        !insertmacro IsAdmin $1
        ${If} $1 != "Admin"
            ; The installer starts again with an administrator's rights, or stays here.
            ClearErrors
            ExecShell "runas" "$EXEPATH" "/ALLUSERS"
            ${If} ${Errors}
                MessageBox MB_ICONEXCLAMATION|MB_OK "Для установки для всех пользователей нужны права администратора."
                Abort
            ${EndIf}
            Quit
        ${EndIf}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call UseMode
FunctionEnd

; The game reads its files from the current directory: it starts in its folder.
Function StartGame
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\sdvigayki.exe"'
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    File "/oname=uninstall.exe" "${UNINSTALLER}"

    ; The shortcut starts the game in the folder SetOutPath chose above.
    CreateShortcut "${SHORTCUT}" "$INSTDIR\sdvigayki.exe" "" "$INSTDIR\sdvigayki.exe" 0 SW_SHOWNORMAL "" \
        "Пятнашки 4 × 4: расставьте фишки по порядку"
    ; The set maker writes the player's picture set into the game's folder.
    CreateShortcut "${SET_MAKER_SHORTCUT}" "$INSTDIR\sdvigayki-make-custom.exe" "" "$INSTDIR\sdvigayki-make-custom.exe" 0 SW_SHOWNORMAL "" \
        "Свой набор картинок «Пользователя» из любой фотографии"

    ; SHCTX: the player's hive, or the machine's for every user.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Сдвигайки"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sdvigayki.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd
