/*
 * Checks DeformSkinnedMesh in two ways: against results NumPy computes from random input, and
 * against small streams whose results can be worked out by hand. For the NumPy comparison a Python
 * script prints vertices, bones, influences and expected output as hex, which is decoded, spread
 * over a packed or a wide layout, skinned and compared float by float. The hand-made cases cover
 * plain copies, weights that do not sum to one, missing normals and blend shapes. The last test
 * checks how a record divides its temporary block between matrices and blend shape weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/SkinMeshInfo.h"

namespace
{
// Random vertices, bones and influences made by NumPy together with the skinned result
// NumPy computes from them, for one bones-per-vertex form.
struct NumpyCase
{
    std::vector<float> vertices; // position, normal, tangent: 10 floats a vertex
    std::vector<float> bones;    // column-major 4x4 matrices
    // One int32 index a vertex for the one-bone form; otherwise all the float weights of a vertex
    // followed by all its int32 indices, so 32 bytes a vertex with four bones.
    std::vector<uint8_t> influences;
    std::vector<float> expected;
};

std::vector<uint8_t> SkinBytesFromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    return bytes;
}

// Copies the bits as they are, with no byte swapping: the script runs on the same machine and
// writes its floats in native order. That keeps every value exact, which printed decimals might
// not.
std::vector<float> SkinFloatsFromHex(const std::string& hex)
{
    const std::vector<uint8_t> bytes = SkinBytesFromHex(hex);
    std::vector<float> floats(bytes.size() / 4);
    if (!floats.empty())
        memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

const int kNumpyVertices = 64;
const int kNumpyBones = 5;

// The generator is seeded with 7 + k, so each bone count gets its own input and gets the same one
// on every run. The weights are deliberately not normalised, and the sums are done in double
// precision before the result is rounded to float. Transposing the matrices before tobytes turns
// NumPy's row order into the column order the bones need, and viewing the weights as int32 lets
// them sit beside the indices without changing their bits.
bool MakeNumpyCase(int bonesPerVertex, NumpyCase& out, std::string& output)
{
    std::ostringstream program;
    program << "import numpy as np, sys\n"
               "k = "
            << bonesPerVertex << "\nn = " << kNumpyVertices << "\nb = " << kNumpyBones
            << "\n"
               "r = np.random.default_rng(7 + k)\n"
               "v = r.uniform(-2, 2, (n, 10)).astype(np.float32)\n"
               "v[:, 9] = np.where(r.integers(0, 2, n) == 0, -1.0, 1.0)\n"
               "B = np.zeros((b, 4, 4), np.float32)\n"
               "B[:, :3, :] = r.uniform(-1.5, 1.5, (b, 3, 4))\n"
               "B[:, 3, 3] = 1\n"
               "idx = r.integers(0, b, (n, k)).astype(np.int32)\n"
               "w = r.uniform(0, 1, (n, k)).astype(np.float32)\n"
               "if k == 1: w[:] = 1\n"
               "M = np.einsum(\"nk,nkij->nij\", w.astype(np.float64), B[idx].astype(np.float64))\n"
               "p = np.einsum(\"nij,nj->ni\", M[:, :3, :3], v[:, 0:3]) + M[:, :3, 3]\n"
               "nn = np.einsum(\"nij,nj->ni\", M[:, :3, :3], v[:, 3:6])\n"
               "t = np.einsum(\"nij,nj->ni\", M[:, :3, :3], v[:, 6:9])\n"
               "e = np.concatenate([p, nn, t, v[:, 9:10]], axis=1).astype(np.float32)\n"
               "inf = idx.tobytes() if k == 1 else np.concatenate([w.view(np.int32), idx], axis=1).tobytes()\n"
               "sys.stdout.write(\" \".join([v.tobytes().hex(), B.transpose(0, 2, 1).tobytes().hex(), inf.hex(), "
               "e.tobytes().hex()]))\n";
    // On failure the caller prints output as the explanation, so it is handed back even when
    // nothing was decoded.
    if (!mesh_test::RunPython(program.str(), output))
        return false;
    std::istringstream fields(output);
    std::string v, b, inf, e;
    fields >> v >> b >> inf >> e;
    out.vertices = SkinFloatsFromHex(v);
    out.bones = SkinFloatsFromHex(b);
    out.influences = SkinBytesFromHex(inf);
    out.expected = SkinFloatsFromHex(e);
    // Expects 640 vertex floats, 80 bone floats and as many results as inputs; cut-off or
    // unexpected script output fails here instead of being read out of bounds later.
    return out.vertices.size() == size_t(kNumpyVertices) * 10 && out.bones.size() == size_t(kNumpyBones) * 16 &&
           out.expected.size() == out.vertices.size();
}

// Lays the packed 10-float vertices out at the given stride and offsets (padding 99).
std::vector<float> Spread(const std::vector<float>& packed, int strideFloats, int normalAt, int tangentAt)
{
    // With stride 14, normals at 5 and tangents at 9, floats 3, 4, 8 and 13 of each vertex keep
    // the 99. The tangent copy is 16 bytes because it includes w.
    std::vector<float> wide(packed.size() / 10 * size_t(strideFloats), 99.0f);
    for (size_t v = 0; v < packed.size() / 10; ++v)
    {
        memcpy(&wide[v * strideFloats], &packed[v * 10], 12);
        memcpy(&wide[v * strideFloats + normalAt], &packed[v * 10 + 3], 12);
        memcpy(&wide[v * strideFloats + tangentAt], &packed[v * 10 + 6], 16);
    }
    return wide;
}

// Sets only the buffers, one stride for both sides and the count. Channel flags, offsets and bones
// are left to the caller.
SkinMeshInfo RecordFor(const void* in, void* out, int strideFloats, int vertexCount)
{
    SkinMeshInfo info;
    info.inVertices = in;
    info.outVertices = out;
    info.inStride = info.outStride = strideFloats * 4;
    info.vertexCount = vertexCount;
    return info;
}
} // namespace

// The packed stream (vector routines) and a wider stream with its channels moved (generic
// loops) both agree with NumPy for 1, 2 and 4 bones, normals and tangents included.
TEST(Skinning, AgreesWithNumpyOnPackedAndWideStreams)
{
    for (int k : {1, 2, 4})
    {
        SCOPED_TRACE(k);
        NumpyCase c;
        std::string output;
        ASSERT_TRUE(MakeNumpyCase(k, c, output)) << "python3 with numpy is needed (scripts/setup.sh): " << output;
        struct Layout
        {
            int stride, normalAt, tangentAt;
        };
        for (const Layout layout : {Layout{10, 3, 6}, Layout{14, 5, 9}})
        {
            SCOPED_TRACE(layout.stride);
            const std::vector<float> in = Spread(c.vertices, layout.stride, layout.normalAt, layout.tangentAt);
            // The fill differs from the 99 in the input, so padding that was copied across is
            // caught as well as padding that was overwritten.
            std::vector<float> out(in.size(), -7.0f);
            SkinMeshInfo info = RecordFor(in.data(), out.data(), layout.stride, kNumpyVertices);
            info.hasNormals = info.hasTangents = true;
            info.normalOffset = layout.normalAt * 4;
            info.tangentOffset = layout.tangentAt * 4;
            info.bonesPerVertex = k;
            info.influences = c.influences.data();
            // The decoded floats are used in place as matrices, 16 to each, so c must outlive the
            // call.
            info.cachedPose = reinterpret_cast<const Matrix4x4f*>(c.bones.data());
            info.boneCount = kNumpyBones;
            ASSERT_TRUE(DeformSkinnedMesh(info));
            const std::vector<float> expected = Spread(c.expected, layout.stride, layout.normalAt, layout.tangentAt);
            for (size_t i = 0; i < out.size(); ++i)
            {
                // 99 cannot be a real result: with four weights below 1, matrix entries up to 1.5
                // and coordinates up to 2, a position stays within 4 x 1.5 x (3 x 2 + 1) = 42. The
                // tolerance grows with the value, from 0.0001 near zero to 0.001 at 9.
                if (expected[i] == 99.0f)
                    ASSERT_EQ(out[i], -7.0f) << "padding written at float " << i;
                else
                    ASSERT_NEAR(out[i], expected[i], 1e-4f * (1.0f + std::abs(expected[i]))) << "float " << i;
            }
        }
    }
}

namespace
{
// Two vertices: position, normal, tangent with w = -1.
struct SmallStream
{
    float in[2][10] = {{1, 2, 3, 0, 1, 0, 1, 0, 0, -1}, {-1, 0, 2, 1, 0, 0, 0, 0, 1, -1}};
    float out[2][10] = {};
    Matrix4x4f bones[2];
    SkinMeshInfo info;
    // Both bones get the same translation, so results depend on the weights and not on which bone
    // an index picks. The record points into this object, so use it where it was built and do not
    // copy it.
    SmallStream()
    {
        info = RecordFor(in, out, 10, 2);
        info.hasNormals = info.hasTangents = true;
        bones[0].SetTranslate(Vector3f(10, 0, 0));
        bones[1].SetTranslate(Vector3f(10, 0, 0));
        info.cachedPose = bones;
        info.boneCount = 2;
    }
};

// Must match the four-bone record byte for byte: the weights come first, then the indices.
struct Influence4
{
    float weight[4];
    int32_t index[4];
};
} // namespace

TEST(Skinning, WithoutBonesOrShapesTheOutputIsACopy)
{
    SmallStream s;
    s.info.boneCount = 0;
    s.info.cachedPose = nullptr;
    ASSERT_TRUE(DeformSkinnedMesh(s.info));
    EXPECT_EQ(memcmp(s.in, s.out, sizeof(s.in)), 0);
}

TEST(Skinning, OneBoneMovesFullyAndFourBonesUseWeightsAsStored)
{
    // The one-bone form carries no weight: the vertex moves fully with its bone.
    SmallStream one;
    const int32_t single[2] = {0, 1};
    one.info.bonesPerVertex = 1;
    one.info.influences = single;
    ASSERT_TRUE(DeformSkinnedMesh(one.info));
    EXPECT_FLOAT_EQ(one.out[0][0], 11.0f);
    EXPECT_FLOAT_EQ(one.out[1][0], 9.0f);

    // 0.6 + 0.6 of the same matrix: 1.2 x (B x p), not renormalised.
    SmallStream four;
    // Position x becomes 0.6 x 11 + 0.6 x 11 = 13.2; dividing by the weight sum would give 11
    // instead. The unused slots have weight 0 but still name bones that exist.
    const Influence4 inf[2] = {{{0.6f, 0.6f, 0, 0}, {0, 1, 0, 0}}, {{0.6f, 0.6f, 0, 0}, {1, 0, 1, 1}}};
    four.info.bonesPerVertex = 4;
    four.info.influences = inf;
    ASSERT_TRUE(DeformSkinnedMesh(four.info));
    EXPECT_FLOAT_EQ(four.out[0][0], 1.2f * 11.0f);
    EXPECT_FLOAT_EQ(four.out[0][1], 1.2f * 2.0f);
    EXPECT_FLOAT_EQ(four.out[0][4], 1.2f); // normal scaled, not renormalised
    EXPECT_FLOAT_EQ(four.out[1][0], 1.2f * 9.0f);
    // The tangent's handedness is carried over whatever the matrices.
    EXPECT_EQ(four.out[0][9], -1.0f);
    EXPECT_EQ(four.out[1][9], -1.0f);
}

// Tangents stay switched on here, yet without normals they are not skinned. The fill of 5 shows
// that floats 3 to 9 of the vertex are not copied from the source either.
TEST(Skinning, TangentsWithoutNormalsSkinPositionsOnly)
{
    SmallStream s;
    const int32_t single[2] = {0, 0};
    s.info.bonesPerVertex = 1;
    s.info.influences = single;
    s.info.hasNormals = false;
    for (auto& vertex : s.out)
        for (float& f : vertex)
            f = 5.0f;
    ASSERT_TRUE(DeformSkinnedMesh(s.info));
    EXPECT_FLOAT_EQ(s.out[0][0], 11.0f);
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(s.out[0][i], 5.0f) << i;
}

// The single frame reaches full strength at weight 100, so weight 50 adds half of (0, 2, 0) and
// vertex 0 goes from y = 2 to 3. Doubling afterwards gives 6; applying the bone first would give 2
// x 2 + 1 = 5.
TEST(Skinning, BlendShapesApplyBeforeBones)
{
    BlendShapeData shapes;
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 2, 0);
    delta.index = 0;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name = "bulge";
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    const float weight = 50.0f;

    struct Case
    {
        bool bones;
        float x, y; // vertex 0 after the pass
    };
    // Scaling by 2 after the shape doubles the shape's offset too.
    for (const Case c : {Case{false, 1, 3}, Case{true, 2, 6}})
    {
        SmallStream s;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2, 2, 2));
        const int32_t single[2] = {0, 0};
        s.info.cachedPose = &scale;
        // A bone count of 0 alone turns skinning off, even though the pose and influences are
        // still set.
        s.info.boneCount = c.bones ? 1 : 0;
        s.info.bonesPerVertex = 1;
        s.info.influences = single;
        s.info.blendShapes = &shapes;
        s.info.blendShapeWeights = &weight;
        s.info.blendShapeCount = 1;
        ASSERT_TRUE(DeformSkinnedMesh(s.info));
        EXPECT_FLOAT_EQ(s.out[0][0], c.x);
        EXPECT_FLOAT_EQ(s.out[0][1], c.y);
        EXPECT_FLOAT_EQ(s.out[1][2], c.bones ? 4.0f : 2.0f); // vertex 1 has no offset
        EXPECT_EQ(s.in[0][1], 2.0f);                          // the source stays as it was
    }
}

TEST(Skinning, ArraysShareOneAlignedBlock)
{
    SkinMeshInfo info;
    // Asking for nothing succeeds without a block, so a null tempMemory is not by itself a sign of
    // failure.
    ASSERT_TRUE(info.AllocateArrays(0, 0));
    EXPECT_EQ(info.tempMemory, nullptr);
    EXPECT_EQ(info.cachedPose, nullptr);
    EXPECT_EQ(info.blendShapeWeights, nullptr);

    ASSERT_TRUE(info.AllocateArrays(3, 2));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.tempMemory) % 64, 0u);
    EXPECT_EQ(info.cachedPose, info.GetWritableBoneMatrices());
    // The weights follow the matrices directly: with three bones of 64 bytes they start at byte
    // 192.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(info.blendShapeWeights),
              static_cast<const uint8_t*>(info.tempMemory) + 3 * sizeof(Matrix4x4f));
    info.GetWritableBlendShapeWeights()[1] = 0.5f;
    EXPECT_EQ(info.blendShapeWeights[1], 0.5f);

    // Allocating again on a record that already holds arrays must also reset the pose pointer;
    // with no bones the weights move to the start of the block.
    ASSERT_TRUE(info.AllocateArrays(0, 4));
    EXPECT_EQ(info.cachedPose, nullptr);
    EXPECT_EQ(static_cast<const void*>(info.blendShapeWeights), info.tempMemory);
    info.Release();
    EXPECT_EQ(info.tempMemory, nullptr);
}
