/*
 * Carries one report to everyone who listens. ReportLogMessage lets the pre-processing hook add
 * stack text and correct the location, then LogMessageToConsoleAndHandlers passes the message to
 * the script log handler and prints it with its location. Printing ends in ConsoleVPrintf, where
 * the console hook may take the text before it reaches the log file. The mode bits choose both the
 * log type the handler sees and the console level.
 */
#include "base/Logging.h"

#include <cstdio>
#include <cstring>

#include "base/ThreadId.h"

namespace
{
// Hooks are plain pointers set by their owners on the main thread; no lock is
// taken anywhere on the reporting path.
ConsoleOutputHook g_ConsoleHook = nullptr;
ScriptLogHandler g_ScriptLogHandler = nullptr;
// When false, reports from threads other than the main one skip the script handler but are still
// printed.
bool g_ScriptLogAnyThread = false;
LogPreprocessHook g_PreprocessHook = nullptr;
FILE* g_LogFile = nullptr;

// Per-thread guard: a report made while the same thread is already reporting is dropped.
thread_local bool t_Reporting = false;

// This file's place in the source tree: what comes before it in __FILE__ is the build machine's
// checkout, which log lines leave out.
constexpr char kThisFileInTree[] = "base/Logging.cpp";

const std::string& SourceRoot()
{
    // Worked out once, on first use. With __FILE__ as "/work/src/base/Logging.cpp", the 16
    // characters of the in-tree name come off and "/work/src/" remains. If the ending does not
    // match, the root is empty and file names are left as given, so kThisFileInTree has to follow
    // this file when it moves.
    static const std::string root = [] {
        const std::string self = __FILE__;
        const size_t length = sizeof(kThisFileInTree) - 1;
        if (self.size() < length || self.compare(self.size() - length, length, kThisFileInTree) != 0)
            return std::string();
        return self.substr(0, self.size() - length);
    }();
    return root;
}

}

const char* SourceRelativeFileName(const char* file)
{
    if (file == nullptr)
        return "";
    const std::string& root = SourceRoot();
    // The result points into the caller's text, so it lives only as long as file does.
    if (!root.empty() && strncmp(file, root.c_str(), root.size()) == 0)
        return file + root.size();
    return file;
}

// The first match wins, so a mode with both error and assert bits (0x3) is an error. The order
// differs from ConsoleLevelForMode: log with assert (0x6) has the assert type here but level 3
// there.
int LogTypeForMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelForMode(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x2)
        return 1;
    return 0;
}

void SetConsoleOutputHook(ConsoleOutputHook hook) { g_ConsoleHook = hook; }

ConsoleOutputHook GetConsoleOutputHook() { return g_ConsoleHook; }

ScriptLogHandler GetScriptLogHandler() { return g_ScriptLogHandler; }

void SetScriptLogHandler(ScriptLogHandler handler, bool anyThread)
{
    g_ScriptLogHandler = handler;
    g_ScriptLogAnyThread = anyThread;
}

void SetLogPreprocessHook(LogPreprocessHook hook) { g_PreprocessHook = hook; }

LogPreprocessHook GetLogPreprocessHook() { return g_PreprocessHook; }

int ConsoleVPrintf(int level, const char* format, va_list args)
{
    if (g_ConsoleHook)
    {
        // The hook uses up the list it is given, and vfprintf below still needs args when the hook
        // declines.
        va_list copy;
        va_copy(copy, args);
        int consumed = g_ConsoleHook(level, format, copy);
        va_end(copy);
        // Zero means the hook took the text; any other result lets it go on to the log file as
        // well.
        if (consumed == 0)
            return 0;
    }
    if (!g_LogFile)
        g_LogFile = stdout;
    if (!g_LogFile)
        return 0;
    int n = vfprintf(g_LogFile, format, args);
    // Flushed on every print, so the text is out even if the process dies right after.
    fflush(g_LogFile);
    return n;
}

int ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = ConsoleVPrintf(kConsolePlainLevel, format, args);
    va_end(args);
    return n;
}

namespace
{
int ConsolePrintAtLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = ConsoleVPrintf(level, format, args);
    va_end(args);
    return n;
}
}

void LogMessageToConsoleAndHandlers(const char* message, const char* scriptStack, const char* consoleStack,
                                    int errorNum, const char* file, int line, int mode, int /*instanceID*/,
                                    int /*identifier*/)
{
    if (t_Reporting)
        return;
    t_Reporting = true;

    if (!message)
        message = "";
    // Also turns a null name into "", which the %s below needs. A name already made relative by
    // ReportLogMessage normally passes unchanged.
    file = SourceRelativeFileName(file);

    const int logType = LogTypeForMode(mode);
    if (g_ScriptLogHandler && (g_ScriptLogAnyThread || CurrentThreadIsMainThread()))
        g_ScriptLogHandler(message, scriptStack ? scriptStack : "", logType);

    std::string consoleText(message);
    if (consoleStack)
    {
        consoleText += "\n";
        consoleText += consoleStack;
    }
    // A text with a newline gets its location on a line of its own and a blank line after it; a
    // single-line text keeps the location beside it.
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    const int level = ConsoleLevelForMode(mode);
    if (errorNum != 0)
    {
        // The casts match %li, since a variadic call does not widen int to long by itself.
        ConsolePrintAtLevel(level,
                            multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n"
                                      : "%s (Error: %li Filename: %s Line: %li)\n",
                            consoleText.c_str(), (long)errorNum, file, (long)line);
    }
    else
    {
        ConsolePrintAtLevel(level, multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n",
                            consoleText.c_str(), file, (long)line);
    }

    // Every path past the point where the flag is set has to get here, or this thread would report
    // nothing more.
    t_Reporting = false;
}

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier)
{
    if (!message)
        message = "";
    std::string scriptStack;
    std::string consoleStack;
    // The hook builds stack text from the name too.
    std::string fileName(SourceRelativeFileName(file));
    if (g_PreprocessHook)
    {
        // The hook may add stack text and correct the file and line; changes to
        // its copy of the message are discarded.
        std::string messageCopy(message);
        // fileName and line go in by reference, and the values the hook leaves there are the ones
        // printed.
        g_PreprocessHook(messageCopy, scriptStack, consoleStack, errorNum, fileName, line, mode, instanceID);
    }
    LogMessageToConsoleAndHandlers(message, scriptStack.c_str(), consoleStack.c_str(), errorNum, fileName.c_str(),
                                   line, mode, instanceID, identifier);
}

// Prints each line of the text through ConsolePrintf, splitting lines longer than the limit. With
// a limit of 3, "abcdef\n\ngh" comes out as "abc", "def" and "gh"; blank lines are lost. A
// negative limit stands for 1023.
void PrintMessageInPieces(const char* text, int longestPiece)
{
    if (!text)
        return;
    const size_t limit = longestPiece < 0 ? 1023 : (size_t)longestPiece;
    // Pieces of no length would never get through the text.
    if (limit == 0)
        return;
    const char* p = text;
    while (*p == '\n' || *p == '\r')
        ++p;
    while (*p)
    {
        size_t run = strcspn(p, "\n\r");
        size_t piece = run > limit ? limit : run;
        ConsolePrintf("%s\n", std::string(p, piece).c_str());
        p += piece;
        // Line ends are skipped only once the whole run is printed; after a split, p still points
        // inside the line.
        if (piece == run)
        {
            while (*p == '\n' || *p == '\r')
                ++p;
        }
    }
}
