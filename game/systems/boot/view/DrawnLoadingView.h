#pragma once
// The boot flow's views drawn by the game from prefabs of the built-in resources, spawned
// under the UI rig's camera through the shared UI spawner: the loading view, whose widgets
// mirror what the stages set on the flow's view, and the patcher's prompts. Main thread only.

namespace Game::Boot
{
// The built-in resource the view is made from, and its parts below the prefab's root.
inline constexpr const char* kLoadingViewPrefab = "ui/LoadingView";
// The server's notice: the notice behaviour binds its label at Content/Label.
inline constexpr const char* kNoticePrefab = "ui/Notice";

// Fills LoadingViewHooks: spawn, despawn, the notice and the hand-over's despawn of everything. Without
// the prefab the spawn fails, which ends the start-up sequence.
void InstallDrawnLoadingView();

// Fills PromptViewHooks: the patcher's message boxes and update dialogs drawn from their
// prefabs while they are open (InstallDrawnLoadingView installs them too).
void InstallDrawnPrompts();
// The hand-over destroyed every spawned object, the drawn prompts with them.
void ForgetDrawnPrompts();
} // namespace Game::Boot
