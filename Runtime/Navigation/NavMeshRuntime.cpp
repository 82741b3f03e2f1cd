// Run-time off-mesh connections of nmNavMesh: records and links kept per tile slot beside
// the tile data, and the switches on stored connections.
#include <cstring>

#include "Runtime/Navigation/NavMesh.h"

// Gives a slot fresh run-time state: an empty link list for each of its tile's polygons, both
// pools reset and no active connection. m_runtime must already be allocated, because it is indexed
// without a test. The slot's previous array is freed first, so the method can run again when a
// slot is reused.
void nmNavMesh::prepareRuntime(int slot, int polyCount)
{
    nmTileRuntime& rt = m_runtime[slot];
    nmFreeNav(rt.firstLinkOf);
    // At least one entry is requested even for zero polygons, so a null result can only mean that
    // the allocation failed.
    rt.firstLinkOf = static_cast<int32_t*>(nmAllocNav(sizeof(int32_t) * (polyCount > 0 ? polyCount : 1)));
    // After a failed allocation the count is 0, and the methods that index firstLinkOf compare
    // against this count first.
    rt.polygonCount = rt.firstLinkOf != nullptr ? static_cast<uint32_t>(polyCount) : 0;
    for (uint32_t i = 0; i < rt.polygonCount; ++i)
        rt.firstLinkOf[i] = -1;
    rt.linkPool.reset();
    rt.connectionPool.reset();
    rt.activeHead = -1;
}

// Takes a link from the slot's pool and pushes it at the front of the list whose head is passed
// in, so the newest link is met first. The head may belong to a polygon or to a connection record,
// but it must be in the same slot, because lists hold indexes into that slot's pool. Null means
// the pool had none left and the list is unchanged. The caller fills in ref and edge.
nmPolyLink* nmNavMesh::takeRuntimeLink(int slot, int32_t* head)
{
    nmTileRuntime& rt = m_runtime[slot];
    const int index = rt.linkPool.take();
    if (index < 0)
        return nullptr;
    nmPolyLink* link = &rt.linkPool.buffer[index];
    // An empty head of -1 becomes 0xFFFFFFFF, which ends the list whether next is later read as
    // signed or unsigned.
    link->next = static_cast<uint32_t>(*head);
    // 0xFF equals none of the sides 0 to 7, so dropLinksOnSide passes over this link unless the
    // caller sets a real side.
    link->side = 0xFF;
    link->bmin = link->bmax = 0;
    *head = index;
    return link;
}

// Maps a handle to its run-time record, or returns null. Connections are numbered after the tile's
// own polygons: with a polygonCount of 100, polygon index 103 is record 3. The out parameters may
// be null and are written only on success.
nmRuntimeConnection* nmNavMesh::dynamicConnectionMutable(nmPolyHandle ref, uint32_t* slotOut, uint32_t* indexOut)
{
    if (ref == 0 || m_runtime == nullptr)
        return nullptr;
    uint32_t salt, it, ip;
    decodePolyId(ref, salt, it, ip);
    if (static_cast<int>(it) >= m_maxTiles)
        return nullptr;
    const nmMeshTile& tile = m_tiles[it];
    // The salt too: a handle kept from before the slot was reloaded would name another record.
    if (tile.header == nullptr || tile.salt != salt)
        return nullptr;
    nmTileRuntime& rt = m_runtime[it];
    // The header's count is tested as well because polygonCount is 0 after a failed allocation,
    // and polygon 5 of the tile would then pass for connection 5.
    if (ip < static_cast<uint32_t>(tile.header->polyCount) || ip < rt.polygonCount)
        return nullptr;
    const uint32_t index = ip - rt.polygonCount;
    if (index >= rt.connectionPool.capacity)
        return nullptr;
    if (slotOut != nullptr)
        *slotOut = it;
    if (indexOut != nullptr)
        *indexOut = index;
    return &rt.connectionPool.buffer[index];
}

const nmRuntimeConnection* nmNavMesh::dynamicConnection(nmPolyHandle ref) const
{
    return const_cast<nmNavMesh*>(this)->dynamicConnectionMutable(ref, nullptr, nullptr);
}

// Leaves slot and index untouched when it returns false, so callers must not read them then.
bool nmNavMesh::dynamicSlotOf(nmPolyHandle ref, uint32_t& slot, uint32_t& index) const
{
    return const_cast<nmNavMesh*>(this)->dynamicConnectionMutable(ref, &slot, &index) != nullptr;
}

// Starts a walk over the run-time links of a polygon or of a connection record, whichever the
// handle's polygon index falls on. Only that index is taken from ref, so tile must be the tile the
// handle belongs to.
const nmPolyLink* nmNavMesh::firstRuntimeLink(const nmMeshTile* tile, nmPolyHandle ref) const
{
    if (m_runtime == nullptr || tile == nullptr)
        return nullptr;
    const nmTileRuntime& rt = m_runtime[tile - m_tiles];
    const uint32_t ip = decodePoly(ref);
    int32_t head = -1;
    if (ip < rt.polygonCount)
        head = rt.firstLinkOf[ip];
    else if (ip - rt.polygonCount < rt.connectionPool.capacity)
        head = rt.connectionPool.buffer[ip - rt.polygonCount].firstLink;
    if (head < 0 || static_cast<uint32_t>(head) >= rt.linkPool.capacity)
        return nullptr;
    return &rt.linkPool.buffer[head];
}

// Continues the walk begun by firstRuntimeLink. The link must come from this tile's slot, since
// its next index would name an unrelated link in another slot's pool.
const nmPolyLink* nmNavMesh::nextRuntimeLink(const nmMeshTile* tile, const nmPolyLink* link) const
{
    if (m_runtime == nullptr || tile == nullptr || link == nullptr)
        return nullptr;
    const nmTileRuntime& rt = m_runtime[tile - m_tiles];
    if (link->next == 0xFFFFFFFFu || link->next >= rt.linkPool.capacity)
        return nullptr;
    return &rt.linkPool.buffer[link->next];
}

// Snaps both end points to polygons, stores a record in the start tile's slot and ties it into the
// link lists. Returns the new handle, or 0 when refused. The position checks all come before
// anything is taken from a pool, so a refusal there leaves the mesh unchanged. Only layer 0 tiles
// are considered at either end.
nmPolyHandle nmNavMesh::addDynamicConnection(const float* start, const float* end, uint32_t userId,
                                             bool bidirectional, uint8_t area)
{
    if (m_tileCount == 0 || m_runtime == nullptr)
        return 0;
    int tx, ty;
    tileLocation(start, tx, ty);
    nmMeshTile* startTile = tileAtCell(tx, ty, 0);
    if (startTile == nullptr)
        return 0;
    // 255 means the end point counts as inside the start tile. Any other value is the side across
    // which the end tile is looked up.
    const int side = nmClassifyOutside(end, startTile->header->bmin, startTile->header->bmax);
    nmMeshTile* endTile = startTile;
    if (side != 255)
    {
        nmMeshTile* neis[32];
        const int n = neighbourTilesAt(tx, ty, side, neis, 32);
        endTile = nullptr;
        for (int i = 0; i < n && endTile == nullptr; ++i)
        {
            if (neis[i]->header->layer == 0)
                endTile = neis[i];
        }
        if (endTile == nullptr)
            return 0;
    }
    const float r = startTile->header->walkableRadius;
    const float c = startTile->header->walkableClimb;
    const float ext[3] = {r, c, r};
    float startPt[3], endPt[3];
    const nmPolyHandle startRef = findNearestPolyInTile(startTile, start, ext, startPt);
    const nmPolyHandle endRef = findNearestPolyInTile(endTile, end, ext, endPt);
    if (startRef == 0 || endRef == 0)
        return 0;
    // The snapped point must lie within a circle of the walkable radius in x and z, and within the
    // climb height in y. With r = 0.6, an offset of 0.5 in both x and z gives 0.5 against 0.36 and
    // is refused.
    if (nmVdist2DSqr(startPt, start) > r * r || std::fabs(startPt[1] - start[1]) > c)
        return 0;
    if (nmVdist2DSqr(endPt, end) > r * r || std::fabs(endPt[1] - end[1]) > c)
        return 0;

    const int startSlot = static_cast<int>(startTile - m_tiles);
    const int endSlot = static_cast<int>(endTile - m_tiles);
    // The record and its own links live in the start tile's slot, even when the end lies in a
    // neighbour.
    nmTileRuntime& rt = m_runtime[startSlot];
    const int index = rt.connectionPool.take();
    if (index < 0)
        return 0;
    // The handle's polygon index must stay inside the polygon bits of the mesh.
    if (static_cast<uint64_t>(rt.polygonCount) + static_cast<uint64_t>(index) >= (1ull << m_polyBits))
    {
        // The index is returned before the record joins the active list, so nothing else has to be
        // undone. With 10 polygon bits and 1000 polygons, index 23 still fits and index 24 is
        // refused.
        rt.connectionPool.push(static_cast<uint32_t>(index));
        return 0;
    }
    nmRuntimeConnection* con = &rt.connectionPool.buffer[index];
    std::memset(con, 0, sizeof(*con));
    // Active records are chained by index through next, and removeDynamicConnection searches this
    // chain.
    con->next = rt.activeHead;
    rt.activeHead = index;
    nmVcopy(con->start, start);
    nmVcopy(con->end, end);
    con->radius = r;
    // Negative is the same "no cost" value that setConnectionCost stores for a negative cost.
    con->cost = -1.0f;
    con->reserved = 0;
    con->bidirectional = bidirectional ? 1 : 0;
    con->side = static_cast<uint8_t>(side);
    con->userId = userId;
    con->firstLink = -1;
    nmVcopy(con->snappedStart, startPt);
    nmVcopy(con->snappedEnd, endPt);
    con->reserved2 = 0;
    con->flags = 1u << (area & 31); // an area past 31 would shift past the flag word
    con->area = area;

    const nmPolyHandle handle = encodePolyId(startTile->salt, static_cast<uint32_t>(startSlot),
                                             rt.polygonCount + static_cast<uint32_t>(index));
    // The record's own list gets one link to each end polygon, edge 0 for the start and edge 1 for
    // the end. offMeshEndpoints reads the edge to tell the direction of travel, and removal uses
    // the refs to find the polygons that link back.
    if (nmPolyLink* link = takeRuntimeLink(startSlot, &rt.connectionPool.buffer[index].firstLink))
    {
        link->ref = startRef;
        link->edge = 0;
    }
    if (nmPolyLink* link = takeRuntimeLink(startSlot, &rt.connectionPool.buffer[index].firstLink))
    {
        link->ref = endRef;
        link->edge = 1;
    }
    const uint32_t startPoly = decodePoly(startRef);
    // This link in the start polygon's list is what leads from the ground onto the connection.
    if (startPoly < rt.polygonCount)
    {
        if (nmPolyLink* link = takeRuntimeLink(startSlot, &rt.firstLinkOf[startPoly]))
        {
            link->ref = handle;
            link->edge = 0;
        }
    }
    // A one-way connection gets no link in the end polygon's list, so it cannot be entered from
    // there. The link is taken from the end tile's own slot, because that slot's pool backs the
    // polygon's list.
    if (bidirectional)
    {
        nmTileRuntime& ert = m_runtime[endSlot];
        const uint32_t endPoly = decodePoly(endRef);
        if (endPoly < ert.polygonCount)
        {
            if (nmPolyLink* link = takeRuntimeLink(endSlot, &ert.firstLinkOf[endPoly]))
            {
                link->ref = handle;
                link->edge = 1;
                // Seen from the end tile, the start tile lies on the opposite side: side 2 becomes
                // 6, and side 6 becomes 2. detachNeighbourRuntimeLinks relies on this value to
                // drop the link when the start tile goes.
                link->side = side != 255 ? static_cast<uint8_t>((side + 4) & 7) : 0xFF;
            }
        }
    }
    bumpStamp();
    return handle;
}

// Unlinks every run-time link to the given connection from one polygon's list and returns those
// links to the pool. A polygon whose handle is no longer live is skipped.
void nmNavMesh::dropLinksTo(nmPolyHandle polyRef, nmPolyHandle connection)
{
    if (!isLivePolyRef(polyRef))
        return;
    const uint32_t it = decodeTile(polyRef);
    const uint32_t ip = decodePoly(polyRef);
    nmTileRuntime& rt = m_runtime[it];
    if (ip >= rt.polygonCount)
        return;
    // prevNext points at the index that leads to the current link, either the list head or the
    // previous link's next, so unlinking the first link needs no special case.
    int32_t* prevNext = &rt.firstLinkOf[ip];
    while (*prevNext >= 0 && static_cast<uint32_t>(*prevNext) < rt.linkPool.capacity)
    {
        const uint32_t index = static_cast<uint32_t>(*prevNext);
        nmPolyLink& link = rt.linkPool.buffer[index];
        if (link.ref == connection)
        {
            *prevNext = static_cast<int32_t>(link.next);
            rt.linkPool.push(index);
        }
        else
            prevNext = reinterpret_cast<int32_t*>(&link.next);
    }
}

// Removes the polygon links that lead to the connection, then its own links, then the record. The
// order matters, because the record's own links are the only note of which polygons to visit.
void nmNavMesh::removeDynamicConnection(nmPolyHandle ref)
{
    uint32_t slot, index;
    nmRuntimeConnection* con = dynamicConnectionMutable(ref, &slot, &index);
    if (con == nullptr)
        return;
    nmTileRuntime& rt = m_runtime[slot];
    for (int32_t l = con->firstLink; l >= 0 && static_cast<uint32_t>(l) < rt.linkPool.capacity;
         l = static_cast<int32_t>(rt.linkPool.buffer[l].next))
        dropLinksTo(rt.linkPool.buffer[l].ref, ref);
    int32_t l = rt.connectionPool.buffer[index].firstLink;
    while (l >= 0 && static_cast<uint32_t>(l) < rt.linkPool.capacity)
    {
        // The next index is read before the push, since the link belongs to the pool afterwards.
        const int32_t next = static_cast<int32_t>(rt.linkPool.buffer[l].next);
        rt.linkPool.push(static_cast<uint32_t>(l));
        l = next;
    }
    rt.connectionPool.buffer[index].firstLink = -1;
    // Only a record on the active list goes back to the pool, so removing twice cannot chain it twice.
    int32_t* prevNext = &rt.activeHead;
    while (*prevNext >= 0)
    {
        if (*prevNext == static_cast<int32_t>(index))
        {
            *prevNext = rt.connectionPool.buffer[index].next;
            rt.connectionPool.push(index);
            break;
        }
        prevNext = &rt.connectionPool.buffer[*prevNext].next;
    }
    bumpStamp();
}

// Drops the links stored with this side from the lists of all the tile's polygons. The records'
// own lists are not visited.
void nmNavMesh::dropLinksOnSide(nmMeshTile* tile, int side)
{
    nmTileRuntime& rt = m_runtime[tile - m_tiles];
    for (uint32_t p = 0; p < rt.polygonCount; ++p)
    {
        int32_t* prevNext = &rt.firstLinkOf[p];
        while (*prevNext >= 0 && static_cast<uint32_t>(*prevNext) < rt.linkPool.capacity)
        {
            const uint32_t index = static_cast<uint32_t>(*prevNext);
            nmPolyLink& link = rt.linkPool.buffer[index];
            if (link.side == side)
            {
                *prevNext = static_cast<int32_t>(link.next);
                rt.linkPool.push(index);
            }
            else
                prevNext = reinterpret_cast<int32_t*>(&link.next);
        }
    }
}

// Cuts the links that neighbours hold towards this slot's tile, then empties the slot's polygon
// lists. The tile header must still be in place, as its coordinates are needed to find the
// neighbours.
void nmNavMesh::detachNeighbourRuntimeLinks(int slot)
{
    if (m_runtime == nullptr)
        return;
    const nmMeshTile& tile = m_tiles[slot];
    if (tile.header != nullptr)
    {
        for (int s = 0; s < 8; ++s)
        {
            nmMeshTile* neis[32];
            const int n = neighbourTilesAt(tile.header->x, tile.header->y, s, neis, 32);
            // A neighbour across side 1 stored its links towards this tile with side 5, the
            // opposite one.
            for (int i = 0; i < n; ++i)
                dropLinksOnSide(neis[i], (s + 4) & 7);
        }
    }
    nmTileRuntime& rt = m_runtime[slot];
    // With a count of 0 the methods that walk polygon lists do not touch the array freed below.
    rt.polygonCount = 0;
    nmFreeNav(rt.firstLinkOf);
    rt.firstLinkOf = nullptr;
    rt.activeHead = -1;
}

// Discards the run-time connections of every slot at once, not only their links. The polygon
// arrays keep their size, so connections can be added again without prepareRuntime.
void nmNavMesh::resetRuntimeLinks()
{
    if (m_runtime == nullptr)
        return;
    for (int i = 0; i < m_maxTiles; ++i)
    {
        nmTileRuntime& rt = m_runtime[i];
        rt.linkPool.reset();
        rt.connectionPool.reset();
        rt.activeHead = -1;
        for (uint32_t p = 0; p < rt.polygonCount; ++p)
            rt.firstLinkOf[p] = -1;
    }
}

// Gives the connection's end points in the order of travel, judged by the polygon the path came
// from. For a run-time connection, arriving from the polygon on edge 1 returns the snapped end as
// the start position.
nmResult nmNavMesh::offMeshEndpoints(nmPolyHandle prevRef, nmPolyHandle ref, float* startPos, float* endPos) const
{
    uint32_t slot, index;
    if (dynamicSlotOf(ref, slot, index))
    {
        const nmTileRuntime& rt = m_runtime[slot];
        const nmRuntimeConnection& con = rt.connectionPool.buffer[index];
        for (int32_t l = con.firstLink; l >= 0 && static_cast<uint32_t>(l) < rt.linkPool.capacity;
             l = static_cast<int32_t>(rt.linkPool.buffer[l].next))
        {
            const nmPolyLink& link = rt.linkPool.buffer[l];
            if (link.ref != prevRef)
                continue;
            if (link.edge == 0)
            {
                nmVcopy(startPos, con.snappedStart);
                nmVcopy(endPos, con.snappedEnd);
            }
            else
            {
                nmVcopy(startPos, con.snappedEnd);
                nmVcopy(endPos, con.snappedStart);
            }
            return NAV_SUCCESS;
        }
        // A run-time connection that has no link to prevRef fails, instead of falling back to a
        // default direction.
        return NAV_FAILURE;
    }
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(resolvePolyRef(ref, &tile, &poly)) || !poly->isOffMesh())
        return NAV_FAILURE;
    // Stored connections run from vertex 0 to vertex 1 by default. The order is swapped only if
    // the link on edge 0 leads to a polygon other than prevRef; with no such link the default
    // stands.
    int idx0 = 0, idx1 = 1;
    for (uint32_t i = poly->firstLink; i != NAV_NO_LINK; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 0)
        {
            if (tile->links[i].ref != prevRef)
            {
                idx0 = 1;
                idx1 = 0;
            }
            break;
        }
    }
    nmVcopy(startPos, &tile->verts[poly->verts[idx0] * 3]);
    nmVcopy(endPos, &tile->verts[poly->verts[idx1] * 3]);
    return NAV_SUCCESS;
}

// Finds the tile-data entry and polygon of a stored connection. Either out parameter may be null,
// and neither is written on failure.
bool nmNavMesh::staticConnection(nmPolyHandle ref, const nmOffMeshEntry** entry, const nmTilePoly** polyOut) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(resolvePolyRef(ref, &tile, &poly)) || !poly->isOffMesh())
        return false;
    // Connection polygons are numbered from offMeshBase in the same order as the entries: with
    // base 120 and 4 connections, polygons 120 to 123 give entries 0 to 3.
    const int index = static_cast<int>(decodePoly(ref)) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshConCount)
        return false;
    if (entry != nullptr)
        *entry = &tile->offMeshCons[index];
    if (polyOut != nullptr)
        *polyOut = poly;
    return true;
}

// Switches a stored connection on or off through its polygon flags. The change is made in the tile
// data itself.
nmResult nmNavMesh::setConnectionActive(nmPolyHandle ref, bool active)
{
    const nmOffMeshEntry* entry;
    const nmTilePoly* poly;
    if (!staticConnection(ref, &entry, &poly))
        return NAV_FAILURE;
    nmTilePoly* mutablePoly = const_cast<nmTilePoly*>(poly);
    // The flag bit is derived from the area, so switching on restores it without a saved copy:
    // area 5 gives 0x20, and area 33 wraps to bit 1. Inactive means no flag at all.
    mutablePoly->flags = active ? (1u << (poly->area() % 32)) : 0u;
    bumpStamp();
    return NAV_SUCCESS;
}

nmResult nmNavMesh::setConnectionCost(nmPolyHandle ref, float cost)
{
    // Every negative cost is stored as -1, and so is NaN, because its comparison is false.
    const float value = cost >= 0.0f ? cost : -1.0f;
    if (nmRuntimeConnection* con = dynamicConnectionMutable(ref, nullptr, nullptr))
    {
        con->cost = value;
        bumpStamp();
        return NAV_SUCCESS;
    }
    const nmOffMeshEntry* entry;
    if (!staticConnection(ref, &entry, nullptr))
        return NAV_FAILURE;
    const_cast<nmOffMeshEntry*>(entry)->cost = value;
    bumpStamp();
    return NAV_SUCCESS;
}

nmResult nmNavMesh::setConnectionUserId(nmPolyHandle ref, uint32_t value)
{
    const nmOffMeshEntry* entry;
    if (!staticConnection(ref, &entry, nullptr))
        return NAV_FAILURE;
    const_cast<nmOffMeshEntry*>(entry)->userId = value;
    return NAV_SUCCESS;
}

// Looks among the run-time records first, then in the tile data. value is written only on success.
nmResult nmNavMesh::connectionUserId(nmPolyHandle ref, uint32_t* value) const
{
    if (const nmRuntimeConnection* con = dynamicConnection(ref))
    {
        *value = con->userId;
        return NAV_SUCCESS;
    }
    const nmOffMeshEntry* entry;
    if (!staticConnection(ref, &entry, nullptr))
        return NAV_FAILURE;
    *value = entry->userId;
    return NAV_SUCCESS;
}

// The position of a stored connection in its tile's entry array, or -1 for any other handle.
int nmNavMesh::staticConnectionIndex(nmPolyHandle ref) const
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (!staticConnection(ref, nullptr, nullptr))
        return -1;
    resolvePolyRef(ref, &tile, &poly);
    return static_cast<int>(decodePoly(ref)) - tile->header->offMeshBase;
}

// The inverse of staticConnectionIndex, built with the slot's current salt. The index is not
// compared with the connection count, so callers must pass one in range.
nmPolyHandle nmNavMesh::staticConnectionHandle(int slot, int index) const
{
    const nmMeshTile* tile = &m_tiles[slot];
    const uint32_t base = tile->header != nullptr ? static_cast<uint32_t>(tile->header->offMeshBase) : 0u;
    return encodePolyId(tile->salt, static_cast<uint32_t>(slot), base + static_cast<uint32_t>(index));
}

// Really tests only the step from a polygon a onto a run-time connection b. Other pairs return
// true at once, so true alone does not prove that a run-time link exists.
bool nmNavMesh::runtimeLinkExists(nmPolyHandle a, nmPolyHandle b) const
{
    if (!isDynamicConnection(b) || isDynamicConnection(a))
        return true;
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    if (nmStatusFailed(resolvePolyRef(a, &tile, &poly)))
        return false;
    for (const nmPolyLink* link = firstRuntimeLink(tile, a); link != nullptr; link = nextRuntimeLink(tile, link))
    {
        if (link->ref == b)
            return true;
    }
    return false;
}

// A result of -1 can mean either that no cost is set or that the handle names no connection.
float nmNavMesh::connectionCost(nmPolyHandle ref) const
{
    if (const nmRuntimeConnection* con = dynamicConnection(ref))
        return con->cost;
    const nmOffMeshEntry* entry;
    if (staticConnection(ref, &entry, nullptr))
        return entry->cost;
    return -1.0f;
}
