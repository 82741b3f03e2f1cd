// Fitting the UI to the screen: the root with an orthographic camera component below it,
// the two camera components, screen anchors and stretches, and the event camera's
// screen-size notice that places run-once components again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Input/ScreenManager.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/root/UICameraComponents.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIAnchor;
using XUI::UIPanel;
using XUI::UIRoot;
using XUI::UIStretch;

// Runs UI fitting components against a screen the fixture owns, 1136 x 640 unless a test sets
// another size. A test builds its objects with the Make helpers, then calls Start, Update or
// Refresh by hand, so the order of those calls is part of what it checks. A size change takes two
// steps: Screen stores the new size, and CheckScreen lets the event camera notice it and place
// run-once components again. The screen manager pointer, the event camera's last size and the
// panels' frame number are global state, so SetUp and TearDown must stay matched.
class RootFitTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // The base goes first, before any object is made here; the screen is then installed and
        // sized before the event camera exists.
        WidgetTest::SetUp();
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        Screen(1136.0f, 640.0f);
        // The event camera that watches the screen's size (as its wake-up records it); it
        // draws and sees no layer.
        XUI::UICamera::ResetState();
        MovraEngine::GameObject* events = WidgetTests::MakeObject("EventCamera");
        // An empty culling mask matches no layer, so the layer camera tests below can expect
        // nullptr or a camera of their own without meeting this one.
        events->AddComponent<MovraEngine::Camera>()->set_cullingMask(0);
        m_Events = events->AddComponent<XUI::UICamera>();
        // The last size starts equal to the size just set, so the first CheckScreen reacts only if
        // the test has called Screen with other numbers in between.
        XUI::UICamera::lastScreenWidth = 1136;
        XUI::UICamera::lastScreenHeight = 640;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base tears down while m_Screen is still the installed manager,
        // and the former manager comes back afterwards. Without that restore the global pointer
        // would outlive m_Screen, which dies with the fixture.
        WidgetTest::TearDown();
        XUI::UICamera::ResetState();
        SetScreenManager(m_Previous);
        // A static, so a frame number left by one test would otherwise be seen by the panels of
        // the next.
        UIPanel::mUpdateFrame = -1;
    }
    // The event camera's end-of-frame look at the screen's size.
    void CheckScreen() { m_Events->LateUpdate(); }
    void Screen(float width, float height) { m_Screen.SetScreenSize(width, height); }
    // Zero or less leaves the root in its default scaling mode, which these tests use for one unit
    // per screen pixel; a positive height switches to ManualHeight. The root is not started, so
    // its transform keeps scale 1 and the expected positions can be read directly in layout units.
    UIRoot* MakeRoot(int32_t fixedHeight)
    {
        UIRoot* root = WidgetTests::MakeObject("Root")->AddComponent<UIRoot>();
        if (fixedHeight > 0)
        {
            root->scalingMode = UIRoot::ManualHeight;
            root->fixedHeight = fixedHeight;
        }
        return root;
    }
    // Starts the panel by hand, so its object must be active at the time of the call. With a null
    // parent the panel stands at the top level, under no root.
    UIPanel* MakePanel(MovraEngine::GameObject* parent)
    {
        UIPanel* panel = WidgetTests::MakeObject("Panel", parent)->AddComponent<UIPanel>();
        panel->Start();
        return panel;
    }
    // Leaves the widget unstarted; tests that compare the panels' widget lists call Start on it
    // themselves.
    XUI::UITexture* MakeWidget(const char* name, MovraEngine::GameObject* parent, int width, int height)
    {
        auto* widget = WidgetTests::MakeObject(name, parent)->AddComponent<XUI::UITexture>();
        widget->set_width(width);
        widget->set_height(height);
        return widget;
    }
    // Held by value, while the global manager is only a pointer to it: it must stay alive until
    // TearDown has put m_Previous back.
    ScreenManager m_Screen;
    ScreenManager* m_Previous = nullptr;
    XUI::UICamera* m_Events = nullptr;
};

// The tolerance of 1e-3 absorbs float error but still tells whole units apart. A failure is
// reported at the lines in here, so callers that loop add a SCOPED_TRACE to say which case failed.
void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// The plain form of the renumbering: the active, enabled widgets in the order the object search
// gives them, sorted by panel and depth, then one set_depth per widget with the next number at
// each change of depth. Answers how many widgets it renumbered.
size_t RenumberWithOneSetDepthPerWidget()
{
    // This is the yardstick for NormalizeWidgetDepths: the tests build the same scene twice,
    // renumber it once each way and compare. It starts from the object search and not from the
    // panels' lists, so a widget that a list has lost is still renumbered.
    std::vector<XUI::UIWidget*> active;
    tressel::ArrayOf<MovraEngine::Object*>* found =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<XUI::UIWidget>());
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        if (auto* w = MovraEngine::AsInstance<XUI::UIWidget>(found->Items()[i]);
            MovraEngine::Object::op_Implicit(w) && w->get_gameObject()->get_activeInHierarchy() && w->get_enabled())
            active.push_back(w);
    // The three-way result is turned into "less than" because std::sort needs a strict order;
    // testing <= 0 would break that for ties. std::sort does not keep tied widgets in their
    // incoming order, so which of them is refiled first depends on the order of the search and on
    // the sort itself.
    std::sort(active.begin(), active.end(),
              [](XUI::UIWidget* a, XUI::UIWidget* b) { return XUI::UIWidget::CompareByPanelAndDepth(a, b) < 0; });
    int32_t counter = 0;
    // An empty scene has no first widget to read; the loop then does nothing and the result is 0.
    int32_t current = active.empty() ? 0 : active[0]->get_depth();
    for (XUI::UIWidget* w : active)
    {
        // The old depth is compared before set_depth overwrites it, and current holds the old
        // value, not the new number. Sorted depths 5, 5, 9, 20 give 0, 0, 1, 2: the counter moves
        // only where the old depth changes, so ties share a number and no number is skipped.
        if (w->get_depth() != current)
        {
            current = w->get_depth();
            ++counter;
        }
        // Called even when the widget already has this number, so that the reference makes one
        // set_depth call per widget without exception.
        w->set_depth(counter);
    }
    return active.size();
}
} // namespace

TEST_F(RootFitTest, TheRootSwitchesAnOrthographicCameraComponentOffAndSetsSizeOne)
{
    UIRoot* root = MakeRoot(0);
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("Camera", root->get_gameObject());
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    // A size other than 1, so that the 1 expected below can only come from the root's start.
    camera->set_orthographicSize(320.0f);
    auto* ortho = cameraObject->AddComponent<XUI::UIOrthographicCamera>();
    root->Start();
    EXPECT_FALSE(ortho->get_enabled());
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 1.0f);
    // Exactly one warning: the count would also catch a start that logs it twice.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kUIRootOrthographicCameraWarning), 1);
    // The start step does not scale in that case.
    EXPECT_FLOAT_EQ(root->get_transform()->get_localScale().x, 1.0f);
}

// The orthographic size is half the screen's height times the scale the camera inherits. At scale
// 1 that is 640 / 2 = 320; under a parent scaled by 2 / 640 it is 320 * 2 / 640 = 1.
TEST_F(RootFitTest, TheOrthographicCameraComponentMapsPixelsToUnits)
{
    MovraEngine::GameObject* parent = WidgetTests::MakeObject("Scaled");
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("Camera", parent);
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    auto* ortho = cameraObject->AddComponent<XUI::UIOrthographicCamera>();
    ortho->Start();
    EXPECT_TRUE(camera->get_orthographic());
    // Start is checked for switching the camera to orthographic; the size is read only after a
    // Refresh, and a later change of the parent's scale needs another Refresh to show.
    ortho->Refresh();
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 320.0f);
    parent->get_transform()->set_localScale(Vector3(2.0f / 640.0f, 2.0f / 640.0f, 2.0f / 640.0f));
    ortho->Refresh();
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 1.0f);
}

TEST_F(RootFitTest, TheViewportCameraFollowsItsMarkersAndWaitsForBoth)
{
    // A square screen of 1000 makes the expected fractions easy to read: pixel 100 becomes 0.1.
    Screen(1000.0f, 1000.0f);
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("Viewport");
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(5.0f);
    auto* viewport = cameraObject->AddComponent<XUI::UIViewportCamera>();
    EXPECT_FLOAT_EQ(viewport->fullSize, 1.0f);
    // For the first half the camera is its own source. With only the top left marker set, Refresh
    // must leave the size at 5, which shows that one marker is not enough.
    viewport->sourceCamera = camera;
    viewport->Start();
    MovraEngine::GameObject* topLeft = WidgetTests::MakeObject("TopLeft");
    viewport->topLeftCorner = topLeft->get_transform();
    viewport->Refresh();
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 5.0f);

    // Markers at screen points (100, 500) and (300, 200) through the source camera.
    MovraEngine::Camera* source = WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>();
    // Screen points become world points through the same camera that is then made the source, so
    // turning the markers back into screen points gives the same pixels. Screen y grows upwards,
    // which is why the top left marker has the larger y, and z 10 is the distance in front of the
    // camera.
    const Vector3 tl = source->ScreenToWorldPoint(Vector3(100.0f, 500.0f, 10.0f));
    const Vector3 br = source->ScreenToWorldPoint(Vector3(300.0f, 200.0f, 10.0f));
    // Read only for the failure message; the expected values do not use it.
    const MovraEngine::Rect pixels = source->get_pixelRect();
    topLeft->get_transform()->set_position(tl);
    viewport->bottomRightCorner = WidgetTests::MakeObject("BottomRight")->get_transform();
    viewport->bottomRightCorner->set_position(br);
    viewport->sourceCamera = source;
    viewport->Refresh();
    // The screen points are divided by the screen's size.
    const MovraEngine::Rect r = camera->get_rect();
    // The rectangle starts at the left marker's x and the lower marker's y: x 100 / 1000 = 0.1 and
    // y 200 / 1000 = 0.2. Its size is (300 - 100) / 1000 = 0.2 by (500 - 200) / 1000 = 0.3.
    EXPECT_NEAR(r.get_x(), 100.0f / 1000.0f, 1e-4f) << "source pixels " << pixels.get_width();
    EXPECT_NEAR(r.get_y(), 200.0f / 1000.0f, 1e-4f);
    EXPECT_NEAR(r.get_width(), 0.2f, 1e-4f);
    EXPECT_NEAR(r.get_height(), 0.3f, 1e-4f);
    // The size follows the height of the view: fullSize 1 times 0.3.
    EXPECT_NEAR(camera->get_orthographicSize(), 0.3f, 1e-4f);
}

TEST_F(RootFitTest, AnAnchorPinsToTheScreenOfAPanelUnderALayoutHeight)
{
    UIRoot* root = MakeRoot(720);
    UIPanel* panel = MakePanel(root->get_gameObject());
    MovraEngine::GameObject* badge = WidgetTests::MakeObject("Badge", panel->get_gameObject());
    auto* anchor = badge->AddComponent<UIAnchor>();
    // The defaults are checked before they are changed, since the later tests rely on runOnce
    // being on without setting it.
    EXPECT_EQ(anchor->side, UIAnchor::Center);
    EXPECT_TRUE(anchor->runOnce);
    anchor->container = panel->get_gameObject();
    anchor->side = UIAnchor::TopRight;
    anchor->offsetPixels = Vector2(-10.0f, -10.0f);
    // The top right corner is at 1136 * 0.5625 = 639 and 640 * 0.5625 = 360; the offset of -10 on
    // both axes brings the badge to (629, 350).
    anchor->Start();
    // 720 / 640 / 2 = 0.5625: the screen spans +/-639 x +/-360 units.
    ExpectNear(badge->get_transform()->get_localPosition(), Vector3(629.0f, 350.0f, 0.0f));

    // Each case sets the side and both offsets, so nothing of the case before it remains in the
    // anchor.
    struct Case
    {
        int side;
        Vector2 fraction, pixels;
        Vector3 expected;
    };
    // Left with a fraction of 0.5 moves half the width of 1278 to the right: -639 + 639 = 0. The
    // other two offsets check the rounding, which takes halves to the even number: 2.5 becomes 2,
    // -360 + 3.5 = -356.5 becomes -356, and 3.5 becomes 4.
    const Case cases[] = {
        {UIAnchor::Left, Vector2(0.5f, 0.0f), Vector2(0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
        {UIAnchor::BottomLeft, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector3(-639.0f, -360.0f, 0.0f)},
        {UIAnchor::Bottom, Vector2(0.0f, 0.0f), Vector2(2.5f, 3.5f), Vector3(2.0f, -356.0f, 0.0f)},
        {UIAnchor::Center, Vector2(0.0f, 0.0f), Vector2(3.5f, 0.0f), Vector3(4.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        anchor->side = c.side;
        anchor->offsetFraction = c.fraction;
        anchor->offsetPixels = c.pixels;
        // A direct Update places again although Start has already run and runOnce is on. The
        // position is worked out afresh from the container, not added to the last one; otherwise
        // the cases would drift.
        anchor->Update();
        ExpectNear(badge->get_transform()->get_localPosition(), c.expected);
    }
}

TEST_F(RootFitTest, AnAnchorFollowsAClippingPanelAndKeepsItsDepth)
{
    UIPanel* panel = MakePanel(nullptr);
    panel->set_clipMode(3);
    // The region is a centre and a size, so it reaches 100 to the right and 50 upwards from its
    // centre. The offset of (20, 10) moves it: the right edge is at 0 + 100 + 20 = 120, the top at
    // 0 + 50 + 10 = 60.
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
    panel->set_clipRegionOffset(Vector2(20.0f, 10.0f));
    MovraEngine::GameObject* object = WidgetTests::MakeObject("Pinned");
    // None of the three values matches the container: x and y must be replaced, while z 7 must
    // survive the placement.
    object->get_transform()->set_position(Vector3(5.0f, 5.0f, 7.0f));
    auto* anchor = object->AddComponent<UIAnchor>();
    anchor->container = panel->get_gameObject();
    anchor->side = UIAnchor::TopRight;
    anchor->Start();
    ExpectNear(object->get_transform()->get_position(), Vector3(120.0f, 60.0f, 7.0f));
}

TEST_F(RootFitTest, APlainContainerGivesTheBoundsOfTheWidgetsUnderIt)
{
    // Two widgets under a container at (100, 0) in a parent scaled by 2: x 20..80, y -10..30
    // in the container, 140..260 and -20..60 in the world.
    MovraEngine::GameObject* parent = WidgetTests::MakeObject("Parent");
    parent->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
    MovraEngine::GameObject* container = WidgetTests::MakeObject("Group", parent);
    // Positions are the widgets' centres. A covers x 20..40 and y -10..10, B covers x 40..80 and y
    // 10..30, which together give an area of 60 by 40. Moving the container afterwards carries
    // both along, since these are local positions.
    MakeWidget("A", container, 20, 20)->get_transform()->set_localPosition(Vector3(30.0f, 0.0f, 0.0f));
    MakeWidget("B", container, 40, 20)->get_transform()->set_localPosition(Vector3(60.0f, 20.0f, 0.0f));
    container->get_transform()->set_localPosition(Vector3(100.0f, 0.0f, 0.0f));

    MovraEngine::GameObject* pinned = WidgetTests::MakeObject("Pinned");
    pinned->get_transform()->set_position(Vector3(0.0f, 0.0f, 4.0f));
    auto* anchor = pinned->AddComponent<UIAnchor>();
    anchor->container = container;
    anchor->side = UIAnchor::TopRight;
    // The top right of the bounds, traced outwards: (100 + 80) * 2 = 360 and (0 + 30) * 2 = 60.
    // The z of 4 is the pinned object's own.
    anchor->Start();
    ExpectNear(pinned->get_transform()->get_position(), Vector3(360.0f, 60.0f, 4.0f));

    // The stretch measures in its own object's parent, else in the container's space.
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Holder");
    MovraEngine::GameObject* scaled = WidgetTests::MakeObject("Scaled", holder);
    auto* stretch = scaled->AddComponent<UIStretch>();
    stretch->container = container;
    stretch->stretchStyle = UIStretch::WidthAndHeight;
    stretch->Start();
    // The holder is not scaled, so the area is measured at its world size: 60 * 2 = 120 by 40 * 2
    // = 80. There is no widget on this object, so the size goes into its scale, and z keeps its 1.
    ExpectNear(scaled->get_transform()->get_localScale(), Vector3(120.0f, 80.0f, 1.0f));
    // Without a parent there is no space of its own to measure in, so the next Update uses the
    // container's, where the parent's factor of 2 does not count: 60 by 40.
    scaled->get_transform()->SetParent(nullptr);
    stretch->Update();
    ExpectNear(scaled->get_transform()->get_localScale(), Vector3(60.0f, 40.0f, 1.0f));
}

TEST_F(RootFitTest, AnchorsAndStretchesLeaveAnObjectAloneWhileItsAnimationPlays)
{
    UIPanel* panel = MakePanel(nullptr);
    panel->set_clipMode(3);
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
    MovraEngine::GameObject* object = WidgetTests::MakeObject("Animated");
    auto* animation = static_cast<MovraEngine::Animation*>(
        object->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animation>()));
    ASSERT_NE(animation, nullptr);
    MovraEngine::AnimationClip* clip = MovraEngine::AnimationClip::New();
    // The curve holds z at 0 for five seconds, so the clip plays without touching the x, y or
    // scale that the test checks.
    clip->SetCurve(tressel::NewString(""), MovraEngine::TypeOfClass<MovraEngine::Transform>(),
                   tressel::NewString("localPosition.z"), MovraEngine::AnimationCurve::Linear(0.0f, 0.0f, 5.0f, 0.0f));
    animation->AddClip(clip, tressel::NewString("Slide"));
    // These are asserts because the rest of the test means nothing unless the animation really
    // plays.
    ASSERT_TRUE(animation->Play(tressel::NewString("Slide")));
    ASSERT_TRUE(animation->get_isPlaying());

    auto* anchor = object->AddComponent<UIAnchor>();
    anchor->container = panel->get_gameObject();
    anchor->side = UIAnchor::TopRight;
    // Run-once is switched off on both components, which here stand for the ones that keep
    // following their container.
    anchor->runOnce = false;
    auto* stretch = object->AddComponent<UIStretch>();
    stretch->container = panel->get_gameObject();
    stretch->stretchStyle = UIStretch::WidthAndHeight;
    stretch->runOnce = false;
    // Starting while the clip plays must not place or size anything: position and scale keep their
    // initial values.
    anchor->Start();
    stretch->Start();
    ExpectNear(object->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectNear(object->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));

    // A disabled animation that still plays holds the stretch but not the anchor.
    animation->set_enabled(false);
    ASSERT_TRUE(animation->get_isPlaying());
    // The anchor goes by whether the animation is enabled as well as playing, the stretch by
    // playing alone. So the anchor now moves to the corner of the 200 by 100 region, (100, 50),
    // while the scale stays 1.
    anchor->Update();
    stretch->Update();
    ExpectNear(object->get_transform()->get_position(), Vector3(100.0f, 50.0f, 0.0f));
    ExpectNear(object->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));

    // Once nothing plays, the stretch takes the region's size as its scale, 200 by 100, and the
    // anchor stays where it was.
    animation->Stop();
    anchor->Update();
    stretch->Update();
    ExpectNear(object->get_transform()->get_position(), Vector3(100.0f, 50.0f, 0.0f));
    ExpectNear(object->get_transform()->get_localScale(), Vector3(200.0f, 100.0f, 1.0f));
}

TEST_F(RootFitTest, ARunOnceAnchorPlacesAgainAfterTheScreenSizeChanges)
{
    UIRoot* root = MakeRoot(0);
    UIPanel* panel = MakePanel(root->get_gameObject());
    MovraEngine::GameObject* badge = WidgetTests::MakeObject("Badge", panel->get_gameObject());
    auto* anchor = badge->AddComponent<UIAnchor>();
    anchor->container = panel->get_gameObject();
    anchor->side = UIAnchor::TopRight;
    anchor->Start();
    // With the default scaling one unit is one pixel, so the corner is half the screen away: 1136
    // / 2 = 568 and 640 / 2 = 320.
    ExpectNear(badge->get_transform()->get_localPosition(), Vector3(568.0f, 320.0f, 0.0f));
    // The notice of a new screen size must also reach a component that is switched off. The new
    // corner is 1334 / 2 = 667 and 750 / 2 = 375.
    anchor->set_enabled(false);
    Screen(1334.0f, 750.0f);
    CheckScreen();
    ExpectNear(badge->get_transform()->get_localPosition(), Vector3(667.0f, 375.0f, 0.0f));
    // No change, no placement.
    badge->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    // The screen still has the size recorded by the last look. A placement here would pull the
    // badge from the origin back to (667, 375).
    CheckScreen();
    ExpectNear(badge->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(RootFitTest, AnchorsPlaceAgainInTheOrderTheyWereAdded)
{
    // The tag is pinned to the badge, which is pinned to the screen: placed in the order added,
    // the tag sees where the badge has just moved.
    UIRoot* root = MakeRoot(0);
    UIPanel* panel = MakePanel(root->get_gameObject());
    XUI::UITexture* badge = MakeWidget("Badge", panel->get_gameObject(), 100, 100);
    // The badge's anchor is added before the tag's, and that order is what the test depends on.
    auto* badgeAnchor = badge->get_gameObject()->AddComponent<UIAnchor>();
    badgeAnchor->container = panel->get_gameObject();
    badgeAnchor->side = UIAnchor::TopRight;
    MovraEngine::GameObject* tag = WidgetTests::MakeObject("Tag", panel->get_gameObject());
    auto* tagAnchor = tag->AddComponent<UIAnchor>();
    tagAnchor->container = badge->get_gameObject();
    tagAnchor->side = UIAnchor::Center;
    // Started in the same order for the same reason: the tag takes the centre of the badge, so the
    // badge must stand in the corner first.
    badgeAnchor->Start();
    tagAnchor->Start();
    ExpectNear(tag->get_transform()->get_localPosition(), Vector3(568.0f, 320.0f, 0.0f));
    badgeAnchor->set_enabled(false);
    tagAnchor->set_enabled(false);
    Screen(1334.0f, 750.0f);
    // One look places both. Had the tag gone first, it would have read the badge's old place and
    // stayed at (568, 320).
    CheckScreen();
    ExpectNear(badge->get_transform()->get_localPosition(), Vector3(667.0f, 375.0f, 0.0f));
    ExpectNear(tag->get_transform()->get_localPosition(), Vector3(667.0f, 375.0f, 0.0f));
}

TEST_F(RootFitTest, StretchStylesSizeToTheirArea)
{
    struct Case
    {
        int style;
        Vector2 expected;
    };
    // The current size is returned on an axis the style leaves alone: Width keeps the height of 9,
    // Height keeps the width of 7, and Off keeps both.
    const Vector2 current(7.0f, 9.0f);
    const Vector2 half(0.5f, 1.0f);
    // The area is 1000 by 500. FromHeight takes both sides from the height: 0.5 * 500 = 250 and 1
    // * 500 = 500. Cover and Contain scale the 4 by 3 shape and do not use the relative size:
    // Cover takes the larger of 1000 / 4 = 250 and 500 / 3 = 166.67, giving 1000 by 750; Contain
    // takes the smaller, giving 666.67 by 500.
    const Case cases[] = {
        {UIStretch::Width, Vector2(500.0f, 9.0f)},       {UIStretch::Height, Vector2(7.0f, 500.0f)},
        {UIStretch::WidthAndHeight, Vector2(500.0f, 500.0f)}, {UIStretch::FromHeight, Vector2(250.0f, 500.0f)},
        {UIStretch::Cover, Vector2(1000.0f, 750.0f)},    {UIStretch::Contain, Vector2(666.6667f, 500.0f)},
        {UIStretch::Off, Vector2(7.0f, 9.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const Vector2 size = UIStretch::StretchedSize(c.style, 1000.0f, 500.0f, current, half, Vector2(4.0f, 3.0f));
        EXPECT_NEAR(size.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(size.y, c.expected.y, 1e-3f);
    }
}

TEST_F(RootFitTest, AStretchedWidgetTakesItsContainersSizeLessPadding)
{
    UIPanel* panel = MakePanel(nullptr);
    auto* container = MakeWidget("Container", panel->get_gameObject(), 400, 300);
    auto* widget = MakeWidget("Stretched", panel->get_gameObject(), 10, 10);
    // A scale other than 1 shows that stretching a widget sets its width and height and puts its
    // scale back to 1, unlike an object without a widget, whose scale takes the size.
    widget->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
    auto* stretch = widget->get_gameObject()->AddComponent<UIStretch>();
    EXPECT_EQ(stretch->stretchStyle, UIStretch::Off);
    stretch->container = container->get_gameObject();
    // With the default style Off, Start must leave the width at 10 although a container is set.
    stretch->Start();
    EXPECT_EQ(widget->get_width(), 10);

    stretch->stretchStyle = UIStretch::WidthAndHeight;
    stretch->relativeSize = Vector2(0.5f, 1.0f);
    stretch->borderPadding = Vector2(10.0f, 0.0f);
    stretch->Update();
    // The relative size applies first and the padding comes off afterwards, once per axis and not
    // once per side: 400 * 0.5 - 10 = 190. Padding taken off first would give 195.
    EXPECT_EQ(widget->get_width(), 190);
    EXPECT_EQ(widget->get_height(), 300);
    ExpectNear(widget->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));
}

TEST_F(RootFitTest, AStretchedSpritesPaddingCountsInItsAtlasPixels)
{
    UIPanel* panel = MakePanel(nullptr);
    auto* container = MakeWidget("Container", panel->get_gameObject(), 400, 300);
    auto* atlas = WidgetTests::MakeObject("PaddingAtlas")->AddComponent<XUI::UIAtlas>();
    // One atlas pixel counts as two units, so the padding of (10, 4) takes off 20 and 8: 400 - 20
    // = 380 and 300 - 8 = 292.
    atlas->set_pixelSize(2.0f);
    auto* sprite = WidgetTests::MakeObject("Stretched", panel->get_gameObject())->AddComponent<XUI::UISprite>();
    sprite->set_atlas(atlas);
    auto* stretch = sprite->get_gameObject()->AddComponent<UIStretch>();
    stretch->container = container->get_gameObject();
    stretch->stretchStyle = UIStretch::WidthAndHeight;
    stretch->borderPadding = Vector2(10.0f, 4.0f);
    stretch->Start();
    EXPECT_EQ(sprite->get_width(), 380);
    EXPECT_EQ(sprite->get_height(), 292);
}

TEST_F(RootFitTest, AStretchedBarSpansTheScreenOfItsPanel)
{
    UIRoot* root = MakeRoot(0);
    UIPanel* panel = MakePanel(root->get_gameObject());
    auto* bar = MakeWidget("Bar", panel->get_gameObject(), 10, 24);
    auto* stretch = bar->get_gameObject()->AddComponent<UIStretch>();
    stretch->container = panel->get_gameObject();
    stretch->stretchStyle = UIStretch::Width;
    stretch->borderPadding = Vector2(16.0f, 0.0f);
    stretch->Start();
    // The panel stands for the whole screen here, so the width is 1136 - 16 = 1120. The Width
    // style leaves the height of 24 as it was made.
    EXPECT_EQ(bar->get_width(), 1120);
    EXPECT_EQ(bar->get_height(), 24);
    stretch->set_enabled(false);
    Screen(1334.0f, 750.0f);
    // As with the anchors, the stretch is disabled and still resized by the event camera's look:
    // 1334 - 16 = 1318.
    CheckScreen();
    EXPECT_EQ(bar->get_width(), 1318);
}

TEST_F(RootFitTest, TheLayerCameraFallsBackToTheRootsCamera)
{
    MovraEngine::Camera* recorded = WidgetTests::MakeObject("Recorded")->AddComponent<MovraEngine::Camera>();
    // Disabled, so the search through live cameras cannot return it; the second result can only
    // come from the root's recorded camera.
    recorded->set_enabled(false);
    UIRoot::uiCamera = nullptr;
    EXPECT_EQ(XUI::CameraRenderingLayer(30), nullptr);
    UIRoot::uiCamera = recorded;
    EXPECT_EQ(XUI::CameraRenderingLayer(30), recorded);
    // The recorded camera is a static. Clearing it keeps the pointer from reaching later tests,
    // after this object is gone.
    UIRoot::uiCamera = nullptr;
}

// An event camera first, then the main camera, then any enabled camera; the layer counts modulo 32.
TEST_F(RootFitTest, TheLayerCameraPrefersEventCamerasThenTheMainCamera)
{
    // This is the culling mask, with bit 9 set. CameraRenderingLayer takes the layer's index
    // instead, so the calls below pass 9.
    const int32_t layer = 1 << 9;
    UIRoot::uiCamera = nullptr;
    const auto camera = [layer](const char* name)
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject(name);
        MovraEngine::Camera* made = object->AddComponent<MovraEngine::Camera>();
        made->set_cullingMask(layer);
        return made;
    };
    MovraEngine::Camera* any = camera("Any");
    MovraEngine::Camera* main = camera("Main");
    main->get_gameObject()->set_tag(tressel::NewString("MainCamera"));
    MovraEngine::Camera* eventView = camera("Events");
    XUI::UICamera* events = eventView->get_gameObject()->AddComponent<XUI::UICamera>();
    EXPECT_EQ(XUI::CameraRenderingLayer(9), eventView);
    // 41 modulo 32 is 9, so the same camera answers.
    EXPECT_EQ(XUI::CameraRenderingLayer(41), eventView);
    // Only the event component goes off. Its camera stays enabled and still draws layer 9, so the
    // main camera has to win by its tag, not because it is the only one left.
    events->set_enabled(false);
    EXPECT_EQ(XUI::CameraRenderingLayer(9), main);
    main->get_gameObject()->set_tag(tressel::NewString("Untagged"));
    // With the tag gone, three enabled cameras draw layer 9 and none is preferred; the one made
    // first is expected. No camera draws layer 10, so that question gets nullptr.
    EXPECT_EQ(XUI::CameraRenderingLayer(9), any);
    EXPECT_EQ(XUI::CameraRenderingLayer(10), nullptr);
}

TEST_F(RootFitTest, DepthsRenumberWithoutGapsAndAGroupComesForward)
{
    UIPanel* panel = MakePanel(nullptr);
    // A panel without widgets starts at 0; later the answer is one above the deepest number in
    // use, 20 + 1 = 21.
    EXPECT_EQ(XUI::UIWidgetTools::NextWidgetDepth(panel->get_gameObject()), 0);
    const int depths[] = {5, 5, 9, 20};
    XUI::UITexture* widgets[4];
    for (int i = 0; i < 4; ++i)
    {
        widgets[i] = MakeWidget("W", panel->get_gameObject(), 10, 10);
        widgets[i]->set_depth(depths[i]);
    }
    EXPECT_EQ(XUI::UIWidgetTools::NextWidgetDepth(panel->get_gameObject()), 21);
    // Old depths 5, 5, 9, 20 become 0, 0, 1, 2. The two tied widgets keep sharing a number.
    XUI::UIWidgetTools::NormalizeWidgetDepths();
    EXPECT_EQ(widgets[0]->get_depth(), 0);
    EXPECT_EQ(widgets[1]->get_depth(), 0);
    EXPECT_EQ(widgets[2]->get_depth(), 1);
    EXPECT_EQ(widgets[3]->get_depth(), 2);

    // The first widget's object as a group: raised by 1000, then renumbered in front.
    XUI::UIWidgetTools::BringForward(widgets[0]->get_gameObject());
    // The raised depths are 1000, 0, 1, 2, which renumber to 3, 0, 1, 2: the group moves in front
    // and the others keep their order.
    EXPECT_EQ(widgets[0]->get_depth(), 3);
    EXPECT_EQ(widgets[1]->get_depth(), 0);
    EXPECT_EQ(widgets[3]->get_depth(), 2);
    // The last widget goes below the rest and becomes 0, which shifts the others up by one: the
    // second widget goes from 0 to 1.
    XUI::UIWidgetTools::PushBack(widgets[3]->get_gameObject());
    EXPECT_EQ(widgets[3]->get_depth(), 0);
    EXPECT_EQ(widgets[1]->get_depth(), 1);
    // The result tells what was adjusted: 0 for no object, 1 for an object with a panel. The
    // adjustment of 0 lets the second call check the result without moving a depth.
    EXPECT_EQ(XUI::UIWidgetTools::AdjustDepth(nullptr, 5), 0);
    EXPECT_EQ(XUI::UIWidgetTools::AdjustDepth(panel->get_gameObject(), 0), 1);
}

// Only enabled widgets and panels active in the hierarchy are renumbered: a disabled one, one on
// an inactive object and one below an inactive parent keep their depths and take no number.
TEST_F(RootFitTest, RenumberingSkipsDisabledWidgetsAndPanelsAndThoseOutsideTheActiveHierarchy)
{
    UIPanel* panel = MakePanel(nullptr);
    MovraEngine::GameObject* group = WidgetTests::MakeObject("Group", panel->get_gameObject());
    XUI::UITexture* shown[2] = {MakeWidget("A", panel->get_gameObject(), 10, 10),
                                MakeWidget("B", panel->get_gameObject(), 10, 10)};
    XUI::UITexture* disabled = MakeWidget("Off", panel->get_gameObject(), 10, 10);
    XUI::UITexture* inactive = MakeWidget("Hidden", panel->get_gameObject(), 10, 10);
    XUI::UITexture* belowInactive = MakeWidget("Inner", group, 10, 10);
    // The skipped widgets get depths between 40 and 70. If one of them took a number, the second
    // shown widget would end at 2 or more instead of 1.
    shown[0]->set_depth(40);
    shown[1]->set_depth(70);
    disabled->set_depth(50);
    inactive->set_depth(55);
    belowInactive->set_depth(60);
    // Started while its parent is active, as a panel only starts on an active object: the
    // parent's deactivation takes it out of the live panels.
    UIPanel* belowInactivePanel = MakePanel(group);
    // Three ways of being left out, applied only after the depths are set: the component is off,
    // its own object is inactive, or a parent is.
    disabled->set_enabled(false);
    inactive->get_gameObject()->SetActive(false);
    group->SetActive(false);
    XUI::UIWidgetTools::NormalizeWidgetDepths();
    EXPECT_EQ(shown[0]->get_depth(), 0);
    EXPECT_EQ(shown[1]->get_depth(), 1);
    EXPECT_EQ(disabled->get_depth(), 50);
    EXPECT_EQ(inactive->get_depth(), 55);
    EXPECT_EQ(belowInactive->get_depth(), 60);

    UIPanel* panels[3] = {MakePanel(nullptr), MakePanel(nullptr), belowInactivePanel};
    // By depth the order is 5, 10, 20, 30, but the 5 lies below an inactive parent and the 20 is
    // disabled. Only 10 and 30 are numbered, as 0 and 1.
    panel->set_depth(30);
    panels[0]->set_depth(10);
    panels[1]->set_depth(20);
    panels[2]->set_depth(5);
    panels[1]->set_enabled(false);
    XUI::UIWidgetTools::NormalizePanelDepths();
    EXPECT_EQ(panels[0]->get_depth(), 0);
    EXPECT_EQ(panel->get_depth(), 1);
    EXPECT_EQ(panels[1]->get_depth(), 20);
    EXPECT_EQ(panels[2]->get_depth(), 5);
}

// Renumbering refiles each panel's widgets in one merge; the lists and depths must come out as
// one set_depth per widget in the renumbering order leaves them: ties by depth in two panels of
// the same depth, negative depths, widgets already at their number and a hidden one; and depths
// at both ends of their range, whose sort keys do not fit the narrow form.
TEST_F(RootFitTest, RenumberingLeavesThePanelListsAsOneSetDepthPerWidgetWould)
{
    // The two rounds differ only in the outermost depths. Each round builds its scene twice, once
    // for the reference and once for the real renumbering.
    for (bool extremes : {false, true})
    {
        SCOPED_TRACE(extremes ? "depths at both ends of the range" : "small depths");
        // Widgets are recorded by their number, since the two runs create different objects and
        // their pointers cannot be compared.
        struct Outcome
        {
            std::vector<int32_t> depths;
            std::vector<std::vector<int>> lists;  // widget numbers in each panel's list
        };
        // Enough widgets that the sort partitions (small ranges are sorted stably), so ties are
        // renumbered in an order of their own.
        constexpr int kWidgets = 60;
        // Eleven values in steps of 5, from -20 to 30, spread over 60 widgets, so ties are
        // plentiful: widget 0 gets -20, widget 1 gets (37 % 11) * 5 - 20 = 0.
        int depths[kWidgets];
        for (int i = 0; i < kWidgets; ++i)
            depths[i] = (i * 37 % 11) * 5 - 20;
        // Widget 12 is the deepest in both rounds, which the check for number 0 at the end relies
        // on.
        depths[12] = extremes ? std::numeric_limits<int32_t>::min() : -1000;
        if (extremes)
            depths[30] = std::numeric_limits<int32_t>::max();
        // Builds, renumbers, records and destroys a whole scene. The scene must be gone before the
        // next run, because the renumbering looks at all live widgets and would count the old ones
        // too.
        auto run = [&](bool reference) {
            UIPanel* panels[2] = {MakePanel(nullptr), MakePanel(nullptr)};
            std::vector<XUI::UITexture*> widgets;
            for (int i = 0; i < kWidgets; ++i)
            {
                // Every third widget goes to the second panel: 20 there and 40 in the first. Both
                // panels have the same depth, so their widgets mix in the order of depth.
                widgets.push_back(MakeWidget("W", panels[i % 3 == 0 ? 1 : 0]->get_gameObject(), 10, 10));
                widgets.back()->Start();
            }
            // Depths given in a scrambled order: equal depths stand in the panel lists in an order
            // that is not the one the renumbering meets them in.
            for (int k = 0; k < kWidgets; ++k)
            {
                // 17 and 60 share no factor, so k * 17 % 60 visits each widget exactly once: 0,
                // 17, 34, 51, 8 and so on.
                const int i = k * 17 % kWidgets;
                widgets[static_cast<size_t>(i)]->set_depth(depths[i]);
            }
            // Hidden after its depth is set, so it leaves the first panel's list and keeps that
            // depth through the renumbering.
            widgets[4]->get_gameObject()->SetActive(false);
            if (reference)
                RenumberWithOneSetDepthPerWidget();
            else
                XUI::UIWidgetTools::NormalizeWidgetDepths();
            Outcome outcome;
            for (XUI::UITexture* w : widgets)
                outcome.depths.push_back(w->get_depth());
            for (UIPanel* panel : panels)
            {
                std::vector<int> list;
                // The position found in widgets is the widget's number. An entry that is none of
                // them would give 60, one past the last number, and so show up in the comparison.
                for (int32_t k = 0; k < panel->widgets->count; ++k)
                    list.push_back(int(std::find(widgets.begin(), widgets.end(), panel->widgets->items->Items()[k]) -
                                       widgets.begin()));
                outcome.lists.push_back(list);
            }
            // Destroyed at once, not at the end of a frame, and the widgets go with the panels
            // they stand under.
            for (UIPanel* panel : panels)
                MovraEngine::Object::DestroyImmediate(panel->get_gameObject());
            return outcome;
        };
        const Outcome expected = run(true);
        const Outcome actual = run(false);
        EXPECT_EQ(actual.depths, expected.depths);
        EXPECT_EQ(actual.lists, expected.lists);
        // Both panels list their widgets (the hidden one has left its panel).
        ASSERT_EQ(expected.lists.size(), 2u);
        EXPECT_EQ(expected.lists[0].size() + expected.lists[1].size(), size_t(kWidgets - 1));
        // The renumbering did something: the deepest widget is 0 and the numbers have no gaps.
        EXPECT_EQ(actual.depths[12], 0);
        // Equal lists alone would also pass if both forms did nothing. The distinct numbers, once
        // sorted, must therefore be 0, 1, 2 and so on: twelve of them with small depths, thirteen
        // when both ends of the range are used.
        std::vector<int32_t> numbers = actual.depths;
        numbers.erase(numbers.begin() + 4);  // the hidden widget keeps its depth
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (size_t k = 0; k < numbers.size(); ++k)
            EXPECT_EQ(numbers[k], int32_t(k));
    }
}

// A panel list that misses a renumbered widget or lists one twice is not merged: the widgets are
// renumbered one set_depth each, and the depths and the list come out as that plain form leaves
// them.
TEST_F(RootFitTest, RenumberingADamagedPanelListGivesWhatOneSetDepthPerWidgetGives)
{
    // Both kinds of damage concern the third widget, whose depth of 4 it shares with the sixth.
    for (bool twice : {false, true})
    {
        SCOPED_TRACE(twice ? "a widget listed twice" : "a widget missing from the list");
        auto run = [&](bool reference) {
            UIPanel* panel = MakePanel(nullptr);
            std::vector<XUI::UITexture*> widgets;
            for (int i = 0; i < 6; ++i)
            {
                widgets.push_back(MakeWidget("W", panel->get_gameObject(), 10, 10));
                widgets.back()->Start();
                // The product binds before the subtraction, so the six depths are 10, 7, 4, 10, 7,
                // 4.
                widgets.back()->set_depth(10 - i % 3 * 3);
            }
            // The list is changed behind the widget's back: the widget itself is still active and
            // below the panel, so the object search still finds it.
            if (twice)
                panel->widgets->Add(widgets[2]);
            else
                panel->widgets->Remove(widgets[2]);
            // The count proves that the reference renumbered all six widgets, the one missing from
            // the list included.
            if (reference)
                EXPECT_EQ(RenumberWithOneSetDepthPerWidget(), widgets.size());
            else
                XUI::UIWidgetTools::NormalizeWidgetDepths();
            std::vector<int> outcome;
            for (XUI::UITexture* w : widgets)
                outcome.push_back(w->get_depth());
            // Separates the six depths from the list that follows; no widget number is negative,
            // so the two parts cannot be confused.
            outcome.push_back(-1);
            for (int32_t k = 0; k < panel->widgets->count; ++k)
                outcome.push_back(int(std::find(widgets.begin(), widgets.end(), panel->widgets->items->Items()[k]) -
                                      widgets.begin()));
            MovraEngine::Object::DestroyImmediate(panel->get_gameObject());
            return outcome;
        };
        // The reference result is also checked against fixed numbers below, so the two forms
        // cannot agree on a wrong answer unnoticed.
        const std::vector<int> expected = run(true);
        EXPECT_EQ(run(false), expected);
        // Renumbered: 10, 7 and 4 become 2, 1 and 0.
        EXPECT_EQ(std::vector<int>(expected.begin(), expected.begin() + 6), (std::vector<int>{2, 1, 0, 2, 1, 0}));
    }
}

// Widgets of several materials, a destroyed one among them and some with none, in two panels:
// the renumbering reads each material's state once per run of neighbours that share it, and
// must still order and refile them, and leave the panels marked, as one set_depth per widget
// in the renumbering order does.
TEST_F(RootFitTest, RenumberingWidgetsOfSeveralMaterialsGivesWhatOneSetDepthPerWidgetGives)
{
    // The shader may already be registered; if not, it is added from its file text. Without one
    // the materials could not be made, hence the assert.
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader));
    if (!MovraEngine::Object::op_Implicit(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
    ASSERT_NE(shader, nullptr);
    struct Outcome
    {
        std::vector<int32_t> depths;
        std::vector<int> lists;      // widget numbers in each panel's list, -1 between panels
        std::vector<bool> panelFlags;  // each panel's rebuild and scroll-update requests
        bool operator==(const Outcome&) const = default;
    };
    constexpr int kWidgets = 48;
    auto run = [&](bool reference) {
        // Two panels at the same depth once more; every fifth widget goes to the second, 10 of the
        // 48.
        UIPanel* panels[2] = {MakePanel(nullptr), MakePanel(nullptr)};
        MovraEngine::Material* materials[3] = {MovraEngine::Material::New(shader), MovraEngine::Material::New(shader),
                                               MovraEngine::Material::New(shader)};
        std::vector<XUI::UITexture*> widgets;
        for (int i = 0; i < kWidgets; ++i)
        {
            XUI::UITexture* w = MakeWidget("W", panels[i % 5 == 0 ? 1 : 0]->get_gameObject(), 10, 10);
            // Runs of a shared material and alternations, and every fourth kind without one.
            const int kind = (i / 3 + i % 2) % 4;
            // The kinds of the first twelve widgets are 0, 1, 0, 2, 1, 2, 2, 3, 2, 0, 3, 0. Kind 3
            // sets no material.
            if (kind < 3)
                w->set_material(materials[kind]);
            w->Start();
            widgets.push_back(w);
        }
        for (int k = 0; k < kWidgets; ++k)
        {
            // 29 and 48 share no factor, so each widget is given its depth once, in a scrambled
            // order. The depths are seven values in steps of 4, from -6 to 18.
            const int i = k * 29 % kWidgets;
            widgets[static_cast<size_t>(i)]->set_depth((i * 13 % 7) * 4 - 6);
        }
        // Destroyed only after the widgets have taken it, so those of kind 2 enter the renumbering
        // holding a material that no longer exists.
        MovraEngine::Object::DestroyImmediate(materials[2]);
        for (UIPanel* panel : panels)
        {
            // Building the scene may have raised these requests already. Clearing them last means
            // that what is recorded afterwards comes from the renumbering alone.
            panel->mRebuild = false;
            panel->mUpdateScroll = false;
        }
        if (reference)
            RenumberWithOneSetDepthPerWidget();
        else
            XUI::UIWidgetTools::NormalizeWidgetDepths();
        Outcome outcome;
        for (XUI::UITexture* w : widgets)
            outcome.depths.push_back(w->get_depth());
        for (UIPanel* panel : panels)
        {
            for (int32_t k = 0; k < panel->widgets->count; ++k)
                outcome.lists.push_back(int(
                    std::find(widgets.begin(), widgets.end(), panel->widgets->items->Items()[k]) - widgets.begin()));
            // Marks the end of a panel's list, so a widget that moved from one panel's list to the
            // other would change the outcome even if the order of the numbers stayed the same.
            outcome.lists.push_back(-1);
            outcome.panelFlags.push_back(panel->mRebuild);
            outcome.panelFlags.push_back(panel->mUpdateScroll);
        }
        for (UIPanel* panel : panels)
            MovraEngine::Object::DestroyImmediate(panel->get_gameObject());
        for (MovraEngine::Material* material : materials)
            MovraEngine::Object::DestroyImmediate(material);
        return outcome;
    };
    const Outcome expected = run(true);
    const Outcome actual = run(false);
    EXPECT_EQ(actual.depths, expected.depths);
    EXPECT_EQ(actual.lists, expected.lists);
    EXPECT_EQ(actual.panelFlags, expected.panelFlags);
    // Every widget is listed and the numbers have no gaps.
    EXPECT_EQ(expected.lists.size(), size_t(kWidgets + 2));
    // The expected list length is 48 widgets plus one end mark per panel, 50. The seven different
    // depths must come out as 0 to 6.
    std::vector<int32_t> numbers = actual.depths;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(numbers[k], int32_t(k));
}

TEST_F(RootFitTest, ACameraViewsSidesAndCornersSpanTheScreen)
{
    MovraEngine::Camera* camera = WidgetTests::MakeObject("View")->AddComponent<MovraEngine::Camera>();
    // Without a transform to measure from, the corners are world positions. They run bottom left,
    // top left, top right, bottom right, half a screen from the centre: 1136 / 2 = 568 and 640 / 2
    // = 320, at the distance of 5 that was asked for.
    tressel::ArrayOf<Vector3>* corners = XUI::UIWidgetTools::GetWorldCorners(camera, 5.0f, nullptr);
    ExpectNear(corners->Items()[0], Vector3(-568.0f, -320.0f, 5.0f));
    ExpectNear(corners->Items()[1], Vector3(-568.0f, 320.0f, 5.0f));
    ExpectNear(corners->Items()[2], Vector3(568.0f, 320.0f, 5.0f));
    ExpectNear(corners->Items()[3], Vector3(568.0f, -320.0f, 5.0f));
    MovraEngine::Transform* other = WidgetTests::MakeObject("Other")->get_transform();
    other->set_position(Vector3(100.0f, 0.0f, 0.0f));
    // The middles of the sides, left first and then top, measured from the other transform at x
    // 100: -568 - 100 = -668 for the left and 0 - 100 = -100 for the top.
    tressel::ArrayOf<Vector3>* sides = XUI::UIWidgetTools::GetSides(camera, 5.0f, other);
    ExpectNear(sides->Items()[0], Vector3(-668.0f, 0.0f, 5.0f));
    ExpectNear(sides->Items()[1], Vector3(-100.0f, 320.0f, 5.0f));
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and -0.5 to 0. Rounding away from zero
    // would give 3, 4 and -1.
    ExpectNear(XUI::UIWidgetTools::Round(Vector3(2.5f, 3.5f, -0.5f)), Vector3(2.0f, 4.0f, 0.0f));
}
