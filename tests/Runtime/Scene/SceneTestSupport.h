// Shared set-up of the scene tests: the class registry with the scene classes and three
// test classes (a recording behaviour, a component with references that records the
// transform messages it gets, a camera with an enabled switch), console capture, and
// game objects made through the add-component rules and destroyed at the end of each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace SceneTestSupport
{
// A static inside an inline function is one object for the whole program, so all test sources that
// include this header share the same log. SceneTest::SetUp empties it.
inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// Joins the update, fixed and late managers with its execution order and logs each call.
class TestBehaviour : public Behaviour
{
public:
    static constexpr int kClassId = 7;
    static const char* GetClassStringStatic() { return "TestBehaviour"; }
    TestBehaviour(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }

    // A behaviour has a separate node for each of the three managers, so it can be in all of them
    // at once.
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(GetUpdateNode(), order);
        GetFixedBehaviourManager().AddBehaviour(GetFixedUpdateNode(), order);
        GetLateBehaviourManager().AddBehaviour(GetLateUpdateNode(), order);
    }
    // Mirrors AddToManager node for node: a manager joined there must also be left here.
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(GetUpdateNode());
        GetFixedBehaviourManager().RemoveBehaviour(GetFixedUpdateNode());
        GetLateBehaviourManager().RemoveBehaviour(GetLateUpdateNode());
    }
    void Update() override
    {
        // Counted even when logging is off. The log entry is written before the hook runs, so
        // anything the hook logs comes after it.
        ++calls;
        if (logCalls)
            CallLog().push_back("U:" + label);
        // The check is needed because calling an empty std::function throws.
        if (onUpdate)
            onUpdate(*this);
    }
    void FixedUpdate() override
    {
        if (logCalls)
            CallLog().push_back("F:" + label);
    }
    void LateUpdate() override
    {
        if (logCalls)
            CallLog().push_back("L:" + label);
    }

    void WillDestroyComponent() override
    {
        // Runs while the component is being destroyed, which lets a test act from inside a
        // destruction, for instance by trying to destroy the same game object again.
        if (onWillDestroy)
            onWillDestroy(*this);
    }

    // Handed to the managers in AddToManager; a change made after joining does not by itself move
    // the behaviour.
    int order = 0;
    int calls = 0;
    bool logCalls = true;
    std::string label;
    std::function<void(TestBehaviour&)> onUpdate;
    std::function<void(TestBehaviour&)> onWillDestroy;
};

struct RecordedMessage
{
    // An instance identifier rather than a pointer, so a record can still be compared after its
    // receiver is gone.
    int32_t receiver;
    std::string message;
    int flags;
};

inline std::vector<RecordedMessage>& MessageLog()
{
    static std::vector<RecordedMessage> log;
    return log;
}

// A component with references (to a game object and to any object) and a value; it records
// the transform messages its game object receives.
class TestRecorder : public Component
{
public:
    static constexpr int kClassId = 10;
    static const char* GetClassStringStatic() { return "TestRecorder"; }
    TestRecorder(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base fields go first, and the order of these calls is the order of the fields for
        // writing and reading alike. A field added here takes part in all four transfers below.
        Component::Transfer(transfer);
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(asset, "m_Asset");
        transfer.Transfer(value, "m_Value");
    }

    PPtr<GameObject> target;
    PPtr<Object> asset;
    int32_t value = 0;
};

// A template can't be virtual, so these four overrides each pass their own transfer type to the
// one Transfer. They are inline because several sources include this header.
inline void TestRecorder::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
inline void TestRecorder::VirtualRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
inline void TestRecorder::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }
inline void TestRecorder::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }

// The camera of these tests: a behaviour with the camera's class identifier and name.
class TestCamera : public Behaviour
{
public:
    // Registered under the same identifier and name further down; the main camera lookup answers
    // objects of this class.
    static constexpr int kClassId = 20;
    static const char* GetClassStringStatic() { return "Camera"; }
    TestCamera(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

// The script component of these tests (the script behaviour class) with an execution order;
// it logs its wake-up after cloning as "A:<tag>" and after activation as "W:<tag>".
class TestScript : public Behaviour
{
public:
    static constexpr int kClassId = 114;
    static const char* GetClassStringStatic() { return "MovraBehaviour"; }
    TestScript(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    void OnAfterLoad(int mode) override
    {
        // The base step runs first. Modes other than 4 and 8, such as a plain load with 0, leave
        // no log entry.
        Behaviour::OnAfterLoad(mode);
        if (mode == 4)
            CallLog().push_back("A:" + std::to_string(tag));
        else if (mode == 8)
            CallLog().push_back("W:" + std::to_string(tag));
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Since the tag is transferred, a copy made this way carries it and logs the same number
        // as its source.
        Behaviour::Transfer(transfer);
        transfer.Transfer(order, "m_Order");
        transfer.Transfer(tag, "m_Tag");
    }

    int32_t order = 0;
    int32_t tag = 0;
};

inline void TestScript::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
inline void TestScript::VirtualRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
inline void TestScript::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }
inline void TestScript::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }

// The handler gets its receiver untyped, so it must be an Object for the cast to hold. The integer
// is read only when the message says it carries one; otherwise flags is -1, which looks the same
// as a message carrying -1.
inline void RecordMessage(void* receiver, int messageId, MessageData& data)
{
    Object* object = static_cast<Object*>(receiver);
    MessageLog().push_back(RecordedMessage{object->GetInstanceID(), GetMessageName(messageId),
                                           data.type == kMessageParameterInt ? data.data.intValue : -1});
}

inline void RegisterTestBehaviour()
{
    // The base class must be known before a class can name it as its parent, so this works in
    // whatever order the registrations run.
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(TestBehaviour::kClassId, Behaviour::kClassId, "TestBehaviour", sizeof(TestBehaviour),
                  &ProduceObjectOf<TestBehaviour>, false);
}

inline void RegisterTestRecorder()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(TestRecorder::kClassId, Component::kClassId, "TestRecorder", sizeof(TestRecorder),
                  &ProduceObjectOf<TestRecorder>, false);
}

inline void RegisterTestCamera()
{
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(TestCamera::kClassId, Behaviour::kClassId, "Camera", sizeof(TestCamera), &ProduceObjectOf<TestCamera>,
                  false);
}

inline void RegisterTestScript()
{
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(TestScript::kClassId, Behaviour::kClassId, "MovraBehaviour", sizeof(TestScript),
                  &ProduceObjectOf<TestScript>, false);
}

class SceneEnvironment : public ::testing::Environment
{
public:
    // The test framework calls this once before the first test. The order matters: the test
    // classes are added before RegisterAllClasses so that it includes them, and the message
    // handlers are in place before the dispatch tables are built from them.
    void SetUp() override
    {
        InitializeObjectSystem();
        RegisterSceneClasses();
        AddClassRegistration(TestBehaviour::kClassId, &RegisterTestBehaviour);
        AddClassRegistration(TestRecorder::kClassId, &RegisterTestRecorder);
        AddClassRegistration(TestCamera::kClassId, &RegisterTestCamera);
        AddClassRegistration(TestScript::kClassId, &RegisterTestScript);
        RegisterAllClasses();
        InitializeClasses();
        CreateMessageRegistry();
        InitializeManagerClassIds();
        CallClassInitCallbacks();
        CallClassPostInitCallbacks();
        for (const MessageIdentifier* message :
             {&kTransformChanged, &kTransformParentChanged, &kBeforeTransformParentChanged, &kTransformChildrenChanged})
            RegisterMessageHandler(TestRecorder::kClassId, *message, &RecordMessage, 0);
        BuildMessageDispatchTables();
    }
};

// An inline variable has one definition in the whole program, so the environment is added once
// however many sources include this header. The framework takes ownership of the object and
// deletes it.
inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new SceneEnvironment);

inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    // Messages are appended with nothing between them, so a test either clears the text before a
    // step or searches for its part.
    Captured() += VFormatString(format, args);
    return 0;
}

inline int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logs outlive a test because they are static; without this, entries from the previous
        // test would be compared in the next.
        Captured().clear();
        CallLog().clear();
        MessageLog().clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
        {
            // Looked up again by identifier, since the test may have destroyed the object itself,
            // or it may have gone along with its parent.
            Object* object = FindObjectByInstanceId(id);
            if (object == nullptr)
                continue;
            // Game objects take their components with them. A component still attached is
            // therefore left to its game object, and only loose components and other objects, such
            // as managers, are freed directly.
            if (object->GetClassID() == GameObject::kClassId)
                DestroyObjectImmediately(object, true);
            else if (!IsDerivedFrom(object->GetClassID(), Component::kClassId) ||
                     static_cast<Component*>(object)->GetGameObject() == nullptr)
                DestroyObjectNoChecks(object);
        }
        // A second round frees what the first left alone, for instance a tracked component
        // attached to a game object that was not tracked.
        for (int32_t id : m_Made)
        {
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        }
        // Removed last, so anything printed during the clean-up is still captured instead of
        // reaching the console.
        SetConsoleOutputHook(nullptr);
    }

    // A new active game object with a transform, under parent when given (local values kept).
    GameObject* NewGameObject(const std::string& name, Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // Tracked before it gets a parent, so it is cleaned up even if the test ends early.
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent)
            GetTransformOf(gameObject)->SetParent(parent, kLocalPositionStays);
        return gameObject;
    }
    Transform* NewTransform(const std::string& name, Transform* parent = nullptr)
    {
        return GetTransformOf(NewGameObject(name, parent));
    }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error);
        // A refusal marks the test as failed but does not stop it, and the caller then gets null.
        EXPECT_EQ(error, "");
        return static_cast<T*>(component);
    }
    template <class T = Object>
    T* Make(int classId)
    {
        // The class identifier must belong to T or a class derived from it, because the cast below
        // doesn't check. If nothing is produced, nothing is tracked and null comes back.
        Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        if (object)
            m_Made.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // For objects a test got in some other way and wants cleaned up; the pointer must not be null.
    void Track(Object* object) { m_Made.push_back(object->GetInstanceID()); }
    std::string Output() const { return Captured(); }

    // Never emptied, because the framework makes a new fixture for each test.
    std::vector<int32_t> m_Made;
};
}
