// VoiceLib: the voice-chat library of the scripts, a plain function table beside GameLib over
// the game's voice room service. Texts are read as their bytes, a number as its text (missing
// ones as empty); the two credentials arrive scrambled with a one-byte mask and are
// unscrambled as bytes, so a result that is not UTF-8 passes through intact. Setting a handler
// again releases the registry reference of the one it replaces.
#include <string>
#include <vector>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/engine/VoiceLuaLibrary.h"
#include "game/ui-glue/services/VoiceRoomService.h"

namespace Game
{
namespace
{
// The mask the scripts scramble the voice credentials with.
constexpr unsigned char kVoiceCredentialMask = 0x5A;

std::string VoiceBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = ::lua_isstring(L, index) ? ::lua_tolstring(L, index, &length) : nullptr;
    return bytes != nullptr ? std::string(bytes, length) : std::string();
}

int VoiceCode(lua_State* L, int32_t code)
{
    ::lua_pushinteger(L, code);
    return 1;
}

struct VoiceHandlerSlot
{
    lua_State* state = nullptr;
    int reference = LUA_NOREF;
};

VoiceHandlerSlot& VoiceSlot(int which)
{
    static VoiceHandlerSlot slots[2];
    return slots[which];
}

// Calls the slot's function with (code, text, value); an error is logged and popped.
void InvokeVoiceHandler(int which, int32_t code, const std::string& text, int32_t value)
{
    LuaVm* vm = LuaVmHolder::Get();
    const VoiceHandlerSlot& slot = VoiceSlot(which);
    if (vm == nullptr || vm->L == nullptr || slot.reference == LUA_NOREF || slot.state != vm->L)
        return;
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, slot.reference);
    ::lua_pushinteger(L, code);
    ::lua_pushlstring(L, text.data(), text.size());
    ::lua_pushinteger(L, value);
    vm->PCallNoResults(3);
}

void SetVoiceHandler(lua_State* L, int which)
{
    VoiceHandlerSlot& slot = VoiceSlot(which);
    LuaVm* vm = LuaVmHolder::Get();
    // The replaced handler's reference goes back: kept, every re-registration would leak a registry slot.
    if (slot.reference != LUA_NOREF && slot.state != nullptr && vm != nullptr && vm->L == slot.state)
        ::luaL_unref(slot.state, LUA_REGISTRYINDEX, slot.reference);
    slot = VoiceHandlerSlot();
    // Any value is kept and called (a table with a call metamethod among them); nil clears the
    // handler rather than logging a call error on every event.
    if (!lua_isnoneornil(L, 1))
    {
        ::lua_pushvalue(L, 1);
        slot.reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
        slot.state = L;
    }
    VoiceJoinResultHandler handler;
    if (slot.reference != LUA_NOREF)
        handler = [which](int32_t code, const std::string& room, int32_t member)
        { InvokeVoiceHandler(which, code, room, member); };
    if (which == 0)
        VoiceRoomService::SetJoinResultHandler(handler);
    else
        VoiceRoomService::SetQuitResultHandler(handler);
}

int VoiceLibInit(lua_State* L)
{
    const std::string openId = VoiceBytes(L, 1);
    const std::string appId = VoiceLuaLibrary::Unscramble(VoiceBytes(L, 2));
    const std::string appKey = VoiceLuaLibrary::Unscramble(VoiceBytes(L, 3));
    return VoiceCode(L, VoiceRoomService::Init(appId, appKey, openId));
}
int VoiceLibJoinTeamRoom(lua_State* L) { return VoiceCode(L, VoiceRoomService::JoinTeamRoom(VoiceBytes(L, 1))); }
int VoiceLibJoinNationalAnchor(lua_State* L)
{
    return VoiceCode(L, VoiceRoomService::JoinNationalSpeaker(VoiceBytes(L, 1)));
}
int VoiceLibJoinNationalAudience(lua_State* L)
{
    return VoiceCode(L, VoiceRoomService::JoinNationalListener(VoiceBytes(L, 1)));
}
int VoiceLibQuitRoom(lua_State* L) { return VoiceCode(L, VoiceRoomService::LeaveRoom()); }
int VoiceLibCloseMic(lua_State* L) { return VoiceCode(L, VoiceRoomService::CloseMic()); }
int VoiceLibOpenMic(lua_State* L) { return VoiceCode(L, VoiceRoomService::OpenMic()); }
int VoiceLibCloseSpeaker(lua_State* L) { return VoiceCode(L, VoiceRoomService::CloseSpeaker()); }
int VoiceLibOpenSpeaker(lua_State* L) { return VoiceCode(L, VoiceRoomService::OpenSpeaker()); }
int VoiceLibPoll(lua_State*)
{
    VoiceRoomService::Update();
    return 0;
}
int VoiceLibSetJoinHandler(lua_State* L)
{
    SetVoiceHandler(L, 0);
    return 0;
}
int VoiceLibSetQuitHandler(lua_State* L)
{
    SetVoiceHandler(L, 1);
    return 0;
}
int VoiceLibOpenMicOnJoin(lua_State*)
{
    VoiceRoomService::EnableMicTuning();
    return 0;
}
int VoiceLibSetRegion(lua_State* L)
{
    if (!::lua_isstring(L, 1))
        return VoiceCode(L, VoiceRoomService::SetServerByRegion(nullptr));
    const std::string key = VoiceBytes(L, 1);
    return VoiceCode(L, VoiceRoomService::SetServerByRegion(&key));
}
int VoiceLibSetServer(lua_State* L) { return VoiceCode(L, VoiceRoomService::SetServerAddress(VoiceBytes(L, 1))); }

std::vector<LuaRegEntry>& VoiceEntries()
{
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}

void RegisterVoiceLib(lua_State* L)
{
    VoiceSlot(0) = VoiceHandlerSlot();
    VoiceSlot(1) = VoiceHandlerSlot();
    VoiceEntries() = {
        {"Init", &VoiceLibInit},
        {"JoinTeamRoom", &VoiceLibJoinTeamRoom},
        {"JoinNationalAnchor", &VoiceLibJoinNationalAnchor},
        {"JoinNationalAudience", &VoiceLibJoinNationalAudience},
        {"QuitRoom", &VoiceLibQuitRoom},
        {"CloseMic", &VoiceLibCloseMic},
        {"OpenMic", &VoiceLibOpenMic},
        {"CloseSpeaker", &VoiceLibCloseSpeaker},
        {"OpenSpeaker", &VoiceLibOpenSpeaker},
        {"Poll", &VoiceLibPoll},
        {"SetJoinHandler", &VoiceLibSetJoinHandler},
        {"SetQuitHandler", &VoiceLibSetQuitHandler},
        {"OpenMicOnJoin", &VoiceLibOpenMicOnJoin},
        {"SetRegion", &VoiceLibSetRegion},
        {"SetServer", &VoiceLibSetServer},
    };
    LuaVm::RegisterLibrary(L, "VoiceLib", VoiceEntries());
}
} // namespace

std::string VoiceLuaLibrary::Unscramble(const std::string& scrambled)
{
    std::string bytes = scrambled;
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kVoiceCredentialMask);
    return bytes;
}

int VoiceLuaLibrary::HandlerReference(int which) { return VoiceSlot(which != 0 ? 1 : 0).reference; }

void VoiceLuaLibrary::Install() { LuaGameLib::AddCompanionLibrary(&RegisterVoiceLib); }
} // namespace Game
