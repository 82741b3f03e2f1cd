/*
 * Checks with glslangValidator that the GLSL ES programs in the demo's shader files are valid,
 * without needing a graphics driver. Each shader is read from the source tree and parsed for the
 * GLES3 platform, and the texts in its first pass's vertex program are split into a vertex and a
 * fragment stage. CutSection removes what it returns, so both cuts must come before the remaining
 * text is used as the head shared by the stages. Validate writes each completed stage to a
 * temporary directory and returns the validator's report, which is empty on success and otherwise
 * shows up in the failed comparison.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of "#ifdef NAME" up to its "#endif" (no nesting in the demo's programs) and the
// text around it.
std::string CutSection(const std::string& name, std::string& text)
{
    // With no marker, or no "#endif" after it, the result is empty and the text stays as it was;
    // the test treats an empty section as a failure.
    const std::string marker = "#ifdef " + name;
    const size_t begin = text.find(marker);
    const size_t end = begin == std::string::npos ? begin : text.find("#endif", begin);
    if (end == std::string::npos)
        return std::string();
    std::string section = text.substr(begin + marker.size(), end - begin - marker.size());
    // The 7 covers "#endif" and the newline after it. The min keeps the start within the text when
    // "#endif" is its very end, since substr throws beyond that.
    text = text.substr(0, begin) + text.substr(std::min(text.size(), end + 7));
    return section;
}

// Runs glslangValidator on one stage; empty when it validates, else its report.
std::string Validate(const std::string& dir, const std::string& file, const std::string& text)
{
    // glslangValidator picks the stage from the file's extension, so the name must end in .vert or
    // .frag.
    const std::string path = dir + "/" + file;
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the validator starts.
    std::ofstream(path, std::ios::binary) << text;
    FILE* pipe = popen(("glslangValidator '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return "cannot start glslangValidator";
    std::string output;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::string();
    // 127 is the shell's status for a command it cannot find.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "glslangValidator is not installed (glslang-tools, scripts/setup.sh)";
    // An empty string means success to the caller, so a failure without output needs a text of its
    // own.
    return output.empty() ? "glslangValidator failed" : output;
}

TEST(DemoShaders, GlslEsSubProgramsValidateWithGlslang)
{
    char pattern[] = "/tmp/movra-glslang-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    int checked = 0;
    for (const char* name : {"Internal-ErrorShader", "Internal-Clear", "Internal-Blit", "Unlit-Color"})
    {
        const std::string text = ReadSource(std::string("data/demo/shaders/") + name + ".shader");
        ShaderErrors errors;
        std::unique_ptr<Prismel::ParserShader> shader(
            Prismel::ParseShaderText(text.data(), text.size(), Prismel::kPlatformGLES3, errors));
        ASSERT_NE(shader, nullptr) << name;
        // The cast is unchecked: the first pass of each shader listed above has to be an ordinary
        // program pass.
        const auto& pass = static_cast<const Prismel::ParserPass&>(*shader->subShaders[0]->passes[0]);
        for (const auto& sp : pass.programs[Prismel::kProgramVertex]->subPrograms)
        {
            // Only the GLSL ES texts: a Metal text is another language.
            if (sp->programText.rfind("!!GLES", 0) != 0)
                continue;
            // "!!GLES" also begins "!!GLES3", so the longer tag is tested separately; the tags are
            // 6 and 7 characters long.
            const bool es3 = sp->programText.rfind("!!GLES3", 0) == 0;
            std::string shared = sp->programText.substr(es3 ? 7 : 6);
            const std::string vertex = CutSection("VERTEX", shared);
            const std::string fragment = CutSection("FRAGMENT", shared);
            ASSERT_FALSE(vertex.empty()) << name;
            ASSERT_FALSE(fragment.empty()) << name;
            // GLSL ES 1.00 texts carry no version line; the device adds the precision line.
            const std::string head = es3 ? shared : "#version 100\n" + shared;
            EXPECT_EQ(Validate(dir, std::string(name) + (es3 ? "3" : "2") + ".vert", head + vertex), "") << name;
            EXPECT_EQ(Validate(dir, std::string(name) + (es3 ? "3" : "2") + ".frag",
                               head + "precision mediump float;\n" + fragment),
                      "")
                << name;
            ++checked;
        }
    }
    // Four shaders in two language versions make 8. Without the count, the test would pass even if
    // the filter above skipped every text.
    EXPECT_EQ(checked, 8);
    std::system(("rm -rf '" + dir + "'").c_str());
}
}
