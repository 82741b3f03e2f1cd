// Widgets as rectangles: bounds of the widgets under an object, moving by whole units,
// resizing by a pivot handle, edge adjustment within limits, screen to local positions.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Bounds;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIPanel;
using XUI::UITexture;
using XUI::UIWidget;
using XUI::UIWidgetMath;

// Builds small trees of texture widgets, runs the static functions of UIWidgetMath on them and
// compares the boxes, positions and sizes with numbers worked out by hand. The fixture's helpers
// place the widgets and the clipping panel, and ExpectBox checks a box by its two corners. The
// bounds tests grow or switch off parts of one tree between checks, so their order matters. The
// table tests for moving, adjusting and resizing change the widget itself and therefore make a new
// one for each row.
class WidgetMathTest : public WidgetTest
{
protected:
    // The position is local to the parent and gives the middle of the rectangle, as the expected
    // boxes rely on a centred pivot: width 20 at x -300 spans -310..-290.
    UITexture* MakeWidget(const char* name, MovraEngine::GameObject* parent, int width, int height,
                          Vector3 position = Vector3())
    {
        auto* widget = WidgetTests::MakeObject(name, parent)->AddComponent<UITexture>();
        widget->set_width(width);
        widget->set_height(height);
        widget->get_transform()->set_localPosition(position);
        return widget;
    }
    // A panel clipping to 200 x 100 units around (20, 10): x -80..120, y -40..60.
    UIPanel* MakeClippingPanel(MovraEngine::GameObject* parent)
    {
        UIPanel* panel = WidgetTests::MakeObject("Clip", parent)->AddComponent<UIPanel>();
        panel->Start();
        panel->set_clipMode(3);
        // The vector holds the centre and then the full size. The offset set next shifts that
        // centre, so the left edge is 0 + 20 - 200 / 2 = -80 and the top edge is 10 + 100 / 2 =
        // 60.
        panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
        panel->set_clipRegionOffset(Vector2(20.0f, 10.0f));
        return panel;
    }
};

// Uses EXPECT rather than ASSERT, so one wrong corner still lets the others be reported. A failure
// points at a line in here; the table test that calls this in a loop adds a trace with the row's
// index.
void ExpectBox(const Bounds& box, Vector3 min, Vector3 max)
{
    const Vector3 lo = box.get_min();
    const Vector3 hi = box.get_max();
    EXPECT_NEAR(lo.x, min.x, 1e-3f);
    EXPECT_NEAR(lo.y, min.y, 1e-3f);
    EXPECT_NEAR(lo.z, min.z, 1e-3f);
    EXPECT_NEAR(hi.x, max.x, 1e-3f);
    EXPECT_NEAR(hi.y, max.y, 1e-3f);
    EXPECT_NEAR(hi.z, max.z, 1e-3f);
}
} // namespace

TEST_F(WidgetMathTest, AClippedPanelGivesItsCornersOnlyAndTheContentsOwnPanelNeverClips)
{
    MovraEngine::GameObject* content = WidgetTests::MakeObject("Content");
    // The 1000 units must not show up in the expected boxes, because the bounds are measured in
    // the content's own space.
    content->get_transform()->set_position(Vector3(1000.0f, 0.0f, 0.0f));
    MakeWidget("Small", content, 20, 10, Vector3(-300.0f, 0.0f, 0.0f)); // x -310..-290, y -5..5
    UIPanel* clip = MakeClippingPanel(content);
    // Far outside the clip region: only the panel's corners count.
    MakeWidget("Huge", clip->get_gameObject(), 4000, 4000);
    // The union of Small (-310..-290, -5..5) and the panel's corners (-80..120, -40..60). Counting
    // Huge would have stretched it to 2000 units on the right, above and below.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(content->get_transform()), Vector3(-310.0f, -40.0f, 0.0f),
              Vector3(120.0f, 60.0f, 0.0f));

    // A marked subtree stays out, however large.
    MovraEngine::GameObject* decoration = WidgetTests::MakeObject("Decoration", content);
    decoration->AddComponent<XUI::UIBoundsExclusion>();
    MakeWidget("Glow", decoration, 5000, 5000);
    // The same box as before Glow was added. Its half size of 2500 would have pushed out all four
    // sides.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(content->get_transform()), Vector3(-310.0f, -40.0f, 0.0f),
              Vector3(120.0f, 60.0f, 0.0f));

    // Measured from the clipped panel itself, its own clipping is ignored.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(clip->get_transform()), Vector3(-2000.0f, -2000.0f, 0.0f),
              Vector3(2000.0f, 2000.0f, 0.0f));

    // A disabled panel leaves itself and everything below out.
    clip->set_enabled(false);
    // With the panel's component off, both its corners and Huge drop out, although their objects
    // stay active, and Small alone is left.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(content->get_transform()), Vector3(-310.0f, -5.0f, 0.0f),
              Vector3(-290.0f, 5.0f, 0.0f));
}

TEST_F(WidgetMathTest, RelativeBoundsFollowTheWalkModeAndTheChildrenFlag)
{
    MovraEngine::GameObject* content = WidgetTests::MakeObject("Content");
    UITexture* own = MakeWidget("Own", content, 10, 10);
    MovraEngine::GameObject* hidden = WidgetTests::MakeObject("Hidden", own->get_gameObject());
    MakeWidget("Inner", hidden, 100, 40, Vector3(200.0f, 0.0f, 0.0f)); // x 150..250, y -20..20
    // Inner is switched off only through its parent; neither its own object nor its component is
    // touched. Whether it counts is what separates the walk modes below.
    hidden->SetActive(false);

    // The rows start the walk either at Content, which has no widget, or at Own, which has one.
    // Modes 2 and 1 skip the inactive Inner and give 5 units around the origin; mode 0 takes it
    // in, so the box reaches 200 + 100 / 2 = 250. Turning includeChildren off matters only when
    // the walk starts at Own.
    struct Case
    {
        MovraEngine::Transform* content;
        int32_t mode;
        bool includeChildren;
        Vector3 min, max;
    };
    MovraEngine::Transform* top = content->get_transform();
    MovraEngine::Transform* widgetTop = own->get_transform();
    const Case cases[] = {
        {top, 2, true, Vector3(-5.0f, -5.0f, 0.0f), Vector3(5.0f, 5.0f, 0.0f)},
        {top, 1, true, Vector3(-5.0f, -5.0f, 0.0f), Vector3(5.0f, 5.0f, 0.0f)},
        {top, 0, true, Vector3(-5.0f, -20.0f, 0.0f), Vector3(250.0f, 20.0f, 0.0f)},
        // Only the walk's own widget can stop it; the children below are always searched.
        {top, 0, false, Vector3(-5.0f, -20.0f, 0.0f), Vector3(250.0f, 20.0f, 0.0f)},
        {widgetTop, 0, false, Vector3(-5.0f, -5.0f, 0.0f), Vector3(5.0f, 5.0f, 0.0f)},
        {widgetTop, 0, true, Vector3(-5.0f, -20.0f, 0.0f), Vector3(250.0f, 20.0f, 0.0f)},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Each row is measured relative to Content. Own sits at Content's origin, so starting the
        // walk there does not shift the expected numbers.
        ExpectBox(UIWidgetMath::RelativeWidgetBounds(top, c.content, c.mode, c.includeChildren), c.min, c.max);
    }
    // This overload takes a flag in place of a second transform; true counts inactive objects and
    // so matches the mode 0 row.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(content->get_transform(), true), Vector3(-5.0f, -20.0f, 0.0f),
              Vector3(250.0f, 20.0f, 0.0f));

    // In another transform's space: moved and scaled.
    MovraEngine::GameObject* frame = WidgetTests::MakeObject("Frame");
    frame->get_transform()->set_position(Vector3(5.0f, 5.0f, 0.0f));
    frame->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
    // The first argument is the space to measure in, the second the tree to walk. Own's edges at
    // -5 and 5 become (-5 - 5) / 2 = -5 and (5 - 5) / 2 = 0.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(frame->get_transform(), content->get_transform()),
              Vector3(-5.0f, -5.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));

    // Nothing found or nothing to measure: a zero box at the origin.
    MovraEngine::GameObject* empty = WidgetTests::MakeObject("Empty");
    empty->get_transform()->set_position(Vector3(7.0f, 8.0f, 0.0f));
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(empty->get_transform()), Vector3(), Vector3());
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(nullptr, content->get_transform()), Vector3(), Vector3());
    // A nullptr argument converts implicitly to a pointer but not to bool, so this picks the
    // overload with two transforms.
    ExpectBox(UIWidgetMath::RelativeWidgetBounds(content->get_transform(), nullptr), Vector3(), Vector3());
}

TEST_F(WidgetMathTest, WorldBoundsSpanTheEnabledWidgetsOrSitAtTheTransform)
{
    MovraEngine::GameObject* content = WidgetTests::MakeObject("Content");
    content->get_transform()->set_position(Vector3(100.0f, 50.0f, 0.0f));
    MakeWidget("A", content, 20, 10);                                      // x 90..110, y 45..55
    MakeWidget("B", content, 10, 10, Vector3(40.0f, 0.0f, 0.0f));          // x 135..145
    // If the disabled widget counted, the box would run from 100 - 250 = -150 to 350 in x.
    MakeWidget("Off", content, 500, 500)->set_enabled(false);
    ExpectBox(UIWidgetMath::WorldWidgetBounds(content->get_transform()), Vector3(90.0f, 45.0f, 0.0f),
              Vector3(145.0f, 55.0f, 0.0f));

    MovraEngine::GameObject* empty = WidgetTests::MakeObject("Empty");
    empty->get_transform()->set_position(Vector3(7.0f, 8.0f, 0.0f));
    // Unlike the relative bounds, which give a zero box at the origin, an empty tree here gives a
    // box of no size at the object's world position.
    ExpectBox(UIWidgetMath::WorldWidgetBounds(empty->get_transform()), Vector3(7.0f, 8.0f, 0.0f),
              Vector3(7.0f, 8.0f, 0.0f));
    ExpectBox(UIWidgetMath::WorldWidgetBounds(nullptr), Vector3(), Vector3());
}

TEST_F(WidgetMathTest, MovingARectRoundsHalvesUpAndCarriesTargetedAnchorOffsets)
{
    struct Case
    {
        float x, y;
        Vector3 moved;
    };
    // The rounding is floor(value + 0.5), so halves go towards plus infinity: -0.5 gives 0, -1.5
    // gives -1 and -2.5 gives -2. Rounding halves away from zero would fail all three.
    const Case cases[] = {
        {0.5f, -0.5f, Vector3(1.0f, 0.0f, 0.0f)},
        {-1.5f, 1.49f, Vector3(-1.0f, 1.0f, 0.0f)},
        {2.7f, -2.5f, Vector3(3.0f, -2.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        UITexture* widget = MakeWidget("Moved", nullptr, 10, 10, Vector3(3.0f, 4.0f, 5.0f));
        UIWidgetMath::MoveWidget(widget, c.x, c.y);
        const Vector3 p = widget->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(p.x, 3.0f + c.moved.x) << c.x;
        EXPECT_FLOAT_EQ(p.y, 4.0f + c.moved.y) << c.y;
        // A move is two-dimensional, so the depth has to survive it.
        EXPECT_FLOAT_EQ(p.z, 5.0f);
    }

    MovraEngine::GameObject* target = WidgetTests::MakeObject("Target");
    UITexture* anchored = MakeWidget("Anchored", nullptr, 10, 10);
    anchored->leftAnchor->target = target->get_transform();
    anchored->leftAnchor->absolute = 7;
    anchored->bottomAnchor->absolute = 9; // no target: left as it is
    UIWidgetMath::MoveRect(anchored, 2.5f, 4.0f);
    // The offset takes the rounded move: 7 + floor(2.5 + 0.5) = 10.
    EXPECT_EQ(anchored->leftAnchor->absolute, 10);
    EXPECT_EQ(anchored->rightAnchor->absolute, 0);
    EXPECT_EQ(anchored->bottomAnchor->absolute, 9);
    // There is nothing to compare here; the test passes if a null rect is simply ignored.
    UIWidgetMath::MoveRect(nullptr, 1.0f, 1.0f);
}

TEST_F(WidgetMathTest, AdjustingEdgesKeepsPivotsRotationAndSizeLimits)
{
    // The four floats say how far each edge moves, so the width changes by right - left and the
    // height by top - bottom.
    struct Case
    {
        const char* what;
        UIWidget::Pivot pivot;
        float degrees;
        float left, bottom, right, top;
        int32_t minWidth, maxWidth;
        Vector3 position;
        int32_t width, height;
    };
    using P = UIWidget::Pivot;
    // A centred axis grows in even steps: an odd total of 3 gives 102, not 103. A limit also cuts
    // the pivot's movement: at a maximum of 110 the right edge moves 10 of the 20 asked for, and
    // 100 - 80 = 20 is held at the minimum of 50, so the left edge moves 50. The edges follow the
    // widget's own axes, so after a quarter turn a left edge moved by 10 shifts the position to
    // (0, 10).
    const Case cases[] = {
        {"centre, both sides", P::Center, 0.0f, -3.0f, 0.0f, 3.0f, 0.0f, 2, 100000, Vector3(0, 0, 0), 106, 50},
        {"centre, one side rounds down to even", P::Center, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 2, 100000,
         Vector3(1, 0, 0), 102, 50},
        {"centre, odd total stays even", P::Center, 0.0f, -1.0f, 0.0f, 2.0f, 0.0f, 2, 100000, Vector3(0.5f, 0, 0),
         102, 50},
        {"centre, height", P::Center, 0.0f, 0.0f, -2.0f, 0.0f, 2.0f, 2, 100000, Vector3(0, 0, 0), 100, 54},
        {"bottom-left", P::BottomLeft, 0.0f, 10.0f, 5.0f, 0.0f, 0.0f, 2, 100000, Vector3(10, 5, 0), 90, 45},
        {"top-right", P::TopRight, 0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 2, 100000, Vector3(20, 10, 0), 120, 60},
        {"top-right at its maximum", P::TopRight, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f, 2, 110, Vector3(10, 0, 0), 110,
         50},
        // The right edge stays; the width stops at the minimum.
        {"left below its minimum", P::Left, 0.0f, 80.0f, 0.0f, 0.0f, 0.0f, 50, 100000, Vector3(50, 0, 0), 50, 50},
        {"left, halves up", P::Left, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 2, 100000, Vector3(1, 0, 0), 99, 50},
        {"left, rotated a quarter turn", P::Left, 90.0f, 10.0f, 0.0f, 0.0f, 0.0f, 2, 100000, Vector3(0, 10, 0), 90,
         50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UITexture* widget = MakeWidget("Adjusted", nullptr, 100, 50);
        // The raw setter must leave the transform alone. The widget starts at the origin, so the
        // expected position is exactly the movement made by the adjustment.
        widget->set_rawPivot(c.pivot);
        widget->get_transform()->set_localRotation(MovraEngine::Quaternion::Euler(0.0f, 0.0f, c.degrees));
        // The limits go in as minimum width and height, then maximum width and height; the rows
        // vary only the width limits.
        UIWidgetMath::AdjustWidget(widget, c.left, c.bottom, c.right, c.top, c.minWidth, 2, c.maxWidth, 100000);
        const Vector3 p = widget->get_transform()->get_localPosition();
        EXPECT_NEAR(p.x, c.position.x, 1e-3f);
        EXPECT_NEAR(p.y, c.position.y, 1e-3f);
        EXPECT_EQ(widget->get_width(), c.width);
        EXPECT_EQ(widget->get_height(), c.height);
    }
}

TEST_F(WidgetMathTest, ResizingByAHandleMovesTheNamedEdges)
{
    struct Case
    {
        const char* what;
        int32_t pivot;
        float degrees;
        float x, y;
        int32_t width, height;
    };
    // For the centre (4), x and y are the wanted size, and a difference of one unit is dropped.
    // For the other handles they are a drag, turned into the widget's axes first: after half a
    // turn, 10 to the right pulls the right edge in, 100 - 10 = 90. Only the edges the handle
    // names move, so the bottom handle ignores x = 30 and raises the bottom edge by 10, leaving a
    // height of 40.
    const Case cases[] = {
        {"centre, one unit in both axes does nothing", 4, 0.0f, 101.0f, 51.0f, 100, 50},
        {"centre, requested size", 4, 0.0f, 104.0f, 48.0f, 104, 48},
        {"centre, below the minimum", 4, 0.0f, 0.0f, 50.0f, 2, 50},
        {"right handle", 5, 0.0f, 10.0f, 0.0f, 110, 50},
        {"right handle, half a turn", 5, 180.0f, 10.0f, 0.0f, 90, 50},
        {"top-left handle", 0, 0.0f, -6.0f, 4.0f, 106, 54},
        {"bottom handle", 7, 0.0f, 30.0f, 10.0f, 100, 40},
        {"no such pivot", 9, 0.0f, 10.0f, 10.0f, 100, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UITexture* widget = MakeWidget("Resized", nullptr, 100, 50);
        // Code 9 names no pivot, so the widget itself gets the centre while ResizeWidget still
        // receives the 9 and has to leave the size alone.
        widget->set_rawPivot(static_cast<UIWidget::Pivot>(c.pivot == 9 ? 4 : c.pivot));
        widget->get_transform()->set_localRotation(MovraEngine::Quaternion::Euler(0.0f, 0.0f, c.degrees));
        UIWidgetMath::ResizeWidget(widget, c.pivot, c.x, c.y);
        EXPECT_EQ(widget->get_width(), c.width);
        EXPECT_EQ(widget->get_height(), c.height);
    }
}

// The calls without a camera have to come first, since the camera made halfway through stays for
// the rest of the test.
TEST_F(WidgetMathTest, ScreenToLocalGoesThroughTheLayersCameraOrWarns)
{
    MovraEngine::GameObject* parent = WidgetTests::MakeObject("Parent");
    parent->get_transform()->set_position(Vector3(10.0f, 5.0f, 0.0f));
    parent->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
    MovraEngine::GameObject* child = WidgetTests::MakeObject("Child", parent);
    child->get_transform()->set_localPosition(Vector3(1.0f, 1.0f, 0.0f));

    // No camera yet: the position comes back unchanged, with one warning per call.
    const Vector2 screen(12.0f, 34.0f);
    Vector2 out = UIWidgetMath::ScreenToLocal(screen, child->get_transform());
    EXPECT_FLOAT_EQ(out.x, 12.0f);
    EXPECT_FLOAT_EQ(out.y, 34.0f);
    // The warning ends with the layer number, here 0. The later counts search for the text without
    // it and so add up the warnings of both functions.
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kNoCameraForLayerWarning) + "0"), 1);
    UIWidgetMath::ScreenToParentLocal(screen, child->get_transform());
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kNoCameraForLayerWarning), 2);

    // The orthographic camera at the origin maps its pixel centre to the world origin.
    MovraEngine::Camera* camera = WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>();
    const MovraEngine::Rect pixels = camera->get_pixelRect();
    // Taking the centre from the camera's own pixel rectangle keeps the expected values
    // independent of the screen size.
    const Vector2 centre(pixels.get_x() + pixels.get_width() * 0.5f, pixels.get_y() + pixels.get_height() * 0.5f);
    out = UIWidgetMath::ScreenToLocal(centre, child->get_transform());
    EXPECT_NEAR(out.x, -6.0f, 1e-3f); // (0 - 10) / 2 - 1
    EXPECT_NEAR(out.y, -3.5f, 1e-3f);
    out = UIWidgetMath::ScreenToParentLocal(centre, child->get_transform());
    // The parent's space leaves out the child's own offset of 1: (0 - 10) / 2 = -5, and (0 - 5) /
    // 2 = -2.5 for y.
    EXPECT_NEAR(out.x, -5.0f, 1e-3f);
    EXPECT_NEAR(out.y, -2.5f, 1e-3f);
    // Without a parent the world point is returned.
    out = UIWidgetMath::ScreenToParentLocal(centre, parent->get_transform());
    EXPECT_NEAR(out.x, 0.0f, 1e-3f);
    EXPECT_NEAR(out.y, 0.0f, 1e-3f);
    // Still the two warnings from before the camera existed, so none of the conversions through it
    // added another.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kNoCameraForLayerWarning), 2);
}
