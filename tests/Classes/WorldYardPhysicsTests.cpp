// The physics yard in the World level, in the real player with a capture frame rate and the
// taps of data/demo/input/physics-tap.txt: DemoPhysics logs the crate each tap hits, the
// RaycastAll down the row of crates and the SphereCast onto the pillar; the stacked crates
// tell their first touch (with what they touched, from the script's Collision argument), the
// released ball enters the trigger at the ramp's foot once, and at frame 300 every crate of the
// stack has come to rest; the joint yard's cart rides on its sprung wheels and its climber takes
// a step.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

TEST(WorldPhysics, TapsQueriesAndTheStackedCratesTellWhatTheyHitAndComeToRest)
{
    TestTempDir home("movra-world-physics");
    const std::string log = home / "physics.log";
    std::string error;
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--level", "World", "--capture-framerate",
         "30", "--frames", "300", "--physics-trace", "--terrain-trace", "--input", MOVRA_SOURCE_DIR "/data/demo/input/physics-tap.txt", "--log", log},
        home.Path(), home / "physics.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"DemoPhysics: tap hit Crate1 at (4.87, 0.60, 6.50) 19.12",
                             "DemoPhysics: tap hit Crate2 at (6.83, 0.59, 6.53) 19.72",
                             "DemoPhysics: tap hit Crate3 at (8.77, 0.60, 6.50) 20.42",
                             "DemoPhysics: RaycastAll down the row hit 3: Crate1 1.50 Crate2 3.47 Crate3 5.50",
                             "DemoPhysics: SphereCast hit Pillar at (6.00, 1.50, 8.50) 6.20"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    auto count = [&text](const std::string& what) {
        int found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("DemoPhysics: OnTriggerEnter Ball\n"), 1) << text;
    EXPECT_EQ(count("DemoPhysics: ball released"), 1);
    EXPECT_EQ(count("DemoPhysics: Ball's constant force off"), 1) << "the trigger ends the ball's nudge";
    EXPECT_EQ(count("DemoPhysics: OnCollisionEnter StackCrate1 touching WorldFloor"), 1) << "the bottom row stands on the floor";
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(count("DemoPhysics: OnCollisionEnter StackCrate" + std::to_string(k) + " touching "), 1) << k;
    EXPECT_EQ(count(" touching nothing"), 0) << "every script got its Collision argument";
    EXPECT_EQ(count("DemoPhysics: crates asleep 6/6"), 1) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    // The trace tells each fixed step and the bodies it wrote back; in the last one no crate of
    // the stack is among them.
    EXPECT_NE(text.find("physics: step 10.0"), std::string::npos);
    const size_t last = text.rfind("physics: step ");
    ASSERT_NE(last, std::string::npos);
    const size_t before = text.rfind("physics: step ", last - 1);
    ASSERT_NE(before, std::string::npos);
    EXPECT_EQ(text.substr(before, last - before).find("awake StackCrate"), std::string::npos);
    EXPECT_EQ(text.find("Invalid parameter because it was infinity or nan."), std::string::npos);
    EXPECT_EQ(text.find("This collider has some illegal parameters"), std::string::npos);
    // The joint yard, back left: the pushed cart breaks the barrier's fixed joint once, and the
    // door's motorised hinge turns it to its 90 degree limit (its last pose in the trace puts
    // its centre beside the hinge line at x = -8.6, swung out along z).
    EXPECT_EQ(count("DemoJoints: OnJointBreak Barrier"), 1) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    // The climber's controller, walked by its root motion, takes the step once; the flag's cloth
    // is built from its grid and pinned to its pole.
    EXPECT_EQ(count("DemoJoints: OnControllerColliderHit Step\n"), 1);
    for (const char* cloth : {"Failed cooking cloth", "Cloth simulation requires normals!", "cloth descriptor refused"})
        EXPECT_EQ(text.find(cloth), std::string::npos) << cloth;
    EXPECT_EQ(text.find("requires a Rigidbody on its game object"), std::string::npos);
    EXPECT_EQ(text.find("joint descriptor refused"), std::string::npos);
    // The cart rides on its four sprung wheels, clear of the floor: crossing the yard towards
    // the barrier its centre stands where the springs carry its weight (hubs 0.3 below it, 0.45
    // of radius and travel, 0.041 of sag under a quarter of its 5 kg each).
    EXPECT_EQ(text.find("WheelCollider requires an attached Rigidbody"), std::string::npos);
    bool crossed = false;
    for (size_t at = text.find("physics: awake JointCart ("); at != std::string::npos && !crossed;
         at = text.find("physics: awake JointCart (", at + 1))
    {
        float cx = 0.0f, cy = 0.0f, cz = 0.0f;
        if (std::sscanf(text.c_str() + at, "physics: awake JointCart (%f, %f, %f)", &cx, &cy, &cz) != 3 || cz < 3.0f)
            continue;
        crossed = true;
        EXPECT_NEAR(cy, 0.3f + 0.45f - 0.041f, 0.02f) << "on its wheels";
        EXPECT_NEAR(cx, -5.5f, 0.02f) << "rolling straight";
    }
    EXPECT_TRUE(crossed) << "the cart crossed the yard";
    const size_t door = text.rfind("physics: awake JointDoor (");
    ASSERT_NE(door, std::string::npos) << "the door moved";
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    ASSERT_EQ(std::sscanf(text.c_str() + door, "physics: awake JointDoor (%f, %f, %f)", &dx, &dy, &dz), 3);
    EXPECT_NEAR(dx, -8.6f, 0.05f) << "the door stands at right angles to where it started";
    EXPECT_NEAR(std::fabs(dz - 3.0f), 0.6f, 0.05f);
    // The same run's hills (DemoTerrain): heights under three points, the ball dropped onto a
    // slope comes to rest on the terrain's collider, and the terrain trace tells the patches
    // the main camera drew, every one of them textured.
    for (const char* line : {"DemoTerrain: SampleHeight at (0.00, 0.00, 30.00) is ",
                             "DemoTerrain: SampleHeight at (-40.00, 0.00, 80.00) is ",
                             "DemoTerrain: SampleHeight at (35.00, 0.00, 60.00) is ", "DemoTerrain: ball stopped at ("})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The walker off to the left plans its way around the carving box (16 m straight across).
    const std::string way = "DemoDetour: the way is ";
    const size_t planned = text.find(way);
    ASSERT_NE(planned, std::string::npos) << text;
    float length = 0.0f;
    ASSERT_EQ(std::sscanf(text.c_str() + planned + way.size(), "%f m long", &length), 1);
    EXPECT_GT(length, 17.5f) << "the box cut the straight way out of the mesh";
    EXPECT_NE(text.find("DemoDetour: arrived at (-42."), std::string::npos);
    // A ray down at one of the hills' trees stops on its trunk's capsule, above the ground.
    const std::string treeRay = "DemoTerrain: a ray down at the tree at (-3.66, 60.00, 51.71) stops ";
    const size_t tree = text.find(treeRay);
    ASSERT_NE(tree, std::string::npos) << treeRay;
    float above = 0.0f;
    ASSERT_EQ(std::sscanf(text.c_str() + tree + treeRay.size(), "%f m above the ground", &above), 1);
    EXPECT_NEAR(above, 2.6f, 0.05f) << "the broadleaf's trunk, 3.4 m at height scale 0.77";
    EXPECT_NE(text.find("terrain \"DemoHills\" camera \"World Camera\" patches per level "), std::string::npos);
    EXPECT_EQ(text.find("Unable to find shaders used for the terrain engine"), std::string::npos);
    // Near hills are drawn with the blended splats, far ones with the base map.
    const size_t lastTrace = text.rfind("terrain \"DemoHills\" camera \"World Camera\" patches per level ");
    ASSERT_NE(lastTrace, std::string::npos);
    const size_t counts = text.find(" near ", lastTrace);
    ASSERT_NE(counts, std::string::npos);
    int near = 0, passes = 0, far = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + counts, " near %d (splat passes %d) far %d (base map)", &near, &passes,
                          &far),
              3)
        << text.substr(lastTrace, 200);
    EXPECT_GT(near, 0);
    EXPECT_EQ(passes, 1);
    EXPECT_GT(far, 0);
    // The hills' trees stand beyond the billboard distance from the camera and the grass lines
    // the front edge: the same trace line tells the mesh trees, billboards and grass patches.
    int meshTrees = -1, billboards = -1, batches = -1, atlasRenders = -1, grass = -1;
    const size_t trees = text.find(" mesh trees ", lastTrace);
    ASSERT_NE(trees, std::string::npos) << text.substr(lastTrace, 300);
    ASSERT_EQ(std::sscanf(text.c_str() + trees, " mesh trees %d billboards %d batches %d atlas renders %d grass patches %d",
                          &meshTrees, &billboards, &batches, &atlasRenders, &grass),
              5)
        << text.substr(lastTrace, 300);
    EXPECT_GE(meshTrees, 0);
    EXPECT_GT(billboards, 100);
    EXPECT_GT(grass, 0);
    // The grass atlas was packed on the loading thread, not at the first draw.
    const size_t lineEnd = text.find('\n', trees);
    EXPECT_NE(text.substr(trees, lineEnd - trees).find("(atlas packed while loading)"), std::string::npos)
        << text.substr(lastTrace, 300);
    EXPECT_EQ(text.find("must use the Nature/Soft Occlusion shader"), std::string::npos);
}
