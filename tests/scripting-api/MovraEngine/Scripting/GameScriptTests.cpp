// A C++ game script finds components, moves transforms, runs coroutines and delayed
// calls, and receives engine errors through its log callback.
#include "scripting-api/MovraEngine/Core/Application.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"
#include "tests/scripting-api/MovraEngine/Scripting/GameTestScripts.h"

namespace GameScriptTests
{
using GameTestScripts::Marker;
using GameTestScripts::Walker;
using MovraEngine::GameObject;
using MovraEngine::Object;

class GameScriptTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        MovraEngine::Application::RegisterLogCallback(nullptr);
        Walker::s_Logs.clear();
        Walker::s_LogTypes.clear();
        EngineApiTest::TearDown();
    }
};

TEST_F(GameScriptTest, ScriptFindsItsMarkerAndWalksInACoroutine)
{
    GameObject* hero = Make("hero");
    GameObject* hand = Make("hand");
    hand->get_transform()->SetParent(hero->get_transform());
    Marker* marker = EngineApiTests::AddScript<Marker>(hand);
    Walker* walker = EngineApiTests::AddScript<Walker>(hero);

    walker->Begin(3);
    EXPECT_EQ(walker->found, marker);
    // The first step runs at once, the others one per frame.
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().x, 1.0f);
    for (int frame = 0; frame < 5; ++frame)
        EngineApiTests::RunDelayedCalls();
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().x, 3.0f);
    // The child moved with its parent.
    EXPECT_FLOAT_EQ(hand->get_transform()->get_position().x, 3.0f);
}

TEST_F(GameScriptTest, StoppedCoroutinesAndDelayedCalls)
{
    GameObject* hero = Make("hero");
    Walker* walker = EngineApiTests::AddScript<Walker>(hero);
    walker->Begin(10);
    walker->StopAllCoroutines();
    for (int frame = 0; frame < 3; ++frame)
        EngineApiTests::RunDelayedCalls();
    EXPECT_FLOAT_EQ(hero->get_transform()->get_position().x, 1.0f);

    walker->Invoke(EngineApiTests::Text("Greet"), 0.0f);
    EXPECT_TRUE(walker->IsInvoking());
    EngineApiTests::RunDelayedCalls();
    EXPECT_EQ(walker->greeted, 1);
    EXPECT_FALSE(walker->IsInvoking());

    walker->set_enabled(false);
    EXPECT_FALSE(walker->get_enabled());
    EXPECT_FALSE(walker->get_isActiveAndEnabled());
}

TEST_F(GameScriptTest, EngineErrorsReachTheLogCallback)
{
    Walker::Listen();
    MovraEngine::Debug::LogError(EngineApiTests::Text("walker lost its way"));
    // An engine error from an internal call the script made.
    GameObject* hero = Make("hero");
    EXPECT_EQ(hero->AddComponent(EngineApiTests::Text("NoSuchComponent")), nullptr);
    MovraEngine::Debug::Log(nullptr);

    ASSERT_EQ(Walker::s_Logs.size(), 3u);
    EXPECT_EQ(Walker::s_Logs[0], "walker lost its way");
    EXPECT_EQ(Walker::s_LogTypes[0], 0);
    EXPECT_NE(Walker::s_Logs[1].find("NoSuchComponent"), std::string::npos) << Walker::s_Logs[1];
    EXPECT_EQ(Walker::s_Logs[2], "Null");
    EXPECT_EQ(Walker::s_LogTypes[2], 3);

    // Cleared: later messages reach no managed code.
    MovraEngine::Application::RegisterLogCallback(nullptr);
    const size_t before = Walker::s_Logs.size();
    MovraEngine::Debug::LogWarning(EngineApiTests::Text("unheard"));
    EXPECT_EQ(Walker::s_Logs.size(), before);
}
} // namespace GameScriptTests
