// The web request, capture and connection members of GameLib from Lua: every argument check
// (nothing starts and no reference stays behind when one fails), and the requests against a
// loopback Werkzeug server, their routines stepped here, each calling back once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/WebRequest.h"
#include "base/Logging.h"
#include "game/app/GameHost.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "tests/TestTempDir.h"

namespace
{
namespace fs = std::filesystem;
using namespace Game;

// The loopback server; Port() is 0 when it did not start.
class EchoServer
{
public:
    // Starts the Python script with its standard output on a pipe and blocks until it prints its
    // port as the first number. The script path is relative, so the tests must run from the
    // directory that holds tests/. If the pipe, the fork or the script fails, the port ends as 0
    // and the tests assert on that.
    EchoServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(fds[1], 1);
            close(fds[0]);
            execl("/usr/bin/python3", "python3", "tests/game/lua/members/engine/web/echo_server.py",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and the flushing of
            // buffers that the child copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end; otherwise a child that dies without printing
        // would leave fscanf waiting for an end of file that cannot come.
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        if (out == nullptr || std::fscanf(out, "%d", &m_Port) != 1)
            m_Port = 0;
        if (out != nullptr)
            std::fclose(out);
    }
    ~EchoServer()
    {
        // The check also protects the machine: m_Pid stays -1 when nothing was forked, and kill
        // with -1 signals every process the user may signal. The waitpid reaps the child so that
        // no zombie outlives the test.
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    int Port() const { return m_Port; }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

private:
    int m_Pid = -1;
    int m_Port = 0;
};

// Supplies the cache folder alone. Paths under it are accepted by the members, while a relative
// path has no data root to resolve against, which the capture test relies on.
class CacheHost : public GameHost
{
public:
    explicit CacheHost(std::string cache) : m_Cache(std::move(cache)) {}
    std::string TemporaryCachePath() override { return m_Cache; }

private:
    std::string m_Cache;
};

// Collects the routines that the members start, in start order, so tests address them by index. GC
// handles keep each one alive between steps, and TearDown must free them because the list outlives
// a single test.
std::vector<tressel::GCHandle>& Started()
{
    static std::vector<tressel::GCHandle> routines;
    return routines;
}

// Test.Bytes(text) -> a ByteArrayHandle; Test.Text(handle) -> its bytes as a string.
int NewBytes(lua_State* L)
{
    // The length is taken along with the text, so bytes after an embedded zero reach the array
    // too.
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    return LuaMarshal::PushManaged(L, ByteArrayHandle::FromData(text, static_cast<int32_t>(length)), "ByteArrayHandle");
}

int BytesText(lua_State* L)
{
    // Checks the Lua type, then the marshalled object, then its class, before the cast. luaL_error
    // does not return, so the code below it runs with a real ByteArrayHandle.
    tressel::Object* object = nullptr;
    if (lua_type(L, 1) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(lua_touserdata(L, 1), object) ||
        !tressel::IsInstanceOf(object, tressel::ClassOf<ByteArrayHandle>()))
        return luaL_error(L, "not a ByteArrayHandle");
    LuaByteArray* bytes = static_cast<ByteArrayHandle*>(object)->bytes;
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes->Items()), bytes->length);
    return 1;
}

// Counts the references taken through luaL_ref, so that tests can compare the figure before and
// after a call. With slot 0 holding 4, slot 3 a function and slot 4 the number 0, the answer is 1.
// A reference to a number would go uncounted, but callbacks are not numbers.
int RegistryRefs(lua_State* L)
{
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0)
    {
        // Released slots hold the free list's numbers; taken ones hold the referenced value.
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER)
            ++n;
        // Removes the value and leaves the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    lua_pushinteger(L, n);
    return 1;
}

// Runs one frame of a routine by picking its concrete class, and returns true while it wants
// another frame. ScreenshotRoutine has no case here, so stepping a capture counts as a test
// failure; a new routine class needs its own branch.
bool Step(tressel::Object* routine)
{
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<DownloadToFileRoutine>()))
        return static_cast<DownloadToFileRoutine*>(routine)->MoveNext();
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<TextRequestRoutine>()))
        return static_cast<TextRequestRoutine*>(routine)->MoveNext();
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<BytesRequestRoutine>()))
        return static_cast<BytesRequestRoutine*>(routine)->MoveNext();
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<DataRequestRoutine>()))
        return static_cast<DataRequestRoutine*>(routine)->MoveNext();
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<ServerConnectRoutine>()))
        return static_cast<ServerConnectRoutine*>(routine)->MoveNext();
    if (tressel::IsInstanceOf(routine, tressel::ClassOf<AssetListLoadRoutine>()))
        return static_cast<AssetListLoadRoutine*>(routine)->MoveNext();
    ADD_FAILURE() << "a routine of another class";
    return false;
}

// Gives each test a fresh VM with the web members registered and a starter that records routines
// instead of running them. Nothing advances until a test calls Step or Finish, so the frame at
// which something happens is under the test's control.
class GameLibWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Cache.Path().empty());
        GameHost::Set(std::make_shared<CacheHost>(m_Cache.Path().string()));
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        L = LuaVmHolder::Get()->L;
        GameLibEngineMembers::InstallWebMembers();
        // Takes the place of the game's coroutine host: the routine is stored and returns to the
        // test unstepped.
        GameLibEngineHooks::SetRoutineStarter([](tressel::Object* routine) {
            Started().push_back(tressel::NewGCHandle(routine));
        });
        // This size is what the capture rows are measured against: x + width may reach 1024 and y
        // + height 768.
        GameLibEngineHooks::SetScreenSizeSource([](int32_t& w, int32_t& h) {
            w = 1024;
            h = 768;
        });
        LuaGameLib::Register(L);
        static const luaL_Reg kTest[] = {
            {"Bytes", &NewBytes}, {"Text", &BytesText}, {"Refs", &RegistryRefs}, {nullptr, nullptr}};
        luaL_register(L, "Test", kTest);
        // luaL_register leaves the library table on the stack; clearing it gives the tests an
        // empty stack to start from.
        lua_settop(L, 0);
        // The path goes in as the chunk's argument, not as source text, so no character in it
        // needs escaping.
        Run("cache = ...", m_Cache.Path().string());
    }
    void TearDown() override
    {
        // The list is static, so its handles must be freed and the list emptied here, or the next
        // test's indexes would start past this test's routines.
        for (tressel::GCHandle handle : Started())
            tressel::FreeGCHandle(handle);
        Started().clear();
        // The hooks are shared by the whole process, so each one is put back to its empty state.
        GameLibEngineHooks::SetRoutineStarter(nullptr);
        GameLibEngineHooks::SetScreenSizeSource(nullptr);
        GameLibEngineHooks::SetRelativeWebBase("");
        LuaVmHolder::Set(nullptr);
        GameHost::Set(nullptr);
    }
    // Runs the chunk with one text argument; its first result as text, or "error: MESSAGE".
    std::string Run(const std::string& chunk, const std::string& argument = std::string())
    {
        // The stack height is noted here and restored at the end, so neither a result nor an error
        // message piles up across calls.
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, chunk.c_str()) != 0)
            out = std::string("error: ") + lua_tostring(L, -1);
        else
        {
            // Exactly one argument goes in and one result is asked for. A chunk that returns
            // nothing therefore gives nil, which comes out as "nil", the same as an explicit nil.
            lua_pushlstring(L, argument.data(), argument.size());
            if (lua_pcall(L, 1, 1, 0) != 0)
                out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            else if (lua_isboolean(L, -1))
                out = lua_toboolean(L, -1) ? "true" : "false";
            else if (lua_isnil(L, -1))
                out = "nil";
            else
            {
                // The length is kept so that answers with embedded zeros survive the trip into
                // std::string. Numbers turn into their Lua text, so a count is compared as "5"; a
                // table or function has no text and gives "?".
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                out = text != nullptr ? std::string(text, length) : std::string("?");
            }
        }
        lua_settop(L, top);
        return out;
    }
    tressel::Object* Routine(size_t index)
    {
        // An index past the list gives null, which Finish asserts on before it steps anything.
        return index < Started().size() ? tressel::GCHandleTarget(Started()[index]) : nullptr;
    }
    // Steps a web routine to its end: the first step yields the request, the next after it
    // is done calls back; a further step does nothing.
    void Finish(size_t index)
    {
        tressel::Object* routine = Routine(index);
        ASSERT_NE(routine, nullptr);
        EXPECT_TRUE(Step(routine));
        // The casts are unchecked, so Finish is for routines derived from WebRequestRoutine; a
        // connect or asset-list routine has to be stepped by hand.
        auto* www = static_cast<MovraEngine::WWW*>(static_cast<WebRequestRoutine*>(routine)->request);
        ASSERT_NE(www, nullptr);
        // The wait is bounded by a steady clock, so a server that does not answer fails the test
        // after ten seconds instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!www->get_isDone() && std::chrono::steady_clock::now() < end)
            WebRequestPoll(50);
        ASSERT_TRUE(www->get_isDone()) << "the request did not finish";
        EXPECT_FALSE(Step(routine));
        // Repeats the step on the ended routine; the tests that count their calls afterwards would
        // see a second callback here.
        EXPECT_FALSE(Step(routine));
    }

    TestTempDir m_Cache{"gamelib-web"};
    lua_State* L = nullptr;
};

TEST_F(GameLibWebTest, ArgumentChecksStartNothingAndKeepNoReference)
{
    const std::string refs = Run("return Test.Refs()");
    // The screen rows sit just past the limits: 100 + 925 is 1025 against 1024, and 700 + 69 is
    // 769 against 768. The others use a negative origin and a zero width. In the remaining rows
    // one argument is wrong and the message must name it, so a changed order of checks can alter
    // which message appears.
    struct Row
    {
        const char* call;
        const char* message;
    } const rows[] = {
        {"GameLib.CaptureScreenRect(0, 0, 1025, 50, 0, cache .. '/a.png', print)", "the rectangle must lie on the screen"},
        {"GameLib.CaptureScreenRect(100, 0, 925, 50, 0, cache .. '/a.png', print)", "the rectangle must lie on the screen"},
        {"GameLib.CaptureScreenRect(0, 700, 10, 69, 0, cache .. '/a.png', print)", "the rectangle must lie on the screen"},
        {"GameLib.CaptureScreenRect(-1, 0, 10, 10, 0, cache .. '/a.png', print)", "the rectangle must lie on the screen"},
        {"GameLib.CaptureScreenRect(0, 0, 0, 10, 0, cache .. '/a.png', print)", "the rectangle must lie on the screen"},
        {"GameLib.CaptureScreenRect(0, 0, 10, 10, 0, '/etc/a.png', print)", "argument 6 must be a path"},
        {"GameLib.CaptureScreenRect(0, 0, 10, 10, 0, cache .. '/../a.png', print)", "argument 6 must be a path"},
        {"GameLib.CaptureScreenRect(0, 0, 10, 10, 0, cache .. '/a.png', 5)", "argument 7 must be a function"},
        {"GameLib.DownloadToFile(5, cache .. '/f', print)", "argument 1 must be an address"},
        {"GameLib.DownloadToFile('http://127.0.0.1:1/', 5, print)", "argument 2 must be a path"},
        {"GameLib.DownloadToFile('http://127.0.0.1:1/', cache .. '/f', nil)", "argument 3 must be a function"},
        {"GameLib.WebPostData(1, 'c', Test.Bytes('x'), print)", "WebPostData: argument 1"},
        {"GameLib.WebPostData('u', 1, Test.Bytes('x'), print)", "WebPostData: argument 2"},
        {"GameLib.WebPostData('u', 'c', 'x', print)", "WebPostData: argument 3"},
        {"GameLib.WebPostData('u', 'c', Test.Bytes('x'), 1)", "WebPostData: argument 4"},
        {"GameLib.WebPostBytes('u', nil, 'x', print)", "the address and the context must be texts"},
        {"GameLib.WebPostBytes('u', 'c', 12, print)", "argument 3 must be a ByteArrayHandle"},
        {"GameLib.WebPostBytes('u', 'c', 'x', {})", "the callback must be a function"},
        {"GameLib.WebPostForm('u', 'c')", "argument 3 must be a table"},
        {"GameLib.WebPostForm('u', 'c', {a = 1}, print)", "a field value must be"},
        {"GameLib.WebPostForm('u', 'c', {a = true}, print)", "a field value must be"},
        {"GameLib.WebPostForm('u', 'c', {a = 'b'}, 'f')", "the callback must be a function"},
        {"GameLib.WebGetRelative(7, print)", "WebGetRelative: argument 1"},
    };
    for (const Row& row : rows)
    {
        // The message is searched for inside the answer, because the error text may carry a prefix
        // such as the member's name.
        const std::string answer = Run(row.call);
        EXPECT_NE(answer.find(row.message), std::string::npos) << row.call << " -> " << answer;
    }
    // Checked once after all the rows: a single routine started, or a single reference kept, by
    // any of them shows up here.
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Run("return Test.Refs()"), refs);
    // A base without a final "/" cannot be extended into another host.
    GameLibEngineHooks::SetRelativeWebBase("https://game.example");
    EXPECT_NE(Run("GameLib.WebGetRelative('@evil.example/x', print)").find("argument 1"), std::string::npos);
    EXPECT_TRUE(Started().empty());
}

// DownloadToFile and WebGetRelative check every argument before they make their request, so a
// refused call sends nothing; ConnectServer reads a timeout that is not a number as 0.
TEST_F(GameLibWebTest, RefusedCallsMakeNoRequestAndAnyTimeoutIsRead)
{
    // Static so that the lambda below can reach it without a capture, and set to 0 apart from its
    // definition because a static keeps its value if the test runs again in the same process.
    static int made;
    made = 0;
    // Replaces the maker of web requests for the whole process, counting the calls and making
    // nothing. InstallWebRequests below puts the real one back.
    SetWWWCreateFunction([](const char*, const uint8_t*, int, const ::WWW::Headers&, bool, int32_t,
                            uint32_t) -> ::WWW* {
        ++made;
        return nullptr;
    });
    // With a usable base address, the relative get can fail on its callback argument alone.
    GameLibEngineHooks::SetRelativeWebBase("http://127.0.0.1:1/");
    const std::string refs = Run("return Test.Refs()");
    EXPECT_NE(Run("GameLib.DownloadToFile('http://127.0.0.1:1/', 5, print)").find("argument 2 must be a path"),
              std::string::npos);
    EXPECT_NE(Run("GameLib.DownloadToFile('http://127.0.0.1:1/', cache .. '/f', nil)")
                  .find("argument 3 must be a function"),
              std::string::npos);
    EXPECT_NE(Run("GameLib.WebGetRelative('x', 7)").find("WebGetRelative: argument 2"), std::string::npos);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Run("return Test.Refs()"), refs);
    InstallWebRequests();

    // ConnectServer has no result, so success reads as "nil"; an error would have come back as
    // text.
    EXPECT_EQ(Run("return GameLib.ConnectServer('soon', print)"), "nil");
    ASSERT_EQ(Started().size(), 1u);
    auto* connect = static_cast<ServerConnectRoutine*>(Routine(0));
    // The cast above it is unchecked, so the class is asserted before the timeout field is read.
    ASSERT_TRUE(tressel::IsInstanceOf(connect, tressel::ClassOf<ServerConnectRoutine>()));
    EXPECT_EQ(connect->timeout, 0.0);
}

// Header pairs are read as texts, numbers in their Lua form (keys of the table's array part
// too), empty ones as they are, a later key of the same text replacing the earlier. A pair the
// request refuses (a line break, a value without text) gives false and a key without text is
// the table's null-key failure: neither makes a request or keeps a reference.
TEST_F(GameLibWebTest, HeaderPairsAreReadAsTexts)
{
    static int made;
    // Holds a copy of the headers from the latest request, since the reference passed to the
    // lambda need not outlive the call.
    static ::WWW::Headers sent;
    made = 0;
    SetWWWCreateFunction([](const char*, const uint8_t*, int, const ::WWW::Headers& headers, bool, int32_t,
                            uint32_t) -> ::WWW* {
        ++made;
        sent = headers;
        return nullptr;
    });
    static std::vector<std::string> warnings;
    // The log handler is process-wide; the previous one is kept and set again at the end of the
    // test.
    const ScriptLogHandler previous = GetScriptLogHandler();
    SetScriptLogHandler([](const char* message, const char*, int) { warnings.emplace_back(message); }, false);
    // Joins the pairs in the order the header container yields them. The expected texts therefore
    // list keys in sorted order: the empty key comes before X-Empty, and 7 before X-A.
    auto joined = [] {
        std::string text;
        for (const auto& [key, value] : sent)
            text += key + "=" + value + ";";
        return text;
    };
    // The result column is compared as a prefix, so "error: " accepts any raised message. A null
    // in the last column marks the row that raises instead of logging a warning.
    struct Row
    {
        const char* headers;
        const char* result;
        const char* sent; // the request's headers, or what the warning of a refused one names
    } const rows[] = {
        {"{['X-A'] = 1.5, [7] = 12}", "true", "7=12;X-A=1.5;"},
        {"{'first', 'second', 'third'}", "true", "1=first;2=second;3=third;"},
        {"{['X-Empty'] = '', [''] = 'v'}", "true", "=v;X-Empty=;"},
        {"{['X-A'] = 'v\\r\\nX-B: w'}", "false", "line break"},
        {"{['X\\nA'] = 'v'}", "false", "line break"},
        {"{['X-A'] = true}", "false", "NullReferenceException"},
        {"{['X-A'] = {}}", "false", "NullReferenceException"},
        {"{[true] = 'v'}", "error: ", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.headers);
        // The baselines are taken anew for each row, because an accepted row leaves behind a
        // started routine and the callback reference it holds.
        const std::string refs = Run("return Test.Refs()");
        const size_t started = Started().size();
        made = 0;
        sent.clear();
        warnings.clear();
        const std::string answer = Run(std::string("return GameLib.WebPostBytes('http://127.0.0.1:1/', 'c', 'x', print, ") +
                                       row.headers + ")");
        EXPECT_EQ(answer.rfind(row.result, 0), 0u) << answer;
        // The counting maker returned null, yet the call still answers true: acceptance is decided
        // by the arguments, and the routine is started whatever the maker gave.
        if (answer == "true")
        {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(joined(), row.sent);
            EXPECT_EQ(Started().size(), started + 1);
        }
        else
        {
            // A refused pair must be caught before the request is made, and any reference already
            // taken for the callback must be gone again.
            EXPECT_EQ(made, 0);
            EXPECT_EQ(Started().size(), started);
            EXPECT_EQ(Run("return Test.Refs()"), refs);
            if (row.sent != nullptr)
            {
                EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
                    return line.find(row.sent) != std::string::npos;
                })) << "no warning naming " << row.sent;
            }
        }
    }
    // The failure of a key without text is the header table's own.
    EXPECT_NE(Run("return GameLib.WebPostBytes('u', 'c', 'x', print, {[false] = 'v'})").find("Value cannot be null"),
              std::string::npos);
    // A number key and a text key of the same text are one header.
    EXPECT_EQ(Run("return GameLib.WebPostBytes('http://127.0.0.1:1/', 'c', 'x', print, {[1] = 'a', ['1'] = 'b'})"), "true");
    // Which value wins depends on the order in which Lua walks the table, and Lua does not define
    // that order; so the test accepts either value but insists on a single header.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent.begin()->first == "1" && (sent.begin()->second == "a" || sent.begin()->second == "b")) << joined();
    SetScriptLogHandler(previous, false);
    InstallWebRequests();
}

// The routines run on GameMain's behaviour only: without it every member refuses before it makes
// a request or takes a reference.
TEST_F(GameLibWebTest, WithoutGameMainNothingStarts)
{
    static int made;
    made = 0;
    SetWWWCreateFunction([](const char*, const uint8_t*, int, const ::WWW::Headers&, bool, int32_t,
                            uint32_t) -> ::WWW* {
        ++made;
        return nullptr;
    });
    GameLibEngineHooks::SetRoutineStarter(nullptr);
    // Set so that WebGetRelative has a valid address and the absent starter is the sole reason
    // left for refusing.
    GameLibEngineHooks::SetRelativeWebBase("http://127.0.0.1:1/");
    const std::string refs = Run("return Test.Refs()");
    // Every argument in these calls is valid, so the identical error shows that the starter is
    // checked by each member, StartAssetListLoad included.
    for (const char* call : {"GameLib.CaptureScreenRect(0, 0, 10, 10, 0, cache .. '/a.png', print)",
                             "GameLib.ConnectServer(1, print)",
                             "GameLib.DownloadToFile('http://127.0.0.1:1/', cache .. '/f', print)",
                             "GameLib.WebPostData('http://127.0.0.1:1/', 'c', Test.Bytes('x'), print)",
                             "GameLib.WebPostBytes('http://127.0.0.1:1/', 'c', 'x', print, {['X-A'] = 'v'})",
                             "GameLib.WebPostForm('http://127.0.0.1:1/', 'c', {a = 'b'}, print)",
                             "GameLib.WebGetRelative('x', print)", "GameLib.StartAssetListLoad()"})
        EXPECT_EQ(Run(call), "error: GameLib: no GameMain behaviour runs the routines of this member") << call;
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Run("return Test.Refs()"), refs);
    InstallWebRequests();
}

// The asset list loads through the loader's target form (normalised name, bundle unloaded
// before delivery), not the plain static load.
TEST_F(GameLibWebTest, TheAssetListLoadsEachAssetThroughTheTargetForm)
{
    static std::vector<std::string> viaTarget, viaStatic;
    viaTarget.clear();
    viaStatic.clear();
    // Only its address matters: a non-null pointer that stands for a loaded asset.
    static int asset = 0;
    GameLibHooks::AssetServices assets;
    // The plain form answers null while the target form answers an asset, so a load through the
    // wrong form shows twice: in the recorded names and in a false result.
    assets.loadAsyncStatic = [](const std::string& name, bool, bool, const std::function<void(void*)>& done) {
        viaStatic.push_back(name);
        done(nullptr);
    };
    assets.loadAsyncWithTarget = [](const std::string& name, bool, bool, const std::function<void(void*)>& done) {
        viaTarget.push_back(name);
        done(&asset);
    };
    GameLibHooks::SetAssetServices(assets);
    // Goes through the services that the members installed, so the link from the asset-list
    // routine to the asset loader is what gets tested.
    ASSERT_TRUE(GetLuaRoutineServices().loadAsset);
    int answers = 0;
    bool loaded = false;
    GetLuaRoutineServices().loadAsset("UI/Atlas", [&](bool ok) {
        ++answers;
        loaded = ok;
    });
    EXPECT_EQ(viaTarget, std::vector<std::string>{"UI/Atlas"});
    EXPECT_TRUE(viaStatic.empty());
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(loaded);
    // The services are global, so the recording ones are replaced with a pair that answers null at
    // once. Both forms still call back, so a load that reaches them is not left waiting.
    GameLibHooks::AssetServices none;
    none.loadAsyncStatic = none.loadAsyncWithTarget = [](const std::string&, bool, bool,
                                                          const std::function<void(void*)>& done) { done(nullptr); };
    GameLibHooks::SetAssetServices(none);
}

TEST_F(GameLibWebTest, CaptureRectanglesOnTheScreen)
{
    // Rectangles that touch the limits without crossing them: 924 + 100 is 1024 and 718 + 50 is
    // 768, and the last row covers the whole screen.
    struct Row
    {
        int x, y, width, height;
    } const rows[] = {{0, 0, 100, 50}, {100, 0, 100, 50}, {924, 718, 100, 50}, {0, 0, 1024, 768}};
    for (const Row& row : rows)
    {
        const std::string call = "return GameLib.CaptureScreenRect(" + std::to_string(row.x) + ", " +
                                 std::to_string(row.y) + ", " + std::to_string(row.width) + ", " +
                                 std::to_string(row.height) + ", 0, 'shot.png', print)";
        EXPECT_EQ(Run(call), "error: " + std::string("GameLib.CaptureScreenRect: argument 6 must be a path under the data or cache folder"))
            << "a relative path lies under the data root, which this test has not";
        EXPECT_EQ(Run("return GameLib.CaptureScreenRect(" + std::to_string(row.x) + ", " + std::to_string(row.y) + ", " +
                      std::to_string(row.width) + ", " + std::to_string(row.height) + ", 0, cache .. '/shot.png', print)"),
                  "true");
    }
    // Each row makes two calls, but the relative path is refused, so four rows leave four routines
    // rather than eight.
    ASSERT_EQ(Started().size(), 4u);
    // Index 3 is the full-screen row. The routine is inspected and not stepped, as Step does not
    // handle captures.
    auto* shot = static_cast<ScreenshotRoutine*>(Routine(3));
    EXPECT_TRUE(tressel::IsInstanceOf(shot, tressel::ClassOf<ScreenshotRoutine>()));
    EXPECT_EQ(shot->width, 1024);
    EXPECT_EQ(tressel::StringToUtf8(shot->path), (m_Cache.Path() / "shot.png").string());
}

// Queues posts of every kind, finishes them in order and then reads the server's JSON-like
// replies, which show bytes as hex. This checks what the server understood rather than what the
// client believes it sent.
TEST_F(GameLibWebTest, PostsAsTheServerParsesThem)
{
    EchoServer server;
    ASSERT_GT(server.Port(), 0) << "python3 echo server (werkzeug) did not start";
    Run("url = ...", server.Url("/echo"));
    // Stores the arguments of each callback as one table. Since the routines are finished one
    // after another, calls[1] belongs to routine 0, calls[2] to routine 1, and so on.
    Run("calls = {} function keep(...) calls[#calls + 1] = {...} end");
    // A Lua string is sent as exactly its bytes, embedded zero included; headers from the table.
    EXPECT_EQ(Run("return GameLib.WebPostBytes(url, 'c1', 'a\\0b', keep, {['X-Test'] = 'yes'})"), "true");
    // Four arguments, or a fifth that is not a table: no extra header.
    EXPECT_EQ(Run("return GameLib.WebPostBytes(url, 'c2', Test.Bytes('xy'), keep)"), "true");
    EXPECT_EQ(Run("return GameLib.WebPostBytes(url, 'c3', 'z', keep, 'X-Test')"), "true");
    EXPECT_EQ(Run("return GameLib.WebPostData(url, 'c4', Test.Bytes('\\1\\2'), keep)"), "true");
    EXPECT_EQ(Run("return GameLib.WebPostForm(url, 'c5', {name = 'v w', blob = Test.Bytes('\\255'), other = Test.Bytes}, keep)"),
              "error: GameLib.WebPostForm: a field value must be a string, a ByteArrayHandle or an Octets");
    EXPECT_EQ(Run("return GameLib.WebPostForm(url, 'c5', {name = 'v w', blob = Test.Bytes('\\255')}, keep)"), "true");
    // Six posts were tried, but the form whose field "other" is the function Test.Bytes itself,
    // not a handle made by it, was refused and started nothing.
    ASSERT_EQ(Started().size(), 5u);
    for (size_t i = 0; i < Started().size(); ++i)
        Finish(i);
    EXPECT_EQ(Run("return #calls"), "5");
    // ok, address, context, then the answer (bytes for the byte posts, text for WebPostData).
    EXPECT_EQ(Run("local c = calls[1] return tostring(c[1]) .. ' ' .. c[3] .. ' ' .. (c[2] == url and 'url' or c[2])"),
              "true c1 url");
    const std::string first = Run("return Test.Text(calls[1][4])");
    // The body was a, a zero byte and b, so hex 61 00 62; a post cut at the zero would show 61
    // alone.
    EXPECT_NE(first.find("\"body\": \"610062\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"x_test\": \"yes\""), std::string::npos) << first;
    for (const char* index : {"2", "3"})
    {
        const std::string answer = Run(std::string("return Test.Text(calls[") + index + "][4])");
        EXPECT_NE(answer.find("\"x_test\": null"), std::string::npos) << answer;
    }
    // WebPostData hands over text, so the answer is joined directly, where the byte posts need
    // Test.Text.
    const std::string data = Run("return calls[4][3] .. ' ' .. calls[4][4]");
    EXPECT_EQ(data.rfind("c4 ", 0), 0u) << data;
    // The bytes travel as a form upload: a plain field client with the value game, and the payload
    // as the file part data.
    EXPECT_NE(data.find("\"fields\": {\"client\": \"game\"}"), std::string::npos) << data;
    EXPECT_NE(data.find("\"files\": {\"data\": \"0102\"}"), std::string::npos) << data;
    const std::string form = Run("return Test.Text(calls[5][4])");
    EXPECT_NE(form.find("\"name\": \"v w\""), std::string::npos) << form;
    // Lua reads \255 as a decimal escape, one byte of value 255, hence ff.
    EXPECT_NE(form.find("\"blob\": \"ff\""), std::string::npos) << form;
}

TEST_F(GameLibWebTest, DownloadsRelativeGetsAndFailures)
{
    EchoServer server;
    ASSERT_GT(server.Port(), 0) << "python3 echo server (werkzeug) did not start";
    // The base has no final slash, so each path that follows brings its own.
    Run("base = ...", server.Url(""));
    Run("calls = {} function keep(...) calls[#calls + 1] = {...} end");
    EXPECT_EQ(Run("return GameLib.DownloadToFile(base .. '/data', cache .. '/got.bin', keep)"), "true");
    EXPECT_EQ(Run("return GameLib.DownloadToFile(base .. '/missing', cache .. '/none.bin', keep)"), "true");
    EXPECT_EQ(Run("return GameLib.WebGetRelative('/data', keep)"), "false") << "no base address set";
    // Set only after the refusal above, which started no routine; the two relative gets that
    // follow are therefore routines 2 and 3.
    GameLibEngineHooks::SetRelativeWebBase(server.Url(""));
    EXPECT_EQ(Run("return GameLib.WebGetRelative('/data', keep)"), "true");
    EXPECT_EQ(Run("return GameLib.WebGetRelative('/missing', keep)"), "true");
    EXPECT_EQ(Run("return GameLib.WebPostBytes(base .. '/missing', 'ctx', 'x', keep)"), "true");
    ASSERT_EQ(Started().size(), 5u);
    for (size_t i = 0; i < Started().size(); ++i)
        Finish(i);
    EXPECT_EQ(Run("return #calls"), "5");
    std::ifstream got(m_Cache.Path() / "got.bin", std::ios::binary);
    // The length 4 is given because the first expected byte is a zero, at which a C string would
    // end.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), std::string("\0\1\2\xff", 4));
    // A failed download leaves no file behind, not even an empty one or the body of the error
    // page.
    EXPECT_FALSE(fs::exists(m_Cache.Path() / "none.bin"));
    EXPECT_EQ(Run("local c = calls[1] return tostring(c[1]) .. ' ' .. #Test.Text(c[4])"), "true 4");
    EXPECT_EQ(Run("local c = calls[2] return tostring(c[1]) .. ' ' .. type(c[4])"), "false string");
    // A relative get hands over three values with the bytes third, while the other members pass
    // four. The expected length is 11: seven characters of "true 3 " plus the four data bytes.
    EXPECT_EQ(Run("local c = calls[3] return tostring(c[1]) .. ' ' .. select('#', unpack(c)) .. ' ' .. Test.Text(c[3])"),
              std::string("true 3 \0\1\2\xff", 11));
    // On failure the third value of a relative get is nil, whereas downloads and byte posts pass
    // an error text as the fourth.
    EXPECT_EQ(Run("local c = calls[4] return tostring(c[1]) .. ' ' .. tostring(c[3])"), "false nil");
    EXPECT_EQ(Run("local c = calls[5] return tostring(c[1]) .. ' ' .. c[3] .. ' ' .. type(c[4])"), "false ctx string");
}

// A request that is not done reports its own error text (none yet), and a failure is logged
// only when there is a callback to hand it to: a nil one ends the routine quietly.
TEST_F(GameLibWebTest, AnUnfinishedRequestPassesItsErrorAndANilCallbackLogsNothing)
{
    EchoServer server;
    ASSERT_GT(server.Port(), 0) << "python3 echo server (werkzeug) did not start";
    Run("base = ...", server.Url(""));
    GameLibEngineHooks::SetRelativeWebBase(server.Url(""));
    Run("calls = {} function keep(...) calls[#calls + 1] = {...} end");
    static std::vector<std::string> lines;
    const ScriptLogHandler previous = GetScriptLogHandler();
    SetScriptLogHandler([](const char* message, const char*, int) { lines.emplace_back(message); }, false);
    // Counts just the lines with the request-failure text, so other logging during a step does not
    // disturb the figures.
    auto failures = [] {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(LuaRoutineTexts::kRequestFailed) != std::string::npos;
        });
    };

    EXPECT_EQ(Run("return GameLib.WebPostBytes(base .. '/data', 'ctx', 'x', keep)"), "true");
    ASSERT_EQ(Started().size(), 1u);
    lines.clear();
    // The first step yields the request and the second runs with no poll in between, so the
    // routine sees a request that has neither an answer nor an error.
    EXPECT_TRUE(Step(Routine(0)));
    EXPECT_FALSE(Step(Routine(0))) << "stepped before any poll, so the request is not done";
    // The fourth argument is nil, so the stored table has length 3: false, the address and the
    // context.
    EXPECT_EQ(Run("local c = calls[1] return tostring(c[1]) .. ' ' .. c[3] .. ' ' .. tostring(c[4]) .. ' ' .. #c"),
              "false ctx nil 3");
    EXPECT_EQ(failures(), 1);

    // Pairs the same kinds of failing request with and without a callback. The log count follows
    // the callback: 0 when it is nil, 1 when there is one to call.
    struct Row
    {
        const char* call;
        bool nilCallback;
        long logged;
    } const rows[] = {
        {"return GameLib.DownloadToFile(base .. '/missing', cache .. '/none.bin', keep)", true, 0},
        {"return GameLib.WebPostBytes(base .. '/missing', 'ctx', 'x', keep)", true, 0},
        {"return GameLib.WebGetRelative('/missing', keep)", true, 0},
        {"return GameLib.DownloadToFile(base .. '/missing', cache .. '/none.bin', keep)", false, 1},
        {"return GameLib.WebGetRelative('/missing', keep)", false, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.call) + (row.nilCallback ? " (nil callback)" : ""));
        const size_t index = Started().size();
        const std::string calls = Run("return #calls");
        ASSERT_EQ(Run(row.call), "true");
        ASSERT_EQ(Started().size(), index + 1);
        auto* routine = static_cast<WebRequestRoutine*>(Routine(index));
        // Copied before the routine ends, because the number is needed afterwards to recognise the
        // released slot.
        const int reference = routine->callback;
        if (row.nilCallback)
        {
            // The members refuse a nil callback, so the reference is made to hold nil here.
            lua_pushnil(L);
            lua_rawseti(L, LUA_REGISTRYINDEX, routine->callback);
        }
        // Taken after the slot may have been set to nil, so in those rows the emptied reference is
        // already out of the count; the drop by one is therefore checked for real callbacks only.
        const std::string refs = Run("return Test.Refs()");
        lines.clear();
        Finish(index);
        EXPECT_EQ(failures(), row.logged);
        EXPECT_EQ(Run("return #calls"), row.nilCallback ? calls : std::to_string(std::stoi(calls) + 1));
        if (!row.nilCallback)
        {
            EXPECT_EQ(std::stoi(Run("return Test.Refs()")), std::stoi(refs) - 1) << "the reference is released";
        }
        // luaL_unref stores the slot it frees at index 0, so the latest release is found there.
        // This works for the nil rows too, where the reference count cannot show a release.
        lua_rawgeti(L, LUA_REGISTRYINDEX, 0); // the head of the registry's free list
        EXPECT_EQ(lua_tointeger(L, -1), reference) << "the reference is released";
        lua_pop(L, 1);
    }
    EXPECT_FALSE(fs::exists(m_Cache.Path() / "none.bin"));
    SetScriptLogHandler(previous, false);
}

// A connect whose host goes (GameMain's teardown clears it and stops its coroutines) while it
// waits closes its attempt and never calls back; one that had already connected closes nothing.
TEST_F(GameLibWebTest, AConnectStoppedWithItsHostClosesItsAttempt)
{
    bool connected = false;
    std::vector<int32_t> closed;
    // Raised before it is returned, so the three connects receive the handles 21, 22 and 23, and
    // the closed list can tell them apart.
    int32_t next = 20;
    LuaRoutineServices services;
    services.serverAddress = [](std::string& host, int32_t& port) {
        host = "127.0.0.1";
        port = 7000;
        return true;
    };
    services.connect = [&](const std::string&, int32_t) { return ++next; };
    services.isConnected = [&] { return connected; };
    services.closeAttempt = [&](int32_t handle) { closed.push_back(handle); };
    SetLuaRoutineServices(services);
    Run("results = '' function note(ok) results = results .. tostring(ok) .. ' ' end");
    Run("GameLib.ConnectServer(30, note)");
    ASSERT_EQ(Started().size(), 1u);
    // The first step opens the attempt with handle 21 and waits; the second finds the connection
    // made and reports true. That handle must not turn up among the closed ones.
    EXPECT_TRUE(Step(Routine(0)));
    connected = true;
    EXPECT_FALSE(Step(Routine(0)));
    // Back to unconnected, so the next two connects are still waiting when the host goes.
    connected = false;
    Run("GameLib.ConnectServer(30, note)");
    Run("GameLib.ConnectServer(30, note)");
    ASSERT_EQ(Started().size(), 3u);
    EXPECT_TRUE(Step(Routine(1)));
    EXPECT_TRUE(Step(Routine(2)));
    // Clearing the starter is the teardown itself: the waiting attempts are closed within this
    // call, in start order, before either routine is stepped again.
    GameLibEngineHooks::SetRoutineStarter(nullptr);
    EXPECT_EQ(closed, (std::vector<int32_t>{22, 23}));
    // Stepping a stopped routine ends it without a report, so the results still hold just the
    // first connect's answer.
    EXPECT_FALSE(Step(Routine(1)));
    EXPECT_FALSE(Step(Routine(2)));
    EXPECT_EQ(Run("return results"), "true ");
    // The service lambdas refer to locals of this test, so they are dropped before it returns; the
    // install that follows sets the members up again.
    SetLuaRoutineServices(LuaRoutineServices());
    GameLibEngineMembers::InstallWebMembers();
}

// Each asset is waited for only while it has not arrived: loads that deliver inside the
// request all run in one frame; one that is still on its way holds the list a frame.
TEST_F(GameLibWebTest, TheAssetListWaitsOnlyForAssetsStillOnTheirWay)
{
    std::vector<std::string> requested;
    std::function<void(bool)> held;
    LuaRoutineServices services;
    services.assetList = [](std::string&) { return std::vector<std::string>{"a", "slow", "b", "c"}; };
    // The slow asset's callback is kept for the test to call later; the others answer before the
    // request returns.
    services.loadAsset = [&](const std::string& name, std::function<void(bool)> done) {
        requested.push_back(name);
        if (name == "slow")
            held = std::move(done);
        else
            done(true);
    };
    const std::string root = m_Cache.Path().string() + "/";
    services.dataRoot = [root] { return root; };
    SetLuaRoutineServices(services);
    Run("GameLib.StartAssetListLoad()");
    ASSERT_EQ(Started().size(), 1u);
    // One frame takes "a", which arrives at once, and goes on to "slow", where it has to stop. A
    // list that yielded after each asset would have asked for "a" alone.
    EXPECT_TRUE(Step(Routine(0)));
    EXPECT_EQ(requested, (std::vector<std::string>{"a", "slow"}));
    // A further frame with the asset still outstanding keeps waiting.
    EXPECT_TRUE(Step(Routine(0)));
    ASSERT_TRUE(held);
    held(true);
    // With "slow" delivered, this step requests "b" and "c" together and ends. The final list also
    // shows that waiting did not request "slow" twice.
    EXPECT_FALSE(Step(Routine(0)));
    EXPECT_EQ(requested, (std::vector<std::string>{"a", "slow", "b", "c"}));
    SetLuaRoutineServices(LuaRoutineServices());
    GameLibEngineMembers::InstallWebMembers();
}

// Steps four connects by hand through their endings: timed out, connected, no address, and a
// callback that is not a function. The shared flags are changed between steps, so the order of the
// lines matters.
TEST_F(GameLibWebTest, ConnectReportsOnceOnConnectTimeoutOrNoPort)
{
    bool connected = false;
    int closed = 0;
    int32_t port = 7000;
    LuaRoutineServices services;
    services.serverAddress = [&](std::string& host, int32_t& p) {
        host = "127.0.0.1";
        p = port;
        // Port 0 stands for having no server address, and the routine learns it from the false
        // result.
        return port != 0;
    };
    services.connect = [](const std::string&, int32_t) { return 11; };
    services.isConnected = [&] { return connected; };
    // Adds up the handles instead of counting calls: 11 means one close with the right handle, and
    // a second close would give 22.
    services.closeAttempt = [&](int32_t handle) { closed += handle; };
    SetLuaRoutineServices(services);
    Run("results = '' function note(ok) results = results .. tostring(ok) .. ' ' end");
    Run("GameLib.ConnectServer(0, note)");
    Run("GameLib.ConnectServer(30, note)");
    Run("GameLib.ConnectServer(30, note)");
    // Unlike the web requests, ConnectServer accepts a callback of the wrong type and takes a
    // reference to it; the routine deals with it at the end.
    Run("GameLib.ConnectServer(30, 'not a function')");
    ASSERT_EQ(Started().size(), 4u);
    // Timeout 0: the first frame starts the attempt, the next finds it not made and gives up.
    EXPECT_TRUE(Step(Routine(0)));
    // Lets the clock move on, so that the elapsed time is certainly above the timeout of 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(Step(Routine(0)));
    EXPECT_EQ(closed, 11);
    port = 7000;
    // With 30 seconds allowed, both steps find the attempt pending and go on waiting until the
    // flag changes.
    EXPECT_TRUE(Step(Routine(1)));
    EXPECT_TRUE(Step(Routine(1)));
    connected = true;
    EXPECT_FALSE(Step(Routine(1)));
    port = 0;
    // Ends on its first step with false, although connected is still true: the address is asked
    // for before the connection state counts.
    EXPECT_FALSE(Step(Routine(2)));
    const std::string refs = Run("return Test.Refs()");
    // The port is still 0, so this one also ends at once. A text cannot be called, so nothing is
    // added to the results, but its reference is released all the same.
    EXPECT_FALSE(Step(Routine(3)));
    EXPECT_EQ(Run("return results"), "false true false ");
    EXPECT_EQ(std::stoi(Run("return Test.Refs()")), std::stoi(refs) - 1) << "the non-function's reference is released";
    // Steps all four ended routines once more; the unchanged results show that none reports twice.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Step(Routine(i)));
    EXPECT_EQ(Run("return results"), "false true false ");
    SetLuaRoutineServices(LuaRoutineServices());
    GameLibEngineMembers::InstallWebMembers();
}

// Pixels are stored as three floats each, row by row, so the 10 by 10 source needs 300 values and
// index 4 is the second pixel's middle channel. A uniform image must keep its value whatever the
// scale.
TEST(LuaRoutines, ScaleTextureBilinearSizesAndValues)
{
    LuaPixels source;
    source.width = 10;
    source.height = 10;
    source.rgb.assign(300, 0.5f);
    const LuaPixels scaled = LuaGameLib::ScaleTextureBilinear(source, 0.25f);
    // 10 times 0.25 is 2.5 and gives 3, so the size is not simply cut to a whole number.
    EXPECT_EQ(scaled.width, 3);
    EXPECT_EQ(scaled.height, 3);
    EXPECT_FLOAT_EQ(scaled.rgb[4], 0.5f);
    LuaPixels wide;
    wide.width = 1024;
    wide.height = 256;
    wide.rgb.assign(static_cast<size_t>(1024) * 256 * 3, 1.0f);
    // The factor is 0.5, so 1024 by 256 becomes 512 by 128 exactly, with no rounding involved.
    const LuaPixels half = LuaGameLib::ScaleTextureBilinear(wide, 512.0f / 1024.0f);
    EXPECT_EQ(half.width, 512);
    EXPECT_EQ(half.height, 128);
    // A ramp keeps its ends and is interpolated between them.
    LuaPixels ramp;
    ramp.width = 2;
    ramp.height = 1;
    ramp.rgb = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    // Doubling the width gives four pixels, whose first channels are at 0, 3, 6 and 9. The values
    // fit samples at 0, 0.5, 1 and 1.5 in the source, the last held at the final pixel: 0, 0.5, 1
    // and 1.
    const LuaPixels up = LuaGameLib::ScaleTextureBilinear(ramp, 2.0f);
    ASSERT_EQ(up.width, 4);
    EXPECT_FLOAT_EQ(up.rgb[0], 0.0f);
    EXPECT_FLOAT_EQ(up.rgb[3], 0.5f);
    EXPECT_FLOAT_EQ(up.rgb[6], 1.0f);
    EXPECT_FLOAT_EQ(up.rgb[9], 1.0f);
}
} // namespace
