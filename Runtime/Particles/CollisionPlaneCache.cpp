/*
 * Reduces a position and a direction to one 64-bit key and keeps collision results under it. The
 * position is divided into grid cells, the three cell numbers are hashed, and the direction's face
 * is mixed into the lowest bits. Store and Find both build their key through ComputeKey, so an
 * entry is found again only when both are given the same voxelSize.
 */
#include "Runtime/Particles/CollisionPlaneCache.h"

#include <cmath>
#include <cstring>

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);

    const size_t words = length / 8;
    for (size_t i = 0; i < words; ++i)
    {
        // Built byte by byte from the top so the word reads as little-endian on any host, and
        // unaligned data is no problem.
        uint64_t k = 0;
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | bytes[i * 8 + b];
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const unsigned char* tail = bytes + words * 8;
    const size_t rest = length & 7;
    if (rest)
    {
        // The remaining 1 to 7 bytes go in at their little-endian places: a 12-byte cell has one
        // full word and a tail shifted by 24, 16, 8 and 0.
        for (size_t b = rest; b-- > 0;)
            h ^= static_cast<uint64_t>(tail[b]) << (8 * b);
        h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
// Out-of-range and not-a-number cells all land on the lowest integer, as the hardware
// conversion does, instead of being undefined.
int32_t CellCoordinate(float value)
{
    // Floor, not truncation: -0.5 gives cell -1, so the cells on either side of zero stay apart.
    const double f = std::floor(static_cast<double>(value));
    // Written as a negated range test because NaN fails both comparisons and so lands here too.
    if (!(f >= -2147483648.0 && f < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

void PutLittleEndian(unsigned char* out, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t CellHash(int32_t x, int32_t y, int32_t z)
{
    unsigned char bytes[12];
    PutLittleEndian(bytes, x);
    PutLittleEndian(bytes + 4, y);
    PutLittleEndian(bytes + 8, z);
    return MurmurHash64A(bytes, sizeof(bytes), CollisionPlaneCache::kSeed);
}
}

uint64_t CollisionPlaneCache::EmptyKey()
{
    // No position reaches this cell: the largest float below 2^31 is 2147483520.
    return CellHash(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
}

int CollisionPlaneCache::DirectionFace(const Vector3f& direction)
{
    const float ax = std::fabs(direction.x);
    const float ay = std::fabs(direction.y);
    const float az = std::fabs(direction.z);
    // Ties go to x, then y: (1, 1, 0) gives 0. A zero direction passes this test and gives 1.
    if (ay <= ax && az <= ax)
        return direction.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return direction.y > 0.0f ? 2 : 3;
    return direction.z > 0.0f ? 4 : 5;
}

uint64_t CollisionPlaneCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    // Cells are four times as tall as they are wide.
    const int32_t x = CellCoordinate(position.x / voxelSize);
    const int32_t y = CellCoordinate(position.y / (4.0f * voxelSize));
    const int32_t z = CellCoordinate(position.z / voxelSize);
    // With voxelSize 1, (2.5, 9, -0.5) is cell (2, 2, -1). The face, 0 to 5, changes only the low
    // three bits, so the faces of a cell share a bucket hash and differ by key comparison.
    return CellHash(x, y, z) ^ static_cast<uint64_t>(DirectionFace(direction));
}

CollisionPlaneCache::CollisionPlaneCache()
{
    m_Map.set_empty_key(EmptyKey());
}

bool CollisionPlaneCache::Store(const Vector3f& position, const Vector3f& direction,
                                const CollisionPlaneCacheRecord& record, int32_t first, int32_t second,
                                float voxelSize)
{
    const Entry entry = {record, first, second};
    std::pair<Map::iterator, bool> result = m_Map.insert(ComputeKey(position, direction, voxelSize), entry);
    if (result.first == m_Map.end())
        return false;
    // The insert leaves an entry already under the key as it was, so it is overwritten here.
    if (!result.second)
        result.first->second = entry;
    return true;
}

bool CollisionPlaneCache::Find(const Vector3f& position, const Vector3f& direction, float voxelSize,
                               CollisionPlaneCacheRecord& record, int32_t& first, int32_t& second) const
{
    Map::const_iterator it = m_Map.find(ComputeKey(position, direction, voxelSize));
    if (it == m_Map.end())
        return false;
    record = it->second.record;
    first = it->second.first;
    second = it->second.second;
    return true;
}
