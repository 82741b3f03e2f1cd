#pragma once
// The native side of the managed rect-transform utility: whether a screen point falls on a rect
// transform's rectangle, and the snapping of points and rectangles to whole screen pixels of a
// canvas.
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

namespace RectTransformUtility
{
bool RectangleContainsScreenPoint(const Vector2f& point, RectTransform* rectTransform, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
Vector3f GetAncestorSnapOffset(Transform* transform, Transform* stop, float scale);
// Distance from a point to the quad of four corners (x and y only); 0 inside or on an edge.
float PointToQuadDistance(const Vector2f& point, const Vector3f corners[4]);
// One canvas-local point snapped to whole pixels of scale s from the canvas origin.
Vector3f SnapPoint(const Vector3f& point, float scale, const Vector2f& origin);
} // namespace RectTransformUtility
} // namespace UI
