# cmake -DIN=file -DOUT=file.gz -P gzip.cmake: compresses as Debian wants it,
# at the highest level and without a name or time stamp in the header, so
# the same input gives the same bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "gzip ${IN} failed: ${rc}")
endif()
