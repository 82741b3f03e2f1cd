// The toolkit's tools for building and keeping widget trees: child widgets, the panel new UI
// goes under, pixel snapping, parent-changed notices, tree messages and premultiplied colours.
#include <gtest/gtest.h>

#include <limits>

#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Vector3;
using XUI::UIPanel;
using XUI::UITexture;
using XUI::UIWidgetTools;

// Each test builds a small object tree with the WidgetTests helpers, runs UIWidgetTools functions
// on it and reads the outcome back from the objects and components. Steps within a test build on
// each other: later checks rely on the parents, depths and warning counts left by earlier ones, so
// reordering them changes the expected values.
class WidgetToolsTest : public WidgetTest
{
};

// Compares axis by axis, so a failure shows which component differs. The checks don't abort the
// test, and a failure is reported at a line in here, not at the caller's.
void ExpectVector(Vector3 actual, Vector3 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}
} // namespace

TEST_F(WidgetToolsTest, AChildWidgetComesInFrontOnTheParentsLayer)
{
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Holder");
    holder->set_layer(5);
    UITexture* first = UIWidgetTools::CreateChildWidget<UITexture>(holder);
    // With no widget under the holder yet, depths begin at 0.
    EXPECT_EQ(first->get_depth(), 0);
    EXPECT_EQ(first->get_width(), 100);
    EXPECT_EQ(first->get_height(), 100);
    EXPECT_EQ(first->get_gameObject()->get_layer(), 5);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(first->get_transform()->get_parent(), holder->get_transform()));

    first->set_depth(3);
    // Depths 3 and 7 are now taken, so the next child gets 7 + 1 = 8. The gap between them shows
    // that the result follows the highest depth and not the number of children, which would give
    // 2.
    UIWidgetTools::CreateChildWidget<UITexture>(holder)->set_depth(7);
    EXPECT_EQ(UIWidgetTools::CreateChildWidget<UITexture>(holder)->get_depth(), 8);
}

TEST_F(WidgetToolsTest, NewUIFindsTheRootsPanelAndNeverMakesARoot)
{
    EXPECT_EQ(UIWidgetTools::CreateUI(false), nullptr);
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kCreateUINoRootWarning), 1);

    MovraEngine::GameObject* rootObject = WidgetTests::MakeObject("Root");
    rootObject->AddComponent<XUI::UIRoot>();
    // A root without a panel is not enough.
    EXPECT_EQ(UIWidgetTools::CreateUI(false), nullptr);
    // The count is a running total: one warning from the empty scene, one from the root that has
    // no panel.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kCreateUINoRootWarning), 2);

    MovraEngine::GameObject* panelObject = WidgetTests::MakeObject("Panel", rootObject);
    panelObject->set_layer(8);
    UIPanel* panel = panelObject->AddComponent<UIPanel>();
    EXPECT_EQ(UIWidgetTools::CreateUI(false), panel);

    // A separate tree moves under the panel from its top-most object, onto the panel's layer.
    MovraEngine::GameObject* top = WidgetTests::MakeObject("Window");
    // Position and scale start away from their defaults, so the zero and one expected below can
    // only come from the move under the panel.
    top->get_transform()->set_localPosition(Vector3(40.0f, 50.0f, 60.0f));
    top->get_transform()->set_localScale(Vector3(3.0f, 3.0f, 3.0f));
    MovraEngine::GameObject* inner = WidgetTests::MakeObject("Button", top);
    // The call is given the inner button, yet it is the window above it that must be reparented,
    // with the button still inside.
    EXPECT_EQ(UIWidgetTools::CreateUI(inner->get_transform(), false), panel);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(top->get_transform()->get_parent(), panelObject->get_transform()));
    ExpectVector(top->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectVector(top->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(top->get_layer(), 8);
    EXPECT_EQ(inner->get_layer(), 8);

    // From inside the root's own tree the top-most object gets a panel of its own.
    UIPanel* own = UIWidgetTools::CreateUI(inner->get_transform(), false);
    // The earlier call put the window under the panel, so the climb from the button now ends at
    // the root object. That object has no panel itself, and the one on its child is not reused.
    // The assertion stops the test before a null result is dereferenced.
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, panel);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(own->get_gameObject(), rootObject));
    // Still 2, so none of the successful calls logged the warning.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kCreateUINoRootWarning), 2);
}

TEST_F(WidgetToolsTest, PixelSnappingSkipsObjectsThatPlaceThemselves)
{
    MovraEngine::GameObject* top = WidgetTests::MakeObject("Top");
    // The 0.5 here and the 2.5 in the scale tell rounding to even from rounding away from zero:
    // they must become 0 and 2, not 1 and 3.
    top->get_transform()->set_localPosition(Vector3(1.4f, 2.6f, 0.5f));
    top->get_transform()->set_localScale(Vector3(1.2f, 0.8f, 2.5f));
    MovraEngine::GameObject* pinned = WidgetTests::MakeObject("Pinned", top);
    pinned->AddComponent<XUI::UIAnchor>();
    pinned->get_transform()->set_localPosition(Vector3(0.3f, 0.3f, 0.0f));
    MovraEngine::GameObject* below = WidgetTests::MakeObject("Below", pinned);
    below->get_transform()->set_localPosition(Vector3(-1.5f, 7.7f, 0.0f));

    UIWidgetTools::MakePixelPerfect(top->get_transform());
    // Halves go to the even neighbour.
    ExpectVector(top->get_transform()->get_localPosition(), Vector3(1.0f, 3.0f, 0.0f));
    ExpectVector(top->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 2.0f));
    // The anchored object keeps 0.3, which snapping would have turned into 0.
    ExpectVector(pinned->get_transform()->get_localPosition(), Vector3(0.3f, 0.3f, 0.0f));
    // Only the anchored object itself is skipped; the walk goes on to its children, where -1.5
    // becomes -2 and 7.7 becomes 8.
    ExpectVector(below->get_transform()->get_localPosition(), Vector3(-2.0f, 8.0f, 0.0f));
    // Passes by returning: a null transform must be accepted.
    UIWidgetTools::MakePixelPerfect(nullptr);
}

TEST_F(WidgetToolsTest, AParentChangeNoticeFindsTheNewParentRect)
{
    UITexture* frame = WidgetTests::MakeObject("Frame")->AddComponent<UITexture>();
    MovraEngine::GameObject* group = WidgetTests::MakeObject("Group");
    UITexture* item = WidgetTests::MakeObject("Item", group)->AddComponent<UITexture>();
    // The group carries no widget, so the notice has to reach the item below it. With no rect
    // further up, its parent stays null.
    UIWidgetTools::MarkParentAsChanged(group);
    EXPECT_EQ(item->parent, nullptr);

    group->get_transform()->SetParent(frame->get_transform(), false);
    UIWidgetTools::MarkParentAsChanged(group);
    EXPECT_EQ(item->parent, frame);
    // The link must hold in both directions, from item to frame and back.
    EXPECT_TRUE(frame->children->Contains(item));
    UIWidgetTools::MarkParentAsChanged(nullptr);
}

TEST_F(WidgetToolsTest, RaycastDepthsAndPanelsOfATree)
{
    MovraEngine::GameObject* top = WidgetTests::MakeObject("Top");
    UIPanel* panel = top->AddComponent<UIPanel>();
    panel->set_depth(2);
    // Widgets started outside every panel, then moved under one.
    MovraEngine::GameObject* group = WidgetTests::MakeObject("Group");
    // A tree with no widgets gives 0, unlike the tree of disabled widgets at the end.
    EXPECT_EQ(UIWidgetTools::RaycastDepth(group), 0);
    UITexture* a = WidgetTests::MakeObject("A", group)->AddComponent<UITexture>();
    UITexture* b = WidgetTests::MakeObject("B", group)->AddComponent<UITexture>();
    a->set_depth(5);
    b->set_depth(3);
    // Start is called by hand while no panel is above, so both widgets are already started without
    // one when they move.
    a->Start();
    b->Start();
    EXPECT_EQ(a->panel, nullptr);
    group->get_transform()->SetParent(top->get_transform(), false);
    UIWidgetTools::AttachWidgetsToPanels(top->get_transform());
    EXPECT_EQ(a->panel, panel);
    EXPECT_EQ(b->panel, panel);

    // Raycast depths count the panel's depth in thousands.
    EXPECT_EQ(UIWidgetTools::RaycastDepth(group), 2003);
    // 2 * 1000 + 5 = 2005. The group above gives 2003 because the lowest depth among its widgets,
    // 3, counts.
    EXPECT_EQ(UIWidgetTools::RaycastDepth(a->get_gameObject()), 2005);
    b->set_enabled(false);
    // A disabled widget drops out of the minimum, leaving depth 5.
    EXPECT_EQ(UIWidgetTools::RaycastDepth(group), 2005);
    a->set_enabled(false);
    // Widgets exist but none is enabled, so the minimum keeps its largest value.
    EXPECT_EQ(UIWidgetTools::RaycastDepth(group), std::numeric_limits<int32_t>::max());
}

TEST_F(WidgetToolsTest, TreeMessagesStartTheWidgetsAndPanelsOfATree)
{
    MovraEngine::GameObject* top = WidgetTests::MakeObject("Top");
    UIPanel* panel = top->AddComponent<UIPanel>();
    MovraEngine::GameObject* group = WidgetTests::MakeObject("Group", top);
    UITexture* a = WidgetTests::MakeObject("A", group)->AddComponent<UITexture>();
    UITexture* b = WidgetTests::MakeObject("B", top)->AddComponent<UITexture>();
    MovraEngine::GameObject* other = WidgetTests::MakeObject("Other");
    UITexture* outside = other->AddComponent<UITexture>();
    // Nothing may have started on creation, or the checks after the message would prove nothing.
    ASSERT_FALSE(a->started);
    ASSERT_FALSE(panel->started);

    UIWidgetTools::RunTreeMessages(top);
    EXPECT_TRUE(a->started);
    EXPECT_TRUE(b->started);
    EXPECT_TRUE(panel->started);
    EXPECT_FALSE(outside->started);

    // Only objects carrying the type receive the message.
    UITexture* late = WidgetTests::MakeObject("Late", group)->AddComponent<UITexture>();
    UIWidgetTools::SendToTree<UIPanel>(top, "Start");
    // The widget is in the tree, but its object has no UIPanel, so the message passes it by.
    EXPECT_FALSE(late->started);
    UIWidgetTools::SendToTree<UITexture>(top, "Start");
    EXPECT_TRUE(late->started);
}

TEST_F(WidgetToolsTest, PremultiplyingScalesColourByAlphaUnlessOpaque)
{
    struct Case
    {
        MovraEngine::Color in, out;
    };
    // Opaque colours come back unchanged. At alpha 0.5, green 0.5 becomes 0.25 and blue 0.25
    // becomes 0.125; at alpha 0 the colour turns black.
    const Case cases[] = {
        {MovraEngine::Color(1.0f, 0.5f, 0.25f, 1.0f), MovraEngine::Color(1.0f, 0.5f, 0.25f, 1.0f)},
        {MovraEngine::Color(1.0f, 0.5f, 0.25f, 0.5f), MovraEngine::Color(0.5f, 0.25f, 0.125f, 0.5f)},
        {MovraEngine::Color(0.8f, 0.6f, 0.4f, 0.0f), MovraEngine::Color(0.0f, 0.0f, 0.0f, 0.0f)},
        // Over-bright alpha is applied as it stands.
        {MovraEngine::Color(0.5f, 0.5f, 0.5f, 2.0f), MovraEngine::Color(1.0f, 1.0f, 1.0f, 2.0f)},
    };
    for (const Case& c : cases)
    {
        const MovraEngine::Color out = UIWidgetTools::PremultiplyAlpha(c.in);
        EXPECT_FLOAT_EQ(out.r, c.out.r);
        EXPECT_FLOAT_EQ(out.g, c.out.g);
        EXPECT_FLOAT_EQ(out.b, c.out.b);
        // Alpha is not multiplied by itself: 0.5 stays 0.5, not 0.25.
        EXPECT_FLOAT_EQ(out.a, c.out.a);
    }
}
