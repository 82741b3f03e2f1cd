// The ground probe: casts down, path checks over a walk map made in the test, the compact
// angles and fixed point, flat directions and UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "game/systems/entities/GroundProbe.h"

namespace
{
using namespace Game::GroundProbe;

// Blocked cells of the test's walk map (cells by truncation toward zero).
std::set<std::pair<int, int>> g_ProbeBlocked;
bool ProbeTestWalkable(float x, float z) { return !g_ProbeBlocked.count({int(x), int(z)}); }

// The counters add up over a test, while the other fields describe the latest cast. A ray leaves
// the radius as it was.
struct CastLog
{
    int rays = 0, spheres = 0;
    Vector3f origin;
    float distance = 0, radius = 0;
    int32_t mask = 0;
};
CastLog g_ProbeCast;
bool ProbeLogRay(const Vector3f& o, const Vector3f& d, float distance, int32_t mask, float& hitY)
{
    EXPECT_EQ(d, Vector3f(0, -1, 0));
    ++g_ProbeCast.rays;
    g_ProbeCast.origin = o;
    g_ProbeCast.distance = distance;
    g_ProbeCast.mask = mask;
    // The ray answers 2.5 and the sphere 1.25, so the height a probe returns also tells which
    // caster it used.
    hitY = 2.5f;
    return true;
}
bool ProbeLogSphere(const Vector3f& o, float radius, const Vector3f&, float distance, int32_t mask, float& hitY)
{
    ++g_ProbeCast.spheres;
    g_ProbeCast.origin = o;
    g_ProbeCast.radius = radius;
    g_ProbeCast.distance = distance;
    g_ProbeCast.mask = mask;
    hitY = 1.25f;
    return true;
}

class GroundProbePaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ProbeBlocked.clear();
        g_ProbeCast = {};
        SetWalkableQuery(ProbeTestWalkable);
        SetCasters(ProbeLogRay, ProbeLogSphere);
    }
    // The hooks and the mask belong to the probe, not to the fixture, and would otherwise carry
    // over into later tests.
    void TearDown() override
    {
        SetWalkableQuery(nullptr);
        SetCasters(nullptr, nullptr);
        SetLayerMaskOf(nullptr);
        SetGroundMask(0);
    }
};
} // namespace

TEST_F(GroundProbePaths, CastDownPicksRayOrSphereAndSkipsPointsBelowZero)
{
    SetGroundMask(0x300);
    // A start below zero returns 0 without casting, whereas a start at exactly 0 still casts.
    EXPECT_EQ(CastDown(1, -0.1f, 2, 0), 0.0f);
    EXPECT_EQ(g_ProbeCast.rays + g_ProbeCast.spheres, 0);
    EXPECT_EQ(CastDown(1, 0, 2, 0), 2.5f);
    EXPECT_EQ(g_ProbeCast.rays, 1);
    // The cast length is the start height plus 50, so it reaches 50 units below zero from any
    // height: 0 gives 50, 10 gives 60 and HeightAt's 500 gives 550.
    EXPECT_EQ(g_ProbeCast.distance, 50.0f);
    EXPECT_EQ(g_ProbeCast.mask, 0x300);
    EXPECT_EQ(CastDown(1, 10, 2, 0.5f), 1.25f);
    EXPECT_EQ(g_ProbeCast.spheres, 1);
    EXPECT_EQ(g_ProbeCast.radius, 0.5f);
    EXPECT_EQ(g_ProbeCast.distance, 60.0f);
    SetCasters(nullptr, nullptr);
    EXPECT_EQ(CastDown(1, 10, 2, 0), 0.0f) << "nothing installed hits nothing";
}

TEST_F(GroundProbePaths, HeightAtCastsFromHighAboveAgainstTheGroundLayer)
{
    SetGroundMask(1);
    // The height passed in is not used as the start. The cast begins at 500, so even -100 gets an
    // answer where CastDown would return 0.
    EXPECT_EQ(HeightAt(3, -100, 4, 0), 2.5f);
    EXPECT_EQ(g_ProbeCast.origin, Vector3f(3, 500, 4));
    EXPECT_EQ(g_ProbeCast.distance, 550.0f);
    // The mask set above is not used here. Without a layer lookup the mask is bit 8; once a lookup
    // is installed, its answer for "Ground" takes over.
    EXPECT_EQ(g_ProbeCast.mask, 1 << 8);
    SetLayerMaskOf([](const char* name) { return std::string(name) == "Ground" ? 1 << 12 : 0; });
    HeightAt(3, 0, 4, 0);
    EXPECT_EQ(g_ProbeCast.mask, 1 << 12);
}

TEST_F(GroundProbePaths, LineWalkableSamplesHalfAUnitAndChecksTheEndPoint)
{
    // A recognisable value shows whether the call wrote to last. The points are about 0.57 apart
    // on the ground; the 10 units of height between them do not count.
    Vector3f last(9, 9, 9);
    EXPECT_TRUE(LineWalkable(Vector3f(0.2f, 5, 0.2f), Vector3f(0.6f, -5, 0.6f), last));
    EXPECT_EQ(last, Vector3f(9, 9, 9)) << "under a unit apart nothing is sampled";

    // Along x through the middle of a three-cell-wide corridor.
    EXPECT_TRUE(LineWalkable(Vector3f(1.5f, 0, 5.5f), Vector3f(4.5f, 0, 5.5f), last));
    // The samples run from x 2.0 in half units up to 4.0. The end point at 4.5 is checked as well
    // but not stored in last.
    EXPECT_NEAR(last.x, 4.0f, 1e-5);

    // The end point's cell is blocked: the path fails, last stays on the last good sample.
    g_ProbeBlocked = {{4, 5}};
    last = Vector3f(1.5f, 0, 5.5f);
    EXPECT_FALSE(LineWalkable(Vector3f(1.5f, 0, 5.5f), Vector3f(4.4f, 0, 5.5f), last));
    // Samples 2.0 to 3.5 lie in open cells; the one at 4.0 is already in blocked cell 4, so last
    // keeps 3.5.
    EXPECT_NEAR(last.x, 3.5f, 1e-5);

    // A straight step across a column needs the cells on both sides too.
    g_ProbeBlocked = {{3, 6}};
    // The path stays in row 5 and never enters cell (3, 6), yet stepping into column 3 fails
    // because its neighbour is blocked.
    EXPECT_FALSE(LineWalkable(Vector3f(1.5f, 0, 5.5f), Vector3f(4.5f, 0, 5.5f), last));
}

TEST_F(GroundProbePaths, ADiagonalStepNeedsBothCornerCells)
{
    Vector3f last;
    // From (1.9, 1.9) to (2.1, 2.1) is one diagonal step of the walk.
    const Vector3f from(1.8f, 0, 1.8f), to(2.6f, 0, 2.6f);
    // The points are about 1.13 apart, enough to be sampled. The first sample, near (2.15, 2.15),
    // goes from cell (1, 1) straight to (2, 2), passing the corners (1, 2) and (2, 1).
    EXPECT_TRUE(LineWalkable(from, to, last));
    g_ProbeBlocked = {{1, 2}, {2, 1}};
    EXPECT_TRUE(ProbeTestWalkable(from.x, from.z) && ProbeTestWalkable(to.x, to.z));
    EXPECT_FALSE(LineWalkable(from, to, last));
    g_ProbeBlocked = {{1, 2}};
    EXPECT_FALSE(LineWalkable(from, to, last)) << "one blocked corner is enough";
}

TEST_F(GroundProbePaths, ArcWalkableMeasuresTheAngleAroundTheCentre)
{
    // A quarter circle of radius 4 around (20, 20): about 6.3 units of arc, well away from
    // the world origin (from the origin the two points are only a few degrees apart).
    const Vector3f centre(20, 0, 20), from(24, 0, 20), to(20, 0, 24);
    EXPECT_TRUE(ArcWalkable(from, to, centre));
    // At 55 degrees the arc passes near (22.3, 23.3), inside this cell. The straight line between
    // the two points misses it, so only a walk along the curve can fail here.
    g_ProbeBlocked = {{22, 23}};
    EXPECT_FALSE(ArcWalkable(from, to, centre)) << "the blocked cell lies on the arc";
    EXPECT_TRUE(ArcWalkable(from, Vector3f(24, 0, 21), centre)) << "under two units of arc nothing is sampled";
}

TEST(GroundProbeAngles, CompactAnglesMatchTheirTables)
{
    // Angles count from +x towards +y, with 65536 or 256 steps to a full turn, so a8 is a16 / 256
    // in each row. The zero vector gives the same angle as (0, -1), not 0.
    const struct
    {
        float x, y;
        uint16_t a16;
        uint8_t a8;
    } cases[] = {
        {0, 1, 16384, 64}, {0, -1, 49152, 192}, {0, 0, 49152, 192}, {1, 0, 0, 0},
        {-1, 0, 32768, 128}, {1, -1, 57344, 224}, {1, 1, 8192, 32},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DirectionToAngle16(c.x, c.y), c.a16) << c.x << "," << c.y;
        EXPECT_EQ(DirectionToAngle8(c.x, c.y), c.a8) << c.x << "," << c.y;
    }
    const Vector3f quarter = Angle16ToDirection(16384);
    EXPECT_NEAR(quarter.x, 0, 1e-6);
    EXPECT_NEAR(quarter.z, 1, 1e-6);
    const Vector3f back = Angle8ToDirection(128);
    EXPECT_NEAR(back.x, -1, 1e-6);
    // The second angle is the elevation: 16384 is a quarter turn, which points straight up and
    // leaves nothing for x.
    const Vector3f up = AnglesToDirection16(0, 16384);
    EXPECT_NEAR(up.y, 1, 1e-6);
    EXPECT_NEAR(up.x, 0, 1e-6);
}

TEST(GroundProbeAngles, FixedPointRoundsHalfUpThenTruncates)
{
    EXPECT_EQ(ToFixedPoint8(1.5f), 384);
    EXPECT_EQ(ToFixedPoint8(0.001f), 0);
    // The value is scaled by 256, 0.5 is added and the fraction is cut off toward zero: -384 + 0.5
    // = -383.5 becomes -383, while 1.5 gives 384.5 and so 384.
    EXPECT_EQ(ToFixedPoint8(-1.5f), -383);
    EXPECT_EQ(FromFixedPoint8(384), 1.5f);
}

TEST(GroundProbeAngles, FlatDirectionsIgnoreHeight)
{
    EXPECT_EQ(FlatDelta(Vector3f(1, 2, 3), Vector3f(4, 9, 7)), Vector3f(3, 0, 4));
    const Vector3f d = FlatDirection(Vector3f(1, 2, 3), Vector3f(4, 9, 7));
    EXPECT_NEAR(d.x, 0.6f, 1e-6);
    EXPECT_NEAR(d.z, 0.8f, 1e-6);
    // Points straight above each other have no flat direction. The result is the zero vector, or
    // the caller's fallback with FlatDirectionOr.
    EXPECT_EQ(FlatDirection(Vector3f(1, 2, 3), Vector3f(1, 8, 3)), Vector3f(0, 0, 0));
    EXPECT_EQ(FlatDirectionOr(Vector3f(1, 2, 3), Vector3f(1, 8, 3), Vector3f(0, 0, 1)), Vector3f(0, 0, 1));
}

TEST(GroundProbeText, Utf8RoundTripsAndReplacesMalformedInput)
{
    const std::u16string text = u"G\u00e9 \u20ac \U0001F600";
    const std::vector<uint8_t> bytes = Utf8Bytes(text);
    // The last character is a surrogate pair in UTF-16 and must become one four-byte sequence. The
    // two single ones in the middle are the spaces.
    EXPECT_EQ(bytes.size(), 1u + 2 + 1 + 3 + 1 + 4);
    EXPECT_EQ(Utf8String(bytes), text);
    EXPECT_EQ(Utf8String({0x41, 0xC3}), u"A\uFFFD") << "cut short";
    // The bad byte is replaced alone and reading resumes at the next one. The escape takes exactly
    // four hex digits, so the final B is a character of its own.
    EXPECT_EQ(Utf8String({0xFF, 0x42}), u"\uFFFDB");
    EXPECT_EQ(Utf8String({0xC0, 0x80}), u"\uFFFD") << "overlong";
}
