/*
 * Computes overlap, clipping and bounding results for boxes, planes, rays, triangles and frusta,
 * keeping no state between calls. Box transforms meet in BoxAroundRotated, except the slow one,
 * which walks the eight corners. For culling, ExtractProjectionPlanes turns a view-projection
 * matrix into six inward planes, which IntersectAABBPlanes and its frustum and masked forms then
 * test. GetFrustumCorners goes the other way, from an inverse matrix to points that
 * GetFrustumSliceCorners can cut into depth ranges. Ray results count in multiples of the
 * direction vector, so they are distances only when it has unit length.
 */
#include "Runtime/Camera/BoundingVolumes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Maths/Matrix3x3.h"

namespace BoundingVolumesUnit
{
// Row 3 is ignored and nothing is divided by w, so the matrix must be affine; a projection needs
// the division that GetFrustumCorners does.
Vector3f MultiplyPointAffine(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// The new half extent on an axis sums the absolute contributions of the three old ones, which
// gives the tightest axis-aligned box around the turned one. Turned 90 degrees about z, extent (1,
// 2, 0) becomes (2, 1, 0). The centre must already be transformed by the caller.
AABB BoxAroundRotated(const AABB& box, const Matrix3x3f& r, const Vector3f& center)
{
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(box.m_Extent.x * r.Get(i, 0)) + std::fabs(box.m_Extent.y * r.Get(i, 1)) +
                    std::fabs(box.m_Extent.z * r.Get(i, 2));
    return AABB(center, extent);
}

// Adding or subtracting a row turns a clip condition such as -w <= x or x <= w into an inward
// plane. Normalizing afterwards makes plane distances true lengths.
Plane PlaneFromRow(const Matrix4x4f& m, int row, float sign)
{
    Plane plane(Vector3f(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                         m.Get(3, 2) + sign * m.Get(row, 2)),
                m.Get(3, 3) + sign * m.Get(row, 3));
    plane.Normalize();
    return plane;
}
} // namespace BoundingVolumesUnit

void Plane::Normalize()
{
    const float length = Magnitude(normal);
    if (length == 0.0f)
        return;
    normal /= length;
    distance /= length;
}

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    // The low three bits of k pick the signs: k = 5 has bits 0 and 2 set and gives +x, -y, +z.
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3f(box.m_Center.x + ((k & 1) ? box.m_Extent.x : -box.m_Extent.x),
                          box.m_Center.y + ((k & 2) ? box.m_Extent.y : -box.m_Extent.y),
                          box.m_Center.z + ((k & 4) ? box.m_Extent.z : -box.m_Extent.z));
}

void EncapsulateAABB(AABB& box, const Vector3f& point)
{
    Vector3f lo = box.m_Center - box.m_Extent;
    Vector3f hi = box.m_Center + box.m_Extent;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::min(lo[i], point[i]);
        hi[i] = std::max(hi[i], point[i]);
    }
    // With centre 0, extent 1 and a point at 3 on one axis, lo is -1 and hi is 3, so the centre
    // moves to 1 and the extent grows to 2.
    box.m_Center = (lo + hi) * 0.5f;
    box.m_Extent = (hi - lo) * 0.5f;
}

bool IsInsideAABB(const AABB& box, const Vector3f& point)
{
    // Points exactly on a face count as inside.
    for (int i = 0; i < 3; ++i)
        if (point[i] < box.m_Center[i] - box.m_Extent[i] || point[i] > box.m_Center[i] + box.m_Extent[i])
            return false;
    return true;
}

Vector3f ClosestPointOnAABB(const Vector3f& point, const AABB& box, float& outSqrDistance)
{
    Vector3f d = point - box.m_Center;
    float sqr = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] < -box.m_Extent[i])
        {
            const float cut = d[i] + box.m_Extent[i];
            sqr += cut * cut;
            d[i] = -box.m_Extent[i];
        }
        else if (d[i] > box.m_Extent[i])
        {
            const float cut = d[i] - box.m_Extent[i];
            sqr += cut * cut;
            d[i] = box.m_Extent[i];
        }
    }
    outSqrDistance = sqr;
    // A point that needed no cut is returned as it came, which avoids rounding from subtracting
    // and adding the centre. For a box at 0 with extent 1, point (3, 0, 0) is cut by 2: the
    // squared distance is 4 and the result (1, 0, 0).
    return sqr == 0.0f ? point : box.m_Center + d;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // The negated comparison also reports no overlap when a coordinate is NaN. Since it is strict,
    // a box of zero extent does not overlap itself.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius)
{
    float sqr = 0.0f;
    ClosestPointOnAABB(center, box, sqr);
    // Strict as well: a sphere that just touches the box misses it, and radius 0 misses even from
    // inside.
    return sqr < radius * radius;
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    Matrix3x3f r;
    r.FromMatrix4x4(m);
    return BoundingVolumesUnit::BoxAroundRotated(box, r, BoundingVolumesUnit::MultiplyPointAffine(m, box.m_Center));
}

AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The bounds start inverted, so the first corner sets both of them.
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = BoundingVolumesUnit::MultiplyPointAffine(m, corner);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    rotation.ToMatrix3x3(r);
    return BoundingVolumesUnit::BoxAroundRotated(box, r, r.MultiplyVector3(box.m_Center) + position);
}

AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    // The conjugate equals the inverse only for a unit quaternion, so the rotation must be
    // normalized. The position is subtracted before rotating, which undoes the forward order of
    // rotate, then move.
    Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w).ToMatrix3x3(r);
    return BoundingVolumesUnit::BoxAroundRotated(box, r, r.MultiplyVector3(box.m_Center - position));
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        // Reach is the box's half size measured along the normal. With normal (1, 0, 0), distance
        // 0 and extent 2, a centre at -3 gives -1 and is rejected, while a centre at -1 passes. A
        // box outside a frustum near an edge can still pass, because no single plane has it wholly
        // outside.
        const float reach = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
        if (p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.distance + reach < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, unsigned mask)
{
    // Bit 31 is dropped so that the shift stays in range. The loop stops beyond the highest set
    // bit: mask 5 tests planes 0 and 2 and reads no plane after them.
    mask &= 0x7fffffffu;
    for (int i = 0; i < 31 && (1u << i) <= mask; ++i)
        if ((mask & (1u << i)) != 0 && !IntersectAABBPlanes(box, planes + i, 1))
            return false;
    return true;
}

float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    float closest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        // The flag lets the first negative distance in, since none is greater than the initial 0.
        // Distances -3, -1 and 2 give a result of 1.
        if (d < 0.0f && (!outside || d > closest))
        {
            closest = d;
            outside = true;
        }
    }
    return outside ? -closest : 0.0f;
}

bool IntersectRayPlane(const Vector3f& origin, const Vector3f& direction, const Plane& plane, float& outT)
{
    const float denominator = Dot(plane.normal, direction);
    if (std::fabs(denominator) < 0.000001f)
        return false;
    // A plane behind the origin still writes outT, but returns false; a nearly parallel ray leaves
    // it untouched.
    outT = (-Dot(plane.normal, origin) - plane.distance) / denominator;
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    const float m = Dot(ab, plane.normal);
    if (std::fabs(m) < 0.000001f)
        return false;
    const float t = (-Dot(a, plane.normal) - plane.distance) / m;
    // Both segment ends count as hits, and outPoint is written only on a hit.
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

bool IntersectRayAABBSlabs(const Vector3f& origin, const Vector3f& direction, const AABB& box, float& outEntry,
                           float& outExit)
{
    const Vector3f d = box.m_Center - origin;
    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinite inverse. With the origin between the faces, the slab
        // spans minus to plus infinity and does not limit the ray; outside them, both values are
        // the same infinity, which fails against a finite exit or the test for exit below 0.
        const float inv = 1.0f / direction[i];
        float t1 = inv * (d[i] + box.m_Extent[i]);
        float t2 = inv * (d[i] - box.m_Extent[i]);
        if (t1 > t2)
            std::swap(t1, t2);
        // A NaN from a zero direction with the origin on a slab face keeps the slab open.
        if (t1 > entry)
            entry = t1;
        if (t2 < exit)
            exit = t2;
        if (entry > exit || exit < 0.0f)
            return false;
    }
    outEntry = entry;
    outExit = exit;
    return true;
}

bool IntersectRayTriangle(const Vector3f& origin, const Vector3f& direction, const Vector3f& a, const Vector3f& b,
                          const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(direction, e2);
    // The determinant nears 0 when the ray runs parallel to the triangle or the triangle has no
    // area. Taking its absolute value accepts hits from both sides; u and v below are the hit's
    // weights for b and c.
    const float det = Dot(e1, p);
    if (std::fabs(det) < 0.000001f)
        return false;
    const Vector3f t = origin - a;
    const float u = Dot(t, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, e1);
    const float v = Dot(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = Dot(e2, q) / det;
    if (distance < 0.0f)
        return false;
    outT = distance;
    return true;
}

void GetFrustumCorners(const Matrix4x4f& m, Vector3f out[8])
{
    static const float kXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 8; ++k)
    {
        // The low two bits walk the same four corners for both faces, so corners k and k + 4 lie
        // on one frustum edge, as slicing requires.
        const float x = kXY[k & 3][0];
        const float y = kXY[k & 3][1];
        const float z = k < 4 ? -1.0f : 1.0f;
        const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3);
        if (std::fabs(w) > 1e-7f)
            out[k] = Vector3f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3),
                              m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3),
                              m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3)) /
                     w;
        else
            out[k] = Vector3f(0.0f, 0.0f, 0.0f);
    }
}

void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    // The local array allows out to be the same array as corners. Fractions run from 0 at the near
    // face to 1 at the far one: between depths 1 and 101, a = 0.25 gives 26.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        result[i + 4] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = result[i];
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane out[6])
{
    out[0] = BoundingVolumesUnit::PlaneFromRow(m, 0, 1.0f);
    out[1] = BoundingVolumesUnit::PlaneFromRow(m, 0, -1.0f);
    out[2] = BoundingVolumesUnit::PlaneFromRow(m, 1, 1.0f);
    out[3] = BoundingVolumesUnit::PlaneFromRow(m, 1, -1.0f);
    out[4] = BoundingVolumesUnit::PlaneFromRow(m, 2, 1.0f);
    out[5] = BoundingVolumesUnit::PlaneFromRow(m, 2, -1.0f);
}
