; Tarvik Control for Windows: a per-user installation, no administrator needed.
;   makensis -DVERSION=0.1.0 -DFILES=<folder with the program's files> -DOUTFILE=<setup.exe>
; /S installs or uninstalls silently; a silent uninstall keeps the settings.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Tarvik Control"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarvikControl"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The window class of the running program's icon: closing it ends the program as Exit does.
!define TRAY_CLASS "TarvikControlTray"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

; makensis reads the script from its own folder.
!define MUI_ICON "../../resources/icons/tarvik-control.ico"
!define MUI_UNICON "../../resources/icons/tarvik-control.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvik-control.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString KeepSettings ${LANG_ENGLISH} "Keep the settings, the plans and the remote-control token in $APPDATA\${PRODUCT} for a later installation?"
LangString KeepSettings ${LANG_SIMPCHINESE} "保留 $APPDATA\${PRODUCT} 中的设置、定时计划和远程控制令牌，供以后安装时使用吗？"

; Ends a running copy, which holds its files open, and waits until it has let go of them.
!macro CloseRunningCopy un
Function ${un}CloseRunningCopy
  FindWindow $0 "${TRAY_CLASS}"
  ${If} $0 <> 0
    SendMessage $0 ${WM_CLOSE} 0 0
    StrCpy $1 0
    ${Do}
      Sleep 200
      IntOp $1 $1 + 1
      ClearErrors
      FileOpen $2 "$INSTDIR\tarvik-control.exe" a
      ${IfNot} ${Errors}
        FileClose $2
        ${Break}
      ${EndIf}
    ${LoopUntil} $1 >= 50
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CloseRunningCopy ""
!insertmacro CloseRunningCopy "un."

Section "Install"
  SetOutPath "$INSTDIR"
  Call CloseRunningCopy
  File "${FILES}\tarvik-control.exe"
  File "${FILES}\LICENSE.txt"
  File "${FILES}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tarvik-control.exe"

  ; Settings, Apps: the installation and its uninstaller, for this user only.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvik-control.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Call un.CloseRunningCopy
  Delete "$INSTDIR\tarvik-control.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Start with Windows, when it starts this copy: a copy unpacked from the zip elsewhere keeps its.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
  StrCpy $1 '"$INSTDIR\tarvik-control.exe"'
  StrLen $2 $1
  StrCpy $0 $0 $2
  ${If} $0 == $1
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "$(KeepSettings)" /SD IDYES IDYES keep
  RMDir /r "$APPDATA\${PRODUCT}"
keep:
SectionEnd
