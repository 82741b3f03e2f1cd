// The README against what it describes: its option table is the player's option table, its
// variable table lists what the player and the scripts read, and each of its examples (the
// `sh` code blocks, read from the README itself) works pasted after scripts/run.sh, writing only
// under build/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/ShellOptions.h"
#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the Markdown table whose header row is `header`, each split into its cells.
std::vector<std::vector<std::string>> TableRows(const std::vector<std::string>& lines, const std::string& header)
{
    std::vector<std::vector<std::string>> rows;
    const auto start = std::find(lines.begin(), lines.end(), header);
    if (start == lines.end() || start + 1 == lines.end())
        return rows;
    for (auto line = start + 2; line != lines.end() && line->rfind("|", 0) == 0; ++line)
    {
        std::vector<std::string> cells;
        size_t at = 1;
        for (size_t bar; (bar = line->find(" |", at)) != std::string::npos; at = bar + 2)
            cells.push_back(Trim(line->substr(at, bar - at)));
        rows.push_back(cells);
    }
    return rows;
}

// The names in backticks of a cell: "`A`, `B`" gives A and B.
std::vector<std::string> CodeSpans(const std::string& cell)
{
    std::vector<std::string> names;
    const std::regex span("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

const fs::path kSource = MOVRA_SOURCE_DIR;

std::vector<std::string> ReadmeLines()
{
    return Lines(ReadFile(kSource / "README.md"));
}

// The build folder whose player and demo data the suite runs.
fs::path BuildFolder()
{
    return fs::path(MOVRA_DEMO_DATA_FOLDER).parent_path().parent_path().parent_path();
}
} // namespace

TEST(Readme, ItsOptionTableIsThePlayersOptionTable)
{
    const auto rows = TableRows(ReadmeLines(), "| option | meaning |");
    const std::vector<ShellOptionInfo>& table = GetShellOptionTable();
    ASSERT_EQ(rows.size(), table.size()) << "the README's option table and the player's differ in length";
    for (size_t i = 0; i < table.size(); ++i)
    {
        ASSERT_EQ(rows[i].size(), 2u) << i;
        std::string option = table[i].name;
        if (table[i].argument[0] != 0)
            option += std::string(" ") + table[i].argument;
        EXPECT_EQ(rows[i][0], "`" + option + "`") << "row " << i;
        EXPECT_EQ(rows[i][1], table[i].meaning) << option;
    }
}

TEST(Readme, ItsVariableTableListsWhatThePlayerAndTheScriptsRead)
{
    const auto rows = TableRows(ReadmeLines(), "| variable | read by | meaning |");
    ASSERT_FALSE(rows.empty());
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 3u);
        for (const std::string& name : CodeSpans(row[0]))
            EXPECT_TRUE(byName.emplace(name, row).second) << name << " listed twice";
    }
    for (const ShellVariableInfo& variable : GetPlayerVariableTable())
    {
        const auto row = byName.find(variable.name);
        ASSERT_NE(row, byName.end()) << variable.name << " is missing from the README";
        EXPECT_NE(row->second[1].find("player"), std::string::npos) << variable.name;
        EXPECT_EQ(row->second[2], variable.meaning) << variable.name;
    }
    // A script reads an outside variable as ${NAME:-default}.
    const std::regex read("\\$\\{([A-Z_][A-Z0-9_]*):-");
    for (const auto& entry : fs::directory_iterator(kSource / "scripts"))
    {
        if (entry.path().extension() != ".sh")
            continue;
        const std::string text = ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), read), end; it != end; ++it)
        {
            const auto row = byName.find((*it)[1]);
            ASSERT_NE(row, byName.end()) << (*it)[1] << " (" << entry.path().filename() << ") is missing from the README";
            EXPECT_NE(row->second[1].find(entry.path().filename().string()), std::string::npos)
                << (*it)[1] << " is read by " << entry.path().filename();
        }
    }
}

// Every variable the player's code asks for by name is in its table (and so in --help).
TEST(Readme, EveryVariableThePlayersCodeReadsIsInItsTable)
{
    std::set<std::string> listed;
    for (const ShellVariableInfo& variable : GetPlayerVariableTable())
        listed.insert(variable.name);
    const std::regex read("getenv\\(\"([A-Z_][A-Z0-9_]*)\"\\)|Variable = \"([A-Z_][A-Z0-9_]*)\"");
    int found = 0;
    for (const char* folder : {"Classes", "Runtime", "platform", "game", "scripting-api", "QuarnEngine", "data"})
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder))
        {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h")
                continue;
            const std::string text = ReadFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), read), end; it != end; ++it)
            {
                const std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
                ++found;
                EXPECT_TRUE(listed.count(name)) << name << " (" << entry.path().lexically_relative(kSource).string()
                                                << ") is not in the player's variable table";
            }
        }
    EXPECT_GT(found, 10);
}

// The README's `sh` code blocks, in order; an unclosed block makes the list empty.
static std::vector<std::string> ReadmeExamples()
{
    std::vector<std::string> blocks;
    std::string block;
    bool inside = false;
    for (const std::string& line : ReadmeLines())
    {
        const std::string trimmed = Trim(line);
        if (!inside && trimmed == "```sh")
        {
            inside = true;
            block.clear();
        }
        else if (inside && trimmed == "```")
        {
            inside = false;
            blocks.push_back(block);
        }
        else if (inside)
            block += trimmed + "\n";
    }
    return inside ? std::vector<std::string>() : blocks;
}

TEST(Readme, ItsExamplesAreClosedShBlocks)
{
    EXPECT_GE(ReadmeExamples().size(), 20u);
}

// Each example runs, as pasted from the project's root after scripts/run.sh, in a root of its
// own whose entries are links to the checkout's: an example that writes into the root shows up
// as a new entry there. Its build/ is a folder of its own whose entries are links to this
// suite's build folder's, so that what an example writes into build/ stays its own while the
// examples run at once; "cmake --build build" builds in the real folder. One test per example,
// so that each has the whole test time of its own.
class ReadmeExample : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ReadmeExample, WorksAfterRunShAndWritesOnlyUnderBuild)
{
    const std::vector<std::string> blocks = ReadmeExamples();
    ASSERT_LT(GetParam(), blocks.size()) << "the README changed while the suite ran";
    const std::string& block = blocks[GetParam()];

    TestTempDir work("readme-example");
    ASSERT_FALSE(work.Path().empty());
    const fs::path root = work / "root";
    fs::create_directories(root);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(kSource))
    {
        const std::string name = entry.path().filename().string();
        if (name == "build")
            continue;
        fs::create_directory_symlink(entry.path(), root / name);
        entries.insert(name);
    }
    fs::create_directories(root / "build");
    for (const auto& entry : fs::directory_iterator(BuildFolder()))
        fs::create_symlink(entry.path(), root / "build" / entry.path().filename());
    entries.insert("build");
    ASSERT_TRUE(fs::is_regular_file(root / "build/bin/movra-player")) << BuildFolder();

    const std::string script = (work / "example.sh").string();
    // Examples that build a program run one at a time: two builds in one build folder at once
    // would race on its files.
    const std::string lock = (BuildFolder() / "readme-examples.lock").string();
    std::ofstream(script) << "set -euo pipefail\ncmake() {\n  if [ \"${1:-}\" = --build ] && [ \"${2:-}\" = build ]; then\n"
                          << "    shift 2\n    set -- --build '" << BuildFolder().string() << "' \"$@\"\n  fi\n"
                          << "  flock '" << lock << "' cmake \"$@\"\n}\n"
                          << block;
    // The player's user folders stay in the test's own folder; a login on a loaded machine gets
    // a limit long enough for it.
    const movra_test::ToolRun run = movra_test::RunTool(
        "/usr/bin/env", "-C '" + root.string() + "' XDG_DATA_HOME='" + (work / "data").string() +
                            "' XDG_CACHE_HOME='" + (work / "cache").string() +
                            "' MOVRA_LOGIN_TIMEOUT=300 timeout 900 bash '" + script + "' < /dev/null");
    EXPECT_EQ(run.status, 0) << "the README example\n" << block << "failed:\n" << run.output;

    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entries.count(entry.path().filename().string()))
            << "the README example\n" << block << "wrote " << entry.path().filename() << " into the project's root";
}

// Named by their place and the first program they run: "3_afpack".
INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, ::testing::Range<size_t>(0, ReadmeExamples().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const std::string block = ReadmeExamples()[info.param];
                             std::smatch program;
                             std::string name = std::to_string(info.param);
                             if (std::regex_search(block, program, std::regex("build/bin/([A-Za-z0-9_-]+)")))
                                 name += "_" + program[1].str();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
