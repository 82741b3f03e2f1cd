#include "Runtime/Meshes/ObjectBounds.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"

bool GetObjectLocalBounds(Movra::GameObject& gameObject, AABB& out)
{
    // Renderers are kept in the game object's own space here, so the bounds need no trip
    // through the world matrix and back.
    Renderer* renderer = dynamic_cast<Renderer*>(gameObject.FindComponentDerived(Renderer::kClassId));
    if (renderer != nullptr && renderer->GetEnabled() && gameObject.IsActive())
    {
        out = renderer->GetLocalAABB();
        return true;
    }
    MeshFilter* filter = dynamic_cast<MeshFilter*>(gameObject.FindComponentDerived(MeshFilter::kClassId));
    if (filter != nullptr)
    {
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            out = mesh->GetLocalAABB();
            return true;
        }
    }
    out = AABB();
    return false;
}
