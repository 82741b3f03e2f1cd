#pragma once
// The engine's asset bundles behind the loader's engine face: bundles created from memory
// or from a file by the engine, loads by name, and the engine objects they hold, known by
// instance identifier (an object that was destroyed counts as gone): game objects with their
// children and renderers, renderers with their material slots, materials with their shader
// and textures, shaders and textures. Each engine object has one face while it is held, and
// the loader's pinned assets stay through the engine's unload of unused assets.
#include <memory>

#include "game/app/assets/AssetEngine.h"

class Object;

namespace Game::Assets
{
std::shared_ptr<AssetEngine> MakeEngineAssets();
// The loader's face of an engine object (null for null); it follows the object by instance
// identifier.
ObjectRef WrapNativeObject(::Object* object);
// The engine object behind a loader object; null for objects of another engine.
::Object* NativeObjectOf(const EngineObject* object);
} // namespace Game::Assets
