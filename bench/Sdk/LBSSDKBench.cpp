// The map module's costs against their baselines: 10,000 LBSSDK.action("getLatLng") calls from
// Lua against as many direct facade calls, and 1,000 coordinate conversions of the map's
// projection against PROJ's proj_trans (EPSG:4326 to EPSG:3857).
#include <benchmark/benchmark.h>
#include <proj.h>

#include <random>
#include <vector>

#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSManager.h"
#include "platform/services/MapView.h"

namespace
{
// Times two parts of the map module against baselines that do the same amount of work per
// iteration. The Lua benchmark runs a precompiled chunk of 10,000 action calls, and its
// counterpart loops as often over the facade and formats each pair. The two projection benchmarks
// convert the same 1,000 generated points, one with the module's own formula and one with PROJ.
// Both consume the sum of x and y, so neither coordinate can be optimised away.
void BM_LbsActionFromLua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_LBSSDK_module(L);
    lua_settop(L, 0);
    luaL_dostring(L, "LBSSDK.init({onAction = function() end})");
    luaL_loadstring(L, "local a = LBSSDK.action for i = 1, 10000 do a('getLatLng') end");
    // luaL_ref pops the compiled chunk and stores it in the registry, so each pass only fetches
    // and runs it and compilation is not timed.
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 0);
    }
    // Done while the Lua state is still valid, before lua_close frees it.
    LBSSDK_ForgetState(L);
    lua_close(L);
}
BENCHMARK(BM_LbsActionFromLua);

void BM_LbsFacadeDirect(benchmark::State& state)
{
    LBSManager* facade = LBSManager::instance();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
        {
            const CLLocationCoordinate2D c = facade->getLatLng();
            benchmark::DoNotOptimize(LBSSDKiOS::FormatPair(c.latitude, c.longitude));
        }
}
BENCHMARK(BM_LbsFacadeDirect);

std::vector<CLLocationCoordinate2D> Coordinates()
{
    // The fixed seed gives both projection benchmarks identical points. Latitudes stay within 80
    // degrees because the Mercator y grows without bound towards the poles.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(-80.0, 80.0), lng(-179.0, 179.0);
    std::vector<CLLocationCoordinate2D> out(1000);
    for (auto& c : out)
        c = CLLocationCoordinate2D{lat(random), lng(random)};
    return out;
}

void BM_MapProjectionConversions(benchmark::State& state)
{
    const std::vector<CLLocationCoordinate2D> points = Coordinates();
    for (auto _ : state)
        for (const auto& c : points)
        {
            double x = 0.0, y = 0.0;
            MapProjection::WebMercatorMeters(c, x, y);
            benchmark::DoNotOptimize(x + y);
        }
}
BENCHMARK(BM_MapProjectionConversions);

void BM_ProjTransConversions(benchmark::State& state)
{
    const std::vector<CLLocationCoordinate2D> points = Coordinates();
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", "EPSG:3857", nullptr);
    // EPSG:4326 puts latitude first; the normalised transformation takes longitude first, which is
    // why proj_coord below receives longitude, then latitude. It is a new object, so raw is
    // destroyed separately.
    PJ* transform = raw != nullptr ? proj_normalize_for_visualization(context, raw) : nullptr;
    if (transform == nullptr)
    {
        state.SkipWithError("PROJ has no EPSG:4326 to EPSG:3857 transformation");
        return;
    }
    for (auto _ : state)
        for (const auto& c : points)
        {
            const PJ_COORD out = proj_trans(transform, PJ_FWD, proj_coord(c.longitude, c.latitude, 0, 0));
            benchmark::DoNotOptimize(out.xy.x + out.xy.y);
        }
    // Both transformations are destroyed before the context they were created in.
    proj_destroy(transform);
    proj_destroy(raw);
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjTransConversions);
}
