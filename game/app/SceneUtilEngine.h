#pragma once
// SceneUtil's operations on the engine's managed objects: combining the meshes under a
// root by material, and a texture from image bytes plus separate alpha bytes.
#include <cstdint>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"

namespace MovraEngine
{
struct GameObject;
struct Texture2D;
} // namespace MovraEngine

namespace Game::SceneUtil
{
// Prefix of the objects that hold each combined group ("Combined_0", ...).
inline constexpr const char* kCombinedPrefix = "Combined_";

// Renderers under root (active objects only) with a material are grouped by the identity of
// the material they draw with (two materials that share a name stay apart); objects with an
// EffectLifetime, or with an EffectLevelSwitch on themselves or a child, are left out. Each
// group of two or more goes under a new object, takes the first renderer's shared material
// and is combined by static batching under it; the new object goes under root. Groups in
// first-seen order.
// Answers the groups combined.
int32_t CombineByMaterial(MovraEngine::GameObject* root);

// Null when either side is missing, the image does not decode, or the alpha count is not
// the image's pixel count; else a new RGBA texture of the image's size with alpha byte i
// as pixel i's alpha.
MovraEngine::Texture2D* TextureWithAlpha(tressel::ArrayOf<uint8_t>* image, tressel::ArrayOf<uint8_t>* alpha);

// The class of that name: qualified with the game's own assembly; else by the bare name; else,
// in each loaded assembly in order, the class of that full name or the first whose simple name
// (without namespace) is the name. Null when none.
tressel::Class* FindType(const std::string& name);
} // namespace Game::SceneUtil
