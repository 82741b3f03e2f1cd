// Navigation-mesh tile data: the input is a tile set as the engine stores it. A set that
// loads is queried the ways agents query it (nearest polygons, a whole path search with its
// corners, slides, casts, neighbourhoods and walls) between points inside its tiles.
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Runs the navigation queries from one point towards another, and the entry point below calls it
// for points taken from the bounds of loaded tiles. The nearest-polygon lookups come first because
// their handles and snapped positions feed the later calls. Queries that need just the start
// polygon run before the path search, which needs both ends. Results are not compared with
// anything; the calls only have to finish within the buffers they are given.
void QueryBetween(nmNavMeshQuery* query, const float* a, const float* b)
{
    nmQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    nmPolyHandle ra = 0, rb = 0;
    float pa[3], pb[3];
    query->findNearestPoly(a, extents, &filter, &ra, pa);
    query->findNearestPoly(b, extents, &filter, &rb, pb);
    if (ra == 0)
        return;
    float result[3];
    nmPolyHandle visited[32];
    int count = 0;
    query->slideAlongSurface(ra, pa, b, &filter, result, visited, &count, 32);
    float t = 0, hit[3], normal[3];
    query->castAlongSurface(ra, pa, b, &filter, &t, hit, normal, visited, &count, 32);
    // The same cast again without a visited list, to cover a null buffer with capacity 0.
    query->castAlongSurface(ra, pa, b, &filter, &t, hit, normal, nullptr, nullptr, 0);
    uint32_t flags = 0;
    float cost = 0, height = 0;
    query->castWithCost(ra, pa, b, &filter, &t, normal, &flags, &cost, &height);
    nmPolyHandle around[32], parents[32];
    query->collectNearbyPolygons(ra, pa, &filter, around, parents, &count, 32, 3.0f);
    // Six floats for each of 32 segments, 192 in all; the capacity passed below counts segments,
    // not floats.
    float segments[32 * 6];
    nmPolyHandle segmentRefs[32];
    query->polygonWallSegments(ra, &filter, segments, segmentRefs, &count, 32);
    query->polygonHeight(ra, pa, &height);
    query->closestPointOnPolygonEdge(ra, b, result);
    if (rb == 0)
        return;
    nmResult status = query->beginPathSearch(ra, rb, pa, pb, &filter);
    // Advances the search in slices and gives up after 256 of them, so finishPathSearch can also
    // meet a search that is unfinished or never began.
    for (int step = 0; step < 256 && nmStatusInProgress(status); ++step)
        status = query->continuePathSearch(16, nullptr);
    nmPolyHandle path[64];
    int pathCount = 0;
    query->finishPathSearch(path, &pathCount, 64);
    float corners[16 * 3];
    uint8_t cornerFlags[16];
    nmPolyHandle cornerRefs[16];
    int cornerCount = 0;
    if (pathCount > 0)
        query->buildCornerPath(pa, pb, path, pathCount, corners, cornerFlags, cornerRefs, &cornerCount, 16);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nmNavMesh* mesh = nmNavMesh::create();
    if (mesh == nullptr)
        return 0;
    if (nmStatusSucceeded(mesh->InitFromData(data, size)))
    {
        nmNavMeshQuery* query = nmNavMeshQuery::create(mesh, 256);
        if (query != nullptr)
        {
            for (int i = 0; i < mesh->maxTiles() && i < 4; ++i)
            {
                const nmMeshTile* tile = mesh->tileByIndex(i);
                // A slot without a header holds no tile and has no bounds to take points from.
                if (tile->header == nullptr)
                    continue;
                const float* lo = tile->header->bmin;
                const float* hi = tile->header->bmax;
                float a[3], b[3];
                for (int k = 0; k < 3; ++k)
                {
                    // Places the points at 25% and 80% of each axis: bounds of 0 and 10 give 2.5
                    // and 8.
                    a[k] = lo[k] + (hi[k] - lo[k]) * 0.25f;
                    b[k] = lo[k] + (hi[k] - lo[k]) * 0.8f;
                }
                QueryBetween(query, a, b);
                QueryBetween(query, b, hi);
            }
            // The query was created over the mesh, so it goes first.
            nmNavMeshQuery::destroy(query);
        }
    }
    nmNavMesh::destroy(mesh);
    return 0;
}
