/*
 * Turns a mesh's vertex channels, indices and skin into bit-packed streams and back, and carries
 * those streams through the serializers. CompressMesh reads the channels as floats and hands them
 * to PackedBitVector, which quantises floats against a stored start and range and keeps integers
 * exact at the width of the highest one. The write, read and type tree methods follow one field
 * order, so they have to change together. DecompressMesh takes the vertex count from the position
 * stream, resizes the mesh, and only then fills its channels; streams that disagree are reported
 * once at the end.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// More items than any stream of a 16-bit indexed mesh can need (65,536 vertices of 16
// bind-pose floats would be 1M; indices may go past that, to 16M).
const uint32_t kMaxPackedItems = 1u << 24;

// Rounds up to whole bytes: 3 items of 10 bits are 30 bits, and (30 + 7) / 8 gives 4. The 64-bit
// item count keeps the product from wrapping for large streams.
uint64_t StreamBytes(uint64_t items, uint32_t bits)
{
    return (items * bits + 7) / 8;
}

// Appends value's low `bits` bits at stream bit `position`, least significant first.
void PutBits(std::vector<uint8_t>& data, uint64_t position, uint32_t value, uint32_t bits)
{
    // The bits are ORed in, so the target bits must still be zero and data must already be long
    // enough; the packers assign a zeroed buffer of the full size first. Writing 5 bits of 22
    // (10110) at position 6 puts the low 10 into the top of byte 0 and the remaining 101 into the
    // bottom of byte 1.
    uint32_t written = 0;
    while (written < bits)
    {
        const uint64_t byte = position / 8;
        const uint32_t bit = static_cast<uint32_t>(position % 8);
        // A step never crosses a byte boundary, so take is at most 8 and the mask shift below
        // stays in range.
        const uint32_t take = std::min<uint32_t>(8 - bit, bits - written);
        const uint32_t chunk = (value >> written) & ((1u << take) - 1u);
        data[byte] = static_cast<uint8_t>(data[byte] | (chunk << bit));
        position += take;
        written += take;
    }
}

// Reads `bits` bits at stream bit `position`; bits past the stored bytes read as 0.
uint32_t GetBits(const std::vector<uint8_t>& data, uint64_t position, uint32_t bits)
{
    // Mirror of PutBits: each chunk read is placed above the bits already gathered. A stream that
    // ends early yields a smaller number instead of a read past the vector.
    uint32_t value = 0;
    uint32_t read = 0;
    while (read < bits)
    {
        const uint64_t byte = position / 8;
        const uint32_t bit = static_cast<uint32_t>(position % 8);
        const uint32_t take = std::min<uint32_t>(8 - bit, bits - read);
        if (byte < data.size())
            value |= ((uint32_t(data[byte]) >> bit) & ((1u << take) - 1u)) << read;
        position += take;
        read += take;
    }
    return value;
}

// Gives 0 for 0, 1 for 1, 8 for 255 and 9 for 256, so a stream holding only zeros needs no bytes
// at all.
uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// Highest number that fits in the given bits. 32 is handled apart because shifting a 32-bit value
// by 32 is undefined, and the result is a double because a float cannot hold 4294967295 exactly.
double MaxForBits(uint32_t bits)
{
    return bits >= 32 ? 4294967295.0 : double((1u << bits) - 1u);
}

// Bits per stored float. The vertices and normals sizes are used as they are, and normals also
// serves the tangents; uv is a base that PackFloats adjusts by the range of the coordinates.
struct CompressionBits
{
    int vertices;
    int uv;
    int normals;
};

// A level outside 1 to 3 gives 0 bits, which for positions and normals means that each item
// restores to the lowest value of its stream.
CompressionBits BitsForLevel(int level)
{
    switch (level)
    {
    case 1: return {20, 16, 8};
    case 2: return {16, 10, 8};
    case 3: return {10, 8, 6};
    default: return {0, 0, 0};
    }
}

// Byte count, bytes, then padding: ReadData expects exactly this sequence when the bytes are in
// the stream.
void WriteData(BinaryWriteTransfer& transfer, std::vector<uint8_t>& data)
{
    transfer.WriteInt32(static_cast<int32_t>(data.size()));
    if (!data.empty())
        transfer.WriteRaw(data.data(), data.size());
    transfer.Align();
}

void ReadData(BinaryReadTransfer& transfer, std::vector<uint8_t>& data, const char* field = nullptr)
{
    // When the request is taken, the stream holds two numbers in place of the bytes, so this
    // branch returns before the count, the raw read and the padding below.
    if (field != nullptr && transfer.TakeResourceImageRequest(field))
    {
        // The byte count and an offset into the resource image: the bytes are copied from
        // there (left empty when the range is not in the image, which is reported).
        uint32_t size = 0;
        uint32_t offset = 0;
        transfer.TransferBasicData(size);
        transfer.TransferBasicData(offset);
        const uint8_t* bytes = transfer.GetReader().FetchRange(offset, size);
        if (bytes != nullptr)
            data.assign(bytes, bytes + size);
        else
            data.clear();
        return;
    }
    int32_t count = 0;
    transfer.ReadInt32(&count);
    // Checked before the resize, so a refused count never sizes an allocation; the vector is left
    // empty and nothing more is read for it.
    if (!transfer.CheckStoredCount(count, 1))
    {
        data.clear();
        return;
    }
    data.resize(static_cast<size_t>(count));
    if (count > 0)
        transfer.ReadRaw(data.data(), data.size());
    transfer.Align();
}

// Float values of one channel of any format, vertex after vertex.
std::vector<float> ChannelAsFloats(const VertexData& vd, int channel, int components)
{
    // An empty result means the channel or the vertex data is absent; otherwise there are exactly
    // vertex count x components floats.
    std::vector<float> out;
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return out;
    const uint32_t n = vd.GetVertexCount();
    const ChannelInfo& info = vd.GetChannel(channel);
    const StreamInfo& stream = vd.GetStream(info.stream);
    const uint8_t* base = vd.GetDataPtr() + stream.offset + info.offset;
    // The zero fill is also the result for components the channel does not have: asking for 3 from
    // a channel of dimension 2 gives z = 0.
    out.assign(size_t(n) * components, 0.0f);
    for (uint32_t v = 0; v < n; ++v)
        for (int c = 0; c < components && c < info.dimension; ++c)
        {
            // Vertices are stride bytes apart, while the components of one vertex are adjacent, 4,
            // 2 or 1 bytes each by format. memcpy is used because these addresses need not be
            // aligned for the type.
            const uint8_t* p = base + size_t(v) * stream.stride;
            float value = 0.0f;
            if (info.format == kVertexFormatFloat)
                memcpy(&value, p + 4 * c, 4);
            else if (info.format == kVertexFormatHalf)
            {
                uint16_t h;
                memcpy(&h, p + 2 * c, 2);
                value = HalfToFloat(h);
            }
            else if (info.format == kVertexFormatByte)
                value = SignedByteToFloat(static_cast<int8_t>(p[c]));
            out[size_t(v) * components + c] = value;
        }
    return out;
}

// Writes float values into a float channel of at least `components` components.
void WriteChannel(VertexData& vd, int channel, const float* values, int components, uint32_t count)
{
    // Returns silently when the channel is absent, not float or too narrow. A channel wider than
    // components keeps its extra components untouched.
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return;
    const ChannelInfo& info = vd.GetChannel(channel);
    if (info.format != kVertexFormatFloat || info.dimension < components)
        return;
    const StreamInfo& stream = vd.GetStream(info.stream);
    uint8_t* base = vd.GetDataPtr() + stream.offset + info.offset;
    // The caller's count may come from a stream, so it is held to the vertices that really exist
    // in the mesh.
    count = std::min(count, vd.GetVertexCount());
    for (uint32_t v = 0; v < count; ++v)
        memcpy(base + size_t(v) * stream.stride, values + size_t(v) * components, sizeof(float) * components);
}
} // namespace

// ---------------------------------------------------------------------------------------
// PackedBitVector

bool PackedBitVector::IsConsistent() const
{
    // Spare bytes are accepted, missing ones are not: 100 items of 20 bits need 250 bytes. A size
    // of 0 needs none, so any item count passes, and callers that allocate by m_NumItems have to
    // bound it themselves.
    return m_BitSize <= 32 && m_Data.size() >= StreamBytes(m_NumItems, m_BitSize);
}

// Stores each value as its place between the lowest and highest one, rounded down to a step. With
// values from 0 to 10 and 8 bits, 2.5 becomes floor(0.25 x 255) = 63, which UnpackFloats restores
// as about 2.47. The stride is in bytes and counts from group to group, so trailing components can
// be skipped.
void PackedBitVector::PackFloats(const float* source, int components, int stride, int groups, int bitSize, bool adaptive)
{
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    auto value = [&](int g, int c) {
        float v;
        memcpy(&v, bytes + size_t(g) * stride + sizeof(float) * c, sizeof(float));
        return v;
    };
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < components; ++c)
        {
            // The running bound must stay the first argument: std::min and std::max return the
            // first one when the comparison with a NaN fails, so a NaN does not spoil the range.
            low = std::min(low, value(g, c));
            high = std::max(high, value(g, c));
        }
    m_NumItems = static_cast<uint32_t>(std::max(groups, 0) * std::max(components, 0));
    m_Start = low;
    // With adaptive set, the range's power of two is added to the size, which keeps the step about
    // equal whatever the range. Base 10 and range 6 give 10 + 3 = 13 bits; range 0.25 gives 10 - 2
    // = 8 bits.
    m_Range = high - low;
    // An infinite range (a value that is infinite) has no bit length to add: the base alone.
    if (adaptive && m_NumItems != 0 && m_Range > 0.0f && std::isfinite(m_Range))
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // A range so small that the adaptive size falls below 0 keeps 0 bits: everything restores to the start.
    bitSize = std::clamp(bitSize, 0, 32);
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Data.assign(StreamBytes(m_NumItems, m_BitSize), 0);
    // The item count, start and range are already set here, and they are all UnpackFloats needs to
    // restore a 0-bit stream.
    if (m_BitSize == 0)
        return;
    // When all values are equal the range is 0 and the scale is infinite; 0 times infinity is NaN,
    // which the first clamp below turns into 0, so each item is stored as the start.
    const float scale = 1.0f / m_Range;
    const double maxQ = MaxForBits(m_BitSize);
    const float n = static_cast<float>(maxQ);
    uint64_t position = 0;
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < components; ++c, position += m_BitSize)
        {
            // Written as a negated comparison so that a NaN also lands on 0; x < 0.0f would let it
            // through to the integer cast.
            float x = (value(g, c) - m_Start) * scale;
            if (!(x >= 0.0f))
                x = 0.0f;
            // Multiplying by a rounded reciprocal can put the highest value slightly above 1.
            if (x > 1.0f)
                x = 1.0f;
            double q = std::floor(double(n * x));
            // Above 24 bits the float n may round up past the real maximum: at 32 bits it is
            // 4294967296, so x = 1 would give a number that no longer fits the uint32_t cast.
            if (q > maxQ)
                q = maxQ;
            PutBits(m_Data, position, static_cast<uint32_t>(q), m_BitSize);
        }
}

void PackedBitVector::UnpackFloats(float* destination, int components, int stride, int startItem, int groups) const
{
    if (components <= 0 || startItem < 0)
        return;
    // A negative count stands for every whole group in the stream; a trailing incomplete group is
    // left out.
    if (groups < 0)
        groups = static_cast<int>(m_NumItems / static_cast<uint32_t>(components));
    // Limits the work to whole groups that remain after startItem: 10 items, start 4 and 3
    // components leave 6 items, so 2 groups at most. Destination entries beyond that keep what the
    // caller put there.
    const uint64_t available = m_NumItems > uint32_t(startItem) ? m_NumItems - uint32_t(startItem) : 0;
    groups = static_cast<int>(std::min<uint64_t>(uint64_t(groups), available / uint64_t(components)));
    // m_BitSize can come straight from a stream, and GetBits builds a 32-bit value, so larger
    // sizes are cut to 32.
    const uint32_t bits = std::min<uint32_t>(m_BitSize, 32);
    // Inverse of the packing scale. For a range of 0 it is infinite, and the stored 0 divided by
    // it adds nothing to the start; with 0 bits it is not used.
    const float divisor = (1.0f / m_Range) * static_cast<float>(MaxForBits(bits));
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    uint64_t position = uint64_t(startItem) * bits;
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < components; ++c, position += bits)
        {
            float v = m_Start;
            if (bits != 0)
                v = static_cast<float>(GetBits(m_Data, position, bits)) / divisor + m_Start;
            memcpy(out + size_t(g) * stride + sizeof(float) * c, &v, sizeof(float));
        }
}

// Lossless: the highest value sets the width for all. A highest value of 300 takes 9 bits, so 100
// items fill 113 bytes. If all values are 0, the count is kept and no bytes are stored.
void PackedBitVector::PackInts(const uint32_t* values, int count)
{
    uint32_t highest = 0;
    for (int i = 0; i < count; ++i)
        highest = std::max(highest, values[i]);
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_BitSize = static_cast<uint8_t>(BitLength(highest));
    m_Data.assign(StreamBytes(m_NumItems, m_BitSize), 0);
    for (int i = 0; i < count && m_BitSize != 0; ++i)
        PutBits(m_Data, uint64_t(i) * m_BitSize, values[i], m_BitSize);
}

// Widening first gives the same stream as PackInts, so either integer unpacker can read it.
void PackedBitVector::PackInts16(const uint16_t* values, int count)
{
    std::vector<uint32_t> wide(values, values + std::max(count, 0));
    PackInts(wide.data(), count);
}

// The destination must have room for m_NumItems values, since no size is passed; callers size it
// from that field. Missing stream bytes read as 0.
void PackedBitVector::UnpackInts(uint32_t* destination) const
{
    const uint32_t bits = std::min<uint32_t>(m_BitSize, 32);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = bits == 0 ? 0 : GetBits(m_Data, uint64_t(i) * bits, bits);
}

// Same walk as UnpackInts, but a value wider than 16 bits loses its upper part in the cast.
void PackedBitVector::UnpackInts16(uint16_t* destination) const
{
    const uint32_t bits = std::min<uint32_t>(m_BitSize, 32);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = static_cast<uint16_t>(bits == 0 ? 0 : GetBits(m_Data, uint64_t(i) * bits, bits));
}

// Each quaternion takes 3 + 9 + 10 + 10 = 32 bits: a selector, then the three components other
// than the largest, in index order. The largest is rebuilt from unit length, so sources are
// expected to be normalised.
void PackedBitVector::PackQuaternions(const Quaternionf* source, int count)
{
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_BitSize = 32;
    m_Data.assign(size_t(m_NumItems) * 4, 0);
    for (int i = 0; i < count; ++i)
    {
        float q[4] = {source[i].x, source[i].y, source[i].z, source[i].w};
        // A quaternion with a NaN or an infinity names no rotation: it is stored as the identity
        // rather than cast to bits from a value no integer holds.
        if (!std::all_of(std::begin(q), std::end(q), [](float c) { return std::isfinite(c); }))
        {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
        }
        // Dropping the component of greatest magnitude keeps the square root in UnpackQuaternions
        // accurate. On a tie the lower index wins.
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(q[k]) > std::fabs(q[largest]))
                largest = k;
        // The low two bits name the dropped component and the third holds its sign, which the
        // square root cannot give back. A largest w of -0.9 gives 3 | 4 = 7.
        uint32_t selector = static_cast<uint32_t>(largest) | (q[largest] < 0.0f ? 4u : 0u);
        uint64_t position = uint64_t(i) * 32;
        PutBits(m_Data, position, selector, 3);
        position += 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component after the dropped one, wrapping from 3 to 0, gets 9 bits so that the
            // total stays at 32. UnpackQuaternions uses the same test, and the two must agree or
            // all following fields shift.
            const uint32_t bits = k == (largest + 1) % 4 ? 9 : 10;
            // Maps -1..1 to 0..1 before scaling. At 10 bits, 0.5 becomes 0.75, then floor(767.25)
            // = 767, which restores as about 0.4995. An exact 0 is stored as 511 and comes back as
            // about -0.001.
            float t = (q[k] + 1.0f) / 2.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const uint32_t stored = static_cast<uint32_t>(std::floor(static_cast<float>((1u << bits) - 1u) * t));
            PutBits(m_Data, position, stored, bits);
            position += bits;
        }
    }
}

// Reads a fixed 32 bits for each item regardless of m_BitSize. The destination must hold
// m_NumItems quaternions.
void PackedBitVector::UnpackQuaternions(Quaternionf* destination) const
{
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        uint64_t position = uint64_t(i) * 32;
        const uint32_t selector = GetBits(m_Data, position, 3);
        position += 3;
        const int largest = static_cast<int>(selector & 3u);
        float q[4] = {};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = k == (largest + 1) % 4 ? 9 : 10;
            const uint32_t stored = GetBits(m_Data, position, bits);
            position += bits;
            // Undoes the mapping: stored 0 gives -1 and the highest stored value gives 1. The
            // squares are summed to find the part of the unit length left for the dropped
            // component.
            q[k] = static_cast<float>(double(stored) / (double((1u << bits) - 1u) * 0.5) - 1.0);
            sum += q[k] * q[k];
        }
        // Rounding can push the three past a unit length: the dropped one is then 0, not NaN.
        q[largest] = std::sqrt(std::max(1.0f - sum, 0.0f));
        if (selector & 4u)
            q[largest] = -q[largest];
        destination[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
}

// Field order is the stored format: count, range, start, bytes, bit size. The size is a single
// byte, hence the padding after it.
void PackedBitVector::TransferWriteFloat(BinaryWriteTransfer& transfer)
{
    transfer.TransferBasicData(m_NumItems);
    transfer.TransferBasicData(m_Range);
    transfer.TransferBasicData(m_Start);
    WriteData(transfer, m_Data);
    transfer.TransferBasicData(m_BitSize);
    transfer.Align();
}

// Fills the fields as stored without judging them; IsConsistent has to be asked before the count
// and size are relied on.
void PackedBitVector::TransferReadFloat(BinaryReadTransfer& transfer, const char* dataField)
{
    transfer.TransferBasicData(m_NumItems);
    transfer.TransferBasicData(m_Range);
    transfer.TransferBasicData(m_Start);
    ReadData(transfer, m_Data, dataField);
    transfer.TransferBasicData(m_BitSize);
    transfer.Align();
}

// Integers need no range or start, so this form is not interchangeable with the float one: reading
// it as floats would take the byte count for the range.
void PackedBitVector::TransferWriteInt(BinaryWriteTransfer& transfer)
{
    transfer.TransferBasicData(m_NumItems);
    WriteData(transfer, m_Data);
    transfer.TransferBasicData(m_BitSize);
    transfer.Align();
}

void PackedBitVector::TransferReadInt(BinaryReadTransfer& transfer, const char* dataField)
{
    transfer.TransferBasicData(m_NumItems);
    ReadData(transfer, m_Data, dataField);
    transfer.TransferBasicData(m_BitSize);
    transfer.Align();
}

namespace
{
// The padding after the packed bytes is marked on the vector's "Array" child, as stored.
void TransferDataTypeTree(TypeTreeBuildTransfer& transfer, std::vector<uint8_t>& data)
{
    transfer.BeginField("m_Data", "vector", &data, 0);
    transfer.TransferSTLArray(data);
    transfer.Align();
    transfer.EndField();
}
} // namespace

// Describes the same fields in the same order as TransferWriteFloat; a field added to one belongs
// in the other and in TransferReadFloat.
void PackedBitVector::TransferTypeTreeFloat(TypeTreeBuildTransfer& transfer, const char* name)
{
    transfer.BeginField(name, "PackedBitVector", this, 0);
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    TransferDataTypeTree(transfer, m_Data);
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
    transfer.EndField();
}

void PackedBitVector::TransferTypeTreeInt(TypeTreeBuildTransfer& transfer, const char* name)
{
    transfer.BeginField(name, "PackedBitVector", this, 0);
    transfer.Transfer(m_NumItems, "m_NumItems");
    TransferDataTypeTree(transfer, m_Data);
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
    transfer.EndField();
}

// The bit size is left out because it is fixed at 32; TransferReadQuaternion sets it again after
// reading.
void PackedBitVector::TransferWriteQuaternion(BinaryWriteTransfer& transfer)
{
    transfer.TransferBasicData(m_NumItems);
    WriteData(transfer, m_Data);
    transfer.Align();
}

void PackedBitVector::TransferReadQuaternion(BinaryReadTransfer& transfer)
{
    transfer.TransferBasicData(m_NumItems);
    ReadData(transfer, m_Data);
    transfer.Align();
    // Not stored: every packed quaternion takes 32 bits, which IsConsistent measures.
    m_BitSize = 32;
}

void PackedBitVector::TransferTypeTreeQuaternion(TypeTreeBuildTransfer& transfer, const char* name)
{
    transfer.BeginField(name, "PackedBitVector", this, 0);
    transfer.Transfer(m_NumItems, "m_NumItems");
    TransferDataTypeTree(transfer, m_Data);
    transfer.Align();
    transfer.EndField();
}

// ---------------------------------------------------------------------------------------
// CompressedMesh

void CompressedMesh::TransferWrite(BinaryWriteTransfer& transfer)
{
    // All eleven vectors are written even when empty, so the reader needs no flags: an item count
    // of 0 marks an absent stream.
    m_Vertices.TransferWriteFloat(transfer);
    m_UV.TransferWriteFloat(transfer);
    m_BindPoses.TransferWriteFloat(transfer);
    m_Normals.TransferWriteFloat(transfer);
    m_Tangents.TransferWriteFloat(transfer);
    m_Weights.TransferWriteInt(transfer);
    m_NormalSigns.TransferWriteInt(transfer);
    m_TangentSigns.TransferWriteInt(transfer);
    m_BoneIndices.TransferWriteInt(transfer);
    m_Triangles.TransferWriteInt(transfer);
    m_Colors.TransferWriteInt(transfer);
}

void CompressedMesh::TransferRead(BinaryReadTransfer& transfer)
{
    // Each vector's bytes may be aimed at the resource image by their place in the mesh.
    m_Vertices.TransferReadFloat(transfer, "m_CompressedMesh.m_Vertices.m_Data");
    // These strings are matched against resource-image requests, so they must follow the
    // serialized field names given in TransferTypeTree, whatever the members are called here.
    m_UV.TransferReadFloat(transfer, "m_CompressedMesh.m_UV.m_Data");
    m_BindPoses.TransferReadFloat(transfer, "m_CompressedMesh.m_BindPoses.m_Data");
    m_Normals.TransferReadFloat(transfer, "m_CompressedMesh.m_Normals.m_Data");
    m_Tangents.TransferReadFloat(transfer, "m_CompressedMesh.m_Tangents.m_Data");
    m_Weights.TransferReadInt(transfer, "m_CompressedMesh.m_Weights.m_Data");
    m_NormalSigns.TransferReadInt(transfer, "m_CompressedMesh.m_NormalSigns.m_Data");
    m_TangentSigns.TransferReadInt(transfer, "m_CompressedMesh.m_TangentSigns.m_Data");
    m_BoneIndices.TransferReadInt(transfer, "m_CompressedMesh.m_BoneIndices.m_Data");
    m_Triangles.TransferReadInt(transfer, "m_CompressedMesh.m_Triangles.m_Data");
    m_Colors.TransferReadInt(transfer, "m_CompressedMesh.m_Colors.m_Data");
}

void CompressedMesh::TransferTypeTree(TypeTreeBuildTransfer& transfer)
{
    m_Vertices.TransferTypeTreeFloat(transfer, "m_Vertices");
    m_UV.TransferTypeTreeFloat(transfer, "m_UV");
    m_BindPoses.TransferTypeTreeFloat(transfer, "m_BindPoses");
    m_Normals.TransferTypeTreeFloat(transfer, "m_Normals");
    m_Tangents.TransferTypeTreeFloat(transfer, "m_Tangents");
    m_Weights.TransferTypeTreeInt(transfer, "m_Weights");
    m_NormalSigns.TransferTypeTreeInt(transfer, "m_NormalSigns");
    m_TangentSigns.TransferTypeTreeInt(transfer, "m_TangentSigns");
    m_BoneIndices.TransferTypeTreeInt(transfer, "m_BoneIndices");
    m_Triangles.TransferTypeTreeInt(transfer, "m_Triangles");
    m_Colors.TransferTypeTreeInt(transfer, "m_Colors");
}

// Normals, tangents, colors, UVs and skin are packed only when the mesh has them; otherwise the
// vector in out keeps its earlier content. Pass a fresh record unless that is wanted.
void CompressMesh(CompressedMesh& out, Mesh& mesh, int level)
{
    const CompressionBits bits = BitsForLevel(level);
    const VertexData& vd = mesh.GetVertexData();
    const int n = static_cast<int>(vd.GetVertexCount());

    std::vector<float> positions = ChannelAsFloats(vd, kVertexChannelVertex, 3);
    if (!positions.empty())
        out.m_Vertices.PackFloats(positions.data(), 3, 12, n, bits.vertices, false);
    else
        out.m_Vertices.PackFloats(nullptr, 3, 12, 0, bits.vertices, false);

    // Indices survive exactly, at the width of the highest one: a mesh whose highest index is 999
    // uses 10 bits per index instead of 16.
    const std::vector<uint16_t> indices = mesh.GetIndices();
    out.m_Triangles.PackInts16(indices.data(), static_cast<int>(indices.size()));

    const bool hasUV0 = vd.HasChannel(kVertexChannelTexCoord0);
    const bool hasUV1 = vd.HasChannel(kVertexChannelTexCoord1);
    if (hasUV0)
    {
        std::vector<float> uv = ChannelAsFloats(vd, kVertexChannelTexCoord0, 2);
        if (hasUV1)
        {
            std::vector<float> uv1 = ChannelAsFloats(vd, kVertexChannelTexCoord1, 2);
            // The second set follows the whole first set in one stream and shares its range. For
            // 100 vertices that makes 400 items with UV1 starting at item 200; DecompressMesh
            // recognises two sets by that count alone.
            uv.insert(uv.end(), uv1.begin(), uv1.end());
            out.m_UV.PackFloats(uv.data(), 2, 8, 2 * n, bits.uv, true);
        }
        else
            out.m_UV.PackFloats(uv.data(), 2, 8, n, bits.uv, true);
    }
    else if (hasUV1)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped.");

    if (vd.HasChannel(kVertexChannelNormal))
    {
        // Only x and y are quantised; z is rebuilt from unit length, so just its sign is kept. The
        // 12-byte stride with 2 components steps over z.
        const std::vector<float> normals = ChannelAsFloats(vd, kVertexChannelNormal, 3);
        std::vector<uint32_t> signs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            signs[size_t(i)] = normals[size_t(i) * 3 + 2] > 0.0f ? 1u : 0u;
        out.m_Normals.PackFloats(normals.data(), 2, 12, n, bits.normals, false);
        out.m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vd.HasChannel(kVertexChannelTangent))
    {
        // Two signs per vertex, interleaved: z, then w. Only the sign of w is kept, so it restores
        // as 1 or -1.
        const std::vector<float> tangents = ChannelAsFloats(vd, kVertexChannelTangent, 4);
        std::vector<uint32_t> signs(static_cast<size_t>(n) * 2);
        for (int i = 0; i < n; ++i)
        {
            signs[size_t(i) * 2] = tangents[size_t(i) * 4 + 2] > 0.0f ? 1u : 0u;
            signs[size_t(i) * 2 + 1] = tangents[size_t(i) * 4 + 3] > 0.0f ? 1u : 0u;
        }
        out.m_Tangents.PackFloats(tangents.data(), 2, 16, n, bits.normals, false);
        out.m_TangentSigns.PackInts(signs.data(), 2 * n);
    }
    if (vd.HasChannel(kVertexChannelColor) && vd.GetDataPtr() != nullptr)
    {
        // Colors are kept exactly as 32-bit integers. One color with its top bit set is enough to
        // make the whole stream 32 bits wide.
        std::vector<uint32_t> colors(static_cast<size_t>(n));
        StrideIterator<uint32_t> it = vd.GetChannelIterator<uint32_t>(kVertexChannelColor);
        for (int i = 0; i < n; ++i)
            colors[size_t(i)] = it[size_t(i)];
        out.m_Colors.PackInts(colors.data(), n);
    }
    const auto& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        for (const BoneInfluence& b : skin)
        {
            // Index of the last influence with a weight, or 0 when there is none; it decides how
            // many entries this vertex stores.
            int g = 0;
            for (int k = 3; k >= 1; --k)
                if (b.weight[k] != 0.0f)
                {
                    g = k;
                    break;
                }
            // Weights are stored in 31sts and no influence count is kept: a vertex ends where its
            // sum reaches 31. Weights 0.5, 0.3, 0.2 become 15, 9, 6 with a sum of 30, and the
            // missing 1 goes to the last, giving 7.
            uint32_t sum = 0;
            for (int j = 0; j < 3 && j <= g && sum <= 30; ++j)
            {
                const float scaled = std::floor(31.0f * b.weight[j]);
                // A negative or NaN weight becomes 0 here, because casting it to an unsigned
                // integer is undefined.
                const uint32_t q = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(b.boneIndex[j]));
                sum += q;
            }
            // Rounding down leaves a shortfall; without this top-up the reader would not see 31
            // and would take the next vertex's weights as part of this one.
            if (g <= 2 && sum <= 30)
                weights.back() += 31 - sum;
            // The fourth weight is implied by the rest, so only its bone is stored: 0.4, 0.3, 0.2,
            // 0.1 store 12, 9, 6 and the reader derives 4. If the sum is already 31, the reader
            // stops earlier and expects no fourth bone.
            if (g == 3 && sum <= 30)
                bones.push_back(static_cast<uint32_t>(b.boneIndex[3]));
        }
        out.m_Weights.PackInts(weights.data(), static_cast<int>(weights.size()));
        out.m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
    }
}

void DecompressMesh(const CompressedMesh& in, Mesh& mesh)
{
    // Damage does not stop the restore: each part keeps what fits and raises this flag, which
    // leads to one message at the end.
    bool mismatch = false;
    // An empty vector is simply absent, not a mismatch; one that fails the checks is treated as
    // absent and also raises the flag.
    auto usable = [&](const PackedBitVector& v) {
        if (v.m_NumItems == 0)
            return false;
        // Items of 0 bits take no bytes, so their count is backed by nothing in the stream:
        // counts past any real mesh are damage, not data to allocate for.
        if (!v.IsConsistent() || v.m_NumItems > kMaxPackedItems)
        {
            mismatch = true;
            return false;
        }
        return true;
    };

    // Indices.
    std::vector<uint16_t> indices;
    if (usable(in.m_Triangles))
    {
        indices.resize(in.m_Triangles.m_NumItems);
        in.m_Triangles.UnpackInts16(indices.data());
    }
    MeshIndexBuffer& indexBuffer = const_cast<MeshIndexBuffer&>(mesh.GetIndexBuffer());
    // The index buffer is sized in bytes, 2 per index. Without a usable triangle stream it ends up
    // empty.
    indexBuffer.resize(indices.size() * 2);
    if (!indices.empty())
        memcpy(indexBuffer.data(), indices.data(), indexBuffer.size());

    const bool hasVertices = usable(in.m_Vertices);
    // The position stream alone defines the vertex count, and the other per-vertex streams are
    // measured against it. Without usable positions n is 0, and a trailing incomplete triple is
    // dropped.
    const uint32_t n = hasVertices ? in.m_Vertices.m_NumItems / 3 : 0;
    const bool hasNormals = usable(in.m_Normals);
    const bool hasUV = usable(in.m_UV);
    const bool hasTangents = usable(in.m_Tangents);
    const bool hasColors = usable(in.m_Colors);
    // The mask has to be complete before ResizeVertices, which receives it as the set of channels
    // to have; WriteChannel ignores a channel that is absent.
    uint32_t mask = 0;
    if (hasVertices)
        mask |= kVertexMaskVertex;
    if (hasNormals)
        mask |= kVertexMaskNormal;
    if (hasUV)
        mask |= kVertexMaskTexCoord0;
    // With 100 vertices, 200 items are one UV set and 400 are two.
    const bool twoUVSets = hasUV && uint64_t(in.m_UV.m_NumItems) == uint64_t(n) * 4;
    if (twoUVSets)
        mask |= kVertexMaskTexCoord1;
    // One pair per vertex, or two: any other count leaves pairs missing or unread.
    if (hasUV && !twoUVSets && uint64_t(in.m_UV.m_NumItems) != uint64_t(n) * 2)
        mismatch = true;
    if (hasTangents)
        mask |= kVertexMaskTangent;
    if (hasColors)
        mask |= kVertexMaskColor;

    // The packed form restores floats: the mesh keeps float channels.
    mesh.m_StreamCompression = 0;
    mesh.ResizeVertices(n, mask, mesh.GetStreamLayout(), GetVertexChannelLayout(kFloatChannelLayout));
    VertexData& vd = mesh.GetVertexData();

    if (hasVertices)
    {
        std::vector<float> positions(size_t(n) * 3);
        in.m_Vertices.UnpackFloats(positions.data(), 3, 12, 0, static_cast<int>(n));
        WriteChannel(vd, kVertexChannelVertex, positions.data(), 3, n);
    }
    if (hasUV)
    {
        // Zeroed first because UnpackFloats leaves entries without stored items alone: vertices
        // past a short stream get 0, 0.
        std::vector<float> uv(size_t(n) * 2);
        in.m_UV.UnpackFloats(uv.data(), 2, 8, 0, static_cast<int>(n));
        WriteChannel(vd, kVertexChannelTexCoord0, uv.data(), 2, n);
        if (mask & kVertexMaskTexCoord1)
        {
            // startItem counts floats, not pairs, so the second set begins at 2 * n. The buffer is
            // reused, as the first set has already been written to its channel.
            in.m_UV.UnpackFloats(uv.data(), 2, 8, static_cast<int>(2 * n), static_cast<int>(n));
            WriteChannel(vd, kVertexChannelTexCoord1, uv.data(), 2, n);
        }
    }
    if (usable(in.m_BindPoses))
    {
        auto& poses = mesh.GetBindPose();
        // One matrix is 16 floats, 64 bytes apart, so the unpack relies on Matrix4x4f being just
        // those floats. The count does not depend on n, and without a usable stream the mesh's
        // existing poses stay.
        const uint32_t count = in.m_BindPoses.m_NumItems / 16;
        poses.assign(count, Matrix4x4f().SetZero());
        in.m_BindPoses.UnpackFloats(reinterpret_cast<float*>(poses.data()), 16, 64, 0, static_cast<int>(count));
    }
    // Shared by normals and tangents: rebuilds unit vectors from stored x, y pairs and signs.
    // signStep is the number of signs per vertex, 1 or 2, and with 4 components the second sign
    // supplies w.
    auto restoreDirections = [&](const PackedBitVector& pairs, const PackedBitVector& signsVector, int signStep,
                                 int channel, int components) {
        // Rounded down to an even count, which matches the whole pairs that the -1 below asks for.
        std::vector<float> xy(pairs.m_NumItems - pairs.m_NumItems % 2);
        pairs.UnpackFloats(xy.data(), 2, 8, 0, -1);
        std::vector<uint32_t> signs;
        if (usable(signsVector))
        {
            signs.resize(signsVector.m_NumItems);
            signsVector.UnpackInts(signs.data());
        }
        uint32_t count = static_cast<uint32_t>(xy.size() / 2);
        // Absent signs leave the list empty, so for a stream with pairs this raises the flag and
        // the count below falls to 0: no direction is written with a guessed sign.
        if (count != n || signs.size() < size_t(count) * signStep)
            mismatch = true;
        // Never more directions than vertices, nor more than the signs cover.
        count = std::min<uint32_t>(count, n);
        count = std::min<uint32_t>(count, static_cast<uint32_t>(signs.size() / size_t(signStep)));
        std::vector<float> out(size_t(count) * components);
        for (uint32_t i = 0; i < count; ++i)
        {
            float x = xy[size_t(i) * 2], y = xy[size_t(i) * 2 + 1];
            // Squared z of a unit vector: x = 0.6, y = 0 leaves 0.64, so z is 0.8.
            const float s = 1.0f - x * x - y * y;
            float z;
            if (s >= 0.0f)
                z = std::sqrt(s);
            else
            {
                // Quantised x and y can come out longer than 1, which leaves no room for z. They
                // are scaled back to unit length: 0.8, 0.61 become about 0.795, 0.606.
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z = 0.0f;
            }
            // Matches the packing test z > 0, so a source z of exactly 0 is stored as 0 and takes
            // the negative side.
            if (signs[size_t(i) * signStep] == 0)
                z = -z;
            float* o = &out[size_t(i) * components];
            o[0] = x;
            o[1] = y;
            o[2] = z;
            if (components == 4)
                o[3] = signs[size_t(i) * signStep + 1] != 0 ? 1.0f : -1.0f;
        }
        WriteChannel(vd, channel, out.data(), components, count);
    };
    if (hasNormals)
        restoreDirections(in.m_Normals, in.m_NormalSigns, 1, kVertexChannelNormal, 3);
    if (hasTangents)
        restoreDirections(in.m_Tangents, in.m_TangentSigns, 2, kVertexChannelTangent, 4);
    if (hasColors && vd.GetDataPtr() != nullptr)
    {
        std::vector<uint32_t> colors(in.m_Colors.m_NumItems);
        in.m_Colors.UnpackInts(colors.data());
        if (colors.size() != n)
            mismatch = true;
        StrideIterator<uint32_t> it = vd.GetChannelIterator<uint32_t>(kVertexChannelColor);
        // Stops at the shorter of the two, so surplus colors are dropped and the vertices past a
        // short stream are not written here.
        for (size_t i = 0; i < colors.size() && i < n; ++i)
            it[i] = colors[i];
    }
    if (usable(in.m_Weights))
    {
        std::vector<uint32_t> weights(in.m_Weights.m_NumItems);
        in.m_Weights.UnpackInts(weights.data());
        std::vector<uint32_t> bones;
        if (usable(in.m_BoneIndices))
        {
            bones.resize(in.m_BoneIndices.m_NumItems);
            in.m_BoneIndices.UnpackInts(bones.data());
        }
        std::vector<BoneInfluence> skin(n);
        // Separate cursors into weights and bones: they drift apart by one for each vertex with a
        // fourth influence, which has a bone but no weight. As vertices are delimited only by
        // their sums, one wrong weight shifts all that follow.
        size_t w = 0, b = 0;
        uint32_t v = 0;
        for (; v < n && w < weights.size() && b < bones.size(); ++v)
        {
            BoneInfluence& influence = skin[v];
            uint32_t sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                // The streams ended inside a vertex; the influences already read for it are kept.
                if (w >= weights.size() || b >= bones.size())
                {
                    mismatch = true;
                    break;
                }
                const uint32_t weight = weights[w++];
                influence.weight[k] = static_cast<float>(double(weight) / 31.0);
                influence.boneIndex[k] = static_cast<int32_t>(bones[b++]);
                sum += weight;
                // A full sum ends the vertex, after one, two or three stored weights. It is tested
                // before the k == 2 case, so 31 - sum there cannot wrap below zero.
                if (sum >= 31)
                    break;
                // Three weights below 31 in total mean a fourth influence takes the rest: after
                // 12, 9, 6 it gets 4/31, and its bone is the next one in the bone stream.
                if (k == 2)
                {
                    influence.weight[3] = static_cast<float>(double(31 - sum) / 31.0);
                    if (b < bones.size())
                        influence.boneIndex[3] = static_cast<int32_t>(bones[b++]);
                    else
                        mismatch = true;
                    break;
                }
            }
        }
        // Both streams must run out exactly at the last vertex; leftovers or vertices without
        // influences mean the streams do not belong to this vertex count.
        if (v != n || w != weights.size() || b != bones.size())
            mismatch = true;
        // Reached only with a usable weight stream; otherwise the mesh keeps the skin it had.
        mesh.GetSkin() = skin;
    }
    if (mismatch)
        ErrorString(FormatString("Compressed mesh '%s' has streams that disagree with its vertex count; what does not fit is dropped.",
                                 mesh.GetName()));
}
