; Reelrun's installer: a per-user install without administrator rights into the user's local
; programs folder (the program keeps reelrun.ini beside itself, so the folder must be writable),
; Start menu shortcuts, an uninstaller in the user's Uninstall list, and optionally the demo file
; types. Built by tools/installer/make_installer.sh, which passes:
;   APP_DIR   the program folder as the build lays it out
;   ICON      the program's icon file
;   SIZE_KB   the installed size, for the Uninstall list
;   OUT_FILE  the setup program to write
;   FILES_NSH, REMOVE_NSH  the generated lists of the program folder's files
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
!include "LogicLib.nsh"
!include "MUI2.nsh"

!define PRODUCT "Reelrun"
!define VERSION "2.1"
!define PUBLISHER "Reelrun"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Reelrun"
; Which extensions this installer made Reelrun the handler of, so that the uninstaller takes back
; exactly those.
!define CLAIMS_KEY "Software\Reelrun\Installer\ClaimedExtensions"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Reelrun"
VIProductVersion "2.1.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 the Reelrun developers"

; Modern UI pages: a welcome, the two components with a description that fits below them, the
; folder, and a finish page that offers the first thing every user must do: enter the games.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_WELCOMEPAGE_TEXT "This installs Reelrun ${VERSION}, which plays Quake, QuakeWorld, \
Quake II, Hexen II, HexenWorld and Sin demos with the game that recorded them.$\r$\n$\r$\n\
It needs no administrator rights: it installs for you alone."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Reelrun is installed. It looks for your games first: in Reelrun \
Options, Find games fills in what it finds in Steam, GOG, Epic and the usual folders; check it \
and click OK. A demo of a game not set up yet offers the game Reelrun finds."
!define MUI_FINISHPAGE_RUN "$INSTDIR\reelrun.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Open Reelrun Options now"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Reelrun will be removed from the folder below. Your saved \
game locations (reelrun.ini) stay in that folder, for a later install."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; One demo type: its ProgID with a friendly name, the program's icon and the open command, and
; the ProgID listed under the extension's "Open with" programs. The extension's own handler is set
; only when no program has claimed it yet.
!macro Associate EXT PROGID FRIENDLY
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "${FRIENDLY}"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\reelrun.exe,0"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\reelrun.exe" "%1"'
    ; Explorer shows a command-line verb for up to 15 selected files unless it is a player's:
    ; then for up to 100. It starts one program per file, and those hand their demos to one queue.
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "MultiSelectModel" "Player"
    WriteRegNone HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    ; The user's own classes first: HKCR shows them merged on Windows, not always elsewhere.
    ReadRegStr $0 HKCU "Software\Classes\${EXT}" ""
    ${If} $0 == ""
        ReadRegStr $0 HKCR "${EXT}" ""
    ${EndIf}
    ${If} $0 == ""
        WriteRegStr HKCU "Software\Classes\${EXT}" "" "${PROGID}"
        WriteRegStr HKCU "${CLAIMS_KEY}" "${EXT}" "${PROGID}"
    ${EndIf}
!macroend

; A type Reelrun plays only some files of, such as ".gz" (Windows goes by the last extension
; alone, so "match.mvd.gz" is a ".gz" file): Reelrun is offered under "Open with" and never
; becomes the type's handler.
!macro OfferOpenWith EXT PROGID FRIENDLY
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "${FRIENDLY}"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\reelrun.exe,0"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\reelrun.exe" "%1"'
    ; Explorer shows a command-line verb for up to 15 selected files unless it is a player's:
    ; then for up to 100. It starts one program per file, and those hand their demos to one queue.
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "MultiSelectModel" "Player"
    WriteRegNone HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
!macroend

; The second verb of Quake and Hexen II demos: Reelrun asks for the mod before it plays. It is
; registered for the extension itself (SystemFileAssociations), where Explorer finds it whichever
; program opens the type; under Reelrun's ProgID it would show only while Reelrun is the handler.
!macro OfferModVerb EXT
    WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${EXT}\shell\playmod" "" \
        "Play in a &mod..."
    WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${EXT}\shell\playmod\command" "" \
        '"$INSTDIR\reelrun.exe" -mod "%1"'
!macroend

!macro WithdrawModVerb EXT
    DeleteRegKey HKCU "Software\Classes\SystemFileAssociations\${EXT}\shell\playmod"
    DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\${EXT}\shell"
    DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\${EXT}"
    DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations"
!macroend

!macro Disassociate EXT PROGID
    ReadRegStr $0 HKCU "${CLAIMS_KEY}" "${EXT}"
    ReadRegStr $1 HKCU "Software\Classes\${EXT}" ""
    ${If} $0 == "${PROGID}"
    ${AndIf} $1 == "${PROGID}"
        DeleteRegValue HKCU "Software\Classes\${EXT}" ""
    ${EndIf}
    DeleteRegValue HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
    DeleteRegKey HKCU "Software\Classes\${PROGID}"
!macroend

Section "Reelrun (required)" SectionProgram
    SectionIn RO
    !include "${FILES_NSH}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Reelrun"
    CreateShortcut "$SMPROGRAMS\Reelrun\Reelrun Options.lnk" "$INSTDIR\reelrun.exe" "" \
        "$INSTDIR\reelrun.exe" 0
    CreateShortcut "$SMPROGRAMS\Reelrun\Reelrun Demos.lnk" "$INSTDIR\reelrun.exe" "--library" \
        "$INSTDIR\reelrun.exe" 0
    CreateShortcut "$SMPROGRAMS\Reelrun\Uninstall Reelrun.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\reelrun.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Open demo files with Reelrun" SectionFileTypes
    !insertmacro Associate ".dem" "Reelrun.QuakeDemo" "Quake demo"
    !insertmacro OfferModVerb ".dem"
    !insertmacro Associate ".qwd" "Reelrun.QuakeWorldDemo" "QuakeWorld demo"
    !insertmacro Associate ".mvd" "Reelrun.MultiviewDemo" "QuakeWorld multi-view demo"
    !insertmacro Associate ".dm2" "Reelrun.Quake2Demo" "Quake II demo"
    !insertmacro Associate ".mvd2" "Reelrun.Quake2MultiviewDemo" "Quake II multi-view demo"
    !insertmacro Associate ".cin" "Reelrun.Quake2Cinematic" "Quake II cinematic"
    !insertmacro Associate ".dz" "Reelrun.DzipArchive" "DZip demo archive"
    !insertmacro OfferOpenWith ".gz" "Reelrun.CompressedDemo" "Compressed demo"
    ; Zip archives belong to the user's archiver: Reelrun is only offered under Open with.
    !insertmacro OfferOpenWith ".zip" "Reelrun.DemoArchive" "Demos in a zip archive"
    ; SHCNE_ASSOCCHANGED, SHCNF_IDLIST: Explorer shows the new types at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "The program, its Start menu folder and its \
entry in the list of installed apps."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionFileTypes} ".dem, .qwd, .mvd, .dm2, .mvd2, .cin and .dz files \
open with Reelrun (a type another program opens keeps it); Quake demos get Play in a mod; \
.gz demos and .zip archives offer Reelrun under Open with."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    !insertmacro WithdrawModVerb ".dem"
    !insertmacro Disassociate ".dem" "Reelrun.QuakeDemo"
    !insertmacro Disassociate ".qwd" "Reelrun.QuakeWorldDemo"
    !insertmacro Disassociate ".mvd" "Reelrun.MultiviewDemo"
    !insertmacro Disassociate ".dm2" "Reelrun.Quake2Demo"
    !insertmacro Disassociate ".mvd2" "Reelrun.Quake2MultiviewDemo"
    !insertmacro Disassociate ".cin" "Reelrun.Quake2Cinematic"
    !insertmacro Disassociate ".dz" "Reelrun.DzipArchive"
    !insertmacro Disassociate ".gz" "Reelrun.CompressedDemo"
    !insertmacro Disassociate ".zip" "Reelrun.DemoArchive"
    DeleteRegKey HKCU "Software\Reelrun\Installer"
    DeleteRegKey /ifempty HKCU "Software\Reelrun"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    Delete "$SMPROGRAMS\Reelrun\Reelrun Options.lnk"
    Delete "$SMPROGRAMS\Reelrun\Reelrun Demos.lnk"
    Delete "$SMPROGRAMS\Reelrun\Uninstall Reelrun.lnk"
    RMDir "$SMPROGRAMS\Reelrun"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ; Only the files this installer put there: the settings the user saved stay.
    !include "${REMOVE_NSH}"
    ; Where the program keeps the record of a run while it plays: empty between runs.
    RMDir "$INSTDIR\journal"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
