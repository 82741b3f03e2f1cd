// The demo's play-through script (data/demo/lua/scripts/demo/playthrough.lua) on the real task
// system and the demo's task pack, against a game server scripted by each test: the session
// hands the script what the test queues, the task system's notifications come back to the
// test, and game time moves only when a test moves it. The level's objects, the account SDK
// and the session's socket are stand-ins; the script announces only what the task system
// confirms, and every wait on the server ends with a line naming what it awaited.
#include "tests/QuarnEngine/Quarn/Task/TaskTestUtil.h"

using namespace tasktest;

namespace
{
// The game session's task data (type 60): three blocks with u32 little-endian lengths, then the
// server time; a zero length is no block.
std::vector<unsigned char> ScriptTaskData(const std::vector<unsigned char>& active, const std::vector<unsigned char>& finished = {})
{
    Wire w;
    w.LE32(uint32_t(active.size())).Raw(active.data(), active.size());
    w.LE32(uint32_t(finished.size())).Raw(finished.data(), finished.size());
    // The third block is always empty, so only its zero length is written before the time. With no
    // active or finished data the payload is four zero-or-time words, 16 bytes.
    w.LE32(0).LE32(Host::Now());
    return w.b;
}

// A task notice (type 61): a u16 little-endian length and the notice.
std::vector<unsigned char> ScriptNotice(const std::vector<unsigned char>& notice)
{
    Wire w;
    w.LE16(uint16_t(notice.size())).Raw(notice.data(), notice.size());
    return w.b;
}

// Builds the notice that gives the player a task: kind byte 21, the task id and the time, followed
// by fields left at zero or empty. Like the two builders below it returns the bare notice, which
// ScriptNotice must wrap before it is queued.
std::vector<unsigned char> ScriptDelivery(uint32_t id)
{
    Wire w;
    w.U8(21).LE32(id).LE32(Host::Now()).LE32(0).LE32(0);
    std::vector<unsigned char> choices(38, 0);
    w.Raw(choices.data(), choices.size());
    w.U32(0).Octets({});
    return w.b;
}

// Kind byte 2, then id, time and state of four bytes each and two single bytes, 15 in all. Tests
// that cut it to 9 bytes keep kind, id and time but lose the state.
std::vector<unsigned char> ScriptCompletion(uint32_t id, uint32_t state)
{
    Wire w;
    w.U8(2).LE32(id).LE32(Host::Now()).LE32(state).U8(0).U8(0);
    return w.b;
}

std::vector<unsigned char> ScriptFinishRecord(uint32_t id)
{
    Wire w;
    w.U8(9).LE32(id).U8(1).U8(1); // recorded, with success
    return w.b;
}

// Raises a Lua error if the argument is no string. The bytes belong to Lua and stay valid only
// while the argument is on the stack; the length is needed because payloads contain zero bytes.
const unsigned char* ScriptBytes(lua_State* L, int index, size_t& n)
{
    return reinterpret_cast<const unsigned char*>(luaL_checklstring(L, index, &n));
}

// Reads size bytes, lowest first, and moves at past them: E9 03 00 00 gives 0x3E9, which is 1001.
uint32_t ScriptReadLE(const unsigned char* p, size_t n, size_t& at, size_t size, lua_State* L)
{
    // luaL_error doesn't return, so nothing below runs on data that is too short.
    if (at + size > n)
        luaL_error(L, "the task data ends early");
    uint32_t v = 0;
    for (size_t i = 0; i < size; i++)
        v |= uint32_t(p[at + i]) << (8 * i);
    at += size;
    return v;
}

// TaskBridge.InitFromServer over a payload string.
int BridgeInitFromServer(lua_State* L)
{
    size_t n = 0, at = 0;
    const unsigned char* p = ScriptBytes(L, 1, n);
    const unsigned char* blocks[3] = {};
    int lengths[3] = {};
    for (int i = 0; i < 3; i++)
    {
        lengths[i] = int(ScriptReadLE(p, n, at, 4, L));
        // Checked before a pointer to the block is formed, so the task system isn't handed a block
        // that reaches past the string.
        if (at + size_t(lengths[i]) > n)
            return luaL_error(L, "a task block runs past the data");
        // An empty block is passed as null with length 0, the same as no block.
        blocks[i] = lengths[i] ? p + at : nullptr;
        at += size_t(lengths[i]);
    }
    uint32_t now = ScriptReadLE(p, n, at, 4, L);
    // The result goes back to the script, which has to tell refused task data from accepted data.
    lua_pushboolean(L, task_InitFromServer(blocks[0], lengths[0], blocks[1], lengths[1], blocks[2], lengths[2], now));
    return 1;
}

// TaskBridge.OnServerNotify over a payload string.
int BridgeOnServerNotify(lua_State* L)
{
    size_t n = 0, at = 0;
    const unsigned char* p = ScriptBytes(L, 1, n);
    const uint32_t length = ScriptReadLE(p, n, at, 2, L);
    // An empty notice is an error here as well, since a notice has at least its kind byte.
    if (length == 0 || at + length > n)
        return luaL_error(L, "a task notice runs past the data");
    task_OnServerNotify(p + at, int(length));
    return 0;
}

// The level, the account SDK and the session as the script sees them. Fetch hands over what
// the test queued; the payloads are strings that the bridge functions above read.
const char* kScriptStage = R"(
Lines = {}
function printlog(s) Lines[#Lines + 1] = s end
Now, FrameCount = 0, 0
Time = {get_time = function() return Now end, get_deltaTime = function() return 1 / 30 end,
        get_frameCount = function() return FrameCount end}
Screen = {get_height = function() return 640 end}
Objects, Contacts, Timers = {}, {}, {}
GameObject = {
  Find = function(name) Objects[name] = Objects[name] or {name = name, active = true} return Objects[name] end,
  FindChild = function(parent, name) return GameObject.Find(name) end,
  GetComponent = function(o) return {set_text = function(self, t) o.text = t end} end,
  SetActive = function(o, on) o.active = on end,
  get_activeSelf = function(o) return o.active end,
  AddComponent = function(o) return o end,
}
Object = {get_name = function(o) return o.name end}
ContactForwarder = {SetCallback = function(relay, f) Contacts[relay.name] = f end}
GameLib = {SetSoundGroupMaxCount = function() end, AddTimer = function(_, _, f) Timers[#Timers + 1] = f end,
           PlaySound = function() return nil end, GetObjectPosition = function() return 0, 0, 0 end,
           AttachLuaBehaviour = function() end, MoveToWithFlag = function() end}
EntityLib = {CameraSetViewCamera = function() end, CameraSetSpherical = function() end}
movemap = {LoadReachableMap = function() return true end}
package.preload["SdkServer"] = function() return {} end
package.preload["demo.play_hero"] = function() return {Setup = function() end, Walking = function() end} end
GateSDK = {
  init = function(t) GateSDKAction = t.onAction t.onAction("onInit", {flag = "0"}) end,
  action = function(name) if name == "logout" then GateSDKAction("onLogin", {flag = "0", userId = "7"}) end end,
}
Server = {queue = {}, loggedIn = false}
local function protocol(bytes)
  return {get_payload = function() return {ToArray = function() return bytes end} end}
end
function Queue(kind, bytes)
  Server.queue[#Server.queue + 1] = kind
  Server.queue[#Server.queue + 1] = protocol(bytes)
end
local session = {}
function session:AddLuaHandledType() end
function session:Connect() Server.connected = true end
function session:Tick() end
function session:Fetch() local q = Server.queue Server.queue = {} return q end
function session:IsLoggedIn() return Server.loggedIn end
function session:GetEndReason() return "" end
function session:AnswerServerProtocol() end
function session:AnswerKeyExchange() end
NetSession = {Instance = function() return session end,
              LevelServer = function() return {host = "127.0.0.1", port = 4000, token = "t"} end}
BinaryReader = {New = function(bytes) return bytes end}
TaskBridge = {Init = function() end, InitFromServer = BridgeInitFromServer, OnServerNotify = BridgeOnServerNotify}
function Frame(seconds)
  Now = Now + seconds
  FrameCount = FrameCount + 1
  for _, f in ipairs(Timers) do f() end
end
-- A tap on the giver's dialogue button.
function TapButton() OnFirstTouchDown({x = 568, y = 640 - 92}) end
)";

class PlayThroughScript : public TaskDirFixture
{
protected:
    // The order is needed: the stage puts the two bridge functions into its TaskBridge table as it
    // runs, so they must be registered before it or the table would hold nil. The stage in turn
    // must come before the script, which finds its game objects, timers and session there.
    void SetUp() override
    {
        TaskDirFixture::SetUp();
        m_Lua = new LuaHost();
        ASSERT_TRUE(Write(ReadText(SourceDir() + "/data/demo/tasks/play.tasks")));
        lua_register(m_Lua->L, "BridgeInitFromServer", &BridgeInitFromServer);
        lua_register(m_Lua->L, "BridgeOnServerNotify", &BridgeOnServerNotify);
        ASSERT_EQ(m_Lua->Run(kScriptStage), "");
        const std::string script = SourceDir() + "/data/demo/lua/scripts/demo/playthrough.lua";
        // The script file returns its module table, which the tests reach as Play.
        ASSERT_EQ(m_Lua->Run("Play = dofile('" + script + "')"), "");
    }
    // Also called by tests that loop over cases, followed by SetUp, to give each case a new Lua
    // state and task system. The framework's own call at the end then matches the last SetUp.
    void TearDown() override
    {
        delete m_Lua;
        TaskDirFixture::TearDown();
    }

    // An ASSERT inside a helper leaves only the helper: a failed chunk is recorded as a failure,
    // but the calling test goes on. The same holds for the other helpers that assert.
    void Run(const std::string& chunk) { ASSERT_EQ(m_Lua->Run(chunk), "") << chunk; }
    // The server's protocol for the script's next fetch.
    void Queue(int kind, const std::vector<unsigned char>& payload)
    {
        // Only adds to the stage's queue. The script sees the payload at its next Fetch, which
        // takes the whole queue at once, so everything queued between two frames arrives together
        // and in order.
        lua_getglobal(m_Lua->L, "Queue");
        lua_pushinteger(m_Lua->L, kind);
        // Pushed with its length, because the payload contains zero bytes.
        lua_pushlstring(m_Lua->L, reinterpret_cast<const char*>(payload.data()), payload.size());
        ASSERT_EQ(lua_pcall(m_Lua->L, 2, 0, 0), 0) << lua_tostring(m_Lua->L, -1);
    }
    // Moves the clock first and then runs the timers the script has set, so a deadline is judged
    // by the new time. Large steps let a test pass a deadline of seconds in a single frame.
    void Frame(double seconds = 1.0 / 30) { Run("Frame(" + std::to_string(seconds) + ")"); }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        const int n = std::stoi(m_Lua->Eval("#Lines"));
        for (int i = 1; i <= n; i++)
            out.push_back(m_Lua->Eval("Lines[" + std::to_string(i) + "]"));
        return out;
    }
    // True if any line so far contains the part. Lines are never cleared within a test, so a line
    // from an earlier step still counts.
    bool Said(const std::string& part)
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string AllLines()
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }

    // Starts the level and logs the session in; with task data, the server sends its empty list.
    void LogIn(bool taskData = true)
    {
        // The first frame runs before the login, so the script passes through its waiting state
        // before the flag turns true.
        Run("Play.Start()");
        Frame();
        Run("Server.loggedIn = true");
        // Queued before the frame, so login and task data reach the script in the same one.
        if (taskData)
            Queue(60, ScriptTaskData(ActiveBlock({})));
        Frame();
        ASSERT_TRUE(Said("net: logged in as demo")) << AllLines();
        if (taskData)
        {
            ASSERT_TRUE(Said("task: data from the server, 0 active")) << AllLines();
        }
    }
    // At the giver, the accept tapped: the task system asks the server for task 1001.
    void Accept()
    {
        Run("Play.AtGiver()");
        Run("TapButton()");
        // Compares the whole list of requests of kind 5, so a second request or one for another
        // task fails too.
        ASSERT_EQ(Host::TasksOfKind(5), std::vector<uint32_t>{1001}) << AllLines();
    }
    // The field entered and its three items taken, the task's goal reached, and the hand-in tapped.
    void TakeItemsAndHandIn()
    {
        Run("OnGroundTap({x = 0, y = 0, z = 0})");
        // Calls the contact callbacks the script registered for Item1 to Item3, as if the hero's
        // body had touched each of them.
        for (int i = 1; i <= 3; i++)
            Run("Contacts['Item" + std::to_string(i) + "']({name = 'HeroBody'}, 1)");
        // The hand-in below depends on the goal being reached, so a missing item is reported here
        // and not as a missing request.
        ASSERT_TRUE(Said("task: goal 1001 3/3")) << AllLines();
        Run("Play.AtGiver()");
        Run("TapButton()");
        // Kind 1 is the hand-in request, and it must have gone out exactly once.
        ASSERT_EQ(Host::TasksOfKind(1), std::vector<uint32_t>{1001}) << AllLines();
    }

    LuaHost* m_Lua = nullptr;
};
} // namespace

TEST_F(PlayThroughScript, AServerThatPlaysByTheRulesGetsEveryStep)
{
    LogIn();
    Accept();
    Queue(61, ScriptNotice(ScriptDelivery(1001)));
    Frame();
    EXPECT_TRUE(Said("task: accepted 1001")) << AllLines();
    TakeItemsAndHandIn();
    Queue(61, ScriptNotice(ScriptCompletion(1001, TASK_STATE_FINISHED | TASK_STATE_SUCCESS)));
    Frame();
    EXPECT_TRUE(Said("task: handed in 1001")) << AllLines();
    // Long after, no wait is left to fail.
    Frame(100);
    EXPECT_FALSE(Said("play-through: failed")) << AllLines();
}

TEST_F(PlayThroughScript, TheHandInIsAnsweredAfterARepeatedDeliveryAndWithAnyStateWord)
{
    // Each case varies one thing in the good run: the delivery arrives twice, or the completion
    // carries a state with all 32 bits set. Neither may keep the hand-in from being announced.
    struct Case
    {
        const char* name;
        int deliveries;
        uint32_t state;
    };
    const Case cases[] = {{"a repeated delivery", 2, TASK_STATE_FINISHED | TASK_STATE_SUCCESS},
                          {"a state of every bit", 1, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LogIn();
        Accept();
        // Two deliveries are fetched in one frame, so the second meets a task that the first has
        // just given.
        for (int i = 0; i < c.deliveries; i++)
            Queue(61, ScriptNotice(ScriptDelivery(1001)));
        Frame();
        ASSERT_TRUE(Said("task: accepted 1001")) << AllLines();
        TakeItemsAndHandIn();
        Queue(61, ScriptNotice(ScriptCompletion(1001, c.state)));
        Frame();
        EXPECT_TRUE(Said("task: handed in 1001")) << AllLines();
        Frame(100);
        EXPECT_FALSE(Said("play-through: failed")) << AllLines();
    }
}

TEST_F(PlayThroughScript, ACompletionOfATakenTaskNeverHandedInSaysTheTaskIsGone)
{
    LogIn();
    Accept();
    Queue(61, ScriptNotice(ScriptDelivery(1001)));
    Frame();
    ASSERT_TRUE(Said("task: accepted 1001")) << AllLines();
    // The number of lines before the completion, to prove that exactly one line follows and that
    // it is the explanation.
    const size_t before = Lines().size();
    Queue(61, ScriptNotice(ScriptCompletion(1001, TASK_STATE_FINISHED | TASK_STATE_SUCCESS)));
    Frame();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), before + 1) << AllLines();
    EXPECT_EQ(lines.back(), "play: the server completed task 1001, which was not handed in; it is no longer active");
    // The task system did carry out the completion, though nobody asked for it; only the
    // announcement differs.
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_HasTask(1001)"), "false");
    // The giver no longer offers to take back a task the player does not hold.
    Run("Play.AtGiver()");
    // No hand-in request may go out, even though the button's owner was visited again.
    EXPECT_TRUE(Host::TasksOfKind(1).empty()) << AllLines();
    EXPECT_FALSE(Said("play: handing in")) << AllLines();
}

TEST_F(PlayThroughScript, AnAcceptUnansweredOrAnsweredWithAnotherKindEndsAtItsDeadline)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> answer; // empty: no answer
    };
    std::vector<unsigned char> shortCompletion = ScriptCompletion(1001, 3);
    // Cut after the time, so the notice names the right task but has no state.
    shortCompletion.resize(9);
    // The removal is kind byte 3 and the id with its lowest byte first: 0xE9 + 0x03 * 256 = 233 +
    // 768 = 1001.
    const Case cases[] = {{"no answer", {}}, {"a removal", {3, 0xE9, 0x03, 0, 0}}, {"a short completion", shortCompletion}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LogIn();
        Accept();
        if (!c.answer.empty())
            Queue(61, ScriptNotice(c.answer));
        // 2.9 s is just inside the limit of 3 s and the next 0.2 s go just past it, so the test
        // doesn't rest on an exact 3.0. An answer of the wrong kind must neither end the wait nor
        // start it anew.
        Frame(2.9);
        EXPECT_FALSE(Said("play-through: failed")) << AllLines();
        Frame(0.2);
        EXPECT_FALSE(Said("task: accepted")) << AllLines();
        EXPECT_TRUE(Said("play-through: failed task: no answer: the server's delivery of task 1001 after the accept "
                         "within 3 s"))
            << AllLines();
    }
}

TEST_F(PlayThroughScript, TheDeadlinesAreTheScriptsToSet)
{
    // Set before Play.Start, so the waits that begin there already use them. Both values differ
    // from the default of 3 s.
    Run("Play.deadlines.login = 0.5 Play.deadlines.taskData = 1.5");
    // A session that never logs in.
    Run("Play.Start()");
    Frame(0.4);
    EXPECT_FALSE(Said("play-through: failed")) << AllLines();
    // 0.4 + 0.2 = 0.6 s, past the login's 0.5 s.
    Frame(0.2);
    EXPECT_TRUE(Said("play-through: failed net: no answer: the login to the game server within 0.5 s")) << AllLines();
    // Logged in late, and then no task data: a server that stalls after the login.
    Run("Server.loggedIn = true");
    // The wait for task data begins in the frame that notices the login, not at the start, so 1.4
    // s later it is still running. A login after its own deadline still starts it.
    Frame();
    Frame(1.4);
    // Looks for the task failure only, because the login's failure line is already among the
    // lines.
    EXPECT_FALSE(Said("play-through: failed task")) << AllLines();
    Frame(0.2);
    EXPECT_TRUE(Said("play-through: failed task: no answer: the server's task data after the login within 1.5 s"))
        << AllLines();
}

TEST_F(PlayThroughScript, TaskDataStallingAfterTheLoginIsReportedAtTheDefaultDeadline)
{
    // Without task data queued, the wait for it starts in the login frame and is the only one left
    // running.
    LogIn(false);
    Frame(2.9);
    EXPECT_FALSE(Said("play-through: failed")) << AllLines();
    Frame(0.2);
    EXPECT_TRUE(Said("play-through: failed task: no answer: the server's task data after the login within 3 s"))
        << AllLines();
}

TEST_F(PlayThroughScript, RefusedTaskDataIsReportedAsRefused)
{
    LogIn(false);
    // An active list block with one task, written with version 9 to make the task system turn it
    // down.
    Queue(60, ScriptTaskData(ActiveBlock({EntrySpec{1001}}, 0, 9)));
    Frame();
    // The reason is found in the log alone; the script learns only that the data was refused. It
    // must say so at once, without waiting for the deadline.
    EXPECT_TRUE(LogHas("task data refused: the active list block: version 9 is not one of 2 to 6"));
    EXPECT_TRUE(Said("play-through: failed task: the server's task data was refused by the task system")) << AllLines();
    EXPECT_FALSE(Said("task: data from the server")) << AllLines();
}

TEST_F(PlayThroughScript, AnUnaskedDeliveryIsNotAnnounced)
{
    LogIn();
    Queue(61, ScriptNotice(ScriptDelivery(1001)));
    Frame();
    // The player didn't tap accept, so the script may not claim that he did, even though the
    // notice itself is well formed.
    EXPECT_FALSE(Said("task: accepted")) << AllLines();
    EXPECT_TRUE(Said("play: a delivery of task 1001 that was not asked for; not announced")) << AllLines();
}

TEST_F(PlayThroughScript, AFinishRecordAndACompletionForATaskNeverTakenAreNotAHandIn)
{
    LogIn();
    // The finish record arrives first in the same frame, so the completion is judged with the task
    // already recorded as finished.
    Queue(61, ScriptNotice(ScriptFinishRecord(1001)));
    Queue(61, ScriptNotice(ScriptCompletion(1001, TASK_STATE_FINISHED | TASK_STATE_SUCCESS)));
    Frame();
    EXPECT_FALSE(Said("task: handed in")) << AllLines();
    EXPECT_TRUE(Said("play: a completion of task 1001 that was not handed in; not announced")) << AllLines();
}

TEST_F(PlayThroughScript, ACompletionTheTaskSystemRefusesIsNotAHandIn)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> notice;
    };
    std::vector<unsigned char> shortCompletion = ScriptCompletion(1001, 3);
    shortCompletion.resize(9);
    const Case cases[] = {{"short", shortCompletion}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LogIn();
        Accept();
        // A finish record first, so a check of the finished list alone would pass.
        Queue(61, ScriptNotice(ScriptFinishRecord(1001)));
        // Queued after the finish record, so the task is both in the finished list and active when
        // the hand-in is made.
        Queue(61, ScriptNotice(ScriptDelivery(1001)));
        Frame();
        ASSERT_TRUE(Said("task: accepted 1001")) << AllLines();
        TakeItemsAndHandIn();
        Queue(61, ScriptNotice(c.notice));
        Frame();
        EXPECT_FALSE(Said("task: handed in")) << AllLines();
        EXPECT_TRUE(Said("play: a completion of task 1001 that the task system did not take")) << AllLines();
        // The refused completion must not end the wait for a real one, so the deadline after the
        // hand-in still runs out at 3 s.
        Frame(3.1);
        EXPECT_TRUE(Said("play-through: failed task: no answer: the server's completion of task 1001 after the "
                         "hand-in within 3 s"))
            << AllLines();
    }
}
