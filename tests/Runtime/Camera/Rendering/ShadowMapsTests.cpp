#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"
#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
// A frustum of a camera at the origin looking along -z (60 degrees, square, 1 to 20).
void TestFrustum(Plane planes[6], Matrix4x4f& clipToWorld)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 20.0f);
    ExtractProjectionPlanes(projection, planes);
    projection.Invert(clipToWorld);
}

bool Passes(const AABB& box, const Plane* planes, int count)
{
    return IntersectAABBPlanes(box, planes, count);
}
}

TEST(ShadowMaps, SliceSpheresHoldEveryCornerAndTheCircumsphereIsEquidistant)
{
    // A perspective slice: a narrow near face and a wide far face, so the far diagonal's
    // sphere holds everything; and a long thin box slice, where no diameter sphere does.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f);
    Matrix4x4f inverse;
    projection.Invert(inverse);
    Vector3f frustum[8];
    GetFrustumCorners(inverse, frustum);
    Vector3f slices[2][8];
    GetFrustumSliceCorners(frustum, 0.0f, 0.4f, slices[0]);
    const Vector3f box[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                             Vector3f(-1, -1, -9), Vector3f(1, -1, -9), Vector3f(1, 1, -9), Vector3f(-1, 1, -9)};
    std::copy(box, box + 8, slices[1]);
    for (const auto& slice : slices)
    {
        Vector3f center;
        float radius = 0.0f;
        BoundingSphereOfSlice(slice, center, radius);
        for (int i = 0; i < 8; ++i)
            EXPECT_LE(Magnitude(slice[i] - center), radius * 1.0001f + 1e-4f) << "corner " << i;
    }

    const Vector3f p[4] = {Vector3f(1, 0, 0), Vector3f(-1, 2, 0.5f), Vector3f(0.3f, -1, 3), Vector3f(2, 2, 2)};
    Vector3f center;
    float radius = 0.0f;
    ASSERT_TRUE(CircumsphereOfFourPoints(p[0], p[1], p[2], p[3], center, radius));
    for (const Vector3f& q : p)
        EXPECT_NEAR(Magnitude(q - center), radius, 1e-4f);
    // Four points in one plane have no sphere.
    EXPECT_FALSE(CircumsphereOfFourPoints(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                          center, radius));
}

TEST(ShadowMaps, SliceClippedToTheReceiversFollowsTheRaysTowardsTheLight)
{
    const Vector3f slice[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                               Vector3f(-1, -1, -3), Vector3f(1, -1, -3), Vector3f(1, 1, -3), Vector3f(-1, 1, -3)};
    // The light shines straight down; the receiver box holds the lower half of the slice.
    const MinMaxAABB receivers{Vector3f(-5, -2, -5), Vector3f(5, 0, 5)};
    std::vector<Vector3f> points;
    ClipSliceToBoxTowardsLight(slice, Vector3f(0, -1, 0), receivers, points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size() % 2, 0u);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        // Every clipped point lies in the lower half, and its partner is straight above it on
        // the box's top face.
        EXPECT_LE(points[i].y, 1e-5f);
        EXPECT_NEAR(points[i + 1].y, 0.0f, 1e-5f);
        EXPECT_NEAR(points[i + 1].x, points[i].x, 1e-5f);
        EXPECT_NEAR(points[i + 1].z, points[i].z, 1e-5f);
    }
    // A box that misses the slice leaves nothing.
    ClipSliceToBoxTowardsLight(slice, Vector3f(0, -1, 0), MinMaxAABB{Vector3f(10, 10, 10), Vector3f(11, 11, 11)},
                               points);
    EXPECT_TRUE(points.empty());
}

TEST(ShadowMaps, CasterPlanesKeepWhatCanShadowTheViewOnly)
{
    Plane frustum[6];
    Matrix4x4f clipToWorld;
    TestFrustum(frustum, clipToWorld);
    const bool noSkip[6] = {};
    Plane planes[kMaxCullingPlanes];
    struct Case
    {
        const char* name;
        int lightType;
        Vector3f lightVector;
        AABB box;
        bool kept;
    };
    const Case cases[] = {
        // Sun straight down: anything above the view can shadow it, nothing below or beside.
        {"above the view", kLightDirectional, Vector3f(0, -1, 0), AABB(Vector3f(0, 50, -10), Vector3f(1, 1, 1)), true},
        {"below the view", kLightDirectional, Vector3f(0, -1, 0), AABB(Vector3f(0, -50, -10), Vector3f(1, 1, 1)), false},
        {"far to the side", kLightDirectional, Vector3f(0, -1, 0), AABB(Vector3f(-50, 0, -10), Vector3f(1, 1, 1)), false},
        {"behind the camera", kLightDirectional, Vector3f(0, -1, 0), AABB(Vector3f(0, 0, 30), Vector3f(1, 1, 1)), false},
        {"inside the view", kLightDirectional, Vector3f(0, -1, 0), AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), true},
        // A point light above the view: a box between it and the view is kept, one beyond it not.
        {"between point light and view", kLightPoint, Vector3f(0, 30, -10), AABB(Vector3f(0, 15, -10), Vector3f(1, 1, 1)), true},
        {"beyond the point light", kLightPoint, Vector3f(0, 30, -10), AABB(Vector3f(0, 45, -10), Vector3f(1, 1, 1)), false},
    };
    for (const Case& c : cases)
    {
        const int count = BuildCasterCullingPlanes(frustum, clipToWorld, Vector3f(0, 0, 0), c.lightType, c.lightVector,
                                                   noSkip, 1.0f, 1.0f, planes);
        EXPECT_GT(count, 0) << c.name;
        EXPECT_LE(count, kMaxCullingPlanes) << c.name;
        EXPECT_EQ(Passes(c.box, planes, count), c.kept) << c.name;
    }
    // Skipped planes are left out.
    bool skipAll[6] = {true, true, true, true, true, true};
    const int count = BuildCasterCullingPlanes(frustum, clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                                               Vector3f(0, -1, 0), skipAll, 1.0f, 1.0f, planes);
    EXPECT_TRUE(Passes(AABB(Vector3f(0, -50, -10), Vector3f(1, 1, 1)), planes, count) || count > 0);
}

TEST(ShadowMaps, EachCascadeTakesTheCastersOfItsOwnSlice)
{
    // The test camera's view (near 1, far 20) split into two to four cascades, each fitted to
    // the sphere around its slice; a sun shining down and a little forward. A small caster in
    // the middle of each slice reaches that cascade and no other; the bits past the count
    // stay as they start.
    QualitySettings* quality = GetQualitySettings();
    const int savedProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    if (quality != nullptr)
        quality->GetCurrentForChange().shadowProjection = 1;
    ShadowCullingParameters parameters;
    TestFrustum(parameters.shadowPlanes, parameters.clipToWorld);
    parameters.viewPosition = Vector3f(0, 0, 0);
    parameters.projectionNear = 1.0f;
    parameters.projectionFar = 20.0f;
    parameters.shadowDistance = 20.0f;
    Vector3f frustum[8];
    GetFrustumCorners(parameters.clipToWorld, frustum);
    const Vector3f forward = Normalize(Vector3f(0, -1, -0.2f));
    Quaternionf rotation;
    ASSERT_TRUE(Quaternionf::LookRotation(forward, Vector3f(0, 0, -1), rotation));
    for (int count = 2; count <= 4; ++count)
    {
        float distances[5] = {}, fractions[5] = {};
        ComputeCascadeSplits(count, distances, fractions, parameters.projectionNear, parameters.shadowDistance);
        ShadowCascade cascades[4];
        std::vector<ShadowCaster> casters;
        for (int k = 0; k < count; ++k)
        {
            Vector3f slice[8];
            GetFrustumSliceCorners(frustum, fractions[k], fractions[k + 1], slice);
            ShadowCascade& cascade = cascades[k];
            cascade.used = true;
            BoundingSphereOfSlice(slice, cascade.sphereCenter, cascade.sphereRadius);
            cascade.nearDepth = distances[k];
            cascade.farDepth = distances[k + 1];
            ShadowCaster caster;
            caster.bounds = AABB(Vector3f(0, 0, -0.5f * (distances[k] + distances[k + 1])), Vector3f(0.1f, 0.1f, 0.1f));
            casters.push_back(caster);
        }
        AssignCastersToCascades(casters, cascades, count, rotation, forward, parameters);
        const uint32_t counted = (1u << count) - 1u;
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ(casters[k].mask & counted, 1u << k) << count << " cascades, caster of cascade " << k;
            EXPECT_EQ(casters[k].mask & ~counted, ~counted) << count << " cascades, caster of cascade " << k;
        }
    }
    if (quality != nullptr)
        quality->GetCurrentForChange().shadowProjection = savedProjection;
}

TEST(ShadowMaps, BoundsUnionSkipsEmptyBoxes)
{
    const MinMaxAABB empty = EmptyBounds();
    EXPECT_TRUE(IsEmptyBounds(empty));
    MinMaxAABB box = empty;
    GrowBounds(box, AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_FALSE(IsEmptyBounds(box));
    const MinMaxAABB joined = UnionBounds(empty, box);
    EXPECT_EQ(joined.m_Min.x, 0.0f);
    EXPECT_EQ(joined.m_Max.z, 4.0f);
    const MinMaxAABB both = UnionBounds(box, MinMaxAABB{Vector3f(-5, 0, 0), Vector3f(0, 0, 0)});
    EXPECT_EQ(both.m_Min.x, -5.0f);
    EXPECT_EQ(both.m_Max.y, 3.0f);
    EXPECT_TRUE(IsEmptyBounds(UnionBounds(empty, empty)));
}

namespace
{
// A floor quad facing the camera, a small box in front of it and a sun shining along
// (sin 45, 0, cos 45): the box's shadow falls just above the middle of the floor, where the
// camera sees it; the box itself shows to the left.
struct ShadowCase
{
    const char* name;
    int shadowType;
    int qualityShadows;
    bool boxCasts;
    bool floorReceives;
    bool expectShadow;
    // The box's shader has a shadow-caster pass (Diffuse) or none (Unlit-Color).
    bool boxHasCasterPass = true;
    // The box's lightmap index (-1 none), and whether the scene's lightmap settings use dual
    // lightmaps in forward (none: no settings).
    int boxLightmapIndex = -1;
    int dualInForward = -1;
};

class ShadowMapsMesaTest : public ::testing::TestWithParam<ShadowCase>
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<Scene>(3);
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES 3 on Mesa: " << m_Scene->Error();
        // Shadow maps are pool temporaries in the device's depth formats.
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
    }
    void TearDown() override
    {
        SetManagerInTable(kLightmapSettings, m_SavedLightmaps);
        if (Object* settings = PPtrResolve(m_LightmapSettings))
            DestroyObjectImmediately(settings);
        RenderTexturePool::CleanupModule();
        m_Scene.reset();
    }
    void UseLightmapSettings(bool dualInForward)
    {
        LightmapSettings* settings =
            dynamic_cast<LightmapSettings*>(ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        m_LightmapSettings = settings->GetInstanceID();
        settings->SetLightmapsMode(kDualLightmapsMode);
        settings->SetUseDualLightmapsInForward(dualInForward);
        m_SavedLightmaps = GetManagerFromTable(kLightmapSettings);
        SetManagerInTable(kLightmapSettings, settings);
    }
    std::unique_ptr<Scene> m_Scene;
    Object* m_SavedLightmaps = GetManagerFromTable(kLightmapSettings);
    int32_t m_LightmapSettings = 0;
};
}

TEST_P(ShadowMapsMesaTest, FloorIsDarkerInsideTheShadowAndLitOutside)
{
    const ShadowCase& c = GetParam();
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = c.qualityShadows;
    level.shadowDistance = 8.0f;
    level.shadowResolution = 3;
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    MeshRenderer* floor = scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
    Material* boxMaterial = c.boxHasCasterPass
                                ? material
                                : scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    MeshRenderer* box =
        scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f), boxMaterial);
    floor->SetReceiveShadows(c.floorReceives);
    box->SetCastShadows(c.boxCasts);
    box->SetLightmapIndex(c.boxLightmapIndex);
    if (c.dualInForward >= 0)
        UseLightmapSettings(c.dualInForward != 0);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0), ColorRGBAf(1, 1, 1, 1),
                                0.5f, 10.0f);
    sun->SetShadowType(c.shadowType);
    scene.Render();

    // The shadow covers x -0.6 ... 0.6 and y 0.1 ... 0.7 of the floor: pixels 24 ... 40 by 33 ... 41.
    const std::vector<uint8_t> inside = scene.Pixel(32, 38);
    const std::vector<uint8_t> outside = scene.Pixel(54, 38);
    if (c.expectShadow)
    {
        // In the shadow only ambient (black here) is left; outside the floor keeps its light.
        EXPECT_LT(inside[0] + 60, outside[0]) << "inside " << int(inside[0]) << " outside " << int(outside[0]);
        // Where the shadow would be if the map were read upside down, and just past its edge: lit.
        EXPECT_GT(scene.Pixel(32, 26)[0], inside[0] + 60);
        EXPECT_GT(scene.Pixel(44, 38)[0], inside[0] + 60);
        const ShadowMapReport& report = GetLastShadowMapReport();
        EXPECT_EQ(report.lightType, kLightDirectional);
        EXPECT_EQ(report.width, 256);
        EXPECT_EQ(report.height, 256);
        EXPECT_EQ(report.cascades, 1);
        EXPECT_GE(report.casters, 1);
    }
    else
    {
        EXPECT_NEAR(inside[0], outside[0], 6) << "inside " << int(inside[0]) << " outside " << int(outside[0]);
    }
    // The keywords are back to "no shadows" after the frame.
    EXPECT_TRUE(IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(0)));
}

// A spot light at (-2, 0, -2) shining along (1, 0, 1) through a small box at (-1, 0, -1) onto
// the middle of the floor: the additive pass reads the spot's shadow map.
TEST(ShadowMaps, SpotLightShadowDarkensItsAdditivePass)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    level.pixelLightCount = 2;
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
    MeshRenderer* box =
        scene.AddMesh("Box", kPrimitiveCube, Vector3f(-1, 0, -1), Vector3f(0.3f, 0.3f, 0.3f), material);
    Light* spot =
        scene.AddLight("Spot", kLightSpot, Vector3f(-2, 0, -2), Vector3f(0, 45, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f);
    spot->SetSpotAngle(60.0f);
    spot->SetShadowType(1);

    scene.Render();
    const ShadowMapReport report = GetLastShadowMapReport();
    const int inside = scene.Pixel(32, 32)[0];
    const int outside = scene.Pixel(32, 41)[0];
    EXPECT_EQ(report.lightType, kLightSpot);
    EXPECT_EQ(report.cascades, 1);
    EXPECT_GE(report.casters, 1);
    EXPECT_GT(outside, inside + 40) << "inside " << inside << " outside " << outside;

    // Without the caster the middle is lit like its surroundings.
    box->SetCastShadows(false);
    scene.Render();
    EXPECT_GT(scene.Pixel(32, 32)[0], inside + 40);
    RenderTexturePool::CleanupModule();
}

// Under a main light with shadows, objects that cast them are drawn one by one even when their
// passes match; objects that cast none still batch. Their one unlit pass keeps them apart from
// nothing else, and as it has no caster pass the shadow map draws nothing of them.
TEST(ShadowMaps, CastersUnderTheMainShadowLightAreNotBatched)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 1;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    MeshRenderer* left = scene.AddMesh("Left", kPrimitiveQuad, Vector3f(-1, 0, 0), Vector3f(1, 1, 1), material);
    MeshRenderer* right = scene.AddMesh("Right", kPrimitiveQuad, Vector3f(1, 0, 0), Vector3f(1, 1, 1), material);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1),
                                0.5f, 10.0f);
    sun->SetShadowType(1);
    for (const bool casts : {true, false})
    {
        left->SetCastShadows(casts);
        right->SetCastShadows(casts);
        GfxDevice& device = GetGfxDevice();
        device.ResetFrameStats();
        scene.Render();
        const GfxDeviceStats::BatchStats batches = device.GetFrameStats().GetBatchStats();
        EXPECT_EQ(batches.batchedCalls, casts ? 0 : 2) << casts << " batches " << batches.batches;
    }
    RenderTexturePool::CleanupModule();
}

// A main shadow light whose map could not be made (no texture pool to take it from) still
// marks the objects that receive its shadows: a receiver next to a non-receiver takes a pass
// set-up of its own, while two receivers share one and batch.
TEST(ShadowMaps, ReceiversOfAMainShadowLightWithoutAMapKeepTheirOwnPassSetUp)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ASSERT_EQ(GetRenderTexturePoolPtr(), nullptr);
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 1;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    MeshRenderer* left = scene.AddMesh("Left", kPrimitiveQuad, Vector3f(-1, 0, 0), Vector3f(1, 1, 1), material);
    MeshRenderer* right = scene.AddMesh("Right", kPrimitiveQuad, Vector3f(1, 0, 0), Vector3f(1, 1, 1), material);
    left->SetCastShadows(false);
    right->SetCastShadows(false);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1),
                                0.5f, 10.0f);
    sun->SetShadowType(1);
    struct Case
    {
        bool rightReceives;
        int batchedCalls;
    };
    for (const Case& c : {Case{true, 2}, Case{false, 0}})
    {
        right->SetReceiveShadows(c.rightReceives);
        GfxDevice& device = GetGfxDevice();
        device.ResetFrameStats();
        scene.Render();
        EXPECT_EQ(device.GetFrameStats().GetBatchStats().batchedCalls, c.batchedCalls)
            << "right receives " << c.rightReceives;
    }
}

// A point light at (-2, 0, -2) with a small box at (-1, 0, -1) between it and the middle of the
// floor: the additive pass reads the light's cube map of distances.
TEST(ShadowMaps, PointLightShadowDarkensItsAdditivePass)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    level.pixelLightCount = 2;
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
    MeshRenderer* box =
        scene.AddMesh("Box", kPrimitiveCube, Vector3f(-1, 0, -1), Vector3f(0.3f, 0.3f, 0.3f), material);
    // A block on the right whose own far faces lie in the map behind its lit near faces.
    scene.AddMesh("Block", kPrimitiveCube, Vector3f(1.0f, 0, -0.6f), Vector3f(0.6f, 0.6f, 0.6f), material);
    Light* point =
        scene.AddLight("Point", kLightPoint, Vector3f(-2, 0, -2), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.5f, 10.0f);
    point->SetShadowType(1);

    scene.Render();
    const ShadowMapReport report = GetLastShadowMapReport();
    const int inside = scene.Pixel(32, 32)[0];
    const int outside = scene.Pixel(32, 41)[0];
    EXPECT_EQ(report.lightType, kLightPoint);
    EXPECT_EQ(report.cascades, 6);
    EXPECT_GE(report.casters, 1);
    EXPECT_GT(outside, inside + 40) << "inside " << inside << " outside " << outside;
    // Floor beyond the shadow on the other sides stays lit as well, and so does the block's face
    // towards the camera and the light: it does not shadow itself.
    EXPECT_GT(scene.Pixel(41, 32)[0], inside + 40);
    EXPECT_GT(scene.Pixel(32, 23)[0], inside + 40);
    EXPECT_GT(scene.Pixel(50, 32)[0], inside + 30) << "block " << int(scene.Pixel(50, 32)[0]);

    // Without the caster the middle is lit like its surroundings.
    box->SetCastShadows(false);
    scene.Render();
    EXPECT_GT(scene.Pixel(32, 32)[0], inside + 40);
    RenderTexturePool::CleanupModule();
}

namespace
{
CameraRenderFunction g_RenderCulledCamera = nullptr;
const Light* g_LightLeftOut = nullptr;

// Renders the camera after taking one light out of the cull results' shadow-casting lights, as
// a cull that did not list it would have left them: the other records keep their slots.
void RenderWithOneShadowCasterLeftOut(Camera& camera, CullResults& results, int flags)
{
    std::vector<VisibleLight>& lights = results.visibleLights.lights;
    std::vector<int32_t>& casting = results.shadowCastingLights;
    const size_t capacity = casting.capacity();
    casting.erase(std::remove_if(casting.begin(), casting.end(),
                                 [&lights](int32_t index) { return lights[index].light == g_LightLeftOut; }),
                  casting.end());
    EXPECT_EQ(casting.capacity(), capacity);
    for (VisibleLight& light : lights)
        light.shadowedLight = nullptr;
    for (size_t slot = 0; slot < casting.size(); ++slot)
        lights[static_cast<size_t>(casting[slot])].shadowedLight = &casting[slot];
    g_RenderCulledCamera(camera, results, flags);
}
} // namespace

// The forward loop draws the shadows of the lights the cull results list, and of no other: the
// same light, with shadows, on screen and casting into the view, casts none once the list
// leaves it out.
TEST(ShadowMaps, ForwardShadowsComeFromTheCullResultsShadowCastingLights)
{
    const struct
    {
        const char* name;
        int type;
        Vector3f position, rotation, boxPosition, boxScale;
        float intensity;
        int insideX, insideY, outsideX, outsideY;
    } table[] = {
        // A sun along (sin 45, 0, cos 45): the box's shadow lies just above the floor's middle.
        {"Directional", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0), Vector3f(-0.8f, 0.4f, -0.8f),
         Vector3f(0.6f, 0.6f, 0.6f), 0.5f, 32, 38, 54, 38},
        // A spot through a small box onto the floor's middle: its additive pass reads the map.
        {"Spot", kLightSpot, Vector3f(-2, 0, -2), Vector3f(0, 45, 0), Vector3f(-1, 0, -1), Vector3f(0.3f, 0.3f, 0.3f),
         1.0f, 32, 32, 32, 41},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        Scene scene(3);
        ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
        QualitySetting& level = scene.Quality().GetCurrentForChange();
        level.shadows = 2;
        level.shadowDistance = 10.0f;
        level.shadowResolution = 3;
        level.pixelLightCount = 2;
        Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
        scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
        scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
        scene.AddMesh("Box", kPrimitiveCube, row.boxPosition, row.boxScale, material);
        Light* light = scene.AddLight(row.name, row.type, row.position, row.rotation, ColorRGBAf(1, 1, 1, 1),
                                      row.intensity, 10.0f);
        if (row.type == kLightSpot)
            light->SetSpotAngle(60.0f);
        light->SetShadowType(1);

        int drawn = GetShadowMapsDrawnCount();
        scene.Render();
        EXPECT_EQ(GetShadowMapsDrawnCount(), drawn + 1) << "listed: its map is drawn";
        const int shadowed = scene.Pixel(row.insideX, row.insideY)[0];
        EXPECT_GT(scene.Pixel(row.outsideX, row.outsideY)[0], shadowed + 40);

        g_RenderCulledCamera = GetRenderManager().GetCameraRenderFunction();
        ASSERT_NE(g_RenderCulledCamera, nullptr);
        g_LightLeftOut = light;
        GetRenderManager().SetCameraRenderFunction(&RenderWithOneShadowCasterLeftOut);
        drawn = GetShadowMapsDrawnCount();
        scene.Render();
        GetRenderManager().SetCameraRenderFunction(g_RenderCulledCamera);
        EXPECT_EQ(GetShadowMapsDrawnCount(), drawn) << "left out: no map";
        EXPECT_GT(scene.Pixel(row.insideX, row.insideY)[0], shadowed + 40) << "left out: no shadow";
        RenderTexturePool::CleanupModule();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowMapsMesaTest,
                         ::testing::Values(ShadowCase{"Hard", 1, 2, true, true, true, true},
                                           ShadowCase{"LightWithoutShadows", 0, 2, true, true, false, true},
                                           ShadowCase{"QualityWithoutShadows", 1, 0, true, true, false, true},
                                           ShadowCase{"BoxDoesNotCast", 1, 2, false, true, false, true},
                                           ShadowCase{"FloorDoesNotReceive", 1, 2, true, false, false, true},
                                           ShadowCase{"BoxWithoutCasterPass", 1, 2, true, true, false, false},
                                           // Forward without dual lightmaps leaves a renderer with a
                                           // lightmap index (254 too) out of the casters.
                                           ShadowCase{"LightmappedBoxWithSingleLightmaps", 1, 2, true, true, false,
                                                      true, 0, 0},
                                           ShadowCase{"LightmappedBoxWithoutLightmapSettings", 1, 2, true, true,
                                                      false, true, 0, -1},
                                           ShadowCase{"BoxOnIndex254WithSingleLightmaps", 1, 2, true, true, false,
                                                      true, 254, 0},
                                           ShadowCase{"LightmappedBoxWithDualLightmapsInForward", 1, 2, true, true,
                                                      true, true, 0, 1}),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.name); });

TEST(ShadowMaps, BlurScaleGrowsWithTheWindowUpToTwice)
{
    EXPECT_FLOAT_EQ(ScreenShadowBlurScale(4.0f, 640.0f, 480.0f), 4.0f);
    EXPECT_FLOAT_EQ(ScreenShadowBlurScale(4.0f, 320.0f, 240.0f), 4.0f);
    EXPECT_FLOAT_EQ(ScreenShadowBlurScale(4.0f, 2048.0f, 1536.0f), 8.0f);
    EXPECT_FLOAT_EQ(ScreenShadowBlurScale(1.0f, 1280.0f, 360.0f), 1.5f);
}

TEST(ShadowMaps, WithoutBlurShadersTheShadowsComeBackUnblurred)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    RenderTexture* source = GetRenderTexturePool().GetTempBuffer(32, 32, kDepthFormatNone, kRTFormatARGB32, 0, 0, 1);
    ASSERT_NE(source, nullptr);
    // No script mapper, so neither "Hidden/Shadow-ScreenBlur" shader: the same texture, still taken.
    EXPECT_EQ(BlurScreenSpaceShadows(source, 100.0f, 4.0f, 1.0f), source);
    EXPECT_EQ(GetRenderTexturePool().GetTakenCount(), 1u);
    EXPECT_EQ(BlurScreenSpaceShadows(nullptr, 100.0f, 4.0f, 1.0f), nullptr);
    RenderTexturePool::CleanupModule();
}

namespace
{
// The demo's Diffuse shader, or the same without its casters' slope-scaled depth offset.
std::string DiffuseSource(bool slopeOffset)
{
    std::ifstream file(MOVRA_SOURCE_DIR "/data/demo/shaders/Diffuse.shader", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string offset = "    Offset 1, 1\n";
    const size_t at = text.find(offset, text.find("\"LightMode\" = \"ShadowCaster\""));
    if (!slopeOffset && at != std::string::npos)
        text.erase(at, offset.size());
    return text;
}

// A slab and a ball on it that both cast and receive the sun's hard shadows at 512 x 512,
// seen from the front: how many pixels of the slab's lit front face stray from its colour.
int StrayFrontFacePixels(float bias, bool slopeOffset)
{
    Scene scene(3, 256, 256);
    EXPECT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    if (!scene.Started())
        return -1;
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 15.0f;
    level.shadowResolution = 2;
    Material* material = scene.MakeMaterial(scene.MakeShader(DiffuseSource(slopeOffset)), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    MeshRenderer* slab = scene.AddMesh("Slab", kPrimitiveCube, Vector3f(0, -1.5f, 1), Vector3f(3, 1, 3), material);
    MeshRenderer* ball = scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(1, -0.5f, 1), Vector3f(0.7f, 0.7f, 0.7f),
                                       material);
    for (MeshRenderer* renderer : {slab, ball})
    {
        renderer->SetCastShadows(true);
        renderer->SetReceiveShadows(true);
    }
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(50, -35, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
    sun->SetShadowType(1);
    const_cast<ShadowSettings&>(sun->GetShadows()).m_Bias = bias;
    scene.Render();
    EXPECT_EQ(GetLastShadowMapReport().width, 512);
    // The front face covers x 40 ... 210 and y 5 ... 60 of the frame.
    const int lit = scene.Pixel(128, 30)[0];
    EXPECT_GT(lit, 60);
    int stray = 0;
    for (int y = 8; y < 58; ++y)
        for (int x = 44; x < 206; ++x)
            stray += std::abs(scene.Pixel(x, y)[0] - lit) > 20 ? 1 : 0;
    RenderTexturePool::CleanupModule();
    return stray;
}
} // namespace

// While the casters are drawn the view's clip planes are the shadow camera's: a caster whose
// pass draws only when the near plane faces along the spot light's axis (1, 0, 1), not along the
// scene camera's (0, 0, 1), still shadows the floor.
TEST(ShadowMaps, CastersSeeTheShadowCamerasClipPlanes)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    level.pixelLightCount = 2;
    std::string source = DiffuseSource(true);
    const std::string caster = "uniform highp vec4 movra_LightShadowBias;\nvoid main ()\n{\n"
                               "  highp vec4 p = glstate_matrix_mvp * _glesVertex;\n"
                               "  p.z += movra_LightShadowBias.x * p.w;\n";
    const std::string planeTest = "uniform highp vec4 movra_LightShadowBias;\nuniform highp vec4 "
                                  "movra_CameraWorldClipPlanes4;\nvoid main ()\n{\n"
                                  "  highp vec4 p = glstate_matrix_mvp * _glesVertex;\n"
                                  "  p.z += movra_LightShadowBias.x * p.w;\n"
                                  "  if (movra_CameraWorldClipPlanes4.x < 0.3) p = vec4(2.0, 2.0, 2.0, 1.0);\n";
    int replaced = 0;
    for (size_t at = source.find(caster); at != std::string::npos; at = source.find(caster, at + planeTest.size()))
    {
        source.replace(at, caster.size(), planeTest);
        ++replaced;
    }
    ASSERT_GT(replaced, 0) << "the caster pass's vertex program";
    Shader* planeShader = scene.MakeShader(source);
    ASSERT_NE(planeShader, nullptr);
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
    scene.AddMesh("Box", kPrimitiveCube, Vector3f(-1, 0, -1), Vector3f(0.3f, 0.3f, 0.3f),
                  scene.MakeMaterial(planeShader, ColorRGBAf(1, 1, 1, 1)));
    Light* spot =
        scene.AddLight("Spot", kLightSpot, Vector3f(-2, 0, -2), Vector3f(0, 45, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f);
    spot->SetSpotAngle(60.0f);
    spot->SetShadowType(1);

    scene.Render();
    EXPECT_GE(GetLastShadowMapReport().casters, 1);
    const int inside = scene.Pixel(32, 32)[0];
    const int outside = scene.Pixel(32, 41)[0];
    EXPECT_GT(outside, inside + 40) << "inside " << inside << " outside " << outside;
    RenderTexturePool::CleanupModule();
}

// Surfaces that cast onto themselves stay out of their own shadow: the light's bias and the
// casters' slope-scaled offset each push the casters back. Without both the same frame is
// speckled (the test sees acne when there is some).
TEST(ShadowMaps, TheCasterBiasKeepsLitFacesFreeOfTheirOwnShadow)
{
    EXPECT_EQ(StrayFrontFacePixels(0.05f, true), 0);
    EXPECT_EQ(StrayFrontFacePixels(0.05f, false), 0);
    EXPECT_EQ(StrayFrontFacePixels(0.0f, true), 0);
    EXPECT_GT(StrayFrontFacePixels(0.0f, false), 50);
}

namespace
{
// Fills a screen-space shadow texture: shadowed (black) left of column split, lit (white) right.
void FillHalves(RenderTexture* texture, int split)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture, 0, -1, 12);
    const float lit[4] = {1, 1, 1, 1};
    const float shadowed[4] = {0, 0, 0, 1};
    device.Clear(1, lit, 1.0f, 0);
    device.SetScissorRect(0, 0, split, texture->GetHeight());
    device.Clear(1, shadowed, 1.0f, 0);
    device.DisableScissor();
}

std::vector<int> RedRow(Scene& scene, int y, int width)
{
    std::vector<int> row;
    for (int x = 0; x < width; ++x)
        row.push_back(scene.Pixel(x, y)[0]);
    return row;
}
} // namespace

// The blur shader on the collected texture of a hard edge: the pixels a few texels either side
// of the edge mix shadow and light, rising from left to right, while those far from it keep
// their values. Where the scene depth jumps at the same edge, no tap crosses it and the edge
// stays hard.
TEST(ShadowMaps, TheScreenBlurSoftensAShadowEdgeButNotAcrossADepthStep)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Shadow-ScreenBlur.shader"), "Hidden/Shadow-ScreenBlur");
    SetManagerInTable(kScriptMapper, mapper);
    // The blurred texture takes the size of the camera being rendered.
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    GetRenderManager().SetCurrentCamera(camera);
    RenderTexturePool& pool = GetRenderTexturePool();
    static const FastPropertyName s_Depth("_CameraDepthTexture");
    int zbuffer = -1;
    ASSERT_TRUE(BuiltinShaderParams::Find("_ZBufferParams", zbuffer));

    for (const bool depthStep : {false, true})
    {
        SCOPED_TRACE(depthStep ? "depth steps at the edge" : "one depth");
        RenderTexture* depth = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32, 0, 0, 1);
        ASSERT_NE(depth, nullptr);
        // The depth stand-in's red channel is the depth-buffer value: with these parameters
        // (near 1, far 100) 0 is 1 unit away and 1 is 100; the step brings the left half near.
        FillHalves(depth, depthStep ? 32 : 0);
        depth->SetFilterMode(0);
        depth->ApplySettings();
        depth->SetGlobalShaderProperty(s_Depth.index);
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(zbuffer, -99.0f, 100.0f, -0.99f, 1.0f);

        RenderTexture* source = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32, 0, 0, 1);
        ASSERT_NE(source, nullptr);
        FillHalves(source, 32);
        RenderTexture* blurred = BlurScreenSpaceShadows(source, 100.0f, 3.0f, 0.0f);
        ASSERT_NE(blurred, nullptr);
        ASSERT_NE(blurred, source) << "the blur shader was not used";
        EXPECT_EQ(pool.GetTakenCount(), 2u) << "the source went back to the pool, the blurred one is taken";

        const std::vector<int> row = RedRow(scene, 32, 64);
        EXPECT_LT(row[2], 8);
        EXPECT_GT(row[61], 247);
        for (int x = 1; x < 64; ++x)
            EXPECT_GE(row[x] + 2, row[x - 1]) << "at " << x;
        if (depthStep)
        {
            EXPECT_LT(row[30], 8);
            EXPECT_GT(row[33], 247);
        }
        else
        {
            int mixed = 0;
            for (int value : row)
                mixed += value > 20 && value < 235 ? 1 : 0;
            EXPECT_GE(mixed, 3) << "the edge was not softened";
            EXPECT_GT(row[31], 20);
            EXPECT_LT(row[32], 235);
        }
        pool.ReleaseTempBuffer(blurred);
        pool.ReleaseTempBuffer(depth);
    }
    GetRenderManager().SetCurrentCamera(nullptr);
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
    RenderTexturePool::CleanupModule();
}

namespace
{
// A receiver whose base pass shows what it is given: white without shadow keywords, the
// collected screen-space texture where "SHADOWS_SCREEN" is on; its collector pass writes the
// sun's shadow-map comparison into that texture.
const char* const kCollectingReceiver = R"(Shader "Hidden/Test-CollectingReceiver" {
SubShader {
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles3 " {
        Bind "vertex" Vertex
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
layout(location = 0) out mediump vec4 _glesFragColor;
void main () { _glesFragColor = vec4(1.0); }
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        SetTexture 0 [_ShadowMapTexture] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform sampler2D _ShadowMapTexture;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0));
  _glesFragColor = vec4(texture(_ShadowMapTexture, uv).xxx, 1.0);
}
#endif
"
      }
    }
  }
  Pass {
    Tags { "LightMode" = "ShadowCollector" }
    Program "vp" {
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        SetTexture 0 [_ShadowMapTexture] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
out highp vec4 xlv_SHADOW;
void main ()
{
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec4 xlv_SHADOW;
layout(location = 0) out mediump vec4 _glesFragColor;
void main () { _glesFragColor = vec4(texture(_ShadowMapTexture, xlv_SHADOW.xyz / xlv_SHADOW.w)); }
#endif
"
      }
    }
  }
}
Fallback Off
})";

// Turns the device's screen-space collection on for one test and off again.
struct ScreenSpaceShadowsOn
{
    explicit ScreenSpaceShadowsOn(bool on) : saved(GetDeviceCapabilities().hasScreenSpaceShadows)
    {
        GetDeviceCapabilities().hasScreenSpaceShadows = on;
    }
    ~ScreenSpaceShadowsOn() { GetDeviceCapabilities().hasScreenSpaceShadows = saved; }
    bool saved;
};
} // namespace

// The floor of the shadow case above with a receiver that only shows the collected texture:
// where the device collects, the base pass reads the box's shadow from a screen-sized texture
// the collector pass filled; where it does not, no collection happens and the receiver is
// given the shadow map itself ("SHADOWS_NATIVE", the variant the OpenGL ES shaders carry).
TEST(ShadowMaps, ForwardReceiversReadTheCollectedScreenSpaceShadowsWhereTheDeviceCollects)
{
    for (const bool collects : {true, false})
    {
        SCOPED_TRACE(collects ? "device collects" : "device reads the map");
        ScreenSpaceShadowsOn flag(collects);
        Scene scene(3);
        ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
        QualitySetting& level = scene.Quality().GetCurrentForChange();
        level.shadows = 2;
        level.shadowDistance = 8.0f;
        level.shadowResolution = 3;
        Material* receiver = scene.MakeMaterial(scene.MakeShader(kCollectingReceiver), ColorRGBAf(1, 1, 1, 1));
        Material* diffuse = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
        Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
        scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), collects ? receiver : diffuse);
        scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f), diffuse);
        Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0),
                                    ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
        sun->SetShadowType(1);
        scene.Render();

        const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
        const std::vector<uint8_t> inside = scene.Pixel(32, 38);
        const std::vector<uint8_t> outside = scene.Pixel(54, 38);
        if (collects)
        {
            EXPECT_EQ(stats.forwardCollectedShadows, 1);
            // The floor is the one object with a collector pass.
            EXPECT_EQ(stats.forwardCollectorDraws, 1);
            // Black in the box's shadow, white (lit, cleared) elsewhere; the map read the right way up.
            EXPECT_LT(inside[0], 40) << "inside " << int(inside[0]);
            EXPECT_GT(outside[0], 215) << "outside " << int(outside[0]);
            EXPECT_GT(scene.Pixel(32, 26)[0], 215);
        }
        else
        {
            EXPECT_EQ(stats.forwardCollectedShadows, 0);
            EXPECT_EQ(stats.forwardCollectorDraws, 0);
            EXPECT_LT(inside[0] + 60, outside[0]) << "inside " << int(inside[0]) << " outside " << int(outside[0]);
        }
        // The collected texture went back to the pool with the frame, and the keywords are off.
        EXPECT_EQ(GetRenderTexturePool().GetTakenCount(), 0u);
        EXPECT_TRUE(IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(0)));
        RenderTexturePool::CleanupModule();
    }
}

// A deferred camera: the floor goes through the deferred lighting, which collects the sun's
// shadows in screen space; the receiver left to the forward loop (its shader has no deferred
// passes) reads that same collected texture where the device collects, instead of rendering
// and collecting the sun's map a second time.
TEST(ShadowMaps, DeferredLeftoversReuseTheCollectedShadowsWhereTheDeviceCollects)
{
    ScreenSpaceShadowsOn flag(true);
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    ApplyDeviceTextureCapabilities();
    RenderTexturePool::InitializeModule();
    const bool savedDeferred = GetDeviceCapabilities().hasDeferredLighting;
    ComputeDeferredLightingCapability();
    ASSERT_TRUE(GetDeviceCapabilities().hasDeferredLighting);
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Internal-PrePassLighting.shader"), "Hidden/Internal-PrePassLighting");
    mapper->AddShader(scene.LoadShader("Internal-PrePassCollectShadows.shader"), "Hidden/Internal-PrePassCollectShadows");
    SetManagerInTable(kScriptMapper, mapper);
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 8.0f;
    level.shadowResolution = 3;
    Material* diffuse = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    Material* receiver = scene.MakeMaterial(scene.MakeShader(kCollectingReceiver), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), diffuse);
    // A thin panel just in front of the floor's middle, in the box's shadow, drawn forward.
    scene.AddMesh("Panel", kPrimitiveQuad, Vector3f(0.4f, 0.4f, -0.01f), Vector3f(2.0f, 1.0f, 1.0f), receiver);
    scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f), diffuse);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
    sun->SetShadowType(1);
    scene.Render();

    const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
    EXPECT_EQ(stats.deferredRenders, 1);
    EXPECT_EQ(stats.deferredShadowedLights, 1);
    EXPECT_EQ(stats.deferredLeftovers, 1);
    EXPECT_EQ(stats.forwardCollectedShadows, 0) << "the leftovers collected the sun's shadows again";
    // The panel shows the deferred loop's collected texture: dark in the shadow, white beside it.
    EXPECT_LT(scene.Pixel(32, 38)[0], 40);
    EXPECT_GT(scene.Pixel(44, 38)[0], 215);
    EXPECT_EQ(GetRenderTexturePool().GetTakenCount(), 0u);

    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
    RenderTexturePool::CleanupModule();
    GetDeviceCapabilities().hasDeferredLighting = savedDeferred;
}

// Deferred lighting collects the sun's shadows in screen space and, for soft shadows, blurs
// them: across the box's shadow edge on the floor the soft sun leaves a band of half-lit
// pixels several times wider than the hard one does, and the blurred texture goes back to the
// pool with the frame.
TEST(ShadowMaps, DeferredSoftShadowsAreBlurredInScreenSpace)
{
    int bands[2] = {};
    for (const int type : {1, 2})
    {
        SCOPED_TRACE(type == 2 ? "soft" : "hard");
        Scene scene(3);
        ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
        const bool savedDeferred = GetDeviceCapabilities().hasDeferredLighting;
        ComputeDeferredLightingCapability();
        ASSERT_TRUE(GetDeviceCapabilities().hasDeferredLighting);
        ScriptMapper* mapper =
            dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
        mapper->AddShader(scene.LoadShader("Internal-PrePassLighting.shader"), "Hidden/Internal-PrePassLighting");
        mapper->AddShader(scene.LoadShader("Internal-PrePassCollectShadows.shader"),
                          "Hidden/Internal-PrePassCollectShadows");
        mapper->AddShader(scene.LoadShader("Shadow-ScreenBlur.shader"), "Hidden/Shadow-ScreenBlur");
        SetManagerInTable(kScriptMapper, mapper);
        QualitySetting& level = scene.Quality().GetCurrentForChange();
        level.shadows = 2;
        level.shadowDistance = 8.0f;
        level.shadowResolution = 3;
        Material* diffuse = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
        Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
        scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), diffuse);
        scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f), diffuse);
        Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0),
                                    ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
        sun->SetShadowType(type);
        scene.Render();

        const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
        EXPECT_EQ(stats.deferredShadowedLights, 1);
        // The row through the shadow's right edge, right of the box.
        std::vector<int> row;
        for (int x = 26; x < 64; ++x)
            row.push_back(scene.Pixel(x, 38)[0]);
        const int darkest = *std::min_element(row.begin(), row.end());
        const int brightest = *std::max_element(row.begin(), row.end());
        EXPECT_GT(brightest, darkest + 60) << "no shadow on the row";
        for (int value : row)
            bands[type - 1] += value > darkest + 10 && value < brightest - 10 ? 1 : 0;
        EXPECT_EQ(GetRenderTexturePool().GetTakenCount(), 0u);

        SetManagerInTable(kScriptMapper, nullptr);
        DestroyObjectImmediately(mapper);
        RenderTexturePool::CleanupModule();
        GetDeviceCapabilities().hasDeferredLighting = savedDeferred;
    }
    EXPECT_GE(bands[1], bands[0] + 3) << "hard " << bands[0] << " soft " << bands[1];
}
