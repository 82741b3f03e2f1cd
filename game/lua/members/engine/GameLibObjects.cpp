// The engine group: terrain, positions, font characters, the value behaviours, the timed
// asset cache, GameMain's centre message and the event camera's pinch notification; and
// the argument reading both groups share.
#include <map>

#include "game/app/GameMain.h"
#include "game/app/assets/AssetRegistration.h"
#include "game/app/assets/TimedAssetCache.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/lua/members/engine/VoiceLuaLibrary.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Terrain/Terrain.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace Game
{
namespace
{
using namespace GameLibEngineMembers;

// SetLightmaps' pairs become the scene's lightmaps: one record per pair, far as the lightmap
// and near (absent when it is far itself) as the indirect one.
void SetSceneLightmaps(const GameLibHooks::LightmapList& lightmaps)
{
    // The new array replaces the scene's lightmaps as a whole, so an empty list sets an array of
    // length zero.
    auto* records = tressel::NewArrayOf<MovraEngine::LightmapData*>(tressel::ClassOf<MovraEngine::LightmapData>(),
                                                                    static_cast<int32_t>(lightmaps.size()));
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        MovraEngine::LightmapData* record = MovraEngine::LightmapData::New();
        record->set_lightmap(static_cast<MovraEngine::Texture2D*>(lightmaps[i].first));
        record->set_indirectLightmap(static_cast<MovraEngine::Texture2D*>(lightmaps[i].second));
        tressel::SetArrayElementRef(records, static_cast<int32_t>(i), record);
    }
    MovraEngine::LightmapSettings::set_lightmaps(records);
}
using MovraEngine::GameObject;

// Lua's conversion gives 0 for a missing or non-numeric argument and accepts numeric strings, so
// members that read through this raise no error for a bad number.
float FloatArg(lua_State* L, int index) { return static_cast<float>(::lua_tonumber(L, index)); }

// A build whose engine has no terrain module has no active terrain either.
MovraEngine::Terrain* ActiveTerrain()
{
    // The exception is turned into null here, so SetTerrainPixelError quietly does nothing both
    // when there is no active terrain and when the engine can't supply one.
    try
    {
        return MovraEngine::Terrain::get_activeTerrain();
    }
    catch (const tressel::ManagedException&)
    {
        return nullptr;
    }
}

int SetTerrainPixelError(lua_State* L)
{
    if (MovraEngine::Terrain* terrain = ActiveTerrain())
        terrain->set_heightmapPixelError(FloatArg(L, 1));
    return 0;
}

int GetObjectPosition(lua_State* L)
{
    // Pushes the world position as three separate numbers, so a script receives x, y, z and no
    // table is allocated.
    const MovraEngine::Vector3 p = GameObjectAt(L, 1, "GetObjectPosition")->get_transform()->get_position();
    ::lua_pushnumber(L, p.x);
    ::lua_pushnumber(L, p.y);
    ::lua_pushnumber(L, p.z);
    return 3;
}

int RequestFontCharacters(lua_State* L)
{
    auto* font = Typed<MovraEngine::Font>(L, 1, "RequestFontCharacters", "Font");
    if (IsDead(font))
        LuaMarshal::RaiseWithTraceback(L, GameLibMembers::kObjectError);
    // The parentheses around lua_tostring stop Lua's function-like macro of that name from
    // expanding, so the LuaApi function is the one called.
    font->RequestCharactersInTexture((LuaApi::lua_tostring)(L, 2), LuaApi::lua_tointeger(L, 3),
                                     static_cast<MovraEngine::FontStyle>(LuaApi::lua_tointeger(L, 4)));
    return 0;
}

template <class T>
int AddValueBehaviour(lua_State* L)
{
    auto* go = GameObjectAt(L, 1, "AddValueBehaviour");
    // Adds a new component on every call without looking for an existing one, unlike SetQuadValue,
    // so calling it twice on one object requests two components.
    go->AddComponent<T>()->value = FloatArg(L, 2);
    return 0;
}

void SetQuad(lua_State* L, QuadValueBehaviour* quad)
{
    quad->a = FloatArg(L, 2);
    quad->b = FloatArg(L, 3);
    quad->c = FloatArg(L, 4);
    // The fourth value is optional and defaults to 1: arguments (object, 0.2, 0.4, 0.6) store 0.2,
    // 0.4, 0.6, 1. The test is on the actual Lua type, so a numeric string here also gives 1,
    // while the first three values would convert it.
    quad->d = ::lua_type(L, 5) == LUA_TNUMBER ? FloatArg(L, 5) : 1.0f;
}

int SetQuadValue(lua_State* L)
{
    GameObject* go = GameObjectAt(L, 1, "SetQuadValue");
    // Reuses the object's component when there is one, so repeated calls overwrite its values and
    // don't stack components.
    auto* quad = go->GetComponent<QuadValueBehaviour>();
    if (quad == nullptr)
        quad = go->AddComponent<QuadValueBehaviour>();
    SetQuad(L, quad);
    return 0;
}

int SetQuadValueIfPresent(lua_State* L)
{
    auto* quad = GameObjectAt(L, 1, "SetQuadValueIfPresent")->GetComponent<QuadValueBehaviour>();
    // Unlike SetQuadValue, a missing component is logged and not created, and the script carries
    // on without a Lua error.
    if (quad == nullptr)
    {
        LuaLog::Error(kNoQuadValue);
        return 0;
    }
    SetQuad(L, quad);
    return 0;
}

int GetQuadValue(lua_State* L)
{
    auto* quad = GameObjectAt(L, 1, "GetQuadValue")->GetComponent<QuadValueBehaviour>();
    if (quad == nullptr)
    {
        LuaLog::Error(kNoQuadValue);
        // No results are returned here, so a script that assigns four variables gets nil in each
        // and can tell this from stored zeros.
        return 0;
    }
    for (float v : {quad->a, quad->b, quad->c, quad->d})
        ::lua_pushnumber(L, v);
    return 4;
}

Assets::TimedAssetCache& Cache() { return Assets::TimedAssetCache::get_Instance(); }

int CacheAsset(lua_State* L)
{
    const std::string key = GameLibMembers::TextArg(L, 1);
    Assets::ObjectRef asset = Assets::AssetRefOfManaged(GameLibMembers::ObjectArg(L, 2));
    // An object that yields no asset reference is refused before the cache is touched.
    if (!asset)
        LuaMarshal::RaiseWithTraceback(L, GameLibMembers::kObjectError);
    Cache().Add(key, asset);
    return 0;
}

int RemoveCachedAsset(lua_State* L)
{
    ::lua_pushboolean(L, Cache().Remove(GameLibMembers::TextArg(L, 1)) ? 1 : 0);
    return 1;
}

int ExpireCachedAssets(lua_State*)
{
    Cache().Purge();
    return 0;
}

int ClearCachedAssets(lua_State*)
{
    Cache().Clear();
    return 0;
}

int GetCachedAssetCount(lua_State* L)
{
    ::lua_pushinteger(L, Cache().get_Count());
    return 1;
}

int SetCachedAssetLimit(lua_State* L)
{
    // Just stores the new limit; this function removes no entries itself.
    Cache().capacity = LuaApi::lua_tointeger(L, 1);
    return 0;
}

int SetCachedAssetKeepTime(lua_State* L)
{
    Cache().keepTime = FloatArg(L, 1);
    return 0;
}

int SetCenterMessage(lua_State* L)
{
    GameMain* main = GameMain::instance;
    // Before the game's main object exists the call is ignored, and its arguments are not even
    // read.
    if (main == nullptr)
        return 0;
    const std::string text = GameLibMembers::TextArg(L, 1);
    // A true second argument appends, anything else replaces: "Wave " followed by "2" with true
    // shows "Wave 2", while "2" alone shows "2".
    if (::lua_toboolean(L, 2) != 0)
        main->centerMessage += text;
    else
        main->centerMessage = text;
    return 0;
}

// Pinch handlers per camera (by strong handle, so an address is not reused while counted).
struct PinchEntry
{
    // Owned by the entry: made when the camera is first enabled, and freed when its count falls to
    // zero or in ResetForTests.
    uintptr_t handle;
    int32_t count;
};
std::map<tressel::Object*, PinchEntry>& PinchHandlers()
{
    static auto* handlers = new std::map<tressel::Object*, PinchEntry>();
    return *handlers;
}

// The camera's one pinch slot calls every handler added to the camera being updated.
void DispatchPinch(float change)
{
    auto it = PinchHandlers().find(XUI::UICamera::activeCamera);
    // The count is copied before the loop because a Lua handler may call SetPinchNotify and erase
    // this entry, which would leave the iterator dangling. A camera without an entry gives 0 and
    // nothing is called.
    const int32_t count = it == PinchHandlers().end() ? 0 : it->second.count;
    for (int32_t i = 0; i < count; ++i)
        OnPinch(change);
}

int SetPinchNotify(lua_State* L)
{
    auto* camera = Typed<XUI::UICamera>(L, 1, "SetPinchNotify", "UICamera");
    if (IsDead(camera))
        LuaMarshal::RaiseWithTraceback(L, GameLibMembers::kObjectError);
    const bool enabled = ::lua_toboolean(L, 2) != 0;
    camera->pinchEnabled = enabled;
    auto& handlers = PinchHandlers();
    auto it = handlers.find(camera);
    if (enabled)
    {
        // The first enable creates the entry with a count of 0 and takes the handle; later ones
        // find the entry and take no second handle.
        if (it == handlers.end())
            it = handlers.emplace(camera, PinchEntry{tressel::NewGCHandle(camera), 0}).first;
        // Each enable counts as one more handler: after two enables, DispatchPinch calls OnPinch
        // twice per pinch, and after one disable, once.
        ++it->second.count;
        camera->onPinch = &DispatchPinch;
    }
    else if (it != handlers.end() && --it->second.count <= 0)
    {
        // Reached when the last handler goes. The handle is freed before the erase because its
        // value is stored in the entry. Disabling a camera that has no entry skips this block.
        tressel::FreeGCHandle(it->second.handle);
        handlers.erase(it);
        camera->onPinch = nullptr;
    }
    return 0;
}
} // namespace

void GameLibEngineMembers::OnPinch(float change)
{
    // A pinch can arrive while no Lua machine is running; it is then dropped.
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_getglobal(L, "OnCameraPinch");
    if (::lua_type(L, -1) == LUA_TNIL)
    {
        ::lua_pop(L, 1);
        // The nil has been popped by now, so a script without OnCameraPinch leaves the Lua stack
        // as it was. Otherwise this would grow the stack with every pinch.
        return;
    }
    ::lua_pushboolean(L, change > 0.0f ? 1 : 0);
    ::lua_pushnumber(L, change);
    // The call takes the function and its two arguments: whether the change is positive, then the
    // change itself. A change of -0.2 arrives as false, -0.2, and a change of 0 also gives false.
    vm->PCallNoResults(2);
}

int32_t GameLibEngineMembers::PinchHandlerCount(tressel::Object* camera)
{
    auto it = PinchHandlers().find(camera);
    return it == PinchHandlers().end() ? 0 : it->second.count;
}

void GameLibEngineMembers::ResetForTests()
{
    // Handles are freed while their entries still exist. Once the map is empty, a camera whose
    // slot still points to DispatchPinch finds no entry and calls nothing.
    for (auto& [camera, entry] : PinchHandlers())
        tressel::FreeGCHandle(entry.handle);
    PinchHandlers().clear();
}

tressel::Object* GameLibEngineMembers::TypedArg(lua_State* L, int index, tressel::Class* klass, const char* member,
                                                const char* className)
{
    tressel::Object* object = GameLibMembers::ObjectArg(L, index);
    // Checks only the class, not whether the engine object is still alive; callers test that with
    // IsDead. A failure names the member and the position, such as "GameLib.GetObjectPosition:
    // argument 1 must be a GameObject".
    if (!tressel::IsInstanceOf(object, klass))
        LuaRaiseMessage(L, std::string("GameLib.") + member + ": argument " + std::to_string(index) + " must be a " +
                               className);
    return object;
}

MovraEngine::GameObject* GameLibEngineMembers::GameObjectAt(lua_State* L, int index, const char* member)
{
    auto* go = Typed<MovraEngine::GameObject>(L, index, member, "GameObject");
    // The type alone doesn't show that the object still exists, so a destroyed one raises a Lua
    // error here. Callers can then use the result without a null check.
    if (IsDead(go))
        LuaMarshal::RaiseWithTraceback(L, GameLibMembers::kObjectError);
    return go;
}

bool GameLibEngineMembers::IsDead(tressel::Object* object)
{
    // The order matters: null is ruled out first, and the class test guards the cast before
    // IsAlive. A managed object that isn't an engine object has no engine lifetime, so the last
    // test never marks it dead.
    return object == nullptr || LuaMarshal::IsNullEngineObject(object) ||
           (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Object>()) &&
            !MovraEngine::Object::IsAlive(static_cast<MovraEngine::Object*>(object)));
}

void GameLibEngineMembers::InstallEngineMembers()
{
    InstallEntityWorld();
    AddOrbitCameraMembers();
    InstallNameplateUi();
    LuaGameLib::Implement("SetTerrainPixelError", &SetTerrainPixelError);
    LuaGameLib::Implement("GetObjectPosition", &GetObjectPosition);
    LuaGameLib::Implement("RequestFontCharacters", &RequestFontCharacters);
    // One template serves both names; the type argument decides which component is added.
    LuaGameLib::Implement("AddValueBehaviourA", &AddValueBehaviour<ValueBehaviourA>);
    LuaGameLib::Implement("AddValueBehaviourB", &AddValueBehaviour<ValueBehaviourB>);
    LuaGameLib::Implement("SetQuadValue", &SetQuadValue);
    LuaGameLib::Implement("SetQuadValueIfPresent", &SetQuadValueIfPresent);
    LuaGameLib::Implement("GetQuadValue", &GetQuadValue);
    LuaGameLib::Implement("CacheAsset", &CacheAsset);
    LuaGameLib::Implement("RemoveCachedAsset", &RemoveCachedAsset);
    LuaGameLib::Implement("ExpireCachedAssets", &ExpireCachedAssets);
    LuaGameLib::Implement("ClearCachedAssets", &ClearCachedAssets);
    LuaGameLib::Implement("GetCachedAssetCount", &GetCachedAssetCount);
    LuaGameLib::Implement("SetCachedAssetLimit", &SetCachedAssetLimit);
    LuaGameLib::Implement("SetCachedAssetKeepTime", &SetCachedAssetKeepTime);
    LuaGameLib::Implement("SetCenterMessage", &SetCenterMessage);
    LuaGameLib::Implement("SetPinchNotify", &SetPinchNotify);
}

namespace
{
// The engine's equality with null: a destroyed engine object reads as nil and is refused as a
// receiver or argument by every bound member.
bool IsDestroyedEngineObject(tressel::Object* object)
{
    // The class test must come first, since the cast is valid for engine objects only. Other
    // managed objects are never reported as destroyed.
    return tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Object>()) &&
           !MovraEngine::Object::op_Implicit(static_cast<MovraEngine::Object*>(object));
}
} // namespace

void RegisterEngineGameLibMembers()
{
    // Gives the marshaller its test for destroyed objects before any of the members below are
    // installed.
    LuaMarshal::SetEngineNullTest(&IsDestroyedEngineObject);
    GameLibHooks::SetLightmapSink(&SetSceneLightmaps);
    GameLibHooks::SetDrawCallPoolTrimmer(&XUI::UIDrawCall::ReleaseInactive);
    GameLibEngineMembers::InstallWidgetMembers();
    GameLibEngineMembers::InstallEngineMembers();
    GameLibEngineMembers::InstallSoundMembers();
    GameLibEngineMembers::InstallWebMembers();
    GameLibEngineMembers::AddEngineClassBindings();
    VoiceLuaLibrary::Install();
}
} // namespace Game
