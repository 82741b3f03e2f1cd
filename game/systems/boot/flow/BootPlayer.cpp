// The boot flow in the player: the host over the network client, the web client, the
// prompts, the patcher bridge and GameMain; the preparation object that runs the start-up
// sequence; the Lua functions the scripts read.
#include <memory>
#include <thread>

#include "Runtime/Input/SendMessageQueue.h"
#include "game/app/AppClock.h"
#include "game/app/AppLog.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/LaunchConfig.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/patcher/PatcherDialogs.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/net/NetSession.h"
#include "game/net/QueryManager.h"
#include "game/systems/boot/PreparationObject.h"
#include "game/systems/boot/flow/BootPlayer.h"
#include "game/systems/boot/flow/NativeUpdateBridge.h"
#include "game/systems/downloads/PackManager.h"
#include "platform/http/HttpFetch.h"
#include "platform/services/NativeUpdateService.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"

extern "C" {
#include <lua.h>
}

namespace Game::Boot
{
namespace
{
std::u16string ToUtf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra > 0 ? c & (0x3Fu >> extra) : c;
        if (i + extra >= text.size())
        {
            out += u'\uFFFD'; // a sequence cut off at the end
            break;
        }
        for (size_t k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += extra + 1;
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            out += static_cast<char16_t>(cp);
    }
    return out;
}

class BridgePort : public PatcherPort
{
public:
    void Configure(const Settings& s, const std::string& packagedFolder) override
    {
        PatcherHostConfig config;
        config.clientVersion[0] = s.clientVersion.major;
        config.clientVersion[1] = s.clientVersion.minor;
        config.clientVersion[2] = s.clientVersion.build;
        config.resBaseVersion[0] = s.resourceVersion.major;
        config.resBaseVersion[1] = s.resourceVersion.minor;
        config.resBaseVersion[2] = s.resourceVersion.build;
        config.rollbackToBase = s.flagA;
        for (int i = 0; i < 11; ++i)
            if (!s.texts[i].empty() || i < 9)
                config.texts[i] = ToUtf16(s.texts[i]);
        config.forceUpdate = s.flagB;
        PatcherBridge::get_Instance().Init(config, packagedFolder);
    }
    void StartStep(int step, Handler handler) override
    {
        PatcherBridge& bridge = PatcherBridge::get_Instance();
        if (step == 1)
            bridge.StartInitUpdate(handler);
        else if (step == 2)
            bridge.StartApplyLocalPacks(handler);
        else
            bridge.StartUpdate(handler);
    }
    bool IsBusy() override { return PatcherBridge::get_Instance().IsWorkerRunning(); }
    int32_t Result() override { return PatcherBridge::get_Instance().get_LastResult(); }
    double Progress() override { return PatcherBridge::get_Instance().get_Progress(); }
    std::string StatusText() override { return PatcherBridge::get_Instance().get_StatusText(); }
    std::string ErrorText() override { return PatcherBridge::get_Instance().get_DetailText(); }
    std::string CurrentVersionText() override { return PatcherBridge::GetCurrentVersion().ToText(); }
    std::string NewVersionText() override { return PatcherBridge::GetNewVersion().ToText(); }
    int64_t DownloadSize() override { return PatcherBridge::GetDownloadSize(); }
    int32_t NativeState() override { return PatcherBridge::GetState(); }
};

class PlayerHost : public BootHost
{
public:
    double Now() override { return GameHost::Get().Time(); }
    // The login server is reached on its query connection: it answers with the 7101 texts
    // (the server list first) and closes, with no account or login. "Connected" is that
    // answer having arrived, which is what the list stage reads next.
    int32_t StartConnect(const std::string& host, int32_t port) override
    {
        AbortQuery();
        m_Query = QueryManager::Query(host, port);
        return ++m_Attempt;
    }
    bool IsConnected() override { return QueryManager::Instance().IsReady(); }
    bool AbortConnect(int32_t operation) override
    {
        if (operation == 0 || operation != m_Attempt)
            return false;
        AbortQuery();
        return true;
    }
    std::optional<std::string> TakeServerListText() override
    {
        std::string text;
        if (!NetClientManager::GetKeptTextA(text))
            return std::nullopt;
        return text;
    }
    // The query connection closes as soon as its texts arrive, so by the patch run there is
    // no connection to read: the patcher then downloads its own version list. (The list
    // text is the server list document, which the patcher could not read as its list.)
    std::optional<std::string> ConnectionListText() override
    {
        if (!m_Query || !QueryManager::Instance().HasSession(m_Query.get()))
            return std::nullopt;
        return TakeServerListText();
    }
    void StartDownload(const std::string& url, int32_t timeoutMs, std::shared_ptr<DownloadState> state) override
    {
        std::thread([url, timeoutMs, state] {
            HttpFetchOptions options;
            options.timeoutMs = timeoutMs;
            int status = 0;
            options.onResponse = [&status](const HttpFetchResponse& r) {
                status = r.status;
                return true;
            };
            options.onData = [&state](const uint8_t* bytes, size_t length) {
                state->data.insert(state->data.end(), bytes, bytes + length);
                return true;
            };
            const HttpFetchResult result = HttpFetch(url, options);
            if (result.kind != HttpFetchResult::kDone)
            {
                state->failed = true;
                state->error = result.error;
            }
            else if (status < 200 || status >= 300)
            {
                state->failed = true;
                state->error = "HTTP status " + std::to_string(status);
            }
            state->done.store(true, std::memory_order_release);
        }).detach();
    }
    std::string OperatingSystem() override { return GameHost::Get().OperatingSystem(); }
    // Headless the engine only logs "OpenURL: ADDRESS"; in a window it starts the browser.
    void OpenUrl(const std::string& url) override { MovraEngine::Application::OpenURL(tressel::NewString(url.c_str())); }
    void Quit() override { GameMain::Quit(); }
    bool PromptDue() override { return AppClock::RecentlyResumed(); }
    std::unique_ptr<Routine> MessageBox(const std::string& text, int32_t style,
                                        std::shared_ptr<GenericHolder<int32_t>> answer) override
    {
        Log("boot: message " + text);
        return std::make_unique<MessageBoxWaitRoutine>(text, style, std::move(answer));
    }
    std::unique_ptr<Routine> ConfirmDialog(const std::string& title, const std::string& message,
                                           std::shared_ptr<GenericHolder<bool>> answer) override
    {
        Log("boot: question " + title);
        return PromptDialog::Create(title, message, std::move(answer));
    }
    std::unique_ptr<Routine> ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>> answer) override
    {
        Log("boot: update choice");
        return ChoiceDialog::Create(std::move(answer));
    }
    ViewRef SpawnLoadingView() override
    {
        auto view = std::make_shared<LoadingView>();
        view->self.active = true;
        // Without the prefab there is no view: the sequence ends with its null-reference error.
        if (LoadingViewHooks::spawn && !LoadingViewHooks::spawn(*view))
            return nullptr;
        return view;
    }
    void SpawnNotice(const std::string& text) override
    {
        Log("boot: notice " + text);
        if (LoadingViewHooks::notice)
            LoadingViewHooks::notice(text);
    }
    void Despawn(LoadingView& view) override
    {
        view.self.SetActive(false);
        if (LoadingViewHooks::despawn)
            LoadingViewHooks::despawn(view);
    }
    void DespawnAll() override
    {
        if (LoadingViewHooks::despawnAll)
            LoadingViewHooks::despawnAll();
    }
    void UnloadUnusedAssets() override { MovraEngine::Resources::UnloadUnusedAssets(); }
    // The light-start flag is the game's first launch option.
    bool LightStart() override { return Main().optionA; }
    bool CheckOnly() override { return Main().CombinedOption(); }
    std::string DataFolder() override { return GameMain::GetDataRoot(); }
    std::string StreamingFolder() override { return GameHost::Get().StreamingAssetsPath(); }
    PatcherPort& Patcher() override { return m_Port; }
    std::optional<std::string> IniText() override { return GameTextFiles::Read(Names::kIniResource); }
    // The patch run waits out a state change of the pack manager's download thread.
    void PassPackLock() override
    {
        if (PackManager* packs = ContentPacks())
            packs->Synchronize();
    }
    // The content packs' state file, whose downloaded packs the second patch step installs.
    std::string PackFilePath() override
    {
        PackManager* packs = ContentPacks();
        return packs != nullptr ? packs->StateFilePath() : std::string();
    }

private:
    // The game main behaviour; the run time's null-reference error when there is none.
    static GameMain& Main()
    {
        if (GameMain::instance == nullptr)
            tressel::RaiseNullReferenceEmpty();
        return *GameMain::instance;
    }
    // Null (and said once) when the client configuration's pack list cannot be read.
    static PackManager* ContentPacks()
    {
        static bool warned = false;
        try
        {
            return &PackManager::Instance();
        }
        catch (const std::exception& e)
        {
            if (!warned)
                AppLog::Warning(std::string("boot: no content packs: ") + e.what());
            warned = true;
            return nullptr;
        }
    }
    void AbortQuery()
    {
        if (m_Query)
            QueryManager::Close(m_Query.get());
        m_Query.reset();
    }

    BridgePort m_Port;
    std::shared_ptr<QNET::ProtocolSession> m_Query;
    int32_t m_Attempt = 0;
};

// The native service's due events go to the bridge's object by its name through the engine's
// message queue, which calls the handler of the method's name in the frame's delivery step and
// reports a missing object or receiver, or a handler's error.
void DeliverNativeEvents(double now)
{
    Platform::NativeUpdateService::Poll(now, [](const std::string& method, const std::string& xml) {
        ScriptMessage message;
        message.objectPath = ScriptMessageString(NativeUpdateBridge::kObjectName);
        message.method = ScriptMessageString(method.c_str());
        message.argument.type = ScriptMessageValue::kString;
        message.argument.text = ScriptMessageString(xml.data(), static_cast<uint32_t>(xml.size()));
        GetScriptMessageQueue().Append(message);
    });
}

// A tap (a touch that begins, or the mouse button going down) away from the drawn prompts'
// buttons answers the oldest open prompt with its first button, so scripted input can drive the
// boxes of the flow and of the patcher's worker, drawn or not; a drawn button takes its own.
void AnswerPromptOnTap()
{
    auto onButton = [](MovraEngine::Vector2 at) {
        return PromptViewHooks::buttonAt && PromptViewHooks::buttonAt(at.x, at.y);
    };
    bool tapped = false;
    if (MovraEngine::Input::GetMouseButtonDown(0))
    {
        const MovraEngine::Vector3 mouse = MovraEngine::Input::get_mousePosition();
        tapped = !onButton({mouse.x, mouse.y});
    }
    for (int32_t i = 0; !tapped && i < MovraEngine::Input::get_touchCount(); ++i)
    {
        const MovraEngine::Touch touch = MovraEngine::Input::GetTouch(i);
        tapped = touch.m_Phase == 0 && !onButton(touch.m_Position);
    }
    if (!tapped)
        return;
    const std::vector<MessageBox*> boxes = PromptSpawner::ActiveMessageBoxes();
    if (!boxes.empty())
    {
        AppLog::Info("boot: tap answers " + boxes.front()->text);
        boxes.front()->Press(1);
        return;
    }
    const std::vector<PatchDialog*> dialogs = PromptSpawner::ActiveDialogs();
    if (!dialogs.empty())
    {
        AppLog::Info("boot: tap answers " + dialogs.front()->title);
        dialogs.front()->ClickYes();
    }
}

// Steps the start-up sequence for the intro: an engine wait holds the sequence back until
// its time has passed on the flow's clock.
class SequenceRoutine : public PreparationObject::Routine
{
public:
    SequenceRoutine() : Routine(0) {}
    bool MoveNext() override
    {
        if (m_Ended)
            return false;
        if (m_Skip)
        {
            AppLog::Info("boot: skipped (skip_patch)");
            m_Ended = true;
            return false;
        }
        BootHost& host = Host();
        DeliverNativeEvents(host.Now());
        AnswerPromptOnTap();
        if (!m_Sequence)
            m_Sequence = StartupSequence();
        else if (host.Now() < m_WaitUntil)
            return true;
        if (!m_Sequence->MoveNext())
        {
            m_Ended = true;
            return false;
        }
        m_WaitUntil = m_Sequence->waitSeconds > 0.0f ? host.Now() + m_Sequence->waitSeconds : 0.0;
        return true;
    }
    bool m_Skip = false;

private:
    std::unique_ptr<BootRoutine> m_Sequence;
    bool m_Ended = false;
    double m_WaitUntil = 0.0;
};

class BootPreparation : public PreparationObject
{
public:
    std::unique_ptr<Routine> Prepare() override
    {
        auto routine = std::make_unique<SequenceRoutine>();
        routine->m_Skip = GameMain::instance == nullptr || GameMain::instance->skipPatch;
        return routine;
    }
};

int LuaNeedsUpdateCheck(lua_State* L)
{
    bool needs = true;
    try
    {
        needs = NeedsUpdateCheck();
    }
    catch (const std::exception& e)
    {
        // Without a readable local version the scripts are told to check.
        AppLog::Warning(std::string("BootFlow.NeedsUpdateCheck: ") + e.what());
    }
    ::lua_pushboolean(L, needs ? 1 : 0);
    return 1;
}

int LuaGetEntryText(lua_State* L)
{
    const std::string text = GetEntryText();
    ::lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int LuaRequestCheck(lua_State*)
{
    NativeUpdateBridge::RequestCheck();
    return 0;
}

int LuaRequestUpdate(lua_State*)
{
    NativeUpdateBridge::RequestUpdate();
    return 0;
}

void RegisterBootLib(lua_State* L)
{
    static const std::vector<LuaRegEntry> entries = {
        {"NeedsUpdateCheck", &LuaNeedsUpdateCheck},
        {"GetEntryText", &LuaGetEntryText},
        {"RequestNativeUpdateCheck", &LuaRequestCheck},
        {"RequestNativeUpdate", &LuaRequestUpdate},
    };
    LuaVm::RegisterLibrary(L, "BootFlow", entries);
}
} // namespace


BootHost& PlayerBootHost()
{
    static PlayerHost* host = new PlayerHost();
    return *host;
}

void InstallPlayerBoot()
{
    SetHost(&PlayerBootHost());
    Platform::NativeUpdateService::LoadFromEnvironment();
    NativeUpdateBridge::SetRequestSink(
        [](const std::string& request) { Platform::NativeUpdateService::Request(request, Host().Now()); });
    PreparationObject::Install(std::make_unique<BootPreparation>());
    LuaGameLib::AddCompanionLibrary(&RegisterBootLib);
}
} // namespace Game::Boot
