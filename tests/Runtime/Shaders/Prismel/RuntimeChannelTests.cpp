/*
 * Checks how a pass decides which mesh channels feed which vertex inputs, and how the hash over
 * its parameter values is formed. A test gives a pass render state, texture stages or programs,
 * puts texture environments in its own sheet or in the global one, and calls
 * Pass::ResolveChannels, which writes the bindings into the pass and returns a mask of sources.
 * The loading test reaches the same result through ParseShader. The global sheet is shared by the
 * tests, so the fixture empties it after each one.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/TexEnv.h"

using namespace Prismel;

namespace
{
// Binding inputs: 1 VERTEX, 2 COLOR, 3 NORMAL, 4 TEXCOORD (all units), 5 and up TEXCOORD0...
enum
{
    kVertexIn = 1,
    kColorIn = 2,
    kNormalIn = 3,
    kAllUnitsIn = 4,
    kUnit0In = 5,
};

class AlwaysRunsProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// A program of the kind with one variant whose parameters the caller fills.
Program* MakeProgramWithParameters(int kind, GpuProgramParameters*& params)
{
    SubProgram* sub = new SubProgram(new AlwaysRunsProgram());
    sub->CreateParameterSets(false);
    // params points at set 0 of the variant, so it is usable only while the program lives; the set
    // has to be created first.
    params = sub->GetParameters(0);
    Program* program = new Program(1, kind);
    program->AddSubProgram(sub, 0);
    // The caller receives the creating reference and has to Release it once a pass's state has
    // taken the program with SetProgram.
    return program;
}

// Takes over the reference it is given, without adding one, and releases it at the end of the
// scope, also when an ASSERT returns early. Copying is deleted because two holders would release
// the same reference twice.
struct PassHolder
{
    explicit PassHolder(Pass* held = new Pass(Pass::kNormal)) : pass(held) {}
    PassHolder(const PassHolder&) = delete;
    PassHolder& operator=(const PassHolder&) = delete;
    ~PassHolder() { pass->Release(); }
    Pass* pass;
};

int StageName(int i)
{
    return FastPropertyName(("_ChannelTex" + std::to_string(i)).c_str()).index;
}

class RuntimeChannelTest : public ::testing::Test
{
protected:
    void TearDown() override { GetGlobalProperties().Clear(); }
};
}

TEST_F(RuntimeChannelTest, BuiltBindingsFollowLightingColourMaterialAndTexGen)
{
    // -1: the stage's texture has no environment in any sheet.
    struct Case
    {
        const char* name;
        bool lighting;
        int colorMaterial;
        std::vector<int> texGens;
        // Inputs left out of this map must come back as -1, so a binding too many fails as well as
        // one too few.
        std::map<int, int> bound; // input -> source
        uint32_t sources;
    };
    const int V = kShaderChannelVertex, N = kShaderChannelNormal, C = kShaderChannelColor,
              UV = kShaderChannelTexCoord0;
    // Entry i of texGens is stage i's mode. With {2, -1} stage 0 generates its coordinates and
    // binds nothing, while stage 1 has no environment and still reads the mesh's coordinate at
    // input 5 + 1 = 6. Mode 3 keeps the coordinate of its unit, unlike mode 2; modes 1, 4 and 5
    // bind the normal in its place.
    const Case cases[] = {
        {"nothing", false, 0, {}, {{kVertexIn, V}}, 1u << V},
        {"lighting", true, 0, {}, {{kVertexIn, V}, {kNormalIn, N}}, 1u << V | 1u << N},
        {"colour material", false, 1, {}, {{kVertexIn, V}, {kColorIn, C}}, 1u << V | 1u << C},
        {"plain and cube reflect", false, 0, {0, 4}, {{kVertexIn, V}, {kUnit0In, UV}, {kNormalIn, N}},
         1u << V | 1u << N | 1u << UV},
        {"object linear, then none", false, 0, {2, -1}, {{kVertexIn, V}, {kUnit0In + 1, UV}}, 1u << V | 1u << UV},
        {"eye linear and sphere map", false, 0, {3, 1}, {{kVertexIn, V}, {kUnit0In, UV}, {kNormalIn, N}},
         1u << V | 1u << N | 1u << UV},
        {"cube normal", false, 0, {5}, {{kVertexIn, V}, {kNormalIn, N}}, 1u << V | 1u << N},
    };
    for (const Case& c : cases)
    {
        PassHolder holder;
        Pass& pass = *holder.pass;
        pass.GetState().lighting = c.lighting;
        pass.GetState().colorMaterial = c.colorMaterial;
        PropertySheet sheet;
        for (size_t i = 0; i < c.texGens.size(); ++i)
        {
            TextureStage stage;
            stage.textureName = StageName(static_cast<int>(i));
            pass.stages.push_back(stage);
            if (c.texGens[i] >= 0)
                sheet.GetOrCreateTexEnv(stage.textureName)->texGen = c.texGens[i];
        }
        EXPECT_EQ(Pass::ResolveChannels(pass, &sheet), c.sources) << c.name;
        for (int input = 1; input < kVertexCompTargetCount; ++input)
        {
            auto it = c.bound.find(input);
            EXPECT_EQ(pass.channels.GetSourceForTarget(input), it == c.bound.end() ? -1 : it->second)
                << c.name << ", input " << input;
        }
    }
}

TEST_F(RuntimeChannelTest, TexGenIsFoundInTheGlobalSheetToo)
{
    PassHolder holder;
    TextureStage stage;
    stage.textureName = StageName(0);
    holder.pass->stages.push_back(stage);
    GetGlobalProperties().GetOrCreateTexEnv(stage.textureName)->texGen = kTexGenCubeReflect;
    PropertySheet sheet;
    Pass::ResolveChannels(*holder.pass, &sheet);
    EXPECT_EQ(holder.pass->channels.GetSourceForTarget(kNormalIn), kShaderChannelNormal);
    EXPECT_EQ(holder.pass->channels.GetSourceForTarget(kUnit0In), -1);
}

// A built-in name takes the device's environment as it is, with or without a texture.
TEST_F(RuntimeChannelTest, TexGenOfABuiltinNameIsTheDevicesEvenWithoutATexture)
{
    TexEnv deviceEnvs[BuiltinShaderParams::kTexEnvCount];
    BuiltinValueTables tables;
    tables.texEnvs = deviceEnvs;
    SetBuiltinValueTables(tables);
    const int builtin = FastPropertyName(GetBuiltinTexEnvParamName(0)).index;
    ASSERT_NE(static_cast<uint32_t>(builtin) & FastPropertyName::kTagMask, 0u);
    // Set after the tables were installed: they refer to this array, so ResolveChannels sees the
    // change without their being installed again.
    deviceEnvs[0].texGen = kTexGenCubeReflect;
    PassHolder holder;
    TextureStage stage;
    stage.textureName = builtin;
    holder.pass->stages.push_back(stage);
    PropertySheet sheet;
    Pass::ResolveChannels(*holder.pass, &sheet);
    EXPECT_EQ(holder.pass->channels.GetSourceForTarget(kNormalIn), kShaderChannelNormal);
    EXPECT_EQ(holder.pass->channels.GetSourceForTarget(kUnit0In), -1);
    // Takes the local array out of the device tables before it goes out of scope, so that later
    // lookups do not read a dead array.
    SetBuiltinValueTables(BuiltinValueTables());
}

TEST_F(RuntimeChannelTest, GivenBindingsSpreadTheAllUnitsSourceOverPlainStagesOfTheSheet)
{
    PassHolder holder;
    Pass& pass = *holder.pass;
    // With a binding given, ResolveChannels works from it instead of deriving everything from the
    // stages: the cube-reflect stage below gets no normal.
    pass.channels.Bind(kShaderChannelTexCoord0, kAllUnitsIn);
    PropertySheet sheet;
    // Modes 0 and 4 in the sheet; the third stage's plain environment is only global.
    for (int i = 0; i < 3; ++i)
    {
        TextureStage stage;
        stage.textureName = StageName(i);
        pass.stages.push_back(stage);
    }
    // Only stage 0 meets both conditions, mode 0 and an environment in the sheet handed in. Stage
    // 1 fails on the mode and stage 2 on the sheet, so the all-units source reaches input 5 but
    // not 6 or 7.
    sheet.GetOrCreateTexEnv(StageName(0))->texGen = kTexGenDisabled;
    sheet.GetOrCreateTexEnv(StageName(1))->texGen = kTexGenCubeReflect;
    GetGlobalProperties().GetOrCreateTexEnv(StageName(2))->texGen = kTexGenDisabled;
    Pass::ResolveChannels(pass, &sheet);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In), kShaderChannelTexCoord0);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In + 1), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In + 2), -1);
    // The all-units input is used up by the spreading and does not stay bound next to the single
    // units.
    EXPECT_EQ(pass.channels.GetSourceForTarget(kAllUnitsIn), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kNormalIn), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kVertexIn), kShaderChannelVertex);
}

TEST_F(RuntimeChannelTest, GivenBindingsWithAVertexProgramOnlyLoseTheAllUnitsInput)
{
    PassHolder holder;
    Pass& pass = *holder.pass;
    GpuProgramParameters* params = nullptr;
    Program* vertex = MakeProgramWithParameters(kProgramVertex, params);
    // Bound before SetProgram, whose returned mask goes into extraSourceMask and brings the
    // tangent into the pass's sources.
    vertex->GetSubProgram(0)->GetChannels().Bind(kShaderChannelTangent, 7);
    pass.extraSourceMask |= pass.GetState().SetProgram(kProgramVertex, vertex);
    vertex->Release();
    // This source stays in the returned mask although its only input is dropped; with a vertex
    // program neither the units nor position are filled in.
    pass.channels.Bind(kShaderChannelTexCoord1, kAllUnitsIn);
    TextureStage stage;
    stage.textureName = StageName(0);
    pass.stages.push_back(stage);
    PropertySheet sheet;
    sheet.GetOrCreateTexEnv(stage.textureName);
    const uint32_t sources = Pass::ResolveChannels(pass, &sheet);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kAllUnitsIn), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kVertexIn), -1);
    // The program's own channels count among the pass's sources.
    EXPECT_EQ(sources, 1u << kShaderChannelTexCoord1 | 1u << kShaderChannelTangent);
}

TEST_F(RuntimeChannelTest, AFragmentProgramAloneBindsItsTexturesByTexGen)
{
    PassHolder holder;
    Pass& pass = *holder.pass;
    GpuProgramParameters* params = nullptr;
    Program* fragment = MakeProgramWithParameters(kProgramFragment, params);
    // The fragment program's textures take the place of stages: A has no environment and reads the
    // mesh coordinate at input 5, B's cube-normal mode binds the normal, and C's object mode binds
    // nothing. Inputs 6 and 7 therefore stay at -1.
    params->AddTextureParam(0, 0, "_ChannelFragA", kTexDim2D, nullptr);
    params->AddTextureParam(1, 1, "_ChannelFragB", kTexDimCube, nullptr);
    params->AddTextureParam(2, 2, "_ChannelFragC", kTexDim2D, nullptr);
    pass.GetState().SetProgram(kProgramFragment, fragment);
    fragment->Release();
    PropertySheet sheet;
    sheet.GetOrCreateTexEnv(FastPropertyName("_ChannelFragB").index)->texGen = kTexGenCubeNormal;
    sheet.GetOrCreateTexEnv(FastPropertyName("_ChannelFragC").index)->texGen = kTexGenObject;
    Pass::ResolveChannels(pass, &sheet);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kVertexIn), kShaderChannelVertex);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In), kShaderChannelTexCoord0);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kNormalIn), kShaderChannelNormal);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In + 1), -1);
    EXPECT_EQ(pass.channels.GetSourceForTarget(kUnit0In + 2), -1);
}

TEST_F(RuntimeChannelTest, LoadingResolvesTheChannelsOfEverySubShader)
{
    // _ChannelMain is no declared property, so its stage is plain and reads the coordinate.
    // _ChannelEnv carries cube reflection from the Properties block and adds the normal; in the
    // second SubShader lighting alone does that.
    const std::string text = "Shader \"Test/Channels\" {\n"
                             "Properties { _ChannelEnv (\"Env\", Cube) = \"\" { TexGen CubeReflect } }\n"
                             "SubShader { Pass { SetTexture [_ChannelMain] { combine texture }\n"
                             "  SetTexture [_ChannelEnv] { combine texture + previous } } }\n"
                             "SubShader { Pass { Lighting On } }\n}";
    ShaderErrors errors;
    // Nothing in this test calls ResolveChannels; the channels must already be resolved by the
    // time the parser returns.
    std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), kPlatformGLES3, errors, nullptr, nullptr));
    ASSERT_TRUE(shader);
    ASSERT_EQ(shader->subShaders.size(), 2u);
    const uint32_t V = 1u << kShaderChannelVertex, N = 1u << kShaderChannelNormal, UV = 1u << kShaderChannelTexCoord0;
    EXPECT_EQ(shader->subShaders[0]->sourceChannels, V | N | UV);
    EXPECT_EQ(shader->subShaders[1]->sourceChannels, V | N);
    const ShaderChannelBindings& first = shader->subShaders[0]->passes[0]->channels;
    EXPECT_EQ(first.GetSourceForTarget(kUnit0In), kShaderChannelTexCoord0);
    EXPECT_EQ(first.GetSourceForTarget(kUnit0In + 1), -1);
}

namespace
{
// A pass whose vertex program reads `count` vectors named _HashValue0...
Pass* MakeHashedPass(int count)
{
    Pass* pass = new Pass(Pass::kNormal);
    GpuProgramParameters* params = nullptr;
    Program* program = MakeProgramWithParameters(kProgramVertex, params);
    for (int i = 0; i < count; ++i)
        params->AddVectorParam(i, 0, 4, ("_HashValue" + std::to_string(i)).c_str(), -1, nullptr);
    pass->GetState().SetProgram(kProgramVertex, program);
    program->Release();
    return pass;
}

int HashValueName(int i)
{
    return FastPropertyName(("_HashValue" + std::to_string(i)).c_str()).index;
}
}

TEST_F(RuntimeChannelTest, ParameterHashFollowsValuesKeyAndPass)
{
    // 2 vectors stay on the stack; 200 (3200 bytes of values) go to the heap.
    for (int count : {2, 200})
    {
        // Two passes with equal contents must still hash differently, so the hash takes in which
        // pass it is and not just the values.
        PassHolder a(MakeHashedPass(count)), b(MakeHashedPass(count));
        // Changing the last vector catches a hash that stops before the end of the values, on the
        // stack or on the heap.
        const int last = HashValueName(count - 1);
        PropertySheet sheet;
        sheet.SetVector(last, 1, 2, 3, 4);
        const uint32_t base = Pass::ComputeParameterHash(*a.pass, 7, &sheet);
        EXPECT_EQ(Pass::ComputeParameterHash(*a.pass, 7, &sheet), base) << count;
        EXPECT_NE(Pass::ComputeParameterHash(*a.pass, 8, &sheet), base) << count;
        EXPECT_NE(Pass::ComputeParameterHash(*b.pass, 7, &sheet), base) << count;
        sheet.SetVector(last, 1, 2, 3, 5);
        EXPECT_NE(Pass::ComputeParameterHash(*a.pass, 7, &sheet), base) << count;
        // A value of the global sheet counts when the sheet has none.
        PropertySheet empty;
        const uint32_t missing = Pass::ComputeParameterHash(*a.pass, 7, &empty);
        GetGlobalProperties().SetVector(last, 1, 2, 3, 4);
        const uint32_t global = Pass::ComputeParameterHash(*a.pass, 7, &empty);
        EXPECT_NE(global, missing) << count;
        // Equal to base because the hash sees the value and not the sheet it was found in.
        EXPECT_EQ(global, base) << count;
        // Otherwise _HashValue1 from the round with 2 vectors would still be found in the round
        // with 200.
        GetGlobalProperties().Clear();
    }
}

TEST_F(RuntimeChannelTest, ParameterHashOfAPassWithoutProgramsIgnoresTheSheet)
{
    PassHolder holder;
    PropertySheet a, b;
    b.SetVector(HashValueName(0), 9, 9, 9, 9);
    EXPECT_EQ(Pass::ComputeParameterHash(*holder.pass, 3, &a), Pass::ComputeParameterHash(*holder.pass, 3, &b));
    EXPECT_NE(Pass::ComputeParameterHash(*holder.pass, 3, &a), Pass::ComputeParameterHash(*holder.pass, 4, &a));
}
