#pragma once
// The scripts' road to the account SDK: the Lua module "GateSDK" (init, fini, action), the
// platform-neutral service GateSDK with its callback, the Lua callback that turns each SDK
// result into a call of the handler table's onAction (name, fields), the process-wide queue
// of pending Lua events, and the bridge's settings (read from a file, never built in).
// Lua runs on the main thread only; so do the service and its callbacks.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

// Keys in ascending byte order.
using ParamMap = std::map<std::string, std::string>;

class IGateSDKCallback
{
public:
    virtual ~IGateSDKCallback() = default;
    virtual void OnAction(const std::string& name, const ParamMap& fields) = 0;
};

class GateSDK
{
public:
    virtual ~GateSDK();
    virtual void Init() = 0;
    virtual void Fini() = 0;
    virtual std::string DoAction(const std::string& name, const ParamMap& params) = 0;

    // Owns the callback; a new one deletes the previous.
    void SetCallback(IGateSDKCallback* callback);
    IGateSDKCallback* GetCallback() const { return m_Callback; }
    static std::string GetParam(const ParamMap& params, const std::string& key);
    void OnCallback(const std::string& name, const ParamMap& fields);

private:
    IGateSDKCallback* m_Callback = nullptr;
};

// Holds a registry reference to the script's handler table on the state it was made on.
class IGateSDKCallbackLua : public IGateSDKCallback
{
public:
    IGateSDKCallbackLua(lua_State* L, int ref) : m_State(L), m_Ref(ref) {}
    // Releases the reference on its own state, unless that state has been closed.
    ~IGateSDKCallbackLua() override;
    void OnAction(const std::string& name, const ParamMap& fields) override;
    int Ref() const { return m_Ref; }
    lua_State* State() const { return m_State; }
    // Its state was closed: the reference went with it.
    void Orphan();

private:
    lua_State* m_State;
    int32_t m_Ref;
};

// One pending event; run once, then freed by the queue.
class LuaEvent
{
public:
    virtual ~LuaEvent() = default;
    virtual void Run() = 0;
};

class LuaEventQueue
{
public:
    static LuaEventQueue& Instance();
    void Post(std::unique_ptr<LuaEvent> event);
    // Runs the oldest event, outside the lock; false when none was pending.
    bool RunOne();
    bool IsEmpty() const { return m_Empty.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Empty{true};
    RecursiveMutex m_Mutex;
    std::deque<std::unique_ptr<LuaEvent>> m_Events;
};

// The bridge's settings: the channel identifier (the SDK's application id), the application
// secret (base64 of the RSA public key), the SDK's base URL and host name, the user agreement
// URL and the analytics key; the CA file is the certificate that the SDK server's is checked
// against (empty: the system's).
struct GateSDKSettings
{
    std::string channelId, appSecret, baseUrl, host, agreementUrl, analyticsKey, caFile;
};
// Reads the JSON settings file ("channel_id", "app_secret", "base_url", "host",
// "agreement_url", "analytics_key", "ca_file" relative to the file's folder); false and an
// error text when it cannot.
bool LoadGateSDKSettings(const std::string& path, GateSDKSettings& settings, std::string& error);
void SetGateSDKSettings(const GateSDKSettings& settings);
const GateSDKSettings& GetGateSDKSettings();

// The module's opener (luaL_register of "GateSDK"; the table stays on the stack).
int GateSDK_OpenModule(lua_State* L);
// The service, null before the first init.
GateSDK* GateSDK_GetService();
// Ends the service and forgets the state and the login request, as before the first init (for
// tests that run in one process, after the SDK's own queued work is done).
void GateSDK_ResetForTesting();
// The Lua state events are delivered on (the last init's), null when none.
lua_State* GateSDK_GetState();
// The login-requested flag.
bool GateSDK_LoginRequested();
void GateSDK_SetLoginRequested(bool requested);
