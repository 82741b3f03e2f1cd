/*
 * Keeps the script's dictation engines alive between speech.init and speech.fini and carries the
 * recogniser's events back to Lua handlers. Lua_init stores the handler table in the registry,
 * makes an engine and enters it in a process-wide set; the members that take an engine check its
 * address against that set first. Events come in through IFly_SpeechDelegate, which turns them
 * into Notify calls, and each of these looks up its handler by name on the host's main state and
 * runs it protected. Closing a Lua universe orphans its engines: they stay in the set but deliver
 * nothing more.
 */
#include "QuarnEngine/SDK/speech/SpeechEngine.h"

#include <set>

#include <nlohmann/json.hpp>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/SDK/GateSDK/GateSDK.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "base/Logging.h"

namespace
{
// Engines from their init to their fini, in pointer order.
std::set<SpeechEngine*>& LiveEngines()
{
    // Allocated once and not deleted, so no static destructor can end the set while a state that
    // closes late still walks it.
    static auto* s_live = new std::set<SpeechEngine*>();
    return *s_live;
}

const char kStateGuardKey[] = "speech.stateGuard";

// States of one Lua universe (a main state and its coroutines) share one registry.
const void* RegistryOf(lua_State* L)
{
    // Only the address of the registry table is taken, as an identity to compare. A coroutine
    // gives the same address as its main state, a separate universe a different one.
    return lua_topointer(L, LUA_REGISTRYINDEX);
}

// A closed state takes its references with it: its engines stop delivering.
int OnStateClosed(lua_State* L);

void GuardState(lua_State* L)
{
    LuaGuardState(L, kStateGuardKey, &OnStateClosed);
}
} // namespace

int SpeechEngineLiveSetChange(SpeechEngine* engine, bool add)
{
    if (add)
        LiveEngines().insert(engine);
    else
        LiveEngines().erase(engine);
    return 0;
}

namespace
{
int OnStateClosed(lua_State* L)
{
    // OrphanIfOn changes fields of the engine and leaves the set alone, so the walk stays valid.
    // Engines of other universes do not match and keep their handlers.
    for (SpeechEngine* engine : LiveEngines())
        engine->OrphanIfOn(L);
    return 0;
}
} // namespace

int SpeechVolumeLevel(int volume)
{
    // The cast cuts the fraction off: 20 gives 66.67 and so 66, and 15 gives 50. Volumes outside
    // 0..30 are clamped below, so 45 gives 150 and then 100.
    const int level = static_cast<int>(static_cast<float>(volume) / 30.0f * 100.0f);
    return level < 0 ? 0 : (level > 100 ? 100 : level);
}

bool SpeechResultText(const std::string& json, std::string& text)
{
    // With exceptions turned off, malformed or empty text gives a discarded value, which is not an
    // object, so the next test rejects it.
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("ws") || !parsed["ws"].is_array())
        return false;
    // From here a false return can leave part of the text behind, so the caller must use it only
    // on true. An empty "ws" array is a success with empty text.
    text.clear();
    for (const nlohmann::json& word : parsed["ws"])
    {
        if (!word.is_object() || !word.contains("cw") || !word["cw"].is_array())
            return false;
        for (const nlohmann::json& candidate : word["cw"])
        {
            if (!candidate.is_object() || !candidate.contains("w") || !candidate["w"].is_string())
                return false;
            // Every candidate is appended, not just the first of its word: two words with the
            // candidates "a", "b" and "c" give "abc".
            text += candidate["w"].get<std::string>();
        }
    }
    return true;
}

// ---- SpeechEngine ----

SpeechEngine* SpeechEngine::Create(int /*type*/, lua_State* L, int ref)
{
    GuardState(L);
    return new IFly_CloudASRSpeechEngine(L, ref);
}

SpeechEngine::SpeechEngine(lua_State* L, int ref) : m_Registry(RegistryOf(L)), m_Ref(ref) {}

SpeechEngine::~SpeechEngine()
{
    // After ReleaseHandlers or an orphaning m_Ref is -2, the value of LUA_NOREF, so nothing is
    // released twice. A second unref could put the same registry slot on the free list again.
    lua_State* L = HostState();
    if (L != nullptr && m_Ref != LUA_NOREF && m_Ref != LUA_REFNIL)
        luaL_unref(L, LUA_REGISTRYINDEX, m_Ref);
    m_Ref = -2;
}

void SpeechEngine::ReleaseHandlers(lua_State* L)
{
    // Goes through the caller's own state, so it also works when the host's main state belongs to
    // another universe.
    if (m_Registry == RegistryOf(L) && m_Ref != LUA_NOREF && m_Ref != LUA_REFNIL)
        luaL_unref(L, LUA_REGISTRYINDEX, m_Ref);
    m_Ref = -2;
}

lua_State* SpeechEngine::HostState() const
{
    // Never the state that called init: a coroutine may be collected while the engine lives.
    lua_State* L = luahost_GetMainState();
    return L != nullptr && m_Registry != nullptr && RegistryOf(L) == m_Registry ? L : nullptr;
}

void SpeechEngine::OrphanIfOn(lua_State* L)
{
    if (m_Registry != RegistryOf(L))
        return;
    // Left in place, the address could match a later universe whose registry lands on the same
    // memory, and HostState would then deliver to it.
    m_Registry = nullptr;
    m_Ref = -2;
}

bool SpeechEngine::IsLive(const SpeechEngine* engine)
{
    // The pointer is looked up by its value and not followed, so the question may be asked of an
    // engine that has already been deleted.
    return LiveEngines().count(const_cast<SpeechEngine*>(engine)) != 0;
}

bool SpeechEngine::PushHandler(const char* name, lua_State*& L, int& top)
{
    if (!IsLive(this) || m_Ref == -2)
        return false;
    L = HostState();
    // Room for the handler table, the function and at most three arguments.
    if (L == nullptr || !lua_checkstack(L, 8))
        return false;
    // Taken before anything is pushed, so one lua_settop back to it clears the handler, its
    // arguments and an error message alike.
    top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, -1, name);
    // Takes the table out from under the handler, so the arguments pushed next sit directly above
    // the function as lua_pcall needs.
    lua_remove(L, -2);
    return true;
}

// A missing handler or one that raises: the call fails and is dropped, the stack restored. The
// handler may finalise the engine: nothing of it is read after the call.
#define SPEECH_CALL(name, pushes, count)                                                                         \
    int top = 0;                                                                                                  \
    lua_State* state = nullptr;                                                                                   \
    if (!PushHandler(name, state, top))                                                                           \
        return;                                                                                                   \
    pushes;                                                                                                       \
    lua_pcall(state, count, 0, 0);                                                                                \
    lua_settop(state, top)

void SpeechEngine::NotifyInit(bool ok) { SPEECH_CALL("onInit", lua_pushboolean(state, ok), 1); }
void SpeechEngine::NotifyStop(double value) { SPEECH_CALL("onStop", lua_pushnumber(state, value), 1); }

void SpeechEngine::NotifyVolume(const std::string& text, int level)
{
    // The inner parentheses make both pushes a single macro argument. The number at the end must
    // equal the pushes, because lua_pcall takes that many values as arguments.
    SPEECH_CALL("onVolume", (lua_pushlstring(state, text.data(), text.size()), lua_pushnumber(state, level)), 2);
}

void SpeechEngine::NotifyText(const std::string& text, const std::string& result)
{
    SPEECH_CALL("onText",
                (lua_pushlstring(state, text.data(), text.size()), lua_pushlstring(state, result.data(), result.size())),
                2);
}

void SpeechEngine::NotifyError(int code, const std::string& text, const std::string& description)
{
    SPEECH_CALL("onError",
                (lua_pushinteger(state, code), lua_pushlstring(state, text.data(), text.size()),
                 lua_pushlstring(state, description.data(), description.size())),
                3);
}
#undef SPEECH_CALL

// ---- the cloud engine ----

IFly_CloudASRSpeechEngine::~IFly_CloudASRSpeechEngine()
{
    // The recogniser is shared, so another engine may have put its own delegate there since; that
    // one must stay.
    if (m_Recognizer != nullptr && m_Recognizer->delegate() == m_Delegate.get())
        m_Recognizer->setDelegate(nullptr);
}

void IFly_CloudASRSpeechEngine::Init(int sampleRate, int timeout, const std::string& config)
{
    // The configuration: the saved audio's path; the service's application id; its time-out.
    std::string parts[3];
    // Splits at semicolons: "a.pcm;12;20" gives the three parts, "a.pcm;12" leaves the third
    // empty, and text after a third semicolon is ignored.
    size_t start = 0;
    for (int i = 0; i < 3 && start <= config.size(); ++i)
    {
        const size_t end = config.find(';', start);
        parts[i] = config.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    m_Recognizer = &SpeechRecognizer::sharedInstance();
    // The service's own log: everything, on the console and in a file among the caches.
    m_Recognizer->setParameter("log_level", "-1");
    m_Recognizer->setParameter("show_log", "1");
    m_Recognizer->setParameter("log_path", GetCachesPath());
    m_Recognizer->setParameter("utility", "appid=" + parts[1] + ",timeout=" + parts[2]);
    // A repeated Init keeps the delegate it has. The engine owns it, while the recogniser is
    // handed a bare pointer, hence the detaching in Fini and the destructor.
    if (!m_Delegate)
        m_Delegate = std::make_unique<IFly_SpeechDelegate>(this);
    m_Recognizer->setDelegate(m_Delegate.get());
    LogString("speech: engine ready (appid " + parts[1] + ")");
    // Raised from here rather than by the recogniser, so the script's onInit runs inside
    // speech.init, before the engine's handle has been returned.
    m_Delegate->onInit(true);
    m_Recognizer->setParameter("domain", "iat");
    m_Recognizer->setParameter("sample_rate", std::to_string(sampleRate));
    m_Recognizer->setParameter("asr_audio_path", parts[0]);
    m_Recognizer->setParameter("asr_sch", "0");
    m_Recognizer->setParameter("result_type", "json");
    m_Recognizer->setParameter("speech_timeout", std::to_string(timeout));
    m_Recognizer->setParameter("audio_source", "1");
}

void IFly_CloudASRSpeechEngine::Fini()
{
    // The shared recogniser outlives the engine: late calls must not reach a freed delegate.
    if (m_Recognizer != nullptr && m_Recognizer->delegate() == m_Delegate.get())
        m_Recognizer->setDelegate(nullptr);
}

const char* IFly_CloudASRSpeechEngine::Start()
{
    // Without an Init there is no recogniser; the script then gets an empty string instead of
    // "ok".
    if (m_Recognizer == nullptr)
        return nullptr;
    // A running recognition is stopped, not cancelled: its text and its end still come. The
    // recogniser stays busy until they are in, and refuses the start below until then.
    if (m_State == kListening)
        Stop();
    // This engine's delegate hears this recognition.
    m_Recognizer->setDelegate(m_Delegate.get());
    if (!m_Recognizer->startListening())
        return nullptr;
    // Set only once the recogniser has accepted, so after a refusal Stop and Cancel do nothing.
    m_State = kListening;
    return "ok";
}

void IFly_CloudASRSpeechEngine::Stop()
{
    if (m_State != kListening)
        return;
    // The state changes before the call, so an event raised during it already sees the new state.
    m_State = kIdle;
    m_Recognizer->stopListening();
}

void IFly_CloudASRSpeechEngine::Cancel()
{
    if (m_State != kListening)
        return;
    // Also set before the call: onError reads this state to keep the end of a cancelled
    // recognition from being reported as onStop.
    m_State = kCancelled;
    m_Recognizer->cancel();
}

// ---- the delegate ----

void IFly_SpeechDelegate::onInit(bool ok)
{
    LogString("call init funcs");
    speechEngine->NotifyInit(ok);
}

void IFly_SpeechDelegate::onBeginOfSpeech() { LogString("speech: begin of speech"); }
void IFly_SpeechDelegate::onEndOfSpeech() { LogString("speech: end of speech"); }
void IFly_SpeechDelegate::onCancel() { LogString("speech: cancelled"); }

void IFly_SpeechDelegate::onVolumeChanged(int volume)
{
    speechEngine->NotifyVolume("", SpeechVolumeLevel(volume));
}

void IFly_SpeechDelegate::onError(int code, const std::string& description)
{
    // Code 0 is the ordinary end of a recognition and becomes onStop below; other codes go to
    // onError alone.
    if (code != 0)
    {
        LogString(FormatString("发生错误：%d %s", code, description.c_str()));
        speechEngine->NotifyError(code, "", description);
        return;
    }
    if (speechEngine->ListenState() != SpeechEngine::kCancelled)
        speechEngine->NotifyStop(0);
}

void IFly_SpeechDelegate::onResults(const std::vector<std::vector<std::string>>& results, bool last)
{
    // Only the first group is read. Its pieces are joined before parsing, as one JSON text may be
    // spread over several of them.
    if (!results.empty())
    {
        std::string joined;
        for (const std::string& piece : results.front())
            joined += piece;
        LogString("听写结果：" + joined);
        std::string text;
        // Empty text is held back because onText with two empty strings is how the script hears of
        // the last result.
        if (!SpeechResultText(joined, text))
            LogString("speech: a result that is not the service's JSON was dropped");
        else if (!text.empty())
            speechEngine->NotifyText("", text);
    }
    if (last)
        speechEngine->NotifyText("", "");
}

// ---- the Lua module ----

namespace
{
SpeechEngine* CheckEngine(lua_State* L, const char* member)
{
    // lua_touserdata gives null for numbers, strings and tables. lua_error does not return, so
    // callers use the result without a test of their own.
    SpeechEngine* engine = static_cast<SpeechEngine*>(lua_touserdata(L, 1));
    if (engine == nullptr || !SpeechEngine::IsLive(engine))
    {
        lua_pushfstring(L, "speech.%s #1 must be a live speech engine", member);
        lua_error(L);
    }
    return engine;
}

int Lua_init(lua_State* L)
{
    const int type = static_cast<int>(lua_tonumber(L, 1));
    if (!lua_istable(L, 2))
        return luaL_error(L, "speech.init #2 must be table");
    const char* config = lua_tostring(L, 5);
    if (config == nullptr)
        return luaL_error(L, "speech.init #5 must be string");
    const int sampleRate = static_cast<int>(lua_tointeger(L, 3));
    const int timeout = static_cast<int>(lua_tointeger(L, 4));
    const std::string configText = config;
    // Both argument checks come before this point: an error raised after luaL_ref would leave the
    // reference without an owner.
    lua_pushvalue(L, 2);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    SpeechEngine* engine = SpeechEngine::Create(type, L, ref);
    // Must come before Init, whose onInit event is dropped for an engine that is not in the set.
    SpeechEngineLiveSetChange(engine, true);
    engine->Init(sampleRate, timeout, configText);
    lua_pushlightuserdata(L, engine);
    return 1;
}

int Lua_fini(lua_State* L)
{
    SpeechEngine* engine = CheckEngine(L, "fini");
    // The delegate is detached first, then the reference released, and the engine leaves the set
    // before it is deleted. A handle the script still keeps then fails in CheckEngine.
    engine->Fini();
    engine->ReleaseHandlers(L);
    SpeechEngineLiveSetChange(engine, false);
    delete engine;
    return 0;
}

int Lua_start(lua_State* L)
{
    const char* result = CheckEngine(L, "start")->Start();
    lua_pushstring(L, result != nullptr ? result : "");
    return 1;
}

int Lua_stop(lua_State* L)
{
    CheckEngine(L, "stop")->Stop();
    return 0;
}

int Lua_cancel(lua_State* L)
{
    CheckEngine(L, "cancel")->Cancel();
    return 0;
}

int Lua_tick(lua_State*)
{
    LuaEventQueue::Instance().RunOne();
    return 0;
}

int Lua_fileType(lua_State* L)
{
    lua_pushinteger(L, CheckEngine(L, "fileType")->FileType());
    return 1;
}

const luaL_Reg kMembers[] = {
    {"init", Lua_init}, {"fini", Lua_fini},         {"start", Lua_start},       {"stop", Lua_stop},
    {"cancel", Lua_cancel}, {"tick", Lua_tick},     {"fileType", Lua_fileType}, {nullptr, nullptr},
};
} // namespace

extern "C" int luaopen_speech_module(lua_State* L)
{
    luaL_register(L, "speech", kMembers);
    return 1;
}
