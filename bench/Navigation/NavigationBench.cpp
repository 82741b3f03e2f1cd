// Path queries on a 32 x 32 tile mesh and crowd updates at 100 and 1,000 agents (without and
// with workers), each beside a straight-line A* over the same polygon graph (polygon centres,
// Euclidean estimate, std::priority_queue), so that their ratio can be read off.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/TileSetBuilder.h"

namespace
{
// 32 x 32 tiles of 10 units, each cut into 2 x 2 squares; about one square in eight is left
// out so that paths have to turn.
std::string GridDescription()
{
    std::string text = "tile 10 10\nagent 2 0.5 0.4\n";
    uint32_t seed = 12345;
    for (int z = 0; z < 64; ++z)
    {
        for (int x = 0; x < 64; ++x)
        {
            // The unsigned arithmetic wraps at 32 bits, and the fixed starting seed leaves out the
            // same squares on every run. The seed advances before the test, so kept and skipped
            // squares both consume one step.
            seed = seed * 1664525u + 1013904223u;
            // Tests the top byte, because the low bits of such a generator repeat with short
            // periods. Every eighth row and column is exempt and stays complete, which leaves
            // unbroken lanes across the mesh.
            if ((seed >> 24) % 8 == 0 && x % 8 != 0 && z % 8 != 0)
                continue;
            // Squares are 5 units wide: x = 3, z = 2 gives the corners (15, 10), (20, 10), (20,
            // 15) and (15, 15), all at height 0.
            const float x0 = x * 5.0f, z0 = z * 5.0f;
            char line[160];
            std::snprintf(line, sizeof(line), "poly 0 %g 0 %g %g 0 %g %g 0 %g %g 0 %g\n", x0, z0, x0 + 5, z0, x0 + 5,
                          z0 + 5, x0, z0 + 5);
            text += line;
        }
    }
    return text;
}

// Owns the mesh, the query made on it and a flat list of all polygon handles from which benchmarks
// draw endpoints. The pointers are raw and released in the destructor, so a World must not be
// copied.
struct World
{
    nmNavMesh* mesh = nullptr;
    nmNavMeshQuery* query = nullptr;
    std::vector<nmPolyHandle> polys;
    World()
    {
        nmBuildDesc desc;
        std::string error;
        std::vector<uint8_t> set;
        nmParseBuildDesc(GridDescription(), desc, error);
        nmBuildTileSet(desc, set, error);
        mesh = nmNavMesh::create();
        mesh->InitFromData(set.data(), set.size());
        query = nmNavMeshQuery::create(mesh, 4096);
        for (int t = 0; t < mesh->maxTiles(); ++t)
        {
            const nmMeshTile* tile = mesh->tileByIndex(t);
            // A tile slot without a header is unused and contributes nothing. A polygon's handle
            // is the tile's handle with the polygon index set in its low bits.
            for (int i = 0; tile->header != nullptr && i < tile->header->polyCount; ++i)
                polys.push_back(mesh->tileHandle(tile) | static_cast<uint32_t>(i));
        }
    }
    ~World()
    {
        // The query was created on the mesh, so it goes first.
        nmNavMeshQuery::destroy(query);
        nmNavMesh::destroy(mesh);
    }
};

World& SharedWorld()
{
    // Built on the first call and then shared, so the cost of building the mesh falls before a
    // benchmark's timed loop instead of inside it.
    static World world;
    return world;
}

// Writes the mean of the polygon's vertices to c. The square from (15, 10) to (20, 15) gives
// (17.5, 0, 12.5). The handle must be valid, because the tile and polygon are read without
// checking the lookup's result.
void Centre(const nmNavMesh* mesh, nmPolyHandle ref, float* c)
{
    const nmMeshTile* tile;
    const nmTilePoly* poly;
    mesh->resolvePolyRef(ref, &tile, &poly);
    nmVset(c, 0, 0, 0);
    for (int i = 0; i < poly->vertCount; ++i)
        nmVadd(c, c, &tile->verts[poly->verts[i] * 3]);
    nmVscale(c, c, 1.0f / poly->vertCount);
}

// The straight-line A* the benchmark compares against.
int BaselineAStar(const nmNavMesh* mesh, nmPolyHandle start, nmPolyHandle goal)
{
    struct Entry
    {
        float f;
        nmPolyHandle ref;
        // Reversed on purpose: std::priority_queue puts the largest element on top, and the search
        // needs the lowest estimate there.
        bool operator<(const Entry& o) const { return f > o.f; }
    };
    float goalPos[3];
    Centre(mesh, goal, goalPos);
    std::priority_queue<Entry> open;
    std::unordered_map<nmPolyHandle, float> cost;
    std::unordered_map<nmPolyHandle, nmPolyHandle> parent;
    // Zero can't be improved on, so the start never gains a parent, and the walk back from the
    // goal ends there.
    cost[start] = 0;
    float p[3];
    Centre(mesh, start, p);
    open.push({nmVdist(p, goalPos), start});
    while (!open.empty())
    {
        const Entry e = open.top();
        open.pop();
        // The straight-line estimate never exceeds the remaining distance between centres, so the
        // goal's cost is final once it is popped. Stopping when it is first pushed could miss a
        // shorter route.
        if (e.ref == goal)
            break;
        const nmMeshTile* tile;
        const nmTilePoly* poly;
        mesh->resolvePolyRef(e.ref, &tile, &poly);
        float cur[3];
        Centre(mesh, e.ref, cur);
        // Read from the map rather than the entry, since a polygon may be queued several times. A
        // stale entry thus sees the best known cost, and its neighbours then fail the improvement
        // test below.
        const float g = cost[e.ref];
        for (uint32_t l = poly->firstLink; l != NAV_NO_LINK; l = tile->links[l].next)
        {
            const nmPolyHandle n = tile->links[l].ref;
            float np[3];
            Centre(mesh, n, np);
            const float ng = g + nmVdist(cur, np);
            auto found = cost.find(n);
            // Equal costs are rejected too, which stops repeated expansions from queueing the same
            // neighbours again.
            if (found != cost.end() && found->second <= ng)
                continue;
            cost[n] = ng;
            parent[n] = e.ref;
            open.push({ng + nmVdist(np, goalPos), n});
        }
    }
    int length = 0;
    // Counts the steps back from the goal. The result is 0 when the goal was not reached or equals
    // the start. Testing with count first keeps operator[] from inserting an empty parent.
    for (nmPolyHandle r = goal; parent.count(r) != 0; r = parent[r])
        ++length;
    return length;
}

// Maps an iteration number to two scattered polygons, so both path benchmarks work through the
// same sequence. With 4000 polygons, i = 1 gives indices 3919 and 2729. The list must not be
// empty, as its size is the divisor.
void PairFor(size_t i, const std::vector<nmPolyHandle>& polys, nmPolyHandle& a, nmPolyHandle& b)
{
    a = polys[(i * 7919) % polys.size()];
    b = polys[(i * 104729 + polys.size() / 2) % polys.size()];
}

void BM_PathQuery(benchmark::State& state)
{
    World& w = SharedWorld();
    nmQueryFilter filter;
    nmPolyHandle path[1024];
    size_t i = 0;
    for (auto _ : state)
    {
        nmPolyHandle a, b;
        PairFor(i++, w.polys, a, b);
        float pa[3], pb[3];
        Centre(w.mesh, a, pa);
        Centre(w.mesh, b, pb);
        nmResult st = w.query->beginPathSearch(a, b, pa, pb, &filter);
        // The search is resumable: it has to be continued until it stops reporting progress, and
        // only then is the path collected.
        while (nmStatusInProgress(st))
            st = w.query->continuePathSearch(4096, nullptr);
        int n = 0;
        w.query->finishPathSearch(path, &n, 1024);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathQuery);

void BM_BaselineAStar(benchmark::State& state)
{
    World& w = SharedWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        nmPolyHandle a, b;
        PairFor(i++, w.polys, a, b);
        benchmark::DoNotOptimize(BaselineAStar(w.mesh, a, b));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineAStar);

void BM_CrowdUpdate(benchmark::State& state)
{
    const int agents = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    // The scheduler is global and is created by the first run that needs workers. Later runs reuse
    // it, which fits because the registered runs with workers all ask for 3.
    if (workers > 0 && GetJobScheduler() == nullptr)
        CreateJobScheduler(workers + 1);
    nmSetCrowdWorkerOverride(workers);
    World& w = SharedWorld();
    nmAgentCrowd crowd;
    crowd.init(agents, 100);
    crowd.attachMesh(w.mesh, 5.0f);
    nmMemberParams params;
    params.updateFlags = MEMBER_AVOID | MEMBER_AUTO_BRAKE;
    int added = 0;
    for (int i = 0; i < agents; ++i)
    {
        nmPolyHandle a, b;
        PairFor(static_cast<size_t>(i), w.polys, a, b);
        float pa[3], pb[3];
        Centre(w.mesh, a, pa);
        Centre(w.mesh, b, pb);
        int idx = -1;
        // A failed add leaves no usable index, so such an agent gets no move request and stays out
        // of the item count.
        if (crowd.addMember(pa, params, &idx))
        {
            crowd.requestMove(idx, b, pb);
            added++;
        }
    }
    // Ten untimed steps, a third of a simulated second, get the new move requests under way before
    // measuring starts.
    for (int f = 0; f < 10; ++f)
        crowd.update(nullptr, 1.0f / 30.0f);
    for (auto _ : state)
        crowd.update(nullptr, 1.0f / 30.0f);
    state.SetItemsProcessed(state.iterations() * added);
    // Reports how many agents were really placed, which can be lower than the requested number.
    state.counters["members"] = added;
    // The override is set through a free function, not on the crowd, so this run's value would
    // otherwise carry over to whatever runs next.
    nmSetCrowdWorkerOverride(-1);
}
BENCHMARK(BM_CrowdUpdate)->Args({100, 0})->Args({100, 3})->Args({1000, 0})->Args({1000, 3})->Unit(benchmark::kMicrosecond);
}
