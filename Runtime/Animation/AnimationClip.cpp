#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace AnimationClipUnit
{
const float kClipInfinity = std::numeric_limits<float>::infinity();
const std::pair<float, float> kNoRange(kClipInfinity, -kClipInfinity);

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

float& QuatComponent(Quaternionf& q, int index)
{
    switch (index)
    {
    case 0:
        return q.x;
    case 1:
        return q.y;
    case 2:
        return q.z;
    default:
        return q.w;
    }
}

float Hermite(float t, float p0, float m0, float m1, float p1)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (t3 - t2) * m1 + (-2 * t3 + 3 * t2) * p1;
}

// Merges one component's keys into a rotation curve: a key at the same time takes the value and
// slopes of that component, other times get a new key (identity in the other components).
void MergeRotationComponent(QuaternionAnimationCurve& target, const AnimationCurve& source, int component)
{
    for (int i = 0; i < source.GetKeyCount(); ++i)
    {
        const Keyframe& key = source.GetKey(i);
        auto at = std::lower_bound(target.keys.begin(), target.keys.end(), key.time,
                                   [](const QuaternionKeyframe& k, float time) { return k.time < time; });
        if (at == target.keys.end() || at->time != key.time)
        {
            QuaternionKeyframe added;
            added.time = key.time;
            at = target.keys.insert(at, added);
        }
        QuatComponent(at->value, component) = key.value;
        QuatComponent(at->inSlope, component) = key.inSlope;
        QuatComponent(at->outSlope, component) = key.outSlope;
    }
    target.preInfinity = source.GetPreInfinity();
    target.postInfinity = source.GetPostInfinity();
    target.ResetCache();
}

void RegisterClipRecord()
{
    RegisterClass(AnimationClip::kClassId, NamedObject::kClassId, AnimationClip::GetClassStringStatic(),
                  sizeof(AnimationClip), &ProduceObjectOf<AnimationClip>, false);
}
} // namespace AnimationClipUnit

using namespace AnimationClipUnit;

Quaternionf EvaluateRotationCurve(const QuaternionAnimationCurve& curve, float t)
{
    const std::vector<QuaternionKeyframe>& keys = curve.keys;
    if (keys.empty())
        return Quaternionf::Identity();
    if (keys.size() == 1 || !(t > keys.front().time))
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const QuaternionKeyframe& k) { return time < k.time; });
    const QuaternionKeyframe& b = *right;
    const QuaternionKeyframe& a = *(right - 1);
    const float dx = b.time - a.time;
    const float u = dx > 0.0f ? (t - a.time) / dx : 0.0f;
    Quaternionf out;
    Quaternionf av = a.value, bv = b.value, ao = a.outSlope, bi = b.inSlope;
    for (int c = 0; c < 4; ++c)
    {
        const float m0 = QuatComponent(ao, c);
        const float m1 = QuatComponent(bi, c);
        // An infinite slope marks a stepped segment: the left value holds.
        QuatComponent(out, c) = std::isinf(m0) || std::isinf(m1)
                                ? QuatComponent(av, c)
                                : Hermite(u, QuatComponent(av, c), m0 * dx, m1 * dx, QuatComponent(bv, c));
    }
    return Normalize(out);
}

AnimationClip::AnimationClip(MemoryLabel label, int mode) : NamedObject(label, mode), m_CachedRange(kNoRange) {}

void AnimationClip::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    DecompressRotationCurves();
    ClipWasModified();
}

void AnimationClip::ClipWasModified()
{
    m_CachedRange = kNoRange;
    ++m_Version;
}

void AnimationClip::SetCurve(const std::string& path, int classID, int32_t script, const std::string& property,
                             const AnimationCurve* curve)
{
    if (m_AnimationType != kLegacy)
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    const bool transformClass = classID == 4 || classID == 224;
    if (transformClass && (StartsWith(property, "m_LocalRotation") || StartsWith(property, "localRotation")))
    {
        auto found = std::find_if(m_RotationCurves.begin(), m_RotationCurves.end(),
                                  [&](const QuaternionCurve& c) { return c.path == path; });
        if (curve == nullptr)
        {
            if (property != "m_LocalRotation" && property != "localRotation")
            {
                ErrorString("Can't remove individual animation rotation curve " + property +
                            " you must remove the entire animation curve with m_LocalRotation.");
                return;
            }
            if (found == m_RotationCurves.end())
                return;
            m_RotationCurves.erase(found);
            ClipWasModified();
            return;
        }
        if (found == m_RotationCurves.end())
        {
            QuaternionCurve added;
            added.path = path;
            m_RotationCurves.push_back(added);
            found = m_RotationCurves.end() - 1;
        }
        const char last = property.empty() ? '\0' : property.back();
        const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' ? 3 : -1;
        if (component < 0)
            ErrorString("Can't assign curve because " + property + " is not a valid Transform property.");
        else
            MergeRotationComponent(found->curve, *curve, component);
        ClipWasModified();
        return;
    }
    auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
        return c.classID == classID && c.path == path && c.attribute == property && c.script == script;
    });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        ClipWasModified();
        return;
    }
    if (found == m_FloatCurves.end())
    {
        FloatCurve added;
        added.attribute = property;
        added.path = path;
        added.classID = classID;
        added.script = script;
        m_FloatCurves.push_back(added);
        found = m_FloatCurves.end() - 1;
    }
    found->curve = *curve;
    found->curve.ResetCache();
    ClipWasModified();
}

void AnimationClip::AddRotationCurve(const QuaternionCurve& curve)
{
    m_RotationCurves.push_back(curve);
    ClipWasModified();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_CompressedRotationCurves.clear();
    m_FloatCurves.clear();
    ClipWasModified();
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kNoRange)
        return m_CachedRange;
    std::pair<float, float> range = kNoRange;
    for (const QuaternionCurve& c : m_RotationCurves)
    {
        if (c.curve.keys.empty())
            continue;
        range.first = std::min(range.first, c.curve.keys.front().time);
        range.second = std::max(range.second, c.curve.keys.back().time);
    }
    for (const FloatCurve& c : m_FloatCurves)
    {
        const std::pair<float, float> keys = c.curve.GetRange();
        range.first = std::min(range.first, keys.first);
        range.second = std::max(range.second, keys.second);
    }
    if (range == kNoRange)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

void AnimationClip::CompressRotationCurves()
{
    std::vector<QuaternionCurve> plain;
    for (const QuaternionCurve& c : m_RotationCurves)
    {
        CompressedAnimationCurve compressed;
        if (CompressRotationCurve(compressed, c))
            m_CompressedRotationCurves.push_back(std::move(compressed));
        else
            plain.push_back(c);
    }
    m_RotationCurves.swap(plain);
    ClipWasModified();
}

void AnimationClip::DecompressRotationCurves()
{
    std::vector<CompressedAnimationCurve> kept;
    for (const CompressedAnimationCurve& compressed : m_CompressedRotationCurves)
    {
        QuaternionCurve restored;
        if (DecompressRotationCurve(compressed, restored))
            m_RotationCurves.push_back(std::move(restored));
        else
        {
            // Kept as stored: a damaged curve animates nothing but is not lost.
            ErrorString("Animation clip '" + std::string(GetName()) + "': damaged compressed rotation curve '" +
                        compressed.m_Path + "' not restored");
            kept.push_back(compressed);
        }
    }
    m_CompressedRotationCurves.swap(kept);
    ClipWasModified();
}

void RegisterAnimationClipClass() { AddClassRegistration(AnimationClip::kClassId, &RegisterClipRecord); }
