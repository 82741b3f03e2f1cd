/*
 * Gives Lua access to public members that a class's binding does not already list, working from
 * the run time's class data. For walks a class and its ancestors, gathers methods, constructors
 * and fields into Member records and returns their names; Push turns a record into a Lua closure.
 * When Lua calls it, Body takes the record from the closure's upvalue and goes to CallMethod,
 * Construct or AccessField. These convert Lua values, run the invoker or touch the field, and push
 * what comes back. The records stay in one process-wide deque, so closures can hold plain pointers
 * to them.
 */
#include "game/lua/LuaReflectedMembers.h"

#include <cstring>
#include <deque>
#include <set>

#include "game/lua/LuaDelegate.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/LuaMarshal.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
namespace LuaReflectedMembers
{
namespace
{
// Selects the path in Body; the two field kinds share AccessField, which tells them apart by this
// value.
enum class Kind
{
    Method,
    Constructor,
    FieldGet,
    FieldSet,
};
} // namespace

// Method and constructor records have at least one overload and no field; field records have a
// field and no overloads. Choose and CallMethod read the overloads without an empty check and
// depend on this.
struct Member
{
    Kind kind = Kind::Method;
    tressel::Class* receiverClass = nullptr; // the bound class: receivers are tested against it
    std::string luaName;                     // pushes the objects a constructor makes
    std::vector<tressel::Method*> overloads; // declaration order
    tressel::Field* field = nullptr;
};

namespace
{
// Arguments and values live on the C stack while a member runs, where the collector sees them.
constexpr int kMaxArguments = 16;
// Size limit of a value-type argument, receiver or constructed value. Sixteen arguments of 64
// bytes make 1024 bytes of slots in each Frame.
constexpr size_t kSlotBytes = 64;

const char* const kTooLargeText = "the member's arguments do not fit a Lua call";
const char* const kDelegateShapeText = "a delegate of this signature is not made from a Lua function";

std::deque<Member>& Records()
{
    // Appending to a deque leaves its elements where they are, which a vector would not promise,
    // and closures hold their addresses. It is never destroyed, so a closure called late in
    // shutdown still finds its record.
    static auto* records = new std::deque<Member>();
    return *records;
}

// The low three bits hold one access value and not separate flags, so they are masked out and
// compared as a whole.
bool IsPublic(const tressel::Method& m) { return (m.flags & 0x7) == tressel::kMethodPublic; }
bool IsStatic(const tressel::Method& m) { return (m.flags & tressel::kMethodStatic) != 0; }

bool IsCoreLibraryClass(const tressel::Class* klass) { return tressel::ClassImage(klass) == tressel::CoreLibraryImage(); }

bool IsDelegateClass(tressel::Class* klass)
{
    return klass != nullptr && tressel::IsSubclassOf(klass, tressel::ClassOf<tressel::Delegate>());
}

tressel::Class* ItemClassOfArray(tressel::Class* klass)
{
    // Enumerations are left out because their elementClass is the underlying number type, as
    // ReadPrimitive uses it, and not an item type.
    return klass != nullptr && klass->rank == 1 && klass->elementClass != nullptr && !klass->enumType ? klass->elementClass
                                                                                                      : nullptr;
}

tressel::Class* ItemClassOfList(tressel::Class* klass)
{
    return klass != nullptr && tressel::IsListClass(klass) ? klass->genericArgument : nullptr;
}

bool IsByteArray(tressel::Class* klass)
{
    // Byte arrays are told apart because ReadReference also takes them from a Lua string and
    // PushObject hands them over as stored objects, not as tables.
    tressel::Class* item = ItemClassOfArray(klass);
    return item != nullptr && item->typeCode == tressel::kTypeCodeU1;
}

template <class V>
bool Is(tressel::Class* klass)
{
    return klass == tressel::ClassOf<V>();
}

// The stored object of a userdata without raising; null for anything else.
tressel::Object* StoredObject(lua_State* L, int i)
{
    // Fit tries overloads with this, so an unsuitable argument must lower a score and not end the
    // call with an error.
    tressel::Object* object = nullptr;
    if (::lua_type(L, i) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(::lua_touserdata(L, i), object))
        return nullptr;
    return object;
}

// Values can be sequences and sequences hold values, so these two are declared ahead of the
// helpers that recurse into them.
void PushValueAt(lua_State* L, tressel::Class* klass, const void* at);
void ReadInto(lua_State* L, int i, tressel::Class* klass, void* at);

template <class T>
void WriteNumber(lua_State* L, int i, void* at)
{
    // The bytes are copied because the target is raw storage, not yet an object of type T.
    const T value = LuaNumberTo<T>(::lua_tonumber(L, i));
    std::memcpy(at, &value, sizeof(T));
}

template <class T>
void PushNumber(lua_State* L, const void* at)
{
    // Lua receives a double, so 64-bit integers are exact only up to 2^53: 9007199254740993
    // arrives as 9007199254740992.
    T value;
    std::memcpy(&value, at, sizeof(T));
    ::lua_pushnumber(L, static_cast<double>(value));
}

// Reads an integer-like value of a primitive or enumeration type; false for other types.
bool ReadPrimitive(lua_State* L, int i, tressel::Class* klass, void* at)
{
    // An enumeration is handled as its underlying type, or as int32 when none is recorded. One
    // over a byte therefore writes one byte, not four.
    if (klass->enumType)
        klass = klass->elementClass != nullptr ? klass->elementClass : tressel::ClassOf<int32_t>();
    switch (klass->typeCode)
    {
    // Lua's idea of truth applies: nil, false and a missing argument read as false, while the
    // number 0 reads as true.
    case tressel::kTypeCodeBoolean:
        *static_cast<bool*>(at) = ::lua_toboolean(L, i) != 0;
        return true;
    case tressel::kTypeCodeChar:
    case tressel::kTypeCodeU2:
        WriteNumber<uint16_t>(L, i, at);
        return true;
    case tressel::kTypeCodeI1:
        WriteNumber<int8_t>(L, i, at);
        return true;
    case tressel::kTypeCodeU1:
        WriteNumber<uint8_t>(L, i, at);
        return true;
    case tressel::kTypeCodeI2:
        WriteNumber<int16_t>(L, i, at);
        return true;
    case tressel::kTypeCodeI4:
        WriteNumber<int32_t>(L, i, at);
        return true;
    case tressel::kTypeCodeU4:
        WriteNumber<uint32_t>(L, i, at);
        return true;
    case tressel::kTypeCodeI8:
    case tressel::kTypeCodeI:
        WriteNumber<int64_t>(L, i, at);
        return true;
    case tressel::kTypeCodeU8:
    case tressel::kTypeCodeU:
        WriteNumber<uint64_t>(L, i, at);
        return true;
    case tressel::kTypeCodeR4:
    {
        const float value = static_cast<float>(::lua_tonumber(L, i));
        std::memcpy(at, &value, sizeof value);
        return true;
    }
    case tressel::kTypeCodeR8:
    {
        const double value = ::lua_tonumber(L, i);
        std::memcpy(at, &value, sizeof value);
        return true;
    }
    // Nothing has been written at this point, so ReadInto can go on to the vector types and boxed
    // values.
    default:
        return false;
    }
}

// The counterpart of ReadPrimitive. A type code must have the same width in both, or a
// by-reference value would come back changed. When it answers false, nothing has been pushed.
bool PushPrimitive(lua_State* L, tressel::Class* klass, const void* at)
{
    if (klass->enumType)
        klass = klass->elementClass != nullptr ? klass->elementClass : tressel::ClassOf<int32_t>();
    switch (klass->typeCode)
    {
    case tressel::kTypeCodeBoolean:
        ::lua_pushboolean(L, *static_cast<const bool*>(at) ? 1 : 0);
        return true;
    case tressel::kTypeCodeChar:
    case tressel::kTypeCodeU2:
        PushNumber<uint16_t>(L, at);
        return true;
    case tressel::kTypeCodeI1:
        PushNumber<int8_t>(L, at);
        return true;
    case tressel::kTypeCodeU1:
        PushNumber<uint8_t>(L, at);
        return true;
    case tressel::kTypeCodeI2:
        PushNumber<int16_t>(L, at);
        return true;
    case tressel::kTypeCodeI4:
        PushNumber<int32_t>(L, at);
        return true;
    case tressel::kTypeCodeU4:
        PushNumber<uint32_t>(L, at);
        return true;
    case tressel::kTypeCodeI8:
    case tressel::kTypeCodeI:
        PushNumber<int64_t>(L, at);
        return true;
    case tressel::kTypeCodeU8:
    case tressel::kTypeCodeU:
        PushNumber<uint64_t>(L, at);
        return true;
    case tressel::kTypeCodeR4:
        PushNumber<float>(L, at);
        return true;
    case tressel::kTypeCodeR8:
        PushNumber<double>(L, at);
        return true;
    default:
        return false;
    }
}

// A class named by a Lua string: the game's classes by their name, the engine's by their
// namespace-qualified one.
tressel::Object* TypeFromName(lua_State* L, int i)
{
    std::string name;
    LuaApi::ToUtf8(L, i, name);
    // The bare name is tried first and wins if both exist: "Camera" is looked up as "Camera" and
    // then as "MovraEngine.Camera".
    tressel::Class* klass = tressel::FindClassByTypeName(name.c_str());
    if (klass == nullptr)
        klass = tressel::FindClassByTypeName(("MovraEngine." + name).c_str());
    if (klass == nullptr)
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    return tressel::TypeObjectForClass(klass);
}

// A Lua array as a new array or list of the class; the items are read one by one.
tressel::Object* ReadSequence(lua_State* L, int i, tressel::Class* klass)
{
    // The loop pushes items, which would shift a relative index, so it is made absolute: with 5
    // values on the stack, -1 becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as
    // they are.
    const int table = i < 0 && i > LUA_REGISTRYINDEX ? ::lua_gettop(L) + i + 1 : i;
    const int n = static_cast<int>(::lua_objlen(L, table));
    const bool isList = ItemClassOfList(klass) != nullptr;
    tressel::Class* item = isList ? ItemClassOfList(klass) : ItemClassOfArray(klass);
    tressel::Array* items = tressel::NewArray(item, n);
    const int32_t itemSize = tressel::ArrayClassItemSize(tressel::ObjectClass(items));
    for (int k = 0; k < n; ++k)
    {
        ::lua_rawgeti(L, table, k + 1);
        // Lua counts from 1, so array item 0 comes from table index 1. The item is addressed by
        // its absolute position because a nested table pushes further values while it is read.
        ReadInto(L, ::lua_gettop(L), item, tressel::ArrayElementAddress(items, k, itemSize));
        ::lua_pop(L, 1);
    }
    if (!isList)
        return items;
    // The list takes the new array as its storage without copying it. The cast serves lists of
    // every item class because only the items pointer and the size are touched, and it relies on
    // both lying at the same place in all of them.
    auto* list = static_cast<tressel::List<tressel::Object*>*>(tressel::NewObject(klass));
    list->items = static_cast<tressel::ArrayOf<tressel::Object*>*>(items);
    list->size = n;
    return list;
}

void PushSequence(lua_State* L, tressel::Array* items, int32_t count)
{
    // The count is separate from the array's own length because a list's storage can be longer
    // than its size; items past the count are not pushed.
    tressel::Class* arrayClass = tressel::ObjectClass(items);
    const int32_t itemSize = tressel::ArrayClassItemSize(arrayClass);
    ::lua_createtable(L, count, 0);
    for (int32_t k = 0; k < count; ++k)
    {
        // Must leave exactly one value, as lua_rawseti takes the top one and expects the table
        // right below it.
        PushValueAt(L, arrayClass->elementClass, tressel::ArrayElementAddress(items, k, itemSize));
        ::lua_rawseti(L, -2, k + 1);
    }
}

tressel::Object* ReadReference(lua_State* L, int i, tressel::Class* klass)
{
    // The special conversions come before ReadValue because that function raises an error on
    // tables and functions, and gives a managed string where bytes or a type object are wanted.
    const int kind = ::lua_type(L, i);
    if (kind == LUA_TNIL || kind == LUA_TNONE)
        return nullptr;
    if (klass == tressel::ClassOf<tressel::String>())
        return (LuaApi::lua_tostring)(L, i);
    if (IsDelegateClass(klass) && kind == LUA_TFUNCTION)
    {
        // Lua functions stand behind the two delegate shapes the Lua targets invoke: nothing,
        // and (int, Vector3); both return nothing. Any other shape would read its arguments
        // wrongly, so it is refused.
        const tressel::MethodHandle invoke = tressel::FindMethod(klass, "Invoke", -1);
        const tressel::Method* m = invoke.method;
        const bool returnsNothing = m != nullptr && m->returnType != nullptr && m->returnType->klass != nullptr &&
                                    m->returnType->klass->typeCode == tressel::kTypeCodeVoid;
        // Without an Invoke method the arity is -1 and returnsNothing is false, so the parameters
        // are not looked at and the value is refused.
        const int arity = m != nullptr ? static_cast<int>(m->params.size()) : -1;
        const bool shaped = returnsNothing &&
                            (arity == 0 || (arity == 2 && !m->params[0]->byRef && !m->params[1]->byRef &&
                                            m->params[0]->klass == tressel::ClassOf<int32_t>() &&
                                            m->params[1]->klass == tressel::ClassOf<MovraEngine::Vector3>()));
        if (!shaped)
            LuaMarshal::RaiseWithTraceback(L, kDelegateShapeText);
        return LuaDelegates::FromLua(L, i, klass, arity);
    }
    if (IsByteArray(klass) && kind == LUA_TSTRING)
        return LuaApi::lua_tobytes(L, i);
    // A table also works for a byte array; only the string form is handled above.
    if ((ItemClassOfArray(klass) != nullptr || ItemClassOfList(klass) != nullptr) && kind == LUA_TTABLE)
        return ReadSequence(L, i, klass);
    if (klass == tressel::ClassOf<tressel::TypeObject>() && kind == LUA_TSTRING)
        return TypeFromName(L, i);
    // A number comes back as a boxed double, so only a class that a boxed double is an instance of
    // accepts it.
    tressel::Object* object = LuaMarshal::ReadValue(L, i);
    if (object == nullptr)
        return nullptr;
    // A destroyed engine object is refused here and not quietly passed on as null.
    if (!tressel::IsInstanceOf(object, klass) || LuaMarshal::IsNullEngineObject(object))
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    return object;
}

// Reads the Lua value at i as a value of the class, written at `at` (a reference type writes
// the object pointer).
void ReadInto(lua_State* L, int i, tressel::Class* klass, void* at)
{
    // The target needs room for a pointer, or for the full value size of a value type. That is not
    // checked here: ReadArguments and AccessField test it against the slot size, and ReadSequence
    // passes an element of the right class.
    if (!tressel::ClassIsValueType(klass))
    {
        tressel::Object* object = ReadReference(L, i, klass);
        std::memcpy(at, &object, sizeof object);
        return;
    }
    if (ReadPrimitive(L, i, klass, at))
        return;
    if (Is<MovraEngine::Vector2>(klass))
    {
        const Vector2f v = LuaMarshal::GetVector2(L, i);
        // Placement new, because the target is raw bytes. A component missing from the Lua table
        // is 0.
        new (at) MovraEngine::Vector2(v.x, v.y);
    }
    else if (Is<MovraEngine::Vector3>(klass))
    {
        const Vector3f v = LuaMarshal::GetVector3(L, i);
        new (at) MovraEngine::Vector3(v.x, v.y, v.z);
    }
    else if (Is<MovraEngine::Vector4>(klass))
    {
        const Vector4f v = LuaMarshal::GetVector4(L, i);
        new (at) MovraEngine::Vector4(v.x, v.y, v.z, v.w);
    }
    else if (Is<MovraEngine::Rect>(klass))
    {
        const Rectf r = LuaMarshal::GetRect(L, i);
        new (at) MovraEngine::Rect(r.x, r.y, r.width, r.height);
    }
    else
    {
        // Other values cross boxed in the store under their class.
        tressel::Object* boxed = ::lua_type(L, i) == LUA_TUSERDATA ? LuaMarshal::ReadValue(L, i) : nullptr;
        // The class must match exactly, since the copy takes this class's size out of the box and
        // another class has its own layout.
        if (boxed == nullptr || tressel::ObjectClass(boxed) != klass)
            LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
        std::memcpy(at, tressel::Unbox(boxed), static_cast<size_t>(tressel::ClassValueSize(klass)));
    }
}

void PushObject(lua_State* L, tressel::Object* object)
{
    // A destroyed engine object becomes nil, so a script can find out with a plain nil comparison.
    if (object == nullptr || LuaMarshal::IsNullEngineObject(object))
    {
        ::lua_pushnil(L);
        return;
    }
    // Most arrays and lists are copied into a new Lua table, so changes a script makes to that
    // table do not reach the managed object. Byte arrays and other classes go into the store and
    // keep their identity.
    tressel::Class* klass = tressel::ObjectClass(object);
    if (klass == tressel::ClassOf<tressel::String>())
        LuaApi::lua_pushstring(L, static_cast<tressel::String*>(object));
    else if (IsDelegateClass(klass))
        LuaDelegates::Push(L, static_cast<tressel::Delegate*>(object));
    else if (ItemClassOfArray(klass) != nullptr && !IsByteArray(klass))
    {
        auto* items = static_cast<tressel::Array*>(object);
        PushSequence(L, items, static_cast<int32_t>(tressel::ArrayLength(items)));
    }
    else if (ItemClassOfList(klass) != nullptr)
    {
        auto* list = static_cast<tressel::List<tressel::Object*>*>(object);
        // A list without storage becomes an empty table, not nil, so a script can still loop over
        // it.
        if (list->items == nullptr)
            ::lua_createtable(L, 0, 0);
        else
            PushSequence(L, list->items, list->size);
    }
    else
        LuaMarshal::PushManaged(L, object, LuaWrapRegistry::LuaNameFor(klass));
}

// Pushes the value of the class stored at `at`.
void PushValueAt(lua_State* L, tressel::Class* klass, const void* at)
{
    if (!tressel::ClassIsValueType(klass))
    {
        // For a reference type the place holds a pointer, so that pointer is loaded first.
        tressel::Object* object;
        std::memcpy(&object, at, sizeof object);
        PushObject(L, object);
        return;
    }
    // Values that neither this nor the vector cases take are boxed, so Lua holds a copy that later
    // changes to the source do not affect.
    if (PushPrimitive(L, klass, at))
        return;
    if (Is<MovraEngine::Vector2>(klass))
    {
        const auto* v = static_cast<const MovraEngine::Vector2*>(at);
        LuaMarshal::PushVector2(L, v->x, v->y);
    }
    else if (Is<MovraEngine::Vector3>(klass))
    {
        const auto* v = static_cast<const MovraEngine::Vector3*>(at);
        LuaMarshal::PushVector3(L, v->x, v->y, v->z);
    }
    else if (Is<MovraEngine::Vector4>(klass))
    {
        const auto* v = static_cast<const MovraEngine::Vector4*>(at);
        LuaMarshal::PushVector4(L, v->x, v->y, v->z, v->w);
    }
    else if (Is<MovraEngine::Rect>(klass))
    {
        const auto* r = static_cast<const MovraEngine::Rect*>(at);
        LuaMarshal::PushRect(L, Rectf(r->m_XMin, r->m_YMin, r->m_Width, r->m_Height));
    }
    else
        LuaMarshal::PushManaged(L, tressel::Box(klass, at), LuaWrapRegistry::LuaNameFor(klass));
}

// How well the Lua value at i fits a parameter: 2 exactly, 1 by conversion, 0 not at all.
int Fit(lua_State* L, int i, const tressel::Type* type)
{
    tressel::Class* klass = type->klass;
    // The range test relies on the type codes from Char to R8 standing for numbers. An enumeration
    // counts as numeric whatever its own code is.
    const bool numeric = klass->enumType || (klass->typeCode >= tressel::kTypeCodeChar &&
                                             klass->typeCode <= tressel::kTypeCodeR8 && tressel::ClassIsValueType(klass));
    const bool reference = !tressel::ClassIsValueType(klass);
    switch (::lua_type(L, i))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        // Nil fits all reference types equally, so it does not decide between two overloads that
        // differ only in their reference class.
        return reference ? 1 : 0;
    case LUA_TBOOLEAN:
        return klass->typeCode == tressel::kTypeCodeBoolean && !reference ? 2 : 0;
    case LUA_TNUMBER:
        // With overloads taking (int) and (string), the number 5 scores 2 and 1, while the string
        // "5" scores 1 and 2, so each goes to its own overload.
        return numeric ? 2 : (klass == tressel::ClassOf<tressel::String>() ? 1 : 0);
    case LUA_TSTRING:
        if (klass == tressel::ClassOf<tressel::String>())
            return 2;
        return numeric || IsByteArray(klass) || klass == tressel::ClassOf<tressel::TypeObject>() ? 1 : 0;
    case LUA_TTABLE:
        // The table's contents are not examined: overloads for Vector2 and Vector3 both score 2,
        // and the order of declaration decides.
        return Is<MovraEngine::Vector2>(klass) || Is<MovraEngine::Vector3>(klass) || Is<MovraEngine::Vector4>(klass) ||
                       Is<MovraEngine::Rect>(klass) || ItemClassOfArray(klass) != nullptr ||
                       ItemClassOfList(klass) != nullptr
                   ? 2
                   : 0;
    case LUA_TFUNCTION:
        return IsDelegateClass(klass) ? 2 : 0;
    case LUA_TUSERDATA:
    {
        tressel::Object* object = StoredObject(L, i);
        if (object == nullptr)
            return 0;
        // An object of a derived class fits a reference parameter, while a boxed value must be of
        // the very class, just as ReadInto demands.
        if (reference)
            return tressel::IsInstanceOf(object, klass) ? 2 : 0;
        return tressel::ObjectClass(object) == klass ? 2 : 0;
    }
    default:
        return 0;
    }
}

// The overload a call takes: of those whose parameter count is the argument count, the one the
// arguments fit best (the first declared on a tie); when none has that count, the last.
tressel::Method* Choose(lua_State* L, const Member& member, int first)
{
    // For an instance call first is 2, so four values on the stack are 4 - 2 + 1 = 3 arguments.
    const int given = ::lua_gettop(L) - first + 1;
    tressel::Method* best = nullptr;
    // Starting below 0 lets an overload with the right count be chosen even when nothing fits;
    // ReadArguments then converts or refuses its arguments.
    int bestScore = -1;
    for (tressel::Method* m : member.overloads)
    {
        if (static_cast<int>(m->params.size()) != given)
            continue;
        int score = 0;
        for (int k = 0; k < given; ++k)
            score += Fit(L, first + k, m->params[k]);
        if (score > bestScore)
            best = m, bestScore = score;
    }
    // With the fallback, missing numbers read as 0 and missing references as null, and surplus
    // arguments are ignored.
    return best != nullptr ? best : member.overloads.back();
}

// A slot holds each converted value, and args holds what the invoker receives. Some args point
// into slots, so the frame must stay in place until PushResults has read it.
struct Frame
{
    alignas(16) unsigned char slots[kMaxArguments][kSlotBytes];
    void* args[kMaxArguments];
};

// Reads the arguments of `method` from index `first` into the frame.
void ReadArguments(lua_State* L, tressel::Method* method, int first, Frame& frame)
{
    const size_t count = method->params.size();
    // Tested before the first write, as the frame has a fixed number of slots.
    if (count > kMaxArguments)
        LuaMarshal::RaiseWithTraceback(L, kTooLargeText);
    for (size_t k = 0; k < count; ++k)
    {
        const tressel::Type* type = method->params[k];
        tressel::Class* klass = type->klass;
        // By-reference value types are tested too, because their value also lives in the slot.
        if (tressel::ClassIsValueType(klass) && static_cast<size_t>(tressel::ClassValueSize(klass)) > kSlotBytes)
            LuaMarshal::RaiseWithTraceback(L, kTooLargeText);
        void* slot = frame.slots[k];
        // Cleared so that an omitted out parameter starts as zero or null and not with leftover
        // stack bytes.
        std::memset(slot, 0, kSlotBytes);
        const int index = first + static_cast<int>(k);
        // An out parameter may be left out: it starts from its type's default.
        if (!(type->byRef && ::lua_type(L, index) <= LUA_TNIL))
            ReadInto(L, index, klass, slot);
        // A by-reference parameter gets the slot's address even for a reference type, so the
        // callee can replace the pointer in it and PushResults can read the new one. A plain
        // reference parameter gets the object pointer itself.
        if (type->byRef || tressel::ClassIsValueType(klass))
            frame.args[k] = slot;
        else
            std::memcpy(&frame.args[k], slot, sizeof(void*));
    }
}

// Pushes the result and then the by-reference parameters' values after the call.
int PushResults(lua_State* L, tressel::Method* method, tressel::Object* result, Frame& frame)
{
    // A method that returns a bool and has one out parameter gives Lua two results, the bool and
    // then the out value. A void method gives only the by-reference values.
    int pushed = 0;
    tressel::Class* returned = method->returnType != nullptr ? method->returnType->klass : nullptr;
    if (returned != nullptr && returned->typeCode != tressel::kTypeCodeVoid)
    {
        if (tressel::ClassIsValueType(returned))
        {
            // Value types come back boxed. A null box still pushes nil, so the values after it
            // keep their positions.
            if (result == nullptr)
                ::lua_pushnil(L);
            else
                PushValueAt(L, returned, tressel::Unbox(result));
        }
        else
            PushObject(L, result);
        ++pushed;
    }
    for (size_t k = 0; k < method->params.size(); ++k)
        if (method->params[k]->byRef)
        {
            // Read from the slot, where the callee wrote; this covers ref and out parameters
            // alike, changed or not.
            PushValueAt(L, method->params[k]->klass, frame.slots[k]);
            ++pushed;
        }
    return pushed;
}

// The receiver at 1: the object, or for a value type the address of a copy of its box.
void* Receiver(lua_State* L, tressel::Class* klass, unsigned char* copy)
{
    if (tressel::ClassIsValueType(klass))
    {
        // The caller's buffer has kSlotBytes bytes, so the size is tested before anything is
        // copied into it.
        if (static_cast<size_t>(tressel::ClassValueSize(klass)) > kSlotBytes)
            LuaMarshal::RaiseWithTraceback(L, kTooLargeText);
        tressel::Object* boxed = ::lua_type(L, 1) == LUA_TUSERDATA ? LuaMarshal::ReadValue(L, 1) : nullptr;
        if (boxed == nullptr || tressel::ObjectClass(boxed) != klass)
            LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
        std::memcpy(copy, tressel::Unbox(boxed), static_cast<size_t>(tressel::ClassValueSize(klass)));
        return copy;
    }
    // A missing argument has a type code below LUA_TNIL, so this one comparison covers both cases.
    // A call with neither receiver nor arguments thus ends in the invalid-object error.
    tressel::Object* object = ::lua_type(L, 1) <= LUA_TNIL ? nullptr : LuaMarshal::ReadValue(L, 1);
    if (object == nullptr || !tressel::IsInstanceOf(object, klass) || LuaMarshal::IsNullEngineObject(object))
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    return object;
}

int CallMethod(lua_State* L, const Member& member)
{
    // For a value type self points into this buffer, so it must outlive the invoker call.
    alignas(16) unsigned char copy[kSlotBytes];
    Frame frame;
    // The first overload settles whether index 1 is a receiver, because the argument count needed
    // for the choice depends on it. If the chosen overload then disagrees, the call is refused
    // before any argument is read.
    const bool instance = !IsStatic(*member.overloads.front());
    void* self = nullptr;
    if (instance)
        self = Receiver(L, member.receiverClass, copy);
    tressel::Method* method = Choose(L, member, instance ? 2 : 1);
    if (IsStatic(*method) == instance)
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    ReadArguments(L, method, instance ? 2 : 1, frame);
    tressel::Object* result = method->invoker(self, frame.args);
    return PushResults(L, method, result, frame);
}

int Construct(lua_State* L, const Member& member)
{
    Frame frame;
    tressel::Class* klass = member.receiverClass;
    tressel::Method* method = Choose(L, member, 1);
    // Arguments start at 1, as there is no receiver. They are converted before the object is made,
    // so a bad argument leaves no half-built object behind.
    ReadArguments(L, method, 1, frame);
    if (tressel::ClassIsValueType(klass))
    {
        // A value type is constructed in zeroed storage and boxed afterwards, since the store
        // holds objects only.
        alignas(16) unsigned char value[kSlotBytes] = {};
        if (static_cast<size_t>(tressel::ClassValueSize(klass)) > kSlotBytes)
            LuaMarshal::RaiseWithTraceback(L, kTooLargeText);
        method->invoker(value, frame.args);
        return LuaMarshal::PushManaged(L, tressel::Box(klass, value), member.luaName);
    }
    tressel::Object* object = tressel::NewObject(klass);
    method->invoker(object, frame.args);
    return LuaMarshal::PushManaged(L, object, member.luaName);
}

// The field's storage: the static address, or its place in the receiver (a copy for values).
unsigned char* FieldAddress(lua_State* L, const Member& member, unsigned char* copy)
{
    const tressel::Field* field = member.field;
    // Returning here leaves the Lua stack unread: a static field has no receiver, and its new
    // value is at index 1.
    if ((field->attributes & tressel::kFieldStatic) != 0)
        return static_cast<unsigned char*>(field->staticAddress);
    void* self = Receiver(L, member.receiverClass, copy);
    // Offsets count from the start of an object, header included, but the copy has no header. With
    // a header of 16 bytes, a field at offset 20 lies at byte 4 of the copy.
    if (tressel::ClassIsValueType(member.receiverClass))
        return static_cast<unsigned char*>(self) + field->offset - tressel::kObjectHeaderSize;
    return static_cast<unsigned char*>(self) + field->offset;
}

int AccessField(lua_State* L, const Member& member)
{
    alignas(16) unsigned char copy[kSlotBytes];
    // Decides where a setter finds its value: index 1 for a static field, index 2 after a
    // receiver.
    const bool isStatic = (member.field->attributes & tressel::kFieldStatic) != 0;
    unsigned char* at = FieldAddress(L, member, copy);
    tressel::Class* klass = member.field->type->klass;
    if (member.kind == Kind::FieldGet)
    {
        // The address may point into the local copy, so the value is pushed before this function
        // returns.
        PushValueAt(L, klass, at);
        return 1;
    }
    if (tressel::ClassIsValueType(klass))
    {
        if (static_cast<size_t>(tressel::ClassValueSize(klass)) > kSlotBytes)
            LuaMarshal::RaiseWithTraceback(L, kTooLargeText);
        // Read into a local first, because ReadInto can raise an error and the field must then
        // keep its old value.
        alignas(16) unsigned char value[kSlotBytes] = {};
        ReadInto(L, isStatic ? 1 : 2, klass, value);
        std::memcpy(at, value, static_cast<size_t>(tressel::ClassValueSize(klass)));
        return 0;
    }
    tressel::Object* value = ReadReference(L, isStatic ? 1 : 2, klass);
    // Fetched after the new value has been converted, so an error leaves the field and its
    // delegate as they were. The comparison further down keeps a delegate assigned to itself from
    // being released while still in use.
    tressel::Object* old;
    std::memcpy(&old, at, sizeof old);
    // The Lua functions of a delegate this replaces are let go.
    if (IsDelegateClass(klass) && old != nullptr && old != value)
        LuaDelegates::Release(static_cast<tressel::Delegate*>(old));
    std::memcpy(at, &value, sizeof value);
    return 0;
}

int Body(lua_State* L)
{
    // Push put the record's address into this upvalue.
    const auto* member = static_cast<const Member*>(::lua_touserdata(L, lua_upvalueindex(1)));
    switch (member->kind)
    {
    case Kind::Method:
        return CallMethod(L, *member);
    case Kind::Constructor:
        return Construct(L, *member);
    default:
        return AccessField(L, *member);
    }
}

bool Callable(const tressel::Method& m)
{
    // A method without an invoker cannot be run, and an open generic has no concrete class to
    // convert to.
    if (m.invoker == nullptr || m.genericDefinition || m.returnType == nullptr)
        return false;
    // Passing this test is what lets Fit and ReadArguments use a parameter's class without a null
    // check.
    for (const tressel::Type* type : m.params)
        if (type == nullptr || type->klass == nullptr || type->klass->genericParameter)
            return false;
    return true;
}
} // namespace

std::vector<Entry> For(const LuaClassBinding& binding, const LuaClassBinding* base)
{
    std::vector<Entry> entries;
    if (binding.klass == nullptr)
        return entries;
    // These names already come from the binding itself and are skipped when the records are
    // stored.
    std::set<std::string> taken;
    for (const LuaMemberEntry& m : binding.members)
        taken.insert(m.name);
    std::vector<Member> found;
    // The walk goes from the derived class upwards, so the first record of a name is the most
    // derived one. With f(int) and f(string) in one class, both share a record; a base class's
    // f(bool) is then dropped. The kind is compared first because field records have no overload
    // to look at.
    auto add = [&](Member member)
    {
        for (Member& existing : found)
            if (existing.luaName == member.luaName)
            {
                // Overloads of one name join; a name a derived class declares hides its bases'.
                if (member.kind == existing.kind && member.kind != Kind::FieldGet && member.kind != Kind::FieldSet &&
                    member.overloads.front()->klass == existing.overloads.front()->klass)
                    existing.overloads.push_back(member.overloads.front());
                return;
            }
        found.push_back(std::move(member));
    };
    // The walk ends before the base binding's class, so that class's members are not repeated
    // here. Without a base it goes on up to the core library's classes.
    const tressel::Class* stop = base != nullptr ? base->klass : nullptr;
    for (tressel::Class* c = binding.klass; c != nullptr && c != stop && !IsCoreLibraryClass(c);
         c = tressel::ClassParent(c))
    {
        for (tressel::Method& m : c->methods)
        {
            // The static constructor and the finalizer belong to the run time and are not offered
            // to scripts.
            if (!IsPublic(m) || !Callable(m) || m.name == ".cctor" || m.name == "Finalize")
                continue;
            Member member;
            // Inherited members also use the bound class here, so a receiver of the declaring base
            // class alone is refused.
            member.receiverClass = binding.klass;
            // The record keeps a pointer into the class's method list, so that list must not be
            // reallocated afterwards; the same holds for the fields below.
            member.overloads.push_back(&m);
            if (m.name == ".ctor")
            {
                // Constructors are not inherited, so only the bound class's own count, and an
                // abstract class cannot be instantiated.
                if (c != binding.klass || tressel::ClassIsAbstract(c))
                    continue;
                member.kind = Kind::Constructor;
                member.luaName = "New";
            }
            else
                member.luaName = m.name;
            add(std::move(member));
        }
        for (tressel::Field& f : c->fields)
        {
            // Literals are compile-time constants without storage, and a static field without an
            // address has nowhere to read from.
            if (!tressel::IsFieldPublic(f.attributes) || (f.attributes & tressel::kFieldLiteral) != 0 ||
                f.type == nullptr || f.type->klass == nullptr ||
                ((f.attributes & tressel::kFieldStatic) != 0 && f.staticAddress == nullptr))
                continue;
            Member getter;
            getter.kind = Kind::FieldGet;
            getter.receiverClass = binding.klass;
            getter.field = &f;
            getter.luaName = "get_" + f.name;
            // Passed as a copy, since the setter is built from the getter next.
            add(getter);
            // An init-only field gets a getter and no setter.
            if ((f.attributes & tressel::kFieldInitOnly) == 0)
            {
                Member setter = getter;
                setter.kind = Kind::FieldSet;
                setter.luaName = "set_" + f.name;
                add(setter);
            }
        }
    }
    for (Member& member : found)
    {
        // Must run before the renaming below: constructors are still called "New" here, which is
        // the name a binding would list.
        if (taken.count(member.luaName) != 0)
            continue;
        // Constructors push what they make under the class's own Lua name.
        if (member.kind == Kind::Constructor)
            member.luaName = binding.luaName;
        Records().push_back(std::move(member));
        // Taken after the move into the deque, because this is the lasting address that closures
        // will carry.
        const Member* record = &Records().back();
        // A constructor's luaName is now the class name, so its entry name "New" has to be given
        // again.
        entries.push_back({record->kind == Kind::Constructor ? std::string("New") : record->luaName, record});
    }
    return entries;
}

// Leaves one closure on the stack. Its upvalue is a light userdata, which Lua neither owns nor
// frees, so the record must outlive the closure, as those made by For do. ManagedEntry around Body
// turns the exceptions of RaiseWithTraceback into Lua errors before they reach Lua's C frames.
void Push(lua_State* L, const Member* member)
{
    ::lua_pushlightuserdata(L, const_cast<Member*>(member));
    ::lua_pushcclosure(L, &ManagedEntry<&Body>, 1);
}
} // namespace LuaReflectedMembers
} // namespace Game
