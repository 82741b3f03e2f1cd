// Shared pieces of the mesh drawing tests: renderers on game objects, the entries the render
// loop's renderer batch hands over, and small meshes made for the batching limits.
#pragma once
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace MeshDrawingTests
{
// Builds the objects that mesh drawing tests work on: renderers on placed game objects, the batch
// entries made from them, and meshes of a chosen size. A mesh comes first, AddRenderer puts it on
// a new object, and EntryOf then turns that renderer's current transform into an entry. Place or
// move the object before asking for its entry.
class MeshDrawingTest : public MeshSceneTests::MeshSceneTest
{
protected:
    MeshRenderer* AddRenderer(Mesh* mesh, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* holder = Track(CreateGameObject("Drawn", "MeshFilter", "MeshRenderer", nullptr));
        // The filter and the transform are dereferenced unchecked, so the object must have been
        // created with both.
        dynamic_cast<MeshFilter*>(holder->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
        Transform* transform = dynamic_cast<Transform*>(holder->GetTransform());
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        return dynamic_cast<MeshRenderer*>(holder->FindComponentExact(MeshRenderer::kClassId));
    }
    static BatchInstanceData EntryOf(MeshRenderer* renderer, int subset = 0)
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        // The initialisers are matched by position, so their order has to follow
        // BatchInstanceData.
        return BatchInstanceData{info.worldMatrix, renderer, subset, static_cast<uint32_t>(info.transformType)};
    }
    Mesh* NewMesh()
    {
        return dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    }
    Mesh* Cube()
    {
        Mesh* mesh = NewMesh();
        BuildPrimitiveMesh(3, *mesh);
        return mesh;
    }
    // `vertexCount` vertices with positions, normals and uv; one sub-mesh of `indexCount`
    // indices cycling through them.
    Mesh* MeshWithIndices(uint32_t vertexCount, uint32_t indexCount, int topology)
    {
        // vertexCount must not be zero when indices are wanted, because the index loop takes a
        // remainder by it.
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions(vertexCount);
        // The three remainders spread the vertices over a small grid that repeats only after 7 * 5
        // * 3 = 105 of them; vertex 8 lands at (0.1, 0.3, 0.2).
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(float(i % 7) * 0.1f, float(i % 5) * 0.1f, float(i % 3) * 0.1f);
        mesh->SetVertices(positions.data(), positions.size());
        std::vector<Vector3f> normals(vertexCount, Vector3f(0, 0, -1));
        mesh->SetNormals(normals.data(), normals.size());
        std::vector<Vector2f> uv(vertexCount);
        mesh->SetUV(0, uv.data(), uv.size());
        std::vector<uint32_t> indices(indexCount);
        // Wrapping keeps every index in range however many are asked for: 4 vertices and 6 indices
        // give 0, 1, 2, 3, 0, 1.
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[i] = i % vertexCount;
        // Indices go in last, when the vertices they refer to are already set.
        mesh->SetTrianglesFromScript(indices.data(), indices.size(), 0, topology);
        return mesh;
    }
};
} // namespace MeshDrawingTests
