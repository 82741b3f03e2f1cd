// Ground-snapped Bezier paths: the curve formulas against glm, mirrored handles, loops,
// adaptive sampling, snapping onto the ground layer through real ray casts, and set ids.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <random>
#include <vector>

#include "game/ui-glue/scene/GroundBezierPath.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace GroundBezierPathTests
{
using Game::BezierMath;
using Game::GroundBezierPath;
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Checks Bezier paths from bare curve formulas up to whole paths lying on physical ground. The
// formulas are compared with a separate glm construction, into whose vectors points are converted
// first. The path tests then build real components through a shared fixture, either from the
// straight curve that Reset gives or from points written straight into the array. Neighbouring
// curves share a joint, so n curves have 3n + 1 points, and most expected counts and indices
// follow from that. Ground is made of box colliders, so the snapping tests need the physics
// bindings the fixture registers.
glm::vec3 G(Vector3 v) { return glm::vec3(v.x, v.y, v.z); }

// De Casteljau's construction: an independent road to the same point and derivative.
glm::vec3 CasteljauPoint(const glm::vec3 p[4], float t)
{
    // Each level blends neighbours and leaves one point fewer: four, three, two, one. For x values
    // 0, 1, 2, 3 at t 0.5 this gives 0.5, 1.5, 2.5, then 1 and 2, then 1.5.
    const glm::vec3 a = glm::mix(p[0], p[1], t), b = glm::mix(p[1], p[2], t), c = glm::mix(p[2], p[3], t);
    const glm::vec3 d = glm::mix(a, b, t), e = glm::mix(b, c, t);
    return glm::mix(d, e, t);
}
// The derivative of a cubic is three times the quadratic curve through the differences of its
// points. Evenly spaced points 0, 1, 2, 3 have differences of 1, so the result is 3 at any t.
glm::vec3 CasteljauDerivative(const glm::vec3 p[4], float t)
{
    const glm::vec3 q0 = p[1] - p[0], q1 = p[2] - p[1], q2 = p[3] - p[2];
    return 3.0f * glm::mix(glm::mix(q0, q1, t), glm::mix(q1, q2, t), t);
}

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(Vector3 actual, glm::vec3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(BezierMathTest, PointsAndDerivativesAgreeWithGlmOnRandomCurves)
{
    // The fixed seed repeats the same curves on every run, so a failure can be reproduced.
    std::mt19937 random(86);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int curve = 0; curve < 50; ++curve)
    {
        Vector3 p[4];
        glm::vec3 g[4];
        for (int i = 0; i < 4; ++i)
        {
            p[i] = Vector3(coordinate(random), coordinate(random), coordinate(random));
            // The glm point is copied from the engine's point rather than drawn again, so both
            // formulas work on identical input.
            g[i] = G(p[i]);
        }
        for (float t : {0.0f, 0.125f, 0.37f, 0.5f, 0.81f, 1.0f})
        {
            // Coordinates reach 50, where float rounding differs between the two ways of
            // computing, hence a looser tolerance than for the exact end points below.
            ExpectNear(BezierMath::GetPoint(p[0], p[1], p[2], p[3], t), CasteljauPoint(g, t), 1e-3f);
            ExpectNear(BezierMath::GetFirstDerivative(p[0], p[1], p[2], p[3], t), CasteljauDerivative(g, t), 1e-3f);
        }
        // t is clamped to 0..1.
        ExpectNear(BezierMath::GetPoint(p[0], p[1], p[2], p[3], -2.0f), g[0], 1e-4f);
        ExpectNear(BezierMath::GetPoint(p[0], p[1], p[2], p[3], 3.0f), g[3], 1e-4f);
    }
}

// Fixture that adds physics and the named layers to the widget tests' set-up, with helpers for
// paths, raw points and ground slabs.
class GroundPathTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        MovraEngine::RegisterMovraEnginePhysics();
        RegisterPhysicsBindings();
        // The named layers the player registers at start-up ("Default" is the ground).
        if (LookupLayerIndex(Game::kGroundLayerName) < 0)
            ResetTagsAndLayers();
    }
    GroundBezierPath* MakePath(const char* name = "Path Object", GameObject* parent = nullptr, bool snap = false)
    {
        GameObject* object = WidgetTests::MakeObject(name, parent);
        auto* path = object->AddComponent<GroundBezierPath>();
        // The field is written directly and before Reset, so Reset already runs with the wanted
        // setting. Going through set_SnapToGround would also move points.
        path->snapToGround = snap;
        path->Reset();
        return path;
    }
    // Replaces the whole array, bypassing SetControlPoint and therefore its handle mirroring. The
    // caller has to pass 3n + 1 points.
    static void SetPoints(GroundBezierPath* path, std::initializer_list<Vector3> points)
    {
        path->points = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (Vector3 p : points)
            path->points->Items()[i++] = p;
    }
    // A box whose top face lies at `top`, 8 x 1 x 8 around (x, z), on the layer.
    static GameObject* Slab(const char* name, float x, float top, float z, int32_t layer)
    {
        GameObject* object = WidgetTests::MakeObject(name);
        object->set_layer(layer);
        // The position is the box's centre and the box is 1 high, so the centre lies half a unit
        // below the top. A top of -2 gives a slab from -3 to -2.
        object->get_transform()->set_position(Vector3(x, top - 0.5f, z));
        auto* box = MovraEngine::AsInstance<MovraEngine::BoxCollider>(object->AddComponent(tressel::NewString("BoxCollider")));
        box->set_size(Vector3(8, 1, 8));
        return object;
    }
    static std::vector<Vector3> Points(tressel::List<Vector3>* list)
    {
        std::vector<Vector3> out;
        for (int32_t i = 0; i < tressel::ListCount(list); ++i)
            out.push_back(tressel::ListAt(list, i));
        return out;
    }
};

TEST_F(GroundPathTest, SamplingSplitsOnlyWhereThePolylineBends)
{
    GroundBezierPath* path = MakePath();
    // Reset's straight curve: start, the always-made midpoint and end.
    std::vector<Vector3> straight = Points(path->SampleCurve(0));
    // Reset's points run from x 0 to 3, which puts the midpoint at 1.5 and makes the length 3.
    ASSERT_EQ(straight.size(), 3u);
    EXPECT_NEAR(straight[1].x, 1.5f, 1e-4f);
    EXPECT_NEAR(path->GetCurveLength(0), 3.0f, 1e-4f);

    // This curve bulges, but its ends are only 0.06 apart, so even the midpoint is left out and
    // just the two ends remain.
    SetPoints(path, {Vector3(0, 0, 0), Vector3(0.01f, 0.03f, 0), Vector3(0.05f, 0.03f, 0), Vector3(0.06f, 0, 0)});
    EXPECT_EQ(Points(path->SampleCurve(0)).size(), 2u);

    // The midpoint here is (2, 0, 3), far from the line between the ends, so sampling keeps
    // splitting past the first three points.
    SetPoints(path, {Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3(4, 0, 4), Vector3(4, 0, 0)});
    std::vector<Vector3> bent = Points(path->SampleCurve(0));
    EXPECT_GT(bent.size(), 3u);
    for (size_t i = 1; i < bent.size(); ++i)
        EXPECT_LE(bent[i - 1].x, bent[i].x + 1e-4f) << "samples in order along the curve";

    path->AddCurve();
    EXPECT_EQ(path->get_CurveCount(), 2);
    std::vector<Vector3> all = Points(path->SampleAll());
    // The end of the first curve is the start of the second and is emitted once, hence the minus
    // one.
    EXPECT_EQ(all.size(), bent.size() + Points(path->SampleCurve(1)).size() - 1);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_GT(Vector3::Distance(all[i - 1], all[i]), 1e-5f) << "no duplicate joint at " << i;
}

TEST_F(GroundPathTest, JointsCarryTheirHandlesAndHandlesMirror)
{
    GroundBezierPath* path = MakePath();
    path->AddCurve();
    // Points 0..6 along x; joint 3 sits between handles 2 and 4.
    path->SetControlPoint(3, Vector3(3, 1, 0));
    // The joint moved up by 1 from (3, 0, 0), and both handles moved by the same amount.
    ExpectNear(path->GetControlPoint(2), glm::vec3(2, 1, 0), 1e-5f);
    ExpectNear(path->GetControlPoint(4), glm::vec3(4, 1, 0), 1e-5f);
    path->SetControlPoint(2, Vector3(2, 2, 0));
    // The opposite handle is the reflection through the joint: twice (3, 1, 0) minus (2, 2, 0) is
    // (4, 0, 0).
    ExpectNear(path->GetControlPoint(4), glm::vec3(4, 0, 0), 1e-5f);
    path->SetControlPoint(4, Vector3(4, 3, 1));
    ExpectNear(path->GetControlPoint(2), glm::vec3(2, -1, -1), 1e-5f);
    // The first and last joints have no opposite handle.
    const Vector3 last = path->GetControlPoint(5);
    path->SetControlPoint(1, Vector3(1, 5, 0));
    path->SetControlPoint(5, Vector3(5, 5, 0));
    ExpectNear(path->GetControlPoint(0), glm::vec3(0, 0, 0), 1e-5f);
    EXPECT_FLOAT_EQ(path->GetControlPoint(6).y, 0.0f);
    (void)last;
    // Seven points have indices 0 to 6 and two curves have 0 and 1, so both calls go one past the
    // end.
    EXPECT_ANY_THROW(path->GetControlPoint(7));
    EXPECT_ANY_THROW(path->GetPoint(2, 0.5f));
}

TEST_F(GroundPathTest, LoopsAndCurveCounts)
{
    GroundBezierPath* path = MakePath();
    // A path keeps at least one curve, so removing the only one leaves its four points. The two
    // additions then bring three points each.
    path->RemoveCurve();
    EXPECT_EQ(path->get_ControlPointCount(), 4);
    path->AddCurve();
    path->AddCurve();
    EXPECT_EQ(path->get_ControlPointCount(), 10);
    // Closing the loop moves the last point onto the first, not the other way round.
    path->set_Loop(true);
    ExpectNear(path->GetControlPoint(9), G(path->GetControlPoint(0)), 1e-5f);
    // Moving the first joint of a loop moves the last with it and both neighbours.
    path->SetControlPoint(0, Vector3(0, 0, 2));
    ExpectNear(path->GetControlPoint(9), glm::vec3(0, 0, 2), 1e-5f);
    ExpectNear(path->GetControlPoint(1), glm::vec3(1, 0, 2), 1e-5f);
    // Point 8 kept its x of 8 when the loop was closed, and now only follows the joint's shift of
    // 2 in z.
    ExpectNear(path->GetControlPoint(8), glm::vec3(8, 0, 2), 1e-5f);
    path->RemoveCurve();
    EXPECT_EQ(path->get_ControlPointCount(), 7);
    // Removing a curve drops three points, and the new last point is pulled onto the first joint
    // so that the loop stays closed.
    ExpectNear(path->GetControlPoint(6), glm::vec3(0, 0, 2), 1e-5f);
}

TEST_F(GroundPathTest, SnapsDownUpOrStaysAndWorksInWorldSpace)
{
    // The slabs are 8 wide and centred at x 0, 10 and 20, so their spans do not overlap and each
    // query meets only its own column.
    Slab("Floor Slab", 0, -2, 0, 0);
    Slab("Roof Slab", 10, 3, 0, 0);
    Slab("Water Slab", 20, -1, 0, 4);
    Slab("Sky Slab", 20, 5, 0, 0);
    GroundBezierPath* path = MakePath();
    ExpectNear(path->SnapPoint(Vector3(0, 0, 0)), glm::vec3(0, -2, 0), 1e-3f);
    // Only ground above: up to the underside of the roof.
    ExpectNear(path->SnapPoint(Vector3(10, 0, 0)), glm::vec3(10, 2, 0), 1e-3f);
    // The slab below is on layer 4, not the ground layer, and the one above has its underside at
    // 4. The point takes neither height and stays at 0.
    ExpectNear(path->SnapPoint(Vector3(20, 0, 0)), glm::vec3(20, 0, 0), 1e-5f);
    ExpectNear(path->SnapPoint(Vector3(40, 0, 0)), glm::vec3(40, 0, 0), 1e-5f);

    // Under a parent scaled by 2 in y a world drop of 2 is a local drop of 1.
    GameObject* parent = WidgetTests::MakeObject("Scaled Parent");
    parent->get_transform()->set_localScale(Vector3(1, 2, 1));
    GroundBezierPath* scaled = MakePath("Scaled Path", parent);
    // The result is in the path's local space, so the parent's scale has to be divided out.
    ExpectNear(scaled->SnapPoint(Vector3(0, 0, 0)), glm::vec3(0, -1, 0), 1e-3f);

    // Snapping on moves every point; samples sit 0.1 above the ground.
    scaled->set_SnapToGround(true);
    for (int32_t i = 0; i < scaled->get_ControlPointCount(); ++i)
        EXPECT_NEAR(scaled->GetWorldControlPoints()->Items()[i].y, -2.0f, 1e-3f);
    // The samples are world heights; in the scaled local space the same height would be -0.95.
    for (Vector3 sample : Points(scaled->SampleCurve(0)))
        EXPECT_NEAR(sample.y, -1.9f, 1e-3f);
}

TEST_F(GroundPathTest, IdsAreUniqueInTheSet)
{
    // With no set in the scene yet, a path's first id is 1.
    EXPECT_EQ(MakePath("Loose Path")->pathId, 1);
    GameObject* setObject = WidgetTests::MakeObject(Game::kPathSetObjectName);
    auto* set = setObject->AddComponent<Game::BezierPathSet>();
    set->Awake();
    EXPECT_EQ(MakePath("First Path")->pathId, 2);
    // Overwrites the ids that Reset gave, leaving a gap at 3 and 4 as the highest.
    for (int32_t id : {1, 4, 2})
        MakePath("Member Path", setObject)->pathId = id;
    WidgetTests::MakeObject("Not A Path", setObject);
    set->Update();
    EXPECT_EQ(tressel::ListCount(set->paths), 4);
    GroundBezierPath* fresh = MakePath("Fresh Path");
    // The new id is one above the highest in use, and the gap at 3 is not filled. Reset also
    // replaces the name passed to MakePath with one that starts with the id.
    EXPECT_EQ(fresh->pathId, 5);
    EXPECT_EQ(tressel::StringToUtf8(fresh->get_gameObject()->get_name()), "5 Path");
}
} // namespace GroundBezierPathTests
