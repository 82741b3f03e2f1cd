/*
 * Binds one mesh to a filter, a pool of search nodes and a heap of open nodes. A path search runs
 * over several calls: beginPathSearch, then continuePathSearch as often as needed, then one of the
 * two finish calls, with progress kept in m_query, m_nodePool and m_openList in between. The local
 * moves are const and leave that progress alone; slides and nearby collection restart m_smallPool
 * on entry, so no node from an earlier move may be kept. Polygons pass between calls as handles,
 * where 0 stands for none.
 */
#pragma once
// nmNavMeshQuery: searches over one nmNavMesh. It owns the search nodes and open list of
// the sliced A* search, offers the point queries (closest point, polygon height, nearest
// polygon), string pulling into corners, and the local moves the crowd uses every frame
// (slides, casts, nearby polygons and their walls). One thread at a time per query object.
#include "Runtime/Navigation/NavMesh.h"

// Decides which polygons a query may enter and what crossing them costs. The defaults admit any
// polygon with at least one flag set and weigh all 32 areas equally.
struct nmQueryFilter
{
    float areaCost[32];
    uint32_t includeFlags;

    nmQueryFilter()
    {
        for (float& c : areaCost)
            c = 1.0f;
        includeFlags = 0xFFFFFFFFu;
    }
    // One shared bit is enough to pass. A polygon whose flags are 0 is refused even by the default
    // filter.
    bool passes(const nmTilePoly* poly) const { return (poly->flags & includeFlags) != 0; }
};

// Layout of parentAndState: the two top bits hold the search state, the low 30 bits the parent's
// pool index plus one. The offset leaves 0 free for "no parent", so a stored 5 names node 4.
enum : uint32_t
{
    NAV_NODE_OPEN = 1u << 30,
    NAV_NODE_CLOSED = 1u << 31,
    NAV_NODE_PARENT_MASK = (1u << 30) - 1,
};

enum : uint8_t
{
    NAV_CORNER_START = 1,
    NAV_CORNER_END = 2,
    NAV_CORNER_OFFMESH = 4,
};

struct nmSearchNode
{
    float pos[3];
    float cost;
    float total;
    uint32_t parentAndState;
    nmPolyHandle id;
};

class nmSearchNodePool
{
public:
    static nmSearchNodePool* create(int maxNodes, int hashSize);
    static void destroy(nmSearchNodePool* pool);
    void reset();
    nmSearchNode* lookup(nmPolyHandle id) const;
    nmSearchNode* acquire(nmPolyHandle id);
    // The node must belong to this pool, since the index is a plain pointer difference.
    uint32_t indexOf(const nmSearchNode* node) const { return static_cast<uint32_t>(node - m_nodes); }
    // Bounded by the nodes in use, not by the capacity, so an index left from before a reset
    // cannot reach an unused node.
    nmSearchNode* nodeAt(uint32_t index) const { return index < static_cast<uint32_t>(m_nodeCount) ? &m_nodes[index] : nullptr; }
    int maxNodes() const { return m_maxNodes; }
    int nodeCount() const { return m_nodeCount; }
    int hashSize() const { return m_hashSize; }
    // Parent node of a node (null when none).
    nmSearchNode* parentOf(const nmSearchNode* node) const
    {
        const uint32_t p = node->parentAndState & NAV_NODE_PARENT_MASK;
        return p != 0 ? nodeAt(p - 1) : nullptr;
    }

private:
    nmSearchNode* m_nodes = nullptr;
    uint16_t* m_first = nullptr;
    uint16_t* m_next = nullptr;
    int m_maxNodes = 0;
    int m_hashSize = 0;
    int m_nodeCount = 0;
};

// Holds pointers to nodes that live in the pool, not copies. Clearing drops only the count, so the
// heap has to be emptied whenever the pool it draws from starts over.
class nmSearchHeap
{
public:
    static nmSearchHeap* create(int capacity);
    static void destroy(nmSearchHeap* heap);
    void clear() { m_count = 0; }
    bool empty() const { return m_count == 0; }
    void push(nmSearchNode* node);
    nmSearchNode* pop();
    void modify(nmSearchNode* node);

private:
    void siftUp(int i, nmSearchNode* node);
    void siftDown(int i, nmSearchNode* node);
    int m_capacity = 0;
    int m_count = 0;
    nmSearchNode** m_heap = nullptr;
};

uint32_t nmMixHandle(uint32_t a);

// The engine's height sources for polygons (the height-mesh query implements it).
class nmHeightQuery
{
public:
    virtual ~nmHeightQuery() {}
    virtual nmResult GetHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* height) const = 0;
};

class nmNavMeshQuery
{
public:
    static nmNavMeshQuery* create(const nmNavMesh* mesh, int maxNodes);
    static void destroy(nmNavMeshQuery* query);
    nmResult initQuery(const nmNavMesh* mesh, int maxNodes);

    const nmNavMesh* mesh() const { return m_mesh; }
    // Stores the bare pointer, so the object has to stay alive for as long as this query uses it.
    void setHeightQuery(const nmHeightQuery* query) { m_heightQuery = query; }
    const nmHeightQuery* heightQuery() const { return m_heightQuery; }
    const nmSearchNodePool* nodePool() const { return m_nodePool; }

    // Filter and costs.
    bool admits(nmPolyHandle ref, const nmQueryFilter* filter) const;
    float polygonCost(const nmQueryFilter* filter, nmPolyHandle ref) const;

    // Point queries.
    nmResult closestPointOnPolygon(nmPolyHandle ref, const float* pos, float* closest) const;
    nmResult closestPointOnPolygonEdge(nmPolyHandle ref, const float* pos, float* closest) const;
    nmResult polygonHeight(nmPolyHandle ref, const float* pos, float* height) const;
    nmResult surfaceHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* height) const;
    void closestPointInPolygon(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* closest) const;
    nmResult findNearestPoly(const float* center, const float* extents, const nmQueryFilter* filter,
                             nmPolyHandle* nearestRef, float* nearestPt) const;

    // Path search.
    nmResult beginPathSearch(nmPolyHandle startRef, nmPolyHandle endRef, const float* startPos, const float* endPos,
                             const nmQueryFilter* filter);
    nmResult continuePathSearch(int maxIterations, int* doneIterations);
    nmResult finishPathSearch(nmPolyHandle* path, int* pathCount, int maxPath);
    nmResult finishPartialPathSearch(const nmPolyHandle* existing, int existingSize, nmPolyHandle* path,
                                     int* pathCount, int maxPath);
    nmResult buildCornerPath(const float* startPos, const float* endPos, const nmPolyHandle* path, int pathSize,
                             float* straightPath, uint8_t* straightPathFlags, nmPolyHandle* straightPathRefs,
                             int* straightPathCount, int maxStraightPath) const;
    // Takes tiles and polygons that are already resolved, which spares a second lookup in walks
    // that hold them, such as collectNearbyPolygons.
    nmResult portalBetween(nmPolyHandle from, const nmTilePoly* fromPoly, const nmMeshTile* fromTile, nmPolyHandle to,
                           const nmTilePoly* toPoly, const nmMeshTile* toTile, float* left, float* right) const;
    nmResult portalBetweenHandles(nmPolyHandle from, nmPolyHandle to, float* left, float* right, uint8_t& fromType,
                                  uint8_t& toType) const;

    // Local moves.
    nmResult slideAlongSurface(nmPolyHandle startRef, const float* startPos, const float* endPos,
                               const nmQueryFilter* filter, float* resultPos, nmPolyHandle* visited,
                               int* visitedCount, int maxVisitedSize) const;
    // Sets t to FLT_MAX when the end is reached and to the hit fraction at a wall; hitPos,
    // hitNormal, path and pathCount may be null. castWithCost reports a reached end as t = 1
    // instead, so the two results are not interchangeable.
    nmResult castAlongSurface(nmPolyHandle startRef, const float* startPos, const float* endPos,
                              const nmQueryFilter* filter, float* t, float* hitPos, float* hitNormal,
                              nmPolyHandle* path, int* pathCount, int maxPath) const;
    // On invalid input none of the outputs is written. Otherwise t always is, and the other four
    // only where their pointers are not null.
    nmResult castWithCost(nmPolyHandle startRef, const float* startPos, const float* endPos,
                          const nmQueryFilter* filter, float* t, float* hitNormal, uint32_t* stopFlags, float* cost,
                          float* height) const;
    nmResult collectNearbyPolygons(nmPolyHandle startRef, const float* centerPos, const nmQueryFilter* filter,
                                   nmPolyHandle* resultRef, nmPolyHandle* resultParent, int* resultCount,
                                   int maxResult, float radius) const;
    // Each segment takes six floats, start point then end point. The choice of segmentRefs changes
    // the result: null yields walls only, while an array also brings in the openings to
    // neighbours.
    nmResult polygonWallSegments(nmPolyHandle ref, const nmQueryFilter* filter, float* segmentVerts,
                                 nmPolyHandle* segmentRefs, int* segmentCount, int maxSegments) const;

private:
    struct SearchState
    {
        nmResult status;
        nmSearchNode* lastBestNode;
        float lastBestNodeCost;
        nmPolyHandle startRef, endRef;
        float startPos[3], endPos[3];
        // Held by pointer across the slices of a search, so the filter must outlive the search.
        const nmQueryFilter* filter;
    };

    void resetState();
    void expandNeighbour(const nmPolyLink* link, nmPolyHandle parentRef, nmPolyHandle currentRef,
                         nmSearchNode* current);
    uint8_t polyType(nmPolyHandle ref) const;
    nmResult appendCorner(const float* pos, uint8_t flags, nmPolyHandle ref, float* straightPath,
                          uint8_t* straightPathFlags, nmPolyHandle* straightPathRefs, int* count, int max) const;
    bool fanHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* h) const;

    const nmNavMesh* m_mesh = nullptr;
    const nmHeightQuery* m_heightQuery = nullptr;
    SearchState m_query = {};
    // The small pool belongs to the local moves, which are const and may run while no search
    // does: it is scratch space, not state.
    mutable nmSearchNodePool* m_smallPool = nullptr;
    nmSearchNodePool* m_nodePool = nullptr;
    nmSearchHeap* m_openList = nullptr;
};
