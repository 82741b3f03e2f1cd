/*
 * Checks the shadow set-up arithmetic: map size and format, memory budget, cascade splits and
 * tiles, keywords, fade values and capability rules. Most tests start from FullCaps, switch off
 * one capability or change one quality value, and compare the result with numbers worked out by
 * hand, so no map is rendered. Calls that take a layout or a caps object often reuse the one from
 * the step before, so the order of steps inside a test matters. Shader keywords and the device
 * capabilities are global state, which the tests reset or restore when done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/RenderTexture.h"

namespace
{
// Describes a device that passes the shadow checks, with only the video memory left to the caller.
// Fields not set here keep their defaults, and the tests rely on screen-space shadows and the
// refusal flags being off until they set them.
ShadowCapabilities FullCaps(float videoMemoryMB)
{
    ShadowCapabilities caps;
    caps.shaderLevel = 30;
    caps.renderTextures = caps.depthRenderTextures = caps.renderToCubemap = true;
    caps.imageEffectLevel = 1;
    caps.videoMemoryMB = videoMemoryMB;
    caps.maxRenderTextureSize = 8192;
    caps.maxCubeMapSize = 8192;
    caps.nativeShadowMaps = true;
    return caps;
}

// Passed for directional and area lights, whose expected sizes do not depend on a screen
// rectangle.
const Rectf kNoRect(0, 0, 0, 0);
}

TEST(ShadowSetup, MapSizesFollowTargetResolutionAndMemory)
{
    struct Case
    {
        int type;
        int resolution;
        int cascades;
        float memory;
        Rectf rect;
        int width;
        int height;
        const char* what;
    };
    // Spot and point sizes come from the larger side of the rectangle in pixels, rounded up to a
    // power of two. The 100 x 40 spot gives 100 x 2 = 200, then 256; the point light keeps 100,
    // then 128. Each limit (480 MB, minimum 16) has a row that reaches it.
    const Case cases[] = {
        {kLightDirectional, 3, 1, 512, kNoRect, 4096, 4096, "1024 x 3.8 = 3891 -> 4096"},
        {kLightDirectional, 3, 1, 256, kNoRect, 2048, 2048, "below 480 MB at most 2048"},
        {kLightDirectional, 0, 1, 512, kNoRect, 512, 512, "resolution 0: 4096 / 8"},
        {kLightDirectional, 3, 2, 256, kNoRect, 2048, 1024, "two cascades: half as high"},
        // 100 x 40 pixels of a 1024 x 768 target, doubled: 200 -> 256.
        {kLightSpot, 3, 1, 512, Rectf(0, 0, 100.0f / 1024.0f, 40.0f / 768.0f), 256, 256, "spot 100 x 40"},
        {kLightSpot, 3, 1, 512, Rectf(0, 0, 0.001f, 0.001f), 16, 16, "a tiny spot: at least 16"},
        {kLightSpot, 3, 1, 256, Rectf(0, 0, 1, 1), 1024, 1024, "a screen-filling spot below 480 MB"},
        {kLightPoint, 3, 1, 256, Rectf(0, 0, 1, 1), 512, 512, "a screen-filling point light below 480 MB"},
        {kLightPoint, 3, 1, 512, Rectf(0, 0, 100.0f / 1024.0f, 0), 128, 128, "point light, not doubled"},
        {3, 3, 1, 512, kNoRect, 128, 128, "area lights: 128"},
    };
    for (const Case& c : cases)
    {
        ShadowMapLayout layout;
        // A fatal check, because the comparisons below would otherwise read a layout that was not
        // chosen.
        ASSERT_TRUE(ChooseShadowMapLayout(c.type, c.resolution, c.cascades, 1024, 768, c.rect, FullCaps(c.memory),
                                          layout))
            << c.what;
        EXPECT_EQ(layout.width, c.width) << c.what;
        EXPECT_EQ(layout.height, c.height) << c.what;
        EXPECT_EQ(layout.cube, c.type == kLightPoint) << c.what;
    }
    ShadowMapLayout tiny;
    // 4 x 3.8 = 15.2 rounds up to 16, and resolution 0 divides that by 8 to 2, far below the
    // minimum.
    ASSERT_TRUE(ChooseShadowMapLayout(kLightDirectional, 0, 1, 4, 4, kNoRect, FullCaps(512), tiny));
    EXPECT_EQ(tiny.width, 32) << "directional maps are at least 32";
    ShadowCapabilities small = FullCaps(512);
    // With 512 MB the memory limit does not act, so the drop from 4096 to 1024 can only come from
    // this field.
    small.maxRenderTextureSize = 1024;
    ASSERT_TRUE(ChooseShadowMapLayout(kLightDirectional, 3, 1, 1024, 768, kNoRect, small, tiny));
    EXPECT_EQ(tiny.width, 1024) << "clamped to the largest render texture";
}

TEST(ShadowSetup, MapFormatsByLightAndDevice)
{
    // The same caps object loses one ability after another, so each expectation holds for all the
    // changes made above it.
    ShadowCapabilities caps = FullCaps(512);
    ShadowMapLayout layout;
    ASSERT_TRUE(ChooseShadowMapLayout(kLightSpot, 3, 1, 64, 64, Rectf(0, 0, 1, 1), caps, layout));
    EXPECT_EQ(layout.format, kRTFormatShadowMap);
    caps.noNativeSpotShadowMaps = true;
    ASSERT_TRUE(ChooseShadowMapLayout(kLightSpot, 3, 1, 64, 64, Rectf(0, 0, 1, 1), caps, layout));
    EXPECT_EQ(layout.format, kRTFormatDepth);
    // The spot flag is still set here: it takes the native format from spot lights only, not from
    // directional ones.
    ASSERT_TRUE(ChooseShadowMapLayout(kLightDirectional, 3, 1, 64, 64, kNoRect, caps, layout));
    EXPECT_EQ(layout.format, kRTFormatShadowMap);
    caps.nativeShadowMaps = false;
    ASSERT_TRUE(ChooseShadowMapLayout(kLightDirectional, 3, 1, 64, 64, kNoRect, caps, layout));
    EXPECT_EQ(layout.format, kRTFormatDepth);
    ASSERT_TRUE(ChooseShadowMapLayout(kLightPoint, 3, 1, 64, 64, Rectf(0, 0, 1, 1), caps, layout));
    EXPECT_EQ(layout.format, kRTFormatARGB32);
    caps.renderToCubemap = false;
    EXPECT_FALSE(ChooseShadowMapLayout(kLightPoint, 3, 1, 64, 64, Rectf(0, 0, 1, 1), caps, layout))
        << "point lights need cube targets";
}

TEST(ShadowSetup, MemoryBudgetHalvesTheMapUntilItFitsOrIsTooSmall)
{
    ShadowMapLayout layout;
    layout.width = layout.height = 2048;
    layout.format = kRTFormatDepth;
    // The budget is counted in units of 1024 of what GetMemorySize returns, hence the division.
    const int64_t full = RenderTexture::GetMemorySize(2048, 2048, 1, kRTFormatDepth, 1, 2, false) / 1024;
    ASSERT_GT(full, 0);
    EXPECT_TRUE(FitShadowMapToBudget(layout, full + 1));
    EXPECT_EQ(layout.width, 2048) << "fits as it is";
    // The fit is a strict "less than". A map that needs exactly the budget is halved once on both
    // sides, which cuts its memory to about a quarter.
    EXPECT_TRUE(FitShadowMapToBudget(layout, full));
    EXPECT_EQ(layout.width, 1024) << "exactly the budget is too much";
    EXPECT_EQ(layout.height, 1024);
    // The call works on the layout in place, so it starts from the 1024 left above and keeps
    // halving. On failure the layout holds the last small size, not the original one.
    EXPECT_FALSE(FitShadowMapToBudget(layout, 0)) << "no memory left: the map ends too small";
    EXPECT_LE(layout.width, 4);
}

TEST(ShadowSetup, CascadeSplitsAndTheThreeCascadeCase)
{
    struct Case
    {
        int count;
        float fractions[5];
    };
    // With two or four cascades each one is twice as long as the one before: 1/15, 2/15, 4/15,
    // 8/15 for four. Three cascades reuse the four-cascade splits without the first, so they start
    // with 3/15 = 0.2 instead of 1/7.
    const Case cases[] = {
        {1, {0, 1, 0, 0, 0}},
        {2, {0, 0.33333334f, 1, 0, 0}},
        {3, {0, 0.2f, 0.46666667f, 1, 0}},
        {4, {0, 0.06666667f, 0.2f, 0.46666667f, 1}},
    };
    for (const Case& c : cases)
    {
        // No valid split is -7, so an entry up to the count that the call fails to write shows up
        // in the comparison.
        float distances[5] = {-7, -7, -7, -7, -7};
        float fractions[5] = {-7, -7, -7, -7, -7};
        ComputeCascadeSplits(c.count, distances, fractions, 0.5f, 50.5f);
        for (int i = 0; i <= c.count; ++i)
        {
            EXPECT_FLOAT_EQ(fractions[i], c.fractions[i]) << c.count << " cascades, split " << i;
            EXPECT_FLOAT_EQ(distances[i], 0.5f + 50.0f * c.fractions[i]) << c.count << " cascades, split " << i;
        }
    }
    // Past the count, each entry is 1.1 times the one before; without screen-space collection
    // a directional light has one cascade.
    ShadowCapabilities caps = FullCaps(512);
    // Four cascades are asked for and one is given. Entry 1 is then the end (50.5, fraction 1), so
    // distance 2 is 55.55 and fraction 4 is 1.1 cubed, 1.331.
    ShadowSplits splits = ComputeShadowSplits(true, 4, caps, 0.5f, 50.5f);
    EXPECT_EQ(splits.count, 1);
    EXPECT_FLOAT_EQ(splits.distances[2], 50.5f * 1.1f);
    EXPECT_FLOAT_EQ(splits.fractions[4], 1.1f * 1.1f * 1.1f);
    caps.screenSpaceShadows = true;
    splits = ComputeShadowSplits(true, 2, caps, 0.5f, 50.5f);
    EXPECT_EQ(splits.count, 2);
    EXPECT_FLOAT_EQ(splits.distances[3], 50.5f * 1.1f);
    // Screen-space shadows are still on, yet a light that is not directional gets a single split
    // running from near to far.
    splits = ComputeShadowSplits(false, 4, caps, 0.3f, 20.0f);
    EXPECT_EQ(splits.count, 1);
    EXPECT_FLOAT_EQ(splits.distances[0], 0.3f);
    EXPECT_FLOAT_EQ(splits.distances[1], 20.0f);
}

TEST(ShadowSetup, CascadeTilesInTheMap)
{
    struct Case
    {
        int cascades;
        int columns;
        int rows;
    };
    // Only 2 and 4 divide the map. Three cascades, and counts outside 1 to 4, fall back to a
    // single tile.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 1, 1}, Case{4, 2, 2}, Case{0, 1, 1}, Case{5, 1, 1}})
    {
        const CascadeGrid grid = GetCascadeGrid(c.cascades);
        EXPECT_EQ(grid.columns, c.columns) << c.cascades;
        EXPECT_EQ(grid.rows, c.rows) << c.cascades;
    }
    // Two cascades in a 2048 x 1024 map: cascade 0 on the left, cascade 1 on the right.
    const CascadeGrid two = GetCascadeGrid(2);
    int left[4], right[4];
    // The 2 before the output array is the cascade count: with several cascades a tile fills its
    // cell with no inset.
    CascadeTileViewport(0, 0, two, 2048, 1024, 2, left);
    CascadeTileViewport(1, 0, two, 2048, 1024, 2, right);
    EXPECT_EQ((std::vector<int>(left, left + 4)), (std::vector<int>{0, 0, 1024, 1024}));
    EXPECT_EQ((std::vector<int>(right, right + 4)), (std::vector<int>{1024, 0, 1024, 1024}));
    // Column 1 of 2 maps x to 0.5 + x / 2, so 0 becomes 0.5 and 1 stays 1. With one row y is
    // unchanged, and depth passes through.
    const Matrix4x4f tile = CascadeTileTransform(1, 0, two);
    const Vector3f in[2] = {Vector3f(1, 1, 0.5f), Vector3f(0, 0, 0.5f)};
    Vector3f out[2];
    TransformPoints3x4(tile, in, out, 2);
    const Vector3f corner = out[0];
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    const Vector3f origin = out[1];
    EXPECT_FLOAT_EQ(origin.x, 0.5f);
    EXPECT_FLOAT_EQ(origin.z, 0.5f);
    // One cascade: inset by a pixel on every side.
    int one[4];
    CascadeTileViewport(0, 0, GetCascadeGrid(1), 512, 512, 1, one);
    EXPECT_EQ((std::vector<int>(one, one + 4)), (std::vector<int>{1, 1, 510, 510}));
}

TEST(ShadowSetup, KeywordsAfterEachSetUp)
{
    RegisterShadowKeywords();
    // Listed in the index order of GetShadowKeyword. The helper below joins enabled names in this
    // order, so expected strings must follow it too.
    const char* names[7] = {"OFF", "DEPTH", "SCREEN", "CUBE", "SOFT", "SPLIT_SPHERES", "NATIVE"};
    const auto on = [&]() {
        std::string out;
        for (int i = 0; i < 7; ++i)
            if (IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(i)))
                out += std::string(out.empty() ? "" : " ") + names[i];
        return out;
    };
    QualitySetting quality;
    quality.shadowProjection = 0;
    ShadowCapabilities caps = FullCaps(512);
    // Disabling is a state of its own: it turns OFF on rather than leaving no keyword set.
    DisableShadowKeywords();
    EXPECT_EQ(on(), "OFF");

    struct Case
    {
        int type;
        int shadowType;
        bool directional;
        bool soft;
        int projection;
        bool noNativeSpot;
        const char* expected;
    };
    // SOFT follows the soft argument, not the shadow type, as the last row shows with type 2.
    // SPLIT_SPHERES needs a directional light and projection 1, and a point light gets no NATIVE
    // although the device has native maps.
    const Case cases[] = {
        {kLightPoint, 2, false, true, 0, false, "CUBE SOFT"},
        {kLightSpot, 1, false, false, 0, false, "DEPTH NATIVE"},
        {kLightSpot, 1, false, false, 0, true, "DEPTH"},
        {kLightDirectional, 1, true, false, 0, false, "SCREEN NATIVE"},
        {kLightDirectional, 1, true, false, 1, false, "SCREEN SPLIT_SPHERES NATIVE"},
        {kLightDirectional, 2, true, false, 1, false, "SCREEN SPLIT_SPHERES NATIVE"},
    };
    for (const Case& c : cases)
    {
        // Keywords outlive the call that sets them, so each row starts from the disabled state.
        DisableShadowKeywords();
        quality.shadowProjection = c.projection;
        caps.noNativeSpotShadowMaps = c.noNativeSpot;
        SetShadowKeywords(c.type, c.shadowType, c.directional, c.soft, caps, quality);
        EXPECT_EQ(on(), c.expected) << "light type " << c.type << ", shadows " << c.shadowType;
    }
    caps.screenSpaceShadows = true;
    // There is no reset before this call: NATIVE is still on from the last row, and the set-up
    // itself has to switch it off. Projection 1 also carries over, hence SPLIT_SPHERES.
    SetShadowKeywords(kLightDirectional, 1, true, false, caps, quality);
    EXPECT_EQ(on(), "SCREEN SPLIT_SPHERES") << "screen-space collection reads no native map";
    DisableShadowKeywords();
}

TEST(ShadowSetup, FadeValuesAndCapabilities)
{
    float data[4], fade[4];
    // data[0] is 1 - 0.7, data[1] is 1000 / 50. The last two form a ramp, distance x 0.1 - 4,
    // which is 0 at 40 and 1 at 50, so the fade takes the last fifth of the distance.
    ComputeShadowFadeValues(1000.0f, 50.0f, 50.0f, Vector3f(1, 2, 3), false, data, fade, 0.7f);
    EXPECT_FLOAT_EQ(data[0], 0.3f);
    EXPECT_FLOAT_EQ(data[1], 20.0f);
    EXPECT_FLOAT_EQ(data[2], 0.1f);
    EXPECT_FLOAT_EQ(data[3], -4.0f);
    EXPECT_EQ((std::vector<float>(fade, fade + 4)), (std::vector<float>{1, 2, 3, 0}));
    // A zero distance makes the quotient infinite. The ramp becomes slope 0 and offset 1, which
    // gives 1 everywhere with no infinity times zero.
    ComputeShadowFadeValues(1000.0f, 50.0f, 0.0f, Vector3f(0, 0, 0), true, data, fade, 1.0f);
    EXPECT_TRUE(std::isinf(data[1]));
    EXPECT_EQ(data[2], 0.0f);
    EXPECT_EQ(data[3], 1.0f);
    EXPECT_EQ(fade[3], 1.0f);

    ShadowCapabilities caps = FullCaps(512);
    EXPECT_TRUE(DeviceSupportsShadows(caps));
    // Each flag is cleared on a fresh copy, which shows that every one of the three is required by
    // itself.
    for (bool ShadowCapabilities::*flag : {&ShadowCapabilities::renderTextures, &ShadowCapabilities::depthRenderTextures,
                                           &ShadowCapabilities::renderToCubemap})
    {
        ShadowCapabilities without = caps;
        without.*flag = false;
        EXPECT_FALSE(DeviceSupportsShadows(without));
    }
    ShadowCapabilities low = caps;
    low.shaderLevel = 10;
    EXPECT_FALSE(DeviceSupportsShadows(low));
    QualitySetting quality;
    // Soft shadows need three things together: setting 2, a distance above 0 and a device that
    // does not refuse them. Each step below restores the previous value, so one condition fails at
    // a time.
    quality.shadows = 2;
    quality.shadowDistance = 40.0f;
    EXPECT_TRUE(SoftShadowsEnabled(caps, quality));
    quality.shadows = 1;
    EXPECT_FALSE(SoftShadowsEnabled(caps, quality));
    quality.shadows = 2;
    quality.shadowDistance = 0.0f;
    EXPECT_FALSE(SoftShadowsEnabled(caps, quality));
    quality.shadowDistance = 40.0f;
    caps.softShadowsUnavailable = true;
    EXPECT_FALSE(SoftShadowsEnabled(caps, quality));

    // The refusal is the device's: only the OpenGL ES 2.0 device sets it.
    DeviceCapabilities& device = GetDeviceCapabilities();
    // The capabilities are shared by the whole process, so the value is put back at the end for
    // later tests.
    const bool saved = device.softShadowsUnavailable;
    for (const bool refused : {false, true})
    {
        device.softShadowsUnavailable = refused;
        EXPECT_EQ(GetShadowCapabilities().softShadowsUnavailable, refused);
    }
    device.softShadowsUnavailable = saved;
}
