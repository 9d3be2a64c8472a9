; The Windows installer of mvsource: the programs in Program Files, a Start menu entry, an
; uninstall entry with the version, the settings in %ProgramData%\mvsource (where an installed
; copy looks for them), and, when chosen, the Windows service. Built by the `installer` target:
;   makensis /DVERSION=3.0.35 /DBIN_DIR=...\bin /DOUTFILE=...\mvsource-3.0.35-setup.exe mvsource.nsi
; Silent: setup.exe /S (add /SERVICE for the service); uninstall.exe /S keeps the settings
; unless /REMOVESETTINGS is given.

Unicode true
; A 64-bit installer: the programs are 64-bit, and a 32-bit stub does not run on every host.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "mvsource"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\mvsource"
; With SetShellVarContext all, $APPDATA is the machine's program data (C:\ProgramData).
!define SETTINGS_DIR "$APPDATA\mvsource"
; Well-known accounts by their SIDs, so the names' language does not matter: SYSTEM, which the
; service runs as, and the Administrators, who run the window and set it up.
!define ACL_SYSTEM "*S-1-5-18"
!define ACL_ADMINISTRATORS "*S-1-5-32-544"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\mvsource"
ShowInstDetails show
ShowUninstDetails show

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "mvsource (required)" SEC_PROGRAMS
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${BIN_DIR}/mvsource.exe"
    File "${BIN_DIR}/mvsource-headless.exe"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The settings of the window and of the service: one file for the machine, written by
    ; SYSTEM and the Administrators and read by nobody else (it holds the server passwords).
    CreateDirectory "${SETTINGS_DIR}"
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "${SETTINGS_DIR}" /inheritance:r /grant:r ${ACL_SYSTEM}:(OI)(CI)F ${ACL_ADMINISTRATORS}:(OI)(CI)F'
    Pop $0
    DetailPrint "Settings folder ${SETTINGS_DIR} made private (icacls: $0)"

    CreateDirectory "$SMPROGRAMS\mvsource"
    ; The Start menu opens the window; the service and the console program have no entry.
    CreateShortCut "$SMPROGRAMS\mvsource\Marvane Source.lnk" "$INSTDIR\mvsource.exe"
    CreateShortCut "$SMPROGRAMS\mvsource\Uninstall mvsource.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} radio gateway"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "mvsource"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mvsource.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Windows service" SEC_SERVICE
    ; Registered, not started: it starts once the settings hold the server's password.
    nsExec::ExecToLog '"$INSTDIR\mvsource-headless.exe" --install-service --settings "${SETTINGS_DIR}\mvSource.ini"'
    Pop $0
    ${If} $0 != 0
        DetailPrint "The service could not be registered ($0)"
        SetErrorLevel 2
    ${EndIf}
SectionEnd

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; /SERVICE on a silent install's command line chooses the service.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/SERVICE" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SEC_SERVICE}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    ; A service that was never installed is no failure here.
    nsExec::ExecToLog '"$INSTDIR\mvsource-headless.exe" --uninstall-service'
    Pop $0
    Delete "$INSTDIR\mvsource-headless.exe"
    Delete "$INSTDIR\mvsource.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir /r "$SMPROGRAMS\mvsource"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    ; The settings stay (a reinstall finds them) unless asked: /REMOVESETTINGS, or Yes here.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${If} ${Errors}
        MessageBox MB_YESNO|MB_DEFBUTTON2 "Remove the settings in ${SETTINGS_DIR} too?" /SD IDNO IDNO keep
    ${EndIf}
    RMDir /r "${SETTINGS_DIR}"
    keep:
SectionEnd
