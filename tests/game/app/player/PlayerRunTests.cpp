// The player on the demo data: the demo's scripts run clean (the log of scripts/run.sh's run),
// and on copies of it a script that raises a Lua error at a fixed frame is reported with its
// traceback while later frames still tick and the run ends with status 0.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>
#include "../../../Classes/DemoTour.h"
#include "../../../TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

int Occurrences(const std::string& output, const std::string& text)
{
    int n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++n;
    return n;
}

class PlayerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_Dir = TestProcessTempDir() / ("game_app_player_tests_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        ASSERT_TRUE(fs::exists(MOVRA_DEMO_DATA_FOLDER)) << "the demo data folder is built with the player";
        fs::copy(MOVRA_DEMO_DATA_FOLDER, m_Dir / "Data", fs::copy_options::recursive);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }

    // Packs the demo's scripts, with `ticker` in place of demo/ticker.lua.
    void RepackScripts(const std::string& ticker) { RepackFiles({{"demo/ticker.lua", ticker}}); }
    // Packs the demo's scripts with the given files (relative names) replaced or appended to.
    void RepackFiles(const std::map<std::string, std::string>& files, bool append = false)
    {
        const fs::path src = m_Dir / "scripts";
        fs::copy(fs::path(MOVRA_SOURCE_DIR) / "data/demo/lua/scripts", src, fs::copy_options::recursive);
        for (const auto& [name, text] : files)
            std::ofstream(src / name, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
        const fs::path package = m_Dir / "Data" / "Raw" / "packages" / "lua.pck";
        fs::remove(package);
        const std::string cmd = std::string("'") + AFPACK_PATH + "' --key 7 create '" + package.string() + "' '" +
                                src.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // Runs the player headless; answers its exit status and leaves its output in m_Output.
    // These tests read the scripts' log only: a small screen renders the same frames at a
    // fraction of the cost.
    // With `logFile` the engine's lines (the file layer's reports among them) go to the run's
    // log file, read into m_Log, instead of the output.
    int Run(int frames, bool logFile = false)
    {
        const fs::path out = m_Dir / "player.log";
        const std::string cmd = "cd '" + m_Dir.string() + "' && HOME='" + m_Dir.string() + "' XDG_CACHE_HOME='" + (m_Dir / "cache").string() +
                                "' '" + MOVRA_PLAYER_PATH + "' --data '" + (m_Dir / "Data").string() +
                                "' --headless --size 320x180 --frames " + std::to_string(frames) +
                                (logFile ? " --log '" + (m_Dir / "log.txt").string() + "'" : std::string()) + " > '" +
                                out.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        m_Output = Slurp(out);
        m_Log = logFile ? Slurp(m_Dir / "log.txt") : std::string();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Slurp(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int Count(const std::string& text) const { return Occurrences(m_Output, text); }

    fs::path m_Dir;
    std::string m_Output;
    // The run's log file, for a run with one.
    std::string m_Log;
};

// The log of scripts/run.sh's run (300 frames on the demo data as built), played once per
// test run.
class DemoRunLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = DemoTour::Missing("demo");
        ASSERT_TRUE(missing.empty()) << missing;
        std::ifstream in(DemoTour::Log("demo"));
        std::stringstream text;
        text << in.rdbuf();
        m_Output = text.str();
        ASSERT_FALSE(m_Output.empty()) << DemoTour::Log("demo");
    }

    int Count(const std::string& text) const { return Occurrences(m_Output, text); }

    std::string m_Output;
};

TEST_F(DemoRunLog, DemoRunsCleanAndTicksLuaEveryFrame)
{
    const size_t paths = m_Output.find("Data root: ");
    const size_t layers = m_Output.find("Package layers: 0 ");
    const size_t chunk = m_Output.find("Running the start chunk: require \"main\"");
    const size_t ready = m_Output.find("demo: StartupReady polled");
    const size_t start = m_Output.find("demo: OnAppStart");
    const size_t complete = m_Output.find("demo: OnStartupComplete");
    const size_t update = m_Output.find("demo: OnUpdate frame 1 dt");
    ASSERT_NE(update, std::string::npos) << m_Output;
    EXPECT_LT(paths, layers);
    EXPECT_LT(layers, chunk);
    EXPECT_LT(chunk, ready);
    EXPECT_LT(ready, start);
    EXPECT_LT(start, complete);
    EXPECT_LT(complete, update);
    EXPECT_GE(Count("demo: OnUpdate frame"), 10);
    EXPECT_EQ(Count("stack traceback"), 0) << m_Output;
    // Every package and file the run opens is there.
    EXPECT_EQ(Count("Can not open"), 0) << m_Output;
    // The demo's launch option skips the boot flow: one line, before the start chunk runs.
    EXPECT_EQ(Count("boot: skipped (skip_patch)"), 1) << m_Output;
    EXPECT_LT(m_Output.find("boot: skipped (skip_patch)"), chunk);
}

// The display list sent at start-up reaches the demo's script as the displays-updated event,
// and the asset demo's Lua takes each loaded asset through the object cache while the
// profiler's counters see it.
TEST_F(DemoRunLog, DisplaysUpdatedEventAndObjectCacheReachTheScripts)
{
    EXPECT_EQ(Count("DemoPlayer displays updated: 1 display(s), main "), 1) << m_Output;
    const size_t awake = m_Output.find("DemoPlayer Awake");
    const size_t updated = m_Output.find("DemoPlayer displays updated");
    EXPECT_LT(awake, updated);

    EXPECT_EQ(Count("cache demo: put "), 3) << m_Output;
    EXPECT_EQ(Count("cache demo: put models/demo_plain, cached=1 (profiler: cached=1, handles="), 1) << m_Output;
    EXPECT_EQ(Count("handles=0)"), 0) << "the Lua object store holds the asset";
    EXPECT_EQ(Count("back (same object: true), cached=0"), 3) << m_Output;
    EXPECT_EQ(Count("not cached"), 0) << m_Output;
}

// Prefabs that carry scripts: the built-in resources' probe found by Resources.Load and copied
// from Lua, and the spark bundle the effect pool loads and copies five times for its first
// round (the second round reuses those copies, so their scripts start once each); each copy's
// script logs the label stored with its prefab. The spark's stored level switch and lifetime
// drive the pool: with the high tier's category-1 limit cut to 3, three copies are counted and
// show core and glow, two show only the core (level 0); all five play the prefab's second.
TEST_F(DemoRunLog, PrefabsWithScriptsAreCopiedAndTheirScriptsRun)
{
    EXPECT_EQ(Count("services demo: prefab prefabs/DemoProbe copied as DemoProbe(Clone)"), 1) << m_Output;
    EXPECT_EQ(Count("DemoPrefab Start: built-in probe on DemoProbe(Clone)"), 1) << m_Output;
    EXPECT_EQ(Count("services demo: effects level 10, tier 1, spawned 5"), 1) << m_Output;
    EXPECT_EQ(Count("DemoPrefab Start: spark on DemoSpark(Clone)"), 5) << m_Output;
    EXPECT_EQ(Count("DemoPrefab Start: spark on DemoSpark(Clone), 2 of 2 children shown"), 3) << m_Output;
    EXPECT_EQ(Count("DemoPrefab Start: spark on DemoSpark(Clone), 1 of 2 children shown"), 2) << m_Output;
    EXPECT_EQ(Count("DemoPrefab Start:"), 6) << "the prefabs themselves never start";
    EXPECT_EQ(Count("services demo: effects level 10 playing 5, budget row 1 category 1: 3 of 3"), 1) << m_Output;
    EXPECT_EQ(Count("services demo: effects level 4, tier -1, spawned 5"), 1) << m_Output;
    EXPECT_EQ(Count("services demo: effects level 4 playing 5, budget row -1 category 1: 0 of 0"), 1) << m_Output;
}

// The data demo's Lua: the item and sequence tables from the data files, the server clock
// and a three-second countdown on it, the device report, a reminder of numbers (not texts) that the
// notification stand-in refuses but answers 0 for, a team room joined through the voice library, and a 64-bit
// sum held exactly.
TEST_F(DemoRunLog, DataTablesClockReminderAndWideValuesReachTheScripts)
{
    for (const char* line : {"demo: table 12 records 3 groups", "demo: sequences 5 steps 9 placements 4 groups 2",
                             "demo: server now 1000", "demo: device report 14 lines", "demo: notify 0",
                             "demo: 64-bit 8589934591", "demo: countdown done 3",
                             "services demo: voice join 1 demo-team member 1"})
        EXPECT_EQ(Count(line), 1) << line;
    // Its members are numbers, not texts: it is refused (logged), and the game still gets 0.
    EXPECT_EQ(Count("Local notification refused (\"date\" is missing or not a text): {\"content\":\"The demo "
                    "reminds you\",\"date\":1,\"hour\":9,\"min\":30}"),
              1);
    EXPECT_EQ(Count("Local notification scheduled: {\"content\":\"The demo reminds you\""), 0);
    EXPECT_LT(m_Output.find("Local notification refused"), m_Output.find("demo: notify 0"));
    EXPECT_EQ(Count("demo: data tables not loaded"), 0);
    EXPECT_LT(m_Output.find("demo: server now 1000"), m_Output.find("demo: countdown done 3"));
}

TEST_F(PlayerRunTest, LuaErrorAtAFixedFrameIsReportedAndFramesGoOn)
{
    RepackScripts(R"LUA(local Ticker = {frames = 0}
function Ticker.Update(dt)
  Ticker.frames = Ticker.frames + 1
  if Ticker.frames == 5 then
    error("demo failure at frame " .. Ticker.frames)
  end
  printlog("demo: OnUpdate frame " .. Ticker.frames)
end
function Ticker.LateUpdate(dt) end
return Ticker
)LUA");
    ASSERT_EQ(Run(120), 0) << m_Output;
    const size_t error = m_Output.find("demo/ticker.lua:5: demo failure at frame 5");
    ASSERT_NE(error, std::string::npos) << m_Output;
    const size_t traceback = m_Output.find("stack traceback", error);
    ASSERT_NE(traceback, std::string::npos);
    EXPECT_NE(m_Output.find("main.lua:", traceback), std::string::npos) << "the caller in the main module";
    EXPECT_NE(m_Output.find("demo: OnUpdate frame 6", error), std::string::npos);
    EXPECT_EQ(Count("demo failure at frame"), 1);
}
// The game library's version members answer from the native patcher: the installed version
// record it reads (under the working folder: the start-up skipped the patcher's set-up), and
// the engine profiler's heap figure, which the player reports as 0.
TEST_F(PlayerRunTest, VersionMembersAnswerFromThePatcher)
{
    fs::create_directories(m_Dir / "patcher" / "config");
    std::ofstream(m_Dir / "patcher" / "config" / "game_ver.sw", std::ios::binary)
        << "version:2\ncurrent:3.4.5\nbase:3.4.0\npreview:p7";
    RepackScripts(R"LUA(local Ticker = {frames = 0}
function Ticker.Update(dt)
  Ticker.frames = Ticker.frames + 1
  if Ticker.frames == 2 then
    local v = GameLib.GetLocalVersion()
    printlog(string.format("versions: local %d.%d.%d preview %s server preview '%s' current %s heap %d", v[1], v[2],
      v[3], GameLib.GetLocalPreviewText(), GameLib.GetServerPreviewText(), GameLib.GetCurrentVersionText(),
      GameLib.GetUsedHeapSize()))
  end
end
function Ticker.LateUpdate(dt) end
return Ticker
)LUA");
    ASSERT_EQ(Run(60), 0) << m_Output;
    EXPECT_EQ(Count("versions: local 3.4.5 preview p7 server preview '' current none heap 0\n"), 1) << m_Output;
}

TEST_F(PlayerRunTest, RestartLoadsTheFirstSceneAgainWithAFreshState)
{
    RepackScripts(R"LUA(local Ticker = {frames = 0}
function Ticker.Update(dt)
  Ticker.frames = Ticker.frames + 1
  printlog("demo: OnUpdate frame " .. Ticker.frames)
  if Ticker.frames == 5 then GameLib.RequestRestart() end
end
function Ticker.LateUpdate(dt) end
return Ticker
)LUA");
    ASSERT_EQ(Run(200), 0) << m_Output;
    const size_t first = m_Output.find("demo: OnAppStart demo 1 (skipPatch=true, objects=0)");
    ASSERT_NE(first, std::string::npos) << m_Output;
    const size_t teardown = m_Output.find("Restart: tearing the game down", first);
    ASSERT_NE(teardown, std::string::npos) << m_Output;
    const size_t second = m_Output.find("demo: OnAppStart demo 1 (skipPatch=true, objects=0)", teardown);
    ASSERT_NE(second, std::string::npos) << "a new GameMain starts a fresh state";
    // The teardown's own unload of what the old game held, then the first scene's.
    EXPECT_EQ(Occurrences(m_Output.substr(teardown, second - teardown), "unused Assets to reduce memory usage"), 2)
        << m_Output.substr(teardown, second - teardown);
}

// A restart asked for while the first scene starts (the effect pool's prefab still loading):
// the old game's pending loads must not reach what the restart took down.
TEST_F(PlayerRunTest, ARestartAskedInOnAppStartStartsTheGameOnceMore)
{
    // A marker file: the new Lua state does not remember that the old one asked.
    const std::string marker = (m_Dir / "restarted").string();
    RepackFiles({{"main.lua", "\nlocal firstAppStart = OnAppStart\nfunction OnAppStart(...)\n  firstAppStart(...)\n"
                              "  local seen = io.open('" + marker + "', 'r')\n"
                              "  if seen then seen:close() return end\n"
                              "  io.open('" + marker + "', 'w'):close()\n"
                              "  GameLib.RequestRestart()\nend\n"}},
                true);
    ASSERT_EQ(Run(120), 0) << m_Output;
    EXPECT_EQ(Count("demo: OnAppStart demo 1 ("), 2) << m_Output;
    EXPECT_EQ(Count("Restart: tearing the game down"), 1) << m_Output;
    EXPECT_NE(m_Output.find("demo: OnUpdate frame"), std::string::npos) << m_Output;
}

// An HTTP server on 127.0.0.1 that answers in an order of its own: "/old" is held until
// "/probe" has arrived, "/after" until "/old" has been answered, "/probe" never (it stays open
// until the server stops). Every request gets "200 OK" with its path as the body.
class OrderedHttpServer
{
public:
    OrderedHttpServer()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listen, 8) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe(m_Stop) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~OrderedHttpServer()
    {
        if (m_Thread.joinable())
        {
            const char stop = 1;
            (void)!write(m_Stop[1], &stop, 1);
            m_Thread.join();
        }
        for (int fd : {m_Listen, m_Stop[0], m_Stop[1]})
            if (fd >= 0)
                close(fd);
    }
    int Port() const { return m_Port; }
    std::set<std::string> Received()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Received;
    }

private:
    struct Client
    {
        int fd;
        std::string data;
        std::string path; // set once the whole request is in
    };

    // The path once the head and the body of Content-Length bytes are in, else empty.
    static std::string CompletePath(const std::string& data)
    {
        const size_t head = data.find("\r\n\r\n");
        if (head == std::string::npos)
            return std::string();
        size_t body = 0;
        const size_t field = data.find("Content-Length: ");
        if (field != std::string::npos && field < head)
            body = std::strtoul(data.c_str() + field + 16, nullptr, 10);
        if (data.size() < head + 4 + body)
            return std::string();
        const size_t start = data.find(' ') + 1;
        return data.substr(start, data.find(' ', start) - start);
    }
    static void Answer(Client& client)
    {
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(client.path.size()) +
                                  "\r\nConnection: close\r\n\r\n" + client.path;
        (void)!send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client.fd);
        client.fd = -1;
    }
    void Serve()
    {
        std::vector<Client> clients;
        bool oldAnswered = false;
        for (;;)
        {
            std::vector<pollfd> fds{{m_Stop[0], POLLIN, 0}, {m_Listen, POLLIN, 0}};
            for (const Client& client : clients)
                fds.push_back({client.fd, static_cast<short>(client.path.empty() ? POLLIN : 0), 0});
            if (poll(fds.data(), fds.size(), -1) < 0 || (fds[0].revents & POLLIN) != 0)
                break;
            if ((fds[1].revents & POLLIN) != 0)
            {
                const int fd = accept(m_Listen, nullptr, nullptr);
                if (fd >= 0)
                    clients.push_back({fd, std::string(), std::string()});
            }
            for (size_t i = 2; i < fds.size(); ++i)
            {
                Client& client = clients[i - 2];
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                char buffer[4096];
                const ssize_t n = recv(client.fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                {
                    close(client.fd);
                    client.fd = -1;
                    continue;
                }
                client.data.append(buffer, static_cast<size_t>(n));
                client.path = CompletePath(client.data);
                if (!client.path.empty())
                {
                    std::lock_guard<std::mutex> guard(m_Lock);
                    m_Received.insert(client.path);
                }
            }
            auto find = [&](const char* path) {
                for (Client& client : clients)
                    if (client.fd >= 0 && client.path == path)
                        return &client;
                return static_cast<Client*>(nullptr);
            };
            if (!oldAnswered && Received().count("/probe") != 0)
            {
                if (Client* old = find("/old"))
                    Answer(*old);
                oldAnswered = true;
            }
            if (oldAnswered)
                if (Client* after = find("/after"))
                    Answer(*after);
            // A client whose request is in keeps its place until it is answered or hangs up.
            std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        }
        for (const Client& client : clients)
            close(client.fd);
    }

    int m_Listen = -1;
    int m_Stop[2] = {-1, -1};
    int m_Port = 0;
    std::thread m_Thread;
    std::mutex m_Lock;
    std::set<std::string> m_Received;
};

// A web request still running when GameLib.RequestRestart tears its Lua state down ends with
// that state: its answer, which comes once the new state has taken a callback of its own, reaches
// neither state, and the new state's own requests call back as usual.
TEST_F(PlayerRunTest, ARequestRunningAcrossARestartNeverCallsTheNewState)
{
    OrderedHttpServer server;
    ASSERT_GT(server.Port(), 0) << "the loopback server did not start";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    // The old state's request is made in OnAppStart and left running through the restart; the new
    // state's first callback is given the registry reference that request holds, so a stale
    // callback of the old state would land on it.
    RepackFiles({{"main.lua", R"LUA(
local url = ")LUA" + url + R"LUA("
local function report(ok, address, context)
  printlog("restart web: callback " .. tostring(context) .. " " .. tostring(ok))
end
local function slot(value)
  for k, v in pairs(debug.getregistry()) do
    if v == value then return k end
  end
end
-- The reference luaL_ref hands out next: the head of the registry's free list, else one past its end.
local function nextReference()
  local registry = debug.getregistry()
  local free = registry[0]
  if type(free) == "number" and free ~= 0 then return free end
  return #registry + 1
end
local frames, restartAt, countdown = 0, nil, nil
local demoAppStart = OnAppStart
function OnAppStart(...)
  demoAppStart(...)
  local mark = io.open("restart-web.mark", "r")
  if not mark then
    printlog("restart web: old " .. tostring(GameLib.WebPostBytes(url .. "/old", "old", "x", report)))
    mark = io.open("restart-web.mark", "w")
    mark:write(tostring(slot(report)))
    mark:close()
    restartAt = 5
    return
  end
  local old = tonumber(mark:read("*a"))
  mark:close()
  -- Timers that never come due take references until the next one is the old request's.
  for _ = 1, 1000 do
    if nextReference() == old then break end
    GameLib.AddTimer(1e6, false, function() end)
  end
  printlog("restart web: probe " .. tostring(GameLib.WebPostBytes(url .. "/probe", "probe", "x", report)))
  printlog("restart web: same reference " .. tostring(slot(report) == old))
  GameLib.WebPostBytes(url .. "/after", "after", "x", function(ok, address, context)
    report(ok, address, context)
    countdown = 30
  end)
end
local demoUpdate = OnUpdate
function OnUpdate(dt)
  demoUpdate(dt)
  frames = frames + 1
  if frames == restartAt then GameLib.RequestRestart() end
  if countdown then
    countdown = countdown - 1
    if countdown == 0 then printlog("restart web: done") end
  end
end
)LUA"}},
                true);
    ASSERT_EQ(Run(300), 0) << m_Output;
    const size_t old = m_Output.find("restart web: old true");
    ASSERT_NE(old, std::string::npos) << m_Output;
    const size_t teardown = m_Output.find("Restart: tearing the game down", old);
    const size_t probe = m_Output.find("restart web: probe true", teardown);
    ASSERT_NE(probe, std::string::npos) << m_Output;
    ASSERT_NE(m_Output.find("restart web: same reference true", probe), std::string::npos)
        << "the new state's callback did not get the old request's reference\n" << m_Output;
    ASSERT_NE(m_Output.find("restart web: done", probe), std::string::npos) << m_Output;
    // The old request may have been called off before it reached the server.
    const std::set<std::string> received = server.Received();
    EXPECT_EQ(received.count("/probe") + received.count("/after"), 2u);
    EXPECT_EQ(Count("restart web: callback after true"), 1) << m_Output;
    EXPECT_EQ(Count("restart web: callback old"), 0) << m_Output;
    EXPECT_EQ(Count("restart web: callback probe"), 0) << m_Output;
    EXPECT_EQ(Count("attempt to call"), 0) << m_Output;
}

// The asset demo lets go of its three assets, then unloads the unused ones in every run (the
// tours' pictures stay as they were: what is in use stays loaded): the engine's unload runs after
// the last asset came back out of the cache, finds unused assets, and the engine's memory has
// shrunk by the time the script is called back.
TEST_F(DemoRunLog, TheAssetsTheDemoLetGoOfAreUnloaded)
{
    const std::string done = "assets demo: unused assets unloaded, ";
    ASSERT_EQ(Count(done), 1) << m_Output;
    const size_t reported = m_Output.find(done);
    const long long freed = std::atoll(m_Output.c_str() + reported + done.size());
    EXPECT_GT(freed, 0) << m_Output.substr(reported, 80);

    const size_t lastTaken = m_Output.rfind("cache demo: took ", reported);
    ASSERT_NE(lastTaken, std::string::npos) << m_Output;
    const size_t unload = m_Output.find(" unused Assets to reduce memory usage", lastTaken);
    ASSERT_LT(unload, reported) << "the engine's unload runs before the script hears of it";
    const size_t count = m_Output.rfind("Unloading ", unload) + std::string("Unloading ").size();
    EXPECT_GT(std::atoi(m_Output.c_str() + count), 0) << m_Output.substr(count, 80);
}

// The winning sleep request reaches the engine's screen: the start-up's never-sleep request
// (priority 20000) holds the screen on until a stronger request for a timeout outranks it, and
// holds it again once that request is removed. (The screen reports 15 for any timeout but -1.)
TEST_F(PlayerRunTest, TheWinningSleepRequestSetsTheEnginesScreenTimeout)
{
    RepackFiles({{"main.lua", R"LUA(
local sleepFrames = 0
local demoUpdate = OnUpdate
function OnUpdate(dt)
  demoUpdate(dt)
  sleepFrames = sleepFrames + 1
  if sleepFrames == 3 then
    local id = GameLib.AddSleepRequest()
    printlog("sleep check: start " .. Screen.get_sleepTimeout())
    GameLib.SetSleepRequest(id, 30001, 300)
    printlog("sleep check: held " .. Screen.get_sleepTimeout())
    GameLib.RemoveSleepRequest(id)
    printlog("sleep check: released " .. Screen.get_sleepTimeout())
  end
end
)LUA"}},
                true);
    ASSERT_EQ(Run(60), 0) << m_Output;
    EXPECT_EQ(Count("sleep check: start -1\n"), 1) << m_Output;
    EXPECT_EQ(Count("sleep check: held 15\n"), 1) << m_Output;
    EXPECT_EQ(Count("sleep check: released -1\n"), 1) << m_Output;
}

// A package the demo data lacks is named when the start-up opens it, once per place it is
// looked for (the streaming folder; with skip_patch the data root is not asked), and the run goes on.
TEST_F(PlayerRunTest, AMissingPackageIsNamed)
{
    fs::remove(m_Dir / "Data" / "Raw" / "packages" / "tasks.pck");
    ASSERT_EQ(Run(120, true), 0) << m_Output;
    EXPECT_EQ(Occurrences(m_Log, "AFilePackMan::OpenFilePackage(), Can not open package [tasks:tasks.pck][layer:3]"), 1)
        << m_Log;
    EXPECT_EQ(Occurrences(m_Log, "Can not open package"), 1) << m_Log;
    EXPECT_NE(m_Log.find("demo: OnUpdate frame"), std::string::npos) << m_Log;
}

TEST_F(PlayerRunTest, ADemoModuleThatReturnsNothingIsNamed)
{
    RepackFiles({{"demo/ui_layout.lua", "local Layout = {}\nfunction Layout.Start() end\n"}});
    ASSERT_EQ(Run(100), 0) << m_Output;
    EXPECT_NE(m_Output.find("the module demo.ui_layout returned true instead of its table"), std::string::npos)
        << m_Output;
    EXPECT_EQ(Count("attempt to index a boolean value"), 0) << m_Output;
}

TEST_F(PlayerRunTest, ACutDataFileIsNamedOnceAndTheRunGoesOn)
{
    struct Case
    {
        const char* file;
        const char* flood; // a line that must not repeat for every object of the file
    };
    const Case cases[] = {
        {"sharedassets0.assets", nullptr},
        {"movra default resources", "could not be loaded from the resource file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path original = fs::path(MOVRA_DEMO_DATA_FOLDER) / c.file;
        const fs::path path = m_Dir / "Data" / c.file;
        ASSERT_TRUE(fs::exists(original));
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        fs::resize_file(path, fs::file_size(original) / 2);
        ASSERT_EQ(Run(100), 0) << m_Output;
        const std::string line = std::string("/Data/") + c.file + "' could not be read: the header's file size ";
        EXPECT_EQ(Count(line), 1) << m_Output;
        EXPECT_EQ(Count("runs past the end of the data; its objects are not loaded."), 1) << m_Output;
        if (c.flood != nullptr)
        {
            EXPECT_EQ(Count(c.flood), 0) << m_Output;
        }
        EXPECT_NE(m_Output.find("demo: OnUpdate frame"), std::string::npos) << "the frames still run";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    }
}

struct FailureRun
{
    const char* name;
    std::string mainTail;   // appended to main.lua
    std::string launch;     // the launch configuration
    const char* expected;   // a line of the failure
};

class PlayerFailureTest : public PlayerRunTest, public ::testing::WithParamInterface<FailureRun>
{
};

TEST_P(PlayerFailureTest, StartUpEndsWithoutTickingLua)
{
    const FailureRun& c = GetParam();
    RepackFiles({{"main.lua", "\n" + c.mainTail + "\n"}}, true);
    std::ofstream(m_Dir / "Data" / "Raw" / "launch.json", std::ios::trunc) << c.launch;
    ASSERT_EQ(Run(100), 0) << m_Output;
    EXPECT_NE(m_Output.find(c.expected), std::string::npos) << m_Output;
    EXPECT_EQ(Count("Start-up complete"), 0);
    EXPECT_EQ(Count("demo: OnUpdate frame"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerFailureTest,
    ::testing::Values(FailureRun{"StartChunkSyntaxError", "local = broken", R"({"skip_patch": true})",
                                 "'<name>' expected"},
                      FailureRun{"StartupReadyRaising", "function StartupReady() error('not ready at all') end",
                                 R"({"skip_patch": true})", "StartupReady failed:"},
                      FailureRun{"GetLuaProtocolsMissing", "GetLuaProtocols = nil", R"({"skip_patch": true})",
                                 "attempt to call a nil value"},
                      // Without skip_patch the boot flow comes first and needs the login
                      // server, which no one runs here.
                      FailureRun{"NoSkipPatch", "", R"({})", "Connector: connect failed"}),
    [](const ::testing::TestParamInfo<FailureRun>& info) { return std::string(info.param.name); });
} // namespace

// The World tour's log: every package and file that level's run opens is there.
TEST(WorldRunLog, EveryPackageAndFileTheRunOpensIsThere)
{
    const std::string missing = DemoTour::Missing("world");
    ASSERT_TRUE(missing.empty()) << missing;
    std::ifstream in(DemoTour::Log("world"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    ASSERT_NE(log.find("Package layers: 0 "), std::string::npos) << DemoTour::Log("world");
    EXPECT_EQ(Occurrences(log, "Can not open"), 0) << log;
}

// The timer report in the player: each set is named by its owner's hierarchy path (GameMain's
// own sets and an entity's), and functions are described by the Lua VM's formatter, so two
// timers of one function and three closures of another are both counted as duplicates.
TEST_F(PlayerRunTest, TheTimerReportNamesOwnersAndCountsClosuresOfOneFunction)
{
    RepackScripts(R"LUA(local Ticker = {frames = 0}
local function every() end
local function make()
  return function() end
end
function Ticker.Update(dt)
  Ticker.frames = Ticker.frames + 1
  if Ticker.frames ~= 3 then return end
  GameLib.AddTimer(100, true, every)
  GameLib.AddTimer(100, true, every)
  for i = 1, 3 do GameLib.AddTimer(100, false, make()) end
  local plate = GameObject.Find("HUDPlayerPlate")
  GameLib.AttachLuaBehaviour({}, plate, false)
  GameLib.AddObjectTimer(plate, 100, true, every)
  printlog("timer report begins\n" .. GameLib.GetTimerReport() .. "timer report ends")
end
function Ticker.LateUpdate(dt) end
return Ticker
)LUA");
    ASSERT_EQ(Run(120), 0) << m_Output;
    const size_t begin = m_Output.find("timer report begins\n");
    const size_t end = m_Output.find("timer report ends");
    ASSERT_NE(begin, std::string::npos) << m_Output;
    ASSERT_NE(end, std::string::npos) << m_Output;
    const std::string report = m_Output.substr(begin, end - begin);
    // Every listed set has an owner's path; the plate's is below its parents.
    EXPECT_EQ(report.find(" : "), std::string::npos) << "a set without its owner's name:\n" << report;
    const size_t plate = report.find("/HUDPlayerPlate: 1 pending");
    EXPECT_NE(plate, std::string::npos) << report;
    // Line 2 is `every` (three timers in two sets), line 4 the function whose closures fire once.
    EXPECT_NE(report.find("  function demo/ticker.lua:2: 3\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  function demo/ticker.lua:4: 3\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("function: 0x"), std::string::npos) << "functions described by address:\n" << report;
}

// GameLib.SetHudCallback in the player reaches the name plate's world follower: its one-shot
// function runs when the plate first shows.
TEST_F(PlayerRunTest, TheHudCallbackRunsWhenTheNamePlateShows)
{
    RepackFiles({{"demo/hud_world_demo.lua", R"LUA(local M = {}
function M.Start()
  local plate = GameObject.Find("HUDPlayerPlate")
  GameLib.SetHudCallback(plate, function() printlog("hud callback Player") end)
  GameObject.GetComponent(plate, "UIWorldFollower"):set_allowShow(true)
end
return M
)LUA"}});
    ASSERT_EQ(Run(60), 0) << m_Output;
    EXPECT_EQ(Count("hud callback Player"), 1) << m_Output;
    EXPECT_EQ(Count("has no HUD follower"), 0) << m_Output;
}
