// Frustum culling of the renderer scene's node sets: the sets' answers against the plain
// per-box test and per-node checks, over boxes inside, outside, straddling and exactly on
// the planes, with planar layer distances equal to the far plane's and nearer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Camera/Culling.h"

namespace
{
struct StandInRenderer : BaseRenderer
{
    StandInRenderer() : BaseRenderer(0) {}
    void Render(int, const ShaderChannelBindings&) override {}
};

TEST(CullNodeSets, EachSetAnswersAsThePlainTestOfEveryBox)
{
    StandInRenderer renderer;
    SceneCullingParameters parameters;
    // An axis-aligned box of planes from -10 to 10 on x and y, 1 to 50 on z (far plane last
    // but one, as the camera's are laid out), and one slanted plane.
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10),  Plane(Vector3f(-1, 0, 0), 10),
                             Plane(Vector3f(0, 1, 0), 10),  Plane(Vector3f(0, -1, 0), 10),
                             Plane(Vector3f(0.6f, 0, 0.8f), -1), Plane(Vector3f(0, 0, -1), 50)};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = ~0u;
    parameters.layerCullMode = kLayerCullPlanar;
    parameters.layerCullDistances[0] = planes[5].distance;  // the far plane's own
    parameters.layerCullDistances[1] = 20;                  // nearer than the far plane
    parameters.layerCullDistances[2] = -0.0f;

    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-30.0f, 70.0f), size(0.0f, 6.0f);
    std::vector<AABB> boxes;
    for (int i = 0; i < 203; ++i)
    {
        // Drawn one by one: the order of a call's arguments differs between compilers.
        const float sz = size(random), sy = size(random), sx = size(random);
        const float pz = place(random), py = place(random), px = place(random);
        boxes.push_back(AABB(Vector3f(px * 0.5f, py * 0.5f, pz), Vector3f(sx, sy, sz)));
    }
    // Exactly touching planes (reach plus distance is zero), degenerate and not-a-number boxes.
    boxes.push_back(AABB(Vector3f(12, 0, 10), Vector3f(2, 1, 1)));
    boxes.push_back(AABB(Vector3f(0, 0, 52), Vector3f(1, 1, 2)));
    boxes.push_back(AABB(Vector3f(0, 0, 10), Vector3f(0, 0, 0)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    boxes.push_back(AABB(Vector3f(nan, 0, 10), Vector3f(1, 1, 1)));
    boxes.push_back(AABB(Vector3f(0, 0, 10), Vector3f(nan, 1, 1)));
    std::vector<SceneNode> nodes(boxes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].renderer = i % 11 == 5 ? nullptr : &renderer;
        nodes[i].layer = static_cast<int32_t>(i % 3);
    }

    for (int count : {0, 1, 3, 4, 5, static_cast<int>(boxes.size())})
    {
        for (CullingNodeSet& set : parameters.sets)
            set = CullingNodeSet();
        parameters.sets[kStaticRenderers] = {boxes.data(), nodes.data(), count};
        parameters.sets[kDynamicRenderers] = {boxes.data() + 1, nodes.data() + 1, count > 0 ? count - 1 : 0};
        CullResults results;
        CullNodeSetsByFrustum(parameters, results);
        for (int s : {int(kStaticRenderers), int(kDynamicRenderers)})
        {
            const CullingNodeSet& set = parameters.sets[s];
            std::vector<int32_t> expected;
            for (int i = 0; i < set.count; ++i)
                if (IntersectAABBPlanes(set.bounds[i], parameters.cullingPlanes, 6) &&
                    IsSceneNodeVisible(set.nodes[i], set.bounds[i], parameters))
                    expected.push_back(i);
            EXPECT_EQ(results.visible[s], expected) << "set " << s << " of " << set.count;
        }
        // The boxes fall on both sides.
        if (count == static_cast<int>(boxes.size()))
        {
            EXPECT_GT(results.visible[kStaticRenderers].size(), 20u);
            EXPECT_LT(results.visible[kStaticRenderers].size(), boxes.size() - 20);
        }
    }
}
} // namespace

namespace
{
// Behind the occlusion data a directional light's casters are those whose shadow can fall on
// what the camera saw, static or dynamic, and still inside the caster planes and the mask.
TEST(CullShadowCastersWithOcclusion, CastersKeepToWhatTheCameraSaw)
{
    StandInRenderer renderer;
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(Vector3f(-1, 0, 0), 20); // x <= 20
    parameters.cullingPlaneCount = 1;
    parameters.cullingMask = ~0u & ~(1u << 3);
    parameters.lightDir = Vector3f(0, 1, 0); // the backward axis: the light shines down
    // Static: a floor the camera sees, a roof above it, a roof above nothing, a roof beyond the
    // planes, a roof on a masked layer. Dynamic: a crate seen on the floor, a ball above it.
    const AABB statics[5] = {AABB(Vector3f(0, 0, 0), Vector3f(5, 0.1f, 5)), AABB(Vector3f(0, 10, 0), Vector3f(1, 1, 1)),
                             AABB(Vector3f(9, 10, 0), Vector3f(1, 1, 1)),
                             AABB(Vector3f(22, 10, 0), Vector3f(1, 1, 1)), AABB(Vector3f(1, 10, 0), Vector3f(1, 1, 1))};
    const AABB dynamics[2] = {AABB(Vector3f(14, 1, 0), Vector3f(1, 1, 1)),
                              AABB(Vector3f(14, 6, 0), Vector3f(0.5f, 0.5f, 0.5f))};
    std::vector<SceneNode> staticNodes(5), dynamicNodes(2);
    for (SceneNode& node : staticNodes)
        node.renderer = &renderer;
    for (SceneNode& node : dynamicNodes)
        node.renderer = &renderer;
    staticNodes[4].layer = 3;
    parameters.sets[kStaticRenderers] = {statics, staticNodes.data(), 5};
    parameters.sets[kDynamicRenderers] = {dynamics, dynamicNodes.data(), 2};

    std::vector<int32_t> cameraVisible[kVisibleListCount];
    cameraVisible[kStaticRenderers] = {0};
    cameraVisible[kDynamicRenderers] = {0};
    CullResults output;
    CullShadowCastersWithOcclusion(parameters, cameraVisible, output);
    EXPECT_EQ(output.visible[kStaticRenderers], (std::vector<int32_t>{0, 1})) << "the floor shadows itself";
    EXPECT_EQ(output.visible[kDynamicRenderers], (std::vector<int32_t>{0, 1}));

    // Seen nothing but the crate: only what lies above the crate casts onto it.
    cameraVisible[kStaticRenderers].clear();
    CullShadowCastersWithOcclusion(parameters, cameraVisible, output);
    EXPECT_TRUE(output.visible[kStaticRenderers].empty());
    EXPECT_EQ(output.visible[kDynamicRenderers], (std::vector<int32_t>{0, 1}));
    cameraVisible[kDynamicRenderers].clear();
    CullShadowCastersWithOcclusion(parameters, cameraVisible, output);
    EXPECT_TRUE(output.visible[kDynamicRenderers].empty()) << "nothing seen, nothing to shadow";
}
} // namespace
