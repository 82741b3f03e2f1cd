#pragma once
// Registration of managed classes with the run time: one ClassDef per class, one line
// per member, next to the class. Field offsets come from member pointers; invoker
// thunks are instantiated by the compiler from each member's own signature.
//
//   static tressel::ClassDef<Dog, Animal> s_Dog("Game.dll", "Game", "Dog", [](tressel::ClassBuilder<Dog>& c) {
//       c.Field("name", &Dog::name);
//       c.Virtual<&Dog::Speak>("Speak");
//   });
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Runtime.h"

namespace tressel
{
// The class registered for a C++ type (set when its ClassDef is constructed).
template <class T>
struct ClassSlot
{
    static inline Class* value = nullptr;
};

struct ValueType : Object
{
};
struct Enum : ValueType
{
};

namespace detail
{
template <class T>
struct ArrayTraits
{
    static constexpr bool value = false;
};
template <class T>
struct ArrayTraits<ArrayOf<T>>
{
    static constexpr bool value = true;
    using Item = T;
};
template <class T>
struct ListTraits
{
    static constexpr bool value = false;
};
template <class T>
struct ListTraits<List<T>>
{
    static constexpr bool value = true;
    using Item = T;
};
template <class T>
constexpr bool IsManagedPointer =
    std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

Class* ListDefinitionClass();
void InitMethod(tressel::Method& method, Class* klass, const char* name, uint16_t flags, Invoker invoker);
void ReportUnregisteredType(const Class* owner, const char* member);
[[noreturn]] void RaiseAbstractCall();
} // namespace detail

// The managed class of a C++ type: managed structs and pointers to them, ArrayOf<T>,
// List<T>, primitives, enumerations and registered value types. Native pointers that
// are not managed count as System.IntPtr.
template <class T>
Class* ClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (detail::IsManagedPointer<U>)
        return ClassOf<std::remove_cv_t<std::remove_pointer_t<U>>>();
    else if constexpr (detail::ArrayTraits<U>::value)
    {
        Class* item = ClassOf<typename detail::ArrayTraits<U>::Item>();
        return item ? ArrayClass(item, 1) : nullptr;
    }
    else if constexpr (detail::ListTraits<U>::value)
    {
        Class* item = ClassOf<typename detail::ListTraits<U>::Item>();
        return item ? InflateGenericClass(detail::ListDefinitionClass(), item) : nullptr;
    }
    else if constexpr (std::is_pointer_v<U> && !std::is_same_v<U, void*>)
        return ClassSlot<void*>::value;
    else
        return ClassSlot<U>::value;
}

template <class T>
Type* TypeOf()
{
    if constexpr (std::is_lvalue_reference_v<T>)
    {
        Class* klass = ClassOf<std::remove_cv_t<std::remove_reference_t<T>>>();
        return klass ? &klass->byReference : nullptr;
    }
    else
    {
        Class* klass = ClassOf<T>();
        return klass ? &klass->byValue : nullptr;
    }
}

namespace detail
{
// Argument `i` as the parameter wants it: references by value, values (and by-ref
// parameters) by address.
template <class A>
decltype(auto) Argument(void* slot)
{
    if constexpr (std::is_lvalue_reference_v<A>)
        return *static_cast<std::remove_reference_t<A>*>(slot);
    else if constexpr (IsManagedPointer<A>)
        return static_cast<A>(slot);
    else
        return *static_cast<std::remove_cv_t<A>*>(slot);
}

template <class R, class F>
Object* CallAndBox(F&& call)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>)
    {
        call();
        return nullptr;
    }
    else if constexpr (IsManagedPointer<V>)
        return const_cast<Object*>(static_cast<const Object*>(call()));
    else
    {
        V value = call();
        return Box(ClassOf<V>(), &value);
    }
}

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)>
{
    using Return = R;
    using Args = std::tuple<A...>;
    using Owner = void;
    static constexpr bool isStatic = true;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)>
{
    using Return = R;
    using Args = std::tuple<A...>;
    using Owner = C;
    static constexpr bool isStatic = false;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)>
{
};
// A signature given as a function type, for abstract methods.
template <class R, class... A>
struct Signature<R(A...)>
{
    using Return = R;
    using Args = std::tuple<A...>;
    using Owner = void;
    static constexpr bool isStatic = false;
};

template <auto Fn, class Sig = Signature<decltype(Fn)>,
          class Seq = std::make_index_sequence<std::tuple_size_v<typename Sig::Args>>>
struct Thunk;

template <auto Fn, class Sig, size_t... I>
struct Thunk<Fn, Sig, std::index_sequence<I...>>
{
    static Object* Invoke([[maybe_unused]] void* self, [[maybe_unused]] void** args)
    {
        using R = typename Sig::Return;
        if constexpr (Sig::isStatic)
            return CallAndBox<R>([&]() -> decltype(auto)
                                 { return Fn(Argument<std::tuple_element_t<I, typename Sig::Args>>(args[I])...); });
        else
        {
            auto* object = static_cast<typename Sig::Owner*>(self);
            return CallAndBox<R>(
                [&]() -> decltype(auto)
                { return (object->*Fn)(Argument<std::tuple_element_t<I, typename Sig::Args>>(args[I])...); });
        }
    }
};

template <class Sig, size_t... I>
void FillParameters(tressel::Method& method, std::index_sequence<I...>)
{
    method.params = {TypeOf<std::tuple_element_t<I, typename Sig::Args>>()...};
    method.returnType = TypeOf<typename Sig::Return>();
}

template <class Sig>
tressel::Method MakeMethod(Class* klass, const char* name, uint16_t flags, Invoker invoker)
{
    tressel::Method method;
    InitMethod(method, klass, name, static_cast<uint16_t>(flags | (Sig::isStatic ? kMethodStatic : 0)), invoker);
    FillParameters<Sig>(method, std::make_index_sequence<std::tuple_size_v<typename Sig::Args>>());
    for (Type* type : method.params)
        if (type == nullptr)
            ReportUnregisteredType(klass, name);
    if (method.returnType == nullptr)
        ReportUnregisteredType(klass, name);
    return method;
}

inline Object* AbstractInvoker(void*, void**) { RaiseAbstractCall(); }

// Byte offset of a member inside T, from a member pointer (of T or of a base).
template <class T, class B, class M>
int32_t MemberOffset(M B::*member)
{
    alignas(T) static unsigned char storage[sizeof(T)];
    T* object = reinterpret_cast<T*>(storage);
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(&(object->*member)) - storage);
}
} // namespace detail

class FieldBuilder
{
public:
    explicit FieldBuilder(tressel::Field* field) : m_Field(field) {}
    template <class A>
    FieldBuilder& Attribute()
    {
        m_Field->attributeClasses.push_back(ClassOf<A>());
        return *this;
    }
    // A name the field was stored under before; data under it still loads into the field.
    FieldBuilder& FormerlySerializedAs(const char* formerName)
    {
        if (formerName != nullptr && *formerName != '\0')
            m_Field->formerNames.emplace_back(formerName);
        return *this;
    }
    tressel::Field* Get() const { return m_Field; }

private:
    tressel::Field* m_Field;
};

class MethodBuilder
{
public:
    explicit MethodBuilder(tressel::Method* method) : m_Method(method) {}
    template <class A>
    MethodBuilder& Attribute()
    {
        if (m_Method)
            m_Method->attributeClasses.push_back(ClassOf<A>());
        return *this;
    }
    MethodBuilder& GenericDefinition()
    {
        if (m_Method)
            m_Method->genericDefinition = true;
        return *this;
    }
    tressel::Method* Get() const { return m_Method; }

private:
    tressel::Method* m_Method;
};

template <class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(Class* klass) : m_Class(klass) {}
    Class* GetClass() const { return m_Class; }

    ClassBuilder& Flags(uint32_t flags)
    {
        m_Class->flags |= flags;
        return *this;
    }
    template <class A>
    ClassBuilder& Attribute()
    {
        m_Class->attributeClasses.push_back(ClassOf<A>());
        return *this;
    }
    template <class I>
    ClassBuilder& Implements()
    {
        m_Class->interfaces.push_back(ClassOf<I>());
        return *this;
    }

    // An instance field; value types count the object header in the offset.
    template <class B, class M>
    FieldBuilder Field(const char* name, M B::*member, uint16_t attributes = kFieldPublic)
    {
        static_assert(std::is_base_of_v<B, T> || std::is_same_v<B, T>, "member of another class");
        int32_t offset = detail::MemberOffset<T>(member);
        if constexpr (!std::is_base_of_v<Object, T>)
            offset += kObjectHeaderSize;
        return AddField(name, TypeOf<M>(), offset, attributes, nullptr);
    }
    template <class M>
    FieldBuilder StaticField(const char* name, M* address, uint16_t attributes = kFieldPublic)
    {
        return AddField(name, TypeOf<M>(), -1, static_cast<uint16_t>(attributes | kFieldStatic), address);
    }

    // A method: static for a function, instance for a member function.
    template <auto Fn>
    MethodBuilder Method(const char* name, uint16_t flags = kMethodPublic)
    {
        using Sig = detail::Signature<decltype(Fn)>;
        return MethodBuilder(
            tressel::AddMethod(m_Class, detail::MakeMethod<Sig>(m_Class, name, flags, &detail::Thunk<Fn>::Invoke)));
    }
    // A virtual method: overrides the base's method of that name and parameter count.
    template <auto Fn>
    MethodBuilder Virtual(const char* name)
    {
        return Method<Fn>(name, kMethodPublic | kMethodVirtual);
    }
    template <class Sig>
    MethodBuilder Abstract(const char* name)
    {
        using S = detail::Signature<Sig>;
        return MethodBuilder(tressel::AddMethod(
            m_Class, detail::MakeMethod<S>(m_Class, name, kMethodPublic | kMethodVirtual | kMethodAbstract,
                                           &detail::AbstractInvoker)));
    }
    // A named member of an enumeration: a public static literal field of the enumeration's
    // own type holding the value (enumeration parsing reads them by name).
    template <class E>
    FieldBuilder EnumMember(const char* name, E value)
    {
        static_assert(std::is_enum_v<T> && std::is_same_v<E, T>, "members belong to their enumeration");
        // Lives as long as the class record that points at it.
        E* stored = new E(value);
        return AddField(name, TypeOf<E>(), -1, kFieldPublic | kFieldStatic | kFieldLiteral, stored);
    }
    template <auto Fn>
    MethodBuilder Constructor()
    {
        return Method<Fn>(".ctor");
    }
    // Runs once when the collector finds the object unreachable.
    template <auto Fn>
    MethodBuilder Finalizer()
    {
        MethodBuilder method = Virtual<Fn>("Finalize");
        m_Class->finalizer = method.Get();
        return method;
    }

private:
    FieldBuilder AddField(const char* name, Type* type, int32_t offset, uint16_t attributes, void* address)
    {
        return FieldBuilder(tressel::AddField(m_Class, name, type, offset, attributes, address));
    }

    Class* m_Class;
};

namespace detail
{
template <class T>
constexpr uint8_t PrimitiveTypeCode()
{
    if constexpr (std::is_same_v<T, bool>)
        return kTypeCodeBoolean;
    else if constexpr (std::is_same_v<T, char16_t>)
        return kTypeCodeChar;
    else if constexpr (std::is_same_v<T, int8_t>)
        return kTypeCodeI1;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return kTypeCodeU1;
    else if constexpr (std::is_same_v<T, int16_t>)
        return kTypeCodeI2;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return kTypeCodeU2;
    else if constexpr (std::is_same_v<T, int32_t>)
        return kTypeCodeI4;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return kTypeCodeU4;
    else if constexpr (std::is_same_v<T, int64_t>)
        return kTypeCodeI8;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return kTypeCodeU8;
    else if constexpr (std::is_same_v<T, float>)
        return kTypeCodeR4;
    else if constexpr (std::is_same_v<T, double>)
        return kTypeCodeR8;
    else if constexpr (std::is_same_v<T, void*>)
        return kTypeCodeI;
    else
        return kTypeCodeValueType;
}
} // namespace detail

// Registers T as a managed class of the image. Reference classes derive from
// tressel::Object (Parent is their managed base); value types, enumerations and
// primitives are plain C++ types. `describe` runs when the run time starts.
template <class T, class Parent = Object>
class ClassDef
{
public:
    typedef void (*Describe)(ClassBuilder<T>&);

    ClassDef(const char* imageName, const char* nameSpace, const char* name, Describe describe = nullptr,
             uint32_t flags = kTypePublic, int typeCode = -1)
    {
        Class* klass = RegisterClass(imageName, nameSpace, name);
        ClassSlot<T>::value = klass;
        klass->flags = flags;
        s_Describe = describe;
        klass->describe = [](Class* c)
        {
            ClassBuilder<T> builder(c);
            if (s_Describe)
                s_Describe(builder);
        };
        if constexpr (std::is_void_v<T>)
        {
            klass->valueType = true;
            klass->typeCode = kTypeCodeVoid;
            klass->parentGetter = &ClassOf<ValueType>;
        }
        else if constexpr (std::is_base_of_v<Object, T>)
        {
            static_assert(std::is_base_of_v<Parent, T>, "the managed base must be a C++ base");
            klass->instanceSize = static_cast<int32_t>(sizeof(T));
            klass->typeCode = kTypeCodeClass;
            if constexpr (!std::is_same_v<T, Object>)
                klass->parentGetter = &ClassOf<Parent>;
        }
        else if constexpr (std::is_enum_v<T>)
        {
            klass->valueType = true;
            klass->enumType = true;
            klass->instanceSize = kObjectHeaderSize + static_cast<int32_t>(sizeof(T));
            klass->typeCode = kTypeCodeValueType;
            klass->parentGetter = &ClassOf<Enum>;
            s_Underlying = &ClassOf<std::underlying_type_t<T>>;
        }
        else
        {
            klass->valueType = true;
            klass->instanceSize = kObjectHeaderSize + static_cast<int32_t>(sizeof(T));
            klass->typeCode = detail::PrimitiveTypeCode<T>();
            klass->flags |= kTypeSequentialLayout | kTypeSealed;
            klass->parentGetter = &ClassOf<ValueType>;
        }
        if (typeCode >= 0)
            klass->typeCode = static_cast<uint8_t>(typeCode);
        if constexpr (std::is_enum_v<T>)
            klass->describe = [](Class* c)
            {
                c->elementClass = s_Underlying();
                ClassBuilder<T> builder(c);
                if (s_Describe)
                    s_Describe(builder);
            };
    }

private:
    static inline Describe s_Describe = nullptr;
    static inline Class* (*s_Underlying)() = nullptr;
};

// Calls a method with C++ arguments packed as the invokers expect (exceptions
// propagate). The result is boxed for value types, as CallMethod answers it.
template <class... A>
Object* Call(const Method* method, Object* object, A... arguments)
{
    [[maybe_unused]] auto slot = [](auto& argument) -> void*
    {
        using V = std::remove_cvref_t<decltype(argument)>;
        if constexpr (detail::IsManagedPointer<V>)
            return const_cast<void*>(static_cast<const void*>(argument));
        else
            return const_cast<void*>(static_cast<const void*>(&argument));
    };
    void* slots[sizeof...(A) + 1] = {slot(arguments)...};
    return CallMethod(method, object, slots);
}
} // namespace tressel
