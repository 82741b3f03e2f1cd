#pragma once
// Keyframed curves: piecewise cubic Hermite functions of time over float,
// Vector3f and Quaternionf values, with the evaluation caches, wrap modes and
// key insertion that particles, audio and animation clips rely on.
// Evaluating writes the caches: a curve must not be evaluated from two
// threads at the same time.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"

template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // +infinity in a component marks a stepped segment
    T outSlope; // +infinity in a component marks a stepped segment

    KeyframeTpl();
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;

static_assert(sizeof(KeyframeTpl<float>) == 16, "float keys are 16 bytes");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "vector keys are 40 bytes");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "quaternion keys are 52 bytes");

// Growable array of keys under one memory label. Allocation failure is
// reported and answered with null; nothing throws.
template <class T>
class KeyframeArray
{
public:
    typedef KeyframeTpl<T> Key;

    explicit KeyframeArray(int memoryLabel = kDefaultMemoryLabel);
    KeyframeArray(const KeyframeArray& other);
    KeyframeArray& operator=(const KeyframeArray& other);
    ~KeyframeArray();

    int size() const { return m_Size; }
    int capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    int GetMemoryLabel() const { return m_Label; }
    Key* data() { return m_Data; }
    const Key* data() const { return m_Data; }
    Key* begin() { return m_Data; }
    Key* end() { return m_Data + m_Size; }
    const Key* begin() const { return m_Data; }
    const Key* end() const { return m_Data + m_Size; }
    Key& operator[](int i) { return m_Data[i]; }
    const Key& operator[](int i) const { return m_Data[i]; }

    // Emptying an array of borrowed keys lets go of them.
    void clear();
    // Inserts [first, last) before position; answers the first inserted key in the
    // (possibly moved) array, or null when the array could not grow. Borrowed keys are
    // copied into memory of the array's own first.
    Key* InsertRange(Key* position, const Key* first, const Key* last);
    // Points the array at count keys it does not own (a resource image's bytes, which must
    // outlive it): they are never freed by the array. Keys it owned are freed.
    void Borrow(Key* keys, int count);
    // Exactly count keys of undefined value in memory of the array's own (capacity grows to
    // count, not doubled); false when the memory could not be had (the array is then empty).
    bool ResizeUninitialized(int count);
    bool IsBorrowed() const { return m_Borrowed; }

    // Memory label of growable arrays.
    static const int kDefaultMemoryLabel = 58;

private:
    bool Reserve(int newCapacity);

    Key* m_Data;
    int m_Size;
    int m_Capacity;
    int m_Label;
    bool m_Borrowed = false;
};

// Internal wrap codes stored in m_PreInfinity and m_PostInfinity.
enum CurveWrapCode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// Wrap-mode codes at the interface.
enum CurveWrapMode
{
    kCurveWrapModeRepeat = 2,
    kCurveWrapModePingPong = 4,
    kCurveWrapModeClamp = 8,
};

// Between the two: the code of a mode (clamp for an unknown mode) and the mode of a code
// (clamp for an unknown code). Stored curves hold the codes.
int CurveWrapCodeFromMode(int wrapMode);
int CurveWrapModeFromCode(int code);

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;

    // One cached segment as a cubic: value(t) = ((a u + b) u + c) u + d with u = t - time,
    // valid for time <= t < timeEnd.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4]; // a, b, c, d

        void Invalidate();
        bool IsValidFor(float t) const { return time <= t && t < timeEnd; }
        T Evaluate(float t) const;
    };

    AnimationCurveTpl();

    // Wrapped evaluation (pre- and post-wrap modes) with the evaluation cache.
    float Evaluate(float t) requires std::is_same_v<T, float>;
    // Wrapped evaluation without touching the cache.
    float EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>;
    // Clamped evaluation with the clamp cache; an empty curve answers zero.
    T EvaluateClamp(float t);

    void ResetCache();
    // (first key time, last key time), or (+infinity, -infinity) when empty.
    std::pair<float, float> GetRange() const;
    // Index of the inserted key, or -1 when a key already has that time or the time is NaN.
    int AddKey(const Key& key);

    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;
    // The stored wrap codes as they are, for the stored form: a code other than the three
    // known ones is kept (and written back unchanged) and evaluates as clamp.
    int GetPreInfinityCode() const { return m_PreInfinity; }
    int GetPostInfinityCode() const { return m_PostInfinity; }
    void SetInfinityCodes(int preCode, int postCode)
    {
        m_PreInfinity = preCode;
        m_PostInfinity = postCode;
        ResetCache();
    }

    // Times multiplied by factor, slopes divided by it.
    void ScaleTime(float factor) requires std::is_same_v<T, float>;

    // Maps a time into [first key time, last key time] by the wrap modes.
    float WrapTime(float t) const;
    // Left key of the segment holding t; -1 outside the keys (or with fewer than two keys).
    int FindSegmentIndex(float t) const;
    // The same, first trying the three keys next to hint; -1 only with fewer than two keys.
    int FindSegmentIndex(float t, int hint) const;
    // Left and right key of the segment to sample at t, trying the keys next to cache.index first.
    void FindIndexForSampling(const Cache& cache, float t, int& outLeft, int& outRight) const;
    // Fills cache with the segment from key left to key right, shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const;

    int GetKeyCount() const { return m_Curve.size(); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    // Direct access for loaders; whoever changes keys this way calls ResetCache.
    KeyframeArray<T>& GetKeys() { return m_Curve; }
    const KeyframeArray<T>& GetKeys() const { return m_Curve; }

    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    float EvaluateRepeated(float t, float begin, float end) requires std::is_same_v<T, float>;

    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeArray<T> m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// For curve tools interpolating between two keys: a stepped segment holds the left value.
template <class T>
void HandleSteppedCurve(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, T& value);
// Every component of a stepped segment gets an infinite tangent.
template <class T>
void HandleSteppedTangent(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, T& tangent);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class KeyframeArray<float>;
extern template class KeyframeArray<Vector3f>;
extern template class KeyframeArray<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

// The one stored form of a float curve, shared by every owner (audio sources and filters,
// particle curves, clips, script fields): "m_Curve" (vector of Keyframe: "time", "value",
// "inSlope", "outSlope"), "m_PreInfinity" and "m_PostInfinity" (the wrap codes), those three
// declared with meta flag 1; the type declares version 2. The owner opens and closes the field's own node. Binary: the key
// count, 16 bytes a key, the two codes, all 4-byte items without padding. Reading drops the
// evaluation caches. A stored key count larger than the bytes left refuses the keys, leaves
// the curve empty and answers false. With a resource image requested, the stream holds the
// count and an offset into the image and the curve borrows the keys in place (a misaligned
// range is copied); a range outside the image leaves the curve empty.
// A curve's items keep the native byte order whatever the stream's: the writer of a
// big-endian file swaps other fields, never these.
template <class TransferFunction, class T>
void TransferCurveItem(TransferFunction& transfer, T& value)
{
    if constexpr (TransferFunction::kIsWriting && requires { transfer.WriteRaw(&value, sizeof(T)); })
        transfer.WriteRaw(&value, sizeof(T));
    else if constexpr (!TransferFunction::kIsWriting && requires { transfer.ReadRaw(&value, sizeof(T)); })
        transfer.ReadRaw(&value, sizeof(T));
    else
        transfer.TransferBasicData(value);
}

template <class TransferFunction>
bool TransferAnimationCurve(AnimationCurve& curve, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemap)
    {
        return true;
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        static const char* const kKeyNames[4] = {"time", "value", "inSlope", "outSlope"};
        transfer.SetVersion(2);
        int32_t count = curve.GetKeyCount();
        transfer.BeginField("m_Curve", "vector", nullptr, 1);
        transfer.BeginArrayField("Array", "Array", &count, 0);
        transfer.BeginField("data", "Keyframe", nullptr, 0);
        for (const char* name : kKeyNames)
        {
            transfer.BeginField(name, "float", nullptr, 0);
            transfer.SetCurrentByteSize(4);
            transfer.EndField();
        }
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
        int32_t pre = 0;
        int32_t post = 0;
        transfer.Transfer(pre, "m_PreInfinity", 1);
        transfer.Transfer(post, "m_PostInfinity", 1);
        return true;
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        int32_t count = curve.GetKeyCount();
        TransferCurveItem(transfer, count);
        for (int i = 0; i < count; ++i)
        {
            Keyframe key = curve.GetKey(i);
            TransferCurveItem(transfer, key.time);
            TransferCurveItem(transfer, key.value);
            TransferCurveItem(transfer, key.inSlope);
            TransferCurveItem(transfer, key.outSlope);
        }
        int32_t pre = curve.GetPreInfinityCode();
        int32_t post = curve.GetPostInfinityCode();
        TransferCurveItem(transfer, pre);
        TransferCurveItem(transfer, post);
        return true;
    }
    else
    {
        KeyframeArray<float>& keys = curve.GetKeys();
        bool intact = true;
        int32_t count = 0;
        bool fromImage = false;
        if constexpr (requires { transfer.TakeResourceImageRequest(); })
            fromImage = transfer.TakeResourceImageRequest();
        if (fromImage)
        {
            int32_t offset = 0;
            TransferCurveItem(transfer, count);
            TransferCurveItem(transfer, offset);
            const uint8_t* bytes =
                count >= 0 ? transfer.GetReader().FetchRange(static_cast<uint32_t>(offset),
                                                             static_cast<size_t>(count) * sizeof(Keyframe))
                           : nullptr;
            if (bytes == nullptr)
            {
                keys.clear();
                intact = false;
            }
            else if (count == 0)
            {
                // No keys, still in the image's place: what the curve owned is freed.
                keys.Borrow(const_cast<Keyframe*>(reinterpret_cast<const Keyframe*>(bytes)), 0);
            }
            else if (reinterpret_cast<uintptr_t>(bytes) % alignof(Keyframe) == 0)
            {
                keys.Borrow(const_cast<Keyframe*>(reinterpret_cast<const Keyframe*>(bytes)), count);
            }
            else if (keys.ResizeUninitialized(count))
            {
                std::memcpy(static_cast<void*>(keys.data()), bytes, static_cast<size_t>(count) * sizeof(Keyframe));
            }
        }
        else
        {
            TransferCurveItem(transfer, count);
            intact = transfer.CheckStoredCount(count, sizeof(Keyframe));
            if (!intact || !keys.ResizeUninitialized(count))
                keys.clear();
            for (Keyframe& key : keys)
            {
                TransferCurveItem(transfer, key.time);
                TransferCurveItem(transfer, key.value);
                TransferCurveItem(transfer, key.inSlope);
                TransferCurveItem(transfer, key.outSlope);
            }
        }
        int32_t pre = kCurveWrapClamp;
        int32_t post = kCurveWrapClamp;
        TransferCurveItem(transfer, pre);
        TransferCurveItem(transfer, post);
        curve.SetInfinityCodes(pre, post);
        return intact;
    }
}
