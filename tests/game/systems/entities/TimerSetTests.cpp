// Timer sets while they fire: timers added or removed from inside a firing function, one-shot
// timers releasing their references, ids across sets and the count during a step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Logging.h"
#include "game/lua/LuaVm.h"
#include "game/systems/entities/TimerSet.h"
#include "platform/tressel/Runtime.h"

using namespace Game;

namespace
{
int QuietTimers(int, const char*, va_list) { return 0; }

// Sets reachable from the Lua functions of a test.
TimerSet* g_Set = nullptr;
// Holds the pending count seen by the latest remove_timer call, and -1 until the first.
int g_Counted = -1;

class TimerSetFiring : public ::testing::Test
{
protected:
    // The Lua functions are registered on the state of the VM made here, so the VM must exist
    // first. They find the timer set through g_Set, which each test that uses them points at its
    // own local set.
    void SetUp() override
    {
        tressel::Initialize("Timer Set Tests");
        SetConsoleOutputHook(&QuietTimers);
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        L = LuaVmHolder::Get()->L;
        lua_register(L, "add_timer", [](lua_State* S) {
            // luaL_ref pops what it stores, so a copy of the function is pushed first. The Lua
            // arguments are the function, the delay and the current time; the new timer's id is
            // returned.
            lua_pushvalue(S, 1);
            const int32_t ref = luaL_ref(S, LUA_REGISTRYINDEX);
            lua_pushinteger(S, g_Set->Add(false, ref, -2, float(lua_tonumber(S, 2)), lua_tonumber(S, 3)));
            return 1;
        });
        lua_register(L, "remove_timer", [](lua_State* S) {
            g_Set->Cancel(int32_t(lua_tointeger(S, 1)));
            // Read straight after the cancel, while the step is still firing, which a test could
            // not do from outside Tick.
            g_Counted = g_Set->PendingCount();
            return 0;
        });
        // The log must start as a string, since the timer functions append to it and joining onto
        // nil is a Lua error.
        ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("log = ''"));
    }
    void TearDown() override
    {
        // The set was a local of the test body and is already destroyed, so its address must not
        // stay behind. The VM goes after it, which leaves the registry usable while a set is being
        // destroyed.
        g_Set = nullptr;
        LuaVmHolder::Reset();
        SetConsoleOutputHook(nullptr);
    }
    // Turns a function expression into a registry reference. The text is assigned to a global
    // because an expression alone is not a Lua statement; the next call overwrites the global, but
    // the reference keeps the earlier function alive.
    int32_t Ref(const char* chunk)
    {
        EXPECT_TRUE(LuaVmHolder::Get()->RunChunk(std::string("fn = ") + chunk));
        lua_getglobal(L, "fn");
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    std::string Log()
    {
        lua_getglobal(L, "log");
        // Copied before the pop, because Lua owns the characters and may collect them once the
        // value leaves the stack.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // Gives the type found at a reference. A released slot may hold a link of luaL_ref's free list
    // instead of nil, so callers compare with the type they stored and not with nil.
    int RegistryLive(int32_t ref)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        const int type = lua_type(L, -1);
        lua_pop(L, 1);
        return type;
    }
    lua_State* L = nullptr;
};
} // namespace

TEST_F(TimerSetFiring, ATimerAddedWhileFiringWaitsForTheNextStep)
{
    TimerSet set;
    g_Set = &set;
    set.Add(false, Ref("function() log = log .. 'a' add_timer(function() log = log .. 'b' end, 0, 0) end"), -2, 0,
            0);
    // Counted across all sets. The step takes away the fired timer and adds the new one, so the
    // total must come out the same.
    const int32_t live = TimerSet::ScheduledCount();
    set.Tick(1.0);
    EXPECT_EQ(Log(), "a") << "the new timer is due, but waits";
    EXPECT_EQ(TimerSet::ScheduledCount(), live) << "one fired and went, one joined at the end";
    set.Tick(1.0);
    EXPECT_EQ(Log(), "ab");
    EXPECT_EQ(set.PendingCount(), 0);
}

TEST_F(TimerSetFiring, RemovalsWhileFiringApplyAfterEveryDueTimerFired)
{
    TimerSet set;
    g_Set = &set;
    // The first removes itself and the second; both still fire in this step, then both go.
    LuaVmHolder::Get()->RunChunk("ids = {}");
    // An id is known only once Add returns, so the function looks its targets up in the global
    // table when it fires. The table is filled after both adds and before the first Tick.
    const int32_t first =
        set.Add(true, Ref("function() log = log .. '1' remove_timer(ids[1]) remove_timer(ids[2]) end"), -2, 0.5f, 0);
    const int32_t second = set.Add(true, Ref("function() log = log .. '2' end"), -2, 0.5f, 0);
    LuaVmHolder::Get()->RunChunk(("ids = {" + std::to_string(first) + "," + std::to_string(second) + "}").c_str());
    EXPECT_EQ(set.PendingCount(), 2);
    set.Tick(1.0);
    EXPECT_EQ(Log(), "12");
    EXPECT_EQ(g_Counted, 0) << "the count during the step subtracts the queued removals";
    EXPECT_EQ(set.PendingCount(), 0);
    // Left in place, both repeating timers would be due again at 1.5, so silence here proves they
    // are gone.
    set.Tick(2.0);
    EXPECT_EQ(Log(), "12");
}

TEST_F(TimerSetFiring, APendingTimerRemovedInTheSameStepIsRemoved)
{
    TimerSet set;
    g_Set = &set;
    // The new timer has not joined the set's schedule when it is cancelled, so the cancel must
    // also reach timers that are still waiting to join.
    set.Add(false, Ref("function() local id = add_timer(function() log = log .. 'x' end, 0, 0) remove_timer(id) end"),
            -2, 0, 0);
    set.Tick(1.0);
    EXPECT_EQ(set.PendingCount(), 0);
    set.Tick(2.0);
    EXPECT_EQ(Log(), "");
}

TEST_F(TimerSetFiring, AOneShotTimerFiresOnceAndReleasesItsReferences)
{
    TimerSet set;
    const int32_t base = TimerSet::ScheduledCount();
    const int32_t fn = Ref("function(arg) log = log .. arg end");
    lua_pushstring(L, "!");
    const int32_t arg = luaL_ref(L, LUA_REGISTRYINDEX);
    set.Add(false, fn, arg, 0.25f, 0);
    // Added at 0 with a delay of 0.25, so not yet due at 0.2. The step at 5.0 fires it and the one
    // at 6.0 must find nothing.
    set.Tick(0.2);
    EXPECT_EQ(Log(), "");
    set.Tick(5.0);
    set.Tick(6.0);
    EXPECT_EQ(Log(), "!");
    EXPECT_EQ(TimerSet::ScheduledCount(), base);
    EXPECT_NE(RegistryLive(fn), LUA_TFUNCTION);
    EXPECT_NE(RegistryLive(arg), LUA_TSTRING);
}

TEST_F(TimerSetFiring, ARepeatingTimerLateBySeveralIntervalsFiresOncePerStep)
{
    TimerSet set;
    set.Add(true, Ref("function() log = log .. 'r' end"), -2, 1.0f, 0);
    // Nine intervals late, yet it fires once. The next time is 10 + 1 = 11 and not 2, so there is
    // no burst of missed calls, and a step at exactly 11 counts as due.
    set.Tick(10.0);
    set.Tick(10.5);
    EXPECT_EQ(Log(), "r") << "rescheduled from now: due at 11";
    set.Tick(11.0);
    EXPECT_EQ(Log(), "rr");
}

TEST_F(TimerSetFiring, IdsIncreaseAcrossSetsAndTheReportListsDuplicates)
{
    TimerSet a, b;
    const int owner = 0;
    a.SetOwner(&owner);
    b.SetOwner(&owner);
    const int32_t fn = Ref("function() end");
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    // A second reference to the same function: the numbers differ, so duplicates can't be found by
    // comparing references.
    const int32_t again = luaL_ref(L, LUA_REGISTRYINDEX);
    const int32_t first = a.Add(true, fn, -2, 1, 0);
    const int32_t second = b.Add(true, again, -2, 1, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(a.Add(true, Ref("function() end"), -2, 1, 0), second);
    const std::string report = TimerSet::Report();
    EXPECT_NE(report.find("timer " + std::to_string(first) + " interval 1.000"), std::string::npos) << report;
    // Functions are counted by their description (source and line): the second function,
    // defined on the same chunk's line 1, counts with the first.
    EXPECT_NE(report.find("  function chunk:1: 3\n"), std::string::npos) << report;
}

// Which sets the report covers: those whose owner still exists, as the owner describer tells.
TEST_F(TimerSetFiring, TheReportCoversOnlySetsWhoseOwnerStillExists)
{
    // Only the addresses matter, and two objects have different ones although both hold 0. Being
    // static, they can be used in the describer without a capture.
    static const int alive = 0, gone = 0;
    const TimerSet::OwnerDescriber saved = TimerSet::GetOwnerDescriber();
    TimerSet::SetOwnerDescriber([](const void* owner, std::string& path) {
        // The path is filled in for the dead owner too, so the test can show that the report drops
        // it when the answer is false.
        path = owner == &alive ? "/Alive" : "/Gone";
        return owner == &alive;
    });
    struct Case
    {
        const void* owner;
        bool clearedAfter;
        bool listed;
    };
    const Case cases[] = {
        {nullptr, false, false}, // never given an owner
        {&alive, false, true},
        {&gone, false, false},
        {&alive, true, false}, // its owner cleared
    };
    for (const Case& c : cases)
    {
        // Made anew in each round, so the timers of one case are gone before the next report.
        TimerSet set;
        set.SetOwner(c.owner);
        if (c.clearedAfter)
            set.SetOwner(nullptr);
        const int32_t id = set.Add(true, Ref("function() end"), -2, 2, 0);
        const std::string report = TimerSet::Report();
        // The space after the id keeps a search for timer 1 from matching timer 12.
        EXPECT_EQ(report.find("timer " + std::to_string(id) + " ") != std::string::npos, c.listed) << report;
        if (c.listed)
        {
            EXPECT_NE(report.find("/Alive"), std::string::npos) << report;
        }
        EXPECT_EQ(report.find("/Gone"), std::string::npos) << report;
    }
    TimerSet::SetOwnerDescriber(saved);
}
