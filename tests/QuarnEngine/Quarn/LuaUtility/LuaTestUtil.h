#pragma once
// Shared fixture of the Lua host tests: a Lua state with every native module opened, a
// private data folder as package layer 0, captured console output, little-endian byte
// writers for synthetic data files, and Lua test scripts run from this folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"
#include "base/Logging.h"
#include "tests/TestTempDir.h"

namespace luatest
{
namespace fs = std::filesystem;

inline std::string SourceDir()
{
    const char* env = std::getenv("MOVRA_SOURCE_DIR");
    return env ? env : MOVRA_SOURCE_DIR;
}

inline std::string& Console()
{
    static std::string s_Console;
    return s_Console;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    char buf[4096];
    vsnprintf(buf, sizeof(buf), format, args);
    Console() += buf;
    Console() += '\n';
    return 0;
}

// Little-endian writer of synthetic data files.
class Bytes
{
public:
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& Str(const std::string& s) { return Raw(s.data(), s.size()); }
    Bytes& Add(const std::vector<unsigned char>& v) { return Raw(v.data(), v.size()); }
    Bytes& Raw(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<unsigned char> data;
};

// Writer of the LZ bit blocks of the skill data: literals and copies, greedy matches.
class LzBitsWriter
{
public:
    void Bits(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--)
        {
            if (m_nBit == 0)
                out.push_back(0);
            if ((v >> i) & 1)
                out.back() = static_cast<unsigned char>(out.back() | (0x80 >> m_nBit));
            m_nBit = (m_nBit + 1) & 7;
        }
    }
    void Literal(unsigned char c)
    {
        if (c < 0x80)
            Bits(c, 8);
        else
            Bits(0x100 | (c & 0x7F), 9);
    }
    void Copy(uint32_t distance, uint32_t length)
    {
        if (distance < 64)
            Bits(0x3C0 | distance, 10);
        else if (distance < 320)
            Bits(0xE00 | (distance - 64), 12);
        else
            Bits((0x6u << 13) | (distance - 320), 16);
        if (length == 3)
        {
            Bits(0, 1);
            return;
        }
        int k = 1;
        while (length >= (1u << (k + 2)))
            k++;
        Bits((1u << k) - 1, k);
        Bits(0, 1);
        Bits(length - (1u << (k + 1)), k + 1);
    }
    std::vector<unsigned char> out;

private:
    int m_nBit = 0;
};

inline std::vector<unsigned char> LzBitsCompress(const std::vector<unsigned char>& in)
{
    LzBitsWriter w;
    size_t i = 0;
    while (i < in.size())
    {
        size_t bestLen = 0, bestDist = 0;
        size_t maxDist = i < 8511 ? i : 8511;
        for (size_t d = 1; d <= maxDist; d++)
        {
            size_t len = 0;
            while (i + len < in.size() && len < 8191 && in[i + len - d] == in[i + len])
                len++;
            if (len > bestLen)
            {
                bestLen = len;
                bestDist = d;
            }
        }
        if (bestLen >= 3)
        {
            w.Copy(static_cast<uint32_t>(bestDist), static_cast<uint32_t>(bestLen));
            i += bestLen;
        }
        else
            w.Literal(in[i++]);
    }
    return w.out;
}

// A chunk stream: blocks of at most 8192 input bytes, each compressed when that helps.
inline std::vector<unsigned char> ChunkCompress(const std::vector<unsigned char>& in)
{
    Bytes b;
    for (size_t at = 0; at < in.size(); at += 4096)
    {
        std::vector<unsigned char> piece(in.begin() + static_cast<long>(at),
                                         in.begin() + static_cast<long>(std::min(in.size(), at + 4096)));
        std::vector<unsigned char> packed = LzBitsCompress(piece);
        if (packed.size() < piece.size())
            b.U16(static_cast<uint16_t>(0x8000 | packed.size())).Add(packed);
        else
            b.U16(static_cast<uint16_t>(piece.size())).Add(piece);
    }
    return b.data;
}

class LuaModuleTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = TestProcessTempDir() /
                (std::string("luahost-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), true);
        Console().clear();
        SetConsoleOutputHook(CaptureConsole);
        L = luaL_newstate();
        luaL_openlibs(L);
        luahost_OpenNativeModules(L);
    }

    void TearDown() override
    {
        luahost_Shutdown();
        lua_close(L);
        SetConsoleOutputHook(nullptr);
        g_AFilePackMan.ReleaseAllLayers();
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }

    void WriteFile(const std::string& rel, const std::vector<unsigned char>& data)
    {
        fs::path p = m_Dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    std::vector<unsigned char> ReadFile(const std::string& rel) const
    {
        std::ifstream f(m_Dir / rel, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    std::string Path(const std::string& rel) const { return (m_Dir / rel).string(); }

    // Runs testlib.lua and then the named script of dir; "" on success, else the error.
    std::string RunScript(const std::string& name, const std::string& dir = "tests/QuarnEngine/Quarn/LuaUtility")
    {
        std::string folder = SourceDir() + "/" + dir + "/";
        lua_pushstring(L, m_Dir.string().c_str());
        lua_setglobal(L, "TEST_DIR");
        for (const std::string& file : {SourceDir() + "/tests/QuarnEngine/Quarn/LuaUtility/testlib.lua", folder + name})
        {
            if (luaL_loadfile(L, file.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            {
                std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
                lua_pop(L, 1);
                return err;
            }
        }
        return "";
    }

    lua_State* L = nullptr;
    fs::path m_Dir;
};
}
