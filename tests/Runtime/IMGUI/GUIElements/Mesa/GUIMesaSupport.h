#pragma once
// The GUI classes join the class system the camera-rendering test scene starts: registered once
// per process, before the first scene. Also the whole 64 x 64 frame against a stored picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"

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

// Turns the device's half-pixel correction on or off, as a device that needs it would have it.
struct HalfTexelSwitch : GfxDevice
{
    static void Set(GfxDevice& device, bool on) { device.*(&HalfTexelSwitch::m_UsesHalfTexelOffset) = on; }
};

// Renders the scene once with the device's half-pixel correction on.
inline void RenderWithHalfTexelOffset(rendering_test::Scene& scene)
{
    HalfTexelSwitch::Set(GetGfxDevice(), true);
    scene.Render();
    HalfTexelSwitch::Set(GetGfxDevice(), false);
}

// The scene's frame, rows top-down as PNG stores them.
inline std::vector<uint8_t> ReadFrame(rendering_test::Scene& scene)
{
    const int size = MeshDrawingPictures::kPictureSize;
    std::vector<uint8_t> frame(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const std::vector<uint8_t> rgba = scene.Pixel(x, size - 1 - y);
            for (size_t c = 0; c < 4 && c < rgba.size(); ++c)
                frame[(static_cast<size_t>(y) * size + x) * 4 + c] = rgba[c];
        }
    return frame;
}

// Compares the frame with golden/<name>.png beside these tests (MOVRA_UPDATE_GOLDEN=1 writes
// it); a failing frame is kept in the test's temporary folder.
inline void ExpectMatchesPicture(const std::vector<uint8_t>& frame, const std::string& name)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/IMGUI/GUIElements/Mesa/golden/" + name;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(path, frame)) << path;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(path, golden)) << "no stored picture " << path
                                                            << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = MeshDrawingPictures::DifferingPixels(frame, golden);
    if (differing > 8)
        MeshDrawingPictures::WritePng(testing::TempDir() + "actual-" + name, frame);
    EXPECT_LE(differing, 8) << "pixels differ from " << path << "; the frame is in " << testing::TempDir();
}
}
