#pragma once
// Shared fixtures of the patcher tests: temporary folders, shipped packs, a scripted host
// whose downloads copy files from a folder standing in for the update server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/Patcher/PackDLL.h"
#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Patcher/PatcherApi.h"
#include "tests/TestTempDir.h"
#include "tools/patchpack/PatchPackWriter.h"

namespace patcher_test_util
{
namespace fs = std::filesystem;

inline std::string MakeTempDir(const std::string& tag)
{
    std::string pattern = (TestProcessTempDir() / ("patcher_" + tag + "_XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    char* made = mkdtemp(buf.data());
    return made ? std::string(made) : std::string();
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline int Shell(const std::string& cmd) { return std::system(("( " + cmd + " ) >/dev/null 2>&1").c_str()); }

// Makes the 17 packs of a folder, with the given files (path -> content).
inline void MakePacks(const std::string& folder, const std::map<std::string, std::string>& files)
{
    PatcherSpace::PackSetRootFolder(folder.c_str());
    ASSERT_TRUE(PatcherSpace::PackCreateNew(nullptr));
    for (const auto& [path, content] : files)
    {
        std::vector<uint8_t> rec = PatchPack::MakeRecord(Bytes(content));
        ASSERT_TRUE(PatcherSpace::AddFileToPack(PatcherSpace::Utf8ToWide(path), rec.data(),
                                                static_cast<uint32_t>(rec.size())))
            << path;
    }
    ASSERT_TRUE(PatcherSpace::PackFinalize());
}

// Reads a file from a folder's packs: false when it is absent or unreadable.
inline bool ReadPackFile(const std::string& folder, const std::string& path, std::string& out)
{
    PatcherSpace::PackSetRootFolder(folder.c_str());
    if (!PatcherSpace::PackInitialize(false, nullptr))
        return false;
    AFilePackage* p = g_AFilePackMan.FindPackage(PatcherSpace::PACK_LAYER, path.c_str());
    FILEENTRY e;
    bool ok = false;
    if (p && p->CheckFileEntry(path.c_str(), &e))
    {
        std::vector<unsigned char> buf(e.dwLength + 1);
        uint32_t len = e.dwLength;
        ok = p->ReadFile(e, buf.data(), &len);
        out.assign(reinterpret_cast<const char*>(buf.data()), len);
    }
    PatcherSpace::PackFinalize();
    return ok;
}

// Every entry of every pack of a folder reads back whole; the count of live entries.
inline bool AllPackEntriesRead(const std::string& folder, int* count = nullptr)
{
    PatcherSpace::PackSetRootFolder(folder.c_str());
    if (!PatcherSpace::PackInitialize(false, nullptr))
        return false;
    bool ok = true;
    int n = 0;
    for (int i = 0; i < g_AFilePackMan.GetNumPackages(PatcherSpace::PACK_LAYER); ++i)
    {
        AFilePackage* p = g_AFilePackMan.GetPackage(PatcherSpace::PACK_LAYER, i);
        for (int k = 0; k < p->GetFileNumber(); ++k)
        {
            FILEENTRY_READ* r = p->GetFileEntryByIndex(k);
            if (!r->IsValid())
                continue;
            FILEENTRY e;
            AFilePackage::CopyEntryInfo(&e, r);
            std::vector<unsigned char> buf(e.dwLength + 1);
            uint32_t len = e.dwLength;
            if (!p->ReadFile(e, buf.data(), &len) || len != e.dwLength)
                ok = false;
            ++n;
        }
    }
    PatcherSpace::PackFinalize();
    if (count)
        *count = n;
    return ok;
}

// The scripted host: downloads copy "<server>/<name>" for a URL "srv://x/<name>[?query]".
struct Host
{
    static Host*& Current()
    {
        static Host* current = nullptr;
        return current;
    }

    std::string serverDir;
    std::vector<std::string> statuses, messages, downloads;
    std::vector<std::string> steps; // "code", "code:a:b", "code|a|b"
    std::function<int32_t(const std::string&, int32_t)> answer = [](const std::string&, int32_t) { return 2; };
    uint64_t freeSpace = UINT64_MAX;
    int32_t askPermission = 0;
    bool rememberedAllowed = true;
    int downloadFailures = 0; // the next this many downloads fail
    std::function<void(const std::string& url)> onDownload;
    std::vector<double> totals;
    int notifySync = 0;

    static std::string NameOf(const char* url)
    {
        std::string u = url ? url : "";
        size_t q = u.find('?');
        if (q != std::string::npos)
            u = u.substr(0, q);
        size_t slash = u.rfind('/');
        return slash == std::string::npos ? u : u.substr(slash + 1);
    }

    static int32_t Copy(const char* url, const char* path, void* listener, const PatcherSpace::DownloadEventTable* ev)
    {
        Host* h = Current();
        h->downloads.push_back(url ? url : "");
        if (h->onDownload)
            h->onDownload(url ? url : "");
        if (h->downloadFailures > 0)
        {
            --h->downloadFailures;
            ev->OnNetError(listener, 7, 404);
            return 0;
        }
        std::string src = h->serverDir + "/" + NameOf(url);
        std::ifstream in(src, std::ios::binary);
        if (!in)
        {
            ev->OnNetError(listener, 22, 404);
            return 0;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ev->OnFileStart(listener, data.size());
        std::ofstream out(path, std::ios::binary);
        size_t chunk = data.size() / 4 + 1;
        for (size_t off = 0; off < data.size(); off += chunk)
        {
            size_t n = std::min(chunk, data.size() - off);
            out.write(data.data() + off, static_cast<std::streamsize>(n));
            if (!ev->OnProgressChange(listener, off + n))
                return 0;
        }
        ev->OnFileDone(listener);
        return 1;
    }

    void Install()
    {
        Current() = this;
        auto& cb = PatcherSpace::Patcher::Instance().callbacks;
        cb = PatcherSpace::PatcherHostCallbacks{};
        cb.ReportTotalProgress = [](double v) { Current()->totals.push_back(v); };
        cb.ReportStepProgress = [](double) {};
        cb.ShowStatusText = [](const char* t) { Current()->statuses.push_back(t); };
        cb.ForEachFileInFolder = [](const char* folder, void* user, PatcherSpace::PerFileFunc fn) {
            std::error_code ec;
            for (auto& e : fs::directory_iterator(folder, ec))
                if (e.is_regular_file())
                    fn(user, e.path().string().c_str());
        };
        cb.NotifyResBaseSync = [](const char*) { Current()->notifySync++; };
        cb.HasFreeSpace = [](const char*, uint64_t n) { return n <= Current()->freeSpace; };
        cb.ShowMessage = [](const char* t, int32_t kind) {
            Current()->messages.push_back(t);
            return Current()->answer(t, kind);
        };
        cb.QueryDownloadPermission = [](bool* remembered) {
            *remembered = Current()->rememberedAllowed;
            return Current()->askPermission;
        };
        cb.StoreDownloadPermission = [](bool*) {};
        cb.ConfirmPackReset = []() { return true; };
        cb.StartDownload = [](const char* url, const char* path, uint64_t, void* l,
                              const PatcherSpace::DownloadEventTable* ev) { return Copy(url, path, l, ev); };
        cb.StartCheckedDownload = [](const char* url, const char* path, const char*, void* l,
                                     const PatcherSpace::DownloadEventTable* ev) { return Copy(url, path, l, ev); };
        static const PatcherSpace::PatcherStepReporter reporter{
            [](const std::string& c) { Current()->steps.push_back(c); },
            [](const std::string& c, const std::string& a, const std::string& b) {
                Current()->steps.push_back(c + "|" + a + "|" + b);
            },
            [](const std::string& c, int32_t a, int32_t b) {
                Current()->steps.push_back(c + ":" + std::to_string(a) + ":" + std::to_string(b));
            }};
        PatcherSpace::Patcher::SetStepReporter(&reporter);
    }

    bool HasStep(const std::string& prefix) const
    {
        for (const auto& s : steps)
            if (s.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    bool HasMessage(const std::string& text) const
    {
        for (const auto& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// A patcher world: shipped packs at 1.0.0, an empty resource folder, a server folder.
struct World
{
    std::string root, shipped, res, previewDir, loose, server;
    std::u16string texts[11];
    PatcherSpace::PatcherHostConfig config{};
    Host host;

    void Create(const std::string& tag)
    {
        root = MakeTempDir(tag);
        shipped = root + "/shipped";
        res = root + "/res";
        previewDir = root + "/preview";
        loose = root + "/loose";
        server = root + "/server";
        for (const auto& d : {shipped, res, previewDir, loose, server})
            fs::create_directories(d);
        MakePacks(shipped, {{"lua/main.lua", "print('base')"}, {"configs/a.txt", "base a"}});
        host.serverDir = server;
        config.minVersion = {1, 0, 0};
        config.baseVersion = {1, 0, 0};
        SetText(0, shipped);
        SetText(1, res);
        SetText(2, previewDir);
        SetText(3, loose);
        SetText(5, ".7z");
        SetText(6, "demo");
        SetText(7, "srv://main/");
        SetText(8, "srv://list/");
    }

    void SetText(int k, const std::string& v)
    {
        texts[k] = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(v));
        config.texts[k] = texts[k].c_str();
    }

    void Configure()
    {
        PatcherSpace::Patcher::Instance().Release();
        PatcherSpace::Patcher::ResetLowSpaceAcceptance();
        host.Install();
        patcher_Init(&config);
    }

    void Destroy()
    {
        PatcherSpace::PackFinalize();
        PatcherSpace::Patcher::Instance().Release();
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }

    // A pair pack from -> to on the server; returns its MD5.
    std::string AddPairPack(const std::string& from, const std::string& to,
                            const std::vector<PatchPack::PackFile>& files,
                            const std::vector<std::string>& removes = {}, const std::string& project = "demo")
    {
        PatchPack::PackSpec spec;
        spec.header = PatchPack::PairHeader(from, to, project);
        spec.files = files;
        spec.removes = removes;
        std::string path = server + "/PELAN-" + from + "-" + to + ".7z";
        std::string error;
        EXPECT_TRUE(PatchPack::WritePack(path, spec, &error)) << error;
        std::string data = ReadText(path);
        return PatchPack::Md5Text(std::vector<uint8_t>(data.begin(), data.end()));
    }

    void WriteVersionList(const std::string& text) { WriteText(server + "/version.txt", text); }

    std::string Record() const { return ReadText(res + "/patcher/config/game_ver.sw"); }
};
} // namespace patcher_test_util
