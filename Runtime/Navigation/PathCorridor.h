/*
 * Declares the corridor a crowd member steers by and the queue that hands out searched paths. A
 * corridor keeps its position, its target and a polygon array with a count and a capacity; its
 * path runs from firstPoly() to lastPoly(), and the follow and shortcut methods take the query and
 * filter from the caller on each call. The queue works by handle: request() returns one, advance()
 * is given the iteration budget, and status() and takeResult() look the search up by that handle.
 */
#pragma once
// The path corridor each crowd member follows (the polygons from its position to its target,
// kept short and valid cheaply every frame) and the queue that spreads full path searches
// over frames within an iteration budget.
#include "Runtime/Navigation/NavMeshQuery.h"

int nmJoinVisitedAtStart(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited);
int nmJoinVisitedAtEnd(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited);
int nmJoinShortcutAtStart(nmPolyHandle* path, int npath, int maxPath, const nmPolyHandle* visited, int nvisited);

class nmPolyCorridor
{
public:
    bool init(const nmNavMesh* mesh, int maxPath);
    void release();
    void clear();
    void reset(nmPolyHandle ref, const float* pos);
    void assign(const float* target, const nmNavMeshQuery* query, const nmPolyHandle* path, int count, bool partial);
    void collapseToEnd();
    void followPosition(const float* npos, const nmNavMeshQuery* query, const nmQueryFilter* filter);
    void followTarget(const float* npos, const nmNavMeshQuery* query, const nmQueryFilter* filter);
    nmResult cornersAhead(float* cornerVerts, uint8_t* cornerFlags, nmPolyHandle* cornerPolys, int* count,
                          int maxCorners, const nmNavMeshQuery* query) const;
    void shortcutVisible(const float* next, const nmNavMeshQuery* query, const nmQueryFilter* filter);
    bool shortcutSearch(nmNavMeshQuery* query, const nmQueryFilter* filter);
    bool enterOffMesh(nmPolyHandle link, float* startPos, float* endPos, const nmNavMeshQuery* query);
    // Bit 0 of m_flags holds validity and bit 1 the partial mark, and each setter leaves the other
    // bit alone: with flags 3, setValid(false) gives 2.
    void setValid(bool v) { m_flags = v ? (m_flags | 1) : (m_flags & ~1); }
    void setPartial(bool v) { m_flags = v ? (m_flags | 2) : (m_flags & ~2); }
    bool isValid() const { return (m_flags & 1) != 0; }
    bool isPartial() const { return (m_flags & 2) != 0; }
    bool isStale() const;
    void stampNow(bool force);
    void setCheckedStamp(uint32_t stamp) { m_checkedStamp = stamp; }
    void setMesh(const nmNavMesh* mesh) { m_mesh = mesh; }

    const float* pos() const { return m_pos; }
    const float* target() const { return m_target; }
    // An empty corridor yields 0 here and in lastPoly(), so a caller must be ready for a zero
    // handle.
    nmPolyHandle firstPoly() const { return m_npath > 0 ? m_path[0] : 0; }
    nmPolyHandle lastPoly() const { return m_npath > 0 ? m_path[m_npath - 1] : 0; }
    const nmPolyHandle* path() const { return m_path; }
    int pathCount() const { return m_npath; }
    int maxPath() const { return m_maxPath; }
    uint8_t flags() const { return m_flags; }
    // Direct access for a caller that fills the path itself; setPathCount() must follow with a
    // count from 0 to maxPath(), because it stores the number unchecked.
    nmPolyHandle* pathBuffer() { return m_path; }
    void setPathCount(int n) { m_npath = n; }
    void setPos(const float* p) { nmVcopy(m_pos, p); }
    void setTarget(const float* p) { nmVcopy(m_target, p); }

private:
    float m_pos[3] = {0, 0, 0};
    float m_target[3] = {0, 0, 0};
    const nmNavMesh* m_mesh = nullptr;
    nmPolyHandle* m_path = nullptr;
    int m_npath = 0;
    int m_maxPath = 0;
    uint8_t m_flags = 0;
    uint32_t m_checkedStamp = 0;
};

struct nmSearchSnapshot;

class nmPathRequestQueue
{
public:
    static const int kQueueSize = 8;
    nmPathRequestQueue() = default;
    ~nmPathRequestQueue() { purge(); }
    // m_query is a raw pointer and the destructor purges, so a copied queue would leave two
    // objects cleaning up the same query.
    nmPathRequestQueue(const nmPathRequestQueue&) = delete;
    nmPathRequestQueue& operator=(const nmPathRequestQueue&) = delete;

    bool init(int maxPathSize, int maxSearchNodes, const nmNavMesh* mesh);
    void purge();
    uint32_t request(nmPolyHandle startRef, nmPolyHandle endRef, const float* startPos, const float* endPos,
                     const nmQueryFilter* filter, bool recordSnapshot);
    void advance(int maxIterations);
    nmResult status(uint32_t handle) const;
    nmResult takeResult(uint32_t handle, nmPolyHandle* path, int* pathCount, uint32_t* stamp, int maxPath);
    void forgetStamp(uint32_t handle);
    nmNavMeshQuery* query() { return m_query; }
    const nmNavMesh* mesh() const { return m_mesh; }
    int queueHead() const { return m_queueHead; }

private:
    struct Item
    {
        uint32_t handle;
        float startPos[3], endPos[3];
        nmPolyHandle startRef, endRef;
        nmPolyHandle* path;
        int pathCount;
        nmResult status;
        int keepAlive;
        uint32_t stamp;
        nmQueryFilter filter;
        int recordSnapshot;
    };
    Item m_items[kQueueSize] = {};
    // Starts at 1 while unused slots are zero-initialised with handle 0, so the first handle
    // cannot match an empty slot.
    uint32_t m_nextHandle = 1;
    int m_maxPathSize = 0;
    int m_queueHead = 0;
    nmNavMeshQuery* m_query = nullptr;
    const nmNavMesh* m_mesh = nullptr;
};
