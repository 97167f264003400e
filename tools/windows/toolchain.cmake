# The toolchain of the "windows" preset: the MinGW-w64 compilers qtbase was
# built with, the cached Qt for Windows and the staged header-only libraries.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

# Qt for Windows: the prefix tools/windows/qtbase.sh built and cached, unless
# the caller names one (ENCODER_WINDOWS_QT).
if(NOT ENCODER_WINDOWS_QT AND DEFINED ENV{ENCODER_WINDOWS_QT})
    set(ENCODER_WINDOWS_QT $ENV{ENCODER_WINDOWS_QT})
endif()
if(NOT ENCODER_WINDOWS_QT)
    execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/qtbase.sh --prefix-only
        OUTPUT_VARIABLE ENCODER_WINDOWS_QT OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE found)
    if(NOT found EQUAL 0)
        message(FATAL_ERROR "No Qt for Windows yet: run sh tools/windows/qtbase.sh")
    endif()
endif()
set(ENCODER_WINDOWS_QT ${ENCODER_WINDOWS_QT} CACHE PATH "Qt for Windows (qtbase.sh)")
list(APPEND CMAKE_FIND_ROOT_PATH ${ENCODER_WINDOWS_QT})
list(APPEND CMAKE_PREFIX_PATH ${ENCODER_WINDOWS_QT})
# moc, rcc and uic of the build machine, the same Qt version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Header-only libraries come from the build machine's Debian packages. They
# are staged in a prefix of their own, so that no other header of the build
# machine is ever on the include path.
if(NOT CMAKE_IN_TRY_COMPILE)
    set(_staged ${CMAKE_BINARY_DIR}/host-headers)
    foreach(pair CLI11:CLI nlohmann_json:nlohmann)
        string(REPLACE ":" ";" pair ${pair})
        list(GET pair 0 _package)
        list(GET pair 1 _headers)
        if(EXISTS /usr/share/cmake/${_package} AND EXISTS /usr/include/${_headers})
            file(MAKE_DIRECTORY ${_staged}/include ${_staged}/share/cmake)
            file(COPY /usr/share/cmake/${_package} DESTINATION ${_staged}/share/cmake)
            if(NOT EXISTS ${_staged}/include/${_headers})
                file(CREATE_LINK /usr/include/${_headers} ${_staged}/include/${_headers} SYMBOLIC)
            endif()
        endif()
    endforeach()
    list(APPEND CMAKE_FIND_ROOT_PATH ${_staged})
    list(APPEND CMAKE_PREFIX_PATH ${_staged})
endif()
