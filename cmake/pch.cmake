# Precompiled Qt headers for every target of the tree that uses Qt, with GCC
# (the Linux and the MinGW-w64 builds): one header (qt_pch.h) compiled once
# per build tree in the target encoder_qt_pch, and reused by every other
# target, so no folder's CMakeLists.txt names it.
#
# GCC takes a precompiled header only where every macro defined when it was
# compiled is defined alike, so encoder_qt_pch is compiled with no more than
# every Qt target has: Qt Core's and the build's own definitions. The module
# macros the others add (QT_WIDGETS_LIB, QT_TESTCASE_BUILDDIR, ...) appear in
# no header of qt_pch.h, which is why Qt Test stays out of it. With
# -Winvalid-pch (CMake adds it) a target that could not take it says so.
option(ENCODER_PCH "Precompile the Qt headers (GCC)" ON)

# Whether target $1 links Qt, directly or through the tree's own libraries.
function(_encoder_links_qt target out)
    set(result FALSE)
    set(seen ${target})
    set(todo ${target})
    while(todo AND NOT result)
        list(POP_FRONT todo t)
        get_target_property(type ${t} TYPE)
        set(props INTERFACE_LINK_LIBRARIES)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND props LINK_LIBRARIES)
        endif()
        foreach(prop ${props})
            get_target_property(libs ${t} ${prop})
            foreach(lib IN LISTS libs)
                if(lib MATCHES "^Qt6?::")
                    set(result TRUE)
                elseif(TARGET ${lib} AND NOT lib IN_LIST seen)
                    get_target_property(imported ${lib} IMPORTED)
                    if(NOT imported)
                        list(APPEND seen ${lib})
                        list(APPEND todo ${lib})
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_encoder_targets_of dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _encoder_targets_of(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every target exists.
function(encoder_precompile_qt_headers)
    if(NOT ENCODER_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    _encoder_targets_of(${PROJECT_SOURCE_DIR} targets)
    add_library(encoder_qt_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/qt_pch.cpp)
    target_link_libraries(encoder_qt_pch PRIVATE Qt6::Core)
    set(modules Gui Widgets Network)
    foreach(module ${modules})
        target_include_directories(encoder_qt_pch SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(encoder_qt_pch PROPERTIES POSITION_INDEPENDENT_CODE ON
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(encoder_qt_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qt_pch.h)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        # A Windows GUI program's main() comes through Qt's entry point,
        # which defines a macro of Qt Core's headers (QT_NEEDS_QMAIN).
        get_target_property(gui ${target} WIN32_EXECUTABLE)
        _encoder_links_qt(${target} qt)
        if(qt AND NOT (WIN32 AND gui))
            target_precompile_headers(${target} REUSE_FROM encoder_qt_pch)
            # Automoc's own unit is empty for nearly every target (the tests
            # include their .moc), yet with the header and -g it took two to
            # three seconds, for the debug information of everything in it.
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                get_target_property(autogen ${target} AUTOGEN_BUILD_DIR)
                if(NOT autogen)
                    get_target_property(bin ${target} BINARY_DIR)
                    set(autogen ${bin}/${target}_autogen)
                endif()
                set_source_files_properties(${autogen}/mocs_compilation.cpp
                    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
endfunction()
