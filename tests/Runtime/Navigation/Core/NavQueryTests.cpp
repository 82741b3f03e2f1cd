#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "tests/Runtime/Navigation/Core/NavTestMeshes.h"

namespace
{
using MeshPtr = std::unique_ptr<nmNavMesh, MeshDeleter>;
using QueryPtr = std::unique_ptr<nmNavMeshQuery, QueryDeleter>;

struct World
{
    MeshPtr mesh;
    QueryPtr query;
    nmQueryFilter filter;
    explicit World(const char* text) : mesh(LoadMesh(BuildSet(text))), query(nmNavMeshQuery::create(mesh.get(), 2048)) {}

    nmPolyHandle nearest(const float* p, float* out = nullptr)
    {
        const float ext[3] = {1, 2, 1};
        nmPolyHandle ref = 0;
        float pt[3];
        query->findNearestPoly(p, ext, &filter, &ref, pt);
        if (out != nullptr)
            nmVcopy(out, pt);
        return ref;
    }

    // Runs a whole search and returns its final status.
    nmResult path(const float* s, const float* e, nmPolyHandle* out, int* count, int max)
    {
        float sp[3], ep[3];
        const nmPolyHandle a = nearest(s, sp), b = nearest(e, ep);
        nmResult st = query->beginPathSearch(a, b, sp, ep, &filter);
        while (nmStatusInProgress(st))
            st = query->continuePathSearch(10, nullptr);
        return query->finishPathSearch(out, count, max);
    }
};
}

TEST(NavQuery, PathsAndCornersWorkedByHand)
{
    struct Case
    {
        const char* mesh;
        float start[3], end[3];
        int polygons;
        int corners;
        float corner1[3]; // the second corner
        nmResult status;
    };
    const Case cases[] = {
        // Straight across four tiles: three polygons, no turn.
        {kFloor2x2, {1, 0, 1}, {19, 0, 18}, 3, 2, {19, 0, 18}, NAV_SUCCESS},
        // Same polygon: one polygon, start and end.
        {kFloor2x2, {1, 0, 1}, {8, 0, 8}, 1, 2, {8, 0, 8}, NAV_SUCCESS},
        // Around the inner corner of the L at (10, 2).
        {kLShape, {1, 0, 9}, {19, 0, 1}, 2, 3, {10, 0, 2}, NAV_SUCCESS},
    };
    for (const Case& c : cases)
    {
        World w(c.mesh);
        nmPolyHandle path[32];
        int n = 0;
        EXPECT_EQ(w.path(c.start, c.end, path, &n, 32), c.status);
        EXPECT_EQ(n, c.polygons);
        float corners[8 * 3];
        uint8_t flags[8];
        nmPolyHandle refs[8];
        int nc = 0;
        EXPECT_EQ(w.query->buildCornerPath(c.start, c.end, path, n, corners, flags, refs, &nc, 8), NAV_SUCCESS);
        ASSERT_EQ(nc, c.corners);
        EXPECT_EQ(flags[0], NAV_CORNER_START);
        EXPECT_EQ(flags[nc - 1], NAV_CORNER_END);
        EXPECT_EQ(refs[nc - 1], 0u);
        EXPECT_NEAR(corners[3], c.corner1[0], 0.01f);
        EXPECT_NEAR(corners[5], c.corner1[2], 0.01f);
    }
}

// A path that reaches the end of the buffer is marked, whether it fills it exactly or is cut.
TEST(NavQuery, PathThatReachesTheBufferEndIsMarked)
{
    World w(kFloor2x2);
    const float s[3] = {1, 0, 1}, e[3] = {19, 0, 18};
    nmPolyHandle path[4];
    int n = 0;
    EXPECT_EQ(w.path(s, e, path, &n, 4), NAV_SUCCESS);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(w.path(s, e, path, &n, 3), NAV_SUCCESS | NAV_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(w.path(s, e, path, &n, 2), NAV_SUCCESS | NAV_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 2);
}

TEST(NavQuery, UnreachableGoalGivesAPartialPath)
{
    World w("tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\npoly 0 20 0 0 30 0 0 30 0 10 20 0 10\n");
    const float s[3] = {1, 0, 1}, e[3] = {25, 0, 5};
    nmPolyHandle path[8];
    int n = 0;
    EXPECT_EQ(w.path(s, e, path, &n, 8), NAV_SUCCESS | NAV_PARTIAL_RESULT);
    EXPECT_EQ(n, 1);
}

TEST(NavQuery, AreaCostsSteerTheSearch)
{
    // Two ways from the west room to the east room: a short one over area 3 and a long way round.
    const char* text =
        "tile 100 100\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  4 0 0  4 0 4  0 0 4\n"
        "poly 3  4 0 0  8 0 0  8 0 4  4 0 4\n"
        "poly 0  8 0 0  12 0 0  12 0 4  8 0 4\n"
        "poly 0  0 0 4  4 0 4  4 0 8  0 0 8\n"
        "poly 0  4 0 4  8 0 4  8 0 8  4 0 8\n"
        "poly 0  8 0 4  12 0 4  12 0 8  8 0 8\n";
    World w(text);
    const float s[3] = {1, 0, 1}, e[3] = {11, 0, 1};
    nmPolyHandle path[16];
    int n = 0;
    ASSERT_EQ(w.path(s, e, path, &n, 16), NAV_SUCCESS);
    EXPECT_EQ(n, 3);
    w.filter.areaCost[3] = 10.0f;
    ASSERT_EQ(w.path(s, e, path, &n, 16), NAV_SUCCESS);
    EXPECT_EQ(n, 5);
    w.filter.areaCost[3] = 0.0f;
    ASSERT_EQ(w.path(s, e, path, &n, 16), NAV_SUCCESS);
    EXPECT_EQ(n, 3);
}

TEST(NavQuery, OffMeshConnectionGivesAnOffMeshCorner)
{
    const char* text =
        "tile 100 100\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 10  0 0 10\n"
        "poly 0  20 0 0  30 0 0  30 0 10  20 0 10\n"
        "offmesh 9 0 5  21 0 5  1 1 2\n";
    World w(text);
    const float s[3] = {1, 0, 5}, e[3] = {29, 0, 5};
    nmPolyHandle path[8];
    int n = 0;
    ASSERT_EQ(w.path(s, e, path, &n, 8), NAV_SUCCESS);
    ASSERT_EQ(n, 3);
    float corners[8 * 3];
    uint8_t flags[8];
    nmPolyHandle refs[8];
    int nc = 0;
    w.query->buildCornerPath(s, e, path, n, corners, flags, refs, &nc, 8);
    ASSERT_GE(nc, 3);
    EXPECT_EQ(flags[1], NAV_CORNER_OFFMESH);
    EXPECT_EQ(refs[1], path[1]);
    EXPECT_NEAR(corners[3], 9, 0.01f);
    // Costs: -1 keeps the area cost, other values stand.
    EXPECT_EQ(w.mesh->setConnectionCost(path[1], -5), NAV_SUCCESS);
    EXPECT_EQ(w.mesh->connectionCost(path[1]), -1.0f);
    EXPECT_FLOAT_EQ(w.query->polygonCost(&w.filter, path[1]), 1.0f);
    EXPECT_EQ(w.mesh->setConnectionCost(path[1], 0), NAV_SUCCESS);
    EXPECT_FLOAT_EQ(w.query->polygonCost(&w.filter, path[1]), 0.0f);
    // Switched off, no search enters it.
    EXPECT_EQ(w.mesh->setConnectionActive(path[1], false), NAV_SUCCESS);
    EXPECT_EQ(w.path(s, e, path, &n, 8), NAV_SUCCESS | NAV_PARTIAL_RESULT);
}

TEST(NavQuery, RuntimeConnectionsComeAndGo)
{
    World w("tile 10 10\nagent 2 0.5 0.4\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\npoly 0 20 0 0 30 0 0 30 0 10 20 0 10\n");
    const float s[3] = {9, 0, 5}, e[3] = {21, 0, 5};
    const uint32_t stamp = w.mesh->changeStamp();
    // The end lies two tiles away: no neighbour tile on that side holds it.
    EXPECT_EQ(w.mesh->addDynamicConnection(s, e, 7, true, 2), 0u);
    const float e2[3] = {9, 0, 1};
    const nmPolyHandle inside = w.mesh->addDynamicConnection(s, e2, 7, true, 2);
    ASSERT_NE(inside, 0u);
    EXPECT_EQ(w.mesh->dynamicConnection(inside)->side, 0xFF);
    EXPECT_NE(w.mesh->changeStamp(), stamp);
    uint32_t user = 0;
    EXPECT_EQ(w.mesh->connectionUserId(inside, &user), NAV_SUCCESS);
    EXPECT_EQ(user, 7u);
    // Entered from its end, the points come in reverse order.
    float sp[3], ep[3];
    const nmPolyHandle endPoly = w.nearest(e2);
    EXPECT_EQ(w.mesh->offMeshEndpoints(endPoly, inside, sp, ep), NAV_SUCCESS);
    EXPECT_NEAR(sp[2], 1, 0.01f);
    EXPECT_NEAR(ep[2], 5, 0.01f);
    EXPECT_TRUE(w.query->admits(inside, &w.filter));
    w.mesh->removeDynamicConnection(inside);
    EXPECT_FALSE(w.query->admits(inside, &w.filter));
    const uint32_t before = w.mesh->changeStamp();
    w.mesh->removeDynamicConnection(inside);
    EXPECT_EQ(w.mesh->changeStamp(), before + 1);
    // The record is reused once, not twice.
    const nmPolyHandle a = w.mesh->addDynamicConnection(s, e2, 1, false, 2);
    const nmPolyHandle b = w.mesh->addDynamicConnection(s, e2, 2, false, 2);
    EXPECT_NE(a, b);
}

TEST(NavQuery, PointQueriesAndNodePools)
{
    World w(kFloor2x2);
    const float p[3] = {3, 0.7f, 4};
    float c[3];
    const nmPolyHandle ref = w.nearest(p);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(w.query->closestPointOnPolygon(ref, p, c), NAV_SUCCESS);
    EXPECT_FLOAT_EQ(c[0], 3);
    EXPECT_FLOAT_EQ(c[2], 4);
    EXPECT_NEAR(c[1], 0, 1e-5f);
    w.filter.includeFlags = 0;
    EXPECT_EQ(w.nearest(p), 0u);
    EXPECT_EQ(w.query->closestPointOnPolygon(0x12345, p, c), NAV_FAILURE | NAV_INVALID_PARAM);

    nmSearchNodePool* pool = nmSearchNodePool::create(64, 32);
    for (uint32_t i = 1; i <= 64; ++i)
        EXPECT_NE(pool->acquire(i), nullptr);
    EXPECT_EQ(pool->acquire(65), nullptr);
    EXPECT_NE(pool->acquire(3), nullptr);
    nmSearchNodePool::destroy(pool);
    for (int n = 1; n <= 3; ++n)
    {
        nmNavMeshQuery* q = nmNavMeshQuery::create(w.mesh.get(), n);
        ASSERT_NE(q, nullptr);
        EXPECT_GE(q->nodePool()->hashSize(), 1);
        nmNavMeshQuery::destroy(q);
    }
}

TEST(NavQuery, SurfaceMovesAndCasts)
{
    World w(kFloor2x2);
    const float s[3] = {5, 0, 5};
    float sp[3];
    const nmPolyHandle start = w.nearest(s, sp);
    float result[3];
    nmPolyHandle visited[16];
    int n = 0;
    const float inside[3] = {6, 0, 6};
    EXPECT_EQ(w.query->slideAlongSurface(start, sp, inside, &w.filter, result, visited, &n, 16), NAV_SUCCESS);
    EXPECT_FLOAT_EQ(result[0], 6);
    EXPECT_EQ(n, 1);
    const float beyond[3] = {5, 0, 25};
    w.query->slideAlongSurface(start, sp, beyond, &w.filter, result, visited, &n, 16);
    EXPECT_NEAR(result[2], 20, 0.01f);
    EXPECT_EQ(n, 2);

    float t, hit[3], normal[3];
    nmPolyHandle path[8];
    int np = 0;
    EXPECT_EQ(w.query->castAlongSurface(start, sp, inside, &w.filter, &t, hit, normal, path, &np, 8), NAV_SUCCESS);
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_EQ(np, 1);
    const float wall[3] = {25, 0, 5};
    w.query->castAlongSurface(start, sp, wall, &w.filter, &t, hit, normal, path, &np, 8);
    EXPECT_NEAR(t, 0.75f, 0.01f);
    EXPECT_EQ(np, 2);
    EXPECT_NEAR(normal[0], -1, 1e-4f);
    EXPECT_NEAR(hit[0], 20, 0.01f);

    // Two polygons of cost 1 and 3, each crossed over half the length.
    World costs("tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 4 0 0 4 0 4 0 0 4\npoly 3 4 0 0 8 0 0 8 0 4 4 0 4\n");
    costs.filter.areaCost[3] = 3;
    const float a[3] = {2, 0, 2}, b[3] = {6, 0, 2};
    const nmPolyHandle ca = costs.nearest(a);
    float cost = 0;
    uint32_t flags = 0;
    EXPECT_EQ(costs.query->castWithCost(ca, a, b, &costs.filter, &t, nullptr, &flags, &cost, nullptr), NAV_SUCCESS);
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_NEAR(cost, 2 * 4.0f, 0.02f) << "t " << t;
}

TEST(NavQuery, CastEndsWhenLinksLeadBackToACrossedPolygon)
{
    // A row of squares 4 wide along x, the last linked to the first through each of its walls:
    // a cast along the row is led back into the first by the last square's far wall. A short loop
    // meets that wall; a loop longer than the cast keeps in mind ends after as many polygons as
    // the mesh holds.
    struct Case
    {
        int squares;
        int pathCount;
        float hitX;
        nmResult status;
    } const cases[] = {
        {2, 2, 8, NAV_SUCCESS},
        {40, 16, 2, NAV_SUCCESS | NAV_BUFFER_TOO_SMALL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.squares) + " squares");
        std::string text = "tile 200 200\nagent 2 0.5 0.4\n";
        for (int i = 0; i < c.squares; ++i)
        {
            const int x0 = i * 4, x1 = x0 + 4;
            text += "poly 0 " + std::to_string(x0) + " 0 0 " + std::to_string(x1) + " 0 0 " + std::to_string(x1) +
                    " 0 4 " + std::to_string(x0) + " 0 4\n";
        }
        std::vector<uint8_t> set = BuildSet(text.c_str());
        // Links need both polygons to name each other: the first and the last name each other
        // on all their walls.
        const auto nameOnWalls = [&](int index, int named)
        {
            const size_t record = PolyRecord(set, TileBlocks(set).at(0), index);
            nmTilePoly poly;
            std::memcpy(&poly, &set[record], sizeof(poly));
            for (int j = 0; j < poly.vertCount; ++j)
                if (poly.neis[j] == 0)
                    poly.neis[j] = static_cast<uint16_t>(named + 1);
            std::memcpy(&set[record], &poly, sizeof(poly));
        };
        nameOnWalls(c.squares - 1, 0);
        nameOnWalls(0, c.squares - 1);
        MeshPtr mesh(LoadMesh(set));
        ASSERT_NE(mesh, nullptr);
        QueryPtr query(nmNavMeshQuery::create(mesh.get(), 2048));
        nmQueryFilter filter;
        const float start[3] = {2, 0, 2}, end[3] = {1000, 0, 2}, ext[3] = {1, 2, 1};
        nmPolyHandle ref = 0;
        float sp[3];
        query->findNearestPoly(start, ext, &filter, &ref, sp);
        ASSERT_NE(ref, 0u);
        float t = 0, hit[3], normal[3];
        nmPolyHandle path[16];
        int n = 0;
        EXPECT_EQ(query->castAlongSurface(ref, sp, end, &filter, &t, hit, normal, path, &n, 16), c.status);
        EXPECT_EQ(n, c.pathCount);
        EXPECT_NEAR(hit[0], c.hitX, 0.01f);
        EXPECT_LT(t, 1.0f);
        // Without a path buffer the walk ends as well.
        query->castAlongSurface(ref, sp, end, &filter, &t, hit, normal, nullptr, nullptr, 0);
        EXPECT_NEAR(hit[0], c.hitX, 0.01f);
    }
}

TEST(NavQuery, BoxOverFarApartTilesIsAnsweredFromTheLoadedTiles)
{
    // Two of the floor's tiles moved to cells 2^24 apart in both directions: a query box over
    // all of them spans about 2^50 cells, of which two hold tiles.
    std::vector<uint8_t> set = BuildSet(kFloor2x2);
    const std::vector<size_t> blocks = TileBlocks(set);
    const int32_t far[2][2] = {{-16777216, -16777216}, {16777215, 16777215}};
    for (int k = 0; k < 2; ++k)
    {
        nmTileHeader h;
        std::memcpy(&h, &set[blocks[size_t(k)]], sizeof(h));
        h.x = far[k][0];
        h.y = far[k][1];
        std::memcpy(&set[blocks[size_t(k)]], &h, sizeof(h));
    }
    MeshPtr mesh(LoadMesh(set));
    QueryPtr query(nmNavMeshQuery::create(mesh.get(), 2048));
    nmQueryFilter filter;
    const float center[3] = {15, 0, 15}, extents[3] = {1e9f, 10, 1e9f};
    nmPolyHandle ref = 0;
    float nearest[3];
    EXPECT_EQ(query->findNearestPoly(center, extents, &filter, &ref, nearest), NAV_SUCCESS);
    EXPECT_NE(ref, 0u);
    EXPECT_NEAR(nearest[0], 15, 0.01f);
    EXPECT_NEAR(nearest[2], 15, 0.01f);
}

TEST(NavQuery, HugeBoundsQuantFactorStillFindsPolygons)
{
    // The two squares given a bounding-volume tree (one leaf per polygon, factor 1; the first
    // leaf starts at x = 2), then a finite but huge factor: a box from below the tile to x = 3
    // quantises to [0, 65535], saturated, rather than overflowing an int and missing the leaf.
    std::vector<uint8_t> set = BuildSet(kTwoSquares);
    const size_t tile = TileBlocks(set).at(0);
    nmTileHeader h;
    std::memcpy(&h, &set[tile], sizeof(h));
    ASSERT_EQ(h.bvNodeCount, 0);
    ASSERT_EQ(h.offMeshConCount, 0);
    const size_t treeAt = tile + sizeof(nmTileHeader) + 12 * size_t(h.vertCount) + 36 * size_t(h.polyCount) +
                          12 * size_t(h.maxLinkCount) + 12 * size_t(h.detailMeshCount) +
                          12 * size_t(h.detailVertCount) + 8 * size_t(h.detailTriCount);
    std::vector<nmBoundsNode> nodes(2);
    for (int i = 0; i < 2; ++i)
    {
        const float lo[3] = {i == 0 ? 2.0f : 4.0f, 0, 0}, hi[3] = {4.0f * (i + 1), 1, 4};
        for (int k = 0; k < 3; ++k)
        {
            nodes[size_t(i)].bmin[k] = uint16_t(std::max(0.0f, lo[k] - h.bmin[k]));
            nodes[size_t(i)].bmax[k] = uint16_t(std::max(0.0f, hi[k] - h.bmin[k]));
        }
        nodes[size_t(i)].i = i;
    }
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(nodes.data());
    set.insert(set.begin() + long(treeAt), raw, raw + sizeof(nmBoundsNode) * nodes.size());
    int32_t dataSize;
    std::memcpy(&dataSize, &set[tile - 4], 4);
    dataSize += int32_t(sizeof(nmBoundsNode) * nodes.size());
    std::memcpy(&set[tile - 4], &dataSize, 4);
    h.bvNodeCount = 2;
    const float center[3] = {1, 0, 1}, extents[3] = {2, 2, 2};
    for (float factor : {1.0f, 1e30f})
    {
        SCOPED_TRACE(factor);
        h.bvQuantFactor = factor;
        std::memcpy(&set[tile], &h, sizeof(h));
        MeshPtr mesh(LoadMesh(set));
        QueryPtr query(nmNavMeshQuery::create(mesh.get(), 2048));
        nmQueryFilter filter;
        nmPolyHandle ref = 0;
        float nearest[3];
        EXPECT_EQ(query->findNearestPoly(center, extents, &filter, &ref, nearest), NAV_SUCCESS);
        ASSERT_NE(ref, 0u);
        EXPECT_NEAR(nearest[0], 1, 0.01f);
        EXPECT_NEAR(nearest[2], 1, 0.01f);
    }
}

TEST(NavQuery, WallsOfSharedAndHalfSharedEdges)
{
    World w(kLShape);
    const float room[3] = {5, 0, 5};
    float segs[16 * 6];
    nmPolyHandle refs[16];
    int n = 0;
    // The room is cut into two triangles sharing a diagonal: walls only along the outline.
    const nmPolyHandle ref = w.nearest(room);
    EXPECT_EQ(w.query->polygonWallSegments(ref, &w.filter, segs, nullptr, &n, 16), NAV_SUCCESS);
    int withRefs = 0;
    w.query->polygonWallSegments(ref, &w.filter, segs, refs, &withRefs, 16);
    EXPECT_GT(withRefs, n);
    int portals = 0;
    for (int i = 0; i < withRefs; ++i)
        portals += refs[i] != 0 ? 1 : 0;
    EXPECT_EQ(withRefs - portals, n);
    nmPolyHandle nearby[16];
    int nn = 0;
    EXPECT_EQ(w.query->collectNearbyPolygons(ref, room, &w.filter, nearby, nullptr, &nn, 16, 30.0f), NAV_SUCCESS);
    EXPECT_EQ(nn, 3);
}
