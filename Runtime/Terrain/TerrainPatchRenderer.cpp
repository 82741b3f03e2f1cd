/*
 * Turns one terrain's heightmap into a quad tree of patches and queues the chosen ones for
 * drawing. SelectLevels marks nodes as split or drawn, RestrictNeighbourLevels splits patches too
 * coarse for their neighbours, and Render compares the result with the last frame and makes a
 * renderer per patch and material pass. Those renderers later call DrawNode, which takes a vertex
 * buffer and refills what the node's flags ask for. Linked terrains read each other's node states,
 * so selection must be finished on all of them before restricting starts, and restricting before
 * edge masks are computed.
 */
#include "Runtime/Terrain/TerrainPatchRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Adds up, axis by axis, how far the point lies outside the box, so a point inside gives 0. A box
// from 0 to 10 on each axis and the point (13, 5, -4) give 9 + 0 + 16 = 25.
float SquaredDistanceToBox(const Vector3f& point, const AABB& box)
{
    float d2 = 0.0f;
    const float p[3] = {point.x, point.y, point.z};
    const float c[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = c[axis] - e[axis];
        const float hi = c[axis] + e[axis];
        if (p[axis] < lo)
            d2 += (lo - p[axis]) * (lo - p[axis]);
        else if (p[axis] > hi)
            d2 += (p[axis] - hi) * (p[axis] - hi);
    }
    return d2;
}
} // namespace

// m_Levels has to be set before BuildNodes, because NodeIndex sizes the tree from it. When the
// terrain data does not resolve, the node list stays empty and the per-frame methods have nothing
// to do.
TerrainPatchRenderer::TerrainPatchRenderer(int32_t terrainDataID, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_TerrainDataID(terrainDataID), m_LightmapIndex(lightmapIndex),
      m_SplatMaterials(std::make_unique<SplatMaterialSet>(terrainDataID))
{
    if (TerrainData* data = GetTerrainData())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

TerrainData* TerrainPatchRenderer::GetTerrainData() const
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(m_TerrainDataID), TerrainData::kClassId));
}

// Nodes lie in one array, finest level first and the root last. With m_Levels 2 there are 16 nodes
// of level 0, then 4 of level 1, then the root at index 20; node (1, 1) of level 1 is 1 + 1 * 2 +
// 16 = 19.
int TerrainPatchRenderer::NodeIndex(int x, int y, int level) const
{
    int index = x + y * (1 << (m_Levels - level));
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index;
}

void TerrainPatchRenderer::BuildNodes()
{
    TerrainData* data = GetTerrainData();
    // A refused or empty heightmap has no patches to draw.
    if (data == nullptr || !data->GetHeightmap().IsConsistent())
    {
        m_Nodes.clear();
        return;
    }
    Heightmap& heightmap = data->GetHeightmap();
    // The root has the highest index, so its index plus one is the node count.
    m_Nodes.resize(static_cast<size_t>(NodeIndex(0, 0, m_Levels) + 1));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                PatchNode& node = m_Nodes[static_cast<size_t>(NodeIndex(x, y, level))];
                node.x = x;
                node.y = y;
                node.level = level;
                node.error = heightmap.GetPatchError(x, y, level);
                node.worldBounds = heightmap.GetPatchBounds(x, y, level);
                // The heightmap's bounds are relative to the terrain, while the camera distance is
                // measured in world space, so the centre is moved by the terrain's position.
                node.worldBounds.m_Center = node.worldBounds.m_Center + m_Position;
            }
    }
}

// The parameters run left, top, right, bottom, but the enum's values run left, right, top, bottom;
// the named slots keep the two apart. This sets one direction of each link only, so the other
// terrain needs its own call. The pointers are not owned.
void TerrainPatchRenderer::SetNeighbours(TerrainPatchRenderer* left, TerrainPatchRenderer* top,
                                         TerrainPatchRenderer* right, TerrainPatchRenderer* bottom)
{
    m_Neighbours[kLeft] = left;
    m_Neighbours[kTop] = top;
    m_Neighbours[kRight] = right;
    m_Neighbours[kBottom] = bottom;
}

PatchNode* TerrainPatchRenderer::GetNode(int x, int y, int level)
{
    // The level is tested before the shift below, which needs a count that is not negative. The
    // empty test matters because m_Levels can keep its value while there are no nodes. A returned
    // pointer points into m_Nodes and ends with the next rebuild.
    if (level < 0 || level > m_Levels || m_Nodes.empty())
        return nullptr;
    const int n = 1 << (m_Levels - level);
    if (x < 0 || y < 0 || x >= n || y >= n)
        return nullptr;
    return &m_Nodes[static_cast<size_t>(NodeIndex(x, y, level))];
}

PatchNode* TerrainPatchRenderer::FindNode(int x, int y, int level)
{
    return FindNode(x, y, level, nullptr, nullptr, nullptr);
}

// Looks in this renderer first and follows a link for each coordinate that is one step past an
// edge. With 4 patches a side, (-1, 2) becomes (3, 2) in the left neighbour. A coordinate further
// out gives null, as does a missing link. The out parameters are written only when a node is
// found.
PatchNode* TerrainPatchRenderer::FindNode(int x, int y, int level, TerrainPatchRenderer** owner, int* ox, int* oy)
{
    TerrainPatchRenderer* at = this;
    // A diagonal step crosses at most two links.
    for (int hop = 0; hop < 3 && at != nullptr; ++hop)
    {
        if (at->m_Levels < level || at->m_Nodes.empty())
            return nullptr;
        const int n = 1 << (at->m_Levels - level);
        if (x >= 0 && y >= 0 && x < n && y < n)
        {
            if (owner != nullptr)
                *owner = at;
            if (ox != nullptr)
                *ox = x;
            if (oy != nullptr)
                *oy = y;
            return at->GetNode(x, y, level);
        }
        // The x links are followed before the y links, so a diagonal step to the upper left goes
        // through the left neighbour's top link.
        if (x == -1)
        {
            at = at->m_Neighbours[kLeft];
            x = n - 1;
        }
        else if (x == n)
        {
            at = at->m_Neighbours[kRight];
            x = 0;
        }
        else if (y == n)
        {
            at = at->m_Neighbours[kTop];
            y = 0;
        }
        else if (y == -1)
        {
            at = at->m_Neighbours[kBottom];
            y = n - 1;
        }
        else
            return nullptr;
    }
    return nullptr;
}

float TerrainPatchRenderer::SquaredDistance(const PatchNode& node) const
{
    return SquaredDistanceToBox(m_CameraPosition, node.worldBounds);
}

bool TerrainPatchRenderer::IsNear(const PatchNode& node) const
{
    return SquaredDistance(node) < m_BaseMapDistanceSquared;
}

// Works out the frame's distance limits and marks the tree from the root down. The camera position
// and base map distance are kept, since ForceSplit needs them later to set kNear on the patches it
// brings into view.
void TerrainPatchRenderer::SelectLevels(const TerrainCameraView& camera, int maximumLOD, float pixelError,
                                        float baseMapDistance)
{
    // Level 0 is the finest. A maximumLOD of 2 keeps selection from going below level 2, and a
    // negative one sets no limit. The result lies between 0 and m_Levels, which is what ends the
    // recursion in SelectNode.
    m_StopLevel = maximumLOD >= 0 ? std::min(m_Levels, maximumLOD) : 0;
    const float halfAngle = camera.fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265f;
    const float n = camera.nearClip;
    // A patch's error times this factor is the distance beyond which it is fine enough. The near
    // clip cancels out as long as it is not zero. With a 60 degree view, 1080 pixels and a pixel
    // error of 5 the factor is 1.732 / 0.00926, about 187, so a patch with error 0.5 is split when
    // closer than about 93.5 units.
    m_LODFactor = (n / std::fabs(n * std::tan(halfAngle))) / (2.0f * pixelError / camera.pixelHeight);
    m_CameraPosition = camera.position;
    m_BaseMapDistanceSquared = baseMapDistance * baseMapDistance;
    // A very large distance overflows when squared, 1e20 for example; the largest float then
    // stands in for it, so that patches at ordinary distances still count as near.
    if (!(std::isfinite(m_BaseMapDistanceSquared)))
        m_BaseMapDistanceSquared = std::numeric_limits<float>::max();
    if (m_Nodes.empty())
        return;
    SelectNode(0, 0, m_Levels);
}

// Marks everything below a node as covered. It can stop at a child that is already covered because
// below a covered node everything is covered too; code that sets states must keep it so.
void TerrainPatchRenderer::CoverSubtree(int x, int y, int level)
{
    if (level == 0)
        return;
    for (int k = 0; k < 4; ++k)
    {
        const int cx = 2 * x + (k & 1);
        const int cy = 2 * y + (k >> 1);
        PatchNode* child = GetNode(cx, cy, level - 1);
        if (child == nullptr || child->state == PatchNode::kCovered)
            continue;
        child->state = PatchNode::kCovered;
        CoverSubtree(cx, cy, level - 1);
    }
}

// The nodes drawn in the end cover the terrain once, without gaps or overlaps. GetNode cannot
// return null here, because the walk starts at the root of a filled tree and stops at m_StopLevel.
void TerrainPatchRenderer::SelectNode(int x, int y, int level)
{
    PatchNode& node = *GetNode(x, y, level);
    const float d2 = SquaredDistance(node);
    const float limit = m_LODFactor * node.error;
    // A camera inside the patch's box has distance 0, which never exceeds the limit, so the tree
    // there is split down to the stop level. An infinite error has the same effect at every
    // distance.
    if (d2 > limit * limit || level == m_StopLevel)
    {
        node.state = PatchNode::kDrawn;
        // Only the near bit is replaced; rebuild flags still waiting for a draw must survive.
        node.flags = static_cast<uint8_t>((node.flags & ~PatchNode::kNear) |
                                          (d2 < m_BaseMapDistanceSquared ? PatchNode::kNear : 0));
        CoverSubtree(x, y, level);
        return;
    }
    node.state = PatchNode::kSplit;
    SelectNode(2 * x, 2 * y, level - 1);
    SelectNode(2 * x + 1, 2 * y, level - 1);
    SelectNode(2 * x, 2 * y + 1, level - 1);
    SelectNode(2 * x + 1, 2 * y + 1, level - 1);
}

void TerrainPatchRenderer::RestrictNeighbourLevels()
{
    if (m_Nodes.empty())
        return;
    RestrictVisit(0, 0, m_Levels);
}

namespace
{
// The order matches the values of the Neighbour enum, so step i also stands for bit i of an edge
// mask. Top is towards larger y.
const int kNeighbourStep[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
}

// Walks down to the drawn patches and checks the four sides of each. A covered neighbour of the
// same level means a coarser patch is drawn there, and a covered parent means it is at least two
// levels coarser, which is one too many.
void TerrainPatchRenderer::RestrictVisit(int x, int y, int level)
{
    PatchNode* node = GetNode(x, y, level);
    if (node == nullptr)
        return;
    if (node->state == PatchNode::kSplit)
    {
        RestrictVisit(2 * x, 2 * y, level - 1);
        RestrictVisit(2 * x + 1, 2 * y, level - 1);
        RestrictVisit(2 * x, 2 * y + 1, level - 1);
        RestrictVisit(2 * x + 1, 2 * y + 1, level - 1);
        return;
    }
    if (node->state != PatchNode::kDrawn)
        return;
    for (int i = 0; i < 4; ++i)
    {
        // The neighbour the edge mask sees, in the renderer that holds it: its parent is looked up there.
        TerrainPatchRenderer* owner = nullptr;
        int ox = 0;
        int oy = 0;
        PatchNode* neighbour = FindNode(x + kNeighbourStep[i][0], y + kNeighbourStep[i][1], level, &owner, &ox, &oy);
        // The null test must come first, since owner is set only when a node was found. A
        // neighbour that is its tree's root has no parent to look up.
        if (neighbour == nullptr || neighbour->state != PatchNode::kCovered || level == owner->m_Levels)
            continue;
        PatchNode* parent = owner->GetNode(ox / 2, oy / 2, level + 1);
        if (parent != nullptr && parent->state == PatchNode::kCovered)
            owner->ForceSplit(ox / 2, oy / 2, level + 1);
    }
}

// Brings a node's four children into view. If a level 0 patch lies next to one drawn at level 2,
// the call is for the covered level 1 node: the level 2 patch is split first, which makes that
// node drawn, and then the node itself is split.
void TerrainPatchRenderer::ForceSplit(int x, int y, int level)
{
    PatchNode* node = GetNode(x, y, level);
    if (node == nullptr || level == 0)
        return;
    // A covered node is split into view by splitting its parent first, whether that parent is
    // covered too or is the drawn patch covering it: stopping below a drawn parent would leave
    // every covered node as it is, and neighbours more than one level apart.
    if (level < m_Levels && node->state == PatchNode::kCovered)
        ForceSplit(x / 2, y / 2, level + 1);
    // The splits above run RestrictVisit and may have split this node already, in which case there
    // is nothing left to do.
    if (node->state != PatchNode::kDrawn)
        return;
    for (int k = 0; k < 4; ++k)
    {
        const int cx = 2 * x + (k & 1);
        const int cy = 2 * y + (k >> 1);
        PatchNode& child = *GetNode(cx, cy, level - 1);
        child.state = PatchNode::kDrawn;
        child.flags = static_cast<uint8_t>((child.flags & ~PatchNode::kNear) | (IsNear(child) ? PatchNode::kNear : 0));
        CoverSubtree(cx, cy, level - 1);
    }
    // The new patches are finer than the one they replace, so their own neighbours may now be too
    // coarse and are checked in turn. This ends because each split turns a drawn node into a split
    // one and nothing here merges them back.
    node->state = PatchNode::kSplit;
    for (int k = 0; k < 4; ++k)
        RestrictVisit(2 * x + (k & 1), 2 * y + (k >> 1), level - 1);
}

// A set bit means that the side needs no stitching: the neighbour is as fine or finer, or there is
// none. If only the right neighbour is coarser, bit 1 stays clear and the mask is 1 + 4 + 8 = 13.
int TerrainPatchRenderer::ComputeEdgeMask(int x, int y, int level)
{
    int mask = 0;
    for (int i = 0; i < 4; ++i)
    {
        const PatchNode* neighbour = FindNode(x + kNeighbourStep[i][0], y + kNeighbourStep[i][1], level);
        if (neighbour == nullptr || neighbour->state != PatchNode::kCovered)
            mask |= 1 << i;
    }
    return mask;
}

// The buffer goes to the free list instead of the device, so another patch can take it. The
// rebuild flags are cleared too, so a caller that wants a rebuild must set them after this call.
void TerrainPatchRenderer::ReleaseNode(PatchNode& node)
{
    if (node.vbo != nullptr)
        m_FreeBuffers.push_back(node.vbo);
    node.vbo = nullptr;
    node.flags = static_cast<uint8_t>(node.flags & ~(PatchNode::kRebuildVertices | PatchNode::kRebuildIndices));
}

// Follows the previous states, because they tell which nodes took buffers in the last frame; the
// current states already describe the new one. Below a node that was covered there is nothing to
// give back.
void TerrainPatchRenderer::ReleaseSubtree(int x, int y, int level)
{
    if (level == 0)
        return;
    for (int k = 0; k < 4; ++k)
    {
        const int cx = 2 * x + (k & 1);
        const int cy = 2 * y + (k >> 1);
        PatchNode& child = *GetNode(cx, cy, level - 1);
        if (child.previousState == PatchNode::kDrawn)
            ReleaseNode(child);
        else if (child.previousState == PatchNode::kSplit)
            ReleaseSubtree(cx, cy, level - 1);
        child.previousState = PatchNode::kCovered;
    }
}

void TerrainPatchRenderer::UpdateDrawState(std::vector<PatchNode*>* drawn)
{
    if (m_Nodes.empty())
        return;
    DrawVisit(0, 0, m_Levels, drawn);
}

// Compares each node's state with the previous one, gives back buffers no longer needed and flags
// what has to be rebuilt. Flags stay set until DrawNode has done the work, so a patch that is not
// drawn for some frames still gets its rebuild.
void TerrainPatchRenderer::DrawVisit(int x, int y, int level, std::vector<PatchNode*>* drawn)
{
    PatchNode& node = *GetNode(x, y, level);
    switch (node.state)
    {
    case PatchNode::kDrawn:
    {
        const int mask = ComputeEdgeMask(x, y, level);
        if (node.previousState != PatchNode::kDrawn)
        {
            ReleaseNode(node);
            if (TerrainData* data = GetTerrainData())
                node.localBounds = data->GetHeightmap().GetPatchBounds(x, y, level);
            node.flags |= PatchNode::kRebuildVertices | PatchNode::kRebuildIndices;
            node.edgeMask = mask;
        }
        else if (node.error == std::numeric_limits<float>::infinity())
        {
            // An infinite error has the vertices rebuilt in every frame the patch is drawn.
            node.flags |= PatchNode::kRebuildVertices;
            if (mask != node.edgeMask)
            {
                node.flags |= PatchNode::kRebuildVertices | PatchNode::kRebuildIndices;
                node.edgeMask = mask;
            }
        }
        else if (mask != node.edgeMask)
        {
            // The edge mask only affects which triangles are made, so the vertices can stay as
            // they are.
            node.flags |= PatchNode::kRebuildIndices;
            node.edgeMask = mask;
        }
        if (drawn != nullptr)
            drawn->push_back(&node);
        // The patch replaces finer ones, whose buffers are given back for reuse in this same
        // frame.
        if (node.previousState == PatchNode::kSplit)
            ReleaseSubtree(x, y, level);
        break;
    }
    case PatchNode::kSplit:
        if (node.previousState == PatchNode::kDrawn)
            ReleaseNode(node);
        for (int k = 0; k < 4; ++k)
            DrawVisit(2 * x + (k & 1), 2 * y + (k >> 1), level - 1, drawn);
        break;
    // Children of a split node are drawn or split, so a covered node is met here only as the root,
    // before levels have been selected.
    default:
        if (node.previousState == PatchNode::kDrawn)
            ReleaseNode(node);
        else if (node.previousState == PatchNode::kSplit)
            ReleaseSubtree(x, y, level);
        break;
    }
    node.previousState = node.state;
}

// Buffers of drawn nodes are moved to the free list before the nodes are dropped, because a node
// holds the only pointer to its buffer. The list survives the reload and serves the new nodes.
void TerrainPatchRenderer::Reload()
{
    for (PatchNode& node : m_Nodes)
    {
        if (node.state == PatchNode::kDrawn)
            ReleaseNode(node);
        node.state = PatchNode::kCovered;
        node.previousState = PatchNode::kCovered;
    }
    if (TerrainData* data = GetTerrainData())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    m_Nodes.clear();
    m_SplatMaterials = std::make_unique<SplatMaterialSet>(m_TerrainDataID);
    BuildNodes();
}

// Keeps the tree and its states; the new errors count from the next SelectLevels on.
void TerrainPatchRenderer::ReloadErrors()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    for (PatchNode& node : m_Nodes)
        node.error = data->GetHeightmap().GetPatchError(node.x, node.y, node.level);
}

void TerrainPatchRenderer::ReloadBounds()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    for (PatchNode& node : m_Nodes)
    {
        node.worldBounds = data->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
        node.worldBounds.m_Center = node.worldBounds.m_Center + m_Position;
    }
}

// The node states are left alone, so drawing goes on with new buffers. The flags are set after
// ReleaseNode because it clears them.
void TerrainPatchRenderer::ReleaseGpuBuffers()
{
    for (PatchNode& node : m_Nodes)
    {
        ReleaseNode(node);
        node.flags |= PatchNode::kRebuildVertices | PatchNode::kRebuildIndices;
    }
    DeleteFreeBuffers();
}

// ---- drawing ----

namespace
{
FixedSizeAllocator* g_NodeRendererPool = nullptr;

// One patch drawn with one material for this frame. Every drawn patch makes one each frame, so
// they come from a pool of their own; made on first use and kept to the end of the process, as
// the other intermediate renderers' pools are (lists destroyed at exit still return blocks).
class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    // Both pointers are plain references, so the patch renderer and its node array must stay in
    // place until the queued drawing is over.
    QuadTreeNodeRenderer(TerrainPatchRenderer* owner, PatchNode* node) : m_Owner(owner), m_Node(node) {}
    void Render(int, const ShaderChannelBindings& bindings) override
    {
        if (m_Owner != nullptr && m_Node != nullptr)
            m_Owner->DrawNode(*m_Node, bindings, GetCustomPropertiesForDraw());
    }

    static FixedSizeAllocator& Pool()
    {
        if (g_NodeRendererPool == nullptr)
            g_NodeRendererPool = new FixedSizeAllocator("QuadTreeNodeRenderer", sizeof(QuadTreeNodeRenderer), 65536,
                                                        62 /* "PoolAlloc" */);
        return *g_NodeRendererPool;
    }
    static void* operator new(size_t size)
    {
        // Pool blocks have the size of this class, so a larger derived class would not fit and is
        // refused. Failure throws, since a class's operator new that can throw must not return
        // null.
        void* block = size <= sizeof(QuadTreeNodeRenderer) ? Pool().Allocate(size) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block, size_t) { Pool().Deallocate(block); }

private:
    TerrainPatchRenderer* m_Owner;
    PatchNode* m_Node;
};

} // namespace

TerrainPatchRenderer::~TerrainPatchRenderer()
{
    for (PatchNode& node : m_Nodes)
        ReleaseNode(node);
    DeleteFreeBuffers();
}

// Deletes only buffers on the free list, so the callers release the nodes first. Without a current
// device the list is just emptied.
void TerrainPatchRenderer::DeleteFreeBuffers()
{
    GfxDevice* device = CurrentGfxDevice();
    for (VBO* vbo : m_FreeBuffers)
        if (device != nullptr)
            device->DeleteVBO(vbo);
    m_FreeBuffers.clear();
}

// Expects this frame's levels to be selected and restricted already. The renderers are only queued
// here; the buffers are filled later, when they draw.
int TerrainPatchRenderer::Render(Camera* camera, int layer, bool castShadows, Material* materialTemplate,
                                 std::vector<PatchNode*>& drawn)
{
    drawn.clear();
    int passCount = 0;
    Material** passes = m_SplatMaterials->GetPassMaterials(materialTemplate, passCount);
    Material* baseMap = m_SplatMaterials->GetBaseMapMaterial(materialTemplate);
    UpdateDrawState(&drawn);
    Matrix4x4f world;
    world.SetTranslate(m_Position);
    for (PatchNode* node : drawn)
    {
        const bool near = (node->flags & PatchNode::kNear) != 0;
        // With 3 splat passes, 10 near and 5 far patches make 35 renderers. The passes of one
        // patch share its buffer, so the first to draw does the rebuild and the others find the
        // flags clear.
        const int count = near ? passCount : 1;
        for (int pass = 0; pass < count; ++pass)
        {
            Material* material = near ? passes[pass] : baseMap;
            auto* renderer = new QuadTreeNodeRenderer(this, node);
            renderer->Initialize(world, nullptr, node->localBounds, material != nullptr ? material->GetInstanceID() : 0,
                                 layer, castShadows, true, 0);
            renderer->SetLightmapIndex(m_LightmapIndex);
            if (camera != nullptr)
                camera->GetIntermediateRenderers().Add(renderer, layer);
            else
            {
                RendererScene& scene = GetRendererScene();
                AABB bounds;
                renderer->GetWorldAABB(bounds);
                SceneNode sceneNode;
                sceneNode.renderer = renderer;
                sceneNode.layer = layer;
                // Node and bounds are pushed together, so that both lists keep the same index for
                // a renderer.
                scene.GetIntermediateNodes().push_back(sceneNode);
                scene.GetIntermediateBounds().push_back(bounds);
            }
        }
    }
    return passCount;
}

void TerrainPatchRenderer::DrawNode(PatchNode& node, const ShaderChannelBindings& bindings,
                                    const PropertyBlock* properties)
{
    TerrainData* data = GetTerrainData();
    GfxDevice* device = CurrentGfxDevice();
    if (data == nullptr || device == nullptr)
        return;
    if (node.vbo == nullptr)
    {
        if (!m_FreeBuffers.empty())
        {
            node.vbo = m_FreeBuffers.back();
            m_FreeBuffers.pop_back();
        }
        else
            node.vbo = device->CreateVBO();
        // The draw is skipped, and the next one tries again because vbo is still null.
        if (node.vbo == nullptr)
            return;
        // A buffer from the free list still holds the patch it last drew.
        node.flags |= PatchNode::kRebuildVertices | PatchNode::kRebuildIndices;
    }
    Heightmap& heightmap = data->GetHeightmap();
    if ((node.flags & PatchNode::kRebuildVertices) != 0)
    {
        heightmap.UpdatePatchMesh(*node.vbo, node, node.x, node.y, node.level, this);
        node.flags &= static_cast<uint8_t>(~PatchNode::kRebuildVertices);
    }
    if ((node.flags & PatchNode::kRebuildIndices) != 0)
    {
        Heightmap::UpdatePatchIndices(*node.vbo, node, node.edgeMask);
        node.flags &= static_cast<uint8_t>(~PatchNode::kRebuildIndices);
    }
    if (properties != nullptr)
        device->SetMaterialProperties(*properties);
    // The counts and the topology come from the updates above, so they must have run before the
    // first draw from a buffer.
    node.vbo->DrawVBO(bindings, 0, static_cast<uint32_t>(node.indexCount), node.topology, 0,
                      static_cast<uint32_t>(node.vertexCount));
}

int GetPatchNodeRendererPoolChunkCount()
{
    return g_NodeRendererPool != nullptr ? g_NodeRendererPool->GetChunkCount() : 0;
}
