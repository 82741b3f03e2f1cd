#pragma once
// What the managed maths value types share: the thresholds, the float hash and
// equality of the class library, clamp01 and the once-resolved internal-call slots.
#include <atomic>
#include <bit>
#include <cstdint>

#include "platform/tressel/InternalCall.h"

namespace MovraEngine
{
constexpr const char* kEngineImage = "MovraEngine.dll";

// Normalisation gives zero unless the length is strictly above this (9.99999975e-06).
constexpr float kNormalizeEpsilon = 1e-5f;
// Squared-distance equality of vectors and colours: the single-precision square of 1e-5.
constexpr float kEqualityEpsilon = 9.99999944e-11f;
// Single-precision 180/pi and pi/180.
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// A float's hash is its bit pattern (so 0 and -0 differ).
inline int32_t FloatHash(float value) { return std::bit_cast<int32_t>(value); }

// The class library's float equality: equal, or both NaN.
inline bool FloatEquals(float a, float b) { return a == b || (a != a && b != b); }

// 0 below 0, else the smaller of t and 1; a NaN t stays NaN.
inline float Clamp01Value(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

namespace detail
{
// The run time's lookup by full name and signature. Defined beside the maths registration, so
// that every member calling the engine links the value classes (vectors, colours...) whose
// registration its calls' types need, in a static build too.
const void* ResolveInternalCall(const char* fullName, const std::type_info& signature);
} // namespace detail

// One static slot per internal call, filled on first use and shared by every member
// that calls it. Resolving twice is harmless, so a relaxed atomic is enough. A name without
// a function, or with one of other types, is a build fault and raises
// MissingMethodException rather than calling through null or the wrong type.
template <class Function>
class InternalCallSlot
{
public:
    using Caller = tressel::InternalCaller<Function>;

    explicit constexpr InternalCallSlot(const char* fullName) : m_Name(fullName), m_Function(nullptr) {}

    Caller Get()
    {
        const void* function = m_Function.load(std::memory_order_relaxed);
        if (__builtin_expect(function == nullptr, 0))
        {
            function = detail::ResolveInternalCall(m_Name, Caller::GetSignature());
            m_Function.store(function, std::memory_order_relaxed);
        }
        return Caller(function);
    }
    const char* GetName() const { return m_Name; }

private:
    const char* m_Name;
    std::atomic<const void*> m_Function;
};
} // namespace MovraEngine
