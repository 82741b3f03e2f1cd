// The image button's sprites by state (a missing hover sprite, no collider), saved options
// over a preferences file of their own (popups, check boxes, toggle groups, shared keys) and
// the tooltip's fade, slide and scale and its push back from the screen's right edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Scene/DestroyObject.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/choice/UIImageButton.h"
#include "game/ui-widgets/choice/UISavedOption.h"
#include "game/ui-widgets/choice/UITooltip.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "platform/uikit/NSUserDefaults.h"
#include "game/ui-widgets/choice/ChoiceColliders.h"
#include "tests/TestTempDir.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"
#include "tests/game/ui-widgets/choice/ChoiceTestSupport.h"

namespace
{
using MovraEngine::Vector3;

using ChoiceTests::Text;
using ChoiceTests::Utf8;

class ChoiceExtrasTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        // The objects go first because their materials still use the textures that ReleaseTextures
        // destroys next.
        WidgetTest::TearDown();
        ChoiceTests::ReleaseTextures();
        // This static outlives the test, so it is put back to keep one test's frame number out of
        // the next.
        XUI::UIPanel::mUpdateFrame = -1;
    }
};

using ImageButtonTest = ChoiceExtrasTest;

// Builds a button on the same object as its sprite and leaves the target unset, so the button has
// to find the sprite itself. The collider, when wanted, is added before OnEnable, because the
// button's enabled state depends on it.
XUI::UIImageButton* MakeButton(bool collider)
{
    MovraEngine::GameObject* object = WidgetTests::MakeObject("ImageButton");
    auto* sprite = object->AddComponent<XUI::UISprite>();
    sprite->set_atlas(ChoiceTests::MakeAtlas());
    sprite->set_atlasSpriteName(Text("normal"));
    if (collider)
        XUI::UIWidgetTools::AddWidgetCollider(object);
    auto* button = object->AddComponent<XUI::UIImageButton>();
    button->normalSprite = Text("normal");
    button->hoverSprite = Text("hover");
    button->pressedSprite = Text("pressed");
    button->disabledSprite = Text("disabled");
    // Called by hand after the four names are set, so the first state is shown with the final
    // names.
    button->OnEnable();
    return button;
}

// Reads the name from the sprite the button drives, so the tests check what is displayed and not
// the button's own fields.
std::string Shown(XUI::UIImageButton* button) { return Utf8(button->target->get_atlasSpriteName()); }
} // namespace

TEST_F(ImageButtonTest, TheSpriteFollowsHoverPressAndTheCollidersEnabledState)
{
    XUI::UIImageButton* button = MakeButton(true);
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(button->target)) << "the sprite on the object is found";
    struct Step
    {
        const char* what;
        void (*act)(XUI::UIImageButton*);
        const char* shown;
    };
    // The steps run in order on one button, and each starts from the state the last one left.
    // Hovering while disabled must therefore still show "disabled", and enabling must bring back
    // "normal" rather than "hover".
    for (const Step& s : {Step{"hover", [](XUI::UIImageButton* b) { b->OnHover(true); }, "hover"},
                          Step{"press", [](XUI::UIImageButton* b) { b->OnPress(true); }, "pressed"},
                          // Released with no pointer over it (touches point at nothing).
                          Step{"release", [](XUI::UIImageButton* b) { b->OnPress(false); }, "normal"},
                          Step{"disable", [](XUI::UIImageButton* b) { b->set_isEnabled(false); }, "disabled"},
                          Step{"hover while disabled", [](XUI::UIImageButton* b) { b->OnHover(true); }, "disabled"},
                          Step{"enable", [](XUI::UIImageButton* b) { b->set_isEnabled(true); }, "normal"}})
    {
        s.act(button);
        EXPECT_EQ(Shown(button), s.shown) << s.what;
    }
    EXPECT_TRUE(button->get_isEnabled());
    // The button's answer and the state of the collider on its object have to agree.
    EXPECT_TRUE(XUI::ChoiceColliders::IsEnabled(button->get_gameObject()));

    // A hover sprite the atlas lacks keeps the current sprite.
    button->hoverSprite = Text("missing");
    // MakeAtlas has no sprite called "missing", so the name shown before the hover, "normal", has
    // to stay.
    button->OnHover(true);
    EXPECT_EQ(Shown(button), "normal");
}

TEST_F(ImageButtonTest, WithoutAColliderTheButtonIsDisabledAndStaysSo)
{
    XUI::UIImageButton* button = MakeButton(false);
    EXPECT_FALSE(button->get_isEnabled());
    EXPECT_EQ(Shown(button), "disabled");
    // There is no collider to switch on, so the request changes neither the state nor the sprite.
    button->set_isEnabled(true);
    EXPECT_FALSE(button->get_isEnabled());
    EXPECT_EQ(Shown(button), "disabled");
    // Empty names take the current sprite when validated.
    button->pressedSprite = nullptr;
    // The sprite shows "disabled" at this point, so that is the name the empty pressed sprite
    // takes.
    button->OnValidate();
    EXPECT_EQ(Utf8(button->pressedSprite), "disabled");
}

namespace
{
// Gives each test a preferences file in its own temporary folder, so values kept by one test
// cannot reach another.
class SavedOptionTest : public ChoiceExtrasTest
{
protected:
    void SetUp() override
    {
        ChoiceExtrasTest::SetUp();
        // Without a folder there is nowhere to keep the file, so the test stops before a store is
        // opened.
        ASSERT_FALSE(m_Folder.Path().empty());
        Reopen();
    }
    void TearDown() override
    {
        // PlayerPrefs holds a plain pointer to the store, so it is detached before the store is
        // deleted. The base tear-down then destroys the options with no store attached.
        PlayerPrefs::SetStore(nullptr);
        m_Store.reset();
        ChoiceExtrasTest::TearDown();
    }
    // Writes what is kept and reads the file back into a new store, as a second process would.
    void Reopen()
    {
        // The first call, from SetUp, has no store yet. Later calls must write before the new
        // store reads the same file.
        if (m_Store)
            m_Store->synchronize();
        m_Store = std::make_unique<NSUserDefaults>(std::string(m_Folder / "UserDefaults.plist"));
        // Must follow at once: the assignment above has deleted the old store, which PlayerPrefs
        // still points at until this call.
        PlayerPrefs::SetStore(m_Store.get());
    }
    // The object's name matters, as an option without a key name builds its key from it. Start is
    // left to the test, which decides whether the option loads before or after it.
    template <class T> T* Choice(const char* name, MovraEngine::GameObject* parent = nullptr)
    {
        T* choice = WidgetTests::MakeObject(name, parent)->template AddComponent<T>();
        return choice;
    }
    // Runs Awake and OnEnable by hand, so the kept value is loaded during this call. With no key
    // the name stays null and the key comes from the object; a given key is used as it stands,
    // without the prefix.
    XUI::UISavedOption* Save(MovraEngine::GameObject* object, const char* key = nullptr)
    {
        auto* option = object->AddComponent<XUI::UISavedOption>();
        option->keyName = key != nullptr ? Text(key) : nullptr;
        option->Awake();
        option->OnEnable();
        return option;
    }

    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // that writes there.
    TestTempDir m_Folder{"movra-saved-option"};
    std::unique_ptr<NSUserDefaults> m_Store;
};
} // namespace

TEST_F(SavedOptionTest, ACheckBoxStartsOnWhenNothingIsKeptAndKeepsItsLastState)
{
    auto* box = Choice<XUI::UIToggle>("Music");
    // Set to off on purpose: the box can only end up on because the option found nothing kept.
    box->initiallyOn = false;
    // The option is enabled before the box starts, so its choice has to survive Start.
    XUI::UISavedOption* option = Save(box->get_gameObject());
    EXPECT_EQ(Utf8(option->get_key()), std::string(XUI::kSavedOptionKeyPrefix) + "Music");
    box->Start();
    EXPECT_TRUE(box->get_value()) << "nothing kept: on";
    box->OnClick();
    // The default of -1 tells "nothing kept" apart from a kept 0, which means off.
    EXPECT_EQ(PlayerPrefs::GetInt(Utf8(option->get_key()), -1), 0);
    option->OnDisable();
    // This click turns the box on again, yet the kept value must stay 0 because the option no
    // longer listens.
    box->OnClick();
    EXPECT_EQ(PlayerPrefs::GetInt(Utf8(option->get_key()), -1), 0) << "not saved once disabled";

    Reopen();
    // The same object name gives the same key, so the new box takes up the value kept by the first
    // one.
    auto* again = Choice<XUI::UIToggle>("Music");
    Save(again->get_gameObject());
    again->Start();
    EXPECT_FALSE(again->get_value());
}

TEST_F(SavedOptionTest, APopupKeepsItsTextAndAGroupTheNameOfItsActiveChild)
{
    auto* popup = Choice<XUI::UIPopupList>("Language");
    tressel::ListAdd(popup->items, Text("English"));
    tressel::ListAdd(popup->items, Text("Deutsch"));
    Save(popup->get_gameObject(), "language choice");
    popup->Start();
    EXPECT_EQ(Utf8(popup->get_value()), "English") << "nothing kept: the selection stays";
    EXPECT_EQ(PlayerPrefs::GetString("language choice", ""), "English") << "the start report is kept";
    // Changes the kept text from "English" to "Deutsch", the value looked for after the store is
    // reopened.
    popup->set_value(Text("Deutsch"));

    MovraEngine::GameObject* group = WidgetTests::MakeObject("Speed");
    XUI::UIToggle* toggles[3];
    const char* names[] = {"Slow", "Normal", "Fast"};
    for (int i = 0; i < 3; ++i)
    {
        toggles[i] = Choice<XUI::UIToggle>(names[i], group);
        // The shared group number makes the three toggles exclusive: turning on "Fast" turns off
        // "Slow".
        toggles[i]->group = 4;
        toggles[i]->initiallyOn = i == 0;
    }
    // The option sits on the parent, which has no toggle or popup of its own, so it keeps the name
    // of the child that is on.
    XUI::UISavedOption* groupOption = Save(group);
    for (XUI::UIToggle* toggle : toggles)
        toggle->Start();
    toggles[2]->OnClick();
    // The kept name is checked only after the option is disabled, so the test does not require the
    // click itself to have stored it.
    groupOption->OnDisable();
    EXPECT_EQ(PlayerPrefs::GetString("Saved Option: Speed", ""), "Fast");

    Reopen();
    auto* popupAgain = Choice<XUI::UIPopupList>("Language");
    tressel::ListAdd(popupAgain->items, Text("English"));
    tressel::ListAdd(popupAgain->items, Text("Deutsch"));
    Save(popupAgain->get_gameObject(), "language choice");
    popupAgain->Start();
    EXPECT_EQ(Utf8(popupAgain->get_value()), "Deutsch");
    // "Deutsch" was added second, so the loaded text has to select index 1 and not just show as a
    // label.
    EXPECT_EQ(popupAgain->get_selectedIndex(), 1);

    // A kept name no child carries turns every child off.
    PlayerPrefs::SetString("Saved Option: Speed", "Turbo");
    MovraEngine::GameObject* groupAgain = WidgetTests::MakeObject("Speed");
    XUI::UIToggle* first = Choice<XUI::UIToggle>("Slow", groupAgain);
    first->initiallyOn = true;
    XUI::UIToggle* last = Choice<XUI::UIToggle>("Fast", groupAgain);
    // Called after both children exist, since loading has to reach them. Neither toggle has been
    // started, so the kept name must also act on toggles that are not started yet.
    Save(groupAgain);
    EXPECT_FALSE(first->get_value());
    EXPECT_FALSE(last->get_value());
}

TEST_F(SavedOptionTest, APopupWithNoKeptTextKeepsTheSelectionItHas)
{
    auto* popup = Choice<XUI::UIPopupList>("Quality");
    tressel::ListAdd(popup->items, Text("High"));
    tressel::ListAdd(popup->items, Text("Low"));
    // Unlike the test above, the popup is started and changed before the option exists. "Low" is
    // the second item, so a fall back to the first would show.
    popup->Start();
    popup->set_value(Text("Low"));
    XUI::UISavedOption* option = Save(popup->get_gameObject(), "quality choice");
    EXPECT_EQ(Utf8(popup->get_value()), "Low") << "nothing kept";
    // The default "none" can only come back when the key is absent.
    EXPECT_EQ(PlayerPrefs::GetString("quality choice", "none"), "none") << "an unchanged selection is not stored";

    // A kept empty text is no selection either.
    option->OnDisable();
    PlayerPrefs::SetString("quality choice", "");
    // Enabling again repeats the load, this time with an empty text under the key.
    option->OnEnable();
    EXPECT_EQ(Utf8(popup->get_value()), "Low") << "empty text kept";
}

// Both keys come from the name "Sound", so the options use one entry and the last one to save
// decides it.
TEST_F(SavedOptionTest, OptionsWithoutAKeyNameOnObjectsOfOneNameShareTheirValue)
{
    auto* a = Choice<XUI::UIToggle>("Sound");
    auto* b = Choice<XUI::UIToggle>("Sound");
    XUI::UISavedOption* first = Save(a->get_gameObject());
    XUI::UISavedOption* second = Save(b->get_gameObject());
    EXPECT_EQ(Utf8(first->get_key()), Utf8(second->get_key()));
    a->Start();
    // With nothing kept the box starts on, so one click turns it off and keeps 0. The third box,
    // made after reopening, must then be off.
    a->OnClick();
    Reopen();
    auto* c = Choice<XUI::UIToggle>("Sound");
    Save(c->get_gameObject());
    c->Start();
    EXPECT_FALSE(c->get_value());
}

namespace
{
// Shared by the recording methods and not emptied by the fixture, so a test clears it before use.
std::vector<std::string> g_TooltipCalls;

// A managed subclass of the tooltip whose overrides record their calls before the base ones run.
struct RecordingTooltip : XUI::UITooltip
{
    void Ctor() { UITooltip::Ctor(); }
    void SetText(tressel::String* text)
    {
        g_TooltipCalls.push_back("text");
        UITooltip::SetText(text);
    }
    void SetAlpha(float alpha)
    {
        // Exactly 0 gets its own entry, which separates hiding the tooltip from a step of the
        // fade.
        g_TooltipCalls.push_back(alpha == 0.0f ? "alpha 0" : "alpha");
        UITooltip::SetAlpha(alpha);
    }
};
// The overrides are registered under the names of the base members, so calls the base class makes
// through its virtual slots land in the recording methods.
tressel::ClassDef<RecordingTooltip, XUI::UITooltip> s_RecordingTooltip(
    "Game.dll", "ChoiceTests", "RecordingTooltip", [](tressel::ClassBuilder<RecordingTooltip>& c) {
        c.Constructor<&RecordingTooltip::Ctor>();
        c.Virtual<&RecordingTooltip::SetText>("SetText");
        c.Virtual<&RecordingTooltip::SetAlpha>("SetAlpha");
    });

// Swaps in a 400 x 300 screen and an input manager of its own, so the mouse position and the
// screen centre at (200, 150) are known numbers.
class TooltipTest : public ChoiceExtrasTest
{
protected:
    void SetUp() override
    {
        ChoiceExtrasTest::SetUp();
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenSize(400.0f, 300.0f);
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Input->SetDefaultValues();
        SetManagerInTable(kInputManager, m_Input);
        // Asking for the time makes sure the clock exists before its instance is taken on the next
        // line.
        XUI::UIRealTimeClock::get_time();
        m_Clock = XUI::UIRealTimeClock::instance;
    }
    void TearDown() override
    {
        // The tooltips are destroyed while the screen and input managers are still in place. The
        // input manager then leaves the table before it is deleted, and the old screen returns
        // before m_Screen dies with the fixture.
        ChoiceExtrasTest::TearDown();
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Input);
        SetScreenManager(m_PreviousScreen);
    }
    // A tooltip with a 60 x 20 background and a label at (4, -4) inside it, no camera.
    template <class T = XUI::UITooltip>
    T* MakeTooltip()
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Tooltip");
        T* tooltip = object->AddComponent<T>();
        auto* label = WidgetTests::MakeObject("TooltipText", object)->AddComponent<XUI::UILabel>();
        label->set_bitmapFont(ChoiceTests::MakeFont(16));
        // The label grows with its text, so the tooltip's size follows what is printed.
        label->set_overflowMethod(XUI::UILabel::GrowBoth);
        label->get_transform()->set_localPosition(Vector3(4.0f, -4.0f, 0.0f));
        tooltip->text = label;
        tooltip->Awake();
        tooltip->Start();
        // Cleared after Start, so whatever camera Start may have set is not used and the position
        // follows from the screen size alone.
        tooltip->uiCamera = nullptr;
        return tooltip;
    }
    // Lets exactly one Update see the given time. The step is set back to 0 afterwards, so no time
    // passes between frames.
    void Frame(XUI::UITooltip* tooltip, float seconds)
    {
        m_Clock->deltaTime = seconds;
        tooltip->Update();
        m_Clock->deltaTime = 0.0f;
    }

    ScreenManager m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    InputManager* m_Input = nullptr;
    XUI::UIRealTimeClock* m_Clock = nullptr;
};
} // namespace

TEST_F(TooltipTest, TheLatestTooltipFadesInSlidingAndScalingAndOutAgain)
{
    // Clears what an earlier test may have left, so the static calls really run without an
    // instance.
    XUI::UITooltip::instance = nullptr;
    XUI::UITooltip::ShowText(Text("nobody")); // no instance: nothing happens
    EXPECT_FALSE(XUI::UITooltip::get_isVisible());

    XUI::UITooltip* tooltip = MakeTooltip();
    EXPECT_EQ(XUI::UITooltip::instance, tooltip);
    m_Input->SetMousePosition(100.0f, 200.0f);
    XUI::UITooltip::ShowText(Text("Hello"));
    EXPECT_TRUE(XUI::UITooltip::get_isVisible());
    EXPECT_EQ(Utf8(tooltip->text->get_text()), "Hello");
    const Vector3 rest = tooltip->restingPosition;
    // With no camera the mouse position is measured from the screen centre: x = 100 - 200 = -100
    // and y = 200 - 150 = 50.
    EXPECT_FLOAT_EQ(rest.x, 100.0f - 200.0f);
    EXPECT_FLOAT_EQ(rest.y, 200.0f - 150.0f);

    Frame(tooltip, 0.05f);
    // One step of 0.05 s brings the fade to 0.5. The alpha is the square of it, 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(tooltip->current, 0.5f);
    EXPECT_FLOAT_EQ(tooltip->text->get_color().a, 0.25f);
    const Vector3 size = tooltip->size;
    const Vector3 halfway = tooltip->get_transform()->get_localPosition();
    // The slide is a quarter of the size times what is left of the fade. A tooltip 60 wide would
    // stand 60 * 0.25 * 0.5 = 7.5 to the left of its rest.
    EXPECT_FLOAT_EQ(halfway.x, rest.x - size.x * 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(halfway.y, rest.y + size.y * 0.25f * 0.5f);
    // The scale runs from 1.5 when hidden to 1 when shown, so halfway it is 1.25.
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localScale().x, 1.25f);
    // Stops after 100 frames, so a fade that never reaches 1 fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 100 && tooltip->current != 1.0f; ++i)
        Frame(tooltip, 0.05f);
    EXPECT_FLOAT_EQ(tooltip->current, 1.0f);
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localPosition().x, rest.x);

    // An empty text fades it out to the hidden pose: a quarter of its size left and up, at 1.5.
    XUI::UITooltip::ShowText(Text(""));
    EXPECT_FALSE(XUI::UITooltip::get_isVisible());
    for (int i = 0; i < 100 && tooltip->current != 0.0f; ++i)
        Frame(tooltip, 0.05f);
    EXPECT_FLOAT_EQ(tooltip->text->get_color().a, 0.0f);
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localScale().y, 1.5f);
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localPosition().x, rest.x - size.x * 0.25f);
    EXPECT_FLOAT_EQ(tooltip->get_transform()->get_localPosition().y, rest.y + size.y * 0.25f);

    // Destroys the component and not its object; the object stays in the fixture's list. The
    // static must not keep pointing at a destroyed tooltip.
    MovraEngine::Object::DestroyImmediate(tooltip);
    EXPECT_EQ(XUI::UITooltip::instance, nullptr);
}

TEST_F(TooltipTest, ATooltipNearTheRightOrBottomEdgeIsPushedBackOnScreen)
{
    XUI::UITooltip* tooltip = MakeTooltip();
    auto* background = WidgetTests::MakeObject("TooltipBack", tooltip->get_gameObject())->AddComponent<XUI::UISprite>();
    background->set_atlas(ChoiceTests::MakeAtlas());
    background->set_atlasSpriteName(Text("light")); // border 2 on every side
    tooltip->background = background;
    // Close to the right and bottom edges at once, as y counts from the bottom.
    m_Input->SetMousePosition(390.0f, 5.0f);
    tooltip->SetText(Text("Wide text"));
    // "Wide text": 9 glyphs of advance 10; the label's offset (4, -4) in a border of 2 adds 8.
    const Vector3 size = tooltip->size;
    // The size grows by twice the label's offset: 2 * 4 = 8.
    EXPECT_FLOAT_EQ(size.x, tooltip->text->get_printedSize().x + 8.0f);
    EXPECT_EQ(background->get_width(), static_cast<int32_t>(std::lround(size.x)));
    // For a size of 98 x 24 this gives x = 400 - 98 - 200 = 102, where the mouse alone would give
    // 190. In the same way y is 24 - 150 = -126 and not -145.
    EXPECT_FLOAT_EQ(tooltip->restingPosition.x, 400.0f - size.x - 200.0f) << "its whole width on screen";
    EXPECT_FLOAT_EQ(tooltip->restingPosition.y, size.y - 150.0f) << "its whole height on screen";

    // A size that ends in an exact half rounds to the even neighbour.
    background->set_pivot(XUI::UIWidget::Pivot::TopLeft);
    // Twice 4.25 is 8.5, which gives the size the fraction of one half that the rounding check
    // needs.
    tooltip->text->get_transform()->set_localPosition(Vector3(4.25f, -4.25f, 0.0f));
    tooltip->SetText(Text("Wide text"));
    ASSERT_FLOAT_EQ(tooltip->size.x, tooltip->text->get_printedSize().x + 8.5f);
    // A precondition: unless the width ends in .5, both ways of rounding agree and the checks
    // below would show nothing.
    ASSERT_FLOAT_EQ(tooltip->size.x - std::floor(tooltip->size.x), 0.5f);
    // Under the default rounding mode nearbyint takes a half to the even neighbour, so 98.5
    // becomes 98, where lround would give 99.
    EXPECT_EQ(background->get_width(), static_cast<int32_t>(std::nearbyint(tooltip->size.x)));
    EXPECT_EQ(background->get_height(), static_cast<int32_t>(std::nearbyint(tooltip->size.y)));
}

// Showing a text and each fade step go through the tooltip's overridable members.
TEST_F(TooltipTest, ShowingAndFadingCallTheOverridableMembers)
{
    g_TooltipCalls.clear();
    RecordingTooltip* tooltip = MakeTooltip<RecordingTooltip>();
    // MakeTooltip runs Awake and Start, and the one entry shows that hiding at the start reaches
    // the override.
    EXPECT_EQ(g_TooltipCalls, std::vector<std::string>{"alpha 0"}) << "the start hides through the slot";
    XUI::UITooltip::ShowText(Text("hello"));
    Frame(tooltip, 0.05f);
    // The single frame leaves an alpha above 0, so its entry is "alpha"; the text must come before
    // it.
    EXPECT_EQ(g_TooltipCalls, (std::vector<std::string>{"alpha 0", "text", "alpha"}));
    // Drops the static reference by hand, so no instance is left over for the next test.
    XUI::UITooltip::instance = nullptr;
}
