#pragma once
// Builds a tile set (a NavMesh asset's data) from a short description: the tile grid, the
// agent size, convex walkable polygons with their areas (and layers for stacked floors) and
// off-mesh connections. Polygons are cut at tile borders and written through the carving
// tile writer. Adjacent polygons link where they share an edge vertex for vertex.
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshTypes.h"

struct nmBuildPolygon
{
    std::vector<float> verts; // x, y, z per vertex, convex
    uint8_t area = 0;
    int layer = 0;
};

struct nmBuildOffMesh
{
    float start[3];
    float end[3];
    float radius = 0.5f;
    float cost = -1.0f;
    bool bidirectional = true;
    uint8_t area = 2;
    int layer = 0;
    uint32_t userId = 0;
};

struct nmBuildDesc
{
    float origin[3] = {0, 0, 0};
    float tileWidth = 0;
    float tileHeight = 0;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentClimb = 0.4f;
    bool heightMesh = false;
    std::vector<nmBuildPolygon> polygons;
    std::vector<nmBuildOffMesh> offMesh;
};

// Text form, one statement per line ('#' starts a comment):
//   tile W H | origin X Y Z | agent HEIGHT RADIUS CLIMB | heightmesh | layer N
//   poly AREA x y z x y z x y z ... | offmesh sx sy sz ex ey ez RADIUS BIDIR(0|1) AREA [COST]
bool nmParseBuildDesc(const std::string& text, nmBuildDesc& desc, std::string& error);
bool nmBuildTileSet(const nmBuildDesc& desc, std::vector<uint8_t>& out, std::string& error);
