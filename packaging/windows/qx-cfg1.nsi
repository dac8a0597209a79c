; QX-CFG1 setup for Windows: installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\QX-CFG1. The configurator keeps MASTER, PROJECTS, LANGUAGE and
; Vururivadu.xml beside its executable, so that folder belongs to the user: an upgrade replaces the
; programs only, and the uninstaller removes only what this setup put there (folders only when empty).
;
; Built by scripts/package:
;   makensis -DVERSION=2.001 -DVI_VERSION=2.1.0.0 -DSTAGE=<folder of the programs> \
;            -DICON=<qx-cfg1.ico> -DPICTURE=<setup-welcome.bmp> -DOUTFILE=<setup.exe> qx-cfg1.nsi

!ifndef VERSION | VI_VERSION | STAGE | ICON | PICTURE | OUTFILE
  !error "VERSION, VI_VERSION, STAGE, ICON, PICTURE and OUTFILE must be defined"
!endif

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "QX-CFG1"
!define PUBLISHER "Quonix"
!define DESCRIPTION "Configurator of the QX-GW01 DeviceNet Slave / Modbus TCP Master converter"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT} configures the QX-GW01 converter (DeviceNet slave, Modbus \
  TCP master).$\r$\n$\r$\nThis installs ${PRODUCT} ${VERSION} for your own user account; no \
  administrator rights are needed. An earlier version is replaced; your projects, language files \
  and settings are kept."
!define MUI_FINISHPAGE_RUN "$INSTDIR\qx-configurator.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "The programs of ${PRODUCT} are removed from the folder below. \
  Your projects, language files and settings stay there."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${PRODUCT}" SectionPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; A program still running cannot be replaced: the user closes it and retries, or the setup stops
  ; (a silent one with an error status), never leaving programs of two versions side by side.
  AllowSkipFiles off
  ; The updater must stand beside the configurator, which starts it from its own folder.
  File "${STAGE}\qx-configurator.exe"
  File "${STAGE}\Ethernet_Update.exe"
  File "${STAGE}\qxcfg.exe"
  ; The program makes these itself when missing; here they show the user where things go.
  CreateDirectory "$INSTDIR\MASTER"
  CreateDirectory "$INSTDIR\PROJECTS"
  CreateDirectory "$INSTDIR\LANGUAGE"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\qx-configurator.exe" "" "$INSTDIR\qx-configurator.exe" 0 \
    SW_SHOWNORMAL "" "${DESCRIPTION}"

  ; "Apps & features" of the current user.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "${DESCRIPTION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qx-configurator.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB: the programs only, not what the user keeps beside them.
  SectionGetSize ${SectionPrograms} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\qx-configurator.exe"
  Delete "$INSTDIR\Ethernet_Update.exe"
  Delete "$INSTDIR\qxcfg.exe"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  ; The user's configurations stay: each folder goes only when nothing is left in it.
  RMDir "$INSTDIR\MASTER"
  RMDir "$INSTDIR\PROJECTS"
  RMDir "$INSTDIR\LANGUAGE"
  RMDir "$INSTDIR"
SectionEnd
