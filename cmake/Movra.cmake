# Helpers shared by every component's CMakeLists.txt.

macro(movra_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir})
    endif()
  endforeach()
endmacro()

function(movra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(MOVRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Libraries and test executables compile as unity builds (batches of 16 files): most of the
# build's cost is headers parsed again by every file, and CI must stay short on small machines.
# File-local names (anonymous namespace, statics, file-scope using) must be unique in their target.
# CI's one-off builds take larger batches (MOVRA_UNITY_BATCH): fewer files parse the same headers.
option(MOVRA_UNITY "Build libraries and test executables as unity builds" ON)
set(MOVRA_UNITY_BATCH 16 CACHE STRING "Files per unity batch (0: one batch per target)")
function(movra_unity target)
  if(MOVRA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MOVRA_UNITY_BATCH})
    # Types in a file's anonymous namespace used by a class of another included file read
    # to GCC as a base or member with internal linkage; each file still sees only its own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# movra_add_library(NAME [SOURCES ...] [DIRS dir...] [DEPS target...] [PRIVATE_DEPS target...])
# DIRS are globbed (non-recursively) for *.cpp and *.c, relative to the repository root.
option(MOVRA_SHARED_LIBS "Build the project's libraries as shared libraries" OFF)
function(movra_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(srcs ${A_SOURCES})
  foreach(dir ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    if(MOVRA_SHARED_LIBS)
      add_library(${name} SHARED ${srcs})
    else()
      add_library(${name} STATIC ${srcs})
    endif()
    movra_unity(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
    movra_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS} Threads::Threads)
  endif()
endfunction()

# The GoogleTest headers are parsed once per build: every test executable reuses the
# precompiled header of movra_test_pch, an executable built with the same flags.
option(MOVRA_TEST_PCH "Precompile the GoogleTest headers for the test executables" ON)
function(movra_test_pch)
  if(NOT TARGET movra_test_pch)
    add_executable(movra_test_pch ${PROJECT_SOURCE_DIR}/cmake/MovraTestPch.cpp)
    set_target_properties(movra_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(movra_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_include_directories(movra_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
    movra_warnings(movra_test_pch)
    target_precompile_headers(movra_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    # The header is reused only by units compiled with the same flags.
    movra_unity(movra_test_pch)
    movra_test_opt(movra_test_pch)
    if(MOVRA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(movra_test_pch PRIVATE -Wno-error=stringop-overflow -Wno-error=restrict
                             -Wno-error=array-bounds -Wno-error=stringop-overread)
    endif()
  endif()
endfunction()

# Test code is compiled without optimisation, whatever the code it tests: the suites' cost is
# compiling GoogleTest's expansions, not running them. MOVRA_TEST_OPT sets another level.
set(MOVRA_TEST_OPT "" CACHE STRING "Optimisation flag for test code (default -O0 in optimised builds)")
function(movra_test_opt target)
  if(MOVRA_TEST_OPT)
    target_compile_options(${target} PRIVATE ${MOVRA_TEST_OPT})
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  endif()
endfunction()

# Every test of a build shares Mesa's shader cache in <build>/mesa-shader-cache: a player run
# would otherwise compile the demo's shaders into machine code again, most of a short run's
# time on the software rasteriser (the player's own user folders stay each test's own).
set(MOVRA_MESA_SHADER_CACHE ${PROJECT_BINARY_DIR}/mesa-shader-cache)

# movra_add_tests(NAME DIRS dir... [SOURCES ...] DEPS target... [LABEL label] [TOUR tour...] [COST n] [ISOLATED])
# LABEL "world" marks suites that load a whole world and leave its objects to the process
# exit; the sanitizer run checks them for memory errors without leak checking.
# TOUR names the movra_demo_tour runs the suite's tests read (their folders in
# MOVRA_DEMO_TOURS_FOLDER); CTest runs them first, also when only some of the tests are chosen.
# Tours are declared after every directory (the top-level CMakeLists.txt).
# With MOVRA_TEST_PROGRAMS (scripts/test.sh sets it), a suite that is neither "world" nor
# ISOLATED runs as whole programs, split into shards of about 40 tests, instead of one process
# per test: starting an instrumented program costs more than most of its tests. ISOLATED
# suites rely on a fresh process per test (registries counted, a scene loaded once).
# COST orders the suite's tests in a parallel run (higher first). A fresh build has no timings
# of its own, and CTest would start tests in the order they are declared: the player's runs,
# declared late and lasting tens of seconds each, would then end a two-core run with one core
# idle. "world" suites start before the unit programs by default (COST 1000); the longest
# runs say more.
option(MOVRA_TEST_PROGRAMS "CTest runs unit suites as sharded programs, not one process per test" OFF)
# One GoogleTest executable; its tests run from the repository root so fixtures resolve by path.
function(movra_add_tests name)
  if(NOT MOVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "ISOLATED" "LABEL;COST" "SOURCES;DIRS;DEPS;TOUR" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(NOT A_COST)
    set(A_COST 0)
    if(A_LABEL STREQUAL "world")
      set(A_COST 1000)
    endif()
  endif()
  set(tour_properties)
  list(LENGTH A_TOUR tours)
  if(tours EQUAL 1)
    set(tour_properties FIXTURES_REQUIRED demo_tour_${A_TOUR})
  elseif(tours GREATER 1)
    # One fixture name that each of the tours sets up (a test's properties take no lists here).
    string(JOIN "+" group ${A_TOUR})
    set(tour_properties FIXTURES_REQUIRED demo_tours_${group})
    foreach(tour ${A_TOUR})
      set_property(GLOBAL APPEND PROPERTY MOVRA_DEMO_TOUR_GROUPS_${tour} demo_tours_${group})
    endforeach()
  endif()
  set(srcs ${A_SOURCES})
  foreach(dir ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  # Every program sets up the working directory and environment CTest gives its tests.
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/TestProgramSetup.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/TestProgramSetup.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              COMPILE_DEFINITIONS "MOVRA_MESA_SHADER_CACHE=\"${MOVRA_MESA_SHADER_CACHE}\";MOVRA_TEST_TMPDIR=\"${PROJECT_BINARY_DIR}/test-tmp/\"")
  # Test programs stay beside their component's build folder, out of <build>/bin.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  movra_unity(${name})
  movra_test_opt(${name})
  # GCC 12 reports impossible copy sizes inside std::string's operator+ once whole test
  # files inline into one unit (GCC bug 105329): kept as warnings, not errors.
  if(MOVRA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-error=stringop-overflow -Wno-error=restrict
                           -Wno-error=array-bounds -Wno-error=stringop-overread)
  endif()
  if(MOVRA_TEST_PCH)
    movra_test_pch()
    target_precompile_headers(${name} REUSE_FROM movra_test_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MOVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             MOVRA_DEMO_TOURS_FOLDER="${PROJECT_BINARY_DIR}/demo-tours")
  movra_warnings(${name})
  if(MOVRA_TEST_PROGRAMS AND NOT A_ISOLATED AND NOT A_LABEL STREQUAL "world")
    # GoogleTest's own sharding splits the tests; the count is read off the sources.
    set(count 0)
    foreach(src ${srcs})
      file(STRINGS ${src} found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(LENGTH found n)
      math(EXPR count "${count} + ${n}")
    endforeach()
    math(EXPR shards "(${count} + 39) / 40")
    if(shards LESS 1)
      set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(test_name ${name}/${shard})
      if(shards EQUAL 1)
        set(test_name ${name})
      endif()
      add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${test_name} PROPERTIES
        ENVIRONMENT "MOVRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
        ENVIRONMENT_MODIFICATION "MESA_SHADER_CACHE_DIR=set:${MOVRA_MESA_SHADER_CACHE}" LABELS ${A_LABEL}
        COST ${A_COST} ${tour_properties})
    endforeach()
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "MOVRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                         ENVIRONMENT_MODIFICATION "MESA_SHADER_CACHE_DIR=set:${MOVRA_MESA_SHADER_CACHE}" LABELS ${A_LABEL}
                         COST ${A_COST} ${tour_properties})
  endif()
endfunction()

# movra_demo_tour(NAME [INPUT file] FRAMES n [SHOTS frame...] [ARGS option...] [SDK_SERVER [SDK_CALLS call...]])
# One run of the demo player through the scripted input of INPUT (relative to the repository
# root; without it, scripts/run.sh's run) for every suite that checks that tour: a CTest
# fixture that leaves, in <build>/demo-tours/NAME, the log (log.txt), pictures of the SHOTS frames and of the last one
# (frame-N.png), the mixer's output (audio.wav) and the player's user folders (home/). A tour
# costs a long run of full-size frames: each suite replaying it on its own would pay it again.
function(movra_demo_tour name)
  if(NOT MOVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SDK_SERVER" "INPUT;FRAMES" "SHOTS;ARGS;SDK_CALLS" ${ARGN})
  # Lists cross the command line joined by commas and spaces.
  string(REPLACE ";" "," shots "${A_SHOTS}")
  string(REPLACE ";" " " args "${A_ARGS}")
  # SDK_SERVER: the stand-in SDK server runs beside the player (--sdk-server), after the
  # movra-sdk calls of SDK_CALLS ("guestlogin" ...) in the tour's user folders.
  set(sdk)
  if(A_SDK_SERVER)
    string(REPLACE ";" "," sdk_calls "${A_SDK_CALLS}")
    set(sdk -DSDK_SERVER=${PROJECT_BINARY_DIR}/bin/movra-sdkserver -DSDK_KEYS=${PROJECT_BINARY_DIR}/sdk
            -DSDK_TOOL=${PROJECT_BINARY_DIR}/bin/movra-sdk "-DSDK_CALLS=${sdk_calls}")
  endif()
  add_test(NAME demo_tour_${name}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:movra-player> -DDATA=${PROJECT_BINARY_DIR}/data/demo/Data
                   -DINPUT=$<$<BOOL:${A_INPUT}>:${PROJECT_SOURCE_DIR}/${A_INPUT}> -DOUT=${PROJECT_BINARY_DIR}/demo-tours/${name}
                   -DFRAMES=${A_FRAMES} -DSHOTS=${shots} "-DARGS=${args}" ${sdk} -P ${PROJECT_SOURCE_DIR}/cmake/RunDemoTour.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The tour is the longest test of its suites: CTest starts it first.
  get_property(groups GLOBAL PROPERTY MOVRA_DEMO_TOUR_GROUPS_${name})
  set_tests_properties(demo_tour_${name} PROPERTIES FIXTURES_SETUP "demo_tour_${name};${groups}" LABELS world
                       COST 100000 ENVIRONMENT_MODIFICATION "MESA_SHADER_CACHE_DIR=set:${MOVRA_MESA_SHADER_CACHE}")
endfunction()

# movra_add_bench(NAME SOURCES ... DEPS ...): built with the tree, never run by CI.
# movra_runs_demo_player(TARGET): TARGET starts the real player on the demo data that the build
# makes. The player and the demo data come from directories that may be configured later, so
# the dependencies are added once every directory is read.
function(movra_runs_demo_player target)
  if(NOT TARGET ${target})
    return()
  endif()
  target_compile_definitions(${target} PRIVATE
    MOVRA_PLAYER_PATH="$<TARGET_FILE:movra-player>"
    MOVRA_DEMO_DATA_FOLDER="${PROJECT_BINARY_DIR}/data/demo/Data")
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL movra_depend_on_demo_player ${target})")
endfunction()

function(movra_depend_on_demo_player target)
  foreach(dep movra-player demo_data)
    if(TARGET ${dep})
      add_dependencies(${target} ${dep})
    endif()
  endforeach()
endfunction()

function(movra_add_bench name)
  if(NOT MOVRA_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  movra_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# quarn_lua51: Debian's shared Lua 5.1 core, which the packaged Lua libraries also link.
function(movra_require_lua51)
  if(NOT TARGET quarn_lua51)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QUARN_LUA51 REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
    add_library(quarn_lua51 INTERFACE)
    target_link_libraries(quarn_lua51 INTERFACE PkgConfig::QUARN_LUA51)
  endif()
endfunction()
