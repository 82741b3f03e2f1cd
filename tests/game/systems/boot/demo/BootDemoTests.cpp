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
#include <utility>
#include <vector>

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

typedef std::vector<std::pair<std::string, std::string>> Settings;

// serverList: the list text the login server hands out in place of the script's own (empty:
// the script's); settings: further variables of the script's or the player's environment (the
// texts go through the environment, never through the shell's parsing); options: the script's
// own options, fixed words.
DemoRun RunBootDemoWith(const std::string& serverList, const Settings& settings = {}, const std::string& options = "")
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
    for (const auto& [name, value] : settings)
        setenv(name.c_str(), value.c_str(), 1);
    const std::string command = "BOOT_DEMO_NO_BUILD=1 BUILD_DIR='" + build.string() + "' BOOT_DEMO_OUT='" +
                                run->folder + "' '" MOVRA_SOURCE_DIR "/scripts/boot-demo.sh' " + options + " 2>&1";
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
    for (const auto& [name, value] : settings)
        unsetenv(name.c_str());
    return result;
}

// A list of version 4 for the client's group, whose update is of the kind with the address
// (text 1); the installed version 3 is the required one, so the update may be declined.
std::string ListOfVersion4(const std::string& kind, const std::string& address)
{
    const std::string group = "demo-client-1";
    return "<list><" + group + " number=\"4\" version=\"4\" required=\"3\" app=\"1.0.0\">"
           "<build code=\"4.0\" date=\"2026-12-28\"/><update kind=\"" + kind + "\" url=\"" + address + "\"/>"
           "<optional url=\"@WEB@/boot/entry.txt\"/><notice shown=\"false\" text=\"\"/>"
           "<servers host=\"127.0.0.1\" port=\"1\" patch_ext=\".7z\" patch_name=\"demo\" patch_url=\"@WEB@/patch/\""
           " patch_list_url=\"@WEB@/patch/\"/></" + group + "></list>";
}

// Every line in this order in the text; the position of the last one (npos when one is missing).
::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<std::string> lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing (or out of order) in:\n" << text;
        at = found;
    }
    return ::testing::AssertionSuccess();
}

// The port the script's test login server listened on (its log's first line).
std::string LoginServerPort(const DemoRun& run)
{
    const std::string log = Slurp(std::filesystem::path(run.folder) / "testserver.log");
    const std::string mark = "listening on 127.0.0.1:";
    const size_t at = log.find(mark);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + mark.size();
    return log.substr(from, log.find_first_not_of("0123456789", from) - from);
}

// The native service's events for a run, in the run's own folder (the script keeps other files).
std::string WriteNativeEvents(const std::string& name, const std::string& events)
{
    static TestTempDir* folder = new TestTempDir("movra-boot-native");
    const std::filesystem::path path = folder->Path() / name;
    std::ofstream(path, std::ios::binary) << events;
    return path.string();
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

// Without a login server (port 0) nothing is connected: the flow downloads the list from the
// client configuration's list address and goes on as with the list of the query connection.
TEST(BootDemo, WithoutALoginServerTheListIsDownloaded)
{
    const DemoRun run = RunBootDemoWith("", {}, "--login none");
    ASSERT_EQ(run.status, 0) << run.output << "\n--- log ---\n" << run.log;
    EXPECT_TRUE(InOrder(run.log, {"boot: server list downloaded", "boot: server list 3, local 3",
                                  "boot: entry text Welcome", "boot: patch done 1.0.1 (result 0)",
                                  "demo: NeedsUpdateCheck false"}));
    // (The start-up sequence still logs the host it used: none.)
    EXPECT_NE(Find(run.log, "boot: connected :0"), std::string::npos) << run.log;
    for (const char* absent : {"boot: connected 127.0.0.1", "QueryManager: querying", "boot: download failed", "boot: message "})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}

// A primary login server that never answers, with an alternate configured: after its wait the
// flow turns to the alternate without a message, and the alternate is the host it used.
TEST(BootDemo, AnUnansweringPrimaryTurnsToTheAlternateHost)
{
    const DemoRun run = RunBootDemoWith("", {}, "--login alternate --frames 600");
    ASSERT_EQ(run.status, 0) << run.output << "\n--- log ---\n" << run.log;
    const std::string port = LoginServerPort(run);
    ASSERT_FALSE(port.empty()) << Slurp(std::filesystem::path(run.folder) / "testserver.log");
    EXPECT_TRUE(InOrder(run.log, {"boot: the login server did not answer in time", "QueryManager: querying 127.0.0.1 port " + port,
                                  "boot: connected 127.0.0.1:" + port, "boot: server list 3, local 3",
                                  "boot: patch done 1.0.1 (result 0)", "demo: NeedsUpdateCheck false"}));
    // No network hint: the time-out was not the player's to answer.
    const size_t connected = Find(run.log, "boot: connected");
    EXPECT_EQ(run.log.substr(0, connected).find("boot: message "), std::string::npos) << run.log;
    EXPECT_EQ(Find(run.log, "boot: connected", connected + 1), std::string::npos) << "connected twice:\n" << run.log;
}

// A newer version that is not required, declined on the dialog's No button: the flow goes on
// with the installed version (the entry text, the patch run, the scripts, which are told to
// check). The taps land on the No buttons, so the patcher's own offer is declined as well.
TEST(BootDemo, ADeclinedUpdateGoesOnWithTheInstalledVersion)
{
    const DemoRun run = RunBootDemoWith(ListOfVersion4("page", "@WEB@/boot/client.html"), {{"BOOT_DEMO_TAP", "618 106"}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"boot: server list 4, local 3", "boot: question Version 4.0 is available. Update now?",
                                  "boot: click answers Version 4.0 is available. Update now? (second)",
                                  "boot: entry text Welcome", "boot: patch step 1",
                                  "boot: click answers has compatible new version", "boot: patch done 1.0.0 (result 2)",
                                  "demo: NeedsUpdateCheck true"}));
    for (const char* absent : {"OpenURL:", "boot: tap answers Version 4.0", "(first)", "boot: the update failed"})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}

// A full-client update on this device: the not-supported box (one button, answered by a tap),
// then the update has failed and its box stays; no entry text, no patch, no scripts.
TEST(BootDemo, AFullClientUpdateCannotRunOnThisDevice)
{
    const DemoRun run = RunBootDemoWith(ListOfVersion4("client", "@WEB@/client/full.zip"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"boot: tap answers Version 4.0 is available. Update now?",
                                  "boot: message This device cannot download the full client.",
                                  "boot: tap answers This device cannot download the full client.",
                                  "boot: the update failed", "boot: message The update failed. Please restart the game."}));
    for (const char* absent : {"boot: entry text", "boot: patch step 1", "Running the start chunk", "demo: NeedsUpdateCheck"})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}

// The native update service's two outcomes: a finished transfer (state kind 4) lets the flow go
// on to the patch run and the scripts; a failed one (kind 5, here as an item's state) shows the
// service's text in the failure box, which stays.
TEST(BootDemo, ANativeUpdateThatFinishesLetsTheFlowGoOn)
{
    const std::string events = WriteNativeEvents(
        "finished.txt", "0.5 OnProgressMessage <m><done>512</done><total>2048</total></m>\n"
                        "1 OnItemProgressMessage <m><item>client</item><done>2048</done><total>2048</total></m>\n"
                        "1.5 OnStateMessage <m><kind>4</kind><code>0</code><message/></m>\n");
    const DemoRun run = RunBootDemoWith(ListOfVersion4("native", ""), {{"MOVRA_NATIVE_UPDATE", events}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"boot: tap answers Version 4.0 is available. Update now?", "native update: direct update",
                                  "native update: update requested", "native update: progress <m><done>512",
                                  "native update: item progress <m><item>client", "native update: state <m><kind>4</kind>",
                                  "boot: entry text Welcome", "boot: patch done 1.0.1 (result 0)",
                                  "demo: NeedsUpdateCheck true"}));
    for (const char* absent : {"native update: failed", "native update: no state event", "boot: the update failed"})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}

TEST(BootDemo, ANativeUpdateThatFailsShowsTheServicesText)
{
    const std::string events = WriteNativeEvents(
        "failed.txt", "0.5 OnProgressMessage <m><done>512</done><total>2048</total></m>\n"
                      "1 OnItemStateMessage <m><item>client</item><kind>5</kind><code>28</code>"
                      "<message>no space left on the device</message></m>\n");
    const DemoRun run = RunBootDemoWith(ListOfVersion4("native", ""), {{"MOVRA_NATIVE_UPDATE", events}});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"native update: direct update", "native update: update requested",
                                  "native update: item state <m><item>client</item><kind>5</kind>",
                                  "native update: failed (kind 5, code 28): no space left on the device",
                                  "boot: message The update failed: no space left on the device"}));
    for (const char* absent : {"boot: entry text", "boot: patch step 1", "demo: NeedsUpdateCheck"})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}

// A content pack the pack manager has downloaded (its file in the packs folder, "downloaded" in
// its state file) is installed by the patch run's second step, before the update: its file is
// then in the patcher's lua package of the data root, readable, and the pack's own file is gone.
TEST(BootDemo, ADownloadedContentPackIsInstalledByThePatchRun)
{
    const DemoRun run = RunBootDemoWith("", {}, "--pack");
    ASSERT_EQ(run.status, 0) << run.output << "\n--- log ---\n" << run.log;
    EXPECT_TRUE(InOrder(run.log, {"boot: patch step 1", "boot: patch step 2 with ", "/content/pack_states.xml",
                                  "PatcherBridge: the pack extras is installed", "boot: patch step done: update finished",
                                  "boot: patch done 1.0.1 (result 0)", "demo: NeedsUpdateCheck false"}));
    EXPECT_EQ(Find(run.log, "was not installed"), std::string::npos) << run.log;

    const std::filesystem::path installed = std::filesystem::path(run.folder) / "home/cache/movra";
    EXPECT_FALSE(std::filesystem::exists(installed / "content/packs/extras"));
    const std::filesystem::path extracted = std::filesystem::path(run.folder) / "extracted-lua";
    std::filesystem::remove_all(extracted);
    const std::filesystem::path afpack = std::filesystem::path(MOVRA_PLAYER_PATH).parent_path() / "afpack";
    const std::string command = "'" + afpack.string() + "' --key 0 extract '" + (installed / "package/lua.png").string() + "' '" +
                                extracted.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(Slurp(extracted / "extras_pack.lua"), "return \"extras pack\"\n");
}

// A list whose entry shows a notice: after the entry text the loading view goes, the notice's
// prefab is drawn with the text on its label, and the flow stays there for good (no patch run,
// no scripts).
TEST(BootDemo, AShownNoticeIsDrawnAndHoldsTheFlow)
{
    const std::string group = "demo-client-1";
    const DemoRun run = RunBootDemoWith(
        "<list><" + group + " number=\"3\" version=\"3\" required=\"1\" app=\"1.0.0\">"
        "<build code=\"3.0\" date=\"2026-12-28\"/><update kind=\"page\" url=\"@WEB@/boot/client.html\"/>"
        "<optional url=\"@WEB@/boot/entry.txt\"/><notice shown=\"true\" text=\"Closed for maintenance.\"/>"
        "<servers host=\"127.0.0.1\" port=\"1\" patch_ext=\".7z\" patch_name=\"demo\" patch_url=\"@WEB@/patch/\""
        " patch_list_url=\"@WEB@/patch/\"/></" + group + "></list>");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(InOrder(run.log, {"boot: server list 3, local 3", "boot: entry text Welcome",
                                  "boot: notice Closed for maintenance.",
                                  "boot: notice drawn: Closed for maintenance."}));
    for (const char* absent : {"boot: no prefab", "boot: the notice has no label", "boot: patch step 1",
                               "Running the start chunk", "demo: NeedsUpdateCheck"})
        EXPECT_EQ(Find(run.log, absent), std::string::npos) << absent << "\n" << run.log;
}
