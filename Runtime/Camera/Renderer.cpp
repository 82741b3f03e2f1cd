#include "Runtime/Camera/Renderer.h"

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/LODGroup.h"
#include "base/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace RendererUnit
{
Renderer* g_PendingHead = nullptr;
Renderer* g_PendingTail = nullptr;

void RegisterRendererRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Renderer::kClassId, Component::kClassId, Renderer::GetClassStringStatic(), sizeof(Renderer), nullptr,
                  true);
}

void OnRendererTransformChanged(void* receiver, int, MessageData&)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(static_cast<Object*>(receiver)))
        renderer->MarkTransformDirty();
}

void OnRendererLayersChanged(void* receiver, int, MessageData&)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(static_cast<Object*>(receiver)))
        renderer->OnLayersChanged();
}

// MurmurHash2 (32-bit words, little-endian tail), the block's value words as the key.
uint32_t PropertyValuesHash(const void* key, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995u;
    const int r = 24;
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    const unsigned char* data = static_cast<const unsigned char*>(key);
    while (length >= 4)
    {
        uint32_t k = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                     (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3:
        h ^= static_cast<uint32_t>(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<uint32_t>(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
        break;
    default:
        break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

void InitializeRendererClass()
{
    RegisterMessageHandler(Renderer::kClassId, kTransformChanged, &OnRendererTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(Renderer::kClassId, kLayerChanged, &OnRendererLayersChanged, kMessageParameterNone);
}
} // namespace RendererUnit

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo;
}

Renderer::Renderer(int rendererType, MemoryLabel label, int mode) : Component(label, mode), BaseRenderer(rendererType)
{
}

Renderer::~Renderer()
{
    LeaveScene();
    UnlinkPending();
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(this);
}

void Renderer::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    SetBoundsDirty();
    m_TransformDirty = true;
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    // The pending pass decides whether it joins: it checks the eligibility again.
    GameObject* gameObject = GetGameObject();
    UpdatePendingRegistration(gameObject != nullptr && gameObject->IsActive());
    UpdateSortingKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey();
}

void Renderer::SetSortingLayerID(uint32_t id)
{
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    UpdateSortingKey();
}

uint32_t Renderer::GetSortingLayerUserID() const
{
    return SortingLayerValueToUserId(m_SortingLayer);
}

void Renderer::SetSortingLayerUserID(uint32_t userID)
{
    SetSortingLayerID(SortingLayerUserIdToUniqueId(userID));
}

std::string Renderer::GetSortingLayerName() const
{
    return SortingLayerValueToName(m_SortingLayer);
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    SetSortingLayerUserID(SortingLayerValueToUserId(SortingLayerNameToValue(name)));
}

void Renderer::UpdateSortingKey()
{
    m_SortingLayer = static_cast<int16_t>(SortingLayerIdToValue(m_SortingLayerID));
    m_SortingKey = static_cast<uint32_t>(static_cast<uint16_t>(m_SortingLayer)) |
                   (static_cast<uint32_t>(static_cast<uint16_t>(m_SortingOrder)) << 16);
}

void Renderer::Deactivate(int operation)
{
    Component::Deactivate(operation);
    LeaveScene();
    UnlinkPending();
}

bool Renderer::IsEligibleForScene()
{
    if (!m_Enabled || !m_Visible)
        return false;
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool eligible = IsEligibleForScene();
    if (eligible == IsInScene())
        return;
    if (eligible)
    {
        UpdatePendingRegistration(true);
        return;
    }
    LeaveScene();
    UnlinkPending();
    InvokeEvent(1);
}

void Renderer::LeaveScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    const bool wasVisible = m_IsVisible;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        BecameInvisible();
}

bool Renderer::IsPendingRegistration() const
{
    return m_PendingPrevious != nullptr || RendererUnit::g_PendingHead == this;
}

void Renderer::UnlinkPending()
{
    if (!IsPendingRegistration())
        return;
    if (m_PendingPrevious != nullptr)
        m_PendingPrevious->m_PendingNext = m_PendingNext;
    else
        RendererUnit::g_PendingHead = m_PendingNext;
    if (m_PendingNext != nullptr)
        m_PendingNext->m_PendingPrevious = m_PendingPrevious;
    else
        RendererUnit::g_PendingTail = m_PendingPrevious;
    m_PendingPrevious = nullptr;
    m_PendingNext = nullptr;
}

void Renderer::UpdatePendingRegistration(bool active)
{
    if (!active)
    {
        UnlinkPending();
        return;
    }
    if (IsPendingRegistration())
        return;
    // Appended at the end so that renderers join the scene in the order they asked.
    Renderer* tail = RendererUnit::g_PendingTail;
    if (tail == nullptr)
        RendererUnit::g_PendingHead = this;
    else
    {
        tail->m_PendingNext = this;
        m_PendingPrevious = tail;
    }
    RendererUnit::g_PendingTail = this;
}

int Renderer::GetPendingRegistrationCount()
{
    int count = 0;
    for (Renderer* renderer = RendererUnit::g_PendingHead; renderer != nullptr; renderer = renderer->m_PendingNext)
        ++count;
    return count;
}

void Renderer::ProcessPendingSceneRegistrations()
{
    // Renderers that update every frame link themselves in again from UpdateSceneRegistration;
    // they wait for the next pass, so only the renderers listed now are worked off.
    for (int remaining = GetPendingRegistrationCount(); remaining > 0; --remaining)
    {
        Renderer* renderer = RendererUnit::g_PendingHead;
        if (renderer == nullptr)
            break;
        renderer->UnlinkPending();
        renderer->UpdateSceneRegistration();
    }
}

void Renderer::UpdateSceneRegistration()
{
    if (!IsEligibleForScene())
    {
        LeaveScene();
        return;
    }
    RendererScene& scene = GetRendererScene();
    if (m_SceneHandle == kInvalidSceneHandle)
    {
        m_SceneHandle = scene.AddRenderer(this);
        if (m_SceneHandle == kInvalidSceneHandle)
            return;
    }
    GetWorldAABB(scene.GetBounds()[m_SceneHandle]);
    SceneNode& node = scene.GetNode(m_SceneHandle);
    node.dirty = false;
    GameObject* gameObject = GetGameObject();
    node.willRender = gameObject != nullptr && (gameObject->GetSupportedMessages() & kSupportsOnWillRenderObject) != 0;
    node.layer = GetLayer();
    if (m_LODGroup != nullptr)
        m_LODGroup->GetRendererLODInfo(this, node.lodGroup, node.lodMask);
    else
    {
        node.lodGroup = 0;
        node.lodMask = 0;
    }
}

void Renderer::SetBoundsDirty()
{
    m_BoundsDirty = true;
    m_LocalAABBDirty = true;
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().SetDirty(m_SceneHandle);
}

void Renderer::MarkTransformDirty()
{
    m_TransformDirty = true;
    SetBoundsDirty();
}

void Renderer::OnLayersChanged()
{
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().GetNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().GetNode(m_SceneHandle).willRender = (mask & kSupportsOnWillRenderObject) != 0;
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectIfResolved();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

void Renderer::BecameVisible()
{
    m_IsVisible = true;
    // Watchers above it (an animation culled while nothing below it is seen) hear it too, before
    // the scripts do.
    InvokeEvent(0);
    if (GetGameObjectIfResolved() != nullptr)
    {
        MessageData data;
        SendMessage(kBecameVisible, data);
    }
}

void Renderer::BecameInvisible()
{
    m_IsVisible = false;
    if (GetGameObjectIfResolved() != nullptr)
    {
        MessageData data;
        SendMessage(kBecameInvisible, data);
    }
    InvokeEvent(1);
}

Transform* Renderer::GetTransformForRendering()
{
    if (IsStaticBatched())
        return dynamic_cast<Transform*>(PPtrResolve(m_StaticBatchRoot.GetInstanceID()));
    return GetTransformOf(GetGameObject());
}

void Renderer::UpdateTransformInfo()
{
    // A statically batched renderer without a root draws in world space (the shared
    // identity transform); so does a renderer without a game object.
    Transform* transform = GetTransformForRendering();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        info.invScale = 1.0f;
        if (transform != nullptr)
            info.transformType = transform->CalculateLocalToWorldMatrix(info.worldMatrix);
        else
        {
            info.worldMatrix.SetIdentity();
            info.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        info.localAABB = GetLocalAABB();
    info.worldAABB = TransformAABB(info.localAABB, info.worldMatrix);
    if (info.transformType != 0 && transform != nullptr)
    {
        Matrix4x4f scaleMatrix;
        float scale = 1.0f;
        const int kind = transform->CalculateMatrixAndScale(info.worldMatrix, scaleMatrix, scale);
        info.invScale = 1.0f / scale;
        if ((kind & kNonUniformScaleTransform) != 0)
            info.localAABB = TransformAABB(GetLocalAABB(), scaleMatrix);
    }
}

void Renderer::Reset()
{
    Component::Reset();
    SetMaterialCount(1);
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    UpdateSubsetTableToMaterialCount();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    UpdateSubsetTableToMaterialCount();
    SetBoundsDirty();
}

void Renderer::UpdateSubsetTableToMaterialCount()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
    SetBoundsDirty();
}

int Renderer::GetSubsetIndex(int index) const
{
    if (!m_SubsetIndices.empty() && index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        return static_cast<int>(m_SubsetIndices[static_cast<size_t>(index)]);
    return index;
}

void Renderer::SetSubsetIndex(int index, uint32_t value)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[static_cast<size_t>(index)] = value;
    SetBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    SetBoundsDirty();
}

void Renderer::SetLightmapIndex(int index)
{
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = static_cast<uint8_t>(index);
    else
    {
        m_LightmapIndex = 255;
        ErrorStringObject("Lightmap index must be less than 256", GetInstanceID());
    }
}

PropertyBlock& Renderer::GetCustomProperties()
{
    if (!m_OwnedProperties)
    {
        m_OwnedProperties = std::make_unique<PropertyBlock>();
        m_CustomProperties = m_OwnedProperties.get();
    }
    return *m_OwnedProperties;
}

void Renderer::ClearPropertyBlock()
{
    m_OwnedProperties.reset();
    m_CustomProperties = nullptr;
    ComputeCustomPropertiesHash();
}

void Renderer::ComputeCustomPropertiesHash()
{
    if (!m_OwnedProperties)
    {
        m_CustomPropertiesHash = 0;
        return;
    }
    const std::vector<float>& values = m_OwnedProperties->values;
    m_CustomPropertiesHash = RendererUnit::PropertyValuesHash(values.data(), values.size() * sizeof(float), 0x9747b28cu);
}

Material* Renderer::GetMaterialInstance(int index)
{
    if (index < 0)
        return nullptr;
    const int32_t sharedID = index < GetMaterialCount() ? GetMaterialID(index) : 0;
    Material* shared = PPtr<Material>(sharedID).Get();
    Material* instance = Material::GetInstantiated(shared, this, false);
    if (instance != shared)
    {
        if (index >= GetMaterialCount())
            SetMaterialCount(index + 1);
        SetMaterial(index, instance != nullptr ? instance->GetInstanceID() : 0);
    }
    return instance;
}

const AABB& Renderer::GetLocalAABB()
{
    if (m_LocalAABBDirty)
    {
        UpdateLocalAABB();
        m_LocalAABBDirty = false;
    }
    return m_LocalAABB;
}

void RegisterRendererClass()
{
    AddClassRegistration(Renderer::kClassId, &RendererUnit::RegisterRendererRecord,
                         &RendererUnit::InitializeRendererClass);
}
