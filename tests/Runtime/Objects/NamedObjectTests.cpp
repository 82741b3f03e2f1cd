/*
 * Checks how object names are stored, shared and serialized, and that an abstract class yields no
 * object. A name is either counted text or a pointer to a common string found through a
 * replaceable lookup, and the tests tell the two apart with IsCounted and by comparing addresses.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/NamedObject.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
class NamedObjectTest : public ObjectTest
{
};

// Returns the address of the static array, never of the argument, since a common name keeps
// pointing at it. Null means the text is not common.
const char* CommonStrings(const char* text)
{
    static const char kMainTex[] = "_MainTex";
    return std::string(text) == kMainTex ? kMainTex : nullptr;
}
}

TEST_F(NamedObjectTest, NamesAreSharedCountedOrCommon)
{
    NamedObject* material = Make<NamedObject>(21);
    EXPECT_STREQ(material->GetName(), "");
    EXPECT_FALSE(material->GetNameString().IsCounted());
    material->SetName("Stone");
    const char* first = material->GetName();
    EXPECT_TRUE(material->GetNameString().IsCounted());
    material->SetName("Stone");
    // Compares addresses, not text: setting an equal name keeps the existing buffer.
    EXPECT_EQ(material->GetName(), first);

    SetCommonStringLookup(CommonStrings);
    material->SetName("_MainTex");
    EXPECT_FALSE(material->GetNameString().IsCounted());
    EXPECT_STREQ(material->GetName(), "_MainTex");
    SetCommonStringLookup(nullptr);

    SharedNameString a;
    SharedNameString b;
    a.Set("copy me", 40);
    b.Copy(a);
    // Two holders share one buffer. Releasing the first leaves the text alive with a count of 1.
    EXPECT_EQ(a.GetReferenceCount(), 2);
    a.Release();
    EXPECT_STREQ(b.c_str(), "copy me");
    EXPECT_EQ(b.GetReferenceCount(), 1);
    b.SetEmpty();
    EXPECT_STREQ(b.c_str(), "");
}

TEST_F(NamedObjectTest, NameRecordTakesLengthBytesAndPadding)
{
    NamedObject* mesh = Make<NamedObject>(43);
    mesh->SetName("Stone");
    const MemoryStreamBytes bytes = WriteObject(*mesh, 0);
    // 4 bytes of length, 5 characters and 3 of padding.
    ASSERT_EQ(bytes.size(), 12u);
    MemoryStreamBytes expected;
    AppendText(expected, "Stone");
    EXPECT_EQ(bytes, expected);

    NamedObject* copy = Make<NamedObject>(43);
    ASSERT_TRUE(ReadObject(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "Stone");
    EXPECT_EQ(copy->GetClassName(), std::string("Mesh"));

    TypeTreeNode root;
    GenerateTypeTree(*copy, root, 0);
    EXPECT_EQ(root.m_Type, "Mesh");
    EXPECT_EQ(root.FindChildByPath("m_Name")->m_Type, "string");
    // Here the field itself carries the flag, whereas in a game object's tree only the array below
    // the name does.
    EXPECT_EQ(root.FindChildByPath("m_Name")->m_MetaFlag & 1, 1u);
}

TEST_F(NamedObjectTest, TheAbstractBaseIsNeverProduced)
{
    EXPECT_EQ(Make(130), nullptr);
    EXPECT_TRUE(FindClassRecord(130)->isAbstract);
}
