#pragma once
// The GUI classes join the class system the camera-rendering test scene starts: registered once
// per process, before the first scene.
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"

namespace gui_mesa
{
inline void RegisterGUIClassesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFontClass();
    RegisterGUITextClasses();
    RegisterGUITextureClass();
    RegisterGUILayerClass();
    SetGUILayerRenderFunction(&GUILayer::RenderCameraGUILayer);
}
}
