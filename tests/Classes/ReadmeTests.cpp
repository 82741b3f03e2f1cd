// The README and the pages of docs/ against what they describe: the player's page has the
// player's option table, the variable tables list what the player and the scripts read, the
// building page names every fuzz target, and each example of every page (the `sh` code blocks,
// read from the pages themselves) works pasted after scripts/run.sh, writing only under build/.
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

// The README and every page of docs/, as paths relative to the project's root, in order.
std::vector<std::string> Pages()
{
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back("docs/" + entry.path().filename().string());
    std::sort(pages.begin(), pages.end());
    pages.insert(pages.begin(), "README.md");
    return pages;
}

std::vector<std::string> PageLines(const std::string& page)
{
    return Lines(ReadFile(kSource / page));
}

// The build folder whose player and demo data the suite runs.
fs::path BuildFolder()
{
    return fs::path(MOVRA_DEMO_DATA_FOLDER).parent_path().parent_path().parent_path();
}
} // namespace

TEST(Readme, ThePlayersPageHasThePlayersOptionTable)
{
    const auto rows = TableRows(PageLines("docs/player.md"), "| option | meaning |");
    const std::vector<ShellOptionInfo>& table = GetShellOptionTable();
    ASSERT_EQ(rows.size(), table.size()) << "docs/player.md's option table and the player's differ in length";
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

// The variables of the player's page and of the building page together: what the player and
// the scripts read.
TEST(Readme, TheVariableTablesListWhatThePlayerAndTheScriptsRead)
{
    std::vector<std::vector<std::string>> rows;
    for (const char* page : {"docs/player.md", "docs/building.md"})
    {
        const auto pageRows = TableRows(PageLines(page), "| variable | read by | meaning |");
        EXPECT_FALSE(pageRows.empty()) << page << " has no variable table";
        rows.insert(rows.end(), pageRows.begin(), pageRows.end());
    }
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
        ASSERT_NE(row, byName.end()) << variable.name << " is missing from docs/player.md";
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
            ASSERT_NE(row, byName.end()) << (*it)[1] << " (" << entry.path().filename() << ") is missing from docs/building.md";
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

// The building page names every fuzz target, each a folder of the stored corpora.
TEST(Readme, TheBuildingPageNamesEveryFuzzTarget)
{
    std::string text;
    for (const std::string& line : PageLines("docs/building.md"))
        text += line + "\n";
    for (const auto& entry : fs::directory_iterator(kSource / "tests/fuzz/corpus"))
    {
        if (!entry.is_directory())
            continue;
        EXPECT_NE(text.find("`" + entry.path().filename().string() + "`"), std::string::npos)
            << entry.path().filename() << " is not named in docs/building.md";
    }
}

struct Example
{
    std::string page;  // relative to the project's root
    std::string block; // its lines, trimmed
};

// The `sh` code blocks of one page, in order; false for a block left open.
static bool PageExamples(const std::string& page, std::vector<Example>& examples)
{
    std::string block;
    bool inside = false;
    for (const std::string& line : PageLines(page))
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
            examples.push_back({page, block});
        }
        else if (inside)
            block += trimmed + "\n";
    }
    return !inside;
}

// Every page's examples in the order of Pages(); a page with a block left open adds none.
static std::vector<Example> Examples()
{
    std::vector<Example> examples;
    for (const std::string& page : Pages())
    {
        std::vector<Example> own;
        if (PageExamples(page, own))
            examples.insert(examples.end(), own.begin(), own.end());
    }
    return examples;
}

TEST(Readme, TheExamplesAreClosedShBlocks)
{
    for (const std::string& page : Pages())
    {
        std::vector<Example> own;
        EXPECT_TRUE(PageExamples(page, own)) << page << " leaves an sh block open";
    }
    // The pages that show the programs at work have examples (a parser that finds none would
    // leave nothing to run).
    std::set<std::string> withExamples;
    for (const Example& example : Examples())
        withExamples.insert(example.page);
    for (const char* page : {"docs/player.md", "docs/tools.md", "docs/building.md"})
        EXPECT_TRUE(withExamples.count(page)) << page << " has no sh example";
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
    const std::vector<Example> examples = Examples();
    ASSERT_LT(GetParam(), examples.size()) << "the pages changed while the suite ran";
    const std::string& block = examples[GetParam()].block;
    const std::string& page = examples[GetParam()].page;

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
    EXPECT_EQ(run.status, 0) << "the example of " << page << "\n" << block << "failed:\n" << run.output;

    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entries.count(entry.path().filename().string()))
            << "the example of " << page << "\n" << block << "wrote " << entry.path().filename() << " into the project's root";
}

// Named by their page, their place and the first program they run: "tools_3_afpack".
INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, ::testing::Range<size_t>(0, Examples().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const Example example = Examples()[info.param];
                             const std::string& block = example.block;
                             std::smatch program;
                             std::string name = fs::path(example.page).stem().string() + "_" + std::to_string(info.param);
                             if (std::regex_search(block, program, std::regex("build/bin/([A-Za-z0-9_-]+)")))
                                 name += "_" + program[1].str();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
