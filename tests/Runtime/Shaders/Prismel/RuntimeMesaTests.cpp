/*
 * Runs shaders on real OpenGL ES 2.0 and 3.0 devices on Mesa, once per version for each test.
 * SetUp starts the device and TearDown stops it, so shaders and back buffers made in a test body
 * are gone before the device is. The tests parse shader text, then look at the resulting programs,
 * at pixels read back after a draw, or at the state and capability records. Drawing tests need a
 * TestBackBuffer first, and then go through DrawWithPass. Some of them change global sheets, hooks
 * or capabilities, which they put back at their end.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Classes/OffscreenShellGLES2.h"
#include "tools/prismel/PrismelDevice.h"

using namespace Prismel;

namespace
{
// Collects what the console hook receives during one test, so that a test can search it for
// messages.
std::string gMesaConsole;

int CaptureMesaConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    // Longer messages are cut to 2047 characters; vsnprintf still ends the text with a zero, so
    // appending it is well defined.
    vsnprintf(buffer, sizeof buffer, format, args);
    gMesaConsole += buffer;
    return 0;
}

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode passes the bytes on unchanged. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RuntimeMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string error;
        // A failure here skips the test body, but GoogleTest still calls TearDown, so Stop also
        // runs after a failed start.
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        gMesaConsole.clear();
        // Installed after the device has started, so start-up messages do not end up in the
        // captured text.
        SetConsoleOutputHook(&CaptureMesaConsole);
    }
    void TearDown() override
    {
        // Removed before the device stops, which keeps shutdown messages out of the capture.
        SetConsoleOutputHook(nullptr);
        prismel_device::Stop();
    }
    // The platform passed to the parser has to match the running device, since the test shaders
    // tag their programs with \"gles \" or \"gles3 \".
    int Platform() const { return GetParam() == 3 ? kPlatformGLES3 : kPlatformGLES; }
};
}

TEST_P(RuntimeMesaTest, EveryDemoShaderBuilds)
{
    const int expectedKind = GetParam() == 3 ? 11 : 8;
    // Makes sure the device that started is the one the parameter asked for; the checks below
    // would otherwise cover the wrong version.
    ASSERT_EQ(GetDeviceCapabilities().rendererKind, expectedKind);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOVRA_SOURCE_DIR "/data/demo/shaders"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        ++count;
        const std::string text = ReadText(entry.path());
        ShaderErrors errors;
        // ParseShader hands back an owned shader or null. The device is running, so the programs
        // in the text are built during this call.
        std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
        ASSERT_TRUE(shader) << entry.path() << ": " << (errors.HasErrors() ? errors.GetErrors()[0].message : "");
        for (const SubShader* sub : shader->subShaders)
        {
            for (int p = 0; p < sub->passCount; ++p)
            {
                const Program* vp = sub->passes[p]->GetState().programs[kProgramVertex];
                // A pass may have no program in the vertex slot; such a pass has nothing to check
                // here.
                if (!vp)
                    continue;
                ASSERT_GT(vp->GetSubProgramCount(), 0) << entry.path();
                const GpuProgram* gpu = vp->GetSubProgram(0)->GetGpuProgram();
                ASSERT_NE(gpu, nullptr) << entry.path();
                EXPECT_TRUE(gpu->IsSupported()) << entry.path();
                // Both versions share this one type, because a single GLSL text holds the vertex
                // and fragment stages behind #ifdef.
                EXPECT_EQ(gpu->GetProgramType(), kGpuProgramGLSLES) << entry.path();
            }
        }
    }
    // Without a lower bound, an empty folder would let the test pass with no shader checked.
    EXPECT_GE(count, 4);
    EXPECT_EQ(gMesaConsole.find("Unsupported"), std::string::npos) << gMesaConsole;
}

TEST_P(RuntimeMesaTest, ProgramThatFailsToLinkLeavesNoShader)
{
    const char* tag = GetParam() == 3 ? "gles3 " : "gles ";
    const char* kind = GetParam() == 3 ? "!!GLES3#version 300 es\n" : "!!GLES\n";
    // The vertex stage uses an undeclared name, so it cannot compile. It belongs to the one
    // variant of the one subshader, so nothing usable is left and the parser must return null.
    const std::string text = std::string("Shader \"Test/Broken\" { SubShader { Pass { Program \"vp\" { SubProgram \"") +
                             tag + "\" { \"" + kind +
                             "#ifdef VERTEX\nvoid main () { gl_Position = undefinedThing; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main () { }\n#endif\n\" } } } } }";
    ShaderErrors errors;
    std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
    EXPECT_FALSE(shader);
    // The message may stand anywhere among the errors, as the compile failure can add its own.
    bool noSubShaders = false;
    for (const ShaderErrors::Error& e : errors.GetErrors())
        noSubShaders |= e.message == "No subshaders can run on this graphics card";
    EXPECT_TRUE(noSubShaders);
}

namespace
{
// The device drew into nothing so far: give it an off-screen back buffer of 64 x 64 pixels
// (removed again by the guard; the 2.0 shell frees its own when it stops).
struct TestBackBuffer
{
    // A constructor cannot use ASSERT macros, so the result is kept in installed, and each test
    // checks it before drawing.
    explicit TestBackBuffer(int version) : gles3(version == 3)
    {
        installed = gles3 ? offscreen_gles3::InstallBackBuffer(64, 64, 1) : offscreen_shell::InstallBackBuffer();
        // The cast holds because version 3 means the current device is the OpenGL ES 3.0 one. The
        // binding directs drawing to the newly installed buffer.
        if (gles3)
            static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    }
    ~TestBackBuffer()
    {
        // Tests declare the guard before their shaders, so it is destroyed after them, yet still
        // before TearDown stops the device.
        if (gles3)
            offscreen_gles3::RemoveBackBuffer();
    }
    bool gles3;
    bool installed = false;
};

// Clears the back buffer to black, applies the pass and covers the whole target with it
// (the projection maps it through the device's built-in matrix); answers the centre pixel,
// and the corner one when asked.
std::vector<uint8_t> DrawWithPass(Pass& pass, const PropertySheet* sheet, const Matrix4x4f& projection = Matrix4x4f(),
                                  std::vector<uint8_t>* corner = nullptr, void* asset = nullptr)
{
    GfxDevice& device = GetGfxDevice();
    // Matches the 64 x 64 back buffer, so clip positions from -1 to 1 span pixels 0 to 64.
    device.SetViewport(0, 0, 64, 64);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(7, black, 1.0f, 0);
    const Matrix4x4f identity;
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    // The matrices are set before the pass is applied, so the projection is already in place when
    // the pass's built-in values are worked out.
    device.SetProjectionMatrix(projection);
    // Unlike a grab pass, a pass that draws must return something non-null here; the vertices that
    // follow depend on it being bound.
    EXPECT_NE(Pass::ApplyPass(pass, 0, sheet, asset), nullptr);
    // Front faces wind clockwise; the pass culls back faces.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
    std::vector<uint8_t> rgba(4, 0);
    // Reads one pixel at (32, 32), well inside the quad even when the projection halves it.
    EXPECT_TRUE(device.CaptureScreenshot(32, 32, 1, 1, rgba.data()));
    if (corner)
    {
        // Pixel (2, 2) lies near the edge, so it shows whether the quad still reaches that far.
        corner->assign(4, 0);
        EXPECT_TRUE(device.CaptureScreenshot(2, 2, 1, 1, corner->data()));
    }
    return rgba;
}

std::unique_ptr<Shader> LoadUnlitColor(int platform)
{
    const std::string text = ReadText(MOVRA_SOURCE_DIR "/data/demo/shaders/Unlit-Color.shader");
    ShaderErrors errors;
    // Parse errors are dropped here, so callers have to test the pointer before using it.
    return std::unique_ptr<Shader>(ParseShader(text.data(), text.size(), platform, errors, nullptr, nullptr));
}

void ExpectColour(const std::vector<uint8_t>& rgba, int r, int g, int b)
{
    // This stops just the helper when the size is wrong, which protects the indexing below; the
    // calling test goes on.
    ASSERT_EQ(rgba.size(), 4u);
    // Each channel may be off by 2 of 255, which leaves room for rounding in the colour
    // conversion. Alpha is not compared.
    EXPECT_NEAR(rgba[0], r, 2);
    EXPECT_NEAR(rgba[1], g, 2);
    EXPECT_NEAR(rgba[2], b, 2);
}
}

TEST_P(RuntimeMesaTest, AppliedPassDrawsTheSheetsColour)
{
    TestBackBuffer backBuffer(GetParam());
    ASSERT_TRUE(backBuffer.installed) << "the off-screen back buffer is incomplete";
    std::unique_ptr<Shader> shader = LoadUnlitColor(Platform());
    ASSERT_TRUE(shader);
    // The parser may have settled on a subshader other than the first, so the pass is taken from
    // the active one.
    Pass& pass = *shader->subShaders[shader->activeSubShader]->passes[0];
    FastPropertyName color("_Color");
    PropertySheet sheet;
    sheet.SetVector(color.index, 0.0f, 1.0f, 0.0f, 1.0f);
    ExpectColour(DrawWithPass(pass, &sheet), 0, 255, 0);
    // The sheet's value wins over the global one.
    GetGlobalProperties().SetVector(color.index, 1.0f, 0.0f, 0.0f, 1.0f);
    sheet.SetVector(color.index, 0.0f, 0.0f, 1.0f, 1.0f);
    ExpectColour(DrawWithPass(pass, &sheet), 0, 0, 255);
    // The global sheet outlives the test, so a colour left there could reach later draws.
    GetGlobalProperties().Clear();
}

TEST_P(RuntimeMesaTest, AppliedPassTakesTheGlobalSheetsColour)
{
    TestBackBuffer backBuffer(GetParam());
    ASSERT_TRUE(backBuffer.installed) << "the off-screen back buffer is incomplete";
    std::unique_ptr<Shader> shader = LoadUnlitColor(Platform());
    ASSERT_TRUE(shader);
    Pass& pass = *shader->subShaders[shader->activeSubShader]->passes[0];
    // Holds no _Color, so the lookup has to fall through to the global sheet: 1, 0, 1 is read back
    // as 255, 0, 255.
    PropertySheet empty;
    GetGlobalProperties().SetVector(FastPropertyName("_Color").index, 1.0f, 0.0f, 1.0f, 1.0f);
    // Half the size through the projection: the built-in matrix reaches the program, so the
    // corner keeps the clear colour.
    Matrix4x4f half;
    // The quad shrinks to -0.5 to 0.5, that is pixels 16 to 48 of 64. Pixel (32, 32) is covered
    // and pixel (2, 2) is not.
    half.Get(0, 0) = 0.5f;
    half.Get(1, 1) = 0.5f;
    std::vector<uint8_t> corner;
    ExpectColour(DrawWithPass(pass, &empty, half, &corner), 255, 0, 255);
    ExpectColour(corner, 0, 0, 0);
    GetGlobalProperties().Clear();
}

namespace
{
// The hook lambdas capture nothing, so they reach the test's data through these globals.
Shader* gTestErrorShader = nullptr;
std::vector<void*> gQueuedForFallback;
}

TEST_P(RuntimeMesaTest, VariantThatCannotBeSelectedDrawsWithTheErrorShader)
{
    TestBackBuffer backBuffer(GetParam());
    ASSERT_TRUE(backBuffer.installed) << "the off-screen back buffer is incomplete";
    std::unique_ptr<Shader> shader = LoadUnlitColor(Platform());
    // A second copy of the same shader serves as the error shader, independent of the one whose
    // program is borrowed below.
    std::unique_ptr<Shader> errorShader = LoadUnlitColor(Platform());
    ASSERT_TRUE(shader && errorShader);
    // A GLSL program in the fragment slot alone: no vertex variant can be selected.
    Program* glsl = shader->subShaders[shader->activeSubShader]->passes[0]->GetState().programs[kProgramVertex];
    ASSERT_NE(glsl, nullptr);
    Pass* pass = new Pass(Pass::kNormal);
    EXPECT_NE(pass->GetState().SetProgram(kProgramFragment, glsl), 0u);
    // The pass is built by hand, without the parser, so its state entry is created here before the
    // pass is applied.
    pass->GetState().CreateStateObjects(0, nullptr);

    gTestErrorShader = errorShader.get();
    gQueuedForFallback.clear();
    ErrorShaderHooks hooks;
    hooks.getErrorShader = [] { return gTestErrorShader; };
    hooks.queueErrorFallback = [](void* asset) { gQueuedForFallback.push_back(asset); };
    SetErrorShaderHooks(hooks);
    PropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color").index, 0.0f, 1.0f, 1.0f, 1.0f);
    // Just the address matters: it identifies the asset that the fallback hook should receive.
    int asset = 0;
    // Cyan comes from the sheet's _Color, so the error shader has drawn in place of the pass, and
    // with the same sheet.
    ExpectColour(DrawWithPass(*pass, &sheet, Matrix4x4f(), nullptr, &asset), 0, 255, 255);
    ASSERT_EQ(gQueuedForFallback.size(), 1u);
    EXPECT_EQ(gQueuedForFallback[0], &asset);
    // The hook hands out a plain pointer to errorShader, so it is taken away before that shader is
    // destroyed.
    SetErrorShaderHooks(ErrorShaderHooks());
    pass->Release();
}

// This covers all tests of the suite, including those defined further down. The suffix makes the
// names end in GLES2 or GLES3.
INSTANTIATE_TEST_SUITE_P(Devices, RuntimeMesaTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });

TEST_P(RuntimeMesaTest, StateEntriesCompareValuesAndStayBounded)
{
    PassStateBlock constant;
    constant.CreateStateObjects(0, nullptr);
    ASSERT_EQ(constant.GetStateEntries().size(), 1u);
    // No property drives this block, so its state cannot vary: the entry made under key 0 also
    // answers key 12345.
    EXPECT_EQ(constant.FindStateObjects(12345, nullptr), &constant.GetStateEntries()[0]);

    FastPropertyName factor("_RuntimeMesaFactor");
    PropertySheet a, b;
    a.SetFloat(factor.index, 1);
    b.SetFloat(factor.index, 5);
    PassStateBlock state;
    // The blend factor is read from the property, not from the constant 0, so each sheet can give
    // a different state.
    state.srcBlend = ParserFloat(0, factor.index);
    // Names the properties whose values tell one entry from another when the keys are equal.
    state.stateProperties = {factor.index};
    // The same key for two sets of values (a hash collision) gives two entries.
    const PassStateBlock::StateEntry* first = state.CreateStateObjects(7, &a);
    const PassStateBlock::StateEntry* second = state.CreateStateObjects(7, &b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(state.GetStateEntries().size(), 2u);
    // The key is 7 both times, so the sheet's value alone decides: 1 finds the first entry and 5
    // the second.
    EXPECT_EQ(state.FindStateObjects(7, &a)->blend.srcBlend, 1);
    EXPECT_EQ(state.FindStateObjects(7, &b)->blend.srcBlend, 5);
    // Asking to create a state that exists returns the stored entry, and the count stays at 2.
    EXPECT_EQ(state.CreateStateObjects(7, &a)->blend.srcBlend, 1);
    EXPECT_EQ(state.GetStateEntries().size(), 2u);

    PropertySheet c;
    for (int i = 0; i < 200; ++i)
    {
        // The values run through 0 to 10 again and again, while the keys 100 to 299 do not repeat.
        c.SetFloat(factor.index, static_cast<float>(i % 11));
        state.CreateStateObjects(100 + i, &c);
    }
    EXPECT_EQ(state.GetStateEntries().size(), static_cast<size_t>(PassStateBlock::kMaxStateEntries));
    // The bound is kept without giving up the entry that was made first, under key 7.
    EXPECT_EQ(state.GetStateEntries()[0].key, 7);
}

// The text declares two textures; the program reads only the second, so the compiler drops the
// first sampler and the device gives the second unit 0. The texture bound must follow the
// device's unit: the dropped one is not bound onto the unit the other sampler reads.
TEST_P(RuntimeMesaTest, DroppedSamplerLeavesTheOtherTextureOnItsOwnUnit)
{
    const bool gles3 = GetParam() == 3;
    const std::string program =
        gles3 ? "!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                "uniform sampler2D _Unused;\nuniform sampler2D _Used;\n"
                "layout(location = 0) out mediump vec4 _glesFragData;\n"
                "void main () { _glesFragData = texture(_Used, vec2(0.5)); }\n#endif\n"
              : "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                "uniform sampler2D _Unused;\nuniform sampler2D _Used;\n"
                "void main () { gl_FragData[0] = texture2D(_Used, vec2(0.5)); }\n#endif\n";
    // The text gives _Unused index 0 and _Used index 1, in the order the GLSL declares them.
    const std::string text = std::string("Shader \"Test/Dropped\" { SubShader { Pass { Program \"vp\" { "
                                         "SubProgram \"") +
                             (gles3 ? "gles3 " : "gles ") +
                             "\" { Bind \"vertex\" Vertex\nSetTexture 0 [_Unused] 2D\nSetTexture 1 [_Used] 2D\n\"" +
                             program + "\" } } } } }";
    ShaderErrors errors;
    std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
    ASSERT_TRUE(shader) << (errors.GetErrors().empty() ? "" : errors.GetErrors()[0].message);
    Program* glsl = shader->subShaders[shader->activeSubShader]->passes[0]->GetState().programs[kProgramVertex];
    ASSERT_NE(glsl, nullptr);
    ASSERT_GT(glsl->GetSubProgramCount(), 0);
    const GpuProgramParameters& params = *glsl->GetSubProgram(0)->GetParameters(0);
    const int used = FastPropertyName("_Used").index;
    std::vector<int> unitsOfUsed, unitsOfOthers;
    // Sorts the units by name: those bound for _Used on one side, those of other textures on the
    // other.
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
        (t.nameID == used ? unitsOfUsed : unitsOfOthers).push_back(t.index);
    // Exactly one binding for _Used, on the device's unit 0 and not on the 1 written in the text.
    EXPECT_EQ(unitsOfUsed, std::vector<int>({0}));
    // The dropped texture may be missing from the list or sit on another unit; both are accepted.
    for (int unit : unitsOfOthers)
        EXPECT_NE(unit, 0) << "another texture is bound on the unit _Used reads";
}

TEST_P(RuntimeMesaTest, MoreTexturesThanUnitsRefuseTheProgram)
{
    const bool gles3 = GetParam() == 3;
    const std::string program = gles3 ? "!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                                        "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                        "layout(location = 0) out mediump vec4 _glesFragData;\n"
                                        "void main () { _glesFragData = vec4(1.0); }\n#endif\n"
                                      : "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                        "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                        "void main () { gl_FragData[0] = vec4(1.0); }\n#endif\n";
    const int savedUnits = GetDeviceCapabilities().maxTextureUnits;
    // A fixed limit of 16 makes the outcome independent of what the driver reports.
    GetDeviceCapabilities().maxTextureUnits = 16;
    // One count exactly at the limit and one just past it: _T0 to _T15 fit, and _T16 is one too
    // many.
    for (int textures : {16, 17})
    {
        std::string params;
        // The GLSL reads no texture at all, so the refusal rests on the number of declared
        // textures, not on the samplers in use.
        for (int i = 0; i < textures; ++i)
            params += "SetTexture " + std::to_string(i) + " [_T" + std::to_string(i) + "] 2D\n";
        const std::string text = std::string("Shader \"Test/Textures\" { SubShader { Pass { Program \"vp\" { "
                                             "SubProgram \"") +
                                 (gles3 ? "gles3 " : "gles ") + "\" { Bind \"vertex\" Vertex\n" + params + "\"" +
                                 program + "\" } } } } }";
        ShaderErrors errors;
        std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
        // A non-fatal check, so the loop finishes and the saved limit is put back below even after
        // a failure.
        EXPECT_EQ(shader != nullptr, textures == 16)
            << textures << ": " << (errors.GetErrors().empty() ? "" : errors.GetErrors()[0].message);
    }
    GetDeviceCapabilities().maxTextureUnits = savedUnits;
}

// The device's start points the shaders' extension queries at its context, and the pass support
// record the graphics start-up fills reads them on OpenGL ES 2.0.
TEST_P(RuntimeMesaTest, ExtensionQueriesReadTheDevicesContext)
{
    // Answers remembered from an earlier device must not be used for this one.
    ResetGLExtensionCache();
    EXPECT_TRUE(QueryGLExtension("GL_EXT_blend_minmax"));
    // This is the beginning of the name found above, so a plain substring search would wrongly
    // accept it.
    EXPECT_FALSE(QueryGLExtension("GL_EXT_blend"));
    EXPECT_FALSE(QueryGLExtension("GL_NO_SUCH_extension"));
    const PassSupportCaps saved = GetPassSupportCaps();
    // Cleared first, so a true value afterwards must come from InitPassSupportCaps.
    GetPassSupportCaps().blendMinMax = false;
    InitPassSupportCaps();
    EXPECT_TRUE(GetPassSupportCaps().blendMinMax);
    EXPECT_EQ(GetPassSupportCaps().renderTextures, GetDeviceCapabilities().hasRenderToTexture);
    // The record is global, so the copy taken above is written back for later tests.
    GetPassSupportCaps() = saved;
}
