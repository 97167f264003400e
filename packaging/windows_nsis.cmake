# The installer script: CPack's own NSIS template with a few changes, made
# here from the template of the CMake that builds (so its fixes come along)
# and found by cpack on CMAKE_MODULE_PATH:
#   - the "already installed" question in the installer's language, naming
#     the installed version (read from the uninstall entry);
#   - the options page (PATH, desktop shortcut) in the installer's language;
#   - /ADD_TO_PATH puts encoder-cli on PATH in a silent install (/S), and
#     /ADD_TO_PATH=user on the current user's;
#   - the uninstaller removes the vendor's registry key once it is empty;
#   - PATH is changed by encoder-path.exe (windows/path), never by NSIS
#     string code, whose strings are cut at 1024 characters: the install
#     appends bin\ once and records it, the uninstall removes exactly that
#     entry; where the change is not safe, PATH stays as it is and the
#     installer says so. CPack's own PATH functions are cut out;
#   - no header picture, the Start menu's uninstall entry in the
#     installer's language, the installation's size in the Apps list, "run
#     now" through Explorer (not elevated), and the installed version
#     uninstalled once the install begins rather than at the question, so
#     that cancelling a page leaves it whole.
# Each change fails the configure step when the template no longer has the
# text it replaces.
set(_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
if(NOT EXISTS ${_template})
    message(FATAL_ERROR "No CPack NSIS template at ${_template}")
endif()
file(READ ${_template} _nsi)

function(_nsis_change old new)
    string(FIND "${_nsi}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "CPack's NSIS template (${_template}) has no\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" _nsi "${_nsi}")
    set(_nsi "${_nsi}" PARENT_SCOPE)
endfunction()

set(_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@")
_nsis_change([=[
  MessageBox MB_YESNOCANCEL|MB_ICONEXCLAMATION \
  "@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\n$\nDo you want to uninstall the old version before installing the new one?" \
  /SD IDYES IDYES uninst IDNO inst
]=] "
  ReadRegStr $1 HKLM \"${_uninstall_key}\" \"DisplayVersion\"
  MessageBox MB_YESNOCANCEL|MB_ICONEXCLAMATION \"$(ENCODER_ALREADY_INSTALLED)\" \\
  /SD IDYES IDYES uninst IDNO inst
")
_nsis_change([=[MessageBox MB_OK|MB_ICONSTOP "Uninstall failed."]=]
             [=[MessageBox MB_OK|MB_ICONSTOP "$(ENCODER_UNINSTALL_FAILED)"]=])

_nsis_change([=[  !insertmacro MUI_HEADER_TEXT "Install Options" "Choose options for installing @CPACK_NSIS_PACKAGE_NAME@"
]=] [=[  !insertmacro MUI_HEADER_TEXT "$(ENCODER_OPTIONS_TITLE)" "$(ENCODER_OPTIONS_SUBTITLE)"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 1" "Text" "$(ENCODER_PATH_NOTE)"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "Text" "$(ENCODER_PATH_NONE)"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "Text" "$(ENCODER_PATH_ALL)"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 4" "Text" "$(ENCODER_PATH_USER)"
  !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 5" "Text" "$(ENCODER_DESKTOP)"
]=])

_nsis_change([=[
    !insertmacro MUI_INSTALLOPTIONS_EXTRACT "NSIS.InstallOptions.ini"
]=] [=[
    !insertmacro MUI_INSTALLOPTIONS_EXTRACT "NSIS.InstallOptions.ini"
    ; /ADD_TO_PATH: the choice the options page offers, for a silent install.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/ADD_TO_PATH" $R1
    IfErrors noOptionsPage
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "0"
    ; /ADD_TO_PATH=user: the current user's PATH, as the page's third choice.
    StrCmp $R1 "=user" pathForUser
    StrCmp $SV_ALLUSERS "AllUsers" 0 pathForUser
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "State" "1"
    Goto noOptionsPage
  pathForUser:
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 4" "State" "1"
]=])

_nsis_change([=[
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"
]=] [=[
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"
]=])

# CPack's PATH functions, from the first one's comment to the second one's end.
set(_first "; AddToPath - Adds the given dir to the search path.")
set(_last_label "unRemoveFromPath_done:")
string(FIND "${_nsi}" "${_first}" _from)
string(FIND "${_nsi}" "${_last_label}" _label)
if(_from EQUAL -1 OR _label EQUAL -1 OR _label LESS _from)
    message(FATAL_ERROR "CPack's NSIS template (${_template}) has no AddToPath ... RemoveFromPath to cut")
endif()
string(SUBSTRING "${_nsi}" ${_label} -1 _tail)
string(FIND "${_tail}" "FunctionEnd" _end)
math(EXPR _to "${_label} + ${_end} + 11")
string(SUBSTRING "${_nsi}" 0 ${_from} _head)
string(SUBSTRING "${_nsi}" ${_to} -1 _tail)
set(_nsi "${_head}; PATH is changed by encoder-path.exe (see Section \"-Add to path\").${_tail}")

_nsis_change([=[
Section "-Add to path"
  Push $INSTDIR\bin
  StrCmp "@CPACK_NSIS_MODIFY_PATH@" "ON" 0 doNotAddToPath
  StrCmp $DO_NOT_ADD_TO_PATH "1" doNotAddToPath 0
    Call AddToPath
  doNotAddToPath:
SectionEnd
]=] "
Section \"-Add to path\"
  StrCmp $DO_NOT_ADD_TO_PATH \"1\" encoderPathDone 0
  StrCmp $ADD_TO_PATH_ALL_USERS \"1\" 0 +3
    StrCpy $0 system
    Goto +2
  StrCpy $0 user
  ClearErrors
  ExecWait '\"$INSTDIR\\encoder-path.exe\" add $0 \"$INSTDIR\\bin\"' $1
  IfErrors encoderPathRefused
  ; 3: the folder was on PATH already, so the uninstall leaves it there.
  StrCmp $1 \"3\" encoderPathDone
  StrCmp $1 \"0\" 0 encoderPathRefused
    WriteRegStr SHCTX \"${_uninstall_key}\" \"EncoderPathEntry\" $0
    DetailPrint \"PATH: $INSTDIR\\bin ($0)\"
    Goto encoderPathDone
  encoderPathRefused:
    DetailPrint \"$(ENCODER_PATH_UNCHANGED)\"
    MessageBox MB_OK|MB_ICONEXCLAMATION \"$(ENCODER_PATH_UNCHANGED)\" /SD IDOK
  encoderPathDone:
SectionEnd
")

_nsis_change([=[
  Push $INSTDIR\bin
  StrCmp $DO_NOT_ADD_TO_PATH_ "1" doNotRemoveFromPath 0
    Call un.RemoveFromPath
  doNotRemoveFromPath:
]=] "
")
# Before the files go: the helper is one of them.
_nsis_change([=[
@CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS@
]=] "
  ReadRegStr $0 SHCTX \"${_uninstall_key}\" \"EncoderPathEntry\"
  StrCmp $0 \"\" encoderNoPathEntry
    ExecWait '\"$INSTDIR\\encoder-path.exe\" remove $0 \"$INSTDIR\\bin\"' $1
  encoderNoPathEntry:

@CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS@
")

# No header picture (NSIS's own would show); the welcome and finish pages
# get the product's (windows.cmake).
_nsis_change([=[
  !define MUI_HEADERIMAGE
]=] "
")
# The Start menu's uninstall entry in the installer's language.
_nsis_change([=[\Uninstall.lnk"]=] [=[\$(ENCODER_UNINSTALL_LINK).lnk"]=])

# Answered yes, the question about the installed version only notes the
# old uninstaller: it runs once the install begins, so that cancelling a
# page before that leaves the old version whole, and its uninstaller is not
# left behind once it has run.
_nsis_change([=[
  Var IS_DEFAULT_INSTALLDIR
]=] [=[
  Var IS_DEFAULT_INSTALLDIR
  Var ENCODER_OLD_UNINSTALLER
  Var ENCODER_OLD_DIR
]=])
_nsis_change([=[
  ExecWait '"$0" /S _?=$3' ;Do not copy the uninstaller to a temp file

  IfErrors uninst_failed inst
uninst_failed:
  MessageBox MB_OK|MB_ICONSTOP "$(ENCODER_UNINSTALL_FAILED)"
  Abort
]=] [=[
  StrCpy $ENCODER_OLD_UNINSTALLER $0
  StrCpy $ENCODER_OLD_DIR $3
  Goto inst
]=])
_nsis_change([=[
Section "-Core installation"
]=] "
Section \"-Uninstall the installed version\"
  StrCmp $ENCODER_OLD_UNINSTALLER \"\" encoderNoOldVersion
  ReadRegStr $1 HKLM \"${_uninstall_key}\" \"DisplayVersion\"
  DetailPrint \"$(ENCODER_UNINSTALLING)\"
  ClearErrors
  ExecWait '\"$ENCODER_OLD_UNINSTALLER\" /S _?=$ENCODER_OLD_DIR' $0
  IfErrors encoderOldFailed
  StrCmp $0 \"0\" 0 encoderOldFailed
  ; Run in place (_?=), an uninstaller cannot delete itself.
  Delete \"$ENCODER_OLD_UNINSTALLER\"
  RMDir \"$ENCODER_OLD_DIR\"
  Goto encoderNoOldVersion
  encoderOldFailed:
    MessageBox MB_OK|MB_ICONSTOP \"$(ENCODER_UNINSTALL_FAILED)\" /SD IDOK
    Abort \"$(ENCODER_UNINSTALL_FAILED)\"
  encoderNoOldVersion:
SectionEnd

Section \"-Core installation\"
")

# The size of the installation in the Apps list; \"run now\" through
# Explorer, which starts the window as the user who logged in rather than
# with the installer's elevation.
_nsis_change([=[
Section "-Add to path"
]=] "
Section \"-Apps list size\"
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  IntFmt $0 \"0x%08X\" $0
  WriteRegDWORD SHCTX \"${_uninstall_key}\" \"EstimatedSize\" \"$0\"
SectionEnd

Function EncoderRunNow
  Exec '\"$WINDIR\\explorer.exe\" \"$INSTDIR\\bin\\encoder-config.exe\"'
FunctionEnd

Section \"-Add to path\"
")

# The texts, after the languages are loaded. Other languages show English.
_nsis_change([=[
  !insertmacro MUI_LANGUAGE "Welsh"
]=] [=[
  !insertmacro MUI_LANGUAGE "Welsh"

  LangString ENCODER_ALREADY_INSTALLED ${LANG_SIMPCHINESE} "本机已安装@ENCODER_PRODUCT_NAME@ $1 版。$\n$\n安装 ${VERSION} 版之前，是否先卸载已安装的 $1 版？"
  LangString ENCODER_ALREADY_INSTALLED ${LANG_TRADCHINESE} "本機已安裝@ENCODER_PRODUCT_NAME_TRAD@ $1 版。$\n$\n安裝 ${VERSION} 版之前，是否先解除安裝已安裝的 $1 版？"
  LangString ENCODER_ALREADY_INSTALLED ${LANG_ENGLISH} "@ENCODER_PRODUCT_NAME@ (encoder-config) $1 is installed.$\n$\nUninstall version $1 before installing version ${VERSION}?"
  LangString ENCODER_UNINSTALL_FAILED ${LANG_SIMPCHINESE} "无法卸载已安装的 $1 版。"
  LangString ENCODER_UNINSTALL_FAILED ${LANG_TRADCHINESE} "無法解除安裝已安裝的 $1 版。"
  LangString ENCODER_UNINSTALL_FAILED ${LANG_ENGLISH} "Version $1 could not be uninstalled."
  LangString ENCODER_OPTIONS_TITLE ${LANG_SIMPCHINESE} "安装选项"
  LangString ENCODER_OPTIONS_TITLE ${LANG_TRADCHINESE} "安裝選項"
  LangString ENCODER_OPTIONS_TITLE ${LANG_ENGLISH} "Install Options"
  LangString ENCODER_OPTIONS_SUBTITLE ${LANG_SIMPCHINESE} "选择安装@ENCODER_PRODUCT_NAME@的选项。"
  LangString ENCODER_OPTIONS_SUBTITLE ${LANG_TRADCHINESE} "選擇安裝@ENCODER_PRODUCT_NAME_TRAD@的選項。"
  LangString ENCODER_OPTIONS_SUBTITLE ${LANG_ENGLISH} "Choose options for installing @ENCODER_PRODUCT_NAME@."
  LangString ENCODER_PATH_NOTE ${LANG_SIMPCHINESE} "加入 PATH 后，可在任何命令行窗口中直接运行 encoder-cli。"
  LangString ENCODER_PATH_NOTE ${LANG_TRADCHINESE} "加入 PATH 後，可在任何命令列視窗中直接執行 encoder-cli。"
  LangString ENCODER_PATH_NOTE ${LANG_ENGLISH} "On PATH, encoder-cli runs from any command prompt."
  LangString ENCODER_PATH_NONE ${LANG_SIMPCHINESE} "不加入 PATH"
  LangString ENCODER_PATH_NONE ${LANG_TRADCHINESE} "不加入 PATH"
  LangString ENCODER_PATH_NONE ${LANG_ENGLISH} "Do not add encoder-cli to PATH"
  LangString ENCODER_PATH_ALL ${LANG_SIMPCHINESE} "为所有用户将 encoder-cli 加入 PATH"
  LangString ENCODER_PATH_ALL ${LANG_TRADCHINESE} "為所有使用者將 encoder-cli 加入 PATH"
  LangString ENCODER_PATH_ALL ${LANG_ENGLISH} "Add encoder-cli to PATH for all users"
  LangString ENCODER_PATH_USER ${LANG_SIMPCHINESE} "为当前用户将 encoder-cli 加入 PATH"
  LangString ENCODER_PATH_USER ${LANG_TRADCHINESE} "為目前使用者將 encoder-cli 加入 PATH"
  LangString ENCODER_PATH_USER ${LANG_ENGLISH} "Add encoder-cli to PATH for the current user"
  LangString ENCODER_PATH_UNCHANGED ${LANG_SIMPCHINESE} "PATH 未作任何更改：无法安全地修改它（例如它已太长）。encoder-cli 位于 $INSTDIR\bin，可从该文件夹运行。"
  LangString ENCODER_PATH_UNCHANGED ${LANG_TRADCHINESE} "PATH 未作任何變更：無法安全地修改它（例如它已太長）。encoder-cli 位於 $INSTDIR\bin，可從該資料夾執行。"
  LangString ENCODER_PATH_UNCHANGED ${LANG_ENGLISH} "PATH was left as it is: it could not be changed safely (it may be too long already). encoder-cli is in $INSTDIR\bin and runs from there."
  LangString ENCODER_UNINSTALL_LINK ${LANG_SIMPCHINESE} "卸载@ENCODER_PRODUCT_NAME@"
  LangString ENCODER_UNINSTALL_LINK ${LANG_TRADCHINESE} "解除安裝@ENCODER_PRODUCT_NAME_TRAD@"
  LangString ENCODER_UNINSTALL_LINK ${LANG_ENGLISH} "Uninstall @ENCODER_PRODUCT_NAME@"
  LangString ENCODER_CLI_MANUAL_LINK ${LANG_SIMPCHINESE} "encoder-cli 使用手册"
  LangString ENCODER_CLI_MANUAL_LINK ${LANG_TRADCHINESE} "encoder-cli 使用手冊"
  LangString ENCODER_CLI_MANUAL_LINK ${LANG_ENGLISH} "encoder-cli manual"
  LangString ENCODER_README_LINK ${LANG_SIMPCHINESE} "使用说明（README）"
  LangString ENCODER_README_LINK ${LANG_TRADCHINESE} "使用說明（README）"
  LangString ENCODER_README_LINK ${LANG_ENGLISH} "Read me first (README)"
  LangString ENCODER_UNINSTALLING ${LANG_SIMPCHINESE} "正在卸载已安装的 $1 版……"
  LangString ENCODER_UNINSTALLING ${LANG_TRADCHINESE} "正在解除安裝已安裝的 $1 版……"
  LangString ENCODER_UNINSTALLING ${LANG_ENGLISH} "Uninstalling version $1 ..."
  LangString ENCODER_DESKTOP ${LANG_SIMPCHINESE} "在桌面上创建快捷方式"
  LangString ENCODER_DESKTOP ${LANG_TRADCHINESE} "在桌面上建立捷徑"
  LangString ENCODER_DESKTOP ${LANG_ENGLISH} "Create a desktop shortcut"
]=])

# The product's name; in traditional characters for that language's texts.
# (Only these: the @CPACK_...@ names are cpack's to fill in.)
string(REPLACE "@ENCODER_PRODUCT_NAME@" "${ENCODER_PRODUCT_NAME}" _nsi "${_nsi}")
string(REPLACE "@ENCODER_PRODUCT_NAME_TRAD@" "絕對值編碼器配置工具" _nsi "${_nsi}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/nsis/NSIS.template.in "${_nsi}")
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_BINARY_DIR}/nsis)
