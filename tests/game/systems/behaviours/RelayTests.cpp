// The trail emitter against the frame services' surface table, and the contact relay into
// a real Lua state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/lua/LuaVm.h"
#include "platform/tressel/Runtime.h"
#include "game/systems/behaviours/ContactForwarder.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "game/systems/behaviours/LuaEventBinding.h"
#include "game/systems/behaviours/TrailEmitter.h"
#include "game/systems/frame/FrameServices.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace RelayTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// What the tests check of one disturbance. The position along y and z isn't kept.
struct Touch
{
    void* surface;
    float x, amplitude, size;
};
std::vector<Touch> g_Touches;

// Has the signature the frame services call, and so takes the two floats between x and amplitude
// without naming them. Every call adds one entry, so the size of the list is the number of
// disturbances.
void Toucher(void* surface, float x, float, float, float amplitude, float size)
{
    g_Touches.push_back({surface, x, amplitude, size});
}

class TrailEmitterTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_Touches.clear();
        // The frame services are one shared instance, so surfaces from an earlier test could still
        // be registered. The reset comes before the toucher is set, so that the toucher goes into
        // a fresh state.
        Game::FrameServices::get_Instance().ResetForTests();
        Game::FrameServices::get_Instance().SetMeshEffectToucher(&Toucher);
    }
    void TearDown() override
    {
        // The tests register addresses of their own local variables. Those are gone once the test
        // body returns, so the table must not keep them.
        Game::FrameServices::get_Instance().ResetForTests();
        WidgetTest::TearDown();
    }
};

TEST_F(TrailEmitterTest, DisturbsEverySurfaceOncePerStretch)
{
    int surfaceA = 0, surfaceB = 0;
    GameObject* walker = WidgetTests::MakeObject("Walker");
    walker->get_transform()->set_position(Vector3(5, 0, 0));
    auto* trail = walker->AddComponent<Game::TrailEmitter>();
    trail->Awake();
    // No surfaces: nothing happens, and the distance still resets at the threshold.
    trail->Update();
    EXPECT_TRUE(g_Touches.empty());
    // The distance is measured from the origin at first, so the starting position of 5 already
    // counts as travel.
    EXPECT_FLOAT_EQ(trail->travelled, 0.0f) << "5 from the origin: past the threshold";

    Game::FrameServices::get_Instance().RegisterSurface(&surfaceA);
    Game::FrameServices::get_Instance().RegisterSurface(&surfaceB);
    walker->get_transform()->set_position(Vector3(5.5f, 0, 0));
    trail->Update();
    EXPECT_TRUE(g_Touches.empty()) << "0.5 is under the 0.9 step";
    // Two moves of 0.5 make 1.0, which passes 0.9 although neither does alone: the distance adds
    // up from frame to frame.
    walker->get_transform()->set_position(Vector3(6.0f, 0, 0));
    trail->Update();
    // The indexing below needs both entries. They come in the order in which the surfaces were
    // registered.
    ASSERT_EQ(g_Touches.size(), 2u);
    EXPECT_EQ(g_Touches[0].surface, &surfaceA);
    EXPECT_EQ(g_Touches[1].surface, &surfaceB);
    EXPECT_FLOAT_EQ(g_Touches[0].x, 6.0f);
    EXPECT_FLOAT_EQ(g_Touches[0].size, 1.0f);
    for (const Touch& touch : g_Touches)
    {
        EXPECT_GE(touch.amplitude, 2.0f) << "drawn in the default bounds";
        EXPECT_LE(touch.amplitude, 3.0f);
    }
    // A teleport of any length is one disturbance.
    g_Touches.clear();
    walker->get_transform()->set_position(Vector3(100.0f, 0, 0));
    trail->Update();
    // The jump of 94 holds more than a hundred steps of 0.9, yet there is one entry for each of
    // the two surfaces.
    EXPECT_EQ(g_Touches.size(), 2u);
}

TEST_F(TrailEmitterTest, EqualBoundsGiveThatAmplitudeWithTheEnginesRange)
{
    int surface = 0;
    Game::FrameServices::get_Instance().RegisterSurface(&surface);
    auto* trail = WidgetTests::MakeObject("Walker")->AddComponent<Game::TrailEmitter>();
    // With both bounds equal the random draw has one possible result, so the amplitude can be
    // checked exactly.
    trail->amplitudeMin = trail->amplitudeMax = 2.5f;
    // A move along z alone, where the other test moves along x, so the distance has to take in
    // this axis too.
    trail->get_transform()->set_position(Vector3(0, 0, 3));
    trail->Update();
    ASSERT_EQ(g_Touches.size(), 1u);
    EXPECT_FLOAT_EQ(g_Touches[0].amplitude, 2.5f);
}

class ContactForwarderTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A new Lua state for each test, so globals such as log and references in the registry
        // start out empty of earlier tests' values. L is borrowed from the holder and is no longer
        // valid after Reset.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        L = Game::LuaVmHolder::Get()->L;
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        WidgetTest::TearDown();
    }
    // Takes a Lua expression, stores it in the global fn and returns a registry reference to it.
    // luaL_ref pops the value, so the stack ends as it began. Whoever receives the number has to
    // release it.
    int32_t Function(const char* chunk)
    {
        EXPECT_TRUE(Game::LuaVmHolder::Get()->RunChunk(std::string("fn = ") + chunk));
        lua_getglobal(L, "fn");
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        // Copied before the pop, because Lua guarantees the text just while its value is on the
        // stack. lua_tostring gives null for anything but a string or a number, and that is
        // reported as "nil".
        std::string out = text ? text : "nil";
        lua_pop(L, 1);
        return out;
    }
    // Counts the functions in the registry's integer slots 1 to 63, where luaL_ref puts its
    // references. A released slot no longer holds a function, so a leaked callback shows up as a
    // higher count.
    int Refs()
    {
        int count = 0;
        for (int i = 1; i < 64; ++i)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, i);
            count += lua_isfunction(L, -1) ? 1 : 0;
            lua_pop(L, 1);
        }
        return count;
    }
    lua_State* L = nullptr;
};

TEST_F(ContactForwarderTest, EnterAndExitReachTheFunctionWithTheirCodes)
{
    GameObject* box = WidgetTests::MakeObject("TriggerBox");
    GameObject* drone = WidgetTests::MakeObject("Drone");
    auto* relay = box->AddComponent<Game::ContactForwarder>();
    // Without a callback both messages do nothing.
    relay->OnTriggerEnter(drone->get_transform());
    // A baseline, so the later checks hold whatever functions the registry has of its own.
    const int before = Refs();
    relay->SetCallback(Function("function(o, code) log = (log or '') .. type(o) .. code end"));
    // The two callbacks write different text. A log of bracketed codes alone therefore also shows
    // that the replaced function was not called.
    relay->SetCallback(Function("function(o, code) log = (log or '') .. '[' .. code .. ']' end"));
    EXPECT_EQ(Refs(), before + 1) << "the replaced callback is released once";
    relay->OnTriggerEnter(drone->get_transform());
    relay->OnTriggerExit(drone->get_transform());
    // Entering passes 1 and leaving passes 0.
    EXPECT_EQ(Global("log"), "[1][0]");
    relay->OnDestroy();
    EXPECT_EQ(Refs(), before);
}

TEST_F(ContactForwarderTest, EventBindingsCallTheHandlersMethodWithSelfAndArgument)
{
    auto* binding = WidgetTests::MakeObject("Button")->AddComponent<Game::LuaEventBinding>();
    // The pieces are joined into one line of Lua, so the blank after the last "end" is needed to
    // keep it apart from "me". The functions look up math.type_or when they run, so it may be
    // defined after the handler table.
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
        "handler = { OnEvent = function(s, a) got = s.name .. ':' .. tostring(a) end,"
        "            OnValue = function(s, v) got = s.name .. '=' .. math.type_or(v) end }"
        "math.type_or = function(v) return type(v) .. ' ' .. tostring(v) end "
        "me = { name = 'me' } nohandler = {}"));
    const int top = lua_gettop(L);
    // Without references nothing is called.
    binding->OnEventA(tressel::NewString("ignored"));
    EXPECT_EQ(Global("got"), "nil");
    lua_getglobal(L, "handler");
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "me");
    // The first reference is the table whose method is looked up, the second the value passed as
    // self. That is why the results start with the name from "me".
    binding->SetRefs(handler, luaL_ref(L, LUA_REGISTRYINDEX));
    binding->OnEventA(tressel::NewString("click"));
    EXPECT_EQ(Global("got"), "me:click");
    binding->OnEventB(7);
    // The type in the text shows that the value arrives as a Lua number and not as a string.
    EXPECT_EQ(Global("got"), "me=number 7");
    binding->OnEventA(nullptr);
    EXPECT_EQ(Global("got"), "me:nil") << "no argument: nil, not a crash";
    // A handler without the method: nothing, and the stack is as it was.
    lua_getglobal(L, "nohandler");
    const int empty = luaL_ref(L, LUA_REGISTRYINDEX);
    binding->SetRefs(empty, empty);
    binding->OnEventB(1);
    // Still the result of the call before, which shows that no method ran.
    EXPECT_EQ(Global("got"), "me:nil");
    EXPECT_EQ(lua_gettop(L), top);
    binding->Release();
    EXPECT_EQ(binding->handlerRef, Game::LuaEventBinding::kNoRef);
}

// Uses no fixture, so it has to start the runtime itself before asking for the shared comparer.
TEST(IntEqualityComparerTest, EqualsAndHashOfInts)
{
    tressel::Initialize("Comparer Tests");
    Game::IntEqualityComparer* comparer = Game::IntEqualityComparer::get_Default();
    EXPECT_EQ(comparer, Game::IntEqualityComparer::get_Default()) << "one shared instance";
    EXPECT_TRUE(comparer->Equals(-3, -3));
    EXPECT_FALSE(comparer->Equals(0, 1));
    // The hash is the number itself, sign included.
    EXPECT_EQ(comparer->GetHashCode(-42), -42);
}
} // namespace RelayTests
