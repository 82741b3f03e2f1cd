// scripts/boot-demo.sh in the real player: the query connection to the test login server, the
// list it hands out, the entry text and the patch from 1.0.0 to 1.0.1 over lighttpd, then the
// scripts' view of the result. One run; several checks read its output and log.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/TestTempDir.h"

namespace
{
struct DemoRun
{
    int status = -1;
    std::string output, log, folder;
};

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const DemoRun& RunBootDemo()
{
    static TestTempDir* folder = new TestTempDir("movra-boot-demo");
    static DemoRun* run = nullptr;
    if (run != nullptr)
        return *run;
    run = new DemoRun();
    run->folder = folder->Path().string();
    // The player's build folder: <build>/bin/movra-player.
    const std::filesystem::path build = std::filesystem::path(MOVRA_PLAYER_PATH).parent_path().parent_path();
    const std::string command = "BOOT_DEMO_NO_BUILD=1 BUILD_DIR='" + build.string() + "' BOOT_DEMO_OUT='" +
                                run->folder + "' '" MOVRA_SOURCE_DIR "/scripts/boot-demo.sh' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return *run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run->output.append(buffer, got);
    const int status = ::pclose(pipe);
    run->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run->log = Slurp(std::filesystem::path(run->folder) / "log.txt");
    return *run;
}

size_t Find(const std::string& text, const std::string& what, size_t from = 0) { return text.find(what, from); }
} // namespace

// The script prints the five lines in the flow's order and ends well; the player's log shows
// what they rest on: the list came over the query connection (no download, no time-out), a
// tap answered the patcher's question, the flow ran before the scripts. One run: the player
// run is the slow part.
TEST(BootDemo, PrintsTheBootLinesAndTheLogShowsWhatTheyRestOn)
{
    const DemoRun& run = RunBootDemo();
    ASSERT_EQ(run.status, 0) << run.output << "\n--- log ---\n" << run.log;
    size_t at = 0;
    for (const char* line : {"boot: connected 127.0.0.1:", "boot: server list 3, local 3", "boot: entry text Welcome",
                             "boot: patch done 1.0.1 (result 0)", "demo: NeedsUpdateCheck false"})
    {
        const size_t found = Find(run.output, line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found;
    }

    const std::string& log = run.log;
    EXPECT_EQ(Find(log, "boot: skipped (skip_patch)"), std::string::npos);
    const size_t query = Find(log, "QueryManager: querying 127.0.0.1 port");
    const size_t connected = Find(log, "boot: connected 127.0.0.1:");
    ASSERT_NE(query, std::string::npos) << log;
    EXPECT_LT(query, connected);
    for (const char* absent : {"boot: download failed", "boot: the server list cannot be used",
                               "boot: the login server did not answer in time", "boot: the patcher starts over",
                               "demo: NeedsUpdateCheck true"})
        EXPECT_EQ(Find(log, absent), std::string::npos) << absent << "\n" << log;
    const size_t asked = Find(log, "boot: tap answers has required new version");
    const size_t patched = Find(log, "boot: patch done 1.0.1 (result 0)");
    const size_t chunk = Find(log, "Running the start chunk");
    ASSERT_NE(asked, std::string::npos) << log;
    ASSERT_NE(chunk, std::string::npos) << log;
    EXPECT_LT(asked, patched);
    EXPECT_LT(patched, chunk);
}
