#include "game/lua/NetSessionBindings.h"

#include <cstdlib>
#include <string>

#include "base/Logging.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/net/NetStandIn.h"
#include "game/net/Protocol.h"

namespace Game
{
namespace
{
using QNET::NetProtocol;
using QNET::Common::Octets;
using QNET::Common::OctetsStream;

class NetLuaScriptHost final : public NetLuaHost
{
public:
    bool HasState() override { return State() != nullptr; }

    void Notify(int32_t value) override
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return;
        lua_State* L = vm->L;
        ::lua_getglobal(L, "NetSessionNotify");
        ::lua_pushinteger(L, static_cast<lua_Integer>(value));
        vm->PCallNoResults(1);
    }

    ChallengeAnswer Challenge(int32_t serverValue, Octets* serverInfo) override
    {
        ChallengeAnswer answer;
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return answer;
        lua_State* L = vm->L;
        const int top = ::lua_gettop(L);
        ::lua_getglobal(L, "NetSessionChallenge");
        ::lua_pushinteger(L, static_cast<lua_Integer>(serverValue));
        LuaMarshal::PushManaged(L, serverInfo, "Octets");
        if (vm->PCall(2, 1))
        {
            answer.called = true;
            answer.accept = ::lua_toboolean(L, -1) != 0;
        }
        else
        {
            const char* text = ::lua_tostring(L, -1);
            WarningStringMsg("NetSession: the challenge check failed: %s", text != nullptr ? text : "(no message)");
        }
        ::lua_settop(L, top);
        return answer;
    }

    // Leaves the table on the top of the state for the native caller.
    void PushFetchTable(const std::vector<std::pair<int32_t, NetProtocol*>>& fetched) override
    {
        if (lua_State* L = State())
            PushNetProtocolTable(L, fetched);
    }

private:
    static lua_State* State()
    {
        LuaVm* vm = LuaVmHolder::Get();
        return vm != nullptr ? vm->L : nullptr;
    }
};

// Called with ":" a member gets the class table (what Instance answers) first.
int NetLuaFirstArgument(lua_State* L) { return ::lua_type(L, 1) == LUA_TTABLE ? 2 : 1; }

std::string NetLuaTextArgument(lua_State* L, int index, const char* what)
{
    size_t length = 0;
    const char* text = ::lua_type(L, index) == LUA_TSTRING ? ::lua_tolstring(L, index, &length) : nullptr;
    if (text == nullptr)
        LuaRaiseMessage(L, std::string("NetSession.Connect: the ") + what + " must be a string");
    return std::string(text, length);
}

int32_t NetLuaIntegerArgument(lua_State* L, int index, const char* function, const char* what)
{
    if (::lua_type(L, index) != LUA_TNUMBER)
        LuaRaiseMessage(L, std::string("NetSession.") + function + ": the " + what + " must be a number");
    return LuaNumberTo<int32_t>(::lua_tonumber(L, index));
}

// Every session operation but the queries goes through the owner check once: the native
// stand-in beside a level and the scripts never share the singleton.
NetSession& NetLuaOwnedSession(lua_State* L)
{
    static bool claimed = false;
    if (!claimed)
    {
        std::string error;
        if (!ClaimSessionForScripts(error))
            LuaRaiseMessage(L, "NetSession: " + error);
        claimed = true;
        NetSession::SetLuaHost(&ScriptNetLuaHost());
        // The poll loop and the connect thread end before the process's statics go.
        std::atexit([] {
            NetSession::Instance().Close();
            NetSession::SetLuaHost(nullptr);
        });
    }
    return NetSession::Instance();
}

int NetLuaInstance(lua_State* L)
{
    NetLuaOwnedSession(L);
    ::lua_getglobal(L, "NetSession");
    return 1;
}

int NetLuaConnect(lua_State* L)
{
    const int at = NetLuaFirstArgument(L);
    std::string host = NetLuaTextArgument(L, at, "host");
    const int32_t port = NetLuaIntegerArgument(L, at + 1, "Connect", "port");
    if (port < 1 || port > 65535)
        LuaRaiseMessage(L, "NetSession.Connect: the port must be from 1 to 65535, not " + std::to_string(port));
    std::string account = NetLuaTextArgument(L, at + 2, "account");
    std::string token = NetLuaTextArgument(L, at + 3, "token");
    Octets* data = LuaBind::Arg<Octets*>::Read(L, at + 4);
    NetLuaOwnedSession(L).Connect(host, port, account, token, data);
    return 0;
}

int NetLuaDisconnect(lua_State* L)
{
    NetLuaOwnedSession(L).Disconnect();
    return 0;
}

OctetsStream* NetLuaStreamArgument(lua_State* L, int index, const char* function)
{
    OctetsStream* stream = LuaBind::Arg<OctetsStream*>::Read(L, index);
    if (stream == nullptr)
        LuaRaiseMessage(L, std::string("NetSession.") + function + ": an octets stream is required");
    return stream;
}

int NetLuaAnswerServerProtocol(lua_State* L)
{
    OctetsStream* payload = NetLuaStreamArgument(L, NetLuaFirstArgument(L), "AnswerServerProtocol");
    ::lua_pushboolean(L, NetLuaOwnedSession(L).AnswerServerProtocol(payload));
    return 1;
}

int NetLuaAnswerKeyExchange(lua_State* L)
{
    OctetsStream* payload = NetLuaStreamArgument(L, NetLuaFirstArgument(L), "AnswerKeyExchange");
    ::lua_pushboolean(L, NetLuaOwnedSession(L).AnswerKeyExchange(payload));
    return 1;
}

template <void (NetSession::*Setter)(Octets*)>
int NetLuaSetExtra(lua_State* L)
{
    Octets* octets = LuaBind::Arg<Octets*>::Read(L, NetLuaFirstArgument(L));
    (NetLuaOwnedSession(L).*Setter)(octets);
    return 0;
}

int NetLuaTick(lua_State* L)
{
    NetLuaOwnedSession(L).Tick();
    return 0;
}

int NetLuaSend(lua_State* L)
{
    const int at = NetLuaFirstArgument(L);
    const int32_t type = NetLuaIntegerArgument(L, at, "Send", "type");
    OctetsStream* payload = NetLuaStreamArgument(L, at + 1, "Send");
    ::lua_pushboolean(L, NetLuaOwnedSession(L).Send(type, payload));
    return 1;
}

int NetLuaFetch(lua_State* L)
{
    std::vector<NetProtocol*> list = NetLuaOwnedSession(L).Fetch();
    std::vector<std::pair<int32_t, NetProtocol*>> table;
    table.reserve(list.size());
    for (NetProtocol* p : list)
        table.emplace_back(p->type, p);
    PushNetProtocolTable(L, table);
    return 1;
}

// The protocol types the server sends the scripts; any other type ends the session.
int NetLuaAddLuaHandledType(lua_State* L)
{
    const int32_t type = NetLuaIntegerArgument(L, NetLuaFirstArgument(L), "AddLuaHandledType", "type");
    if (type < 0)
        LuaRaiseMessage(L, "NetSession.AddLuaHandledType: a protocol type is not negative");
    NetLuaOwnedSession(L).AddLuaHandledType(type);
    return 0;
}

int NetLuaIsConnected(lua_State* L)
{
    ::lua_pushboolean(L, NetSession::Instance().IsConnected());
    return 1;
}

int NetLuaIsLoggedIn(lua_State* L)
{
    ::lua_pushboolean(L, NetSession::Instance().IsLoggedIn());
    return 1;
}

int NetLuaGetEndReason(lua_State* L)
{
    const std::string reason = NetSession::Instance().GetEndReason();
    ::lua_pushlstring(L, reason.data(), reason.size());
    return 1;
}

// {host, port, token} of the player's --server beside the level, or nil without one.
int NetLuaLevelServerInfo(lua_State* L)
{
    LevelServer server;
    if (!GetLevelServer(server))
    {
        ::lua_pushnil(L);
        return 1;
    }
    ::lua_createtable(L, 0, 3);
    ::lua_pushlstring(L, server.host.data(), server.host.size());
    ::lua_setfield(L, -2, "host");
    ::lua_pushinteger(L, static_cast<lua_Integer>(server.port));
    ::lua_setfield(L, -2, "port");
    ::lua_pushlstring(L, server.token.data(), server.token.size());
    ::lua_setfield(L, -2, "token");
    return 1;
}
} // namespace

NetLuaHost& ScriptNetLuaHost()
{
    static NetLuaScriptHost host;
    return host;
}

void PushNetProtocolTable(lua_State* L, const std::vector<std::pair<int32_t, NetProtocol*>>& fetched)
{
    ::lua_createtable(L, static_cast<int>(fetched.size() * 2), 0);
    int index = 1;
    for (const auto& [type, protocol] : fetched)
    {
        ::lua_pushinteger(L, static_cast<lua_Integer>(type));
        ::lua_rawseti(L, -2, index++);
        LuaMarshal::PushManaged(L, protocol, "NetProtocol");
        ::lua_rawseti(L, -2, index++);
    }
}

namespace LuaBindings
{
void AddNetSessionBindings()
{
    LuaClass<void>("NetSession")
        .Function("Instance", &NetLuaInstance)
        .Function("Connect", &NetLuaConnect)
        .Function("Disconnect", &NetLuaDisconnect)
        .Function("AnswerServerProtocol", &NetLuaAnswerServerProtocol)
        .Function("AnswerKeyExchange", &NetLuaAnswerKeyExchange)
        .Function("SetExtra1", &NetLuaSetExtra<&NetSession::SetExtra1>)
        .Function("SetExtra2", &NetLuaSetExtra<&NetSession::SetExtra2>)
        .Function("SetExtra3", &NetLuaSetExtra<&NetSession::SetExtra3>)
        .Function("Tick", &NetLuaTick)
        .Function("Send", &NetLuaSend)
        .Function("Fetch", &NetLuaFetch)
        .Function("AddLuaHandledType", &NetLuaAddLuaHandledType)
        .Function("IsConnected", &NetLuaIsConnected)
        .Function("IsLoggedIn", &NetLuaIsLoggedIn)
        .Function("GetEndReason", &NetLuaGetEndReason)
        .Function("LevelServer", &NetLuaLevelServerInfo)
        .Commit();
}
} // namespace LuaBindings
} // namespace Game
