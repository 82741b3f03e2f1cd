#pragma once
// The engine log as the Lua layer writes it: information, warning and error lines
// (the levels of Debug.Log, Debug.LogWarning and Debug.LogError).
#include <string>

namespace Game::LuaLog
{
void Info(const std::string& text);
void Warning(const std::string& text);
void Error(const std::string& text);
} // namespace Game::LuaLog
