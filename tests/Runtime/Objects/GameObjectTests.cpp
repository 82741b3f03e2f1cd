/*
 * Drives game objects and their components through writing, reading, type trees, reference
 * remapping, activation, active lists and consistency repair. Most serialization tests build the
 * expected bytes by hand and compare them with the output of WriteObject, then read them into a
 * second object and check its state. Recording components append to the shared g_Calls, and the
 * links between transforms live in g_Parent and g_Children, which the game object code reaches
 * through kHooks. A hierarchy test therefore installs the hooks and fills both maps before it
 * activates anything, and clears g_Calls just before the step whose calls it compares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
// One log for all recording components, so the order of calls across components can be compared.
// The fixture does not empty it; a test clears it before the part it measures.
std::vector<std::string> g_Calls;

// A component that records what its game object tells it; it poses as a MeshFilter (33).
class RecordingComponent : public Component
{
public:
    RecordingComponent(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return 33; }
    void OnAfterLoad(int mode) override
    {
        // The base class does its own work first, so the entry is logged after it.
        Component::OnAfterLoad(mode);
        g_Calls.push_back(std::string(tag) + " awake " + std::to_string(mode));
    }
    // Only logs; the base version is not called.
    void Deactivate(int operation) override { g_Calls.push_back(std::string(tag) + " deactivate " + std::to_string(operation)); }
    uint32_t GetSupportedMessages() override { return mask; }
    // Receives the combined mask of the whole game object, not this component's own. With masks 1
    // and 8 on one game object, both components see 9.
    void SupportedMessagesDidChange(uint32_t newMask) override { seenMask = newMask; }
    void WillDestroyComponent() override { g_Calls.push_back(std::string(tag) + " will destroy"); }
    // Held as a bare pointer, so the text must outlive the component. The tests pass string
    // literals.
    const char* tag = "c";
    uint32_t mask = 0;
    uint32_t seenMask = 0;
};

// Parent and child links of placeholder transforms, standing in for the transform's unit.
std::map<Component*, Component*> g_Parent;
// Keyed by the transform component, not by its game object. The pointers are not owned, so entries
// must go before the components are destroyed.
std::map<Component*, std::vector<Component*>> g_Children;

// A transform without an entry is a root and answers null. Otherwise the parent transform leads to
// its game object through its back reference, so the parent must already have been added to one.
GameObject* ParentGameObject(Component* transform)
{
    auto it = g_Parent.find(transform);
    return it == g_Parent.end() ? nullptr : it->second->GetGameObject();
}
// Appends to out without clearing it. Indexing the map gives a leaf an empty list, so nothing is
// added for it.
void ChildGameObjects(Component* transform, std::vector<GameObject*>& out)
{
    for (Component* child : g_Children[transform])
        out.push_back(child->GetGameObject());
}
// Filled by position: parent lookup, child lookup, and a third hook left null.
const Movra::GameObjectTransformHooks kHooks = {ParentGameObject, ChildGameObjects, nullptr};

class GameObjectTest : public ObjectTest
{
protected:
    // The hooks are withdrawn and the links dropped before the base class destroys the objects,
    // because both maps hold raw pointers to those objects.
    void TearDown() override
    {
        Movra::SetGameObjectTransformHooks(nullptr);
        g_Parent.clear();
        g_Children.clear();
        ObjectTest::TearDown();
    }

    // Builds the object directly instead of through Make, because class 33 would otherwise give
    // the registered class and not the recording one. The steps Make relies on are then done by
    // hand: the identifier is allocated first, since Track stores that identifier for the
    // clean-up.
    RecordingComponent* MakeRecording(const char* tag)
    {
        Object* object = ProduceObjectOf<RecordingComponent>(40, 0);
        Object::AllocateInstanceId(object);
        Track(object);
        RecordingComponent* component = static_cast<RecordingComponent*>(object);
        component->tag = tag;
        return component;
    }

    GameObject* MakeGameObject(const char* name)
    {
        GameObject* go = Make<GameObject>(1);
        go->SetName(name);
        return go;
    }
};
}

// With flags 0 a reference is written as the instance identifier followed by 0. The record is 43
// bytes: 4 for the count, 12 for each of two components, 4 for the layer, 8 for the name, 2 for
// the tag and 1 for the active flag.
TEST_F(GameObjectTest, WrittenAndReadBackEqual)
{
    GameObject* go = MakeGameObject("Hero");
    Component* transform = Make<Component>(4);
    Component* filter = Make<Component>(33);
    go->AddComponentPair(transform);
    go->AddComponentPair(filter);
    go->SetLayer(5);
    go->SetTag(3);

    const MemoryStreamBytes bytes = WriteObject(*go, 0);
    MemoryStreamBytes expected;
    Append<int32_t>(expected, 2);
    Append<int32_t>(expected, 4);
    Append<int32_t>(expected, transform->GetInstanceID());
    Append<int32_t>(expected, 0);
    Append<int32_t>(expected, 33);
    Append<int32_t>(expected, filter->GetInstanceID());
    Append<int32_t>(expected, 0);
    Append<uint32_t>(expected, 5);
    // Four length bytes and four characters already end on a multiple of four, so no padding
    // follows.
    AppendText(expected, "Hero");
    Append<uint16_t>(expected, 3);
    // The game object was never activated, so its flag is 0. Nothing is padded after this last
    // byte.
    Append<uint8_t>(expected, 0);
    EXPECT_EQ(bytes, expected);

    GameObject* copy = Make<GameObject>(1);
    ASSERT_TRUE(ReadObject(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "Hero");
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_FALSE(copy->IsSelfActive());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    // Reading leaves only the identifier in the reference. The object is looked up at the first
    // access, which GetComponentAtIndex makes below.
    EXPECT_FALSE(copy->GetComponentList()[0].second.IsResolved());
    EXPECT_EQ(copy->GetComponentList()[1].first, 33);
    EXPECT_EQ(copy->GetComponentAtIndex(0), transform);
    EXPECT_EQ(copy->GetComponentAtIndex(1), filter);
    // Both references have been resolved by now, and the bytes must still be the same as before.
    EXPECT_EQ(WriteObject(*copy, 0), bytes);

    Component* component = Make<Component>(33);
    // Sets the back reference alone; the component does not enter the game object's list.
    component->SetGameObjectInternal(go);
    const MemoryStreamBytes componentBytes = WriteObject(*component, 0);
    MemoryStreamBytes componentExpected;
    Append<int32_t>(componentExpected, go->GetInstanceID());
    Append<int32_t>(componentExpected, 0);
    EXPECT_EQ(componentBytes, componentExpected);
    Component* readComponent = Make<Component>(33);
    ASSERT_TRUE(ReadObject(*readComponent, componentBytes, 0));
    EXPECT_FALSE(readComponent->GetGameObjectPtr().IsResolved());
    // This access resolves the reference and keeps the result, which is why the next check sees it
    // resolved.
    EXPECT_EQ(readComponent->GetGameObject(), go);
    EXPECT_TRUE(readComponent->GetGameObjectPtr().IsResolved());
}

TEST_F(GameObjectTest, FileFormReferencesGoThroughThePersistentManager)
{
    FakePersistentManager manager;
    SetPersistentManager(&manager);
    GameObject* go = MakeGameObject("Stored");
    Component* filter = Make<Component>(33);
    // The pair must be known before the write, as the fake manager turns an identifier into a file
    // and path only by searching this map.
    manager.mapping[std::make_pair(0, 5)] = filter->GetInstanceID();
    go->AddComponentPair(filter);

    // With this flag the two numbers of a reference are the file and path identifiers, so the
    // component is stored as 0, 5 instead of its instance identifier.
    const MemoryStreamBytes bytes = WriteObject(*go, kTransferNeedsInstanceIdRemapping);
    MemoryStreamBytes prefix;
    Append<int32_t>(prefix, 1);
    Append<int32_t>(prefix, 33);
    Append<int32_t>(prefix, 0);
    Append<int32_t>(prefix, 5);
    // The comparison below reads as many bytes from the output as the prefix has, so a shorter
    // output has to stop the test here.
    ASSERT_GE(bytes.size(), prefix.size());
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));

    GameObject* copy = Make<GameObject>(1);
    ASSERT_TRUE(ReadObject(*copy, bytes, kTransferNeedsInstanceIdRemapping));
    // While unresolved, a reference keeps the identifier in its word with the lowest bit set as a
    // mark, which GetInstanceID leaves out.
    const uintptr_t word = copy->GetComponentList()[0].second.GetWord();
    EXPECT_EQ(word & 1, 1u);
    EXPECT_EQ(copy->GetComponentList()[0].second.GetInstanceID(), filter->GetInstanceID());
    EXPECT_EQ(copy->GetComponentAtIndex(0), filter);

    // A new (file, path) pair gets a fresh identifier from the remapper.
    Component* orphan = Make<Component>(33);
    MemoryStreamBytes ref;
    Append<int32_t>(ref, 1);
    Append<int32_t>(ref, 9);
    ASSERT_TRUE(ReadObject(*orphan, ref, kTransferNeedsInstanceIdRemapping));
    // The fake manager starts at 100 and adds 2 before handing out a number, so the unknown pair
    // (1, 9) becomes 102. With the mark in the lowest bit, the stored word is 103.
    EXPECT_EQ(orphan->GetGameObjectPtr().GetInstanceID(), 102);
    EXPECT_EQ(orphan->GetGameObjectPtr().GetWord(), 103u);

    // A path identifier of 0 is no object, whatever the file identifier.
    MemoryStreamBytes none;
    Append<int32_t>(none, 3);
    Append<int32_t>(none, 0);
    // The same component is read again, so the earlier 102 has to be replaced. The fake manager
    // would have answered 104 for the pair (3, 0); a null reference shows that no such identifier
    // was taken over.
    ASSERT_TRUE(ReadObject(*orphan, none, kTransferNeedsInstanceIdRemapping));
    EXPECT_TRUE(orphan->GetGameObjectPtr().IsNull());
}

TEST_F(GameObjectTest, FileFormWithoutAPersistentManagerIsAnError)
{
    Component* component = Make<Component>(33);
    MemoryStreamBytes ref;
    Append<int32_t>(ref, 1);
    Append<int32_t>(ref, 9);
    // The read itself counts as successful because all 8 bytes were present. The failed conversion
    // shows only in the null reference and the console text.
    ASSERT_TRUE(ReadObject(*component, ref, kTransferNeedsInstanceIdRemapping));
    EXPECT_TRUE(component->GetGameObjectPtr().IsNull());
    EXPECT_NE(Output().find("need the persistent manager"), std::string::npos);

    // An empty reference needs no conversion and writes 0, 0.
    Component* empty = Make<Component>(33);
    // Drops the error logged above, so the final check proves that empty references log nothing in
    // either form.
    Captured().clear();
    MemoryStreamBytes zeros;
    Append<int32_t>(zeros, 0);
    Append<int32_t>(zeros, 0);
    EXPECT_EQ(WriteObject(*empty, kTransferNeedsInstanceIdRemapping), zeros);
    EXPECT_EQ(WriteObject(*empty, 0), zeros);
    EXPECT_EQ(Output(), "");
}

TEST_F(GameObjectTest, CloningFlagLeavesOutComponentsAndOwner)
{
    GameObject* go = MakeGameObject("Clone");
    go->AddComponentPair(Make<Component>(33));
    // With references left out, the record begins at the layer: 4 bytes, then 12 for the name (4
    // for the length, 5 characters, 3 of padding), 2 for the tag and 1 for the flag, 19 in all.
    const MemoryStreamBytes bytes = WriteObject(*go, kTransferIgnorePPtrs);
    MemoryStreamBytes expected;
    Append<uint32_t>(expected, 0);
    AppendText(expected, "Clone");
    Append<uint16_t>(expected, 0);
    Append<uint8_t>(expected, 0);
    EXPECT_EQ(bytes, expected);

    TypeTreeNode root;
    GenerateTypeTree(*go, root, kTransferIgnorePPtrs);
    EXPECT_EQ(root.FindChildByPath("m_Component"), nullptr);
    // The reference to its game object is all that this component writes, so nothing remains once
    // references are skipped.
    EXPECT_EQ(WriteObject(*go->GetComponentAtIndex(0), kTransferIgnorePPtrs).size(), 0u);
}

TEST_F(GameObjectTest, TypeTreeOfTheGameObjectRecord)
{
    GameObject* go = MakeGameObject("T");
    TypeTreeNode root;
    GenerateTypeTree(*go, root, 0);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "GameObject");
    EXPECT_EQ(root.m_Version, 4);
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : root.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    // The fields stand in the order in which their values are written, so this list and the byte
    // layout have to change together.
    EXPECT_EQ(fields, std::vector<std::string>({"m_Component:vector", "m_Layer:unsigned int", "m_Name:string",
                                                "m_Tag:UInt16", "m_IsActive:bool"}));
    const TypeTreeNode* components = root.FindChildByPath("m_Component");
    EXPECT_EQ(components->m_MetaFlag, 0x10041u);
    EXPECT_EQ(root.FindChildByPath("m_Component.Array.data")->m_Type, "pair");
    const TypeTreeNode* second = root.FindChildByPath("m_Component.Array.data.second");
    EXPECT_EQ(second->m_Type, "PPtr<Component>");
    EXPECT_EQ(root.FindChildByPath("m_Component.Array.data.second.m_FileID")->m_ByteSize, 4);
    EXPECT_TRUE(root.FindChildByPath("m_Component.Array.data.second.m_PathID")->m_MetaFlag & 1);
    EXPECT_EQ(root.FindChildByPath("m_Component.Array.data.first")->m_ByteSize, 4);
    // The sizes match the stream, where the tag takes two bytes and the active flag one.
    EXPECT_EQ(root.FindChildByPath("m_Tag")->m_ByteSize, 2);
    EXPECT_EQ(root.FindChildByPath("m_IsActive")->m_ByteSize, 1);
    // As stored: the name's array is aligned, the name carries only the descendant mark.
    EXPECT_EQ(root.FindChildByPath("m_Name")->m_MetaFlag, uint32_t(kMetaFlagAnyChildAligns));
    EXPECT_TRUE(root.FindChildByPath("m_Name.Array")->m_MetaFlag & kMetaFlagAlignBytes);
    // The name's characters are flagged hidden (1) on the string's array, not on the field.
    EXPECT_EQ(root.FindChildByPath("m_Name")->m_MetaFlag & 1, 0u);
    EXPECT_EQ(root.FindChildByPath("m_Name.Array")->m_MetaFlag & 1, 1u);
    EXPECT_EQ(root.FindChildByPath("m_Name.Array.data")->m_Type, "char");
    // Offsets count from the start of the whole object, so a field of a derived class cannot lie
    // inside the Object part.
    EXPECT_GE(root.FindChildByPath("m_Layer")->m_ByteOffset, static_cast<int32_t>(sizeof(Object)));

    // The composed reference type name is made once and reused.
    TypeTreeNode again;
    Component* component = Make<Component>(2);
    GenerateTypeTree(*component, again, 0);
    EXPECT_EQ(again.FindChildByPath("m_GameObject")->m_Type, "PPtr<GameObject>");
    EXPECT_EQ(again.FindChildByPath("m_GameObject")->m_MetaFlag, 0x10041u);
    EXPECT_EQ(PPtrTypeString<GameObject>(), PPtrTypeString<GameObject>());
}

// EditorExtension has no fields of its own: its tree is the root node alone.
TEST_F(GameObjectTest, EditorExtensionTypeTreeIsItsRootNode)
{
    EditorExtension* extension = Make<EditorExtension>(EditorExtension::kClassId);
    // Make answers null for a class that cannot be produced, and the pointer is dereferenced
    // below.
    ASSERT_NE(extension, nullptr);
    TypeTreeNode root;
    GenerateTypeTree(*extension, root, 0);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "EditorExtension");
    EXPECT_TRUE(root.m_Children.empty());
    EXPECT_EQ(root.m_Index, 0);
}

TEST_F(GameObjectTest, DamagedComponentCountIsRefused)
{
    GameObject* go = Make<GameObject>(1);
    MemoryStreamBytes bytes;
    // Claims 1000000 components of 12 bytes each, while the stream holds just one after the count.
    // The read must fail and leave the list empty instead of growing it to the claimed size.
    Append<int32_t>(bytes, 1000000);
    Append<int32_t>(bytes, 4);
    Append<int32_t>(bytes, 0);
    Append<int32_t>(bytes, 0);
    EXPECT_FALSE(ReadObject(*go, bytes, 0));
    EXPECT_EQ(go->GetComponentCount(), 0);
    EXPECT_NE(Output().find("Stored length out of bounds!"), std::string::npos);
}

TEST_F(GameObjectTest, RemapShowsEveryReferenceWithItsFlags)
{
    GameObject* go = MakeGameObject("R");
    Component* a = Make<Component>(4);
    Component* b = Make<Component>(33);
    go->AddComponentPair(a);
    go->AddComponentPair(b);
    struct Shift : GenerateIDFunctor
    {
        // Called once for each reference found. It notes the flags and replaces only the target,
        // so other identifiers pass through unchanged.
        int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
        {
            flagsSeen.push_back(flags);
            return id == target ? replacement : id;
        }
        int32_t target = 0;
        int32_t replacement = 0;
        std::vector<uint32_t> flagsSeen;
    } shift;
    // Every reference to the second component is to become one to the first.
    shift.target = b->GetInstanceID();
    shift.replacement = a->GetInstanceID();
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&shift);
    go->VirtualRemapPPtrs(transfer);
    // Two components give two calls. The flags are the same ones that the type tree shows for
    // m_Component.
    EXPECT_EQ(shift.flagsSeen, std::vector<uint32_t>({0x10041u, 0x10041u}));
    // The identifier was exchanged inside the list itself, so index 1 now leads to the first
    // component as well.
    EXPECT_EQ(go->GetComponentAtIndex(1), a);
}

TEST_F(GameObjectTest, ComponentQueriesAndRemoval)
{
    GameObject* go = MakeGameObject("Q");
    Component* transform = Make<Component>(4);
    Component* filter = Make<Component>(33);
    Component* camera = Make<Component>(20);
    // Attaching also sets the component's back reference, which the name and owner checks below
    // depend on.
    go->AttachComponent(transform);
    go->AttachComponent(filter);
    go->AttachComponent(camera);
    EXPECT_EQ(go->GetTransform(), transform);
    EXPECT_EQ(go->FindComponentExact(33), filter);
    // The exact search compares class identifiers only. The camera (20) is found under 8 by the
    // derived search, since its class inherits from 8.
    EXPECT_EQ(go->FindComponentExact(8), nullptr);
    EXPECT_EQ(go->FindComponentDerived(8), camera);
    // All three components derive from class 2, so a base class counts each of them.
    EXPECT_EQ(go->CountDerivedComponents(2), 3);
    EXPECT_EQ(go->GetComponentIndex(camera), 2);
    EXPECT_EQ(filter->GetGameObject(), go);
    // A component has no name of its own: reading and setting both go to its game object, and
    // without one it answers its class name.
    EXPECT_STREQ(filter->GetName(), "Q");
    filter->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
    // Later components move down, so the camera goes from index 2 to 1. The removed component
    // loses its back reference but is not destroyed.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(go->GetComponentIndex(camera), 1);
    EXPECT_EQ(filter->GetGameObject(), nullptr);
    EXPECT_STREQ(filter->GetName(), "MeshFilter");
    // Without a game object there is nowhere to keep a name, so the call changes nothing.
    filter->SetName("ignored");
    EXPECT_STREQ(filter->GetName(), "MeshFilter");
    // An index past the end is ignored, and the two remaining components stay.
    go->RemoveComponentAtIndex(7);
    EXPECT_EQ(go->GetComponentCount(), 2);
}

TEST_F(GameObjectTest, LayerRangeIsChecked)
{
    GameObject* go = MakeGameObject("L");
    EXPECT_TRUE(go->SetLayer(31));
    EXPECT_EQ(go->GetLayer(), 31u);
    // 31 is the last accepted layer. A refused value returns false, logs an error and leaves the
    // old layer in place.
    EXPECT_FALSE(go->SetLayer(32));
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_NE(Output().find("A game object can only be in one layer. The layer needs to be in the range [0...31]"),
              std::string::npos);
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionOfTheComponents)
{
    GameObject* go = MakeGameObject("M");
    RecordingComponent* a = MakeRecording("a");
    RecordingComponent* b = MakeRecording("b");
    a->mask = 1;
    b->mask = 8;
    go->AttachComponent(a);
    go->AttachComponent(b);
    // 1 combined with 8 gives 9. Attaching the second component also informs the first, whose mask
    // would otherwise still show the game object as it was before.
    EXPECT_EQ(go->GetSupportedMessages(), 9u);
    EXPECT_EQ(a->seenMask, 9u);
    g_Calls.clear();
    go->WillDestroyGameObject();
    // The components are told in list order.
    EXPECT_EQ(g_Calls, std::vector<std::string>({"a will destroy", "b will destroy"}));
    // The components still report 1 and 8, yet after WillDestroyGameObject the union stays 0, and
    // both are told so.
    go->UpdateSupportedMessages();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_EQ(a->seenMask, 0u);
    EXPECT_EQ(b->seenMask, 0u);
}

TEST_F(GameObjectTest, ActivationWakesTheSubtreeAndDeactivationTellsTheDeepestFirst)
{
    Movra::SetGameObjectTransformHooks(&kHooks);
    GameObject* parent = MakeGameObject("parent");
    GameObject* child = MakeGameObject("child");
    GameObject* grandchild = MakeGameObject("grandchild");
    Component* t1 = Make<Component>(4);
    Component* t2 = Make<Component>(4);
    Component* t3 = Make<Component>(4);
    parent->AddComponentPair(t1);
    child->AddComponentPair(t2);
    grandchild->AddComponentPair(t3);
    // Links the three levels in both directions: activation walks down through the children, and a
    // child's state depends on the game objects above it.
    g_Parent[t2] = t1;
    g_Parent[t3] = t2;
    g_Children[t1] = {t2};
    g_Children[t2] = {t3};
    // Made in the order parent, child, grandchild, which fixes their identifiers and with them the
    // wake order checked below.
    RecordingComponent* p = MakeRecording("p");
    RecordingComponent* c = MakeRecording("c");
    RecordingComponent* g = MakeRecording("g");
    parent->AddComponentPair(p);
    child->AddComponentPair(c);
    grandchild->AddComponentPair(g);

    // A child under an inactive parent keeps its flag but tells nobody.
    g_Calls.clear();
    // The lower levels are activated first, while the parent is still inactive, so only their own
    // flags change.
    grandchild->Activate();
    child->Activate();
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(g_Calls.empty());

    // The two lower flags are already set, so this one call makes all three levels active.
    parent->Activate();
    EXPECT_TRUE(child->IsActive());
    EXPECT_TRUE(grandchild->IsActive());
    // Woken after the whole subtree was marked, in ascending instance-identifier order
    // (run-time identifiers count down, so the last made comes first).
    EXPECT_EQ(g_Calls, std::vector<std::string>({"g awake 8", "c awake 8", "p awake 8"}));
    EXPECT_TRUE(grandchild->IsInActiveList());

    g_Calls.clear();
    parent->Deactivate(3);
    // The operation value is handed on to each component, and a child is told before its parent.
    EXPECT_EQ(g_Calls, std::vector<std::string>({"g deactivate 3", "c deactivate 3", "p deactivate 3"}));
    // Deactivating the parent clears only the parent's own flag. The child keeps its flag and is
    // inactive only because of the parent.
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(grandchild->IsInActiveList());
    EXPECT_FALSE(parent->IsSelfActive());
}

TEST_F(GameObjectTest, PersistentGameObjectsAreNeverActive)
{
    GameObject* go = MakeGameObject("P");
    go->SetIsPersistent(true);
    go->Activate();
    // The own flag is still set; being persistent only keeps the game object from counting as
    // active.
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    go->SetIsPersistent(false);
}

TEST_F(GameObjectTest, ActiveListsFollowTheTag)
{
    Movra::ActiveGameObjectLists& lists = Movra::GetActiveGameObjectLists();
    // The lists are shared by the whole process, so the test compares with the counts found at the
    // start instead of assuming empty lists.
    const int tagged = Movra::ActiveGameObjectLists::Count(lists.tagged);
    const int untagged = Movra::ActiveGameObjectLists::Count(lists.untagged);
    GameObject* go = MakeGameObject("A");
    go->Activate();
    EXPECT_EQ(Movra::ActiveGameObjectLists::Count(lists.untagged), untagged + 1);
    // A tag other than 0 moves an active game object from the untagged list to the tagged one, so
    // one count falls as the other rises.
    go->SetTag(2);
    EXPECT_EQ(Movra::ActiveGameObjectLists::Count(lists.untagged), untagged);
    EXPECT_EQ(Movra::ActiveGameObjectLists::Count(lists.tagged), tagged + 1);
    // Destroying an active game object must also take it off its list. The fixture later finds no
    // object under this identifier and skips it.
    DestroyObjectNoChecks(go);
    EXPECT_EQ(Movra::ActiveGameObjectLists::Count(lists.tagged), tagged);
}

TEST_F(GameObjectTest, AfterLoadRepairRemovesWhatCannotStay)
{
    GameObject* go = MakeGameObject("Repair");
    GameObject* other = MakeGameObject("Other");
    Component* transform = Make<Component>(4);
    Component* filter = Make<Component>(33);
    Component* stranger = Make<Component>(23);
    Component* orphan = Make<Component>(20);
    // This component names another game object as its owner, which the repair must not overrule.
    // The camera, by contrast, has no owner at all and can be adopted.
    stranger->SetGameObjectInternal(other);
    transform->SetGameObjectInternal(go);
    filter->SetGameObjectInternal(go);
    // Entries are pushed straight into the list, because the usual way of adding components would
    // set the back references that have to be wrong here.
    auto& list = go->GetComponentList();
    list.push_back(GameObject::ComponentPair(33, ImmediatePtr<Component>(filter)));
    // No object has this identifier, so the reference cannot be resolved. The entry's class number
    // still lets the message name the component type.
    list.push_back(GameObject::ComponentPair(82, ImmediatePtr<Component>::FromInstanceID(888888)));
    list.push_back(GameObject::ComponentPair(23, ImmediatePtr<Component>(stranger)));
    list.push_back(GameObject::ComponentPair(4, ImmediatePtr<Component>(transform)));
    list.push_back(GameObject::ComponentPair(20, ImmediatePtr<Component>(orphan)));
    go->CheckConsistency();
    const std::string out = Output();
    EXPECT_NE(out.find("Component AudioSource could not be loaded when loading game object. Cleaning up!"), std::string::npos);
    EXPECT_NE(out.find("Failed to load component (MeshRenderer)! Removing it!"), std::string::npos);
    EXPECT_NE(out.find("Component (Camera) has a broken GameObject reference. Fixing!"), std::string::npos);
    // The component of the other game object is only taken off the list; it still exists and has
    // its hide flags changed.
    EXPECT_EQ(stranger->GetHideFlags(), 13);
    // Of five entries, the unresolvable one and the one owned elsewhere are removed. The mesh
    // filter, the transform and the adopted camera remain.
    ASSERT_EQ(go->GetComponentCount(), 3);
    // The transform stood fourth in the list and is moved to the front, where it belongs.
    EXPECT_EQ(go->GetComponentAtIndex(0), transform);
    EXPECT_EQ(orphan->GetGameObject(), go);
}

TEST_F(GameObjectTest, ComponentRepairAttachesItselfToItsGameObject)
{
    GameObject* go = MakeGameObject("Owner");
    RecordingComponent* component = MakeRecording("r");
    component->SetGameObjectInternal(go);
    // The first call finds the component missing from its owner's list, adds it and logs this. The
    // second finds it there, so the message appears exactly once.
    component->CheckConsistency();
    component->CheckConsistency();
    EXPECT_EQ(go->GetComponentIndex(component), 0);
    EXPECT_EQ(CountOccurrences(Output(), "CheckConsistency: GameObject does not reference component MeshFilter. Fixing."), 1);
}
