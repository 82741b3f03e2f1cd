// The physics yard in the World level, in the real player with a capture frame rate and the
// taps of data/demo/input/physics-tap.txt: DemoPhysics logs the crate each tap hits, the
// RaycastAll down the row of crates and the SphereCast onto the pillar.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

TEST(WorldPhysics, TapsRaycastAllAndSphereCastNameWhatTheyHit)
{
    TestTempDir home("movra-world-physics");
    const std::string log = home / "physics.log";
    std::string error;
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--level", "World", "--capture-framerate",
         "30", "--frames", "90", "--input", MOVRA_SOURCE_DIR "/data/demo/input/physics-tap.txt", "--log", log},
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
    EXPECT_EQ(text.find("Invalid parameter because it was infinity or nan."), std::string::npos);
    EXPECT_EQ(text.find("This collider has some illegal parameters"), std::string::npos);
}
