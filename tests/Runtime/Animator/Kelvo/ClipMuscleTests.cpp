/*
 * Muscle clip streams are read, written back and compared byte for byte with fixtures that a
 * Python script packs independently. The script runs once for the suite into a temporary folder,
 * and the tests load its streams, overwrite single words at known offsets and check the value or
 * the error that comes back. Further tests send single arrays through the binary transfers to pin
 * down how counts, offsets and surplus items are treated. The last ones check the type tree and
 * that a reference remap leaves a clip's bytes alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace Kelvo;
using namespace KelvoTests;

namespace
{
// Offsets in a default muscle clip stream: the delta pose's counts, the streamed data
// count behind the pose, five transforms and the average speed, and the index count.
constexpr size_t kGoalCountAt = 80;
constexpr size_t kLeftFingerCountAt = 356;
constexpr size_t kRightFingerCountAt = 504;
constexpr size_t kBodyCountAt = 604;
constexpr size_t kStreamedCountAt = 1072;
// Valid as it stands only for a clip without data, because whatever the clip stores pushes the
// index count back. The keyed stream's 24 extra words take 96 bytes and move it to 1228.
constexpr size_t kIndexCountAt = 1132;
// The keyed stream holds 9 streamed words, 2 samples, 1 constant and 3 bindings before it.
constexpr size_t kKeyedIndexCountAt = kIndexCountAt + 4 * (9 + 2 + 1 + 3 * 4);

// A file that cannot be opened yields an empty vector rather than an error, so a missing fixture
// first shows up in the test that uses it.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Does no bounds check: the caller makes sure that four bytes lie at this offset. Copying avoids
// any demand on alignment.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t word;
    memcpy(&word, bytes.data() + at, 4);
    return word;
}

class ClipMuscleStreams : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        s_Folder = std::filesystem::temp_directory_path() / ("kelvo-muscle-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_Folder);
        s_Made = RunPython("exec(open(\"" + std::string(MOVRA_SOURCE_DIR) +
                               "/tests/Runtime/Animator/Kelvo/fixtures/muscle_streams.py\").read())",
                           {s_Folder.string()});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_Folder); }

    // The suite setup only stores the script's result; checking it here makes each test fail with
    // the script's output instead of running on absent fixtures.
    void SetUp() override { ASSERT_EQ(s_Made.status, 0) << "the struct fixtures need /usr/bin/python3: " << s_Made.output; }

    static std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(s_Folder / (name + ".muscle")); }

    // The clip is built in m_Allocator and so can be used until the test ends. The name passed
    // here is the one the error messages must repeat.
    ClipMuscleConstant* Read(const std::vector<uint8_t>& bytes, std::string* error = nullptr)
    {
        return ReadClipMuscleConstant(bytes.data(), bytes.size(), bytes.size(), m_Allocator, "Dancer.anim", error);
    }

    // googletest makes a new fixture object for each test, so this starts without blocks. The
    // checks on block count and capacity depend on that, while the folder and script result are
    // static and shared by the suite.
    memory::ChainedAllocator m_Allocator;
    static inline std::filesystem::path s_Folder;
    static inline PythonResult s_Made;
};
} // namespace

TEST_F(ClipMuscleStreams, DefaultMuscleClipMatchesTheStructWriter)
{
    memory::ChainedAllocator allocator;
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(allocator);
    ASSERT_NE(muscle, nullptr);
    const std::vector<uint8_t> written = WriteClipMuscleConstant(*muscle, allocator);
    EXPECT_EQ(written, Fixture("default"));
    // Guards the WordAt calls below, the furthest of which reads the four bytes at kIndexCountAt.
    ASSERT_GT(written.size(), kIndexCountAt + 4);
    EXPECT_EQ(WordAt(written, kGoalCountAt), 4);
    EXPECT_EQ(WordAt(written, kLeftFingerCountAt), 20);
    EXPECT_EQ(WordAt(written, kRightFingerCountAt), 20);
    EXPECT_EQ(WordAt(written, kBodyCountAt), 52);
    EXPECT_EQ(WordAt(written, kStreamedCountAt), 0);
    EXPECT_EQ(WordAt(written, kIndexCountAt), 134);
    // Writing gave the muscle clip its Clip and binding table.
    ASSERT_FALSE(muscle->m_Clip.IsNull());
    EXPECT_FALSE(muscle->m_Clip->m_Binding.IsNull());
}

TEST_F(ClipMuscleStreams, DefaultStreamReadsBackWithItsDefaults)
{
    const std::vector<uint8_t> bytes = Fixture("default");
    ClipMuscleConstant* muscle = Read(bytes);
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(muscle->m_StopTime, 1.0f);
    EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
    EXPECT_FALSE(muscle->m_LoopTime);
    // -1 is the value of a slot that names no curve; 0 would already name the first one.
    for (int32_t index : muscle->m_IndexArray)
        EXPECT_EQ(index, -1);
    const Clip& clip = *muscle->m_Clip;
    EXPECT_EQ(clip.m_StreamedClip.data.size(), 0u);
    EXPECT_EQ(clip.m_DenseClip.m_SampleArray.size(), 0u);
    EXPECT_EQ(clip.m_ConstantClip.data.size(), 0u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray.size(), 0u);
    EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[3].m_WeightT, 0.0f);
    // The defaults are not all zero: an untouched transform has an identity rotation and unit
    // scale.
    EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[3].m_X.q.w, 1.0f);
    EXPECT_EQ(muscle->m_DeltaPose.m_RightHandPose.m_GrabX.s.y, 1.0f);
    // A fresh owner reserves one block of at most the stream's size for its blob.
    EXPECT_EQ(m_Allocator.GetBlockCapacity(0), bytes.size());
}

TEST_F(ClipMuscleStreams, StreamsWriteBackByteIdentical)
{
    const struct
    {
        const char* stored;
        // Differs from the stored name only for the stream with six goals. Four are kept in
        // memory, so four are written, and the result cannot match its source.
        const char* written;
    } cases[] = {{"default", "default"}, {"delta3", "delta3"}, {"keyed", "keyed"}, {"goals6", "goals6-written"}};
    for (const auto& c : cases)
    {
        ClipMuscleConstant* muscle = Read(Fixture(c.stored));
        ASSERT_NE(muscle, nullptr) << c.stored;
        EXPECT_EQ(WriteClipMuscleConstant(*muscle, m_Allocator), Fixture(c.written)) << c.stored;
    }
}

TEST_F(ClipMuscleStreams, ValueArrayDeltaOfThreeEntries)
{
    const std::vector<uint8_t> bytes = Fixture("delta3");
    ClipMuscleConstant* muscle = Read(bytes);
    ASSERT_NE(muscle, nullptr);
    // Each entry is a start and stop pair, so the third one holds the fifth and sixth floats.
    ASSERT_EQ(muscle->m_ValueArrayDelta.size(), 3u);
    EXPECT_EQ(muscle->m_ValueArrayDelta[2].m_Start, 5.0f);
    EXPECT_EQ(muscle->m_ValueArrayDelta[2].m_Stop, 6.0f);
    // The count 3, then six floats, then the ten bools and their padding.
    EXPECT_EQ(WordAt(bytes, bytes.size() - 12 - 24 - 4), 3);
}

TEST_F(ClipMuscleStreams, SurplusGoalsAreSkippedSoLaterFieldsStayInStep)
{
    ClipMuscleConstant* muscle = Read(Fixture("goals6"));
    ASSERT_NE(muscle, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        // Goal k is stored with weight k + 1 and x = k, so a goal read from the wrong place would
        // show in both values.
        EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[k].m_WeightT, k + 1.0f);
        EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[k].m_X.t.x, static_cast<float>(k));
    }
    // These fields lie behind the goals. If the two surplus goals were not consumed, goal data
    // would be read as hand poses and everything later would shift.
    EXPECT_EQ(muscle->m_DeltaPose.m_LeftHandPose.m_Grab, 0.25f);
    EXPECT_EQ(muscle->m_DeltaPose.m_RightHandPose.m_Grab, 0.75f);
    EXPECT_FLOAT_EQ(muscle->m_DeltaPose.m_DoFArray[51], 0.51f);
    EXPECT_EQ(muscle->m_StopTime, 1.0f);
    EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
}

TEST_F(ClipMuscleStreams, DamagedStreamsLoseTheMuscleClipWithAnError)
{
    std::vector<uint8_t> keyed = Fixture("keyed");
    // Words of the keyed stream: time 0, one key (curve 0, four coefficients), time +inf, none.
    const size_t words = kStreamedCountAt + 4;
    // Overwrites one word in a copy of the keyed stream. The word is picked by its index in the
    // streamed data, or by an absolute byte offset when `at` is not 0.
    auto patched = [&](size_t word, uint32_t value, size_t at = 0) {
        std::vector<uint8_t> copy = keyed;
        memcpy(copy.data() + (at ? at : words + 4 * word), &value, 4);
        return copy;
    };
    // Replaces the +infinity of word 7 with a finite time, so the data ends without a closing
    // frame.
    float five = 5.0f;
    uint32_t fiveBits;
    memcpy(&fiveBits, &five, 4);
    // Each row breaks one rule and expects the message for just that rule. In the last one the
    // clip has curves 0 to 2, so a slot holding 3 is the first index out of range: slot 36 lies at
    // 1228 + 4 + 144 = 1376.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {"truncated", Fixture("truncated"), "truncated"},
        {"oversized", Fixture("oversized"), "does not fit"},
        {"trailing bytes", [&] { auto b = Fixture("default"); b.resize(b.size() + 4); return b; }(), "bytes follow"},
        {"curve index", patched(2, 1), "past the 1 streamed curves"},
        {"no closing frame", patched(7, fiveBits), "closing frame"},
        {"curve unkeyed", patched(0, 2, words + 4 * 9), "no key in the first frame"},
        {"too many keys", patched(1, 1000), "more keys than data"},
        {"index past the curves", patched(0, 3, kKeyedIndexCountAt + 4 + 36 * 4), "index slot 36 names curve 3 of 3"},
    };
    // All rows share the test's allocator, so a block left behind by one of them would also fail
    // the count in every later row.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(Read(c.bytes, &error), nullptr) << c.what;
        EXPECT_NE(error.find("Dancer.anim"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // Nothing of the damaged blob stays allocated.
        EXPECT_EQ(m_Allocator.GetBlockCount(), 0u) << c.what;
    }
}

TEST_F(ClipMuscleStreams, AStoredCurveCountSizesNothingBeforeTheStreamBoundsIt)
{
    std::vector<uint8_t> keyed = Fixture("keyed");
    // The keyed stream's one streamed curve, keyed in a first frame of one key.
    const size_t curveCountAt = kStreamedCountAt + 4 + 4 * 9;
    BaseAllocator* heap = MemoryManager::GetInstance().AllocatorForLabel(MEMORY_LABEL_NEW_DELETE);
    ASSERT_NE(heap, nullptr);
    {
        // The measure sees what a vector takes.
        const size_t before = heap->PeakBytes();
        // Larger by 8 MiB than the whole peak so far, so this one vector must raise it by at least
        // that much, whatever else is live. Without this proof, the limit below would also pass if
        // the heap did not see vector storage.
        std::vector<uint8_t> probe(heap->PeakBytes() + (size_t(8) << 20), 1);
        ASSERT_GE(heap->PeakBytes() - before, size_t(8) << 20);
    }
    // The same message fits all three counts because curve 1 is the first without a key in each
    // case. The large ones are also awkward to multiply: 0x40000000 x 4 is 2^32, which is 0 in 32
    // bits.
    for (uint32_t count : {2u, 0x40000000u, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> bytes = keyed;
        memcpy(bytes.data() + curveCountAt, &count, 4);
        const size_t peak = heap->PeakBytes();
        std::string error;
        EXPECT_EQ(Read(bytes, &error), nullptr) << count;
        EXPECT_NE(error.find("streamed curve 1 has no key in the first frame"), std::string::npos) << error;
        EXPECT_LT(heap->PeakBytes() - peak, size_t(1) << 20) << count << " curves";
    }
}

namespace
{
// Reads or writes one value through the binary transfers, over a byte vector.
template <class T>
void ReadValue(T& value, const std::vector<uint8_t>& bytes, memory::ChainedAllocator& allocator, size_t* position = nullptr,
               bool* damaged = nullptr)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    // The transfer carries the allocator here, as a pointer to the base class, so that arrays can
    // place their items while being read.
    transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
    transfer.Transfer(value, "value");
    // Position and range state are asked for before End closes the read.
    if (position)
        *position = transfer.GetReader().GetPosition();
    if (damaged)
        *damaged = transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
}

// Takes the value by non-const reference because writing can change it, as the resolved word of an
// empty array shows.
template <class T>
std::vector<uint8_t> WriteValue(T& value, memory::ChainedAllocator& allocator)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
    transfer.Transfer(value, "value");
    // Has to precede the copy, which returns just what has reached the byte stream by then.
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}
} // namespace

TEST(KelvoBlobArray, EmptyArrayReadsAsNullAndAllocatesNothing)
{
    memory::ChainedAllocator allocator;
    OffsetPtrArray<float> array;
    ReadValue(array, Words({0}), allocator);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.m_Data.m_Offset, 0);
    EXPECT_EQ(array.m_Data.m_Resolved, nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    // Writing refreshes the resolved word even for no items: the pointer's own address.
    array.m_Data.m_Resolved = reinterpret_cast<float*>(0x10);
    EXPECT_EQ(WriteValue(array, allocator), Words({0}));
    EXPECT_EQ(static_cast<void*>(array.m_Data.m_Resolved), static_cast<void*>(&array.m_Data));
}

TEST(KelvoBlobArray, ItemsLandBehindTheirOffsetAndCountsBeyondTheStreamAreRefused)
{
    memory::ChainedAllocator allocator;
    OffsetPtrArray<uint32_t> array;
    ReadValue(array, Words({3, 7, 8, 9}), allocator);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array.m_Data.m_Resolved, array.data());
    EXPECT_EQ(array[2], 9u);
    EXPECT_EQ(WriteValue(array, allocator), Words({3, 7, 8, 9}));

    // A second allocator, since the first already holds the items read above and its block count
    // could not prove that nothing was taken.
    memory::ChainedAllocator fresh;
    OffsetPtrArray<ValueConstant> values;
    bool damaged = false;
    // The count claims 0x7fffffff items while 16 bytes follow. The read must flag the damage and
    // leave the array empty instead of reserving room for the claim.
    ReadValue(values, Words({0x7fffffff, 1, 2, 3, 4}), fresh, nullptr, &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(values.size(), 0u);
    EXPECT_EQ(fresh.GetBlockCount(), 0u);
}

TEST(KelvoStaticVector, KeepsItsCapacityAndSkipsTheSurplus)
{
    memory::ChainedAllocator allocator;
    // Supplies only the length and the leading count of 25. The items are written straight into
    // the bytes as the floats 1 to 25.
    std::vector<int32_t> stream = {25};
    for (int i = 0; i < 25; ++i)
        stream.push_back(0);
    std::vector<uint8_t> bytes(stream.size() * 4);
    for (int i = 0; i < 25; ++i)
    {
        const float value = static_cast<float>(i + 1);
        memcpy(bytes.data() + 4 + 4 * i, &value, 4);
    }
    memcpy(bytes.data(), stream.data(), 4);
    staticvector<float, 20> values;
    size_t position = 0;
    ReadValue(values, bytes, allocator, &position);
    // All 25 items are consumed although 20 are kept, which leaves the reader at byte 104, where a
    // following field would start.
    EXPECT_EQ(position, 4u + 25 * 4);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[19], 20.0f);

    // Fewer stored items leave the rest as they were.
    const std::vector<uint8_t> three = Words({3, 0, 0, 0});
    ReadValue(values, three, allocator);
    EXPECT_EQ(values[2], 0.0f);
    // Item 3 still has its 4 from the first read: a shorter stream overwrites the front and clears
    // nothing behind it.
    EXPECT_EQ(values[3], 4.0f);
    // The full capacity is written even after a read of three items, 84 bytes in all.
    EXPECT_EQ(WriteValue(values, allocator).size(), 4u + 20 * 4);
}

TEST(KelvoTypeTree, MuscleClipDescribesItsBlocks)
{
    TypeTreeNode root;
    BuildClipMuscleConstantTypeTree(root);
    EXPECT_EQ(root.m_Type, "ClipMuscleConstant");
    EXPECT_EQ(root.m_Version, 2);
    // Looks at direct children only and gives null when none has the name. The return type is
    // spelled out because a node pointer and nullptr would not deduce to one type.
    auto child = [](const TypeTreeNode& node, const std::string& name) -> const TypeTreeNode* {
        for (const TypeTreeNode& c : node.m_Children)
            if (c.m_Name == name)
                return &c;
        return nullptr;
    };
    const TypeTreeNode* clip = child(root, "m_Clip");
    ASSERT_NE(clip, nullptr);
    // A pointer appears as a node of its own, with the pointed-to record as its child \"data\", so
    // paths into the blob take one extra step at each pointer.
    EXPECT_EQ(clip->m_Type, "OffsetPtr");
    const TypeTreeNode* data = child(*clip, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "Clip");
    const TypeTreeNode* streamed = child(*data, "m_StreamedClip");
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(child(*streamed, "data")->m_Type, "vector");
    const TypeTreeNode* index = child(root, "m_IndexArray");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_Type, "staticvector");
    ASSERT_NE(child(*index, "Array"), nullptr);
    EXPECT_EQ(child(*child(*index, "Array"), "data")->m_Type, "int");
    const TypeTreeNode* pose = child(root, "m_DeltaPose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(child(*child(*pose, "m_RootX"), "q")->m_Type, "float4");
    EXPECT_EQ(child(root, "m_HeightFromFeet")->m_Type, "bool");
    // The order of children follows the order of the stored fields, so the last bool must also be
    // the last node.
    EXPECT_EQ(root.m_Children.back().m_Name, "m_HeightFromFeet");
}

TEST_F(ClipMuscleStreams, ReferenceRemapNeverEntersTheBlob)
{
    struct CountingFunctor : GenerateIDFunctor
    {
        int calls = 0;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            ++calls;
            // Returning a different id means that a visited reference would change the clip as
            // well as the counter, so the byte comparison at the end backs up the count.
            return id + 1;
        }
    } functor;
    const std::vector<uint8_t> bytes = Fixture("keyed");
    ClipMuscleConstant* muscle = Read(bytes);
    ASSERT_NE(muscle, nullptr);
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(*muscle, "m_MuscleClip");
    EXPECT_EQ(functor.calls, 0);
    EXPECT_EQ(WriteClipMuscleConstant(*muscle, m_Allocator), bytes);
}
