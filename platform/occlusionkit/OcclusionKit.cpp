/*
 * Parses a visibility blob into a DataSet, writes such blobs, and answers two culling questions:
 * which static objects a camera position may see, and which shadow casters matter to given
 * receivers. Load reads through a bounds-checked cursor and hands the data set over only when the
 * whole blob fits. Encode writes the same layout field by field, so the two must change together.
 * QueryVisible works on the loaded bit words, while QueryShadowCasters needs no data set and
 * compares boxes alone.
 */
#include "platform/occlusionkit/OcclusionKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace occlusionkit
{
namespace
{
// Cursor over bytes it does not own. m_Offset never passes m_Size, so the remaining length cannot
// wrap, and a refused read leaves the cursor where it was.
class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    bool Read(void* out, size_t count)
    {
        // Compares with what is left instead of adding count to the offset, a sum that could
        // overflow.
        if (count > m_Size - m_Offset)
            return false;
        std::memcpy(out, m_Bytes + m_Offset, count);
        m_Offset += count;
        return true;
    }
    bool ReadU32(uint32_t& out) { return Read(&out, 4); }
    // n words, refused before allocating when the blob cannot hold them.
    bool ReadWords(std::vector<uint32_t>& out, uint64_t n)
    {
        // The largest n asked for is below 2^59 (2^27 words times a 32-bit portal count), so n * 4
        // stays within 64 bits.
        if (n * 4 > m_Size - m_Offset)
            return false;
        out.resize(static_cast<size_t>(n));
        return n == 0 || Read(out.data(), static_cast<size_t>(n) * 4);
    }
    bool AtEnd() const { return m_Offset == m_Size; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Offset = 0;
};
} // namespace

LoadResult Load(const uint8_t* bytes, size_t size, std::unique_ptr<DataSet>& out)
{
    out.reset();
    // The eight bytes required here are what lets the magic and version reads below go unchecked.
    if (bytes == nullptr || size < 8)
        return kInvalid;
    Reader reader(bytes, size);
    char magic[4];
    uint32_t version = 0;
    reader.Read(magic, 4);
    reader.ReadU32(version);
    if (std::memcmp(magic, "OCKT", 4) != 0)
        return kInvalid;
    if (version != kCurrentVersion && version != kVersionWithoutOccluders)
        return kOutdated;
    std::unique_ptr<DataSet> data(new DataSet());
    uint32_t staticCount = 0;
    uint32_t portalCount = 0;
    uint32_t cellCount = 0;
    if (!reader.ReadU32(staticCount) || !reader.ReadWords(data->m_ObjectIndices, staticCount) ||
        !reader.ReadU32(portalCount) || !reader.ReadWords(data->m_PortalIndices, portalCount) ||
        !reader.ReadU32(cellCount))
        return kInvalid;
    // One bit per static object, rounded up to whole words: 33 objects take 2. Widening first
    // keeps a count near 2^32 from wrapping.
    const uint64_t words = (static_cast<uint64_t>(staticCount) + 31) / 32;
    // Two corners, one row of visible bits and one row per portal. With 40 objects and 3 portals,
    // words is 2 and a cell takes 24 + 4 * 2 * 4 = 56 bytes.
    const uint64_t cellSize = 24 + 4 * words * (1 + static_cast<uint64_t>(portalCount));
    // Tested before the resize, so that a short blob cannot ask for a huge array of cells.
    if (cellCount * cellSize > size)
        return kInvalid;
    data->m_Cells.resize(cellCount);
    for (DataSet::Cell& cell : data->m_Cells)
    {
        if (!reader.Read(cell.minimum, 12) || !reader.Read(cell.maximum, 12) ||
            !reader.ReadWords(cell.visible, words) || !reader.ReadWords(cell.behindPortal, words * portalCount))
            return kInvalid;
    }
    if (version >= kCurrentVersion)
    {
        uint32_t occluderCount = 0;
        if (!reader.ReadU32(occluderCount) || occluderCount > size / 24)
            return kInvalid;
        data->m_Occluders.resize(occluderCount);
        for (Box& box : data->m_Occluders)
        {
            if (!reader.Read(box.minimum, 12) || !reader.Read(box.maximum, 12))
                return kInvalid;
            // NaN, infinite or inverted corners refuse the whole blob; a flat box with equal
            // corners passes.
            for (int axis = 0; axis < 3; ++axis)
                if (!std::isfinite(box.minimum[axis]) || !std::isfinite(box.maximum[axis]) ||
                    box.minimum[axis] > box.maximum[axis])
                    return kInvalid;
        }
    }
    // Bytes left over mean the counts and the length disagree, so the blob is refused even though
    // every field could be read.
    if (!reader.AtEnd())
        return kInvalid;
    data->m_Bytes.assign(bytes, bytes + size);
    // The only place out is filled, so each earlier return leaves it empty.
    out = std::move(data);
    return kLoaded;
}

namespace
{
// Low byte first whatever the machine: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBox(std::vector<uint8_t>& out, const Box& box)
{
    for (const float* corner : {box.minimum, box.maximum})
        for (int axis = 0; axis < 3; ++axis)
        {
            uint32_t bits;
            std::memcpy(&bits, &corner[axis], 4);
            PutU32(out, bits);
        }
}

// Packs positions into one row of bits: position 37 of 40 sets bit 5 of word 1. Repeated positions
// merge.
void PutBits(std::vector<uint8_t>& out, const std::vector<int32_t>& positions, size_t objectCount)
{
    std::vector<uint32_t> words((objectCount + 31) / 32, 0u);
    for (int32_t position : positions)
        if (position >= 0 && static_cast<size_t>(position) < objectCount)
            words[static_cast<size_t>(position) / 32] |= 1u << (position % 32);
    for (uint32_t word : words)
        PutU32(out, word);
}
} // namespace

std::vector<uint8_t> Encode(const DataDescription& description)
{
    std::vector<uint8_t> out = {'O', 'C', 'K', 'T'};
    PutU32(out, kCurrentVersion);
    const size_t objectCount = description.staticObjectIndices.size();
    PutU32(out, static_cast<uint32_t>(objectCount));
    for (uint32_t index : description.staticObjectIndices)
        PutU32(out, index);
    PutU32(out, static_cast<uint32_t>(description.portalObjectIndices.size()));
    for (uint32_t index : description.portalObjectIndices)
        PutU32(out, index);
    PutU32(out, static_cast<uint32_t>(description.cells.size()));
    for (const CellDescription& cell : description.cells)
    {
        PutBox(out, cell.bounds);
        PutBits(out, cell.visible, objectCount);
        // Load expects one row per portal, so a missing list becomes a row of zeros and surplus
        // lists are not written.
        for (size_t portal = 0; portal < description.portalObjectIndices.size(); ++portal)
            PutBits(out, portal < cell.behindPortal.size() ? cell.behindPortal[portal] : std::vector<int32_t>(),
                    objectCount);
    }
    PutU32(out, static_cast<uint32_t>(description.occluders.size()));
    for (const Box& box : description.occluders)
        PutBox(out, box);
    return out;
}

// The first cell holding the position decides. Cell faces count as inside, so on a shared face the
// order of the cells matters. A result of 0 may still come with an empty list.
int DataSet::QueryVisible(const float position[3], const uint8_t* gateOpen, std::vector<int32_t>& out) const
{
    out.clear();
    for (const Cell& cell : m_Cells)
    {
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis)
            inside = inside && position[axis] >= cell.minimum[axis] && position[axis] <= cell.maximum[axis];
        if (!inside)
            continue;
        const size_t words = cell.visible.size();
        std::vector<uint32_t> visible = cell.visible;
        // Portal p's row starts at p * words. A closed gate clears its row's bits from the copy:
        // visible 0111 with row 0100 leaves 0011.
        for (size_t portal = 0; portal < m_PortalIndices.size(); ++portal)
            if (gateOpen != nullptr && gateOpen[portal] == 0)
                for (size_t w = 0; w < words; ++w)
                    visible[w] &= ~cell.behindPortal[portal * words + w];
        for (int i = 0; i < GetStaticObjectCount(); ++i)
            if ((visible[static_cast<size_t>(i) / 32] >> (i % 32)) & 1u)
                out.push_back(i);
        return 0;
    }
    return kErrorOutsideData;
}
namespace
{
// Whether the ray from the origin along direction (t >= 0) meets the box: the slab test.
bool RayMeetsBox(const float direction[3], const float minimum[3], const float maximum[3])
{
    // Starting at zero keeps hits behind the origin from counting.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(minimum[axis] <= maximum[axis]))
            return false;
        // Dividing by zero could give NaN here, so a direction without this component only needs
        // the origin to lie between the two planes.
        if (direction[axis] == 0.0f)
        {
            if (minimum[axis] > 0.0f || maximum[axis] < 0.0f)
                return false;
            continue;
        }
        // For direction 2 and planes 4 and 6 the ray is inside from 2 to 3; a negative direction
        // gives them in reverse, hence the swap.
        float near = minimum[axis] / direction[axis];
        float far = maximum[axis] / direction[axis];
        if (near > far)
            std::swap(near, far);
        enter = std::max(enter, near);
        leave = std::min(leave, far);
        if (enter > leave)
            return false;
    }
    return true;
}
} // namespace

void QueryShadowCasters(const Box* casters, size_t casterCount, const Box* receivers, size_t receiverCount,
                        const float lightDirection[3], std::vector<int32_t>& out)
{
    out.clear();
    for (size_t c = 0; c < casterCount; ++c)
    {
        for (size_t r = 0; r < receiverCount; ++r)
        {
            // The caster swept along the direction meets the receiver when the ray from the
            // origin meets the receiver's box less the caster's (the Minkowski difference).
            float minimum[3], maximum[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                // A caster over 0..1 and a receiver over 5..6 give 4..6: the distances the caster
                // can travel on this axis while touching the receiver.
                minimum[axis] = receivers[r].minimum[axis] - casters[c].maximum[axis];
                maximum[axis] = receivers[r].maximum[axis] - casters[c].minimum[axis];
            }
            if (RayMeetsBox(lightDirection, minimum, maximum))
            {
                out.push_back(static_cast<int32_t>(c));
                // One receiver is enough, and stopping here lists each caster once.
                break;
            }
        }
    }
}
} // namespace occlusionkit
