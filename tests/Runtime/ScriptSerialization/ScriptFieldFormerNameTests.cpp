// Script fields stored under the names they had before load into the renamed fields.
#include "Runtime/Serialize/TypeTreeConversion.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

class ScriptFieldFormerNameTest : public ScriptFieldTest
{
protected:
    // The stored bytes of `before` read into `after` through the conversion by name.
    void ReadStoredIntoAfter(ScriptBeforeRename* before, ScriptAfterRename* after)
    {
        ScriptingClassPtr beforeClass = ClassOf<ScriptBeforeRename>();
        ScriptingClassPtr afterClass = ClassOf<ScriptAfterRename>();
        TypeTreeNode stored;
        BuildTree(stored, before, beforeClass);
        const std::vector<uint8_t> data = WriteFields(before, beforeClass);
        TypeTreeNode current;
        BuildTree(current, after, afterClass);
        const std::vector<uint8_t> defaults = WriteFields(after, afterClass);
        std::vector<uint8_t> converted;
        std::string error;
        ASSERT_TRUE(ConvertToCurrentLayout(stored, data.data(), data.size(), current, defaults.data(),
                                           defaults.size(), converted, error))
            << error;
        EXPECT_EQ(ReadFields(converted, after, afterClass), converted.size());
    }
};

TEST_F(ScriptFieldFormerNameTest, TheTypeTreeCarriesTheFieldsFormerNames)
{
    TypeTreeNode tree;
    BuildTree(tree, NewConstructed<ScriptAfterRename>(), ClassOf<ScriptAfterRename>());
    const TypeTreeNode* count = tree.FindChildByPath("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->m_FormerNames, std::vector<std::string>{"m_Count"});
    const TypeTreeNode* added = tree.FindChildByPath("added");
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->m_FormerNames.empty());
    // Inner nodes of a renamed string take none of its names.
    EXPECT_TRUE(tree.FindChildByPath("label.Array")->m_FormerNames.empty());
}

TEST_F(ScriptFieldFormerNameTest, DataUnderFormerNamesLoadsIntoTheCurrentFields)
{
    auto* before = NewConstructed<ScriptBeforeRename>();
    before->m_Count = 41;
    before->m_Label = NewString("old label");
    before->both = 5;   // the current name
    before->m_Both = 6; // and a former one: the current wins
    before->dropped = 2.5f;
    before->m_Inner = NewConstructed<Inner>();
    before->m_Inner->number = 9;
    before->m_Inner->text = NewString("nested");
    auto* after = NewConstructed<ScriptAfterRename>();
    after->added = 17;
    ReadStoredIntoAfter(before, after);
    EXPECT_EQ(after->count, 41);
    ASSERT_NE(after->label, nullptr);
    EXPECT_EQ(StringToUtf8(after->label), "old label");
    EXPECT_EQ(after->both, 5);
    EXPECT_EQ(after->added, 17) << "a field the data lacks keeps its value";
    ASSERT_NE(after->inner, nullptr);
    EXPECT_EQ(after->inner->number, 9);
    EXPECT_EQ(StringToUtf8(after->inner->text), "nested");
}
} // namespace ScriptFieldTests
