// The input facade's simulation switch, the touch tracker's slots and the gestures: taps on
// the ground and on entities, drags, pinches and the camera keys.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/Logging.h"
#include "game/lua/LuaVm.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/input/InputUtil.h"
#include "game/systems/input/TouchTracker.h"
#include "platform/tressel/Runtime.h"

using namespace Game;

namespace
{
std::vector<TouchSample> g_Touches;
// Reading a key that no test has set adds it as false, so tests name only the keys they press.
std::map<int32_t, bool> g_Keys, g_KeysDown;
// The fingers the UI is holding. Such a finger takes no tracker slot.
std::vector<int32_t> g_HeldFingers;
int32_t g_Platform = 0;
TouchHit g_Hit;
bool g_HitSomething = true;
double g_TouchNow = 0;
std::vector<std::string> g_TouchLog;

void TouchLog(const char* message, const char*, int) { g_TouchLog.push_back(message); }
int TouchQuiet(int, const char*, va_list) { return 0; }

// Builds one finger's sample for a frame. As the tests use them, phase 0 puts the finger down, 1
// moves it, 2 holds it still and 3 lifts it; other fields keep their defaults.
TouchSample Touch(int32_t finger, float x, float y, int32_t phase)
{
    TouchSample t;
    t.fingerId = finger;
    t.x = x;
    t.y = y;
    t.phase = phase;
    return t;
}

// A rig and a target for the camera commands the gestures give.
CameraRigPose g_GestureRig;
// The camera reads the rig here and writes it back through SetGestureRig, so a test sees a
// gesture's effect as a changed g_GestureRig.
bool GestureRig(CameraRigPose& pose)
{
    pose = g_GestureRig;
    return true;
}
void SetGestureRig(const CameraRigPose& pose) { g_GestureRig = pose; }
bool GestureTarget(Vector3f& p, Vector3f& f)
{
    p = Vector3f(0, 0, 0);
    f = Vector3f(0, 0, 1);
    return true;
}

class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Touch Input Tests");
        SetScriptLogHandler(&TouchLog, true);
        SetConsoleOutputHook(&TouchQuiet);
        g_Touches.clear();
        g_Keys.clear();
        g_KeysDown.clear();
        g_HeldFingers.clear();
        g_TouchLog.clear();
        g_HitSomething = true;
        g_Hit = TouchHit();
        g_TouchNow = 1.0;
        InputSource source;
        source.touchCount = [] { return int32_t(g_Touches.size()); };
        source.touch = [](int32_t i) { return g_Touches[size_t(i)]; };
        source.key = [](int32_t code) { return g_Keys[code]; };
        source.keyDown = [](int32_t code) { return g_KeysDown[code]; };
        source.platform = [] { return g_Platform; };
        // The source goes in before Init, because switching simulation on checks the platform
        // number, which comes from this source.
        InputUtil::SetSource(source);
        InputUtil::Init(false);
        GestureWorld world;
        // Finger -1 asks whether the UI holds any finger at all; with none held the loop finds
        // nothing and the answer is false for -1 as well.
        world.touchHeld = [](int32_t finger) {
            for (int32_t f : g_HeldFingers)
                if (f == finger || finger == -1)
                    return true;
            return false;
        };
        // The screen point is ignored: whatever a test puts in g_Hit lies under every touch, and a
        // camera is reported as present.
        world.pick = [](float, float, TouchHit& hit, bool& camera) {
            camera = true;
            hit = g_Hit;
            return g_HitSomething;
        };
        world.time = [] { return g_TouchNow; };
        SetGestureWorld(world);
        // The gestures steer the camera inside this shared object, so it is reset before its
        // offset is set below.
        FrameServices::get_Instance().ResetForTests();
        OrbitCameraWorld cameraWorld;
        cameraWorld.getRig = &GestureRig;
        cameraWorld.setRig = &SetGestureRig;
        cameraWorld.getTarget = &GestureTarget;
        OrbitCamera::SetWorld(cameraWorld);
        OrbitCamera::MaxDistance = 12.0f;
        g_GestureRig = CameraRigPose();
        // Matches the camera offset set next: the focus is 1.45 above the target at the origin,
        // and the rig stands 5 behind it. The zoom tests count from that 5.
        g_GestureRig.position = Vector3f(0, 1.45f, -5);
        FrameServices::get_Instance().camera.offset = Vector3f(0, 0, -5);
        tracker.Init();
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        // The handlers the gestures call by name. Each appends to one log, so a test can check
        // which were called, with what values and in what order.
        ASSERT_TRUE(LuaVmHolder::Get()->RunChunk(
            "log = '' "
            "function OnGroundTap(p) log = log .. string.format('tap %g %g %g;', p.x, p.y, p.z) end "
            "function OnGroundDoubleTap(p) log = log .. 'double;' end "
            "function OnFirstTouchDown(p) log = log .. string.format('down %g %g;', p.x, p.y) end "
            "function OnZoomRangeChanged(n) log = log .. 'range ' .. n .. ';' end"));
    }
    void TearDown() override
    {
        // Entities go before the Lua VM, since the references they were given point into its
        // registry.
        EntityController::RemoveAll();
        LuaVmHolder::Reset();
        InputUtil::SetSource({});
        // The simulation test leaves this static switch on, and with it on the next test would see
        // no touches.
        InputUtil::Simulate = false;
        SetGestureWorld({});
        OrbitCamera::SetWorld({});
        // The key test raises this static limit to 100.
        OrbitCamera::MaxDistance = 12.0f;
        FrameServices::get_Instance().ResetForTests();
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
    }
    std::string Log()
    {
        lua_State* L = LuaVmHolder::Get()->L;
        lua_getglobal(L, "log");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // Runs one frame of 1/30 second. The list replaces the last frame's, so a finger left out is
    // gone, and an empty list is a frame without touches.
    void Step(std::vector<TouchSample> touches)
    {
        g_Touches = std::move(touches);
        tracker.Update(1.0f / 30.0f);
    }
    TouchTracker tracker;
};
} // namespace

TEST_F(TouchInputTest, SimulationHidesEveryTouchAndChecksThePlatform)
{
    g_Touches = {Touch(1, 5, 5, 0)};
    EXPECT_EQ(InputUtil::get_touchCount(), 1);
    g_Platform = 5;
    // Platform 5 is refused, yet the switch stays on. The one touch in the source is therefore
    // hidden, and code that needs to know whether simulation is supported must use the result and
    // not the switch.
    EXPECT_FALSE(InputUtil::Init(true));
    EXPECT_TRUE(InputUtil::Simulate) << "the switch stays on";
    EXPECT_EQ(InputUtil::get_touchCount(), 0);
    EXPECT_TRUE(InputUtil::get_touches().empty());
    EXPECT_TRUE(InputUtil::get_multiTouchEnabled());
    EXPECT_EQ(InputUtil::GetTouch(0).phase, 0);
    EXPECT_FALSE(g_TouchLog.empty());
    for (int32_t platform : {0, 1, 2, 7, 8, 11})
    {
        g_Platform = platform;
        EXPECT_TRUE(TouchSimulator::CheckPlatform()) << platform;
    }
    for (int32_t platform : {3, 4, 6, 9, 10, 12, 40})
    {
        g_Platform = platform;
        EXPECT_FALSE(TouchSimulator::CheckPlatform()) << platform;
    }
    // SetUp does not reset the platform, so the test puts it back itself.
    g_Platform = 0;
}

int32_t TwoAccelerationEvents() { return 2; }
MovraEngine::AccelerationEvent AccelerationEventAt(int32_t index)
{
    MovraEngine::AccelerationEvent event;
    // The index goes into x, so the test can tell the second event from the first.
    event.m_Acceleration = MovraEngine::Vector3(float(index), 0.0f, 1.0f);
    event.m_TimeDelta = 0.5f;
    return event;
}

TEST_F(TouchInputTest, TheAccelerometerEventsComeAsOneArrayFromTheEngine)
{
    // Both functions are bound by name before the getter is called, so its engine calls arrive at
    // them.
    tressel::AddInternalCall("MovraEngine.Input::get_accelerationEventCount",
                             tressel::InternalCallOf<&TwoAccelerationEvents>());
    tressel::AddInternalCall("MovraEngine.Input::GetAccelerationEvent", tressel::InternalCallOf<&AccelerationEventAt>());
    tressel::ArrayOf<MovraEngine::AccelerationEvent>* events = InputUtil::get_accelerationEvents();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(tressel::ArrayLength(events), 2u);
    EXPECT_EQ(events->Items()[1].m_Acceleration.x, 1.0f);
    EXPECT_EQ(events->Items()[1].m_TimeDelta, 0.5f);
}

TEST_F(TouchInputTest, FiveSlotsAtMostAndUiHeldTouchesTakeNone)
{
    std::vector<TouchSample> six;
    // Phase 2 on the first frame seen: a finger gets a slot even when its going down was missed.
    // The sixth finds no slot left.
    for (int i = 0; i < 6; ++i)
        six.push_back(Touch(i, float(10 * i), 0, 2));
    Step(six);
    EXPECT_EQ(tracker.get_TouchCount(), 5);
    g_HeldFingers = {0};
    Step({Touch(0, 1, 1, 2), Touch(1, 50, 60, 2)});
    EXPECT_EQ(tracker.get_TouchCount(), 1);
    EXPECT_EQ(tracker.Slot(0).current.fingerId, 1) << "the next touch takes the held one's slot";
    // The setter cuts the count to the number of slots instead of refusing it.
    tracker.set_TouchCount(7);
    EXPECT_EQ(tracker.get_TouchCount(), 5);
}

TEST_F(TouchInputTest, TheTapDistanceIsTenPixels)
{
    Step({Touch(0, 100, 100, 0)});
    Step({Touch(0, 110, 100, 1)});
    EXPECT_FALSE(tracker.Slot(0).moved) << "exactly 10 pixels";
    // Only 0.01 from the last sample but 10.01 from where the finger went down, so the distance is
    // measured from the start of the touch. Exactly 10 still counts as a tap.
    Step({Touch(0, 110.01f, 100, 1)});
    EXPECT_TRUE(tracker.Slot(0).moved);
    // No lift came between; phase 0 alone starts the slot again and clears the moved mark.
    Step({Touch(0, 100, 100, 0)});
    EXPECT_FALSE(tracker.Slot(0).moved) << "a new touch starts again";
}

TEST_F(TouchInputTest, TheFirstFingerDownIsToldEvenOverTheUiAndIdleTimeGrowsWithoutTouches)
{
    // Finger 3 belongs to the UI and takes no slot, but its going down is still reported, once,
    // and its touch keeps the idle time at 0.
    g_HeldFingers = {3};
    Step({Touch(3, 12, 34, 0)});
    Step({Touch(3, 12, 34, 2)});
    EXPECT_EQ(Log(), "down 12 34;");
    EXPECT_EQ(tracker.idleTime, 0.0f);
    Step({});
    Step({});
    EXPECT_NEAR(tracker.idleTime, 2.0f / 30.0f, 1e-6f);
    // Freezing sets the idle time back to 0; it does not hold the 2/30 already gathered.
    tracker.idleFrozen = true;
    Step({});
    EXPECT_EQ(tracker.idleTime, 0.0f);
}

TEST_F(TouchInputTest, TouchPointsReachLuaAsTheScriptsVectorValues)
{
    // Replaces the handlers from SetUp. Calling tostring on the whole value shows its type, where
    // a plain table would print an address.
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk(
        "function OnFirstTouchDown(p) log = log .. 'down ' .. tostring(p) .. ';' end "
        "function OnGroundTap(p) log = log .. 'tap ' .. tostring(p) .. ';' end"));
    g_Hit.layer = 8;
    g_Hit.point = Vector3f(2, 0, 15);
    Step({Touch(0, 10, 20, 0)});
    Step({Touch(0, 10, 20, 3)});
    EXPECT_EQ(Log(), "down Vector2(10, 20);tap Vector3(2, 0, 15);");
}

TEST_F(TouchInputTest, GroundTapsReachLuaAndASecondWithinTheWindowIsADoubleTap)
{
    // Layer 8 is the ground in these tests; the hit's point is what reaches the Lua handler.
    g_Hit.layer = 8;
    g_Hit.point = Vector3f(2, 0, 15);
    Step({Touch(0, 10, 10, 0)});
    // Two pixels of movement between down and lift are still a tap.
    Step({Touch(0, 12, 10, 3)});
    // The first tap was at 1.0, so this one comes 0.2 later and is a double tap. The double tap
    // takes the place of the second single one. The third, 0.8 later again, is a single tap.
    g_TouchNow = 1.2;
    Step({Touch(0, 10, 10, 0)});
    Step({Touch(0, 10, 10, 3)});
    g_TouchNow = 2.0;
    Step({Touch(0, 10, 10, 0)});
    Step({Touch(0, 10, 10, 3)});
    EXPECT_EQ(Log(), "down 10 10;tap 2 0 15;down 10 10;double;down 10 10;tap 2 0 15;");
}

TEST_F(TouchInputTest, ATapOnAnEntityClicksItAndADragIsNeverATap)
{
    GameObjectStandIn* guard = GameObjectStandIn::New("Guard");
    lua_State* L = LuaVmHolder::Get()->L;
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("guard = { OnClick = function() log = log .. 'click;' end }"));
    lua_getglobal(L, "guard");
    // luaL_ref pops the table pushed above and the entity gets the reference, through which the
    // tap finds OnClick.
    EntityController::Init(guard, luaL_ref(L, LUA_REGISTRYINDEX), false, false);
    // Not the ground layer, so the object that was hit decides what the tap does.
    g_Hit.layer = 0;
    g_Hit.gameObject = guard;
    Step({Touch(0, 10, 10, 0)});
    Step({Touch(0, 10, 10, 3)});
    EXPECT_EQ(Log(), "down 10 10;click;");
    // A drag: the camera orbits and pitches; lifting it taps nothing.
    const Vector3f before = g_GestureRig.position;
    Step({Touch(0, 10, 10, 0)});
    // 30 across and 10 up is about 31.6 pixels, far over the tap distance.
    Step({Touch(0, 40, 20, 1)});
    EXPECT_NE(g_GestureRig.position, before);
    // The guard is still what lies under the finger, so a lift taken for a tap would add a second
    // click to the log.
    Step({Touch(0, 40, 20, 3)});
    EXPECT_EQ(Log(), "down 10 10;click;down 10 10;");
}

TEST_F(TouchInputTest, APinchZoomsAndBlocksOneFingerGesturesUntilAllFingersLift)
{
    OrbitCamera& camera = FrameServices::get_Instance().camera;
    // The fingers start 100 apart. The next two steps make that 140 and 180, and each spread of 40
    // brings the camera 0.25 nearer: 5, 4.75, 4.5.
    Step({Touch(0, 100, 100, 0), Touch(1, 200, 100, 0)});
    Step({Touch(0, 80, 100, 1), Touch(1, 220, 100, 1)}); // spread by 40: zoom in
    EXPECT_NEAR(Magnitude(camera.offset), 4.75f, 1e-4f);
    Step({Touch(0, 60, 100, 1), Touch(1, 240, 100, 1)});
    EXPECT_NEAR(Magnitude(camera.offset), 4.5f, 1e-4f);
    // Both moving the same way: no zoom however the spread changes.
    Step({Touch(0, 90, 100, 1), Touch(1, 300, 100, 1)});
    // Finger 0 moved right by 30 and finger 1 by 60, so the gap grew to 210 and yet the distance
    // must hold.
    EXPECT_NEAR(Magnitude(camera.offset), 4.5f, 1e-4f);
    // Ground under the fingers, so that a lift wrongly taken for a tap would show in the log.
    g_Hit.layer = 8;
    Step({Touch(1, 300, 100, 3)});
    EXPECT_EQ(Log(), "down 100 100;") << "no tap after a pinch";
    // A frame with no fingers ends the block; the tap that follows works again, at the default hit
    // point 0 0 0.
    Step({});
    Step({Touch(0, 5, 5, 0)});
    Step({Touch(0, 5, 5, 3)});
    EXPECT_EQ(Log(), "down 100 100;down 5 5;tap 0 0 0;");
}

TEST_F(TouchInputTest, TheKeysZoomAndWidenTheRange)
{
    OrbitCamera& camera = FrameServices::get_Instance().camera;
    g_Keys[280] = true;
    Step({});
    // One frame of key 280 takes 0.05 off the starting distance of 5, and a frame of 281 gives it
    // back.
    EXPECT_NEAR(Magnitude(camera.offset), 4.95f, 1e-4f);
    g_Keys[280] = false;
    g_Keys[281] = true;
    // Stays set through the next two steps. In the first, held key 281 comes before it and the
    // range is left alone; once 281 is up, the range goes to 100 and Lua is told.
    g_KeysDown[267] = true;
    Step({});
    EXPECT_NEAR(Magnitude(camera.offset), 5.0f, 1e-4f);
    EXPECT_EQ(OrbitCamera::MaxDistance, 12.0f) << "the first matching key wins";
    g_Keys[281] = false;
    Step({});
    EXPECT_EQ(OrbitCamera::MaxDistance, 100.0f);
    EXPECT_EQ(Log(), "range 100;");
}

// The quadrants count anticlockwise from the right: 0 right, 1 up, 2 left, 3 down. A diagonal has
// no main direction and gives -1, and so does no movement at all.
TEST(TouchQuadrants, PrincipalDirections)
{
    EXPECT_EQ(TouchGestures::Quadrant(1, 0), 0);
    EXPECT_EQ(TouchGestures::Quadrant(-1, 0), 2);
    EXPECT_EQ(TouchGestures::Quadrant(0, 1), 1);
    EXPECT_EQ(TouchGestures::Quadrant(0, -1), 3);
    EXPECT_EQ(TouchGestures::Quadrant(0.7f, 0.7f), -1);
    EXPECT_EQ(TouchGestures::Quadrant(0, 0), -1);
}
