#include "Runtime/Navigation/Crowd.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Concurrency/JobScheduler.h"

namespace
{
int g_WorkerOverride = -1;

const float kInfinity = std::numeric_limits<float>::infinity();
// Smallest grid cell: frames where every member stands still with radius 0 keep finite cells.
const float kMinGridCell = 0.1f;

int WorkerCount()
{
    if (g_WorkerOverride >= 0)
        return g_WorkerOverride;
    JobScheduler* scheduler = GetJobScheduler();
    return scheduler != nullptr ? scheduler->GetWorkerCount() : 0;
}

template <class T>
T* GrowArray(T* data, int oldCount, int newCount)
{
    T* grown = static_cast<T*>(nmReallocNav(data, sizeof(T) * static_cast<size_t>(newCount > 0 ? newCount : 1)));
    if (grown == nullptr)
        return nullptr;
    (void)oldCount;
    return grown;
}

float Len2D(const float* v) { return std::sqrt(v[0] * v[0] + v[2] * v[2]); }
}

void nmSetCrowdWorkerOverride(int workers)
{
    g_WorkerOverride = workers;
}

// Wall cache --------------------------------------------------------------------------------

void nmWallCache::reset()
{
    nmVset(centre, FLT_MAX, FLT_MAX, FLT_MAX);
    count = 0;
}

void nmWallCache::insertSegment(const float* segment, float distance)
{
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
    const int tail = count - i - (count >= 8 ? 1 : 0);
    for (int k = tail - 1; k >= 0; --k)
        segments[i + 1 + k] = segments[i + k];
    Segment& s = segments[i];
    nmVcopy(s.p, segment);
    nmVcopy(s.q, segment + 3);
    s.distance = distance;
    if (count < 8)
        count++;
}

void nmWallCache::refresh(nmPolyHandle ref, const float* position, float range, const nmNavMeshQuery* query,
                          const nmQueryFilter* filter)
{
    if (ref == 0)
    {
        reset();
        return;
    }
    nmVcopy(centre, position);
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
    maxItems = std::max(1, std::min(maxItems, 0xFFFF));
    const int buckets = static_cast<int>(nmNextPow2(static_cast<uint32_t>(maxItems)));
    Item* items = static_cast<Item*>(nmReallocNav(m_items, sizeof(Item) * maxItems));
    if (items == nullptr)
        return false;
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
    if (m_buckets != nullptr)
        std::memset(m_buckets, 0xFF, sizeof(uint16_t) * m_bucketCount);
    m_itemCount = 0;
    m_bounds[0] = 0xFFFF;
    m_bounds[1] = 0xFFFF;
    m_bounds[2] = -0xFFFF;
    m_bounds[3] = -0xFFFF;
    m_invX = 1.0f / std::max(cellSizeX, kMinGridCell);
    m_invZ = 1.0f / std::max(cellSizeZ, kMinGridCell);
}

namespace
{
inline int CellCoord(float v, float inv)
{
    const float c = std::floor(v * inv);
    // Cells are kept in 16 bits.
    return static_cast<int>(nmClampf(c, -32767.0f, 32767.0f));
}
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
            if (m_itemCount >= m_maxItems)
                return;
            const uint32_t h = CellHash(x, z, m_bucketCount);
            const uint16_t idx = static_cast<uint16_t>(m_itemCount++);
            m_items[idx] = {id, m_buckets[h], static_cast<int16_t>(x), static_cast<int16_t>(z)};
            m_buckets[h] = idx;
        }
    }
}

int nmNeighbourGrid::queryItems(float minx, float minz, float maxx, float maxz, uint16_t* ids, int maxIds,
                                int direction) const
{
    int x0 = CellCoord(minx, m_invX), z0 = CellCoord(minz, m_invZ);
    int x1 = CellCoord(maxx, m_invX), z1 = CellCoord(maxz, m_invZ);
    x0 = std::max(x0, m_bounds[0]);
    z0 = std::max(z0, m_bounds[1]);
    x1 = std::min(x1, m_bounds[2]);
    z1 = std::min(z1, m_bounds[3]);
    int n = 0;
    if (x0 > x1 || z0 > z1)
        return 0;
    if (x0 == x1 && z0 == z1)
    {
        for (uint16_t i = m_buckets[CellHash(x0, z0, m_bucketCount)]; i != 0xFFFF && n < maxIds; i = m_items[i].next)
        {
            if (m_items[i].x == x0 && m_items[i].y == z0)
                ids[n++] = m_items[i].id;
        }
        return n;
    }
    const int zs = (direction & 2) ? z1 : z0, ze = (direction & 2) ? z0 - 1 : z1 + 1, zd = (direction & 2) ? -1 : 1;
    const int xs = (direction & 1) ? x1 : x0, xe = (direction & 1) ? x0 - 1 : x1 + 1, xd = (direction & 1) ? -1 : 1;
    for (int z = zs; z != ze; z += zd)
    {
        for (int x = xs; x != xe; x += xd)
        {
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
            m_items[i] = m_items[--m_count];
            return;
        }
    }
}

// Life cycle --------------------------------------------------------------------------------

void nmAgentCrowd::purge()
{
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
    for (int i = 0; i < m_memberCapacity; ++i)
        m_members[i].corridor.setMesh(mesh);
    nmVset(m_queryExtents, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    setHeightQuery(m_heightQuery);
    return true;
}

void nmAgentCrowd::setHeightQuery(const nmHeightQuery* query)
{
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
    return m_avoidance[i >= 0 && i < 5 ? i : 0];
}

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
        new (&m_members[i]) nmCrowdMember();
        m_members[i].corridor.setMesh(m_mesh);
        m_members[i].active = 0;
        m_members[i].neighbourCount = i + 1 < capacity ? i + 1 : capacity;
        std::memset(&m_traversals[i], 0, sizeof(nmOffMeshTraversal));
        new (&m_filters[i]) nmQueryFilter();
    }
    // The old chain ended at the old capacity, which is now the first new slot.
    m_memberCapacity = capacity;
    for (int i = old; i < capacity; ++i)
        m_members[i].neighbourCount = i + 1;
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
    if (m_freeMember >= m_memberCapacity)
    {
        if (!growMembers(m_memberCapacity == 0 ? 1 : m_memberCapacity * 2))
            return false;
    }
    if (m_navQuery == nullptr || m_mesh == nullptr)
        return false;
    const int idx = m_freeMember;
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
    nmVcopy(m.position, nearest);
    m.topologyTimer = 0;
    m.desiredSpeed = 0;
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
    if (m_traversals[idx].link != 0)
        finishTraversal(idx);
    nmCrowdMember& m = m_members[idx];
    m.active = 0;
    m.hasRequest = 0;
    m.corridor.release();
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
    return index >= 0 && index < m_memberCapacity && m_members[index].active ? &m_members[index] : nullptr;
}

nmCrowdMember* nmAgentCrowd::memberMutable(int index)
{
    return index >= 0 && index < m_memberCapacity && m_members[index].active ? &m_members[index] : nullptr;
}

const nmQueryFilter* nmAgentCrowd::memberFilter(int index) const
{
    return index >= 0 && index < m_memberCapacity ? &m_filters[index] : nullptr;
}

const nmOffMeshTraversal* nmAgentCrowd::traversal(int index) const
{
    return index >= 0 && index < m_memberCapacity ? &m_traversals[index] : nullptr;
}

void nmAgentCrowd::setTraversalLink(int index, nmPolyHandle link)
{
    if (index >= 0 && index < m_memberCapacity)
        m_traversals[index].link = link;
}

void nmAgentCrowd::setAreaCosts(int index, const float* costs, int count)
{
    if (index < 0 || index >= m_memberCapacity)
        return;
    for (int i = 0; i < std::min(count, 32); ++i)
        m_filters[index].areaCost[i] = costs[i];
}

void nmAgentCrowd::stopMember(int index)
{
    if (nmCrowdMember* m = memberMutable(index))
        m->stopped = 1;
}

void nmAgentCrowd::resumeMember(int index)
{
    if (nmCrowdMember* m = memberMutable(index))
        m->stopped = 0;
}

nmMoveRequest* nmAgentCrowd::findRequest(int member)
{
    for (int i = 0; i < m_requestCount; ++i)
    {
        if (m_requests[i].member == member)
            return &m_requests[i];
    }
    return nullptr;
}

void nmAgentCrowd::paramsChanged(int index)
{
    nmCrowdMember& m = m_members[index];
    if (m.cornerCount > 0 || m.corridor.pathCount() > 1 || m.corridor.isPartial())
        m.corridor.stampNow(true);
    if (m.hasRequest)
    {
        if (nmMoveRequest* req = findRequest(index))
        {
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
    if (m->state == MEMBER_IDLE && m_navQuery != nullptr)
    {
        m->corridor.followPosition(pos, m_navQuery, &m_filters[index]);
        m->corridor.reset(m->corridor.firstPoly(), m->corridor.pos());
        nmVcopy(m->position, m->corridor.pos());
        m->cornerCount = 0;
    }
}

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
    m->corridor.setPartial(true);
    if (hadCorners)
    {
        float t, hit[3], normal[3];
        nmPolyHandle path[32];
        int npath = 0;
        m_navQuery->castAlongSurface(ref, nearest, firstCorner, &m_filters[index], &t, hit, normal, path, &npath, 32);
        if (npath == 0)
        {
            nmVcopy(&m->cornerVerts[0], nearest);
            m->cornerFlags[0] = NAV_CORNER_END;
            m->cornerPolys[0] = ref;
        }
        else
        {
            float target[3];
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

void nmAgentCrowd::finishTraversal(int index)
{
    if (index < 0 || index >= m_memberCapacity)
        return;
    nmOffMeshTraversal& tr = m_traversals[index];
    if (tr.link == 0)
        return;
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
    finishTraversal(index);
    m->cornerCount = 0;
    m->hasRequest = 0;
    m->corridor.reset(m->corridor.firstPoly(), m->position);
    m->state = MEMBER_IDLE;
    m->remainingDistance = -1.0f;
    nmVset(m->desiredVelocity, 0, 0, 0);
}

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
        if (!(flags[count - 1] & NAV_CORNER_END))
            return kInfinity;
        float d = 0.0f;
        const float* prev = m->position;
        for (int i = 0; i < count; ++i)
        {
            d += nmVdist(prev, &verts[i * 3]);
            prev = &verts[i * 3];
        }
        return d;
    }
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
        if (m_requestCount >= m_memberCapacity)
            return false;
        req = &m_requests[m_requestCount++];
        std::memset(req, 0, sizeof(*req));
        req->member = index;
    }
    req->state = REQUEST_PENDING;
    req->targetRef = ref;
    nmVcopy(req->targetPos, pos);
    req->queueHandle = 0;
    req->path[0] = ref;
    req->pathCount = 1;
    // An adjustment still pending was for the old target; applied to this one it would move it.
    req->adjustRef = 0;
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
    std::memset(&m_obstacles[slot], 0, sizeof(nmCrowdObstacle));
    m_obstacleActive[slot] = 1;
    m_obstacleCount++;
    *index = slot;
    return true;
}

void nmAgentCrowd::removeObstacle(int* index)
{
    const int idx = *index;
    if (idx >= 0 && idx < m_obstacleCapacity && m_obstacleActive[idx])
    {
        m_obstacleActive[idx] = 0;
        m_obstacleCount--;
    }
    *index = -1;
}

void nmAgentCrowd::setObstaclePosition(int index, const float* pos)
{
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
    return item < m_activeCount ? m_members[m_activeMembers[item]].params.priority : 255;
}

void nmAgentCrowd::memberBounds(const float* p, const float* v, float r, float* bmin, float* bmax) const
{
    bmin[0] = std::min(p[0], p[0] + 2 * v[0]) - r;
    bmax[0] = std::max(p[0], p[0] + 2 * v[0]) + r;
    bmin[1] = std::min(p[2], p[2] + 2 * v[2]) - r;
    bmax[1] = std::max(p[2], p[2] + 2 * v[2]) + r;
}

// Update ------------------------------------------------------------------------------------

void nmAgentCrowd::update(nmContext* context, float dt)
{
    prepareUpdate(context, dt);
    runStages(dt);
}

void nmAgentCrowd::collectBusyLinks()
{
    m_busyLinks.clear();
    for (int i = 0; i < m_activeCount; ++i)
    {
        const nmPolyHandle link = m_traversals[m_activeMembers[i]].link;
        if (link != 0)
            m_busyLinks.insert(link);
    }
}

void nmAgentCrowd::prepareUpdate(nmContext* context, float dt)
{
    m_activeCount = 0;
    for (int i = 0; i < m_memberCapacity; ++i)
    {
        if (m_members[i].active)
            m_activeMembers[m_activeCount++] = i;
    }
    m_activeObstacleCount = 0;
    for (int i = 0; i < m_obstacleCapacity; ++i)
    {
        if (m_obstacleActive[i])
            m_activeObstacles[m_activeObstacleCount++] = i;
    }
    if (m_activeCount == 0 || m_navQuery == nullptr)
        return;
    collectBusyLinks();
    const bool timers = context != nullptr && context->timersEnabled;
    if (timers)
        context->StartTimer(6);
    processMoveRequests();
    optimizeTopologies(dt);
    if (timers)
    {
        context->StopTimer(6);
        context->StartTimer(4);
    }
    buildNeighbourGrid();
    if (timers)
        context->StopTimer(4);
}

void nmAgentCrowd::processMoveRequests()
{
    for (int r = 0; r < m_requestCount; ++r)
    {
        nmMoveRequest& req = m_requests[r];
        nmCrowdMember* m = req.member >= 0 ? memberMutable(req.member) : nullptr;
        if (m == nullptr || !m->hasRequest)
        {
            req.state = REQUEST_NONE;
            continue;
        }
        const nmQueryFilter* filter = &m_filters[req.member];
        if (req.adjustRef != 0)
        {
            if (req.state == REQUEST_ADJUST)
            {
                m->corridor.followTarget(req.adjustPos, m_navQuery, filter);
                req.state = REQUEST_DONE;
            }
            else if (req.pathCount > 0)
            {
                float result[3];
                nmPolyHandle visited[16];
                int nvisited = 0;
                m_navQuery->slideAlongSurface(req.path[req.pathCount - 1], req.targetPos, req.adjustPos, filter, result,
                                              visited, &nvisited, 16);
                req.pathCount = nmJoinVisitedAtEnd(req.path, req.pathCount, 32, visited, nvisited);
                // A failed slide writes no result point.
                if (nvisited > 0)
                    nmVcopy(req.targetPos, result);
            }
            req.adjustRef = 0;
            nmVset(req.adjustPos, 0, 0, 0);
        }
        if (req.state == REQUEST_PENDING)
        {
            const uint32_t handle = m_pathQueue.request(m->corridor.firstPoly(), req.targetRef, m->corridor.pos(),
                                                        req.targetPos, filter, m_recordSnapshots);
            if (handle != 0)
            {
                req.queueHandle = handle;
                const nmPolyHandle first = m->corridor.firstPoly();
                float pos[3];
                nmVcopy(pos, m->position);
                m->corridor.assign(pos, m_navQuery, &first, 1, false);
                req.state = REQUEST_QUEUED;
            }
        }
    }
    m_pathQueue.advance(m_maxPathIterations);
    for (int r = 0; r < m_requestCount; ++r)
    {
        nmMoveRequest& req = m_requests[r];
        if (req.state != REQUEST_QUEUED)
            continue;
        nmCrowdMember* m = req.member >= 0 ? memberMutable(req.member) : nullptr;
        if (m == nullptr)
        {
            req.state = REQUEST_NONE;
            continue;
        }
        const nmResult status = m_pathQueue.status(req.queueHandle);
        if (nmStatusFailed(status))
        {
            m_pathQueue.takeResult(req.queueHandle, m_pathBuffer, &req.pathCount, nullptr, 0);
            req.pathCount = 0;
            req.state = REQUEST_NONE;
            m->corridor.setValid(false);
            continue;
        }
        if (!nmStatusSucceeded(status))
            continue;
        int npath = 0;
        uint32_t stamp = 0;
        const nmResult taken = m_pathQueue.takeResult(req.queueHandle, m_pathBuffer, &npath, &stamp, kPathMax);
        m->corridor.setCheckedStamp(stamp);
        if (req.pathCount >= 2)
            npath = nmJoinVisitedAtEnd(m_pathBuffer, npath, kPathMax, req.path, req.pathCount);
        const int ncorridor = m->corridor.pathCount();
        if (nmStatusSucceeded(taken) && npath > 0 && ncorridor > 0 &&
            m->corridor.lastPoly() == m_pathBuffer[0])
        {
            if (ncorridor - 1 + npath > kPathMax)
                npath = kPathMax + 1 - ncorridor;
            std::memmove(m_pathBuffer + ncorridor - 1, m_pathBuffer, sizeof(nmPolyHandle) * npath);
            std::memcpy(m_pathBuffer, m->corridor.path(), sizeof(nmPolyHandle) * (ncorridor - 1));
            npath += ncorridor - 1;
            float target[3];
            nmVcopy(target, req.targetPos);
            bool ok = true;
            if (m_pathBuffer[npath - 1] != req.targetRef)
                ok = m_navQuery->closestPointOnPolygon(m_pathBuffer[npath - 1], req.targetPos, target) == NAV_SUCCESS;
            if (ok)
            {
                m->corridor.assign(target, m_navQuery, m_pathBuffer, npath, (taken & NAV_PARTIAL_RESULT) != 0);
                m->corridor.setCheckedStamp(stamp);
                req.state = REQUEST_DONE;
                continue;
            }
        }
        req.state = REQUEST_NONE;
    }
    int w = 0;
    for (int r = 0; r < m_requestCount; ++r)
    {
        nmMoveRequest& req = m_requests[r];
        if (req.state == REQUEST_NONE || req.state == REQUEST_DONE)
        {
            if (nmCrowdMember* m = req.member >= 0 ? memberMutable(req.member) : nullptr)
                m->hasRequest = 0;
            continue;
        }
        if (w != r)
            m_requests[w] = req;
        w++;
    }
    m_requestCount = w;
}

void nmAgentCrowd::optimizeTopologies(float dt)
{
    int best = -1;
    float bestTimer = 0.5f;
    for (int i = 0; i < m_activeCount; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        if (m.state != MEMBER_WALKING || m.corridor.pathCount() <= 2)
            continue;
        m.topologyTimer += dt;
        if (m.topologyTimer > bestTimer)
        {
            bestTimer = m.topologyTimer;
            best = m_activeMembers[i];
        }
    }
    if (best >= 0)
    {
        m_members[best].corridor.shortcutSearch(m_navQuery, &m_filters[best]);
        m_members[best].topologyTimer = 0;
    }
}

void nmAgentCrowd::buildNeighbourGrid()
{
    const int n = std::min(m_activeCount, 0xFFFF);
    const int m = std::min(m_activeObstacleCount, 0xFFFF - n);
    float csx = 0.0f, csz = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const nmCrowdMember& mem = m_members[m_activeMembers[i]];
        csx = std::max(csx, 2 * mem.params.radius + 2 * std::fabs(mem.velocity[0]));
        csz = std::max(csz, 2 * mem.params.radius + 2 * std::fabs(mem.velocity[2]));
    }
    for (int j = 0; j < m; ++j)
    {
        const nmCrowdObstacle& ob = m_obstacles[m_activeObstacles[j]];
        csx = std::max(csx, 2 * ob.radius + 2 * std::fabs(ob.velocity[0]));
        csz = std::max(csz, 2 * ob.radius + 2 * std::fabs(ob.velocity[2]));
    }
    m_grid.clear(csx, csz);
    for (int i = 0; i < n; ++i)
    {
        const nmCrowdMember& mem = m_members[m_activeMembers[i]];
        float bmin[2], bmax[2];
        memberBounds(mem.position, mem.velocity, mem.params.radius, bmin, bmax);
        m_grid.addItem(static_cast<uint16_t>(i), bmin[0], bmin[1], bmax[0], bmax[1]);
    }
    for (int j = 0; j < m; ++j)
    {
        const nmCrowdObstacle& ob = m_obstacles[m_activeObstacles[j]];
        float bmin[2], bmax[2];
        memberBounds(ob.position, ob.velocity, ob.radius, bmin, bmax);
        m_grid.addItem(static_cast<uint16_t>(m_activeCount + j), bmin[0], bmin[1], bmax[0], bmax[1]);
    }
}

namespace
{
void* WallsAndCornersJob(void* user)
{
    nmAgentCrowd::Slice* slice = static_cast<nmAgentCrowd::Slice*>(user);
    slice->crowd->updateWalls(*slice);
    slice->crowd->updateCorners(*slice);
    return nullptr;
}
void* SteerJob(void* user)
{
    nmAgentCrowd::Slice* slice = static_cast<nmAgentCrowd::Slice*>(user);
    slice->crowd->steer(*slice);
    return nullptr;
}
void* PlanJob(void* user)
{
    nmAgentCrowd::Slice* slice = static_cast<nmAgentCrowd::Slice*>(user);
    slice->crowd->planVelocities(*slice);
    return nullptr;
}
void* AdvanceJob(void* user)
{
    nmAgentCrowd::Slice* slice = static_cast<nmAgentCrowd::Slice*>(user);
    slice->crowd->advance(*slice);
    return nullptr;
}
void* SettleJob(void* user)
{
    nmAgentCrowd::Slice* slice = static_cast<nmAgentCrowd::Slice*>(user);
    slice->crowd->settleMembers(*slice);
    return nullptr;
}
}

void nmAgentCrowd::runStages(float dt)
{
    if (m_activeCount == 0 || m_navQuery == nullptr)
    {
        m_lastJobCount = 0;
        return;
    }
    const int workers = WorkerCount();
    int jobs = 1;
    if (workers > 0 && m_activeCount >= 50)
        jobs = std::max(1, std::min(std::min(4 * workers + 4, static_cast<int>(kMaxJobs)), m_activeCount / 50));
    int begin = 0;
    for (int k = 0; k < jobs; ++k)
    {
        const int remaining = m_activeCount - begin;
        const int take = remaining / (jobs - k);
        m_slices[k] = {this, begin, begin + take, k, dt};
        begin += take;
    }
    m_lastJobCount = jobs;
    JobScheduler* scheduler = jobs > 1 ? GetJobScheduler() : nullptr;
    auto runStage = [&](JobFunction function) {
        if (scheduler == nullptr)
        {
            for (int k = 0; k < jobs; ++k)
                function(&m_slices[k]);
            return;
        }
        const JobGroupID group = scheduler->BeginGroup(jobs);
        for (int k = 0; k < jobs; ++k)
            scheduler->SubmitJob(group, function, &m_slices[k], nullptr);
        if (group >= 0)
            scheduler->WaitForGroup(group);
    };
    runStage(&WallsAndCornersJob);
    triggerOffMesh();
    runStage(&SteerJob);
    for (int i = 0; i < m_activeCount; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        if (m.braking == 2)
        {
            nmVcopy(m.position, m.corridor.pos());
            nmVset(m.velocity, 0, 0, 0);
            m.braking = 1;
        }
    }
    // Planning reads the neighbours' velocities and positions, which integration writes: every
    // member plans before any member moves, whatever the number of jobs.
    runStage(&PlanJob);
    runStage(&AdvanceJob);
    resolveCollisions();
    animateTraversals(dt);
    runStage(&SettleJob);
}

void nmAgentCrowd::findNeighbours(int item, nmCrowdMember& m)
{
    uint16_t ids[64];
    float bmin[2], bmax[2];
    memberBounds(m.position, m.velocity, m.params.radius, bmin, bmax);
    const int direction = (m.velocity[0] < 0 ? 1 : 0) | (m.velocity[2] < 0 ? 2 : 0);
    const int nids = m_grid.queryItems(bmin[0], bmin[1], bmax[0], bmax[1], ids, 64, direction);
    nmNeighbourEntry kept[64];
    int nkept = 0;
    for (int k = 0; k < nids; ++k)
    {
        const int other = ids[k];
        if (other == item)
            continue;
        if (itemIsMember(other) && itemPriority(other) < m.params.priority)
            continue;
        const float* op = itemPos(other);
        const float oh = itemHeight(other);
        if (op[1] > m.position[1] + m.params.height || op[1] + oh < m.position[1])
            continue;
        const float d = nmVdist2D(m.position, op);
        const float gap = d - itemRadius(other) - m.params.radius;
        float key = 0.0f;
        if (gap > 1e-5f)
        {
            const float* ov = itemVel(other);
            const float rv[3] = {m.velocity[0] - ov[0], 0, m.velocity[2] - ov[2]};
            const float rp[3] = {op[0] - m.position[0], 0, op[2] - m.position[2]};
            key = d * gap / nmVdot2D(rv, rp);
            if (!(key >= 0.0f && key <= 2.0f))
                continue;
        }
        kept[nkept++] = {other, key};
    }
    // The eight smallest keys, ascending.
    for (int i = 1; i < nkept; ++i)
    {
        const nmNeighbourEntry e = kept[i];
        int j = i - 1;
        while (j >= 0 && kept[j].key > e.key)
        {
            kept[j + 1] = kept[j];
            j--;
        }
        kept[j + 1] = e;
    }
    m.neighbourCount = std::min(nkept, static_cast<int>(kMaxNeighbours));
    for (int i = 0; i < m.neighbourCount; ++i)
        m.neighbours[i] = kept[i];
}

void nmAgentCrowd::updateWalls(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        const bool avoids = m.state != MEMBER_OFFMESH && (m.params.updateFlags & MEMBER_AVOID);
        if (!avoids)
        {
            m.neighbourCount = 0;
            continue;
        }
        findNeighbours(i, m);
        const nmPolyCorridor& c = m.corridor;
        if (c.pathCount() == 0 || c.firstPoly() == c.lastPoly() ||
            (m.cornerCount > 0 && (m.cornerFlags[0] & (NAV_CORNER_END | NAV_CORNER_OFFMESH))))
        {
            m.walls.reset();
            continue;
        }
        const float range = m.params.radius + 2.0f * nmVlen(m.velocity);
        if (nmVdist2DSqr(m.walls.centre, m.position) >= (range / 4) * (range / 4) || m.walls.centre[0] == FLT_MAX)
            m.walls.refresh(c.firstPoly(), m.position, range, query, &m_filters[idx]);
    }
}

void nmAgentCrowd::checkPath(nmCrowdMember& m, const nmQueryFilter* filter, const nmNavMeshQuery* query)
{
    nmPolyCorridor& c = m.corridor;
    if (!c.isValid())
        return;
    nmPolyHandle horizon = 0;
    if (m.cornerCount > 0 && m.cornerPolys[0] != 0)
        horizon = m.cornerPolys[0];
    else if (c.pathCount() > 1)
        horizon = c.path()[1];
    else if (c.pathCount() == 1)
        horizon = c.path()[0];
    if (horizon == 0)
        return;
    for (int i = 0; i < c.pathCount(); ++i)
    {
        const nmPolyHandle ref = c.path()[i];
        if (!query->admits(ref, filter))
        {
            c.setValid(false);
            return;
        }
        if (ref == horizon)
        {
            if (i > 0)
                c.setValid(query->mesh()->runtimeLinkExists(c.path()[i - 1], horizon));
            else
                c.setValid(true);
            return;
        }
    }
    c.setValid(true);
}

void nmAgentCrowd::updateCorners(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        const nmQueryFilter* filter = &m_filters[idx];
        if (m.state == MEMBER_WALKING)
        {
            const nmResult status =
                m.corridor.cornersAhead(m.cornerVerts, m.cornerFlags, m.cornerPolys, &m.cornerCount, 3, query);
            if (m.cornerCount == 1)
            {
                if (status & NAV_PARTIAL_RESULT)
                    m.corridor.setValid(false);
                else if (nmVdist2DSqr(&m.cornerVerts[0], m.position) > 1e-4f)
                    m.corridor.shortcutVisible(&m.cornerVerts[0], query, filter);
            }
            else if (m.cornerCount >= 2 && nmVdist2DSqr(&m.cornerVerts[3], m.position) > 1e-4f)
            {
                float t = 0, c = 0;
                uint32_t flags = 0;
                query->castWithCost(m.corridor.firstPoly(), m.position, &m.cornerVerts[3], filter, &t, nullptr, &flags,
                                    &c, nullptr);
                if (t == 1.0f)
                {
                    float t0, c0 = 0, t1, c1 = 0;
                    query->castWithCost(m.corridor.firstPoly(), m.position, &m.cornerVerts[0], filter, &t0, nullptr,
                                        &flags, &c0, nullptr);
                    query->castWithCost(m.cornerPolys[0], &m.cornerVerts[0], &m.cornerVerts[3], filter, &t1, nullptr,
                                        &flags, &c1, nullptr);
                    if (c < c0 + c1)
                        m.corridor.shortcutVisible(&m.cornerVerts[3], query, filter);
                }
            }
        }
        checkPath(m, filter, query);
    }
}

void nmAgentCrowd::triggerOffMesh()
{
    for (int i = 0; i < m_activeCount; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        if (m.state == MEMBER_OFFMESH)
            continue;
        bool near = false;
        if (m.cornerCount > 0 && (m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_OFFMESH))
        {
            const float r = 2.25f * m.params.radius;
            near = nmVdist2DSqr(m.position, &m.cornerVerts[(m.cornerCount - 1) * 3]) < r * r;
        }
        if (!near)
        {
            if (m.state == MEMBER_WAITING)
                m.state = MEMBER_WALKING;
            continue;
        }
        m.state = MEMBER_WAITING;
        const nmPolyHandle link = m.cornerPolys[m.cornerCount - 1];
        if (m_busyLinks.contains(link))
            continue;
        nmOffMeshTraversal& tr = m_traversals[idx];
        if (m.corridor.enterOffMesh(link, tr.startPos, tr.endPos, m_navQuery))
        {
            m_busyLinks.insert(link);
            nmVcopy(tr.initPos, m.position);
            tr.link = link;
            tr.t = 0.0f;
            tr.tmax = nmVdist2D(tr.startPos, tr.endPos);
            m.state = MEMBER_OFFMESH;
            m.cornerCount = 0;
            m.neighbourCount = 0;
        }
        else
            m.corridor.setValid(false);
    }
}

float nmAgentCrowd::distanceToEnd(const nmCrowdMember& m, float cap) const
{
    float d;
    if (m.cornerCount > 0)
    {
        if (!(m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_END))
            return cap;
        d = nmVdist2D(m.position, &m.cornerVerts[(m.cornerCount - 1) * 3]);
    }
    else
        d = nmVdist2D(m.position, m.corridor.target());
    return std::min(d, cap);
}

void nmAgentCrowd::steer(const Slice& slice)
{
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        m.braking = 0;
        if (m.state == MEMBER_IDLE || m.state == MEMBER_OFFMESH)
        {
            m.desiredSpeed = 0;
            nmVset(m.desiredVelocity, 0, 0, 0);
            continue;
        }
        float dir[3] = {0, 0, 0};
        if (m.state == MEMBER_WALKING)
        {
            const float* towards = nullptr;
            if (m.cornerCount > 0)
                towards = &m.cornerVerts[0];
            else if (m.corridor.pathCount() > 0)
                towards = m.corridor.target();
            if (towards != nullptr)
            {
                dir[0] = towards[0] - m.position[0];
                dir[2] = towards[2] - m.position[2];
                const float len = Len2D(dir);
                if (len > 0.0f)
                {
                    dir[0] /= len;
                    dir[2] /= len;
                }
            }
        }
        m.desiredSpeed = (m.stopped || m.state == MEMBER_WAITING) ? 0.0f : m.params.maxSpeed;
        if (m.params.updateFlags & MEMBER_AUTO_BRAKE)
        {
            const float b = 2.0f * m.params.radius;
            const float e = distanceToEnd(m, b);
            const float s = nmVlen(m.velocity);
            const float step = s * slice.dt;
            if ((e < step + 1e-4f && e < b) || (b < step && step > distanceToEnd(m, step)))
            {
                // The snap onto the end is applied after the stage: other members' separation
                // reads this member's position and velocity meanwhile.
                m.desiredSpeed = 0;
                m.corridor.collapseToEnd();
                m.walls.reset();
                m.braking = 2;
            }
            else if (b > e && e * m.params.maxSpeed < b * s)
            {
                m.desiredSpeed = s - s * s * slice.dt / (2.0f * e);
                m.walls.reset();
                m.braking = 1;
            }
        }
        nmVset(m.desiredVelocity, dir[0] * m.desiredSpeed, 0, dir[2] * m.desiredSpeed);

        const float r = 2.5f * m.params.radius;
        float sum[3] = {0, 0, 0};
        float count = 0.0f;
        for (int k = 0; k < m.neighbourCount; ++k)
        {
            const int other = m.neighbours[k].index;
            if (!itemIsMember(other))
                continue;
            const float* op = itemPos(other);
            const float diff[3] = {m.position[0] - op[0], 0, m.position[2] - op[2]};
            const float d2 = diff[0] * diff[0] + diff[2] * diff[2];
            if (d2 < 1e-5f || d2 > r * r)
                continue;
            const float dist = std::sqrt(d2);
            const float f = itemPriority(other) > m.params.priority ? 2.0f : 1.0f;
            const float w = (1.0f - (dist / r) * (dist / r)) * 0.7f * f / dist;
            sum[0] += diff[0] * w;
            sum[2] += diff[2] * w;
            count += 1.0f;
        }
        if (count > 1e-4f)
        {
            m.desiredVelocity[0] += sum[0] / count;
            m.desiredVelocity[2] += sum[2] / count;
            const float sp2 = nmVlenSqr(m.desiredVelocity);
            const float ds2 = m.desiredSpeed * m.desiredSpeed;
            if (sp2 > ds2 && sp2 > 0.0f)
                nmVscale(m.desiredVelocity, m.desiredVelocity, ds2 / sp2);
        }
    }
}

void nmAgentCrowd::planVelocities(const Slice& slice)
{
    nmVelocitySampler* sampler = m_samplers[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        if (m.state == MEMBER_OFFMESH)
            continue;
        if (!(m.params.updateFlags & MEMBER_AVOID))
        {
            nmVcopy(m.newVelocity, m.desiredVelocity);
            continue;
        }
        sampler->clear();
        for (int k = 0; k < m.neighbourCount; ++k)
        {
            const int other = m.neighbours[k].index;
            if (itemIsMember(other))
            {
                const nmCrowdMember& o = m_members[m_activeMembers[other]];
                const float w = o.params.priority > m.params.priority ? 1.0f : 0.5f;
                sampler->addCircle(o.position, o.velocity, o.desiredVelocity, o.params.radius, w);
            }
            else
            {
                const nmCrowdObstacle& o = m_obstacles[m_activeObstacles[other - m_activeCount]];
                sampler->addCircle(o.position, o.velocity, o.velocity, o.radius, 1.0f);
            }
        }
        for (int k = 0; k < m.walls.count; ++k)
        {
            const float* p = m.walls.segments[k].p;
            const float* q = m.walls.segments[k].q;
            if ((p[2] - m.position[2]) * (q[0] - m.position[0]) - (p[0] - m.position[0]) * (q[2] - m.position[2]) >= 0.0f)
                sampler->addSegment(p, q);
        }
        sampler->sampleAdaptive(m.position, m.velocity, m.desiredVelocity, avoidanceParams(m.params.avoidanceType),
                                m.params.radius, m.desiredSpeed, m.newVelocity);
    }
}

void nmAgentCrowd::advance(const Slice& slice)
{
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        nmVcopy(m.actualVelocity, m.position);
        if (m.state == MEMBER_OFFMESH)
            continue;
        nmVmad(m.position, m.position, m.velocity, slice.dt);
        const float maxDelta = m.params.maxAcceleration * slice.dt;
        if (m.braking)
        {
            if (nmVlenSqr(m.desiredVelocity) > nmVlenSqr(m.velocity))
            {
                float dv[3];
                nmVsub(dv, m.desiredVelocity, m.velocity);
                const float len = nmVlen(dv);
                if (len > maxDelta && len > 0.0f)
                    nmVscale(dv, dv, maxDelta / len);
                nmVadd(m.velocity, m.velocity, dv);
            }
            else
                nmVcopy(m.velocity, m.desiredVelocity);
            nmVcopy(m.desiredVelocity, m.velocity);
            nmVcopy(m.newVelocity, m.velocity);
        }
        else
        {
            float dv[3];
            nmVsub(dv, m.newVelocity, m.velocity);
            const float len = nmVlen(dv);
            if (len <= maxDelta)
                nmVcopy(m.velocity, m.newVelocity);
            else
                nmVmad(m.velocity, m.velocity, dv, maxDelta / len);
        }
    }
}

void nmAgentCrowd::resolveCollisions()
{
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int i = 0; i < m_activeCount; ++i)
        {
            nmCrowdMember& m = m_members[m_activeMembers[i]];
            nmVset(m.displacement, 0, 0, 0);
            if (m.state == MEMBER_OFFMESH)
                continue;
            float count = 0.0f;
            for (int k = 0; k < m.neighbourCount; ++k)
            {
                const int other = m.neighbours[k].index;
                const float* op = itemPos(other);
                const float R = m.params.radius + itemRadius(other);
                float diff[3] = {m.position[0] - op[0], 0, m.position[2] - op[2]};
                const float d2 = diff[0] * diff[0] + diff[2] * diff[2];
                if (d2 > R * R)
                    continue;
                const float dist = std::sqrt(d2);
                float w;
                if (dist < 1e-4f)
                {
                    if (other < i)
                        nmVset(diff, -m.desiredVelocity[2], 0, m.desiredVelocity[0]);
                    else
                        nmVset(diff, m.desiredVelocity[2], 0, -m.desiredVelocity[0]);
                    w = 0.01f;
                }
                else
                {
                    const int op2 = itemPriority(other);
                    const float f = op2 == m.params.priority ? 0.5f : (op2 > m.params.priority ? 1.0f : 0.0f);
                    w = (R - dist) * f * 0.7f / dist;
                }
                nmVmad(m.displacement, m.displacement, diff, w);
                count += 1.0f;
            }
            if (count > 1e-4f)
                nmVscale(m.displacement, m.displacement, 1.0f / count);
        }
        for (int i = 0; i < m_activeCount; ++i)
        {
            nmCrowdMember& m = m_members[m_activeMembers[i]];
            if (m.state == MEMBER_OFFMESH)
                continue;
            nmVadd(m.position, m.position, m.displacement);
        }
    }
}

void nmAgentCrowd::animateTraversals(float dt)
{
    for (int i = 0; i < m_activeCount; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        nmOffMeshTraversal& tr = m_traversals[idx];
        if (m.stopped || tr.link == 0 || !(m.params.updateFlags & MEMBER_TRAVERSE_OFFMESH))
            continue;
        tr.t += 2.0f * m.params.maxSpeed * dt;
        const float t = tr.t;
        const float tmax = tr.tmax;
        const float startCopy[3] = {tr.startPos[0], tr.startPos[1], tr.startPos[2]};
        const float endCopy[3] = {tr.endPos[0], tr.endPos[1], tr.endPos[2]};
        const float initCopy[3] = {tr.initPos[0], tr.initPos[1], tr.initPos[2]};
        if (t > tmax)
            finishTraversal(idx);
        const float ta = std::min(2.25f * m.params.radius, 0.15f * tmax);
        float dir[3];
        if (t < ta)
        {
            nmVlerp(m.position, initCopy, startCopy, ta > 0.0f ? t / ta : 1.0f);
            nmVsub(dir, startCopy, initCopy);
        }
        else
        {
            const float span = tmax - ta;
            nmVlerp(m.position, startCopy, endCopy, span > 0.0f ? (t - ta) / span : 1.0f);
            nmVsub(dir, endCopy, startCopy);
        }
        dir[1] = 0.0f;
        const float len = Len2D(dir);
        if (len > 0.0f)
            nmVscale(dir, dir, 1.0f / len);
        nmVset(m.velocity, dir[0] * m.params.maxSpeed, 0, dir[2] * m.params.maxSpeed);
    }
}

float nmAgentCrowd::pathDistance(const nmCrowdMember& m) const
{
    if (m.cornerCount > 0)
    {
        if (!(m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_END))
            return kInfinity;
        float d = 0.0f;
        const float* prev = m.position;
        for (int i = 0; i < m.cornerCount; ++i)
        {
            d += nmVdist(prev, &m.cornerVerts[i * 3]);
            prev = &m.cornerVerts[i * 3];
        }
        return d;
    }
    if (m.corridor.pathCount() == 1)
        return nmVdist(m.position, m.corridor.target());
    return kInfinity;
}

void nmAgentCrowd::settleMembers(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    const float invDt = slice.dt > 0.0f ? 1.0f / slice.dt : 0.0f;
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        float moved[3];
        nmVsub(moved, m.position, m.actualVelocity);
        nmVscale(m.actualVelocity, moved, invDt);
    }
    for (int i = slice.begin; i < slice.end; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        if (m.state == MEMBER_OFFMESH)
        {
            m.remainingDistance = kInfinity;
            continue;
        }
        m.corridor.followPosition(m.position, query, &m_filters[idx]);
        nmVcopy(m.position, m.corridor.pos());
        m.corridor.cornersAhead(m.cornerVerts, m.cornerFlags, m.cornerPolys, &m.cornerCount, 4, query);
        m.remainingDistance = pathDistance(m);
    }
}
