#pragma once
// The scripts' voice-chat library "VoiceLib", registered beside GameLib.
#include <string>

namespace Game::VoiceLuaLibrary
{
// Adds the library to GameLib's companions (registered with GameLib, once per state).
void Install();
// The credential bytes with the scripts' one-byte mask taken off again.
std::string Unscramble(const std::string& scrambled);
// The registry reference held for handler 0 (join) or 1 (quit); LUA_NOREF for none.
int HandlerReference(int which);
} // namespace Game::VoiceLuaLibrary
