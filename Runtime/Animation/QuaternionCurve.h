#pragma once
// A rotation curve of an animation clip: quaternion keys with their in- and out-slopes, the
// wrap modes before the first and after the last key, and the path of the animated transform.
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Maths/Quaternion.h"

struct QuaternionKeyframe
{
    float time = 0.0f;
    Quaternionf value;
    Quaternionf inSlope{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternionf outSlope{0.0f, 0.0f, 0.0f, 0.0f};
};

// The cubic of the segment a curve evaluated last, per component: value(t) = c0 + u (c1 +
// u (c2 + u c3)) with u = t - start, valid for start <= t < end. A new cache covers nothing.
template <int N>
struct CurveSegmentCache
{
    float start = 0.0f;
    float end = 0.0f;
    float coeff[4][N] = {};
    bool Covers(float t) const { return start <= t && t < end; }
    void Reset()
    {
        start = 0.0f;
        end = 0.0f;
    }
};

struct QuaternionAnimationCurve
{
    std::vector<QuaternionKeyframe> keys;
    int preInfinity = 2;
    int postInfinity = 2;
    // Evaluation cache: the key span last looked up; -1 when nothing is cached.
    int cacheIndex = -1;
    mutable CurveSegmentCache<4> segment;
    void ResetCache()
    {
        cacheIndex = -1;
        segment.Reset();
    }
};

// The value at t through the segment cache (the first or last key's value outside the keys).
Quaternionf EvaluateCachedSegment(const QuaternionAnimationCurve& curve, float t);

struct QuaternionCurve
{
    std::string path;
    QuaternionAnimationCurve curve;
};
