/*
 * Keeps the renderer and the particle emitter of a game object on the same mesh as the filter. The
 * filter's own reference is the source, and it is pushed outwards at three moments: after loading,
 * when a component is added, and when the mesh is set. GetMesh feeds back into the same path, so a
 * mesh instantiated for this filter also reaches the renderer.
 */
#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace MeshFilterUnit
{
void OnMeshFilterDidAddComponent(void* receiver, int, MessageData&)
{
    // The receiver arrives as an untyped pointer that must really be an Object; one that is not a
    // MeshFilter is ignored.
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(static_cast<Object*>(receiver)))
        filter->AssignMeshToRenderers();
}

void RegisterMeshFilterRecord()
{
    // The base class record has to exist before a class can name it as its parent.
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(MeshFilter::kClassId, Component::kClassId, MeshFilter::GetClassStringStatic(), sizeof(MeshFilter),
                  &ProduceObjectOf<MeshFilter>, false);
    // Lets data saved under the field name m_LodMesh load into m_Mesh.
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
}

void InitializeMeshFilterClass()
{
    RegisterMessageHandler(MeshFilter::kClassId, kDidAddComponent, &OnMeshFilterDidAddComponent,
                           kDidAddComponent.parameterType);
}

void CleanupMeshFilterClass() {}
} // namespace MeshFilterUnit

void MeshFilter::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(int32_t meshID)
{
    // Stored before the game object is looked up, so a filter without one still remembers its
    // mesh.
    m_Mesh.SetInstanceID(meshID);
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(gameObject->FindComponentExact(MeshRenderer::kClassId)))
        renderer->SetSharedMesh(meshID);
    PassMeshToParticleEmitter(*gameObject, meshID);
}

Mesh* MeshFilter::GetMesh()
{
    Mesh* shared = m_Mesh.Get();
    Mesh* own = InstantiateMeshForOwner(shared, this);
    // A differing result means a new instance was made; adopting it here makes the next call start
    // from that instance.
    if (own != shared)
        SetSharedMesh(own != nullptr ? own->GetInstanceID() : 0);
    return own;
}

void MeshFilter::AssignMeshToRenderers()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(gameObject->FindComponentExact(MeshRenderer::kClassId));
    // The renderer is set when its mesh differs, while the emitter is handed the mesh each time.
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    PassMeshToParticleEmitter(*gameObject, m_Mesh.GetInstanceID());
}

void RegisterMeshFilterClass()
{
    AddClassRegistration(MeshFilter::kClassId, &MeshFilterUnit::RegisterMeshFilterRecord,
                         &MeshFilterUnit::InitializeMeshFilterClass, nullptr, &MeshFilterUnit::CleanupMeshFilterClass);
}
