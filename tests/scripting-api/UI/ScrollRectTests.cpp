// The scroll rect: dragging with resistance past the edges, the spring back, momentum, the
// wheel, padding of a small content, fractions and the scrollbars driven and driving.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/ScrollRect.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;
using UI::OverscrollMode;
using UI::ScrollRect;

// The screen point of the canvas centre (a 1136 x 640 overlay).
constexpr float kScrollCentreX = 568.0f;
constexpr float kScrollCentreY = 320.0f;

// Hears the scroll position event.
struct ScrollRectHeard : MovraEngine::MovraBehaviour
{
    int32_t count;
    Vector2 last;
    void Heard(Vector2 value)
    {
        ++count;
        last = value;
    }
};

// The test of the position event looks "Heard" up by this name and one parameter; a change of
// either here has to be made there too.
tressel::ClassDef<ScrollRectHeard, MovraEngine::MovraBehaviour> s_ScrollRectHeard(
    EngineApiTests::kGameImage, "Game", "UIScrollRectHeard", [](tressel::ClassBuilder<ScrollRectHeard>& c) {
        c.Field("count", &ScrollRectHeard::count);
        c.Field("last", &ScrollRectHeard::last);
        c.Method<&ScrollRectHeard::Heard>("Heard");
    });

// Gives each test a canvas, a current event system and a clock with a fixed step. View fills
// contentObject and content, and X and Y read content, so a test must call View before it asks for
// a position. A second View replaces both members.
class UIScrollRectTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        canvasObject = MakeCanvas("canvas");
        system = Add<UI::EventSystem>(Make("events"));
        UI::EventSystem::set_current(system);
        time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        // With a capture rate of 30 every clock update moves 1/30 s whatever the real time is, so
        // the spring and momentum numbers come out the same on each run.
        time->SetCaptureFramerate(30);
    }
    void TearDown() override
    {
        // The time manager is shared with other tests, so the capture rate goes back to 0 before
        // the base class takes its part down.
        time->SetCaptureFramerate(0);
        UI::EventSystem::set_current(nullptr);
        UIGraphicTest::TearDown();
    }

    // A 200 x 200 viewport at the canvas centre holding a content of the size whose left and
    // top edges meet the viewport's.
    ScrollRect* View(float contentWidth, float contentHeight, OverscrollMode mode = OverscrollMode::Springy)
    {
        MovraEngine::GameObject* view = MakeUI("view", canvasObject, 200, 200);
        contentObject = MakeUI("content", view, contentWidth, contentHeight);
        content = RectOf(contentObject);
        // Positions count from the viewport's centre. A 400 x 200 content lands at (100, 0), its
        // left edge at 100 - 200 = -100, which is the viewport's left edge. A 200 x 600 one lands
        // at (0, -200), its top edge at -200 + 300 = 100, the viewport's top.
        content->set_anchoredPosition(Vector2((contentWidth - 200) / 2, -(contentHeight - 200) / 2));
        ScrollRect* scroll = Add<ScrollRect>(view);
        scroll->set_content(content);
        scroll->set_overscroll(mode);
        return scroll;
    }
    UI::PointerEventInfo* Pointer(float x, float y)
    {
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(system);
        data->set_button(UI::PointerButton::Left);
        data->set_position(Vector2(x, y));
        return data;
    }
    // One frame of 1/30 s and the scroll rect's late update.
    void Frame(ScrollRect* scroll)
    {
        // The clock moves first, since the late update takes its time step from it; the other way
        // round each step would use the previous frame's delta.
        time->Update();
        scroll->LateUpdate();
    }
    float X() { return content->get_anchoredPosition().x; }
    float Y() { return content->get_anchoredPosition().y; }

    MovraEngine::GameObject* canvasObject = nullptr;
    MovraEngine::GameObject* contentObject = nullptr;
    MovraEngine::RectTransform* content = nullptr;
    UI::EventSystem* system = nullptr;
    TimeManager* time = nullptr;
};

TEST_F(UIScrollRectTest, ResistanceMakesAnOverstretchLagThePointerAndTheSpringBringsItBack)
{
    ScrollRect* scroll = View(400, 200);
    // With the vertical axis off, Y must still be exactly 0 at the end, whatever the drag and the
    // spring did to X.
    scroll->set_vertical(false);
    const float start = X();
    UI::PointerEventInfo* drag = Pointer(kScrollCentreX, kScrollCentreY);
    scroll->OnInitializePotentialDrag(drag);
    scroll->OnBeginDrag(drag);
    EXPECT_TRUE(scroll->dragging);
    // Pulled 100 to the right: the left edge would stand 100 inside the 200-wide viewport.
    drag->set_position(Vector2(kScrollCentreX + 100, kScrollCentreY));
    scroll->OnDrag(drag);
    // Worked through: 100 * 0.55 / 200 = 0.275, then 1 - 1 / 1.275 = 0.2157, times the 200 of the
    // viewport gives 43.137. The content follows the pointer by less than half.
    const float inside = (1.0f - 1.0f / (100.0f * 0.55f / 200.0f + 1.0f)) * 200.0f;
    EXPECT_NEAR(inside, 43.137f, 1e-3f);
    EXPECT_NEAR(X() - start, inside, 1e-3f);
    EXPECT_EQ(ScrollRect::Resist(-100.0f, 200.0f), -ScrollRect::Resist(100.0f, 200.0f));

    // For a pull of 5000 the same formula gives (1 - 1 / 14.75) * 200 = 186.4. It nears 200 as the
    // pull grows but does not reach it.
    drag->set_position(Vector2(kScrollCentreX + 5000, kScrollCentreY));
    scroll->OnDrag(drag);
    EXPECT_LT(X() - start, 200.0f) << "resistance never lets the edge cross the viewport";

    drag->set_position(Vector2(kScrollCentreX + 100, kScrollCentreY));
    scroll->OnDrag(drag);
    scroll->OnEndDrag(drag);
    EXPECT_FALSE(scroll->dragging);
    float last = X() - start;
    // Thirty frames are one second. Each position is compared with the one before, so the way back
    // must not swing outwards again, not even for a single frame.
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame(scroll);
        EXPECT_LE(X() - start, last + 1e-4f) << frame;
        last = X() - start;
    }
    EXPECT_NEAR(X(), start, 0.5f);
    EXPECT_EQ(Y(), 0.0f);
}

TEST_F(UIScrollRectTest, ClampedDragAndFreeDragAtTheEdge)
{
    struct Case
    {
        OverscrollMode mode;
        float moved;
    };
    // The content starts with its left edge on the viewport's, so a pull of 100 to the right goes
    // wholly past the edge: Clamped gives none of it and Free gives all of it.
    for (const Case& c : {Case{OverscrollMode::Clamped, 0.0f}, Case{OverscrollMode::Free, 100.0f}})
    {
        ScrollRect* scroll = View(400, 200, c.mode);
        const float start = X();
        UI::PointerEventInfo* drag = Pointer(kScrollCentreX, kScrollCentreY);
        scroll->OnBeginDrag(drag);
        drag->set_position(Vector2(kScrollCentreX + 100, kScrollCentreY + 30));
        scroll->OnDrag(drag);
        EXPECT_NEAR(X() - start, c.moved, 1e-3f) << static_cast<int>(c.mode);
        // Dragging left stays inside in every mode.
        drag->set_position(Vector2(kScrollCentreX - 150, kScrollCentreY));
        scroll->OnDrag(drag);
        // The move counts from where the drag began and not from the last pointer position: the
        // pointer has come 250 to the left since the previous event, yet the content stands 150
        // left of its start.
        EXPECT_NEAR(X() - start, -150.0f, 1e-3f) << static_cast<int>(c.mode);
        scroll->OnEndDrag(drag);
        MovraEngine::Object::Destroy(scroll->get_gameObject());
    }
}

TEST_F(UIScrollRectTest, OtherButtonsAndAMissingContentDoNotDrag)
{
    ScrollRect* scroll = View(400, 200);
    UI::PointerEventInfo* drag = Pointer(kScrollCentreX, kScrollCentreY);
    drag->set_button(UI::PointerButton::Right);
    scroll->OnBeginDrag(drag);
    EXPECT_FALSE(scroll->dragging);
    // Without a content the component stays enabled but no longer counts as active, and each
    // handler called below has to return without touching the missing transform.
    scroll->set_content(nullptr);
    EXPECT_FALSE(scroll->CallIsActive());
    drag->set_button(UI::PointerButton::Left);
    scroll->OnBeginDrag(drag);
    scroll->OnDrag(drag);
    scroll->OnScroll(drag);
    scroll->LateUpdate();
    EXPECT_FALSE(scroll->dragging);

    // A destroyed content reads as missing: nothing moves and nothing fails.
    scroll->set_content(content);
    // Destroyed at once and not at the end of the frame, because the checks follow directly. The
    // scroll rect still holds its reference, so a plain comparison of the pointer with null would
    // not notice.
    MovraEngine::Object::DestroyImmediate(contentObject);
    EXPECT_FALSE(scroll->CallIsActive());
    scroll->RefreshBounds();
    EXPECT_EQ(scroll->contentBounds.get_size().x, 0.0f);
    scroll->set_scrollFraction(Vector2(0.5f, 0.5f));
    scroll->LateUpdate();
    scroll->RememberState();
    // View had put the content at x 100, so a 0 here shows that the remembered position was not
    // read from the destroyed transform.
    EXPECT_EQ(scroll->previousPosition.x, 0.0f);
}

TEST_F(UIScrollRectTest, MomentumKeepsItsFractionPerSecondAndSnapsToZeroBelowOne)
{
    // A wide content far from its edges: the velocity set from outside coasts it leftwards.
    ScrollRect* scroll = View(4000, 200);
    // The content can travel 4000 - 200 = 3800 units before its right edge meets the viewport's,
    // far more than this velocity covers while it fades, so no edge disturbs the measurement.
    scroll->set_velocity(Vector2(-1000.0f, 0.0f));
    const float start = X();
    for (int frame = 0; frame < 30; ++frame)
        Frame(scroll);
    EXPECT_NEAR(MovraEngine::Time::get_unscaledDeltaTime(), 1.0f / 30.0f, 1e-6f);
    // After one second 0.135 of the velocity is left: -1000 * 0.135 = -135. Each of the 30 frames
    // multiplies by 0.135 to the power 1/30, about 0.935, so the result does not hang on the frame
    // rate.
    EXPECT_NEAR(scroll->get_velocity().x, -135.0f, 0.05f);
    EXPECT_LT(X(), start - 300.0f);
    int frames = 0;
    // From 135 the velocity needs about 74 frames to fall below 1. The bound of 1000 only keeps
    // the loop from running forever if it never stops.
    while (scroll->get_velocity().x != 0.0f && frames < 1000)
    {
        const float before = scroll->get_velocity().x;
        Frame(scroll);
        ++frames;
        if (scroll->get_velocity().x == 0.0f)
        {
            // In the frame that gave zero, the ordinary decay must already have brought the
            // velocity nearer to zero than 1; a stop from a higher speed fails here.
            EXPECT_GT(before * std::pow(0.135f, 1.0f / 30.0f), -1.0f);
        }
    }
    EXPECT_LT(frames, 1000);
    const float stopped = X();
    Frame(scroll);
    EXPECT_EQ(X(), stopped);

    // The engine's late-update message reaches the scroll rect.
    scroll->set_velocity(Vector2(-500.0f, 0.0f));
    time->Update();
    // Goes through the native behaviour and not through Frame, which calls the script method
    // directly and would pass even if the message were not connected.
    ScriptApi::ObjectFromManaged<::MovraBehaviour>(scroll)->LateUpdate();
    EXPECT_LT(X(), stopped);
    EXPECT_GT(scroll->get_velocity().x, -500.0f);
    scroll->StopMomentum();
    const float coasted = X();

    // Without momentum a released velocity is dropped at once.
    scroll->set_keepMomentum(false);
    scroll->set_velocity(Vector2(-500.0f, 0.0f));
    Frame(scroll);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    // One frame at 500 units a second would be about 16.7 units, so equality shows that the
    // velocity was dropped before it moved anything.
    EXPECT_EQ(X(), coasted);
}

TEST_F(UIScrollRectTest, DraggingMeasuresTheVelocityAndAFrameWithoutTimeKeepsIt)
{
    ScrollRect* scroll = View(4000, 200);
    scroll->set_vertical(false);
    // One frame before the drag lets the late update remember where the content stands, so the
    // first velocity measured comes from the drag alone.
    Frame(scroll);
    UI::PointerEventInfo* drag = Pointer(kScrollCentreX, kScrollCentreY);
    scroll->OnBeginDrag(drag);
    for (int step = 1; step <= 10; ++step)
    {
        drag->set_position(Vector2(kScrollCentreX - 10.0f * step, kScrollCentreY));
        scroll->OnDrag(drag);
        Frame(scroll);
    }
    // 10 units a frame at 30 frames a second, blended in by a third each frame.
    const float measured = scroll->get_velocity().x;
    EXPECT_LT(measured, -250.0f);
    EXPECT_GT(measured, -300.0f);

    time->ResetTime(); // the unscaled delta of this frame is 0
    ASSERT_EQ(MovraEngine::Time::get_unscaledDeltaTime(), 0.0f);
    drag->set_position(Vector2(kScrollCentreX - 120.0f, kScrollCentreY));
    // The content moves although no time has passed. A velocity computed as distance over time
    // would be a division by zero here, infinite in x and not a number in y, so the old value has
    // to stay untouched.
    scroll->OnDrag(drag);
    scroll->LateUpdate();
    EXPECT_EQ(scroll->get_velocity().x, measured);
    EXPECT_TRUE(std::isfinite(scroll->get_velocity().y));
    time->SetCaptureFramerate(30);

    scroll->OnEndDrag(drag);
    const float released = X();
    Frame(scroll);
    // The velocity measured in the drag carries on after the release.
    EXPECT_LT(X(), released);
}

TEST_F(UIScrollRectTest, ASmallContentIsPaddedToTheViewportAndDoesNotScrollWhenClamped)
{
    ScrollRect* scroll = View(100, 100, OverscrollMode::Clamped);
    // Centred, so that the missing 100 units are shared out equally on both sides by the padding.
    content->set_anchoredPosition(Vector2(0.0f, 0.0f));
    scroll->RefreshBounds();
    EXPECT_EQ(scroll->contentBounds.get_size().x, 200.0f);
    EXPECT_EQ(scroll->contentBounds.get_size().y, 200.0f);
    const Vector2 fraction = scroll->get_scrollFraction();
    // The padded content is exactly as large as the viewport, so there is no scroll range to
    // divide by. The fraction falls to one end or the other, and either is accepted.
    EXPECT_TRUE(fraction.x == 0.0f || fraction.x == 1.0f);
    EXPECT_TRUE(fraction.y == 0.0f || fraction.y == 1.0f);

    UI::PointerEventInfo* wheel = Pointer(kScrollCentreX, kScrollCentreY);
    wheel->set_scrollDelta(Vector2(7.0f, -9.0f));
    scroll->OnScroll(wheel);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(Y(), 0.0f);

    // A pivot in the corner grows the padding away from it.
    content->set_pivot(Vector2(0.0f, 0.0f));
    scroll->RefreshBounds();
    // With the pivot in its lower left corner the content covers 0 to 100. All of the missing 100
    // is added on the far side of the pivot, which gives 0 to 200.
    EXPECT_NEAR(scroll->contentBounds.get_min().x, 0.0f, 1e-4f);
    EXPECT_NEAR(scroll->contentBounds.get_max().x, 200.0f, 1e-4f);
}

TEST_F(UIScrollRectTest, TheWheelFollowsTheAllowedAxis)
{
    struct Case
    {
        bool horizontal, vertical;
        Vector2 delta;
        Vector2 moved;
    };
    // The moves are given for a sensitivity of 1 and doubled in the check. A positive vertical
    // wheel lowers y, so (3, 4) gives (3, -4). With one axis allowed the larger component of the
    // wheel is taken: (1, 2) on a vertical view uses the 2 and ignores the 1.
    const Case cases[] = {
        {true, true, Vector2(3.0f, 4.0f), Vector2(3.0f, -4.0f)},
        // A horizontal wheel on a vertical view scrolls vertically, by the amount not negated.
        {false, true, Vector2(5.0f, 0.0f), Vector2(0.0f, 5.0f)},
        {false, true, Vector2(1.0f, 2.0f), Vector2(0.0f, -2.0f)},
        // A vertical wheel on a horizontal view scrolls horizontally.
        {true, false, Vector2(0.0f, 6.0f), Vector2(-6.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // View starts at the left and top edges, and some cases push the content past them. Free
        // lets the whole move through, where Clamped would hide it and Springy would shrink it.
        ScrollRect* scroll = View(1000, 1000, OverscrollMode::Free);
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        scroll->set_wheelSensitivity(2.0f);
        const Vector2 start = content->get_anchoredPosition();
        UI::PointerEventInfo* wheel = Pointer(kScrollCentreX, kScrollCentreY);
        wheel->set_scrollDelta(c.delta);
        scroll->OnScroll(wheel);
        EXPECT_NEAR(X() - start.x, 2.0f * c.moved.x, 1e-4f) << c.delta.x << " " << c.delta.y;
        EXPECT_NEAR(Y() - start.y, 2.0f * c.moved.y, 1e-4f) << c.delta.x << " " << c.delta.y;
        MovraEngine::Object::Destroy(scroll->get_gameObject());
    }
}

TEST_F(UIScrollRectTest, FractionsPlaceTheContentAndATinyMoveKeepsTheVelocity)
{
    ScrollRect* scroll = View(200, 600);
    // The top edge at the viewport's top: vertical fraction 1.
    EXPECT_NEAR(scroll->get_verticalFraction(), 1.0f, 1e-6f);
    scroll->set_verticalFraction(0.0f);
    // The scroll range is 600 - 200 = 400 units, so fraction 1 is y -200, 0.5 is y 0 and 0 is y
    // 200.
    EXPECT_NEAR(Y(), 200.0f, 1e-3f);
    EXPECT_NEAR(scroll->get_verticalFraction(), 0.0f, 1e-6f);
    scroll->set_scrollFraction(Vector2(0.3f, 0.5f));
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);
    EXPECT_NEAR(scroll->get_verticalFraction(), 0.5f, 1e-5f);

    scroll->set_velocity(Vector2(0.0f, 40.0f));
    scroll->set_verticalFraction(0.5f + 0.005f / 400.0f); // 0.005 units
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);
    // So small a move is not carried out at all, and a velocity under way survives it.
    EXPECT_EQ(scroll->get_velocity().y, 40.0f);
    scroll->set_verticalFraction(0.6f);
    // From 0.5 to 0.6 is 0.1 * 400 = 40 units. A real placement also ends the momentum on its
    // axis, or the content would drift off the place just set.
    EXPECT_NEAR(Y(), -40.0f, 1e-3f);
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
}

TEST_F(UIScrollRectTest, TheScrollbarDrivesTheContentAndFollowsItBack)
{
    ScrollRect* scroll = View(200, 400);
    MovraEngine::GameObject* barObject = MakeUI("bar", canvasObject, 20, 200);
    MovraEngine::GameObject* area = MakeUI("sliding area", barObject, 0, 0);
    // Anchors from 0 to 1 with no size of its own make the area fill the bar, so the handle's
    // anchors are fractions of the whole bar.
    RectOf(area)->set_anchorMin(Vector2(0, 0));
    RectOf(area)->set_anchorMax(Vector2(1, 1));
    MovraEngine::GameObject* handle = MakeUI("handle", area, 0, 0);
    UI::Scrollbar* bar = Add<UI::Scrollbar>(barObject);
    // Bottom to top makes the bar's 1 the upper end, the same sense as the vertical fraction.
    bar->set_direction(UI::ScrollbarDirection::BottomToTop);
    bar->set_handle(RectOf(handle));
    scroll->set_verticalBar(bar);
    scroll->set_verticalBar(bar); // set again: still one listener

    // The layout rebuild sizes the handle and reads the value.
    RenderCanvases();
    EXPECT_TRUE(scroll->layoutRebuiltOnce);
    // The handle shows the visible share, 200 / 400 = 0.5; the value is 1 because View aligned the
    // top edges.
    EXPECT_NEAR(bar->get_handleSize(), 0.5f, 1e-6f);
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-6f);

    bar->set_value(0.0f);
    // The bar's event places the content at once, with no frame between. The range is 200 units,
    // from y -100 at the top to y 100 at the bottom.
    EXPECT_NEAR(Y(), 100.0f, 1e-3f);
    EXPECT_NEAR(scroll->get_verticalFraction(), 0.0f, 1e-6f);
    Frame(scroll);
    EXPECT_NEAR(bar->get_value(), 0.0f, 1e-6f);

    // Springing back from past the end, the bar shows the end (it clamps) without pulling the
    // content onto it: the spring keeps its course.
    content->set_anchoredPosition(Vector2(0.0f, 50.0f));
    Frame(scroll);
    // (100 - 50) / 200 = 0.25. The bar must stand away from 0 first, so that the next step really
    // changes its value and sends the event that could pull the content.
    ASSERT_NEAR(bar->get_value(), 0.25f, 1e-5f);
    // 60 units past the end the fraction would be (100 - 160) / 200 = -0.3, which the bar can only
    // show as 0.
    content->set_anchoredPosition(Vector2(0.0f, 160.0f));
    scroll->set_velocity(Vector2(0.0f, 300.0f));
    Frame(scroll);
    EXPECT_NEAR(bar->get_value(), 0.0f, 1e-6f);
    EXPECT_GT(Y(), 100.5f) << "still past the end";
    EXPECT_LT(scroll->get_velocity().y, 0.0f) << "on its way back";
    for (int i = 0; i < 30; ++i)
        Frame(scroll);
    EXPECT_NEAR(Y(), 100.0f, 0.05f);

    // Moving the content moves the bar at the next late update.
    content->set_anchoredPosition(Vector2(0.0f, 0.0f));
    Frame(scroll);
    EXPECT_NEAR(bar->get_value(), 0.5f, 1e-5f);

    // Disabled, the scroll rect stops listening.
    scroll->set_enabled(false);
    bar->set_value(1.0f);
    // Still listening, the scroll rect would have gone to y -100 for the bar's 1.
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);
    scroll->set_enabled(true);
    bar->set_value(0.0f);
    EXPECT_NEAR(Y(), 100.0f, 1e-3f);
    scroll->set_verticalBar(nullptr);
    bar->set_value(1.0f);
    EXPECT_NEAR(Y(), 100.0f, 1e-3f);
}

TEST_F(UIScrollRectTest, ThePositionEventHearsTheFractionOnlyWhenSomethingMoved)
{
    ScrollRect* scroll = View(200, 600);
    auto* heard = EngineApiTests::AddScript<ScrollRectHeard>(Make("listener"));
    scroll->positionChanged->AddCall(
        scroll->positionChanged->CreateCall(heard, tressel::FindMethod(heard->klass, "Heard", 1).method));
    // The layout rebuild has to come before the first frame; it stores the position that the late
    // update compares with.
    RenderCanvases();
    Frame(scroll);
    EXPECT_EQ(heard->count, 0) << "the layout rebuild remembered the state";
    content->set_anchoredPosition(Vector2(0.0f, 0.0f));
    Frame(scroll);
    EXPECT_EQ(heard->count, 1);
    // From y -200 to y 0 is half of the 400-unit range.
    EXPECT_NEAR(heard->last.y, 0.5f, 1e-5f);
    Frame(scroll);
    EXPECT_EQ(heard->count, 1);
}

TEST_F(UIScrollRectTest, ScrollingBeforeTheFirstLayoutForcesACanvasUpdate)
{
    ScrollRect* scroll = View(200, 600);
    EXPECT_FALSE(scroll->layoutRebuiltOnce);
    UI::PointerEventInfo* wheel = Pointer(kScrollCentreX, kScrollCentreY);
    wheel->set_scrollDelta(Vector2(0.0f, -10.0f));
    scroll->OnScroll(wheel);
    EXPECT_TRUE(scroll->layoutRebuiltOnce);
    // View left the content at y -200, and a wheel of -10 raises it by 10. The move is made in the
    // same call that forced the canvas update.
    EXPECT_NEAR(Y(), -190.0f, 1e-3f);
    scroll->set_enabled(false);
    EXPECT_FALSE(scroll->layoutRebuiltOnce);
}
} // namespace
