// The managed argument of "OnControllerColliderHit": a real move of a character controller into
// a wall hands each handler a new ControllerColliderHit naming the controller and the touched
// collider, with the hit's point, normal, move direction and length.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"

namespace ControllerHitTests
{
// Drives a character controller into a wall and then a crate, and checks the managed record that
// comes with the hit messages. This native component is registered as a class of its own; its
// handler counts messages and keeps the records in static members, which the fixture resets before
// a test. Registration is handed over during static initialisation. The listener has to sit on the
// walker before Move is called, since the test reads its results straight after.
class ManagedHitListener : public Component
{
public:
    // Registration, the message handler and Add all use this id, so it must not clash with another
    // class.
    static constexpr int kClassId = 32;
    ManagedHitListener(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    static std::vector<MovraEngine::ControllerColliderHit*> s_Hits;
    static int s_Messages;
};
std::vector<MovraEngine::ControllerColliderHit*> ManagedHitListener::s_Hits;
int ManagedHitListener::s_Messages = 0;

void OnManagedHit(void*, int, MessageData& data)
{
    // Counted before the null check, so a message without a record shows up as a difference
    // between the count and the size of s_Hits.
    ++ManagedHitListener::s_Messages;
    // The record travels as an integer holding its address; 0 means there is none.
    if (data.second != 0)
        ManagedHitListener::s_Hits.push_back(
            reinterpret_cast<MovraEngine::ControllerColliderHit*>(static_cast<uintptr_t>(data.second)));
}

void RegisterManagedHitListener()
{
    // The base class must be known before a class that names it as parent.
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(ManagedHitListener::kClassId, Component::kClassId, "ManagedHitListener",
                  sizeof(ManagedHitListener), &ProduceObjectOf<ManagedHitListener>, false);
}

void InitializeManagedHitListener()
{
    // OnManagedHit reads the data as a ControllerColliderHit, so the parameter kind given here has
    // to stay in step with it.
    RegisterMessageHandler(ManagedHitListener::kClassId, kControllerColliderHit, &OnManagedHit,
                           kMessageParameterControllerColliderHit);
}
// The comma expression makes the call and then yields true, which lets a constant at namespace
// scope trigger it.
const bool g_ManagedHitListenerAdded =
    (AddClassRegistration(ManagedHitListener::kClassId, &RegisterManagedHitListener, &InitializeManagedHitListener),
     true);

class ManagedControllerHitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ManagedHitListener::s_Hits.clear();
        ManagedHitListener::s_Messages = 0;
    }
    void TearDown() override
    {
        // Newest first, and by id instead of pointer, so an object that is already gone is simply
        // skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
    }
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(position);
        return gameObject;
    }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        // Gives null when the component is missing or of another type. The check on the error text
        // does not stop the test, so callers that need the component must test it.
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(ManagedControllerHitTest, EachHitReachesTheHandlerAsAManagedRecord)
{
    GameObject* wallObject = NewObject("Wall", Vector3f(1, 1, 0));
    auto* wall = Add<BoxCollider>(*wallObject);
    // Centred at x = 1 and 0.2 wide, so the near face is at 1 - 0.1 = 0.9, the x expected of the
    // hit point.
    wall->SetSize(Vector3f(0.2f, 2, 4));
    GameObject* walker = NewObject("Walker", Vector3f(0, 0, 0));
    auto* controller = Add<CharacterController>(*walker);
    controller->SetCenter(Vector3f(0, 1.08f, 0));
    controller->Create();
    ASSERT_TRUE(controller->HasController());
    ASSERT_NE(Add<ManagedHitListener>(*walker), nullptr);

    controller->Move(Vector3f(1.0f, 0.0f, 0.0f));
    // Asserted, not just expected, because front() on an empty list would be undefined.
    ASSERT_GE(ManagedHitListener::s_Messages, 1);
    ASSERT_EQ(ManagedHitListener::s_Hits.size(), static_cast<size_t>(ManagedHitListener::s_Messages))
        << "every message carries its managed hit";
    MovraEngine::ControllerColliderHit* hit = ManagedHitListener::s_Hits.front();
    // Compared by address: the record must hold the very wrapper that belongs to the native
    // object.
    EXPECT_EQ(reinterpret_cast<tressel::Object*>(hit->get_controller()), GetScriptingWrapper(controller));
    EXPECT_EQ(reinterpret_cast<tressel::Object*>(hit->get_collider()), GetScriptingWrapper(wall));
    // The game object and transform are those of the touched wall, not of the walker.
    EXPECT_EQ(reinterpret_cast<tressel::Object*>(hit->get_gameObject()), GetScriptingWrapper(wallObject));
    EXPECT_EQ(reinterpret_cast<tressel::Object*>(hit->get_transform()),
              GetScriptingWrapper(wallObject->GetTransform()));
    EXPECT_EQ(hit->get_rigidbody(), nullptr) << "a static wall";
    EXPECT_NEAR(hit->get_normal().x, -1.0f, 1e-3f) << "the wall faces the walker";
    EXPECT_NEAR(hit->get_point().x, 0.9f, 0.02f) << "on the wall's near face";
    EXPECT_NEAR(hit->get_moveDirection().x, 1.0f, 1e-3f);
    // The length asked for, not the distance covered: the wall's face at 0.9 blocks the full move.
    EXPECT_NEAR(hit->get_moveLength(), 1.0f, 1e-3f);
    EXPECT_EQ(hit->m_Push, 0);

    // A body behind the collider is reached through the record too.
    GameObject* crateObject = NewObject("Crate", Vector3f(0, 1, 2));
    auto* crate = Add<BoxCollider>(*crateObject);
    auto* body = Add<Rigidbody>(*crateObject);
    // Kinematic, so forces do not move the crate while it still has a body to report.
    body->SetIsKinematic(1);
    // Drops the wall hits of the first move.
    ManagedHitListener::s_Hits.clear();
    controller->Move(Vector3f(0.0f, 0.0f, 2.0f));
    // The walker stands by the wall and may touch it again, so the crate is searched for among the
    // hits. Without this flag the loop would pass even if the crate was never touched.
    bool sawCrate = false;
    for (MovraEngine::ControllerColliderHit* each : ManagedHitListener::s_Hits)
        if (reinterpret_cast<tressel::Object*>(each->get_collider()) == GetScriptingWrapper(crate))
        {
            sawCrate = true;
            EXPECT_EQ(reinterpret_cast<tressel::Object*>(each->get_rigidbody()), GetScriptingWrapper(body));
        }
    EXPECT_TRUE(sawCrate);
}
} // namespace ControllerHitTests
