/*
 * Builds runtime shaders from text and from hand-made parser structures, then checks the
 * sub-shaders, passes, programs and messages that result. Most tests go through the fixture's
 * Parse, which hands ParseShader the fixture's error list and a resolver; the resolver parses
 * referenced shaders the same way and passes itself on, so references can nest. The build also
 * reads global state: device capabilities, pass support, the console hook and the program
 * creators. SetUp resets the first three before each fixture test, and a test that needs other
 * values sets them before it builds.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using namespace Prismel;

namespace
{
// Global because the hook is a plain function pointer and gets no object to write to.
std::string gBuildConsole;

// Output is appended, so the buffer holds everything printed since SetUp. A message longer than
// 1023 characters is cut to fit.
int CaptureBuildConsole(int, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    gBuildConsole += buffer;
    return 0;
}

// Shaders by name, parsed on first reference, as the asset layer does.
class TextResolver : public ShaderReferenceResolver
{
public:
    // The resolver owns the shaders it parsed. An entry may be null after a failed parse, which
    // delete accepts.
    ~TextResolver() override
    {
        for (auto& entry : m_Built)
            delete entry.second;
    }
    void Add(const std::string& name, const std::string& text) { m_Texts[name] = text; }
    Shader* FindReferencedShader(const std::string& name) override
    {
        // Counts hits and misses as well as parses, so the cycle test can bound the total.
        ++lookups;
        auto built = m_Built.find(name);
        if (built != m_Built.end())
            return built->second;
        auto text = m_Texts.find(name);
        if (text == m_Texts.end())
            return nullptr;
        // Messages from a referenced shader stay in this local list and never mix with those the
        // test checks.
        ShaderErrors errors;
        Shader* shader = ParseShader(text->second.data(), text->second.size(), kPlatformGLES3, errors, this, nullptr);
        // Stored after ParseShader returns, so a reference back to a shader still being parsed is
        // not found in m_Built, and nothing in this class breaks such a loop. A null result is
        // stored too, which keeps a failed text from being parsed again.
        m_Built[name] = shader;
        return shader;
    }
    int lookups = 0;

private:
    std::map<std::string, std::string> m_Texts;
    std::map<std::string, Shader*> m_Built;
};

// Text, line and kind must all match exactly. Messages from the build, as opposed to the scanner,
// are expected here with line -1 or 0.
bool HasMessage(const ShaderErrors& errors, const std::string& text, int line, int kind)
{
    for (const ShaderErrors::Error& e : errors.GetErrors())
    {
        if (e.message == text && e.line == line && e.kind == kind)
            return true;
    }
    return false;
}

class RuntimeBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gBuildConsole.clear();
        SetConsoleOutputHook(&CaptureBuildConsole);
        // Tests that switch the renderer or the caps don't put them back; setting both here keeps
        // one test from leaking into the next.
        GetDeviceCapabilities().rendererKind = 4;
        GetPassSupportCaps() = PassSupportCaps();
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // The caller owns the result, which is null when no sub-shader can be used.
    std::unique_ptr<Shader> Parse(const std::string& text)
    {
        return std::unique_ptr<Shader>(
            ParseShader(text.data(), text.size(), kPlatformGLES3, errors, &resolver, nullptr));
    }
    ShaderErrors errors;
    TextResolver resolver;
};

// The passes are chosen for the UsePass cases: two share the name TWIN, so one reference brings in
// both, and one has no name, so a reference with an empty pass part finds it.
const char* const kBase = R"(Shader "Test/Base" {
Properties { _Color ("Color", Color) = (1, 0.5, 0, 1) _Cut ("Cut", Range(0, 1)) = 0.25 }
SubShader { Tags { "Queue" = "Transparent+1" } LOD 200
  Pass { Name "FIRST" Tags { "LightMode" = "ForwardBase" } }
  Pass { Name "TWIN" }
  Pass { Name "TWIN" Lighting On }
  Pass { }
}
SubShader { LOD 100 Pass { Name "LOW" } }
})";
}

TEST_F(RuntimeBuildTest, BuildsSubShadersPassesAndDefaults)
{
    std::unique_ptr<Shader> shader = Parse(kBase);
    ASSERT_TRUE(shader) << (errors.HasErrors() ? errors.GetErrors()[0].message : "");
    EXPECT_EQ(shader->name, "Test/Base");
    ASSERT_EQ(shader->subShaders.size(), 2u);
    EXPECT_EQ(shader->subShaders[0]->passCount, 4);
    EXPECT_EQ(shader->subShaders[0]->passes[0]->name, "FIRST");
    EXPECT_EQ(shader->subShaders[1]->lod, 100);
    // The Transparent queue is 3000, and the tag adds 1.
    EXPECT_EQ(shader->renderQueue, 3001);
    EXPECT_EQ(shader->pathSubShaders[2], 0);
}

// A reference is split at its last slash: "Test/Base/FIRST" means pass FIRST of shader Test/Base.
// The second sub-shader, with its OWN pass, is there so that the shader survives when the first is
// dropped; the count of sub-shaders, 2 or 1, then tells which happened. Pass names are
// case-sensitive, so "first" finds nothing.
TEST_F(RuntimeBuildTest, UsePassCases)
{
    resolver.Add("Test/Base", kBase);
    struct Case
    {
        const char* reference;
        size_t passes; // 0: the sub-shader holding it is dropped
        const char* error;
    };
    const std::string longName(256, 'n');
    // Kept in a variable because the table stores its c_str() pointer.
    const std::string longReference = longName + "/FIRST";
    const Case cases[] = {
        {"Test/Base/FIRST", 1, nullptr},
        {"Test/Base/TWIN", 2, nullptr},
        {"Test/Base/", 1, nullptr}, // the unnamed pass
        {"Test/Base/first", 0, nullptr},
        {"Test/Missing/FIRST", 0, nullptr},
        {"NoSlash", 0, "UsePass: unable to separate shader/passname part in 'NoSlash'"},
        {"/FIRST", 0, "UsePass: unable to separate shader/passname part in '/FIRST'"},
        {longReference.c_str(), 0, "UsePass: shader name too long in '"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("Shader \"Test/User\" { SubShader { UsePass \"") + c.reference +
                                 "\" } SubShader { Pass { Name \"OWN\" } } }";
        std::unique_ptr<Shader> shader = Parse(text);
        ASSERT_TRUE(shader) << c.reference;
        const size_t subCount = c.passes ? 2u : 1u;
        ASSERT_EQ(shader->subShaders.size(), subCount) << c.reference;
        if (c.passes)
        {
            EXPECT_EQ(shader->subShaders[0]->passes.size(), c.passes) << c.reference;
        }
        // Rows without an expected error start as found, so their messages are not checked.
        bool found = c.error == nullptr;
        for (const ShaderErrors::Error& e : errors.GetErrors())
        {
            // Compares the start of the message, because the one for a long name goes on after the
            // opening quote.
            if (c.error && e.message.rfind(c.error, 0) == 0 && e.line == -1)
                found = true;
        }
        EXPECT_TRUE(found) << c.reference;
    }
}

// UsePass shares the pass object instead of copying it. Index 1 is the first TWIN, and its count
// of 2 is one reference from each shader.
TEST_F(RuntimeBuildTest, SharedPassesAreReferenced)
{
    resolver.Add("Test/Base", kBase);
    std::unique_ptr<Shader> shader = Parse("Shader \"Test/User\" { SubShader { UsePass \"Test/Base/TWIN\" } }");
    ASSERT_TRUE(shader);
    // Comes from the resolver's map, so it is the same object the UsePass went to, and the
    // pointers can be compared.
    Shader* base = resolver.FindReferencedShader("Test/Base");
    EXPECT_EQ(shader->subShaders[0]->passes[0], base->subShaders[0]->passes[1]);
    EXPECT_EQ(base->subShaders[0]->passes[1]->GetRefCount(), 2);
}

TEST_F(RuntimeBuildTest, OnlyUnusableSubShaders)
{
    std::unique_ptr<Shader> shader = Parse("Shader \"Test/X\" { SubShader { UsePass \"NoSlash\" } }");
    EXPECT_FALSE(shader);
    EXPECT_TRUE(HasMessage(errors, "No subshaders can run on this graphics card", -1, ShaderErrors::kWarning));

    // Fallback Off states that having nothing to run is intended, so the warning is left out. The
    // error list is reused, so this also needs the parse to drop the records of the one before.
    shader = Parse("Shader \"Test/X\" { SubShader { UsePass \"NoSlash\" } Fallback Off }");
    EXPECT_FALSE(shader);
    EXPECT_FALSE(HasMessage(errors, "No subshaders can run on this graphics card", -1, ShaderErrors::kWarning));
}

TEST_F(RuntimeBuildTest, FallbackCases)
{
    resolver.Add("Test/Base", kBase);
    std::unique_ptr<Shader> shader =
        Parse("Shader \"Test/F\" { SubShader { LOD 50 Pass { Name \"MINE\" } } Fallback \"Test/Base\" }");
    ASSERT_TRUE(shader);
    // One own sub-shader plus the two of Test/Base, appended after it.
    ASSERT_EQ(shader->subShaders.size(), 3u);
    EXPECT_EQ(shader->subShaders[1]->passes[0]->name, "FIRST");
    EXPECT_EQ(shader->subShaders[1]->queue, 3001); // tags derived again for the clone

    // Naming itself as fallback is just a warning: the name is cleared and the shader still
    // builds.
    shader = Parse("Shader \"Test/Self\" { SubShader { Pass { } } Fallback \"Test/Self\" }");
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->fallbackName.empty());
    EXPECT_TRUE(HasMessage(errors, "can't fallback to the same shader name 'Test/Self'", 0, ShaderErrors::kWarning));

    // This global can outlive a parse; the exact match on the console text starts from an empty
    // one.
    gCurrentShaderName.clear();
    shader = Parse("Shader \"Test/Lost\" { SubShader { Pass { } } Fallback \"Test/Nowhere\" }");
    ASSERT_TRUE(shader);
    // The match is on the whole console, so the two parses above must not have printed anything.
    EXPECT_EQ(gBuildConsole, "Shader 'Test/Lost': fallback shader 'Test/Nowhere' not found\n");
}

TEST_F(RuntimeBuildTest, ReferenceCycleIsCut)
{
    // A falls back to B, which borrows a pass of A and falls back to A while A is built.
    resolver.Add("Test/B", "Shader \"Test/B\" { SubShader { Pass { Name \"B\" } } Fallback \"Test/A\" }");
    resolver.Add("Test/C", "Shader \"Test/C\" { SubShader { UsePass \"Test/A/A\" } Fallback Off }");
    // Test/A has no text in the resolver, so looking it up there gives null. C's one sub-shader
    // needs a pass of A and is dropped, which leaves C with nothing; A's second sub-shader then
    // goes as well. B keeps its own pass and loses just its fallback.
    std::unique_ptr<Shader> a = Parse(
        "Shader \"Test/A\" { SubShader { Pass { Name \"A\" } } SubShader { UsePass \"Test/C/A\" } Fallback \"Test/B\" }");
    ASSERT_TRUE(a);
    // Own sub-shader, then B's (which lost its fallback to A); the USEPASS into C found nothing.
    ASSERT_EQ(a->subShaders.size(), 2u);
    EXPECT_EQ(a->subShaders[1]->passes[0]->name, "B");
    // The mark that a shader is being built must be gone afterwards, or later references to that
    // name would be refused.
    EXPECT_FALSE(IsShaderBeingBuilt("Test/A"));
    EXPECT_LT(resolver.lookups, 10);
}

// Variants are grouped by keyword mask, in the order each mask first appears, and keep their order
// within a group: b1, a1, b2 becomes b1, b2, a1.
TEST_F(RuntimeBuildTest, VariantsKeepOrderOfFirstMask)
{
    const std::string text = R"(Shader "Test/V" { SubShader { Pass {
  Program "vp" {
    SubProgram "gles3 " { Keywords { "KW_B" } "!!GLES3 b1" }
    SubProgram "gles3 " { Keywords { "KW_A" } "!!GLES3 a1" }
    SubProgram "gles3 " { Keywords { "KW_B" } "!!GLES3 b2" }
  }
  Program "fp" { SubProgram "gles3 " { "!!GLES3 f" } }
} } })";
    std::unique_ptr<Shader> shader = Parse(text);
    ASSERT_TRUE(shader) << (errors.HasErrors() ? errors.GetErrors()[0].message : "");
    Program* vp = shader->subShaders[0]->passes[0]->GetState().programs[kProgramVertex];
    ASSERT_NE(vp, nullptr);
    ASSERT_EQ(vp->GetSubProgramCount(), 3);
    KeywordMask a = 0, b = 0;
    // Asking for the name again must give the keyword the parse used, or the masks below could not
    // match.
    EnableKeyword(a, ShaderKeywordMap::Create("KW_A"));
    EnableKeyword(b, ShaderKeywordMap::Create("KW_B"));
    EXPECT_EQ(vp->GetKeywordMask(0), b);
    EXPECT_EQ(vp->GetKeywordMask(1), b);
    EXPECT_EQ(vp->GetKeywordMask(2), a);
    EXPECT_EQ(vp->FindSubProgram(a), vp->GetSubProgram(2));
}

// Sizes round up to a multiple of 16: 20 gives 32 and 49 gives 64, while exact multiples and 0
// stay as they are.
TEST(RuntimeBuildHelpers, ConstantBufferSizes)
{
    const int cases[][2] = {{20, 32}, {32, 32}, {1, 16}, {0, 0}, {48, 48}, {49, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundConstantBufferSize(c[0]), c[1]) << c[0];
}

TEST(RuntimeBuildHelpers, ParsedChannelBindings)
{
    ParserChannelBindings parsed;
    // Source 3 feeds target 5. A target that was never bound reports -1, not source 0.
    parsed.Bind(3, 5, false, nullptr);
    ShaderChannelBindings out;
    ChannelBindingsFromParsed(out, parsed);
    EXPECT_EQ(out.GetSourceForTarget(5), 3);
    EXPECT_EQ(out.GetSourceForTarget(1), -1);
    EXPECT_EQ(out.targetMap, parsed.targetMask);
}

TEST_F(RuntimeBuildTest, NativeShadowVariantsNeedTheCapability)
{
    ParserProgram parsed;
    parsed.subPrograms.push_back(std::make_unique<ParserSubProgram>());
    parsed.subPrograms.back()->programText = "!!GLES3 shadowed";
    EnableKeyword(parsed.subPrograms.back()->keywords, ShaderKeywordMap::Create("SHADOWS_NATIVE"));

    GetDeviceCapabilities().rendererKind = 11;
    GetPassSupportCaps().nativeShadowMaps = false;
    // The program object is returned even when all its variants were skipped. It is then empty and
    // unsupported, and still has to be released.
    Program* skipped = CreateProgramFromParsed(parsed, kProgramFragment, -1, errors);
    EXPECT_EQ(skipped->GetSubProgramCount(), 0);
    EXPECT_FALSE(skipped->IsSupported());
    skipped->Release();

    // The device that draws nothing keeps every variant, native shadows or not.
    GetDeviceCapabilities().rendererKind = 4;
    Program* kept = CreateProgramFromParsed(parsed, kProgramFragment, -1, errors);
    EXPECT_EQ(kept->GetSubProgramCount(), 1);
    EXPECT_TRUE(kept->IsSupported());
    kept->Release();
}

// The first stage has no ConstantColor, the second takes it from _Tint, which shows that settings
// of one stage don't spill into another.
TEST_F(RuntimeBuildTest, TextureStagesAndUsedProperties)
{
    const std::string text = R"(Shader "Test/Stages" {
Properties { _MainTex ("Base", 2D) = "white" {} _Tint ("Tint", Color) = (1, 1, 1, 1) _Shine ("Shine", Float) = 0.5 }
SubShader { Pass {
  Material { Diffuse [_Tint] Shininess [_Shine] }
  SetTexture [_MainTex] { combine texture * primary }
  SetTexture [_MainTex] { ConstantColor [_Tint] combine previous * constant }
} } })";
    std::unique_ptr<Shader> shader = Parse(text);
    ASSERT_TRUE(shader) << (errors.HasErrors() ? errors.GetErrors()[0].message : "");
    const SubShader& sub = *shader->subShaders[0];
    const Pass& pass = *sub.passes[0];
    ASSERT_EQ(pass.stages.size(), 2u);
    const int mainTex = FastPropertyName("_MainTex").index;
    const int tint = FastPropertyName("_Tint").index;
    const int shine = FastPropertyName("_Shine").index;
    EXPECT_EQ(pass.stages[0].textureName, mainTex);
    EXPECT_EQ(pass.stages[0].hasConstantColor, 0);
    EXPECT_EQ(pass.stages[0].constantColor.x.nameID, -1);
    EXPECT_EQ(pass.stages[1].hasConstantColor, 1);
    EXPECT_EQ(pass.stages[1].constantColor.vectorNameID, tint);
    EXPECT_EQ(pass.GetState().diffuse.vectorNameID, tint);
    EXPECT_EQ(pass.GetState().shininess.nameID, shine);
    // The value stays 0 because the number comes from the property through nameID; the default 0.5
    // is not copied into the pass.
    EXPECT_EQ(pass.GetState().shininess.val, 0.0f);
    // Each name once, in the order the values are visited.
    EXPECT_EQ(sub.usedProperties, (std::vector<int>{shine, tint, mainTex}));
}

TEST(RuntimeBuildHelpers, NotedNames)
{
    std::vector<int> used;
    NotePropertyUse(used, -1);
    // As an int this is -2147483645; negative names are skipped, not just -1. The next call shows
    // that a positive one with bit 30 set is skipped as well.
    NotePropertyUse(used, static_cast<int>(0x80000003u));
    NotePropertyUse(used, 0x40000000);
    NotePropertyUse(used, 7);
    NotePropertyUse(used, 7);
    ParserVector parts(0, 0, 0, 0);
    // Just y carries a name, 9; the other parts are plain numbers and must add nothing.
    parts.y = ParserFloat(0, 9);
    NoteVectorPropertyUse(used, parts);
    EXPECT_EQ(used, (std::vector<int>{7, 9}));
}

// A GLSL text carries both stages in its vertex block; a fragment block written for Metal alone
// must not leave the OpenGL ES pass with an unsupported fragment program, and Metal keeps both.
namespace
{
class StageStubProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
// Ignores the text, so every variant handed to it gets a program and the results depend on which
// texts the build picks for the renderer.
GpuProgram* MakeStageStub(const std::string&, CreateGpuProgramOutput&)
{
    return new StageStubProgram();
}
} // namespace

TEST_F(RuntimeBuildTest, AStageOnlyOtherRenderersReadIsLeftOutWhenThePassHasProgramsForThisOne)
{
    SetGlslGpuProgramCreator(&MakeStageStub);
    SetMetalGpuProgramCreator(&MakeStageStub);
    const auto passWith = [](std::vector<const char*> vertexTexts, std::vector<const char*> fragmentTexts) {
        auto parsed = std::make_unique<ParserPass>();
        // Creates the parser program even for an empty list of texts, so both stages exist in the
        // parsed pass.
        const auto fill = [](std::unique_ptr<ParserProgram>& program, const std::vector<const char*>& texts) {
            program = std::make_unique<ParserProgram>();
            for (const char* text : texts)
            {
                program->subPrograms.push_back(std::make_unique<ParserSubProgram>());
                program->subPrograms.back()->programText = text;
            }
        };
        fill(parsed->programs[kProgramVertex], vertexTexts);
        fill(parsed->programs[kProgramFragment], fragmentTexts);
        return parsed;
    };
    // The device lives on this stack frame, so both global pointers are cleared before returning.
    // The pass is handed back with a reference that the caller releases.
    const auto build = [this](int renderer, const ParserPass& parsed) {
        RecordingGfxDevice device(renderer);
        SetGfxDevice(&device);
        SetRenderThreadGfxDevice(&device);
        GetDeviceCapabilities().rendererKind = renderer;
        Pass* pass = CreatePassFromParsed(parsed, errors, nullptr);
        SetGfxDevice(nullptr);
        SetRenderThreadGfxDevice(nullptr);
        return pass;
    };
    const std::unique_ptr<ParserPass> mixed =
        passWith({"!!GLES3 both stages", "metal_vs vertex"}, {"metal_fs fragment"});

    Pass* gles = build(kGfxRendererOpenGLES30, *mixed);
    EXPECT_FALSE(gles->GetState().hasUnsupportedProgram);
    ASSERT_NE(gles->GetState().programs[kProgramVertex], nullptr);
    EXPECT_EQ(gles->GetState().programs[kProgramVertex]->GetSubProgramCount(), 1);
    // Null, not an empty program: an empty one would count as unsupported and take the whole pass
    // with it.
    EXPECT_EQ(gles->GetState().programs[kProgramFragment], nullptr);
    gles->Release();

    // The same parsed pass is built a second time, which works because the build takes it as const
    // and leaves its texts in place.
    Pass* metal = build(kGfxRendererMetal, *mixed);
    EXPECT_FALSE(metal->GetState().hasUnsupportedProgram);
    ASSERT_NE(metal->GetState().programs[kProgramVertex], nullptr);
    ASSERT_NE(metal->GetState().programs[kProgramFragment], nullptr);
    metal->Release();

    // A pass with nothing for this renderer stays unsupported (it falls back), never becomes a
    // fixed-function pass.
    const std::unique_ptr<ParserPass> metalOnly = passWith({"metal_vs vertex"}, {"metal_fs fragment"});
    Pass* none = build(kGfxRendererOpenGLES30, *metalOnly);
    EXPECT_TRUE(none->GetState().hasUnsupportedProgram);
    none->Release();
    SetGlslGpuProgramCreator(nullptr);
    SetMetalGpuProgramCreator(nullptr);
}
