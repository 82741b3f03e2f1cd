/*
 * Runs whole crowds on small floors, mostly through CrowdWorld, which owns a mesh and a crowd and
 * steps them at 30 frames a second. A test adds members, sends them to targets and looks at
 * positions, states or counters after some frames. A move request is only recorded when it is made
 * and taken up by a later update, so the order of send, adjust and run matters. Further tests
 * cover avoidance, off-mesh links, job splitting and failed searches, and two try the velocity
 * sampler and the neighbour grid alone.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Navigation/Crowd.h"
#include "tests/Runtime/Navigation/Core/NavTestMeshes.h"

namespace
{
using MeshPtr = std::unique_ptr<nmNavMesh, MeshDeleter>;

// A floor of 40 by 40 in tiles of 10, so longer walks cross several tiles.
const char* kField = "tile 10 10\nagent 2 0.5 0.4\npoly 0  0 0 0  40 0 0  40 0 40  0 0 40\n";

nmMemberParams Params()
{
    nmMemberParams p;
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.priority = 49;
    p.updateFlags = MEMBER_AVOID | MEMBER_TRAVERSE_OFFMESH | MEMBER_AUTO_BRAKE;
    p.avoidanceType = 0;
    return p;
}

// The mesh is declared before the crowd, so the crowd is destroyed first and never outlives the
// mesh it is attached to. Failures inside are reported with EXPECT because ASSERT cannot be used
// in a constructor or in a function that returns a value.
struct CrowdWorld
{
    MeshPtr mesh;
    nmAgentCrowd crowd;
    explicit CrowdWorld(const char* text = kField) : mesh(LoadMesh(BuildSet(text)))
    {
        // Room for four members at first; adding more makes the crowd grow.
        EXPECT_TRUE(crowd.init(4, 100));
        EXPECT_TRUE(crowd.attachMesh(mesh.get(), 5.0f));
    }
    int add(float x, float z)
    {
        const float p[3] = {x, 0, z};
        int idx = -1;
        EXPECT_TRUE(crowd.addMember(p, Params(), &idx));
        return idx;
    }
    // Snaps the wanted point to the floor with the member's own filter before requesting the move.
    // If nothing lies within 2 units, ref stays 0, the request is refused and the test fails here.
    void send(int idx, float x, float z)
    {
        const float p[3] = {x, 0, z};
        const float ext[3] = {2, 2, 2};
        nmPolyHandle ref = 0;
        float pt[3];
        crowd.navQuery()->findNearestPoly(p, ext, crowd.memberFilter(idx), &ref, pt);
        EXPECT_TRUE(crowd.requestMove(idx, ref, pt));
    }
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            crowd.update(nullptr, 1.0f / 30.0f);
    }
};
}

TEST(Crowd, AMemberWalksToItsTargetAndStops)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    ASSERT_GE(a, 0);
    w.send(a, 30, 35);
    // The way is about 43.3 units, or 12.4 seconds at full speed 3.5; 400 frames are 13.3 seconds,
    // which leaves little time for speeding up and braking.
    w.run(400);
    const nmCrowdMember* m = w.crowd.member(a);
    EXPECT_NEAR(m->position[0], 30, 0.1f);
    EXPECT_NEAR(m->position[2], 35, 0.1f);
    EXPECT_LT(nmVlen(m->velocity), 0.01f);
    EXPECT_LT(w.crowd.remainingDistance(a), 0.1f);
}

TEST(Crowd, MembersFarFromTheMeshAreRefusedAndTheSlotStaysFree)
{
    CrowdWorld w;
    const float far[3] = {100, 0, 100};
    // Starts at a value other than -1 so that the check below proves the failed call wrote to it.
    int idx = 5;
    EXPECT_FALSE(w.crowd.addMember(far, Params(), &idx));
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(w.add(1, 1), 0);
    EXPECT_EQ(w.add(2, 2), 1);
    int first = 0;
    // Takes the index by pointer and sets it to -1, and the next member added gets the freed slot
    // 0.
    w.crowd.removeMember(&first);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(w.add(3, 3), 0);
    // More members than the initial capacity grow the crowd.
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(w.add(4.0f + i, 4), 0);
    // Two members were present and six more were added, twice the four the crowd began with.
    EXPECT_GE(w.crowd.memberCapacity(), 8);
}

TEST(Crowd, TwoRequestsBeforeAnUpdateKeepOne)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    w.send(a, 10, 10);
    w.send(a, 20, 20);
    // The second request replaces the first instead of queuing behind it, so the target after the
    // update is 20 and not 10.
    EXPECT_EQ(w.crowd.requestCount(), 1);
    w.run(1);
    EXPECT_EQ(w.crowd.requestCount(), 0);
    EXPECT_NEAR(w.crowd.member(a)->corridor.target()[0], 20, 0.01f);
}

TEST(Crowd, MembersPassEachOtherWithoutOverlapping)
{
    CrowdWorld w;
    const int a = w.add(5, 20);
    // The 0.1 offset on z keeps the two from meeting exactly head-on.
    const int b = w.add(35, 20.1f);
    w.send(a, 35, 20);
    w.send(b, 5, 20);
    float closest = 100;
    for (int i = 0; i < 400; ++i)
    {
        w.run(1);
        // Measured after each frame because the smallest distance occurs midway. Two members of
        // radius 0.5 touch at 1.0, and the bound of 0.8 leaves some room below that.
        closest = std::min(closest, nmVdist2D(w.crowd.member(a)->position, w.crowd.member(b)->position));
    }
    EXPECT_GT(closest, 0.8f);
    EXPECT_NEAR(w.crowd.member(a)->position[0], 35, 0.2f);
    EXPECT_NEAR(w.crowd.member(b)->position[0], 5, 0.2f);
}

TEST(Crowd, OffMeshConnectionsAreCrossed)
{
    const char* text =
        "tile 100 100\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 10  0 0 10\n"
        "poly 0  20 0 0  30 0 0  30 0 10  20 0 10\n"
        "offmesh 9 0 5  21 0 5  1 1 2\n";
    CrowdWorld w(text);
    const int a = w.add(2, 5);
    w.send(a, 28, 5);
    bool traversed = false;
    for (int i = 0; i < 600; ++i)
    {
        w.run(1);
        // The off-mesh state lasts only for the crossing, so it has to be caught while it happens.
        // The two floors lie 10 units apart and the connection is the only way over.
        traversed = traversed || w.crowd.member(a)->state == MEMBER_OFFMESH;
    }
    EXPECT_TRUE(traversed);
    EXPECT_NEAR(w.crowd.member(a)->position[0], 28, 0.2f);
}

TEST(Crowd, EachOffMeshTraversalStartsAtItsBeginning)
{
    const char* text =
        "tile 100 100\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 10  0 0 10\n"
        "poly 0  20 0 0  30 0 0  30 0 10  20 0 10\n"
        "offmesh 9 0 5  21 0 5  1 1 2\n";
    CrowdWorld w(text);
    const int a = w.add(2, 5);
    const float dt = 1.0f / 30.0f;
    // The traversal counter grows with distance, at twice the member's full speed: 2 * 3.5 / 30 =
    // 0.233 in a frame.
    const float step = 2.0f * Params().maxSpeed * dt;
    // Over and back: the way back over the same link starts again from its beginning.
    for (const float targetX : {28.0f, 2.0f})
    {
        SCOPED_TRACE(targetX);
        w.send(a, targetX, 5);
        int frame = 0;
        // Stops in the very frame in which the crossing begins, since one more update would add a
        // second step to t. The frame limit ends the loop if the crossing never starts.
        while (frame < 600 && w.crowd.member(a)->state != MEMBER_OFFMESH)
        {
            w.crowd.update(nullptr, dt);
            ++frame;
        }
        ASSERT_EQ(w.crowd.member(a)->state, MEMBER_OFFMESH);
        // The frame that started the traversal moved it by one step from t = 0.
        const nmOffMeshTraversal* tr = w.crowd.traversal(a);
        EXPECT_FLOAT_EQ(tr->t, step);
        EXPECT_NEAR(tr->tmax, 12.0f, 0.5f);
        // The first phase moves the member from where it stood to the link's start. It lasts
        // min(2.25 * 0.5, 0.15 * 12) = 1.125, so one step covers about a fifth of that way.
        const float ta = std::min(2.25f * Params().radius, 0.15f * tr->tmax);
        for (int c = 0; c < 3; c += 2)
            EXPECT_NEAR(w.crowd.member(a)->position[c], tr->initPos[c] + (tr->startPos[c] - tr->initPos[c]) * step / ta,
                        1e-4f);
        w.run(600);
        EXPECT_NEAR(w.crowd.member(a)->position[0], targetX, 0.2f);
    }
}

TEST(Crowd, UpdateAllocatesNothing)
{
    CrowdWorld w;
    for (int i = 0; i < 4; ++i)
        w.send(w.add(2.0f + i * 2, 2), 30, 30);
    // The first frames take up the requests, so that any allocation made while starting is over
    // before the count is read.
    w.run(2);
    const uint64_t before = nmNavAllocationCount();
    w.run(60);
    EXPECT_EQ(nmNavAllocationCount(), before);
}

TEST(Crowd, SamePositionsWithAndWithoutWorkers)
{
    CreateJobScheduler(4);
    ASSERT_NE(GetJobScheduler(), nullptr);
    float results[2][120][3];
    int jobs[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass)
    {
        // The first pass runs without workers and the second with up to three. The value is global
        // and is set back to -1 afterwards, or later tests would inherit it.
        nmSetCrowdWorkerOverride(pass == 0 ? 0 : 3);
        CrowdWorld w;
        int ids[120];
        for (int i = 0; i < 120; ++i)
        {
            ids[i] = w.add(1.0f + (i % 12) * 3.0f, 1.0f + (i / 12) * 3.5f);
            // Targets mirror the starting grid, so the whole crowd moves through itself and
            // avoidance has plenty to do.
            w.send(ids[i], 39.0f - (i % 12) * 3.0f, 39.0f - (i / 12) * 3.5f);
        }
        w.run(40);
        jobs[pass] = w.crowd.lastJobCount();
        for (int i = 0; i < 120; ++i)
            nmVcopy(results[pass][i], w.crowd.member(ids[i])->position);
    }
    nmSetCrowdWorkerOverride(-1);
    DestroyJobScheduler();
    EXPECT_EQ(jobs[0], 1);
    // Three workers are allowed, yet 120 members are split into only two jobs.
    EXPECT_EQ(jobs[1], 2);
    for (int i = 0; i < 120; ++i)
    {
        // Compared for exact equality: splitting the work must not change a single bit of a
        // position.
        EXPECT_EQ(results[0][i][0], results[1][i][0]) << i;
        EXPECT_EQ(results[0][i][2], results[1][i][2]) << i;
    }
}

TEST(Crowd, JobCountFollowsTheActiveMembers)
{
    nmSetCrowdWorkerOverride(1);
    CrowdWorld w;
    for (int i = 0; i < 49; ++i)
        w.add(1.0f + (i % 10) * 3.0f, 1.0f + (i / 10) * 3.0f);
    // The count belongs to the latest update, so a frame has to run after the members change. With
    // one worker allowed, 49 members stay in one job and 100 are split into two.
    w.run(1);
    EXPECT_EQ(w.crowd.lastJobCount(), 1);
    for (int i = 49; i < 100; ++i)
        w.add(1.0f + (i % 10) * 3.0f, 1.0f + (i / 10) * 3.0f);
    w.run(1);
    EXPECT_EQ(w.crowd.lastJobCount(), 2);
    nmSetCrowdWorkerOverride(-1);
}

TEST(Crowd, ObstaclesAreAvoided)
{
    CrowdWorld w;
    int ob = -1;
    ASSERT_TRUE(w.crowd.addObstacle(&ob));
    const float p[3] = {20, 0, 20};
    // The obstacle stands exactly on the straight line between start and target, so the member has
    // to leave that line.
    w.crowd.setObstaclePosition(ob, p);
    w.crowd.setObstacleShape(ob, 2.0f, 2.0f);
    const int a = w.add(5, 20);
    w.send(a, 35, 20);
    float closest = 100;
    for (int i = 0; i < 400; ++i)
    {
        w.run(1);
        closest = std::min(closest, nmVdist2D(w.crowd.member(a)->position, p));
    }
    // An obstacle of size 2 and a member of radius 0.5 touch at 2.5; the bound allows 0.2 less.
    EXPECT_GT(closest, 2.3f);
    EXPECT_NEAR(w.crowd.member(a)->position[0], 35, 0.2f);
}

TEST(VelocitySampler, EdgeCases)
{
    nmVelocitySampler* s = nmVelocitySampler::create();
    nmAvoidanceParams params;
    const float pos[3] = {0, 0, 0}, vel[3] = {1, 0, 0}, dvel[3] = {2, 0, 0};
    float out[3];
    // With no circle to avoid, the desired velocity comes back untouched and no sample is taken.
    EXPECT_EQ(s->sampleAdaptive(pos, vel, dvel, params, 0.5f, 3.0f, out), 0);
    EXPECT_FLOAT_EQ(out[0], 2);
    const float cp[3] = {3, 0, 0}, cv[3] = {-2, 0, 0};
    s->addCircle(cp, cv, cv, 0.5f, 0.5f);
    // With 0 in place of 3.0 the answer is a zero velocity, again without sampling, although a
    // circle is now present.
    EXPECT_EQ(s->sampleAdaptive(pos, vel, dvel, params, 0.5f, 0.0f, out), 0);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_GT(s->sampleAdaptive(pos, vel, dvel, params, 0.5f, 3.0f, out), 0);
    EXPECT_GT(std::fabs(out[2]), 0.1f) << "steps aside from the circle coming at it";
    params.divisions = 40;
    params.rings = 9;
    params.depth = 1;
    // Oversized settings are cut down: 40 divisions count as 32 and 9 rings as 4, and with the
    // centre sample that makes 129.
    EXPECT_EQ(s->sampleAdaptive(pos, vel, dvel, params, 0.5f, 3.0f, out), 1 + 4 * 32);
    // Circles stay from call to call, and those beyond the limit are dropped.
    for (int i = 0; i < 20; ++i)
        s->addCircle(cp, cv, cv, 0.5f, 0.5f);
    EXPECT_EQ(s->circleCount(), nmVelocitySampler::kMaxCircles);
    nmVelocitySampler::destroy(s);
}

TEST(NeighbourGrid, CellsFollowTheGivenSizeDownToTheSmallest)
{
    // Two small boxes 0.05 apart share a cell only when the cells are coarser than that; a
    // size without a finite inverse still gives finite cells.
    struct Case
    {
        float size;
        int inFirstCell;
    };
    // At size 0.02 the second box falls in cell 0.05 / 0.02 = 2 and the query at cell 0 finds only
    // the first. At size 1 both are in cell 0, and sizes 0 and NaN must act like a coarse grid.
    const Case cases[] = {{0.02f, 1}, {0.001f, 1}, {1.0f, 2}, {0.0f, 2}, {std::nanf(""), 2}};
    for (const Case& c : cases)
    {
        nmNeighbourGrid grid;
        ASSERT_TRUE(grid.init(16));
        // The cell size is given when the grid is cleared, so this has to come before the items
        // are added.
        grid.clear(c.size, c.size);
        grid.addItem(1, 0.0f, 0.0f, 0.0f, 0.0f);
        grid.addItem(2, 0.05f, 0.05f, 0.05f, 0.05f);
        uint16_t ids[4];
        EXPECT_EQ(grid.queryItems(0.0f, 0.0f, 0.0f, 0.0f, ids, 4, 0), c.inFirstCell) << c.size;
    }
}

TEST(Crowd, AdjustingTheTargetAndChangingTheFilter)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    w.send(a, 20, 20);
    w.run(2);
    // The request has been taken up by now, so the adjustment below acts on the corridor and not
    // on a waiting request.
    ASSERT_EQ(w.crowd.requestCount(), 0);
    const nmCrowdMember* m = w.crowd.member(a);
    // Without a pending request only the corridor's target end moves.
    const float p[3] = {22, 0, 20}, ext[3] = {1, 1, 1};
    nmPolyHandle ref = 0;
    float pt[3];
    w.crowd.navQuery()->findNearestPoly(p, ext, w.crowd.memberFilter(a), &ref, pt);
    ASSERT_TRUE(w.crowd.adjustMoveTarget(a, ref, pt));
    w.run(1);
    EXPECT_NEAR(m->corridor.target()[0], 22, 0.01f);
    // A different include mask makes the corridor be checked again.
    EXPECT_FALSE(m->corridor.isStale());
    nmMemberParams params = m->params;
    params.includeFlags = 0x3;
    w.crowd.updateMemberParams(a, params);
    EXPECT_TRUE(m->corridor.isStale());
}

TEST(Crowd, RequestsKeepTheirOwnTargetAndReusedSlotsStartAfresh)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    w.send(a, 20, 20);
    w.run(2);
    // An adjustment left pending by a new request does not pull the new target towards it.
    const float p[3] = {22, 0, 20}, ext[3] = {1, 1, 1};
    nmPolyHandle ref = 0;
    float pt[3];
    w.crowd.navQuery()->findNearestPoly(p, ext, w.crowd.memberFilter(a), &ref, pt);
    ASSERT_TRUE(w.crowd.adjustMoveTarget(a, ref, pt));
    // Sent with no update in between, so the adjustment to x = 22 is still waiting when the new
    // request arrives.
    w.send(a, 10, 30);
    w.run(1);
    EXPECT_NEAR(w.crowd.member(a)->corridor.target()[0], 10, 0.01f);
    EXPECT_NEAR(w.crowd.member(a)->corridor.target()[2], 30, 0.01f);

    // Handle 0 is refused and changes nothing.
    EXPECT_FALSE(w.crowd.requestMove(a, 0, pt));
    EXPECT_FALSE(w.crowd.adjustMoveTarget(a, 0, pt));
    EXPECT_EQ(w.crowd.requestCount(), 0);
    EXPECT_EQ(w.crowd.member(a)->hasRequest, 0);

    // A member added in a freed slot has the default area costs.
    const float costs[2] = {4.0f, 9.0f};
    // Costs unlike the default of 1, so that any left over in the reused slot would show in the
    // checks below.
    w.crowd.setAreaCosts(a, costs, 2);
    int gone = a;
    w.crowd.removeMember(&gone);
    EXPECT_EQ(w.add(3, 3), a);
    EXPECT_EQ(w.crowd.memberFilter(a)->areaCost[0], 1.0f);
    EXPECT_EQ(w.crowd.memberFilter(a)->areaCost[1], 1.0f);
}

TEST(Crowd, AFailedSearchInvalidatesTheCorridorAndIsLeftToTheQueue)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    const float p[3] = {20, 0, 20};
    // A handle that names no polygon of the mesh: the search fails when it begins.
    ASSERT_TRUE(w.crowd.requestMove(a, 0x7FFFFFF0u, p));
    w.run(1);
    EXPECT_EQ(w.crowd.requestCount(), 0);
    EXPECT_EQ(w.crowd.member(a)->hasRequest, 0);
    EXPECT_FALSE(w.crowd.member(a)->corridor.isValid());
    // The crowd does not collect a failed search: the queue keeps it for two more advances
    // (an unknown handle answers plain failure) and frees it on the third.
    const nmResult kept = NAV_FAILURE | NAV_INVALID_PARAM;
    // The first handle a new queue gives out is 1. Comparing both status bits tells the kept
    // result apart from the plain NAV_FAILURE of an unknown handle.
    EXPECT_EQ(w.crowd.pathQueue().status(1), kept);
    w.run(2);
    EXPECT_EQ(w.crowd.pathQueue().status(1), kept);
    w.run(1);
    EXPECT_EQ(w.crowd.pathQueue().status(1), NAV_FAILURE);
}

TEST(Crowd, StoppedMembersDoNotMoveAndResumeAfterwards)
{
    CrowdWorld w;
    const int a = w.add(2, 2);
    w.send(a, 30, 2);
    w.run(10);
    w.crowd.stopMember(a);
    // Slowing from 3.5 at 8 per second squared takes about 0.44 seconds, or 13 frames, so the
    // member stands still well before x is read.
    w.run(30);
    const float x = w.crowd.member(a)->position[0];
    w.run(10);
    EXPECT_NEAR(w.crowd.member(a)->position[0], x, 0.01f);
    // No new request is made: the member goes on to the target it had before. In 30 frames it
    // could cover about 2.7 units, so a bound of 1 is easily met.
    w.crowd.resumeMember(a);
    w.run(30);
    EXPECT_GT(w.crowd.member(a)->position[0], x + 1.0f);
}
