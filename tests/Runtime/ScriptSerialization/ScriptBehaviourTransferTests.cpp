// A script behaviour's own transfers carry its instance's fields, with the class's
// compiled field lists kept in the shared script cache record.
#include <gtest/gtest.h>

#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

using namespace ScriptFieldTests;

namespace
{
class ScriptBehaviourTransferTest : public ScriptFieldTest
{
};

// Runs the object's own VirtualWrite into a byte buffer in memory. Finish comes before the return
// so that nothing is left in the cached writer when the bytes are handed back.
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

// Reads the bytes back through the object's own VirtualRead. The result is false when the reader
// ran past the end of the bytes, and that state is taken before End closes the reader.
bool Read(::Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// Depth-first search that counts the node itself, so a match tells that the name occurs somewhere
// in the tree but not at which depth.
bool HasNode(const TypeTreeNode& node, const std::string& name)
{
    if (node.m_Name == name)
        return true;
    for (const TypeTreeNode& child : node.m_Children)
        if (HasNode(child, name))
            return true;
    return false;
}
} // namespace

TEST_F(ScriptBehaviourTransferTest, FieldsOfTheInstanceTravelWithTheBehaviour)
{
    MovraScript* script = CreateMovraScriptObject(tressel::ClassOf<PlainValues>());
    ASSERT_NE(script, nullptr);
    auto* source = static_cast<MovraBehaviour*>(ProduceObject(MovraBehaviour::kClassId, 0, 40, kCreateObjectDefault));
    // The instance fetched next depends on this call, since the behaviour is produced without any
    // script.
    source->SetScript(script->GetInstanceID());
    auto* values = static_cast<PlainValues*>(source->GetInstance());
    ASSERT_NE(values, nullptr);
    values->number = 41;
    values->text = tressel::NewString("kept");

    const MemoryStreamBytes bytes = Write(*source);
    MovraScriptCache* cache = source->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    // The compiled lists live in the class's shared record.
    EXPECT_NE(cache->serializationLayout.load(), nullptr);

    auto* copy = static_cast<MovraBehaviour*>(ProduceObject(MovraBehaviour::kClassId, 0, 40, kCreateObjectDefault));
    // The copy never gets a SetScript call. Its script comes from the bytes, and reading them must
    // also create the instance that receives the field values.
    ASSERT_TRUE(Read(*copy, bytes));
    auto* read = static_cast<PlainValues*>(copy->GetInstance());
    ASSERT_NE(read, nullptr);
    // Both behaviours have the same class, so they must share one record and not compile the lists
    // twice.
    EXPECT_EQ(copy->GetScriptCache(), cache);
    EXPECT_EQ(read->number, 41);
    EXPECT_EQ(tressel::StringToUtf8(read->text), "kept");

    TypeTreeNode tree;
    GenerateTypeTree(*copy, tree, 0);
    EXPECT_TRUE(HasNode(tree, "m_Script"));
    EXPECT_TRUE(HasNode(tree, "number"));
    EXPECT_TRUE(HasNode(tree, "text"));

    // Without a script, only the behaviour's own fields: fewer bytes, and read back.
    auto* bare = static_cast<MovraBehaviour*>(ProduceObject(MovraBehaviour::kClassId, 0, 40, kCreateObjectDefault));
    const MemoryStreamBytes bareBytes = Write(*bare);
    EXPECT_LT(bareBytes.size(), bytes.size());
    EXPECT_TRUE(Read(*bare, bareBytes));

    // The behaviours go first and the script they refer to goes last.
    DestroyObjectNoChecks(source);
    DestroyObjectNoChecks(copy);
    DestroyObjectNoChecks(bare);
    DestroyObjectNoChecks(script);
}
