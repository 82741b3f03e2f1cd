# movra-gfxcheck: reports the OpenGL ES renderer, patches fog into GLSL ES programs for every
# fog mode and links them on Mesa, and draws the fog modes into build/gfx/fog-modes.png.
find_package(PNG REQUIRED)
add_executable(movra-gfxcheck ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheck.cpp)
target_link_libraries(movra-gfxcheck PRIVATE movra_gfxdevice movra_gles PNG::PNG)
set_target_properties(movra-gfxcheck PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
movra_warnings(movra-gfxcheck)

if(MOVRA_BUILD_TESTS)
  add_test(NAME movra_gfxcheck_writes_the_fog_picture
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DOUT=${PROJECT_BINARY_DIR}/gfx-test/fog-modes.png
            -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunGfxCheck.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
