// The homing mover and the link relay on managed game objects: the run time with the
// engine's and the game's classes, the binding bodies and a Lua VM with the markup handlers.
#include <gtest/gtest.h>

#include <gc/gc_allocator.h>

#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "game/ui-glue/markup/engine/HomingMover.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace HomingMoverTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Raised by HomingEndCounter and zeroed in the fixture's SetUp, so a test reads only the messages
// of its own flight.
int g_EndMessages = 0;

// A child that counts the end messages it receives.
struct HomingEndCounter : MovraEngine::MovraBehaviour
{
    void OnHomingEnded() { ++g_EndMessages; }
};
// The message method is registered by the name "OnHomingEnded". The class is declared in Game.dll,
// one of the two assemblies the environment below hands to the script manager.
tressel::ClassDef<HomingEndCounter, MovraEngine::MovraBehaviour> s_HomingEndCounter(
    "Game.dll", "Game", "HomingEndCounter",
    [](tressel::ClassBuilder<HomingEndCounter>& c) { c.Method<&HomingEndCounter::OnHomingEnded>("OnHomingEnded"); });

// The fixture doesn't reset this one. A test that uses CountedMover must zero it first, because
// Step decides from this count when the flight ends.
int g_OverriddenSteps = 0;

// A mover whose step overrides the base's: it stays put and ends the flight on its third step.
struct CountedMover : Game::HomingMover
{
    bool Step(float)
    {
        // Calls 1 and 2 return true (1 < 3, 2 < 3) and call 3 returns false, which ends the
        // flight. Later calls go on returning false.
        ++g_OverriddenSteps;
        return g_OverriddenSteps < 3;
    }
};
// Step is registered with Virtual, not Method, so a lookup that starts from the base's Step finds
// this body for a CountedMover.
tressel::ClassDef<CountedMover, Game::HomingMover> s_CountedMover(
    "Game.dll", "Game", "CountedMover",
    [](tressel::ClassBuilder<CountedMover>& c) { c.Virtual<&CountedMover::Step>("Step"); });

std::vector<std::string> g_HomingLogs;
// The message is copied into a std::string, so the list doesn't depend on the caller's buffer
// after the call.
void CaptureHomingLog(const char* message, const char*, int) { g_HomingLogs.push_back(message); }
int QuietHomingConsole(int, const char*, va_list) { return 0; }

// Runs once, before the first test, and everything it sets up is shared by all of them. Classes
// and bindings are registered first, then the scripting runtime starts, and the manager objects
// are produced last.
class HomingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        // The maths value types register from a library nothing here references by symbol.
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        Game::RegisterMarkupEngineLuaBindings();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The assembly names are filled in before OnAfterLoad runs on the manager.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // The time manager gets its default values before it goes into the manager table, so
        // nothing can fetch it from there half set up.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new HomingEnvironment);

float Distance(Vector3 a, Vector3 b) { return Vector3::Magnitude(Vector3(a.x - b.x, a.y - b.y, a.z - b.z)); }

// Each test gets a new Lua VM and an empty log. Objects created through Make are recorded and
// destroyed at the end, so tests should create theirs that way.
class HomingMoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_EndMessages = 0;
        g_HomingLogs.clear();
        SetScriptLogHandler(&CaptureHomingLog, true);
        SetConsoleOutputHook(&QuietHomingConsole);
        // The VM must be in the holder before the next two lines, since both reach it through the
        // holder, the second by way of L().
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        Game::MarkupLua::Register(L());
    }
    void TearDown() override
    {
        // The VM goes first, while the objects that were pushed into it still exist.
        Game::LuaVmHolder::Reset();
        // Newest first, so a child made after its parent is destroyed before it. The op_Implicit
        // check skips objects a test has already destroyed itself, such as the target in the
        // destroyed-target test.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (MovraEngine::Object::op_Implicit(*it))
                MovraEngine::Object::DestroyImmediate(*it);
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
    }
    // Usable only between SetUp and TearDown, while the holder has a VM.
    lua_State* L() const { return Game::LuaVmHolder::Get()->L; }
    // Runs a chunk and answers its first result as text. Failures come back as text too, "(load
    // error)" or "(error) " plus the message, so a test can search them. A call whose result goes
    // unchecked hides a failed chunk.
    std::string Eval(const std::string& chunk)
    {
        int top = lua_gettop(L());
        std::string result = "(load error)";
        if (luaL_loadstring(L(), chunk.c_str()) == 0)
        {
            // One result is requested, so a chunk that returns nothing yields nil. lua_tostring
            // gives null for that, which becomes "(nil)".
            if (lua_pcall(L(), 0, 1, 0) == 0)
                result = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "(nil)";
            else
                result = std::string("(error) ") + lua_tostring(L(), -1);
        }
        // Drops the result or error message, leaving the stack as high as it was before the call.
        lua_settop(L(), top);
        return result;
    }
    GameObject* Make(const char* name, Vector3 at, GameObject* parent = nullptr)
    {
        GameObject* object = GameObject::New(name);
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform(), false);
        // Set after the parenting, so attaching to a parent can't move the object away from the
        // requested place.
        object->get_transform()->set_position(at);
        made.push_back(object);
        return object;
    }
    // The class name is chosen by the caller and may be a base of the object's real class, as when
    // a CountedMover is pushed as "HomingMover".
    void Push(const char* global, tressel::Object* object, const char* className)
    {
        Game::LuaMarshal::PushManaged(L(), object, className);
        lua_setglobal(L(), global);
    }
    // Advances in steps of 1/30 s until the flight finishes and answers the number of frames. The
    // limit keeps a flight that never ends from hanging the test; the answer is then the limit
    // itself.
    int Fly(Game::HomingMover* mover, int limit = 1000)
    {
        int frames = 0;
        while (!mover->state.finished && frames < limit)
        {
            mover->Advance(1.0f / 30.0f);
            ++frames;
        }
        return frames;
    }
    // The collector doesn't scan ordinary heap memory. The traceable allocator makes it scan this
    // vector's storage, so objects referenced only from here stay alive until TearDown.
    std::vector<GameObject*, traceable_allocator<GameObject*>> made;
};

TEST_F(HomingMoverTest, AFlightFromLuaEndsShortOfAFarTargetAndTellsTheChildren)
{
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    // The counter sits on a child and not on the mover's own object, so the count below shows that
    // the message travels down the hierarchy.
    Make("child", Vector3(0, 0, 0), pickup)->AddComponent<HomingEndCounter>();
    auto* mover = pickup->AddComponent<Game::HomingPickup>();
    GameObject* target = Make("target", Vector3(20, 0, 0));
    Push("mover", mover, "HomingPickup");
    Push("target", target, "GameObject");
    EXPECT_EQ(Eval("ended = {} HomingMover.Start(mover, {x=0,y=1,z=0}, target, 3, 4, 0.2, "
                   "function(o, still) ended[#ended + 1] = type(o) .. ' ' .. tostring(still) end) return 'ok'"),
              "ok");
    // 120 frames of 1/30 s are 4 s. At 3 units per second that covers 12 of the 20 units, so 8
    // remain. The tolerance of 0.11 on the next line allows for one frame's travel of 0.1.
    EXPECT_NEAR(Fly(mover), 120, 1);
    EXPECT_NEAR(Distance(pickup->get_transform()->get_position(), Vector3(20, 0, 0)), 8.0f, 0.11f);
    EXPECT_EQ(g_EndMessages, 1);
    // The joined list would contain a comma if the callback had run twice, so this also checks
    // that it ran once. The flag is true here because the flight ended short of the target.
    EXPECT_EQ(Eval("return table.concat(ended, ',')"), "userdata true");
    // The mover faces the target.
    Vector3 forward = pickup->get_transform()->get_forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
}

TEST_F(HomingMoverTest, ANearPointEndsTheFirstFrameAsArrived)
{
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    auto* mover = pickup->AddComponent<Game::HomingMover>();
    Push("mover", mover, "HomingMover");
    // The target is a plain vector table this time. It is 0.1 away, already within the 0.2 passed
    // as the last number, so one frame is enough and the flag is false.
    Eval("ended = {} HomingMover.Start(mover, {x=0,y=0,z=0}, {x=0.1,y=0,z=0}, 3, 4, 0.2, "
         "function(o, still) ended[#ended + 1] = tostring(still) end)");
    EXPECT_EQ(Fly(mover), 1);
    EXPECT_EQ(Eval("return table.concat(ended, ',')"), "false");
}

TEST_F(HomingMoverTest, ADestroyedTargetLeavesTheMoverFlyingToItsLastPosition)
{
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    auto* mover = pickup->AddComponent<Game::HomingMover>();
    GameObject* target = Make("target", Vector3(0, 0, 2));
    // Started directly from C++ with NoRef, so no Lua callback is involved.
    mover->StartTowardsObject(target->get_transform(), Game::LuaRefs::NoRef, Vector3f(0, 0, 0), 3, 4, 0.2f);
    mover->Advance(0.1f);
    // One frame has run with the target alive. From here on the mover has only the position it
    // remembered.
    MovraEngine::Object::DestroyImmediate(target);
    Fly(mover);
    // The 0.3 allows for the arrival distance of 0.2 plus one frame's travel of 0.1.
    EXPECT_LT(Distance(pickup->get_transform()->get_position(), Vector3(0, 0, 2)), 0.3f);
    EXPECT_EQ(mover->GetTargetPosition().z, 2.0f);
}

TEST_F(HomingMoverTest, ARestartWithoutATargetDropsTheOldOneAndKeepsItsLastPosition)
{
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    auto* mover = pickup->AddComponent<Game::HomingMover>();
    GameObject* target = Make("target", Vector3(0, 0, 2));
    mover->StartTowardsObject(target->get_transform(), Game::LuaRefs::NoRef, Vector3f(0, 0, 0), 3, 4, 0.2f);
    mover->Advance(0.1f);
    mover->StartTowardsObject(nullptr, Game::LuaRefs::NoRef, Vector3f(0, 0, 0), 3, 4, 0.2f);
    EXPECT_EQ(mover->target, nullptr);
    // The log was cleared in SetUp, so exactly one message has been written in this test so far.
    EXPECT_EQ(g_HomingLogs.size(), 1u);
    // Moves the old target to z = 0. If the mover still followed it, the next check would read 0
    // and not the remembered 2.
    target->get_transform()->set_position(Vector3(5, 0, 0));
    EXPECT_EQ(mover->GetTargetPosition().z, 2.0f);
    EXPECT_FALSE(mover->state.finished);
}

TEST_F(HomingMoverTest, LuaStartRefusesABadCallbackOrTarget)
{
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    auto* mover = pickup->AddComponent<Game::HomingMover>();
    Push("mover", mover, "HomingMover");
    // Each of the three calls gets one bad argument and otherwise usable ones, so the message
    // found must be about that argument. Eval returns the raised error as text, which is what find
    // searches.
    EXPECT_NE(Eval("return HomingMover.Start(mover, {x=0,y=0,z=0}, {x=1,y=0,z=0}, 3, 4, 0.2, nil)")
                  .find("argument 7 must be the function"),
              std::string::npos);
    EXPECT_NE(Eval("return HomingMover.Start(mover, {x=0,y=0,z=0}, 'somewhere', 3, 4, 0.2, print)")
                  .find("argument 3 must be a vector or a game object"),
              std::string::npos);
    EXPECT_NE(Eval("return HomingMover.Start({}, {x=0,y=0,z=0}, {x=1,y=0,z=0}, 3, 4, 0.2, print)")
                  .find("argument 1 must be a homing mover"),
              std::string::npos);
    // All three refusals must come before the mover's state is touched.
    EXPECT_FALSE(mover->state.started);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(HomingMoverTest, APerFrameStepGoesToTheSubclassesOverride)
{
    g_OverriddenSteps = 0;
    GameObject* pickup = Make("pickup", Vector3(0, 0, 0));
    auto* mover = pickup->AddComponent<CountedMover>();
    // Pushed under the base class's name, so the override can be reached only through the object's
    // real class.
    Push("mover", mover, "HomingMover");
    Eval("ended = {} HomingMover.Start(mover, {x=0,y=0,z=0}, {x=20,y=0,z=0}, 3, 4, 0.2, "
         "function(o, still) ended[#ended + 1] = tostring(still) end)");
    EXPECT_EQ(Fly(mover), 3);
    EXPECT_EQ(g_OverriddenSteps, 3);
    // The base step never ran: the mover did not move, and it ended as arrived.
    EXPECT_EQ(Distance(pickup->get_transform()->get_position(), Vector3(0, 0, 0)), 0.0f);
    EXPECT_EQ(Eval("return table.concat(ended, ',')"), "false");
    // Called through the managed slot, the subclass answers too.
    tressel::MethodHandle step = tressel::FindMethod(tressel::ClassOf<Game::HomingMover>(), "Step", 1);
    // Asserted, not expected, because the handle is used on the next lines.
    ASSERT_TRUE(step);
    float dt = 0.1f;
    // The lookup starts from the base's method and picks the body by the mover's class. The bool
    // comes back boxed. This is the fourth call, and 4 < 3 is false.
    tressel::Object* result = tressel::Call(tressel::VirtualMethodFor(mover, step).method, mover, dt);
    EXPECT_FALSE(*static_cast<bool*>(tressel::Unbox(result)));
    EXPECT_EQ(g_OverriddenSteps, 4);
}

TEST_F(HomingMoverTest, TheLinkRelayHandsItsTextToTheClickHandler)
{
    GameObject* holder = Make("link", Vector3(0, 0, 0));
    auto* relay = holder->AddComponent<Game::UIMarkupLinkRelay>();
    relay->set_text(tressel::NewString("item|1001"));
    relay->Notify(); // no handlers: nothing happens
    Eval("clicks = {} MarkupText.SetHandlers({ OnLinkClick = function(self, object, text) "
         "clicks[#clicks + 1] = type(object) .. ' ' .. text end }, {})");
    relay->Notify();
    // A single entry shows that the first Notify, made before any handler was set, wasn't kept and
    // delivered later.
    EXPECT_EQ(Eval("return table.concat(clicks, ',')"), "userdata item|1001");
}
} // namespace HomingMoverTests
