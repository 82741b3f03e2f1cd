#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <memory>

#include "Runtime/Camera/OcclusionClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "base/Logging.h"

namespace RendererSceneUnit
{
std::unique_ptr<RendererScene> g_Scene;

void TellHandle(BaseRenderer* renderer, SceneHandle handle)
{
    if (Renderer* owner = dynamic_cast<Renderer*>(renderer))
        owner->SetSceneHandle(handle);
}

SceneHandle FindNode(const std::vector<SceneNode>& nodes, const BaseRenderer* renderer)
{
    if (renderer == nullptr)
        return kInvalidSceneHandle;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].renderer == renderer)
            return static_cast<SceneHandle>(i);
    return kInvalidSceneHandle;
}

// The rebuild looks only among live objects: a renderer or portal that is not loaded stays
// out (a placeholder, a closed gate) instead of being read from its file mid-frame.
Object* FindLive(int32_t instanceID, int classId)
{
    return ObjectIfDerived(FindObjectByInstanceId(instanceID), classId);
}

std::string NameOf(BaseRenderer* renderer)
{
    Renderer* owner = dynamic_cast<Renderer*>(renderer);
    return owner != nullptr ? std::string(owner->GetName()) : std::string("(intermediate)");
}
} // namespace RendererSceneUnit

RendererScene& GetRendererScene()
{
    // Created on first use as well, so that code run before the class start-up (tests,
    // tools) finds a scene.
    if (!RendererSceneUnit::g_Scene)
        RendererSceneUnit::g_Scene.reset(new RendererScene());
    return *RendererSceneUnit::g_Scene;
}

void CreateRendererScene()
{
    GetRendererScene();
}

void DestroyRendererScene()
{
    RendererSceneUnit::g_Scene.reset();
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    // Renderers that outlive the scene must not keep handles into it.
    for (SceneNode& node : m_Nodes)
        if (node.renderer != nullptr)
            RendererSceneUnit::TellHandle(node.renderer, kInvalidSceneHandle);
}

void RendererScene::ClearIntermediateRenderers(size_t from)
{
    for (size_t i = from; i < m_IntermediateNodes.size(); ++i)
        delete m_IntermediateNodes[i].renderer;
    // A start past the end never lengthens the lists: the added nodes would have no renderer.
    if (from < m_IntermediateNodes.size())
    {
        m_IntermediateNodes.resize(from);
        m_IntermediateBounds.resize(from);
    }
}

SceneHandle RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (IsLocked() || renderer == nullptr)
        return kInvalidSceneHandle;
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return static_cast<SceneHandle>(m_Nodes.size() - 1);
}

BaseRenderer* RendererScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[static_cast<size_t>(handle)].renderer;
    if (!IsLocked() && !m_PendingRemovals.empty() && !m_Nodes[static_cast<size_t>(handle)].pendingRemoval)
    {
        // Removals deferred under the lock go first: the swap below must never move a node
        // that is still waiting, and their renderers have already left.
        ApplyPendingRemovals();
        handle = RendererSceneUnit::FindNode(m_Nodes, renderer);
        if (handle < 0)
            return renderer;
    }
    const size_t index = static_cast<size_t>(handle);
    if (IsLocked())
    {
        if (!m_Nodes[index].pendingRemoval)
            m_PendingRemovals.push_back(handle);
        m_Nodes[index].pendingRemoval = true;
        return renderer;
    }
    if (handle < m_StaticCount)
    {
        m_Nodes[index].renderer = nullptr;
        m_Nodes[index].dirty = false;
        m_Visibility[index] = 0;
        return renderer;
    }
    const size_t last = m_Nodes.size() - 1;
    if (index != last && m_Nodes[last].renderer != nullptr)
    {
        m_Nodes[index] = m_Nodes[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last];
        if (m_Nodes[index].dirty)
            m_DirtyList.push_back(handle);
        RendererSceneUnit::TellHandle(m_Nodes[index].renderer, handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

void RendererScene::SetDirty(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if (node.dirty)
        return;
    node.dirty = true;
    m_DirtyList.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (int32_t index : m_DirtyList)
    {
        if (index < 0 || index >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[static_cast<size_t>(index)];
        if (!node.dirty)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_Bounds[static_cast<size_t>(index)]);
        node.dirty = false;
    }
    m_DirtyList.clear();
}

void RendererScene::MarkVisibleAndNotify(const int32_t* staticIndices, int staticCount, const int32_t* dynamicIndices,
                                         int dynamicCount)
{
    for (int i = 0; i < staticCount; ++i)
        m_Visibility[static_cast<size_t>(staticIndices[i])] |= kVisibleThisFrame;
    for (int i = 0; i < dynamicCount; ++i)
        m_Visibility[static_cast<size_t>(dynamicIndices[i] + m_StaticCount)] |= kVisibleThisFrame;
    // Callbacks may add or remove renderers: the lock defers both until the walk is over.
    SetLocked(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // A node removed by an earlier callback of this walk is skipped.
        if (m_Visibility[i] != kVisibleThisFrame || m_Nodes[i].renderer == nullptr || m_Nodes[i].pendingRemoval)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        if (m_RecordEvents)
            m_Events.push_back({RendererSceneUnit::NameOf(m_Nodes[i].renderer), true});
        m_Nodes[i].renderer->BecameVisible();
    }
    SetLocked(false);
}

void RendererScene::NotifyBecameInvisible()
{
    // Run under the lock, as the visible marking is, so that a callback that removes
    // renderers never moves nodes under this walk; its removals are applied afterwards.
    SetLocked(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Visibility[i] == kVisiblePreviousFrame && m_Nodes[i].renderer != nullptr &&
            !m_Nodes[i].pendingRemoval)
        {
            if (m_RecordEvents)
                m_Events.push_back({RendererSceneUnit::NameOf(m_Nodes[i].renderer), false});
            m_Nodes[i].renderer->BecameInvisible();
        }
    }
    for (uint8_t& flags : m_Visibility)
        flags = static_cast<uint8_t>((flags & kVisibleThisFrame) << 1);
    SetLocked(false);
    if (!IsLocked())
        ApplyPendingRemovals();
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || IsLocked())
        return;
    std::vector<int32_t> removals;
    removals.swap(m_PendingRemovals);
    std::sort(removals.begin(), removals.end());
    removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
    for (size_t i = removals.size(); i-- > 0;)
    {
        const int32_t handle = removals[i];
        if (handle < GetNodeCount())
            m_Nodes[static_cast<size_t>(handle)].pendingRemoval = false;
        RemoveRenderer(handle);
    }
}

void RendererScene::SwapNodes(size_t a, size_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        RendererSceneUnit::TellHandle(m_Nodes[a].renderer, static_cast<SceneHandle>(a));
    if (m_Nodes[b].renderer != nullptr)
        RendererSceneUnit::TellHandle(m_Nodes[b].renderer, static_cast<SceneHandle>(b));
}

void RendererScene::ClearOcclusionState()
{
    m_StaticCount = 0;
    m_OcclusionData = nullptr;
    m_PortalGates.clear();
    for (SceneNode& node : m_Nodes)
        node.targetIndex = -1;
    // Placeholders stand only for static slots; the node moved into a freed index is
    // examined again.
    for (size_t i = 0; i < m_Nodes.size();)
    {
        if (m_Nodes[i].renderer == nullptr && !IsLocked())
            RemoveRenderer(static_cast<SceneHandle>(i));
        else
            ++i;
    }
}

void RendererScene::RequestRebuild()
{
    ClearOcclusionState();
    m_RebuildRequested = true;
}

void RendererScene::RebuildIfNeeded()
{
    if (!m_RebuildRequested)
        return;
    m_RebuildRequested = false;
    UpdateDirtyBounds();
    ClearOcclusionState();
    SceneSettings* settings = GetSceneSettings();
    const occlusionkit::DataSet* data = settings != nullptr ? settings->GetOcclusionData() : nullptr;
    if (data == nullptr)
        return;
    const std::vector<PPtr<Renderer>>& renderers = settings->GetPVSObjectsArray();
    const int staticCount = data->GetStaticObjectCount();
    for (int i = 0; i < staticCount; ++i)
    {
        // An index beyond the renderer list, or a renderer listed twice, also gets a
        // placeholder, so that every static index has its own node.
        const uint32_t objectIndex = data->GetStaticObjectIndex(i);
        Renderer* renderer = objectIndex < renderers.size()
                                 ? static_cast<Renderer*>(RendererSceneUnit::FindLive(
                                       renderers[objectIndex].GetInstanceID(), Renderer::kClassId))
                                 : nullptr;
        if (renderer != nullptr && renderer->GetSceneHandle() >= 0 && renderer->GetSceneHandle() < GetNodeCount() &&
            m_Nodes[static_cast<size_t>(renderer->GetSceneHandle())].targetIndex == -1)
        {
            m_Nodes[static_cast<size_t>(renderer->GetSceneHandle())].targetIndex = i;
            continue;
        }
        SceneNode placeholder;
        placeholder.targetIndex = i;
        m_Nodes.push_back(placeholder);
        m_Bounds.push_back(AABB());
        m_Visibility.push_back(0);
    }
    // Static object i ends at node i; each swap puts at least one node in its place.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        while (m_Nodes[i].targetIndex != -1 && m_Nodes[i].targetIndex != static_cast<int32_t>(i))
            SwapNodes(i, static_cast<size_t>(m_Nodes[i].targetIndex));
    m_StaticCount = std::min(staticCount, GetNodeCount());
    m_OcclusionData = data;

    const std::vector<PPtr<OcclusionPortal>>& portals = settings->GetPVSPortalsArray();
    if (data->GetPortalCount() <= 0 || portals.empty())
        return;
    // Every gate starts shut; only a live portal opens its own.
    m_PortalGates.assign(static_cast<size_t>(data->GetPortalCount()), 0);
    for (int i = 0; i < data->GetPortalCount(); ++i)
    {
        const uint64_t objectIndex = data->GetPortalObjectIndex(i);
        if (objectIndex < renderers.size() || objectIndex - renderers.size() >= portals.size())
            continue;
        const size_t entry = static_cast<size_t>(objectIndex - renderers.size());
        if (OcclusionPortal* portal = static_cast<OcclusionPortal*>(
                RendererSceneUnit::FindLive(portals[entry].GetInstanceID(), OcclusionPortal::kClassId)))
        {
            portal->SetPortalIndex(i);
            m_PortalGates[static_cast<size_t>(i)] = portal->IsOpenForCulling() ? 1 : 0;
        }
    }
}

void RendererScene::SetPortalOpen(int portalIndex, bool open)
{
    if (m_OcclusionData == nullptr)
        return;
    if (portalIndex < 0 || portalIndex >= static_cast<int>(m_PortalGates.size()))
    {
        ErrorString("Invalid portal index");
        return;
    }
    m_PortalGates[static_cast<size_t>(portalIndex)] = open ? 1 : 0;
}
