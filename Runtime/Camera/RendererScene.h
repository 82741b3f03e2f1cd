#pragma once
// The flat copy of every registered renderer that culling walks instead of the hierarchy:
// parallel arrays of nodes, world bounds and visibility flags, the list of nodes whose
// bounds must be refreshed, and the per-frame bookkeeping that turns culling results into
// became-visible and became-invisible calls. The first S nodes are reserved for the
// static renderers that the scene's occlusion data knows (S is 0 without such data).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Meshes/AABB.h"

class BaseRenderer;
namespace occlusionkit
{
class DataSet;
}

typedef int32_t SceneHandle;
enum { kInvalidSceneHandle = -1 };

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t targetIndex = -1;
    uint32_t lodGroup = 0;
    uint32_t lodMask = 0;
    bool willRender = false;
    bool dirty = false;
    bool pendingRemoval = false;
};

// Visibility flag bits per node.
enum
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4,
};

class RendererScene
{
public:
    RendererScene() = default;
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // -1 while the scene is locked.
    SceneHandle AddRenderer(BaseRenderer* renderer);
    // The renderer that was at the handle; null (with an error) for an invalid handle.
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void UpdateDirtyBounds();
    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }

    // Marks the listed nodes (static indices, and dynamic ones counted from S) as seen
    // and announces those seen for the first time since the previous frame.
    void MarkVisibleAndNotify(const int32_t* staticIndices, int staticCount, const int32_t* dynamicIndices,
                              int dynamicCount);
    // Once per frame, before that frame's culling.
    void NotifyBecameInvisible();
    void ApplyPendingRemovals();

    void RequestRebuild();
    void RebuildIfNeeded();
    void SetPortalOpen(int portalIndex, bool open);
    // The scene settings' occlusion data while the static part is built from it.
    const occlusionkit::DataSet* GetOcclusionData() const { return m_OcclusionData; }
    // One byte per portal of the data: 1 open.
    const uint8_t* GetPortalGates() const { return m_PortalGates.empty() ? nullptr : m_PortalGates.data(); }

    // Queues a node's bounds for refresh before the next culling (once).
    void SetDirty(SceneHandle handle);

    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    int GetStaticNodeCount() const { return m_StaticCount; }
    int GetDynamicNodeCount() const { return GetNodeCount() - m_StaticCount; }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    SceneNode* GetDynamicNodes() { return m_Nodes.data() + m_StaticCount; }
    AABB* GetDynamicBounds() { return m_Bounds.data() + m_StaticCount; }
    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    uint8_t GetVisibilityFlags(SceneHandle handle) const { return m_Visibility[static_cast<size_t>(handle)]; }

    // While on, became-visible and became-invisible calls are also recorded (for tracing).
    struct VisibilityEvent
    {
        std::string name;
        bool visible;
    };
    void SetRecordVisibilityEvents(bool record) { m_RecordEvents = record; }
    std::vector<VisibilityEvent>& GetVisibilityEvents() { return m_Events; }

    // This frame's intermediate renderers seen by every camera.
    std::vector<SceneNode>& GetIntermediateNodes() { return m_IntermediateNodes; }
    std::vector<AABB>& GetIntermediateBounds() { return m_IntermediateBounds; }
    void ClearIntermediateRenderers(size_t from = 0);

private:
    void SwapNodes(size_t a, size_t b);
    void ClearOcclusionState();

    std::vector<SceneNode> m_IntermediateNodes;
    std::vector<AABB> m_IntermediateBounds;
    std::vector<int32_t> m_PendingRemovals;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<uint8_t> m_Visibility;
    std::vector<int32_t> m_DirtyList;
    const occlusionkit::DataSet* m_OcclusionData = nullptr;
    std::vector<uint8_t> m_PortalGates;
    int m_StaticCount = 0;
    int m_LockCount = 0;
    bool m_RebuildRequested = false;
    bool m_RecordEvents = false;
    std::vector<VisibilityEvent> m_Events;
};

RendererScene& GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();
