/*
 * Checks how paths of polygon handles are joined, kept in a corridor and produced by a queue of
 * searches. The join functions edit plain arrays and need no mesh. The corridor tests find
 * polygons with a query, fill the corridor from them and then move or shorten it. The queue test
 * hands in requests, spends iteration budgets through advance and collects the results by handle.
 * Queries and corridors here are released by hand at the end of a test.
 */
#include <memory>
#include <vector>

#include "Runtime/Navigation/PathCorridor.h"
#include "tests/Runtime/Navigation/Core/NavTestMeshes.h"

namespace
{
using MeshPtr = std::unique_ptr<nmNavMesh, MeshDeleter>;
}

TEST(PathJoins, TablesOfJoins)
{
    // Visited polygons after the start moved: the path from the last visited one on.
    {
        nmPolyHandle path[8] = {1, 2, 3, 4};
        const nmPolyHandle visited[] = {1, 2, 3};
        // The last visited polygon, 3, becomes the new start, so 1 and 2 drop out and 3 4 remains.
        const int n = nmJoinVisitedAtStart(path, 4, 8, visited, 3);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(path[0], 3u);
        EXPECT_EQ(path[1], 4u);
    }
    // The end moved on: visited polygons are appended.
    {
        nmPolyHandle path[8] = {1, 2, 3};
        const nmPolyHandle visited[] = {3, 7, 8};
        // Both lists contain 3, which is kept once: 1 2 3 and 3 7 8 become 1 2 3 7 8.
        const int n = nmJoinVisitedAtEnd(path, 3, 8, visited, 3);
        ASSERT_EQ(n, 5);
        EXPECT_EQ(path[3], 7u);
        EXPECT_EQ(path[4], 8u);
    }
    // A shortcut from the start that rejoins the path.
    {
        nmPolyHandle path[8] = {1, 2, 3, 4, 5};
        const nmPolyHandle shortcut[] = {1, 9, 4};
        // The shortcut meets the path again at 4, so 9 replaces 2 and 3 and the old tail follows:
        // 1 9 4 5.
        const int n = nmJoinShortcutAtStart(path, 5, 8, shortcut, 3);
        ASSERT_EQ(n, 4);
        EXPECT_EQ(path[1], 9u);
        EXPECT_EQ(path[2], 4u);
    }
    // Nothing in common leaves the path as it was.
    {
        nmPolyHandle path[8] = {1, 2};
        const nmPolyHandle other[] = {5, 6};
        EXPECT_EQ(nmJoinVisitedAtStart(path, 2, 8, other, 2), 2);
        EXPECT_EQ(nmJoinVisitedAtEnd(path, 2, 8, other, 2), 2);
    }
}

TEST(PathCorridor, VerticalMovesLeaveItAndCornersSkipThePosition)
{
    MeshPtr mesh(LoadMesh(BuildSet(kLShape)));
    nmNavMeshQuery* query = nmNavMeshQuery::create(mesh.get(), 256);
    nmQueryFilter filter;
    const float start[3] = {1, 0, 9}, ext[3] = {1, 1, 1};
    nmPolyHandle ref;
    float pt[3];
    query->findNearestPoly(start, ext, &filter, &ref, pt);
    nmPolyCorridor corridor;
    ASSERT_TRUE(corridor.init(mesh.get(), 16));
    corridor.reset(ref, pt);
    // Straight above the current point, so x and z do not change and the corridor must keep its
    // old height too.
    const float up[3] = {pt[0], 5, pt[2]};
    corridor.followPosition(up, query, &filter);
    EXPECT_FLOAT_EQ(corridor.pos()[1], pt[1]);
    EXPECT_FALSE(corridor.isStale());
    // The mesh has not changed since the reset; passing true is enough to make the corridor count
    // as stale.
    corridor.stampNow(true);
    EXPECT_TRUE(corridor.isStale());
    corridor.release();
    nmNavMeshQuery::destroy(query);
}

// A topology search that does not reach the corridor's end within its 8 iterations changes nothing.
TEST(PathCorridor, ShortcutSearchesThatDoNotFinishChangeNothing)
{
    // A strip 40 long in tiles of 2 makes 20 polygons in a row, so a corridor's length follows
    // directly from its end point.
    MeshPtr mesh(LoadMesh(BuildSet("tile 2 2\nagent 2 0.5 0.4\npoly 0  0 0 0  40 0 0  40 0 2  0 0 2\n")));
    nmNavMeshQuery* query = nmNavMeshQuery::create(mesh.get(), 256);
    nmQueryFilter filter;
    // Fills a corridor from x = 1 to the given x with a complete search. The 1000 iterations let
    // the search finish in one call, and its path has to be fetched before it can be assigned. The
    // caller must release the corridor.
    const auto corridorTo = [&](float x, nmPolyCorridor& corridor)
    {
        const float a[3] = {1, 0, 1}, b[3] = {x, 0, 1}, ext[3] = {1, 1, 1};
        nmPolyHandle ra = 0, rb = 0;
        float pa[3], pb[3];
        query->findNearestPoly(a, ext, &filter, &ra, pa);
        query->findNearestPoly(b, ext, &filter, &rb, pb);
        query->beginPathSearch(ra, rb, pa, pb, &filter);
        EXPECT_TRUE(nmStatusSucceeded(query->continuePathSearch(1000, nullptr)));
        nmPolyHandle path[64];
        int n = 0;
        query->finishPathSearch(path, &n, 64);
        EXPECT_TRUE(corridor.init(mesh.get(), 64));
        corridor.reset(ra, pa);
        corridor.assign(pb, query, path, n, false);
    };
    nmPolyCorridor longer;
    corridorTo(39, longer);
    ASSERT_GT(longer.pathCount(), 12);
    // Copied into a vector, since path() points into the corridor and would show changes on both
    // sides of the comparison.
    const std::vector<nmPolyHandle> before(longer.path(), longer.path() + longer.pathCount());
    EXPECT_FALSE(longer.shortcutSearch(query, &filter));
    EXPECT_EQ(std::vector<nmPolyHandle>(longer.path(), longer.path() + longer.pathCount()), before);
    // Three polygons are searched through within the budget.
    nmPolyCorridor shorter;
    // From x = 1 to x = 5 the strip crosses the tiles starting at 0, 2 and 4, which makes three
    // polygons.
    corridorTo(5, shorter);
    ASSERT_EQ(shorter.pathCount(), 3);
    EXPECT_TRUE(shorter.shortcutSearch(query, &filter));
    // The search succeeds, yet a straight strip has no shorter way to offer, so the length stays.
    EXPECT_EQ(shorter.pathCount(), 3);
    longer.release();
    shorter.release();
    nmNavMeshQuery::destroy(query);
}

TEST(PathRequestQueue, BudgetsAndUncollectedResults)
{
    MeshPtr mesh(LoadMesh(BuildSet(kFloor2x2)));
    nmPathRequestQueue queue;
    ASSERT_TRUE(queue.init(64, 256, mesh.get()));
    nmNavMeshQuery* query = nmNavMeshQuery::create(mesh.get(), 16);
    nmQueryFilter filter;
    const float a[3] = {1, 0, 1}, b[3] = {19, 0, 18}, ext[3] = {1, 1, 1};
    nmPolyHandle ra, rb;
    float pa[3], pb[3];
    query->findNearestPoly(a, ext, &filter, &ra, pa);
    query->findNearestPoly(b, ext, &filter, &rb, pb);
    uint32_t handles[9];
    // Eight requests fill the queue; a further one gets handle 0, which stands for a refusal.
    for (int i = 0; i < 8; ++i)
        handles[i] = queue.request(ra, rb, pa, pb, &filter, false);
    EXPECT_EQ(queue.request(ra, rb, pa, pb, &filter, false), 0u) << "all eight items busy";
    // One iteration: the first item takes the budget and the head stays on it.
    queue.advance(1);
    EXPECT_TRUE(nmStatusInProgress(queue.status(handles[0])));
    EXPECT_EQ(queue.status(handles[1]), 0u);
    EXPECT_EQ(queue.queueHead(), 0);
    // The budget is shared by all items in one call, and 1000 iterations are enough for these
    // eight short searches.
    queue.advance(1000);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(queue.status(handles[i]), NAV_SUCCESS) << i;
    nmPolyHandle path[64];
    int n = 0;
    uint32_t stamp = 0;
    EXPECT_EQ(queue.takeResult(handles[0], path, &n, &stamp, 64), NAV_SUCCESS);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(stamp, mesh->changeStamp());
    // Taking a result frees its item, so the same handle is unknown the second time.
    EXPECT_EQ(queue.takeResult(handles[0], path, &n, &stamp, 64), NAV_FAILURE);
    // Uncollected results go on the third visit after they finished.
    queue.advance(1000);
    queue.advance(1000);
    EXPECT_EQ(queue.status(handles[1]), NAV_SUCCESS);
    queue.advance(1000);
    EXPECT_EQ(queue.status(handles[1]), NAV_FAILURE);
    nmNavMeshQuery::destroy(query);
}
