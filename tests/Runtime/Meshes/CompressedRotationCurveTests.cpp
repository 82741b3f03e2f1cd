#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "Runtime/Meshes/CompressedRotationCurve.h"

namespace
{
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
        key.value = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        key.inSlope = key.outSlope = Quaternionf(0.5f, -0.25f, 0.0f, 1.0f);
        curve.curve.keys.push_back(key);
    }
    return curve;
}

// python3-bitarray's bytes of the values laid end to end at `bits` each, least significant bit first.
std::string RotationTimesBitarray(const std::vector<uint32_t>& values, int bits)
{
    std::string list;
    for (uint32_t v : values)
        list += std::to_string(v) + ",";
    std::string output;
    const std::string program = "import bitarray, sys\n"
                                "b = bitarray.bitarray(endian=\"little\")\n"
                                "for v in [" + list + "]:\n"
                                "    b.extend(format(v, \"0" + std::to_string(bits) + "b\")[::-1])\n"
                                "sys.stdout.write(b.tobytes().hex())\n";
    EXPECT_TRUE(mesh_test::RunPython(program, output))
        << "python3-bitarray is needed (scripts/setup.sh installs it): " << output;
    return output;
}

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
    ASSERT_TRUE(CompressRotationCurve(compressed, curve));
    ASSERT_EQ(compressed.m_Times.m_NumItems, 3u);
    EXPECT_EQ(RotationHex(compressed.m_Times.m_Data), RotationTimesBitarray({0, 33, 67}, compressed.m_Times.m_BitSize));
    EXPECT_EQ(compressed.m_Path, "Root/Arm");
    EXPECT_EQ(compressed.m_PreInfinity, 1);
    EXPECT_EQ(compressed.m_PostInfinity, 4);

    QuaternionCurve restored;
    ASSERT_TRUE(DecompressRotationCurve(compressed, restored));
    ASSERT_EQ(restored.curve.keys.size(), 3u);
    EXPECT_FLOAT_EQ(restored.curve.keys[1].time, 0.33f); // truncated to hundredths
    EXPECT_FLOAT_EQ(restored.curve.keys[2].time, 1.0f);
    EXPECT_NEAR(restored.curve.keys[0].value.y, 0.70710677f, 1e-3f);
    EXPECT_EQ(restored.path, "Root/Arm");
    EXPECT_EQ(restored.curve.postInfinity, 4);
}

TEST(CompressedRotationCurve, SlopesTakeFourOrEightItemsAKey)
{
    QuaternionCurve curve = RotationCurveAt({0.0f, 0.5f});
    CompressedAnimationCurve shared;
    ASSERT_TRUE(CompressRotationCurve(shared, curve));
    EXPECT_EQ(shared.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(shared.m_Slopes.m_BitSize, 6);
    QuaternionCurve restored;
    ASSERT_TRUE(DecompressRotationCurve(shared, restored));
    EXPECT_EQ(restored.curve.keys[1].outSlope.x, restored.curve.keys[1].inSlope.x);

    // One key with different slopes makes the whole curve store both.
    curve.curve.keys[1].outSlope = Quaternionf(-1.0f, 0.0f, 0.0f, 0.0f);
    CompressedAnimationCurve separate;
    ASSERT_TRUE(CompressRotationCurve(separate, curve));
    EXPECT_EQ(separate.m_Slopes.m_NumItems, 16u);
    ASSERT_TRUE(DecompressRotationCurve(separate, restored));
    EXPECT_NEAR(restored.curve.keys[1].outSlope.x, -1.0f, 0.05f);
    EXPECT_NEAR(restored.curve.keys[1].inSlope.x, 0.5f, 0.05f);

    // Slopes of 0 everywhere (range 0) come back exactly.
    QuaternionCurve flat = RotationCurveAt({0.0f, 1.0f});
    for (QuaternionKeyframe& key : flat.curve.keys)
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    CompressedAnimationCurve zero;
    ASSERT_TRUE(CompressRotationCurve(zero, flat));
    ASSERT_TRUE(DecompressRotationCurve(zero, restored));
    EXPECT_EQ(restored.curve.keys[1].inSlope.w, 0.0f);
    EXPECT_EQ(restored.curve.keys[1].outSlope.y, 0.0f);
}

TEST(CompressedRotationCurve, EmptyCurvesAndCurvesBeforeZero)
{
    CompressedAnimationCurve empty;
    ASSERT_TRUE(CompressRotationCurve(empty, RotationCurveAt({})));
    EXPECT_EQ(empty.m_Slopes.m_NumItems, 0u);
    QuaternionCurve restored = RotationCurveAt({0.5f});
    ASSERT_TRUE(DecompressRotationCurve(empty, restored));
    EXPECT_TRUE(restored.curve.keys.empty());

    // A key before 0 would come back shifted: the curve stays plain.
    CompressedAnimationCurve untouched;
    EXPECT_FALSE(CompressRotationCurve(untouched, RotationCurveAt({-0.5f, 0.0f, 0.5f})));
    EXPECT_EQ(untouched.m_Times.m_NumItems, 0u);
    EXPECT_TRUE(untouched.m_Path.empty());
}

TEST(CompressedRotationCurve, StreamsThatDisagreeAreRefused)
{
    CompressedAnimationCurve compressed;
    ASSERT_TRUE(CompressRotationCurve(compressed, RotationCurveAt({0.0f, 0.25f, 0.5f})));
    struct Damage
    {
        const char* what;
        void (*apply)(CompressedAnimationCurve&);
    };
    const Damage damages[] = {
        {"values short", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"slopes 5 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 15; }},
        {"times truncated", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
        {"slopes truncated", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize(1); }},
    };
    for (const Damage& d : damages)
    {
        CompressedAnimationCurve damaged = compressed;
        d.apply(damaged);
        QuaternionCurve restored = RotationCurveAt({2.0f});
        EXPECT_FALSE(DecompressRotationCurve(damaged, restored)) << d.what;
        EXPECT_EQ(restored.curve.keys.size(), 1u) << d.what;
    }
}
