/*
 * Exercises the player's command line parser and the usage text that lists its options. Tests go
 * through ParseArgs, which adds the program name and calls ParseShellOptions; a refusal comes back
 * as false with the reason in error. Many tests parse several times into one ShellOptions, so they
 * rely on each parse starting from the defaults. Two tests walk GetShellOptionTable itself, so a
 * new option is checked for parsing and for its usage line without being named here.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/ShellOptions.h"

namespace
{
// args is taken by value, so the program name can be put in front without changing the caller's
// list. An empty list gives argc 1, a command line without options.
bool ParseArgs(std::vector<const char*> args, ShellOptions& options, std::string& error)
{
    args.insert(args.begin(), "movra-player");
    return ParseShellOptions((int)args.size(), args.data(), options, error);
}
}

TEST(ShellOptions, DefaultsAreHeadlessUnlimitedWithTheBuildsDemoData)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frameLimit, 0u);
    EXPECT_TRUE(options.logPath.empty());
    EXPECT_EQ(options.dataFolder, GetDefaultDataFolder());
    EXPECT_NE(options.dataFolder.find("/data/demo/Data"), std::string::npos);
}

TEST(ShellOptions, ReadsShellOptionsAndLeavesEngineOptionsAlone)
{
    ShellOptions options;
    std::string error;
    // Arguments with a single dash belong to the engine and are passed over, and so is x, the
    // value after -logFile, which is no shell option. Neither disturbs the reading of --data,
    // --frames and --log around them.
    ASSERT_TRUE(ParseArgs({"-batchmode", "--data", "/srv/game/Data", "--window", "--frames", "12", "-logFile",
                           "x", "--log", "/tmp/player.log", "--headless"},
                          options, error))
        << error;
    EXPECT_EQ(options.dataFolder, "/srv/game/Data");
    EXPECT_TRUE(options.headless);  // the last of --window and --headless counts
    EXPECT_EQ(options.frameLimit, 12u);
    EXPECT_EQ(options.logPath, "/tmp/player.log");

    ASSERT_TRUE(ParseArgs({"--window"}, options, error));
    EXPECT_FALSE(options.headless);
}

TEST(ShellOptions, MalformedShellOptionsAreRefused)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* reason;
    };
    // The number must fill the whole argument, so 12x fails although it starts with digits. The
    // long row of nines does not fit in 64 bits and is refused rather than cut down. An empty
    // value counts as a missing one.
    const Case cases[] = {
        {{"--frames"}, "option --frames needs a value"},
        {{"--frames", "ten"}, "whole number"},
        {{"--frames", "-3"}, "whole number"},
        {{"--frames", "12x"}, "whole number"},
        {{"--frames", "99999999999999999999999"}, "whole number"},
        {{"--data", ""}, "option --data needs a value"},
        {{"--log"}, "option --log needs a value"},
        {{"--fullscreen"}, "unknown option --fullscreen"},
    };
    for (const Case& c : cases)
    {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(ParseArgs(c.args, options, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ShellOptions, SizeAndScreenshotOptions)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_EQ(options.screenWidth, 1136);
    EXPECT_EQ(options.screenHeight, 640);
    EXPECT_TRUE(options.screenshotPath.empty());

    ASSERT_TRUE(ParseArgs({"--size", "320x200", "--screenshot", "/tmp/shot.png"}, options, error)) << error;
    EXPECT_EQ(options.screenWidth, 320);
    EXPECT_EQ(options.screenHeight, 200);
    EXPECT_EQ(options.screenshotPath, "/tmp/shot.png");

    // 0x10 is a width of 0 and a height of 10, not a hexadecimal number. 20000 lies above the
    // largest width accepted, 12x12x has text left after the height, and "10X10 " has a capital X
    // and a closing space.
    for (const char* bad : {"320", "x200", "320x", "0x10", "10x0", "-5x10", "20000x10", "12x12x", "axb", "10X10 "})
    {
        EXPECT_FALSE(ParseArgs({"--size", bad}, options, error)) << bad;
        EXPECT_NE(error.find("option --size needs WIDTHxHEIGHT"), std::string::npos) << bad << ": " << error;
    }
    EXPECT_FALSE(ParseArgs({"--screenshot"}, options, error));
    EXPECT_EQ(error, "option --screenshot needs a value");
}

TEST(ShellOptions, FrameScreenshotsKeepTheirOrderAndEachFrameOnce)
{
    ShellOptions options;
    std::string error;
    // The value is split at its first colon, so 12:/tmp/b:c.png is frame 12 with the path
    // /tmp/b:c.png. --screenshot takes frame 200, the last, so it clashes with neither of the
    // others.
    ASSERT_TRUE(ParseArgs({"--screenshot-at", "170:/tmp/a.png", "--screenshot-at", "12:/tmp/b:c.png", "--frames",
                           "200", "--screenshot", "/tmp/last.png"},
                          options, error))
        << error;
    using Shot = std::pair<uint64_t, std::string>;
    // Pairs stay in the order given, 170 before 12; code that uses the list cannot take it as
    // sorted by frame.
    EXPECT_EQ(options.frameScreenshots, (std::vector<Shot>{{170, "/tmp/a.png"}, {12, "/tmp/b:c.png"}}));

    // Frames count from 1, so 0 is refused, and the long row of nines is above
    // 18446744073709551615, the largest 64-bit frame number.
    for (const char* bad : {"0:/tmp/a.png", "12", "12:", ":a.png", "-3:a.png", "x:a.png", "99999999999999999999:a"})
    {
        EXPECT_FALSE(ParseArgs({"--screenshot-at", bad}, options, error)) << bad;
        EXPECT_NE(error.find("option --screenshot-at needs FRAME:PATH"), std::string::npos) << bad << ": " << error;
    }
    EXPECT_FALSE(ParseArgs({"--screenshot-at", "5:a.png", "--screenshot-at", "5:b.png"}, options, error));
    EXPECT_EQ(error, "option --screenshot-at names frame 5 twice");
    // The last frame's picture is --screenshot's: two pictures of one frame would replace each other.
    EXPECT_FALSE(ParseArgs({"--frames", "5", "--screenshot", "a.png", "--screenshot-at", "5:b.png"}, options, error));
    EXPECT_NE(error.find("the last frame"), std::string::npos) << error;
    // Without --screenshot the last frame has one picture, so naming frame 5 is allowed.
    EXPECT_TRUE(ParseArgs({"--frames", "5", "--screenshot-at", "5:b.png"}, options, error)) << error;
}

TEST(ShellOptions, CaptureFramerateIsAWholeRateFrom1To1000)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    // 0 stands for no capture rate; the accepted range starts at 1, so it cannot be confused with
    // a given value.
    EXPECT_EQ(options.captureFramerate, 0);
    ASSERT_TRUE(ParseArgs({"--capture-framerate", "30"}, options, error)) << error;
    EXPECT_EQ(options.captureFramerate, 30);
    ASSERT_TRUE(ParseArgs({"--capture-framerate", "1000"}, options, error)) << error;
    EXPECT_EQ(options.captureFramerate, 1000);
    for (const char* bad : {"0", "1001", "-5", "30fps", "", "x"})
    {
        EXPECT_FALSE(ParseArgs({"--capture-framerate", bad}, options, error)) << bad;
        if (bad[0] != 0)
        {
            EXPECT_NE(error.find("option --capture-framerate needs frames per second from 1 to 1000"),
                      std::string::npos)
                << error;
        }
    }
    EXPECT_FALSE(ParseArgs({"--capture-framerate"}, options, error));
}

TEST(ShellOptions, ProgressIsAWholeNumberOfFramesFrom1)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_EQ(options.progressInterval, 0u);
    ASSERT_TRUE(ParseArgs({"--progress", "100", "--frames", "300"}, options, error)) << error;
    EXPECT_EQ(options.progressInterval, 100u);
    for (const char* bad : {"0", "-5", "10x", "x", "99999999999999999999999"})
    {
        EXPECT_FALSE(ParseArgs({"--progress", bad}, options, error)) << bad;
        // The refused text is quoted in the message, so the whole string is compared for each
        // value.
        EXPECT_EQ(error, std::string("option --progress needs a whole number of frames from 1, not \"") + bad + "\"");
    }
}

TEST(ShellOptions, CanvasTraceIsAFlagWithoutValue)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_FALSE(options.canvasTrace);
    // A flag that took a value would swallow --frames here, and the frame limit would not come out
    // as 3.
    ASSERT_TRUE(ParseArgs({"--canvas-trace", "--frames", "3"}, options, error)) << error;
    EXPECT_TRUE(options.canvasTrace);
    EXPECT_EQ(options.frameLimit, 3u);
}

TEST(ShellOptions, EventTraceIsAFlagWithoutValue)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_FALSE(options.eventTrace);
    ASSERT_TRUE(ParseArgs({"--event-trace", "--frames", "30"}, options, error)) << error;
    EXPECT_TRUE(options.eventTrace);
    EXPECT_EQ(options.frameLimit, 30u);
}

TEST(ShellOptions, UITraceIsAFlagWithoutValue)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_FALSE(options.uiTrace);
    ASSERT_TRUE(ParseArgs({"--ui-trace", "--frames", "2"}, options, error)) << error;
    EXPECT_TRUE(options.uiTrace);
    EXPECT_EQ(options.frameLimit, 2u);
}

TEST(ShellOptions, HelpIsAFlagAndAnUnknownOptionPointsToIt)
{
    ShellOptions options;
    std::string error;
    // --help does not make the parse fail; it sets a field that the caller has to look at.
    ASSERT_TRUE(ParseArgs({"--frames", "3", "--help"}, options, error)) << error;
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(ParseArgs({"--fullscreen"}, options, error));
    EXPECT_EQ(error, "unknown option --fullscreen (movra-player --help lists the options)");
}

// The table is what the parser accepts: every option in it parses with a sample of its
// argument, and every option the parser takes is in it (an unlisted one is refused).
TEST(ShellOptions, EveryOptionOfTheTableParses)
{
    // Keyed by the argument text of the table. One sample serves all options with the same text,
    // so it has to satisfy each of them: 7 must be a valid value wherever N appears. An option
    // with a new argument text needs an entry here.
    const std::map<std::string, const char*> samples = {
        {"DIR", "/srv/game/Data"}, {"WxH", "320x200"},    {"N", "7"},           {"PATH", "/tmp/shot.png"},
        {"N:PATH", "5:/tmp/five.png"}, {"FILE", "/tmp/input.txt"}, {"HOST:PORT", "127.0.0.1:7000"},
        {"NAME", "demo"}, {"SCENE", "daily"}, {"URL", "tencent1101://qzapp/mqzone/0?error=cancel"},
    };
    std::set<std::string> names;
    for (const ShellOptionInfo& option : GetShellOptionTable())
    {
        EXPECT_TRUE(names.insert(option.name).second) << option.name << " listed twice";
        // rfind from position 0 can match only at the start, so a result of 0 means the name
        // begins with two dashes.
        EXPECT_EQ(std::string(option.name).rfind("--", 0), 0u) << option.name;
        EXPECT_STRNE(option.meaning, "") << option.name;
        std::vector<const char*> args = {option.name};
        // An empty argument text marks a flag, which is parsed by its name alone.
        if (option.argument[0] != 0)
        {
            const auto sample = samples.find(option.argument);
            ASSERT_NE(sample, samples.end()) << "no sample value for " << option.name << " " << option.argument;
            args.push_back(sample->second);
        }
        // Each option is parsed alone and into a new object, so rules about combined options do
        // not come into play.
        ShellOptions options;
        std::string error;
        EXPECT_TRUE(ParseArgs(args, options, error)) << option.name << ": " << error;
        if (option.argument[0] != 0)
        {
            EXPECT_FALSE(ParseArgs({option.name}, options, error)) << option.name;
            EXPECT_EQ(error, std::string("option ") + option.name + " needs a value");
        }
    }
    EXPECT_TRUE(names.count("--help"));
}

TEST(ShellOptions, TheUsageListsEveryOptionWithItsArgumentAndEveryVariable)
{
    const std::string usage = FormatShellUsage();
    EXPECT_EQ(usage.rfind("usage: movra-player ", 0), 0u) << usage;
    for (const ShellOptionInfo& option : GetShellOptionTable())
    {
        // The search text is a line break, two spaces, this and a space. The closing space keeps a
        // name from matching the start of a longer one, as --input would in --input-trace.
        std::string left = option.name;
        if (option.argument[0] != 0)
            left += std::string(" ") + option.argument;
        // One line per option: its name and argument, then its meaning.
        const size_t at = usage.find("\n  " + left + " ");
        ASSERT_NE(at, std::string::npos) << left << "\n" << usage;
        // at is the line break before the line, so the text starts at at + 1: a break at 10 and
        // the next at 50 give 39 characters, 11 to 49.
        const size_t end = usage.find('\n', at + 1);
        const std::string line = usage.substr(at + 1, end - at - 1);
        EXPECT_NE(line.find(option.meaning), std::string::npos) << line;
    }
    for (const ShellVariableInfo& variable : GetPlayerVariableTable())
    {
        const size_t at = usage.find(std::string("\n  ") + variable.name + " ");
        ASSERT_NE(at, std::string::npos) << variable.name << "\n" << usage;
        const std::string line = usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(variable.meaning), std::string::npos) << line;
    }
}

TEST(ShellOptions, MetalRecordTakesAFileAndNoPixelOutput)
{
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, options, error));
    EXPECT_TRUE(options.metalRecordPath.empty());
    ASSERT_TRUE(ParseArgs({"--metal-record", "/tmp/frames.txt", "--frames", "60"}, options, error)) << error;
    EXPECT_EQ(options.metalRecordPath, "/tmp/frames.txt");
    // The last case puts --screenshot-at first, so the check cannot depend on the order of the
    // options.
    const std::vector<std::vector<const char*>> refused = {
        {"--metal-record", "t.txt", "--window"},
        {"--metal-record", "t.txt", "--screenshot", "a.png"},
        {"--screenshot-at", "3:a.png", "--metal-record", "t.txt"},
    };
    for (const auto& arguments : refused)
    {
        EXPECT_FALSE(ParseArgs(arguments, options, error)) << arguments.back();
        EXPECT_EQ(error, "option --metal-record draws no pixels: it takes no --window, --screenshot or --screenshot-at");
    }
    EXPECT_FALSE(ParseArgs({"--metal-record"}, options, error));
    EXPECT_NE(FormatShellUsage().find("--metal-record FILE"), std::string::npos);
}

// --open-url keeps its URL as given, for the game's URL handler.
TEST(ShellOptions, OpenUrlKeepsTheUrl)
{
    ShellOptions options;
    std::string error;
    // The colon, question mark, ampersand and equals signs reach openUrl untouched; nothing is
    // split or decoded.
    ASSERT_TRUE(ParseArgs({"--open-url", "wxdemo://oauth?code=abc&state=s"}, options, error)) << error;
    EXPECT_EQ(options.openUrl, "wxdemo://oauth?code=abc&state=s");
    EXPECT_FALSE(ParseArgs({"--open-url"}, options, error));
}
