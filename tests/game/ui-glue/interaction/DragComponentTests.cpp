// The drag object (first step, per-axis scale, release effects), the draggable camera and its
// forwarder (skipped first step, movement against the finger, bounds, the spring back), the
// drag-scroll relay's searches and the drag-resize handle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIDragObject.h"
#include "game/ui-glue/interaction/UIDragResize.h"
#include "game/ui-glue/interaction/UIDragScrollView.h"
#include "game/ui-glue/interaction/UIDraggableCamera.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace DragComponentTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UICamera;

// One thirtieth of a second, the frame time handed to the drag object's Step.
constexpr float kStep = 1.0f / 30.0f;

// The drag components read the pointer, touch id and event camera from UICamera's static fields.
// The fixture fills these before each test and clears them after, so the tests can call the event
// methods directly.
class DragComponentTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        std::string error;
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        UICamera::ResetState();
        // Screen (32, 32) is the world origin, one unit per pixel.
        UICamera::eventCamera = WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>();
        UICamera::pointer = UICamera::PointerState::New();
        // Touch 1 owns the presses in these tests. A test that needs a second finger changes this
        // id before calling the component.
        UICamera::pointerId = 1;
        // Cleared last, so that messages logged during set-up do not count in a test's
        // ConsoleCount checks.
        WidgetTests::ClearConsole();
    }
    void TearDown() override
    {
        UICamera::ResetState();
        // Both fields are static and would carry over into the next test, so they are dropped
        // before the base fixture finishes.
        UICamera::pointer = nullptr;
        UICamera::eventCamera = nullptr;
        WidgetTest::TearDown();
    }
    // Moves the pointer but raises no event, so it must be called before the OnPress or OnDrag
    // that is to see the new position. World (7, 3) becomes screen (39, 35).
    static void Finger(float worldX, float worldY)
    {
        UICamera::pointer->position = Vector2(32.0f + worldX, 32.0f + worldY);
    }
    static XUI::UITexture* Widget(GameObject* parent, const char* name, int width, int height, Vector3 at)
    {
        GameObject* object = WidgetTests::MakeObject(name, parent);
        // The position is local: with a parent given, it is measured from that parent.
        object->get_transform()->set_localPosition(at);
        auto* widget = object->AddComponent<XUI::UITexture>();
        widget->set_width(width);
        widget->set_height(height);
        return widget;
    }
    // A drag object on a handle moving the target at z 10 (pressed at the world origin).
    XUI::UIDragObject* DragObject(GameObject* targetParent = nullptr)
    {
        target = Widget(targetParent, "Target", 20, 20, Vector3(0, 0, 10))->get_transform();
        // The handle is a separate object from the target, so a test that sees the target move
        // knows that dragTarget was used.
        auto* drag = WidgetTests::MakeObject("Handle")->AddComponent<XUI::UIDragObject>();
        drag->dragTarget = target;
        // OnPress is called without any hit test before it, so the point under the finger is
        // supplied by hand.
        UICamera::lastHitPoint = target->get_position();
        return drag;
    }
    // Null until DragObject() runs. Each further call points it at the newly made target.
    MovraEngine::Transform* target = nullptr;
};

TEST_F(DragComponentTest, DragObjectSkipsItsFirstStepAndFollowsTheFinger)
{
    XUI::UIDragObject* drag = DragObject();
    Finger(0, 0);
    drag->OnPress(true);
    Finger(7, 3);
    drag->OnDrag(Vector2(7, 3));
    EXPECT_EQ(target->get_position().x, 0.0f); // the first step only starts the drag
    Finger(17, -2);
    // Measured from where the first step left the finger: (17, -2) - (7, 3) = (10, -5). The 7
    // units of the skipped step are not made up later, or x would end at 17.
    drag->OnDrag(Vector2(10, -5));
    EXPECT_NEAR(target->get_position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(target->get_position().y, -5.0f, 1e-4f);
    EXPECT_EQ(UICamera::pointer->clickRule, UICamera::UnlessMoved);
    // Another touch's drag and release are ignored.
    UICamera::pointerId = 2;
    Finger(40, 0);
    drag->OnDrag(Vector2(23, 2));
    drag->OnPress(false);
    EXPECT_NEAR(target->get_position().x, 10.0f, 1e-4f);
    // The release came from touch 2, so the drag begun by touch 1 must still be on.
    EXPECT_TRUE(drag->mPressed);
}

TEST_F(DragComponentTest, DragObjectWithoutTargetDoesNothing)
{
    auto* drag = WidgetTests::MakeObject("Handle")->AddComponent<XUI::UIDragObject>();
    drag->OnPress(true);
    // With no dragTarget the press is not even recorded, so later drags have nothing to act on.
    EXPECT_FALSE(drag->mPressed);
}

// The scale works along the target's own axes, and its z is zero here by default. The finger's
// world movement (12, 5) is 12 along the turned z axis and 5 along y, so only the 5 survives.
TEST_F(DragComponentTest, ZeroAxisScaleKeepsTheTargetOffItsOwnForwardAxis)
{
    XUI::UIDragObject* drag = DragObject();
    // Turned about y, the target's own z axis is the world's x.
    target->set_rotation(MovraEngine::Quaternion::AngleAxis(90.0f, Vector3(0, 1, 0)));
    Finger(0, 0);
    drag->OnPress(true);
    // A drag without movement uses up the skipped first step, so the next one counts in full.
    drag->OnDrag(Vector2(0, 0));
    Finger(12, 5);
    drag->OnDrag(Vector2(12, 5));
    EXPECT_NEAR(target->get_position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(target->get_position().y, 5.0f, 1e-4f);
}

TEST_F(DragComponentTest, ReleaseEffectsNoneAndSpringBackInsideThePanel)
{
    struct Case
    {
        int32_t effect;
        bool glides;
        bool springs;
    };
    const Case cases[] = {{0, false, false}, {2, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.effect);
        // Each case gets its own panel, handle and target, so a spring left by one case cannot
        // show up in the next.
        auto* panel = WidgetTests::MakeObject("Clip")->AddComponent<XUI::UIPanel>();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_clipEdgeSoftness(Vector2(0, 0));
        // Centred on the origin and 60 wide, the region ends at x = 30. The target is 20 wide, so
        // its centre may go no further than 30 - 10 = 20.
        panel->set_baseClipRegion(MovraEngine::Vector4(0, 0, 60, 60));
        XUI::UIDragObject* drag = DragObject(panel->get_gameObject());
        drag->releaseEffect = c.effect;
        drag->keepInsidePanel = true;
        Finger(0, 0);
        drag->OnPress(true);
        // Six drags: the first, at x = 0, is the skipped one, and the other five move 8 units
        // each, 40 in all.
        for (int i = 0; i <= 5; ++i)
        {
            Finger(8.0f * static_cast<float>(i), 0);
            drag->OnDrag(Vector2(8, 0));
        }
        // Effect 0 holds the target inside at every step (its right edge at 30); 2 lets it out.
        const float released = target->get_localPosition().x;
        EXPECT_EQ(released, c.effect == 0 ? 20.0f : 40.0f);
        drag->OnPress(false);
        // Effect 0 need not have created a spring, so its existence is tested before its enabled
        // state is read.
        auto* spring = target->GetComponent<XUI::SpringPosition>();
        const bool springing = MovraEngine::Object::op_Implicit(spring) && spring->get_enabled();
        EXPECT_EQ(springing, c.springs);
        if (springing)
        {
            EXPECT_EQ(spring->target.x, 20.0f);
            EXPECT_EQ(spring->strength, 13.0f);
        }
        // Neither case leaves momentum: effect 0 does not glide, and with effect 2 the spring
        // takes over from the glide.
        EXPECT_EQ(Vector3::Magnitude(drag->mMomentum) > 0.0f, c.glides && !c.springs);
        drag->Step(kStep);
        if (!c.glides)
        {
            EXPECT_EQ(target->get_localPosition().x, released);
        }
    }
}

// A camera panning over a 100 x 100 area of widgets (x, y from -50 to 50) with a 64 x 64 view.
class DraggableCameraTest : public DragComponentTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and provides the event camera. The camera made below is a
        // second one, the one being dragged.
        DragComponentTest::SetUp();
        bounds = WidgetTests::MakeObject("Area");
        Widget(bounds, "Map", 100, 100, Vector3(0, 0, 10));
        GameObject* viewObject = WidgetTests::MakeCamera();
        view = viewObject->AddComponent<XUI::UIDraggableCamera>();
        // Must be set before Start, which switches the component off when there is no bounds root.
        view->boundsRoot = bounds->get_transform();
        view->Start();
    }
    float CameraX() { return view->get_transform()->get_localPosition().x; }
    GameObject* bounds = nullptr;
    XUI::UIDraggableCamera* view = nullptr;
};

TEST_F(DraggableCameraTest, MovesAgainstTheFingerAfterTheSkippedFirstStep)
{
    view->Press(true);
    view->Drag(Vector2(6, 0));
    EXPECT_EQ(CameraX(), 0.0f);
    view->Drag(Vector2(6, 0));
    EXPECT_EQ(CameraX(), -6.0f);
    view->dragScale = Vector2(2, 1);
    // The scale multiplies the movement: 3 * 2 = 6 further to the left, from -6 to -12.
    view->Drag(Vector2(3, 0));
    EXPECT_EQ(CameraX(), -12.0f);
    // A new press skips its first step again.
    view->Press(false);
    view->Press(true);
    view->Drag(Vector2(5, 0));
    EXPECT_EQ(CameraX(), -12.0f + (view->releaseEffect == 2 ? 0.0f : 0.0f));
}

TEST_F(DraggableCameraTest, SpringsBackOnReleaseOrIsHeldInsideAtEachStep)
{
    // Release effect 2: dragged out past the area's left edge (view x -50..-18 at most),
    // then sprung back at strength 13 in world space.
    view->Press(true);
    // Spends the skipped first step, so that the 40 units that follow all count.
    view->Drag(Vector2(0, 0));
    view->Drag(Vector2(40, 0));
    EXPECT_EQ(CameraX(), -40.0f);
    view->Press(false);
    auto* spring = view->GetComponent<XUI::SpringPosition>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(spring));
    EXPECT_TRUE(spring->get_enabled());
    EXPECT_EQ(spring->strength, 13.0f);
    EXPECT_TRUE(spring->worldSpace);
    // The view reaches 32 units to each side of the camera. Its left edge may not pass -50, so the
    // nearest allowed x is -50 + 32 = -18.
    EXPECT_NEAR(spring->target.x, -18.0f, 1e-3f);
    // Release effect 0: held inside at every step.
    view->releaseEffect = 0;
    view->get_transform()->set_localPosition(Vector3(0, 0, 0));
    view->Press(true);
    // The spring from the first half was still enabled. A press has to stop it, or it would pull
    // against the finger.
    EXPECT_FALSE(spring->get_enabled());
    view->Drag(Vector2(0, 0));
    view->Drag(Vector2(40, 0));
    EXPECT_NEAR(CameraX(), -18.0f, 1e-3f);
    // Being held at the edge also removes the momentum, so nothing is left to carry the camera
    // outwards after release.
    EXPECT_EQ(view->momentum.x, 0.0f);
}

TEST_F(DraggableCameraTest, ScrollTheOtherWayFirstClearsTheAccumulatedScroll)
{
    view->scrollFactor = 2.0f;
    view->Scroll(1.0f);
    view->Scroll(1.0f);
    EXPECT_EQ(view->mScroll, 4.0f);
    // Simply adding would give 4 - 2 = 2. The change of direction drops the 4 first, leaving -1 *
    // 2 = -2.
    view->Scroll(-1.0f);
    EXPECT_EQ(view->mScroll, -2.0f);
}

TEST_F(DraggableCameraTest, MissingBoundsRootLogsAndSwitchesOff)
{
    GameObject* other = WidgetTests::MakeCamera();
    auto* lost = other->AddComponent<XUI::UIDraggableCamera>();
    lost->Start();
    EXPECT_FALSE(lost->get_enabled());
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kDraggableCameraNoRootError), 1);
    // Calling Press directly goes past the engine's own enabled check, so the component has to
    // refuse by itself.
    lost->Press(true);
    EXPECT_FALSE(lost->mPressed);
}

TEST_F(DraggableCameraTest, ForwarderFindsTheCameraAboveAndForwardsOnlyWhenEnabled)
{
    // Parented under the camera object, since the search goes upwards from the handle.
    GameObject* handle = WidgetTests::MakeObject("Handle", view->get_gameObject());
    auto* forward = handle->AddComponent<XUI::UIDragCamera>();
    forward->FindCamera();
    EXPECT_EQ(forward->draggableCamera, view);
    forward->OnPress(true);
    forward->OnDrag(Vector2(4, 0));
    forward->OnDrag(Vector2(4, 0));
    // The forwarded drags follow the camera's own rules: the first is skipped and the second moves
    // it 4 units against the finger.
    EXPECT_EQ(CameraX(), -4.0f);
    forward->set_enabled(false);
    forward->OnDrag(Vector2(4, 0));
    EXPECT_EQ(CameraX(), -4.0f);
    // Nothing above: all three are ignored.
    auto* alone = WidgetTests::MakeObject("Alone")->AddComponent<XUI::UIDragCamera>();
    alone->FindCamera();
    EXPECT_EQ(alone->draggableCamera, nullptr);
    alone->OnPress(true);
    alone->OnDrag(Vector2(4, 0));
    alone->OnScroll(1.0f);
    // A camera set in the scene stays.
    auto* set = WidgetTests::MakeObject("Set")->AddComponent<XUI::UIDragCamera>();
    set->draggableCamera = view;
    // No camera lies above this object, so a search that ignored the existing value would leave
    // the field null.
    set->FindCamera();
    EXPECT_EQ(set->draggableCamera, view);
}

TEST_F(DragComponentTest, RelaySearchesAgainAfterAReleaseOnlyWhenFoundAutomatically)
{
    auto makeView = [](const char* name)
    {
        GameObject* object = WidgetTests::MakeObject(name);
        object->AddComponent<XUI::UIPanel>();
        return object->AddComponent<XUI::UIScrollView>();
    };
    XUI::UIScrollView* first = makeView("First");
    XUI::UIScrollView* second = makeView("Second");
    GameObject* itemObject = Widget(first->get_gameObject(), "Item", 20, 20, Vector3(0, 0, 0))->get_gameObject();
    auto* relay = itemObject->AddComponent<XUI::UIDragScrollView>();
    relay->Start();
    EXPECT_EQ(relay->scrollView, first);
    // Moving the item under another view does not alter the relay at once. It keeps the first view
    // until the release makes it search again.
    itemObject->get_transform()->set_parent(second->get_transform());
    relay->OnPress(true);
    relay->OnPress(false);
    EXPECT_EQ(relay->scrollView, second);
    // Set by hand: kept after a release.
    GameObject* other = Widget(first->get_gameObject(), "Other", 20, 20, Vector3(0, 0, 0))->get_gameObject();
    auto* manual = other->AddComponent<XUI::UIDragScrollView>();
    // Assigned before Start, which is how the relay tells a view set by hand from one it found.
    // The item sits under the first view, so a new search would show.
    manual->scrollView = second;
    manual->Start();
    manual->OnPress(true);
    manual->OnPress(false);
    EXPECT_EQ(manual->scrollView, second);
}

TEST_F(DragComponentTest, ResizeFromTheStartStateByPivotWithinTheLimits)
{
    XUI::UITexture* box = Widget(nullptr, "Box", 200, 200, Vector3(0, 0, 10));
    auto* resize = WidgetTests::MakeObject("Grip")->AddComponent<XUI::UIDragResize>();
    resize->resizeTarget = box;
    struct Case
    {
        float dx, dy;
        int width, height;
    };
    // Pivot 8 (bottom-right): right and down widen and heighten; the limits hold at 100.
    const Case cases[] = {{30, -20, 230, 220}, {10, -10, 210, 210}, {-150, 160, 100, 100}};
    for (const Case& c : cases)
    {
        // The box is 200 x 200 around the origin, so this is its bottom-right corner.
        Finger(100, -100);
        resize->OnDragStart();
        // A stop halfway shows that sizes come from the state at the start of the drag. Adding up
        // each step's offset would give a width of 200 + 15 + 30 = 245 in the first case instead
        // of 230.
        Finger(100 + c.dx * 0.5f, -100 + c.dy * 0.5f);
        resize->OnDrag(Vector2(0, 0));
        Finger(100 + c.dx, -100 + c.dy);
        // The zero delta is deliberate: the handle works from the pointer's position, not from
        // this argument.
        resize->OnDrag(Vector2(0, 0));
        EXPECT_EQ(box->get_width(), c.width) << c.dx;
        EXPECT_EQ(box->get_height(), c.height) << c.dx;
        resize->OnDragEnd();
        // The cases share one box, so its size and position are put back for the next one.
        box->set_width(200);
        box->set_height(200);
        box->get_transform()->set_localPosition(Vector3(0, 0, 10));
    }
    // Behind the camera, the ray misses the widget's plane: nothing changes.
    box->get_transform()->set_localPosition(Vector3(0, 0, -10));
    Finger(100, -100);
    resize->OnDragStart();
    EXPECT_FALSE(resize->mDragging);
    resize->OnDrag(Vector2(0, 0));
    EXPECT_EQ(box->get_width(), 200);
}
} // namespace DragComponentTests
