#pragma once
// OverlayCamera sits on a camera's game object and, after that camera has rendered each frame,
// draws two more passes over its image with a second camera that stays disabled between
// frames: the objects of one layer set with a replacement shader, then the objects of another
// layer set with their own shaders. Neither pass clears. Class of "Game.dll", namespace Game.
#include <cstdint>

#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
struct OverlayCamera : MovraEngine::MovraBehaviour
{
    MovraEngine::Shader* replacementShader;
    int32_t normalMask;
    int32_t replacementMask;
    MovraEngine::Camera* overlayCamera;
    MovraEngine::Camera* sourceCamera;

    // Clear flags that leave colour and depth as they are.
    static constexpr int32_t kClearNothing = 4;

    // Engine messages: the camera is bound on Start, before the first frame renders; the passes
    // run on the source camera's OnPostRender, so they draw over its finished image.
    void Start() { BindCamera(); }
    void OnPostRender() { RenderPasses(); }

    void BindCamera();
    void RenderPasses();
};

// Keeps the class in the program; call before the run time starts.
void RegisterOverlayCamera();
} // namespace Game
