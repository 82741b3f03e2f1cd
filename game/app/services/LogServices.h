#pragma once
// Two listeners on every engine log line, made at game start and kept for the run:
// LuaLogForwarder hands each line to the Lua global OnEngineLog (keeping the lines that
// arrive before the scripts can take them), and FileLogger writes the lines, filtered by
// level, to a log file under the data root, marks errors in a marker file and reports
// errors and exceptions to the crash-reporting service.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
class LuaLogForwarder
{
public:
    // Lines kept while no script takes them; the oldest go first beyond this, so scripts that
    // never define OnEngineLog do not make the list grow for the life of the process.
    static constexpr size_t kMaxPending = 1000;
    static constexpr int kConsoleKey = 96;   // back quote
    static constexpr int kConsoleModifier = 304; // left shift

    static LuaLogForwarder& get_Instance();
    static bool Exists();
    // Leaves the handler chain and forgets pending lines (tests).
    static void DestroyForTests();

    void OnLog(const std::string& message, const std::string& stack, int logType);
    // Every frame: the debug-console key reaches OnDebugConsoleKey.
    void Update();
    const std::vector<std::pair<int, std::string>>& Pending() const { return m_Pending; }

private:
    LuaLogForwarder();
    ~LuaLogForwarder();
    void Dispatch(int logType, const std::string& text);
    bool Deliver(int logType, const std::string& text);
    void Keep(int logType, const std::string& text);

    std::vector<std::pair<int, std::string>> m_Pending;
    int m_Handle = 0;
    bool m_Dispatching = false;
};

class FileLogger
{
public:
    inline static const char* const kLogFolder = "logs";
    inline static const char* const kLogFile = "game.log";
    inline static const char* const kMarkerFile = "error.marker";
    inline static const char* const kTag = "[file]";
    inline static const char* const kCrashCategory = "GameLog";

    // Needs the running start behaviour (its data root); throws std::runtime_error without it.
    static FileLogger& get_Instance();
    static bool Exists();
    static void DestroyForTests();

    static int LevelOf(int logType);

    // False when the line could not be written (reported once on standard error).
    bool WriteSection(const std::string& text, const std::string& title);
    bool WriteLine(const std::string& text);
    void OnLog(const std::string& message, const std::string& stack, int logType);

    const std::string& LogFolder() const { return m_Folder; }
    const std::string& LogFile() const { return m_File; }
    const std::string& MarkerFile() const { return m_Marker; }

private:
    explicit FileLogger(const std::string& dataRoot);
    ~FileLogger();
    void Write(const std::string& message, const std::string& stack, int logType);

    std::string m_Folder;
    std::string m_File;
    std::string m_Marker;
    int m_Handle = 0;
    bool m_Writing = false;
    bool m_WriteErrorReported = false;
};
} // namespace Game
