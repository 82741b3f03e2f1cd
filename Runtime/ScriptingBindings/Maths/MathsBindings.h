#pragma once
// Native bodies of the maths internal calls (vector and quaternion interpolation,
// rotations, Euler conversion, matrix inverse, transpose and projections, the box
// tests and the colour-space conversions). Plain values in and out, no engine objects.
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"

// Supplies the bodies to the internal-call registry and to the run time's table, so
// they are found whether this runs before or after RegisterAllInternalCalls.
void RegisterMathsBindings();

namespace MathsBindings
{
// A box as centre and half size, the layout of the managed Bounds.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;
};
static_assert(sizeof(AABB) == 24, "AABB is six packed floats");

// Origin and direction, the layout of the managed Ray.
struct Ray
{
    Vector3f m_Origin;
    Vector3f m_Direction;
};
static_assert(sizeof(Ray) == 24, "Ray is six packed floats");

// On every axis centre - extent <= p <= centre + extent.
bool ContainsPoint(const AABB& box, const Vector3f& p);
// Squared distance from p to the box, 0 inside.
float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box);
// Slab test; on a hit the entry distance (negative when the origin is inside).
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outEntry);

// The bodies, callable directly (benchmarks compare against them).
Vector3f Vector3_Slerp(const Vector3f* from, const Vector3f* to, float t);
Quaternionf Quaternion_AngleAxis(float angle, const Vector3f* axis);
Quaternionf Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to);
Quaternionf Quaternion_LookRotation(const Vector3f* forward, const Vector3f* up);
Quaternionf Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t);
Quaternionf Quaternion_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t);
Quaternionf Quaternion_Lerp(const Quaternionf* a, const Quaternionf* b, float t);
Quaternionf Quaternion_Inverse(const Quaternionf* q);
Vector3f Quaternion_ToEulerRad(const Quaternionf* q);
Quaternionf Quaternion_FromEulerRad(const Vector3f* euler);
Matrix4x4f Matrix4x4_Inverse(const Matrix4x4f* m);
Matrix4x4f Matrix4x4_Transpose(const Matrix4x4f* m);
bool Matrix4x4_Invert(const Matrix4x4f* in, Matrix4x4f* out);
bool Matrix4x4_get_isIdentity(const Matrix4x4f* self);
Matrix4x4f Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale);
Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar);
bool Bounds_Contains(const AABB* box, const Vector3f* point);
float Bounds_SqrDistance(const AABB* box, const Vector3f* point);
bool Bounds_IntersectRay(const Ray* ray, const AABB* box, float* distance);
float Mathf_GammaToLinearSpace(float value);
float Mathf_LinearToGammaSpace(float value);
} // namespace MathsBindings
