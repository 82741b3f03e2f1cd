#pragma once
// MovraEngine.TrackedHandle: base of managed objects that stand for a native record
// without an instance ID (animation states). Its identity is the native pointer.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace MovraEngine
{
struct TrackedHandle : tressel::Object
{
    void* m_Ptr;

    // Null equals null and equals a handle whose pointer is zero.
    static bool Equal(TrackedHandle* a, TrackedHandle* b);
    static bool NotEqual(TrackedHandle* a, TrackedHandle* b) { return !Equal(a, b); }
    static bool IsAlive(TrackedHandle* handle) { return !Equal(handle, nullptr); }
    // An object of another class counts as null.
    bool Equals(tressel::Object* other);
    int32_t GetHashCode() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Ptr)); }
};
} // namespace MovraEngine
