/*
 * Declares the state a crowd keeps for its members, move requests, off-mesh crossings and
 * obstacles, and the class that drives them. Outside code adds members and obstacles by index,
 * asks for moves, then calls update() with a time step. Stages that take a Slice get a begin, an
 * end and a job number, while triggerOffMesh(), resolveCollisions() and animateTraversals() take
 * none and so address the crowd as a whole. The neighbour grid has to be cleared, then filled,
 * then queried. Members and obstacles share one item numbering, with the active members first.
 */
#pragma once
// nmAgentCrowd: moves many members over one navigation mesh at once. Members follow path
// corridors, get full paths from the request queue, see their neighbours through a hashed
// grid, keep a cache of nearby walls, steer, plan velocities with the sampler, push each
// other apart and cross off-mesh connections. The per-member stages run on job workers.
#include "Runtime/Navigation/ObstacleAvoidance.h"
#include "Runtime/Navigation/PathCorridor.h"

// Single bits, so they combine in one byte: MEMBER_AVOID | MEMBER_AUTO_BRAKE is 1 | 4 = 5. A new
// flag needs the next free bit, 8.
enum : uint8_t
{
    MEMBER_AVOID = 1,
    MEMBER_TRAVERSE_OFFMESH = 2,
    MEMBER_AUTO_BRAKE = 4,
};

// Consecutive values, not bits, so compare them with ==. A mask test for MEMBER_WALKING (1) would
// also accept MEMBER_WAITING (3).
enum : uint8_t
{
    MEMBER_IDLE = 0,
    MEMBER_WALKING = 1,
    MEMBER_OFFMESH = 2,
    MEMBER_WAITING = 3,
};

// Exclusive values again. REQUEST_NONE is 0, so a zeroed state byte reads as no request.
enum : uint8_t
{
    REQUEST_NONE = 0,
    REQUEST_DONE = 1,
    REQUEST_PENDING = 2,
    REQUEST_QUEUED = 3,
    REQUEST_ADJUST = 4,
};

struct nmMemberParams
{
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    int32_t priority = 49;
    uint8_t updateFlags = 0;
    uint8_t avoidanceType = 0;
    uint32_t includeFlags = 0xFFFFFFFFu;
};

// The first count segments are sorted nearest first, so a reader can stop at the first one that is
// too far away. Slots from count onwards hold leftovers.
struct nmWallCache
{
    struct Segment
    {
        float p[3], q[3];
        // Squared 2D distance from centre: a wall 3 units away is stored as 9. Compare it with
        // squared ranges only.
        float distance;
    };
    float centre[3];
    Segment segments[8];
    // Has no initial value, so reset() or refresh() must run before it is read.
    int count;

    void reset();
    void refresh(nmPolyHandle ref, const float* position, float range, const nmNavMeshQuery* query,
                 const nmQueryFilter* filter);
    // segment points to six floats, one end point after the other. distance must be squared like
    // the stored ones, or the order breaks.
    void insertSegment(const float* segment, float distance);
};

struct nmNeighbourEntry
{
    int32_t index;
    float key;
};

// params brings its own defaults, but the plain arrays and scalars here have none and must be
// filled before they are read.
struct nmCrowdMember
{
    nmPolyCorridor corridor;
    nmWallCache walls;
    nmMemberParams params;
    // Same size as nmAgentCrowd::kMaxNeighbours, but written as a separate literal, so change both
    // together.
    nmNeighbourEntry neighbours[8];
    int32_t neighbourCount;
    nmPolyHandle cornerPolys[4];
    // Three floats per corner, so corner 2 starts at index 6. cornerPolys and cornerFlags have
    // room for the same four corners.
    float cornerVerts[4 * 3];
    uint8_t cornerFlags[4];
    int32_t cornerCount;
    float position[3];
    float displacement[3];
    float desiredVelocity[3];
    float velocity[3];
    float newVelocity[3];
    float actualVelocity[3];
    float remainingDistance;
    float topologyTimer;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t hasRequest;
};

struct nmMoveRequest
{
    uint8_t state;
    int32_t member;
    nmPolyHandle targetRef;
    float targetPos[3];
    uint32_t queueHandle;
    nmPolyHandle adjustRef;
    float adjustPos[3];
    // Room for 32 handles, against 256 in nmAgentCrowd::kPathMax, so a longer path has to be cut
    // before it is stored here.
    nmPolyHandle path[32];
    int32_t pathCount;
};

struct nmOffMeshTraversal
{
    float initPos[3];
    float startPos[3];
    float endPos[3];
    nmPolyHandle link;
    float t;
    float tmax;
};

struct nmCrowdObstacle
{
    float position[3];
    float velocity[3];
    float radius;
    float height;
};

// Hash grid with chained buckets, where an item gets one entry for each cell its box touches.
// Entries come from a fixed pool and link by index, so emptying the grid frees nothing.
class nmNeighbourGrid
{
public:
    ~nmNeighbourGrid();
    bool init(int maxItems);
    void clear(float cellSizeX, float cellSizeZ);
    void addItem(uint16_t id, float minx, float minz, float maxx, float maxz);
    int queryItems(float minx, float minz, float maxx, float maxz, uint16_t* ids, int maxIds, int direction) const;
    // Counts pool entries, not ids: one id whose box covers 2 by 3 cells adds 6.
    int itemCount() const { return m_itemCount; }

private:
    struct Item
    {
        uint16_t id;
        // Index in m_items of the next entry in the same bucket, or 0xFFFF at the end of the
        // chain.
        uint16_t next;
        // The cell of this entry, with the z cell held in y. Kept because different cells can hash
        // to one bucket.
        int16_t x, y;
    };
    float m_invX = 1.0f, m_invZ = 1.0f;
    Item* m_items = nullptr;
    int m_itemCount = 0;
    int m_maxItems = 0;
    uint16_t* m_buckets = nullptr;
    int m_bucketCount = 0;
    // Cells in use, as min x, min z, max x, max z. The start values are inverted and lie outside
    // the 16-bit cell range, so the first item replaces them.
    int m_bounds[4] = {0xFFFF, 0xFFFF, -0xFFFF, -0xFFFF};
};

// Unordered set in a flat array with linear search, so the cost of a lookup grows with the count.
// Only reserve() allocates.
class nmHandleSet
{
public:
    ~nmHandleSet() { nmFreeNav(m_items); }
    bool reserve(int capacity);
    // Keeps the allocation, so refilling the set up to its capacity needs no new memory.
    void clear() { m_count = 0; }
    bool contains(nmPolyHandle h) const;
    void insert(nmPolyHandle h);
    void erase(nmPolyHandle h);
    int count() const { return m_count; }

private:
    nmPolyHandle* m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

// The profiler context the crowd update brackets its phases with.
class nmContext
{
public:
    virtual ~nmContext() {}
    // Common ABIs give virtual functions their table slots in declaration order, so moving or
    // removing one shifts those after it.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void StartTimer(int) {}
    virtual void StopTimer(int) {}
    virtual float GetTimerTotal(int) const { return -1.0f; }
    bool enabled = true;
    bool timersEnabled = true;
};

class nmAgentCrowd
{
public:
    // Sizes m_jobQueries, m_samplers and m_slices alike, so a job number that indexes them must
    // stay below 16.
    static constexpr int kMaxJobs = 16;
    static constexpr int kMaxNeighbours = 8;
    static constexpr int kPathMax = 256;

    nmAgentCrowd() = default;
    ~nmAgentCrowd() { purge(); }
    // The crowd holds raw pointers and its destructor calls purge(), so a member-wise copy would
    // leave two crowds owning the same memory.
    nmAgentCrowd(const nmAgentCrowd&) = delete;
    nmAgentCrowd& operator=(const nmAgentCrowd&) = delete;

    bool init(int memberCapacity, int maxPathIterations);
    bool attachMesh(const nmNavMesh* mesh, float maxAgentRadius);
    void setHeightQuery(const nmHeightQuery* query);
    void purge();
    void setAvoidanceParams(int i, const nmAvoidanceParams& params);
    const nmAvoidanceParams& avoidanceParams(int i) const;

    bool addMember(const float* pos, const nmMemberParams& params, int* index);
    void removeMember(int* index);
    void updateMemberParams(int index, const nmMemberParams& params);
    void placeMember(int index, const float* pos);
    bool warpMember(int index);
    const nmCrowdMember* member(int index) const;
    nmCrowdMember* memberMutable(int index);
    const nmQueryFilter* memberFilter(int index) const;
    const nmOffMeshTraversal* traversal(int index) const;
    void setTraversalLink(int index, nmPolyHandle link);
    void setAreaCosts(int index, const float* costs, int count);
    void stopMember(int index);
    void resumeMember(int index);
    float remainingDistance(int index) const;
    void finishTraversal(int index);
    void resetMove(int index);
    int memberCapacity() const { return m_memberCapacity; }

    bool requestMove(int index, nmPolyHandle ref, const float* pos);
    bool adjustMoveTarget(int index, nmPolyHandle ref, const float* pos);

    bool addObstacle(int* index);
    void removeObstacle(int* index);
    void setObstaclePosition(int index, const float* pos);
    void setObstacleVelocity(int index, const float* vel);
    void setObstacleShape(int index, float radius, float height);
    int obstacleCount() const { return m_obstacleCount; }

    void update(nmContext* context, float dt);

    const nmNavMeshQuery* navQuery() const { return m_navQuery; }
    nmNavMeshQuery* navQuery() { return m_navQuery; }
    const float* queryExtents() const { return m_queryExtents; }
    int requestCount() const { return m_requestCount; }
    int lastJobCount() const { return m_lastJobCount; }
    const nmPathRequestQueue& pathQueue() const { return m_pathQueue; }

    // Stages and their parts (public for the job bodies and tests).
    struct Slice
    {
        nmAgentCrowd* crowd;
        int begin, end;
        int job;
        float dt;
    };
    void updateWalls(const Slice& slice);
    void updateCorners(const Slice& slice);
    void triggerOffMesh();
    void steer(const Slice& slice);
    void planVelocities(const Slice& slice);
    void advance(const Slice& slice);
    void resolveCollisions();
    void animateTraversals(float dt);
    void settleMembers(const Slice& slice);

private:
    bool growMembers(int capacity);
    bool growObstacles(int capacity);
    void paramsChanged(int index);
    void prepareUpdate(nmContext* context, float dt);
    void runStages(float dt);
    void processMoveRequests();
    void optimizeTopologies(float dt);
    void buildNeighbourGrid();
    void collectBusyLinks();
    void findNeighbours(int item, nmCrowdMember& m);
    void checkPath(nmCrowdMember& m, const nmQueryFilter* filter, const nmNavMeshQuery* query);
    float distanceToEnd(const nmCrowdMember& m, float cap) const;
    float pathDistance(const nmCrowdMember& m) const;
    nmMoveRequest* findRequest(int member);
    void memberBounds(const float* p, const float* v, float r, float* bmin, float* bmax) const;

    const float* itemPos(int item) const;
    const float* itemVel(int item) const;
    float itemRadius(int item) const;
    float itemHeight(int item) const;
    int itemPriority(int item) const;
    // With m_activeCount at 3, items 0 to 2 are members and item 3 is not. The item must not be
    // negative, as that would pass too.
    bool itemIsMember(int item) const { return item < m_activeCount; }

    int m_memberCapacity = 0;
    int m_freeMember = 0;
    int m_maxPathIterations = 0;
    nmCrowdMember* m_members = nullptr;
    nmOffMeshTraversal* m_traversals = nullptr;
    nmQueryFilter* m_filters = nullptr;
    nmPathRequestQueue m_pathQueue;
    // Five sets, so an index into them runs from 0 to 4.
    nmAvoidanceParams m_avoidance[5];
    nmNeighbourGrid m_grid;
    nmPolyHandle* m_pathBuffer = nullptr;
    nmHandleSet m_busyLinks;
    int* m_activeMembers = nullptr;
    int m_activeCount = 0;
    int* m_activeObstacles = nullptr;
    int m_activeObstacleCount = 0;
    int m_obstacleCapacity = 0;
    int m_obstacleCount = 0;
    uint8_t* m_obstacleActive = nullptr;
    nmCrowdObstacle* m_obstacles = nullptr;
    bool m_recordSnapshots = false;
    float m_queryExtents[3] = {0, 0, 0};
    nmMoveRequest* m_requests = nullptr;
    int m_requestCount = 0;
    nmNavMeshQuery* m_navQuery = nullptr;
    nmNavMeshQuery* m_jobQueries[kMaxJobs] = {};
    nmVelocitySampler* m_samplers[kMaxJobs] = {};
    Slice m_slices[kMaxJobs] = {};
    int m_lastJobCount = 0;
    const nmHeightQuery* m_heightQuery = nullptr;
    const nmNavMesh* m_mesh = nullptr;
};

// Number of job workers the crowd may use; tests set it to compare 0 and N workers.
void nmSetCrowdWorkerOverride(int workers);
