/*
 * Chooses which detail levels of an object are drawn, from its size on screen. While its object is
 * active, a LODGroup claims the renderers in its levels and writes its manager index and a level
 * bit mask into their scene nodes. The manager keeps one dense entry per enabled group, with
 * distances derived from the group's size and heights, and CalculateLODMasks turns those into a
 * mask and a fade per entry for a camera. Nodes and groups refer to entries by index, so each move
 * of an entry must go through SetManagerIndex. Index 0 stands for no entry.
 */
#include "Runtime/Camera/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

namespace LODGroupUnit
{
// Bit in the transform change flags; without it OnTransformChanged refreshes only the reference
// point.
constexpr int kScaleChanged = 8;

LODGroupManager g_Manager;

void RegisterLODGroupRecord()
{
    // The parent class's record is made sure of first, because the registration below names it as
    // the base.
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(LODGroup::kClassId, Component::kClassId, LODGroup::GetClassStringStatic(), sizeof(LODGroup),
                  &ProduceObjectOf<LODGroup>, false);
}

void OnLODGroupTransformChanged(void* receiver, int, MessageData& data)
{
    // The first cast is unchecked, so the receiver must really be an Object; the dynamic cast then
    // filters out other classes.
    if (LODGroup* group = dynamic_cast<LODGroup*>(static_cast<Object*>(receiver)))
        group->OnTransformChanged(data.data.intValue);
}

void InitializeLODGroupClass()
{
    RegisterMessageHandler(LODGroup::kClassId, kTransformChanged, &OnLODGroupTransformChanged, kMessageParameterInt);
}

// Writes a group index and level mask into the renderer's scene node, or nothing when it has no
// node. With addMask the bits accumulate: a renderer in levels 0 and 1 ends with 1 | 2 = 3.
void WriteNode(Renderer* renderer, uint32_t group, uint32_t mask, bool addMask)
{
    if (!renderer->IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNode(renderer->GetSceneHandle());
    node.lodGroup = group;
    node.lodMask = addMask ? (node.lodMask | mask) : mask;
}

const char* NameOf(Object* object)
{
    return object != nullptr ? object->GetName() : "";
}
} // namespace LODGroupUnit

LODGroupManager& GetLODGroupManager()
{
    return LODGroupUnit::g_Manager;
}

LODGroup::LODGroup(MemoryLabel label, int mode) : Component(label, mode) {}

LODGroup::~LODGroup()
{
    // Releases the renderers and the manager entry, which would otherwise keep pointers to a dead
    // group.
    Unregister();
}

void LODGroup::SetDefaultValues()
{
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::Reset()
{
    Component::Reset();
    // Heights go from high to low because CalculateLODMasks takes the first level whose threshold
    // lies beyond the reach, and thresholds grow as heights fall: for size 1 they are about 1.67,
    // 3.33 and 10.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD level;
        level.screenRelativeHeight = height;
        m_LODs.push_back(level);
    }
}

void LODGroup::CheckConsistency()
{
    Component::CheckConsistency();
    // Each level needs a threshold slot and a bit in a byte mask, so extra levels from loaded data
    // are cut off.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* gameObject = GetGameObject();
    // Runs before registering again, so that loading over a live group neither adds a second entry
    // nor keeps claims from the old level list.
    Unregister();
    if (gameObject != nullptr && gameObject->IsActive())
        Register();
}

void LODGroup::Deactivate(int operation)
{
    Component::Deactivate(operation);
    Unregister();
}

Vector3f LODGroup::GetWorldReferencePoint()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Without a transform the local point is used as it stands.
    return transform != nullptr ? transform->TransformPointFrom(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldSpaceScale()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return 1.0f;
    const Matrix3x3f m = transform->GetWorldRotationAndScale();
    return std::max(std::fabs(m.Get(0, 0)), std::max(std::fabs(m.Get(1, 1)), std::fabs(m.Get(2, 2))));
}

// The manager index has three states: -1 is unregistered, 0 is registered but disabled, and above
// 0 is an entry in the manager. A disabled group still claims its renderers. The index must be set
// before ClaimRenderers, which copies it into the nodes.
void LODGroup::Register()
{
    if (m_Enabled)
        GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceScale() * m_Size);
    else
        m_ManagerIndex = 0;
    ClaimRenderers();
}

void LODGroup::Unregister()
{
    if (m_ManagerIndex == -1)
        return;
    // Releasing first empties the cached list, so the -1 that RemoveLODGroup sets afterwards is
    // not written into nodes as a huge unsigned index.
    ReleaseRenderers();
    if (m_ManagerIndex != 0)
        GetLODGroupManager().RemoveLODGroup(*this);
    else
        m_ManagerIndex = -1;
}

void LODGroup::ClaimRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); ++level)
    {
        const uint32_t bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = dynamic_cast<Renderer*>(PPtrResolve(entry.renderer.GetInstanceID()));
            if (renderer == nullptr)
                continue;
            // The first claim stores the owner, replaces the node's mask and caches the renderer
            // once. Meeting it again in another level of this group only adds that level's bit. A
            // renderer held by another group stays there, with a warning.
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                LODGroupUnit::WriteNode(renderer, static_cast<uint32_t>(m_ManagerIndex), bit, false);
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner == this)
                LODGroupUnit::WriteNode(renderer, static_cast<uint32_t>(m_ManagerIndex), bit, true);
            else
                WarningStringObject(FormatString("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                                 LODGroupUnit::NameOf(renderer), LODGroupUnit::NameOf(this),
                                                 LODGroupUnit::NameOf(owner)),
                                    renderer->GetInstanceID());
        }
    }
}

void LODGroup::ReleaseRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        // Group 0 with mask 0 detaches the node from level selection by this group.
        LODGroupUnit::WriteNode(renderer, 0, 0, false);
    }
    m_CachedRenderers.clear();
}

void LODGroup::RemoveRenderer(Renderer* renderer)
{
    // Only forgets the renderer; its group pointer and scene node are left as they are. The last
    // element fills the gap, since the order of the cache carries no meaning.
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] != renderer)
            continue;
        m_CachedRenderers[i] = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        return;
    }
}

void LODGroup::SetManagerIndex(int index)
{
    m_ManagerIndex = index;
    // Renderers outside the scene have no node to update. The level masks stay, because a moved
    // entry changes only the index.
    for (Renderer* renderer : m_CachedRenderers)
        if (renderer->IsInScene())
            GetRendererScene().GetNode(renderer->GetSceneHandle()).lodGroup = static_cast<uint32_t>(index);
}

void LODGroup::GetRendererLODInfo(const Renderer* renderer, uint32_t& outGroup, uint32_t& outMask) const
{
    // Works from the level lists rather than the node, so it can answer for a renderer that has no
    // node yet. Disabled and unregistered groups report group 0, though the mask is still filled
    // in.
    outGroup = m_ManagerIndex > 0 ? static_cast<uint32_t>(m_ManagerIndex) : 0;
    outMask = 0;
    const int32_t id = renderer->GetInstanceID();
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                outMask |= 1u << level;
}

void LODGroup::OnTransformChanged(int changeFlags)
{
    // Covers both the unregistered and the disabled state, neither of which has an entry to
    // update.
    if (m_ManagerIndex <= 0)
        return;
    // Thresholds depend on the world size, so a scale change recomputes the whole entry, while a
    // move or turn needs only the new point.
    if ((changeFlags & LODGroupUnit::kScaleChanged) != 0)
        GetLODGroupManager().UpdateLODGroupParameters(m_ManagerIndex, *this, GetWorldReferencePoint(),
                                                      GetWorldSpaceScale() * m_Size);
    else
        GetLODGroupManager().UpdateReferencePoint(m_ManagerIndex, GetWorldReferencePoint());
}

void LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int index = GetEntryCount();
    // The entry must exist before the parameters are updated, because that call rejects an index
    // at or past the count.
    m_Entries.emplace_back();
    group.SetManagerIndex(index);
    UpdateLODGroupParameters(index, group, worldReferencePoint, worldSize);
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const int index = group.GetManagerIndex();
    if (index <= 0 || index >= GetEntryCount())
        return;
    const int last = GetEntryCount() - 1;
    // Fills the gap with the last entry to keep indices dense. With entries 0 to 4, removing 2
    // moves entry 4 into slot 2, tells its group the new index and leaves four entries.
    if (index != last)
    {
        m_Entries[static_cast<size_t>(index)] = m_Entries[static_cast<size_t>(last)];
        if (LODGroup* moved = m_Entries[static_cast<size_t>(index)].group)
            moved->SetManagerIndex(index);
    }
    m_Entries.pop_back();
    // Done last, as the group's old index was needed to find the slot.
    group.SetManagerIndex(-1);
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    if (index > 0 && index < GetEntryCount())
        m_Entries[static_cast<size_t>(index)].worldReferencePoint = worldReferencePoint;
}

void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& point, float size)
{
    if (index <= 0 || index >= GetEntryCount())
        return;
    LODGroupEntry& entry = m_Entries[static_cast<size_t>(index)];
    const std::vector<LOD>& levels = group.GetLODs();
    entry.worldReferencePoint = point;
    entry.group = &group;
    // Levels past the eighth have no threshold slot (and no bit in a byte mask): they are left out.
    entry.levelCount = static_cast<int32_t>(std::min<size_t>(levels.size(), kMaximumLODLevels));
    float largest = 0.0f;
    for (int i = 0; i < entry.levelCount; ++i)
    {
        const float height = levels[static_cast<size_t>(i)].screenRelativeHeight;
        // A height of 0 or below never ends its level (a negative one would act as its size once squared).
        entry.thresholds[i] = height > 0.0f ? size / height : std::numeric_limits<float>::infinity();
        largest = std::max(largest, entry.thresholds[i]);
    }
    // Kept squared so that the camera loop can reject distant groups without a square root. Size 2
    // with heights 0.5 and 0.25 gives thresholds 4 and 8, and 64 here; an infinite threshold stays
    // infinite, so such a group is never rejected by distance.
    entry.maxDistanceSqr = entry.levelCount > 0 ? largest * largest : 0.0f;

    entry.fadeDistance = 0.0f;
    float transition = group.GetScreenRelativeTransitionHeight();
    const float h0 = entry.levelCount > 0 ? levels[0].screenRelativeHeight : 0.0f;
    if (transition > 0.00001f && h0 > 0.0f)
    {
        // A band reaching level 0's own height would make the fade distance infinite or
        // negative; it is kept just below.
        transition = std::min(transition, h0 * 0.99f);
        // The width of the fade band, measured at level 0 and used for every level. With size 1,
        // height 0.6 and transition 0.1 it is 1 / 0.5 - 1 / 0.6, about 0.33.
        entry.fadeDistance = size / (h0 - transition) - size / h0;
    }
}

// Fills one mask and one fade per manager entry, so both arrays must hold GetEntryCount()
// elements. A mask of 0 means no level was chosen.
void LODGroupManager::CalculateLODMasks(const LODParameters& camera, uint8_t* outMasks, float* outFades) const
{
    const float kPi = 3.1415927f;
    // Dividing by 360 converts degrees to radians and halves the angle in one step: 60 degrees
    // gives 2 * tan(30 degrees), about 1.155.
    float k = camera.orthographic ? 2.0f * camera.orthoSize : 2.0f * std::tan(camera.fieldOfView * kPi / 360.0f);
    // A bias of 2 halves the reach, so detailed levels last twice as far; the bias must not be 0.
    k /= m_LODBias;
    outMasks[0] = 0;
    outFades[0] = 0.0f;
    const int first = m_MaximumLODLevel;
    for (size_t e = 1; e < m_Entries.size(); ++e)
    {
        const LODGroupEntry& entry = m_Entries[e];
        outMasks[e] = 0;
        outFades[e] = 0.0f;
        // In an orthographic view, distance does not change the size on screen, so the same reach
        // serves all groups.
        float reach = k;
        if (!camera.orthographic)
        {
            const Vector3f d = camera.cameraPosition - entry.worldReferencePoint;
            // Squared reach. At distance 5 with k = 1.155 it is about 33.3, a reach of 5.77;
            // against thresholds 4 and 8 that selects level 1.
            const float h = k * k * SqrMagnitude(d);
            if (h > entry.maxDistanceSqr)
                continue;
            reach = std::sqrt(h);
        }
        // A group with too few levels for the manager's starting level keeps mask 0.
        if (first < 0 || first >= entry.levelCount)
            continue;
        for (int i = first; i < entry.levelCount && i < kMaximumLODLevels; ++i)
        {
            if (!(reach < entry.thresholds[i]))
                continue;
            const unsigned bit = 1u << i;
            const float m = entry.thresholds[i] - reach;
            // Inside the band before a threshold, this level and the next are both selected, with
            // a fade falling from 1 to 0. Threshold 4, band 1 and reach 3.75 at level 0 give mask
            // 3 and fade 0.25. For level 7 the second bit is 256, which the byte cast drops.
            if (entry.fadeDistance != 0.0f && m < entry.fadeDistance)
            {
                outMasks[e] = static_cast<uint8_t>(bit | (bit << 1));
                outFades[e] = m / entry.fadeDistance;
            }
            else
            {
                outMasks[e] = static_cast<uint8_t>(bit);
                outFades[e] = 1.0f;
            }
            break;
        }
    }
}

void RegisterLODGroupClass()
{
    // Hands over two functions: one creates the class record, the other attaches the transform
    // message handler.
    AddClassRegistration(LODGroup::kClassId, &LODGroupUnit::RegisterLODGroupRecord,
                         &LODGroupUnit::InitializeLODGroupClass);
}
