#pragma once
// The internal-call convention of the managed rendering classes: every member that ends
// in a native call names it by its full name (class, "::", method and argument types) and
// calls it through the slot the template below keeps for that name. The slot is filled on
// the first call and shared by every member that names the same call, whatever its unit.
// Also the conversions the managed members do between the calls (float to int).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
// A full call name as a template argument.
template <size_t N>
struct CallName
{
    char text[N];
    constexpr CallName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

namespace detail
{
// Lookups the rendering wrappers made since start-up (one per distinct call name used).
inline std::atomic<int64_t>& RenderingCallLookups()
{
    static std::atomic<int64_t> lookups{0};
    return lookups;
}

// The one slot of a full call name.
template <CallName Name>
struct RenderingCallSlot
{
    static inline std::atomic<const void*> entry{nullptr};

    static const void* Get(const std::type_info& signature)
    {
        const void* function = entry.load(std::memory_order_relaxed);
        if (function == nullptr)
        {
            // Two threads racing here store the same entry.
            function = ResolveScriptingInternalCall(Name.text, signature);
            RenderingCallLookups().fetch_add(1, std::memory_order_relaxed);
            entry.store(function, std::memory_order_relaxed);
        }
        return function;
    }
};

template <CallName Name, class Signature>
struct RenderingCall;

template <CallName Name, class R, class... A>
struct RenderingCall<Name, R(A...)>
{
    static R Call(A... arguments)
    {
        using Caller = tressel::InternalCaller<R (*)(A...)>;
        return Caller(RenderingCallSlot<Name>::Get(Caller::GetSignature()))(arguments...);
    }
};
} // namespace detail

// Calls the internal call of that full name with the given signature.
template <CallName Name, class Signature, class... Passed>
inline decltype(auto) InternalCall(Passed&&... arguments)
{
    return detail::RenderingCall<Name, Signature>::Call(static_cast<Passed&&>(arguments)...);
}

// How many names the rendering wrappers have looked up so far.
inline int64_t RenderingCallLookupCount() { return detail::RenderingCallLookups().load(std::memory_order_relaxed); }

// Float to int32 by truncation toward zero; the 32-bit ends saturate and NaN gives 0,
// where a plain conversion would be undefined.
inline int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace MovraEngine
