/*
 * Checks how program arguments are matched and read once SetupArgv has set them. One leading dash
 * is taken off an argument and letter case is ignored; the values of an option run up to the next
 * argument with a dash. The fixture keeps the argument vector alive during a test and resets the
 * shared state after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/CommandLine.h"

namespace
{
typedef std::vector<std::string> Texts;

// Setup is not gtest's SetUp hook: a test calls it with the arguments it wants, and may do so
// repeatedly.
class CommandLineTest : public ::testing::Test
{
protected:
    // The vector is not copied by SetupArgv, so it lives in the fixture.
    void Setup(std::vector<const char*> args)
    {
        m_Args = std::move(args);
        SetupArgv((int)m_Args.size(), m_Args.data());
    }
    // Drops the kept pointer before m_Args is destroyed.
    void TearDown() override { SetupArgv(0, nullptr); }
    std::vector<const char*> m_Args;
};
}

TEST_F(CommandLineTest, OptionsMatchWithALeadingDashInAnyLetterCase)
{
    // Either batchmode or automated makes the session non-interactive.
    struct Case
    {
        std::vector<const char*> args;
        bool interactive;
        bool audioProfiler;
    } cases[] = {
        {{"app"}, true, false},
        {{"app", "-BATCHMODE"}, false, false},
        {{"app", "-BatchMode"}, false, false},
        {{"app", "-automated"}, false, false},
        {{"app", "-AUTOMATED", "-AudioProfiler"}, false, true},
        {{"app", "-audioprofiler"}, true, true},
        {{"app", "batchmode", "automated", "audioprofiler"}, true, false}, // no dash
        {{"app", "--batchmode"}, true, false},
        {{"-batchmode"}, false, false}, // the program path is scanned too
    };
    for (const Case& c : cases)
    {
        Setup(c.args);
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.args.back();
        EXPECT_EQ(HasArgument(kAudioProfilerArgument), c.audioProfiler) << c.args.back();
    }
}

TEST_F(CommandLineTest, NameWithItsOwnDashNeverMatchesASingleDash)
{
    Setup({"app", "-level", "--x"});
    // The dash is taken off the argument, not the name: "-level" becomes "level" and differs,
    // while "--x" becomes "-x" and matches.
    EXPECT_FALSE(HasArgument("-level"));
    EXPECT_TRUE(HasArgument("-x"));
    EXPECT_TRUE(HasArgument("level"));
}

TEST_F(CommandLineTest, ValuesRunUpToTheNextOption)
{
    Setup({"app", "-level", "3", "x", "-other", "y"});
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(GetValuesForArgument("level"), (Texts{"3", "x"}));
    EXPECT_EQ(GetFirstValueForArgument("level"), "3");
    EXPECT_EQ(GetValuesForArgument("LEVEL"), (Texts{"3", "x"}));
    EXPECT_EQ(GetValuesForArgument("other"), (Texts{"y"}));
    EXPECT_TRUE(GetValuesForArgument("missing").empty());
    EXPECT_EQ(GetFirstValueForArgument("missing"), "");
}

TEST_F(CommandLineTest, OptionFollowedByAnotherOptionOrTheEndHasNoValues)
{
    Setup({"app", "-level", "-other"});
    EXPECT_TRUE(GetValuesForArgument("level").empty());
    // An option without values and a missing option both give "", so HasArgument is needed to tell
    // them apart.
    EXPECT_EQ(GetFirstValueForArgument("level"), "");
    EXPECT_TRUE(GetValuesForArgument("other").empty());
}

TEST_F(CommandLineTest, OnlyTheFirstOccurrenceGivesValues)
{
    Setup({"app", "-level", "1", "-level", "2"});
    // The second -level ends the values of the first, and its own "2" is not added.
    EXPECT_EQ(GetValuesForArgument("level"), (Texts{"1"}));
}

TEST_F(CommandLineTest, MissingOrDamagedVectorCountsAsNoArguments)
{
    SetupArgv(0, nullptr);
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_FALSE(HasArgument("batchmode"));

    // A count of 3 must not lead to reads through the null vector.
    SetupArgv(3, nullptr);
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_TRUE(GetValuesForArgument("level").empty());

    SetupArgv(-2, nullptr);
    EXPECT_FALSE(HasArgument("level"));

    // The null before "-level" is skipped by the search, but the one after "a" ends the values, so
    // "b" is left out.
    Setup({"app", nullptr, "-level", "a", nullptr, "b"});
    EXPECT_EQ(GetValuesForArgument("level"), (Texts{"a"}));
    EXPECT_FALSE(HasArgument(nullptr));
    EXPECT_TRUE(GetValuesForArgument(nullptr).empty());
}
