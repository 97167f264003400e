# encoder_windows_resources(TARGET DESCRIPTION): the icon, the version
# resource and the application manifest of one Windows program
# (program.rc.in, app.manifest.in), compiled by windres into TARGET.
function(encoder_windows_resources target description)
    set(ENCODER_RC_NAME ${target})
    set(ENCODER_RC_FILE ${target}.exe)
    set(ENCODER_RC_DESCRIPTION "${description}")
    set(v ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
    foreach(part PATCH TWEAK)
        if("${PROJECT_VERSION_${part}}" STREQUAL "")
            list(APPEND v 0)
        else()
            list(APPEND v ${PROJECT_VERSION_${part}})
        endif()
    endforeach()
    string(REPLACE ";" "," ENCODER_RC_VERSION_COMMAS "${v}")
    string(REPLACE ";" "." ENCODER_RC_VERSION_DOTS "${v}")
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})
    set(ENCODER_RC_MANIFEST ${dir}/${target}.exe.manifest)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/app.manifest.in
                   ${ENCODER_RC_MANIFEST} @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.rc.in
                   ${dir}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/${target}.rc)
    # windres reads the icon and the manifest; neither is a header it reports.
    set_source_files_properties(${dir}/${target}.rc TARGET_DIRECTORY ${target}
        PROPERTIES OBJECT_DEPENDS "${ENCODER_ICON_ICO};${ENCODER_RC_MANIFEST}")
    add_dependencies(${target} app-icons)
endfunction()
