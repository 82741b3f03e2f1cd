/*
 * Builds small 2D physics scenes for tests and turns the contact messages their objects receive
 * into lines of text. InitializeListener2D binds six messages to two handler templates, which
 * append to static lists on Listener2D. All listeners share those lists, so the fixture clears
 * them before each test. A test makes its objects through the fixture, which remembers their ids
 * for clean-up, steps the world and then counts lines. The listener class has to be registered
 * before one is added to an object.
 */
#pragma once
// Shared pieces of the 2D physics tests: a listener component that records the 2D contact
// and trigger messages its game object receives, and a fixture that makes game objects with
// 2D components in a fresh world and steps it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace Physics2DTesting
{
// Stands in for a script: logs "<receiver> <message> <other collider's object>".
class Listener2D : public Component
{
public:
    static constexpr int kClassId = 24;
    Listener2D(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }

    // One list for all listeners, so it also shows the order in which different objects were told.
    static inline std::vector<std::string> s_Log;
    // Normals (receiver's view) of the collision messages, in order.
    static inline std::vector<Vector2f> s_Normals;
    // Called after each message is logged (receiver, message name).
    static inline std::function<void(Listener2D&, const std::string&)> s_Hook;
};

// Gives "-" for a null component or one without a game object, so a log line keeps its three
// parts.
inline std::string ObjectName(Component* component)
{
    return component != nullptr && component->GetGameObject() != nullptr ? component->GetGameObject()->GetName()
                                                                         : std::string("-");
}

// The name is a template argument because a handler is registered as a plain function pointer and
// has no other place to carry it; each name yields its own function.
template <const char* Name>
void OnTrigger2D(void* receiver, int, MessageData& data)
{
    // The receiver arrives as an untyped pointer to Object, so it is cast back to Object first and
    // only then down to the listener.
    auto* self = static_cast<Listener2D*>(static_cast<Object*>(receiver));
    Listener2D::s_Log.push_back(ObjectName(self) + " " + Name + " " + ObjectName(static_cast<Collider2D*>(data.data.pointer)));
    // Runs after the line is stored, so a hook finds its own message in the log. The test is
    // needed because calling an empty std::function throws.
    if (Listener2D::s_Hook)
        Listener2D::s_Hook(*self, Name);
}

template <const char* Name>
void OnCollision2D(void* receiver, int, MessageData& data)
{
    auto* self = static_cast<Listener2D*>(static_cast<Object*>(receiver));
    auto* record = static_cast<ContactRecord2D*>(data.data.pointer);
    // One record describes the contact for either side, and forA says which side is being told.
    // For a nonzero forA the other collider is B and the normal is flipped: a stored (0, 1) is
    // logged as (0, -1) for A and as (0, 1) for B.
    Collider2D* other = record->forA != 0 ? record->colliderB : record->colliderA;
    const float sign = record->forA != 0 ? -1.0f : 1.0f;
    Listener2D::s_Log.push_back(ObjectName(self) + " " + Name + " " + ObjectName(other));
    // Only collision messages add a normal, so positions in s_Normals match those in s_Log only
    // while no trigger message has been logged.
    Listener2D::s_Normals.push_back(Vector2f(sign * record->normal.x, sign * record->normal.y));
    if (Listener2D::s_Hook)
        Listener2D::s_Hook(*self, Name);
}

// Named arrays are needed here because a string literal cannot be a template argument.
inline constexpr char kTriggerEnter[] = "TriggerEnter";
inline constexpr char kTriggerStay[] = "TriggerStay";
inline constexpr char kTriggerExit[] = "TriggerExit";
inline constexpr char kCollisionEnter[] = "CollisionEnter";
inline constexpr char kCollisionStay[] = "CollisionStay";
inline constexpr char kCollisionExit[] = "CollisionExit";

inline void RegisterListener2D()
{
    // The base class has to be known before a class that names it as its base is registered.
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(Listener2D::kClassId, Component::kClassId, "Listener2D", sizeof(Listener2D),
                  &ProduceObjectOf<Listener2D>, false);
}

inline void InitializeListener2D()
{
    // The last argument names the type of the message's data. The handlers cast that data without
    // a check, so trigger messages must be paired with OnTrigger2D, which expects a collider, and
    // collision messages with OnCollision2D, which expects a contact record.
    RegisterMessageHandler(Listener2D::kClassId, kOnTriggerEnter2D, &OnTrigger2D<kTriggerEnter>, Collider2D::kClassId);
    RegisterMessageHandler(Listener2D::kClassId, kOnTriggerStay2D, &OnTrigger2D<kTriggerStay>, Collider2D::kClassId);
    RegisterMessageHandler(Listener2D::kClassId, kOnTriggerExit2D, &OnTrigger2D<kTriggerExit>, Collider2D::kClassId);
    RegisterMessageHandler(Listener2D::kClassId, kOnCollisionEnter2D, &OnCollision2D<kCollisionEnter>,
                           kMessageParameterCollision2D);
    RegisterMessageHandler(Listener2D::kClassId, kOnCollisionStay2D, &OnCollision2D<kCollisionStay>,
                           kMessageParameterCollision2D);
    RegisterMessageHandler(Listener2D::kClassId, kOnCollisionExit2D, &OnCollision2D<kCollisionExit>,
                           kMessageParameterCollision2D);
}

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // These are statics and outlive a test, so lines and hooks from the test before would
        // otherwise show up in this one.
        Listener2D::s_Log.clear();
        Listener2D::s_Normals.clear();
        Listener2D::s_Hook = nullptr;
        // Every test starts from a fresh world.
        Physics2DModule::DestroyWorld();
        // Gravity pulls along -y, so a box with a dynamic body falls once the world is stepped.
        Physics2DModule::CreateWorld(0.0f, -9.81f);
    }
    void TearDown() override
    {
        // Cleared before anything is destroyed, so a message sent during destruction cannot call a
        // hook whose captured locals are gone.
        Listener2D::s_Hook = nullptr;
        // The table entry goes first, because the loop below destroys the settings object and the
        // table would be left pointing at it.
        if (m_Settings != nullptr)
            SetManagerInTable(kPhysics2DSettings, nullptr);
        // Runs from newest to oldest, and an id that no longer resolves is skipped. Game objects
        // and the plain objects from Make take different destroy calls.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        m_Settings = nullptr;
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        // The parent is set before the position, so the position is applied to a transform that
        // already has its place in the hierarchy.
        if (parent != nullptr)
            TransformOf(*gameObject)->SetParent(TransformOf(*parent));
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        // The text explains a refused component; the check below shows it in the test's output.
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    template <class T>
    T* Make()
    {
        T* object = dynamic_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
        // Recorded like a game object, so TearDown destroys it and the caller must not.
        m_Made.push_back(object->GetInstanceID());
        object->SetDefaultValues();
        return object;
    }
    // Settings in the manager table, as a loaded project has them.
    Physics2DSettings& InstallSettings()
    {
        // The defaults are set in Make before the object enters the table, and OnAfterLoad runs
        // last. The returned reference is good until TearDown.
        m_Settings = Make<Physics2DSettings>();
        SetManagerInTable(kPhysics2DSettings, m_Settings);
        m_Settings->OnAfterLoad(0);
        return *m_Settings;
    }
    // A dynamic box of the given size with a listener.
    GameObject* Box(const char* name, const Vector3f& position, float size = 1.0f, bool body = true)
    {
        // Without a body the collider stands still, which is how Floor uses this.
        GameObject* gameObject = NewObject(name, position);
        if (body)
            Add<Rigidbody2D>(*gameObject);
        Add<BoxCollider2D>(*gameObject)->SetSize(Vector2f(size, size));
        Add<Listener2D>(*gameObject);
        return gameObject;
    }
    // A static floor 20 wide whose top is at y = 0, with a listener.
    GameObject* Floor()
    {
        GameObject* floor = Box("Floor", Vector3f(0, -0.5f, 0), 1.0f, false);
        // Replaces the 1 by 1 size given by Box. With the centre at y = -0.5 and a height of 1,
        // the floor covers y from -1 to 0.
        dynamic_cast<BoxCollider2D*>(floor->FindComponentExact(BoxCollider2D::kClassId))->SetSize(Vector2f(20.0f, 1.0f));
        return floor;
    }
    static void Step(int count = 1)
    {
        // Each round is one fixed update of the physics manager, so tests count time in steps and
        // not in seconds.
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->FixedUpdate();
    }
    // Counts lines equal to the whole text, such as "Box CollisionEnter Floor"; a part of a line
    // does not match.
    static int Count(const std::string& line)
    {
        int found = 0;
        for (const std::string& entry : Listener2D::s_Log)
            found += entry == line ? 1 : 0;
        return found;
    }
    std::vector<int32_t> m_Made;
    // Stays null unless a test calls InstallSettings, which tells TearDown whether there is a
    // table entry to clear.
    Physics2DSettings* m_Settings = nullptr;
};
} // namespace Physics2DTesting
