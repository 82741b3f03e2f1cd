# movra-gfxcheck: reports the OpenGL ES renderer, patches fog into GLSL ES programs for every
# fog mode and links them on Mesa, and draws the fog modes into build/gfx/fog-modes.png; with
# --device gles2 it draws shapes, a lit textured mesh, a quad batch and a render texture
# through the OpenGL ES 2.0 device into build/gfx/shapes-gles2.png; with --device gles3 the
# same scene through the OpenGL ES 3.0 device into build/gfx/shapes-gles3.png (--msaa 4: a
# 4-sample back buffer, resolved, into build/gfx/msaa-gles3.png); with --client direct|threaded
# the scene through the device client as well, compared byte for byte with the device's picture,
# into build/gfx/shapes-<device>-<client>.png.
# With --meshes it draws the demo's floor and its plain and compressed pillars through the mesh
# buffer on both devices, after a half-width clear, into build/gfx/meshes.png.
# With --textures it draws the demo's textures, a cube map, the built-in textures and a volume
# slice on both devices (and again after a simulated context loss) into build/gfx/textures.png.
# With --materials (and --device gles2|gles3) it draws the six built-in primitives with the
# default and the demo's materials into build/gfx/materials-<device>.png; the test compares
# each primitive's centre pixel with a numpy evaluation of the lighting (check_materials.py).
find_package(PNG REQUIRED)
add_executable(movra-gfxcheck ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheck.cpp
  ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckGLES2.cpp ${PROJECT_SOURCE_DIR}/Classes/OffscreenShellGLES2.cpp
  ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckGLES3.cpp ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckScene.cpp
  ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckClient.cpp ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckPng.cpp
  ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckMeshes.cpp ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckGLES3Device.cpp ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckTextures.cpp
  ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckMaterials.cpp ${PROJECT_SOURCE_DIR}/tools/gfxcheck/GfxCheckMetal.cpp)
# --meshes: the demo meshes from their text, drawn through the mesh buffer and the immediate draws.
target_link_libraries(movra-gfxcheck PRIVATE movra_mesh_text movra_camera)
# --textures: the texture objects and the demo's picture files.
target_link_libraries(movra-gfxcheck PRIVATE movra_texture_objects)
target_compile_definitions(movra-gfxcheck PRIVATE MOVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(movra-gfxcheck PRIVATE movra_gfxdevice_metal movra_gfxdevice_threaded movra_gfxdevice_gles30 movra_gfxdevice_gles movra_gfxdevice movra_gles
  PNG::PNG)
movra_warnings(movra-gfxcheck)

if(MOVRA_BUILD_TESTS)
  add_test(NAME movra_gfxcheck_writes_the_fog_picture
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DOUT=${PROJECT_BINARY_DIR}/gfx-test/fog-modes.png
            -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunGfxCheck.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_test(NAME movra_gfxcheck_draws_through_the_gles2_device
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DDEVICE=gles2
            -DOUT=${PROJECT_BINARY_DIR}/gfx-test/shapes-gles2.png -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunGfxCheck.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_test(NAME movra_gfxcheck_draws_through_the_gles3_device
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DDEVICE=gles3
            -DOUT=${PROJECT_BINARY_DIR}/gfx-test/shapes-gles3.png -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunGfxCheck.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The check scene's draws on the Metal device agree with the OpenGL ES 3.0 device's.
  add_test(NAME movra_gfxcheck_compares_the_metal_device
    COMMAND $<TARGET_FILE:movra-gfxcheck> --device metal --trace ${PROJECT_BINARY_DIR}/gfx-test/metal-trace.txt
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(movra_gfxcheck_compares_the_metal_device PROPERTIES
    PASS_REGULAR_EXPRESSION "every draw equal on both devices" FAIL_REGULAR_EXPRESSION "differs|movra-gfxcheck: ")
  add_test(NAME movra_gfxcheck_draws_the_demo_meshes
    COMMAND $<TARGET_FILE:movra-gfxcheck> --meshes --out ${PROJECT_BINARY_DIR}/gfx-test/meshes.png
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(movra_gfxcheck_draws_the_demo_meshes PROPERTIES
    PASS_REGULAR_EXPRESSION "the half-width clear cleared only its half")
  add_test(NAME movra_gfxcheck_draws_the_demo_textures
    COMMAND $<TARGET_FILE:movra-gfxcheck> --textures --out ${PROJECT_BINARY_DIR}/gfx-test/textures.png
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(movra_gfxcheck_draws_the_demo_textures PROPERTIES
    PASS_REGULAR_EXPRESSION "the volume slice drew on both devices"
    FAIL_REGULAR_EXPRESSION "movra-gfxcheck: ")
  foreach(materials_device gles2 gles3)
    add_test(NAME movra_gfxcheck_draws_the_materials_on_${materials_device}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DDEVICE=${materials_device}
              -DOUT=${PROJECT_BINARY_DIR}/gfx-test/materials-${materials_device}.png
              -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunMaterialsCheck.cmake
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endforeach()
  foreach(client_device gles2 gles3)
    add_test(NAME movra_gfxcheck_draws_through_the_threaded_client_on_${client_device}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:movra-gfxcheck> -DDEVICE=${client_device} -DCLIENT=threaded
              -DOUT=${PROJECT_BINARY_DIR}/gfx-test/shapes-${client_device}-threaded.png
              -P ${PROJECT_SOURCE_DIR}/tools/gfxcheck/RunGfxCheck.cmake
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endforeach()
endif()
