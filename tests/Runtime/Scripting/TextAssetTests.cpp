/*
 * Checks that a text asset survives a write and read of its binary form, and that its type tree
 * describes the same fields. The helpers drive the object's own virtual transfer methods over an
 * in-memory buffer, so each round trip goes from one asset into bytes and from the bytes into a
 * second asset. The tests count bytes by hand: a string is a four-byte length, its characters, and
 * padding up to a multiple of four.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class TextAssetTest : public ScriptingTest
{
};

MemoryStreamBytes WriteInTextAsset(::Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    // Finish ends the write before the buffer is handed out, so callers measure a complete stream.
    transfer.GetWriter().Finish();
    return bytes;
}

bool ReadInTextAsset(::Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // The out-of-range flag is read before End closes the reader.
    bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// Searches depth first and tests the node itself before its children. The result points into the
// tree passed in, so it lives no longer than that tree.
const TypeTreeNode* FindNodeInTextAsset(const TypeTreeNode& node, const std::string& name)
{
    if (node.m_Name == name)
        return &node;
    for (const TypeTreeNode& child : node.m_Children)
        if (const TypeTreeNode* found = FindNodeInTextAsset(child, name))
            return found;
    return nullptr;
}

int32_t WordAt(const MemoryStreamBytes& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
} // namespace

TEST_F(TextAssetTest, ContentWithZeroBytesAndPathRoundTripAligned)
{
    TextAsset* asset = static_cast<TextAsset*>(Make(TextAsset::kClassId));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetClassID(), 49);
    EXPECT_STREQ(asset->GetClassName(), "TextAsset");
    EXPECT_EQ(asset->GetScriptSize(), 0u);
    EXPECT_EQ(asset->GetScriptClassName(), "");

    // The explicit length of 5 matters: built from the literal alone, the string would stop at the
    // zero byte and hold only "ab".
    const std::string content("ab\0cd", 5);
    EXPECT_TRUE(asset->SetScript(content));
    EXPECT_TRUE(asset->SetScript(content, true));
    asset->SetName("table");
    asset->SetPathName("a/b");
    MemoryStreamBytes bytes = WriteInTextAsset(*asset);
    // Name "table" (4 + 5 + 3 padding), content (4 + 5 + 3), path (4 + 3 + 1).
    ASSERT_EQ(bytes.size(), 12u + 12u + 8u);
    EXPECT_EQ(WordAt(bytes, 12), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 16, 5), content);
    EXPECT_EQ(WordAt(bytes, 24), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 28, 3), "a/b");
    // Byte 31 is the one padding byte after the path, whose characters fill bytes 28 to 30.
    EXPECT_EQ(bytes[31], 0);

    TextAsset* copy = static_cast<TextAsset*>(Make(TextAsset::kClassId));
    ASSERT_TRUE(ReadInTextAsset(*copy, bytes));
    EXPECT_EQ(copy->GetScript(), content);
    EXPECT_EQ(copy->GetScriptSize(), 5u);
    EXPECT_EQ(copy->GetPathName(), "a/b");
    EXPECT_STREQ(copy->GetName(), "table");
}

TEST_F(TextAssetTest, EmptyContentAndTruncatedStreams)
{
    TextAsset* asset = static_cast<TextAsset*>(Make(TextAsset::kClassId));
    MemoryStreamBytes bytes = WriteInTextAsset(*asset);
    // Three empty strings, each only a four-byte length: 3 * 4 = 12.
    EXPECT_EQ(bytes.size(), 12u);
    TextAsset* copy = static_cast<TextAsset*>(Make(TextAsset::kClassId));
    // Old text in the target shows that reading an empty string replaces the content.
    copy->SetScript("old");
    ASSERT_TRUE(ReadInTextAsset(*copy, bytes));
    EXPECT_EQ(copy->GetScriptSize(), 0u);

    // A stream cut inside the content is reported, not read past.
    asset->SetScript(std::string(100, 'z'));
    bytes = WriteInTextAsset(*asset);
    // The first 8 bytes are the empty name and the content's length, so 32 of the 100 characters
    // remain.
    bytes.resize(40);
    EXPECT_FALSE(ReadInTextAsset(*copy, bytes));
}

TEST_F(TextAssetTest, TypeTreeDescribesBothStrings)
{
    TextAsset* asset = static_cast<TextAsset*>(Make(TextAsset::kClassId));
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, asset, sizeof(TextAsset));
    asset->VirtualBuildTypeTree(transfer);
    const TypeTreeNode* base = FindNodeInTextAsset(root, "Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_Type, "TextAsset");
    EXPECT_NE(FindNodeInTextAsset(*base, "m_Name"), nullptr);
    for (const char* name : {"m_Script", "m_PathName"})
    {
        const TypeTreeNode* field = FindNodeInTextAsset(*base, name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->m_Type, "string");
        // The search starts below the field, because m_Name, m_Script and m_PathName may each have
        // an "Array" node.
        const TypeTreeNode* array = FindNodeInTextAsset(*field, "Array");
        ASSERT_NE(array, nullptr) << name;
        const TypeTreeNode* data = FindNodeInTextAsset(*array, "data");
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(data->m_Type, "char");
    }
}
