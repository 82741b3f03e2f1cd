// Render textures on Mesa's OpenGL ES devices: the description and its setters, creation with
// its refusals and halving, memory estimates, binding, resolve, grab and discard.
#include <gtest/gtest.h>

#include <GLES3/gl31.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/LowerResBlitTexture.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Owns one render texture for a scope, so a test that leaves early through an ASSERT still
// destroys it.
struct MadeRT
{
    RenderTexture* object;
    MadeRT(int width = 64, int height = 64)
    {
        static bool started = false;
        // Only the first object made in the process starts the texture classes; this has to happen
        // before ProduceObject.
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        object = static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
        object->SetWidth(width);
        object->SetHeight(height);
        // The load step comes after the sizes because it corrects them: a width of 0 or a height
        // of -3 becomes 1.
        object->OnAfterLoad(4);
    }
    ~MadeRT() { DestroyObjectNoChecks(object); }
    RenderTexture* operator->() const { return object; }
};

// Each test starts from the device's own capabilities and the back buffer bound.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = gles3_test::Device();
        ASSERT_NE(device, nullptr);
        // Made only for its constructor, which starts the texture classes before the static calls
        // below are used.
        MadeRT warm;
        ApplyDeviceTextureCapabilities();
        RenderTexture::SetEnabled(true);
        // SetActive skips a texture that is already bound, so a known starting point keeps its
        // return values predictable.
        RenderTexture::SetActive(nullptr);
    }
    // The active texture, the capabilities and the enabled switch are shared by all tests, so
    // whatever a test changed is put back here. The test's own MadeRT objects are already
    // destroyed by then.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        ApplyDeviceTextureCapabilities();
        RenderTexture::SetEnabled(true);
    }
    GfxDevice* device = nullptr;
};

// RGBA of pixel (x, y) of a GL texture, read through a framebuffer of its own.
std::vector<uint8_t> TexturePixel(TextureID texture, int x, int y)
{
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(texture));
    GLint previous = 0;
    // The device does not know about this detour, so the binding it last made is saved here and
    // restored below.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Attaches level 0 through the 2D target, so the helper works for plain 2D textures and not
    // for cube maps.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    // Starts as all zeros, so a read that fails matches neither kRed nor kBlue, whose alpha is
    // 255.
    std::vector<uint8_t> pixel(4, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixel;
}

// Paints the texture itself through a temporary framebuffer and leaves the device's bound target
// alone. The multisample test relies on this to colour the texture without touching the samples.
void ClearTexture(TextureID texture, float r, float g, float b)
{
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(texture));
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glClearColor(r, g, b, 1.0f);
    // glClear obeys the current scissor and colour mask, and neither is changed here.
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
}

// Clears whatever target the device has bound, within its scissor if one is set.
void ClearTarget(GfxDevice& device, float r, float g, float b)
{
    const float color[4] = {r, g, b, 1.0f};
    device.Clear(7, color, 1.0f, 0);
}

// The clear helpers write alpha 1.0, which reads back as 255, so the expected pixels are opaque.
const std::vector<uint8_t> kRed = {255, 0, 0, 255};
const std::vector<uint8_t> kBlue = {0, 0, 255, 255};
} // namespace

TEST_F(RenderTextureTest, DescriptionDefaultsAndLoadClamps)
{
    // Both sizes are out of range on purpose; the load step in MadeRT raises each of them to 1.
    MadeRT rt(0, -3);
    EXPECT_EQ(rt->GetWidth(), 1);
    EXPECT_EQ(rt->GetHeight(), 1);
    EXPECT_EQ(rt->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(rt->GetAntiAliasing(), 1);
    EXPECT_EQ(rt->GetWrapMode(), 1);
    EXPECT_FALSE(rt->IsCreated());

    MadeRT cube(128, 64);
    cube->SetDimension(kTexDimCube);
    // Set again after the dimension, so the cube is surely 128 x 64 when creation is tried.
    cube->SetHeight(64);
    {
        gles3_test::LogLines log;
        EXPECT_FALSE(cube->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: cube maps must be power of two and width must match height"),
                  1);
    }
    // For a cube map the load step makes the height follow the width, 64 becoming 128, and
    // creation then succeeds.
    cube->OnAfterLoad(4);
    EXPECT_EQ(cube->GetHeight(), 128);
    EXPECT_TRUE(cube->Create());
    // The texel size is one over the width, here 1 / 1.
    EXPECT_FLOAT_EQ(rt->GetTexelSizeX(), 1.0f);
}

TEST_F(RenderTextureTest, SettersRefuseOnceCreated)
{
    struct Case
    {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*set)(RenderTexture&);
        const char* message;
    };
    // Width 64 and height 32 equal the sizes the texture already has and are refused all the same.
    // Dimension, volume depth and anti-aliasing need a value that differs, because those setters
    // let an equal one pass.
    const Case cases[] = {
        {"width", [](RenderTexture& t) { t.SetWidth(64); }, "Resizing of render texture that is loaded not supported!"},
        {"height", [](RenderTexture& t) { t.SetHeight(32); },
         "Resizing of render texture that is loaded not supported!"},
        {"depth", [](RenderTexture& t) { t.SetDepthFormat(2); },
         "Setting depth of render texture that is loaded not supported!"},
        {"format", [](RenderTexture& t) { t.SetColorFormat(0); },
         "Changing format of render texture that is loaded not supported!"},
        {"dimension", [](RenderTexture& t) { t.SetDimension(kTexDimCube); },
         "Setting dimension of already created render texture is not supported!"},
        {"volume depth", [](RenderTexture& t) { t.SetVolumeDepth(4); },
         "Setting volume depth of already created render texture is not supported!"},
        {"anti-aliasing", [](RenderTexture& t) { t.SetAntiAliasing(4); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {"generate mips", [](RenderTexture& t) { t.SetGenerateMips(false); },
         "Can't change mipmap generation of already created RenderTexture"},
        {"sRGB", [](RenderTexture& t) { t.SetSRGBReadWrite(false); },
         "Changing srgb mode of render texture that is loaded not supported!"},
        {"random write", [](RenderTexture& t) { t.SetEnableRandomWrite(true); },
         "Can't change random write mode of already created render texture!"},
    };
    for (const Case& c : cases)
    {
        // A new texture for each row keeps one setter's effect from hiding or causing the next
        // one's.
        MadeRT rt(64, 32);
        ASSERT_TRUE(rt->Create()) << c.name;
        // Opened after Create, so only the setter's own messages are counted.
        gles3_test::LogLines log;
        c.set(*rt.object);
        EXPECT_EQ(log.Count(c.message), 1) << c.name;
        // All these properties are checked for every row, which also catches a setter that logs
        // its refusal but stores the value anyway.
        EXPECT_EQ(rt->GetWidth(), 64) << c.name;
        EXPECT_EQ(rt->GetHeight(), 32) << c.name;
        EXPECT_EQ(rt->GetDimension(), kTexDim2D) << c.name;
        EXPECT_EQ(rt->GetAntiAliasing(), 1) << c.name;
        EXPECT_TRUE(rt->GetGenerateMips()) << c.name;
        EXPECT_FALSE(rt->GetEnableRandomWrite()) << c.name;
    }
    // Equal values pass silently for the compared setters; the others refuse any call.
    MadeRT rt(64, 32);
    ASSERT_TRUE(rt->Create());
    gles3_test::LogLines log;
    rt->SetDimension(kTexDim2D);
    rt->SetAntiAliasing(1);
    rt->SetVolumeDepth(1);
    EXPECT_TRUE(log.lines.empty());
    // The same width as before, and still refused: this setter does not compare values.
    rt->SetWidth(64);
    EXPECT_EQ(log.Count("Resizing of render texture that is loaded not supported!"), 1);
}

TEST_F(RenderTextureTest, AntiAliasingIsCheckedBeforeTheCreatedTest)
{
    MadeRT rt;
    gles3_test::LogLines log;
    // The texture is not created yet, so the message can only come from the check of the value;
    // the stored 1 stays.
    rt->SetAntiAliasing(3);
    EXPECT_EQ(log.Count("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1);
    EXPECT_EQ(rt->GetAntiAliasing(), 1);
    rt->SetAntiAliasing(4);
    EXPECT_EQ(rt->GetAntiAliasing(), 4);
}

TEST_F(RenderTextureTest, SetterRulesBeforeCreation)
{
    // A reference to the shared capabilities: each change below takes effect in the next setter
    // call.
    RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    MadeRT rt;
    // Mip maps only where the device allows them (and not on cube maps it forbids them for).
    caps.mipMaps = false;
    // The refusal is silent, so the test has to read the property back.
    rt->SetMipMap(true);
    EXPECT_FALSE(rt->GetMipMap());
    caps.mipMaps = true;
    caps.noCubeMipMaps = true;
    // Mip maps are allowed in general now, so only the cube map rule can refuse the next call.
    rt->SetDimension(kTexDimCube);
    rt->SetMipMap(true);
    EXPECT_FALSE(rt->GetMipMap());
    // Back on a 2D texture the same request succeeds, which shows that the dimension was the
    // reason.
    rt->SetDimension(kTexDim2D);
    rt->SetMipMap(true);
    EXPECT_TRUE(rt->GetMipMap());
    // Manual mip generation with a depth buffer is refused with a warning.
    gles3_test::LogLines log;
    // The texture still has its default 24-bit depth buffer, so the change is refused and
    // generation stays on.
    rt->SetGenerateMips(false);
    EXPECT_EQ(log.Count("Mipmapped RenderTextures with manual mip generation can't have depth buffer"), 1);
    EXPECT_TRUE(rt->GetGenerateMips());
    // With the depth buffer gone, the same call goes through.
    rt->SetDepthFormat(kDepthFormatNone);
    rt->SetGenerateMips(false);
    EXPECT_FALSE(rt->GetGenerateMips());
    // Asking again for the stored value changes nothing, even with a depth buffer now.
    rt->SetDepthFormat(kDepthFormat24);
    // Drops the earlier warning, so the check for silence covers only the next call.
    log.lines.clear();
    rt->SetGenerateMips(false);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(rt->GetGenerateMips());
    // The device default replaces format 7; a depth format drops the anisotropy.
    rt->SetColorFormat(kRTFormatDefault);
    // The stored format is the device's choice and not the placeholder that was passed in.
    EXPECT_EQ(rt->GetColorFormat(), device->GetDefaultRenderTextureFormat());
    // Set to a value other than 0 first, so that the reset by the depth format can be seen.
    rt->SetAnisoLevel(4);
    rt->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(rt->GetAnisoLevel(), 0);
}

TEST_F(RenderTextureTest, SizeRefusalsAndHalving)
{
    // A small limit lets modest sizes reach the "too large" paths without big allocations.
    GetRenderTextureCapabilities().maxSize = 512;
    {
        // Neither 1000 nor 600 is a power of two, so the size is not halved and creation is
        // refused.
        MadeRT rt(1000, 600);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1);
        EXPECT_FALSE(rt->IsCreated());
    }
    {
        // Both sides are powers of two and are halved together until the larger one fits: 1024 x
        // 2048, 512 x 1024, 256 x 512. The aspect ratio is kept.
        MadeRT rt(1024, 2048);
        EXPECT_TRUE(rt->Create());
        EXPECT_EQ(rt->GetWidth(), 256);
        EXPECT_EQ(rt->GetHeight(), 512);
        // The texel size follows the reduced height of 512, not the requested 2048.
        EXPECT_FLOAT_EQ(rt->GetTexelSizeY(), 1.0f / 512.0f);
    }
    {
        // With a limit of 2 halving does not help: creation fails with a message about the limit,
        // not about the size.
        GetRenderTextureCapabilities().maxSize = 2;
        MadeRT rt(16, 16);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: maxRenderTextureSize is too small"), 1);
    }
    // Brings the real size limit back; a limit of 2 would make the cases below fail for the wrong
    // reason.
    ApplyDeviceTextureCapabilities();
    {
        // This stays off for the rest of the test. The later cases use 64 x 64 or fail anyway, so
        // it does not affect them.
        GetRenderTextureCapabilities().nonPowerOfTwo = 0;
        MadeRT rt(100, 64);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: non-power-of-two sizes not supported."), 1);
    }
    {
        // Switches off one entry of the format table, so the refusal does not depend on what the
        // device supports.
        GetRenderTextureCapabilities().formats[kRTFormatARGB4444] = false;
        MadeRT rt;
        rt->SetColorFormat(kRTFormatARGB4444);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: format unsupported."), 1);
    }
    {
        MadeRT rt;
        rt->SetDimension(kTexDim3D);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: volume texture not supported."), 1);
    }
    {
        MadeRT rt(0, 0);
        // The load step has already raised the width to 1, so zero must be set again afterwards to
        // reach this refusal.
        rt->SetWidth(0);
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed: width & height must be larger than 0"), 1);
    }
    {
        // No render textures at all: creation fails without a message, binding gives the back buffer.
        GetRenderTextureCapabilities().supported = false;
        MadeRT rt;
        gles3_test::LogLines log;
        EXPECT_FALSE(rt->Create());
        // CreateIfNeeded gives null when creation fails, which callers can bind as the back
        // buffer.
        EXPECT_EQ(RenderTexture::CreateIfNeeded(rt.object), nullptr);
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(RenderTextureTest, ShadowMapWithoutDepthGetsSixteenBits)
{
    // Forced on, so that the texture takes the native shadow map path, where depth is the only
    // storage.
    GetRenderTextureCapabilities().nativeShadowMaps = true;
    MadeRT rt(64, 64);
    rt->SetColorFormat(kRTFormatShadowMap);
    rt->SetDepthFormat(kDepthFormatNone);
    gles3_test::LogLines log;
    ASSERT_TRUE(rt->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                        "Changing to a 16 bit depth buffer."),
              1);
    // The correction is stored in the description, so a later creation starts from 16 bits.
    EXPECT_EQ(rt->GetDepthFormat(), kDepthFormat16);
    EXPECT_EQ(rt->GetAnisoLevel(), 0);
    // No colour bytes for a native shadow map: only the 16-bit depth counts.
    EXPECT_EQ(rt->GetAccountedBytes(), 64 * 64 * 2);
}

TEST_F(RenderTextureTest, MemorySizeTableCountsInSixtyFourBits)
{
    // The fields follow the parameter order of GetMemorySize; d is the number of slices of a
    // volume.
    struct Case
    {
        int w, h, d, color, depth, dimension;
        bool mip;
        int64_t bytes;
    };
    // The estimate depends on the capabilities, so the two that the rows need are set here.
    GetRenderTextureCapabilities().mipMaps = true;
    GetRenderTextureCapabilities().nativeDepthTextures = true;
    // The first row is 4 bytes of colour and 4 of depth per pixel. Mip maps add a third, rounded
    // down: 262144 + 87381. A cube counts its colour six times but its depth once. The last two
    // rows give about 26.8 and 8.6 billion bytes, too much for 32 bits, so their products start
    // from int64_t.
    const Case cases[] = {
        {256, 256, 1, 0, 2, kTexDim2D, false, 256 * 256 * 8},
        {256, 256, 1, 2, 1, kTexDim2D, false, 256 * 256 * 10},
        {256, 256, 1, 0, 0, kTexDim2D, true, 256 * 256 * 4 + 256 * 256 * 4 / 3},
        {256, 256, 1, 1, 1, kTexDim2D, false, 256 * 256 * 2},
        {16384, 16384, 1, 11, 2, kTexDimCube, false, int64_t(16384) * 16384 * 16 * 6 + int64_t(16384) * 16384 * 4},
        {2048, 2048, 512, 0, 0, kTexDim3D, false, int64_t(2048) * 2048 * 4 * 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderTexture::GetMemorySize(c.w, c.h, c.d, c.color, c.depth, c.dimension, c.mip), c.bytes)
            << c.w << "x" << c.h << " format " << c.color;
}

TEST_F(RenderTextureTest, CreateAccountsMemoryAndReleaseGivesItBack)
{
    // The total covers every live render texture, so the test compares differences and not
    // absolute values.
    const int64_t before = GetRenderTextureMemoryBytes();
    MadeRT rt(128, 64);
    ASSERT_TRUE(rt->Create());
    EXPECT_TRUE(rt->GetColorSurfaceHandle().IsValid());
    EXPECT_TRUE(rt->GetDepthSurfaceHandle().IsValid());
    // 4 bytes of colour and 4 of depth for each of 128 * 64 pixels, 65536 bytes.
    EXPECT_EQ(GetRenderTextureMemoryBytes() - before, 128 * 64 * 8);
    // The device statistics have to report the same total as the texture code.
    EXPECT_EQ(device->GetCurrentStats().GetRenderTextureBytes(), GetRenderTextureMemoryBytes());
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(GetRenderTextureMemoryBytes(), before);
    // The description stays: the next use creates it again.
    EXPECT_EQ(RenderTexture::CreateIfNeeded(rt.object), rt.object);
    EXPECT_TRUE(rt->IsCreated());
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureClearsTheRecord)
{
    MadeRT rt;
    // The texture was not created beforehand: binding it creates it.
    ASSERT_TRUE(RenderTexture::SetActive(rt.object));
    EXPECT_EQ(RenderTexture::GetActive(), rt.object);
    gles3_test::LogLines log;
    // Released while bound, which is allowed but logged; the active record is cleared so it cannot
    // name a texture without surfaces.
    rt->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(RenderTexture::GetBoundCount(), 1);
}

TEST_F(RenderTextureTest, BindingTwiceLeavesTheViewport)
{
    MadeRT rt(32, 16);
    // SetActive returns true only when the binding changes, and then sets the viewport to the
    // texture's 32 x 16.
    ASSERT_TRUE(RenderTexture::SetActive(rt.object));
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    // An unusual viewport serves as a marker: had the second binding set it again, these values
    // would be gone.
    device->SetViewport(1, 2, 3, 4);
    EXPECT_FALSE(RenderTexture::SetActive(rt.object));
    device->GetViewport(viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    // Textures are addressed from the bottom row here: nothing is inverted or flipped.
    EXPECT_FALSE(device->GetInvertProjection());
    const float texelHeight = rt->GetTexelSizeY();
    // The flip may change the texel height's sign on devices that need it; here the value must
    // stay as it was.
    SetRenderTargetYFlip(rt.object, false);
    EXPECT_FLOAT_EQ(rt->GetTexelSizeY(), texelHeight);
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
}

// A device that flips its back buffer's rectangles always (no OpenGL conventions), 64 rows high.
class FlippingDevice : public RecordingGfxDevice
{
public:
    // This flag is what makes the binding code flip rectangles for the device.
    FlippingDevice() { m_UsesOpenGLTextureCoords = false; }
    // The flip is computed from this height, so it is fixed and does not depend on a real window.
    int GetCurrentTargetHeight() const override { return 64; }
    // Only records the rectangle, so that the test can read back what the binding code asked for.
    void SetViewport(int x, int y, int width, int height) override
    {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    void GetViewport(int* r) const override { std::copy(viewport, viewport + 4, r); }
    int viewport[4] = {};
};

TEST_F(RenderTextureTest, BackBufferViewportIsTheWindowFlippedForTheDevice)
{
    // The window (0, 4, 64 x 40) of the 64-row back buffer: the OpenGL ES device keeps it, a
    // device that flips gets rows 20 to 59.
    RenderManager& manager = GetRenderManager();
    // The window rectangle belongs to the shared manager and is put back at the end of the test.
    const Rectf saved = manager.GetWindowRect();
    manager.SetWindowRect(Rectf(0.0f, 4.0f, 64.0f, 40.0f));
    FlippingDevice flipping;
    // Static, so that it outlives the device holding a handle to it; a plain local declared here
    // would be destroyed first.
    static RenderSurfaceBase back;
    back.backBuffer = true;
    flipping.SetBackBufferColorSurface(RenderSurfaceHandle(&back));
    const struct
    {
        GfxDevice* device;
        // The flipped start row is 64 - 4 - 40 = 20.
        int y;
    } cases[] = {{device, 4}, {&flipping, 20}};
    for (const auto& c : cases)
    {
        // SetActive works on the global device, so that one is swapped before each binding.
        SetGfxDevice(c.device);
        // The back buffer has been the active target since SetUp, yet its viewport must follow the
        // new window rectangle.
        RenderTexture::SetActive(nullptr);
        int viewport[4];
        c.device->GetViewport(viewport);
        EXPECT_EQ(viewport[0], 0) << c.y;
        EXPECT_EQ(viewport[1], c.y);
        EXPECT_EQ(viewport[2], 64) << c.y;
        EXPECT_EQ(viewport[3], 40) << c.y;
    }
    // The real device comes back before the local one goes out of scope, or the global pointer
    // would dangle.
    SetGfxDevice(device);
    manager.SetWindowRect(saved);
}

TEST_F(RenderTextureTest, SwitchOffReleasesAndBindsTheBackBuffer)
{
    // Asked from GL and not assumed to be 0, so the test holds for whatever framebuffer the device
    // uses as its back buffer.
    const GLint backBuffer = gles3_test::IntegerState(GL_FRAMEBUFFER_BINDING);
    MadeRT rt;
    ASSERT_TRUE(RenderTexture::SetActive(rt.object));
    EXPECT_NE(gles3_test::IntegerState(GL_FRAMEBUFFER_BINDING), backBuffer);
    // Switching off releases created textures, the bound one included, and turns the target back
    // to the back buffer.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(RenderTexture::CreateIfNeeded(rt.object), nullptr);
    // Opened after the switch, so the silence is required only of the calls that follow.
    gles3_test::LogLines log;
    EXPECT_FALSE(rt->Create());
    // While render textures are off, a request to bind one ends at the back buffer and leaves no
    // active record.
    RenderTexture::SetActive(rt.object);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(gles3_test::IntegerState(GL_FRAMEBUFFER_BINDING), backBuffer);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RenderTextureTest, MultisampledTextureResolvesOnceWhenUnbound)
{
    RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    // Fails and does not skip, so that a device without multisampling cannot pass unnoticed.
    if (!caps.multisample)
        GTEST_FAIL() << "Mesa's OpenGL ES 3 device reports no multisampled render textures";
    // Makes the texture keep separate samples and a resolve surface, so the explicit resolve is
    // the path under test.
    caps.resolvesItself = false;
    MadeRT rt(32, 32);
    rt->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(rt.object));
    ASSERT_TRUE(rt->GetResolveSurfaceHandle().IsValid());
    // Red goes into the samples and blue straight into the texture. The two differ, so the colour
    // read later tells whether a resolve took place.
    ClearTarget(*device, 1.0f, 0.0f, 0.0f);
    ClearTexture(rt->GetTextureID(), 0.0f, 0.0f, 1.0f);
    // Confirms that binding alone has not resolved; without this the red found later would prove
    // little.
    ASSERT_EQ(TexturePixel(rt->GetTextureID(), 5, 5), kBlue);
    // Binding the back buffer resolves the red samples into the texture...
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 5, 5), kRed);
    // ...once: binding the back buffer again resolves nothing more.
    ClearTexture(rt->GetTextureID(), 0.0f, 0.0f, 1.0f);
    RenderTexture::SetActive(nullptr);
    // Blue survives because nothing was drawn since the first resolve; a second one would have
    // brought the red back.
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 5, 5), kBlue);
}

TEST_F(RenderTextureTest, GrabClipsToTheTexture)
{
    // Back buffer: red, with a blue 8 x 8 corner at the origin.
    RenderTexture::SetActive(nullptr);
    ClearTarget(*device, 1.0f, 0.0f, 0.0f);
    // The scissor limits the second clear to the corner. It is switched off afterwards so that it
    // cannot affect later drawing.
    device->SetScissorRect(0, 0, 8, 8);
    ClearTarget(*device, 0.0f, 0.0f, 1.0f);
    device->DisableScissor();
    MadeRT rt(64, 64);
    rt->SetDepthFormat(kDepthFormatNone);
    const int grabs = device->GetCurrentStats().GetScreenGrabs();
    // The rectangle spans x from -10 to 90 and y from -5 to 95, and is cut to 0 to 64 on both
    // axes. Grabbing also creates the texture, since nothing did so before.
    rt->GrabPixels(-10, -5, 100, 100);
    EXPECT_EQ(device->GetCurrentStats().GetScreenGrabs(), grabs + 1);
    // The blue corner must land on texels 0 to 7 exactly; a grab that kept the negative origin
    // would shift it by 10 and 5.
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 0, 0), kBlue);
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 7, 7), kBlue);
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 8, 8), kRed);
    EXPECT_EQ(TexturePixel(rt->GetTextureID(), 63, 63), kRed);
}

TEST_F(RenderTextureTest, DiscardMarksTheNamedSurfaces)
{
    MadeRT rt;
    ASSERT_TRUE(rt->Create());
    // The test runs on the ES 3 device, so the surface behind the handle has this type and the
    // cast needs no check.
    auto* color = static_cast<RenderSurfaceGLES30*>(rt->GetColorSurfaceHandle().object);
    auto* depth = static_cast<RenderSurfaceGLES30*>(rt->GetDepthSurfaceHandle().object);
    // Clears any marks left from creation, so the bits seen below come from the calls under test.
    color->pendingDiscard = depth->pendingDiscard = 0;
    RenderTexture::DiscardContents(rt.object, true, false);
    EXPECT_EQ(color->pendingDiscard & 1u, 1u);
    // Only colour was named, so depth must not be marked; its contents may still be needed.
    EXPECT_EQ(depth->pendingDiscard & 1u, 0u);
    RenderTexture::DiscardAllContents(rt.object);
    EXPECT_EQ(depth->pendingDiscard & 1u, 1u);
    // A texture without surfaces is left alone.
    MadeRT idle;
    // Discarding must not create the surfaces as a side effect.
    RenderTexture::DiscardAllContents(idle.object);
    EXPECT_FALSE(idle->IsCreated());
}

TEST_F(RenderTextureTest, BindingOnTheOpenGLES2Device)
{
    // The fatal checks inside the lambda leave only the lambda, and the return value tells whether
    // it was run at all.
    const bool ran = gles3_test::WithGLES2Device(64, [](GfxDevice& es2) {
        // The capabilities still describe the ES 3 device, so they are read again here, and once
        // more after the lambda.
        ApplyDeviceTextureCapabilities();
        MadeRT rt(32, 32);
        ASSERT_TRUE(RenderTexture::SetActive(rt.object));
        EXPECT_FALSE(RenderTexture::SetActive(rt.object));
        EXPECT_FALSE(es2.GetInvertProjection());
        // Fills the texture with blue, so that red found after the grab can only have come from
        // the back buffer.
        ClearTarget(es2, 0.0f, 0.0f, 1.0f);
        RenderTexture::SetActive(nullptr);
        const float texelHeight = rt->GetTexelSizeY();
        SetRenderTargetYFlip(rt.object, false);
        EXPECT_FLOAT_EQ(rt->GetTexelSizeY(), texelHeight);
        // A grab into the texture of the back buffer's corner.
        ClearTarget(es2, 1.0f, 0.0f, 0.0f);
        rt->GrabPixels(-10, -5, 100, 100);
        // The grab is cut to the 32 x 32 texture, so its last texel has to be filled as well.
        EXPECT_EQ(TexturePixel(rt->GetTextureID(), 31, 31), kRed);
        RenderTexture::DiscardAllContents(rt.object);
        // Released while the ES 2 device is still current, since the surfaces belong to it.
        rt->Release();
        EXPECT_FALSE(rt->IsCreated());
    });
    ApplyDeviceTextureCapabilities();
    EXPECT_TRUE(ran);
}

TEST_F(RenderTextureTest, ScreenManagerMakesOneLowerResBlitTexture)
{
    // The screen manager makes its texture through this factory, so it has to be installed before
    // the first request.
    InstallLowerResBlitTextureFactory();
    {
        // The scope ends the screen manager before the factory is removed below.
        ScreenManager screen;
        LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
        ASSERT_NE(texture, nullptr);
        // The second request returns the stored object and does not make another one.
        EXPECT_EQ(screen.GetLowerResBlitTexture(), texture);
        EXPECT_EQ(texture->GetHideFlags(), 13);
        // The object reports the class id of the base Texture and has none of its own.
        EXPECT_EQ(texture->GetClassID(), Texture::kClassId);
        texture->SetSize(320, 240);
        EXPECT_EQ(texture->GetDataWidth(), 320);
        // The texel size follows SetSize at once, although no pixels were uploaded.
        EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 240.0f);
        EXPECT_EQ(FindObjectByInstanceId(texture->GetInstanceID()), texture);
    }
    SetLowerResBlitTextureFactory(nullptr, nullptr);
}
