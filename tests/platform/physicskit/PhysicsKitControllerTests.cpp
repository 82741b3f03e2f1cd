// The kit's capsule controller: a table of walks (flat ground, steps below and above the step
// offset, a walkable and a too steep slope, a ceiling) with their flags and end positions,
// and the hits it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physicskit/PhysicsKitController.h"

namespace
{
using namespace physicskit;

// Drives a capsule controller through small scenes and judges it by three outputs: the position it
// ends at, the contact flags Move returns and the hits it fills in. The first test builds a fresh
// scene with one floor for each table row, repeats the same move and gathers the flags of all its
// moves before checking them. The second test gives a single controller three moves in a row, so
// each move starts where the one before it ended. Shapes go into the scene before the controller
// is created on it.
constexpr float kSkin = 0.08f;
// Radius 0.3 and a whole height of 2: the centre rests 1 + skin above the ground.
constexpr float kRestY = 1.0f + kSkin;

KitShapeDesc ControllerTestBox(float hx, float hy, float hz)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::Box;
    desc.halfExtents = {hx, hy, hz};
    return desc;
}

// A slab whose upper face rises from (x0, 0) at the angle, along +x.
void AddRamp(PhysicsKitScene& scene, float x0, float degrees)
{
    // The kit takes rotations as quaternions, so the angle is used twice: whole for placing the
    // slab, and halved in the quaternion about z below.
    const float t = degrees * 3.1415927f / 180.0f;
    const float c = std::cos(t);
    const float s = std::sin(t);
    // The slab's local corner (-3, 0.05) goes to (x0, 0).
    const KitVec3 centre{x0 - (-3.0f * c - 0.05f * s), -(-3.0f * s + 0.05f * c), 0.0f};
    scene.CreateShape(ControllerTestBox(3.0f, 0.05f, 2.0f), centre, KitQuat{0.0f, 0.0f, std::sin(t / 2), std::cos(t / 2)},
                      0, 3);
}

// One row: build adds the obstacle to a scene that already holds the floor, move is applied moves
// times, and the final centre must lie inside the x and y bounds.
struct Walk
{
    const char* name;
    void (*build)(PhysicsKitScene&);
    KitVec3 move;
    int moves;
    float minX;
    float maxX;
    float minY;
    float maxY;
    // Flags that must each turn up in at least one move. A row that asks for exactly
    // kKitControllerBelow also forbids side contact.
    uint32_t flagsSeen;
};

TEST(PhysicsKitController, WalksFollowTheirTable)
{
    // Twenty moves of 0.1 would end at x = 2. The low step's top is at 0.2, under the offset of
    // 0.3, so the capsule ends 0.2 higher. The high step's top is at 0.5 and its front face at x =
    // 1, so the centre stops near 1 - 0.3 - 0.08 = 0.62. The ceiling's underside is at 2.5, which
    // stops the centre at 1.42 although ten moves would take it to 2.08.
    const Walk walks[] = {
        {"flat", [](PhysicsKitScene&) {}, {0.1f, -0.05f, 0.0f}, 20, 1.95f, 2.05f, kRestY - 0.01f, kRestY + 0.01f,
         kKitControllerBelow},
        {"step below the offset",
         [](PhysicsKitScene& s) { s.CreateShape(ControllerTestBox(2.0f, 0.1f, 2.0f), {3.0f, 0.1f, 0.0f}, {}, 0, 2); },
         {0.1f, -0.05f, 0.0f}, 20, 1.95f, 2.05f, kRestY + 0.19f, kRestY + 0.21f, kKitControllerBelow},
        {"step above the offset",
         [](PhysicsKitScene& s) { s.CreateShape(ControllerTestBox(2.0f, 0.25f, 2.0f), {3.0f, 0.25f, 0.0f}, {}, 0, 2); },
         {0.1f, -0.05f, 0.0f}, 20, 0.55f, 0.7f, kRestY - 0.01f, kRestY + 0.01f,
         kKitControllerSides | kKitControllerBelow},
        {"30 degree slope", [](PhysicsKitScene& s) { AddRamp(s, 0.5f, 30.0f); }, {0.1f, -0.05f, 0.0f}, 20, 1.9f, 2.05f,
         kRestY + 0.5f, kRestY + 1.0f, kKitControllerBelow},
        {"50 degree slope", [](PhysicsKitScene& s) { AddRamp(s, 0.5f, 50.0f); }, {0.1f, -0.05f, 0.0f}, 20, 0.0f, 0.7f,
         kRestY - 0.01f, kRestY + 0.25f, kKitControllerSides},
        {"ceiling",
         [](PhysicsKitScene& s) { s.CreateShape(ControllerTestBox(2.0f, 0.1f, 2.0f), {0.0f, 2.6f, 0.0f}, {}, 0, 2); },
         {0.0f, 0.1f, 0.0f}, 10, -0.01f, 0.01f, 2.5f - 1.0f - kSkin - 0.01f, 2.5f - 1.0f - kSkin + 0.01f,
         kKitControllerAbove},
    };
    for (const Walk& walk : walks)
    {
        PhysicsKitScene scene;
        scene.CreateShape(ControllerTestBox(20.0f, 0.5f, 20.0f), {0.0f, -0.5f, 0.0f}, {}, 0, 1);
        walk.build(scene);
        KitControllerDesc desc;
        desc.position = {0.0f, kRestY, 0.0f};
        desc.radius = 0.3f;
        // This height leaves out the two round caps: 1.4 + 2 * 0.3 gives the whole height of 2
        // that kRestY relies on.
        desc.height = 1.4f;
        desc.skinWidth = kSkin;
        desc.stepOffset = 0.3f;
        // The limit is a cosine, so a larger value means a stricter limit. A 30 degree face has
        // cos 0.866, above 0.707, and is walked up; a 50 degree face has 0.643 and blocks.
        desc.slopeLimit = std::cos(45.0f * 3.1415927f / 180.0f);
        KitCapsuleController controller(scene, desc);
        uint32_t seen = 0;
        uint32_t last = 0;
        std::vector<KitControllerHit> hits;
        for (int i = 0; i < walk.moves; ++i)
        {
            last = controller.Move(walk.move, 0xffffffffu, 0.0f, hits);
            // Contacts may come and go between moves, so the flags are gathered over the whole
            // walk.
            seen |= last;
        }
        const KitVec3 p = controller.GetPosition();
        EXPECT_GE(p.x, walk.minX) << walk.name;
        EXPECT_LE(p.x, walk.maxX) << walk.name;
        EXPECT_GE(p.y, walk.minY) << walk.name;
        EXPECT_LE(p.y, walk.maxY) << walk.name;
        EXPECT_EQ(seen & walk.flagsSeen, walk.flagsSeen) << walk.name << " flags " << seen;
        // Reaching the right end is not enough on the flat, the low step and the gentle slope:
        // none of their moves may report the obstacle as a side contact.
        if (walk.flagsSeen == kKitControllerBelow)
        {
            EXPECT_EQ(seen & kKitControllerSides, 0u) << walk.name;
        }
        EXPECT_FALSE(hits.empty()) << walk.name;
        for (const KitControllerHit& hit : hits)
        {
            EXPECT_NE(hit.shape, kNoKitShape) << walk.name;
            // A hit carries the length of the move asked for, not the part travelled before
            // contact: about 0.112 for (0.1, -0.05). No row moves along z, so x and y are enough.
            EXPECT_NEAR(hit.length, std::sqrt(walk.move.x * walk.move.x + walk.move.y * walk.move.y), 1e-4f);
        }
    }
}

// The scene has no floor, so any flag or hit could only come from the two shapes that are meant to
// be passed through.
TEST(PhysicsKitController, OwnShapeTriggersAndShortMovesAreIgnored)
{
    PhysicsKitScene scene;
    KitShapeDesc capsule;
    capsule.kind = KitShapeKind::Capsule;
    capsule.radius = 0.3f;
    capsule.height = 2.0f;
    const KitShapeHandle own = scene.CreateShape(capsule, {0.0f, 1.0f, 0.0f}, {}, 0, 9);
    // The trigger spans x from 0.5 to 1.5, right across the path of the first move from 0 to 2.
    scene.CreateShape(ControllerTestBox(0.5f, 2.0f, 2.0f), {1.0f, 1.0f, 0.0f}, {}, 0, 10, kKitTriggerOnEnter);
    KitControllerDesc desc;
    desc.position = {0.0f, 1.0f, 0.0f};
    desc.radius = 0.3f;
    desc.height = 1.4f;
    KitCapsuleController controller(scene, desc);
    // The capsule sits exactly where the controller starts, so without this call the two would
    // overlap from the outset.
    controller.SetOwnShape(own);
    std::vector<KitControllerHit> hits;
    EXPECT_EQ(controller.Move({2.0f, 0.0f, 0.0f}, 0xffffffffu, 0.0f, hits), 0u);
    EXPECT_TRUE(hits.empty()) << "its own shape and the trigger are passed through";
    EXPECT_NEAR(controller.GetPosition().x, 2.0f, 1e-5f);
    // The third argument is the minimum distance: 0.01 is below 0.05, so the move is dropped whole
    // and x stays at 2.
    EXPECT_EQ(controller.Move({0.01f, 0.0f, 0.0f}, 0xffffffffu, 0.05f, hits), 0u);
    EXPECT_NEAR(controller.GetPosition().x, 2.0f, 1e-5f) << "shorter than the minimum distance";
    EXPECT_EQ(controller.Move({1.0f, 0.0f, 0.0f}, 0u, 0.0f, hits), 0u) << "no active group meets nothing";
}
} // namespace
