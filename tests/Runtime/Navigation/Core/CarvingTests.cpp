/*
 * Cuts boxes out of navigation tiles with nmCarveTile and checks the floor that is left. Tests
 * build a tile set from text, load it as a mesh, carve the tile in slot 0 and then measure the
 * walkable area, probe single points or follow links. The result code separates a replaced tile
 * from an unchanged one, and several tests confirm it by the area. The last tests go one level
 * down, to the hull planes and to the workspace that snaps vertices to a grid and joins polygons
 * along shared edges.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Navigation/TileCarver.h"
#include "tests/Runtime/Navigation/Core/NavTestMeshes.h"

namespace
{
using MeshPtr = std::unique_ptr<nmNavMesh, MeshDeleter>;
using QueryPtr = std::unique_ptr<nmNavMeshQuery, QueryDeleter>;

// One square floor of 20 by 20, so its full area is 400; the 0.5 in the agent line is the radius
// by which a box grows before it is cut out.
const char* kRoom = "tile 20 20\nagent 2 0.5 0.4\npoly 0  0 0 0  20 0 0  20 0 20  0 0 20\n";

// The arguments nmCarveTile takes for one box: a matrix with the axes in elements 0, 4 and 8
// onwards and the centre in 12 to 14, half extents along those axes, and world bounds that must
// enclose the turned box.
struct Box
{
    float matrix[16];
    float extents[3];
    float bmin[3], bmax[3];
};

// An axis-aligned box (or one turned about y by `yaw`) with half extents e at centre c.
Box MakeBox(const float* c, const float* e, float yaw = 0.0f)
{
    // Zeroing comes first because the lines below set only the matrix elements that differ from 0.
    Box b = {};
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    b.matrix[0] = cs; b.matrix[2] = -sn;
    b.matrix[5] = 1;
    b.matrix[8] = sn; b.matrix[10] = cs;
    b.matrix[12] = c[0]; b.matrix[13] = c[1]; b.matrix[14] = c[2]; b.matrix[15] = 1;
    nmVcopy(b.extents, e);
    // The bounds of a turned box are wider than its extents: with both half extents 1 and a yaw of
    // 45 degrees, rx is 0.707 + 0.707 = 1.414.
    const float rx = std::fabs(cs) * e[0] + std::fabs(sn) * e[2];
    const float rz = std::fabs(sn) * e[0] + std::fabs(cs) * e[2];
    nmVset(b.bmin, c[0] - rx, c[1] - e[1], c[2] - rz);
    nmVset(b.bmax, c[0] + rx, c[1] + e[1], c[2] + rz);
    return b;
}

// Sums the polygons of each loaded tile as triangle fans around their first vertex; the 20 by 20
// square gives two triangles of 200. Empty slots have no header and are passed over, and off-mesh
// connections have no surface to count.
float WalkableArea(const nmNavMesh* mesh)
{
    float area = 0;
    for (int t = 0; t < mesh->maxTiles(); ++t)
    {
        const nmMeshTile* tile = mesh->tileByIndex(t);
        if (tile->header == nullptr)
            continue;
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const nmTilePoly& p = tile->polys[i];
            if (p.isOffMesh())
                continue;
            for (int k = 1; k + 1 < p.vertCount; ++k)
                area += nmTriArea2D(&tile->verts[p.verts[0] * 3], &tile->verts[p.verts[k] * 3],
                                    &tile->verts[p.verts[k + 1] * 3]) * 0.5f;
        }
    }
    return area;
}

// Returns the polygon under (x, z), or 0 where there is no floor. The nearest polygon alone is not
// enough, as it may lie beside the point, so the closest point must be within 0.01 (1e-4 squared).
// The handle is tested first because pt holds nothing meaningful until a polygon was found.
nmPolyHandle PolyAt(const nmNavMeshQuery* q, float x, float z)
{
    nmQueryFilter filter;
    const float p[3] = {x, 0, z}, ext[3] = {0.01f, 1, 0.01f};
    nmPolyHandle ref = 0;
    float pt[3];
    q->findNearestPoly(p, ext, &filter, &ref, pt);
    return ref != 0 && nmVdist2DSqr(p, pt) < 1e-4f ? ref : 0;
}
}

TEST(Carving, ABoxInsideAPolygonLeavesTheAreaAroundIt)
{
    std::vector<uint8_t> set = BuildSet(kRoom);
    MeshPtr mesh(LoadMesh(set));
    // Declared after the mesh so that it is destroyed before the mesh it was created on.
    QueryPtr query(nmNavMeshQuery::create(mesh.get(), 256));
    const float c[3] = {10, 0.5f, 10}, e[3] = {1, 0.5f, 1};
    const Box box = MakeBox(c, e);
    const nmPolyHandle before = mesh->tileHandle(mesh->tileByIndex(0));
    ASSERT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_REPLACED);
    EXPECT_EQ(mesh->tileHandle(mesh->tileByIndex(0)), before) << "the slot keeps its handle";
    // The box grown by the agent radius (1.5 half width) is gone; the rest stays.
    EXPECT_NEAR(WalkableArea(mesh.get()), 400.0f - 9.0f, 0.05f);
    EXPECT_EQ(PolyAt(query.get(), 10, 10), 0u);
    // The hole runs from 8.5 to 11.5 on x, so 11.4 is just inside it and 11.6 just outside.
    EXPECT_EQ(PolyAt(query.get(), 11.4f, 10), 0u);
    EXPECT_NE(PolyAt(query.get(), 11.6f, 10), 0u);
    EXPECT_NE(PolyAt(query.get(), 2, 2), 0u);
    const nmMeshTile* tile = mesh->tileByIndex(0);
    for (int i = 0; i < tile->header->polyCount; ++i)
        EXPECT_LE(tile->polys[i].vertCount, 6);
    // Every vertex lies on the tile's quantum grid.
    const float q = 1.0f / 819.0f; // 819 whole steps of 20 / 16384 in one unit
    for (int i = 0; i < tile->header->vertCount; ++i)
    {
        // Grid steps count from x = 10, the middle of the tile. An edge at local 1.5 would be
        // 1228.5 steps, so cut vertices can land slightly off the exact hole, which the area
        // tolerance above allows for.
        const float local = tile->verts[i * 3] - 10.0f;
        EXPECT_NEAR(local / q, std::round(local / q), 1e-2f);
    }
    // A path still goes around the hole.
    nmQueryFilter filter;
    const float s[3] = {2, 0, 10}, g[3] = {18, 0, 10};
    nmPolyHandle a = PolyAt(query.get(), 2, 10), b = PolyAt(query.get(), 18, 10);
    nmResult st = query->beginPathSearch(a, b, s, g, &filter);
    while (nmStatusInProgress(st))
        st = query->continuePathSearch(100, nullptr);
    nmPolyHandle path[64];
    int n = 0;
    // Compared with plain NAV_SUCCESS, so a result carrying any further status bit fails here.
    EXPECT_EQ(query->finishPathSearch(path, &n, 64), NAV_SUCCESS);
    // Restoring gives the stored tile back.
    ASSERT_EQ(mesh->restoreTileFromSet(set.data(), set.size(), 0), NAV_SUCCESS);
    EXPECT_NEAR(WalkableArea(mesh.get()), 400.0f, 0.01f);
}

// All four boxes go to the same mesh, which works because each of them has to leave the tile as it
// was.
TEST(Carving, CasesThatCutNothing)
{
    std::vector<uint8_t> set = BuildSet(kRoom);
    MeshPtr mesh(LoadMesh(set));
    const float far[3] = {50, 0, 50}, e[3] = {1, 0.5f, 1};
    Box box = MakeBox(far, e);
    EXPECT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_UNCHANGED);
    const float c[3] = {10, 0.5f, 10};
    box = MakeBox(c, e);
    // The bounds still overlap the tile, so it is the flattened matrix, which has no inverse, that
    // has to be handled here.
    box.matrix[0] = box.matrix[1] = box.matrix[2] = 0; // scaled to 0 on x
    EXPECT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_UNCHANGED);
    // High above the floor: agents fit under it.
    const float high[3] = {10, 5, 10};
    // The box's underside is at 5 - 0.5 = 4.5, well over the agent height of 2.
    box = MakeBox(high, e);
    EXPECT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_UNCHANGED);
    // Below the floor, the hull does not reach above the box's top.
    const float low[3] = {10, -3, 10};
    // The top is at -3 + 0.5 = -2.5, below the floor at 0.
    box = MakeBox(low, e);
    EXPECT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_UNCHANGED);
}

TEST(Carving, BevelPlanesOnlyForTurnedBoxes)
{
    const float c[3] = {0, 0, 0}, e[3] = {1, 1, 1}, K[3] = {0, 0, 0};
    nmHullPlane planes[12];
    // A turn of 0.1 radians, under 6 degrees, still counts as straight and gives just the box's
    // six sides; 45 degrees adds four planes.
    Box straight = MakeBox(c, e, 0.1f);
    EXPECT_EQ(nmBuildHull(straight.matrix, straight.extents, straight.bmin, straight.bmax, K, 2, 0.5f, planes), 6);
    Box turned = MakeBox(c, e, 0.7853982f);
    EXPECT_EQ(nmBuildHull(turned.matrix, turned.extents, turned.bmin, turned.bmax, K, 2, 0.5f, planes), 10);
}

TEST(Carving, OffMeshConnectionsSurvive)
{
    const char* text =
        "tile 40 40\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 10  0 0 10\n"
        "poly 0  20 0 0  30 0 0  30 0 10  20 0 10\n"
        "offmesh 9 0 5  21 0 5  1 1 2\n";
    MeshPtr mesh(LoadMesh(BuildSet(text)));
    // The hole spans x 3.5 to 6.5, so the connection's start at x = 9 keeps its floor.
    const float c[3] = {5, 0.5f, 5}, e[3] = {1, 0.5f, 1};
    const Box box = MakeBox(c, e);
    ASSERT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax, nullptr),
              NM_CARVE_REPLACED);
    const nmMeshTile* tile = mesh->tileByIndex(0);
    ASSERT_EQ(tile->header->offMeshConCount, 1);
    const nmTilePoly& con = tile->polys[tile->offMeshCons[0].poly];
    EXPECT_TRUE(con.isOffMesh());
    int links = 0;
    // The links form a list threaded through the tile's link array and ended by NAV_NO_LINK. It is
    // read from the new tile, as carving replaced the old one.
    for (uint32_t l = con.firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
        links++;
    EXPECT_EQ(links, 2);
}

TEST(Carving, TooManyPolygonsAreRefusedAndTheTileStays)
{
    std::vector<uint8_t> set = BuildSet(kRoom);
    // Shrink the handle's polygon bits to one polygon per tile.
    nmTileSetHeader header;
    std::memcpy(&header, set.data(), sizeof(header));
    header.params.maxPolys = 1;
    std::memcpy(set.data(), &header, sizeof(header));
    // The stored handle must match the bit layout that maxPolys = 1 leads to: the lowest bit is
    // the slot and the salt starts right above it.
    uint32_t handle = (1u << 1); // salt 1, slot 0, no polygon bits
    std::memcpy(&set[40], &handle, 4);
    MeshPtr mesh(LoadMesh(set));
    const float c[3] = {10, 0.5f, 10}, e[3] = {1, 0.5f, 1};
    const Box box = MakeBox(c, e);
    std::string logged;
    // The lambda captures nothing, so it reaches the string through this static pointer, which is
    // set again on each run before the call.
    static std::string* sink;
    sink = &logged;
    EXPECT_EQ(nmCarveTile(mesh.get(), mesh->tileByIndex(0), 1, box.matrix, box.extents, box.bmin, box.bmax,
                          [](const char* m) { *sink = m; }),
              NM_CARVE_UNCHANGED);
    EXPECT_NE(logged.find("Too many polygons created"), std::string::npos);
    EXPECT_EQ(mesh->tileCount(), 1u);
    EXPECT_NEAR(WalkableArea(mesh.get()), 400.0f, 0.01f);
}

TEST(Carving, AnEdgeSharedByThreePolygonsLinksTheLastToTheFirst)
{
    // A and B share the edge 0-1, and so does C, which comes last: the reversed edge of C takes
    // the record of A over, so A and C are neighbours and B keeps a wall there.
    nmCarveWorkspace ws;
    // A width of 16384 gives a quantum of 1, so the whole coordinates below already lie on the
    // grid.
    ws.setQuantum(16384.0f);
    const float a[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float b[] = {1, 0, 0, 0, 0, 0, 0, 0, -1};
    const float c[] = {1, 0, 0, 0, 0, 0, 1, 0, -1};
    ASSERT_TRUE(ws.addPolygon(a, 3, 0, 0, true));
    ASSERT_TRUE(ws.addPolygon(b, 3, 0, 0, true));
    ASSERT_TRUE(ws.addPolygon(c, 3, 0, 0, true));
    ws.linkNeighbours();
    // Neighbours are stored as index plus one, with 0 for a wall: 3 means the polygon at index 2.
    EXPECT_EQ(ws.polys[0].neis[0], 3);
    EXPECT_EQ(ws.polys[1].neis[0], 0);
    EXPECT_EQ(ws.polys[2].neis[0], 1);
}

TEST(Carving, QuantumIsOneOverTheWholeStepsInAUnitAndStaysFiniteForWideTiles)
{
    nmCarveWorkspace ws;
    struct Case
    {
        float width, quantum;
    };
    // The steps per unit are rounded down: 16384 / 20 = 819.2 gives 819, and 16384 / 10000 = 1.6
    // gives 1.
    for (const Case c : {Case{20.0f, 1.0f / 819.0f}, Case{64.0f, 1.0f / 256.0f}, Case{10000.0f, 1.0f},
                         Case{16384.0f, 1.0f}})
    {
        ws.setQuantum(c.width);
        EXPECT_FLOAT_EQ(ws.quantum(), c.quantum) << c.width;
    }
    // No whole step fits into a unit: the tile's width holds 16384 steps instead.
    ws.setQuantum(32768.0f);
    EXPECT_FLOAT_EQ(ws.quantum(), 2.0f);
    const float p[3] = {3.1f, 0, 0};
    float s[3];
    ws.snap(p, s);
    // 3.1 is 1.55 steps of 2, which rounds to 2 steps and so to 4; cutting off the fraction would
    // give 2.
    EXPECT_FLOAT_EQ(s[0], 4.0f);
}
