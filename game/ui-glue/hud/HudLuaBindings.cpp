/*
 * Publishes PopupText, UIWorldFollower, FollowTarget and UIModelView to Lua as class tables.
 * Hand-written functions check the arguments where a Lua value has to become managed text or a
 * registry reference, while the other entries bind directly to fields, methods and small
 * accessors. The accessors work on static members of UIWorldFollower, so a value set from Lua is
 * shared by the whole class.
 */
#include "game/ui-glue/hud/HudLuaBindings.h"

#include <cstddef>
#include <string>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/MeshCellTimeEffect.h"
#include "game/ui-glue/hud/FollowTarget.h"
#include "game/ui-glue/hud/PopupText.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/widgets/UIModelView.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "platform/tressel/Object.h"

namespace XUI
{
namespace
{
// The value at index must have passed lua_isstring: for other types lua_tolstring gives null, from
// which no std::string can be built. A number there is converted to a string in place on the Lua
// stack.
tressel::String* HudLuaText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = ::lua_tolstring(L, index, &length);
    return tressel::NewString(std::string(text, length).c_str());
}

int LuaRegisterPopupFont(lua_State* L)
{
    // lua_isstring accepts numbers as well, so a key given as 12 is registered as the text "12".
    if (!::lua_isstring(L, 1))
        Game::LuaRaiseMessage(L, kPopupFontKeyNotText);
    if (!::lua_isstring(L, 2))
        Game::LuaRaiseMessage(L, kPopupFontPathNotText);
    PopupText::RegisterFont(HudLuaText(L, 1), HudLuaText(L, 2));
    return 0;
}
// follower:SetShowFunction(fn): the function becomes a registry reference the follower owns;
// nil clears it.
int LuaSetShowFunction(lua_State* L)
{
    auto* follower = MovraEngine::AsInstance<UIWorldFollower>(Game::LuaMarshal::ReadValue(L, 1));
    // Tests for a live object and not just for null, so a follower whose engine object is gone is
    // refused too.
    if (!MovraEngine::Object::op_Implicit(follower))
        Game::LuaRaiseMessage(L, kWorldFollowerNotFollower);
    // A missing second argument counts as nil, and reference 0 stands for no function.
    if (lua_isnil(L, 2) || lua_isnone(L, 2))
    {
        follower->SetShowFunction(0);
        return 0;
    }
    if (!lua_isfunction(L, 2))
        Game::LuaRaiseMessage(L, kShowFunctionNotFunction);
    ::lua_pushvalue(L, 2);
    // luaL_ref pops the value it stores, so it takes the copy pushed above and the argument at
    // index 2 stays in place.
    follower->SetShowFunction(::luaL_ref(L, LUA_REGISTRYINDEX));
    return 0;
}

// The shared settings as static accessors of the class table.
MovraEngine::Camera* LuaGetWorldCamera() { return UIWorldFollower::worldCamera; }
// The setters store the value unchanged and the getters return the same static, so a script can
// save a setting, alter it and put it back.
void LuaSetWorldCamera(MovraEngine::Camera* camera) { UIWorldFollower::worldCamera = camera; }
MovraEngine::Camera* LuaGetUICamera() { return UIWorldFollower::uiCamera; }
void LuaSetUICamera(MovraEngine::Camera* camera) { UIWorldFollower::uiCamera = camera; }
float LuaGetMaxDistance() { return UIWorldFollower::maxDistance; }
void LuaSetMaxDistance(float value) { UIWorldFollower::maxDistance = value; }
float LuaGetExtraScale() { return UIWorldFollower::extraScale; }
void LuaSetExtraScale(float value) { UIWorldFollower::extraScale = value; }
float LuaGetWorldScale() { return UIWorldFollower::worldScale; }
void LuaSetWorldScale(float value) { UIWorldFollower::worldScale = value; }
int32_t LuaGetMaxShows() { return UIWorldFollower::maxShowsPerFrame; }
void LuaSetMaxShows(int32_t value) { UIWorldFollower::maxShowsPerFrame = value; }
} // namespace

void RegisterHudLuaBindings()
{
    static bool registered = false;
    if (registered)
        return;
    // Set ahead of the work, so even a call made while the tables are being built returns at once.
    registered = true;
    // Bound without an instance type: through this table Lua reaches the font registration and no
    // popup methods.
    Game::LuaClass<void>("PopupText").Function("RegisterFont", &LuaRegisterPopupFont).Release().Commit();
    // The mesh cell effects reach the frame services' table from the start.
    ConnectMeshCellEffects();
    detail::LinkUIWorldFollower();
    detail::LinkFollowTarget();
    detail::LinkUIRenderTargetWidget();
    detail::LinkUIModelView();
    Game::LuaClass<UIWorldFollower>("UIWorldFollower")
        .Field<&UIWorldFollower::target>("target")
        .Field<&UIWorldFollower::offset>("offset")
        .Field<&UIWorldFollower::requireOnScreen>("requireOnScreen")
        .Field<&UIWorldFollower::allowShow>("allowShow")
        .Method<&UIWorldFollower::SetVisible>("SetVisible")
        .Function("SetShowFunction", &LuaSetShowFunction)
        .Static<&LuaGetWorldCamera>("get_worldCamera")
        .Static<&LuaSetWorldCamera>("set_worldCamera")
        .Static<&LuaGetUICamera>("get_uiCamera")
        .Static<&LuaSetUICamera>("set_uiCamera")
        .Static<&LuaGetMaxDistance>("get_maxDistance")
        .Static<&LuaSetMaxDistance>("set_maxDistance")
        .Static<&LuaGetExtraScale>("get_extraScale")
        .Static<&LuaSetExtraScale>("set_extraScale")
        .Static<&LuaGetWorldScale>("get_worldScale")
        .Static<&LuaSetWorldScale>("set_worldScale")
        .Static<&LuaGetMaxShows>("get_maxShowsPerFrame")
        .Static<&LuaSetMaxShows>("set_maxShowsPerFrame")
        .Commit();
    // Fields alone are bound. A camera assigned from Lua before Start runs is kept; one left empty
    // is looked up by layer there.
    Game::LuaClass<FollowTarget>("FollowTarget")
        .Field<&FollowTarget::target>("target")
        .Field<&FollowTarget::gameCamera>("gameCamera")
        .Field<&FollowTarget::uiCamera>("uiCamera")
        .Field<&FollowTarget::disableIfInvisible>("disableIfInvisible")
        .Commit();
    Game::LuaClass<UIModelView>("UIModelView")
        .Static<&UIModelView::get_cameraDepth>("get_cameraDepth")
        .Static<&UIModelView::set_cameraDepth>("set_cameraDepth")
        .Static<&UIModelView::GetCameraRoot>("GetCameraRoot")
        .Method<&UIModelView::RenderToTexture>("RenderToTexture")
        .Commit();
}
} // namespace XUI
