// movra-player --list-stand-ins on the demo data: after start-up and one frame it prints one
// "NAME: reason" line per stand-in in effect and nothing else, and each line is the README's.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/TextFile.h"

namespace
{
namespace fs = std::filesystem;

// The README's stand-in lines ("- `NAME`: reason") of its "does not do" section.
std::map<std::string, std::string> ReadmeStandIns()
{
    std::map<std::string, std::string> lines;
    std::istringstream in(ReadWhole(std::string(MOVRA_SOURCE_DIR) + "/README.md"));
    bool inSection = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## What it does not do yet";
        const size_t close = line.find("`: ");
        if (inSection && line.rfind("- `", 0) == 0 && close != std::string::npos)
            lines[line.substr(3, close - 3)] = line.substr(close + 3);
    }
    return lines;
}

struct ListRun
{
    int status = -1;
    std::string out;   // standard output only
    std::string err;
};

// The player's stand-in list on the demo data; `camera` is MOVRA_CAMERA's value (empty: unset).
// With `metalRecord` the run records its Metal calls into the test's folder.
ListRun RunList(const TestTempDir& home, const char* camera, const char* level, bool metalRecord)
{
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--list-stand-ins"};
    if (*level != 0)
        arguments.insert(arguments.end(), {"--level", level});
    if (metalRecord)
        arguments.insert(arguments.end(), {"--metal-record", home / "metal.txt"});
    if (*camera != 0)
        setenv("MOVRA_CAMERA", camera, 1);
    else
        unsetenv("MOVRA_CAMERA");
    ListRun run;
    std::string error;
    const std::string out = home / "list.out", err = home / "list.err";
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), out, error, err);
    unsetenv("MOVRA_CAMERA");
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWhole(out);
    run.err = error + ReadWhole(err);
    return run;
}

TEST(PlayerStandIns, EachLevelListsTheReadmesStandInsAndNothingElse)
{
    ASSERT_TRUE(fs::is_regular_file(fs::path(MOVRA_DEMO_DATA_FOLDER) / "mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    const std::map<std::string, std::string> readme = ReadmeStandIns();
    ASSERT_FALSE(readme.empty()) << "README.md lists no stand-ins";

    struct Case
    {
        const char* name;
        const char* camera; // MOVRA_CAMERA
        const char* level;  // empty: the first level
        bool metalRecord;
        std::set<std::string> only; // stand-ins in effect only in this case's run
    };
    const Case cases[] = {
        {"first level", "", "", false, {}},
        {"World", "", "World", false, {}},
        {"asked for", "pattern", "", true, {"camera-pattern", "metal-recording"}},
    };
    std::set<std::string> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTempDir home("movra-stand-ins");
        ASSERT_FALSE(home.Path().empty());
        const ListRun run = RunList(home, c.camera, c.level, c.metalRecord);
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        std::istringstream lines(run.out);
        std::set<std::string> names;
        for (std::string line; std::getline(lines, line);)
        {
            const size_t colon = line.find(": ");
            ASSERT_NE(colon, std::string::npos) << "not a stand-in line: \"" << line << "\"\n" << run.out;
            const std::string name = line.substr(0, colon);
            const auto known = readme.find(name);
            ASSERT_NE(known, readme.end()) << name << " is not in the README's list";
            EXPECT_EQ(line.substr(colon + 2), known->second) << "the README's reason of " << name;
            names.insert(name);
        }
        for (const auto& [name, reason] : readme)
        {
            const bool conditional = name == "camera-pattern" || name == "metal-recording";
            if (!conditional || c.only.count(name) != 0)
                EXPECT_EQ(names.count(name), 1u) << name << " is in the README but not in effect";
            else
                EXPECT_EQ(names.count(name), 0u) << name << " is in effect without being asked for";
        }
        seen.insert(names.begin(), names.end());
    }
    EXPECT_EQ(seen.size(), readme.size());
}
} // namespace
