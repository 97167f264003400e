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

# The zip and the installer: encoder-config-<version>-win64.zip and
# encoder-config-<version>-win64-setup.exe (windows_cpack.cmake names it).
set(CPACK_PACKAGE_FILE_NAME encoder-config-${PROJECT_VERSION}-win64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows_cpack.cmake)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "绝对值编码器配置工具")
set(CPACK_NSIS_PACKAGE_NAME "绝对值编码器配置工具 ${PROJECT_VERSION}")
# One Start-menu entry, for the window; the uninstaller comes with it.
set(CPACK_PACKAGE_EXECUTABLES encoder-config "绝对值编码器配置工具")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${bindir})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: makensis makes 32-bit ones unless
# told, and Wine without its 32-bit half cannot run those.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
