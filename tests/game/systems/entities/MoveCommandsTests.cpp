// Movement commands and their reports: the wire form of both message types, the report
// clock's settling, and the kinds' own edge cases, run through an entity controller.
#include <cmath>
#include <cstring>

#include "game/systems/frame/FrameServices.h"
#include "tests/game/systems/entities/EntityTestSupport.h"

using namespace Game;
using namespace EntityTests;

namespace
{
// Copies the bytes because a float inside a message need not be aligned for a direct read.
float FloatAt(const std::vector<uint8_t>& b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

using MoveReportWire = EntityFixture;
using MoveKinds = EntityFixture;
} // namespace

TEST_F(MoveReportWire, BothTypesShareOneLayoutAndDifferOnlyInTheirType)
{
    MoveReportFields f;
    f.x = 1.0f;
    f.y = -2.5f;
    f.z = 3.0f;
    f.time = 0x01020304;
    f.flags = 128;
    f.direction = 0x4000;
    f.elapsed = 501;
    f.speed = 384;
    f.mode = 7;
    f.direction2 = 0x4000;
    const MoveReport a(f);
    MoveReportFields g = f;
    // The two messages now differ in direction2. Flag 0x0800 is not set in either, so equal bodies
    // prove that the field was left out.
    g.direction2 = 0;
    const MoveReportAlt b(g);
    auto octets = [](const Game::QNET::GameMessage& m) {
        auto* o = m.MessageToOctets();
        return std::vector<uint8_t>(o->Data(), o->Data() + o->count);
    };
    const std::vector<uint8_t> wa = octets(a), wb = octets(b);
    // Two octets of type, twelve of position, four of time, two each for flags, direction, elapsed
    // and speed, and one for mode make 27.
    ASSERT_EQ(wa.size(), 27u);
    ASSERT_EQ(wb.size(), 27u);
    EXPECT_EQ(wa[0], 0x01);
    EXPECT_EQ(wa[1], 0x00);
    // The type is written low byte first: 0x74 is 116, the number the alternate reports show in
    // the tests below.
    EXPECT_EQ(wb[0], 0x74);
    EXPECT_EQ(wb[1], 0x00);
    EXPECT_TRUE(std::equal(wa.begin() + 2, wa.end(), wb.begin() + 2)) << "direction2 is not written";
    EXPECT_EQ(std::vector<uint8_t>(wa.begin() + 2, wa.begin() + 6), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(FloatAt(wa, 6), -2.5f);
    EXPECT_EQ(std::vector<uint8_t>(wa.begin() + 14, wa.begin() + 18), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(U16At(wa, 22), 501);
    EXPECT_EQ(wa[26], 7);

    // Only flag 0x0800 brings direction2 onto the wire.
    f.flags = 128 | 0x0800;
    std::vector<uint8_t> with;
    MoveReport(f).Write(with);
    // This 27 is made up differently from the one above: Write omits the two octets of type, and
    // direction2 adds two after the mode, at offset 25.
    EXPECT_EQ(with.size(), 27u);
    EXPECT_EQ(U16At(with, 25), 0x4000);
}

TEST_F(MoveReportWire, TheOffsetSettlesByWhatWasReported)
{
    MoveSyncClock::offset = 0.5004f;
    SendMoveReport(false, Vector3f(1, 0, 2), Vector3f(0, 0, 1), 1.5f, false);
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].type, 1);
    EXPECT_EQ(U16At(g_Sent[0].octets, 20), 501) << "ceil of 500.4 ms";
    // The report rounded 500.4 ms up to 501, so the 0.6 ms reported too much stays in the offset
    // as a negative remainder and is taken from the next report.
    EXPECT_NEAR(MoveSyncClock::offset, -0.0006f, 1e-6f);
    // A report sent while moving carries 128 and a stop carries 64; the tests below tell the two
    // apart by this field.
    EXPECT_EQ(U16At(g_Sent[0].octets, 16), 128);
    EXPECT_EQ(U16At(g_Sent[0].octets, 18), 16384) << "facing +z";
    EXPECT_EQ(U16At(g_Sent[0].octets, 22), 384) << "1.5 in 8.8 fixed point";
    // The top octet is widened to unsigned before the shift, because shifting it by 24 as an int
    // could run into the sign bit. The expected value is the one SetUp's serverSeconds returns.
    EXPECT_EQ(int32_t(g_Sent[0].octets[12] | g_Sent[0].octets[13] << 8 | g_Sent[0].octets[14] << 16 |
                      uint32_t(g_Sent[0].octets[15]) << 24),
              1700000000);

    MoveSyncClock::offset = 0.3f;
    SendMoveReport(true, Vector3f(1, 0, 2), Vector3f(1, 0, 0), 1.5f, true);
    EXPECT_EQ(g_Sent[1].type, 116);
    EXPECT_EQ(U16At(g_Sent[1].octets, 16), 64);
    EXPECT_EQ(MoveSyncClock::offset, 0.0f) << "a stop report clears the offset";
}

TEST_F(MoveReportWire, TheTimeIsTheClocksSynchronisedSecondsAndZeroBeforeAnySync)
{
    auto timeOf = [](const Sent& sent) {
        const auto& o = sent.octets;
        return int32_t(o[12] | o[13] << 8 | o[14] << 16 | uint32_t(o[15]) << 24);
    };
    MoveWorld world = GetMoveWorld();
    world.serverSeconds = nullptr; // the frame services' own clock
    SetMoveWorld(world);
    GameClock& clock = FrameServices::get_Instance().Clock();
    // The clock belongs to the shared FrameServices, so its state is saved here and a fresh, never
    // synchronised one takes its place.
    const GameClock saved = clock;
    clock = GameClock();

    SendMoveReport(false, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1.0f, false);
    clock.Synchronise(123456, 0.0);
    SendMoveReport(false, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1.0f, true);
    // Restored before the ASSERT below, since a failing ASSERT leaves the test at once and would
    // skip the restore.
    clock = saved;
    ASSERT_EQ(g_Sent.size(), 2u);
    EXPECT_EQ(timeOf(g_Sent[0]), 0) << "no synchronisation yet";
    EXPECT_EQ(timeOf(g_Sent[1]), 123456) << "the seconds received, not the wall clock";
}

TEST_F(MoveKinds, AFinishedWalkReportsItsStopAndIsStoppedLoudlyByTheController)
{
    g_GroundY = 0.25f;
    auto* hero = Object("Hero", Vector3f(5, 3, 5));
    EntityController* c = EntityController::Init(hero, -2, true, false);
    // The target is 0.05 away and one frame at speed 2 could cover 0.2, so the walk ends in its
    // first frame without taking a step.
    c->StartWalk([this](int32_t v) { codes.push_back(v); }, Vector3f(5.05f, 0, 5), 2.0f, false);
    ASSERT_EQ(g_Sent.size(), 1u) << "the start reports";
    Frame(0.1f);
    EXPECT_EQ(At(hero), Vector3f(5, 0.25f, 5)) << "grounded where it stood, not at the target";
    // The walk reports its own stop, then the controller stops the finished command without quiet.
    ASSERT_EQ(g_Sent.size(), 3u);
    EXPECT_EQ(U16At(g_Sent[1].octets, 16), 64);
    EXPECT_EQ(U16At(g_Sent[2].octets, 16), 64);
    EXPECT_EQ(codes, (std::vector<int32_t>{1}));
    EXPECT_EQ(c->CommandCount(), 0u);
    Frame(0.1f);
    EXPECT_EQ(g_Sent.size(), 3u);
}

TEST_F(MoveKinds, AWalkStartedOnItsTargetWalksAlongTheForward)
{
    auto* hero = Object("Hero", Vector3f(2, 0, 2));
    // A walk to the spot it starts from has no direction of its own, so the entity's forward
    // supplies both the direction and, by its length of 1, the distance.
    hero->forwardX = 1, hero->forwardZ = 0;
    EntityController* c = EntityController::Init(hero, -2, true, false);
    c->StartWalk(nullptr, Vector3f(2, 0, 2), 1.0f, false);
    // Kind 1 is the walk, which is what makes the cast valid. The controller manages the command,
    // so the pointer is only used while it is still running.
    auto* walk = static_cast<WalkMove*>(c->FindRunningCommand(1));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->direction, Vector3f(1, 0, 0));
    EXPECT_EQ(walk->remaining, 1.0f) << "the forward's length";
    Frame(0.5f);
    EXPECT_NEAR(hero->x, 2.5f, 1e-5f);
    EXPECT_EQ(c->CommandCount(), 1u);
    // The second step would use up the remaining 0.5, so the walk finishes without taking it. The
    // hero therefore ends at 2.5 and not at 3.
    Frame(0.5f);
    EXPECT_NEAR(hero->x, 2.5f, 1e-5f) << "the last half step grounds it where it stands";
    EXPECT_EQ(c->CommandCount(), 0u);
}

// The joystick move warns about standing off the walk map when it reports, not every frame.
TEST_F(MoveKinds, AJoystickMoveOffTheWalkMapWarnsWithEachReport)
{
    // The stick pushes to the right, into the blocked cell it stands in: the entity stays.
    MoveWorld world = GetMoveWorld();
    world.joystick = [](float& x, float& y) {
        x = 1.0f;
        y = 0.0f;
        return true;
    };
    // With right along +x, a stick at (1, 0) means a push along world +x.
    world.viewAxes = [](Vector3f& forward, Vector3f& right) {
        forward = Vector3f(0, 0, 1);
        right = Vector3f(1, 0, 0);
        return true;
    };
    SetMoveWorld(world);
    for (const bool alternate : {false, true})
    {
        g_Logged.clear();
        g_Sent.clear();
        g_Blocked = {{3, 3}};
        auto* hero = Object(alternate ? "Hero2" : "Hero", Vector3f(3.5f, 0, 3.5f));
        EntityController* c = EntityController::Init(hero, -2, true, false);
        c->StartJoystick(nullptr, 1.0f, alternate);
        // Twelve frames make 1.2 s, long enough for half-second reports but with far fewer reports
        // than frames. That gap separates a warning per report from a warning per frame.
        for (int i = 0; i < 12; ++i)
            Frame(0.1f);
        int warnings = 0;
        for (const std::string& line : g_Logged)
            warnings += line.find("off the walk map") != std::string::npos;
        ASSERT_GE(g_Sent.size(), 2u) << "the start and one half-second report";
        EXPECT_LT(g_Sent.size(), 12u);
        // The plain form warns once for each report, the one at the start included. The alternate
        // form sends its reports without warning.
        EXPECT_EQ(warnings, alternate ? 0 : static_cast<int>(g_Sent.size())) << alternate;
        // Without this the first hero's controller would keep running in the second pass and add
        // its reports to the new counts.
        EntityController::RemoveAll();
    }
}

TEST_F(MoveKinds, AWalkReportsEveryHalfSecondAndStopsBeforeUnwalkableGround)
{
    auto* hero = Object("Hero", Vector3f(0.5f, 0, 0.5f));
    EntityController* c = EntityController::Init(hero, -2, true, false);
    g_Blocked = {{9, 0}};
    c->StartWalk(nullptr, Vector3f(20.5f, 0, 0.5f), 2.0f, true);
    // Sixty frames allow 12 units at speed 2, more than the walk needs to get near the blocked
    // cell at x 9. The limit ends the loop even if the walk never stops.
    for (int i = 0; i < 60 && c->CommandCount() > 0; ++i)
        Frame(0.1f);
    ASSERT_GE(g_Sent.size(), 4u);
    int moving = 0, stops = 0;
    for (const Sent& s : g_Sent)
    {
        EXPECT_EQ(s.type, 116);
        (U16At(s.octets, 16) == 64 ? stops : moving) += 1;
    }
    EXPECT_EQ(stops, 2) << "the walk's own stop, then the controller's stop of the finished walk";
    EXPECT_GE(moving, 3);
    EXPECT_LT(hero->x, 9.0f) << "stopped 1.5 units before the blocked cell";
    EXPECT_GT(hero->x, 6.5f);
}

TEST_F(MoveKinds, ADirectMoveMovedByAnotherRestartsFromTheNewPosition)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(guard, -2, false, false);
    c->StartDirect(nullptr, Vector3f(10, 0, 0), 1.0f);
    Frame(0.1f);
    EXPECT_NEAR(guard->x, 0.1f, 1e-5f);
    const size_t before = g_Sent.size();
    // Changing the position from outside makes it differ from the lastPosition the move remembers,
    // and that difference triggers the restart.
    guard->z = 0.2f; // pushed aside
    Frame(0.1f);
    auto* direct = static_cast<DirectMove*>(c->FindRunningCommand(7));
    ASSERT_NE(direct, nullptr);
    // Only 0.2 s have passed, too early for a half-second report, so the extra one comes from the
    // restart.
    EXPECT_EQ(g_Sent.size(), before + 1) << "the restart reports again";
    EXPECT_EQ(direct->lastPosition, At(guard));
    // The distance runs from (0.1, 0.2) to (10, 0). It still counts from x 0.1, so the restarting
    // frame took no step.
    EXPECT_NEAR(direct->remaining, std::sqrt(9.9f * 9.9f + 0.04f), 1e-4f);
}

TEST_F(MoveKinds, ARefusedTimedMoveFinishesWhereItStands)
{
    auto* guard = Object("Guard", Vector3f(4, 1, 6));
    EntityController* c = EntityController::Init(guard, -2, false, false);
    // A duration of 0 is refused with a warning, but the command is still listed and the next
    // frame finishes it in place.
    c->StartTimed(nullptr, Vector3f(10, 0, 10), 0.0f);
    Frame();
    EXPECT_EQ(At(guard), Vector3f(4, 1, 6)) << "not the world origin";
    EXPECT_EQ(c->CommandCount(), 0u);
    bool warned = false;
    for (const std::string& line : g_Logged)
        warned |= line.find("duration above 0") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(MoveKinds, ATimedMoveArrivesAtItsEndTimeAndTakesANewTarget)
{
    g_GroundY = 0.5f;
    auto* guard = Object("Guard", Vector3f(0, 0.5f, 0));
    EntityController* c = EntityController::Init(guard, -2, false, false);
    c->StartTimed(nullptr, Vector3f(4, 9, 0), 1.0f);
    Frame(0.25f);
    // A quarter of the duration covers a quarter of the 4 units. The target's height of 9 plays no
    // part, as the ground supplies y.
    EXPECT_NEAR(guard->x, 1.0f, 1e-5f);
    // Returns 0 when a timed move took the new target and 1 when none is running.
    EXPECT_EQ(c->RetargetCommand4(Vector3f(1, 0, 3)), 0);
    Frame(0.75f);
    Frame(0.1f);
    EXPECT_EQ(At(guard), Vector3f(1, 0.5f, 3));
    EXPECT_EQ(c->RetargetCommand4(Vector3f(0, 0, 0)), 1) << "none runs";
}

TEST_F(MoveKinds, AnOrbitCirclesTheCentreFacingItsWayAndEndsAtTheTargetAngle)
{
    auto* guard = Object("Guard", Vector3f(4, 0, 0));
    EntityController* c = EntityController::Init(guard, -2, false, false);
    c->StartOrbit([this](int32_t v) { code = v; }, Vector3f(0, 0, 4), Vector3f(0, 0, 0), 2.0f);
    auto* orbit = static_cast<OrbitMove*>(c->FindRunningCommand(6));
    ASSERT_NE(orbit, nullptr);
    EXPECT_NEAR(orbit->timeLeft, 3.14159f, 1e-3f) << "a quarter of a circle of radius 4 at speed 2";
    // The arc needs about 3.14 s and forty frames allow 4 s. The callback ends the loop by storing
    // a code that is not negative.
    for (int i = 0; i < 40 && code < 0; ++i)
    {
        Frame(0.1f);
        EXPECT_NEAR(std::hypot(guard->x, guard->z), 4.0f, 1e-3f);
    }
    EXPECT_EQ(code, 1);
    // One frame covers 0.2 units of arc, so the orbit may end up to about a step away from the
    // exact target.
    EXPECT_NEAR(guard->x, 0.0f, 0.25f);
    EXPECT_NEAR(guard->z, 4.0f, 0.25f);
    EXPECT_GT(guard->forwardX, -1.01f);
    EXPECT_LT(guard->forwardX, -0.9f) << "facing along the circle, towards -x near the end";
}

TEST_F(MoveKinds, ATurnSlerpsTheForwardAtItsRate)
{
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(hero, -2, true, false);
    // The rate is in degrees per second and the hero starts a quarter turn away from +x. Half a
    // second gives 45 degrees, whose sine is sqrt(0.5); after 1.1 s the turn is complete.
    c->StartTurn(nullptr, Vector3f(1, 0, 0), 90.0f);
    Frame(0.5f);
    EXPECT_NEAR(hero->forwardX, std::sqrt(0.5f), 1e-4f);
    Frame(0.6f);
    EXPECT_NEAR(hero->forwardX, 1.0f, 1e-6f);
    EXPECT_EQ(c->CommandCount(), 0u);
}

TEST_F(MoveKinds, ThePoolKeepsIdleCommandsUpToTheKindsLimit)
{
    std::vector<GameObjectStandIn*> objects;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(Object("Walker", Vector3f(0, 0, 0)));
        EntityController* c = EntityController::Init(objects.back(), -2, false, false);
        c->StartTurn(nullptr, Vector3f(1, 0, 0), 90.0f);
        c->StartOrbit(nullptr, Vector3f(0, 0, 4), Vector3f(0, 0, 1), 1.0f);
    }
    // Destroying the controllers hands three turns and three orbits back. The pool keeps two turns
    // and no orbits, and the counts are exact because SetUp emptied it.
    for (GameObjectStandIn* o : objects)
        EntityController::Destroy(o);
    EXPECT_EQ(MoveCommandPool::Instance().IdleCount(2), 2u) << "the turn kind keeps two";
    EXPECT_EQ(MoveCommandPool::Instance().IdleCount(6), 0u) << "the orbit kind keeps none";
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController::Init(hero, -2, true, false)->StartTurn(nullptr, Vector3f(1, 0, 0), 90.0f);
    EXPECT_EQ(MoveCommandPool::Instance().IdleCount(2), 1u) << "a new turn came from the pool";
}
