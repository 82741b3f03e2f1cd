// movra-navmesh: builds navigation tile sets from a short text, answers path queries on
// them and lists their tiles and links.
//   build DESC OUT                 writes the tile set of the description DESC to OUT
//   path SET sx sy sz ex ey ez     prints the polygons, corners and status of a path query
//   info SET                       lists the tiles and their links
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-navmesh build DESC OUT | path SET sx sy sz ex ey ez | info SET\n";

namespace
{
bool ReadFile(const char* path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

nmNavMesh* LoadSet(const char* path)
{
    std::vector<uint8_t> data;
    if (!ReadFile(path, data))
    {
        std::fprintf(stderr, "movra-navmesh: cannot read %s\n", path);
        return nullptr;
    }
    nmNavMesh* mesh = nmNavMesh::create();
    if (mesh == nullptr)
        return nullptr;
    const nmResult status = mesh->InitFromData(data.data(), data.size());
    if (nmStatusFailed(status))
    {
        std::fprintf(stderr, "movra-navmesh: %s is not a valid tile set (status 0x%08X)\n", path, status);
        nmNavMesh::destroy(mesh);
        return nullptr;
    }
    return mesh;
}

int Build(const char* descPath, const char* outPath)
{
    std::vector<uint8_t> text;
    if (!ReadFile(descPath, text))
    {
        std::fprintf(stderr, "movra-navmesh: cannot read %s\n", descPath);
        return 1;
    }
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    if (!nmParseBuildDesc(std::string(text.begin(), text.end()), desc, error) || !nmBuildTileSet(desc, set, error))
    {
        std::fprintf(stderr, "movra-navmesh: %s: %s\n", descPath, error.c_str());
        return 1;
    }
    movra::tools::MakeOutputFolder(outPath);
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(set.data()), static_cast<std::streamsize>(set.size()));
    if (!out)
    {
        std::fprintf(stderr, "movra-navmesh: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", outPath, set.size());
    return 0;
}

int Path(const char* setPath, char** coords)
{
    float start[3], end[3];
    for (int i = 0; i < 3; ++i)
    {
        start[i] = std::strtof(coords[i], nullptr);
        end[i] = std::strtof(coords[3 + i], nullptr);
    }
    nmNavMesh* mesh = LoadSet(setPath);
    if (mesh == nullptr)
        return 1;
    nmNavMeshQuery* query = nmNavMeshQuery::create(mesh, 2048);
    nmQueryFilter filter;
    const float ext[3] = {2.0f, 4.0f, 2.0f};
    nmPolyHandle startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    query->findNearestPoly(start, ext, &filter, &startRef, startPt);
    query->findNearestPoly(end, ext, &filter, &endRef, endPt);
    int rc = 0;
    if (startRef == 0 || endRef == 0)
    {
        std::printf("status 0x%08X\nno polygon near the %s point\n", NAV_FAILURE, startRef == 0 ? "start" : "end");
        rc = 1;
    }
    else
    {
        nmPolyHandle path[256];
        int count = 0;
        nmResult status = query->beginPathSearch(startRef, endRef, startPt, endPt, &filter);
        while (nmStatusInProgress(status))
            status = query->continuePathSearch(1000, nullptr);
        status = query->finishPathSearch(path, &count, 256);
        std::printf("status 0x%08X\npolygons %d:", status, count);
        for (int i = 0; i < count; ++i)
            std::printf(" 0x%X", path[i]);
        std::printf("\n");
        float corners[64 * 3];
        uint8_t flags[64];
        nmPolyHandle refs[64];
        int ncorners = 0;
        if (count > 0)
        {
            float target[3];
            nmVcopy(target, endPt);
            if (path[count - 1] != endRef)
                query->closestPointOnPolygon(path[count - 1], endPt, target);
            const nmResult cs = query->buildCornerPath(startPt, target, path, count, corners, flags, refs, &ncorners, 64);
            std::printf("corner status 0x%08X\ncorners %d\n", cs, ncorners);
            for (int i = 0; i < ncorners; ++i)
                std::printf("  %.3f %.3f %.3f flags %d poly 0x%X\n", corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2],
                            flags[i], refs[i]);
        }
    }
    nmNavMeshQuery::destroy(query);
    nmNavMesh::destroy(mesh);
    return rc;
}

int Info(const char* setPath)
{
    nmNavMesh* mesh = LoadSet(setPath);
    if (mesh == nullptr)
        return 1;
    const nmMeshGridParams& p = mesh->params();
    std::printf("tiles %u tile size %.3f x %.3f origin %.3f %.3f %.3f\n", mesh->tileCount(), p.tileWidth, p.tileHeight,
                p.orig[0], p.orig[1], p.orig[2]);
    for (int i = 0; i < mesh->maxTiles(); ++i)
    {
        const nmMeshTile* tile = mesh->tileByIndex(i);
        if (tile->header == nullptr)
            continue;
        const nmTileHeader* h = tile->header;
        std::printf("tile %d handle 0x%X cell %d %d layer %d polygons %d vertices %d off-mesh %d\n", i,
                    mesh->tileHandle(tile), h->x, h->y, h->layer, h->polyCount, h->vertCount, h->offMeshConCount);
        for (int k = 0; k < h->polyCount; ++k)
        {
            const nmTilePoly& poly = tile->polys[k];
            std::printf("  poly 0x%X area %d%s links:", mesh->tileHandle(tile) | k, poly.area(),
                        poly.isOffMesh() ? " off-mesh" : "");
            for (uint32_t l = poly.firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
                std::printf(" 0x%X", tile->links[l].ref);
            std::printf("\n");
        }
    }
    nmNavMesh::destroy(mesh);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-navmesh", kUsage); status >= 0)
        return status;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4)
        return Build(argv[2], argv[3]);
    if (command == "path" && argc == 9)
        return Path(argv[2], &argv[3]);
    if (command == "info" && argc == 3)
        return Info(argv[2]);
    return movra::tools::RefuseArguments("movra-navmesh", kUsage, argc, argv, {"build", "path", "info"});
}
