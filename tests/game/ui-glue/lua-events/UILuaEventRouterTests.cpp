// The Lua event router on a small hierarchy with a real Lua state: which router a
// notification reaches, which function it calls with what, the tick's intervals, and the
// references it keeps; every row also checks that the Lua stack is as it was.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using LuaEventsTests::LuaEventsTest;
using MovraEngine::GameObject;
using XUI::UILuaEventRouter;

// The handler table every row binds: object variants where the router has them, plain
// functions that log the sender's name, and the argument kinds.
constexpr const char* kHandlers = R"(
full = {
  OnClickObject = function(self, o) log[#log + 1] = self.tag .. " clickobj " .. GameObject.get_name(o) end,
  OnClick = function(self, name) log[#log + 1] = self.tag .. " click " .. name end,
  OnDoubleClick = function(self, name) log[#log + 1] = self.tag .. " double " .. name end,
  OnPress = function(self, name, down) log[#log + 1] = self.tag .. " press " .. name .. " " .. tostring(down) end,
  OnKey = function(self, name, key) log[#log + 1] = self.tag .. " key " .. name .. " " .. key end,
  OnDrag = function(self, name, x, y) log[#log + 1] = self.tag .. " drag " .. name .. " " .. x .. " " .. y end,
  OnDragOver = function(self, name, o) log[#log + 1] = self.tag .. " over " .. name .. " " .. tostring(o and GameObject.get_name(o)) end,
  OnLongPressObject = function(self, o, on) log[#log + 1] = self.tag .. " longobj " .. GameObject.get_name(o) .. " " .. tostring(on) end,
  OnHover = function(self, name) log[#log + 1] = "hover must not arrive" end,
  OnDragEnd = function(self, name) error("drag end fails") end,
}
plain = { OnClick = function(self, name) log[#log + 1] = self.tag .. " click " .. name end }
inner = { tag = "inner" }
outer = { tag = "outer" }
)";

// Adds the handler tables and the router's hook to the Lua state of the base, so that an event
// sent through the camera travels the full way: SendEvent, Notify, the router it finds, then a
// function in the bound table. What the functions log is the result the rows compare.
class RouterTest : public LuaEventsTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it resets the camera, on which the hook is set below, and makes the
        // state in which the handler tables are created.
        LuaEventsTest::SetUp();
        Run(kHandlers);
        XUI::UICamera::eventHook.push_back(&UILuaEventRouter::Notify);
    }

    // Binds the router to two globals, as the Lua binding does.
    void Bind(UILuaEventRouter* router, const char* table, const char* self)
    {
        ::lua_getglobal(L(), table);
        // luaL_ref pops the value and returns its registry key, so nothing is left on the stack.
        // The router takes over both references and releases them when it is bound again or
        // destroyed; the caller must not.
        const int32_t tableRef = ::luaL_ref(L(), LUA_REGISTRYINDEX);
        ::lua_getglobal(L(), self);
        const int32_t selfRef = ::luaL_ref(L(), LUA_REGISTRYINDEX);
        router->SetLuaTable(tableRef, selfRef);
    }

    // Takes the value by copy so that a literal such as true has an address to box from.
    template <class T> static tressel::Object* Boxed(T value) { return tressel::Box(tressel::ClassOf<T>(), &value); }
};

// The router sits on the root and the events go to the button below it, so each row also shows the
// search up the parents. The handler gets the self table first, then the sender, then the values
// taken out of the argument.
TEST_F(RouterTest, EachKindCallsItsFunctionWithTheSelfTheSenderAndItsValues)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* button = WidgetTests::MakeObject("Button", root);
    GameObject* token = WidgetTests::MakeObject("Token");
    Bind(root->AddComponent<UILuaEventRouter>(), "full", "outer");
    struct Row
    {
        const char* message;
        tressel::Object* argument;
        const char* expected;
    };
    // The table has both OnClickObject and OnClick, and the object variant alone is called. The
    // drag's two floats arrive as separate numbers, which Lua prints as 3.5 and -2. A null object
    // for the drag over is allowed and arrives as nil. Hover stays silent although the table has a
    // function for it.
    const Row rows[] = {
        {XUI::kOnClick, nullptr, "outer clickobj Button"},
        {XUI::kOnDoubleClick, nullptr, "outer double Button"},
        {XUI::kOnPress, Boxed(true), "outer press Button true"},
        {XUI::kOnKey, Boxed<int32_t>(273), "outer key Button 273"},
        {XUI::kOnDrag, Boxed(MovraEngine::Vector2(3.5f, -2.0f)), "outer drag Button 3.5 -2"},
        {XUI::kOnDragOver, token, "outer over Button Token"},
        {XUI::kOnDragOver, nullptr, "outer over Button nil"},
        {XUI::kOnLongPress, Boxed(false), "outer longobj Button false"},
        // Not routed: hover; no function: drag start.
        {XUI::kOnHover, Boxed(true), ""},
        {XUI::kOnDragStart, nullptr, ""},
    };
    // Taken after Bind, so the router's own two references are part of the baseline and a row must
    // not leave one more.
    const int entries = LuaEventsTests::RegistryEntries(L());
    for (const Row& row : rows)
    {
        ClearLog();
        const int top = ::lua_gettop(L());
        XUI::UICamera::SendEvent(button, row.message, row.argument);
        EXPECT_EQ(Log(), row.expected) << row.message;
        EXPECT_EQ(::lua_gettop(L()), top) << row.message;
        EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries) << row.message;
    }
}

// This table has OnClick and no OnClickObject, so the router falls back to the plain function and
// passes the sender's name in place of the object.
TEST_F(RouterTest, WithoutTheObjectVariantTheSenderArrivesByName)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* button = WidgetTests::MakeObject("Button", root);
    Bind(root->AddComponent<UILuaEventRouter>(), "plain", "outer");
    XUI::UICamera::SendEvent(button, XUI::kOnClick, nullptr);
    EXPECT_EQ(Log(), "outer click Button");
}

TEST_F(RouterTest, TheNearestActiveRouterTakesTheNotification)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* panel = WidgetTests::MakeObject("Panel", root);
    GameObject* button = WidgetTests::MakeObject("Button", panel);
    Bind(root->AddComponent<UILuaEventRouter>(), "full", "outer");
    UILuaEventRouter* inner = panel->AddComponent<UILuaEventRouter>();
    // Both routers share one handler table and differ in the self table, so the tag at the start
    // of the log entry tells which of them took the event. One entry is expected: the outer router
    // must not be called as well.
    Bind(inner, "full", "inner");
    XUI::UICamera::SendEvent(button, XUI::kOnDoubleClick, nullptr);
    EXPECT_EQ(Log(), "inner double Button");
    // The inner router's object inactive: the button is not active either, so the camera sends
    // nothing; a forced notification reaches the nearest active ancestor's router.
    ClearLog();
    panel->SetActive(false);
    // The last argument forces the event through to an inactive object.
    XUI::UICamera::SendEvent(button, XUI::kOnDoubleClick, nullptr, true);
    EXPECT_EQ(Log(), "outer double Button");
}

// The run time's error, raised before any Lua call; the camera's guard is released, so the
// next notification arrives.
TEST_F(RouterTest, AnArgumentOfTheWrongKindRaisesBeforeLuaIsCalled)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    Bind(root->AddComponent<UILuaEventRouter>(), "full", "outer");
    const int top = ::lua_gettop(L());
    struct Row
    {
        const char* message;
        tressel::Object* argument;
        const char* error;
    };
    tressel::String* text = tressel::NewString("wrong");
    // The kinds must match exactly, with no conversion: a boxed float is no int for the key, and a
    // boxed int is no bool for the long press. Null is an error where a value has to be unboxed;
    // for the drag over it is a valid argument, so it has no row here. The drag out raises
    // although the table has no function for it, so the argument is checked before the function is
    // looked up.
    const Row rows[] = {
        {XUI::kOnPress, text, "System.InvalidCastException"},
        {XUI::kOnKey, text, "System.InvalidCastException"},
        {XUI::kOnKey, Boxed(2.0f), "System.InvalidCastException"},
        {XUI::kOnDrag, text, "System.InvalidCastException"},
        {XUI::kOnLongPress, Boxed<int32_t>(1), "System.InvalidCastException"},
        {XUI::kOnDragOver, Boxed(1.0f), "System.InvalidCastException"},
        {XUI::kOnDragOut, text, "System.InvalidCastException"},
        {XUI::kOnPress, nullptr, "System.NullReferenceException"},
        {XUI::kOnKey, nullptr, "System.NullReferenceException"},
        {XUI::kOnDrag, nullptr, "System.NullReferenceException"},
    };
    for (const Row& row : rows)
    {
        ClearLog();
        // Stays empty when nothing is raised, so a missing exception fails the comparison below as
        // well.
        std::string raised;
        try
        {
            XUI::UICamera::SendEvent(root, row.message, row.argument);
        }
        catch (const tressel::ManagedException& error)
        {
            raised = tressel::ClassFullName(error.GetObject()->klass);
        }
        EXPECT_EQ(raised, row.error) << row.message;
        EXPECT_EQ(Log(), "") << row.message;
        EXPECT_EQ(::lua_gettop(L()), top) << row.message;
        // A flag left set by the exception would make the camera look busy, and the event sent
        // after the loop would not get through.
        EXPECT_FALSE(XUI::UICamera::notifying) << row.message;
    }
    XUI::UICamera::SendEvent(root, XUI::kOnDoubleClick, nullptr);
    EXPECT_EQ(Log(), "outer double Root");
}

// The table's OnDragEnd raises a Lua error. It must end in the console, with no exception for the
// sender and nothing left on the stack, and the router must stay bound.
TEST_F(RouterTest, AFailingHandlerIsLoggedAndTheNextNotificationStillArrives)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    Bind(root->AddComponent<UILuaEventRouter>(), "full", "outer");
    const int top = ::lua_gettop(L());
    XUI::UICamera::SendEvent(root, XUI::kOnDragEnd, nullptr);
    EXPECT_EQ(::lua_gettop(L()), top);
    EXPECT_GE(WidgetTests::ConsoleCount("drag end fails"), 1);
    XUI::UICamera::SendEvent(root, XUI::kOnDoubleClick, nullptr);
    EXPECT_EQ(Log(), "outer double Root");
}

// The tick function is found through the metatable of derived, so a table that inherits its
// handlers works like one that holds them. It gets the name of the router's object.
TEST_F(RouterTest, TheTickRunsOnFramesItsIntervalDivides)
{
    Run(R"(
      base = { OnTick = function(self, name) log[#log + 1] = name end }
      derived = setmetatable({}, { __index = base })
      notick = {}
    )");
    GameObject* root = WidgetTests::MakeObject("Ticker");
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    Bind(router, "derived", "outer");
    struct Row
    {
        int32_t interval;
        int ticks;
    };
    // Frame counts 0 to 8 as the engine would report them are simulated by calling Tick once
    // per value of the engine counter; the counter does not move here, so count per interval.
    const int32_t frame = MovraEngine::Time::get_frameCount();
    // At frame 6 the interval 3 ticks, since 6 % 3 is 0; at frame 7 it does not. The intervals 0
    // and -1 tick on every call just as 1 does, which also means that 0 must not be used as a
    // divisor.
    for (const Row row : {Row{3, frame % 3 == 0 ? 1 : 0}, Row{-1, 1}, Row{0, 1}, Row{1, 1}})
    {
        ClearLog();
        router->tickInterval = row.interval;
        const int top = ::lua_gettop(L());
        router->Tick();
        EXPECT_EQ(Log(), row.ticks ? "Ticker" : "") << row.interval;
        EXPECT_EQ(::lua_gettop(L()), top);
    }
    // A table without a tick function clears the bit; a new one with it sets it again.
    Bind(router, "notick", "outer");
    // Binding looks for the tick function and records the answer in the mask, so Tick need not ask
    // Lua on each frame. A tick function added to the table later would therefore need a new
    // SetLuaTable.
    EXPECT_EQ(router->handlerMask & XUI::UILuaEventFlags::Tick, 0);
    Bind(router, "base", "outer");
    // Neither table has a click or press function, yet the full mask is back: binding touches the
    // tick bit and leaves the others set.
    EXPECT_EQ(router->handlerMask, UILuaEventRouter::kAllHandlers);
}

// Each binding holds two references, one for the handler table and one for the self table. Binding
// again must give back the old pair while taking the new one, so the count stays two above the
// baseline, and destroying the router brings it back down.
TEST_F(RouterTest, RebindingAndDestructionReleaseBothReferences)
{
    Run("extra1 = {} extra2 = {}");
    GameObject* root = WidgetTests::MakeObject("Root");
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    const int entries = LuaEventsTests::RegistryEntries(L());
    Bind(router, "full", "outer");
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries + 2);
    Bind(router, "extra1", "extra2");
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries + 2);
    MovraEngine::Object::DestroyImmediate(router);
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries);
}

// The router can outlive the Lua state or be used before there is one. The two numbers passed here
// belong to no registry, so the router must not keep them, and neither an event nor a tick may try
// to call Lua.
TEST_F(RouterTest, WithoutALuaStateNothingIsKeptOrCalled)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    Game::LuaVmHolder::Reset();
    router->SetLuaTable(5, 6);
    // The value of a router that is not bound, the same one that is expected after the refused
    // call in the binding test below.
    EXPECT_EQ(router->luaTableRef, -2);
    EXPECT_NO_THROW(XUI::UICamera::SendEvent(root, XUI::kOnClick, nullptr));
    EXPECT_NO_THROW(router->Tick());
    // Puts a state back in the holder for the teardown; it is a new one, without the log or the
    // handler tables.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
}

// Goes through the method that Lua scripts call, where the other rows make the references
// themselves.
TEST_F(RouterTest, TheLuaBindingRefusesNonTablesAndBindsTables)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    Game::LuaMarshal::PushManaged(L(), router, "UILuaEventRouter");
    ::lua_setglobal(L(), "router");
    // The first table is fine and the second argument is a string. The router must still be
    // unbound afterwards, so a call that is refused keeps nothing of the half that was right.
    Run("ok, err = pcall(router.SetLuaTable, router, full, 'self') bad = tostring(err)");
    ::lua_getglobal(L(), "ok");
    EXPECT_FALSE(::lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(router->luaTableRef, -2);
    Run("router:SetLuaTable(plain, outer)");
    // A router also serves events sent to its own object, not just those from objects below it.
    XUI::UICamera::SendEvent(root, XUI::kOnClick, nullptr);
    EXPECT_EQ(Log(), "outer click Root");
}

// With no marker in the branch there is no handler to take off. Each object that has a collider
// still ends up with an event listener, the inactive one included, while the one without a
// collider gets none. A null root is accepted and does nothing.
TEST_F(RouterTest, DetachingASubtreeWithoutMarkersOnlyAddsListeners)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* boxed = WidgetTests::MakeObject("Boxed", root);
    GameObject* hidden = WidgetTests::MakeObject("Hidden", boxed);
    GameObject* bare = WidgetTests::MakeObject("Bare", root);
    boxed->AddComponent<MovraEngine::BoxCollider>();
    hidden->AddComponent<MovraEngine::BoxCollider>();
    hidden->SetActive(false);
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    router->DetachChildren(root);
    EXPECT_NE(boxed->GetComponent<XUI::UIEventListener>(), nullptr);
    EXPECT_NE(hidden->GetComponent<XUI::UIEventListener>(), nullptr);
    // Tested through the engine's own conversion to bool, which also counts a destroyed object as
    // absent.
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(bare->GetComponent<XUI::UIEventListener>()));
    EXPECT_NO_THROW(router->DetachChildren(nullptr));
}

// An attached object: the marker names the router, whose handlers sit on the listener's
// callbacks; detaching takes every one of them off, the long press included.
TEST_F(RouterTest, DetachingAMarkedObjectTakesEveryListenerHandlerOff)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* boxed = WidgetTests::MakeObject("Boxed", root);
    boxed->AddComponent<MovraEngine::BoxCollider>();
    UILuaEventRouter* router = root->AddComponent<UILuaEventRouter>();
    XUI::UIEventListener* listener = XUI::UIEventListener::Get(boxed);
    // Hooks a router method to a listener callback by name and parameter count. The field is taken
    // by reference because the combined delegate has to be stored back in it, and its type
    // supplies the delegate class. A failed ASSERT_NE leaves the lambda, not the whole test.
    auto subscribe = [&](auto*& field, const char* method, int arity) {
        using Handler = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
        const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<UILuaEventRouter>(), method, arity);
        ASSERT_NE(found.method, nullptr) << method;
        tressel::Delegate* callback = tressel::CreateDelegate(tressel::ClassOf<Handler>(), router, found.method);
        field = static_cast<Handler*>(tressel::DelegateCombine(field, callback));
    };
    // The counts follow the callbacks: click and drag end pass the sender alone, press and long
    // press pass the sender and a flag.
    subscribe(listener->onClick, "HandleClick", 1);
    subscribe(listener->onPress, "HandlePress", 2);
    subscribe(listener->onDragEnd, "HandleDragEnd", 1);
    subscribe(listener->onLongPress, "HandleLongPress", 2);
    XUI::UILuaHookMarker* marker = boxed->AddComponent<XUI::UILuaHookMarker>();
    // The owner names the router whose handlers are on the listener, so it has to be set before
    // detaching.
    marker->owner = router;

    router->DetachChildren(root);
    // The router's handler was the single entry on each of these callbacks, so taking it off
    // leaves null and not a shorter list.
    EXPECT_EQ(listener->onClick, nullptr);
    EXPECT_EQ(listener->onPress, nullptr);
    EXPECT_EQ(listener->onDragEnd, nullptr);
    EXPECT_EQ(listener->onLongPress, nullptr);
    // The marker stays on the object but no longer names a router, so a later detach does not
    // treat the object as still hooked.
    EXPECT_EQ(marker->owner, nullptr);
}
} // namespace
