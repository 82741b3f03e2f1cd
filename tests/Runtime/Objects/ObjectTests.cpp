/*
 * Exercises the life cycle of native objects: how instance identifiers are handed out, how lookups
 * and class queries find objects, what destruction does in which order, and how managed wrappers
 * follow their native object. The identifier counter, the object map and the scripting callbacks
 * outlive a single test, so the tests read baselines first and compare against those. Calls that
 * work on the map directly, such as RegisterInstanceId, Unregister and ClearLoadedInstanceIds, sit
 * between LockObjectMap and UnlockObjectMap. Objects from ProduceObject are either destroyed by
 * the test itself or handed to Track. The closing test decodes member pointers to pin the layout
 * of the virtual tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
// Shared by TraceEvent and the TracedObject destructor, so the order of the entries is the order
// in which the destruction steps ran. A test must clear it before use.
std::vector<std::string> g_Trace;

// Records what it sees when it is destroyed.
class TracedObject : public EditorExtension
{
public:
    TracedObject(MemoryLabel label, int mode) : EditorExtension(label, mode) {}
    // The object's own identifier is already 0 when this runs, so the map is asked about the saved
    // m_OldId. Looking up GetInstanceID() here would say nothing about whether the old entry is
    // gone.
    ~TracedObject() override
    {
        g_Trace.push_back("destructor id=" + std::to_string(GetInstanceID()) +
                          " mapped=" + (FindObjectByInstanceId(m_OldId) ? "yes" : "no"));
    }
    // Set by the test once an identifier has been allocated.
    int32_t m_OldId = 0;
};

// The user data is a C string label, which tells apart two registrations of this same function.
// The map lookup happens inside the event, so the entry shows whether the object could still be
// found at that moment.
void TraceEvent(void* userData, Object* object, int eventNumber)
{
    g_Trace.push_back(std::string(static_cast<const char*>(userData)) + " event=" + std::to_string(eventNumber) +
                      " id=" + std::to_string(object->GetInstanceID()) +
                      " mapped=" + (FindObjectByInstanceId(object->GetInstanceID()) ? "yes" : "no"));
}

// The user data is the address of an int, which has to stay alive while the event is registered.
void CountEvent(void* userData, Object*, int)
{
    ++*static_cast<int*>(userData);
}

// Adds nothing to the fixture; the derived class gives these tests a suite name of their own.
class ObjectIdTest : public ObjectTest
{
};
}

TEST_F(ObjectIdTest, RuntimeIdentifiersAreEvenNegativeAndCountDownByTwo)
{
    // Exact values hold only while no runtime identifier has been used: from -10 the first object
    // gets -12 and the second -14. When earlier tests in the process have moved the counter, just
    // the relative checks below apply.
    const bool freshProcess = GetRuntimeInstanceIdCounter() == -10;
    Object* first = Make(18);
    Object* second = Make(18);
    ASSERT_NE(first, nullptr);
    if (freshProcess)
    {
        EXPECT_EQ(first->GetInstanceID(), -12);
        EXPECT_EQ(second->GetInstanceID(), -14);
    }
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    // The remainder of a negative odd number is -1 in C++, not 1, so comparing with 0 is a parity
    // check that works for either sign.
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    EXPECT_EQ(FindObjectByInstanceId(first->GetInstanceID()), first);
    EXPECT_EQ(InstanceIdToObject(second->GetInstanceID()), second);
    EXPECT_EQ(first->GetClassID(), 18);
    EXPECT_EQ(first->GetMemoryLabel(), 40);
}

TEST_F(ObjectIdTest, ReservationMovesTheCounterOnlyWhileItIsAboveTheReservedRange)
{
    // The jump can be seen only while the counter is still above the reserved range. From -12, for
    // example, it drops to -10000 and the next object takes -10002.
    if (GetRuntimeInstanceIdCounter() >= -9999)
    {
        ReserveRuntimeInstanceIds();
        EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10000);
        EXPECT_EQ(Make(18)->GetInstanceID(), -10002);
    }
    // Past the reserved range numbering simply continues.
    const int32_t before = GetRuntimeInstanceIdCounter();
    // The counter is at -10000 or below here on either path. Raising it back to -10000 would hand
    // out identifiers a second time.
    ReserveRuntimeInstanceIds();
    EXPECT_EQ(GetRuntimeInstanceIdCounter(), before);
    EXPECT_EQ(Make(18)->GetInstanceID(), before - 2);
}

TEST_F(ObjectIdTest, ProductionModesWithAGivenIdentifier)
{
    // Explicit positive identifiers cannot collide with the runtime ones, which are negative.
    Object* inserted = ProduceObject(18, 5000, 40, kCreateObjectDefault);
    EXPECT_EQ(FindObjectByInstanceId(5000), inserted);
    // The object carries 5002 but has no map entry, so the lookup gives null until
    // RegisterInstanceId adds it below.
    Object* unregistered = ProduceObject(18, 5002, 40, kCreateObjectNoRegistration);
    EXPECT_EQ(FindObjectByInstanceId(5002), nullptr);
    EXPECT_EQ(unregistered->GetClassID(), 18);
    LockObjectMap();
    Object::RegisterInstanceId(unregistered);
    // An identifier of 0 requests a fresh runtime one. This mode relies on the lock taken two
    // lines earlier, so the call must stay inside the locked section.
    Object* locked = ProduceObject(18, 0, 40, kCreateObjectCallerHoldsLock);
    UnlockObjectMap();
    EXPECT_EQ(FindObjectByInstanceId(5002), unregistered);
    EXPECT_EQ(FindObjectByInstanceId(locked->GetInstanceID()), locked);
    // Nothing in this test destroys the three objects, so they are handed to the fixture.
    Track(inserted);
    Track(unregistered);
    Track(locked);
}

TEST_F(ObjectIdTest, UnregisterClearsTheIdentifierAndTheMapEntry)
{
    Object* object = ProduceObject(18, 0, 40, kCreateObjectDefault);
    // Saved first, because Unregister resets the object's own copy to 0 and the map check still
    // needs the old value.
    const int32_t id = object->GetInstanceID();
    LockObjectMap();
    Object::Unregister(object);
    UnlockObjectMap();
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    LockObjectMap();
    // Unregistering does not free the object, which is why its identifier could still be read
    // above. This second step ends its life, again under the lock.
    Object::DeleteUnregistered(object);
    UnlockObjectMap();
    // Both calls accept null; getting past them is the whole check.
    DestroyObjectNoChecks(nullptr);
    DeleteObjectLocked(nullptr);
}

TEST_F(ObjectIdTest, DestructionRunsEventsThenMapRemovalThenIdentifierThenDestructor)
{
    g_Trace.clear();
    TracedObject* object = static_cast<TracedObject*>(ProduceObjectOf<TracedObject>(40, 0));
    // The object has no identifier until this call, and the value must be copied before
    // destruction, when the object loses it.
    Object::AllocateInstanceId(object);
    const int32_t id = object->GetInstanceID();
    object->m_OldId = id;
    object->AddEvent(TraceEvent, const_cast<char*>("older"));
    object->AddEvent(TraceEvent, const_cast<char*>("newer"));
    DestroyObjectNoChecks(object);
    const std::string mapped = " id=" + std::to_string(id) + " mapped=yes";
    // With an identifier of -20 the trace reads "newer event=2 id=-20 mapped=yes", the same for
    // "older", then "destructor id=0 mapped=no". Events run newest first and can still find the
    // object; the destructor no longer can. The size is asserted because the entries are indexed
    // next.
    ASSERT_EQ(g_Trace.size(), 3u);
    EXPECT_EQ(g_Trace[0], "newer event=2" + mapped);
    EXPECT_EQ(g_Trace[1], "older event=2" + mapped);
    EXPECT_EQ(g_Trace[2], "destructor id=0 mapped=no");
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
}

TEST_F(ObjectIdTest, EventsAreRemovedOneAtATimeNewestFirst)
{
    Object* object = Make(18);
    int calls = 0;
    object->AddEvent(CountEvent, &calls);
    // Registering the same function and user data twice keeps two entries. One RemoveEvent takes
    // away one of them, so the pair is still found afterwards and InvokeEvent raises calls once,
    // to 1.
    object->AddEvent(CountEvent, &calls);
    EXPECT_TRUE(object->FindEvent(CountEvent, &calls));
    object->RemoveEvent(CountEvent, &calls);
    EXPECT_TRUE(object->FindEvent(CountEvent, &calls));
    object->InvokeEvent(7);
    EXPECT_EQ(calls, 1);
    object->RemoveEvent(CountEvent, &calls);
    EXPECT_FALSE(object->FindEvent(CountEvent, &calls));
    // With both entries removed the event reaches nobody, so calls stays at 1.
    object->InvokeEvent(7);
    EXPECT_EQ(calls, 1);
}

TEST_F(ObjectIdTest, PersistentObjectsAreForgottenByThePersistentManagerBeforeDeletion)
{
    FakePersistentManager manager;
    SetPersistentManager(&manager);
    Object* object = ProduceObject(18, 7000, 40, kCreateObjectDefault);
    object->SetIsPersistent(true);
    DestroyObjectNoChecks(object);
    ASSERT_EQ(manager.unloaded.size(), 1u);
    // Destroying a persistent object reports its identifier to the manager, paired with true.
    EXPECT_EQ(manager.unloaded[0], std::make_pair(7000, true));

    Object* other = ProduceObject(18, 7002, 40, kCreateObjectDefault);
    (void)other;
    // This object was never marked persistent, yet unloading by identifier still reports it to the
    // manager, this time paired with false, and removes it from the map.
    UnloadAndDeleteObjectById(7002);
    EXPECT_EQ(manager.unloaded.back(), std::make_pair(7002, false));
    EXPECT_EQ(FindObjectByInstanceId(7002), nullptr);
}

TEST_F(ObjectIdTest, HideFlagsAndPersistentBitLiveInTheFlagsWord)
{
    Object* object = Make(18);
    // 0x1D is binary 11101 and just the low four bits are kept, giving 1101 or 0xD. The unchanged
    // label and class identifier show that the fifth bit did not spill into a neighbouring field.
    object->SetHideFlags(0x1D);
    EXPECT_EQ(object->GetHideFlags(), 0xD);
    EXPECT_EQ(object->GetMemoryLabel(), 40);
    EXPECT_EQ(object->GetClassID(), 18);
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    // The class identifier occupies the flags word from bit 20 upward, and setting the persistent
    // bit must leave it alone.
    EXPECT_EQ(object->GetFlagsWord() >> 20, 18u);
    object->SetIsPersistent(false);
}

TEST_F(ObjectIdTest, ClearLoadedInstanceIdsZeroesTheLoadedOnes)
{
    Object* object = Make(18);
    // One identifier of a live object, one that belongs to no object, and 0. The first is zeroed,
    // while the unknown 123456 is kept.
    int32_t ids[3] = {object->GetInstanceID(), 123456, 0};
    LockObjectMap();
    ClearLoadedInstanceIds(ids, 3);
    UnlockObjectMap();
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 123456);
}

TEST_F(ObjectIdTest, ClassQueriesCountDerivedObjectsAndSortByIdentifier)
{
    // Other objects may already be alive, so the counts are checked as differences from these
    // baselines.
    const int before = FindAllObjectsOfClass(0, nullptr, false);
    const int componentsBefore = FindAllObjectsOfClass(2, nullptr, false);
    Make(1);
    Make(33);
    Make(2);
    // A query for class 0 counts all three new objects. The query for class 2 rises by two, since
    // it takes in the object of class 33 as well as the one of class 2, but not the one of class
    // 1.
    EXPECT_EQ(FindAllObjectsOfClass(0, nullptr, false), before + 3);
    EXPECT_EQ(static_cast<size_t>(FindAllObjectsOfClass(0, nullptr, false)), GetLiveObjectCount());
    std::vector<int32_t> ids;
    EXPECT_EQ(FindAllObjectIdsOfClass(2, &ids, true), componentsBefore + 2);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    std::vector<Object*> objects;
    FindAllObjectsOfClass(1, &objects, true);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back()->GetClassID(), 1);
}

// Class queries read per-class lists that destruction compacts: whatever is destroyed, and in
// whatever order, a query finds exactly the live objects, and an identifier registered twice
// is found once, as its first object.
TEST_F(ObjectIdTest, ClassQueriesStayExactAsObjectsComeAndGo)
{
    // Returns the live objects sorted by identifier, which lets whole vectors be compared with a
    // plain equality check.
    const auto liveOfClass18 = [] {
        std::vector<Object*> found;
        FindAllObjectsOfClass(18, &found, true);
        return found;
    };
    const std::vector<Object*> before = liveOfClass18();
    std::vector<Object*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(ProduceObject(18, 0, 40, kCreateObjectDefault));
    // The first, a middle one and the last made, then the rest in reverse.
    for (size_t index : {size_t{0}, size_t{3}, size_t{5}})
    {
        DestroyObjectNoChecks(made[index]);
        // Marks the slot as destroyed, so the loop that builds the expected list skips it.
        made[index] = nullptr;
        std::vector<Object*> expected = before;
        for (Object* object : made)
            if (object != nullptr)
                expected.push_back(object);
        // Runtime identifiers count down, so objects appended in creation order have falling
        // identifiers, such as -20, -22, -24. The query returns them rising, and the expected list
        // needs the same order.
        std::sort(expected.begin(), expected.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        EXPECT_EQ(liveOfClass18(), expected);
    }
    for (size_t index : {size_t{4}, size_t{2}, size_t{1}})
        DestroyObjectNoChecks(made[index]);
    EXPECT_EQ(liveOfClass18(), before);

    Object* first = ProduceObject(18, 7000, 40, kCreateObjectDefault);
    Object* second = ProduceObject(18, 7000, 40, kCreateObjectNoRegistration);
    LockObjectMap();
    // The entry for 7000 already belongs to first, and registering second under the same
    // identifier does not replace it.
    Object::RegisterInstanceId(second);
    UnlockObjectMap();
    EXPECT_EQ(FindObjectByInstanceId(7000), first);
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(18, &ids, true);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 7000), 1);
    // The unlisted twin's destruction leaves the listed object where it was.
    DestroyObjectNoChecks(second);
    // A removal that went by the identifier alone would have dropped first here, since both
    // objects carry 7000.
    EXPECT_EQ(FindObjectByInstanceId(7000), first);
    EXPECT_EQ(liveOfClass18().size(), before.size() + 1);
    DestroyObjectNoChecks(first);
    EXPECT_EQ(liveOfClass18(), before);
}

TEST_F(ObjectIdTest, LookupsOffTheMainThreadUseTheLock)
{
    Object* object = Make(18);
    Object* seen = nullptr;
    // Starts as a non-null marker that is never dereferenced, so a final null proves that the
    // lookup returned it.
    Object* missing = reinterpret_cast<Object*>(1);
    std::thread worker([&] {
        seen = InstanceIdToObject(object->GetInstanceID());
        missing = InstanceIdToObject(999998);
    });
    // The join orders the worker's writes to seen and missing before the reads below.
    worker.join();
    EXPECT_EQ(seen, object);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(InstanceIdToObject(0), nullptr);
    EXPECT_EQ(ReadObjectFromPersistentManager(-4), nullptr);
}

// Managed wrappers: a managed object here is a small record with a cached pointer and an id.
namespace
{
// A null cachedPtr means the wrapper has no direct link to a native object; instanceID can still
// name one.
struct FakeManaged
{
    void* cachedPtr;
    int32_t instanceID;
};
// Counts across tests, so a test that reads it resets it first.
int g_FreedHandles = 0;
uint32_t CreateHandle(void*)
{
    return 77;
}
void FreeHandle(uint32_t)
{
    ++g_FreedHandles;
}
void* GetCached(void* managed)
{
    return static_cast<FakeManaged*>(managed)->cachedPtr;
}
void SetCached(void* managed, void* native)
{
    static_cast<FakeManaged*>(managed)->cachedPtr = native;
}
int32_t GetId(void* managed)
{
    return static_cast<FakeManaged*>(managed)->instanceID;
}
// The entries are matched by position, so their order must follow the members of
// ScriptingObjectCallbacks.
const ScriptingObjectCallbacks kFakeScripting = {CreateHandle, FreeHandle, GetCached, SetCached, GetId};
}

TEST_F(ObjectIdTest, ManagedWrapperIsReleasedWithTheObject)
{
    // Installed before SetManagedWrapper, whose handle comes from CreateHandle and therefore reads
    // back as 77.
    SetScriptingObjectCallbacks(&kFakeScripting);
    g_FreedHandles = 0;
    Object* object = ProduceObject(18, 0, 40, kCreateObjectDefault);
    FakeManaged managed = {object, object->GetInstanceID()};
    object->SetManagedWrapper(&managed);
    EXPECT_EQ(object->GetManagedHandle(), 77u);
    DestroyObjectNoChecks(object);
    // Destruction cut the wrapper's link to the native object and freed the handle exactly once.
    // The record lives on the stack and outlasts the object, so it can still be read.
    EXPECT_EQ(managed.cachedPtr, nullptr);
    EXPECT_EQ(g_FreedHandles, 1);
    SetScriptingObjectCallbacks(nullptr);
}

TEST_F(ObjectIdTest, CompareBaseObjectsCases)
{
    SetScriptingObjectCallbacks(&kFakeScripting);
    Object* a = Make(18);
    Object* b = Make(18);
    FakeManaged liveA = {a, a->GetInstanceID()};
    // Has no cached pointer but names a live object, so it counts as alive and equals liveA.
    FakeManaged liveAById = {nullptr, a->GetInstanceID()};
    FakeManaged liveB = {b, b->GetInstanceID()};
    FakeManaged dead1 = {nullptr, 424242};
    FakeManaged dead2 = {nullptr, 424242};
    FakeManaged script = {nullptr, 0};
    Object* scriptComponent = Make(114);
    // The component exists, yet a wrapper without a cached pointer does not reach it through the
    // identifier: it compares equal to null and is not alive. This is where class 114 differs from
    // the class 18 object behind liveAById.
    script.instanceID = scriptComponent->GetInstanceID();

    struct Case
    {
        void* left;
        void* right;
        bool equal;
    } cases[] = {
        {&liveA, &liveA, true},      {&liveA, &liveAById, true}, {&liveA, &liveB, false},
        {&dead1, &dead2, true},      {&dead1, nullptr, true},    {nullptr, &dead1, true},
        {nullptr, nullptr, true},    {&liveA, nullptr, false},   {nullptr, &liveA, false},
        {&dead1, &liveA, false},     {&script, nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareBaseObjects(c.left, c.right), c.equal);
    EXPECT_FALSE(IsManagedObjectAlive(&script));
    EXPECT_TRUE(IsManagedObjectAlive(&liveAById));
    SetScriptingObjectCallbacks(nullptr);
}

TEST_F(ObjectIdTest, DestroyImmediateFlag)
{
    SetDestroyImmediateDisallowed(true);
    EXPECT_TRUE(IsDestroyImmediateDisallowed());
    // The flag outlasts the test, so it is put back to false.
    SetDestroyImmediateDisallowed(false);
    EXPECT_FALSE(IsDestroyImmediateDisallowed());
}

// The slot order is part of the object model's contract: subclasses append after slot 18.
// On this ABI a pointer to a virtual member holds 1 + the slot's byte offset in the table.
namespace
{
// With 8-byte pointers, slot 2 lies at byte 16 and is stored as 17; (17 - 1) / 8 gives 2 again.
template <class Member>
size_t VirtualSlot(Member member)
{
    struct Representation
    {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    // The copy below is meaningful only when a member pointer is exactly these two words, so
    // another layout stops the build.
    static_assert(sizeof(member) == sizeof(representation));
    memcpy(&representation, &member, sizeof(member));
    return (representation.pointer - 1) / sizeof(void*);
}
}

TEST(ObjectSlotTest, VirtualOperationsKeepTheirSlots)
{
    // In the Itanium C++ ABI a virtual destructor takes two table entries, which fits the first
    // named operation being in slot 2.
    EXPECT_EQ(VirtualSlot(&Object::CleanupBeforeDestroy), 2u);
    EXPECT_EQ(VirtualSlot(&Object::OnAfterLoad), 3u);
    EXPECT_EQ(VirtualSlot(&Object::OnAfterLoadThreaded), 4u);
    EXPECT_EQ(VirtualSlot(&Object::CheckConsistency), 5u);
    EXPECT_EQ(VirtualSlot(&Object::SetDefaultValues), 6u);
    EXPECT_EQ(VirtualSlot(&Object::Reset), 7u);
    EXPECT_EQ(VirtualSlot(&Object::GetName), 8u);
    EXPECT_EQ(VirtualSlot(&Object::SetName), 9u);
    EXPECT_EQ(VirtualSlot(&Object::IsReferenceFree), 10u);
    EXPECT_EQ(VirtualSlot(&Object::SetHideFlags), 11u);
    EXPECT_EQ(VirtualSlot(&Object::GetRuntimeMemorySize), 12u);
    EXPECT_EQ(VirtualSlot(&Object::GetClassIdOfInstance), 13u);
    EXPECT_EQ(VirtualSlot(&Object::IsScriptComponent), 14u);
    EXPECT_EQ(VirtualSlot(&Object::VirtualWrite), 15u);
    EXPECT_EQ(VirtualSlot(&Object::VirtualRead), 16u);
    EXPECT_EQ(VirtualSlot(&Object::VirtualRemapPPtrs), 17u);
    EXPECT_EQ(VirtualSlot(&Object::VirtualBuildTypeTree), 18u);
    EXPECT_EQ(VirtualSlot(&Component::GetSupportedMessages), 19u);
    EXPECT_EQ(VirtualSlot(&Component::SupportedMessagesDidChange), 20u);
    EXPECT_EQ(VirtualSlot(&Component::WillDestroyComponent), 21u);
    EXPECT_EQ(VirtualSlot(&Component::Deactivate), 22u);
    // GameManager and Component each append their own operations after slot 18, so both start at
    // 19 and the same number means different operations in the two tables.
    EXPECT_EQ(VirtualSlot(&GameManager::ApplicationQuit), 19u);
    EXPECT_EQ(VirtualSlot(&GameManager::NetworkUpdate), 20u);
}
