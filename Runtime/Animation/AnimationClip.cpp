/*
 * Holds an animation clip's curves and events, edits and samples them, and moves the whole clip
 * through storage. Curve edits end in ClipWasModified, which drops the muscle clip, resets the
 * cached range and has playing states rebind. Sampling finds the segment holding a time and
 * evaluates a cubic, either directly or through a segment cache kept in the curve, so code that
 * changes keys must reset that cache. One Transfer walk, instantiated per pass, serves writing,
 * reading, reference remapping and the type tree. VirtualRead finishes a load by checking the
 * result and emptying a damaged clip.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCurveKeys.h"
#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace AnimationClipUnit
{
// Null until SetClipChangedCallback sets it; while it is null, clip changes go straight to
// AnimationState::OnClipChanged.
AnimationClip::ClipChangedCallback g_ClipChangedCallback = nullptr;

const float kClipInfinity = std::numeric_limits<float>::infinity();
// An inverted range: widening it with min and max yields the first real range with no special
// case. The same value in m_CachedRange marks the range as not computed yet.
const std::pair<float, float> kNoRange(kClipInfinity, -kClipInfinity);

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An index other than 0, 1 or 2 gives w, so callers must keep it within 0 to 3.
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

// Cubic Hermite on a segment scaled to t from 0 to 1, so the slopes passed in must already be
// multiplied by the segment's duration. At t = 0.5 the weights are 0.5 for p0, 0.125 for m0,
// -0.125 for m1 and 0.5 for p1.
float Hermite(float t, float p0, float m0, float m1, float p1)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (t3 - t2) * m1 + (-2 * t3 + 3 * t2) * p1;
}

// Keys of transform curves as float arrays: value, in slope and out slope of N components.
template <class Key>
float* KeyValue(Key& key)
{
    // Callers index onward from x, which relies on the components lying next to each other as
    // plain floats.
    return &key.value.x;
}
template <class Key>
float* KeyInSlope(Key& key)
{
    return &key.inSlope.x;
}
template <class Key>
float* KeyOutSlope(Key& key)
{
    return &key.outSlope.x;
}

// Index of the segment (i, i + 1) that holds t, the first or last one outside the keys.
template <class Key>
size_t SegmentHolding(const std::vector<Key>& keys, float t)
{
    // Needs at least two keys, since callers also read key i + 1. With keys at 0, 1 and 2, a t of
    // 1 gives segment 1 because a key's own time belongs to the segment it starts; a t of 5 also
    // gives 1, and a t of -1 gives 0.
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].time <= t)
        ++i;
    return i;
}

// A float curve read at t for one component: value and slopes.
struct ComponentSample
{
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

// Takes a key's own value and slopes when t falls on one, and splits the segment around t
// otherwise. No keys read as zero, and a single key as its value with zero slopes.
ComponentSample ReadComponent(const AnimationCurve& source, float t)
{
    ComponentSample sample;
    const int n = source.GetKeyCount();
    if (n < 2)
    {
        if (n == 1)
            sample.value = source.GetKey(0).value;
        return sample;
    }
    int i = 0;
    while (i + 2 < n && source.GetKey(i + 1).time <= t)
        ++i;
    // Both ends of the segment are tried, because a t a hair before the right key is still in the
    // left segment. Matching within the tolerance returns the stored slopes unchanged instead of
    // splitting off a sliver.
    for (int k : {i, i + 1})
    {
        const Keyframe& key = source.GetKey(k);
        if (std::fabs(key.time - t) < 0.000002f)
        {
            sample.value = key.value;
            sample.inSlope = key.inSlope;
            sample.outSlope = key.outSlope;
            return sample;
        }
    }
    const Keyframe split = SplitKey(source.GetKey(i), source.GetKey(i + 1), t);
    sample.value = split.value;
    sample.inSlope = split.inSlope;
    sample.outSlope = split.outSlope;
    return sample;
}

// Puts one component of a float curve into a rotation, position or scale curve: the curve
// takes the float curve's key times (split where it has none), and every key's component is
// read from the float curve; the other components keep their values.
template <int N, class Key, class Curve>
void SetCurveComponent(Curve& target, const AnimationCurve& source, int component)
{
    std::vector<Key>& keys = target.keys;
    // The curve has one pair of infinity codes for all its components, and x supplies it; merging
    // y, z or w leaves the codes as they are.
    if (component == 0)
    {
        target.preInfinity = source.GetPreInfinityCode();
        target.postInfinity = source.GetPostInfinityCode();
    }
    // The first component merged into an empty curve brings its own key times. The other
    // components start at zero with flat slopes until their own curves are merged.
    if (keys.empty())
    {
        for (int i = 0; i < source.GetKeyCount(); ++i)
        {
            const Keyframe& key = source.GetKey(i);
            Key added{};
            added.time = key.time;
            for (int c = 0; c < N; ++c)
                KeyValue(added)[c] = KeyInSlope(added)[c] = KeyOutSlope(added)[c] = 0.0f;
            KeyValue(added)[component] = key.value;
            KeyInSlope(added)[component] = key.inSlope;
            KeyOutSlope(added)[component] = key.outSlope;
            keys.push_back(added);
        }
        target.ResetCache();
        return;
    }
    // First pass: give the target a key at each source time it lacks. With target keys at 0 and 1
    // and source keys at 0, 0.5 and 1, only 0.5 is added, split from the segment 0 to 1 so the
    // other components keep their shape.
    for (int i = 0; i < source.GetKeyCount(); ++i)
    {
        const float t = source.GetKey(i).time;
        Key added;
        // A single key has no segment to split, so the new key repeats its components at the new
        // time.
        if (keys.size() < 2)
        {
            if (std::fabs(keys[0].time - t) < 0.000002f)
                continue;
            added = keys[0];
            added.time = t;
        }
        else
        {
            const size_t s = SegmentHolding(keys, t);
            if (std::fabs(keys[s].time - t) < 0.000002f || std::fabs(keys[s + 1].time - t) < 0.000002f)
                continue;
            added = SplitKey(keys[s], keys[s + 1], t);
        }
        // Inserting at the lower bound keeps the keys sorted by time, which the segment search of
        // the next round depends on.
        auto at = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
        keys.insert(at, added);
    }
    // Second pass, run once all times are present: target keys that the source lacks also get this
    // component, interpolated from the source. An empty source curve therefore sets the component
    // to zero on every key.
    for (Key& key : keys)
    {
        const ComponentSample sample = ReadComponent(source, key.time);
        KeyValue(key)[component] = sample.value;
        KeyInSlope(key)[component] = sample.inSlope;
        KeyOutSlope(key)[component] = sample.outSlope;
    }
    // The cached cubic was built from the old keys and would keep answering for them.
    target.ResetCache();
}

// Motion is registered first because the clip's registration names it as the base class.
void RegisterClipRecord()
{
    EnsureClassRegistered(Motion::kClassId);
    RegisterClass(AnimationClip::kClassId, Motion::kClassId, AnimationClip::GetClassStringStatic(),
                  sizeof(AnimationClip), &ProduceObjectOf<AnimationClip>, false);
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// Record walks of the stored clip. Curve keyframes are plain floats in the stream; the type
// tree describes them once per record with a zero-count array.
template <class TransferFunction>
void TransferClipPPtr(TransferFunction& transfer, int32_t& id, const char* name, const char* typeName)
{
    // The type tree wraps the reference in a named field of its own; the other passes handle just
    // the instance ID, in place, so a remap or a read can replace it.
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, typeName, &id, 0);
        TransferPPtrInstanceId(id, transfer);
        transfer.EndField();
    }
    else
        TransferPPtrInstanceId(id, transfer);
}

// Describes floats without touching data, hence the null pointers. One component becomes a single
// 4-byte field; more become a parent with a 4-byte child for each of x, y, z and w that is used.
void DescribeFloats(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, int components)
{
    static const char* const kComponentNames[4] = {"x", "y", "z", "w"};
    transfer.BeginField(name, typeName, nullptr, components == 1 ? 0 : 0x200000);
    if (components == 1)
        transfer.SetCurrentByteSize(4);
    // The first test skips the children for a single float, which has already been given its size
    // above.
    for (int c = 0; components > 1 && c < components; ++c)
    {
        transfer.BeginField(kComponentNames[c], "float", nullptr, 0);
        transfer.SetCurrentByteSize(4);
        transfer.EndField();
    }
    transfer.EndField();
}

// Keys of a vector or quaternion curve: `Components` floats per value and slope.
template <int Components, class Key, class TransferFunction>
void TransferTransformCurve(TransferFunction& transfer, std::vector<Key>& keys, int& pre, int& post,
                            std::string& path)
{
    // The fields described here must come in the same order as the values moved in the last
    // branch: count, keys, the two infinity codes, then the path. Remapping has nothing to do,
    // since these curves hold no object references.
    if constexpr (TransferFunction::kIsTypeTree)
    {
        const char* valueType = Components == 4 ? "Quaternionf" : "Vector3f";
        int32_t count = 0;
        transfer.BeginField("curve", "AnimationCurve", nullptr, 0);
        transfer.SetVersion(2);
        transfer.BeginField("m_Curve", "vector", nullptr, 1);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        transfer.BeginField("data", "Keyframe", nullptr, 0);
        DescribeFloats(transfer, "time", "float", 1);
        DescribeFloats(transfer, "value", valueType, Components);
        DescribeFloats(transfer, "inSlope", valueType, Components);
        DescribeFloats(transfer, "outSlope", valueType, Components);
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
        transfer.Transfer(pre, "m_PreInfinity", 1);
        transfer.Transfer(post, "m_PostInfinity", 1);
        transfer.EndField();
        // The path belongs to the enclosing curve record, so it is described after the curve field
        // has been closed.
        transfer.Transfer(path, "path");
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        (void)keys;
        (void)pre;
        (void)post;
        (void)path;
    }
    else
    {
        // One time plus value, in slope and out slope: 10 floats (40 bytes) for three components,
        // 13 floats (52 bytes) for four.
        constexpr size_t kFloats = 1 + 3 * Components;
        static_assert(sizeof(Key) == kFloats * sizeof(float), "keys are plain floats");
        int32_t count = static_cast<int32_t>(keys.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            // The count comes from the stream, so it is checked against the key size before it
            // decides an allocation; a refused count leaves the curve without keys.
            if (!transfer.CheckStoredCount(count, sizeof(Key)))
                count = 0;
            keys.resize(static_cast<size_t>(count));
            keys.shrink_to_fit();
        }
        for (Key& key : keys)
        {
            // The key is walked as a flat float array, which the size assertion above permits by
            // ruling out padding.
            float* floats = reinterpret_cast<float*>(&key);
            for (size_t f = 0; f < kFloats; ++f)
                transfer.TransferBasicData(floats[f]);
        }
        transfer.TransferBasicData(pre);
        transfer.TransferBasicData(post);
        transfer.Transfer(path, "path");
    }
}

// Byte count of a curve vector read: the stored count, capacity exactly that when it changes.
template <class Item, class TransferFunction, class Walk>
void TransferRecordVector(TransferFunction& transfer, std::vector<Item>& items, const char* name, const char* typeName,
                          size_t minItemSize, Walk walk, uint32_t metaFlags = 1)
{
    // Shared shape of the clip's lists: a count, then the elements, each handled by the caller's
    // walk. The type tree describes one default-made element and leaves the real list alone.
    if constexpr (TransferFunction::kIsTypeTree)
    {
        int32_t count = 0;
        Item item{};
        transfer.BeginField(name, "vector", nullptr, metaFlags);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        transfer.BeginField("data", typeName, nullptr, 0);
        walk(item, transfer);
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsRemap)
    {
        (void)minItemSize;
        (void)name;
        (void)typeName;
        // Remapping visits the elements already in memory and leaves their number unchanged; the
        // flags are pushed here because no field is opened that would carry them.
        transfer.PushMetaFlags(metaFlags);
        for (Item& item : items)
            walk(item, transfer);
        transfer.PopMetaFlags();
    }
    else
    {
        (void)name;
        (void)typeName;
        (void)metaFlags;
        int32_t count = static_cast<int32_t>(items.size());
        transfer.TransferBasicData(count);
        if constexpr (TransferFunction::kIsReading)
        {
            // minItemSize is the least an element takes in the stream, so a count the check
            // refuses is dropped before it can size the vector.
            if (!transfer.CheckStoredCount(count, minItemSize))
                count = 0;
            // With an unchanged count the elements and their storage are reused, and the walk
            // overwrites their fields.
            if (static_cast<size_t>(count) != items.size())
            {
                items.resize(static_cast<size_t>(count));
                items.shrink_to_fit();
            }
        }
        for (Item& item : items)
            walk(item, transfer);
    }
}

// Moves a byte count, the raw bytes and then the alignment. All three branches must align at the
// same point, or the fields that follow would be read from the wrong place.
template <class TransferFunction>
void TransferPackedBytes(TransferFunction& transfer, std::vector<uint8_t>& data)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.Transfer(data, "m_Data");
        transfer.Align();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        if (!transfer.CheckStoredCount(count, 1))
            count = 0;
        data.resize(static_cast<size_t>(count));
        // An empty array has no storage to read into, so the raw read is skipped; the alignment
        // below still applies.
        if (count > 0)
            transfer.ReadRaw(data.data(), data.size());
        transfer.Align();
    }
    else
    {
        int32_t count = static_cast<int32_t>(data.size());
        transfer.TransferBasicData(count);
        if (count > 0)
            transfer.WriteRaw(data.data(), data.size());
        transfer.Align();
    }
}

// Moves the path and then the packed times, values and slopes in stored order. The slopes also
// carry a range and a start, from which packed numbers are scaled back. The values have no stored
// bit size, so reading sets it. Nothing in the record is an object reference, so remapping returns
// at once.
template <class TransferFunction>
void TransferCompressedCurve(CompressedAnimationCurve& c, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Transfer(c.m_Path, "m_Path");
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.BeginField("m_Times", "PackedBitVector", nullptr, 0);
        transfer.Transfer(c.m_Times.m_NumItems, "m_NumItems");
        TransferPackedBytes(transfer, c.m_Times.m_Data);
        transfer.Transfer(c.m_Times.m_BitSize, "m_BitSize");
        transfer.Align();
        if constexpr (TransferFunction::kIsTypeTree)
        {
            transfer.EndField();
            transfer.BeginField("m_Values", "PackedBitVector", nullptr, 0);
        }
        transfer.Transfer(c.m_Values.m_NumItems, "m_NumItems");
        TransferPackedBytes(transfer, c.m_Values.m_Data);
        transfer.Align();
        if constexpr (TransferFunction::kIsTypeTree)
        {
            transfer.EndField();
            transfer.BeginField("m_Slopes", "PackedBitVector", nullptr, 0);
        }
        transfer.Transfer(c.m_Slopes.m_NumItems, "m_NumItems");
        transfer.Transfer(c.m_Slopes.m_Range, "m_Range");
        transfer.Transfer(c.m_Slopes.m_Start, "m_Start");
        TransferPackedBytes(transfer, c.m_Slopes.m_Data);
        transfer.Transfer(c.m_Slopes.m_BitSize, "m_BitSize");
        transfer.Align();
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.EndField();
        transfer.Transfer(c.m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(c.m_PostInfinity, "m_PostInfinity");
        if constexpr (TransferFunction::kIsReading)
        {
            // The packed values are 32 bits each.
            c.m_Values.m_BitSize = 32;
        }
    }
}

// Stored order is the curve, the attribute, the path, the class ID and the script reference. A
// remap skips the plain fields but must still reach the script.
template <class TransferFunction>
void TransferFloatCurveRecord(FloatCurve& c, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField("curve", "AnimationCurve", nullptr, 0);
        TransferAnimationCurve(c.curve, transfer);
        transfer.EndField();
    }
    else
        TransferAnimationCurve(c.curve, transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(c.attribute, "attribute");
        transfer.Transfer(c.path, "path");
        transfer.Transfer(c.classID, "classID");
    }
    TransferClipPPtr(transfer, c.script, "script", "PPtr<MovraScript>");
}

// Each key is a 4-byte time and an 8-byte reference, which gives the least element size of 12.
// Remapping has to visit every key as well as the script, because the animated values are
// themselves references.
template <class TransferFunction>
void TransferPPtrCurveRecord(PPtrCurve& c, TransferFunction& transfer)
{
    TransferRecordVector(
        transfer, c.curve, "curve", "PPtrKeyframe", 12,
        [](PPtrKeyframe& key, TransferFunction& t) {
            if constexpr (!TransferFunction::kIsRemap)
                t.Transfer(key.time, "time");
            TransferClipPPtr(t, key.value, "value", "PPtr<Object>");
        },
        0);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(c.attribute, "attribute");
        transfer.Transfer(c.path, "path");
        transfer.Transfer(c.classID, "classID");
    }
    TransferClipPPtr(transfer, c.script, "script", "PPtr<MovraScript>");
}

// A binding takes 20 bytes in the stream but 16 in memory: 4 + 4 for path and attribute, 8 for the
// script reference as two 32-bit numbers, then 2 + 1 + 1. In memory the reference is one 32-bit
// instance ID.
template <class TransferFunction>
void TransferGenericBinding(GenericBinding& b, TransferFunction& transfer)
{
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(b.path, "path");
        transfer.Transfer(b.attribute, "attribute");
    }
    TransferClipPPtr(transfer, b.script, "script", "PPtr<Object>");
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(b.classID, "classID");
        transfer.Transfer(b.customType, "customType");
        transfer.Transfer(b.isPPtrCurve, "isPPtrCurve");
    }
}

// The stream holds six bare floats, centre before extent, matching the order the type tree
// describes.
template <class TransferFunction>
void TransferAABB(AABBf& bounds, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField("m_Bounds", "AABB", nullptr, 0);
        DescribeFloats(transfer, "m_Center", "Vector3f", 3);
        DescribeFloats(transfer, "m_Extent", "Vector3f", 3);
        transfer.EndField();
    }
    else if constexpr (!TransferFunction::kIsRemap)
    {
        float* floats[6] = {&bounds.m_Center.x, &bounds.m_Center.y, &bounds.m_Center.z,
                            &bounds.m_Extent.x, &bounds.m_Extent.y, &bounds.m_Extent.z};
        for (float* f : floats)
            transfer.TransferBasicData(*f);
    }
}

// Slopes of one quaternion key from its neighbours (end keys from their one neighbour).
void RecalculateQuaternionSlope(QuaternionAnimationCurve& curve, size_t i)
{
    std::vector<QuaternionKeyframe>& keys = curve.keys;
    const size_t n = keys.size();
    // A lone key has no neighbour to derive a slope from and keeps the slopes it has.
    if (n < 2)
        return;
    Quaternionf slope;
    for (int c = 0; c < 4; ++c)
    {
        float value;
        if (i == 0 || i == n - 1)
        {
            const QuaternionKeyframe& a = keys[i == 0 ? 0 : n - 2];
            const QuaternionKeyframe& b = keys[i == 0 ? 1 : n - 1];
            const float dt = b.time - a.time;
            // Two keys at the same time would divide by zero; they get a flat slope instead.
            value = dt != 0.0f ? (QuatComponent(const_cast<Quaternionf&>(b.value), c) -
                                  QuatComponent(const_cast<Quaternionf&>(a.value), c)) / dt
                               : 0.0f;
        }
        else
        {
            Quaternionf& prev = keys[i - 1].value;
            Quaternionf& here = keys[i].value;
            Quaternionf& next = keys[i + 1].value;
            const float dt1 = keys[i].time - keys[i - 1].time;
            const float dt2 = keys[i + 1].time - keys[i].time;
            const float s1 = std::fabs(dt1) > 0.00001f ? (QuatComponent(here, c) - QuatComponent(prev, c)) / dt1 : 0.0f;
            const float s2 = std::fabs(dt2) > 0.00001f ? (QuatComponent(next, c) - QuatComponent(here, c)) / dt2 : 0.0f;
            // An inner key takes the mean of the slopes on its two sides, not weighted by their
            // lengths. For times 0, 1, 3 and component values 0, 0.2, 0.8 the sides give 0.2 and
            // 0.3, so the slope is 0.25.
            value = 0.5f * s1 + 0.5f * s2;
        }
        QuatComponent(slope, c) = value;
    }
    // Equal slopes on both sides make the curve smooth through the key; a step marked by an
    // infinite slope is lost here.
    keys[i].inSlope = slope;
    keys[i].outSlope = slope;
    curve.ResetCache();
}
} // namespace AnimationClipUnit

using namespace AnimationClipUnit;

// Samples without the segment cache: each component is interpolated on its own and the result is
// normalized. Times outside the keys hold the end values, and a curve without keys gives the
// identity.
Quaternionf EvaluateRotationCurve(const QuaternionAnimationCurve& curve, float t)
{
    const std::vector<QuaternionKeyframe>& keys = curve.keys;
    if (keys.empty())
        return Quaternionf::Identity();
    // Written as a negated comparison so that a NaN time also lands here and returns the first
    // key.
    if (keys.size() == 1 || !(t > keys.front().time))
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Finds the first key later than t. The checks above leave t after the first key and before
    // the last, so both this key and the one before it exist.
    auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const QuaternionKeyframe& k) { return time < k.time; });
    const QuaternionKeyframe& b = *right;
    const QuaternionKeyframe& a = *(right - 1);
    const float dx = b.time - a.time;
    // Hermite works on 0 to 1, so time is divided by the segment length and the slopes below are
    // multiplied by it: a slope of 0.5 over a 2 second segment is passed as 1.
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
    // Interpolating the four components separately does not keep unit length, so a rotation needs
    // this step.
    return Normalize(out);
}

// The vector counterpart of EvaluateRotationCurve, with the same clamping and NaN handling but no
// normalization. A curve without keys gives zero.
Vector3f EvaluateVector3Curve(const Vector3AnimationCurve& curve, float t)
{
    const std::vector<Vector3Keyframe>& keys = curve.keys;
    if (keys.empty())
        return Vector3f{0.0f, 0.0f, 0.0f};
    if (keys.size() == 1 || !(t > keys.front().time))
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const Vector3Keyframe& k) { return time < k.time; });
    const Vector3Keyframe& b = *right;
    const Vector3Keyframe& a = *(right - 1);
    const float dx = b.time - a.time;
    const float u = dx > 0.0f ? (t - a.time) / dx : 0.0f;
    const float* av = &a.value.x;
    const float* bv = &b.value.x;
    const float* ao = &a.outSlope.x;
    const float* bi = &b.inSlope.x;
    float out[3];
    // The step test is made per component, so one component can hold its left value while the
    // others interpolate.
    for (int c = 0; c < 3; ++c)
        out[c] = std::isinf(ao[c]) || std::isinf(bi[c]) ? av[c] : Hermite(u, av[c], ao[c] * dx, bi[c] * dx, bv[c]);
    return Vector3f{out[0], out[1], out[2]};
}

namespace AnimationClipUnit
{
// The cached cubic of the segment holding t (or the constant beyond the keys), then its value.
template <int N, class Key>
void EvaluateThroughSegment(const std::vector<Key>& keys, CurveSegmentCache<N>& cache, float t, float* out)
{
    // The curve is const but its cache is rewritten here when t leaves the cached segment, so
    // sampling one curve changes state shared by all its readers. Requires at least one key.
    if (!cache.Covers(t))
    {
        const Key& first = keys.front();
        const Key& last = keys.back();
        // A constant is stored as a cubic with only its lowest coefficient set, so the evaluation
        // at the end needs no separate case for it.
        auto constant = [&cache](const Key& key, float start, float end) {
            cache.start = start;
            cache.end = end;
            for (int c = 0; c < N; ++c)
            {
                cache.coeff[0][c] = (&key.value.x)[c];
                cache.coeff[1][c] = cache.coeff[2][c] = cache.coeff[3][c] = 0.0f;
            }
        };
        // After the last key the constant is cached with no upper end. Before the first key the
        // cached span starts 1000 before t: for a first key at 0 and t = -2 it runs from -1002 to
        // 0, so nearby earlier times fall in the same span.
        if (keys.size() == 1 || t > last.time)
            constant(last, last.time, std::numeric_limits<float>::infinity());
        else if (t < first.time)
            constant(first, t - 1000.0f, first.time);
        else if (!(t == t))
        {
            // A NaN time fails every comparison, so it is answered with the first key directly and
            // the cache is left as it was.
            for (int c = 0; c < N; ++c)
                out[c] = (&first.value.x)[c];
            return;
        }
        else
        {
            auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                          [](float time, const Key& k) { return time < k.time; });
            if (right == keys.end())
                --right; // exactly at the last key: its segment
            const Key& a = *(right - 1);
            const Key& b = *right;
            const float dx = b.time - a.time;
            cache.start = a.time;
            cache.end = b.time;
            for (int c = 0; c < N; ++c)
            {
                const float p0 = (&a.value.x)[c];
                const float p1 = (&b.value.x)[c];
                const float m0 = (&a.outSlope.x)[c];
                const float m1 = (&b.inSlope.x)[c];
                cache.coeff[0][c] = p0;
                // Besides steps, this catches two keys at the same time, where the divisions below
                // would have a zero length.
                if (std::isinf(m0) || std::isinf(m1) || !(dx > 0.0f))
                {
                    // A stepped segment holds its left value.
                    cache.coeff[1][c] = cache.coeff[2][c] = cache.coeff[3][c] = 0.0f;
                    continue;
                }
                // Coefficients of the cubic in time since the segment start, chosen to meet both
                // values and both slopes. For p0 = 0, p1 = 1, flat slopes and dx = 2 they are 0,
                // 0, 0.75 and -0.25; at u = 2 that gives 3 - 2 = 1, the right key's value.
                const float dy = p1 - p0;
                cache.coeff[1][c] = m0;
                cache.coeff[2][c] = (3.0f * dy / dx - 2.0f * m0 - m1) / dx;
                cache.coeff[3][c] = (m0 + m1 - 2.0f * dy / dx) / (dx * dx);
            }
        }
    }
    // Time since the cached start, not a fraction of the segment as in the uncached evaluation,
    // because the coefficients already include the length.
    const float u = t - cache.start;
    for (int c = 0; c < N; ++c)
        out[c] = cache.coeff[0][c] + u * (cache.coeff[1][c] + u * (cache.coeff[2][c] + u * cache.coeff[3][c]));
}
} // namespace AnimationClipUnit

// Empty curves are answered before the segment lookup, which reads the first and last key. The
// result is normalized, as in the uncached version.
Quaternionf EvaluateCachedSegment(const QuaternionAnimationCurve& curve, float t)
{
    if (curve.keys.empty())
        return Quaternionf::Identity();
    float out[4];
    EvaluateThroughSegment<4>(curve.keys, curve.segment, t, out);
    return Normalize(Quaternionf(out[0], out[1], out[2], out[3]));
}

Vector3f EvaluateCachedSegment(const Vector3AnimationCurve& curve, float t)
{
    if (curve.keys.empty())
        return Vector3f{0.0f, 0.0f, 0.0f};
    float out[3];
    EvaluateThroughSegment<3>(curve.keys, curve.segment, t, out);
    return Vector3f{out[0], out[1], out[2]};
}

Motion::~Motion() { m_Users.Clear(); }

void Motion::AddObjectUser(UserList& users) { UserList::LinkMutually(m_Users, users); }

// The cached range starts as the empty marker, so the first GetRange computes it.
AnimationClip::AnimationClip(MemoryLabel label, int mode)
    : Motion(label, mode), m_ClipAllocator(Kelvo::memory::ChainedAllocator::kDefaultBlockSize), m_CachedRange(kNoRange)
{
}

AnimationClip::~AnimationClip()
{
    // Playing states learn that the clip is gone; any still linked are unlinked.
    if (g_ClipChangedCallback != nullptr)
        g_ClipChangedCallback(nullptr, m_PlayingStates);
    if (!m_PlayingStates.empty())
        AnimationState::OnClipChanged(nullptr, m_PlayingStates);
    // The playing states have been told by now, so the muscle clip's memory goes away after they
    // could last need it.
    DropMuscleClip();
    NotifyObjectUsers(kDidModifyMotion);
}

// Once set, the callback replaces the direct call to AnimationState::OnClipChanged in
// TellPlayingStates, so it has to make the playing states rebind itself.
void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback) { g_ClipChangedCallback = callback; }
AnimationClip::ClipChangedCallback AnimationClip::GetClipChangedCallback() { return g_ClipChangedCallback; }

void AnimationClip::TellPlayingStates()
{
    if (g_ClipChangedCallback != nullptr)
        g_ClipChangedCallback(this, m_PlayingStates);
    // Playing states keep pointers into the curves, so they must rebind even with no callback.
    else if (!m_PlayingStates.empty())
        AnimationState::OnClipChanged(this, m_PlayingStates);
}

// Passes false because the muscle clip has just been loaded and belongs to these curves; the
// range, version and listeners are still refreshed.
void AnimationClip::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    ClipWasModified(false);
}

// An animation type outside 1 to 3 is turned into a legacy clip, which takes its length from its
// curves, so the muscle clip goes too.
void AnimationClip::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (m_AnimationType < 1 || m_AnimationType > 3)
    {
        DropMuscleClip();
        m_AnimationType = kLegacy;
    }
}

// The muscle clip lives in the clip allocator, so its pointer is cleared along with the reset that
// releases the memory. The bindings and the reference mapping describe that clip's values and go
// with it; swapping with empty vectors also frees their capacity, which clear would not.
void AnimationClip::DropMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    std::vector<GenericBinding>().swap(m_GenericBindings);
    std::vector<int32_t>().swap(m_PPtrCurveMapping);
}

// Creates a default muscle clip unless there is one, in an allocator emptied and reserved for the
// known stored size, or at least for the constant itself when that size is 0.
void AnimationClip::EnsureMuscleClip()
{
    if (m_MuscleClip != nullptr)
        return;
    m_ClipAllocator.Reset();
    m_ClipAllocator.Reserve(std::max<size_t>(m_MuscleClipSize, sizeof(Kelvo::ClipMuscleConstant)));
    m_MuscleClip = Kelvo::CreateClipMuscleConstant(m_ClipAllocator);
}

// A size of 0 hides the clip: EnsureMuscleClip can make a default one merely so that a write has
// something to store, and that must not pass for real data.
Kelvo::ClipMuscleConstant* AnimationClip::GetMuscleClip() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

// Replaces the muscle clip with one read from bytes into the clip allocator. On failure both the
// pointer and the size end up empty and false is returned; listeners are notified either way. The
// generic bindings are left as they are.
bool AnimationClip::SetMuscleClipStream(const uint8_t* bytes, size_t size)
{
    std::string error;
    m_MuscleClip = Kelvo::ReadClipMuscleConstant(bytes, size, size, m_ClipAllocator, GetName(), &error);
    m_MuscleClipSize = m_MuscleClip != nullptr ? static_cast<uint32_t>(size) : 0;
    NotifyChanged();
    return m_MuscleClip != nullptr;
}

// Non-legacy clips with a muscle clip use its stop time minus its start time; the others use the
// end of the curve range. Curves running from 1 to 3 therefore give a length of 3, not 2.
float AnimationClip::GetLength()
{
    if (m_AnimationType != kLegacy)
        if (const Kelvo::ClipMuscleConstant* muscle = GetMuscleClip())
            return muscle->m_StopTime - muscle->m_StartTime;
    return GetRange().second;
}

void AnimationClip::NotifyChanged()
{
    NotifyObjectUsers(kDidModifyMotion);
    // Reset before the playing states are told, so that a state asking for the range while
    // rebinding gets a fresh one.
    m_CachedRange = kNoRange;
    ++m_Version;
    TellPlayingStates();
}

// Curve edits pass true, since the muscle clip would no longer match the curves; loading passes
// false to keep it.
void AnimationClip::ClipWasModified(bool dropMuscleClip)
{
    if (dropMuscleClip)
        DropMuscleClip();
    NotifyChanged();
}

namespace AnimationClipUnit
{
// Judges by the last letter alone: "m_LocalPosition.y" gives 1. The letter w gives 3, which is
// valid for a rotation with four components but -1 for a vector with three. An empty name or
// another last letter also gives -1.
int TransformComponent(const std::string& property, int components)
{
    const char last = property.empty() ? '\0' : property.back();
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' ? 3 : -1;
    return component < components ? component : -1;
}

// Position and scale share their steps: find or add the path's curve, merge one component, or
// remove the whole curve. False when nothing changed and no notice is due.
bool SetVector3Curve(std::vector<Vector3Curve>& curves, const std::string& path, const std::string& property,
                     const AnimationCurve* curve, const char* scriptName, const char* removalKind,
                     const char* fieldName)
{
    auto found =
        std::find_if(curves.begin(), curves.end(), [&](const Vector3Curve& c) { return c.path == path; });
    if (curve == nullptr)
    {
        // Removal works on the whole curve, because its components share their keys:
        // "m_LocalPosition" is accepted, "m_LocalPosition.x" is refused.
        if (property != fieldName && property != scriptName)
        {
            ErrorString(std::string("Can't remove individual ") + removalKind + " animation curve " + property +
                        " you must remove the entire animation curve with " + fieldName + ".");
            return false;
        }
        if (found == curves.end())
            return false;
        curves.erase(found);
        return true;
    }
    if (found == curves.end())
    {
        Vector3Curve added;
        added.path = path;
        curves.push_back(added);
        // push_back may move the vector's storage, so the iterator is taken again.
        found = curves.end() - 1;
    }
    const int component = TransformComponent(property, 3);
    if (component < 0)
        ErrorString("Can't assign curve because " + property + " is not a valid Transform property.");
    else
        SetCurveComponent<3, Vector3Keyframe>(found->curve, *curve, component);
    return true;
}
} // namespace AnimationClipUnit

// Sorts a curve by class and property: rotation, position and scale are merged per component into
// one curve per path, anything else becomes a float curve of its own. A null curve removes. Only
// legacy clips can be edited this way.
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
    // Both the stored and the script spelling are accepted. A prefix is enough here, since the
    // component letter follows it and is checked later.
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
            ClipWasModified(true);
            return;
        }
        if (found == m_RotationCurves.end())
        {
            QuaternionCurve added;
            added.path = path;
            m_RotationCurves.push_back(added);
            found = m_RotationCurves.end() - 1;
        }
        const int component = TransformComponent(property, 4);
        if (component < 0)
            ErrorString("Can't assign curve because " + property + " is not a valid Transform property.");
        else
            SetCurveComponent<4, QuaternionKeyframe>(found->curve, *curve, component);
        ClipWasModified(true);
        return;
    }
    // Position is handled here for class 4 only; for class 224 it falls through to the float
    // curves, unlike rotation and scale.
    if (classID == 4 && (StartsWith(property, "m_LocalPosition") || StartsWith(property, "localPosition")))
    {
        if (SetVector3Curve(m_PositionCurves, path, property, curve, "localPosition", "position", "m_LocalPosition"))
            ClipWasModified(true);
        return;
    }
    if (transformClass && (StartsWith(property, "m_LocalScale") || StartsWith(property, "localScale")))
    {
        if (SetVector3Curve(m_ScaleCurves, path, property, curve, "localScale", "scale", "m_LocalScale"))
            ClipWasModified(true);
        return;
    }
    // All four parts identify a float curve, so equal attribute names in two scripts on the same
    // path stay separate.
    auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
        return c.classID == classID && c.path == path && c.attribute == property && c.script == script;
    });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        ClipWasModified(true);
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
    // The whole curve was replaced, not merged; the reset keeps a segment cached in the source
    // from being used for this copy.
    found->curve.ResetCache();
    ClipWasModified(true);
}

// Appends without looking for an existing curve on the same path, unlike SetCurve, which merges.
// Adding a path twice leaves two curves, and SetCurve then finds the first.
void AnimationClip::AddRotationCurve(const QuaternionCurve& curve)
{
    m_RotationCurves.push_back(curve);
    ClipWasModified(true);
}

void AnimationClip::AddPositionCurve(const Vector3Curve& curve)
{
    m_PositionCurves.push_back(curve);
    ClipWasModified(true);
}

void AnimationClip::AddScaleCurve(const Vector3Curve& curve)
{
    m_ScaleCurves.push_back(curve);
    ClipWasModified(true);
}

void AnimationClip::AddPPtrCurve(const PPtrCurve& curve)
{
    m_PPtrCurves.push_back(curve);
    ClipWasModified(true);
}

// Empties the five curve lists and drops the muscle clip; events stay.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

// A quaternion and its negation are the same rotation, but interpolating components between
// opposite signs takes the long way round. Keys are negated where needed so that neighbours have a
// dot product of zero or more, and slopes are then rebuilt.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& rotation : m_RotationCurves)
    {
        std::vector<QuaternionKeyframe>& keys = rotation.curve.keys;
        if (keys.size() < 2)
            continue;
        // Starting from the last key chooses the first key's sign to agree with the end of the
        // curve as stored.
        Quaternionf previous = keys.back().value;
        for (QuaternionKeyframe& key : keys)
        {
            // After (0, 0, 0, 1), a key of (0, 0, 0.1, -0.995) has a dot product of -0.995 and
            // becomes (0, 0, -0.1, 0.995).
            if (Dot(previous, key.value) < 0.0f)
                key.value = Quaternionf(-key.value.x, -key.value.y, -key.value.z, -key.value.w);
            previous = key.value;
        }
        // Slopes depend on both neighbours, so they are computed after all signs are settled. This
        // replaces any slopes the keys had.
        for (size_t i = 0; i < keys.size(); ++i)
            RecalculateQuaternionSlope(rotation.curve, i);
    }
    // Key times have not changed, so the cached range stays valid; playing states still rebind to
    // the changed keys.
    ++m_Version;
    TellPlayingStates();
}

// Keeps events sorted by time, which GetRange relies on when it takes the first and last event. A
// new event goes before existing ones with the same time.
void AnimationClip::AddEvent(const AnimationEvent& event)
{
    auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                               [](const AnimationEvent& e, float time) { return e.time < time; });
    AnimationEvent copy = event;
    // The stored copy belongs to the clip and must not keep a pointer to the state that happened
    // to send the event.
    copy.stateSender = nullptr;
    m_Events.insert(at, copy);
    NotifyChanged();
}

// Fires the events passed when time moves from one sample to the next. Moving forward covers times
// after from up to and including to, so an event at 0.5 fires on 0 to 0.5 and not again on 0.5 to
// 1. Equal times fire nothing.
void AnimationClip::FireEvents(Object& target, float from, float to)
{
    if (from == to || m_Events.empty())
        return;
    // Handlers may add events: walk by index over a stable count.
    const size_t count = m_Events.size();
    if (from < to)
    {
        // An event at exactly 0 would fail the "later than from" test when playback starts at 0,
        // so it is fired here and then skipped by the loop.
        size_t first = 0;
        if (from == 0.0f && m_Events[0].time == 0.0f)
        {
            FireAnimationEvent(m_Events[0], nullptr, target);
            first = 1;
        }
        // The count taken beforehand keeps events added by a handler out of this walk; the second
        // test keeps the index valid if a handler removes some.
        for (size_t i = first; i < count && i < m_Events.size(); ++i)
            if (m_Events[i].time > from && m_Events[i].time <= to)
                FireAnimationEvent(m_Events[i], nullptr, target);
        return;
    }
    // A smaller to means playback wrapped: the tail after from fires first, then the start before
    // to. From 0.9 to 0.1, an event at 0.95 fires and then one at 0.05.
    for (size_t i = 0; i < count && i < m_Events.size(); ++i)
        if (m_Events[i].time > from)
            FireAnimationEvent(m_Events[i], nullptr, target);
    for (size_t i = 0; i < count && i < m_Events.size(); ++i)
        if (m_Events[i].time < to)
            FireAnimationEvent(m_Events[i], nullptr, target);
}

// Spans the first and last times of all curves and events, kept until the next change. It assumes
// keys are sorted, since it looks only at the ends.
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kNoRange)
        return m_CachedRange;
    std::pair<float, float> range = kNoRange;
    auto widen = [&range](float start, float stop) {
        range.first = std::min(range.first, start);
        range.second = std::max(range.second, stop);
    };
    for (const QuaternionCurve& c : m_RotationCurves)
        if (!c.curve.keys.empty())
            widen(c.curve.keys.front().time, c.curve.keys.back().time);
    for (const std::vector<Vector3Curve>* curves : {&m_PositionCurves, &m_ScaleCurves})
        for (const Vector3Curve& c : *curves)
            if (!c.curve.keys.empty())
                widen(c.curve.keys.front().time, c.curve.keys.back().time);
    for (const FloatCurve& c : m_FloatCurves)
    {
        const std::pair<float, float> keys = c.curve.GetRange();
        widen(keys.first, keys.second);
    }
    // The last reference key stays visible for one frame, so the range goes past it: a last key at
    // 1 with a sample rate of 60 ends at about 1.017.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            widen(c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    if (!m_Events.empty())
        widen(m_Events.front().time, m_Events.back().time);
    // A clip with nothing in it gets the range 0 to 1, so its length is 1 rather than minus
    // infinity.
    if (range == kNoRange)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

// One walk for all passes, with the differences settled at compile time. The order of the calls is
// the stored layout, so moving a line changes the format for reading, writing and the type tree
// alike. Remapping skips plain values and visits object references.
template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    NamedObject::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_AnimationType, "m_AnimationType");
        transfer.Transfer(m_Compressed, "m_Compressed", 16);
        transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
        // Brings the stream back to alignment after the two flags, before the lists that follow.
        transfer.Align();
    }

    // Rotations: a compressed clip stores them all packed and an empty plain list; the list
    // the clip does not use is read and dropped.
    std::vector<QuaternionCurve> plainDropped;
    std::vector<CompressedAnimationCurve> packed;
    std::vector<QuaternionCurve>* rotations = &m_RotationCurves;
    if constexpr (TransferFunction::kIsWriting || TransferFunction::kIsReading)
        if (m_Compressed)
            rotations = &plainDropped;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (m_Compressed)
        {
            // Limits the message to one per clip, however many curves start before zero; the small
            // threshold lets rounding errors pass.
            bool reported = false;
            packed.resize(m_RotationCurves.size());
            for (size_t i = 0; i < m_RotationCurves.size(); ++i)
            {
                const QuaternionCurve& c = m_RotationCurves[i];
                if (!reported && !c.curve.keys.empty() && c.curve.keys.front().time < -0.00001f)
                {
                    reported = true;
                    MOVRA_REPORT(FormatString("Animation Clip %s contains negative time keys. This may cause your "
                                              "animation to look wrong, as negative time keys are not supported in "
                                              "compressed animation clips!",
                                              GetName())
                                     .c_str(),
                                 kLogModeLog, GetInstanceID());
                }
                CompressRotationCurve(packed[i], c);
            }
        }
    }
    TransferRecordVector(transfer, *rotations, "m_RotationCurves", "QuaternionCurve", 20,
                         [](QuaternionCurve& c, TransferFunction& t) {
                             TransferTransformCurve<4>(t, c.curve.keys, c.curve.preInfinity, c.curve.postInfinity,
                                                       c.path);
                             c.curve.ResetCache();
                         });
    TransferRecordVector(transfer, packed, "m_CompressedRotationCurves", "CompressedAnimationCurve", 24,
                         [](CompressedAnimationCurve& c, TransferFunction& t) { TransferCompressedCurve(c, t); });
    if constexpr (TransferFunction::kIsReading)
    {
        if (m_Compressed)
        {
            // Curves are unpacked into consecutive slots, and a failed one leaves its slot for the
            // next. With three packed curves and the second damaged, the first and third end up in
            // slots 0 and 1 and the list shrinks to two.
            m_RotationCurves.resize(packed.size());
            std::string damaged;
            size_t kept = 0;
            for (const CompressedAnimationCurve& c : packed)
            {
                if (DecompressRotationCurve(c, m_RotationCurves[kept]))
                    ++kept;
                else
                    damaged += (damaged.empty() ? "'" : ", '") + c.m_Path + "'";
            }
            // Packed counts that disagree would read past their streams: such a curve is dropped.
            m_RotationCurves.resize(kept);
            if (!damaged.empty())
                ErrorStringObject(FormatString("AnimationClip '%s': damaged compressed rotation curves dropped: %s.",
                                               GetName(), damaged.c_str()),
                                  GetInstanceID());
        }
    }
    // Positions come before scales in the stream, so the order of this pair matters.
    for (std::vector<Vector3Curve>* curves : {&m_PositionCurves, &m_ScaleCurves})
        TransferRecordVector(transfer, *curves, curves == &m_PositionCurves ? "m_PositionCurves" : "m_ScaleCurves",
                             "Vector3Curve", 20, [](Vector3Curve& c, TransferFunction& t) {
                                 TransferTransformCurve<3>(t, c.curve.keys, c.curve.preInfinity,
                                                           c.curve.postInfinity, c.path);
                                 c.curve.ResetCache();
                             });
    TransferRecordVector(transfer, m_FloatCurves, "m_FloatCurves", "FloatCurve", 32,
                         [](FloatCurve& c, TransferFunction& t) { TransferFloatCurveRecord(c, t); });
    TransferRecordVector(transfer, m_PPtrCurves, "m_PPtrCurves", "PPtrCurve", 24,
                         [](PPtrCurve& c, TransferFunction& t) { TransferPPtrCurveRecord(c, t); });
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
    TransferAABB(m_Bounds, transfer);
    // Stored ahead of the muscle clip because reading needs the size to reserve its memory.
    if constexpr (!TransferFunction::kIsRemap)
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");

    // The muscle clip is read in place in the clip allocator; a written clip always carries one.
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // Describing the layout needs an instance, and a temporary one avoids creating a muscle
        // clip in the object being described.
        Kelvo::ClipMuscleConstant temporary;
        transfer.Transfer(temporary, "m_MuscleClip");
    }
    else if constexpr (!TransferFunction::kIsRemap)
    {
        if constexpr (TransferFunction::kIsReading)
        {
            // The size reserves the clip allocator's block up front: a size that the rest of the
            // record cannot hold is a damaged record, never a reservation.
            m_MuscleClipSizeRefused = m_MuscleClipSize > transfer.GetReader().BytesLeft();
            if (m_MuscleClipSizeRefused)
            {
                // Reading stops before the muscle clip, bindings and events. Marking the reader
                // and keeping the refusal flag lets VirtualRead report this cause and empty the
                // clip.
                transfer.GetReader().MarkOutOfRange();
                return;
            }
        }
        // When writing a clip without a muscle clip this makes a default one; when reading it
        // provides the object to fill.
        EnsureMuscleClip();
        // The nested walk gets the clip allocator through the transfer's user data, and the
        // pointer is cleared afterwards so that later fields do not see it.
        transfer.m_UserData = static_cast<Kelvo::memory::Allocator*>(&m_ClipAllocator);
        if (m_MuscleClip != nullptr)
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
        transfer.m_UserData = nullptr;
    }

    // The bindings of the muscle clip's values and the objects its reference values name are
    // one record of the stored form; the stream holds its two vectors back to back.
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.BeginField("m_ClipBindingConstant", "AnimationClipBindingConstant", nullptr, 0);
    TransferRecordVector(transfer, m_GenericBindings, "genericBindings", "GenericBinding", 20,
                         [](GenericBinding& b, TransferFunction& t) { TransferGenericBinding(b, t); }, 0);
    // Each entry is a file ID and a path ID of 4 bytes each in the stream, hence the least size of
    // 8, but a single instance ID in memory.
    TransferRecordVector(transfer, m_PPtrCurveMapping, "pptrCurveMapping", "PPtr<Object>", 8,
                         [](int32_t& id, TransferFunction& t) {
                             if constexpr (TransferFunction::kIsTypeTree)
                             {
                                 int32_t fileID = 0, pathID = 0;
                                 t.Transfer(fileID, "m_FileID", 1);
                                 t.Transfer(pathID, "m_PathID", 1);
                             }
                             else
                                 TransferPPtrInstanceId(id, t);
                         },
                         0);
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.EndField();
    TransferRecordVector(transfer, m_Events, "m_Events", "AnimationEvent", 36,
                         [](AnimationEvent& e, TransferFunction& t) { e.Transfer(t); });
}

namespace
{
// A stored key is usable when its time and value are finite numbers and no slope is NaN (an
// infinite slope is a step). Any other key turns every sample near it into NaN, and writing
// the clip compressed would pack values no integer holds.
template <int Components, class Key>
bool KeyIsUsable(const Key& key)
{
    static_assert(sizeof(Key) == (1 + 3 * Components) * sizeof(float), "keys are plain floats");
    float f[1 + 3 * Components];
    memcpy(f, &key, sizeof f);
    // Slot 0 is the time and the next Components slots are the value; the rest are slopes. With
    // three components, slots 0 to 3 must be finite and slots 4 to 9 may be infinite but not NaN.
    for (int i = 0; i <= Components; ++i)
        if (!std::isfinite(f[i]))
            return false;
    for (int i = Components + 1; i < 1 + 3 * Components; ++i)
        if (std::isnan(f[i]))
            return false;
    return true;
}

// Removes a whole curve for one bad key and adds its kind and path to the text reported later. The
// predicate runs once per curve, so no name is listed twice. Curves without keys are kept.
template <int Components, class Curve>
void DropCurvesWithUnusableKeysOf(std::vector<Curve>& curves, const char* kind, std::string& dropped)
{
    auto unusable = [kind, &dropped](const Curve& curve) {
        if (std::all_of(curve.curve.keys.begin(), curve.curve.keys.end(),
                        [](const auto& key) { return KeyIsUsable<Components>(key); }))
            return false;
        dropped += std::string(dropped.empty() ? "" : ", ") + kind + " '" + curve.path + "'";
        return true;
    };
    curves.erase(std::remove_if(curves.begin(), curves.end(), unusable), curves.end());
}
} // namespace

void AnimationClip::DropCurvesWithUnusableKeys()
{
    std::string dropped;
    DropCurvesWithUnusableKeysOf<4>(m_RotationCurves, "rotation", dropped);
    DropCurvesWithUnusableKeysOf<3>(m_PositionCurves, "position", dropped);
    DropCurvesWithUnusableKeysOf<3>(m_ScaleCurves, "scale", dropped);
    if (dropped.empty())
        return;
    ErrorStringObject(FormatString("AnimationClip '%s': curves with a key that is not a finite number are dropped: %s.",
                                   GetName(), dropped.c_str()),
                      GetInstanceID());
    // The dropped curves may have set the start or end of the range.
    m_CachedRange = kNoRange;
}

void AnimationClip::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }

// Runs the shared walk and then decides whether the clip can be kept. A sound record still loses
// single transform curves with unusable keys; a damaged one loses all its curves, events and
// muscle data.
void AnimationClip::VirtualRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    std::string problem;
    // Tested first, because a refused size also marks the reader as out of range and would
    // otherwise get the general message. The clip is validated only when all of it was read.
    if (m_MuscleClipSizeRefused)
        problem = FormatString("its muscle clip of %u bytes is larger than the record", m_MuscleClipSize);
    else if (transfer.GetReader().IsOutOfRange())
        problem = "the stored data ends inside the clip";
    else if (m_MuscleClip != nullptr && m_MuscleClip->m_Clip.Get() != nullptr)
        problem = Kelvo::ValidateClip(*m_MuscleClip->m_Clip);
    if (problem.empty())
    {
        DropCurvesWithUnusableKeys();
        return;
    }
    // A damaged record loads as an empty clip rather than a half-read one.
    ErrorStringObject(FormatString("AnimationClip '%s' could not be loaded: %s.", GetName(), problem.c_str()),
                      GetInstanceID());
    // Everything read so far is discarded, including lists that arrived intact. With the range
    // reset as well, the clip then reports the default range of 0 to 1.
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    m_Events.clear();
    DropMuscleClip();
    m_CachedRange = kNoRange;
}

void AnimationClip::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }

// The clip's fields need one enclosing root, so the walk runs between the opening and closing of a
// base field.
void AnimationClip::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassNameOfInstance(), this, 0);
    Transfer(transfer);
    transfer.EndField();
}

// Hands over the registration function instead of calling it here.
void RegisterAnimationClipClass() { AddClassRegistration(AnimationClip::kClassId, &RegisterClipRecord); }
