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
        boxes.push_back(AABB(Vector3f(place(random) * 0.5f, place(random) * 0.5f, place(random)),
                             Vector3f(size(random), size(random), size(random))));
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
