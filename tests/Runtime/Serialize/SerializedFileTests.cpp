/*
 * Checks what the serialized-file reader accepts, refuses, reports and hands on, using fixture
 * files on disk and bytes produced by SerializedFileWriter. Most cases start from LittleWriter,
 * change a field of the writer or single bytes of the finished file, then open the result from
 * memory or from the temporary folder. Tests of object contents go further and read objects
 * through the persistent manager that the base fixture installs. Reported messages collect in one
 * captured log that Output() returns, so a test that needs an empty log part-way clears Captured()
 * first. The byte offsets used for damage depend on the exact layout LittleWriter gives, so
 * changing that description also means changing the offsets and the fixtures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "base/FileUtilities.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SerializeTestSupport;
using ObjectTestSupport::CountOccurrences;

namespace
{
// Only a part of the message is matched, enough to find its position in the log.
const char* const kBuildTargetError = "The file can not be loaded because it was created for another build target";
// Leaves out the start of the message, which names the file, so it fits files opened from memory
// as well as from disk.
const char* const kCorruptedError = "because it is corrupted.";

std::string FixturePath(const std::string& name)
{
    return std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Serialize/fixtures/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // The buffer is sized and zeroed up front; if the file does not open, the zeros are returned
    // and the caller's comparison has to notice.
    std::vector<uint8_t> bytes(static_cast<size_t>(GetFileSize(path)));
    File file;
    if (file.Open(path, kFileReadMode))
        file.Read(0, bytes.data(), bytes.size());
    return bytes;
}

// A stream in memory cut into blocks of the memory block size.
class MemoryStream
{
public:
    // Copies the bytes and records a pointer to the start of each block inside that copy. The last
    // block may be shorter than the block size, and only m_Length tells where the data ends.
    explicit MemoryStream(const std::vector<uint8_t>& bytes) : m_Bytes(bytes)
    {
        // An empty stream still needs one block to point at, so a filler byte is added. The length
        // is taken from the argument below and therefore stays 0.
        if (m_Bytes.empty())
            m_Bytes.push_back(0);
        for (size_t at = 0; at < m_Bytes.size(); at += kSerializedFileMemoryBlockSize)
            m_Blocks.push_back(m_Bytes.data() + at);
        m_Length = bytes.size();
    }
    uint8_t** Blocks() { return m_Blocks.data(); }
    size_t Length() const { return m_Length; }

private:
    std::vector<uint8_t> m_Bytes;
    // These point into m_Bytes, so that vector must not grow or be replaced once the constructor
    // has run.
    std::vector<uint8_t*> m_Blocks;
    size_t m_Length;
};

bool OpenFromMemory(SerializedFile& file, const std::vector<uint8_t>& bytes, int options = 0)
{
    // The streams are kept until the process ends, so the blocks stay valid for as long as any
    // file opened here uses them.
    static std::vector<MemoryStream*> keep;
    keep.push_back(new MemoryStream(bytes));
    return file.InitFromMemory(keep.back()->Blocks(), keep.back()->Length(), 0, options);
}

// The description that both the Python script and the writer turn into py_v9_little.assets.
SerializedFileWriter LittleWriter(uint32_t version)
{
    SerializedFileWriter writer;
    writer.version = version;
    // The payloads take 48 and 36 bytes. For "first": length and padded text 12, value 4, scale 4,
    // flag with padding 4, count 4, three items 12, reference 8. "second" also has a 12-byte name
    // but no items.
    writer.AddObject(1, 63, AssetBytes("first", 7, 0, 2, {1, 2, 3}));
    writer.AddObject(2, 63, AssetBytes("second", -4, 2, 9));
    ExternalFileRef first;
    first.path = "library/movra default resources";
    first.guid[0] = 0x11111111;
    first.guid[1] = 0x22222222;
    first.guid[2] = 0x33333333;
    first.guid[3] = 0x44444444;
    ExternalFileRef second;
    second.ignored = "x";
    second.path = "sharedassets1.assets";
    second.type = 3;
    second.guid[0] = 1;
    second.guid[1] = 2;
    second.guid[2] = 3;
    second.guid[3] = 4;
    writer.externals = {first, second};
    writer.trailingText = "end";
    return writer;
}

// Adds nothing of its own; it gives these tests their own suite name on top of the base fixture's
// manager, temporary folder and clean-up.
class SerializedFileTest : public PersistentManagerTest
{
};

// Guards against the writer and reader sharing one mistake: a round trip would still pass then,
// but a comparison with separately produced bytes does not.
TEST_F(SerializedFileTest, WriterMatchesTheIndependentFixturesByteForByte)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LittleWriter(9).Write(bytes));
    EXPECT_EQ(bytes, ReadBytes(FixturePath("py_v9_little.assets")));
    SerializedFileWriter old = LittleWriter(6);
    // The old fixture carries no trailing text, while the writer would store it from version 5 on.
    old.trailingText.clear();
    // The same vector is passed again, so the comparison also relies on Write replacing the
    // earlier contents rather than appending to them.
    ASSERT_TRUE(old.Write(bytes));
    EXPECT_EQ(bytes, ReadBytes(FixturePath("py_v6_old_layout.assets")));
}

TEST_F(SerializedFileTest, ReadsTheIndependentFixtures)
{
    SerializedFile file;
    ASSERT_TRUE(file.InitFromFile(FixturePath("py_v9_little.assets"), nullptr, 7168, 2, 0, 0));
    EXPECT_EQ(file.GetHeader().version, 9u);
    EXPECT_EQ(file.GetEngineVersion(), "2.6.3r1");
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    ASSERT_EQ(file.GetObjects().size(), 2u);
    // Object starts are given from the beginning of the file, not relative to the data section, so
    // the first object starts exactly at the data offset.
    EXPECT_EQ(file.GetObjects()[0].byteStart, file.GetHeader().dataOffset);
    EXPECT_EQ(file.GetObjects()[1].pathID, 2);
    EXPECT_EQ(file.GetObjects()[1].classID, 63);
    ASSERT_EQ(file.ExternalCount(), 2u);
    EXPECT_EQ(file.GetExternal(0).path, "library/movra default resources");
    EXPECT_EQ(file.GetExternal(0).guid[3], 0x44444444u);
    EXPECT_EQ(file.GetExternal(1).ignored, "x");
    EXPECT_EQ(file.GetExternal(1).type, 3);
    EXPECT_EQ(file.GetTrailingText(), "end");

    // Before version 7 a file names no engine version: its objects cannot be loaded here.
    SerializedFile refused;
    EXPECT_FALSE(refused.InitFromFile(FixturePath("py_v6_old_layout.assets"), nullptr, 7168, 2, 0, 0));
    EXPECT_NE(Output().find("Expected version: 2.6.3r1. Actual version: ."), std::string::npos);
    // Drops the expected refusal message, so that the empty-log check at the end covers just the
    // two files opened after it.
    ObjectTestSupport::Captured().clear();
    SerializedFile old;
    // Inspect-only lets a file be parsed whose objects could not be loaded; it has to be set
    // before the file is opened.
    old.SetInspectOnly(true);
    ASSERT_TRUE(old.InitFromFile(FixturePath("py_v6_old_layout.assets"), nullptr, 7168, 2, 0, 0));
    EXPECT_EQ(old.GetHeader().dataOffset, 0u);
    // With a data offset of 0 the stored starts already count from the beginning of the file,
    // which puts the first object at 16.
    EXPECT_EQ(old.GetObjects()[0].byteStart, 16u);
    EXPECT_EQ(old.GetExternal(1).path, "sharedassets1.assets");

    SerializedFile wide;
    ASSERT_TRUE(wide.InitFromFile(FixturePath("py_v9_long_ids.assets"), nullptr, 7168, 2, 0, 0));
    EXPECT_TRUE(wide.HasLongIdentifiers());
    EXPECT_EQ(wide.HighestPathId(), 5);
    EXPECT_EQ(Output(), "");
}

TEST_F(SerializedFileTest, BigEndianFilesAreParsedForInspectionAndRefusedForLoading)
{
    SerializedFile inspected;
    inspected.SetInspectOnly(true);
    ASSERT_TRUE(inspected.InitFromFile(FixturePath("py_v9_big.assets"), nullptr, 7168, 2, 0, 0));
    // Swapped means that the file's byte order differs from the machine's, so this expectation is
    // that of a little-endian machine.
    EXPECT_TRUE(inspected.IsByteSwapped());
    ASSERT_EQ(inspected.GetObjects().size(), 1u);
    // The last four bytes of a big-endian eight-byte identifier are its low half.
    EXPECT_EQ(inspected.GetObjects()[0].pathID, 1);
    EXPECT_EQ(inspected.GetObjects()[0].classID, 63);
    EXPECT_EQ(inspected.GetExternal(0).guid[1], 0x22222222u);

    SerializedFile refused;
    EXPECT_FALSE(refused.InitFromFile(FixturePath("py_v9_big.assets"), nullptr, 7168, 2, 0, 0));
    EXPECT_NE(Output().find("because its data is stored big-endian"), std::string::npos);

    // Nothing is loaded from it in a default state.
    const int32_t id = m_Manager->GetInstanceIdForPath(FixturePath("py_v9_big.assets"), 1);
    EXPECT_EQ(m_Manager->ReadObject(id), nullptr);
}

struct LayoutCase
{
    uint32_t version;
    bool bigEndian;
    bool longIds;
};

// Writes the same description in ten combinations of version, byte order and identifier width, and
// checks which fields survive. Fields that a version does not store must come back empty or 0
// rather than shift the fields after them.
TEST_F(SerializedFileTest, EveryLayoutRoundTripsThroughWriterAndReader)
{
    const LayoutCase cases[] = {{9, false, false}, {9, false, true}, {9, true, true}, {8, false, true}, {7, true, false},
                                {6, false, false}, {5, false, false}, {4, false, false}, {2, true, false}, {0, false, false}};
    for (const LayoutCase& layout : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << layout.version << (layout.bigEndian ? " big" : " little"));
        SerializedFileWriter writer = LittleWriter(layout.version);
        writer.bigEndian = layout.bigEndian;
        writer.longIdentifiers = layout.longIds;
        // A destroyed object keeps its entry, so the reader still lists two objects, but
        // HasObject(2) must answer false.
        writer.objects[1].destroyed = 1;
        // Identifier 1012 is stored on purpose: the reader turns it into 1011, for the type as
        // well as for the class.
        writer.objects[0].typeID = 1012;
        writer.objects[0].classID = 1012;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        SerializedFile file;
        // Needed for the whole table to open: versions below 7 name no engine version, and
        // big-endian files are refused for loading.
        file.SetInspectOnly(true);
        ASSERT_TRUE(OpenFromMemory(file, bytes));
        ASSERT_EQ(file.GetObjects().size(), 2u);
        EXPECT_EQ(file.GetObjects()[0].classID, 1011);
        EXPECT_EQ(file.GetObjects()[0].typeID, 1011);
        EXPECT_EQ(file.GetObjects()[0].byteSize, writer.objects[0].data.size());
        EXPECT_FALSE(file.HasObject(2));
        EXPECT_EQ(file.IsByteSwapped(), layout.bigEndian);
        ASSERT_EQ(file.ExternalCount(), 2u);
        EXPECT_EQ(file.GetExternal(1).path, "sharedassets1.assets");
        // The version thresholds seen here: the reference type and the trailing text are stored
        // from version 5, the ignored string from 6 and the engine version from 7. Version 4, for
        // example, gives type 0 and two empty strings.
        EXPECT_EQ(file.GetExternal(1).type, layout.version >= 5 ? 3 : 0);
        EXPECT_EQ(file.GetExternal(1).ignored, layout.version >= 6 ? "x" : "");
        EXPECT_EQ(file.GetTrailingText(), layout.version >= 5 ? "end" : "");
        EXPECT_EQ(file.GetEngineVersion(), layout.version >= 7 ? "2.6.3r1" : "");
        // The start is an index into the whole file. The payload is compared unchanged even for
        // big-endian layouts, because the writer swaps only its own fields and copies object bytes
        // as given.
        const uint8_t* data = bytes.data() + file.GetObjects()[0].byteStart;
        EXPECT_EQ(std::vector<uint8_t>(data, data + writer.objects[0].data.size()), writer.objects[0].data);
    }
}

// The player carries no type trees and reads none: a count other than 0 is reported and the
// fields after it are read as if there were no trees.
TEST_F(SerializedFileTest, TypeTreeCountIsReportedAndSkipped)
{
    SerializeTestAsset* asset = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    ASSERT_NE(asset, nullptr);
    asset->value = 3;
    asset->list = {4, 5};
    for (uint32_t count : {0u, 1u, 7u})
    {
        SCOPED_TRACE(count);
        SerializedFileWriter writer;
        writer.longIdentifiers = true;
        writer.typeTreeCount = count;
        // The bytes come from the asset's own Transfer walk here, not from AssetBytes.
        writer.AddObjectFromWalk(1, *asset);
        writer.AddObjectFromWalk(2, *asset);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));

        ObjectTestSupport::Captured().clear();
        SerializedFile file;
        ASSERT_TRUE(OpenFromMemory(file, bytes));
        // Compares two truth values: the message must be there for counts 1 and 7 and absent for
        // 0.
        EXPECT_EQ(Output().find("Serialized file contains typetrees but the target can't use them. Will ignore "
                                "typetrees.") != std::string::npos,
                  count != 0);
        EXPECT_EQ(file.GetTypeTreeCount(), count);
        EXPECT_TRUE(file.HasLongIdentifiers());
        ASSERT_EQ(file.GetObjects().size(), 2u);
        // A correct second entry shows that reading went on at the right place after the count; a
        // skip of even a few bytes would garble it.
        EXPECT_EQ(file.GetObjects()[1].pathID, 2);
        EXPECT_EQ(file.GetObjects()[1].classID, SerializeTestAsset::kClassId);
    }
}

struct RefusalCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work on
    // the passed bytes alone.
    void (*damage)(std::vector<uint8_t>& bytes);
    const char* message; // null: refused without a message
};

// Header fields are big-endian even in a little-endian file, so damage to the header goes through
// this function. Metadata follows the file's own byte order and is damaged byte by byte.
void PutBE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// Header damage is refused silently, metadata damage with a message. Entries are 20 bytes long and
// begin with path ID, start and size, so the second is at 64 and its size at 72. Writing 1 at 64
// repeats the first path ID, which shows that IDs must strictly rise. Setting byte 42 to 0x10
// turns the count 2 into 1048578, setting byte 43 to 0x80 makes it negative, and a metadata size
// of 30 ends at offset 50, inside the first entry.
TEST_F(SerializedFileTest, DamagedAndForeignFilesAreRefusedWithTheirMessages)
{
    // Offsets into a version-9 little-endian file of LittleWriter: the metadata starts at 20
    // with "2.6.3r1\0" (8 bytes), the platform at 28, the type-tree count at 32, the long-ID
    // switch at 36, the object count at 40 and the first entry at 44.
    const RefusalCase cases[] = {
        {"19-byte stream", [](std::vector<uint8_t>& b) { b.resize(19); }, nullptr},
        {"version 1", [](std::vector<uint8_t>& b) { PutBE(b, 8, 1); }, nullptr},
        {"version 10", [](std::vector<uint8_t>& b) { PutBE(b, 8, 10); }, nullptr},
        {"metadata size all ones", [](std::vector<uint8_t>& b) { PutBE(b, 0, 0xFFFFFFFFu); }, nullptr},
        {"file size past the stream", [](std::vector<uint8_t>& b) { PutBE(b, 4, static_cast<uint32_t>(b.size() + 1)); }, nullptr},
        {"file size wrapping 32 bits", [](std::vector<uint8_t>& b) { PutBE(b, 4, 0xFFFFFFFFu); }, nullptr},
        {"data offset past the file", [](std::vector<uint8_t>& b) { PutBE(b, 12, static_cast<uint32_t>(b.size() + 1)); }, nullptr},
        {"endianness 2", [](std::vector<uint8_t>& b) { b[16] = 2; }, nullptr},
        {"metadata past the stream", [](std::vector<uint8_t>& b) { PutBE(b, 0, static_cast<uint32_t>(b.size())); }, nullptr},
        {"truncated file", [](std::vector<uint8_t>& b) { b.pop_back(); }, nullptr},
        {"wrong target platform", [](std::vector<uint8_t>& b) { b[28] = 5; }, "File's Build target is: 5\n"},
        {"wrong version string", [](std::vector<uint8_t>& b) { memcpy(b.data() + 20, "4.7.1f1", 7); },
         "Invalid serialized file version. File: \"none\". Expected version: 2.6.3r1. Actual version: 4.7.1f1."},
        {"object entry one byte past the data", [](std::vector<uint8_t>& b) { b[72]++; }, kCorruptedError},
        {"object entry start far past the data", [](std::vector<uint8_t>& b) { b[51] = 0x7F; }, kCorruptedError},
        {"object count larger than the metadata", [](std::vector<uint8_t>& b) { b[42] = 0x10; }, kCorruptedError},
        {"negative object count", [](std::vector<uint8_t>& b) { b[43] = 0x80; }, kCorruptedError},
        {"path IDs out of order", [](std::vector<uint8_t>& b) { b[64] = 1; }, kCorruptedError},
        {"metadata cut short", [](std::vector<uint8_t>& b) { PutBE(b, 0, 30); }, kCorruptedError},
        // No metadata bytes at all: nothing to search for the version string's end.
        {"empty metadata block", [](std::vector<uint8_t>& b) { PutBE(b, 0, 0); }, kCorruptedError},
        {"big-endian data", [](std::vector<uint8_t>& b) { b = ReadBytes(FixturePath("py_v9_big.assets")); },
         "its data is stored big-endian"},
    };
    std::vector<uint8_t> good;
    ASSERT_TRUE(LittleWriter(9).Write(good));
    {
        // The undamaged bytes must open first; otherwise every refusal below could have a cause
        // other than the damage.
        SerializedFile file;
        ASSERT_TRUE(OpenFromMemory(file, good));
    }
    for (const RefusalCase& refusal : cases)
    {
        SCOPED_TRACE(refusal.name);
        ObjectTestSupport::Captured().clear();
        // Each case damages a fresh copy, so damage never adds up from one case to the next.
        std::vector<uint8_t> bytes = good;
        refusal.damage(bytes);
        SerializedFile file;
        EXPECT_FALSE(OpenFromMemory(file, bytes));
        // Tools name the check that refused the file.
        EXPECT_FALSE(file.GetRefusalReason().empty());
        // A null message demands an empty log, not just that no particular text is looked for.
        if (refusal.message == nullptr)
        {
            EXPECT_EQ(Output(), "");
        }
        else
        {
            EXPECT_NE(Output().find(refusal.message), std::string::npos) << Output();
        }
    }
}

TEST_F(SerializedFileTest, TargetPlatformErrorComesBeforeTheCorruptedFileError)
{
    SerializedFileWriter writer = LittleWriter(9);
    writer.targetPlatform = 5;
    const std::string path = WriteFile("foreign.assets", writer);
    SerializedFile file;
    EXPECT_FALSE(file.InitFromFile(path, nullptr, 7168, 2, 0, 0));
    const std::string out = Output();
    const size_t target = out.find(kBuildTargetError);
    // The message names the absolute path, while the file was opened by the path WriteFile
    // returned.
    const size_t corrupted = out.find("Failed to read file '" + MakeAbsolutePath(path) + "' because it is corrupted.");
    // Both positions must be found before they are compared: npos is the largest value, so a
    // missing second message would otherwise pass as "later".
    ASSERT_NE(target, std::string::npos);
    ASSERT_NE(corrupted, std::string::npos);
    EXPECT_LT(target, corrupted);
}

TEST_F(SerializedFileTest, EngineVersionRules)
{
    struct VersionCase
    {
        const char* version;
        int options;
        bool objects;
        bool accepted;
    };
    // In these cases the number after a line break decides when there is one: "5.0.0\n1" is
    // accepted despite its different name, and "2.6.3r1\n2" is refused despite its matching one.
    // Without a line break the whole name must match. A built-in resource file, or a file without
    // objects, is accepted with a foreign version.
    const VersionCase cases[] = {
        {"2.6.3r1", 0, true, true},          {"4.7.1f1", 0, true, false},
        {"5.0.0\n1", 0, true, true},         {"2.6.3r1\n2", 0, true, false},
        {"4.7.1f1", kTransferBuiltinResource, true, true}, {"4.7.1f1", 0, false, true},
    };
    for (const VersionCase& entry : cases)
    {
        SCOPED_TRACE(entry.version);
        SerializedFileWriter writer = LittleWriter(9);
        writer.engineVersion = entry.version;
        if (!entry.objects)
            writer.objects.clear();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));
        SerializedFile file;
        EXPECT_EQ(OpenFromMemory(file, bytes, entry.options), entry.accepted);
    }
}

TEST_F(SerializedFileTest, ReadObjectReportsSizeMismatchesAndKeepsTheObject)
{
    SerializedFileWriter writer;
    std::vector<uint8_t> data = AssetBytes("a", 1);
    data.resize(data.size() + 4, 0); // four bytes the walk never reads
    writer.AddObject(1, SerializeTestAsset::kClassId, data);
    writer.AddObject(2, 7, AssetBytes("b", 1)); // class 7 is not registered
    const std::string path = WriteFile("mismatch.assets", writer);

    const int32_t id = m_Manager->GetInstanceIdForPath(path, 1);
    Object* object = m_Manager->ReadObject(id);
    ASSERT_NE(object, nullptr);
    // The asset takes 32 bytes (name 8, value 4, scale 4, flag 4, count 4, reference 8) and the
    // entry says 36, so the message must read 32 against 36. It is a report only: the object is
    // still returned with its name.
    EXPECT_NE(Output().find(FormatString("Mismatched serialization in the builtin class 'SerializeTestAsset'. (Read %d "
                                         "bytes but expected %d bytes)",
                                         static_cast<int>(data.size() - 4), static_cast<int>(data.size()))),
              std::string::npos);
    EXPECT_STREQ(object->GetName(), "a");
    EXPECT_TRUE(object->IsPersistent());

    // Without a registered class no object can be made, so the result is null and the identifier
    // appears in the log.
    EXPECT_EQ(m_Manager->ReadObject(m_Manager->GetInstanceIdForPath(path, 2)), nullptr);
    EXPECT_NE(Output().find("Could not produce class with ID 7"), std::string::npos);
}

TEST_F(SerializedFileTest, StoredCountsAreCheckedAgainstTheObjectsBytes)
{
    SerializedFileWriter writer;
    std::vector<uint8_t> data = AssetBytes("a", 1, 0, 0, {5});
    // The list count (after name 8, value 4, scale 4, flag 4 bytes) claims a billion items.
    const int32_t huge = 1000000000;
    // Overwrites the true count of 1; the entry keeps its size, so only the count is wrong.
    memcpy(data.data() + 20, &huge, 4);
    writer.AddObject(1, SerializeTestAsset::kClassId, data);
    const std::string path = WriteFile("count.assets", writer);
    SerializeTestAsset* asset =
        static_cast<SerializeTestAsset*>(m_Manager->ReadObject(m_Manager->GetInstanceIdForPath(path, 1)));
    ASSERT_NE(asset, nullptr);
    // The list must stay empty instead of being sized for a billion items, and the asset itself is
    // still returned.
    EXPECT_TRUE(asset->list.empty());
    EXPECT_NE(Output().find("Stored length out of bounds!"), std::string::npos);
    EXPECT_NE(Output().find("Mismatched serialization"), std::string::npos);
}

TEST_F(SerializedFileTest, BuiltinResourceObjectsGetEveryHideFlag)
{
    SerializedFileWriter writer;
    writer.engineVersion = "anything";
    writer.AddObject(1, SerializeTestAsset::kClassId, AssetBytes("builtin", 1));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    SerializedFile file;
    // The option is what lets the version "anything" through; without it a file with objects would
    // be refused.
    ASSERT_TRUE(OpenFromMemory(file, bytes, kTransferBuiltinResource));
    Object* object = nullptr;
    // The object is read from the file directly and not through the manager, so the test names the
    // active file itself. The push and the pop must stay paired around the read.
    m_Manager->PushActiveFile(m_Manager->FindOrAddPath("memory", true));
    file.ReadObject(1, 9000, 0, true, object);
    m_Manager->PopActiveFile();
    ASSERT_NE(object, nullptr);
    // Hands the object to TearDown, which destroys whatever this list names.
    m_Tracked.push_back(object->GetInstanceID());
    EXPECT_EQ(object->GetHideFlags(), 0xF);
}

TEST_F(SerializedFileTest, MarkingAnUnknownPathIdInsertsADestroyedEntry)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LittleWriter(9).Write(bytes));
    SerializedFile file;
    ASSERT_TRUE(OpenFromMemory(file, bytes));
    // The result tells whether the identifier was known. For 5 it is false, yet the file becomes
    // dirty and gains an entry, which is why the highest path ID is 5 at the end although only 1
    // and 2 were written.
    EXPECT_FALSE(file.MarkObjectDestroyed(5));
    EXPECT_FALSE(file.HasObject(5));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_TRUE(file.MarkObjectDestroyed(1));
    EXPECT_FALSE(file.HasObject(1));
    std::vector<int32_t> loadable;
    file.ListLoadableObjectIds(loadable);
    // Object 1 was marked and 5 exists only as a destroyed entry, so 2 alone is left to load.
    EXPECT_EQ(loadable, std::vector<int32_t>({2}));
    EXPECT_EQ(file.HighestPathId(), 5);
}

TEST_F(SerializedFileTest, FetchRangeRefusesRangesOutsideTheImage)
{
    const std::string side = m_Folder / "file.assets.resS";
    // The return value is the offset at which the bytes were put: 0 for the new file, then 4 after
    // the first four bytes. The image therefore holds six bytes.
    ASSERT_EQ(AppendToResourceFile(m_Folder / "file.assets", "resS", {1, 2, 3, 4}), 0);
    ASSERT_EQ(AppendToResourceFile(m_Folder / "file.assets", "resS", {5, 6}), 4);
    ResourceImage image;
    ASSERT_TRUE(image.Construct(side, false));
    EXPECT_EQ(image.size, 6u);
    std::vector<uint8_t> stream(16, 0);
    MemoryCacheReader source(stream.data(), stream.size());
    CachedBlockReader reader;
    reader.InitRead(source, 0, stream.size());
    reader.SetActiveResourceImage(&image);
    ASSERT_NE(reader.FetchRange(4, 2), nullptr);
    // Offset 4 with size 2 covers the bytes 5 and 6 and ends exactly at the image's size, which is
    // still allowed. The values come from the image, since the 16-byte stream holds only zeros.
    EXPECT_EQ(reader.FetchRange(4, 2)[1], 6);
    EXPECT_EQ(Output(), "");
    // Offset 5 plus 2 ends at 7, one past the six bytes. The next range has an end that does not
    // fit in 32 bits, and it must be refused as well.
    EXPECT_EQ(reader.FetchRange(5, 2), nullptr);
    EXPECT_EQ(reader.FetchRange(0xFFFFFFF0u, 0x20), nullptr);
    // One message for each refused range, and none for the two successful fetches.
    EXPECT_EQ(CountOccurrences(Output(), "[Resource range out of bounds!"), 2);
    reader.End();
}
}
