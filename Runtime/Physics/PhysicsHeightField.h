#pragma once
// What the physics module hands the heightmap for its height field: the kit's grid, shared by
// the terrain colliders' shapes made from it.
#include <memory>

namespace physicskit
{
class KitHeightField;
}

struct PhysicsHeightField
{
    std::shared_ptr<physicskit::KitHeightField> kit;
};
