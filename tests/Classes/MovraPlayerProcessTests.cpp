// The movra-player program itself, started as a child process on the demo data.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/uikit/ShellTestSupport.h"

extern char** environ;

namespace
{
struct PlayerRun
{
    int status = -1;  // exit status, or 128 + signal
    std::string output;  // standard output and standard error together
};

class MovraPlayerProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(home.Path().empty());
        ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
            << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    }

    // The player with its folders under the test's own home.
    PlayerRun Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            if (strncmp(*entry, "XDG_", 4) != 0)
                environment.push_back(*entry);
        }
        environment.push_back("XDG_DATA_HOME=" + home / "data");
        environment.push_back("XDG_CACHE_HOME=" + home / "cache");

        std::vector<std::string> argumentTexts = {MOVRA_PLAYER_PATH};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        PlayerRun run;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, MOVRA_PLAYER_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
            run.output.append(buffer, (size_t)n);
        close(pipeEnds[0]);
        if (spawned != 0)
            return run;
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
    }

    // A copy of the demo data, in a folder of the given name, whose mainData is
    // replaced by the given bytes.
    std::string DataWithMainData(const std::string& name, const std::string& bytes)
    {
        const std::string data = home / (name + "/Data");
        std::filesystem::create_directories(home / name);
        std::filesystem::copy(MOVRA_DEMO_DATA_FOLDER, data, std::filesystem::copy_options::recursive);
        std::ofstream(data + "/mainData", std::ios::binary | std::ios::trunc) << bytes;
        return data;
    }

    // A copy of the demo data with one file of the given bytes in its "Managed" folder.
    std::string DataWithManagedFile(const std::string& name, const std::string& file, const std::string& bytes)
    {
        const std::string data = DataWithMainData(name, DemoMainData());
        std::filesystem::create_directories(data + "/Managed");
        std::ofstream(data + "/Managed/" + file, std::ios::binary | std::ios::trunc) << bytes;
        return data;
    }

    static std::string DemoMainData()
    {
        std::ifstream file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData", std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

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
    EXPECT_LT(launched, active);
    EXPECT_LT(active, terminating);
    EXPECT_NE(run.output.find("-> registered managed modules 0x"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
}

TEST_F(MovraPlayerProcess, ALogFileTakesTheEngineConsole)
{
    const std::string log = home / "player.log";
    const PlayerRun run = Run({"--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "2", "--log", log});
    EXPECT_EQ(run.status, 0) << run.output;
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
    ASSERT_GT(mainData.size(), 64u);
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {"no data folder", {"--data", home / "missing/Data"}, "engine intialization failed"},
        {"garbage mainData", {"--data", DataWithMainData("garbage", std::string(200, '\x5a'))},
         "engine intialization failed"},
        {"truncated mainData",
         {"--data", DataWithMainData("truncated", mainData.substr(0, mainData.size() / 2))},
         "engine intialization failed"},
        {"a window", {"--data", MOVRA_DEMO_DATA_FOLDER, "--window", "--frames", "2"},
         "gfx device intialization failed"},
        // A metadata file that does not belong to this program stops the run time.
        {"foreign metadata file", {"--data", DataWithManagedFile("metadata", "TresselMetadata.dat", "not metadata")},
         "Tressel intialization failed"},
    };
    for (const auto& c : cases)
    {
        const PlayerRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        EXPECT_EQ(Count(run.output, std::string("\n   ") + c.message + "\n"), 1) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find("-> applicationWillTerminate()"), std::string::npos) << c.name;
    }
}

TEST_F(MovraPlayerProcess, AMalformedShellOptionIsRefusedBeforeAnythingStarts)
{
    const PlayerRun run = Run({"--frames", "many"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("option --frames needs a whole number of frames, not \"many\""), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos);
}
