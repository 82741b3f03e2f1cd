#pragma once
// Holders of 1 to 7 values that a caller hands to a coroutine and reads after it ended
// (coroutines cannot return values), and the identity comparer for keyed tables that
// must tell engine objects apart even after they were destroyed.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace XUI
{
// Every field starts at its type's default (false, 0, null, all-zero). A holder of managed
// references lives where the collector scans (the stack, a managed object, a traceable
// allocation), as any native holder of managed references must.
template <class... T> struct GenericHolder;

template <class T> struct GenericHolder<T>
{
    T value{};
};
template <class T1, class T2> struct GenericHolder<T1, T2>
{
    T1 value1{};
    T2 value2{};
};
template <class T1, class T2, class T3> struct GenericHolder<T1, T2, T3>
{
    T1 value1{};
    T2 value2{};
    T3 value3{};
};
template <class T1, class T2, class T3, class T4> struct GenericHolder<T1, T2, T3, T4>
{
    T1 value1{};
    T2 value2{};
    T3 value3{};
    T4 value4{};
};
template <class T1, class T2, class T3, class T4, class T5> struct GenericHolder<T1, T2, T3, T4, T5>
{
    T1 value1{};
    T2 value2{};
    T3 value3{};
    T4 value4{};
    T5 value5{};
};
template <class T1, class T2, class T3, class T4, class T5, class T6> struct GenericHolder<T1, T2, T3, T4, T5, T6>
{
    T1 value1{};
    T2 value2{};
    T3 value3{};
    T4 value4{};
    T5 value5{};
    T6 value6{};
};
template <class T1, class T2, class T3, class T4, class T5, class T6, class T7>
struct GenericHolder<T1, T2, T3, T4, T5, T6, T7>
{
    T1 value1{};
    T2 value2{};
    T3 value3{};
    T4 value4{};
    T5 value5{};
    T6 value6{};
    T7 value7{};
};

// Keys are equal only when they are the same object. Managed objects never move, so
// the address is a hash that stays stable for the object's lifetime. Serves as both the
// hash and the equality of an unordered map.
template <class T> struct IdentityComparer
{
    static IdentityComparer* get_Default()
    {
        if (s_Default == nullptr)
            s_Default = new IdentityComparer();
        return s_Default;
    }
    bool Equals(const T* x, const T* y) const { return x == y; }
    int32_t GetHashCode(const T* x) const
    {
        const size_t hash = std::hash<const void*>()(x);
        return static_cast<int32_t>(hash ^ (hash >> 32));
    }
    size_t operator()(const T* x) const { return std::hash<const void*>()(x); }
    bool operator()(const T* x, const T* y) const { return x == y; }

private:
    static inline IdentityComparer* s_Default = nullptr;
};
} // namespace XUI
