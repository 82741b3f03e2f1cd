/*
 * Passes engine log lines on to Lua and to a log file through two singletons, each made on first
 * use. Each registers a handler with SceneUtil and removes it when destroyed, and each OnLog
 * adjusts the line's type and uses a flag to stop re-entry. The forwarder hands its pending lines
 * to Lua before the new one; the file logger filters by level, appends the line, and for types 0
 * and 4 also makes the marker file and reports to the crash reporter. Types are plain numbers: 0
 * error, 2 warning, 3 info, 4 exception.
 */
#include "game/app/services/LogServices.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "base/FormatString.h"
#include "game/app/AppLog.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/SceneUtil.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "game/systems/data/DeviceInfo.h"
#include "platform/services/CrashReporter.h"

namespace Game
{
namespace
{
LuaLogForwarder* g_Forwarder = nullptr;
FileLogger* g_FileLogger = nullptr;

lua_State* CurrentState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

std::string TimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts agree; 7 ms prints as ".007".
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    struct tm local = {};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return FormatString("%s.%03d", text, ms);
}
} // namespace

// ---- LuaLogForwarder ----

LuaLogForwarder::LuaLogForwarder()
{
    // The handler captures this, so it must not outlive the object; the destructor removes it by
    // the handle.
    m_Handle = SceneUtil::AddLogHandler(
        [this](const std::string& message, const std::string& stack, int type) { OnLog(message, stack, type); });
}

LuaLogForwarder::~LuaLogForwarder() { SceneUtil::RemoveLogHandler(m_Handle); }

LuaLogForwarder& LuaLogForwarder::get_Instance()
{
    if (g_Forwarder == nullptr)
        g_Forwarder = new LuaLogForwarder();
    return *g_Forwarder;
}

bool LuaLogForwarder::Exists() { return g_Forwarder != nullptr; }

void LuaLogForwarder::DestroyForTests()
{
    delete g_Forwarder;
    g_Forwarder = nullptr;
}

void LuaLogForwarder::OnLog(const std::string& message, const std::string& stack, int logType)
{
    // A line logged while a line is being handed to Lua (an error inside OnEngineLog)
    // is kept for later instead of being handed over recursively.
    SceneUtil::AdjustLogType(message, logType);
    if (m_Dispatching)
    {
        // Only the message is kept on this path; the stack of a line logged during a dispatch is
        // dropped.
        Keep(logType, message);
        return;
    }
    m_Dispatching = true;
    Dispatch(logType, message);
    // For types other than info and warning the stack follows as a line of its own with the same
    // type, so an error makes two OnEngineLog calls.
    if (logType != 3 && logType != 2)
        Dispatch(logType, stack);
    m_Dispatching = false;
}

void LuaLogForwarder::Keep(int logType, const std::string& text)
{
    if (m_Pending.size() >= kMaxPending)
        m_Pending.erase(m_Pending.begin());
    m_Pending.emplace_back(logType, text);
}

void LuaLogForwarder::Dispatch(int logType, const std::string& text)
{
    if (CurrentState() == nullptr)
    {
        Keep(logType, text);
        return;
    }
    // Delivered lines leave the list at once, so a later failure repeats none of them.
    while (!m_Pending.empty())
    {
        // A copy, not a reference: a line logged during Deliver goes through Keep, which changes
        // m_Pending and would leave a reference dangling.
        std::pair<int, std::string> line = m_Pending.front();
        if (!Deliver(line.first, line.second))
        {
            // The new line queues behind the older ones to keep the order. With A and B pending
            // and C new, if A is delivered and B fails, the list becomes B, C.
            Keep(logType, text);
            return;
        }
        m_Pending.erase(m_Pending.begin());
    }
    if (!Deliver(logType, text))
        Keep(logType, text);
}

bool LuaLogForwarder::Deliver(int logType, const std::string& text)
{
    lua_State* L = CurrentState();
    // The function and its two arguments take three of these five slots.
    if (L == nullptr || !lua_checkstack(L, 5))
        return false;
    lua_getglobal(L, "OnEngineLog");
    if (!lua_isfunction(L, -1))
    {
        // The value that is not a function must come off again, or each failed attempt would leave
        // one more on the Lua stack.
        lua_pop(L, 1);
        return false;
    }
    lua_pushinteger(L, logType);
    // Pushed with its length, so a NUL byte inside the text does not cut it short.
    lua_pushlstring(L, text.data(), text.size());
    LuaVmHolder::Get()->PCallNoResults(2);
    // True means the call was made, whatever its outcome; a line whose handler raised an error is
    // not offered again.
    return true;
}

void LuaLogForwarder::Update()
{
    GameHost& host = GameHost::Get();
    if (!host.GetKeyDown(kConsoleKey) || !host.GetKey(kConsoleModifier))
        return;
    lua_State* L = CurrentState();
    if (L == nullptr || !lua_checkstack(L, 5))
        return;
    lua_getglobal(L, "OnDebugConsoleKey");
    if (lua_isfunction(L, -1))
        LuaVmHolder::Get()->PCallNoResults(0);
    else
        lua_pop(L, 1);
}

// ---- FileLogger ----

FileLogger& FileLogger::get_Instance()
{
    if (g_FileLogger == nullptr)
    {
        GameMain* main = GameMain::get_Instance();
        if (main == nullptr)
            throw std::runtime_error("FileLogger needs the running GameMain");
        g_FileLogger = new FileLogger(main->dataRoot);
    }
    return *g_FileLogger;
}

bool FileLogger::Exists() { return g_FileLogger != nullptr; }

void FileLogger::DestroyForTests()
{
    delete g_FileLogger;
    g_FileLogger = nullptr;
}

FileLogger::FileLogger(const std::string& dataRoot)
{
    namespace fs = std::filesystem;
    m_Folder = (fs::path(dataRoot) / kLogFolder).string();
    m_File = (fs::path(m_Folder) / kLogFile).string();
    m_Marker = (fs::path(m_Folder) / kMarkerFile).string();
    std::error_code ec;
    fs::create_directories(m_Folder, ec);
    // Marker and log are cleared for each new logger, so a marker found later belongs to the
    // current log. The error_code overloads report a failure through ec, so a missing file or
    // folder raises no exception here.
    fs::remove(m_Marker, ec);
    fs::remove(m_File, ec);
    if (FILE* f = std::fopen(m_File.c_str(), "w"))
        std::fclose(f);
    AppLog::Info("File log: " + m_File);
    WriteSection(DeviceInfo::Description(), "Device");
    // Registered last, so the device section is written before any line from the handler.
    m_Handle = SceneUtil::AddLogHandler(
        [this](const std::string& message, const std::string& stack, int type) { OnLog(message, stack, type); });
}

FileLogger::~FileLogger() { SceneUtil::RemoveLogHandler(m_Handle); }

// A lower level is more severe. With a threshold of 2, errors (level 2) and exceptions (1) are
// written, while warnings (3) and info (4) are left out.
int FileLogger::LevelOf(int logType)
{
    switch (logType)
    {
    case 4: return 1;
    case 0:
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 5;
    }
}

bool FileLogger::WriteSection(const std::string& text, const std::string& title)
{
    if (title.empty())
        return WriteLine(text);
    return WriteLine("==== " + title + " ====\n" + text);
}

bool FileLogger::WriteLine(const std::string& text)
{
    // Opened and closed for each line, so no written line is left in the stdio buffer if the
    // process dies later.
    FILE* f = std::fopen(m_File.c_str(), "a");
    bool ok = f != nullptr;
    if (ok)
    {
        std::string line;
        // The 40 spare bytes cover what is added: a 23-character time stamp plus four characters
        // of brackets, space and newline.
        line.reserve(text.size() + 40);
        line.append("[").append(TimeStamp()).append("] ").append(text).append("\n");
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
        // fclose stands first so that it runs even after a failed write; its result counts too, as
        // buffered data may fail only when flushed.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok && !m_WriteErrorReported)
    {
        // Reported once to standard error rather than raised: an error raised out of the log
        // handler is logged by the engine and comes straight back here, without end.
        m_WriteErrorReported = true;
        std::fprintf(stderr, "File log %s cannot be written: %s\n", m_File.c_str(), std::strerror(errno));
    }
    return ok;
}

void FileLogger::OnLog(const std::string& message, const std::string& stack, int logType)
{
    GameMain* main = GameMain::get_Instance();
    // m_Writing drops lines logged while Write runs, such as any raised by the crash report, which
    // would otherwise recurse.
    if (main == nullptr || !main->logForwarding || m_Writing)
        return;
    SceneUtil::AdjustLogType(message, logType);
    // An info line that starts with kTag is written whatever the threshold. rfind with position 0
    // tests only the start of the message and does not search further.
    const bool tagged = logType == 3 && !message.empty() && message[0] == '[' && message.rfind(kTag, 0) == 0;
    if (!tagged && LevelOf(logType) > main->logThreshold)
        return;
    m_Writing = true;
    Write(message, stack, logType);
    m_Writing = false;
}

void FileLogger::Write(const std::string& message, const std::string& stack, int logType)
{
    std::string text;
    switch (logType)
    {
    case 0: text = "ERROR " + message + "\n" + stack; break;
    case 4: text = "EXCEPTION " + message + "\n" + stack; break;
    case 2: text = "WARNING " + message; break;
    case 3: text = "INFO " + message; break;
    default: text = "OTHER " + message; break;
    }
    WriteLine(text);
    if (logType == 0 || logType == 4)
    {
        // Opening for writing is enough to create the file; it stays empty, and its presence is
        // the whole signal.
        if (FILE* f = std::fopen(m_Marker.c_str(), "w"))
            std::fclose(f);
        Platform::CrashReporter::ReportException(kCrashCategory, message, stack);
    }
}
} // namespace Game
