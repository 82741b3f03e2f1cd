/*
 * Runs shader texts through the scanner and parser and compares the resulting model, messages and
 * line numbers with expected ones, many of them from a case file. Scanner and parser share
 * process-wide state: the current token's value, the temporary string allocator, and the keyword
 * and tag tables. Several tests therefore check that a parse, failed or not, leaves none of its
 * state to the next one. Others probe the limits, such as text length, stack depth and block size,
 * and the last ones use the parser's model classes directly, without any text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Shaders/Prismel/ParserShaderDump.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/PrismelScanner.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/FormatString.h"

namespace
{
std::string SourcePath(const char* relative)
{
    return std::string(MOVRA_SOURCE_DIR) + "/" + relative;
}

// A file that cannot be opened gives an empty string and no error, so the callers check for
// content or for the number of cases.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parse as the checking tool prints it: the model (or "(no shader)") and then every
// message as LINE: text. Keyword indices and tag IDs start afresh, as in a new process.
std::string ParseAndDump(const std::string& text, int platform = Prismel::kPlatformGLES3)
{
    ShaderKeywordMap::Cleanup();
    Prismel::CleanupTags();
    ShaderErrors errors;
    std::unique_ptr<Prismel::ParserShader> shader(
        Prismel::ParseShaderText(text.data(), text.size(), platform, errors));
    std::string out = shader ? Prismel::DumpParserShader(*shader) : "(no shader)\n";
    for (const auto& e : errors.GetErrors())
        out += FormatString("%d: %s%s\n", e.line, e.kind == ShaderErrors::kWarning ? "warning: " : "",
                            e.message.c_str());
    return out;
}

struct ParserCase
{
    std::string name;
    std::string text;
    int platform = Prismel::kPlatformGLES3;
    std::string expected;
};

// ParserCases.txt: "### name", the shader text, "---" (or "--- platform N"), the expected
// output; checked by hand when a case is added.
std::vector<ParserCase> LoadCases()
{
    std::vector<ParserCase> cases;
    std::istringstream in(ReadText(SourcePath("tests/Runtime/Shaders/Prismel/ParserCases.txt")));
    std::string line;
    // 0 is before the first name, 1 inside the shader text, 2 inside the expected output. Lines
    // read in state 0 are ignored.
    int part = 0;
    while (std::getline(in, line))
    {
        // Tested first in every state, so neither a shader text nor an expected output can contain
        // a line starting with "### ".
        if (line.rfind("### ", 0) == 0)
        {
            cases.push_back(ParserCase());
            cases.back().name = line.substr(4);
            part = 1;
        }
        else if (part == 1 && line.rfind("---", 0) == 0)
        {
            // The prefix is 13 characters long, so the number starts at index 13: "--- platform 8"
            // gives 8. Once the output has started, further "---" lines count as part of it.
            if (line.rfind("--- platform ", 0) == 0)
                cases.back().platform = std::stoi(line.substr(13));
            part = 2;
        }
        else if (part == 1)
            cases.back().text += line + "\n";
        else if (part == 2)
            cases.back().expected += line + "\n";
    }
    return cases;
}

TEST(PrismelParser, TextsGiveTheirModelDumps)
{
    const std::vector<ParserCase> cases = LoadCases();
    // Without this floor a missing or truncated case file would leave the loop with little or
    // nothing to compare, and the test would pass.
    ASSERT_GE(cases.size(), 25u);
    for (const ParserCase& c : cases)
        EXPECT_EQ(ParseAndDump(c.text, c.platform), c.expected) << "case: " << c.name;
}

TEST(PrismelParser, ByteOrderMarkIsSkipped)
{
    const std::string text = "Shader \"B\" { SubShader { Pass { Cull Off } } }";
    // The three bytes are the UTF-8 byte order mark. Comparing whole dumps covers the messages and
    // their lines as well as the model.
    EXPECT_EQ(ParseAndDump("\xEF\xBB\xBF" + text), ParseAndDump(text));
    EXPECT_EQ(ParseAndDump("\xEF\xBB\xBF"), "(no shader)\n1: Parse error: syntax error\n");
    // Two bytes are never taken for a mark.
    EXPECT_EQ(ParseAndDump("\xEF\xBB"), "(no shader)\n1: Parse error: syntax error\n");
}

TEST(PrismelParser, ReadsExactlyTheGivenLength)
{
    const std::string text = "Shader \"L\" { }   Pass Pass";
    ShaderErrors errors;
    // The first 14 characters are exactly the shader up to its closing brace. The parser has to
    // stop there although the buffer goes on, as the full text no longer parses.
    std::unique_ptr<Prismel::ParserShader> shader(Prismel::ParseShaderText(text.data(), 14, 8, errors));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->name, "L");
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_EQ(Prismel::ParseShaderText(text.data(), text.size(), 8, errors), nullptr);
}

TEST(PrismelParser, FailedParseLeavesNothingForTheNext)
{
    // A parse that fails inside a skipped sub-program with a program pending...
    const std::string broken = "Shader \"A\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d9 \" { Pass";
    ShaderErrors errors;
    // "d3d9 " is not a name of this platform, so the text ends while the scanner is still
    // skipping, with the program block open.
    EXPECT_EQ(Prismel::ParseShaderText(broken.data(), broken.size(), Prismel::kPlatformGLES, errors), nullptr);
    // ...must not make the next shader lose its first sub-program or inherit the state.
    const std::string next = "Shader \"B\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } } } }";
    ShaderErrors nextErrors;
    std::unique_ptr<Prismel::ParserShader> shader(
        Prismel::ParseShaderText(next.data(), next.size(), Prismel::kPlatformGLES, nextErrors));
    ASSERT_NE(shader, nullptr);
    const auto& pass = static_cast<const Prismel::ParserPass&>(*shader->subShaders[0]->passes[0]);
    ASSERT_NE(pass.programs[Prismel::kProgramVertex], nullptr);
    // Exactly one: a skip left over from the failed parse would give none, and a leftover program
    // could add to the count.
    ASSERT_EQ(pass.programs[Prismel::kProgramVertex]->subPrograms.size(), 1u);
    EXPECT_EQ(pass.programs[Prismel::kProgramVertex]->subPrograms[0]->programText, "!!GLES");
    EXPECT_FALSE(nextErrors.HasErrors());
}

TEST(PrismelParser, TokenTextsComeFromTheInstalledAllocator)
{
    const std::string text = "Shader \"Name\" [_Prop] Pass";
    StackAllocator strings(4096, "test strings");
    Prismel::SetTempStringAllocator(&strings);
    Prismel::ScanBegin(text.data(), text.size(), nullptr);
    int texts = 0;
    for (int token = Prismel::yylex(); token != Prismel::kTokEnd; token = Prismel::yylex())
    {
        // These three kinds of token carry a text. In this input they are "Name" and _Prop; Shader
        // and Pass are keywords without one, hence the count of 2.
        if (token == Prismel::kTokString || token == Prismel::kTokPropertyRef || token == Prismel::kTokName)
        {
            EXPECT_TRUE(Prismel::yylval.text.InAllocator(strings)) << std::string(Prismel::yylval.text);
            ++texts;
        }
    }
    Prismel::ScanEnd();
    EXPECT_EQ(texts, 2);
    // The shared token value still holds the last text after scanning has ended. It must be
    // released before the allocator can be empty.
    Prismel::yylval.text.Release();
    EXPECT_TRUE(strings.IsEmpty());
    // The allocator is a local object, so the global pointer to it has to be cleared before the
    // test returns.
    Prismel::SetTempStringAllocator(nullptr);
}

TEST(PrismelParser, EachParseFreesItsTemporaryStringsWhenItEnds)
{
    // A program text far past the 32,768-byte block still arrives whole.
    const std::string program(40000, 'x');
    const std::string good = "Shader \"Big\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"" +
                             program + "\" } } } } }";
    // Ends right after a string token, so the parse fails with a temporary text still in hand.
    const std::string bad = "Shader \"Bad\" { SubShader { Pass { Name \"left over\"";
    struct Case
    {
        const std::string* text;
        bool parses;
    };
    for (const Case& c : {Case{&good, true}, Case{&bad, false}})
    {
        ShaderErrors errors;
        std::unique_ptr<Prismel::ParserShader> shader(
            Prismel::ParseShaderText(c.text->data(), c.text->size(), Prismel::kPlatformGLES, errors));
        EXPECT_EQ(shader != nullptr, c.parses);
        // The parser installs its own allocator for the duration of a parse and has to remove it
        // on the failing path as well.
        EXPECT_EQ(Prismel::GetTempStringAllocator(), nullptr);
        // An empty value here means that the shared token no longer refers to memory from the
        // finished parse.
        EXPECT_TRUE(Prismel::yylval.text.empty());
        if (shader)
        {
            const auto& pass = static_cast<const Prismel::ParserPass&>(*shader->subShaders[0]->passes[0]);
            ASSERT_NE(pass.programs[Prismel::kProgramVertex], nullptr);
            // All 40,000 characters must arrive; a text cut at the block size would have 32,768 at
            // most.
            EXPECT_EQ(pass.programs[Prismel::kProgramVertex]->subPrograms[0]->programText, program);
        }
    }
}

TEST(PrismelParser, DefaultPassStateIsTheDocumentedOne)
{
    const std::string text = "Shader \"D\" { SubShader { Pass { } } }";
    ShaderErrors errors;
    std::unique_ptr<Prismel::ParserShader> shader(Prismel::ParseShaderText(text.data(), text.size(), 8, errors));
    ASSERT_NE(shader, nullptr);
    const Prismel::ParserPassState& s = static_cast<const Prismel::ParserPass&>(*shader->subShaders[0]->passes[0]).state;
    EXPECT_EQ(s.zTest.val, 4.0f);
    EXPECT_EQ(s.zWrite.val, 1.0f);
    EXPECT_EQ(s.cull.val, 2.0f);
    EXPECT_EQ(s.colorMask.val, 15.0f);
    EXPECT_EQ(s.srcBlend.val, 1.0f);
    EXPECT_EQ(s.destBlend.val, 0.0f);
    EXPECT_EQ(s.stencilOp[2][3].val, 8.0f);
    EXPECT_EQ(s.stencilReadMask.val, 255.0f);
    EXPECT_EQ(s.ambient.w.val, 1.0f);
    EXPECT_EQ(s.fogMode, -1);
    EXPECT_EQ(s.gpuProgramID, -1);
    // The fog defaults are references to named properties, not constants, so they follow values
    // set under these names.
    EXPECT_EQ(s.fogStart.nameID, FastPropertyName("movra_FogStart").index);
    EXPECT_EQ(s.fogEnd.nameID, FastPropertyName("movra_FogEnd").index);
    EXPECT_EQ(s.fogDensity.nameID, FastPropertyName("movra_FogDensity").index);
    EXPECT_EQ(s.fogColor.vectorNameID, FastPropertyName("movra_FogColor").index);
    EXPECT_EQ(s.channels.targetMask, 0u);
    // -1 marks a target without a source, in line with the empty target mask.
    for (int t = 0; t < Prismel::kShaderInputCount; ++t)
        EXPECT_EQ(s.channels.source[t], -1);
}

TEST(PrismelParser, DeepCategoriesExhaustTheStackWithoutCrashing)
{
    std::string text = "Shader \"Deep\" { ";
    // At about five stack entries a level, 5000 levels would need some 25,000, far beyond the
    // limit of 10,000. The parse must end with one ordinary message.
    for (int i = 0; i < 5000; ++i)
        text += "Category { ";
    ShaderErrors errors;
    EXPECT_EQ(Prismel::ParseShaderText(text.data(), text.size(), 8, errors), nullptr);
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(errors.GetErrors()[0].message, "Parse error: memory exhausted");
}

// Nested categories, each opening brace on its own line.
std::string NestedCategories(int depth)
{
    std::string text = "Shader \"Deep\" {\n";
    for (int i = 0; i < depth; ++i)
        text += "Category\n{\n";
    text += std::string(depth, '}') + "}";
    return text;
}

TEST(PrismelParser, CategoryNestingStopsWhereTheParserStackIsFull)
{
    // The shader holds eight stack entries, each category five more and its closing brace one:
    // 1998 levels need 9999 entries, one more level fills all 10000.
    ShaderErrors fits;
    // Eight entries and 1998 times five make 9998, and a closing brace makes 9999. With one level
    // more, Category and its opening brace take entries 9999 and 10000, which is why the error
    // falls on that brace. The two temporary strings live until the whole statement ends, so the
    // text outlasts the parse.
    std::unique_ptr<Prismel::ParserShader> shader(
        Prismel::ParseShaderText(NestedCategories(1998).data(), NestedCategories(1998).size(), 8, fits));
    EXPECT_NE(shader, nullptr);
    EXPECT_FALSE(fits.HasErrors());

    const std::string deeper = NestedCategories(1999);
    ShaderErrors full;
    EXPECT_EQ(Prismel::ParseShaderText(deeper.data(), deeper.size(), 8, full), nullptr);
    ASSERT_EQ(full.GetErrors().size(), 1u);
    EXPECT_EQ(full.GetErrors()[0].message, "Parse error: memory exhausted");
    // Reported on the brace of the level that does not fit.
    EXPECT_EQ(full.GetErrors()[0].line, 1 + 2 * 1999);
}

TEST(PrismelParser, DemoShadersParseForBothPlatforms)
{
    const char* const kShaders[] = {"Internal-ErrorShader", "Internal-Clear", "Internal-Blit", "Unlit-Color"};
    for (const char* name : kShaders)
    {
        const std::string text = ReadText(SourcePath("data/demo/shaders/") + name + ".shader");
        // ReadText gives an empty string for a missing file, so this names the absent shader
        // before the parser reports a mere syntax error.
        ASSERT_FALSE(text.empty()) << name;
        for (int platform : {Prismel::kPlatformGLES, Prismel::kPlatformGLES3})
        {
            ShaderErrors errors;
            std::unique_ptr<Prismel::ParserShader> shader(
                Prismel::ParseShaderText(text.data(), text.size(), platform, errors));
            ASSERT_NE(shader, nullptr) << name;
            EXPECT_FALSE(errors.HasErrors()) << name;
            const auto& pass = static_cast<const Prismel::ParserPass&>(*shader->subShaders[0]->passes[0]);
            ASSERT_NE(pass.programs[Prismel::kProgramVertex], nullptr);
            // "gles3 " is another platform's name for code 8; the ES 3 platform keeps every text
            // (the unlit colour shader's Metal one too), and the device picks its own.
            const size_t expected = platform == 8 ? 1u : (std::string(name) == "Unlit-Color" ? 3u : 2u);
            EXPECT_EQ(pass.programs[Prismel::kProgramVertex]->subPrograms.size(), expected) << name;
        }
    }
}

// The last field is the expected answer: true when the sub-program is meant for a different
// platform and would be skipped.
struct PlatformCase
{
    int platform;
    const char* text;
    bool other;
};

// One matching name in a list is enough, as in "opengl gles d3d9 " for 8. Names match whole and by
// case: "glesdesktop " and "GLES " are both foreign to 8. Platforms 4, 11, 15 and -1 accept even
// texts that name no platform.
const PlatformCase kPlatformCases[] = {
    {8, "gles ", false},         {8, "glesdesktop ", true}, {8, "opengl gles d3d9 ", false},
    {10, "glesdesktop ", false}, {10, "gles ", true},       {11, "anything", false},
    {0, "opengl ", false},       {1, "gles ", true},        {4, "x", false},
    {15, "x", false},            {-1, "x", false},          {8, "GLES ", true},
};

TEST(PrismelParser, SubProgramPlatformNames)
{
    for (const PlatformCase& c : kPlatformCases)
        EXPECT_EQ(Prismel::IsSubProgramForOtherPlatform(c.platform, c.text), c.other) << c.platform << " " << c.text;
    // A missing text names no other platform, so the sub-program is kept.
    EXPECT_FALSE(Prismel::IsSubProgramForOtherPlatform(8, nullptr));
}

TEST(ParserModel, ChannelBindingValidation)
{
    struct Case
    {
        int source, target;
        bool ok;
    };
    // Validity depends on the pair, not on either number alone: source 2 may go to 13 or 2 but not
    // to 4, and target 3 takes source 1 but not 5.
    const Case cases[] = {{2, 4, false}, {2, 13, true}, {0, 1, true}, {1, 1, false}, {1, 3, true}, {2, 2, true},
                          {3, 12, true}, {4, 4, true},  {5, 7, true}, {5, 3, false}, {0, 0, true}, {-1, 28, true}};
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(Prismel::ValidateChannelBinding(c.source, c.target, &errors), c.ok) << c.source << "," << c.target;
        // A message has to appear exactly when the binding is refused, since a caller may look at
        // either.
        EXPECT_EQ(errors.HasErrors(), !c.ok);
    }
    ShaderErrors errors;
    Prismel::ValidateChannelBinding(2, 4, &errors);
    EXPECT_EQ(errors.GetErrors()[0].message, "Invalid channel binding (2 to 4)");
    EXPECT_EQ(errors.GetErrors()[0].line, 0);

    // Target 0 sets only the source bit; a refused binding changes nothing.
    Prismel::ParserChannelBindings b;
    EXPECT_TRUE(b.Bind(4, 0, true, &errors));
    EXPECT_EQ(b.targetMask, 0u);
    EXPECT_EQ(b.sourceMask, 1u << 4);
    EXPECT_FALSE(b.Bind(2, 4, true, &errors));
    // Validation comes before the write, so the refused target still has -1 as its source.
    EXPECT_EQ(b.source[4], -1);
    // An unknown channel (-1) sets no source bit.
    EXPECT_TRUE(b.Bind(-1, 20, true, &errors));
    EXPECT_EQ(b.sourceMask, 1u << 4);
    EXPECT_EQ(b.targetMask, 1u << 20);
}

TEST(ParserModel, ParametersAfterAConstantBufferStayThere)
{
    Prismel::ParserSubProgram sp;
    // The parameter calls below do not name a buffer: the order of calls decides where they land.
    // Both go into "CB", and the sub-program's own lists stay empty.
    sp.AddConstantBuffer("CB", 64);
    sp.AddVectorParam(Prismel::kParamFloat, 0, 4, "_A");
    sp.AddMatrixParam(Prismel::kParamHalf, 4, "_M", 3);
    EXPECT_TRUE(sp.vectorParams.empty());
    EXPECT_TRUE(sp.matrixParams.empty());
    ASSERT_EQ(sp.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].matrixParams[0].rows, 3);
}

TEST(ParserModel, EmptyTextureDefault)
{
    Prismel::ParserTextureDefault t;
    EXPECT_EQ(t.dimension, 5);
    EXPECT_EQ(t.texGen, 0);
    EXPECT_TRUE(t.textureName.empty());
}
}
