#pragma once
// A handle that resizes a resizeTarget widget while it is dragged: the edges on the pivot's side
// follow the finger on the widget's plane, within size limits. Every step is computed from
// the state at the drag's start.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIWidget;

struct UIDragResize : MovraEngine::MovraBehaviour
{
    UIWidget* resizeTarget;
    int32_t pivot;
    int32_t minWidth;
    int32_t minHeight;
    int32_t maxWidth;
    int32_t maxHeight;
    MovraEngine::Plane mPlane;
    MovraEngine::Vector3 mRayPos;
    MovraEngine::Vector3 mLocalPos;
    int32_t mWidth;
    int32_t mHeight;
    bool mDragging;

    void Ctor();
    void OnDragStart();
    void OnDrag(MovraEngine::Vector2 delta);
    void OnDragEnd() { mDragging = false; }
};

namespace detail
{
void LinkUIDragResize();
}
} // namespace XUI
