// The game library's members over engine objects and the game's components, driven by one
// Lua case-table script per group on the widget suites' engine (a real Lua 5.1 state, real
// managed game objects, widgets and cameras), and the systems behind them: the ribbon's
// vertices, the cooldown sweep's pixels at half time and a texture with alpha read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "game/app/GameMain.h"
#include "game/app/services/AppServices.h"
#include "game/systems/input/TouchTracker.h"
#include "game/app/SceneUtilEngine.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaBinderLists.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/behaviours/RibbonMeshBuilder.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "game/systems/sequences/LuaSequenceNodes.h"
#include "game/systems/sequences/PathPlayer.h"
#include "game/systems/widgets/CooldownDisplay.h"
#include "game/systems/widgets/LeapMover.h"
#include "game/systems/widgets/UnitController.h"
#include "game/ui-glue/UiTemplateRegistry.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "game/ui-glue/services/ScreenCapturerBehaviour.h"
#include "game/ui-glue/services/ServiceLuaBindings.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace EngineMembersTests
{
using MovraEngine::GameObject;

// Needs a VM in the holder: SetUp puts one there for each test and TearDown takes it away, so the
// pointer must not be kept beyond a test.
lua_State* State() { return Game::LuaVmHolder::Get()->L; }

// Accepts a game object or one of its components, so a script can hand back what AddPanel or
// Camera returned as well as what NewObject returned. Other values raise a Lua error when they are
// not stored managed objects.
GameObject* ObjectAt(lua_State* L, int index)
{
    tressel::Object* object = nullptr;
    // The type is tested first, so the pointer is read from userdata only. luaL_error jumps out of
    // the function, and the lines below run only after a successful lookup.
    if (::lua_type(L, index) != LUA_TUSERDATA || !Game::LuaMarshal::TryGetObject(::lua_touserdata(L, index), object))
        luaL_error(L, "not a stored object");
    // A component is turned into the game object that carries it; anything else is taken to be a
    // game object already.
    if (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Component>()))
        return static_cast<MovraEngine::Component*>(object)->get_gameObject();
    return static_cast<GameObject*>(object);
}

int PushObject(lua_State* L, tressel::Object* object, const char* name)
{
    // The name given here is the Lua class the value is pushed as, so each helper passes the one
    // whose methods the scripts will call on it.
    return Game::LuaMarshal::PushManaged(L, object, name);
}

// Test.Object(name [, parent]) -> a new game object.
int NewObject(lua_State* L)
{
    // LUA_TNONE is -1 and LUA_TNIL is 0, so both a missing second argument and an explicit nil
    // give an object without a parent; a value of another type goes through ObjectAt and must be
    // an object.
    GameObject* parent = ::lua_gettop(L) >= 2 && ::lua_type(L, 2) > LUA_TNIL ? ObjectAt(L, 2) : nullptr;
    return PushObject(L, WidgetTests::MakeObject(::lua_tolstring(L, 1, nullptr), parent), "GameObject");
}

// Test.Widget(obj, depth): a texture widget on the object.
int AddWidget(lua_State* L)
{
    auto* widget = ObjectAt(L, 1)->AddComponent<XUI::UITexture>();
    widget->set_depth(static_cast<int32_t>(luaL_checkinteger(L, 2)));
    return 0;
}

// Looks the component up as UIWidget, not as the UITexture that AddWidget adds, so the depth is
// read through the general widget type. The object must already carry a widget.
int Depth(lua_State* L)
{
    ::lua_pushinteger(L, ObjectAt(L, 1)->GetComponent<XUI::UIWidget>()->get_depth());
    return 1;
}

int AddSprite(lua_State* L)
{
    ObjectAt(L, 1)->AddComponent<XUI::UISprite>();
    return 0;
}

// Test.Cooldown(obj) -> id, countdown style, tinted, has a callback (nil without one).
int Cooldown(lua_State* L)
{
    // Without a display the function returns no values, which a script sees as nil in its first
    // variable and can tell apart from a display whose id is 0. With one, the two pointers and
    // references are reduced to booleans, because a script cares whether they are set and not what
    // they hold.
    auto* display = ObjectAt(L, 1)->GetComponent<Game::CooldownDisplay>();
    if (display == nullptr)
        return 0;
    ::lua_pushinteger(L, display->cooldownId);
    ::lua_pushboolean(L, display->countdownStyle);
    ::lua_pushboolean(L, display->tintWidget != nullptr);
    ::lua_pushboolean(L, display->onFinishedRef != Game::CooldownDisplay::kNoRef);
    return 4;
}

int Refresh(lua_State* L)
{
    // Calls the display directly, so a script can change the clock and look at the result at once
    // without running a frame. The object must carry a CooldownDisplay.
    ObjectAt(L, 1)->GetComponent<Game::CooldownDisplay>()->Refresh();
    return 0;
}

// Test.Panel(obj) -> a started panel on the object.
int AddPanel(lua_State* L)
{
    auto* panel = ObjectAt(L, 1)->AddComponent<XUI::UIPanel>();
    // Start is called by hand, so the script receives a panel that has already been through it
    // instead of waiting for a frame to do so.
    panel->Start();
    return PushObject(L, panel, "UIPanel");
}

int Active(lua_State* L)
{
    ::lua_pushboolean(L, ObjectAt(L, 1)->get_activeSelf());
    return 1;
}

int SetActive(lua_State* L)
{
    ObjectAt(L, 1)->SetActive(::lua_toboolean(L, 2) != 0);
    return 0;
}

// Registry references in use (integer keys of the registry's array part and hash).
int Refs(lua_State* L)
{
    // Comparing the count before and after a call shows whether a function reference was kept or
    // released in between. String keys in the registry belong to other uses and are left out by
    // the key test.
    int n = 0;
    ::lua_pushnil(L);
    // lua_next takes the key off the stack and pushes the next key with its value. Popping the
    // value alone leaves the key for the following turn; popping both would break the walk. The
    // last call pushes nothing, so the stack ends as it began.
    while (::lua_next(L, LUA_REGISTRYINDEX) != 0)
    {
        // Freed references stay as keys holding the free list's numbers.
        if (::lua_type(L, -2) == LUA_TNUMBER && ::lua_type(L, -1) != LUA_TNUMBER)
            ++n;
        ::lua_pop(L, 1);
    }
    ::lua_pushinteger(L, n);
    return 1;
}

int Camera(lua_State* L)
{
    // The engine camera goes on before the UICamera, so it is already on the object when the UI
    // component is added. The script gets the UICamera, which is what Pinch expects back.
    GameObject* go = WidgetTests::MakeObject("PinchCamera");
    go->AddComponent<MovraEngine::Camera>();
    return PushObject(L, go->AddComponent<XUI::UICamera>(), "UICamera");
}

// Test.Pinch(camera, change): one pinch step as the camera's update reports it.
int Pinch(lua_State* L)
{
    // Unlike most helpers this one needs the component itself and not its game object, so it reads
    // the stored object directly. The script must pass the value that Camera returned.
    tressel::Object* object = nullptr;
    Game::LuaMarshal::TryGetObject(::lua_touserdata(L, 1), object);
    auto* camera = static_cast<XUI::UICamera*>(object);
    // The active camera is set around the callback only, so that the handler can tell which camera
    // reported the pinch, and is cleared afterwards so that no later code sees it as active.
    XUI::UICamera::activeCamera = camera;
    // A camera without a handler is a valid case: nothing is called and the flag is still
    // returned.
    if (camera->onPinch != nullptr)
        camera->onPinch(static_cast<float>(luaL_checknumber(L, 2)));
    XUI::UICamera::activeCamera = nullptr;
    ::lua_pushboolean(L, camera->pinchEnabled);
    // The flag is read after the callback has run, so a handler that switches pinching on or off
    // is already reflected in the result.
    return 1;
}

int ConsoleCount(lua_State* L)
{
    ::lua_pushinteger(L, WidgetTests::ConsoleCount(::lua_tolstring(L, 1, nullptr)));
    return 1;
}

// GetComponents is a template and needs its type at compile time, so the names are mapped by hand.
// A name that is not in the chain counts as 0, the same answer as for an object without the
// component; a new type needs its own branch here.
int Components(lua_State* L)
{
    GameObject* go = ObjectAt(L, 1);
    const std::string name = ::lua_tolstring(L, 2, nullptr);
    int n = 0;
    if (name == "ValueBehaviourA")
        n = static_cast<int>(tressel::ArrayLength(go->GetComponents<Game::ValueBehaviourA>()));
    else if (name == "MarkerBehaviour")
        n = static_cast<int>(tressel::ArrayLength(go->GetComponents<Game::MarkerBehaviour>()));
    else if (name == "QuadValueBehaviour")
        n = static_cast<int>(tressel::ArrayLength(go->GetComponents<Game::QuadValueBehaviour>()));
    ::lua_pushinteger(L, n);
    return 1;
}

// With several components of the type, this reads the one GetComponent finds; Components tells how
// many there are. The object must carry at least one.
int FirstValueA(lua_State* L)
{
    ::lua_pushnumber(L, ObjectAt(L, 1)->GetComponent<Game::ValueBehaviourA>()->value);
    return 1;
}

int Center(lua_State* L)
{
    ::lua_pushstring(L, Game::GameMain::instance->centerMessage.c_str());
    // The text comes from the GameMain that the fixture installed, so it starts afresh with each
    // test.
    return 1;
}

int Bytes(lua_State* L)
{
    // The length is taken from Lua and not from a terminating zero, so binary data such as the
    // result of Png passes through whole even with zero bytes in it.
    size_t n = 0;
    const char* data = luaL_checklstring(L, 1, &n);
    return PushObject(L, Game::ByteArrayHandle::FromData(data, static_cast<int32_t>(n)), "ByteArrayHandle");
}

// Test.Png(w, h) -> the bytes of a w x h PNG.
int Png(lua_State* L)
{
    auto* texture = WidgetTests::MakeTexture(static_cast<int>(luaL_checkinteger(L, 1)),
                                             static_cast<int>(luaL_checkinteger(L, 2)));
    tressel::ArrayOf<uint8_t>* png = texture->EncodeToPNG();
    ::lua_pushlstring(L, reinterpret_cast<const char*>(png->Items()), tressel::ArrayLength(png));
    // Pushed with its explicit length, since PNG data contains zero bytes and a plain string push
    // would stop at the first one. The result is an ordinary Lua string that can go straight into
    // Bytes.
    return 1;
}

int TexturePixel(lua_State* L)
{
    tressel::Object* object = nullptr;
    Game::LuaMarshal::TryGetObject(::lua_touserdata(L, 1), object);
    auto* texture = static_cast<MovraEngine::Texture2D*>(object);
    // The index counts from 0 over the flat pixel array, unlike Lua's own tables: for a 4 x 2
    // texture the valid values are 0 to 7.
    const MovraEngine::Color32 c = texture->GetPixels32()->Items()[luaL_checkinteger(L, 2)];
    ::lua_pushinteger(L, texture->get_width());
    ::lua_pushinteger(L, c.a);
    // Width and alpha come back together, so one call shows both that the image was decoded to the
    // right size and that the alpha was put in.
    return 2;
}

int MeshObject(lua_State* L)
{
    GameObject* go = WidgetTests::MakeObject(::lua_tolstring(L, 1, nullptr));
    // The filter starts without a mesh, which VertexCount reports as 0; a later count above 0
    // therefore means that a mesh was assigned in between.
    go->AddComponent<MovraEngine::MeshFilter>();
    return PushObject(L, go, "GameObject");
}

int VertexCount(lua_State* L)
{
    // A filter without a mesh is a normal state before anything is built, so it is checked for. A
    // missing filter is not: the object should come from MeshObject.
    auto* filter = ObjectAt(L, 1)->GetComponent<MovraEngine::MeshFilter>();
    ::lua_pushinteger(L, filter->get_sharedMesh() != nullptr ? filter->get_sharedMesh()->get_vertexCount() : 0);
    return 1;
}

int AddFollower(lua_State* L)
{
    ObjectAt(L, 1)->AddComponent<XUI::UIWorldFollower>();
    return 0;
}

// Test.ShowRef(obj) -> the follower's show-function reference (0: none).
int ShowRef(lua_State* L)
{
    ::lua_pushinteger(L, ObjectAt(L, 1)->GetComponent<XUI::UIWorldFollower>()->showFunctionRef);
    // Returns the raw registry reference, so a script can see whether the follower's function was
    // replaced or dropped as well as whether it is set.
    return 1;
}

int AddUnit(lua_State* L)
{
    ObjectAt(L, 1)->AddComponent<Game::UnitController>();
    return 0;
}

// Test.Template(key): a template whose label shows the spawned text, registered under key.
int Template(lua_State* L)
{
    // The label sits on a child object, so the code that fills in the text has to search below the
    // template's root to find it.
    GameObject* go = WidgetTests::MakeObject("Template");
    go->AddComponent<XUI::UiTemplate>();
    WidgetTests::MakeObject("Label", go)->AddComponent<XUI::UILabel>();
    ::lua_pushboolean(L, XUI::UiTemplateRegistry::Add(::lua_tolstring(L, 1, nullptr), go));
    // The script learns whether the registry took the template under this key. The registry is
    // shared by the whole process, which is why TearDown clears it.
    return 1;
}

// Test.Spawned(obj) -> the floating texts spawned on the unit.
int Spawned(lua_State* L)
{
    // A unit that never had a text shown may have no spawner yet, so a missing one counts as 0
    // spawned texts and not as an error.
    auto* spawner = ObjectAt(L, 1)->GetComponent<Game::FloatingTextSpawner>();
    ::lua_pushinteger(L, spawner != nullptr ? spawner->spawned : 0);
    return 1;
}

// Gives each test a Lua state and a GameMain of its own on top of the widget suites' engine. The
// state that is shared by the process, such as the clock, the template registry and the floating
// text switch, is put back in SetUp or TearDown so that the order of the tests does not matter.
class EngineMembersTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string error;
        // A failed assertion leaves SetUp here and the test body is skipped, but TearDown still
        // runs, so what it does has to cope with a set-up that stopped at this point.
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        // Both registrations come before the library is registered in the state below. Together
        // they supply the GameLib bodies, and EveryGameLibMemberHasItsBody fails if either is left
        // out.
        Game::RegisterGameLibMembers();
        Game::RegisterEngineGameLibMembers();
        // From here on State() works; the calls below that use it depend on this line having run.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        Game::LuaGameLib::Register(State());
        Game::MarkupLua::Register(State());
        // The fixture owns the object and the static instance only points at it, so the pointer
        // has to be cleared before the object goes, as TearDown does.
        m_Main = std::make_unique<Game::GameMain>();
        Game::GameMain::instance = m_Main.get();
        // The clock belongs to the frame services, which outlive the test, so cooldowns left by an
        // earlier test are dropped here.
        Game::FrameServices::get_Instance().Clock().Reset();
        InstallTestTable();
    }
    void TearDown() override
    {
        Game::GameLibEngineMembers::ResetForTests();
        XUI::UiTemplateRegistry::Clear();
        // A script may switch floating texts off through GameLib. The flag is static and would
        // otherwise carry over to the next test.
        Game::UnitController::floatingTextEnabled = true;
        // The Lua state closes while GameMain is still installed, so anything that runs as the
        // state goes down still finds an instance. The pointer is then cleared, and only after
        // that is the object freed.
        Game::LuaVmHolder::Reset();
        Game::GameMain::instance = nullptr;
        m_Main.reset();
        WidgetTest::TearDown();
    }
    void InstallTestTable()
    {
        // The row of null pointers ends the table: luaL_register walks it until it meets a null
        // name, so new helpers go in before that row.
        static const luaL_Reg kTest[] = {
            {"Object", &NewObject},     {"Widget", &AddWidget},       {"Depth", &Depth},
            {"Sprite", &AddSprite},     {"Cooldown", &Cooldown},      {"Refresh", &Refresh},
            {"Active", &Active},        {"SetActive", &SetActive},    {"Refs", &Refs},
            {"Camera", &Camera},        {"Pinch", &Pinch},            {"ConsoleCount", &ConsoleCount},
            {"Components", &Components}, {"FirstValueA", &FirstValueA}, {"Center", &Center},
            {"Bytes", &Bytes},          {"Png", &Png},                {"TexturePixel", &TexturePixel},
            {"MeshObject", &MeshObject}, {"VertexCount", &VertexCount}, {"AddUnit", &AddUnit},
            {"Template", &Template},    {"Spawned", &Spawned},        {"Follower", &AddFollower},
            {"ShowRef", &ShowRef},      {"Panel", &AddPanel},         {nullptr, nullptr}};
        // Makes the global table Test and leaves it on the stack, hence the pop that follows.
        luaL_register(State(), "Test", kTest);
        ::lua_pop(State(), 1);
    }
    // Runs the shared harness and the group's script; every recorded failure fails the test.
    void RunScript(const std::string& name)
    {
        lua_State* L = State();
        const std::string dir = std::string(MOVRA_SOURCE_DIR) + "/tests/game/lua/members";
        // The three chunks run in this order in one state and share its globals: the common
        // harness first, then the rows helper of this directory, then the group's own cases, which
        // can use what the first two defined.
        for (const std::string& file : {dir + "/scripts/harness.lua", dir + "/engine/scripts/rows.lua",
                                        dir + "/engine/scripts/" + name})
        {
            // A file that is missing or does not parse ends RunScript here with Lua's message. The
            // assertion returns from this function only, not from the test that called it.
            ASSERT_EQ(luaL_loadfile(L, file.c_str()), 0) << lua_tostring(L, -1);
            if (lua_pcall(L, 0, 0, 0) != 0)
            {
                // An error that escapes a chunk ends the run, as the later chunks and the failure
                // list may depend on what it did not finish. The stack is emptied so that the
                // message is not left behind.
                ADD_FAILURE() << file << ": " << lua_tostring(L, -1);
                lua_settop(L, 0);
                return;
            }
        }
        // The scripts collect failed cases in the global table Failures instead of raising, so one
        // run reports all the failed rows and not just the first.
        lua_getglobal(L, "Failures");
        const int n = static_cast<int>(lua_objlen(L, -1));
        // Lua arrays start at 1, so the loop runs from 1 up to and including the length.
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            ADD_FAILURE() << name << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // Catches a chunk or helper that leaves values on the stack, which would shift the indices
        // of whatever uses the state next.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    std::unique_ptr<Game::GameMain> m_Main;
};

// The player's two registrations leave no member of GameLib without its body.
TEST_F(EngineMembersTest, EveryGameLibMemberHasItsBody)
{
    // Uses EXPECT in the loop, so one run names every member without a body.
    for (int i = 0; i < Game::LuaGameLib::kMemberCount; ++i)
        EXPECT_TRUE(Game::LuaGameLib::IsImplemented(i)) << "GameLib." << Game::LuaGameLib::MemberName(i);
}

TEST_F(EngineMembersTest, WidgetMembersFollowTheirCaseTable) { RunScript("widgets.lua"); }

// A destroyed engine object is nil to the bound members: refused as a receiver.
TEST_F(EngineMembersTest, BoundMembersSeeDestroyedEngineObjectsAsNil)
{
    lua_State* L = State();
    MovraEngine::GameObject* doomed = WidgetTests::MakeObject("Doomed");
    // The userdata stays in a Lua global after the engine object is destroyed, which is how a
    // script comes to hold a dead object.
    Game::LuaMarshal::PushManaged(L, doomed, "GameObject");
    lua_setglobal(L, "doomed");
    auto eval = [&](const char* chunk)
    {
        // Gives a question mark when the chunk fails or returns something that is not a string, so
        // a Lua error cannot pass for an expected name. This is why the chunks below wrap their
        // results in tostring.
        std::string text = luaL_dostring(L, chunk) == 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return text;
    };
    EXPECT_EQ(eval("return GameObject.get_name(doomed)"), "Doomed");
    MovraEngine::Object::DestroyImmediate(doomed);
    // pcall turns the refusal into a value, and the error text is checked for the marshaller's own
    // message. Another failure, such as a missing function, would therefore not satisfy the test.
    const std::string error = eval("local ok, e = pcall(GameObject.get_name, doomed) return tostring(e)");
    EXPECT_NE(error.find(Game::LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    // The lookup by name must not bring the destroyed object back either.
    EXPECT_EQ(eval("return tostring(GameObject.Find('Doomed'))"), "nil");
}

TEST_F(EngineMembersTest, EngineMembersFollowTheirCaseTable) { RunScript("engine.lua"); }

TEST_F(EngineMembersTest, MarkupLibFollowsItsCaseTable) { RunScript("markup.lua"); }

TEST_F(EngineMembersTest, AnimationEventsFollowTheirCaseTable) { RunScript("animation.lua"); }

TEST_F(EngineMembersTest, BoundValueTypesAndListsFollowTheirCaseTable) { RunScript("values.lua"); }

TEST_F(EngineMembersTest, BoundClassesMembersBeyondTheGameLibraryFollowTheirCaseTable) { RunScript("bound.lua"); }

// Wraps a list read as a Lua function, so that the error raised for a bad argument lands in the
// lua_pcall of the test below. Called directly from the test, the same error would have no
// protected call to catch it.
int ReadColourList(lua_State* L)
{
    Game::LuaBind::Arg<XUI::GrowList<MovraEngine::Color>*>::Read(L, 1);
    return 0;
}

// Lists of inline values cross item by item: vectors as tables, colours boxed.
TEST_F(EngineMembersTest, ListsOfValuesCrossAsArraysBothWays)
{
    using Game::LuaBind::Arg;
    using Game::LuaBind::Result;
    lua_State* L = State();
    auto* vectors = XUI::GrowList<MovraEngine::Vector3>::New();
    vectors->Add(MovraEngine::Vector3(1, 2, 3));
    vectors->Add(MovraEngine::Vector3(4, 5, 6));
    // After two items, a clear and one more, the count is 1 although the backing array has held
    // two. A push that went by the array's length instead of the count would give a table with too
    // many entries.
    vectors->Clear();
    vectors->Add(MovraEngine::Vector3(7, 8, 9));
    ASSERT_EQ(Result<XUI::GrowList<MovraEngine::Vector3>*>::Push(L, vectors), 1);
    ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
    EXPECT_EQ(lua_objlen(L, -1), 1u) << "only the items in use, not the stale slot";
    lua_rawgeti(L, -1, 1);
    lua_getfield(L, -1, "y");
    EXPECT_EQ(lua_tonumber(L, -1), 8);
    // Takes off the field and the element and leaves the list table on top, which the read back
    // below uses.
    lua_pop(L, 2);
    XUI::GrowList<MovraEngine::Vector3>* back = Arg<XUI::GrowList<MovraEngine::Vector3>*>::Read(L, -1);
    ASSERT_NE(back, nullptr);
    // Reading builds a list from the table's contents, so changes to one list do not reach the
    // other.
    EXPECT_NE(back, vectors) << "a new list";
    ASSERT_EQ(back->count, 1);
    EXPECT_EQ(back->items->Items()[0].z, 9);
    lua_pop(L, 1);

    auto* colours = XUI::GrowList<MovraEngine::Color>::New();
    colours->Add(MovraEngine::Color(0.25f, 0.5f, 0.75f, 1));
    colours->Add(MovraEngine::Color(1, 0, 0, 0.5f));
    Result<XUI::GrowList<MovraEngine::Color>*>::Push(L, colours);
    lua_setglobal(L, "colours");
    // Indices count from 1 in Lua, so this adds 0.5 from the first colour and 0.5 from the second.
    // The values are exact in binary, which allows the comparison with 1.0 without a tolerance.
    ASSERT_EQ(luaL_dostring(L, "return colours[1].g + colours[2].a, #colours"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -2), 1.0);
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_pop(L, 2);
    lua_getglobal(L, "colours");
    XUI::GrowList<MovraEngine::Color>* colourBack = Arg<XUI::GrowList<MovraEngine::Color>*>::Read(L, -1);
    ASSERT_EQ(colourBack->count, 2);
    // This is the second colour seen from C++: index 1 here is index 2 in the chunk above.
    EXPECT_EQ(colourBack->items->Items()[1].a, 0.5f);
    lua_pop(L, 1);

    // Empty and null lists, nil, and a value that is no array.
    Result<XUI::GrowList<MovraEngine::Vector3>*>::Push(L, XUI::GrowList<MovraEngine::Vector3>::New());
    EXPECT_EQ(lua_objlen(L, -1), 0u);
    lua_pop(L, 1);
    // An empty list and a null one stay distinct: the first becomes an empty table, the second
    // nil, and nil reads back as null.
    Result<XUI::GrowList<MovraEngine::Vector3>*>::Push(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(Arg<XUI::GrowList<MovraEngine::Vector3>*>::Read(L, -1), nullptr);
    lua_pop(L, 1);
    // The function goes on the stack first and its argument after it, as lua_pcall expects;
    // ManagedEntry makes the reader callable from Lua.
    lua_pushcfunction(L, &Game::ManagedEntry<&ReadColourList>);
    lua_pushnumber(L, 5);
    ASSERT_NE(lua_pcall(L, 1, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("invalid object"), std::string::npos);
    lua_pop(L, 1);
    lua_pushcfunction(L, &Game::ManagedEntry<&ReadColourList>);
    // luaL_dostring leaves the returned table on top of the function pushed above, so the table
    // becomes the one argument of the call that follows. It holds a vector where the reader wants
    // colours.
    ASSERT_EQ(luaL_dostring(L, "return {Vector3(1, 2, 3)}"), 0);
    EXPECT_NE(lua_pcall(L, 1, 0, 0), 0) << "an item of another kind";
    lua_settop(L, 0);
}

// Scripts start captures on the capture component; a name that is not a plain one never
// becomes a path (refused at once through the callback).
TEST_F(EngineMembersTest, ScriptsStartCapturesUnderPlainNamesOnly)
{
    const std::string root = ::testing::TempDir() + "movra-capture-lua";
    // Set before the script first touches the capture component, so that its directory is worked
    // out under this temporary root and not elsewhere.
    m_Main->dataRoot = root;
    Game::ScreenCapture::AddLuaBindings();
    // SetUp registered the classes before the capture bindings were added to the list, so the
    // registration has to run again for ScreenCapturer to exist in this state.
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = State();
    // The first name climbs out of the directory, so the call returns nil and reports id 3, false
    // and an empty path to the callback. The second contains a separator and has no callback, so
    // it returns false and adds nothing to the log. The third is plain and returns its path.
    ASSERT_EQ(luaL_dostring(L, R"(
        local log = {}
        local capturer = ScreenCapturer.instance
        local refused = capturer:Capture("../outside", 3, function(id, ok, path)
          log[#log + 1] = id .. " " .. tostring(ok) .. " [" .. path .. "]"
        end)
        local started = capturer:StartCapture("a/b", 4, nil, Rect(0, 0, 8, 8))
        local path = capturer:Capture("shot", 5, function() end)
        return tostring(refused), tostring(started), table.concat(log, ","), path
    )"), 0) << lua_tostring(L, -1);
    // The four results lie on the stack in the order they were returned: the first at -4, the path
    // at -1.
    EXPECT_STREQ(lua_tostring(L, -4), "nil");
    EXPECT_STREQ(lua_tostring(L, -3), "false");
    EXPECT_STREQ(lua_tostring(L, -2), "3 false []");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), Game::ScreenCapture::Get()->GetDirectory() + "/shot.jpg");
    // rfind with position 0 matches only at the start, so this tests that the directory begins
    // with the root and not merely contains it.
    EXPECT_EQ(Game::ScreenCapture::Get()->GetDirectory().rfind(root, 0), 0u) << "under the data root";
    lua_settop(L, 0);
}

// The capture component is the UI root's: added there when missing, enabled when it is there.
TEST_F(EngineMembersTest, TheCaptureComponentIsFoundOnTheUIRootAndEnabled)
{
    Game::ScreenCapture::AddLuaBindings();
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = State();
    // Asks for the Lua property anew on each call, since reading it is what finds, enables or adds
    // the component. An error, a value that is not an object or one that is no Behaviour gives
    // null.
    auto instance = [L]() -> MovraEngine::Behaviour* {
        tressel::Object* object = nullptr;
        if (luaL_dostring(L, "return ScreenCapturer.instance") != 0 ||
            !Game::LuaMarshal::TryGetObject(::lua_touserdata(L, -1), object) ||
            !tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Behaviour>()))
            object = nullptr;
        lua_settop(L, 0);
        return static_cast<MovraEngine::Behaviour*>(object);
    };
    MovraEngine::Behaviour* first = instance();
    ASSERT_NE(first, nullptr);
    GameObject* root = XUI::UICameraRig::get_RootObject();
    EXPECT_EQ(first->get_gameObject(), root);
    first->set_enabled(false);
    // The same pointer shows that the disabled component was reused and that no second one was put
    // beside it.
    EXPECT_EQ(instance(), first);
    EXPECT_TRUE(first->get_enabled()) << "a disabled component is enabled again";
    // Destroys the component but not the root object, so the next read has to add a component to
    // the same root.
    MovraEngine::Object::DestroyImmediate(first);
    MovraEngine::Behaviour* second = instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->get_gameObject(), root) << "a missing component is added to the root";
    EXPECT_TRUE(second->get_enabled());
}

// The service object is an engine game object of its fixed name with its agent, made once.
TEST_F(EngineMembersTest, TheServiceObjectIsOneEngineGameObjectWithItsAgent)
{
    // Drops what an earlier test may have left, so the object found below is the one made by these
    // two calls.
    Game::ServiceObject::ResetForTests();
    lua_State* L = State();
    ASSERT_EQ(luaL_dostring(L, "GameLib.EnsureServiceObjectA() GameLib.EnsureServiceObjectB()"), 0)
        << lua_tostring(L, -1);
    tressel::String* name = tressel::NewString(Game::ServiceObject::kObjectName);
    GameObject* found = GameObject::Find(name);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(Game::ObjectAgent::Get(found), nullptr);
    // With the found object renamed, a second object of the fixed name would be the one the lookup
    // returns. Finding none proves that both calls shared a single object.
    found->set_name(tressel::NewString("renamed"));
    EXPECT_EQ(GameObject::Find(name), nullptr) << "the second call made no other object";
    // The service forgets the object before it is destroyed, so it does not keep hold of a dead
    // one.
    Game::ServiceObject::ResetForTests();
    MovraEngine::Object::DestroyImmediate(found);
}

// The sequence setters and the path player as the scripts reach them.
TEST_F(EngineMembersTest, ScriptsReachTheSequenceSettersAndThePathPlayer)
{
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = State();
    // The script plays a path that exists, then one that does not, then passes a number as the
    // callback. The last two must leave the state of the first untouched, which the checks on the
    // player rely on.
    ASSERT_EQ(luaL_dostring(L, R"(
        local seq = Test.Object("Seq")
        local timeout = GameObject.AddComponent(Test.Object("Timeout", seq), "Game.LuaTimeoutNode")
        LuaTimeoutNode.SetTimeout(timeout, 3.5)
        local members = Test.Object("Members")
        GameObject.AddComponent(Test.Object("A", members), "Game.LuaCountdownNode")
        local group = GameObject.AddComponent(Test.Object("Group", seq), "Game.LuaGroupNode")
        LuaGroupNode.SetGroup(group, members)
        local root = Test.Object("Root")
        local line = Test.Object("Line", Test.Object("Paths", root))
        GameObject.AddComponent(line, "Game.PathComponent")
        Test.Object("P1", line)
        local player = PathPlayer.AddTo(GameObject.get_transform(Test.Object("Player")))
        PathPlayer.SetRoot(player, GameObject.get_transform(root))
        PathPlayer.Play(player, "Paths/Line", function(name) end)
        PathPlayer.Play(player, "Paths/Nowhere", nil)
        local refused = pcall(PathPlayer.Play, player, "Paths/Line", 5)
        return timeout, group, player, refused
    )"), 0) << lua_tostring(L, -1);
    // The script returns components, which ObjectAt resolves to their game objects; the typed
    // lookup then finds the node on the object. The results run from the timeout at -4 to the
    // refusal flag at -1.
    auto* timeout = static_cast<Game::LuaTimeoutNode*>(ObjectAt(L, -4)->GetComponent<Game::LuaTimeoutNode>());
    auto* group = ObjectAt(L, -3)->GetComponent<Game::LuaGroupNode>();
    auto* player = ObjectAt(L, -2)->GetComponent<Game::PathPlayer>();
    ASSERT_NE(timeout, nullptr);
    EXPECT_FLOAT_EQ(timeout->timeout, 3.5f);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->children, nullptr);
    // The group was pointed at the object Members, which has one child carrying a countdown node,
    // so it collects one child and not the Members object itself.
    EXPECT_EQ(tressel::ArrayLength(group->children), 1u);
    ASSERT_NE(player, nullptr);
    // Neither the failed lookup with a nil callback nor the refused number may release the
    // function given with the path that was found.
    EXPECT_NE(player->callbackRef, Game::PathPlayer::kNoRef) << "the first call's function is kept";
    ASSERT_NE(player->follower, nullptr);
    // The name is still that of the path that plays, as the unknown path did not replace it.
    EXPECT_EQ(tressel::StringToUtf8(player->pathName), "Paths/Line");
    EXPECT_FALSE(lua_toboolean(L, -1)) << "a callback that is not a function is refused";
    EXPECT_EQ(WidgetTests::ConsoleCount("PathPlayer: no path Paths/Nowhere"), 1);
    lua_settop(L, 0);
}

TEST_F(EngineMembersTest, ScriptsSetTheOrbitCamerasSettingsAndTargetThroughItsStaticProperties)
{
    Game::OrbitCamera& camera = Game::FrameServices::get_Instance().camera;
    // A copy by value, while camera above is a reference to the shared instance. It is written
    // back at the end so that other tests see the settings they started with.
    const Game::OrbitCamera saved = camera;
    lua_State* L = State();
    // The first read comes before any target is set, so it has to fall back on the object named
    // Hero. The refused call comes last and hands over a string, and the target is read again
    // after it, so it must still be Other.
    ASSERT_EQ(luaL_dostring(L, R"(
        Test.Object("Hero")
        local found = OrbitCamera.get_Target()
        OrbitCamera.set_SnapAlways(false)
        OrbitCamera.set_DefaultDistance(7.5)
        OrbitCamera.set_FocusHeight(2)
        OrbitCamera.set_DefaultHeight(0.5)
        OrbitCamera.set_Locked(true)
        OrbitCamera.set_Target(Test.Object("Other"))
        local refused = pcall(OrbitCamera.set_Target, "Hero")
        return found and Object.get_name(found), Object.get_name(OrbitCamera.get_Target()),
          OrbitCamera.get_SnapAlways(), OrbitCamera.get_DefaultDistance(), OrbitCamera.get_FocusHeight(),
          OrbitCamera.get_DefaultHeight(), OrbitCamera.get_Locked(), refused
    )"), 0) << lua_tostring(L, -1);
    // Eight results come back, the first at -8 and the refusal flag at -1; the getters stand
    // between them in the order of the return statement.
    EXPECT_STREQ(lua_tostring(L, -8), "Hero") << "without a target the player's character is looked up";
    EXPECT_STREQ(lua_tostring(L, -7), "Other");
    EXPECT_FALSE(lua_toboolean(L, -6));
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -5)), 7.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -4)), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -3)), 0.5f);
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_FALSE(lua_toboolean(L, -1)) << "a target that is no game object is refused";
    lua_settop(L, 0);
    // The settings live on the instance the frame services hold.
    EXPECT_FALSE(camera.snapAlways);
    EXPECT_FLOAT_EQ(camera.defaultDistance, 7.5f);
    EXPECT_FLOAT_EQ(camera.focusHeight, 2.0f);
    EXPECT_FLOAT_EQ(camera.defaultHeight, 0.5f);
    EXPECT_TRUE(camera.locked);
    camera = saved;
    // The target is cleared through its own static call after the settings are back, so that the
    // camera does not keep pointing at an object of this test.
    Game::OrbitCamera::SetTarget(nullptr);
}

TEST_F(EngineMembersTest, NoMemberOfTheseGroupsIsStillPending)
{
    for (const char* name :
         {"GetMaxWidgetDepth", "ShiftWidgetDepth", "AttachCooldownSprite", "AttachCooldownSpriteWithCallback",
          "JumpTo", "SetHudCallback", "ShowFloatingText", "SetFloatingTextEnabled", "AttachFixedComponent",
          "SpawnPooledUi", "RegisterUiTemplate", "SetPathPoints", "CombineMeshes", "LoadTextureWithAlpha",
          "SetTerrainPixelError", "GetObjectPosition", "RequestFontCharacters", "AddValueBehaviourA",
          "AddValueBehaviourB", "SetQuadValue", "SetQuadValueIfPresent", "GetQuadValue", "CacheAsset",
          "RemoveCachedAsset", "ExpireCachedAssets", "ClearCachedAssets", "GetCachedAssetCount",
          "SetCachedAssetLimit", "SetCachedAssetKeepTime", "SetCenterMessage", "SetPinchNotify", "PlaySound",
          "IsSoundGroupMuted", "SetSoundGroupMuted", "SetSoundGroupMaxCount"})
    {
        lua_State* L = State();
        // Each member is called without arguments, so many of them are expected to raise an error
        // about what is missing. That is fine here: the test looks only for the text that marks a
        // member without a body.
        const std::string chunk = std::string("return GameLib.") + name + "()";
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        {
            EXPECT_EQ(std::string(::lua_tolstring(L, -1, nullptr)).find("not available"), std::string::npos) << name;
        }
        // A call that succeeds may return any number of values, since LUA_MULTRET keeps them all;
        // clearing the stack drops these as well as error messages.
        lua_settop(L, 0);
    }
}

// The closed band: two vertices per point (1 below, 2 above), u = 0.2 per unit of ground
// length, the last quad back to the first point.
TEST(RibbonMeshBuilderTest, BandsFollowThePathAndClose)
{
    using MovraEngine::Vector3;
    // One case of the table: the path, the expected u of each vertex, and the six indices of the
    // closing quad. The sizes and the first quad follow from the number of points and are checked
    // by the same code for all rows.
    struct Row
    {
        std::vector<Vector3> points;
        std::vector<float> us;
        std::vector<int32_t> lastSix;
    };
    // In the first row the ground length is that of (3, 4), which is 5, and 5 x 0.2 gives u = 1.
    // In the second, both segments measure 5 on the ground despite their heights, so u runs 0, 1,
    // 2.
    const Row rows[] = {
        // Two points: the segment and the closing one back over the same line.
        {{Vector3(0, 0, 0), Vector3(3, 0, 4)}, {0, 0, 1, 1}, {2, 3, 0, 3, 1, 0}},
        // Heights kept per point; the climb does not count towards u.
        {{Vector3(0, 0, 0), Vector3(5, 10, 0), Vector3(5, -2, 5)}, {0, 0, 1, 1, 2, 2}, {4, 5, 0, 5, 1, 0}},
    };
    for (const Row& row : rows)
    {
        const auto band = Game::RibbonMeshBuilder::MakeBand(row.points);
        ASSERT_EQ(band.vertices.size(), 2 * row.points.size());
        // Each point starts one quad of two triangles, the last point's quad being the closing
        // one, so n points give 6n indices: 12 for two points, 18 for three.
        ASSERT_EQ(band.triangles.size(), 6 * row.points.size());
        for (size_t i = 0; i < row.points.size(); ++i)
        {
            EXPECT_FLOAT_EQ(band.vertices[2 * i].y, row.points[i].y - 1.0f);
            EXPECT_FLOAT_EQ(band.vertices[2 * i + 1].y, row.points[i].y + 2.0f);
            EXPECT_FLOAT_EQ(band.vertices[2 * i].x, row.points[i].x);
            EXPECT_FLOAT_EQ(band.uvs[2 * i].y, 0.0f);
            EXPECT_FLOAT_EQ(band.uvs[2 * i + 1].y, 1.0f);
        }
        for (size_t i = 0; i < row.us.size(); ++i)
            EXPECT_NEAR(band.uvs[i].x, row.us[i], 1e-5f) << i;
        // A quad joins the pair of one point to the pair of the next: 0 and 1 to 2 and 3 here. The
        // closing quad has the same pattern with 0 and 1 as its second pair, so for three points
        // it reads 4, 5, 0, 5, 1, 0.
        EXPECT_EQ(std::vector<int32_t>(band.triangles.begin(), band.triangles.begin() + 6),
                  (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
        EXPECT_EQ(std::vector<int32_t>(band.triangles.end() - 6, band.triangles.end()), row.lastSix);
    }
    // A single point has no segment to draw, so the result is empty and not a degenerate band.
    EXPECT_TRUE(Game::RibbonMeshBuilder::MakeBand({Vector3(1, 2, 3)}).vertices.empty());
}

// SetLightmaps reaches the scene's lightmap settings: each pair a record of the far texture
// as the lightmap and the near one as the indirect lightmap, none when near is far itself;
// nil clears them.
// Each poll of the touches tells the start behaviour whether a press is held; with none held
// after one was, the asset loader's special-load spell ends.
TEST_F(EngineMembersTest, TouchPollsTellTheStartBehaviourWhenThePressEnds)
{
    const Game::GestureWorld& world = Game::GetGestureWorld();
    ASSERT_TRUE(world.inputActivity);
    Game::GameMain main;
    Game::GameMain* saved = Game::GameMain::instance;
    // A GameMain of the test's own stands in for the fixture's. Only EXPECT checks lie between
    // here and the line that restores the pointer, so a failed check cannot leave it aimed at a
    // local object.
    Game::GameMain::instance = &main;
    // Pretends that the previous poll saw a press. The poll below finds no touch, so this is the
    // change from held to released that has to end the busy state as well.
    main.touchActive = true;
    Game::AssetLoader::specialLoadBusy = true;
    world.inputActivity();
    EXPECT_FALSE(main.touchActive);
    EXPECT_FALSE(Game::AssetLoader::specialLoadBusy);
    Game::GameMain::instance = saved;
}

TEST_F(EngineMembersTest, SetLightmapsSetsTheScenesLightmaps)
{
    // The scene manager table may have no lightmap settings in this engine set-up, so they are
    // created and entered once; a later run finds them there.
    if (GetLightmapSettings() == nullptr)
        SetManagerInTable(kLightmapSettings, ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(settings, nullptr);
    MovraEngine::Texture2D* far = WidgetTests::MakeTexture(4, 4);
    MovraEngine::Texture2D* near = WidgetTests::MakeTexture(4, 4);
    lua_State* L = State();
    auto setLightmaps = [&](std::vector<MovraEngine::Texture2D*> textures)
    {
        lua_getglobal(L, "GameLib");
        lua_getfield(L, -1, "SetLightmaps");
        lua_newtable(L);
        // Fills the table from index 1, as a Lua array needs; an array started at 0 would lose its
        // first texture.
        for (size_t i = 0; i < textures.size(); ++i)
        {
            Game::LuaMarshal::PushManaged(L, textures[i], "Texture2D");
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        const int status = lua_pcall(L, 1, 0, 0);
        // A message is on the stack only after a failure, so it is read only then. The settop that
        // follows also removes the GameLib table left below the call.
        EXPECT_EQ(status, 0) << (status != 0 ? lua_tostring(L, -1) : "");
        lua_settop(L, 0);
    };
    // Four textures make two records: far with near, then near with near. The second pair names
    // one texture twice, so its indirect lightmap stays empty and has the instance id 0.
    setLightmaps({far, near, near, near});
    ASSERT_EQ(settings->GetLightmaps().size(), 2u);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), far->GetInstanceID());
    EXPECT_EQ(settings->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID(), near->GetInstanceID());
    EXPECT_EQ(settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), near->GetInstanceID());
    EXPECT_EQ(settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), 0);
    // The lightmaps are cleared before the two textures are destroyed, so the settings do not go
    // on referring to them.
    ASSERT_EQ(luaL_dostring(L, "GameLib.SetLightmaps(nil)"), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(settings->GetLightmaps().empty());
    MovraEngine::Object::DestroyImmediate(far);
    MovraEngine::Object::DestroyImmediate(near);
}

// TrimDrawCallPool shortens the UI toolkit's pool of inactive draw calls.
TEST_F(EngineMembersTest, TrimDrawCallPoolShortensTheInactivePool)
{
    // Empties the pool first, as draw calls left by other tests would upset the exact counts
    // below.
    XUI::UIDrawCall::ReleaseInactive(0);
    std::vector<XUI::UIDrawCall*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(XUI::UIDrawCall::Create(tressel::NewString("pooled")));
    for (XUI::UIDrawCall* drawCall : made)
        XUI::UIDrawCall::Destroy(drawCall);
    // Destroying a draw call puts it into the inactive list, so three created and destroyed give
    // three pooled ones.
    ASSERT_EQ(XUI::UIDrawCall::get_inactiveList()->count, 3);
    lua_State* L = State();
    ASSERT_EQ(luaL_dostring(L, "GameLib.TrimDrawCallPool(5)"), 0) << lua_tostring(L, -1);
    // A limit above the present size changes nothing: trimming to 5 leaves the 3.
    EXPECT_EQ(XUI::UIDrawCall::get_inactiveList()->count, 3);
    ASSERT_EQ(luaL_dostring(L, "GameLib.TrimDrawCallPool(1)"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(XUI::UIDrawCall::get_inactiveList()->count, 1);
    // The survivor is the draw call that was returned to the pool first, so trimming takes entries
    // from the other end of the list.
    EXPECT_EQ(XUI::UIDrawCall::get_inactiveList()->items->Items()[0], made[0]);
    ASSERT_EQ(luaL_dostring(L, "GameLib.TrimDrawCallPool(0)"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(XUI::UIDrawCall::get_inactiveList()->count, 0);
}

TEST_F(EngineMembersTest, ATextureWithAlphaReadsBackItsAlpha)
{
    // The source is opaque throughout, so an alpha other than 255 in the result can only come from
    // the separate array. Red grows with x and green with y, which would show a swapped or shifted
    // pixel.
    auto* source = WidgetTests::MakeTexture(4, 2, [](int x, int y)
                                            { return MovraEngine::Color(x / 3.0f, y, 0.5f, 1.0f); });
    tressel::ArrayOf<uint8_t>* png = source->EncodeToPNG();
    auto* alpha = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), 8);
    // Eight different values, one for each pixel of 4 x 2; the largest is 7 x 30 = 210 and still
    // fits a byte.
    for (int i = 0; i < 8; ++i)
        alpha->Items()[i] = static_cast<uint8_t>(i * 30);
    MovraEngine::Texture2D* texture = Game::SceneUtil::TextureWithAlpha(png, alpha);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 2);
    tressel::ArrayOf<MovraEngine::Color32>* pixels = texture->GetPixels32();
    tressel::ArrayOf<MovraEngine::Color32>* colours = source->GetPixels32();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(pixels->Items()[i].a, i * 30) << i;
        EXPECT_EQ(pixels->Items()[i].r, colours->Items()[i].r) << i;
        EXPECT_EQ(pixels->Items()[i].g, colours->Items()[i].g) << i;
    }
    // Seven bytes for eight pixels: a length that does not match the image gives null and not a
    // texture with some alpha missing.
    auto* shorter = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), 7);
    EXPECT_EQ(Game::SceneUtil::TextureWithAlpha(png, shorter), nullptr);
    EXPECT_EQ(Game::SceneUtil::TextureWithAlpha(alpha, alpha), nullptr); // not an image
    EXPECT_EQ(Game::SceneUtil::TextureWithAlpha(nullptr, alpha), nullptr);
    MovraEngine::Object::DestroyImmediate(texture);
    MovraEngine::Object::DestroyImmediate(source);
}

// Types by name: the game's own first, then the bare name, then by simple name in any assembly.
TEST_F(EngineMembersTest, TypesAreFoundByFullOrSimpleName)
{
    struct Case
    {
        const char* name;
        // The full name of the class that should be found. It differs from the name asked for
        // where the lookup has to go by the simple name.
        const char* fullName; // null: none
    };
    const Case cases[] = {
        {"QNET.Common.OctetsStream", "QNET.Common.OctetsStream"},
        {"MovraEngine.GameObject", "MovraEngine.GameObject"},
        {"OctetsStream", "QNET.Common.OctetsStream"},
        {"Texture2D", "MovraEngine.Texture2D"},
        {"NoSuchTypeAnywhere", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        // Neither an unknown name nor an empty one is an error; both give null, and callers have
        // to check for it.
        tressel::Class* klass = Game::SceneUtil::FindType(c.name);
        if (c.fullName == nullptr)
            EXPECT_EQ(klass, nullptr) << c.name;
        else
        {
            ASSERT_NE(klass, nullptr) << c.name;
            EXPECT_EQ(tressel::ClassFullName(klass), c.fullName) << c.name;
        }
    }
}

// Initial speed 10 over 4 units: the deceleration that stops at the target is -12.5; stepped at
// 30 frames a second the mover arrives, nearly at rest, within the 0.8 s the continuous motion
// takes, and then stays on the target.
TEST_F(EngineMembersTest, TheLeapMoverDeceleratesToRestAtItsTarget)
{
    GameObject* go = WidgetTests::MakeObject("Leaper");
    auto* mover = go->AddComponent<Game::LeapMover>();
    EXPECT_FLOAT_EQ(mover->initialSpeed, 10.0f);
    EXPECT_FLOAT_EQ(mover->distance, 4.0f);
    // Without an Animation the leap does not start.
    mover->StartLeap(tressel::NewString("leap"), 4.0f, 0.0f, 0.0f);
    // The transform being moved is set only when a leap starts, so its staying null shows that the
    // call had no effect.
    EXPECT_EQ(mover->moved, nullptr);
    // Sets by hand the state of a running leap, since this object has no Animation to start one
    // with. The fields must agree with each other: the target lies 4 units along x, the same
    // distance the deceleration is worked out for.
    mover->moved = go->get_transform();
    mover->target = MovraEngine::Vector3(4.0f, 0.0f, 0.0f);
    mover->speed = mover->initialSpeed;
    // Covering d while slowing evenly from v0 to rest takes 2d / v0, here 8 / 10 = 0.8 s. Dividing
    // the speed by the negative of that time gives 10 / -0.8 = -12.5.
    mover->deceleration = mover->initialSpeed / (-2.0f * 4.0f / mover->initialSpeed);
    EXPECT_FLOAT_EQ(mover->deceleration, -12.5f);
    int frames = 0;
    // The limit of 100 frames ends the loop if the mover never arrives; the frame checks below
    // then fail instead of the test hanging.
    while (std::fabs(go->get_transform()->get_position().x - 4.0f) > 1e-4f && frames < 100)
    {
        mover->Step(1.0f / 30.0f);
        ++frames;
    }
    // At 30 frames a second, 0.8 s is 24 frames. The lower bound keeps a mover that jumps to its
    // target from passing.
    EXPECT_LE(frames, 24) << "within 2 d / v0 = 0.8 s";
    EXPECT_GE(frames, 18);
    EXPECT_GT(mover->speed, 0.0f);
    // One frame takes off 12.5 / 30, about 0.42, so 2.5 leaves room for some six frames of
    // difference between the stepped motion and the continuous one.
    EXPECT_LT(mover->speed, 2.5f) << "nearly at rest";
    // A further step with speed left over must not carry the mover past the target.
    mover->Step(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(go->get_transform()->get_position().x, 4.0f);
}

// A child of `root` drawing a small band with `material`.
GameObject* MakeCombinePart(GameObject* root, MovraEngine::Material* material)
{
    GameObject* part = WidgetTests::MakeObject("Part", root);
    MovraEngine::Mesh* mesh = MovraEngine::Mesh::New();
    Game::RibbonMeshBuilder::Band band =
        Game::RibbonMeshBuilder::MakeBand({MovraEngine::Vector3(0, 0, 0), MovraEngine::Vector3(1, 0, 0)});
    // A band of two points has 4 vertices and 12 indices, which is where the array sizes here and
    // below come from; more points would need larger arrays.
    auto* vertices = tressel::NewArrayOf<MovraEngine::Vector3>(tressel::ClassOf<MovraEngine::Vector3>(), 4);
    auto* triangles = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 12);
    for (int i = 0; i < 4; ++i)
        vertices->Items()[i] = band.vertices[static_cast<size_t>(i)];
    for (int i = 0; i < 12; ++i)
        triangles->Items()[i] = band.triangles[static_cast<size_t>(i)];
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    part->AddComponent<MovraEngine::MeshFilter>()->set_sharedMesh(mesh);
    auto* renderer = static_cast<MovraEngine::Renderer*>(part->AddComponent(tressel::NewString("MeshRenderer")));
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    // The null check after it keeps the failure from turning into a crash.
    EXPECT_NE(renderer, nullptr);
    if (renderer != nullptr)
        renderer->set_sharedMaterial(material);
    return part;
}

// Each call makes a new material on the same shader, so two calls give materials that look alike
// but are different objects, which is what the test of material identity needs.
MovraEngine::Material* CombineMaterial()
{
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("XUI-Unlit-Transparent-Colored"));
    // Tested with op_Implicit and not against null, since a reference to a destroyed engine object
    // counts as missing although its pointer is not null. The shader is added from its file only
    // when the lookup finds none.
    if (!MovraEngine::Object::op_Implicit(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
    return MovraEngine::Material::New(shader);
}

// Two renderers of one material combine under a new object; a third whose material only shares
// the name stays where it was.
TEST_F(EngineMembersTest, CombineMeshesGroupsRenderersByMaterialIdentity)
{
    MovraEngine::Material* first = CombineMaterial();
    MovraEngine::Material* twin = CombineMaterial();
    first->set_name(tressel::NewString("Shared"));
    twin->set_name(tressel::NewString("Shared"));
    GameObject* root = WidgetTests::MakeObject("CombineRoot");
    std::vector<GameObject*> parts;
    for (MovraEngine::Material* material : {first, first, twin})
        parts.push_back(MakeCombinePart(root, material));
    // The result counts the groups that were combined. The two parts with the first material form
    // one; the twin is alone with its material and forms none.
    EXPECT_EQ(Game::SceneUtil::CombineByMaterial(root), 1);
    MovraEngine::Transform* holder = parts[0]->get_transform()->get_parent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(holder->get_gameObject()->get_name()), "Combined_0");
    // The holder is placed under the root that was passed in, so the combined parts stay within
    // the same tree, one level deeper.
    EXPECT_EQ(holder->get_parent(), root->get_transform());
    EXPECT_EQ(parts[1]->get_transform()->get_parent(), holder);
    EXPECT_EQ(parts[2]->get_transform()->get_parent(), root->get_transform()) << "a twin by name stays apart";
}

// Effects are never combined: an object with a play time, nor one whose level switch (on
// itself or below it) shows and hides children; the other parts of the material still are.
TEST_F(EngineMembersTest, CombineMeshesLeavesEffectsApart)
{
    MovraEngine::Material* material = CombineMaterial();
    GameObject* root = WidgetTests::MakeObject("CombineEffectsRoot");
    GameObject* plainA = MakeCombinePart(root, material);
    GameObject* timed = MakeCombinePart(root, material);
    timed->AddComponent<Game::EffectLifetime>();
    GameObject* switched = MakeCombinePart(root, material);
    switched->AddComponent<Game::EffectLevelSwitch>();
    GameObject* aboveSwitch = MakeCombinePart(root, material);
    // The switch sits on a child here and not on the part itself, so the check for effects has to
    // look through the whole part and not just at its own components.
    WidgetTests::MakeObject("Levels", aboveSwitch)->AddComponent<Game::EffectLevelSwitch>();
    GameObject* plainB = MakeCombinePart(root, material);

    EXPECT_EQ(Game::SceneUtil::CombineByMaterial(root), 1);
    MovraEngine::Transform* holder = plainA->get_transform()->get_parent();
    // A plain part still directly under the root would mean nothing was combined, and the
    // comparison on the next line could then pass for the wrong reason.
    ASSERT_NE(holder, root->get_transform());
    EXPECT_EQ(plainB->get_transform()->get_parent(), holder);
    for (GameObject* kept : {timed, switched, aboveSwitch})
        EXPECT_EQ(kept->get_transform()->get_parent(), root->get_transform());

    // With only effects left there is no group of two.
    GameObject* effectsOnly = WidgetTests::MakeObject("CombineOnlyEffects");
    MakeCombinePart(effectsOnly, material)->AddComponent<Game::EffectLifetime>();
    MakeCombinePart(effectsOnly, material)->AddComponent<Game::EffectLifetime>();
    // Two parts share the material, but both are effects and drop out before grouping, so no group
    // is left and the count is 0.
    EXPECT_EQ(Game::SceneUtil::CombineByMaterial(effectsOnly), 0);
}

// A 3 s cooldown at 1.5 s on a white 32 x 32 sprite: the radial fill shows half the disc,
// so of four probes around the centre two are lit and two dark.
TEST_F(EngineMembersTest, TheCooldownSweepAtHalfTimeShowsHalfTheSprite)
{
    // Draw calls left over from other tests would be drawn into the frame that is read back, so
    // they go first; the last line does the same for the tests that follow.
    XUI::UIDrawCall::ReleaseAll();
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("XUI-Unlit-Transparent-Colored"));
    if (!MovraEngine::Object::op_Implicit(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
    WidgetTests::MakeCamera();
    MovraEngine::Texture2D* white = WidgetTests::MakeTexture(16, 16);
    auto* atlas = WidgetTests::MakeObject("CooldownAtlas")->AddComponent<XUI::UIAtlas>();
    MovraEngine::Material* material = MovraEngine::Material::New(shader);
    material->set_mainTexture(white);
    atlas->set_spriteMaterial(material);
    auto* entry = XUI::UISpriteEntry::New();
    entry->name = tressel::NewString("white");
    // The entry covers the whole 16 x 16 texture, which is plain white, so any dark pixel inside
    // the sprite comes from the fill and not from the image.
    entry->SetRect(0, 0, 16, 16);
    auto* sprites = tressel::NewList<XUI::UISpriteEntry*>();
    tressel::ListAdd(sprites, entry);
    atlas->set_spriteList(sprites);
    auto* panel = WidgetTests::MakeObject("CooldownPanel")->AddComponent<XUI::UIPanel>();
    GameObject* go = WidgetTests::MakeObject("Cooldown", panel->get_gameObject());
    auto* sprite = go->AddComponent<XUI::UISprite>();
    sprite->SetDimensions(32, 32);
    sprite->set_atlasSpriteName(tressel::NewString("white"));
    sprite->set_atlas(atlas);
    // Starts the cooldown under id 7, the id the display is given below, with the full 3 s still
    // to run.
    Game::FrameServices::get_Instance().Clock().SetCooldown(7, 3.0f, 3.0f);
    auto* display = go->AddComponent<Game::CooldownDisplay>();
    EXPECT_TRUE(display->countdownStyle) << "constructed with its defaults";
    EXPECT_EQ(display->onFinishedRef, Game::CooldownDisplay::kNoRef);
    // Added before its id is set, the display found no cooldown and hid its object, as
    // AttachCooldownSprite's last step undoes.
    display->cooldownId = 7;
    go->SetActive(true);
    // 1.5 of 3 s have passed, so the refresh has to set the fill to 1.5 / 3 = 0.5.
    Game::FrameServices::get_Instance().Clock().Tick(1.5f);
    display->Refresh();
    EXPECT_FLOAT_EQ(sprite->get_fillAmount(), 0.5f);
    // The fill amount is already set at this point, so the panel's messages build the geometry
    // from it before the frame is rendered and read.
    XUI::UIWidgetTools::RunTreeMessages(panel->get_gameObject());
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    // The frame's centre (32, 32) is the sprite's: at half time one side of the vertical
    // through the centre is lit and the other dark.
    int left = 0, right = 0;
    // The sprite measures 32 x 32 around (32, 32) and so spans 16 to 48 both ways. The probes lie
    // 8 pixels left and right of the centre in three rows, well inside it.
    for (int y : {22, 32, 42})
    {
        left += WidgetTests::PixelAt(frame, 24, y)[0] > 128 ? 1 : 0;
        right += WidgetTests::PixelAt(frame, 40, y)[0] > 128 ? 1 : 0;
    }
    // Three of the six probes must be lit, and the next check wants them all on one side. The sum
    // alone would also accept a fill split by a horizontal line through other rows, and which side
    // is lit is left open.
    EXPECT_EQ(left + right, 3) << left << " left, " << right << " right";
    EXPECT_TRUE(left == 0 || right == 0) << left << " left, " << right << " right";
    EXPECT_LT(WidgetTests::PixelAt(frame, 60, 60)[0], 20) << "outside the sprite";
    XUI::UIDrawCall::ReleaseAll();
}
} // namespace EngineMembersTests
