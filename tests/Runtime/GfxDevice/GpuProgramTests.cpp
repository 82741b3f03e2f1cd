/*
 * Follows shader program text and its parameters through the engine. The tag at the start of the
 * text decides whether the current device supports it and whether a program is made, here by stub
 * creators that the fixture registers. GpuProgramParameters then lays out the values a program
 * needs, and PrepareValues fills a byte buffer in that layout from the property sheets and the
 * device's builtin values. The last tests pin down the wiring of vertex channels and the lookup of
 * builtin names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <array>
#include <map>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Keeps the text its creator was given, so a test can see what was cut from it; applying it does
// nothing.
class StubProgram : public GpuProgram
{
public:
    explicit StubProgram(std::string text) : source(std::move(text)) {}
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    std::string source;
};

GpuProgram* MakeGlsl(const std::string& source, CreateGpuProgramOutput&)
{
    return new StubProgram(source);
}

GpuProgram* MakeMetal(const std::string& text, CreateGpuProgramOutput&)
{
    return new StubProgram(text);
}

class GpuProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGlslGpuProgramCreator(&MakeGlsl);
        SetMetalGpuProgramCreator(&MakeMetal);
    }
    void TearDown() override
    {
        // The tests make a device on the stack current, and it ends with the test body. Clearing
        // the pointer also gives WithoutADeviceEveryTextIsSupported the null device it needs.
        SetGfxDevice(nullptr);
        SetGlslGpuProgramCreator(nullptr);
        SetMetalGpuProgramCreator(nullptr);
    }
};
}

TEST_F(GpuProgramTest, KindTagsByRenderer)
{
    struct Case
    {
        int renderer;
        const char* text;
        bool supported;
        bool created;
    };
    // A tag counts for its own renderer only: ES3 refuses the ES2 tag and ES2 the ES3 one.
    // "!!GLSL" shows that a tag merely resembling the GLES ones is not accepted.
    const Case cases[] = {
        {kGfxRendererOpenGLES20, "!!GLES3#version 300 es", false, false},
        {kGfxRendererOpenGLES30, "!!GLES3#version 300 es", true, true},
        {kGfxRendererOpenGLES30, "!!GLES#version 100", false, false},
        {kGfxRendererOpenGLES20, "!!GLES#version 100", true, true},
        {kGfxRendererMetal, "metal_fs xlatMtlMain", true, true},
        {kGfxRendererOpenGLES20, "metal_fs xlatMtlMain", false, false},
        {kGfxRendererOpenGLES30, "!!ARBvp1.0 MOV", false, false},
        {kGfxRendererOpenGLES30, "3.0-!!ARBfp1.0", false, false},
        {kGfxRendererOpenGLES30, "vs_2_0 dcl", false, false},
        {kGfxRendererOpenGLES30, "sce_gs x", false, false},
        {kGfxRendererOpenGLES30, "!!GLSL", false, false},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device(c.renderer);
        SetGfxDevice(&device);
        LogCapture log;
        EXPECT_EQ(IsGpuProgramSupported(c.text), c.supported) << c.renderer << " " << c.text;
        CreateGpuProgramOutput output;
        GpuProgram* program = device.CreateGpuProgram(c.text, output);
        EXPECT_EQ(program != nullptr, c.created) << c.renderer << " " << c.text;
        // Text for another renderer gives no program but is not a shader error, so the output
        // stays without errors even where creation returned null.
        EXPECT_EQ(output.GetShaderErrors(), nullptr) << c.text;
        // For the unsupported rows the program is null, so destroying has to accept null.
        device.DestroyGpuProgram(program);
        // The device ends with this iteration, so the global pointer is cleared first.
        SetGfxDevice(nullptr);
    }
}

TEST_F(GpuProgramTest, TagIsCutFromTheGlslSource)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES30);
    SetGfxDevice(&device);
    CreateGpuProgramOutput output;
    GpuProgram* program = CreateGpuProgram("!!GLES3#version 300 es\nvoid main(){}", output);
    ASSERT_NE(program, nullptr);
    // The seven characters of "!!GLES3" are gone and #version comes first, as GLSL ES 3.00
    // demands.
    EXPECT_EQ(static_cast<StubProgram*>(program)->source, "#version 300 es\nvoid main(){}");
    delete program;
}

TEST_F(GpuProgramTest, WithoutADeviceEveryTextIsSupported)
{
    // The ES3 device refused this tag in KindTagsByRenderer; without a device there is nothing to
    // refuse it.
    EXPECT_TRUE(IsGpuProgramSupported("!!ARBvp1.0"));
    EXPECT_TRUE(IsGpuProgramSupported("metal_vs"));
}

TEST_F(GpuProgramTest, ProgramErrors)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES30);
    SetGfxDevice(&device);
    // One capture spans all the blocks below, so console counts add up across calls.
    LogCapture log;
    {
        CreateGpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgram("", output), nullptr);
        ASSERT_NE(output.GetShaderErrors(), nullptr);
        ASSERT_EQ(output.GetShaderErrors()->GetErrors().size(), 1u);
        EXPECT_EQ(output.GetShaderErrors()->GetErrors()[0].message, "Empty program string");
        // Line -1 shows that the error belongs to no line of the source.
        EXPECT_EQ(output.GetShaderErrors()->GetErrors()[0].line, -1);
    }
    {
        CreateGpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgram("hello program text", output), nullptr);
        ASSERT_NE(output.GetShaderErrors(), nullptr);
        // The message quotes the first ten characters of the text, "hello prog", and then an
        // ellipsis.
        EXPECT_EQ(output.GetShaderErrors()->GetErrors()[0].message, "Unrecognized program string: hello prog ...");
    }
    {
        CreateGpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgram("!!error", output), nullptr);
        // This marker leaves no shader error behind; its trace is the console line checked next.
        EXPECT_EQ(output.GetShaderErrors(), nullptr);
        EXPECT_EQ(log.CountConsole("Shader had programs with errors, disabling subshader\n"), 1);
    }
    {
        CreateGpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgram("!!ATIfs1.0 x", output), nullptr);
        EXPECT_FALSE(IsGpuProgramSupported("!!ATIfs1.0 x"));
        // Two lines, because CreateGpuProgram and IsGpuProgramSupported each report the tag.
        EXPECT_EQ(log.CountConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"), 2);
    }
}

TEST(GpuProgramParameters, BuiltinsGoToTheObjectTable)
{
    GpuProgramParameters params;
    params.AddVectorParam(3, 5, 4, "movra_Scale", -1, nullptr);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetBuiltinParams().entries[kBuiltinInstanceVectorIndex].location, 3);
    // A builtin leaves the state at new, while the ordinary vector in ValueBufferSizes moves it to
    // changed.
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateNew);

    params.AddMatrixParam(9, 0, "_Object2World", 4, 4, -1, nullptr);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(params.GetBuiltinParams().entries[2].location, 9);
    EXPECT_EQ(params.GetBuiltinParams().entries[2].rows, 4);
    // Entries that were not added keep location -1, which marks a builtin the program does not
    // use.
    for (int i = 0; i < kBuiltinObjectParamCount; ++i)
    {
        if (i != 2 && i != kBuiltinInstanceVectorIndex)
        {
            EXPECT_EQ(params.GetBuiltinParams().entries[i].location, -1) << i;
        }
    }
}

TEST(GpuProgramParameters, ValueBufferSizes)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 1, 4, "_Color", -1, nullptr);
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateChanged);
    params.AddVectorParam(1, 1, 1, "_Cutoff", -1, nullptr);
    params.AddMatrixParam(2, 0, "_Custom", 4, 4, -1, nullptr);
    // The four-component vector takes 16 bytes, the single float also 16, and the matrix 68: a
    // 4-byte count and 64 bytes of floats.
    EXPECT_EQ(params.GetValuesSize(), 100);
    params.AddTextureParam(0, 0, "_MainTex", kTexDim2D, nullptr);
    params.AddBufferParam(1, "_Data", nullptr);
    // The texture adds 88 bytes, the size PropertyNameCounter counts too, and the buffer the other
    // 8: 100 + 88 + 8 = 196.
    EXPECT_EQ(params.GetValuesSize(), 196);
    params.MakeReady();
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateReady);
    params.AddBufferParam(2, "_More", nullptr);
    // A buffer added after MakeReady does not take the ready state away.
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateReady);
}

TEST(GpuProgramParameters, PropertyNameCounter)
{
    PropertyNamesSet names;
    names.names = {FastPropertyName("_Color").index, FastPropertyName("_MainTex").index,
                   FastPropertyName("glstate_lightmodel_ambient").index};
    // Name indices depend on the order of registration, so the set is sorted before it is handed
    // over.
    std::sort(names.names.begin(), names.names.end());
    GpuProgramParameters params;
    params.AddVectorParam(0, 1, 4, "_Color", -1, &names);
    params.AddVectorParam(0, 1, 4, "_Other", -1, &names);
    params.AddVectorParam(0, 1, 4, "glstate_lightmodel_ambient", -1, &names);
    params.AddTextureParam(0, 0, "_MainTex", kTexDim2D, &names);
    // _Color counts 16 and _MainTex 88. _Other is not in the set, and the ambient builtin adds
    // nothing although it is.
    EXPECT_EQ(names.valueSize, 16 + 88);
}

TEST(GpuProgramParameters, FindAfterMakeReady)
{
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("Globals", 20, 3);
    // Sizes are rounded up to a multiple of 16, so 20 becomes 32.
    EXPECT_EQ(params.GetConstantBuffers()[0].size, 32);
    params.AddVectorParam(0, 1, 4, "_B", -1, nullptr);
    params.AddVectorParam(1, 1, 4, "_A", -1, nullptr);
    params.AddVectorParam(2, 1, 4, "_C", cb, nullptr);
    params.AddVectorParam(0, 1, 4, "movra_Scale", cb, nullptr);
    // A builtin inside a constant buffer records the buffer's bind point, 3, and not its index in
    // the list, which is 0.
    EXPECT_EQ(params.GetBuiltinParams().entries[kBuiltinInstanceVectorIndex].cbBindPoint, 3);
    params.MakeReady();
    // Starting from 7 shows that FindParam writes -1 itself for a parameter outside any constant
    // buffer.
    int cbIndex = 7;
    const GpuProgramParameters::ValueParameter* a = params.FindParam(FastPropertyName("_A").index, &cbIndex);
    ASSERT_NE(a, nullptr);
    // _A was added second with index 1; getting 0 here would mean that _B was found instead.
    EXPECT_EQ(a->index, 1);
    EXPECT_EQ(cbIndex, -1);
    const GpuProgramParameters::ValueParameter* c = params.FindParam(FastPropertyName("_C").index, &cbIndex);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, 2);
    EXPECT_EQ(cbIndex, 0);
    EXPECT_EQ(params.FindParam(FastPropertyName("_Missing").index), nullptr);
    // A texture added after MakeReady must still be found, and only under the dimension it was
    // declared with.
    params.AddTextureParam(1, 1, "_Tex", kTexDimCube, nullptr);
    EXPECT_NE(params.FindTextureParam(FastPropertyName("_Tex").index, kTexDimCube), nullptr);
    EXPECT_EQ(params.FindTextureParam(FastPropertyName("_Tex").index, kTexDim2D), nullptr);
}

TEST(GpuProgramParameters, PrepareValuesFromSheetsAndBuiltins)
{
    RecordingGfxDevice device;
    device.SetAmbient(std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}.data());
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device.SetViewMatrix(view);

    Prismel::PropertySheet sheet;
    Prismel::PropertySheet& global = Prismel::GetGlobalProperties();
    const int colour = FastPropertyName("_Color").index;
    const int cutoff = FastPropertyName("_Cutoff").index;
    const int globalOnly = FastPropertyName("_GlobalTint").index;
    const int texture = FastPropertyName("_MainTex").index;
    const int missingTexture = FastPropertyName("_Missing").index;
    sheet.SetVector(colour, 1, 2, 3, 4);
    sheet.SetFloat(cutoff, 0.5f);
    global.SetVector(globalOnly, 5, 6, 7, 8);
    global.SetVector(colour, 9, 9, 9, 9); // the material's value wins
    sheet.SetTexture(texture, 1234, kTexDim2D);

    GpuProgramParameters params;
    params.AddVectorParam(0, 1, 4, "_Color", -1, nullptr);
    params.AddVectorParam(1, 1, 1, "_Cutoff", -1, nullptr);
    params.AddVectorParam(2, 1, 4, "_GlobalTint", -1, nullptr);
    params.AddVectorParam(3, 1, 4, "glstate_lightmodel_ambient", -1, nullptr);
    params.AddVectorParam(4, 1, 4, "_Unset", -1, nullptr);
    params.AddMatrixParam(5, 0, "movra_MatrixV", 4, 4, -1, nullptr);
    params.AddTextureParam(0, 0, "_MainTex", kTexDim2D, nullptr);

    // PrepareValues gets a bare pointer and no length, so the buffer must hold at least
    // GetValuesSize bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(params.GetValuesSize()));
    bool missing = false;
    uint8_t* end = params.PrepareValues(&sheet, device.GetBuiltinParamValues(), buffer.data(), nullptr, &missing);
    EXPECT_EQ(end - buffer.data(), params.GetValuesSize());
    // _Unset is in neither sheet, yet the flag stays false: a missing vector is written as zeros,
    // and the flag is about textures.
    EXPECT_FALSE(missing);

    // Values are in the sorted parameter order; look them up by reading each.
    std::map<int, std::vector<float>> vectors;
    const uint8_t* p = buffer.data();
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.isMatrix)
        {
            // A matrix is stored as a count of floats and then the floats, 4 + 64 = 68 bytes.
            // memcpy avoids reading the byte buffer through a pointer of another type.
            int32_t count;
            std::memcpy(&count, p, 4);
            EXPECT_EQ(count, 16);
            std::vector<float> m(16);
            std::memcpy(m.data(), p + 4, 64);
            vectors[param.nameID] = m;
            p += 68;
        }
        else
        {
            // Every vector fills 16 bytes whatever its component count; _Cutoff is read back as
            // 0.5, 0, 0, 0.
            std::vector<float> v(4);
            std::memcpy(v.data(), p, 16);
            vectors[param.nameID] = v;
            p += 16;
        }
    }
    EXPECT_EQ(vectors[colour], (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(vectors[cutoff], (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_EQ(vectors[globalOnly], (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(vectors[FastPropertyName("glstate_lightmodel_ambient").index],
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(vectors[FastPropertyName("_Unset").index], (std::vector<float>{0, 0, 0, 0}));
    // Element 12 holds the x translation, so the matrix is stored column by column.
    EXPECT_EQ(vectors[FastPropertyName("movra_MatrixV").index][12], 1.0f);
    TextureUnitBinding binding;
    // Texture bindings follow the last value parameter, where the loop has left p.
    std::memcpy(&binding, p, sizeof(binding));
    EXPECT_EQ(binding.textureID, 1234u);
    EXPECT_EQ(binding.GetDimension(), kTexDim2D);
    EXPECT_TRUE(binding.IsIdentity());

    params.AddTextureParam(1, 1, "_Missing", kTexDim2D, nullptr);
    // The new texture makes the values longer, so the buffer must grow before it is filled again.
    buffer.resize(static_cast<size_t>(params.GetValuesSize()));
    params.PrepareValues(&sheet, device.GetBuiltinParamValues(), buffer.data(), nullptr, &missing);
    EXPECT_TRUE(missing);
    (void)missingTexture;
    // The global sheet is shared by the whole process, so its values would otherwise reach later
    // tests.
    global.Clear();
}

// A texture counts only with a texture of the dimension the program samples (5: any); the
// material's unusable one gives way to the global sheet's, and with none the binding keeps
// the wanted dimension and the incomplete flag is raised.
TEST(GpuProgramParameters, TexturesMatchTheWantedDimension)
{
    RecordingGfxDevice device;
    const int name = FastPropertyName("_DimTex").index;
    const struct
    {
        int wanted;
        int sheetDim;   // 0: the sheet has no texture for the name
        int globalDim;  // 0: the global sheet has none
        TextureID expected;
        bool missing;
    } cases[] = {
        {kTexDim2D, kTexDim2D, 0, 11, false},   {kTexDim3D, kTexDim2D, 0, 0, true},
        {kTexDim3D, kTexDim2D, kTexDim3D, 22, false}, {kTexDimCube, 0, kTexDimCube, 22, false},
        {5, kTexDim3D, kTexDim2D, 11, false},   {kTexDim2D, 0, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        Prismel::PropertySheet sheet;
        Prismel::PropertySheet& global = Prismel::GetGlobalProperties();
        global.Clear();
        // The ID tells which sheet was used, 11 for the material's and 22 for the global one. With
        // 3D wanted, a 2D texture in the sheet and a 3D one in the global sheet, the result is 22.
        if (c.sheetDim)
            sheet.SetTexture(name, 11, c.sheetDim);
        if (c.globalDim)
            global.SetTexture(name, 22, c.globalDim);
        GpuProgramParameters params;
        params.AddTextureParam(0, 0, "_DimTex", c.wanted, nullptr);
        std::vector<uint8_t> buffer(static_cast<size_t>(params.GetValuesSize()));
        bool missing = false;
        params.PrepareValues(&sheet, device.GetBuiltinParamValues(), buffer.data(), nullptr, &missing);
        TextureUnitBinding binding;
        std::memcpy(&binding, buffer.data(), sizeof(binding));
        EXPECT_EQ(binding.textureID, c.expected) << "wanted " << c.wanted << ", sheet " << c.sheetDim;
        EXPECT_EQ(missing, c.missing) << "wanted " << c.wanted << ", sheet " << c.sheetDim;
        if (c.missing)
        {
            EXPECT_EQ(binding.GetDimension(), c.wanted);
        }
        global.Clear();
    }
}

TEST(ShaderChannelBindings, DirectWiring)
{
    ShaderChannelBindings bindings;
    EXPECT_TRUE(bindings.directlyWired);
    EXPECT_EQ(bindings.sourceMap, 0u);
    bindings.Bind(kShaderChannelTexCoord0, 5);
    EXPECT_TRUE(bindings.directlyWired);
    EXPECT_EQ(bindings.targetMap, 1u << 5);
    // One source now feeds targets 5 and 6, which ends the direct wiring; unbinding target 6
    // brings it back.
    bindings.Bind(kShaderChannelTexCoord0, 6);
    EXPECT_FALSE(bindings.directlyWired);
    bindings.Unbind(6);
    EXPECT_TRUE(bindings.directlyWired);
    EXPECT_EQ(bindings.GetSourceForTarget(6), -1);
    bindings.Bind(kShaderChannelVertex, 0);
    EXPECT_EQ(bindings.sourceMap, (1u << kShaderChannelTexCoord0) | 1u);
    // Binding the vertex channel to target 0 sets its bit in the source map but none in the target
    // map.
    EXPECT_EQ(bindings.targetMap, 1u << 5);
}

TEST(ShaderChannelBindings, NamesAndTables)
{
    // Names match without regard to case, TEXCOORD without a number means the first set, and
    // unknown or empty names give -1.
    const std::pair<const char*, int> names[] = {{"texcoord1", 4}, {"VERTEX", 0}, {"Normal", 1}, {"color", 2},
                                                 {"TEXCOORD", 3}, {"TANGENT", 5}, {"TEXCOORD2", -1}, {"", -1}};
    for (const auto& n : names)
        EXPECT_EQ(GetShaderChannelFromName(n.first), n.second) << n.first;
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    const int dims[] = {3, 3, 1, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(VertexChannelByteSize(c), sizes[c]);
        EXPECT_EQ(VertexChannelDimension(c), dims[c]);
    }
    EXPECT_EQ(VertexChannelFormat(kShaderChannelColor), kChannelFormatColor);
    // 0x3F selects all six channels: 12 + 12 + 4 + 8 + 8 + 16 = 60.
    EXPECT_EQ(VertexStrideForChannelMask(0x3F), 60);
}

TEST(BuiltinParamNames, Lookups)
{
    int index = -1;
    EXPECT_TRUE(BuiltinShaderParams::FindMatrix("movra_World2Shadow0", index));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(BuiltinShaderParams::FindObjectMatrix("_glesNormalMatrix", index));
    EXPECT_EQ(index, 14);
    // Unlike channel names, builtin names are case-sensitive.
    EXPECT_FALSE(BuiltinShaderParams::FindObjectMatrix("_object2world", index));
    EXPECT_STREQ(GetBuiltinObjectMatrixParamName(0), "glstate_matrix_mvp");
    // The index just past the 14 found above gives null instead of a name.
    EXPECT_EQ(GetBuiltinObjectMatrixParamName(15), nullptr);
    EXPECT_TRUE(BuiltinShaderParams::IsInstanceVector("movra_Scale"));
    EXPECT_FALSE(BuiltinShaderParams::IsInstanceVector("movra_scale"));
}
