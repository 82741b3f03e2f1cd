// The managed side of the unused-asset unload: what managed static fields, the native holders
// that stand in for them and script behaviours' instances reference stays loaded, what nothing
// references goes, and a scriptable object that goes first hears of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace
{
// A managed object with an engine object in an instance field and one in a static field.
struct LivenessHolder : tressel::Object
{
    EngineObject* held;
    static inline EngineObject* s_Held = nullptr;
};
ClassDef<LivenessHolder> s_LivenessHolder(kTestImage, "Tests", "LivenessHolder",
                                          [](ClassBuilder<LivenessHolder>& c) {
    c.Field("held", &LivenessHolder::held);
    c.StaticField("s_Held", &LivenessHolder::s_Held);
});

// A script whose instance holds an asset through a field and through another managed object.
struct LivenessScript : EngineMovraBehaviour
{
    EngineObject* asset;
    LivenessHolder* holder;
};
ClassDef<LivenessScript, EngineMovraBehaviour> s_LivenessScript(kTestImage, "Tests", "LivenessScript",
                                                                [](ClassBuilder<LivenessScript>& c) {
    c.Field("asset", &LivenessScript::asset);
    c.Field("holder", &LivenessScript::holder);
});

std::vector<std::string> g_TeardownCalls;
struct LivenessAsset : EngineScriptableObject
{
    void OnDisable() { g_TeardownCalls.push_back("OnDisable"); }
    void OnDisableINTERNAL() { g_TeardownCalls.push_back("OnDisableINTERNAL"); }
    void OnDestroy() { g_TeardownCalls.push_back("OnDestroy"); }
};
ClassDef<LivenessAsset, EngineScriptableObject> s_LivenessAsset(kTestImage, "Tests", "LivenessAsset",
                                                                [](ClassBuilder<LivenessAsset>& c) {
    c.Method<&LivenessAsset::OnDisable>("OnDisable");
    c.Method<&LivenessAsset::OnDisableINTERNAL>("OnDisableINTERNAL");
    c.Method<&LivenessAsset::OnDestroy>("OnDestroy");
});

// What a native holder of managed objects (the Lua object store) holds in these tests.
std::vector<ScriptingObjectPtr>& SourceHeld()
{
    static std::vector<ScriptingObjectPtr> held;
    return held;
}
void ReportSourceHeld(void (*visit)(ScriptingObjectPtr root, void* context), void* context)
{
    for (ScriptingObjectPtr object : SourceHeld())
        visit(object, context);
}

template <class T>
T* NewManaged()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

class ScriptingLivenessTest : public ScriptingTest
{
protected:
    // What other tests of the process left loaded is kept out of these collections, so each
    // collection unloads this test's objects only.
    void SetUp() override
    {
        ScriptingTest::SetUp();
        std::vector<::Object*> objects;
        FindAllObjectsOfClass(::Object::kClassId, &objects, false);
        for (::Object* object : objects)
        {
            m_Kept.push_back({object->GetInstanceID(), object->GetHideFlags()});
            object->SetHideFlags(object->GetHideFlags() | 4);
        }
        g_TeardownCalls.clear();
        AddManagedLivenessRootSource(&ReportSourceHeld);
    }
    void TearDown() override
    {
        RemoveManagedLivenessRootSource(&ReportSourceHeld);
        SourceHeld().clear();
        LivenessHolder::s_Held = nullptr;
        for (int32_t id : m_GameObjectIDs)
            if (::Object* gameObject = FindObjectByInstanceId(id))
                DestroyObjectImmediately(gameObject);
        for (const auto& [id, flags] : m_Kept)
            if (::Object* object = FindObjectByInstanceId(id))
                object->SetHideFlags(flags);
        ScriptingTest::TearDown();
    }

    // A text asset and its managed wrapper.
    EngineObject* NewAsset(int32_t& id)
    {
        ::Object* asset = Make(TextAsset::kClassId);
        id = asset->GetInstanceID();
        return static_cast<EngineObject*>(GetScriptingWrapper(asset));
    }
    static bool Loaded(int32_t id) { return FindObjectByInstanceId(id) != nullptr; }

    std::vector<std::pair<int32_t, int>> m_Kept;
    std::vector<int32_t> m_GameObjectIDs;
};
} // namespace

TEST_F(ScriptingLivenessTest, WhatManagedRootsReachStaysAndTheRestGoes)
{
    int32_t unused, inStatic, throughSource, inSource;
    NewAsset(unused);
    LivenessHolder::s_Held = NewAsset(inStatic);
    LivenessHolder* holder = NewManaged<LivenessHolder>();
    holder->held = NewAsset(throughSource);
    // A native root source holds an asset and the holder, whose field's asset counts too.
    SourceHeld() = {NewAsset(inSource), holder};

    CollectUnusedAssets(true);
    EXPECT_FALSE(Loaded(unused));
    EXPECT_TRUE(Loaded(inStatic));
    EXPECT_TRUE(Loaded(throughSource));
    EXPECT_TRUE(Loaded(inSource));

    // Let go of, they go with the next collection.
    LivenessHolder::s_Held = nullptr;
    SourceHeld().clear();
    CollectUnusedAssets(true);
    EXPECT_FALSE(Loaded(inStatic));
    EXPECT_FALSE(Loaded(throughSource));
    EXPECT_FALSE(Loaded(inSource));
}

TEST_F(ScriptingLivenessTest, AnAttachedScriptKeepsWhatItsInstanceReferences)
{
    GameObject* gameObject = CreateGameObject("Liveness", "Transform", nullptr);
    m_GameObjectIDs.push_back(gameObject->GetInstanceID());
    MovraBehaviour* behaviour =
        static_cast<MovraBehaviour*>(AddComponentToGameObject(*gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
    behaviour->CreateScriptInstance(tressel::ClassOf<LivenessScript>(), nullptr);
    LivenessScript* instance = static_cast<LivenessScript*>(behaviour->GetInstance());
    ASSERT_NE(instance, nullptr);

    int32_t direct, nested, unused;
    instance->asset = NewAsset(direct);
    instance->holder = NewManaged<LivenessHolder>();
    instance->holder->held = NewAsset(nested);
    NewAsset(unused);

    CollectUnusedAssets(true);
    EXPECT_TRUE(Loaded(direct));
    EXPECT_TRUE(Loaded(nested));
    EXPECT_FALSE(Loaded(unused));

    // Without the managed scan only engine references count.
    CollectUnusedAssets(false);
    EXPECT_FALSE(Loaded(direct));
    EXPECT_FALSE(Loaded(nested));
}

TEST_F(ScriptingLivenessTest, AnUnreferencedScriptableObjectIsTornDownAndUnloaded)
{
    MovraScript* script = CreateMovraScriptObject(tressel::ClassOf<LivenessAsset>());
    ASSERT_NE(script, nullptr);
    m_Made.push_back(script->GetInstanceID());
    ScriptingObjectPtr instance = CreateScriptableObjectByName("LivenessAsset");
    MovraBehaviour* behaviour = ScriptApi::ObjectFromManaged<MovraBehaviour>(instance);
    ASSERT_NE(behaviour, nullptr);
    const int32_t id = behaviour->GetInstanceID();

    // Held by a managed static, it stays and hears nothing.
    LivenessHolder::s_Held = static_cast<EngineObject*>(instance);
    CollectUnusedAssets(true);
    EXPECT_TRUE(Loaded(id));
    EXPECT_TRUE(g_TeardownCalls.empty());

    LivenessHolder::s_Held = nullptr;
    CollectUnusedAssets(true);
    EXPECT_FALSE(Loaded(id));
    // An unload is not a destruction: the disable pair runs, OnDestroy does not.
    EXPECT_EQ(g_TeardownCalls, (std::vector<std::string>{"OnDisable", "OnDisableINTERNAL"}));
}
