/*
 * Drives a mesh through its setters and getters, then checks what it stored, what it refused and
 * which text it logged. The fixture adds a builder for meshes of a given vertex count, and each
 * test sets vertices before the channels, triangles or weights that are checked against them.
 * Refusals are checked twice, by the logged text and by the mesh state the refused call left
 * behind. The last test skips the mesh and calls the normal calculation directly on float arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexNormals.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
class MeshScriptAccess : public mesh_test::MeshTest
{
protected:
    // Vertex i lies at (i, i % 3, 0), so vertex 4 is at (4, 1, 0) and no two positions coincide.
    Mesh* MakeWithVertices(size_t count)
    {
        Mesh* mesh = Make();
        std::vector<Vector3f> positions(count);
        for (size_t i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), float(i % 3), 0.0f);
        mesh->SetVertices(positions.data(), positions.size());
        return mesh;
    }
};
// One constant serves both the negative and the positive check, so the two look for exactly the
// same text.
const char kTooLarge[] = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
} // namespace

TEST_F(MeshScriptAccess, VertexLimitIs65535WhileTheMessageSays65000)
{
    std::vector<Vector3f> positions(65536, Vector3f(1, 2, 3));
    Mesh* mesh = Make();
    mesh->SetVertices(positions.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535);
    EXPECT_FALSE(Logged(kTooLarge));
    // One vertex over the limit is refused whole: the mesh keeps the 65535 vertices of the earlier
    // call rather than taking a cut-down array.
    mesh->SetVertices(positions.data(), 65536);
    EXPECT_TRUE(Logged(kTooLarge));
    EXPECT_EQ(mesh->GetVertexCount(), 65535);
    Mesh* other = Make();
    other->SetVertices(positions.data(), 65000);
    EXPECT_EQ(other->GetVertexCount(), 65000);
}

TEST_F(MeshScriptAccess, ShrinkingBelowAReferencedVertexIsRefused)
{
    Mesh* mesh = MakeWithVertices(4);
    // Names just three vertices, but the highest index is 3, so the mesh needs four. Skipping
    // vertex 2 does not lower that bound.
    const uint32_t triangle[] = {0, 1, 3};
    ASSERT_TRUE(mesh->SetTrianglesFromScript(triangle, 3, 0, kTopologyTriangles));
    const Vector3f three[3] = {};
    mesh->SetVertices(three, 3);
    EXPECT_TRUE(Logged("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                       "the triangles array."));
    EXPECT_EQ(mesh->GetVertexCount(), 4);
}

TEST_F(MeshScriptAccess, GrowingGivesWhiteColorsUnlessTheMeshWasEmpty)
{
    Mesh* mesh = MakeWithVertices(3);
    const ColorRGBA32 red[3] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    mesh->SetColors32(red, 3);
    std::vector<Vector3f> five(5);
    mesh->SetVertices(five.data(), 5);
    std::vector<ColorRGBA32> colors(5);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[2], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colors[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(colors[4], ColorRGBA32(255, 255, 255, 255));

    // This clear drops the vertices but keeps the color channel, so the next growth starts from
    // zero vertices with colors still to fill.
    mesh->Clear(true);
    ASSERT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelColor));
    mesh->SetVertices(five.data(), 5);
    mesh->GetColors32(colors.data());
    // Growth from empty leaves zero bytes, alpha included. The vector still held white here from
    // the earlier read, so the zero must come from the mesh.
    EXPECT_EQ(colors[4], ColorRGBA32(0, 0, 0, 0));
}

TEST_F(MeshScriptAccess, SameCountKeepsTheBoundsAndANewCountRecomputesThem)
{
    Mesh* mesh = Make();
    const Vector3f first[2] = {Vector3f(0, 0, 0), Vector3f(2, 2, 2)};
    mesh->SetVertices(first, 2);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(1, 1, 1));
    const Vector3f second[2] = {Vector3f(0, 0, 0), Vector3f(8, 8, 8)};
    // The count is still 2, so the extent stays 1 although the vertices now span 8. A caller that
    // moves vertices this way has to refresh the bounds itself.
    mesh->SetVertices(second, 2);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(1, 1, 1));
    // The added vertex is the midpoint and widens nothing; the extent goes from 1 to 4 only
    // because the new count triggers a recompute.
    const Vector3f third[3] = {Vector3f(0, 0, 0), Vector3f(8, 8, 8), Vector3f(4, 4, 4)};
    mesh->SetVertices(third, 3);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(4, 4, 4));
}

TEST_F(MeshScriptAccess, ChannelSettersCheckCountsAndNullRemoves)
{
    Mesh* mesh = MakeWithVertices(4);
    const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetNormals(normals, 3);
    EXPECT_TRUE(Logged("Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                       "Mesh.vertices array."));
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    mesh->SetNormals(normals, 4);
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    // A null array removes the channel even with a matching count; further down, a zero count does
    // the same with a valid pointer.
    mesh->SetNormals(nullptr, 4);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));

    const Vector2f uv[2] = {};
    // Channel index 1 is reported as uv2.
    mesh->SetUV(1, uv, 2);
    EXPECT_TRUE(Logged("Mesh.uv2 is out of bounds."));
    const Vector4f tangents[4] = {};
    mesh->SetTangents(tangents, 4);
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelTangent));
    mesh->SetTangents(tangents, 0);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelTangent));
}

TEST_F(MeshScriptAccess, FloatColorsRoundToBytes)
{
    Mesh* mesh = MakeWithVertices(1);
    // Out-of-range parts clamp: 1.2 gives 255 and -1 gives 0. The others round to nearest: 0.5 *
    // 255 = 127.5 gives 128, and 0.999 * 255 = 254.7 gives 255.
    const ColorRGBAf color(1.2f, 0.5f, -1.0f, 0.999f);
    mesh->SetColors(&color, 1);
    ColorRGBA32 packed;
    mesh->GetColors32(&packed);
    EXPECT_EQ(packed, ColorRGBA32(255, 128, 0, 255));
    ColorRGBAf back;
    mesh->GetColors(&back);
    EXPECT_FLOAT_EQ(back.g, 128.0f / 255.0f);
}

TEST_F(MeshScriptAccess, TrianglesOfQuadStripAndLineSubMeshes)
{
    Mesh* mesh = MakeWithVertices(8);
    mesh->SetSubMeshCount(4, true);
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t quad[] = {3, 4, 5, 6};
    const uint32_t strip[] = {0, 1, 2, 3};
    const uint32_t line[] = {6, 7};
    ASSERT_TRUE(mesh->SetTrianglesFromScript(triangle, 3, 0, kTopologyTriangles));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(quad, 4, 1, kTopologyQuads));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(strip, 4, 2, kTopologyTriangleStrip));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(line, 2, 3, kTopologyLines));
    std::vector<uint32_t> out;
    mesh->GetTriangles(out);
    // The quad 3, 4, 5, 6 splits into 3, 4, 5 and 3, 5, 6. The strip's second triangle comes out
    // as 2, 1, 3, swapped to keep the winding of the first. The line sub-mesh adds no indices,
    // only the logged message.
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6, 0, 1, 2, 2, 1, 3}));
    EXPECT_TRUE(Logged("Failed getting triangles. Submesh topology is lines or points."));
    // The vector still holds the fifteen indices from above, so an empty result shows that a
    // failed call clears it.
    mesh->GetSubMeshTriangles(3, out);
    EXPECT_TRUE(out.empty());
    // Unlike the triangle getters, this returns the stored indices for any topology, lines
    // included.
    mesh->GetIndices(out, 3);
    EXPECT_EQ(out, (std::vector<uint32_t>{6, 7}));
    mesh->GetIndices(out, 4);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Logged("Failed getting indices. Submesh index is out of bounds."));
    mesh->GetSubMeshTriangles(-1, out);
    EXPECT_TRUE(Logged("Failed getting triangles. Submesh index is out of bounds."));
    const uint32_t notThree[] = {0, 1};
    EXPECT_FALSE(mesh->SetTrianglesFromScript(notThree, 2, 0, kTopologyTriangles));
    EXPECT_TRUE(Logged("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
}

TEST_F(MeshScriptAccess, BoneWeightsMoveChannelsToTheSecondStreamAndBack)
{
    Mesh* mesh = MakeWithVertices(3);
    const ColorRGBA32 colors[3] = {};
    const Vector2f uv[3] = {};
    mesh->SetColors32(colors, 3);
    mesh->SetUV(0, uv, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).stream, 0);
    std::vector<BoneInfluence> weights(3);
    weights[0].weight[0] = 1.0f;
    // Two weights for three vertices are refused, and no partial skin is kept.
    EXPECT_FALSE(mesh->SetBoneWeights(weights.data(), 2));
    EXPECT_TRUE(Logged("Mesh.boneWeights is out of bounds."));
    EXPECT_TRUE(mesh->GetSkin().empty());
    EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), 3));
    EXPECT_EQ(mesh->GetSkin().size(), 3u);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).stream, 1);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).stream, 1);
    // Null with a count of zero is accepted despite the three vertices, and color goes back to
    // stream 0.
    EXPECT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).stream, 0);
    const Matrix4x4f poses[2];
    mesh->SetBindposes(poses, 2);
    EXPECT_EQ(mesh->GetBindPose().size(), 2u);
}

TEST_F(MeshScriptAccess, CompressedStreamsIgnoreTheSetters)
{
    Mesh* mesh = MakeWithVertices(2);
    // Set only after the vertices are in place, since the setters do nothing from here on.
    mesh->m_StreamCompression = 1;
    const Vector3f moved[2] = {Vector3f(9, 9, 9), Vector3f(9, 9, 9)};
    mesh->SetVertices(moved, 2);
    EXPECT_EQ(mesh->GetVertices()[0], Vector3f(0, 0, 0));
    mesh->RecalculateNormals();
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    // The ignored calls are silent, so a caller gets no sign that nothing changed.
    EXPECT_EQ(Console(), "");
}

TEST_F(MeshScriptAccess, RecalculatedNormalsAreAreaWeighted)
{
    Mesh* mesh = Make();
    // A flat triangle and a large one at right angles sharing vertex 0; vertex 4 in none.
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 3),
                                   Vector3f(5, 5, 5)};
    mesh->SetVertices(positions, 5);
    // Vertices 0 and 1 belong to both triangles, vertex 2 only to the first. The cross product's
    // length is twice the area, which supplies the weights 1 and 3.
    const uint32_t triangles[] = {0, 1, 2, 0, 3, 1};
    ASSERT_TRUE(mesh->SetTrianglesFromScript(triangles, 6, 0, kTopologyTriangles));
    mesh->RecalculateNormals();
    StrideIterator<Vector3f> n = mesh->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal);
    ASSERT_TRUE(n);
    // Face normals (0, 0, 1) with weight 1 and (0, 3, 0) with weight 3.
    const float length = std::sqrt(1.0f + 9.0f);
    // The sum (0, 3, 1) over the square root of 10 gives about 0.949 and 0.316; equal weights
    // would give 0.707 for both.
    EXPECT_NEAR(n[0].y, 3.0f / length, 1e-5f);
    EXPECT_NEAR(n[0].z, 1.0f / length, 1e-5f);
    EXPECT_NEAR(n[2].z, 1.0f, 1e-6f);
    // A vertex in no triangle has a zero sum, which must stay zero rather than be divided by its
    // length.
    EXPECT_EQ(n[4], Vector3f(0, 0, 0));
}

TEST(VertexNormals, DegenerateAndOutOfRangeTrianglesLeaveZeroNormals)
{
    // The three points lie on one line, so the first triangle has no area; the second names vertex
    // 7 of three and must add nothing to vertices 0 and 1.
    const float positions[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const uint32_t indices[] = {0, 1, 2, 0, 1, 7};
    // Left uninitialized on purpose of the check: zeros afterwards mean the call wrote all nine
    // floats.
    float normals[9];
    CalculateVertexNormals(positions, 12, indices, 3, 2, normals, 12);
    for (float f : normals)
        EXPECT_EQ(f, 0.0f);
}
