/*
 * Answers questions on a navigation mesh: the nearest polygon, surface heights, an A* route of
 * polygon handles and the corner points along it. A route search has a fixed order:
 * beginPathSearch seeds the open list, continuePathSearch expands nodes in slices, and
 * finishPathSearch or finishPartialPathSearch writes the handles out and clears the search.
 * buildCornerPath then pulls a funnel through the portals between those handles. The search steps
 * share m_query, the open list and the node pool, so a query object runs one search at a time.
 * Connections added at run time have handles but no stored polygon, so several methods try both
 * kinds of lookup.
 */
#include "Runtime/Navigation/NavMeshQuery.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

namespace
{
// Keeps the remaining-distance estimate just under the straight-line distance: 100 units away is
// estimated as 99.9.
const float kEstimateScale = 0.999f;
const int kLocalStackSize = 48;

// Keeps the closest accepted polygon over however many batches the mesh hands to process. The
// filter, centre and query are borrowed pointers, so they must stay valid until the collection has
// ended.
struct NearestPolyQuery : nmQueryCallback
{
    const nmNavMeshQuery* query;
    const nmQueryFilter* filter;
    const float* center;
    nmPolyHandle nearestRef = 0;
    float nearestDistSqr = FLT_MAX;
    float nearestPoint[3] = {0, 0, 0};

    void process(const nmMeshTile* tile, const nmPolyHandle* refs, const nmTilePoly* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            // Tested before the closest point is computed, so rejected polygons cost no geometry
            // work and cannot become the result.
            if (!filter->passes(polys[i]))
                continue;
            float closest[3];
            query->closestPointInPolygon(tile, polys[i], center, closest);
            const float d = nmVdistSqr(center, closest);
            // A strict comparison, so of two polygons at the same distance the one seen first is
            // kept.
            if (d < nearestDistSqr)
            {
                nearestDistSqr = d;
                nearestRef = refs[i];
                nmVcopy(nearestPoint, closest);
            }
        }
    }
};

// Copies the polygon's corners out of the tile's shared vertex array into one packed x, y, z run,
// in polygon order. The buffer needs room for vertCount * 3 floats; callers here size it with
// NAV_MAX_POLY_VERTS.
int GatherVerts(const nmMeshTile* tile, const nmTilePoly* poly, float* verts)
{
    const int n = poly->vertCount;
    for (int i = 0; i < n; ++i)
        nmVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    return n;
}
}

// Spreads the influence of all the handle's bits into the low ones, since the pool picks a bucket
// from the low bits alone. The arithmetic is unsigned, so overflow simply wraps.
uint32_t nmMixHandle(uint32_t a)
{
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

// Node pool ---------------------------------------------------------------------------------

nmSearchNodePool* nmSearchNodePool::create(int maxNodes, int hashSize)
{
    // Node indices are stored in 16 bits and 0xFFFF marks the end of a chain, so the largest
    // accepted size is 0xFFFE, with indices up to 0xFFFD.
    if (maxNodes <= 0 || maxNodes >= 0xFFFF)
        return nullptr;
    // A pool always has at least one bucket, and a power of two of them.
    uint32_t buckets = nmNextPow2(static_cast<uint32_t>(hashSize > 0 ? hashSize : 1));
    void* memory = nmAllocNav(sizeof(nmSearchNodePool));
    if (memory == nullptr)
        return nullptr;
    // Built in place in memory from nmAllocNav, which is why destroy calls the destructor by hand
    // and then nmFreeNav rather than using delete.
    nmSearchNodePool* pool = new (memory) nmSearchNodePool();
    pool->m_maxNodes = maxNodes;
    pool->m_hashSize = static_cast<int>(buckets);
    pool->m_nodes = static_cast<nmSearchNode*>(nmAllocNav(sizeof(nmSearchNode) * maxNodes));
    pool->m_next = static_cast<uint16_t*>(nmAllocNav(sizeof(uint16_t) * maxNodes));
    pool->m_first = static_cast<uint16_t*>(nmAllocNav(sizeof(uint16_t) * buckets));
    // One test covers the three allocations; going through destroy releases the arrays that did
    // succeed together with the pool itself.
    if (pool->m_nodes == nullptr || pool->m_next == nullptr || pool->m_first == nullptr)
    {
        destroy(pool);
        return nullptr;
    }
    std::memset(pool->m_nodes, 0, sizeof(nmSearchNode) * maxNodes);
    std::memset(pool->m_next, 0xFF, sizeof(uint16_t) * maxNodes);
    pool->reset();
    return pool;
}

void nmSearchNodePool::destroy(nmSearchNodePool* pool)
{
    if (pool == nullptr)
        return;
    // The arrays go first because their pointers live inside the pool object, which is gone after
    // the last two steps.
    nmFreeNav(pool->m_nodes);
    nmFreeNav(pool->m_next);
    nmFreeNav(pool->m_first);
    pool->~nmSearchNodePool();
    nmFreeNav(pool);
}

void nmSearchNodePool::reset()
{
    // Filling with 0xFF bytes makes each 16-bit head 0xFFFF, an empty chain. Old nodes and m_next
    // entries stay in memory but can't be reached, so a reset costs time by bucket count and not
    // by node count.
    std::memset(m_first, 0xFF, sizeof(uint16_t) * m_hashSize);
    m_nodeCount = 0;
}

// Finds a node without creating one, so a null result means the current search has not touched
// this handle. finishPartialPathSearch relies on that.
nmSearchNode* nmSearchNodePool::lookup(nmPolyHandle id) const
{
    // Works as a modulo because the bucket count is a power of two: with 32 buckets, a mixed value
    // of 101 gives 101 & 31 = 5.
    const uint32_t bucket = nmMixHandle(id) & static_cast<uint32_t>(m_hashSize - 1);
    for (uint16_t i = m_first[bucket]; i != 0xFFFF; i = m_next[i])
    {
        if (m_nodes[i].id == id)
            return &m_nodes[i];
    }
    return nullptr;
}

// Returns the handle's existing node with its state intact, or takes the next free slot. Callers
// tell the two apart by the open and closed flags, which are both clear on a fresh node. Null
// means the pool is full. The array doesn't grow, so returned pointers keep their place while the
// pool lives, though a reset lets their slots be reused.
nmSearchNode* nmSearchNodePool::acquire(nmPolyHandle id)
{
    const uint32_t bucket = nmMixHandle(id) & static_cast<uint32_t>(m_hashSize - 1);
    for (uint16_t i = m_first[bucket]; i != 0xFFFF; i = m_next[i])
    {
        if (m_nodes[i].id == id)
            return &m_nodes[i];
    }
    if (m_nodeCount >= m_maxNodes)
        return nullptr;
    const uint16_t i = static_cast<uint16_t>(m_nodeCount++);
    nmSearchNode* node = &m_nodes[i];
    // A slot may hold data from an earlier search, so these fields are cleared. The position is
    // not: expandNeighbour writes it when it first visits the node.
    node->cost = 0;
    node->total = 0;
    node->parentAndState = 0;
    node->id = id;
    // Links the node in at the head of its chain. The old head has to be saved in m_next before
    // m_first is overwritten, or the rest of the chain would be lost.
    m_next[i] = m_first[bucket];
    m_first[bucket] = i;
    return node;
}

// Heap --------------------------------------------------------------------------------------

nmSearchHeap* nmSearchHeap::create(int capacity)
{
    void* memory = nmAllocNav(sizeof(nmSearchHeap));
    if (memory == nullptr)
        return nullptr;
    nmSearchHeap* heap = new (memory) nmSearchHeap();
    heap->m_capacity = capacity;
    // One slot more than the capacity, matching push, which still accepts a node when m_count
    // equals m_capacity.
    heap->m_heap = static_cast<nmSearchNode**>(nmAllocNav(sizeof(nmSearchNode*) * (capacity + 1)));
    if (heap->m_heap == nullptr)
    {
        destroy(heap);
        return nullptr;
    }
    return heap;
}

void nmSearchHeap::destroy(nmSearchHeap* heap)
{
    if (heap == nullptr)
        return;
    nmFreeNav(heap->m_heap);
    heap->~nmSearchHeap();
    nmFreeNav(heap);
}

// Moves a hole from index i towards the root, pulling down each parent with a larger total, and
// stores the node where that stops. The node itself is written once, at the end, rather than
// swapped at each level.
void nmSearchHeap::siftUp(int i, nmSearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_heap[parent]->total > node->total)
    {
        m_heap[i] = m_heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_heap[i] = node;
}

// Sinks the hole all the way to a leaf along the smaller children without comparing them to the
// node, then lets siftUp raise the node to its proper place. With totals 3 and 5 below the root
// and a node of 4 to place, 3 moves up, and 4 fills the gap unless deeper children move the hole
// further.
void nmSearchHeap::siftDown(int i, nmSearchNode* node)
{
    int child = i * 2 + 1;
    while (child < m_count)
    {
        // The first half of the test keeps the read inside the heap when the last parent has a
        // single child.
        if (child + 1 < m_count && m_heap[child]->total > m_heap[child + 1]->total)
            child++;
        m_heap[i] = m_heap[child];
        i = child;
        child = i * 2 + 1;
    }
    siftUp(i, node);
}

void nmSearchHeap::push(nmSearchNode* node)
{
    // A full heap drops the node silently. The search doesn't get there: the heap is as large as
    // the pool, and the open flag keeps a node from being queued twice.
    if (m_count > m_capacity)
        return;
    m_count++;
    siftUp(m_count - 1, node);
}

// Removes and returns the node with the smallest total. The heap must not be empty;
// continuePathSearch tests that before each call.
nmSearchNode* nmSearchHeap::pop()
{
    nmSearchNode* result = m_heap[0];
    m_count--;
    // The last element refills the root. When the count has dropped to zero there is nothing left
    // to place.
    if (m_count > 0)
        siftDown(0, m_heap[m_count]);
    return result;
}

// Restores the order after a queued node's total has gone down. It only sifts upwards, so a raised
// total would leave the heap out of order; expandNeighbour calls it solely after finding a smaller
// total. The node is found by a linear scan, as nodes don't record their heap index.
void nmSearchHeap::modify(nmSearchNode* node)
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_heap[i] == node)
        {
            siftUp(i, node);
            return;
        }
    }
}

// Query object ------------------------------------------------------------------------------

nmNavMeshQuery* nmNavMeshQuery::create(const nmNavMesh* mesh, int maxNodes)
{
    void* memory = nmAllocNav(sizeof(nmNavMeshQuery));
    if (memory == nullptr)
        return nullptr;
    nmNavMeshQuery* query = new (memory) nmNavMeshQuery();
    // A failed setup may leave some pools allocated, so the query is torn down through destroy and
    // the caller gets null in place of a half-built object.
    if (nmStatusFailed(query->initQuery(mesh, maxNodes)))
    {
        destroy(query);
        return nullptr;
    }
    return query;
}

void nmNavMeshQuery::destroy(nmNavMeshQuery* query)
{
    if (query == nullptr)
        return;
    nmSearchNodePool::destroy(query->m_smallPool);
    nmSearchNodePool::destroy(query->m_nodePool);
    nmSearchHeap::destroy(query->m_openList);
    query->~nmNavMeshQuery();
    nmFreeNav(query);
}

nmResult nmNavMeshQuery::initQuery(const nmNavMesh* mesh, int maxNodes)
{
    m_mesh = mesh;
    if (m_smallPool == nullptr)
    {
        m_smallPool = nmSearchNodePool::create(64, 32);
        if (m_smallPool == nullptr)
            return NAV_FAILURE | NAV_OUT_OF_MEMORY;
    }
    // With maxNodes of zero or less, creation still succeeds but no search storage is made. The
    // geometry queries work on such an object, while beginPathSearch rejects it.
    if (maxNodes > 0)
    {
        if (maxNodes >= 0xFFFF)
            return NAV_FAILURE | NAV_INVALID_PARAM;
        // Aims at about four nodes per bucket when full: 2048 nodes get 512 buckets. For fewer
        // than four nodes the division gives zero.
        m_nodePool = nmSearchNodePool::create(maxNodes, static_cast<int>(nmNextPow2(static_cast<uint32_t>(maxNodes / 4))));
        m_openList = nmSearchHeap::create(maxNodes);
        if (m_nodePool == nullptr || m_openList == nullptr)
            return NAV_FAILURE | NAV_OUT_OF_MEMORY;
    }
    resetState();
    return NAV_SUCCESS;
}

// Clears the search record and nothing else; the pools keep their memory and contents. Because
// m_query is zeroed as raw bytes, its members must stay plain data without constructors or owned
// resources.
void nmNavMeshQuery::resetState()
{
    std::memset(&m_query, 0, sizeof(m_query));
}

// Decides whether the search may enter a handle. A run-time connection is judged by its area bit
// against includeFlags and must also have links, shown by firstLink other than -1. Anything else
// has to resolve to a polygon that the filter passes, so stale handles are refused.
bool nmNavMeshQuery::admits(nmPolyHandle ref, const nmQueryFilter* filter) const
{
    // Masked as the connection's flags are: a shift of 32 or more is undefined.
    if (const nmRuntimeConnection* con = m_mesh->dynamicConnection(ref))
        return ((1u << (con->area & 31)) & filter->includeFlags) != 0 && con->firstLink != -1;
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return false;
    return filter->passes(poly);
}

// Gives the cost per unit of distance for crossing a handle. A connection's own cost wins unless
// it is -1, which means the filter's cost for its area applies. A handle that resolves to nothing
// costs FLT_MAX, which makes a route through it unattractive.
float nmNavMeshQuery::polygonCost(const nmQueryFilter* filter, nmPolyHandle ref) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (!nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
    {
        if (poly->isOffMesh())
        {
            const nmOffMeshEntry* entry;
            if (m_mesh->staticConnection(ref, &entry, nullptr) && entry->cost != -1.0f)
                return entry->cost;
        }
        // The filter has 32 costs: a stored area above 31 must not read past them.
        return filter->areaCost[poly->area() & 31];
    }
    if (const nmRuntimeConnection* con = m_mesh->dynamicConnection(ref))
        return con->cost != -1.0f ? con->cost : filter->areaCost[con->area & 31];
    return FLT_MAX;
}

// Returns 0 for an ordinary polygon and 1 for an off-mesh one. A handle that doesn't resolve to a
// polygon also gives 1, which covers run-time connections.
uint8_t nmNavMeshQuery::polyType(nmPolyHandle ref) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (!nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return poly->isOffMesh() ? 1 : 0;
    return 1;
}

// Heights and closest points ---------------------------------------------------------------

nmResult nmNavMeshQuery::surfaceHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos,
                                       float* height) const
{
    if (poly->isOffMesh())
    {
        // An off-mesh polygon has no surface, so the height is blended between its two ends by the
        // share of the distances. With end heights 0 and 4 and distances 1 and 3, the result is 0
        // + 4 * 1 / 4 = 1.
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        const float d0 = nmVdist(pos, v0);
        const float d1 = nmVdist(pos, v1);
        const float sum = d0 + d1;
        // Both ends at the point: no distance to divide by, the start's height stands.
        *height = sum > 0.0f ? v0[1] + (v1[1] - v0[1]) * d0 / sum : v0[1];
        return NAV_SUCCESS;
    }
    // An installed height query takes precedence over the tile's detail triangles. Without one, a
    // height-mesh tile fails here, and closestPointInPolygon then falls back to fanHeight.
    if (m_heightQuery != nullptr)
        return m_heightQuery->GetHeight(tile, poly, pos, height);
    if (tile->header->flags & NAV_TILE_HEIGHT_MESH)
        return NAV_FAILURE;
    // Detail meshes run parallel to the polygon array, so the polygon's position in that array
    // picks its mesh. The pointer must therefore point into this tile's own polys; a copy of the
    // polygon would give a meaningless index.
    const uint32_t ip = static_cast<uint32_t>(poly - tile->polys);
    if (static_cast<int>(ip) >= tile->header->detailMeshCount)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    const nmDetailSubMesh* pd = &tile->detailMeshes[ip];
    if (pd->triCount == 0)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    for (int j = 0; j < pd->triCount; ++j)
    {
        // Detail triangles are stored four values apart, and the first three are the corner
        // indices. The first triangle that yields a height at the position ends the search.
        const uint16_t* t = &tile->detailTris[(pd->triBase + j) * 4];
        float h;
        if (nmTriangleHeightAt(pos, nmDetailVertex(tile, poly, pd, t[0]), nmDetailVertex(tile, poly, pd, t[1]),
                               nmDetailVertex(tile, poly, pd, t[2]), h))
        {
            *height = h;
            return NAV_SUCCESS;
        }
    }
    return NAV_FAILURE | NAV_INVALID_PARAM;
}

nmResult nmNavMeshQuery::polygonHeight(nmPolyHandle ref, const float* pos, float* height) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    return surfaceHeight(tile, poly, pos, height);
}

// Estimates the height from the polygon's own corners, split into triangles that share corner 0: a
// five-sided polygon is tried as 0-1-2, 0-2-3 and 0-3-4. Returns false when none of them gives a
// height.
bool nmNavMeshQuery::fanHeight(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos, float* h) const
{
    const float* v0 = &tile->verts[poly->verts[0] * 3];
    for (int i = 0; i + 2 < poly->vertCount; ++i)
    {
        if (nmTriangleHeightAt(pos, v0, &tile->verts[poly->verts[i + 1] * 3], &tile->verts[poly->verts[i + 2] * 3], *h))
            return true;
    }
    return false;
}

// Keeps the position if it lies inside the outline, otherwise moves it to the nearest edge, and
// then puts it on the surface. If no height can be found, the y value from the first step stands:
// the caller's own, or the one blended along the edge.
void nmNavMeshQuery::closestPointInPolygon(const nmMeshTile* tile, const nmTilePoly* poly, const float* pos,
                                           float* closest) const
{
    float verts[NAV_MAX_POLY_VERTS * 3] = {};
    float edged[NAV_MAX_POLY_VERTS] = {}, edget[NAV_MAX_POLY_VERTS] = {};
    const int nv = GatherVerts(tile, poly, verts);
    if (nmPolygonEdgeDistances(pos, verts, nv, edged, edget))
        nmVcopy(closest, pos);
    else
    {
        // Picks the edge with the smallest distance; edget holds how far along that edge the
        // nearest point lies. The modulo joins the last corner back to the first.
        float dmin = edged[0];
        int imin = 0;
        for (int i = 1; i < nv; ++i)
        {
            if (edged[i] < dmin)
            {
                dmin = edged[i];
                imin = i;
            }
        }
        const float* va = &verts[imin * 3];
        const float* vb = &verts[((imin + 1) % nv) * 3];
        nmVlerp(closest, va, vb, edget[imin]);
    }
    float h;
    const nmResult status = surfaceHeight(tile, poly, closest, &h);
    // Needs plain success, so a status carrying extra detail bits is not taken as a height.
    if (status == NAV_SUCCESS)
        closest[1] = h;
    else if ((tile->header->flags & NAV_TILE_HEIGHT_MESH) && fanHeight(tile, poly, closest, &h))
        closest[1] = h;
}

nmResult nmNavMeshQuery::closestPointOnPolygon(nmPolyHandle ref, const float* pos, float* closest) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    // An off-mesh polygon has no area to project onto, so the result snaps to the nearer end. At
    // equal distance the second end is taken.
    if (poly->isOffMesh())
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        nmVcopy(closest, nmVdistSqr(pos, v0) < nmVdistSqr(pos, v1) ? v0 : v1);
        return NAV_SUCCESS;
    }
    closestPointInPolygon(tile, poly, pos, closest);
    return NAV_SUCCESS;
}

// Cheaper relative of closestPointOnPolygon that leaves out the surface height. A position already
// inside the outline comes back unchanged rather than being pushed to an edge, so the result isn't
// necessarily on the border.
nmResult nmNavMeshQuery::closestPointOnPolygonEdge(nmPolyHandle ref, const float* pos, float* closest) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    float verts[NAV_MAX_POLY_VERTS * 3] = {};
    float edged[NAV_MAX_POLY_VERTS] = {}, edget[NAV_MAX_POLY_VERTS] = {};
    const int nv = GatherVerts(tile, poly, verts);
    if (nmPolygonEdgeDistances(pos, verts, nv, edged, edget))
    {
        nmVcopy(closest, pos);
        return NAV_SUCCESS;
    }
    float dmin = edged[0];
    int imin = 0;
    for (int i = 1; i < nv; ++i)
    {
        if (edged[i] < dmin)
        {
            dmin = edged[i];
            imin = i;
        }
    }
    nmVlerp(closest, &verts[imin * 3], &verts[((imin + 1) % nv) * 3], edget[imin]);
    return NAV_SUCCESS;
}

nmResult nmNavMeshQuery::findNearestPoly(const float* center, const float* extents, const nmQueryFilter* filter,
                                         nmPolyHandle* nearestRef, float* nearestPt) const
{
    NearestPolyQuery query;
    query.query = this;
    query.filter = filter;
    query.center = center;
    const nmResult status = m_mesh->collectPolygons(center, extents, &query);
    // Outputs are written whatever the status. If no polygon was accepted the handle is 0 and the
    // point is the origin, so callers should check the handle before using the point.
    if (nearestRef != nullptr)
        *nearestRef = query.nearestRef;
    if (nearestPt != nullptr)
        nmVcopy(nearestPt, query.nearestPoint);
    return status;
}

// Path search -------------------------------------------------------------------------------

nmResult nmNavMeshQuery::beginPathSearch(nmPolyHandle startRef, nmPolyHandle endRef, const float* startPos,
                                         const float* endPos, const nmQueryFilter* filter)
{
    // Any search still under way is dropped here. The filter is kept as a pointer and used by
    // later calls to continuePathSearch, so it must outlive the whole search.
    resetState();
    m_query.status = NAV_FAILURE;
    m_query.startRef = startRef;
    m_query.endRef = endRef;
    nmVcopy(m_query.startPos, startPos);
    nmVcopy(m_query.endPos, endPos);
    m_query.filter = filter;
    if (startRef == 0 || endRef == 0 || !m_mesh->isLivePolyRef(startRef) || !m_mesh->isLivePolyRef(endRef))
        return m_query.status = NAV_FAILURE | NAV_INVALID_PARAM;
    if (m_nodePool == nullptr || m_openList == nullptr)
        return m_query.status = NAV_FAILURE | NAV_INVALID_PARAM;
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    m_mesh->resolvePolyRef(startRef, &tile, &poly);
    if (!filter->passes(poly))
        return m_query.status = NAV_FAILURE;
    // A search within one polygon is finished before it starts. The pool is left alone, and both
    // finish methods treat equal handles separately because no best node exists.
    if (startRef == endRef)
        return m_query.status = NAV_SUCCESS;
    // Both must be cleared together: the heap holds pointers to pool nodes, and leftovers from an
    // earlier search would point at recycled slots.
    m_nodePool->reset();
    m_openList->clear();
    float p[3];
    closestPointOnPolygon(startRef, endPos, p);
    const float estimate = nmVdist(endPos, p) * kEstimateScale;
    nmSearchNode* start = m_nodePool->acquire(startRef);
    nmVcopy(start->pos, startPos);
    start->cost = 0;
    start->total = estimate;
    start->parentAndState = NAV_NODE_OPEN;
    start->id = startRef;
    m_openList->push(start);
    // The start is the first best node, so even a search that gets nowhere can return a partial
    // path holding the start polygon.
    m_query.lastBestNode = start;
    m_query.lastBestNodeCost = estimate;
    return m_query.status = NAV_IN_PROGRESS;
}

// Examines one link out of the node being expanded, and queues or improves the node on its far
// side. Called for run-time links and stored polygon links alike.
void nmNavMeshQuery::expandNeighbour(const nmPolyLink* link, nmPolyHandle parentRef, nmPolyHandle currentRef,
                                     nmSearchNode* current)
{
    const nmPolyHandle n = link->ref;
    // Going straight back to the parent can't shorten a route, and filtering comes before acquire
    // so that refused polygons don't use up pool nodes.
    if (n == 0 || n == parentRef || !admits(n, m_query.filter))
        return;
    nmSearchNode* node = m_nodePool->acquire(n);
    if (node == nullptr)
    {
        // Running out of nodes doesn't stop the search. The flag joins the status as a detail, and
        // nodes already in the pool can still be expanded and improved.
        m_query.status |= NAV_OUT_OF_NODES;
        return;
    }
    // The position is fixed on the first visit, on the portal to the node that discovered it. A
    // later, cheaper route changes the parent and cost but keeps this point.
    if ((node->parentAndState & (NAV_NODE_OPEN | NAV_NODE_CLOSED)) == 0)
    {
        float left[3], right[3];
        uint8_t fromType, toType;
        if (nmStatusFailed(portalBetweenHandles(currentRef, n, left, right, fromType, toType)))
            return;
        float d[3];
        nmVsub(d, right, left);
        const float len2 = nmVlenSqr(d);
        if (len2 > 1e-4f)
        {
            float rel[3];
            nmVsub(rel, current->pos, left);
            // Projects the current position onto the portal and holds it off the portal's ends.
            // For a portal from x = 0 to x = 10 and a current position at x = 12, t is 1.2,
            // clamped to 0.95, so the node sits at x = 9.5. Portals of nearly zero length, as with
            // off-mesh links, take the left point to avoid dividing by zero.
            const float t = nmClampf(nmVdot(rel, d) / len2, 0.05f, 0.95f);
            nmVmad(node->pos, left, d, t);
        }
        else
            nmVcopy(node->pos, left);
    }
    // The leg up to the portal lies in the current polygon, so that polygon's cost applies: 4 so
    // far plus 3 units at cost 2 gives 10.
    float cost = current->cost + nmVdist(node->pos, current->pos) * polygonCost(m_query.filter, currentRef);
    float estimate;
    if (n == m_query.endRef)
    {
        // The end node also pays for the last leg from the portal to the end position. Its total
        // is then the full route cost, comparable with the other nodes' estimated totals.
        cost += nmVdist(m_query.endPos, node->pos) * polygonCost(m_query.filter, n);
        estimate = 0.0f;
    }
    else
    {
        float p[3];
        if (!nmStatusFailed(closestPointOnPolygon(n, m_query.endPos, p)))
            estimate = nmVdist(m_query.endPos, p) * kEstimateScale;
        else if (const nmRuntimeConnection* con = m_mesh->dynamicConnection(n))
            estimate = std::min(nmVdist(m_query.endPos, con->start), nmVdist(m_query.endPos, con->end));
        else
            estimate = 0.0f;
    }
    // Tracks the node closest to the goal by estimate alone, without the cost of getting there.
    // This node becomes the end of the path if the goal is not reached.
    if (estimate < m_query.lastBestNodeCost)
    {
        m_query.lastBestNodeCost = estimate;
        m_query.lastBestNode = node;
    }
    const float total = cost + estimate;
    // A known node is replaced only by a strictly smaller total; on a tie it keeps its first
    // parent.
    if ((node->parentAndState & (NAV_NODE_OPEN | NAV_NODE_CLOSED)) != 0 && total >= node->total)
        return;
    const bool wasOpen = (node->parentAndState & NAV_NODE_OPEN) != 0;
    // Swaps in the new parent, stored as index + 1 so that 0 can mean no parent. The open flag
    // survives but the closed flag is dropped, so a closed node reached more cheaply is queued and
    // expanded again.
    node->parentAndState = (node->parentAndState & NAV_NODE_OPEN) | (m_nodePool->indexOf(current) + 1);
    node->id = n;
    node->cost = cost;
    node->total = total;
    // The new total must already be stored, since both branches order the heap by it.
    if (wasOpen)
        m_openList->modify(node);
    else
    {
        node->parentAndState |= NAV_NODE_OPEN;
        m_openList->push(node);
    }
}

// Expands up to maxIterations nodes and returns, so a long search can be spread over several
// calls; the status stays in progress while nodes remain queued. doneIterations, if given,
// receives the number of nodes popped in this call.
nmResult nmNavMeshQuery::continuePathSearch(int maxIterations, int* doneIterations)
{
    if (doneIterations != nullptr)
        *doneIterations = 0;
    if (!nmStatusInProgress(m_query.status))
        return m_query.status;
    // The mesh can change between calls, so both ends are checked anew each time.
    if (!m_mesh->isLivePolyRef(m_query.startRef) || !m_mesh->isLivePolyRef(m_query.endRef))
    {
        m_query.status = NAV_FAILURE;
        return m_query.status;
    }
    int iter = 0;
    while (iter < maxIterations && !m_openList->empty())
    {
        nmSearchNode* best = m_openList->pop();
        best->parentAndState = (best->parentAndState & ~NAV_NODE_OPEN) | NAV_NODE_CLOSED;
        iter++;
        const nmPolyHandle bestRef = best->id;
        if (bestRef == m_query.endRef)
        {
            m_query.lastBestNode = best;
            // Replaces the in-progress state but keeps detail bits such as NAV_OUT_OF_NODES for
            // the caller.
            m_query.status = NAV_SUCCESS | nmStatusDetail(m_query.status);
            if (doneIterations != nullptr)
                *doneIterations = iter;
            return m_query.status;
        }
        const nmMeshTile* bestTile = nullptr;
        const nmTilePoly* bestPoly = nullptr;
        // Failing to resolve is normal for a run-time connection, which has a tile but no polygon.
        // Only a handle that is neither kind ends the search, as its links can no longer be
        // followed.
        if (nmStatusFailed(m_mesh->resolvePolyRef(bestRef, &bestTile, &bestPoly)))
        {
            bestPoly = nullptr;
            bestTile = m_mesh->tileByHandle(bestRef);
            if (bestTile == nullptr || !m_mesh->isDynamicConnection(bestRef))
            {
                m_query.status = NAV_FAILURE;
                if (doneIterations != nullptr)
                    *doneIterations = iter;
                return m_query.status;
            }
        }
        nmPolyHandle parentRef = 0;
        if (const nmSearchNode* parent = m_nodePool->parentOf(best))
            parentRef = parent->id;
        if (parentRef != 0)
        {
            // The two kinds of handle need different liveness checks. A parent that has vanished
            // means the route leading here is broken, so the search fails.
            const bool live = m_mesh->isDynamicConnection(parentRef) ? m_mesh->tileByHandle(parentRef) != nullptr
                                                                      : m_mesh->isLivePolyRef(parentRef);
            if (!live)
            {
                m_query.status = NAV_FAILURE;
                if (doneIterations != nullptr)
                    *doneIterations = iter;
                return m_query.status;
            }
        }
        // Run-time links are walked for polygons and connections alike, since a polygon can be one
        // end of a connection. The links stored in the tile follow, and exist for polygons only.
        for (const nmPolyLink* link = m_mesh->firstRuntimeLink(bestTile, bestRef); link != nullptr;
             link = m_mesh->nextRuntimeLink(bestTile, link))
            expandNeighbour(link, parentRef, bestRef, best);
        if (bestPoly != nullptr)
        {
            for (uint32_t i = bestPoly->firstLink; i != NAV_NO_LINK; i = bestTile->links[i].next)
                expandNeighbour(&bestTile->links[i], parentRef, bestRef, best);
        }
    }
    // An exhausted open list counts as success even though the goal was not reached.
    // finishPathSearch sees that the best node isn't the end and adds NAV_PARTIAL_RESULT.
    if (m_openList->empty())
        m_query.status = NAV_SUCCESS | nmStatusDetail(m_query.status);
    if (doneIterations != nullptr)
        *doneIterations = iter;
    return m_query.status;
}

// Writes the route from start to best node and ends the search. It may be called while the search
// is still in progress, which yields the best route so far; the state is cleared either way, so
// the search can't be continued afterwards.
nmResult nmNavMeshQuery::finishPathSearch(nmPolyHandle* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (nmStatusFailed(m_query.status) || maxPath <= 0)
    {
        resetState();
        return NAV_FAILURE;
    }
    int n = 0;
    if (m_query.startRef == m_query.endRef)
        path[n++] = m_query.startRef;
    else
    {
        if (m_query.lastBestNode->id != m_query.endRef)
            m_query.status |= NAV_PARTIAL_RESULT;
        // Parent links run from goal to start, so they are reversed in place first. For A, B, C
        // with C the best node, C loses its parent, B gets C and A gets B, and the second walk
        // writes A, B, C. Writing from the start this way means a short buffer loses the far end
        // of the route.
        nmSearchNode* prev = nullptr;
        nmSearchNode* node = m_query.lastBestNode;
        do
        {
            // The old parent has to be read before the next statement overwrites it. The mask
            // leaves the open and closed flags untouched.
            nmSearchNode* next = m_nodePool->parentOf(node);
            node->parentAndState = (node->parentAndState & ~NAV_NODE_PARENT_MASK) |
                                   (prev != nullptr ? m_nodePool->indexOf(prev) + 1 : 0);
            prev = node;
            node = next;
        } while (node != nullptr);
        for (node = prev; node != nullptr; node = m_nodePool->parentOf(node))
        {
            path[n++] = node->id;
            // The flag is raised as soon as the buffer is full, so a route of exactly maxPath
            // handles carries it too.
            if (n >= maxPath)
            {
                m_query.status |= NAV_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    // Saved first because resetState zeroes the status these bits come from.
    const uint32_t details = nmStatusDetail(m_query.status);
    resetState();
    *pathCount = n;
    return NAV_SUCCESS | details;
}

// Ends the search like finishPathSearch, but picks the end node from an existing path: the polygon
// furthest along it that this search has reached. The result still begins at this search's start.
nmResult nmNavMeshQuery::finishPartialPathSearch(const nmPolyHandle* existing, int existingSize, nmPolyHandle* path,
                                                 int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (existingSize <= 0 || maxPath <= 0)
        return NAV_FAILURE;
    if (nmStatusFailed(m_query.status))
    {
        resetState();
        return NAV_FAILURE;
    }
    int n = 0;
    if (m_query.startRef == m_query.endRef)
        path[n++] = m_query.startRef;
    else
    {
        nmSearchNode* node = nullptr;
        // Scans backwards so the furthest match is found first. If the existing path is A, B, C, D
        // and the search touched A, B and C, the new path leads to C.
        for (int i = existingSize - 1; i >= 0; --i)
        {
            node = m_nodePool->lookup(existing[i]);
            if (node != nullptr)
                break;
        }
        if (node == nullptr)
            return NAV_FAILURE;
        // Same in-place reversal as in finishPathSearch, after which the parent links lead from
        // the start towards the chosen node.
        nmSearchNode* prev = nullptr;
        do
        {
            nmSearchNode* next = m_nodePool->parentOf(node);
            node->parentAndState = (node->parentAndState & ~NAV_NODE_PARENT_MASK) |
                                   (prev != nullptr ? m_nodePool->indexOf(prev) + 1 : 0);
            prev = node;
            node = next;
        } while (node != nullptr);
        for (node = prev; node != nullptr; node = m_nodePool->parentOf(node))
        {
            path[n++] = node->id;
            if (n >= maxPath)
            {
                m_query.status |= NAV_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    const uint32_t details = nmStatusDetail(m_query.status);
    resetState();
    *pathCount = n;
    return NAV_SUCCESS | details;
}

// Portals and corners ----------------------------------------------------------------------

nmResult nmNavMeshQuery::portalBetween(nmPolyHandle from, const nmTilePoly* fromPoly, const nmMeshTile* fromTile,
                                       nmPolyHandle to, const nmTilePoly* toPoly, const nmMeshTile* toTile,
                                       float* left, float* right) const
{
    // With two stored polygons the links come from the tile. A null polygon on either side means a
    // run-time connection is involved, which the second half handles.
    if (fromPoly != nullptr && toPoly != nullptr)
    {
        const nmPolyLink* link = nullptr;
        for (uint32_t i = fromPoly->firstLink; i != NAV_NO_LINK; i = fromTile->links[i].next)
        {
            if (fromTile->links[i].ref == to)
            {
                link = &fromTile->links[i];
                break;
            }
        }
        if (link == nullptr)
            return NAV_FAILURE | NAV_INVALID_PARAM;
        if (fromPoly->isOffMesh())
        {
            // Leaving an off-mesh connection happens at one of its ends, and the link's edge says
            // which. Left and right are the same point, a portal without width.
            const int v = link->edge < fromPoly->vertCount ? link->edge : 0;
            nmVcopy(left, &fromTile->verts[fromPoly->verts[v] * 3]);
            nmVcopy(right, left);
            return NAV_SUCCESS;
        }
        if (toPoly->isOffMesh())
        {
            // When entering an off-mesh connection, the end touched is recorded on the
            // connection's own link back to the polygon, so that link is looked up rather than the
            // outgoing one.
            for (uint32_t i = toPoly->firstLink; i != NAV_NO_LINK; i = toTile->links[i].next)
            {
                if (toTile->links[i].ref == from)
                {
                    const int v = toTile->links[i].edge < toPoly->vertCount ? toTile->links[i].edge : 0;
                    nmVcopy(left, &toTile->verts[toPoly->verts[v] * 3]);
                    nmVcopy(right, left);
                    return NAV_SUCCESS;
                }
            }
            return NAV_FAILURE | NAV_INVALID_PARAM;
        }
        if (link->edge >= fromPoly->vertCount)
            return NAV_FAILURE | NAV_INVALID_PARAM;
        const float* v0 = &fromTile->verts[fromPoly->verts[link->edge] * 3];
        const float* v1 = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
        // A link may cover just part of the edge, with bmin and bmax in 255ths of its length: 51
        // and 204 give the stretch from 0.2 to 0.8. The full range, or a side of 0xFF, uses the
        // edge's corners as they are.
        if (link->side != 0xFF && (link->bmin != 0 || link->bmax != 255))
        {
            nmVlerp(left, v0, v1, link->bmin * (1.0f / 255.0f));
            nmVlerp(right, v0, v1, link->bmax * (1.0f / 255.0f));
        }
        else
        {
            nmVcopy(left, v0);
            nmVcopy(right, v1);
        }
        return NAV_SUCCESS;
    }
    const nmPolyLink* link = nullptr;
    for (const nmPolyLink* l = m_mesh->firstRuntimeLink(fromTile, from); l != nullptr;
         l = m_mesh->nextRuntimeLink(fromTile, l))
    {
        if (l->ref == to)
        {
            link = l;
            break;
        }
    }
    if (link == nullptr)
        return NAV_FAILURE;
    // Either side may be the connection, so the source is tried first and then the target. The
    // link's edge selects its start or end, again a portal without width.
    const nmRuntimeConnection* con = m_mesh->dynamicConnection(from);
    if (con == nullptr)
        con = m_mesh->dynamicConnection(to);
    if (con == nullptr)
        return NAV_FAILURE;
    nmVcopy(left, link->edge == 0 ? con->start : con->end);
    nmVcopy(right, left);
    (void)toTile;
    return NAV_SUCCESS;
}

// Resolves both handles and reports each side's type before asking portalBetween for the points.
// Types are 0 for an ordinary polygon and 1 for an off-mesh one or a run-time connection, which is
// passed on with its tile and a null polygon.
nmResult nmNavMeshQuery::portalBetweenHandles(nmPolyHandle from, nmPolyHandle to, float* left, float* right,
                                              uint8_t& fromType, uint8_t& toType) const
{
    const nmMeshTile* fromTile = nullptr;
    const nmTilePoly* fromPoly = nullptr;
    if (nmStatusFailed(m_mesh->resolvePolyRef(from, &fromTile, &fromPoly)))
    {
        fromPoly = nullptr;
        fromTile = m_mesh->isDynamicConnection(from) ? m_mesh->tileByHandle(from) : nullptr;
        if (fromTile == nullptr)
            return NAV_FAILURE | NAV_INVALID_PARAM;
    }
    fromType = fromPoly != nullptr ? (fromPoly->isOffMesh() ? 1 : 0) : 1;
    const nmMeshTile* toTile = nullptr;
    const nmTilePoly* toPoly = nullptr;
    if (nmStatusFailed(m_mesh->resolvePolyRef(to, &toTile, &toPoly)))
    {
        toPoly = nullptr;
        toTile = m_mesh->isDynamicConnection(to) ? m_mesh->tileByHandle(to) : nullptr;
        if (toTile == nullptr)
            return NAV_FAILURE | NAV_INVALID_PARAM;
    }
    toType = toPoly != nullptr ? (toPoly->isOffMesh() ? 1 : 0) : 1;
    return portalBetween(from, fromPoly, fromTile, to, toPoly, toTile, left, right);
}

// Adds a corner, or updates the last one if the point is the same. NAV_IN_PROGRESS tells the
// caller to go on; any other result means the end was reached or the array is full. The optional
// arrays may be null. There must be room for one more corner on entry.
nmResult nmNavMeshQuery::appendCorner(const float* pos, uint8_t flags, nmPolyHandle ref, float* straightPath,
                                      uint8_t* straightPathFlags, nmPolyHandle* straightPathRefs, int* count,
                                      int max) const
{
    // A repeated point takes over the new flags and handle and uses no slot, so consecutive
    // corners differ.
    if (*count > 0 && nmVequal(&straightPath[(*count - 1) * 3], pos))
    {
        if (straightPathFlags != nullptr)
            straightPathFlags[*count - 1] = flags;
        if (straightPathRefs != nullptr)
            straightPathRefs[*count - 1] = ref;
    }
    else
    {
        nmVcopy(&straightPath[*count * 3], pos);
        if (straightPathFlags != nullptr)
            straightPathFlags[*count] = flags;
        if (straightPathRefs != nullptr)
            straightPathRefs[*count] = ref;
        (*count)++;
        if (*count >= max)
            return NAV_SUCCESS | NAV_BUFFER_TOO_SMALL;
    }
    if (flags == NAV_CORNER_END)
        return NAV_SUCCESS;
    return NAV_IN_PROGRESS;
}

// Finds the tightest line through the path's portals with a funnel: an apex plus a left and a
// right limit that each portal may narrow. When one side crosses the other, the side crossed
// becomes a corner and the new apex. The path should hold neighbouring handles in order, as the
// finish methods write them.
nmResult nmNavMeshQuery::buildCornerPath(const float* startPos, const float* endPos, const nmPolyHandle* path,
                                         int pathSize, float* straightPath, uint8_t* straightPathFlags,
                                         nmPolyHandle* straightPathRefs, int* straightPathCount,
                                         int maxStraightPath) const
{
    *straightPathCount = 0;
    if (path == nullptr || pathSize <= 0 || path[0] == 0 || maxStraightPath <= 0)
        return NAV_FAILURE | NAV_INVALID_PARAM;
    int count = 0;
    nmResult stat = appendCorner(startPos, NAV_CORNER_START, path[0], straightPath, straightPathFlags,
                                 straightPathRefs, &count, maxStraightPath);
    if (stat != NAV_IN_PROGRESS)
    {
        *straightPathCount = count;
        return stat;
    }
    if (pathSize > 1)
    {
        float portalApex[3], portalLeft[3], portalRight[3];
        nmVcopy(portalApex, startPos);
        // Both limits begin on the apex, a closed funnel. The equality tests below recognise this
        // and accept the first portal as it is.
        nmVcopy(portalLeft, portalApex);
        nmVcopy(portalRight, portalApex);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        uint8_t leftType = 0, rightType = 0;
        nmPolyHandle leftRef = path[0], rightRef = path[0];
        // A restart of the funnel moves the apex forward or adds a corner; one that does
        // neither (degenerate portals: repeated or non-finite points) would repeat forever.
        int restartApex = -1, restartCount = -1;
        // Compares each restart with the one before it. The starting values of -1 can't match, so
        // the first restart passes.
        auto stalled = [&]() {
            if (apexIndex == restartApex && count == restartCount)
                return true;
            restartApex = apexIndex;
            restartCount = count;
            return false;
        };
        bool funnelStalled = false;
        for (int i = 0; i < pathSize && !funnelStalled; ++i)
        {
            float left[3], right[3];
            uint8_t fromType = 0, toType = 0;
            if (i + 1 < pathSize)
            {
                // The path breaks here, perhaps because the mesh changed. The result then ends at
                // the point of the last usable polygon nearest the goal and is marked partial.
                if (nmStatusFailed(portalBetweenHandles(path[i], path[i + 1], left, right, fromType, toType)))
                {
                    float p[3];
                    if (nmStatusFailed(closestPointOnPolygonEdge(path[i], endPos, p)))
                        return NAV_FAILURE | NAV_INVALID_PARAM;
                    appendCorner(p, 0, path[i], straightPath, straightPathFlags, straightPathRefs, &count,
                                 maxStraightPath);
                    *straightPathCount = count;
                    return NAV_SUCCESS | NAV_PARTIAL_RESULT | (count >= maxStraightPath ? static_cast<uint32_t>(NAV_BUFFER_TOO_SMALL) : 0u);
                }
                if (i == 0)
                {
                    float t;
                    // A start lying on the first portal, within about 0.001 units seen from above,
                    // would make a funnel with no usable direction, so that portal is skipped.
                    if (nmPointSegmentDistSqr2D(portalApex, left, right, t) < 1.0000001e-6f)
                        continue;
                }
            }
            else
            {
                // The goal acts as a last portal without width, which forces the funnel to settle
                // any corner still pending. Its handle is 0, and that is how the code below
                // recognises the end.
                nmVcopy(left, endPos);
                nmVcopy(right, endPos);
                toType = 0;
            }
            const nmPolyHandle nextRef = i + 1 < pathSize ? path[i + 1] : 0;
            // The new right point is considered only if it doesn't widen the funnel. It is taken
            // if the funnel is closed on that side or the point hasn't crossed the left limit;
            // otherwise the path has to bend around the left point.
            if (nmTriArea2D(portalApex, portalRight, right) <= 0.0f)
            {
                if (nmVequal(portalApex, portalRight) || nmTriArea2D(portalApex, portalLeft, right) > 0.0f)
                {
                    nmVcopy(portalRight, right);
                    rightRef = nextRef;
                    rightType = toType;
                    rightIndex = i;
                }
                else
                {
                    nmVcopy(portalApex, portalLeft);
                    apexIndex = leftIndex;
                    const uint8_t flags = leftRef == 0 ? NAV_CORNER_END : (leftType == 1 ? NAV_CORNER_OFFMESH : 0);
                    stat = appendCorner(portalApex, flags, leftRef, straightPath, straightPathFlags, straightPathRefs,
                                        &count, maxStraightPath);
                    if (stat != NAV_IN_PROGRESS)
                    {
                        *straightPathCount = count;
                        return stat;
                    }
                    nmVcopy(portalLeft, portalApex);
                    nmVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    // Scanning resumes just after the portal that supplied the corner, since later
                    // portals were measured from the old apex. If the crossing shows at i = 5 and
                    // the left limit came from portal 3, the loop goes on with 4.
                    i = apexIndex;
                    funnelStalled = stalled();
                    continue;
                }
            }
            // Mirror image of the right side, with the signs reversed: crossing the right limit
            // turns the right point into the corner.
            if (nmTriArea2D(portalApex, portalLeft, left) >= 0.0f)
            {
                if (nmVequal(portalApex, portalLeft) || nmTriArea2D(portalApex, portalRight, left) < 0.0f)
                {
                    nmVcopy(portalLeft, left);
                    leftRef = nextRef;
                    leftType = toType;
                    leftIndex = i;
                }
                else
                {
                    nmVcopy(portalApex, portalRight);
                    apexIndex = rightIndex;
                    const uint8_t flags = rightRef == 0 ? NAV_CORNER_END : (rightType == 1 ? NAV_CORNER_OFFMESH : 0);
                    stat = appendCorner(portalApex, flags, rightRef, straightPath, straightPathFlags,
                                        straightPathRefs, &count, maxStraightPath);
                    if (stat != NAV_IN_PROGRESS)
                    {
                        *straightPathCount = count;
                        return stat;
                    }
                    nmVcopy(portalLeft, portalApex);
                    nmVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    i = apexIndex;
                    funnelStalled = stalled();
                    continue;
                }
            }
        }
    }
    // The end point closes the list.
    if (count > 0 && nmVequal(&straightPath[(count - 1) * 3], endPos))
    {
        if (straightPathFlags != nullptr)
            straightPathFlags[count - 1] = NAV_CORNER_END;
        if (straightPathRefs != nullptr)
            straightPathRefs[count - 1] = 0;
    }
    else if (count < maxStraightPath)
    {
        nmVcopy(&straightPath[count * 3], endPos);
        if (straightPathFlags != nullptr)
            straightPathFlags[count] = NAV_CORNER_END;
        if (straightPathRefs != nullptr)
            straightPathRefs[count] = 0;
        count++;
    }
    *straightPathCount = count;
    // As with the handle path, an exactly filled array also reports NAV_BUFFER_TOO_SMALL.
    return NAV_SUCCESS | (count >= maxStraightPath ? static_cast<uint32_t>(NAV_BUFFER_TOO_SMALL) : 0u);
}
