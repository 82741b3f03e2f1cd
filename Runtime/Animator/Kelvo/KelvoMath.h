#pragma once
// Four-lane algebra of the animation runtime: quaternions (x, y, z, w with w the scalar
// part), transforms (t, q, s) composed parent first, and the transform weighting and
// blending built on them. SSE on x86-64; division and square roots are exact everywhere, so
// results are the same on every processor.
//
// Rotations never turn into non-numbers: a quaternion whose squared length is below 1e-12
// normalises to the identity, and the rotation between opposite directions is a half turn
// about a perpendicular axis.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animator/Kelvo/KelvoBlob.h"
#include "Runtime/Maths/Float4.h"

namespace Kelvo
{
namespace lanes
{
// Squared quaternion length under which a rotation is taken as undefined.
constexpr float kDegenerateSquaredLength = 1e-12f;

#if MOVRA_FLOAT4_SSE
inline Float4 Load(const float4& a) { return {_mm_load_ps(&a.x)}; }
inline float4 Store(Float4 a)
{
    float4 r;
    _mm_store_ps(&r.x, a.v);
    return r;
}
inline Float4 Set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
inline Float4 Sub(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
// Lanes (a[I0], a[I1], a[I2], a[I3]).
template <int I0, int I1, int I2, int I3>
inline Float4 Swizzle(Float4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(I3, I2, I1, I0))}; }
inline Float4 Dot4(Float4 a, Float4 b)
{
    __m128 m = _mm_mul_ps(a.v, b.v);
    m = _mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    return {_mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)))};
}
// Lanes of a where the mask is set, else lanes of b.
inline Float4 Select(Float4 mask, Float4 a, Float4 b) { return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))}; }
inline Float4 Less(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Float4 Equal(Float4 a, Float4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline Float4 And(Float4 a, Float4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline Float4 Xor(Float4 a, Float4 b) { return {_mm_xor_ps(a.v, b.v)}; }
inline Float4 SignBits(Float4 a) { return {_mm_and_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline Float4 Abs(Float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline Float4 Clamp(Float4 a, float limit) { return {_mm_max_ps(_mm_min_ps(a.v, _mm_set1_ps(limit)), _mm_set1_ps(-limit))}; }
inline float Lane0(Float4 a) { return _mm_cvtss_f32(a.v); }
// 1/sqrt(d) and 1/v with exact square roots and division, not the hardware estimates: the
// estimates differ from one processor model to another, and poses, clips and avatars that the
// data tools compute would then differ with the machine that built them. A zero lane gives an
// infinity of its sign, as the refined estimates did.
inline Float4 Rsqrt(Float4 d) { return {_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d.v))}; }
inline Float4 Rcp(Float4 v) { return {_mm_div_ps(_mm_set1_ps(1.0f), v.v)}; }
#else
inline Float4 Load(const float4& a) { return {{a.x, a.y, a.z, a.w}}; }
inline float4 Store(Float4 a) { return {a.v[0], a.v[1], a.v[2], a.v[3]}; }
inline Float4 Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline Float4 Sub(Float4 a, Float4 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
template <int I0, int I1, int I2, int I3>
inline Float4 Swizzle(Float4 a) { return {{a.v[I0], a.v[I1], a.v[I2], a.v[I3]}}; }
inline Float4 Dot4(Float4 a, Float4 b) { return Float4Splat((a.v[0] * b.v[0] + a.v[1] * b.v[1]) + (a.v[2] * b.v[2] + a.v[3] * b.v[3])); }
inline uint32_t BitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float FloatOf(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline Float4 Select(Float4 mask, Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = BitsOf(mask.v[i]) ? a.v[i] : b.v[i];
    return r;
}
inline Float4 Less(Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = FloatOf(a.v[i] < b.v[i] ? 0xFFFFFFFFu : 0u);
    return r;
}
inline Float4 Equal(Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = FloatOf(a.v[i] == b.v[i] ? 0xFFFFFFFFu : 0u);
    return r;
}
inline Float4 And(Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = FloatOf(BitsOf(a.v[i]) & BitsOf(b.v[i]));
    return r;
}
inline Float4 Xor(Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = FloatOf(BitsOf(a.v[i]) ^ BitsOf(b.v[i]));
    return r;
}
inline Float4 SignBits(Float4 a) { return And(a, Float4Splat(-0.0f)); }
inline Float4 Abs(Float4 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])}}; }
inline float Lane0(Float4 a) { return a.v[0]; }
inline Float4 Rsqrt(Float4 d)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = 1.0f / std::sqrt(d.v[i]);
    return r;
}
inline Float4 Rcp(Float4 v)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = 1.0f / v.v[i];
    return r;
}
#endif

inline Float4 Cross3(Float4 a, Float4 b)
{
    // (a.yzx b.zxy - a.zxy b.yzx); lane w is a.w b.w - a.w b.w, i.e. 0 for finite lanes.
    const Float4 l = Float4Mul(Swizzle<1, 2, 0, 3>(a), Swizzle<2, 0, 1, 3>(b));
    const Float4 r = Float4Mul(Swizzle<2, 0, 1, 3>(a), Swizzle<1, 2, 0, 3>(b));
    return Sub(l, r);
}
inline Float4 Lerp(Float4 a, Float4 b, Float4 t) { return Float4Add(a, Float4Mul(Sub(b, a), t)); }
inline Float4 IdentityQuat() { return Set(0, 0, 0, 1); }

inline Float4 QuatNormalize(Float4 q)
{
    const Float4 d = Dot4(q, q);
    const Float4 degenerate = Less(d, Float4Splat(kDegenerateSquaredLength));
    return Select(degenerate, IdentityQuat(), Float4Mul(q, Rsqrt(d)));
}
inline Float4 QuatMul(Float4 a, Float4 b)
{
    const Float4 flipW = Set(1, 1, 1, -1);
    Float4 r = Float4Mul(Swizzle<3, 3, 3, 3>(a), b);
    r = Float4Add(r, Float4Mul(Float4Mul(Swizzle<0, 1, 2, 0>(a), Swizzle<3, 3, 3, 0>(b)), flipW));
    r = Float4Add(r, Float4Mul(Float4Mul(Swizzle<1, 2, 0, 1>(a), Swizzle<2, 0, 1, 1>(b)), flipW));
    return Sub(r, Float4Mul(Swizzle<2, 0, 1, 2>(a), Swizzle<1, 2, 0, 2>(b)));
}
inline Float4 QuatConj(Float4 q) { return Float4Mul(q, Set(-1, -1, -1, 1)); }
// v rotated by the unit quaternion q; lane w of v passes through.
inline Float4 QuatRotate(Float4 q, Float4 v)
{
    const Float4 u = Float4Mul(q, Set(1, 1, 1, 0));
    const Float4 t = Float4Mul(Cross3(u, v), Float4Splat(2.0f));
    return Float4Add(Float4Add(v, Float4Mul(Swizzle<3, 3, 3, 3>(q), t)), Cross3(u, t));
}
} // namespace lanes

inline float4 Float4Of(float x, float y, float z, float w) { return {x, y, z, w}; }

inline float Dot(const float4& a, const float4& b) { return lanes::Lane0(lanes::Dot4(lanes::Load(a), lanes::Load(b))); }
inline float4 Cross(const float4& a, const float4& b)
{
    float4 r = lanes::Store(lanes::Cross3(lanes::Load(a), lanes::Load(b)));
    r.w = 0.0f;
    return r;
}
// sqrt(Dot(v, v)), exactly 0 for a zero vector.
inline float Length(const float4& v)
{
    const Float4 x = lanes::Load(v);
    const Float4 d = lanes::Dot4(x, x);
    const Float4 zero = Float4Splat(0.0f);
    return lanes::Lane0(lanes::Select(lanes::Equal(d, zero), zero, Float4Mul(d, lanes::Rsqrt(d))));
}
inline float4 Reciprocal(const float4& v) { return lanes::Store(lanes::Rcp(lanes::Load(v))); }
// A rotation normalised; below squared length 1e-12 the identity, since a vanished rotation
// normalised would fill every pose built on it with non-numbers.
inline float4 Normalize(const float4& q) { return lanes::Store(lanes::QuatNormalize(lanes::Load(q))); }
inline float4 QuatMul(const float4& a, const float4& b) { return lanes::Store(lanes::QuatMul(lanes::Load(a), lanes::Load(b))); }
inline float4 QuatConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline float4 QuatRotate(const float4& q, const float4& v) { return lanes::Store(lanes::QuatRotate(lanes::Load(q), lanes::Load(v))); }
inline float4 QuatXAxis(const float4& q)
{
    return {2.0f * (q.x * q.x + q.w * q.w - 0.5f), 2.0f * (q.x * q.y + q.z * q.w), 2.0f * (q.x * q.z - q.y * q.w), 0.0f};
}

// The shortest rotation turning direction u into v; opposite directions give a half turn
// about an axis perpendicular to u, a zero direction the identity (either would otherwise be
// a vanished rotation and give non-numbers).
inline float4 QuatFromTo(const float4& from, const float4& to)
{
    using namespace lanes;
    const Float4 u = Float4Mul(Load(from), Set(1, 1, 1, 0));
    const Float4 v = Float4Mul(Load(to), Set(1, 1, 1, 0));
    const Float4 uu = Dot4(u, u);
    const Float4 product = Float4Mul(uu, Dot4(v, v));
    const Float4 zero = Float4Splat(0.0f);
    const Float4 r = Select(Equal(product, zero), zero, Float4Mul(product, Rsqrt(product)));
    const Float4 w = Float4Add(Dot4(u, v), r);
    const Float4 q = Float4Add(Cross3(u, v), Float4Mul(Swizzle<3, 3, 3, 3>(w), Set(0, 0, 0, 1)));
    // Opposite: q vanishes against the lengths although both directions have one.
    const Float4 qq = Dot4(q, q);
    const Float4 opposite = And(Less(zero, r), Less(qq, Float4Mul(Float4Splat(kDegenerateSquaredLength), Float4Mul(r, r))));
    // Axis: u crossed with whichever of X and Y lies further from it.
    const Float4 nearX = Less(Float4Mul(Float4Splat(0.81f), uu), Float4Mul(Swizzle<0, 0, 0, 0>(u), Swizzle<0, 0, 0, 0>(u)));
    const Float4 other = Select(nearX, Set(0, 1, 0, 0), Set(1, 0, 0, 0));
    const Float4 axis = Cross3(u, other);
    const Float4 aa = Dot4(axis, axis);
    const Float4 halfTurn = Float4Mul(Float4Mul(axis, Select(Equal(aa, zero), zero, Rsqrt(aa))), Set(1, 1, 1, 0));
    return Store(Select(opposite, halfTurn, QuatNormalize(q)));
}

// Normalize(a + (k b - a) t), k = -1 when the dot product's sign bit is set: never the
// zero rotation for q and -q.
inline float4 QuatLerpShortest(const float4& a, const float4& b, const float4& t)
{
    using namespace lanes;
    const Float4 qa = Load(a);
    const Float4 qb = Xor(Load(b), SignBits(Dot4(qa, Load(b))));
    return Store(QuatNormalize(Lerp(qa, qb, Load(t))));
}

// The local transform l in the space of its parent's global transform p.
inline xform XformMul(const xform& p, const xform& l)
{
    using namespace lanes;
    const Float4 ps = Load(p.s);
    const Float4 pq = Load(p.q);
    xform r;
    r.t = Store(Float4Add(Load(p.t), QuatRotate(pq, Float4Mul(ps, Load(l.t)))));
    r.q = Store(QuatNormalize(QuatMul(pq, Load(l.q))));
    r.s = Store(Float4Mul(ps, Load(l.s)));
    return r;
}

// The inverse of XformMul: the local transform of g under the parent p.
inline xform XformInvMul(const xform& p, const xform& g)
{
    using namespace lanes;
    const Float4 inverseScale = Rcp(Load(p.s));
    const Float4 conj = QuatConj(Load(p.q));
    xform r;
    r.t = Store(Float4Mul(QuatRotate(conj, Sub(Load(g.t), Load(p.t))), inverseScale));
    r.q = Store(QuatNormalize(QuatMul(conj, Load(g.q))));
    r.s = Store(Float4Mul(Load(g.s), inverseScale));
    return r;
}

// x weighted towards the identity by w (replicated in all lanes): translation scaled,
// rotation's vector part scaled and renormalised, scale dropped.
inline xform XformWeight(const xform& x, const float4& w)
{
    using namespace lanes;
    const Float4 weight = Load(w);
    const Float4 rotationWeight = Float4Mul(Swizzle<2, 2, 2, 2>(weight), Set(1, 1, 1, 0));
    xform r;
    r.t = Store(Float4Mul(Load(x.t), weight));
    const Float4 q = Load(x.q);
    r.q = Store(QuatNormalize(Float4Add(Float4Mul(q, rotationWeight), Float4Mul(q, Set(0, 0, 0, 1)))));
    r.s = {1, 1, 1, 1};
    return r;
}

// a towards b by w (replicated in all lanes), rotations along the shorter arc.
inline xform XformBlend(const xform& a, const xform& b, const float4& w)
{
    using namespace lanes;
    const Float4 weight = Load(w);
    xform r;
    r.t = Store(Lerp(Load(a.t), Load(b.t), weight));
    r.q = QuatLerpShortest(a.q, b.q, w);
    r.s = Store(Lerp(Load(a.s), Load(b.s), weight));
    return r;
}
} // namespace Kelvo
