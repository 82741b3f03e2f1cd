/*
 * Draws parsed shaders off screen through Mesa's OpenGL ES and checks the pixels that come back.
 * The fixture starts the device named by the test's parameter, installs a back buffer and diverts
 * console output into gPassDrawConsole, so a test can check messages as well as colours. A test
 * builds a shader with Parse and hands one of its passes to Draw, which covers the target with it.
 * The centre pixel, or the whole target from ReadTarget, is then compared with colours worked out
 * by hand or with a stored picture.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Classes/OffscreenShellGLES2.h"
#include "tools/prismel/PrismelDevice.h"

using namespace Prismel;

namespace
{
// The hook is a plain function without a pointer to the test, so the text gathers here. Tests
// clear it just before the step whose messages they check.
std::string gPassDrawConsole;

int CapturePassDrawConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    gPassDrawConsole += buffer;
    return 0;
}

// Passes drawn on the OpenGL ES 2.0 and 3.0 devices: fixed-function texture stages run as the
// combiners of the devices' generated programs; GLSL programs build their fog variants.
class PassDrawMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        // Set only once the device has started. gtest runs TearDown even after a failed SetUp, and
        // the flag, still false then, keeps it from removing a back buffer that was not installed.
        m_Gles3 = GetParam() == 3;
        // A failure is kept in the flag rather than asserted here, so a test that only parses can
        // run without a back buffer; the drawing tests assert it first.
        m_BackBuffer = m_Gles3 ? offscreen_gles3::InstallBackBuffer(64, 64, 1) : offscreen_shell::InstallBackBuffer();
        if (m_Gles3)
            static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        gPassDrawConsole.clear();
        SetConsoleOutputHook(&CapturePassDrawConsole);
    }
    void TearDown() override
    {
        // Unhooked first so that messages from shutting down stay out of the string; the back
        // buffer goes while the device still runs.
        SetConsoleOutputHook(nullptr);
        GetGlobalProperties().Clear();
        if (m_Gles3)
            offscreen_gles3::RemoveBackBuffer();
        prismel_device::Stop();
    }
    int Platform() const { return m_Gles3 ? kPlatformGLES3 : kPlatformGLES; }

    std::unique_ptr<Shader> Parse(const std::string& text)
    {
        ShaderErrors errors;
        return std::unique_ptr<Shader>(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
    }

    // A 2 x 2 texture of one colour.
    TextureID MakeTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), {r, g, b, a});
        return MakeTexture(texels);
    }
    // A 2 x 2 texture of four RGBA texels, the bottom row first, sampled nearest.
    TextureID MakeTexture(const std::vector<uint8_t>& texels)
    {
        GfxDevice& device = GetGfxDevice();
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), static_cast<int>(texels.size()), 2, 2,
                               kTexFormatRGBA32, 1, 0, 0, 0, 0);
        device.SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
        return texture;
    }

    // Applies the pass, covers the 64 x 64 target with it at depth z and answers the centre
    // pixel.
    std::vector<uint8_t> Draw(Pass& pass, const PropertySheet* sheet, float z = 0.0f)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, 64, 64);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(7, black, 1.0f, 0);
        // With all three matrices at identity the corners are already clip coordinates, so -1 to 1
        // fills the target and z passes through unchanged.
        const Matrix4x4f identity;
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        Pass::ApplyPass(pass, 0, sheet, nullptr);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const float* corner : corners)
        {
            device.ImmediateTexCoordAll((corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f, 0.0f);
            device.ImmediateVertex(corner[0], corner[1], z);
        }
        device.ImmediateEnd();
        // Filled beforehand so that callers can index four channels even if the capture fails.
        // EXPECT is needed for that check because gtest's ASSERT cannot be used in a function that
        // returns a value.
        std::vector<uint8_t> rgba(4, 0);
        EXPECT_TRUE(device.CaptureScreenshot(32, 32, 1, 1, rgba.data()));
        return rgba;
    }

    // The whole 64 x 64 target, rows top-down as PNG stores them.
    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> bottomUp(kTargetSize * kTargetSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kTargetSize, kTargetSize, bottomUp.data()));
        std::vector<uint8_t> topDown(bottomUp.size());
        const size_t row = kTargetSize * 4;
        // Row 0 of the result is row 63 of the capture, at byte 63 * 256 = 16128.
        for (size_t y = 0; y < kTargetSize; ++y)
            std::copy_n(bottomUp.begin() + static_cast<long>((kTargetSize - 1 - y) * row), row,
                        topDown.begin() + static_cast<long>(y * row));
        return topDown;
    }
    static constexpr size_t kTargetSize = 64;

    bool m_Gles3 = false;
    bool m_BackBuffer = false;
};
}

TEST_P(PassDrawMesaTest, StagesCombineAsTheirWordsSay)
{
    ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
    const TextureID texture = MakeTexture(255, 128, 0, 255);
    // rgb is the combined colour times 255. In the lerp case the constant (0,1,0,0) has alpha 0,
    // so the result is the primary colour (0,0,255); blending each channel by the constant's own
    // would give 128 in green. In the two-stage case (255,128,0) times 0.5 is (128,64,0).
    struct Case
    {
        const char* pass;
        int rgb[3];
    };
    // The texture is (1, 0.5, 0); _CombTint in the sheet is (0, 0, 1).
    const Case cases[] = {
        {"SetTexture [_CombTex] { combine texture }", {255, 128, 0}},
        {"Color (0,1,1,1) SetTexture [_CombTex] { combine texture * primary }", {0, 128, 0}},
        {"SetTexture [_CombTex] { ConstantColor [_CombTint] combine texture + constant }", {255, 128, 255}},
        {"SetTexture [_CombTex] { ConstantColor (0.2,0.4,0.6,1) combine constant }", {51, 102, 153}},
        {"SetTexture [_CombTex] { combine one - texture }", {0, 127, 255}},
        {"SetTexture [_CombTex] { combine texture } "
         "SetTexture [_CombTex] { ConstantColor (0.5,0.5,0.5,1) combine previous * constant }",
         {128, 64, 0}},
        {"Color (0,0,1,1) SetTexture [_CombTex] { ConstantColor (0,1,0,0) combine texture lerp(constant) primary }",
         {0, 0, 255}},
    };
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_CombTex").index, texture, kTexDim2D);
    sheet.SetVector(FastPropertyName("_CombTint").index, 0.0f, 0.0f, 1.0f, 1.0f);
    for (const Case& c : cases)
    {
        std::unique_ptr<Shader> shader =
            Parse(std::string("Shader \"Test/Combine\" { SubShader { Pass { Cull Off ") + c.pass + " } } }");
        ASSERT_TRUE(shader) << c.pass;
        Pass& pass = *shader->subShaders[0]->passes[0];
        // A null object would mean that no combiner program stands behind the stages, and the
        // pixel would say nothing about combining.
        ASSERT_NE(pass.GetTextureCombiners().object, nullptr) << c.pass;
        const std::vector<uint8_t> pixel = Draw(pass, &sheet);
        // Half of 255 may land on 127 or 128, hence the margin of 2; alpha is not compared.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pixel[i], c.rgb[i], 2) << c.pass << ", channel " << i;
    }
    EXPECT_EQ(gPassDrawConsole.find("Unsupported"), std::string::npos) << gPassDrawConsole;
    GetGfxDevice().DeleteTexture(texture);
}

namespace
{
const char kCombinerGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Shaders/Prismel/fixtures/combiner-stages.png";

bool WriteTargetPng(const std::string& path, const std::vector<uint8_t>& rgba)
{
    // libpng's simplified API wants the structure zeroed, with the version set, before its first
    // call. rgba has to hold 64 * 64 * 4 = 16384 bytes, top row first.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 64;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 64 * 4, nullptr) != 0;
}

bool ReadTargetPng(const std::string& path, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read, because that call stores the file's own format here; asking
    // for RGBA makes the finishing read convert, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGBA;
    if (image.width != 64 || image.height != 64)
    {
        // The finishing read frees the image itself; leaving before it makes this call necessary.
        png_image_free(&image);
        return false;
    }
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 64 * 4, nullptr) != 0;
}

// Pixels with a colour channel more than a few steps away (rasterisers round differently).
int PixelsDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            // A difference of 4 still passes and 5 counts; the break counts a pixel once however
            // many of its channels are off. Alpha plays no part.
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 4)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}
}

TEST_P(PassDrawMesaTest, ThreeStagesDrawTheStoredPicture)
{
    ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
    // Red, green (bottom row), blue, white (top row); then times a constant and times a half
    // grey texture.
    const TextureID quadrants = MakeTexture({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    const TextureID grey = MakeTexture(128, 128, 128, 255);
    std::unique_ptr<Shader> shader =
        Parse("Shader \"Test/ThreeStages\" { SubShader { Pass { Cull Off "
              "SetTexture [_CombTex] { combine texture } "
              "SetTexture [_CombTex] { ConstantColor (1,0.5,0.5,1) combine previous * constant } "
              "SetTexture [_CombShade] { combine previous * texture } } } }");
    ASSERT_TRUE(shader);
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_CombTex").index, quadrants, kTexDim2D);
    sheet.SetTexture(FastPropertyName("_CombShade").index, grey, kTexDim2D);
    // The returned centre pixel lies right beside the point where the four quadrants meet, so it
    // is ignored and the whole target is read instead.
    Draw(*shader->subShaders[0]->passes[0], &sheet);
    const std::vector<uint8_t> picture = ReadTarget();
    // Each quadrant's texel times (1, 0.5, 0.5), then halved.
    struct Quadrant
    {
        size_t x, y;
        int rgb[3];
    };
    // The points are the quadrants' middles, far from the edges where rounding could pick another
    // texel. Upper left is blue: (0,0,255) becomes (0,0,128) by the constant and (0,0,64) by the
    // grey. White gives (255,128,128), then (128,64,64).
    const Quadrant quadrantsSeen[] = {
        {16, 16, {0, 0, 64}}, {48, 16, {128, 64, 64}}, {16, 48, {128, 0, 0}}, {48, 48, {0, 64, 0}}};
    for (const Quadrant& q : quadrantsSeen)
    {
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(picture[(q.y * kTargetSize + q.x) * 4 + c], q.rgb[c], 2) << q.x << ", " << q.y << ": " << c;
    }
    // With the variable set, the picture just drawn becomes the stored one and is then read back
    // and compared like any other.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(WriteTargetPng(kCombinerGolden, picture)) << kCombinerGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadTargetPng(kCombinerGolden, golden))
        << "no stored picture " << kCombinerGolden << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = PixelsDiffering(picture, golden);
    // Up to 8 of the 4096 pixels may differ; beyond that the drawn picture is kept in the
    // temporary directory for comparing by eye.
    if (differing > 8)
        WriteTargetPng(testing::TempDir() + "combiner-stages-actual.png", picture);
    EXPECT_LE(differing, 8) << "pixels differ from " << kCombinerGolden;
    GetGfxDevice().DeleteTexture(quadrants);
    GetGfxDevice().DeleteTexture(grey);
}

TEST_P(PassDrawMesaTest, AProgramPassDrawsOverTheCombinersOfTheLastFixedFunctionPass)
{
    ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
    // White makes the passes easy to tell apart: fixed function gives blue 255, the program's
    // green gives blue 0. A combiner left active would show in the second draw, and one not
    // brought back in the third.
    const TextureID texture = MakeTexture(255, 255, 255, 255);
    std::unique_ptr<Shader> fixed =
        Parse("Shader \"Test/Fixed\" { SubShader { Pass { Cull Off SetTexture [_CombTex] { combine texture } } } }");
    const std::string colour = "Shader \"Test/Program\" { Properties { _Color (\"C\", Color) = (0,1,0,1) } "
                               "SubShader { Pass { Cull Off ";
    // In the GLES3 text #version follows the marker directly, since GLSL ES 3.00 wants it on the
    // first line. Both texts also hold the braces that close what the string colour opened.
    const std::string program =
        m_Gles3 ? "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3#version 300 es\n#ifdef VERTEX\n"
                  "in vec4 _glesVertex;\nvoid main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                  "uniform lowp vec4 _Color;\nlayout(location = 0) out mediump vec4 _glesFragData;\n"
                  "void main () { _glesFragData = _Color; }\n#endif\n\" } } } } }"
                : "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n#ifdef VERTEX\n"
                  "attribute vec4 _glesVertex;\nvoid main () { gl_Position = _glesVertex; }\n#endif\n"
                  "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main () { gl_FragData[0] = _Color; }\n"
                  "#endif\n\" } } } } }";
    std::unique_ptr<Shader> withProgram = Parse(colour + program);
    ASSERT_TRUE(fixed && withProgram);
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_CombTex").index, texture, kTexDim2D);
    std::vector<uint8_t> pixel = Draw(*fixed->subShaders[0]->passes[0], &sheet);
    EXPECT_NEAR(pixel[0], 255, 2);
    pixel = Draw(*withProgram->subShaders[0]->passes[0], withProgram->defaultSheet);
    EXPECT_NEAR(pixel[0], 0, 2);
    EXPECT_NEAR(pixel[1], 255, 2);
    EXPECT_NEAR(pixel[2], 0, 2);
    pixel = Draw(*fixed->subShaders[0]->passes[0], &sheet);
    EXPECT_NEAR(pixel[2], 255, 2);
    GetGfxDevice().DeleteTexture(texture);
}

TEST_P(PassDrawMesaTest, StagesTheDeviceCannotCombineMakeThePassUnsupported)
{
    // Each stage takes a texture-coordinate attribute besides position, normal and colour.
    const int limit = GetGLESCaps().vertexAttributeLimit - 3;
    // One stage below the limit must build and the limit itself must be refused: with 16
    // attributes limit is 13, so 12 stages parse and 13 give a null shader. Nothing is drawn, so
    // the back buffer is not asserted.
    for (int stages : {limit - 1, limit})
    {
        std::string text = "Shader \"Test/ManyStages\" { SubShader { Pass { ";
        for (int i = 0; i < stages; ++i)
            text += "SetTexture [_CombTex] { combine texture * previous } ";
        text += "} } }";
        gPassDrawConsole.clear();
        std::unique_ptr<Shader> shader = Parse(text);
        EXPECT_EQ(shader != nullptr, stages < limit) << stages;
        EXPECT_EQ(gPassDrawConsole.find("Unsupported: 'Test/ManyStages' - Invalid texture combiner") !=
                      std::string::npos,
                  stages == limit)
            << gPassDrawConsole;
    }
}

namespace
{
// Green from a GLSL program under linear fog towards blue; with clash set the vertex stage
// declares the fog colour uniform with another type than the fog code puts in the fragment
// stage, so the fog variant fails to link when the first fogged draw builds it.
std::string FoggedGreenText(bool gles3, bool clash)
{
    // The uniform is used as well as declared, so that it is still there at link time. Its x and y
    // are 0 for the fog colour (0,0,1), so the addition does not move the quad.
    const std::string declaration = clash ? "uniform mediump vec3 _movra_FogColor;\n" : "";
    const std::string use = clash ? "gl_Position.xy += _movra_FogColor.xy;\n" : "";
    const std::string vertex = std::string(gles3 ? "in" : "attribute") + " vec4 _glesVertex;\n" +
                               "uniform highp mat4 glstate_matrix_mvp;\n" + declaration +
                               "void main () {\ngl_Position = (glstate_matrix_mvp * _glesVertex);\n" + use + "}\n";
    const std::string fragment =
        gles3 ? "layout(location = 0) out mediump vec4 _glesFragColor;\n"
                "void main () {\n_glesFragColor = vec4(0.0, 1.0, 0.0, 1.0);\n}\n"
              : "void main () {\ngl_FragData[0] = vec4(0.0, 1.0, 0.0, 1.0);\n}\n";
    return std::string("Shader \"Test/Fogged\" { SubShader { Pass { Cull Off "
                       "Fog { Mode Linear Range 0, 1 Color (0,0,1,1) } Program \"vp\" { SubProgram \"") +
           (gles3 ? "gles3 " : "gles ") + "\" { Bind \"vertex\" Vertex Matrix 0 [glstate_matrix_mvp] \"" +
           (gles3 ? "!!GLES3#version 300 es\n" : "!!GLES\n") + "#ifdef VERTEX\n" + vertex +
           "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n\" } } } } }";
}
}

TEST_P(PassDrawMesaTest, AFogVariantThatFailsToLinkAtDrawTimeDrawsUnfogged)
{
    ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
    // At depth 0.5 linear fog from 0 to 1 leaves half the program's colour.
    std::unique_ptr<Shader> fogged = Parse(FoggedGreenText(m_Gles3, false));
    ASSERT_TRUE(fogged) << gPassDrawConsole;
    // The fog factor is (1 - 0.5) / (1 - 0) = 0.5, so green drops to 128 and the blue fog adds
    // 128.
    std::vector<uint8_t> pixel = Draw(*fogged->subShaders[0]->passes[0], fogged->defaultSheet, 0.5f);
    EXPECT_NEAR(pixel[1], 128, 3) << gPassDrawConsole;
    EXPECT_NEAR(pixel[2], 128, 3);

    // The program itself links, so the shader builds; its fog variant is first linked by the
    // draw, fails, and the draw falls back to the unfogged program (not the error shader).
    std::unique_ptr<Shader> clashing = Parse(FoggedGreenText(m_Gles3, true));
    ASSERT_TRUE(clashing) << gPassDrawConsole;
    // Drops what parsing logged, so the uniform's name found below comes from the draw.
    gPassDrawConsole.clear();
    pixel = Draw(*clashing->subShaders[0]->passes[0], clashing->defaultSheet, 0.5f);
    EXPECT_NEAR(pixel[0], 0, 2);
    EXPECT_NEAR(pixel[1], 255, 2);
    EXPECT_NEAR(pixel[2], 0, 2);
    EXPECT_NE(gPassDrawConsole.find("_movra_FogColor"), std::string::npos) << gPassDrawConsole;
    // Tried once: the next draw neither links again nor logs.
    gPassDrawConsole.clear();
    pixel = Draw(*clashing->subShaders[0]->passes[0], clashing->defaultSheet, 0.5f);
    EXPECT_NEAR(pixel[1], 255, 2);
    // Empty only if the failed variant is remembered; another link attempt would log again.
    EXPECT_EQ(gPassDrawConsole, "");
}

// The parameter is the major version the device is started with, and it ends up in the test name,
// as in StagesCombineAsTheirWordsSay/GLES2.
INSTANTIATE_TEST_SUITE_P(Devices, PassDrawMesaTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });
