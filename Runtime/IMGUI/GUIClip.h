#pragma once
// The immediate-mode GUI's clip stack with the GUI matrix. Each clip has a visible
// rectangle and a local coordinate system; entering a clip rewrites the current event's
// pointer into local coordinates and decides whether the pointer is inside. In a repaint
// the graphics device is set up so that local drawing lands on the right pixels and a
// 16 x 16 clip texture cuts away what lies outside (no scissor).
#include <vector>

#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"

struct GUIClip
{
    Rectf visible;      // what survives clipping by the parent, unscrolled absolute coordinates
    Rectf rect;         // as requested, in the parent's local coordinates
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

// What a repaint sets on the device for the top clip: viewport, the orthographic
// projection bounds and the world matrix to load with them, and the clip rectangle in
// local coordinates.
struct GUIClipDeviceSetup
{
    Rectf viewport;
    Matrix4x4f world;
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    Rectf clipRect;
};

class GUIClipState
{
public:
    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    void Push(InputEvent& event, const Rectf& rect, const Vector2f& renderOffset, bool resetOffset, float scrollX,
        float scrollY);
    void Pop(InputEvent& event);
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    // Empties the stack, after GUI code raised.
    void Reset();

    Vector2f ToLocal(const Vector2f& absolute) const;

    int GetCount() const { return static_cast<int>(m_Stack.size()); }
    const GUIClip* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    const Rectf& GetVisibleArea() const { return m_VisibleArea; }
    bool IsPointerInside() const { return m_PointerInside; }
    Vector2f GetAbsolutePointer() const { return m_AbsolutePointer; }

private:
    void Apply(InputEvent& event);

    std::vector<GUIClip> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsolutePointer;
    Vector2f m_AbsolutePreviousPointer;
    Rectf m_VisibleArea;
    bool m_PointerInside = false;
};

// The clip-texture matrix that maps the local rectangle onto texels 1 to 14 of the clip
// texture. An empty rectangle (width or height <= 0) maps everything onto the
// transparent border: scale 0 and translation 0 on that axis.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);

// The clip texture's texel (x, y), 0..15: opaque inside, transparent on the border.
unsigned char GUIClipTexel(int x, int y);

// The device set-up of a repaint for clip `clip` under `matrix` on a target of the
// given size.
GUIClipDeviceSetup ComputeGUIClipDeviceSetup(const Matrix4x4f& matrix, const GUIClip& clip, const Rectf& visibleArea,
    int targetWidth, int targetHeight);

// The graphics layer installs these: the size of the active target, the device set-up
// of a repaint, and the clip rectangle writer. Without them repaints only do the maths.
struct GUIClipDevice
{
    void (*getTargetSize)(int& width, int& height) = nullptr;
    void (*applySetup)(const GUIClipDeviceSetup& setup) = nullptr;
    void (*setClipMatrix)(const Matrix4x4f& clipTextureMatrix) = nullptr;
    // A pass begins and ends (its draws may be held back until it ends).
    void (*beginPass)() = nullptr;
    void (*endPass)() = nullptr;
};
void SetGUIClipDevice(const GUIClipDevice& device);
const GUIClipDevice& GetGUIClipDevice();

// Writes the device's clip matrix for a local rectangle.
void SetGUIClipRect(const Rectf& rect);
