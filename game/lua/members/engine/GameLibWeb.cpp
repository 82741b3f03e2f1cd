// Web request, screen capture and connection members: each checks its arguments, builds the
// request once every argument has passed, takes the callback's reference and starts its
// routine on GameMain's behaviour, so that a routine ends with the Lua state its reference
// belongs to. Paths stay under the data and cache folders, header pairs are read as texts
// (the request refuses line breaks in them), and no request or response body is ever logged.
#include <filesystem>
#include <string>
#include <vector>

#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/lua/native/NativeFiles.h"
#include "game/net/NetSession.h"
#include "game/net/Octets.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/data/XmlNodes.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Web/WWW.h"

namespace Game
{
namespace
{
namespace fs = std::filesystem;
using MovraEngine::WWW;
using MovraEngine::WebForm;

constexpr const char* kMessages[] = {
    "",
    "GameLib.CaptureScreenRect: the rectangle must lie on the screen (x, y >= 0, width, height > 0)",
    "GameLib.CaptureScreenRect: argument 6 must be a path under the data or cache folder",
    "GameLib.CaptureScreenRect: argument 7 must be a function",
    "GameLib.DownloadToFile: argument 1 must be an address",
    "GameLib.DownloadToFile: argument 2 must be a path under the data or cache folder",
    "GameLib.DownloadToFile: argument 3 must be a function",
    "GameLib.WebPostData: argument 1 must be an address",
    "GameLib.WebPostData: argument 2 must be a text",
    "GameLib.WebPostData: argument 3 must be a ByteArrayHandle with bytes",
    "GameLib.WebPostData: argument 4 must be a function",
    "GameLib: the address and the context must be texts",
    "GameLib.WebPostBytes: argument 3 must be a ByteArrayHandle, an Octets or a string",
    "GameLib: the callback must be a function",
    "GameLib.WebPostForm: argument 3 must be a table of fields",
    "GameLib.WebPostForm: a field value must be a string, a ByteArrayHandle or an Octets",
    "GameLib.WebGetRelative: argument 1 must be a path",
    "GameLib.WebGetRelative: argument 2 must be a function",
};
constexpr const char* kNoBase = "GameLib.WebGetRelative: no base address is set";
constexpr const char* kNoRoutineHost = "GameLib: no GameMain behaviour runs the routines of this member";

// The fixed fields of WebPostData.
constexpr const char* kDataFieldName = "client";
constexpr const char* kDataFieldValue = "game";
constexpr const char* kDataBinaryName = "data";
// The asset list: a data file of the game, one <asset name="..."/> per entry.
constexpr const char* kAssetListFile = "Raw/asset_list.xml";
constexpr const char* kAssetItemTag = "asset";
constexpr const char* kAssetNameAttribute = "name";

[[noreturn]] void Raise(lua_State* L, int message)
{
    LuaRaiseMessage(L, kMessages[message]);
}

std::function<void(int32_t&, int32_t&)>& ScreenSize()
{
    static std::function<void(int32_t&, int32_t&)> source;
    return source;
}

std::string& RelativeBase()
{
    static std::string base;
    return base;
}

std::function<void(tressel::Object*)>& Starter()
{
    static std::function<void(tressel::Object*)> starter;
    return starter;
}

// Checked before a member makes its request or takes its reference: a routine kept anywhere
// but on GameMain would outlive the state it calls back into.
void RequireRoutineHost(lua_State* L)
{
    if (!Starter())
        LuaRaiseMessage(L, kNoRoutineHost);
}

void Start(tressel::Object* routine) { Starter()(routine); }

// The connect routines started on the current host, held until the host goes: a routine
// stopped with it (a restart) would leave its attempt open, since only its own later steps
// close it.
std::vector<tressel::GCHandle>& Connects()
{
    static std::vector<tressel::GCHandle> connects;
    return connects;
}

ServerConnectRoutine* ConnectOf(tressel::GCHandle handle)
{
    return static_cast<ServerConnectRoutine*>(tressel::GCHandleTarget(handle));
}

void KeepConnect(ServerConnectRoutine* routine)
{
    auto& connects = Connects();
    std::erase_if(connects, [](tressel::GCHandle handle) {
        if (ConnectOf(handle)->step >= 0)
            return false;
        tressel::FreeGCHandle(handle);
        return true;
    });
    connects.push_back(tressel::NewGCHandle(routine));
}

// Closes the attempt of every connect routine still waiting for its connection and ends it,
// so that nothing steps it again.
void AbandonConnects()
{
    const LuaRoutineServices& services = GetLuaRoutineServices();
    for (tressel::GCHandle handle : Connects())
    {
        ServerConnectRoutine* routine = ConnectOf(handle);
        if (routine->step == 1 && services.closeAttempt)
            services.closeAttempt(routine->attempt);
        routine->Dispose();
        tressel::FreeGCHandle(handle);
    }
    Connects().clear();
}

int32_t TakeReference(lua_State* L, int index)
{
    ::lua_pushvalue(L, index);
    return ::luaL_ref(L, LUA_REGISTRYINDEX);
}

std::string Text(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = ::lua_tolstring(L, index, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

tressel::String* Managed(const std::string& text) { return tressel::NewStringWithLength(text.data(), text.size()); }

// The value's text as Lua reads it (a number in its Lua form), null for any other type. Read
// from a copy: converting a table key in place would lose lua_next's place.
tressel::String* TextOf(lua_State* L, int index)
{
    ::lua_pushvalue(L, index);
    tressel::String* text = (LuaApi::lua_tostring)(L, -1);
    ::lua_pop(L, 1);
    return text;
}

// A path of a script: relative ones lie under the data root. Empty when it leaves the data
// and cache folders.
std::string ConfinedPath(lua_State* L, int index)
{
    if (::lua_type(L, index) != LUA_TSTRING)
        return std::string();
    std::string text = Text(L, index);
    if (text.empty() || text.find('\0') != std::string::npos)
        return std::string();
    fs::path path(text);
    if (path.is_relative())
        path = fs::path(GameLibMembers::DataRoot()) / path;
    path = path.lexically_normal();
    if (!GameLibMembers::IsUnderWritableRoots(path, false))
        return std::string();
    return path.string();
}

bool IsInteger(lua_State* L, int index, int32_t& out)
{
    if (::lua_type(L, index) != LUA_TNUMBER)
        return false;
    const double value = ::lua_tonumber(L, index);
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The bytes of a ByteArrayHandle or an Octets userdata (null for anything else).
LuaByteArray* UserdataBytes(lua_State* L, int index, bool allowOctets)
{
    tressel::Object* object = nullptr;
    if (::lua_type(L, index) != LUA_TUSERDATA || !LuaMarshal::TryGetObject(::lua_touserdata(L, index), object) ||
        object == nullptr)
        return nullptr;
    if (tressel::IsInstanceOf(object, tressel::ClassOf<ByteArrayHandle>()))
        return static_cast<ByteArrayHandle*>(object)->bytes;
    if (allowOctets && tressel::IsInstanceOf(object, tressel::ClassOf<QNET::Common::Octets>()))
        return static_cast<QNET::Common::Octets*>(object)->ToArray();
    return nullptr;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Builds the request; a throwing constructor is logged as a warning (the exception's class and
// message: a refused header value has no message of its own) and gives null.
template <class Make>
WWW* MakeRequest(Make make)
{
    try
    {
        return make();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        if (object == nullptr)
            LuaLog::Warning("the request could not start");
        else
        {
            const std::string message = object->message != nullptr ? tressel::StringToUtf8(object->message) : std::string();
            LuaLog::Warning(tressel::ClassFullName(object->klass) + (message.empty() ? std::string() : ": " + message));
        }
    }
    return nullptr;
}

int CaptureScreenRect(lua_State* L)
{
    int32_t x = 0, y = 0, width = 0, height = 0, largest = 0;
    if (!IsInteger(L, 1, x) || !IsInteger(L, 2, y) || !IsInteger(L, 3, width) || !IsInteger(L, 4, height) ||
        !IsInteger(L, 5, largest))
        Raise(L, 1);
    int32_t screenWidth = 0, screenHeight = 0;
    if (ScreenSize())
        ScreenSize()(screenWidth, screenHeight);
    else
    {
        screenWidth = MovraEngine::Screen::get_width();
        screenHeight = MovraEngine::Screen::get_height();
    }
    // The rectangle must fit on the screen: its far edges, not its origin against its size.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || static_cast<int64_t>(x) + width > screenWidth ||
        static_cast<int64_t>(y) + height > screenHeight)
        Raise(L, 1);
    const std::string path = ConfinedPath(L, 6);
    if (path.empty())
        Raise(L, 2);
    if (::lua_type(L, 7) != LUA_TFUNCTION)
        Raise(L, 3);
    RequireRoutineHost(L);
    const int32_t reference = TakeReference(L, 7);
    Start(ScreenshotRoutine::New(x, y, width, height, largest, Managed(path), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int ConnectServer(lua_State* L)
{
    // Not a number: a timeout of 0, so the attempt gives up on its second frame.
    const double timeout = ::lua_tonumber(L, 1);
    RequireRoutineHost(L);
    const int32_t reference = TakeReference(L, 2);
    ServerConnectRoutine* routine = ServerConnectRoutine::New(timeout, reference);
    KeepConnect(routine);
    Start(routine);
    return 0;
}

int DownloadToFile(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING)
        Raise(L, 4);
    // Every argument is checked before the request goes out: a refused call sends nothing.
    const std::string address = Text(L, 1);
    const std::string path = ConfinedPath(L, 2);
    if (path.empty())
        Raise(L, 5);
    if (::lua_type(L, 3) != LUA_TFUNCTION)
        Raise(L, 6);
    RequireRoutineHost(L);
    WWW* request = MakeRequest([&] { return WWW::New(Managed(address)); });
    if (request == nullptr)
    {
        ::lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t reference = TakeReference(L, 3);
    Start(DownloadToFileRoutine::New(request, Managed(address), Managed(path), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int WebPostData(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING)
        Raise(L, 7);
    if (::lua_type(L, 2) != LUA_TSTRING)
        Raise(L, 8);
    LuaByteArray* bytes = UserdataBytes(L, 3, false);
    if (bytes == nullptr)
        Raise(L, 9);
    if (::lua_type(L, 4) != LUA_TFUNCTION)
        Raise(L, 10);
    RequireRoutineHost(L);
    const std::string address = Text(L, 1);
    WWW* request = MakeRequest([&] {
        WebForm* form = WebForm::New();
        form->AddField(Managed(kDataFieldName), Managed(kDataFieldValue));
        form->AddBinaryData(Managed(kDataBinaryName), bytes);
        return WWW::New(Managed(address), form);
    });
    if (request == nullptr)
    {
        ::lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t reference = TakeReference(L, 4);
    Start(TextRequestRoutine::New(request, Managed(address), Managed(Text(L, 2)), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int WebPostBytes(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING || ::lua_type(L, 2) != LUA_TSTRING)
        Raise(L, 11);
    LuaByteArray* bytes = nullptr;
    if (::lua_type(L, 3) == LUA_TUSERDATA)
        bytes = UserdataBytes(L, 3, true);
    else if (::lua_type(L, 3) == LUA_TSTRING)
    {
        const std::string raw = Text(L, 3);
        bytes = NewLuaByteArray(raw.data(), static_cast<int32_t>(raw.size()));
    }
    if (bytes == nullptr)
        Raise(L, 12);
    if (::lua_type(L, 4) != LUA_TFUNCTION)
        Raise(L, 13);
    MovraEngine::Web::Hashtable* headers = nullptr;
    if (::lua_gettop(L) >= 5 && ::lua_type(L, 5) == LUA_TTABLE)
    {
        headers = MovraEngine::Web::Hashtable::New();
        ::lua_pushvalue(L, 5);
        ::lua_pushnil(L);
        while (::lua_next(L, -2) != 0)
        {
            tressel::String* key = TextOf(L, -2);
            tressel::String* value = TextOf(L, -1);
            ::lua_pop(L, 1);
            // Later keys of the same text replace earlier ones; a key without text is the
            // table's null-key failure, a value without text the request's.
            headers->set_Item(key, value);
        }
        ::lua_pop(L, 1);
    }
    RequireRoutineHost(L);
    const std::string address = Text(L, 1);
    WWW* request = MakeRequest([&] { return WWW::New(Managed(address), bytes, headers); });
    if (request == nullptr)
    {
        ::lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t reference = TakeReference(L, 4);
    Start(BytesRequestRoutine::New(request, Managed(address), Managed(Text(L, 2)), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int WebPostForm(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING || ::lua_type(L, 2) != LUA_TSTRING)
        Raise(L, 11);
    if (::lua_gettop(L) < 3 || ::lua_type(L, 3) != LUA_TTABLE)
        Raise(L, 14);
    WebForm* form = WebForm::New();
    ::lua_pushvalue(L, 3);
    ::lua_pushnil(L);
    while (::lua_next(L, -2) != 0)
    {
        ::lua_pushvalue(L, -2);
        const std::string name = Text(L, -1);
        ::lua_pop(L, 1);
        const int type = ::lua_type(L, -1);
        if (type == LUA_TSTRING)
            form->AddField(Managed(name), Managed(Text(L, -1)));
        else if (type == LUA_TUSERDATA)
        {
            if (LuaByteArray* bytes = UserdataBytes(L, -1, true))
                form->AddBinaryData(Managed(name), bytes);
            else
                form->AddField(Managed(name), Managed(""));
        }
        else
            Raise(L, 15);
        ::lua_pop(L, 1);
    }
    ::lua_pop(L, 1);
    if (::lua_type(L, 4) != LUA_TFUNCTION)
        Raise(L, 13);
    RequireRoutineHost(L);
    const std::string address = Text(L, 1);
    WWW* request = MakeRequest([&] { return WWW::New(Managed(address), form); });
    if (request == nullptr)
    {
        ::lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t reference = TakeReference(L, 4);
    Start(BytesRequestRoutine::New(request, Managed(address), Managed(Text(L, 2)), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int WebGetRelative(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING)
        Raise(L, 16);
    const std::string path = Text(L, 1);
    const std::string& base = RelativeBase();
    // The path extends the base's own path: it may not change the host (a base without a
    // final "/" followed by "@other" would) nor carry a line break.
    if (HasLineBreak(path) || path.find('\0') != std::string::npos ||
        (!path.empty() && path[0] != '/' && !base.empty() && base.back() != '/'))
        Raise(L, 16);
    // Without a base address the request cannot be made, as when its constructor throws.
    if (base.empty())
    {
        LuaLog::Warning(kNoBase);
        ::lua_pushboolean(L, 0);
        return 1;
    }
    if (::lua_type(L, 2) != LUA_TFUNCTION)
        Raise(L, 17);
    RequireRoutineHost(L);
    const std::string address = base + path;
    WWW* request = MakeRequest([&] { return WWW::New(Managed(address)); });
    if (request == nullptr)
    {
        ::lua_pushboolean(L, 0);
        return 1;
    }
    const int32_t reference = TakeReference(L, 2);
    Start(DataRequestRoutine::New(request, Managed(address), reference));
    ::lua_pushboolean(L, 1);
    return 1;
}

int StartAssetListLoad(lua_State* L)
{
    RequireRoutineHost(L);
    Start(AssetListLoadRoutine::New());
    return 0;
}

std::pair<std::string, int32_t>& ServerOverride()
{
    static std::pair<std::string, int32_t> server;
    return server;
}

// The start-up's host and port overrides first, then the client configuration's entry.
bool ServerAddress(std::string& host, int32_t& port)
{
    host = ServerOverride().first;
    port = ServerOverride().second;
    if (host.empty() || port == 0)
    {
        try
        {
            if (const XmlNode* section = ClientConfig::GetSelectedSection())
                if (const XmlNode* server = section->FirstChild("server"))
                {
                    if (host.empty())
                        if (const std::string* text = server->Attribute("host"))
                            host = *text;
                    if (port == 0)
                        if (const std::string* text = server->Attribute("port"))
                            port = static_cast<int32_t>(std::strtol(text->c_str(), nullptr, 10));
                }
        }
        catch (const std::exception&)
        {
        }
    }
    return !host.empty() && port != 0;
}

std::vector<std::string> AssetList(std::string& error)
{
    std::vector<std::string> names;
    std::string text;
    try
    {
        text = NativeFiles::ReadAllText(kAssetListFile);
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
        return names;
    }
    std::optional<XmlNode> root = XmlNode::Parse(text, error);
    if (!root)
        return names;
    for (const XmlNode& child : root->children)
    {
        const std::string* name = child.Attribute(kAssetNameAttribute);
        if (child.tag == kAssetItemTag && name != nullptr && !name->empty())
            names.push_back(*name);
    }
    return names;
}
} // namespace

void GameLibEngineHooks::SetScreenSizeSource(std::function<void(int32_t& width, int32_t& height)> source)
{
    ScreenSize() = std::move(source);
}

void GameLibEngineHooks::SetRoutineStarter(std::function<void(tressel::Object* routine)> starter)
{
    AbandonConnects();
    Starter() = std::move(starter);
}

void GameLibEngineHooks::SetServerOverride(const std::string& host, int32_t port)
{
    ServerOverride() = {host, port};
}

void GameLibEngineHooks::SetRelativeWebBase(const std::string& base)
{
    RelativeBase() = base;
}

void GameLibEngineMembers::InstallWebMembers()
{
    LuaGameLib::Implement("CaptureScreenRect", &CaptureScreenRect);
    LuaGameLib::Implement("ConnectServer", &ConnectServer);
    LuaGameLib::Implement("DownloadToFile", &DownloadToFile);
    LuaGameLib::Implement("WebPostData", &WebPostData);
    LuaGameLib::Implement("WebPostBytes", &WebPostBytes);
    LuaGameLib::Implement("WebPostForm", &WebPostForm);
    LuaGameLib::Implement("WebGetRelative", &WebGetRelative);
    LuaGameLib::Implement("StartAssetListLoad", &StartAssetListLoad);
    LuaRoutineServices services;
    services.serverAddress = &ServerAddress;
    services.connect = [](const std::string& host, int32_t port) { return NetClientManager::Connect(host, port); };
    services.isConnected = [] { return NetClientManager::IsConnected(); };
    services.closeAttempt = [](int32_t handle) { NetClientManager::Close(handle); };
    services.assetList = &AssetList;
    services.loadAsset = [](const std::string& name, std::function<void(bool)> done) {
        const auto& load = GameLibHooks::Assets().loadAsyncWithTarget;
        if (!load)
        {
            done(false);
            return;
        }
        load(name, false, false, [done](void* asset) { done(asset != nullptr); });
    };
    services.dataRoot = [] { return GameLibMembers::DataRoot(); };
    SetLuaRoutineServices(services);
}
} // namespace Game
