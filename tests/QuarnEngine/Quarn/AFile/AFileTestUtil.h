#pragma once
// Shared fixture of the file-module tests: a private temp folder, captured file-module
// reports, a selected key set, and helpers that build real packages and run the
// independent Python reader on them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"
#include "tests/TestTempDir.h"

namespace afiletest
{
namespace fs = std::filesystem;

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Reports may come from several reader threads at once.
inline void CaptureLog(int, const char* text)
{
    static std::mutex s_Lock;
    std::lock_guard<std::mutex> lock(s_Lock);
    Log().push_back(text);
}

inline std::string SourceDir()
{
    const char* env = std::getenv("MOVRA_SOURCE_DIR");
    return env ? env : MOVRA_SOURCE_DIR;
}

inline std::vector<unsigned char> Bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

inline uint32_t Crc(const std::vector<unsigned char>& data)
{
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

inline uint32_t ReadU32(const std::vector<unsigned char>& d, size_t at)
{
    return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

inline void WriteU32(std::vector<unsigned char>& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        d[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// One entry as the Python reader reports it.
struct ReaderEntry
{
    uint32_t length;
    uint32_t stored;
    uint32_t crc;
};

struct ReaderResult
{
    int status = -1;
    std::string output;
    uint32_t count = 0;
    uint64_t logicalSize = 0;
    std::map<std::string, ReaderEntry> entries;
};

class AFileTest : public ::testing::Test
{
public:
    static constexpr int kLayer = 3;

    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = TestProcessTempDir() /
                (std::string("afile-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        Log().clear();
        af_SetLogCallback(CaptureLog);
        af_SelectPackageKey(77);
        g_AFilePackMan.ClearNotFound();
        AFilePackage::SetSplitSize(AFPCK_SPLIT_SIZE);
    }

    void TearDown() override
    {
        g_AFilePackMan.ReleaseAllLayers();
        AFilePackage::SetSplitSize(AFPCK_SPLIT_SIZE);
        af_SetLogCallback(nullptr);
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }

    std::string Path(const std::string& rel) const { return (m_Dir / rel).string(); }

    void WriteFile(const std::string& rel, const std::vector<unsigned char>& data)
    {
        fs::path p = m_Dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    void WriteFile(const std::string& rel, const std::string& text) { WriteFile(rel, Bytes(text)); }

    std::vector<unsigned char> ReadFile(const std::string& rel) const
    {
        std::ifstream f(m_Dir / rel, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    bool Logged(const std::string& part) const
    {
        for (const std::string& line : Log())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    int CountLogged(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : Log())
            if (line.find(part) != std::string::npos)
                n++;
        return n;
    }

    // Stores the data as the writers do: zlib when shorter, else the bytes themselves.
    static bool Put(AFilePackage& pck, const std::string& name, const std::vector<unsigned char>& data, bool replace)
    {
        uLongf len = compressBound(static_cast<uLong>(data.size()));
        std::vector<unsigned char> out(len);
        const void* stored = data.data();
        uint32_t storedLen = static_cast<uint32_t>(data.size());
        if (!data.empty() && compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), 6) == Z_OK &&
            len < data.size())
        {
            stored = out.data();
            storedLen = static_cast<uint32_t>(len);
        }
        return replace ? pck.ReplaceFile(name.c_str(), stored, static_cast<uint32_t>(data.size()), storedLen)
                       : pck.AppendFile(name.c_str(), stored, static_cast<uint32_t>(data.size()), storedLen);
    }

    // A real package in the temp folder, written through the package writer.
    void MakePackage(const std::string& rel, const std::map<std::string, std::string>& files)
    {
        g_AFilePackMan.SetLayer(9, m_Dir.string().c_str(), false);
        fs::create_directories((m_Dir / rel).parent_path());
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(9, rel.c_str(), "", AFilePackage::CREATENEW, false, false));
        for (const auto& [name, text] : files)
            ASSERT_TRUE(Put(pck, name, Bytes(text), false));
        ASSERT_TRUE(pck.Close(true));
        g_AFilePackMan.ReleaseLayer(9);
    }

    ReaderResult RunReader(const std::string& rel, uint32_t split = AFPCK_SPLIT_SIZE) const
    {
        const AFilePackKeySet& k = AFilePackMan::GetKeySet();
        std::string out = (m_Dir / "reader.out").string();
        char cmd[4096];
        std::snprintf(cmd, sizeof(cmd), "'%s' '%s/tests/QuarnEngine/Quarn/AFile/pkgreader.py' '%s' %u %u %u %u %u > '%s' 2>&1",
                      AFILE_PYTHON, SourceDir().c_str(), (m_Dir / rel).string().c_str(), k.guard0, k.guard1, k.mask0, k.mask1, split,
                      out.c_str());
        ReaderResult r;
        r.status = std::system(cmd);
        std::ifstream f(out);
        std::string line;
        while (std::getline(f, line))
        {
            r.output += line + "\n";
            if (line.rfind("package ", 0) == 0)
            {
                std::istringstream in(line.substr(8));
                std::string version;
                in >> version >> r.count >> r.logicalSize;
            }
            else if (line.rfind("entry ", 0) == 0)
            {
                std::string rest = line.substr(6);
                std::istringstream in(rest);
                std::string name;
                std::getline(in, name, '\t');
                ReaderEntry e{};
                std::string crc;
                in >> e.length >> e.stored >> crc;
                e.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
                r.entries[name] = e;
            }
        }
        return r;
    }

    fs::path m_Dir;
};
}
