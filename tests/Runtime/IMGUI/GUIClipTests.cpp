// The clip stack: local coordinates, visible rectangles, pointer inside, deltas, the
// balance reports, the clip-texture matrix and the repaint's device set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIClip.h"
#include "base/Logging.h"

namespace
{
// The hook below is a plain function that cannot carry state, so the captured lines live here at
// file level. They outlast the capture that gathered them and stay until the next ClipLogCapture
// clears them.
std::vector<std::string> g_ClipLog;

int CaptureClipLog(int, const char* format, va_list args)
{
    // A longer message is cut to 511 characters plus the terminator, so a text a test looks for
    // has to occur before that point.
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_ClipLog.push_back(buffer);
    return 0;
}

// Captures console output for as long as the object lives. Use one at a time: a second one would
// clear the shared log, and its destructor would set the hook to null rather than back to the
// outer capture.
struct ClipLogCapture
{
    ClipLogCapture()
    {
        // Emptied before the hook goes in, so lines from an earlier test cannot enter this one's
        // counts.
        g_ClipLog.clear();
        SetConsoleOutputHook(CaptureClipLog);
    }
    ~ClipLogCapture() { SetConsoleOutputHook(nullptr); }
    // Counts the logged lines that contain the text, not its occurrences, so a line holding it
    // twice adds one. The counts accumulate from the start of the capture.
    int Count(const char* text) const
    {
        int count = 0;
        for (const std::string& line : g_ClipLog)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }
};

InputEvent ClipEvent(int64_t type, float x, float y, float dx = 0.0f, float dy = 0.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    event.delta[0] = dx;
    event.delta[1] = dy;
    return event;
}

// Matched as substrings, so the full message may go on after these words.
const char kPushing[] = "You are pushing more GUIClips than you are popping";
const char kPopping[] = "You are popping more GUIClips than you are pushing";
} // namespace

// BeginOnGUI itself puts the root clip on the stack, which is why the count is 1 before any Push.
TEST(GUIClipStack, TheRootKeepsAbsoluteCoordinates)
{
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputMouseDown, 100.0f, 50.0f);
    clips.BeginOnGUI(event);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 100.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[1], 50.0f);
    EXPECT_TRUE(clips.IsPointerInside());
    EXPECT_EQ(clips.GetCount(), 1);
}

TEST(GUIClipStack, ANestedClipCutByItsParentReadsLocalCoordinates)
{
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputMouseDrag, 12.0f, 40.0f, 2.0f, 4.0f);
    clips.BeginOnGUI(event);
    // The pointer's x becomes local to this clip: 12 - 10 = 2.
    clips.Push(event, Rectf(10, 10, 100, 100), Vector2f(), false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 2.0f);
    // The rectangle is given in the parent's coordinates. Its absolute x span is 10 - 5 = 5 to 35,
    // and the parent starts at 10, so 10 to 35 stays visible, 25 wide. The 5 units cut off on the
    // left are kept as a scroll offset of -5.
    clips.Push(event, Rectf(-5, 20, 30, 30), Vector2f(), false, 0.0f, 0.0f);
    const GUIClip& child = *clips.GetTop();
    EXPECT_FLOAT_EQ(child.visible.x, 10.0f);
    EXPECT_FLOAT_EQ(child.visible.width, 25.0f);
    EXPECT_FLOAT_EQ(child.scrollOffset.x, -5.0f);
    EXPECT_FLOAT_EQ(child.visible.y, 30.0f);
    // Local coordinates count from the clip's uncut corner at (5, 30), not from its visible edge:
    // 12 - 5 = 7 and 40 - 30 = 10. For the same reason the visible area below starts at 10 - 5 =
    // 5.
    EXPECT_FLOAT_EQ(event.mousePosition[0], 7.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[1], 10.0f);
    // A delta is a difference between two positions, so moving the origin leaves it alone.
    EXPECT_FLOAT_EQ(event.delta[0], 2.0f);
    EXPECT_FLOAT_EQ(event.delta[1], 4.0f);
    EXPECT_TRUE(clips.IsPointerInside());
    const Rectf area = clips.GetVisibleArea();
    EXPECT_FLOAT_EQ(area.x, 5.0f);
    EXPECT_FLOAT_EQ(area.width, 25.0f);

    // Two pops answer the two pushes; the root is left for EndOnGUI to remove. The event then has
    // its absolute position back.
    clips.Pop(event);
    clips.Pop(event);
    ClipLogCapture log;
    clips.EndOnGUI(event);
    EXPECT_TRUE(g_ClipLog.empty());
    EXPECT_EQ(clips.GetCount(), 0);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 12.0f);
    EXPECT_FLOAT_EQ(event.delta[1], 4.0f);
}

TEST(GUIClipStack, AClipRightOfItsParentHasNoWidthAndNoPointer)
{
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputMouseDown, 150.0f, 20.0f);
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(0, 0, 100, 100), Vector2f(), false, 0.0f, 0.0f);
    // The parent ends at x 100 and this clip starts at 120. Plain subtraction would give a visible
    // width of -20, and it has to stop at 0. The pointer at x 150 lies within the clip's own 120
    // to 170, yet nothing there is visible, so it is not inside.
    clips.Push(event, Rectf(120, 0, 50, 50), Vector2f(), false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(clips.GetTop()->visible.width, 0.0f);
    EXPECT_FALSE(clips.IsPointerInside());
}

TEST(GUIClipStack, AScrollWheelKeepsItsDelta)
{
    GUIClipState clips;
    InputEvent wheel = ClipEvent(kInputScrollWheel, 50.0f, 50.0f, 0.0f, 3.0f);
    clips.BeginOnGUI(wheel);
    clips.SetMatrix(wheel, [] {
        Matrix4x4f m;
        m.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
        return m;
    }());
    clips.Push(wheel, Rectf(10, 10, 50, 50), Vector2f(), false, 0.0f, 0.0f);
    // A wheel's delta is an amount of scrolling, not a distance on screen; dividing it by the
    // scale of 2 would turn 3 into 1.5.
    EXPECT_FLOAT_EQ(wheel.delta[1], 3.0f);
    clips.Pop(wheel);
    EXPECT_FLOAT_EQ(wheel.delta[1], 3.0f);

    // Any other event's delta is re-expressed through the matrix.
    InputEvent drag = ClipEvent(kInputMouseDrag, 50.0f, 50.0f, 0.0f, 4.0f);
    clips.BeginOnGUI(drag);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    clips.SetMatrix(drag, scale);
    // The event goes through the inverse of the matrix, so a scale of 2 halves both the delta, 4
    // to 2, and the position, 50 to 25.
    EXPECT_FLOAT_EQ(drag.delta[1], 2.0f);
    EXPECT_FLOAT_EQ(drag.mousePosition[0], 25.0f);
}

TEST(GUIClipStack, BalanceAndStackErrorsAreReported)
{
    ClipLogCapture log;
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputMouseDown, 1.0f, 1.0f);
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(0, 0, 10, 10), Vector2f(), false, 0.0f, 0.0f);
    // The stack holds the root and one unpopped clip. EndOnGUI reports once and takes off a single
    // clip, so one is still there afterwards.
    clips.EndOnGUI(event);
    EXPECT_EQ(log.Count(kPushing), 1);
    EXPECT_EQ(clips.GetCount(), 1);

    // Used and ignored events may leave extra clips without a report.
    InputEvent used = ClipEvent(kInputUsed, 1.0f, 1.0f);
    clips.BeginOnGUI(used);
    clips.Push(used, Rectf(0, 0, 10, 10), Vector2f(), false, 0.0f, 0.0f);
    clips.EndOnGUI(used);
    // Still 1, because the count includes the report made for the mouse event above.
    EXPECT_EQ(log.Count(kPushing), 1);

    // No BeginOnGUI is called on this state, so it has no root. EndOnGUI and Pop each report this
    // in their own words, Push refuses to add a clip, and ToLocal answers 0 instead of passing the
    // 5 through.
    GUIClipState empty;
    empty.EndOnGUI(event);
    EXPECT_EQ(log.Count(kPopping), 1);
    empty.Pop(event);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1);
    empty.Push(event, Rectf(0, 0, 1, 1), Vector2f(), false, 0.0f, 0.0f);
    EXPECT_EQ(log.Count("GUIClip pushing empty stack not allowed."), 1);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FLOAT_EQ(empty.ToLocal(Vector2f(5.0f, 5.0f)).x, 0.0f);
}

TEST(GUIClipStack, ASingularMatrixChangesNothingButTheReport)
{
    ClipLogCapture log;
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputMouseDown, 30.0f, 30.0f);
    clips.BeginOnGUI(event);
    Matrix4x4f flat;
    // A z scale of 0 makes the determinant 0, so the matrix has no inverse to take the pointer
    // through.
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    clips.SetMatrix(event, flat);
    EXPECT_EQ(log.Count("Ignoring invalid matrix"), 1);
    // This element tells the two matrices apart: it would be 0 had the flat one been stored.
    EXPECT_FLOAT_EQ(clips.GetMatrix().Get(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 30.0f);
}

TEST(GUIClipTexture, MapsTheRectangleOntoTheInnerTexels)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    const auto u = [&](float x) { return m.Get(0, 0) * x + m.Get(0, 3); };
    const auto v = [&](float y) { return m.Get(1, 1) * y + m.Get(1, 3); };
    // On x the 100 units cover 14 of 16 texels: the scale is 0.875 / 100 = 0.00875 and the offset
    // 0.0625 - 10 * 0.00875 = -0.025. The edges land at 1/16 and 15/16, where the border texels
    // meet the inner ones, so points outside the rectangle fall on the border.
    EXPECT_FLOAT_EQ(u(10.0f), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(u(110.0f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(v(20.0f), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(v(70.0f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);

    // An empty rectangle sends everything to the transparent border, with finite values.
    for (const Rectf& empty : {Rectf(0, 0, 0, 10), Rectf(5, 5, 10, -3)})
    {
        // Dividing by a width of 0 would put infinities or NaN into the matrix; a negative height
        // has to be handled as well.
        const Matrix4x4f e = MakeGUIClipTextureMatrix(empty);
        for (float value : e.m_Data)
            EXPECT_TRUE(std::isfinite(value));
    }
    const Matrix4x4f zeroWidth = MakeGUIClipTextureMatrix(Rectf(0, 0, 0, 10));
    // With scale and offset both 0, every x gives u = 0, which is in the transparent texel column
    // 0.
    EXPECT_EQ(zeroWidth.Get(0, 0), 0.0f);
    EXPECT_EQ(zeroWidth.Get(0, 3), 0.0f);
    EXPECT_EQ(GUIClipTexel(0, 0), 0);

    // Column 0, column 15 and row 15 are transparent, while the corners of the inner block, 1 and
    // 14, are opaque.
    EXPECT_EQ(GUIClipTexel(0, 7), 0);
    EXPECT_EQ(GUIClipTexel(15, 7), 0);
    EXPECT_EQ(GUIClipTexel(7, 15), 0);
    EXPECT_EQ(GUIClipTexel(1, 1), 255);
    EXPECT_EQ(GUIClipTexel(14, 14), 255);
}

TEST(GUIClipTexture, TheRepaintSetUpMapsLocalPointsToTargetPixels)
{
    GUIClipState clips;
    InputEvent event = ClipEvent(kInputRepaint, 0.0f, 0.0f);
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(40, 30, 100, 60), Vector2f(), false, 0.0f, 0.0f);
    const GUIClipDeviceSetup setup =
        ComputeGUIClipDeviceSetup(clips.GetMatrix(), *clips.GetTop(), clips.GetVisibleArea(), 320, 240);
    // A local point through the world matrix and the orthographic bounds, then onto
    // the viewport.
    const auto pixel = [&](float x, float y) {
        const float wx = setup.world.Get(0, 0) * x + setup.world.Get(0, 3);
        const float wy = setup.world.Get(1, 1) * y + setup.world.Get(1, 3);
        // The bounds turn the world position into a fraction of the viewport, measured from the
        // left here and from the top below, so y grows downwards as in the clip's coordinates.
        const float px = (wx - setup.left) / (setup.right - setup.left) * setup.viewport.width;
        const float py = (wy - setup.top) / (setup.bottom - setup.top) * setup.viewport.height;
        return Vector2f(px, py);
    };
    EXPECT_NEAR(pixel(0.0f, 0.0f).x, 40.0f, 1e-3f);
    EXPECT_NEAR(pixel(0.0f, 0.0f).y, 30.0f, 1e-3f);
    // The clip's corner is at (40, 30), so the local point (25, 10) belongs at pixel (65, 40).
    EXPECT_NEAR(pixel(25.0f, 10.0f).x, 65.0f, 1e-3f);
    EXPECT_NEAR(pixel(25.0f, 10.0f).y, 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(setup.clipRect.width, 100.0f);
}
