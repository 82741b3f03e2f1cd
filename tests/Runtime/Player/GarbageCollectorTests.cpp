/*
 * Tests which objects the unused-asset collector keeps and which it destroys. The fixture installs
 * hooks that play the managed heap: BeginScan marks the identifiers a test has put in
 * ManagedReferences, and Teardown records the behaviours being removed. A test makes objects,
 * collects, and looks them up again by identifier, since a pointer to a collected object is no
 * longer valid. Passing true to CollectUnusedAssets includes the managed scan, while false leaves
 * it out. The lists behind the hooks are static and shared, so SetUp clears them.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"

using namespace PlayerTestSupport;

namespace
{
// What the managed heap holds in these tests.
std::set<int32_t>& ManagedReferences()
{
    // The hooks are plain functions without access to the fixture, so they share their data with
    // the tests through statics like this one.
    static std::set<int32_t> ids;
    return ids;
}
std::vector<int32_t>& TornDown()
{
    static std::vector<int32_t> ids;
    return ids;
}
int g_StaticsScanned = 0;

// The roots are marked here, through the callback the collector passes in. The returned pointer is
// the collector itself, so there is nothing for EndScan to release.
void* BeginScan(int, void (*mark)(void*, int32_t), void* collector)
{
    for (int32_t id : ManagedReferences())
        mark(collector, id);
    return collector;
}
// Marks nothing; the count lets a test see whether the managed scan ran.
void ScanStatics(void*)
{
    ++g_StaticsScanned;
}
void EndScan(void*)
{
}
// Reads the identifier from the object, so the collector must call this before it destroys the
// behaviour.
void Teardown(Object* behaviour)
{
    TornDown().push_back(behaviour->GetInstanceID());
}

class GarbageCollectorTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ManagedReferences().clear();
        TornDown().clear();
        g_StaticsScanned = 0;
        ManagedLivenessHooks& hooks = GetManagedLivenessHooks();
        hooks.begin = &BeginScan;
        hooks.fromStatics = &ScanStatics;
        hooks.end = &EndScan;
        hooks.teardownBehaviour = &Teardown;
    }
    void TearDown() override
    {
        // Puts empty hooks back, so that later tests do not call into the functions above.
        GetManagedLivenessHooks() = ManagedLivenessHooks();
        for (int32_t id : m_Made)
        {
            // Looked up by identifier because the test may have collected the object already; a
            // stored pointer could be dangling.
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        }
        PlayerTest::TearDown();
    }
    // Makes an object and notes it for TearDown. With 0 the identifier is chosen for the caller,
    // so the one noted is read back from the object. The result may be null.
    Object* Make(const char* className, int32_t id = 0)
    {
        Object* object = ProduceObject(ClassNameToId(className), id, 40, kCreateObjectDefault);
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    static bool Alive(int32_t id) { return FindObjectByInstanceId(id) != nullptr; }

    std::vector<int32_t> m_Made;
};
}

TEST_F(GarbageCollectorTest, UnreferencedAssetsGoAndKeptOnesStay)
{
    // Identifiers made at run time (negative), below 64000 (direct mapping) and above it (hash map).
    std::vector<Object*> keptObjects;
    for (int32_t base : {0, 5000, 70000})
    {
        // What earlier tests of the process left unreferenced goes first: the count below is
        // this test's own.
        CollectUnusedAssets(true);
        // A base of 0 is passed on as 0, which leaves the choice of identifiers open. A base of
        // 5000 gives 5000, 5002 and 5004 for the three objects.
        Object* unused = Make("Texture2D", base == 0 ? 0 : base);
        Object* kept = Make("Texture2D", base == 0 ? 0 : base + 2);
        Object* scripted = Make("Material", base == 0 ? 0 : base + 4);
        ASSERT_NE(unused, nullptr);
        // Identifiers are read before collecting, because the unused texture cannot be touched
        // afterwards.
        const int32_t unusedId = unused->GetInstanceID();
        const int32_t keptId = kept->GetInstanceID();
        const int32_t scriptedId = scripted->GetInstanceID();
        // Nothing refers to this texture; the hide flag alone keeps it alive.
        kept->SetHideFlags(4);
        ManagedReferences() = {scriptedId};

        // Earlier output is dropped, so the message found below belongs to this collection. It
        // counts 1: the flag and the managed reference save the other two.
        Captured().clear();
        CollectUnusedAssets(true);
        EXPECT_FALSE(Alive(unusedId)) << base;
        EXPECT_TRUE(Alive(keptId)) << base;
        EXPECT_TRUE(Alive(scriptedId)) << base;
        EXPECT_NE(Output().find("\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: "),
                  std::string::npos)
            << Output();

        // Once the managed field lets go, the next collection takes it.
        ManagedReferences().clear();
        CollectUnusedAssets(true);
        EXPECT_FALSE(Alive(scriptedId)) << base;
        EXPECT_TRUE(Alive(keptId)) << base;
        keptObjects.push_back(kept);
    }
    // The flags stay set until the loop is over, so textures kept in earlier rounds do not add to
    // the count of later ones.
    for (Object* kept : keptObjects)
        kept->SetHideFlags(0);
    EXPECT_GE(g_StaticsScanned, 1);
}

TEST_F(GarbageCollectorTest, ReferencesAreFollowedExceptFromLeafClasses)
{
    PlayerSettings* holder = static_cast<PlayerSettings*>(Make("PlayerSettings"));
    Object* cursor = Make("Texture2D");
    PreloadData* preload = static_cast<PreloadData*>(Make("PreloadData"));
    Object* listedOnly = Make("Texture2D");
    holder->defaultCursor.SetInstanceID(cursor->GetInstanceID());
    preload->m_Assets.push_back(PPtr<Object>(listedOnly->GetInstanceID()));
    const int32_t cursorId = cursor->GetInstanceID();
    const int32_t listedId = listedOnly->GetInstanceID();
    // Both holders are roots in the same way, so the different fate of the two textures comes from
    // the holder's class alone.
    ManagedReferences() = {holder->GetInstanceID(), preload->GetInstanceID()};

    CollectUnusedAssets(true);
    EXPECT_TRUE(Alive(cursorId));
    // Preload data is a leaf: what only it lists is unloaded.
    EXPECT_FALSE(Alive(listedId));
    EXPECT_TRUE(Alive(preload->GetInstanceID()));
}

TEST_F(GarbageCollectorTest, SceneObjectsStayAndDetachedBehavioursGo)
{
    // None of these four objects is attached to another or referenced. The behaviour without a
    // game object is the one that goes.
    GameObject* lonely = static_cast<GameObject*>(Make("GameObject"));
    Object* transform = Make("Transform");
    Object* detached = Make("MovraBehaviour");
    Object* component = Make("Camera");
    const int32_t detachedId = detached->GetInstanceID();

    CollectUnusedAssets(false);
    EXPECT_TRUE(Alive(lonely->GetInstanceID()));
    EXPECT_TRUE(Alive(transform->GetInstanceID()));
    EXPECT_TRUE(Alive(component->GetInstanceID()));
    EXPECT_FALSE(Alive(detachedId));
    // Comparing the whole list shows that teardown ran exactly once, and for no other object.
    EXPECT_EQ(TornDown(), std::vector<int32_t>{detachedId});
    // Without the managed scan nothing is asked of the managed heap.
    EXPECT_EQ(g_StaticsScanned, 0);
}

// References an engine class holds outside its stored fields, reported for the class and the
// classes derived from it; a reporter registered again replaces the first, a null one stops.
namespace
{
std::vector<int32_t>& Reported()
{
    static std::vector<int32_t> ids;
    return ids;
}
// Ignores the object it is asked about and reports the same list for whichever behaviour the
// collector visits.
void ReportHeld(Object*, GenerateIDFunctor& functor)
{
    for (int32_t id : Reported())
        functor.GenerateInstanceID(id, 0);
}
void ReportNothing(Object*, GenerateIDFunctor&) {}
} // namespace

TEST_F(GarbageCollectorTest, ReferencesReportedByAClassReporterAreFollowed)
{
    Object* camera = Make("Camera");
    // The reporter is registered for Behaviour, so it covers the camera only if Camera derives
    // from that class.
    ASSERT_TRUE(IsDerivedFrom(camera->GetClassID(), ClassNameToId("Behaviour")));
    Object* held = Make("Texture2D");
    Object* unused = Make("Texture2D");
    const int32_t heldId = held->GetInstanceID();
    const int32_t unusedId = unused->GetInstanceID();
    // A reporter may hand over 0 or an identifier without an object; the collector must pass over
    // both and still follow the real one.
    Reported() = {heldId, 0, 99999998};

    RegisterCollectorReferences(ClassNameToId("Behaviour"), &ReportNothing);
    RegisterCollectorReferences(ClassNameToId("Behaviour"), &ReportHeld);
    CollectUnusedAssets(false);
    EXPECT_TRUE(Alive(heldId));
    EXPECT_FALSE(Alive(unusedId));

    // TearDown does not undo registrations, so this also keeps the reporter out of later tests.
    // The texture loses its last reference and goes with the next collection.
    RegisterCollectorReferences(ClassNameToId("Behaviour"), nullptr);
    CollectUnusedAssets(false);
    EXPECT_FALSE(Alive(heldId));
}

TEST_F(GarbageCollectorTest, UnloadObjectsSkipsWhatIsNotInMemory)
{
    Object* a = Make("Texture2D");
    Object* b = Make("Mesh");
    // Five entries name two live objects. The second mention of the texture finds it already gone,
    // so the live count falls by 2, not 3.
    const int32_t ids[] = {a->GetInstanceID(), 0, 99999998, b->GetInstanceID(), a->GetInstanceID()};
    const size_t before = GetLiveObjectCount();
    UnloadObjects(ids, 5);
    EXPECT_EQ(GetLiveObjectCount(), before - 2);
    // A null array and a negative count must both return without reading an entry.
    UnloadObjects(nullptr, 3);
    UnloadObjects(ids, -1);
}
