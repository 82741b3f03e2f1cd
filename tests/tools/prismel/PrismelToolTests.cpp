/*
 * Runs the prismel program as a separate process and checks its exit status and what it prints.
 * The fixture makes a fresh temporary directory for each test and removes it afterwards; tests
 * write their shader files there and pass the paths in single quotes. One well-formed shader with
 * a GLES and a GLES3 program serves as the common input, and tests that need a faulty or
 * unsupported program edit a copy of it. The expected statuses are 0 for accepted input, 1 for a
 * file that fails and 2 for a command line that is refused.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/ToolProcess.h"

namespace
{
movra_test::ToolRun RunTool(const std::string& arguments)
{
    return movra_test::RunTool(MOVRA_PRISMEL_PATH, arguments);
}

class PrismelToolTest : public testing::Test
{
protected:
    std::string m_Dir;
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be an array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/movra-prismel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + m_Dir + "'").c_str());
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Dir + "/" + name;
        // The stream is a temporary that closes with this statement, so the tool finds the
        // complete file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

const char* const kProgramShader = R"(Shader "T" {
  Properties { _Color ("Color", Color) = (1, 0, 0, 1) }
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " {
          Keywords { "FANCY_ON" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
void main () { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main () { gl_FragData[0] = _Color; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main () { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main () { _glesFragData = _Color; }
#endif
"
        }
      }
    }
  }
}
)";

TEST_F(PrismelToolTest, PrintsTheModel)
{
    const std::string path = Write("ok.shader", kProgramShader);
    const movra_test::ToolRun r = RunTool("parse '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("shader \"T\"\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("property _Color \"Color\" Color flags 0 default (1, 0, 0, 1)"), std::string::npos);
    EXPECT_NE(r.output.find("program vp (2 subprograms)"), std::string::npos);
    // The mask has bit 19 alone set, as the sub-program lists a single keyword. The check fixes
    // the number the tool gives that keyword as well as its name.
    EXPECT_NE(r.output.find("keywords 0x0000000000080000 FANCY_ON"), std::string::npos) << r.output;
    // Platform 8 leaves the "gles3 " sub-program out.
    const movra_test::ToolRun gles2 = RunTool("parse --platform 8 '" + path + "'");
    EXPECT_EQ(gles2.status, 0);
    EXPECT_NE(gles2.output.find("program vp (1 subprograms)"), std::string::npos) << gles2.output;
}

TEST_F(PrismelToolTest, LinksBothProgramKindsOnMesa)
{
    const std::string path = Write("ok.shader", kProgramShader);
    const movra_test::ToolRun r = RunTool("parse --link --quiet '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // With --quiet a good shader prints nothing at all, so even a stray driver message would fail
    // here.
    EXPECT_EQ(r.output, "");
}

// A program that requires an extension the driver lacks is never chosen on it: the check
// leaves it out (naming the extension unless quiet) instead of failing the shader.
TEST_F(PrismelToolTest, ProgramsNeedingAnExtensionTheDriverLacksAreLeftOut)
{
    std::string needing = kProgramShader;
    const std::string fragment = "uniform lowp vec4 _Color;\nvoid main () { gl_FragData[0] = _Color; }";
    // Only the GLES text writes to gl_FragData, so the GLES3 program stays as it was. The
    // undeclared unknownValue would fail any compile, so status 0 shows that the program was left
    // out rather than built.
    needing.replace(needing.find(fragment), fragment.size(),
                    "#extension GL_MOVRA_never_offered : require\nvoid main () { gl_FragData[0] = unknownValue; }");
    const std::string path = Write("needs.shader", needing);
    const movra_test::ToolRun quiet = RunTool("parse --link --quiet '" + path + "'");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output, "");
    const movra_test::ToolRun told = RunTool("parse --link '" + path + "'");
    EXPECT_EQ(told.status, 0) << told.output;
    EXPECT_NE(told.output.find(path + ":8: not checked: needs GL_MOVRA_never_offered"), std::string::npos) << told.output;
}

TEST_F(PrismelToolTest, ReportsFileAndLineAndFails)
{
    std::string broken = kProgramShader;
    // 22 is the length of "_glesFragData = _Color". Only the GLES3 program has that assignment, so
    // the GLES one still links.
    broken.replace(broken.find("_glesFragData = _Color"), 22, "_glesFragData = _Colour");
    const std::string bad = Write("bad.shader", broken);
    const std::string syntax = Write("syntax.shader", "Shader \"S\" {\n  SubShader {\n    Pass { Blend Sideways }\n  }\n}\n");
    const std::string warning = Write("warn.shader", "Shader \"W\" {\n#warning careful\n}\n");

    const movra_test::ToolRun link = RunTool("parse --link --quiet '" + bad + "'");
    EXPECT_EQ(link.status, 1);
    EXPECT_EQ(link.output.rfind(bad + ":20: fragment shader: ", 0), 0u) << link.output;
    EXPECT_NE(link.output.find("_Colour"), std::string::npos) << link.output;

    const movra_test::ToolRun parse = RunTool("parse --quiet '" + warning + "' '" + syntax + "'");
    EXPECT_EQ(parse.status, 1);
    // The messages come in the order of the arguments, and a warning in the first file does not
    // keep the second from being read. --quiet drops the model but not the warnings.
    EXPECT_EQ(parse.output, warning + ":2: warning: careful\n" + syntax + ":3: Parse error: syntax error\n");

    const movra_test::ToolRun onlyWarning = RunTool("parse --quiet '" + warning + "'");
    // The same warning alone leaves the status at 0, so the 1 above comes from the syntax error.
    EXPECT_EQ(onlyWarning.status, 0);
}

TEST_F(PrismelToolTest, RefusesBadArgumentsAndMissingFiles)
{
    // A missing file gives 1, as shown below, so a 2 with the nonexistent x means the arguments
    // themselves were refused: no command, an unknown one, a platform that is not a number, an
    // unknown option.
    EXPECT_EQ(RunTool("").status, 2);
    EXPECT_EQ(RunTool("check x").status, 2);
    EXPECT_EQ(RunTool("parse --platform eight x").status, 2);
    EXPECT_EQ(RunTool("parse --bogus x").status, 2);
    const movra_test::ToolRun missing = RunTool("parse '" + m_Dir + "/none.shader'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, m_Dir + "/none.shader:0: cannot read the file\n");
}
}
