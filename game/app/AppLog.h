#pragma once
// The engine log as the game application writes it: Debug.Log, LogWarning, LogError and
// LogException (a failure with its stack text).
#include <string>

namespace Game::AppLog
{
void Info(const std::string& text);
void Warning(const std::string& text);
void Error(const std::string& text);
void Exception(const std::string& text, const std::string& stack = std::string());
} // namespace Game::AppLog
