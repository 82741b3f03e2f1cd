/*
 * Construction installs two logging hooks and destruction removes them, so a test only has to keep
 * one instance in scope and query it. The hooks are plain functions that receive no instance,
 * which is why the message list and its mutex are static: two captures alive together would share
 * one list.
 */
#pragma once
// Collects the messages reported while it lives, from any thread, and keeps them
// off the console.
#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "base/Logging.h"

class ErrorCapture
{
public:
    ErrorCapture()
    {
        // Emptied before the handler goes in, so messages left by an earlier capture are not
        // counted here.
        Messages().clear();
        SetConsoleOutputHook(Swallow);
        SetScriptLogHandler(Record, true);
    }
    ~ErrorCapture()
    {
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
    }

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> result;
        // The swap leaves the shared list empty, so a second call returns just what was reported
        // in between.
        result.swap(Messages());
        return result;
    }
    size_t Count(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(Lock());
        return std::count(Messages().begin(), Messages().end(), message);
    }
    bool Empty()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Messages().empty();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static int Swallow(int, const char*, va_list) { return 0; }
    static void Record(const char* message, const char*, int)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Messages().push_back(message);
    }
};
