/*
 * Feeds shader text to the scanner and compares what comes back, written out as one line of text,
 * with tables of expected tokens, line numbers and messages. ScanAll does the round trip:
 * ScanBegin, then yylex until kTokEnd, then ScanEnd. The scanner's state is not held in an object:
 * yylval and GetCurrentLine describe the token just returned, so they are read before the next
 * yylex call. Three tables drive parameterized suites for tokens, line counts and fatal errors.
 * Plain tests cover directives, the ordering of ShaderErrors records and where the input ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/Prismel/PrismelScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "base/FormatString.h"

namespace
{
// The tokens of a text, each as NAME or NAME(value), separated by blanks.
std::string ScanAll(const std::string& text, ShaderErrors* errors = nullptr, bool withLines = false)
{
    // The length goes along with the pointer, so a zero byte inside the text reaches the scanner
    // instead of cutting the string here.
    Prismel::ScanBegin(text.data(), text.size(), errors);
    std::string out;
    // The cap turns a scanner that never reports its end into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 1000; ++guard)
    {
        const int token = Prismel::yylex();
        if (token == Prismel::kTokEnd)
            break;
        if (!out.empty())
            out += ' ';
        // Single-character tokens are their own character code. Codes that can't be printed become
        // hex, and the mask makes a signed and an unsigned char agree: -61 and 195 both print as
        // \xc3.
        if (token < 0 || (token < 256 && (token < 32 || token > 126)))
            out += FormatString("\\x%02x", token & 0xFF);
        else
            out += Prismel::GetTokenName(token);
        // Tokens without a case print their name alone, so a value left in yylval by an earlier
        // token never shows up in the output.
        switch (token)
        {
        case Prismel::kTokNumber:
            out += FormatString("(%g)", static_cast<double>(Prismel::yylval.fval));
            break;
        case Prismel::kTokName:
        case Prismel::kTokString:
        case Prismel::kTokPropertyRef:
            out += "(" + std::string(Prismel::yylval.text) + ")";
            break;
        case Prismel::kTokCullMode: case Prismel::kTokBlendFactor: case Prismel::kTokBlendOp:
        case Prismel::kTokTexDimension: case Prismel::kTokCmpFunc: case Prismel::kTokChannel:
        case Prismel::kTokColorMask: case Prismel::kTokFogMode: case Prismel::kTokStencilOp:
        case Prismel::kTokColorMaterialMode: case Prismel::kTokCombineSource: case Prismel::kTokTexGenMode:
            out += FormatString("(%d)", Prismel::yylval.ival);
            break;
        default:
            break;
        }
        // This is the line reached after the token was read, so a string that spans two lines is
        // marked with its last one.
        if (withLines)
            out += FormatString("@%d", Prismel::GetCurrentLine());
    }
    Prismel::ScanEnd();
    return out;
}

struct ScanCase
{
    const char* text;
    const char* tokens;
};

// Many words have a meaning just inside their own context, which is what most rows pin down. Zero
// is a stencil operation within the Stencil braces and a blend factor after them; after ZTest the
// first Less is a compare function and the second a plain name. Colour masks add up by letter in
// any order and case: A is 1, RGB is 14, so GRAB is 15, while the longer GRABPASS wins as a
// keyword. A number stops where its form ends, so 1e3 gives 1 and the name e3.
const ScanCase kScanCases[] = {
    // Keywords in any case; a longer name wins over a keyword it starts with.
    {"SubShader SUBSHADER subshader SubShaders", "SUBSHADER SUBSHADER SUBSHADER NAME(SubShaders)"},
    {"Int float Range TRUE false", "FLOAT FLOAT RANGE ON OFF"},
    {"Texture TexGen Combine", "NAME(Texture) NAME(TexGen) NAME(Combine)"},
    // Colour masks.
    {"ColorMask RGB", "COLORMASK COLOR_MASK(14)"},
    {"ColorMask 0 ColorMask A ColorMask rgba", "COLORMASK COLOR_MASK(0) COLORMASK COLOR_MASK(1) COLORMASK COLOR_MASK(15)"},
    {"ColorMask GRAB", "COLORMASK COLOR_MASK(15)"},
    {"ColorMask GRABPASS", "COLORMASK GRABPASS"},
    {"ColorMask BACK", "COLORMASK CULL_MODE(2)"},
    {"ColorMask Off", "COLORMASK OFF"},
    // Numbers: no exponent form.
    {"-.5 -0.5 1e3 7. 0.25", "NUMBER(-0.5) NUMBER(-0.5) NUMBER(1) NAME(e3) NUMBER(7) NUMBER(0.25)"},
    {"- 5 .x", "- NUMBER(5) . NAME(x)"},
    // States: stencil, bind, compare, fog, texture, colour material.
    {"Stencil { Pass Keep Zero Comp Equal } Pass Zero",
     "STENCIL { STENCIL_PASS STENCIL_OP(0) STENCIL_OP(1) COMP CMP_FUNC(3) } PASS BLEND_FACTOR(0)"},
    {"Bind \"Vertex\", Color Color", "BIND STRING(Vertex) , CHANNEL(2) COLOR"},
    {"Bind \"a\", texcoord7 Bind \"b\", ATTR15", "BIND STRING(a) , CHANNEL(12) BIND STRING(b) , CHANNEL(28)"},
    {"ZTest [_Cutoff] Less Less", "ZTEST PROPERTY_REF(_Cutoff) CMP_FUNC(2) NAME(Less)"},
    {"ZTest On Always", "ZTEST ON CMP_FUNC(8)"},
    {"Fog { Mode Exp2 Color (1,1,1,1) Range 0, 1 Mode Global } Exp2",
     "FOG { MODE FOG_MODE(3) COLOR ( NUMBER(1) , NUMBER(1) , NUMBER(1) , NUMBER(1) ) RANGE NUMBER(0) , NUMBER(1) "
     "MODE FOG_MODE(-1) } NAME(Exp2)"},
    {"Fog { Pass }", "FOG { NAME(Pass) }"},
    {"SetTexture [_MainTex] { combine texture * previous alpha double }",
     "SETTEXTURE PROPERTY_REF(_MainTex) { COMBINE COMBINE_SOURCE(1) * COMBINE_SOURCE(4) DOUBLE }"},
    {"SetTexture [_T] { combine one-texture lerp(constant) primary alpha quad }",
     "SETTEXTURE PROPERTY_REF(_T) { COMBINE COMBINE_ONE - COMBINE_SOURCE(1) LERP ( COMBINE_SOURCE(2) ) "
     "COMBINE_SOURCE(7) QUAD }"},
    {"SetTexture [_T] { previousalpha TexGen CubeNormal Texture }",
     "SETTEXTURE PROPERTY_REF(_T) { NAME(previousalpha) TEXGEN TEXGEN_MODE(5) COMBINE_SOURCE(1) }"},
    {"2D Cube Rect any 3d 2dx", "TEX_DIMENSION(2) TEX_DIMENSION(4) TEX_DIMENSION(2) TEX_DIMENSION(5) TEX_DIMENSION(3) "
                                "TEX_DIMENSION(2) NAME(x)"},
    {"ColorMaterial junk Pass { 2 \" AmbientAndDiffuse Pass", "COLORMATERIAL COLOR_MATERIAL_MODE(2) PASS"},
    {"ColorMaterial xEmissionx Pass", "COLORMATERIAL COLOR_MATERIAL_MODE(1) NAME(x) PASS"},
    // Property references and strings.
    {"[a b(1),c.d] [1x] [_A\tB]", "PROPERTY_REF(a b(1),c.d) [ NUMBER(1) NAME(x) ] [ NAME(_A) NAME(B) ]"},
    {"\"unterminated", "\" NAME(unterminated)"},
    {"\"two\nlines\" x", "STRING(two\nlines) NAME(x)"},
    // Directives and comments.
    {"#define x #LINEX", "NAME(#define) NAME(x) NAME(#LINEX)"},
    {"/* a /* b */ c */ Pass", "PASS"},
    {"/* a */*/ Pass", "* / PASS"},
    {"//* comment\nPass", "PASS"},
    {"a/**/b", "NAME(a) NAME(b)"},
    // Bytes outside ASCII come back one by one.
    {"\xC3\xA9", "\\xc3 \\xa9"},
};

class ScannerCaseTest : public testing::TestWithParam<ScanCase>
{
};

// HasErrors ignores warnings, so a row that produced just a warning would still pass.
TEST_P(ScannerCaseTest, GivesTheTokens)
{
    ShaderErrors errors;
    EXPECT_EQ(ScanAll(GetParam().text, &errors), GetParam().tokens) << GetParam().text;
    EXPECT_FALSE(errors.HasErrors());
}

// Tests are numbered by position in the table, so inserting a row shifts the names of those after
// it.
INSTANTIATE_TEST_SUITE_P(Prismel, ScannerCaseTest, testing::ValuesIn(kScanCases));

struct LineCase
{
    const char* text;
    const char* tokens;
};

const LineCase kLineCases[] = {
    {"a\nb\r\nc\rd\n\re", "NAME(a)@1 NAME(b)@2 NAME(c)@3 NAME(d)@4 NAME(e)@5"},
    {"#line 42\nx", "NAME(x)@42"},
    {"#line\nx", "NAME(x)@0"},
    {"#LINE 7 \"file.shader\"\nx", "STRING(file.shader)@7 NAME(x)@8"},
    {"#line 99999999999999999999999\nx\ny", "NAME(x)@2147483647 NAME(y)@2147483647"},
    {"\"a\nb\rc\" x", "STRING(a\nb\rc)@2 NAME(x)@2"},
    // "\n\r" is one line end, as "\r\n" is.
    {"ColorMaterial \n\r\n\r Emission x", "COLORMATERIAL@1 COLOR_MATERIAL_MODE(1)@3 NAME(x)@3"},
    {"ColorMaterial \n \r\n \r Emission x", "COLORMATERIAL@1 COLOR_MATERIAL_MODE(1)@4 NAME(x)@4"},
    {"/* \n \r\n \r */ x", "NAME(x)@4"},
    {"/* \r*/ x */ y", "NAME(y)@2"},
    {"// c\r\nx", "NAME(x)@2"},
};

class ScannerLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(ScannerLineTest, CountsLines)
{
    EXPECT_EQ(ScanAll(GetParam().text, nullptr, true), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Prismel, ScannerLineTest, testing::ValuesIn(kLineCases));

TEST(PrismelScanner, DirectivesAddMessagesAtTheirLine)
{
    // Neither directive yields a token. Blanks before the message are dropped and those after it
    // kept, while the \r of the line end stays out of "stop".
    ShaderErrors errors;
    EXPECT_EQ(ScanAll("a\n#warning  look here \nb\n#error stop\r\nc", &errors, true),
              "NAME(a)@1 NAME(b)@3 NAME(c)@5");
    // Errors come before warnings.
    ASSERT_EQ(errors.GetErrors().size(), 2u);
    EXPECT_EQ(errors.GetErrors()[0].message, "stop");
    EXPECT_EQ(errors.GetErrors()[0].line, 4);
    EXPECT_EQ(errors.GetErrors()[0].kind, ShaderErrors::kError);
    EXPECT_EQ(errors.GetErrors()[1].message, "look here ");
    EXPECT_EQ(errors.GetErrors()[1].line, 2);
    EXPECT_EQ(errors.GetErrors()[1].kind, ShaderErrors::kWarning);
}

// The record set: one record per message, line and kind, errors first, then by line and message;
// only errors count as errors.
TEST(ShaderErrors, RecordsAreOrderedAndRepeatsStoredOnce)
{
    ShaderErrors errors;
    errors.AddShaderError("b", 3, ShaderErrors::kWarning);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("b", 3, ShaderErrors::kWarning);
    errors.AddShaderError("b", 3);
    errors.AddShaderError("a", 3);
    errors.AddShaderError("z", 1);
    errors.AddShaderError("a", 3);
    EXPECT_TRUE(errors.HasErrors());
    const std::vector<std::pair<std::string, int>> expected = {
        {"z", ShaderErrors::kError}, {"a", ShaderErrors::kError}, {"b", ShaderErrors::kError}, {"b", ShaderErrors::kWarning}};
    // Stops the test on a wrong count, as the loop below indexes by the expected size.
    ASSERT_EQ(errors.GetErrors().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(errors.GetErrors()[i].message, expected[i].first) << i;
        EXPECT_EQ(errors.GetErrors()[i].kind, expected[i].second) << i;
    }
}

struct ErrorCase
{
    const char* text;
    const char* tokens;
    const char* message;
    int line;
};

const ErrorCase kErrorCases[] = {
    {"a /* unclosed\n", "NAME(a)", "Parse error: Block comment not closed (EOF in comment)", 2},
    {"a /* /* */", "NAME(a)", "Parse error: Block comment not closed (EOF in comment)", 1},
    {"x #error", "NAME(x)", "Parse error: #error not terminated", 1},
    {"x #error  \nmore", "NAME(x)", "Parse error: #error not terminated", 1},
    {"#warning no end", "", "Parse error: #warning not terminated", 1},
    {"#line 5", "", "Parse error: EOF in #LINE directive", 1},
};

class ScannerErrorTest : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ScannerErrorTest, ReportsAndEndsTheInput)
{
    ShaderErrors errors;
    // Tokens read before the fault still come out; after it yylex returns kTokEnd, so the list
    // simply stops.
    EXPECT_EQ(ScanAll(GetParam().text, &errors), GetParam().tokens);
    ASSERT_EQ(errors.GetErrors().size(), 1u) << GetParam().text;
    EXPECT_EQ(errors.GetErrors()[0].message, GetParam().message);
    EXPECT_EQ(errors.GetErrors()[0].line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Prismel, ScannerErrorTest, testing::ValuesIn(kErrorCases));

TEST(PrismelScanner, StopsAtTheGivenLengthAndAtAZeroByte)
{
    const std::string text = "Pass Blend";
    // Four characters cover just "Pass", so Blend must not be seen even though it follows in
    // memory.
    Prismel::ScanBegin(text.data(), 4, nullptr);
    EXPECT_EQ(Prismel::yylex(), Prismel::kTokPass);
    EXPECT_EQ(Prismel::yylex(), Prismel::kTokEnd);
    // Asking again after the end must keep giving the end, not read on.
    EXPECT_EQ(Prismel::yylex(), Prismel::kTokEnd);
    Prismel::ScanEnd();
    // The explicit 10 keeps the zero byte and Blend in the string; built from the literal alone it
    // would end after Pass.
    EXPECT_EQ(ScanAll(std::string("Pass\0Blend", 10)), "PASS");
}
}
