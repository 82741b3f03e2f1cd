/*
 * Checks the bit packing behind compressed meshes, then whole meshes sent through CompressMesh and
 * DecompressMesh. The packing tests compare raw bytes with those an independent Python library
 * makes, and unpack them again to measure the loss. The mesh tests build a Mesh, compress it and
 * decompress into a second one; some fill the CompressedMesh by hand to reach data that
 * CompressMesh would not normally produce. They need python3-bitarray installed for the byte
 * comparisons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
// The bytes python3-bitarray makes of the values laid end to end, least significant bit first.
// Fields are (value, bit width) pairs.
std::string BitarrayFields(const std::vector<std::pair<uint32_t, int>>& fields)
{
    std::string list;
    for (const auto& f : fields)
        list += "(" + std::to_string(f.first) + "," + std::to_string(f.second) + "),";
    std::string output;
    // Each value is written as n binary digits and reversed, so its lowest bit comes first: 2 in
    // five bits is 00010 and goes in as 01000. Width 0 needs its own branch because format would
    // still give one digit. tobytes fills the last byte up with zero bits.
    const std::string program = "import bitarray, sys\n"
                                "b = bitarray.bitarray(endian=\"little\")\n"
                                "for v, n in [" + list + "]:\n"
                                "    b.extend(format(v, \"0%db\" % n)[::-1] if n else \"\")\n"
                                "sys.stdout.write(b.tobytes().hex())\n";
    EXPECT_TRUE(mesh_test::RunPython(program, output))
        << "python3-bitarray is needed (scripts/setup.sh installs it): " << output;
    return output;
}

// The same for values that share one width.
std::string BitarrayBytes(const std::vector<uint32_t>& values, int bits)
{
    std::vector<std::pair<uint32_t, int>> fields;
    for (uint32_t v : values)
        fields.emplace_back(v, bits);
    return BitarrayFields(fields);
}

// Lower-case digits, as Python's hex() writes them, so that the strings compare equal.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Each packed quaternion takes one 32-bit word, so word i starts at byte 4 * i.
uint32_t QuaternionWord(const PackedBitVector& v, int i)
{
    uint32_t word;
    memcpy(&word, v.m_Data.data() + 4 * i, 4);
    return word;
}
} // namespace

// The width is the smallest that holds the largest value: 17 needs 5 bits, 65535 needs 16 and 1 <<
// 24 needs 25. If all values are zero the width is 0 and no bytes are stored, so the item count
// alone must bring the zeros back.
TEST(PackedBitVector, IntegerPackingMatchesBitarray)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
    };
    const Case cases[] = {
        {{1, 2, 17}, 5},    {{0, 1}, 1},          {{0, 0, 0}, 0},      {{65535, 3}, 16},
        {{1u << 24, 5}, 25}, {{0xFFFFFFFFu, 7}, 32}, {{5, 6, 7, 1, 0, 3, 2, 4, 7}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits);
        PackedBitVector v;
        v.PackInts(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(v.m_BitSize, c.bits);
        EXPECT_EQ(v.m_NumItems, c.values.size());
        EXPECT_EQ(Hex(v.m_Data), BitarrayBytes(c.values, c.bits));
        std::vector<uint32_t> back(c.values.size());
        v.UnpackInts(back.data());
        EXPECT_EQ(back, c.values);
    }
    PackedBitVector v;
    const uint32_t values[] = {1, 2, 17};
    v.PackInts(values, 3);
    // 1 + (2 << 5) + (17 << 10) is 0x4441, stored low byte first. The 15 bits take two bytes.
    EXPECT_EQ(v.m_Data, (std::vector<uint8_t>{0x41, 0x44}));
}

TEST(PackedBitVector, FloatQuantisationRoundTripsWithinAStep)
{
    std::vector<float> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(std::sin(static_cast<float>(i)) * 40.0f + 3.0f);
    for (int bits : {1, 6, 8, 10, 16, 20, 24})
    {
        SCOPED_TRACE(bits);
        PackedBitVector v;
        // 100 items of three floats, 12 bytes apart, are 300 packed values. At 1 bit they need
        // 37.5 bytes, which rounds up to 38.
        v.PackFloats(values.data(), 3, 12, 100, bits, false);
        EXPECT_EQ(v.m_Data.size(), (300u * bits + 7) / 8);
        std::vector<float> back(300);
        v.UnpackFloats(back.data(), 3, 12, 0, -1);
        // The range is cut into 2^bits - 1 steps, so at 1 bit only its two ends can be stored. The
        // small constant added to the tolerance below covers float rounding, which matters once
        // the steps get as fine as at 24 bits.
        const float step = v.m_Range / static_cast<float>((1u << bits) - 1u);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(back[i], values[i], step * 1.001f + 1e-5f) << i;
    }
    // All values equal: range 0, every item restores to the start.
    const float same[3] = {2.5f, 2.5f, 2.5f};
    PackedBitVector flat;
    flat.PackFloats(same, 3, 12, 1, 16, false);
    EXPECT_EQ(flat.m_Range, 0.0f);
    float back[3];
    flat.UnpackFloats(back, 3, 12, 0, -1);
    EXPECT_EQ(back[1], 2.5f);
    // No values at all.
    PackedBitVector none;
    none.PackFloats(nullptr, 3, 12, 0, 16, false);
    EXPECT_EQ(none.m_NumItems, 0u);
    EXPECT_TRUE(none.m_Data.empty());
    // These are the values of a minimum and maximum search that saw nothing: the start is
    // +infinity, and the range is -infinity minus +infinity.
    EXPECT_EQ(none.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(none.m_Range, -std::numeric_limits<float>::infinity());
}

// The adaptive size adds the range's bit length to the base: a range of 8 adds 3, a range of 0
// and an infinite range add nothing.
TEST(PackedBitVector, AdaptiveBitSizeFollowsTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float low, high;
        int bits;
    };
    // A range below one takes bits away: 0.25 is 2 to the power of -2, which leaves 10 - 2 = 8.
    // The step thus stays near 0.001, as 8 / 8191 and 0.25 / 255 show.
    for (const Case& c : {Case{0.0f, 8.0f, 13}, Case{1.0f, 1.0f, 10}, Case{0.0f, inf, 10}, Case{0.0f, 0.25f, 8}})
    {
        const float values[2] = {c.low, c.high};
        PackedBitVector v;
        v.PackFloats(values, 2, 8, 1, 10, true);
        EXPECT_EQ(v.m_BitSize, c.bits) << c.high;
    }
}

TEST(PackedBitVector, QuaternionSelectorsAndComponents)
{
    const Quaternionf quaternions[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0.8f, 0.6f, 0, 0),
                                       Quaternionf(0.5f, -0.5f, -0.5f, 0.5f)};
    PackedBitVector v;
    v.PackQuaternions(quaternions, 4);
    EXPECT_EQ(v.m_Data.size(), 16u);
    // The low two bits name the component that is left out, the largest one, and the third bit is
    // set when it is negative. So w = 1 gives 3, w = -1 gives 3 + 4 = 7, and 0.8 in x gives 0. The
    // last quaternion has four components of equal size, so its selector is not checked.
    EXPECT_EQ(QuaternionWord(v, 0) & 7u, 3u);
    EXPECT_EQ(QuaternionWord(v, 1) & 7u, 7u);
    EXPECT_EQ(QuaternionWord(v, 2) & 7u, 0u);
    // (0, 0, 0, 1): x in 9 bits as 255, y and z in 10 bits as 511.
    const uint32_t w0 = QuaternionWord(v, 0);
    EXPECT_EQ((w0 >> 3) & 511u, 255u);
    EXPECT_EQ((w0 >> 12) & 1023u, 511u);
    EXPECT_EQ((w0 >> 22) & 1023u, 511u);
    // The selector's 3 bits and the 9 + 10 + 10 bits of the components fill the 32-bit word
    // exactly.
    EXPECT_EQ(Hex(std::vector<uint8_t>(v.m_Data.begin(), v.m_Data.begin() + 8)),
              BitarrayFields({{3, 3}, {255, 9}, {511, 10}, {511, 10}, {7, 3}, {255, 9}, {511, 10}, {511, 10}}));
    Quaternionf back[4];
    v.UnpackQuaternions(back);
    // Zero falls between two codes, at 255.5 in nine bits, and is stored as 255. It therefore
    // unpacks as about -0.002, not as 0.
    EXPECT_FLOAT_EQ(back[0].x, static_cast<float>(255.0 / 255.5 - 1.0));
    EXPECT_FLOAT_EQ(back[0].y, static_cast<float>(511.0 / 511.5 - 1.0));
    // The component left out is rebuilt from the unit length of the quaternion, with the sign from
    // the selector.
    EXPECT_NEAR(back[0].w, 1.0f, 1e-5f);
    EXPECT_NEAR(back[1].w, -1.0f, 1e-5f);
    for (int i = 2; i < 4; ++i)
    {
        EXPECT_NEAR(back[i].x, quaternions[i].x, 4e-3f);
        EXPECT_NEAR(back[i].y, quaternions[i].y, 4e-3f);
        EXPECT_NEAR(back[i].z, quaternions[i].z, 4e-3f);
        EXPECT_NEAR(back[i].w, quaternions[i].w, 4e-3f);
    }
}

// A NaN or infinite component leaves no length to normalise by. Such input must give the same
// bytes as the identity, so that no undefined bits reach the stored data.
TEST(PackedBitVector, QuaternionsWithoutARotationStoreTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Quaternionf quaternions[] = {Quaternionf(0, nan, 0, 1), Quaternionf(nan, nan, nan, nan),
                                       Quaternionf(0, 0, -inf, 0.5f), Quaternionf(inf, 0, 0, 0)};
    const int count = static_cast<int>(std::size(quaternions));
    PackedBitVector v;
    v.PackQuaternions(quaternions, count);
    PackedBitVector identity;
    const std::vector<Quaternionf> identities(std::size(quaternions), Quaternionf(0, 0, 0, 1));
    identity.PackQuaternions(identities.data(), count);
    EXPECT_EQ(Hex(v.m_Data), Hex(identity.m_Data));
    std::vector<Quaternionf> back(std::size(quaternions));
    v.UnpackQuaternions(back.data());
    for (const Quaternionf& q : back)
    {
        // The identity's own zeros unpack as up to about -0.002, hence this tolerance.
        EXPECT_NEAR(q.x, 0.0f, 4e-3f);
        EXPECT_NEAR(q.y, 0.0f, 4e-3f);
        EXPECT_NEAR(q.z, 0.0f, 4e-3f);
        EXPECT_NEAR(q.w, 1.0f, 1e-5f);
    }
}

// Weights are stored in units of 1/31, and a vertex's list ends once its sum reaches 31: {1, 0, 0,
// 0} stores one number, and two halves store 15 and 16. After three stored weights the fourth is
// what is left, 31 - 21 = 10 for four quarters. A vertex without any weight goes wholly to its
// first bone.
TEST_F(MeshTest, SkinWeightsPackInThirtyFirsts)
{
    struct Case
    {
        float weights[4];
        std::vector<uint32_t> stored;
        float restored[4];
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0, 0}, {15, 16}, {15 / 31.0f, 16 / 31.0f, 0, 0}},
        {{1, 0, 0, 0}, {31}, {1, 0, 0, 0}},
        {{0.25f, 0.25f, 0.25f, 0.25f}, {7, 7, 7}, {7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f}},
        {{0, 0, 0, 0}, {31}, {1, 0, 0, 0}},
        // A weight above one is stored as it scales, not cut to 31.
        {{1.5f, 0, 0, 0}, {46}, {46 / 31.0f, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = Make();
        const Vector3f position(1, 2, 3);
        mesh->SetVertices(&position, 1);
        std::vector<BoneInfluence> skin(1);
        for (int k = 0; k < 4; ++k)
        {
            skin[0].weight[k] = c.weights[k];
            skin[0].boneIndex[k] = 10 + k;
        }
        mesh->SetSkin(skin);
        CompressedMesh packed;
        CompressMesh(packed, *mesh, 1);
        // The number of stored weights differs from case to case, so the buffer takes its size
        // from the packed data.
        std::vector<uint32_t> stored(packed.m_Weights.m_NumItems);
        packed.m_Weights.UnpackInts(stored.data());
        EXPECT_EQ(stored, c.stored);
        Mesh* back = Make();
        DecompressMesh(packed, *back);
        ASSERT_EQ(back->GetSkin().size(), 1u);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(back->GetSkin()[0].weight[k], c.restored[k]) << k;
            // Bone indices are compared only where a weight is left.
            if (c.restored[k] > 0)
            {
                EXPECT_EQ(back->GetSkin()[0].boneIndex[k], 10 + k);
            }
        }
    }
}

TEST_F(MeshTest, CompressionRoundTripsWithinEachLevel)
{
    // Indexed by level, then by position, texture coordinate and normal. Level 0 is not tested;
    // its row only keeps the index equal to the level.
    const float tolerance[4][3] = {{0, 0, 0}, {1e-4f, 1e-3f, 0.02f}, {1e-3f, 4e-3f, 0.02f}, {0.03f, 0.02f, 0.08f}};
    for (int level : {1, 2, 3})
    {
        SCOPED_TRACE(level);
        Mesh* mesh = Make();
        std::vector<Vector3f> positions;
        for (int i = 0; i < 40; ++i)
            positions.push_back(Vector3f(std::cos(i * 0.3f), std::sin(i * 0.7f), i * 0.05f));
        mesh->SetVertices(positions.data(), positions.size());
        mesh->ResizeVerticesDefault(40, kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0 | kVertexMaskColor);
        VertexData& vd = mesh->GetVertexData();
        for (int i = 0; i < 40; ++i)
        {
            const float a = i * 0.4f;
            // These normals have unit length, 0.36 + 0.64 = 1, and z changes sign from vertex to
            // vertex, so the stored signs are tested too.
            vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[size_t(i)] =
                Vector3f(std::cos(a) * 0.6f, std::sin(a) * 0.6f, i % 2 ? 0.8f : -0.8f);
            vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[size_t(i)] = Vector2f(i / 40.0f, 1 - i / 80.0f);
            vd.GetChannelIterator<uint32_t>(kVertexChannelColor)[size_t(i)] = 0x01020304u * uint32_t(i);
        }
        std::vector<uint16_t> indices;
        // A strip of 38 overlapping triangles over the 40 vertices; the indices must come back
        // exactly at each level.
        for (int i = 0; i + 2 < 40; ++i)
            indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        mesh->SetSubMeshIndices(indices.data(), uint32_t(indices.size()), 0, kTopologyTriangles, kIndices16Bit);
        CompressedMesh packed;
        CompressMesh(packed, *mesh, level);
        Mesh* back = Make();
        DecompressMesh(packed, *back);
        ASSERT_EQ(back->GetVertexCount(), 40);
        EXPECT_EQ(back->GetIndices(), indices);
        const VertexData& out = back->GetVertexData();
        for (int i = 0; i < 40; ++i)
        {
            const Vector3f p = out.GetChannelIterator<Vector3f>(kVertexChannelVertex)[size_t(i)];
            const Vector3f n = out.GetChannelIterator<Vector3f>(kVertexChannelNormal)[size_t(i)];
            const Vector2f uv = out.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[size_t(i)];
            const Vector3f ep = positions[size_t(i)];
            const Vector3f en = vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[size_t(i)];
            EXPECT_NEAR(p.x, ep.x, tolerance[level][0]);
            EXPECT_NEAR(p.z, ep.z, tolerance[level][0]);
            EXPECT_NEAR(uv.x, i / 40.0f, tolerance[level][1]);
            EXPECT_NEAR(n.x, en.x, tolerance[level][2]);
            // z is not stored but rebuilt from x and y, so it carries the error of both and gets a
            // wider tolerance.
            EXPECT_NEAR(n.z, en.z, tolerance[level][2] * 4);
            EXPECT_EQ(out.GetChannelIterator<uint32_t>(kVertexChannelColor)[size_t(i)], 0x01020304u * uint32_t(i));
        }
    }
}

TEST_F(MeshTest, OnlyASecondUVSetIsDroppedWithAnError)
{
    Mesh* mesh = Make();
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    mesh->SetVertices(positions, 2);
    mesh->ResizeVerticesDefault(2, kVertexMaskVertex | kVertexMaskTexCoord1);
    CompressedMesh packed;
    CompressMesh(packed, *mesh, 2);
    EXPECT_TRUE(Logged("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped."));
    EXPECT_EQ(packed.m_UV.m_NumItems, 0u);
    Mesh* back = Make();
    DecompressMesh(packed, *back);
    // Dropping the set must not leave an empty channel behind: only positions remain.
    EXPECT_EQ(back->GetAvailableChannels(), uint32_t(kVertexMaskVertex));
}

TEST_F(MeshTest, NormalsOutsideTheUnitCircleAreRenormalised)
{
    CompressedMesh packed;
    const float positions[3] = {0, 0, 0};
    packed.m_Vertices.PackFloats(positions, 3, 12, 1, 16, false);
    // 0.81 + 0.81 is more than 1, so no real z completes this normal to unit length; x and y have
    // to be scaled down to 0.7071 each.
    const float normal[2] = {0.9f, 0.9f};
    // Both values are equal, so the range is 0 and they unpack as exactly 0.9 in spite of the 8
    // bits. That is why the checks below can be so tight.
    packed.m_Normals.PackFloats(normal, 2, 8, 1, 8, false);
    const uint32_t sign = 0;
    packed.m_NormalSigns.PackInts(&sign, 1);
    Mesh* mesh = Make();
    DecompressMesh(packed, *mesh);
    const Vector3f n = mesh->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal)[0];
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(n.z, 0.0f);
    // A stored sign of 0 means negative, which makes z -0. The comparison above takes -0 and 0 as
    // equal, so the sign bit needs its own check.
    EXPECT_TRUE(std::signbit(n.z));
}

TEST_F(MeshTest, TextureCoordinatesOtherThanOneOrTwoPairsPerVertexAreReported)
{
    struct Case
    {
        int pairs;
        bool second;
        bool reported;
    };
    // Four vertices: four pairs are one set, eight are two.
    const Case cases[] = {{4, false, false}, {8, true, false}, {3, false, true},
                          {5, false, true},  {7, false, true}, {9, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pairs);
        // Logged looks in the collected console text, where a message from an earlier case would
        // otherwise still be found.
        TestConsoleText().clear();
        CompressedMesh packed;
        const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        packed.m_Vertices.PackFloats(positions, 3, 12, 4, 16, false);
        std::vector<float> uv;
        // The first pair of each set of four holds the smallest u, 0.25, which is checked at the
        // end.
        for (int i = 0; i < c.pairs; ++i)
            uv.insert(uv.end(), {0.25f + 0.125f * float(i % 4), 0.5f});
        packed.m_UV.PackFloats(uv.data(), 2, 8, c.pairs, 16, false);
        Mesh* mesh = Make();
        DecompressMesh(packed, *mesh);
        ASSERT_EQ(mesh->GetVertexCount(), 4);
        EXPECT_EQ((mesh->GetAvailableChannels() & kVertexMaskTexCoord1) != 0, c.second);
        EXPECT_EQ(Logged("has streams that disagree with its vertex count"), c.reported) << TestConsoleText();
        // The first set must be there in every case, even with only three pairs for four vertices.
        // Leftover pairs, as with five, are reported and do not make a second set.
        const Vector2f first = mesh->GetVertexData().GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[0];
        EXPECT_NEAR(first.x, 0.25f, 1e-4f);
    }
}
