// The host's services to the kit: every block the kit and Bullet take comes from the host's
// allocator while it is installed and goes back to it even after it is removed; the kit's
// messages reach the host's output stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitServices.h"

namespace
{
using namespace physicskit;

// Counts what a host allocator hands out and takes back while scenes run, and records the messages
// sent to a host output callback. The two callbacks keep their tallies in the globals below, which
// outlive each test, so a test either clears what it checks or compares against an earlier
// reading. In the allocator tests the scene sits in an inner block, so it is destroyed before the
// SDK is reset and the books are checked last.
std::set<void*> g_HostBlocks;
int g_HostAllocations = 0;
int g_HostFrees = 0;
int g_ForeignFrees = 0;
size_t g_HostBytes = 0;

void* HostAllocate(size_t size)
{
    void* block = std::malloc(size);
    // This total only grows, since freeing never lowers it. Tests therefore read it as a
    // difference, which bounds from above what is still held.
    g_HostBytes += size;
    g_HostBlocks.insert(block);
    ++g_HostAllocations;
    return block;
}

void HostFree(void* block)
{
    // Erasing yields 0 when the address was not issued by HostAllocate or has already come back,
    // so a second free of a block counts as foreign too.
    if (g_HostBlocks.erase(block) == 0)
        ++g_ForeignFrees;
    ++g_HostFrees;
    std::free(block);
}

const KitAllocator kHostAllocator{&HostAllocate, &HostFree};

std::vector<std::pair<KitMessageLevel, std::string>> g_Messages;
// The text is copied into a string, so the checks don't depend on how long the kit keeps its
// pointer valid.
void HostOutput(KitMessageLevel level, const char* message) { g_Messages.emplace_back(level, message); }

KitShapeDesc ServicesBox()
{
    KitShapeDesc desc;
    desc.halfExtents = {0.5f, 0.5f, 0.5f};
    return desc;
}

TEST(PhysicsKitServices, TheHostsAllocatorServesEveryBlockAndTakesItsOwnBack)
{
    g_HostBlocks.clear();
    g_HostAllocations = g_HostFrees = g_ForeignFrees = 0;
    std::unique_ptr<PhysicsKitSDK> sdk = PhysicsKitSDK::Create(PhysicsKitSDK::kVersion, &kHostAllocator);
    ASSERT_NE(sdk, nullptr);
    {
        PhysicsKitScene scene;
        scene.SetGravity({0.0f, -9.81f, 0.0f});
        scene.CreateShape(ServicesBox(), {0.0f, -0.5f, 0.0f}, {}, 0, 1);
        KitBodyDesc body;
        const KitActorHandle actor = scene.CreateActor(body, {0.0f, 2.0f, 0.0f}, {}, 2);
        scene.CreateShape(ServicesBox(), {}, {}, 0, 2, 0, 0, actor);
        // The box starts with its underside 1.5 above the floor and needs about 0.55 s to fall.
        // These 60 steps cover 1.2 s, so contact blocks are requested as well.
        for (int i = 0; i < 60; ++i)
            scene.Simulate(0.02f);
        EXPECT_GT(g_HostAllocations, 0) << "the scene's Bullet objects came from the host";
        // The host goes away while blocks are out: they still find their way back to it.
        SetKitAllocator(nullptr);
        const int before = g_HostAllocations;
        scene.CreateShape(ServicesBox(), {5.0f, 0.0f, 0.0f}, {}, 0, 3);
        EXPECT_EQ(g_HostAllocations, before) << "new blocks come from the C heap";
    }
    sdk.reset();
    EXPECT_TRUE(g_HostBlocks.empty()) << g_HostBlocks.size() << " host blocks not given back";
    EXPECT_EQ(g_ForeignFrees, 0) << "no block of the C heap was handed to the host";
    // Together with the two checks above, equal counts mean each block came back exactly once.
    EXPECT_EQ(g_HostFrees, g_HostAllocations);
}

// A scene holds little before it has contacts, and a scene with more touching pairs than its
// first blocks hold still finds every one of them.
TEST(PhysicsKitServices, AnEmptySceneTakesLittleAndEveryTouchIsStillFound)
{
    std::unique_ptr<PhysicsKitSDK> sdk = PhysicsKitSDK::Create(PhysicsKitSDK::kVersion, &kHostAllocator);
    ASSERT_NE(sdk, nullptr);
    {
        const size_t before = g_HostBytes;
        PhysicsKitScene scene;
        EXPECT_LT(g_HostBytes - before, size_t{1} << 20) << "bytes taken by an empty scene";
        scene.SetGravity({0.0f, -9.81f, 0.0f});
        scene.SetActorGroupPairFlags(1, 0, kKitStartTouch);
        KitShapeDesc floor;
        floor.halfExtents = {40.0f, 0.5f, 40.0f};
        scene.CreateShape(floor, {0.0f, -0.5f, 0.0f}, {}, 0, 1);
        constexpr int kSide = 24; // 576 boxes, each touching the floor and nothing else
        std::vector<KitActorHandle> actors;
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z)
            {
                KitBodyDesc body;
                // Centres are 2 apart and boxes are 1 wide, leaving gaps of 1. The underside
                // starts 0.05 above the floor, a fall of about 0.1 s, well inside the 30 steps
                // (0.6 s) simulated below.
                const KitActorHandle actor =
                    scene.CreateActor(body, {x * 2.0f - kSide, 0.55f, z * 2.0f - kSide}, {}, 2);
                ASSERT_NE(actor, kNoKitActor);
                scene.SetActorGroup(actor, 1);
                scene.CreateShape(ServicesBox(), {}, {}, 0, 2, 0, 0, actor);
                actors.push_back(actor);
            }
        // A set counts a box once even if its touch is reported again. The floor has no actor, so
        // the other handle of the pair names the box.
        std::set<KitActorHandle> touched;
        for (int i = 0; i < 30; ++i)
        {
            scene.Simulate(0.02f);
            for (const KitContactReport& report : scene.GetContactReports())
                if ((report.events & kKitStartTouch) != 0)
                    touched.insert(report.actor0 == kNoKitActor ? report.actor1 : report.actor0);
        }
        size_t resting = 0;
        for (KitActorHandle actor : actors)
        {
            KitVec3 p;
            KitQuat q;
            scene.GetActorGlobalPose(actor, p, q);
            // The tolerance is tighter than the 0.05 drop, so a box still hanging at 0.55 doesn't
            // count as resting.
            resting += std::fabs(p.y - 0.5f) < 0.01f ? 1 : 0;
        }
        EXPECT_EQ(resting, actors.size());
        EXPECT_EQ(touched.size(), actors.size()) << "boxes whose touch with the floor was reported";
    }
    sdk.reset();
}

TEST(PhysicsKitServices, RefusalsAreToldToTheHostsOutputStream)
{
    g_Messages.clear();
    // The refused call returns no SDK, yet the stream passed to it stays installed: the scene's
    // refusals below are expected to arrive through it.
    EXPECT_EQ(PhysicsKitSDK::Create(PhysicsKitSDK::kVersion + 1, nullptr, &HostOutput), nullptr);
    ASSERT_EQ(g_Messages.size(), 1u);
    EXPECT_EQ(g_Messages[0].first, KitMessageLevel::Error);
    EXPECT_NE(g_Messages[0].second.find("version"), std::string::npos) << g_Messages[0].second;
    PhysicsKitScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(scene.CreateShape(ServicesBox(), {nan, 0.0f, 0.0f}, {}, 0, 1), kNoKitShape);
    KitShapeDesc negative = ServicesBox();
    negative.halfExtents.x = -1.0f;
    EXPECT_EQ(scene.CreateShape(negative, {}, {}, 0, 1), kNoKitShape);
    KitBodyDesc body;
    EXPECT_EQ(scene.CreateActor(body, {0.0f, nan, 0.0f}, {}, 1), kNoKitActor);
    // One message for the version plus one for each of the three refused descriptors. The loop
    // starts at 1 because message 0 is the error.
    ASSERT_EQ(g_Messages.size(), 4u);
    for (size_t k = 1; k < g_Messages.size(); ++k)
    {
        EXPECT_EQ(g_Messages[k].first, KitMessageLevel::Warning);
        EXPECT_NE(g_Messages[k].second.find("refused"), std::string::npos) << g_Messages[k].second;
    }
    EXPECT_NE(scene.CreateShape(ServicesBox(), {}, {}, 0, 1), kNoKitShape);
    EXPECT_EQ(g_Messages.size(), 4u) << "a good descriptor says nothing";
    SetKitOutputStream(nullptr);
    scene.CreateShape(ServicesBox(), {nan, 0.0f, 0.0f}, {}, 0, 1);
    EXPECT_EQ(g_Messages.size(), 4u) << "without a stream the kit is silent";
}
} // namespace
