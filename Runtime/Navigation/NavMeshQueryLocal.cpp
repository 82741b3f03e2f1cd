// The local moves of nmNavMeshQuery: slides, casts, nearby polygons and wall segments.
// They walk ground polygons only, through stored links, with the query's 64-node pool.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
// Smaller than the 64-node pool: nodes are also spent on neighbours that are looked at but not
// queued.
const int kStackSize = 48;
const int kRecentCrossed = 32;

// The polygons of the loaded tiles: no straight cast over a sound mesh crosses more.
int64_t LivePolygonCount(const nmNavMesh* mesh)
{
    // Slots without a header hold no tile and add nothing. Negative counts are taken as 0 and the
    // sum is 64-bit, so damaged headers can neither shrink nor overflow the bound.
    int64_t count = 0;
    for (int i = 0; i < mesh->maxTiles(); ++i)
        if (const nmTileHeader* header = mesh->tileByIndex(i)->header)
            count += std::max(header->polyCount, 0);
    return count;
}

// Copies the indexed vertices into one packed xyz array, as the geometry helpers expect. The
// target needs three floats for each vertex, which callers cover with NAV_MAX_POLY_VERTS * 3.
int GatherLocalPolyVerts(const nmMeshTile* tile, const nmTilePoly* poly, float* verts)
{
    for (int i = 0; i < poly->vertCount; ++i)
        nmVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    return poly->vertCount;
}

// A fixed stack of nodes taken from the front, as the local walks use it.
struct NodeQueue
{
    nmSearchNode* items[kStackSize];
    int count = 0;
    bool push(nmSearchNode* node)
    {
        if (count >= kStackSize)
            return false;
        items[count++] = node;
        return true;
    }
    // Taking the oldest entry makes the walks breadth first, so near polygons are handled before
    // far ones. The queue must not be empty. Shifting the rest is cheap at this size.
    nmSearchNode* popFront()
    {
        nmSearchNode* first = items[0];
        for (int i = 1; i < count; ++i)
            items[i - 1] = items[i];
        count--;
        return first;
    }
};

// A span of a polygon edge in 255ths of its length, with the neighbour behind it or 0. The bounds
// are signed 16-bit because the end markers use -1 and 256, which a byte cannot hold.
struct WallInterval
{
    nmPolyHandle ref;
    int16_t tmin, tmax;
};

// Keeps the spans sorted along the edge, which the gap search in polygonWallSegments depends on.
// With 0..100 and 200..255 present, 100..200 stops at the second entry, because 200 <= 200, and
// lands between them.
void InsertInterval(WallInterval* ints, int& nints, int maxInts, int16_t tmin, int16_t tmax, nmPolyHandle ref)
{
    // A full list drops the new span without telling the caller.
    if (nints + 1 > maxInts)
        return;
    int idx = 0;
    while (idx < nints)
    {
        if (tmax <= ints[idx].tmin)
            break;
        idx++;
    }
    if (nints - idx > 0)
        std::memmove(ints + idx + 1, ints + idx, sizeof(WallInterval) * (nints - idx));
    ints[idx].ref = ref;
    ints[idx].tmin = tmin;
    ints[idx].tmax = tmax;
    nints++;
}

// The parent chain of a node from its start, written up to max entries.
int WriteChain(const nmSearchNodePool* pool, nmSearchNode* node, nmPolyHandle* out, int max, bool& cut)
{
    // Turns the parent links round in place so that the chain can be read from the start without a
    // second buffer. A chain C to B to A becomes A to B to C. The state bits survive, but the
    // parents now point the other way, so this may run only once per search.
    nmSearchNode* prev = nullptr;
    do
    {
        nmSearchNode* next = pool->parentOf(node);
        node->parentAndState = (node->parentAndState & ~NAV_NODE_PARENT_MASK) |
                               (prev != nullptr ? pool->indexOf(prev) + 1 : 0);
        prev = node;
        node = next;
    } while (node != nullptr);
    int n = 0;
    cut = false;
    // prev is now the start node, and following parents leads towards the node passed in. When max
    // is short, the far end of the chain is lost, not the start.
    for (node = prev; node != nullptr; node = pool->parentOf(node))
    {
        if (n >= max)
        {
            cut = true;
            break;
        }
        out[n++] = node->id;
    }
    return n;
}
}

nmResult nmNavMeshQuery::slideAlongSurface(nmPolyHandle startRef, const float* startPos, const float* endPos,
                                           const nmQueryFilter* filter, float* resultPos, nmPolyHandle* visited,
                                           int* visitedCount, int maxVisitedSize) const
{
    *visitedCount = 0;
    const nmMeshTile* startTile;
    const nmTilePoly* startPoly;
    if (startRef == 0 || nmStatusFailed(m_mesh->resolvePolyRef(startRef, &startTile, &startPoly)))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    // A start polygon refused by the filter is a plain failure, without the invalid parameter bit.
    // On both early exits resultPos stays unwritten.
    if (!filter->passes(startPoly))
        return NAV_FAILURE;
    m_smallPool->reset();
    NodeQueue stack;
    nmSearchNode* startNode = m_smallPool->acquire(startRef);
    startNode->parentAndState = NAV_NODE_CLOSED;
    startNode->cost = 0;
    startNode->total = 0;
    stack.push(startNode);

    float bestPos[3];
    nmVcopy(bestPos, startPos);
    float bestDist = FLT_MAX;
    nmSearchNode* bestNode = nullptr;
    float searchPos[3];
    // Limits the search to a circle around the middle of the move that just covers both ends. For
    // a move from x = 0 to x = 10 the centre is 5 and the radius 5.001; the small margin keeps
    // edges that touch an end point.
    nmVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadSqr = (nmVdist(startPos, endPos) / 2.0f + 0.001f) * (nmVdist(startPos, endPos) / 2.0f + 0.001f);
    float verts[NAV_MAX_POLY_VERTS * 3] = {};

    while (stack.count > 0)
    {
        nmSearchNode* cur = stack.popFront();
        const nmMeshTile* curTile;
        const nmTilePoly* curPoly;
        m_mesh->resolvePolyRefUnchecked(cur->id, &curTile, &curPoly);
        const int nverts = GatherLocalPolyVerts(curTile, curPoly, verts);
        // The target lies on this polygon, so it is taken as it is, including its height, which is
        // not fitted to the surface here.
        if (nmPointInConvexPolygon(endPos, verts, nverts))
        {
            bestNode = cur;
            nmVcopy(bestPos, endPos);
            break;
        }
        // Edge j runs from vertex j to vertex i, the one after it. The first round therefore
        // handles the closing edge from the last vertex to vertex 0.
        for (int i = 0, j = nverts - 1; i < nverts; j = i++)
        {
            nmPolyHandle neis[8];
            int nneis = 0;
            const uint16_t w = curPoly->neis[j];
            // Edges on the tile border find their neighbours through links, and one edge can have
            // several. Inner edges store the neighbour's index plus one, so 5 means polygon 4 of
            // the same tile and 0 means a wall.
            if (w & NAV_EXTERNAL_EDGE)
            {
                for (uint32_t k = curPoly->firstLink; k != NAV_NO_LINK; k = curTile->links[k].next)
                {
                    const nmPolyLink* link = &curTile->links[k];
                    if (link->edge != j || link->ref == 0)
                        continue;
                    const nmMeshTile* neiTile;
                    const nmTilePoly* neiPoly;
                    m_mesh->resolvePolyRefUnchecked(link->ref, &neiTile, &neiPoly);
                    // Refused polygons never become neighbours, which makes their edges act as
                    // walls. Beyond eight, further neighbours of one edge are ignored.
                    if (filter->passes(neiPoly) && nneis < 8)
                        neis[nneis++] = link->ref;
                }
            }
            else if (w != 0)
            {
                const uint32_t idx = static_cast<uint32_t>(w - 1);
                const nmPolyHandle ref = m_mesh->tileHandle(curTile) | idx;
                if (filter->passes(&curTile->polys[idx]))
                    neis[nneis++] = ref;
            }
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg;
            // Measures open edges as well as walls, since a point on a shared edge is still on the
            // surface. If the target is never reached, the nearest of these points becomes the
            // result, which gives the slide along a wall.
            const float d = nmPointSegmentDistSqr2D(endPos, vj, vi, tseg);
            if (d < bestDist)
            {
                nmVlerp(bestPos, vj, vi, tseg);
                bestDist = d;
                bestNode = cur;
            }
            for (int k = 0; k < nneis; ++k)
            {
                nmSearchNode* neighbour = m_smallPool->acquire(neis[k]);
                // A null node means the pool is used up; the walk then goes on with the polygons
                // it already has.
                if (neighbour == nullptr || (neighbour->parentAndState & NAV_NODE_CLOSED))
                    continue;
                float tt;
                // Skipped without being closed, so the same neighbour can still be entered through
                // another edge that lies inside the circle.
                if (nmPointSegmentDistSqr2D(searchPos, vj, vi, tt) > searchRadSqr)
                    continue;
                // Tested before the node is closed; otherwise a neighbour that found no room would
                // be lost to later edges too.
                if (stack.count >= kStackSize)
                    continue;
                // Closing at the time of queueing keeps a polygon from being queued twice. The
                // parent recorded here is what WriteChain later follows back to the start.
                neighbour->parentAndState = NAV_NODE_CLOSED | (m_smallPool->indexOf(cur) + 1);
                stack.push(neighbour);
            }
        }
    }
    nmResult status = NAV_SUCCESS;
    int n = 0;
    if (bestNode != nullptr)
    {
        bool cut = false;
        n = WriteChain(m_smallPool, bestNode, visited, maxVisitedSize, cut);
        if (n >= maxVisitedSize)
            status |= NAV_BUFFER_TOO_SMALL;
    }
    nmVcopy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

nmResult nmNavMeshQuery::castAlongSurface(nmPolyHandle startRef, const float* startPos, const float* endPos,
                                          const nmQueryFilter* filter, float* t, float* hitPos, float* hitNormal,
                                          nmPolyHandle* path, int* pathCount, int maxPath) const
{
    *t = 0;
    if (pathCount != nullptr)
        *pathCount = 0;
    if (hitNormal != nullptr)
        nmVset(hitNormal, 0, 0, 0);
    if (startRef == 0 || !m_mesh->isLivePolyRef(startRef))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    nmResult status = NAV_SUCCESS;
    nmPolyHandle curRef = startRef;
    float verts[NAV_MAX_POLY_VERTS * 3] = {};
    int n = 0;
    // Preset to the start, and changed only when the end or a wall is reached.
    if (hitPos != nullptr)
        nmVcopy(hitPos, startPos);
    // A straight segment crosses a convex polygon once. Damaged tile data can link back to a
    // polygon already crossed: such a link among the last kRecentCrossed polygons is a wall, and
    // a longer loop ends once the walk has crossed more polygons than the mesh holds.
    nmPolyHandle recent[kRecentCrossed];
    int64_t steps = 0;
    int64_t stepBound = -1;
    while (curRef != 0)
    {
        if (steps >= kRecentCrossed)
        {
            // Counting walks over all tiles, so it is put off until a cast has crossed
            // kRecentCrossed polygons, and then done once.
            if (stepBound < 0)
                stepBound = LivePolygonCount(m_mesh);
            if (steps >= stepBound)
                break;
        }
        // A ring of the latest handles: the 33rd polygon overwrites slot 0. The current polygon is
        // entered before its links are examined, so a link back to itself is refused as well.
        recent[steps % kRecentCrossed] = curRef;
        ++steps;
        const int recentCount = static_cast<int>(std::min<int64_t>(steps, kRecentCrossed));
        const nmMeshTile* tile;
        const nmTilePoly* poly;
        m_mesh->resolvePolyRefUnchecked(curRef, &tile, &poly);
        const int nv = GatherLocalPolyVerts(tile, poly, verts);
        float tmin, tmax;
        int segMin, segMax;
        // The line misses this polygon, for instance when the start lies outside it. The cast ends
        // with the t reached so far and reports no wall.
        if (!nmClipSegmentByPolygon2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax))
        {
            if (pathCount != nullptr)
                *pathCount = n;
            return status;
        }
        // Progress only grows, so rounding at a shared edge cannot move the hit backwards.
        if (tmax > *t)
            *t = tmax;
        // A full or null path does not stop the cast. It only sets the status bit, and t and the
        // hit are still worked out to the end.
        if (path != nullptr && n < maxPath)
            path[n++] = curRef;
        else
            status |= NAV_BUFFER_TOO_SMALL;
        // No exit edge means the segment ends inside this polygon. FLT_MAX marks a free line, so t
        // must be tested before it is used as a fraction.
        if (segMax == -1)
        {
            *t = FLT_MAX;
            if (pathCount != nullptr)
                *pathCount = n;
            if (hitPos != nullptr)
                nmVcopy(hitPos, endPos);
            return status;
        }
        nmPolyHandle nextRef = 0;
        for (uint32_t i = poly->firstLink; i != NAV_NO_LINK; i = tile->links[i].next)
        {
            const nmPolyLink* link = &tile->links[i];
            if (static_cast<int>(link->edge) != segMax)
                continue;
            const nmMeshTile* nextTile;
            const nmTilePoly* nextPoly;
            // Links are resolved with the full check because the loop above uses the unchecked
            // form on whatever becomes curRef.
            if (nmStatusFailed(m_mesh->resolvePolyRef(link->ref, &nextTile, &nextPoly)))
                continue;
            if (nextPoly->isOffMesh() || !filter->passes(nextPoly))
                continue;
            if (std::find(recent, recent + recentCount, link->ref) != recent + recentCount)
                continue;
            // Either an inner link or one that spans the whole edge, so the crossing point needs
            // no range test.
            if (link->side == 0xFF || (link->bmin == 0 && link->bmax == 255))
            {
                nextRef = link->ref;
                break;
            }
            const float* left = &verts[segMax * 3];
            const float* right = &verts[((segMax + 1) % nv) * 3];
            // The neighbour covers only part of the edge, and bmin and bmax give that part in
            // 255ths. On these sides the position is compared along z. For an edge from z = 0 to z
            // = 10 with 51 and 102 the opening is 2 to 4, so a crossing at z = 3 goes through and
            // one at 5 tries the next link.
            if (link->side == 0 || link->side == 4)
            {
                const float s = 1.0f / 255.0f;
                float lmin = left[2] + (right[2] - left[2]) * (link->bmin * s);
                float lmax = left[2] + (right[2] - left[2]) * (link->bmax * s);
                // The edge may run towards smaller z, which would turn the range round and fail
                // every crossing.
                if (lmin > lmax)
                    std::swap(lmin, lmax);
                const float z = startPos[2] + (endPos[2] - startPos[2]) * tmax;
                if (z >= lmin && z <= lmax)
                {
                    nextRef = link->ref;
                    break;
                }
            }
            else if (link->side == 2 || link->side == 6)
            {
                // The same test along x, for the two sides whose edges run that way.
                const float s = 1.0f / 255.0f;
                float lmin = left[0] + (right[0] - left[0]) * (link->bmin * s);
                float lmax = left[0] + (right[0] - left[0]) * (link->bmax * s);
                if (lmin > lmax)
                    std::swap(lmin, lmax);
                const float x = startPos[0] + (endPos[0] - startPos[0]) * tmax;
                if (x >= lmin && x <= lmax)
                {
                    nextRef = link->ref;
                    break;
                }
            }
        }
        // Nothing leads on through the exit edge, so it is the wall that was hit. An edge without
        // length leaves the normal at zero.
        if (nextRef == 0)
        {
            const float* a = &verts[segMax * 3];
            const float* b = &verts[((segMax + 1) % nv) * 3];
            const float dx = b[0] - a[0];
            const float dz = b[2] - a[2];
            const float len = std::sqrt(dx * dx + dz * dz);
            if (hitNormal != nullptr)
            {
                if (len > 0.0f)
                    nmVset(hitNormal, dz / len, 0, -dx / len);
            }
            if (hitPos != nullptr)
            {
                float dir[3];
                nmVsub(dir, endPos, startPos);
                // The straight line gives the position in the plane, but its height can be off the
                // ground in between. The height is therefore taken from the wall edge at the
                // nearest point.
                nmVmad(hitPos, startPos, dir, *t);
                float s;
                nmPointSegmentDistSqr2D(hitPos, a, b, s);
                hitPos[1] = a[1] + (b[1] - a[1]) * s;
            }
            if (pathCount != nullptr)
                *pathCount = n;
            return status;
        }
        curRef = nextRef;
    }
    if (pathCount != nullptr)
        *pathCount = n;
    return status;
}

nmResult nmNavMeshQuery::castWithCost(nmPolyHandle startRef, const float* startPos, const float* endPos,
                                      const nmQueryFilter* filter, float* t, float* hitNormal, uint32_t* stopFlags,
                                      float* cost, float* height) const
{
    if (startRef == 0 || !m_mesh->isLivePolyRef(startRef))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    float tt = 0.0f;
    float c = 0.0f;
    uint32_t flags = 0;
    float normal[3] = {0, 0, 0};
    nmPolyHandle cur = startRef;
    nmPolyHandle last = startRef;
    float dir[3];
    nmVsub(dir, endPos, startPos);
    // Fractions and cost are measured on the ground plane, so slopes add no length.
    dir[1] = 0.0f;
    const float L2 = dir[0] * dir[0] + dir[2] * dir[2];
    const float L = std::sqrt(L2);
    // A walk may not visit more polygons than a tile can link; the bound only guards bad data.
    for (int guard = 0; guard < 65536; ++guard)
    {
        const nmMeshTile* tile;
        const nmTilePoly* poly;
        if (nmStatusFailed(m_mesh->resolvePolyRef(cur, &tile, &poly)))
            break;
        // Remembered for the height lookup at the end, because cur may by then hold a handle that
        // failed to resolve.
        last = cur;
        // The start polygon is tested here too. A refused polygon ends the cast at the border
        // where it was entered, with its flags as the stop reason, an infinite cost and no normal.
        if (!filter->passes(poly))
        {
            c = FLT_MAX;
            flags = poly->flags;
            break;
        }
        // Assumes the end lies in this polygon until an edge is found that the line leaves through
        // earlier.
        float u = 1.0f;
        int exitEdge = -1;
        nmPolyHandle exitNei = 0;
        const int nv = poly->vertCount;
        float s[NAV_MAX_POLY_VERTS];
        for (int k = 0; k < nv; ++k)
        {
            const float* v = &tile->verts[poly->verts[k] * 3];
            // A cross product: its sign tells on which side of the line the vertex lies, and 0
            // means on it.
            s[k] = dir[0] * (v[2] - startPos[2]) - dir[2] * (v[0] - startPos[0]);
        }
        for (int k = 0; k < nv; ++k)
        {
            const int kn = (k + 1) % nv;
            const float sp = s[k], sq = s[kn];
            // Only an edge that goes from the positive to the negative side is an exit; entry
            // edges go the other way. The tolerance drops edges that lie along the line. When
            // start and end coincide all values are 0, no exit is found, and the cast ends with t
            // = 1 and no cost.
            if (!((sp > 1e-4f && sq <= 0.0f) || (sp >= 0.0f && sq < -1e-4f)))
                continue;
            const float* p = &tile->verts[poly->verts[k] * 3];
            const float* q = &tile->verts[poly->verts[kn] * 3];
            float pq[3], pp[3];
            nmVsub(pq, q, startPos);
            nmVsub(pp, p, startPos);
            if (L2 <= 0.0f)
                continue;
            // Interpolates to where the side value is 0 and expresses that point as a fraction of
            // the move. With dir (10, 0, 0) from the origin and an edge from (4, 0, 1) to (4, 0,
            // -1), sp is 10, sq is -10 and both dots are 40: 800 / 20 / 100 = 0.4.
            const float cu = (sp * nmVdot2D(dir, pq) - sq * nmVdot2D(dir, pp)) / (sp - sq) / L2;
            nmPolyHandle nei = 0;
            for (uint32_t li = poly->firstLink; li != NAV_NO_LINK; li = tile->links[li].next)
            {
                if (tile->links[li].edge == k)
                {
                    nei = tile->links[li].ref;
                    break;
                }
            }
            // The earliest exit wins. When the line leaves exactly through a corner, two edges
            // tie, and one with a neighbour replaces one without, so the cast is not stopped by a
            // wall it only touches.
            if (cu < u || (cu == u && exitEdge >= 0 && exitNei == 0))
            {
                u = cu;
                exitEdge = k;
                exitNei = nei;
            }
        }
        // Charges just the stretch inside this polygon. With length 10, from 0.2 to 0.5 at area
        // cost 2, that adds 6. The mask keeps the area inside the 32 costs.
        c += L * (u - tt) * filter->areaCost[poly->area() & 31];
        // Close enough counts as reached. Setting tt to exactly 1 is what lets the comparison
        // before the normal is written be an exact one.
        if (u > 0.9999f)
        {
            tt = 1.0f;
            flags = poly->flags;
            break;
        }
        tt = u > 0.0f ? u : 0.0f;
        if (exitNei == 0)
        {
            flags = 0;
            if (exitEdge >= 0)
            {
                const float* a = &tile->verts[poly->verts[exitEdge] * 3];
                const float* b = &tile->verts[poly->verts[(exitEdge + 1) % nv] * 3];
                const float dx = b[0] - a[0], dz = b[2] - a[2];
                const float len = std::sqrt(dx * dx + dz * dz);
                // Points back into the polygon: moving along +x into an edge from z = 1 to z = -1
                // gives (-1, 0, 0).
                if (len > 0.0f)
                    nmVset(normal, dz / len, 0, -dx / len);
            }
            break;
        }
        cur = exitNei;
    }
    *t = tt;
    if (hitNormal != nullptr)
    {
        if (tt == 1.0f)
            nmVset(hitNormal, 0, 0, 0);
        else
            nmVcopy(hitNormal, normal);
    }
    if (stopFlags != nullptr)
        *stopFlags = flags;
    if (cost != nullptr)
        *cost = c;
    if (height != nullptr)
    {
        // Uses the full direction, with its height part, so that the point starts near the
        // surface. If the polygon yields no height, the value on the straight line stands in.
        float p[3], full[3];
        nmVsub(full, endPos, startPos);
        nmVmad(p, startPos, full, tt);
        float h;
        *height = nmStatusFailed(polygonHeight(last, p, &h)) ? p[1] : h;
    }
    return NAV_SUCCESS;
}

nmResult nmNavMeshQuery::collectNearbyPolygons(nmPolyHandle startRef, const float* centerPos,
                                               const nmQueryFilter* filter, nmPolyHandle* resultRef,
                                               nmPolyHandle* resultParent, int* resultCount, int maxResult,
                                               float radius) const
{
    *resultCount = 0;
    if (startRef == 0 || !m_mesh->isLivePolyRef(startRef))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    m_smallPool->reset();
    nmSearchNode* startNode = m_smallPool->acquire(startRef);
    startNode->parentAndState = NAV_NODE_CLOSED;
    NodeQueue stack;
    stack.push(startNode);
    const float radiusSqr = radius * radius;
    float pa[NAV_MAX_POLY_VERTS * 3];
    float pb[NAV_MAX_POLY_VERTS * 3];
    nmResult status = NAV_SUCCESS;
    int n = 0;
    // The start is reported without asking the filter and has parent 0. Any other parent stands
    // earlier in the results than its child.
    if (maxResult > 0)
    {
        resultRef[n] = startRef;
        if (resultParent != nullptr)
            resultParent[n] = 0;
        ++n;
    }
    else
        status |= NAV_BUFFER_TOO_SMALL;

    while (stack.count > 0)
    {
        nmSearchNode* cur = stack.popFront();
        const nmPolyHandle curRef = cur->id;
        const nmMeshTile* curTile;
        const nmTilePoly* curPoly;
        m_mesh->resolvePolyRefUnchecked(curRef, &curTile, &curPoly);
        for (uint32_t i = curPoly->firstLink; i != NAV_NO_LINK; i = curTile->links[i].next)
        {
            const nmPolyLink* link = &curTile->links[i];
            const nmPolyHandle neiRef = link->ref;
            if (neiRef == 0)
                continue;
            // A node is taken before the neighbour is tested, so rejected polygons use up the pool
            // as well. They stay open and may be tested again from another side.
            nmSearchNode* neiNode = m_smallPool->acquire(neiRef);
            if (neiNode == nullptr || (neiNode->parentAndState & NAV_NODE_CLOSED))
                continue;
            const nmMeshTile* neiTile;
            const nmTilePoly* neiPoly;
            if (nmStatusFailed(m_mesh->resolvePolyRef(neiRef, &neiTile, &neiPoly)))
                continue;
            if (neiPoly->isOffMesh() || !filter->passes(neiPoly))
                continue;
            float va[3], vb[3];
            if (nmStatusFailed(portalBetween(curRef, curPoly, curTile, neiRef, neiPoly, neiTile, va, vb)))
                continue;
            float tseg;
            // The shared edge has to come within the radius, not just some part of the polygon, so
            // the walk grows only through openings near the centre.
            if (nmPointSegmentDistSqr2D(centerPos, va, vb, tseg) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon dropped there is not tried again
            // through another edge.
            neiNode->parentAndState = NAV_NODE_CLOSED | (m_smallPool->indexOf(cur) + 1);
            const int npa = GatherLocalPolyVerts(neiTile, neiPoly, pa);
            bool overlap = false;
            for (int j = 0; j < n; ++j)
            {
                const nmPolyHandle pastRef = resultRef[j];
                bool connected = false;
                // Accepted polygons linked to the current one are exempt from the overlap test.
                // The rest are compared in the plane, which keeps a floor above or below out of
                // the results.
                for (uint32_t k = curPoly->firstLink; k != NAV_NO_LINK; k = curTile->links[k].next)
                {
                    if (curTile->links[k].ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                }
                if (connected)
                    continue;
                const nmMeshTile* pastTile;
                const nmTilePoly* pastPoly;
                m_mesh->resolvePolyRefUnchecked(pastRef, &pastTile, &pastPoly);
                const int npb = GatherLocalPolyVerts(pastTile, pastPoly, pb);
                if (nmPolygonsOverlap2D(pa, npa, pb, npb))
                {
                    overlap = true;
                    break;
                }
            }
            if (overlap)
                continue;
            if (n < maxResult)
            {
                resultRef[n] = neiRef;
                if (resultParent != nullptr)
                    resultParent[n] = curRef;
                ++n;
            }
            else
                status |= NAV_BUFFER_TOO_SMALL;
            // With a full queue the polygon stays in the results, but its own neighbours are not
            // explored from it.
            if (stack.count < kStackSize)
                stack.push(neiNode);
        }
    }
    *resultCount = n;
    return status;
}

nmResult nmNavMeshQuery::polygonWallSegments(nmPolyHandle ref, const nmQueryFilter* filter, float* segmentVerts,
                                             nmPolyHandle* segmentRefs, int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(m_mesh->resolvePolyRef(ref, &tile, &poly)))
        return NAV_FAILURE | NAV_INVALID_PARAM;
    int n = 0;
    // Leaves room for 14 neighbour spans beside the two end markers.
    const int maxInterval = 16;
    WallInterval ints[maxInterval];
    const bool storePortals = segmentRefs != nullptr;
    nmResult status = NAV_SUCCESS;
    // Counts only what fits; later segments are dropped and leave the status bit behind.
    auto store = [&](const float* a, const float* b, nmPolyHandle segRef) {
        if (n < maxSegments)
        {
            float* seg = &segmentVerts[n * 6];
            nmVcopy(seg + 0, a);
            nmVcopy(seg + 3, b);
            if (segmentRefs != nullptr)
                segmentRefs[n] = segRef;
            n++;
        }
        else
            status |= NAV_BUFFER_TOO_SMALL;
    };
    for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const uint16_t w = poly->neis[j];
        if (w & NAV_EXTERNAL_EDGE)
        {
            int nints = 0;
            for (uint32_t k = poly->firstLink; k != NAV_NO_LINK; k = tile->links[k].next)
            {
                const nmPolyLink* link = &tile->links[k];
                if (link->edge != j || link->ref == 0)
                    continue;
                const nmMeshTile* neiTile;
                const nmTilePoly* neiPoly;
                if (nmStatusFailed(m_mesh->resolvePolyRef(link->ref, &neiTile, &neiPoly)))
                    continue;
                if (filter->passes(neiPoly))
                    InsertInterval(ints, nints, maxInterval, link->bmin, link->bmax, link->ref);
            }
            // Markers just outside both ends turn the walls into the gaps between consecutive
            // spans. A single neighbour at 51..102 gives the walls 0..51 and 102..255, and an edge
            // without neighbours gives one wall, 0..255.
            InsertInterval(ints, nints, maxInterval, -1, 0, 0);
            InsertInterval(ints, nints, maxInterval, 255, 256, 0);
            for (int k = 1; k < nints; ++k)
            {
                // Both markers carry handle 0, so they are never written as openings.
                if (storePortals && ints[k].ref != 0)
                {
                    float a[3], b[3];
                    nmVlerp(a, vj, vi, ints[k].tmin / 255.0f);
                    nmVlerp(b, vj, vi, ints[k].tmax / 255.0f);
                    store(a, b, ints[k].ref);
                }
                const int imin = ints[k - 1].tmax;
                const int imax = ints[k].tmin;
                // Spans that meet exactly have no wall between them.
                if (imin != imax)
                {
                    float a[3], b[3];
                    nmVlerp(a, vj, vi, imin / 255.0f);
                    nmVlerp(b, vj, vi, imax / 255.0f);
                    store(a, b, 0);
                }
            }
            continue;
        }
        nmPolyHandle neiRef = 0;
        if (w != 0)
        {
            const uint32_t idx = static_cast<uint32_t>(w - 1);
            neiRef = m_mesh->tileHandle(tile) | idx;
            // When only walls are wanted, an inner edge with an admitted neighbour is left out.
            // One whose neighbour is refused goes on and is stored like a wall.
            if (!storePortals && filter->passes(&tile->polys[idx]))
                continue;
        }
        store(vj, vi, neiRef);
    }
    *segmentCount = n;
    return status;
}
