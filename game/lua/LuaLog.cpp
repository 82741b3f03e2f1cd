/*
 * Writes the Lua layer's messages to the engine log; the three levels differ only in the mode, and
 * all add the no-file-line flag.
 */
#include "game/lua/LuaLog.h"

#include "base/Logging.h"

namespace Game::LuaLog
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
} // namespace Game::LuaLog
