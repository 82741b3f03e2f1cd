// The homing flight over a fake mover and target: arrival, lifetime, a destroyed target,
// the end message and the Lua callback once.
#include <gtest/gtest.h>

#include <cmath>

#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/markup/HomingFlight.h"
#include "platform/tressel/Object.h"
#include "tests/game/ui-glue/markup/MarkupTestSupport.h"

using Game::HomingState;

namespace
{
// Stands in for the game objects of a flight. The step reads and writes plain fields here, so what
// MoveMoverTo stores is what MoverPosition answers in the next frame, and a test can read the
// outcome afterwards.
class FakeHoming : public Game::HomingHooks
{
public:
    Vector3f MoverPosition() override { return mover; }
    void MoveMoverTo(const Vector3f& p) override { mover = p; }
    void FaceTowards(const Vector3f& point, const Vector3f& up) override
    {
        faced = point;
        lastUp = up;
    }
    bool TargetAlive() override { return targetAlive; }
    Vector3f TargetPosition() override { return target; }
    void SendEndToChildren() override { ++endMessages; }
    // Lua receives a managed string pushed under the class name GameObject. The callback only
    // looks at the Lua type, which is why the tests expect "userdata".
    void PushMoverObject(lua_State* L) override { Game::LuaMarshal::PushManaged(L, tressel::NewString("mover"), "GameObject"); }

    Vector3f mover{0.0f, 0.0f, 0.0f};
    Vector3f target{0.0f, 0.0f, 0.0f};
    Vector3f faced{0.0f, 0.0f, 0.0f};
    Vector3f lastUp{0.0f, 0.0f, 0.0f};
    bool targetAlive = true;
    // A count instead of a flag, so that a message sent twice would show.
    int endMessages = 0;
};

float DistanceOf(const Vector3f& a, const Vector3f& b)
{
    Vector3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

class HomingFlight : public MarkupTest::Fixture
{
protected:
    // A registry reference to a function that records its arguments in `ended`.
    int32_t Callback()
    {
        // Each call also empties `ended`, so "#ended" counts only the ends since the last
        // Callback().
        Run("ended = {} function onEnd(object, still) ended[#ended + 1] = type(object) .. ' ' .. tostring(still) end");
        lua_getglobal(L(), "onEnd");
        // luaL_ref pops the function, which leaves the stack as it was before lua_getglobal.
        return luaL_ref(L(), LUA_REGISTRYINDEX);
    }
    // Runs frames of 1/30 s until the flight ends or the frame limit is reached.
    int Fly(HomingState& state, FakeHoming& hooks, int limit = 1000)
    {
        int frames = 0;
        // The limit keeps a flight that never ends from hanging the test: 1000 frames are about 33
        // s of flight, far beyond the 4 s lifetimes used here.
        while (!state.finished && frames < limit)
        {
            Game::Homing::Update(state, hooks, 1.0f / 30.0f);
            ++frames;
        }
        return frames;
    }
};

TEST_F(HomingFlight, TheLifetimeEndsAFlightTwentyUnitsAwayEightShort)
{
    HomingState state;
    state.SetDefaults();
    FakeHoming hooks;
    hooks.target = Vector3f(20.0f, 0.0f, 0.0f);
    Game::Homing::StartTowardsObject(state, hooks, true, Callback(), Vector3f(0, 1, 0), HomingState::kDefaultSpeed,
                                     HomingState::kDefaultLifetime, HomingState::kDefaultArriveDistance);
    int frames = Fly(state, hooks);
    // 120 frames of 1/30 s are 4 s. Ending 8 short of 20 means 12 units flown, that is 3 units per
    // second or 0.1 per frame, so both tolerances allow for one frame more or less.
    EXPECT_NEAR(frames, 120, 1);
    EXPECT_NEAR(DistanceOf(hooks.mover, hooks.target), 8.0f, 0.11f);
    EXPECT_EQ(hooks.endMessages, 1);
    // The second argument is true when the lifetime ran out before arrival, and false when the
    // mover arrived.
    EXPECT_EQ(Eval("return table.concat(ended, ',')"), "userdata true");
    // Finished: later frames do nothing and the function is not called again.
    Game::Homing::Update(state, hooks, 1.0f / 30.0f);
    EXPECT_EQ(Eval("return #ended"), "1");
    // The reference is given up at the end, so the state no longer names a function it could call
    // again.
    EXPECT_EQ(state.luaCallback, Game::LuaRefs::NoRef);
}

TEST_F(HomingFlight, ATargetWithinReachEndsTheFirstStepAsArrived)
{
    HomingState state;
    state.SetDefaults();
    FakeHoming hooks;
    // The target is 0.1 away and the arrival distance is 0.2, so one frame is enough.
    Game::Homing::StartTowardsPoint(state, Callback(), Vector3f(), Vector3f(0.1f, 0.0f, 0.0f), 3.0f, 4.0f, 0.2f);
    EXPECT_EQ(Fly(state, hooks), 1);
    EXPECT_EQ(Eval("return table.concat(ended, ',')"), "userdata false");
    EXPECT_EQ(hooks.endMessages, 1);
}

TEST_F(HomingFlight, ADestroyedTargetLeavesItsLastKnownPosition)
{
    HomingState state;
    state.SetDefaults();
    FakeHoming hooks;
    hooks.target = Vector3f(0.0f, 0.0f, 3.0f);
    Game::Homing::StartTowardsObject(state, hooks, true, Game::LuaRefs::NoRef, Vector3f(), 3.0f, 4.0f, 0.2f);
    // One step while the target still lives lets the flight take in its position (0, 0, 3) before
    // the target goes away.
    Game::Homing::Update(state, hooks, 0.1f);
    hooks.targetAlive = false;
    hooks.target = Vector3f(100.0f, 0.0f, 0.0f); // a destroyed object's position is not read
    Fly(state, hooks);
    // The bound is the arrival distance of 0.2 plus one step of 0.1.
    EXPECT_LT(DistanceOf(hooks.mover, Vector3f(0.0f, 0.0f, 3.0f)), 0.3f);
    // Had the moved target been read, the faced point would have z = 0.
    EXPECT_EQ(hooks.faced.z, 3.0f);
}

TEST_F(HomingFlight, StartingWithoutATargetObjectFliesToTheLastKnownPosition)
{
    HomingState state;
    state.SetDefaults();
    // Set before the start, because with no target object this is the only goal the flight has.
    // The fake's own target stays at the origin, where the mover already is, so reading it by
    // mistake would leave the mover there.
    state.targetPosition = Vector3f(0.0f, 2.0f, 0.0f);
    FakeHoming hooks;
    Game::Homing::StartTowardsObject(state, hooks, false, Game::LuaRefs::NoRef, Vector3f(), 3.0f, 4.0f, 0.2f);
    // The missing target is reported once, but the flight still starts.
    EXPECT_EQ(Errors().size(), 1u);
    Fly(state, hooks);
    EXPECT_LT(DistanceOf(hooks.mover, Vector3f(0.0f, 2.0f, 0.0f)), 0.3f);
    // Straight up: the look-up vector is worked out from the direction.
    EXPECT_EQ(hooks.lastUp.y, 0.0f);
}

TEST_F(HomingFlight, AFinishedMoverStartsAgainAndAnUnstartedOneStays)
{
    HomingState state;
    state.SetDefaults();
    FakeHoming hooks;
    // Defaults alone do not start a flight, so even a long frame sends nothing.
    Game::Homing::Update(state, hooks, 1.0f);
    EXPECT_EQ(hooks.endMessages, 0);
    Game::Homing::StartTowardsPoint(state, Game::LuaRefs::NoRef, Vector3f(), Vector3f(0.05f, 0, 0), 3.0f, 4.0f, 0.2f);
    Fly(state, hooks);
    EXPECT_TRUE(state.finished);
    // Starting again clears `finished`. Only this second flight has a callback, hence two end
    // messages but one entry in `ended`.
    Game::Homing::StartTowardsPoint(state, Callback(), Vector3f(), Vector3f(0.0f, 0.0f, 0.1f), 3.0f, 4.0f, 0.2f);
    EXPECT_FALSE(state.finished);
    Fly(state, hooks);
    EXPECT_EQ(hooks.endMessages, 2);
    EXPECT_EQ(Eval("return #ended"), "1");
}

TEST_F(HomingFlight, AnErrorInTheCallbackIsLoggedAndTheMoverStaysFinished)
{
    HomingState state;
    state.SetDefaults();
    FakeHoming hooks;
    Run("function failing() error('callback failed') end");
    lua_getglobal(L(), "failing");
    int32_t ref = luaL_ref(L(), LUA_REGISTRYINDEX);
    // Taken after luaL_ref has popped the function, so any difference later comes from the flight
    // itself.
    int top = lua_gettop(L());
    Game::Homing::StartTowardsPoint(state, ref, Vector3f(), Vector3f(0.1f, 0, 0), 3.0f, 4.0f, 0.2f);
    Fly(state, hooks);
    EXPECT_TRUE(state.finished);
    // The error message of the failed call must be popped too.
    EXPECT_EQ(lua_gettop(L()), top);
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find("callback failed"), std::string::npos);
}
