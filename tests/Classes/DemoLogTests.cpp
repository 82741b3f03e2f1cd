// The demo player's log, as scripts/run.sh runs it: no error, assertion or warning other
// than the few listed with their reasons in demo_log_expected.txt beside this file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/DemoCanvasRegions.h"
#include "tests/Classes/DemoTextRegions.h"
#include "tests/TestTempDir.h"

extern char** environ;

namespace
{
const char* const kDemoLogMarks[] = {"error: ", "assert: ", "warning: "};

struct ExpectedLogLine
{
    std::string start;   // a marked line starts with this
    std::string reason;
};

bool IsMarkedLogLine(const std::string& line)
{
    for (const char* mark : kDemoLogMarks)
        if (line.rfind(mark, 0) == 0)
            return true;
    return false;
}

// Entries are marked lines; the comment lines right above one are its reason, which it must have.
bool ParseExpectedLogLines(const std::string& text, std::vector<ExpectedLogLine>& entries, std::string& error)
{
    std::istringstream lines(text);
    std::string line, reason;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (line.rfind("#", 0) == 0)
        {
            const size_t start = line.find_first_not_of("# ");
            if (start != std::string::npos)
                reason += (reason.empty() ? "" : " ") + line.substr(start);
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
        {
            reason.clear();
            continue;
        }
        if (!IsMarkedLogLine(line))
        {
            error = "line " + std::to_string(number) +
                    ": an entry starts with \"error: \", \"assert: \" or \"warning: \"";
            return false;
        }
        if (reason.empty())
        {
            error = "line " + std::to_string(number) + ": no reason in the comment lines above the entry";
            return false;
        }
        entries.push_back({line, reason});
        reason.clear();
    }
    return true;
}

// The marked lines of the log that no entry accounts for.
std::vector<std::string> UnexpectedLogLines(const std::string& log, const std::vector<ExpectedLogLine>& expected)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (!IsMarkedLogLine(line))
            continue;
        bool known = false;
        for (const ExpectedLogLine& entry : expected)
            known = known || line.rfind(entry.start, 0) == 0;
        if (!known)
            found.push_back(line);
    }
    return found;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(DemoLogCheck, MarkedLinesOutsideTheListAreReported)
{
    std::vector<ExpectedLogLine> expected;
    std::string error;
    ASSERT_TRUE(ParseExpectedLogLines("# the demo has no such file\nwarning: Missing file\n", expected, error))
        << error;
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].reason, "the demo has no such file");

    const struct
    {
        const char* log;
        std::vector<std::string> unexpected;
    } cases[] = {
        {"plain line\nDebug text (Filename: a.cpp Line: 1)\n", {}},
        {"warning: Missing file a.txt\n \n(Filename: a.cpp Line: 2)\n", {}},
        {"error: Component AudioSource could not be loaded\n \n(Filename: b.cpp Line: 3)\n",
         {"error: Component AudioSource could not be loaded"}},
        // The same text at another level is not the listed line.
        {"error: Missing file a.txt\n", {"error: Missing file a.txt"}},
        {"assert: size > 0\nwarning: Slow frame\n", {"assert: size > 0", "warning: Slow frame"}},
        // A mark inside a line is only text.
        {"Lua says error: nothing\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnexpectedLogLines(c.log, expected), c.unexpected) << c.log;
}

TEST(DemoLogCheck, ListEntriesNeedAMarkAndAReason)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"warning: no reason given\n", "line 1: no reason in the comment lines above the entry"},
        {"# reason\n\nwarning: the reason is cut off by the blank line\n",
         "line 3: no reason in the comment lines above the entry"},
        {"# reason\nMissing file\n", "line 2: an entry starts with"},
    };
    for (const auto& c : cases)
    {
        std::vector<ExpectedLogLine> entries;
        std::string error;
        EXPECT_FALSE(ParseExpectedLogLines(c.text, entries, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(DemoLogCheck, TheDemoPlayerLogsNoUnexpectedErrorOrWarning)
{
    std::vector<ExpectedLogLine> expected;
    std::string error;
    const std::string listPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/demo_log_expected.txt";
    ASSERT_TRUE(std::filesystem::is_regular_file(listPath)) << "missing " << listPath;
    ASSERT_TRUE(ParseExpectedLogLines(ReadTextFile(listPath), expected, error)) << listPath << ": " << error;
    // scripts/run.sh's run, played once for the suites that check it.
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string text = ReadTextFile(DemoTour::Log("demo"));
    // A run that stopped early would log nothing wrong and prove nothing.
    ASSERT_NE(text.find("-> applicationWillTerminate()"), std::string::npos) << text;
    ExpectDemoTextLogLine(text);
    ExpectDemoCanvasLogLine(text);
    const std::vector<std::string> unexpected = UnexpectedLogLines(text, expected);
    std::string listed;
    for (const std::string& line : unexpected)
        listed += "  " + line + "\n";
    EXPECT_TRUE(unexpected.empty()) << "the demo logged errors or warnings that " << listPath
                                    << " does not list:\n" << listed << "the whole log:\n" << text;
    // Every demo and built-in shader the run loads runs on the device.
    EXPECT_EQ(text.find("Unsupported: '"), std::string::npos) << text;
}
}
