/*
 * Runs each data test against in-memory files and a captured script log. SetUp clears both stores
 * and then installs a reader that looks names up in Files() and a log handler that appends to
 * Lines(). A test fills Files() before it loads a table, then checks the result, the log through
 * LogCount or the exception through RaisedBy. A fixture that overrides SetUp must call this one
 * before adding its files, or they are cleared away.
 */
#pragma once
// The data layer's fixture: the run time, the script log captured line by line and the data
// files served from memory.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "game/systems/boot/GameSettings.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"

namespace DataTests
{
// A static inside an inline function is one object for the whole program, so every source file
// that includes this header shares the same map.
inline std::map<std::string, std::string>& Files()
{
    static std::map<std::string, std::string> files;
    return files;
}

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

class DataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Data Tests");
        Files().clear();
        Lines().clear();
        Game::GameTextFiles::SetReader(
            [](const std::string& name) -> std::optional<std::string>
            {
                auto it = Files().find(name);
                return it == Files().end() ? std::nullopt : std::optional<std::string>(it->second);
            });
        SetScriptLogHandler([](const char* message, const char*, int) { Lines().push_back(message); }, true);
        SetConsoleOutputHook([](int, const char*, va_list) { return 0; });
    }
    // The hooks are global and outlive the fixture object, so they are taken out again after each
    // test.
    void TearDown() override
    {
        Game::GameTextFiles::SetReader(nullptr);
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
    }

    // Counts matching lines, not occurrences: a line that holds the text twice adds 1.
    static int LogCount(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }

    // The class name of the managed exception the call raises ("" when none).
    template <class F>
    static std::string RaisedBy(F&& call)
    {
        // Other C++ exceptions are not caught here and pass on to the test framework, which
        // reports them as a failure.
        try
        {
            call();
        }
        catch (const tressel::ManagedException& e)
        {
            return tressel::ClassFullName(e.GetObject()->klass);
        }
        return std::string();
    }
};
} // namespace DataTests
