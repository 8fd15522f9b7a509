; The per-user installer, built by scripts/package-windows with makensis:
;   makensis -DVERSION=x.y.z -DOUTFILE=<setup.exe> -DFILES=<dir> \
;            -DESTIMATED_KB=<n> -DICON=<.ico> [-DSIGN_UNINSTALLER=<command>] installer.nsi
; FILES holds files.nsh and unfiles.nsh, the package's files to add and to remove, made by
; scripts/make-installer. Without administrator rights: everything goes under the user's profile
; and HKCU. Command line: /S silent, /D=folder another folder, /DESKTOP a desktop shortcut too.
Unicode true
; 64-bit stubs and plug-ins (Debian ships them as amd64-unicode): the installer runs where only 64-bit programs do.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenra"
!define PUBLISHER "Quenra developers"

Name "Quenra ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quenra"
; An earlier install is upgraded where it is.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
BrandingText "Quenra ${VERSION}"
!ifdef SIGN_UNINSTALLER
  !uninstfinalize '${SIGN_UNINSTALLER} "%1"'
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quenra"
VIAddVersionKey /LANG=1033 "FileDescription" "Quenra ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026-2027 ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "quenra-${VERSION}-setup-x64.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quenra.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quenra"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The app holds this mutex while it runs (src/core/platform/single_instance.*): files in use
; cannot be replaced, and a half-removed program would be left behind.
!macro REFUSE_WHILE_RUNNING
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Quenra.Running") p .r0'
  ${If} $0 <> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "Quenra is running. Close it, then try again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Section "Quenra" SecProgram
  SectionIn RO
  !insertmacro REFUSE_WHILE_RUNNING
  ; An earlier version removes its own files first (keeping the user's data and the entry).
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S /UPGRADE _?=$INSTDIR' $1
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${FILES}\files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Quenra.lnk" "$INSTDIR\quenra.exe" "" "$INSTDIR\quenra.exe" 0 \
    SW_SHOWNORMAL "" "Disk cleaning for developer workstations"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Quenra"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\quenra.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" ${ESTIMATED_KB}
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortCut "$DESKTOP\Quenra.lnk" "$INSTDIR\quenra.exe" "" "$INSTDIR\quenra.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Quenra, its command line and a Start menu entry."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to Quenra on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro REFUSE_WHILE_RUNNING
  ; A desktop shortcut when asked for (/DESKTOP) or when the version being replaced had one.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
  ${OrIf} ${FileExists} "$DESKTOP\Quenra.lnk"
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Var Upgrade

Function un.onInit
  !insertmacro REFUSE_WHILE_RUNNING
  StrCpy $Upgrade 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/UPGRADE" $R1
  ${IfNot} ${Errors}
    StrCpy $Upgrade 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !include "${FILES}\unfiles.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $Upgrade == 1
    Return
  ${EndIf}
  Delete "$SMPROGRAMS\Quenra.lnk"
  Delete "$DESKTOP\Quenra.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"
  ; The user's own data stays unless they say otherwise (a silent uninstall keeps it).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Also remove your Quenra history and settings ($APPDATA\DalmoraCleaner) and the keys Quenra keeps in Credential Manager?" \
    /SD IDNO IDNO keep
  RMDir /r "$APPDATA\DalmoraCleaner"
  System::Call 'advapi32::CredDeleteW(w "Quenra/aiApiKey", i 1, i 0) i .r0'
  System::Call 'advapi32::CredDeleteW(w "Quenra/accountKey", i 1, i 0) i .r0'
keep:
SectionEnd
