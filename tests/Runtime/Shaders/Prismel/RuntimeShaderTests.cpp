/*
 * Checks how shaders are made ready for a device: tag texts turn into queues, light modes and
 * flags, unsupported passes are taken out, a subshader is chosen by LOD and render path, and pass
 * state resolves into device descriptors. Helpers build passes and subshaders directly in memory,
 * and the usual route runs from them through RemoveUnsupportedPasses or ParseSubShaderTags to the
 * resulting fields. The fixture sends console output into one shared string that tests compare or
 * search. Property values come from local sheets or from the global sheet, which the fixture does
 * not reset, so the tests that write to it use property names of their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using namespace Prismel;

namespace
{
// Output piles up here from one hook call to the next. SetUp empties it for each test, and a table
// test that compares or searches per case has to empty it again inside its loop.
std::string gConsole;

// Formats the message as printf would and appends it. The first argument is ignored, so warnings
// and plain messages land in the same string in the order they were issued.
int CaptureConsole(int, const char* format, va_list args)
{
    // vsnprintf writes at most 1023 characters and a terminator here, so a longer message is cut
    // off rather than overrunning the buffer, and the append always finds an end.
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    gConsole += buffer;
    return 0;
}

class RuntimeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gConsole.clear();
        SetConsoleOutputHook(&CaptureConsole);
        // The removal warnings quote this name, so fixing it here lets tests compare complete
        // console lines that begin with 'Test/Shader'.
        gCurrentShaderName = "Test/Shader";
    }
    // The hook is process-wide, so without this the output of later tests would keep flowing into
    // gConsole.
    void TearDown() override { SetConsoleOutputHook(nullptr); }
};

// Makes a pass whose support is decided by a flag instead of by compiling anything. The lighting
// argument matters when there is no LightMode tag, because ParsePassTags then uses it to pick the
// mode.
Pass* MakePass(const char* name, const char* lightMode, bool supported, bool lighting = false)
{
    Pass* pass = new Pass(Pass::kNormal);
    pass->name = name;
    // A null light mode leaves the tag out altogether. That is a different case from an unknown
    // name, which is stored, reported as invalid and treated as Always.
    if (lightMode)
        pass->tags[GetTagID("LightMode")] = GetTagID(lightMode);
    // Vertex and fragment programs known to the device only by ID: the pass needs no
    // fixed-function support; a refused program makes it unsupported.
    for (int kind : {kProgramVertex, kProgramFragment})
    {
        Program* program = new Program(0, kind);
        program->SetGpuProgramID(1);
        pass->GetState().SetProgram(kind, program);
        program->Release();
    }
    // The field has the opposite sense of the argument: supported stores 0, unsupported stores 1.
    pass->GetState().hasUnsupportedProgram = supported ? 0 : 1;
    pass->GetState().lighting = lighting ? 1 : 0;
    return pass;
}

// The console without the per-pass reason lines of the support test.
std::string RemovalLines()
{
    std::string kept;
    size_t start = 0;
    while (start < gConsole.size())
    {
        // Searches from the start of the current line. The end is moved past the newline so that
        // kept lines retain it, and a last line without one runs to the end of the text. Either
        // way end is greater than start, so the loop advances and finishes.
        size_t end = gConsole.find('\n', start);
        end = end == std::string::npos ? gConsole.size() : end + 1;
        const std::string line = gConsole.substr(start, end - start);
        if (line.find("shader state not supported") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

// Adds the passes in the order given, so a position in the argument list is the pass index that
// tests expect before any removal.
SubShader* MakeSubShader(std::vector<Pass*> passes, int lod = 0)
{
    SubShader* sub = new SubShader();
    for (Pass* pass : passes)
        sub->AddPass(pass);
    sub->lod = lod;
    return sub;
}

// Walks the whole pass list and not just the first passCount entries, so passes that were set
// aside behind the drawn ones show up as well.
std::vector<std::string> PassNames(const SubShader& sub)
{
    std::vector<std::string> names;
    for (const Pass* pass : sub.passes)
        names.push_back(pass->name);
    return names;
}

// Sets the one capability that selects between the two removal policies and leaves the rest at the
// defaults of PassSupportCaps.
PassSupportCaps Caps(bool fixedFunction)
{
    PassSupportCaps caps;
    caps.fixedFunctionPasses = fixedFunction;
    return caps;
}
}

TEST(RuntimeTags, QueueTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    };
    // Base names match in any letter case and the offset is added to the base: AlphaTest is 2450,
    // so "AlphaTest 5" gives 2455, with a space accepted in place of a sign. Text after the digits
    // is ignored, but a name that runs on into letters, or a sign with no digits, is refused.
    const Case cases[] = {
        {"Geometry+1", true, 2001},
        {"transparent-1", true, 2999},
        {"Overlay", true, 4000},
        {"AlphaTest 5", true, 2455},
        {"background", true, 1000},
        {"Geometry+5xyz", true, 2005},
        {"GeometryLast", false, 0},
        {"Geometry+", false, 0},
        {"Opaque", false, 0},
        {"", false, 0},
        // Offsets saturate instead of wrapping.
        {"Overlay+2147483647", true, INT_MAX},
        {"Background-99999999999999999999", true, INT_MIN},
    };
    for (const Case& c : cases)
    {
        // A value that no case expects. A refused text must leave the output untouched, so -7 has
        // to survive the call.
        int queue = -7;
        EXPECT_EQ(ParseQueueTag(c.text, queue), c.ok) << c.text;
        EXPECT_EQ(queue, c.ok ? c.queue : -7) << c.text;
    }
}

// Both directions report failure through the result, -1 for an unknown name and null for an index
// without a name. The whole name must match: "Forward" does not find ForwardBase.
TEST(RuntimeTags, LightModeNames)
{
    EXPECT_EQ(FindPassLightMode("forwardbase"), kPassForwardBase);
    EXPECT_EQ(FindPassLightMode("ShadowCollector"), kPassShadowCollector);
    EXPECT_EQ(FindPassLightMode("Forward"), -1);
    EXPECT_STREQ(GetPassLightModeName(kPassVertexLMRGBM), "VERTEXLMRGBM");
    EXPECT_EQ(GetPassLightModeName(10), nullptr);
}

TEST_F(RuntimeShaderTest, PassTags)
{
    struct Case
    {
        const char* lightMode;
        bool lighting;
        int expected;
    };
    // Without a tag, lighting selects Vertex and no lighting selects Always. A valid tag wins over
    // lighting, as "FORWARDBASE" with lighting on still gives 4, and an unknown tag falls back to
    // Always.
    const Case cases[] = {
        {nullptr, true, kPassVertex},  {nullptr, false, kPassAlways},    {"ForwardBase", false, 4},
        {"FORWARDBASE", true, 4},      {"Forward", false, kPassAlways}, {"shadowcaster", false, 8},
    };
    for (const Case& c : cases)
    {
        Pass* pass = MakePass("P", c.lightMode, true, c.lighting);
        EXPECT_EQ(ParsePassTags(*pass), c.expected);
        // The light mode sits in the upper 16 bits and the option bits in the lower ones, so
        // ForwardBase without options is stored as 4 << 16.
        EXPECT_EQ(pass->lightModeAndOptions >> 16, static_cast<uint32_t>(c.expected));
        pass->Release();
    }
    // Searched and not compared, because the string holds the output of the whole loop above.
    EXPECT_NE(gConsole.find("Invalid lightMode: Forward"), std::string::npos) << gConsole;

    Pass* pass = MakePass("P", nullptr, true);
    // The value is written in lower case and still sets option bit 0, since tag IDs do not depend
    // on letter case.
    pass->tags[GetTagID("RequireOptions")] = GetTagID("softvegetation");
    ParsePassTags(*pass);
    EXPECT_EQ(pass->lightModeAndOptions & 1u, 1u);
    pass->Release();
}

// An unsupported shadow caster does not make the subshader unusable. It is moved to the end of the
// list and left out of passCount: {CASTER, BASE} becomes {BASE, CASTER} with a count of 1.
TEST_F(RuntimeShaderTest, UnsupportedShadowPassMovesBehindDrawnPasses)
{
    SubShader* sub = MakeSubShader({MakePass("CASTER", "ShadowCaster", false), MakePass("BASE", "ForwardBase", true)});
    EXPECT_TRUE(RemoveUnsupportedPasses(*sub, nullptr, Caps(false)));
    EXPECT_EQ(PassNames(*sub), (std::vector<std::string>{"BASE", "CASTER"}));
    EXPECT_EQ(sub->passCount, 1);
    // Tags are parsed after the removal because they record pass indices. BASE has moved from 1 to
    // 0 by now, and an index taken earlier would point at the wrong pass.
    ParseSubShaderTags(*sub);
    EXPECT_EQ(sub->shadowCasterPass, -1);
    EXPECT_EQ(sub->FindPassWithLightMode(kPassForwardBase), 0);
    EXPECT_EQ(gConsole, "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'CASTER' shader state not supported\n");

    Shader shader;
    shader.subShaders.push_back(sub);
    // The caster is still in the list, but the lookup must not hand out a pass that lies beyond
    // the drawn ones.
    EXPECT_EQ(FindPassWithLightMode(shader, kPassShadowCaster), nullptr);
}

TEST_F(RuntimeShaderTest, PassRemoval)
{
    // The field left lists the names expected in the pass list afterwards, in order. The field
    // console is the complete removal output, so an unexpected extra line fails the case too.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, bool>> passes; // light mode, supported
        bool fixedFunction;
        bool usable;
        std::vector<std::string> left;
        bool shadowOnly;
        const char* console;
    };
    // Without fixed function, unsupported passes are removed one by one. The subshader stays
    // usable if only shadow passes are left, but not if ordinary passes survive beside a removed
    // one or if nothing is left. With fixed function, an unsupported VertexLMRGBM pass is dropped
    // silently, while another unsupported pass refuses the subshader and leaves its list intact.
    // An empty subshader counts as usable.
    const Case cases[] = {
        {"no passes", {}, false, true, {}, false, ""},
        {"all supported", {{"ForwardBase", true}, {nullptr, true}}, false, true, {"P0", "P1"}, false, ""},
        {"shadow passes left",
         {{"ForwardBase", false}, {"ShadowCaster", true}},
         false,
         true,
         {"P1"},
         true,
         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P0' removed.\n"},
        {"has unsupported passes",
         {{nullptr, true}, {"ForwardBase", false}, {nullptr, true}},
         false,
         false,
         {"P0", "P2"},
         false,
         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P1' removed.\n"
         "WARNING: Shader Unsupported: 'Test/Shader' - Has unsupported passes\n"},
        {"all removed",
         {{nullptr, false}},
         false,
         false,
         {},
         false,
         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P0' removed.\n"
         "WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n"},
        {"fixed function drops VertexLMRGBM", {{"vertexlmrgbm", false}, {"Vertex", true}}, true, true, {"P1"}, false, ""},
        {"fixed function refuses others", {{"Vertex", true}, {"VertexLM", false}}, true, false, {"P0", "P1"}, false, ""},
    };
    for (const Case& c : cases)
    {
        gConsole.clear();
        std::vector<Pass*> passes;
        // Passes are named P0, P1 and so on by their original position, so the surviving names and
        // the warnings tell which ones were removed.
        for (size_t i = 0; i < c.passes.size(); ++i)
            passes.push_back(MakePass(("P" + std::to_string(i)).c_str(), c.passes[i].first, c.passes[i].second));
        SubShader* sub = MakeSubShader(passes);
        EXPECT_EQ(RemoveUnsupportedPasses(*sub, nullptr, Caps(c.fixedFunction)), c.usable) << c.what;
        EXPECT_EQ(PassNames(*sub), c.left) << c.what;
        EXPECT_EQ(sub->shadowPassesOnly != 0, c.shadowOnly) << c.what;
        EXPECT_EQ(RemovalLines(), c.console) << c.what;
        delete sub;
    }
}

TEST_F(RuntimeShaderTest, NoProgramsWithoutFixedFunction)
{
    Pass* pass = MakePass("BASE", nullptr, true);
    // Takes away the programs MakePass attached. The pass was marked as supported, so the refusal
    // below can only come from its having no programs while fixed function is off.
    pass->GetState().ReleasePrograms();
    SubShader* sub = MakeSubShader({pass});
    EXPECT_FALSE(RemoveUnsupportedPasses(*sub, nullptr, Caps(false)));
    EXPECT_NE(gConsole.find("Unsupported: 'Test/Shader' - Pass 'BASE' has no shader programs (Fixed-Function not "
                            "supported)\n"),
              std::string::npos)
        << gConsole;
    delete sub;
}

// The support test reads the blend of the first entry, made against the global sheet when the pass
// is built; a material's own value, or a later global one, does not keep or remove the pass.
TEST_F(RuntimeShaderTest, BlendSupport)
{
    FastPropertyName factor("_RuntimeBlendFactor");
    // Fixed function is allowed, so that missing programs are no reason to refuse these states.
    // Colour factors and logic operations are switched off, which leaves the blend as the thing
    // being judged.
    PassSupportCaps caps = Caps(true);
    caps.blendColorFactors = false;
    caps.blendLogicOps = false;
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    PropertySheet& global = GetGlobalProperties();
    const struct
    {
        float globalAtBuild;
        bool supported;
    } cases[] = {
        {3.7f, false}, // SrcColor after truncation
        {12.7f, true}, // clamped to 10
        {1.0f, true},
    };
    for (const auto& c : cases)
    {
        PassStateBlock state;
        // A ParserFloat with a property index takes its value from that property, so the constant
        // 0 plays no part in the result.
        state.srcBlend = ParserFloat(0, factor.index);
        // Must come before CreateStateObjects, which resolves the first entry against the global
        // sheet as it is at that moment.
        global.SetFloat(factor.index, c.globalAtBuild);
        ASSERT_NE(state.CreateStateObjects(0, nullptr), nullptr);
        // Changes the global value to one that would give the opposite answer: 3 after a supported
        // build, 1 after an unsupported one. A support test that read the current value would
        // therefore fail in each case.
        global.SetFloat(factor.index, c.supported ? 3.0f : 1.0f);
        EXPECT_EQ(state.IsSupported(caps), c.supported) << c.globalAtBuild;
    }
    // The device is a local object, so the global pointer to it has to be cleared before the
    // function ends.
    SetGfxDevice(nullptr);

    // Without a device no entry exists yet: the values resolve as the first entry's would.
    global.SetFloat(factor.index, 3.0f);
    PassStateBlock unbuilt;
    unbuilt.srcBlend = ParserFloat(0, factor.index);
    EXPECT_FALSE(unbuilt.IsSupported(caps));
    global.SetFloat(factor.index, 1.0f);

    // The value 15 needs the logic capability only as the colour operation. It passes in
    // blendOpAlpha while the capability is off, and is refused in blendOp until the capability is
    // switched on.
    PassStateBlock logic;
    logic.blendOpAlpha = ParserFloat(15);
    EXPECT_TRUE(logic.IsSupported(caps));
    logic.blendOp = ParserFloat(15);
    EXPECT_FALSE(logic.IsSupported(caps));
    caps.blendLogicOps = true;
    EXPECT_TRUE(logic.IsSupported(caps));
}

// Removing unsupported passes judges a pass by the blend it draws with by default, not by the
// shader's default sheet.
TEST_F(RuntimeShaderTest, PassRemovalReadsTheFirstEntryNotTheDefaultSheet)
{
    FastPropertyName factor("_RuntimeRemovalBlend");
    PassSupportCaps caps = Caps(false);
    caps.blendColorFactors = false;
    Pass* pass = MakePass("BLENDED", nullptr, true);
    pass->GetState().srcBlend = ParserFloat(0, factor.index);
    // The first entry is built with 1, which this device supports. The default sheet later gets 3,
    // which it does not, so the two sources disagree and the result shows which one was read.
    GetGlobalProperties().SetFloat(factor.index, 1.0f);
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    ASSERT_NE(pass->GetState().CreateStateObjects(0, nullptr), nullptr);
    SetGfxDevice(nullptr); // the support test makes no combiners without a device
    PropertySheet defaults;
    defaults.SetFloat(factor.index, 3.0f); // SrcColor, which the device lacks
    SubShader* sub = MakeSubShader({pass});
    // A true result with the pass still in the list means the entry's factor of 1 was used.
    // Reading the default sheet would have removed the only pass.
    EXPECT_TRUE(RemoveUnsupportedPasses(*sub, &defaults, caps));
    EXPECT_EQ(sub->passes.size(), 1u);
    delete sub;
}

TEST_F(RuntimeShaderTest, VolumeStagesNeedDeviceVolumeTextures)
{
    FastPropertyName volume("_RuntimeVolumeTex");
    FastPropertyName flat("_RuntimeFlatTex");
    PropertySheet sheet;
    // Both environments get the same texture ID, so the dimension is all that distinguishes the
    // two properties.
    for (const auto& [name, dimension] :
         {std::pair(volume.index, int(kTexDim3D)), std::pair(flat.index, int(kTexDim2D))})
    {
        TexEnv* environment = sheet.GetOrCreateTexEnv(name);
        environment->textureID = 7;
        environment->dimension = dimension;
    }
    // This is a reference to the capabilities shared by the process, not a copy, which is why the
    // old value is saved and put back at the end.
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool saved = caps.volumeTextures;

    struct Case
    {
        int textureName;
        bool volumeTextures;
        bool supported;
    };
    const Case cases[] = {
        {volume.index, false, false},
        {volume.index, true, true},
        {flat.index, false, true},
    };
    for (const Case& c : cases)
    {
        gConsole.clear();
        caps.volumeTextures = c.volumeTextures;
        // The answer for 3D textures follows the flag, while cube textures are supported in both
        // settings.
        EXPECT_EQ(IsTexEnvDimensionSupported(kTexDim3D), c.volumeTextures);
        EXPECT_TRUE(IsTexEnvDimensionSupported(kTexDimCube));
        Pass* pass = MakePass("STAGES", nullptr, true);
        TextureStage stage;
        // The stage only names a property. Its dimension is found through the sheet passed to the
        // support test, so the same stage setup passes or fails depending on what that sheet
        // holds.
        stage.textureName = c.textureName;
        pass->stages.push_back(stage);
        EXPECT_EQ(Pass::TestSupportAndCreateCombiners(*pass, Caps(true), &sheet), c.supported)
            << c.textureName << " " << c.volumeTextures;
        EXPECT_EQ(gConsole.find("Invalid texture combiner") != std::string::npos, !c.supported) << gConsole;
        pass->Release();
    }
    // Reached even after a failed check, since EXPECT does not leave the function. An ASSERT
    // inside the loop would skip this and leave the changed flag to later tests.
    caps.volumeTextures = saved;
}

TEST_F(RuntimeShaderTest, SubShaderTags)
{
    SubShader* always = MakeSubShader({MakePass("A", nullptr, true), MakePass("B", "Always", true)});
    always->tags[GetTagID("Queue")] = GetTagID("Nowhere");
    always->tags[GetTagID("ForceNoShadowCasting")] = GetTagID("TRUE");
    ParseSubShaderTags(*always);
    // Pass A has no tag and no lighting, so it counts as Always just like B. Together they set
    // bits 0 and 2, which makes 5.
    EXPECT_EQ(always->lightModeFlags, 5u);
    // An unknown queue name is reported and leaves the queue at -1, meaning none was set.
    EXPECT_EQ(always->queue, -1);
    EXPECT_EQ(always->castsShadows, 0);
    EXPECT_NE(gConsole.find("Undefined Queue: 'Nowhere'"), std::string::npos) << gConsole;

    SubShader* lit = MakeSubShader({MakePass("V", "Vertex", true), MakePass("F", "ForwardAdd", true),
                                    MakePass("C", "ShadowCollector", true), MakePass("D", "PrePassFinal", true)});
    // The presence of this tag on the ForwardAdd pass is enough to set forwardAddShadows: the
    // value "x" is no yes or no word.
    lit->passes[1]->tags[GetTagID("ShadowSupport")] = GetTagID("x");
    lit->tags[GetTagID("Queue")] = GetTagID("Transparent+10");
    ParseSubShaderTags(*lit);
    EXPECT_EQ(lit->lightModeFlags, 9u);
    EXPECT_EQ(lit->hasForwardAddPass, 1);
    EXPECT_EQ(lit->forwardAddShadows, 1);
    // This is an index into the pass list, where C is the third pass.
    EXPECT_EQ(lit->shadowCollectorPass, 2);
    EXPECT_EQ(lit->queue, 3010);

    // The clone shares the pass objects, so their count rises to 2, but it does not take over the
    // parsed results. Its flags and queue start at 0 and -1, and it needs a ParseSubShaderTags
    // call of its own.
    SubShader* clone = SubShader::Clone(*lit);
    EXPECT_EQ(clone->passes[0]->GetRefCount(), 2);
    EXPECT_EQ(clone->lightModeFlags, 0u);
    EXPECT_EQ(clone->queue, -1);
    delete clone;
    EXPECT_EQ(lit->passes[0]->GetRefCount(), 1);
    delete lit;
    delete always;
}

TEST_F(RuntimeShaderTest, SubShaderChoiceByLODAndPath)
{
    Shader shader;
    shader.subShaders.push_back(MakeSubShader({MakePass("X", "ForwardBase", true)}, 300));
    shader.subShaders.push_back(MakeSubShader({MakePass("Y1", "Vertex", true), MakePass("Y2", "ForwardBase", true)}, 200));
    shader.subShaders.push_back(MakeSubShader({MakePass("Z", "PrePassBase", true)}, 100));
    // The tags have to be in place before SetMaximumLOD, because the queue and projector flag
    // checked below are ready once it returns, with no parsing call in this test.
    shader.subShaders[0]->tags[GetTagID("Queue")] = GetTagID("Overlay");
    shader.subShaders[1]->tags[GetTagID("Queue")] = GetTagID("AlphaTest");
    shader.subShaders[1]->tags[GetTagID("IgnoreProjector")] = GetTagID("True");

    // A limit of 250 rules out the subshader with LOD 300, so index 1 becomes active. It has both
    // a Vertex and a ForwardBase pass and therefore fills path slots 0 and 2. Subshader 2 also
    // qualifies, but its lone PrePassBase pass leaves slot 1 at -1.
    shader.SetMaximumLOD(250);
    EXPECT_EQ(shader.activeSubShader, 1);
    EXPECT_EQ(shader.pathSubShaders[0], 1);
    EXPECT_EQ(shader.pathSubShaders[1], -1);
    EXPECT_EQ(shader.pathSubShaders[2], 1);
    EXPECT_EQ(shader.pathSubShaders[3], -1);
    EXPECT_EQ(shader.renderQueue, 2450);
    EXPECT_TRUE(shader.ignoreProjector);
    EXPECT_EQ(shader.GetSubShaderQueue(0), 4000);
    // Subshader 2 has no Queue tag and answers 2450, the same as the shader's own renderQueue.
    EXPECT_EQ(shader.GetSubShaderQueue(2), 2450);

    // No subshader has an LOD of 50 or less. The first one still becomes active and supplies the
    // queue, 4000, but no path slot is filled.
    shader.SetMaximumLOD(50);
    EXPECT_EQ(shader.activeSubShader, 0);
    for (int slot : shader.pathSubShaders)
        EXPECT_EQ(slot, -1);
    EXPECT_EQ(shader.renderQueue, 4000);
    EXPECT_FALSE(shader.ignoreProjector);

    shader.SetMaximumLOD(-1); // the global maximum: everything qualifies
    EXPECT_EQ(shader.activeSubShader, 0);
    // Subshader 0 has only a ForwardBase pass, so slot 0 goes to subshader 1, the first with a
    // Vertex pass, while slot 2 now goes to subshader 0.
    EXPECT_EQ(shader.pathSubShaders[0], 1);
    EXPECT_EQ(shader.pathSubShaders[2], 0);
    EXPECT_EQ(shader.pathSubShaders[3], -1);

    // The result is the ID of the tag's value and not a subshader index. With 0 the tag is found
    // although the active subshader lacks it, and with 1 the answer is -1.
    EXPECT_EQ(shader.FindSubShaderByTag(GetTagID("IGNOREPROJECTOR"), 0), GetTagID("true"));
    EXPECT_EQ(shader.FindSubShaderByTag(GetTagID("IGNOREPROJECTOR"), 1), -1);
}

TEST_F(RuntimeShaderTest, SubShaderIndexWithTagValue)
{
    Shader shader;
    for (const char* value : {"Opaque", "Transparent", "Opaque"})
    {
        shader.subShaders.push_back(MakeSubShader({MakePass("P", "ForwardBase", true)}));
        shader.subShaders.back()->tags[GetTagID("RenderType")] = GetTagID(value);
    }
    shader.subShaders[2]->tags[GetTagID("Extra")] = GetTagID("Opaque");
    struct Case
    {
        const char* name;
        const char* value;
        int index;
    };
    // Name and value must match on the same tag. "Opaque" under Extra gives 2 even though
    // subshader 0 has that value under RenderType, and among equal matches the lowest index wins.
    const Case cases[] = {
        {"RenderType", "Opaque", 0},      {"RenderType", "Transparent", 1}, {"RenderType", "Cutout", -1},
        {"Extra", "Opaque", 2},           {"Missing", "Opaque", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shader.FindSubShaderIndexWithTagValue(GetTagID(c.name), GetTagID(c.value)), c.index)
            << c.name << " = " << c.value;
}

TEST_F(RuntimeShaderTest, PassSharingAndDependencies)
{
    SubShader* sub = MakeSubShader({MakePass("A", nullptr, true), MakePass("B", nullptr, true), MakePass("A", nullptr, true)});
    std::vector<Pass*> found;
    sub->CollectPassesByName("A", found);
    // Pass names are case-sensitive, unlike tags, so this call finds nothing. It also leaves the
    // two earlier results in the vector.
    sub->CollectPassesByName("a", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], sub->passes[0]);
    EXPECT_EQ(found[1], sub->passes[2]);
    SubShader* other = MakeSubShader(found);
    other->InsertPassFirst(sub->passes[1]);
    EXPECT_EQ(other->passCount, 3);
    // B now belongs to both subshaders, one reference for each, so deleting one of them leaves the
    // pass alive for the other.
    EXPECT_EQ(sub->passes[1]->GetRefCount(), 2);
    delete other;
    delete sub;

    Shader shader;
    // With a repeated name the first entry answers, and the lookup is case-sensitive.
    shader.dependencies = {{"BaseMap", "Hidden/Base"}, {"BaseMap", "Hidden/Other"}};
    ASSERT_NE(shader.FindDependency("BaseMap"), nullptr);
    EXPECT_EQ(*shader.FindDependency("BaseMap"), "Hidden/Base");
    EXPECT_EQ(shader.FindDependency("basemap"), nullptr);
}

TEST_F(RuntimeShaderTest, StateDescriptors)
{
    FastPropertyName cutoff("_RuntimeCutoff");
    PropertySheet sheet;
    sheet.SetFloat(cutoff.index, 12.7f);
    PassStateBlock state;
    state.srcBlend = ParserFloat(0, cutoff.index);
    state.offsetUnits = ParserFloat(-2.9f);
    state.offsetFactor = ParserFloat(1.5f);
    state.colorMask = ParserFloat(99);
    state.zTest = ParserFloat(-3);
    PassStateBlock::StateEntry entry;
    state.ResolveDescriptors(&sheet, entry);
    // Integer fields are truncated toward zero and then clamped to their range: 12.7 becomes 12
    // and then 10, a mask of 99 becomes 15, a depth test of -3 becomes 0. Units of -2.9 become -2,
    // while the slope factor remains a float.
    EXPECT_EQ(entry.blend.srcBlend, 10);
    EXPECT_EQ(entry.blend.renderTargetWriteMask, 15);
    EXPECT_EQ(entry.depth.depthFunc, 0);
    EXPECT_EQ(entry.raster.depthBias, -2);
    EXPECT_FLOAT_EQ(entry.raster.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(entry.stencil.stencilEnable, 0);
    EXPECT_EQ(entry.stencil.readMask, 255);
    EXPECT_EQ(entry.stencil.writeMask, 255);
}

TEST_F(RuntimeShaderTest, StencilGroupsByCull)
{
    struct Case
    {
        int cull;
        bool frontUsesBoth;
        bool backUsesBoth;
    };
    // Group 0 of the stencil values applies to both faces, but a culled face does not receive it.
    // With cull 1 only the back descriptor gets function 3 and operation 2, with cull 2 only the
    // front, and the other side reads 8 and 0.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        PassStateBlock state;
        state.cull = ParserFloat(static_cast<float>(c.cull));
        state.stencil[0][0] = ParserFloat(3); // Equal
        state.stencil[0][1] = ParserFloat(2); // Replace
        // Only the low eight bits are kept, so 0x1F0 becomes 0xF0.
        state.stencilReadMask = ParserFloat(0x1F0);
        PassStateBlock::StateEntry entry;
        state.ResolveDescriptors(nullptr, entry);
        EXPECT_EQ(entry.stencil.stencilEnable, 1);
        EXPECT_EQ(entry.stencil.readMask, 0xF0);
        EXPECT_EQ(entry.stencil.stencilFuncFront, c.frontUsesBoth ? 3 : 8) << c.cull;
        EXPECT_EQ(entry.stencil.stencilPassOpFront, c.frontUsesBoth ? 2 : 0) << c.cull;
        EXPECT_EQ(entry.stencil.stencilFuncBack, c.backUsesBoth ? 3 : 8) << c.cull;
        EXPECT_EQ(entry.stencil.stencilPassOpBack, c.backUsesBoth ? 2 : 0) << c.cull;
    }
}

TEST_F(RuntimeShaderTest, StatePropertiesCollected)
{
    FastPropertyName inDefaults("_RuntimeInDefaults"), globalOnly("_RuntimeGlobalOnly");
    PropertySheet defaults;
    defaults.SetFloat(inDefaults.index, 1);
    PassStateBlock state;
    state.srcBlend = ParserFloat(0, inDefaults.index);
    state.destBlend = ParserFloat(0, inDefaults.index);
    state.zTest = ParserFloat(0, static_cast<int>(0x40000001u)); // device built-in: skipped
    // The name is already in the shader's list, so collecting must not add it a second time. It is
    // also used by two state values, yet appears once in stateProperties.
    std::vector<int> shaderNames = {inDefaults.index};
    state.CollectStateProperties(&defaults, shaderNames);
    EXPECT_EQ(state.stateProperties, (std::vector<int>{inDefaults.index}));
    EXPECT_EQ(state.needsPerValue, 0);
    EXPECT_EQ(shaderNames.size(), 1u);

    state.stencil[2][1] = ParserFloat(0, globalOnly.index);
    state.CollectStateProperties(&defaults, shaderNames);
    // A property that the default sheet lacks switches needsPerValue on. Its name goes to the end
    // of the shader's list, behind the one already there.
    EXPECT_EQ(state.needsPerValue, 1);
    EXPECT_EQ(shaderNames, (std::vector<int>{inDefaults.index, globalOnly.index}));
}
