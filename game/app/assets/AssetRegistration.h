#pragma once
// Start-up wiring of the asset loader: the engine's bundles behind the loader, the
// loader behind GameMain's calls, and the loader's operations for the game library.
#include "game/app/assets/AssetEngine.h"
#include "game/lua/members/GameLibMembers.h"

namespace Game::Assets
{
// The engine's bundles and RegisterAssetLoader; call once before GameMain starts.
void RegisterEngineAssetLoader();
// The loader's operations as the game library's asset members call them; hand the result
// to GameLibHooks::SetAssetServices. A delivered asset becomes the engine object's
// managed wrapper.
GameLibHooks::AssetServices GameLibAssetServices();
// The object cache as the game library's cache members reach it (managed objects in and
// out); hand the result to GameLibHooks::SetObjectCacheServices.
GameLibHooks::ObjectCacheServices GameLibObjectCacheServices();
// The cache's hidden root, made in the engine's scene; call once at the game's start-up.
void CreateObjectCacheRoot();
// The loader's face of a managed engine object; null for anything that is not a live
// engine object.
ObjectRef AssetRefOfManaged(tressel::Object* object);
} // namespace Game::Assets
