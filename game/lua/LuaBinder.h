#pragma once
// The template binder: one line per exposed member, next to its binding. The compiler
// instantiates each member's Lua-callable function from the member's own C++ signature
// (receiver test, argument readers, result pusher), so a changed signature fails to
// build instead of misreading the stack.
//
//   LuaClass<Octets>("Octets")
//       .Method<&Octets::get_size>("get_size")
//       .Static<static_cast<Octets* (*)()>(&Octets::New)>("New")
//       .Commit();
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaDelegate.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace XUI
{
template <class T>
struct GrowList;
}

namespace Game
{
namespace LuaBind
{
template <class T>
inline constexpr bool IsManagedPointer = tressel::detail::IsManagedPointer<T>;

// The toolkit's growable lists and the class library's lists cross as arrays, not objects.
template <class T>
inline constexpr bool IsListPointer = false;
template <class T>
inline constexpr bool IsListPointer<XUI::GrowList<T>*> = true;
template <class T>
inline constexpr bool IsListPointer<tressel::List<T>*> = true;

// Value types that cross boxed in the object store under their class's Lua name; their
// receivers and arguments are unboxed into a copy.
template <class T>
inline constexpr bool IsBoxedValue = false;
template <>
inline constexpr bool IsBoxedValue<MovraEngine::Color> = true;
template <>
inline constexpr bool IsBoxedValue<MovraEngine::Color32> = true;
template <>
inline constexpr bool IsBoxedValue<MovraEngine::Quaternion> = true;
template <>
inline constexpr bool IsBoxedValue<MovraEngine::Bounds> = true;

template <class T>
constexpr const char* BoxedLuaName()
{
    if constexpr (std::is_same_v<T, MovraEngine::Color>)
        return "Color";
    else if constexpr (std::is_same_v<T, MovraEngine::Color32>)
        return "Color32";
    else if constexpr (std::is_same_v<T, MovraEngine::Quaternion>)
        return "Quaternion";
    else
        return "Bounds";
}

// The boxed value at a stack position: a userdata in the store holding exactly T, else
// the invalid-object error.
template <class T>
const T& BoxedAt(lua_State* L, int i)
{
    tressel::Object* object = ::lua_type(L, i) == LUA_TUSERDATA ? LuaMarshal::ReadValue(L, i) : nullptr;
    if (object == nullptr || tressel::ObjectClass(object) != tressel::ClassOf<T>())
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    return *static_cast<const T*>(tressel::Unbox(object));
}

// Reads the argument at a stack position as the C++ parameter type wants it.
template <class T, class = void>
struct Arg;

template <>
struct Arg<bool>
{
    static bool Read(lua_State* L, int i) { return ::lua_toboolean(L, i) != 0; }
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
    static T Read(lua_State* L, int i) { return LuaNumberTo<T>(::lua_tonumber(L, i)); }
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static T Read(lua_State* L, int i)
    {
        return static_cast<T>(LuaNumberTo<std::underlying_type_t<T>>(::lua_tonumber(L, i)));
    }
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static T Read(lua_State* L, int i) { return static_cast<T>(::lua_tonumber(L, i)); }
};

template <>
struct Arg<Vector2f>
{
    static Vector2f Read(lua_State* L, int i) { return LuaMarshal::GetVector2(L, i); }
};
template <>
struct Arg<Vector3f>
{
    static Vector3f Read(lua_State* L, int i) { return LuaMarshal::GetVector3(L, i); }
};
template <>
struct Arg<Vector4f>
{
    static Vector4f Read(lua_State* L, int i) { return LuaMarshal::GetVector4(L, i); }
};
template <>
struct Arg<Rectf>
{
    static Rectf Read(lua_State* L, int i) { return LuaMarshal::GetRect(L, i); }
};

template <>
struct Arg<MovraEngine::Vector2>
{
    static MovraEngine::Vector2 Read(lua_State* L, int i)
    {
        const Vector2f v = LuaMarshal::GetVector2(L, i);
        return MovraEngine::Vector2(v.x, v.y);
    }
};
template <>
struct Arg<MovraEngine::Vector3>
{
    static MovraEngine::Vector3 Read(lua_State* L, int i)
    {
        const Vector3f v = LuaMarshal::GetVector3(L, i);
        return MovraEngine::Vector3(v.x, v.y, v.z);
    }
};
template <>
struct Arg<MovraEngine::Vector4>
{
    static MovraEngine::Vector4 Read(lua_State* L, int i)
    {
        const Vector4f v = LuaMarshal::GetVector4(L, i);
        return MovraEngine::Vector4(v.x, v.y, v.z, v.w);
    }
};
template <>
struct Arg<MovraEngine::Rect>
{
    static MovraEngine::Rect Read(lua_State* L, int i)
    {
        const Rectf r = LuaMarshal::GetRect(L, i);
        return MovraEngine::Rect(r.x, r.y, r.width, r.height);
    }
};
template <class T>
struct Arg<T, std::enable_if_t<IsBoxedValue<T>>>
{
    static T Read(lua_State* L, int i) { return BoxedAt<T>(L, i); }
};

template <>
struct Arg<tressel::String*>
{
    static tressel::String* Read(lua_State* L, int i) { return (LuaApi::lua_tostring)(L, i); }
};

// A function argument becomes a registry reference held by a new LuaFunctionRef.
template <>
struct Arg<LuaFunctionRef*>
{
    static LuaFunctionRef* Read(lua_State* L, int i)
    {
        if (::lua_type(L, i) != LUA_TFUNCTION)
            return nullptr;
        ::lua_pushvalue(L, i);
        return LuaFunctionRef::New(::luaL_ref(L, LUA_REGISTRYINDEX));
    }
};

// Bytes: a Lua string (its raw bytes), a ByteArrayHandle (its array) or a byte array.
template <>
struct Arg<LuaByteArray*>
{
    static LuaByteArray* Read(lua_State* L, int i)
    {
        if (::lua_type(L, i) == LUA_TSTRING)
            return LuaApi::lua_tobytes(L, i);
        if (::lua_type(L, i) == LUA_TNIL || ::lua_type(L, i) == LUA_TNONE)
            return nullptr;
        tressel::Object* object = LuaMarshal::ReadValue(L, i);
        if (object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<ByteArrayHandle>()))
            return static_cast<ByteArrayHandle*>(object)->bytes;
        if (object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<LuaByteArray>()))
            return static_cast<LuaByteArray*>(object);
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    }
};

// The object of a userdata: nil gives null; another class, or an engine object that is
// destroyed, is the invalid-object error.
template <class T>
struct Arg<T*, std::enable_if_t<IsManagedPointer<T*> && !IsListPointer<T*> && !std::is_same_v<T, tressel::String> &&
                                !std::is_same_v<T, LuaFunctionRef> && !std::is_same_v<T, LuaByteArray>>>
{
    static T* Read(lua_State* L, int i)
    {
        if (::lua_type(L, i) == LUA_TNIL || ::lua_type(L, i) == LUA_TNONE)
            return nullptr;
        tressel::Object* object = LuaMarshal::ReadValue(L, i);
        if (object == nullptr)
            return nullptr;
        if (!tressel::IsInstanceOf(object, tressel::ClassOf<T>()) || LuaMarshal::IsNullEngineObject(object))
            LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
        return static_cast<T*>(object);
    }
};

// Pushes a result; answers how many values were pushed.
template <class T, class = void>
struct Result;

template <>
struct Result<bool>
{
    static int Push(lua_State* L, bool v)
    {
        ::lua_pushboolean(L, v ? 1 : 0);
        return 1;
    }
};

template <class T>
struct Result<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> ||
                                  std::is_floating_point_v<T>>>
{
    static int Push(lua_State* L, T v)
    {
        ::lua_pushnumber(L, static_cast<double>(v));
        return 1;
    }
};

template <>
struct Result<Vector2f>
{
    static int Push(lua_State* L, const Vector2f& v)
    {
        LuaMarshal::PushVector2(L, v);
        return 1;
    }
};
template <>
struct Result<Vector3f>
{
    static int Push(lua_State* L, const Vector3f& v)
    {
        LuaMarshal::PushVector3(L, v);
        return 1;
    }
};
template <>
struct Result<Vector4f>
{
    static int Push(lua_State* L, const Vector4f& v)
    {
        LuaMarshal::PushVector4(L, v);
        return 1;
    }
};
template <>
struct Result<Rectf>
{
    static int Push(lua_State* L, const Rectf& v)
    {
        LuaMarshal::PushRect(L, v);
        return 1;
    }
};

template <>
struct Result<MovraEngine::Vector2>
{
    static int Push(lua_State* L, const MovraEngine::Vector2& v)
    {
        LuaMarshal::PushVector2(L, v.x, v.y);
        return 1;
    }
};
template <>
struct Result<MovraEngine::Vector3>
{
    static int Push(lua_State* L, const MovraEngine::Vector3& v)
    {
        LuaMarshal::PushVector3(L, v.x, v.y, v.z);
        return 1;
    }
};
template <>
struct Result<MovraEngine::Vector4>
{
    static int Push(lua_State* L, const MovraEngine::Vector4& v)
    {
        LuaMarshal::PushVector4(L, v.x, v.y, v.z, v.w);
        return 1;
    }
};
template <>
struct Result<MovraEngine::Rect>
{
    static int Push(lua_State* L, const MovraEngine::Rect& r)
    {
        LuaMarshal::PushRect(L, Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height));
        return 1;
    }
};
template <class T>
struct Result<T, std::enable_if_t<IsBoxedValue<T>>>
{
    static int Push(lua_State* L, const T& v)
    {
        return LuaMarshal::PushManaged(L, tressel::Box(tressel::ClassOf<T>(), &v), BoxedLuaName<T>());
    }
};

// Lists (the toolkit's growable list and the class library's list) cross as Lua arrays
// (1-based): the binder's list marshaller, LuaBinderLists.h, defines these for every TU
// that binds a list member.
template <class T>
struct Arg<XUI::GrowList<T>*>;
template <class T>
struct Result<XUI::GrowList<T>*>;
template <class T>
struct Arg<tressel::List<T>*>;
template <class T>
struct Result<tressel::List<T>*>;

// A null text pushes nil.
template <>
struct Result<tressel::String*>
{
    static int Push(lua_State* L, tressel::String* v)
    {
        if (v == nullptr)
            ::lua_pushnil(L);
        else
            LuaApi::lua_pushstring(L, v);
        return 1;
    }
};

// Objects under the Lua name of their runtime class (its nearest bound class); null and
// destroyed engine objects as nil.
template <class T>
struct Result<T*, std::enable_if_t<IsManagedPointer<T*> && !IsListPointer<T*> && !std::is_same_v<T, tressel::String>>>
{
    static int Push(lua_State* L, T* v)
    {
        tressel::Object* object = const_cast<std::remove_const_t<T>*>(v);
        if (LuaMarshal::IsNullEngineObject(object))
        {
            ::lua_pushnil(L);
            return 1;
        }
        return LuaMarshal::PushManaged(L, object, LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(object)));
    }
};

template <class T>
using Plain = std::remove_cvref_t<T>;

// The receiver of an instance member: the store's object of argument 1, of class K.
template <class K>
K* Receiver(lua_State* L)
{
    if constexpr (IsBoxedValue<K>)
    {
        // A copy per call: members of a value type never write back into the box.
        static thread_local K copy;
        copy = BoxedAt<K>(L, 1);
        return &copy;
    }
    else
    {
        tressel::Object* object = ::lua_type(L, 1) <= LUA_TNIL ? nullptr : LuaMarshal::ReadValue(L, 1);
        if (object == nullptr || !tressel::IsInstanceOf(object, tressel::ClassOf<K>()) ||
            LuaMarshal::IsNullEngineObject(object))
            LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
        return static_cast<K*>(object);
    }
}

template <class Sig, class Seq = std::make_index_sequence<std::tuple_size_v<typename Sig::Args>>>
struct ArgReader;

template <class Sig, size_t... I>
struct ArgReader<Sig, std::index_sequence<I...>>
{
    // Arguments are read in order before the call (a reader may raise).
    static auto Read([[maybe_unused]] lua_State* L, [[maybe_unused]] int first)
    {
        return std::tuple<Plain<std::tuple_element_t<I, typename Sig::Args>>...>{
            Arg<Plain<std::tuple_element_t<I, typename Sig::Args>>>::Read(L, first + static_cast<int>(I))...};
    }
};

template <class R, class F>
int CallAndPush(lua_State* L, F&& call)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        return 0;
    }
    else
        return Result<Plain<R>>::Push(L, call());
}

// The Lua-callable function of one member. Instance members of K read their receiver
// at 1 and arguments from 2; static functions read arguments from 1.
template <class K, auto Fn>
struct Member
{
    using Sig = tressel::detail::Signature<decltype(Fn)>;
    static constexpr int kArity = static_cast<int>(std::tuple_size_v<typename Sig::Args>) + (Sig::isStatic ? 0 : 1);

    static int Call(lua_State* L)
    {
        using R = typename Sig::Return;
        if constexpr (Sig::isStatic)
        {
            auto args = ArgReader<Sig>::Read(L, 1);
            return CallAndPush<R>(L, [&]() -> decltype(auto) { return std::apply(Fn, args); });
        }
        else
        {
            using Owner = typename Sig::Owner;
            static_assert(std::is_base_of_v<Owner, K>, "member of another class");
            K* self = Receiver<K>(L);
            auto args = ArgReader<Sig>::Read(L, 2);
            return CallAndPush<R>(L,
                                  [&]() -> decltype(auto)
                                  {
                                      return std::apply([&](auto&&... a) -> decltype(auto)
                                                        { return (static_cast<Owner*>(self)->*Fn)(a...); },
                                                        args);
                                  });
        }
    }
};

// A free function bound as a method: its first parameter is the receiver, tested as an instance
// member's is (nil or another class is the invalid-object error), and the rest read from 2.
template <class K, auto Fn>
struct FreeMethod
{
    using Sig = tressel::detail::Signature<decltype(Fn)>;
    using Self = Plain<std::tuple_element_t<0, typename Sig::Args>>;
    static_assert(std::is_pointer_v<Self>, "the receiver parameter is a pointer");
    using SelfClass = std::remove_pointer_t<Self>;

    template <size_t... I>
    static auto ReadRest([[maybe_unused]] lua_State* L, std::index_sequence<I...>)
    {
        return std::tuple<Plain<std::tuple_element_t<I + 1, typename Sig::Args>>...>{
            Arg<Plain<std::tuple_element_t<I + 1, typename Sig::Args>>>::Read(L, 2 + static_cast<int>(I))...};
    }
    static int Call(lua_State* L)
    {
        using R = typename Sig::Return;
        SelfClass* self = Receiver<SelfClass>(L);
        auto rest = ReadRest(L, std::make_index_sequence<std::tuple_size_v<typename Sig::Args> - 1>());
        return CallAndPush<R>(L, [&]() -> decltype(auto)
                              { return std::apply([&](auto&&... a) -> decltype(auto) { return Fn(self, a...); }, rest); });
    }
};

// One Lua name over overloads told apart by their arity (the argument count given);
// a count that none matches goes to the last.
template <class K, auto... Fns>
struct Overloads
{
    static int Call(lua_State* L)
    {
        int n = ::lua_gettop(L);
        int result = -1;
        bool done = ((Member<K, Fns>::kArity == n ? (result = Member<K, Fns>::Call(L), true) : false) || ...);
        if (!done)
        {
            constexpr LuaCFunction kFunctions[] = {&Member<K, Fns>::Call...};
            result = kFunctions[sizeof...(Fns) - 1](L);
        }
        return result;
    }
};

// Field accessors: get_<name> and set_<name> over a data member.
template <class K, auto FieldPtr>
struct FieldAccess;

template <class K, class C, class M, M C::*FieldPtr>
struct FieldAccess<K, FieldPtr>
{
    static int Get(lua_State* L)
    {
        K* self = Receiver<K>(L);
        return Result<Plain<M>>::Push(L, static_cast<C*>(self)->*FieldPtr);
    }
    static int Set(lua_State* L)
    {
        K* self = Receiver<K>(L);
        M value = Arg<Plain<M>>::Read(L, 2);
        static_cast<C*>(self)->*FieldPtr = value;
        return 0;
    }
};

// Delegate field accessors: a Lua function becomes a delegate of the field's type whose invoke
// takes Arity arguments; nil clears the field. The Lua functions of the delegate replaced are
// released.
template <class K, auto FieldPtr, int Arity>
struct DelegateFieldAccess;

template <class K, class C, class D, D* C::*FieldPtr, int Arity>
struct DelegateFieldAccess<K, FieldPtr, Arity>
{
    static_assert(std::is_base_of_v<tressel::Delegate, D>, "a delegate field holds a delegate type");
    static int Get(lua_State* L)
    {
        K* self = Receiver<K>(L);
        LuaDelegates::Push(L, static_cast<C*>(self)->*FieldPtr);
        return 1;
    }
    static int Set(lua_State* L)
    {
        K* self = Receiver<K>(L);
        D* value = static_cast<D*>(LuaDelegates::FromLua(L, 2, tressel::ClassOf<D>(), Arity));
        D*& field = static_cast<C*>(self)->*FieldPtr;
        LuaDelegates::Release(field);
        field = value;
        return 0;
    }
};

// Static field accessors: get_<name> and set_<name> on the class value.
template <auto FieldPtr>
struct StaticFieldAccess
{
    using M = std::remove_pointer_t<decltype(FieldPtr)>;
    static int Get(lua_State* L) { return Result<Plain<M>>::Push(L, *FieldPtr); }
    static int Set(lua_State* L)
    {
        *FieldPtr = Arg<Plain<M>>::Read(L, 1);
        return 0;
    }
};
} // namespace LuaBind

// Builds the binding of K under its Lua name, one member per line, then adds it to the
// registry in sequence order.
template <class K>
class LuaClass
{
public:
    explicit LuaClass(const char* luaName)
    {
        m_Binding.luaName = luaName;
        if constexpr (std::is_base_of_v<tressel::Object, K> || LuaBind::IsBoxedValue<K>)
            m_Binding.klass = tressel::ClassOf<K>();
    }

    // The managed class behind a binding whose C++ type is not one (a class of statics): its
    // public members are reachable as those of any bound class.
    LuaClass& Managed(tressel::Class* klass)
    {
        m_Binding.klass = klass;
        return *this;
    }
    // The exposed base class: lookups that fail in K's table go on in the base's.
    LuaClass& Base(const char* baseLuaName)
    {
        m_Binding.baseLuaName = baseLuaName;
        return *this;
    }
    // A member function, or a free function whose first parameter is the receiver.
    template <auto Fn>
    LuaClass& Method(const char* name)
    {
        if constexpr (LuaBind::Member<K, Fn>::Sig::isStatic)
            return AddBody<&LuaBind::FreeMethod<K, Fn>::Call>(name);
        else
            return AddBody<&LuaBind::Member<K, Fn>::Call>(name);
    }
    template <auto Fn>
    LuaClass& Static(const char* name)
    {
        static_assert(LuaBind::Member<K, Fn>::Sig::isStatic, "a static member is a plain function");
        return AddBody<&LuaBind::Member<K, Fn>::Call>(name);
    }
    template <auto... Fns>
    LuaClass& Overloaded(const char* name)
    {
        return AddBody<&LuaBind::Overloads<K, Fns...>::Call>(name);
    }
    // get_<name> and, unless read-only, set_<name>.
    template <auto FieldPtr>
    LuaClass& Field(const char* name, bool readOnly = false)
    {
        AddBody<&LuaBind::FieldAccess<K, FieldPtr>::Get>(std::string("get_") + name);
        if (!readOnly)
            AddBody<&LuaBind::FieldAccess<K, FieldPtr>::Set>(std::string("set_") + name);
        return *this;
    }
    // get_<name> and set_<name> over a delegate field (see DelegateFieldAccess).
    template <auto FieldPtr, int Arity>
    LuaClass& DelegateField(const char* name)
    {
        AddBody<&LuaBind::DelegateFieldAccess<K, FieldPtr, Arity>::Get>(std::string("get_") + name);
        AddBody<&LuaBind::DelegateFieldAccess<K, FieldPtr, Arity>::Set>(std::string("set_") + name);
        return *this;
    }
    // get_<name> and, unless read-only, set_<name> over a static field.
    template <auto FieldPtr>
    LuaClass& StaticField(const char* name, bool readOnly = false)
    {
        AddBody<&LuaBind::StaticFieldAccess<FieldPtr>::Get>(std::string("get_") + name);
        if (!readOnly)
            AddBody<&LuaBind::StaticFieldAccess<FieldPtr>::Set>(std::string("set_") + name);
        return *this;
    }
    // A hand-written Lua-callable member (for members whose reading is not by type).
    LuaClass& Function(const char* name, LuaCFunction function) { return Add(name, function); }
    // __release = LuaMarshal::OnGc at this place in the sequence.
    LuaClass& Release() { return Add("__release", &LuaMarshal::OnGc); }

    void Commit()
    {
        bool hasRelease = false;
        for (const LuaMemberEntry& m : m_Binding.members)
            hasRelease = hasRelease || m.name == "__release";
        if (!hasRelease)
            Release();
        LuaWrapRegistry::AddClass(std::move(m_Binding));
    }
    // Adds the members to the class of this Lua name that another library binds.
    void CommitMembers() { LuaWrapRegistry::AddMembers(std::move(m_Binding)); }

private:
    LuaClass& Add(std::string name, LuaCFunction function)
    {
        m_Binding.members.push_back({std::move(name), function});
        return *this;
    }
    template <LuaCFunction Body>
    LuaClass& AddBody(std::string name)
    {
        m_Binding.members.push_back({std::move(name), Body, &ManagedEntry<Body>});
        return *this;
    }
    LuaClassBinding m_Binding;
};

// An enumeration as rows of {name, Enum::Member}.
template <class E>
void LuaEnum(const char* name, std::initializer_list<std::pair<const char*, E>> rows)
{
    LuaEnumBinding binding;
    binding.name = name;
    for (const auto& [member, value] : rows)
        binding.rows.emplace_back(member, static_cast<double>(value));
    LuaWrapRegistry::AddEnum(std::move(binding));
}
} // namespace Game
