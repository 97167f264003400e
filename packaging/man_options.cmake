# cmake -DPROGRAM=exe -DPAGE=page.1 [-DEMULATOR=runner] -P man_options.cmake:
# fails unless the manual page and `PROGRAM --help` name the same long
# options. EMULATOR runs a cross-built program (Wine for the Windows build).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help OUTPUT_VARIABLE help ERROR_VARIABLE help
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${rc}):\n${help}")
endif()
file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")

set(pattern "--[a-z][a-z0-9-]*[a-z0-9]")
string(REGEX MATCHALL "${pattern}" in_help "${help}")
string(REGEX MATCHALL "${pattern}" in_page "${page}")
if(NOT in_help)
    message(FATAL_ERROR "${PROGRAM} --help lists no long option:\n${help}")
endif()
list(REMOVE_DUPLICATES in_help)
set(missing ${in_help})
list(REMOVE_ITEM missing ${in_page})
set(stale ${in_page})
list(REMOVE_ITEM stale ${in_help})
if(missing OR stale)
    list(JOIN missing " " missing)
    list(JOIN stale " " stale)
    message(FATAL_ERROR "${PAGE} is out of step with ${PROGRAM} --help:\n"
                        "  options the page does not describe: ${missing}\n"
                        "  options the page names that the program does not know: ${stale}")
endif()
list(LENGTH in_help n)
message(STATUS "${PAGE}: all ${n} options of ${PROGRAM} --help, and no other")
