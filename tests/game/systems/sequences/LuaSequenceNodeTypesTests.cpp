// The remaining Lua-reporting node types on engine objects and a real Lua state: the table
// each hands Lua, how each waits and finishes, and the path player's call at a path's end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/lua/LuaVm.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "game/systems/sequences/LuaSequenceNodes.h"
#include "game/systems/sequences/PathPlayer.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace LuaSequenceNodeTypesTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Runs nodes against a real Lua state whose script writes every callback into the global `log`.
// Tests compare that string, so they see what Lua receives and in which order.
class LuaNodeTypesTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        // Borrowed from the VM in the holder: it is valid until the holder is reset in TearDown
        // and must not be closed here.
        L = Game::LuaVmHolder::Get()->L;
        // Each enter logs its type and its table as sorted key=value pairs.
        ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
            "log = ''\n"
            "function Vector3(x, y, z) return {x = x, y = y, z = z} end\n"
            "function Vector4(x, y, z, w) return {x = x, y = y, z = z, w = w} end\n"
            "local function show(v)\n"
            "  if type(v) == 'table' and v.x then return string.format('(%g %g %g)', v.x, v.y, v.z) end\n"
            "  if type(v) == 'number' then return string.format('%g', v) end\n"
            "  if type(v) == 'userdata' then return 'object' end\n"
            "  return tostring(v) end\n"
            "function Dump(t)\n"
            "  local keys = {} for k in pairs(t) do keys[#keys + 1] = k end table.sort(keys)\n"
            "  local out = {} for _, k in ipairs(keys) do out[#out + 1] = k .. '=' .. show(t[k]) end\n"
            "  return table.concat(out, ' ') end\n"
            "function OnSeqNodeEnter(t, kind, seq, node) log = log .. 'enter ' .. kind .. ' ' .. Dump(t) .. ';' end\n"
            "function OnSeqNodeFinish(t, kind, seq, node) log = log .. 'finish ' .. kind .. ';' end\n"
            "function OnSeqNodeFinishAgain(t, kind, seq, node) log = log .. 'again ' .. kind .. ';' end\n"
            "function OnSeqComplete(name, root) end\n"));
        rootObject = WidgetTests::MakeObject("Seq");
        root = rootObject->AddComponent<Game::SequenceRootLua>();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. From here on L points to a closed state, so
        // nothing may use it.
        Game::LuaVmHolder::Reset();
        WidgetTest::TearDown();
    }
    // Reads the log and empties it, so each call returns only what was logged since the previous
    // one. Calling it without using the result discards earlier entries.
    std::string Log()
    {
        lua_getglobal(L, "log");
        // Copied into a std::string before the pop, because Lua guarantees the character pointer
        // only while the value is still on the stack.
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_pushstring(L, "");
        lua_setglobal(L, "log");
        return out;
    }
    // The owner is set before Start. The node comes back already started, so fields a test sets
    // afterwards reach Lua only if they are read when the node is entered, at its first step.
    template <class T> T* Node(const char* name = "Node", GameObject* parent = nullptr)
    {
        T* node = WidgetTests::MakeObject(name, parent != nullptr ? parent : rootObject)->AddComponent<T>();
        node->owner = root;
        node->Start();
        return node;
    }
    lua_State* L = nullptr;
    GameObject* rootObject = nullptr;
    Game::SequenceRootLua* root = nullptr;
};

TEST_F(LuaNodeTypesTest, EachDataNodeHandsLuaItsFieldsUnderTheSharedKeys)
{
    GameObject* linked = WidgetTests::MakeObject("Linked");
    struct Row
    {
        // A function instead of a finished node, so that each node is created only when its row is
        // reached and cannot log during an earlier one.
        std::function<Game::SequenceNodeBase*()> make;
        // Keys are sorted and numbers printed with %g, so the text does not depend on Lua's table
        // order, and a whole float such as 2.0 reads as 2.
        std::string expected;
    };
    const Row rows[] = {
        {[&] {
             auto* n = Node<Game::LuaNodeT01>();
             // The Lua keys differ from the field names: text1 arrives as name, text2 as param and
             // value as id. Scripts depend on these keys.
             n->text1 = tressel::NewString("a");
             n->text2 = tressel::NewString("b");
             n->value = 7;
             return n;
         },
         "enter LuaNodeT01 id=7 name=a param=b;"},
        {[&] {
             auto* n = Node<Game::LuaNodeT02>();
             n->vector1 = Vector3(1, 2, 3);
             // Only text4 is set, yet name, text2 and text3 are listed too: an unset string
             // reaches Lua as an empty one, whereas a nil would drop its key from the table.
             n->text4 = tressel::NewString("d");
             return n;
         },
         "enter LuaNodeT02 flag=true from=(1 2 3) name= text2= text3= text4=d to=(0 0 0);"},
        {[&] {
             auto* n = Node<Game::LuaNodeT05>();
             n->value1 = 3;
             // The order is easy to mix up: value1 becomes number and value2 becomes count, hence
             // count=-4 number=3.
             n->value2 = -4;
             return n;
         },
         "enter LuaNodeT05 count=-4 number=3;"},
        {[&] {
             auto* n = Node<Game::LuaLinkNode>();
             // An engine object arrives in Lua as userdata, which the script's show prints as
             // "object".
             n->linked = linked;
             return n;
         },
         "enter LuaLinkNode enabled=false loop=false target=object text=link value=1;"},
        {[&] {
             // Without a link target the key is left out.
             auto* n = Node<Game::LuaLinkNodeC>();
             // The field named value is handed over as param. The key value in the same table is
             // something else and stays 1.
             n->value = 2;
             return n;
         },
         "enter LuaLinkNodeC enabled=false extra= extraFlag=true param=2 text= value=1;"},
        {[&] { return Node<Game::LuaNodeT08>(); }, "enter LuaNodeT08 index=0 label=;"},
        {[&] { return Node<Game::LuaNodeT09>(); }, "enter LuaNodeT09 enabled=true text=;"},
        {[&] { return Node<Game::LuaNodeT10>(); }, "enter LuaNodeT10 enabled=true;"},
        {[&] { return Node<Game::LuaNodeT11>(); }, "enter LuaNodeT11 name= visible=false;"},
        {[&] {
             auto* n = Node<Game::LuaNodeT22>();
             n->value1 = 1;
             n->value2 = 9;
             return n;
         },
         "enter LuaNodeT22 key= max=9 min=1;"},
        {[&] { return Node<Game::LuaRadiusNode>(); }, "enter LuaRadiusNode radius=2 text=;"},
        {[&] { return Node<Game::LuaNodeT26>(); }, "enter LuaNodeT26 state=false;"},
        {[&] { return Node<Game::LuaCountdownNode>(); }, "enter LuaCountdownNode countdown=-1 param=0 text=;"},
        {[&] { return Node<Game::LuaDelayNode>(); }, "enter LuaDelayNode countdown=3 param=0;"},
        {[&] { return Node<Game::LuaTimeoutNode>(); },
         "enter LuaTimeoutNode autoFinish=false message= param=0 repeats=1 text= x=1 y=0 z=1;"},
    };
    for (const Row& row : rows)
    {
        Game::SequenceNodeBase* node = row.make();
        // A step of zero time enters the node without using up any countdown, so the defaults
        // reach Lua unchanged.
        node->Step(0.0f);
        EXPECT_EQ(Log(), row.expected);
        // Entering must not finish any of these types; each stays in the running state after its
        // first step.
        EXPECT_EQ(node->state, Game::SequenceNodeBase::kRunning) << row.expected;
        // The cast holds because every row makes a type derived from LuaNode. The table stays
        // referenced while the node runs, so Lua's collector cannot take it.
        EXPECT_NE(static_cast<Game::LuaNode*>(node)->tableRef, Game::LuaNode::kNoRef);
    }
}

TEST_F(LuaNodeTypesTest, CountdownsTimeoutsAndTheDelayFinishAsTheyShould)
{
    auto* never = Node<Game::LuaCountdownNode>("Never");
    auto* timed = Node<Game::LuaCountdownNode>("Timed");
    timed->countdown = 0.5f;
    // 100 steps of 0.1 s make 10 s: far beyond the 0.5 s of the timed node, and long enough to
    // show that -1 does not run out.
    for (int i = 0; i < 100; ++i)
    {
        never->Step(0.1f);
        timed->Step(0.1f);
    }
    EXPECT_FALSE(never->IsComplete()) << "-1 waits for Lua";
    EXPECT_TRUE(timed->IsComplete());

    auto* timeout = Node<Game::LuaTimeoutNode>("Timeout");
    timeout->Step(0.0f);
    // Checked after the entering step; the 10 s are the node's own default, as the test has set
    // nothing yet.
    EXPECT_FLOAT_EQ(timeout->timeout, 10.0f);
    // 9.9 s stays just under the 10 s limit, so the node must still be waiting.
    timeout->Step(9.9f);
    EXPECT_FALSE(timeout->IsComplete());
    timeout->SetTimeout(0.0f);
    timeout->Step(0.01f);
    EXPECT_TRUE(timeout->IsComplete()) << "a timeout Lua set to 0 finishes on the next update";

    // The delay node wakes its inactive successors itself, then tells Lua, keeping its table.
    auto* delay = Node<Game::LuaDelayNode>("Delay");
    GameObject* nextObject = WidgetTests::MakeObject("Next", delay->get_gameObject());
    auto* next = nextObject->AddComponent<Game::LuaNodeT03>();
    // Puts the successor by hand into the condition it waits in, inactive state and hidden object,
    // so that both changes made by the delay node can be observed.
    next->state = Game::SequenceNodeBase::kInactive;
    nextObject->SetActive(false);
    // Started a second time because Node() already started it before the successor existed; this
    // start lets it find Next.
    delay->Start();
    // Drops the entries of the countdown and timeout nodes above, so the later comparison covers
    // the delay node alone.
    Log();
    // The first step both enters the node and counts: 2.9 s stays below the 3 s countdown, and the
    // following 0.2 s brings it to 3.1 s.
    delay->Step(2.9f);
    EXPECT_FALSE(delay->IsComplete());
    delay->Step(0.2f);
    EXPECT_TRUE(delay->IsComplete());
    EXPECT_EQ(next->state, Game::SequenceNodeBase::kWaiting);
    EXPECT_TRUE(nextObject->get_activeSelf());
    EXPECT_EQ(Log(), "enter LuaDelayNode countdown=3 param=0;finish LuaDelayNode;");
    EXPECT_NE(delay->tableRef, Game::LuaNode::kNoRef) << "the delay node keeps its table";
}

TEST_F(LuaNodeTypesTest, AGroupWaitsForItsActiveNodesAndNothingWithoutAGroup)
{
    auto* group = Node<Game::LuaGroupNode>("Group");
    // The first step enters the node and the second updates it. Without a group there is nothing
    // to wait for, and that must not count as done.
    group->Step(0.0f);
    group->Step(0.1f);
    EXPECT_FALSE(group->IsComplete()) << "no group from Lua yet";

    GameObject* members = WidgetTests::MakeObject("Members");
    // Made without Node(), so the members have no owner yet; the one checked below can only come
    // from SetGroup.
    auto* a = WidgetTests::MakeObject("A", members)->AddComponent<Game::LuaCountdownNode>();
    auto* b = WidgetTests::MakeObject("B", members)->AddComponent<Game::LuaCountdownNode>();
    GameObject* hidden = WidgetTests::MakeObject("Hidden", members);
    hidden->AddComponent<Game::LuaCountdownNode>();
    // Deactivated before SetGroup, which gathers the members at the moment it is called.
    hidden->SetActive(false);
    group->SetGroup(members);
    ASSERT_NE(group->children, nullptr);
    EXPECT_EQ(tressel::ArrayLength(group->children), 2u) << "inactive objects are left out";
    EXPECT_EQ(a->owner, root);
    // The state is written directly, without running the member: the group only looks at its
    // members' states when it is stepped.
    a->state = Game::SequenceNodeBase::kFinished;
    group->Step(0.1f);
    EXPECT_FALSE(group->IsComplete());
    b->state = Game::SequenceNodeBase::kFinished;
    group->Step(0.1f);
    EXPECT_TRUE(group->IsComplete());
}

TEST_F(LuaNodeTypesTest, ACurvePlaysIntoItsTargetAndAnEmptyCurveEndsAtOnce)
{
    auto* empty = Node<Game::LuaCurveNode>("Empty");
    // With no keys there is nothing to play, so even a step of zero time enters and finishes the
    // node, and Lua hears both in that order.
    empty->Step(0.0f);
    EXPECT_TRUE(empty->IsComplete());
    // The script's show prints just x, y and z of a table, so a fourth component would not be
    // visible here.
    EXPECT_EQ(Log(), "enter LuaCurveNode color=(0 0 0);finish LuaCurveNode;");

    auto* curve = Node<Game::LuaCurveNode>("Curve");
    auto* target = WidgetTests::MakeObject("Slider")->AddComponent<Game::ValueBehaviourA>();
    curve->SetTarget(target);
    curve->keys = tressel::NewArrayOf<MovraEngine::Keyframe>(tressel::ClassOf<MovraEngine::Keyframe>(), 2);
    // In both keys the value equals the time, and the slopes of 1 match the line between them, so
    // the curve is simply value = time: 1 after 1 s and 2 after 2 s.
    curve->keys->Items()[0] = MovraEngine::Keyframe{0.0f, 0.0f, 1.0f, 1.0f};
    curve->keys->Items()[1] = MovraEngine::Keyframe{2.0f, 2.0f, 1.0f, 1.0f};
    curve->Step(0.0f);
    curve->Step(1.0f);
    EXPECT_NEAR(target->value, 1.0f, 1e-3f);
    EXPECT_FALSE(curve->IsComplete());
    // Reaches the last key's time of 2 s: the target gets the end value in the same step that
    // completes the node.
    curve->Step(1.0f);
    EXPECT_NEAR(target->value, 2.0f, 1e-3f);
    EXPECT_TRUE(curve->IsComplete());
}

TEST_F(LuaNodeTypesTest, AWatchNodeFollowsItsComponentAndFailsWithoutIt)
{
    auto* bare = Node<Game::LuaWatchNode>("Bare");
    // Taken before the failing step, because an exception that leaves half-built values behind
    // would shift the stack for whatever uses this state next.
    const int top = lua_gettop(L);
    EXPECT_THROW(bare->Step(0.0f), tressel::ManagedException);
    EXPECT_EQ(lua_gettop(L), top) << "the stack as it was";
    EXPECT_FALSE(bare->IsComplete());

    auto* watch = Node<Game::LuaWatchNode>("Watch");
    auto* watched = watch->get_gameObject()->AddComponent<Game::SequenceWatchTarget>();
    // Reaches Lua as progress=4, so the value is read from the component on the node's own object
    // when the node is entered.
    watched->count = 4;
    watch->Step(0.0f);
    EXPECT_EQ(Log(), "enter LuaWatchNode progress=4 text= watch=;");
    EXPECT_FALSE(watch->IsComplete());
    watched->done = true;
    // No step lies between setting done and this check: IsComplete reads the watched component
    // directly.
    EXPECT_TRUE(watch->IsComplete());
}

TEST_F(LuaNodeTypesTest, TheSecondFinishTellsLuaAndLeavesTheNodeRunning)
{
    auto* node = Node<Game::LuaNodeT24>();
    node->Step(0.0f);
    // Both calls go to OnSeqNodeFinishAgain and neither to OnSeqNodeFinish, so a repeated finish
    // is reported again instead of being ignored.
    node->Finish();
    node->Finish();
    // The blank before the first semicolon is the dump of an empty table: this type hands over no
    // fields.
    EXPECT_EQ(Log(), "enter LuaNodeT24 ;again LuaNodeT24;again LuaNodeT24;");
    EXPECT_EQ(node->state, Game::SequenceNodeBase::kRunning);
    EXPECT_NE(node->tableRef, Game::LuaNode::kNoRef);
}

class PathPlayerTest : public LuaNodeTypesTest
{
protected:
    // A path "Paths/Line" of three points along x, 2 m/s.
    Game::PathPlayer* MakePlayer()
    {
        GameObject* paths = WidgetTests::MakeObject("Paths");
        GameObject* line = WidgetTests::MakeObject("Line", paths);
        line->AddComponent<Game::PathComponent>();
        // Points at x = 0, 2 and 4 give a length of 4 m, which takes 2 s at 2 m/s.
        for (int i = 0; i < 3; ++i)
            WidgetTests::MakeObject("P", line)->get_transform()->set_position(Vector3(2.0f * i, 0, 5));
        auto* player = Game::PathPlayer::AddTo(WidgetTests::MakeObject("Player")->get_transform());
        player->SetRoot(WidgetTests::MakeObject("Root")->get_transform());
        // Moved below the player's root because path names are looked up from there; left outside
        // it, "Paths/Line" would not be found.
        paths->get_transform()->SetParent(player->root);
        return player;
    }
    // Turns Lua source into a registry reference. luaL_ref pops the function, so the stack is left
    // level, and the reference is then handed on to Play.
    int Ref(const char* chunk)
    {
        EXPECT_TRUE(Game::LuaVmHolder::Get()->RunChunk(std::string("callback = ") + chunk));
        lua_getglobal(L, "callback");
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

TEST_F(PathPlayerTest, PlayFollowsThePathAndCallsBackOnceAtTheEnd)
{
    Game::PathPlayer* player = MakePlayer();
    player->Play(tressel::NewString("Paths/Line"), Ref("function(name) log = log .. 'done ' .. name .. ';' end"));
    ASSERT_NE(player->follower, nullptr);
    EXPECT_FALSE(player->follower->ownTarget) << "it moves the main camera";
    EXPECT_EQ(player->follower->mode, 1);
    // The suite's engine has no main camera: the follower moves its own object here.
    player->follower->ownTarget = true;
    MovraEngine::Transform* camera = player->get_transform();
    // 1 s at 2 m/s is 2 m of the 4 m. The follower does the moving, and the player's Update
    // afterwards looks whether it has arrived.
    player->follower->Step(1.0f);
    player->Update();
    EXPECT_NEAR(camera->get_position().x, 2.0f, 1e-3f) << "half way";
    EXPECT_EQ(Log(), "");
    // 2.5 s in total would be 5 m, past the end, so the position has to stop at the last point, x
    // = 4.
    player->follower->Step(1.5f);
    player->Update();
    // The second Update proves the single call: the callback must not run again after the path has
    // ended.
    player->Update();
    EXPECT_NEAR(camera->get_position().x, 4.0f, 1e-3f);
    EXPECT_EQ(Log(), "done Paths/Line;");
    EXPECT_EQ(player->callbackRef, Game::PathPlayer::kNoRef);
}

TEST_F(PathPlayerTest, AMissingPathIsLoggedAndKeepsTheEarlierCallback)
{
    Game::PathPlayer* player = MakePlayer();
    player->Play(tressel::NewString("Paths/Line"), Ref("function(name) log = log .. 'first;' end"));
    const int32_t kept = player->callbackRef;
    // Cleared so that the count below covers only the failing call.
    WidgetTests::ClearConsole();
    player->Play(tressel::NewString("Paths/Nowhere"), Ref("function(name) log = log .. 'second;' end"));
    EXPECT_EQ(WidgetTests::ConsoleCount("PathPlayer: no path Paths/Nowhere"), 1);
    // The failed lookup must leave the running path alone, including its callback; the Lua
    // function that is called later is therefore the first one.
    EXPECT_EQ(player->callbackRef, kept);
    // 10 s is far more than the 2 s the path needs, so one step is enough to reach the end.
    player->follower->Step(10.0f);
    player->Update();
    EXPECT_EQ(Log(), "first;");

    // A new root stops the run: nothing is called back afterwards.
    player->Play(tressel::NewString("Paths/Line"), Ref("function(name) log = log .. 'third;' end"));
    // Kept in a local because SetRoot clears the player's own pointer, while the follower itself
    // still has to be checked.
    Game::PathFollowerNode* follower = player->follower;
    player->SetRoot(nullptr);
    EXPECT_TRUE(follower->IsComplete());
    EXPECT_EQ(player->follower, nullptr);
    player->Update();
    EXPECT_EQ(Log(), "");

    // Going while it waits, the player lets its function go.
    player->SetRoot(WidgetTests::MakeObject("Root2")->get_transform());
    // The new root starts empty, so it needs its own Paths/Line before Play can find anything.
    WidgetTests::MakeObject("Line", WidgetTests::MakeObject("Paths", player->root->get_gameObject()))
        ->AddComponent<Game::PathComponent>();
    player->Play(tressel::NewString("Paths/Line"), Ref("function(name) end"));
    ASSERT_NE(player->callbackRef, Game::PathPlayer::kNoRef);
    // Called directly while a callback is still pending; the reference has to be given up here, or
    // the function would stay in Lua's registry for as long as the state lives.
    player->OnDestroy();
    EXPECT_EQ(player->callbackRef, Game::PathPlayer::kNoRef);
}
} // namespace LuaSequenceNodeTypesTests

namespace LuaSequenceNodeTypesTests
{
// The path name is a scene path: the last part is found anywhere below the parts before it,
// ".." steps up; a leading "/" finds nothing.
TEST_F(PathPlayerTest, PathNamesAreScenePathsWithTheLastPartSearchedBelow)
{
    Game::PathPlayer* player = MakePlayer();
    struct Row
    {
        const char* name;
        bool found;
    };
    // "Line" is found although it sits one level down, under Paths. "Line/Paths" fails because
    // Paths is searched for below Line, which holds only points.
    for (const Row& row : {Row{"Line", true}, Row{"Paths/Line", true}, Row{"Paths/../Paths/Line", true},
                           Row{"/Paths/Line", false}, Row{"Line/Paths", false}})
    {
        WidgetTests::ClearConsole();
        // Played without a callback: the player must still count as waiting for the end of the
        // path.
        player->Play(tressel::NewString(row.name), Game::PathPlayer::kNoRef);
        EXPECT_EQ(WidgetTests::ConsoleCount("PathPlayer: no path"), row.found ? 0 : 1) << row.name;
        EXPECT_EQ(player->waiting, row.found) << row.name;
        if (row.found)
        {
            ASSERT_NE(player->follower, nullptr) << row.name;
            EXPECT_EQ(tressel::StringToUtf8(player->follower->pathObject->get_name()), "Line") << row.name;
        }
        // A path that is not found leaves an earlier run untouched, so without this stop a found
        // row would keep `waiting` true for the not-found row after it.
        player->Stop();
    }
}
} // namespace LuaSequenceNodeTypesTests
