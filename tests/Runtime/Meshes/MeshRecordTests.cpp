/*
 * Checks the bytes a mesh is stored as, in plain and compressed form, and how the reader treats
 * damaged ones. Helpers build a small triangle or a mesh with many kinds of data, the support code
 * writes it to bytes, and the tests compare those bytes, read them into a fresh mesh or alter them
 * first. A Python script supplies the triangle record independently, so a mistake shared by writer
 * and reader still shows. The last tests check the type tree that describes the record's fields
 * and alignment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
// Turns each pair of hex digits into one byte, so "0a1F" gives 0x0A and 0x1F. A single character
// left at the end, such as a newline, is dropped; std::stoul throws when a pair does not start
// with a number.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Runs the fixture script inside python3 as if started from the command line, with the record's
// name as its argument, and decodes the hex it prints. The check is an EXPECT because ASSERT
// macros cannot be used in a function that returns a value, so callers check the bytes themselves.
std::vector<uint8_t> PythonRecord(const char* name)
{
    std::string output;
    const std::string program = std::string("import runpy, sys; sys.argv = [\"x\", \"") + name +
                                "\"]; runpy.run_path(\"" MOVRA_SOURCE_DIR "/tests/Runtime/Meshes/fixtures/mesh_record.py\", run_name=\"__main__\")";
    EXPECT_TRUE(mesh_test::RunPython(program, output)) << "python3 is needed for the record fixtures: " << output;
    return FromHex(output);
}

void MakeTriangle(Mesh& mesh)
{
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(positions, 3);
    const uint16_t indices[] = {0, 1, 2};
    mesh.SetSubMeshIndices(indices, 3, 0, kTopologyTriangles, kIndices16Bit);
    // The bounds are part of the record, so they must be up to date before writing.
    mesh.RecalculateBounds();
}

// A mesh with every kind of stored data: two sub-meshes, all channels, a skin, bind poses,
// bone hashes and a blend shape channel.
void MakeRich(Mesh& mesh)
{
    const int n = 8;
    std::vector<Vector3f> positions;
    for (int i = 0; i < n; ++i)
        positions.push_back(Vector3f(static_cast<float>(i % 2), static_cast<float>(i / 2), static_cast<float>(i) * 0.25f));
    mesh.SetVertices(positions.data(), positions.size());
    std::vector<BoneInfluence> skin(n);
    for (int i = 0; i < n; ++i)
    {
        // The weights add up to 1, and the bone numbers stay in 0 to 2, matching the three bind
        // poses and bone hashes set below.
        skin[size_t(i)].weight[0] = 0.75f;
        skin[size_t(i)].weight[1] = 0.25f;
        skin[size_t(i)].boneIndex[0] = i % 3;
        skin[size_t(i)].boneIndex[1] = 2;
    }
    mesh.SetSkin(skin);
    // 0x3F selects all six channels. They must exist before the loop writes through their
    // iterators.
    mesh.ResizeVerticesDefault(n, 0x3F);
    VertexData& vd = mesh.GetVertexData();
    for (int i = 0; i < n; ++i)
    {
        // The normal has length 1 (0.36 + 0.64), as has the xyz part of the tangent below. The
        // tangent's negative z and w give the compressed form signs to preserve.
        vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[size_t(i)] = Vector3f(0.6f, 0, 0.8f);
        vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[size_t(i)] = Vector2f(i * 0.125f, 1 - i * 0.125f);
        vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord1)[size_t(i)] = Vector2f(0.5f, i * 0.0625f);
        vd.GetChannelIterator<Vector4f>(kVertexChannelTangent)[size_t(i)] = Vector4f{0, 0.6f, -0.8f, -1};
        ColorRGBA32 c;
        // The highest value is 7 x 30 = 210, so it fits a byte without wrapping.
        c.r = static_cast<uint8_t>(i * 30);
        c.g = 200;
        c.b = 10;
        c.a = 255;
        vd.GetChannelIterator<ColorRGBA32>(kVertexChannelColor)[size_t(i)] = c;
    }
    mesh.SetSubMeshCount(2, false);
    const uint16_t a[] = {0, 1, 2, 2, 1, 3};
    const uint16_t b[] = {4, 5, 6, 7};
    // Different topologies and index counts make it visible if the two sub-meshes are swapped or
    // their ranges mixed up.
    mesh.SetSubMeshIndices(a, 6, 0, kTopologyTriangles, kIndices16Bit);
    mesh.SetSubMeshIndices(b, 4, 1, kTopologyQuads, kIndices16Bit);
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose[i] = static_cast<float>(i);
    mesh.GetBindPose().assign(3, pose);
    mesh.m_BoneNameHashes = {11, 22, 33};
    mesh.m_RootBoneNameHash = 44;
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    BlendShapeVertex v;
    v.vertex = Vector3f(0, 0, 1);
    v.index = 3;
    // The three shape lists depend on each other: the channel covers one frame, the frame covers
    // one vertex entry, and there is one full weight for that frame. Changing one of these counts
    // means changing the others.
    shapes.vertices.push_back(v);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    frame.hasNormals = true;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name = "Smile";
    channel.nameHash = 0x5A5A;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    // Comes after the last change to channels and skin, so the layout is settled before the mesh
    // is written.
    mesh.RefreshVertexLayout();
    mesh.RecalculateBounds();
    mesh.m_MeshUsageFlags = 6;
}

// Returns the offset of the first match, or npos when there is none. Searching for a run of bytes
// spares these tests from computing the offset of a field behind others of varying length.
size_t FindBytes(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (memcmp(&haystack[i], needle.data(), needle.size()) == 0)
            return i;
    return std::string::npos;
}
} // namespace

// Compares the writer with the script and then feeds the script's bytes to the reader, so each
// side is tested without relying on the other.
TEST_F(MeshTest, TheTriangleRecordMatchesTheIndependentWriter)
{
    Mesh* mesh = Make();
    MakeTriangle(*mesh);
    const std::vector<uint8_t> written = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
    const std::vector<uint8_t> expected = PythonRecord("triangle");
    EXPECT_EQ(written.size(), 432u);
    EXPECT_EQ(written, expected);

    Mesh* read = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*read, expected.data(), expected.size()));
    EXPECT_EQ(read->GetVertexCount(), 3);
    EXPECT_EQ(read->GetIndices(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(read->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelVertex)[2], Vector3f(0, 1, 0));
    EXPECT_EQ(Console(), "");
}

// Writes a mesh, reads it back and writes the copy, at each compression level from 0 to 3. Packing
// may lose precision the first time, but packing the unpacked values again must give the same
// bytes; otherwise an asset would drift each time it is saved. The level is itself stored, so the
// copy is written in the same form.
TEST_F(MeshTest, WriteReadWriteIsByteExactInEveryForm)
{
    for (int level : {0, 1, 2, 3})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Mesh* mesh = Make();
        MakeRich(*mesh);
        mesh->m_MeshCompression = static_cast<uint8_t>(level);
        const std::vector<uint8_t> first = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
        Mesh* copy = Make();
        ASSERT_TRUE(mesh_test::ReadMesh(*copy, first.data(), first.size()));
        const std::vector<uint8_t> second = mesh_test::Bytes(mesh_test::WriteMesh(*copy));
        EXPECT_EQ(first, second);
        EXPECT_EQ(Console(), "");
        EXPECT_EQ(copy->GetSubMeshCount(), 2);
        EXPECT_EQ(copy->GetSkin().size(), 8u);
        EXPECT_EQ(copy->GetBlendShapeName(0), "Smile");
        EXPECT_EQ(copy->m_BoneNameHashes, (std::vector<uint32_t>{11, 22, 33}));
        EXPECT_EQ(copy->GetAvailableChannels(), 0x3Fu);
        // Exact vertex bytes and weights are promised for the uncompressed form alone; the other
        // levels may round them.
        if (level == 0)
        {
            EXPECT_EQ(memcmp(copy->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                             mesh->GetVertexData().GetDataSize()),
                      0);
            EXPECT_EQ(copy->GetSkin()[3].weight[0], 0.75f);
        }
    }
}

// Cloning passes through the same record code. With this transfer flag the strongest compression
// setting must not touch the vertices, so a clone has the same vertex block bit for bit.
TEST_F(MeshTest, CloningKeepsEveryVertexExact)
{
    Mesh* mesh = Make();
    MakeRich(*mesh);
    mesh->m_MeshCompression = 3;
    const std::vector<uint8_t> cloned = mesh_test::Bytes(mesh_test::WriteMesh(*mesh, kTransferIgnorePPtrs));
    Mesh* copy = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*copy, cloned.data(), cloned.size(), kTransferIgnorePPtrs));
    ASSERT_EQ(copy->GetVertexData().GetDataSize(), mesh->GetVertexData().GetDataSize());
    EXPECT_EQ(memcmp(copy->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                     mesh->GetVertexData().GetDataSize()),
              0);
}

TEST_F(MeshTest, CompressedRecordsStoreEmptyPlainFields)
{
    Mesh* mesh = Make();
    MakeTriangle(*mesh);
    const std::vector<uint8_t> plain = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
    // The plain form ends with 172 zero bytes of compressed mesh, the bounds and the flags.
    const size_t compressedAt = plain.size() - 4 - 24 - 172;
    for (size_t i = compressedAt; i < compressedAt + 172; ++i)
        ASSERT_EQ(plain[i], 0) << i;

    mesh->m_MeshCompression = 2;
    const std::vector<uint8_t> packed = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
    // Index bytes 0, skin 0, and a vertex data record with no channels (6 and 4 items of zero).
    std::vector<uint8_t> empty(8, 0);
    const int32_t six = 6, four = 4;
    empty.insert(empty.end(), reinterpret_cast<const uint8_t*>(&six), reinterpret_cast<const uint8_t*>(&six) + 4);
    empty.insert(empty.end(), 24, 0);
    empty.insert(empty.end(), reinterpret_cast<const uint8_t*>(&four), reinterpret_cast<const uint8_t*>(&four) + 4);
    // The 24 zero bytes before are six channels of 4 bytes; these 48 are four streams of 12 bytes,
    // followed by a data size of 0. The whole pattern is 8 + 4 + 24 + 4 + 52 = 92 bytes, long
    // enough not to match by chance in so small a record.
    empty.insert(empty.end(), 48 + 4, 0);
    EXPECT_NE(FindBytes(packed, empty), std::string::npos);
    Mesh* read = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*read, packed.data(), packed.size()));
    // The plain fields are empty, so the indices and vertices must have come out of the compressed
    // mesh.
    EXPECT_EQ(read->GetIndices(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(read->GetVertexCount(), 3);
}

// In memory element i holds the value i, and the record takes every fourth element: 0, 4, 8, 12,
// then 1, 5 and so on. A symmetric matrix would hide a missing transpose, and this one cannot.
TEST_F(MeshTest, MatricesAreStoredRowByRow)
{
    Mesh* mesh = Make();
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose[i] = static_cast<float>(i);
    mesh->GetBindPose().push_back(pose);
    const std::vector<uint8_t> bytes = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
    std::vector<uint8_t> expected;
    const int32_t one = 1;
    expected.insert(expected.end(), reinterpret_cast<const uint8_t*>(&one), reinterpret_cast<const uint8_t*>(&one) + 4);
    for (float value : {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})
        expected.insert(expected.end(), reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 4);
    EXPECT_NE(FindBytes(bytes, expected), std::string::npos);
    Mesh* read = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*read, bytes.data(), bytes.size()));
    ASSERT_EQ(read->GetBindPose().size(), 1u);
    // Reading must undo the transpose, so the 16 floats, 64 bytes, are again in memory order.
    EXPECT_EQ(memcmp(read->GetBindPose()[0].GetPtr(), pose.GetPtr(), 64), 0);
}

TEST_F(MeshTest, BlendShapeRecordsArePadded)
{
    Mesh* mesh = Make();
    MakeRich(*mesh);
    const std::vector<uint8_t> bytes = mesh_test::Bytes(mesh_test::WriteMesh(*mesh));
    // "Smile": 5, the characters, 3 zero bytes, then hash, frame index and count.
    const uint8_t channel[] = {5, 0, 0, 0, 'S', 'm', 'i', 'l', 'e', 0, 0, 0, 0x5A, 0x5A, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_NE(FindBytes(bytes, std::vector<uint8_t>(channel, channel + sizeof(channel))), std::string::npos);
    // One frame: first vertex 0, count 1, normals 1, tangents 0, two pad bytes.
    const uint8_t shapeRecord[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_NE(FindBytes(bytes, std::vector<uint8_t>(shapeRecord, shapeRecord + sizeof(shapeRecord))), std::string::npos);
}

// Damaged records: each is refused or cut with an error; none crashes or reads outside.
TEST_F(MeshTest, DamagedRecordsLoadEmptyOrCutWithAnError)
{
    const std::vector<uint8_t> good = PythonRecord("triangle");
    ASSERT_EQ(good.size(), 432u);
    // Offsets into the 432-byte record. The empty name takes 4 bytes; the sub-mesh count and one
    // 44-byte sub-mesh take 48. With the fields after them the index buffer starts at 88. Its
    // length, three 2-byte indices and 2 pad bytes make 12, and the empty skin 4 more, so the
    // vertex data starts at 104. A change to an earlier field moves every later offset.
    const size_t subMeshes = 4, indexBuffer = 4 + 48 + 16 + 4 + 4 + 4 + 8, vertexData = indexBuffer + 12 + 4;
    // Overwrites bytes in place at the given offset, so the record keeps its length. The error is
    // a part of the message that must be logged.
    struct Damage
    {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Damage damages[] = {
        {"huge sub-mesh count", subMeshes, {0xFF, 0xFF, 0xFF, 0x7F}, "corrupted"},
        {"negative sub-mesh count", subMeshes, {0xFF, 0xFF, 0xFF, 0xFF}, "corrupted"},
        {"index past the vertices", indexBuffer + 4 + 4, {9, 0}, "sub-mesh 0 lies outside"},
        {"sub-mesh past the index buffer", subMeshes + 4 + 4, {200, 0, 0, 0}, "sub-mesh 0 lies outside"},
        {"vertex count larger than the data", vertexData + 4, {100, 0, 0, 0}, "does not fit its layout"},
        {"data size larger than the stream", vertexData + 8 + 4 + 24 + 4 + 48, {0, 0, 1, 0}, "corrupted"},
        {"huge channel dimension", vertexData + 8 + 4 + 3, {200}, "does not fit its layout"},
        {"position stored as bytes", vertexData + 8 + 4 + 2, {3}, "does not fit its layout"},
        {"huge channel array", vertexData + 8, {0xFF, 0xFF, 0, 0}, "corrupted"},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        // Emptied for each case, so an error from the case before cannot satisfy this one.
        TestConsoleText().clear();
        std::vector<uint8_t> bytes = good;
        std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(d.at));
        Mesh* mesh = Make();
        // The result is not checked, because a damaged record may be refused or loaded in part.
        // The logged error and the consistency of what is left are what counts.
        mesh_test::ReadMesh(*mesh, bytes.data(), bytes.size());
        EXPECT_TRUE(Logged(d.error)) << Console();
        // Whatever stayed is consistent: every sub-mesh's indices lie inside the vertices.
        mesh->RecalculateBounds();
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        for (uint32_t index : triangles)
            EXPECT_LT(index, static_cast<uint32_t>(mesh->GetVertexCount()));
        // Writing walks over the remaining data once more and must cope with a mesh that was cut
        // short.
        mesh_test::WriteMesh(*mesh);
    }
    // Every truncation: an error, no crash.
    for (size_t size = 0; size < good.size(); size += 3)
    {
        TestConsoleText().clear();
        Mesh* mesh = Make();
        const bool inside = mesh_test::ReadMesh(*mesh, good.data(), size);
        // A cut record may be reported by the return value or on the console. The check fails only
        // when the read claims success and says nothing.
        EXPECT_FALSE(inside && Console().empty()) << "size " << size;
        EXPECT_LE(mesh->GetVertexCount(), 3);
    }
}

// Damages single streams of a good compressed mesh and unpacks it. The positions set the vertex
// count, here 8, and the other streams have to fit it or be cut.
TEST_F(MeshTest, DamagedCompressedStreamsAreCutToTheVertices)
{
    Mesh* mesh = Make();
    MakeRich(*mesh);
    CompressedMesh packed;
    CompressMesh(packed, *mesh, 2);
    // Fewer normal signs than normals, more colours than vertices, a short weight stream.
    packed.m_NormalSigns.m_NumItems = 3;
    std::vector<uint32_t> colors(20, 0xFF00FF00u);
    packed.m_Colors.PackInts(colors.data(), 20);
    packed.m_Weights.m_NumItems = 5;
    Mesh* target = Make();
    DecompressMesh(packed, *target);
    EXPECT_EQ(target->GetVertexCount(), 8);
    // The first and last match being the same position rules out a second message; with the next
    // check, the error is logged exactly once although three streams are wrong.
    EXPECT_EQ(TestConsoleText().find("disagree"), TestConsoleText().rfind("disagree"));
    EXPECT_TRUE(Logged("disagree"));
    // Items of 0 bits cost no bytes: a count past any mesh is damage, not an allocation.
    CompressedMesh huge = packed;
    huge.m_Normals.m_BitSize = 0;
    huge.m_Normals.m_NumItems = 0xFFFFFFF0u;
    huge.m_Weights.m_BitSize = 0;
    huge.m_Weights.m_NumItems = 0xFFFFFFF0u;
    Mesh* cut = Make();
    DecompressMesh(huge, *cut);
    EXPECT_EQ(cut->GetVertexCount(), 8);
    // The channel is left out altogether when its count cannot be right, while the sound positions
    // are kept.
    EXPECT_FALSE(cut->GetVertexData().HasChannel(kVertexChannelNormal));
    // A stream whose bytes do not cover its items is not used.
    packed.m_Vertices.m_Data.resize(2);
    Mesh* other = Make();
    DecompressMesh(packed, *other);
    EXPECT_EQ(other->GetVertexCount(), 0);
}

namespace
{
// Walks the tree from the leaves up, because a node's descendant mark can be judged only after its
// children are known. Paths join the names with dots and the root's own path is empty. One list
// receives the aligned nodes, the other the nodes whose descendant mark disagrees with what lies
// below.
void CollectAlignMarks(const TypeTreeNode& node, const std::string& path, std::vector<std::string>& aligned,
                       std::vector<std::string>& wrongDescendantMarks)
{
    bool below = false;
    for (const TypeTreeNode& child : node.m_Children)
    {
        const std::string childPath = path.empty() ? child.m_Name : path + "." + child.m_Name;
        CollectAlignMarks(child, childPath, aligned, wrongDescendantMarks);
        // A child counts when it is aligned itself or carries the descendant mark, so alignment
        // deep in the tree reaches each ancestor one step at a time.
        below = below || (child.m_MetaFlag & (kMetaFlagAlignBytes | kMetaFlagAnyChildAligns)) != 0;
    }
    if (node.m_MetaFlag & kMetaFlagAlignBytes)
        aligned.push_back(path);
    // "A descendant is aligned" sits on exactly the ancestors of an aligned node.
    if (((node.m_MetaFlag & kMetaFlagAnyChildAligns) != 0) != below)
        wrongDescendantMarks.push_back(path.empty() ? "Base" : path);
}
} // namespace

TEST_F(MeshTest, TheTypeTreeCarriesTheStoredAlignMarks)
{
    Mesh* mesh = Make();
    TypeTreeNode root;
    GenerateTypeTree(*mesh, root, 0);
    std::vector<std::string> aligned;
    std::vector<std::string> wrong;
    CollectAlignMarks(root, "", aligned, wrong);
    std::vector<std::string> expected = {
        "m_Name.Array",
        "m_Shapes.shapes.Array.data.hasTangents",
        "m_Shapes.channels.Array.data.name.Array",
        "m_KeepIndices",
        "m_IndexBuffer.Array",
        "m_VertexData.m_DataSize",
        "m_VertexData",
    };
    for (const char* packed : {"m_Vertices", "m_UV", "m_BindPoses", "m_Normals", "m_Tangents", "m_Weights",
                               "m_NormalSigns", "m_TangentSigns", "m_BoneIndices", "m_Triangles", "m_Colors"})
    {
        // Each of the 11 packed streams has two aligned nodes, its byte array and its bit size.
        // With the seven above, 29 paths are expected.
        expected.push_back(std::string("m_CompressedMesh.") + packed + ".m_Data.Array");
        expected.push_back(std::string("m_CompressedMesh.") + packed + ".m_BitSize");
    }
    // Both lists are sorted because the walk adds children before parents, which is not the order
    // of the list written here.
    std::sort(aligned.begin(), aligned.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(aligned, expected);
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // entry.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    // A string node only says that its array is aligned.
    EXPECT_EQ(root.FindChildByPath("m_Name")->m_MetaFlag, 0x8001u);
    EXPECT_EQ(root.FindChildByPath("m_IndexBuffer")->m_MetaFlag, 0x8001u);
    EXPECT_EQ(root.FindChildByPath("m_IndexBuffer.Array")->m_MetaFlag, 0x4001u);
}

TEST_F(MeshTest, TheTypeTreeListsTheRecordsFieldsInOrder)
{
    Mesh* mesh = Make();
    TypeTreeNode root;
    GenerateTypeTree(*mesh, root, 0);
    EXPECT_EQ(root.m_Type, "Mesh");
    EXPECT_EQ(root.m_Version, 8);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // This is the order of the fields in the stored bytes, which the offsets in the damage test
    // also rely on. Moving or inserting a field changes the record format.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes",
                                               "m_RootBoneNameHash", "m_MeshCompression", "m_StreamCompression",
                                               "m_IsReadable", "m_KeepVertices", "m_KeepIndices", "m_IndexBuffer", "m_Skin",
                                               "m_VertexData", "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags"}));
    const TypeTreeNode* streams = root.FindChildByPath("m_VertexData.m_Streams");
    ASSERT_NE(streams, nullptr);
    EXPECT_EQ(streams->m_Type, "vector");
    EXPECT_NE(root.FindChildByPath("m_CompressedMesh.m_UV.m_BitSize"), nullptr);
    // The tree does not depend on what the mesh holds.
    Mesh* full = Make();
    MakeRich(*full);
    // A compressed mesh fills different fields, but the tree must still list both the plain and
    // the packed ones, so one description fits records of either form.
    full->m_MeshCompression = 2;
    TypeTreeNode fullRoot;
    GenerateTypeTree(*full, fullRoot, 0);
    EXPECT_TRUE(TypeTreesEqual(root, fullRoot));
}
