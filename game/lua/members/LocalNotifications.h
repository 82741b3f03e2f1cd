#pragma once
// LocalNotifications: the game's entry to the push service's local notifications. Scripts
// schedule reminders with a JSON request (keys "content", "date", "hour", "min") and clear
// them; the request goes to the native side unchanged and its answer comes back unchanged.
#include <cstdint>
#include <string>

namespace Game::LocalNotifications
{
// A null request passes a null pointer.
int32_t Schedule(const std::string* request);
int32_t Clear();
// Adds the scripts' library "NotifyLib" (Schedule, Clear) to GameLib's companions.
void InstallLuaLibrary();
} // namespace Game::LocalNotifications
