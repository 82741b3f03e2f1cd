// Shared helpers of the memory tests: the main thread attached to the memory
// manager, and console output captured for message checks.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

namespace MemoryTestSupport
{
inline std::mutex& CapturedMutex()
{
    static std::mutex mutex;
    return mutex;
}

inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    std::string line = VFormatString(format, args);
    // Where the system heap puts blocks decides whether the default allocator's address
    // table grows past five windows (under a sanitizer it does, once per process): that
    // notice is no message of the tests.
    if (line.find("Using memoryadresses from more that 16GB of memory") != std::string::npos)
        return 0;
    std::lock_guard<std::mutex> lock(CapturedMutex());
    Captured() += line;
    return 0;
}

class MemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeThreadMemory();
        Captured().clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    std::string Output()
    {
        std::lock_guard<std::mutex> lock(CapturedMutex());
        return Captured();
    }
};
}
