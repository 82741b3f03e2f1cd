// A super-sized screenshot on a Mesa device: each tile renders every camera with its projection
// shifted by the tile's sub-pixel offset, textures sampled one mip level sharper per doubling
// and anisotropy at its most; afterwards the cameras compute their projections again and the
// textures and limits are as they were.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/SuperSizeScreenshot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/TestTempDir.h"

using rendering_test::Scene;

namespace
{
// Holds one program for ES 2 and one for ES 3, because the suite runs on both versions. Each
// fragment program writes 1.0 to all four channels whatever the material's colour, and culling is
// off so the quad shows from either side.
std::string WhiteShader()
{
    return "Shader \"Test/White\" {\nSubShader {\n  Cull Off Fog { Mode Off }\n  Pass {\n    Program \"vp\" {\n"
           "      SubProgram \"gles \" {\n        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n"
           "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main () { gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n#ifdef FRAGMENT\n"
           "void main () { gl_FragData[0] = vec4(1.0); }\n#endif\n\"\n      }\n"
           "      SubProgram \"gles3 \" {\n        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n"
           "\"!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main () { gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n#ifdef FRAGMENT\n"
           "layout(location = 0) out mediump vec4 _glesFragData;\nvoid main () { _glesFragData = vec4(1.0); }\n"
           "#endif\n\"\n      }\n    }\n  }\n}\nFallback Off\n}\n";
}

// What each tile's repaint (run after the cameras rendered) saw.
struct TileView
{
    // These two elements are multiplied by view-space z, so after the perspective divide they move
    // the whole picture by a constant amount in clip space.
    float shiftX, shiftY;  // projection (0, 2) and (1, 2)
    float mipBias;
    int anisoMinimum, anisoMaximum;
};
// The repaint hook takes no arguments, so the camera and texture it inspects, and the list it
// fills, are reached through globals. The test sets them before the capture and TearDown clears
// them for the next parameter.
Camera* g_Camera = nullptr;
Texture2D* g_Texture = nullptr;
std::vector<TileView> g_Tiles;

// Appends one entry per call, so the size of g_Tiles is the number of tiles drawn and its order is
// the order in which they were drawn.
void RecordTile()
{
    TileView view{};
    const Matrix4x4f& projection = g_Camera->GetProjectionMatrix();
    view.shiftX = projection.Get(0, 2);
    view.shiftY = projection.Get(1, 2);
    view.mipBias = g_Texture->GetMipMapBias();
    Texture::GetAnisoLimits(view.anisoMinimum, view.anisoMaximum);
    g_Tiles.push_back(view);
}

// A window of 64 by 64 pixels at the origin. The divisor 32 in the expected shifts and the 128
// pixel picture both follow from this size.
void WindowRect(float rect[4])
{
    rect[0] = rect[1] = 0.0f;
    rect[2] = rect[3] = 64.0f;
}

bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    return GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba);
}

class SuperSizeScreenshotMesaTest : public ::testing::TestWithParam<int>
{
protected:
    // Runs after the test body has returned, also when an ASSERT ended it early, so the
    // process-wide hook, services and limits do not leak into the next test.
    void TearDown() override
    {
        GetEngineModuleHooks().imguiRepaint = m_Repaint;
        SetScreenshotServices(ScreenshotServices());
        Texture::SetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
        if (g_Texture != nullptr)
            DestroyObjectImmediately(g_Texture);
        g_Texture = nullptr;
        g_Camera = nullptr;
        g_Tiles.clear();
    }
    // Read when the fixture is constructed, before the body installs RecordTile.
    PlayerLoopHook m_Repaint = GetEngineModuleHooks().imguiRepaint;
    // These values stand until the body reads the real limits, so TearDown has something to set
    // even if the scene does not start.
    int m_AnisoMinimum = 1, m_AnisoMaximum = 16;
};

TEST_P(SuperSizeScreenshotMesaTest, TilesShiftEveryCameraAndTheCaptureLeavesItAllAsItWas)
{
    Scene scene(GetParam());
    ASSERT_TRUE(scene.Started()) << "OpenGL ES " << GetParam() << " on Mesa: " << scene.Error();
    Texture::GetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    Material* white = scene.MakeMaterial(scene.MakeShader(WhiteShader()), ColorRGBAf(1, 1, 1, 1));
    g_Camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    // The quad covers the left half of the view: its edge runs down the middle.
    scene.AddMesh("Half", kPrimitiveQuad, Vector3f(-2, 0, 0), Vector3f(4, 4, 1), white);
    // No material here uses this texture; it exists so that its mip bias can be watched during and
    // after the capture.
    g_Texture = BuildTexture(8, 8, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) { p[0] = p[1] = p[2] = p[3] = 9; },
                             true);
    ASSERT_NE(g_Texture, nullptr);
    ASSERT_TRUE(g_Texture->HasMipMap());
    // A bias other than zero tells a restored value from one that was merely reset.
    g_Texture->SetMipMapBias(0.5f);
    // An explicit projection before the capture is the computed one again after it.
    Matrix4x4f custom = g_Camera->GetProjectionMatrix();
    // Doubling the x scale leaves the shift elements alone, so what RecordTile reads there comes
    // from the tile.
    custom.Get(0, 0) *= 2.0f;
    g_Camera->SetProjectionMatrix(custom);
    ASSERT_FALSE(g_Camera->IsProjectionImplicit());
    scene.Render();

    ScreenshotServices services;
    services.getWindowRect = &WindowRect;
    services.readPixels = &ReadPixels;
    FillSuperSizeScreenshotServices(services);
    SetScreenshotServices(services);
    // Installed after the plain render above, so that render cannot add an entry to g_Tiles.
    GetEngineModuleHooks().imguiRepaint = &RecordTile;
    TestTempDir folder("movra-super-size");
    const std::string path = (folder.Path() / "super.png").string();
    // A factor of 2 gives 2 by 2 tiles.
    RequestScreenshotToPath(path, 2);
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    RenderTexture::SetActive(nullptr);
    CaptureScreenshotNow();
    device.EndFrame();
    // The PNG is read back below, so the writer has to be done with it first.
    WaitForScreenshotWriter();

    // Tiles row by row; the shift is (i / n - 0.5) / (64 / 2) in both directions.
    ASSERT_EQ(g_Tiles.size(), 4u);
    // With n = 2, i = 0 gives (0 - 0.5) / 32 = -0.015625 and i = 1 gives (0.5 - 0.5) / 32 = 0.
    const float shifts[2] = {-0.5f / 32.0f, 0.0f};
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 2; ++i)
        {
            // The column runs fastest: tile (1, 0) is entry 1 and tile (0, 1) is entry 2.
            const TileView& tile = g_Tiles[size_t(m) * 2 + i];
            SCOPED_TRACE("tile " + std::to_string(i) + "," + std::to_string(m));
            EXPECT_NEAR(tile.shiftX, shifts[i], 1e-6f);
            EXPECT_NEAR(tile.shiftY, shifts[m], 1e-6f);
            EXPECT_FLOAT_EQ(tile.mipBias, 0.5f - 2.0f);
            EXPECT_EQ(tile.anisoMinimum, 16);
            EXPECT_EQ(tile.anisoMaximum, 16);
        }
    EXPECT_TRUE(g_Camera->IsProjectionImplicit());
    // No tile's offset may stay behind in the projection computed after the capture.
    EXPECT_FLOAT_EQ(g_Camera->GetProjectionMatrix().Get(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(g_Texture->GetMipMapBias(), 0.5f);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, m_AnisoMinimum);
    EXPECT_EQ(maximum, m_AnisoMaximum);

    // The picture is twice as wide and high: the quad's half white, the other half the background.
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(path, rgba, width, height, error)) << error;
    ASSERT_EQ(width, 128);
    ASSERT_EQ(height, 128);
    // Four bytes per pixel, row 64 of 128: column 8 starts at byte (8192 + 8) * 4 = 32800, and
    // column 120 at 33248. Both lie well away from the edge at column 64.
    const uint8_t* left = &rgba[(size_t(64) * 128 + 8) * 4];
    const uint8_t* right = &rgba[(size_t(64) * 128 + 120) * 4];
    // Compares two booleans, so exactly one of the two pixels must be brighter than 128.
    EXPECT_NE(int(left[0]) > 128, int(right[0]) > 128) << int(left[0]) << " " << int(right[0]);
}

INSTANTIATE_TEST_SUITE_P(Versions, SuperSizeScreenshotMesaTest, ::testing::Values(2, 3));
} // namespace
