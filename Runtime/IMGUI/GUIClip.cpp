/*
 * Keeps the stack of nested GUI clips and the GUI matrix while an event is handled. BeginOnGUI
 * stores the absolute pointer and pushes a root clip, Push and Pop change the stack, and EndOnGUI
 * closes the pass and gives the event its absolute pointer back. After a change, Apply rewrites
 * the event's pointer in the top clip's coordinates, working from the stored absolute one. On a
 * repaint it also sends the clip's projection and clip matrix to the installed device.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>

#include "base/Logging.h"

namespace
{
// Shared by all clip states. A callback may be null and is checked before it is called.
GUIClipDevice g_ClipDevice;

void ReportClipError(const char* message)
{
    ReportLogMessage(message, 0, "", 0, kLogModeError, 0, 0);
}

// The point (x, y, 0) through a matrix with the perspective divide; (0, 0) when the
// divisor vanishes.
Vector2f TransformGUIPoint(const Matrix4x4f& m, float x, float y)
{
    const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    const float px = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3);
    const float py = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3);
    return Vector2f(px / w, py / w);
}

GUIClip MakeRootClip()
{
    GUIClip root;
    // The offset cancels the rectangle's origin, so local and absolute coordinates agree at the
    // root: 50 - 10000 - (-10000) is 50 again.
    root.visible = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    root.rect = root.visible;
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    return root;
}
} // namespace

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsolutePointer = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    m_AbsolutePreviousPointer =
        Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    m_Stack.push_back(MakeRootClip());
    // The pass opens before Apply, which on a repaint already sends the root clip to the device.
    if (g_ClipDevice.beginPass != nullptr)
        g_ClipDevice.beginPass();
    Apply(event);
}

void GUIClipState::Reset()
{
    m_Stack.clear();
    if (g_ClipDevice.endPass != nullptr)
        g_ClipDevice.endPass();
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Comes before the balance check, whose early return would otherwise leave the pass open.
    if (g_ClipDevice.endPass != nullptr)
        g_ClipDevice.endPass();
    // Balanced pushes and pops leave just the root clip. Ignored and used events are not held to
    // that.
    const bool checked = m_Stack.size() != 1 && event.type != kInputIgnore && event.type != kInputUsed;
    if (checked)
    {
        if (m_Stack.empty())
        {
            ReportClipError(
                "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ReportClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.mousePosition[0] = m_AbsolutePointer.x;
    event.mousePosition[1] = m_AbsolutePointer.y;
    event.delta[0] = m_AbsolutePointer.x - m_AbsolutePreviousPointer.x;
    event.delta[1] = m_AbsolutePointer.y - m_AbsolutePreviousPointer.y;
}

void GUIClipState::Push(InputEvent& event, const Rectf& r, const Vector2f& renderOffset, bool resetOffset,
    float scrollX, float scrollY)
{
    if (m_Stack.empty())
    {
        ReportClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip parent = m_Stack.back();
    const Rectf& pv = parent.visible;
    // The rectangle is given in the parent's local coordinates; adding the parent's visible origin
    // and scroll offset makes it absolute.
    const float left = r.x + pv.x + parent.scrollOffset.x;
    const float right = pv.x + parent.scrollOffset.x + r.x + r.width;
    const float top = r.y + pv.y + parent.scrollOffset.y;
    const float bottom = pv.y + parent.scrollOffset.y + r.y + r.height;

    GUIClip clip;
    // Visible is the overlap with the parent. With a parent at x 100, width 200 and no scroll, a
    // child at x -30, width 80 spans 70 to 150 and keeps x 100, width 50. The outer max gives
    // width 0, not a negative one, when nothing overlaps.
    clip.visible.x = left >= pv.x ? left : pv.x;
    clip.visible.y = top >= pv.y ? top : pv.y;
    clip.visible.width = std::max(std::min(right, pv.x + pv.width), clip.visible.x) - clip.visible.x;
    clip.visible.height = std::max(std::min(bottom, pv.y + pv.height), clip.visible.y) - clip.visible.y;
    // The part cut off at the near edge goes into the scroll offset, so the child's local zero
    // stays at its own corner. In the example above the offset is 70 - 100 = -30, and absolute 100
    // becomes local 30.
    clip.scrollOffset.x = left >= pv.x ? scrollX : (left - pv.x) + scrollX;
    clip.scrollOffset.y = top >= pv.y ? scrollY : (top - pv.y) + scrollY;
    clip.globalScrollOffset.x = clip.scrollOffset.x + parent.globalScrollOffset.x;
    clip.globalScrollOffset.y = clip.scrollOffset.y + parent.globalScrollOffset.y;
    if (resetOffset)
    {
        // Restarts the offset at this clip's own content instead of adding to the parent's. With x
        // 100 and no scroll or extra offset, the clip is then placed at 0 on the target.
        clip.renderOffset.x = clip.scrollOffset.x + clip.visible.x + renderOffset.x;
        clip.renderOffset.y = clip.scrollOffset.y + clip.visible.y + renderOffset.y;
    }
    else
    {
        clip.renderOffset.x = parent.renderOffset.x + renderOffset.x;
        clip.renderOffset.y = parent.renderOffset.y + renderOffset.y;
    }
    clip.rect = r;
    m_Stack.push_back(clip);
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    // The root clip cannot be popped here; EndOnGUI takes it off.
    if (m_Stack.size() < 2)
    {
        ReportClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a rejected matrix leaves the old matrix and its inverse in
    // place as a matching pair.
    Matrix4x4f inverse;
    if (!matrix.Invert(inverse))
    {
        ReportClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event);
}

Vector2f GUIClipState::ToLocal(const Vector2f& absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& top = m_Stack.back();
    const Vector2f p = TransformGUIPoint(m_InverseMatrix, absolute.x, absolute.y);
    return Vector2f(p.x - top.scrollOffset.x - top.visible.x, p.y - top.scrollOffset.y - top.visible.y);
}

void GUIClipState::Apply(InputEvent& event)
{
    if (m_Stack.empty())
        return;
    const GUIClip& top = m_Stack.back();
    const Vector2f local = ToLocal(m_AbsolutePointer);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    const Vector2f q = TransformGUIPoint(m_InverseMatrix, m_AbsolutePointer.x, m_AbsolutePointer.y);
    // Tested before the scroll offset is applied, in the space the visible rectangle is kept in.
    // The far edges are outside: for x 100 and width 50, 100 is in and 150 is not.
    m_PointerInside = top.visible.x <= q.x && q.x < top.visible.x + top.visible.width && top.visible.y <= q.y &&
                      q.y < top.visible.y + top.visible.height;
    // A scroll wheel's delta is a scroll amount, not a movement to re-express.
    if (event.type != kInputScrollWheel)
    {
        // Subtracting two converted points cancels the clip's offsets and keeps the matrix's
        // effect: under a scale of 2, a movement of 10 becomes 5.
        const Vector2f previous = ToLocal(m_AbsolutePreviousPointer);
        event.delta[0] = local.x - previous.x;
        event.delta[1] = local.y - previous.y;
    }
    // The visible part in local coordinates: a scroll offset of -30 and width 50 give 30 to 80.
    m_VisibleArea = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.visible.width, top.visible.height);

    if (event.type != kInputRepaint || g_ClipDevice.getTargetSize == nullptr)
        return;
    int width = 0;
    int height = 0;
    g_ClipDevice.getTargetSize(width, height);
    const GUIClipDeviceSetup setup = ComputeGUIClipDeviceSetup(m_Matrix, top, m_VisibleArea, width, height);
    if (g_ClipDevice.applySetup != nullptr)
        g_ClipDevice.applySetup(setup);
    SetGUIClipRect(setup.clipRect);
}

GUIClipDeviceSetup ComputeGUIClipDeviceSetup(const Matrix4x4f& matrix, const GUIClip& clip, const Rectf& visibleArea,
    int targetWidth, int targetHeight)
{
    GUIClipDeviceSetup setup;
    const float rx = std::floor(clip.visible.x - clip.renderOffset.x + 0.5f);
    const float ry = std::floor(clip.visible.y - clip.renderOffset.y + 0.5f);
    const float w = std::max(0.0f, std::floor(clip.visible.width + 0.5f));
    const float h = std::max(0.0f, std::floor(clip.visible.height + 0.5f));
    // A target without size would divide by zero; such a target shows nothing anyway.
    const float sx = targetWidth > 0 ? w / static_cast<float>(targetWidth) : 0.0f;
    const float sy = targetHeight > 0 ? h / static_cast<float>(targetHeight) : 0.0f;
    const Vector2f p = TransformGUIPoint(matrix, rx, ry);
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(0, 3) = p.x * sx;
    m.Get(1, 3) = p.y * sy;
    setup.viewport = Rectf(0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    const Vector2f o = TransformGUIPoint(matrix, -clip.scrollOffset.x, -clip.scrollOffset.y);
    setup.left = o.x * sx;
    setup.top = o.y * sy;
    // The range is as wide as the clip although the viewport covers the whole target; the scale in
    // m makes up for it. For a clip of 200 on a target of 800, sx is 0.25, and 0.25 of a 200-wide
    // range over 800 pixels is one pixel per unit.
    setup.right = setup.left + w;
    setup.bottom = setup.top + h;
    setup.world = m.Multiply(matrix);
    setup.clipRect = visibleArea;
    return setup;
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.SetZero();
    // An empty rectangle would give an infinite scale and a NaN translation; sending
    // everything to the transparent border hides it the same way, safely.
    if (rect.width > 0.0f)
    {
        // Maps the rectangle onto the texture's opaque middle, 1/16 to 15/16. For x 30 and width
        // 50 the scale is 0.0175, so 30 lands on 0.0625 and 80 on 0.9375; anything further out
        // reaches the transparent border.
        m.Get(0, 0) = 0.875f / rect.width;
        m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    }
    if (rect.height > 0.0f)
    {
        m.Get(1, 1) = 0.875f / rect.height;
        m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    }
    m.Get(3, 3) = 1.0f;
    return m;
}

unsigned char GUIClipTexel(int x, int y)
{
    const bool border = x <= 0 || x >= 15 || y <= 0 || y >= 15;
    return border ? 0 : 255;
}

void SetGUIClipDevice(const GUIClipDevice& device)
{
    g_ClipDevice = device;
}

const GUIClipDevice& GetGUIClipDevice()
{
    return g_ClipDevice;
}

// The rectangle is in the clip's local coordinates, as Apply passes it. Without a callback the
// call does nothing.
void SetGUIClipRect(const Rectf& rect)
{
    if (g_ClipDevice.setClipMatrix != nullptr)
        g_ClipDevice.setClipMatrix(MakeGUIClipTextureMatrix(rect));
}
