#include "game/lua/gamelib/LuaRoutines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Web/WWW.h"

namespace Game
{
namespace
{
tressel::ClassDef<DelayedInvokeRoutine> s_DelayedInvokeRoutine(
    "Game.dll", "", "DelayedInvokeRoutine",
    [](tressel::ClassBuilder<DelayedInvokeRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Implements<tressel::IDisposable>();
        c.Field("delay", &DelayedInvokeRoutine::delay);
        c.Field("action", &DelayedInvokeRoutine::action);
        c.Field("argument", &DelayedInvokeRoutine::argument);
        c.Field("step", &DelayedInvokeRoutine::step, tressel::kFieldPrivate);
        c.Field("current", &DelayedInvokeRoutine::current, tressel::kFieldPrivate);
        c.Virtual<&DelayedInvokeRoutine::MoveNext>("MoveNext");
        c.Virtual<&DelayedInvokeRoutine::get_Current>("get_Current");
        c.Virtual<&DelayedInvokeRoutine::Dispose>("Dispose");
        c.Virtual<&DelayedInvokeRoutine::Reset>("Reset");
    },
    tressel::kTypePublic | tressel::kTypeSealed);


template <class T>
void BaseFields(tressel::ClassBuilder<T>& c)
{
    c.template Implements<tressel::IEnumerator>();
    c.template Implements<tressel::IDisposable>();
    c.Field("step", &T::step, tressel::kFieldPrivate);
    c.Field("current", &T::current, tressel::kFieldPrivate);
    c.Field("callback", &T::callback, tressel::kFieldPrivate);
    c.template Virtual<&T::MoveNext>("MoveNext");
    c.template Virtual<&T::get_Current>("get_Current");
    c.template Virtual<&T::Dispose>("Dispose");
    c.template Virtual<&T::Reset>("Reset");
}

template <class T>
void WebFields(tressel::ClassBuilder<T>& c)
{
    BaseFields(c);
    c.Field("request", &T::request, tressel::kFieldPrivate);
    c.Field("address", &T::address, tressel::kFieldPrivate);
}

constexpr auto kRoutineFlags = tressel::kTypePublic | tressel::kTypeSealed;

tressel::ClassDef<LuaRoutineBase> s_LuaRoutineBase(
    "Game.dll", "", "LuaRoutineBase", [](tressel::ClassBuilder<LuaRoutineBase>&) {}, tressel::kTypePublic);
tressel::ClassDef<ScreenshotRoutine, LuaRoutineBase> s_ScreenshotRoutine(
    "Game.dll", "", "ScreenshotRoutine",
    [](tressel::ClassBuilder<ScreenshotRoutine>& c)
    {
        BaseFields(c);
        c.Field("x", &ScreenshotRoutine::x);
        c.Field("y", &ScreenshotRoutine::y);
        c.Field("width", &ScreenshotRoutine::width);
        c.Field("height", &ScreenshotRoutine::height);
        c.Field("largestSide", &ScreenshotRoutine::largestSide);
        c.Field("path", &ScreenshotRoutine::path);
    },
    kRoutineFlags);
tressel::ClassDef<ServerConnectRoutine, LuaRoutineBase> s_ServerConnectRoutine(
    "Game.dll", "", "ServerConnectRoutine",
    [](tressel::ClassBuilder<ServerConnectRoutine>& c)
    {
        BaseFields(c);
        c.Field("timeout", &ServerConnectRoutine::timeout);
        c.Field("startTime", &ServerConnectRoutine::startTime, tressel::kFieldPrivate);
        c.Field("attempt", &ServerConnectRoutine::attempt, tressel::kFieldPrivate);
        c.Field("result", &ServerConnectRoutine::result, tressel::kFieldPrivate);
    },
    kRoutineFlags);
tressel::ClassDef<WebRequestRoutine, LuaRoutineBase> s_WebRequestRoutine(
    "Game.dll", "", "WebRequestRoutine", [](tressel::ClassBuilder<WebRequestRoutine>&) {}, tressel::kTypePublic);
tressel::ClassDef<DownloadToFileRoutine, WebRequestRoutine> s_DownloadToFileRoutine(
    "Game.dll", "", "DownloadToFileRoutine",
    [](tressel::ClassBuilder<DownloadToFileRoutine>& c)
    {
        WebFields(c);
        c.Field("destination", &DownloadToFileRoutine::destination);
    },
    kRoutineFlags);
tressel::ClassDef<TextRequestRoutine, WebRequestRoutine> s_TextRequestRoutine(
    "Game.dll", "", "TextRequestRoutine",
    [](tressel::ClassBuilder<TextRequestRoutine>& c)
    {
        WebFields(c);
        c.Field("context", &TextRequestRoutine::context);
    },
    kRoutineFlags);
tressel::ClassDef<BytesRequestRoutine, WebRequestRoutine> s_BytesRequestRoutine(
    "Game.dll", "", "BytesRequestRoutine",
    [](tressel::ClassBuilder<BytesRequestRoutine>& c)
    {
        WebFields(c);
        c.Field("context", &BytesRequestRoutine::context);
    },
    kRoutineFlags);
tressel::ClassDef<DataRequestRoutine, WebRequestRoutine> s_DataRequestRoutine(
    "Game.dll", "", "DataRequestRoutine", [](tressel::ClassBuilder<DataRequestRoutine>& c) { WebFields(c); },
    kRoutineFlags);
tressel::ClassDef<AssetListLoadRoutine, LuaRoutineBase> s_AssetListLoadRoutine(
    "Game.dll", "", "AssetListLoadRoutine",
    [](tressel::ClassBuilder<AssetListLoadRoutine>& c)
    {
        BaseFields(c);
        c.Field("count", &AssetListLoadRoutine::count, tressel::kFieldPrivate);
        c.Field("next", &AssetListLoadRoutine::next, tressel::kFieldPrivate);
        c.Field("loaded", &AssetListLoadRoutine::loaded, tressel::kFieldPrivate);
    },
    kRoutineFlags);

LuaRoutineServices& Services()
{
    static LuaRoutineServices services;
    return services;
}

template <class T>
T* NewRoutine(int32_t callback)
{
    auto* routine = static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
    routine->step = 0;
    routine->current = nullptr;
    routine->callback = callback;
    return routine;
}

std::string Utf8(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : std::string(); }

void PushText(lua_State* L, tressel::String* text)
{
    if (text == nullptr)
    {
        ::lua_pushnil(L);
        return;
    }
    const std::string utf8 = tressel::StringToUtf8(text);
    ::lua_pushlstring(L, utf8.data(), utf8.size());
}

void PushBytes(lua_State* L, MovraEngine::ByteArray* bytes)
{
    LuaByteArray* copy = bytes != nullptr ? bytes : NewLuaByteArray(nullptr, 0);
    LuaMarshal::PushManaged(L, ByteArrayHandle::New(copy), "ByteArrayHandle");
}

// What a web request came to, read once when the routine resumes.
struct WebOutcome
{
    MovraEngine::WWW* www;
    tressel::String* address;
    bool ok;
    bool done;
    tressel::String* error;
};

WebOutcome ReadOutcome(WebRequestRoutine* routine)
{
    auto* www = static_cast<MovraEngine::WWW*>(routine->request);
    WebOutcome outcome{www, routine->address, false, false, nullptr};
    if (www == nullptr)
        return outcome;
    outcome.done = www->get_isDone();
    outcome.error = www->get_error();
    outcome.ok = outcome.done && (outcome.error == nullptr || outcome.error->length == 0);
    return outcome;
}

// The address, the fixed text, the done flag, the separator and the error text; never a body.
void LogFailure(const WebOutcome& outcome, bool withAddress)
{
    LuaLog::Info((withAddress ? Utf8(outcome.address) : std::string()) + LuaRoutineTexts::kRequestFailed +
                 (outcome.done ? "true" : "false") + LuaRoutineTexts::kSeparator + Utf8(outcome.error));
}

// Step 0 hands the request to the engine, which resumes the routine once it is done; a
// request that is already done (or missing) is looked at in the next step all the same.
bool WebStepZero(WebRequestRoutine* routine)
{
    routine->step = 1;
    routine->current = routine->request;
    return true;
}

void EndRoutine(LuaRoutineBase* routine)
{
    routine->step = -1;
    routine->current = nullptr;
}
} // namespace

tressel::Object* MakeWaitForSeconds(float seconds) { return MovraEngine::WaitForSeconds::New(seconds); }

bool FinishWithCallback(int32_t& reference, LuaCallbackTest test, bool noResults, LuaPushArgs pushArgs,
                        void* context)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr || reference == LuaRefs::NoRef)
        return false;
    lua_State* L = vm->L;
    int taken = reference;
    reference = LuaRefs::NoRef;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, taken);
    ::luaL_unref(L, LUA_REGISTRYINDEX, taken);
    bool skip = test == LuaCallbackTest::SkipNil ? lua_isnil(L, -1) : ::lua_type(L, -1) != LUA_TFUNCTION;
    if (skip)
    {
        lua_pop(L, 1);
        return false;
    }
    int n = pushArgs ? pushArgs(L, context) : 0;
    if (noResults)
        vm->PCallNoResults(n);
    else if (!vm->PCall(n, 0))
        lua_pop(L, 1); // logged by PCall; the routine leaves the stack as it found it
    return true;
}

DelayedInvokeRoutine* DelayedInvokeRoutine::New(tressel::Delegate* action, tressel::Object* argument, float delay)
{
    auto* routine =
        static_cast<DelayedInvokeRoutine*>(tressel::NewObject(tressel::ClassOf<DelayedInvokeRoutine>()));
    routine->action = action;
    routine->argument = argument;
    routine->delay = delay;
    return routine;
}

bool DelayedInvokeRoutine::MoveNext()
{
    switch (step)
    {
    case 0:
        current = MakeWaitForSeconds(delay);
        step = 1;
        return true;
    case 1:
    {
        step = -1;
        current = nullptr;
        tressel::Object* value = argument;
        void* arguments[] = {value};
        if (action != nullptr)
            tressel::InvokeDelegate(action, arguments);
        return false;
    }
    default:
        return false;
    }
}

void DelayedInvokeRoutine::Dispose()
{
    step = -1;
    current = nullptr;
}

void DelayedInvokeRoutine::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

void SetLuaRoutineServices(const LuaRoutineServices& services) { Services() = services; }
const LuaRoutineServices& GetLuaRoutineServices() { return Services(); }

void LuaRoutineBase::Dispose()
{
    step = -1;
    current = nullptr;
}

void LuaRoutineBase::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

// ---- screenshot ----

ScreenshotRoutine* ScreenshotRoutine::New(int32_t x, int32_t y, int32_t width, int32_t height, int32_t largestSide,
                                          tressel::String* path, int32_t callback)
{
    auto* routine = NewRoutine<ScreenshotRoutine>(callback);
    routine->x = x;
    routine->y = y;
    routine->width = width;
    routine->height = height;
    routine->largestSide = largestSide;
    routine->path = path;
    return routine;
}

namespace
{
constexpr int32_t kFormatRGB24 = 3;

MovraEngine::Texture2D* NewTexture(int32_t width, int32_t height, bool mipmaps)
{
    auto* texture =
        static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
    texture->Construct(width, height, kFormatRGB24, mipmaps);
    return texture;
}

// Reads, scales and encodes; false (with the reason) when any engine step fails.
bool CapturePng(ScreenshotRoutine* routine, MovraEngine::ByteArray*& png, std::string& reason)
{
    try
    {
        MovraEngine::Texture2D* texture = NewTexture(routine->width, routine->height, false);
        texture->ReadPixels(MovraEngine::Rect{static_cast<float>(routine->x), static_cast<float>(routine->y),
                                              static_cast<float>(routine->width), static_cast<float>(routine->height)},
                            0, 0);
        const int32_t larger = std::max(routine->width, routine->height);
        if (routine->largestSide > 0 && routine->largestSide < larger)
        {
            tressel::ArrayOf<MovraEngine::Color>* colors = texture->GetPixels();
            LuaPixels source;
            source.width = routine->width;
            source.height = routine->height;
            source.rgb.resize(static_cast<size_t>(source.width) * static_cast<size_t>(source.height) * 3);
            for (int32_t i = 0; colors != nullptr && i < static_cast<int32_t>(colors->length) && i < source.width * source.height; ++i)
            {
                source.rgb[static_cast<size_t>(i) * 3] = colors->Items()[i].r;
                source.rgb[static_cast<size_t>(i) * 3 + 1] = colors->Items()[i].g;
                source.rgb[static_cast<size_t>(i) * 3 + 2] = colors->Items()[i].b;
            }
            const LuaPixels scaled = LuaGameLib::ScaleTextureBilinear(
                source, static_cast<float>(routine->largestSide) / static_cast<float>(larger));
            MovraEngine::Object::Destroy(texture);
            texture = NewTexture(scaled.width, scaled.height, false);
            auto* out = tressel::NewArrayOf<MovraEngine::Color>(tressel::ClassOf<MovraEngine::Color>(),
                                                                scaled.width * scaled.height);
            for (int32_t i = 0; i < scaled.width * scaled.height; ++i)
                out->Items()[i] = MovraEngine::Color{scaled.rgb[static_cast<size_t>(i) * 3],
                                                     scaled.rgb[static_cast<size_t>(i) * 3 + 1],
                                                     scaled.rgb[static_cast<size_t>(i) * 3 + 2], 1.0f};
            texture->SetPixels(out);
        }
        png = texture->EncodeToPNG();
        MovraEngine::Object::Destroy(texture);
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        reason = object != nullptr ? Utf8(object->message) : std::string("managed exception");
        return false;
    }
    if (png == nullptr || png->length == 0)
    {
        reason = "no PNG";
        return false;
    }
    return true;
}

struct ScreenshotResult
{
    bool ok;
    tressel::String* path;
};

int PushScreenshotResult(lua_State* L, void* context)
{
    auto* result = static_cast<ScreenshotResult*>(context);
    ::lua_pushboolean(L, result->ok);
    PushText(L, result->path);
    return 2;
}
} // namespace

bool ScreenshotRoutine::MoveNext()
{
    if (step == 0)
    {
        step = 1;
        current = MovraEngine::WaitForEndOfFrame::New();
        return true;
    }
    if (step != 1)
        return false;
    EndRoutine(this);
    MovraEngine::ByteArray* png = nullptr;
    std::string reason;
    bool ok = CapturePng(this, png, reason);
    const std::string file = Utf8(path);
    if (ok)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png->Items()), png->length);
        ok = static_cast<bool>(out);
        if (!ok)
            reason = "could not write the file";
    }
    if (!ok)
        LuaLog::Warning("GameLib.CaptureScreenRect: " + reason + " (" + file + ")");
    ScreenshotResult result{ok, path};
    FinishWithCallback(callback, LuaCallbackTest::SkipNil, false, &PushScreenshotResult, &result);
    return false;
}

LuaPixels LuaGameLib::ScaleTextureBilinear(const LuaPixels& source, float ratio)
{
    LuaPixels out;
    if (source.width <= 0 || source.height <= 0 || !(ratio > 0.0f))
        return out;
    out.width = static_cast<int32_t>(std::ceil(static_cast<double>(source.width) * ratio));
    out.height = static_cast<int32_t>(std::ceil(static_cast<double>(source.height) * ratio));
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    const float step = 1.0f / ratio;
    auto at = [&](int32_t px, int32_t py, int c) {
        return source.rgb[(static_cast<size_t>(py) * static_cast<size_t>(source.width) + static_cast<size_t>(px)) * 3 +
                          static_cast<size_t>(c)];
    };
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
        {
            const float sx = static_cast<float>(x) * step;
            const float sy = static_cast<float>(y) * step;
            const int32_t x0 = std::min(source.width - 1, static_cast<int32_t>(std::floor(sx)));
            const int32_t y0 = std::min(source.height - 1, static_cast<int32_t>(std::floor(sy)));
            const int32_t x1 = std::min(source.width - 1, x0 + 1);
            const int32_t y1 = std::min(source.height - 1, y0 + 1);
            const float fx = sx - static_cast<float>(x0);
            const float fy = sy - static_cast<float>(y0);
            for (int c = 0; c < 3; ++c)
            {
                const float value = at(x0, y0, c) * (1 - fx) * (1 - fy) + at(x1, y0, c) * fx * (1 - fy) +
                                    at(x0, y1, c) * (1 - fx) * fy + at(x1, y1, c) * fx * fy;
                out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 3 +
                        static_cast<size_t>(c)] = std::clamp(value, 0.0f, 1.0f);
            }
        }
    return out;
}

// ---- server connection ----

ServerConnectRoutine* ServerConnectRoutine::New(double timeout, int32_t callback)
{
    auto* routine = NewRoutine<ServerConnectRoutine>(callback);
    routine->timeout = timeout;
    routine->attempt = 0;
    routine->result = false;
    return routine;
}

namespace
{
double RealSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int PushConnected(lua_State* L, void* context)
{
    ::lua_pushboolean(L, *static_cast<bool*>(context));
    return 1;
}
} // namespace

bool ServerConnectRoutine::MoveNext()
{
    const LuaRoutineServices& services = Services();
    if (step == 0)
    {
        std::string host;
        int32_t port = 0;
        if (!services.serverAddress || !services.serverAddress(host, port) || port == 0 || !services.connect)
        {
            result = false;
            step = 2;
        }
        else
        {
            startTime = RealSeconds();
            attempt = services.connect(host, port);
            result = true;
            step = 1;
            current = nullptr;
            return true;
        }
    }
    if (step == 1)
    {
        if (!(services.isConnected && services.isConnected()))
        {
            if (RealSeconds() - startTime <= timeout)
                return true;
            if (services.closeAttempt)
                services.closeAttempt(attempt);
            result = false;
            LuaLog::Warning(LuaRoutineTexts::kConnectTimeout);
        }
        step = 2;
    }
    if (step != 2)
        return false;
    EndRoutine(this);
    bool connected = result;
    FinishWithCallback(callback, LuaCallbackTest::SkipNonFunction, true, &PushConnected, &connected);
    return false;
}

// ---- web requests ----

namespace
{
struct WebCall
{
    WebOutcome outcome;
    tressel::String* third;   // destination or context (null for the data routine)
    int kind;                 // 0 download, 1 text, 2 bytes, 3 data
};

int PushWebCall(lua_State* L, void* context)
{
    auto* call = static_cast<WebCall*>(context);
    const WebOutcome& outcome = call->outcome;
    // Logged here, past the callback's nil check: a routine nobody waits on ends quietly.
    if (!outcome.ok && call->kind != 1)
        LogFailure(outcome, call->kind != 3);
    ::lua_pushboolean(L, outcome.ok);
    PushText(L, outcome.address);
    if (call->kind == 3)
    {
        if (outcome.ok)
            PushBytes(L, outcome.www->get_bytes());
        else
            ::lua_pushnil(L);
        return 3;
    }
    PushText(L, call->third);
    if (!outcome.ok)
    {
        PushText(L, outcome.error);
        return 4;
    }
    MovraEngine::ByteArray* bytes = outcome.www->get_bytes();
    if (call->kind == 0)
    {
        const std::string file = Utf8(call->third);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (out && bytes != nullptr)
            out.write(reinterpret_cast<const char*>(bytes->Items()), bytes->length);
        if (!out)
            LuaLog::Info(std::string(LuaRoutineTexts::kWriteFailed) + file);
    }
    if (call->kind == 1)
        PushText(L, outcome.www->GetText());
    else
        PushBytes(L, bytes);
    return 4;
}

bool FinishWeb(WebRequestRoutine* routine, tressel::String* third, int kind)
{
    if (routine->step == 0)
        return WebStepZero(routine);
    if (routine->step != 1)
        return false;
    EndRoutine(routine);
    WebCall call{ReadOutcome(routine), third, kind};
    // The request is released once the routine has read it; the bytes handed to Lua are the
    // routine's own copy.
    try
    {
        FinishWithCallback(routine->callback, LuaCallbackTest::SkipNil, false, &PushWebCall, &call);
    }
    catch (const tressel::ManagedException&)
    {
        LuaLog::Warning("GameLib: a web routine could not read its request");
    }
    if (call.outcome.www != nullptr)
        call.outcome.www->DestroyWWW();
    routine->request = nullptr;
    return false;
}
} // namespace

DownloadToFileRoutine* DownloadToFileRoutine::New(tressel::Object* request, tressel::String* address,
                                                  tressel::String* destination, int32_t callback)
{
    auto* routine = NewRoutine<DownloadToFileRoutine>(callback);
    routine->request = request;
    routine->address = address;
    routine->destination = destination;
    return routine;
}

bool DownloadToFileRoutine::MoveNext() { return FinishWeb(this, destination, 0); }

TextRequestRoutine* TextRequestRoutine::New(tressel::Object* request, tressel::String* address,
                                            tressel::String* context, int32_t callback)
{
    auto* routine = NewRoutine<TextRequestRoutine>(callback);
    routine->request = request;
    routine->address = address;
    routine->context = context;
    return routine;
}

bool TextRequestRoutine::MoveNext() { return FinishWeb(this, context, 1); }

BytesRequestRoutine* BytesRequestRoutine::New(tressel::Object* request, tressel::String* address,
                                              tressel::String* context, int32_t callback)
{
    auto* routine = NewRoutine<BytesRequestRoutine>(callback);
    routine->request = request;
    routine->address = address;
    routine->context = context;
    return routine;
}

bool BytesRequestRoutine::MoveNext() { return FinishWeb(this, context, 2); }

DataRequestRoutine* DataRequestRoutine::New(tressel::Object* request, tressel::String* address, int32_t callback)
{
    auto* routine = NewRoutine<DataRequestRoutine>(callback);
    routine->request = request;
    routine->address = address;
    return routine;
}

bool DataRequestRoutine::MoveNext() { return FinishWeb(this, nullptr, 3); }

// ---- the asset list ----

namespace
{
// The list and the log of the running routine: plain C++ state beside the managed object.
struct AssetListState
{
    std::vector<std::string> names;
    std::string logFile;
};

std::vector<std::pair<AssetListLoadRoutine*, AssetListState>>& AssetListStates()
{
    static auto* states = new std::vector<std::pair<AssetListLoadRoutine*, AssetListState>>();
    return *states;
}

AssetListState* StateOf(AssetListLoadRoutine* routine)
{
    for (auto& entry : AssetListStates())
        if (entry.first == routine)
            return &entry.second;
    return nullptr;
}

void AppendLine(const std::string& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text << "\n";
}
} // namespace

AssetListLoadRoutine* AssetListLoadRoutine::New()
{
    auto* routine = NewRoutine<AssetListLoadRoutine>(LuaRefs::NoRef);
    routine->count = 0;
    routine->next = 0;
    routine->loaded = false;
    return routine;
}

bool AssetListLoadRoutine::MoveNext()
{
    const LuaRoutineServices& services = Services();
    if (step == 0)
    {
        AssetListState state;
        state.logFile = (services.dataRoot ? services.dataRoot() : std::string(".")) + LuaRoutineTexts::kAssetListLog;
        std::ofstream(state.logFile, std::ios::binary | std::ios::trunc).flush();
        std::string error;
        if (services.assetList)
            state.names = services.assetList(error);
        if (!error.empty())
            LuaLog::Warning("GameLib.StartAssetListLoad: " + error);
        AssetListStates().emplace_back(this, std::move(state));
        step = 1;
        loaded = true;
    }
    AssetListState* state = StateOf(this);
    if (step != 1 || state == nullptr)
        return false;
    if (!loaded)
        return true;
    // A load that delivers inside the request (a cached asset) is not waited for: the
    // next one starts in the same frame.
    while (next < static_cast<int32_t>(state->names.size()) && services.loadAsset)
    {
        const std::string name = state->names[static_cast<size_t>(next++)];
        ++count;
        LuaLog::Warning("GameLib.StartAssetListLoad: loading " + name);
        AppendLine(state->logFile, name);
        loaded = false;
        tressel::GCHandle keep = tressel::NewGCHandle(this);
        services.loadAsset(name, [this, keep, name](bool delivered) {
            loaded = true;
            if (!delivered)
                LuaLog::Warning("GameLib.StartAssetListLoad: no asset for " + name);
            tressel::FreeGCHandle(keep);
        });
        current = nullptr;
        if (!loaded)
            return true;
    }
    const std::string summary = "GameLib.StartAssetListLoad: loaded " + std::to_string(count) + " assets";
    LuaLog::Warning(summary);
    AppendLine(state->logFile, summary);
    auto& states = AssetListStates();
    states.erase(std::remove_if(states.begin(), states.end(), [this](const auto& entry) { return entry.first == this; }),
                 states.end());
    EndRoutine(this);
    return false;
}

DelayedInvokeRoutine* LuaGameLib::MakeDelayedInvoke(tressel::Delegate* action, tressel::Object* argument,
                                                     float delay)
{
    return DelayedInvokeRoutine::New(action, argument, delay);
}
} // namespace Game
