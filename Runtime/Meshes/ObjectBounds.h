#pragma once
// The bounding box of a game object in its own space, from whatever draws it; the physics
// and navigation components fit their default shapes to it when they are reset.
#include "Runtime/Meshes/AABB.h"

namespace Movra
{
class GameObject;
}

// An enabled renderer on an active game object gives its local bounds, else the mesh
// filter's mesh gives its bounds; neither gives a zero box and false.
bool GetObjectLocalBounds(Movra::GameObject& gameObject, AABB& out);
