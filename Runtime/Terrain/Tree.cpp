/*
 * Registers the Tree class and routes its will-render message to code that writes a wind vector
 * into the mesh renderer's property block. RegisterTreeClass hands over the record, initialize and
 * cleanup callbacks; the initialize step attaches the message handler, which casts the receiver
 * and calls OnWillRenderObject. That method keeps no state between calls: it computes the wind
 * anew from the renderer's world bounds.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
const FastPropertyName& TreeWindName()
{
    static const FastPropertyName name("_Wind");
    return name;
}

void OnTreeWillRenderObject(void* receiver, int, MessageData&)
{
    if (Tree* tree = dynamic_cast<Tree*>(static_cast<Object*>(receiver)))
        tree->OnWillRenderObject();
}

void RegisterTreeRecord()
{
    // RegisterClass names Component as the base, so its record has to exist first, whatever order
    // the classes register in.
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Tree::kClassId, Component::kClassId, Tree::GetClassStringStatic(), sizeof(Tree), &ProduceObjectOf<Tree>,
                  false);
}

void InitializeTreeClass()
{
    TreeWindName();
    RegisterMessageHandler(Tree::kClassId, kOnWillRenderObject, &OnTreeWillRenderObject, 0);
}

void CleanupTreeClass() {}
} // namespace

void Tree::OnWillRenderObject()
{
    Movra::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    auto* renderer = dynamic_cast<MeshRenderer*>(gameObject->FindComponentExact(MeshRenderer::kClassId));
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const WindForce wind = WindManager::Get().ComputeWindForce(bounds);
    Vector3f local(wind.x, wind.y, wind.z);
    if (auto* transform = static_cast<Transform*>(gameObject->GetTransform()))
        local = transform->InverseTransformDirection(local);
    // Clearing drops whatever else was set in the block, so the wind is its only content
    // afterwards. The hash comes last because it has to match the finished block.
    PropertyBlock& block = renderer->GetCustomProperties();
    block.Clear();
    const float value[4] = {local.x, local.y, local.z, wind.turbulence};
    block.AddVector(TreeWindName().index, value);
    renderer->ComputeCustomPropertiesHash();
}

void RegisterTreeClass()
{
    AddClassRegistration(Tree::kClassId, &RegisterTreeRecord, &InitializeTreeClass, nullptr, &CleanupTreeClass);
}
