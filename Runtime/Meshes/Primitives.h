#pragma once
// Ready-made game objects built from the built-in primitive meshes.
namespace Movra
{
class GameObject;
}

enum PrimitiveShape
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

namespace GameObjectImpl
{
// A new active game object named after the primitive with a mesh filter holding the
// built-in mesh (empty when the resource is missing), its collider and a mesh renderer
// drawing the default material; null for a type outside 0 to 5.
Movra::GameObject* CreatePrimitive(int type);
}

// Adds the class registrations of Mesh, MeshFilter and MeshRenderer, with the rendering
// classes they stand on (RegisterRenderingClasses).
void RegisterMeshClasses();
