/*
 * Exercises Mesh through its public calls: bounds, sub-mesh and index bookkeeping, skin data,
 * blend shapes, transformed and owned copies, and the allocator behind its buffers. Tests take
 * meshes from Make, which records them so that the fixture's TearDown destroys them. Positions go
 * in before indices, because indices are checked against the vertex count at the moment they are
 * set. Refusals show in the returned bool, and some also in the console text the fixture captures.
 * Sub-mesh offsets are counted in bytes, two for a 16-bit index.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
void SetPositions(Mesh& mesh, const std::vector<Vector3f>& positions)
{
    mesh.SetVertices(positions.data(), positions.size());
}

// Vertex i lies at x = i, so an expected position or box can be read straight off an index:
// Line(3) gives x = 0, 1, 2. A count of zero gives an empty list.
std::vector<Vector3f> Line(int count)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(Vector3f(static_cast<float>(i), 0, 0));
    return positions;
}

// The count handed over is in indices, not bytes, and the mesh's own verdict is returned so that
// callers can assert on it.
bool SetIndices(Mesh& mesh, std::vector<uint16_t> indices, int subMesh, int topology = kTopologyTriangles)
{
    return mesh.SetSubMeshIndices(indices.data(), static_cast<uint32_t>(indices.size()), subMesh, topology, kIndices16Bit);
}
} // namespace

TEST_F(MeshTest, BoundsFollowTheVertices)
{
    Mesh* mesh = Make();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSubMeshes().size(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    // With no vertices there is nothing to enclose, and the box has to come out as the default
    // AABB rather than as an inverted one.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), AABB());

    // The triangle leaves out the fourth vertex, so the mesh box and the sub-mesh box must differ.
    // All four span (-1, -4, 2) to (9, 9, 9), which is centre (4, 2.5, 5.5) and extent (5, 6.5,
    // 3.5). The first three span (-1, -4, 2) to (3, 2, 6), which is centre (1, -1, 4) and extent
    // (2, 3, 2).
    const Vector3f vertices[] = {Vector3f(-1, 0, 2), Vector3f(3, -4, 2), Vector3f(1, 2, 6), Vector3f(9, 9, 9)};
    mesh->SetVertices(vertices, 4);
    const uint16_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, kTopologyTriangles));
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), AABB(Vector3f(4, 2.5f, 5.5f), Vector3f(5, 6.5f, 3.5f)));
    // The sub-mesh covers only the vertices its indices use.
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    EXPECT_EQ(subMesh.firstVertex, 0u);
    EXPECT_EQ(subMesh.vertexCount, 3u);
    EXPECT_EQ(subMesh.localAABB, AABB(Vector3f(1, -1, 4), Vector3f(2, 3, 2)));
}

TEST_F(MeshTest, IndicesPastTheVerticesAreRefused)
{
    Mesh* mesh = Make();
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(vertices, 2);
    const uint16_t good[] = {0, 1, 1};
    ASSERT_TRUE(mesh->SetIndices(good, 3, kTopologyTriangles));
    // With two vertices the highest valid index is 1, so the 2 is the first value past the end.
    // The refusal has to leave the earlier indices in place.
    const uint16_t bad[] = {0, 1, 2};
    EXPECT_FALSE(mesh->SetIndices(bad, 3, kTopologyTriangles));
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 1}));
}

TEST_F(MeshTest, SubMeshCountGrowsBehindTheIndicesAndCutsThem)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(6));
    ASSERT_TRUE(SetIndices(*mesh, {0, 1, 2, 3, 4, 5}, 0));
    // Added sub-meshes are empty and start where the index bytes end: six indices of two bytes put
    // both new ones at byte 12.
    mesh->SetSubMeshCount(3, false);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(mesh->GetSubMesh(i).firstByte, 12u);
        EXPECT_EQ(mesh->GetSubMesh(i).indexCount, 0u);
    }
    ASSERT_TRUE(SetIndices(*mesh, {5, 4, 3}, 1));
    // Cutting the count drops the bytes of the removed sub-meshes too: 18 bytes with the three
    // indices of sub-mesh 1, 12 again without them. A count of zero is allowed and empties the
    // buffer.
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 12u);
    mesh->SetSubMeshCount(0, false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
}

TEST_F(MeshTest, SettingIndicesRepacksTheLaterSubMeshes)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(10));
    mesh->SetSubMeshCount(3, false);
    ASSERT_TRUE(SetIndices(*mesh, {0, 1, 2, 3, 4, 5}, 0));
    ASSERT_TRUE(SetIndices(*mesh, {7, 8, 9}, 1));
    ASSERT_TRUE(SetIndices(*mesh, {1, 2, 3}, 2));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    // Sub-mesh 0 grows from 6 to 9 indices, or 12 to 18 bytes. The later ones must move up by 6
    // without losing their contents: sub-mesh 1 from 12 to 18, sub-mesh 2 from 18 to 24.
    ASSERT_TRUE(SetIndices(*mesh, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 24u);
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 8, 9, 1, 2, 3}));
    // An empty list is a valid setting. Sub-mesh 0 shrinks to nothing and sub-mesh 1 slides down
    // to byte 0.
    ASSERT_TRUE(SetIndices(*mesh, {}, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 0u);
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{7, 8, 9, 1, 2, 3}));
}

TEST_F(MeshTest, RefusedIndicesReportAndChangeNothing)
{
    struct Case
    {
        const char* error;
        std::vector<uint16_t> indices;
        int subMesh;
        int topology;
        bool nullPointer;
    };
    // Each row breaks one rule. The seven indices of the first stay below the five vertices so
    // that just their count is wrong; in the second, 5 is the first index out of range; in the
    // third, sub-mesh 1 is the first one missing. The last row passes a null pointer with a count
    // of 3.
    const Case cases[] = {
        {"The number of supplied triangle indices must be a multiple of 3.", {0, 1, 2, 3, 4, 0, 1}, 0, kTopologyTriangles, false},
        {"Some indices are referencing out of bounds vertices.", {0, 1, 5}, 0, kTopologyTriangles, false},
        {"Submesh index is out of bounds.", {0, 1, 2}, 1, kTopologyTriangles, false},
        {"failed setting triangles. triangles is NULL", {0, 1, 2}, 0, kTopologyTriangles, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Text left by an earlier case could otherwise satisfy the search for this case's message.
        TestConsoleText().clear();
        Mesh* mesh = Make();
        SetPositions(*mesh, Line(5));
        ASSERT_TRUE(SetIndices(*mesh, {4, 3, 2}, 0));
        const bool ok = mesh->SetSubMeshIndices(c.nullPointer ? nullptr : c.indices.data(),
                                                static_cast<uint32_t>(c.indices.size()), c.subMesh, c.topology, kIndices16Bit);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(Logged(c.error)) << Console();
        EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{4, 3, 2}));
    }
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(5));
    // The multiple-of-3 rule belongs to triangle lists: the seven indices refused above are
    // accepted as quads.
    EXPECT_TRUE(SetIndices(*mesh, {0, 1, 2, 3, 4, 0, 1}, 0, kTopologyQuads));
}

TEST_F(MeshTest, VertexRangesAndPrimitiveCounts)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(10));
    // The range runs from the lowest to the highest index used, gaps included: 5 to 9 is five
    // vertices, though three are referenced.
    ASSERT_TRUE(SetIndices(*mesh, {5, 9, 7}, 0));
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 5u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 5u);

    const struct
    {
        int topology;
        int count;
    } parts[] = {{kTopologyTriangles, 6}, {kTopologyTriangleStrip, 5}, {kTopologyQuads, 8},
                 {kTopologyLines, 4},     {kTopologyLineStrip, 4},     {kTopologyPoints, 3}};
    mesh->SetSubMeshCount(6, false);
    for (int i = 0; i < 6; ++i)
    {
        std::vector<uint16_t> indices;
        for (int k = 0; k < parts[i].count; ++k)
            indices.push_back(static_cast<uint16_t>(k));
        ASSERT_TRUE(SetIndices(*mesh, indices, i, parts[i].topology));
    }
    // Quads count as two triangles each, so eight quad indices add 4, not 2. By row the sum is 2 +
    // 3 + 4 + 2 + 3 + 3 = 17.
    EXPECT_EQ(mesh->GetPrimitiveCount(), 17);
    // 2 list triangles, 3 strip triangles, 4 quad triangles.
    uint32_t triangle[3];
    // Lines and points give no triangles, which leaves 2 + 3 + 4 = 9, numbered 0 to 8 across the
    // sub-meshes.
    EXPECT_TRUE(mesh->GetTriangle(8, triangle));
    EXPECT_FALSE(mesh->GetTriangle(9, triangle));
}

TEST_F(MeshTest, BoundsTakeBlendShapeOffsets)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, {Vector3f(-1, 0, 0), Vector3f(3, 2, 0)});
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), AABB(Vector3f(1, 1, 0), Vector3f(2, 1, 0)));
    // The offset is relative to its vertex: vertex 1 at (3, 2, 0) reaches (3, 2, 4), so z spans 0
    // to 4 and its extent becomes 2. The box follows the next RecalculateBounds, hence the second
    // call.
    BlendShapeVertex offset;
    offset.vertex = Vector3f(0, 0, 4);
    offset.index = 1;
    mesh->GetBlendShapeData().vertices.push_back(offset);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().GetExtent(), Vector3f(2, 1, 2));
}

TEST_F(MeshTest, SkinDerivedData)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(3));
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0);
    EXPECT_EQ(mesh->GetBoneInfluences(4), nullptr);

    std::vector<BoneInfluence> skin(3);
    skin[0].weight[0] = 0.5f;
    skin[0].weight[1] = 0.25f;
    skin[0].weight[2] = 0.25f;
    skin[0].boneIndex[0] = 3;
    skin[0].boneIndex[1] = 7;
    // This index has no weight set beside it, yet it counts towards the highest bone index, which
    // is therefore 9 and not 7.
    skin[1].boneIndex[3] = 9;
    mesh->SetSkin(skin);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 9);
    // The two-bone form drops the third and fourth influences and rescales the rest to sum to 1:
    // 0.5 and 0.25 are divided by 0.75, giving 2/3 and 1/3.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetBoneInfluences(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 1.0f / 3.0f);
    EXPECT_EQ(two[0].boneIndex[1], 7);
    // Two zero weights: the first bone takes the vertex.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // The one-bone form is a plain array of bone indices without weights. No three-bone form
    // exists, so asking for 3 gives null.
    const int32_t* one = static_cast<const int32_t*>(mesh->GetBoneInfluences(1));
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(mesh->GetBoneInfluences(3), nullptr);
    // A skin puts colour and uv into stream 1.
    EXPECT_EQ(mesh->GetVertexData().GetStream(0).channelMask, uint32_t(kVertexMaskVertex));
}

TEST_F(MeshTest, BoneBoundsTakeEveryInfluenceAndTheBlendShapeCorners)
{
    // 83 boxes fit the stack's 1999 bytes; 84 and more go to the heap.
    for (const int vertices : {2, 83, 84, 300})
    {
        SCOPED_TRACE(vertices);
        Mesh* mesh = Make();
        SetPositions(*mesh, Line(vertices));
        std::vector<BoneInfluence> skin(static_cast<size_t>(vertices));
        for (BoneInfluence& b : skin)
        {
            b.weight[0] = 1.0f;
            b.boneIndex[0] = 0;
        }
        // The first vertex also leans on bone 1, whose bind pose moves it by 10 along x.
        skin[0].weight[0] = 0.5f;
        skin[0].weight[1] = 0.5f;
        skin[0].boneIndex[1] = 1;
        mesh->SetSkin(skin);
        Matrix4x4f moved;
        moved.SetTranslate(Vector3f(10, 0, 0));
        // Bone 0 keeps the default matrix, which leaves its vertices where they are, so its box
        // can be compared with the raw positions.
        mesh->GetBindPose().assign(2, Matrix4x4f());
        mesh->GetBindPose()[1] = moved;
        BlendShapeVertex offset;
        offset.vertex = Vector3f(0, 0, 4);
        // The offset sits on the last vertex, which leans on bone 0 alone. Bone 0's box therefore
        // reaches z = 4 while bone 1's stays flat.
        offset.index = uint32_t(vertices - 1);
        mesh->GetBlendShapeData().vertices.push_back(offset);

        const std::vector<MinMaxAABB>& bounds = mesh->GetCachedBoneBounds();
        ASSERT_EQ(bounds.size(), 2u);
        EXPECT_EQ(bounds[0].m_Min, Vector3f(0, 0, 0));
        EXPECT_EQ(bounds[0].m_Max, Vector3f(float(vertices - 1), 0, 4));
        // A bone's box takes the whole transformed vertex, not a share by weight: the first vertex
        // has weight 0.5 on bone 1 and still lands at x = 10.
        EXPECT_EQ(bounds[1].m_Min, Vector3f(10, 0, 0));
        EXPECT_EQ(bounds[1].m_Max, Vector3f(10, 0, 0));
    }
}

TEST_F(MeshTest, AMeshIsReferenceFree)
{
    const Object* mesh = Make();
    EXPECT_TRUE(mesh->IsReferenceFree());
}

TEST_F(MeshTest, ClearLeavesOneEmptySubMesh)
{
    for (bool keep : {false, true})
    {
        Mesh* mesh = Make();
        SetPositions(*mesh, Line(4));
        mesh->SetSubMeshCount(2, false);
        ASSERT_TRUE(SetIndices(*mesh, {0, 1, 2}, 1));
        mesh->Clear(keep);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty());
        EXPECT_EQ(mesh->GetVertexCount(), 0);
        // Keeping the layout preserves the channel mask even though no vertices remain; otherwise
        // the mask is emptied as well.
        EXPECT_EQ(mesh->GetAvailableChannels(), keep ? uint32_t(kVertexMaskVertex) : 0u);
    }
}

TEST_F(MeshTest, NewChannelsGetDefaults)
{
    Mesh* mesh = Make();
    SetPositions(*mesh, Line(3));
    // The result holds just the bits that were not there before: positions exist already, so 0x3F
    // comes back as 0x3E. Handing that mask to InitChannelsToDefault fills the new channels and
    // spares the positions, and repeating the resize adds nothing.
    const uint32_t added = mesh->ResizeVerticesDefault(3, 0x3F);
    EXPECT_EQ(added, 0x3Eu);
    mesh->InitChannelsToDefault(0, 3, added);
    const VertexData& vd = mesh->GetVertexData();
    ColorRGBA32 white;
    white.r = white.g = white.b = white.a = 255;
    EXPECT_EQ(vd.GetChannelIterator<ColorRGBA32>(kVertexChannelColor)[2], white);
    EXPECT_EQ(vd.GetChannelIterator<Vector3f>(kVertexChannelVertex)[2], Vector3f(2, 0, 0));
    EXPECT_EQ(mesh->ResizeVerticesDefault(3, 0x3F), 0u);
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndTurnsNormals)
{
    Mesh* source = Make();
    SetPositions(*source, {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    source->ResizeVerticesDefault(3, kVertexMaskVertex | kVertexMaskNormal);
    for (int i = 0; i < 3; ++i)
        source->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal)[i] = Vector3f(0, 0, 1);
    ASSERT_TRUE(SetIndices(*source, {0, 1, 2}, 0));
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(10, 0, 0));
    // Scale applies before the translation already in the matrix: x = 1 becomes 1 * 2 + 10 = 12,
    // where the other order would give 22. The normal must come out with length 1 despite the
    // factor of 2.
    matrix.Scale(Vector3f(2, 2, 2));
    Mesh* copy = Make();
    copy->CopyTransformed(*source, matrix);
    EXPECT_EQ(copy->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelVertex)[0], Vector3f(12, 0, 0));
    const Vector3f n = copy->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal)[1];
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    EXPECT_EQ(copy->GetIndices(), source->GetIndices());
}

TEST_F(MeshTest, BlendShapeLookups)
{
    Mesh* mesh = Make();
    BlendShapeData& data = mesh->GetBlendShapeData();
    for (const char* name : {"Smile", "Blink", "Smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        // The three names are five letters long, so they share the hash 500. Both lookups then
        // have several candidates, and the first channel must win.
        channel.nameHash = static_cast<uint32_t>(std::strlen(name)) * 100u;
        data.channels.push_back(channel);
    }
    EXPECT_EQ(mesh->GetBlendShapeIndex("Smile"), 0);
    EXPECT_EQ(mesh->GetBlendShapeIndex("smile"), -1);
    EXPECT_EQ(mesh->GetBlendShapeName(1), "Blink");
    EXPECT_EQ(mesh->GetBlendShapeName(-1), "");
    EXPECT_EQ(mesh->GetBlendShapeName(3), "");
    EXPECT_EQ(data.FindChannelByNameHash(500), 0);
    EXPECT_EQ(data.FindChannelByNameHash(1), -1);
}

TEST_F(MeshTest, OwnersGetTheirOwnCopy)
{
    Mesh* owner = Make();
    owner->SetName("Crate");
    Mesh* shared = Make();
    shared->SetName("Box");
    SetPositions(*shared, Line(3));
    ASSERT_TRUE(SetIndices(*shared, {0, 1, 2}, 0));
    // A mesh the owner does not own is copied, so later edits leave the shared one alone. The copy
    // is added to m_Made by hand because Make did not create it.
    Mesh* own = InstantiateMeshForOwner(shared, owner);
    ASSERT_NE(own, nullptr);
    m_Made.push_back(own);
    EXPECT_NE(own, shared);
    EXPECT_STREQ(own->GetName(), "Box Instance");
    EXPECT_EQ(own->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(own->GetIndices(), shared->GetIndices());
    EXPECT_EQ(own->GetVertices(), shared->GetVertices());
    // The player is always playing: no edit-mode report.
    EXPECT_FALSE(Logged("Instantiating mesh due to calling MeshFilter.mesh during edit mode."));
    // Asking again with the owned copy returns the same mesh; it is not recorded a second time, as
    // TearDown would destroy it twice.
    EXPECT_EQ(InstantiateMeshForOwner(own, owner), own);

    // With no source mesh an empty one is made, named after the owner instead of after a source.
    Mesh* fresh = InstantiateMeshForOwner(nullptr, owner);
    ASSERT_NE(fresh, nullptr);
    m_Made.push_back(fresh);
    EXPECT_STREQ(fresh->GetName(), "Crate");
    EXPECT_EQ(fresh->GetVertexCount(), 0);
    EXPECT_NE(fresh->GetMeshID(), 0u);

    // Without an owner, a mesh that nobody owns is already the answer.
    EXPECT_EQ(InstantiateMeshForOwner(shared, nullptr), shared);
    EXPECT_EQ(shared->GetVertexCount(), 3);
}

// The index bytes (label 8) and the sub-mesh records (label 10) are blocks of the graphics
// allocator however the mesh got them: set, read from its record or copied transformed.
TEST_F(MeshTest, IndicesAndSubMeshesAreGraphicsAllocatorBlocks)
{
    // The player attaches its main thread to the memory manager at start; so does this test.
    InitializeThreadMemory();
    MemoryManager& memory = MemoryManager::GetInstance();
    ASSERT_TRUE(memory.IsActive());
    BaseAllocator* graphics = memory.AllocatorForLabel(kMemoryLabelMeshIndices);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(memory.AllocatorForLabel(kMemoryLabelSubMeshes), graphics);
    // Were this label served by the same allocator, the Contains checks below would not tell the
    // graphics blocks from others.
    ASSERT_NE(memory.AllocatorForLabel(2), graphics);
    auto inGraphics = [&](const Mesh& mesh) {
        return graphics->Contains(mesh.GetIndexBuffer().data()) && graphics->Contains(mesh.GetSubMeshes().data());
    };

    Mesh* fresh = Make();
    // A new mesh has one sub-mesh record but no index bytes, so just the records are checked here.
    EXPECT_TRUE(graphics->Contains(fresh->GetSubMeshes().data()));

    Mesh* mesh = Make();
    SetPositions(*mesh, Line(6));
    ASSERT_TRUE(SetIndices(*mesh, {0, 1, 2, 3, 4, 5}, 0));
    mesh->SetSubMeshCount(2, false);
    EXPECT_TRUE(inGraphics(*mesh));

    const MemoryStreamBytes bytes = mesh_test::WriteMesh(*mesh);
    Mesh* read = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*read, bytes.data(), bytes.size()));
    ASSERT_EQ(read->GetIndexBuffer().size(), 12u);
    EXPECT_TRUE(inGraphics(*read));

    Mesh* copy = Make();
    copy->CopyTransformed(*mesh, Matrix4x4f());
    ASSERT_EQ(copy->GetSubMeshCount(), 2);
    EXPECT_TRUE(inGraphics(*copy));
}
