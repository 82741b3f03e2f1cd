/*
 * Checks what the OpenGL ES 2.0 backend reads from driver strings, how it turns one GLSL text into
 * a linked program, and how it keeps linked programs in a cache on disk. A program's constructor
 * takes a text with VERTEX and FRAGMENT sections and fills a CreateGpuProgramOutput;
 * MakeReadyIfChanged then lays out its parameters, and ApplyForDraw sends values packed in that
 * layout. A program loaded from the cache puts its GL work off until the first ApplyForDraw. The
 * capability flags, the entry point table and the cache folder are shared by the whole process, so
 * a test that changes one must put it back before the next test runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/CombinerDescriptor.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "tests/Runtime/GfxDevice/GLES/GLES2TestSupport.h"
#include "tests/TestTempDir.h"

using namespace gles2_test;

TEST(ContextGLES, DriverVersionFromTheVersionText)
{
    // The driver part is what follows "OpenGL ES", a number and a space, kept whole with its own
    // spaces. A text of another shape, or one that ends after the number, gives "n/a". The last
    // row puts a byte above 127, negative where char is signed, in the place of the first digit.
    // Its literal is split in two because a hex escape takes in every hex digit that follows, so
    // the 2 of "2.0" would otherwise become part of it.
    const struct
    {
        const char* version;
        const char* driver;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES 2.0 build 1.8@905891 extra words", "build 1.8@905891 extra words"},
        {"OpenGL ES 2.0", "n/a"},
        {"OpenGL ES-CM 1.1 Vendor", "n/a"},
        {"OpenGL ES x.0 Vendor", "n/a"},
        {"WebGL ES 2.0 Vendor", "n/a"},
        {"OpenGL ES \xC3" "2.0 Vendor", "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDriverVersion(c.version), c.driver) << c.version;
}

TEST(ContextGLES, VideoMemoryIsAQuarterOfThePowerOfTwoAbovePhysicalMemory)
{
    // The power of two is the smallest one not below the input: 1024 stays and gives 1024 / 4 =
    // 256, while 1025 goes up to 2048 and gives 512. The quarter is a whole number, so 1 and 2
    // give 0 and not 0.25 and 0.5.
    const struct
    {
        int physical;
        float video;
    } cases[] = {{1025, 512.0f}, {1024, 256.0f}, {1, 0.0f}, {3000, 1024.0f}, {2, 0.0f}, {5, 2.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoMemoryFromPhysical(c.physical), c.video) << c.physical;
}

TEST(ContextGLES, MesaIsDetectedWithTheForcedVendorFlag)
{
    REQUIRE_DEVICE();
    const GLESCapabilities& gl = GetGLESCaps();
    EXPECT_NE(GetDeviceCapabilities().rendererText.find("llvmpipe"), std::string::npos);
    // rfind with position 0 can match at the start of the text and nowhere else, so this asks
    // whether the driver text begins with "Mesa".
    EXPECT_EQ(gl.driverVersionText.rfind("Mesa", 0), 0u);
    // The renderer is no PowerVR, yet the flag is set and switches on its paths.
    EXPECT_TRUE(gl.rendererPowerVR);
    EXPECT_TRUE(gl.dynamicDataInClientArrays);
    EXPECT_TRUE(gl.skipNearZeroAlphaTest);
    EXPECT_TRUE(gl.clearOnFrameStart);
    EXPECT_GE(gl.vertexAttributeLimit, 16);
    EXPECT_TRUE(gl.dxt5Textures);
}

// Mesa's llvmpipe offers packed depth-stencil, depth textures and linear filtering of half
// floats, but no non-linear depth; sRGB textures stay off on this device.
TEST(ContextGLES, DepthStencilAndFilteringFlagsFollowMesasExtensions)
{
    REQUIRE_DEVICE();
    const GLESCapabilities& gl = GetGLESCaps();
    // The name travels with the value so that a failing row says which flag differs.
    const struct
    {
        const char* name;
        bool value;
        bool expected;
    } cases[] = {
        {"stencilInDepthTexture", gl.stencilInDepthTexture, true},
        {"depthStencilTextures", gl.depthStencilTextures, true},
        {"halfFloatLinearFiltering", gl.halfFloatLinearFiltering, true},
        {"nonlinearDepth", gl.nonlinearDepth, false},
        {"srgbTextures", gl.srgbTextures, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(ContextGLES, ExtensionsMatchWholeNames)
{
    // GL_B is the beginning of GL_B_long and GL_A the beginning of GL_AX, so a plain substring
    // search would answer yes to both. A match has to end at a space or at the end of the string,
    // and the last line shows that the string's own start and end count as borders too.
    EXPECT_TRUE(HasGLExtension("GL_A GL_B_long GL_C", "GL_B_long"));
    EXPECT_FALSE(HasGLExtension("GL_A GL_B_long GL_C", "GL_B"));
    EXPECT_FALSE(HasGLExtension("GL_AX", "GL_A"));
    EXPECT_TRUE(HasGLExtension("GL_A", "GL_A"));
}

TEST(ContextGLES, MultisampleEntryPointsChosenFromTheExtensionString)
{
    REQUIRE_DEVICE();
    // The outputs start at values that the first call must not leave behind. That shows a string
    // without a multisample extension writes all three, and does not merely skip them.
    bool apple = true, toTexture = true;
    int query = -1;
    DetectMultisampleGLES20("GL_OES_rgb8_rgba8", apple, toTexture, query);
    EXPECT_FALSE(apple);
    EXPECT_FALSE(toTexture);
    EXPECT_EQ(query, 0);
    // Mesa's EGL answers every entry point name, so the choice follows the string alone:
    // the IMG render-to-texture rows replace the APPLE storage row.
    DetectMultisampleGLES20("GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture", apple, toTexture,
                            query);
    // With both extensions listed the two flags are set together, but the query comes from the IMG
    // row: 0x9135, where APPLE alone gives 0x8D57 further down.
    EXPECT_TRUE(apple);
    EXPECT_TRUE(toTexture);
    EXPECT_EQ(query, 0x9135);
    EXPECT_NE(GetGLESEntryPoints().framebufferTexture2DMultisample, nullptr);
    DetectMultisampleGLES20("GL_EXT_multisampled_render_to_texture", apple, toTexture, query);
    // The flag was true after the previous call, so each detection has to start from nothing and
    // not add to earlier answers.
    EXPECT_FALSE(apple);
    EXPECT_TRUE(toTexture);
    EXPECT_EQ(query, 0x8D57);
    DetectMultisampleGLES20("GL_APPLE_framebuffer_multisample", apple, toTexture, query);
    EXPECT_TRUE(apple);
    EXPECT_FALSE(toTexture);
    EXPECT_EQ(query, 0x8D57);
    // Back to the rows of Mesa's own extension string.
    LoadGLES20EntryPoints();
    // A null entry shows that the shared table holds nothing from the APPLE string tried just
    // before. Later tests rely on the table matching the real driver.
    EXPECT_EQ(GetGLESEntryPoints().resolveMultisampleFramebuffer, nullptr);
}

TEST(ContextGLES, UseProgramAndFrontFaceReachGLOnlyOnChange)
{
    REQUIRE_DEVICE();
    GLESDeviceState& state = device->GetState();
    // This first call makes the cached program and GL agree on 0, whatever an earlier test left
    // bound. Without it the counted call below could be a real change.
    state.UseProgram(0);
    CallCounter counter;
    state.UseProgram(0);
    EXPECT_EQ(counter.Calls(), 0u);
    // The two flags cancel each other: with both set the front face is GL_CW, and with the user's
    // backface mode alone, as below, it is GL_CCW. They are written straight into the state here,
    // so ApplyFrontFace has to be called by hand.
    state.userBackface = 1;
    state.mirrored = 1;
    state.ApplyFrontFace();
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CW);
    // The flags written by hand are taken back through the device's setters first, so that
    // switching the mode on again is a real change that has to reach GL.
    device->SetUserBackfaceMode(false);
    device->SetWorldTransformKind(0, false);
    device->SetUserBackfaceMode(true);
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    device->SetUserBackfaceMode(false);
}

TEST(GlslProgramGLES, SectionsKeepNestedBlocks)
{
    // The section holds an #if with an #else and its own #endif. Extraction has to count the
    // nesting, because stopping at the first #endif would cut the section off after "vb".
    const std::string text = "shared\n#ifdef VERTEX\nv1\n#if A\nva\n#else\nvb\n#endif\nv2\n#endif\n"
                             "#ifdef FRAGMENT\nf\n#endif\ntail\n";
    std::string remainder;
    const std::string vertex = GlslGpuProgramGLES::ExtractSection("VERTEX", text, &remainder);
    // The section starts with the line break after its name and ends just before its closing
    // #endif. The remainder loses both directive lines whole, so "shared" is followed directly by
    // the next section.
    EXPECT_EQ(vertex, "\nv1\n#if A\nva\n#else\nvb\n#endif\nv2\n");
    EXPECT_EQ(remainder, "shared\n#ifdef FRAGMENT\nf\n#endif\ntail\n");
    // The same string is the source and the place for the remainder, so the source has to be fully
    // read before the remainder is written.
    EXPECT_EQ(GlslGpuProgramGLES::ExtractSection("FRAGMENT", remainder, &remainder), "\nf\n");
    EXPECT_EQ(remainder, "shared\ntail\n");
    // A section that never closes gives an empty text, the same answer as a section that is
    // absent. Callers that have no use for the remainder pass null.
    EXPECT_EQ(GlslGpuProgramGLES::ExtractSection("VERTEX", "#ifdef VERTEX\nno end\n", nullptr), "");
    EXPECT_EQ(GlslGpuProgramGLES::ExtractSection("VERTEX", "nothing here", nullptr), "");
}

TEST(GlslProgramGLES, PrecisionGoesAfterTheDirectives)
{
    // GLSL wants #version before anything else and #extension before the first real statement, so
    // the precision line goes after the last directive and not at the top. False selects mediump
    // and true highp, and an empty text still gets its precision line.
    EXPECT_EQ(GlslGpuProgramGLES::AddPrecision("#version 100\n#extension GL_OES_x : enable\nvoid main(){}", false),
              "#version 100\n#extension GL_OES_x : enable\nprecision mediump float;\nvoid main(){}");
    EXPECT_EQ(GlslGpuProgramGLES::AddPrecision("", true), "precision highp float;\n");
}

namespace
{
// The text serves several tests at once. The vertex code reads items 0 and 2 of the array, which
// keeps all three items active. It declares just two attributes, yet a limit of 8 is enough to
// make it complain, so the slot of _glesMultiTexCoord7 is what counts and not the number of
// attributes. The matrix is a built-in and takes no room among the packed values.
const char kProgram[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord7;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "uniform vec4 _SomeArrayWithAVeryLongNameThatKeepsGoingOnAndOn[3];\nvarying lowp vec4 v;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v = _glesMultiTexCoord7 + "
    "_SomeArrayWithAVeryLongNameThatKeepsGoingOnAndOn[0] + _SomeArrayWithAVeryLongNameThatKeepsGoingOnAndOn[2]; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 v;\nuniform lowp vec4 _Tint;\nvoid main() { gl_FragColor = v * _Tint; }\n#endif\n";
}

TEST(GlslProgramGLES, ArrayItemsAreRegisteredByDigitName)
{
    REQUIRE_DEVICE();
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, output);
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParameters& params = *output.GetParameters();
    // The parameter lists are read after this call, which brings them up to date with what the
    // constructor registered.
    params.MakeReadyIfChanged();
    // Three array items and the tint.
    EXPECT_EQ(params.GetValueParams().size(), 4u);
    // An item is looked up by the array's name with its digit appended and no brackets, so item 2
    // ends in "OnAndOn2". The long name checks that the digit survives at the end of it.
    EXPECT_NE(params.FindParam(FastPropertyName("_SomeArrayWithAVeryLongNameThatKeepsGoingOnAndOn2").index), nullptr);
    EXPECT_NE(params.FindParam(FastPropertyName("_Tint").index), nullptr);
    // The matrix is a built-in the device writes per draw.
    EXPECT_GE(params.GetBuiltinParams().entries[0].location, 0);
}

TEST(GlslProgramGLES, TooManyAttributesLeavesTheRestUnboundButLinks)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const int saved = gl.vertexAttributeLimit;
    const bool savedBinaries = gl.programBinaries;
    gl.vertexAttributeLimit = 8;
    // Without binaries the constructor has to compile, so the message comes exactly once. A cached
    // binary would add a second one, as the block below shows.
    gl.programBinaries = false;
    LogLines log;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, output);
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform"), 1);
    // On the cache path the same failure drops the loaded binary and compiles again.
    gl.programBinaries = savedBinaries;
    if (gl.programBinaries)
    {
        // The cache has to be filled under the real limit; with the limit at 8 the stored program
        // would meet the very failure that is to be provoked on loading.
        gl.vertexAttributeLimit = saved;
        {
            CreateGpuProgramOutput stored;
            GlslGpuProgramGLES store(kProgram, stored); // makes sure the cache holds the program
        }
        gl.vertexAttributeLimit = 8;
        LogLines cached;
        CreateGpuProgramOutput again;
        GlslGpuProgramGLES second(kProgram, again);
        // One message comes from the try with the cached binary and one from the compile that
        // replaces it.
        EXPECT_EQ(cached.Count("Shader uses too many vertex attributes for this platform"), 2);
        EXPECT_FALSE(second.LoadedFromCache());
    }
    // The block above leaves the limit at 8 again, so it is restored here for both paths. The
    // first program was built under the low limit and still has to be linked and usable.
    gl.vertexAttributeLimit = saved;
    EXPECT_TRUE(program.IsSupported());
    EXPECT_NE(program.GetProgramName(), 0u);
}

TEST(GlslProgramGLES, VertexTexturesFailWithoutVertexTextureUnits)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const int saved = gl.vertexTextureUnitLimit;
    // The text itself is plain GLSL that samples in the vertex stage. The limit of 0 is what makes
    // the program refuse it.
    gl.vertexTextureUnitLimit = 0;
    const std::string savedName = Prismel::gCurrentShaderName;
    Prismel::gCurrentShaderName = "Test/VertexTextures";
    LogLines log;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program("#ifdef VERTEX\nuniform sampler2D t;\nvoid main(){gl_Position=texture2D(t,vec2(0.0));}\n"
                               "#endif\n#ifdef FRAGMENT\nvoid main(){gl_FragColor=vec4(1.0);}\n#endif\n",
                               output);
    // Both shared values go back as soon as the constructor has run, ahead of the checks. Program
    // and log already hold what the checks need.
    gl.vertexTextureUnitLimit = saved;
    Prismel::gCurrentShaderName = savedName;
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(log.Count("GLES20: vprog textures are used, but not supported."), 1);
    // The messages name the shader being loaded.
    EXPECT_EQ(log.Count("GLES20: Test/VertexTextures:"), 1);
    EXPECT_EQ(log.Count("Warning: Creation of shader 'Test/VertexTextures' failed."), 1);
}

TEST(GlslProgramGLES, RepeatedValuesAreNotSentAgain)
{
    REQUIRE_DEVICE();
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, output);
    GpuProgramParameters& params = *output.GetParameters();
    params.MakeReadyIfChanged();
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()), 0);
    float one[4] = {1, 1, 1, 1};
    // Stepping by 16 bytes is right for this program alone, because its four values are all
    // vectors: 4 * 16 = 64 bytes. A matrix would take 68 bytes, as PackValues shows.
    for (size_t i = 0; i < params.GetValueParams().size(); ++i)
        std::memcpy(values.data() + 16 * i, one, 16);
    device->DisableFog();
    // The first call sends everything and leaves the program bound, so the second one has neither
    // a program nor a uniform to set.
    program.ApplyForDraw(params, values.data());
    CallCounter counter;
    program.ApplyForDraw(params, values.data());
    EXPECT_EQ(counter.Calls(), 0u);
    // Bytes 0 to 3 are the x component of the first vector, which goes from 1.0 to 0.0. The other
    // three parameters are unchanged, so exactly one uniform call is due.
    values[0] = 0;
    values[1] = 0;
    values[2] = 0;
    values[3] = 0;
    CallCounter changed;
    program.ApplyForDraw(params, values.data());
    EXPECT_EQ(changed.Calls(), 1u);
}

namespace
{
// One uniform of each shape that takes a different upload: a 4x4 matrix, a 3x3 matrix, a full
// vector and a two-component one. None has a built-in's name, so all four appear among the value
// parameters.
const char kValuesProgram[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\nuniform highp mat4 _Warp;\nuniform highp mat3 _Turn;\n"
    "uniform highp vec4 _Shift;\nuniform highp vec2 _Scale;\nvarying highp vec4 v;\n"
    "void main() { gl_Position = _Warp * _glesVertex + _Shift; v = vec4(_Turn * _glesVertex.xyz, 1.0) * _Scale.x; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nvarying highp vec4 v;\nvoid main() { gl_FragColor = v; }\n#endif\n";

// Packs one value per parameter the way prepared values are laid out, every float distinct
// (seeded by base), at offset bytes into the answered storage.
std::vector<uint8_t> PackValues(const GpuProgramParameters& params, float base, size_t offset)
{
    // The storage is longer by the offset, so the values still fit when they start one or two
    // bytes in. The vector's own memory is aligned for a float, so offsets 1 and 2 really put the
    // floats on unaligned addresses.
    std::vector<uint8_t> storage(offset + static_cast<size_t>(params.GetValuesSize()), 0);
    uint8_t* at = storage.data() + offset;
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        float floats[16];
        // The parameter's index is its uniform location, so each one gets its own run of 16
        // numbers. With base 100, location 2 starts at 100 + 32 = 132.
        for (int i = 0; i < 16; ++i)
            floats[i] = base + static_cast<float>(param.index * 16 + i);
        // A matrix is an int32 count followed by 16 floats, 68 bytes, even when the shader
        // declares it 3x3. A vector takes 16 bytes however few components it has. The program
        // above comes to 2 * 68 + 2 * 16 = 168 bytes.
        if (param.isMatrix)
        {
            const int32_t count = 16;
            std::memcpy(at, &count, 4);
            std::memcpy(at + 4, floats, 64);
            at += 4 + 64;
        }
        else
        {
            std::memcpy(at, floats, 16);
            at += 16;
        }
    }
    return storage;
}
} // namespace

// Values are read in place from an aligned buffer and copied out of any other: both reach GL
// whole, matrices (3x3 from the upper-left of 4x4) and vectors of each width alike.
TEST(GlslProgramGLES, PackedValuesReachGLAtAnyAlignment)
{
    REQUIRE_DEVICE();
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kValuesProgram, output);
    ASSERT_TRUE(program.IsSupported());
    GpuProgramParameters& params = *output.GetParameters();
    params.MakeReadyIfChanged();
    ASSERT_EQ(params.GetValueParams().size(), 4u);
    device->DisableFog();
    // The bases are 100, 200, 300 and again 100, so every pass differs from the one before it and
    // a value left over in GL cannot pass for a new one. The return to offset 0 checks that the
    // aligned path still sends after the copying one.
    for (const size_t offset : {size_t{0}, size_t{1}, size_t{2}, size_t{0}})
    {
        SCOPED_TRACE(offset);
        const float base = 100.0f * static_cast<float>(offset + 1);
        const std::vector<uint8_t> storage = PackValues(params, base, offset);
        program.ApplyForDraw(params, storage.data() + offset);
        for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        {
            float read[16] = {};
            glGetUniformfv(program.GetProgramName(), param.index, read);
            const float first = base + static_cast<float>(param.index * 16);
            if (param.isMatrix && param.rowCount == 3)
            {
                // GL stores matrices by column, so the 3x3 matrix takes three floats from each of
                // the first three columns of the 4x4 one. Its fourth float, the top of the second
                // column, is element 4 and not 3.
                const int from[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
                for (int i = 0; i < 9; ++i)
                    EXPECT_EQ(read[i], first + static_cast<float>(from[i])) << param.index << " " << i;
                continue;
            }
            // A vector is checked up to its declared width: two floats for _Scale, although four
            // were packed.
            const int count = param.isMatrix ? 16 : param.colCount;
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(read[i], first + static_cast<float>(i)) << param.index << " " << i;
        }
    }
}

TEST(GlslProgramGLES, SecondBuildLoadsTheBinaryCache)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    if (!GetGLESEntryPoints().programBinary)
        GTEST_FAIL() << "Mesa offers no glProgramBinaryOES";
    const std::filesystem::path folder = TestProcessTempDir() / "movra-gles2-cache-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string savedFolder = GetProgramBinaryCacheFolder();
    const bool savedFlag = gl.programBinaries;
    // The folder text ends in a slash because file names are appended to it directly.
    SetProgramBinaryCacheFolder(folder.string() + "/");
    gl.programBinaries = true;
    // The extra comment line makes this text differ from the one other tests build.
    const std::string text = std::string(kProgram) + "// cache test\n";
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES first(text, output);
        EXPECT_FALSE(first.LoadedFromCache());
    }
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES second(text, output);
        EXPECT_TRUE(second.LoadedFromCache());
        EXPECT_TRUE(second.IsSupported());
    }
    // Short, truncated and foreign files are ignored, and rewritten after compiling.
    const auto file = *std::filesystem::directory_iterator(folder);
    // The folder was emptied at the start and a single text has been stored, so its first entry is
    // the only file.
    const std::string path = file.path().string();
    const auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string good = contents();
    // Three ways to spoil a file: shorter than its header, seven bytes missing from the end, and
    // the right length with other leading bytes.
    const std::string broken[] = {"MV", good.substr(0, good.size() - 7), "XXXX" + good.substr(4)};
    for (const std::string& bad : broken)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the program looks for them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES program(text, output);
        EXPECT_FALSE(program.LoadedFromCache());
        EXPECT_TRUE(program.IsSupported());
        // The compile has to write a whole file again. Sizes are compared because a driver need
        // not give the same bytes twice.
        EXPECT_EQ(contents().size(), good.size());
    }
    SetProgramBinaryCacheFolder(savedFolder);
    gl.programBinaries = savedFlag;
    std::filesystem::remove_all(folder);
}

TEST(GlslProgramGLES, CacheFilesCheckTheirHeader)
{
    REQUIRE_DEVICE();
    const std::string path = (TestProcessTempDir() / "movra-gles2-header-test").string();
    const std::vector<uint8_t> binary = {1, 2, 3, 4, 5};
    // The key is stored in the file next to the format and the bytes. Reading with another key
    // fails even though the file is whole, which keeps one program's binary from being taken for
    // another's.
    ASSERT_TRUE(WriteProgramBinaryFile(path, "k", 7, binary));
    uint32_t format = 0;
    std::vector<uint8_t> read;
    EXPECT_TRUE(ReadProgramBinaryFile(path, "k", format, read));
    EXPECT_EQ(format, 7u);
    EXPECT_EQ(read, binary);
    EXPECT_FALSE(ReadProgramBinaryFile(path, "other key", format, read));
    std::remove(path.c_str());
}

namespace
{
const char kSampledProgram[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "uniform vec4 _Offsets[2];\nvarying highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex + _Offsets[0] + _Offsets[1]; "
    "uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nvarying highp vec2 uv;\nuniform sampler2D _MainTex;\nuniform sampler2D _Detail;\n"
    "uniform lowp vec4 _Tint;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * texture2D(_Detail, uv) * _Tint; }\n#endif\n"
    "// lazy cache test\n";

// Everything a program's parameters say about its uniforms, for comparing two of them.
std::string DescribeParameters(GpuProgramParameters& params)
{
    params.MakeReadyIfChanged();
    // Each parameter becomes a short word, such as "v12@3x4" for name 12 at location 3 with four
    // columns, with an m added for a matrix. Two programs give the same text only if names,
    // locations, widths and order all agree.
    std::string text;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        text += "v" + std::to_string(p.nameID) + "@" + std::to_string(p.index) + "x" + std::to_string(p.colCount) +
                (p.isMatrix ? "m " : " ");
    for (const GpuProgramParameters::TextureParameter& p : params.GetTextureParams())
        text += "t" + std::to_string(p.nameID) + "@" + std::to_string(p.index) + " ";
    for (const BuiltinParamEntry& e : params.GetBuiltinParams().entries)
        text += "b" + std::to_string(e.location) + " ";
    return text;
}

// Gives a test an empty cache folder with binaries switched on, and puts the old folder and flag
// back when it goes, also when an ASSERT leaves the test early. The old values are read in the
// initialiser list, before the constructor's body overwrites them.
struct CacheFolder
{
    CacheFolder() : savedFolder(GetProgramBinaryCacheFolder()), savedFlag(GetGLESCaps().programBinaries)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetProgramBinaryCacheFolder(folder.string() + "/");
        GetGLESCaps().programBinaries = true;
    }
    ~CacheFolder()
    {
        SetProgramBinaryCacheFolder(savedFolder);
        GetGLESCaps().programBinaries = savedFlag;
        std::filesystem::remove_all(folder);
    }
    // Needs a program to have been stored first, because the iterator of an empty folder must not
    // be dereferenced. With several files the answer would be whichever the system lists first.
    std::string OnlyFile() const { return (*std::filesystem::directory_iterator(folder)).path().string(); }
    const std::filesystem::path folder = TestProcessTempDir() / "movra-gles2-lazy-test";
    const std::string savedFolder;
    const bool savedFlag;
};
}

TEST(GlslProgramGLES, ACachedProgramLinksAtItsFirstDrawWithTheSameParameters)
{
    REQUIRE_DEVICE();
    if (!GetGLESEntryPoints().programBinary)
        GTEST_FAIL() << "Mesa offers no glProgramBinaryOES";
    // Declared ahead of the programs, so it is destroyed after them and the folder exists for as
    // long as they do.
    CacheFolder cache;
    CreateGpuProgramOutput firstOutput;
    GlslGpuProgramGLES first(kSampledProgram, firstOutput);
    ASSERT_TRUE(first.IsSupported());
    EXPECT_FALSE(first.IsWaitingForFirstUse());

    CallCounter counter;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES second(kSampledProgram, output);
    // Loading asks nothing of GL; the parameters and bindings are those of the compiled program.
    EXPECT_EQ(counter.Calls(), 0u);
    EXPECT_TRUE(second.IsWaitingForFirstUse());
    EXPECT_TRUE(second.LoadedFromCache());
    EXPECT_TRUE(second.IsSupported());
    EXPECT_EQ(DescribeParameters(*output.GetParameters()), DescribeParameters(*firstOutput.GetParameters()));
    EXPECT_EQ(output.GetParameters()->GetTextureParams().size(), 2u);
    EXPECT_EQ(output.GetChannelBindings()->sourceMap, firstOutput.GetChannelBindings()->sourceMap);
    EXPECT_EQ(output.GetChannelBindings()->targetMap, firstOutput.GetChannelBindings()->targetMap);

    device->DisableFog();
    GpuProgramParameters& params = *output.GetParameters();
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()), 0);
    // This first draw does the postponed work: the binary goes to the driver, the program gets its
    // GL name, and the samplers get their units. The answer 0 means the plain program was drawn
    // and not a fog variant.
    EXPECT_EQ(second.ApplyForDraw(params, values.data()), 0);
    EXPECT_FALSE(second.IsWaitingForFirstUse());
    const GLuint program = second.GetProgramName();
    ASSERT_NE(program, 0u);
    EXPECT_EQ(device->GetState().program, static_cast<int>(program));
    // The samplers read the units their parameters name.
    for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
    {
        // The program has two samplers, so a name that is not _MainTex can only be _Detail.
        const std::string name = texture.nameID == FastPropertyName("_MainTex").index ? "_MainTex" : "_Detail";
        GLint unit = -1;
        glGetUniformiv(program, glGetUniformLocation(program, name.c_str()), &unit);
        EXPECT_EQ(unit, texture.index) << name;
    }
}

TEST(GlslProgramGLES, ABinaryTheDriverRefusesAtFirstUseIsCompiledFromItsTexts)
{
    REQUIRE_DEVICE();
    if (!GetGLESEntryPoints().programBinary)
        GTEST_FAIL() << "Mesa offers no glProgramBinaryOES";
    CacheFolder cache;
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES store(kSampledProgram, output);
    }
    // The header and the layout stay whole; the driver's bytes become noise.
    const std::string path = cache.OnlyFile();
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The next step reads bytes 4 to 7, so the file must have at least 8.
    ASSERT_GE(bytes.size(), 8u);
    uint32_t binaryLength = 0;
    std::memcpy(&binaryLength, bytes.data() + 4, 4);
    {
        std::vector<uint8_t> binary, layout;
        uint32_t format = 0;
        // The cache uses the file's own name as the key, so the part after the last slash opens
        // the file.
        const std::string key = path.substr(path.find_last_of('/') + 1);
        ASSERT_TRUE(ReadProgramBinaryFile(path, key, format, binary, &layout));
        ASSERT_EQ(binary.size(), binaryLength);
        // XOR with a constant other than zero changes every byte but not the length. Written back
        // with the same key, format and layout, the file still passes every check made before the
        // driver sees the bytes.
        for (uint8_t& b : binary)
            b = static_cast<uint8_t>(b ^ 0x5A);
        ASSERT_TRUE(WriteProgramBinaryFile(path, key, format, binary, layout));
    }
    LogLines log;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kSampledProgram, output);
    ASSERT_TRUE(program.IsWaitingForFirstUse());
    device->DisableFog();
    std::vector<uint8_t> values(static_cast<size_t>(output.GetParameters()->GetValuesSize()), 0);
    // The driver's refusal comes to light here, at the first draw, and the program is compiled
    // from its texts within the same call.
    program.ApplyForDraw(*output.GetParameters(), values.data());
    EXPECT_NE(program.GetProgramName(), 0u);
    EXPECT_FALSE(program.LoadedFromCache());
    EXPECT_EQ(log.Count("Creation of shader"), 0);
    // The compiled program's binary replaced the refused one: the next load waits again.
    CreateGpuProgramOutput againOutput;
    GlslGpuProgramGLES again(kSampledProgram, againOutput);
    EXPECT_TRUE(again.IsWaitingForFirstUse());
    // The values can be reused because the same text gives the same layout and size.
    again.ApplyForDraw(*againOutput.GetParameters(), values.data());
    EXPECT_TRUE(again.LoadedFromCache());
    EXPECT_NE(again.GetProgramName(), 0u);
}

TEST(GlslProgramGLES, UniformLayoutsReadBackWholeOrNotAtAll)
{
    UniformLayout layout;
    UniformLayout::Entry block;
    block.kind = UniformLayout::kBlock;
    block.a = 64;
    block.name = "Globals";
    UniformLayout::Entry sampler;
    sampler.kind = UniformLayout::kSampler;
    sampler.location = 3;
    sampler.a = 1;
    sampler.b = 2;
    sampler.name = "_MainTex";
    // The kind is left at its default here, and the entry after it has no name, so both a default
    // kind and a zero-length name have to survive the round trip.
    UniformLayout::Entry value;
    value.location = 16;
    value.a = 0;
    value.b = 4;
    value.block = 0;
    value.name = "_Tint";
    UniformLayout::Entry tooLong;
    tooLong.kind = UniformLayout::kArrayTooLong;
    layout.entries = {block, sampler, value, tooLong};
    std::vector<uint8_t> bytes;
    layout.Serialize(bytes);
    UniformLayout back;
    ASSERT_TRUE(back.Deserialize(bytes.data(), bytes.size()));
    EXPECT_EQ(back, layout);

    UniformLayout none;
    std::vector<uint8_t> empty;
    none.Serialize(empty);
    // The object still holds four entries from the check above, so a successful read has to
    // replace them and not add to them.
    EXPECT_TRUE(back.Deserialize(empty.data(), empty.size()));
    EXPECT_TRUE(back.entries.empty());

    const auto with = [&bytes](size_t at, uint32_t field) {
        std::vector<uint8_t> changed = bytes;
        std::memcpy(changed.data() + at, &field, 4);
        return changed;
    };
    // Entry fields start after the magic and the count; the second entry follows the first's
    // six fields and its name.
    const size_t second = 8 + 24 + block.name.size();
    // Besides the damaged fields, the rows cover data that is empty, one byte short, shorter than
    // the 8-byte header, and one byte too long: leftover bytes count as damage too. 0xFFFFFFF0 is
    // -16 when read as a signed number.
    const std::vector<uint8_t> bad[] = {
        {},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7),
        [&] { std::vector<uint8_t> longer = bytes; longer.push_back(0); return longer; }(),
        with(0, 0x12345678),          // magic
        with(4, 0xFFFFFFFFu),         // entry count
        with(4, 5),                   // more entries than there are
        with(8, 9),                   // kind
        with(second + 4, 0x7FFFFFFF), // location past the value cache's reach
        with(second + 4, 0xFFFFFFF0u),
        with(8 + 20, 0xFFFFFF00u),    // name length
    };
    for (size_t i = 0; i < std::size(bad); ++i)
    {
        UniformLayout read;
        EXPECT_FALSE(read.Deserialize(bad[i].data(), bad[i].size())) << i;
        // A failed read leaves no entries behind, so the caller never sees half a layout.
        EXPECT_TRUE(read.entries.empty()) << i;
    }
}

// A fog mode's variant fills that mode's own parameter set and draws only with it.
TEST(GlslProgramGLES, FogVariantsFillTheirModesSetAndFailuresStay)
{
    REQUIRE_DEVICE();
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, output);
    GpuProgramParameters& params = *output.GetParameters();
    params.MakeReadyIfChanged();
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()), 0);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 10.0f;
    // Floats near 10 lie about 0.000001 apart, so this end is a different number from the start.
    // The fog range is tiny, but a division by it stays finite, near 100000.
    fog.end = 10.00001f;
    device->EnableFog(fog);
    // The plain set draws the plain program, also with fog on.
    EXPECT_EQ(program.ApplyForDraw(params, values.data()), 0);
    EXPECT_EQ(program.GetProgramName(kFogLinear), 0u);
    GpuProgramParameters linearSet;
    ShaderChannelBindings bindings;
    ASSERT_EQ(program.CreateFogVariant(kFogLinear, linearSet, bindings), kFogLinear);
    EXPECT_NE(program.GetProgramName(kFogLinear), 0u);
    // The variant's own locations: the same uniforms as the plain set.
    ASSERT_EQ(linearSet.GetValueParams().size(), params.GetValueParams().size());
    EXPECT_EQ(linearSet.GetState(), GpuProgramParameters::kStateReady);
    std::vector<uint8_t> linearValues(static_cast<size_t>(linearSet.GetValuesSize()), 0);
    EXPECT_EQ(program.ApplyForDraw(linearSet, linearValues.data()), kFogLinear);
    EXPECT_EQ(device->GetState().program, static_cast<int>(program.GetProgramName(kFogLinear)));
    EXPECT_EQ(program.GetActiveVariantParameters(), &linearSet);
    device->DisableFog();
    // The same set with fog off falls back to the plain program, so the choice depends on both the
    // set and the device's current fog.
    EXPECT_EQ(program.ApplyForDraw(linearSet, linearValues.data()), 0);
    EXPECT_EQ(program.GetActiveVariantParameters(), nullptr);

    // With room for two more varyings the fog is patched premultiplied, else as one float. The
    // linked program keeps no shaders, so the texts are taken as the device hands them over.
    static std::map<GLuint, std::string> s_FragmentTexts;
    s_FragmentTexts.clear();
    GlslGpuProgramGLES::SetLinkedTextsObserver(
        [](GLuint name, const std::string&, const std::string& fragment) { s_FragmentTexts[name] = fragment; });
    const auto fragmentOfVariant = [](GLuint name) {
        GLint attached = -1;
        glGetProgramiv(name, GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(attached, 0);
        const auto found = s_FragmentTexts.find(name);
        return found == s_FragmentTexts.end() ? std::string() : found->second;
    };
    // Compiled here, not loaded from the binary cache, so the variants keep their texts.
    GLESCapabilities& gl = GetGLESCaps();
    const bool savedBinaries = gl.programBinaries;
    gl.programBinaries = false;
    // Builds a fresh program under the given varying limit. The limit has to hold until the
    // variant has been made, because making it decides how the fog is passed. The text is looked
    // up while the program still lives, since GL may give its name to a later one.
    const auto fogVariantText = [&](int varyings) {
        DeviceCapabilities& caps = GetDeviceCapabilities();
        const int savedVaryings = caps.varyingVectorLimit;
        caps.varyingVectorLimit = varyings;
        CreateGpuProgramOutput variantOutput;
        GlslGpuProgramGLES variant(kProgram, variantOutput);
        GpuProgramParameters variantSet;
        ShaderChannelBindings variantBindings;
        EXPECT_EQ(variant.CreateFogVariant(kFogLinear, variantSet, variantBindings), kFogLinear);
        caps.varyingVectorLimit = savedVaryings;
        return fragmentOfVariant(variant.GetProgramName(kFogLinear));
    };
    // The program has one varying of its own. Two more make 3, which fits in 8 but not in 2.
    const std::string roomy = fogVariantText(8);
    const std::string tightFragment = fogVariantText(2); // one varying, no room for two more
    // The observer is shared by all programs and is taken out again, so that later tests do not
    // write into the map.
    GlslGpuProgramGLES::SetLinkedTextsObserver(nullptr);
    gl.programBinaries = savedBinaries;
    EXPECT_NE(roomy.find("_movra_FogColorPreMul"), std::string::npos) << roomy;
    EXPECT_EQ(tightFragment.find("_movra_FogColorPreMul"), std::string::npos);
    EXPECT_NE(tightFragment.find("varying lowp float _movra_FogVar;"), std::string::npos) << tightFragment;

    // A fragment text the patcher cannot take: the variant fails once and is not retried.
    CreateGpuProgramOutput earlyOutput;
    // This main can return early, and fog code added at its end would be skipped on that path.
    GlslGpuProgramGLES early("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
                             "#endif\n#ifdef FRAGMENT\nuniform lowp float k;\nvoid main() { if (k > 0.5) return; "
                             "gl_FragColor = vec4(1.0); }\n#endif\n",
                             earlyOutput);
    ASSERT_TRUE(early.IsSupported());
    LogLines log;
    GpuProgramParameters earlySet;
    ShaderChannelBindings earlyBindings;
    EXPECT_EQ(early.CreateFogVariant(kFogLinear, earlySet, earlyBindings), 0);
    // The second call gives the same answer without a second log line, so the failure is
    // remembered per mode. The set passed in stays empty.
    EXPECT_EQ(early.CreateFogVariant(kFogLinear, earlySet, earlyBindings), 0);
    EXPECT_TRUE(early.VariantFailed(kFogLinear));
    EXPECT_EQ(log.Count("failed to patch fog code into shader"), 1);
    EXPECT_TRUE(earlySet.GetValueParams().empty());
}
