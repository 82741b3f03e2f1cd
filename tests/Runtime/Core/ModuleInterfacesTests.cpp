/*
 * Checks the module interface registries, the box record helpers and the active colour space. The
 * registries and the colour space queries are process-wide, so the tests that install something
 * put null back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/ModuleInterfaces.h"

namespace
{
// Adds nothing to its base; the test compares only its address.
class TestPhysics : public IPhysics
{
};
class TestAudio : public IAudio
{
};

// The queries are plain functions without a context argument, so the test feeds them through these
// globals.
bool g_SettingsLoaded = false;
int g_StoredColorSpace = 0;
bool g_SRGB = false;

bool QuerySettings(int& colorSpace)
{
    // On failure colorSpace is left as the caller had it.
    if (!g_SettingsLoaded)
        return false;
    colorSpace = g_StoredColorSpace;
    return true;
}
bool QuerySRGB() { return g_SRGB; }
}

TEST(ModuleInterfacesTest, RegistriesAnswerWhatWasInstalled)
{
    EXPECT_EQ(nullptr, GetPhysicsInterface());
    EXPECT_EQ(nullptr, GetRaycastInterface());
    EXPECT_EQ(nullptr, GetTerrainManagerInterface());
    EXPECT_EQ(nullptr, GetAnimationInterface());
    EXPECT_EQ(nullptr, GetAnimationStateNetworkProvider());
    TestPhysics physics;
    TestAudio audio;
    SetPhysicsInterface(&physics);
    SetAudioInterface(&audio);
    EXPECT_EQ(&physics, GetPhysicsInterface());
    EXPECT_EQ(&audio, GetAudioInterface());
    // Both objects are locals, so they must be withdrawn before they go out of scope.
    SetPhysicsInterface(nullptr);
    SetAudioInterface(nullptr);
    EXPECT_EQ(nullptr, GetPhysicsInterface());
    EXPECT_EQ(nullptr, GetAudioInterface());
}

TEST(ModuleInterfacesTest, BoundsCoverBothCornersOfEveryRecord)
{
    Vector3f min;
    Vector3f max;
    // No records give an inverted box, +infinity to -infinity, which any later corner would
    // narrow.
    BoundsOfBoxRecords(nullptr, 0, min, max);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(inf, min.x);
    EXPECT_EQ(-inf, max.z);

    // The second record has its corners the wrong way round on x.
    const BoxRecord records[] = {
        {1, Vector3f(0, 0, 0), Vector3f(1, 2, 3)},
        {2, Vector3f(5, -1, 1), Vector3f(-4, 0, 2)},
    };
    // The x corners 0, 1, 5 and -4 must give -4 to 5, so both corners of a record count towards
    // both bounds.
    BoundsOfBoxRecords(records, 2, min, max);
    EXPECT_EQ(Vector3f(-4, -1, 0), min);
    EXPECT_EQ(Vector3f(5, 2, 3), max);
}

TEST(ModuleInterfacesTest, BoxOverlapNeedsEveryAxisAndCountsTouching)
{
    const BoxRecord record = {7, Vector3f(0, 0, 0), Vector3f(2, 2, 2)}; // centre 1, half extents 1
    // On z the centres are 4 apart and the half extents add up to 2; x and y overlap fully.
    const CenterExtentBox apartOnZ = {Vector3f(1, 1, 5), Vector3f(1, 1, 1)};
    // On x the distance 2 equals the sum of the half extents, 1 + 1.
    const CenterExtentBox touching = {Vector3f(3, 1, 1), Vector3f(1, 1, 1)};
    const CenterExtentBox inside = {Vector3f(1, 1, 1), Vector3f(0.1f, 0.1f, 0.1f)};
    EXPECT_FALSE(BoxOverlapsAnyBox(record, &apartOnZ, 1));
    EXPECT_TRUE(BoxOverlapsAnyBox(record, &touching, 1));
    const CenterExtentBox several[] = {apartOnZ, inside};
    EXPECT_TRUE(BoxOverlapsAnyBox(record, several, 2));
    // With a count of 1 the overlapping second box must not be looked at.
    EXPECT_FALSE(BoxOverlapsAnyBox(record, several, 1));
    EXPECT_FALSE(BoxOverlapsAnyBox(record, nullptr, 0));
}

TEST(ColorSpaceTest, ActiveColorSpaceNeedsSettingsAndSRGBSupport)
{
    SetActiveColorSpaceQueries(nullptr, nullptr);
    EXPECT_EQ(-1, GetActiveColorSpace());

    SetActiveColorSpaceQueries(QuerySettings, QuerySRGB);
    struct Case
    {
        bool loaded;
        int stored;
        bool srgb;
        int expected;
    };
    // Unloaded settings give -1 whatever is stored, and a stored 1 drops to 0 without sRGB
    // support.
    const Case cases[] = {
        {false, 1, true, -1},
        {true, 1, false, 0},
        {true, 1, true, 1},
        {true, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        g_SettingsLoaded = c.loaded;
        g_StoredColorSpace = c.stored;
        g_SRGB = c.srgb;
        EXPECT_EQ(c.expected, GetActiveColorSpace());
    }
    SetActiveColorSpaceQueries(nullptr, nullptr);
}
