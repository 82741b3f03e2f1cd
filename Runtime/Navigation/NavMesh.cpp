/*
 * Keeps a navigation mesh as tiles in a fixed array of slots, finds them by cell through a hash
 * table, and links their polygons into a graph. Loading checks a data block, uses it in place, and
 * links it inside, to tiles in the same cell and to the eight cells around it; unloading takes the
 * neighbours' links out again. Handles pack a slot's salt, the slot number and a polygon index,
 * and the salt changes on unload so that old handles stop resolving. A tile's next pointer serves
 * both the free list and the hash chain, so a slot must leave one before it joins the other. Box
 * queries gather polygons through a bounds tree or by testing each polygon.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
// Upper limit on the tiles read from one cell; tilesAtCell leaves out any beyond it, so they would
// not be linked.
const int kMaxNeighbourTiles = 32;

// Sides count around the cell from 0 to 7, so the opposite is four steps on: 1 gives 5 and 6 gives
// 2.
inline int OppositeSide(int side) { return (side + 4) & 7; }

// The cell next to (x, y) on a side; false when it would lie past the 32-bit grid, where a
// tile has no neighbour.
bool NeighbourCell(int side, int& x, int& y)
{
    // Even sides are the straight neighbours (0 is +x, 2 is +y, 4 is -x, 6 is -y) and odd sides
    // the diagonals. Any other side leaves the cell unchanged and succeeds.
    static const int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    if (side < 0 || side > 7)
        return true;
    const int64_t nx = int64_t(x) + kStepX[side];
    const int64_t ny = int64_t(y) + kStepY[side];
    if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX)
        return false;
    x = static_cast<int>(nx);
    y = static_cast<int>(ny);
    return true;
}

// Batches polygons of one tile for a callback, 32 at a time.
struct PolyBatch
{
    nmQueryCallback* callback;
    const nmMeshTile* tile;
    nmPolyHandle refs[32];
    const nmTilePoly* polys[32];
    int count = 0;

    void add(nmPolyHandle ref, const nmTilePoly* poly)
    {
        // A full batch is handed over before the next polygon is stored. The last batch is
        // delivered by flush alone, so whoever fills a batch must call it at the end.
        if (count == 32)
        {
            callback->process(tile, refs, polys, count);
            count = 0;
        }
        refs[count] = ref;
        polys[count] = poly;
        ++count;
    }
    void flush()
    {
        if (count > 0)
            callback->process(tile, refs, polys, count);
        count = 0;
    }
};

// Keeps the polygon whose surface lies nearest to center in three dimensions. The first found wins
// a tie, and without candidates the handle stays 0 and the point (0, 0, 0).
struct NearestInTile : nmQueryCallback
{
    const nmNavMesh* mesh;
    const float* center;
    nmPolyHandle nearestRef = 0;
    float nearestDistSqr = FLT_MAX;
    float nearestPoint[3] = {0, 0, 0};

    void process(const nmMeshTile* tile, const nmPolyHandle* refs, const nmTilePoly* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            mesh->closestPointInTile(tile, polys[i], center, closest);
            const float d = nmVdistSqr(center, closest);
            if (d < nearestDistSqr)
            {
                nearestDistSqr = d;
                nearestRef = refs[i];
                nmVcopy(nearestPoint, closest);
            }
        }
    }
};

// Flattens a border edge to two numbers per end, the position along the border and the height,
// with the lower position first. On side 0, ends at z 5, height 1 and z 2, height 3 give bmin (2,
// 3) and bmax (5, 1). Diagonal sides give zeros, which SlabsOverlap turns down.
void SlabEndPoints(const float* va, const float* vb, float* bmin, float* bmax, int side)
{
    if (side == 0 || side == 4)
    {
        if (va[2] < vb[2])
        {
            bmin[0] = va[2]; bmin[1] = va[1];
            bmax[0] = vb[2]; bmax[1] = vb[1];
        }
        else
        {
            bmin[0] = vb[2]; bmin[1] = vb[1];
            bmax[0] = va[2]; bmax[1] = va[1];
        }
    }
    else if (side == 2 || side == 6)
    {
        if (va[0] < vb[0])
        {
            bmin[0] = va[0]; bmin[1] = va[1];
            bmax[0] = vb[0]; bmax[1] = vb[1];
        }
        else
        {
            bmin[0] = vb[0]; bmin[1] = vb[1];
            bmax[0] = va[0]; bmax[1] = va[1];
        }
    }
    else
    {
        bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
    }
}

// The coordinate across the border: two edges can meet only if it is nearly equal for both.
float SlabCoord(const float* v, int side)
{
    if (side == 0 || side == 4)
        return v[0];
    if (side == 2 || side == 6)
        return v[2];
    return 0.0f;
}

// Tells whether two flattened edges share a stretch of the border at heights close enough to step
// across. Both are shortened by px at each end, so edges that merely touch do not count: 0 to 2
// and 2 to 4 leave 2.01 to 1.99.
bool SlabsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    const float minx = std::max(amin[0] + px, bmin[0] + px);
    const float maxx = std::min(amax[0] - px, bmax[0] - px);
    if (minx > maxx)
        return false;
    // Each edge becomes a line, height = slope * position + offset, and is evaluated at both ends
    // of the shared stretch.
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float aminy = ad * minx + ak;
    const float amaxy = ad * maxx + ak;
    const float bminy = bd * minx + bk;
    const float bmaxy = bd * maxx + bk;
    const float dmin = bminy - aminy;
    const float dmax = bmaxy - amaxy;
    // Differences of opposite sign mean the lines cross within the stretch, so at some point the
    // heights are equal.
    if (dmin * dmax < 0)
        return true;
    // Otherwise one end of the stretch must be within twice py: with 0.5, a height difference of
    // up to 1 passes. Comparing squares does away with the sign.
    const float thr = (py * 2) * (py * 2);
    return dmin * dmin <= thr || dmax * dmax <= thr;
}

// Boxes that touch count as overlapping, here and in the float version below.
inline bool OverlapQuantBounds(const uint16_t* amin, const uint16_t* amax, const uint16_t* bmin, const uint16_t* bmax)
{
    bool overlap = true;
    overlap = (amin[0] > bmax[0] || amax[0] < bmin[0]) ? false : overlap;
    overlap = (amin[1] > bmax[1] || amax[1] < bmin[1]) ? false : overlap;
    overlap = (amin[2] > bmax[2] || amax[2] < bmin[2]) ? false : overlap;
    return overlap;
}

inline bool OverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    bool overlap = true;
    overlap = (amin[0] > bmax[0] || amax[0] < bmin[0]) ? false : overlap;
    overlap = (amin[1] > bmax[1] || amax[1] < bmin[1]) ? false : overlap;
    overlap = (amin[2] > bmax[2] || amax[2] < bmin[2]) ? false : overlap;
    return overlap;
}

// Byte offsets of the arrays of a tile block, and its total size (64-bit so that bad counts cannot wrap).
struct TileLayout
{
    uint64_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMesh, end;
};

// The arrays follow the header in this order without gaps. LoadTileData casts pointers at these
// offsets, so the sizes here must match the record types. Counts must be checked for sign first: a
// negative one would turn into a huge unsigned number.
TileLayout LayoutOf(const nmTileHeader& h)
{
    TileLayout l;
    uint64_t p = sizeof(nmTileHeader);
    l.verts = p; p += 12ull * static_cast<uint64_t>(h.vertCount);
    l.polys = p; p += 36ull * static_cast<uint64_t>(h.polyCount);
    l.links = p; p += 12ull * static_cast<uint64_t>(h.maxLinkCount);
    l.detailMeshes = p; p += 12ull * static_cast<uint64_t>(h.detailMeshCount);
    l.detailVerts = p; p += 12ull * static_cast<uint64_t>(h.detailVertCount);
    l.detailTris = p; p += 8ull * static_cast<uint64_t>(h.detailTriCount);
    l.bvTree = p; p += 16ull * static_cast<uint64_t>(h.bvNodeCount);
    l.offMesh = p; p += 40ull * static_cast<uint64_t>(h.offMeshConCount);
    l.end = p;
    return l;
}
}

// Run-time pools --------------------------------------------------------------------------

template <class T>
int nmRuntimePool<T>::take()
{
    // An empty free list doubles the pool, starting at 4 records. If it is still empty afterwards
    // the memory ran out, and the caller gets -1.
    if (freeHead == 0xFFFFFFFFu)
        grow(capacity == 0 ? 4 : capacity * 2);
    if (freeHead == 0xFFFFFFFFu)
        return -1;
    const uint32_t index = freeHead;
    freeHead = static_cast<uint32_t>(buffer[index].next);
    buffer[index].next = 0;
    return static_cast<int>(index);
}

// Enlarges the pool and puts the new records at the front of the free list. Growing from 4 to 8
// chains 4 to 7, lets 7 point to the old head and makes 4 the new head. The buffer may move, so
// keep indices across a call of take, not pointers.
template <class T>
bool nmRuntimePool<T>::grow(uint32_t newCapacity)
{
    if (capacity >= newCapacity)
        return true;
    T* grown = static_cast<T*>(nmReallocNav(buffer, sizeof(T) * newCapacity));
    if (grown == nullptr)
        return false;
    buffer = grown;
    for (uint32_t i = capacity; i < newCapacity; ++i)
    {
        std::memset(&buffer[i], 0, sizeof(T));
        buffer[i].next = static_cast<decltype(buffer[i].next)>(i + 1 < newCapacity ? i + 1 : freeHead);
    }
    freeHead = capacity;
    capacity = newCapacity;
    return true;
}

// Returns all records to the free list in index order and keeps the memory. Indices handed out
// before are void afterwards.
template <class T>
void nmRuntimePool<T>::reset()
{
    if (capacity == 0)
        return;
    for (uint32_t i = 0; i < capacity; ++i)
        buffer[i].next = static_cast<decltype(buffer[i].next)>(i + 1 < capacity ? i + 1 : 0xFFFFFFFFu);
    freeHead = 0;
}

template <class T>
void nmRuntimePool<T>::release()
{
    nmFreeNav(buffer);
    buffer = nullptr;
    capacity = 0;
    freeHead = 0xFFFFFFFFu;
}

// The template bodies are defined in this source file, so each record type used elsewhere needs
// its instantiation here.
template struct nmRuntimePool<nmPolyLink>;
template struct nmRuntimePool<nmRuntimeConnection>;

void nmTileRuntime::release()
{
    nmFreeNav(firstLinkOf);
    firstLinkOf = nullptr;
    polygonCount = 0;
    linkPool.release();
    connectionPool.release();
    activeHead = -1;
}

// Detail triangles number the polygon's own corners first and its extra vertices after them: with
// 4 corners, index 6 is the extra vertex at vertBase + 2.
const float* nmDetailVertex(const nmMeshTile* tile, const nmTilePoly* poly, const nmDetailSubMesh* pd, int i)
{
    if (i < poly->vertCount)
        return &tile->verts[poly->verts[i] * 3];
    return &tile->detailVerts[(pd->vertBase + (i - poly->vertCount)) * 3];
}

// Construction ----------------------------------------------------------------------------

nmNavMesh* nmNavMesh::create()
{
    void* memory = nmAllocNav(sizeof(nmNavMesh));
    if (memory == nullptr)
        return nullptr;
    return new (memory) nmNavMesh();
}

// Counterpart of create, which builds the object in memory from the navigation allocator, so plain
// delete does not fit. The pools of each slot go before the array that holds them. Tile data is
// freed only where the tile owns it; other blocks remain with whoever loaded them.
void nmNavMesh::destroy(nmNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    if (mesh->m_runtime != nullptr)
    {
        for (int i = 0; i < mesh->m_maxTiles; ++i)
            mesh->m_runtime[i].release();
    }
    nmFreeNav(mesh->m_runtime);
    if (mesh->m_tiles != nullptr)
    {
        for (int i = 0; i < mesh->m_maxTiles; ++i)
        {
            nmMeshTile& tile = mesh->m_tiles[i];
            if ((tile.flags & NAV_TILE_OWNS_DATA) && tile.data != nullptr)
                nmFreeNav(tile.data);
        }
    }
    nmFreeNav(mesh->m_posLookup);
    nmFreeNav(mesh->m_tiles);
    mesh->~nmNavMesh();
    nmFreeNav(mesh);
}

// Divides the 32 bits of a handle and allocates the slots. With 100 tiles and 2000 polygons,
// rounded up to 128 and 2048, the tile takes 7 bits and the polygon 11, leaving 14 for the salt.
// Fewer than 10 salt bits are refused, because handles would repeat too soon.
nmResult nmNavMesh::initTileGrid(const nmMeshGridParams& params, int capacity)
{
    // A grid set up twice would leak its slots; a zero or non-finite cell size makes every cell lookup divide by it.
    if (capacity < 0 || !(params.tileWidth > 0.0f) || !(params.tileHeight > 0.0f) ||
        !std::isfinite(params.tileWidth) || !std::isfinite(params.tileHeight) || m_tiles != nullptr)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    m_params = params;
    m_maxTiles = capacity;
    // About one bucket for every four slots, rounded up to a power of two so that a mask can pick
    // the bucket: capacity 100 gives 25, then 32 buckets and mask 31.
    uint32_t lut = nmNextPow2(static_cast<uint32_t>(capacity / 4));
    if (lut == 0)
        lut = 1;
    m_lutSize = static_cast<int>(lut);
    m_lutMask = m_lutSize - 1;

    const uint32_t maxTilesBits = params.maxTiles > 0 ? static_cast<uint32_t>(params.maxTiles) : 1u;
    const uint32_t maxPolysBits = params.maxPolys > 0 ? static_cast<uint32_t>(params.maxPolys) : 1u;
    // Above 2^30 the next power of two would no longer leave room in 32 bits.
    if (maxTilesBits > (1u << 30) || maxPolysBits > (1u << 30))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    uint32_t tileBits = nmIlog2(nmNextPow2(maxTilesBits));
    if (tileBits < 1)
        tileBits = 1;
    const uint32_t polyBits = nmIlog2(nmNextPow2(maxPolysBits));
    const int saltBits = std::min(31, 32 - static_cast<int>(tileBits) - static_cast<int>(polyBits));
    if (saltBits < 10)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    // Slots past the tile bits could not be told apart by their handles.
    if (static_cast<uint32_t>(capacity) > (1u << tileBits))
        return NAV_FAILURE | NAV_INVALID_PARAM;

    const int slots = capacity > 0 ? capacity : 0;
    // At least one element is requested, so that a null result means lack of memory and not an
    // empty grid.
    m_runtime = static_cast<nmTileRuntime*>(nmAllocNav(sizeof(nmTileRuntime) * (slots > 0 ? slots : 1)));
    m_tiles = static_cast<nmMeshTile*>(nmAllocNav(sizeof(nmMeshTile) * (slots > 0 ? slots : 1)));
    m_posLookup = static_cast<nmMeshTile**>(nmAllocNav(sizeof(nmMeshTile*) * m_lutSize));
    if (m_runtime == nullptr || m_tiles == nullptr || m_posLookup == nullptr)
    {
        nmFreeNav(m_runtime);
        nmFreeNav(m_tiles);
        nmFreeNav(m_posLookup);
        m_runtime = nullptr;
        m_tiles = nullptr;
        m_posLookup = nullptr;
        m_maxTiles = 0;
        return NAV_FAILURE | NAV_OUT_OF_MEMORY;
    }
    for (int i = 0; i < slots; ++i)
        new (&m_runtime[i]) nmTileRuntime();
    std::memset(m_tiles, 0, sizeof(nmMeshTile) * (slots > 0 ? slots : 1));
    std::memset(m_posLookup, 0, sizeof(nmMeshTile*) * m_lutSize);
    m_nextFree = nullptr;
    // Built from the back so that slot 0 is handed out first. Salts start at 1, which keeps the
    // handle of slot 0, polygon 0 different from 0, the value for no polygon.
    for (int i = slots - 1; i >= 0; --i)
    {
        m_tiles[i].salt = 1;
        m_tiles[i].next = m_nextFree;
        m_nextFree = &m_tiles[i];
    }
    m_tileBits = tileBits;
    m_polyBits = polyBits;
    m_saltBits = static_cast<uint32_t>(saltBits);
    return NAV_SUCCESS;
}

// Checks the counts, indices and ranges by which loading and queries later address the block, so
// that they need not test them again. Nothing is changed. Counts come first, because the layout is
// computed from them, and the layout before any array is read.
bool nmNavMesh::validateTileData(const uint8_t* data, size_t size, nmResult* status)
{
    auto fail = [status](nmResult s) {
        if (status != nullptr)
            *status = s;
        return false;
    };
    if (data == nullptr || size < sizeof(nmTileHeader))
        return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    nmTileHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != NAV_TILE_MAGIC)
        return fail(NAV_FAILURE | NAV_WRONG_MAGIC);
    if (h.version != NAV_TILE_VERSION)
        return fail(NAV_FAILURE | NAV_WRONG_VERSION);
    if (h.polyCount < 0 || h.vertCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 ||
        h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0 ||
        h.offMeshBase < 0 || h.vertCount > 0xFFFF || h.polyCount > 0xFFFF)
        return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    const TileLayout layout = LayoutOf(h);
    if (layout.end > size)
        return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    // Summed in 64 bits so that two large values cannot wrap past the test.
    if (h.offMeshConCount > 0 && static_cast<int64_t>(h.offMeshBase) + h.offMeshConCount > h.polyCount)
        return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]))
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    }

    const nmTilePoly* polys = reinterpret_cast<const nmTilePoly*>(data + layout.polys);
    const nmDetailSubMesh* dm = reinterpret_cast<const nmDetailSubMesh*>(data + layout.detailMeshes);
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(data + layout.detailTris);
    for (int i = 0; i < h.polyCount; ++i)
    {
        nmTilePoly p;
        std::memcpy(&p, &polys[i], sizeof(p));
        if (p.isOffMesh())
        {
            if (p.vertCount != 2)
                return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        }
        else if (p.vertCount < 3 || p.vertCount > NAV_MAX_POLY_VERTS)
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        for (int j = 0; j < p.vertCount; ++j)
        {
            if (p.verts[j] >= h.vertCount)
                return fail(NAV_FAILURE | NAV_INVALID_PARAM);
            // Meaning of a neighbour entry: 0 is an open edge, the external bit marks a tile
            // border with the side 0 to 7 in the low byte, and any other value is a polygon index
            // plus one, so 5 names polygon 4.
            const uint16_t w = p.neis[j];
            if (w & NAV_EXTERNAL_EDGE)
            {
                if ((w & 0xFF) > 7)
                    return fail(NAV_FAILURE | NAV_INVALID_PARAM);
            }
            else if (w != 0 && w - 1 >= h.polyCount)
                return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        }
        if (p.isOffMesh())
            continue;
        // Every ground polygon has its detail record (the surface queries read it).
        if (i >= h.detailMeshCount)
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        nmDetailSubMesh d;
        std::memcpy(&d, &dm[i], sizeof(d));
        if (static_cast<uint64_t>(d.vertBase) + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
            static_cast<uint64_t>(d.triBase) + d.triCount > static_cast<uint64_t>(h.detailTriCount))
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        for (int t = 0; t < d.triCount; ++t)
        {
            const uint16_t* tri = &tris[(d.triBase + t) * 4];
            for (int k = 0; k < 3; ++k)
            {
                // Corner numbers run over the polygon's vertices and then its detail vertices, as
                // nmDetailVertex reads them. Each triangle takes four entries, of which the first
                // three are corners.
                if (tri[k] >= p.vertCount + d.vertCount)
                    return fail(NAV_FAILURE | NAV_INVALID_PARAM);
            }
        }
    }
    const nmBoundsNode* nodes = reinterpret_cast<const nmBoundsNode*>(data + layout.bvTree);
    for (int i = 0; i < h.bvNodeCount; ++i)
    {
        int32_t index;
        std::memcpy(&index, &nodes[i].i, sizeof(index));
        // An index of 0 or more names a polygon, and a negative one is a skip distance that the
        // tree walk negates. INT32_MIN has no positive counterpart in an int.
        if (index >= h.polyCount || index == INT32_MIN)
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    }
    // Negated so that NaN fails as well.
    if (h.bvNodeCount > 0 && !(h.bvQuantFactor >= 0.0f && std::isfinite(h.bvQuantFactor)))
        return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    const nmOffMeshEntry* cons = reinterpret_cast<const nmOffMeshEntry*>(data + layout.offMesh);
    for (int i = 0; i < h.offMeshConCount; ++i)
    {
        nmOffMeshEntry c;
        std::memcpy(&c, &cons[i], sizeof(c));
        if (c.poly >= h.polyCount || (c.side != 0xFF && c.side > 7))
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
        nmTilePoly p;
        std::memcpy(&p, &polys[c.poly], sizeof(p));
        // The entry must refer to an off-mesh polygon. Those were required above to have exactly
        // two vertices, which the linking code writes to as start and end.
        if (!p.isOffMesh())
            return fail(NAV_FAILURE | NAV_INVALID_PARAM);
    }
    if (status != nullptr)
        *status = NAV_SUCCESS;
    return true;
}

// Loads a set: a header, then for each tile a handle, a size and the data. Each tile gets its own
// copy, so the set may be freed afterwards. If a tile fails, the ones loaded before it remain in
// the mesh.
nmResult nmNavMesh::InitFromData(const uint8_t* set, size_t size)
{
    if (set == nullptr || size < sizeof(nmTileSetHeader))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    nmTileSetHeader header;
    std::memcpy(&header, set, sizeof(header));
    if (header.magic != NAV_SET_MAGIC)
        return NAV_FAILURE | NAV_WRONG_MAGIC;
    if (header.version != static_cast<int32_t>(NAV_SET_VERSION))
        return NAV_FAILURE | NAV_WRONG_VERSION;
    if (header.tileCount < 0 || static_cast<uint64_t>(header.tileCount) * 8 > size - sizeof(header))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    if (header.tileCount == 0)
    {
        m_tileCount = 0;
        return NAV_SUCCESS;
    }
    // Walk the entries once before anything is made: every size must lie inside the blob.
    size_t offset = sizeof(header);
    for (int i = 0; i < header.tileCount; ++i)
    {
        // The offset cannot pass size, because each entry was measured against what was left; the
        // unsigned subtraction therefore does not wrap.
        if (size - offset < 8)
            return NAV_FAILURE | NAV_INVALID_PARAM;
        int32_t dataSize;
        std::memcpy(&dataSize, set + offset + 4, 4);
        if (dataSize < 0 || static_cast<uint64_t>(dataSize) > size - offset - 8)
            return NAV_FAILURE | NAV_INVALID_PARAM;
        offset += 8 + static_cast<size_t>(dataSize);
    }
    nmResult status = initTileGrid(header.params, header.tileCount);
    if (nmStatusFailed(status))
        return status;
    offset = sizeof(header);
    for (int i = 0; i < header.tileCount; ++i)
    {
        uint32_t handle;
        int32_t dataSize;
        std::memcpy(&handle, set + offset, 4);
        std::memcpy(&dataSize, set + offset + 4, 4);
        // An entry without a handle or data is an empty slot and is passed over.
        if (handle != 0 && dataSize != 0)
        {
            uint8_t* copy = static_cast<uint8_t*>(nmAllocNav(static_cast<size_t>(dataSize)));
            if (copy == nullptr)
                return NAV_FAILURE | NAV_OUT_OF_MEMORY;
            std::memcpy(copy, set + offset + 8, static_cast<size_t>(dataSize));
            // Passing the stored handle puts the tile back into its old slot with its old salt, so
            // polygon handles saved along with the set still resolve. On failure the mesh has not
            // taken the copy, which is why it is freed here.
            status = LoadTileData(copy, dataSize, NAV_TILE_OWNS_DATA, handle, nullptr);
            if (nmStatusFailed(status))
            {
                nmFreeNav(copy);
                return status;
            }
        }
        offset += 8 + static_cast<size_t>(dataSize);
    }
    return NAV_SUCCESS;
}

// Replaces the tile of one slot by the set's entry with the same index. The unload comes before
// the set is examined, so a bad set leaves the slot empty.
nmResult nmNavMesh::restoreTileFromSet(const uint8_t* set, size_t size, int slotIndex)
{
    // Checked before the unload: there is no slot to unload outside the grid.
    if (slotIndex < 0 || slotIndex >= m_maxTiles)
        return NAV_FAILURE;
    nmMeshTile& slot = m_tiles[slotIndex];
    if (slot.header != nullptr)
        unloadTile(tileHandle(&slot), nullptr, nullptr);
    if (set == nullptr || size < sizeof(nmTileSetHeader))
        return NAV_FAILURE;
    nmTileSetHeader header;
    std::memcpy(&header, set, sizeof(header));
    if (header.magic != NAV_SET_MAGIC)
        return NAV_FAILURE | NAV_WRONG_MAGIC;
    if (header.version != static_cast<int32_t>(NAV_SET_VERSION))
        return NAV_FAILURE | NAV_WRONG_VERSION;
    if (slotIndex >= header.tileCount)
        return NAV_FAILURE;
    size_t offset = sizeof(header);
    // Entries vary in size, so the walk starts at the front and each one is checked to lie inside
    // the set. It ends at slotIndex, which is below the tile count.
    for (int i = 0;; ++i)
    {
        if (size - offset < 8)
            return NAV_FAILURE;
        int32_t dataSize;
        std::memcpy(&dataSize, set + offset + 4, 4);
        if (dataSize < 0 || static_cast<uint64_t>(dataSize) > size - offset - 8)
            return NAV_FAILURE;
        if (i == slotIndex)
            break;
        offset += 8 + static_cast<size_t>(dataSize);
    }
    uint32_t handle;
    int32_t dataSize;
    std::memcpy(&handle, set + offset, 4);
    std::memcpy(&dataSize, set + offset + 4, 4);
    if (handle == 0 || dataSize == 0)
        return NAV_FAILURE;
    uint8_t* copy = static_cast<uint8_t*>(nmAllocNav(static_cast<size_t>(dataSize)));
    if (copy == nullptr)
        return NAV_FAILURE | NAV_OUT_OF_MEMORY;
    std::memcpy(copy, set + offset + 8, static_cast<size_t>(dataSize));
    // Handle 0 takes the head of the free list. A slot unloaded just above is that head, so the
    // tile returns to it under a new salt and handles from before the restore stay stale.
    const nmResult status = LoadTileData(copy, dataSize, NAV_TILE_OWNS_DATA, 0, nullptr);
    if (nmStatusFailed(status))
        nmFreeNav(copy);
    return status;
}

// Lookup ------------------------------------------------------------------------------------

uint32_t nmNavMesh::lookupBucket(int x, int y) const
{
    // Unsigned arithmetic lets negative cells wrap in a defined way. Different cells can share a
    // bucket, so readers of a chain must still compare x and y.
    return (static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u) &
           static_cast<uint32_t>(m_lutMask);
}

void nmNavMesh::tileLocation(const float* pos, int& tx, int& ty) const
{
    float qx = (pos[0] - m_params.orig[0]) / m_params.tileWidth;
    float qz = (pos[2] - m_params.orig[2]) / m_params.tileHeight;
    // NaN compares false both ways; treat it as the lowest cell.
    qx = qx >= -16777216.0f ? (qx <= 16777216.0f ? qx : 16777216.0f) : -16777216.0f;
    qz = qz >= -16777216.0f ? (qz <= 16777216.0f ? qz : 16777216.0f) : -16777216.0f;
    // Rounds down, not towards zero: with origin 0 and width 10, position -3 lies in cell -1. The
    // limits above keep the value within what an int can hold.
    tx = static_cast<int>(std::floor(qx));
    ty = static_cast<int>(std::floor(qz));
}

nmMeshTile* nmNavMesh::tileAtCell(int x, int y, int layer) const
{
    if (m_posLookup == nullptr)
        return nullptr;
    for (nmMeshTile* tile = m_posLookup[lookupBucket(x, y)]; tile != nullptr; tile = tile->next)
    {
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y && tile->header->layer == layer)
            return tile;
    }
    return nullptr;
}

// Collects the layers stacked in one cell. The count returned is what was stored, so a full array
// does not tell whether there were more.
int nmNavMesh::tilesAtCell(int x, int y, nmMeshTile** tiles, int maxTiles) const
{
    if (m_posLookup == nullptr)
        return 0;
    int n = 0;
    for (nmMeshTile* tile = m_posLookup[lookupBucket(x, y)]; tile != nullptr; tile = tile->next)
    {
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y)
        {
            if (n < maxTiles)
                tiles[n++] = tile;
        }
    }
    return n;
}

int nmNavMesh::neighbourTilesAt(int x, int y, int side, nmMeshTile** tiles, int maxTiles) const
{
    if (!NeighbourCell(side, x, y))
        return 0;
    return tilesAtCell(x, y, tiles, maxTiles);
}

// The handle of polygon 0 in this tile. Its low bits are zero, so callers form the handle of
// polygon i by or-ing i into it.
nmPolyHandle nmNavMesh::tileHandle(const nmMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    const uint32_t it = static_cast<uint32_t>(tile - m_tiles);
    return encodePolyId(tile->salt, it, 0);
}

const nmMeshTile* nmNavMesh::tileByHandle(nmPolyHandle ref) const
{
    if (ref == 0)
        return nullptr;
    const uint32_t it = decodeTile(ref);
    if (static_cast<int>(it) >= m_maxTiles)
        return nullptr;
    // An empty slot gives null as well: its record has no header for the caller to read.
    if (m_tiles[it].salt != decodeSalt(ref) || m_tiles[it].header == nullptr)
        return nullptr;
    return &m_tiles[it];
}

// Resolves a handle only while its tile is loaded: the slot must exist, carry the same salt and
// have a header, and the polygon must lie within its count. On failure both outputs are left
// untouched.
nmResult nmNavMesh::resolvePolyRef(nmPolyHandle ref, const nmMeshTile** tile, const nmTilePoly** poly) const
{
    if (ref == 0)
        return NAV_FAILURE;
    uint32_t salt, it, ip;
    decodePolyId(ref, salt, it, ip);
    if (static_cast<int>(it) >= m_maxTiles)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    const nmMeshTile& t = m_tiles[it];
    if (t.salt != salt || t.header == nullptr)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    if (ip >= static_cast<uint32_t>(t.header->polyCount))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    *tile = &t;
    *poly = &t.polys[ip];
    return NAV_SUCCESS;
}

// Same decoding without any test. The handle must be known to be live, because an empty slot has
// no polygon array to index.
void nmNavMesh::resolvePolyRefUnchecked(nmPolyHandle ref, const nmMeshTile** tile, const nmTilePoly** poly) const
{
    const uint32_t it = decodeTile(ref);
    const uint32_t ip = decodePoly(ref);
    *tile = &m_tiles[it];
    *poly = &m_tiles[it].polys[ip];
}

bool nmNavMesh::isLivePolyRef(nmPolyHandle ref) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    return !nmStatusFailed(resolvePolyRef(ref, &tile, &poly));
}

// Loading -----------------------------------------------------------------------------------

uint32_t nmNavMesh::allocLink(nmMeshTile* tile)
{
    // Links come from a fixed number of places in the tile's own data. When they are used up the
    // caller gets NAV_NO_LINK and leaves the connection out; loading does not fail for it.
    if (tile->linksFreeList == NAV_NO_LINK)
        return NAV_NO_LINK;
    const uint32_t link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

// Overwrites the link's next, so the caller must read that first and take the link out of its
// polygon's chain.
void nmNavMesh::freeLink(nmMeshTile* tile, uint32_t link)
{
    tile->links[link].next = tile->linksFreeList;
    tile->linksFreeList = link;
}

// Places a block into a slot and links it with its surroundings. Every failure returns before the
// slot, the free list or the table is changed, and the block then remains the caller's, even with
// the ownership flag. On success the block is used in place and must outlive the tile.
nmResult nmNavMesh::LoadTileData(uint8_t* data, int dataSize, int flags, nmPolyHandle lastRef, nmPolyHandle* result)
{
    if (m_tiles == nullptr)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    // The header and arrays are read through cast pointers, so the block must start on a 4-byte
    // boundary.
    if (data == nullptr || dataSize < 0 || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    nmResult status;
    if (!validateTileData(data, static_cast<size_t>(dataSize), &status))
        return status;
    nmTileHeader* header = reinterpret_cast<nmTileHeader*>(data);
    if (tileAtCell(header->x, header->y, header->layer) != nullptr)
        return NAV_FAILURE;
    // A larger polygon index would spill into the tile bits of a handle.
    if (static_cast<uint64_t>(header->polyCount) > (1ull << m_polyBits))
        return NAV_FAILURE;

    nmMeshTile* tile = nullptr;
    if (lastRef == 0)
    {
        if (m_nextFree == nullptr)
            return NAV_FAILURE | NAV_OUT_OF_MEMORY;
        tile = m_nextFree;
        m_nextFree = tile->next;
        tile->next = nullptr;
    }
    else
    {
        // A given handle asks for its own slot, which must be free. The free list is singly
        // linked, so it is searched from the head to find the predecessor as well.
        const uint32_t it = decodeTile(lastRef);
        if (static_cast<int>(it) >= m_maxTiles)
            return NAV_FAILURE | NAV_OUT_OF_MEMORY;
        nmMeshTile* target = &m_tiles[it];
        nmMeshTile* prev = nullptr;
        nmMeshTile* cur = m_nextFree;
        while (cur != nullptr && cur != target)
        {
            prev = cur;
            cur = cur->next;
        }
        if (cur != target)
            return NAV_FAILURE | NAV_OUT_OF_MEMORY;
        if (prev == nullptr)
            m_nextFree = cur->next;
        else
            prev->next = cur->next;
        tile = target;
        tile->salt = decodeSalt(lastRef);
        // Salt 0 is never a slot's salt: slot 0 would then hand out handle 0 for its polygon 0.
        if (tile->salt == 0)
            tile->salt = 1;
    }

    const uint32_t bucket = lookupBucket(header->x, header->y);
    tile->next = m_posLookup[bucket];
    m_posLookup[bucket] = tile;

    const TileLayout layout = LayoutOf(*header);
    tile->header = header;
    tile->verts = reinterpret_cast<float*>(data + layout.verts);
    tile->polys = reinterpret_cast<nmTilePoly*>(data + layout.polys);
    tile->links = reinterpret_cast<nmPolyLink*>(data + layout.links);
    tile->detailMeshes = reinterpret_cast<nmDetailSubMesh*>(data + layout.detailMeshes);
    tile->detailVerts = reinterpret_cast<float*>(data + layout.detailVerts);
    tile->detailTris = reinterpret_cast<uint16_t*>(data + layout.detailTris);
    tile->bvTree = header->bvNodeCount > 0 ? reinterpret_cast<nmBoundsNode*>(data + layout.bvTree) : nullptr;
    tile->offMeshCons = reinterpret_cast<nmOffMeshEntry*>(data + layout.offMesh);

    // A tile without link slots has an empty free list.
    tile->linksFreeList = header->maxLinkCount > 0 ? 0u : static_cast<uint32_t>(NAV_NO_LINK);
    // Chains the link slots in order, the last one ending the list.
    for (int i = 0; i < header->maxLinkCount; ++i)
        tile->links[i].next = i + 1 < header->maxLinkCount ? static_cast<uint32_t>(i + 1) : NAV_NO_LINK;

    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    // This must come first: it clears each polygon's link chain, and the steps after it push onto
    // those chains.
    linkInternalEdges(tile);
    linkOffMeshStarts(tile);

    nmMeshTile* neis[kMaxNeighbourTiles];
    // The tile is already in its bucket, so the list contains the tile itself and the loop passes
    // over it. Links have one direction, hence each pair is linked both ways.
    int nneis = tilesAtCell(header->x, header->y, neis, kMaxNeighbourTiles);
    for (int j = 0; j < nneis; ++j)
    {
        if (neis[j] == tile)
            continue;
        linkTileBorder(tile, neis[j], -1);
        linkTileBorder(neis[j], tile, -1);
        linkOffMeshLandings(tile, neis[j], -1);
        linkOffMeshLandings(neis[j], tile, -1);
    }
    for (int i = 0; i < 8; ++i)
    {
        nneis = neighbourTilesAt(header->x, header->y, i, neis, kMaxNeighbourTiles);
        for (int j = 0; j < nneis; ++j)
        {
            linkTileBorder(tile, neis[j], i);
            linkTileBorder(neis[j], tile, OppositeSide(i));
            linkOffMeshLandings(tile, neis[j], i);
            linkOffMeshLandings(neis[j], tile, OppositeSide(i));
        }
    }
    if (result != nullptr)
        *result = tileHandle(tile);
    prepareRuntime(static_cast<int>(tile - m_tiles), header->polyCount);
    m_tileCount++;
    // The range of cells only widens and is not reduced on unload. collectPolygons uses it to cut
    // its search, so a range that is too wide costs time but loses nothing.
    m_minTileX = std::min(m_minTileX, header->x);
    m_minTileY = std::min(m_minTileY, header->y);
    m_maxTileX = std::max(m_maxTileX, header->x);
    m_maxTileY = std::max(m_maxTileY, header->y);
    return NAV_SUCCESS;
}

// Takes a tile out and frees its slot. A block the tile owns is freed and the outputs become null
// and 0; any other block is handed back to the caller. The steps that read the header and links
// run first, while the data is still there.
nmResult nmNavMesh::unloadTile(nmPolyHandle ref, uint8_t** data, int* dataSize)
{
    if (ref == 0)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    const uint32_t it = decodeTile(ref);
    if (static_cast<int>(it) >= m_maxTiles)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    nmMeshTile* tile = &m_tiles[it];
    if (tile->salt != decodeSalt(ref) || tile->header == nullptr)
        return NAV_FAILURE | NAV_INVALID_PARAM;

    detachNeighbourRuntimeLinks(static_cast<int>(it));

    const uint32_t bucket = lookupBucket(tile->header->x, tile->header->y);
    nmMeshTile* prev = nullptr;
    for (nmMeshTile* cur = m_posLookup[bucket]; cur != nullptr; prev = cur, cur = cur->next)
    {
        if (cur == tile)
        {
            if (prev == nullptr)
                m_posLookup[bucket] = cur->next;
            else
                prev->next = cur->next;
            break;
        }
    }

    // Only the neighbours' links to this tile need removing; its own links lie in its data and go
    // with it.
    nmMeshTile* neis[kMaxNeighbourTiles];
    int nneis = tilesAtCell(tile->header->x, tile->header->y, neis, kMaxNeighbourTiles);
    for (int j = 0; j < nneis; ++j)
    {
        if (neis[j] != tile)
            unlinkTileBorder(neis[j], tile);
    }
    for (int i = 0; i < 8; ++i)
    {
        nneis = neighbourTilesAt(tile->header->x, tile->header->y, i, neis, kMaxNeighbourTiles);
        for (int j = 0; j < nneis; ++j)
            unlinkTileBorder(neis[j], tile);
    }

    if (tile->flags & NAV_TILE_OWNS_DATA)
    {
        nmFreeNav(tile->data);
        if (data != nullptr)
            *data = nullptr;
        if (dataSize != nullptr)
            *dataSize = 0;
    }
    else
    {
        if (data != nullptr)
            *data = tile->data;
        if (dataSize != nullptr)
            *dataSize = tile->dataSize;
    }

    tile->header = nullptr;
    tile->flags = 0;
    tile->linksFreeList = 0;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->links = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->offMeshCons = nullptr;
    tile->data = nullptr;
    tile->dataSize = 0;
    // The new salt makes all handles to the old tile stale. It wraps within its bits and leaves
    // out 0: with 14 bits, 16383 is followed by 1.
    tile->salt = (tile->salt + 1) & ((1u << m_saltBits) - 1);
    if (tile->salt == 0)
        tile->salt = 1;
    tile->next = m_nextFree;
    m_nextFree = tile;
    m_tileCount--;
    return NAV_SUCCESS;
}

// Links ground polygons that share an edge inside the tile. Each polygon of a pair adds its own
// link when its turn comes.
void nmNavMesh::linkInternalEdges(nmMeshTile* tile)
{
    const nmTileHeader* h = tile->header;
    const nmPolyHandle base = tileHandle(tile);
    for (int i = 0; i < h->polyCount; ++i)
    {
        nmTilePoly* poly = &tile->polys[i];
        poly->firstLink = NAV_NO_LINK;
        if (poly->isOffMesh())
            continue;
        // Links are pushed at the front of the chain, so going through the edges backwards leaves
        // them in ascending edge order.
        for (int j = poly->vertCount - 1; j >= 0; --j)
        {
            const uint16_t w = poly->neis[j];
            if (w == 0 || (w & NAV_EXTERNAL_EDGE))
                continue;
            // Only a pair of ground polygons naming each other shares an edge; a polygon naming
            // itself, or one that does not name it back, is damaged data and gets no link.
            const int target = w - 1;
            if (target == i || tile->polys[target].isOffMesh())
                continue;
            const nmTilePoly* other = &tile->polys[target];
            bool namedBack = false;
            // Neighbour entries hold the index plus one, so polygon i must appear as i + 1 among
            // the other's edges.
            for (int k = 0; k < other->vertCount && !namedBack; ++k)
                namedBack = other->neis[k] == static_cast<uint16_t>(i + 1);
            if (!namedBack)
                continue;
            const uint32_t idx = allocLink(tile);
            if (idx == NAV_NO_LINK)
                continue;
            nmPolyLink* link = &tile->links[idx];
            link->ref = base | static_cast<uint32_t>(w - 1);
            link->edge = static_cast<uint8_t>(j);
            // 0xFF marks a link that stays within the tile; unlinkTileBorder leaves those alone.
            link->side = 0xFF;
            link->bmin = link->bmax = 0;
            link->next = poly->firstLink;
            poly->firstLink = idx;
        }
    }
}

// Finds polygons of a tile whose border edge on the given side meets the edge from va to vb. For
// each it returns the handle and the shared stretch as two positions along the border. A polygon
// is reported once, for its first fitting edge, and results beyond maxcon are dropped.
int nmNavMesh::findBorderPolys(const float* va, const float* vb, const nmMeshTile* tile, int side, nmPolyHandle* con,
                               float* conarea, int maxcon) const
{
    if (tile == nullptr)
        return 0;
    const uint16_t m = static_cast<uint16_t>(NAV_EXTERNAL_EDGE | side);
    float amin[2], amax[2];
    SlabEndPoints(va, vb, amin, amax, side);
    const float apos = SlabCoord(va, side);
    const nmPolyHandle base = tileHandle(tile);
    int n = 0;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const nmTilePoly* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if (poly->neis[j] != m)
                continue;
            const float* vc = &tile->verts[poly->verts[j] * 3];
            const float* vd = &tile->verts[poly->verts[(j + 1) % nv] * 3];
            const float bpos = SlabCoord(vc, side);
            // Both edges must lie on the same border line, within 0.01 units.
            if (std::fabs(apos - bpos) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            SlabEndPoints(vc, vd, bmin, bmax, side);
            if (!SlabsOverlap(amin, amax, bmin, bmax, 0.01f, tile->header->walkableClimb))
                continue;
            if (n < maxcon)
            {
                conarea[n * 2 + 0] = std::max(amin[0], bmin[0]);
                conarea[n * 2 + 1] = std::min(amax[0], bmax[0]);
                con[n] = base | static_cast<uint32_t>(i);
                n++;
            }
            break;
        }
    }
    return n;
}

// Adds links from tile to target, one way; the caller swaps the two for the way back. Side -1
// considers border edges on all sides and is used for tiles stacked in one cell.
void nmNavMesh::linkTileBorder(nmMeshTile* tile, nmMeshTile* target, int side)
{
    if (tile == nullptr || target == nullptr)
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        nmTilePoly* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        for (int j = 0; j < nv; ++j)
        {
            if ((poly->neis[j] & NAV_EXTERNAL_EDGE) == 0)
                continue;
            const int dir = poly->neis[j] & 0xFF;
            if (side != -1 && dir != side)
                continue;
            const float* va = &tile->verts[poly->verts[j] * 3];
            const float* vb = &tile->verts[poly->verts[(j + 1) % nv] * 3];
            // One edge can border on several smaller polygons; up to four are linked.
            nmPolyHandle nei[4];
            float neia[4 * 2];
            const int nnei = findBorderPolys(va, vb, target, OppositeSide(dir), nei, neia, 4);
            for (int k = 0; k < nnei; ++k)
            {
                const uint32_t idx = allocLink(tile);
                if (idx == NAV_NO_LINK)
                    continue;
                nmPolyLink* link = &tile->links[idx];
                link->ref = nei[k];
                link->edge = static_cast<uint8_t>(j);
                link->side = static_cast<uint8_t>(dir);
                link->next = poly->firstLink;
                poly->firstLink = idx;
                float tmin = 0.0f, tmax = 1.0f;
                if (dir == 0 || dir == 4)
                {
                    // Turns the shared stretch into fractions of this edge, stored as 0 to 255.
                    // For an edge from z 0 to 10 and a stretch from 2.5 to 5, these are 0.25 and
                    // 0.5, stored as 63 and 127. An edge that runs towards lower values gives them
                    // in reverse, so they are swapped below.
                    tmin = (neia[k * 2 + 0] - va[2]) / (vb[2] - va[2]);
                    tmax = (neia[k * 2 + 1] - va[2]) / (vb[2] - va[2]);
                }
                else if (dir == 2 || dir == 6)
                {
                    tmin = (neia[k * 2 + 0] - va[0]) / (vb[0] - va[0]);
                    tmax = (neia[k * 2 + 1] - va[0]) / (vb[0] - va[0]);
                }
                if (tmin > tmax)
                    std::swap(tmin, tmax);
                link->bmin = static_cast<uint8_t>(nmClampf(tmin, 0.0f, 1.0f) * 255.0f);
                link->bmax = static_cast<uint8_t>(nmClampf(tmax, 0.0f, 1.0f) * 255.0f);
            }
        }
    }
}

// Removes the links of tile that lead into target and returns them to the free list. Target is
// recognised by its slot number, so it must still be in its slot.
void nmNavMesh::unlinkTileBorder(nmMeshTile* tile, nmMeshTile* target)
{
    if (tile == nullptr || target == nullptr)
        return;
    const uint32_t targetNum = static_cast<uint32_t>(target - m_tiles);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        nmTilePoly* poly = &tile->polys[i];
        uint32_t j = poly->firstLink;
        uint32_t pj = NAV_NO_LINK;
        while (j != NAV_NO_LINK)
        {
            if (tile->links[j].side != 0xFF && decodeTile(tile->links[j].ref) == targetNum)
            {
                // Read before freeLink, which reuses the field for the free list. The previous
                // link stays as it is, since its new successor has yet to be examined.
                const uint32_t nj = tile->links[j].next;
                if (pj == NAV_NO_LINK)
                    poly->firstLink = nj;
                else
                    tile->links[pj].next = nj;
                freeLink(tile, j);
                j = nj;
            }
            else
            {
                pj = j;
                j = tile->links[j].next;
            }
        }
    }
}

// Ties the off-mesh connections of a tile to the ground polygons at their start, and at their end
// too when the side is 0xFF, which means that both lie in this tile. Ends in other tiles are left
// to linkOffMeshLandings.
void nmNavMesh::linkOffMeshStarts(nmMeshTile* tile)
{
    const nmTileHeader* h = tile->header;
    const nmPolyHandle base = tileHandle(tile);
    for (int i = 0; i < h->offMeshConCount; ++i)
    {
        nmOffMeshEntry* con = &tile->offMeshCons[i];
        nmTilePoly* poly = &tile->polys[con->poly];
        const float ext[3] = {con->rad, h->walkableClimb, con->rad};
        for (int end = 0; end < 2; ++end)
        {
            if (end == 1 && con->side != 0xFF)
                continue;
            const float* p = &con->pos[end * 3];
            float nearestPt[3];
            const nmPolyHandle ref = findNearestPolyInTile(tile, p, ext, nearestPt);
            if (ref == 0)
                continue;
            // The search box reaches further at its corners than the radius. With radius 1, a
            // point off by 0.9 on both axes is inside the box but 1.27 away, and is refused.
            if (nmVdist2DSqr(nearestPt, p) > con->rad * con->rad)
                continue;
            // Moves the connection's vertex onto the mesh. This writes into the tile's data block.
            nmVcopy(&tile->verts[poly->verts[end] * 3], nearestPt);
            const uint32_t idx = allocLink(tile);
            if (idx != NAV_NO_LINK)
            {
                nmPolyLink* link = &tile->links[idx];
                link->ref = ref;
                link->edge = static_cast<uint8_t>(end);
                link->side = 0xFF;
                link->bmin = link->bmax = 0;
                link->next = poly->firstLink;
                poly->firstLink = idx;
            }
            // The link above leads from the connection to the ground; the one below leads from the
            // ground into the connection. It is added at the start in any case, but at the end
            // only if the connection can be used both ways.
            if (end == 1 && (con->flags & NAV_OFFMESH_BIDIR) == 0)
                continue;
            const uint32_t tidx = allocLink(tile);
            if (tidx != NAV_NO_LINK)
            {
                nmTilePoly* landPoly = &tile->polys[decodePoly(ref)];
                nmPolyLink* link = &tile->links[tidx];
                link->ref = base | con->poly;
                link->edge = 0xFF;
                link->side = 0xFF;
                link->bmin = link->bmax = 0;
                link->next = landPoly->firstLink;
                landPoly->firstLink = tidx;
            }
        }
    }
}

// Ties connections that belong to target to the ground of tile where they end. Side is the side of
// tile on which target lies, so a connection fits when its own side is the opposite one: with
// target on side 0, its connections must point to side 4.
void nmNavMesh::linkOffMeshLandings(nmMeshTile* tile, nmMeshTile* target, int side)
{
    if (tile == nullptr || target == nullptr)
        return;
    const nmPolyHandle targetBase = tileHandle(target);
    const bool sameCell = side == -1;
    const uint8_t wanted = static_cast<uint8_t>(OppositeSide(side));
    for (int i = 0; i < target->header->offMeshConCount; ++i)
    {
        nmOffMeshEntry* con = &target->offMeshCons[i];
        nmTilePoly* conPoly = &target->polys[con->poly];
        const float* p = &con->pos[3];
        uint8_t linkSide = wanted;
        uint8_t backSide = static_cast<uint8_t>(side);
        if (sameCell)
        {
            // A tile stacked in the same cell: the end lands here when it lies inside this tile's
            // bounds and the connection has not found its landing yet.
            if (con->side != 0xFF)
                continue;
            const nmTileHeader* h = tile->header;
            if (p[0] < h->bmin[0] || p[0] > h->bmax[0] || p[2] < h->bmin[2] || p[2] > h->bmax[2] ||
                p[1] < h->bmin[1] - target->header->walkableClimb || p[1] > h->bmax[1] + target->header->walkableClimb)
                continue;
            bool hasEnd = false;
            // An end link carries edge 1. Finding one means that another tile of the stack was
            // already chosen as the landing.
            for (uint32_t k = conPoly->firstLink; k != NAV_NO_LINK; k = target->links[k].next)
                hasEnd = hasEnd || target->links[k].edge == 1;
            if (hasEnd)
                continue;
            // Not 0xFF, so that unlinking the stacked tile removes these links again.
            linkSide = backSide = 0xFE;
        }
        else if (con->side != wanted)
            continue;
        const float ext[3] = {con->rad, target->header->walkableClimb, con->rad};
        float nearestPt[3];
        const nmPolyHandle ref = findNearestPolyInTile(tile, p, ext, nearestPt);
        if (ref == 0)
            continue;
        if (nmVdist2DSqr(nearestPt, p) > con->rad * con->rad)
            continue;
        nmVcopy(&target->verts[conPoly->verts[1] * 3], nearestPt);
        // The link to the ground comes from the connection's tile, the link back from the landing
        // tile, because each tile holds the links of its own polygons.
        const uint32_t idx = allocLink(target);
        if (idx != NAV_NO_LINK)
        {
            nmPolyLink* link = &target->links[idx];
            link->ref = ref;
            link->edge = 1;
            link->side = linkSide;
            link->bmin = link->bmax = 0;
            link->next = conPoly->firstLink;
            conPoly->firstLink = idx;
        }
        if (con->flags & NAV_OFFMESH_BIDIR)
        {
            const uint32_t tidx = allocLink(tile);
            if (tidx != NAV_NO_LINK)
            {
                nmTilePoly* landPoly = &tile->polys[decodePoly(ref)];
                nmPolyLink* link = &tile->links[tidx];
                link->ref = targetBase | con->poly;
                link->edge = 0xFF;
                link->side = backSide;
                link->bmin = link->bmax = 0;
                link->next = landPoly->firstLink;
                landPoly->firstLink = tidx;
            }
        }
    }
}

// Spatial queries -----------------------------------------------------------------------

nmResult nmNavMesh::collectPolygons(const float* center, const float* extents, nmQueryCallback* callback) const
{
    // Finds the cells under the box, limited to the range in which tiles have been loaded, and
    // passes each tile's polygons to the callback. A box outside that range succeeds without
    // calling it.
    float bmin[3], bmax[3];
    nmVsub(bmin, center, extents);
    nmVadd(bmax, center, extents);
    int minx, miny, maxx, maxy;
    tileLocation(bmin, minx, miny);
    tileLocation(bmax, maxx, maxy);
    minx = std::max(minx, m_minTileX);
    miny = std::max(miny, m_minTileY);
    maxx = std::min(maxx, m_maxTileX);
    maxy = std::min(maxy, m_maxTileY);
    if (minx > maxx || miny > maxy)
        return NAV_SUCCESS;
    // A box over more cells than there are tile slots (far-apart tiles, tiny tile sizes) is
    // answered from the slots: the cell walk could otherwise run for billions of empty cells.
    const int64_t cells = (int64_t(maxx) - minx + 1) * (int64_t(maxy) - miny + 1);
    if (cells > int64_t(m_maxTiles))
    {
        for (int i = 0; i < m_maxTiles; ++i)
        {
            const nmMeshTile* tile = &m_tiles[i];
            if (tile->header != nullptr && tile->header->x >= minx && tile->header->x <= maxx &&
                tile->header->y >= miny && tile->header->y <= maxy)
                collectPolygonsInTile(tile, bmin, bmax, callback);
        }
        return NAV_SUCCESS;
    }
    nmMeshTile* tiles[kMaxNeighbourTiles];
    for (int y = miny; y <= maxy; ++y)
    {
        for (int x = minx; x <= maxx; ++x)
        {
            const int n = tilesAtCell(x, y, tiles, kMaxNeighbourTiles);
            for (int j = 0; j < n; ++j)
                collectPolygonsInTile(tiles[j], bmin, bmax, callback);
        }
    }
    return NAV_SUCCESS;
}

void nmNavMesh::collectPolygonsInTile(const nmMeshTile* tile, const float* qmin, const float* qmax,
                                      nmQueryCallback* callback) const
{
    PolyBatch batch;
    batch.callback = callback;
    batch.tile = tile;
    const nmPolyHandle base = tileHandle(tile);
    // With a bounds tree the box is converted to the tree's whole-number units relative to the
    // tile's corner; without one, each ground polygon's bounds are computed from its vertices.
    if (tile->bvTree != nullptr)
    {
        const nmBoundsNode* node = &tile->bvTree[0];
        const nmBoundsNode* end = &tile->bvTree[tile->header->bvNodeCount];
        const float* tbmin = tile->header->bmin;
        const float* tbmax = tile->header->bmax;
        const float qfac = tile->header->bvQuantFactor;
        uint16_t bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            const float minv = nmClampf(qmin[k], tbmin[k], tbmax[k]) - tbmin[k];
            const float maxv = nmClampf(qmax[k], tbmin[k], tbmax[k]) - tbmin[k];
            // Quantised coordinates are 16-bit: a damaged factor must not push the products
            // past what an int holds (NaN counts as 0).
            const float lo = qfac * minv, hi = qfac * maxv + 1;
            // Rounds outwards so that no polygon at the rim is missed: the lower bound goes down
            // to an even number, the upper one gains 1 and goes up to an odd one. With factor 10,
            // a range from 1.3 to 2.1 becomes 12 to 23.
            bmin[k] = static_cast<uint16_t>(static_cast<int>(lo >= 0.0f ? std::min(lo, 65535.0f) : 0.0f) & 0xFFFE);
            bmax[k] = static_cast<uint16_t>(static_cast<int>(hi >= 0.0f ? std::min(hi, 65535.0f) : 0.0f) | 1);
        }
        // The nodes lie in depth-first order, so no stack is needed. After a leaf or a hit the
        // walk goes to the next node; a missed inner node holds its subtree's length as a negative
        // number, and -5 jumps five nodes ahead.
        while (node < end)
        {
            const bool overlap = OverlapQuantBounds(bmin, bmax, node->bmin, node->bmax);
            const bool isLeaf = node->i >= 0;
            if (isLeaf && overlap)
                batch.add(base | static_cast<nmPolyHandle>(node->i), &tile->polys[node->i]);
            if (overlap || isLeaf)
                node++;
            else
            {
                const int escape = -node->i;
                // A jump to the end or past it finishes the walk. The comparison is made before
                // the pointer moves, so it does not leave the array.
                if (escape >= end - node)
                    break;
                node += escape;
            }
        }
    }
    else
    {
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const nmTilePoly* p = &tile->polys[i];
            if (p->isOffMesh())
                continue;
            float bmin[3], bmax[3];
            const float* v = &tile->verts[p->verts[0] * 3];
            nmVcopy(bmin, v);
            nmVcopy(bmax, v);
            for (int j = 1; j < p->vertCount; ++j)
            {
                v = &tile->verts[p->verts[j] * 3];
                nmVmin(bmin, v);
                nmVmax(bmax, v);
            }
            if (OverlapBounds(qmin, qmax, bmin, bmax))
                batch.add(base | static_cast<nmPolyHandle>(i), p);
        }
    }
    batch.flush();
}

// The box selects candidates by their bounds and the distance decides among them. The point found
// may therefore lie outside the box, which is why the linking code tests the radius afterwards.
// Without a candidate it returns 0 and the point (0, 0, 0).
nmPolyHandle nmNavMesh::findNearestPolyInTile(const nmMeshTile* tile, const float* center, const float* extents,
                                              float* nearestPt) const
{
    float bmin[3], bmax[3];
    nmVsub(bmin, center, extents);
    nmVadd(bmax, center, extents);
    NearestInTile query;
    query.mesh = this;
    query.center = center;
    collectPolygonsInTile(tile, bmin, bmax, &query);
    if (nearestPt != nullptr)
        nmVcopy(nearestPt, query.nearestPoint);
    return query.nearestRef;
}

// Nearest point on a polygon's surface, taken over its triangles. Tiles with the height-mesh flag
// use the polygon itself, the others its detail triangles.
void nmNavMesh::closestPointInTile(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos,
                                   float* closest) const
{
    float best = FLT_MAX;
    if (tile->header->flags & NAV_TILE_HEIGHT_MESH)
    {
        // A polygon of two vertices has no triangle and keeps this value. Its squared distance
        // overflows to infinity, so NearestInTile does not choose it.
        nmVset(closest, FLT_MAX, FLT_MAX, FLT_MAX);
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        // Splits the polygon into a fan around its first vertex: five vertices give the triangles
        // 0 1 2, 0 2 3 and 0 3 4.
        for (int i = 1; i + 1 < poly->vertCount; ++i)
        {
            float pt[3];
            nmClosestPointOnTriangle(pt, pos, v0, &tile->verts[poly->verts[i] * 3],
                                     &tile->verts[poly->verts[i + 1] * 3]);
            const float d = nmVdistSqr(pos, pt);
            if (d < best)
            {
                nmVcopy(closest, pt);
                best = d;
            }
        }
        return;
    }
    // Detail records are stored in polygon order, so the polygon's index also finds its record.
    // The pointer must come from this tile's own array.
    const uint32_t ip = static_cast<uint32_t>(poly - tile->polys);
    nmVcopy(closest, pos);
    if (static_cast<int>(ip) >= tile->header->detailMeshCount)
        return;
    const nmDetailSubMesh* pd = &tile->detailMeshes[ip];
    for (int j = 0; j < pd->triCount; ++j)
    {
        const uint16_t* t = &tile->detailTris[(pd->triBase + j) * 4];
        float pt[3];
        nmClosestPointOnTriangle(pt, pos, nmDetailVertex(tile, poly, pd, t[0]), nmDetailVertex(tile, poly, pd, t[1]),
                                 nmDetailVertex(tile, poly, pd, t[2]));
        const float d = nmVdistSqr(pos, pt);
        if (d < best)
        {
            nmVcopy(closest, pt);
            best = d;
        }
    }
}
