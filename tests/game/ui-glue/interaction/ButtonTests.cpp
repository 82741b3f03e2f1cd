// Colour buttons and buttons: states per control scheme, colours, sprites, click lists and the
// enabled flag carried by the collider.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

// A named namespace: the unity build must not see these names in the files after this one.
namespace ButtonTests
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using XUI::UIButton;
using XUI::UIButtonColor;
using XUI::UICamera;

// Filled by ButtonClickProbe::Clicked in the order the lists run, one "label by button" entry per
// call. It outlives a single test, so SetUp clears it; otherwise the exact vector comparisons
// would see entries from an earlier test.
std::vector<std::string> g_ButtonClicks;

// The callee of click lists: records which button ran the list and may click another one.
struct ButtonClickProbe : tressel::Object
{
    // Names the list the probe sits in, so an entry tells which list ran apart from which button
    // was current.
    tressel::String* label;
    // Button to click from inside the running list; null means the probe just records.
    UIButton* nested;
    void Clicked()
    {
        // UIButton::current is null outside a click list, so the name is read only after a check.
        // A probe labelled "outer" run by the button Outer yields "outer by Outer"; called with no
        // current button it would yield "outer by none".
        const std::string by = UIButton::current != nullptr ? tressel::StringToUtf8(UIButton::current->get_gameObject()->get_name()) : "none";
        g_ButtonClicks.push_back(tressel::StringToUtf8(label) + " by " + by);
        // The nested click comes after the entry is stored. If the inner list did run, its entry
        // would therefore follow the outer one.
        if (nested != nullptr)
            nested->OnClick();
    }
};
// This static object is built before the tests start. It registers the method under the name
// "Clicked", which AddClick later looks up; the two strings must stay the same.
tressel::ClassDef<ButtonClickProbe> s_ButtonClickProbe("Game.dll", "ButtonTests", "ButtonClickProbe",
                                                       [](tressel::ClassBuilder<ButtonClickProbe>& c)
                                                       { c.Method<&ButtonClickProbe::Clicked>("Clicked"); });

// Adds one probe to the button's click list. The probe goes in as the handler's target, so each
// call gets its own label and nested button.
void AddClick(UIButton* button, const char* label, UIButton* nested = nullptr)
{
    auto* probe = static_cast<ButtonClickProbe*>(tressel::NewObject(tressel::ClassOf<ButtonClickProbe>()));
    probe->label = tressel::NewString(label);
    probe->nested = nested;
    // The 0 matches Clicked's empty parameter list. A parameter added to Clicked needs a change
    // here too.
    const tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<ButtonClickProbe>(), "Clicked", 0);
    XUI::EventDelegate::Add(button->onClick, XUI::EventDelegate::MakeHandler(probe, method.method));
}

// Compares channel by channel, alpha included, because the colours are floats that may come out of
// arithmetic. A difference of 0.00001 or more in one channel makes the colours unequal.
bool SameColor(Color a, Color b)
{
    // std::abs keeps the test symmetric, so the order of the two arguments does not matter.
    return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f &&
           std::abs(a.a - b.a) < 1e-5f;
}

// Asks the widget and not the button, so the assertions see what is on show, whatever sprite the
// button has stored for its state.
std::string SpriteName(XUI::UISprite* sprite) { return tressel::StringToUtf8(sprite->get_atlasSpriteName()); }

// Gives each test registered classes, a fresh event camera state and an empty click record. The
// tests call the button's message methods directly; no input frame runs, so a tween that has been
// started is checked by its target and not by its progress.
class ButtonTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The collider's enabled flag goes through the physics bindings' internal calls.
        RegisterPhysicsBindings();
        // Comes before a test body adds a UIButton, and before
        // ColliderCarriesTheEnabledFlagWithDisabledSpriteAndColour uses the isDisabledButton hook.
        XUI::RegisterGlueInteractionClasses();
        UICamera::ResetState();
        // Tests write pointer->current and pointer->pressed with no null check, so a pointer state
        // has to exist before the body starts. It is made after ResetState so that the reset
        // cannot touch it.
        UICamera::pointer = UICamera::PointerState::New();
        g_ButtonClicks.clear();
        // ButtonWithoutColourSourceStaysInertUntilOneExists expects an empty console, so lines
        // logged during setup must not be left in it.
        WidgetTests::ClearConsole();
    }
    // The camera state and the current button are static and would otherwise reach the next test.
    // They are cleared before the base class takes its own setup down.
    void TearDown() override
    {
        UICamera::ResetState();
        UICamera::pointer = nullptr;
        UIButton::current = nullptr;
        WidgetTest::TearDown();
    }

    // A sprite widget showing "n" with a collider and a button whose state sprites are "h", "p", "d".
    UIButton* MakeButton(const char* name = "Button")
    {
        // The name is what the click probe records, so tests with two buttons pass different
        // names.
        GameObject* object = WidgetTests::MakeObject(name);
        m_Sprite = object->AddComponent<XUI::UISprite>();
        // Set before the button is added: the button takes the sprite the widget shows at
        // initialisation as its normal sprite, and "n" must be there by then.
        m_Sprite->set_atlasSpriteName(tressel::NewString("n"));
        // The button's enabled flag lives on this collider. Without it get_isEnabled() is false,
        // as WithoutColliderTheButtonReadsDisabledAndSettingItKeepsTheState shows.
        XUI::UIWidgetTools::AddWidgetCollider(object);
        auto* button = object->AddComponent<UIButton>();
        button->hoverSprite = tressel::NewString("h");
        button->pressedSprite = tressel::NewString("p");
        button->disabledSprite = tressel::NewString("d");
        return button;
    }
    // Holds the sprite of the latest MakeButton call. After two calls it no longer refers to the
    // first button's widget.
    XUI::UISprite* m_Sprite = nullptr;
};

// What the button shows after one message, per control scheme.
struct SchemeCase
{
    // Written to UICamera::inputMode before the message is sent.
    int32_t scheme;
    // Set instantly before the message. When it equals the expected state, the row checks that
    // nothing was started.
    int32_t startState;
    const char* message; // "hover", "press", "select"
    // Passed on unchanged: true for hover begin, press down or selection, false for their ends.
    bool argument;
    bool touchOverOwn;   // the current touch is over the button
    bool hoveredIsOwn;   // the hovered object is the button
    // Also the index into the sprite and colour arrays of the test, so it has to stay within 0 to
    // 3.
    int32_t expected;
};

// Each row builds a button, puts it in the start state, sends one message and checks state, sprite
// and tween together. The pointer's current object and the hovered object are set separately,
// because a release depends on both: the two mouse rows released over the button differ just in
// hoveredIsOwn and end in Hover and Normal.
TEST_F(ButtonTest, MessagesMoveTheStateColourAndSpritePerScheme)
{
    const SchemeCase cases[] = {
        {UICamera::Mouse, UIButtonColor::Normal, "hover", true, false, false, UIButtonColor::Hover},
        {UICamera::Touch, UIButtonColor::Hover, "hover", false, false, false, UIButtonColor::Normal},
        {UICamera::Controller, UIButtonColor::Normal, "press", true, true, false, UIButtonColor::Pressed},
        // Release over the button: the controller and the mouse over it go to Hover, a touch to Normal.
        {UICamera::Mouse, UIButtonColor::Pressed, "press", false, true, true, UIButtonColor::Hover},
        {UICamera::Mouse, UIButtonColor::Pressed, "press", false, true, false, UIButtonColor::Normal},
        {UICamera::Touch, UIButtonColor::Pressed, "press", false, true, true, UIButtonColor::Normal},
        {UICamera::Controller, UIButtonColor::Pressed, "press", false, true, false, UIButtonColor::Hover},
        // Released over another object.
        {UICamera::Controller, UIButtonColor::Pressed, "press", false, false, true, UIButtonColor::Normal},
        // Selection hovers only under the controller; deselection always returns to Normal.
        {UICamera::Mouse, UIButtonColor::Normal, "select", true, false, false, UIButtonColor::Normal},
        {UICamera::Touch, UIButtonColor::Normal, "select", true, false, false, UIButtonColor::Normal},
        {UICamera::Controller, UIButtonColor::Normal, "select", true, false, false, UIButtonColor::Hover},
        {UICamera::Mouse, UIButtonColor::Hover, "select", false, false, false, UIButtonColor::Normal},
        {UICamera::Touch, UIButtonColor::Pressed, "select", false, false, false, UIButtonColor::Normal},
    };
    // Indexed by state: 0 Normal, 1 Hover, 2 Pressed, 3 Disabled. The colours array below uses the
    // same order.
    const char* sprites[] = {"n", "h", "p", "d"};
    for (const SchemeCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.message) + " scheme " + std::to_string(c.scheme) + " from " + std::to_string(c.startState));
        UIButton* button = MakeButton();
        // Copied before the button changes state, so the expected values do not come from the
        // change under test.
        const Color colours[] = {button->get_defaultColor(), button->hoverColor, button->pressedColor, button->disabledColor};
        // The instant change leaves the colour tween off. A tween found running after the message
        // was therefore started by the message.
        button->SetState(c.startState, true);
        UICamera::inputMode = c.scheme;
        GameObject* own = button->get_gameObject();
        // A real object stands in for "not the button", so a false flag means the pointer is over
        // something else and not over nothing.
        GameObject* elsewhere = WidgetTests::MakeObject("Elsewhere");
        UICamera::pointer->current = c.touchOverOwn ? own : elsewhere;
        // The touch counts as pressed on the button in every row; where it is at the time of the
        // message varies through pointer->current.
        UICamera::pointer->pressed = own;
        UICamera::hoverTarget = c.hoveredIsOwn ? own : elsewhere;
        const std::string message = c.message;
        if (message == "hover")
            button->OnHover(c.argument);
        else if (message == "press")
            button->OnPress(c.argument);
        else
            button->OnSelect(c.argument);
        EXPECT_EQ(button->get_state(), c.expected);
        // Sprites change at once and have no tween, so the new one is visible right after the
        // message.
        EXPECT_EQ(SpriteName(m_Sprite), sprites[c.expected]);
        // A state that did not change started no tween.
        auto* tween = own->GetComponent<XUI::TweenColor>();
        // A mouse selection from Normal expects Normal. There may then be no tween component at
        // all, or one that is switched off, and both count as no change.
        if (c.expected == c.startState)
        {
            EXPECT_FALSE(MovraEngine::Object::op_Implicit(tween) && tween->get_enabled());
        }
        else
        {
            // Stops the test before the next line reads through a missing tween.
            ASSERT_TRUE(MovraEngine::Object::op_Implicit(tween));
            // Compares the tween's target, because no frame has passed to carry the widget's
            // colour there.
            EXPECT_TRUE(SameColor(tween->to, colours[c.expected]));
        }
        // Destroys the button within the row, so the next MakeButton does not work beside a
        // leftover button and collider.
        MovraEngine::Object::DestroyImmediate(own);
    }
}

// Pins the instant path that other tests use to prepare a start state: the colour has arrived, and
// the tween component exists but is off.
TEST_F(ButtonTest, InstantChangeLeavesTheTargetAtTheColourWithTheTweenOff)
{
    UIButton* button = MakeButton();
    button->SetState(UIButtonColor::Pressed, true);
    // Checked with no frame in between, so the colour cannot have come from a running tween.
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), button->pressedColor));
    auto* tween = button->get_gameObject()->GetComponent<XUI::TweenColor>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(tween));
    EXPECT_FALSE(tween->get_enabled());
    // The same state again starts nothing: the tween stays off.
    button->SetState(UIButtonColor::Pressed, false);
    // The second call asks for a gradual change, which would switch the tween on if the state had
    // differed.
    EXPECT_FALSE(tween->get_enabled());
}

// The default colour is stored at once but shown only in the Normal state. Blue is set while
// Disabled, the widget keeps the disabled colour, and the return to Normal reveals the blue.
TEST_F(ButtonTest, DefaultColourSetWhileDisabledKeepsTheDisabledColour)
{
    UIButton* button = MakeButton();
    button->SetState(UIButtonColor::Disabled, true);
    button->set_defaultColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(button->get_state(), UIButtonColor::Disabled);
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), button->disabledColor));
    button->SetState(UIButtonColor::Normal, true);
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), Color(0.0f, 0.0f, 1.0f, 1.0f)));
    // Reset brings back the colour the widget had at initialisation.
    button->ResetDefaultColor();
    // The button is already Normal here. Going through Hover makes the next call a real state
    // change, which applies the default colour again.
    button->SetState(UIButtonColor::Hover, true);
    button->SetState(UIButtonColor::Normal, true);
    // White is the colour the new sprite widget started with, not the blue set above.
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), Color(1.0f, 1.0f, 1.0f, 1.0f)));
}

// Uses the base class UIButtonColor, which looks for something to colour when an event arrives. A
// failed search leaves it uninitialised, so a later event can try again.
TEST_F(ButtonTest, ButtonWithoutColourSourceStaysInertUntilOneExists)
{
    GameObject* own = WidgetTests::MakeObject("Plain");
    GameObject* configured = WidgetTests::MakeObject("Configured");
    auto* button = own->AddComponent<UIButtonColor>();
    // The configured target has no widget yet, so it offers nothing to colour.
    button->tweenTarget = configured;
    button->OnHover(true);
    EXPECT_FALSE(button->initialised);
    // The failed attempt also clears the configured target. This is why the second event falls
    // back to the button's own object.
    EXPECT_EQ(button->tweenTarget, nullptr);
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(configured->GetComponent<XUI::TweenColor>()));
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(own->GetComponent<XUI::TweenColor>()));
    EXPECT_TRUE(WidgetTests::Console().empty());
    // The next event looks at the own object, which now has a widget.
    configured->AddComponent<XUI::UISprite>();
    // Both objects now have a sprite, so the choice between them is a real one.
    own->AddComponent<XUI::UISprite>();
    button->OnHover(true);
    EXPECT_TRUE(button->initialised);
    EXPECT_EQ(button->tweenTarget, own);
    EXPECT_EQ(button->get_state(), UIButtonColor::Hover);
    // The configured object has a widget by now and still gets no tween, because its link was
    // dropped at the first event.
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(configured->GetComponent<XUI::TweenColor>()));
}

// Follows one button off and on again. Disabling goes to the collider, while the component itself
// stays enabled.
TEST_F(ButtonTest, ColliderCarriesTheEnabledFlagWithDisabledSpriteAndColour)
{
    UIButton* button = MakeButton();
    auto* collider = button->get_gameObject()->GetComponent<MovraEngine::Collider>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(collider));
    EXPECT_TRUE(button->get_isEnabled());
    button->set_isEnabled(false);
    EXPECT_FALSE(collider->get_enabled());
    // The component must stay on; get_enabled() and get_isEnabled() answer different questions.
    EXPECT_TRUE(button->get_enabled());
    EXPECT_EQ(button->get_state(), UIButtonColor::Disabled);
    EXPECT_EQ(SpriteName(m_Sprite), "d");
    // The colour may still be on its way, so the tween's target is checked and not the widget's
    // colour.
    EXPECT_TRUE(SameColor(button->get_gameObject()->GetComponent<XUI::TweenColor>()->to, button->disabledColor));
    // Key navigation skips a switched-off button.
    ASSERT_NE(XUI::UIKeyNavigation::isDisabledButton, nullptr);
    EXPECT_TRUE(XUI::UIKeyNavigation::isDisabledButton(button->get_gameObject()));
    // A disabled button ignores hovers and clicks.
    AddClick(button, "click");
    button->OnHover(true);
    button->OnClick();
    EXPECT_EQ(button->get_state(), UIButtonColor::Disabled);
    EXPECT_TRUE(g_ButtonClicks.empty());
    button->set_isEnabled(true);
    EXPECT_TRUE(collider->get_enabled());
    // The result is Normal and not Hover, so the hover sent while the button was disabled left no
    // trace.
    EXPECT_EQ(button->get_state(), UIButtonColor::Normal);
    EXPECT_EQ(SpriteName(m_Sprite), "n");
    EXPECT_FALSE(XUI::UIKeyNavigation::isDisabledButton(button->get_gameObject()));
}

// With no collider to carry the flag, get_isEnabled() is false while the component is enabled.
TEST_F(ButtonTest, WithoutColliderTheButtonReadsDisabledAndSettingItKeepsTheState)
{
    GameObject* object = WidgetTests::MakeObject("NoCollider");
    object->AddComponent<XUI::UISprite>();
    auto* button = object->AddComponent<UIButton>();
    EXPECT_FALSE(button->get_isEnabled());
    button->set_enabled(true);
    // Hover is neither the state of a disabled button nor that of one switched on, so a change in
    // either direction would show.
    button->SetState(UIButtonColor::Hover, true);
    // Without a collider the button reads as disabled already, so nothing changes.
    button->set_isEnabled(false);
    EXPECT_TRUE(button->get_enabled());
    EXPECT_EQ(button->get_state(), UIButtonColor::Hover);
    // Switching on is the opposite of what the button reads, yet it must not reset the state to
    // Normal either.
    button->set_isEnabled(true);
    EXPECT_TRUE(button->get_enabled());
    EXPECT_EQ(button->get_state(), UIButtonColor::Hover);
}

// UIButton::current serves as the guard: while one list runs, the click on another button adds
// nothing.
TEST_F(ButtonTest, NestedClickRunsOnlyTheOuterList)
{
    UIButton* inner = MakeButton("Inner");
    UIButton* outer = MakeButton("Outer");
    AddClick(inner, "inner");
    // The outer probe holds the inner button, so its Clicked calls inner->OnClick() while Outer is
    // still current.
    AddClick(outer, "outer", inner);
    outer->OnClick();
    EXPECT_EQ(g_ButtonClicks, std::vector<std::string>{"outer by Outer"});
    // current has to be cleared after the list; if it stayed set, the inner click below would be
    // swallowed too.
    EXPECT_EQ(UIButton::current, nullptr);
    // The same inner button now runs its list, which shows that the nesting kept it silent before,
    // not a missing handler.
    inner->OnClick();
    EXPECT_EQ(g_ButtonClicks, (std::vector<std::string>{"outer by Outer", "inner by Inner"}));
}

// The lock covers the sprite alone; state and colour go on changing under it.
TEST_F(ButtonTest, LockedSpriteKeepsTheSpriteWhileColoursChange)
{
    UIButton* button = MakeButton();
    button->set_lockSprite(true);
    button->SetState(UIButtonColor::Pressed, true);
    EXPECT_EQ(SpriteName(m_Sprite), "n");
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), button->pressedColor));
    button->set_lockSprite(false);
    // The sprite follows the state again even though the state does not change.
    button->SetState(UIButtonColor::Pressed, true);
    EXPECT_EQ(SpriteName(m_Sprite), "p");
}

// The normal sprite is replaced twice, once while the widget shows it and once while it does not.
TEST_F(ButtonTest, EmptyStateSpriteKeepsTheShownOneAndNormalSpriteChangesFollowTheWidget)
{
    UIButton* button = MakeButton();
    // An empty name means no sprite for this state, so the change to Hover leaves "n" on show.
    button->hoverSprite = tressel::NewString("");
    button->SetState(UIButtonColor::Hover, true);
    EXPECT_EQ(SpriteName(m_Sprite), "n");
    // The widget still shows the old normal sprite: the new one shows at once.
    button->set_normalSprite(tressel::NewString("n2"));
    // The state is still Hover here. What decides is that the widget shows the old normal sprite,
    // not that the button is Normal.
    EXPECT_EQ(SpriteName(m_Sprite), "n2");
    button->SetState(UIButtonColor::Pressed, true);
    // Pressed shows "p": a new normal sprite waits for the Normal state.
    button->set_normalSprite(tressel::NewString("n3"));
    EXPECT_EQ(SpriteName(m_Sprite), "p");
    button->SetState(UIButtonColor::Normal, true);
    EXPECT_EQ(SpriteName(m_Sprite), "n3");
}

// The same drag-over is sent twice with the touch pressed elsewhere; dragHighlight alone turns the
// refusal into Pressed.
TEST_F(ButtonTest, DragOverReactsOnlyToTouchesPressedOnTheButtonUnlessHighlighted)
{
    UIButton* button = MakeButton();
    GameObject* elsewhere = WidgetTests::MakeObject("Elsewhere");
    UICamera::pointer->pressed = elsewhere;
    button->OnDragOver();
    EXPECT_EQ(button->get_state(), UIButtonColor::Normal);
    button->dragHighlight = true;
    button->OnDragOver();
    EXPECT_EQ(button->get_state(), UIButtonColor::Pressed);
    button->OnDragOut();
    EXPECT_EQ(button->get_state(), UIButtonColor::Normal);
}
// The play triggers on a button's object follow the button: the sound plays only while the
// button is enabled, and the animation trigger takes over its drag highlight.
TEST_F(ButtonTest, PlayTriggersFollowTheButtonOnTheirObject)
{
    UIButton* button = MakeButton();
    auto* sound = button->get_gameObject()->AddComponent<XUI::UIPlaySound>();
    ASSERT_TRUE(button->get_isEnabled());
    EXPECT_TRUE(sound->get_canPlay());
    button->set_isEnabled(false);
    EXPECT_FALSE(sound->get_canPlay());
    // With no button on its object the sound has nothing to follow and may play.
    auto* loose = WidgetTests::MakeObject("NoButton")->AddComponent<XUI::UIPlaySound>();
    EXPECT_TRUE(loose->get_canPlay());

    // Set before the animation trigger is added, so the flag is already there when Awake reads it.
    button->dragHighlight = true;
    auto* animation = button->get_gameObject()->AddComponent<XUI::UIPlayAnimation>();
    animation->Awake();
    EXPECT_TRUE(animation->dragHighlight);
}

// Runs one chunk against a real button, then checks from C++ that the widget ended where the
// script left it.
TEST_F(ButtonTest, LuaScriptsReachTheStateColourAndSpriteMembers)
{
    UIButton* button = MakeButton("LuaButton");
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    // The wrappers are registered before the button is pushed, since PushManaged names the wrapper
    // class "UIButton".
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, button, "UIButton");
    lua_setglobal(L, "button");
    // Failed checks are gathered by name and returned as one string, so a single run reports them
    // all instead of stopping at the first.
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        check(button:get_normalSprite() == "n", "normal sprite read at initialisation")
        button:set_state(2)
        check(button:get_state() == 2, "state through the inherited member")
        button:set_lockSprite(true)
        check(button:get_lockSprite(), "lock flag")
        button:set_lockSprite(false)
        button:set_defaultColor(Color.New(0, 0, 1, 1))
        local c = button:get_defaultColor()
        check(c.b == 1 and c.r == 0, "default colour as a colour")
        check(not pcall(button.set_defaultColor, button, Vector4(0, 0, 1, 1)), "a vector is no colour")
        button:ResetDefaultColor()
        check(button:get_defaultColor().r == 1, "reset to the starting colour")
        check(button.isEnabled, "enabled through its collider")
        button.isEnabled = false
        check(not button.isEnabled and button:get_state() == 3, "switched off: disabled")
        button.isEnabled = true
        check(button.isEnabled and button:get_state() == 0, "switched on again: normal")
        button:set_state(2)
        button:UpdateColor(true)
        button:set_normalSprite("other")
        check(button:get_normalSprite() == "other", "normal sprite stored")
        return table.concat(failures, ", ")
    )";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    // No arguments and one result: the joined list of failures, left on top of the stack.
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    // The result string belongs to the Lua state, so it is compared before the stack is cleared
    // and the state is released.
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    // The script's last set_state(2) is Pressed, and its UpdateColor(true) applies the colour at
    // once, so the widget shows it with no frame run.
    EXPECT_EQ(button->get_state(), UIButtonColor::Pressed);
    EXPECT_TRUE(SameColor(m_Sprite->get_color(), button->pressedColor));
}
} // namespace ButtonTests
