#pragma once
// Scene-tree lookups for scripts: children by name, prefix or slash path ("." the object,
// ".." its parent), components by type name in a subtree, layers of a subtree, and the
// renderers of a subtree switched on or off. They walk the engine's own hierarchy.
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

namespace Game::LuaMarshal
{
// A null game object is a caller error: NullReferenceException.
GameObject* FindChild(GameObject* go, const std::string& name, bool recursive);
GameObject* FindChildByPrefix(GameObject* go, const std::string& prefix, bool recursive);
GameObject* FindChildByPath(GameObject* go, const std::string& path);
// By the engine's component name lookup (native class names and script class names),
// on the object first, then depth first through its children.
Component* FindComponentByName(GameObject* go, const std::string& typeName);
// By managed type name: a bare name is looked for in the game's scripts assembly first, then
// as written ("MovraEngine.Renderer", "Name, Assembly"). A name that names no type raises
// ArgumentException "Type cannot be null.", as the engine does for a missing type.
std::vector<Component*> GetComponentsByTypeName(GameObject* go, const std::string& typeName);
std::vector<Component*> GetComponentsInChildrenByTypeName(GameObject* go, const std::string& typeName,
                                                          bool includeInactive);
void SetLayer(GameObject* go, int layer, bool recursive);
void SetRenderersHidden(GameObject* go, bool hidden);
} // namespace Game::LuaMarshal
