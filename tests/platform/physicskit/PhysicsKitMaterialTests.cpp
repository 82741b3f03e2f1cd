// Kit materials in the simulation: restitution and friction of the two touching shapes,
// combined by the larger of their combine modes, decide how bodies bounce and slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// At 0.01 s a step, the 300 steps of ReboundHeight cover 3 s and the 100 steps of the slide make
// its one second. A fall of 2 units takes about 0.64 s, so the bounce and its peak fit well inside
// the 300.
constexpr float kMaterialStep = 0.01f;
constexpr float kMaterialDropHeight = 2.0f;

// Static and dynamic friction get the same value, so a box meets the same friction when it starts
// and while it slides. The modes read as the cases below name them: 0 average, 1 minimum, 2
// multiply, 3 maximum.
KitMaterialDesc MaterialOf(float friction, float restitution, int frictionMode = 0, int restitutionMode = 0)
{
    KitMaterialDesc desc;
    desc.dynamicFriction = friction;
    desc.staticFriction = friction;
    desc.restitution = restitution;
    desc.frictionCombineMode = frictionMode;
    desc.restitutionCombineMode = restitutionMode;
    return desc;
}

KitShapeDesc SlabBox(float hx, float hy, float hz)
{
    KitShapeDesc desc;
    desc.halfExtents = {hx, hy, hz};
    return desc;
}

// A floor whose top is y = 0, made of the given material.
void AddMaterialFloor(PhysicsKitScene& scene, int material)
{
    // The centre at -0.5 and a half height of 0.5 put the top at 0. With no actor passed the slab
    // is static.
    scene.CreateShape(SlabBox(50.0f, 0.5f, 50.0f), {0.0f, -0.5f, 0.0f}, {}, 0, 1, 0, material);
}

// The highest the bottom of a unit ball rises after its first bounce, dropped from kMaterialDropHeight;
// every height it reaches on the way is checked against the drop: no energy is gained beyond
// the 1 % that pushing out the step's penetration may add.
float ReboundHeight(const KitMaterialDesc& ballMaterial, const KitMaterialDesc& floorMaterial)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    AddMaterialFloor(scene, scene.CreateMaterial(floorMaterial));
    KitBodyDesc body;
    // The body's centre starts one radius above the drop height, so the bottom of the ball starts
    // at exactly 2.
    const KitActorHandle ball = scene.CreateActor(body, {0.0f, kMaterialDropHeight + 0.5f, 0.0f}, {}, 2);
    KitShapeDesc sphere;
    sphere.kind = KitShapeKind::Sphere;
    sphere.radius = 0.5f;
    scene.CreateShape(sphere, {}, {}, 0, 2, 0, scene.CreateMaterial(ballMaterial), ball);
    bool bounced = false;
    float highest = 0.0f;
    float previous = kMaterialDropHeight;
    for (int i = 0; i < 300; ++i)
    {
        scene.Simulate(kMaterialStep);
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(ball, p, q);
        const float bottom = p.y - 0.5f;
        EXPECT_LE(bottom, kMaterialDropHeight * 1.01f) << "step " << i;
        const float vy = scene.GetActorLinearVelocity(ball).y;
        // The ball can only fall until it meets the floor, so the first upward speed marks the
        // bounce. A dead ball may never show one; then all 300 steps run and the height returned
        // is 0.
        if (!bounced && vy > 0.0f)
            bounced = true;
        if (bounced)
        {
            highest = std::max(highest, bottom);
            // Moving down and lower than the step before means the peak is past, so later and
            // lower bounces are not simulated.
            if (vy < 0.0f && bottom < previous)
                break;
        }
        previous = bottom;
    }
    return highest;
}

TEST(PhysicsKitMaterials, RestitutionCombinesByTheStrongerMode)
{
    struct Case
    {
        const char* what;
        KitMaterialDesc ball;
        KitMaterialDesc floor;
        // The bounds tell the modes apart. Average of 1 and 0 gives e = 0.5 and 0.25 * 2 = 0.5,
        // inside 0.3 to 0.7. Multiplying 1 by 0.5 gives the same 0.5, while their average of 0.75
        // would give 1.125 and fail.
        float low;
        float high;
    };
    // Rebound height is e² times the drop.
    const Case cases[] = {
        {"both dead", MaterialOf(0.5f, 0.0f), MaterialOf(0.5f, 0.0f), 0.0f, 0.02f},
        {"average of 1 and 0", MaterialOf(0.5f, 1.0f), MaterialOf(0.5f, 0.0f), 0.3f, 0.7f},
        {"minimum wins over average", MaterialOf(0.5f, 1.0f, 0, 1), MaterialOf(0.5f, 0.0f), 0.0f, 0.02f},
        {"multiply of 1 and 0.5", MaterialOf(0.5f, 1.0f), MaterialOf(0.5f, 0.5f, 0, 2), 0.3f, 0.7f},
        {"maximum wins over all", MaterialOf(0.5f, 1.0f, 0, 3), MaterialOf(0.5f, 0.0f, 0, 2), 1.6f, kMaterialDropHeight * 1.01f},
        {"restitution above 1 is held at 1", MaterialOf(0.5f, 3.0f), MaterialOf(0.5f, 3.0f), 1.6f, kMaterialDropHeight * 1.01f},
    };
    for (const Case& c : cases)
    {
        const float height = ReboundHeight(c.ball, c.floor);
        EXPECT_GE(height, c.low) << c.what;
        EXPECT_LE(height, c.high) << c.what;
    }
}

// Speed of a box pushed along the floor at 3 units per second after a second.
float SlideSpeedAfterOneSecond(const KitMaterialDesc& boxMaterial, const KitMaterialDesc& floorMaterial)
{
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    AddMaterialFloor(scene, scene.CreateMaterial(floorMaterial));
    KitBodyDesc body;
    // Friction acts at the bottom face, below the centre of mass, and so tries to turn the box;
    // the damping works against that.
    body.angularDamping = 1.0f;
    const KitActorHandle box = scene.CreateActor(body, {0.0f, 0.5f, 0.0f}, {}, 2);
    scene.CreateShape(SlabBox(0.5f, 0.5f, 0.5f), {}, {}, 0, 2, 0, scene.CreateMaterial(boxMaterial), box);
    // The mass is worked out from the attached shapes, so this has to follow CreateShape.
    scene.UpdateActorMassFromShapes(box, 1.0f);
    // The box rests on the floor for 0.05 s before it is given its speed, so the timed second
    // starts in contact.
    for (int i = 0; i < 5; ++i)
        scene.Simulate(kMaterialStep);
    scene.SetActorLinearVelocity(box, {3.0f, 0.0f, 0.0f});
    for (int i = 0; i < 100; ++i)
        scene.Simulate(kMaterialStep);
    const KitVec3 v = scene.GetActorLinearVelocity(box);
    // Only the horizontal speed counts; small vertical motion from the contact stays out.
    return std::sqrt(v.x * v.x + v.z * v.z);
}

TEST(PhysicsKitMaterials, FrictionStopsASlidingBoxUnlessDisabled)
{
    KitMaterialDesc frictionless = MaterialOf(1.0f, 0.0f);
    // Both materials have friction 1, so nothing but this flag can keep the box at its speed.
    frictionless.flags = kKitMaterialDisableFriction;
    EXPECT_GT(SlideSpeedAfterOneSecond(frictionless, MaterialOf(1.0f, 0.0f)), 2.9f)
        << "a material without friction slides on";
    // Mode 1 beats the floor's 0, so the pair takes min(1, 0) = 0. The average of 0.5 would stop
    // the box in about 0.6 s.
    EXPECT_GT(SlideSpeedAfterOneSecond(MaterialOf(1.0f, 0.0f, 1), MaterialOf(0.0f, 0.0f)), 2.9f)
        << "the minimum of 1 and 0 is no friction";
    EXPECT_LT(SlideSpeedAfterOneSecond(MaterialOf(1.0f, 0.0f), MaterialOf(1.0f, 0.0f)), 0.05f)
        << "friction 1 brakes by g: stopped within a third of a second";
    // 0.1 * 9.81 is a loss of about 0.98 in the second, so about 2.0 of the 3 is left, in the
    // middle of the bounds.
    const float half = SlideSpeedAfterOneSecond(MaterialOf(0.1f, 0.0f), MaterialOf(0.1f, 0.0f));
    EXPECT_GT(half, 1.5f) << "friction 0.1 brakes by about 1 per second";
    EXPECT_LT(half, 2.5f);
}

TEST(PhysicsKitMaterials, AReleasedMaterialFallsBackToTheDefault)
{
    // A shape still naming a released material collides with material 0 (dead here).
    PhysicsKitScene scene;
    scene.SetGravity({0.0f, -9.81f, 0.0f});
    // Material 0 is overwritten first, as the result depends on what the fallback holds.
    scene.LoadMaterial(0, MaterialOf(0.5f, 0.0f));
    const int bouncy = scene.CreateMaterial(MaterialOf(0.5f, 1.0f, 0, 3));
    AddMaterialFloor(scene, bouncy);
    // The release comes after the floor was made, so the floor's shape still carries the old
    // index. Were that material still in force, its maximum mode would give a restitution of 1 and
    // send the ball back up about 1 unit.
    scene.ReleaseMaterial(bouncy);
    KitBodyDesc body;
    const KitActorHandle ball = scene.CreateActor(body, {0.0f, 1.5f, 0.0f}, {}, 2);
    KitShapeDesc sphere;
    sphere.kind = KitShapeKind::Sphere;
    sphere.radius = 0.5f;
    scene.CreateShape(sphere, {}, {}, 0, 2, 0, 0, ball);
    float highestAfterTouch = 0.0f;
    bool touched = false;
    for (int i = 0; i < 200; ++i)
    {
        scene.Simulate(kMaterialStep);
        KitVec3 p;
        KitQuat q;
        scene.GetActorGlobalPose(ball, p, q);
        // The centre rests at 0.5, so below 0.52 counts as landed. Heights before that belong to
        // the drop and must not enter the maximum.
        touched = touched || p.y < 0.52f;
        if (touched)
            highestAfterTouch = std::max(highestAfterTouch, p.y - 0.5f);
    }
    EXPECT_TRUE(touched);
    EXPECT_LT(highestAfterTouch, 0.05f);
}
} // namespace
