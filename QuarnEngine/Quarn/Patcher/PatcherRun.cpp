// Update runs, update-pack installation and downloads of the patcher.
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Patcher/Archive7z.h"
#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Patcher/PatcherListeners.h"
#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "QuarnEngine/Quarn/Task/TaskLuaModule.h"

namespace PatcherSpace
{
namespace
{
WString RunWide(const std::string& s) { return Utf8ToWide(s); }
const wchar_t* B(bool b) { return b ? L"true" : L"false"; }
} // namespace

// ---- listeners -------------------------------------------------------------------------

void Patcher::SimpleReadPackCallBack::OnReadStart()
{
    m_Patcher->ReportStep(0);
    m_Last = 0;
}
void Patcher::SimpleReadPackCallBack::OnReadProgress(double f)
{
    // The bar follows every call, the text only whole percents. A fraction of 0.256 gives 25; a
    // later 0.259 gives 25 again and sets no new text. Values outside 0..1 are clamped before they
    // become a number.
    m_Patcher->ReportStep(f);
    double p = f * 100;
    int32_t percent = p < 0 ? 0 : p > 100 ? 100 : static_cast<int32_t>(p);
    if (percent != m_Last)
    {
        m_Last = percent;
        m_Patcher->SetStatusFormatted(L"reading pack (%d%%)", percent);
    }
}
void Patcher::SimpleReadPackCallBack::OnReadDone() { m_Patcher->ReportStep(1); }

void Patcher::LocalPackReadPackCallBack::OnReadStart() { m_Patcher->ReportTotal(m_From); }
// Linear mapping into the slice: with from 0.2 and to 0.6, a fraction of 0.5 reports a total of
// 0.4.
void Patcher::LocalPackReadPackCallBack::OnReadProgress(double f) { m_Patcher->ReportTotal(m_From + (m_To - m_From) * f); }
void Patcher::LocalPackReadPackCallBack::OnReadDone() { m_Patcher->ReportTotal(m_To); }

void Patcher::BasicDownloadCallBack::OnRetError(int32_t code)
{
    m_Patcher->Log(code == 4 ? L"ERR_CREATE_FILE" : code == 7 ? L"ERR_UNKNOWN" : L"REAL_ERR_UNKNOWN");
}

double Patcher::PackFileDownloadCallBack::StepFraction() const
{
    // A zero size divides by 1, as the total does: 0 until a byte arrives, then 1.
    double step = static_cast<double>(m_FileBytes) / (m_FileSize ? static_cast<double>(m_FileSize) : 1.0);
    return step > 1 ? 1 : step;
}

double Patcher::PackFileDownloadCallBack::TotalFraction() const
{
    // Bytes of finished packs plus those of the running one, measured against the whole run: with
    // 300 bytes in total, 100 finished and 50 received of the next pack, the fraction is 0.5. The
    // clamp keeps the bar in range when the received bytes differ from what the version list
    // announced.
    double done = static_cast<double>(m_BytesDone + m_FileBytes);
    // A zero total divides by 1: the fraction stays 0 until a byte is counted, then 1.
    double g = done / (m_TotalBytes > 0 ? static_cast<double>(m_TotalBytes) : 1.0);
    return g < 0 ? 0 : g > 1 ? 1 : g;
}

void Patcher::PackFileDownloadCallBack::Update()
{
    m_Patcher->ReportStep(StepFraction());
    m_Patcher->ReportTotal(m_From + (m_To - m_From) * TotalFraction());
}

void Patcher::PackFileDownloadCallBack::OnFileStart(uint64_t size)
{
    // Size and byte counter are reset before Update, otherwise the previous file's bytes would be
    // counted once more. The number shown is the count of finished packs plus one, so a pack that
    // is tried again before it finished keeps its number.
    m_FileSize = size;
    m_FileBytes = 0;
    m_Patcher->LogFormat(L"OnFileStart, size: %u", static_cast<unsigned>(size));
    Update();
    m_Patcher->ReportStep(0);
    m_Patcher->SetStatusFormatted(L"downloading pack %d/%d", static_cast<int>(m_PacksDone + 1),
                                  static_cast<int>(m_PackCount));
}

void Patcher::PackFileDownloadCallBack::OnFileDone()
{
    ++m_PacksDone;
    // The file's full size moves into the finished bytes and m_FileBytes drops to zero before
    // Update, so the file is not counted twice in the total. Update then computes a step fraction
    // of 0, which is why the step is set to 1 explicitly afterwards.
    m_BytesDone += m_FileSize;
    m_FileBytes = 0;
    Update();
    m_Patcher->ReportStep(1);
    m_LastVerify = -1;
}

bool Patcher::PackFileDownloadCallBack::OnProgressChange(uint64_t received)
{
    m_FileBytes = received;
    Update();
    // The answer travels back to the host's downloader through the event table. It turns false
    // once a stop has been requested, so a stop takes effect at the next progress event.
    return !m_Patcher->stopFlag;
}

void Patcher::PackFileDownloadCallBack::OnVerifyProgress(uint64_t done, uint64_t total)
{
    // Integer percent, for example 512 of 2048 bytes gives 25. A zero total gives 0 and so avoids
    // the division. The text is renewed only when the percent changes.
    int64_t percent = total ? static_cast<int64_t>(done * 100 / total) : 0;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent != m_LastVerify)
    {
        m_LastVerify = static_cast<int32_t>(percent);
        m_Patcher->SetStatusFormatted(L"verifing pack (%d%%)", m_LastVerify);
    }
}

void Patcher::PackFileDownloadCallBack::OnNetError(int32_t code, int32_t systemCode)
{
    // After a stop request a broken transfer is the expected outcome, so it is neither logged nor
    // shown as an error.
    if (m_Patcher->stopFlag)
        return;
    m_Patcher->LogFormat(L"Error occur when finished size: %u", static_cast<unsigned>(m_FileBytes));
    m_Patcher->SetStatus(L"pack downloading error");
    m_Patcher->Log(WFormatText(100, L"Net error: %d, sys: %d", code, systemCode));
}

void Patcher::ImportantFileDownloadCallBack::OnFileStart(uint64_t size)
{
    m_Patcher->LogFormat(L"ImportantFileDownload OnFileStart %ls, fileSize=%d", m_Name.c_str(),
                         static_cast<int>(size));
}
void Patcher::ImportantFileDownloadCallBack::OnFileDone()
{
    m_Patcher->LogFormat(L"ImportantFileDownload OnFileDone %ls", m_Name.c_str());
}
void Patcher::ImportantFileDownloadCallBack::OnNetError(int32_t code, int32_t systemCode)
{
    m_Patcher->Log(WFormatText(100, L"Net error: %d, sys: %d", code, systemCode));
}

// Plain functions the host can call without knowing C++ virtual calls. Each casts the opaque
// pointer back to DownloadCallBack, so that pointer must have been made from a DownloadCallBack
// pointer, not directly from some unrelated type.
struct Patcher::Impl
{
    static void OnFileStart_Wrapper(void* l, uint64_t size) { static_cast<DownloadCallBack*>(l)->OnFileStart(size); }
    static void OnFileDone_Wrapper(void* l) { static_cast<DownloadCallBack*>(l)->OnFileDone(); }
    static bool OnProgressChange_Wrapper(void* l, uint64_t n)
    {
        return static_cast<DownloadCallBack*>(l)->OnProgressChange(n);
    }
    static void OnRetError_Wrapper(void* l, int32_t code) { static_cast<DownloadCallBack*>(l)->OnRetError(code); }
    static void OnNetError_Wrapper(void* l, int32_t code, int32_t sys)
    {
        static_cast<DownloadCallBack*>(l)->OnNetError(code, sys);
    }
};

const DownloadEventTable& Patcher::EventTable()
{
    // The table is static, so its address stays good for the whole life of the process. Its order
    // must match the fields of DownloadEventTable. OnVerifyProgress has no slot because the digest
    // is computed here, in DownloadAndVerify, and not by the host.
    static const DownloadEventTable table{Impl::OnFileStart_Wrapper, Impl::OnFileDone_Wrapper,
                                          Impl::OnProgressChange_Wrapper, Impl::OnRetError_Wrapper,
                                          Impl::OnNetError_Wrapper};
    return table;
}

// ---- downloads -------------------------------------------------------------------------

int32_t Patcher::DownloadFile(const WString& url, const WString& path, uint64_t limit, DownloadCallBack* listener)
{
    WMakeDirs(path);
    // Stands in when no listener is given, so the wrappers can call through the pointer
    // unconditionally. It lives on this stack frame, as do the UTF-8 texts passed below, so the
    // host must have delivered its events before its function returns.
    EmptyDownloadCallBack empty;
    // Zero means failure to the callers, so a host without this callback looks like a failed
    // download rather than a crash.
    if (!callbacks.StartDownload)
        return 0;
    return callbacks.StartDownload(WideToUtf8(url).c_str(), WideToUtf8(path).c_str(), limit,
                                   listener ? listener : &empty, &EventTable());
}

int32_t Patcher::DownloadFileEx(const WString& url, const WString& path, const std::string& md5,
                                DownloadCallBack* listener)
{
    WMakeDirs(path);
    EmptyDownloadCallBack empty;
    // Same contract as DownloadFile: nonzero is success, and a missing callback counts as failure.
    // The difference is that the expected MD5 goes along instead of a limit.
    if (!callbacks.StartCheckedDownload)
        return 0;
    return callbacks.StartCheckedDownload(WideToUtf8(url).c_str(), WideToUtf8(path).c_str(), md5.c_str(),
                                          listener ? listener : &empty, &EventTable());
}

int32_t Patcher::DownloadImportantFile(const WString& url, const WString& path, DownloadCallBack* listener)
{
    WString u = url;
    // An address without a query gets one made of the time and a random number, so two requests
    // differ and a cache keyed by address has no earlier answer to give. Time 1700000000 and
    // random 42 give "?ver=170000000042". An address that already has a '?' is used unchanged.
    if (u.find(L'?') == WString::npos)
    {
        static std::minstd_rand rng(static_cast<unsigned>(std::time(nullptr)));
        unsigned next = static_cast<unsigned>(rng());
        rng.seed(next ^ static_cast<unsigned>(std::time(nullptr)));
        u += WFormatText(128, L"?ver=%d%d", static_cast<int>(std::time(nullptr)), static_cast<int>(rng() & 0x7FFFFFFF));
    }
    // The old file goes first. If the download then fails without writing anything, no earlier
    // copy is left that could be mistaken for the new one.
    WRemove(path);
    return DownloadFile(u, path, 20000, listener);
}

bool Patcher::DownloadAndVerify(const WString& url, const WString& path, const std::string& md5,
                                DownloadCallBack* listener)
{
    // The host receives the digest, but its word is not the last one: the file on disk is hashed
    // again below, and a mismatch counts as a failed download just like a transfer error.
    if (!DownloadFileEx(url, path, md5, listener))
        return false;
    // The digest's progress goes on to the download listener.
    struct ToListener final : VerifyProgress
    {
        explicit ToListener(DownloadCallBack* l) : listener(l) {}
        void OnVerifyProgress(uint64_t done, uint64_t total) override
        {
            if (listener)
                listener->OnVerifyProgress(done, total);
        }
        DownloadCallBack* listener;
    } progress(listener);
    if (!WCheckFileMd5(path, md5.c_str(), true, &progress))
    {
        LogFormat(L"VerifyDownloadedFileMd5 failed");
        return false;
    }
    return true;
}

bool Patcher::DownloadPackFile(const PACK_INFO& info, DownloadCallBack* listener, WString& outPath)
{
    // Two places to get the same pack from, tried in this order, each with its own target file so
    // that a bad copy from the first is not touched by the second. An empty address skips its
    // entry.
    struct Source
    {
        WString url, path;
    } sources[2] = {{AltPackUrl(info), ResolvePath(PackDownloadPath(info))},
                    {ServerPackUrl(info), ResolvePath(PackBackupPath(info))}};
    // For a version pair the digest comes from the list entry. For a preview pack the preview id
    // itself is used as the expected MD5.
    std::string md5 = info.type == PACK_PAIR && info.pair ? info.pair->Md5 : info.previewId;
    for (const Source& s : sources)
    {
        if (s.url.empty())
            continue;
        LogFormat(L"Begin to downloadPackFile %ls to %ls", s.url.c_str(), s.path.c_str());
        bool ok = DownloadAndVerify(s.url, s.path, md5, listener);
        // The stop is tested before the result, so even a download that completed is dropped once
        // a stop was requested, and the second source is not tried.
        if (stopFlag)
        {
            Log(L"Downloading canceled");
            return false;
        }
        if (ok)
        {
            outPath = s.path;
            LogFormat(L"Succeeded to download file");
            return true;
        }
        Log(L"Faided to download file");
    }
    return false;
}

// ---- InitUpdate and the resource base ---------------------------------------------------

int Patcher::InitUpdate()
{
    Log(L"");
    Log(L"====Update Init====");
    // 30 × 1024 × 1024 bytes must be free before anything is written. updateInternal asks for the
    // same amount at the start of each pass.
    if (!EnsureFreeSpace(31457280))
    {
        StepCode(20432);
        return 1;
    }
    VersionTriple c, b;
    std::string p;
    // No readable version record means there is nothing to build on, so both the resource and the
    // preview part are initialised before the base is synchronised. Either one failing ends the
    // start with 1.
    if (!ReadLocalVersion(c, b, p))
    {
        Log(L"loadLocalVersion failed, will InitLocalVersion");
        StepCode(20433);
        if (!InitLocalVersion(DEST_RESOURCE))
        {
            StepCode(20434);
            return 1;
        }
        if (!InitLocalVersion(DEST_PREVIEW))
        {
            StepCode(20435);
            return 1;
        }
    }
    // Internal codes are narrowed for the host here: 47, packs broken and reset, becomes 3; 39,
    // the shipped base is older than the recorded one, becomes 1 with its own text; whatever else
    // is not 0 becomes 1 with the reinstall message.
    int r = SyncResBaseWithRetry();
    if (r == 0)
    {
        Log(L"initresource finished");
        return 0;
    }
    if (r == 47)
    {
        StepCode(20437);
        return 3;
    }
    if (r == 39)
    {
        StepCode(20436);
        Log(L"syncResBase program_version_too_old");
        SetStatus(L"programs version too old");
        return 1;
    }
    StepNumbers(20438, r, 0);
    Log(L"syncResBase error");
    SetStatus(L"fail to init resource, please reinstall");
    return 1;
}

int Patcher::SyncResBaseWithRetry()
{
    int r = SyncResBase();
    // 45 means the record was reset and the comparison has to be made again with fresh values. One
    // repetition is enough for that; a second 45 goes to InitUpdate and is treated as an error, so
    // this cannot loop.
    if (r == 45)
        r = SyncResBase();
    return r;
}

int Patcher::SyncResBase()
{
    LogFormat(L"Start syncResBase");
    VersionTriple current, base;
    std::string prev;
    // Compares the base version in the local record with the one this program ships. Equal needs
    // no work, a lower shipped version is a downgrade, and a higher one means the packs may hold
    // files that the shipped resources now supersede.
    if (!ReadLocalVersion(current, base, prev))
        return 1;
    const VersionTriple& target = shippedBaseVersion;
    if (VersionEqual(base, target))
        return 0;
    if (VersionLess(target, base))
    {
        LogFormat(L"resBaseVersion decreased. current: %d.%d.%d, get: %d.%d.%d", base.major, base.minor, base.build,
                  target.major, target.minor, target.build);
        // On a downgrade the configuration decides: either the resource part is reset and the
        // caller told to compare again (45), or the program is reported as too old (39).
        if (resetOnBaseDowngrade)
            return InitLocalVersion(DEST_RESOURCE) ? 45 : 1;
        return 39;
    }
    LogFormat(L"Need syncResBase, current: %d.%d.%d, target: %d.%d.%d", base.major, base.minor, base.build,
              target.major, target.minor, target.build);
    if (callbacks.NotifyResBaseSync)
        callbacks.NotifyResBaseSync(WideToUtf8(texts[3]).c_str());
    // The packs are already at or above the shipped version, so their files stay and just the base
    // is recorded. With base 1.0.0, current 1.2.0 and shipped 1.1.0, the record becomes current
    // 1.2.0, base 1.1.0.
    if (!VersionGreater(target, current))
        return WriteLocalVersion(current, target, prev) ? 0 : 1;
    std::string res = WideToUtf8(texts[1]), shipped = WideToUtf8(texts[0]);
    // The shipped version is newer than the packs, for example 1.3.0 against 1.2.0, so the pack
    // set in texts[1] is reduced against the shipped one in texts[0]. Both versions are recorded
    // as 1.3.0 after that succeeded; on failure the old base stays in the record and the next
    // start tries again.
    int r = PackSet_RemoveFilesPresentIn(res.c_str(), shipped.c_str());
    if (r == 0)
        return WriteLocalVersion(target, target, prev) ? 0 : 1;
    if (r == 2)
    {
        LogFormat(L"CommitBackupPackage ret: PackageBroken, resourcePath: %s, resBasePath: %s", texts[1].c_str(),
                  texts[0].c_str());
        // A broken pack set cannot be repaired in place. It is reset, and 47 makes InitUpdate tell
        // the host to start over.
        InitLocalVersion(DEST_RESOURCE);
        return 47;
    }
    LogFormat(L"failed to CommitBackupPackage, resourcePath: %s, resBasePath: %s", texts[1].c_str(), texts[0].c_str());
    return 1;
}

// ---- update runs -----------------------------------------------------------------------

int Patcher::RunUpdate(const WString* localPack, const WString* expansion, double from, double to)
{
    for (;;)
    {
        // Each pass starts from reset run state, because a retry (45) goes through the whole
        // update again, including reading the local version and the server's list. Progress made
        // earlier counts as far as it reached the version record.
        ResetRun();
        int r;
        try
        {
            // The catch sits inside the loop body, so FinishRun is reached after an exception as
            // well. An exception is then handled like the ordinary failure 1.
            r = updateInternal(localPack, expansion, from, to);
        }
        catch (...)
        {
            r = 1;
        }
        FinishRun();
        if (r == 0)
            return 0;
        if (r == 2)
        {
            LogFormat(L"updateInternal result: cancel");
            return 2;
        }
        if (r == 45)
        {
            LogFormat(L"updateInternal result: retry");
            continue;
        }
        if (r == 47)
        {
            LogFormat(L"updateInternal result: restart");
            return 3;
        }
        LogFormat(L"updateInternal failed: %d", r);
        // For the remaining errors it matters whether the installed version can still be used.
        // With a minimum of 1.2.0, a failure at local version 1.3.0 returns 2 and one at 1.1.0
        // returns 1. Without a valid minimum the result is 2. The record is read afresh because
        // the run may have raised it before it failed.
        if (!VersionValid(minVersion))
            return 2;
        VersionTriple c, b;
        std::string p;
        if (ReadLocalVersion(c, b, p) && !VersionLess(c, minVersion))
            return 2;
        return 1;
    }
}

int Patcher::updateInternal(const WString* localPack, const WString* expansion, double from, double to)
{
    Log(L"Resource update start");
    if (localPack)
        LogFormat(L"localPackPath: %ls (expansion: %ls)", localPack->c_str(), B(expansion != nullptr));
    // state tells a polling host the phase: 1 reading the local version, 2 fetching the version
    // list, 3 installing or preparing to, 4 finishing.
    state = 1;
    VersionTriple c, b;
    std::string p;
    if (!ReadLocalVersion(c, b, p))
    {
        StepTexts(20440, VersionText(localCurrent), VersionText(localBase));
        Log(L"local version error");
        SetStatus(L"local version error, please reinstall");
        return 29;
    }
    {
        // localPreview is a string that a getter may read from another thread, so it is replaced
        // under textLock.
        std::lock_guard<std::mutex> lock(textLock);
        localCurrent = c;
        localBase = b;
        localPreview = p;
    }
    ReportTotal(0);
    ReportStep(0);
    // Content below the shipped base makes no sense, as the base itself is already there. With
    // current 1.0.0 and base 1.1.0 the version is raised to 1.1.0 and recorded at once, so that
    // the packs needed are chosen from 1.1.0 on.
    if (VersionLess(localCurrent, localBase))
    {
        LogFormat(L"Updated to: %d.%d.%d", localBase.major, localBase.minor, localBase.build);
        pendingVersion = localBase;
        pendingVersionSet = true;
        CommitPendingVersion();
        localCurrent = localBase;
    }
    LogFormat(L"Client current version: %d.%d.%d / %d.%d.%d +%ls. Required minimum version: %d.%d.%d",
              localCurrent.major, localCurrent.minor, localCurrent.build, localBase.major, localBase.minor,
              localBase.build, RunWide(localPreview).c_str(), minVersion.major, minVersion.minor, minVersion.build);
    if (!localPack)
    {
        SetStatus(L"connecting server");
        PrepareServerUrls();
    }
    if (!EnsureFreeSpace(31457280))
    {
        StepCode(20443);
        return 1;
    }
    if (localPack)
        return LocalBranch(*localPack, expansion, from, to);
    return ServerBranch(from, to);
}

int Patcher::LocalBranch(const WString& packPath, const WString* expansion, double from, double to)
{
    state = 3;
    SetStatus(L"prepare for update");
    // If the packs cannot be opened they are reset and 47 is returned, which RunUpdate turns into
    // 3 for the host. No installation is attempted on them.
    if (!OpenPacks(DEST_RESOURCE))
    {
        StepCode(20459);
        InitLocalVersion(DEST_RESOURCE);
        return 47;
    }
    SetStatus(L"reading pack");
    LocalPackReadPackCallBack listener(this, from, to);
    // No PACK_INFO exists for a pack lying on the device, so without an expansion UseUpdatePack
    // expects the version pair header and checks it against localCurrent.
    int r = UseUpdatePack(packPath, expansion, &listener, nullptr);
    if (r == kStopSignal)
    {
        StepCode(20462);
        return 2;
    }
    if (r == 0)
    {
        ReportTotal(1);
        ReportStep(1);
        state = 4;
        return FinishBranch(true, 0, expansion);
    }
    state = 4;
    // Clearing the flag makes DefragmentPacks return at once, so a failed installation is not
    // followed by a long rewrite of the packs. FinishBranch still closes the packs and passes r
    // on.
    packsChanged = false;
    return FinishBranch(false, r, expansion);
}

int Patcher::ServerBranch(double from, double to)
{
    state = 2;
    LogFormat(L"Server address: %ls", serverBaseUrl.c_str());
    SetStatus(L"connecting server");
    int h = DownloadVersionList();
    // Copied before h is examined, so the host's getters reflect the version list object after a
    // failed attempt too. The preview name needs textLock because it is a string read by a getter.
    serverVersion = versionList.GetLatest();
    {
        std::lock_guard<std::mutex> lock(textLock);
        serverPreview = versionList.GetPreviewName();
    }
    if (h != 0)
    {
        StepNumbers(20444, h, 0);
        if (h == 1)
        {
            SetStatus(L"update server is in maintenance, please try again later");
            Ask(L"update server is in maintenance, please try again later", 1);
            Log(L"Version list has error");
            return 1;
        }
        if (h == 26)
        {
            SetStatus(L"fail to connect to server");
            Log(L"Fail to download version list");
            // An answer of 2 means yes: the resulting 45 makes RunUpdate start over with a new
            // download of the list. Other answers end the run with 26.
            return Ask(L"fail to connect to server, try again ?", 2) == 2 ? 45 : 26;
        }
        if (h == 28)
        {
            SetStatus(L"server has wrong project name");
            Ask(L"server has wrong project name", 1);
            Log(L"Version list project name dismatch");
            return 28;
        }
        // What remains is 2, a stop during the download, and 8, a list text from the host that
        // could not be written to disk.
        return h;
    }
    state = 3;
    // The literal name "none" says the server offers no preview, so a preview installed earlier is
    // reset.
    if (serverPreview == "none")
        InitLocalVersion(DEST_PREVIEW);
    uint64_t size = versionList.CalcDownloadSizeToLatest(localCurrent, localPreview);
    // -1 is the outward sign for "no size known"; further down it is treated as 0 wherever an
    // unsigned amount is needed.
    downloadSize = size == VersionMan::kNoPack ? -1 : static_cast<int64_t>(size);
    if (!versionList.NeedUpdate(localCurrent, localPreview))
    {
        state = 4;
        return FinishBranch(true, 0, nullptr);
    }
    if (!versionList.CanUpdateFrom(localCurrent))
    {
        StepTexts(20445, VersionText(localCurrent), localPreview);
        Log(L"local version too old, cannot update");
        SetStatus(L"update failed");
        Ask(L"current version can not auto update", 1);
        return 1;
    }
    uint64_t count = 0, total = 0;
    // count and total feed the progress listener below, so they have to be known for the whole
    // chain of packs before the first download starts.
    if (!versionList.CountUpdatePacks(localCurrent, localPreview, count, total))
    {
        StepNumbers(20446, static_cast<int64_t>(count), static_cast<int64_t>(total));
        SetStatus(L"update failed");
        Log(L"Fail to calcAllTask");
        return 1;
    }
    SetStatus(L"has new version");
    int64_t dl = downloadSize;
    WString sizeText = FormatSizeText(dl < 0 ? 0 : static_cast<uint64_t>(dl));
    // Required when the local version lies below a valid minimum, for example 1.3.9 against 1.4.0,
    // or when the preview flag is set. Then the message is a notice whose answer is ignored;
    // otherwise it is a question, and just the answer 2 continues.
    bool required = (VersionValid(minVersion) && VersionLess(localCurrent, minVersion)) || preview;
    if (required)
    {
        StepNumbers(20447, dl, 1);
        AskFormatted(1, L"has required new version (size %s). update now", sizeText.c_str());
    }
    else
    {
        StepNumbers(20447, dl, 0);
        if (AskFormatted(2, L"has compatible new version (size %s). update now ?", sizeText.c_str()) == 2)
            StepNumbers(20448, dl, 1);
        else
        {
            StepNumbers(20448, dl, 0);
            SetStatus(L"update finished");
            Log(L"User skipped update");
            return 2;
        }
    }
    // Room for the downloads plus half as much again: 100 MB to download asks for 150 MB.
    // Multiplying before dividing keeps the integer result from being rounded early.
    uint64_t need = (dl < 0 ? 0 : static_cast<uint64_t>(dl)) * 3 / 2;
    if (!EnsureFreeSpace(need))
    {
        StepNumbers(20449, dl, 0);
        SetStatus(L"update failed");
        return 1;
    }
    bool remembered = false;
    // A nonzero result means the host has no stored answer, so the user is asked and the answer
    // stored, a refusal included. Zero means remembered holds the earlier answer. It starts as
    // false, so a host that returns 0 without writing it is taken as a refusal. Without the query
    // callback no question is asked.
    if (callbacks.QueryDownloadPermission && callbacks.QueryDownloadPermission(&remembered) != 0)
    {
        StepCode(20470);
        bool allowed = Ask(L"confirm download via wireless network", 2) == 2;
        if (callbacks.StoreDownloadPermission)
            callbacks.StoreDownloadPermission(&allowed);
        if (!allowed)
        {
            StepCode(20471);
            SetStatus(L"update finished");
            Log(L"User refused to download via wireless network");
            return 2;
        }
    }
    else if (callbacks.QueryDownloadPermission && !remembered)
    {
        StepCode(20450);
        SetStatus(L"update finished");
        Log(L"User previously refused to download via wireless network");
        return 2;
    }
    // One listener serves all packs of the run: its counters of finished packs and bytes have to
    // carry over for the total bar to grow across them.
    PackFileDownloadCallBack listener(this, from, to, count, static_cast<int64_t>(total));
    bool failed26 = false;
    // UseUpdatePack moves localCurrent or localPreview forward after each success, and that is
    // what ends this loop. From 1.0.0 it may install a pack to 1.1.0, ask again, install one to
    // 1.2.0 and then find nothing left to do.
    while (versionList.NeedUpdate(localCurrent, localPreview))
    {
        PACK_INFO info = versionList.GetNextPack(localCurrent, localPreview);
        if (info.type == PACK_NONE)
        {
            StepCode(20451);
            SetStatus(L"update server is in maintenance, please try again later");
            Log(L"Fail to find pack version pair");
            return 1;
        }
        // Preview packs and version packs go to different destinations, and OpenPacks switches
        // between them, closing and recording the earlier work first.
        int dest = info.type == PACK_PREVIEW ? DEST_PREVIEW : DEST_RESOURCE;
        SetStatus(L"prepare for update");
        if (!OpenPacks(dest))
        {
            InitLocalVersion(dest);
            StepNumbers(20452, dest, 0);
            return 47;
        }
        if (stopFlag)
        {
            StepCode(20453);
            return 2;
        }
        WString packPath;
        if (!DownloadPackFile(info, &listener, packPath))
        {
            StepCode(20454);
            // 45 restarts the whole run rather than this download. Packs whose version has been
            // committed by then are not chosen again, since the new run starts from the recorded
            // version.
            if (Ask(L"pack downloading error, try ?", 2) == 2)
                return 45;
            failed26 = true;
            break;
        }
        // Shown here because the reader below starts with 0 as its last percent and therefore does
        // not announce 0% itself.
        SetStatusFormatted(L"reading pack (%d%%)", 0);
        SimpleReadPackCallBack reader(this);
        int r = UseUpdatePack(packPath, nullptr, &reader, &info);
        // The internal stop value must not leave this class as a result; it becomes the cancel
        // code 2.
        if (r == kStopSignal)
        {
            StepCode(20463);
            return 2;
        }
        if (r != 0)
        {
            StepNumbers(20455, r, 0);
            return r;
        }
    }
    if (failed26)
    {
        // A failed download has two readings: after a stop request it is a cancellation (2),
        // otherwise a failure that can be tried later (1).
        if (stopFlag)
        {
            StepCode(20457);
            SetStatus(L"update canceled");
            LogFormat(L"Update canceled");
            return 2;
        }
        StepCode(20458);
        SetStatus(L"update failed, please try again later");
        LogFormat(L"Update failed: %d", 26);
        return 1;
    }
    ReportTotal(1);
    ReportStep(1);
    state = 4;
    return FinishBranch(true, 0, nullptr);
}

int Patcher::FinishBranch(bool success, int r, const WString* expansion)
{
    // An expansion leaves the packs without the defragmentation pass, as DefragmentPacks does
    // nothing while packsChanged is false.
    if (expansion)
        packsChanged = false;
    int d = DefragmentPacks();
    if (d != 0)
    {
        StepNumbers(20460, d, 0);
        return d;
    }
    // The order matters: the packs are closed first and the pending version is recorded if that
    // worked. The other way round, an interruption could leave a record naming a version whose
    // files are not all in the packs.
    if (PackFinalize())
        CommitPendingVersion();
    // The downloaded packs are removed after the commit, on the success path and on the failure
    // path alike.
    CleanPackDownloads();
    if (success)
    {
        LogFormat(L"Update finished");
        ReportTotal(1);
        ReportStep(1);
        SetStatus(L"update finished");
        return 0;
    }
    StepNumbers(20461, r, 0);
    LogFormat(L"Update failed");
    SetStatus(L"update failed");
    return r;
}

int Patcher::DownloadVersionList()
{
    WString path = ResolvePath(L"patcher/temp/game_newver.sw");
    // A version list given in the configuration replaces the download. It is written to the same
    // temporary path, so the loading and checks below are shared by both ways.
    if (!texts[10].empty())
    {
        WMakeDirs(path);
        std::string utf8 = WideToUtf8(texts[10]);
        if (!WWriteWholeFile(path, utf8.data(), utf8.size(), false))
            return 8;
    }
    else
    {
        ImportantFileDownloadCallBack listener(this, versionListUrl);
        int32_t ok = DownloadImportantFile(versionListUrl, path, &listener);
        // A stop wins over the download result: 2 when stopped, even if the file arrived, and 26
        // when the download failed.
        if (!ok || stopFlag)
            return stopFlag ? 2 : 26;
    }
    std::string error;
    bool loaded = versionList.LoadFile(path, preview, &error);
    // Removed right after loading, before the result is examined, so a list that fails to load
    // does not stay on disk either.
    WRemove(path);
    if (!loaded)
    {
        LogFormat(L"Load version failed: %ls", RunWide(error).c_str());
        return 1;
    }
    // A list of another project could name packs that do not belong here, so it is refused with 28
    // before its versions are used by the caller's decisions.
    if (versionList.GetProject() != projectName)
        return 28;
    const VersionTriple& v = versionList.GetLatest();
    LogFormat(L"Server current Version: %d.%d.%d +%ls", v.major, v.minor, v.build,
              RunWide(versionList.GetPreviewName()).c_str());
    return 0;
}

bool Patcher::OpenPacks(int dest)
{
    if (dest == DEST_PREVIEW)
    {
        // Earlier work is closed and recorded before the preview part is reset, so a version
        // installed just before is not lost. The reset means a preview pack starts from a fresh
        // preview part.
        if (!PackFinalize() || !CommitPendingVersion())
            return false;
        InitLocalVersion(DEST_PREVIEW);
    }
    if (packOpenTime != 0)
    {
        // Packs opened for the same destination less than 30 seconds ago are used again. Opened at
        // second 100, they are reused at 120, but at 130 they are closed and the pending version
        // is committed. A long chain of packs is thus recorded in portions, and an interruption
        // costs less.
        int64_t since = static_cast<int64_t>(std::time(nullptr)) - packOpenTime;
        // A preview open's PackFinalize above closed the packs: reusing them would write into closed packs.
        if (packOpenDest == dest && since < 30 && PackIsInitialized())
            return true;
        LogFormat(L"FullFlushPackage after %d sec", static_cast<int>(since));
        if (!PackFinalize() || !CommitPendingVersion())
            return false;
        // Reached after a successful commit, when the downloads already installed are no longer
        // needed. With a failed close or commit the function has returned and the files remain.
        CleanPackDownloads();
    }
    SetUpdateDest(dest);
    // Missing packs are never created here: that is InitLocalVersion's decision.
    bool r = PackInitialize(false, nullptr);
    packOpenTime = static_cast<int64_t>(std::time(nullptr));
    return r;
}

bool Patcher::ReportProgress(double fraction)
{
    // CleanUpPackFile takes a plain function, which carries no object, so the patcher is reached
    // through Instance(). It answers true throughout; a stop reaches the clean-up through the flag
    // passed beside it.
    Instance().ReportTotal(fraction);
    return true;
}

int Patcher::DefragmentPacks()
{
    // The flag is set as soon as UseUpdatePack has opened an archive, so a run that installed
    // nothing skips the scan. Returns 0 when done or skipped and 2 when stopped.
    if (!packsChanged)
        return 0;
    SetStatus(L"checking package fragment");
    OpenPacks(DEST_RESOURCE);
    bool any = CalcCleanUpPackFile(&stopFlag, false);
    if (stopFlag)
        return 2;
    if (any)
    {
        // Missing space is no error for the update, whose files are already installed: the message
        // stays for two seconds, and the function goes on to return 0.
        if (!QueryFreeSpace(GetCleanUpSpaceNeeded()))
        {
            SetStatus(L"not enough disk space, package defragment failed");
            Log(L"not enough disk space, package defragment failed");
            af_SleepMs(2000);
        }
        else
        {
            SetStatus(L"defragging package");
            ReportTotal(0);
            Log(L"start defragging package");
            // The packs are closed and the new version recorded before the files are rewritten, so
            // stopping the clean-up does not lose the installed version.
            if (PackFinalize())
                CommitPendingVersion();
            bool ok = CleanUpPackFile(ReportProgress, &stopFlag);
            if (stopFlag)
                return 2;
            ReportTotal(1);
            if (ok)
            {
                SetStatus(L"package defragment finished");
                Log(L"package defragment finished");
            }
            else
                Log(L"defragment failed");
        }
    }
    packsChanged = false;
    return 0;
}

// ---- update pack installation ------------------------------------------------------------

bool DecodeListPath(const std::string& field, std::string& prefix, WString& decoded, std::string& key)
{
    std::string text;
    if (!field.empty() && field[0] == '/')
    {
        // A leading '/' starts a new folder, other fields continue in the last one. "/ab/cd" gives
        // the text "./ab/cd" and the prefix "./ab/"; a following "ef" then becomes "./ab/ef". The
        // result depends on earlier lines, so the list must be read in order with one prefix
        // variable.
        text = "." + field;
        prefix = text.substr(0, text.rfind('/') + 1);
    }
    else
        text = prefix + field;
    if (text.size() > 399)
        return false;
    // The key keeps the encoded form without "./", for example "ab/ef", because the entries of the
    // archive carry the encoded names.
    key = text.compare(0, 2, "./") == 0 ? text.substr(2) : text;
    static unsigned char table[256];
    static bool built = false;
    if (!built)
    {
        Base64Alt_BuildDecodeTable(table);
        built = true;
    }
    std::string bytes;
    size_t i = 0;
    while (i < text.size())
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Characters outside the alphabet, such as '.' and '/', are copied as they stand and
        // separate the encoded runs, so each folder name is decoded by itself.
        if (!Base64Alt_IsValid(table, c))
        {
            bytes += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && Base64Alt_IsValid(table, static_cast<unsigned char>(text[j])))
            ++j;
        // Three bytes per four characters plus four spare ones for an incomplete last group: a run
        // of 6 characters gets 7 bytes and needs at most 4.
        std::vector<unsigned char> out((j - i) / 4 * 3 + 4);
        int n = Base64Alt_Decode(table, text.data() + i, j - i, out.data());
        if (n < 0)
            return false;
        // A zero byte inside a name would cut it short: such a name is refused.
        if (std::memchr(out.data(), 0, static_cast<size_t>(n)))
            return false;
        bytes.append(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
        i = j;
    }
    decoded = Utf8ToWide(bytes);
    // The check is made on the decoded name, as separators or ".." may first appear through
    // decoding. The encoded text alone would not reveal them.
    WString rel = decoded.compare(0, 2, L"./") == 0 ? decoded.substr(2) : decoded;
    return decoded.size() <= 399 && IsSafeRelativeName(rel);
}

namespace
{
// Reasons for giving up a pack. The catch block of UseUpdatePack turns them into a message and a
// result code; FAIL_NONE_NAMED has no message and is logged with an empty name.
enum PackFailure
{
    FAIL_NONE_NAMED = 0,
    PACK_VERSION_TOO_OLD,
    PACK_VERSION_TOO_NEW,
    PACK_LIST_ERROR,
    PACK_WRONG_PROJECT,
    PACK_FILE_BROKEN,
    PACK_FAIL_TO_WRITE_FILE,
};

const wchar_t* FailureName(int f)
{
    switch (f)
    {
    case PACK_VERSION_TOO_OLD: return L"PACK_VERSION_TOO_OLD";
    case PACK_VERSION_TOO_NEW: return L"PACK_VERSION_TOO_NEW";
    case PACK_LIST_ERROR: return L"PACK_LIST_ERROR";
    case PACK_WRONG_PROJECT: return L"PACK_WRONG_PROJECT";
    case PACK_FILE_BROKEN: return L"PACK_FILE_BROKEN";
    case PACK_FAIL_TO_WRITE_FILE: return L"PACK_FAIL_TO_WRITE_FILE";
    default: return L"";
    }
}

// Thrown inside UseUpdatePack and caught at its end, so every early exit passes through the same
// clean-up of the temporary list. StopRequested does the same for a stop, without an error
// message.
struct Failure
{
    int name;
};
struct StopRequested
{
};

// The rest of an entry name after its first folder, or empty when there is no '/'.
WString EntryRest(const WString& name)
{
    // The name of the archive's top folder does not matter: "top/vantrel/ab/ef" gives
    // "vantrel/ab/ef". An entry at the top level gives an empty text and so matches neither the
    // list name nor the file prefix.
    size_t slash = name.find(L'/');
    return slash == WString::npos ? WString() : name.substr(slash + 1);
}

struct ListedRemoval
{
    WString decoded;
};
} // namespace

int Patcher::WriteUpdateFile(const WString& diskPath, const unsigned char* record, uint32_t size)
{
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt)
    {
        int r = WriteCompressedFile(diskPath, record, size);
        // Just result 2, a write failure, is worth repeating. Success and a record that cannot be
        // unpacked go back at once, since another attempt with the same data would end the same
        // way.
        if (r != 2)
            return r;
        LogFormat(L"Fail to write to file: %ls", diskPath.c_str());
        SetStatusFormatted(L"fail to write to file %ls", diskPath.c_str());
        if (stopFlag)
            break;
        // Three attempts have two pauses of 200 ms between them; after the last one there is
        // nothing to wait for. A stop request ends the attempts early, still with 2.
        if (attempt + 1 < kWriteAttempts)
            af_SleepMs(kWriteRetryPauseMs);
    }
    return 2;
}

int Patcher::UseUpdatePack(const WString& packPath, const WString* expansion, ReadPackCallBack* listener,
                           const PACK_INFO* info)
{
    EmptyReadPackCallBack emptyListener;
    // Works in three passes over the archive: read the file list and carry out its removals, check
    // every file that will be written, then install. Returns 0, kStopSignal after a stop, 32 for a
    // pack that is too old, 33 for one that is too new and 1 for other failures.
    ReadPackCallBack& cb = listener ? *listener : emptyListener;
    WString listPath = ResolvePath(L"patcher/temp/inc.sw");
    FILE* listFile = nullptr;
    // Can run more than once: the pointer is cleared after closing, so the success path and a
    // later catch block do not close the file twice.
    auto closeList = [&]() {
        if (listFile)
            std::fclose(listFile);
        listFile = nullptr;
        WRemove(listPath);
    };
    try
    {
        LogFormat(L"UpdateFileFromPack: %ls", packPath.c_str());
        cb.OnReadStart();
        Archive7z archive;
        if (archive.Open(packPath) != 0)
        {
            LogFormat(L"Fail to open pack file: %ls", packPath.c_str());
            throw Failure{PACK_FILE_BROKEN};
        }
        // Set before the first change, since even a pack that fails later may have removed files.
        // LocalBranch clears it again on failure.
        packsChanged = true;
        int n = archive.GetEntryCount();
        std::vector<wchar_t> nameBuf(260);
        auto entryName = [&](int i) {
            if (archive.GetEntryName(i, 260, nameBuf.data()) != 0)
            {
                LogFormat(L"Fail to get file name: %d", i);
                throw Failure{PACK_FILE_BROKEN};
            }
            return WString(nameBuf.data());
        };
        UpdateListMap map;
        // A listed path lives either in the packs or as a loose file below the root folder;
        // IsPathInPack decides which, here as well as during installation.
        auto RemoveListedFile = [this](const WString& decoded) {
            if (IsPathInPack(decoded))
                RemoveFileFromPack(decoded);
            else
                WRemove(ResolvePath(decoded.compare(0, 2, L"./") == 0 ? decoded.substr(2) : decoded));
        };
        bool listFound = false;
        bool pairHeader = false;
        VersionTriple headerTo = kNoVersion;
        for (int i = 0; i < n && !listFound; ++i)
        {
            WString name = entryName(i);
            // The list is the first entry called exactly "inc" below the top folder; the loop
            // condition ends the search there.
            if (EntryRest(name) != L"inc")
                continue;
            const unsigned char* data = nullptr;
            uint64_t size = 0;
            if (archive.ExtractEntry(i, &data, &size) != 0)
            {
                LogFormat(L"Fail to extract file: %ls", name.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            WMakeDirs(listPath);
            if (!WWriteWholeFile(listPath, data, static_cast<size_t>(size), true))
                throw Failure{PACK_FAIL_TO_WRITE_FILE};
            listFile = WFopen(listPath, L"r");
            if (!listFile)
            {
                Log(L"Fail to fopen fnUpdateList");
                WRemove(listPath);
                throw Failure{FAIL_NONE_NAMED};
            }
            listFound = true;
            // Lines are at most 399 characters; a longer one is refused, never split.
            char line[402];
            auto readLine = [&](bool& tooLong) -> bool {
                tooLong = false;
                if (!std::fgets(line, sizeof(line), listFile))
                    return false;
                size_t len = std::strlen(line);
                if (len == sizeof(line) - 1 && line[len - 1] != '\n')
                    tooLong = true;
                else if ((len && line[len - 1] == '\n' ? len - 1 : len) > 399)
                    tooLong = true;
                return true;
            };
            bool tooLong = false;
            if (!readLine(tooLong) || tooLong)
            {
                Log(L"File info in file list error");
                throw Failure{PACK_LIST_ERROR};
            }
            char project[256] = {}, expName[256] = {};
            int unused = 0;
            VersionTriple vf, vt;
            // The first line has one of three shapes, chosen by the caller's arguments: "# EXP
            // PROJ 5" for an expansion, "# 7 preview PROJ 5" for a preview and "# 1.0.0 1.2.0 PROJ
            // 5" for a version pair. The sscanf count must match completely, and the width 255
            // fits the 256-byte buffers.
            if (expansion)
            {
                if (std::sscanf(line, "# %255s %255s %d", expName, project, &unused) != 3)
                {
                    Log(L"File info in file list error");
                    throw Failure{PACK_LIST_ERROR};
                }
                if (RunWide(expName) != *expansion || project != projectName)
                {
                    Log(L"Project name does not match");
                    throw Failure{PACK_WRONG_PROJECT};
                }
            }
            else if (info && info->type == PACK_PREVIEW)
            {
                if (std::sscanf(line, "# %d preview %255s %d", &unused, project, &unused) != 3)
                {
                    Log(L"File info in file list error");
                    throw Failure{PACK_LIST_ERROR};
                }
                if (project != projectName)
                {
                    Log(L"Project name does not match");
                    throw Failure{PACK_WRONG_PROJECT};
                }
            }
            else
            {
                if (std::sscanf(line, "# %d.%d.%d %d.%d.%d %255s %d", &vf.major, &vf.minor, &vf.build, &vt.major,
                                &vt.minor, &vt.build, project, &unused) != 8)
                {
                    Log(L"File info in file list error");
                    throw Failure{PACK_LIST_ERROR};
                }
                if (project != projectName)
                {
                    Log(L"Project name does not match");
                    throw Failure{PACK_WRONG_PROJECT};
                }
                // The local version must lie in the half-open range from..to. A pack 1.0.0 to
                // 1.2.0 accepts 1.0.0 and 1.1.0; local 0.9.0 makes it too new, and 1.2.0 makes it
                // too old, as it would bring nothing.
                if (VersionLess(localCurrent, vf))
                {
                    Log(L"Pack version too new");
                    throw Failure{PACK_VERSION_TOO_NEW};
                }
                if (!VersionLess(localCurrent, vt))
                {
                    Log(L"Pack version too old");
                    throw Failure{PACK_VERSION_TOO_OLD};
                }
                pairHeader = true;
                // Remembered but not applied yet: the version moves on after the last file has
                // been installed.
                headerTo = vt;
            }
            // The list is read again from its start; the header begins with '#' and is skipped
            // like a comment.
            std::rewind(listFile);
            std::string prefix;
            while (readLine(tooLong))
            {
                if (tooLong)
                {
                    LogFormat(L"File list line too long");
                    throw Failure{PACK_LIST_ERROR};
                }
                if (line[0] == '#')
                    continue;
                // Ends the entries: what follows this marker is not read as file lines. The
                // comparison includes the newline, so the marker has to be a complete line of its
                // own.
                if (std::strcmp(line, "-----BEGIN VANTREL SIGNATURE-----\n") == 0)
                    break;
                if (stopFlag)
                    throw StopRequested{};
                char op[64] = {}, field[402] = {};
                int got = std::sscanf(line, "%63s %401s", op, field);
                // For a line of nothing but white space sscanf converts no field and returns EOF.
                // Such lines are allowed, while one with a single field is an error.
                if (got <= 0)
                    continue; // blank line
                if (got != 2 || std::strlen(op) > 49)
                {
                    LogFormat(L"File list line error");
                    throw Failure{PACK_LIST_ERROR};
                }
                WString decoded;
                std::string key;
                if (!DecodeListPath(field, prefix, decoded, key))
                {
                    LogFormat(L"Refused file list path: %ls", RunWide(field).c_str());
                    throw Failure{PACK_LIST_ERROR};
                }
                // A removal takes effect at once, whatever the installation does later.
                if (op[0] == '-')
                    RemoveListedFile(decoded);
                else
                    map.Insert(key, op + 1, decoded);
            }
            closeList();
        }
        if (stopFlag)
            throw StopRequested{};
        if (!listFound)
        {
            Log(L"Pack has no list file");
            throw Failure{PACK_FILE_BROKEN};
        }
        // Verification: every entry that will be written is read and MD5-checked before any
        // file is installed, so a broken pack never leaves a half-installed update (game files
        // of two versions side by side); only the list's removals have taken effect.
        struct Planned
        {
            int index;
            const UpdateListEntry* entry;
            bool inPack;
        };
        // Kept in rising entry order, which the installation relies on when it takes the plans one
        // after another.
        std::vector<Planned> planned;
        // Per entry: 0 not a file of the list (no progress), 1 a listed file left alone, 2 to install.
        std::vector<uint8_t> plannedAt(static_cast<size_t>(n > 0 ? n : 0), 0);
        for (int i = 0; i < n; ++i)
        {
            if (stopFlag)
                throw StopRequested{};
            if (archive.IsDirectory(i))
                continue;
            WString name = entryName(i);
            WString rest = EntryRest(name);
            if (rest.compare(0, 8, L"vantrel/") != 0)
                continue;
            std::string key = WideToUtf8(rest.substr(8));
            // A file in the archive that the list does not name has no digest to be checked
            // against, so the whole pack is refused.
            const UpdateListEntry* e = map.Find(key);
            if (!e)
            {
                LogFormat(L"File is not in the file list: %ls", name.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            bool inPack = IsPathInPack(e->fullPath);
            bool install;
            // An expansion adds what is absent and leaves existing pack files alone. An update
            // installs loose files each time, and pack files when their stored MD5 differs from
            // the list, so pack files already current are not written again.
            if (expansion)
                install = !PackFileExists(e->fullPath);
            else if (!inPack)
                install = true;
            else
            {
                char stored[33];
                CalcPackFileMd5(e->fullPath, stored);
                install = e->md5 != stored;
            }
            if (!install)
            {
                plannedAt[static_cast<size_t>(i)] = 1;
                continue;
            }
            const unsigned char* data = nullptr;
            uint64_t size = 0;
            if (archive.ExtractEntry(i, &data, &size) != 0)
            {
                LogFormat(L"Fail to extract file: %ls", name.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            char md5[33];
            CalcBufferMd5(data, static_cast<size_t>(size), md5);
            // The digest in the list covers the entry's bytes as extracted, before the record
            // inside is unpacked.
            if (e->md5 != md5)
            {
                LogFormat(L"File md5 unmatch: %ls", e->fullPath.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            // Checked whole here: a record the pack layer refuses would stop the installation half-way.
            if (!data || size < 4 || !IsCompressedFileRecord(data, static_cast<uint32_t>(size)) ||
                size > 0xFFFFFFFFull)
            {
                LogFormat(L"Compressed file has no header: %ls", e->fullPath.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            planned.push_back({i, e, inPack});
            plannedAt[static_cast<size_t>(i)] = 2;
        }
        // Installation.
        size_t next = 0;
        for (int i = 0; i < n; ++i)
        {
            if (stopFlag)
                throw StopRequested{};
            double fraction = static_cast<double>(i + 1) / static_cast<double>(n);
            if (plannedAt[static_cast<size_t>(i)] != 2)
            {
                // Entries left alone pass quickly, so they report progress at every tenth index;
                // installed files report each time. With 200 entries, index 50 reports 51/200.
                if (plannedAt[static_cast<size_t>(i)] == 1 && i % 10 == 0)
                    cb.OnReadProgress(fraction);
                continue;
            }
            const Planned& pl = planned[next++];
            const unsigned char* data = nullptr;
            uint64_t size = 0;
            WString name = entryName(i);
            char md5[33] = {};
            // The first pass kept no data, so the entry is extracted a second time, and its digest
            // is compared again before the bytes reach the disk or a pack.
            if (archive.ExtractEntry(i, &data, &size) != 0 ||
                !CalcBufferMd5(data, static_cast<size_t>(size), md5) || pl.entry->md5 != md5)
            {
                LogFormat(L"Fail to extract file: %ls", name.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            const WString& decoded = pl.entry->fullPath;
            if (!pl.inPack)
            {
                WString disk = ResolvePath(decoded.compare(0, 2, L"./") == 0 ? decoded.substr(2) : decoded);
                WMakeDirs(disk);
                int w = WriteUpdateFile(disk, data, static_cast<uint32_t>(size));
                if (w == 2)
                {
                    LogFormat(L"Update fail to write to file: %ls", disk.c_str());
                    throw Failure{PACK_FAIL_TO_WRITE_FILE};
                }
                // The two failures are told apart: 2 is a disk that refuses the file, 1 a record
                // that does not unpack, which puts the blame on the pack.
                if (w == 1)
                {
                    LogFormat(L"Update fail to uncompress file: %ls", disk.c_str());
                    throw Failure{PACK_FILE_BROKEN};
                }
            }
            else if (!AddFileToPack(decoded, data, static_cast<uint32_t>(size)))
            {
                LogFormat(L"Update fail to add file: %ls to pack with path: %ls", EntryRest(name).c_str(),
                          decoded.c_str());
                throw Failure{PACK_FILE_BROKEN};
            }
            WString rel = decoded.compare(0, 2, L"./") == 0 ? decoded.substr(2) : decoded;
            WString loose = texts[3] + L"/" + rel;
            // Done after the new file is in place: the loose copy of the same path below texts[3]
            // and its ".dep" companion go, so no outdated copy remains beside the installed one.
            WRemove(loose);
            WRemove(loose + L".dep");
            cb.OnReadProgress(fraction);
        }
        cb.OnReadDone();
        if (!expansion)
        {
            if (pairHeader)
            {
                LogFormat(L"Updated to: %d.%d.%d", headerTo.major, headerTo.minor, headerTo.build);
                // The version is pending here; CommitPendingVersion records it once the packs have
                // been closed. localCurrent moves at once, because ServerBranch chooses the next
                // pack by it. An expansion skips this and leaves the version as it was.
                pendingVersion = headerTo;
                pendingVersionSet = true;
                localCurrent = headerTo;
            }
            else if (info && info->type == PACK_PREVIEW)
            {
                SetPendingPreview(info->previewId);
                std::lock_guard<std::mutex> lock(textLock);
                localPreview = info->previewId;
            }
        }
        return 0;
    }
    catch (const StopRequested&)
    {
        closeList();
        return kStopSignal;
    }
    catch (const Failure& f)
    {
        closeList();
        // The default result for reasons without a code of their own; the two version mismatches
        // override it and ask through a message box instead of the status line.
        int result = 1;
        switch (f.name)
        {
        case PACK_VERSION_TOO_OLD:
            Ask(L"pack version is lower then local version, stop update", 1);
            result = 32;
            break;
        case PACK_VERSION_TOO_NEW:
            Ask(L"pack is too new, use lower version first", 1);
            result = 33;
            break;
        case PACK_LIST_ERROR: SetStatus(L"file list of pack has error, stop update"); break;
        case PACK_WRONG_PROJECT: SetStatus(L"pack has wrong project name"); break;
        case PACK_FILE_BROKEN: SetStatus(L"pack is broken, stop update"); break;
        case PACK_FAIL_TO_WRITE_FILE: SetStatus(L"fail to write file"); break;
        default: break;
        }
        LogFormat(L"UseUpdatePack failed: %ls", FailureName(f.name));
        WRemove(listPath);
        return result;
    }
}
} // namespace PatcherSpace
