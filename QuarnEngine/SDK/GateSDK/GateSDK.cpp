/*
 * Lets Lua scripts drive the account SDK and carries its results back to them. A script's init
 * stores the state, references its handler table and starts the service; action hands text
 * parameters to the service and returns its text answer. Results travel from GateSDK::OnCallback
 * through the owned callback to the handler's onAction, provided the callback's state is still the
 * current one. Separately, LuaEventQueue holds posted events under a lock until RunOne takes them,
 * and the settings are read from JSON and kept for the process.
 */
#include "QuarnEngine/SDK/GateSDK/GateSDK.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "QuarnEngine/SDK/GateSDK/GateSDKiOS.h"
#include "base/Logging.h"

namespace
{
// Created by the first init and reused by later ones; fini leaves it in place.
GateSDK* g_Service = nullptr;
lua_State* g_State = nullptr;
bool g_LoginRequested = false;
GateSDKSettings g_Settings;

// A userdata in each state's registry whose collection at lua_close tells the bridge that
// the state, and every reference into it, is gone.
const char kStateGuardKey[] = "GateSDK.stateGuard";

int OnStateClosed(lua_State* L)
{
    // Both states are compared with L so that closing an old state does not cut off a newer one
    // that has since called init.
    if (g_State == L)
        g_State = nullptr;
    if (g_Service)
        if (auto* callback = dynamic_cast<IGateSDKCallbackLua*>(g_Service->GetCallback()))
            if (callback->State() == L)
                callback->Orphan();
    return 0;
}

void GuardState(lua_State* L)
{
    LuaGuardState(L, kStateGuardKey, &OnStateClosed);
}

// The callback is installed before Init so that results raised during Init already have a
// receiver. A repeated init replaces the callback, which releases the earlier handler reference.
int Lua_init(lua_State* L)
{
    g_State = L;
    GuardState(L);
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (!g_Service)
        g_Service = GateSDKiOS::Create();
    g_Service->SetCallback(new IGateSDKCallbackLua(L, ref));
    g_Service->Init();
    return 0;
}

int Lua_fini(lua_State* /*L*/)
{
    if (g_Service)
        g_Service->Fini();
    return 0;
}

int Lua_action(lua_State* L)
{
    // Before the first init the script gets no return value at all, rather than an empty string.
    if (!g_Service)
        return 0;
    // Lua counts numbers as strings here, so action(5) passes and arrives as the text 5.
    if (!lua_isstring(L, 1))
        return luaL_error(L, "GateSDK.action #1 must be string");
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    std::string action(name, length);
    // Keys become text, so the number 1 and the string 1 collide; the pair the traversal meets
    // first is kept.
    ParamMap params;
    if (lua_istable(L, 2))
    {
        luaL_checkstack(L, 4, "GateSDK.action");
        lua_pushnil(L);
        while (lua_next(L, 2) != 0)
        {
            // The key is read from a copy: converting a number key in place would derail lua_next.
            lua_pushvalue(L, -2);
            size_t keyLength = 0, valueLength = 0;
            const char* key = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                                  ? lua_tolstring(L, -1, &keyLength)
                                  : nullptr;
            const char* value = lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER
                                    ? lua_tolstring(L, -2, &valueLength)
                                    : nullptr;
            // Pairs whose key or value is neither a text nor a number are left out.
            if (key && value)
                params.emplace(std::string(key, keyLength), std::string(value, valueLength));
            // Removes the key copy and the value, leaving the original key on top, where lua_next
            // expects it.
            lua_pop(L, 2);
        }
    }
    const std::string result = g_Service->DoAction(action, params);
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

const luaL_Reg kMembers[] = {{"init", &Lua_init}, {"fini", &Lua_fini}, {"action", &Lua_action}, {nullptr, nullptr}};
} // namespace

GateSDK::~GateSDK()
{
    delete m_Callback;
}

void GateSDK::SetCallback(IGateSDKCallback* callback)
{
    // Setting the same callback again must do nothing, or the delete below would destroy the one
    // in use.
    if (callback == m_Callback)
        return;
    IGateSDKCallback* old = m_Callback;
    // The new callback is stored before the old one is deleted, so GetCallback does not return a
    // dying object while its destructor runs.
    m_Callback = callback;
    delete old;
}

// A missing key and an empty value look the same to the caller.
std::string GateSDK::GetParam(const ParamMap& params, const std::string& key)
{
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

void GateSDK::OnCallback(const std::string& name, const ParamMap& fields)
{
    if (m_Callback)
        m_Callback->OnAction(name, fields);
}

IGateSDKCallbackLua::~IGateSDKCallbackLua()
{
    if (m_Ref != LUA_NOREF && m_State)
        luaL_unref(m_State, LUA_REGISTRYINDEX, m_Ref);
    m_Ref = LUA_NOREF;
}

void IGateSDKCallbackLua::Orphan()
{
    m_Ref = LUA_NOREF;
    m_State = nullptr;
}

// Calls the handler's onAction with the name and a fresh table of the fields. A missing handler
// table or function drops the result silently.
void IGateSDKCallbackLua::OnAction(const std::string& name, const ParamMap& fields)
{
    lua_State* L = g_State;
    // The handler table lives on the state it was referenced on.
    if (!g_Service || !L || L != m_State || m_Ref == LUA_NOREF)
        return;
    if (!lua_checkstack(L, 6))
        return;
    // Each exit below restores this height, so the SDK's caller finds the Lua stack as it left it.
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, "onAction");
    if (lua_isnil(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushlstring(L, name.data(), name.size());
    lua_createtable(L, 0, 0);
    for (const auto& [key, value] : fields)
    {
        lua_pushlstring(L, value.data(), value.size());
        // The key is passed as a C string and ends at its first zero byte, while values keep their
        // full length.
        lua_setfield(L, -2, key.c_str());
    }
    // Protected, so a script error does not unwind through the SDK; its message is dropped with
    // the stack reset.
    lua_pcall(L, 2, 0, 0);
    lua_settop(L, top);
}

LuaEventQueue& LuaEventQueue::Instance()
{
    static LuaEventQueue s_queue;
    return s_queue;
}

void LuaEventQueue::Post(std::unique_ptr<LuaEvent> event)
{
    if (!event)
        return;
    RecursiveMutexLocker lock(m_Mutex);
    m_Events.push_back(std::move(event));
    // Changed under the lock together with the queue, so a concurrent RunOne cannot overwrite it
    // with a stale empty mark.
    m_Empty.store(false, std::memory_order_release);
}

bool LuaEventQueue::RunOne()
{
    // Skips the lock when nothing is pending. An event posted just after this check is found by a
    // later call.
    if (m_Empty.load(std::memory_order_acquire))
        return false;
    std::unique_ptr<LuaEvent> event;
    {
        RecursiveMutexLocker lock(m_Mutex);
        // Checked again under the lock, since another caller may have taken the last event in
        // between.
        if (m_Events.empty())
        {
            m_Empty.store(true, std::memory_order_release);
            return false;
        }
        event = std::move(m_Events.front());
        m_Events.pop_front();
        if (m_Events.empty())
            m_Empty.store(true, std::memory_order_release);
    }
    event->Run();
    return true;
}

bool LoadGateSDKSettings(const std::string& path, GateSDKSettings& settings, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "no SDK settings at " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // reports.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
    {
        error = "the SDK settings at " + path + " are not a JSON object";
        return false;
    }
    // Filled separately and copied out at the end, so a failure leaves the caller's settings
    // unchanged. Absent keys come out empty instead of keeping earlier values.
    GateSDKSettings read;
    const std::pair<const char*, std::string*> fields[] = {
        {"channel_id", &read.channelId},     {"app_secret", &read.appSecret}, {"base_url", &read.baseUrl},
        {"host", &read.host},                {"agreement_url", &read.agreementUrl},
        {"analytics_key", &read.analyticsKey}, {"ca_file", &read.caFile}};
    for (const auto& [key, out] : fields)
    {
        if (!doc.contains(key))
            continue;
        if (!doc[key].is_string())
        {
            error = std::string("the SDK setting \"") + key + "\" is not a text";
            return false;
        }
        *out = doc[key].get<std::string>();
    }
    // A relative path is resolved against the settings file's folder: ca.pem named in
    // /data/sdk/settings.json becomes /data/sdk/ca.pem, and for a bare settings.json it becomes
    // ./ca.pem.
    if (!read.caFile.empty() && read.caFile.front() != '/')
    {
        const size_t slash = path.rfind('/');
        read.caFile = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + read.caFile;
    }
    settings = read;
    return true;
}

void SetGateSDKSettings(const GateSDKSettings& settings)
{
    g_Settings = settings;
}

const GateSDKSettings& GetGateSDKSettings()
{
    return g_Settings;
}

int GateSDK_OpenModule(lua_State* L)
{
    luaL_register(L, "GateSDK", kMembers);
    return 1;
}

GateSDK* GateSDK_GetService()
{
    return g_Service;
}

void GateSDK_ResetForTesting()
{
    // Deleting the service also deletes its callback, which releases the handler reference if that
    // state is still open. The settings and queued events are not touched.
    delete g_Service;
    g_Service = nullptr;
    g_State = nullptr;
    g_LoginRequested = false;
}

lua_State* GateSDK_GetState()
{
    return g_State;
}

bool GateSDK_LoginRequested()
{
    return g_LoginRequested;
}

void GateSDK_SetLoginRequested(bool requested)
{
    g_LoginRequested = requested;
}
