// Spline paths and the path operations: control points with the loop rule, Catmull-Rom
// points, lengths and point fractions, and placing objects on paths of points or transforms.
#include <gtest/gtest.h>

#include "game/tween/ObjectTween.h"
#include "game/tween/SplinePath.h"
#include "tests/game/tween/TweenTestSupport.h"

namespace
{
using Game::ObjectTween;
using MovraEngine::Vector3;
using TweenTests::Points;
using TweenTests::RaisedClass;

// RaisedClass is compared with these names: a control index outside the array raises the first, a
// null array, entry or target the second.
constexpr const char* kPathIndexError = "System.IndexOutOfRangeException";
constexpr const char* kPathNullError = "System.NullReferenceException";

void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

tressel::ArrayOf<float>* Floats(int32_t count)
{
    return tressel::NewArrayOf<float>(tressel::ClassOf<float>(), count);
}

// Points two apart in x with y cycling through 0, 1 and 2: (0,0,0), (2,1,0), (4,2,0), (6,0,0). The
// first and last differ, so the loop rule does not apply.
Game::Vector3Array* Line(int32_t count)
{
    auto* points = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count);
    for (int32_t i = 0; i < count; ++i)
        points->Items()[i] = Vector3(static_cast<float>(i) * 2.0f, static_cast<float>(i % 3), 0.0f);
    return points;
}

class TweenPathTest : public TweenTest
{
};

// A SplinePath uses its points as controls as they are, so n points give n - 3 sections and the
// outer two only shape the curve.
TEST_F(TweenPathTest, SplinePathKeepsItsOwnPointsAndInterpolatesSections)
{
    const Vector3 a(0, 0, 0), b(1, 2, 0), c(4, 2, 1), d(6, -1, 3), e(9, 0, 0);
    Game::Vector3Array* four = Points({a, b, c, d});
    Game::SplinePath* path = Game::SplinePath::New(four);
    // Overwriting the source after construction would change the next checks if the path shared
    // the array.
    four->Items()[1] = Vector3(100, 100, 100);
    // Half-way through a section the weights are -1/16, 9/16, 9/16 and -1/16; here x = (9 + 36 -
    // 6) / 16 = 2.4375.
    ExpectNear(path->Interpolate(0.5f), (-1.0f * a + 9.0f * b + 9.0f * c - 1.0f * d) * (1.0f / 16.0f));
    ExpectNear(path->Interpolate(0.0f), b);
    ExpectNear(path->Interpolate(1.0f), c);

    // Five controls make the sections b to c and c to d, so 0.5 falls on their join.
    Game::SplinePath* five = Game::SplinePath::New(Points({a, b, c, d, e}));
    ExpectNear(five->Interpolate(0.5f), c);
    ExpectNear(five->Interpolate(1.0f), d);
    // Beyond 1 the last section goes on.
    const Vector3 beyond = five->Interpolate(1.1f);
    EXPECT_GT(Vector3::Distance(beyond, d), 0.01f);

    EXPECT_EQ(RaisedClass([&] { five->Interpolate(-0.1f); }), kPathIndexError);
    // Three controls leave no section to evaluate.
    EXPECT_EQ(RaisedClass([&] { Game::SplinePath::New(Points({a, b, c}))->Interpolate(0.5f); }), kPathIndexError);
    EXPECT_EQ(RaisedClass([&] { Game::SplinePath::New(nullptr); }), kPathNullError);
}

TEST_F(TweenPathTest, TwoPointsMakeAStraightEvenSegment)
{
    const Vector3 a(1, 2, 3), b(5, -2, 3);
    Game::Vector3Array* controls = ObjectTween::ExtendPathPoints(Points({a, b}));
    ASSERT_EQ(controls->length, 4u);
    // Each end is mirrored, giving (-3,6,3), (1,2,3), (5,-2,3), (9,-6,3). With equal spacing the
    // cubic becomes a straight line of constant speed, which the samples below rely on.
    ExpectNear(controls->Items()[0], 2.0f * a - b);
    ExpectNear(controls->Items()[1], a);
    ExpectNear(controls->Items()[2], b);
    ExpectNear(controls->Items()[3], 2.0f * b - a);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        ExpectNear(ObjectTween::SamplePath(Points({a, b}), t), a + (b - a) * t);
    EXPECT_NEAR(ObjectTween::MeasurePath(Points({a, b})), Vector3::Distance(a, b), 1e-4f);
}

TEST_F(TweenPathTest, AClosedLoopTakesTheNeighboursOfItsClosingPoint)
{
    const Vector3 p(0, 0, 0), q(4, 0, 0), r(4, 0, 4);
    Game::Vector3Array* loop = Points({p, q, r, p});
    Game::Vector3Array* controls = ObjectTween::ExtendPathPoints(loop);
    ASSERT_EQ(controls->length, 6u);
    // The outer controls are the point before the close and the one after the start, not the
    // mirrored ends an open path gets.
    ExpectNear(controls->Items()[0], r);
    ExpectNear(controls->Items()[5], q);
    // The tangent at the join is the same on both sides.
    const float h = 1e-3f;
    // Three sections make h 0.003 of a section; the join's tangent is (q - r) / 2 = (0,0,-2), so
    // both differences are near (0,0,-0.006), well above the tolerance.
    const Vector3 leaving = ObjectTween::SamplePath(loop, h) - ObjectTween::SamplePath(loop, 0.0f);
    const Vector3 arriving = ObjectTween::SamplePath(loop, 1.0f) - ObjectTween::SamplePath(loop, 1.0f - h);
    ExpectNear(leaving, arriving, 1e-3f);
}

TEST_F(TweenPathTest, TheEndAndBeyond)
{
    const Vector3 a(0, 0, 0), b(2, 1, 0), c(3, 3, 1);
    Game::Vector3Array* path = Points({a, b, c});
    ExpectNear(ObjectTween::SamplePath(path, 1.0f), c);
    Game::Vector3Array* controls = ObjectTween::ExtendPathPoints(path);
    // t = 1.2 is u = 1.4 in the last of the two sections.
    const Vector3 beyond = Game::CatmullRomBlend(controls->Items()[1], controls->Items()[2], controls->Items()[3],
                                                 controls->Items()[4], 1.4f);
    // The section index stops at the last one while u goes on past 1.
    ExpectNear(ObjectTween::SamplePath(path, 1.2f), beyond);
    EXPECT_GT(Vector3::Distance(beyond, c), 0.1f);
    // Two sections turn -0.6 into -1.2, more than one whole section before the start, so the first
    // control index is negative.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::SamplePath(path, -0.6f); }), kPathIndexError);
}

TEST_F(TweenPathTest, FractionsOfThePoints)
{
    struct Case
    {
        int32_t points;
        std::vector<std::pair<int32_t, float>> fractions;
    };
    // The wanted values follow from 20 pieces per point and a whole step of 20n / (n - 1) pieces,
    // rounded down. Four points give 80 pieces and a step of 26, so point 1 is at 26/80 = 0.325;
    // the last point is set to 1, not 78/80.
    const Case cases[] = {
        {3, {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}}},
        {4, {{0, 0.0f}, {1, 0.325f}, {2, 0.65f}, {3, 1.0f}}},
        // 21 points: the step of 21 pieces lands exactly on every point.
        {21, {{0, 0.0f}, {1, 0.05f}, {10, 0.5f}, {19, 0.95f}, {20, 1.0f}}},
        // From 22 points on the step is 20 pieces, so point k sits at k / n, and the last at 1.
        {25, {{0, 0.0f}, {1, 0.04f}, {12, 0.48f}, {23, 0.92f}, {24, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        // Two spare entries, the first holding a marker, show that the array may be longer than
        // the path and that writing stops at n.
        tressel::ArrayOf<float>* fractions = Floats(c.points + 2);
        fractions->Items()[c.points] = -7.0f;
        const float length = ObjectTween::MeasurePathWithFractions(Line(c.points), fractions);
        EXPECT_NEAR(length, ObjectTween::MeasurePath(Line(c.points)), 1e-3f) << c.points;
        for (const auto& [index, want] : c.fractions)
            EXPECT_NEAR(fractions->Items()[index], want, 1e-6f) << c.points << " points, point " << index;
        EXPECT_EQ(fractions->Items()[c.points], -7.0f) << "entries from n on are not touched";
    }
}

TEST_F(TweenPathTest, FractionFailures)
{
    EXPECT_EQ(RaisedClass([&] { ObjectTween::MeasurePathWithFractions(Points({Vector3(1, 1, 1)}), Floats(4)); }),
              kPathIndexError)
        << "one point fails like every one-point evaluation, with no division by zero";
    // The array needs one entry per point; three entries for four points raise.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::MeasurePathWithFractions(Line(4), Floats(3)); }), kPathIndexError);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::MeasurePathWithFractions(Line(4), nullptr); }), kPathNullError);
}

TEST_F(TweenPathTest, EmptyOnePointAndNullArrays)
{
    EXPECT_EQ(RaisedClass([&] { ObjectTween::ExtendPathPoints(Points({})); }), kPathIndexError);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::MeasurePath(Points({})); }), kPathIndexError);
    Game::Vector3Array* one = Points({Vector3(3, 4, 5)});
    // One point becomes three controls, one short of a section, so extending works while sampling
    // and measuring raise.
    EXPECT_EQ(ObjectTween::ExtendPathPoints(one)->length, 3u) << "one point extends";
    EXPECT_EQ(RaisedClass([&] { ObjectTween::SamplePath(one, 0.0f); }), kPathIndexError);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::MeasurePath(one); }), kPathIndexError);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::ExtendPathPoints(nullptr); }), kPathNullError);
    // The cast picks the overload, since paths can be points or transforms.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::SamplePath(static_cast<Game::Vector3Array*>(nullptr), 0.5f); }), kPathNullError);
}

TEST_F(TweenPathTest, TransformPathsReadWorldPositionsAtTheCall)
{
    MovraEngine::GameObject* first = Make("first");
    MovraEngine::GameObject* second = Make("second");
    first->get_transform()->set_position(Vector3(1, 0, 0));
    second->get_transform()->set_position(Vector3(5, 0, 0));
    auto* transforms = tressel::NewArrayOf<MovraEngine::Transform*>(tressel::ClassOf<MovraEngine::Transform>(), 2);
    transforms->Items()[0] = first->get_transform();
    transforms->Items()[1] = second->get_transform();
    EXPECT_NEAR(ObjectTween::MeasurePath(transforms), 4.0f, 1e-4f);
    // The same array measures 3 after the move, so no position is kept from the earlier call.
    second->get_transform()->set_position(Vector3(1, 0, 3));
    EXPECT_NEAR(ObjectTween::MeasurePath(transforms), 3.0f, 1e-4f);
    ExpectNear(ObjectTween::SamplePath(transforms, 0.5f), Vector3(1, 0, 1.5f));

    MovraEngine::GameObject* rider = Make("rider");
    ObjectTween::PlaceOnPath(rider, transforms, 1.0f);
    ExpectNear(rider->get_transform()->get_position(), Vector3(1, 0, 3));
    // The target may be a GameObject or a Transform, on a path of points or of transforms.
    ObjectTween::PlaceOnPath(rider->get_transform(), Points({Vector3(0, 2, 0), Vector3(0, 4, 0)}), 0.5f);
    ExpectNear(rider->get_transform()->get_position(), Vector3(0, 3, 0));
    ObjectTween::PlaceOnPath(rider, Points({Vector3(0, 0, 8), Vector3(2, 0, 8)}), 0.5f);
    ExpectNear(rider->get_transform()->get_position(), Vector3(1, 0, 8));

    // The path is read before the rider is placed, so the failure leaves it at (1,0,8).
    transforms->Items()[1] = nullptr;
    EXPECT_EQ(RaisedClass([&] { ObjectTween::PlaceOnPath(rider, transforms, 0.5f); }), kPathNullError);
    // Nothing moves when a transform is null.
    ExpectNear(rider->get_transform()->get_position(), Vector3(1, 0, 8));
    EXPECT_EQ(RaisedClass([&] { ObjectTween::PlaceOnPath(static_cast<MovraEngine::GameObject*>(nullptr),
                                                         Points({Vector3(), Vector3(1, 1, 1)}), 0.5f); }),
              kPathNullError);
}
} // namespace
