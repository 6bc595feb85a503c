# Writes the manual page of one program from its own --help and --version, with help2man and a short
# include file, and its gzip-compressed form for installing:
#   cmake -DPROGRAM=<exe> -DINCLUDE=<file.h2m> -DLAYOUT=<man_page_layout.pl> -DSOURCE=<footer>
#         -DEPOCH=<seconds> -DHELP2MAN=<exe> -DPERL=<exe> -DGZIP=<exe> -DOUT=<page.1> -P this
# The program runs without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so the page can be written only
# if --help and --version need no display. EPOCH dates the page (the release date, not the build's).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          SOURCE_DATE_EPOCH=${EPOCH} "${HELP2MAN}" --locale=C.UTF-8 --no-info --source=${SOURCE}
          --include=${INCLUDE} "${PROGRAM}"
  COMMAND "${PERL}" "${LAYOUT}"
  OUTPUT_FILE "${OUT}.tmp"
  RESULTS_VARIABLE statuses
  ERROR_VARIABLE errors)
if(NOT statuses STREQUAL "0;0")
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "help2man on ${PROGRAM} failed (${statuses}): ${errors}")
endif()
# -n: no name or time stamp in the gzip header, so the same page gives the same bytes.
execute_process(COMMAND "${GZIP}" -9 -n -c "${OUT}.tmp" OUTPUT_FILE "${OUT}.gz.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp" "${OUT}.gz.tmp")
  message(FATAL_ERROR "gzip of ${OUT} failed (${status})")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
file(RENAME "${OUT}.gz.tmp" "${OUT}.gz")
