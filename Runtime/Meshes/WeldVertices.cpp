#include "Runtime/Meshes/WeldVertices.h"

#include <cstring>

namespace
{
uint32_t WeldBitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bit is cleared, so 0.0 and -0.0 (which compare equal) land in one bucket:
// every -0.0 term only ever adds a multiple of the sign bit.
uint32_t WeldHashOf(const Vector3f& v)
{
    const uint32_t key = (WeldBitsOf(v.x) + 11u * WeldBitsOf(v.y) - 17u * WeldBitsOf(v.z)) & 0x7FFFFFFFu;
    return key ^ (key >> 12) ^ (key >> 22);
}
} // namespace

bool WeldVertices(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices, std::vector<int>& remap)
{
    const size_t count = vertices.size();
    remap.assign(count, 0);
    size_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount <<= 1;
    const uint32_t mask = static_cast<uint32_t>(bucketCount - 1);
    std::vector<int> heads(bucketCount, -1);
    std::vector<int> next(count, -1);

    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f position = vertices[i];
        const uint32_t bucket = WeldHashOf(position) & mask;
        int found = -1;
        for (int at = heads[bucket]; at != -1; at = next[at])
        {
            const Vector3f& other = vertices[static_cast<size_t>(at)];
            if (other.x == position.x && other.y == position.y && other.z == position.z)
            {
                found = at;
                break;
            }
        }
        if (found != -1)
        {
            remap[i] = found;
            continue;
        }
        // Kept: moved down to the next free slot (never above i, so nothing unread is lost).
        vertices[kept] = position;
        remap[i] = static_cast<int>(kept);
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<int>(kept);
        ++kept;
    }

    if (kept == count)
        return false;
    vertices.resize(kept);
    for (uint16_t& index : indices)
    {
        // An index past the vertex list cannot be remapped; it is left as it was.
        if (index < count)
            index = static_cast<uint16_t>(remap[index]);
    }
    return true;
}
