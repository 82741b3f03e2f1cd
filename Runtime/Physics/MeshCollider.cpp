#include "Runtime/Physics/MeshCollider.h"

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && m_Mesh.IsNull())
    {
        if (MeshFilter* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId)))
            m_Mesh = filter->GetSharedMeshPPtr();
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}
