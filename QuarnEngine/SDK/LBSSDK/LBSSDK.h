#pragma once
// The scripts' road to maps, location and the overlay interface: the Lua module "LBSSDK" (init,
// action), the service LBSSDK with its one implementation LBSSDKiOS (the action dispatcher over
// the facade LBSManager), the Lua callback holding the script's handler, and the event sink
// LBSSDKiOSDelegate that turns the facade's events into named string fields. Events reach Lua
// synchronously (an "onInit" arrives inside the "init" action). Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LuaUIManager.h"

// Keys in ascending byte order; a key already present keeps its first value (the same map as
// the other platform services' modules).
using ParamMap = std::map<std::string, std::string>;
using LBSParamMap = ParamMap;

class ILBSSDKCallback
{
public:
    virtual ~ILBSSDKCallback() = default;
    virtual void OnAction(const std::string& action, const LBSParamMap& fields) = 0;
};

class ILBSSDKCallbackLua : public ILBSSDKCallback
{
public:
    explicit ILBSSDKCallbackLua(int32_t ref) : ref(ref) {}
    ~ILBSSDKCallbackLua() override;
    void OnAction(const std::string& action, const LBSParamMap& fields) override;
    int32_t ref = -2;
};

class LBSSDK
{
public:
    virtual ~LBSSDK();
    virtual void Init() = 0;
    virtual std::string DoAction(const std::string& action, const LBSParamMap& params) = 0;

    void SetCallback(ILBSSDKCallback* callback);
    ILBSSDKCallback* GetCallback() const { return callback; }
    void OnCallback(const std::string& action, const LBSParamMap& fields);
    static std::string GetParam(const LBSParamMap& params, const char* key);
    static LBSSDK* GetInstance();

protected:
    ILBSSDKCallback* callback = nullptr;
};

class LBSSDKiOS : public LBSSDK
{
public:
    static LBSSDKiOS* GetInstance();
    void Init() override;
    std::string DoAction(const std::string& action, const LBSParamMap& params) override;

    static bool GetBoolParam(const LBSParamMap& params, const char* key);
    // Decimal as atoi reads it; beyond 32 bits the low 32 bits stay (colours signed or unsigned).
    static int32_t GetIntParam(const LBSParamMap& params, const char* key);
    // As atof reads it, kept in double precision.
    static double GetFloatParam(const LBSParamMap& params, const char* key);
    static std::string GetStringParam(const LBSParamMap& params, const char* key);
    static CLLocationCoordinate2D GetCoordinateParam(const LBSParamMap& params, const char* latKey, const char* lngKey);
    static unsigned long GetMapType(const LBSParamMap& params, const char* key);
    static std::string FormatPair(double a, double b);
    static std::string FormatReal(double value);
};

// The event sink the facade reports to.
class LBSSDKiOSDelegate
{
public:
    explicit LBSSDKiOSDelegate(LBSSDK* service) : m_LBSSdk(service) {}
    void doAction(const std::string& action, const LBSParamMap& fields);
    void onInit();
    void onLocationUpdate(const CLLocationCoordinate2D& coordinate);
    void onTouch(const std::string& action, const CGPoint& pt, const std::string& viewName, const std::string& viewType);
    void onClick(const std::string& viewName, const std::string& viewType);
    // A coordinate or a point as the event fields carry it: seven decimals.
    static std::string toString(double value);

private:
    LBSSDK* m_LBSSdk;
};

extern "C" int luaopen_LBSSDK_module(lua_State* L);
// The Lua state events run on (the latest init's), null before one.
lua_State* LBSSDK_GetState();
// The state is about to close: its handler goes first (tests and the host's shut-down).
void LBSSDK_ForgetState(lua_State* L);
// The player's set-up: the real opener, the folders "filepath:" images may come from, and the
// map service's key from the data folder's settings (LBSSDK_LoadSettings).
void LBSSDK_SetUpPlayer(const std::string& dataFolder, const std::string& documents, const std::string& caches);
// Reads "<dataFolder>/Raw/lbs/settings.json", an object whose text member "serviceKey" becomes
// the map service's key. An absent file or member leaves the key as it is; a file that is not
// such an object is reported (false, with the reason) and changes nothing.
bool LBSSDK_LoadSettings(const std::string& dataFolder, std::string& error);
