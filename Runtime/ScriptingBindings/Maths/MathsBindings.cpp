#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"

#include <cmath>
#include <limits>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "base/Logging.h"

namespace MathsBindings
{
namespace
{
// t limited to 0..1; a NaN t stays NaN.
inline float Clamp01(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}
} // namespace

bool ContainsPoint(const AABB& box, const Vector3f& p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(box.m_Center[i] - box.m_Extent[i] <= p[i]) || !(p[i] <= box.m_Center[i] + box.m_Extent[i]))
            return false;
    }
    return true;
}

float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = p[i] - box.m_Center[i];
        if (d < -box.m_Extent[i])
        {
            float cut = d + box.m_Extent[i];
            sum += cut * cut;
        }
        else if (d > box.m_Extent[i])
        {
            float cut = d - box.m_Extent[i];
            sum += cut * cut;
        }
    }
    return sum;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outEntry)
{
    Vector3f d = box.m_Center - ray.m_Origin;
    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        float inv = 1.0f / ray.m_Direction[i];
        float t1 = inv * (d[i] + box.m_Extent[i]);
        float t2 = inv * (d[i] - box.m_Extent[i]);
        float nearT = t1 < t2 ? t1 : t2;
        float farT = t1 < t2 ? t2 : t1;
        if (nearT > entry)
            entry = nearT;
        if (farT < exit)
            exit = farT;
        if (entry > exit || exit < 0.0f)
            return false;
    }
    if (outEntry != nullptr)
        *outEntry = entry;
    return true;
}

Vector3f Vector3_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    return Vector3Impl::Slerp(*from, *to, Clamp01(t));
}

Quaternionf Quaternion_AngleAxis(float angle, const Vector3f* axis)
{
    float n = Magnitude(*axis);
    if (!(n > 0.000001f))
        return Quaternionf::Identity();
    // Half the angle in radians, in this order in single precision.
    float h = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    float s = std::sin(h);
    return Quaternionf(axis->x * s / n, axis->y * s / n, axis->z * s / n, std::cos(h));
}

Quaternionf Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return QuaternionImpl::FromToRotation(*from, *to);
}

Quaternionf Quaternion_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf q = Quaternionf::Identity();
    if (Quaternionf::LookRotation(*forward, *up, q))
        return q;
    // Degenerate up: turn the z axis onto the forward direction alone.
    float length = Magnitude(*forward);
    if (length > 0.00001f)
    {
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
        return m.ToQuaternion();
    }
    LogString("Look rotation viewing vector is zero");
    return Quaternionf::Identity();
}

Quaternionf Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Quaternionf::Slerp(*a, *b, Clamp01(t));
}

Quaternionf Quaternion_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Quaternionf::Slerp(*a, *b, t);
}

Quaternionf Quaternion_Lerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    t = Clamp01(t);
    Quaternionf target = *b;
    if (Dot(*a, *b) < 0.0f)
        target = Quaternionf(-b->x, -b->y, -b->z, -b->w);
    Quaternionf r(a->x + t * (target.x - a->x), a->y + t * (target.y - a->y), a->z + t * (target.z - a->z),
                  a->w + t * (target.w - a->w));
    float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

Quaternionf Quaternion_Inverse(const Quaternionf* q)
{
    return Quaternionf(-q->x, -q->y, -q->z, q->w);
}

Vector3f Quaternion_ToEulerRad(const Quaternionf* q)
{
    float length = Magnitude(*q);
    Quaternionf unit = length < 0.00001f ? Quaternionf::Identity() : *q / length;
    return unit.ToEuler();
}

Quaternionf Quaternion_FromEulerRad(const Vector3f* euler)
{
    return Quaternionf::FromEulerRad(*euler);
}

Matrix4x4f Matrix4x4_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f copy = *m;
    Matrix4x4f result;
    copy.Invert(result);
    return result;
}

Matrix4x4f Matrix4x4_Transpose(const Matrix4x4f* m)
{
    Matrix4x4f copy = *m;
    copy.Transpose();
    return copy;
}

bool Matrix4x4_Invert(const Matrix4x4f* in, Matrix4x4f* out)
{
    Matrix4x4f copy = *in;
    return copy.Invert(*out);
}

bool Matrix4x4_get_isIdentity(const Matrix4x4f* self)
{
    return Matrix4x4Impl::get_isIdentity(*self, 0.00001f);
}

Matrix4x4f Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    Matrix4x4f m;
    m.SetTRS(*position, *rotation, *scale);
    return m;
}

Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetOrthoLike(left, right, bottom, top, zNear, zFar);
    return m;
}

Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);
    return m;
}

bool Bounds_Contains(const AABB* box, const Vector3f* point)
{
    return ContainsPoint(*box, *point);
}

float Bounds_SqrDistance(const AABB* box, const Vector3f* point)
{
    return CalculateSqrDistancePointAABB(*point, *box);
}

bool Bounds_IntersectRay(const Ray* ray, const AABB* box, float* distance)
{
    // A miss reports 0, so the out argument is never left unwritten.
    float entry = 0.0f;
    bool hit = IntersectRayAABB(*ray, *box, &entry);
    *distance = hit ? entry : 0.0f;
    return hit;
}

float Mathf_GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

float Mathf_LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    float a = std::pow(value, 0.41666f);
    if (value <= 1.0f)
        return 1.055f * a - 0.055f;
    return a;
}
} // namespace MathsBindings

namespace
{
struct Entry
{
    const char* name;
    tressel::InternalCall body;
};
} // namespace

void RegisterMathsBindings()
{
    using namespace MathsBindings;
    const Entry entries[] = {
        {"MovraEngine.Vector3::INTERNAL_CALL_Slerp", tressel::InternalCallOf<&Vector3_Slerp>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_AngleAxis", tressel::InternalCallOf<&Quaternion_AngleAxis>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_FromToRotation", tressel::InternalCallOf<&Quaternion_FromToRotation>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_LookRotation", tressel::InternalCallOf<&Quaternion_LookRotation>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_Slerp", tressel::InternalCallOf<&Quaternion_Slerp>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", tressel::InternalCallOf<&Quaternion_UnclampedSlerp>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_Lerp", tressel::InternalCallOf<&Quaternion_Lerp>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_Inverse", tressel::InternalCallOf<&Quaternion_Inverse>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", tressel::InternalCallOf<&Quaternion_ToEulerRad>()},
        {"MovraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", tressel::InternalCallOf<&Quaternion_FromEulerRad>()},
        {"MovraEngine.Matrix4x4::INTERNAL_CALL_Inverse", tressel::InternalCallOf<&Matrix4x4_Inverse>()},
        {"MovraEngine.Matrix4x4::INTERNAL_CALL_Transpose", tressel::InternalCallOf<&Matrix4x4_Transpose>()},
        {"MovraEngine.Matrix4x4::INTERNAL_CALL_Invert", tressel::InternalCallOf<&Matrix4x4_Invert>()},
        {"MovraEngine.Matrix4x4::get_isIdentity", tressel::InternalCallOf<&Matrix4x4_get_isIdentity>()},
        {"MovraEngine.Matrix4x4::INTERNAL_CALL_TRS", tressel::InternalCallOf<&Matrix4x4_TRS>()},
        {"MovraEngine.Matrix4x4::Ortho", tressel::InternalCallOf<&Matrix4x4_Ortho>()},
        {"MovraEngine.Matrix4x4::Perspective", tressel::InternalCallOf<&Matrix4x4_Perspective>()},
        {"MovraEngine.Bounds::INTERNAL_CALL_Internal_Contains", tressel::InternalCallOf<&Bounds_Contains>()},
        {"MovraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", tressel::InternalCallOf<&Bounds_SqrDistance>()},
        {"MovraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", tressel::InternalCallOf<&Bounds_IntersectRay>()},
        {"MovraEngine.Mathf::GammaToLinearSpace", tressel::InternalCallOf<&Mathf_GammaToLinearSpace>()},
        {"MovraEngine.Mathf::LinearToGammaSpace", tressel::InternalCallOf<&Mathf_LinearToGammaSpace>()},
    };
    for (const Entry& entry : entries)
    {
        InternalCallBody supplied(entry.name, entry.body);
        ScriptApi::AddInternalCall(entry.name, entry.body);
    }
}
