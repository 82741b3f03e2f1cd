#pragma once
// The boot flow's installation in the player and the hooks its engine side fills.
#include <functional>
#include <string>

#include "game/systems/boot/flow/BootFlow.h"

namespace Game::Boot
{
// Installs the player's host, the preparation object that runs the start-up sequence (or
// logs that skip_patch skips it) and the scripts' BootFlow library.
void InstallPlayerBoot();
// The player's host (what InstallPlayerBoot installs).
BootHost& PlayerBootHost();

// The engine side of the loading view and the notice: the prefab spawner fills the view's
// sinks from the prefab's parts.
namespace LoadingViewHooks
{
// Fills the view from the prefab; false when the prefab is missing.
inline std::function<bool(LoadingView&)> spawn;
inline std::function<void(const std::string&)> notice;
inline std::function<void(LoadingView&)> despawn;
inline std::function<void()> despawnAll;
} // namespace LoadingViewHooks
} // namespace Game::Boot
