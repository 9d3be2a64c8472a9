; The Windows installer of mvsource: the programs in Program Files, a Start menu entry, an
; uninstall entry with the version, the settings in %ProgramData%\mvsource (where an installed
; copy looks for them), and, when chosen, the Windows service. Built by the `installer` target:
;   makensis /DVERSION=3.0.35 /DBIN_DIR=...\bin /DOUTFILE=...\mvsource-3.0.35-setup.exe mvsource.nsi
; Silent: setup.exe /S (add /SERVICE for the service, /INSTANCE=NAME for one more service
; "mvsource-NAME" with NAME.ini for a second radio, /OPERATORS=GROUP to let an existing group
; run the window instead of the "mvsource Operators" group it makes); uninstall.exe /S removes
; every service of the program and keeps the settings unless /REMOVESETTINGS is given. What the installer did to accounts and
; access lists is in $INSTDIR\install.log as well as in the details.

Unicode true
; A 64-bit installer: the programs are 64-bit, and a 32-bit stub does not run on every host.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WordFunc.nsh"

!define PRODUCT "mvsource"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\mvsource"
; With SetShellVarContext all, $APPDATA is the machine's program data (C:\ProgramData).
!define SETTINGS_DIR "$APPDATA\mvsource"
; Well-known accounts by their SIDs, so the names' language does not matter: SYSTEM, which the
; service runs as, and the Administrators, who run the window and set it up.
!define ACL_SYSTEM "*S-1-5-18"
!define ACL_ADMINISTRATORS "*S-1-5-32-544"
; The group whose members run the window and may read and change the settings, made by the
; installer unless /OPERATORS names one.
!define OPERATORS_DEFAULT "mvsource Operators"
; What the installer leaves on the machine beside the programs, kept as long as the settings:
; the group given access to them (OperatorsGroup) and the one it made (CreatedGroup).
!define STATE_KEY "Software\mvsource"
!define INSTALL_LOG "$INSTDIR\install.log"

Var OperatorsGroup
Var GroupFromOption
Var Instance

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\mvsource"
ShowInstDetails show
ShowUninstDetails show

; A line in the details and in the install log, which a silent installation has too.
!macro Report TEXT
    DetailPrint `${TEXT}`
    FileOpen $R9 "${INSTALL_LOG}" a
    FileSeek $R9 0 END
    FileWrite $R9 `${TEXT}$\r$\n`
    FileClose $R9
!macroend

; Runs a system program: its status in $0 ("error" when it could not start), and in $1 its
; output on one line after ": ", or nothing when it printed nothing.
!macro Run COMMAND
    nsExec::ExecToStack `${COMMAND}`
    Pop $0
    Pop $1
    ${WordReplace} $1 "$\r$\n" " " "+" $1
    ${WordReplace} $1 "$\n" " " "+" $1
    ${DoWhile} $1 != ""
        StrCpy $R9 $1 1 -1
        ${IfThen} $R9 != " " ${|} ${ExitDo} ${|}
        StrCpy $1 $1 -1
    ${Loop}
    ${IfThen} $1 != "" ${|} StrCpy $1 ": $1" ${|}
!macroend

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

    Delete "${INSTALL_LOG}"
    Call ShareSettings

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
        !insertmacro Report "The service could not be registered (status $0)"
        SetErrorLevel 2
    ${Else}
        !insertmacro Report "Service mvsource registered"
    ${EndIf}
SectionEnd

; One more gateway for a second radio (/INSTANCE=NAME): the service mvsource-NAME with
; NAME.ini beside the settings; the program refuses a name no service or file may hold.
Section "-Instance" SEC_INSTANCE
    ${If} $Instance == ""
        Return
    ${EndIf}
    nsExec::ExecToLog '"$INSTDIR\mvsource-headless.exe" --install-service --name "$Instance" --settings "${SETTINGS_DIR}\$Instance.ini"'
    Pop $0
    ${If} $0 != 0
        !insertmacro Report "The service mvsource-$Instance could not be registered (status $0)"
        SetErrorLevel 2
    ${Else}
        !insertmacro Report "Service mvsource-$Instance registered"
    ${EndIf}
SectionEnd

; The settings of the window and of the service: one file for the machine, in a folder where
; SYSTEM (the service) and the Administrators have full control, the operators' group may read
; and change files, and nobody else has any access (the file holds the server passwords). A
; file there inherits the folder's list. A failing step is reported and the installation goes
; on; without the group's access the settings are the Administrators' alone.
Function ShareSettings
    CreateDirectory "${SETTINGS_DIR}"
    !insertmacro Run '"$SYSDIR\icacls.exe" "${SETTINGS_DIR}" /inheritance:r /grant:r ${ACL_SYSTEM}:(OI)(CI)F ${ACL_ADMINISTRATORS}:(OI)(CI)F'
    !insertmacro Report "Settings folder ${SETTINGS_DIR} made private to SYSTEM and the Administrators (icacls: status $0)$1"

    Push $OperatorsGroup
    Call IsPlainAccountName
    Pop $2
    ${If} $2 != "yes"
        !insertmacro Report "No operators' group: $\"$OperatorsGroup$\" cannot be a group's name"
        Return
    ${EndIf}
    ${If} $GroupFromOption != "yes"
        Call MakeOperatorsGroup
        Pop $2
        ${If} $2 != "yes"
            Return
        ${EndIf}
    ${EndIf}

    ; A group that had access before and is not the one now loses it.
    ReadRegStr $2 HKLM "${STATE_KEY}" "OperatorsGroup"
    ${If} $2 != ""
    ${AndIf} $2 != $OperatorsGroup
        !insertmacro Run '"$SYSDIR\icacls.exe" "${SETTINGS_DIR}" /remove:g "$2"'
        !insertmacro Report "Former operators' group $\"$2$\" removed from the settings folder (icacls: status $0)$1"
    ${EndIf}
    !insertmacro Run '"$SYSDIR\icacls.exe" "${SETTINGS_DIR}" /grant:r "$OperatorsGroup:(OI)(CI)M"'
    ${If} $0 != 0
        !insertmacro Report "Operators' group $\"$OperatorsGroup$\" could not be given the settings (icacls: status $0)$1"
        Return
    ${EndIf}
    WriteRegStr HKLM "${STATE_KEY}" "OperatorsGroup" $OperatorsGroup
    !insertmacro Report "Operators' group $\"$OperatorsGroup$\" may read and change the settings (icacls: status 0)"

    ; A settings file made before, with a private list of its own, takes the folder's.
    ${If} ${FileExists} "${SETTINGS_DIR}\mvSource.ini"
        !insertmacro Run '"$SYSDIR\icacls.exe" "${SETTINGS_DIR}\mvSource.ini" /reset'
        !insertmacro Report "Settings file ${SETTINGS_DIR}\mvSource.ini given the folder's access list (icacls: status $0)$1"
    ${EndIf}
FunctionEnd

; Makes the operators' group and puts the installing user in it, so that the window runs for
; that user without elevation too. A group of that name made by an earlier installation (whose
; settings were kept) is used as it is. Pushes "yes" when the group is there.
Function MakeOperatorsGroup
    !insertmacro Run '"$SYSDIR\net.exe" localgroup "$OperatorsGroup" /add /comment:"Operators of the mvsource radio gateway"'
    ${If} $0 != 0
        !insertmacro Run '"$SYSDIR\net.exe" localgroup "$OperatorsGroup"'
        ${If} $0 == 0
            !insertmacro Report "Operators' group $\"$OperatorsGroup$\" is there already"
            Push "yes"
        ${Else}
            !insertmacro Report "Operators' group $\"$OperatorsGroup$\" could not be made (net localgroup: status $0)$1"
            Push "no"
        ${EndIf}
        Return
    ${EndIf}
    WriteRegStr HKLM "${STATE_KEY}" "CreatedGroup" $OperatorsGroup
    !insertmacro Report "Operators' group $\"$OperatorsGroup$\" made (net localgroup: status 0)"
    ReadEnvStr $2 USERDOMAIN
    ReadEnvStr $3 USERNAME
    Push "$2\$3"
    Call IsPlainAccountName
    Pop $4
    ${If} $4 == "yes"
        !insertmacro Run '"$SYSDIR\net.exe" localgroup "$OperatorsGroup" "$2\$3" /add'
        !insertmacro Report "User $2\$3 put in $\"$OperatorsGroup$\" (net localgroup: status $0)$1"
    ${EndIf}
    Push "yes"
FunctionEnd

; Pops an account's name and pushes "yes" when it can be given to net and icacls as one quoted
; argument: not empty, no quote, no colon (icacls's mark between name and rights), and no
; leading slash (net's options).
Function IsPlainAccountName
    Exch $R0
    Push $R1
    Push $R2
    StrCpy $R1 $R0 1
    ${If} $R0 == ""
    ${OrIf} $R1 == "/"
        StrCpy $R0 "no"
    ${Else}
        StrCpy $R2 0
        ${Do}
            StrCpy $R1 $R0 1 $R2
            ${If} $R1 == ""
                StrCpy $R0 "yes"
                ${ExitDo}
            ${ElseIf} $R1 == '"'
            ${OrIf} $R1 == ":"
                StrCpy $R0 "no"
                ${ExitDo}
            ${EndIf}
            IntOp $R2 $R2 + 1
        ${Loop}
    ${EndIf}
    Pop $R2
    Pop $R1
    Exch $R0
FunctionEnd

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
    ClearErrors
    ${GetOptions} $0 "/INSTANCE=" $Instance
    ${If} ${Errors}
        StrCpy $Instance ""
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/OPERATORS=" $OperatorsGroup
    ${If} ${Errors}
        StrCpy $OperatorsGroup "${OPERATORS_DEFAULT}"
        StrCpy $GroupFromOption "no"
    ${Else}
        StrCpy $GroupFromOption "yes"
    ${EndIf}
FunctionEnd

; Every service mvsource-NAME (the installer's /INSTANCE or --install-service --name), found
; among the system's services. A removed key may move the next one to its place, so the list is
; read again from the start after each removal; a name the program will not remove is passed.
Function un.RemoveInstances
    StrCpy $R0 0
    StrCpy $R3 0
    loop:
        EnumRegKey $R1 HKLM "SYSTEM\CurrentControlSet\Services" $R0
        StrCmp $R1 "" done
        IntOp $R0 $R0 + 1
        StrCpy $R2 $R1 9
        StrCmp $R2 "mvsource-" 0 loop
        StrCpy $R2 $R1 "" 9
        nsExec::ExecToLog '"$INSTDIR\mvsource-headless.exe" --uninstall-service --name "$R2"'
        Pop $0
        DetailPrint "Service $R1 removed (status $0)"
        StrCmp $0 0 0 loop
        IntOp $R3 $R3 + 1
        IntCmp $R3 64 done
        StrCpy $R0 0
        Goto loop
    done:
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    ; A service that was never installed is no failure here.
    nsExec::ExecToLog '"$INSTDIR\mvsource-headless.exe" --uninstall-service'
    Pop $0
    Call un.RemoveInstances
    Delete "$INSTDIR\mvsource-headless.exe"
    Delete "$INSTDIR\mvsource.exe"
    Delete "$INSTDIR\uninstall.exe"
    Delete "${INSTALL_LOG}"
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
    ; The operators' group goes with the settings when the installer made it.
    ReadRegStr $2 HKLM "${STATE_KEY}" "CreatedGroup"
    ${If} $2 != ""
        nsExec::ExecToLog '"$SYSDIR\net.exe" localgroup "$2" /delete'
        Pop $0
        DetailPrint "Operators' group $\"$2$\" removed (net localgroup: status $0)"
    ${EndIf}
    DeleteRegKey HKLM "${STATE_KEY}"
    keep:
SectionEnd
