// 2D colliders: the body that carries their fixtures and the frame they are built in, material
// values, trigger switching, re-creation on transform, parent and layer changes, and the box,
// circle and edge shapes with their repairs and resets, the vector flag of their stored forms and
// the temporary point buffers.
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

// Adds collider components and judges them mainly by the Box2D fixtures they produce. Re-creation
// replaces those fixtures, so a kept fixture pointer serves to show that nothing was rebuilt, and
// the tests otherwise ask GetFixtures afresh. Where contact behaviour counts, the world is stepped
// and the logged messages are counted by receiver, kind and partner. The temporary buffer test
// needs no world and runs without this class.
class Collider2DTest : public Physics2DTest
{
};

TEST_F(Collider2DTest, WithoutMaterialsFixturesGetTheDefaultFrictionAndNoBounce)
{
    GameObject* plain = NewObject("Plain");
    auto* box = Add<BoxCollider2D>(*plain);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.4f);
    EXPECT_EQ(box->GetFixtures()[0]->GetRestitution(), 0.0f);
    // A material reaches the fixtures at their next re-creation.
    auto* material = Make<PhysicsMaterial2D>();
    material->friction = 0.9f;
    material->bounciness = 0.7f;
    box->SetMaterialReference(material->GetInstanceID());
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.4f);
    box->Recreate(false, nullptr);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetRestitution(), 0.7f);
}

TEST_F(Collider2DTest, AChildColliderRidesTheParentsBodyInItsFrame)
{
    GameObject* parent = NewObject("Parent", Vector3f(2, 1, 0));
    const float angle = 0.5f;
    // A turn of 0.5 radians about z: quaternions hold the half angle, sin(0.25) in z and cos(0.25)
    // in w.
    TransformOf(*parent)->SetRotation(Quaternionf(0, 0, std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
    auto* body = Add<Rigidbody2D>(*parent);
    GameObject* child = NewObject("Child", Vector3f(0, 0, 0), parent);
    // The child's world place is about (2.88, 1.48). The shape must instead hold (1, 0), which
    // only comes out if both the parent's position and its turn are taken off.
    TransformOf(*child)->SetLocalPosition(Vector3f(1, 0, 0));
    auto* circle = Add<CircleCollider2D>(*child);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    EXPECT_EQ(circle->GetFixtures()[0]->GetBody(), body->GetBody());
    EXPECT_EQ(circle->GetAttachedRigidbody(), body);
    const auto* shape = static_cast<const b2CircleShape*>(circle->GetFixtures()[0]->GetShape());
    // One unit along the parent's own x axis, in the body's frame.
    EXPECT_NEAR(shape->m_p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shape->m_p.y, 0.0f, 1e-5f);

    GameObject* loose = NewObject("Loose", Vector3f(-4, 3, 0));
    auto* free = Add<CircleCollider2D>(*loose);
    // Without a body above, the fixture goes to the ground body, whose frame is the world's, so
    // the shape's centre holds the world x of -4. That body belongs to no component, hence the
    // null rigid body.
    EXPECT_EQ(free->GetFixtures()[0]->GetBody(), GetGroundBody2D());
    EXPECT_EQ(free->GetAttachedRigidbody(), nullptr);
    EXPECT_NEAR(static_cast<const b2CircleShape*>(free->GetFixtures()[0]->GetShape())->m_p.x, -4.0f, 1e-5f);
}

TEST_F(Collider2DTest, TriggerChangesRecreateOnlyWhenTheyChangeSomethingLive)
{
    GameObject* plain = NewObject("Plain");
    auto* box = Add<BoxCollider2D>(*plain);
    b2Fixture* before = box->GetFixtures()[0];
    box->SetIsTrigger(false);
    EXPECT_EQ(box->GetFixtures()[0], before) << "same value: nothing happens";
    box->SetIsTrigger(true);
    EXPECT_TRUE(box->GetFixtures()[0]->IsSensor());
    box->SetEnabled(false);
    EXPECT_TRUE(box->GetFixtures().empty());
    box->SetIsTrigger(false);
    EXPECT_FALSE(box->GetIsTrigger());
    EXPECT_TRUE(box->GetFixtures().empty()) << "a disabled collider only stores the value";
}

TEST_F(Collider2DTest, ReparentingMovesFixturesOnlyToADifferentBody)
{
    GameObject* first = NewObject("First", Vector3f(0, 0, 0));
    auto* firstBody = Add<Rigidbody2D>(*first);
    GameObject* second = NewObject("Second", Vector3f(5, 0, 0));
    auto* secondBody = Add<Rigidbody2D>(*second);
    GameObject* child = NewObject("Child", Vector3f(0, 1, 0), first);
    auto* box = Add<BoxCollider2D>(*child);
    EXPECT_EQ(box->GetAttachedRigidbody(), firstBody);
    TransformOf(*child)->SetParent(TransformOf(*second));
    EXPECT_EQ(box->GetAttachedRigidbody(), secondBody);
    // Taking down the carrying rigid body while its object stays active moves the fixtures to
    // the next body above, here the ground body.
    secondBody->Deactivate(0);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), GetGroundBody2D());
}

TEST_F(Collider2DTest, ChangingTheLayerRefiltersEveryPieceOfAPolygon)
{
    Physics2DSettings& settings = InstallSettings();
    // The rule is in place from the start but does not apply until SetLayer puts the polygon on
    // layer 7, so the first contact still happens.
    settings.SetIgnoreLayerCollision(7, 0, true);
    GameObject* ell = NewObject("Ell", Vector3f(0, 0, 0));
    auto* polygon = Add<PolygonCollider2D>(*ell);
    // An upside-down T with a foot from y -0.5 to 0.5 and a narrow stem above it. It is concave
    // and Box2D polygons are convex, so it takes several fixtures.
    polygon->SetPaths({{Vector2f(-2, -0.5f), Vector2f(2, -0.5f), Vector2f(2, 0.5f), Vector2f(0.2f, 0.5f),
                        Vector2f(0.2f, 2), Vector2f(-0.2f, 2), Vector2f(-0.2f, 0.5f), Vector2f(-2, 0.5f)}});
    ASSERT_GE(polygon->GetFixtures().size(), 2u);
    GameObject* box = Box("Box", Vector3f(1.0f, 1.0f, 0));
    Step(30);
    EXPECT_EQ(Count("Box CollisionEnter Ell"), 1);
    ell->SetLayer(7);
    Step(30);
    EXPECT_EQ(Count("Box CollisionExit Ell"), 1) << "every piece was refiltered";
    // A piece with the old filter would keep holding the box above the foot; below zero it has
    // fallen through.
    EXPECT_LT(TransformOf(*box)->GetPosition().y, 0.0f);
}

TEST_F(Collider2DTest, BoxSizesAreRepairedAndAFlatBoxHasNoFixture)
{
    GameObject* plain = NewObject("Plain");
    auto* box = Add<BoxCollider2D>(*plain);
    b2Fixture* before = box->GetFixtures()[0];
    box->SetSize(box->GetSize());
    EXPECT_EQ(box->GetFixtures()[0], before);
    // Zero and negative sizes both end at the floor of 0.0001; -3 is not turned into 3.
    box->SetSize(Vector2f(0, -3));
    EXPECT_EQ(box->GetSize().x, 0.0001f);
    EXPECT_EQ(box->GetSize().y, 0.0001f);
    EXPECT_TRUE(box->GetFixtures().empty()) << "too small for Box2D";
    // NaN compares false with everything, so a plain less-than test would let it through; it must
    // come out as the smallest size as well.
    box->SetSize(Vector2f(std::nanf(""), 2));
    box->CheckConsistency();
    EXPECT_EQ(box->GetSize().x, 0.0001f);
    GameObject* flat = NewObject("Flat");
    // Here the box's own size is fine and the zero scale does the flattening, so what counts is
    // the scaled size.
    TransformOf(*flat)->SetLocalScale(Vector3f(1, 0, 1));
    auto* squashed = Add<BoxCollider2D>(*flat);
    EXPECT_TRUE(squashed->GetFixtures().empty());
}

TEST_F(Collider2DTest, LoadedBoxesAndCirclesAreRepaired)
{
    GameObject* plain = NewObject("Plain");
    auto* box = Add<BoxCollider2D>(*plain);
    box->SetSize(Vector2f(1, 2));
    box->CheckConsistency();
    EXPECT_EQ(box->GetSize().y, 2.0f);
    GameObject* round = NewObject("Round");
    auto* circle = Add<CircleCollider2D>(*round);
    circle->SetRadius(5000000.0f);
    EXPECT_EQ(circle->GetRadius(), 1000000.0f);
    circle->SetRadius(0.0f);
    EXPECT_EQ(circle->GetRadius(), 0.0001f);
}

TEST_F(Collider2DTest, ACircleScalesItsRadiusByTheLargestLossyScale)
{
    GameObject* round = NewObject("Round");
    // Largest means by magnitude: |-3| * 2 = 6. Taking the signed maximum would pick 1 and give a
    // radius of 2.
    TransformOf(*round)->SetLocalScale(Vector3f(-3, 1, 1));
    auto* circle = Add<CircleCollider2D>(*round);
    circle->SetRadius(2.0f);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(circle->GetFixtures()[0]->GetShape()->m_radius, 6.0f);
}

TEST_F(Collider2DTest, EdgesDropNearPointsAndCollideFromBothSides)
{
    GameObject* line = NewObject("Line");
    auto* edge = Add<EdgeCollider2D>(*line);
    EXPECT_EQ(edge->GetPoints().size(), 2u) << "(-0.5, 0), (0.5, 0) by default";
    // The points are 0.005 apart, 0.000025 squared, which is under the limit, so one is dropped
    // and a single point makes no edge. SetPoints still returns true because two points were
    // passed in; a count of 1 is refused.
    const Vector2f close[2] = {Vector2f(0, 0), Vector2f(0.005f, 0)};
    EXPECT_TRUE(edge->SetPoints(close, 2));
    EXPECT_TRUE(edge->GetFixtures().empty()) << "the second point is within 0.00005025 squared";
    EXPECT_FALSE(edge->SetPoints(close, 1));
    const Vector2f wide[3] = {Vector2f(-5, 0), Vector2f(0, 0), Vector2f(5, 0)};
    EXPECT_TRUE(edge->SetPoints(wide, 3));
    EXPECT_FALSE(edge->GetFixtures().empty());
    Add<Listener2D>(*line);
    GameObject* above = Box("Above", Vector3f(-1, 1, 0), 0.5f);
    GameObject* below = Box("Below", Vector3f(1, -1, 0), 0.5f);
    // A negative gravity scale makes this box rise, so the line is hit from below as well. After
    // 60 steps both boxes must still be on their own side.
    dynamic_cast<Rigidbody2D*>(below->FindComponentExact(Rigidbody2D::kClassId))->SetGravityScale(-1.0f);
    Step(60);
    EXPECT_EQ(Count("Above CollisionEnter Line"), 1);
    EXPECT_EQ(Count("Below CollisionEnter Line"), 1);
    EXPECT_GT(TransformOf(*above)->GetPosition().y, 0.0f);
    EXPECT_LT(TransformOf(*below)->GetPosition().y, 0.0f);
}

TEST_F(Collider2DTest, EdgeResetWithoutBoundsKeepsItsPoints)
{
    GameObject* line = NewObject("Line");
    auto* edge = Add<EdgeCollider2D>(*line);
    const Vector2f points[2] = {Vector2f(-2, 1), Vector2f(2, 1)};
    edge->SetPoints(points, 2);
    edge->Reset();
    ASSERT_EQ(edge->GetPoints().size(), 2u);
    // The default would put the first point at -0.5, so -2 shows that the points were kept.
    EXPECT_EQ(edge->GetPoints()[0].x, -2.0f);
}

// Every "Vector2f" node of the stored forms is flagged vector-like, array items included.
TEST_F(Collider2DTest, EveryVector2fNodeOfTheStoredFormsCarriesTheVectorFlag)
{
    GameObject* holder = NewObject("Shapes");
    Object* colliders[] = {Add<BoxCollider2D>(*holder), Add<CircleCollider2D>(*holder),
                           Add<EdgeCollider2D>(*holder), Add<PolygonCollider2D>(*holder)};
    // In the order of the array above. The edge has two points but counts one node, because the
    // type tree describes an array's item once.
    const int expected[] = {2, 1, 1, 1};
    for (size_t c = 0; c < std::size(colliders); ++c)
    {
        TypeTreeNode root;
        GenerateTypeTree(*colliders[c], root, 0);
        std::vector<std::string> flagged, unflagged;
        // A std::function captured by reference, since the lambda has to call itself by name. The
        // path it builds tells in a failure which node lacks the flag.
        std::function<void(const TypeTreeNode&, const std::string&)> walk = [&](const TypeTreeNode& node,
                                                                                 const std::string& path) {
            if (node.m_Type == "Vector2f")
                ((node.m_MetaFlag & 0x200000) != 0 ? flagged : unflagged).push_back(path + node.m_Name);
            for (const TypeTreeNode& child : node.m_Children)
                walk(child, path + node.m_Name + "/");
        };
        walk(root, "");
        // Without this count, the empty unflagged list would also pass for a tree in which no
        // Vector2f was found.
        EXPECT_EQ(flagged.size(), size_t(expected[c])) << root.m_Type;
        EXPECT_EQ(unflagged, std::vector<std::string>{}) << root.m_Type;
    }
}

// Shape building keeps its point buffers out of the heap while they need under 2,000 bytes.
TEST(Physics2DTempBufferTest, BuffersUnderTwoThousandBytesStayInline)
{
    // A Vector2f takes 8 bytes: 249 of them are 1992 bytes and stay inline, 250 are exactly 2000
    // and go to the heap.
    const struct
    {
        size_t count;
        bool onHeap;
    } cases[] = {{0, false}, {2, false}, {249, false}, {250, true}, {4000, true}};
    for (const auto& c : cases)
    {
        Physics2DTempBuffer<Vector2f> buffer(c.count);
        EXPECT_EQ(buffer.OnHeap(), c.onHeap) << c.count;
        EXPECT_EQ(buffer.size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
            buffer[i] = Vector2f(float(i), 0.0f);
        if (c.count > 0)
        {
            EXPECT_EQ(buffer.data()[c.count - 1].x, float(c.count - 1));
        }
    }
}

// A long edge (its buffers on the heap) collides like a short one.
TEST_F(Collider2DTest, ALongEdgeStillStopsABody)
{
    // 401 points of 8 bytes are 3208 bytes, past the inline limit. The spacing of 0.05, 0.0025
    // squared, is far above the limit for near points, so none is dropped.
    std::vector<Vector2f> points;
    for (int i = 0; i <= 400; ++i)
        points.emplace_back(-10.0f + 0.05f * float(i), 0.0f);
    GameObject* line = NewObject("Line");
    auto* edge = Add<EdgeCollider2D>(*line);
    ASSERT_TRUE(edge->SetPoints(points.data(), static_cast<int>(points.size())));
    EXPECT_FALSE(edge->GetFixtures().empty());
    Add<Listener2D>(*line);
    GameObject* above = Box("Above", Vector3f(0.3f, 1, 0), 0.5f);
    Step(60);
    EXPECT_EQ(Count("Above CollisionEnter Line"), 1);
    EXPECT_GT(TransformOf(*above)->GetPosition().y, 0.0f);
}

TEST_F(Collider2DTest, OverlapPointTestsTheFixturesOfAnActiveObject)
{
    GameObject* plain = NewObject("Plain", Vector3f(3, 0, 0));
    auto* box = Add<BoxCollider2D>(*plain);
    EXPECT_TRUE(box->OverlapPoint(Vector2f(3.2f, 0.2f)));
    // The origin lies inside the box in its own space but not in the world's, so this tells the
    // two apart.
    EXPECT_FALSE(box->OverlapPoint(Vector2f(0, 0)));
    plain->SetActivation(false);
    EXPECT_FALSE(box->OverlapPoint(Vector2f(3.2f, 0.2f)));
}
} // namespace
