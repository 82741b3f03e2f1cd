// The crowd update: its preparation, move requests planned against the mesh, topology
// optimisation, the neighbour grid, and the stages run as jobs over slices of members.
#include <cfloat>
#include <cstring>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Navigation/Crowd.h"

namespace
{
// A negative value asks the scheduler for its worker count; 0 makes runStages use a single job.
int g_WorkerOverride = -1;

int WorkerCount()
{
    if (g_WorkerOverride >= 0)
        return g_WorkerOverride;
    JobScheduler* scheduler = GetJobScheduler();
    return scheduler != nullptr ? scheduler->GetWorkerCount() : 0;
}
}

void nmSetCrowdWorkerOverride(int workers)
{
    g_WorkerOverride = workers;
}

// Update ------------------------------------------------------------------------------------

void nmAgentCrowd::update(nmContext* context, float dt)
{
    prepareUpdate(context, dt);
    runStages(dt);
}

// Rebuilds the set of occupied links from the traversals in progress, so a link becomes free in
// the first update after its traversal record is cleared. triggerOffMesh adds to the set later in
// the same update.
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

// Packs the active slots into dense lists in ascending slot order. Positions in these lists are
// the item numbers of the grid and the units that slices divide, so they hold for this update
// alone. Requests come before the grid and the stages, which then work with the new corridors.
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

// Carries requests through in three passes: submit or adjust, collect finished searches, then drop
// what is settled. The path queue advances between the first two, so a short search can be
// submitted and applied in one update.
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
                // The target moved while its path is still being searched. It slides along the
                // surface, and the polygons it crosses are joined to the request's path, which is
                // later appended to the search result.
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
            // Handle 0 means the queue did not take the request; it stays pending and is submitted
            // again at the next update.
            if (handle != 0)
            {
                req.queueHandle = handle;
                const nmPolyHandle first = m->corridor.firstPoly();
                float pos[3];
                nmVcopy(pos, m->position);
                // The corridor shrinks to the polygon the search starts from, with the member's
                // own position as target. That polygon is where the result is joined on later.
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
        // The result can be joined only if it begins with the polygon the corridor ends with.
        // Otherwise the request ends and the corridor stays as it is.
        if (nmStatusSucceeded(taken) && npath > 0 && ncorridor > 0 &&
            m->corridor.lastPoly() == m_pathBuffer[0])
        {
            // The shared polygon counts once, so the joined length is ncorridor - 1 + npath; the
            // tail is cut to fit the buffer.
            if (ncorridor - 1 + npath > kPathMax)
                npath = kPathMax + 1 - ncorridor;
            // The result moves up before the corridor's head is copied in front, or the head would
            // overwrite it. A corridor A B C and a result C D E become A B C D E.
            std::memmove(m_pathBuffer + ncorridor - 1, m_pathBuffer, sizeof(nmPolyHandle) * npath);
            std::memcpy(m_pathBuffer, m->corridor.path(), sizeof(nmPolyHandle) * (ncorridor - 1));
            npath += ncorridor - 1;
            float target[3];
            nmVcopy(target, req.targetPos);
            bool ok = true;
            // A path that stops short of the requested polygon gets the nearest point on its last
            // polygon as target.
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
        // Open requests close up over the gaps in their old order, so earlier requests are still
        // served first.
        if (w != r)
            m_requests[w] = req;
        w++;
    }
    m_requestCount = w;
}

// Runs the shortcut search for at most one member per update, the one that has waited longest
// beyond half a second; with timers at 0.6, 0.9 and 0.7 it is the second. Timers stand still for
// members that are not walking or have two polygons or fewer.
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

// Sizes the cells for the largest item, its diameter plus twice its speed on each axis, then
// enters members and obstacles. Item numbers are 16-bit, so members come first and obstacles get
// what is left of the range.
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
        // Offset by m_activeCount, as planVelocities subtracts it again to find the obstacle.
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

// Splits the active members into slices and runs the stages in order, each finished for all slices
// before the next begins. Link entry, snapping to the end, collisions and traversals run on the
// calling thread between them because they touch shared data or depend on all members.
void nmAgentCrowd::runStages(float dt)
{
    if (m_activeCount == 0 || m_navQuery == nullptr)
    {
        m_lastJobCount = 0;
        return;
    }
    const int workers = WorkerCount();
    int jobs = 1;
    // Each job gets at least 50 members: 400 members and 3 workers allow min(16, 8) = 8 jobs,
    // unless kMaxJobs is lower. With fewer than 50 members, or no workers, one job does it all.
    if (workers > 0 && m_activeCount >= 50)
        jobs = std::max(1, std::min(std::min(4 * workers + 4, static_cast<int>(kMaxJobs)), m_activeCount / 50));
    int begin = 0;
    for (int k = 0; k < jobs; ++k)
    {
        const int remaining = m_activeCount - begin;
        // Dividing what remains by the jobs left spreads the remainder and leaves no member over:
        // 103 members in 2 jobs give 51 and 52.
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
        // A job the scheduler refuses runs here at once, so no slice is skipped. Waiting for the
        // group below is what separates one stage from the next.
        for (int k = 0; k < jobs; ++k)
            if (!scheduler->SubmitJob(group, function, &m_slices[k], nullptr))
                function(&m_slices[k]);
        if (group >= 0)
            scheduler->WaitForGroup(group);
    };
    runStage(&WallsAndCornersJob);
    triggerOffMesh();
    runStage(&SteerJob);
    for (int i = 0; i < m_activeCount; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        // Applies the stops that steer decided on. Setting braking to 1 sends the member through
        // the braking branch of advance, where its desired speed of 0 keeps it in place.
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
