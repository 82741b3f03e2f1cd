#include "QuarnEngine/Quarn/Patcher/Patcher.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <random>
#include <unistd.h>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AMemFile.h"
#include "QuarnEngine/Quarn/AFile/AWScriptFile.h"
#include "QuarnEngine/Quarn/BiLog/BiLogUtil.h"
#include "QuarnEngine/Quarn/Patcher/Archive7z.h"
#include "QuarnEngine/Quarn/Patcher/PatcherListeners.h"
#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "QuarnEngine/Quarn/Task/TaskLuaModule.h"

namespace PatcherSpace
{
namespace
{
std::atomic<bool> g_LowSpaceAccepted{false};

void BiByCode(const std::string& code) { PV::BiLogUtil::Instance()->UploadLogByCode(code); }
void BiByCodeAndExt(const std::string& code, const std::string& a, const std::string& b)
{
    PV::BiLogUtil::Instance()->UploadLogByCodeAndExtInfo(code, a, b);
}
void BiStep(const std::string& code, int32_t a, int32_t b) { PV::BiLogUtil::Instance()->UploadStepLog(code, a, b); }
const PatcherStepReporter kBiReporter{BiByCode, BiByCodeAndExt, BiStep};
const PatcherStepReporter* g_Reporter = &kBiReporter;

int32_t Clamp32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

const unsigned char* DecodeTable()
{
    static unsigned char table[256];
    static std::once_flag once;
    std::call_once(once, [] { Base64Alt_BuildDecodeTable(table); });
    return table;
}

WString W(const std::string& s) { return Utf8ToWide(s); }
} // namespace

Patcher& Patcher::Instance()
{
    static Patcher instance;
    return instance;
}

Patcher::Patcher() { DecodeTable(); }
Patcher::~Patcher() { updateLog.Close(); }

void Patcher::SetStepReporter(const PatcherStepReporter* reporter) { g_Reporter = reporter ? reporter : &kBiReporter; }
const std::atomic<bool>& Patcher::LowSpaceAccepted() { return g_LowSpaceAccepted; }
void Patcher::ResetLowSpaceAcceptance() { g_LowSpaceAccepted = false; }

void Patcher::StepCode(int code) { g_Reporter->byCode(std::to_string(code)); }
void Patcher::StepTexts(int code, const std::string& a, const std::string& b)
{
    g_Reporter->byCodeAndExt(std::to_string(code), a, b);
}
void Patcher::StepNumbers(int code, int64_t a, int64_t b) { g_Reporter->step(std::to_string(code), Clamp32(a), Clamp32(b)); }

void Patcher::ReportTotal(double f)
{
    if (callbacks.ReportTotalProgress)
        callbacks.ReportTotalProgress(f);
}
void Patcher::ReportStep(double f)
{
    if (callbacks.ReportStepProgress)
        callbacks.ReportStepProgress(f);
}

// ---- configuration, texts, log --------------------------------------------------------

void Patcher::Configure(const PatcherHostConfig* config)
{
    if (!config)
        return;
    minVersion = config->minVersion;
    shippedBaseVersion = config->baseVersion;
    resetOnBaseDowngrade = config->resetOnBaseDowngrade != 0;
    preview = config->preview != 0;
    for (int k = 0; k < 11; ++k)
        texts[k] = WideFromUtf16z(config->texts[k]);
    rootFolder = texts[1];
    projectName = WideToUtf8(texts[6]);
    WString logPath = ResolvePath(L"patcher/log/update.log");
    WMakeDirs(logPath);
    updateLog.Open(logPath.c_str(), 5, 307200);
    LoadIni(texts[4]);
    PackSetLogFunc(PackLogSink);
}

void Patcher::Release()
{
    updateLog.Close();
    translations.clear();
}

WString Patcher::ResolvePath(const WString& path) const
{
    if (!path.empty() && (path[0] == L'\\' || path[0] == L'/'))
        return path;
    if (path.find(L':') != WString::npos || rootFolder.empty())
        return path;
    return rootFolder + L"/" + path;
}

void Patcher::LoadIni(const WString& text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    for (wchar_t c : text)
        units.push_back(static_cast<uint16_t>(static_cast<uint32_t>(c) & 0xFFFF));
    if (units.empty())
        return;
    AMemFile mem;
    mem.Attach(reinterpret_cast<unsigned char*>(units.data()), static_cast<uint32_t>(units.size() * 2), 0);
    AWScriptFile script;
    if (script.Open(&mem))
        ParseTranslations(script);
    mem.Detach();
}

bool Patcher::ParseTranslations(AWScriptFile& file)
{
    WString key, eq, value;
    for (;;)
    {
        if (!ReadNextToken(file, true, key))
            return true;
        if (!ReadNextToken(file, true, eq) || eq != L"=" || !ReadNextToken(file, true, value))
            return false;
        translations[key] = value;
    }
}

WString Patcher::Translate(const WString& text) const
{
    auto it = translations.find(text);
    if (it == translations.end() || it->second.empty())
        return text;
    return it->second;
}

WString Patcher::TranslateFormat(const WString& format) const
{
    WString t = Translate(format);
    // A translation whose conversions differ would read the arguments as the wrong types.
    if (t != format && WFormatSignature(t) != WFormatSignature(format))
        return format;
    return t;
}

void Patcher::SetStatus(const WString& text)
{
    if (callbacks.ShowStatusText)
        callbacks.ShowStatusText(WideToUtf8(Translate(text)).c_str());
}

void Patcher::SetStatusFormatted(const wchar_t* format, ...)
{
    WString f = TranslateFormat(format);
    va_list args;
    va_start(args, format);
    WString text = WFormatTextV(1024, f.c_str(), args);
    va_end(args);
    if (callbacks.ShowStatusText)
        callbacks.ShowStatusText(WideToUtf8(text).c_str());
}

int32_t Patcher::Ask(const WString& text, int32_t kind)
{
    if (!callbacks.ShowMessage)
        return 0;
    return callbacks.ShowMessage(WideToUtf8(Translate(text)).c_str(), kind);
}

int32_t Patcher::AskFormatted(int32_t kind, const wchar_t* format, ...)
{
    WString f = TranslateFormat(format);
    va_list args;
    va_start(args, format);
    WString text = WFormatTextV(1024, f.c_str(), args);
    va_end(args);
    if (callbacks.ShowStatusText)
        callbacks.ShowStatusText(WideToUtf8(text).c_str());
    if (!callbacks.ShowMessage)
        return 0;
    return callbacks.ShowMessage(WideToUtf8(text).c_str(), kind);
}

std::string Patcher::VersionText(const VersionTriple& v)
{
    return std::to_string(v.major) + "-" + std::to_string(v.minor) + "-" + std::to_string(v.build);
}

void Patcher::Log(const WString& text)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    WString line = WFormatText(400, L"%d/%d/%d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                               tm.tm_hour, tm.tm_min, tm.tm_sec);
    line += text;
    line += L"\r\n";
    updateLog.Write(line);
    updateLog.Flush();
}

void Patcher::LogFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    WString text = WFormatTextV(1024, format, args);
    va_end(args);
    Log(text);
}

void Patcher::PackLogSink(const char* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    Instance().Log(Utf8ToWide(buf));
}

// ---- local version record -------------------------------------------------------------

bool Patcher::ParseLocalVersion(const std::string& text, VersionTriple& current, VersionTriple& base,
                                std::string& previewOut)
{
    int format = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "version:%d\n%n", &format, &consumed) != 1)
        return false;
    const char* rest = text.c_str() + consumed;
    VersionTriple c, b;
    char previewBuf[256] = {};
    if (format == 2)
    {
        if (std::sscanf(rest, "current:%d.%d.%d\nbase:%d.%d.%d\npreview:%255s", &c.major, &c.minor, &c.build,
                        &b.major, &b.minor, &b.build, previewBuf) != 7)
            return false;
        current = c;
        base = b;
        previewOut = previewBuf;
        return true;
    }
    if (format == 1)
    {
        if (std::sscanf(rest, "current:%d.%d.%d\nbase:%d.%d.%d", &c.major, &c.minor, &c.build, &b.major, &b.minor,
                        &b.build) != 6)
            return false;
        current = c;
        base = b;
        previewOut = "none";
        return true;
    }
    return false;
}

bool Patcher::ReadLocalVersion(VersionTriple& current, VersionTriple& base, std::string& previewOut) const
{
    FILE* fp = WFopen(ResolvePath(L"patcher/config/game_ver.sw"), L"rb");
    if (!fp)
        return false;
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof(buf) - 1, fp);
    std::fclose(fp);
    buf[n] = 0;
    return ParseLocalVersion(buf, current, base, previewOut);
}

bool Patcher::WriteLocalVersion(const VersionTriple& current, const VersionTriple& base, const std::string& prev)
{
    char buf[512];
    int n = std::snprintf(buf, sizeof(buf), "version:%d\ncurrent:%d.%d.%d\nbase:%d.%d.%d\npreview:%s", 2,
                          current.major, current.minor, current.build, base.major, base.minor, base.build,
                          prev.c_str());
    bool valid = n > 0 && n <= 255 && !prev.empty() && prev.find_first_of(" \t\r\n") == std::string::npos;
    WString path = ResolvePath(L"patcher/config/game_ver.sw");
    WMakeDirs(path);
    // Written aside and renamed: a run killed here leaves the old record or the new one.
    if (!valid || !WWriteWholeFileAtomic(path, buf, static_cast<size_t>(n)))
    {
        Log(L"Fail to write version file");
        return false;
    }
    localBase = base;
    LogFormat(L"Succeeded to update to: %d.%d.%d / %d.%d.%d +%ls", current.major, current.minor, current.build,
              base.major, base.minor, base.build, W(prev).c_str());
    return true;
}

VersionTriple Patcher::GetLocalVersion() const
{
    VersionTriple c, b;
    std::string p;
    return ReadLocalVersion(c, b, p) ? c : kNoVersion;
}

std::string Patcher::GetLocalPreview() const
{
    VersionTriple c, b;
    std::string p;
    return ReadLocalVersion(c, b, p) ? p : std::string("none");
}

bool Patcher::InitLocalVersion(int dest)
{
    VersionTriple current{0, 0, 1}, base{0, 0, 1};
    std::string prev = "none";
    ReadLocalVersion(current, base, prev);
    if (callbacks.ConfirmPackReset && !callbacks.ConfirmPackReset())
        return false;
    if (dest == DEST_PREVIEW)
        prev = "none";
    else
        current = base = VersionTriple{0, 0, 1};
    // The reset state is recorded before the packs are touched: a run killed while they are
    // recreated starts again from it.
    WriteLocalVersion(current, base, prev);
    PackFinalize();
    SetUpdateDest(dest);
    RemoveOldZipPacks();
    PackCreateNew(nullptr);
    PackFinalize();
    if (!WriteLocalVersion(current, base, prev))
        return false;
    std::lock_guard<std::mutex> lock(textLock);
    if (dest == DEST_PREVIEW)
        localPreview = "none";
    else
        localCurrent = localBase = VersionTriple{0, 0, 1};
    return true;
}

void Patcher::SetPendingPreview(const std::string& id)
{
    LogFormat(L"Preview patch updated to: %ls", W(id).c_str());
    pendingPreview = id;
    pendingPreviewSet = true;
}

bool Patcher::CommitPendingVersion()
{
    if (!pendingVersionSet && !pendingPreviewSet)
        return true;
    VersionTriple c = kNoVersion, b = kNoVersion;
    std::string p = "none";
    ReadLocalVersion(c, b, p);
    if (pendingVersionSet)
    {
        c = pendingVersion;
        pendingVersionSet = false;
    }
    if (pendingPreviewSet)
    {
        p = pendingPreview;
        pendingPreviewSet = false;
    }
    bool ok = WriteLocalVersion(c, b, p);
    if (ok)
        LogFormat(L"Succeeded to update to: %d.%d.%d +%ls", c.major, c.minor, c.build, W(p).c_str());
    return ok;
}

void Patcher::SetUpdateDest(int dest)
{
    if (dest == DEST_RESOURCE)
        PackSetRootFolder(WideToUtf8(texts[1]).c_str());
    else if (dest == DEST_PREVIEW)
        PackSetRootFolder(WideToUtf8(texts[2]).c_str());
    else
        throw "bad UpdateDestType";
    packOpenDest = dest;
}

void Patcher::PrepareServerUrls()
{
    serverBaseUrl = texts[7];
    AppendSlash(serverBaseUrl);
    packFolderUrl = serverBaseUrl + L"patches/";
    versionListUrl = texts[8];
    AppendSlash(versionListUrl);
    versionListUrl += L"version.txt";
    altPackBaseUrl = texts[9];
}

WString Patcher::PackFileName(const PACK_INFO& info) const
{
    if (info.type == PACK_PAIR && info.pair)
    {
        const VERSION_PAIR& p = *info.pair;
        return WFormatText(256, L"PELAN-%d.%d.%d-%d.%d.%d%ls", p.VerFrom.major, p.VerFrom.minor, p.VerFrom.build,
                           p.VerTo.major, p.VerTo.minor, p.VerTo.build, texts[5].c_str());
    }
    if (info.type == PACK_PREVIEW)
        return WFormatText(256, L"Preview-%ls%ls", W(info.previewId).c_str(), texts[5].c_str());
    return WString();
}

WString Patcher::AltPackUrl(const PACK_INFO& info) const
{
    return altPackBaseUrl.empty() ? WString() : altPackBaseUrl + PackFileName(info);
}
WString Patcher::ServerPackUrl(const PACK_INFO& info) const
{
    return packFolderUrl.empty() ? WString() : packFolderUrl + PackFileName(info);
}
WString Patcher::PackDownloadPath(const PACK_INFO& info) const { return L"patcher/packs/" + PackFileName(info); }
WString Patcher::PackBackupPath(const PACK_INFO& info) const { return L"patcher/packs_bak/" + PackFileName(info); }

bool Patcher::EnsureFreeSpace(uint64_t bytes)
{
    if (g_LowSpaceAccepted)
        return true;
    if (callbacks.HasFreeSpace && callbacks.HasFreeSpace(WideToUtf8(texts[1]).c_str(), bytes))
        return true;
    Log(L"Not enough disk space");
    if (Ask(L"notify not enough disk space", 2) == 2)
    {
        g_LowSpaceAccepted = true;
        return true;
    }
    return false;
}

bool Patcher::QueryFreeSpace(uint64_t bytes)
{
    return callbacks.HasFreeSpace && callbacks.HasFreeSpace(WideToUtf8(texts[1]).c_str(), bytes);
}

void Patcher::ResetRun()
{
    serverVersion = kNoVersion;
    versionList.Reset();
    {
        std::lock_guard<std::mutex> lock(textLock);
        serverPreview = "none";
    }
    packsChanged = false;
    pendingVersionSet = false;
    packOpenTime = 0;
    state = 0;
    SetStatus(L"");
    ReportTotal(0);
    ReportStep(0);
    stopFlag = false;
}

void Patcher::FinishRun()
{
    if (PackFinalize())
        CommitPendingVersion();
    CleanPackDownloads();
    CleanTempFolder();
    state = 0;
}

namespace
{
struct CleanPackUser
{
    Patcher* patcher;
    VersionTriple current;
};
void DeleteFileFunc(void*, const char* path)
{
    if (path)
        std::remove(path);
}
} // namespace

void Patcher::CleanPackTempFileFunc::func(void* user, const char* path)
{
    const CleanPackUser* u = static_cast<const CleanPackUser*>(user);
    if (!u || !path || !VersionValid(u->current))
        return;
    std::string p(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        slash = p.rfind('\\');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    VersionTriple from, to;
    char suffix[256];
    int n = std::sscanf(name.c_str(), "PELAN-%d.%d.%d-%d.%d.%d%255s", &from.major, &from.minor, &from.build,
                        &to.major, &to.minor, &to.build, suffix);
    if (n == 7 && VersionValid(to) && VersionGreater(to, u->current))
        return;
    std::remove(path);
}

void Patcher::CleanPackDownloads()
{
    VersionTriple c, b;
    std::string p;
    if (!ReadLocalVersion(c, b, p) || !callbacks.ForEachFileInFolder)
        return;
    CleanPackUser user{this, c};
    callbacks.ForEachFileInFolder(WideToUtf8(ResolvePath(L"patcher/packs/")).c_str(), &user,
                                  CleanPackTempFileFunc::func);
    callbacks.ForEachFileInFolder(WideToUtf8(ResolvePath(L"patcher/packs_bak/")).c_str(), &user,
                                  CleanPackTempFileFunc::func);
}

void Patcher::CleanTempFolder()
{
    if (callbacks.ForEachFileInFolder)
        callbacks.ForEachFileInFolder(WideToUtf8(ResolvePath(L"patcher/temp/")).c_str(), nullptr, DeleteFileFunc);
}
} // namespace PatcherSpace
