/*
 * Cuts, splits and loops keyframe lists with one set of templates that treat a float, vector or
 * quaternion key as 1, 3 or 4 floats in a row. Vector and quaternion curves hand their key vector
 * to them directly, while float keys are copied out, worked on and written back. CopyClipTimeRange
 * runs the whole path for a clip: extract the range, add the closing key, smooth the loop's
 * slopes, store the copy. The binary searches need keys in ascending time, and changing a curve's
 * keys is followed by ResetCache.
 */
#include "Runtime/Animation/AnimationCurveKeys.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace AnimationCurveKeysUnit
{
// Copied float curves hold their end values (the clip wrap mode "once").
constexpr int kCopiedCurveWrapMode = 1;

// Components of a key's value and slopes as float arrays.
float* ValueOf(Keyframe& key) { return &key.value; }
float* InOf(Keyframe& key) { return &key.inSlope; }
float* OutOf(Keyframe& key) { return &key.outSlope; }
// Keyframe arguments pick the plain overloads above; other key types come here. Callers index
// onward from x, so the components must lie next to each other as floats, x first.
template <class Key>
float* ValueOf(Key& key)
{
    return &key.value.x;
}
template <class Key>
float* InOf(Key& key)
{
    return &key.inSlope.x;
}
template <class Key>
float* OutOf(Key& key)
{
    return &key.outSlope.x;
}

// Bounds the component loops. A key type other than the two named counts as four floats, so a
// smaller new type needs its own branch or the loops run past its value.
template <class Key>
constexpr int ComponentsOf()
{
    if constexpr (std::is_same_v<Key, Keyframe>)
        return 1;
    else if constexpr (std::is_same_v<Key, Vector3Keyframe>)
        return 3;
    else
        return 4;
}

// Evaluates the cubic Hermite basis at u, the fraction of the segment passed at t. Slopes are per
// unit of time, so they are multiplied by d going in and the result is divided by d coming out.
// With a at time 1, value 0, b at time 3, value 4, and both slopes 2, t = 2 gives u = 0.5, value
// 0.5 + 2 - 0.5 = 2 and slope (-1 + 6 - 1) / 2 = 2.
template <class Key>
Key SplitKeyOf(Key a, Key b, float t)
{
    constexpr int N = ComponentsOf<Key>();
    Key out = a;
    out.time = t;
    const float d = b.time - a.time;
    // Two keys at one time: t off that time lies before or past them, t at it starts the segment
    // (no 0/0).
    const float u = d != 0.0f ? (t - a.time) / d : t < a.time ? -1.0f : t > a.time ? 2.0f : 0.0f;
    // The tolerance keeps a t that rounding pushed just outside the segment on the curve, instead
    // of flattening its slopes.
    if (u < -0.00001f || u > 1.00001f)
    {
        Key& end = u < 0.0f ? a : b;
        for (int c = 0; c < N; ++c)
        {
            ValueOf(out)[c] = ValueOf(end)[c];
            InOf(out)[c] = OutOf(out)[c] = 0.0f;
        }
        return out;
    }
    const float u2 = u * u, u3 = u2 * u;
    for (int c = 0; c < N; ++c)
    {
        const float p0 = ValueOf(a)[c], p1 = ValueOf(b)[c];
        const float m0 = OutOf(a)[c], m1 = InOf(b)[c];
        float value, slope;
        // Tested per component, so one can step while the others interpolate. It also keeps
        // infinity out of the polynomial, where a zero factor times infinity would give NaN.
        if (std::isinf(m0) || std::isinf(m1))
        {
            value = p0;
            slope = std::numeric_limits<float>::infinity();
        }
        else
        {
            value = (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * d * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * d * m1;
            slope = (6 * u2 - 6 * u) * p0 + (3 * u2 - 4 * u + 1) * d * m0 + (6 * u - 6 * u2) * p1 + (3 * u2 - 2 * u) * d * m1;
            // Two keys at one time get here with d = 0; the fixed steep slope avoids NaN, or an
            // infinity that a later split would take for a stepped key.
            slope = d > 1.7453293e-7f ? slope / d : 5729578.0f;
        }
        ValueOf(out)[c] = value;
        InOf(out)[c] = OutOf(out)[c] = slope;
    }
    return out;
}

template <class Key>
int NearestKey(const std::vector<Key>& keys, float t)
{
    if (keys.empty())
        return -1;
    // Only the first key not before t and its left neighbour can be nearest. With keys at 0, 1 and
    // 2, t = 1.4 finds index 2, then 0.4 against 0.6 steps back to index 1.
    auto at = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
    if (at == keys.end())
        return static_cast<int>(keys.size()) - 1;
    const int i = static_cast<int>(at - keys.begin());
    if (i > 0 && std::fabs(t - keys[size_t(i - 1)].time) <= std::fabs(at->time - t))
        return i - 1;
    return i;
}

// Index i of the segment (i, i + 1) that holds t.
template <class Key>
size_t SegmentOf(const std::vector<Key>& keys, float t)
{
    auto right = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& k) { return time < k.time; });
    size_t i = right == keys.begin() ? 0 : static_cast<size_t>(right - keys.begin()) - 1;
    // The cap keeps i + 1 valid at the last key: with keys at 0, 1 and 2, t = 2 gives i = 2, cut
    // to 1. Fewer than two keys would make size() - 2 wrap around, so callers check first.
    return std::min(i, keys.size() - 2);
}

// Narrows g and h to the half-open index range of the keys kept unchanged between the two ends.
// Keys at 0, 1, 2 and 3 cut to 0.4..2.7 start with g = 0, moved to 1, and h = 3, which stays. The
// result holds 0.4, 1, 2 and 2.7, shifted to 0, 0.6, 1.6 and 2.3.
template <class Key>
bool ExtractRange(const std::vector<Key>& source, std::vector<Key>& result, float start, float stop)
{
    if (source.size() < 2)
        return false;
    const float first = source.front().time;
    const float last = source.back().time;
    const float s = std::clamp(start, first, last);
    const float e = stop < first ? first : std::min(stop, last);
    if (std::fabs(s - e) < 0.001f)
        return false;
    int g = NearestKey(source, s);
    int h = NearestKey(source, e);
    // source is still read below, so result must be a different vector.
    result.clear();
    if (std::fabs(s - source[size_t(g)].time) < 0.001f)
    {
        result.push_back(source[size_t(g)]);
        ++g;
    }
    else
    {
        const size_t i = SegmentOf(source, s);
        result.push_back(SplitKeyOf(source[i], source[i + 1], s));
        if (s > source[size_t(g)].time)
            ++g;
    }
    Key lastKey;
    if (std::fabs(e - source[size_t(h)].time) < 0.001f)
        lastKey = source[size_t(h)];
    else
    {
        const size_t i = SegmentOf(source, e);
        lastKey = SplitKeyOf(source[i], source[i + 1], e);
        // h is exclusive in the loop below, so a nearest key before the cut is kept by moving h
        // past it; one after the cut is already left out.
        if (e > source[size_t(h)].time)
            ++h;
    }
    for (int k = g; k < h; ++k)
        result.push_back(source[size_t(k)]);
    result.push_back(lastKey);
    // Shifts by the requested start, not the clamped s, so a curve that begins late keeps its
    // delay: a first key at 2 with start 0.5 lands at 1.5.
    for (Key& key : result)
        key.time -= start;
    return true;
}

// Smooth slopes of key i from its neighbours across the loop: the first key's left neighbour
// is the one before the closing key, the last key's right neighbour is key 1, and their time
// differences are measured across the loop so the slopes continue over the wrap.
template <class Key>
void RecalculateSplineSlopeLoop(std::vector<Key>& keys, size_t i, float bias)
{
    constexpr int N = ComponentsOf<Key>();
    const size_t n = keys.size();
    if (n < 2)
        return;
    // The first and closing keys are the same point of the loop, so neither serves as the other's
    // neighbour. Keys at 0, 1 and 3 with values 0, 2 and 0 give both ends s1 = -2 / 2 = -1 and s2
    // = 2 / 1 = 2, hence the same slope 0.5.
    const size_t prev = i == 0 ? n - 2 : i - 1;
    const size_t next = i == n - 1 ? 1 : i + 1;
    const float dt1 = i == 0 ? keys[n - 1].time - keys[n - 2].time : keys[i].time - keys[prev].time;
    const float dt2 = i == n - 1 ? keys[1].time - keys[0].time : keys[next].time - keys[i].time;
    for (int c = 0; c < N; ++c)
    {
        const float here = ValueOf(keys[i])[c];
        const float s1 = std::fabs(dt1) > 0.00001f ? (here - ValueOf(keys[prev])[c]) / dt1 : 0.0f;
        const float s2 = std::fabs(dt2) > 0.00001f ? (ValueOf(keys[next])[c] - here) / dt2 : 0.0f;
        // A bias of 0 averages both sides, 1 takes the left slope alone and -1 the right.
        const float slope = (1.0f + bias) / 2.0f * s1 + (1.0f - bias) / 2.0f * s2;
        InOf(keys[i])[c] = OutOf(keys[i])[c] = slope;
    }
}

template <class Key>
void AddLoopKey(std::vector<Key>& keys, float t)
{
    constexpr int N = ComponentsOf<Key>();
    if (keys.size() < 2)
        return;
    Key loop = keys.front();
    loop.time = t;
    // These slopes last only if the copy lands between two keys; at either end the recalculation
    // below replaces them.
    for (int c = 0; c < N; ++c)
        InOf(loop)[c] = OutOf(loop)[c] = OutOf(keys.front())[c];
    auto at = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
    if (at == keys.end() || at->time != t)
        keys.insert(at, loop);
    RecalculateSplineSlopeLoop(keys, 0, 0.0f);
    RecalculateSplineSlopeLoop(keys, keys.size() - 1, 0.0f);
}

std::vector<Keyframe> KeysOf(const AnimationCurve& curve)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        keys.push_back(curve.GetKey(i));
    return keys;
}

void SetKeys(AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    KeyframeArray<float>& stored = curve.GetKeys();
    stored.clear();
    if (!keys.empty())
        stored.InsertRange(stored.end(), keys.data(), keys.data() + keys.size());
    curve.ResetCache();
}

template <class Curve>
void FinishCopy(Curve& curve, bool addLoopFrame, float loopTime)
{
    curve.preInfinity = kCurveWrapClamp;
    curve.postInfinity = kCurveWrapClamp;
    if (addLoopFrame)
        AddLoopKey(curve.keys, loopTime);
    curve.ResetCache();
}
} // namespace AnimationCurveKeysUnit

using namespace AnimationCurveKeysUnit;

Keyframe SplitKey(const Keyframe& a, const Keyframe& b, float t) { return SplitKeyOf(a, b, t); }
Vector3Keyframe SplitKey(const Vector3Keyframe& a, const Vector3Keyframe& b, float t) { return SplitKeyOf(a, b, t); }
QuaternionKeyframe SplitKey(const QuaternionKeyframe& a, const QuaternionKeyframe& b, float t)
{
    return SplitKeyOf(a, b, t);
}

int FindNearestKey(const AnimationCurve& curve, float t) { return NearestKey(KeysOf(curve), t); }
int FindNearestKey(const Vector3AnimationCurve& curve, float t) { return NearestKey(curve.keys, t); }
int FindNearestKey(const QuaternionAnimationCurve& curve, float t) { return NearestKey(curve.keys, t); }

bool ExtractCurveRange(const AnimationCurve& source, AnimationCurve& target, float start, float stop)
{
    std::vector<Keyframe> keys;
    if (!ExtractRange(KeysOf(source), keys, start, stop))
        return false;
    SetKeys(target, keys);
    return true;
}

bool ExtractCurveRange(const Vector3AnimationCurve& source, Vector3AnimationCurve& target, float start, float stop)
{
    std::vector<Vector3Keyframe> keys;
    if (!ExtractRange(source.keys, keys, start, stop))
        return false;
    target.keys = std::move(keys);
    target.ResetCache();
    return true;
}

bool ExtractCurveRange(const QuaternionAnimationCurve& source, QuaternionAnimationCurve& target, float start,
                       float stop)
{
    std::vector<QuaternionKeyframe> keys;
    if (!ExtractRange(source.keys, keys, start, stop))
        return false;
    target.keys = std::move(keys);
    target.ResetCache();
    return true;
}

void AddLoopFrame(AnimationCurve& curve, float t)
{
    std::vector<Keyframe> keys = KeysOf(curve);
    if (keys.size() < 2)
        return;
    AddLoopKey(keys, t);
    SetKeys(curve, keys);
}

void AddLoopFrame(Vector3AnimationCurve& curve, float t)
{
    AddLoopKey(curve.keys, t);
    curve.ResetCache();
}

void AddLoopFrame(QuaternionAnimationCurve& curve, float t)
{
    AddLoopKey(curve.keys, t);
    curve.ResetCache();
}

void FixLastQuaternionKey(QuaternionAnimationCurve& curve)
{
    std::vector<QuaternionKeyframe>& keys = curve.keys;
    const size_t n = keys.size();
    if (n < 2)
        return;
    // q and -q are the same rotation, but keys are interpolated component by component, so
    // opposite signs would send the last segment the long way round. A negative dot product marks
    // that case.
    if (Dot(keys[n - 2].value, keys[n - 1].value) < 0.0f)
        keys[n - 1].value = keys[n - 1].value * -1.0f;
    RecalculateSplineSlopeLoop(keys, n - 1, 0.0f);
    curve.ResetCache();
}

// Adds to target without clearing it first. A curve whose range cannot be extracted is skipped, so
// target may gain fewer curves than source holds.
void CopyClipTimeRange(AnimationClip& source, AnimationClip& target, bool addLoopFrame, float a, float b)
{
    const float start = std::min(a, b);
    const float stop = std::max(a, b);
    // Copied times start at 0, so the range ends at stop - start. For 1..3 at 30 samples per
    // second the closing key goes to 2 + 1/30, about 2.033, clear of a last key at 2.
    const float loopTime = stop - start + 1.0f / source.GetSampleRate();
    for (const QuaternionCurve& curve : source.GetRotationCurves())
    {
        QuaternionCurve copy;
        if (!ExtractCurveRange(curve.curve, copy.curve, start, stop))
            continue;
        copy.path = curve.path;
        FinishCopy(copy.curve, addLoopFrame, loopTime);
        // Must follow FinishCopy, which adds the closing key that this adjusts.
        if (addLoopFrame)
            FixLastQuaternionKey(copy.curve);
        target.AddRotationCurve(copy);
    }
    for (const Vector3Curve& curve : source.GetPositionCurves())
    {
        Vector3Curve copy;
        if (!ExtractCurveRange(curve.curve, copy.curve, start, stop))
            continue;
        copy.path = curve.path;
        FinishCopy(copy.curve, addLoopFrame, loopTime);
        target.AddPositionCurve(copy);
    }
    for (const Vector3Curve& curve : source.GetScaleCurves())
    {
        Vector3Curve copy;
        if (!ExtractCurveRange(curve.curve, copy.curve, start, stop))
            continue;
        copy.path = curve.path;
        FinishCopy(copy.curve, addLoopFrame, loopTime);
        target.AddScaleCurve(copy);
    }
    for (const FloatCurve& curve : source.GetFloatCurves())
    {
        FloatCurve copy;
        if (!ExtractCurveRange(curve.curve, copy.curve, start, stop))
            continue;
        copy.path = curve.path;
        copy.attribute = curve.attribute;
        copy.classID = curve.classID;
        copy.script = curve.script;
        copy.curve.SetPreInfinity(kCopiedCurveWrapMode);
        copy.curve.SetPostInfinity(kCopiedCurveWrapMode);
        if (addLoopFrame)
            AddLoopFrame(copy.curve, loopTime);
        target.GetFloatCurves().push_back(copy);
    }
}
