/*
 * Feeds made-up UITouch objects to the view and checks what scripts then see: touch phases, finger
 * ids, the simulated mouse and acceleration samples. Finger, Move and Lift change a touch and send
 * it at once, and Frame then turns everything sent since the last frame into that frame's state.
 * EndFrame must follow before the next frame in tests that rely on per-frame state being closed.
 * The view is 320 x 568 points while scripts see twice that in pixels, with y counted from the
 * bottom.
 */
#include <cfloat>
#include <memory>

#include "platform/uikit/MovraView.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
class TouchInputTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        view = std::make_unique<MovraView>(CGRectMake(0, 0, 320, 568));
        SetMainMovraView(view.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared while the view still exists; the fixture's members are
        // destroyed only after TearDown.
        SetMainMovraView(nullptr);
        InputTest::TearDown();
    }
    UITouch* Finger(double x, double y)
    {
        fingers.push_back(std::make_unique<UITouch>());
        UITouch* touch = fingers.back().get();
        touch->view = view.get();
        touch->location.x = x;
        touch->location.y = y;
        // A new touch has not moved yet, so its previous and current locations match.
        touch->previousLocation = touch->location;
        touch->phase = UITouchPhaseBegan;
        touch->timestamp = clock;
        // The touch joins the live list before it is sent, since a touch missing from that list
        // counts as stale.
        live.push_back(touch);
        Send(touch);
        return touch;
    }
    void Move(UITouch* touch, double x, double y)
    {
        touch->previousLocation = touch->location;
        touch->location.x = x;
        touch->location.y = y;
        touch->phase = UITouchPhaseMoved;
        touch->timestamp = clock;
        Send(touch);
    }
    void Lift(UITouch* touch)
    {
        touch->previousLocation = touch->location;
        touch->phase = UITouchPhaseEnded;
        touch->timestamp = clock;
        // The end is sent while the touch is still in the live list and only then is it removed.
        // The object itself stays in fingers, so pointers held by a test remain valid.
        Send(touch);
        live.erase(std::find(live.begin(), live.end(), touch));
    }
    // The one callback serves every phase: the handler goes by the phase stored in the touch, not
    // by which method was called.
    void Send(UITouch* touch) { view->touchesMoved({touch}, live); }
    // The shell's step and the loop's input half.
    void Frame()
    {
        // Time advances only here, so events sent between two frames carry the same timestamp.
        clock += 1.0 / 60;
        UpdateTouchFrame();
        BeginFrame(1.0 / 60);
    }
    Touch Get(int index)
    {
        Touch touch = {};
        EXPECT_TRUE(InputImpl::GetTouch(index, touch));
        return touch;
    }

    std::unique_ptr<MovraView> view;
    // Owns the touches for the whole test; live only points to those still on the screen.
    std::vector<std::unique_ptr<UITouch>> fingers;
    std::vector<UITouch*> live;
    double clock = 10.0;
};
}

TEST_F(TouchInputTest, BeganAndEndedBetweenTwoFramesIsSeenInBoth)
{
    UITouch* touch = Finger(160, 284);
    Move(touch, 170, 284);
    Lift(touch);
    Frame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    // Began, moved and ended all arrived before this frame. The phase shown is still began, but
    // the position is already the moved one: 170 points give 340 pixels, and y is 1136 - 2 * 284 =
    // 568. The end is held back for the next frame.
    Touch first = Get(0);
    EXPECT_EQ(first.phase, kTouchBegan);
    EXPECT_FLOAT_EQ(first.position[0], 340.0f);
    EXPECT_FLOAT_EQ(first.position[1], 568.0f);
    EXPECT_FLOAT_EQ(first.rawPosition[0], 170.0f);
    EndFrame();
    Frame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    Touch second = Get(0);
    EXPECT_EQ(second.phase, kTouchEnded);
    EXPECT_EQ(second.deltaPosition[0], 0.0f);
    EndFrame();
    Frame();
    EXPECT_EQ(GetActiveTouchCount(), 0);
}

TEST_F(TouchInputTest, PhasesAcrossFrames)
{
    UITouch* touch = Finger(10, 10);
    touch->tapCount = 2;
    Move(touch, 10, 10);
    Frame();
    EXPECT_EQ(Get(0).phase, kTouchBegan);  // began then moved within a frame stays began
    EXPECT_EQ(Get(0).tapCount, 2);
    EndFrame();
    Frame();
    Touch still = Get(0);
    EXPECT_EQ(still.phase, kTouchStationary);
    EXPECT_EQ(still.deltaPosition[0], 0.0f);
    EXPECT_EQ(still.tapCount, 2);
    EndFrame();
    Move(touch, 20, 10);
    Frame();
    Touch moved = Get(0);
    EXPECT_EQ(moved.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(moved.deltaPosition[0], 20.0f);
    // The touch began at 10.0 and the move came after two frames, hence 2/60 of a second. The 10
    // points moved count as 20 pixels.
    EXPECT_NEAR(moved.deltaTime, 2.0 / 60, 1e-4);
    EndFrame();
    Frame();
    EXPECT_EQ(Get(0).phase, kTouchStationary);
    Move(touch, 30, 10);  // stationary then moved within a frame becomes moved
    Frame();
    EXPECT_EQ(Get(0).phase, kTouchMoved);
}

TEST_F(TouchInputTest, LowestFreeSlotGivesTheFingerId)
{
    UITouch* a = Finger(10, 10);
    UITouch* b = Finger(20, 20);
    Frame();
    EXPECT_EQ(Get(0).fingerId, 0);
    EXPECT_EQ(Get(1).fingerId, 1);
    EndFrame();
    // The slot is free only after a frame has shown the end. Then c takes slot 0, while b keeps
    // slot 1 although it is now the older touch. An id is thus reused and does not tell the age of
    // a finger.
    Lift(a);
    Frame();
    EndFrame();
    UITouch* c = Finger(30, 30);
    Frame();
    ASSERT_EQ(GetActiveTouchCount(), 2);
    EXPECT_EQ(Get(0).fingerId, 0);
    EXPECT_FLOAT_EQ(Get(0).rawPosition[0], 30.0f);
    EXPECT_EQ(Get(1).fingerId, 1);
    (void)b;
    (void)c;
}

TEST_F(TouchInputTest, TwoFingersDriveTheMouseAndLiftInOrder)
{
    UITouch* a = Finger(100, 100);
    UITouch* b = Finger(200, 300);
    Frame();
    // The pointer sits at the average of the fingers: x is (100 + 200) / 2 * 2 = 300, and y is
    // (100 + 300) / 2 * 2 = 400 from the top, so 736 from the bottom. Two fingers hold buttons 0
    // and 1.
    EXPECT_FLOAT_EQ(input->m_MousePosition[0], 300.0f);
    EXPECT_FLOAT_EQ(input->m_MousePosition[1], 1136.0f - 400.0f);
    EXPECT_TRUE(InputImpl::GetMouseButton(0));
    EXPECT_TRUE(InputImpl::GetMouseButton(1));
    EXPECT_FALSE(InputImpl::GetMouseButton(2));
    EndFrame();
    Move(a, 120, 100);
    Lift(a);
    Lift(b);
    Frame();
    const std::vector<InputEvent>& events = GetInputEventQueue().GetEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, kInputMouseMove);
    const struct
    {
        int button;
        // Marks an event whose mouse position is FLT_MAX, which puts the pointer off the screen.
        // Ups at the real position come first for each button, with an up of button 0 at the far
        // position after each.
        bool away;
    } ups[] = {{0, false}, {0, true}, {1, false}, {0, true}};
    for (int i = 0; i < 4; ++i)
    {
        const InputEvent& up = events[static_cast<size_t>(i) + 1];
        EXPECT_EQ(up.type, kInputMouseUp) << i;
        EXPECT_EQ(up.button, ups[i].button) << i;
        EXPECT_EQ(up.mousePosition[0] == FLT_MAX, ups[i].away) << i;
    }
    EXPECT_TRUE(InputImpl::GetMouseButtonUp(0));
    EXPECT_TRUE(InputImpl::GetMouseButtonUp(1));
}

TEST_F(TouchInputTest, WithoutSimulationTheButtonsStayButThePointerMoves)
{
    // Turning the simulation off silences only the button state that scripts poll. The pointer
    // still follows the finger (160 points, 320 pixels) and the event queue still receives a mouse
    // down.
    input->m_SimulateMouseWithTouches = false;
    Finger(160, 284);
    Frame();
    EXPECT_FALSE(InputImpl::GetMouseButton(0));
    EXPECT_FLOAT_EQ(input->m_MousePosition[0], 320.0f);
    ASSERT_FALSE(GetInputEventQueue().GetEvents().empty());
    EXPECT_EQ(GetInputEventQueue().GetEvents().back().type, kInputMouseDown);
}

TEST_F(TouchInputTest, StaleTouchIsCancelled)
{
    UITouch* a = Finger(10, 10);
    Frame();
    EndFrame();
    live.clear();  // the system stops reporting it without an end
    // Nothing changed and nothing is live, so the touch the table still holds from before has no
    // counterpart and is cancelled.
    view->touchesMoved({}, live);
    EXPECT_NE(Captured().find("Stale touch detected!"), std::string::npos);
    Frame();
    // The cancelled touch keeps the frame of its last event, so scripts no longer see it.
    EXPECT_EQ(GetActiveTouchCount(), 0);
    EXPECT_EQ(GetPressedTouchCount(), 0);
    (void)a;
}

TEST_F(TouchInputTest, IgnoredViewsAndTableLimit)
{
    UIView other(CGRectMake(0, 0, 100, 100));
    SetViewTouchMode(&other, 0);
    UITouch touch;
    // The touch is delivered through the main view but belongs to the other one, whose mode 0
    // makes it ignored.
    touch.view = &other;
    view->touchesBegan({&touch}, {&touch});
    Frame();
    EXPECT_EQ(GetActiveTouchCount(), 0);
    // The other view is a local, so its entry is removed while its address still stands for it.
    ClearViewTouchMode(&other);
    EndFrame();
    // Five fingers more than the table holds; the surplus is dropped and the count stops at the
    // limit.
    for (int i = 0; i < kMaxTouchCount + 5; ++i)
        Finger(i, i);
    Frame();
    EXPECT_EQ(GetActiveTouchCount(), kMaxTouchCount);
}

TEST_F(TouchInputTest, AccelerationSamplesPerFrame)
{
    AddAccelerationSample(1, 2, 3, 5.0);
    AddAccelerationSample(1, 2, 4, 5.5);
    EXPECT_EQ(GetAccelerationEventCount(), 2);
    AccelerationSample sample;
    ASSERT_TRUE(InputImpl::GetAccelerationEvent(1, sample));
    // The time since the sample before it: 5.5 - 5.0.
    EXPECT_FLOAT_EQ(sample.deltaTime, 0.5f);
    for (int i = 0; i < 200; ++i)
        AddAccelerationSample(0, 0, static_cast<float>(i), 6.0 + i);
    EXPECT_EQ(GetAccelerationEventCount(), kMaxAccelerationSamples);
    float x, y, z;
    InputImpl::acceleration(x, y, z);
    // The cap applies to the list only. The current acceleration is still the last sample added,
    // number 199.
    EXPECT_EQ(z, 199.0f);
    Frame();
    AddAccelerationSample(7, 0, 0, 300.0);
    // The list starts over after a frame, so only the new sample counts and index 1 is out of
    // range. The plain query reports that with false, the checked one throws.
    EXPECT_EQ(GetAccelerationEventCount(), 1);
    EXPECT_FALSE(InputImpl::GetAccelerationEvent(1, sample));
    try
    {
        InputImpl::GetAccelerationEventChecked(3);
        ADD_FAILURE();
    }
    catch (const InputQueryError& error)
    {
        EXPECT_EQ(error.message, "Index out of bounds.");
    }
}
