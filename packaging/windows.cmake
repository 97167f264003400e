# What the Windows programs need beside them, since a cross build has no
# windeployqt: the Qt DLLs they link, the windows platform and the
# windowsvista style plugins (Qt looks for plugins beside the program), and
# the MinGW runtime.
set(bindir ${CMAKE_INSTALL_BINDIR})
foreach(module Core Gui Widgets Network)
    # Network once a program links it (remote lines over TCP).
    if(TARGET Qt6::${module})
        install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION ${bindir})
    endif()
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${bindir}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${bindir}/styles)
# Debian ships libstdc++ with its symbols (23 MB); the package gets a copy
# without them.
set(runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The MinGW runtime ${dll} is not where ${CMAKE_CXX_COMPILER} says")
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/runtime/${dll})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/runtime
        COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${out} ${path}
        DEPENDS ${path} VERBATIM)
    list(APPEND runtime ${out})
endforeach()
add_custom_target(mingw-runtime ALL DEPENDS ${runtime})
install(FILES ${runtime} DESTINATION ${bindir})

# Icon, version and manifest of both programs.
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
encoder_windows_resources(encoder-config "${ENCODER_PRODUCT_NAME}")
encoder_windows_resources(encoder-cli "${ENCODER_PRODUCT_NAME}（命令行）")
encoder_windows_resources(encoder-sim "${ENCODER_PRODUCT_NAME}（虚拟编码器）")

# What the installer and the uninstaller run to put bin\ on PATH once and
# take exactly that entry off again (windows/path): beside Uninstall.exe.
add_executable(encoder-path WIN32 windows/path/encoder_path_win.cpp
                                  windows/path/path_list.cpp windows/path/path_list.h)
# Linked whole: it sits beside Uninstall.exe, not beside the runtime DLLs.
target_link_options(encoder-path PRIVATE -municode -static)
target_link_libraries(encoder-path PRIVATE advapi32 user32)
encoder_windows_resources(encoder-path "${ENCODER_PRODUCT_NAME}（PATH）")
install(TARGETS encoder-path RUNTIME DESTINATION .)

# What the packages ship of others, its licences and where its source is.
include(${CMAKE_CURRENT_LIST_DIR}/windows_notices.cmake)
install(FILES ${ENCODER_NOTICES} DESTINATION .)
install(DIRECTORY ${ENCODER_LICENSES_DIR} DESTINATION .)

# The source of this version: the committed tree the programs were built
# from, as a zip (the project names no public address). Qt's build recipe,
# which the notices cite, goes into licenses\ beside the licence texts.
find_package(Git QUIET)
set(source_zip ${CMAKE_CURRENT_BINARY_DIR}/source/encoder-config-${PROJECT_VERSION}-source.zip)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    # Made at every build: the commit may have moved without CMake knowing.
    add_custom_target(source-zip ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/source
        COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=zip
                --prefix=encoder-config-${PROJECT_VERSION}/ -o ${source_zip} HEAD
        VERBATIM)
    install(FILES ${source_zip} DESTINATION source)
    set(ENCODER_SOURCE_NOTE "source\\encoder-config-${PROJECT_VERSION}-source.zip is the source of this version\n  (the commit it was built from); licenses\\qtbase.sh is how its Qt was built.")
else()
    set(ENCODER_SOURCE_NOTE "licenses\\qtbase.sh is how its Qt was built, from the source of this version.")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/tools/windows/qtbase.sh DESTINATION licenses)

# A short README beside the programs: UTF-8 with a byte-order mark and CRLF
# line ends, for Notepad.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/readme/README.lf @ONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/readme/README.lf _readme)
string(REPLACE "\n" "\r\n" _readme "${_readme}")
string(ASCII 239 187 191 _bom)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/readme/README.txt "${_bom}${_readme}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/readme/README.txt DESTINATION .)

# The manual pages of the three programs as text (no man on Windows), in
# their Windows form.
find_program(GROFF groff)
if(NOT GROFF)
    message(FATAL_ERROR "groff renders the manual pages: apt-get install groff-base")
endif()
set(manuals)
foreach(program encoder-cli encoder-config encoder-sim)
    set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/doc/${program}.txt)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
        COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DIN=${page} -DOUT=${out}
                -P ${CMAKE_CURRENT_LIST_DIR}/man_text.cmake
        DEPENDS ${page} ${CMAKE_CURRENT_LIST_DIR}/man_text.cmake VERBATIM)
    list(APPEND manuals ${out})
endforeach()
add_custom_target(manual-text ALL DEPENDS ${manuals})
install(FILES ${manuals} DESTINATION doc)

# The zip and the installer: encoder-config-<version>-win64.zip and
# encoder-config-<version>-win64-setup.exe (windows_cpack.cmake names it).
set(CPACK_PACKAGE_FILE_NAME encoder-config-${PROJECT_VERSION}-win64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows_cpack.cmake)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "${ENCODER_PRODUCT_NAME}")
set(CPACK_NSIS_PACKAGE_NAME "${ENCODER_PRODUCT_NAME} ${PROJECT_VERSION}")
# The Start-menu entry of the window; the uninstaller and the manual
# (CPACK_NSIS_MENU_LINKS) come beside it.
set(CPACK_PACKAGE_EXECUTABLES encoder-config "${ENCODER_PRODUCT_NAME}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${bindir})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: makensis makes 32-bit ones unless
# told, and Wine without its 32-bit half cannot run those. FileFunc reads
# the installer's switches (/ADD_TO_PATH); the Start-menu folder is the
# product's name, without a version (unquoted: cpack's configuration file
# cannot carry quotes here, and the name has no blank).
# The installer's own identity: a version resource as the programs have
# (Uninstall.exe is written from the same header), the product's name where
# NSIS would name itself, and a DPI-aware manifest (texts with blanks in
# single quotes: CPack's configuration file cannot carry double ones). "Run now" starts the
# window through Explorer (windows_nsis.cmake), as the user who logged in.
set(_v ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        string(APPEND _v .0)
    else()
        string(APPEND _v .${PROJECT_VERSION_${part}})
    endif()
endforeach()
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include FileFunc.nsh
!define MUI_STARTMENUPAGE_DEFAULTFOLDER ${ENCODER_PRODUCT_NAME}
!define MUI_FINISHPAGE_RUN_FUNCTION EncoderRunNow
ManifestDPIAware true
BrandingText ${ENCODER_PRODUCT_NAME}
VIProductVersion ${_v}
VIFileVersion ${_v}
VIAddVersionKey ProductName ${ENCODER_PRODUCT_NAME}
VIAddVersionKey ProductVersion ${PROJECT_VERSION}
VIAddVersionKey FileVersion ${PROJECT_VERSION}
VIAddVersionKey FileDescription ${ENCODER_PRODUCT_NAME}安装和卸载程序
VIAddVersionKey CompanyName '${ENCODER_VENDOR}'
VIAddVersionKey LegalCopyright '${ENCODER_COPYRIGHT}'")
# The pictures of the welcome and finish pages: the product's icon on white
# (164 x 314, as NSIS's own), rendered from the SVG; no header picture.
find_program(CONVERT convert)
if(NOT CONVERT)
    message(FATAL_ERROR "ImageMagick's convert makes the installer's picture: apt-get install imagemagick")
endif()
set(_side ${CMAKE_CURRENT_BINARY_DIR}/nsis/side.bmp)
# convert makes the file, not its folder (missing in a fresh build folder).
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/nsis)
execute_process(
    COMMAND ${RSVG_CONVERT} --width 128 --height 128 --output ${CMAKE_CURRENT_BINARY_DIR}/side-icon.png
            ${CMAKE_CURRENT_SOURCE_DIR}/encoder-config.svg
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND ${CONVERT} -size 164x314 xc:white ${CMAKE_CURRENT_BINARY_DIR}/side-icon.png
            -gravity north -geometry +0+40 -composite -type truecolor BMP3:${_side}
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${_side})
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${_side})
# One key for every version, so that an installer finds the version
# installed before it, whichever that is.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY encoder-config)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\encoder-config.exe")
set(CPACK_NSIS_MUI_ICON ${ENCODER_ICON_ICO})
set(CPACK_NSIS_MUI_UNIICON ${ENCODER_ICON_ICO})
# The options page: encoder-cli on PATH (or /ADD_TO_PATH with /S), a
# desktop shortcut to the window. encoder-path.exe changes PATH
# (windows_nsis.cmake).
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_CREATE_DESKTOP_LINKS encoder-config)
# "Run now" on the finish page.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN encoder-config.exe)
# The manual in the Start-menu folder beside the window.
# Named in the installer's language (windows_nsis.cmake has the texts).
set(CPACK_NSIS_MENU_LINKS "doc/encoder-cli.txt" "$(ENCODER_CLI_MANUAL_LINK)"
    "README.txt" "$(ENCODER_README_LINK)")
include(${CMAKE_CURRENT_LIST_DIR}/windows_nsis.cmake)
