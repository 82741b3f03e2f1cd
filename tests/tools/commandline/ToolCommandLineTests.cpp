// Every program of the tree answers --help and an unknown option alike: the usage on standard
// output with status 0, and one line naming the option on standard error with status 2.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"
#include "tests/TextFile.h"
#include "tools/ToolCommandLine.h"

namespace
{
struct Answer
{
    int status = -1;
    std::string out, err;
};

Answer Ask(const TestTempDir& dir, const std::string& program, const std::string& arguments)
{
    const std::string errFile = (dir / "stderr.txt").string();
    const std::string command = "'" + program + "' " + arguments + " </dev/null 2>'" + errFile + "'";
    Answer answer;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answer;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        answer.out.append(buffer, got);
    const int status = pclose(pipe);
    answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    answer.err = ReadWhole(errFile);
    return answer;
}

// "name=path|name=path|..." as the build passes it.
std::vector<std::pair<std::string, std::string>> Programs()
{
    std::vector<std::pair<std::string, std::string>> programs;
    std::stringstream list(MOVRA_TOOL_PROGRAMS);
    for (std::string item; std::getline(list, item, '|');)
        if (const size_t eq = item.find('='); eq != std::string::npos)
            programs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    return programs;
}

std::vector<char*> Argv(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return argv;
}
} // namespace

TEST(ToolCommandLine, EveryProgramAnswersHelpAndRefusesAnUnknownOptionAlike)
{
    TestTempDir dir("movra-tool-cli");
    const auto programs = Programs();
    ASSERT_GE(programs.size(), 30u);
    for (const auto& [name, path] : programs)
    {
        const Answer help = Ask(dir, path, "--help");
        EXPECT_EQ(help.status, 0) << name << "\n" << help.err;
        EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << name << " --help:\n" << help.out;
        EXPECT_EQ(help.err, "") << name;

        // After a command word too: the check runs before the tool reads its arguments.
        for (const char* arguments : {"--bogus-option", "build --bogus-option"})
        {
            const Answer bogus = Ask(dir, path, arguments);
            EXPECT_EQ(bogus.status, 2) << name << " " << arguments << "\n" << bogus.err;
            EXPECT_EQ(bogus.out, "") << name << " " << arguments;
            EXPECT_EQ(bogus.err,
                      name + ": unknown option --bogus-option (" + name + " --help lists the options)\n")
                << arguments;
        }
    }
}

// Every tool that writes makes the folder its output goes into, as a build step expects.
TEST(ToolCommandLine, EveryWriterMakesAMissingOutputFolder)
{
    TestTempDir dir("movra-tool-output");
    const std::string demo = std::string(MOVRA_SOURCE_DIR) + "/data/demo/";
    const std::string png = demo + "textures/checker.png";
    const struct
    {
        const char* program;
        std::string arguments; // OUT/ stands for a folder that does not exist yet
        const char* output;
    } cases[] = {
        {"movra-image", "convert " + png + " OUT/x.img --format RGBA32", "x.img"},
        {"movra-image", "decode OUT/d.png " + png, "d.png"},
        {"movra-mesh", "build " + demo + "meshes/floor.txt OUT/x.mesh", "x.mesh"},
        {"movra-texture", "build " + png + " OUT/x.tex", "x.tex"},
        {"movra-atlas", "--out OUT/a.png " + png, "a.png"},
        {"movra-outline", "--svg OUT/o.svg --mesh OUT/o.txt " + png, "o.txt"},
        {"movra-xuiatlas", "pack --out OUT/a.png --sprites OUT/s.txt c=" + png, "s.txt"},
        {"afpack", "create OUT/p.pak " + demo + "textures", "p.pak"},
    };
    std::map<std::string, std::string> paths;
    for (const auto& [name, path] : Programs())
        paths[name] = path;
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string out = (dir / ("missing" + std::to_string(++n)) / "below").string();
        std::string arguments = c.arguments;
        for (size_t at; (at = arguments.find("OUT/")) != std::string::npos;)
            arguments.replace(at, 4, out + "/");
        const Answer answer = Ask(dir, paths.at(c.program), arguments);
        EXPECT_EQ(answer.status, 0) << c.program << " " << arguments << "\n" << answer.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + c.output)) << c.program << " " << arguments;
    }
}

TEST(ToolCommandLine, TheOptionsAreTheOnesTheUsageNames)
{
    const auto options = movra::tools::OptionsNamedIn(
        "usage: tool build --ttf <file> [--size <n>] [--dep PROPERTY=BUNDLE]... [--level-ends a,b]\n"
        "  --quiet  only messages; -- ends the options; ---x is no option\n");
    EXPECT_EQ(options, (std::set<std::string, std::less<>>{"--dep", "--level-ends", "--quiet", "--size", "--ttf"}));

    const struct
    {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"tool", "build", "--size", "3"}, -1},
        {{"tool", "--size=3"}, -1},
        {{"tool", "-3", "-"}, -1},              // a negative number and standard input are values
        {{"tool", "--", "--unknown"}, -1},      // after "--" nothing is an option
        {{"tool", "--sizes", "3"}, 2},          // a misspelt option is refused, not taken as a value
        {{"tool", "build", "-h"}, 0},
        {{"tool", "--unknown", "--help"}, 2},   // the first that stops the run decides
    };
    for (auto c : cases)
    {
        auto argv = Argv(c.words);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = movra::tools::CheckCommandLine(static_cast<int>(argv.size()), argv.data(), "tool",
                                                          "usage: tool build --ttf <file> [--size <n>]");
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.words[1];
        EXPECT_EQ(out.empty(), c.status != 0) << c.words[1];
        EXPECT_EQ(err.empty(), c.status != 2) << c.words[1];
    }
}

// The README's program table has one row per program, linking to its page: the player's own, or
// the tools' page, where each other program has a section of its name.
TEST(ToolCommandLine, TheReadmeAndTheToolsPageListEveryProgram)
{
    const std::string source = MOVRA_SOURCE_DIR;
    std::map<std::string, std::string> rows; // program -> link
    std::istringstream readme(ReadWhole(source + "/README.md"));
    bool inTable = false;
    for (std::string line; std::getline(readme, line);)
    {
        if (line == "| program | what it does |")
            inTable = true;
        else if (inTable && line.rfind("| [`", 0) == 0)
        {
            const size_t nameEnd = line.find("`](");
            const size_t linkEnd = line.find(')', nameEnd);
            ASSERT_NE(linkEnd, std::string::npos) << line;
            EXPECT_TRUE(rows.emplace(line.substr(4, nameEnd - 4), line.substr(nameEnd + 3, linkEnd - nameEnd - 3)).second)
                << line;
        }
        else if (inTable && line.rfind("|---", 0) != 0)
            inTable = false;
    }
    std::set<std::string> sections;
    std::istringstream tools(ReadWhole(source + "/docs/tools.md"));
    for (std::string line; std::getline(tools, line);)
        if (line.rfind("## ", 0) == 0)
            sections.insert(line.substr(3));

    const auto programs = Programs();
    ASSERT_GE(programs.size(), 30u);
    for (const auto& [name, path] : programs)
    {
        const auto row = rows.find(name);
        ASSERT_NE(row, rows.end()) << name << " has no row in the README's program table";
        if (name == "movra-player")
            EXPECT_EQ(row->second, "docs/player.md");
        else
        {
            EXPECT_EQ(row->second, "docs/tools.md#" + name);
            EXPECT_TRUE(sections.count(name)) << name << " has no section in docs/tools.md";
        }
        rows.erase(row);
    }
    for (const auto& [name, link] : rows)
        ADD_FAILURE() << "the README's program table names " << name << ", which the tree does not build";
}
