# The folders of src/ are the layers of the program: each may include only its own headers and those of the
# layers below it, so that no folder includes one that includes it back and the Qt-free core includes nothing
# outside itself. Run as a test: cmake -DSRC=<src folder> -P check_layers.cmake
#
# The layers, lowest first. A folder may include folders that stand before it in this list.
set(layers
  core/report        # console channel, number forms, conversions, faults
  core/runner        # the ordered runner of repeated work
  core/moist_air     # properties of moist air
  core/chart         # canvas, frame and mapping, grid
  core/calculation   # context, stages, cycles, demand, the finished run
  core/year          # the year of hours
  error_box          # the message box (Qt Widgets)
  files              # the shell's files (Qt Core)
  paint              # QPainter canvas and the client-area paint
  sheet              # the calculation sheet
  pictures           # the pictures' module of quorvex-calc (the drawing behind one table)
  cli                # quorvex-calc
  comp_EP            # the calculation window
  quorvex            # start-up and the main window
)

if(NOT SRC)
  message(FATAL_ERROR "check_layers.cmake: give -DSRC=<the src folder>")
endif()

function(layer_of path out)
  set(found "")
  foreach(l IN LISTS layers)
    string(LENGTH "${l}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${l}/")
      set(found "${l}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

get_filename_component(SRC "${SRC}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(problems "")
foreach(f IN LISTS sources)
  layer_of("${f}" own)
  if(own STREQUAL "")
    string(APPEND problems "  ${f}: in no layer\n")
    continue()
  endif()
  list(FIND layers "${own}" own_rank)
  file(STRINGS "${SRC}/${f}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" theirs)
    if(theirs STREQUAL "")
      string(APPEND problems "  ${f}: includes ${header}, which is in no layer\n")
      continue()
    endif()
    list(FIND layers "${theirs}" their_rank)
    if(their_rank GREATER own_rank)
      string(APPEND problems "  ${f} (${own}): includes ${header} of the higher layer ${theirs}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layers:\n${problems}")
endif()
list(LENGTH sources n)
message(STATUS "check_layers: ${n} files keep to the layers")
