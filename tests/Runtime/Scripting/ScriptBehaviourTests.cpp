// Script behaviours under the real player loop with an injected clock: lifecycle,
// method cache and its messages, engine messages, calls by name, coroutines and
// delayed calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gc/gc.h>

#include "base/Logging.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerScene.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/IMGUI/GUIReceivers.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace
{
// One ordered log for all the scripts below. Each script method adds its name, and the tests
// compare the joined text, so both the set of calls and their order are checked. Calls and Steps
// empty it when they read it.
std::vector<std::string> g_Calls;
void Record(const std::string& call) { g_Calls.push_back(call); }

// The engine image's yield instructions and handles, as the engine library has them.
struct WaitForSecondsObject : tressel::Object
{
    float m_Seconds;
};
struct WaitForFixedUpdateObject : tressel::Object
{
};
struct WaitForEndOfFrameObject : tressel::Object
{
};
struct CoroutineObject : tressel::Object
{
    // Points to the NativeCoroutine behind the handle. The class registers no finalizer, so a test
    // that counts records has to let go of them itself through ReleaseHandle or
    // ReleaseManagedCoroutine.
    void* m_Ptr;
};
struct AsyncOperationObject : tressel::Object
{
    // Filled in by the test with an AsyncOperation it created and later releases; this object does
    // nothing to free it.
    void* m_Ptr;
};
struct SetupCoroutineObject : tressel::Object
{
    // Receives the calls whose argument can't be converted directly. It only records the name and
    // whether an argument came along, and doesn't call the target's method, so the log shows which
    // way a call went.
    static tressel::Object* InvokeMember(tressel::Object* target, tressel::String* name, tressel::Object* argument)
    {
        Record("InvokeMember " + tressel::StringToUtf8(name) + (argument ? " with argument" : ""));
        (void)target;
        return nullptr;
    }
};

const char* const kEngine = "MovraEngine.dll";
ClassDef<WaitForSecondsObject> s_WaitForSeconds(kEngine, "MovraEngine", "WaitForSeconds",
                                                [](ClassBuilder<WaitForSecondsObject>& c) {
    c.Field("m_Seconds", &WaitForSecondsObject::m_Seconds);
});
ClassDef<WaitForFixedUpdateObject> s_WaitForFixedUpdate(kEngine, "MovraEngine", "WaitForFixedUpdate");
ClassDef<WaitForEndOfFrameObject> s_WaitForEndOfFrame(kEngine, "MovraEngine", "WaitForEndOfFrame");
ClassDef<CoroutineObject> s_Coroutine(kEngine, "MovraEngine", "Coroutine", [](ClassBuilder<CoroutineObject>& c) {
    c.Field("m_Ptr", &CoroutineObject::m_Ptr);
});
ClassDef<AsyncOperationObject> s_AsyncOperation(kEngine, "MovraEngine", "AsyncOperation",
                                                [](ClassBuilder<AsyncOperationObject>& c) {
    c.Field("m_Ptr", &AsyncOperationObject::m_Ptr);
});
ClassDef<SetupCoroutineObject> s_SetupCoroutine(kEngine, "MovraEngine", "SetupCoroutine",
                                                [](ClassBuilder<SetupCoroutineObject>& c) {
    c.Method<&SetupCoroutineObject::InvokeMember>("InvokeMember");
});

// T needs a ClassDef, since the class to allocate is looked up from the C++ type.
template <class T>
T* New()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

MovraBehaviour* Native(tressel::Object* instance)
{
    return static_cast<MovraBehaviour*>(ScriptApi::GetCachedNativePtr(instance));
}

// An enumerator that yields the values its test hands it, one per step, recording
// each step with the frame it ran in.
struct ScriptedRoutine : tressel::Object
{
    tressel::ArrayOf<tressel::Object*>* values;
    int32_t index;
    tressel::Object* current;
    int32_t tag;

    // Shared by all routines, which are told apart by their tag. The tests assign lambdas that
    // capture their own locals by reference, so the locals have to outlive the steps, and SetUp
    // clears it before the next test.
    static inline std::function<tressel::Object*(int32_t tag, int32_t step)> s_Next;
    // Counts every MoveNext of every routine, including the one that ends it.
    static inline int s_Steps = 0;

    bool MoveNext()
    {
        ++s_Steps;
        Record("step " + std::to_string(tag) + "." + std::to_string(index));
        // Without a source of values the routine ends on its first step, still recorded as step 0.
        // The tests that only care that a coroutine was started rely on this.
        if (!s_Next)
            return false;
        // The source gets the old index and the log above shows the same number. A routine with
        // tag 2 that yields once logs "step 2.0", then "step 2.1" when it is resumed and finishes.
        current = s_Next(tag, index++);
        // The address 1 marks the end. It is the value of kDone, which is declared further down.
        // The comma expression clears current before returning false, so get_Current can't hand
        // the marker to code that would treat it as an object.
        return current != reinterpret_cast<tressel::Object*>(1) ? true : (current = nullptr, false);
    }
    tressel::Object* get_Current() { return current; }
    void Reset() {}
};
ClassDef<ScriptedRoutine> s_ScriptedRoutine(kTestImage, "Tests", "ScriptedRoutine", [](ClassBuilder<ScriptedRoutine>& c) {
    // The C++ struct doesn't derive from IEnumerator; the interface exists only through this
    // registration and the three virtual methods below. That is why routines are turned into
    // IEnumerator pointers with reinterpret_cast.
    c.Implements<tressel::IEnumerator>();
    c.Field("current", &ScriptedRoutine::current);
    c.Virtual<&ScriptedRoutine::MoveNext>("MoveNext");
    c.Virtual<&ScriptedRoutine::get_Current>("get_Current");
    c.Virtual<&ScriptedRoutine::Reset>("Reset");
});
// Ends a routine when s_Next returns it. Null can't serve for that, as a routine may yield null
// and go on. It is no object and must not be dereferenced.
tressel::Object* const kDone = reinterpret_cast<tressel::Object*>(1);

ScriptedRoutine* NewRoutine(int32_t tag)
{
    // Only the tag is set. The index is taken to start at 0 because a new object's memory is
    // zeroed, and the step numbers in the expected logs depend on that.
    ScriptedRoutine* routine = New<ScriptedRoutine>();
    routine->tag = tag;
    return routine;
}

// The lifecycle script; its switches are set by each test.
struct Life : EngineMovraBehaviour
{
    static inline bool s_ThrowInAwake = false;
    static inline bool s_DestroyInAwake = false;

    void Awake()
    {
        // Recorded before either switch acts, so the call is in the log even when Awake throws or
        // destroys its behaviour. The raise leaves the method, so with both switches set only the
        // exception happens.
        Record("Awake");
        if (s_ThrowInAwake)
            tressel::RaiseException("System", "InvalidOperationException", "awake failed");
        if (s_DestroyInAwake)
            DestroyObjectImmediately(Native(this));
    }
    void OnEnable() { Record("OnEnable"); }
    void Start() { Record("Start"); }
    void Update() { Record("Update"); }
    void LateUpdate() { Record("LateUpdate"); }
    void OnDisable() { Record("OnDisable"); }
    void OnDestroy() { Record("OnDestroy"); }
    void Greet() { Record("Greet"); }
    // Takes a double so that calls by name have something to convert: a boxed float or integer is
    // widened, and std::to_string prints six decimals, as in "Named 4.000000".
    void Named(double value) { Record("Named " + std::to_string(value)); }
    void Text(tressel::String* text) { Record("Text " + tressel::StringToUtf8(text)); }
    // Started by name in the stop test. Each call makes a new routine with tag 7, so two starts
    // give two separate coroutines of one name.
    tressel::IEnumerator* Pulse() { return reinterpret_cast<tressel::IEnumerator*>(NewRoutine(7)); }
    void OnBecameVisible() { Record("OnBecameVisible"); }
    void OnLevelWasLoaded(int32_t level) { Record("OnLevelWasLoaded " + std::to_string(level)); }
    void OnPreCull() { Record("OnPreCull"); }
    void Boom()
    {
        Record("Boom");
        // The native behaviour is destroyed while its own method runs, so nothing may touch it
        // after this line.
        DestroyObjectImmediately(Native(this)->GetGameObject());
    }
};
// Declares no methods of its own, so whatever a search or a call finds on it was reached through
// Life. The second argument of its ClassDef names the managed base.
struct DerivedLife : Life
{
};
ClassDef<Life, EngineMovraBehaviour> s_Life(kTestImage, "Tests", "Life", [](ClassBuilder<Life>& c) {
    c.Method<&Life::Awake>("Awake");
    c.Method<&Life::OnEnable>("OnEnable");
    c.Method<&Life::Start>("Start");
    c.Method<&Life::Update>("Update");
    c.Method<&Life::LateUpdate>("LateUpdate");
    c.Method<&Life::OnDisable>("OnDisable");
    c.Method<&Life::OnDestroy>("OnDestroy");
    c.Method<&Life::Greet>("Greet");
    c.Method<&Life::Named>("Named");
    c.Method<&Life::Text>("Text");
    c.Method<&Life::Pulse>("Pulse");
    c.Method<&Life::OnBecameVisible>("OnBecameVisible");
    c.Method<&Life::OnLevelWasLoaded>("OnLevelWasLoaded");
    c.Method<&Life::OnPreCull>("OnPreCull");
    c.Method<&Life::Boom>("Boom");
});
ClassDef<DerivedLife, Life> s_DerivedLife(kTestImage, "Tests", "DerivedLife");

struct Drawn : EngineMovraBehaviour
{
    // SetUp resets only the switches of Life, so the test that uses this one has to put it back
    // itself.
    static inline bool s_ThrowInGUI = false;
    void Start() { Record("Start"); }
    void OnGUI()
    {
        Record("OnGUI");
        if (s_ThrowInGUI)
            tressel::RaiseException("System", "InvalidOperationException", "gui failed");
    }
    void OnRenderObject() { Record("OnRenderObject"); }
};
ClassDef<Drawn, EngineMovraBehaviour> s_Drawn(kTestImage, "Tests", "Drawn", [](ClassBuilder<Drawn>& c) {
    c.Method<&Drawn::Start>("Start");
    c.Method<&Drawn::OnGUI>("OnGUI");
    c.Method<&Drawn::OnRenderObject>("OnRenderObject");
});

// An image effect whose OnDisable reports how many image effects its camera still holds
// and may destroy its own game object.
struct EngineRenderTexture : EngineObject
{
};
// Gives the parameters of OnRenderImage a managed class, without which the signature could not be
// described.
ClassDef<EngineRenderTexture, EngineObject> s_RenderTexture(kEngine, "MovraEngine", "RenderTexture");
struct Filtered : EngineMovraBehaviour
{
    static inline bool s_DestroyInDisable = false;
    void OnRenderImage(EngineRenderTexture*, EngineRenderTexture*) { Record("OnRenderImage"); }
    void OnDisable()
    {
        // Reads the shared list in the middle of disabling. The number shows whether the entry of
        // this behaviour was removed before the call or is still in the list.
        Record("OnDisable effects=" + std::to_string(GetRenderObjectCallbacks().imageEffects.size()));
        if (s_DestroyInDisable)
            DestroyObjectImmediately(Native(this)->GetGameObject());
    }
};
ClassDef<Filtered, EngineMovraBehaviour> s_Filtered(kTestImage, "Tests", "Filtered", [](ClassBuilder<Filtered>& c) {
    c.Method<&Filtered::OnRenderImage>("OnRenderImage");
    c.Method<&Filtered::OnDisable>("OnDisable");
});

// The camera the image-effect tests put beside a script (the camera's class identifier).
class FilterCamera : public Behaviour
{
public:
    static constexpr int kClassId = 20;
    static const char* GetClassStringStatic() { return "Camera"; }
    FilterCamera(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

// Main and a Start that returns an enumerator.
struct MainAndCoroutineStart : EngineMovraBehaviour
{
    void Main() { Record("Main"); }
    // Returning an enumerator makes this a coroutine start. The routine has tag 1, so its first
    // step shows as "step 1.0" directly after "Start".
    tressel::IEnumerator* Start()
    {
        Record("Start");
        return reinterpret_cast<tressel::IEnumerator*>(NewRoutine(1));
    }
};
ClassDef<MainAndCoroutineStart, EngineMovraBehaviour> s_MainAndCoroutineStart(
    kTestImage, "Tests", "MainAndCoroutineStart", [](ClassBuilder<MainAndCoroutineStart>& c) {
        c.Method<&MainAndCoroutineStart::Main>("Main");
        c.Method<&MainAndCoroutineStart::Start>("Start");
    });

// Signatures the cache refuses, each with its message.
struct BadSignatures : EngineMovraBehaviour
{
    // The bodies are empty because only the signatures matter: each method is judged when the
    // cache of the class is built. OnCollisionExit is the exception, a valid signature that shows
    // the check doesn't refuse everything.
    void Update(int32_t) {}
    tressel::IEnumerator* LateUpdate() { return nullptr; }
    void Start(int32_t) {}
    void OnRenderImage(tressel::Object*) {}
    void OnCollisionEnter(tressel::Object*, tressel::Object*) {}
    void OnBecameVisible(int32_t) {}
    void OnApplicationPause(float) {}
    void OnCollisionExit(tressel::Object*) {}
};
ClassDef<BadSignatures, EngineMovraBehaviour> s_BadSignatures(kTestImage, "Tests", "BadSignatures",
                                                              [](ClassBuilder<BadSignatures>& c) {
    c.Method<&BadSignatures::Update>("Update");
    c.Method<&BadSignatures::LateUpdate>("LateUpdate");
    c.Method<&BadSignatures::Start>("Start");
    c.Method<&BadSignatures::OnRenderImage>("OnRenderImage");
    c.Method<&BadSignatures::OnCollisionEnter>("OnCollisionEnter");
    c.Method<&BadSignatures::OnBecameVisible>("OnBecameVisible");
    c.Method<&BadSignatures::OnApplicationPause>("OnApplicationPause");
    c.Method<&BadSignatures::OnCollisionExit>("OnCollisionExit");
});

// Two class keys with one MurmurHash2 value (found by
// tests/Runtime/Scripting/script_cache_keys.py --search "ScriptingTests.dll:Tests:Collide").
struct Collide1430 : EngineMovraBehaviour
{
    // This class implements Update and the other one LateUpdate. If one were given the method
    // record of the other, the expected call would be missing from the log.
    void Update() { Record("Collide1430.Update"); }
};
struct Collide44896 : EngineMovraBehaviour
{
    void LateUpdate() { Record("Collide44896.LateUpdate"); }
};
ClassDef<Collide1430, EngineMovraBehaviour> s_Collide1430(kTestImage, "Tests", "Collide1430",
                                                          [](ClassBuilder<Collide1430>& c) {
    c.Method<&Collide1430::Update>("Update");
});
ClassDef<Collide44896, EngineMovraBehaviour> s_Collide44896(kTestImage, "Tests", "Collide44896",
                                                            [](ClassBuilder<Collide44896>& c) {
    c.Method<&Collide44896::LateUpdate>("LateUpdate");
});

struct AbstractScript : EngineMovraBehaviour
{
};
struct GlobalScript : EngineMovraBehaviour
{
};
struct LifeAsset : EngineScriptableObject
{
    void Awake() { Record("Awake"); }
    void OnEnable() { Record("OnEnable"); }
    // Present so that a frame can show that an asset of this kind isn't called in the update pass.
    void Update() { Record("Update"); }
    void OnDisable() { Record("OnDisable"); }
    void OnDestroy() { Record("OnDestroy"); }
};
ClassDef<LifeAsset, EngineScriptableObject> s_LifeAsset(kTestImage, "Tests", "LifeAsset", [](ClassBuilder<LifeAsset>& c) {
    c.Method<&LifeAsset::Awake>("Awake");
    c.Method<&LifeAsset::OnEnable>("OnEnable");
    c.Method<&LifeAsset::Update>("Update");
    c.Method<&LifeAsset::OnDisable>("OnDisable");
    c.Method<&LifeAsset::OnDestroy>("OnDestroy");
});
// The namespace is empty, so the full class name has to come out without a leading dot.
ClassDef<GlobalScript, EngineMovraBehaviour> s_GlobalScript(kTestImage, "", "GlobalScript");
// The C++ struct is an ordinary one; these flags alone make the managed class abstract.
ClassDef<AbstractScript, EngineMovraBehaviour> s_AbstractScript(kTestImage, "Tests", "AbstractScript", nullptr,
                                                                tressel::kTypePublic | tressel::kTypeAbstract);

// Seconds on the injected clock. Only Frame moves it forward, so the number of frames decides how
// much time passes, however long a test really takes.
double g_NowScriptBehaviour = 0.0;
double FakeClock() { return g_NowScriptBehaviour; }

class ScriptBehaviourTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        InstallSceneModule();
        // The clock is replaced and set to zero before the managers are created or reset, so
        // neither real time nor the time of an earlier test gets into their first reading.
        SetMonotonicClock(&FakeClock);
        g_NowScriptBehaviour = 0.0;
        // Created only when the table has none. A manager that is already there is used again,
        // which is why its time is reset below.
        if (GetTimeManagerPtr() == nullptr)
            SetManagerInTable(kTimeManager, ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault));
        if (GetDelayedCallManagerPtr() == nullptr)
            SetManagerInTable(kDelayedCallManager,
                              ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        GetTimeManagerPtr()->ResetTime();
        // Two fixed steps in every frame of 1/60 s.
        GetTimeManagerPtr()->SetFixedDeltaTime(1.0f / 120.0f);
        g_Calls.clear();
        // The switches are static and would carry over from the test before.
        Life::s_ThrowInAwake = false;
        Life::s_DestroyInAwake = false;
        ScriptedRoutine::s_Next = nullptr;
        ScriptedRoutine::s_Steps = 0;
    }
    void TearDown() override
    {
        // Destroying the objects runs OnDisable and OnDestroy in their scripts, so it comes first,
        // while the clock and the scripting set up by the base fixture are still in place.
        DestroyAll();
        SetMonotonicClock(nullptr);
        ScriptingTest::TearDown();
    }

public:
    // A game object with a script behaviour of the class (awake as a new component is).
    MovraBehaviour* Make(tressel::Class* klass, bool active = true)
    {
        GameObject* gameObject = CreateGameObject("Scripted", "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        // The ID is kept beside the pointer because a test or a script may destroy the object
        // first. DestroyAll can then look up the ID without touching a stale pointer.
        m_GameObjectIDs[gameObject] = gameObject->GetInstanceID();
        // Deactivated before the behaviour is added, so Awake doesn't run until the test activates
        // the object.
        if (!active)
            gameObject->Deactivate(0);
        MovraBehaviour* behaviour =
            static_cast<MovraBehaviour*>(AddComponentToGameObject(*gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
        // On an active object Awake and OnEnable have run when this returns, and Start waits for a
        // frame. If Awake destroyed the behaviour, the returned pointer is stale and must not be
        // used.
        behaviour->CreateScriptInstance(klass, nullptr);
        return behaviour;
    }

    // One frame of 1/60 s.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the loop runs, so the frame already sees its new time: after
            // Frame(6) from zero it reads about 0.1.
            g_NowScriptBehaviour += 1.0 / 60.0;
            PlayerLoop(true, true, nullptr);
        }
    }

protected:
    std::string Calls()
    {
        std::string text;
        for (const std::string& call : g_Calls)
            text += (text.empty() ? "" : ",") + call;
        // Reading empties the log. Tests therefore also call this and ignore the result, to drop
        // what the preparation recorded.
        g_Calls.clear();
        return text;
    }

public:
    void DestroyAll()
    {
        // The pointer serves only as a key until the lookup by ID shows that the object still
        // exists. Both containers are emptied, so calling this again, as TearDown does, has no
        // effect.
        for (GameObject* gameObject : m_GameObjects)
            if (FindObjectByInstanceId(m_GameObjectIDs[gameObject]) != nullptr)
                DestroyObjectImmediately(gameObject);
        m_GameObjects.clear();
        m_GameObjectIDs.clear();
    }

protected:
    // The coroutine steps of the calls so far, leaving the rest.
    std::string Steps()
    {
        std::string text;
        for (const std::string& call : g_Calls)
            if (call.rfind("step", 0) == 0)
                text += (text.empty() ? "" : ",") + call;
        // Everything is cleared, not just the steps: Update and LateUpdate calls recorded in
        // between are gone after this, and a following Calls won't show them.
        g_Calls.clear();
        return text;
    }

    std::vector<GameObject*> m_GameObjects;
    std::map<GameObject*, int32_t> m_GameObjectIDs;
};

tressel::Class* LifeClass() { return tressel::ClassOf<Life>(); }

// What a managed Coroutine's finalizer does.
void ReleaseHandle(ScriptingObjectPtr handle)
{
    // A coroutine that finishes within its start gives no handle, so null is accepted. Each handle
    // may be passed here once, as its reference is given up.
    if (handle != nullptr)
        ReleaseManagedCoroutine(static_cast<NativeCoroutine*>(static_cast<CoroutineObject*>(handle)->m_Ptr));
}
} // namespace

TEST_F(ScriptBehaviourTest, LifecycleScenariosGiveTheirCallSequences)
{
    struct Scenario
    {
        const char* name;
        // The behaviour is passed back through the reference, and a scenario that destroys it sets
        // it to null.
        std::function<void(ScriptBehaviourTest&, MovraBehaviour*&)> run;
        const char* calls;
    };
    const Scenario scenarios[] = {
        {"awake and enable at creation, start before the first update",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             b = t.Make(LifeClass());
             t.Frame(2);
         },
         "Awake,OnEnable,Start,Update,LateUpdate,Update,LateUpdate"},
        {"disabled before the start call: start waits for enabling and runs once",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // Disabled before any frame, so the first frame calls nothing. After enabling, the
             // next frame runs Start and the updates. The second disable and enable add OnDisable
             // and OnEnable but no further Start.
             b = t.Make(LifeClass());
             b->SetEnabled(false);
             t.Frame();
             b->SetEnabled(true);
             t.Frame();
             b->SetEnabled(false);
             b->SetEnabled(true);
             t.Frame();
         },
         "Awake,OnEnable,OnDisable,OnEnable,Start,Update,LateUpdate,OnDisable,OnEnable,Update,LateUpdate"},
        {"awake that throws disables the behaviour",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // OnEnable is missing from the expected calls although OnDisable is there: the
             // exception stops the enabling, and the behaviour is then switched off. Two frames
             // add nothing.
             Life::s_ThrowInAwake = true;
             b = t.Make(LifeClass());
             t.Frame(2);
             EXPECT_FALSE(b->GetEnabled());
         },
         "Awake,OnDisable"},
        {"a behaviour that destroys itself in awake gets nothing more",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // The result of Make is dropped on purpose, as the behaviour no longer exists when
             // Make returns.
             Life::s_DestroyInAwake = true;
             t.Make(LifeClass());
             t.Frame();
             b = nullptr;
         },
         "Awake,OnDisable,OnDestroy"},
        {"an inactive game object: nothing until it activates",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // The frame before the activation records nothing, not even Awake. Activate brings
             // Awake and OnEnable, and the next frame brings Start and the updates.
             b = t.Make(LifeClass(), false);
             t.Frame();
             b->GetGameObject()->Activate();
             t.Frame();
         },
         "Awake,OnEnable,Start,Update,LateUpdate"},
        {"destruction disables, then destroys",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // Only the behaviour is destroyed and its game object stays. The frame afterwards
             // checks that the loop no longer calls it.
             b = t.Make(LifeClass());
             t.Frame();
             DestroyObjectImmediately(b);
             b = nullptr;
             t.Frame();
         },
         "Awake,OnEnable,Start,Update,LateUpdate,OnDisable,OnDestroy"},
        {"main runs before a start that is a coroutine",
         [](ScriptBehaviourTest& t, MovraBehaviour*& b)
         {
             // No s_Next is set, so the routine returned by Start ends on its first step, which
             // runs as part of starting it.
             b = t.Make(tressel::ClassOf<MainAndCoroutineStart>());
             t.Frame();
         },
         "Main,Start,step 1.0"},
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // Earlier scenarios turn these on, so they are reset for each one.
        Life::s_ThrowInAwake = false;
        Life::s_DestroyInAwake = false;
        g_Calls.clear();
        MovraBehaviour* behaviour = nullptr;
        scenario.run(*this, behaviour);
        // Compared before DestroyAll, because destroying what is left records OnDisable and
        // OnDestroy as well. The log is cleared again after that for the same reason.
        EXPECT_EQ(Calls(), scenario.calls);
        DestroyAll();
        g_Calls.clear();
    }
}

TEST_F(ScriptBehaviourTest, CoroutineStartTableSlotsAndStartCalledOnce)
{
    MovraBehaviour* behaviour = Make(tressel::ClassOf<MainAndCoroutineStart>());
    // A Start that returns an enumerator fills the coroutine slot and leaves the plain one empty,
    // so it can't be called both ways. Main sits in its coroutine slot although it returns
    // nothing.
    EXPECT_FALSE(behaviour->GetMethod(kStart));
    EXPECT_TRUE(behaviour->GetMethod(kCoroutineStart));
    EXPECT_TRUE(behaviour->GetMethod(kCoroutineMain));
    // Three frames, yet the log holds a single Start: the start step belongs to the first frame
    // alone.
    Frame(3);
    EXPECT_EQ(Calls(), "Main,Start,step 1.0");
    EXPECT_TRUE(behaviour->IsStartCalled());
}

TEST_F(ScriptBehaviourTest, SignatureErrorsAreLoggedWithTheirTextsAndTheMethodsLeftOut)
{
    // Cleared before Make, since the messages are logged while the script instance and its method
    // cache are made there.
    ClearConsole();
    MovraBehaviour* behaviour = Make(tressel::ClassOf<BadSignatures>());
    const char* const expected[] = {
        "Script error (BadSignatures): Update() can not take parameters.",
        "Script error (BadSignatures): LateUpdate() can not be a coroutine.",
        "Script error (BadSignatures): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will "
        "be ignored.",
        "Script error: OnCollisionEnter\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.",
    };
    const std::string console = Console();
    for (const char* text : expected)
        EXPECT_NE(console.find(text), std::string::npos) << text << "\n--- console:\n" << console;
    // Start with a parameter is refused for both of its entries.
    const std::string start = "Script error (BadSignatures): Start() can not take parameters.";
    // The same text must appear twice, once for the plain and once for the coroutine entry. The
    // second search begins one character after the first hit, so it can't find that hit again.
    const size_t first = console.find(start);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(console.find(start, first + 1), std::string::npos);
    // A message with a System.Object parameter is accepted.
    EXPECT_EQ(console.find("OnCollisionExit"), std::string::npos);
    // Being refused means that the slot stays empty, not only that a message is logged. The frame
    // below then has nothing to call.
    for (int index : {kUpdate, kLateUpdate, kStart, kCoroutineStart, kRenderImageFilter})
        EXPECT_FALSE(behaviour->GetMethod(index)) << index;
    Frame();
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScriptBehaviourTest, CacheIsSharedPerClassCountedAndFreedWithItsLastUser)
{
    MovraBehaviour* first = Make(LifeClass());
    MovraBehaviour* second = Make(LifeClass());
    MovraScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, second->GetScriptCache());
    // The table has one slot for each fixed script method, followed by one for each message in the
    // registry, so its size follows the number of registered messages.
    EXPECT_EQ(cache->methods.size(), static_cast<size_t>(kScriptMethodCount + GetMessageRegistry()->GetMessageCount()));
    // Copied because the cache may be freed with its last user, after which the hash can't be read
    // from it. The last lookup therefore uses this copy and the class.
    const int32_t hash = cache->hash;
    // Other holders, such as a script asset of the class, may be counted too, so the test checks
    // the change by one and not a fixed number.
    const int users = cache->GetRefCount();
    DestroyObjectImmediately(first->GetGameObject());
    EXPECT_EQ(cache->GetRefCount(), users - 1);
    EXPECT_EQ(Manager()->FindScriptCache(hash, LifeClass()), cache);
    DestroyObjectImmediately(second->GetGameObject());
    // Any script asset made for the class still holds it; without one it is gone.
    if (Manager()->FindScriptForClass(LifeClass()) == nullptr)
    {
        EXPECT_EQ(Manager()->FindScriptCache(hash, LifeClass()), nullptr);
    }
}

TEST_F(ScriptBehaviourTest, ClassesWithOneKeyHashGetTheirOwnRecords)
{
    const std::string keyA = ScriptClassKey(tressel::ClassOf<Collide1430>());
    const std::string keyB = ScriptClassKey(tressel::ClassOf<Collide44896>());
    EXPECT_EQ(keyA, "ScriptingTests.dll:Tests:Collide1430");
    // An assertion, because the rest proves nothing unless the two hashes really are equal.
    ASSERT_EQ(ScriptClassKeyHash(keyA), ScriptClassKeyHash(keyB));

    MovraBehaviour* a = Make(tressel::ClassOf<Collide1430>());
    MovraBehaviour* b = Make(tressel::ClassOf<Collide44896>());
    // With equal hashes, a lookup has to compare the class as well, or the second behaviour would
    // get the record of the first. The frame then shows each class called through its own method.
    ASSERT_NE(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(a->GetScriptClass(), tressel::ClassOf<Collide1430>());
    EXPECT_EQ(b->GetScriptClass(), tressel::ClassOf<Collide44896>());
    Frame();
    EXPECT_EQ(Calls(), "Collide1430.Update,Collide44896.LateUpdate");
}

TEST_F(ScriptBehaviourTest, KeyHashesAgreeWithTheIndependentPythonHash)
{
    const char* const keys[] = {"ScriptingTests.dll:Tests:Life", "ClassNotFound", "Game.dll:Demo:DemoPlayer",
                                "ScriptingTests.dll:Tests:Collide1430", "a", "ab", "abc", ""};
    // The path is relative, so the test has to run from the directory that holds tests/. Each key
    // is put in single quotes, which lets the empty key through as an argument but rules out keys
    // that contain a quote.
    std::string command = "python3 tests/Runtime/Scripting/script_cache_keys.py";
    for (const char* key : keys)
        command += std::string(" '") + key + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run python3 for the independent hash";
    char line[512];
    std::vector<std::string> lines;
    // The output is read to its end before pclose, which waits for the script and returns its exit
    // status.
    while (fgets(line, sizeof(line), pipe) != nullptr)
        lines.emplace_back(line);
    ASSERT_EQ(pclose(pipe), 0) << "python3 tests/Runtime/Scripting/script_cache_keys.py failed";
    // One line is expected for each key, in the order given. The index below pairs them, so a
    // missing line would shift the rest.
    ASSERT_EQ(lines.size(), std::size(keys));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The script's value is read as an unsigned number and the engine's hash is cast to the
        // same type, so hashes with the top bit set compare equal.
        const uint32_t expected = static_cast<uint32_t>(std::stoul(lines[i]));
        EXPECT_EQ(static_cast<uint32_t>(ScriptClassKeyHash(keys[i])), expected) << keys[i];
    }
}

TEST_F(ScriptBehaviourTest, InvalidScriptClassesGetTheirKindMessageAndNoInstance)
{
    struct Case
    {
        tressel::Class* klass;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {tressel::ClassOf<tressel::String>(), kScriptKindNotDerived,
         "The class named 'System.String' is not derived from MovraBehaviour or ScriptableObject!"},
        {tressel::ClassOf<AbstractScript>(), kScriptKindAbstract,
         "The class named 'Tests.AbstractScript' is abstract. The script class can't be abstract!"},
        {tressel::ClassOf<tressel::List<tressel::Object*>>(), kScriptKindGeneric, "is generic"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // An asset is made even for a class that can't be used as a script; its kind says what is
        // wrong with the class.
        MovraScript* script = CreateMovraScriptObject(c.klass);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetScriptType(), c.kind);
        // Destroyed before Make, because a behaviour takes a live script asset of its class if
        // there is one. The console is cleared too, so the message checked below has to come from
        // the behaviour.
        DestroyObjectImmediately(script);
        ClearConsole();
        MovraBehaviour* behaviour = Make(c.klass);
        // The component itself exists and reports its kind; only the managed instance is missing.
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(behaviour->GetScriptKind(), c.kind);
        EXPECT_TRUE(ConsoleContains(c.message)) << Console();
    }
}

TEST_F(ScriptBehaviourTest, EngineMessagesReachScriptsWithTheirArguments)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Frame();
    // Drops the calls of the first frame, so the comparison at the end covers only the messages
    // sent here.
    Calls();
    const MessageRegistry* registry = GetMessageRegistry();
    MessageData none;
    const int visible = registry->FindMessageId("OnBecameVisible");
    ASSERT_TRUE(MovraBehaviour::CanHandleNotifyMessage(behaviour, visible, none));
    MovraBehaviour::HandleNotifyMessage(behaviour, visible, none);
    MessageData level = MessageData::Int(3);
    MovraBehaviour::HandleNotifyMessage(behaviour, registry->FindMessageId("OnLevelWasLoaded"), level);
    // Messages with option bit 2 skip disabled behaviours.
    behaviour->SetEnabled(false);
    MovraBehaviour::HandleNotifyMessage(behaviour, registry->FindMessageId("OnPreCull"), none);
    behaviour->SetEnabled(true);
    MovraBehaviour::HandleNotifyMessage(behaviour, registry->FindMessageId("OnPreCull"), none);
    // Life has no OnBecameInvisible, so the behaviour reports that it can't take the message.
    EXPECT_FALSE(MovraBehaviour::CanHandleNotifyMessage(behaviour, registry->FindMessageId("OnBecameInvisible"), none));
    // OnPreCull was sent twice and is listed once. Had the first one been delivered, it would
    // stand between OnDisable and OnEnable.
    EXPECT_EQ(Calls(), "OnBecameVisible,OnLevelWasLoaded 3,OnDisable,OnEnable,OnPreCull");
}

TEST_F(ScriptBehaviourTest, CallsByNameConvertTheirArgument)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Calls();
    ScriptingExceptionPtr exception = nullptr;
    // Box takes the address of the value, so the number needs a variable to stand in.
    float single = 1.5f;
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Named"), tressel::Box(tressel::ClassOf<float>(), &single),
                                      &exception);
    int32_t whole = 4;
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Named"), tressel::Box(tressel::ClassOf<int32_t>(), &whole),
                                      &exception);
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Text"), ScriptApi::NewString("hi"), &exception);
    // A string for a double goes through SetupCoroutine.InvokeMember.
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Named"), ScriptApi::NewString("x"), &exception);
    // Wrong counts are refused with their messages.
    ClearConsole();
    // Too many arguments are harmless: Greet runs and the string is ignored. Null for Named on the
    // next line is different, as a required argument is missing; the call is refused, logged and
    // absent from the calls.
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Greet"), ScriptApi::NewString("x"), &exception);
    behaviour->CallMethodWithArgument(behaviour->FindMethod("Named"), nullptr, &exception);
    // A method without parameters ignores a given argument.
    EXPECT_EQ(Calls(), "Named 1.500000,Named 4.000000,Text hi,InvokeMember Named with argument,Greet");
    const std::string console = Console();
    EXPECT_NE(console.find("Failed to call function Named of class Life\nCalling function Named with no parameters but "
                           "the function requires 1."),
              std::string::npos)
        << console;
    // This form passes no argument. It returns true for Greet, and false both for a method that
    // needs a parameter and for a name the class doesn't have.
    EXPECT_TRUE(behaviour->CallMethodByName("Greet"));
    EXPECT_FALSE(behaviour->CallMethodByName("Named"));
    EXPECT_FALSE(behaviour->CallMethodByName("Nothing"));
    EXPECT_EQ(Calls(), "Greet");
}

TEST_F(ScriptBehaviourTest, YieldValuesDecideThePassOfResumption)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    // Gets Start out of the way, so only updates and steps are recorded later.
    Frame();
    struct Case
    {
        const char* name;
        std::function<tressel::Object*()> value;
        int framesUntilResumed;
    };
    const Case cases[] = {
        {"null", [] { return nullptr; }, 1},
        {"WaitForSeconds 0.09 of game time", []
         {
             WaitForSecondsObject* wait = New<WaitForSecondsObject>();
             // Five frames come to 0.083 seconds, short of 0.09, and six to 0.1, so the routine
             // resumes in the sixth frame.
             wait->m_Seconds = 0.09f;
             return wait;
         },
         6},
        {"WaitForFixedUpdate", [] { return New<WaitForFixedUpdateObject>(); }, 1},
        {"WaitForEndOfFrame (the same frame)", [] { return New<WaitForEndOfFrameObject>(); }, 1},
        {"any other object", [] { return New<Grumpy>(); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Step 0 yields the value under test and step 1 ends the routine, so exactly one
        // resumption is measured.
        ScriptedRoutine::s_Next = [&](int32_t, int32_t step) { return step == 0 ? c.value() : kDone; };
        Calls();
        ASSERT_NE(behaviour->StartCoroutineAuto(NewRoutine(2)), nullptr);
        // The first step runs inside the start call, before any frame.
        EXPECT_EQ(Calls(), "step 2.0");
        int frames = 0;
        // After each frame the log is cut down to its steps, so the last entry is a step only once
        // the routine has been resumed.
        while (g_Calls.empty() || g_Calls.back().rfind("step", 0) != 0)
        {
            Frame();
            // Stops a routine that is never resumed from hanging the test. The count is then 21,
            // which fails the comparison below.
            if (++frames > 20)
                break;
            std::vector<std::string> steps;
            for (const std::string& call : g_Calls)
                if (call.rfind("step", 0) == 0)
                    steps.push_back(call);
            g_Calls = steps;
        }
        EXPECT_EQ(frames, c.framesUntilResumed);
        EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    }
}

TEST_F(ScriptBehaviourTest, CoroutinesWaitForEachOtherAndForOperations)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Frame();
    // A waits for B; B finishes and A resumes in the same step.
    tressel::Object* waitForB = nullptr;
    // Tag 10 yields null once and ends when resumed. Tag 11 waits for the handle in waitForB,
    // which is captured by reference because it is known only after the first routine has started.
    ScriptedRoutine::s_Next = [&](int32_t tag, int32_t step) -> tressel::Object*
    {
        if (tag == 10 && step == 0)
            return nullptr;
        if (tag == 11 && step == 0)
            return waitForB;
        return kDone;
    };
    Calls();
    ScriptingObjectPtr b = behaviour->StartCoroutineAuto(NewRoutine(10));
    waitForB = b;
    ASSERT_NE(b, nullptr);
    behaviour->StartCoroutineAuto(NewRoutine(11));
    // A second waiter is refused, with a log line that points at the behaviour.
    static int refusedContext = -1;
    // The hook lambda has no captures, so what it needs is kept in static variables. They hold
    // their values if the test runs again, hence the assignments that follow.
    static LogPreprocessHook installedHook = nullptr;
    refusedContext = -1;
    installedHook = GetLogPreprocessHook();
    SetLogPreprocessHook([](std::string& message, std::string& scriptStack, std::string& consoleStack, int errorNum,
                            std::string& file, int& line, int mode, int instanceID) {
        if (message.find("Another coroutine is already waiting") != std::string::npos && (mode & kLogModeLog) != 0)
            refusedContext = instanceID;
        // The hook that was there before is called as well, so a log consumer that relies on it
        // keeps working while this one listens.
        if (installedHook != nullptr)
            installedHook(message, scriptStack, consoleStack, errorNum, file, line, mode, instanceID);
    });
    ClearConsole();
    behaviour->StartCoroutineAuto(NewRoutine(11));
    // Put back before any expectation that looks at the result, so a failure can't leave this
    // test's hook in place.
    SetLogPreprocessHook(installedHook);
    EXPECT_TRUE(ConsoleContains("Another coroutine is already waiting for this coroutine!"));
    EXPECT_EQ(refusedContext, behaviour->GetInstanceID());
    Frame();
    // The three starts give the first three steps. In the frame, 10.1 ends the first routine and
    // its one waiter goes on at once with 11.1. The refused waiter isn't resumed, or 11.1 would
    // appear twice.
    EXPECT_EQ(Steps(), "step 10.0,step 11.0,step 11.0,step 10.1,step 11.1");

    // An asynchronous operation: the waiting coroutine resumes when it completes.
    AsyncOperation* operation = new AsyncOperation();
    AsyncOperationObject* handle = New<AsyncOperationObject>();
    handle->m_Ptr = operation;
    ScriptedRoutine::s_Next = [&](int32_t, int32_t step) -> tressel::Object* { return step == 0 ? handle : kDone; };
    behaviour->StartCoroutineAuto(NewRoutine(12));
    ClearConsole();
    // The operation has room for one waiter. Unlike the refused coroutine above, this routine goes
    // on in the next frame, as if it had yielded an ordinary object; that is the "step 13.1"
    // below.
    behaviour->StartCoroutineAuto(NewRoutine(13));
    EXPECT_TRUE(ConsoleContains("This asynchronous operation is already being yielded from another coroutine."));
    Frame();
    EXPECT_EQ(Steps(), "step 12.0,step 13.0,step 13.1");
    // Marking the operation as done resumes nothing by itself. FireCompletion runs the waiting
    // routine directly, so step 12.1 appears without another frame.
    operation->SetDone();
    operation->FireCompletion();
    EXPECT_EQ(Steps(), "step 12.1");
    // Gives up the reference the test has held since creating the operation, after the last use of
    // it.
    operation->Release();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
}

TEST_F(ScriptBehaviourTest, YieldingAFinishedCoroutineLoopsOncePerPassForAThousandFrames)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Frame();
    // The test compares with this number at its end, so records left by others don't matter.
    const int baseline = LiveCoroutineRecordCount();
    ScriptedRoutine::s_Next = [](int32_t, int32_t) -> tressel::Object* { return kDone; };
    ScriptingObjectPtr finished = behaviour->StartCoroutineAuto(NewRoutine(20));
    // Finished at once: nothing to hand out.
    EXPECT_EQ(finished, nullptr);
    // Keep a finished record alive through a managed handle: start one that waits a frame.
    ScriptedRoutine::s_Next = [](int32_t, int32_t step) -> tressel::Object* { return step == 0 ? nullptr : kDone; };
    ScriptingObjectPtr handle = behaviour->StartCoroutineAuto(NewRoutine(21));
    ASSERT_NE(handle, nullptr);
    // The frame ends routine 21, while the managed handle keeps its record. Yielding that handle
    // is how a routine comes to wait for a coroutine that is already over.
    Frame();
    ScriptedRoutine::s_Next = [&](int32_t, int32_t) -> tressel::Object* { return handle; };
    ScriptingObjectPtr looping = behaviour->StartCoroutineAuto(NewRoutine(22));
    // Read after the start, so the first step of routine 22 isn't counted.
    const int before = ScriptedRoutine::s_Steps;
    Frame(1000);
    const int steps = ScriptedRoutine::s_Steps - before;
    // At least one step in each frame shows that the routine isn't left waiting for something that
    // has already happened. The upper bound of eight per frame catches a routine resumed over and
    // over within a frame.
    EXPECT_GE(steps, 1000);
    EXPECT_LE(steps, 1000 * 8);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1);
    behaviour->StopAllCoroutines();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    // Both records outlive their coroutines because of the handles: one finished, the other was
    // stopped. Only after both are released can the count return to the baseline.
    ReleaseHandle(handle);
    ReleaseHandle(looping);
    // No record is left once the managed handles let go.
    EXPECT_EQ(LiveCoroutineRecordCount(), baseline);
}

TEST_F(ScriptBehaviourTest, StopFormsAndDeactivationEndCoroutines)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Frame();
    const int baseline = LiveCoroutineRecordCount();
    // Yields null without end, so a coroutine in this test stops only when something stops it.
    ScriptedRoutine::s_Next = [](int32_t, int32_t) -> tressel::Object* { return nullptr; };
    // By name: the first listed stops, and the queued resumptions of every coroutine of
    // that name go, which ends the others too (nothing would resume them).
    ScriptingObjectPtr first = behaviour->StartCoroutineByName("Pulse", nullptr);
    ScriptingObjectPtr second = behaviour->StartCoroutineByName("Pulse", nullptr);
    ScriptingObjectPtr other = behaviour->StartCoroutineAuto(NewRoutine(34));
    // Two named Pulse and routine 34, which was started without a name and must survive the stop
    // by name.
    EXPECT_EQ(behaviour->GetCoroutineCount(), 3);
    behaviour->StopCoroutineByName("Pulse");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1);
    Calls();
    Frame();
    EXPECT_EQ(Steps(), "step 34.1");
    // The coroutines have ended, but their handles still hold the records, so each is released
    // here.
    for (ScriptingObjectPtr pulse : {first, second})
        ReleaseManagedCoroutine(static_cast<NativeCoroutine*>(static_cast<CoroutineObject*>(pulse)->m_Ptr));
    behaviour->StopAllCoroutines();

    // By enumerator and by record.
    ScriptedRoutine* routine = NewRoutine(30);
    // The handle is kept although the coroutine is stopped at once, because its record still has
    // to be released at the end.
    ScriptingObjectPtr byEnumerator = behaviour->StartCoroutineAuto(routine);
    behaviour->StopCoroutineByEnumerator(routine);
    ScriptingObjectPtr handle = behaviour->StartCoroutineAuto(NewRoutine(31));
    behaviour->StopCoroutineByRecord(static_cast<NativeCoroutine*>(static_cast<CoroutineObject*>(handle)->m_Ptr));
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);

    // Disabling keeps them running; deactivating the game object stops them.
    ScriptingObjectPtr disabled = behaviour->StartCoroutineAuto(NewRoutine(32));
    // Two separate states: a disabled behaviour still has its coroutines stepped, as "step 32.1"
    // shows, while an inactive game object ends them and refuses new ones.
    behaviour->SetEnabled(false);
    Calls();
    Frame();
    EXPECT_EQ(Steps(), "step 32.1");
    behaviour->SetEnabled(true);
    behaviour->GetGameObject()->Deactivate(0);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    ClearConsole();
    EXPECT_EQ(behaviour->StartCoroutineAuto(NewRoutine(33)), nullptr);
    EXPECT_TRUE(ConsoleContains("Coroutine couldn't be started because the the game object 'Scripted' is inactive!"));
    behaviour->GetGameObject()->Activate();
    ClearConsole();
    EXPECT_EQ(behaviour->StartCoroutineByName("Nothing", nullptr), nullptr);
    EXPECT_TRUE(ConsoleContains("Coroutine 'Nothing' couldn't be started!"));
    // One release for each handle still held, whichever way its coroutine ended. The two Pulse
    // handles were released above and the refused starts gave none.
    for (ScriptingObjectPtr held : {handle, byEnumerator, disabled, other})
        ReleaseHandle(held);
    Frame();
    EXPECT_EQ(LiveCoroutineRecordCount(), baseline);
}

TEST_F(ScriptBehaviourTest, DelayedCallsByNameRunInLaterPassesAndCancel)
{
    MovraBehaviour* behaviour = Make(LifeClass());
    Frame();
    Calls();
    // Zero and negative delays both wait for the next frame instead of running here, and they come
    // before its Update. Named needs an argument and Missing doesn't exist, so both leave the
    // queue without a call.
    behaviour->InvokeDelayed("Greet", 0.0f);
    behaviour->InvokeDelayed("Greet", -1.0f);
    behaviour->InvokeDelayed("Named", 0.0f);
    behaviour->InvokeDelayed("Missing", 0.0f);
    EXPECT_TRUE(behaviour->IsInvokingAll());
    Frame();
    EXPECT_EQ(Calls(), "Greet,Greet,Update,LateUpdate");
    EXPECT_FALSE(behaviour->IsInvokingAll());

    // Two pending calls of the same name are kept as separate entries, and both have to go with
    // one cancel.
    behaviour->InvokeDelayed("Greet", 0.05f);
    behaviour->InvokeDelayed("Greet", 0.05f);
    behaviour->CancelInvokeAll();
    EXPECT_FALSE(behaviour->IsInvokingAll());
    // A pending call runs on a disabled behaviour too.
    behaviour->InvokeDelayed("Greet", 0.05f);
    behaviour->SetEnabled(false);
    Calls();
    // Three frames come to about 0.05 seconds, where rounding could decide, so a fourth is run.
    // Update is missing from the result because the behaviour is disabled.
    Frame(4);
    EXPECT_EQ(Calls(), "Greet");
}

namespace
{
// Root (Life) with children A (inactive; DerivedLife) -> Grandchild (Life) and B (Collide1430).
struct Hierarchy
{
    GameObject* root;
    GameObject* childA;
    GameObject* grandchild;
    GameObject* childB;
};
} // namespace

// A searched type's key is remembered from one search to the next, never across a change of the
// scripting manager: with it the engine's component class stands for every component, without
// it that class is one managed class among others and the transform no longer matches.
TEST_F(ScriptBehaviourTest, TheRememberedSearchKeyFollowsTheScriptingManager)
{
    MovraBehaviour* script = Make(LifeClass());
    GameObject& owner = *script->GetGameObject();
    ScriptingClassPtr componentClass = Manager()->ClassForClassID(Component::kClassId);
    ASSERT_NE(componentClass, nullptr);
    tressel::Object* component = ScriptApi::TypeObjectForClass(componentClass);
    auto count = [&]
    {
        // Searches the one game object, including inactive ones. A null result counts as zero.
        ScriptingArrayPtr found = GetComponentsOfType(owner, component, true, false, true, false);
        return found != nullptr ? ScriptApi::ArrayLength(found) : 0u;
    };
    const uint32_t withManager = count();
    EXPECT_EQ(withManager, 2u); // the transform and the script
    MovraManager* manager = Manager();
    // The manager is only taken out of the table, not destroyed, and the pointer above is needed
    // to put it back. The search between the two calls is the only work done without it.
    SetManagerInTable(kMovraManager, nullptr);
    const uint32_t withoutManager = count();
    SetManagerInTable(kMovraManager, manager);
    // Had the key from the first search been kept, both counts would be equal.
    EXPECT_LT(withoutManager, withManager);
    EXPECT_EQ(count(), withManager);
    // The table from class identifiers to managed classes is built anew here, and the search must
    // still give the same two components.
    manager->RebuildClassIDToScriptingClass();
    EXPECT_EQ(count(), withManager);
}

TEST_F(ScriptBehaviourTest, SearchFormsOverAHierarchyWithInactiveParentsAndDerivedClasses)
{
    auto transformOf = [](MovraBehaviour* b) { return static_cast<Transform*>(b->GetGameObject()->GetTransform()); };
    MovraBehaviour* root = Make(LifeClass());
    MovraBehaviour* childA = Make(tressel::ClassOf<DerivedLife>());
    MovraBehaviour* grandchild = Make(LifeClass());
    MovraBehaviour* childB = Make(tressel::ClassOf<Collide1430>());
    // Root holds A and B, and A holds the grandchild.
    transformOf(childA)->SetParent(transformOf(root));
    transformOf(grandchild)->SetParent(transformOf(childA));
    transformOf(childB)->SetParent(transformOf(root));
    // The grandchild becomes inactive through its parent, although its own state isn't touched.
    // Only the root and B stay active.
    childA->GetGameObject()->Deactivate(0);
    Frame();
    Calls();

    tressel::Object* life = ScriptApi::TypeObjectForClass(LifeClass());
    // Turns the managed array into a vector, with null taken as empty, so that order and content
    // can be compared in one step.
    auto ids = [](ScriptingArrayPtr array)
    {
        std::vector<ScriptingObjectPtr> items;
        for (uint32_t i = 0; array != nullptr && i < ScriptApi::ArrayLength(array); ++i)
            items.push_back(ScriptApi::ReadArrayElement(array, static_cast<int>(i)));
        return items;
    };
    struct Case
    {
        const char* name;
        GameObject* from;
        bool recursive;
        bool includeInactive;
        bool parents;
        std::vector<ScriptingObjectPtr> expected;
    };
    // The expected order counts too: a search downwards lists a parent before its children, one
    // upwards starts at the object itself. From the grandchild with active objects only, it and A
    // are passed over and the root alone remains.
    const Case cases[] = {
        {"alone", root->GetGameObject(), false, false, false, {root->GetInstance()}},
        {"children, active only", root->GetGameObject(), true, false, false, {root->GetInstance()}},
        {"children with inactive", root->GetGameObject(), true, true, false,
         {root->GetInstance(), childA->GetInstance(), grandchild->GetInstance()}},
        {"parents with inactive", grandchild->GetGameObject(), true, true, true,
         {grandchild->GetInstance(), childA->GetInstance(), root->GetInstance()}},
        {"parents, active only", grandchild->GetGameObject(), true, false, true, {root->GetInstance()}},
        {"inactive game object alone", childA->GetGameObject(), false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(GetComponentsOfType(*c.from, life, true, c.recursive, c.includeInactive, c.parents)), c.expected);
    }
    // The single form ignores activity; a derived script class matches its base.
    EXPECT_EQ(GetComponentOfType(*childA->GetGameObject(), life), childA->GetInstance());
    // B is a script behaviour, but its class isn't related to Life.
    EXPECT_EQ(GetComponentOfClass(*childB->GetGameObject(), LifeClass()), nullptr);
    // By the native class of script behaviours: every one of them.
    tressel::Object* anyScript = ScriptApi::TypeObjectForClass(tressel::ClassOf<EngineMovraBehaviour>());
    // Root, A, the grandchild and B: four behaviours of three classes.
    EXPECT_EQ(ids(GetComponentsOfType(*root->GetGameObject(), anyScript, true, true, true, false)).size(), 4u);

    // Into a list whose items array has room for 8.
    auto* list = static_cast<tressel::List<tressel::Object*>*>(
        tressel::NewObject(tressel::ClassOf<tressel::List<tressel::Object*>>()));
    tressel::ArrayOf<tressel::Object*>* room =
        static_cast<tressel::ArrayOf<tressel::Object*>*>(ScriptApi::NewArray(LifeClass(), 8));
    // Every slot is filled beforehand, so the test can see which ones the call overwrites and
    // which it clears.
    for (int i = 0; i < 8; ++i)
        ScriptApi::SetArrayElementRef(room, i, root->GetInstance());
    list->items = room;
    list->version = 5;
    GetComponentsIntoList(*root->GetGameObject(), life, LifeClass(), true, true, false, list);
    // Three results fit into eight places, so the array is kept and not replaced. The version goes
    // from 5 to 6, one step for the whole call and not one for each element.
    EXPECT_EQ(list->items, room);
    EXPECT_EQ(list->size, 3);
    EXPECT_EQ(list->version, 6);
    // Slots 3 to 7 still held references from the preparation. They must be null afterwards, or
    // the array would keep objects reachable that are no longer in the list.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(ScriptApi::ReadArrayElement(room, i), nullptr) << i;
    ClearConsole();
    // A null type or a null list is reported to the script as a managed exception, not as an empty
    // result.
    EXPECT_THROW(GetComponentOfType(*root->GetGameObject(), nullptr), tressel::ManagedException);
    EXPECT_THROW(GetComponentsIntoList(*root->GetGameObject(), life, LifeClass(), true, true, false, nullptr),
                 tressel::ManagedException);

    // By the script's full class name, with no script asset registered under it.
    EXPECT_EQ(GetComponentByName(*root->GetGameObject(), "Tests.Life"), root->GetInstance());
    EXPECT_EQ(GetComponentByName(*root->GetGameObject(), "Tests.Nothing"), nullptr);

    // Messages: inactive game objects receive nothing.
    Calls();
    // The broadcast visits the whole hierarchy but only the root answers: A and the grandchild are
    // inactive, and B has no Greet.
    EXPECT_TRUE(BroadcastMessageToHierarchy(*root->GetGameObject(), "Greet", nullptr));
    EXPECT_EQ(Calls(), "Greet");
    EXPECT_FALSE(SendMessageToGameObject(*childA->GetGameObject(), "Greet", nullptr));
    // B is active, so false here means that no component has the method.
    EXPECT_FALSE(SendMessageToGameObject(*childB->GetGameObject(), "Greet", nullptr));
    // A handler that destroys its own game object ends the send at once.
    GameObject* doomed = root->GetGameObject();
    // A second Life is placed behind the first on the same object. It would receive the message
    // next, and the single Boom shows that it doesn't.
    AddComponentToGameObject(*doomed, MovraBehaviour::kClassId, nullptr, nullptr);
    static_cast<MovraBehaviour*>(doomed->GetComponentAtIndex(doomed->GetComponentCount() - 1))
        ->CreateScriptInstance(LifeClass(), nullptr);
    Calls();
    EXPECT_TRUE(SendMessageToGameObject(*doomed, "Boom", nullptr));
    // The game object no longer exists, so only the log is looked at.
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), std::string("Boom")), 1);
}

TEST_F(ScriptBehaviourTest, SteadyFramesAllocateNothingFromTheCollector)
{
    Make(LifeClass());
    Make(LifeClass());
    // Start and any work done once on the first calls must be over before the measurement begins.
    Frame(3);
    g_Calls.clear();
    // Two behaviours with two calls a frame add 400 entries in 100 frames, so the vector doesn't
    // have to grow while the frames are measured.
    g_Calls.reserve(4096);
    // This total only ever grows, so a collection during the frames can't hide an allocation.
    const size_t before = GC_get_total_bytes();
    Frame(100);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}

TEST_F(ScriptBehaviourTest, GUIAndRenderObjectReceiversRunTheStartStepFirstAndLeaveWhenDisabled)
{
    Drawn::s_ThrowInGUI = false;
    // Other receivers may be registered already, so the counts are compared relative to these.
    const int guiBefore = GetGUIReceiverCount();
    const int renderBefore = GetRenderObjectReceiverCount();
    MovraBehaviour* behaviour = Make(tressel::ClassOf<Drawn>());
    EXPECT_EQ(GetGUIReceiverCount(), guiBefore + 1);
    EXPECT_EQ(GetRenderObjectReceiverCount(), renderBefore + 1);
    // No frame has run, so Start is still due. The GUI pass makes up for it before OnGUI, and the
    // render-object pass that follows must not call it again.
    EXPECT_FALSE(DoGUIPass());
    InvokeRenderObjectReceivers();
    EXPECT_EQ(Calls(), "Start,OnGUI,OnRenderObject");
    EXPECT_EQ(GUIStateDepth(), 0);

    // An exception in OnGUI closes the pass state and is logged.
    Drawn::s_ThrowInGUI = true;
    ClearConsole();
    EXPECT_FALSE(DoGUIPass());
    // Switched off right after the one pass that needs it, as SetUp doesn't do that.
    Drawn::s_ThrowInGUI = false;
    EXPECT_EQ(GUIStateDepth(), 0);
    EXPECT_TRUE(ConsoleContains("gui failed")) << Console();

    behaviour->SetEnabled(false);
    EXPECT_EQ(GetGUIReceiverCount(), guiBefore);
    EXPECT_EQ(GetRenderObjectReceiverCount(), renderBefore);
    // Drops the OnGUI of the throwing pass, which was recorded before the exception. What is
    // compared below comes from the disabled behaviour alone.
    Calls();
    DoGUIPass();
    InvokeRenderObjectReceivers();
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScriptBehaviourTest, ScriptAssetsShareTheirClassCacheAndTheSetDropsDestroyedScripts)
{
    MovraScript* first = CreateMovraScriptObject(tressel::ClassOf<GlobalScript>());
    MovraScript* second = CreateMovraScriptObject(tressel::ClassOf<GlobalScript>());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two assets, one class: the method cache belongs to the class and is shared.
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetFullClassName(), "GlobalScript");
    EXPECT_EQ(first->GetAssemblyName(), kTestImage);
    EXPECT_EQ(first->GetExecutionOrder(), 0);
    EXPECT_EQ(first->GetScriptType(), kScriptKindBehaviour);

    const size_t before = Manager()->GetScripts().size();
    // The ID is read while the script exists; afterwards it is the only way to ask for its entry
    // in the set.
    const int32_t firstID = first->GetInstanceID();
    DestroyObjectImmediately(first);
    // Destroying a script leaves its ID in the set. The entry goes only when a search comes past
    // it, so the size of the set isn't the number of live scripts.
    EXPECT_EQ(Manager()->GetScripts().count(firstID), 1u);
    // A search that walks the whole set drops the destroyed script's entry.
    EXPECT_EQ(Manager()->FindScriptByClassName("NoSuchScript"), nullptr);
    EXPECT_EQ(Manager()->GetScripts().count(firstID), 0u);
    EXPECT_EQ(Manager()->FindScriptForClass(tressel::ClassOf<GlobalScript>()), second);
    EXPECT_EQ(Manager()->GetScripts().size(), before - 1);
    // A behaviour of the class takes the live script asset.
    MovraBehaviour* behaviour = Make(tressel::ClassOf<GlobalScript>());
    EXPECT_EQ(behaviour->GetScriptInstanceID(), second->GetInstanceID());
    EXPECT_EQ(behaviour->GetScriptCache(), second->GetScriptCache());
    DestroyObjectImmediately(second);
}

TEST_F(ScriptBehaviourTest, ByNameTheLastBehaviourOfTheFullNameSuppliesTheClassEvenWithoutOne)
{
    MovraBehaviour* life = Make(LifeClass());
    GameObject& owner = *life->GetGameObject();
    EXPECT_EQ(GetComponentByName(owner, "Tests.Life"), life->GetInstance());
    // A script asset of the same full name whose class is missing.
    MovraScript* missing = CreateMovraScriptObject(LifeClass());
    ASSERT_NE(missing, nullptr);
    // Gives the asset the full name of the live class, Tests.Life, under another assembly. Its
    // class is then set to null, so the name still matches but there is nothing to search for.
    missing->Init("", "Life", "Tests", "Missing.dll", false);
    missing->SetClass(nullptr);
    ASSERT_EQ(missing->GetClass(), nullptr);
    // Added after the live behaviour, which makes it the last match. The last one supplies the
    // class, so the search by name comes back empty although a usable Life sits on the same
    // object.
    auto* classless =
        static_cast<MovraBehaviour*>(AddComponentToGameObject(owner, MovraBehaviour::kClassId, nullptr, nullptr));
    ASSERT_NE(classless, nullptr);
    classless->SetScript(missing->GetInstanceID(), nullptr);
    ASSERT_EQ(classless->GetScriptFullClassName(), "Tests.Life");
    ASSERT_EQ(classless->GetScriptClass(), nullptr);
    EXPECT_EQ(GetComponentByName(owner, "Tests.Life"), nullptr) << "the last match has no class";
    DestroyObjectImmediately(classless);
    // With the classless behaviour gone, the live one is the last match again.
    EXPECT_EQ(GetComponentByName(owner, "Tests.Life"), life->GetInstance());
    DestroyObjectImmediately(missing);
    ClearConsole();
}

TEST_F(ScriptBehaviourTest, FullNameSearchMatchesAllThreeNamesAndCreatesNothing)
{
    MovraScript* first = CreateMovraScriptObject(tressel::ClassOf<GlobalScript>());
    MovraScript* second = CreateMovraScriptObject(tressel::ClassOf<GlobalScript>());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both assets get the same three names, so only their order in the set decides which is found.
    for (MovraScript* script : {first, second})
        script->Init("", "Probe", "Probe.Space", "Probe.dll", false);
    // The set is walked in ascending instance-ID order.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    EXPECT_EQ(Manager()->FindScriptByFullName("Probe", "Probe.Space", "Probe.dll"), first);
    // A whole walk drops the entries of scripts destroyed before; then the set is counted.
    EXPECT_EQ(Manager()->FindScriptByFullName("", "", ""), nullptr);
    const size_t scripts = Manager()->GetScripts().size();
    // Each row differs from the stored names in one of the three: an extension left off, a
    // trailing space, a shortened or empty namespace, a shortened class name, a change of case.
    // None may match.
    struct
    {
        const char* className;
        const char* nameSpace;
        const char* assembly;
    } const misses[] = {
        {"Probe", "Probe.Space", "Probe"}, {"Probe", "Probe.Space", "Probe.dll "}, {"Probe", "Probe", "Probe.dll"},
        {"Probe", "", "Probe.dll"},        {"Prob", "Probe.Space", "Probe.dll"},   {"probe", "Probe.Space", "Probe.dll"},
    };
    for (const auto& miss : misses)
        EXPECT_EQ(Manager()->FindScriptByFullName(miss.className, miss.nameSpace, miss.assembly), nullptr)
            << miss.className << "|" << miss.nameSpace << "|" << miss.assembly;
    // A failed search must not add an entry.
    EXPECT_EQ(Manager()->GetScripts().size(), scripts);
    // A destroyed script is passed over for the next live one.
    DestroyObjectImmediately(first);
    EXPECT_EQ(Manager()->FindScriptByFullName("Probe", "Probe.Space", "Probe.dll"), second);
    DestroyObjectImmediately(second);
    EXPECT_EQ(Manager()->FindScriptByFullName("Probe", "Probe.Space", "Probe.dll"), nullptr);
}

TEST_F(ScriptBehaviourTest, ScriptableObjectKindsWakeAtLoadAndDisableAtDestruction)
{
    // Made without a game object, so DestroyAll doesn't know it and the test destroys it itself.
    auto* behaviour = static_cast<MovraBehaviour*>(ProduceObject(MovraBehaviour::kClassId, 0, 40, kCreateObjectDefault));
    behaviour->CreateScriptInstance(tressel::ClassOf<LifeAsset>(), nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptKind(), kScriptKindScriptableObject);
    // Creating the instance doesn't wake it; Awake and OnEnable belong to this call. The frame
    // after it adds nothing, although LifeAsset has an Update.
    behaviour->OnAfterLoad(0);
    Frame();
    EXPECT_EQ(Calls(), "Awake,OnEnable");
    DestroyObjectImmediately(behaviour);
    EXPECT_EQ(Calls(), "OnDisable,OnDestroy");
}

TEST_F(ScriptBehaviourTest, ImageEffectsLeaveTheCameraBeforeOnDisable)
{
    // The registration stays after the test ends, so it is made only if the class isn't known yet.
    if (!IsClassRegistered(FilterCamera::kClassId))
        RegisterClass(FilterCamera::kClassId, Behaviour::kClassId, "Camera", sizeof(FilterCamera),
                      &ProduceObjectOf<FilterCamera>, false);
    // A reference to the live list, so each call of size below sees the current state.
    std::vector<ImageEffectEntry>& effects = GetRenderObjectCallbacks().imageEffects;
    const size_t before = effects.size();
    for (const bool destroyInDisable : {false, true})
    {
        SCOPED_TRACE(destroyInDisable ? "OnDisable destroys the game object" : "OnDisable returns");
        Filtered::s_DestroyInDisable = destroyInDisable;
        // Built by hand, because Make leaves no place for a camera between the game object and the
        // script. The object is still entered in both containers, so DestroyAll can clean up and
        // can tell when OnDisable has already destroyed it.
        GameObject* gameObject = CreateGameObject("Filtered", "Transform", nullptr);
        m_GameObjects.push_back(gameObject);
        m_GameObjectIDs[gameObject] = gameObject->GetInstanceID();
        ASSERT_NE(AddComponentToGameObject(*gameObject, FilterCamera::kClassId, nullptr, nullptr), nullptr);
        auto* behaviour = static_cast<MovraBehaviour*>(
            AddComponentToGameObject(*gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
        behaviour->CreateScriptInstance(tressel::ClassOf<Filtered>(), nullptr);
        ASSERT_EQ(effects.size(), before + 1);
        EXPECT_EQ(effects.back().behaviour, behaviour);
        Calls();
        // In the second round the behaviour is gone when this returns, so only the log and the
        // list are read from here on.
        behaviour->SetEnabled(false);
        // OnDisable reports the count from before the effect was added, so its entry was taken out
        // first.
        EXPECT_EQ(Calls(), "OnDisable effects=" + std::to_string(before));
        EXPECT_EQ(effects.size(), before);
        DestroyAll();
    }
    // SetUp doesn't know this switch, and left on it would destroy the game object of any later
    // Filtered.
    Filtered::s_DestroyInDisable = false;
}

TEST_F(ScriptBehaviourTest, ARemapThatWritesBackChecksTheScriptAgain)
{
    const char* const missing = "The referenced script on this Behaviour is missing!";
    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "writes back" : "only reads");
        // Named with its base class because the fixture's own Make hides it. This one takes a
        // class identifier, and the behaviour gets no script, which is the state the message is
        // about.
        auto* behaviour = static_cast<MovraBehaviour*>(ScriptingTest::Make(MovraBehaviour::kClassId));
        ASSERT_NE(behaviour, nullptr);
        ClearConsole();
        PPtrRemapTransfer remap(0, writeBack);
        // Both rounds walk the same references. Only the one that writes back may have changed the
        // script, and only there is the message expected.
        behaviour->VirtualRemapPPtrs(remap);
        EXPECT_EQ(ConsoleContains(missing), writeBack) << Console();
    }
}

namespace
{
// A persistent manager that only records which of its loads are asked for.
class LoadRecorder : public IPersistentManager
{
public:
    std::vector<std::string> calls;
    // Returns null after noting the call, so nothing is loaded. The two loads use different words
    // in the log, which shows which of them was chosen.
    Object* ReadObject(int32_t id) override
    {
        calls.push_back("read " + std::to_string(id));
        return nullptr;
    }
    Object* LoadObjectFromAnyThread(int32_t id) override
    {
        calls.push_back("any thread " + std::to_string(id));
        return nullptr;
    }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t, int32_t&, int32_t&) override { return false; }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};
} // namespace

TEST_F(ScriptBehaviourTest, AReferenceReadOnTheLoadingThreadLoadsThroughTheAnyThreadLoad)
{
    // The recorder lives on the stack, so the previous manager is put back before the expectations
    // and before the recorder goes out of scope.
    IPersistentManager* const previous = GetPersistentManagerPtr();
    LoadRecorder recorder;
    SetPersistentManager(&recorder);
    // ID 0 means no object and is answered without asking for a load: the recorder holds no entry
    // for it.
    EXPECT_EQ(InstanceIdToScriptingObject(0, kTransferLoadingThread), nullptr);
    // The loading-thread flag leads to the load that works from any thread; without the flag, the
    // next line goes to ReadObject.
    EXPECT_EQ(InstanceIdToScriptingObject(123456, kTransferLoadingThread), nullptr);
    EXPECT_EQ(InstanceIdToScriptingObject(123458, 0), nullptr);
    SetPersistentManager(previous);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"any thread 123456", "read 123458"}));

    // A loaded object is found in the map and gets its wrapper.
    MovraBehaviour* behaviour = Make(LifeClass());
    // The flag makes no difference to an object that already exists: the result is the same
    // managed instance the behaviour holds.
    EXPECT_EQ(InstanceIdToScriptingObject(behaviour->GetInstanceID(), kTransferLoadingThread), behaviour->GetInstance());
}
