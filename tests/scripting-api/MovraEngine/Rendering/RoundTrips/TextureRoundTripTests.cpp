// The environment of the real-body tests (textures, meshes and cameras), and real
// round trips through the managed texture class on Mesa's OpenGL ES 3 device: pixels
// set with SetPixels32 and applied, encoded with EncodeToPNG, accepted by pngcheck and read
// back equal through LoadImage; EncodeToJPG decoded by djpeg; the whole-mip calls answered
// by the native texture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
using MovraEngine::Color32;
using MovraEngine::Texture2D;

// googletest runs SetUp once, before the first test of the program. The engine it starts is
// therefore shared by all tests linked in, and each test makes its own objects.
class TextureRoundTripEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // A fatal assertion returns from SetUp, so without a device none of the start steps below
        // run.
        ASSERT_NE(gles3_test::Device(), nullptr);
        // The class registrations are passed in as a callback, so that the class system runs them
        // as part of its own start.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterTextureClasses();
            RegisterMeshClasses();
        });
        // Comes after the device has been obtained above, and after the texture classes have been
        // registered.
        StartTexturesAfterGraphics();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterRenderingBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TextureRoundTripEnvironment);

// A tool of the test machine: the test fails with one line when it is missing.
bool HaveTool(const char* tool)
{
    // The shell's "command -v" exits with 0 when it finds the tool. Its output is thrown away
    // because only the status counts.
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0)
        return true;
    // ADD_FAILURE records the failure but does not leave the function, so false is returned for
    // the caller to stop on. A missing tool thus counts as a failed test and not as a skipped one.
    ADD_FAILURE() << tool << " is not installed (scripts/setup.sh installs it)";
    return false;
}

// Returns void because ASSERT_NE needs that. A null array ends this helper only, not the calling
// test. The stream closes on return, so the whole file is on disk before an outside tool opens it.
void WriteBytes(const std::filesystem::path& path, tressel::ArrayOf<uint8_t>* bytes)
{
    ASSERT_NE(bytes, nullptr);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->Items()), static_cast<std::streamsize>(bytes->length));
}

// A 16 x 8 picture with distinct colours and alphas per pixel.
tressel::ArrayOf<Color32>* Pattern(int32_t width, int32_t height)
{
    // Pixels are stored row by row, so (x, y) = (3, 2) at width 16 is item 35. At 16 x 8 the
    // largest values are 15 * 16 = 240, 7 * 30 = 210, 255 and 128 + 7 = 135, so each fits a byte.
    // From width 17 red would wrap to 0 and repeat, and from height 10 green would wrap too.
    auto* pixels = tressel::NewArrayOf<Color32>(tressel::ClassOf<Color32>(), width * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels->Items()[y * width + x] = Color32{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 30),
                                                     static_cast<uint8_t>(255 - x * 8), static_cast<uint8_t>(128 + y)};
    return pixels;
}

Texture2D* NewTexture(int32_t width, int32_t height, int32_t format)
{
    auto* texture = static_cast<Texture2D*>(tressel::NewObject(tressel::ClassOf<Texture2D>()));
    // Taken before Construct, so that the handle already exists while the constructor runs.
    tressel::NewGCHandle(texture);
    texture->Construct(width, height, format, false);
    return texture;
}

constexpr int32_t kFormatRGBA32 = 4;

TEST(TextureRoundTripTest, PngFromSetPixels32PassesPngcheckAndReadsBackEqual)
{
    if (!HaveTool("pngcheck"))
        return;
    TestTempDir folder("rendering-png");
    Texture2D* texture = NewTexture(16, 8, kFormatRGBA32);
    tressel::ArrayOf<Color32>* pattern = Pattern(16, 8);
    texture->SetPixels32(pattern);
    texture->Apply();
    tressel::ArrayOf<uint8_t>* png = texture->EncodeToPNG();
    const std::filesystem::path file = folder.Path() / "pattern.png";
    WriteBytes(file, png);
    // The path is quoted for the shell, and the verdict is read from the exit status alone.
    const std::string check = "pngcheck -q '" + file.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck refused " << file;

    // Starts at 2 x 2 on purpose: a size of 16 x 8 afterwards can only have come from the image
    // data.
    Texture2D* loaded = NewTexture(2, 2, kFormatRGBA32);
    ASSERT_TRUE(loaded->LoadImage(png));
    EXPECT_EQ(loaded->get_width(), 16);
    EXPECT_EQ(loaded->get_height(), 8);
    tressel::ArrayOf<Color32>* back = loaded->GetPixels32();
    ASSERT_NE(back, nullptr);
    // Checked before the loop, which indexes both arrays with the length of one.
    ASSERT_EQ(back->length, pattern->length);
    for (uint32_t i = 0; i < back->length; ++i)
    {
        const Color32 a = pattern->Items()[i];
        const Color32 b = back->Items()[i];
        EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "pixel " << i;
    }
}

TEST(TextureRoundTripTest, JpgIsDecodedByDjpeg)
{
    if (!HaveTool("djpeg"))
        return;
    TestTempDir folder("rendering-jpg");
    Texture2D* texture = NewTexture(16, 8, kFormatRGBA32);
    texture->SetPixels32(Pattern(16, 8));
    texture->Apply();
    const std::filesystem::path file = folder.Path() / "pattern.jpg";
    WriteBytes(file, texture->EncodeToJPG());
    const std::filesystem::path decoded = folder.Path() / "pattern.ppm";
    // JPEG is lossy, so the pixels are not compared as in the PNG test. It is enough that an
    // independent decoder accepts the file and reports the right size.
    const std::string command = "djpeg -pnm -outfile '" + decoded.string() + "' '" + file.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "djpeg refused " << file;
    std::ifstream in(decoded, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    in >> magic >> width >> height;
    // P6 marks a binary colour picture, where a grey one would be P5. The header is text separated
    // by white space, so the stream operators can read the mark, the width and the height in turn.
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
}

TEST(TextureRoundTripTest, WholeMipReadsUseTheNativeSize)
{
    Texture2D* texture = NewTexture(16, 4, kFormatRGBA32);
    texture->SetPixels32(Pattern(16, 4));
    texture->Apply();
    tressel::ArrayOf<MovraEngine::Color>* level0 = texture->GetPixels();
    ASSERT_NE(level0, nullptr);
    // 16 * 4 = 64 pixels, the whole of the top level, although the call was given no size.
    EXPECT_EQ(level0->length, 64u);
    // The lambda runs at once and turns the outcome into text: the class name of the raised
    // object, or an empty string when nothing is raised, which fails the comparison below.
    const std::string raised = [&] {
        try
        {
            texture->set_width(32);
        }
        catch (const tressel::ManagedException& exception)
        {
            return std::string(tressel::ClassName(exception.GetObject()->klass));
        }
        return std::string();
    }();
    EXPECT_EQ(raised, "Exception");
    // The refused setter must also leave the old width in place.
    EXPECT_EQ(texture->get_width(), 16);
}
} // namespace
