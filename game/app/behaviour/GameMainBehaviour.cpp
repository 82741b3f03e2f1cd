#include "game/app/behaviour/GameMainBehaviour.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "base/PathUtilities.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/app/AppLog.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/assets/AssetRegistration.h"
#include "game/app/assets/ObjectCache.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/services/SleepRequests.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/net/Session.h"
#include "game/systems/boot/PreparationObject.h"
#include "game/systems/data/TaskBridge.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/boot/flow/BootPlayer.h"
#include "game/systems/boot/view/DrawnLoadingView.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-glue/markup/engine/HomingMover.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-toolkit/XUITools.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/GCHandle.h"
#include "game/ui-glue/services/ServiceLuaBindings.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/ui-glue/hud/HudLuaBindings.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
namespace
{
constexpr const char* kGameImage = "Game.dll";

// The behaviour whose coroutines run the game library's routines (web requests, captures,
// connects): GameMain's, so they end with it and with the Lua state their callbacks live in.
MovraEngine::MovraBehaviour*& RoutineHost()
{
    static MovraEngine::MovraBehaviour* host = nullptr;
    return host;
}

void HostRoutines(MovraEngine::MovraBehaviour* host)
{
    RoutineHost() = host;
    if (host == nullptr)
    {
        GameLibEngineHooks::SetRoutineStarter(nullptr);
        return;
    }
    GameLibEngineHooks::SetRoutineStarter([](tressel::Object* routine) {
        if (MovraEngine::MovraBehaviour* owner = RoutineHost())
            owner->StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
    });
}

// GameMain's questions answered from the engine.
class EngineGameHost : public GameHost
{
public:
    double Time() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetCurTime() : GameHost::Time();
    }
    float DeltaTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetDeltaTime() : 0.0f;
    }
    int32_t FrameCount() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
    double RealtimeSinceStartup() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetRealtimeSinceStartup() : GameHost::RealtimeSinceStartup();
    }
    std::string DataPath() override { return GetDataFolder(); }
    std::string StreamingAssetsPath() override { return GetRawDataFolder(); }
    std::string TemporaryCachePath() override
    {
        std::string cache = GetCacheFolderPath();
        return cache.empty() ? GameHost::TemporaryCachePath() : cache;
    }
    void Quit() override
    {
        const EngineModuleHooks& hooks = GetEngineModuleHooks();
        if (hooks.inputSetQuitFlag)
            hooks.inputSetQuitFlag(true);
        AppLog::Info("Application quit requested");
    }
    // The engine's full-screen movie over the game, on black (the intro waits its frames as
    // after one whatever happens: the engine answers true).
    bool PlayFullScreenMovie(const std::string& path, int controlMode, int scalingMode) override
    {
        return MovraEngine::Handheld::PlayFullScreenMovie(
            tressel::NewString(path.c_str()), MovraEngine::Color(0.0f, 0.0f, 0.0f, 1.0f),
            static_cast<MovraEngine::FullScreenMovieControlMode>(controlMode),
            static_cast<MovraEngine::FullScreenMovieScalingMode>(scalingMode));
    }
    // The skin's label style at the given font size, in white over a dark drop shadow, so that
    // it reads over a light sky as well as over a dark scene.
    void Label(const GuiRect& rect, const std::string& text, int fontSize) override
    {
        MovraEngine::GUISkin* skin = MovraEngine::GUI::get_skin();
        if (skin == nullptr)
            tressel::RaiseNullReferenceEmpty();
        MovraEngine::GUIStyle* style = skin->get_label();
        style->set_fontSize(fontSize);
        tressel::String* shown = tressel::NewString(text.c_str());
        const float shadow = std::max(1.0f, static_cast<float>(fontSize) / 20.0f);
        MovraEngine::GUI::set_contentColor(MovraEngine::Color(0.0f, 0.0f, 0.0f, 0.7f));
        MovraEngine::GUI::Label(MovraEngine::Rect(rect.x + shadow, rect.y + shadow, rect.width, rect.height), shown,
                                style);
        MovraEngine::GUI::set_contentColor(MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
        MovraEngine::GUI::Label(MovraEngine::Rect(rect.x, rect.y, rect.width, rect.height), shown, style);
    }
    void DestroyGameMainObject() override
    {
        // The teardown has just closed the Lua state: the routines holding its references stop
        // now rather than when the object goes at the end of the frame, and none starts here again.
        if (MovraEngine::MovraBehaviour* host = RoutineHost())
        {
            HostRoutines(nullptr);
            host->StopAllCoroutines();
        }
        if (gameObjectId != 0)
            DestroyObjectDelayed(gameObjectId, 0.0f);
        gameObjectId = 0;
    }
    // Two full collections around the unload: the first lets go of the wrappers nothing
    // holds, so their engine objects count as unused; the second takes what the unloaded
    // objects held.
    void CollectAndUnload() override
    {
        tressel::CollectGarbage();
        AsyncOperation* operation = ResourcesImpl::UnloadUnusedAssets();
        if (operation != nullptr)
            operation->Release();
        tressel::CollectGarbage();
    }
    std::function<bool()> UnloadUnusedAssets() override
    {
        AsyncOperation* operation = ResourcesImpl::UnloadUnusedAssets();
        if (operation == nullptr)
            return [] { return true; };
        std::shared_ptr<AsyncOperation> held(operation, [](AsyncOperation* o) { o->Release(); });
        return [held] { return held->IsDone(); };
    }
    uint64_t TotalAllocatedMemory() override { return MemoryManager::GetInstance().GetTotalUsedBytes(); }
    uint64_t TotalReservedMemory() override { return MemoryManager::GetInstance().GetTotalReservedBytes(); }
    uint64_t TotalUnusedReservedMemory() override
    {
        return MemoryManager::GetInstance().GetTotalUnusedReservedBytes();
    }
    void ReloadFirstScene() override
    {
        AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("", 0, false, false);
        if (operation == nullptr)
            AppLog::Error("Restart: the first scene cannot be loaded again");
        else
            operation->Release();
    }
    bool ShowSplash() override
    {
        DestroySplash();
        MovraEngine::Object* loaded = MovraEngine::Resources::Load(tressel::NewString(kSplashResource));
        if (loaded == nullptr || tressel::ObjectClass(loaded) != tressel::ClassOf<MovraEngine::GameObject>())
            return false;
        MovraEngine::GameObject* instance = XUI::XUITools::InstantiateChild(XUI::UICameraRig::get_Camera(), loaded);
        if (!MovraEngine::Object::IsAlive(instance))
            return false;
        splashObject = Hold(instance);
        MovraEngine::Transform* child = instance->get_transform()->Find(tressel::NewString(kSplashProgressChild));
        if (MovraEngine::Object::IsAlive(child))
        {
            MovraEngine::GameObject* progress = child->get_gameObject();
            progress->SetActive(false);
            progressObject = Hold(progress);
        }
        return true;
    }
    bool TakeSplashProgressLabel(std::string& text) override
    {
        auto* progress = static_cast<MovraEngine::GameObject*>(Target(progressObject));
        if (!MovraEngine::Object::IsAlive(progress))
            return false;
        progress->SetActive(true);
        XUI::UILabel* label = progress->GetComponentInChildren<XUI::UILabel>();
        if (!MovraEngine::Object::IsAlive(label))
            return false;
        Release(progressLabel);
        progressLabel = Hold(label);
        text = Text(label->get_text());
        return true;
    }
    bool SplashProgressLabelAlive() override { return MovraEngine::Object::IsAlive(Label()); }
    void SetSplashProgressText(const std::string& text) override
    {
        if (XUI::UILabel* label = Label(); MovraEngine::Object::IsAlive(label))
            label->set_text(tressel::NewString(text.c_str()));
    }
    void DestroySplash() override
    {
        auto* splash = static_cast<MovraEngine::Object*>(Target(splashObject));
        if (MovraEngine::Object::IsAlive(splash))
            MovraEngine::Object::Destroy(splash);
        Release(splashObject);
        Release(progressObject);
        Release(progressLabel);
    }

    int32_t gameObjectId = 0;

private:
    static tressel::GCHandle Hold(tressel::Object* object) { return tressel::NewGCHandle(object); }
    static tressel::Object* Target(tressel::GCHandle handle) { return handle != 0 ? tressel::GCHandleTarget(handle) : nullptr; }
    static void Release(tressel::GCHandle& handle)
    {
        if (handle != 0)
            tressel::FreeGCHandle(handle);
        handle = 0;
    }
    XUI::UILabel* Label() { return static_cast<XUI::UILabel*>(Target(progressLabel)); }
    static std::string Text(tressel::String* value) { return value != nullptr ? tressel::StringToUtf8(value) : std::string(); }

    // The splash's objects, held while the host refers to them.
    tressel::GCHandle splashObject = 0;
    tressel::GCHandle progressObject = 0;
    tressel::GCHandle progressLabel = 0;
};

std::shared_ptr<EngineGameHost>& Host()
{
    static std::shared_ptr<EngineGameHost> host = std::make_shared<EngineGameHost>();
    return host;
}

std::string Text(tressel::String* value) { return value != nullptr ? tressel::StringToUtf8(value) : std::string(); }

void LogFailure(const char* where)
{
    try
    {
        throw;
    }
    catch (const tressel::ManagedException& e)
    {
        AppLog::Exception(std::string(where) + ": " + ManagedMessage(e));
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(std::string(where) + ": " + e.what());
    }
}

struct GameMainBehaviour;

// The intro coroutine: each MoveNext is one step of GameMain's routine.
struct GameMainRoutine : tressel::Object
{
    GameMainBehaviour* owner;
    tressel::Object* current;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset() {}
};

struct GameMainBehaviour : MovraEngine::MovraBehaviour
{
    // Scene values.
    tressel::String* entryText1;
    tressel::String* entryText2;
    tressel::String* entryText3;
    int32_t entryNumber;
    tressel::String* dataRoot;
    tressel::String* secondaryRoot;
    bool logForwarding;
    bool diagnosticsMode;
    tressel::String* centerMessage;
    // The game's start object; owned here, deleted with the behaviour.
    GameMain* core;

    ::GameObject* NativeGameObject()
    {
        ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        return self != nullptr ? self->GetGameObject() : nullptr;
    }

    void Start()
    {
        HostRoutines(this);
        core = new GameMain();
        core->entryText1 = Text(entryText1);
        core->entryText2 = Text(entryText2);
        core->entryText3 = Text(entryText3);
        core->entryNumber = entryNumber;
        core->dataRoot = Text(dataRoot);
        core->secondaryRoot = Text(secondaryRoot);
        core->logForwarding = logForwarding;
        core->diagnosticsMode = diagnosticsMode;
        core->centerMessage = Text(centerMessage);
        ::GameObject* gameObject = NativeGameObject();
        Host()->gameObjectId = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
        // The timer report names its sets by their owner's managed game object.
        core->RegisterTimerOwners(gameObject != nullptr ? GetScriptingWrapper(gameObject) : nullptr);
        core->keepAcrossLoads = [gameObject] {
            if (gameObject != nullptr)
                ObjectImpl::DontDestroyOnLoad(gameObject);
        };
        try
        {
            core->Start();
        }
        catch (...)
        {
            LogFailure("GameMain.Start");
            return;
        }
        GameMainRoutine* routine =
            static_cast<GameMainRoutine*>(tressel::NewObject(tressel::ClassOf<GameMainRoutine>()));
        routine->owner = this;
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
    }
    void Update()
    {
        if (core != nullptr)
            core->Update();
    }
    void LateUpdate()
    {
        if (core != nullptr)
            core->LateUpdate();
    }
    void OnGUI()
    {
        if (core != nullptr)
            core->OnGUI();
    }
    void OnApplicationPause(bool pause)
    {
        if (core != nullptr)
            core->OnApplicationPause(pause);
    }
    void OnDestroy()
    {
        if (RoutineHost() == this)
            HostRoutines(nullptr);
        delete core;
        core = nullptr;
    }
};

bool GameMainRoutine::MoveNext()
{
    if (owner == nullptr || owner->core == nullptr)
        return false;
    switch (owner->core->StepRoutine())
    {
    case GameMain::Yield::NextFrame: current = nullptr; return true;
    case GameMain::Yield::EndOfFrame:
        current = tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForEndOfFrame>());
        return true;
    case GameMain::Yield::Done:
    default: current = nullptr; return false;
    }
}

tressel::ClassDef<GameMainBehaviour, MovraEngine::MovraBehaviour> s_GameMain(
    kGameImage, "Game", "GameMain", [](tressel::ClassBuilder<GameMainBehaviour>& c) {
        c.Field("entryText1", &GameMainBehaviour::entryText1);
        c.Field("entryText2", &GameMainBehaviour::entryText2);
        c.Field("entryText3", &GameMainBehaviour::entryText3);
        c.Field("entryNumber", &GameMainBehaviour::entryNumber);
        c.Field("dataRoot", &GameMainBehaviour::dataRoot);
        c.Field("secondaryRoot", &GameMainBehaviour::secondaryRoot);
        c.Field("logForwarding", &GameMainBehaviour::logForwarding);
        c.Field("diagnosticsMode", &GameMainBehaviour::diagnosticsMode);
        c.Field("centerMessage", &GameMainBehaviour::centerMessage);
        c.Method<&GameMainBehaviour::Start>("Start");
        c.Method<&GameMainBehaviour::Update>("Update");
        c.Method<&GameMainBehaviour::LateUpdate>("LateUpdate");
        c.Method<&GameMainBehaviour::OnGUI>("OnGUI");
        c.Method<&GameMainBehaviour::OnApplicationPause>("OnApplicationPause");
        c.Method<&GameMainBehaviour::OnDestroy>("OnDestroy");
    });
tressel::ClassDef<GameMainRoutine> s_GameMainRoutine(kGameImage, "Game", "GameMainRoutine",
                                                     [](tressel::ClassBuilder<GameMainRoutine>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Field("owner", &GameMainRoutine::owner, tressel::kFieldPrivate);
    c.Field("current", &GameMainRoutine::current, tressel::kFieldPrivate);
    c.Virtual<&GameMainRoutine::MoveNext>("MoveNext");
    c.Virtual<&GameMainRoutine::get_Current>("get_Current");
    c.Virtual<&GameMainRoutine::Reset>("Reset");
});
} // namespace
} // namespace Game

namespace
{
// The UI glue's start-up; the rig's camera then draws the game's UI over the level: after the
// scene cameras, clearing depth only.
void StartGameUI(lua_State* L)
{
    try
    {
        XUI::StartUIGlue(L);
        XUI::UICameraRig::DrawOverScene();
    }
    catch (...)
    {
        Game::LogFailure("UI start-up");
    }
}

// The timer report's owner: a managed game object (or a component, named by its game object)
// by its hierarchy path; false once it has been destroyed. A stand-in owner of the systems'
// own tests is named through the scene objects' access.
bool DescribeTimerOwner(const void* owner, std::string& path)
{
    auto* object = static_cast<tressel::Object*>(const_cast<void*>(owner));
    MovraEngine::GameObject* go = nullptr;
    if (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::GameObject>()))
        go = static_cast<MovraEngine::GameObject*>(object);
    else if (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Component>()))
    {
        auto* component = static_cast<MovraEngine::Component*>(object);
        if (!MovraEngine::Object::op_Implicit(component))
            return false;
        go = component->get_gameObject();
    }
    else
    {
        const Game::SceneObjects::Access& scene = Game::SceneObjects::Get();
        if (scene.isAlive != nullptr && !scene.isAlive(object))
            return false;
        path = scene.getName != nullptr ? scene.getName(object) : std::string();
        return true;
    }
    if (go == nullptr || !MovraEngine::Object::op_Implicit(go))
        return false;
    path = XUI::XUITools::HierarchyPath(go);
    return true;
}

bool ToVersion(const Game::PatchVersion& version, int32_t out[3])
{
    out[0] = version.major, out[1] = version.minor, out[2] = version.build;
    return true;
}

// The game library's version and preview members answer from the native patcher.
Game::GameLibHooks::PatcherServices PatcherLuaServices()
{
    Game::GameLibHooks::PatcherServices services;
    services.currentVersion = [](int32_t out[3]) { return ToVersion(Game::PatcherBridge::GetCurrentVersion(), out); };
    services.localVersion = [](int32_t out[3]) { return ToVersion(Game::PatcherBridge::ReadLocalVersion(), out); };
    services.localPreviewText = [] { return Game::PatcherBridge::GetLocalPreviewText(); };
    services.serverPreviewText = [] { return Game::PatcherBridge::GetServerPreviewText(); };
    return services;
}
} // namespace

void RegisterGameMainBehaviour()
{
    // The game library's members and the asset loader behind them, before GameMain starts.
    Game::RegisterGameLibMembers();
    // The members over engine objects and the game's components, and the engine classes.
    Game::RegisterEngineGameLibMembers();
    Game::RegisterServiceLuaBindings();
    Game::RegisterMarkupEngineLuaBindings();
    XUI::RegisterUIGlueLuaBindings();
    Game::GameMain::onUIStartup = &StartGameUI;
    // The HUD texts' Lua bindings, and the rich-text engine drawn through the UI kit.
    XUI::RegisterHudLuaBindings();
    XUI::RegisterRichTextKit();
    XUI::XUIHTMLEntry::Setup();
    Game::Assets::RegisterEngineAssetLoader();
    Game::GameLibHooks::SetAssetServices(Game::Assets::GameLibAssetServices());
    Game::GameLibHooks::SetObjectCacheServices(Game::Assets::GameLibObjectCacheServices());
    Game::GameLibHooks::SetPatcherServices(PatcherLuaServices());
    Game::GameLibHooks::SetUsedHeapSource([] { return static_cast<double>(MovraEngine::Profiler::get_usedHeapSize()); });
    // The decoder asks the decoding session's manager about every header, from the first session on.
    Game::QNET::InstallSessionHooks();
    Game::FrameServices::InstallSessionServices();
    // The native task system reads the server time and the time-zone bias and notifies the
    // server through the game from the start, before any task call.
    Game::TaskBridge::RegisterCallbacks();
    // The start-up creates the patcher bridge: the native patcher's host callbacks and the
    // content packs' installs reach it from then on.
    Game::PatcherBridge::get_Instance();
    // Object timers run on the engine's game time, as GameMain's own timer sets do.
    Game::ObjectAgent::SetTimeSource([] { return Game::GameHost::Get().Time(); });
    Game::TimerSet::SetOwnerDescriber(&DescribeTimerOwner);
    // What the profiler's counters show: GameMain's two timer sets, the Lua object store
    // and the object cache.
    Game::ProfilerHooks::SetCountSources(
        [] { return Game::GameMain::instance ? Game::GameMain::instance->GetFrameTimerCount() : 0; },
        [] { return Game::GameMain::instance ? Game::GameMain::instance->GetLateTimerCount() : 0; },
        [] { return Game::LuaMarshal::StoredObjectCount(); },
        [] { return Game::Assets::ObjectCache::get_Instance().get_Count(); });
    Game::GameHost::Set(Game::Host());
    // The hidden root the object cache keeps its spare objects under, made at the end of the frame
    // services' start-up (before the start chunk, so before any script can cache one).
    Game::FrameServices::get_Instance().createObjectCacheRoot = &Game::Assets::CreateObjectCacheRoot;
    // The winning screen sleep request sets the engine's screen timeout.
    Game::ScreenSleep::SetHandler([](int32_t timeout) { MovraEngine::Screen::set_sleepTimeout(timeout); });
    // The boot flow's preparation: the start-up sequence, or nothing with skip_patch.
    if (Game::PreparationObject::get_Instance() == nullptr)
    {
        Game::Boot::InstallPlayerBoot();
        Game::Boot::InstallDrawnLoadingView();
    }
}
