/*
 * Publishes the voice, arena marker, effect pool and screen capture services to Lua. The voice
 * functions are thin adapters: they read strings from the stack, call VoiceRoomService and push
 * its code as a number, while results that come later reach scripts through functions held in the
 * registry. The arena loader reads the client configuration, builds markers in the scene and
 * answers their names or an error. RegisterServiceLuaBindings ties everything together and does
 * its work once, however often it is called.
 */
#include "game/ui-glue/services/ServiceLuaBindings.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaVm.h"
#include "game/systems/boot/GameSettings.h"
#include "game/ui-glue/scene/SceneMarkers.h"
#include "game/ui-glue/services/EffectPool.h"
#include "game/ui-glue/services/ScreenCapturerBehaviour.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "game/ui-glue/services/VoiceRoomService.h"

namespace Game
{
namespace
{
// Accepts real Lua strings and nothing else. A missing argument, nil or a number such as 42 gives
// an empty string, without Lua's usual number conversion.
std::string Text(lua_State* L, int index)
{
    std::string text;
    if (::lua_type(L, index) == LUA_TSTRING)
        LuaApi::ToUtf8(L, index, text);
    return text;
}

// Returns 1, the count of values pushed, so that an adapter can pass it straight back to Lua.
int Push(lua_State* L, int32_t code)
{
    ::lua_pushnumber(L, code);
    return 1;
}

int VoiceInit(lua_State* L) { return Push(L, VoiceRoomService::Init(Text(L, 1), Text(L, 2), Text(L, 3))); }
int VoiceSetServerByRegion(lua_State* L)
{
    // A missing or non-string key is passed as null, which selects the default address. An unknown
    // key ends at the same address, but by way of a failed table lookup.
    if (::lua_type(L, 1) != LUA_TSTRING)
        return Push(L, VoiceRoomService::SetServerByRegion(nullptr));
    const std::string key = Text(L, 1);
    return Push(L, VoiceRoomService::SetServerByRegion(&key));
}
int VoiceSetServerAddress(lua_State* L) { return Push(L, VoiceRoomService::SetServerAddress(Text(L, 1))); }
int VoiceJoinTeamRoom(lua_State* L) { return Push(L, VoiceRoomService::JoinTeamRoom(Text(L, 1))); }
int VoiceJoinNationalSpeaker(lua_State* L) { return Push(L, VoiceRoomService::JoinNationalSpeaker(Text(L, 1))); }
int VoiceJoinNationalListener(lua_State* L) { return Push(L, VoiceRoomService::JoinNationalListener(Text(L, 1))); }
int VoiceLeaveRoom(lua_State* L) { return Push(L, VoiceRoomService::LeaveRoom()); }
int VoiceOpenMic(lua_State* L) { return Push(L, VoiceRoomService::OpenMic()); }
int VoiceCloseMic(lua_State* L) { return Push(L, VoiceRoomService::CloseMic()); }
int VoiceOpenSpeaker(lua_State* L) { return Push(L, VoiceRoomService::OpenSpeaker()); }
int VoiceCloseSpeaker(lua_State* L) { return Push(L, VoiceRoomService::CloseSpeaker()); }
int VoiceEnableMicTuning(lua_State* L) { return Push(L, VoiceRoomService::EnableMicTuning()); }
// Scripts receive the numeric value of the state, so the enum's values are part of what scripts
// rely on.
int VoiceGetState(lua_State* L) { return Push(L, static_cast<int32_t>(VoiceRoomService::GetState())); }
// The join and quit handlers run inside this call, so a script's handler is entered while the
// script's own Update call is still on the stack.
int VoiceUpdate(lua_State*)
{
    VoiceRoomService::Update();
    return 0;
}

// A Lua function kept in the registry, called with (code, room, member id). An error in it is
// logged by the call and goes no further.
std::function<void(int32_t, const std::string&, int32_t)> LuaResultHandler(lua_State* L, int index)
{
    // An empty handler is a valid answer: passing nil to one of the setters removes the handler
    // set before.
    if (::lua_type(L, index) != LUA_TFUNCTION)
        return nullptr;
    ::lua_pushvalue(L, index);
    // Unlike a capture callback, the function serves many results, so its reference stays
    // registered after a call.
    const int reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    return [reference](int32_t code, const std::string& room, int32_t member) {
        // The VM is fetched for each result instead of keeping L, which may be a coroutine's state
        // or belong to a VM that has since closed.
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return;
        lua_State* S = vm->L;
        ::lua_rawgeti(S, LUA_REGISTRYINDEX, reference);
        ::lua_pushnumber(S, code);
        ::lua_pushlstring(S, room.data(), room.size());
        ::lua_pushnumber(S, member);
        // A failed call leaves its error on the stack; popping it keeps repeated failures from
        // filling the stack.
        if (!vm->PCall(3, 0))
            lua_pop(S, 1);
    };
}

int VoiceSetJoinResultHandler(lua_State* L)
{
    VoiceRoomService::SetJoinResultHandler(LuaResultHandler(L, 1));
    return 0;
}
int VoiceSetQuitResultHandler(lua_State* L)
{
    VoiceRoomService::SetQuitResultHandler(LuaResultHandler(L, 1));
    return 0;
}
namespace EffectLevelThresholds
{
// The thresholds are plain static variables, while the class binding below takes functions, so
// these wrappers stand between them.
int32_t GetHigh() { return EffectPoolManager::highLevelThreshold; }
void SetHigh(int32_t value) { EffectPoolManager::highLevelThreshold = value; }
int32_t GetLow() { return EffectPoolManager::lowLevelThreshold; }
void SetLow(int32_t value) { EffectPoolManager::lowLevelThreshold = value; }
} // namespace EffectLevelThresholds

constexpr const char* kArenaTag = "arena";
constexpr const char* kArenaObject = "ArenaMarkers";

// SceneMarkers.LoadArena(): the markers of the client configuration's arena element, placed
// under a new marker group object and numbered per kind. Answers the marker names in group
// order, or nil and the reason.
int LoadArenaMarkers(lua_State* L)
{
    // Follows the Lua habit of nil plus a reason; the 2 tells Lua that both pushed values are
    // results.
    auto fail = [L](const std::string& reason) {
        ::lua_pushnil(L);
        ::lua_pushlstring(L, reason.data(), reason.size());
        return 2;
    };
    const std::optional<std::string> text = GameTextFiles::Read(ClientConfig::kFirstFile);
    if (!text)
        return fail(std::string(ClientConfig::kFirstFile) + " cannot be read");
    std::string error;
    const std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root)
        return fail(error);
    const XmlNode* arena = root->FirstChild(kArenaTag);
    if (arena == nullptr)
        return fail(std::string("no ") + kArenaTag + " element");
    std::string names;
    // Scene calls can throw either a C++ or a runtime exception. Both are caught here and become
    // nil and a reason, so neither unwinds into the Lua call that started the load.
    try
    {
        MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kArenaObject);
        auto* group = holder->AddComponent<SceneMarkerGroup>();
        for (const XmlNode& element : arena->children)
        {
            const std::string* kindText = element.Attribute(MarkerNameTable::Get(MarkerNameTable::kKindAttribute));
            // A missing attribute gives kind 0, and so does text that does not start with a
            // number, because atoi answers 0 for it.
            const int32_t kind = kindText != nullptr ? std::atoi(kindText->c_str()) : 0;
            // The marker starts at the origin and is then handed its XML element.
            SceneMarker* marker = group->CreateMarker(kind, 0.0f, 0.0f, 0.0f);
            marker->LoadFromXmlNode(element);
        }
        // Runs after the last marker is loaded and before the names are read, so the answer
        // reflects the rebuilt group and not the order of creation.
        group->Rebuild();
        tressel::List<SceneMarker*>* all = group->GetAllMarkers();
        // The separator goes before all names but the first, so two markers give "A, B". An arena
        // element without children gives an empty string, which is still a success and not nil.
        for (int32_t i = 0; i < tressel::ListCount(all); ++i)
            names += (i ? ", " : "") + tressel::StringToUtf8(tressel::ListAt(all, i)->get_gameObject()->get_name());
    }
    catch (const std::exception& e)
    {
        return fail(e.what());
    }
    catch (const tressel::ManagedException&)
    {
        // The runtime exception's own text is not read, so the script gets a fixed reason, whereas
        // a C++ exception passes on its message.
        return fail("the markers could not be placed");
    }
    ::lua_pushlstring(L, names.data(), names.size());
    return 1;
}
} // namespace

void RegisterServiceLuaBindings()
{
    // Guards against adding the same classes twice. It is set before the work begins, so a second
    // call returns at once even if the first did not reach its end.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // These functions have no receiver, so their arguments start at index 1; scripts call them
    // with a dot, not a colon.
    LuaClass<void>("VoiceRoomService")
        .Function("Init", &VoiceInit)
        .Function("SetServerByRegion", &VoiceSetServerByRegion)
        .Function("SetServerAddress", &VoiceSetServerAddress)
        .Function("JoinTeamRoom", &VoiceJoinTeamRoom)
        .Function("JoinNationalSpeaker", &VoiceJoinNationalSpeaker)
        .Function("JoinNationalListener", &VoiceJoinNationalListener)
        .Function("LeaveRoom", &VoiceLeaveRoom)
        .Function("OpenMic", &VoiceOpenMic)
        .Function("CloseMic", &VoiceCloseMic)
        .Function("OpenSpeaker", &VoiceOpenSpeaker)
        .Function("CloseSpeaker", &VoiceCloseSpeaker)
        .Function("EnableMicTuning", &VoiceEnableMicTuning)
        .Function("SetJoinResultHandler", &VoiceSetJoinResultHandler)
        .Function("SetQuitResultHandler", &VoiceSetQuitResultHandler)
        .Function("GetState", &VoiceGetState)
        .Function("Update", &VoiceUpdate)
        .Release()
        .Commit();
    LuaClass<void>("SceneMarkers").Function("LoadArena", &LoadArenaMarkers).Release().Commit();
    // Entries bound with Method need the manager itself as receiver, which a script gets from
    // get_Instance; those bound with Static are called without one.
    LuaClass<EffectPoolManager>("EffectPoolManager")
        .Static<&EffectPoolManager::get_Instance>("get_Instance")
        .Method<&EffectPoolManager::Spawn>("Spawn")
        .Method<&EffectPoolManager::Recycle>("Recycle")
        .Method<&EffectPoolManager::Forget>("Forget")
        .Method<&EffectPoolManager::get_hideEffects>("get_hideEffects")
        .Method<&EffectPoolManager::set_hideEffects>("set_hideEffects")
        .Method<&EffectPoolManager::get_maxActive>("get_maxActive")
        .Method<&EffectPoolManager::set_maxActive>("set_maxActive")
        .Method<&EffectPoolManager::get_maxIdle>("get_maxIdle")
        .Method<&EffectPoolManager::set_maxIdle>("set_maxIdle")
        .Static<&EffectPoolManager::get_effectLevel>("get_effectLevel")
        .Static<&EffectPoolManager::set_effectLevel>("set_effectLevel")
        .Static<&EffectLevelThresholds::GetHigh>("get_highLevelThreshold")
        .Static<&EffectLevelThresholds::SetHigh>("set_highLevelThreshold")
        .Static<&EffectLevelThresholds::GetLow>("get_lowLevelThreshold")
        .Static<&EffectLevelThresholds::SetLow>("set_lowLevelThreshold")
        .Static<&EffectPoolManager::get_budgetTier>("get_budgetTier")
        .Static<&EffectPoolManager::GetBudgetLimit>("GetBudgetLimit")
        .Static<&EffectPoolManager::SetBudgetLimit>("SetBudgetLimit")
        .Static<&EffectPoolManager::GetBudgetCount>("GetBudgetCount")
        .Static<&EffectPoolManager::SetBudgetCount>("SetBudgetCount")
        .Release()
        .Commit();
    // Play has two signatures, so the casts name the one meant; the plain member name would be
    // ambiguous as a template argument.
    LuaClass<PooledEffect>("PooledEffect")
        .Overloaded<static_cast<void (PooledEffect::*)(bool, float)>(&PooledEffect::Play),
                    static_cast<void (PooledEffect::*)(float)>(&PooledEffect::Play)>("Play")
        .Method<&PooledEffect::Stop>("Stop")
        .Method<&PooledEffect::get_playing>("get_playing")
        .Method<&PooledEffect::get_replayable>("get_replayable")
        .Method<&PooledEffect::set_replayable>("set_replayable")
        .Field<&PooledEffect::userTag>("userTag")
        .Release()
        .Commit();
    // GameLib's hook and the Lua class lead to the same shared capturer, made at the first request
    // and not here.
    ScreenCapture::InstallGameLibCapture();
    ScreenCapture::AddLuaBindings();
}
} // namespace Game
