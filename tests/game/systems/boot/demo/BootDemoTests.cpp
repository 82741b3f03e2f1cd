// scripts/boot-demo.sh in the real player: the query connection to the test login server, the
// list it hands out, the entry text and the patch from 1.0.0 to 1.0.1 over lighttpd, then the
// scripts' view of the result. One run; several checks read its output and log. Rows of the
// boot flow's table run the script with another server list, one run each.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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

// serverList: the list text the login server hands out in place of the script's own (empty:
// the script's). The text goes through the environment, never through the shell's parsing.
DemoRun RunBootDemoWith(const std::string& serverList)
{
    static TestTempDir* folder = new TestTempDir("movra-boot-demo");
    DemoRun result;
    DemoRun* run = &result;
    run->folder = folder->Path().string();
    // The player's build folder: <build>/bin/movra-player.
    const std::filesystem::path build = std::filesystem::path(MOVRA_PLAYER_PATH).parent_path().parent_path();
    if (serverList.empty())
        unsetenv("BOOT_DEMO_SERVER_LIST");
    else
        setenv("BOOT_DEMO_SERVER_LIST", serverList.c_str(), 1);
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
    unsetenv("BOOT_DEMO_SERVER_LIST");
    return result;
}

const DemoRun& RunBootDemo()
{
    static const DemoRun run = RunBootDemoWith("");
    return run;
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

// An unusable list (it does not parse): the flow says so, shows the list error box, and then
// waits for ever as the flow is meant to: no version check, no patch, the scripts never start.
// The script misses its boot lines and says so.
TEST(BootDemo, AnUnusableServerListStopsTheFlowAtItsErrorBox)
{
    const DemoRun run = RunBootDemoWith("<list><demo-client-1 number=\"3\"");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(Find(run.output, "boot-demo: missing \"boot: server list 3, local 3\""), std::string::npos) << run.output;
    const std::string& log = run.log;
    const size_t connected = Find(log, "boot: connected 127.0.0.1:");
    const size_t unusable = Find(log, "boot: the server list cannot be used");
    ASSERT_NE(connected, std::string::npos) << log;
    ASSERT_NE(unusable, std::string::npos) << log;
    EXPECT_LT(connected, unusable);
    EXPECT_NE(Find(log, "the server list does not parse", unusable), std::string::npos) << log;
    EXPECT_NE(Find(log, "boot: message ", unusable), std::string::npos) << "the list error box: " << log;
    for (const char* absent : {"boot: server list 3", "boot: patch step 1", "boot: patch done", "Running the start chunk",
                               "demo: NeedsUpdateCheck"})
        EXPECT_EQ(Find(log, absent), std::string::npos) << absent << "\n" << log;
}

// A newer required version whose update is of the page kind: the flow asks, a tap accepts, the
// client's page opens (headless: its log line) and the box says to download from it; no patch
// runs and the scripts never start. "@WEB@" is the script's web server.
TEST(BootDemo, AnAcceptedPageUpdateOpensTheClientsPage)
{
    const std::string group = "demo-client-1";
    const DemoRun run = RunBootDemoWith(
        "<list><" + group + " number=\"4\" version=\"4\" required=\"1\" app=\"1.0.0\">"
        "<build code=\"4.0\" date=\"2026-12-28\"/><update kind=\"page\" url=\"@WEB@/boot/client.html\"/>"
        "<optional url=\"@WEB@/boot/entry.txt\"/><notice shown=\"false\" text=\"\"/>"
        "<servers host=\"127.0.0.1\" port=\"1\" patch_ext=\".7z\" patch_name=\"demo\" patch_url=\"@WEB@/patch/\""
        " patch_list_url=\"@WEB@/patch/\"/></" + group + "></list>");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string& log = run.log;
    size_t at = 0;
    for (const char* line : {"boot: connected 127.0.0.1:", "boot: server list 4, local 3", "boot: target version 4",
                             "boot: question Version 4.0 is available. Update now?",
                             "boot: tap answers Version 4.0 is available. Update now?", "OpenURL: http://127.0.0.1:",
                             "boot: message Please download the new version from the page that opened."})
    {
        const size_t found = Find(log, line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    const size_t opened = Find(log, "OpenURL: http://127.0.0.1:");
    std::string page = log.substr(opened, log.find('\n', opened) - opened);
    while (!page.empty() && (page.back() == '\r' || page.back() == ' '))
        page.pop_back();
    EXPECT_EQ(page.substr(page.size() - 17), "/boot/client.html") << page;
    for (const char* absent : {"boot: patch step 1", "boot: patch done", "Running the start chunk", "demo: NeedsUpdateCheck"})
        EXPECT_EQ(Find(log, absent), std::string::npos) << absent << "\n" << log;
}
