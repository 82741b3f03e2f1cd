// Data stored in an older layout read into the current one: fields matched by name,
// former names from the registry, absent fields kept, unknown fields skipped.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/TypeTreeConversion.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// The stored form of an older version of ConvertedRecord.
struct RecordBefore
{
    bool enabled = false;
    int32_t oldCount = 0;
    std::string name;
    float gone = 0.0f;
    int32_t both = 0;
    int32_t oldBoth = 0;
    std::vector<int16_t> values;
    static const char* GetTypeString() { return "ConvertedRecord"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls, not of the members, is the stored byte order. The flag takes
        // byte 0 and is padded to 4, the old count fills bytes 4 to 7 and the name's length starts
        // at byte 8.
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(oldCount, "m_OldCount");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(gone, "m_Gone");
        transfer.Transfer(both, "m_Both");
        transfer.Transfer(oldBoth, "m_OldBoth");
        transfer.Transfer(values, "m_Values");
    }
};

// The current layout: reordered, "m_OldCount" is now "m_Count", "m_OldBoth" is now
// "m_Both", "m_Gone" was removed and "m_Extra" added.
struct RecordAfter
{
    std::string name;
    int32_t count = 0;
    bool enabled = false;
    std::vector<int16_t> values;
    int32_t both = 0;
    int32_t extra = 7;
    static const char* GetTypeString() { return "ConvertedRecord"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(both, "m_Both");
        transfer.Transfer(extra, "m_Extra");
    }
};

// Fills the registry from which the trees made by LayoutOf get their former names. Entries go by
// type string, which is why both record structs return ConvertedRecord.
void RegisterRecordRenames()
{
    // SetUp calls this before each test, and the function-local static makes the registrations run
    // once per process. A shut-down in this same process would empty the registry without
    // resetting the flag, so later tests would find no former names.
    static const bool once = [] {
        RegisterRenamedField("ConvertedRecord", "m_OldCount", "m_Count");
        RegisterRenamedField("ConvertedRecord", "m_OldBoth", "m_Both");
        RegisterRenamedField("SerializeTestAsset", "m_OldValue", "m_Value");
        return true;
    }();
    (void)once;
}

// Writes the record through the binary transfer and returns a plain copy of the bytes. Finish has
// to come before the copy, since the writer may still hold bytes that have not reached the sink.
template <class T>
std::vector<uint8_t> StoreForConversion(T& data)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.Transfer(data, "Base");
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T>
bool LoadConverted(T& data, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.Transfer(data, "Base");
    // Success needs both checks: the range test catches data that is too short, and the position
    // test catches bytes left over, as when the converter writes a field too many.
    const bool whole = !transfer.GetReader().IsOutOfRange() && transfer.GetReader().GetPosition() == bytes.size();
    transfer.GetReader().End();
    return whole;
}

template <class T>
TypeTreeNode LayoutOf(T& data)
{
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, &data, sizeof(T));
    transfer.Transfer(data, "Base");
    return root;
}

// "m_Count" stored as a float.
struct CountAsFloat
{
    // A conversion by cast would give 9, which differs from the 3 that the test expects to
    // survive.
    float count = 9.5f;
    static const char* GetTypeString() { return "ConvertedRecord"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "m_Count");
    }
};

RecordBefore StoredRecord()
{
    RecordBefore before;
    before.enabled = true;
    before.oldCount = 42;
    before.name = "stored";
    before.gone = 3.5f;
    before.both = 1;
    before.oldBoth = 2;
    before.values = {-3, 4, 5};
    return before;
}

// Converts the stored record into `after`'s layout, with `after`'s values as defaults, and reads it.
bool ConvertInto(RecordBefore& before, const std::vector<uint8_t>& data, RecordAfter& after, std::string& error)
{
    // The defaults are stored from the target before anything is read into it, so a field absent
    // from the data comes back with the value it had. A refused conversion returns before
    // LoadConverted, which leaves the target untouched.
    const TypeTreeNode stored = LayoutOf(before);
    const TypeTreeNode current = LayoutOf(after);
    const std::vector<uint8_t> defaults = StoreForConversion(after);
    std::vector<uint8_t> converted;
    if (!ConvertToCurrentLayout(stored, data.data(), data.size(), current, defaults.data(), defaults.size(),
                                converted, error))
        return false;
    return LoadConverted(after, converted);
}

class TypeTreeConversionTest : public SerializeTestSupport::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        RegisterRecordRenames();
    }
};

TEST_F(TypeTreeConversionTest, TheRegistryNamesFormerNamesOnTheCurrentNodes)
{
    RecordAfter after;
    const TypeTreeNode tree = LayoutOf(after);
    EXPECT_EQ(tree.FindChildByPath("m_Count")->m_FormerNames, std::vector<std::string>{"m_OldCount"});
    EXPECT_TRUE(tree.FindChildByPath("m_Name")->m_FormerNames.empty());
    // Former names are no part of the layout.
    TypeTreeNode renamedless = tree;
    for (TypeTreeNode& child : renamedless.m_Children)
        child.m_FormerNames.clear();
    EXPECT_TRUE(TypeTreesEqual(tree, renamedless));
    // Each child points at its parent, so copying a tree has to point the copied children at the
    // new root. A pointer left at the first tree would fail here.
    EXPECT_EQ(renamedless.FindChildByPath("m_Count")->m_Father, &renamedless);
}

TEST_F(TypeTreeConversionTest, FieldsLoadByCurrentThenFormerNameAndUnknownOnesAreSkipped)
{
    RecordBefore before = StoredRecord();
    const std::vector<uint8_t> data = StoreForConversion(before);
    RecordAfter after;
    std::string error;
    ASSERT_TRUE(ConvertInto(before, data, after, error)) << error;
    EXPECT_EQ(after.name, "stored");
    EXPECT_EQ(after.count, 42) << "stored under its former name";
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(after.values, (std::vector<int16_t>{-3, 4, 5}));
    EXPECT_EQ(after.both, 1) << "the current name wins over a former one";
    EXPECT_EQ(after.extra, 7) << "absent from the data: keeps its value";
}

TEST_F(TypeTreeConversionTest, AFieldStoredWithAnotherTypeKeepsItsValue)
{
    CountAsFloat before;
    // Only m_Count is in the stored tree, with the right name and the wrong type. It counts as
    // absent, so the current layout is filled wholly from the defaults.
    const TypeTreeNode stored = LayoutOf(before);
    const std::vector<uint8_t> data = StoreForConversion(before);
    RecordAfter after;
    after.count = 3;
    after.name = "kept";
    const TypeTreeNode current = LayoutOf(after);
    const std::vector<uint8_t> defaults = StoreForConversion(after);
    std::vector<uint8_t> converted;
    std::string error;
    ASSERT_TRUE(ConvertToCurrentLayout(stored, data.data(), data.size(), current, defaults.data(), defaults.size(),
                                       converted, error));
    RecordAfter read;
    ASSERT_TRUE(LoadConverted(read, converted));
    EXPECT_EQ(read.count, 3);
    EXPECT_EQ(read.name, "kept");
    // Without defaults the absent fields are zero values.
    ASSERT_TRUE(ConvertToCurrentLayout(stored, data.data(), data.size(), current, nullptr, 0, converted, error));
    RecordAfter zero;
    // Set to 1 so that the 0 below has to come from the converted bytes: neither this value nor
    // the member's initial 7 would pass.
    zero.extra = 1;
    ASSERT_TRUE(LoadConverted(zero, converted));
    EXPECT_EQ(zero.count, 0);
    EXPECT_EQ(zero.extra, 0);
    EXPECT_TRUE(zero.name.empty());
}

TEST_F(TypeTreeConversionTest, DamagedStoredDataIsRefusedWithAReason)
{
    RecordBefore before = StoredRecord();
    const std::vector<uint8_t> whole = StoreForConversion(before);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        const char* reason;
    };
    std::vector<uint8_t> hugeCount = whole;
    // The values' count follows the aligned flag, the counts, the name and the floats.
    const size_t countAt = whole.size() - 4 - 3 * sizeof(int16_t) - 2;
    // The stored record ends with a four-byte count, three two-byte values and two padding bytes,
    // so the count starts 12 bytes before the end. In little-endian order its fourth byte is the
    // highest: 3 becomes 0x7f000003, far more elements than the bytes left can hold.
    hugeCount[countAt + 3] = 0x7f;
    // Ten bytes stop within the name's length, which takes bytes 8 to 11; empty data lacks even
    // the flag.
    const std::vector<Case> cases = {
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 10), "ends inside"},
        {"empty", {}, "ends inside"},
        {"a count past the end", hugeCount, "does not fit"},
    };
    for (const Case& c : cases)
    {
        RecordAfter after;
        after.name = "untouched";
        std::string error;
        EXPECT_FALSE(ConvertInto(before, c.data, after, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(after.name, "untouched") << c.what;
    }
}

TEST_F(TypeTreeConversionTest, AnObjectReadsFromDataStoredUnderAFormerFieldName)
{
    using SerializeTestSupport::SerializeTestAsset;
    auto* writer = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    writer->SetName("renamed");
    writer->value = 1234;
    writer->list = {7, 8};
    TypeTreeNode stored;
    GenerateTypeTree(*writer, stored, 0);
    ASSERT_EQ(stored.m_Type, "SerializeTestAsset");
    // Field names are in the tree and not in the data, so renaming a node is enough to make the
    // bytes look as if an older version had stored them.
    for (TypeTreeNode& child : stored.m_Children)
        if (child.m_Name == "m_Value")
            child.m_Name = "m_OldValue";
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*writer, bytes, 0);

    auto* reader = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    ASSERT_TRUE(ReadObjectFromStoredLayout(*reader, stored, bytes.data(), bytes.size(), 0));
    EXPECT_STREQ(reader->GetName(), "renamed");
    EXPECT_EQ(reader->value, 1234);
    EXPECT_EQ(reader->list, (std::vector<int32_t>{7, 8}));

    // Cut data: logged, the object keeps its values.
    reader->value = 5;
    // Six bytes cannot hold the name's four-byte length and its seven characters. The value was
    // set to 5 so that a partial load, which would bring back 1234, shows.
    EXPECT_FALSE(ReadObjectFromStoredLayout(*reader, stored, bytes.data(), 6, 0));
    EXPECT_EQ(reader->value, 5);
    EXPECT_NE(Output().find("cannot be read"), std::string::npos) << Output();
}
} // namespace

TEST(RenamedFieldRegistry, TheEngineShutDownFreesItAndTheNextStartMakesItAgain)
{
    // In a child: the engine's whole shut-down list runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        RunStartupCallbacks();
        RegisterRenamedField("ShutDownRecord", "m_Before", "m_After");
        const bool registered = GetRenamedFieldCount() > 0;
        RunShutdownCallbacks();
        // _exit skips the exit handlers and the flush of buffers inherited from the parent, and
        // keeps the child from returning into the test runner. The answer travels as the exit
        // code, 0 for success.
        _exit(registered && GetRenamedFieldCount() == 0 &&
                      FindRenamedFieldFormerNames("ShutDownRecord", "m_After") == nullptr
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal fails on
    // the first half.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
