/*
 * Tests scriptable objects, the script behaviours that have no game object: how they are created,
 * found by type, torn down, and written to bytes and read back. The fixture records the ids of the
 * script behaviours alive before a test, so its counts and its cleanup concern only those added
 * since. Script assets made through the fixture are remembered by id and destroyed after the
 * behaviours that may refer to them. Most tests create an object by type or by script name and
 * pass the managed instance to one shared check, which returns the native half for further
 * assertions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class ScriptableObjectTest : public ScriptingTest
{
protected:
    // Cleans up in dependency order: new behaviours first, then the script assets, and the base
    // fixture last. Each id is looked up again before use, because a test may already have
    // destroyed the object itself.
    void TearDown() override
    {
        // The loop walks a copied list of ids, so destroying behaviours inside it does not disturb
        // the iteration. Behaviours from before the test are left alone.
        for (int32_t id : ScriptBehaviourIDs())
            if (::Object* object = FindObjectByInstanceId(id); object != nullptr && IsNew(id))
                DestroyObjectImmediately(object, true);
        for (int32_t id : m_Scripts)
            if (::Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        ScriptingTest::TearDown();
    }
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // Taken after the base set-up, so any behaviour made there counts as old and is neither
        // counted nor destroyed by this fixture.
        m_Before = ScriptBehaviourIDs();
    }

    ScriptingClassPtr Find(const char* nameSpace, const char* name) { return ScriptApi::FindClass("", nameSpace, name); }
    ScriptingObjectPtr TypeOf(const char* nameSpace, const char* name)
    {
        return ScriptApi::TypeObjectForClass(Find(nameSpace, name));
    }
    // Makes a script asset for the class and notes its id for teardown. A null class is passed on
    // as it is, which one test uses to get a script of the missing kind; a null result is returned
    // without being recorded.
    MovraScript* NewScript(ScriptingClassPtr klass)
    {
        MovraScript* script = CreateMovraScriptObject(klass);
        if (script != nullptr)
            m_Scripts.push_back(script->GetInstanceID());
        return script;
    }
    static std::vector<int32_t> ScriptBehaviourIDs()
    {
        std::vector<int32_t> ids;
        FindAllObjectIdsOfClass(MovraBehaviour::kClassId, &ids, true);
        return ids;
    }
    // An id counts as new when it is absent from the list taken in SetUp, so the answer is
    // meaningful only after SetUp has run.
    bool IsNew(int32_t id) const { return std::find(m_Before.begin(), m_Before.end(), id) == m_Before.end(); }
    // Counts the new behaviours that are still loaded, not how many were ever made: one that was
    // created and then destroyed drops out.
    size_t NewBehaviourCount() const
    {
        size_t count = 0;
        for (int32_t id : ScriptBehaviourIDs())
            count += IsNew(id) ? 1 : 0;
        return count;
    }
    // The native half of a created scriptable object, checked against its managed instance.
    MovraBehaviour* ExpectScriptableObject(ScriptingObjectPtr instance, ScriptingClassPtr klass)
    {
        EXPECT_NE(instance, nullptr);
        // EXPECT_NE records the failure but carries on, and an ASSERT cannot be used in a function
        // that returns a value. The explicit null return stops the checks below from using the
        // missing instance, and callers assert on the result.
        if (instance == nullptr)
            return nullptr;
        EXPECT_EQ(ScriptApi::ObjectClass(instance), klass);
        EXPECT_NE(ScriptApi::GetInstanceID(instance), 0);
        MovraBehaviour* behaviour = ScriptApi::ObjectFromManaged<MovraBehaviour>(instance);
        EXPECT_NE(behaviour, nullptr);
        if (behaviour == nullptr)
            return nullptr;
        // The link is checked from both ends: here the id held by the managed instance must match
        // the native object, and further down the native object must lead back to the same
        // instance.
        EXPECT_EQ(behaviour->GetInstanceID(), ScriptApi::GetInstanceID(instance));
        EXPECT_EQ(behaviour->GetGameObject(), nullptr);
        EXPECT_EQ(behaviour->GetScriptKind(), kScriptKindScriptableObject);
        EXPECT_EQ(behaviour->GetScriptClass(), klass);
        // The managed instance is the behaviour's wrapper.
        EXPECT_EQ(GetScriptingWrapper(behaviour), instance);
        EXPECT_EQ(GetScriptingWrapperForInstanceID(behaviour->GetInstanceID()), instance);
        return behaviour;
    }

    // Ids of the script behaviours alive when the test began. It is not changed afterwards, so
    // IsNew gives the same answer for an id throughout a test.
    std::vector<int32_t> m_Before;
    // Ids instead of pointers, so a script that is already gone is simply not found at teardown.
    std::vector<int32_t> m_Scripts;
};

// Serializes an object into a fresh byte buffer. The buffer comes first because the sink is built
// on it and the writer on the sink, and Finish ends the writing before the bytes are handed back.
MemoryStreamBytes Write(::Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Fills an existing object from bytes made by Write. The object must be of the class that was
// written, since the bytes are read back through that object's own VirtualRead. Nothing else of
// the loading sequence runs here.
void Read(::Object& object, MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Catches a read that asks for more than was written. Bytes left over at the end are not
    // noticed by this check.
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
    transfer.GetReader().End();
}
} // namespace

TEST_F(ScriptableObjectTest, CreatedFromATypeIsAScriptBehaviourWithoutAGameObject)
{
    ScriptingClassPtr asset = Find("Tests", "UserAsset");
    ScriptingObjectPtr instance = CreateScriptableObjectFromType(TypeOf("Tests", "UserAsset"));
    MovraBehaviour* behaviour = ExpectScriptableObject(instance, asset);
    ASSERT_NE(behaviour, nullptr);
    // Bound before its constructor ran, so the constructor did not make a second one.
    EXPECT_EQ(NewBehaviourCount(), 1u);
    EXPECT_EQ(Console(), "");
    // No script asset has been made for the class in this test, so the behaviour has none to refer
    // to. The next test makes one first and expects its id here.
    EXPECT_EQ(behaviour->GetScriptInstanceID(), 0);
    behaviour->SetName("Settings");
    EXPECT_STREQ(behaviour->GetName(), "Settings");

    // Destroyed, its instance lets go of it.
    DestroyObjectNow(behaviour);
    EXPECT_EQ(ScriptApi::ObjectFromManaged(instance), nullptr);
    EXPECT_EQ(ScriptApi::GetCachedNativePtr(instance), nullptr);
}

TEST_F(ScriptableObjectTest, CreatedByNameTakesTheScriptAsset)
{
    ScriptingClassPtr asset = Find("Tests", "UserAsset");
    MovraScript* script = NewScript(asset);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptType(), kScriptKindScriptableObject);
    // Creating the script is enough for the manager to find it, both by the short class name and
    // by the class itself. Creation by name and creation from a type are then expected to end at
    // this same asset.
    EXPECT_EQ(Manager()->FindScriptByClassName("UserAsset"), script);
    EXPECT_EQ(Manager()->FindScriptForClass(asset), script);

    MovraBehaviour* behaviour = ExpectScriptableObject(CreateScriptableObjectByName("UserAsset"), asset);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(behaviour->GetScript(), script);

    // Creation from the type finds the same asset.
    behaviour = ExpectScriptableObject(CreateScriptableObjectFromType(TypeOf("Tests", "UserAsset")), asset);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(Console(), "");
}

TEST_F(ScriptableObjectTest, CreationByNameRefusesWhatIsNotAScriptableObjectScript)
{
    NewScript(Find("Tests", "Script"));
    // A script whose names name no class.
    MovraScript* lost = NewScript(nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetScriptType(), kScriptKindMissing);

    struct Case
    {
        const char* name;
        const char* message;
    };
    // There are two kinds of refusal: no script has the given name, or a script was found but its
    // class is not a scriptable object. The texts are compared literally, so a change to the
    // wording has to be made here as well.
    const Case cases[] = {
        {"Nothing", "Instance of Nothing couldn't be created because there is no script with that name."},
        {"Script", "Instance of Script couldn't be created. The the script class needs to derive from ScriptableObject."},
        {"", "Instance of  couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a message left by an earlier one cannot satisfy the check.
        ClearConsole();
        EXPECT_EQ(CreateScriptableObjectByName(c.name), nullptr);
        EXPECT_TRUE(ConsoleContains(c.message)) << Console();
    }
    EXPECT_EQ(CreateScriptableObjectByName(nullptr), nullptr);
    // None of the refusals may leave a native behaviour behind, even though creation was requested
    // four times.
    EXPECT_EQ(NewBehaviourCount(), 0u);
}

TEST_F(ScriptableObjectTest, CreationFromATypeThatIsNoScriptLeavesNothingBehind)
{
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);
    EXPECT_EQ(CreateScriptableObjectFromType(TypeOf("Tests", "Scripted")), nullptr);
    // This message gives the class with its namespace, unlike creation by name, which repeats the
    // name it was given.
    EXPECT_TRUE(ConsoleContains("The class named 'Tests.Scripted' is not derived from MovraBehaviour or ScriptableObject!"));
    EXPECT_EQ(NewBehaviourCount(), 0u);
}

TEST_F(ScriptableObjectTest, NewInManagedCodeWarnsOncePerObjectAndStillWorks)
{
    ScriptingClassPtr asset = Find("Tests", "UserAsset");
    const std::string warning =
        "Tests.UserAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new UserAsset.";
    // The console is not cleared between rounds, so the warnings add up: one after the first
    // object and two after the second. A warning issued only once per class would fail in round 2,
    // and one issued twice per object already in round 1.
    for (int round = 1; round <= 2; ++round)
    {
        ScriptingObjectPtr made = tressel::CreateInstance(asset);
        ExpectScriptableObject(made, asset);
        std::string console = Console();
        int count = 0;
        // Counts occurrences by restarting the search one character past the last hit, until find
        // reports npos.
        for (size_t at = console.find(warning); at != std::string::npos; at = console.find(warning, at + 1))
            ++count;
        EXPECT_EQ(count, round);
    }
    EXPECT_EQ(NewBehaviourCount(), 2u);

    // An object that already has its native half is left alone.
    ClearConsole();
    ScriptingObjectPtr created = CreateScriptableObjectFromType(TypeOf("Tests", "UserAsset"));
    CreateScriptableObjectForManaged(created);
    CreateScriptableObjectForManaged(nullptr);
    // Two objects from the loop and one from CreateScriptableObjectFromType make three. A fourth
    // would mean that the repeated call had made another native half.
    EXPECT_EQ(NewBehaviourCount(), 3u);
    EXPECT_EQ(Console(), "");
}

TEST_F(ScriptableObjectTest, FindObjectsInScenesAlwaysCountsScriptableObjects)
{
    ScriptingObjectPtr asset = CreateScriptableObjectFromType(TypeOf("Tests", "UserAsset"));
    ASSERT_NE(asset, nullptr);
    // A script behaviour of kind 0 without a game object does not count.
    ::Object* loose = Make(MovraBehaviour::kClassId);
    static_cast<MovraBehaviour*>(loose)->CreateScriptInstance(Find("Tests", "Script"), nullptr);
    // Without a bound instance the searches for Script below would come back empty for the wrong
    // reason.
    ASSERT_NE(static_cast<MovraBehaviour*>(loose)->GetInstance(), nullptr);

    // Turns a result array into a list of instance ids, keeping its order. A null array gives an
    // empty list, so "nothing found" compares equal whichever way it is reported.
    auto ids = [](ScriptingArrayPtr array) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; array != nullptr && i < ScriptApi::ArrayLength(array); ++i)
            out.push_back(ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(array, static_cast<int>(i))));
        return out;
    };
    EXPECT_EQ(ids(FindAllObjectsOfType(TypeOf("Tests", "UserAsset"), kFindObjectsInScenes)),
              (std::vector<int32_t>{ScriptApi::GetInstanceID(asset)}));
    EXPECT_EQ(ids(FindAllObjectsOfType(TypeOf("Tests", "Script"), kFindObjectsInScenes)), std::vector<int32_t>{});
    // The wider search does find the loose behaviour, which shows that the empty result above
    // comes from the scene filter and not from a missing object.
    EXPECT_EQ(ids(FindAllObjectsOfType(TypeOf("Tests", "Script"), kFindAllLoadedObjects)),
              (std::vector<int32_t>{loose->GetInstanceID()}));
    // Hidden with flag 4, it no longer counts in the scenes.
    ScriptApi::ObjectFromManaged(asset)->SetHideFlags(4);
    EXPECT_EQ(ids(FindAllObjectsOfType(TypeOf("Tests", "UserAsset"), kFindObjectsInScenes)), std::vector<int32_t>{});
}

// A scriptable object in the middle of its destruction is no longer one of the scenes' objects;
// the search of every loaded object still returns it.
TEST_F(ScriptableObjectTest, FindObjectsInScenesLeavesOutAScriptableObjectBeingDestroyed)
{
    ScriptingObjectPtr asset = CreateScriptableObjectFromType(TypeOf("Tests", "UserAsset"));
    ASSERT_NE(asset, nullptr);
    auto* behaviour = static_cast<MovraBehaviour*>(ScriptApi::ObjectFromManaged(asset));
    auto count = [this](int mode) {
        ScriptingArrayPtr array = FindAllObjectsOfType(TypeOf("Tests", "UserAsset"), mode);
        return array != nullptr ? ScriptApi::ArrayLength(array) : 0u;
    };
    EXPECT_EQ(count(kFindObjectsInScenes), 1u);
    // Called on its own to hold the behaviour halfway through destruction: it is still registered
    // as an object, but no longer counts in the scenes.
    behaviour->WillDestroyComponent();
    EXPECT_EQ(count(kFindObjectsInScenes), 0u);
    EXPECT_EQ(count(kFindAllLoadedObjects), 1u);
    // Finishes the destruction by hand, so that teardown does not meet a half-destroyed behaviour.
    DestroyObjectNoChecks(behaviour);
}

// A search for a script class sees behaviours made, given another script and destroyed
// between two searches, its subclasses' behaviours with its own, in instance-id order.
TEST_F(ScriptableObjectTest, FindObjectsOfAScriptClassFollowsTheLiveBehaviours)
{
    auto ids = [](ScriptingArrayPtr array) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; array != nullptr && i < ScriptApi::ArrayLength(array); ++i)
            out.push_back(ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(array, static_cast<int>(i))));
        return out;
    };
    // Makes a behaviour without a game object and binds it to the named test class. It can be
    // found only by the search over all loaded objects, which the next helper uses.
    auto make = [this](const char* name) {
        auto* behaviour = static_cast<MovraBehaviour*>(Make(MovraBehaviour::kClassId));
        behaviour->CreateScriptInstance(Find("Tests", name), nullptr);
        return behaviour;
    };
    auto found = [&](const char* nameSpace, const char* name) {
        return ids(FindAllObjectsOfType(TypeOf(nameSpace, name), kFindAllLoadedObjects));
    };
    MovraBehaviour* script = make("Script");
    MovraBehaviour* camera = make("Camera");
    EXPECT_EQ(found("Tests", "Script"), (std::vector<int32_t>{script->GetInstanceID()}));
    EXPECT_EQ(found("Tests", "Camera"), (std::vector<int32_t>{camera->GetInstanceID()}));

    MovraBehaviour* second = make("Script");
    // Identifiers count down: the newest first.
    EXPECT_EQ(found("Tests", "Script"), (std::vector<int32_t>{second->GetInstanceID(), script->GetInstanceID()}));
    // The base class search may also return behaviours that this test did not make, so the result
    // is first reduced to our three, keeping the order in which they were found.
    std::vector<int32_t> base = found("MovraEngine", "MovraBehaviour");
    // Expected in ascending id order. If script had -10, camera -12 and second -14, the list would
    // be second, camera, script.
    std::vector<int32_t> ours{second->GetInstanceID(), camera->GetInstanceID(), script->GetInstanceID()};
    std::vector<int32_t> oursInBase;
    for (int32_t id : base)
        if (std::find(ours.begin(), ours.end(), id) != ours.end())
            oursInBase.push_back(id);
    EXPECT_EQ(oursInBase, ours);
    EXPECT_TRUE(std::is_sorted(base.begin(), base.end()));

    // Binding a behaviour to another class must move it between searches: Script loses it and
    // Camera gains it. It is listed after camera because of its higher id, not because it was
    // bound later.
    script->CreateScriptInstance(Find("Tests", "Camera"), nullptr);
    EXPECT_EQ(found("Tests", "Script"), (std::vector<int32_t>{second->GetInstanceID()}));
    EXPECT_EQ(found("Tests", "Camera"), (std::vector<int32_t>{camera->GetInstanceID(), script->GetInstanceID()}));

    // Saved now, because the pointer must not be used once the behaviour is destroyed.
    const int32_t secondID = second->GetInstanceID();
    DestroyObjectNoChecks(second);
    EXPECT_EQ(FindObjectByInstanceId(secondID), nullptr);
    EXPECT_EQ(found("Tests", "Script"), std::vector<int32_t>{});
}

TEST_F(ScriptableObjectTest, StoredScriptAndScriptableObjectReadBackBound)
{
    ScriptingClassPtr asset = Find("Tests", "UserAsset");
    MovraScript* script = NewScript(asset);
    ASSERT_NE(script, nullptr);
    script->SetExecutionOrder(-5);
    // The size checked next is 65 bytes. A name takes a 4-byte length plus its padded letters:
    // "UserAsset" has 9 letters and takes 4 + 12, "Tests" has 5 and takes 4 + 8.
    MemoryStreamBytes scriptBytes = Write(*script);
    // Name, order, hash, three names each padded to 4 bytes, the editor flag.
    EXPECT_EQ(scriptBytes.size(), 4u + 4 + 4 + (4 + 12) + (4 + 8) + (4 + 20) + 1);

    MovraScript* copy = static_cast<MovraScript*>(Make(MovraScript::kClassId));
    Read(*copy, scriptBytes);
    // Read only transfers the fields, so the after-load step is run by hand before the class and
    // the script kind are checked.
    copy->OnAfterLoad(0);
    EXPECT_EQ(copy->GetExecutionOrder(), -5);
    EXPECT_EQ(copy->GetFullClassName(), "Tests.UserAsset");
    EXPECT_EQ(copy->GetAssemblyName(), kTestImage);
    EXPECT_EQ(copy->GetClass(), asset);
    EXPECT_EQ(copy->GetScriptType(), kScriptKindScriptableObject);

    MovraBehaviour* behaviour = ExpectScriptableObject(CreateScriptableObjectByName("UserAsset"), asset);
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetName("Stored");
    MemoryStreamBytes behaviourBytes = Write(*behaviour);
    MovraBehaviour* loaded = static_cast<MovraBehaviour*>(Make(MovraBehaviour::kClassId));
    // No after-load call follows here: reading alone must restore the script id and leave a bound
    // managed instance.
    Read(*loaded, behaviourBytes);
    // The copy read above names the same class, yet the id expected is that of the first script.
    EXPECT_EQ(loaded->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_STREQ(loaded->GetName(), "Stored");
    ExpectScriptableObject(loaded->GetInstance(), asset);
    // The loaded behaviour gets a managed instance of its own and does not share that of the
    // behaviour it was written from.
    EXPECT_NE(loaded->GetInstance(), behaviour->GetInstance());
}

TEST_F(ScriptableObjectTest, ScriptComponentsWakeInTheirScriptsExecutionOrder)
{
    ScriptingClassPtr asset = Find("Tests", "UserAsset");
    MovraScript* script = NewScript(asset);
    ASSERT_NE(script, nullptr);
    script->SetExecutionOrder(-250);
    MovraBehaviour* behaviour = ExpectScriptableObject(CreateScriptableObjectByName("UserAsset"), asset);
    ASSERT_NE(behaviour, nullptr);
    // The queue is given only the behaviour's id, so it has to reach the order through the script
    // the behaviour refers to.
    EXPECT_EQ(LoadAwakeQueue::ScriptExecutionOrder(behaviour->GetInstanceID()), -250);
}

TEST_F(ScriptableObjectTest, TextAssetClassesWithoutCodeAreTextAssets)
{
    const int kShaderClassId = 48;
    ::Object* shader = ProduceObject(kShaderClassId, 0, 40, kCreateObjectDefault);
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(dynamic_cast<TextAsset*>(shader), nullptr);
    // This object came straight from ProduceObject and was not recorded by the fixture, so the
    // test destroys it itself.
    DestroyObjectNoChecks(shader);
}
