// The Mesh record: field order, the plain and compressed forms, and the checks that keep a
// damaged record from reaching the mesh.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

// Items referred to in a resource image have the stream's item sizes.
static_assert(sizeof(SubMesh) == 44 && sizeof(BlendShapeVertex) == 40 && sizeof(MeshBlendShape) == 12 &&
                  sizeof(Matrix4x4f) == 64 && sizeof(BoneInfluence) == 32,
              "in-memory records match their stored size");

namespace
{
// Type-tree stand-ins for records kept in memory in another shape.
struct MatrixRecord
{
    // Sixteen floats make 64 bytes, the item size given for m_BindPose when it is read. The names
    // run row by row: e[6] is "e12", row 1 and column 2, which is also the seventh float
    // WriteMatrix stores (1 * 4 + 2 = 6).
    float e[16] = {};
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(e[i], kNames[i]);
    }
};

// Describes one skin entry for the type tree as eight flat fields instead of two arrays. The skin
// itself is stored by WriteRaw as a memory copy, so the weights and then the bone indices listed
// here have to follow the order of BoneInfluence in memory.
struct BoneInfluenceRecord
{
    BoneInfluence value;
    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(value.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(value.boneIndex[i], kBones[i]);
    }
};

// The stored width is that of T. Where T is deduced it is the member's own type, so changing the
// type of a member changes the record.
template <class T>
void WriteValue(BinaryWriteTransfer& transfer, T value)
{
    transfer.TransferBasicData(value);
}

// Nothing in the stream tells the width, so T has to match what the writing branch stored: reading
// m_MeshCompression as anything but one byte would shift the fields after it. The value starts at
// zero.
template <class T>
T ReadValue(BinaryReadTransfer& transfer)
{
    T value{};
    transfer.TransferBasicData(value);
    return value;
}

// The stored count when the stream still holds that many items of itemSize bytes; -1
// (the read then fails, nothing allocated) otherwise.
int32_t ReadCount(BinaryReadTransfer& transfer, size_t itemSize)
{
    // The check comes before any resize. A stored count of 1000 submeshes, for example, is
    // accepted when 1000 * 44 = 44000 bytes remain; otherwise the caller sees -1, which stays
    // distinct from a true count of 0.
    int32_t count = 0;
    transfer.ReadInt32(&count);
    return transfer.CheckStoredCount(count, itemSize) ? count : -1;
}

// Goes through Get(row, column), so the stored order is row by row however Matrix4x4f lies in
// memory. ReadMatrix has to keep the same loop order or matrices come back transposed.
void WriteMatrix(BinaryWriteTransfer& transfer, const Matrix4x4f& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            WriteValue<float>(transfer, m.Get(row, column));
}

void ReadMatrix(BinaryReadTransfer& transfer, Matrix4x4f& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.Get(row, column) = ReadValue<float>(transfer);
}

// Stores the count, then lets item write each element. Container is deduced as const when the
// caller passes std::as_const, which selects the read-only iteration that arrays referring to an
// image need.
template <class Container, class Item>
void WriteRecords(BinaryWriteTransfer& transfer, Container& items, Item item)
{
    transfer.WriteInt32(static_cast<int32_t>(items.size()));
    for (auto& value : items)
        item(value);
}

// itemSize serves the count check alone; how many bytes an element really takes is decided by
// item. A refused count leaves the container empty. The callers here ignore the result, because
// Mesh::Transfer asks the reader once at the end whether anything went out of range.
template <class Container, class Item>
bool ReadRecords(BinaryReadTransfer& transfer, Container& items, size_t itemSize, Item item)
{
    const int32_t count = ReadCount(transfer, itemSize);
    // Cleared even when the count is refused, so no items from an earlier load survive; it also
    // makes resize build new elements rather than keep old ones.
    items.clear();
    if (count < 0)
        return false;
    items.resize(static_cast<size_t>(count));
    for (auto& value : items)
        item(value);
    return true;
}

// The count is in items, the bytes follow as they lie in memory: two BoneInfluence entries give
// the number 2 and then 2 * 32 = 64 bytes. Suited only to element types whose memory layout is the
// stored layout.
template <class Container>
void WriteRaw(BinaryWriteTransfer& transfer, const Container& items)
{
    typedef typename Container::value_type T;
    transfer.WriteInt32(static_cast<int32_t>(items.size()));
    if (!items.empty())
        transfer.WriteRaw(items.data(), items.size() * sizeof(T));
}

template <class Container>
void ReadRaw(BinaryReadTransfer& transfer, Container& items)
{
    typedef typename Container::value_type T;
    const int32_t count = ReadCount(transfer, sizeof(T));
    items.clear();
    // A refused count (-1) and a stored 0 both end here with an empty container.
    if (count <= 0)
        return;
    items.resize(static_cast<size_t>(count));
    transfer.ReadRaw(items.data(), items.size() * sizeof(T));
}

// An array the reader was told lies in the resource image: the stream holds its item count
// and a byte offset into the image instead of the items. Nothing read (false) when the
// request is not for this field.
struct ImageArrayRange
{
    // Set even when bytes is null, so bytes has to be tested before count is used.
    uint32_t count = 0;
    const uint8_t* bytes = nullptr; // null when the range is not in the image (reported)
};

bool ReadImageArrayRange(BinaryReadTransfer& transfer, const char* field, size_t itemSize, ImageArrayRange& range)
{
    // The field text is the key of the request, so the names passed by the callers must stay equal
    // to those the reader was given.
    if (!transfer.TakeResourceImageRequest(field))
        return false;
    // Count and offset are both taken from the stream before the range is looked up, so the stream
    // stands at the next field even if the range is refused. True then means the field was dealt
    // with, not that data was found.
    const uint32_t count = ReadValue<uint32_t>(transfer);
    const uint32_t offset = ReadValue<uint32_t>(transfer);
    range.count = count;
    // Widened before multiplying: with a 64-bit size_t, 200000000 items of 44 bytes give
    // 8800000000, which 32-bit arithmetic would wrap to a much smaller range.
    range.bytes = transfer.GetReader().FetchRange(offset, size_t(count) * itemSize);
    return true;
}

// Whether items in the image can be used as they lie: a stored bool must be 0 or 1.
template <class T>
bool UsableInPlace(const uint8_t*, uint32_t)
{
    return true;
}

// Looks at the flags as plain bytes, before anything treats them as bool, since a bool holding
// another bit pattern is undefined to read. A flag byte of 2 gives false here, and ReadInPlace
// then copies the array.
template <>
bool UsableInPlace<MeshBlendShape>(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* item = bytes + size_t(i) * sizeof(MeshBlendShape);
        if (item[offsetof(MeshBlendShape, hasNormals)] > 1 || item[offsetof(MeshBlendShape, hasTangents)] > 1)
            return false;
    }
    return true;
}

template <class T>
void CopyItems(const uint8_t* bytes, uint32_t count, T* out)
{
    // memcpy asks no alignment of its source, so this also serves ranges that could not be
    // referred to in place. For MeshBlendShape the non-template overload below is preferred.
    memcpy(static_cast<void*>(out), bytes, size_t(count) * sizeof(T));
}

// Any stored byte other than 0 reads as true, as in the stream form.
void CopyItems(const uint8_t* bytes, uint32_t count, MeshBlendShape* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Taken field by field through byte offsets because the range may be misaligned and its
        // flags may not be valid bools: a flag byte of 2 becomes true.
        const uint8_t* item = bytes + size_t(i) * sizeof(MeshBlendShape);
        memcpy(&out[i].firstVertex, item + offsetof(MeshBlendShape, firstVertex), 4);
        memcpy(&out[i].vertexCount, item + offsetof(MeshBlendShape, vertexCount), 4);
        out[i].hasNormals = item[offsetof(MeshBlendShape, hasNormals)] != 0;
        out[i].hasTangents = item[offsetof(MeshBlendShape, hasTangents)] != 0;
    }
}

// Plain records in the image are referred to in place (copied only when their offset does
// not suit the item's alignment or their bytes are not valid items as they lie); an array
// whose range is not in the image is left empty.
template <class T>
bool ReadInPlace(BinaryReadTransfer& transfer, const char* field, InPlaceArray<T>& items)
{
    // After Refer the array points into the image, so the image's bytes have to outlive that use.
    // An item aligned to 4 whose address leaves 2 when divided by 4 takes the copying branch
    // instead.
    ImageArrayRange range;
    if (!ReadImageArrayRange(transfer, field, sizeof(T), range))
        return false;
    if (range.bytes == nullptr || range.count == 0)
        items.clear();
    else if (reinterpret_cast<uintptr_t>(range.bytes) % alignof(T) == 0 && UsableInPlace<T>(range.bytes, range.count))
        items.Refer(reinterpret_cast<const T*>(range.bytes), range.count);
    else
    {
        items.resize(range.count);
        CopyItems(range.bytes, range.count, items.data());
    }
    return true;
}

// The arrays the mesh keeps in vectors of its own take a copy of the image's range.
template <class Container>
bool ReadCopiedFromImage(BinaryReadTransfer& transfer, const char* field, Container& items)
{
    typedef typename Container::value_type T;
    static_assert(std::is_trivially_copyable_v<T>, "copied from the image as bytes");
    ImageArrayRange range;
    if (!ReadImageArrayRange(transfer, field, sizeof(T), range))
        return false;
    // Emptied before the range is looked at, so a range outside the image replaces the old
    // contents with nothing.
    items.clear();
    if (range.bytes != nullptr && range.count != 0)
    {
        items.resize(range.count);
        memcpy(static_cast<void*>(items.data()), range.bytes, size_t(range.count) * sizeof(T));
    }
    return true;
}

void WriteSubMesh(BinaryWriteTransfer& transfer, SubMesh& sm)
{
    sm.Transfer(transfer);
}

void WriteShapes(BinaryWriteTransfer& transfer, BlendShapeData& shapes)
{
    // Read through const access: writing arrays that refer to an image does not copy them.
    WriteRecords(transfer, std::as_const(shapes.vertices), [&](BlendShapeVertex v) { v.Transfer(transfer); });
    // The lambda takes each shape by value: the array is const here, and Transfer is called on the
    // copy.
    WriteRecords(transfer, std::as_const(shapes.shapes), [&](MeshBlendShape s) { s.Transfer(transfer); });
    WriteRecords(transfer, shapes.channels, [&](MeshBlendShapeChannel& c) { c.Transfer(transfer); });
    WriteRaw(transfer, shapes.fullWeights);
}

// Each array chooses for itself between the image and the stream, so one record may mix both. The
// order has to be the one WriteShapes uses.
void ReadShapes(BinaryReadTransfer& transfer, BlendShapeData& shapes)
{
    if (!ReadInPlace(transfer, "m_Shapes.vertices", shapes.vertices))
        ReadRecords(transfer, shapes.vertices, 40, [&](BlendShapeVertex& v) { v.Transfer(transfer); });
    if (!ReadInPlace(transfer, "m_Shapes.shapes", shapes.shapes))
        ReadRecords(transfer, shapes.shapes, 12, [&](MeshBlendShape& s) { s.Transfer(transfer); });
    // Channels hold names: their range is fetched and the channels stay as they were.
    ImageArrayRange channels;
    if (!ReadImageArrayRange(transfer, "m_Shapes.channels", 16, channels))
        ReadRecords(transfer, shapes.channels, 16, [&](MeshBlendShapeChannel& c) { c.Transfer(transfer); });
    if (!ReadInPlace(transfer, "m_Shapes.fullWeights", shapes.fullWeights))
        ReadRaw(transfer, shapes.fullWeights);
}

// The count here is in bytes, not indices: three 16-bit indices store the number 6 and six bytes.
// Such a length is no multiple of 4, hence the Align before the next field.
void WriteIndexBuffer(BinaryWriteTransfer& transfer, const MeshIndexBuffer& indices)
{
    transfer.WriteInt32(static_cast<int32_t>(indices.size()));
    if (!indices.empty())
        transfer.WriteRaw(indices.data(), indices.size());
    transfer.Align();
}

void ReadIndexBuffer(BinaryReadTransfer& transfer, MeshIndexBuffer& indices)
{
    if (!ReadCopiedFromImage(transfer, "m_IndexBuffer", indices))
        ReadRaw(transfer, indices);
    transfer.Align();
}

// A transfer with this flag uses the plain form whatever m_MeshCompression says, which spares a
// copied mesh the trip through the compressed form. The stream does not record the choice, so
// writer and reader must agree on the flag.
bool IsCloning(int flags)
{
    return (flags & kTransferIgnorePPtrs) != 0;
}
} // namespace

// One template serves three kinds of transfer, chosen at compile time: writing, reading and
// describing the type tree. The binary forms carry no names, so the three branches must list the
// same fields in the same order and widths; a change to one needs the same change in the others. A
// transfer of another kind gets only the base class part.
template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::kIsWriting)
    {
        WriteRecords(transfer, m_SubMeshes, [&](SubMesh& sm) { WriteSubMesh(transfer, sm); });
        WriteShapes(transfer, m_Shapes);
        WriteRecords(transfer, std::as_const(m_BindPose), [&](const Matrix4x4f& m) { WriteMatrix(transfer, m); });
        WriteRaw(transfer, m_BoneNameHashes);
        WriteValue(transfer, m_RootBoneNameHash);
        WriteValue(transfer, m_MeshCompression);
        WriteValue(transfer, m_StreamCompression);
        WriteValue(transfer, m_IsReadable);
        WriteValue(transfer, m_KeepVertices);
        WriteValue(transfer, m_KeepIndices);
        // Two one-byte compression values and three bools have just been stored, five bytes in
        // all; the padding has to be matched by the reading branch and the type tree.
        transfer.Align();
        // Stays empty in the plain form but is written in both, so the record has the same fields
        // either way.
        CompressedMesh compressed;
        if (m_MeshCompression == 0 || IsCloning(transfer.GetFlags()))
        {
            WriteIndexBuffer(transfer, m_IndexBuffer);
            WriteRaw(transfer, m_Skin);
            m_VertexData.Transfer(transfer);
        }
        else
        {
            // Empty containers keep the index, skin and vertex fields in their places while the
            // data itself travels in the compressed part. CompressMesh has to fill that part
            // before TransferWrite below.
            MeshIndexBuffer noIndices;
            std::vector<BoneInfluence> noSkin;
            VertexData noVertices;
            WriteIndexBuffer(transfer, noIndices);
            WriteRaw(transfer, noSkin);
            noVertices.Transfer(transfer);
            CompressMesh(compressed, *this, m_MeshCompression);
        }
        transfer.Align();
        compressed.TransferWrite(transfer);
        TransferMeshVector3(transfer, m_LocalAABB.m_Center, "m_Center");
        TransferMeshVector3(transfer, m_LocalAABB.m_Extent, "m_Extent");
        WriteValue(transfer, m_MeshUsageFlags);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // Comes before the first member is overwritten, because the reads below replace arrays in
        // place.
        WaitOnRenderThreadUse();
        if (!ReadCopiedFromImage(transfer, "m_SubMeshes", m_SubMeshes))
            ReadRecords(transfer, m_SubMeshes, 44, [&](SubMesh& sm) { sm.Transfer(transfer); });
        ReadShapes(transfer, m_Shapes);
        if (!ReadInPlace(transfer, "m_BindPose", m_BindPose))
            ReadRecords(transfer, m_BindPose, 64, [&](Matrix4x4f& m) { ReadMatrix(transfer, m); });
        if (!ReadInPlace(transfer, "m_BoneNameHashes", m_BoneNameHashes))
            ReadRaw(transfer, m_BoneNameHashes);
        m_RootBoneNameHash = ReadValue<uint32_t>(transfer);
        m_MeshCompression = ReadValue<uint8_t>(transfer);
        m_StreamCompression = ReadValue<uint8_t>(transfer);
        m_IsReadable = ReadValue<bool>(transfer);
        m_KeepVertices = ReadValue<bool>(transfer);
        m_KeepIndices = ReadValue<bool>(transfer);
        transfer.Align();
        CompressedMesh compressed;
        // Decided from the value read a few lines above and kept, since it is needed again once
        // the whole record has been read.
        const bool plain = m_MeshCompression == 0 || IsCloning(transfer.GetFlags());
        if (plain)
        {
            ReadIndexBuffer(transfer, m_IndexBuffer);
            if (!ReadInPlace(transfer, "m_Skin", m_Skin))
                ReadRaw(transfer, m_Skin);
            m_VertexData.Transfer(transfer);
        }
        else
        {
            // These fields still have to be consumed to reach the compressed part. Reading them
            // into locals leaves the mesh's own arrays alone until DecompressMesh runs.
            MeshIndexBuffer noIndices;
            InPlaceArray<BoneInfluence> noSkin;
            VertexData noVertices;
            ReadIndexBuffer(transfer, noIndices);
            if (!ReadInPlace(transfer, "m_Skin", noSkin))
                ReadRaw(transfer, noSkin);
            noVertices.Transfer(transfer);
        }
        transfer.Align();
        compressed.TransferRead(transfer);
        TransferMeshVector3(transfer, m_LocalAABB.m_Center, "m_Center");
        TransferMeshVector3(transfer, m_LocalAABB.m_Extent, "m_Extent");
        m_MeshUsageFlags = ReadValue<int32_t>(transfer);
        // Tested once, after the last field: a failed read above leaves empty arrays and carries
        // on, and nothing has been decompressed or validated yet.
        if (transfer.GetReader().IsOutOfRange())
        {
            // A damaged record: nothing of it is kept.
            ErrorStringObject(FormatString("Mesh '%s' could not be read: the record is damaged; it loads empty.", GetName()),
                              GetInstanceID());
            Clear(false);
            return;
        }
        if (!plain)
            DecompressMesh(compressed, *this);
        // The order matters: decompression has put the final arrays in place, skin data derived
        // from the former ones is dropped, and only then is the result validated.
        FreeDerivedSkinData();
        ValidateAfterRead();
        // Both buffers are marked and the uploaded channels reset, as whatever was uploaded before
        // belongs to the former contents.
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        m_UploadedChannels = 0;
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.SetVersion(8);
        // Submeshes, shapes, poses and skin are described through local samples of one item, so
        // the mesh's own arrays are not resized for it. The names given here are the ones the tree
        // carries.
        std::vector<SubMesh> subMeshes(1);
        transfer.Transfer(subMeshes, "m_SubMeshes", 1);
        BlendShapeData shapes;
        shapes.vertices.resize(1);
        shapes.shapes.resize(1);
        shapes.channels.resize(1);
        shapes.fullWeights.resize(1);
        transfer.Transfer(shapes, "m_Shapes", 1);
        std::vector<MatrixRecord> poses(1);
        transfer.Transfer(poses, "m_BindPose", 1);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
        transfer.Transfer(m_StreamCompression, "m_StreamCompression", 1);
        transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
        transfer.Align();
        std::vector<uint8_t> indices;
        // The padding after the index bytes is marked on the vector's "Array" child.
        transfer.BeginField("m_IndexBuffer", "vector", &indices, 1);
        transfer.TransferSTLArray(indices);
        transfer.Align();
        transfer.EndField();
        std::vector<BoneInfluenceRecord> skin(1);
        transfer.Transfer(skin, "m_Skin", 1);
        VertexData vertices;
        // VertexData::Transfer adds its fields directly, so the surrounding BeginField and
        // EndField give them a parent node. The compressed part and the bounds are grouped in the
        // same way, and the binary branches store no bytes for such a node.
        transfer.BeginField("m_VertexData", "VertexData", &vertices, 1);
        vertices.Transfer(transfer);
        transfer.EndField();
        transfer.Align();
        CompressedMesh compressed;
        transfer.BeginField("m_CompressedMesh", "CompressedMesh", &compressed, 1);
        compressed.TransferTypeTree(transfer);
        transfer.EndField();
        transfer.BeginField("m_LocalAABB", "AABB", &m_LocalAABB, 1);
        TransferMeshVector3(transfer, m_LocalAABB.m_Center, "m_Center");
        TransferMeshVector3(transfer, m_LocalAABB.m_Extent, "m_Extent");
        transfer.EndField();
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
