// MarkupLib: the chat-markup conversions for scripts, a library beside GameLib. Texts are
// read leniently (a number reads as its text, anything else as empty); a data buffer
// argument that is not a registered buffer hands over nothing.
#include "base/UnicodeText.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "platform/tressel/Class.h"

namespace Game
{
namespace
{
using QNET::Common::Octets;

// The length travels with the bytes, so zeros inside the text do not cut it short. lua_tolstring
// turns a number into a string in its own stack slot.
std::u16string Text(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = ::lua_isstring(L, index) ? ::lua_tolstring(L, index, &length) : nullptr;
    return bytes != nullptr ? Utf8ToUtf16(bytes, length) : std::u16string();
}

int Push(lua_State* L, const std::u16string& text)
{
    const std::string utf8 = Utf16ToUtf8(text.data(), text.size());
    ::lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}

int ConvertText(lua_State* L) { return Push(L, MarkupText::ProcessTags(Text(L, 1))); }

// Returns two values in either case: the converted text, then the buffer that ProcessTagsCollect
// handed back through its second argument, or nil when it set none.
int ParseToObject(lua_State* L)
{
    Octets* buffer = nullptr;
    Push(L, MarkupText::ProcessTagsCollect(Text(L, 1), buffer));
    if (buffer == nullptr)
    {
        ::lua_pushnil(L);
        return 2;
    }
    // A class with no Lua name registered falls back to the fixed buffer class name, so the null
    // does not reach PushManaged.
    const char* name = LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(buffer));
    LuaMarshal::PushManaged(L, buffer, name != nullptr ? name : MarkupText::BufferClassName);
    return 2;
}

int ConvertWithObject(lua_State* L)
{
    Octets* buffer = nullptr;
    tressel::Object* object = nullptr;
    // The tests run in this order because the class can be asked only of an object that was found.
    // When one fails, buffer stays null and the text is converted all the same.
    if (::lua_type(L, 2) == LUA_TUSERDATA && LuaMarshal::TryGetObject(::lua_touserdata(L, 2), object) &&
        object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<Octets>()))
        buffer = static_cast<Octets*>(object);
    return Push(L, MarkupText::ProcessTagsWithBuffer(Text(L, 1), buffer));
}

int ConvertFull(lua_State* L) { return Push(L, MarkupText::ConvertToRichText(Text(L, 1))); }

int SetHandlers(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TTABLE)
        LuaMarshal::RaiseWithTraceback(L, "MarkupLib.SetHandlers: argument 1 must be a table of handlers");
    if (::lua_type(L, 2) != LUA_TTABLE)
        LuaMarshal::RaiseWithTraceback(L, "MarkupLib.SetHandlers: argument 2 must be a context table");
    ::lua_settop(L, 2);
    ::lua_pushvalue(L, 1);
    // luaL_ref pops what it stores, so it takes a copy pushed just before. The registry then keeps
    // both tables alive after this call, and MarkupText gets them as two integers.
    const int handlers = ::luaL_ref(L, LUA_REGISTRYINDEX);
    ::lua_pushvalue(L, 2);
    const int context = ::luaL_ref(L, LUA_REGISTRYINDEX);
    MarkupText::SetHandlers(handlers, context);
    return 0;
}

int StripHexTags(lua_State* L) { return Push(L, MarkupText::StripHexTags(Text(L, 1))); }

int RemoveTagsNamed(lua_State* L) { return Push(L, MarkupText::RemoveTagsNamed(Text(L, 1), Text(L, 2))); }

int SimplifyMarkup(lua_State* L) { return Push(L, MarkupText::SimplifyMarkup(Text(L, 1))); }

std::vector<LuaRegEntry>& Entries()
{
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}

void Register(lua_State* L)
{
    // Assigned as a whole, so registering again replaces the entries and does not double them. The
    // list lives on the heap without being deleted, which keeps it valid after this call.
    Entries() = {
        {"ConvertText", &ConvertText},         {"ParseToObject", &ParseToObject},
        {"ConvertWithObject", &ConvertWithObject}, {"ConvertFull", &ConvertFull},
        {"SetHandlers", &SetHandlers},         {"StripHexTags", &StripHexTags},
        {"RemoveTagsNamed", &RemoveTagsNamed}, {"SimplifyMarkup", &SimplifyMarkup},
    };
    LuaVm::RegisterLibrary(L, "MarkupLib", Entries());
}
} // namespace

void GameLibMembers::InstallMarkupLib() { LuaGameLib::AddCompanionLibrary(&Register); }
} // namespace Game
