// Texture, Texture2D, RenderTexture and Gradient bodies reached through the run time's lookup
// by name, as managed code reaches them, on Mesa's OpenGL ES 3 device with the managed engine
// classes; PNG output checked by Debian's PIL.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/ThreadId.h"
#include "Runtime/Core/Gradient.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/TestTempDir.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Messages of the running test. The fixture clears the list before each test, and a test clears it
// again where it counts per case.
std::vector<std::string> g_Errors;

// Log hook that copies errors and warnings and leaves the message itself unchanged. Other log
// modes are ignored, so an empty list means that neither an error nor a warning was logged.
void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (mode & (kLogModeError | kLogModeWarning))
        g_Errors.push_back(message);
}

// Runs once before the first test; googletest owns the object after registration. The order
// matters: the graphics device exists before textures are started, classes are registered inside
// the class system's start, and the call bodies are registered before the engine assembly starts.
// Without a device the assertion leaves SetUp at once.
class TextureBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        ASSERT_NE(gles3_test::Device(), nullptr);
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterTextureClasses();
        });
        StartTexturesAfterGraphics();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterRenderingBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TextureBindingsEnvironment);

using InternalCallTests::Body;
using InternalCallTests::Call;
using InternalCallTests::Raised;

// Counts messages that contain the text, not occurrences: a message holding it twice counts once.
int Count(const std::string& text)
{
    int n = 0;
    for (const std::string& line : g_Errors)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Receives what the buffer getters write through a raw pointer, so the order and types of the
// fields must match what those bodies write.
struct RenderBufferValue
{
    int32_t instanceID;
    void* surface;
};

// Built on the test's stack in place of a managed Gradient. The native pointer must come directly
// after the object header, because the bodies are handed just the object's address and find the
// field from there.
struct FakeManagedGradient : tressel::Object
{
    void* native;
};

class TextureBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        SetLogPreprocessHook(CollectErrors);
    }
    void TearDown() override
    {
        // The active render texture is released before anything is destroyed, as a test may have
        // left one of its own active. The rest then go in reverse order of creation.
        RenderTexture::SetActive(nullptr);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectNoChecks(object);
        // Both hooks are process-wide, so they are taken out here to keep one test's packer or
        // message list from reaching the next.
        RenderingBindings::SetPackTexturesFunction(nullptr);
        SetLogPreprocessHook(nullptr);
    }
    // The texture is recorded for TearDown, so tests must not free it themselves. It is readable
    // unless a test says otherwise, and has one level unless mipMaps is set.
    Texture2D* MakeTexture(int width, int height, int format = kTexFormatARGB32, bool mipMaps = false)
    {
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMap : 0, 1);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }
    // The size is set before OnAfterLoad. No explicit create call is made, which lets a test see
    // whether a binding creates the surfaces on demand.
    RenderTexture* MakeRenderTexture(int width, int height)
    {
        auto* texture =
            static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->OnAfterLoad(4);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }
    std::vector<int32_t> m_Made;
};

// Copies the bytes out so they do not depend on the managed array afterwards. Null and empty
// arrays both give an empty vector, which also avoids asking for the address of element 0 where
// there is none. The element size is taken as 1.
std::vector<uint8_t> ArrayBytes(ScriptingArrayPtr array)
{
    const uint32_t length = array != nullptr ? ScriptApi::ArrayLength(array) : 0;
    if (length == 0)
        return {};
    const uint8_t* data = static_cast<const uint8_t*>(ScriptApi::ArrayElementAddress(array, 0, 1));
    return std::vector<uint8_t>(data, data + length);
}

// Returns the command's standard output. Error output is included if the command redirects it, as
// the caller here does with 2>&1. The exit status is dropped, and an empty string also stands for
// a pipe that could not be opened.
std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    return output;
}
} // namespace

TEST_F(TextureBindingsTest, DepthBitsPowerOfTwoAndDimensionSwitches)
{
    RenderTexture* texture = MakeRenderTexture(256, 128);
    ScriptingObjectPtr managed = GetScriptingWrapper(texture);
    ASSERT_NE(managed, nullptr);
    // Each row is the depth asked for and the depth read back. Unsupported values move to a
    // supported one: 8 becomes 16, 32 becomes 24, and -1 becomes 0.
    const int bits[][2] = {{24, 24}, {8, 16}, {-1, 0}, {16, 16}, {32, 24}};
    for (const auto& row : bits)
    {
        Call<void>("MovraEngine.RenderTexture::set_depth", managed, int32_t(row[0]));
        EXPECT_EQ(Call<int32_t>("MovraEngine.RenderTexture::get_depth", managed), row[1]) << row[0];
    }
    // The sides are judged separately: 256x128 passes without being square, and 300x256 below
    // fails because of its width alone.
    EXPECT_TRUE(Call<bool>("MovraEngine.RenderTexture::get_isPowerOfTwo", managed));
    Call<void>("MovraEngine.RenderTexture::Internal_SetWidth", managed, int32_t(300));
    Call<void>("MovraEngine.RenderTexture::Internal_SetHeight", managed, int32_t(256));
    EXPECT_FALSE(Call<bool>("MovraEngine.RenderTexture::get_isPowerOfTwo", managed));
    // This setter accepts even a null texture. An exception would leave the test body and fail it,
    // so returning is the check.
    Call<void>("MovraEngine.RenderTexture::set_isPowerOfTwo", ScriptingObjectPtr(nullptr), true);

    Call<void>("MovraEngine.RenderTexture::set_isVolume", managed, true);
    EXPECT_TRUE(Call<bool>("MovraEngine.RenderTexture::get_isVolume", managed));
    // Turning the cube map off sets the dimension to 2D even though the texture was a volume, not
    // a cube map, at that moment.
    Call<void>("MovraEngine.RenderTexture::set_isCubemap", managed, false);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    Call<void>("MovraEngine.RenderTexture::set_isCubemap", managed, true);
    EXPECT_TRUE(Call<bool>("MovraEngine.RenderTexture::get_isCubemap", managed));
    EXPECT_EQ(Raised([] { Call<int32_t>("MovraEngine.RenderTexture::get_depth", ScriptingObjectPtr(nullptr)); }),
              "NullReferenceException: ");
}

TEST_F(TextureBindingsTest, GetPixels32LevelSizes)
{
    struct Case
    {
        int w, h, level, entries;
    };
    // Each level halves both sides, but not below 1. Level 2 of 64x16 is 16x4 = 64 entries; level
    // 2 of 64x1 is 16x1 = 16; level 0 of 64x16 is all 1024.
    const Case cases[] = {{64, 16, 2, 64}, {64, 1, 2, 16}, {64, 16, 0, 1024}};
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(c.w, c.h, kTexFormatARGB32, true);
        ScriptingArrayPtr pixels =
            Call<ScriptingArrayPtr>("MovraEngine.Texture2D::GetPixels32", GetScriptingWrapper(texture), c.level);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(static_cast<int>(ScriptApi::ArrayLength(pixels)), c.entries) << c.w << "x" << c.h;
    }
    // An 8x8 texture has four levels (8, 4, 2 and 1), so 9 is out of range. The result is null
    // here, whereas GetPixels answers a bad request with an empty array.
    Texture2D* texture = MakeTexture(8, 8, kTexFormatARGB32, true);
    EXPECT_EQ(Call<ScriptingArrayPtr>("MovraEngine.Texture2D::GetPixels32", GetScriptingWrapper(texture), 9), nullptr);
    EXPECT_EQ(Count("GetPixels32 failed: invalid miplevel, must be between 0 and 4"), 1);
}

TEST_F(TextureBindingsTest, GetPixelsRefusesBadBlocksBeforeAllocating)
{
    Texture2D* texture = MakeTexture(16, 16);
    ScriptingObjectPtr managed = GetScriptingWrapper(texture);
    // One negative side each way, a width one past the texture's 16, and a product of 2^60 pixels
    // that does not fit in 32 bits. The last two sides must be refused before they are multiplied
    // into an allocation size.
    const int blocks[][2] = {{-1, 4}, {4, -100000}, {17, 1}, {1 << 30, 1 << 30}};
    for (const auto& block : blocks)
    {
        // Cleared for every block so that the count of one below belongs to this block.
        g_Errors.clear();
        ScriptingArrayPtr pixels = Call<ScriptingArrayPtr>("MovraEngine.Texture2D::GetPixels", managed, 0, 0,
                                                           block[0], block[1], 0);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(ScriptApi::ArrayLength(pixels), 0u) << block[0] << "x" << block[1];
        EXPECT_EQ(Count("GetPixels failed: invalid block size"), 1);
    }
    g_Errors.clear();
    // The texture was made without mip levels, so level 3 does not exist. A good request follows,
    // 4x2 at level 0, and gives 4 * 2 = 8 colours, which shows that the refusals are not general.
    EXPECT_EQ(ScriptApi::ArrayLength(
                  Call<ScriptingArrayPtr>("MovraEngine.Texture2D::GetPixels", managed, 0, 0, 4, 4, 3)),
              0u);
    EXPECT_EQ(Count("Invalid mip level"), 1);
    EXPECT_EQ(ScriptApi::ArrayLength(
                  Call<ScriptingArrayPtr>("MovraEngine.Texture2D::GetPixels", managed, 0, 0, 4, 2, 0)),
              8u);
}

TEST_F(TextureBindingsTest, EncodeToJPGClampsTheQuality)
{
    Texture2D* texture = MakeTexture(16, 16, kTexFormatRGB24);
    // A ramp in red and green, from 0 to 15 / 15 = 1, gives the encoder detail to lose. The last
    // check needs the two qualities to produce different bytes.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(x / 15.0f, y / 15.0f, 0.5f, 1.0f));
    ScriptingObjectPtr managed = GetScriptingWrapper(texture);
    const std::vector<uint8_t> high =
        ArrayBytes(Call<ScriptingArrayPtr>("MovraEngine.Texture2D::EncodeToJPG", managed, 250));
    const std::vector<uint8_t> low =
        ArrayBytes(Call<ScriptingArrayPtr>("MovraEngine.Texture2D::EncodeToJPG", managed, -3));
    // The reference images come straight from the native encoder at the ends of the range: 250
    // must match quality 100, and -3 must match quality 0.
    DynamicByteArray at100, at0;
    ASSERT_TRUE(texture->EncodeToJPG(at100, 100));
    ASSERT_TRUE(texture->EncodeToJPG(at0, 0));
    EXPECT_EQ(high, std::vector<uint8_t>(at100.begin(), at100.end()));
    EXPECT_EQ(low, std::vector<uint8_t>(at0.begin(), at0.end()));
    // Without this, a body that ignored the quality could be mistaken for one that clamps it if
    // both references were equal.
    EXPECT_NE(high, low);
}

TEST_F(TextureBindingsTest, NotReadableRaisesBeforeAnything)
{
    Texture2D* texture = MakeTexture(4, 4);
    texture->SetName("Locked");
    texture->SetIsReadable(false);
    ScriptingObjectPtr managed = GetScriptingWrapper(texture);
    // The text includes the name set above, and the same text is expected from an encoder, a
    // writer and a reader.
    const std::string expected = "MovraException: Texture 'Locked' is not readable, the texture memory can not be "
                                 "accessed from scripts. You can make the texture readable in the Texture Import "
                                 "Settings.";
    EXPECT_EQ(Raised([&] { Call<ScriptingArrayPtr>("MovraEngine.Texture2D::EncodeToPNG", managed); }), expected);
    EXPECT_EQ(Raised([&] { Call<void>("MovraEngine.Texture2D::Apply", managed, true, false); }), expected);
    EXPECT_EQ(Raised([&] { Call<ColorRGBAf>("MovraEngine.Texture2D::GetPixel", managed, 0, 0); }), expected);
    // The refusal is an exception alone; nothing is logged beside it.
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(TextureBindingsTest, CreateRefusesInvalidParameters)
{
    // A managed wrapper with no native texture behind it yet, which is the state in which managed
    // construction calls Internal_Create.
    ScriptingObjectPtr wrapper = ScriptApi::NewWrapperForClassID(Texture2D::kClassId);
    ASSERT_NE(wrapper, nullptr);
    // Taken after the wrapper exists, so the comparison below shows whether the refused call left
    // a native object behind.
    const size_t before = GetLiveObjectCount();
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.Texture2D::Internal_Create", wrapper, int32_t(-4), int32_t(4),
                             int32_t(kTexFormatARGB32), false, false, intptr_t(0));
              }),
              "MovraException: Failed to create texture because of invalid parameters.");
    EXPECT_EQ(GetLiveObjectCount(), before);
    // The same wrapper is used again, so this also shows that a refused creation does not spoil
    // it.
    Call<void>("MovraEngine.Texture2D::Internal_Create", wrapper, int32_t(8), int32_t(4), int32_t(kTexFormatARGB32),
               true, true, intptr_t(0));
    Texture2D* made = ScriptApi::ObjectFromManaged<Texture2D>(wrapper);
    ASSERT_NE(made, nullptr);
    // Not made through MakeTexture, so it has to be recorded here for TearDown to destroy it.
    m_Made.push_back(made->GetInstanceID());
    EXPECT_EQ(made->GetDataWidth(), 8);
    EXPECT_EQ(made->GetStoredColorSpace(), 0);
    // 8x4 halves to 4x2, 2x1 and 1x1, which makes four levels.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture2D::get_mipmapCount", wrapper), 4);
}

TEST_F(TextureBindingsTest, ColorBufferCreatesTheTexture)
{
    RenderTexture* texture = MakeRenderTexture(32, 32);
    // The ID starts at -1, a value neither the texture's ID nor the null answer, so an untouched
    // result is noticed.
    RenderBufferValue buffer{-1, nullptr};
    Call<void>("MovraEngine.RenderTexture::GetColorBuffer", GetScriptingWrapper(texture), &buffer);
    // Asking for the colour buffer is enough to create the render texture; nothing in this test
    // creates it explicitly.
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(buffer.instanceID, texture->GetInstanceID());
    EXPECT_EQ(buffer.surface, texture->GetColorSurfaceHandle().object);
    Call<void>("MovraEngine.RenderTexture::GetDepthBuffer", GetScriptingWrapper(texture), &buffer);
    EXPECT_EQ(buffer.surface, texture->GetDepthSurfaceHandle().object);
    // A null texture raises nothing here. The body overwrites the earlier result with ID 0 and a
    // null surface.
    Call<void>("MovraEngine.RenderTexture::GetColorBuffer", ScriptingObjectPtr(nullptr), &buffer);
    EXPECT_EQ(buffer.instanceID, 0);
    EXPECT_EQ(buffer.surface, nullptr);
}

namespace
{
// The texture pointers given to the packer by the latest call, nulls included. They are borrowed,
// not owned.
std::vector<Texture2D*> g_Packed;
// Takes the place of the real packer to record its input. It fills one rectangle per texture, a
// quarter of the atlas wide, so index 2 starts at x = 0.5, and reports success. It does not touch
// the textures, so null entries are fine.
bool RecordingPacker(Texture2D*, int, int count, Texture2D* const* textures, Rectf* rects, int, bool, bool)
{
    g_Packed.assign(textures, textures + count);
    for (int i = 0; i < count; ++i)
        rects[i] = Rectf(0.25f * i, 0.0f, 0.25f, 1.0f);
    return true;
}
} // namespace

TEST_F(TextureBindingsTest, PackTexturesSkipsTheUnreadableOne)
{
    RenderingBindings::SetPackTexturesFunction(&RecordingPacker);
    Texture2D* atlas = MakeTexture(4, 4);
    Texture2D* a = MakeTexture(4, 4);
    Texture2D* locked = MakeTexture(4, 4);
    Texture2D* c = MakeTexture(4, 4);
    locked->SetIsReadable(false);
    ScriptingObjectPtr probe = GetScriptingWrapper(a);
    // The array's element class is taken from an existing texture wrapper, which saves looking the
    // class up by name.
    ScriptingArrayPtr list = ScriptApi::NewArray(ScriptApi::ObjectClass(probe), 3);
    ScriptApi::SetArrayElementRef(list, 0, probe);
    ScriptApi::SetArrayElementRef(list, 1, GetScriptingWrapper(locked));
    ScriptApi::SetArrayElementRef(list, 2, GetScriptingWrapper(c));
    ScriptingArrayPtr rects =
        Call<ScriptingArrayPtr>("MovraEngine.Texture2D::PackTextures", GetScriptingWrapper(atlas), list, 2, 256, false);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(rects), 3u);
    EXPECT_EQ(Count("Texture atlas needs textures to have Readable flag set!"), 1);
    // The unreadable texture is replaced by null instead of being removed, so entry i still
    // belongs to input i and three rectangles come back for three inputs.
    EXPECT_EQ(g_Packed, std::vector<Texture2D*>({a, nullptr, c}));
}

TEST_F(TextureBindingsTest, GradientCleanupClearsItsField)
{
    // Zeroed at the start, so a non-null pointer after Init was written by Init.
    FakeManagedGradient gradient{};
    Call<void>("MovraEngine.Gradient::Init", static_cast<ScriptingObjectPtr>(&gradient));
    ASSERT_NE(gradient.native, nullptr);
    EXPECT_EQ(static_cast<::Gradient*>(gradient.native)->m_NumColorKeys, 2);
    // TearDown knows nothing of this gradient, so the test has to release the native object
    // itself. Clearing the field is what makes the repeated call below harmless.
    Call<void>("MovraEngine.Gradient::Cleanup", static_cast<ScriptingObjectPtr>(&gradient));
    EXPECT_EQ(gradient.native, nullptr);
    // A second cleanup, and one on null, find nothing to free.
    Call<void>("MovraEngine.Gradient::Cleanup", static_cast<ScriptingObjectPtr>(&gradient));
    Call<void>("MovraEngine.Gradient::Cleanup", ScriptingObjectPtr(nullptr));
}

TEST_F(TextureBindingsTest, TemporaryTexturesComeFromThePool)
{
    // The pool owns this texture, so it is not added to m_Made. The third argument, 24, is the
    // depth in bits, checked below through the native format.
    ScriptingObjectPtr first =
        Call<ScriptingObjectPtr>("MovraEngine.RenderTexture::GetTemporary", 64, 32, 24, 0, 0, 1);
    ASSERT_NE(first, nullptr);
    RenderTexture* native = ScriptApi::ObjectFromManaged<RenderTexture>(first);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture::Internal_GetWidth", first), 64);
    // After the release, an identical request must return the very same managed object, which
    // shows reuse rather than a new texture of equal size.
    Call<void>("MovraEngine.RenderTexture::ReleaseTemporary", first);
    ScriptingObjectPtr again = Call<ScriptingObjectPtr>("MovraEngine.RenderTexture::GetTemporary", 64, 32, 24, 0, 0, 1);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(native->GetCreatedFromScript());
    Call<void>("MovraEngine.RenderTexture::ReleaseTemporary", again);
    // A request that cannot be met gives null instead of raising.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.RenderTexture::GetTemporary", 64, 64, 0, 0, 0, 3), nullptr);
    // Pooled textures outlive their release, so the pool is emptied here and later tests start
    // without them.
    GetRenderTexturePool().ReleaseAll();
}

TEST_F(TextureBindingsTest, RenderTextureReadBackEncodesEqualPixels)
{
    RenderTexture* target = MakeRenderTexture(32, 32);
    ScriptingObjectPtr managedTarget = GetScriptingWrapper(target);
    // The clears and ReadPixels both work on the active target, so it stays set until the copy has
    // been read.
    Call<void>("MovraEngine.RenderTexture::set_active", managedTarget);
    ASSERT_EQ(Call<ScriptingObjectPtr>("MovraEngine.RenderTexture::get_active"), managedTarget);
    // Four quadrants of different colours.
    GfxDevice& device = *gles3_test::Device();
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int q = 0; q < 4; ++q)
    {
        // The scissor limits each clear to one 16x16 quadrant. q = 1 starts at (16, 0) and q = 2
        // at (0, 16), so the order is left to right, then bottom to top.
        device.SetScissorRect((q % 2) * 16, (q / 2) * 16, 16, 16);
        device.Clear(1, colors[q], 1.0f, 0);
    }
    device.DisableScissor();
    // RGB24 keeps no alpha, which is why the comparisons below cover red, green and blue.
    Texture2D* copy = MakeTexture(32, 32, kTexFormatRGB24);
    ScriptingObjectPtr managedCopy = GetScriptingWrapper(copy);
    const Rectf source(0.0f, 0.0f, 32.0f, 32.0f);
    Call<void>("MovraEngine.Texture2D::INTERNAL_CALL_ReadPixels", managedCopy, &source, 0, 0, false);
    Call<void>("MovraEngine.RenderTexture::set_active", ScriptingObjectPtr(nullptr));
    const std::vector<uint8_t> png =
        ArrayBytes(Call<ScriptingArrayPtr>("MovraEngine.Texture2D::EncodeToPNG", managedCopy));
    ASSERT_FALSE(png.empty());
    const std::string path = (TestProcessTempDir() / "readback.png").string();
    // The stream is a temporary: it is closed at the end of this statement, so the whole file is
    // on disk before Python opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
    // PIL reads the file top row first: row 0 of the texture (the bottom) is its last row.
    const std::string output = RunCommand(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
        "print(im.size[0], im.size[1]); [print(*im.getpixel((x, 31 - y))) for (x, y) in ((4, 4), (20, 4), (4, 20), "
        "(20, 20))]\" " +
        path + " 2>&1");
    // One line for the size, then one sample 4 pixels inside each quadrant, in the order of
    // colors. Texture point (20, 4) is read at row 31 - 4 = 27 and must be green. Standard error
    // is merged in, so a Python failure appears in the message.
    EXPECT_EQ(output, "32 32\n255 0 0\n0 255 0\n0 0 255\n255 255 0\n") << "PIL (python3-pil) said: " << output;
    // The same points are read from the texture without the PNG, which tells a wrong read-back
    // from a wrong encoding.
    for (int q = 0; q < 4; ++q)
    {
        const ColorRGBAf pixel = copy->GetPixel(0, (q % 2) * 16 + 4, (q / 2) * 16 + 4);
        EXPECT_FLOAT_EQ(pixel.r, colors[q][0]) << q;
        EXPECT_FLOAT_EQ(pixel.g, colors[q][1]) << q;
        EXPECT_FLOAT_EQ(pixel.b, colors[q][2]) << q;
    }
}

TEST_F(TextureBindingsTest, TextureBaseAccessors)
{
    // Unequal sides, so a height getter that returned the width would give 8 instead of 4.
    Texture2D* texture = MakeTexture(8, 4);
    ScriptingObjectPtr managed = GetScriptingWrapper(texture);
    Call<void>("MovraEngine.Texture::set_filterMode", managed, int32_t(2));
    Call<void>("MovraEngine.Texture::set_wrapMode", managed, int32_t(1));
    Call<void>("MovraEngine.Texture::set_mipMapBias", managed, 0.5f);
    Call<void>("MovraEngine.Texture::set_anisoLevel", managed, int32_t(3));
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture::get_filterMode", managed), 2);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture::get_wrapMode", managed), 1);
    EXPECT_EQ(Call<float>("MovraEngine.Texture::get_mipMapBias", managed), 0.5f);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture::get_anisoLevel", managed), 3);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture::Internal_GetHeight", managed), 4);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Texture2D::get_format", managed), kTexFormatARGB32);
    // A static property: the body takes no texture argument.
    EXPECT_NE(Call<ScriptingObjectPtr>("MovraEngine.Texture2D::get_whiteTexture"), nullptr);
}
