# Runs the demo player once, through a tour of scripted input or without input, and keeps what
# it leaves for the tests that check it: the log, pictures of chosen frames, the mixer's output and the player's
# user folders and the objects it made per class (class-counts.txt). Called by CTest as a fixture: cmake -DPLAYER=... -DDATA=... -DINPUT=... -DOUT=...
#   -DFRAMES=N -DSHOTS=F1,F2 -DARGS="--option ..." [-DSDK_SERVER=... -DSDK_KEYS=... -DSDK_TOOL=...
#   -DSDK_CALLS=call,call] -P RunDemoTour.cmake
foreach(var PLAYER DATA OUT FRAMES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunDemoTour: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${DATA}/mainData")
  message(FATAL_ERROR "RunDemoTour: no demo data at ${DATA}")
endif()
# A fresh home every run: saved options and caches of an earlier run would change the tour.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/home/data" "${OUT}/home/cache")
string(REPLACE "," ";" SHOTS "${SHOTS}")
set(shots)
foreach(frame ${SHOTS})
  list(APPEND shots --screenshot-at "${frame}:${OUT}/frame-${frame}.png")
endforeach()
separate_arguments(extra UNIX_COMMAND "${ARGS}")
# Without input the run is scripts/run.sh's.
set(input)
if(INPUT)
  set(input --input "${INPUT}")
endif()
# With SDK_SERVER the stand-in SDK server runs for the tour on a free port (its log in
# sdkserver.txt), the movra-sdk calls of SDK_CALLS first, and the player gets --sdk-server.
# The calls go as "calls:LIST": an empty argument would vanish from the command line.
set(sdk_wrapper)
if(SDK_SERVER)
  get_filename_component(source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(sdk_wrapper sh "${source_root}/tools/sdkserver/with-sdkserver.sh" "${SDK_SERVER}" "${SDK_KEYS}" "${SDK_TOOL}"
      "${OUT}/sdkserver.txt" "calls:${SDK_CALLS}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME --unset=XDG_STATE_HOME
          "XDG_DATA_HOME=${OUT}/home/data" "XDG_CACHE_HOME=${OUT}/home/cache" "MOVRA_AUDIO_OUTPUT=${OUT}/audio.wav" "MOVRA_REPLAY_PREVIEW=done"
          ${sdk_wrapper} "${PLAYER}" --data "${DATA}" --headless --frames "${FRAMES}" --capture-framerate 30 ${input}
          --log "${OUT}/log.txt" --screenshot "${OUT}/frame-${FRAMES}.png" --class-counts "${OUT}/class-counts.txt"
          ${shots} ${extra}
  OUTPUT_FILE "${OUT}/player.out" ERROR_FILE "${OUT}/player.out"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # The reason is in the player's output or, with --log, in its log: the log's error and
  # assertion lines, then the ends of both.
  function(tour_tail path limit result)
    set(text "")
    if(EXISTS "${path}")
      file(READ "${path}" text)
    endif()
    string(LENGTH "${text}" length)
    if(length GREATER limit)
      math(EXPR from "${length} - ${limit}")
      string(SUBSTRING "${text}" ${from} -1 text)
    endif()
    if(text STREQUAL "")
      set(text "(nothing)\n")
    endif()
    set(${result} "${text}" PARENT_SCOPE)
  endfunction()
  tour_tail("${OUT}/player.out" 4000 output)
  tour_tail("${OUT}/log.txt" 3000 log_end)
  set(marked "")
  if(EXISTS "${OUT}/log.txt")
    file(STRINGS "${OUT}/log.txt" marked REGEX "^(error|assert): " LIMIT_COUNT 20)
    list(JOIN marked "\n" marked)
  endif()
  if(marked STREQUAL "")
    set(marked "(none)")
  endif()
  set(server "")
  if(SDK_SERVER)
    tour_tail("${OUT}/sdkserver.txt" 2000 server_end)
    set(server "\nthe SDK server's log ends:\n${server_end}")
  endif()
  message(FATAL_ERROR "RunDemoTour: the player ended with status ${status} (input: ${INPUT}, folder ${OUT})\n"
          "its output ends:\n${output}\nits log's errors:\n${marked}\nits log ends:\n${log_end}${server}")
endif()
file(TOUCH "${OUT}/done")
