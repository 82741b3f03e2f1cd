#include "game/ui-glue/hud/HudLuaBindings.h"

#include <cstddef>
#include <string>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaBinder.h"
#include "game/ui-glue/hud/PopupText.h"
#include "platform/tressel/Object.h"

namespace XUI
{
namespace
{
tressel::String* HudLuaText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = ::lua_tolstring(L, index, &length);
    return tressel::NewString(std::string(text, length).c_str());
}

int LuaRegisterPopupFont(lua_State* L)
{
    if (!::lua_isstring(L, 1))
        Game::LuaRaiseMessage(L, kPopupFontKeyNotText);
    if (!::lua_isstring(L, 2))
        Game::LuaRaiseMessage(L, kPopupFontPathNotText);
    PopupText::RegisterFont(HudLuaText(L, 1), HudLuaText(L, 2));
    return 0;
}
} // namespace

void RegisterHudLuaBindings()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Game::LuaClass<void>("PopupText").Function("RegisterFont", &LuaRegisterPopupFont).Release().Commit();
}
} // namespace XUI
