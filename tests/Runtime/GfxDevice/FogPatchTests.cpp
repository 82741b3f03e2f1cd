/*
 * Tests PatchShaderForFog, which rewrites the source text of a vertex and a fragment shader in
 * place so that the drawn colour is fogged. The FogLinkTest cases build a pair with MakePair,
 * patch it, then compile, link or draw it in a real GL ES context, with glslangValidator as a
 * second judge. The FogPatch cases need no context: they compare the patched text and the smaller
 * text routines with exact strings. In the GL cases a context must be current before Link is
 * called, and m_Context is the one place that holds it.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Runtime/GfxDevice/GpuProgramGL.h"
#include "platform/gles/GlesPlatform.h"
#include "tests/TestTempDir.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace
{
// The keyword is what differs between versions and stages: Varyings(1, "out") gives "out lowp vec4
// xlv_V0;" and a line break, and a count of 0 gives an empty string.
std::string Varyings(int count, const char* keyword)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(keyword) + " lowp vec4 xlv_V" + std::to_string(i) + ";\n";
    return text;
}

std::string VaryingWrites(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "  xlv_V" + std::to_string(i) + " = vec4(0.25);\n";
    return text;
}

// Starting from vec4(0.0) keeps the expression valid for a count of 0. The reads are multiplied by
// 0.0, so the extra varyings are mentioned in the fragment shader without changing its colour.
std::string VaryingReads(int count)
{
    std::string text = "vec4(0.0)";
    for (int i = 0; i < count; ++i)
        text += " + xlv_V" + std::to_string(i) + " * 0.0";
    return text;
}

// A pair that draws its attribute colour; version 100 or 300 (es), with extra varyings.
struct ShaderPair
{
    std::string vertex;
    std::string fragment;
};

// A version other than 300 gets the version 100 text. The names xlv_COLOR and xlv_V0 onwards must
// match between the two stages, or the pair would not link even before patching.
ShaderPair MakePair(int version, int varyings)
{
    ShaderPair pair;
    if (version == 300)
    {
        // The #define after #version is there so that tests can check that new declarations go
        // below the last preprocessor line, since #version has to stay first.
        pair.vertex = "#version 300 es\n#define MOVRA_TEST 1\nin vec4 _glesVertex;\nin vec4 _glesColor;\n"
                      "out lowp vec4 xlv_COLOR;\n" +
                      Varyings(varyings, "out") +
                      "void main() {\n  gl_Position = _glesVertex;\n  xlv_COLOR = _glesColor;\n" +
                      VaryingWrites(varyings) + "}\n";
        // The comment and the function domain both contain the letters "main" ahead of the real
        // main, so a plain text search would stop too early.
        pair.fragment = "#version 300 es\nprecision mediump float;\nin lowp vec4 xlv_COLOR;\n" +
                        Varyings(varyings, "in") +
                        "out lowp vec4 _glesFragColor;\n// not the main program\nvoid domain() {}\n"
                        "void main() {\n  _glesFragColor = xlv_COLOR + " +
                        VaryingReads(varyings) + ";}\n";
    }
    else
    {
        pair.vertex = "#version 100\n#define MOVRA_TEST 1\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                      "varying lowp vec4 xlv_COLOR;\n" +
                      Varyings(varyings, "varying") +
                      "void main() {\n  gl_Position = _glesVertex;\n  xlv_COLOR = _glesColor;\n" +
                      VaryingWrites(varyings) + "}\n";
        // The output is written twice and read once, so a patch has to redirect three uses of
        // gl_FragColor, not just the first write.
        pair.fragment = "#version 100\nprecision mediump float;\nvarying lowp vec4 xlv_COLOR;\n" +
                        Varyings(varyings, "varying") +
                        "void main() {\n  gl_FragColor = xlv_COLOR;\n  gl_FragColor = gl_FragColor + " +
                        VaryingReads(varyings) + ";}\n";
    }
    return pair;
}

// Returns 0 on failure, after deleting the shader and appending the compiler's message to log.
// Appending lets one log gather messages from both stages.
GLuint Compile(GLenum stage, const std::string& source, std::string& log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // Zeroed so that the text is terminated even if GL writes nothing; a longer message is cut
        // to fit.
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const ShaderPair& pair, std::string& log)
{
    // Both stages are compiled before either result is tested, so a broken pair reports the errors
    // of both.
    GLuint vs = Compile(GL_VERTEX_SHADER, pair.vertex, log);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, pair.fragment, log);
    if (vs == 0 || fs == 0)
        return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at the next link, so they must be bound before
    // glLinkProgram. The drawing test relies on position being 0 and colour being 1.
    glBindAttribLocation(program, 0, "_glesVertex");
    glBindAttribLocation(program, 1, "_glesColor");
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it once the program is deleted, so the
    // caller has just the program to clean up.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
        log += buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// glslangValidator links the pair as a second, independent compiler.
bool AcceptedByGlslang(const ShaderPair& pair, std::string& output)
{
    std::string folder = (TestProcessTempDir() / "movra-fog-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so the final folder name can
    // be used only after this call.
    if (mkdtemp(folder.data()) == nullptr)
        return false;
    const std::string base = folder;
    // The stream is a temporary that closes at the end of the statement, so the file is fully
    // written before the validator starts. The endings .vert and .frag tell glslangValidator which
    // stage it reads.
    std::ofstream(base + "/p.vert") << pair.vertex;
    std::ofstream(base + "/p.frag") << pair.fragment;
    const std::string command = "glslangValidator -l " + base + "/p.vert " + base + "/p.frag > " + base + "/out.txt 2>&1";
    const int status = std::system(command.c_str());
    // The output is read whether or not the validator succeeded, and before the folder is removed,
    // so a failed check can print the reason.
    std::ifstream in(base + "/out.txt");
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf " + base).c_str());
    return status == 0;
}

class FogLinkTest : public testing::Test
{
protected:
    // Runs once before the first test of the fixture. Without the validator the whole test process
    // ends with code 1, so a missing tool cannot pass for a skipped or successful run.
    static void SetUpTestSuite()
    {
        RequireGlesDisplay();
        if (std::system("glslangValidator -v > /dev/null 2>&1") != 0)
        {
            fprintf(stderr, "fog patch tests need glslangValidator (Debian glslang-tools)\n");
            std::_Exit(1);
        }
    }
    // Stores the new context over the old pointer, so a test that loops must destroy the previous
    // one first. Version 300 needs a GL ES 3 context; 100 runs on GL ES 2.
    void UseContext(int version)
    {
        std::string error;
        m_Context = gles::CreateContext(version == 300 ? 3 : 2, 8, 8, error);
        ASSERT_NE(m_Context, nullptr) << error;
        ASSERT_TRUE(gles::MakeCurrent(m_Context));
    }
    void TearDown() override { gles::DestroyContext(m_Context); }
    // The loops set this back to null after destroying a context; otherwise TearDown would destroy
    // the same one a second time.
    gles::Context* m_Context = nullptr;
};
}

TEST_F(FogLinkTest, EveryModeVersionAndVaryingCountLinksOnMesaAndGlslang)
{
    for (int version : {100, 300})
    {
        UseContext(version);
        for (int varyings : {0, 6})
        {
            for (int mode = 1; mode <= 3; ++mode)
            {
                for (bool premultiplied : {false, true})
                {
                    // Patching edits the strings in place, so each of the 24 combinations (2
                    // versions, 2 varying counts, 3 modes, 2 blend kinds) starts from a fresh
                    // pair.
                    ShaderPair pair = MakePair(version, varyings);
                    const std::string where = "version " + std::to_string(version) + " varyings " +
                                              std::to_string(varyings) + " mode " + std::to_string(mode) +
                                              (premultiplied ? " premultiplied" : " plain");
                    ASSERT_TRUE(PatchShaderForFog(pair.vertex, pair.fragment, mode, premultiplied)) << where;
                    std::string log;
                    GLuint program = Link(pair, log);
                    EXPECT_NE(program, 0u) << where << "\n" << log << "\n" << pair.vertex << "\n" << pair.fragment;
                    // GL returns -1 for a uniform that the linked program does not use, so this
                    // shows that the fog code is really part of the program and not only declared.
                    EXPECT_GE(glGetUniformLocation(program, "_movra_FogParams"), 0) << where;
                    EXPECT_GE(glGetUniformLocation(program, "_movra_FogColor"), 0) << where;
                    glDeleteProgram(program);
                    std::string glslang;
                    EXPECT_TRUE(AcceptedByGlslang(pair, glslang)) << where << "\n" << glslang;
                    // The declarations follow the version's keywords.
                    const bool modern = version >= 150;
                    EXPECT_NE(pair.vertex.find(modern ? "out lowp " : "varying lowp "), std::string::npos);
                    EXPECT_NE(pair.vertex.find("#define MOVRA_TEST 1\nuniform highp vec4 _movra_FogParams;"),
                              std::string::npos)
                        << where;
                }
            }
        }
        gles::DestroyContext(m_Context);
        m_Context = nullptr;
    }
}

// Draws a full-screen quad at clip depth 0.5 in green with red linear fog from 0 to 1: half fogged.
TEST_F(FogLinkTest, LinearFogMixesHalfWayOnMesa)
{
    for (int version : {100, 300})
    {
        for (bool premultiplied : {false, true})
        {
            UseContext(version);
            ShaderPair pair = MakePair(version, 0);
            ASSERT_TRUE(PatchShaderForFog(pair.vertex, pair.fragment, 1, premultiplied));
            std::string log;
            GLuint program = Link(pair, log);
            ASSERT_NE(program, 0u) << log;
            // glUniform4f writes to the program in use, so this has to come before the fog values
            // are set.
            glUseProgram(program);
            const float start = 0.0f, end = 1.0f;
            // With start 0 and end 1 the last two values are -1 and 1. At depth 0.5 the factor is
            // 0.5 * -1 + 1 = 0.5, the share of the shader's own colour that is kept.
            glUniform4f(glGetUniformLocation(program, "_movra_FogParams"), 0.0f, 0.0f, -1.0f / (end - start),
                        end / (end - start));
            glUniform4f(glGetUniformLocation(program, "_movra_FogColor"), 1.0f, 0.0f, 0.0f, 1.0f);
            // Four corners as x, y, z, w in strip order. With w = 1 the depth in clip space is 0.5
            // at each corner, so the fog factor is the same across the quad.
            const float quad[] = {-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, 1, 0.5f, 1};
            glViewport(0, 0, 8, 8);
            // Blue occurs in neither the quad nor the fog, so a pixel the quad did not cover would
            // fail the check for a blue value of 0.
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
            glEnableVertexAttribArray(0);
            // No array is enabled for attribute 1, so this one value, opaque green, is used for
            // each vertex.
            glVertexAttrib4f(1, 0.0f, 1.0f, 0.0f, 1.0f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            unsigned char pixel[4] = {};
            glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            // Half of 255 is 127.5; the tolerance of 2 covers rounding and the low precision of
            // the fog varying. Alpha must stay 255, as fog changes only the colour in both blend
            // kinds.
            EXPECT_NEAR(pixel[0], 128, 2) << version << premultiplied;
            EXPECT_NEAR(pixel[1], 128, 2) << version << premultiplied;
            EXPECT_EQ(pixel[2], 0) << version << premultiplied;
            EXPECT_EQ(pixel[3], 255) << version << premultiplied;
            glDisableVertexAttribArray(0);
            glDeleteProgram(program);
            gles::DestroyContext(m_Context);
            m_Context = nullptr;
        }
    }
}

TEST(FogPatch, DeclarationsAndCodeText)
{
    ShaderPair pair = MakePair(100, 0);
    ASSERT_TRUE(PatchShaderForFog(pair.vertex, pair.fragment, 3, false));
    EXPECT_NE(pair.vertex.find("#define MOVRA_TEST 1\nuniform highp vec4 _movra_FogParams;\n"
                               "varying lowp float _movra_FogVar;\n"),
              std::string::npos)
        << pair.vertex;
    // The fog code must follow the gl_Position statement because it reads the depth from it. Mode
    // 3 squares the product: for x = 1 and depth 2 it is 2, then 4, and the factor is 2^-4 =
    // 0.0625.
    EXPECT_NE(pair.vertex.find("gl_Position = _glesVertex;\n"
                               "  float _patchFog = _movra_FogParams.x * gl_Position.z;\n"
                               "  _patchFog = _patchFog * _patchFog;\n"
                               "  _movra_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"
                               "  xlv_COLOR"),
              std::string::npos)
        << pair.vertex;
    // Both writes of the output go to the local colour; one fogged write ends main.
    EXPECT_NE(pair.fragment.find("{\nlowp vec4 _patchFragColor;\n\n  _patchFragColor = xlv_COLOR;\n"
                                 "  _patchFragColor = _patchFragColor + "),
              std::string::npos)
        << pair.fragment;
    EXPECT_NE(pair.fragment.find("vec4(0.0);\n  _patchFragColor.rgb = mix (_movra_FogColor.rgb, _patchFragColor.rgb, "
                                 "_movra_FogVar); gl_FragColor = _patchFragColor;\n}"),
              std::string::npos)
        << pair.fragment;
    size_t count = 0;
    // Of the three uses in the source only the final fogged write may be left. A second one would
    // mean that a use was not moved to the local colour.
    for (size_t p = pair.fragment.find("gl_FragColor"); p != std::string::npos; p = pair.fragment.find("gl_FragColor", p + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST(FogPatch, PremultipliedTextIn300es)
{
    ShaderPair pair = MakePair(300, 0);
    ASSERT_TRUE(PatchShaderForFog(pair.vertex, pair.fragment, 2, true));
    EXPECT_NE(pair.vertex.find("uniform highp vec4 _movra_FogParams;\nuniform lowp vec4 _movra_FogColor;\n"
                               "out lowp vec4 _movra_FogColorPreMul;\nout lowp vec4 _movra_FogVar;\n"),
              std::string::npos);
    // Mode 2 uses the y value and does not square. For a factor of 0.25 the varying is (0.25,
    // 0.25, 0.25, 1) and the fog colour is scaled by (0.75, 0.75, 0.75, 0), so the fog adds
    // nothing to alpha.
    EXPECT_NE(pair.vertex.find("  float _patchFog = _movra_FogParams.y * gl_Position.z;\n"
                               "  _movra_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _movra_FogVar.a = 1.0;\n"
                               "  _movra_FogColorPreMul = _movra_FogColor * (vec4(1.0)-_movra_FogVar);\n"),
              std::string::npos);
    EXPECT_NE(pair.fragment.find("in lowp vec4 _movra_FogColorPreMul;\nin lowp vec4 _movra_FogVar;\n"),
              std::string::npos);
    // The vertex stage has already weighted the fog colour, so one multiply and one add remain
    // here in place of the mix of the plain form.
    EXPECT_NE(pair.fragment.find("\n  _glesFragColor = _patchFragColor * _movra_FogVar + _movra_FogColorPreMul;\n}"),
              std::string::npos);
    // The helper named "domain" before main is left alone.
    EXPECT_NE(pair.fragment.find("void domain() {}\nvoid main() {\nlowp vec4 _patchFragColor;"), std::string::npos);
}

TEST(FogPatch, UnindexedOutputOf300es)
{
    std::string vertex = "#version 300 es\nin vec4 v;\nvoid main() { gl_Position = v; }";
    std::string fragment =
        "#version 300 es\nlayout(location = 0) out mediump vec4 _glesFragData;\n"
        "void main() { _glesFragData = vec4(1.0); }";
    ASSERT_TRUE(PatchShaderForFog(vertex, fragment, 1, false));
    EXPECT_NE(fragment.find("in lowp float _movra_FogVar;"), std::string::npos) << fragment;
    // The output here is _glesFragData, without an index and with a layout qualifier; its write
    // inside main is redirected like that of the other output names.
    EXPECT_NE(fragment.find("_patchFragColor = vec4(1.0);"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("_glesFragData = _patchFragColor;"), std::string::npos) << fragment;
    // The declaration before main keeps its name.
    EXPECT_NE(fragment.find("out mediump vec4 _glesFragData;"), std::string::npos) << fragment;
}

TEST(FogPatch, BrokenSourcesFailAndStayUnchanged)
{
    struct Case
    {
        const char* what;
        std::string vertex;
        std::string fragment;
    };
    const ShaderPair good = MakePair(100, 0);
    // Each case breaks one of the two sources and leaves the other usable, so the checks below
    // also show that the good source is not patched when its partner fails.
    const Case cases[] = {
        {"no gl_Position", "void main() { vec4 p = vec4(1.0); }", good.fragment},
        {"no ';' after gl_Position", "void main() { gl_Position = vec4(1.0) }", good.fragment},
        {"no output", good.vertex, "void main() { lowp vec4 c = vec4(1.0); }"},
        {"no main", good.vertex, "void domain() { gl_FragColor = vec4(1.0); }"},
        {"main only in a comment", good.vertex, "// void main() {\nvoid other() { gl_FragColor = vec4(1.0); }"},
        {"main without a body", good.vertex, "void main();\nvoid f() { gl_FragColor = vec4(1.0); }"},
        {"early return", good.vertex,
         "uniform lowp float k;\nvoid main() {\n  gl_FragColor = vec4(1.0);\n  if (k > 0.5) return;\n"
         "  gl_FragColor = vec4(0.0);\n}\n"},
    };
    for (const Case& c : cases)
    {
        // Patched as copies, so the originals in the case remain for comparison.
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        EXPECT_FALSE(PatchShaderForFog(vertex, fragment, 1, false)) << c.what;
        EXPECT_EQ(vertex, c.vertex) << c.what;
        EXPECT_EQ(fragment, c.fragment) << c.what;
    }
}

TEST(FogPatch, LastStatementBeforeTheBraceStaysWhole)
{
    // With no line break between ';' and '}', the fog code must go between them: after the last
    // statement, yet still inside main.
    std::string vertex = "void main(){gl_Position=vec4(0.0);}";
    std::string fragment = "void main(){gl_FragColor=vec4(1.0);}";
    ASSERT_TRUE(PatchShaderForFog(vertex, fragment, 1, false));
    EXPECT_NE(fragment.find("_patchFragColor=vec4(1.0);\n  _patchFragColor.rgb = mix"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.back(), '}');
    EXPECT_NE(vertex.find("gl_Position=vec4(0.0);  _movra_FogVar"), std::string::npos) << vertex;
}

TEST(FogPatch, TextRoutines)
{
    EXPECT_EQ(GetGLSLVersion("#version 300 es\nvoid main(){}", 0), 300);
    EXPECT_EQ(GetGLSLVersion("  #  version   150\n", 0), 150);
    EXPECT_EQ(GetGLSLVersion("void main(){}", 0), 0);
    // Only the first directive counts, so a #version below a #define gives 0, the same as having
    // none.
    EXPECT_EQ(GetGLSLVersion("#define X\n#version 300 es", 0), 0);
    EXPECT_EQ(GetGLSLVersion("", 0), 0);

    const std::string source = "\n  #define A\n#define B\r\nint x;";
    EXPECT_EQ(SkipPreprocessorLines(source, 0), source.find("int x;"));
    // A last line without a line break ends at the end of the text, here its length of 5.
    EXPECT_EQ(SkipPreprocessorLines("#only", 0), 5u);

    std::string statements = "a = 1;\n\r\nb = 2;";
    size_t position = 0;
    // Skips past the ';' and the line breaks behind it, both \n and \r\n, up to the next
    // statement.
    EXPECT_TRUE(SkipStatement(statements, position));
    EXPECT_EQ(statements.substr(position), "b = 2;");
    // The ';' of "b = 2;" is the last character, so there is no next statement to move to.
    EXPECT_FALSE(SkipStatement(statements, position));
    position = 0;
    std::string noEnd = "a = 1";
    EXPECT_FALSE(SkipStatement(noEnd, position));

    std::string text = "abab ab";
    // Starting at 2, the first "ab" is kept; the ones at 2 and 5 are replaced.
    ReplaceAllFrom(text, "ab", "x", 2);
    EXPECT_EQ(text, "abx x");
    ReplaceAllFrom(text, "", "y", 0);
    EXPECT_EQ(text, "abx x");
    std::string growing = "aa";
    // The search goes on behind the inserted text. Looking at it again would find a new "a" each
    // time and never end.
    ReplaceAllFrom(growing, "a", "aa", 0);
    EXPECT_EQ(growing, "aaaa");

    bool zero = false;
    EXPECT_TRUE(IsArrayParamName("lights[0]", 9, 1, zero));
    EXPECT_TRUE(zero);
    // An array size above 1 is enough without an index. The flag is cleared again, so it reflects
    // the latest call and not the "[0]" seen before.
    EXPECT_TRUE(IsArrayParamName("lights", 6, 4, zero));
    EXPECT_FALSE(zero);
    // An index with no name in front of it is not a parameter name.
    EXPECT_FALSE(IsArrayParamName("[0]", 3, 1, zero));
    EXPECT_FALSE(IsArrayParamName("light", 5, 1, zero));
}

TEST(FogPatch, PremultipliedNeedsTwoFreeVaryings)
{
    const ShaderPair six = MakePair(100, 6);
    // The two added varyings must fit under the limit: 6 + 2 = 8 just fits, while 7 + 2 = 9 needs
    // the limit of 9 given in the last check.
    EXPECT_TRUE(CanPatchFogPremultiplied(MakePair(100, 5).vertex, 8));  // 6 varyings with the colour
    EXPECT_FALSE(CanPatchFogPremultiplied(six.vertex, 8));               // 7
    EXPECT_TRUE(CanPatchFogPremultiplied(six.vertex, 9));
}
