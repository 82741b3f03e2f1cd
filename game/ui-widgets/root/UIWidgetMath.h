#pragma once
// Widgets measured and edited as rectangles in the transform hierarchy: the bounds of the
// widgets under an object (in world space or another transform's space), moving a rect by
// whole units, resizing a widget by one of its pivot handles, moving its four edges within
// size limits while keeping its rotation and pivot, and screen positions in local space.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIAnchoredRect;
struct UIWidget;

// A marker without behaviour: its object and everything below it stay out of the relative
// widget bounds (a decoration hanging outside a scroll view's content, say).
struct UIBoundsExclusion : MovraEngine::MovraBehaviour
{
};

// Which objects a bounds walk visits.
enum class BoundsWalk : int32_t
{
    IncludeInactive = 0,
    ActiveSelf = 1,
    ActiveInHierarchy = 2,
};

struct UIWidgetMath
{
    // Around the world corners of the enabled widgets under the transform among its active
    // children; a zero box at the transform's position when none, at the origin without one.
    static MovraEngine::Bounds WorldWidgetBounds(MovraEngine::Transform* transform);
    // In relativeTo's space, around the widgets and clipped panels under content (a clipped
    // panel gives its corners only; content's own panel never clips; excluded subtrees are
    // skipped). A zero box at the origin when either transform is absent or nothing was found.
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* relativeTo,
                                                    MovraEngine::Transform* content, int32_t mode,
                                                    bool includeChildren);
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* transform);
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* transform, int32_t mode);
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* transform, bool includeInactive);
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* relativeTo,
                                                    MovraEngine::Transform* content);
    static MovraEngine::Bounds RelativeWidgetBounds(MovraEngine::Transform* relativeTo,
                                                    MovraEngine::Transform* content, bool includeInactive);

    // Moves by whole units (halves up) and carries the anchor offsets of targeted sides along.
    static void MoveWidget(UIAnchoredRect* rect, float x, float y) { MoveRect(rect, x, y); }
    static void MoveRect(UIAnchoredRect* rect, float x, float y);

    // The centre pivot takes the requested size; the others the handle's movement in the
    // parent's axes. Default limits 2 x 2 to 100000 x 100000.
    static void ResizeWidget(UIWidget* widget, int32_t pivot, float x, float y);
    static void ResizeWidget(UIWidget* widget, int32_t pivot, float x, float y, int32_t minWidth,
                             int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
    // Edge movements in the widget's local axes; centred axes keep even sizes.
    static void AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top);
    static void AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top,
                             int32_t minWidth, int32_t minHeight);
    static void AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top,
                             int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);

    // Through the camera that renders the transform's layer; unchanged (with a warning)
    // when no camera does.
    static MovraEngine::Vector2 ScreenToLocal(MovraEngine::Vector2 screenPos, MovraEngine::Transform* transform);
    // The same in the space of the transform's parent (world space without one).
    static MovraEngine::Vector2 ScreenToParentLocal(MovraEngine::Vector2 screenPos,
                                                    MovraEngine::Transform* transform);
};

// Written before the layer number when no camera renders a transform's layer.
inline constexpr const char* kNoCameraForLayerWarning = "No camera renders the layer ";
} // namespace XUI
