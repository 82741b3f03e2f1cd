// The movra-player program itself, started as a child process on the demo data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/ShellOptions.h"
#include "tests/platform/uikit/ShellTestSupport.h"

// Checks a whole program from outside, by its exit status, its printed text and the files it
// leaves behind. Most tests go through the fixture's Run, which builds an environment and argument
// list, spawns the player, gathers its output through a pipe until it closes and then collects the
// status. The interrupt test spawns its own child instead, because it has to send a signal while
// the player is still running. Helpers make altered copies of the demo data, and a small class
// supplies a private X server for the windowed test. What a test writes goes under the fixture's
// home folder, which the player also gets as its data and cache location.
extern char** environ;

namespace
{
struct PlayerRun
{
    // Stays -1 when the pipe or the spawn fails. No exit status has that value, so a check for 0,
    // 1 or 2 fails instead of passing on a player that did not run.
    int status = -1;  // exit status, or 128 + signal
    std::string output;  // standard output and standard error together
};

class MovraPlayerProcess : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may rely on a usable home
    // folder and a readable place for mainData.
    void SetUp() override
    {
        ASSERT_FALSE(home.Path().empty());
        ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
            << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    }

    // The player with its folders under the test's own home.
    // Extra environment entries ("NAME=value") replace inherited ones of the same name.
    PlayerRun Run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {})
    {
        // The environment is rebuilt instead of inherited whole: entries starting with XDG_ are
        // dropped, so the user's own folders cannot reach the player, and the two it needs are
        // added at the end.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            bool replaced = false;
            // The compared length includes the '='. For "DISPLAY=:95" it is 8, so an inherited
            // "DISPLAY=:0" is replaced while "DISPLAY_NAME=x" is kept. An extra entry must contain
            // '=': without it npos + 1 wraps to 0, and comparing no characters matches every
            // inherited entry.
            for (const std::string& extra : extraEnvironment)
                replaced = replaced || strncmp(*entry, extra.c_str(), extra.find('=') + 1) == 0;
            if (strncmp(*entry, "XDG_", 4) != 0 && !replaced)
                environment.push_back(*entry);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        environment.push_back("XDG_DATA_HOME=" + home / "data");
        environment.push_back("XDG_CACHE_HOME=" + home / "cache");

        std::vector<std::string> argumentTexts = {MOVRA_PLAYER_PATH};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        // argv and envp hold pointers into the strings of the two vectors. Those vectors must be
        // complete before the pointers are taken, since a later push_back could move the strings,
        // and they must live until posix_spawn returns.
        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        // Both early returns below hand back this run with its status still -1.
        PlayerRun run;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the child in the order they are added, so the write end is copied
        // onto 1 and 2 before the original is closed. Sharing one pipe keeps the two streams in
        // the order they were written, which the position checks in the tests depend on.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, MOVRA_PLAYER_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end before reading. While it stays open, read would not
        // report end of file and the loop below would hang. It also ends the loop at once when the
        // spawn failed and no child holds the pipe.
        close(pipeEnds[1]);
        char buffer[4096];
        // The pipe is emptied before waitpid. Waiting first could deadlock: a player that prints
        // more than the pipe holds would block in write and not exit. The loop ends at end of file
        // or on a read error.
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
            run.output.append(buffer, (size_t)n);
        close(pipeEnds[0]);
        // Without a child there is nothing to wait for, and the initial child value 0 would make
        // waitpid wait for any child of the process group.
        if (spawned != 0)
            return run;
        int status = 0;
        waitpid(child, &status, 0);
        // The shell's convention tells a crash from an ordinary failure: an abort, signal 6, gives
        // 134 and a segmentation fault, signal 11, gives 139.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
    }

    // A copy of the demo data, in a folder of the given name, whose mainData is
    // replaced by the given bytes.
    std::string DataWithMainData(const std::string& name, const std::string& bytes)
    {
        // Use each name once per test. A second copy into the same folder meets files that already
        // exist, and std::filesystem::copy throws for those without an overwrite option.
        const std::string data = home / (name + "/Data");
        // Only the parent folder is made here; the recursive copy creates Data itself, but not the
        // levels above it.
        std::filesystem::create_directories(home / name);
        std::filesystem::copy(MOVRA_DEMO_DATA_FOLDER, data, std::filesystem::copy_options::recursive);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a player is started on it.
        std::ofstream(data + "/mainData", std::ios::binary | std::ios::trunc) << bytes;
        return data;
    }

    // A copy of the demo data with one file of the given bytes in its "Managed" folder.
    std::string DataWithManagedFile(const std::string& name, const std::string& file, const std::string& bytes)
    {
        // mainData gets its own bytes back, so the added managed file is the one difference from
        // the demo data.
        const std::string data = DataWithMainData(name, DemoMainData());
        std::filesystem::create_directories(data + "/Managed");
        std::ofstream(data + "/Managed/" + file, std::ios::binary | std::ios::trunc) << bytes;
        return data;
    }

    // Read in binary and as a whole. A file that cannot be opened gives an empty string, so a
    // caller that depends on the content has to check its size.
    static std::string DemoMainData()
    {
        std::ifstream file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData", std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa". The markers used here cannot overlap themselves, so for them it is the
    // plain number of occurrences.
    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    ShellTempDir home;
};
}

TEST_F(MovraPlayerProcess, RunsHeadlessOnTheDemoDataForItsFramesAndEndsWithStatusZero)
{
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "8"});
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t launched = run.output.find("-> applicationDidFinishLaunching()\n");
    const size_t active = run.output.find("-> applicationDidBecomeActive()\n");
    const size_t terminating = run.output.find("-> applicationWillTerminate()\n");
    ASSERT_NE(launched, std::string::npos) << run.output;
    ASSERT_NE(active, std::string::npos) << run.output;
    ASSERT_NE(terminating, std::string::npos) << run.output;
    // Both streams arrive in one text, so a smaller offset means an earlier line. The asserts
    // above come first because npos, the largest size_t, would make these comparisons meaningless.
    EXPECT_LT(launched, active);
    EXPECT_LT(active, terminating);
    EXPECT_NE(run.output.find("-> registered managed modules 0x"), std::string::npos) << run.output;
    // The spelling is the one the start-up failure test expects from the player. A different
    // spelling here would match nothing, and the check would pass even on a failed start.
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
}

// Start-up measurements read the monotonic time of the end of the first present, and the
// memory benchmark the player's account of its memory at the end of the run: each reported
// once and only when asked for.
TEST_F(MovraPlayerProcess, TheFirstPresentAndTheMemoryAreReportedOnceWhenAskedFor)
{
    // CLOCK_MONOTONIC has one origin for all processes of the machine, so a time printed by the
    // child can be compared with times taken here.
    const auto monotonic = [] {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    // The two readings enclose the whole run, so a reported present time must lie strictly between
    // them. A time from another clock, such as the date, would fall outside.
    const double before = monotonic();
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "3"},
                              {"MOVRA_FIRST_PRESENT_CLOCK=1", "MOVRA_MEMORY_REPORT=1"});
    const double after = monotonic();
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string marker = "first present: ";
    // Must be an ASSERT: the next line adds the marker's position to a pointer, and with no match
    // that position would be npos.
    ASSERT_EQ(Count(run.output, marker), 1) << run.output;
    const double reported = strtod(run.output.c_str() + run.output.find(marker) + marker.size(), nullptr);
    EXPECT_GT(reported, before);
    EXPECT_LT(reported, after);

    // Reads the number that follows a name. The prefix and the trailing space make the name exact:
    // "resident" matches neither "peak-resident" nor "resident-anonymous". A missing figure fails
    // the test and yields -1, so the remaining figures are still checked.
    const auto figure = [&run](const std::string& name) -> double {
        const std::string line = "memory: " + name + " ";
        const size_t at = run.output.find(line);
        EXPECT_NE(at, std::string::npos) << name << "\n" << run.output;
        EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << name << " reported twice";
        return at == std::string::npos ? -1 : strtod(run.output.c_str() + at + line.size(), nullptr);
    };
    const double peak = figure("peak-resident");
    const double resident = figure("resident");
    EXPECT_GE(peak, resident);
    // The driver's libraries, the program's own files and its heaps are all resident.
    EXPECT_GT(figure("resident-driver-libraries"), 0);
    EXPECT_GT(figure("resident-other-files"), 0);
    // The parts may exceed the total by one percent: with a resident figure of 200000 they may add
    // up to 202000.
    EXPECT_LE(figure("resident-driver-libraries") + figure("resident-other-files") + figure("resident-anonymous"),
              resident * 1.01);
    // The demo's scripts ran, so each heap holds something, and what the engine's heaps
    // reserve is at least what they hand out.
    EXPECT_GT(figure("lua"), 0);
    EXPECT_GT(figure("managed-heap"), 0);
    EXPECT_GE(figure("managed-heap"), figure("managed-heap-in-use"));
    EXPECT_GT(figure("engine-heaps-used"), 0);
    EXPECT_GE(figure("engine-heaps-reserved"), figure("engine-heaps-used"));
    EXPECT_GT(figure("new-delete"), 0);
    // The sanitizers' allocators tell mallinfo2 nothing: then the figure is 0.
    const double mallocInUse = figure("malloc-in-use");
    if (mallocInUse > 0)
    {
        // The three figures are added up, so they have to count separate memory. If one of them
        // came to include another, the sum could exceed what malloc handed out.
        EXPECT_GE(mallocInUse, figure("engine-heaps-reserved") + figure("new-delete") + figure("lua"));
    }
    EXPECT_GT(figure("render-targets"), 0) << "the demo renders into textures";

    // The variables are set to empty, not just left out, so that values inherited from the
    // caller's environment are replaced and cannot turn the reports on. The player has to treat an
    // empty value as not asked for.
    const PlayerRun quiet = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "1"},
                                {"MOVRA_FIRST_PRESENT_CLOCK=", "MOVRA_MEMORY_REPORT="});
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(Count(quiet.output, marker), 0) << quiet.output;
    EXPECT_EQ(Count(quiet.output, "memory: "), 0) << quiet.output;
}

TEST_F(MovraPlayerProcess, ALogFileTakesTheEngineConsole)
{
    const std::string log = home / "player.log";
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--log", log});
    EXPECT_EQ(run.status, 0) << run.output;
    // The line has to move, not be copied: it must be missing from the captured output and present
    // in the file. The file is read after Run has waited for the player, so the last lines are in
    // it.
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos) << run.output;
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("-> applicationDidFinishLaunching()\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("-> applicationWillTerminate()\n"), std::string::npos) << text.str();
}

TEST_F(MovraPlayerProcess, StartUpFailuresPrintTheirStepAndEndWithStatusOne)
{
    const std::string mainData = DemoMainData();
    // Makes sure that half of the file is a real piece of it: above 64 bytes the cut copies hold
    // at least 32 bytes and are not empty.
    ASSERT_GT(mainData.size(), 64u);
    // The altered data folders are made while this table is initialised, before the first run, so
    // each row needs a folder name of its own.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
        // The default lets rows leave the environment out; only the driver case passes one.
        std::vector<std::string> environment = {};
    } cases[] = {
        {"garbage mainData", {"--data", DataWithMainData("garbage", std::string(200, '\x5a'))},
         "engine intialization failed"},
        {"truncated mainData",
         {"--data", DataWithMainData("truncated", mainData.substr(0, mainData.size() / 2))},
         "engine intialization failed"},
        // Mesa without its drivers can make no OpenGL ES context at all.
        {"no OpenGL ES driver", {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2"},
         "gfx device intialization failed", {"LIBGL_DRIVERS_PATH=" + home / "no-drivers"}},
        // A metadata file that does not belong to this program stops the run time.
        {"foreign metadata file", {"--data", DataWithManagedFile("metadata", "TresselMetadata.dat", "not metadata")},
         "Tressel intialization failed"},
    };
    for (const auto& c : cases)
    {
        const PlayerRun run = Run(c.arguments, c.environment);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        // The line break and indent before the message and the line break after it make this match
        // a whole line, so the same words inside a longer line do not count.
        EXPECT_EQ(Count(run.output, std::string("\n   ") + c.message + "\n"), 1) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find("-> applicationWillTerminate()"), std::string::npos) << c.name;
    }

    // Standard error names the file and what is wrong with it, in the player's one line.
    const PlayerRun cut = Run({"--data", DataWithMainData("cut", mainData.substr(0, mainData.size() / 2))});
    EXPECT_EQ(cut.status, 1) << cut.output;
    const size_t line = cut.output.find("movra-player: the engine did not start: The file '");
    ASSERT_NE(line, std::string::npos) << cut.output;
    // Takes the one line without its line break, so that the check below cannot be met by text
    // from a later line.
    const std::string text = cut.output.substr(line, cut.output.find('\n', line) - line);
    EXPECT_NE(text.find("mainData' could not be read: "), std::string::npos) << text;
    EXPECT_EQ(Count(cut.output, "movra-player: "), 1) << cut.output;
}

// What the shell can see is wrong before the engine starts (or what a run failed to write)
// ends the run with status 1 and one line that names it; a command line it cannot take, with
// status 2.
TEST_F(MovraPlayerProcess, ShellFailuresEndWithStatusOneAndOneLine)
{
    // Deliberately not created; the rows that point into it expect the player to name this folder.
    const std::string missingFolder = home / "no-such-folder";
    const std::string emptyData = home / "empty/Data";
    std::filesystem::create_directories(emptyData);
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string line;
        bool started;
        // Initialisation goes by position, so a row that passes an environment must also spell out
        // its status, as the "false, 1, {...}" rows do. Rows that stop after the started value get
        // status 1.
        int status = 1;
        std::vector<std::string> environment = {};
    } cases[] = {
        {"screenshot into a missing folder",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--screenshot", missingFolder + "/shot.png"},
         "movra-player: cannot write the screenshot " + missingFolder + "/shot.png: there is no folder " +
             missingFolder,
         false},
        {"frame picture into a missing folder",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--screenshot-at", "1:" + missingFolder + "/one.png"},
         "movra-player: cannot write the screenshot " + missingFolder + "/one.png: there is no folder " +
             missingFolder,
         false},
        {"missing data folder",
         {"--data", home / "missing/Data", "--frames", "2"},
         "movra-player: no data folder at " + home / "missing/Data" + " (--data names a folder called Data)", false},
        {"data folder without mainData",
         {"--data", emptyData, "--frames", "2"},
         "movra-player: no mainData file in the data folder " + emptyData, false},
        {"frame picture after the last frame",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--screenshot-at", "5:" + home / "five.png"},
         "movra-player: option --screenshot-at names frame 5, after the last frame (2)", false, 2},
        {"log file in a missing folder",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--log", missingFolder + "/player.log"},
         "movra-player: cannot open the log file " + missingFolder + "/player.log: No such file or directory", false},
        {"game server without a token",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--server", "127.0.0.1:1"},
         "movra-player: --server: set MOVRA_DEMO_TOKEN to the demo account's login token",
         false, 1, {"MOVRA_DEMO_TOKEN="}},
        {"unknown option", {"--fullscreen"}, "movra-player: unknown option --fullscreen (movra-player --help lists the options)",
         false, 2},
        {"window without a display",
         {"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--window"},
         "movra-player: --window needs a display and there is none (DISPLAY is not set): run it under X or Xvfb, or "
         "without --window",
         false, 1, {"DISPLAY=", "WAYLAND_DISPLAY="}},
    };
    for (const auto& c : cases)
    {
        const PlayerRun run = Run(c.arguments, c.environment);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output;
        // The added line break fixes the end of the line, so extra words after the expected text
        // make the check fail.
        EXPECT_EQ(Count(run.output, c.line + "\n"), 1) << c.name << "\n" << run.output;
        // Counts the prefix alone, so a second complaint of any wording fails the row even when
        // the expected line is there.
        EXPECT_EQ(Count(run.output, "movra-player: "), 1) << c.name << "\n" << run.output;
        // Compares two truth values: the launch line must be present exactly when the row says the
        // engine started.
        EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()") != std::string::npos, c.started)
            << c.name << "\n" << run.output;
    }
}

TEST_F(MovraPlayerProcess, HelpPrintsTheUsageOfTheOptionTableAndStartsNothing)
{
    // The frame option is passed along to show that help wins over a request to run.
    const PlayerRun run = Run({"--help", "--frames", "2"});
    EXPECT_EQ(run.status, 0) << run.output;
    // Exact equality over both streams, so a single engine or warning line beside the usage text
    // would fail.
    EXPECT_EQ(run.output, FormatShellUsage());
    // Equality alone would still hold if an option vanished from the shared usage text, so some
    // entries are looked up by name. The line break, indent and trailing space tie each one to the
    // start of its own line.
    for (const char* option : {"--data DIR", "--frames N", "--screenshot-at N:PATH", "--input FILE", "--help"})
        EXPECT_NE(run.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    EXPECT_NE(run.output.find("\n  MOVRA_DEMO_TOKEN "), std::string::npos) << run.output;
}

// The frame of an input line is the frame that --frames and --screenshot-at count and that the
// traces print: the press of frame 3 is traced in frame 3, between the render traces of frames
// 2 and 3, and a run of 4 frames renders frame 4 last.
TEST_F(MovraPlayerProcess, InputLinesTracesAndFrameOptionsCountFramesAlike)
{
    const std::string input = home / "press.txt";
    // Each line starts with the frame it belongs to: the touch begins in frame 3 and ends in frame
    // 4.
    std::ofstream(input) << "3 touch began 1 60 152\n4 touch ended 1 60 152\n";
    const std::string third = home / "third.png";
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "4", "--size", "320x200", "--input", input,
                               "--input-trace", "--render-trace", "--screenshot-at", "3:" + third});
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t press = run.output.find("frame 3: touch 0 began");
    const size_t release = run.output.find("frame 4: touch 0 ended");
    ASSERT_NE(press, std::string::npos) << run.output;
    ASSERT_NE(release, std::string::npos) << run.output;
    // rfind gives the last match starting at or before the press. If there is none it gives npos,
    // which is larger than the press position, so a missing frame 2 trace fails too.
    EXPECT_LT(run.output.rfind("render-trace frame 2 ", press), press);
    // The first frame 3 trace of the whole output must equal the first one after the press, so
    // none comes before it. The next line does the same from the other side: the last one before
    // the release is the last of all. The space after the number keeps frame 30 from matching.
    EXPECT_EQ(run.output.find("render-trace frame 3 "), run.output.find("render-trace frame 3 ", press));
    EXPECT_EQ(run.output.rfind("render-trace frame 3 ", release), run.output.rfind("render-trace frame 3 "));
    EXPECT_NE(run.output.find("render-trace frame 4 ", release), std::string::npos);
    EXPECT_EQ(run.output.find("render-trace frame 5 "), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(third));
}

// An input file with lines after the run's last frame is named once, before the first frame,
// with the frames it needs; a run that reaches its last line says nothing.
TEST_F(MovraPlayerProcess, AnInputFileLongerThanTheRunIsNamedOnceWithTheFramesItNeeds)
{
    const std::string input = home / "late.txt";
    // Frame 2 lies within a run of 3 frames and frame 9 beyond it, so one file has both input that
    // is played and input that is not.
    std::ofstream(input) << "2 touch began 1 60 152\n9 touch ended 1 60 152\n";
    const std::string warning = "movra-player: warning: " + input +
                                " has input up to frame 9, after the last frame (3): it needs --frames 9 or more\n";
    const PlayerRun shortRun =
        Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "3", "--size", "320x200", "--input", input, "--input-trace"});
    ASSERT_EQ(shortRun.status, 0) << shortRun.output;
    const size_t warned = shortRun.output.find(warning);
    ASSERT_NE(warned, std::string::npos) << shortRun.output;
    EXPECT_EQ(shortRun.output.find(warning, warned + 1), std::string::npos) << "warned twice";
    // The traced touch of frame 2 serves as a landmark: the warning has to be printed before input
    // is played.
    EXPECT_LT(warned, shortRun.output.find("frame 2: touch 0 began")) << shortRun.output;

    // The log says it too, once, in its own warning form.
    const std::string log = home / "late.log";
    const PlayerRun logged =
        Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "3", "--size", "320x200", "--input", input, "--log", log});
    ASSERT_EQ(logged.status, 0) << logged.output;
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    // The leading line break means the warning must start a line and cannot be the very first line
    // of the log.
    const std::string logLine = "\nwarning: " + input +
                                " has input up to frame 9, after the last frame (3): it needs --frames 9 or more\n";
    EXPECT_EQ(Count(text.str(), logLine), 1) << text.str();

    // The boundary case: with 9 frames the last input line falls on the last frame, which is not
    // after it, so no warning is due.
    const PlayerRun longRun = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "9", "--size", "320x200", "--input", input});
    ASSERT_EQ(longRun.status, 0) << longRun.output;
    EXPECT_EQ(longRun.output.find("has input up to frame"), std::string::npos) << longRun.output;
}

TEST_F(MovraPlayerProcess, AMalformedShellOptionIsRefusedBeforeAnythingStarts)
{
    // No data folder is named, yet the complaint must be about the frame count and the status 2,
    // which is the status for a command line the player cannot take.
    const PlayerRun run = Run({"--frames", "many"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("option --frames needs a whole number of frames, not \"many\""), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos);
}

namespace movra_player_process_tests
{
// Returns the command's standard output. The exit status is dropped and a failed popen gives an
// empty string, so callers must look for expected text. They add 2>&1 to get error messages as
// well.
std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// An X server of the test's own on a free display number; stopped by the destructor.
class TestXServer
{
public:
    bool Start(std::string& error)
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
        {
            error = "the window test needs Xvfb (Debian xvfb)";
            return false;
        }
        // The process id spreads the starting point so that tests running side by side rarely try
        // the same number: process 1234 starts at 90 + 34 = 124. The search then goes up to 399.
        for (int display = 90 + static_cast<int>(getpid() % 200); display < 400; ++display)
        {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            // Either file marks the number as taken, whether by a running server or by leftovers,
            // so it is skipped and not cleaned up.
            if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0)
                continue;
            const std::string name = ":" + std::to_string(display);
            std::vector<std::string> texts = {"/usr/bin/Xvfb", name, "-screen", "0", "800x600x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (std::string& text : texts)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            const int spawned = posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0)
                continue;
            // The socket's appearance is the sign that the server accepts clients. The wait is at
            // most 100 times 50 ms, about five seconds for each display number.
            for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i)
                usleep(50000);
            if (access(socket.c_str(), F_OK) == 0)
            {
                m_Display = name;
                return true;
            }
            // Ends this server before the next number is tried; otherwise the next spawn would
            // overwrite m_Pid and the process could no longer be stopped.
            Stop();
        }
        error = "Xvfb did not start";
        return false;
    }
    void Stop()
    {
        // The test for a positive id matters, because kill with 0 would signal the test's own
        // process group. With the reset below, calling Stop again from the destructor does
        // nothing.
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = 0;
    }
    // Runs also when a failed ASSERT leaves the test early, so the server does not outlive it.
    ~TestXServer() { Stop(); }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = 0;
    std::string m_Display;
};
}

TEST_F(MovraPlayerProcess, HeadlessRunWritesTheLastFrameAsAPngOfTheScreenSize)
{
    const std::string shot = home / "shot.png";
    const PlayerRun run =
        Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "3", "--size", "320x200", "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.output;
    // Mesa offers OpenGL ES 3, which selection tries first.
    EXPECT_NE(run.output.find("Creating OpenGL ES 3.0 graphics device"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Requesting Resolution: 320x200\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    ASSERT_TRUE(std::filesystem::is_regular_file(shot)) << run.output;
    // The error stream is included so that a missing pngcheck or a damaged picture explains itself
    // in the failure message. The path stands in single quotes for the shell.
    const std::string check = movra_player_process_tests::RunCommand("pngcheck '" + shot + "' 2>&1");
    EXPECT_NE(check.find("OK: "), std::string::npos) << check;
    EXPECT_NE(check.find("(320x200, 24-bit RGB"), std::string::npos) << check;
}

TEST_F(MovraPlayerProcess, WindowedRunShowsItsFramesUnderAnXServerOfItsOwn)
{
    // Declared before the run and destroyed at the end of the test, so the display exists for as
    // long as the player needs it.
    movra_player_process_tests::TestXServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const std::string shot = home / "window.png";
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--window", "--frames", "3", "--size", "400x300",
                               "--screenshot", shot},
                              // No session bus: with none named, the game-controller start
                              // forks a bus launcher, which can hang in the sanitizers' allocator.
                              {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home / "no-session-bus"});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string check = movra_player_process_tests::RunCommand("pngcheck '" + shot + "' 2>&1");
    EXPECT_NE(check.find("(400x300, 24-bit RGB"), std::string::npos) << check << run.output;
}

// Ctrl-C and a polite kill end a run without a frame limit as its last frame would: the
// application terminates, the requested picture is written and the status is 0.
TEST_F(MovraPlayerProcess, InterruptAndTerminateEndAnEndlessRunCleanly)
{
    const std::string input = home / "mark.txt";
    // A key at frame 3 marks, in the trace, that the display link runs.
    std::ofstream(input) << "3 key down space\n4 key up space\n";
    // Each signal gets a player and output files of its own, so the second round cannot pass on
    // text or a picture left by the first.
    for (const int signal : {SIGINT, SIGTERM})
    {
        const std::string name = signal == SIGINT ? "interrupt" : "terminate";
        const std::string output = home / (name + ".out");
        const std::string shot = home / (name + ".png");
        // A frame count of 0 means no limit, so the signal is what has to end the run.
        std::vector<std::string> texts = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "0",
                                          "--size", "320x200", "--input", input, "--input-trace", "--screenshot", shot};
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (strncmp(*entry, "XDG_", 4) != 0)
                environment.push_back(*entry);
        environment.push_back("XDG_DATA_HOME=" + home / "data");
        environment.push_back("XDG_CACHE_HOME=" + home / "cache");
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to a file, not a pipe, so it can be read again and again while the player
        // runs and cannot block it by filling up. Standard error is then pointed at the same open
        // file, which must happen after this open.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, MOVRA_PLAYER_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << strerror(spawned);

        const auto text = [&output] {
            std::ifstream file(output);
            std::stringstream bytes;
            bytes << file.rdbuf();
            return bytes.str();
        };
        // Up to five minutes for the start-up (sanitizer builds are slow).
        int exited = 0, status = 0;
        // Polls for the release of the key in frame 4, which shows that frames are advancing. 3000
        // rounds of 100 ms make the five minutes.
        for (int i = 0; i < 3000 && text().find("frame 4: key up space") == std::string::npos; ++i)
        {
            // WNOHANG returns 0 while the player runs and its id once it has ended. In that case
            // the child is already collected, so the loop stops and nothing may wait for it again.
            exited = waitpid(child, &status, WNOHANG);
            if (exited == child)
                break;
            usleep(100000);
        }
        // Comes before the kill, because the id of a collected child may already belong to another
        // process.
        ASSERT_NE(exited, child) << name << ": the player ended by itself\n" << text();
        const bool running = text().find("frame 4: key up space") != std::string::npos;
        // A player that did not get to frame 4 is ended by SIGKILL, which it cannot ignore; with
        // no frame limit it might otherwise go on after the test has failed.
        kill(child, running ? signal : SIGKILL);
        ASSERT_TRUE(running) << name << ": no frame 4 within five minutes\n" << text();
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string log = text();
        // Tells a handled signal from the default action: a player that did not catch it would be
        // ended by the signal and have no exit status to compare.
        ASSERT_TRUE(WIFEXITED(status)) << name << ": ended by signal " << WTERMSIG(status) << "\n" << log;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << "\n" << log;
        // Exactly one match, so a shutdown that runs twice fails as well as one that is skipped.
        EXPECT_EQ(Count(log, "-> applicationWillTerminate()\n"), 1) << name << "\n" << log;
        EXPECT_TRUE(std::filesystem::is_regular_file(shot)) << name << "\n" << log;
    }
}
