// Scroll-view centring: the nearest active child corrected for momentum, the paging threshold
// and its ends, no active child, a missing scroll view, clicks with and without the centring
// component (a clipped panel without a scroll view springs on both axes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UICenterScrollViewOnChild.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/springs/Springs.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;
using XUI::UICenterScrollViewOnChild;

// Each test builds one clipped scroll view with four pages, calls the component's methods by hand
// and checks two results: the centred object the component remembers and the target of the
// SpringPanel put on the view. The tests run no update, so the spring does not carry the view
// along and the pages stay where the test placed them. The camera's pointer and state are static
// and shared between tests, which is why set-up and tear-down both reset them.
class ScrollCentringTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        XUI::UICamera::ResetState();
    }
    void TearDown() override
    {
        // The paging test leaves the static pointer on its own touch state, so it is dropped here
        // before the next test can see it.
        XUI::UICamera::pointer = nullptr;
        XUI::UICamera::ResetState();
        WidgetTest::TearDown();
    }
    // A horizontal view clipping 200 x 100 around the origin; items 100 apart from x = -80.
    UICenterScrollViewOnChild* MakeView(int32_t movement = XUI::UIScrollView::Horizontal)
    {
        // Meant for one call per test: pages is appended to and never cleared, so after a second
        // call pages[0] to pages[3] would still belong to the first view while panel and scroll
        // belong to the second.
        view = WidgetTests::MakeObject("View");
        panel = view->AddComponent<XUI::UIPanel>();
        panel->Start();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
        scroll = view->AddComponent<XUI::UIScrollView>();
        scroll->movement = movement;
        scroll->Awake();
        content = WidgetTests::MakeObject("Pages", view);
        content->get_transform()->set_localPosition(Vector3(-80.0f, 0.0f, 0.0f));
        for (int i = 0; i < 4; ++i)
        {
            GameObject* page = WidgetTests::MakeObject(("Page" + std::to_string(i)).c_str(), content);
            // With the content at x -80 the pages stand at -80, 20, 120 and 220 in the view. The y
            // of 5 would show up in the spring's target if a horizontal view did not leave its
            // fixed axis alone.
            page->get_transform()->set_localPosition(Vector3(100.0f * static_cast<float>(i), 5.0f, 0.0f));
            pages.push_back(page);
        }
        // Start is left to the test, so that fields such as nextPageThreshold can be set first.
        return content->AddComponent<UICenterScrollViewOnChild>();
    }
    // The fixture adds no SpringPanel itself; it comes from the code under test, so the result has
    // to be checked for null before its first use.
    XUI::SpringPanel* Spring() { return view->GetComponent<XUI::SpringPanel>(); }
    GameObject* view = nullptr;
    GameObject* content = nullptr;
    XUI::UIPanel* panel = nullptr;
    XUI::UIScrollView* scroll = nullptr;
    std::vector<GameObject*> pages;
};

TEST_F(ScrollCentringTest, TheNearestActiveChildIsSprungToTheCentreOnTheViewsAxisOnly)
{
    UICenterScrollViewOnChild* centring = MakeView();
    centring->Start();
    // The view's centre is x 0: page 1 is 20 away, page 0 is 80 away. Bringing page 1 to the
    // centre takes the panel from 0 to -20.
    EXPECT_EQ(centring->get_centeredObject(), pages[1]);
    ASSERT_NE(Spring(), nullptr);
    EXPECT_FLOAT_EQ(Spring()->target.x, -20.0f);
    EXPECT_FLOAT_EQ(Spring()->target.y, 0.0f);
    EXPECT_FLOAT_EQ(Spring()->strength, 8.0f);
    EXPECT_NE(scroll->onDragFinished, nullptr);

    // Momentum moves the picking point back along it (momentum x 35 x 0.1) and is spent.
    scroll->set_currentMomentum(Vector3(10.0f, 0.0f, 0.0f));
    // The picking point becomes 0 - 10 x 35 x 0.1 = -35. Page 0 at -80 is now 45 away and page 1
    // at 20 is 55 away, so the choice flips to page 0.
    centring->Recenter();
    EXPECT_EQ(centring->get_centeredObject(), pages[0]);
    EXPECT_FLOAT_EQ(scroll->get_currentMomentum().x, 0.0f);

    pages[0]->SetActive(false);
    centring->Recenter();
    EXPECT_EQ(centring->get_centeredObject(), pages[1]);
    for (GameObject* page : pages)
        page->SetActive(false);
    // A marker target: if it is still there after the call, the spring was not given a new one.
    Spring()->target = Vector3(1.0f, 2.0f, 3.0f);
    centring->Recenter();
    EXPECT_EQ(centring->get_centeredObject(), nullptr);
    EXPECT_FLOAT_EQ(Spring()->target.x, 1.0f);
}

TEST_F(ScrollCentringTest, ALongDragPagesToTheNeighbourButNotPastTheEnds)
{
    UICenterScrollViewOnChild* centring = MakeView();
    centring->nextPageThreshold = -50.0f;
    // OnValidate turns the negative threshold into its absolute value, so the drags below are
    // measured against 50.
    centring->OnValidate();
    EXPECT_FLOAT_EQ(centring->nextPageThreshold, 50.0f);
    centring->Start();
    ASSERT_EQ(centring->get_centeredObject(), pages[1]);
    XUI::UICamera::PointerState* touch = XUI::UICamera::PointerState::New();
    XUI::UICamera::pointer = touch;
    struct Case
    {
        float drag;
        float contentX;
        // Indices into pages: the page remembered as centred before the drag, and the page
        // expected after it.
        int centred, chosen;
    };
    const Case cases[] = {
        {-80.0f, -80.0f, 1, 2}, // leftward: the next page
        {80.0f, -80.0f, 1, 0},  // rightward: the previous page
        {30.0f, -80.0f, 1, 1},  // too short
        {-80.0f, -300.0f, 3, 3}, // the last page stays
        {80.0f, 20.0f, 0, 0},   // the first page stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drag);
        content->get_transform()->set_localPosition(Vector3(c.contentX, 0.0f, 0.0f));
        // Paging applies only if the nearest page is also the one last centred, so both are set to
        // agree. With the content at -300 the pages stand at -300, -200, -100 and 0, which makes
        // page 3 nearest; at 20 it is page 0.
        centring->centeredObject = pages[static_cast<size_t>(c.centred)];
        touch->totalDelta = MovraEngine::Vector2(c.drag, 0.0f);
        centring->OnDragFinished();
        EXPECT_EQ(centring->get_centeredObject(), pages[static_cast<size_t>(c.chosen)]);
    }
    // A page other than the last centred one: the nearest wins whatever the drag.
    content->get_transform()->set_localPosition(Vector3(-80.0f, 0.0f, 0.0f));
    centring->centeredObject = pages[3];
    touch->totalDelta = MovraEngine::Vector2(-80.0f, 0.0f);
    centring->Recenter();
    EXPECT_EQ(centring->get_centeredObject(), pages[1]);

    // With no active page there is no neighbour to page to, even from the first one.
    for (GameObject* page : pages)
        page->SetActive(false);
    // The touch still holds the leftward drag of 80, which would page from 0 to 1 if a neighbour
    // were looked for before checking that a nearest page exists.
    centring->centeredObject = pages[0];
    Spring()->target = Vector3(1.0f, 2.0f, 3.0f);
    centring->Recenter();
    EXPECT_EQ(centring->get_centeredObject(), nullptr);
    EXPECT_FLOAT_EQ(Spring()->target.x, 1.0f);
}

TEST_F(ScrollCentringTest, WithoutAScrollViewItWarnsOnceAndSwitchesOff)
{
    GameObject* holder = WidgetTests::MakeObject("Loose");
    // The child gives the component something to centre, so the missing scroll view is the reason
    // that nothing happens.
    WidgetTests::MakeObject("Child", holder);
    auto* centring = holder->AddComponent<UICenterScrollViewOnChild>();
    WidgetTests::ClearConsole();
    centring->Start();
    EXPECT_EQ(WidgetTests::ConsoleCount("needs a UIScrollView"), 1);
    EXPECT_FALSE(centring->get_enabled());
    // A direct call after the switch-off must also be harmless: without a scroll view no centred
    // object is recorded.
    centring->CenterOn(holder->get_transform());
    EXPECT_EQ(centring->get_centeredObject(), nullptr);
}

TEST_F(ScrollCentringTest, ClicksCentreThroughTheComponentOrSpringThePanel)
{
    UICenterScrollViewOnChild* centring = MakeView();
    centring->Start();
    pages[3]->AddComponent<XUI::UICenterScrollViewOnClick>()->OnClick();
    EXPECT_EQ(centring->get_centeredObject(), pages[3]);
    // Page 3 stands at -80 + 300 = 220 in the view.
    EXPECT_FLOAT_EQ(Spring()->target.x, -220.0f);

    // Without the centring component: strength 6, the fixed axis keeps the panel's place.
    centring->get_gameObject()->get_transform()->DetachChildren();
    // Destroyed at once rather than at the end of the frame, so the click below no longer finds
    // the component.
    MovraEngine::Object::DestroyImmediate(centring);
    // The page goes straight under the view so that the click still finds the view's panel above
    // it.
    pages[2]->get_transform()->set_parent(view->get_transform());
    view->get_transform()->set_localPosition(Vector3(0.0f, 9.0f, 0.0f));
    pages[2]->AddComponent<XUI::UICenterScrollViewOnClick>()->OnClick();
    const Vector3 local = pages[2]->get_transform()->get_localPosition();
    // The target is built from the page's place in the view, read back above because the parent
    // was changed. Only x is centred; y keeps the 9 that the view was just moved to.
    EXPECT_FLOAT_EQ(Spring()->target.x, -local.x);
    EXPECT_FLOAT_EQ(Spring()->target.y, 9.0f);
    EXPECT_FLOAT_EQ(Spring()->strength, 6.0f);

    // A clipped panel without a scroll view springs on both axes.
    GameObject* bare = WidgetTests::MakeObject("Bare");
    auto* barePanel = bare->AddComponent<XUI::UIPanel>();
    barePanel->Start();
    barePanel->set_clipMode(XUI::UIPanel::kSoftClip);
    GameObject* item = WidgetTests::MakeObject("Item", bare);
    item->get_transform()->set_localPosition(Vector3(30.0f, -40.0f, 0.0f));
    item->AddComponent<XUI::UICenterScrollViewOnClick>()->OnClick();
    auto* spring = bare->GetComponent<XUI::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    // No scroll view means no fixed axis, so both coordinates of the item are negated: (30, -40)
    // gives (-30, 40).
    EXPECT_FLOAT_EQ(spring->target.x, -30.0f);
    EXPECT_FLOAT_EQ(spring->target.y, 40.0f);
}

} // namespace
