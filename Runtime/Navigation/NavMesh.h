/*
 * Declares a navigation mesh whose tiles, polygons and connections are named by packed integer
 * handles instead of pointers. A handle joins a salt, a tile slot and a polygon index, and the
 * three bit widths held by nmNavMesh decide where each part sits, so a handle only makes sense to
 * a mesh with the same widths. Stored tile data hangs off nmMeshTile, while links and connections
 * made at run time sit in the pools of nmTileRuntime. Until the grid is set up the widths are zero
 * and the tile array is null, so neither handles nor slots can be used.
 */
#pragma once
// nmNavMesh: the loaded tiles of one navigation mesh in fixed slots, the lookup by grid
// cell, polygon handle resolution, the links that join polygons inside tiles, across
// tile borders and through stored off-mesh connections, the box query behind every
// nearest-polygon search, and the run-time off-mesh connections kept beside the tiles.
#include "Runtime/Navigation/NavMeshTypes.h"

struct nmMeshTile
{
    uint32_t salt;
    uint32_t linksFreeList;
    nmTileHeader* header;
    nmTilePoly* polys;
    float* verts;
    nmPolyLink* links;
    nmDetailSubMesh* detailMeshes;
    float* detailVerts;
    uint16_t* detailTris;
    nmBoundsNode* bvTree;
    nmOffMeshEntry* offMeshCons;
    uint8_t* data;
    int32_t dataSize;
    int32_t flags;
    nmMeshTile* next;
};

// Receives the polygons of a box query in batches of at most 32.
class nmQueryCallback
{
public:
    // Virtual, so that a derived callback can be deleted through a pointer to this base.
    virtual ~nmQueryCallback() {}
    // One query may call this several times, so an implementation has to gather its result across
    // calls: a box that holds 70 polygons needs at least three batches.
    virtual void process(const nmMeshTile* tile, const nmPolyHandle* refs, const nmTilePoly* const* polys, int count) = 0;
};

struct nmRuntimeConnection
{
    float start[3];
    float end[3];
    float radius;
    float cost;
    uint16_t reserved;
    uint8_t bidirectional;
    uint8_t side;
    uint32_t userId;
    int32_t firstLink;
    float snappedStart[3];
    float snappedEnd[3];
    uint16_t reserved2;
    uint32_t flags;
    uint8_t area;
    // Signed, so the pool's end mark 0xFFFFFFFF is held here as -1. While the record is free this
    // field belongs to the pool's free chain.
    int32_t next;
};

// A pool of records chained through their `next` field while free.
template <class T>
struct nmRuntimePool
{
    // Index of the first free record. 0xFFFFFFFF means that none is free, which is also the state
    // of a new pool without a buffer. Chaining by index instead of by pointer keeps the chain
    // valid if the buffer moves.
    uint32_t freeHead = 0xFFFFFFFFu;
    uint32_t capacity = 0;
    T* buffer = nullptr;

    int take();
    bool grow(uint32_t newCapacity);
    void reset();
    void release();
    // Puts a record back at the front of the free chain in constant time. The index must lie
    // inside the buffer and must not be free already: pushing record 2 twice in a row would store
    // 2 as its own next, and the chain would never end.
    void push(uint32_t index)
    {
        // The old head has to be stored before freeHead is overwritten, or the rest of the chain
        // is lost. The cast takes the declared type of the record's own next field, so the same
        // pool serves records with signed and unsigned indices.
        buffer[index].next = static_cast<decltype(buffer[index].next)>(freeHead);
        freeHead = index;
    }
};

struct nmTileRuntime
{
    uint32_t polygonCount = 0;
    int32_t* firstLinkOf = nullptr;
    nmRuntimePool<nmPolyLink> linkPool;
    nmRuntimePool<nmRuntimeConnection> connectionPool;
    // -1 marks an empty list, the same end value a signed next field holds.
    int32_t activeHead = -1;

    void release();
};

class nmNavMesh
{
public:
    static nmNavMesh* create();
    static void destroy(nmNavMesh* mesh);

    nmResult initTileGrid(const nmMeshGridParams& params, int capacity);
    // Loads a whole tile set of `size` bytes; every count and size is checked against it.
    nmResult InitFromData(const uint8_t* set, size_t size);
    nmResult LoadTileData(uint8_t* data, int dataSize, int flags, nmPolyHandle lastRef, nmPolyHandle* result);
    nmResult unloadTile(nmPolyHandle ref, uint8_t** data, int* dataSize);
    nmResult restoreTileFromSet(const uint8_t* set, size_t size, int slotIndex);

    // Checks one tile block against its length (counts, sizes, indices); true when usable.
    static bool validateTileData(const uint8_t* data, size_t size, nmResult* status);

    // Handles.
    nmPolyHandle encodePolyId(uint32_t salt, uint32_t it, uint32_t ip) const
    {
        // The parts are not masked, so each must fit its width or it spills into the part above.
        // With 10 polygon bits and 8 tile bits, salt 3, slot 5 and polygon 7 give 3 << 18 | 5 <<
        // 10 | 7 = 791559.
        return (salt << (m_polyBits + m_tileBits)) | (it << m_polyBits) | ip;
    }
    // Splits a handle without checking it: the slot may be out of range and the salt outdated, so
    // the caller still has to compare both with the tile. With 10 polygon bits and 8 tile bits,
    // 791559 comes apart into salt 3, slot 5 and polygon 7.
    void decodePolyId(nmPolyHandle ref, uint32_t& salt, uint32_t& it, uint32_t& ip) const
    {
        // Each width must stay below 32, as shifting a 32-bit value by its full width is undefined
        // in C++.
        const uint32_t saltMask = (1u << m_saltBits) - 1;
        const uint32_t tileMask = (1u << m_tileBits) - 1;
        const uint32_t polyMask = (1u << m_polyBits) - 1;
        salt = (ref >> (m_polyBits + m_tileBits)) & saltMask;
        it = (ref >> m_polyBits) & tileMask;
        ip = ref & polyMask;
    }
    uint32_t decodeTile(nmPolyHandle ref) const { return (ref >> m_polyBits) & ((1u << m_tileBits) - 1); }
    uint32_t decodePoly(nmPolyHandle ref) const { return ref & ((1u << m_polyBits) - 1); }
    uint32_t decodeSalt(nmPolyHandle ref) const
    {
        return (ref >> (m_polyBits + m_tileBits)) & ((1u << m_saltBits) - 1);
    }
    nmPolyHandle tileHandle(const nmMeshTile* tile) const;

    // Lookup.
    void tileLocation(const float* pos, int& tx, int& ty) const;
    nmMeshTile* tileAtCell(int x, int y, int layer) const;
    int tilesAtCell(int x, int y, nmMeshTile** tiles, int maxTiles) const;
    int neighbourTilesAt(int x, int y, int side, nmMeshTile** tiles, int maxTiles) const;
    // No range check: the index must be at least 0 and below maxTiles().
    const nmMeshTile* tileByIndex(int i) const { return &m_tiles[i]; }
    nmMeshTile* tileByIndex(int i) { return &m_tiles[i]; }
    const nmMeshTile* tileByHandle(nmPolyHandle ref) const;
    int maxTiles() const { return m_maxTiles; }
    uint32_t tileCount() const { return m_tileCount; }

    nmResult resolvePolyRef(nmPolyHandle ref, const nmMeshTile** tile, const nmTilePoly** poly) const;
    void resolvePolyRefUnchecked(nmPolyHandle ref, const nmMeshTile** tile, const nmTilePoly** poly) const;
    bool isLivePolyRef(nmPolyHandle ref) const;

    // Spatial queries.
    nmResult collectPolygons(const float* center, const float* extents, nmQueryCallback* callback) const;
    void collectPolygonsInTile(const nmMeshTile* tile, const float* qmin, const float* qmax,
                               nmQueryCallback* callback) const;
    nmPolyHandle findNearestPolyInTile(const nmMeshTile* tile, const float* center, const float* extents,
                                       float* nearestPt) const;
    void closestPointInTile(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* closest) const;

    // Run-time connections.
    nmPolyHandle addDynamicConnection(const float* start, const float* end, uint32_t userId, bool bidirectional,
                                      uint8_t area);
    void removeDynamicConnection(nmPolyHandle ref);
    const nmRuntimeConnection* dynamicConnection(nmPolyHandle ref) const;
    bool dynamicSlotOf(nmPolyHandle ref, uint32_t& slot, uint32_t& index) const;
    const nmPolyLink* firstRuntimeLink(const nmMeshTile* tile, nmPolyHandle ref) const;
    const nmPolyLink* nextRuntimeLink(const nmMeshTile* tile, const nmPolyLink* link) const;
    nmResult offMeshEndpoints(nmPolyHandle prevRef, nmPolyHandle ref, float* startPos, float* endPos) const;
    bool staticConnection(nmPolyHandle ref, const nmOffMeshEntry** entry, const nmTilePoly** poly) const;
    nmResult setConnectionActive(nmPolyHandle ref, bool active);
    nmResult setConnectionCost(nmPolyHandle ref, float cost);
    nmResult setConnectionUserId(nmPolyHandle ref, uint32_t value);
    nmResult connectionUserId(nmPolyHandle ref, uint32_t* value) const;
    int staticConnectionIndex(nmPolyHandle ref) const;
    nmPolyHandle staticConnectionHandle(int slot, int index) const;
    bool runtimeLinkExists(nmPolyHandle a, nmPolyHandle b) const;
    void resetRuntimeLinks();
    bool isDynamicConnection(nmPolyHandle ref) const { return dynamicConnection(ref) != nullptr; }
    float connectionCost(nmPolyHandle ref) const;

    uint32_t changeStamp() const { return m_changeStamp; }
    const nmMeshGridParams& params() const { return m_params; }
    uint32_t polyBits() const { return m_polyBits; }
    uint32_t tileBits() const { return m_tileBits; }
    uint32_t saltBits() const { return m_saltBits; }

private:
    // Private, so a mesh can only be made by the class itself, which offers create for it.
    nmNavMesh() = default;
    void bumpStamp()
    {
        // Zero is skipped when the counter wraps: after 0xFFFFFFFF the next stamp is 1. A stamp of
        // 0 therefore never belongs to a mesh and can stand for "nothing seen yet".
        if (++m_changeStamp == 0)
            m_changeStamp = 1;
    }
    uint32_t lookupBucket(int x, int y) const;
    uint32_t allocLink(nmMeshTile* tile);
    void freeLink(nmMeshTile* tile, uint32_t link);
    void linkInternalEdges(nmMeshTile* tile);
    void linkTileBorder(nmMeshTile* tile, nmMeshTile* target, int side);
    void unlinkTileBorder(nmMeshTile* tile, nmMeshTile* target);
    int findBorderPolys(const float* va, const float* vb, const nmMeshTile* tile, int side, nmPolyHandle* con,
                        float* conarea, int maxcon) const;
    void linkOffMeshStarts(nmMeshTile* tile);
    void linkOffMeshLandings(nmMeshTile* tile, nmMeshTile* target, int side);
    void detachNeighbourRuntimeLinks(int slot);
    void dropLinksOnSide(nmMeshTile* tile, int side);
    void dropLinksTo(nmPolyHandle polyRef, nmPolyHandle connection);
    void prepareRuntime(int slot, int polyCount);
    nmRuntimeConnection* dynamicConnectionMutable(nmPolyHandle ref, uint32_t* slotOut, uint32_t* indexOut);
    nmPolyLink* takeRuntimeLink(int slot, int32_t* head);

    nmTileRuntime* m_runtime = nullptr;
    nmMeshGridParams m_params = {};
    int m_maxTiles = 0;
    int m_lutSize = 0;
    int m_lutMask = 0;
    uint32_t m_tileCount = 0;
    nmMeshTile** m_posLookup = nullptr;
    nmMeshTile* m_nextFree = nullptr;
    nmMeshTile* m_tiles = nullptr;
    uint32_t m_saltBits = 0;
    uint32_t m_tileBits = 0;
    uint32_t m_polyBits = 0;
    uint32_t m_changeStamp = 1;
    // The four bounds start inverted, with each minimum at the largest int and each maximum at the
    // smallest, which describes an empty range: any tile coordinate taken in by min and max
    // replaces both ends.
    int m_minTileX = 0x7FFFFFFF;
    int m_minTileY = 0x7FFFFFFF;
    int m_maxTileX = static_cast<int>(0x80000000u);
    int m_maxTileY = static_cast<int>(0x80000000u);
};

// Detail triangle vertex i of a polygon (own vertex or detail vertex).
const float* nmDetailVertex(const nmMeshTile* tile, const nmTilePoly* poly, const nmDetailSubMesh* pd, int i);
