/*
 * Checks how a shell interface number becomes a renderer kind and then, through a registered
 * factory, the current graphics device. The device, the factories, the shell interface, the
 * threading mode and the memory query are process-wide, so a test sets them up before it calls
 * InitializeGfxDevice or SetGfxDevice, and the fixture puts them back afterwards. Further tests
 * follow a texture binding into the calls a device records, and check the capability record that
 * the deferred-lighting and sRGB answers are read from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Factories are registered as plain function pointers, so each renderer kind needs a function of
// its own.
GfxDevice* MakeES2() { return new RecordingGfxDevice(kGfxRendererOpenGLES20); }
GfxDevice* MakeES3() { return new RecordingGfxDevice(kGfxRendererOpenGLES30); }

// Tests leave their current device in place and rely on TearDown to destroy it, even when an
// ASSERT ends the test body early.
class GfxDeviceSetupTest : public testing::Test
{
protected:
    void TearDown() override
    {
        DestroyGfxDevice();
        // With a leftover ES2 factory, the interface 2 check in
        // OtherInterfacesAndMissingDevicesGiveNone would find a device and fail.
        RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, nullptr);
        RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, nullptr);
        SetShellRenderingInterface(0);
        SetPhysicalMemoryQuery(nullptr);
        // One test leaves the mode at threaded, while InterfaceThreeGivesTheRealES3DeviceDirectly
        // expects direct without setting it.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
};
}

TEST_F(GfxDeviceSetupTest, InterfaceTable)
{
    // Each row is a shell interface number and the renderer kind expected for it. Interface 5, 0
    // and -1 share the answer 4. The kinds are written as literals, so a renumbered constant shows
    // up here.
    const int table[][2] = {{2, 8}, {3, 11}, {4, 16}, {5, 4}, {0, 4}, {-1, 4}};
    for (const auto& row : table)
        EXPECT_EQ(RendererKindForShellInterface(row[0]), row[1]) << row[0];
}

TEST_F(GfxDeviceSetupTest, InterfaceThreeGivesTheRealES3DeviceDirectly)
{
    // Both factories are registered, so the result depends on the interface number and not on
    // which device happens to be available.
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, &MakeES2);
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, &MakeES3);
    SetShellRenderingInterface(kShellInterfaceOpenGLES30);
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES30);
    // The cast succeeds only for the factory's own object, so no client device stands in front of
    // it.
    EXPECT_NE(dynamic_cast<RecordingGfxDevice*>(CurrentGfxDevice()), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    // The player reaches the device through its hooks.
    EXPECT_TRUE(GfxDeviceIsValidState());
    // The hook must act on the current device: the frame flag read from the device itself turns on
    // here and off after gfxEndFrame.
    CallHook(GetEngineModuleHooks().gfxBeginFrame);
    EXPECT_TRUE(GetGfxDevice().IsInsideFrame());
    CallHook(GetEngineModuleHooks().gfxEndFrame);
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
}

TEST_F(GfxDeviceSetupTest, TheDirectBitGivesTheRealDeviceAndKeepsTheThreadingMode)
{
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, &MakeES2);
    // The mode starts as threaded to show two things: the direct bit wins even with the
    // threaded-client bit beside it, and creating a direct device does not write the mode back.
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLES20, kGfxCreateDirect | kGfxCreateThreadedClient);
    EXPECT_NE(dynamic_cast<RecordingGfxDevice*>(device), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    // CreateClientGfxDevice returned the device without this test making it current, so the test
    // deletes it itself.
    delete device;
}

TEST_F(GfxDeviceSetupTest, InterfaceTwoGivesES2)
{
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, &MakeES2);
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES20);
}

TEST_F(GfxDeviceSetupTest, OtherInterfacesAndMissingDevicesGiveNone)
{
    // Only ES3 can be built here. Interfaces 5 and 0 map to kind 4 and interface 4 to kind 16, and
    // none of them may fall back to the ES3 device.
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, &MakeES3);
    for (int shellInterface : {5, 0, 4})
    {
        SetShellRenderingInterface(shellInterface);
        EXPECT_FALSE(InitializeGfxDevice()) << shellInterface;
        EXPECT_FALSE(IsGfxDeviceCreated());
        EXPECT_EQ(CurrentGfxDevice(), nullptr);
    }
    // Interface 2 without its device built.
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    // The registered ES3 factory must not stand in for the missing ES2 one.
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGLES2xReserved, false), nullptr);
}

TEST_F(GfxDeviceSetupTest, RenderThreadDevice)
{
    RecordingGfxDevice* current = new RecordingGfxDevice;
    SetGfxDevice(current);
    // With no device of its own, the render thread gets the current device.
    EXPECT_EQ(&GetRenderThreadGfxDevice(), current);
    // Destroying the render thread's device when none was set must leave the current device alone.
    DestroyRenderThreadGfxDevice();
    EXPECT_EQ(&GetRenderThreadGfxDevice(), current);

    RecordingGfxDevice* worker = new RecordingGfxDevice;
    SetRenderThreadGfxDevice(worker);
    EXPECT_EQ(&GetRenderThreadGfxDevice(), worker);
    EXPECT_TRUE(IsRenderThread());
    // This time there is a separate device to destroy; afterwards the getter falls back to the
    // current one again.
    DestroyRenderThreadGfxDevice();
    EXPECT_EQ(&GetRenderThreadGfxDevice(), current);
}

TEST_F(GfxDeviceSetupTest, ApplyTextureUnitBinding)
{
    RecordingGfxDevice* device = new RecordingGfxDevice;
    SetGfxDevice(device);
    TextureUnitBinding binding;
    binding.textureID = 77;
    // The hex digits reach the device lowest first: 3 in SetTexture and again in
    // SetTextureTransform, where 2 and 1 follow it.
    binding.flags = 0x123;
    binding.mipBias = 0.5f;
    ApplyTextureUnitBinding(3, 4, binding);
    ASSERT_EQ(device->calls.size(), 3u); // InvalidateState at construction, then the two
    EXPECT_EQ(device->calls[1], "SetTexture 2 3 4 77 3 0.5");
    EXPECT_EQ(device->calls[2], "SetTextureTransform 3 3 2 1");

    device->calls.clear();
    // Unit 8 gets its texture but no transform, whereas unit 3 above got both.
    ApplyTextureUnitBinding(8, 8, binding);
    ASSERT_EQ(device->calls.size(), 1u);
    EXPECT_EQ(device->calls[0], "SetTexture 2 8 8 77 3 0.5");
}

// What the record says before any device has filled it in.
TEST(DeviceCapabilitiesDefaults, AModestDeviceOfShaderLevelTwenty)
{
    const DeviceCapabilities fresh;
    const struct
    {
        const char* name;
        int value;
        int expected;
    } cases[] = {
        {"shaderLevel", fresh.shaderLevel, 20},           {"maxTextureSize", fresh.maxTextureSize, 256},
        {"maxCubeMapSize", fresh.maxCubeMapSize, 64},     {"maxRenderTextureSize", fresh.maxRenderTextureSize, 128},
        {"maxTextureUnits", fresh.maxTextureUnits, 8},    {"textureUnitLimit", fresh.textureUnitLimit, 1},
        {"rendererKind", fresh.rendererKind, kGfxRendererNull},
        {"maxAnisotropy", fresh.maxAnisotropy, 1},        {"maxRenderTargets", fresh.maxRenderTargets, 1},
        {"render texture formats", static_cast<int>(std::count(std::begin(fresh.renderTextureFormats),
                                                               std::end(fresh.renderTextureFormats), true)), 2},
        {"texture formats", static_cast<int>(std::count(std::begin(fresh.textureFormats),
                                                        std::end(fresh.textureFormats), true)), 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // Together with the count of 15 above, this proves that formats 0 to 14 are on and no others.
    for (int f = 0; f <= 14; ++f)
        EXPECT_TRUE(fresh.textureFormats[f]) << f;
    EXPECT_FALSE(fresh.hasDeferredLighting);
    EXPECT_TRUE(fresh.rendererText.empty());
}

TEST_F(GfxDeviceSetupTest, DeferredLightingCapability)
{
    // This is a reference to the shared record, so the changes below outlast the test unless they
    // are undone.
    DeviceCapabilities& caps = GetDeviceCapabilities();
    caps.shaderLevel = 30;
    caps.hasRenderToTexture = caps.hasStencil = caps.hasTwoSidedStencil = caps.hasNativeDepthTexture = true;
    struct Case
    {
        // 450 is the smallest non-zero amount that passes and 449 fails, while 0 does not rule the
        // feature out.
        int memory;
        bool expected;
    } cases[] = {{1024, true}, {450, true}, {449, false}, {0, true}};
    for (const Case& c : cases)
    {
        // The query is a plain function pointer, so the lambda cannot capture; a static can be
        // read without capturing.
        static int s_Memory;
        s_Memory = c.memory;
        SetPhysicalMemoryQuery([] { return s_Memory; });
        ComputeDeferredLightingCapability();
        EXPECT_EQ(caps.hasDeferredLighting, c.expected) << c.memory;
    }
    // The last memory value was 0, which passed, so the missing two-sided stencil alone explains
    // the refusal.
    caps.hasTwoSidedStencil = false;
    ComputeDeferredLightingCapability();
    EXPECT_FALSE(caps.hasDeferredLighting);
    // TearDown does not touch the record, so it goes back to its defaults here.
    caps = DeviceCapabilities();
}

// The player's colour-space query reads the current device's record once a device is set.
TEST_F(GfxDeviceSetupTest, TheSRGBQueryAnswersTheDeviceRecord)
{
    SetGfxDevice(new RecordingGfxDevice);
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.graphicsCapsHasSRGB, nullptr);
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool saved = caps.hasSRGBReadWrite;
    // The colour space rendering consults: the stored linear one only with sRGB on the device.
    SetPlayerSettingsColorSpaceQuery([](int& space) {
        space = kLinearColorSpace;
        return true;
    });
    for (const bool value : {true, false})
    {
        caps.hasSRGBReadWrite = value;
        EXPECT_EQ(hooks.graphicsCapsHasSRGB(), value);
        EXPECT_EQ(GetActiveColorSpace(), value ? kLinearColorSpace : kGammaColorSpace);
    }
    // The fixture knows nothing of this query or of the sRGB flag, so both are restored by hand.
    SetPlayerSettingsColorSpaceQuery(nullptr);
    caps.hasSRGBReadWrite = saved;
}
