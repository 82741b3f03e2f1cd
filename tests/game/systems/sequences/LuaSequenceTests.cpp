// Lua-reporting sequences on the engine's objects and a real Lua state: the calls the
// scripts see, node timing, the shake's added offsets, and the start and completion reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/lua/LuaVm.h"
#include "game/systems/sequences/LuaSequence.h"
#include "game/systems/sequences/LuaSequenceNodes.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace LuaSequenceTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Drives sequence roots and nodes by hand against a Lua state whose report functions append to a
// global string, `log`, so that a test can compare the exact order and arguments of the calls.
// SetUp puts the Lua VM in its holder before a test adds any component. The tests then call Start,
// Step, Update and Complete themselves with chosen time steps. A node finds its root when it is
// started, and its reports carry the name of the root's object.
class LuaSequenceTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        L = Game::LuaVmHolder::Get()->L;
        // `t.duration or t.countdown` logs whichever field the node's table has, so one function
        // serves wait and timed nodes. The enter function marks the table with `seen`, and the
        // finish function logs "same" only if it gets that very table back.
        ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
            "log = ''\n"
            "function OnSeqStart(root, name) log = log .. 'start ' .. name .. ';' end\n"
            "function OnSeqNodeEnter(t, kind, seq, node) log = log .. 'enter ' .. kind .. ' ' .. seq ..\n"
            "  ' ' .. tostring(t.duration or t.countdown) .. ';' t.seen = true end\n"
            "function OnSeqNodeFinish(t, kind, seq, node) log = log .. 'finish ' .. kind ..\n"
            "  (t.seen and ' same' or ' other') .. ';' end\n"
            "function OnSeqComplete(name, root) log = log .. 'complete ' .. name .. ';' end\n"));
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        WidgetTest::TearDown();
    }
    std::string Log()
    {
        lua_getglobal(L, "log");
        std::string out = lua_tostring(L, -1);
        // The text is copied into `out` before the pop, because Lua guarantees the pointer only
        // while the value is on the stack.
        lua_pop(L, 1);
        return out;
    }
    // Borrowed from the VM in the holder, so it must not be used once TearDown has reset the
    // holder.
    lua_State* L = nullptr;
};

TEST_F(LuaSequenceTest, NodesReportEnterAndFinishAndTheRootItsCompletionOnce)
{
    GameObject* rootObject = WidgetTests::MakeObject("DemoSeq");
    auto* root = rootObject->AddComponent<Game::SequenceRootLua>();
    auto* wait = WidgetTests::MakeObject("Wait", rootObject)->AddComponent<Game::LuaWaitNode>();
    wait->delay = 0.2f;
    wait->duration = 0.5f;
    root->Start();
    wait->Start();
    EXPECT_EQ(wait->owner, root);
    root->Update();
    EXPECT_EQ(Log(), "start DemoSeq;");
    wait->Step(0.1f);
    EXPECT_EQ(wait->state, Game::SequenceNodeBase::kWaiting) << "within its delay";
    // The second 0.1 brings the wait to its 0.2 delay, and the node enters in this same step.
    wait->Step(0.1f);
    EXPECT_EQ(Log(), "start DemoSeq;enter LuaWaitNode DemoSeq 0.5;");
    // The duration is counted from the enter. If the 0.2 of delay counted too, this step would
    // already reach 0.5; as it is, 0.3 is short of it and the next step passes it with 0.55.
    wait->Step(0.3f);
    EXPECT_FALSE(wait->IsComplete());
    wait->Step(0.25f);
    EXPECT_TRUE(wait->IsComplete());
    EXPECT_EQ(wait->tableRef, Game::LuaNode::kNoRef) << "the table is let go";
    root->Update();
    // This Update and the Complete after it give the root further chances to report, yet the log
    // may hold only one completion.
    root->Update();
    root->Complete();
    EXPECT_EQ(Log(), "start DemoSeq;enter LuaWaitNode DemoSeq 0.5;finish LuaWaitNode same;complete DemoSeq;");
}

TEST_F(LuaSequenceTest, AShakeLeavesItsTargetWhereTheOffsetsAddUp)
{
    GameObject* rootObject = WidgetTests::MakeObject("Shakes");
    auto* root = rootObject->AddComponent<Game::SequenceRootLua>();
    auto* shake = WidgetTests::MakeObject("Shake", rootObject)->AddComponent<Game::LuaShakeNode>();
    GameObject* cube = WidgetTests::MakeObject("Cube");
    cube->get_transform()->set_position(Vector3(1, 2, 3));
    shake->Configure(cube->get_transform(), 0.5f, 0.5f, 0.5f, 0.3f);
    root->Start();
    shake->Start();
    Vector3 sum(0, 0, 0);
    // The limit of 20 frames, one second in all, keeps a shake that never completes from hanging
    // the test; the check after the loop then fails instead.
    for (int frame = 0; frame < 20 && !shake->IsComplete(); ++frame)
    {
        shake->Step(0.05f);
        // The step that completes the shake is left out of the sum, so the position checks below
        // also show that this last step adds no offset.
        if (!shake->IsComplete())
            sum = Vector3(sum.x + shake->offset.x, sum.y + shake->offset.y, sum.z + shake->offset.z);
    }
    EXPECT_TRUE(shake->IsComplete());
    // Without this check a shake that never moved the cube would pass, since a zero sum matches
    // the unchanged position.
    EXPECT_NE(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z, 0.0f) << "it shook";
    const Vector3 end = cube->get_transform()->get_position();
    EXPECT_NEAR(end.x, 1.0f + sum.x, 1e-5f) << "nothing is restored";
    EXPECT_NEAR(end.y, 2.0f + sum.y, 1e-5f);
    EXPECT_NEAR(end.z, 3.0f + sum.z, 1e-5f);
    EXPECT_EQ(shake->shakenTarget, nullptr);
}

TEST_F(LuaSequenceTest, TheFirstFrameSpendsTheStartReportEvenWithoutItsFunction)
{
    GameObject* rootObject = WidgetTests::MakeObject("Early");
    auto* root = rootObject->AddComponent<Game::SequenceRootLua>();
    WidgetTests::MakeObject("Endless", rootObject)->AddComponent<Game::LuaCountdownNode>();
    // The function is kept in `saved` and put back before the second Update, so a repeated start
    // report would show up in the log.
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("saved = OnSeqStart; OnSeqStart = nil"));
    root->Start();
    root->Update();
    EXPECT_TRUE(root->startReported) << "the call failed, but the start is spent";
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("OnSeqStart = saved"));
    root->Update();
    EXPECT_EQ(Log(), "");
    root->Complete();
    EXPECT_FALSE(root->startReported) << "completing lets a rerun report its start again";
    EXPECT_EQ(Log(), "complete Early;");
}

TEST_F(LuaSequenceTest, ATimedNodeCountsDownAndRefusesAnEmptyText)
{
    GameObject* rootObject = WidgetTests::MakeObject("Timed");
    auto* root = rootObject->AddComponent<Game::SequenceRootLua>();
    auto* timed = WidgetTests::MakeObject("Unnamed", rootObject)->AddComponent<Game::LuaTimedNode>();
    root->Start();
    timed->Start();
    try
    {
        // The text has not been set yet, so entering throws, and the message must name the node's
        // object.
        timed->Step(0.0f);
        FAIL() << "no error";
    }
    catch (const tressel::ManagedException& e)
    {
        EXPECT_NE(tressel::StringToUtf8(e.GetObject()->message).find("Unnamed"), std::string::npos);
    }
    // The failed step is undone by hand: with the state waiting and the elapsed time at 0, the
    // next Step enters the node afresh.
    timed->state = Game::SequenceNodeBase::kWaiting;
    timed->elapsed = 0.0f;
    timed->text = tressel::NewString("box");
    timed->countdown = 0.5f;
    timed->Step(0.0f);
    EXPECT_EQ(Log(), "enter LuaTimedNode Timed 0.5;");
    timed->Step(0.3f);
    EXPECT_FALSE(timed->IsComplete());
    // The countdown goes from 0.5 to 0.2 in the step before and runs out in this one.
    timed->Step(0.3f);
    EXPECT_TRUE(timed->IsComplete());
    EXPECT_EQ(Log(), "enter LuaTimedNode Timed 0.5;finish LuaTimedNode same;");
}
} // namespace LuaSequenceTests
