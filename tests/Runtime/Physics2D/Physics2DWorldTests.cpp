// The 2D world against a bare Box2D world with the same bodies and fixtures, the manager's
// depth lists and write-back, the contact filter, non-finite bodies, the settings' clamps and
// layer rule, and the empty-world reset.
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "Runtime/Scene/TimeManager.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

// Adds nothing to Physics2DTest. The helpers the tests below call unqualified, such as NewObject,
// Add, Step and Count, come from that fixture or from the Physics2DTesting namespace.
class Physics2DWorldTest : public Physics2DTest
{
};

// Records the pairs of bodies (by index) that begin and end touching.
struct PairRecorder : b2ContactListener
{
    // Sets, not counts: a pair that parts and touches again is held once, so the comparison
    // further down is about which pairs met, not how often.
    std::set<std::pair<uintptr_t, uintptr_t>> began;
    std::set<std::pair<uintptr_t, uintptr_t>> ended;
    // Box2D may hand over the two fixtures in either order, so the smaller index goes first. A
    // contact of ground 100 with box 3 and one of box 3 with ground 100 both give (3, 100).
    static std::pair<uintptr_t, uintptr_t> Key(b2Contact* contact)
    {
        uintptr_t a = contact->GetFixtureA()->GetBody()->GetUserData().pointer;
        uintptr_t b = contact->GetFixtureB()->GetBody()->GetUserData().pointer;
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    }
    void BeginContact(b2Contact* contact) override { began.insert(Key(contact)); }
    void EndContact(b2Contact* contact) override { ended.insert(Key(contact)); }
};

// The mass data the engine gives a body of one box fixture: the given mass, inertia scaled.
void SetBoxMass(b2Body* body, float mass)
{
    // Reads only the head of the fixture list, so it suits bodies with exactly one fixture. With
    // density 1 the computed mass equals the area, for example 0.64 for the box of size 0.8.
    b2MassData shape;
    body->GetFixtureList()->GetShape()->ComputeMass(&shape, 1.0f);
    b2MassData data;
    data.mass = mass;
    data.center = shape.center;
    // Box2D states inertia about the body's origin. The offset part is taken off to get the
    // inertia about the centre, that is scaled by the mass ratio, and the offset is put back with
    // the new mass. For a centred box both offset terms are zero: size 0.8 and mass 1 give (0.64 +
    // 0.64) / 12, about 0.107.
    data.I = (mass / shape.mass) * (shape.I - shape.mass * b2Dot(shape.center, shape.center)) +
             mass * b2Dot(shape.center, shape.center);
    body->SetMassData(&data);
}

// Runs the same scene in both worlds in lockstep. Box2D solves bodies and contacts in an order
// that follows from how they were made, so the floor comes first and the boxes follow in array
// order on both sides.
TEST_F(Physics2DWorldTest, PosesAndContactsMatchABareWorldAfterTwoHundredSteps)
{
    struct Placed
    {
        float x, y, angle, size;
    };
    const Placed boxes[] = {{-3.0f, 1.0f, 0.0f, 1.0f}, {-1.0f, 2.5f, 0.3f, 0.8f}, {1.5f, 1.5f, -0.5f, 1.2f},
                            {3.0f, 4.0f, 1.0f, 0.6f},  {-2.5f, 5.0f, 0.7f, 1.0f}};
    // The engine's world.
    GameObject* floor = Floor();
    std::vector<GameObject*> made;
    for (const Placed& p : boxes)
    {
        // The number in the name is the box's index in made, which is also the index stored as
        // user data in the bare world. The name lookup for contacts relies on the two being equal.
        GameObject* box = NewObject(("Box" + std::to_string(made.size())).c_str(), Vector3f(p.x, p.y, 0));
        // A turn about Z by p.angle, written as a quaternion from the half angle.
        TransformOf(*box)->SetRotation(Quaternionf(0, 0, std::sin(p.angle * 0.5f), std::cos(p.angle * 0.5f)));
        Add<Rigidbody2D>(*box);
        Add<BoxCollider2D>(*box)->SetSize(Vector2f(p.size, p.size));
        Add<Listener2D>(*box);
        made.push_back(box);
    }
    (void)floor;

    // The bare world, built in the same order with the same shapes.
    b2World bare(b2Vec2(0.0f, -9.81f));
    PairRecorder recorder;
    bare.SetContactListener(&recorder);
    b2BodyDef groundDef;
    // Any value that is no box index would do, but nameOf must map the same one to "Floor".
    groundDef.userData.pointer = 100;
    b2Body* ground = bare.CreateBody(&groundDef);
    auto fixtureOf = [](b2Body* body, const b2Vec2* corners) {
        b2PolygonShape shape;
        shape.Set(corners, 4);
        // Set fills in the vertices and normals and leaves the radius alone. The skin affects
        // where boxes come to rest, so it has to equal the one on the engine's fixtures.
        shape.m_radius = 0.01f;
        b2FixtureDef def;
        def.shape = &shape;
        // The engine's boxes get only a size, so these numbers have to equal what its colliders
        // use without a material. A difference here would show up as drifting poses.
        def.friction = 0.4f;
        def.restitution = 0.0f;
        def.restitutionThreshold = 1.0f;
        def.density = 1.0f;
        body->CreateFixture(&def);
    };
    const b2Vec2 floorCorners[4] = {b2Vec2(-10, -1), b2Vec2(10, -1), b2Vec2(10, 0), b2Vec2(-10, 0)};
    fixtureOf(ground, floorCorners);
    std::vector<b2Body*> bodies;
    for (size_t k = 0; k < std::size(boxes); ++k)
    {
        const Placed& p = boxes[k];
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(p.x, p.y);
        // The angle is taken back out of the half-angle sine and cosine, the same values the
        // quaternion above holds, instead of being copied from p.angle. A rounding difference at
        // the start could grow over 200 steps of contact.
        def.angle = 2.0f * std::atan2(std::sin(p.angle * 0.5f), std::cos(p.angle * 0.5f));
        def.angularDamping = 0.05f;
        def.userData.pointer = k;
        b2Body* body = bare.CreateBody(&def);
        const float h = p.size * 0.5f;
        const b2Vec2 corners[4] = {b2Vec2(-h, -h), b2Vec2(h, -h), b2Vec2(h, h), b2Vec2(-h, h)};
        fixtureOf(body, corners);
        // Must come after the fixture is made: creating a fixture with a density makes Box2D
        // recompute the body's mass and would overwrite the mass set here.
        SetBoxMass(body, 1.0f);
        bodies.push_back(body);
    }

    for (int step = 0; step < 200; ++step)
    {
        // Both worlds advance once per turn. The bare step's length and its 8 velocity and 3
        // position iterations must match what Step uses, or the poses part. 200 steps of 0.02 make
        // 4 simulated seconds.
        Step(1);
        bare.Step(0.02f, 8, 3);
    }
    for (size_t k = 0; k < made.size(); ++k)
    {
        const Vector3f shown = TransformOf(*made[k])->GetPosition();
        EXPECT_NEAR(shown.x, bodies[k]->GetPosition().x, 1e-5f) << k;
        EXPECT_NEAR(shown.y, bodies[k]->GetPosition().y, 1e-5f) << k;
        auto* body = dynamic_cast<Rigidbody2D*>(made[k]->FindComponentExact(Rigidbody2D::kClassId));
        // The angle is compared body to body, since the transform holds a quaternion rather than
        // an angle.
        EXPECT_NEAR(body->GetBody()->GetAngle(), bodies[k]->GetAngle(), 1e-5f) << k;
    }
    // The pairs that began touching in the bare world are those that entered in the engine's;
    // every exit the engine sent ended a bare contact too.
    auto nameOf = [](uintptr_t index) { return index == 100 ? std::string("Floor") : "Box" + std::to_string(index); };
    // Sorts each pair again, now by name, so it can be compared with pairs read from the log. (2,
    // 100) becomes ("Box2", "Floor").
    auto pairsOf = [&nameOf](const std::set<std::pair<uintptr_t, uintptr_t>>& pairs) {
        std::set<std::pair<std::string, std::string>> named;
        // std::minmax returns references to the two temporary names, so the pair has to be copied
        // into the set within this one expression. Kept in an auto variable first, it would
        // dangle.
        for (const auto& [a, b] : pairs)
            named.insert(std::minmax(nameOf(a), nameOf(b)));
        return named;
    };
    // Takes the first and the last word of each log line that holds the message between spaces, as
    // in "Box0 CollisionEnter Floor". When both objects log the same contact, sorting folds the
    // two lines into one entry.
    auto engineFor = [](const std::string& message) {
        std::set<std::pair<std::string, std::string>> named;
        for (const std::string& line : Listener2D::s_Log)
            if (line.find(" " + message + " ") != std::string::npos)
                named.insert(std::minmax(line.substr(0, line.find(' ')), line.substr(line.rfind(' ') + 1)));
        return named;
    };
    // Without this, two empty sets would compare equal and the test would pass with no contact at
    // all.
    EXPECT_FALSE(recorder.began.empty());
    EXPECT_EQ(engineFor("CollisionEnter"), pairsOf(recorder.began));
    // Checked in one direction only: a pair that ended in the bare world without an exit in the
    // engine's log does not fail the test.
    for (const auto& pair : engineFor("CollisionExit"))
        EXPECT_EQ(pairsOf(recorder.ended).count(pair), 1u) << pair.first << " " << pair.second;
}

TEST_F(Physics2DWorldTest, DepthListsHoldDeepBodiesInTheLastListAndInterpolationRunsDeepestFirst)
{
    GameObject* parent = NewObject("Parent", Vector3f(0, 5, 0));
    auto* parentBody = Add<Rigidbody2D>(*parent);
    parentBody->SetInterpolation(1);
    GameObject* child = NewObject("Child", Vector3f(0, 6, 0), parent);
    auto* childBody = Add<Rigidbody2D>(*child);
    childBody->SetInterpolation(1);
    Physics2DManager& manager = *GetPhysics2DManager();
    // The list index is the depth in the transform hierarchy: the root's body is in list 0 and its
    // child's in list 1.
    EXPECT_EQ(manager.GetDepthList(0).First()->owner, parentBody);
    EXPECT_EQ(manager.GetDepthList(1).First()->owner, childBody);
    Step(1);
    // Rebuilt from the depth lists parent first, with front insertion: the child leads.
    Rigidbody2DList& interpolation = manager.GetInterpolationList();
    // ASSERT rather than EXPECT, because the next lines follow First()->next and need two entries.
    ASSERT_EQ(interpolation.Count(), 2);
    EXPECT_EQ(interpolation.First()->owner, childBody);
    EXPECT_EQ(interpolation.First()->next->owner, parentBody);

    // A chain of plain objects in which Link0 is a root and Link70 has 70 ancestors. Only the last
    // gets a body, so depth is counted in transforms and not in bodies. Depth 70 is past the last
    // index, 63, and is held there.
    GameObject* link = NewObject("Link0");
    for (int depth = 1; depth <= 70; ++depth)
        link = NewObject(("Link" + std::to_string(depth)).c_str(), Vector3f(0, 0, 0), link);
    auto* deep = Add<Rigidbody2D>(*link);
    EXPECT_EQ(manager.GetDepthList(63).First()->owner, deep);
}

TEST_F(Physics2DWorldTest, WriteBackKeepsATiltAboutXAndFollowsOnlyTheBodysZAngle)
{
    GameObject* box = NewObject("Tilted", Vector3f(0, 0, 3));
    const float tilt = 30.0f * 0.017453292f;
    TransformOf(*box)->SetRotation(Quaternionf(std::sin(tilt * 0.5f), 0, 0, std::cos(tilt * 0.5f)));
    auto* body = Add<Rigidbody2D>(*box);
    Add<CircleCollider2D>(*box);
    // A spin of 1 radian per second gives the body an angle of about 0.02 after one step. Without
    // it the write-back would have no Z turn to combine with the tilt.
    body->GetBody()->SetAngularVelocity(1.0f);
    Step(1);
    const Quaternionf q = TransformOf(*box)->GetRotation();
    // The X tilt stays: the rotation of the Z axis keeps its 30 degrees from the view axis.
    const Vector3f forward = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    // A turn about Z leaves the z part of any vector as it was, so forward.z stays cos 30 degrees,
    // about 0.866, however far the body has spun.
    EXPECT_NEAR(std::acos(forward.z), tilt, 1e-4f);
    // With the Z turn applied on top of the X tilt, q.z and q.w both carry the factor cos(tilt /
    // 2). It cancels in the ratio, which leaves the body's own angle.
    EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), body->GetBody()->GetAngle(), 1e-4f);
    EXPECT_EQ(TransformOf(*box)->GetPosition().z, 3.0f) << "depth is the transform's own";
}

TEST_F(Physics2DWorldTest, ABodyWithANonFinitePoseIsPutBackAtTheOriginAtRest)
{
    GameObject* box = NewObject("Lost", Vector3f(2, 2, 0));
    auto* body = Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    // Set on the Box2D body directly, so the bad pose first reaches the engine's code during the
    // step.
    body->GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::infinity(), 0.0f), 0.0f);
    body->GetBody()->SetLinearVelocity(b2Vec2(5, 5));
    Step(1);
    const Vector3f shown = TransformOf(*box)->GetPosition();
    // Exact zeros, since the repaired pose is assigned and not simulated. The velocity is checked
    // along x, where gravity has no part.
    EXPECT_EQ(shown.x, 0.0f);
    EXPECT_EQ(shown.y, 0.0f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
}

TEST_F(Physics2DWorldTest, KinematicAndStaticBodiesMeetOnlyThroughTriggers)
{
    GameObject* a = NewObject("KinematicA", Vector3f(0, 0, 0));
    auto* bodyA = Add<Rigidbody2D>(*a);
    bodyA->SetIsKinematic(true);
    // A is the only trigger of the four. The expected messages therefore all have A on one side.
    Add<BoxCollider2D>(*a)->SetIsTrigger(true);
    Add<Listener2D>(*a);
    GameObject* b = NewObject("KinematicB", Vector3f(0.5f, 0, 0));
    Add<Rigidbody2D>(*b)->SetIsKinematic(true);
    Add<BoxCollider2D>(*b);
    Add<Listener2D>(*b);
    GameObject* wall = NewObject("Wall", Vector3f(-0.5f, 0, 0));
    // A collider without a Rigidbody2D is static, so the wall stands for the static side of the
    // rule.
    Add<BoxCollider2D>(*wall);
    Add<Listener2D>(*wall);
    GameObject* ball = NewObject("Ball", Vector3f(0, 0.2f, 0));
    // Without gravity the ball stays inside the trigger for both steps. It is the one dynamic body
    // here.
    Add<Rigidbody2D>(*ball)->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*ball)->SetRadius(0.1f);
    Add<Listener2D>(*ball);
    // The first step brings the enter messages and the second the stay messages, hence a count of
    // one for each.
    Step(2);
    // Solid non-dynamic colliders never touch; a trigger among them meets the others.
    EXPECT_EQ(Count("KinematicB CollisionEnter Wall"), 0);
    EXPECT_EQ(Count("Wall CollisionEnter KinematicB"), 0);
    for (const char* line : {"KinematicA TriggerEnter KinematicB", "KinematicB TriggerEnter KinematicA",
                             "KinematicA TriggerEnter Wall", "Wall TriggerEnter KinematicA",
                             "KinematicA TriggerEnter Ball", "Ball TriggerEnter KinematicA"})
        EXPECT_EQ(Count(line), 1) << line;
    EXPECT_EQ(Count("KinematicA TriggerStay KinematicB"), 1) << "the second step";
    EXPECT_EQ(Count("KinematicA TriggerStay Wall"), 1);

    // Moved away from the kinematic box and the wall, the trigger leaves them once.
    bodyA->GetBody()->SetTransform(b2Vec2(0, 5), 0.0f);
    // Moving the body does not end the contacts by itself; the next step does. The second step
    // shows that the exit is not sent again.
    Step(2);
    EXPECT_EQ(Count("KinematicA TriggerExit KinematicB"), 1);
    EXPECT_EQ(Count("KinematicB TriggerExit KinematicA"), 1);
    EXPECT_EQ(Count("Wall TriggerExit KinematicA"), 1);
    EXPECT_EQ(Count("KinematicA TriggerStay KinematicB"), 1) << "no stay once apart";
    bodyA->GetBody()->SetTransform(b2Vec2(0, 0), 0.0f);
    Step(1);
    // The log is not cleared in between, so the count includes the first enter.
    EXPECT_EQ(Count("KinematicA TriggerEnter KinematicB"), 2) << "and enters again";
}

TEST_F(Physics2DWorldTest, LayersCollideOnlyWhenBothEntriesAgree)
{
    Physics2DSettings& settings = InstallSettings();
    // Entry 3 lacks bit 5 while entry 5 keeps bit 3: the pair is ignored whichever way asked.
    settings.m_LayerCollisionMatrix[3] &= ~(1u << 5);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 4));
    // Layer 32 is out of range: the answer is false, meaning not ignored, and a message goes to
    // the console.
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(32, 0));
    EXPECT_NE(TestConsoleText().find("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"),
              std::string::npos);
    GameObject* floor = Floor();
    // The layers are changed after the colliders were made, so the contact filter has to work with
    // the present layer and not with the one at creation.
    floor->SetLayer(3);
    GameObject* box = Box("Box", Vector3f(0, 0.6f, 0));
    box->SetLayer(5);
    Step(30);
    EXPECT_EQ(Count("Box CollisionEnter Floor"), 0);
    // 30 steps of 0.02 under a gravity of 9.81 are a fall of about 1.8, from 0.6 to about -1.2. A
    // box held up by the floor would stay above zero.
    EXPECT_LT(TransformOf(*box)->GetPosition().y, -0.5f) << "the box fell through";
}

TEST_F(Physics2DWorldTest, SettingsRepairTheirValuesAndPadAShortMatrix)
{
    Physics2DSettings& settings = InstallSettings();
    // One value below its range, one at the lowest allowed, one above and one negative. The
    // position iterations show that a value already in range is kept.
    settings.m_VelocityIterations = 0;
    settings.m_PositionIterations = 1;
    settings.m_MinPenetrationForPenalty = 5.0f;
    settings.m_TimeToSleep = -3.0f;
    settings.m_LayerCollisionMatrix.assign(4, 0u);
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_VelocityIterations, 1);
    EXPECT_EQ(settings.m_PositionIterations, 1);
    EXPECT_EQ(settings.m_MinPenetrationForPenalty, 1.0f);
    EXPECT_EQ(settings.m_TimeToSleep, 0.0001f);
    ASSERT_EQ(settings.m_LayerCollisionMatrix.size(), 32u);
    // The missing rows are filled with all bits set, so layers absent from a short matrix collide
    // with everything.
    EXPECT_EQ(settings.m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
    // The other end of the same clamp: 5 came down to 1, and 0 goes up to 0.0001.
    settings.m_MinPenetrationForPenalty = 0.0f;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_MinPenetrationForPenalty, 0.0001f);

    auto* material = Make<PhysicsMaterial2D>();
    material->friction = -1.0f;
    material->bounciness = 200000.0f;
    material->CheckConsistency();
    EXPECT_EQ(material->friction, 0.0f);
    EXPECT_EQ(material->bounciness, 100000.0f);
}

TEST_F(Physics2DWorldTest, GravityWakesSleepingBodiesOnlyWhenNotZero)
{
    Physics2DSettings& settings = InstallSettings();
    GameObject* box = NewObject("Sleeper", Vector3f(0, 0, 0));
    auto* body = Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    // Put to sleep by hand, so the only thing that can wake it below is the change of gravity.
    body->GetBody()->SetAwake(false);
    settings.SetGravity(Vector2f(0, 0));
    EXPECT_FALSE(body->GetBody()->IsAwake());
    settings.SetGravity(Vector2f(1, 0));
    EXPECT_TRUE(body->GetBody()->IsAwake());
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().x, 1.0f);
}

TEST_F(Physics2DWorldTest, AnEmptyWorldIsMadeAfreshWithTheSettingsGravityButAFullOneStays)
{
    Physics2DSettings& settings = InstallSettings();
    // Writes the field without SetGravity, so nothing passes the value on to the living world.
    // Reading -3 at the end shows that the new world took it from the settings.
    settings.m_Gravity = StoredVector2f(0.0f, -3.0f);
    const uint32_t before = GetPhysics2DWorldGeneration();
    GameObject* box = NewObject("Keeper");
    // No Rigidbody2D, so the fixture sits on the shared ground body. That alone has to count as
    // not empty.
    Add<BoxCollider2D>(*box);
    Physics2DModule::ResetWorldIfEmpty();
    EXPECT_EQ(GetPhysics2DWorldGeneration(), before) << "the ground body has a fixture";
    DestroyObjectImmediately(box);
    Physics2DModule::ResetWorldIfEmpty();
    // The generation rises by exactly one, so the earlier call, which kept the world, did not
    // count.
    EXPECT_EQ(GetPhysics2DWorldGeneration(), before + 1);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -3.0f);
}

TEST_F(Physics2DWorldTest, InterpolationWithoutInterpolatingBodiesTouchesNothing)
{
    Box("Plain", Vector3f(0, 2, 0));
    Step(1);
    EXPECT_TRUE(GetPhysics2DManager()->GetInterpolationList().IsEmpty());
    GetPhysics2DManager()->Interpolate();
    // Both switches must still be on after a call that had nothing to interpolate.
    EXPECT_TRUE(GetPhysics2DManager()->GetTransformMessagesEnabled());
    EXPECT_TRUE(GetPhysics2DManager()->GetRigidbodyTransformMessagesEnabled());
}
TEST_F(Physics2DWorldTest, InterpolationBlendsThePosesAndExtrapolationTurnsAhead)
{
    auto* time = Make<TimeManager>();
    SetManagerInTable(kTimeManager, time);
    // Empties the manager slot on every way out, including the early return of the ASSERT below.
    // Otherwise the table would keep pointing at this test's time manager.
    struct ClearSlot
    {
        ~ClearSlot() { SetManagerInTable(kTimeManager, nullptr); }
    } clearSlot;
    GameObject* slider = NewObject("Interpolated", Vector3f(0, 0, 0));
    auto* sliding = Add<Rigidbody2D>(*slider);
    sliding->SetGravityScale(0.0f);
    // Mode 1 blends between the last two physics poses; mode 2, used for the spinner, runs ahead
    // of the latest one.
    sliding->SetInterpolation(1);
    Add<CircleCollider2D>(*slider);
    GameObject* spinner = NewObject("Extrapolated", Vector3f(5, 0, 0));
    auto* spinning = Add<Rigidbody2D>(*spinner);
    spinning->SetGravityScale(0.0f);
    spinning->SetInterpolation(2);
    // Without drag the spin stays at 90 degrees per second, which the expected angle below
    // assumes.
    spinning->SetAngularDrag(0.0f);
    Add<CircleCollider2D>(*spinner);
    sliding->GetBody()->SetLinearVelocity(b2Vec2(1, 0));
    const float degree = 0.017453292f;
    spinning->GetBody()->SetAngularVelocity(90.0f * degree);
    Step(3);
    const float delta = time->GetFixedDeltaTime();
    const float previousX = sliding->m_PreviousPose.position.x;
    const float currentX = sliding->m_CurrentPose.position.x;
    // If the two poses were equal, the midpoint check would hold for any blend.
    ASSERT_GT(currentX, previousX);
    const Quaternionf current = spinning->m_CurrentPose.rotation;
    // Half a fixed step after the last one.
    time->SetTime(time->GetFixedTime() + 0.5 * delta);
    GetPhysics2DManager()->Interpolate();
    // Half a step past the last one gives both poses equal weight. At 1 unit per second and a step
    // of 0.02 they lie about 0.02 apart, and the shown one is 0.01 from each.
    EXPECT_NEAR(TransformOf(*slider)->GetPosition().x, 0.5f * (previousX + currentX), 1e-5f);
    const Quaternionf shown = TransformOf(*spinner)->GetRotation();
    // atan2(z, w) is half the turn about Z, so the difference is doubled. With a step of 0.02 the
    // expected turn is 90 * 0.01 = 0.9 degrees.
    const float turned = 2.0f * (std::atan2(shown.z, shown.w) - std::atan2(current.z, current.w));
    EXPECT_NEAR(turned / degree, 90.0f * 0.5f * delta, 1e-3f);
    // The poses physics keeps are not the ones shown.
    EXPECT_FLOAT_EQ(sliding->m_CurrentPose.position.x, currentX);
    EXPECT_TRUE(GetPhysics2DManager()->GetTransformMessagesEnabled());
}
} // namespace
