// A node's rotation as three values, one per anatomical axis, each scaled so that the
// joint's limits read -1 and +1: the rotation between the node's two reference frames is
// split by the axes type (swing after twist, twist after swing, Euler angles or plain
// half-angle tangents) and the angles are mapped through the limits.
#include <cmath>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"

namespace Kelvo
{
namespace
{
constexpr float kAxesSingularity = 0.49999899f;
constexpr float kAxesHalfPi = 1.5707964f;
constexpr float kAxesZeroW = 1e-6f;

// Angle to value. A limit of the wrong sign passes the angle through; a zero limit pins it.
float AxesForwardLimit(float angle, float minimum, float maximum)
{
    if (angle < 0.0f)
        return minimum < 0.0f ? angle / -minimum : (minimum > 0.0f ? angle : 0.0f);
    return maximum > 0.0f ? angle / maximum : (maximum < 0.0f ? angle : 0.0f);
}

float AxesInverseLimit(float value, float minimum, float maximum)
{
    if (value < 0.0f)
        return minimum < 0.0f ? value * -minimum : (minimum > 0.0f ? value : 0.0f);
    return maximum > 0.0f ? value * maximum : (maximum < 0.0f ? value : 0.0f);
}

// Only the sign bit of a sign component counts, so -0 reads as -1.
float AxesSignFactor(float sign) { return std::signbit(sign) ? -1.0f : 1.0f; }

float AxesSafeW(float w) { return w == 0.0f ? kAxesZeroW : w; }

float4 TangentsOf(const float4& q)
{
    const float inverse = Reciprocal({AxesSafeW(q.w), 0, 0, 0}).x;
    return {q.x * inverse, q.y * inverse, q.z * inverse, 0.0f};
}
} // namespace

float TanHalf(float a)
{
    const float s = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // Adding and taking away pi/2 rounds the half angle to the float spacing near pi/2.
    float h = s * ((std::fabs(a) * 0.5f + kAxesHalfPi) - kAxesHalfPi);
    // Compares rather than fmax/fmin (library calls without fast maths); a NaN still
    // lands on the lower bound as it would there.
    h = h > -1.5707954f ? h : -1.5707954f;
    h = h < 1.5707973f ? h : 1.5707973f;
    const float h2 = h * h;
    return (h + h2 * h * -0.0957823f) / (1.0f + h2 * (h2 * 0.009709937f + -0.4291162f));
}

float4 Skeleton::GetNodeAxesValues(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4 q = pose.m_X.Get()[node].q;
    const int32_t a = skeleton.m_Node.Get()[node].m_AxesId;
    if (a == -1)
        return TangentsOf(q);
    const Axes& axes = skeleton.m_AxesArray.Get()[a];
    const float4 X = Normalize(QuatMul(QuatMul(QuatConj(axes.m_PreQ), q), axes.m_PostQ));
    float angle[3];
    if (axes.m_Type == AxesTypeEuler)
    {
        const float d = X.x * X.z - X.y * X.w;
        if (d >= kAxesSingularity)
        {
            angle[0] = std::atan2(X.x * X.w - X.y * X.z, -X.x * X.z - X.y * X.w);
            angle[1] = -kAxesHalfPi;
            angle[2] = 0.0f;
        }
        else if (d <= -kAxesSingularity)
        {
            angle[0] = std::atan2(X.x * X.y - X.z * X.w, X.x * X.z + X.y * X.w);
            angle[1] = kAxesHalfPi;
            angle[2] = 0.0f;
        }
        else
        {
            angle[0] = std::atan2(X.y * X.z + X.w * X.x, 0.5f - (X.x * X.x + X.y * X.y));
            angle[1] = static_cast<float>(-std::asin(2.0 * static_cast<double>(d)));
            angle[2] = std::atan2(X.x * X.y + X.w * X.z, 0.5f - (X.y * X.y + X.z * X.z));
        }
    }
    else
    {
        const float4 t = TangentsOf(X);
        float4 v = t;
        if (axes.m_Type == AxesTypeSwingTwist || axes.m_Type == AxesTypeTwistSwing)
        {
            const float k = Reciprocal({1.0f + t.x * t.x, 0, 0, 0}).x;
            const float turn = axes.m_Type == AxesTypeSwingTwist ? 1.0f : -1.0f;
            v.y = (t.y - turn * t.x * t.z) * k;
            v.z = (t.z + turn * t.x * t.y) * k;
        }
        angle[0] = 2.0f * std::atan(v.x * AxesSignFactor(axes.m_Sgn.x));
        angle[1] = 2.0f * std::atan(v.y * AxesSignFactor(axes.m_Sgn.y));
        angle[2] = 2.0f * std::atan(v.z * AxesSignFactor(axes.m_Sgn.z));
    }
    const Limit& limit = axes.m_Limit;
    return {AxesForwardLimit(angle[0], limit.m_Min.x, limit.m_Max.x),
            AxesForwardLimit(angle[1], limit.m_Min.y, limit.m_Max.y),
            AxesForwardLimit(angle[2], limit.m_Min.z, limit.m_Max.z), 0.0f};
}

void Skeleton::SetNodeAxesValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    float4& q = pose.m_X.Get()[node].q;
    const int32_t a = skeleton.m_Node.Get()[node].m_AxesId;
    if (a == -1)
    {
        q = Normalize({values.x, values.y, values.z, 1.0f});
        return;
    }
    const Axes& axes = skeleton.m_AxesArray.Get()[a];
    float4 Y;
    if (axes.m_Type == AxesTypeEuler)
    {
        const float hx = values.x * 0.5f, hy = values.y * 0.5f, hz = values.z * 0.5f;
        const float4 rx = {std::sin(hx), 0, 0, std::cos(hx)};
        const float4 ry = {0, std::sin(hy), 0, std::cos(hy)};
        const float4 rz = {0, 0, std::sin(hz), std::cos(hz)};
        Y = QuatMul(QuatMul(rz, ry), rx);
    }
    else
    {
        const Limit& limit = axes.m_Limit;
        const float tx = TanHalf(AxesInverseLimit(values.x, limit.m_Min.x, limit.m_Max.x)) * AxesSignFactor(axes.m_Sgn.x);
        const float ty = TanHalf(AxesInverseLimit(values.y, limit.m_Min.y, limit.m_Max.y)) * AxesSignFactor(axes.m_Sgn.y);
        const float tz = TanHalf(AxesInverseLimit(values.z, limit.m_Min.z, limit.m_Max.z)) * AxesSignFactor(axes.m_Sgn.z);
        if (axes.m_Type == AxesTypeSwingTwist)
            Y = {tx, ty + tx * tz, tz - tx * ty, 1.0f};
        else if (axes.m_Type == AxesTypeTwistSwing)
            Y = {tx, ty - tx * tz, tz + tx * ty, 1.0f};
        else
            Y = {tx, ty, tz, 1.0f};
        Y = Normalize(Y);
    }
    q = Normalize(QuatMul(QuatMul(axes.m_PreQ, Y), QuatConj(axes.m_PostQ)));
}
} // namespace Kelvo
