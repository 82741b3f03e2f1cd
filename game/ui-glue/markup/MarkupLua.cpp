// The Lua face of the markup transforms: the global table "MarkupText".
#include "base/UnicodeText.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/MarkupText.h"

namespace Game
{
namespace
{
using QNET::Common::Octets;

// Index 1 takes a nil through the null parse, but a nil at any other index falls through to the
// type check and raises the message. Numbers are refused as well: only a real Lua string passes,
// so lua_tolstring below never converts a stack value in place.
std::u16string TextArgument(lua_State* L, int index, const char* function)
{
    // A nil text reaches the parse as null, which refuses it with its own game exception.
    if (index == 1 && (::lua_type(L, index) == LUA_TNIL || ::lua_type(L, index) == LUA_TNONE))
        MarkupText::GetHexGrammar()->Parse(std::shared_ptr<const std::u16string>());
    if (::lua_type(L, index) != LUA_TSTRING)
        LuaRaiseMessage(L, std::string("MarkupText.") + function + ": argument " + std::to_string(index) +
                               " must be a string");
    // The length comes from Lua, not from a terminator, so text with embedded zero bytes is
    // converted whole.
    size_t length = 0;
    const char* bytes = ::lua_tolstring(L, index, &length);
    return Utf8ToUtf16(bytes, length);
}

int PushResult(lua_State* L, const std::u16string& text)
{
    std::string utf8 = Utf16ToUtf8(text.data(), text.size());
    ::lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}

int LuaStripHexTags(lua_State* L) { return PushResult(L, MarkupText::StripHexTags(TextArgument(L, 1, "StripHexTags"))); }

// Returns two values, the rewritten text and then the collected buffer. The push order is the
// order in which the Lua caller receives them.
int LuaProcessTagsCollect(lua_State* L)
{
    std::u16string text = TextArgument(L, 1, "ProcessTagsCollect");
    Octets* buffer = nullptr;
    PushResult(L, MarkupText::ProcessTagsCollect(text, buffer));
    LuaMarshal::PushManaged(L, buffer, MarkupText::BufferClassName);
    return 2;
}

int LuaProcessTags(lua_State* L) { return PushResult(L, MarkupText::ProcessTags(TextArgument(L, 1, "ProcessTags"))); }

int LuaRemoveTagsNamed(lua_State* L)
{
    std::u16string text = TextArgument(L, 1, "RemoveTagsNamed");
    // No name matches no tag, so a nil name keeps every tag.
    std::optional<std::u16string> name;
    // The nil test has to come first, because TextArgument raises for a nil at index 2.
    if (::lua_type(L, 2) != LUA_TNIL && ::lua_type(L, 2) != LUA_TNONE)
        name = TextArgument(L, 2, "RemoveTagsNamed");
    return PushResult(L, MarkupText::RemoveTagsNamed(text, name));
}

int LuaProcessTagsWithBuffer(lua_State* L)
{
    std::u16string text = TextArgument(L, 1, "ProcessTagsWithBuffer");
    Octets* buffer = nullptr;
    if (::lua_type(L, 2) != LUA_TNIL && ::lua_type(L, 2) != LUA_TNONE)
    {
        tressel::Object* object = nullptr;
        // The class is checked here so that the static_cast below is valid. Other userdata, and
        // objects of another class, end in the argument error.
        if (::lua_type(L, 2) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(::lua_touserdata(L, 2), object) ||
            object == nullptr || !tressel::IsInstanceOf(object, tressel::ClassOf<Octets>()))
            LuaRaiseMessage(L, "MarkupText.ProcessTagsWithBuffer: argument 2 must be a data buffer or nil");
        buffer = static_cast<Octets*>(object);
    }
    return PushResult(L, MarkupText::ProcessTagsWithBuffer(text, buffer));
}

int LuaConvertToRichText(lua_State* L)
{
    return PushResult(L, MarkupText::ConvertToRichText(TextArgument(L, 1, "ConvertToRichText")));
}

int LuaSimplifyMarkup(lua_State* L) { return PushResult(L, MarkupText::SimplifyMarkup(TextArgument(L, 1, "SimplifyMarkup"))); }

// Both arguments are checked before a registry reference is taken, so a refused call leaves no
// reference behind.
int LuaSetHandlers(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TTABLE)
        LuaRaiseMessage(L, "MarkupText.SetHandlers: argument 1 must be a table of handlers");
    if (::lua_type(L, 2) == LUA_TNONE || ::lua_type(L, 2) == LUA_TNIL)
        LuaRaiseMessage(L, "MarkupText.SetHandlers: argument 2 must be the handlers' context value");
    ::lua_settop(L, 2);
    ::lua_pushvalue(L, 1);
    // luaL_ref pops the value it stores, hence the copy pushed before each call; the two arguments
    // stay at indexes 1 and 2 throughout.
    int handlers = ::luaL_ref(L, LUA_REGISTRYINDEX);
    ::lua_pushvalue(L, 2);
    int context = ::luaL_ref(L, LUA_REGISTRYINDEX);
    // From here MarkupText owns both references and releases them when a later pair replaces them
    // in the same state.
    MarkupText::SetHandlers(handlers, context);
    return 0;
}
} // namespace

void MarkupLua::Register(lua_State* L)
{
    static const std::vector<LuaRegEntry> entries = {
        {"StripHexTags", &LuaStripHexTags},
        {"ProcessTagsCollect", &LuaProcessTagsCollect},
        {"ProcessTags", &LuaProcessTags},
        {"RemoveTagsNamed", &LuaRemoveTagsNamed},
        {"ProcessTagsWithBuffer", &LuaProcessTagsWithBuffer},
        {"ConvertToRichText", &LuaConvertToRichText},
        {"SimplifyMarkup", &LuaSimplifyMarkup},
        {"SetHandlers", &LuaSetHandlers},
    };
    LuaVm::RegisterLibrary(L, "MarkupText", entries);
}
} // namespace Game
