#pragma once
// The bounding box of a game object from whatever draws it: in its own space (the physics and
// navigation components fit their default shapes to it when they are reset) and in world
// space (the scripts' renderer bounds).
#include "Runtime/Meshes/AABB.h"

namespace Movra
{
class GameObject;
}

// A shown renderer on an active game object gives its box in the object's space, else the
// mesh filter's mesh gives its bounds; neither gives a zero box and false.
bool GetObjectLocalBounds(Movra::GameObject& gameObject, AABB& out);
// A shown renderer on an active game object gives its world box; else the mesh filter's mesh
// or the sprite renderer's sprite gives a box carried through the object's matrix; neither
// gives a zero box and false.
bool GetObjectWorldBounds(Movra::GameObject& gameObject, AABB& out);
// The scripts' renderer bounds: the world query's box, zero when nothing was found.
AABB GetWorldBoundsFromScript(Movra::GameObject* gameObject);
