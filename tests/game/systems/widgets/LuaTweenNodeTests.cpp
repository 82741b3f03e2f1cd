// The tween node over a toolkit tween: held still until it enters, played then, finished
// when the tween has ended; its target setter reaches the transform tweens.
#include <gtest/gtest.h>

#include <memory>

#include "game/lua/LuaVm.h"
#include "game/systems/widgets/LuaTweenNode.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace LuaTweenNodeTests
{
using MovraEngine::GameObject;

// Puts a LuaTweenNode on the same object as a TweenScale and steps the node by hand, while Lua
// functions record its reports in a global string, `log`. The node saves the tween's rate and sets
// the live one to 0 when it wakes, then restores the rate and enables the tween on entering. It
// finishes once it finds the tween disabled.
class LuaTweenNodeTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
            "log = ''\n"
            "function OnSeqNodeEnter(t, kind) log = log .. 'enter ' .. kind .. ' ' .. t.text .. ';' end\n"
            "function OnSeqNodeFinish(t, kind) log = log .. 'finish ' .. kind .. ';' end\n"));
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        WidgetTest::TearDown();
    }
};

TEST_F(LuaTweenNodeTest, TheTweenWaitsForTheNodeAndEndsIt)
{
    GameObject* rootObject = WidgetTests::MakeObject("Seq");
    auto* root = rootObject->AddComponent<Game::SequenceRootLua>();
    GameObject* object = WidgetTests::MakeObject("Grow", rootObject);
    auto* tween = object->AddComponent<XUI::TweenScale>();
    tween->duration = 2.0f;
    // Read before the node is added, because the node's waking replaces the rate with 0.
    const float rate = tween->get_amountPerDelta();
    // Added to an active object, it wakes at once.
    auto* node = object->AddComponent<Game::LuaTweenNode>();
    node->text = tressel::NewString("grow");
    EXPECT_EQ(node->tweener, tween);
    EXPECT_FLOAT_EQ(node->savedRate, rate);
    EXPECT_FLOAT_EQ(tween->get_amountPerDelta(), 0.0f) << "held still until the node enters";

    GameObject* target = WidgetTests::MakeObject("Target");
    node->SetTarget(target);
    EXPECT_EQ(tween->transform, target->get_transform());

    node->owner = root;
    node->Start();
    // Switched off first, so that finding it enabled after the step proves that entering the node
    // did it.
    tween->set_enabled(false);
    node->Step(0.0f);
    EXPECT_TRUE(tween->get_enabled()) << "played when the node enters";
    EXPECT_FLOAT_EQ(tween->get_amountPerDelta(), rate);
    node->Step(0.1f);
    EXPECT_FALSE(node->IsComplete());
    // Disabling the tween stands for its end. Only 0.1 of its 2 seconds has been stepped, so the
    // finish comes from the tween's state and not from elapsed time.
    tween->set_enabled(false);
    node->Step(0.1f);
    EXPECT_TRUE(node->IsComplete());
    lua_getglobal(Game::LuaVmHolder::Get()->L, "log");
    EXPECT_STREQ(lua_tostring(Game::LuaVmHolder::Get()->L, -1), "enter LuaTweenNode grow;finish LuaTweenNode;");
    lua_pop(Game::LuaVmHolder::Get()->L, 1);
}
} // namespace LuaTweenNodeTests
