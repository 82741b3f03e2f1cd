// The game's seams: Lua layer, game systems, UI toolkit and widgets, network, and the maker's
// engine and SDK.
#include "Classes/seams/PlayerSeams.h"

#include <typeinfo>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/SleepRequests.h"
#include "game/app/sound/SoundManager.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/boot/flow/NativeUpdateBridge.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/downloads/PackManager.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/NameplateFollower.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/entities/TimerSet.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/frame/OrbitCamera.h"
#include "game/systems/input/TouchTracker.h"
#include "game/ui-glue/MeshCellTimeEffect.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "game/ui-widgets/text/UILocalize.h"

namespace
{
// Names as the seam scan finds their keys: accessors unqualified, static slots by class.
using namespace Game;
using XUI::ActiveAnimation;
using XUI::ActiveStateLink;
using XUI::MeshCellTimeEffect;
using XUI::TextSymbol;
using XUI::TriggerInput;
using XUI::UICamera;
using XUI::UIKeyNavigation;
using XUI::UILocalize;
using XUI::UIRoot;
using XUI::UIWorldFollower;
using XUI::XUIHTML;
using XUI::XUIText;
using PatcherSpace::Patcher;

// Names the installer for rows such as GameHost::Set, GameMain::onUIStartup and the asset, object
// cache and patcher service tables. The text is only stored and printed, so the compiler doesn't
// check it against the function it names: if RegisterGameMainBehaviour moves or is renamed, edit
// it here by hand. The constants below that add a part in brackets repeat the same path and must
// change with it.
constexpr const char* kBehaviour = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour";
// Covers the two LuaProfiler sources for enabled state and frame. The LuaProfiler hook rows
// (callUpdate, callLateUpdate, notifyRunning) name the same function but add
// "(ProfilerHooks::Install)", so they spell their text out instead of using this constant. A
// change to the path has to be made in those three rows as well, or the listing will name two
// different places for one start-up step.
constexpr const char* kGameMainStart = "game/app/GameMain.cpp: GameMain::Start";
// Shared by ActiveAnimation::refreshPanels and the TriggerInput slots, apart from
// TriggerInput::buttonOf, which is credited to the glue interaction classes. One run can therefore
// list part of TriggerInput as set and the rest as open if only one of the two registrations has
// happened. When adding a TriggerInput slot, pick the constant by who assigns it, not by the class
// it sits in.
constexpr const char* kWidgetClasses = "game/ui-widgets/panels/WidgetClasses.cpp: RegisterWidgetClasses";
// Joins three slots of unrelated classes: GameMain::onGlobalFlag, TriggerInput::buttonOf and
// UIKeyNavigation::isDisabledButton. Since the table is sorted by slot name, these rows end up far
// apart in the listing, and the shared installer text is what ties them together. If the three
// read "open" at once, this one registration is the first place to look.
constexpr const char* kGlueInteraction = "game/ui-glue/interaction/InteractionClasses.cpp: RegisterGlueInteractionClasses";
// Used for the gesture, movement and orbit camera worlds and for GroundProbe's casters and layer
// mask lookup. The movement world is only partly filled from here: its send and serverSeconds
// fields have defaults of their own and are listed through MOVRA_SEAM_DEFAULT, so they read as set
// even while frameCount, joystick, obstacle, time and viewAxes are still open.
constexpr const char* kEntityWorlds = "game/lua/members/engine/GameLibEntityWorld.cpp: InstallWorlds";
// Stands for the whole group of GetLuaRoutineServices() rows, from assetList to serverAddress.
// Each field is probed on its own, so if the installer leaves out one function, only that field
// shows "open" and its neighbours still show this text. A field added to that services table stays
// out of the listing until it gets a row of its own below.
constexpr const char* kWebMembers = "game/lua/members/engine/GameLibWeb.cpp: GameLibEngineMembers::InstallWebMembers";
// Credits the draw call pool trimmer and the lightmap sink, two single functions held by
// GameLibHooks. Their rows ask a Has... test instead of reading the slot, because a row needs only
// a yes or no. Other GameLibHooks rows name the behaviour registration, so sharing the
// GameLibHooks class doesn't mean sharing an installer.
constexpr const char* kEngineMembers = "game/lua/members/engine/GameLibObjects.cpp: RegisterEngineGameLibMembers";
// Adds the inner call in brackets because RegisterGameMainBehaviour alone would not tell a reader
// which step fills the network session's services. It covers describeDevice, engineTime,
// gameClockMilliseconds and sendHoldOff. The tickCount field of the same table is listed as a
// default, under a name written by hand in the same "SetGameServices(NetSession).field" form so
// that it sorts next to the others.
constexpr const char* kFrameStartup = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (FrameServices::InstallSessionServices)";
// Used for the fields of XUIText::fontAccess, such as glyphTable, matchSymbol and uvRect. The
// TextSymbol::findSprite row holds the same words as a literal, so a change to this text must be
// repeated there. The part in brackets names the inner step, while the part before it names the
// function that runs the step.
constexpr const char* kFontAccess = "game/ui-widgets/text/UIFont.cpp: detail::LinkUIFont (InstallFontAccess)";
// Has the same file as kEntityWorlds but another function, so the two must not be merged: the
// listing would then send a reader to the wrong step. It covers the SceneObjects::Installed()
// fields and EntityController::SetParentOf. If these rows are open while the entity worlds are
// set, InstallSceneObjects is the step to check, and not the file as a whole.
constexpr const char* kSceneObjects = "game/lua/members/engine/GameLibEntityWorld.cpp: InstallSceneObjects";
// Covers the NameplateFollower::Ui() table, from clear to worldToViewport.
// EntityController::SetNameplateShow is a separate slot: its row gives the entity's
// NameplateFollower as its default and always reads as set. A filled-in SetNameplateShow row
// therefore says nothing about whether this table has been installed; only the Ui() rows answer
// that.
constexpr const char* kNameplates = "game/lua/members/engine/GameLibNameplates.cpp: GameLibEngineMembers::InstallNameplateUi";
// Credits three reader slots: the channel and installation id readers of DeviceInfo, and the
// reader of GameTextFiles. Their rows call HasChannelReader, HasInstallationIdReader and
// HasReader, which ask whether a reader is there and not what it returns. A row that reads as set
// therefore proves that a function is installed, but not that it yields a channel, an id or a
// text.
constexpr const char* kGameLibMembers = "game/lua/members/GameLibSupport.cpp: RegisterGameLibMembers";
// Names PatcherBridge::get_Instance because the callbacks are credited to the moment the bridge
// instance is obtained, not to a separate install call. It covers the
// Patcher::Instance().callbacks fields and PackManager::SetInstallStarter. The fields slot3 and
// slot6 are listed under the names they carry in the table, since MOVRA_SEAM_FIELD builds the row
// name from the field's own spelling.
constexpr const char* kPatcherBridge = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (PatcherBridge::get_Instance)";
// Groups the current time, server notification and time zone bias callbacks of the task interface.
// These are free functions, so each row is named after its task_Set... function and probes the
// matching task_Get... one. Keep the two in step: a row named after one setter but probing another
// getter would compile and report the wrong slot.
constexpr const char* kTaskCallbacks = "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (TaskBridge::RegisterCallbacks)";
// Covers UICamera::hasTextInput and UILocalize::setInputDefaultText, slots that belong to other
// widgets but are filled by the input field's link step. The path names the file that does the
// filling, not the one that declares the slot, so a reader who finds either row open should start
// at LinkUIInput and not at UICamera or UILocalize.
constexpr const char* kUIInput = "game/ui-widgets/input/UIInput.cpp: detail::LinkUIInput";
} // namespace

// Appends to the vector it is given and leaves earlier entries alone, so it can run in any order
// with the other Add... functions; PlayerSeamTable sorts the result. The using lines above matter
// for the output too: MOVRA_SEAM_FIELD turns its table argument into text as written, so
// GetMoveWorld() with field time gives "GetMoveWorld().time", while a qualified
// Game::GetMoveWorld() would change the listed name. The name given to MOVRA_SEAM_SETTER_FIELD
// must be a string literal, because the field name is joined to it at compile time.
void AddGameSeams(std::vector<PlayerSeam>& seams)
{
    // Nothing is probed while this list is built: each row stores a lambda without captures, which
    // reads its slot when isSet is called. MOVRA_SEAM_DEFAULT rows always answer true and so never
    // print "open". Some rows with a "default:" text, such as ActiveStateLink::frameNumber, use
    // MOVRA_SEAM instead, so they do print "open" if the slot is empty. GameHost::Set has no slot
    // to test; it compares the type of the current host with plain GameHost and counts as set once
    // they differ. Give each new row a unique name, since the sort goes by name alone.
    seams.insert(seams.end(), {
        MOVRA_SEAM("ActiveAnimation::refreshPanels", kWidgetClasses, ActiveAnimation::refreshPanels),
        MOVRA_SEAM("ActiveStateLink::frameNumber", "default: the engine's frame count", ActiveStateLink::frameNumber),
        MOVRA_SEAM("BiLogNative::UseNativeLog", "Classes/main.cpp: main", BiLogNative::UsesNativeLog()),
        MOVRA_SEAM("DeviceInfo::SetChannelReader", kGameLibMembers, DeviceInfo::HasChannelReader()),
        MOVRA_SEAM("DeviceInfo::SetInstallationIdReader", kGameLibMembers, DeviceInfo::HasInstallationIdReader()),
        MOVRA_SEAM_DEFAULT("EffectPool::SetPrefabSource", "default: the game's asset loader"),
        MOVRA_SEAM_DEFAULT("EntityController::SetNameplateShow", "default: the entity's NameplateFollower"),
        MOVRA_SEAM("EntityController::SetParentOf", kSceneObjects, EntityController::HasParentOf()),
        MOVRA_SEAM("FrameServices::SetMeshEffectToucher", "game/ui-glue/MeshCellTimeEffect.cpp: ConnectMeshCellEffects",
                   FrameServices::get_Instance().Toucher()),
        MOVRA_SEAM("FrameServices::createObjectCacheRoot", kBehaviour, FrameServices::get_Instance().createObjectCacheRoot),
        MOVRA_SEAM_DEFAULT("FrameServices::engineTime", "default: the movement clock"),
        MOVRA_SEAM_DEFAULT("FrameServices::trailRandom", "default: the engine's random range"),
        MOVRA_SEAM("FrameServices::updateComplete", "default: UpdateState::IsComplete, the update flow's counts",
                   FrameServices::updateComplete),
        MOVRA_SEAM("Game::g_SoundDeltaTime", "default: the engine's frame delta", g_SoundDeltaTime),
        MOVRA_SEAM("Game::g_SoundFrameCount", "default: the engine's frame count", g_SoundFrameCount),
        MOVRA_SEAM("Game::g_SoundGameTime", "default: the engine's game time", g_SoundGameTime),
        MOVRA_SEAM("GameHost::Set", kBehaviour, typeid(GameHost::Get()) != typeid(GameHost)),
        MOVRA_SEAM_DEFAULT("GameLibEngineHooks::SetRoutineStarter",
                           "game/app/behaviour/GameMainBehaviour.cpp: GameMain's Start (cleared at its OnDestroy)"),
        MOVRA_SEAM_DEFAULT("GameLibEngineHooks::SetScreenSizeSource", "default: the engine's Screen"),
        MOVRA_SEAM("GameMain::onGlobalFlag", kGlueInteraction, GameMain::onGlobalFlag),
        MOVRA_SEAM("GameMain::onUIStartup", kBehaviour, GameMain::onUIStartup),
        MOVRA_SEAM("GameTextFiles::SetReader", kGameLibMembers, GameTextFiles::HasReader()),
        MOVRA_SEAM_FIELD(GetGestureWorld(), inputActivity, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), pick, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), time, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetGestureWorld(), touchHeld, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), assetList, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), closeAttempt, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), connect, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), dataRoot, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), isConnected, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), loadAsset, kWebMembers),
        MOVRA_SEAM_FIELD(GetLuaRoutineServices(), serverAddress, kWebMembers),
        MOVRA_SEAM_FIELD(GetMoveWorld(), frameCount, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), joystick, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), obstacle, kEntityWorlds),
        MOVRA_SEAM_DEFAULT("GetMoveWorld().send", "default: the game session"),
        MOVRA_SEAM_DEFAULT("GetMoveWorld().serverSeconds", "default: the frame services' game clock"),
        MOVRA_SEAM_FIELD(GetMoveWorld(), time, kEntityWorlds),
        MOVRA_SEAM_FIELD(GetMoveWorld(), viewAxes, kEntityWorlds),
        MOVRA_SEAM("GroundProbe::SetCasters", kEntityWorlds, GroundProbe::HasCasters()),
        MOVRA_SEAM("GroundProbe::SetLayerMaskOf", kEntityWorlds, GroundProbe::HasLayerMaskOf()),
        MOVRA_SEAM_DEFAULT("InputUtil::SetSource", "default: the engine's input"),
        MOVRA_SEAM_DEFAULT("Localization::SetAssetSource", "default: the engine's resources"),
        MOVRA_SEAM_DEFAULT("LogShared::SetDeviceValueSource", "default: the platform's device record and screen"),
        MOVRA_SEAM("LuaProfiler::SetEnabledSource", kGameMainStart, LuaProfiler::GetEnabledSource()),
        MOVRA_SEAM("LuaProfiler::SetFrameSource", kGameMainStart, LuaProfiler::GetFrameSource()),
        MOVRA_SEAM("MeshCellTimeEffect::gameTime", "default: the engine's game time", MeshCellTimeEffect::gameTime),
        MOVRA_SEAM("MeshCellTimeEffect::randomFactor", "default: the engine's random range 0.9 to 1.1",
                   MeshCellTimeEffect::randomFactor),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), clear, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), hasContent, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), newPlate, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), place, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), reparent, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), setActive, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), setup, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), show, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), uiViewportToWorld, kNameplates),
        MOVRA_SEAM_FIELD(NameplateFollower::Ui(), worldToViewport, kNameplates),
        MOVRA_SEAM("ObjectAgent::SetTimeSource", kBehaviour, ObjectAgent::HasTimeSource()),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), getRig, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), getTarget, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), groundRay, kEntityWorlds),
        MOVRA_SEAM_FIELD(OrbitCamera::World(), setRig, kEntityWorlds),
        MOVRA_SEAM("PackManager::SetInstallStarter", kPatcherBridge,
                   PackManager::HasInstallStarter()),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ConfirmPackReset, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ForEachFileInFolder, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, HasFreeSpace, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, NotifyResBaseSync, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, QueryDownloadPermission, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ReportStepProgress, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ReportTotalProgress, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ShowMessage, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, ShowStatusText, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StartCheckedDownload, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StartDownload, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, StoreDownloadPermission, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, slot3, kPatcherBridge),
        MOVRA_SEAM_FIELD(Patcher::Instance().callbacks, slot6, kPatcherBridge),
        MOVRA_SEAM("ProfilerHooks::SetCountSources", kBehaviour, ProfilerHooks::HasCountSources()),
        MOVRA_SEAM_DEFAULT("QNET::Clock::SetNowSource", "default: the system clock"),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getForward, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getName, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), getPosition, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), isAlive, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), newGameObject, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), setForward, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), setPosition, kSceneObjects),
        MOVRA_SEAM_FIELD(SceneObjects::Installed(), toGameObject, kSceneObjects),
        MOVRA_SEAM_DEFAULT("ScreenCapturer::SetScreenSizeSource", "default: the screen manager's size, else the active target's"),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), countMatchingAssets, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), getProfileLog, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadAsyncStatic, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadAsyncWithTarget, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadNow, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), loadNowAndUnload, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), logLoadedBundles, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), pauseRequests, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), requestsInFlight, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), resumeRequests, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), setBundleTimeBudget, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), setProfiling, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetAssetServices(GameLibHooks)", GameLibHooks::InstalledAssetServices(), toManaged, kBehaviour),
        MOVRA_SEAM("SetCheckInputHook(Protocol)", "game/app/behaviour/GameMainBehaviour.cpp: RegisterGameMainBehaviour (QNET::InstallSessionHooks)",
                   Game::QNET::Protocol::GetCheckInputHook()),
        MOVRA_SEAM_DEFAULT("SetCustomEventSink(GameLibHooks)", "default: the platform's analytics recorder"),
        MOVRA_SEAM("SetDrawCallPoolTrimmer(GameLibHooks)", kEngineMembers, GameLibHooks::HasDrawCallPoolTrimmer()),
        MOVRA_SEAM_SETTER_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), describeDevice, kFrameStartup),
        MOVRA_SEAM_SETTER_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), engineTime, kFrameStartup),
        MOVRA_SEAM_SETTER_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), gameClockMilliseconds, kFrameStartup),
        MOVRA_SEAM_SETTER_FIELD("SetGameServices(NetSession)", NetSession::GetGameServices(), sendHoldOff, kFrameStartup),
        MOVRA_SEAM_DEFAULT("SetGameServices(NetSession).tickCount", "default: the system's millisecond tick count"),
        MOVRA_SEAM("SetHandler(ScreenSleep)", kBehaviour, ScreenSleep::HasHandler()),
        MOVRA_SEAM("SetLightmapSink(GameLibHooks)", kEngineMembers, GameLibHooks::HasLightmapSink()),
        MOVRA_SEAM_DEFAULT("SetLogSink(VoiceRoomService)", "default: the application log"),
        MOVRA_SEAM_SETTER_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), callLateUpdate,
                                "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        MOVRA_SEAM_SETTER_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), callUpdate,
                                "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        MOVRA_SEAM_SETTER_FIELD("SetLuaHooks(LuaProfiler)", LuaProfiler::InstalledLuaHooks(), notifyRunning,
                                "game/app/GameMain.cpp: GameMain::Start (ProfilerHooks::Install)"),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), clear, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), count, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), isAlive, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), put, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), setCapacity, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), setExpiry, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), take, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetObjectCacheServices(GameLibHooks)", GameLibHooks::InstalledObjectCacheServices(), trim, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), currentVersion, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), localPreviewText, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), localVersion, kBehaviour),
        MOVRA_SEAM_SETTER_FIELD("SetPatcherServices(GameLibHooks)", GameLibMembers::PatcherHooks(), serverPreviewText, kBehaviour),
        MOVRA_SEAM_DEFAULT("SetProcessEnders(GameLibHooks)", "default: the process kills itself or exits"),
        MOVRA_SEAM_DEFAULT("SetQuery(DiskSpace)", "default: the native free-space query"),
        MOVRA_SEAM("SetRequestSink(NativeUpdateBridge)", "game/systems/boot/flow/BootPlayer.cpp: Boot::InstallPlayerBoot",
                   Boot::NativeUpdateBridge::GetRequestSink()),
        MOVRA_SEAM_DEFAULT("SetResolver(Connector)", "default: the system's host name resolution"),
        MOVRA_SEAM("SetScreenCapture(GameLibHooks)",
                   "game/ui-glue/services/ScreenCapturerBehaviour.cpp: ScreenCapture::InstallGameLibCapture",
                  GameLibHooks::HasScreenCapture()),
        MOVRA_SEAM("SetUsedHeapSource(GameLibHooks)", kBehaviour, GameLibHooks::HasUsedHeapSource()),
        MOVRA_SEAM_DEFAULT("SetWalkableQuery(GroundProbe)", "default: the loaded walk map"),
        MOVRA_SEAM_DEFAULT("ShakeDetector::SetEventSource", "default: the engine input's acceleration events"),
        MOVRA_SEAM_DEFAULT("TKSDK::SetDeviceFacts", "default: the system's device facts"),
        MOVRA_SEAM_DEFAULT("TKUtil_SetCrashHandler", "default: log, flush and _exit"),
        MOVRA_SEAM("TextSymbol::findSprite", "game/ui-widgets/text/UIFont.cpp: detail::LinkUIFont (InstallFontAccess)", TextSymbol::findSprite),
        MOVRA_SEAM("TimerSet::SetOwnerDescriber", kBehaviour, TimerSet::GetOwnerDescriber()),
        MOVRA_SEAM("TriggerInput::buttonOf", kGlueInteraction, TriggerInput::buttonOf),
        MOVRA_SEAM("TriggerInput::clearSelection", kWidgetClasses, TriggerInput::clearSelection),
        MOVRA_SEAM("TriggerInput::controlScheme", kWidgetClasses, TriggerInput::controlScheme),
        MOVRA_SEAM("TriggerInput::hasTouch", kWidgetClasses, TriggerInput::hasTouch),
        MOVRA_SEAM("TriggerInput::hoveredObject", kWidgetClasses, TriggerInput::hoveredObject),
        MOVRA_SEAM("TriggerInput::isPointedAt", kWidgetClasses, TriggerInput::isPointedAt),
        MOVRA_SEAM("TriggerInput::reportingToggleValue", kWidgetClasses, TriggerInput::reportingToggleValue),
        MOVRA_SEAM("TriggerInput::selectedObject", kWidgetClasses, TriggerInput::selectedObject),
        MOVRA_SEAM("TriggerInput::toggleChangeList", kWidgetClasses, TriggerInput::toggleChangeList),
        MOVRA_SEAM("TriggerInput::touchCurrent", kWidgetClasses, TriggerInput::touchCurrent),
        MOVRA_SEAM("TriggerInput::touchDragged", kWidgetClasses, TriggerInput::touchDragged),
        MOVRA_SEAM("TriggerInput::touchPressed", kWidgetClasses, TriggerInput::touchPressed),
        MOVRA_SEAM("UICamera::hasTextInput", kUIInput, UICamera::hasTextInput),
        MOVRA_SEAM_FIELD(UICamera::physics, overlapPoint, "default: the engine's 2D physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, overlapPointAll, "default: the engine's 2D physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, raycast, "default: the engine's physics"),
        MOVRA_SEAM_FIELD(UICamera::physics, raycastAll, "default: the engine's physics"),
        MOVRA_SEAM("UICamera::platformCode", "default: the engine's platform code", UICamera::platformCode),
        MOVRA_SEAM("UIKeyNavigation::isDisabledButton", kGlueInteraction, UIKeyNavigation::isDisabledButton),
        MOVRA_SEAM("UILocalize::setInputDefaultText", kUIInput, UILocalize::setInputDefaultText),
        MOVRA_SEAM("UIRoot::eventCameraType", "game/ui-widgets/events/UICamera.cpp: detail::LinkUICamera",
                   UIRoot::eventCameraType),
        MOVRA_SEAM("UIRoot::orthographicCameraType",
                   "game/ui-widgets/root/UICameraComponents.cpp: detail::LinkUICameraComponents",
                  UIRoot::orthographicCameraType),
        MOVRA_SEAM("UIWorldFollower::frameNumber", "default: the engine's frame count", UIWorldFollower::frameNumber),
        MOVRA_SEAM_DEFAULT("VariantShowcase::random", "default: the engine's random range"),
        MOVRA_SEAM_DEFAULT("VoiceRoomService::SetClock", "default: the game host's clock"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, findUpward, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, resetToPivot, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIHTML::scrollViewAccess, setContentPivot, "default: the toolkit's scroll view"),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, glyphTable, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, hasSymbols, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, matchSymbol, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, textureHeight, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, textureWidth, kFontAccess),
        MOVRA_SEAM_FIELD(XUIText::fontAccess, uvRect, kFontAccess),
        MOVRA_SEAM("af_SetLogCallback", "game/lua/native/NativeFiles.cpp: NativeLogBridge::Install", af_GetLogCallback()),
        MOVRA_SEAM("af_SetTaskLogCallback", "game/lua/native/NativeFiles.cpp: NativeLogBridge::Install",
                   af_GetTaskLogCallback()),
        MOVRA_SEAM_DEFAULT("device_SetClipboardBackend", "default: in memory headless; the desktop's with --window (Classes/main.cpp: main)"),
        MOVRA_SEAM("luahost_SetGateSDKOpener", "QuarnEngine/SDK/GateSDK/GateSDKPlayer.cpp: GateSDK_SetUpPlayer",
                   luahost_GetGateSDKOpener()),
        MOVRA_SEAM("luahost_SetLBSSDKOpener", "QuarnEngine/SDK/LBSSDK/LBSSDK.cpp: LBSSDK_SetUpPlayer", luahost_GetLBSSDKOpener()),
        MOVRA_SEAM("luahost_SetReplayKitOpener", "Classes/ScreenRecording.cpp: InstallScreenRecordingAndDictation",
                   luahost_GetReplayKitOpener()),
        MOVRA_SEAM("luahost_SetSpeechOpener", "Classes/ScreenRecording.cpp: InstallScreenRecordingAndDictation",
                   luahost_GetSpeechOpener()),
        MOVRA_SEAM("luahost_SetTKUtilOpener", "Classes/main.cpp: main", luahost_GetTKUtilOpener()),
        MOVRA_SEAM("task_SetCurTimeCallback", kTaskCallbacks, task_GetCurTimeCallback()),
        MOVRA_SEAM("task_SetNotifyServerCallback", kTaskCallbacks, task_GetNotifyServerCallback()),
        MOVRA_SEAM("task_SetTimeZoneBiasCallback", kTaskCallbacks, task_GetTimeZoneBiasCallback()),
    });
}
