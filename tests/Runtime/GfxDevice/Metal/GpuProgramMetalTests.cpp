// Metal GPU programs: creation from tagged texts and generated source, missing entry points,
// compiler errors, fog variants (made once, failures remembered) and the constant writes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <iterator>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"
#include "Runtime/GfxDevice/Metal/MetalFogPatch.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Text gathered by CaptureConsole. Being a global, it outlives a single test, so SetUp empties it,
// and the table test empties it again before each row so that an old message cannot satisfy a
// later check.
std::string g_Console;
// Formats into a fixed buffer, so a message longer than 4095 characters is cut before it is
// appended. Successive messages are joined with no separator, which is why the tests search for
// substrings instead of comparing the whole text.
int CaptureConsole(int, const char* format, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Console += text;
    return 0;
}

// The tag line "metal_vs\n" is 9 characters long, and the patch tests drop it with substr(9) to
// get plain Metal source. The spelling and spacing of the rest matter too: the fog test erases
// exact pieces of this text, so changing the layout here means changing the anchors there.
const char kVertexSource[] = "metal_vs\n"
                             "#include <metal_stdlib>\n"
                             "using namespace metal;\n"
                             "struct xlatMtlShaderInput {\n"
                             "  float4 _glesVertex [[attribute(0)]];\n"
                             "};\n"
                             "struct xlatMtlShaderOutput {\n"
                             "  float4 gl_Position [[position]];\n"
                             "};\n"
                             "struct xlatMtlShaderUniform {\n"
                             "  float4x4 glstate_matrix_mvp;\n"
                             "};\n"
                             "vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                             "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                             "{\n"
                             "  xlatMtlShaderOutput _mtl_o;\n"
                             "  _mtl_o.gl_Position = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);\n"
                             "  return _mtl_o;\n"
                             "}\n";

// Counterpart of the vertex text, with a tag of the same 9 characters. Its output member
// _glesFragData_0 is the one the fog patch is expected to mix with the fog colour.
const char kFragmentSource[] = "metal_fs\n"
                               "#include <metal_stdlib>\n"
                               "using namespace metal;\n"
                               "struct xlatMtlShaderInput {\n"
                               "  float4 xlv_COLOR;\n"
                               "};\n"
                               "struct xlatMtlShaderOutput {\n"
                               "  half4 _glesFragData_0 [[color(0)]];\n"
                               "};\n"
                               "struct xlatMtlShaderUniform {\n"
                               "  float4 _Color;\n"
                               "};\n"
                               "fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                               "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                               "{\n"
                               "  xlatMtlShaderOutput _mtl_o;\n"
                               "  _mtl_o._glesFragData_0 = half4(_mtl_i.xlv_COLOR * _mtl_u._Color);\n"
                               "  return _mtl_o;\n"
                               "}\n";

// Fixture that runs on the recording Metal device of its base class and also captures console
// output, so a test can check both the device calls made and the messages printed.
class GpuProgramMetalTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        MetalRecordingTest::SetUp();
        BuiltinShaderParams::Initialize();
        g_Console.clear();
        SetConsoleOutputHook(&CaptureConsole);
    }
    void TearDown() override
    {
        // The hook is removed before the base class tears down, the reverse of SetUp, so output
        // printed during that teardown no longer reaches g_Console.
        SetConsoleOutputHook(nullptr);
        MetalRecordingTest::TearDown();
    }
};

// The count is a running total, so tests store it first and compare differences instead of
// expecting absolute numbers.
size_t LibraryCompiles() { return mtl::Recorder::Get().Count("device.newLibraryWithSource"); }
} // namespace

TEST_F(GpuProgramMetalTest, ProgramsFromTaggedTexts)
{
    const struct
    {
        const char* text;
        // 1 is a vertex program and 2 a fragment program, the same numbers that CreateFromLibrary
        // and the ring's regions take.
        int kind;
        int type;
        bool supported;
    } table[] = {
        {kVertexSource, 1, kGpuProgramMetalVS, true},
        {kFragmentSource, 2, kGpuProgramMetalFS, true},
        // Not "metal_vs": a fragment program, whose source has no fragment entry.
        {"metal_xx vertex float4 xlatMtlMain(", 2, kGpuProgramMetalFS, true},
        {"metal_fs float4 main() {}", 2, kGpuProgramMetalFS, false},
        {"metal", 2, kGpuProgramMetalFS, false},
    };
    for (const auto& row : table)
    {
        g_Console.clear();
        GpuProgramMetal* program = GpuProgramMetal::CreateFromText(row.text);
        // A text that cannot be used still yields an object; the failure shows only in
        // IsSupported. This differs from CreateFromLibrary and CreateFromSource, which return null
        // when the entry point is missing.
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->GetKind(), row.kind) << row.text;
        EXPECT_EQ(program->GetProgramType(), row.type) << row.text;
        EXPECT_EQ(program->IsSupported(), row.supported) << row.text;
        // The stored source keeps its tag, since it is compared with the whole input text.
        EXPECT_EQ(program->GetSourceText(), row.text);
        if (!row.supported)
        {
            // The compiler's message and the source, then the missing entry point.
            EXPECT_NE(g_Console.find("Compilation failed\n"), std::string::npos) << g_Console;
            EXPECT_NE(g_Console.find("Metal: Failed to get shader entry point 'xlatMtlMain'\n"), std::string::npos);
        }
        delete program;
    }
}

TEST_F(GpuProgramMetalTest, GeneratedProgramsFromOneLibrary)
{
    FixedFunctionStateKey key;
    ClearFixedFunctionStateKey(key);
    // One generated source holds both entry points, so a single compiled library serves the vertex
    // and the fragment program.
    const mtl::LibraryRef library = CompileMetalLibrary(GenerateFixedFunctionMetalSource(key));
    ASSERT_NE(library, nullptr);
    GpuProgramMetal* vertex = GpuProgramMetal::CreateFromLibrary(1, library, "ffpMtlVProgMain");
    GpuProgramMetal* fragment = GpuProgramMetal::CreateFromLibrary(2, library, "ffpMtlFShaderMain");
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(vertex->GetFunction(0)->functionType(), mtl::FunctionTypeVertex);
    EXPECT_EQ(fragment->GetFunction(0)->functionType(), mtl::FunctionTypeFragment);
    EXPECT_TRUE(vertex->GetSourceText().empty());
    // Generated programs have no source to patch: the base function serves fog at once.
    EXPECT_EQ(fragment->CreateFogFunction(1), fragment->GetFunction(0));
    // The failure mask has one bit per fog mode: mode 1 sets 1 << 1, which is 2. Falling back to
    // the base function therefore counts as a failure of that mode, even though the returned
    // function is usable.
    EXPECT_EQ(fragment->GetFogFailureMask(), 2u);
    EXPECT_EQ(GpuProgramMetal::CreateFromLibrary(2, library, "missing"), nullptr);
    EXPECT_EQ(GpuProgramMetal::CreateFromSource(1, "float4 nothing();", "ffpMtlVProgMain"), nullptr);
    delete vertex;
    delete fragment;
}

TEST_F(GpuProgramMetalTest, FogVariantsAreMadeOnceAndFailuresRemembered)
{
    GpuProgramMetal* program = GpuProgramMetal::CreateFromText(kVertexSource);
    // Taken after the program is created, so the compile of the base function is not counted.
    const size_t before = LibraryCompiles();
    const mtl::FunctionRef linear = program->CreateFogFunction(1);
    ASSERT_NE(linear, nullptr);
    EXPECT_NE(linear, program->GetFunction(0));
    EXPECT_EQ(program->CreateFogFunction(1), linear);
    // Two requests for mode 1 add just one compile; the second is answered with the function kept
    // from the first.
    EXPECT_EQ(LibraryCompiles(), before + 1);
    EXPECT_EQ(program->GetFogFailureMask(), 0u);
    delete program;

    // A source without the anchors: mode 2 falls back to the base function, once.
    GpuProgramMetal* plain = GpuProgramMetal::CreateFromText("metal_vs vertex float4 xlatMtlMain() { }");
    ASSERT_TRUE(plain->IsSupported());
    const size_t compiles = LibraryCompiles();
    EXPECT_EQ(plain->CreateFogFunction(2), plain->GetFunction(0));
    // Mode 2 sets 1 << 2, which is 4. The bits of the other modes stay clear.
    EXPECT_EQ(plain->GetFogFailureMask(), 4u);
    EXPECT_EQ(plain->CreateFogFunction(2), plain->GetFunction(0));
    // The patch fails before anything reaches the compiler, so neither the first request nor the
    // repeated one adds a compile.
    EXPECT_EQ(LibraryCompiles(), compiles);
    delete plain;
}

TEST_F(GpuProgramMetalTest, PatchedFogSourcesPassTheSyntaxCheck)
{
    for (int mode = 1; mode <= 3; ++mode)
    {
        // The patch functions work on source without the tag and edit the string in place, so each
        // mode starts from a fresh copy.
        std::string vertex = std::string(kVertexSource).substr(9);
        ASSERT_TRUE(MetalPatchVertexShaderForFog(vertex, mode));
        // The fog argument goes in front of the existing uniform argument and takes buffer index
        // 6, leaving the program's own constants at index 0.
        EXPECT_NE(vertex.find("constant metalFogStruct& _mtl_fog [[buffer(6)]], constant xlatMtlShaderUniform&"),
                  std::string::npos);
        // The fog value must be the last member of the output struct, directly before its closing
        // brace.
        EXPECT_NE(vertex.find("  half fogVar;\n};"), std::string::npos);
        std::string diagnostics;
        EXPECT_TRUE(CheckMetalSyntax(vertex, "fog_vertex_" + std::to_string(mode), &diagnostics)) << diagnostics;
    }
    std::string fragment = std::string(kFragmentSource).substr(9);
    // The fragment patch takes no mode. Its fog constants use buffer index 1, unlike index 6 in
    // the vertex stage.
    ASSERT_TRUE(MetalPatchFragmentShaderForFog(fragment));
    EXPECT_NE(fragment.find("[[buffer(1)]], constant xlatMtlShaderUniform&"), std::string::npos);
    EXPECT_NE(fragment.find("  _mtl_o._glesFragData_0.rgb = mix (_mtl_fog.fogColor.rgb, "), std::string::npos);
    std::string diagnostics;
    EXPECT_TRUE(CheckMetalSyntax(fragment, "fog_fragment", &diagnostics)) << diagnostics;

    // Each missing anchor fails the patch; the insertions of the steps before it stay.
    const char* anchors[] = {"vertex xlatMtlShaderOutput", "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]",
                             "struct xlatMtlShaderOutput {", "float4 gl_Position [[position]]", "return _mtl_o;"};
    const char* insertions[] = {"struct metalFogStruct { float4 fogParams; };\n",
                                "constant metalFogStruct& _mtl_fog [[buffer(6)]], ", "  half fogVar;\n"};
    for (size_t step = 0; step < std::size(anchors); ++step)
    {
        std::string source = std::string(kVertexSource).substr(9);
        source.erase(source.find(anchors[step]), std::strlen(anchors[step]));
        EXPECT_FALSE(MetalPatchVertexShaderForFog(source, 1)) << anchors[step];
        // With anchor 0 missing nothing has been inserted; with anchor 1 missing only the fog
        // struct is there; with anchor 2 missing the buffer argument is there as well. For anchors
        // 3 and 4 all three insertions are present, since every index is below the step.
        for (size_t earlier = 0; earlier < std::size(insertions); ++earlier)
            EXPECT_EQ(source.find(insertions[earlier]) != std::string::npos, earlier < step)
                << anchors[step] << " / " << insertions[earlier];
        // The statement that fills fogVar is written last, so it must be absent whichever anchor
        // is missing.
        EXPECT_EQ(source.find("_mtl_o.fogVar"), std::string::npos) << anchors[step];
    }
}

TEST(MetalConstantValues, ConvertsByType)
{
    const float values[4] = {1.75f, -2.5f, 0.0f, 40000.0f};
    uint8_t out[16];
    // The fill byte marks untouched memory: four values of type 2 take one byte each, so out[4]
    // must still be 0xEE.
    std::memset(out, 0xEE, sizeof(out));
    MetalWriteConstantValues(out, 2, values, 4);
    // Type 2 stores 1 for any non-zero value, including the negative one, and 0 for zero.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{1, 1, 0, 1, 0xEE}));
    int16_t shorts[4];
    MetalWriteConstantValues(reinterpret_cast<uint8_t*>(shorts), 4, values, 4);
    EXPECT_EQ(shorts[0], 1);
    // Conversion to type 4 cuts toward zero, so -2.5 becomes -2, not -3. A value beyond the 16-bit
    // range is clamped: 40000 becomes 32767 instead of wrapping to a negative number.
    EXPECT_EQ(shorts[1], -2);
    EXPECT_EQ(shorts[3], 32767);
    int32_t ints[4];
    MetalWriteConstantValues(reinterpret_cast<uint8_t*>(ints), 1, values, 4);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[3], 40000);
    uint16_t halves[2];
    MetalWriteConstantValues(reinterpret_cast<uint8_t*>(halves), 3, values, 2);
    // 1.75 is 1.75 * 2^0: exponent bits 0x3C00 plus 0.75 * 1024 = 0x300. -2.5 is -1.25 * 2^1: sign
    // 0x8000, exponent 0x4000 and fraction 0x100.
    EXPECT_EQ(halves[0], 0x3F00); // 1.75
    EXPECT_EQ(halves[1], 0xC100); // -2.5
    // Sizes are in bytes for the whole vector: four values at two bytes each, against one byte
    // each for type 2.
    EXPECT_EQ(MetalConstantValueBytes(3, 4), 8);
    EXPECT_EQ(MetalConstantValueBytes(2, 4), 4);
}

TEST_F(GpuProgramMetalTest, WritesTheFirstBufferAndBindsTextures)
{
    MetalFrameDevice frame;
    SetMetalFrameDevice(&frame);
    GpuProgramParameters params;
    params.AddConstantBuffer("First", 32, 0);
    params.AddConstantBuffer("Second", 16, 1);
    // The first number is the offset inside the constant buffer, the second the value type and the
    // fifth the buffer index. _Flags and _Counts use types 2 and 1, so their floats need
    // converting when written.
    params.AddVectorParam(0, 0, 4, "_Color", 0, nullptr);
    params.AddVectorParam(16, 2, 4, "_Flags", 0, nullptr);
    params.AddVectorParam(0, 1, 2, "_Counts", 1, nullptr);
    params.AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    params.AddTextureParam(8, 8, "_Extra", 2, nullptr);
    params.MakeReady();
    // The device's reservation: each kind gets room for its first buffer only, back to back.
    MetalConstantBufferRing& ring = frame.GetConstantRing();
    // The ring must be driven in this order: begin the frame, begin a layout, reserve both
    // regions, then allocate the chunk. Region addresses are read only after that.
    ring.BeginFrame(1);
    ring.BeginLayout();
    ring.ReserveRegion(1, params.GetConstantBuffers()[0].size);
    ring.ReserveRegion(2, params.GetConstantBuffers()[0].size);
    ring.AllocateChunk();
    // The 32 bytes are exactly the size of "First", so a vertex write running past its region
    // would land in the fragment region.
    ASSERT_EQ(ring.RegionAddress(2), ring.RegionAddress(1) + 32);

    // Value buffer: the three vectors, then two texture-unit records in 88-byte slots.
    std::vector<uint8_t> values(48 + 2 * GpuProgramParameters::kTextureValueBytes, 0);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float flags[4] = {1, 0, 2, 0};
    const float counts[4] = {7.9f, -3.2f, 0, 0};
    std::memcpy(values.data(), color, 16);
    std::memcpy(values.data() + 16, flags, 16);
    std::memcpy(values.data() + 32, counts, 16);
    for (int i = 0; i < 2; ++i)
    {
        TextureUnitBinding binding;
        binding.textureID = 40 + static_cast<uint64_t>(i);
        binding.mipBias = 1.5f;
        binding.flags = TextureUnitBinding::MakeFlags(2, 0, true);
        std::memcpy(values.data() + 48 + i * GpuProgramParameters::kTextureValueBytes, &binding, sizeof(binding));
    }

    RecordingGfxDevice device(kGfxRendererMetal);
    SetGfxDevice(&device);
    device.calls.clear();
    GpuProgramMetal* fragment = GpuProgramMetal::CreateFromText(kFragmentSource);
    fragment->ApplyGpuProgram(params, values.data());
    const uint8_t* region = ring.RegionAddress(2);
    EXPECT_EQ(std::memcmp(region, color, 16), 0);
    // The flags 1, 0, 2, 0 shrink from 16 bytes of floats to four single bytes at offset 16.
    EXPECT_EQ(std::vector<uint8_t>(region + 16, region + 20), (std::vector<uint8_t>{1, 0, 1, 0}));
    // The textures are read past the second buffer's values, which are not written.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"SetTexture 2 0 0 40 2 1.5", "SetTextureTransform 0 2 0 1",
                                                       "SetTexture 2 8 8 41 2 1.5"}));

    // A vertex program binds with no mip bias and no texture transform, and its writes stay
    // inside its own region: the fragment region that follows keeps its values.
    device.calls.clear();
    GpuProgramMetal* vertex = GpuProgramMetal::CreateFromText(kVertexSource);
    vertex->ApplyGpuProgram(params, values.data());
    EXPECT_EQ(device.calls, (std::vector<std::string>{"SetTexture 1 0 0 40 2 0", "SetTexture 1 8 8 41 2 0"}));
    EXPECT_EQ(std::memcmp(ring.RegionAddress(1), color, 16), 0);
    // The fragment region was filled by the earlier call, so finding its colour intact shows that
    // the vertex write, skipped second buffer included, did not spill over.
    EXPECT_EQ(std::memcmp(region, color, 16), 0);

    // Values outside any buffer cannot be fed: the program is refused, textures still found.
    GpuProgramParameters loose;
    // Buffer index -1 marks a vector that belongs to no constant buffer. It still takes 16 bytes
    // in the value buffer, so the texture record follows at offset 16.
    loose.AddVectorParam(0, 0, 4, "_Loose", -1, nullptr);
    loose.AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    loose.MakeReady();
    device.calls.clear();
    std::vector<uint8_t> looseValues(16 + GpuProgramParameters::kTextureValueBytes, 0);
    std::memcpy(looseValues.data() + 16, values.data() + 48, sizeof(TextureUnitBinding));
    fragment->ApplyGpuProgram(loose, looseValues.data());
    // The program was supported until this call; applying it with such parameters is what turns it
    // off.
    EXPECT_FALSE(fragment->IsSupported());
    EXPECT_EQ(device.calls.front(), "SetTexture 2 0 0 40 2 1.5");

    // The global device pointers refer to objects on this test's stack, so both are cleared before
    // the test returns.
    SetGfxDevice(nullptr);
    delete fragment;
    delete vertex;
    SetMetalFrameDevice(nullptr);
}

TEST_F(GpuProgramMetalTest, FixedFunctionLayoutTakesBuiltinValues)
{
    MetalFrameDevice frame;
    SetMetalFrameDevice(&frame);
    MetalConstantBufferRing& ring = frame.GetConstantRing();
    ring.BeginFrame(1);
    ring.BeginLayout();
    ring.ReserveRegion(2, kMetalFFVertexBlockSize);
    ring.AllocateChunk();

    GpuProgramParameters vertexParams, fragmentParams;
    BuildFixedFunctionMetalUniformLayouts(vertexParams, fragmentParams);
    BuiltinShaderParamValues builtins;
    // Four different components let the check below tell the third one, 0.3, from its neighbours.
    builtins.SetVectorParam(107, 0.1f, 0.2f, 0.3f, 0.4f); // unit 5's constant colour
    builtins.SetVectorParam(115, 0, 0, 0, 0.5f);           // alpha-test reference
    FixedFunctionStateKey key;
    ClearFixedFunctionStateKey(key);
    const mtl::LibraryRef library = CompileMetalLibrary(GenerateFixedFunctionMetalSource(key));
    GpuProgramMetal* fragment = GpuProgramMetal::CreateFromLibrary(2, library, "ffpMtlFShaderMain");
    ASSERT_NE(fragment, nullptr);
    // Values come straight from the builtin table by parameter index, so no packed value buffer is
    // needed as with ApplyGpuProgram.
    fragment->WriteBuiltinParameterValues(fragmentParams, builtins);
    float written[4];
    // The reference takes one 16-byte slot between colours 3 and 4, which moves unit 5's colour
    // from slot 5 to slot 6, at byte 96.
    std::memcpy(written, ring.RegionAddress(2) + 6 * 16, 16); // colours 4 to 7 follow the reference
    EXPECT_EQ(written[2], 0.3f);
    std::memcpy(written, ring.RegionAddress(2) + kMetalFFAlphaRefOffset, 16);
    // The alpha-test reference is carried in the fourth component of its vector.
    EXPECT_EQ(written[3], 0.5f);
    delete fragment;
    SetMetalFrameDevice(nullptr);
}

TEST_F(GpuProgramMetalTest, CreatorIsRegisteredForMetalTexts)
{
    // Registration comes first: the generic CreateGpuProgram reaches the Metal class through the
    // registered creator, picking the type from the text's tag.
    RegisterMetalGpuPrograms();
    RecordingGfxDevice device(kGfxRendererMetal);
    SetGfxDevice(&device);
    CreateGpuProgramOutput output;
    GpuProgram* program = CreateGpuProgram(kFragmentSource, output);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetProgramType(), kGpuProgramMetalFS);
    EXPECT_TRUE(program->IsSupported());
    delete program;
    SetGfxDevice(nullptr);
    // The creator is global, so it is removed again to keep later tests independent of this one.
    SetMetalGpuProgramCreator(nullptr);
}
