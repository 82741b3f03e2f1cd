/*
 * Keeps up to one triangle mesh and one convex mesh, which reach it by two routes. The getters
 * cook on the spot when nothing is kept, while the load route cooks streams first and turns them
 * into meshes in a later call. PrepareCookedData therefore has to run before the OnMeshLoaded call
 * that uses its streams. Both routes fill the same two pointers, which the cache owns until
 * Release or a replacement hands them back.
 */
#include "Runtime/Meshes/MeshCollisionCache.h"

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"

void MeshCollisionCache::Init()
{
    m_Convex = nullptr;
    m_Triangle = nullptr;
    m_Dirty = false;
    m_ConvexStream = nullptr;
    m_TriangleStream = nullptr;
}

void MeshCollisionCache::Release()
{
    IPhysics* physics = GetPhysicsInterface();
    if (physics != nullptr)
    {
        if (m_Triangle != nullptr)
            physics->ReleaseTriangleMesh(m_Triangle);
        if (m_Convex != nullptr)
            physics->ReleaseConvexMesh(m_Convex);
        if (m_TriangleStream != nullptr)
            physics->FreeCookedStream(m_TriangleStream);
        if (m_ConvexStream != nullptr)
            physics->FreeCookedStream(m_ConvexStream);
    }
    // Nulls the pointers just handed back, so a second Release finds nothing to free and a later
    // getter cooks afresh.
    Init();
}

void MeshCollisionCache::MarkDirty()
{
    if (m_Triangle != nullptr || m_Convex != nullptr)
        m_Dirty = true;
}

PhysicsMesh* MeshCollisionCache::GetTriangleMesh(Mesh& mesh)
{
    // The dirty flag plays no part here: a stale mesh is still returned, and callers learn of it
    // through IsDirty. When cooking yields null, the next call tries again.
    if (m_Triangle == nullptr)
        if (IPhysics* physics = GetPhysicsInterface())
            m_Triangle = physics->CreateNxMesh(mesh, kTriangleMesh, Matrix4x4f(), 0);
    return m_Triangle;
}

PhysicsMesh* MeshCollisionCache::GetConvexMesh(Mesh& mesh)
{
    if (m_Convex == nullptr)
        if (IPhysics* physics = GetPhysicsInterface())
            m_Convex = physics->CreateNxMesh(mesh, kConvexMesh, Matrix4x4f(), 0);
    return m_Convex;
}

void MeshCollisionCache::PrepareCookedData(Mesh& mesh)
{
    IPhysics* physics = GetPhysicsInterface();
    if (physics == nullptr)
        return;
    // A second preparation replaces what the first left waiting.
    if ((mesh.m_MeshUsageFlags & kPrecookTriangles) != 0)
    {
        if (m_TriangleStream != nullptr)
            physics->FreeCookedStream(m_TriangleStream);
        m_TriangleStream = physics->CookMeshToStream(mesh, kTriangleMesh);
    }
    if ((mesh.m_MeshUsageFlags & kPrecookConvex) != 0)
    {
        if (m_ConvexStream != nullptr)
            physics->FreeCookedStream(m_ConvexStream);
        m_ConvexStream = physics->CookMeshToStream(mesh, kConvexMesh);
    }
}

void MeshCollisionCache::OnMeshLoaded(Mesh& /*mesh*/, int loadMode)
{
    // The two bits are independent: mode 3 skips the marking and still consumes the streams, while
    // mode 0 marks and stops.
    if ((loadMode & 1) == 0)
        MarkDirty();
    if ((loadMode & 2) == 0)
        return;
    IPhysics* physics = GetPhysicsInterface();
    if (physics == nullptr)
        return;
    // A mesh made from a stream replaces the kept one of its kind.
    if (m_TriangleStream != nullptr)
    {
        // The new mesh is made before the old one is released, so a failed creation leaves the old
        // one in use. The stream is freed either way.
        if (PhysicsMesh* made = physics->CreateMeshFromStream(kTriangleMesh, *m_TriangleStream))
        {
            if (m_Triangle != nullptr)
                physics->ReleaseTriangleMesh(m_Triangle);
            m_Triangle = made;
        }
        physics->FreeCookedStream(m_TriangleStream);
        m_TriangleStream = nullptr;
    }
    if (m_ConvexStream != nullptr)
    {
        if (PhysicsMesh* made = physics->CreateMeshFromStream(kConvexMesh, *m_ConvexStream))
        {
            if (m_Convex != nullptr)
                physics->ReleaseConvexMesh(m_Convex);
            m_Convex = made;
        }
        physics->FreeCookedStream(m_ConvexStream);
        m_ConvexStream = nullptr;
    }
}
