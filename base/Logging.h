#pragma once
// The engine's one reporting path: every error, assertion, warning, log line and
// script exception goes through ReportLogMessage, then to the script log handler
// and the console. Reporting never stops the program and raises nothing.
#include <cstdarg>
#include <string>

#include "base/FormatString.h"

// Mode bits of a report. The engine's own reports use error, assert, log and warning.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,          // with error, on damaged files and internal failures
    kLogModeAssetError = 0x40,
    kLogModeAssetWarning = 0x80,
    kLogModeScriptError = 0x100,
    kLogModeWarning = 0x200,       // engine and script warnings
    kLogModeScriptLog = 0x400,
    kLogModeIgnoredMethod = 0x800, // with log, on ignored message methods of scripts
    kLogModeCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeNoFileLine = 0x4000,   // read by the pre-processing hook only
    kLogModeReportBug = 0x8000,
    kLogModeException = 0x20000,
    kLogModeNoStackText = 0x40000, // read by the pre-processing hook only
    kLogModeGraphicsError = 0x100000,
};

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Console level of plain console printing.
enum { kConsolePlainLevel = 5 };

typedef int (*ConsoleOutputHook)(int level, const char* format, va_list args);
typedef void (*ScriptLogHandler)(const char* message, const char* stackText, int logType);
// The message is handed as a copy: the hook may change it, but the report goes on with the original.
typedef void (*LogPreprocessHook)(std::string& message, std::string& scriptStack, std::string& consoleStack,
                                  int errorNum, std::string& file, int& line, int mode, int instanceID);

// A source file under the root the project was compiled in (a __FILE__) named from that root,
// as log lines name it; other names (scripts' files, names already relative) as given; "" for
// none. Every text that names a source file in a log line goes through it.
const char* SourceRelativeFileName(const char* file);

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier);
void LogMessageToConsoleAndHandlers(const char* message, const char* scriptStack, const char* consoleStack,
                                    int errorNum, const char* file, int line, int mode, int instanceID,
                                    int identifier);

int ConsoleVPrintf(int level, const char* format, va_list args);
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintMessageInPieces(const char* text, int longestPiece);

// Unset, the console writes to standard output; the shell's --log file or the system log
// take it over.
void SetConsoleOutputHook(ConsoleOutputHook hook);
ConsoleOutputHook GetConsoleOutputHook();
// Set while a script listens to the log (the scripting bindings install it on request).
void SetScriptLogHandler(ScriptLogHandler handler, bool anyThread);
ScriptLogHandler GetScriptLogHandler();
void SetLogPreprocessHook(LogPreprocessHook hook);
LogPreprocessHook GetLogPreprocessHook();

int LogTypeForMode(int mode);
int ConsoleLevelForMode(int mode);

#define MOVRA_REPORT(msg, mode, instanceID) \
    ReportLogMessage((msg), 0, __FILE__, __LINE__, (mode), (instanceID), 0)

#define ErrorString(msg) MOVRA_REPORT(std::string(msg).c_str(), kLogModeError, 0)
#define ErrorStringObject(msg, instanceID) MOVRA_REPORT(std::string(msg).c_str(), kLogModeError, (instanceID))
#define WarningString(msg) MOVRA_REPORT(std::string(msg).c_str(), kLogModeWarning, 0)
#define WarningStringObject(msg, instanceID) MOVRA_REPORT(std::string(msg).c_str(), kLogModeWarning, (instanceID))
#define LogString(msg) MOVRA_REPORT(std::string(msg).c_str(), kLogModeLog, 0)
#define AssertString(msg) MOVRA_REPORT(std::string(msg).c_str(), kLogModeAssert, 0)

#define ErrorStringMsg(...) ErrorString(FormatString(__VA_ARGS__))
#define WarningStringMsg(...) WarningString(FormatString(__VA_ARGS__))
#define LogStringMsg(...) LogString(FormatString(__VA_ARGS__))

// Reports an assertion when the condition does not hold, and carries on.
#define AssertMsg(cond, msg)              \
    do                                    \
    {                                     \
        if (!(cond))                      \
            AssertString(msg);            \
    } while (0)
