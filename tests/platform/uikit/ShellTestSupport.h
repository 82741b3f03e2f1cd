#pragma once
// Test helpers for the shell: a clock that advances only when told (or when
// the run loop waits), a temporary folder, and environment variables set for
// one test and restored afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/FileUtilities.h"
#include "platform/uikit/RunLoop.h"
#include "tests/TestTempDir.h"

class FakeClock : public RunLoopClock
{
public:
    int64_t NowNanoseconds() override { return m_Now; }
    // Waiting jumps straight to the deadline; with none there is nothing to wait for.
    void WaitUntil(int64_t deadline, std::unique_lock<std::mutex>&, std::condition_variable&) override
    {
        ++m_Waits;
        if (deadline != kNoDeadline && deadline > m_Now)
            m_Now = deadline;
    }
    void Advance(int64_t nanoseconds) { m_Now += nanoseconds; }
    int Waits() const { return m_Waits; }

private:
    int64_t m_Now = 1000000000;
    int m_Waits = 0;
};

class ShellTempDir : public TestTempFolder
{
public:
    ShellTempDir() : TestTempFolder("movra-shell") {}
};

// Sets or clears variables; every variable it touched gets its old value back.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_Saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Clear(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        if (m_Saved.count(name))
            return;
        const char* value = getenv(name.c_str());
        m_Saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> m_Saved;
};
