# Renders one manual page as plain text for Windows (cmake -P), with its
# Windows text (register W) and no hyphens cutting paths apart (HY; a
# long path then runs past the margin, which -Wbreak lets pass):
#   -DGROFF=groff -DIN=page.1 -DOUT=page.txt
# UTF-8 with a byte-order mark and CRLF line ends, so that Notepad shows the
# Chinese texts and the lines as they are on a terminal.
execute_process(COMMAND ${GROFF} -k -t -man -Tutf8 -rW1 -rHY=0 -Wbreak -P-c -P-b -P-u -P-o ${IN}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff could not render ${IN} (${status}): ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
