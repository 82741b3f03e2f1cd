/*
 * Passes the application's messages to the engine log with a mode for each severity. No file or
 * line is given, and the mode says so. Exceptions take a separate call because they carry a stack
 * text.
 */
#include "game/app/AppLog.h"

#include "base/Logging.h"

namespace Game::AppLog
{
namespace
{
void Report(const std::string& text, int mode)
{
    ReportLogMessage(text.c_str(), 0, "", 0, mode | kLogModeNoFileLine, 0, 0);
}
} // namespace

void Info(const std::string& text) { Report(text, kLogModeScriptLog); }
void Warning(const std::string& text) { Report(text, kLogModeWarning); }
void Error(const std::string& text) { Report(text, kLogModeScriptError); }

void Exception(const std::string& text, const std::string& stack)
{
    std::string consoleStack = stack;
    // An empty stack goes to the console as null, while the other stack argument stays an empty
    // string.
    LogMessageToConsoleAndHandlers(text.c_str(), stack.c_str(), consoleStack.empty() ? nullptr : consoleStack.c_str(),
                                   0, "", 0, kLogModeScriptError | kLogModeException | kLogModeNoFileLine, 0, 0);
}
} // namespace Game::AppLog
