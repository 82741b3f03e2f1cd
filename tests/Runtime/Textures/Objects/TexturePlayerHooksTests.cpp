// The texture classes in the player: the preload step's uploads, the quality settings' limits,
// graphics start-up (device capabilities, built-in textures) and re-uploads after a context loss,
// all reached through the hooks the player calls.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Starts the classes on the first call, installs the hooks on each call and returns a new
// Texture2D that still needs InitTexture. The caller owns it and ends it with
// DestroyObjectNoChecks; tests that need only the start-up destroy it at once.
Texture2D* MakeHookedTexture()
{
    // The flag covers this file only. Another test file may have started the same set earlier in
    // the process, so StartTextureClassesForTests has to bear a second call.
    static bool started = false;
    if (!started)
    {
        started = true;
        StartTextureClassesForTests();
    }
    InstallTexturePlayerHooks();
    return static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
}

// Counts the matches over all slots instead of stopping at the first, so a callback entered twice
// gives 2 and fails, just as a missing one does with 0.
bool AfterGraphicsListHas(GlobalCallback callback)
{
    const GlobalCallbackList& list = GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks];
    int found = 0;
    for (int i = 0; i < GlobalCallbackList::kMaxCallbacks; ++i)
        found += list.Get(i) == callback ? 1 : 0;
    return found == 1;
}
}

TEST(TexturePlayerHooks, PreloadStepUploadsAndContextLossReloads)
{
    REQUIRE_GLES3_DEVICE();
    Texture2D* readable = MakeHookedTexture();
    Texture2D* dropped = MakeHookedTexture();
    ASSERT_TRUE(readable->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    ASSERT_TRUE(dropped->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // A texture that is not readable gives up its CPU pixels once they are uploaded, as the null
    // GetRawImageData below shows. This is what makes the two textures differ after the reload.
    dropped->SetIsReadable(false);
    std::thread loader([&] {
        readable->OnAfterLoadThreaded();
        dropped->OnAfterLoadThreaded();
    });
    // Joining first means both textures are queued before the count is read. The loading thread
    // leaves the upload itself to the step run below, hence 2 pending.
    loader.join();
    ASSERT_EQ(Texture2D::CountPendingUploads(), 2u);

    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.textureUploadStep, nullptr);
    hooks.textureUploadStep();
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    EXPECT_TRUE(readable->IsUploaded());
    EXPECT_TRUE(dropped->IsUploaded());
    EXPECT_EQ(dropped->GetRawImageData(), nullptr);

    // The device's context-loss handler reaches every texture through the reloader; the dropped
    // one has no CPU copy left to upload and says so.
    gles3_test::LogLines log;
    gles3_test::CallCounter calls;
    ReloadEngineResources(kReloadTextures);
    EXPECT_GT(calls.Calls(), 0u);
    EXPECT_TRUE(readable->IsUploaded());
    EXPECT_FALSE(dropped->IsUploaded());
    EXPECT_NE(QueryNativeTexture(readable->GetTextureID()), 0);
    DestroyObjectNoChecks(readable);
    DestroyObjectNoChecks(dropped);
}

TEST(TexturePlayerHooks, QualitySettingsReachTheTextureLimits)
{
    REQUIRE_GLES3_DEVICE();
    DestroyObjectNoChecks(MakeHookedTexture());
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.setMasterTextureLimit, nullptr);
    ASSERT_NE(hooks.setTextureAnisotropicFiltering, nullptr);
    // The limits are static state of Texture, shared by the tests of one process, so both are
    // saved here and put back through the same hooks at the end.
    const int savedLimit = Texture::GetMasterTextureLimit();
    const int savedMode = Texture::GetAnisotropicFilteringMode();
    hooks.setMasterTextureLimit(2, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    hooks.setTextureAnisotropicFiltering(0);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(maximum, 1);
    hooks.setMasterTextureLimit(savedLimit, true);
    hooks.setTextureAnisotropicFiltering(savedMode);
}

TEST(TexturePlayerHooks, GraphicsStartTakesTheDeviceCapabilitiesAndMakesBuiltins)
{
    REQUIRE_GLES3_DEVICE();
    DestroyObjectNoChecks(MakeHookedTexture());
    // Installing twice leaves one entry.
    InstallTexturePlayerHooks();
    EXPECT_TRUE(AfterGraphicsListHas(&StartTexturesAfterGraphics));

    const TextureCapabilities saved = GetTextureCapabilities();
    // Overwrites the record with hand-picked values first, so the checks below see what the
    // callback run writes and not what an earlier start left there.
    GetTextureCapabilities() = TextureCapabilities{0, true, false, false, true};
    // Goes through the list instead of calling StartTexturesAfterGraphics directly, so the
    // installed entry is what gets tested.
    GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks].Run();
    const DeviceCapabilities& detected = GetDeviceCapabilities();
    const TextureCapabilities& caps = GetTextureCapabilities();
    EXPECT_EQ(caps.nonPowerOfTwoSupport, 2);
    EXPECT_EQ(caps.nonPowerOfTwoSupport, detected.nonPowerOfTwoTextures);
    EXPECT_TRUE(caps.volumeTextures);
    EXPECT_EQ(caps.dxtFormats, detected.dxtTextures);
    EXPECT_FALSE(caps.r16Textures);
    EXPECT_FALSE(caps.compressedNeedsPowerOfTwo);
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_TRUE(GetWhiteTexture()->IsUploaded());
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDimCube), 0u);

    // The OpenGL ES 2 device has no volume textures.
    bool ran = gles3_test::WithGLES2Device(64, [&](GfxDevice&) {
        // The capabilities are one global record that still holds the first device's values, so
        // they must be applied again for this device before they are read.
        ApplyDeviceTextureCapabilities();
        EXPECT_FALSE(GetTextureCapabilities().volumeTextures);
        EXPECT_EQ(GetTextureCapabilities().nonPowerOfTwoSupport, GetDeviceCapabilities().nonPowerOfTwoTextures);
    });
    // If the lambda were never called, its expectations would be skipped without a failure.
    EXPECT_TRUE(ran);
    // The record now describes the OpenGL ES 2 device, so the one saved at the top is put back for
    // later tests.
    GetTextureCapabilities() = saved;
}
