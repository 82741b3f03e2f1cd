// The small structures of the crowd update: each member's cache of nearby walls, the hashed
// grid of neighbour candidates, and the set of polygon handles a member has visited.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Crowd.h"

namespace
{
// Cell used when a size has no finite inverse (every member still with radius 0, or a size
// that is not a number), so that cell coordinates stay finite.
const float kFallbackGridCell = 0.1f;

// A size of 0.5 gives 2, and a size of 0 gives the fallback of 10. The size > 0 test also turns
// away negatives and NaN; the finite test catches sizes so tiny that the division overflows.
float InverseCellSize(float size)
{
    const float inverse = 1.0f / size;
    return size > 0.0f && std::isfinite(inverse) ? inverse : 1.0f / kFallbackGridCell;
}
}

// Wall cache --------------------------------------------------------------------------------

void nmWallCache::reset()
{
    nmVset(centre, FLT_MAX, FLT_MAX, FLT_MAX);
    count = 0;
}

void nmWallCache::insertSegment(const float* segment, float distance)
{
    // Handles appending, and also drops a segment that is no nearer than the last one of a full
    // cache. Beyond this branch, a full cache has a farther entry to give up.
    if (count > 0 && distance >= segments[count - 1].distance)
    {
        if (count >= 8)
            return;
        Segment& s = segments[count++];
        nmVcopy(s.p, segment);
        nmVcopy(s.q, segment + 3);
        s.distance = distance;
        return;
    }
    int i = 0;
    while (i < count && segments[i].distance < distance)
        i++;
    // A full cache leaves its last entry out of the shift, so it is overwritten. With count 8 and
    // i = 5, tail is 2: entries 5 and 6 move to 6 and 7, and the old 7 is lost.
    const int tail = count - i - (count >= 8 ? 1 : 0);
    // Runs from the back so that no entry is overwritten before it has moved.
    for (int k = tail - 1; k >= 0; --k)
        segments[i + 1 + k] = segments[i + k];
    Segment& s = segments[i];
    nmVcopy(s.p, segment);
    nmVcopy(s.q, segment + 3);
    s.distance = distance;
    if (count < 8)
        count++;
}

// Rebuilds the cache around position: collects up to 16 polygons near ref and offers their walls
// to insertSegment(), which keeps the nearest eight. A ref of 0 gives no polygon to start from, so
// the cache is emptied instead.
void nmWallCache::refresh(nmPolyHandle ref, const float* position, float range, const nmNavMeshQuery* query,
                          const nmQueryFilter* filter)
{
    if (ref == 0)
    {
        reset();
        return;
    }
    nmVcopy(centre, position);
    // Old distances were measured from the former centre and must not mix with new ones.
    count = 0;
    nmPolyHandle polys[16];
    int npolys = 0;
    query->collectNearbyPolygons(ref, position, filter, polys, nullptr, &npolys, 16, range);
    const float range2 = range * range;
    for (int j = 0; j < npolys; ++j)
    {
        float segs[18 * 6];
        nmPolyHandle refs[18];
        int nsegs = 0;
        query->polygonWallSegments(polys[j], filter, segs, refs, &nsegs, 18);
        for (int k = 0; k < nsegs; ++k)
        {
            const float* s = &segs[k * 6];
            // An edge that leads to a polygon the filter admits is an opening, not a wall. Edges
            // with no neighbour, or with a refused one, stay.
            if (refs[k] != 0 && query->admits(refs[k], filter))
                continue;
            float t;
            const float d = nmPointSegmentDistSqr2D(centre, s, s + 3, t);
            if (d > range2)
                continue;
            insertSegment(s, d);
        }
    }
}

// Neighbour grid ----------------------------------------------------------------------------

nmNeighbourGrid::~nmNeighbourGrid()
{
    nmFreeNav(m_items);
    nmFreeNav(m_buckets);
}

bool nmNeighbourGrid::init(int maxItems)
{
    // Entry indices are 16 bits wide and 0xFFFF ends a chain. A pool of 65535 uses indices 0 to
    // 65534, so none equals the marker.
    maxItems = std::max(1, std::min(maxItems, 0xFFFF));
    // CellHash() masks with the bucket count minus 1, which needs a power of two: 100 items give
    // 128 buckets and the mask 127.
    const int buckets = static_cast<int>(nmNextPow2(static_cast<uint32_t>(maxItems)));
    Item* items = static_cast<Item*>(nmReallocNav(m_items, sizeof(Item) * maxItems));
    if (items == nullptr)
        return false;
    // Stored before the next allocation, because the block may have moved and the old pointer must
    // not survive a failure below.
    m_items = items;
    uint16_t* heads = static_cast<uint16_t*>(nmReallocNav(m_buckets, sizeof(uint16_t) * buckets));
    if (heads == nullptr)
        return false;
    m_buckets = heads;
    m_maxItems = maxItems;
    m_bucketCount = buckets;
    clear(1.0f, 1.0f);
    return true;
}

void nmNeighbourGrid::clear(float cellSizeX, float cellSizeZ)
{
    // Two 0xFF bytes make 0xFFFF, the end marker, so each bucket becomes an empty chain.
    if (m_buckets != nullptr)
        std::memset(m_buckets, 0xFF, sizeof(uint16_t) * m_bucketCount);
    m_itemCount = 0;
    m_bounds[0] = 0xFFFF;
    m_bounds[1] = 0xFFFF;
    m_bounds[2] = -0xFFFF;
    m_bounds[3] = -0xFFFF;
    // The cell size changes only while the grid is empty, since stored cell coordinates depend on
    // it.
    m_invX = InverseCellSize(cellSizeX);
    m_invZ = InverseCellSize(cellSizeZ);
}

namespace
{
// Rounds down, not towards zero: with inv = 2, v = -0.3 lands in cell -1 and not in cell 0.
inline int CellCoord(float v, float inv)
{
    const float c = std::floor(v * inv);
    // Cells are kept in 16 bits.
    return static_cast<int>(nmClampf(c, -32767.0f, 32767.0f));
}
// Negative cells wrap to unsigned, which keeps the products well defined.
inline uint32_t CellHash(int x, int y, int buckets)
{
    return (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) &
           static_cast<uint32_t>(buckets - 1);
}
}

void nmNeighbourGrid::addItem(uint16_t id, float minx, float minz, float maxx, float maxz)
{
    const int x0 = CellCoord(minx, m_invX), z0 = CellCoord(minz, m_invZ);
    const int x1 = CellCoord(maxx, m_invX), z1 = CellCoord(maxz, m_invZ);
    m_bounds[0] = std::min(m_bounds[0], x0);
    m_bounds[1] = std::min(m_bounds[1], z0);
    m_bounds[2] = std::max(m_bounds[2], x1);
    m_bounds[3] = std::max(m_bounds[3], z1);
    for (int z = z0; z <= z1; ++z)
    {
        for (int x = x0; x <= x1; ++x)
        {
            // When the pool is full the remaining cells are skipped without a sign, so the item
            // can be found only through the cells already written.
            if (m_itemCount >= m_maxItems)
                return;
            const uint32_t h = CellHash(x, z, m_bucketCount);
            const uint16_t idx = static_cast<uint16_t>(m_itemCount++);
            // Takes the former head as its next entry before it becomes the head itself.
            m_items[idx] = {id, m_buckets[h], static_cast<int16_t>(x), static_cast<int16_t>(z)};
            m_buckets[h] = idx;
        }
    }
}

// Writes each id once and returns how many, at most maxIds. The match is by cell, so an id can
// come back although its box does not touch the queried one.
int nmNeighbourGrid::queryItems(float minx, float minz, float maxx, float maxz, uint16_t* ids, int maxIds,
                                int direction) const
{
    int x0 = CellCoord(minx, m_invX), z0 = CellCoord(minz, m_invZ);
    int x1 = CellCoord(maxx, m_invX), z1 = CellCoord(maxz, m_invZ);
    // Trimming to the used cells saves walking empty ones. On an empty grid it makes x0 exceed x1,
    // so the buckets are not touched.
    x0 = std::max(x0, m_bounds[0]);
    z0 = std::max(z0, m_bounds[1]);
    x1 = std::min(x1, m_bounds[2]);
    z1 = std::min(z1, m_bounds[3]);
    int n = 0;
    if (x0 > x1 || z0 > z1)
        return 0;
    // One cell holds an id once, provided it was added once since clear(), so this path needs no
    // duplicate check.
    if (x0 == x1 && z0 == z1)
    {
        for (uint16_t i = m_buckets[CellHash(x0, z0, m_bucketCount)]; i != 0xFFFF && n < maxIds; i = m_items[i].next)
        {
            if (m_items[i].x == x0 && m_items[i].y == z0)
                ids[n++] = m_items[i].id;
        }
        return n;
    }
    // Bit 1 of direction reverses z and bit 0 reverses x, which decides who gets in when ids fills
    // up: direction 3 starts at x1, z1. The end values lie one step past the last cell, as the
    // loops test with !=.
    const int zs = (direction & 2) ? z1 : z0, ze = (direction & 2) ? z0 - 1 : z1 + 1, zd = (direction & 2) ? -1 : 1;
    const int xs = (direction & 1) ? x1 : x0, xe = (direction & 1) ? x0 - 1 : x1 + 1, xd = (direction & 1) ? -1 : 1;
    for (int z = zs; z != ze; z += zd)
    {
        for (int x = xs; x != xe; x += xd)
        {
            // Only ids from earlier cells can repeat, so the search below stops at this count.
            const int before = n;
            for (uint16_t i = m_buckets[CellHash(x, z, m_bucketCount)]; i != 0xFFFF; i = m_items[i].next)
            {
                if (m_items[i].x != x || m_items[i].y != z)
                    continue;
                bool seen = false;
                for (int k = 0; k < before && !seen; ++k)
                    seen = ids[k] == m_items[i].id;
                if (seen)
                    continue;
                if (n >= maxIds)
                    return n;
                ids[n++] = m_items[i].id;
            }
        }
    }
    return n;
}

// Handle set ---------------------------------------------------------------------------------

bool nmHandleSet::reserve(int capacity)
{
    if (capacity <= m_capacity)
        return true;
    nmPolyHandle* grown = static_cast<nmPolyHandle*>(nmReallocNav(m_items, sizeof(nmPolyHandle) * capacity));
    if (grown == nullptr)
        return false;
    m_items = grown;
    m_capacity = capacity;
    return true;
}

bool nmHandleSet::contains(nmPolyHandle h) const
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_items[i] == h)
            return true;
    }
    return false;
}

void nmHandleSet::insert(nmPolyHandle h)
{
    // A full set drops the handle silently, so reserve() must cover the largest count beforehand.
    if (contains(h) || m_count >= m_capacity)
        return;
    m_items[m_count++] = h;
}

void nmHandleSet::erase(nmPolyHandle h)
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_items[i] == h)
        {
            // The last handle fills the gap, so order is not kept: erasing 7 from 7, 8, 9 leaves
            // 9, 8. One match is enough, as insert() lets in no duplicates.
            m_items[i] = m_items[--m_count];
            return;
        }
    }
}
