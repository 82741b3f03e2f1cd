// Per-object Lua listener lists, the widget event bridge under them, the message relay and
// the UI camera rig, with a real Lua state: order within a pass, removal and compaction, one
// subscription per name, and the stack left as found.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scene/TagManager.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/UIMessageRelay.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-glue/lua-events/UILuaEventListener.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-glue/lua-events/UIWidgetEventBridge.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using LuaEventsTests::LuaEventsTest;
using MovraEngine::GameObject;

// Gives each row two ready listeners, first and second, which log their tag and the name of the
// object they receive, as in "first:Button". They are globals so that a row can hand the same
// function to AddListener and RemoveListener; a closure made anew would be a different Lua value
// and would not compare equal.
class ListenerTest : public LuaEventsTest
{
protected:
    void SetUp() override
    {
        LuaEventsTest::SetUp();
        Run(R"(
          function named(tag) return function(o, ...) log[#log + 1] = tag .. ":" .. GameObject.get_name(o) end end
          first, second = named("first"), named("second")
        )");
    }
    void Click(GameObject* object) { XUI::UICamera::SendEvent(object, XUI::kOnClick, nullptr); }
};

// The adder appends third while the pass is running. Third lands at the end of the list, behind
// second, and the same pass still reaches it, so one click gives four entries. The added flag
// keeps the adder from appending third again on a later click.
TEST_F(ListenerTest, FunctionsRunInAddingOrderAndOnesAddedDuringThePassRunInIt)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    Run(R"(
      third = named("third")
      UILuaEventListener.AddListener(button, "OnClick", first)
      UILuaEventListener.AddListener(button, "OnClick", function(o)
        log[#log + 1] = "adder"
        if not added then added = true UILuaEventListener.AddListener(button, "OnClick", third) end
      end)
      UILuaEventListener.AddListener(button, "OnClick", second)
    )");
    // Both baselines are taken after the three adds and before the click, so what changes from
    // here on comes from the pass itself.
    const int top = ::lua_gettop(L());
    const int entries = LuaEventsTests::RegistryEntries(L());
    Click(button);
    EXPECT_EQ(Log(), "first:Button|adder|second:Button|third:Button");
    EXPECT_EQ(::lua_gettop(L()), top);
    // The one extra reference is the one held for third; running the listeners that were already
    // there must take none that it does not release.
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries + 1);
}

// Both stages of a long press reach the list with the object and the stage's flag.
TEST_F(ListenerTest, LongPressStagesReachTheirList)
{
    GameObject* button = WidgetTests::MakeObject("Holder");
    SetObject("holder", button);
    Run(R"(
      UILuaEventListener.AddListener(holder, "OnLongPress", function(o, state)
        log[#log + 1] = "long:" .. GameObject.get_name(o) .. ":" .. tostring(state)
      end)
    )");
    bool stage = false;
    // The flag travels as a boxed bool and reaches the function as its second argument, after the
    // object.
    XUI::UICamera::SendEvent(button, XUI::kOnLongPress, tressel::Box(tressel::ClassOf<bool>(), &stage));
    stage = true;
    XUI::UICamera::SendEvent(button, XUI::kOnLongPress, tressel::Box(tressel::ClassOf<bool>(), &stage));
    EXPECT_EQ(Log(), "long:Holder:false|long:Holder:true");
}

// Walks one list through its whole life: a removal during a pass, clearing, another add and
// removal, a pass that compacts, and a fresh add. The native subscription under the list has to
// outlast all of that without being doubled.
TEST_F(ListenerTest, RemovalSkipsInThePassCompactsAfterItAndSubscribesOnce)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    Run(R"(
      UILuaEventListener.AddListener(button, "OnClick", function(o)
        log[#log + 1] = "remover"
        removed = UILuaEventListener.RemoveListener(button, "OnClick", second)
      end)
      UILuaEventListener.AddListener(button, "OnClick", second)
      never = UILuaEventListener.RemoveListener(button, "OnClick", first)
    )");
    // The remover runs first and takes second out before its turn, so second must stay silent in
    // this very pass although it was in the list when the pass began.
    Click(button);
    EXPECT_EQ(Log(), "remover");
    // The remover stored its result in a global during the click. It is true because second was in
    // the list; never is false because first had not been added when its removal was tried.
    Run("log[#log + 1] = tostring(removed) .. ' ' .. tostring(never)");
    EXPECT_EQ(Log(), "remover|true false");
    auto* component = button->GetComponent<XUI::UILuaEventListener>();
    // The lists live in a component on the button itself, which the Lua calls above created
    // without the row adding it.
    ASSERT_NE(component, nullptr);
    // Empty every list: the marked entries count until the next pass compacts them.
    Run("UILuaEventListener.ClearListeners(button)");
    // Adding and removing with no pass between them leaves a marked entry in the list.
    Run("UILuaEventListener.AddListener(button, 'OnClick', first)");
    Run("UILuaEventListener.RemoveListener(button, 'OnClick', first)");
    Run("has = UILuaEventListener.HasListener(button, 'OnClick')");
    // This click calls no function; it is sent for the compaction that ends the pass, so that the
    // add further down starts from a list without marked entries.
    Click(button);
    Run("log[#log + 1] = tostring(has) .. ' ' .. tostring(UILuaEventListener.HasListener(button, 'OnClick'))");
    ClearLog();
    // Re-adding after compaction: the one subscription stands, the function runs once.
    Run("UILuaEventListener.AddListener(button, 'OnClick', first)");
    Click(button);
    EXPECT_EQ(Log(), "first:Button");
    XUI::UIEventListener* listener = button->GetComponent<XUI::UIEventListener>();
    // A second subscription on the native callback would run the whole list twice per click, and
    // the log above would show "first:Button" twice.
    EXPECT_EQ(tressel::DelegateInvocationCount(listener->onClick), 1);
}

// A removal outside a pass also just marks the entry, so the name still counts as having a
// listener. The click runs a pass over that marked entry, calls nothing and compacts the list,
// after which the answer turns false. Code that asks HasListener right after a removal has to
// expect the old answer.
TEST_F(ListenerTest, HasListenerStaysTrueUntilCompaction)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    Run(R"(
      UILuaEventListener.AddListener(button, "OnClick", first)
      UILuaEventListener.RemoveListener(button, "OnClick", first)
      before = UILuaEventListener.HasListener(button, "OnClick")
    )");
    Click(button);
    Run("log[#log + 1] = tostring(before) .. ' ' .. tostring(UILuaEventListener.HasListener(button, 'OnClick'))");
    EXPECT_EQ(Log(), "true false");
}

// Two kinds of name are set apart here. OnNoSuchEvent is unknown and gets a warning when it is
// added; OnTooltip is accepted without one, but sending that event calls no listener.
TEST_F(ListenerTest, NamesOutsideTheTableWarnAndTheUnraisedNameIsQuiet)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    const int top = ::lua_gettop(L());
    Run(R"(
      UILuaEventListener.AddListener(button, "OnNoSuchEvent", first)
      UILuaEventListener.AddListener(button, "OnTooltip", first)
      a = UILuaEventListener.HasListener(button, "OnNoSuchEvent")
      b = UILuaEventListener.RemoveListener(button, "OnNoSuchEvent", first)
      log[#log + 1] = tostring(a) .. " " .. tostring(b)
    )");
    // Three calls use the unknown name, yet one warning is expected: AddListener, HasListener and
    // RemoveListener together may report it just once, and the last two simply answer false.
    EXPECT_EQ(WidgetTests::ConsoleCount("no such event: OnNoSuchEvent"), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount("OnTooltip"), 0);
    // Had the tooltip reached the list, first would have logged the button's name behind the two
    // answers.
    XUI::UICamera::SendEvent(button, XUI::kOnTooltip, nullptr);
    EXPECT_EQ(Log(), "false false");
    EXPECT_EQ(::lua_gettop(L()), top);
}

// Each call has one argument of the wrong kind: a table for the object, a number for the event
// name, a number for the function, nil for the object. The number as a name is refused although
// Lua itself converts numbers to strings freely. Each error has to arrive as a Lua error that
// pcall can catch, with a traceback in its text; the last argument of string.find makes that a
// plain search, not a pattern.
TEST_F(ListenerTest, TheBindingRefusesArgumentsOfTheWrongKind)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    Run(R"(
      for _, call in ipairs({
        function() UILuaEventListener.AddListener({}, "OnClick", first) end,
        function() UILuaEventListener.AddListener(button, 3, first) end,
        function() UILuaEventListener.AddListener(button, "OnClick", 4) end,
        function() UILuaEventListener.RemoveListener(nil, "OnClick", first) end,
      }) do
        local ok, err = pcall(call)
        log[#log + 1] = tostring(ok) .. " " .. tostring(string.find(err, "stack traceback", 1, true) ~= nil)
      end
    )");
    EXPECT_EQ(Log(), "false true|false true|false true|false true");
}

// The failing function is added first on purpose: the second one logs the flag only if the error
// stays inside the first call and the pass goes on. The error must also leave nothing on the
// stack.
TEST_F(ListenerTest, AFailingFunctionIsLoggedAndTheOthersStillRun)
{
    GameObject* button = WidgetTests::MakeObject("Button");
    SetObject("button", button);
    Run(R"(
      UILuaEventListener.AddListener(button, "OnPress", function(o, down) error("broken") end)
      UILuaEventListener.AddListener(button, "OnPress", function(o, down) log[#log + 1] = tostring(down) end)
    )");
    const int top = ::lua_gettop(L());
    bool down = true;
    XUI::UICamera::SendEvent(button, XUI::kOnPress, tressel::Box(tressel::ClassOf<bool>(), &down));
    EXPECT_EQ(Log(), "true");
    EXPECT_EQ(WidgetTests::ConsoleCount("a handler failed"), 1);
    EXPECT_EQ(::lua_gettop(L()), top);
}

// Clears a branch whose middle object is inactive, which makes the deepest object inactive in the
// hierarchy too. A walk that visited active objects alone would miss the lists on Deep and leave
// two references behind.
TEST_F(ListenerTest, ClearingInChildrenReachesInactiveDescendantsAndReleasesEverything)
{
    GameObject* root = WidgetTests::MakeObject("Root");
    GameObject* child = WidgetTests::MakeObject("Child", root);
    GameObject* deep = WidgetTests::MakeObject("Deep", child);
    SetObject("root", root);
    SetObject("deep", deep);
    const int entries = LuaEventsTests::RegistryEntries(L());
    Run(R"(
      UILuaEventListener.AddListener(root, "OnClick", first)
      UILuaEventListener.AddListener(deep, "OnClick", second)
      UILuaEventListener.AddListener(deep, "OnDrag", second)
    )");
    // References are counted per entry, not per function: second is held twice, once for OnClick
    // and once for OnDrag, and first once, which makes three.
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries + 3);
    child->SetActive(false);
    Run("UILuaEventListener.ClearListenersInChildren(root)");
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries);
    // The child is made active again so that the clicks can be delivered; to an inactive object an
    // empty log would prove nothing.
    child->SetActive(true);
    Click(deep);
    Click(root);
    EXPECT_EQ(Log(), "");
}

// The bridge: each tween's finish raises the event once with that tween; hooking twice adds no
// second entry; the listener lists and the router's tween handlers receive it.
TEST_F(ListenerTest, TheBridgeHooksEveryTweenOnceAndReportsTheOneThatFinished)
{
    GameObject* object = WidgetTests::MakeObject("Tweened");
    auto* alpha = object->AddComponent<XUI::TweenAlpha>();
    auto* scale = object->AddComponent<XUI::TweenScale>();
    auto* player = object->AddComponent<XUI::UIPlayTween>();
    alpha->finishMessage = tressel::NewString("faded");
    scale->finishMessage = tressel::NewString("grown");
    auto* bridge = XUI::UIWidgetEventBridge::GetOrAdd(object);
    // Two calls in a row stand for a bridge that is hooked again later. Each finish list must
    // still hold one entry, or a single finish would be reported twice.
    bridge->HookWidgets();
    bridge->HookWidgets();
    EXPECT_EQ(alpha->onFinished->size, 1);
    EXPECT_EQ(scale->onFinished->size, 1);
    EXPECT_EQ(player->onFinished->size, 1);
    EXPECT_EQ(bridge->input, nullptr);
    SetObject("tweened", object);
    Run(R"(
      UILuaEventListener.AddListener(tweened, "OnTweenFinished", function(o, tween, text)
        log[#log + 1] = GameObject.get_name(o) .. " " .. text .. " " .. type(tween) end)
      UILuaEventListener.AddListener(tweened, "OnPlayTweenFinished", function(o, p) log[#log + 1] = "played" end)
    )");
    const int top = ::lua_gettop(L());
    // The casts give both pointers one type, which the braced list needs. UITweener::current tells
    // the bridge which tween is finishing; RunList is called directly here, so the row sets it by
    // hand and clears it afterwards. The text in the log is that tween's own finishMessage, which
    // shows that the two finishes are not mixed up.
    for (XUI::UITweener* tween : {static_cast<XUI::UITweener*>(alpha), static_cast<XUI::UITweener*>(scale)})
    {
        XUI::UITweener::current = tween;
        XUI::EventDelegate::RunList(tween->onFinished);
        XUI::UITweener::current = nullptr;
    }
    // The play tween has a current pointer of its own, so it is set separately from the one the
    // tweeners share.
    XUI::UIPlayTween::current = player;
    XUI::EventDelegate::RunList(player->onFinished);
    XUI::UIPlayTween::current = nullptr;
    EXPECT_EQ(Log(), "Tweened faded userdata|Tweened grown userdata|played");
    EXPECT_EQ(::lua_gettop(L()), top);
}

// Each widget kind raises its bridge event once per firing with the widget that fired, and the
// listener lists push that widget's values; the spring panel's earlier move callback is gone.
template <class W> void Fire(W* widget, XUI::EventDelegate::List* list)
{
    W::current = widget;
    XUI::EventDelegate::RunList(list);
    W::current = nullptr;
}

// Puts one widget of each kind on a single object and a UIToggleEx on another, since both toggle
// kinds report under the same event name. The tag and the owner's name in each log entry show
// which list was reached, and a second firing of any of them would add an entry.
TEST_F(ListenerTest, EveryWidgetKindReachesItsListOncePerFiring)
{
    GameObject* object = WidgetTests::MakeObject("Widgets");
    GameObject* other = WidgetTests::MakeObject("Other");
    auto* input = object->AddComponent<XUI::UIInput>();
    auto* toggle = object->AddComponent<XUI::UIToggle>();
    auto* bar = object->AddComponent<XUI::UIProgressBar>();
    auto* popup = object->AddComponent<XUI::UIPopupList>();
    auto* spring = object->AddComponent<XUI::SpringPanel>();
    auto* toggleEx = other->AddComponent<XUI::UIToggleEx>();
    // The spring starts out reporting to the other object's bridge, so the target check below can
    // tell that hooking put this object's own bridge there. The 2 is the number of parameters of
    // the method looked up: the phase and the position.
    spring->onProgress = static_cast<XUI::SpringPanel::OnProgress*>(tressel::CreateDelegate(
        tressel::ClassOf<XUI::SpringPanel::OnProgress>(), XUI::UIWidgetEventBridge::GetOrAdd(other),
        tressel::FindMethod(tressel::ClassOf<XUI::UIWidgetEventBridge>(), "OnSpringMove", 2).method));
    auto* bridge = XUI::UIWidgetEventBridge::GetOrAdd(object);
    bridge->HookWidgets();
    bridge->HookWidgets();
    XUI::UIWidgetEventBridge::GetOrAdd(other)->HookWidgets();
    EXPECT_EQ(bridge->input, input);
    // Each of these lists was offered the bridge's handler twice and must have kept it once.
    for (XUI::EventDelegate::List* list : {input->onSubmit, input->onChange, toggle->onChange, bar->onChange, popup->onChange})
        EXPECT_EQ(list->size, 1);
    EXPECT_EQ(spring->onProgress->target, bridge);
    SetObject("widgets", object);
    SetObject("other", other);
    // One handler shape serves all the events. An event that brings no value, such as the submit,
    // leaves the third parameter nil and logs "nil"; the position that comes with the spring's
    // move is accepted but not logged.
    Run(R"(
      local function add(o, name, tag)
        UILuaEventListener.AddListener(o, name, function(owner, widget, value, position)
          log[#log + 1] = tag .. " " .. GameObject.get_name(owner) .. " " .. type(widget) .. " " .. tostring(value)
        end)
      end
      for _, row in ipairs({{"OnInputSubmit", "submit"}, {"OnInputChange", "change"}, {"OnToggleChange", "toggle"},
                            {"OnProgressChange", "bar"}, {"OnPopupChange", "popup"}, {"OnSpringMove", "spring"}}) do
        add(widgets, row[1], row[2])
      end
      add(other, "OnToggleChange", "toggleEx")
    )");
    const int top = ::lua_gettop(L());
    // Index 2 gives the popup a value that can be recognised in the log. The expected text has one
    // popup entry, in the place of its firing further down, so the assignment itself must not
    // reach the list.
    popup->set_selectedIndex(2);
    // The input's two lists run without a current pointer being set; the bridge holds the input in
    // its own field, and the widget still arrives as userdata.
    XUI::EventDelegate::RunList(input->onSubmit);
    XUI::EventDelegate::RunList(input->onChange);
    Fire(toggle, toggle->onChange);
    Fire(toggleEx, toggleEx->onChange);
    Fire(bar, bar->onChange);
    Fire(popup, popup->onChange);
    XUI::SpringPanel::current = spring;
    int32_t phase = 1;
    MovraEngine::Vector3 position(1.0f, 2.0f, 3.0f);
    // The delegate takes its arguments as pointers to the values, in parameter order. The phase,
    // 1, is what comes out as the value in the spring's log entry.
    void* arguments[] = {&phase, &position};
    tressel::InvokeDelegate(spring->onProgress, arguments);
    XUI::SpringPanel::current = nullptr;
    // The toggles' and the bar's parts are read from the widgets, so the row does not depend on
    // their starting values. The bar's part tells 0 from anything else, which it expects to print
    // as 1.
    EXPECT_EQ(Log(), "submit Widgets userdata nil|change Widgets userdata |toggle Widgets userdata " +
                         std::string(toggle->get_value() ? "true" : "false") + "|toggleEx Other userdata " +
                         (toggleEx->get_value() ? "true" : "false") + "|bar Widgets userdata " +
                         (bar->get_value() == 0.0f ? "0" : "1") + "|popup Widgets userdata 2|spring Widgets userdata 1");
    EXPECT_EQ(::lua_gettop(L()), top);
}

// Asking for the bridge again returns the same component. With no widget to hook, the input field
// and the tween callback both stay null, so hooking is harmless on an object that has nothing to
// report.
TEST_F(ListenerTest, ABridgeOnAnObjectWithoutWidgetsChangesNothing)
{
    GameObject* object = WidgetTests::MakeObject("Plain");
    auto* bridge = XUI::UIWidgetEventBridge::GetOrAdd(object);
    EXPECT_EQ(XUI::UIWidgetEventBridge::GetOrAdd(object), bridge);
    bridge->HookWidgets();
    EXPECT_EQ(bridge->input, nullptr);
    EXPECT_EQ(bridge->onTweenFinished, nullptr);
}

// The relay: its target by mode, path and name; Send reaches the object and the hook.
std::vector<std::string> g_Hooked;
// Stands in the camera's hook list and notes the message with the target's name, as in "OnClick
// Panel". The argument is left out because the relay rows do not look at it.
void RecordHook(GameObject* target, tressel::String* message, tressel::Object*)
{
    g_Hooked.push_back(tressel::StringToUtf8(message) + " " + tressel::StringToUtf8(target->get_name()));
}

// Each row sets the relay's mode, path and child name and states the object that Send must reach,
// or null if there must be none. Mode 0 sends to the relay's own object; mode 1 looks up the path
// below the root and then the child by name.
TEST_F(ListenerTest, TheRelayResolvesItsTargetOnceAndSendsToItAndTheHook)
{
    g_Hooked.clear();
    XUI::UICamera::eventHook.push_back(&RecordHook);
    GameObject* root = WidgetTests::MakeObject(XUI::UIMessageRelay::kRootName);
    GameObject* panel = WidgetTests::MakeObject("Panel", root);
    GameObject* branch = WidgetTests::MakeObject("Branch", panel);
    WidgetTests::MakeObject("Target", branch);
    GameObject* later = WidgetTests::MakeObject("Target", panel);
    GameObject* hidden = WidgetTests::MakeObject("Hidden", root);
    hidden->SetActive(false);
    struct Row
    {
        int32_t mode;
        const char* path;
        const char* child;
        const char* target;
    };
    // In the child name "." means the object at the path and ".." its parent, so "Panel" with ".."
    // ends at the root. An empty path or child name, a missing or inactive object at the path and
    // mode 2 all leave the relay without a target.
    const Row rows[] = {
        {0, "", "", "Holder"},
        {1, "Panel", "Target", "Target"},
        {1, "Panel", ".", "Panel"},
        {1, "Panel", "..", XUI::UIMessageRelay::kRootName},
        {1, "Panel", "", nullptr},
        {1, "Hidden", ".", nullptr},
        {1, "Missing", "Target", nullptr},
        {1, "", "Target", nullptr},
        {2, "Panel", "Target", nullptr},
    };
    for (const Row& row : rows)
    {
        // Each row gets a new relay, so a target resolved for an earlier row cannot leak into the
        // next.
        GameObject* holder = WidgetTests::MakeObject("Holder");
        auto* relay = holder->AddComponent<XUI::UIMessageRelay>();
        relay->mode = row.mode;
        relay->path = tressel::NewString(row.path);
        relay->childName = tressel::NewString(row.child);
        relay->ResolveTarget();
        // Emptied between resolving and sending, so what is compared comes from Send alone.
        g_Hooked.clear();
        relay->Send();
        if (row.target == nullptr)
            EXPECT_TRUE(g_Hooked.empty()) << row.path << "/" << row.child;
        else
            EXPECT_EQ(g_Hooked, std::vector<std::string>{std::string("OnClick ") + row.target}) << row.path << "/" << row.child;
    }
    // The deeper match of the earlier branch wins over the later sibling.
    GameObject* found = XUI::UIMessageRelay::FindChild(panel, tressel::NewString("Target"));
    // Both matches are called Target, so only the parent tells them apart. The search goes down
    // through Branch before it looks at Branch's sibling.
    EXPECT_EQ(found->get_transform()->get_parent()->get_gameObject(), branch);
    EXPECT_NE(found, later);
}

// The rig is made on first use and kept in statics, so its getters must keep giving the same
// objects until the root is destroyed, and must then notice that and build again.
TEST_F(ListenerTest, TheRigIsBuiltOnceAndAgainAfterItsRootIsDestroyed)
{
    // The limit between the two heights is 1.49 and belongs to the wide side: 1136/640 is 1.775
    // and gives 640, 1.49 still gives 640, while 1.4899 and 1024/768, about 1.33, give 768.
    for (const auto& [aspect, height] : std::vector<std::pair<double, int>>{{1024.0 / 768.0, 768}, {1136.0 / 640.0, 640},
                                                                           {1.49, 640}, {1.4899, 768}})
        EXPECT_EQ(XUI::UICameraRig::ManualHeightFor(aspect), height) << aspect;
    // The project's layer table names layer 5 as the player's does.
    if (LookupLayerIndex(XUI::UICameraRig::kLayerName) < 0)
        RegisterLayer(5, XUI::UICameraRig::kLayerName);
    GameObject* root = XUI::UICameraRig::get_RootObject();
    XUI::UICamera* camera = XUI::UICameraRig::get_UICamera();
    EXPECT_EQ(XUI::UICameraRig::get_RootObject(), root);
    EXPECT_EQ(XUI::UICameraRig::get_UICamera(), camera);
    EXPECT_EQ(XUI::UICameraRig::get_Camera(), XUI::UICameraRig::get_CameraObject());
    EXPECT_EQ(XUI::UICameraRig::get_CameraObject()->get_transform()->get_parent(), root->get_transform());
    EXPECT_EQ(XUI::UICameraRig::get_UIRoot()->scalingMode, XUI::UIRoot::ManualHeight);
    // The camera draws the rig's layer and no other: 1 << 5 is 32, one bit set.
    EXPECT_EQ(XUI::UICameraRig::get_CameraComponent()->get_cullingMask(), 1 << 5);
    EXPECT_EQ(root->get_layer(), 5);
    MovraEngine::Object::DestroyImmediate(root);
    // After the root is destroyed the rig's statics may still point at dead objects. The getter
    // has to test them for being alive, not just for null, or it would hand back the old camera.
    XUI::UICamera* rebuilt = XUI::UICameraRig::get_UICamera();
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(rebuilt));
    EXPECT_NE(rebuilt, camera);
    // The rig outlives the row through its statics, so its root is destroyed here.
    MovraEngine::Object::DestroyImmediate(XUI::UICameraRig::get_RootObject());
}
// Start-up runs twice because a second run must change nothing: with Notify in the hook list
// twice, each notification would call its Lua handler twice.
TEST_F(ListenerTest, TheStartUpStepHooksTheRouterOnceRegistersTheListGlobalsAndBuildsTheRig)
{
    if (LookupLayerIndex(XUI::UICameraRig::kLayerName) < 0)
        RegisterLayer(5, XUI::UICameraRig::kLayerName);
    XUI::StartUIGlue(L());
    XUI::StartUIGlue(L());
    int hooked = 0;
    // Counts the router's own hook and ignores others, so the row does not depend on the length of
    // the list.
    for (XUI::UICamera::EventHook hook : XUI::UICamera::eventHook)
        hooked += hook == &XUI::UILuaEventRouter::Notify ? 1 : 0;
    EXPECT_EQ(hooked, 1);
    // The list functions are plain globals that share the prefix UIList_; type gives "nil" for one
    // that was not registered, which would show at its place in the log.
    Run(R"(
      local names = { "SetItemCount", "SetItemFunction", "GetItem", "GetFirstVisibleIndex", "ScrollToIndex", "Clear",
                      "RefreshVisible", "RecycleRows", "ScrollToTop", "ScrollToEnd" }
      for _, name in ipairs(names) do log[#log + 1] = type(_G["UIList_" .. name]) end
    )");
    EXPECT_EQ(Log(), "function|function|function|function|function|function|function|function|function|function");
    // The static is read directly, since get_RootObject would build a missing rig itself and hide
    // that start-up had not.
    GameObject* root = XUI::UICameraRig::rootObject;
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(root));
    MovraEngine::Object::DestroyImmediate(root);
}
} // namespace
