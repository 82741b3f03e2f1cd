// 2D queries over every kind of collider: 3D rays into the 2D world by depth, trigger and
// start-inside options, rays of length zero, exact depth ranges, polygons reported once at their
// nearest crossing, and random boxes and circles against the test's own ray and point tests.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Physics2D/Physics2DQueries.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// Builds on the shared fixture, which gives each test a fresh world and destroys its objects
// afterwards. Results are compared as collider pointers, which stay valid because the tests
// destroy nothing before TearDown.
class Physics2DRayQueriesTest : public Physics2DTest
{
protected:
    // Size is the full side length and (x, y) the centre, so the default square reaches 1 to each
    // side; z is its depth.
    Collider2D* Square(const char* name, float x, float y, float z, float size = 2.0f)
    {
        GameObject* gameObject = NewObject(name, Vector3f(x, y, z));
        auto* box = Add<BoxCollider2D>(*gameObject);
        box->SetSize(Vector2f(size, size));
        return box;
    }
    // Keeps the order of the hits, so one comparison covers order, count and duplicates.
    static std::vector<Collider2D*> Hits(const std::vector<RayHit2D>& hits)
    {
        std::vector<Collider2D*> colliders;
        for (const RayHit2D& hit : hits)
            colliders.push_back(hit.collider);
        return colliders;
    }
};

TEST_F(Physics2DRayQueriesTest, RaysFromThreeDimensionsMeetCollidersInTheirOrderOfDepth)
{
    Collider2D* front = Square("Front", 0, 0, -2);
    Collider2D* middle = Square("Middle", 0, 0, 1);
    Collider2D* back = Square("Back", 0, 0, 4);
    std::vector<RayHit2D> hits;
    // The ray runs straight along z, so it meets each square at that square's depth: t is 8 for
    // Front, 11 for Middle and 14 for Back.
    ASSERT_EQ(Physics2DQueries::GetRayIntersectionAll(Vector3f(0.2f, 0.1f, -10), Vector3f(0, 0, 1), -1, kNoLimit, hits), 3);
    EXPECT_EQ(Hits(hits), (std::vector<Collider2D*>{front, middle, back}));
    EXPECT_FLOAT_EQ(hits[0].distance, 8.0f) << "t itself for an infinite distance";
    EXPECT_FLOAT_EQ(hits[0].point.x, 0.2f);
    // From z = 10 downwards the order turns round, which shows that hits are sorted along the ray
    // and not by depth. Back at depth 4 is 6 away, giving 6 / 20 = 0.3 for the finite distance.
    ASSERT_EQ(Physics2DQueries::GetRayIntersectionAll(Vector3f(0.2f, 0.1f, 10), Vector3f(0, 0, -1), -1, 20.0f, hits), 3);
    EXPECT_EQ(Hits(hits), (std::vector<Collider2D*>{back, middle, front}));
    EXPECT_FLOAT_EQ(hits[0].fraction, 6.0f / 20.0f);
    EXPECT_EQ(Physics2DQueries::GetRayIntersectionAll(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), -1, kNoLimit, hits), 0)
        << "a ray parallel to the plane meets nothing";
    // A slanted ray hits a collider only where it crosses that collider's own depth.
    ASSERT_EQ(Physics2DQueries::GetRayIntersectionAll(Vector3f(-3, 0, -2), Vector3f(1, 0, 1), -1, kNoLimit, hits), 1);
    // The ray is at x = -3 at depth -2, x = 0 at depth 1 and x = 3 at depth 4. The squares cover x
    // from -1 to 1, so only Middle is met.
    EXPECT_EQ(hits[0].collider, middle);
    // Three squares lie on the ray, but the count returned is limited by the room given: two here,
    // none with a room of 0.
    RayHit2D two[2];
    EXPECT_EQ(Physics2DQueries::GetRayIntersectionNonAlloc(Vector3f(0, 0, -10), Vector3f(0, 0, 1), two, 2, kNoLimit, -1), 2);
    EXPECT_EQ(Physics2DQueries::GetRayIntersectionNonAlloc(Vector3f(0, 0, -10), Vector3f(0, 0, 1), two, 0, kNoLimit, -1), 0);
}

TEST_F(Physics2DRayQueriesTest, TriggersAndStartsInsideAnswerAsTheSettingsSay)
{
    // This refers to the object in the manager table, so a switch changed further down takes
    // effect on the next query.
    Physics2DSettings& settings = InstallSettings();
    Collider2D* zone = Square("Zone", 5, 0, 0);
    zone->SetIsTrigger(true);
    Collider2D* holder = Square("Holder", 0, 0, 0);
    std::vector<RayHit2D> hits;
    std::vector<Collider2D*> under;
    // With the default settings both are found: Holder contains the start and comes first at
    // fraction 0, and the trigger Zone is entered at x = 4.
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, -1, -kNoLimit, kNoLimit, hits), 2);
    EXPECT_EQ(hits[0].collider, holder);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].normal.x, -1.0f);
    EXPECT_EQ(Physics2DQueries::OverlapPointAll(Vector2f(5, 0), -1, -kNoLimit, kNoLimit, under), 1);
    // Despite its name the switch also governs point queries: Zone disappears from the ray and
    // from the overlap below.
    settings.m_RaycastsHitTriggers = false;
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, -1, -kNoLimit, kNoLimit, hits), 1);
    EXPECT_EQ(Physics2DQueries::OverlapPointAll(Vector2f(5, 0), -1, -kNoLimit, kNoLimit, under), 0);
    settings.m_RaycastsStartInColliders = false;
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20, -1, -kNoLimit, kNoLimit, hits), 0)
        << "the collider holding the start is not reported, the trigger is skipped";
    EXPECT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(0, 0), 20, -1, -kNoLimit, kNoLimit, hits), 0)
        << "a ray of length zero with start-inside off";
}

TEST_F(Physics2DRayQueriesTest, DepthRangesAndStackedColliders)
{
    // High is made first, yet Low must win below, so the choice goes by the lowest depth and not
    // by order of creation.
    Collider2D* high = Square("High", 0, 0, 1);
    Collider2D* low = Square("Low", 0, 0, -1);
    EXPECT_EQ(Physics2DQueries::OverlapPointCollider(Vector2f(0, 0), -1, -kNoLimit, kNoLimit), low);
    EXPECT_EQ(Physics2DQueries::OverlapPointCollider(Vector2f(0, 0), -1, 1, 1), high) << "equal bounds: exactly there";
    EXPECT_EQ(Physics2DQueries::OverlapPointCollider(Vector2f(0, 0), -1, 5, -5), low) << "reversed bounds are swapped";
    // The range lies between the two depths of -1 and 1, so both squares are filtered out and the
    // result is null.
    EXPECT_EQ(Physics2DQueries::OverlapPointCollider(Vector2f(0, 0), -1, 0.5f, 0.6f), nullptr);
}

TEST_F(Physics2DRayQueriesTest, APolygonOfManyPiecesIsReportedOnceAtItsNearestCrossing)
{
    GameObject* ring = NewObject("Ring", Vector3f(10, 0, 0));
    auto* polygon = Add<PolygonCollider2D>(*ring);
    // In world space the outer square covers x from 8 to 12 and the inner one 9 to 11. The two
    // paths make the shape need several fixtures, which the assertion below confirms; with a
    // single fixture, being reported once would prove nothing.
    polygon->SetPaths({{Vector2f(-2, -2), Vector2f(2, -2), Vector2f(2, 2), Vector2f(-2, 2)},
                       {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)}});
    ASSERT_GT(polygon->GetFixtures().size(), 1u);
    std::vector<RayHit2D> hits;
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kNoLimit, -1, -kNoLimit, kNoLimit, hits), 1);
    EXPECT_NEAR(hits[0].fraction, 8.0f, 1e-3f) << "fractions read as distances for an infinite ray";
    // The outer edge is at -2 in the polygon's own space, and its object stands at x = 10, so the
    // ray enters at 8.
    EXPECT_NEAR(hits[0].point.x, 8.0f, 1e-4f);
    // Starting inside a piece: that hit at the start stays, a farther piece does not replace it.
    ASSERT_EQ(Physics2DQueries::RaycastAll(Vector2f(8.5f, 0), Vector2f(1, 0), 20, -1, -kNoLimit, kNoLimit, hits), 1);
    // The start at 8.5 lies between the outer edge at 8 and the inner edge at 9, so the hit has
    // fraction 0 and its point is the start itself.
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_FLOAT_EQ(hits[0].point.x, 8.5f);
}

// Entry fraction of a segment into a circle, or a negative number for a miss.
float CircleEntry(float ox, float oy, float dx, float dy, float cx, float cy, float r)
{
    // Solves |f + t * d| = r for t, where f is the start seen from the centre. Squaring gives a
    // quadratic with coefficients a, b and c.
    const float fx = ox - cx, fy = oy - cy;
    const float a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - r * r;
    const float disc = b * b - 4 * a * c;
    // Without a real root the whole line passes the circle by.
    if (disc < 0)
        return -1.0f;
    // The smaller root is where the line enters. From (0, 0) along (10, 0) to a circle at (5, 0)
    // with r = 1, a = 100, b = -100 and c = 24, so disc = 400 and t = (100 - 20) / 200 = 0.4,
    // which is x = 4.
    const float t = (-b - std::sqrt(disc)) / (2 * a);
    // An entry before the start or past the end is a miss. A start inside the circle has a
    // negative smaller root and is a miss too, so the caller handles those separately.
    return t >= 0 && t <= 1 ? t : -1.0f;
}

TEST_F(Physics2DRayQueriesTest, RandomCirclesAgreeWithTheTestsOwnRayAndPointTests)
{
    // The fixed seed keeps circles and rays the same from run to run with the same standard
    // library.
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.3f, 2.5f);
    struct Placed
    {
        Collider2D* collider;
        float x, y, r;
    };
    std::vector<Placed> circles;
    for (int i = 0; i < 30; ++i)
    {
        const float x = place(random), y = place(random), r = size(random);
        GameObject* gameObject = NewObject("Circle", Vector3f(x, y, 0));
        auto* circle = Add<CircleCollider2D>(*gameObject);
        circle->SetRadius(r);
        circles.push_back({circle, x, y, r});
    }
    int compared = 0;
    std::vector<RayHit2D> hits;
    std::vector<Collider2D*> under;
    for (int ray = 0; ray < 150; ++ray)
    {
        const float ox = place(random) * 1.3f, oy = place(random) * 1.3f;
        const float ex = place(random) * 1.3f, ey = place(random) * 1.3f;
        const float length = std::hypot(ex - ox, ey - oy);
        if (length < 1.0f)
            continue;
        // Counts the circles that contain the start; this is the expected result of the point
        // query below.
        size_t inside = 0;
        std::vector<std::pair<float, Collider2D*>> expected;
        for (const Placed& c : circles)
        {
            const float d = std::hypot(ox - c.x, oy - c.y);
            if (std::fabs(d - c.r) < 1e-3f)
                continue;
            if (d < c.r)
            {
                ++inside;
                continue;
            }
            const float t = CircleEntry(ox, oy, ex - ox, ey - oy, c.x, c.y, c.r);
            if (t >= 0.0f)
                expected.push_back({t, c.collider});
        }
        // The point test comes before the skip below, so starts inside circles are still checked
        // here even though their rays are not.
        Physics2DQueries::OverlapPointAll(Vector2f(ox, oy), -1, -kNoLimit, kNoLimit, under);
        EXPECT_EQ(under.size(), inside) << "ray " << ray;
        // The query would report the holding circles at fraction 0 while CircleEntry calls them
        // misses, so the two lists could not agree.
        if (inside > 0)
            continue;
        std::sort(expected.begin(), expected.end());
        Physics2DQueries::RaycastAll(Vector2f(ox, oy), Vector2f(ex - ox, ey - oy), length, -1, -kNoLimit, kNoLimit, hits);
        // Stops the test on a mismatch, since the loop below indexes expected by hit number.
        ASSERT_EQ(hits.size(), expected.size()) << "ray " << ray;
        for (size_t k = 0; k < hits.size(); ++k)
        {
            EXPECT_EQ(hits[k].collider, expected[k].second) << "ray " << ray;
            EXPECT_NEAR(hits[k].fraction, expected[k].first, 1e-4f) << "ray " << ray;
        }
        compared += static_cast<int>(hits.size());
    }
    // Makes sure that enough hits were compared for the agreement to mean something.
    EXPECT_GT(compared, 20);
}
} // namespace
