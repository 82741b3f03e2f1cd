/*
 * Stores keyframes sorted by time and evaluates the piecewise cubic through them. KeyframeArray
 * holds the keys in its own block or borrows them until the first growth. AnimationCurveTpl finds
 * the segment around a time, turns it into four coefficients and answers further times in that
 * segment from a cache; Evaluate and EvaluateClamp each have their own. The searches need key
 * times in ascending order, which AddKey keeps up, and any change to keys or wrap codes must reset
 * both caches. An infinite slope marks a stepped segment, which holds its left value.
 */
#include "Runtime/Maths/AnimationCurve.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/Logging.h"

namespace
{
// Serves two purposes: as a slope it marks a step, and as a cache time it marks an open or
// unusable interval.
const float kInfinity = std::numeric_limits<float>::infinity();

// Component access shared by the three value types.
template <class T>
struct CurveValue;

template <>
struct CurveValue<float>
{
    static const int kCount = 1;
    static const bool kStepsWhole = false;
    // The index is ignored, so the loops over kCount also work for a plain float.
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};

template <>
struct CurveValue<Vector3f>
{
    static const int kCount = 3;
    static const bool kStepsWhole = false;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};

template <>
struct CurveValue<Quaternionf>
{
    static const int kCount = 4;
    // A rotation steps as a whole: stepping single components would leave a non-rotation.
    static const bool kStepsWhole = true;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

template <class T>
T ZeroValue()
{
    T v;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        CurveValue<T>::Get(v, i) = 0.0f;
    return v;
}

// Per component: is the segment from left to right stepped there?
template <class T>
void SteppedComponents(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, bool stepped[4])
{
    // Only positive infinity counts, on either side of the segment. If just y is infinite, a
    // vector steps in y alone, while a rotation steps in all four components. Entries beyond
    // kCount are left unset.
    typedef CurveValue<T> V;
    bool any = false;
    for (int i = 0; i < V::kCount; ++i)
    {
        stepped[i] = V::Get(left.outSlope, i) == kInfinity || V::Get(right.inSlope, i) == kInfinity;
        any = any || stepped[i];
    }
    if (V::kStepsWhole)
        for (int i = 0; i < V::kCount; ++i)
            stepped[i] = any;
}
}

int CurveWrapCodeFromMode(int wrapMode)
{
    if (wrapMode == kCurveWrapModePingPong)
        return kCurveWrapPingPong;
    if (wrapMode == kCurveWrapModeRepeat)
        return kCurveWrapRepeat;
    // Modes without a code of their own become clamp, so reading such a mode back gives clamp
    // rather than the value that was set.
    return kCurveWrapClamp;
}

int CurveWrapModeFromCode(int code)
{
    if (code == kCurveWrapPingPong)
        return kCurveWrapModePingPong;
    if (code == kCurveWrapRepeat)
        return kCurveWrapModeRepeat;
    return kCurveWrapModeClamp;
}

// ---------------------------------------------------------------------------
// Keys

template <class T>
KeyframeTpl<T>::KeyframeTpl()
    : time(0.0f), value(ZeroValue<T>()), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

// Both slopes start at zero, so the curve is flat at the key until they are set.
template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template <class T>
KeyframeArray<T>::KeyframeArray(int memoryLabel) : m_Data(nullptr), m_Size(0), m_Capacity(0), m_Label(memoryLabel)
{
}

// The copy gets its own block even if the source borrows its keys. If the allocation fails, the
// error is logged and the copy stays empty.
template <class T>
KeyframeArray<T>::KeyframeArray(const KeyframeArray& other)
    : m_Data(nullptr), m_Size(0), m_Capacity(0), m_Label(other.m_Label)
{
    InsertRange(end(), other.begin(), other.end());
}

template <class T>
KeyframeArray<T>& KeyframeArray<T>::operator=(const KeyframeArray& other)
{
    // Without this test, assigning an array to itself would clear it before its keys were copied.
    if (this != &other)
    {
        clear();
        InsertRange(end(), other.begin(), other.end());
    }
    return *this;
}

template <class T>
KeyframeArray<T>::~KeyframeArray()
{
    if (!m_Borrowed)
        std::free(m_Data);
}

// An own block is kept with its capacity for reuse; borrowed keys are only let go.
template <class T>
void KeyframeArray<T>::clear()
{
    if (m_Borrowed)
    {
        m_Data = nullptr;
        m_Capacity = 0;
        m_Borrowed = false;
    }
    m_Size = 0;
}

// Points the array at keys that the caller keeps owning and must keep alive while they are
// borrowed. A null pointer or a count of zero or less gives an empty array.
template <class T>
void KeyframeArray<T>::Borrow(Key* keys, int count)
{
    if (!m_Borrowed)
        std::free(m_Data);
    m_Data = keys;
    m_Size = keys != nullptr && count > 0 ? count : 0;
    // Capacity equal to size leaves no spare room, so any insertion has to go through Reserve,
    // which makes the copy.
    m_Capacity = m_Size;
    m_Borrowed = m_Data != nullptr;
}

// Gives room for count keys with indeterminate contents, which the caller must fill before
// reading. Zero or a negative count succeeds with an empty array; after a failed allocation the
// array is empty as well.
template <class T>
bool KeyframeArray<T>::ResizeUninitialized(int count)
{
    clear();
    if (count <= 0)
        return true;
    if (!Reserve(count))
        return false;
    m_Size = count;
    return true;
}

// Makes room without changing the size. On failure it returns false and the array keeps its
// previous keys, borrowed or owned.
template <class T>
bool KeyframeArray<T>::Reserve(int newCapacity)
{
    if (m_Borrowed)
    {
        // The first change of borrowed keys copies them: the image is never written or freed.
        const int capacity = std::max(newCapacity, m_Size);
        // At least one key is requested, because malloc may return null for zero bytes and that
        // would look like a failure.
        Key* own = static_cast<Key*>(std::malloc(static_cast<size_t>(capacity > 0 ? capacity : 1) * sizeof(Key)));
        if (own == nullptr)
        {
            ErrorStringMsg("Could not allocate memory: %d keyframes (memory label %d)", capacity, m_Label);
            return false;
        }
        if (m_Size > 0)
            std::memcpy(static_cast<void*>(own), m_Data, static_cast<size_t>(m_Size) * sizeof(Key));
        m_Data = own;
        m_Capacity = capacity;
        m_Borrowed = false;
        return true;
    }
    if (newCapacity <= m_Capacity)
        return true;
    // Keys are plain floats, so moving them bytewise is a valid move.
    void* grown = std::realloc(m_Data, static_cast<size_t>(newCapacity) * sizeof(Key));
    // A failed realloc leaves the old block alive, so m_Data is replaced only after this test.
    if (grown == nullptr)
    {
        ErrorStringMsg("Could not allocate memory: %d keyframes (memory label %d)", newCapacity, m_Label);
        return false;
    }
    m_Data = static_cast<Key*>(grown);
    m_Capacity = newCapacity;
    return true;
}

// Inserts the keys before position and returns the first inserted one, or null on failure with the
// array unchanged. Growth may move the block, so the caller must go on with the returned pointer.
template <class T>
typename KeyframeArray<T>::Key* KeyframeArray<T>::InsertRange(Key* position, const Key* first, const Key* last)
{
    // Taken before any growth, since position points into the old block.
    int offset = static_cast<int>(position - m_Data);
    long count = last - first;
    if (offset < 0 || offset > m_Size || count < 0)
    {
        ErrorString("KeyframeArray::InsertRange: insertion position or range is invalid");
        return nullptr;
    }
    // Compared by subtraction, because adding first could overflow int.
    if (count > INT_MAX - m_Size)
    {
        ErrorString("KeyframeArray::InsertRange: too many keyframes");
        return nullptr;
    }
    int newSize = m_Size + static_cast<int>(count);

    // Keys taken from this very array would move with it: copy them out first.
    Key* copy = nullptr;
    if (count > 0 && first >= m_Data && first < m_Data + m_Size)
    {
        copy = static_cast<Key*>(std::malloc(static_cast<size_t>(count) * sizeof(Key)));
        if (copy == nullptr)
        {
            ErrorStringMsg("Could not allocate memory: %ld keyframes (memory label %d)", count, m_Label);
            return nullptr;
        }
        std::memcpy(static_cast<void*>(copy), first, static_cast<size_t>(count) * sizeof(Key));
        first = copy;
    }

    if (newSize > m_Capacity)
    {
        // Doubling keeps repeated single insertions cheap, and a larger request wins: from a full
        // capacity of 8, adding one key gives 16 and adding twenty gives 28. Above half of INT_MAX
        // the doubling is capped instead of overflowing.
        int doubled = m_Capacity > INT_MAX / 2 ? INT_MAX : m_Capacity * 2;
        if (!Reserve(std::max(doubled, newSize)))
        {
            std::free(copy);
            return nullptr;
        }
    }
    Key* at = m_Data + offset;
    // The old and new places of the tail may overlap, hence memmove. With 5 keys, inserting one at
    // offset 2 moves the last three up by one.
    if (m_Size > offset)
        std::memmove(static_cast<void*>(at + count), at, static_cast<size_t>(m_Size - offset) * sizeof(Key));
    if (count > 0)
        std::memcpy(static_cast<void*>(at), first, static_cast<size_t>(count) * sizeof(Key));
    m_Size = newSize;
    std::free(copy);
    return at;
}

// ---------------------------------------------------------------------------
// Cache

template <class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    // The interval runs from infinity to 0 and so contains no time, while index 0 remains a usable
    // search hint.
    index = 0;
    time = kInfinity;
    timeEnd = 0.0f;
    for (T& c : coeff)
        c = ZeroValue<T>();
}

template <class T>
T AnimationCurveTpl<T>::Cache::Evaluate(float t) const
{
    typedef CurveValue<T> V;
    // The cubic is expressed in time since the segment's start. With coefficients 0, 0, 2, 1 and a
    // start of 3, t = 3.5 gives 2 * 0.5 + 1 = 2.
    float u = t - time;
    T result;
    for (int i = 0; i < V::kCount; ++i)
    {
        float a = V::Get(coeff[0], i), b = V::Get(coeff[1], i), c = V::Get(coeff[2], i), d = V::Get(coeff[3], i);
        V::Get(result, i) = ((a * u + b) * u + c) * u + d;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Curve

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl() : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp)
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// Evaluation asks the caches before it looks at the keys, so without this call after a change the
// old values would keep coming back.
template <class T>
void AnimationCurveTpl<T>::ResetCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The reversed infinite range is neutral when ranges are merged by minimum and maximum.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

// Finds the keys on either side of t. Playback mostly moves in small steps, so up to three
// segments on either side of the cached index are tried before the binary search. With keys at 0
// to 5 and hint 2, t = 4.5 passes 3 and 4 and stops at 5, giving the pair 4 and 5.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& outLeft, int& outRight) const
{
    int n = m_Curve.size();
    int hint = cache.index;
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time)
        {
            for (int j = 0; j < 3; ++j)
                if (hint + j + 1 < n && t < m_Curve[hint + j + 1].time)
                {
                    outLeft = hint + j;
                    outRight = std::min(n - 1, hint + j + 1);
                    return;
                }
        }
        else if (t <= m_Curve[hint].time)
        {
            // Walks back to the first key at or before t, so a time exactly on a key belongs to
            // the segment that starts there, just as upper_bound decides below.
            for (int j = 0; j < 3; ++j)
                if (hint - j >= 0 && t >= m_Curve[hint - j].time)
                {
                    outLeft = hint - j;
                    outRight = std::min(n - 1, hint - j + 1);
                    return;
                }
        }
    }

    // First key whose time is greater than t.
    const Key* k = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                    [](float value, const Key& key) { return value < key.time; });
    int index = static_cast<int>(k - m_Curve.begin());
    // Callers only ask for t at or after the first key; rounding can still land just before it.
    outLeft = std::max(index - 1, 0);
    // At the last key both indices are n - 1, a segment without length that evaluates to that
    // key's value.
    outRight = std::max(std::min(index, n - 1), 0);
}

// Prepares the cache for one segment. The offset shifts only the interval, so the same cubic can
// serve a later or earlier repetition of the curve.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const
{
    typedef CurveValue<T> V;
    const Key& l = m_Curve[left];
    const Key& r = m_Curve[right];
    cache.index = left;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // Keys closer than this would blow up the cubic's coefficients.
    float dx = r.time - l.time;
    if (dx < 0.0001f)
        dx = 0.0001f;

    bool stepped[4];
    SteppedComponents(l, r, stepped);
    for (int i = 0; i < V::kCount; ++i)
    {
        float value = V::Get(l.value, i);
        // An infinite slope would turn the formulas below into infinities or NaN, so the component
        // becomes a constant.
        if (stepped[i])
        {
            V::Get(cache.coeff[0], i) = 0.0f;
            V::Get(cache.coeff[1], i) = 0.0f;
            V::Get(cache.coeff[2], i) = 0.0f;
            V::Get(cache.coeff[3], i) = value;
            continue;
        }
        float dy = V::Get(r.value, i) - value;
        float m1 = V::Get(l.outSlope, i);
        float m2 = V::Get(r.inSlope, i);
        // Solved so that the cubic meets both values and both slopes. With dx = 2, dy = 4 and flat
        // slopes, a = -8 / 8 = -1 and b = 12 / 4 = 3; halfway, at u = 1, the value has risen by 2,
        // and at u = 2 by the full 4.
        V::Get(cache.coeff[0], i) = (m1 * dx + m2 * dx - 2.0f * dy) / (dx * dx * dx);
        V::Get(cache.coeff[1], i) = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / (dx * dx);
        V::Get(cache.coeff[2], i) = m1;
        V::Get(cache.coeff[3], i) = value;
    }
}

// Maps a time outside the keys back into their range by the wrap code of that side. Times inside,
// both ends included, come back unchanged.
template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    int n = m_Curve.size();
    if (n == 0)
        return t;
    float begin = m_Curve[0].time;
    float end = m_Curve[n - 1].time;
    float length = end - begin;

    int code;
    if (t < begin)
        code = m_PreInfinity;
    else if (t > end)
        code = m_PostInfinity;
    else
        return t;

    if (code == kCurveWrapClamp)
        return t < begin ? begin : end;
    // A single key (or keys sharing one time) spans no length to wrap over.
    if (!(length > 0.0f))
        return begin;
    // Floor keeps the remainder from going negative before the first key. With keys from 1 to 3,
    // repeating maps t = 0 to x = -1, then -1 + 2 = 1, so time 2. With keys from 0 to 2, ping-pong
    // maps t = 3 to 2 - |3 - 2| = 1, on the way back.
    float x = t - begin;
    if (code == kCurveWrapPingPong)
        return begin + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
    // Repeat, and every stored code without a meaning of its own.
    return begin + (x - length * std::floor(x / length));
}

// Evaluates a repeated copy and caches it in place. With keys at 0 and 2, t = 5 wraps to 1; the
// offset of 4 makes the cached segment cover 4 to 6, so t = 5.5 is answered without wrapping
// again.
template <class T>
float AnimationCurveTpl<T>::EvaluateRepeated(float t, float begin, float end) requires std::is_same_v<T, float>
{
    float x = t - begin;
    float length = end - begin;
    // Keys that all share one time span nothing to repeat.
    float wrapped = length > 0.0f ? begin + (x - length * std::floor(x / length)) : begin;
    int left, right;
    FindIndexForSampling(m_Cache, wrapped, left, right);
    // The cache answers for the repeated copy of the segment that holds t.
    CalculateCacheData(m_Cache, left, right, t - wrapped);
    return m_Cache.Evaluate(t);
}

// The cache comes first, then the short curves (0 without keys, the value of a single key), then
// the side of the range t lies on. Besides returning the value, most paths leave an interval
// behind for the next call.
template <class T>
float AnimationCurveTpl<T>::Evaluate(float t) requires std::is_same_v<T, float>
{
    if (m_Cache.IsValidFor(t))
        return m_Cache.Evaluate(t);

    int n = m_Curve.size();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_Curve[0].value;

    float begin = m_Curve[0].time;
    float end = m_Curve[n - 1].time;
    // The end itself counts as outside: a repeating curve starts over there and gives the value at
    // its first key.
    if (t >= end)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
            return EvaluateRepeated(t, begin, end);
        // The returning half runs the segment backwards, which shifting a cached cubic cannot
        // express, so ping-pong bypasses the cache.
        if (m_PostInfinity == kCurveWrapPingPong)
            return EvaluateWithoutCache(t);
        m_Cache.time = end;
        m_Cache.timeEnd = kInfinity;
        m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = 0.0f;
        m_Cache.coeff[3] = m_Curve[n - 1].value;
        return m_Cache.coeff[3];
    }
    if (t >= begin)
    {
        int left, right;
        FindIndexForSampling(m_Cache, t, left, right);
        CalculateCacheData(m_Cache, left, right, 0.0f);
        return m_Cache.Evaluate(t);
    }
    if (t < begin)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
            return EvaluateRepeated(t, begin, end);
        if (m_PreInfinity == kCurveWrapPingPong)
            return EvaluateWithoutCache(t);
        // The start has to be finite: from minus infinity, the elapsed time would be infinite and
        // multiplying it by the zero coefficients would give NaN. With the first key at 0, t = -5
        // caches -1005 to 0; earlier times compute a new interval.
        m_Cache.time = t - 1000.0f;
        m_Cache.timeEnd = begin;
        m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = 0.0f;
        m_Cache.coeff[3] = m_Curve[0].value;
        return m_Cache.coeff[3];
    }
    // t is NaN: no time on the curve, no value.
    return t;
}

// Leaves the cache untouched and reads only its index as a search hint, so it can be const. It
// wraps by the infinity codes and then blends the two keys directly.
template <class T>
float AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>
{
    int n = m_Curve.size();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_Curve[0].value;

    float wrapped = WrapTime(t);
    int left, right;
    FindIndexForSampling(m_Cache, wrapped, left, right);
    const Key& l = m_Curve[left];
    const Key& r = m_Curve[right];
    float dx = r.time - l.time;
    // Happens at the last key, where left and right are the same, and avoids the division by zero
    // below.
    if (dx == 0.0f)
        return l.value;
    if (l.outSlope == kInfinity || r.inSlope == kInfinity)
        return l.value;

    // Hermite form over s from 0 to 1; slopes are per unit of time, so they are multiplied by dx.
    // For values 0 and 4 with flat slopes, s = 0.5 weights the right value by 0.75 - 0.25 = 0.5
    // and gives 2.
    float s = (wrapped - l.time) / dx;
    float s2 = s * s;
    float s3 = s2 * s;
    return l.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + dx * l.outSlope * (s3 - 2.0f * s2 + s) +
           dx * r.inSlope * (s3 - s2) + r.value * (3.0f * s2 - 2.0f * s3);
}

// Holds the end values outside the keys whatever the infinity codes say. Its separate cache is
// needed because Evaluate may have a repeated segment cached for the same time.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    if (m_ClampCache.IsValidFor(t))
        return m_ClampCache.Evaluate(t);

    int n = m_Curve.size();
    if (n == 0)
        return ZeroValue<T>();

    const Key& first = m_Curve[0];
    const Key& last = m_Curve[n - 1];
    if (t > last.time)
    {
        m_ClampCache.time = last.time;
        m_ClampCache.timeEnd = kInfinity;
        m_ClampCache.coeff[0] = m_ClampCache.coeff[1] = m_ClampCache.coeff[2] = ZeroValue<T>();
        m_ClampCache.coeff[3] = last.value;
    }
    else if (t < first.time)
    {
        m_ClampCache.time = t - 1000.0f;
        m_ClampCache.timeEnd = first.time;
        m_ClampCache.coeff[0] = m_ClampCache.coeff[1] = m_ClampCache.coeff[2] = ZeroValue<T>();
        m_ClampCache.coeff[3] = first.value;
    }
    else
    {
        int left, right;
        FindIndexForSampling(m_ClampCache, t, left, right);
        CalculateCacheData(m_ClampCache, left, right, 0.0f);
    }
    return m_ClampCache.Evaluate(t);
}

// Inserts the key at its sorted place and returns its index, or -1 if the time is NaN, already
// taken or memory runs out. With times 0, 1 and 3, adding 2 returns 2 and adding 1 returns -1.
template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    ResetCache();
    // NaN compares false with everything, so such a key would break the order that the binary
    // searches rely on.
    if (std::isnan(key.time))
    {
        ErrorString("AnimationCurve::AddKey: the key's time is not a number");
        return -1;
    }
    Key* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                     [](const Key& k, float value) { return k.time < value; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    Key* inserted = m_Curve.InsertRange(position, &key, &key + 1);
    if (inserted == nullptr)
        return -1;
    return static_cast<int>(inserted - m_Curve.begin());
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = CurveWrapCodeFromMode(wrapMode);
    // The cache may hold a stretch before the first key that was computed under the old code.
    ResetCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = CurveWrapCodeFromMode(wrapMode);
    ResetCache();
}

template <class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return CurveWrapModeFromCode(m_PreInfinity);
}

template <class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return CurveWrapModeFromCode(m_PostInfinity);
}

// Slopes are value per time, so they shrink as times grow and the shape is kept: factor 2 turns
// time 1 into 2 and slope 3 into 1.5. The factor must be above zero: zero divides the slopes by
// zero, and a negative one reverses the key order.
template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor) requires std::is_same_v<T, float>
{
    for (Key& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    ResetCache();
}

// Returns the segment strictly between the first and last key, or -1 at the ends, outside them or
// with fewer than two keys. A time on an inner key belongs to the segment before it: with keys at
// 0, 1 and 2, t = 1 gives 0.
template <class T>
int AnimationCurveTpl<T>::FindSegmentIndex(float t) const
{
    int n = m_Curve.size();
    if (n < 2 || t <= m_Curve[0].time || t >= m_Curve[n - 1].time)
        return -1;
    const Key* k = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                    [](const Key& key, float value) { return key.time < value; });
    int index = static_cast<int>(k - m_Curve.begin()) - 1;
    return std::max(0, std::min(index, n - 2));
}

// Unlike the version without a hint, it also answers outside the keys: times up to the first key
// give 0, and times from the last key on give n - 2. Only fewer than two keys give -1.
template <class T>
int AnimationCurveTpl<T>::FindSegmentIndex(float t, int hint) const
{
    int n = m_Curve.size();
    if (n < 2)
        return -1;
    if (hint >= 0 && hint < n)
    {
        // The hint is used only if three more keys exist on that side, so the probes need no
        // bounds tests of their own.
        if (t > m_Curve[hint].time && hint + 3 < n)
        {
            for (int j = 0; j < 3; ++j)
                if (t < m_Curve[hint + j + 1].time)
                    return hint + j;
        }
        else if (t <= m_Curve[hint].time && hint - 3 >= 0)
        {
            for (int j = 1; j <= 3; ++j)
                if (m_Curve[hint - j].time < t)
                    return hint - j;
        }
    }
    const Key* k = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                    [](const Key& key, float value) { return key.time < value; });
    int index = static_cast<int>(k - m_Curve.begin()) - 1;
    return std::max(0, std::min(index, n - 2));
}

// ---------------------------------------------------------------------------
// Stepped segments

template <class T>
void HandleSteppedCurve(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, T& value)
{
    // Applied to an already interpolated value: stepped components are replaced by the left key's
    // and the others stay as computed.
    bool stepped[4];
    SteppedComponents(left, right, stepped);
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        if (stepped[i])
            CurveValue<T>::Get(value, i) = CurveValue<T>::Get(left.value, i);
}

// Writes the same infinity that SteppedComponents looks for, so a key given this tangent steps
// again.
template <class T>
void HandleSteppedTangent(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, T& tangent)
{
    // Per component for every value type, quaternions included.
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        if (CurveValue<T>::Get(left.outSlope, i) == kInfinity || CurveValue<T>::Get(right.inSlope, i) == kInfinity)
            CurveValue<T>::Get(tangent, i) = kInfinity;
}

// The templates are defined in this source file, so other sources can link only against the types
// instantiated here. A further value type needs its own CurveValue and its own lines in this list.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class KeyframeArray<float>;
template class KeyframeArray<Vector3f>;
template class KeyframeArray<Quaternionf>;
template class AnimationCurveTpl<float>;
// The vector and rotation curves are instantiated member by member (the inline ones too, which
// unoptimised builds call out of line): instantiating the whole class would, with some
// compilers, also instantiate the float-only members.
#define MOVRA_INSTANTIATE_CURVE_MEMBERS(T)                                                                          \
    template void AnimationCurveTpl<T>::Cache::Invalidate();                                                       \
    template T AnimationCurveTpl<T>::Cache::Evaluate(float) const;                                                 \
    template AnimationCurveTpl<T>::AnimationCurveTpl();                                                            \
    template void AnimationCurveTpl<T>::ResetCache();                                                              \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                                       \
    template void AnimationCurveTpl<T>::FindIndexForSampling(const Cache&, float, int&, int&) const;               \
    template void AnimationCurveTpl<T>::CalculateCacheData(Cache&, int, int, float) const;                         \
    template float AnimationCurveTpl<T>::WrapTime(float) const;                                                    \
    template T AnimationCurveTpl<T>::EvaluateClamp(float);                                                         \
    template int AnimationCurveTpl<T>::AddKey(const Key&);                                                         \
    template void AnimationCurveTpl<T>::SetPreInfinity(int);                                                       \
    template void AnimationCurveTpl<T>::SetPostInfinity(int);                                                      \
    template int AnimationCurveTpl<T>::GetPreInfinity() const;                                                     \
    template int AnimationCurveTpl<T>::GetPostInfinity() const;                                                    \
    template int AnimationCurveTpl<T>::FindSegmentIndex(float) const;                                              \
    template int AnimationCurveTpl<T>::FindSegmentIndex(float, int) const;                                         \
    template bool AnimationCurveTpl<T>::Cache::IsValidFor(float) const;                                            \
    template int AnimationCurveTpl<T>::GetKeyCount() const;                                                        \
    template const AnimationCurveTpl<T>::Key& AnimationCurveTpl<T>::GetKey(int) const;                             \
    template KeyframeArray<T>& AnimationCurveTpl<T>::GetKeys();                                                    \
    template const KeyframeArray<T>& AnimationCurveTpl<T>::GetKeys() const;                                        \
    template const AnimationCurveTpl<T>::Cache& AnimationCurveTpl<T>::GetEvaluationCache() const;                  \
    template const AnimationCurveTpl<T>::Cache& AnimationCurveTpl<T>::GetClampCache() const;
// A member added to the curve class must be added to the list above too, or its vector and
// rotation forms may be missing when linking.
MOVRA_INSTANTIATE_CURVE_MEMBERS(Vector3f)
MOVRA_INSTANTIATE_CURVE_MEMBERS(Quaternionf)
#undef MOVRA_INSTANTIATE_CURVE_MEMBERS

template void HandleSteppedCurve(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float&);
template void HandleSteppedCurve(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, Vector3f&);
template void HandleSteppedCurve(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, Quaternionf&);
template void HandleSteppedTangent(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float&);
template void HandleSteppedTangent(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, Vector3f&);
template void HandleSteppedTangent(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&, Quaternionf&);
