# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# which std::thread and Qt's own threading need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Libraries and headers come from the MinGW sysroot and the prefixes the
# caller names (the cached Qt), programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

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
