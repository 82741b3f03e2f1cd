#pragma once
// Small geometry on boxes, planes, rays, triangles and frusta shared by culling, renderers
// and the renderer scene. Planes keep a point p on their inner side when
// dot(normal, p) + distance >= 0; frustum planes face inwards.
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/AABB.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Divides normal and distance by the normal's length (left alone when it is 0).
    void Normalize();
};
static_assert(sizeof(Plane) == 16, "planes are packed four floats each");

// Corner k has +extent on x for bit 0, on y for bit 1, on z for bit 2.
void GetAABBCorners(const AABB& box, Vector3f out[8]);
void EncapsulateAABB(AABB& box, const Vector3f& point);
bool IsInsideAABB(const AABB& box, const Vector3f& point);
// The point clamped into the box; outSqrDistance is the squared length that was cut off.
Vector3f ClosestPointOnAABB(const Vector3f& point, const AABB& box, float& outSqrDistance);
// Touching boxes do not overlap here; they do in the inclusive form.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius);

// The box transformed by the matrix's affine part, as a box around the result.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

// False as soon as the box lies wholly outside one plane; true for count 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Tests plane i for every set bit i of the mask (bits 0 to 30); mask 0 is true.
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, unsigned mask);
// The smallest distance of the point outside any of the planes; 0 when inside all.
float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

bool IntersectRayPlane(const Vector3f& origin, const Vector3f& direction, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);
// Slab test: the entry (negative when the origin is inside) and exit distances.
bool IntersectRayAABBSlabs(const Vector3f& origin, const Vector3f& direction, const AABB& box, float& outEntry,
                           float& outExit);
bool IntersectRayTriangle(const Vector3f& origin, const Vector3f& direction, const Vector3f& a, const Vector3f& b,
                          const Vector3f& c, float& outT);

// The eight corners of the clip cube through the inverse view-projection: the near face
// (-1,-1), (+1,-1), (+1,+1), (-1,+1), then the far face in the same order.
void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f out[8]);
void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8]);

// The six planes of a view-projection matrix: left, right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane out[6]);
