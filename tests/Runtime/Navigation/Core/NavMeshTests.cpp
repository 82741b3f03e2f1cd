/*
 * Builds tile sets in memory from text, loads them into a mesh and checks what loading leaves
 * behind: links between polygons, tile slots, handles and salts. Several tests patch bytes in a
 * copy of a good set, so they depend on its layout: a 40-byte header, then for each tile a 4-byte
 * handle, a 4-byte size and the tile block. Damaged sets must be refused with a failure status or,
 * if they load, withstand queries.
 */
#include <climits>
#include <cstring>
#include <memory>

#include "tests/Runtime/Navigation/Core/NavTestMeshes.h"

namespace
{
using MeshPtr = std::unique_ptr<nmNavMesh, MeshDeleter>;

// Follows a list threaded by index through the tile's link array. The tile must be loaded and the
// list must end in NAV_NO_LINK, or the walk does not stop; a polygon without links gives 0.
int LinkCount(const nmMeshTile* tile, int poly)
{
    int n = 0;
    for (uint32_t l = tile->polys[poly].firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
        n++;
    return n;
}
}

TEST(NavMesh, TilesOfA2x2GridLinkAcrossTheirBorders)
{
    MeshPtr mesh(LoadMesh(BuildSet(kFloor2x2)));
    ASSERT_EQ(mesh->tileCount(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        const nmMeshTile* tile = mesh->tileByIndex(i);
        ASSERT_NE(tile->header, nullptr);
        EXPECT_EQ(tile->header->polyCount, 1);
        // Each tile has two neighbours along its edges. The one diagonally across touches it only
        // at a corner, so the count is 2 and not 3.
        EXPECT_EQ(LinkCount(tile, 0), 2) << "tile " << i;
        for (uint32_t l = tile->polys[0].firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
        {
            // With one polygon per tile, each link must cross a border, so its side cannot be
            // 0xFF, the mark of a link within a tile.
            EXPECT_NE(tile->links[l].side, 0xFF);
            EXPECT_EQ(tile->links[l].bmin, 0);
            EXPECT_EQ(tile->links[l].bmax, 255);
            EXPECT_TRUE(mesh->isLivePolyRef(tile->links[l].ref));
        }
    }
}

TEST(NavMesh, TilesAtTheGridsLimitsHaveNoNeighbourPastThem)
{
    // Two tiles that touch in space are moved to cells at opposite ends of the 32-bit grid: a
    // neighbour computed by wrapping around would link them.
    struct Case
    {
        int a[2], b[2]; // cells of the 2 x 2 floor (x, y) whose tiles move
        int toA[2], toB[2];
    };
    // In the first case INT_MAX + 1 wraps to INT_MIN, which would make b the neighbour of a
    // towards higher x. The second case does this along y with the roles swapped, the third along
    // both axes at once.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {INT_MAX, 0}, {INT_MIN, 0}},
        {{0, 1}, {0, 0}, {0, INT_MIN}, {0, INT_MAX}},
        {{0, 0}, {1, 1}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}},
    };
    const std::vector<uint8_t> set = BuildSet(kFloor2x2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.toA[0] << " " << c.toA[1]);
        std::vector<uint8_t> moved = set;
        // index counts blocks in set order and is later passed to tileByIndex, so the test relies
        // on loading filling the slots in that order. The -1 lets the asserts below catch a cell
        // that was not found.
        int indexA = -1, indexB = -1, index = 0;
        for (size_t block : TileBlocks(set))
        {
            nmTileHeader h;
            // Copied out and back because a byte vector does not promise a header's alignment at
            // this offset.
            std::memcpy(&h, &set[block], sizeof(h));
            const int* to = nullptr;
            if (h.x == c.a[0] && h.y == c.a[1])
            {
                to = c.toA;
                indexA = index;
            }
            else if (h.x == c.b[0] && h.y == c.b[1])
            {
                to = c.toB;
                indexB = index;
            }
            if (to != nullptr)
            {
                h.x = to[0];
                h.y = to[1];
                std::memcpy(&moved[block], &h, sizeof(h));
            }
            ++index;
        }
        ASSERT_GE(indexA, 0);
        ASSERT_GE(indexB, 0);
        MeshPtr mesh(LoadMesh(moved));
        for (int from : {indexA, indexB})
        {
            const nmMeshTile* tile = mesh->tileByIndex(from);
            const uint32_t other = static_cast<uint32_t>(from == indexA ? indexB : indexA);
            for (int p = 0; p < tile->header->polyCount; ++p)
                for (uint32_t l = tile->polys[p].firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
                    EXPECT_NE(mesh->decodeTile(tile->links[l].ref), other) << "tile " << from;
        }
    }
}

TEST(NavMesh, InternalLinksThatNameThemselvesOrAreOneWayAreDropped)
{
    // Polygon 1 shares one edge with polygon 0; its other edges are walls or tile borders.
    const std::vector<uint8_t> set = BuildSet(kTwoSquares);
    const size_t tile = TileBlocks(set).at(0);
    nmTilePoly second;
    std::memcpy(&second, &set[PolyRecord(set, tile, 1)], sizeof(second));
    struct Case
    {
        const char* what;
        uint16_t wallTarget; // what polygon 1's walls are made to name (polygon index + 1)
        int links;           // links of polygon 1 after loading
    };
    // Neighbour words hold a polygon index plus one, and 0 for a wall. With 2, polygon 1 names
    // itself, so only the shared edge's link stays. With 1 it names polygon 0, which names it back
    // on the shared edge, so the two rewritten walls count as well: 1 + 2 = 3.
    const Case cases[] = {{"itself", 2, 1}, {"the other, which names it back", 1, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = set;
        nmTilePoly poly = second;
        for (int j = 0; j < poly.vertCount; ++j)
            if (poly.neis[j] == 0)
                poly.neis[j] = c.wallTarget;
        std::memcpy(&bad[PolyRecord(set, tile, 1)], &poly, sizeof(poly));
        MeshPtr mesh(LoadMesh(bad));
        EXPECT_EQ(LinkCount(mesh->tileByIndex(0), 1), c.links);
    }
    // Polygon 0 naming polygon 1 on a wall, one way: only the shared edge links them.
    std::vector<uint8_t> oneWay = set;
    nmTilePoly first;
    std::memcpy(&first, &set[PolyRecord(set, tile, 0)], sizeof(first));
    nmTilePoly broken = second;
    // This also clears polygon 1's side of the shared edge. Polygon 0 still names polygon 1 there
    // but gets no answer, so it ends with 0 links.
    for (int j = 0; j < broken.vertCount; ++j)
        broken.neis[j] = 0; // polygon 1 names nobody
    std::memcpy(&oneWay[PolyRecord(set, tile, 1)], &broken, sizeof(broken));
    MeshPtr mesh(LoadMesh(oneWay));
    EXPECT_EQ(LinkCount(mesh->tileByIndex(0), 0), 0);
}

TEST(NavMesh, UnloadAndReloadChangeOrKeepTheSalt)
{
    std::vector<uint8_t> set = BuildSet(kFloor2x2);
    MeshPtr mesh(LoadMesh(set));
    const nmPolyHandle handle = mesh->tileHandle(mesh->tileByIndex(1));
    ASSERT_TRUE(mesh->isLivePolyRef(handle));
    uint8_t* data = nullptr;
    int size = 0;
    ASSERT_EQ(mesh->unloadTile(handle, &data, &size), NAV_SUCCESS);
    EXPECT_EQ(data, nullptr) << "owned data is freed";
    EXPECT_FALSE(mesh->isLivePolyRef(handle));
    EXPECT_EQ(mesh->tileCount(), 3u);
    // The neighbours lost their links into the removed tile.
    EXPECT_EQ(LinkCount(mesh->tileByIndex(0), 0), 1);
    // Restoring without a handle takes the slot with a salt one higher.
    ASSERT_EQ(mesh->restoreTileFromSet(set.data(), set.size(), 1), NAV_SUCCESS);
    const nmPolyHandle again = mesh->tileHandle(mesh->tileByIndex(1));
    EXPECT_NE(again, handle);
    EXPECT_EQ(mesh->decodeSalt(again), mesh->decodeSalt(handle) + 1);
    // The slot is in use again, but the old handle carries the previous salt, which keeps it from
    // reaching the new tile.
    EXPECT_FALSE(mesh->isLivePolyRef(handle));
    EXPECT_EQ(LinkCount(mesh->tileByIndex(0), 0), 2);
    // Loading with the old handle brings the old salt back.
    ASSERT_EQ(mesh->unloadTile(again, nullptr, nullptr), NAV_SUCCESS);
    // Skips the 40-byte set header. An entry is 8 bytes of handle and size plus s bytes of tile,
    // so one step reaches entry 1, the tile just unloaded.
    const uint8_t* entry = set.data() + 40;
    for (int i = 0; i < 1; ++i)
    {
        int32_t s;
        std::memcpy(&s, entry + 4, 4);
        entry += 8 + s;
    }
    int32_t entrySize;
    std::memcpy(&entrySize, entry + 4, 4);
    // NAV_TILE_OWNS_DATA hands this buffer to the mesh, which frees it, so it comes from the
    // navigation allocator and the test does not release it.
    uint8_t* copy = static_cast<uint8_t*>(nmAllocNav(entrySize));
    std::memcpy(copy, entry + 8, entrySize);
    nmPolyHandle result = 0;
    ASSERT_EQ(mesh->LoadTileData(copy, entrySize, NAV_TILE_OWNS_DATA, handle, &result), NAV_SUCCESS);
    EXPECT_EQ(result, handle);
    EXPECT_TRUE(mesh->isLivePolyRef(handle));
}

TEST(NavMesh, HandleBitsOfTheSmallestGrid)
{
    MeshPtr mesh(nmNavMesh::create());
    nmMeshGridParams params = {{0, 0, 0}, 1, 1, 1, 1};
    ASSERT_EQ(mesh->initTileGrid(params, 1), NAV_SUCCESS);
    // The three parts fill 32 bits: 1 for the tile, 0 for the polygon, as a single one needs no
    // index, and 31 for the salt.
    EXPECT_EQ(mesh->tileBits(), 1u);
    EXPECT_EQ(mesh->polyBits(), 0u);
    EXPECT_EQ(mesh->saltBits(), 31u);
    MeshPtr wide(nmNavMesh::create());
    // 1 << 12 is 4096, so tiles and polygons take at least 12 bits each. That leaves at most 8 of
    // 32 for the salt, and the grid is refused.
    nmMeshGridParams tooMany = {{0, 0, 0}, 1, 1, 1 << 12, 1 << 12};
    EXPECT_EQ(wide->initTileGrid(tooMany, 1), NAV_FAILURE | NAV_INVALID_PARAM);
}

TEST(NavMesh, EmptyTileSetLoadsWithoutTiles)
{
    nmTileSetHeader header = {NAV_SET_MAGIC, 1, 0, {{0, 0, 0}, 10, 10, 1, 1}};
    MeshPtr mesh(nmNavMesh::create());
    EXPECT_EQ(mesh->InitFromData(reinterpret_cast<uint8_t*>(&header), sizeof(header)), NAV_SUCCESS);
    EXPECT_EQ(mesh->tileCount(), 0u);
    nmNavMeshQuery* query = nmNavMeshQuery::create(mesh.get(), 16);
    nmQueryFilter filter;
    // Starts at 1 so that the 0 checked below must come from the query: finding no polygon is a
    // success with a zero handle.
    nmPolyHandle ref = 1;
    const float p[3] = {0, 0, 0}, ext[3] = {100, 100, 100};
    EXPECT_EQ(query->findNearestPoly(p, ext, &filter, &ref, nullptr), NAV_SUCCESS);
    EXPECT_EQ(ref, 0u);
    nmNavMeshQuery::destroy(query);
}

TEST(NavMesh, TileSetsCutAtEveryByteAreRefused)
{
    const std::vector<uint8_t> set = BuildSet(kFloor2x2);
    // Cut 0 passes an empty buffer, cut 40 a complete header whose four tiles are absent. The
    // uncut set is not tried, as it would load.
    for (size_t cut = 0; cut < set.size(); ++cut)
    {
        std::vector<uint8_t> part(set.begin(), set.begin() + cut);
        MeshPtr mesh(nmNavMesh::create());
        EXPECT_TRUE(nmStatusFailed(mesh->InitFromData(part.data(), part.size()))) << "cut at " << cut;
    }
}

TEST(NavMesh, DamagedFieldsAreRefusedWithoutACrash)
{
    const std::vector<uint8_t> set = BuildSet(kLShape);
    const size_t tile = 48; // first tile block, after the set header and the entry's handle and size
    struct Case
    {
        size_t offset;
        int32_t value;
        nmResult expected;
    };
    // Offsets up to 8 lie in the set header, 44 is the first entry's size, the rest lie in the
    // tile header. The count 0x40000000 times any record size that is a multiple of 4 is a
    // multiple of 2^32, so a 32-bit product would come out as 0 bytes.
    const Case cases[] = {
        {0, 0x12345678, NAV_FAILURE | NAV_WRONG_MAGIC},
        {4, 2, NAV_FAILURE | NAV_WRONG_VERSION},
        {8, -1, NAV_FAILURE},
        {8, 0x7FFFFFFF, NAV_FAILURE},
        {44, -8, NAV_FAILURE | NAV_INVALID_PARAM},       // negative dataSize
        {44, 0x7FFFFFF0, NAV_FAILURE | NAV_INVALID_PARAM}, // dataSize past the end
        {tile + 0, 0, NAV_FAILURE | NAV_WRONG_MAGIC},
        {tile + 4, 12, NAV_FAILURE | NAV_WRONG_VERSION},
        {tile + 24, 1000, NAV_FAILURE | NAV_INVALID_PARAM},  // polyCount
        {tile + 28, -1, NAV_FAILURE | NAV_INVALID_PARAM},    // vertCount
        {tile + 28, 2, NAV_FAILURE | NAV_INVALID_PARAM},     // vertices the polygons index
        {tile + 32, 0x40000000, NAV_FAILURE | NAV_INVALID_PARAM},
        {tile + 36, 0, NAV_FAILURE | NAV_INVALID_PARAM},     // detail meshes missing
        {tile + 44, 100000, NAV_FAILURE | NAV_INVALID_PARAM},
        {tile + 48, 5, NAV_FAILURE | NAV_INVALID_PARAM},     // bounding-volume nodes past the end
        {tile + 52, 3, NAV_FAILURE | NAV_INVALID_PARAM},
        {tile + 56, -2, NAV_FAILURE | NAV_INVALID_PARAM},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = set;
        std::memcpy(&bad[c.offset], &c.value, 4);
        MeshPtr mesh(nmNavMesh::create());
        const nmResult status = mesh->InitFromData(bad.data(), bad.size());
        EXPECT_TRUE(nmStatusFailed(status)) << "offset " << c.offset;
        // Plain NAV_FAILURE in the table accepts any failure; other cases must match the whole
        // status.
        if (c.expected != NAV_FAILURE)
        {
            EXPECT_EQ(status, c.expected) << "offset " << c.offset;
        }
    }
    // Polygon records: a vertex index, a neighbour word and a vertex count out of range.
    const size_t polys = tile + 104 + 12 * 7;
    // The polygon records follow the tile header and 7 vertices of 12 bytes, so polys is 48 + 104
    // + 84 = 236. The two bytes written below form 0x7EEE, or 32494, as a little-endian word, far
    // beyond 7 vertices.
    const size_t polyFields[] = {polys + 4, polys + 16, polys + 32};
    for (size_t offset : polyFields)
    {
        std::vector<uint8_t> bad = set;
        bad[offset] = 0xEE;
        bad[offset + 1] = 0x7E;
        MeshPtr mesh(nmNavMesh::create());
        EXPECT_TRUE(nmStatusFailed(mesh->InitFromData(bad.data(), bad.size()))) << "offset " << offset;
    }
}

TEST(NavMesh, ZeroLinkSlotsMeanNoLinks)
{
    std::vector<uint8_t> set = BuildSet("tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\n");
    // Drop the link array: maxLinkCount 0 and the block shortened by its bytes.
    nmTileHeader header;
    std::memcpy(&header, &set[48], sizeof(header));
    // Links follow the vertices and polygons: for 4 vertices and 1 polygon, 48 + 104 + 48 + 36 =
    // 236. Both values are taken before maxLinkCount becomes 0, or nothing would be erased.
    const size_t linksAt = 48 + 104 + 12 * header.vertCount + 36 * header.polyCount;
    const size_t linkBytes = 12 * header.maxLinkCount;
    set.erase(set.begin() + linksAt, set.begin() + linksAt + linkBytes);
    header.maxLinkCount = 0;
    std::memcpy(&set[48], &header, sizeof(header));
    int32_t size;
    // The size field lies in front of the erased range, so its offset still holds. Left unchanged,
    // it would reach past the end of the set.
    std::memcpy(&size, &set[44], 4);
    size -= static_cast<int32_t>(linkBytes);
    std::memcpy(&set[44], &size, 4);
    MeshPtr mesh(LoadMesh(set));
    EXPECT_EQ(mesh->tileByIndex(0)->linksFreeList, NAV_NO_LINK);
    EXPECT_EQ(mesh->tileByIndex(0)->polys[0].firstLink, NAV_NO_LINK);
}

TEST(NavMesh, StackedTilesShareACellAndOffMeshLandingsReachTheUpperFloor)
{
    // The text returns to layer 0 before the off-mesh line, so the connection belongs to the
    // ground tile while its end, at height 5, lies on the upper one.
    const char* text =
        "tile 10 10\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 10  0 0 10\n"
        "layer 1\npoly 0  0 5 0  10 5 0  10 5 10  0 5 10\n"
        "layer 0\noffmesh 2 0 2  2 5 2  0.5 1 2\n";
    MeshPtr mesh(LoadMesh(BuildSet(text)));
    nmMeshTile* tiles[4];
    ASSERT_EQ(mesh->tilesAtCell(0, 0, tiles, 4), 2);
    const nmMeshTile* ground = mesh->tileAtCell(0, 0, 0);
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->header->offMeshConCount, 1);
    const nmTilePoly& con = ground->polys[ground->offMeshCons[0].poly];
    // Edge 0 marks the link at the connection's start, edge 1 the one at its end. The whole list
    // is scanned, so their order does not matter.
    bool start = false, end = false;
    for (uint32_t l = con.firstLink; l != NAV_NO_LINK; l = ground->links[l].next)
    {
        start = start || ground->links[l].edge == 0;
        if (ground->links[l].edge == 1)
        {
            end = true;
            // Subtracting the address of tile 0 turns the upper tile's pointer into its array
            // index, which is what decodeTile returns.
            EXPECT_EQ(mesh->decodeTile(ground->links[l].ref),
                      static_cast<uint32_t>(mesh->tileAtCell(0, 0, 1) - mesh->tileByIndex(0)));
        }
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(end);
}

// No result is compared: the test passes when each call returns, whatever a damaged mesh that
// still loads contains.
TEST(NavMesh, EveryFlippedByteIsRefusedOrStaysQueryable)
{
    const char* text =
        "tile 10 10\nagent 2 0.5 0.4\n"
        "poly 0  0 0 0  10 0 0  10 0 2  10 0 10  0 0 10\n"
        "poly 0  10 0 0  20 0 0  20 0 2  10 0 2\n"
        "offmesh 5 0 5  15 0 1  1 1 2\n";
    const std::vector<uint8_t> set = BuildSet(text);
    const float a[3] = {1, 0, 9}, b[3] = {19, 0, 1}, ext[3] = {2, 2, 2};
    for (size_t i = 0; i < set.size(); ++i)
    {
        std::vector<uint8_t> bad = set;
        bad[i] ^= 0xA5;
        MeshPtr mesh(nmNavMesh::create());
        if (nmStatusFailed(mesh->InitFromData(bad.data(), bad.size())))
            continue;
        nmNavMeshQuery* query = nmNavMeshQuery::create(mesh.get(), 64);
        nmQueryFilter filter;
        // The handles start at 0 because the statuses below are ignored; with either still 0, the
        // points are not used.
        nmPolyHandle ra = 0, rb = 0;
        float pa[3], pb[3];
        query->findNearestPoly(a, ext, &filter, &ra, pa);
        query->findNearestPoly(b, ext, &filter, &rb, pb);
        if (ra != 0 && rb != 0)
        {
            nmResult st = query->beginPathSearch(ra, rb, pa, pb, &filter);
            while (nmStatusInProgress(st))
                st = query->continuePathSearch(16, nullptr);
            nmPolyHandle path[32];
            int n = 0;
            query->finishPathSearch(path, &n, 32);
            float corners[16 * 3];
            int nc = 0;
            if (n > 0)
                query->buildCornerPath(pa, pb, path, n, corners, nullptr, nullptr, &nc, 16);
            float t, hit[3], normal[3];
            nmPolyHandle visited[16];
            int nv = 0;
            query->castAlongSurface(ra, pa, pb, &filter, &t, hit, normal, visited, &nv, 16);
            float result[3];
            query->slideAlongSurface(ra, pa, pb, &filter, result, visited, &nv, 16);
            float walls[16 * 6];
            query->polygonWallSegments(ra, &filter, walls, visited, &nv, 16);
        }
        // Stands outside the branch so that the query is also released when no polygon was found,
        // and before its mesh goes out of scope.
        nmNavMeshQuery::destroy(query);
    }
}
