/*
 * Collects script log messages and console output for tests through hooks that a LogCapture
 * installs when constructed and removes when destroyed. Captures must not overlap, because the
 * hooks reach the live one through a single pointer.
 */
#include <algorithm>

#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
LogCapture* g_Capture = nullptr;

void Handler(const char* message, const char*, int)
{
    // A std::string cannot be built from a null pointer, so a null message is kept as an empty
    // one.
    if (g_Capture)
        g_Capture->messages.push_back(message ? message : "");
}

int Console(int, const char* format, va_list args)
{
    if (g_Capture)
        g_Capture->console.push_back(VFormatString(format, args));
    return 1;
}
}

LogCapture::LogCapture()
{
    g_Capture = this;
    SetScriptLogHandler(&Handler, true);
    SetConsoleOutputHook(&Console);
}

LogCapture::~LogCapture()
{
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
    g_Capture = nullptr;
}

int LogCapture::Count(const std::string& text) const
{
    // This counts messages that contain the text, not occurrences within a message.
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

int LogCapture::CountConsole(const std::string& text) const
{
    return static_cast<int>(std::count_if(console.begin(), console.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}
