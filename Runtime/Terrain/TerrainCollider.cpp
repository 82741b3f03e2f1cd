#include "Runtime/Terrain/TerrainCollider.h"

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

TerrainCollider::~TerrainCollider() { Unlink(); }

TerrainData* TerrainCollider::GetTerrainData() const
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(m_TerrainData.instanceID), TerrainData::kClassId));
}

void TerrainCollider::Unlink()
{
    if (m_LinkedTerrainData == 0)
        return;
    auto* data = static_cast<TerrainData*>(ObjectIfDerived(InstanceIdToObject(m_LinkedTerrainData), TerrainData::kClassId));
    if (data != nullptr)
        data->GetHeightmap().UnlinkCollider(this);
    m_LinkedTerrainData = 0;
}

void TerrainCollider::ReleaseEverything()
{
    DestroyShape();
    Unlink();
}

bool TerrainCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrain = GetTerrainManagerInterface();
    if (data == nullptr || terrain == nullptr)
        return false;
    auto* field = static_cast<physicskit::KitHeightField*>(terrain->GetHeightField(data));
    if (field == nullptr)
        return false;
    const Vector3f size = terrain->GetTerrainSize(data);
    m_InverseTerrainSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f& scale = data->GetHeightmap().GetScale();
    auto shape = std::make_shared<physicskit::KitHeightFieldShape>();
    shape->field = field->shared_from_this();
    shape->heightScale = scale.y / Heightmap::kMaxHeight;
    shape->rowScale = scale.x;
    shape->columnScale = scale.z;
    shape->materialIndexHighBits = terrain->GetMaterialIndex(data) >> 7;
    desc.kind = physicskit::KitShapeKind::HeightField;
    desc.heightField = shape;
    GameObject* owner = GetGameObject();
    auto* transform = owner != nullptr ? static_cast<Transform*>(owner->GetTransform()) : nullptr;
    position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void TerrainCollider::Create() { Create(nullptr); }

void TerrainCollider::Create(const void*)
{
    ReleaseEverything();
    Collider::Create();
    TerrainData* data = GetTerrainData();
    if (data != nullptr && HasShape())
    {
        data->GetHeightmap().LinkCollider(this);
        m_LinkedTerrainData = data->GetInstanceID();
    }
}

void TerrainCollider::Deactivate(int operation)
{
    Collider::Deactivate(operation);
    Unlink();
}

void TerrainCollider::SetEnabled(bool enabled)
{
    Collider::SetEnabled(enabled);
    if (!enabled)
        Unlink();
}

void TerrainCollider::TransformChanged(int flags)
{
    // The terrain ignores its transform's rotation and scale: only the position moves it.
    Collider::TransformChanged(flags & ~8);
}

void TerrainCollider::SetTerrainData(int32_t instanceID)
{
    if (instanceID == m_TerrainData.instanceID)
        return;
    m_TerrainData.instanceID = instanceID;
    GameObject* owner = GetGameObject();
    if (owner != nullptr && owner->IsActive() && GetEnabled())
        Create(nullptr);
    else
        ReleaseEverything();
}

void TerrainCollider::OnTerrainChanged(int flags)
{
    if (flags == kTerrainWillBeDestroyed)
        ReleaseEverything();
}

namespace
{
void OnTerrainColliderTerrainChanged(void* receiver, int, MessageData& data)
{
    auto* collider = static_cast<TerrainCollider*>(ObjectIfDerived(static_cast<Object*>(receiver), TerrainCollider::kClassId));
    if (collider != nullptr)
        collider->OnTerrainChanged(data.data.intValue);
}
} // namespace

void RegisterTerrainColliderMessages()
{
    RegisterMessageHandler(TerrainCollider::kClassId, kTerrainChanged, &OnTerrainColliderTerrainChanged,
                           kMessageParameterInt);
}
