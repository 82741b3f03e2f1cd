// The scroll view: content bounds, bars and edge indicators, drag amounts, custom bounds,
// scrolling a child into view; then scripted drags frame by frame against stored traces
// (restriction with both drag effects, the rubber band, the spring back, momentum after
// release, the wheel) and the bars fading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/springs/Springs.h"
#include "tests/game/ui-widgets/interaction/InteractionTestSupport.h"

namespace
{
using InteractionTests::MakeWidget;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIPanel;
using XUI::UIScrollBar;
using XUI::UIScrollView;
using XUI::UIWidget;

constexpr float kFrame = 1.0f / 30.0f;

class ScrollViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string error;
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        bars = WidgetTests::MakeObject("Bars");
        bars->AddComponent<UIPanel>();
        InteractionTests::SetClock(kFrame);
        XUI::UICamera::inputMode = XUI::UICamera::Touch;
    }
    void TearDown() override
    {
        XUI::UICamera::eventCamera = nullptr;
        XUI::UICamera::pointer = nullptr;
        InteractionTests::SetClock(0.0f);
        WidgetTest::TearDown();
    }
    // A view clipping to width x height around its origin with one content widget.
    UIScrollView* View(int32_t movement, float width, float height, int32_t contentWidth, int32_t contentHeight,
                       UIWidget::Pivot pivot, Vector3 at)
    {
        UIPanel* panel = InteractionTests::MakeClipPanel("View", width, height);
        auto* view = panel->get_gameObject()->AddComponent<UIScrollView>();
        view->movement = movement;
        content = MakeWidget(panel->get_gameObject(), "Content", contentWidth, contentHeight, pivot, at);
        return view;
    }
    UIScrollBar* Bar(int32_t fill)
    {
        XUI::UITexture* fg = MakeWidget(bars, "Bar", 100, 10, UIWidget::Pivot::Left);
        auto* bar = fg->get_gameObject()->AddComponent<UIScrollBar>();
        bar->set_foregroundWidget(fg);
        bar->set_fillDirection(fill);
        return bar;
    }
    MovraEngine::GameObject* bars = nullptr;
    XUI::UITexture* content = nullptr;
};

// A tall vertical view (40 x 40 window, content 40 x 100 from y 20 down) with the event camera
// and one touch at the screen's centre, where world (0, 0) is.
class ScrollDragTest : public ScrollViewTest
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        MovraEngine::GameObject* cameraObject = WidgetTests::MakeCamera();
        cameraObject->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        XUI::UICamera::eventCamera = cameraObject->GetComponent<MovraEngine::Camera>();
        view = View(UIScrollView::Vertical, 40, 40, 40, 100, UIWidget::Pivot::Top, Vector3(0, 20, 0));
        XUI::UICamera::pointerId = 1;
        XUI::UICamera::pointer = XUI::UICamera::PointerState::New();
    }
    void Touch(float x, float y)
    {
        XUI::UICamera::pointer->position = Vector2(x, y);
        XUI::UICamera::pointer->totalDelta = Vector2(x - 32.0f, y - 32.0f);
    }
    void Press()
    {
        Touch(32.0f, 32.0f);
        XUI::UICamera::lastHitPoint = Vector3(0.0f, 0.0f, 0.0f);
        view->Press(true);
    }
    // One frame: the view's motion, then the panel spring when it runs.
    void Frame()
    {
        view->Step(kFrame);
        XUI::SpringPanel* spring = view->get_gameObject()->GetComponent<XUI::SpringPanel>();
        if (MovraEngine::Object::op_Implicit(spring) && spring->get_enabled())
            spring->AdvanceTowardsPosition();
    }
    void Record(std::ostringstream& trace, const char* what)
    {
        const Vector3 at = view->get_transform()->get_localPosition();
        const Vector2 clip = view->get_panel()->get_clipRegionOffset();
        char line[160];
        std::snprintf(line, sizeof line, "%s y %.3f clip %.3f momentum %.4f\n", what, static_cast<double>(at.y),
                      static_cast<double>(clip.y), static_cast<double>(view->get_currentMomentum().y));
        trace << line;
        // The clip window stays put on screen: offset and position always cancel.
        EXPECT_NEAR(at.y + clip.y, 0.0f, 1e-3f) << what;
    }
    UIScrollView* view = nullptr;
};

// The trace against tests/game/ui-widgets/interaction/fixtures/NAME (MOVRA_UPDATE_GOLDEN=1
// writes it).
void ExpectTrace(const std::string& trace, const char* name)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR "/tests/game/ui-widgets/interaction/fixtures/") + name;
    const char* update = std::getenv("MOVRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1")
    {
        std::ofstream(path) << trace;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "missing fixture " << path;
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(trace, stored.str()) << name;
}
} // namespace

TEST_F(ScrollViewTest, BarsShowWhereTheContentIs)
{
    struct Case
    {
        int32_t width;
        float value;
        float size;
        bool left;
        bool right;
    };
    // At the left edge of a 400-wide view; the fitting case keeps the documented second
    // division by the content size.
    const Case cases[] = {{1000, 0.0f, 0.4f, false, true}, {300, 0.0f, 1.0f - (100.0f / 300.0f) / 300.0f, false, false}};
    for (const Case& c : cases)
    {
        UIScrollView* view = View(UIScrollView::Horizontal, 400, 200, c.width, 100, UIWidget::Pivot::Left,
                                  Vector3(-200, 0, 0));
        view->horizontalScrollBar = Bar(XUI::UIProgressBar::LeftToRight);
        view->moreLeftIndicator = WidgetTests::MakeObject("Left");
        view->moreRightIndicator = WidgetTests::MakeObject("Right");
        view->UpdateScrollbars(true);
        auto* bar = static_cast<UIScrollBar*>(view->horizontalScrollBar);
        EXPECT_NEAR(bar->get_value(), c.value, 1e-6f) << c.width;
        EXPECT_NEAR(bar->get_barSize(), c.size, 1e-6f) << c.width;
        EXPECT_EQ(view->moreLeftIndicator->get_activeSelf(), c.left) << c.width;
        EXPECT_EQ(view->moreRightIndicator->get_activeSelf(), c.right) << c.width;
        EXPECT_EQ(view->get_shouldMoveHorizontally(), c.width > 400) << c.width;
    }
}

// A widget joining the view's panel has the bars refreshed after the panel's next frame step.
TEST_F(ScrollViewTest, ThePanelsFrameStepRefreshesTheBarsWhenWidgetsJoin)
{
    UIScrollView* view =
        View(UIScrollView::Horizontal, 400, 200, 1000, 100, UIWidget::Pivot::Left, Vector3(-200, 0, 0));
    view->horizontalScrollBar = Bar(XUI::UIProgressBar::LeftToRight);
    auto* bar = static_cast<UIScrollBar*>(view->horizontalScrollBar);
    UIPanel* panel = view->get_panel();
    panel->Start();
    bar->set_barSize(1.0f);
    content->Start();
    ASSERT_EQ(content->panel, panel);
    EXPECT_FLOAT_EQ(bar->get_barSize(), 1.0f);
    UIPanel::mUpdateFrame = -1;
    panel->LateUpdate();
    EXPECT_NEAR(bar->get_barSize(), 0.4f, 1e-6f);
    // Without a widget joining, the next frame step leaves the bars alone.
    bar->set_barSize(1.0f);
    UIPanel::mUpdateFrame = -1;
    panel->LateUpdate();
    EXPECT_FLOAT_EQ(bar->get_barSize(), 1.0f);
    UIPanel::mUpdateFrame = -1;
}

TEST_F(ScrollViewTest, DragAmountsPlaceTheContentAndBarsDoNotFeedBack)
{
    UIScrollView* view = View(UIScrollView::Horizontal, 400, 200, 1000, 100, UIWidget::Pivot::Left, Vector3(-200, 0, 0));
    UIScrollBar* bar = Bar(XUI::UIProgressBar::LeftToRight);
    view->horizontalScrollBar = bar;
    view->Start();
    view->SetDragAmount(1.0f, 0.0f, false);
    // The right edge of the content (x 800) comes to the window's right edge (x 200).
    EXPECT_FLOAT_EQ(view->get_transform()->get_localPosition().x, -600.0f);
    EXPECT_FLOAT_EQ(view->get_panel()->get_clipRegionOffset().x, 600.0f);
    EXPECT_EQ(view->GetDragAmountPosition(1.0f, 0.0f).x, -600.0f);
    view->UpdateScrollbars(true);
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-6f);
    // The bar's own change list does not move the view back while the view updates it.
    view->SetDragAmount(0.5f, 0.0f, false);
    view->UpdateScrollbars(true);
    EXPECT_FLOAT_EQ(view->get_transform()->get_localPosition().x, -300.0f);
    // A change from the bar moves the view.
    bar->set_value(0.0f);
    EXPECT_FLOAT_EQ(view->get_transform()->get_localPosition().x, 0.0f);

    // Zero-height content changes nothing, not even horizontally.
    content->SetDimensions(1000, 0);
    view->InvalidateBounds();
    view->SetDragAmount(1.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(view->get_transform()->get_localPosition().x, 0.0f);
}

TEST_F(ScrollViewTest, TheClipOffsetOfADragAmountDoesNotTakeTheRoundingOfAFarPosition)
{
    UIScrollView* view = View(UIScrollView::Horizontal, 400, 200, 1000, 100, UIWidget::Pivot::Left, Vector3(-200, 0, 0));
    view->get_transform()->set_localPosition(Vector3(1000000.0f, 0.0f, 0.0f));
    // The centre lies between 0 (the left edge shown) and 600 (the right edge shown); at a
    // million the position itself only holds steps of 1/16.
    view->SetDragAmount(0.123f, 0.0f, false);
    const float centre = 0.0f + (600.0f - 0.0f) * 0.123f;
    EXPECT_FLOAT_EQ(view->get_panel()->get_clipRegionOffset().x, centre);
    EXPECT_FLOAT_EQ(view->get_transform()->get_localPosition().x, 1000000.0f - centre);
}

TEST_F(ScrollViewTest, ANewClipWindowPutsTheContentWhereTheBarsSay)
{
    UIScrollView* view = View(UIScrollView::Horizontal, 400, 200, 1000, 100, UIWidget::Pivot::Left, Vector3(-200, 0, 0));
    UIScrollBar* bar = Bar(XUI::UIProgressBar::LeftToRight);
    view->horizontalScrollBar = bar;
    view->Start();
    view->SetDragAmount(1.0f, 0.0f, false);
    view->UpdateScrollbars(true);
    ASSERT_FLOAT_EQ(view->get_transform()->get_localPosition().x, -600.0f);
    // A 200-wide window at the right end shows the content's last 200: its right edge (x 800)
    // at the window's right edge.
    view->get_panel()->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 200.0f));
    EXPECT_NEAR(view->get_transform()->get_localPosition().x, -700.0f, 0.01f);
    EXPECT_NEAR(view->get_transform()->get_localPosition().x + view->get_panel()->get_finalClipRegion().x, 0.0f,
                0.01f);
}

TEST_F(ScrollViewTest, CustomBoundsAreCachedUntilInvalidated)
{
    UIScrollView* view = View(UIScrollView::Horizontal, 400, 200, 1000, 100, UIWidget::Pivot::Left, Vector3(-200, 0, 0));
    EXPECT_FLOAT_EQ(view->get_bounds().get_size().x, 1000.0f);
    view->SetCustomBounds(Vector3(-10, -10, 0), Vector3(30, 50, 0));
    EXPECT_FLOAT_EQ(view->get_bounds().get_size().x, 1000.0f);
    view->InvalidateBounds();
    EXPECT_FLOAT_EQ(view->get_bounds().get_size().x, 40.0f);
    EXPECT_FLOAT_EQ(view->get_bounds().get_min().y, -10.0f);
    view->ClearCustomBounds();
    view->UpdateScrollbars(true);
    EXPECT_FLOAT_EQ(view->get_bounds().get_size().x, 1000.0f);
}

TEST_F(ScrollViewTest, ScrollIntoViewGlidesToTheChild)
{
    UIScrollView* view = View(UIScrollView::Vertical, 100, 100, 100, 400, UIWidget::Pivot::Top, Vector3(0, 50, 0));
    XUI::UITexture* visible = MakeWidget(content->get_gameObject(), "Visible", 20, 20, UIWidget::Pivot::Top);
    XUI::UITexture* below = MakeWidget(content->get_gameObject(), "Below", 20, 20, UIWidget::Pivot::Top,
                                       Vector3(0, -300, 0));
    view->ScrollIntoView(visible->get_transform(), 8.0f);
    auto* spring = view->get_gameObject()->GetComponent<XUI::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    EXPECT_FLOAT_EQ(spring->target.y, 0.0f);
    EXPECT_FLOAT_EQ(spring->strength, 8.0f);
    // The lower child's bottom (y -270 in the view) comes to the window's bottom (-50).
    view->ScrollIntoView(below->get_transform(), 8.0f);
    EXPECT_FLOAT_EQ(spring->target.y, 220.0f);
}

TEST_F(ScrollDragTest, DragEffectOneNeverPassesTheEdge)
{
    view->dragEffect = UIScrollView::Momentum;
    std::ostringstream trace;
    Press();
    for (int i = 1; i <= 6; ++i)
    {
        Touch(32.0f, 32.0f - 5.0f * static_cast<float>(i)); // finger down: content would leave the top
        view->Drag();
        Record(trace, "drag");
        EXPECT_NEAR(view->get_transform()->get_localPosition().y, 0.0f, 1e-4f);
    }
    // Then up by 30: the content follows (the smooth start dropped the first step's 5).
    for (int i = 1; i <= 3; ++i)
    {
        Touch(32.0f, 2.0f + 10.0f * static_cast<float>(i));
        view->Drag();
        Record(trace, "up");
    }
    view->Press(false);
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        Record(trace, "coast");
    }
    EXPECT_EQ(view->get_gameObject()->GetComponent<XUI::SpringPanel>(), nullptr);
    ExpectTrace(trace.str(), "drag-effect-1.txt");
}

TEST_F(ScrollDragTest, RubberBandHalvesPastTheEdgeAndTheSpringBringsItBack)
{
    std::ostringstream trace;
    Press();
    for (int i = 1; i <= 6; ++i)
    {
        Touch(32.0f, 32.0f - 10.0f * static_cast<float>(i));
        const float before = view->get_transform()->get_localPosition().y;
        view->Drag();
        Record(trace, "drag");
        const float moved = view->get_transform()->get_localPosition().y - before;
        if (i == 2)
        {
            EXPECT_NEAR(moved, -10.0f, 1e-3f); // still inside: the whole step
        }
        if (i >= 4)
        {
            EXPECT_NEAR(moved, -5.0f, 1e-3f); // past the edge: half the finger's step
        }
    }
    EXPECT_LT(view->get_transform()->get_localPosition().y, -1.0f);
    view->Press(false);
    auto* spring = view->get_gameObject()->GetComponent<XUI::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->strength, 13.0f);
    EXPECT_EQ(spring->target.y, 0.0f);
    for (int i = 0; i < 40 && spring->get_enabled(); ++i)
    {
        Frame();
        Record(trace, "spring");
    }
    EXPECT_FALSE(spring->get_enabled());
    EXPECT_EQ(view->get_transform()->get_localPosition().y, 0.0f);
    ExpectTrace(trace.str(), "rubber-band.txt");
}

TEST_F(ScrollDragTest, MomentumCarriesOnAfterReleaseAndDecays)
{
    std::ostringstream trace;
    Press();
    for (int i = 1; i <= 4; ++i)
    {
        Touch(32.0f, 32.0f + 6.0f * static_cast<float>(i));
        view->Drag();
        Record(trace, "drag");
    }
    view->Press(false);
    const float released = view->get_transform()->get_localPosition().y;
    EXPECT_GT(view->get_currentMomentum().y, 0.0f);
    float last = released;
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        Record(trace, "coast");
        const float now = view->get_transform()->get_localPosition().y;
        EXPECT_GE(now, last - 1e-4f);
        last = now;
    }
    EXPECT_GT(last, released + 1.0f);
    EXPECT_LT(std::fabs(view->get_currentMomentum().y), 0.01f);
    ExpectTrace(trace.str(), "momentum.txt");
}

TEST_F(ScrollDragTest, TwoWheelStepsResetOnTheSignChange)
{
    view->Scroll(1.0f);
    EXPECT_FLOAT_EQ(view->get_scrollAmount(), 0.25f);
    view->Scroll(-1.0f);
    EXPECT_FLOAT_EQ(view->get_scrollAmount(), -0.25f);
    std::ostringstream trace;
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        Record(trace, "wheel");
    }
    // A negative wheel moves vertical content up.
    EXPECT_GT(view->get_transform()->get_localPosition().y, 0.0f);
    ExpectTrace(trace.str(), "wheel.txt");
}

TEST_F(ScrollDragTest, BarsFadeOutInAThirdAndInWithinASixthOfASecond)
{
    view->showScrollBars = UIScrollView::WhenDragging;
    UIScrollBar* bar = Bar(XUI::UIProgressBar::TopToBottom);
    view->verticalScrollBar = bar;
    bar->set_alpha(1.0f);
    int frames = 0;
    while (bar->get_alpha() > 0.0f && frames < 30)
    {
        Frame();
        ++frames;
    }
    // 3 x dt a frame from 1 (the last step may leave a rounding residue).
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
    Press();
    view->mDragID = 1;
    frames = 0;
    while (bar->get_alpha() < 1.0f && frames < 30)
    {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
}

TEST_F(ScrollDragTest, ContentThatFitsIsNotDraggedWhenAskedSo)
{
    view->disableDragIfFits = true;
    content->SetDimensions(40, 30);
    Press();
    Touch(32.0f, 60.0f);
    view->Drag();
    EXPECT_EQ(view->get_transform()->get_localPosition().y, 0.0f);
}
