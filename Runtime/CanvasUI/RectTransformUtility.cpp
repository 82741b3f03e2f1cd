/*
 * Answers two kinds of question about canvas rectangles: whether a screen point hits one, and
 * where a point or rectangle lands once aligned to the canvas pixel grid. The hit test takes the
 * rectangle's corners to world space and then uses either a flat distance or a camera ray. Pixel
 * adjustment builds a SnapSpace, adds the rounding shifts of the ancestors, rounds in canvas space
 * and maps the result back. When no SnapSpace can be made, the input geometry is returned
 * unsnapped.
 */
#include "Runtime/CanvasUI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Maths/Matrix4x4.h"

namespace UI
{
namespace RectTransformUtility
{
namespace
{
// Works in x and y alone. The projection factor t is clamped to the ends, and a zero-length
// segment is treated as its start point. For p (3, 4) and a segment from (0, 0) to (10, 0), t is
// 0.3 and the distance 4.
float SegmentDistance(const Vector2f& p, const Vector3f& a3, const Vector3f& b3)
{
    const float ax = a3.x, ay = a3.y, bx = b3.x, by = b3.y;
    const float dx = bx - ax, dy = by - ay;
    const float lengthSq = dx * dx + dy * dy;
    float cx = ax, cy = ay;
    if (lengthSq > 0.0f)
    {
        const float t = ((p.x - ax) * dx + (p.y - ay) * dy) / lengthSq;
        if (t > 1.0f)
        {
            cx = bx;
            cy = by;
        }
        else if (t >= 0.0f)
        {
            cx = ax + t * dx;
            cy = ay + t * dy;
        }
    }
    return std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
}

// Perspective transform; (0, 0, 0) when w is (nearly) zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// Maps between an item's local space and the canvas rectangle's local space, with the grid origin
// and scale used for rounding.
struct SnapSpace
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector2f origin;
    float scale = 1.0f;
    RectTransform* canvasRect = nullptr;
};

bool MakeSnapSpace(Transform* transform, Canvas* canvas, SnapSpace& space)
{
    // False tells the callers to leave their input as it is.
    if (canvas == nullptr || transform == nullptr || canvas->GetRenderMode() == kWorldSpace)
        return false;
    space.scale = canvas->GetScaleFactor();
    space.canvasRect = canvas->GetRectTransform();
    // SnapPoint and GetAncestorSnapOffset divide by the scale, so zero must not get past here.
    if (space.scale == 0.0f || space.canvasRect == nullptr)
        return false;
    // The product takes an item-local point to world space, then into the canvas.
    space.toCanvas = space.canvasRect->GetWorldToLocalMatrix();
    space.toCanvas.Multiply(transform->GetLocalToWorldMatrix());
    space.toCanvas.Invert(space.fromCanvas);
    const Rectf& r = space.canvasRect->GetRect();
    space.origin = Vector2f(r.x, r.y);
    return true;
}

Vector3f SnapThrough(const SnapSpace& space, const Vector3f& local)
{
    const Vector3f q = SnapPoint(ProjectPoint(space.toCanvas, local), space.scale, space.origin);
    return ProjectPoint(space.fromCanvas, q);
}
} // namespace

float PointToQuadDistance(const Vector2f& p, const Vector3f c[4])
{
    bool inside = false;
    const int edges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (const auto& e : edges)
    {
        const Vector3f& a = c[e[0]];
        const Vector3f& b = c[e[1]];
        // Even-odd test: a crossing to the right of the point flips the state. The y comparison
        // rejects horizontal edges, which keeps the division away from zero. Corners must follow
        // the outline in order. In a square from 0 to 10, (5, 5) crosses just the right edge and
        // is inside; (13, 5) crosses none and gets distance 3.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    float best = SegmentDistance(p, c[0], c[1]);
    best = std::min(best, SegmentDistance(p, c[1], c[2]));
    best = std::min(best, SegmentDistance(p, c[2], c[3]));
    best = std::min(best, SegmentDistance(p, c[3], c[0]));
    return best;
}

bool RectangleContainsScreenPoint(const Vector2f& point, RectTransform* rt, Camera* camera)
{
    // No rectangle means no restriction, so the point counts as contained.
    if (rt == nullptr)
        return true;
    const Rectf r = rt->GetRect();
    Vector3f corners[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                           Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    for (Vector3f& c : corners)
        c = rt->TransformPointFrom(c);
    // Without a camera, world x and y are compared directly with the screen point.
    if (camera == nullptr)
        return PointToQuadDistance(point, corners) == 0.0f;
    Vector3f origin, direction;
    camera->ScreenPointToRay(Vector3f(point.x, point.y, 0), origin, direction);
    float t = 0.0f;
    // The quad is split along the diagonal from corner 0 to corner 2; hitting either half is
    // enough.
    return IntersectRayTriangle(origin, direction, corners[0], corners[1], corners[2], t) ||
           IntersectRayTriangle(origin, direction, corners[0], corners[2], corners[3], t);
}

Vector3f GetAncestorSnapOffset(Transform* transform, Transform* stop, float s)
{
    Vector3f sum(0, 0, 0);
    // Starts at the parent, so the item's own position is not counted. If stop is not an ancestor,
    // the walk runs up to the root.
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr && t != stop;
         t = t->GetParent())
    {
        const Vector3f& p = t->GetLocalPosition();
        // Adding 0.4999 sends exact halves down: 2.5 becomes 2. With s 2, a position of 1.3 is 2.6
        // pixels, rounds to 3 and adds 0.4, which is 0.2 after the final division.
        sum.x += std::floor(p.x * s + 0.4999f) - p.x * s;
        sum.y += std::floor(p.y * s + 0.4999f) - p.y * s;
    }
    return Vector3f(sum.x / s, sum.y / s, 0);
}

Vector3f SnapPoint(const Vector3f& q, float s, const Vector2f& origin)
{
    // The scaled result lies a whole number away from origin. With s 2 and origin 0, 1.3 becomes
    // floor(2.6 + 0.5) / 2 = 1.5.
    return Vector3f((origin.x + std::floor(s * q.x - origin.x + 0.5f)) / s,
                    (origin.y + std::floor(s * q.y - origin.y + 0.5f)) / s, q.z);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    SnapSpace space;
    if (!MakeSnapSpace(transform, canvas, space))
        return point;
    const Vector3f o = GetAncestorSnapOffset(transform, space.canvasRect, space.scale);
    const Vector3f r = SnapThrough(space, Vector3f(point.x + o.x, point.y + o.y, o.z));
    return Vector2f(r.x, r.y);
}

Rectf PixelAdjustRect(RectTransform* rt, Canvas* canvas)
{
    if (rt == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rt->GetRect();
    SnapSpace space;
    if (!MakeSnapSpace(rt, canvas, space))
        return r;
    const Vector3f o = GetAncestorSnapOffset(rt, space.canvasRect, space.scale);
    // Edge midpoints are snapped separately and the size is taken from their difference, so both
    // sides land on the grid. With scale 1, origin 0 and no other offsets, x 0.3 and width 10.4
    // give edges 0 and 11, hence width 11, not 10.
    const Vector3f left = SnapThrough(space, Vector3f(r.x + o.x, r.y + r.height * 0.5f + o.y, o.z));
    const Vector3f bottom = SnapThrough(space, Vector3f(r.x + r.width * 0.5f + o.x, r.y + o.y, o.z));
    const Vector3f right = SnapThrough(space, Vector3f(r.x + r.width + o.x, r.y + r.height * 0.5f + o.y, o.z));
    const Vector3f top = SnapThrough(space, Vector3f(r.x + r.width * 0.5f + o.x, r.y + r.height + o.y, o.z));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace RectTransformUtility
} // namespace UI
