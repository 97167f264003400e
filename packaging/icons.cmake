# The program's icon, rendered at build time from packaging/encoder-config.svg
# (rsvg-convert): PNGs in every size a window manager or taskbar asks for,
# which the window carries as a Qt resource (no SVG image plugin needed at
# run time), and on Windows the .ico of both programs, the installer and the
# Apps list (icotool; the 256-pixel image stays PNG-compressed, as Windows
# expects it).
#   ENCODER_ICON_PNGS   the PNGs, named encoder-config-<size>.png
#   ENCODER_ICON_ICO    the .ico (Windows only)
#   target app-icons    makes them
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert renders the icon: apt-get install librsvg2-bin "
                        "(sh tools/install-deps.sh base)")
endif()
set(_svg ${CMAKE_CURRENT_LIST_DIR}/encoder-config.svg)
set(_dir ${PROJECT_BINARY_DIR}/icons)
set(ENCODER_ICON_PNGS)
# 20 and 40 are the small icon at 125 % and 250 %.
foreach(size 16 20 24 32 40 48 64 128 256)
    set(png ${_dir}/encoder-config-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${_svg}
        DEPENDS ${_svg} VERBATIM)
    list(APPEND ENCODER_ICON_PNGS ${png})
endforeach()
set(_outputs ${ENCODER_ICON_PNGS})
if(WIN32)
    find_program(ICOTOOL icotool)
    if(NOT ICOTOOL)
        message(FATAL_ERROR "icotool makes the Windows icon: apt-get install icoutils "
                            "(sh tools/install-deps.sh windows)")
    endif()
    set(ENCODER_ICON_ICO ${_dir}/encoder-config.ico)
    set(_entries)
    foreach(size 16 20 24 32 40 48 64)
        list(APPEND _entries ${_dir}/encoder-config-${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${ENCODER_ICON_ICO}
        COMMAND ${ICOTOOL} --create --output=${ENCODER_ICON_ICO} ${_entries}
                --raw=${_dir}/encoder-config-256.png
        DEPENDS ${ENCODER_ICON_PNGS} VERBATIM)
    list(APPEND _outputs ${ENCODER_ICON_ICO})
endif()
add_custom_target(app-icons DEPENDS ${_outputs})
