#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class ScriptingWrapperTest : public ScriptingTest
{
protected:
    void TearDown() override
    {
        SetPersistentManager(nullptr);
        ScriptingTest::TearDown();
    }
    ScriptingClassPtr Find(const char* nameSpace, const char* name) { return ScriptApi::FindClass("", nameSpace, name); }
};

// Addresses kept on the main thread's stack are masked, so the conservative scan does
// not take them for references.
constexpr uintptr_t kMask = 0x5A5A5A5A5A5A5A5Aull;
uintptr_t Hide(ScriptingObjectPtr object) { return reinterpret_cast<uintptr_t>(object) ^ kMask; }
ScriptingObjectPtr Reveal(uintptr_t hidden) { return reinterpret_cast<ScriptingObjectPtr>(hidden ^ kMask); }

// Checks that need the wrapper's real address run in frames of their own below the test's
// frame: once they return and the stack beneath is scrubbed, no stale copy is left for the
// conservative collector to take for a reference, whatever the optimiser kept in which slot.
__attribute__((noinline)) void ExpectObjectHoldsWrapper(::Object* object, uintptr_t hidden)
{
    ScriptingObjectPtr wrapper = Reveal(hidden);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(object->GetManagedObject(), wrapper);
    EXPECT_NE(object->GetManagedHandle(), 0u);
}

// Volatile stores: a plain clear of a dead local array may be optimised away.
__attribute__((noinline)) void ScrubStackBelow()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}

void CollectAfterScrub()
{
    ScrubStackBelow();
    FullCollection();
}

bool WasFinalized(int32_t instanceID)
{
    std::vector<int32_t> finalized = EngineObject::Finalized();
    return std::find(finalized.begin(), finalized.end(), instanceID) != finalized.end();
}

// Reads objects that the environment's stand-in file "holds" into memory on demand.
class DiskObjects : public IPersistentManager
{
public:
    ::Object* ReadObject(int32_t id) override
    {
        if (id != onDisk)
            return nullptr;
        ::Object* object = ProduceObject(Movra::GameObject::kClassId, id, 40, kCreateObjectDefault);
        ++reads;
        return object;
    }
    ::Object* LoadObjectFromAnyThread(int32_t id) override { return ReadObject(id); }
    bool IsObjectAvailable(int32_t id) override { return id == onDisk; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t, int32_t&, int32_t&) override { return false; }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}

    int32_t onDisk = 0;
    int reads = 0;
};
} // namespace

TEST_F(ScriptingWrapperTest, OneWrapperPerObjectKeptAliveByItsHandleUntilTheObjectGoes)
{
    ::Object* object = Make(Movra::GameObject::kClassId);
    ASSERT_NE(object, nullptr);
    const int32_t id = object->GetInstanceID();
    uintptr_t first = 0;
    RunAttached([&] { first = Hide(GetScriptingWrapper(object)); });
    ASSERT_NE(first, Hide(nullptr));
    ExpectObjectHoldsWrapper(object, first);

    CollectAfterScrub();
    EXPECT_FALSE(WasFinalized(id));
    RunAttached([&] {
        ScriptingObjectPtr again = GetScriptingWrapper(object);
        EXPECT_EQ(Hide(again), first);
        EXPECT_EQ(ScriptApi::ObjectClass(again), Find("MovraEngine", "GameObject"));
        EXPECT_EQ(ScriptApi::GetInstanceID(again), id);
        EXPECT_EQ(ScriptApi::GetCachedNativePtr(again), object);
        EXPECT_EQ(ScriptApi::ObjectFromManaged(again), object);
        EXPECT_EQ(ScriptApi::ObjectFromManagedChecked<Movra::GameObject>(again), object);
    });

    // The destroyed object lets go: the wrapper keeps its ID, converts to null, and is collected.
    DestroyObjectNoChecks(object);
    RunAttached([&] {
        ScriptingObjectPtr wrapper = Reveal(first);
        EXPECT_EQ(ScriptApi::GetCachedNativePtr(wrapper), nullptr);
        EXPECT_EQ(ScriptApi::GetInstanceID(wrapper), id);
        EXPECT_EQ(ScriptApi::ObjectFromManaged(wrapper), nullptr);
        EXPECT_FALSE(IsManagedObjectAlive(wrapper));
        EXPECT_THROW(ScriptApi::ObjectFromManagedChecked(wrapper), tressel::ManagedException);
    });
    for (int attempt = 0; attempt < 5 && !WasFinalized(id); ++attempt)
        CollectAfterScrub();
    EXPECT_TRUE(WasFinalized(id));
}

TEST_F(ScriptingWrapperTest, ConcurrentCallersGetTheSameWrapper)
{
    ::Object* object = Make(Movra::GameObject::kClassId);
    uintptr_t seen[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            ASSERT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr);
            seen[i] = Hide(GetScriptingWrapper(object));
            ScriptApi::DetachCurrentThread();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_NE(Reveal(seen[0]), nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);

    // A late bind of another wrapper answers the bound one.
    RunAttached([&] {
        ScriptingObjectPtr other = ScriptApi::NewWrapperForClassID(Movra::GameObject::kClassId);
        EXPECT_EQ(Hide(BindScriptingWrapper(other, object)), seen[0]);
        EXPECT_EQ(ScriptApi::GetInstanceID(other), 0);
    });
}

TEST_F(ScriptingWrapperTest, WrapperLookupsByObjectAndInstanceID)
{
    EXPECT_EQ(GetScriptingWrapper(nullptr), nullptr);
    EXPECT_EQ(GetScriptingWrapperForInstanceID(0), nullptr);
    // A script behaviour gets its managed object from its script, never from here.
    EXPECT_EQ(GetScriptingWrapper(Make(114)), nullptr);

    ::Object* asset = Make(TextAsset::kClassId);
    ScriptingObjectPtr wrapper = GetScriptingWrapperForInstanceID(asset->GetInstanceID());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptApi::ObjectClass(wrapper), Find("MovraEngine", "TextAsset"));
    EXPECT_EQ(ScriptApi::ObjectFromManaged<TextAsset>(wrapper), asset);
}

TEST_F(ScriptingWrapperTest, ConversionResolvesByInstanceIDWithAClassTest)
{
    ::Object* asset = Make(TextAsset::kClassId);
    ScriptingObjectPtr wrapper = ScriptApi::NewWrapperForClassID(1);

    // An instance ID of 0 converts to null even with a cached pointer.
    ScriptApi::SetCachedNativePtr(wrapper, asset);
    ScriptApi::SetInstanceID(wrapper, 0);
    EXPECT_EQ(ScriptApi::ObjectFromManaged(wrapper), nullptr);

    // Without a cached pointer the ID is resolved and must be of the class.
    ScriptApi::SetCachedNativePtr(wrapper, nullptr);
    ScriptApi::SetInstanceID(wrapper, asset->GetInstanceID());
    EXPECT_EQ(ScriptApi::ObjectFromManaged(wrapper), asset);
    EXPECT_EQ(ScriptApi::ObjectFromManaged<TextAsset>(wrapper), asset);
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Movra::GameObject>(wrapper), nullptr);
    try
    {
        ScriptApi::ObjectFromManagedChecked<Movra::GameObject>(wrapper);
        ADD_FAILURE() << "no exception";
    }
    catch (const tressel::ManagedException& exception)
    {
        EXPECT_EQ(ExceptionClassName(exception.GetObject()), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(exception.GetObject()), "");
    }

    // An object that is only on disk is loaded by the conversion.
    DiskObjects disk;
    disk.onDisk = 20002;
    SetPersistentManager(&disk);
    ScriptApi::SetInstanceID(wrapper, 20002);
    ::Object* loaded = ScriptApi::ObjectFromManaged<Movra::GameObject>(wrapper);
    ASSERT_NE(loaded, nullptr);
    m_Made.push_back(20002);
    EXPECT_EQ(loaded->GetInstanceID(), 20002);
    EXPECT_EQ(disk.reads, 1);
}

TEST_F(ScriptingWrapperTest, TrackedRecordsKeepOneCounterpart)
{
    ScriptingClassPtr state = Find("MovraEngine", "AnimationState");
    TrackedReferenceHolder holder;
    EXPECT_EQ(GetTrackedReferenceWrapper(nullptr, state), nullptr);
    ScriptingObjectPtr first = GetTrackedReferenceWrapper(&holder, state);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(holder.m_GCHandle, 0);
    EXPECT_EQ(static_cast<TrackedState*>(first)->m_Record, &holder);
    EXPECT_EQ(GetTrackedReferenceWrapper(&holder, state), first);

    // A handle whose target is gone is replaced.
    ScriptApi::FreeGCHandle(static_cast<uint32_t>(holder.m_GCHandle));
    ScriptingObjectPtr second = GetTrackedReferenceWrapper(&holder, state);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(static_cast<TrackedState*>(second)->m_Record, &holder);
    ScriptApi::FreeGCHandle(static_cast<uint32_t>(holder.m_GCHandle));

    TrackedReferenceHolder other;
    EXPECT_EQ(GetTrackedReferenceWrapper(&other, Find("MovraEngine", "TooSmallTracked")), nullptr);
    EXPECT_EQ(other.m_GCHandle, 0);
    EXPECT_TRUE(ConsoleContains("has no room for its native record"));
}

TEST_F(ScriptingWrapperTest, FindAllObjectsOfTypeFiltersSceneObjectsInInstanceIDOrder)
{
    Movra::GameObject* active = static_cast<Movra::GameObject*>(Make(Movra::GameObject::kClassId));
    Movra::GameObject* inactive = static_cast<Movra::GameObject*>(Make(Movra::GameObject::kClassId));
    Movra::GameObject* hidden = static_cast<Movra::GameObject*>(Make(Movra::GameObject::kClassId));
    active->Activate();
    hidden->Activate();
    hidden->SetHideFlags(4);
    ASSERT_TRUE(active->IsActive());
    ASSERT_FALSE(inactive->IsActive());
    Make(TextAsset::kClassId);

    auto ids = [](ScriptingArrayPtr array) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < ScriptApi::ArrayLength(array); ++i)
            out.push_back(ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(array, static_cast<int>(i))));
        return out;
    };
    ScriptingClassPtr gameObjectClass = Find("MovraEngine", "GameObject");
    ScriptingObjectPtr type = ScriptApi::TypeObjectForClass(gameObjectClass);
    ScriptingArrayPtr inScenes = FindAllObjectsOfType(type, kFindObjectsInScenes);
    ASSERT_NE(inScenes, nullptr);
    EXPECT_EQ(inScenes->klass->elementClass, gameObjectClass);
    EXPECT_EQ(ids(inScenes), (std::vector<int32_t>{active->GetInstanceID()}));
    // Identifiers count down, so ascending order lists the newest first.
    EXPECT_EQ(ids(FindAllObjectsOfType(type, kFindAllLoadedObjects)),
              (std::vector<int32_t>{hidden->GetInstanceID(), inactive->GetInstanceID(), active->GetInstanceID()}));

    // The form that fills a vector finds the same wrappers in the same order, and replaces
    // what the vector held.
    for (int mode : {static_cast<int>(kFindObjectsInScenes), static_cast<int>(kFindAllLoadedObjects)})
    {
        ScriptingArrayPtr array = FindAllObjectsOfType(type, mode);
        std::vector<ScriptingObjectPtr> found(3, nullptr);
        ASSERT_TRUE(FindAllObjectsOfType(type, mode, found));
        ASSERT_EQ(found.size(), ScriptApi::ArrayLength(array));
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i], ScriptApi::ReadArrayElement(array, static_cast<int>(i))) << "mode " << mode;
    }

    ScriptingObjectPtr notAnEngineType = ScriptApi::TypeObjectForClass(ScriptApi::FindClass("", "Tests", "Scripted"));
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsInScenes), nullptr);
    EXPECT_TRUE(ConsoleContains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(FindAllObjectsOfType(notAnEngineType, 1), nullptr);
    EXPECT_TRUE(ConsoleContains(
        "FindAllObjectsOfType: The type has to be derived from MovraEngine.Object. Type is Scripted."));
    std::vector<ScriptingObjectPtr> none(1, type);
    EXPECT_FALSE(FindAllObjectsOfType(nullptr, kFindObjectsInScenes, none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(FindAllObjectsOfType(notAnEngineType, kFindObjectsInScenes, none));
    EXPECT_TRUE(none.empty());
}

// Identifiers can be given again after the behaviours were filed (a loaded object takes the one
// it was stored with): a search still answers in instance-id order, even when only the first
// two behaviours of a class's list changed places.
TEST_F(ScriptingWrapperTest, AScriptClassSearchSortsAListWhoseFirstTwoChangedOrder)
{
    ScriptingClassPtr klass = Find("Tests", "Script");
    std::vector<MovraBehaviour*> made;
    for (int i = 0; i < 3; ++i)
    {
        auto* behaviour = static_cast<MovraBehaviour*>(Make(MovraBehaviour::kClassId));
        behaviour->CreateScriptInstance(klass, nullptr);
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        made.push_back(behaviour);
    }
    auto found = [&] {
        std::vector<::Object*> out;
        ScriptingArrayPtr array = FindAllObjectsOfType(ScriptApi::TypeObjectForClass(klass), kFindAllLoadedObjects);
        for (uint32_t i = 0; array != nullptr && i < ScriptApi::ArrayLength(array); ++i)
        {
            ScriptingObjectPtr wrapper = ScriptApi::ReadArrayElement(array, static_cast<int>(i));
            auto at = std::find_if(made.begin(), made.end(),
                                   [wrapper](MovraBehaviour* b) { return b->GetManagedObject() == wrapper; });
            out.push_back(at != made.end() ? *at : nullptr);
        }
        return out;
    };
    // Identifiers count down: the search lists the last made first, and keeps that list sorted.
    const std::vector<::Object*> first = found();
    ASSERT_EQ(first, (std::vector<::Object*>{made[2], made[1], made[0]}));

    // The first two of the sorted list trade identifiers; they trade back before the objects go.
    struct Swap
    {
        ::Object* a;
        ::Object* b;
        void Trade()
        {
            const int32_t id = a->GetInstanceID();
            a->SetInstanceID(b->GetInstanceID());
            b->SetInstanceID(id);
        }
        ~Swap() { Trade(); }
    } swap{first[0], first[1]};
    swap.Trade();
    ASSERT_LT(made[1]->GetInstanceID(), made[2]->GetInstanceID()) << "the last made now has the middle identifier";
    EXPECT_EQ(found(), (std::vector<::Object*>{made[1], made[2], made[0]}));
}
