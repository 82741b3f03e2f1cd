// Shadow-caster culling for a directional light with four cascades: the light-extended caster
// planes, the per-cascade assignment of 5,000 caster boxes (sphere and plane tests) and the
// draw-order sort of the casters in each cascade, against the bare frustum test of the same
// boxes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"

namespace
{
constexpr int kCasters = 5000;

// Boxes over a 200-unit cube around a camera at the origin looking along -z.
std::vector<AABB> CasterBoxes()
{
    // The fixed seed gives both benchmarks the same 5,000 boxes on each run, so their times can be
    // compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::vector<AABB> boxes(kCasters);
    for (AABB& box : boxes)
        box = AABB(Vector3f(place(random), place(random), place(random)), Vector3f(0.5f, 0.5f, 0.5f));
    return boxes;
}

// A 60 degree camera at the origin (near 0.3, far 1000, shadows to 150) and a sun coming
// down at an angle.
struct Setup
{
    ShadowCullingParameters parameters;
    ShadowCascade cascades[4];
    Quaternionf rotation;
    Vector3f forward;

    Setup()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
        parameters.worldToClip = projection;
        parameters.shadowWorldToClip = projection;
        projection.Invert(parameters.clipToWorld);
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        for (int i = 0; i < 6; ++i)
            parameters.shadowPlanes[i] = parameters.cullingPlanes[i];
        parameters.shadowDistance = 150.0f;
        parameters.projectionNear = 0.3f;
        parameters.projectionFar = 1000.0f;
        // This is 150 / 1000, the shadow distance as a fraction of the far distance, so it has to
        // change together with the two values it comes from.
        parameters.shadowDistanceRatio = 0.15f;
        // Replaces the sixth plane copied from the camera, so the shadow planes end at 150 instead
        // of 1000: read as n.p + d, a point at z = -150 gives 0. cullingPlanes keeps the camera's
        // own six planes for the bare test.
        parameters.shadowPlanes[5] = Plane(Vector3f(0, 0, 1), 150.0f);
        parameters.viewDirection = Vector3f(0, 0, -1);
        // A turn of 45 degrees about x (sin 22.5 = 0.3826834, cos 22.5 = 0.9238795). The z axis
        // read from the third column below comes to about (0, -0.707, 0.707).
        rotation = Quaternionf(0.3826834f, 0.0f, 0.0f, 0.9238795f);
        Matrix4x4f axes;
        axes.SetTR(Vector3f(0, 0, 0), rotation);
        forward = Vector3f(axes.Get(0, 2), axes.Get(1, 2), axes.Get(2, 2));
        const float splits[5] = {0.3f, 10.0f, 30.0f, 70.0f, 150.0f};
        for (int k = 0; k < 4; ++k)
        {
            ShadowCascade& cascade = cascades[k];
            cascade.used = true;
            cascade.nearDepth = splits[k];
            cascade.farDepth = splits[k + 1];
            const float middle = (splits[k] + splits[k + 1]) * 0.5f;
            cascade.sphereCenter = Vector3f(0, 0, -middle);
            // Half the slice's depth plus 0.6 of its middle distance: the first cascade, 0.3 to
            // 10, has its middle at 5.15 and a radius of 4.85 + 3.09 = 7.94.
            cascade.sphereRadius = (splits[k + 1] - splits[k]) * 0.5f + middle * 0.6f;
        }
    }
};

void BM_ShadowCasterCullFourCascades(benchmark::State& state)
{
    const std::vector<AABB> boxes = CasterBoxes();
    Setup setup;
    const bool skip[6] = {};
    std::vector<ShadowCaster> casters;
    // A box adds at most one caster, and a caster at most one key per cascade, so neither vector
    // has to grow inside the timed loop.
    casters.reserve(boxes.size());
    std::vector<uint64_t> keys;
    keys.reserve(boxes.size());
    size_t drawn = 0;
    for (auto _ : state)
    {
        Plane planes[kMaxCullingPlanes];
        const int count = BuildCasterCullingPlanes(setup.parameters.shadowPlanes, setup.parameters.clipToWorld,
                                                   Vector3f(0, 0, 0), kLightDirectional, setup.forward, skip, 1.0f,
                                                   setup.parameters.shadowDistanceRatio, planes);
        casters.clear();
        for (const AABB& box : boxes)
            if (IntersectAABBPlanes(box, planes, count))
            {
                ShadowCaster caster;
                caster.bounds = box;
                casters.push_back(caster);
            }
        // The loops below select casters by the bits of their mask, so the assignment has to come
        // before them.
        AssignCastersToCascades(casters, setup.cascades, 4, setup.rotation, setup.forward, setup.parameters);
        // Reset on each pass, so the counter reports the draws of one pass. A caster with several
        // mask bits counts once per cascade, so draws can exceed casters.
        drawn = 0;
        for (int k = 0; k < 4; ++k)
        {
            keys.clear();
            for (size_t i = 0; i < casters.size(); ++i)
                if (casters[i].mask & (1u << k))
                {
                    // A box behind the camera has a positive z and clamps to 0; one at z = -75
                    // gives 0.5.
                    const float depth = std::clamp(-casters[i].bounds.m_Center.z / 150.0f, 0.0f, 1.0f);
                    // The low three bits of the index sit above the depth, so they decide the
                    // order first. Caster 10 at depth 0.5 gets 2 in the upper half and 8191 in the
                    // lower.
                    keys.push_back((static_cast<uint64_t>(i & 7) << 32) | static_cast<uint32_t>(depth * 16383.0f));
                }
            std::sort(keys.begin(), keys.end());
            drawn += keys.size();
        }
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["casters"] = static_cast<double>(casters.size());
    state.counters["draws"] = static_cast<double>(drawn);
}
BENCHMARK(BM_ShadowCasterCullFourCascades);

void BM_ShadowBareFrustumTest(benchmark::State& state)
{
    const std::vector<AABB> boxes = CasterBoxes();
    Setup setup;
    for (auto _ : state)
    {
        size_t count = 0;
        for (const AABB& box : boxes)
            count += IntersectAABBPlanes(box, setup.parameters.cullingPlanes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ShadowBareFrustumTest);
} // namespace
