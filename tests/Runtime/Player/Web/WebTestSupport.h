// Shared set-up of the web stream and asset bundle tests: the engine's classes with the
// asset bundle class, the persistent manager, console capture, the tool and temporary files.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tests/TestTempDir.h"

namespace WebTestSupport
{
// A function-local static is built on first call, so the buffer exists however early the console
// hook first writes to it; being inline, the function shares one buffer across all test sources.
inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    Captured() += VFormatString(format, args);
    return 0;
}

// Matches may overlap, because the search resumes one character after the last hit: "aa" occurs
// twice in "aaa".
inline int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class TempFolder : public TestTempFolder
{
public:
    TempFolder() : TestTempFolder("movra-web") {}
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; its standard output, and the exit status in status.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        if (status)
            *status = -1;
        return output;
    }
    // The pipe is drained until fread returns 0 before pclose waits for the command, so long
    // output cannot leave the command stuck on a full pipe.
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int raw = pclose(pipe);
    // A command ended by a signal has no exit status and reports -1, as a failed popen does.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

inline std::string Tool()
{
    return MOVRA_WEBSTREAM_TOOL;
}

// Starts the engine once, before the first test runs. Console output of the start-up is captured
// too, and stays in the buffer until a WebTest's SetUp clears it.
class WebEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetConsoleOutputHook(CaptureConsole);
        RegisterAssetBundleModule();
        InitializeEngine();
        CreatePersistentManager();
        SetConsoleOutputHook(nullptr);
    }
};

// An inline variable is initialised once per program, so the environment is registered once
// however many test sources include this header. GoogleTest takes ownership of the pointer.
inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

class WebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Captured().clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }
    std::string Output() const { return Captured(); }
};

// A stream fed the whole container at once and waited for.
struct StreamHolder
{
    WebStream* stream;
    // The constructor's Retain is paired with the destructor's Release, so the stream is let go
    // even when a failed ASSERT leaves the test early.
    explicit StreamHolder(uint32_t crc = 0) : stream(new WebStream(std::string(), 0, crc)) { stream->Retain(); }
    ~StreamHolder() { stream->Release(); }
    WebStream* operator->() { return stream; }
};
} // namespace WebTestSupport
