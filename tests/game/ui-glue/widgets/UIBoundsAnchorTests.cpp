// The bounds anchor, the stretch and the scale to a container: the anchor's sides and pivots
// on a container widget, the out-of-range side, the screen in layout units, half-to-even
// snapping, camera mode, placing once and again on a resize, a playing legacy animation; the stretch over a clipped panel,
// a zero-sized container, the scale's factors and snapped centre, and refits on resize only
// when running once.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/widgets/UIBoundsAnchor.h"
#include "game/ui-glue/widgets/UIStretchToContainer.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Rect;
using MovraEngine::Vector3;
using XUI::UIBoundsAnchor;

// Fits objects to a container, a root's screen rectangle or a camera, and reads the result back
// from transforms, widget sizes and the enabled flag. Each test builds a container widget or
// clipped panel, sets the component's fields, and then calls Start, since with the default
// settings Start already places the object and disables the component. Later placements are
// provoked by Update, by Fit or by the resize notice. The expected numbers follow from the
// container's centre and size, the object's own size, and snapping to whole units.
XUI::UITexture* MakeWidget(const char* name, GameObject* parent, int width, int height, Vector3 at = Vector3())
{
    auto* widget = WidgetTests::MakeObject(name, parent)->AddComponent<XUI::UITexture>();
    widget->set_width(width);
    widget->set_height(height);
    widget->get_transform()->set_localPosition(at);
    return widget;
}

class ContainerFitTest : public LuaEventsTests::LuaEventsTest
{
protected:
    // The anchor's Lua class is bound with the glue's interaction classes, before the state.
    void SetUp() override
    {
        XUI::RegisterGlueInteractionClasses();
        LuaEventsTest::SetUp();
    }
    // The anchor object with its own widgets: 40 x 20 centred on its origin.
    UIBoundsAnchor* MakeAnchor(GameObject* container)
    {
        GameObject* own = WidgetTests::MakeObject("Anchored");
        // The anchor measures this child, so its own bounds reach 20 to each side and 10 up and
        // down; the pivot cases shift by these amounts.
        MakeWidget("Face", own, 40, 20);
        auto* anchor = own->AddComponent<UIBoundsAnchor>();
        // The caller still has to choose side, pivot and offsets before it runs Start, which
        // places at once.
        anchor->container = container;
        return anchor;
    }
    XUI::UIPanel* MakeClippedPanel(MovraEngine::Vector4 region)
    {
        XUI::UIPanel* panel = WidgetTests::MakeObject("Clip")->AddComponent<XUI::UIPanel>();
        panel->Start();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        // The region is centre x, centre y, width, height: (10, 20, 300, 200) spans -140..160
        // across and -80..120 up.
        panel->set_baseClipRegion(region);
        return panel;
    }
};

TEST_F(ContainerFitTest, TheChosenPivotOfTheOwnBoundsGoesOntoTheSide)
{
    GameObject* parent = WidgetTests::MakeObject("Parent");
    // The offset parent makes a result left in the parent's space fail: the positions checked
    // below are world ones.
    parent->get_transform()->set_position(Vector3(1000.0f, 0.0f, 0.0f));
    XUI::UITexture* box = MakeWidget("Box", parent, 200, 100); // (-100, -50)..(100, 50) in the parent
    struct Case
    {
        int32_t side, pivot;
        float x, y;
    };
    // Pivots count row by row from the top left, so 2 is the top right: that corner of the 40 x 20
    // bounds goes onto (100, 50) and the origin ends at (80, 40). With pivot 1 the top edge meets
    // the bottom side at -50, leaving the origin at -60. An unknown side 9 acts as the bottom left
    // corner, and an unknown pivot 99 as the centre.
    const Case cases[] = {
        {UIBoundsAnchor::TopRight, 4, 100, 50},  {UIBoundsAnchor::TopRight, 2, 80, 40},
        {UIBoundsAnchor::Center, 4, 0, 0},       {UIBoundsAnchor::Bottom, 1, 0, -60},
        {UIBoundsAnchor::Left, 3, -80, 0},       {9, 4, -100, -50},
        {UIBoundsAnchor::BottomRight, 99, 100, -50},
    };
    for (const Case& c : cases)
    {
        // Side and pivot share one number, 904 for side 9 with pivot 4; it stays unambiguous
        // because the pivots are below 100.
        SCOPED_TRACE(c.side * 100 + c.pivot);
        // A new anchor for each case, because the one before was disabled by its placement.
        UIBoundsAnchor* anchor = MakeAnchor(box->get_gameObject());
        anchor->side = c.side;
        anchor->pivot = c.pivot;
        anchor->Start();
        const Vector3 p = anchor->get_transform()->get_position();
        EXPECT_FLOAT_EQ(p.x, 1000.0f + c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_FALSE(anchor->get_enabled());
    }
    // Offsets in pixels and in fractions of the rectangle, then snapped.
    UIBoundsAnchor* anchor = MakeAnchor(box->get_gameObject());
    anchor->side = UIBoundsAnchor::Center;
    anchor->pixelOffset = MovraEngine::Vector2(3.0f, -2.0f);
    // The fractions are of the container's size: x is 1000 + 200 x 0.25 + 3 = 1053. The pivot is
    // left at its default, the centre, so the anchor's own size adds nothing.
    anchor->relativeOffset = MovraEngine::Vector2(0.25f, 0.125f);
    anchor->Start();
    EXPECT_FLOAT_EQ(anchor->get_transform()->get_position().x, 1053.0f);
    // 100 x 0.125 - 2 = 10.5 goes to the even 10.
    EXPECT_FLOAT_EQ(anchor->get_transform()->get_position().y, 10.0f);
}

TEST_F(ContainerFitTest, ScreenRectanglesAndHalfToEvenSnapping)
{
    auto* root = WidgetTests::MakeObject("Root")->AddComponent<XUI::UIRoot>();
    root->scalingMode = XUI::UIRoot::ManualHeight;
    struct Case
    {
        int32_t height;
        float w, h, xMin, yMin;
    };
    // The layout height is fixed and the width follows the screen's aspect, centred on zero: 1440
    // x 1080 at height 720 scales by 2/3 to 960 x 720, and 1136 x 640 scales by 1.125 to 1278 x
    // 720.
    const Case cases[] = {{720, 1440, 1080, -480, -360}, {640, 1136, 640, -568, -320}, {720, 1136, 640, -639, -360}};
    for (const Case& c : cases)
    {
        root->fixedHeight = c.height;
        const Rect r = XUI::ScreenLayoutRect(root, c.w, c.h);
        EXPECT_FLOAT_EQ(r.get_xMin(), c.xMin);
        EXPECT_FLOAT_EQ(r.get_yMin(), c.yMin);
        EXPECT_FLOAT_EQ(r.get_xMax(), -c.xMin);
        EXPECT_FLOAT_EQ(r.get_yMax(), -c.yMin);
    }
    // Without a root the screen's pixels are the layout units, so a width of 100 starts at -50.
    EXPECT_FLOAT_EQ(XUI::ScreenLayoutRect(nullptr, 100, 50).get_xMin(), -50.0f);
    // The halves tell this rule from the usual ones: rounding away from zero would give 11 for
    // 10.5 and -3 for -2.5, and adding a half and flooring would give 3 for 2.5.
    const float snaps[][2] = {{10.5f, 10}, {11.5f, 12}, {2.5f, 2}, {-2.5f, -2}, {3.5f, 4}, {3.4f, 3}, {-3.6f, -4}};
    for (const auto& s : snaps)
        EXPECT_FLOAT_EQ(XUI::SnapHalfToEven(s[0]), s[1]) << s[0];
}

TEST_F(ContainerFitTest, CameraModeSnapsOnAnOrthographicCameraAndAResizePlacesAgain)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    GameObject* cameraObject = WidgetTests::MakeCamera();
    auto* camera = cameraObject->GetComponent<MovraEngine::Camera>();
    GameObject* own = WidgetTests::MakeObject("Pinned");
    own->get_transform()->set_position(Vector3(0.0f, 0.0f, 10.0f));
    auto* anchor = own->AddComponent<UIBoundsAnchor>();
    anchor->uiCamera = camera;
    anchor->side = UIBoundsAnchor::TopRight;
    anchor->pixelOffset = MovraEngine::Vector2(-10.5f, -11.5f);
    anchor->Start();
    const Rect pixels = camera->get_pixelRect();
    // The depth of the object's plane is needed to come back from the screen at z 10, which the z
    // check relies on.
    const float depth = camera->WorldToScreenPoint(Vector3(0.0f, 0.0f, 10.0f)).z;
    // Snapping happens in screen pixels. With an edge at 64, 64 - 10.5 = 53.5 goes to 54 and 64 -
    // 11.5 = 52.5 goes to 52, hence the whole offsets 10 and 12.
    const Vector3 expected = camera->ScreenToWorldPoint(Vector3(pixels.get_xMax() - 10.0f, pixels.get_yMax() - 12.0f, depth));
    Vector3 p = own->get_transform()->get_position();
    EXPECT_NEAR(p.x, expected.x, 1e-3f);
    EXPECT_NEAR(p.y, expected.y, 1e-3f);
    EXPECT_NEAR(p.z, 10.0f, 1e-3f);
    EXPECT_FALSE(anchor->get_enabled());

    // Disabled after its placement, it still places again once on a screen-size change.
    own->get_transform()->set_position(Vector3(5.0f, 5.0f, 10.0f));
    XUI::UIContainerFitNotice::Notify();
    p = own->get_transform()->get_position();
    EXPECT_NEAR(p.x, expected.x, 1e-3f);
    // Without container or camera nothing is placed and the anchor keeps running.
    anchor->uiCamera = nullptr;
    // Enabled again by hand, as the first placement switched it off; otherwise the last check
    // could not tell a skipped placement from a finished one.
    anchor->set_enabled(true);
    own->get_transform()->set_position(Vector3(5.0f, 5.0f, 10.0f));
    anchor->Update();
    EXPECT_FLOAT_EQ(own->get_transform()->get_position().x, 5.0f);
    EXPECT_TRUE(anchor->get_enabled());
}

TEST_F(ContainerFitTest, APlayingLegacyAnimationPostponesThePlacement)
{
    XUI::UIPanel* panel = MakeClippedPanel(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
    GameObject* object = WidgetTests::MakeObject("Animated");
    auto* animation = static_cast<MovraEngine::Animation*>(
        object->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animation>()));
    ASSERT_NE(animation, nullptr);
    MovraEngine::AnimationClip* clip = MovraEngine::AnimationClip::New();
    // The curve holds z at 0 for 5 seconds: the clip counts as playing but moves nothing, so a
    // change of x or y can come from the anchor alone.
    clip->SetCurve(tressel::NewString(""), MovraEngine::TypeOfClass<MovraEngine::Transform>(),
                   tressel::NewString("localPosition.z"), MovraEngine::AnimationCurve::Linear(0.0f, 0.0f, 5.0f, 0.0f));
    animation->AddClip(clip, tressel::NewString("Slide"));
    ASSERT_TRUE(animation->Play(tressel::NewString("Slide")));
    auto* anchor = object->AddComponent<UIBoundsAnchor>();
    anchor->container = panel->get_gameObject();
    anchor->side = UIBoundsAnchor::TopRight;
    anchor->Start();
    EXPECT_FLOAT_EQ(object->get_transform()->get_position().x, 0.0f);
    // Staying enabled is what lets a later Update make up the postponed placement.
    EXPECT_TRUE(anchor->get_enabled());
    animation->Stop();
    anchor->Update();
    // The object has no widgets of its own, so its origin lands right on the panel's top right
    // corner.
    EXPECT_FLOAT_EQ(object->get_transform()->get_position().x, 100.0f);
    EXPECT_FLOAT_EQ(object->get_transform()->get_position().y, 50.0f);
    EXPECT_FALSE(anchor->get_enabled());
}

TEST_F(ContainerFitTest, TheStretchCoversAClippedPanelAndAZeroContainerChangesNothing)
{
    XUI::UIPanel* panel = MakeClippedPanel(MovraEngine::Vector4(10.0f, 20.0f, 300.0f, 200.0f));
    XUI::UITexture* widget = MakeWidget("Bar", nullptr, 50, 50);
    auto* stretch = widget->get_gameObject()->AddComponent<XUI::UIStretchToContainer>();
    stretch->container = panel->get_gameObject();
    stretch->Start();
    // Centre minus half the size: 10 - 150 = -140 and 20 - 100 = -80.
    EXPECT_FLOAT_EQ(stretch->fitRect.get_xMin(), -140.0f);
    EXPECT_FLOAT_EQ(stretch->fitRect.get_yMin(), -80.0f);
    EXPECT_EQ(widget->get_width(), 300);
    EXPECT_EQ(widget->get_height(), 200);
    EXPECT_FLOAT_EQ(widget->get_transform()->get_localPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(widget->get_transform()->get_localPosition().y, 20.0f);
    EXPECT_FALSE(stretch->get_enabled());

    // An object with neither widget nor panel gives an empty rectangle; fitting to it would
    // otherwise shrink the widget to nothing.
    GameObject* empty = WidgetTests::MakeObject("Empty");
    XUI::UITexture* other = MakeWidget("Other", nullptr, 50, 40);
    auto* unchanged = other->get_gameObject()->AddComponent<XUI::UIStretchToContainer>();
    unchanged->container = empty;
    unchanged->Fit();
    EXPECT_EQ(other->get_width(), 50);
    EXPECT_EQ(other->get_height(), 40);
}

TEST_F(ContainerFitTest, TheScaleKeepsTheSizeAndRefitsOnResizeOnlyWhenRunningOnce)
{
    XUI::UIPanel* panel = MakeClippedPanel(MovraEngine::Vector4(0.5f, 1.5f, 300.0f, 200.0f));
    XUI::UITexture* widget = MakeWidget("Pic", nullptr, 100, 50);
    auto* scale = widget->get_gameObject()->AddComponent<XUI::UIScaleToContainer>();
    scale->container = panel->get_gameObject();
    scale->Start();
    // The factors are container over widget size, 300 / 100 and 200 / 50, while the widget's width
    // and height stay as they were.
    const Vector3 s = widget->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(s.x, 3.0f);
    EXPECT_FLOAT_EQ(s.y, 4.0f);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
    // The panel's centre (0.5, 1.5) is snapped half to even, giving 0 and 2.
    EXPECT_FLOAT_EQ(widget->get_transform()->get_position().x, 0.0f);
    EXPECT_FLOAT_EQ(widget->get_transform()->get_position().y, 2.0f);
    EXPECT_EQ(widget->get_width(), 100);

    // The region changes once, before both notices, so the flag alone decides which one refits.
    // The new factor is 200 / 100 = 2, taken from the widget's unscaled width and not from the 300
    // it covers by now.
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
    scale->runOnlyOnce = false;
    XUI::UIContainerFitNotice::Notify();
    EXPECT_FLOAT_EQ(widget->get_transform()->get_localScale().x, 3.0f);
    scale->runOnlyOnce = true;
    XUI::UIContainerFitNotice::Notify();
    EXPECT_FLOAT_EQ(widget->get_transform()->get_localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(widget->get_transform()->get_localScale().y, 2.0f);
}

TEST_F(ContainerFitTest, LuaReadsAndWritesTheAnchorsSettings)
{
    UIBoundsAnchor* anchor = MakeAnchor(nullptr);
    SetObject("anchored", anchor->get_gameObject());
    // The flag is set to false, the opposite of its default, so a setter without effect would show
    // in the log. The relative offset is not logged; the C++ fields below check it.
    Run("local a = GameObject.GetComponent(anchored, 'UIBoundsAnchor')\n"
        "a:set_side(4) a:set_pivot(2) a:set_runOnlyOnce(false) a:set_pixelOffset(Vector2(-6, -7))\n"
        "a:set_relativeOffset(Vector2(0.5, 0.25))\n"
        "local x, y = a:get_pixelOffset().x, a:get_pixelOffset().y\n"
        "log[#log + 1] = a:get_side() .. ' ' .. a:get_pivot() .. ' ' .. tostring(a:get_runOnlyOnce()) .. ' ' .. x .. ' ' .. y\n");
    EXPECT_EQ(Log(), "4 2 false -6 -7");
    EXPECT_EQ(anchor->side, 4);
    EXPECT_EQ(anchor->relativeOffset.x, 0.5f);
    EXPECT_EQ(anchor->relativeOffset.y, 0.25f);
}
} // namespace
