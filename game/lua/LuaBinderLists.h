#pragma once
// The binder's list marshaller: a toolkit growable list or a class-library list crosses to
// Lua as a new array table (1-based, one entry per item in use; a growable list is read
// through its enumerator), and a Lua array becomes a new list filled in order. Every file that binds a list member
// includes this header (LuaBinder.h only declares the two forms, so a missing include
// fails to build instead of pushing the list as an object).
#include "game/lua/LuaBinder.h"
#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/ListOps.h"

namespace Game
{
namespace LuaBind
{
// Reads the Lua array at i into a new list through add(list, item): nil gives null, a
// table the items [1] .. [#t], anything else the invalid-object error.
template <class T, class ListT, class New, class Add>
ListT* ReadArray(lua_State* L, int i, New make, Add add)
{
    const int kind = ::lua_type(L, i);
    if (kind == LUA_TNIL || kind == LUA_TNONE)
        return nullptr;
    if (kind != LUA_TTABLE)
        LuaMarshal::RaiseWithTraceback(L, LuaMarshal::kInvalidObjectText);
    const int table = i < 0 && i > LUA_REGISTRYINDEX ? ::lua_gettop(L) + i + 1 : i;
    const int n = static_cast<int>(::lua_objlen(L, table));
    ListT* list = make();
    for (int k = 1; k <= n; ++k)
    {
        ::lua_rawgeti(L, table, k);
        T item = Arg<Plain<T>>::Read(L, ::lua_gettop(L));
        ::lua_pop(L, 1);
        add(list, item);
    }
    return list;
}

template <class T>
struct Arg<XUI::GrowList<T>*>
{
    static XUI::GrowList<T>* Read(lua_State* L, int i)
    {
        return ReadArray<T, XUI::GrowList<T>>(
            L, i, [] { return XUI::GrowList<T>::New(); }, [](XUI::GrowList<T>* list, const T& item) { list->Add(item); });
    }
};

template <class T>
struct Arg<tressel::List<T>*>
{
    static tressel::List<T>* Read(lua_State* L, int i)
    {
        return ReadArray<T, tressel::List<T>>(
            L, i, [] { return tressel::NewList<T>(); }, [](tressel::List<T>* list, const T& item) { tressel::ListAdd(list, item); });
    }
};

template <class T>
struct Result<XUI::GrowList<T>*>
{
    // Null pushes nil.
    static int Push(lua_State* L, XUI::GrowList<T>* list)
    {
        if (list == nullptr)
        {
            ::lua_pushnil(L);
            return 1;
        }
        ::lua_createtable(L, list->count, 0);
        const int table = ::lua_gettop(L);
        auto walk = list->GetEnumerator();
        int k = 0;
        while (walk.MoveNext())
        {
            Result<Plain<T>>::Push(L, walk.get_Current());
            ::lua_rawseti(L, table, ++k);
        }
        return 1;
    }
};
template <class T>
struct Result<tressel::List<T>*>
{
    // Null pushes nil.
    static int Push(lua_State* L, tressel::List<T>* list)
    {
        if (list == nullptr)
        {
            ::lua_pushnil(L);
            return 1;
        }
        ::lua_createtable(L, list->size, 0);
        const int table = ::lua_gettop(L);
        for (int32_t k = 0; k < list->size; ++k)
        {
            Result<Plain<T>>::Push(L, list->items->Items()[k]);
            ::lua_rawseti(L, table, k + 1);
        }
        return 1;
    }
};
} // namespace LuaBind
} // namespace Game
