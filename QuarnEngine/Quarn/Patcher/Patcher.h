#pragma once
// The patcher: keeps the resource packs at the update server's version, or installs an
// update pack lying on the device. The host drives it through the flat entries of
// PatcherApi.h and does its downloads, questions and folder walks through 14 callbacks.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "QuarnEngine/Quarn/Patcher/PackDLL.h"
#include "QuarnEngine/Quarn/Patcher/PatcherText.h"
#include "QuarnEngine/Quarn/Patcher/VersionMan.h"
#include "QuarnEngine/Quarn/Patcher/WFormat.h"

namespace PatcherSpace
{
#pragma pack(push, 4)
struct PatcherHostConfig
{
    VersionTriple minVersion;
    VersionTriple baseVersion;
    uint8_t resetOnBaseDowngrade;
    const char16_t* texts[11];
    uint8_t preview;
};
#pragma pack(pop)
static_assert(offsetof(PatcherHostConfig, texts) == 28, "texts at 28");
static_assert(offsetof(PatcherHostConfig, preview) == 116, "preview flag at 116");

// The listener of one download. Host code built against the listener's virtual slots
// expects them in this order.
class DownloadCallBack
{
public:
    virtual ~DownloadCallBack() = default;
    virtual void OnFileStart(uint64_t size) = 0;
    virtual void OnFileDone() = 0;
    virtual bool OnProgressChange(uint64_t received) = 0;
    virtual void OnVerifyProgress(uint64_t done, uint64_t total) = 0;
    virtual void OnRetError(int32_t code) = 0;
    virtual void OnNetError(int32_t code, int32_t systemCode) = 0;
};

struct DownloadEventTable
{
    void (*OnFileStart)(void* listener, uint64_t size);
    void (*OnFileDone)(void* listener);
    bool (*OnProgressChange)(void* listener, uint64_t received);
    void (*OnRetError)(void* listener, int32_t code);
    void (*OnNetError)(void* listener, int32_t code, int32_t systemCode);
};

typedef void (*PerFileFunc)(void* user, const char* path);

struct PatcherHostCallbacks
{
    void (*ReportTotalProgress)(double);                                   // 0
    void (*ReportStepProgress)(double);                                    // 1
    void (*ShowStatusText)(const char*);                                   // 2
    void* slot3;                                                           // 3
    void (*ForEachFileInFolder)(const char*, void*, PerFileFunc);          // 4
    void (*NotifyResBaseSync)(const char*);                                // 5
    void* slot6;                                                           // 6
    bool (*HasFreeSpace)(const char*, uint64_t);                           // 7
    int32_t (*ShowMessage)(const char*, int32_t);                          // 8
    int32_t (*QueryDownloadPermission)(bool*);                             // 9
    void (*StoreDownloadPermission)(bool*);                                // 10
    bool (*ConfirmPackReset)();                                            // 11
    int32_t (*StartDownload)(const char*, const char*, uint64_t, void*, const DownloadEventTable*); // 12
    int32_t (*StartCheckedDownload)(const char*, const char*, const char*, void*,
                                    const DownloadEventTable*); // 13
};
static_assert(sizeof(PatcherHostCallbacks) == 14 * sizeof(void*), "14 slots");

enum UpdateDestType
{
    DEST_RESOURCE = 0,
    DEST_PREVIEW = 1,
};

// Analytics step reports; the default sends them to the BI log.
struct PatcherStepReporter
{
    void (*byCode)(const std::string& code);
    void (*byCodeAndExt)(const std::string& code, const std::string& a, const std::string& b);
    void (*step)(const std::string& code, int32_t a, int32_t b);
};

class Patcher
{
public:
    class ReadPackCallBack;
    class EmptyDownloadCallBack;
    class BasicDownloadCallBack;
    class PackFileDownloadCallBack;
    class ImportantFileDownloadCallBack;
    class EmptyReadPackCallBack;
    class SimpleReadPackCallBack;
    class LocalPackReadPackCallBack;
    struct CleanPackTempFileFunc
    {
        static void func(void* user, const char* path);
    };
    struct Impl;

    // Internal result of a run step that a stop request ended.
    static constexpr int kStopSignal = -2;
    // Attempts of WriteUpdateFile and the pause between them.
    static constexpr int kWriteAttempts = 3;
    static constexpr int kWriteRetryPauseMs = 200;

    static Patcher& Instance();
    Patcher();
    ~Patcher();
    Patcher(const Patcher&) = delete;
    Patcher& operator=(const Patcher&) = delete;

    PatcherHostCallbacks callbacks{};

    // Configuration, texts, the log and the local version record.
    void Configure(const PatcherHostConfig* config);
    void Release();
    WString ResolvePath(const WString& path) const;
    void LoadIni(const WString& text);
    bool ParseTranslations(AWScriptFile& file);
    WString Translate(const WString& text) const;
    // The translation of a format, used only when it takes the same arguments as the key.
    WString TranslateFormat(const WString& format) const;
    void SetStatus(const WString& text);
    void SetStatusFormatted(const wchar_t* format, ...);
    int32_t Ask(const WString& text, int32_t kind);
    int32_t AskFormatted(int32_t kind, const wchar_t* format, ...);
    static std::string VersionText(const VersionTriple& v);
    void Log(const WString& text);
    void LogFormat(const wchar_t* format, ...);
    static void PackLogSink(const char* format, ...);

    bool ReadLocalVersion(VersionTriple& current, VersionTriple& base, std::string& preview) const;
    static bool ParseLocalVersion(const std::string& text, VersionTriple& current, VersionTriple& base,
                                  std::string& preview);
    bool WriteLocalVersion(const VersionTriple& current, const VersionTriple& base, const std::string& preview);
    VersionTriple GetLocalVersion() const;
    std::string GetLocalPreview() const;
    bool InitLocalVersion(int dest);
    void SetPendingPreview(const std::string& id);
    bool CommitPendingVersion();
    void SetUpdateDest(int dest);
    void PrepareServerUrls();
    WString PackFileName(const PACK_INFO& info) const;
    WString AltPackUrl(const PACK_INFO& info) const;
    WString ServerPackUrl(const PACK_INFO& info) const;
    WString PackDownloadPath(const PACK_INFO& info) const;
    WString PackBackupPath(const PACK_INFO& info) const;
    bool EnsureFreeSpace(uint64_t bytes);
    bool QueryFreeSpace(uint64_t bytes);
    void ResetRun();
    void FinishRun();
    void CleanPackDownloads();
    void CleanTempFolder();

    // Update runs.
    int InitUpdate();
    int RunUpdate(const WString* localPack, const WString* expansion, double from, double to);
    int updateInternal(const WString* localPack, const WString* expansion, double from, double to);
    int SyncResBase();
    int SyncResBaseWithRetry();
    int DownloadVersionList();
    bool OpenPacks(int dest);
    int DefragmentPacks();
    static bool ReportProgress(double fraction);

    // Update pack installation.
    int UseUpdatePack(const WString& packPath, const WString* expansion, ReadPackCallBack* listener,
                      const PACK_INFO* info);
    int WriteUpdateFile(const WString& diskPath, const unsigned char* record, uint32_t size);

    // Downloads and progress.
    int32_t DownloadFile(const WString& url, const WString& path, uint64_t limit, DownloadCallBack* listener);
    int32_t DownloadFileEx(const WString& url, const WString& path, const std::string& md5,
                           DownloadCallBack* listener);
    int32_t DownloadImportantFile(const WString& url, const WString& path, DownloadCallBack* listener);
    bool DownloadAndVerify(const WString& url, const WString& path, const std::string& md5,
                           DownloadCallBack* listener);
    bool DownloadPackFile(const PACK_INFO& info, DownloadCallBack* listener, WString& outPath);

    void ReportTotal(double f);
    void ReportStep(double f);

    static const DownloadEventTable& EventTable();
    static void SetStepReporter(const PatcherStepReporter* reporter);
    static const std::atomic<bool>& LowSpaceAccepted();
    static void ResetLowSpaceAcceptance();

    // State.
    VersionTriple minVersion = kNoVersion;
    VersionTriple shippedBaseVersion = kNoVersion;
    bool resetOnBaseDowngrade = false;
    WString texts[11];
    bool preview = false;
    WString rootFolder;
    std::atomic<int64_t> downloadSize{-1};
    std::atomic<bool> stopFlag{false};
    std::atomic<int32_t> state{0};
    std::unordered_map<WString, WString> translations;
    LogFileStream updateLog;
    WString serverBaseUrl, altPackBaseUrl, packFolderUrl, versionListUrl;
    std::string projectName;
    VersionTriple localCurrent = kNoVersion, localBase = kNoVersion;
    std::string localPreview;
    VersionMan versionList;
    VersionTriple serverVersion = kNoVersion;
    std::string serverPreview;
    bool packsChanged = false;
    int64_t packOpenTime = 0;
    int packOpenDest = 0;
    VersionTriple pendingVersion = kNoVersion;
    bool pendingVersionSet = false;
    std::string pendingPreview;
    bool pendingPreviewSet = false;
    // Guards the two preview texts that the text getters read while a run may replace them.
    mutable std::mutex textLock;

private:
    void StepCode(int code);
    void StepTexts(int code, const std::string& a, const std::string& b);
    void StepNumbers(int code, int64_t a, int64_t b);
    int FinishBranch(bool success, int r, const WString* expansion);
    int ServerBranch(double from, double to);
    int LocalBranch(const WString& packPath, const WString* expansion, double from, double to);
};

// Decodes a list path field (Base64Alt runs between '.' and '/'), applying and updating
// the folder prefix. False for a field that is malformed or whose decoded path would leave
// the resource folder (absolute, "..", ':', '\\', NUL) or is longer than 399 characters.
bool DecodeListPath(const std::string& field, std::string& prefix, WString& decoded, std::string& key);
} // namespace PatcherSpace
