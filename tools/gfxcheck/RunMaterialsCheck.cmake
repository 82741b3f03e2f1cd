# Runs movra-gfxcheck --materials on one device, then checks the picture's centre pixels with
# check_materials.py (Debian's python3 with numpy and PIL).
file(REMOVE ${OUT})
execute_process(COMMAND ${TOOL} --materials --device ${DEVICE} --out ${OUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "movra-gfxcheck --materials failed (${status}):\n${output}\n${errors}")
endif()
set(listing ${OUT}.txt)
file(WRITE ${listing} "${output}")
find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PYTHON3)
  set(PYTHON3 python3)
endif()
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
execute_process(COMMAND ${PYTHON3} ${here}/check_materials.py ${OUT} ${listing}
  RESULT_VARIABLE checked OUTPUT_VARIABLE report ERROR_VARIABLE problems)
message("${report}")
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the materials picture does not match numpy:\n${report}\n${problems}")
endif()
