// The entity controller: commands replaced, finished and stopped with their callback codes,
// destruction, area triggers, distance reports, passive entities, clicks and Lua errors.
#include "tests/game/systems/entities/EntityTestSupport.h"

using namespace Game;
using namespace EntityTests;

namespace
{
using EntityControllerTest = EntityFixture;
using Codes = std::vector<std::pair<char, int32_t>>;

// The lambda holds a reference to the list but its own copy of the letter, so one list gathers the
// callbacks of several commands in the order they fire. The list must outlive those commands.
MoveCommand::Callback Record(Codes& codes, char name)
{
    return [&codes, name](int32_t code) { codes.push_back({name, code}); };
}
} // namespace

TEST_F(EntityControllerTest, ASameKindCommandReplacesTheOldInItsPlaceAndANewKindGoesLast)
{
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(hero, -2, true, false);
    c->StartFreeMove(Record(named, 'a'), Vector3f(10, 0, 0), 1.0f);
    c->StartTurn(Record(named, 't'), Vector3f(1, 0, 0), 1.0f);
    c->StartFreeMove(Record(named, 'b'), Vector3f(-10, 0, 0), 1.0f);
    // The second free move stopped the first inside the call, with code 0 and before a frame had
    // passed. The turn is another kind, so its callback has not fired.
    EXPECT_EQ(named, (Codes{{'a', 0}}));
    EXPECT_EQ(c->CommandCount(), 2u);
    Frame(1.0f);
    EXPECT_NEAR(hero->x, -1.0f, 1e-5f) << "the replacement moves";
}

TEST_F(EntityControllerTest, FinishedCommandsGoInTheirFrameStoppedOnesInTheNext)
{
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(hero, -2, true, false);
    // The target is 0.05 away and a 0.1 s step at speed 1 covers 0.1, so this move ends in the
    // first frame while the turn has hardly begun.
    c->StartFreeMove(Record(named, 'f'), Vector3f(0.05f, 0, 0), 1.0f);
    c->StartTurn(Record(named, 't'), Vector3f(1, 0, 0), 1.0f);
    Frame(0.1f);
    EXPECT_EQ(named, (Codes{{'f', 1}}));
    EXPECT_EQ(c->CommandCount(), 1u);
    // Kind 2 is the turn. Its callback gets 0 inside this call, but the entry leaves the list only
    // in the next update, so CommandCount can include commands that have already stopped.
    c->StopCommand(2);
    EXPECT_EQ(named, (Codes{{'f', 1}, {'t', 0}}));
    EXPECT_EQ(c->CommandCount(), 1u) << "still listed until the next frame";
    Frame();
    EXPECT_EQ(c->CommandCount(), 0u);
}

TEST_F(EntityControllerTest, DestroyingStopsRunningCommandsWithCodeTwoUnlessShuttingDown)
{
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(hero, TableRef("{}"), true, false);
    c->StartFreeMove(Record(named, 'f'), Vector3f(10, 0, 0), 1.0f);
    c->StartTurn(Record(named, 't'), Vector3f(1, 0, 0), 1.0f);
    hero->Destroy();
    Frame();
    EXPECT_EQ(named, (Codes{{'f', 2}, {'t', 2}}));
    EXPECT_EQ(EntityController::Get(hero), nullptr);

    auto* other = Object("Other", Vector3f(0, 0, 0));
    EntityController* d = EntityController::Init(other, -2, false, false);
    d->StartFreeMove(Record(named, 'o'), Vector3f(10, 0, 0), 1.0f);
    // With shutdown marked, destroying the controller drops its running move without a callback,
    // so the list keeps its two earlier entries. SetUp sets ShuttingDown back to false for the
    // next test.
    EntityController::MarkShuttingDown();
    EntityController::Destroy(other);
    EXPECT_EQ(named.size(), 2u);
}

TEST_F(EntityControllerTest, AreasReportEnteringAnotherAndLeavingAll)
{
    auto* hero = Object("Hero", Vector3f(1, 0, 1));
    // OnArea appends its id to a global, so the string shows the order of the calls and, when a
    // frame leaves it unchanged, that none was made.
    EntityController* c =
        EntityController::Init(hero, TableRef("{ OnArea = function(self, id) areas = (areas or '') .. id .. ',' end }"),
                               true, false);
    // Area 3 covers 0 to 4 and area 5 covers 2 to 6 on both axes, so (1, 1) lies in area 3 alone,
    // (3, 3) in both and (4, 3) in area 5 alone.
    c->AddArea(3, 0, 0, 4, 4);
    c->AddArea(5, 2, 2, 6, 6);
    Frame();
    EXPECT_EQ(Global("areas"), "3,");
    hero->x = 3, hero->z = 3; // in both: 3 is listed first
    Frame();
    EXPECT_EQ(Global("areas"), "3,");
    hero->x = 4; // area 3's maximum x is outside it
    Frame();
    EXPECT_EQ(Global("areas"), "3,5,");
    hero->x = 8;
    // The first of these frames reports -1 for leaving the last area; the second shows that
    // staying outside is not reported again.
    Frame();
    Frame();
    EXPECT_EQ(Global("areas"), "3,5,-1,");
    c->ClearAreas();
    c->AddArea(3, 0, 0, 10, 10);
    Frame();
    EXPECT_EQ(Global("areas"), "3,5,-1,3,") << "a new set starts with no current area";
}

TEST_F(EntityControllerTest, DistanceReportsComeAtMostEveryHalfSecondFromTheFirstFrame)
{
    auto* hero = Object("Hero", Vector3f(0, 7, 0));
    auto* guard = Object("Guard", Vector3f(3, 0, 4));
    EntityController::Init(hero, -2, true, false);
    EntityController::Init(guard, TableRef("{}"), false, false);
    const int32_t ref = EntityController::Get(guard)->LuaRef();
    // Reads the field from the guard's own table through the registry. A missing or non-numeric
    // field gives -1, which no distance can equal, and both pushed values are popped again.
    auto distance = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_getfield(L, -1, "distance");
        const double d = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
        lua_pop(L, 2);
        return d;
    };
    Frame(0.1f);
    EXPECT_DOUBLE_EQ(distance(), 5.0) << "heights ignored";
    guard->x = 0;
    Frame(0.1f);
    EXPECT_DOUBLE_EQ(distance(), 5.0) << "not yet half a second";
    // The first report came at 0.1 s, so these four frames reach 0.6 s, half a second later. The
    // guard now stands at (0, 4), hence 4.
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    EXPECT_DOUBLE_EQ(distance(), 4.0);
}

TEST_F(EntityControllerTest, APassiveEntityRunsNothing)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(guard, TableRef("{}"), false, true);
    c->StartFreeMove(nullptr, Vector3f(10, 0, 0), 1.0f);
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("fired = 'no'"));
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("fn = function() fired = 'yes' end"));
    lua_getglobal(L, "fn");
    // luaL_ref pops the value on top of the stack, so the function has to be pushed just before.
    // The timer has no delay, yet two frames pass without it firing.
    c->AddTimer(0, true, luaL_ref(L, LUA_REGISTRYINDEX), -2);
    Frame();
    Frame();
    EXPECT_EQ(guard->x, 0.0f);
    EXPECT_EQ(Global("fired"), "no");
}

TEST_F(EntityControllerTest, TimersFireOnTheEntityAndGoWithIt)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(guard, TableRef("{}"), false, false);
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("ticks = 0 fn = function(arg) ticks = ticks + arg end"));
    // Counting before the timer is added lets the last check compare with whatever was scheduled
    // already, instead of assuming zero.
    const int32_t base = TimerSet::ScheduledCount();
    lua_getglobal(L, "fn");
    const int32_t fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, 2);
    // The argument travels as a registry reference too. The timer repeats: it fires at 0.5 s and
    // 1.0 s, adding 2 each time, which makes 4.
    c->AddTimer(0.5f, false, fn, luaL_ref(L, LUA_REGISTRYINDEX));
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(Global("ticks"), "4");
    guard->Destroy();
    Frame();
    EXPECT_EQ(TimerSet::ScheduledCount(), base);
}

TEST_F(EntityControllerTest, ClicksCallTheTablesMethodAndErrorsAreLoggedNotFatal)
{
    auto* guard = Object("Guard", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(
        guard, TableRef("{ name = 'Guard', OnClick = function(self) clicked = self.name end }"), false, false);
    c->OnClick();
    EXPECT_EQ(Global("clicked"), "Guard");
    // The stack height is taken before the failing click. Finding it unchanged afterwards proves
    // that the error message and the table were popped.
    const int top = lua_gettop(L);
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* h = EntityController::Init(hero, TableRef("{ OnClick = function() error('click broke') end }"),
                                                 true, false);
    h->OnClick();
    EXPECT_EQ(lua_gettop(L), top);
    h->StartFreeMove([](int32_t) { tressel::RaiseNullReference("callback broke"); }, Vector3f(0.01f, 0, 0), 1.0f);
    Frame();
    EXPECT_EQ(h->CommandCount(), 0u) << "the failing callback did not stop the step";
    bool logged = false;
    for (const std::string& line : g_Logged)
        logged |= line.find("callback broke") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(EntityControllerTest, ASecondInitReleasesTheOldReferenceWithAnError)
{
    auto* hero = Object("Hero", Vector3f(0, 0, 0));
    EntityController* c = EntityController::Init(hero, TableRef("{}"), true, false);
    const int32_t old = c->LuaRef();
    // The new table is referenced before InitRef lets go of the old one. Lua hands freed reference
    // numbers out again, so only this order guarantees that the two numbers differ.
    c->InitRef(TableRef("{}"), true, false);
    EXPECT_NE(c->LuaRef(), old);
    bool logged = false;
    for (const std::string& line : g_Logged)
        logged |= line.find("rebound") != std::string::npos;
    EXPECT_TRUE(logged);
    EntityController* second = EntityController::Init(hero, -2, false, false);
    EXPECT_NE(second, c) << "each Init adds a controller";
    EXPECT_EQ(EntityController::Get(hero), c) << "the first one answers";
}
