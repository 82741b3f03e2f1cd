/*
 * Finds a box for a game object by asking its components in a fixed order and taking the first
 * that can answer. A shown renderer comes first, then the mesh filter's mesh, and for the world
 * query also a sprite. The two queries share the lookup helpers, and both write a zero box when
 * they return false, so the output is set on either result.
 */
#include "Runtime/Meshes/ObjectBounds.h"

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Objects/Sprite.h"

namespace ObjectBoundsUnit
{
const AABB kZeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// The first renderer, when its game object is active and the renderer is shown.
Renderer* ShownRenderer(Movra::GameObject& gameObject)
{
    // dynamic_cast passes a null pointer through, so a missing component and one of another type
    // both end as null.
    Renderer* renderer = dynamic_cast<Renderer*>(gameObject.FindComponentDerived(Renderer::kClassId));
    if (renderer == nullptr || !gameObject.IsActive() || !renderer->GetVisible())
        return nullptr;
    return renderer;
}

Mesh* FilterMesh(Movra::GameObject& gameObject)
{
    MeshFilter* filter = dynamic_cast<MeshFilter*>(gameObject.FindComponentDerived(MeshFilter::kClassId));
    return filter != nullptr ? filter->GetSharedMesh() : nullptr;
}

Transform* TransformOf(Movra::GameObject& gameObject)
{
    return dynamic_cast<Transform*>(gameObject.GetTransform());
}
} // namespace ObjectBoundsUnit

using namespace ObjectBoundsUnit;

bool GetObjectLocalBounds(Movra::GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = ShownRenderer(gameObject))
    {
        // Brings the world matrix and boxes up to date and clears both marks.
        const TransformInfo& info = renderer->GetTransformInfo();
        Transform* transform = TransformOf(gameObject);
        if (transform == nullptr)
        {
            out = info.localAABB;
            return true;
        }
        // The box belongs to the renderer's matrix, which need not equal the transform's. The
        // product takes it to world space and back into the object's: if both place the object at
        // x = 5, the shifts +5 and -5 cancel and the box is unchanged.
        Matrix4x4f matrix = transform->GetWorldToLocalMatrix();
        matrix.Multiply(info.worldMatrix);
        out = TransformAABB(info.localAABB, matrix);
        return true;
    }
    // Also reached when a renderer exists but is hidden or its object inactive; the mesh is used
    // without testing either.
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        out = mesh->GetLocalAABB();
        return true;
    }
    out = kZeroBounds;
    return false;
}

bool GetObjectWorldBounds(Movra::GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = ShownRenderer(gameObject))
    {
        renderer->GetWorldAABB(out);
        return true;
    }
    AABB local;
    if (Mesh* mesh = FilterMesh(gameObject))
        local = mesh->GetLocalAABB();
    else
    {
        SpriteRenderer* sprite = dynamic_cast<SpriteRenderer*>(gameObject.FindComponentExact(SpriteRenderer::kClassId));
        Sprite* asset = sprite != nullptr ? sprite->GetSprite() : nullptr;
        if (asset == nullptr)
        {
            out = kZeroBounds;
            return false;
        }
        local = asset->CalculateBounds(0.0f, 0.0f);
    }
    Transform* transform = TransformOf(gameObject);
    // Without a transform the local box is returned as the world box.
    out = transform != nullptr ? TransformAABB(local, transform->GetLocalToWorldMatrix()) : local;
    return true;
}

AABB GetWorldBoundsFromScript(Movra::GameObject* gameObject)
{
    // The query's result can be ignored, since a failed query writes the same zero box.
    AABB bounds = kZeroBounds;
    if (gameObject != nullptr)
        GetObjectWorldBounds(*gameObject, bounds);
    return bounds;
}
