// The agent crowd: its life cycle and storage, members with their move requests, warps and
// remaining distances, obstacles, and the items (members and obstacles) one update sees.
#include "Runtime/Navigation/Crowd.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Navigation/CrowdInternal.h"

namespace
{
// Resizes raw storage without constructing the added elements; callers initialise the slots from
// the old capacity upwards. Null means failure, so callers test the result before replacing their
// pointer. A count of zero or less still asks for one element.
template <class T>
T* GrowArray(T* data, int oldCount, int newCount)
{
    T* grown = static_cast<T*>(nmReallocNav(data, sizeof(T) * static_cast<size_t>(newCount > 0 ? newCount : 1)));
    if (grown == nullptr)
        return nullptr;
    (void)oldCount;
    return grown;
}
}

// Life cycle --------------------------------------------------------------------------------

void nmAgentCrowd::purge()
{
    // The arrays are freed as raw memory and no destructors run, so each corridor has to release
    // its own storage first. The loop covers free slots as well as active ones.
    for (int i = 0; i < m_memberCapacity; ++i)
        m_members[i].corridor.release();
    nmFreeNav(m_members);
    nmFreeNav(m_traversals);
    nmFreeNav(m_filters);
    nmFreeNav(m_activeMembers);
    nmFreeNav(m_activeObstacles);
    nmFreeNav(m_obstacleActive);
    nmFreeNav(m_obstacles);
    nmFreeNav(m_requests);
    nmFreeNav(m_pathBuffer);
    m_members = nullptr;
    m_traversals = nullptr;
    m_filters = nullptr;
    m_activeMembers = nullptr;
    m_activeObstacles = nullptr;
    m_obstacleActive = nullptr;
    m_obstacles = nullptr;
    m_requests = nullptr;
    m_pathBuffer = nullptr;
    // The capacities must return to zero with the pointers: growMembers and growObstacles return
    // early when the capacity already suffices, which would leave null arrays in use after another
    // init.
    m_memberCapacity = 0;
    m_freeMember = 0;
    m_obstacleCapacity = 0;
    m_obstacleCount = 0;
    m_requestCount = 0;
    m_activeCount = 0;
    m_activeObstacleCount = 0;
    m_pathQueue.purge();
    nmNavMeshQuery::destroy(m_navQuery);
    m_navQuery = nullptr;
    for (int i = 0; i < kMaxJobs; ++i)
    {
        nmNavMeshQuery::destroy(m_jobQueries[i]);
        m_jobQueries[i] = nullptr;
        nmVelocitySampler::destroy(m_samplers[i]);
        m_samplers[i] = nullptr;
    }
    m_mesh = nullptr;
}

// Starts from an empty crowd each time, so it can be called again. It sets up storage and samplers
// only; addMember keeps failing until attachMesh has supplied a mesh and its queries.
bool nmAgentCrowd::init(int memberCapacity, int maxPathIterations)
{
    purge();
    m_maxPathIterations = maxPathIterations;
    for (nmAvoidanceParams& p : m_avoidance)
        p = nmAvoidanceParams();
    if (!growMembers(memberCapacity) || !growObstacles(memberCapacity))
        return false;
    m_pathBuffer = static_cast<nmPolyHandle*>(nmAllocNav(sizeof(nmPolyHandle) * kPathMax));
    for (int i = 0; i < kMaxJobs; ++i)
    {
        m_samplers[i] = nmVelocitySampler::create();
        if (m_samplers[i] == nullptr)
            return false;
    }
    return m_pathBuffer != nullptr;
}

// Binds everything that depends on the mesh: the path queue, the main query, one query per job and
// the corridors. Queries made for an earlier mesh are destroyed and replaced. A false return can
// come after part of this has been done.
bool nmAgentCrowd::attachMesh(const nmNavMesh* mesh, float maxAgentRadius)
{
    if (mesh == nullptr)
        return false;
    m_mesh = mesh;
    if (!m_pathQueue.init(kPathMax, 4096, mesh))
        return false;
    nmNavMeshQuery::destroy(m_navQuery);
    m_navQuery = nmNavMeshQuery::create(mesh, 512);
    if (m_navQuery == nullptr)
        return false;
    for (int i = 0; i < kMaxJobs; ++i)
    {
        nmNavMeshQuery::destroy(m_jobQueries[i]);
        m_jobQueries[i] = nmNavMeshQuery::create(mesh, 0);
        if (m_jobQueries[i] == nullptr)
            return false;
    }
    // Free slots are included, so a member added later finds its corridor bound; slots created
    // after this call get the mesh in growMembers.
    for (int i = 0; i < m_memberCapacity; ++i)
        m_members[i].corridor.setMesh(mesh);
    // The search extents for finding a nearby polygon follow the largest agent: a radius of 0.5
    // gives (1, 0.75, 1).
    nmVset(m_queryExtents, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    // The queries above are new and do not yet have the height query, so the stored one is handed
    // out again.
    setHeightQuery(m_heightQuery);
    return true;
}

void nmAgentCrowd::setHeightQuery(const nmHeightQuery* query)
{
    // Remembered even when no query exists yet, because attachMesh passes it on to the queries it
    // creates.
    m_heightQuery = query;
    if (m_navQuery != nullptr)
        m_navQuery->setHeightQuery(query);
    for (nmNavMeshQuery* q : m_jobQueries)
    {
        if (q != nullptr)
            q->setHeightQuery(query);
    }
    if (m_pathQueue.query() != nullptr)
        m_pathQueue.query()->setHeightQuery(query);
}

void nmAgentCrowd::setAvoidanceParams(int i, const nmAvoidanceParams& params)
{
    if (i >= 0 && i < 5)
        m_avoidance[i] = params;
}

const nmAvoidanceParams& nmAgentCrowd::avoidanceParams(int i) const
{
    // An index out of range reads set 0, while the setter ignores such an index.
    return m_avoidance[i >= 0 && i < 5 ? i : 0];
}

// Grows the parallel member arrays together and never shrinks them. Each new pointer is stored at
// once, but m_memberCapacity rises only after all of them have grown, so a failure halfway leaves
// the old capacity valid and a later call can try again. Growth may move the arrays, so pointers
// to members, filters or requests must not be kept across it.
bool nmAgentCrowd::growMembers(int capacity)
{
    if (capacity <= m_memberCapacity)
        return true;
    nmCrowdMember* members = GrowArray(m_members, m_memberCapacity, capacity);
    if (members == nullptr)
        return false;
    m_members = members;
    nmOffMeshTraversal* traversals = GrowArray(m_traversals, m_memberCapacity, capacity);
    if (traversals == nullptr)
        return false;
    m_traversals = traversals;
    nmQueryFilter* filters = GrowArray(m_filters, m_memberCapacity, capacity);
    if (filters == nullptr)
        return false;
    m_filters = filters;
    int* active = GrowArray(m_activeMembers, m_memberCapacity, capacity);
    if (active == nullptr)
        return false;
    m_activeMembers = active;
    nmMoveRequest* requests = GrowArray(m_requests, m_memberCapacity, capacity);
    if (requests == nullptr)
        return false;
    m_requests = requests;
    if (!m_busyLinks.reserve(capacity))
        return false;
    const int old = m_memberCapacity;
    for (int i = old; i < capacity; ++i)
    {
        // The grown memory is raw, so members and filters are constructed in place.
        new (&m_members[i]) nmCrowdMember();
        m_members[i].corridor.setMesh(m_mesh);
        m_members[i].active = 0;
        m_members[i].neighbourCount = i + 1 < capacity ? i + 1 : capacity;
        std::memset(&m_traversals[i], 0, sizeof(nmOffMeshTraversal));
        new (&m_filters[i]) nmQueryFilter();
    }
    // The old chain ended at the old capacity, which is now the first new slot.
    m_memberCapacity = capacity;
    // While a slot is free, neighbourCount holds the index of the next free slot, and a value
    // equal to the capacity ends the chain. Growing from 2 to 4 links slot 2 to 3 and slot 3 to 4,
    // the end.
    for (int i = old; i < capacity; ++i)
        m_members[i].neighbourCount = i + 1;
    // The grid is sized for members and obstacles together, so growObstacles has to set it up
    // again as well.
    return m_grid.init(4 * (m_memberCapacity + m_obstacleCapacity));
}

bool nmAgentCrowd::growObstacles(int capacity)
{
    if (capacity <= m_obstacleCapacity)
        return true;
    nmCrowdObstacle* obstacles = GrowArray(m_obstacles, m_obstacleCapacity, capacity);
    if (obstacles == nullptr)
        return false;
    m_obstacles = obstacles;
    uint8_t* active = GrowArray(m_obstacleActive, m_obstacleCapacity, capacity);
    if (active == nullptr)
        return false;
    m_obstacleActive = active;
    int* list = GrowArray(m_activeObstacles, m_obstacleCapacity, capacity);
    if (list == nullptr)
        return false;
    m_activeObstacles = list;
    for (int i = m_obstacleCapacity; i < capacity; ++i)
    {
        std::memset(&m_obstacles[i], 0, sizeof(nmCrowdObstacle));
        m_obstacleActive[i] = 0;
    }
    m_obstacleCapacity = capacity;
    return m_grid.init(4 * (m_memberCapacity + m_obstacleCapacity));
}

// Members -----------------------------------------------------------------------------------

bool nmAgentCrowd::addMember(const float* pos, const nmMemberParams& params, int* index)
{
    *index = -1;
    // The free chain is empty when its head equals the capacity. Growing makes that same index the
    // first new slot, so m_freeMember needs no change.
    if (m_freeMember >= m_memberCapacity)
    {
        if (!growMembers(m_memberCapacity == 0 ? 1 : m_memberCapacity * 2))
            return false;
    }
    if (m_navQuery == nullptr || m_mesh == nullptr)
        return false;
    const int idx = m_freeMember;
    // A temporary filter is used for the search because the slot is not taken yet.
    nmQueryFilter filter;
    filter.includeFlags = params.includeFlags;
    nmPolyHandle ref = 0;
    float nearest[3];
    m_navQuery->findNearestPoly(pos, m_queryExtents, &filter, &ref, nearest);
    if (ref == 0)
        return false;
    nmCrowdMember& m = m_members[idx];
    if (!m.corridor.init(m_mesh, kPathMax))
        return false;
    // The slot leaves the free chain only after every step that can fail, so the early returns
    // lose nothing. The link must be read here, before neighbourCount is set to 0 for its use in
    // an active member.
    m_freeMember = m.neighbourCount;
    m.corridor.reset(ref, nearest);
    m.walls.reset();
    // A reused slot must not inherit the area costs of the member that held it.
    m_filters[idx] = nmQueryFilter();
    m_filters[idx].includeFlags = params.includeFlags;
    m.params = params;
    m.neighbourCount = 0;
    m.cornerCount = 0;
    nmVset(m.desiredVelocity, 0, 0, 0);
    nmVset(m.velocity, 0, 0, 0);
    nmVset(m.newVelocity, 0, 0, 0);
    nmVset(m.actualVelocity, 0, 0, 0);
    nmVset(m.displacement, 0, 0, 0);
    // The member starts at the point found on the mesh, which may differ from the position passed
    // in.
    nmVcopy(m.position, nearest);
    m.topologyTimer = 0;
    m.desiredSpeed = 0;
    // A negative value means that no distance is stored, and remainingDistance then works it out
    // from the corridor.
    m.remainingDistance = -1.0f;
    m.state = MEMBER_IDLE;
    m.active = 1;
    m.stopped = 0;
    m.braking = 0;
    m.hasRequest = 0;
    std::memset(&m_traversals[idx], 0, sizeof(nmOffMeshTraversal));
    *index = idx;
    return true;
}

void nmAgentCrowd::removeMember(int* index)
{
    const int idx = *index;
    if (idx < 0 || idx >= m_memberCapacity || !m_members[idx].active)
    {
        *index = -1;
        return;
    }
    // A member removed in the middle of a link must give it up, or the link would stay listed in
    // m_busyLinks.
    if (m_traversals[idx].link != 0)
        finishTraversal(idx);
    nmCrowdMember& m = m_members[idx];
    m.active = 0;
    m.hasRequest = 0;
    m.corridor.release();
    // The slot goes to the head of the free chain and is the next one reused. With m_freeMember at
    // 5, removing member 2 makes the chain 2, then 5.
    m.neighbourCount = m_freeMember;
    m_freeMember = idx;
    // A request of this slot must not reach a member added later in the same slot.
    for (int i = 0; i < m_requestCount; ++i)
    {
        if (m_requests[i].member == idx)
            m_requests[i].member = -1;
    }
    *index = -1;
}

const nmCrowdMember* nmAgentCrowd::member(int index) const
{
    // Free slots give null too, since their neighbourCount is a chain link and their corridor has
    // been released.
    return index >= 0 && index < m_memberCapacity && m_members[index].active ? &m_members[index] : nullptr;
}

nmCrowdMember* nmAgentCrowd::memberMutable(int index)
{
    return index >= 0 && index < m_memberCapacity && m_members[index].active ? &m_members[index] : nullptr;
}

const nmQueryFilter* nmAgentCrowd::memberFilter(int index) const
{
    // Only the range is checked, so a free slot still returns its filter; traversal does the same.
    return index >= 0 && index < m_memberCapacity ? &m_filters[index] : nullptr;
}

const nmOffMeshTraversal* nmAgentCrowd::traversal(int index) const
{
    return index >= 0 && index < m_memberCapacity ? &m_traversals[index] : nullptr;
}

void nmAgentCrowd::setTraversalLink(int index, nmPolyHandle link)
{
    // Changes the traversal record alone; m_busyLinks is not updated here, although
    // finishTraversal later erases this link from it.
    if (index >= 0 && index < m_memberCapacity)
        m_traversals[index].link = link;
}

void nmAgentCrowd::setAreaCosts(int index, const float* costs, int count)
{
    if (index < 0 || index >= m_memberCapacity)
        return;
    // At most 32 costs are taken, and areas from count upwards keep their present cost.
    for (int i = 0; i < std::min(count, 32); ++i)
        m_filters[index].areaCost[i] = costs[i];
}

void nmAgentCrowd::stopMember(int index)
{
    // Only the flag changes: the corridor, state and any request are kept, so resumeMember lets
    // the same move go on.
    if (nmCrowdMember* m = memberMutable(index))
        m->stopped = 1;
}

void nmAgentCrowd::resumeMember(int index)
{
    if (nmCrowdMember* m = memberMutable(index))
        m->stopped = 0;
}

// A member has at most one live entry, because requestMove and adjustMoveTarget look here before
// they add one.
nmMoveRequest* nmAgentCrowd::findRequest(int member)
{
    for (int i = 0; i < m_requestCount; ++i)
    {
        if (m_requests[i].member == member)
            return &m_requests[i];
    }
    return nullptr;
}

// Deals with both places where a path made under the old filter may live: the corridor in use and
// a search still in the path queue. The index is not checked, so callers must pass an active
// member.
void nmAgentCrowd::paramsChanged(int index)
{
    nmCrowdMember& m = m_members[index];
    // A corridor of one polygon that is not partial and has no corners has no route to renew.
    if (m.cornerCount > 0 || m.corridor.pathCount() > 1 || m.corridor.isPartial())
        m.corridor.stampNow(true);
    if (m.hasRequest)
    {
        if (nmMoveRequest* req = findRequest(index))
        {
            // Handle 0 means that the request has nothing in the queue.
            if (req->queueHandle != 0)
                m_pathQueue.forgetStamp(req->queueHandle);
        }
    }
}

void nmAgentCrowd::updateMemberParams(int index, const nmMemberParams& params)
{
    nmCrowdMember* m = memberMutable(index);
    if (m == nullptr)
        return;
    m->params = params;
    // Only a change of includeFlags affects which polygons a path may use; a new radius or
    // priority leaves the path alone. Area costs go through setAreaCosts, which does not call
    // paramsChanged.
    if (m_filters[index].includeFlags != params.includeFlags)
    {
        m_filters[index].includeFlags = params.includeFlags;
        paramsChanged(index);
    }
}

void nmAgentCrowd::placeMember(int index, const float* pos)
{
    nmCrowdMember* m = memberMutable(index);
    if (m == nullptr)
        return;
    nmVcopy(m->position, pos);
    m->remainingDistance = -1.0f;
    // Only an idle member's corridor is moved along. In any other state the position changes but
    // the corridor and its corners stay as they are.
    if (m->state == MEMBER_IDLE && m_navQuery != nullptr)
    {
        m->corridor.followPosition(pos, m_navQuery, &m_filters[index]);
        // Collapses the corridor to the single polygon and point it reached. The member then takes
        // the corridor's position, so the two agree even if the given point could not be reached.
        m->corridor.reset(m->corridor.firstPoly(), m->corridor.pos());
        nmVcopy(m->position, m->corridor.pos());
        m->cornerCount = 0;
    }
}

// Puts the member back on the mesh near its corridor position and, if it had corners, rebuilds a
// short straight corridor towards the first of them. When no polygon is near, the move is dropped,
// the corridor is marked invalid and false is returned.
bool nmAgentCrowd::warpMember(int index)
{
    nmCrowdMember* m = memberMutable(index);
    if (m == nullptr || m_navQuery == nullptr)
        return false;
    nmPolyHandle ref = 0;
    float nearest[3];
    m_navQuery->findNearestPoly(m->corridor.pos(), m_queryExtents, &m_filters[index], &ref, nearest);
    if (ref == 0)
    {
        resetMove(index);
        m->corridor.setValid(false);
        m->cornerCount = 0;
        return false;
    }
    const bool hadCorners = m->cornerCount > 0;
    float firstCorner[3];
    if (hadCorners)
        nmVcopy(firstCorner, &m->cornerVerts[0]);
    nmVcopy(m->position, nearest);
    m->corridor.reset(ref, nearest);
    m->corridor.stampNow(true);
    // Partial because the corridor now covers only this point, or at most the way to the old first
    // corner, and not the whole route to the target.
    m->corridor.setPartial(true);
    if (hadCorners)
    {
        float t, hit[3], normal[3];
        nmPolyHandle path[32];
        int npath = 0;
        m_navQuery->castAlongSurface(ref, nearest, firstCorner, &m_filters[index], &t, hit, normal, path, &npath, 32);
        // With no polygons from the cast there is no corridor to assign, so the member's own
        // position becomes the final corner.
        if (npath == 0)
        {
            nmVcopy(&m->cornerVerts[0], nearest);
            m->cornerFlags[0] = NAV_CORNER_END;
            m->cornerPolys[0] = ref;
        }
        else
        {
            float target[3];
            // The cast may report a t above 1 when nothing is hit; clamping keeps the target from
            // passing the old corner. A t of 0.25 towards a corner 8 units away gives a target 2
            // units away.
            nmVlerp(target, nearest, firstCorner, std::min(t, 1.0f));
            m->corridor.assign(target, m_navQuery, path, npath, true);
            m->corridor.stampNow(true);
            nmVcopy(&m->cornerVerts[0], m->corridor.target());
            m->cornerFlags[0] = NAV_CORNER_END;
            m->cornerPolys[0] = path[npath - 1];
        }
        m->cornerCount = 1;
    }
    return true;
}

// Ends a link traversal at once by moving the member to the link's end point and setting it
// walking. Link 0 means no traversal, so a second call does nothing.
void nmAgentCrowd::finishTraversal(int index)
{
    if (index < 0 || index >= m_memberCapacity)
        return;
    nmOffMeshTraversal& tr = m_traversals[index];
    if (tr.link == 0)
        return;
    // The link is the key in m_busyLinks, so it has to be erased before the field is cleared.
    m_busyLinks.erase(tr.link);
    tr.link = 0;
    nmCrowdMember& m = m_members[index];
    m.state = MEMBER_WALKING;
    nmVcopy(m.position, tr.endPos);
}

void nmAgentCrowd::resetMove(int index)
{
    nmCrowdMember* m = memberMutable(index);
    if (m == nullptr)
        return;
    // Must come first: it may move the member to the end of a link and set it walking. The
    // corridor reset below needs that final position, and the idle state has to be set last.
    finishTraversal(index);
    m->cornerCount = 0;
    m->hasRequest = 0;
    m->corridor.reset(m->corridor.firstPoly(), m->position);
    m->state = MEMBER_IDLE;
    m->remainingDistance = -1.0f;
    nmVset(m->desiredVelocity, 0, 0, 0);
}

// Returns kInfinity whenever the length cannot be told, so callers must not take it for a measured
// distance. A stored value is used first; otherwise the corners ahead are added up.
float nmAgentCrowd::remainingDistance(int index) const
{
    const nmCrowdMember* m = member(index);
    if (m == nullptr)
        return kInfinity;
    if (m->remainingDistance >= 0.0f)
        return m->remainingDistance;
    if (m->state == MEMBER_OFFMESH)
        return kInfinity;
    if (m_navQuery == nullptr)
        return kInfinity;
    float verts[4 * 3];
    uint8_t flags[4];
    nmPolyHandle polys[4];
    int count = 0;
    m->corridor.cornersAhead(verts, flags, polys, &count, 4, m_navQuery);
    if (count > 0)
    {
        // Without the end flag on the last corner the path goes on beyond the four fetched, and
        // their sum would be too short.
        if (!(flags[count - 1] & NAV_CORNER_END))
            return kInfinity;
        float d = 0.0f;
        const float* prev = m->position;
        for (int i = 0; i < count; ++i)
        {
            // From (0, 0, 0) through corners (3, 0, 0) and (3, 0, 4) the sum is 3 + 4 = 7.
            d += nmVdist(prev, &verts[i * 3]);
            prev = &verts[i * 3];
        }
        return d;
    }
    // No corners but a single polygon: member and target share it, so the straight distance
    // serves.
    if (m->corridor.pathCount() == 1)
        return nmVdist(m->position, m->corridor.target());
    return kInfinity;
}

bool nmAgentCrowd::requestMove(int index, nmPolyHandle ref, const float* pos)
{
    nmCrowdMember* m = memberMutable(index);
    // A target without a polygon can never be reached: refused before it collapses the corridor.
    if (m == nullptr || ref == 0)
        return false;
    nmMoveRequest* req = findRequest(index);
    if (req == nullptr)
    {
        // m_requests has one element per member slot, so this keeps the append within the array.
        if (m_requestCount >= m_memberCapacity)
            return false;
        req = &m_requests[m_requestCount++];
        std::memset(req, 0, sizeof(*req));
        req->member = index;
    }
    // An existing entry is reused for the new target: its state returns to pending, its queue
    // handle is cleared and its path restarts with the target polygon alone.
    req->state = REQUEST_PENDING;
    req->targetRef = ref;
    nmVcopy(req->targetPos, pos);
    req->queueHandle = 0;
    req->path[0] = ref;
    req->pathCount = 1;
    // An adjustment still pending was for the old target; applied to this one it would move it.
    req->adjustRef = 0;
    // A member crossing a link keeps that state; finishTraversal sets it walking when the crossing
    // ends.
    if (m->state != MEMBER_OFFMESH)
        m->state = MEMBER_WALKING;
    m->hasRequest = 1;
    return true;
}

bool nmAgentCrowd::adjustMoveTarget(int index, nmPolyHandle ref, const float* pos)
{
    nmCrowdMember* m = memberMutable(index);
    // Handle 0 means "no adjustment": accepted, the request would never be processed or removed.
    if (m == nullptr || ref == 0)
        return false;
    nmMoveRequest* req = findRequest(index);
    // An existing request keeps its state and target and merely gains the adjustment. Only a new
    // entry becomes REQUEST_ADJUST, as it has no search of its own.
    if (req == nullptr)
    {
        if (m_requestCount >= m_memberCapacity)
            return false;
        req = &m_requests[m_requestCount++];
        std::memset(req, 0, sizeof(*req));
        req->member = index;
        req->state = REQUEST_ADJUST;
    }
    req->adjustRef = ref;
    nmVcopy(req->adjustPos, pos);
    if (m->state != MEMBER_OFFMESH)
        m->state = MEMBER_WALKING;
    m->hasRequest = 1;
    return true;
}

// Obstacles ---------------------------------------------------------------------------------

bool nmAgentCrowd::addObstacle(int* index)
{
    *index = -1;
    int slot = -1;
    if (m_obstacleCount >= m_obstacleCapacity)
    {
        // When every slot is in use, the old capacity is the index of the first slot that growing
        // adds, so no scan is needed.
        const int first = m_obstacleCapacity;
        if (!growObstacles(m_obstacleCapacity == 0 ? 1 : m_obstacleCapacity * 2))
            return false;
        slot = first;
    }
    else
    {
        for (int i = 0; i < m_obstacleCapacity; ++i)
        {
            if (!m_obstacleActive[i])
            {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0)
        return false;
    // Clears whatever the slot's previous obstacle left, so a new one starts with zero position,
    // velocity and size.
    std::memset(&m_obstacles[slot], 0, sizeof(nmCrowdObstacle));
    m_obstacleActive[slot] = 1;
    m_obstacleCount++;
    *index = slot;
    return true;
}

void nmAgentCrowd::removeObstacle(int* index)
{
    const int idx = *index;
    // The active test keeps a repeated removal from lowering m_obstacleCount twice, which
    // addObstacle relies on to know whether a free slot exists.
    if (idx >= 0 && idx < m_obstacleCapacity && m_obstacleActive[idx])
    {
        m_obstacleActive[idx] = 0;
        m_obstacleCount--;
    }
    *index = -1;
}

void nmAgentCrowd::setObstaclePosition(int index, const float* pos)
{
    // Only the range is checked; values written to a free slot are wiped when addObstacle hands it
    // out.
    if (index >= 0 && index < m_obstacleCapacity)
        nmVcopy(m_obstacles[index].position, pos);
}

void nmAgentCrowd::setObstacleVelocity(int index, const float* vel)
{
    if (index >= 0 && index < m_obstacleCapacity)
        nmVcopy(m_obstacles[index].velocity, vel);
}

void nmAgentCrowd::setObstacleShape(int index, float radius, float height)
{
    if (index >= 0 && index < m_obstacleCapacity)
    {
        m_obstacles[index].radius = radius;
        m_obstacles[index].height = height;
    }
}

// Items of one update -------------------------------------------------------------------------

const float* nmAgentCrowd::itemPos(int item) const
{
    // Items number the active members first and the active obstacles after them. With 3 active
    // members, item 4 is m_activeObstacles[1]. The other item functions split the range the same
    // way, and none of them checks the upper end.
    return item < m_activeCount ? m_members[m_activeMembers[item]].position
                                : m_obstacles[m_activeObstacles[item - m_activeCount]].position;
}

const float* nmAgentCrowd::itemVel(int item) const
{
    return item < m_activeCount ? m_members[m_activeMembers[item]].velocity
                                : m_obstacles[m_activeObstacles[item - m_activeCount]].velocity;
}

float nmAgentCrowd::itemRadius(int item) const
{
    return item < m_activeCount ? m_members[m_activeMembers[item]].params.radius
                                : m_obstacles[m_activeObstacles[item - m_activeCount]].radius;
}

float nmAgentCrowd::itemHeight(int item) const
{
    return item < m_activeCount ? m_members[m_activeMembers[item]].params.height
                                : m_obstacles[m_activeObstacles[item - m_activeCount]].height;
}

int nmAgentCrowd::itemPriority(int item) const
{
    // Obstacles have no priority field, so they all report 255.
    return item < m_activeCount ? m_members[m_activeMembers[item]].params.priority : 255;
}

void nmAgentCrowd::memberBounds(const float* p, const float* v, float r, float* bmin, float* bmax) const
{
    // The box lies in the ground plane: x goes to element 0 and z to element 1, while y is left
    // out. It covers the position now and after two time units at velocity v, widened by r. With x
    // = 5, v = -1 and r = 0.5 it spans 2.5 to 5.5.
    bmin[0] = std::min(p[0], p[0] + 2 * v[0]) - r;
    bmax[0] = std::max(p[0], p[0] + 2 * v[0]) + r;
    bmin[1] = std::min(p[2], p[2] + 2 * v[2]) - r;
    bmax[1] = std::max(p[2], p[2] + 2 * v[2]) + r;
}
