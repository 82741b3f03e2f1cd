// The popup list: its value and callbacks (the same value again, invalid entries and the old
// receiver, no recursion through the running popup), the start selection, the font scale,
// the keyboard, and the drop-down it builds: label positions, the background, the highlight
// (when the atlas lacks it only the background is built), above or below, and closing with
// colliders, 3D or 2D, off at once.
#include <gtest/gtest.h>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "game/ui-widgets/choice/ChoiceColliders.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"
#include "tests/game/ui-widgets/choice/ChoiceTestSupport.h"

namespace
{
using ChoiceTests::Log;
using MovraEngine::Vector3;
using Names = std::vector<std::string>;
using XUI::UIPopupList;

using ChoiceTests::Text;
using ChoiceTests::Utf8;

// Builds popups with Make under one panel per test and drives them by calling their methods
// directly, without real input or a running frame loop. Results are read back from the shared
// report log, from the popup's own fields such as labelList, background and highlight, and from
// the objects under dropDownRoot. The drop-down's parts belong to an open popup, so tests check
// get_isOpen or the root before using them. SetUp must make the panel first, because Make parents
// the button to it.
class PopupListTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The log is shared by the suites and outlives a fixture, so reports left by an earlier
        // test would otherwise count in this one.
        Log().clear();
        XUI::UIRealTimeClock::get_time();
        panel = WidgetTests::MakeObject("PopupPanel")->AddComponent<XUI::UIPanel>();
        panel->Start();
    }
    void TearDown() override
    {
        // The base teardown runs before the textures are released, so the textures are still there
        // while it works.
        WidgetTest::TearDown();
        ChoiceTests::ReleaseTextures();
        // A static field keeps its value from test to test; it goes back to -1 so that the next
        // panel does not start from this test's frame.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // A popup over an 80 x 20 button sprite, its items given, its report on the change list.
    UIPopupList* Make(std::initializer_list<const char*> items, bool start = true)
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Popup", panel->get_gameObject());
        auto* button = object->AddComponent<XUI::UISprite>();
        // The member holds the atlas of the latest call. A test that makes two popups gives each
        // its own atlas.
        atlas = ChoiceTests::MakeAtlas();
        button->set_atlas(atlas);
        button->set_atlasSpriteName(Text("back"));
        button->set_pivot(XUI::UIWidget::Pivot::TopLeft);
        button->SetDimensions(80, 20);
        object->get_transform()->set_localPosition(Vector3()); // the button spans y -20..0
        UIPopupList* popup = object->AddComponent<UIPopupList>();
        popup->atlas = atlas;
        // The size of 16 is behind the expected layouts below: a label is 16 high and, with the 4
        // units of padding, the rows are 20 apart.
        popup->bitmapFont = ChoiceTests::MakeFont(16);
        popup->backgroundSprite = Text("back");
        popup->highlightSprite = Text("light");
        popup->position = UIPopupList::Below;
        for (const char* item : items)
            tressel::ListAdd(popup->items, Text(item));
        // Subscribed before Start, so the report of the start selection lands in the log too.
        // Tests that count later reports clear the log first.
        XUI::EventDelegate::Add(popup->onChange, ChoiceTests::PopupReport());
        // Passing false lets a test change the items' font, the change list or the value before
        // Start reads them.
        if (start)
            popup->Start();
        return popup;
    }
    static float LocalY(MovraEngine::MovraBehaviour* component)
    {
        return component->get_transform()->get_localPosition().y;
    }

    XUI::UIPanel* panel = nullptr;
    XUI::UIAtlas* atlas = nullptr;
};
} // namespace

TEST_F(PopupListTest, ValuesRunTheCallbacksEveryTimeAndTheRunningPopupDoesNotRecurse)
{
    UIPopupList* popup = Make({"One", "Two", "Three"});
    // No value was set, so Start chose the first item and reported it.
    EXPECT_EQ(Log(), Names{"popup=One"});
    EXPECT_EQ(popup->get_selectedIndex(), 0);

    Log().clear();
    // The second call repeats the current value and is still reported: the setter does not compare
    // old and new.
    popup->set_value(Text("Two"));
    popup->set_value(Text("Two"));
    EXPECT_EQ(Log(), (Names{"popup=Two", "popup=Two"}));

    // A callback setting the same popup's value changes it without running the list again.
    Log().clear();
    // The resetter comes after the report handler in the list, so "Three" is logged before the
    // value is changed to "again". A nested run of the list would add "popup=again" to the log.
    XUI::EventDelegate::Add(popup->onChange, ChoiceTests::PopupResetter());
    popup->set_value(Text("Three"));
    EXPECT_EQ(Log(), Names{"popup=Three"});
    // The nested call still stores its value, and "again" is not among the items, so the setter
    // accepts text outside the list.
    EXPECT_EQ(Utf8(popup->get_value()), "again");
    // The running popup is published in current during the callbacks and withdrawn afterwards.
    EXPECT_EQ(UIPopupList::current, nullptr);
}

TEST_F(PopupListTest, OnlyInvalidEntriesSendTheOldMessageAndTheStartSelectionFollowsTheItems)
{
    UIPopupList* popup = Make({"Red", "Green"}, false);
    // Make has already added a valid report handler. It has to go, since one valid entry is enough
    // to hold back the old message.
    tressel::ListClear(popup->onChange);
    XUI::EventDelegate::Add(popup->onChange, XUI::EventDelegate::New()); // no target: invalid
    popup->eventReceiver = WidgetTests::MakeObject("Receiver");
    popup->eventReceiver->AddComponent<ChoiceTests::ChoiceReceiver>();
    // Set before Start, the value sends the first of the two expected messages; Start finds it
    // already chosen and sends the second.
    popup->set_value(Text("Green"));
    popup->Start();
    EXPECT_EQ(popup->get_selectedIndex(), 1);
    EXPECT_EQ(Log(), (Names{"message OnSelectionChange Green", "message OnSelectionChange Green"}));

    struct Case
    {
        std::initializer_list<const char*> items;
        const char* chosen;
        int32_t index;
    };
    // The three cases: nothing to choose from gives -1, no value with items falls back to the
    // first (0), and a value missing from the items is kept without an index (-1).
    for (const Case& c : {Case{{}, nullptr, -1}, Case{{"A", "B"}, nullptr, 0}, Case{{"A", "B"}, "C", -1}})
    {
        UIPopupList* other = Make(c.items, false);
        other->set_value(c.chosen != nullptr ? Text(c.chosen) : nullptr);
        other->Start();
        EXPECT_EQ(other->get_selectedIndex(), c.index) << (c.chosen ? c.chosen : "no selection");
    }
}

TEST_F(PopupListTest, AFontScaleComesFromTheBitmapFontsDefaultSize)
{
    UIPopupList* popup = Make({"A"}, false);
    // The font's own size, 20, differs from the requested 30, so the scale must make up the
    // difference: 30 / 20 = 1.5.
    popup->bitmapFont = ChoiceTests::MakeFont(20);
    popup->fontSize = 30;
    EXPECT_EQ(popup->get_activeFontSize(), 20);
    EXPECT_FLOAT_EQ(popup->get_activeFontScale(), 1.5f);
    popup->Start();
    popup->Open();
    ASSERT_TRUE(popup->get_isOpen());
    XUI::UILabel* label = tressel::ListAt(popup->labelList, 0);
    // The scale is applied to the label's transform while its font size stays at the font's 20.
    // Applying it to both would enlarge the text twice.
    EXPECT_FLOAT_EQ(label->get_transform()->get_localScale().x, 1.5f);
    EXPECT_EQ(label->get_fontSize(), 20);

    // An old layout's text scale becomes a font size, an exact half rounding to even.
    UIPopupList* old = Make({"A"}, false);
    old->bitmapFont = ChoiceTests::MakeFont(11);
    // With a font of 11 the products are 16.5, 38.5 and 5.5, which go to the even neighbours 16,
    // 38 and 6. Rounding halves up would give 17 and 39, rounding them down would give 5.
    for (const auto& [scale, size] : {std::pair{1.5f, 16}, std::pair{3.5f, 38}, std::pair{0.5f, 6}})
    {
        old->legacyTextScale = scale;
        // Called by hand because the old scale is set after the component was added. The
        // conversion zeroes that scale, so each round has to set it again.
        old->OnEnable();
        EXPECT_EQ(old->fontSize, size) << scale;
        EXPECT_EQ(old->legacyTextScale, 0.0f);
    }
}

TEST_F(PopupListTest, TheDropDownStacksItsLabelsUnderTheButtonAndHighlightsTheSelection)
{
    UIPopupList* popup = Make({"One", "Two", "Three"});
    // Without animation the final positions and sizes are in place as soon as Open returns.
    popup->isAnimated = false;
    popup->Open();
    ASSERT_TRUE(popup->get_isOpen());
    ASSERT_EQ(tressel::ListCount(popup->labelList), 3);
    // The first label lies 4 below the top, and each next one 16 + 4 = 20 lower.
    const float expected[] = {-4.0f, -24.0f, -44.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        XUI::UILabel* label = tressel::ListAt(popup->labelList, i);
        EXPECT_FLOAT_EQ(LocalY(label), expected[i]) << "label " << i;
        // Items are named by their index; the closing test finds them under the root by these
        // names.
        EXPECT_EQ(Utf8(label->get_gameObject()->get_name()), std::to_string(i));
        Vector3 centre, size;
        ASSERT_TRUE(XUI::ChoiceColliders::GetBox(label->get_gameObject(), centre, size));
        // A box covers its 16-high label plus the gap of 4, centred on the label at -8. In the
        // list the first spans -22..-2 and the second -42..-22, so there is no dead strip between
        // rows. The width is 80 - 2 x 4 = 72.
        EXPECT_FLOAT_EQ(size.y, 20.0f);
        EXPECT_FLOAT_EQ(size.x, 72.0f);
        EXPECT_FLOAT_EQ(centre.y, -8.0f);
        auto* listener = label->get_gameObject()->GetComponent<XUI::UIEventListener>();
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(listener));
        // The listener carries the item's entry as an untyped parameter, and the cast does not
        // check it, so whatever is stored there must stay a UIPopupListItemEntry.
        EXPECT_EQ(static_cast<XUI::UIPopupListItemEntry*>(listener->parameter)->index, i);
    }
    // The top padding of 4 and three rows of 20 make 64; the opening-above check below relies on
    // the same height.
    EXPECT_EQ(popup->background->get_height(), 64);
    EXPECT_EQ(popup->background->get_width(), 80) << "at least the button's width";
    // The highlight sits on the selected label, pushed out by its border of 2.
    EXPECT_EQ(popup->highlightedLabel, tressel::ListAt(popup->labelList, 0));
    const Vector3 at = popup->highlight->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, 4.0f - 2.0f);
    EXPECT_FLOAT_EQ(at.y, -4.0f + 2.0f);
    EXPECT_FLOAT_EQ(at.z, -1.0f + 1.0f) << "one unit behind the label's -1";
    // The label's 16 and the border of 2 at top and bottom.
    EXPECT_EQ(popup->highlight->get_height(), 16 + 4);
    // The list opens below: its root at the button's bottom-left... of its bounds (the top-left pivot).
    EXPECT_FLOAT_EQ(popup->dropDownRoot->get_transform()->get_localPosition().y, -20.0f);

    popup->Close();
    UIPopupList* above = Make({"One", "Two", "Three"});
    above->isAnimated = false;
    above->position = UIPopupList::Above;
    above->Open();
    // Above: the list's bottom (at y -64 of its root) meets the button's top (y 0).
    EXPECT_FLOAT_EQ(above->dropDownRoot->get_transform()->get_localPosition().y, 64.0f);
}

TEST_F(PopupListTest, TheDropDownsWidthsRoundExactHalvesToEven)
{
    UIPopupList* popup = Make({"One", "Two"});
    popup->isAnimated = false;
    // Both 3.75 and 72.5 are exact in binary floating point, so the labels' width is a true half
    // and not a near miss that would round the same way under other rules.
    popup->padding.x = 3.75f; // labels 80 - 2 x 3.75 = 72.5 wide
    popup->Open();
    ASSERT_TRUE(popup->get_isOpen());
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(tressel::ListAt(popup->labelList, i)->get_width(), 72) << "label " << i;
    EXPECT_EQ(popup->background->get_width(), 80);
    // 72.5 + 4 = 76.5 goes to the even 76; rounding halves up would give 77.
    EXPECT_EQ(popup->highlight->get_width(), 76) << "72.5 and the highlight's borders of 2";
}

TEST_F(PopupListTest, ArrowKeysMoveTheChoiceAndEscapeCloses)
{
    UIPopupList* popup = Make({"One", "Two", "Three"});
    popup->isAnimated = false;
    popup->Open();
    // Clearing the highlight makes the first key start from no label, which counts as standing on
    // the first item.
    popup->highlightedLabel = nullptr;
    Log().clear();
    struct Key
    {
        int32_t code;
        const char* value;
        int32_t index;
    };
    // Without a highlighted label Down picks the second item; Up stops at the first.
    for (const Key& k : {Key{274, "Two", 1}, Key{274, "Three", 2}, Key{274, "Three", 2}, Key{273, "Two", 1},
                         Key{273, "One", 0}, Key{273, "One", 0}, Key{13, "One", 0}})
    {
        // Code 274 moves down and 273 moves up. At either end the choice stays where it is instead
        // of wrapping round.
        popup->OnKey(k.code);
        EXPECT_EQ(Utf8(popup->get_value()), k.value) << "key " << k.code;
        EXPECT_EQ(popup->get_selectedIndex(), k.index) << "key " << k.code;
    }
    // Seven keys give four reports. Down on the last item, Up on the first and code 13 leave the
    // value alone and log nothing, although set_value with the same text would report again.
    EXPECT_EQ(Log(), (Names{"popup=Two", "popup=Three", "popup=Two", "popup=One"}));
    popup->OnKey(27);
    EXPECT_FALSE(popup->get_isOpen());
}

TEST_F(PopupListTest, AHighlightSpriteTheAtlasLacksStopsTheDropDownAtTheBackground)
{
    UIPopupList* popup = Make({"One", "Two"});
    popup->highlightSprite = Text("no such sprite");
    popup->Open();
    ASSERT_TRUE(popup->get_isOpen());
    // The list and the object tree are both checked, so a label that was created but not listed
    // would be noticed.
    EXPECT_EQ(tressel::ListCount(popup->labelList), 0);
    EXPECT_EQ(popup->dropDownRoot->GetComponentsInChildren<XUI::UILabel>()->length, 0u);
    // The highlight widget is made before its sprite is found missing, so it exists and simply has
    // nothing to draw.
    ASSERT_NE(popup->highlight, nullptr);
    EXPECT_EQ(popup->highlight->ResolveSprite(), nullptr) << "the highlight draws nothing: only the background shows";
    EXPECT_NE(popup->background->ResolveSprite(), nullptr);
    // No label to choose: the keys change nothing, closing still works.
    popup->OnKey(274);
    EXPECT_EQ(Utf8(popup->get_value()), "One");
    popup->Close();
    EXPECT_FALSE(popup->get_isOpen());

    // No highlight name resolves to the atlas's first sprite, which counts as resolved.
    UIPopupList* unnamed = Make({"One", "Two"});
    unnamed->highlightSprite = nullptr;
    unnamed->Open();
    ASSERT_TRUE(unnamed->get_isOpen());
    EXPECT_EQ(tressel::ListCount(unnamed->labelList), 2);
    unnamed->OnKey(274);
    EXPECT_EQ(Utf8(unnamed->get_value()), "Two");
}

TEST_F(PopupListTest, ClosingTurnsTheItemCollidersOffAtOnceAndFadesTheList)
{
    UIPopupList* popup = Make({"One", "Two"});
    popup->Open();
    // Held separately so the old list can still be examined after the popup has closed.
    MovraEngine::GameObject* root = popup->dropDownRoot;
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(root));
    // An item press selects, its click closes.
    XUI::UILabel* second = tressel::ListAt(popup->labelList, 1);
    // The press changes the value and leaves the list open; the click that follows closes it.
    popup->OnItemPress(second->get_gameObject(), true);
    EXPECT_EQ(Utf8(popup->get_value()), "Two");
    popup->OnItemClick(second->get_gameObject());
    EXPECT_FALSE(popup->get_isOpen());
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(root)) << "destroyed only after the fade";
    for (int32_t i = 0; i < 2; ++i)
    {
        MovraEngine::GameObject* item = root->get_transform()->Find(tressel::NewString(std::to_string(i).c_str()))->get_gameObject();
        // The collider must still exist. Without this check, one that had been removed could be
        // mistaken for one that was switched off.
        EXPECT_TRUE(XUI::ChoiceColliders::Has(item));
        EXPECT_FALSE(XUI::ChoiceColliders::IsEnabled(item)) << "item " << i;
    }
    // Closing again, or losing the selection, changes nothing more.
    popup->OnSelect(false);
    popup->Close();
    EXPECT_FALSE(popup->get_isOpen());
    // A popup without items does not open.
    UIPopupList* empty = Make({});
    empty->Open();
    EXPECT_FALSE(empty->get_isOpen());
}

TEST_F(PopupListTest, ClosingUnderATwoDimensionalEventCameraTurnsTheItemsTwoDimensionalBoxesOff)
{
    // The event cameras' state is static. It is reset here and again at the end, so cameras do not
    // carry over between tests.
    XUI::UICamera::ResetState();
    MovraEngine::GameObject* eye = WidgetTests::MakeObject("PopupEventCamera2D");
    eye->AddComponent<MovraEngine::Camera>();
    XUI::UICamera* events = eye->AddComponent<XUI::UICamera>();
    // The ray mode must be set before the popup opens, since it decides whether the items get 2D
    // or 3D boxes.
    events->rayMode = XUI::UICamera::UI2D;
    events->Start();
    UIPopupList* popup = Make({"One", "Two"});
    popup->Open();
    MovraEngine::GameObject* root = popup->dropDownRoot;
    ASSERT_EQ(tressel::ListCount(popup->labelList), 2);
    const auto box2D = [](MovraEngine::GameObject* item)
    {
        // The script object is matched to its native one by instance id, because the 2D box is
        // checked on the native side. Null means that the object or the box was not found.
        auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(item->GetInstanceID()));
        return native != nullptr ? dynamic_cast<BoxCollider2D*>(native->FindComponentExact(BoxCollider2D::kClassId))
                                 : nullptr;
    };
    // Collected before closing, so the check afterwards does not depend on the popup's label list.
    // The pointers stay valid because the root outlives Close until the fade ends, which the
    // assertion below confirms.
    std::vector<BoxCollider2D*> boxes;
    for (int32_t i = 0; i < 2; ++i)
    {
        BoxCollider2D* box = box2D(tressel::ListAt(popup->labelList, i)->get_gameObject());
        ASSERT_NE(box, nullptr) << "item " << i;
        EXPECT_TRUE(box->GetEnabled());
        boxes.push_back(box);
    }
    popup->Close();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(root)) << "destroyed only after the fade";
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_FALSE(boxes[i]->GetEnabled()) << "item " << i;
    XUI::UICamera::ResetState();
}

TEST_F(PopupListTest, AnAutomaticPopupOpensAboveInTheLowerHalfOfTheEventCamerasView)
{
    XUI::UICamera::ResetState();
    MovraEngine::GameObject* eye = WidgetTests::MakeObject("PopupEventCamera");
    eye->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
    auto* camera = eye->AddComponent<MovraEngine::Camera>();
    camera->set_orthographic(true);
    // An orthographic size of 100 is half the height, so the view covers y -100..100 and its
    // middle is at 0.
    camera->set_orthographicSize(100.0f);
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(100.0f);
    eye->AddComponent<XUI::UICamera>();
    struct Case
    {
        float y;
        bool above;
    };
    // At 50 the button is in the upper half and the list opens below; at -50 it opens above.
    for (const Case& c : {Case{50.0f, false}, Case{-50.0f, true}})
    {
        UIPopupList* popup = Make({"One", "Two", "Three"});
        popup->isAnimated = false;
        popup->position = UIPopupList::Auto;
        popup->get_transform()->set_localPosition(Vector3(0.0f, c.y, 0.0f));
        popup->Open();
        ASSERT_TRUE(popup->get_isOpen());
        // Below: the root at the button's bottom edge; above: the list's bottom at its top edge.
        EXPECT_FLOAT_EQ(LocalY(popup) - popup->dropDownRoot->get_transform()->get_localPosition().y,
                        c.above ? -64.0f : 20.0f)
            << "at y " << c.y;
        popup->Close();
    }
    XUI::UICamera::ResetState();
}
