// FollowMainCamera and AnalyticsStarter as script behaviours on real game objects: the
// behaviour manager's frame tick runs their Start and Update, as the player's frame does.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "base/ThreadId.h"
#include "game/app/services/SmallBehaviours.h"
#include "platform/services/AnalyticsService.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Runs two script behaviours on real game objects and checks their effect after whole frames. The
// environment prepares the process once: classes, bindings, the scripting runtime, then the
// managers that a frame uses. A test makes its objects through the fixture, adds the behaviour
// through the object's managed wrapper and calls Frame, which runs the delayed calls before the
// behaviour tick. The fixture keeps the instance ids of what it made and destroys the survivors
// after the test.
class SmallBehavioursEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterCameraClass();
        });
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterBehaviourBindings();
        RegisterEngineBindings();
        RegisterMathsBindings();
        RegisterRenderingBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        auto* manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The names are filled in before OnAfterLoad, so the manager already has them when it
        // loads.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // Defaults go in before the manager enters the table, so no reader finds it without them.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new SmallBehavioursEnvironment);

class SmallBehavioursTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Newest first. Looking up the id skips an object that the test itself has already
        // destroyed.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
        // The service's state is static, so a start in one test would otherwise still show in the
        // next.
        Platform::AnalyticsService::Reset();
    }

    // The null pointer ends the list of component names, so without a component argument the
    // object has just its Transform.
    GameObject* Make(const char* name, const Vector3f& position, const char* component = nullptr)
    {
        GameObject* made = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(made->GetInstanceID());
        Place(made, position);
        return made;
    }
    static Transform* TransformOf(GameObject* gameObject)
    {
        return dynamic_cast<Transform*>(gameObject->FindComponentDerived(Transform::kClassId));
    }
    static void Place(GameObject* gameObject, const Vector3f& position) { TransformOf(gameObject)->SetPosition(position); }
    static Vector3f PositionOf(GameObject* gameObject) { return TransformOf(gameObject)->GetPosition(); }

    // Added as a script adds it, so the behaviour joins the frame's update list.
    template <class B>
    static B* AddBehaviour(GameObject* gameObject)
    {
        auto* managed = static_cast<MovraEngine::GameObject*>(GetScriptingWrapper(gameObject));
        // A missing wrapper gives null here, which the tests catch with ASSERT_NE before they run
        // a frame.
        return managed != nullptr ? managed->AddComponent<B>() : nullptr;
    }

    // The player's frame: the delayed calls (a behaviour's first Start among them), then Update.
    static void Frame()
    {
        // In this order one call is enough for a behaviour added just before it to have had its
        // Start.
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
        GetBehaviourManager().Tick();
    }

    // Ids rather than pointers, since an id can still be looked up after its object is gone.
    std::vector<int32_t> m_Made;
};

void ExpectAt(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}
} // namespace

// The steps build on each other: each one starts from the position and cameras that the step
// before left.
TEST_F(SmallBehavioursTest, FollowMainCameraTakesTheEnabledMainCamerasXAndZEveryFrame)
{
    GameObject* follower = Make("Follower", Vector3f(1, 2, 3));
    ASSERT_NE(AddBehaviour<Game::FollowMainCamera>(follower), nullptr);

    // Without a main camera the object stays; a camera without the tag is not the main one.
    Make("Other", Vector3f(-4, -5, -6), "Camera");
    // Following the untagged camera would show as x -4 and z -6.
    Frame();
    ExpectAt(PositionOf(follower), Vector3f(1, 2, 3), "no main camera");

    GameObject* main = Make("Main", Vector3f(7, 8, 9), "Camera");
    main->SetTag(kMainCameraTag);
    Frame();
    ExpectAt(PositionOf(follower), Vector3f(7, 2, 9), "under the main camera, own height");

    // Every frame: the camera moves and so does the object; its own height change stays.
    Place(main, Vector3f(-1, 50, 0.5f));
    // Only the height differs from where the follower already is. The -3 must survive the frame
    // while x and z become -1 and 0.5; the camera's height of 50 must not appear.
    Place(follower, Vector3f(7, -3, 9));
    Frame();
    ExpectAt(PositionOf(follower), Vector3f(-1, -3, 0.5f), "followed the moved camera");

    // A disabled main camera is not followed.
    auto* camera = dynamic_cast<Camera*>(main->FindComponentExact(Camera::kClassId));
    ASSERT_NE(camera, nullptr);
    // Disabled before the camera moves, so a follower that still tracked it would end at x 20 and
    // z 20 instead of keeping -1 and 0.5.
    camera->SetEnabled(false);
    Place(main, Vector3f(20, 0, 20));
    Frame();
    ExpectAt(PositionOf(follower), Vector3f(-1, -3, 0.5f), "main camera disabled");
}

TEST_F(SmallBehavioursTest, AnalyticsStarterStartsTheServiceWhenItStarts)
{
    // Cleared first, so that a started service can only come from the frame below.
    Platform::AnalyticsService::Reset();
    GameObject* holder = Make("Analytics", Vector3f(0, 0, 0));
    ASSERT_NE(AddBehaviour<Game::AnalyticsStarter>(holder), nullptr);
    Frame();
    EXPECT_TRUE(Platform::AnalyticsService::IsStarted());
    EXPECT_EQ(Platform::AnalyticsService::ApplicationId(), Game::AnalyticsStarter::kApplicationId);
}
