#pragma once
// The typed form of internal calls. The table keeps each call by name without its C++ type,
// yet every call goes through a pointer of the function's own type: a body is registered
// as a thunk whose parameters and result are the calling convention's types (pointers and
// references as void*, enumerations as their underlying type, other types as they are), and
// a caller converts its arguments to the same types before calling that thunk. Both sides
// thus name one signature, which the table keeps to refuse a caller of other types. A
// structure passed by value travels as its bytes: the managed and the native side each have
// their own type of one layout (a managed vector, the engine's vector).
#include <bit>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace tressel
{
namespace call_abi
{
// A structure's bytes, passed by value.
template <size_t Size, size_t Align>
struct Bytes
{
    alignas(Align) unsigned char data[Size];
};

template <class T>
inline constexpr bool kPassedAsBytes = std::is_class_v<T> && std::is_trivially_copyable_v<T>;

// The type as an internal call passes it.
template <class T, int = std::is_enum_v<T> ? 1 : (kPassedAsBytes<T> ? 2 : 0)>
struct PassedOf
{
    using type = T;
};
template <class T>
struct PassedOf<T, 1>
{
    using type = std::underlying_type_t<T>;
};
template <class T>
struct PassedOf<T, 2>
{
    using type = Bytes<sizeof(T), alignof(T)>;
};
template <class T>
struct PassedOf<T*, 0>
{
    using type = void*;
};
template <class T>
struct PassedOf<T&, 0>
{
    using type = void*;
};
template <>
struct PassedOf<std::nullptr_t, 0>
{
    using type = void*;
};
template <class T>
using Passed = typename PassedOf<T>::type;

template <class T>
Passed<T> Pass(std::type_identity_t<T> value)
{
    if constexpr (std::is_reference_v<T>)
        return const_cast<void*>(static_cast<const volatile void*>(std::addressof(value)));
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return reinterpret_cast<void*>(value);
    else if constexpr (std::is_pointer_v<T>)
        return const_cast<void*>(static_cast<const volatile void*>(value));
    else if constexpr (std::is_null_pointer_v<T>)
        return static_cast<void*>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<Passed<T>>(value);
    else if constexpr (kPassedAsBytes<T>)
        return std::bit_cast<Passed<T>>(value);
    else
        return value;
}

template <class T>
T Take(Passed<T> passed)
{
    if constexpr (std::is_reference_v<T>)
        return static_cast<T>(*static_cast<std::remove_reference_t<T>*>(passed));
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return reinterpret_cast<T>(passed);
    else if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(passed);
    else if constexpr (std::is_null_pointer_v<T>)
        return (void)passed, nullptr;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(passed);
    else if constexpr (kPassedAsBytes<T>)
        return std::bit_cast<std::remove_cv_t<T>>(passed);
    else
        return passed;
}

// The thunk of a body: the signature in passed types and the function of that type.
template <auto Body>
struct BodyThunk;
template <class R, class... A, R (*Body)(A...)>
struct BodyThunk<Body>
{
    using Signature = Passed<R>(Passed<A>...);
    static Passed<R> Call(Passed<A>... arguments)
    {
        if constexpr (std::is_void_v<R>)
            Body(Take<A>(arguments)...);
        else
            return Pass<R>(Body(Take<A>(arguments)...));
    }
};
template <class R, class... A, R (*Body)(A...) noexcept>
struct BodyThunk<Body> : BodyThunk<static_cast<R (*)(A...)>(Body)>
{
};
} // namespace call_abi

// One table entry: the thunk and its signature. An entry without a signature is a function
// of no arguments that raises a managed exception; resolving it for any caller raises that.
struct InternalCall
{
    const void* function = nullptr;
    const std::type_info* signature = nullptr;
};

// The entry of a body, which keeps its own parameter and result types.
template <auto Body>
InternalCall InternalCallOf()
{
    using Thunk = call_abi::BodyThunk<Body>;
    return {reinterpret_cast<const void*>(&Thunk::Call), &typeid(typename Thunk::Signature)};
}

// The entry of a function that takes nothing and raises (see InternalCall).
inline InternalCall RaisingInternalCall(void (*raise)()) { return {reinterpret_cast<const void*>(raise), nullptr}; }

// The function the name's entry holds for a caller of that signature; raises
// MissingMethodException when the name is not registered, when its entry takes other types,
// and whatever a raising entry raises.
const void* ResolveInternalCall(const char* fullName, const std::type_info& signature);

// A resolved internal call, called with the caller's own types: R (*)(A...).
template <class Function>
class InternalCaller;
template <class R, class... A>
class InternalCaller<R (*)(A...)>
{
public:
    using Signature = call_abi::Passed<R>(call_abi::Passed<A>...);

    explicit InternalCaller(const void* function)
        : m_Function(reinterpret_cast<Signature*>(const_cast<void*>(function)))
    {
    }
    static const std::type_info& GetSignature() { return typeid(Signature); }
    static InternalCaller Resolve(const char* fullName)
    {
        return InternalCaller(ResolveInternalCall(fullName, GetSignature()));
    }

    // Resolution raises rather than giving null; the comparison serves callers that check.
    friend bool operator==(const InternalCaller& caller, std::nullptr_t) { return caller.m_Function == nullptr; }

    R operator()(A... arguments) const
    {
        if constexpr (std::is_void_v<R>)
            m_Function(call_abi::Pass<A>(static_cast<A&&>(arguments))...);
        else
            return call_abi::Take<R>(m_Function(call_abi::Pass<A>(static_cast<A&&>(arguments))...));
    }

private:
    Signature* m_Function;
};
} // namespace tressel
