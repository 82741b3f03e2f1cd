#pragma once
// MovraEngine.RectTransform and MovraEngine.RectTransformUtility: the canvas item's transform
// with its corner, edge and size conveniences and the static driven-properties event the
// engine raises; screen-point tests, pixel snapping and layout flips. Properties and the
// native tests end in internal calls; the rest is computed here.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
struct Camera;
struct Canvas;

struct RectTransform : Transform
{
    enum class ParentEdge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class LayoutAxis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    struct ReapplyDrivenProperties : tressel::MulticastDelegate
    {
        void Invoke(RectTransform* driven);
    };

    static ReapplyDrivenProperties* reapplyDrivenProperties;

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    // Raised by the engine when the rect transform's driven values must be applied again.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    // Corners in the order lower-left, upper-left, upper-right, lower-right; a null or short
    // array logs an error and is left alone.
    void FillLocalCorners(tressel::ArrayOf<Vector3>* corners);
    void FillWorldCorners(tressel::ArrayOf<Vector3>* corners);
    void PlaceAtParentEdge(int32_t edge, float inset, float size);
    void SetSizeWithCurrentAnchors(int32_t axis, float size);
    // The parent's rectangle size when the parent is a live rect transform, else zero.
    Vector2 ParentRectSize();
};

struct RectTransformUtility : tressel::Object
{
    static tressel::ArrayOf<Vector3>* s_Corners;
    static void StaticConstruct();

    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static void PixelAdjustPointInto(Vector2 point, Transform* elementTransform, Canvas* canvas, Vector2& output);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    static Ray ScreenPointToRay(Camera* camera, Vector2 screenPos);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector2& localPoint);
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 SwapXY(Vector2 v) { return Vector2(v.y, v.x); }
};
} // namespace MovraEngine
