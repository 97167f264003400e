# The third-party notices of the Windows packages, made at configure time
# from the build machine's Debian packages, which are what the programs are
# built from and ship:
#   THIRD-PARTY-NOTICES.txt   what is shipped, its version, licence and source
#   licenses/<package>.copyright.txt, licenses/common-licenses/<NAME>.txt
#   LICENSE-installer.txt     the installer's licence page: LICENSE, then the notices
# ENCODER_NOTICES, ENCODER_LICENSES_DIR and ENCODER_LICENSE_PAGE name them.

# Binary package that brought a file in, source package => doc folder.
set(_notice_packages
    qt6-base:libqt6core6
    gcc-mingw-w64:gcc-mingw-w64-base
    mingw-w64:mingw-w64-common
    cli11:libcli11-dev
    nlohmann-json3:nlohmann-json3-dev
    nsis:nsis)
# Qt's own Chinese texts, when the window ships them (src/app).
set(ENCODER_NOTICE_QT_TRANSLATIONS "")
if(ENCODER_QT_TRANSLATIONS)
    list(APPEND _notice_packages qt6-translations:qt6-translations-l10n)
endif()

# Version of a binary package, and of the source package it was built from.
function(_debian_versions package out_version out_source)
    execute_process(COMMAND dpkg-query -W "-f=\${Version}\n\${source:Version}" ${package}
        OUTPUT_VARIABLE text RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The Windows packages' notices need Debian's ${package} "
                            "(sh tools/install-deps.sh windows)")
    endif()
    string(REPLACE "\n" ";" text "${text}")
    list(GET text 0 version)
    list(GET text 1 source)
    set(${out_version} ${version} PARENT_SCOPE)
    set(${out_source} ${source} PARENT_SCOPE)
endfunction()

# The text of the stand-alone "License: NAME" paragraph of a machine-readable
# Debian copyright file, as plain text.
function(_dep5_license_text file name out)
    file(READ ${file} text)
    # The paragraph that carries the text, not a "Files:" one that names it.
    string(FIND "${text}" "\nLicense: ${name}\n " at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file} has no licence text for ${name}")
    endif()
    string(SUBSTRING "${text}" ${at} -1 text)
    string(REGEX MATCH "^\nLicense: [^\n]*\n(( [^\n]*)?\n)*" text "${text}")
    string(REGEX REPLACE "^\nLicense: [^\n]*\n" "" text "${text}")
    # Paragraph bodies are indented by one space; " ." is an empty line.
    string(REGEX REPLACE "\n \\.?" "\n" text "\n${text}")
    string(REGEX REPLACE "^\n" "" text "${text}")
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(ENCODER_LICENSES_DIR ${CMAKE_CURRENT_BINARY_DIR}/notices/licenses)
file(REMOVE_RECURSE ${ENCODER_LICENSES_DIR})
file(MAKE_DIRECTORY ${ENCODER_LICENSES_DIR}/common-licenses)
set(_common)
foreach(pair IN LISTS _notice_packages)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 source)
    list(GET pair 1 package)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
        message(FATAL_ERROR "No ${copyright}: the Windows packages' notices need Debian's ${package}")
    endif()
    configure_file(${copyright} ${ENCODER_LICENSES_DIR}/${source}.copyright.txt COPYONLY)
    file(READ ${copyright} text)
    string(REGEX MATCHALL "common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" names "${text}")
    list(APPEND _common ${names})
endforeach()
# Qt is taken under the LGPL 3, which is read together with the GPL 3.
list(APPEND _common common-licenses/LGPL-3 common-licenses/GPL-3)
list(REMOVE_DUPLICATES _common)
foreach(name IN LISTS _common)
    get_filename_component(name ${name} NAME)
    if(NOT EXISTS /usr/share/common-licenses/${name})
        message(FATAL_ERROR "A copyright file names /usr/share/common-licenses/${name}, which is missing")
    endif()
    configure_file(/usr/share/common-licenses/${name}
                   ${ENCODER_LICENSES_DIR}/common-licenses/${name}.txt COPYONLY)
endforeach()

_debian_versions(libqt6core6 _qt ENCODER_QT_SOURCE_VERSION)
string(REGEX REPLACE "[+~-].*" "" ENCODER_QT_VERSION ${_qt})
if(NOT ENCODER_QT_VERSION VERSION_EQUAL Qt6Core_VERSION)
    message(FATAL_ERROR "Qt for Windows is ${Qt6Core_VERSION}, the Debian package ${_qt}: "
                        "the notices would name the wrong source")
endif()
_debian_versions(gcc-mingw-w64-x86-64-posix-runtime _gcc ENCODER_GCC_SOURCE_VERSION)
# Debian's MinGW compiler calls itself "12-posix"; its package says 12.2.0.
string(REGEX MATCH "^[0-9.]*[0-9]" ENCODER_GCC_VERSION ${_gcc})
_debian_versions(mingw-w64-x86-64-dev ENCODER_MINGW_VERSION ENCODER_MINGW_SOURCE_VERSION)
_debian_versions(libcli11-dev ENCODER_CLI11_VERSION ENCODER_CLI11_SOURCE_VERSION)
_debian_versions(nlohmann-json3-dev ENCODER_JSON_VERSION ENCODER_JSON_SOURCE_VERSION)
_debian_versions(nsis ENCODER_NSIS_VERSION _nsis_source)
if(ENCODER_QT_TRANSLATIONS)
    _debian_versions(qt6-translations-l10n _qm ENCODER_QM_SOURCE_VERSION)
    set(ENCODER_NOTICE_QT_TRANSLATIONS "
   Qt's translations: bin\\qtbase_zh_CN.qm
   Copyright (C) The Qt Company Ltd.
   Licence: GNU General Public License version 3 with The Qt Company GPL
            Exception 1.0 (licenses\\qt6-translations.copyright.txt).
   Source:  Debian's source package qt6-translations, version ${ENCODER_QM_SOURCE_VERSION}
            (apt-get source qt6-translations=${ENCODER_QM_SOURCE_VERSION}).
")
endif()
file(STRINGS /etc/debian_version ENCODER_DEBIAN_RELEASE LIMIT_COUNT 1)
# The components' own versions: the Debian versions without "+ds", "-1" and such.
foreach(var ENCODER_MINGW_VERSION ENCODER_CLI11_VERSION ENCODER_JSON_VERSION ENCODER_NSIS_VERSION)
    string(REGEX MATCH "^[0-9.]*[0-9]" ${var} ${${var}})
endforeach()

_dep5_license_text(/usr/share/doc/nlohmann-json3-dev/copyright Expat ENCODER_TEXT_EXPAT)
_dep5_license_text(/usr/share/doc/libcli11-dev/copyright BSD-3-clause ENCODER_TEXT_CLI11_BSD)
_dep5_license_text(/usr/share/doc/mingw-w64-common/copyright BSD-3-clause-Lockless
                   ENCODER_TEXT_LOCKLESS_BSD)

set(ENCODER_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/notices/THIRD-PARTY-NOTICES.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/THIRD-PARTY-NOTICES.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/notices/notices.lf @ONLY)
# Notepad and the installer's licence page read UTF-8 for certain with a
# byte-order mark; lines end in CRLF.
string(ASCII 239 187 191 _bom)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/notices/notices.lf _notices)
string(REPLACE "\n" "\r\n" _notices "${_notices}")
file(WRITE ${ENCODER_NOTICES} "${_bom}${_notices}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(REPLACE "\n" "\r\n" _license "${_license}")
set(ENCODER_LICENSE_PAGE ${CMAKE_CURRENT_BINARY_DIR}/notices/LICENSE-installer.txt)
set(_rule "=======================================================================\r\n")
file(WRITE ${ENCODER_LICENSE_PAGE}
     "${_bom}${ENCODER_PRODUCT_NAME} (encoder-config): Apache License 2.0\r\n${_rule}\r\n"
     "${_license}\r\n\r\n${_notices}")
