// The one stored form of float curves, used by every owner (sources, filters, particles,
// clips, script fields): bytes of 0 and 3 keys against a Python struct program, the type
// tree, damaged counts, and keys borrowed from a resource image.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace AnimationCurveTransferTests
{
// Console text gathered since the last clear. SetUp() empties it, and a test that loops over cases
// empties it again for each one.
std::string g_Console;
int CaptureConsole(int, const char* format, va_list args)
{
    g_Console += VFormatString(format, args);
    return 0;
}

// Runs the program in a shell and decodes the hex it prints, two digits to a byte. The program
// stands inside single quotes, so it can't contain one itself. print() ends with a newline, which
// the decoding loop drops: 12 bytes give 24 digits and a newline, and at i = 24 the test 25 < 25
// fails.
MemoryStreamBytes PythonBytes(const std::string& program)
{
    const std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "python3 is needed for the curve fixtures";
    MemoryStreamBytes out;
    // EXPECT_NE records the failure but goes on, so the null pipe has to be turned away before
    // fread().
    if (pipe == nullptr)
        return out;
    std::string hex;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        hex.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "python3 is needed for the curve fixtures";
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Stores the curve alone, with no object around it, so the result starts at the key count. Flags
// reach the transfer unchanged, which lets a test ask for the byte-swapped form.
MemoryStreamBytes Write(const AnimationCurve& curve, int flags = 0)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(flags);
    transfer.GetWriter().InitWrite(sink);
    WriteAnimationCurve(transfer, curve);
    transfer.GetWriter().Finish();
    return bytes;
}

// Reads one curve; `image` arms the reader's resource-image mode for it.
bool Read(AnimationCurve& curve, const MemoryStreamBytes& bytes, const ResourceImage* image = nullptr,
          size_t* position = nullptr, int flags = 0)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(flags);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    if (image != nullptr)
    {
        transfer.GetReader().SetActiveResourceImage(image);
        // Must come before the read, since it is the curve's key array that uses the request up.
        // The check after the read shows that nothing is left for a later array to pick up by
        // mistake.
        transfer.RequestResourceImage();
    }
    const bool intact = ReadAnimationCurve(transfer, curve);
    if (position != nullptr)
        *position = transfer.GetReader().GetPosition();
    // The request serves one array only.
    EXPECT_FALSE(transfer.TakeResourceImageRequest());
    transfer.GetReader().End();
    return intact;
}

// The shared sample: 4 bytes of count, 3 keys of 16 bytes and 8 bytes of wrap codes make 60 bytes.
// A key is stored as time, value, in slope, out slope. The middle key is 0.25 at time 0.5, the
// point the Evaluate() checks use, and the two wrap codes differ so that swapping them would show.
AnimationCurve ThreeKeys()
{
    AnimationCurve curve;
    Keyframe a(0.0f, 1.0f);
    a.outSlope = -2.0f;
    Keyframe b(0.5f, 0.25f);
    b.inSlope = -1.0f;
    b.outSlope = -0.5f;
    Keyframe c(1.0f, 0.0f);
    curve.AddKey(a);
    curve.AddKey(b);
    curve.AddKey(c);
    curve.SetPreInfinity(kCurveWrapModeRepeat);
    curve.SetPostInfinity(kCurveWrapModePingPong);
    return curve;
}

// Sends console output to g_Console for the length of a test, so tests can demand a certain
// message or none at all. TearDown() takes the hook off so that other suites don't write into it.
class CurveTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        SetConsoleOutputHook(&CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }
};

TEST_F(CurveTransferTest, BytesOfZeroAndThreeKeysMatchAStructWriter)
{
    // Wrap codes: 1 repeat, 0 ping-pong, 2 clamp.
    const MemoryStreamBytes empty = PythonBytes("import struct; print(struct.pack(\"<iii\", 0, 2, 2).hex())");
    const MemoryStreamBytes three = PythonBytes(
        "import struct; print(struct.pack(\"<i12fii\", 3, 0, 1, 0, -2, 0.5, 0.25, -1, -0.5, 1, 0, 0, 0, 1, 0).hex())");
    // The sizes are asserted first: 4 + 8 = 12 bytes without keys, and 48 more with three. If
    // Python fails, the test ends here instead of comparing against missing bytes.
    ASSERT_EQ(empty.size(), 12u);
    ASSERT_EQ(three.size(), 12u + 3 * 16u);

    EXPECT_EQ(Write(AnimationCurve()), empty);
    EXPECT_EQ(Write(ThreeKeys()), three);

    AnimationCurve back;
    // A key is put in beforehand so that reading a count of 0 has something to remove.
    back.AddKey(Keyframe(7.0f, 7.0f));
    ASSERT_TRUE(Read(back, empty));
    EXPECT_EQ(back.GetKeyCount(), 0);
    ASSERT_TRUE(Read(back, three));
    ASSERT_EQ(back.GetKeyCount(), 3);
    EXPECT_EQ(back.GetKeys().capacity(), 3) << "read to exactly the stored count";
    EXPECT_EQ(back.GetKey(1).inSlope, -1.0f);
    EXPECT_EQ(back.GetPreInfinity(), kCurveWrapModeRepeat);
    EXPECT_EQ(back.GetPostInfinity(), kCurveWrapModePingPong);
    EXPECT_EQ(Write(back), three);
    EXPECT_EQ(g_Console, "");
}

TEST_F(CurveTransferTest, ABigEndianStreamKeepsTheCurvesNativeBytes)
{
    // A big-endian file swaps its other fields; the curve's items stay as they are in memory.
    const MemoryStreamBytes native = Write(ThreeKeys());
    // Asking for swapped bytes must change nothing, neither in the keys nor in the count and wrap
    // codes.
    EXPECT_EQ(Write(ThreeKeys(), kTransferSwapEndianess), native);
    EXPECT_EQ(Write(AnimationCurve(), kTransferSwapEndianess), Write(AnimationCurve()));

    AnimationCurve back;
    // Reads native bytes with the swap flag set. On a little-endian host a swapped count would
    // turn 3 into 0x03000000, or 50331648 keys, and the read would fail.
    ASSERT_TRUE(Read(back, native, nullptr, nullptr, kTransferSwapEndianess));
    ASSERT_EQ(back.GetKeyCount(), 3);
    EXPECT_EQ(back.GetKey(0).outSlope, -2.0f);
    EXPECT_EQ(back.GetKey(1).time, 0.5f);
    EXPECT_EQ(back.GetPreInfinity(), kCurveWrapModeRepeat);
    EXPECT_EQ(back.GetPostInfinity(), kCurveWrapModePingPong);
}

TEST_F(CurveTransferTest, AReadDropsTheCacheOfTheOldKeys)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 5.0f));
    curve.AddKey(Keyframe(1.0f, 5.0f));
    // Evaluating before the read gives the curve a chance to cache the segment between its old
    // keys. Both are 5, so a cache that outlived the read would answer 5 again at 0.5 instead of
    // the new key's 0.25.
    EXPECT_EQ(curve.Evaluate(0.5f), 5.0f);
    ASSERT_TRUE(Read(curve, Write(ThreeKeys())));
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.25f, 1e-6f);
}

TEST_F(CurveTransferTest, ADamagedCountLeavesTheCurveEmpty)
{
    MemoryStreamBytes bytes = Write(ThreeKeys());
    // Changes the low byte of the little-endian count from 3 to 64. That many keys would need 64 *
    // 16 = 1024 bytes, while 56 follow the count.
    bytes[0] = 0x40; // 64 keys in 60 bytes
    // Starts with keys of its own, so an empty result proves that the failed read cleared them.
    AnimationCurve curve = ThreeKeys();
    EXPECT_FALSE(Read(curve, bytes));
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_NE(g_Console.find("Stored length out of bounds"), std::string::npos) << g_Console;
}

TEST_F(CurveTransferTest, ScriptFieldsShareTheCurvesTypeTree)
{
    // Builds the tree twice under the same field name: once from the description script fields
    // use, which needs no curve, and once by passing a real curve through its transfer. Script
    // data and native data stay interchangeable only while the two are equal.
    TypeTreeNode fromFields;
    {
        TypeTreeBuildTransfer transfer(0, fromFields, nullptr, 0);
        transfer.BeginField("curve", "AnimationCurve", nullptr, 0);
        TypeTreeAnimationCurve(transfer);
        transfer.EndField();
    }
    TypeTreeNode fromCurve;
    {
        TypeTreeBuildTransfer transfer(0, fromCurve, nullptr, 0);
        AnimationCurve curve = ThreeKeys();
        transfer.BeginField("curve", "AnimationCurve", nullptr, 0);
        TransferAnimationCurve(curve, transfer);
        transfer.EndField();
    }
    EXPECT_TRUE(TypeTreesEqual(fromFields, fromCurve));
    EXPECT_EQ(fromCurve.m_Version, 2);
    // The list and the two wrap codes are declared with meta flag 1, which the list's nodes inherit.
    const struct
    {
        const char* path;
        const char* type;
        int size;
        uint32_t metaFlags;
    } nodes[] = {{"m_Curve", "vector", -1, 1},           {"m_Curve.Array.data", "Keyframe", 16, 1},
                 {"m_Curve.Array.data.time", "float", 4, 1}, {"m_Curve.Array.data.outSlope", "float", 4, 1},
                 {"m_PreInfinity", "int", 4, 1},          {"m_PostInfinity", "int", 4, 1}};
    // Equality alone would also hold if both trees were wrong in the same way, so some nodes are
    // compared with fixed values. The vector has size -1 because its length varies; a Keyframe is
    // four floats, 16 bytes.
    for (const auto& node : nodes)
    {
        const TypeTreeNode* found = fromCurve.FindChildByPath(node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
        EXPECT_EQ(found->m_ByteSize, node.size) << node.path;
        EXPECT_EQ(found->m_MetaFlag, node.metaFlags) << node.path;
    }
}

// One stored range and what reading it should give: count and offset go into the record, while
// intact, keys and borrowed are the expected results.
struct ImageCase
{
    const char* name;
    int32_t count;
    int32_t offset;
    bool intact;
    int keys;
    bool borrowed;
};

TEST_F(CurveTransferTest, KeysComeFromTheResourceImageInPlace)
{
    // The image: 4 bytes of padding, then the three keys of ThreeKeys().
    const MemoryStreamBytes three = Write(ThreeKeys());
    // The buffer is 52 bytes. Offset 4 ends exactly there, 4 + 48 = 52, while offset 8 would reach
    // 56 and is refused. With the buffer aligned to 16, offset 4 still suits floats, so the keys
    // can be used in place.
    alignas(16) uint8_t image[4 + 48];
    std::memset(image, 0, sizeof(image));
    // Skips the stream's own count, as the image holds bare keys.
    std::memcpy(image + 4, three.data() + 4, 48);
    ResourceImage resource;
    resource.data = image;
    resource.size = sizeof(image);

    const ImageCase cases[] = {
        {"in place", 3, 4, true, 3, true},
        {"empty", 0, 0, true, 0, true},
        {"past the end", 3, 8, false, 0, false},
        {"negative count", -1, 4, false, 0, false},
    };
    for (const ImageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Console.clear();
        MemoryStreamBytes bytes;
        // With an image in use, the record holds no keys: count, offset and the two wrap codes, 16
        // bytes in all.
        for (int32_t v : {c.count, c.offset, 1, 0})
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
        AnimationCurve curve;
        // This key must be gone afterwards in every case, including those where the range is
        // refused.
        curve.AddKey(Keyframe(9.0f, 9.0f));
        size_t position = 0;
        EXPECT_EQ(Read(curve, bytes, &resource, &position), c.intact);
        EXPECT_EQ(curve.GetKeyCount(), c.keys);
        EXPECT_EQ(curve.GetKeys().IsBorrowed(), c.borrowed);
        // The wrap codes follow the count and offset whatever the range held.
        EXPECT_EQ(position, 16u);
        EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapModeRepeat);
        if (c.intact)
        {
            EXPECT_EQ(g_Console, "");
        }
        else if (c.count >= 0)
        {
            EXPECT_NE(g_Console.find("Resource range out of bounds"), std::string::npos) << g_Console;
        }
        // The empty case also counts as borrowed but has no key to compare, so it is left out
        // here.
        if (c.borrowed && c.keys > 0)
        {
            // The same address, not merely equal values, proves that nothing was copied.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(curve.GetKeys().data()), image + 4);
            EXPECT_NEAR(curve.Evaluate(0.5f), 0.25f, 1e-6f);
            // A copy owns its keys; adding a key copies the borrowed ones and leaves the image.
            AnimationCurve copy = curve;
            EXPECT_FALSE(copy.GetKeys().IsBorrowed());
            curve.AddKey(Keyframe(2.0f, 3.0f));
            EXPECT_FALSE(curve.GetKeys().IsBorrowed());
            EXPECT_EQ(curve.GetKeyCount(), 4);
            EXPECT_EQ(std::memcmp(image + 4, three.data() + 4, 48), 0);
        }
    }
}

TEST_F(CurveTransferTest, AMisalignedImageRangeIsCopied)
{
    const MemoryStreamBytes three = Write(ThreeKeys());
    // Offset 2 in a buffer aligned to 16 is no valid address for a float. The range itself fits
    // exactly, 2 + 48 = 50 bytes, so alignment is the one reason left for copying the keys.
    alignas(16) uint8_t image[2 + 48];
    std::memcpy(image + 2, three.data() + 4, 48);
    ResourceImage resource;
    resource.data = image;
    resource.size = sizeof(image);
    MemoryStreamBytes bytes;
    for (int32_t v : {3, 2, 2, 2})
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    AnimationCurve curve;
    ASSERT_TRUE(Read(curve, bytes, &resource));
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_FALSE(curve.GetKeys().IsBorrowed());
    // The last key is checked because it shows that the copy reached the end of the range.
    EXPECT_EQ(curve.GetKey(2).time, 1.0f);
}
} // namespace AnimationCurveTransferTests
