/*
 * Runs DeformSkinnedMesh on a two-vertex, two-bone record whose rows are wider than the skinned
 * data, then spoils one field at a time to see the record refused. Each check builds a fresh
 * Fixture, so one spoiled field cannot hide another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/SkinMeshInfo.h"

namespace
{
// The record points into the Fixture's own arrays, so a copied Fixture would still refer to the
// original's memory.
struct Fixture
{
    float vertices[2][7] = {{1, 0, 0, 0, 1, 0, 99}, {0, 0, 1, 1, 0, 0, 99}}; // position, normal, padding
    // Each row is 16 bytes: two float weights, then two integer indices whose bits are copied in
    // unconverted.
    float influences[2][4] = {};
    Matrix4x4f pose[2];
    float out[2][8] = {};
    SkinMeshInfo info;
    Fixture()
    {
        // Two weights and two indices per vertex.
        const float w0[2] = {0.5f, 0.5f};
        const uint32_t i0[2] = {0, 1};
        const float w1[2] = {1.0f, 0.0f};
        const uint32_t i1[2] = {1, 0};
        std::memcpy(&influences[0][0], w0, 8);
        std::memcpy(&influences[0][2], i0, 8);
        std::memcpy(&influences[1][0], w1, 8);
        std::memcpy(&influences[1][2], i1, 8);
        // Vertex 1 hangs wholly on this bone and rises to y = 4; vertex 0 shares it equally with
        // the unmoved bone 0 and rises to 0.5 x 0 + 0.5 x 4 = 2.
        pose[1].SetTranslate(Vector3f(0, 4, 0));
        info.inVertices = vertices;
        info.inStride = 28;
        info.vertexCount = 2;
        info.hasNormals = true;
        info.influences = influences;
        info.bonesPerVertex = 2;
        info.cachedPose = pose;
        info.boneCount = 2;
        info.outVertices = out;
        info.outStride = 32;
    }
};
}

TEST(SkinMeshInfo, SkinsThroughWiderStrides)
{
    Fixture f;
    ASSERT_TRUE(DeformSkinnedMesh(f.info));
    EXPECT_FLOAT_EQ(f.out[0][0], 1.0f);
    EXPECT_FLOAT_EQ(f.out[0][1], 2.0f); // half way to the moved bone
    EXPECT_FLOAT_EQ(f.out[1][1], 4.0f);
    EXPECT_FLOAT_EQ(f.out[1][3], 1.0f); // normal kept by a translation
    EXPECT_EQ(f.out[0][6], 0.0f);       // beyond the skinned bytes nothing is written
    EXPECT_EQ(f.info.GetSkinnedStride(), 24);
}

TEST(SkinMeshInfo, RefusesInconsistentRecords)
{
    Fixture f;
    f.info.bonesPerVertex = 3;
    EXPECT_FALSE(DeformSkinnedMesh(f.info));
    Fixture g;
    g.info.boneCount = 1; // index 1 is out of range
    EXPECT_FALSE(DeformSkinnedMesh(g.info));
    Fixture h;
    h.info.outVertices = nullptr;
    EXPECT_FALSE(DeformSkinnedMesh(h.info));
    Fixture k;
    k.info.inStride = 20; // narrower than position and normal
    EXPECT_FALSE(DeformSkinnedMesh(k.info));
    // A completed pass would leave x = 1 here, so the zero shows that the refusal came before the
    // write.
    EXPECT_EQ(k.out[0][0], 0.0f);
}

TEST(SkinMeshInfo, OwnsItsTemporaryMemory)
{
    SkinMeshInfo info;
    EXPECT_NE(info.AllocateTempMemory(128), nullptr);
    info.Release();
    EXPECT_EQ(info.tempMemory, nullptr);
    info.Release();
}
