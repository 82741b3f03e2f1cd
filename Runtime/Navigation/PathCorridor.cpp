/*
 * Maintains a member's route as a list of polygons and runs path searches in slices for many
 * requesters. In a corridor the first polygon belongs to the position and the last to the target;
 * moving either end slides it over the surface and splices the polygons crossed into the list. The
 * queue takes a request, works on it over repeated advance calls within an iteration budget, and
 * holds the result for collection by handle. Change stamps of the mesh let both parts tell whether
 * a route predates a change.
 */
#include "Runtime/Navigation/PathCorridor.h"

#include <cstring>

// Splices the polygons crossed by a moving start into the path and returns the new length. Path A
// B C D with visited A B C becomes C D; with a sidestep A E it becomes E A B C D. With no polygon
// in common the path is left as it is.
int nmJoinVisitedAtStart(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    // Searching from the far end finds the latest path polygon that was visited, so everything
    // before it can go.
    for (int i = npath - 1; i >= 0; --i)
    {
        bool found = false;
        for (int j = nvisited - 1; j >= 0; --j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                found = true;
            }
        }
        if (found)
            break;
    }
    if (furthestPath == -1 || furthestVisited == -1)
        return npath;
    const int req = nvisited - furthestVisited;
    const int orig = std::min(furthestPath + 1, npath);
    int size = std::max(0, npath - orig);
    // When the result would be too long, the far end is cut and the part next to the member is
    // kept.
    if (req + size > maxPath)
        size = maxPath - req;
    // The tail has to move before the front is written, or the new front could overwrite it; the
    // ranges may overlap, hence memmove.
    if (size > 0)
        std::memmove(path + req, path + orig, size * sizeof(nmPolyHandle));
    // Visited runs from the old position to the new one, so it is copied backwards to put the
    // current polygon first.
    for (int i = 0; i < req; ++i)
        path[i] = visited[(nvisited - 1) - i];
    return req + size;
}

// The counterpart for a moving target. Path A B C with visited C D becomes A B C D; with visited C
// B the target has moved back and A B remains.
int nmJoinVisitedAtEnd(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    // Searching from the front finds the earliest meeting point, which drops any detour the target
    // has undone.
    for (int i = 0; i < npath; ++i)
    {
        bool found = false;
        for (int j = nvisited - 1; j >= 0; --j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                found = true;
            }
        }
        if (found)
            break;
    }
    if (furthestPath == -1 || furthestVisited == -1)
        return npath;
    const int ppos = furthestPath + 1;
    const int vpos = furthestVisited + 1;
    const int count = std::max(0, std::min(nvisited - vpos, maxPath - ppos));
    if (count > 0)
        std::memcpy(path + ppos, visited + vpos, sizeof(nmPolyHandle) * count);
    return ppos + count;
}

// Here visited starts at the path's own start and runs forward, so it is copied in order. Path A B
// C D with visited A E D becomes A E D.
int nmJoinShortcutAtStart(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    for (int i = npath - 1; i >= 0; --i)
    {
        bool found = false;
        for (int j = nvisited - 1; j >= 0; --j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                found = true;
            }
        }
        if (found)
            break;
    }
    // A meeting at visited index 0 offers no polygons to put in front, so the path stays.
    if (furthestPath == -1 || furthestVisited <= 0)
        return npath;
    const int req = furthestVisited;
    const int orig = furthestPath;
    int size = std::max(0, npath - orig);
    if (req + size > maxPath)
        size = maxPath - req;
    if (size > 0)
        std::memmove(path + req, path + orig, size * sizeof(nmPolyHandle));
    for (int i = 0; i < req; ++i)
        path[i] = visited[i];
    return req + size;
}

// Corridor ----------------------------------------------------------------------------------

bool nmPolyCorridor::init(const nmNavMesh* mesh, int maxPath)
{
    // Frees an earlier buffer, so init can be called again without a leak.
    release();
    m_path = static_cast<nmPolyHandle*>(nmAllocNav(sizeof(nmPolyHandle) * maxPath));
    if (m_path == nullptr)
        return false;
    m_mesh = mesh;
    m_npath = 0;
    m_maxPath = maxPath;
    m_flags = 1;
    m_checkedStamp = mesh != nullptr ? mesh->changeStamp() : 0;
    return true;
}

void nmPolyCorridor::release()
{
    nmFreeNav(m_path);
    m_path = nullptr;
    m_npath = 0;
    m_maxPath = 0;
}

void nmPolyCorridor::clear()
{
    // The buffer must be freed first, since the assignment after it overwrites the pointer.
    release();
    *this = nmPolyCorridor();
}

// Puts position and target on the same point with a path of one polygon. Without a buffer only the
// points, flags and stamp are set.
void nmPolyCorridor::reset(nmPolyHandle ref, const float* pos)
{
    nmVcopy(m_pos, pos);
    nmVcopy(m_target, pos);
    if (m_maxPath > 0)
    {
        m_path[0] = ref;
        m_npath = 1;
    }
    m_flags = 1;
    m_checkedStamp = m_mesh != nullptr ? m_mesh->changeStamp() : 0;
}

// Takes over a found path but not its stamp; m_checkedStamp keeps its value, so the caller has to
// update that separately.
void nmPolyCorridor::assign(const float* target, const nmNavMeshQuery* query, const nmPolyHandle* path, int count,
                            bool partial)
{
    nmVcopy(m_target, target);
    count = std::min(count, m_maxPath);
    // The source may be the corridor's own buffer, which memmove allows.
    if (count > 0)
        std::memmove(m_path, path, sizeof(nmPolyHandle) * count);
    m_npath = std::max(count, 0);
    // Bit 1 needs at least one polygon, while bit 2 records a partial path on its own.
    m_flags = count > 0 ? 1 : 0;
    if (partial)
        m_flags |= 2;
    if (m_npath > 0)
    {
        float h;
        if (!nmStatusFailed(query->polygonHeight(m_path[m_npath - 1], m_target, &h)))
            m_target[1] = h;
    }
}

void nmPolyCorridor::collapseToEnd()
{
    nmVcopy(m_pos, m_target);
    if (m_npath > 0)
    {
        m_path[0] = m_path[m_npath - 1];
        m_npath = 1;
    }
}

void nmPolyCorridor::followPosition(const float* npos, const nmNavMeshQuery* query, const nmQueryFilter* filter)
{
    // Compares only x and z, so a pure change of height does nothing.
    if (nmVdist2DSqr(m_pos, npos) == 0.0f)
        return;
    if (m_npath == 0)
    {
        setValid(false);
        return;
    }
    float result[3];
    nmPolyHandle visited[16];
    int nvisited = 0;
    const nmResult status = query->slideAlongSurface(m_path[0], m_pos, npos, filter, result, visited, &nvisited, 16);
    if (nmStatusFailed(status))
    {
        setValid(false);
        return;
    }
    // The join must come before the height lookup, because only then is m_path[0] the polygon that
    // holds the new position.
    m_npath = nmJoinVisitedAtStart(m_path, m_npath, m_maxPath, visited, nvisited);
    // Preset to the old height, which stands if the lookup writes nothing.
    float h = m_pos[1];
    query->polygonHeight(m_path[0], result, &h);
    m_pos[0] = result[0];
    m_pos[1] = h;
    m_pos[2] = result[2];
}

void nmPolyCorridor::followTarget(const float* npos, const nmNavMeshQuery* query, const nmQueryFilter* filter)
{
    if (m_npath == 0)
    {
        setValid(false);
        return;
    }
    float result[3];
    nmPolyHandle visited[16];
    int nvisited = 0;
    const nmResult status =
        query->slideAlongSurface(m_path[m_npath - 1], m_target, npos, filter, result, visited, &nvisited, 16);
    if (nmStatusFailed(status))
    {
        setValid(false);
        return;
    }
    // As at the start, the join comes first so that the last polygon is the one under the new
    // target.
    m_npath = nmJoinVisitedAtEnd(m_path, m_npath, m_maxPath, visited, nvisited);
    float h = m_target[1];
    query->polygonHeight(m_path[m_npath - 1], result, &h);
    m_target[0] = result[0];
    m_target[1] = h;
    m_target[2] = result[2];
}

nmResult nmPolyCorridor::cornersAhead(float* cornerVerts, uint8_t* cornerFlags, nmPolyHandle* cornerPolys, int* count,
                                      int maxCorners, const nmNavMeshQuery* query) const
{
    *count = 0;
    if (m_npath == 0)
        return NAV_SUCCESS;
    int ncorners = 0;
    const nmResult status = query->buildCornerPath(m_pos, m_target, m_path, m_npath, cornerVerts, cornerFlags,
                                                   cornerPolys, &ncorners, maxCorners);
    // No corners counts as success whatever the query returned, so callers have to look at the
    // count.
    if (ncorners == 0)
        return NAV_SUCCESS;
    // Drop corners that lie under the position, unless they start an off-mesh connection.
    while (ncorners > 0)
    {
        // The limit is squared: corners within 0.01 in x/z are taken as reached. An off-mesh
        // corner stays, as the member still has to cross there.
        if ((cornerFlags[0] & NAV_CORNER_OFFMESH) || nmVdist2DSqr(&cornerVerts[0], m_pos) > 1e-4f)
            break;
        ncorners--;
        if (ncorners > 0)
        {
            std::memmove(cornerFlags, cornerFlags + 1, sizeof(uint8_t) * ncorners);
            std::memmove(cornerPolys, cornerPolys + 1, sizeof(nmPolyHandle) * ncorners);
            std::memmove(cornerVerts, cornerVerts + 3, sizeof(float) * 3 * ncorners);
        }
    }
    // The list ends with the first off-mesh corner, because walking can go on only after that
    // connection has been crossed.
    for (int i = 0; i < ncorners; ++i)
    {
        if (cornerFlags[i] & NAV_CORNER_OFFMESH)
        {
            ncorners = i + 1;
            break;
        }
    }
    *count = ncorners;
    return NAV_SUCCESS | (status & NAV_PARTIAL_RESULT);
}

void nmPolyCorridor::shortcutVisible(const float* next, const nmNavMeshQuery* query, const nmQueryFilter* filter)
{
    if (m_npath == 0)
        return;
    float t, hitPos[3], normal[3];
    nmPolyHandle res[32];
    int nres = 0;
    query->castAlongSurface(m_path[0], m_pos, next, filter, &t, hitPos, normal, res, &nres, 32);
    // The count starts at 0 and is tested first, so t is not read when no polygon came back. A
    // cast past 0.99 of the way counts as having reached the point.
    if (nres > 1 && t > 0.99f)
        m_npath = nmJoinShortcutAtStart(m_path, m_npath, m_maxPath, res, nres);
}

bool nmPolyCorridor::shortcutSearch(nmNavMeshQuery* query, const nmQueryFilter* filter)
{
    // One or two polygons leave nothing in between to shorten.
    if (m_npath <= 2)
        return false;
    nmPolyHandle res[8];
    int nres = 0;
    query->beginPathSearch(m_path[0], m_path[m_npath - 1], m_pos, m_target, filter);
    // The search gets only 8 iterations, which keeps it local and cheap; if it has not finished by
    // then, the old path is kept.
    if (!nmStatusSucceeded(query->continuePathSearch(8, nullptr)))
        return false;
    const nmResult status = query->finishPartialPathSearch(m_path, m_npath, res, &nres, 8);
    if (nmStatusSucceeded(status) && nres > 0)
    {
        m_npath = nmJoinShortcutAtStart(m_path, m_npath, m_maxPath, res, nres);
        return true;
    }
    return false;
}

// Moves the corridor across a connection. In path A L B C with link L, prev becomes A, the first
// two entries are dropped and B C remains, with the position at the far end.
bool nmPolyCorridor::enterOffMesh(nmPolyHandle link, float* startPos, float* endPos, const nmNavMeshQuery* query)
{
    nmPolyHandle prev = 0;
    int npos = 0;
    while (npos < m_npath && m_path[npos] != link)
    {
        prev = m_path[npos];
        npos++;
    }
    if (npos == m_npath)
        return false;
    if (npos > 0)
    {
        // The polygons up to and including the connection are behind the member now.
        const int cut = npos + 1;
        for (int i = cut; i < m_npath; ++i)
            m_path[i - cut] = m_path[i];
        m_npath -= cut;
    }
    // The polygon before the link tells from which side it is entered, and so which end is the
    // start.
    if (nmStatusFailed(query->mesh()->offMeshEndpoints(prev, link, startPos, endPos)))
        return false;
    nmVcopy(m_pos, endPos);
    return true;
}

bool nmPolyCorridor::isStale() const
{
    // A stamp of 0 reads as stale at all times, whatever the mesh reports.
    return m_checkedStamp == 0 || m_mesh == nullptr || m_checkedStamp != m_mesh->changeStamp();
}

void nmPolyCorridor::stampNow(bool force)
{
    // Forcing stores that 0, so the next isStale call asks for a new check even though the mesh
    // has not changed.
    m_checkedStamp = force ? 0 : (m_mesh != nullptr ? m_mesh->changeStamp() : 0);
}

// Request queue -----------------------------------------------------------------------------

bool nmPathRequestQueue::init(int maxPathSize, int maxSearchNodes, const nmNavMesh* mesh)
{
    purge();
    m_mesh = mesh;
    m_query = nmNavMeshQuery::create(mesh, maxSearchNodes);
    if (m_query == nullptr)
        return false;
    m_maxPathSize = maxPathSize;
    for (Item& item : m_items)
    {
        item.handle = 0;
        item.path = static_cast<nmPolyHandle*>(nmAllocNav(sizeof(nmPolyHandle) * maxPathSize));
        if (item.path == nullptr)
            return false;
        item.filter = nmQueryFilter();
    }
    m_queueHead = 0;
    return true;
}

void nmPathRequestQueue::purge()
{
    nmNavMeshQuery::destroy(m_query);
    m_query = nullptr;
    for (Item& item : m_items)
    {
        nmFreeNav(item.path);
        item.path = nullptr;
        item.handle = 0;
    }
}

// Takes the first free slot and returns its handle, or 0 when none is free; the caller then has to
// try again later.
uint32_t nmPathRequestQueue::request(nmPolyHandle startRef, nmPolyHandle endRef, const float* startPos,
                                     const float* endPos, const nmQueryFilter* filter, bool recordSnapshot)
{
    for (Item& item : m_items)
    {
        if (item.handle != 0 || item.path == nullptr)
            continue;
        item.handle = m_nextHandle++;
        // Handle 0 marks a free slot, so the counter skips it when it wraps round.
        if (m_nextHandle == 0)
            m_nextHandle = 1;
        nmVcopy(item.startPos, startPos);
        nmVcopy(item.endPos, endPos);
        item.startRef = startRef;
        item.endRef = endRef;
        // Copied by value, so the caller's filter need not live until the search runs.
        item.filter = *filter;
        item.pathCount = 0;
        // Zero means not begun; advance starts the search when it gets to the slot.
        item.status = 0;
        item.keepAlive = 0;
        item.stamp = 0;
        item.recordSnapshot = recordSnapshot ? 1 : 0;
        return item.handle;
    }
    return 0;
}

// Spreads one iteration budget over the queue, visiting at most kQueueSize slots. With a budget of
// 100, a search that takes 60 leaves 40 for the next.
void nmPathRequestQueue::advance(int maxIterations)
{
    if (m_query == nullptr)
        return;
    int iterCount = maxIterations;
    for (int i = 0; i < kQueueSize; ++i)
    {
        Item& item = m_items[m_queueHead % kQueueSize];
        if (item.handle == 0)
        {
            m_queueHead++;
            continue;
        }
        if (item.status != 0 && !nmStatusInProgress(item.status))
        {
            // Finished and not collected: dropped on the third visit.
            item.keepAlive++;
            if (item.keepAlive > 2)
            {
                item.handle = 0;
                item.status = 0;
            }
            m_queueHead++;
            continue;
        }
        if (item.status == 0)
        {
            item.status = m_query->beginPathSearch(item.startRef, item.endRef, item.startPos, item.endPos, &item.filter);
            // Taken when the search begins, so a mesh change during a long search shows as a
            // differing stamp.
            item.stamp = m_mesh->changeStamp();
        }
        if (nmStatusInProgress(item.status))
        {
            int iters = 0;
            item.status = m_query->continuePathSearch(iterCount, &iters);
            iterCount -= iters;
        }
        if (nmStatusSucceeded(item.status))
            item.status = m_query->finishPathSearch(item.path, &item.pathCount, m_maxPathSize);
        // The head stays on this slot when the budget runs out, so the next call resumes the
        // search that the single query is holding.
        if (iterCount <= 0)
            break;
        m_queueHead++;
    }
}

nmResult nmPathRequestQueue::status(uint32_t handle) const
{
    for (const Item& item : m_items)
    {
        // Free slots also hold 0, so a zero handle must not match them.
        if (item.handle == handle && handle != 0)
            return item.status;
    }
    return NAV_FAILURE;
}

// Copies out at most maxPath polygons and frees the slot whatever the status, so a handle works
// once. Ask status first, because taking an unfinished request abandons it.
nmResult nmPathRequestQueue::takeResult(uint32_t handle, nmPolyHandle* path, int* pathCount, uint32_t* stamp,
                                        int maxPath)
{
    for (Item& item : m_items)
    {
        if (item.handle != handle || handle == 0)
            continue;
        const nmResult details = item.status;
        const int n = std::min(item.pathCount, maxPath);
        if (n > 0)
            std::memcpy(path, item.path, sizeof(nmPolyHandle) * n);
        *pathCount = n;
        if (stamp != nullptr)
            *stamp = item.stamp;
        item.handle = 0;
        item.status = 0;
        return details;
    }
    return NAV_FAILURE;
}

// Zeroes the stamp of a running search, so its result cannot pass as matching the current mesh.
// Requests not yet begun are left out, as advance stamps them when they start.
void nmPathRequestQueue::forgetStamp(uint32_t handle)
{
    for (Item& item : m_items)
    {
        if (item.handle == handle && handle != 0 && nmStatusInProgress(item.status))
            item.stamp = 0;
    }
}
