#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/Runtime/Objects/ObjectTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
class ClassRegistryTest : public ObjectTest
{
};

// The serialization tests of this program register their asset class on first use, so
// whether it is there depends on which tests ran before: the counts below are of the rest.
std::vector<int> WithoutTestClasses(std::vector<int> ids)
{
    ids.erase(std::remove(ids.begin(), ids.end(), SerializeTestSupport::SerializeTestAsset::kClassId), ids.end());
    return ids;
}

int RegisteredWithoutTestClasses()
{
    const bool testAsset = FindClassRecord(SerializeTestSupport::SerializeTestAsset::kClassId) != nullptr;
    return GetRegisteredClassCount() - (testAsset ? 1 : 0);
}
}

TEST_F(ClassRegistryTest, AllBuiltinClassesAreRegistered)
{
    EXPECT_EQ(RegisteredWithoutTestClasses(), 158);
    EXPECT_EQ(GetBuiltinClassCount(), 158);
    std::vector<int> all;
    FindAllDerivedClasses(0, all, false);
    all = WithoutTestClasses(all);
    EXPECT_EQ(all.size(), 158u);
    EXPECT_EQ(all.front(), 0);
    EXPECT_EQ(all.back(), 235);
    EXPECT_FALSE(IsClassRegistered(7));
    EXPECT_TRUE(IsClassRegistered(235));
}

TEST_F(ClassRegistryTest, NamesAndIdentifiers)
{
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        {"Object", 0},         {"GameObject", 1},      {"Component", 2},       {"Transform", 4},
        {"EditorExtension", 18}, {"NamedObject", 130}, {"BuildSettings", 141}, {"MovraBehaviour", 114},
        {"RectTransform", 224}, {"WheelJoint2D", 235}, {"transform", -1},      {"", -1},
        {"Transform ", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ClassNameToId(c.name), c.id) << c.name;
        EXPECT_EQ(ClassNameToId(std::string(c.name)), c.id) << c.name;
        if (c.id >= 0)
        {
            EXPECT_STREQ(ClassIdToName(c.id), c.name);
        }
    }
    EXPECT_STREQ(ClassIdToName(7), "");
    EXPECT_STREQ(ClassIdToName(4096), "");
    EXPECT_EQ(ClassNameToId(std::string("Transform\0x", 11)), -1);
}

TEST_F(ClassRegistryTest, BaseClasses)
{
    EXPECT_EQ(GetBaseClassId(0), 0);
    EXPECT_EQ(GetBaseClassId(1), 18);
    EXPECT_EQ(GetBaseClassId(224), 4);
    EXPECT_EQ(GetBaseClassId(60), 69);
    EXPECT_EQ(GetBaseClassId(7), 0);
}

TEST_F(ClassRegistryTest, DerivationMatrix)
{
    const struct
    {
        int derived;
        int base;
        bool result;
    } cases[] = {
        {224, 4, true}, {224, 2, true},   {224, 0, true},  {4, 4, true},    {4, 224, false},
        {1, 18, true},  {1, 2, false},    {141, 6, true},  {141, 9, true},  {141, 3, false},
        {89, 28, true}, {89, 27, true},   {89, 130, true}, {231, 230, true}, {231, 8, true},
        {0, 0, true},   {0, 18, false},   {7, 0, false},   {235, 235, true}, {300, 0, false},
        {-1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.result) << c.derived << " from " << c.base;
}

TEST_F(ClassRegistryTest, DerivedClassLists)
{
    std::vector<int> concrete;
    FindAllDerivedClasses(8, concrete, true);
    EXPECT_NE(std::find(concrete.begin(), concrete.end(), 20), concrete.end());
    for (int abstractId : {8, 180, 181, 53, 230})
        EXPECT_EQ(std::find(concrete.begin(), concrete.end(), abstractId), concrete.end()) << abstractId;
    std::vector<int> all;
    FindAllDerivedClasses(8, all, false);
    EXPECT_EQ(all.front(), 8);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    std::vector<int> named;
    FindAllDerivedClasses(130, named, false);
    named = WithoutTestClasses(named);
    EXPECT_EQ(named.size(), 35u); // NamedObject and the 34 classes derived from it
}

TEST_F(ClassRegistryTest, EveryConcreteClassCanBeProducedAndAnswersItsIdentifier)
{
    std::vector<int> all;
    FindAllDerivedClasses(0, all, false);
    int produced = 0;
    for (int id : all)
    {
        const ClassRecord* record = FindClassRecord(id);
        ASSERT_NE(record, nullptr);
        Object* object = Make(id);
        if (record->isAbstract)
        {
            EXPECT_EQ(object, nullptr) << id;
            continue;
        }
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->GetClassIdOfInstance(), id);
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_STREQ(object->GetClassName(), record->name.c_str());
        EXPECT_GE(record->size, sizeof(Object));
        ++produced;
    }
    EXPECT_GT(produced, 100);
    EXPECT_EQ(Make(9), nullptr);
    EXPECT_EQ(Make(130), nullptr);
    EXPECT_EQ(Make(7), nullptr);
}

// A class without code whose registered base has code elsewhere is built on that code's type,
// so an object that passes the class test for the base can be used as one.
TEST_F(ClassRegistryTest, PlaceholdersAreBuiltOnTheirNearestBaseWithCode)
{
    for (int id : {48, 109})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(IsDerivedFrom(id, TestTextAsset::kClassId));
        Object* object = Make(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), id);
        TestTextAsset* text = dynamic_cast<TestTextAsset*>(object);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->script, "text");
        EXPECT_EQ(FindClassRecord(id)->size, sizeof(ClassPlaceholderOf<TestTextAsset>));
    }
    // Without a base that has code elsewhere, the row's own base type is used.
    Object* material = Make(21);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(dynamic_cast<TestTextAsset*>(material), nullptr);
    EXPECT_NE(dynamic_cast<NamedObject*>(material), nullptr);
}

TEST_F(ClassRegistryTest, DuplicateRegistrationIsReportedAndReplaces)
{
    static int calls = 0;
    AddClassRegistration(500, [] { ++calls; });
    EXPECT_EQ(Output(), "");
    AddClassRegistration(500, [] { calls += 10; });
    EXPECT_NE(Output().find("ClassID: 500 is already registered. ClassID's have to be unique"), std::string::npos);
    EXPECT_TRUE(HasClassRegistration(500));
}

TEST_F(ClassRegistryTest, FirstRegisterClassWinsSilently)
{
    RegisterClass(4, 2, "SomethingElse", 8, nullptr, true);
    EXPECT_STREQ(ClassIdToName(4), "Transform");
    EXPECT_EQ(ClassNameToId("SomethingElse"), -1);
    EXPECT_EQ(Output(), "");
}
