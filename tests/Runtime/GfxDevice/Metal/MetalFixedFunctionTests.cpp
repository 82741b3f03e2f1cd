// The fixed-function source generator: golden texts for a table of keys, each also checked
// by g++ -fsyntax-only against msl/metal_stdlib (the declarations of what the generator
// emits), the combiner decoding and statements, and the two uniform layouts.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"
#include "Runtime/GfxDevice/Metal/MetalFogPatch.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Two-source combiner word.
uint32_t Word(int op, int src0, int mod0, int src1, int mod1, int scale = 1)
{
    // Each source and modifier has two bits, and nothing is masked here, so a value above 3 would
    // run into the neighbouring field. The first operand sits in the upper half and the second in
    // the lowest bits. Word(4, 2, 3, 1, 1, 2) gives 0x020E0405: scale 2, modifier 3 and source 2
    // packed as 0xE, operation 4, modifier 1 and source 1 packed as 5.
    return static_cast<uint32_t>(src1 | (mod1 << 2) | (op << 8) | (src0 << 16) | (mod0 << 18) | (scale << 24));
}
// Three-source word: selector 0 lerp, 1 multiply-add, 2 (no expression), 3 multiply-subtract.
uint32_t Word3(int selector, int src0, int mod0, int src1, int mod1, int src2, int mod2Sel, int scale = 1)
{
    // Bit 15 marks the word as three-source. The bits that hold the operation in a two-source word
    // then carry the third source, its modifier selector at bit 11 and the selector at bit 13.
    // Word3(0, 1, 0, 0, 0, 2, 0) gives 0x01018200.
    return static_cast<uint32_t>(src1 | (mod1 << 2) | (src2 << 8) | (mod2Sel << 11) | (selector << 13) | 0x8000 |
                                 (src0 << 16) | (mod0 << 18) | (scale << 24));
}
// Source 1 is the texture and source 0 the previous stage, so operation 1 writes texture * prev.
// The word is 0x01010100.
const uint32_t kTexTimesPrev = Word(1, 1, 0, 0, 0);

// Starts from a cleared key, so a case below has to set only the fields it is about.
FixedFunctionStateKey Key()
{
    FixedFunctionStateKey key;
    ClearFixedFunctionStateKey(key);
    return key;
}

// The name is also the golden file's base name and the handle by which ShapesOfTheEdgeKeys looks a
// key up, so it must be unique in the table and valid in a file name.
struct KeyCase
{
    const char* name;
    FixedFunctionStateKey key;
};

// The cases set key fields by hand and do not go through MetalBuildFixedFunctionKey, so fields
// that depend on each other, such as the light types and the all-directional flag, must be kept
// consistent here. Adding a case also needs a new golden text.
std::vector<KeyCase> KeyTable()
{
    std::vector<KeyCase> cases;
    {
        FixedFunctionStateKey k = Key();
        cases.push_back({"no_units", k});
    }
    {
        // The combiner takes the vertex colour only: no coordinate, no sample.
        FixedFunctionStateKey k = Key();
        k.unitCount = 1;
        k.colorCombiners[0] = k.alphaCombiners[0] = Word(0, 3, 0, 0, 0);
        cases.push_back({"unit_without_texture_read", k});
    }
    {
        FixedFunctionStateKey k = Key();
        k.unitCount = 1;
        // Without a vertex colour the vertex program reads mtl_u.ff_color instead of an attribute.
        k.flags = kMtlFFNoVertexColor;
        k.colorCombiners[0] = kTexTimesPrev;
        // Operation 0 passes its first operand through: source 0 with modifier 1 is the previous
        // stage's alpha. This word differs from the colour word, which makes the generator write
        // two statements.
        k.alphaCombiners[0] = Word(0, 0, 1, 0, 0);
        cases.push_back({"split_color_alpha", k});
    }
    {
        FixedFunctionStateKey k = Key();
        k.unitCount = 2;
        k.colorCombiners[0] = k.alphaCombiners[0] = Word(6, 1, 0, 0, 0);
        // Unit 0 uses one word for both channels, while unit 1 pairs operation 7 at scale 2 with a
        // different alpha word, so both the joined and the split form of a dot product reach the
        // golden text.
        k.colorCombiners[1] = Word(7, 1, 0, 3, 0, 2);
        k.alphaCombiners[1] = Word(6, 1, 0, 0, 0);
        cases.push_back({"dot_products", k});
    }
    {
        // Object texgen on a 2D unit divides in the fragment shader; a projective matrix
        // without texgen divides in the vertex program.
        FixedFunctionStateKey k = Key();
        k.unitCount = 2;
        k.texGen[0] = 2;
        // Bits 2 and 3 belong to unit 1. KeyFromTheDeviceState gets the same pair from a unit 1
        // whose matrix is projective and not the identity.
        k.texCoordBits = (1u << 2) | (1u << 3);
        k.colorCombiners[0] = k.alphaCombiners[0] = kTexTimesPrev;
        k.colorCombiners[1] = k.alphaCombiners[1] = Word(2, 1, 0, 0, 0);
        cases.push_back({"projective_texgen", k});
    }
    {
        FixedFunctionStateKey k = Key();
        k.unitCount = 1;
        // Function 1 lets no fragment pass, so the discard is written without a condition.
        k.alphaFunc = 1;
        k.colorCombiners[0] = k.alphaCombiners[0] = kTexTimesPrev;
        cases.push_back({"alpha_test_never", k});
    }
    {
        FixedFunctionStateKey k = Key();
        k.flags = kMtlFFLighting | kMtlFFHasNormal;
        cases.push_back({"lighting_without_lights", k});
    }
    {
        // Unit 5 interpolates its texture with the previous stage by its constant colour.
        FixedFunctionStateKey k = Key();
        k.unitCount = 6;
        // Units 0 to 4 only hand the previous stage on, so unit 5 is the one unit that refers to a
        // constant colour.
        for (int u = 0; u < 5; ++u)
            k.colorCombiners[u] = k.alphaCombiners[u] = Word(0, 0, 0, 0, 0);
        k.colorCombiners[5] = k.alphaCombiners[5] = Word3(0, 1, 0, 0, 0, 2, 0);
        cases.push_back({"unit5_constant_color", k});
    }
    {
        // Everything at once: three light kinds with specular, colour material, exp2 fog,
        // a cube reflection unit, a sphere map and an alpha test.
        FixedFunctionStateKey k = Key();
        k.flags = kMtlFFLighting | kMtlFFSeparateSpecular | kMtlFFHasNormal | kMtlFFColorMaterialAmbientDiffuse;
        k.lightCount = 3;
        // Four bits per light, light 0 lowest: the value is 0x210. Type 1 is directional and type
        // 2 a point light.
        k.lightTypes = 0x0 | (0x1 << 4) | (0x2 << 8);
        k.fogMode = 3;
        k.unitCount = 3;
        k.cubeMask = 0x1;
        k.texGen[0] = 4;
        k.texGen[1] = 1;
        k.colorCombiners[0] = k.alphaCombiners[0] = Word(3, 1, 0, 0, 0);
        // Multiply-add with all fields in use: inverted texture (modifier 2) times vertex colour
        // (source 3), plus the previous stage's alpha (modifier 1), at scale 4. Selector 1 for the
        // third source decodes to modifier 3.
        k.colorCombiners[1] = Word3(1, 1, 2, 0, 1, 3, 1, 4);
        k.alphaCombiners[1] = Word(4, 0, 3, 1, 1);
        k.colorCombiners[2] = k.alphaCombiners[2] = Word3(3, 0, 0, 1, 0, 2, 3);
        k.alphaFunc = 5;
        cases.push_back({"lights_fog_cube", k});
    }
    {
        FixedFunctionStateKey k = Key();
        k.fogMode = 1;
        // The all-directional flag has to agree with the light list set below, which holds a
        // single light of type 1.
        k.flags = kMtlFFLighting | kMtlFFHasNormal | kMtlFFAllDirectional | kMtlFFColorMaterialEmission;
        k.lightCount = 1;
        k.lightTypes = 0x1;
        cases.push_back({"linear_fog_directional", k});
    }
    return cases;
}

std::string GoldenPath(const std::string& name)
{
    // MOVRA_SOURCE_DIR must be defined as a string literal, since it is joined to the path by
    // literal concatenation. The path therefore does not depend on the working directory.
    return std::string(MOVRA_SOURCE_DIR "/tests/Runtime/GfxDevice/Metal/golden/") + name + ".metal";
}

// Compares the text with the stored one, or stores it when MOVRA_UPDATE_GOLDEN is exactly "1". An
// updating run compares nothing, so the changed golden files have to be read through by hand. The
// ASSERT leaves only this helper, so the caller still goes on to its syntax check.
void ExpectGolden(const std::string& text, const std::string& name)
{
    const char* update = std::getenv("MOVRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1")
    {
        std::ofstream(GoldenPath(name)) << text;
        return;
    }
    std::ifstream in(GoldenPath(name));
    ASSERT_TRUE(in.good()) << "missing golden text " << GoldenPath(name);
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(text, stored.str()) << name;
}
} // namespace

TEST(MetalFixedFunction, GoldenSourcesAndSyntax)
{
    for (const KeyCase& c : KeyTable())
    {
        // Failures inside ExpectGolden are reported at the helper's own lines; the trace adds
        // which key was being generated.
        SCOPED_TRACE(c.name);
        const std::string source = GenerateFixedFunctionMetalSource(c.key);
        ExpectGolden(source, c.name);
        std::string diagnostics;
        // Independent of the golden comparison: text that was just stored as golden must still
        // pass the compiler's syntax check.
        EXPECT_TRUE(CheckMetalSyntax(source, c.name, &diagnostics)) << diagnostics;
    }
}

TEST(MetalFixedFunction, ShapesOfTheEdgeKeys)
{
    const std::vector<KeyCase> cases = KeyTable();
    // A name that is not in the table yields a cleared key instead of a failure, so renaming a
    // case in KeyTable means renaming it here too.
    const auto find = [&](const char* name) {
        for (const KeyCase& c : cases)
            if (std::string(c.name) == name)
                return c.key;
        return Key();
    };
    // No units: position and colour only, the colour passes through.
    const std::string none = GenerateFixedFunctionMetalSource(find("no_units"));
    EXPECT_NE(none.find("\tfloat4\tcolor [[attribute(1)]];"), std::string::npos);
    EXPECT_EQ(none.find("texcoord"), std::string::npos);
    EXPECT_NE(none.find("mtl_o.v_color = vertexColor;"), std::string::npos);
    EXPECT_EQ(none.find("discard_fragment"), std::string::npos);
    // Comparing with 0 and not npos requires the text to begin with exactly this header, blank
    // lines included.
    EXPECT_EQ(none.find("#include <metal_stdlib>\nusing namespace metal;\n\n\n/* Vertex Program */\n\nstruct "
                        "ffpMtlVProgInput\n"),
              0u);
    EXPECT_NE(none.find("};\n\n\n/* Fragment Shader */\n\nstruct ffpMtlFShaderInput\n"), std::string::npos);

    // A unit that does not read its texture still takes its texture and sampler arguments.
    const std::string noRead = GenerateFixedFunctionMetalFragmentSource(find("unit_without_texture_read"));
    EXPECT_EQ(noRead.find("texcoord0"), std::string::npos);
    EXPECT_EQ(noRead.find(".sample("), std::string::npos);
    EXPECT_NE(noRead.find("texture2d<float> tex0 [[texture(0)]], sampler smp0 [[sampler(0)]],"), std::string::npos);

    // Different colour and alpha words: a .rgb statement then a .a statement.
    const std::string split = GenerateFixedFunctionMetalFragmentSource(find("split_color_alpha"));
    const size_t rgb = split.find("color.rgb = (texture).rgb * (prev).rgb;");
    const size_t alpha = split.find("color.a = (prev).a;");
    ASSERT_NE(rgb, std::string::npos);
    ASSERT_NE(alpha, std::string::npos);
    // Both statements write to the same variable, so their order is part of the expected text.
    EXPECT_LT(rgb, alpha);
    EXPECT_NE(GenerateFixedFunctionMetalVertexSource(find("split_color_alpha")).find("vertexColor = mtl_u.ff_color;"),
              std::string::npos);

    // Lighting without lights: the functions and the colour lines, no per-light code.
    const std::string lit = GenerateFixedFunctionMetalVertexSource(find("lighting_without_lights"));
    EXPECT_NE(lit.find("float3 computeSpotLight(LightSourceParameters light"), std::string::npos);
    EXPECT_NE(lit.find("float3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb"), std::string::npos);
    EXPECT_NE(lit.find("float alpha = mtl_u.mat_diffuse.a;"), std::string::npos);
    EXPECT_EQ(lit.find("LightSourceParameters light0;"), std::string::npos);
    EXPECT_EQ(lit.find("eyePosition  ="), std::string::npos);
    // Lighting without colour material takes no colour attribute.
    EXPECT_EQ(lit.find("color [[attribute"), std::string::npos);
    // Attribute numbers are given out without gaps: with no colour declared, the normal takes
    // index 1, which the colour has in the no_units key.
    EXPECT_NE(lit.find("\tfloat3\tnormal [[attribute(1)]];"), std::string::npos);

    // Unit 5's constant colour is a member of the fragment block.
    const std::string five = GenerateFixedFunctionMetalFragmentSource(find("unit5_constant_color"));
    EXPECT_NE(five.find("\tfloat4\ttextureEnvColor5;"), std::string::npos);
    // The word's first source is the texture and its second the previous stage, yet mix() takes
    // them the other way round: the third operand is the weight of the first source. A constant
    // alpha of 1 gives the texture alone.
    EXPECT_NE(five.find("color = mix((prev).rgba, (texture).rgba, (mtl_u.textureEnvColor5).a);"), std::string::npos);

    const std::string never = GenerateFixedFunctionMetalFragmentSource(find("alpha_test_never"));
    EXPECT_NE(never.find("\tdiscard_fragment();\n\tmtl_o.fragData0 = color;"), std::string::npos);
}

// The shader discards on the opposite of the comparison that passes. Function 2 passes smaller
// alpha values, so it discards on >=, and an alpha equal to the reference is dropped. Functions 0
// and 8 write no test; function 1 has no comparison and is covered by the alpha_test_never key.
TEST(MetalFixedFunction, AlphaTestOperators)
{
    const struct
    {
        int func;
        const char* expected; // null: no test written
    } table[] = {{0, nullptr},
                 {2, "if(color.a >= mtl_u.alphaTestReference.a)"},
                 {3, "if(color.a != mtl_u.alphaTestReference.a)"},
                 {4, "if(color.a > mtl_u.alphaTestReference.a)"},
                 {5, "if(color.a <= mtl_u.alphaTestReference.a)"},
                 {6, "if(color.a == mtl_u.alphaTestReference.a)"},
                 {7, "if(color.a < mtl_u.alphaTestReference.a)"},
                 {8, nullptr}};
    for (const auto& row : table)
    {
        FixedFunctionStateKey key = Key();
        key.alphaFunc = static_cast<uint8_t>(row.func);
        const std::string text = GenerateFixedFunctionMetalFragmentSource(key);
        if (row.expected)
            EXPECT_NE(text.find(row.expected), std::string::npos) << row.func;
        else
            EXPECT_EQ(text.find("discard_fragment"), std::string::npos) << row.func;
    }
}

TEST(MetalFixedFunction, DecodesCombinerWords)
{
    // All fields but the repeated 1 and 2 differ from each other, so a swapped shift shows up. The
    // third source and modifier of a two-source word decode to 0.
    const DecodedCombiner two = DecodeCombinerWord(Word(4, 2, 3, 1, 1, 2));
    EXPECT_EQ(two.operation, 4);
    EXPECT_EQ(two.sources[0], 2);
    EXPECT_EQ(two.modifiers[0], 3);
    EXPECT_EQ(two.sources[1], 1);
    EXPECT_EQ(two.modifiers[1], 1);
    EXPECT_EQ(two.sources[2], 0);
    EXPECT_EQ(two.modifiers[2], 0);
    EXPECT_EQ(two.scale, 2);
    // Indexed by selector. The last two are not in ascending order: selector 2 gives operation 10
    // and selector 3 gives operation 9.
    const int ops[4] = {5, 8, 10, 9};
    for (int selector = 0; selector < 4; ++selector)
        for (int mod = 0; mod < 4; ++mod)
        {
            // Bit 10 is not read.
            const DecodedCombiner three = DecodeCombinerWord(Word3(selector, 1, 0, 0, 0, 3, mod) | 0x400u);
            EXPECT_EQ(three.operation, ops[selector]);
            EXPECT_EQ(three.sources[2], 3);
            // The two-bit selector reaches only odd modifiers: 0, 1, 2, 3 become 1, 3, 5, 7.
            // Selector 0 is thus modifier 1, plain alpha.
            EXPECT_EQ(three.modifiers[2], 2 * mod + 1);
        }
}

namespace
{
// At namespace scope because the console hook is a plain function without a context argument. It
// collects messages across calls, so a test clears it before installing the hook.
std::string g_Messages;
int CaptureMessages(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer message to 511 characters and still terminates it.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Messages += text;
    return 0;
}
} // namespace

TEST(MetalFixedFunction, CombinerStatementsAndFailures)
{
    g_Messages.clear();
    // The hook stays installed until it is reset below. The checks in between are EXPECTs, since
    // an ASSERT would return early and leave the hook active for later tests.
    SetConsoleOutputHook(&CaptureMessages);
    // Channel 0 writes the whole colour, 1 only .rgb and 2 only .a.
    const auto statement = [](uint32_t word, int channel, int unit = 0) {
        std::ostringstream out;
        WriteCombinerStatement(out, unit, word, channel);
        return out.str();
    };
    // The factor 4 makes up for both operands being halved by the 0.5 bias: two texels of (1, 0.5,
    // 0.5) give 0.5 * 0.5 * 4 = 1. The dot product fills only .rgb, so the joined form takes alpha
    // from the first source.
    EXPECT_EQ(statement(Word(6, 1, 0, 0, 0), 0),
              "color = float4(float3(4.0 * dot((texture).rgb - float3(0.5), (prev).rgb - float3(0.5))), "
              "(texture).a);\n");
    EXPECT_EQ(statement(Word(6, 1, 0, 0, 0), 2),
              "color.a = float(4.0* dot((texture).rgb - float3(0.5), (prev).rgb - float3(0.5)));\n");
    // Modifier 2 inverts the texture, modifier 1 spreads the previous alpha over three components,
    // and the bias of operation 3 is subtracted before scaling. The factor is written only because
    // the scale is 4; the scale 1 statements here have none.
    EXPECT_EQ(statement(Word(3, 1, 2, 0, 1, 4), 1),
              "color.rgb = ((float4(1.0) - texture).rgb + (prev).aaa - float3(0.5)) * float(4.0);\n");
    // The product is of the first and third sources, and the second is added. With unit 3 passed
    // in, source 2 names textureEnvColor3.
    EXPECT_EQ(statement(Word3(1, 1, 0, 0, 0, 2, 0), 0, 3),
              "color = ((texture).rgba * (mtl_u.textureEnvColor3).aaaa + (prev).rgba);\n");
    // No expression for operation 10 or above 9: a constant, and the texture counts as unread.
    EXPECT_EQ(statement(Word3(2, 1, 0, 0, 0, 0, 0, 2), 0), "color = float4(1.0) * float(2.0);\n");
    EXPECT_EQ(statement(Word(12, 1, 0, 0, 0), 2), "color.a = float(1.0);\n");
    FixedFunctionStateKey key = Key();
    key.unitCount = 1;
    // Both operands name the texture, but operation 12 writes a constant, so the unit needs no
    // coordinate.
    key.colorCombiners[0] = key.alphaCombiners[0] = Word(12, 1, 0, 1, 0);
    EXPECT_FALSE(FixedFunctionUnitNeedsTexCoord(key, 0));
    // One of the two words reading the texture is enough.
    key.alphaCombiners[0] = kTexTimesPrev;
    EXPECT_TRUE(FixedFunctionUnitNeedsTexCoord(key, 0));
    EXPECT_FALSE(FixedFunctionUnitNeedsTexCoord(key, 1)); // beyond the unit count

    std::ostringstream bad;
    WriteCombinerSource(bad, 0, 1, 0, 7);
    // An unknown source becomes white but keeps its component suffix, so the surrounding
    // expression still has the right type.
    EXPECT_EQ(bad.str(), "(float4(1.0)).rgb");
    SetConsoleOutputHook(nullptr);
    EXPECT_NE(g_Messages.find("Error: Unknown combiner operation 10\n"), std::string::npos) << g_Messages;
    EXPECT_NE(g_Messages.find("Error: Unknown combiner operation 12\n"), std::string::npos);
    EXPECT_NE(g_Messages.find("Error: Unsupported combiner source 7\n"), std::string::npos);
}

TEST(MetalFixedFunction, UniformLayouts)
{
    BuiltinShaderParams::Initialize();
    GpuProgramParameters vertex, fragment;
    BuildFixedFunctionMetalUniformLayouts(vertex, fragment);

    ASSERT_EQ(vertex.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& vcb = vertex.GetConstantBuffers()[0];
    // Twelve matrices of 64 bytes fill 0 to 768, then 41 vectors of 16 bytes follow: 768 + 656 =
    // 1424.
    EXPECT_EQ(vcb.size, 1424);
    EXPECT_EQ(vcb.bindIndex, 0);
    EXPECT_EQ(vcb.nameID, FastPropertyName("ffpMtlVProgUniform").index);
    ASSERT_EQ(vcb.valueParams.size(), 41u);
    // The parameters are kept sorted by name: find them by their names.
    const auto offsetOf = [](const GpuProgramParameters::ConstantBuffer& cb, const char* name) {
        const int id = FastPropertyName(name).index;
        for (const GpuProgramParameters::ValueParameter& p : cb.valueParams)
            if (p.nameID == id)
                return p.index;
        // No real offset is negative, so a missing parameter fails the comparison.
        return -1;
    };
    EXPECT_EQ(offsetOf(vcb, "_glesFogColor"), 768);
    EXPECT_EQ(offsetOf(vcb, "_glesFrontMaterial.emission"), 896);
    // Each of the eight lights takes four vectors, 64 bytes: 912 + 8 * 64 = 1424, and the last
    // vector of light 7 starts at 1408.
    EXPECT_EQ(offsetOf(vcb, "movra_LightColor0"), 912);
    EXPECT_EQ(offsetOf(vcb, "movra_LightAtten7"), 1408);
    // The matrices are per-object built-ins: mvp at 0, normal matrix at 192, texture 7 at 704.
    const BuiltinObjectParamTable& objects = vertex.GetBuiltinParams();
    // The table index is the built-in's own number and does not follow the layout: entry 14 lies
    // at 192, entry 13 at 704.
    EXPECT_EQ(objects.entries[0].location, 0);
    EXPECT_EQ(objects.entries[1].location, 64);
    EXPECT_EQ(objects.entries[5].location, 128);
    EXPECT_EQ(objects.entries[14].location, 192);
    EXPECT_EQ(objects.entries[13].location, 704);
    // The vectors are all listed in the constant buffer and none is left as a loose parameter.
    EXPECT_TRUE(vertex.GetValueParams().empty());

    ASSERT_EQ(fragment.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& fcb = fragment.GetConstantBuffers()[0];
    // The block has the vertex block's size, although its nine vectors end at 144.
    EXPECT_EQ(fcb.size, 1424);
    ASSERT_EQ(fcb.valueParams.size(), 9u);
    // Colours 0 to 3 and the alpha-test reference first, at 0 to 64; colours 4 to 7 behind them.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(offsetOf(fcb, ("_glesTextureEnvColor" + std::to_string(i)).c_str()), 16 * (i < 4 ? i : i + 1));
    EXPECT_EQ(offsetOf(fcb, "_glesAlphaTestReference"), 64);
}

TEST(MetalFixedFunction, KeyFromTheDeviceState)
{
    MetalTextureUnitState units[8];
    // The unit stores combiner words as signed integers while the key holds them unsigned, hence
    // the cast here and the direct comparison with kTexTimesPrev below.
    units[0].colorCombiner = units[0].alphaCombiner = static_cast<int32_t>(kTexTimesPrev);
    MetalSetTexGenMode(units[0], 4);
    units[0].dimension = 4;
    EXPECT_TRUE(units[0].usesNormal);
    units[1].colorCombiner = 7;
    units[1].alphaCombiner = 8;
    units[1].identityMatrix = 0;
    units[1].projectiveMatrix = 1;
    // Sets a mode on a unit beyond unitCount, so that texGen[2] staying 0 below proves the unit
    // was skipped.
    MetalSetTexGenMode(units[2], 3);
    EXPECT_TRUE(units[2].usesPosition);
    // The point light at index 2 lies outside the first build's lightCount of 2 and comes into
    // play when the count is raised to 3.
    const int32_t types[8] = {1, 1, 2, 0, 0, 0, 0, 0};

    MetalFixedFunctionInputs in;
    in.units = units;
    in.unitCount = 2; // unit 2 is not filled
    in.lighting = true;
    in.separateSpecular = true;
    in.colorMaterialMode = 2;
    in.lightCount = 2;
    in.lightTypes = types;
    in.vertexColor = false;
    in.normal = true;
    in.fogMode = 3;
    in.alphaTestFunction = 8; // always: no test
    FixedFunctionStateKey key;
    MetalBuildFixedFunctionKey(in, key);
    EXPECT_EQ(key.colorCombiners[0], kTexTimesPrev);
    EXPECT_EQ(key.texGen[0], 4);
    EXPECT_EQ(key.texGen[1], 0); // never set
    EXPECT_EQ(key.texGen[2], 0);
    // Bit 0 comes from unit 0, bits 2 and 3 from unit 1.
    EXPECT_EQ(key.texCoordBits, 0x1u | 0x4u | 0x8u);
    EXPECT_EQ(key.cubeMask, 1u);
    // Two directional lights: 1 | (1 << 4).
    EXPECT_EQ(key.lightTypes, 0x11u);
    EXPECT_EQ(key.flags, kMtlFFLighting | kMtlFFSeparateSpecular | kMtlFFAllDirectional | kMtlFFNoVertexColor |
                             kMtlFFColorMaterialAmbientDiffuse | kMtlFFHasNormal);
    EXPECT_EQ(key.unitCount, 2);
    EXPECT_EQ(key.lightCount, 2);
    EXPECT_EQ(key.fogMode, 3);
    EXPECT_EQ(key.alphaFunc, 0);

    // A point light clears "all directional"; lighting off keeps no lights.
    in.lightCount = 3;
    // The same key is filled again, so this also shows that flags from the previous build do not
    // linger.
    MetalBuildFixedFunctionKey(in, key);
    EXPECT_EQ(key.flags & kMtlFFAllDirectional, 0);
    in.lighting = false;
    in.fogMode = -1;
    in.alphaTestFunction = 5;
    MetalBuildFixedFunctionKey(in, key);
    // lightCount is still 3 in the inputs; switching lighting off alone empties the light fields,
    // so unlit states do not differ by leftover lights.
    EXPECT_EQ(key.lightCount, 0);
    EXPECT_EQ(key.lightTypes, 0u);
    // A negative fog mode is stored as 0, no fog.
    EXPECT_EQ(key.fogMode, 0);
    EXPECT_EQ(key.alphaFunc, 5);
    EXPECT_EQ(key.flags & kMtlFFLighting, 0);

    // Keys differing only in the alpha test share the vertex program, not the fragment shader.
    FixedFunctionStateKey other = key;
    other.alphaFunc = 2;
    // Under a strict ordering two keys are equivalent when neither sorts before the other, so both
    // directions must be false. For keys that differ, one direction being true is enough,
    // whichever it is.
    EXPECT_FALSE(FixedFunctionVertexOrder()(key, other) || FixedFunctionVertexOrder()(other, key));
    EXPECT_TRUE(FixedFunctionFragmentOrder()(key, other) || FixedFunctionFragmentOrder()(other, key));
    // And differing only in a light type, the fragment shader, not the vertex program.
    other = key;
    // The light types count in the vertex ordering even though this key has no lights, which is
    // why the builder must zero them when lighting is off.
    other.lightTypes = 0x2;
    EXPECT_TRUE(FixedFunctionVertexOrder()(key, other) || FixedFunctionVertexOrder()(other, key));
    EXPECT_FALSE(FixedFunctionFragmentOrder()(key, other) || FixedFunctionFragmentOrder()(other, key));
}
