// The scene drawn through the client (direct and threaded) gives the pixels of the device
// called directly; display lists replay with fresh global values.
#include <gtest/gtest.h>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

namespace threaded_pixel_tests
{
using threaded_test::kSceneSize;

std::vector<uint8_t> DrawDirect()
{
    if (!threaded_test::StartShell())
        return {};
    GfxDevice* device = threaded_test::CreateDirectGLES2();
    EXPECT_NE(device, nullptr);
    std::vector<uint8_t> pixels = device ? threaded_test::DrawShapesScene(*device) : std::vector<uint8_t>();
    threaded_test::DestroyDevice(device);
    threaded_test::StopShell();
    return pixels;
}

std::vector<uint8_t> DrawThroughClient(uint32_t flags)
{
    if (!threaded_test::StartShell())
        return {};
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(flags);
    EXPECT_NE(client, nullptr);
    std::vector<uint8_t> pixels;
    if (client)
    {
        pixels = threaded_test::DrawShapesScene(*client);
        EXPECT_TRUE(client->IsValidState());
    }
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
    return pixels;
}

size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

TEST(ThreadedPixelTests, SceneThroughThreadedClientEqualsDirectDeviceByteForByte)
{
    const std::vector<uint8_t> direct = DrawDirect();
    const std::vector<uint8_t> threaded = DrawThroughClient(kGfxClientThreaded);
    ASSERT_EQ(direct.size(), static_cast<size_t>(kSceneSize * kSceneSize * 4));
    ASSERT_EQ(threaded.size(), direct.size());
    EXPECT_EQ(DifferingBytes(direct, threaded), 0u);
    // The scene is not empty: the background and other colours are both there.
    size_t notBackground = 0;
    for (size_t i = 0; i + 3 < direct.size(); i += 4)
        notBackground += (direct[i] != direct[0] || direct[i + 1] != direct[1]) ? 1 : 0;
    EXPECT_GT(notBackground, static_cast<size_t>(kSceneSize * kSceneSize / 10));
}

TEST(ThreadedPixelTests, SceneThroughDirectClientEqualsDirectDevice)
{
    const std::vector<uint8_t> direct = DrawDirect();
    const std::vector<uint8_t> client = DrawThroughClient(0);
    ASSERT_EQ(client.size(), direct.size());
    EXPECT_EQ(DifferingBytes(direct, client), 0u);
}

TEST(ThreadedPixelTests, ThreadedClientSetsTheThreadingMode)
{
    if (!threaded_test::StartShell())
        return;
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
}

// One pass: a colour from the global sheet on an immediate cube over a cleared back buffer.
const int kTintName = 0x00012345;

void DrawTintedPass(GfxDevice& device, bool recorded)
{
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kSceneSize, kSceneSize);
    const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    device.Clear(7, clear, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -4.0f));
    device.SetViewMatrix(view);
    ShaderPropertyRef tint;
    tint.nameID = kTintName;
    if (recorded)
        device.RecordSetColor(tint, nullptr);
    else
        device.SetColor(Prismel::GetGlobalProperties().FindVector(kTintName));
    device.ImmediateShape(0, 0.0f, 0.0f, 0.0f, 1.0f);
}

std::vector<uint8_t> Capture(GfxDevice& device)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSceneSize) * kSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSceneSize, kSceneSize, pixels.data()));
    return pixels;
}

void PrepareStates(GfxDevice& device)
{
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    const Prismel::TexEnv* envs[1] = {nullptr};
    TextureCombinersHandle none = device.CreateTextureCombiners(0, envs, nullptr, true, false);
    device.SetTextureCombiners(none, nullptr);
    device.DeleteTextureCombiners(none);
}

class DisplayListPixels : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(DisplayListPixels, ReplayWithChangedGlobalsGivesDirectPixels)
{
    Prismel::PropertySheet& globals = Prismel::GetGlobalProperties();
    const float colors[3][4] = {{0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.8f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.95f, 1.0f}};

    // The expected pictures: the pass called directly on the device with each colour.
    std::vector<std::vector<uint8_t>> expected;
    if (!threaded_test::StartShell())
        return;
    {
        GfxDevice* device = threaded_test::CreateDirectGLES2();
        ASSERT_NE(device, nullptr);
        PrepareStates(*device);
        for (const float* c : colors)
        {
            globals.SetVector(kTintName, c[0], c[1], c[2], c[3]);
            DrawTintedPass(*device, false);
            expected.push_back(Capture(*device));
        }
        threaded_test::DestroyDevice(device);
    }
    threaded_test::StopShell();

    if (!threaded_test::StartShell())
        return;
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(GetParam());
    ASSERT_NE(client, nullptr);
    PrepareStates(*client);
    globals.SetVector(kTintName, colors[0][0], colors[0][1], colors[0][2], colors[0][3]);
    ASSERT_TRUE(client->OpenRecording());
    DrawTintedPass(*client, true);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->CloseRecording(list));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRecorder().vectorPatches.size(), 1u);
    // Closing played the list once with the values of the moment.
    EXPECT_EQ(Capture(*client), expected[0]);
    for (int i = 1; i < 3; ++i)
    {
        globals.SetVector(kTintName, colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
        list->Call(*client);
        EXPECT_EQ(Capture(*client), expected[static_cast<size_t>(i)]) << "colour " << i;
    }
    client->FinishRendering();
    list->Release();
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, DisplayListPixels, ::testing::Values(0u, 1u));
}
