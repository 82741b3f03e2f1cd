#pragma once
// Four-wide float arithmetic for the maths routines: SSE on x86-64, plain
// arrays elsewhere. Only what the matrix and vertex routines need; every
// operation rounds exactly like the matching scalar expression (no fused
// multiply-add), so vector and scalar paths give identical results.
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#define MOVRA_FLOAT4_SSE 1
#else
#define MOVRA_FLOAT4_SSE 0
#endif

struct Float4
{
#if MOVRA_FLOAT4_SSE
    __m128 v;
#else
    float v[4];
#endif
};

#if MOVRA_FLOAT4_SSE

inline Float4 Float4Load(const float* p) { return {_mm_loadu_ps(p)}; }
// Exactly three floats read (the fourth lane is 0), so the last item of a stream never reads past it.
inline Float4 Float4Load3(const float* p)
{
    // The integer form of the 8-byte load: vertex streams only promise 4-byte alignment.
    __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p)));
    return {_mm_movelh_ps(xy, _mm_load_ss(p + 2))};
}
inline Float4 Float4Splat(float f) { return {_mm_set1_ps(f)}; }
inline Float4 Float4Add(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 Float4Mul(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 Float4Neg(Float4 a) { return {_mm_sub_ps(_mm_setzero_ps(), a.v)}; }
inline void Float4Store(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }
// Exactly three floats written.
inline void Float4Store3(float* p, Float4 a)
{
    _mm_storel_epi64(reinterpret_cast<__m128i_u*>(p), _mm_castps_si128(a.v));
    _mm_store_ss(p + 2, _mm_movehl_ps(a.v, a.v));
}
template <int Lane>
inline Float4 Float4SplatLane(Float4 a)
{
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(Lane, Lane, Lane, Lane))};
}
inline Float4 Float4WithW(Float4 a, float w)
{
    // Lanes x, y, z of a with lane w replaced.
    __m128 zw = _mm_unpackhi_ps(a.v, _mm_set1_ps(w)); // z, w, a.w, w
    return {_mm_movelh_ps(a.v, zw)};
}

#else

inline Float4 Float4Load(const float* p)
{
    Float4 r;
    std::memcpy(r.v, p, 16);
    return r;
}
inline Float4 Float4Load3(const float* p) { return {{p[0], p[1], p[2], 0.0f}}; }
inline Float4 Float4Splat(float f) { return {{f, f, f, f}}; }
inline Float4 Float4Add(Float4 a, Float4 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Float4 Float4Mul(Float4 a, Float4 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline Float4 Float4Neg(Float4 a) { return {{0.0f - a.v[0], 0.0f - a.v[1], 0.0f - a.v[2], 0.0f - a.v[3]}}; }
inline void Float4Store(float* p, Float4 a) { std::memcpy(p, a.v, 16); }
inline void Float4Store3(float* p, Float4 a) { std::memcpy(p, a.v, 12); }
template <int Lane>
inline Float4 Float4SplatLane(Float4 a) { return Float4Splat(a.v[Lane]); }
inline Float4 Float4WithW(Float4 a, float w) { return {{a.v[0], a.v[1], a.v[2], w}}; }

#endif

inline Float4 Float4MulAdd(Float4 a, Float4 b, Float4 acc) { return Float4Add(acc, Float4Mul(a, b)); }
