#pragma once
// Small meshes built through the tile set builder for the navigation tests.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TileSetBuilder.h"

inline std::vector<uint8_t> BuildSet(const std::string& text)
{
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    EXPECT_TRUE(nmParseBuildDesc(text, desc, error)) << error;
    EXPECT_TRUE(nmBuildTileSet(desc, set, error)) << error;
    return set;
}

struct MeshDeleter
{
    void operator()(nmNavMesh* mesh) const { nmNavMesh::destroy(mesh); }
};
struct QueryDeleter
{
    void operator()(nmNavMeshQuery* query) const { nmNavMeshQuery::destroy(query); }
};

inline nmNavMesh* LoadMesh(const std::vector<uint8_t>& set)
{
    nmNavMesh* mesh = nmNavMesh::create();
    const nmResult status = mesh->InitFromData(set.data(), set.size());
    EXPECT_EQ(status, NAV_SUCCESS);
    return mesh;
}

// Two squares side by side in one tile, of areas 0 and 3 (kept apart by the builder).
inline const char* kTwoSquares =
    "tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 4 0 0 4 0 4 0 0 4\npoly 3 4 0 0 8 0 0 8 0 4 4 0 4\n";

// A 20 x 20 floor in 2 x 2 tiles of 10.
inline const char* kFloor2x2 = "tile 10 10\nagent 2 0.5 0.4\npoly 0  0 0 0  20 0 0  20 0 20  0 0 20\n";

// An L: a room and a corridor leaving it at x = 10 between z = 0 and z = 2.
inline const char* kLShape =
    "tile 100 100\nagent 2 0.5 0.4\n"
    "poly 0  0 0 0  10 0 0  10 0 2  10 0 10  0 0 10\n"
    "poly 0  10 0 0  20 0 0  20 0 2  10 0 2\n";

// The tile blocks of a built set: offsets of each tile's data (after the set header and the
// entry's handle and size).
inline std::vector<size_t> TileBlocks(const std::vector<uint8_t>& set)
{
    std::vector<size_t> blocks;
    nmTileSetHeader header;
    std::memcpy(&header, set.data(), sizeof(header));
    size_t offset = sizeof(header);
    for (int i = 0; i < header.tileCount; ++i)
    {
        int32_t size;
        std::memcpy(&size, &set[offset + 4], 4);
        blocks.push_back(offset + 8);
        offset += 8 + static_cast<size_t>(size);
    }
    return blocks;
}

// The offset of polygon poly's record in the tile block at tile.
inline size_t PolyRecord(const std::vector<uint8_t>& set, size_t tile, int poly)
{
    nmTileHeader header;
    std::memcpy(&header, &set[tile], sizeof(header));
    return tile + sizeof(nmTileHeader) + 12 * static_cast<size_t>(header.vertCount) +
           sizeof(nmTilePoly) * static_cast<size_t>(poly);
}

