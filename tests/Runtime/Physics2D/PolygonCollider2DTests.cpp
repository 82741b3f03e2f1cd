// Polygon 2D colliders: paths cut into convex pieces of at most 8 vertices whose area is the
// paths' odd-winding area, the path repairs (short, non-finite, far), the validity test's
// table, the regular polygon and the reset fallbacks.
#include <cmath>
#include <limits>

#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

class PolygonCollider2DTest : public Physics2DTest
{
};

// The signed area of a closed path: positive when it runs counter-clockwise, negative when
// clockwise. The last point joins the first through the modulo. For Square(0, 0, 1) each edge adds
// 2, so twice is 8 and the area 4. An empty path gives 0.
float Shoelace(const std::vector<Vector2f>& path)
{
    float twice = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return 0.5f * twice;
}

// Looks at every three neighbouring points, wrapping at the end, and refuses a clockwise turn. The
// small negative limit lets points in a line through despite rounding.
bool IsConvexCounterClockwise(const std::vector<Vector2f>& piece)
{
    for (size_t i = 0; i < piece.size(); ++i)
    {
        const Vector2f& a = piece[i];
        const Vector2f& b = piece[(i + 1) % piece.size()];
        const Vector2f& c = piece[(i + 2) % piece.size()];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-5f)
            return false;
    }
    return true;
}

// The areas are added with their sign, so a clockwise piece would lower the sum, and a part
// covered by two pieces would count twice. A matching total thus also speaks against overlaps.
float PiecesArea(const std::vector<std::vector<Vector2f>>& pieces)
{
    float area = 0.0f;
    for (const std::vector<Vector2f>& piece : pieces)
        area += Shoelace(piece);
    return area;
}

// The half argument is half the side, so the area is 4 * half * half. The points run
// counter-clockwise, or clockwise when reversed.
std::vector<Vector2f> Square(float x, float y, float half, bool reversed = false)
{
    std::vector<Vector2f> path = {Vector2f(x - half, y - half), Vector2f(x + half, y - half),
                                  Vector2f(x + half, y + half), Vector2f(x - half, y + half)};
    if (reversed)
        std::reverse(path.begin(), path.end());
    return path;
}

TEST_F(PolygonCollider2DTest, PiecesAreConvexWithinEightVerticesAndCoverTheOddWindingArea)
{
    const std::vector<Vector2f> ell = {Vector2f(0, 0), Vector2f(3, 0), Vector2f(3, 1), Vector2f(1, 1),
                                       Vector2f(1, 3), Vector2f(0, 3)};
    std::vector<Vector2f> star;
    for (int k = 0; k < 10; ++k)
    {
        // Ten points with radius 2 and 0.8 in turn give five spikes with an inward corner between
        // each two.
        const float r = k % 2 == 0 ? 2.0f : 0.8f;
        const float a = 6.2831855f * static_cast<float>(k) / 10.0f;
        star.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    // Crosses itself at (1, 1): two triangles of opposite turn.
    const std::vector<Vector2f> bowtie = {Vector2f(0, 0), Vector2f(2, 2), Vector2f(2, 0), Vector2f(0, 2)};
    std::vector<Vector2f> circle;
    // The angle step is a twentieth of a full turn. The shape is convex, but its 20 corners are
    // over the limit of 8, so it still has to be cut.
    for (int k = 0; k < 20; ++k)
        circle.emplace_back(std::cos(0.31415927f * static_cast<float>(k)), std::sin(0.31415927f * static_cast<float>(k)));
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector2f>> paths;
        float area;
    };
    // A point counts as inside when the winding around it is odd. The ring is 16 - 4 = 12
    // whichever way the inner square turns, since 0 and 2 are both even. The overlapping squares
    // share an area of 2, which both lose: 4 + 4 - 2 * 2 = 4. The bowtie's area is written out
    // because its two halves cancel in Shoelace.
    const Case cases[] = {
        {"square", {Square(0, 0, 1)}, 4.0f},
        {"reversed square", {Square(0, 0, 1, true)}, 4.0f},
        {"ell", {ell}, Shoelace(ell)},
        {"star", {star}, Shoelace(star)},
        {"twenty-gon", {circle}, Shoelace(circle)},
        {"ring", {Square(0, 0, 2), Square(0, 0, 1, true)}, 12.0f},
        {"ring of same turn", {Square(0, 0, 2), Square(0, 0, 1)}, 12.0f},
        {"two apart", {Square(-3, 0, 1), Square(3, 0, 1)}, 8.0f},
        {"self-crossing", {bowtie}, 2.0f},
        {"overlapping: the shared part is outside", {Square(0, 0, 1), Square(1, 0, 1)}, 4.0f},
        {"touching at a corner", {Square(0, 0, 1), Square(2, 2, 1)}, 8.0f},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to every failure in this turn of the loop, as the checks on the
        // pieces do not print it.
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<Vector2f>> pieces = CutIntoConvexPieces(c.paths);
        ASSERT_FALSE(pieces.empty());
        for (const std::vector<Vector2f>& piece : pieces)
        {
            EXPECT_GE(piece.size(), 3u);
            EXPECT_LE(piece.size(), 8u);
            EXPECT_TRUE(IsConvexCounterClockwise(piece));
        }
        EXPECT_NEAR(PiecesArea(pieces), c.area, 1e-3f);
    }
    EXPECT_EQ(CutIntoConvexPieces({Square(0, 0, 1)}).size(), 1u) << "a square stays one piece";
    // The inward corner at (1, 1) cannot lie in a single convex piece.
    EXPECT_GE(CutIntoConvexPieces({ell}).size(), 2u);
}

TEST_F(PolygonCollider2DTest, TheColliderGetsOneFixturePerValidPieceInBothDirections)
{
    GameObject* shape = NewObject("Shape");
    auto* polygon = Add<PolygonCollider2D>(*shape);
    for (const bool reversed : {false, true})
    {
        // SetPaths rebuilds the fixtures itself. The second turn reuses the collider, so a count
        // of one also shows that the former fixture is gone.
        polygon->SetPaths({Square(0, 0, 1, reversed)});
        ASSERT_EQ(polygon->GetFixtures().size(), 1u);
        const auto* piece = static_cast<const b2PolygonShape*>(polygon->GetFixtures()[0]->GetShape());
        EXPECT_EQ(piece->m_count, 4);
        EXPECT_FLOAT_EQ(piece->m_radius, 0.01f) << "the polygon skin radius";
    }
    polygon->SetPaths({Square(0, 0, 2), Square(0, 0, 1)});
    // A square hole needs at least four convex pieces around it, because no convex piece can lie
    // along two of its sides.
    EXPECT_GE(polygon->GetFixtures().size(), 4u);
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0, 0))) << "the hole";
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.5f, 0)));
}

TEST_F(PolygonCollider2DTest, ShortNonFiniteAndFarPathsContributeNothing)
{
    GameObject* shape = NewObject("Shape");
    auto* polygon = Add<PolygonCollider2D>(*shape);
    // The first path decides: if it is too short nothing is built, even though the square after it
    // is good.
    polygon->SetPaths({{Vector2f(0, 0), Vector2f(1, 0)}, Square(5, 0, 1)});
    EXPECT_TRUE(polygon->GetFixtures().empty()) << "a first path of 2 points makes nothing";
    polygon->SetPaths({Square(5, 0, 1), {Vector2f(0, 0), Vector2f(1, 0)}});
    EXPECT_EQ(polygon->GetFixtures().size(), 1u) << "a later short path is ignored";
    // From here on the good square comes first in each call, so one fixture means that the path
    // after it added nothing.
    std::vector<Vector2f> broken = Square(0, 0, 1);
    broken[2].x = std::nanf("");
    polygon->SetPaths({Square(5, 0, 1), broken});
    EXPECT_EQ(polygon->GetFixtures().size(), 1u);
    std::vector<Vector2f> far = Square(0, 0, 1);
    // One corner a little past a million units is enough to drop the whole path; it is not cut
    // down to its other points.
    far[1] = Vector2f(1000001.0f, 0);
    polygon->SetPaths({Square(5, 0, 1), far});
    EXPECT_EQ(polygon->GetFixtures().size(), 1u);
    // A sliver of area below the float epsilon is skipped; the square beside it stays.
    polygon->SetPaths({Square(5, 0, 1), {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.5f, 1e-7f)}});
    // The sliver's area is 0.5 * 1 * 1e-7 = 5e-8, under the float epsilon of about 1.2e-7.
    EXPECT_EQ(polygon->GetFixtures().size(), 1u);
}

TEST_F(PolygonCollider2DTest, ValidityFollowsBox2DsRules)
{
    struct Case
    {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    };
    // A regular nine-sided shape, convex and well spaced, so only the number of its points can
    // make it invalid.
    std::vector<b2Vec2> nine;
    for (int k = 0; k < 9; ++k)
        nine.emplace_back(std::cos(0.6981317f * static_cast<float>(k)), std::sin(0.6981317f * static_cast<float>(k)));
    // Points very close together are welded into one before the rest is judged. In the first case
    // (0.01, 0.01) merges with (0, 0) and four corners remain. In "all welded" too few points are
    // left for a polygon.
    const Case cases[] = {
        {"square with a welded point",
         {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1), b2Vec2(0.01f, 0.01f), b2Vec2(0, 1)},
         true},
        {"collinear", {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0)}, false},
        {"nine points", nine, false},
        {"two points", {b2Vec2(0, 0), b2Vec2(1, 0)}, false},
        {"triangle", {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(0, 1)}, true},
        {"all welded", {b2Vec2(0, 0), b2Vec2(0.01f, 0), b2Vec2(0, 0.01f)}, false},
        {"not finite", {b2Vec2(0, 0), b2Vec2(std::numeric_limits<float>::infinity(), 0), b2Vec2(0, 1)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidBox2DPolygon(c.points.data(), static_cast<int>(c.points.size())), c.valid) << c.name;
}

TEST_F(PolygonCollider2DTest, DefaultsAndResetFallBackToAPentagon)
{
    GameObject* shape = NewObject("Shape");
    auto* polygon = Add<PolygonCollider2D>(*shape);
    polygon->SetDefaultValues();
    ASSERT_EQ(polygon->GetPolygon().m_Paths.size(), 1u);
    const auto& pentagon = polygon->GetPolygon().m_Paths[0];
    ASSERT_EQ(pentagon.size(), 5u);
    EXPECT_FLOAT_EQ(pentagon[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pentagon[0].y, 1.0f) << "the first point straight above the centre";
    EXPECT_GT(pentagon[1].x, 0.0f) << "then clockwise";
    // Four sides, radii 2 and 3, centre (1, 1). The first point is at the top, (1, 4), and a
    // quarter turn clockwise leads to (3, 1).
    polygon->MakeRegularPolygon(4, 2, 3, 1, 1);
    EXPECT_NEAR(polygon->GetPolygon().m_Paths[0][1].x, 3.0f, 1e-5f);
    // No sprite and no bounds: the unit pentagon.
    polygon->Reset();
    // The path had four points just before, so five show that Reset replaced it.
    EXPECT_EQ(polygon->GetPolygon().m_Paths[0].size(), 5u);
    EXPECT_FLOAT_EQ(polygon->GetPolygon().m_Paths[0][0].y, 1.0f);
}
// Covers the other source for Reset: the outline is taken from the sprite of the SpriteRenderer on
// the same object, so that must be set up before the call.
TEST_F(PolygonCollider2DTest, ResetFromASpriteWithTwoOpaqueSquaresGetsTwoPaths)
{
    auto* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(32, 16, kTexFormatRGBA32, 0, 1));
    std::vector<ColorRGBA32> pixels(32 * 16, ColorRGBA32(0, 0, 0, 0));
    // Paints two opaque blocks of 8 by 8 pixels on a clear texture, with x from 3 to 10 and from
    // 20 to 27. The clear columns between them must keep the outlines apart.
    for (int y = 4; y < 12; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x >= 3 && x < 11) || (x >= 20 && x < 28))
                pixels[size_t(y * 32 + x)] = ColorRGBA32(255, 255, 255, 255);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    auto* sprite = Make<Sprite>();
    sprite->SetRect(Rectf(0, 0, 32, 16));
    // At 16 pixels per unit the 32 by 16 sprite is 2 units wide and 1 high.
    sprite->SetPixelsToUnits(16);
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    GameObject* shape = NewObject("Shape");
    auto* renderer = Add<SpriteRenderer>(*shape);
    renderer->SetSprite(sprite->GetInstanceID());
    auto* polygon = Add<PolygonCollider2D>(*shape);
    polygon->Reset();
    EXPECT_EQ(polygon->GetPolygon().m_Paths.size(), 2u);
    // Builds the fixtures from the paths Reset has just set, before points are tested against
    // them.
    polygon->Recreate(false, nullptr);
    // Measured from the middle of the sprite, the left block spans x from (3 - 16) / 16 = -0.8125
    // to (11 - 16) / 16 = -0.3125, and the right one from 0.25 to 0.75. So -0.5 is inside and 0 is
    // in the gap.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(-0.5f, 0.0f)));
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0.0f, 0.0f))) << "the gap between the squares";
}
} // namespace
