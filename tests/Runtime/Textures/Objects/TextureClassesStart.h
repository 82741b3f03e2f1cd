#pragma once
// The object system of the texture suites, started once per test program: the texture classes
// and the camera's, which the render texture pool's camera-relative sizes ask for. Every fixture
// starts the same set, so the tests pass in any order within one process.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

inline void StartTextureClassesForTests()
{
    StartClassSystemForTests([] {
        RegisterTextureClasses();
        if (!HasClassRegistration(Camera::kClassId))
            RegisterCameraClass();
    });
}
