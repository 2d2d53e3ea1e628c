; The game's uninstaller, uninstall.exe in the game's folder. It is made as an installer
; rather than with WriteUninstaller: an NSIS uninstaller copies itself to the temporary
; folder, starts the copy and returns at once, so "uninstall.exe /S" would return before
; its work is done. This one works in place and returns when its work is done; its own
; file, which cannot be deleted while it runs, a hidden command deletes once it has ended.
;   makensis -INPUTCHARSET UTF8 -DVERSION=... -DVERSION4=... -DPUBLISHER=... -DFILES=files.nsh \
;            -DICON=... -DWIZARD_BITMAP=... -DHEADER_BITMAP=... -DOUTFILE=uninstall.exe uninstall.nsi
!include "common.nsh"

OutFile "${OUTFILE}"
Caption "Удаление игры «Сдвигайки»"
VIAddVersionKey /LANG=1049 "FileDescription" "Удаление игры «Сдвигайки»"
ShowInstDetails show

!define MUI_WELCOMEPAGE_TITLE "Удаление игры «Сдвигайки»"
!define MUI_WELCOMEPAGE_TEXT "Игра будет удалена из папки$\r$\n$\r$\n$INSTDIR$\r$\n$\r$\nСвой набор картинок (custom1.bmp … customall.bmp), если он есть, останется в ней.$\r$\n$\r$\nНажмите «Удалить», чтобы продолжить."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW WelcomeShow
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Удаление"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт удаление игры «Сдвигайки»…"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Удаление завершено"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Игра «Сдвигайки» удалена."
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Игра «Сдвигайки» удалена"
!define MUI_FINISHPAGE_TEXT "Игра «Сдвигайки» удалена с компьютера.$\r$\n$\r$\nНажмите «Готово», чтобы закрыть окно."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "Russian"

Var KeptSet  ; 1 when a custom picture set stays in the folder
Var OwnFile  ; where this program's file is when the work is done

Function WelcomeShow
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:&Удалить"
FunctionEnd

Function .onInit
    SetRegView 64
    StrCpy $INSTDIR $EXEDIR
    ; The install this folder belongs to: the player's own, or every user's.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != $INSTDIR
    ${AndIf} $1 == $INSTDIR
        SetShellVarContext all
        !insertmacro IsAdmin $2
        ${If} $2 != "Admin"
            ${IfNot} ${Silent}
                ClearErrors
                ${GetParameters} $3
                ExecShell "runas" "$EXEPATH" $3
                ${IfNot} ${Errors}
                    Quit
                ${EndIf}
                MessageBox MB_ICONEXCLAMATION|MB_OK "Игра установлена для всех пользователей: для её удаления нужны права администратора."
            ${EndIf}
            SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
            Quit
        ${EndIf}
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

; Whether a file of the custom picture set is in the folder.
Function FindCustomSet
    StrCpy $KeptSet 0
    ${If} ${FileExists} "$INSTDIR\customall.bmp"
        StrCpy $KeptSet 1
    ${EndIf}
    ${For} $0 1 15
        ${If} ${FileExists} "$INSTDIR\custom$0.bmp"
            StrCpy $KeptSet 1
        ${EndIf}
    ${Next}
FunctionEnd

Section
    Delete "${SHORTCUT}"
    Delete "${SET_MAKER_SHORTCUT}"
    !insertmacro UninstallFiles
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"

    ; The custom set is looked for before the folder is emptied.
    Call FindCustomSet
    ${If} $KeptSet == 1
        MessageBox MB_ICONINFORMATION|MB_OK "Свой набор картинок (custom1.bmp … customall.bmp) оставлен в папке$\r$\n$INSTDIR" /SD IDOK
    ${EndIf}

    ; This program's own file cannot be deleted while it runs. Where the system lets a
    ; running program be renamed, it is moved out of the folder, so that the folder goes
    ; now; a hidden command deletes it (and, where it stayed, the folder) once the program
    ; has ended. Only empty folders go: a custom set keeps the game's.
    SetDetailsPrint none
    SetOutPath $TEMP  ; out of the folder, for this program and the command
    GetTempFileName $OwnFile
    Delete $OwnFile
    ClearErrors
    Rename "$EXEPATH" $OwnFile
    ${If} ${Errors}
        StrCpy $OwnFile "$EXEPATH"
    ${EndIf}
    SetDetailsPrint both
    RMDir "$INSTDIR"
    ; The folder above the game's (the player's Programs) and the shared Uninstall key
    ; belong to the system and to every program installed there: they stay, also empty.
SectionEnd

; Right before the program ends (after the finish page, when there is one): two seconds
; are ample for it to end after starting the command.
Function .onInstSuccess
    ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c ping -n 3 127.0.0.1 >nul & del /f /q "$OwnFile" & rmdir "$INSTDIR"' SW_HIDE
FunctionEnd
