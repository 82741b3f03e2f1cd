#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
double g_Now = 0.0;
double Clock() { return g_Now; }

class ObjectDestructionTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        g_Now = 50.0;
        SetMonotonicClock(&Clock);
        m_Time = static_cast<TimeManager*>(Make(TimeManager::kClassId));
        m_Calls = static_cast<DelayedCallManager*>(Make(DelayedCallManager::kClassId));
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Calls, nullptr);
        SetManagerInTable(kTimeManager, m_Time);
        SetManagerInTable(kDelayedCallManager, m_Calls);
        // Past the first and reset frames, game time follows the clock.
        Advance(0.0);
        Advance(0.0);
    }
    void TearDown() override
    {
        for (int32_t id : m_Roots)
            if (::Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object, true);
        SetManagerInTable(kTimeManager, nullptr);
        SetManagerInTable(kDelayedCallManager, nullptr);
        SetMonotonicClock(nullptr);
        ScriptingTest::TearDown();
    }

    // Frames of at most 0.1 s, below the longest step game time takes.
    void Advance(double seconds)
    {
        do
        {
            const double step = seconds < 0.1 ? seconds : 0.1;
            g_Now += step;
            seconds -= step;
            m_Time->Update();
        } while (seconds > 1e-9);
    }
    // One delayed-call pass of the frame.
    void RunDelayedCalls() { m_Calls->Update(kRunDynamicFrameRate); }

    GameObject* NewGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            GetTransformOf(gameObject)->SetParent(GetTransformOf(parent), kLocalPositionStays);
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    MovraBehaviour* AddBehaviour(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponentToGameObject(gameObject, MovraBehaviour::kClassId, nullptr, &error);
        EXPECT_EQ(error, "");
        return static_cast<MovraBehaviour*>(component);
    }
    static bool Alive(int32_t id) { return FindObjectByInstanceId(id) != nullptr; }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<int32_t> m_Roots;
};
} // namespace

TEST_F(ObjectDestructionTest, ZeroDelaySwitchesOffBehavioursOneLevelDownAndDestroysInTheNextPass)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child", root);
    GameObject* grandChild = NewGameObject("GrandChild", child);
    MovraBehaviour* own = AddBehaviour(*root);
    MovraBehaviour* childs = AddBehaviour(*child);
    MovraBehaviour* grandChilds = AddBehaviour(*grandChild);
    const int32_t rootID = root->GetInstanceID();
    const int32_t childID = child->GetInstanceID();

    DestroyObjectDelayed(rootID, 0.0f);
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(childs->GetEnabled());
    EXPECT_TRUE(grandChilds->GetEnabled());
    // Still there until the delayed-call pass runs.
    EXPECT_TRUE(Alive(rootID));
    EXPECT_EQ(m_Calls->GetCallCount(), 1);

    Advance(0.02);
    RunDelayedCalls();
    EXPECT_FALSE(Alive(rootID));
    EXPECT_FALSE(Alive(childID));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
    EXPECT_EQ(Console(), "");
}

TEST_F(ObjectDestructionTest, PositiveDelayWaitsForGameTimeAndLeavesTheBehaviourOn)
{
    GameObject* holder = NewGameObject("Holder");
    MovraBehaviour* behaviour = AddBehaviour(*holder);
    const int32_t id = behaviour->GetInstanceID();

    DestroyObjectDelayed(id, 2.0f);
    EXPECT_TRUE(behaviour->GetEnabled());
    Advance(1.0);
    RunDelayedCalls();
    EXPECT_TRUE(Alive(id));
    Advance(1.2);
    RunDelayedCalls();
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(holder->GetComponentCount(), 1);
}

TEST_F(ObjectDestructionTest, ZeroDelayOnABehaviourDisablesItAndANaNDelayCountsAsZero)
{
    struct Case
    {
        const char* name;
        float delay;
    };
    const Case cases[] = {{"zero", 0.0f}, {"negative", -3.0f}, {"not a number", std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* holder = NewGameObject("Holder");
        MovraBehaviour* behaviour = AddBehaviour(*holder);
        const int32_t id = behaviour->GetInstanceID();
        DestroyObjectDelayed(id, c.delay);
        EXPECT_FALSE(behaviour->GetEnabled());
        EXPECT_TRUE(Alive(id));
        Advance(0.02);
        RunDelayedCalls();
        EXPECT_FALSE(Alive(id));
        EXPECT_TRUE(Alive(holder->GetInstanceID()));
    }
}

TEST_F(ObjectDestructionTest, DestroyOfNothingDoesNothing)
{
    DestroyObjectDelayed(0, 0.0f);
    DestroyObjectDelayed(987654, 1.0f);
    DestroyObjectNow(nullptr);
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
    EXPECT_EQ(Console(), "");
}

TEST_F(ObjectDestructionTest, DestroyNowIsImmediateAndRefusesWhatTheEngineRefuses)
{
    GameObject* holder = NewGameObject("Holder");
    GameObject* child = NewGameObject("Child", holder);
    MovraBehaviour* behaviour = AddBehaviour(*holder);
    const int32_t behaviourID = behaviour->GetInstanceID();

    DestroyObjectNow(behaviour);
    EXPECT_FALSE(Alive(behaviourID));
    EXPECT_EQ(holder->GetComponentCount(), 1);

    // The transform is needed by its game object: refused with the engine's message.
    Component* transform = holder->GetComponentAtIndex(0);
    DestroyObjectNow(transform);
    EXPECT_TRUE(Alive(transform->GetInstanceID()));
    EXPECT_TRUE(ConsoleContains("Can't destroy Transform component of 'Holder'. If you want to destroy the game object, "
                                "please call 'Destroy' on the game object instead."));

    const int32_t childID = child->GetInstanceID();
    DestroyObjectNow(holder);
    EXPECT_FALSE(Alive(childID));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
}

TEST_F(ObjectDestructionTest, ASecondDestructionOfAScriptBehaviourIsRefused)
{
    GameObject* holder = NewGameObject("Holder");
    MovraBehaviour* behaviour = AddBehaviour(*holder);
    behaviour->WillDestroyComponent();
    EXPECT_TRUE(behaviour->IsDestroying());
    EXPECT_EQ(Console(), "");
    behaviour->WillDestroyComponent();
    EXPECT_TRUE(ConsoleContains(
        "DestroyImmediate should not be called on the same game object when destroying a MovraBehaviour"));
}
