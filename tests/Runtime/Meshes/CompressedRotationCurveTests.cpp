/*
 * Checks that a quaternion curve survives being packed into bit streams of times, values and
 * slopes, and that the stored record has the right bytes. Curves from RotationCurveAt go through
 * CompressRotationCurve, are inspected field by field, and come back through
 * DecompressRotationCurve. Packed times and whole records are also compared with bytes laid out by
 * Python programs, so that an error made alike in the packer and the unpacker still shows. The
 * later tests send the compressed curve through the binary writer and reader, then damage it or
 * cut it short; a refused curve has to leave the caller's keys alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "Runtime/Meshes/CompressedRotationCurve.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Keys differ in time alone, and each has equal in- and out-slopes. That is the starting point for
// the shared-slope layout; tests that need other values or separate slopes overwrite them
// afterwards.
QuaternionCurve RotationCurveAt(const std::vector<float>& times)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    curve.curve.preInfinity = 1;
    curve.curve.postInfinity = 4;
    for (float t : times)
    {
        QuaternionKeyframe key;
        key.time = t;
        // A quarter turn about y: the sine and cosine of 45 degrees are both about 0.7071, so the
        // quaternion has unit length.
        key.value = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        key.inSlope = key.outSlope = Quaternionf(0.5f, -0.25f, 0.0f, 1.0f);
        curve.curve.keys.push_back(key);
    }
    return curve;
}

// python3-bitarray's bytes of the values laid end to end at `bits` each, least significant bit first.
std::string RotationTimesBitarray(const std::vector<uint32_t>& values, int bits)
{
    // Becomes the body of a Python list: {0, 33, 67} gives "0,33,67,". Python accepts the trailing
    // comma, and no values at all give "[]".
    std::string list;
    for (uint32_t v : values)
        list += std::to_string(v) + ",";
    std::string output;
    // format() writes each value with its highest bit first, padded to the width, and [::-1] turns
    // it round. At 7 bits, 33 is "0100001" and goes in as "1000010". With little-endian bit order
    // {0, 33, 67} at 7 bits fills bits 7, 12, 14, 15 and 20, which is "80d010"; tobytes() fills
    // the last byte up with zeros.
    const std::string program = "import bitarray, sys\n"
                                "b = bitarray.bitarray(endian=\"little\")\n"
                                "for v in [" + list + "]:\n"
                                "    b.extend(format(v, \"0" + std::to_string(bits) + "b\")[::-1])\n"
                                "sys.stdout.write(b.tobytes().hex())\n";
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(mesh_test::RunPython(program, output))
        << "python3-bitarray is needed (scripts/setup.sh installs it): " << output;
    return output;
}

// Lower case with the high half of the byte first, as Python's hex() writes it, so the two strings
// compare directly.
std::string RotationHex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes)
    {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}
} // namespace

TEST(CompressedRotationCurve, TimesAreHundredthsBetweenKeys)
{
    const QuaternionCurve curve = RotationCurveAt({0.0f, 0.333f, 1.0f});
    CompressedAnimationCurve compressed;
    CompressRotationCurve(compressed, curve);
    ASSERT_EQ(compressed.m_Times.m_NumItems, 3u);
    // The differences are taken between times already cut to hundredths: 0, 33 and 100 give 0, 33
    // and 67. Cutting the gap itself, 66.7, would give 66. The width comes from the packed curve,
    // so this line tests the layout and not the choice of width.
    EXPECT_EQ(RotationHex(compressed.m_Times.m_Data), RotationTimesBitarray({0, 33, 67}, compressed.m_Times.m_BitSize));
    EXPECT_EQ(compressed.m_Path, "Root/Arm");
    EXPECT_EQ(compressed.m_PreInfinity, 1);
    EXPECT_EQ(compressed.m_PostInfinity, 4);

    QuaternionCurve restored;
    ASSERT_TRUE(DecompressRotationCurve(compressed, restored));
    ASSERT_EQ(restored.curve.keys.size(), 3u);
    EXPECT_FLOAT_EQ(restored.curve.keys[1].time, 0.33f); // truncated to hundredths
    // 33 + 67 adds up to 100 hundredths again, so the loss at the middle key does not move the
    // keys after it.
    EXPECT_FLOAT_EQ(restored.curve.keys[2].time, 1.0f);
    EXPECT_NEAR(restored.curve.keys[0].value.y, 0.70710677f, 1e-3f);
    EXPECT_EQ(restored.path, "Root/Arm");
    EXPECT_EQ(restored.curve.postInfinity, 4);
}

TEST(CompressedRotationCurve, SlopesTakeFourOrEightItemsAKey)
{
    QuaternionCurve curve = RotationCurveAt({0.0f, 0.5f});
    CompressedAnimationCurve shared;
    CompressRotationCurve(shared, curve);
    // Two keys of four components each. The out-slopes equal the in-slopes and are not stored a
    // second time.
    EXPECT_EQ(shared.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(shared.m_Slopes.m_BitSize, 6);
    QuaternionCurve restored;
    ASSERT_TRUE(DecompressRotationCurve(shared, restored));
    // Compared without a tolerance: both slopes are restored from the same stored item, so they
    // share one rounding error.
    EXPECT_EQ(restored.curve.keys[1].outSlope.x, restored.curve.keys[1].inSlope.x);

    // One key with different slopes makes the whole curve store both.
    curve.curve.keys[1].outSlope = Quaternionf(-1.0f, 0.0f, 0.0f, 0.0f);
    CompressedAnimationCurve separate;
    CompressRotationCurve(separate, curve);
    EXPECT_EQ(separate.m_Slopes.m_NumItems, 16u);
    ASSERT_TRUE(DecompressRotationCurve(separate, restored));
    // The slopes now run from -1 to 1. At 6 bits that range has 63 steps of about 0.032, so 0.05
    // leaves room for a little more than one step.
    EXPECT_NEAR(restored.curve.keys[1].outSlope.x, -1.0f, 0.05f);
    EXPECT_NEAR(restored.curve.keys[1].inSlope.x, 0.5f, 0.05f);

    // Slopes of 0 everywhere (range 0) come back exactly.
    QuaternionCurve flat = RotationCurveAt({0.0f, 1.0f});
    // With one value throughout, the largest and smallest slope coincide, and scaling by the range
    // would divide by zero. The result must be a plain 0, not NaN.
    for (QuaternionKeyframe& key : flat.curve.keys)
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    CompressedAnimationCurve zero;
    CompressRotationCurve(zero, flat);
    ASSERT_TRUE(DecompressRotationCurve(zero, restored));
    EXPECT_EQ(restored.curve.keys[1].inSlope.w, 0.0f);
    EXPECT_EQ(restored.curve.keys[1].outSlope.y, 0.0f);
}

TEST(CompressedRotationCurve, EmptyCurvesAndCurvesBeforeZero)
{
    CompressedAnimationCurve empty;
    CompressRotationCurve(empty, RotationCurveAt({}));
    EXPECT_EQ(empty.m_Slopes.m_NumItems, 0u);
    // Starts with a key in it, so that an empty result proves the old keys were dropped and not
    // merely that none were added.
    QuaternionCurve restored = RotationCurveAt({0.5f});
    ASSERT_TRUE(DecompressRotationCurve(empty, restored));
    EXPECT_TRUE(restored.curve.keys.empty());

    // Times count from the smallest one when a key lies before 0: the curve comes back from 0.
    CompressedAnimationCurve early;
    CompressRotationCurve(early, RotationCurveAt({-0.5f, 0.0f, 0.5f}));
    // Measured from -0.5 the times are 0, 0.5 and 1, so the hundredths are 0, 50 and 100 and the
    // differences 0, 50, 50.
    EXPECT_EQ(RotationHex(early.m_Times.m_Data), RotationTimesBitarray({0, 50, 50}, early.m_Times.m_BitSize));
    EXPECT_EQ(early.m_Path, "Root/Arm");
    ASSERT_TRUE(DecompressRotationCurve(early, restored));
    ASSERT_EQ(restored.curve.keys.size(), 3u);
    EXPECT_FLOAT_EQ(restored.curve.keys[0].time, 0.0f);
    // The last key was at 0.5 before packing. The spacing survives, but the offset of the negative
    // start does not.
    EXPECT_FLOAT_EQ(restored.curve.keys[2].time, 1.0f);

    // Times with no 32-bit count of hundredths (past about 497 days, or not a number) pack too,
    // saturated or as 0.
    for (float late : {4.3e7f, 1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        CompressedAnimationCurve packed;
        CompressRotationCurve(packed, RotationCurveAt({0.0f, late}));
        // For these times only the number of keys and a successful unpacking are promised; the
        // restored time itself is not compared.
        EXPECT_EQ(packed.m_Times.m_NumItems, 2u) << late;
        ASSERT_TRUE(DecompressRotationCurve(packed, restored)) << late;
        EXPECT_EQ(restored.curve.keys.size(), 2u) << late;
    }
    // The packer itself saturates instead of wrapping.
    PackedBitVector times;
    PackKeyTimes(times, RotationCurveAt({0.0f, 4.3e7f}).curve);
    // UnpackInts is given no size, so the buffer has to be made from the item count beforehand.
    std::vector<uint32_t> differences(times.m_NumItems);
    times.UnpackInts(differences.data());
    ASSERT_EQ(differences.size(), 2u);
    // 4.3e7 seconds are 4300000000 hundredths, above the 32-bit limit of 4294967295. Wrapping
    // would leave 5032704, a believable but wrong time.
    EXPECT_EQ(differences[1], UINT32_MAX);
}

TEST(CompressedRotationCurve, StreamsThatDisagreeAreRefused)
{
    CompressedAnimationCurve compressed;
    // Three keys with shared slopes: three times, three values and twelve slope items. Each damage
    // below breaks one of these counts or the bytes behind it.
    CompressRotationCurve(compressed, RotationCurveAt({0.0f, 0.25f, 0.5f}));
    struct Damage
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(CompressedAnimationCurve&);
    };
    const Damage damages[] = {
        {"values short", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"slopes 5 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 15; }},
        {"times truncated", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
        {"slopes truncated", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize(1); }},
        {"values truncated", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(5); }},
    };
    for (const Damage& d : damages)
    {
        // A fresh copy for each case, so that one damage can't hide behind an earlier one.
        CompressedAnimationCurve damaged = compressed;
        d.apply(damaged);
        QuaternionCurve restored = RotationCurveAt({2.0f});
        EXPECT_FALSE(DecompressRotationCurve(damaged, restored)) << d.what;
        // The single key at 2.0 is still there: streams are refused before the output is changed.
        EXPECT_EQ(restored.curve.keys.size(), 1u) << d.what;
    }
}

namespace
{
// The bytes are copied only after Finish, as the writer may still hold some of them in its own
// buffer until then.
std::vector<uint8_t> WriteRotationRecord(CompressedAnimationCurve& curve)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    curve.TransferWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// True when the read stayed inside the bytes.
bool ReadRotationRecord(CompressedAnimationCurve& curve, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    curve.TransferRead(transfer);
    // TransferRead reports nothing itself, so the reader is asked whether it ran past the end, and
    // this is done before End closes it.
    const bool inside = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return inside;
}

// Hands the exact bits of a float to Python, where decimal text could round. On a little-endian
// machine 0.5 becomes "0000003f".
std::string FloatHex(float value)
{
    std::vector<uint8_t> bytes(4);
    memcpy(bytes.data(), &value, 4);
    return RotationHex(bytes);
}

// The record as the independent writer lays it out from the curve's fields.
std::string IndependentRotationRecord(const CompressedAnimationCurve& c)
{
    const std::string times = std::to_string(c.m_Times.m_NumItems) + ":" + std::to_string(c.m_Times.m_BitSize) + ":" +
                              RotationHex(c.m_Times.m_Data);
    // Carries no bit size, unlike the times and slopes, because the record does not store one for
    // the values.
    const std::string values = std::to_string(c.m_Values.m_NumItems) + ":" + RotationHex(c.m_Values.m_Data);
    const std::string slopes = std::to_string(c.m_Slopes.m_NumItems) + ":" + FloatHex(c.m_Slopes.m_Range) + ":" +
                               FloatHex(c.m_Slopes.m_Start) + ":" + std::to_string(c.m_Slopes.m_BitSize) + ":" +
                               RotationHex(c.m_Slopes.m_Data);
    // Sets sys.argv and runs the fixture as "__main__", as if it had been started from a command
    // line; "x" fills the place of the script name. The path is pasted into a Python string
    // literal unescaped, so it must hold no quotes or backslashes.
    const std::string program = "import runpy, sys; sys.argv = [\"x\", \"" + c.m_Path + "\", \"" + times + "\", \"" +
                                values + "\", \"" + slopes + "\", \"" + std::to_string(c.m_PreInfinity) + "\", \"" +
                                std::to_string(c.m_PostInfinity) +
                                "\"]; runpy.run_path(\"" MOVRA_SOURCE_DIR
                                "/tests/Runtime/Meshes/fixtures/rotation_curve_record.py\", run_name=\"__main__\")";
    std::string output;
    EXPECT_TRUE(mesh_test::RunPython(program, output)) << "python3 is needed for the record fixtures: " << output;
    return output;
}

void ExpectSameKeys(const QuaternionCurve& a, const QuaternionCurve& b)
{
    ASSERT_EQ(a.curve.keys.size(), b.curve.keys.size());
    for (size_t i = 0; i < a.curve.keys.size(); ++i)
    {
        const QuaternionKeyframe& x = a.curve.keys[i];
        const QuaternionKeyframe& y = b.curve.keys[i];
        // Compares bits, not numbers: 0 and -0 would count as different here, though == treats
        // them as equal.
        EXPECT_EQ(memcmp(&x, &y, sizeof(QuaternionKeyframe)), 0) << "key " << i;
    }
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.curve.preInfinity, b.curve.preInfinity);
    EXPECT_EQ(a.curve.postInfinity, b.curve.postInfinity);
}

struct StoredCurveCase
{
    const char* name;
    std::vector<float> times;
    bool separateOutSlopes;
};
} // namespace

TEST(CompressedRotationCurve, StoredRecordsMatchTheIndependentWriterAndReadBackByteForByte)
{
    const StoredCurveCase cases[] = {
        {"no keys", {}, false},
        {"one key", {0.25f}, false},
        {"shared slopes", {0.0f, 0.333f, 1.0f}, false},
        {"separate out-slopes", {0.0f, 0.5f, 0.75f, 2.0f}, true},
    };
    for (const StoredCurveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuaternionCurve curve = RotationCurveAt(c.times);
        for (size_t i = 0; i < curve.curve.keys.size(); ++i)
        {
            const float f = static_cast<float>(i);
            // Gives each key its own rotation, so keys stored in the wrong order would show.
            // Normalized because rotations are unit quaternions.
            curve.curve.keys[i].value = Normalize(Quaternionf(0.1f * f, -0.3f, 0.5f + f, 0.8f));
            if (c.separateOutSlopes)
                curve.curve.keys[i].outSlope = Quaternionf(-f, 0.25f * f, 1.0f, -0.5f);
        }
        CompressedAnimationCurve compressed;
        CompressRotationCurve(compressed, curve);
        const std::vector<uint8_t> first = WriteRotationRecord(compressed);
        EXPECT_EQ(RotationHex(first), IndependentRotationRecord(compressed));

        CompressedAnimationCurve read;
        ASSERT_TRUE(ReadRotationRecord(read, first));
        // The width is absent from the record, so reading has to set it itself; without it the
        // values could not be unpacked.
        EXPECT_EQ(read.m_Values.m_BitSize, 32);
        // Writing what was read must give the same bytes, which catches a field that is read into
        // the wrong place or lost.
        EXPECT_EQ(WriteRotationRecord(read), first);

        // The read record restores exactly what the written one does.
        QuaternionCurve fromMemory, fromStored;
        ASSERT_TRUE(DecompressRotationCurve(compressed, fromMemory));
        ASSERT_TRUE(DecompressRotationCurve(read, fromStored));
        ExpectSameKeys(fromMemory, fromStored);
        EXPECT_EQ(fromStored.curve.keys.size(), c.times.size());
    }
}

TEST(CompressedRotationCurve, TheTypeTreeListsTheStoredFieldsAndTheirAlignMarks)
{
    CompressedAnimationCurve curve;
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, &curve, sizeof(curve));
    // The "Base" field fills the root node itself, so the curve's fields become its direct
    // children. BeginField and EndField have to enclose the transfer.
    transfer.BeginField("Base", "CompressedAnimationCurve", &curve, 0);
    curve.TransferTypeTree(transfer);
    transfer.EndField();
    const TypeTreeNode& base = root;
    std::vector<std::string> names;
    for (const TypeTreeNode& child : base.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_Path:string", "m_Times:PackedBitVector", "m_Values:PackedBitVector",
                                               "m_Slopes:PackedBitVector", "m_PreInfinity:int",
                                               "m_PostInfinity:int"}));
    auto fields = [&](const char* packed) {
        std::vector<std::string> out;
        for (const TypeTreeNode& child : base.FindChildByPath(packed)->m_Children)
            out.push_back(child.m_Name);
        return out;
    };
    EXPECT_EQ(fields("m_Times"), (std::vector<std::string>{"m_NumItems", "m_Data", "m_BitSize"}));
    EXPECT_EQ(fields("m_Values"), (std::vector<std::string>{"m_NumItems", "m_Data"}));
    EXPECT_EQ(fields("m_Slopes"), (std::vector<std::string>{"m_NumItems", "m_Range", "m_Start", "m_Data", "m_BitSize"}));
    // Padding follows the byte arrays, the bit sizes and, for the quaternions, the array field itself.
    for (const char* path : {"m_Path.Array", "m_Times.m_Data.Array", "m_Times.m_BitSize", "m_Values.m_Data.Array",
                             "m_Values.m_Data", "m_Slopes.m_Data.Array", "m_Slopes.m_BitSize"})
    {
        const TypeTreeNode* node = base.FindChildByPath(path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_NE(node->m_MetaFlag & kMetaFlagAlignBytes, 0u) << path;
    }
    // The counterpart of the list above: a stray mark would shift the bytes after it. The slopes'
    // m_Data carries none, although the values' m_Data does.
    for (const char* path : {"m_Times.m_NumItems", "m_Values.m_NumItems", "m_Slopes.m_Data", "m_Slopes.m_Start",
                             "m_PreInfinity", "m_PostInfinity"})
        EXPECT_EQ(base.FindChildByPath(path)->m_MetaFlag & kMetaFlagAlignBytes, 0u) << path;
}

TEST(CompressedRotationCurve, CutStoredRecordsStayInsideTheirBytesAndAreNotRestored)
{
    CompressedAnimationCurve compressed;
    CompressRotationCurve(compressed, RotationCurveAt({0.0f, 0.25f, 0.5f, 1.0f}));
    const std::vector<uint8_t> whole = WriteRotationRecord(compressed);
    // Cuts inside the path, the times, the values, the slopes and the wrap modes.
    for (size_t cut : {size_t(6), size_t(16), size_t(28), size_t(40), size_t(60), whole.size() - 2})
    {
        SCOPED_TRACE(cut);
        ASSERT_LT(cut, whole.size());
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        CompressedAnimationCurve read;
        EXPECT_FALSE(ReadRotationRecord(read, part));
        QuaternionCurve restored = RotationCurveAt({3.0f});
        // A cut in the wrap modes leaves streams that still agree, so restoring may succeed. Only
        // a refusal is held to the rule that the old key stays.
        if (!DecompressRotationCurve(read, restored))
        {
            EXPECT_EQ(restored.curve.keys.size(), 1u);
        }
    }
}
