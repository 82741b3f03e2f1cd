/*
 * Exercises copying one object's serialized state onto another, writing an object to memory and
 * reading it back, and collecting strong references. The tests build live objects with the
 * fixture's Make, run one operation and compare fields, after-load records or console text.
 * Instance IDs tie the cases together, because a reference is stored and compared by identifier.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SerializeTestSupport;

namespace
{
class CopySerializedDataTest : public PersistentManagerTest
{
};

TEST_F(CopySerializedDataTest, CopiesStateAndAwakesWithModeFour)
{
    SerializeTestAsset* source = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    SerializeTestAsset* destination = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    source->SetName("source");
    source->value = 12;
    source->list = {1, 2, 3};
    // The source points at the destination, so after the copy the destination refers to itself:
    // the identifier is carried over as it stands.
    source->reference = PPtr<Object>(destination->GetInstanceID());
    CopySerializedData(*source, *destination);
    EXPECT_STREQ(destination->GetName(), "source");
    EXPECT_EQ(destination->value, 12);
    EXPECT_EQ(destination->list, std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(destination->reference.GetInstanceID(), destination->GetInstanceID());
    EXPECT_EQ(SerializeTestAsset::AfterLoadLog(),
              (std::vector<std::pair<int32_t, int>>{{destination->GetInstanceID(), 4}}));
    EXPECT_EQ(Output(), "");
}

TEST_F(CopySerializedDataTest, DifferentClassesAreRefusedAndTheDestinationKept)
{
    SerializeTestAsset* source = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    Object* text = Make(49);
    text->SetName("kept");
    // Class 49 differs from the source's class, so the copy must stop before it writes a field;
    // the name set above would show a partial copy.
    CopySerializedData(*source, *text);
    EXPECT_NE(Output().find("Source and Destination Types do not match"), std::string::npos);
    EXPECT_STREQ(text->GetName(), "kept");
}

TEST_F(CopySerializedDataTest, AComponentKeepsItsOwnGameObject)
{
    GameObject* ownerA = Make<GameObject>(1);
    GameObject* ownerB = Make<GameObject>(1);
    Component* a = Make<Component>(33);
    Component* b = Make<Component>(33);
    ownerA->AddComponentPair(a);
    ownerB->AddComponentPair(b);
    // Both components have an owner beforehand. Had a's owner come across with its state, b would
    // name ownerA while ownerB still listed b.
    CopySerializedData(*a, *b);
    EXPECT_EQ(b->GetGameObjectPtr().GetInstanceID(), ownerB->GetInstanceID());
}

TEST_F(CopySerializedDataTest, ShortArraysReadZerosAndReport)
{
    SerializeTestAsset* source = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    source->value = 5;
    source->reference = PPtr<Object>(-1234);
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*source, bytes, 0);
    EXPECT_EQ(Output(), "");
    // Losing two bytes damages just the end of the record, where the reference lies; value comes
    // earlier and still reads as 5.
    bytes.resize(bytes.size() - 2);
    SerializeTestAsset* destination = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    // A different starting identifier proves that the -1234 below was read from the bytes.
    destination->reference = PPtr<Object>(88);
    ReadObjectFromMemory(*destination, bytes, 0);
    EXPECT_EQ(destination->value, 5);
    // The reference's second word is cut: read as zeros, and the first word is its identifier.
    EXPECT_EQ(destination->reference.GetInstanceID(), -1234);
    EXPECT_NE(Output().find("Error while reading serialized data."), std::string::npos);
}

TEST_F(CopySerializedDataTest, StrongReferencesAreCollectedOnceThroughCycles)
{
    SerializeTestAsset* a = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    SerializeTestAsset* b = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    SerializeTestAsset* c = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    a->reference = PPtr<Object>(b->GetInstanceID());
    // The two references form a cycle, a to b to a. The walk must end there, with the starting
    // object itself in the set.
    b->reference = PPtr<Object>(a->GetInstanceID());
    std::set<int32_t> ids;
    CollectStrongReferences(*a, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID()}));

    // Without the strong bit a reference is answered unchanged and not followed.
    std::set<int32_t> weak;
    IDCollectorFunctor collector(weak);
    EXPECT_EQ(collector.GenerateInstanceID(c->GetInstanceID(), 0), c->GetInstanceID());
    EXPECT_TRUE(weak.empty());
}
}
