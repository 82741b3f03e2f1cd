#pragma once
// The physics meshes a Mesh keeps for its mesh colliders: cooked through the physics module
// on first request, released with the mesh, and marked dirty when the mesh's geometry changes
// after they were made. Between the mesh's threaded load step and its main-thread one, the
// streams cooked for its pre-cook requests wait here to become meshes.
struct PhysicsMesh;
struct PhysicsCookedStream;
class Mesh;

class MeshCollisionCache
{
public:
    // The kinds the physics module cooks.
    enum
    {
        kTriangleMesh = 0,
        kConvexMesh = 1
    };
    // The mesh's usage flags that ask for pre-cooked data.
    enum
    {
        kPrecookConvex = 2,
        kPrecookTriangles = 4
    };

    MeshCollisionCache() { Init(); }
    MeshCollisionCache(const MeshCollisionCache&) = delete;
    MeshCollisionCache& operator=(const MeshCollisionCache&) = delete;

    void Init();
    // Hands both meshes (and any stream still waiting) back to the physics module.
    void Release();
    // Geometry changed: only meshes already made become stale.
    void MarkDirty();
    // The kept mesh, cooked now (identity transform) when there is none.
    PhysicsMesh* GetTriangleMesh(Mesh& mesh);
    PhysicsMesh* GetConvexMesh(Mesh& mesh);
    // The threaded load step: cooks a stream for each kind the mesh's usage flags ask for.
    void PrepareCookedData(Mesh& mesh);
    // The main-thread load step: an ordinary load (bit 0 clear) marks existing meshes dirty;
    // bit 1 turns the waiting streams into meshes.
    void OnMeshLoaded(Mesh& mesh, int loadMode);

    bool IsDirty() const { return m_Dirty; }
    bool HasTriangleMesh() const { return m_Triangle != nullptr; }
    bool HasConvexMesh() const { return m_Convex != nullptr; }
    bool HasWaitingStreams() const { return m_TriangleStream != nullptr || m_ConvexStream != nullptr; }

private:
    PhysicsMesh* m_Convex;
    PhysicsMesh* m_Triangle;
    bool m_Dirty;
    PhysicsCookedStream* m_ConvexStream;
    PhysicsCookedStream* m_TriangleStream;
};
