#pragma once
// The boot flow: from the first scene to the scripts. It shows the loading view, connects to
// the login server, reads the server list and compares versions, runs the update the chosen
// entry asks for and drives the resource patcher, then hands over. Main thread only.
// Everything it needs from the engine, the network client and the patcher goes through
// BootHost, so the stages run the same against the player and against a test's stand-ins.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/boot/flow/BootRoutine.h"
#include "game/systems/downloads/ClientUpdater.h"
#include "game/ui-toolkit/ValueHolders.h"

namespace Game::Boot
{
using XUI::GenericHolder;
using Game::BootFlow::LocalVersionInfo;
using Game::BootFlow::ServerEntry;

struct AppVersion
{
    int32_t major = -1, minor = 0, build = 0;
    // Exactly three dotted integers, else (-1, 0, 0).
    static AppVersion Parse(const std::string& text);
    bool operator==(const AppVersion&) const = default;
};

struct NoticeInfo
{
    bool shown = false;
    std::string text;
};

// The forms the notice and the local version take in calls into native code: a flag as a
// 32-bit value (any non-zero value reads back as true) and each text as a zero-terminated
// 8-bit string the form owns until its clean-up frees it and clears the pointer.
struct NoticeInfoNative
{
    int32_t shown = 0;
    char* text = nullptr;
};
struct LocalVersionInfoNative
{
    int32_t version = 0;
    char* versionText = nullptr;
    char* versionText2 = nullptr;
};
NoticeInfoNative ToNative(const NoticeInfo& notice);
NoticeInfo FromNative(const NoticeInfoNative& native);
void CleanUp(NoticeInfoNative& native);
LocalVersionInfoNative ToNative(const LocalVersionInfo& local);
LocalVersionInfo FromNative(const LocalVersionInfoNative& native);
void CleanUp(LocalVersionInfoNative& native);

enum class StepResult : int32_t
{
    None = 0,
    Ok = 1,
    Skipped = 2,
    Failed = 3,
};

// The loading view's parts. Each part keeps what was last set; the player's view mirrors
// it into the prefab's widgets through the sink.
struct ViewText
{
    std::string text;
    std::function<void(const std::string&)> sink;
    void Set(const std::string& value)
    {
        text = value;
        if (sink)
            sink(value);
    }
};
struct ViewObject
{
    bool active = false;
    std::function<void(bool)> sink;
    void SetActive(bool value)
    {
        active = value;
        if (sink)
            sink(value);
    }
};
struct ViewBar
{
    float value = 0.0f;
    std::function<void(float)> sink;
    // The bar clamps to 0..1.
    void Set(float v)
    {
        value = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        if (sink)
            sink(value);
    }
};
struct LoadingView
{
    ViewBar progressBar;
    ViewObject idlePanel;
    ViewText localVersionLabel, serverVersionLabel;
    ViewObject patchingPanel;
    ViewText currentVersionLabel, newVersionLabel;
    ViewText statusLabel, sizeLabel;
    // The view's own game object.
    ViewObject self;
    // The spawner's handle of the view's object (0: none).
    int32_t objectId = 0;
};
using ViewRef = std::shared_ptr<LoadingView>;

// The patcher bridge as the patch run reads it.
class PatcherPort
{
public:
    struct Settings
    {
        AppVersion resourceVersion, clientVersion;
        bool flagA = false;
        std::string texts[11];
        bool flagB = false;
    };
    typedef std::function<void(const std::exception_ptr&)> Handler;
    virtual ~PatcherPort() = default;
    virtual void Configure(const Settings& settings, const std::string& packagedFolder) = 0;
    // step 1, 2 or 3; the worker's errors go to the handler.
    virtual void StartStep(int step, Handler handler) = 0;
    virtual bool IsBusy() = 0;
    virtual int32_t Result() = 0;
    virtual double Progress() = 0;
    virtual std::string StatusText() = 0;
    virtual std::string ErrorText() = 0;
    virtual std::string CurrentVersionText() = 0;
    virtual std::string NewVersionText() = 0;
    virtual int64_t DownloadSize() = 0;
    virtual int32_t NativeState() = 0;
};

// A web download's shared state: written by the completion handler, polled each frame.
struct DownloadState
{
    std::string error;
    bool failed = false;
    bool cancelled = false;
    std::vector<uint8_t> data;
    std::atomic<bool> done{false};
};

class BootHost
{
public:
    virtual ~BootHost() = default;
    // Unscaled seconds: the time-outs' clock.
    virtual double Now() = 0;
    virtual void Log(const std::string& text);
    virtual void LogWarning(const std::string& text);
    virtual void LogException(const std::string& text);
    virtual void Analytics(const std::string& code, const std::string* ext1, const std::string* ext2);

    // The network client (its kept 7101 protocol carries the list).
    virtual int32_t StartConnect(const std::string& host, int32_t port) = 0;
    virtual bool IsConnected() = 0;
    virtual bool AbortConnect(int32_t operation) = 0;
    virtual std::optional<std::string> TakeServerListText() = 0;
    // The list text the patch run hands to the patcher: what the client's connection still
    // holds when the patch starts (none once that connection has closed).
    virtual std::optional<std::string> ConnectionListText() { return TakeServerListText(); }
    // Starts a download on a thread of the web client; the handler fills `state` and sets done.
    virtual void StartDownload(const std::string& url, int32_t timeoutMs, std::shared_ptr<DownloadState> state) = 0;

    virtual int32_t Platform() { return 8; }
    virtual std::string OperatingSystem() { return "Linux"; }
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void Quit() {}

    // The message box of the three styles (0 none, 1 single, 2 double); the holder gets the code.
    virtual std::unique_ptr<Routine> MessageBox(const std::string& text, int32_t style,
                                                std::shared_ptr<GenericHolder<int32_t>> answer) = 0;
    virtual std::unique_ptr<Routine> ConfirmDialog(const std::string& title, const std::string& message,
                                                   std::shared_ptr<GenericHolder<bool>> answer) = 0;
    virtual std::unique_ptr<Routine> ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>> answer) = 0;
    // The activity monitor's prompt-enabled flag.
    virtual bool PromptEnabled() { return true; }
    // The activity monitor's timing test: fewer than 4 seconds since its second time stamp,
    // else more than 4 seconds since its first.
    virtual bool PromptDue() { return false; }

    // The prefab spawner.
    virtual ViewRef SpawnLoadingView() = 0;
    virtual void SpawnNotice(const std::string& text) = 0;
    virtual void Despawn(LoadingView& view) = 0;
    virtual void DespawnAll() = 0;
    // Unloads the assets nothing references (once everything is despawned).
    virtual void UnloadUnusedAssets() = 0;

    // The game main behaviour.
    virtual bool LightStart() { return false; }
    virtual bool CheckOnly() = 0;
    virtual std::string DataFolder() = 0;
    virtual std::string StreamingFolder() = 0;

    virtual PatcherPort& Patcher() = 0;
    virtual ClientUpdater& Updater() { return ClientUpdater::Instance(); }
    // The content pack manager's lock (taken and released before step 1).
    virtual void PassPackLock() {}
    virtual std::string PackFilePath() { return std::string(); }
    // The patcher's ini text resource; nothing when missing.
    virtual std::optional<std::string> IniText() { return std::nullopt; }
};

// The installed host (the player's or a test's).
BootHost& Host();
void SetHost(BootHost* host);

// The texts the boot flow shows before any script runs.
class GameText
{
public:
    static GameText& Instance();
    // The table read from the text file; an empty table when it is missing or broken.
    void LoadFrom(const std::optional<std::string>& xml);
    std::string GetText(const std::string& key) const { return table->Lookup(key); }
    std::shared_ptr<const StringTable> Table() const { return table; }
    AppVersion appVersion;
    void SetUpdateAnswer(bool answer) { updateAnswer = answer; }
    bool NeedsUpdatePrompt(bool& answer) const;
    // The activity monitor's timing test, as the host answers it.
    static bool IsPromptDue();
    std::optional<bool> updateAnswer;
    // The update question asked once; `result` gets whether the player said yes.
    std::unique_ptr<BootRoutine> AskUpdateOnce(std::shared_ptr<GenericHolder<bool>> result);
    void ResetForTests();

    static constexpr const char* kFileName = "boot_texts.xml";

private:
    GameText();
    std::shared_ptr<const StringTable> table;
};

// The fixed texts of the flow: keys of the text table, log lines, names.
namespace Keys
{
inline constexpr const char* kConnecting = "boot_connecting";
inline constexpr const char* kNetworkHint = "boot_network_hint";
inline constexpr const char* kNetworkHintNew = "boot_network_hint_settings";
inline constexpr const char* kListError = "boot_list_error";
inline constexpr const char* kUpdateOffer = "boot_update_offer";
inline constexpr const char* kUpdateFailed = "boot_update_failed";
inline constexpr const char* kUpdateRequired = "boot_update_required";
inline constexpr const char* kReturnToMain = "boot_return_main";
inline constexpr const char* kUpdateQuestion = "boot_update_question";
inline constexpr const char* kGeneralFailure = "boot_failure";
inline constexpr const char* kDeclined = "boot_update_declined";
inline constexpr const char* kPreparing = "boot_preparing";
inline constexpr const char* kFinished = "boot_update_finished";
inline constexpr const char* kFailureFormat = "boot_update_failure_format";
inline constexpr const char* kProgress = "boot_update_progress";
inline constexpr const char* kItemProgress = "boot_update_item_progress";
inline constexpr const char* kOpenPage = "boot_open_page";
inline constexpr const char* kNotSupportedStatus = "boot_not_supported_status";
inline constexpr const char* kNotSupported = "boot_not_supported";
inline constexpr const char* kNoStorage = "boot_no_storage";
} // namespace Keys

namespace Names
{
// Client configuration: the server section and its attributes, the switch section's attribute.
inline constexpr const char* kServerTag = "login";
inline constexpr const char* kHost = "host";
inline constexpr const char* kPort = "port";
inline constexpr const char* kAlternateHost = "alt_host";
inline constexpr const char* kAlternatePort = "alt_port";
inline constexpr const char* kStayOffline = "offline";
// The list source section.
inline constexpr const char* kListTag = "serverlist";
inline constexpr const char* kSupportedListType = "http";
// The server list.
inline constexpr const char* kAlternateNode = "alternate";
inline constexpr const char* kNumber = "number";
inline constexpr const char* kSkip = "skip";
inline constexpr const char* kCurrentVersion = "current";
inline constexpr const char* kForce = "force";
inline constexpr const char* kNoticeTag = "notice";
inline constexpr const char* kNoticeShown = "shown";
inline constexpr const char* kNoticeText = "text";
// Step kinds.
inline constexpr const char* kKindFullClient = "client";
inline constexpr const char* kKindOpenPage = "page";
inline constexpr const char* kKindCheckedNative = "native_checked";
inline constexpr const char* kKindDirectNative = "native";
inline constexpr const char* kKindShowText = "text";
// The update folder under the data folder.
inline constexpr const char* kUpdateFolder = "update";
// The patcher: its ini text, the client configuration's five attributes, text 3's and
// text 4's names, the packaged folder and the version file.
inline constexpr const char* kIniResource = "patcher.ini";
inline constexpr const char* kPatcherAttributes[5] = {"patch_ext", "patch_name", "patch_url", "patch_list_url",
                                                      "patch_extra_url"};
inline constexpr const char* kSecondPathName = "preview";
inline constexpr const char* kLooseSuffix = "/loose";
inline constexpr const char* kPackagedFolder = "packages";
inline constexpr const char* kClientVersionFile = "client_version.xml";
inline constexpr const char* kClientVersionAttribute = "version";
} // namespace Names

// The boot statics and stages.
struct State
{
    int32_t listNumber = 0;
    std::string serverHost;
    int32_t serverPort = 0;
    bool skipUpdate = false, forceUpdate = false;
    std::optional<ServerEntry> primaryEntry, alternateEntry;
    std::optional<std::string> entryText;
};
State& Statics();
void ResetForTests();

bool IsBuildCurrent();
bool NeedsUpdateCheck();
// The update flag: set while the build is current, else as the flag file says.
bool UpdateFlagSet();
std::string GetEntryText();
std::string GetNetworkHintText();
std::string GetUpdateFolder();
// The list source address with a fresh random number (joined with "?" or "&").
std::string AddCacheBuster(const std::string& url, uint32_t number);

std::unique_ptr<BootRoutine> StartupSequence();
std::unique_ptr<BootRoutine> ConnectPrimary(ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result);
std::unique_ptr<BootRoutine> ConnectAlternate();
std::unique_ptr<BootRoutine> CheckServerList(LocalVersionInfo local, std::shared_ptr<GenericHolder<NoticeInfo>> notice,
                                             std::shared_ptr<GenericHolder<std::optional<ServerEntry>>> entryOut);
std::unique_ptr<BootRoutine> CheckServerListOnly(std::shared_ptr<GenericHolder<NoticeInfo>> notice);
std::unique_ptr<BootRoutine> CheckVersion(ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result,
                                          std::shared_ptr<GenericHolder<NoticeInfo>> notice);
std::unique_ptr<BootRoutine> FetchEntryText();
std::unique_ptr<BootRoutine> FetchServerListText(std::shared_ptr<GenericHolder<bool, std::string>> result);
std::unique_ptr<BootRoutine> DownloadText(std::string url, std::shared_ptr<GenericHolder<bool, std::string>> result);
std::unique_ptr<BootRoutine> BlockingNotice(ViewRef view, bool shown, std::string text);
std::unique_ptr<BootRoutine> PatchRun(ViewRef view, bool checkOnly, std::shared_ptr<GenericHolder<bool>> done);
std::unique_ptr<BootRoutine> PatchStepMonitor(ViewRef view, std::function<void()> action,
                                              std::shared_ptr<GenericHolder<bool>> done);
std::unique_ptr<BootRoutine> UpdateStepRunner(ServerEntry entry, ViewRef view,
                                              std::shared_ptr<GenericHolder<StepResult>> result);
std::unique_ptr<BootRoutine> FullClientDownload(std::shared_ptr<GenericHolder<StepResult>> result, ViewRef view,
                                                ServerEntry entry);
// The packaged client version file: (0, 0, 1) when it is malformed.
AppVersion ReadClientVersion();

// The version folder shared with GameMain's getter, and the small members beside it.
namespace UpdateFlowUtility
{
// The same text object on every call.
const std::string& VersionFolder();
inline void* EmptyResult() { return nullptr; }

// The update screen's progress coroutine: once a frame while the patcher works, the versions,
// the progress, the status and the transferred and total sizes.
class PatchProgressRoutine : public BootRoutine
{
public:
    PatchProgressRoutine() = default;
    explicit PatchProgressRoutine(ViewRef view) : m_View(std::move(view)) {}

protected:
    bool Step() override;
    std::unique_ptr<BootRoutine> Clone() const override { return std::make_unique<PatchProgressRoutine>(m_View); }

private:
    ViewRef m_View;
};
} // namespace UpdateFlowUtility
} // namespace Game::Boot
