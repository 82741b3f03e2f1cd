// Mesh records whose arrays lie in a resource image: the stream holds each such array's item
// count and byte offset, the plain-record arrays refer to the image in place, and a damaged
// range is reported without reaching past the image.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

using mesh_test::MeshTest;

namespace
{
// A skinned, blend-shaped mesh with two sub-meshes.
void MakeImageMesh(Mesh& mesh)
{
    mesh.SetName("Imaged");
    const int n = 4;
    const Vector3f positions[n] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh.SetVertices(positions, n);
    std::vector<BoneInfluence> skin(n);
    for (int i = 0; i < n; ++i)
    {
        skin[size_t(i)].weight[0] = 0.5f + 0.125f * float(i);
        skin[size_t(i)].weight[1] = 0.5f - 0.125f * float(i);
        skin[size_t(i)].boneIndex[0] = i % 2;
        skin[size_t(i)].boneIndex[1] = 1;
    }
    mesh.SetSkin(skin);
    mesh.SetSubMeshCount(2, false);
    const uint16_t a[] = {0, 1, 2};
    const uint16_t b[] = {2, 1, 3};
    mesh.SetSubMeshIndices(a, 3, 0, kTopologyTriangles, kIndices16Bit);
    mesh.SetSubMeshIndices(b, 3, 1, kTopologyTriangles, kIndices16Bit);
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose[i] = float(i);
    Matrix4x4f second = pose;
    second[3] = -7.0f;
    mesh.SetBindposes(std::vector<Matrix4x4f>{pose, second}.data(), 2);
    mesh.m_BoneNameHashes = {0xAAAA, 0xBBBB};
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    BlendShapeVertex v;
    v.vertex = Vector3f(0, 0, 2);
    v.index = 3;
    shapes.vertices.push_back(v);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name = "Lift";
    channel.nameHash = 0x1234;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    mesh.RecalculateBounds();
}

// Writes the mesh's record with the arrays named in `inImage` moved into `image` (each at a
// 16-byte boundary plus `skew`): their count and offset take the place of their items.
std::vector<uint8_t> WriteImageForm(Mesh& mesh, const std::set<std::string>& inImage, std::vector<uint8_t>& image,
                                    size_t skew = 0)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer w(0);
    w.GetWriter().InitWrite(sink);
    auto array = [&](const char* field, size_t count, const void* items, size_t itemBytes, auto&& plain) {
        if (!inImage.count(field))
        {
            w.WriteInt32(int32_t(count));
            plain();
            return;
        }
        image.resize((image.size() + 15) / 16 * 16 + skew);
        const uint32_t offset = uint32_t(image.size());
        image.insert(image.end(), static_cast<const uint8_t*>(items), static_cast<const uint8_t*>(items) + count * itemBytes);
        w.WriteInt32(int32_t(count));
        w.WriteInt32(int32_t(offset));
    };
    std::string name = mesh.GetName();
    w.Transfer(name, "m_Name");
    auto subMeshes = mesh.GetSubMeshes();
    array("m_SubMeshes", subMeshes.size(), subMeshes.data(), sizeof(SubMesh), [&] {
        for (SubMesh& sm : subMeshes)
            sm.Transfer(w);
    });
    BlendShapeData shapes = mesh.GetBlendShapeData();
    array("m_Shapes.vertices", shapes.vertices.size(), shapes.vertices.data(), sizeof(BlendShapeVertex), [&] {
        for (BlendShapeVertex& v : shapes.vertices)
            v.Transfer(w);
    });
    array("m_Shapes.shapes", shapes.shapes.size(), shapes.shapes.data(), sizeof(MeshBlendShape), [&] {
        for (MeshBlendShape& s : shapes.shapes)
            s.Transfer(w);
    });
    // Channels hold names: never in the image.
    w.WriteInt32(int32_t(shapes.channels.size()));
    for (MeshBlendShapeChannel& c : shapes.channels)
        c.Transfer(w);
    array("m_Shapes.fullWeights", shapes.fullWeights.size(), shapes.fullWeights.data(), 4,
          [&] { w.WriteRaw(shapes.fullWeights.data(), shapes.fullWeights.size() * 4); });
    const auto poses = mesh.GetBindPose().ToVector();
    array("m_BindPose", poses.size(), poses.data(), sizeof(Matrix4x4f), [&] {
        for (const Matrix4x4f& m : poses)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    w.TransferBasicData(m.Get(row, column));
    });
    const auto hashes = mesh.m_BoneNameHashes.ToVector();
    array("m_BoneNameHashes", hashes.size(), hashes.data(), 4, [&] { w.WriteRaw(hashes.data(), hashes.size() * 4); });
    w.TransferBasicData(mesh.m_RootBoneNameHash);
    w.TransferBasicData(mesh.m_MeshCompression);
    w.TransferBasicData(mesh.m_StreamCompression);
    w.TransferBasicData(mesh.m_IsReadable);
    w.TransferBasicData(mesh.m_KeepVertices);
    w.TransferBasicData(mesh.m_KeepIndices);
    w.Align();
    const MeshIndexBuffer& indices = mesh.GetIndexBuffer();
    array("m_IndexBuffer", indices.size(), indices.data(), 1, [&] { w.WriteRaw(indices.data(), indices.size()); });
    w.Align();
    const auto skin = mesh.GetSkin().ToVector();
    array("m_Skin", skin.size(), skin.data(), sizeof(BoneInfluence), [&] { w.WriteRaw(skin.data(), skin.size() * 32); });
    mesh.GetVertexData().Transfer(w);
    w.Align();
    CompressedMesh().TransferWrite(w);
    const AABB& bounds = mesh.GetLocalAABB();
    for (float f : {bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z, bounds.m_Extent.x, bounds.m_Extent.y,
                    bounds.m_Extent.z})
        w.TransferBasicData(f);
    w.TransferBasicData(mesh.m_MeshUsageFlags);
    w.GetWriter().Finish();
    return mesh_test::Bytes(bytes);
}

// Reads the record with the image active and the named fields aimed at it; true when the
// read stayed inside the stream.
bool ReadImageForm(Mesh& mesh, const std::vector<uint8_t>& record, const ResourceImage* image,
                   const std::set<std::string>& aimed)
{
    MemoryCacheReader source(record.data(), record.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, record.size());
    transfer.GetReader().SetActiveResourceImage(image);
    for (const std::string& field : aimed)
        transfer.RequestResourceImageFor(field);
    mesh.VirtualRead(transfer);
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

const std::set<std::string> kImageFields = {"m_SubMeshes",   "m_Shapes.vertices", "m_Shapes.shapes", "m_Shapes.fullWeights",
                                            "m_BindPose",    "m_BoneNameHashes",  "m_IndexBuffer",   "m_Skin"};

bool Inside(const void* p, const std::vector<uint8_t>& bytes)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= bytes.data() && b < bytes.data() + bytes.size();
}
} // namespace

TEST_F(MeshTest, ArraysAimedAtTheResourceImageAreReadFromItInPlace)
{
    Mesh* source = Make();
    MakeImageMesh(*source);
    const std::vector<uint8_t> plain = mesh_test::Bytes(mesh_test::WriteMesh(*source));
    std::vector<uint8_t> imageBytes;
    const std::vector<uint8_t> record = WriteImageForm(*source, kImageFields, imageBytes);
    ASSERT_LT(record.size(), plain.size());
    ResourceImage image;
    image.data = imageBytes.data();
    image.size = uint32_t(imageBytes.size());

    Mesh* read = Make();
    ASSERT_TRUE(ReadImageForm(*read, record, &image, kImageFields));
    EXPECT_EQ(Console(), "");
    // The name before the aimed arrays is read from the stream, not taken by the request.
    EXPECT_EQ(std::string(read->GetName()), "Imaged");
    // Everything the mesh holds is what was stored: written back plain, it is the plain record.
    EXPECT_EQ(mesh_test::Bytes(mesh_test::WriteMesh(*read)), plain);

    // The plain-record arrays refer to the image's bytes; writing did not copy them.
    const Mesh& view = *read;
    EXPECT_TRUE(view.GetSkin().IsReferred());
    EXPECT_TRUE(Inside(view.GetSkin().data(), imageBytes));
    EXPECT_TRUE(Inside(view.GetBindPose().data(), imageBytes));
    EXPECT_TRUE(Inside(view.m_BoneNameHashes.data(), imageBytes));
    EXPECT_TRUE(Inside(view.GetBlendShapeData().vertices.data(), imageBytes));
    EXPECT_TRUE(Inside(view.GetBlendShapeData().shapes.data(), imageBytes));
    EXPECT_TRUE(Inside(view.GetBlendShapeData().fullWeights.data(), imageBytes));
    // The sub-meshes and index bytes live in the mesh's own vectors: a copy of the range.
    EXPECT_FALSE(Inside(view.GetSubMeshes().data(), imageBytes));
    EXPECT_EQ(read->GetSubMeshCount(), 2);
    EXPECT_EQ(read->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // A change copies the skin into the mesh's own memory; the image is never written.
    const std::vector<uint8_t> before = imageBytes;
    read->GetSkin()[0].weight[0] = 0.25f;
    EXPECT_FALSE(view.GetSkin().IsReferred());
    EXPECT_EQ(view.GetSkin()[0].weight[0], 0.25f);
    EXPECT_EQ(view.GetSkin()[1].weight[1], 0.375f);
    EXPECT_EQ(imageBytes, before);
}

TEST_F(MeshTest, ItemsThatCannotBeUsedWhereTheyLieAreCopiedFromTheImage)
{
    Mesh* source = Make();
    MakeImageMesh(*source);
    source->GetBlendShapeData().shapes[0].hasNormals = true;
    const std::set<std::string> fields = {"m_Skin", "m_BindPose", "m_Shapes.shapes"};
    // Every array two bytes past a 16-byte boundary: off the alignment of its items.
    std::vector<uint8_t> imageBytes;
    const std::vector<uint8_t> record = WriteImageForm(*source, fields, imageBytes, 2);
    ResourceImage image;
    image.data = imageBytes.data();
    image.size = uint32_t(imageBytes.size());
    Mesh* read = Make();
    ASSERT_TRUE(ReadImageForm(*read, record, &image, fields));
    EXPECT_EQ(Console(), "");
    const Mesh& view = *read;
    EXPECT_FALSE(view.GetSkin().IsReferred());
    EXPECT_EQ(view.GetSkin().size(), 4u);
    EXPECT_EQ(view.GetSkin()[3].weight[0], 0.875f);
    EXPECT_EQ(view.GetBindPose()[1][3], -7.0f);
    EXPECT_TRUE(view.GetBlendShapeData().shapes[0].hasNormals);

    // A flag byte other than 0 or 1 is no bool as it lies: the frames are copied, reading it
    // as true like the stream form does.
    imageBytes.clear();
    const std::vector<uint8_t> aligned = WriteImageForm(*source, {"m_Shapes.shapes"}, imageBytes);
    ASSERT_EQ(imageBytes.size(), sizeof(MeshBlendShape));
    ASSERT_EQ(imageBytes[offsetof(MeshBlendShape, hasNormals)], 1);
    imageBytes[offsetof(MeshBlendShape, hasNormals)] = 7;
    image.data = imageBytes.data();
    image.size = uint32_t(imageBytes.size());
    Mesh* flagged = Make();
    ASSERT_TRUE(ReadImageForm(*flagged, aligned, &image, {"m_Shapes.shapes"}));
    const BlendShapeData& shapes = static_cast<const Mesh&>(*flagged).GetBlendShapeData();
    EXPECT_FALSE(shapes.shapes.IsReferred());
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_TRUE(shapes.shapes[0].hasNormals);
    EXPECT_FALSE(shapes.shapes[0].hasTangents);
}

TEST_F(MeshTest, ADamagedImageRangeIsReportedAndLeavesTheArrayEmpty)
{
    Mesh* source = Make();
    MakeImageMesh(*source);
    std::vector<uint8_t> imageBytes;
    const std::vector<uint8_t> record = WriteImageForm(*source, {"m_Skin", "m_BindPose"}, imageBytes);
    // The stored (count, offset) pairs: the bind poses' after name 12, sub-meshes 4 + 88 and
    // the blend-shape arrays 4 + 40, 4 + 12, 4 + 20, 4 + 4; the skin's after the bone hashes
    // 4 + 8, the root hash 4, the five bytes and padding 8 and the index bytes 4 + 12.
    const size_t posePair = 12 + 92 + 44 + 16 + 24 + 8;
    const size_t skinPair = posePair + 8 + 12 + 4 + 8 + 16;
    auto word = [&](size_t at) {
        uint32_t value;
        memcpy(&value, &record[at], 4);
        return value;
    };
    ASSERT_EQ(word(posePair), 2u);
    ASSERT_EQ(word(posePair + 4), 0u);
    ASSERT_EQ(word(skinPair), 4u);
    ASSERT_EQ(word(skinPair + 4), 128u);

    const struct
    {
        const char* what;
        size_t at;         // record position of the pair to damage
        uint32_t count;    // new count (offset kept when ~0)
        uint32_t offset;
        bool noImage;
        const char* logged;
    } cases[] = {
        {"offset past the end", skinPair, 4, 0x7FFFFFF0u, false, "Resource range out of bounds"},
        {"count past the end", posePair, 0x10000000u, 0, false, "Resource range out of bounds"},
        {"last items past the end", skinPair, 5, 128, false, "Resource range out of bounds"},
        {"no image", skinPair, 4, 128, true, "couldn't be loaded!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestConsoleText().clear();
        std::vector<uint8_t> damaged = record;
        memcpy(&damaged[c.at], &c.count, 4);
        memcpy(&damaged[c.at + 4], &c.offset, 4);
        ResourceImage image;
        image.data = imageBytes.data();
        image.size = uint32_t(imageBytes.size());
        Mesh* read = Make();
        EXPECT_TRUE(ReadImageForm(*read, damaged, c.noImage ? nullptr : &image, {"m_Skin", "m_BindPose"}));
        EXPECT_TRUE(Logged(c.logged)) << Console();
        const Mesh& view = *read;
        // The damaged array is empty; the rest of the record is read.
        EXPECT_TRUE((c.at == skinPair ? view.GetSkin().empty() : view.GetBindPose().empty()));
        EXPECT_EQ(read->GetVertexCount(), 4);
        EXPECT_EQ(read->GetSubMeshCount(), 2);
        EXPECT_EQ(std::string(read->GetName()), "Imaged");
    }
}

TEST_F(MeshTest, ARecordCutInsideAnImageRangeLoadsEmpty)
{
    Mesh* source = Make();
    MakeImageMesh(*source);
    std::vector<uint8_t> imageBytes;
    const std::vector<uint8_t> record = WriteImageForm(*source, {"m_BindPose"}, imageBytes);
    ResourceImage image;
    image.data = imageBytes.data();
    image.size = uint32_t(imageBytes.size());
    // Cut after the bind poses' count, before their offset: name 12, sub-meshes 4 + 88, the
    // four blend-shape arrays 4 + 40, 4 + 12, 4 + 20, 4 + 4, then the count.
    const size_t cut = 12 + 92 + 44 + 16 + 24 + 8 + 4;
    uint32_t storedCount = 0;
    memcpy(&storedCount, &record[cut - 4], 4);
    ASSERT_EQ(storedCount, 2u);
    const std::vector<uint8_t> truncated(record.begin(), record.begin() + long(cut));
    Mesh* read = Make();
    EXPECT_FALSE(ReadImageForm(*read, truncated, &image, {"m_BindPose"}));
    EXPECT_TRUE(Logged("could not be read")) << Console();
    EXPECT_EQ(read->GetVertexCount(), 0);
}

TEST_F(MeshTest, ARequestAimedAtAFieldWaitsForThatField)
{
    // The one-shot request is taken by the next array or text read; an aimed one only by its
    // field, however many arrays and texts come before it.
    MemoryStreamBytes bytes(16);
    const uint32_t words[4] = {3, 0, 5, 0};
    memcpy(bytes.data(), words, 16);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.RequestResourceImageFor("m_Skin");
    EXPECT_FALSE(transfer.TakeResourceImageRequest());
    EXPECT_FALSE(transfer.TakeResourceImageRequest("m_Name"));
    EXPECT_TRUE(transfer.TakeResourceImageRequest("m_Skin"));
    EXPECT_FALSE(transfer.TakeResourceImageRequest("m_Skin"));
    transfer.RequestResourceImage();
    EXPECT_TRUE(transfer.TakeResourceImageRequest("m_BindPose"));
    EXPECT_FALSE(transfer.TakeResourceImageRequest());
    transfer.GetReader().End();
}

TEST_F(MeshTest, CompressedVectorsAimedAtTheImageAreCopiedFromIt)
{
    Mesh* source = Make();
    MakeImageMesh(*source);
    source->m_MeshCompression = 2;
    const std::vector<uint8_t> stored = mesh_test::Bytes(mesh_test::WriteMesh(*source));
    Mesh* expected = Make();
    ASSERT_TRUE(mesh_test::ReadMesh(*expected, stored.data(), stored.size()));
    ASSERT_EQ(expected->GetVertexCount(), 4);

    // The compressed mesh sits before the bounds and flags; walk its eleven vectors (five of
    // the float form, six of the integer form) and move the bytes of the vertices and the
    // triangles into the image.
    CompressedMesh packed;
    CompressMesh(packed, *source, 2);
    MemoryStreamBytes packedBytes;
    {
        MemoryCacheWriter sink(packedBytes);
        BinaryWriteTransfer w(0);
        w.GetWriter().InitWrite(sink);
        packed.TransferWrite(w);
        w.GetWriter().Finish();
    }
    size_t at = stored.size() - 28 - packedBytes.size();
    std::vector<uint8_t> record(stored.begin(), stored.begin() + long(at));
    std::vector<uint8_t> imageBytes(4, 0xEE); // nothing starts at offset 0
    auto copy = [&](size_t n) {
        record.insert(record.end(), stored.begin() + long(at), stored.begin() + long(at + n));
        at += n;
    };
    for (int v = 0; v < 11; ++v)
    {
        copy(v < 5 ? 12 : 4);
        uint32_t count;
        memcpy(&count, &stored[at], 4);
        const size_t padded = (count + 3) / 4 * 4;
        if (v == 0 || v == 9)
        {
            const uint32_t offset = uint32_t(imageBytes.size());
            imageBytes.insert(imageBytes.end(), stored.begin() + long(at + 4), stored.begin() + long(at + 4 + count));
            record.insert(record.end(), stored.begin() + long(at), stored.begin() + long(at + 4));
            record.insert(record.end(), reinterpret_cast<const uint8_t*>(&offset), reinterpret_cast<const uint8_t*>(&offset) + 4);
            at += 4 + padded;
        }
        else
            copy(4 + padded);
        copy(4); // the bit size, padded
    }
    copy(28);
    ASSERT_EQ(at, stored.size());
    ResourceImage image;
    image.data = imageBytes.data();
    image.size = uint32_t(imageBytes.size());

    Mesh* read = Make();
    ASSERT_TRUE(ReadImageForm(*read, record, &image,
                              {"m_CompressedMesh.m_Vertices.m_Data", "m_CompressedMesh.m_Triangles.m_Data"}));
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(read->GetIndices(), expected->GetIndices());
    EXPECT_EQ(read->GetVertices(), expected->GetVertices());
    EXPECT_EQ(mesh_test::Bytes(mesh_test::WriteMesh(*read)), stored);
}
