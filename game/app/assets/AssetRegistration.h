#pragma once
// Start-up wiring of the asset loader: the engine's bundles behind the loader, the
// loader behind GameMain's calls, and the loader's operations for the game library.
#include "game/lua/members/GameLibMembers.h"

namespace Game::Assets
{
// The engine's bundles and RegisterAssetLoader; call once before GameMain starts.
void RegisterEngineAssetLoader();
// The loader's operations as the game library's asset members call them; hand the result
// to GameLibHooks::SetAssetServices. A delivered asset becomes the engine object's
// managed wrapper.
GameLibHooks::AssetServices GameLibAssetServices();
} // namespace Game::Assets
