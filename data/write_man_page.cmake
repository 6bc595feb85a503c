# Writes the manual page of quorvex-calc from the program itself: cmake -DCALC=<exe> -DOUT=<file> -P this.
# The page is the program's --help text laid out for man, so that the two always say the same.
execute_process(COMMAND "${CALC}" --man
                OUTPUT_FILE "${OUT}.tmp"
                RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "${CALC} --man failed (${status}): ${errors}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
