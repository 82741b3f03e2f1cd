/*
 * Draws a terrain's trees as bending meshes near the camera and as billboards further away. A
 * binary tree over x and z holds indices into the database's instances; each frame RenderView
 * walks it and puts trees on a mesh list, on a sorted list of loose billboards, or leaves a whole
 * leaf to one cached batch mesh. Mesh renderers are made ahead of time, one range per instance in
 * database order, so the ranges must stay in step with the instances. InjectTree and ReloadTrees
 * keep them so. CollectTreeRenderers hands out the mesh list that the last RenderView left behind.
 */
#include "Runtime/Terrain/TerrainTreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Noise/PerlinNoise.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "base/Logging.h"

namespace
{
constexpr int kTreeRendererHideFlags = 13;
constexpr int kBillboardMeshHideFlags = 4;
constexpr MemoryLabel kTerrainLabel = 53;

struct TreeRendererNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
    FastPropertyName color{"_Color"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName scale{"_Scale"};
    FastPropertyName squashPlaneNormal{"_SquashPlaneNormal"};
    FastPropertyName squashAmount{"_SquashAmount"};
    FastPropertyName wind{"_Wind"};
    FastPropertyName cameraRight{"_TreeBillboardCameraRight"};
    FastPropertyName cameraUp{"_TreeBillboardCameraUp"};
    FastPropertyName cameraFront{"_TreeBillboardCameraFront"};
    FastPropertyName cameraPos{"_TreeBillboardCameraPos"};
    FastPropertyName distances{"_TreeBillboardDistances"};
    FastPropertyName lightDirections[4] = {
        FastPropertyName("_TerrainTreeLightDirections0"), FastPropertyName("_TerrainTreeLightDirections1"),
        FastPropertyName("_TerrainTreeLightDirections2"), FastPropertyName("_TerrainTreeLightDirections3")};
    FastPropertyName lightColors[4] = {FastPropertyName("_TerrainTreeLightColors0"),
                                       FastPropertyName("_TerrainTreeLightColors1"),
                                       FastPropertyName("_TerrainTreeLightColors2"),
                                       FastPropertyName("_TerrainTreeLightColors3")};
};

// The names are made on first use and then kept, so the frame code does not look up strings again.
const TreeRendererNames& TreeRenderNames()
{
    static const TreeRendererNames names;
    return names;
}

// Indexed by ComputeSector's result: each entry points from a leaf towards the camera, and the
// middle one is zero for a camera over the leaf itself. Entry 2, (1, 0, 1), belongs to a camera
// beyond the leaf's +x and +z sides.
const Vector3f kSectorDirections[9] = {Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                       Vector3f(-1, 0, 0), Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                       Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

// The sRGB curve: a straight line near black, then a power. 0.5 becomes about 0.214.
float GammaToLinearTint(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

// Adding 0.5 rounds to the nearest byte instead of cutting off; 0.5 gives 128.
uint8_t TintByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Multiplies the tree's colour by its lightmap colour, byte by byte. 255 and 128 give 0.502,
// stored as 128, or as 55 once converted to linear. Alpha is not converted. The result is baked
// into mesh colours, which is why RenderView drops the meshes when the colour space changes.
ColorRGBA32 BillboardTint(const TreeInstance& tree, bool linear)
{
    const uint32_t c = tree.color.rgba;
    const uint32_t l = tree.lightmapColor.rgba;
    float channel[4];
    for (int i = 0; i < 4; ++i)
        channel[i] = static_cast<float>((c >> (8 * i)) & 255u) / 255.0f *
                     (static_cast<float>((l >> (8 * i)) & 255u) / 255.0f);
    if (linear)
        for (int i = 0; i < 3; ++i)
            channel[i] = GammaToLinearTint(channel[i]);
    return ColorRGBA32(TintByte(channel[0]), TintByte(channel[1]), TintByte(channel[2]), TintByte(channel[3]));
}

// Height is ignored, so a camera high above a box still has distance 0 to it. A box with extent 5
// around the origin and a point at x 8, z 9 give 3 * 3 + 4 * 4 = 25.
float HorizontalSqrDistance(const Vector3f& p, const AABB& box)
{
    const float dx = std::max(0.0f, std::fabs(p.x - box.GetCenter().x) - box.GetExtent().x);
    const float dz = std::max(0.0f, std::fabs(p.z - box.GetCenter().z) - box.GetExtent().z);
    return dx * dx + dz * dz;
}

// Works on the corners and turns the result back into centre and extent. A box with zero extent
// still counts as a point.
AABB Encapsulate(const AABB& a, const AABB& b)
{
    Vector3f low;
    Vector3f high;
    for (int axis = 0; axis < 3; ++axis)
    {
        low[axis] = std::min(a.GetCenter()[axis] - a.GetExtent()[axis], b.GetCenter()[axis] - b.GetExtent()[axis]);
        high[axis] = std::max(a.GetCenter()[axis] + a.GetExtent()[axis], b.GetCenter()[axis] + b.GetExtent()[axis]);
    }
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

// Can return null, which the callers have to check. The caller owns the mesh and ends it with
// DestroyMeshObject.
Mesh* NewBillboardMesh(const char* name)
{
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    if (mesh->GetInstanceID() == 0)
        Object::AllocateInstanceId(mesh);
    mesh->SetDefaultValues();
    mesh->OnAfterLoad(4);
    mesh->SetHideFlags(kBillboardMeshHideFlags);
    mesh->SetName(name);
    return mesh;
}

// Sets the caller's pointer to null, so a second call for the same pointer does nothing.
void DestroyMeshObject(Mesh*& mesh)
{
    if (mesh != nullptr)
        DestroyObjectNoChecks(mesh);
    mesh = nullptr;
}

// Returns each prototype index once, in rising order: trees with prototypes 2, 0, 2 give 0, 2. The
// cast is needed only because GetInstances is not const; nothing is changed.
std::vector<int32_t> SortedPrototypes(const TreeDatabase& database, const std::vector<int32_t>& trees)
{
    const std::vector<TreeInstance>& instances = const_cast<TreeDatabase&>(database).GetInstances();
    std::vector<int32_t> prototypes;
    for (int32_t tree : trees)
        prototypes.push_back(instances[static_cast<size_t>(tree)].index);
    std::sort(prototypes.begin(), prototypes.end());
    prototypes.erase(std::unique(prototypes.begin(), prototypes.end()), prototypes.end());
    return prototypes;
}

Transform* CameraTransform(Camera& camera)
{
    Movra::GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}
} // namespace

// ---- mesh tree renderers ----

void TreeMeshIntermediateRenderer::Setup(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                         int32_t materialID, int subMesh)
{
    // The arguments are kept because Refresh has to repeat Initialize every frame with another
    // layer and shadow setting. Mesh and material are kept as instance ids, not pointers.
    m_Matrix = matrix;
    m_LocalBounds = localBounds;
    m_Mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
    m_Material = materialID;
    m_SubMesh = subMesh;
    Initialize(matrix, mesh, localBounds, materialID, 0, false, false, subMesh);
}

void TreeMeshIntermediateRenderer::Refresh(int layer, bool shadows)
{
    Initialize(m_Matrix, GetMesh(), m_LocalBounds, m_Material, layer, shadows, shadows, m_SubMesh);
}

// ---- culling nodes ----

TreeCullingNode::~TreeCullingNode() { DestroyBillboardMesh(); }

// State 0 makes AddBillboardBatch build a new mesh the next time the leaf is batched. A mesh that
// is dropped without resetting the state would not be replaced.
void TreeCullingNode::DestroyBillboardMesh()
{
    DestroyMeshObject(billboardMesh);
    meshState = 0;
}

namespace
{
// Tree positions are fractions of the terrain's size: x 0.5 on a terrain 1000 wide that starts at
// 200 is 700 in the world.
Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return Vector3f(tree.position.x * size.x + position.x, tree.position.y * size.y + position.y,
                    tree.position.z * size.z + position.z);
}

AABB TreeWorldBounds(TreeDatabase& database, const TreeInstance& tree, const Vector3f& position,
                     const Vector3f& size)
{
    const Vector3f p = TreeWorldPosition(tree, position, size);
    std::vector<TreePrototypeRenderData>& data = database.GetRenderData();
    // A tree whose prototype does not exist gets a box without size at its position, so the
    // culling tree can still hold it.
    if (tree.index < 0 || static_cast<size_t>(tree.index) >= data.size())
        return AABB(p, Vector3f(0, 0, 0));
    const AABB& b = data[static_cast<size_t>(tree.index)].bounds;
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    // The extent is made positive because a negative scale would otherwise turn the box inside
    // out.
    return AABB(Vector3f(p.x + b.GetCenter().x * scale.x, p.y + b.GetCenter().y * scale.y,
                         p.z + b.GetCenter().z * scale.z),
                Vector3f(std::fabs(b.GetExtent().x * scale.x), std::fabs(b.GetExtent().y * scale.y),
                         std::fabs(b.GetExtent().z * scale.z)));
}
} // namespace

// Puts the database's newest instance into the existing culling tree, so the tree must be appended
// there first. False means that it could not be placed; the caller then builds the whole tree
// anew, so the bounds already widened on the way down do no harm.
bool TreeCullingNode::AddLastTree(const Vector3f& terrainPosition, const Vector3f& terrainSize, int target)
{
    std::vector<TreeInstance>& trees = database->GetInstances();
    if (trees.empty())
        return false;
    const int32_t last = static_cast<int32_t>(trees.size() - 1);
    const TreeInstance& tree = trees.back();
    const AABB treeBounds = TreeWorldBounds(*database, tree, terrainPosition, terrainSize);
    bounds = Encapsulate(bounds, treeBounds);
    if (!IsLeaf())
    {
        const Vector3f p = TreeWorldPosition(tree, terrainPosition, terrainSize);
        // This must be the same test as in SplitNode, with a tree exactly on the plane going to
        // the back.
        TreeCullingNode* child = splitDistance + Dot(splitNormal, p) > 0.0f ? front.get() : back.get();
        return child != nullptr && child->AddLastTree(terrainPosition, terrainSize, target);
    }
    // The leaf's mesh and index order were made without the new tree, so both are dropped and
    // built again when the leaf is next batched.
    builtSector = -1;
    if (billboardMesh != nullptr)
        DestroyBillboardMesh();
    if (instances.empty())
    {
        instances = {last};
        // An empty leaf has no bounds worth keeping, so the new tree's box replaces the widened
        // one.
        bounds = treeBounds;
        prototypes = SortedPrototypes(*database, instances);
        return true;
    }
    // A leaf may grow to twice the target before a rebuild is asked for, so adding many trees one
    // by one does not rebuild the culling tree each time.
    if (static_cast<int>(instances.size()) >= 2 * target)
        return false;
    instances.push_back(last);
    prototypes = SortedPrototypes(*database, instances);
    return true;
}

// ---- construction ----

TerrainTreeRenderer::TerrainTreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex)
    : m_LightmapIndex(lightmapIndex), m_ColorSpace(GetActiveColorSpace()), m_RendererArena(8192, kTerrainLabel)
{
    // If no prototype has a mesh material, the constructor stops before it sets the database, and
    // InjectTree, ReloadTrees and RenderView return at once.
    bool anyMaterial = false;
    for (const TreePrototypeRenderData& data : database.GetRenderData())
        anyMaterial = anyMaterial || !data.meshMaterials.empty();
    if (!anyMaterial)
        return;
    m_Database = &database;
    m_TerrainSize = database.GetTerrainData()->GetHeightmap().GetSize();
    m_Position = position;
    m_ImposterAtlas = std::make_unique<TreeImposterAtlas>(database);
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    // Without the billboard shader an error is logged and a plain one is tried. It may lack the
    // texture property, hence the test before the texture is set.
    if (shader == nullptr)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
        shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
    }
    m_BillboardMaterial = shader != nullptr ? Material::CreateMaterial(shader, kTreeRendererHideFlags) : nullptr;
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(TreeRenderNames().mainTex.index))
        m_BillboardMaterial->SetTexture(TreeRenderNames().mainTex.index, m_ImposterAtlas->GetCurrentTexture());
    if (!database.GetInstances().empty() && !database.GetRenderData().empty())
    {
        m_Root = BuildCullingTree();
        // Goes through the instances in order, so that range i belongs to instance i.
        for (size_t i = 0; i < database.GetInstances().size(); ++i)
            CreateTreeRenderers(static_cast<int>(i));
    }
}

// The batch meshes, the loose meshes and the material are destroyed explicitly, and the renderers
// need DestroyTreeRenderers because their memory comes from an arena.
TerrainTreeRenderer::~TerrainTreeRenderer()
{
    DestroyBatchMeshes(m_Root.get());
    for (Mesh*& mesh : m_LooseBillboardMeshes)
        DestroyMeshObject(mesh);
    if (m_BillboardMaterial != nullptr)
        DestroyObjectImmediately(m_BillboardMaterial);
    m_BillboardMaterial = nullptr;
    DestroyTreeRenderers();
}

void TerrainTreeRenderer::DestroyBatchMeshes(TreeCullingNode* node)
{
    if (node == nullptr)
        return;
    node->DestroyBillboardMesh();
    DestroyBatchMeshes(node->front.get());
    DestroyBatchMeshes(node->back.get());
}

Vector3f TerrainTreeRenderer::WorldPosition(const TreeInstance& tree) const
{
    return TreeWorldPosition(tree, m_Position, m_TerrainSize);
}

AABB TerrainTreeRenderer::TreeBounds(const TreeInstance& tree) const
{
    return TreeWorldBounds(*m_Database, tree, m_Position, m_TerrainSize);
}

// Starts with every instance in the root and lets SplitNode divide them. Replacing m_Root with the
// result destroys the old nodes, so pointers to them in m_BillboardBatches must be cleared first.
std::unique_ptr<TreeCullingNode> TerrainTreeRenderer::BuildCullingTree() const
{
    auto root = std::make_unique<TreeCullingNode>();
    root->database = m_Database;
    const size_t count = m_Database->GetInstances().size();
    root->instances.resize(count);
    for (size_t i = 0; i < count; ++i)
        root->instances[i] = static_cast<int32_t>(i);
    SplitNode(*root);
    return root;
}

// Computes a node's bounds and divides its trees in two until a leaf has at most kLeafTarget of
// them. Only leaves keep instances and prototypes; an inner node keeps its bounds and the plane.
void TerrainTreeRenderer::SplitNode(TreeCullingNode& node) const
{
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    if (node.instances.empty())
        return;
    const TreeInstance& first = trees[static_cast<size_t>(node.instances[0])];
    node.bounds = AABB(WorldPosition(first), Vector3f(0, 0, 0));
    // The plane is chosen from the trees' positions, not their boxes, because the positions decide
    // on which side a tree goes.
    Vector3f low = WorldPosition(first);
    Vector3f high = low;
    for (int32_t index : node.instances)
    {
        const TreeInstance& tree = trees[static_cast<size_t>(index)];
        node.bounds = Encapsulate(node.bounds, TreeBounds(tree));
        const Vector3f p = WorldPosition(tree);
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    node.prototypes = SortedPrototypes(*m_Database, node.instances);
    if (static_cast<int>(node.instances.size()) <= kLeafTarget)
        return;
    const Vector3f extent = (high - low) * 0.5f;
    const Vector3f centre = (high + low) * 0.5f;
    // Trees that all stand on one spot cannot be separated, so the leaf stays as large as it is.
    if (std::fabs(extent.x) < 1e-6f && std::fabs(extent.z) < 1e-6f)
        return;
    node.splitNormal = extent.x > extent.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // The plane runs through the middle of the longer side. For trees from x 0 to 100 the distance
    // is -50: a tree at 70 gives 20 and goes to the front, one at 50 gives 0 and goes to the back.
    node.splitDistance = -Dot(node.splitNormal, centre);
    std::vector<int32_t> frontTrees;
    std::vector<int32_t> backTrees;
    for (int32_t index : node.instances)
    {
        const Vector3f p = WorldPosition(trees[static_cast<size_t>(index)]);
        (node.splitDistance + Dot(node.splitNormal, p) > 0.0f ? frontTrees : backTrees).push_back(index);
    }
    // With large coordinates rounding can put every tree on one side. Splitting would then go on
    // with the same list for ever, so the node stays a leaf.
    if (frontTrees.empty() || backTrees.empty())
        return;
    node.instances.clear();
    node.prototypes.clear();
    node.front = std::make_unique<TreeCullingNode>();
    node.back = std::make_unique<TreeCullingNode>();
    node.front->database = node.back->database = m_Database;
    node.front->instances = std::move(frontTrees);
    node.back->instances = std::move(backTrees);
    SplitNode(*node.front);
    SplitNode(*node.back);
}

// Makes one renderer per drawable sub mesh of a tree. It must run once per instance and in order,
// as it appends to lists that are indexed by instance.
void TerrainTreeRenderer::CreateTreeRenderers(int instance)
{
    // The range is added before the tests below, so that a tree without a prototype or mesh still
    // takes its place and later trees keep their index.
    m_RendererRanges.push_back(TreeRendererRange());
    const TreeInstance& tree = m_Database->GetInstances()[static_cast<size_t>(instance)];
    std::vector<TreePrototypeRenderData>& data = m_Database->GetRenderData();
    if (tree.index < 0 || static_cast<size_t>(tree.index) >= data.size())
        return;
    TreePrototypeRenderData& prototype = data[static_cast<size_t>(tree.index)];
    Mesh* mesh = prototype.mesh.Get();
    if (mesh == nullptr)
        return;
    Matrix4x4f matrix;
    matrix.SetTranslate(WorldPosition(tree));
    const AABB& meshBounds = mesh->GetLocalAABB();
    const Vector3f& e = meshBounds.GetExtent();
    // The box grows upwards from its lower side. With centre and extent 5 in y and a height scale
    // of 2, both become 10, so the box reaches from 0 to 20 and still stands on the ground. The
    // matrix holds only the position; the scale reaches the shader as a property.
    const AABB local(Vector3f(meshBounds.GetCenter().x, meshBounds.GetCenter().y + (e.y * tree.heightScale - e.y),
                              meshBounds.GetCenter().z),
                     Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale));
    // Sub meshes without a material, and materials without a sub mesh, get no renderer.
    const int n = std::min(static_cast<int>(prototype.meshMaterials.size()), mesh->GetSubMeshCount());
    m_RendererRanges.back() = {static_cast<int32_t>(m_SceneNodes.size()), n};
    for (int k = 0; k < n; ++k)
    {
        void* block = m_RendererArena.Allocate(sizeof(TreeMeshIntermediateRenderer),
                                               alignof(TreeMeshIntermediateRenderer));
        // Built inside arena memory, so the destructor must be called by hand, as
        // DestroyTreeRenderers does, and never through delete.
        auto* renderer = ::new (block) TreeMeshIntermediateRenderer();
        Material* material = prototype.meshMaterials[static_cast<size_t>(k)];
        renderer->Setup(matrix, mesh, local, material != nullptr ? material->GetInstanceID() : 0, k);
        SceneNode node;
        node.renderer = renderer;
        node.layer = 0;
        m_SceneNodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        // Kept at the same index as the scene node, since CollectTreeRenderers reads both with one
        // index.
        m_RendererBounds.push_back(world);
    }
}

// The destructors have to run before the arena gives up the memory. The mesh list is cleared as
// well, because its entries index the ranges removed here.
void TerrainTreeRenderer::DestroyTreeRenderers()
{
    for (SceneNode& node : m_SceneNodes)
        static_cast<TreeMeshIntermediateRenderer*>(node.renderer)->~TreeMeshIntermediateRenderer();
    m_SceneNodes.clear();
    m_RendererBounds.clear();
    m_RendererRanges.clear();
    m_MeshTrees.clear();
    m_RendererArena.Purge(true);
}

// To be called once after each tree appended to the database, since only the last instance gets
// renderers.
void TerrainTreeRenderer::InjectTree()
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    const int last = static_cast<int>(m_Database->GetInstances().size()) - 1;
    if (m_Root && m_Root->AddLastTree(m_Position, m_TerrainSize, kLeafTarget))
    {
        CreateTreeRenderers(last);
        return;
    }
    // The batches point at nodes that the next line destroys.
    m_BillboardBatches.clear();
    m_Root = BuildCullingTree();
    CreateTreeRenderers(last);
}

// Makes the culling tree and all renderers anew, which is needed whenever instances have been
// removed or moved in the list, as both refer to trees by index.
void TerrainTreeRenderer::ReloadTrees()
{
    if (m_Database == nullptr)
        return;
    m_BillboardBatches.clear();
    m_Root = m_Database->GetInstances().empty() ? nullptr : BuildCullingTree();
    DestroyTreeRenderers();
    for (size_t i = 0; i < m_Database->GetInstances().size(); ++i)
        CreateTreeRenderers(static_cast<int>(i));
}

// ---- per-frame values ----

float TerrainTreeRenderer::ComputeFade(float sqrDistance, float B, float F)
{
    // With no fade length a tree is a full mesh up to the limit; this also avoids a division by
    // zero.
    if (std::fabs(F) < 1e-6f)
        return 1.0f;
    // Goes from 1 at distance B to 0 at B + F, smoothed at both ends. With B 50 and F 10, distance
    // 50 gives 1, 52.5 about 0.84, 55 gives 0.5 and 60 gives 0.
    const float x = std::clamp((B + F - std::sqrt(sqrDistance)) / F, 0.0f, 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

void TerrainTreeRenderer::EffectiveDistances(bool supported, float B, float T, float F, float& outB, float& outF,
                                             float& outT)
{
    // The fade may not reach past the tree distance: B 50, T 60 and F 20 become 50, 60 and 10.
    // Without imposters all trees end at B with no fade. Mesh and tree distance are then equal, so
    // no tree falls into the billboard range.
    if (supported)
    {
        outB = std::min(B, T);
        outF = std::clamp(F, 0.0f, std::max(0.0f, T - outB));
        outT = T;
    }
    else
    {
        outT = B;
        outF = 0.0f;
        outB = B;
    }
}

// Places the camera in a grid of nine fields around the box, with row 0 on the +z side. A camera
// beyond +x and within the box's z range gives 2 + 3 = 5, whose direction is (1, 0, 0).
int TerrainTreeRenderer::ComputeSector(const Vector3f& c, const AABB& bounds)
{
    const Vector3f& m = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    const int column = c.x > m.x + e.x ? 2 : (c.x > m.x - e.x ? 1 : 0);
    const int row = c.z > m.z + e.z ? 0 : (c.z > m.z - e.z ? 3 : 6);
    return column + row;
}

// ---- billboards ----

void TerrainTreeRenderer::FillBillboardMesh(Mesh& mesh, const std::vector<int32_t>& list, bool withTriangles) const
{
    // Writes one quad per tree in the order of the list. The four vertices share the tree's
    // position and colour; the corners differ only in the two uv sets.
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    std::vector<TreePrototypeRenderData>& data = m_Database->GetRenderData();
    const std::vector<Rectf>* areas = m_ImposterAtlas ? &m_ImposterAtlas->GetAreas() : nullptr;
    const bool linear = GetActiveColorSpace() == 1;
    // Quads past the limit would not fit 16-bit indices. Traverse batches only leaves within it
    // and RenderView cuts its list into parts, so this drops nothing for them.
    const size_t count = std::min(list.size(), static_cast<size_t>(kMaxQuadsPerMesh));
    std::vector<Vector3f> positions(count * 4);
    std::vector<ColorRGBA32> colors(count * 4);
    std::vector<Vector2f> uvs(count * 4);
    std::vector<Vector2f> uv2s(count * 4);
    Vector3f low(0, 0, 0);
    Vector3f high(0, 0, 0);
    for (size_t q = 0; q < count; ++q)
    {
        const TreeInstance& tree = trees[static_cast<size_t>(list[q])];
        // An index outside the prototypes is brought into range instead of being skipped, so every
        // listed tree still has its four vertices and quad q always starts at vertex q * 4.
        const size_t index = static_cast<size_t>(std::max(0, tree.index));
        const TreePrototypeRenderData& prototype = data[std::min(index, data.size() - 1)];
        const Rectf area = areas != nullptr && index < areas->size() ? (*areas)[index] : Rectf(0, 0, 1, 1);
        const Vector3f p = WorldPosition(tree);
        const ColorRGBA32 tint = BillboardTint(tree, linear);
        const float larger = std::max(prototype.height, prototype.width);
        const float halfV = 0.5f * tree.widthScale * larger;
        const float halfW = 0.5f * prototype.width * tree.widthScale;
        // Pads the quad's height when the tree is wider than high. With height 10, width 14, top 9
        // and scale 1, e is 2 and the quad runs from -3 to 11, which is 14 high.
        const float e = 0.5f * (larger - prototype.height);
        const float bottom = -tree.heightScale * (prototype.height - prototype.top + e);
        const float top = tree.heightScale * (prototype.top + e);
        const float u0 = area.x;
        const float u1 = area.x + area.width;
        const size_t v = q * 4;
        for (int i = 0; i < 4; ++i)
        {
            positions[v + static_cast<size_t>(i)] = p;
            colors[v + static_cast<size_t>(i)] = tint;
        }
        // Only the first component is a place in the atlas; the second holds half the quad's
        // scaled size, negative at the lower corners.
        uvs[v] = Vector2f(u0, -halfV);
        uvs[v + 1] = Vector2f(u1, -halfV);
        uvs[v + 2] = Vector2f(u0, halfV);
        uvs[v + 3] = Vector2f(u1, halfV);
        uv2s[v] = Vector2f(-halfW, bottom);
        uv2s[v + 1] = Vector2f(halfW, bottom);
        uv2s[v + 2] = Vector2f(-halfW, top);
        uv2s[v + 3] = Vector2f(halfW, top);
        const Vector3f centre(p.x, p.y + tree.heightScale * (prototype.top - prototype.height / 2), p.z);
        // The width is used for x and z alike, so the box has room for a billboard turned to any
        // side.
        const Vector3f extent(prototype.width * tree.widthScale / 2, tree.heightScale * prototype.height / 2,
                              prototype.width * tree.widthScale / 2);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float a = centre[axis] - std::fabs(extent[axis]);
            const float b = centre[axis] + std::fabs(extent[axis]);
            low[axis] = q == 0 ? a : std::min(low[axis], a);
            high[axis] = q == 0 ? b : std::max(high[axis], b);
        }
    }
    mesh.Clear(true);
    const uint32_t channels = kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTexCoord1;
    mesh.ResizeVerticesDefault(static_cast<uint32_t>(count * 4), channels);
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors32(colors.data(), colors.size());
    mesh.SetUV(0, uvs.data(), uvs.size());
    mesh.SetUV(1, uv2s.data(), uv2s.size());
    // Batch meshes get their indices from RebuildSectorOrder, which depends on the camera. Loose
    // billboards are already sorted, so list order is right for them.
    if (withTriangles)
    {
        std::vector<uint16_t> indices;
        indices.reserve(count * 6);
        for (size_t q = 0; q < count; ++q)
        {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1),
                                           static_cast<uint16_t>(b + 3)});
        }
        mesh.SetIndices(indices.data(), indices.size(), kTopologyTriangles);
    }
    // Set by hand because the vertices hold only the trees' base points; bounds taken from them
    // would leave out the size of the quads.
    mesh.SetBounds((low + high) * 0.5f, (high - low) * 0.5f);
}

// Adds a leaf to this frame's batches and builds its mesh only if there is none from an earlier
// frame. A new mesh has no indices, so builtSector is reset to make Traverse write them.
void TerrainTreeRenderer::AddBillboardBatch(TreeCullingNode& leaf)
{
    if (leaf.meshState == 0)
    {
        DestroyMeshObject(leaf.billboardMesh);
        leaf.billboardMesh = NewBillboardMesh("tree billboard");
        if (leaf.billboardMesh != nullptr)
            FillBillboardMesh(*leaf.billboardMesh, leaf.instances, false);
        leaf.builtSector = -1;
    }
    leaf.meshState = 1;
    m_BillboardBatches.push_back(&leaf);
}

// Sorts the quads of a batch from far to near as seen from the camera's sector and writes only the
// index list; the vertices stay. In sector 5 trees at x 0.6, 0.2 and 0.4 are drawn in the order
// 0.2, 0.4, 0.6, the nearest last.
void TerrainTreeRenderer::RebuildSectorOrder(TreeCullingNode& leaf)
{
    if (leaf.billboardMesh == nullptr)
        return;
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const Vector3f& direction = kSectorDirections[leaf.sector];
    std::vector<std::pair<float, uint16_t>> order;
    const size_t count = std::min(leaf.instances.size(), static_cast<size_t>(kMaxQuadsPerMesh));
    order.reserve(count);
    for (size_t q = 0; q < count; ++q)
        order.push_back({Dot(direction, trees[static_cast<size_t>(leaf.instances[q])].position),
                         static_cast<uint16_t>(q)});
    // The middle sector's direction is zero, so all keys are equal and the trees keep their order.
    if (leaf.sector != 4)
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint16_t> indices;
    indices.reserve(count * 6);
    for (const auto& entry : order)
    {
        const uint16_t b = static_cast<uint16_t>(entry.second * 4);
        indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                       static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1),
                                       static_cast<uint16_t>(b + 3)});
    }
    // The bounds are copied first and put back afterwards, so the ones FillBillboardMesh worked
    // out hold whatever setting the indices does to them.
    const AABB bounds = leaf.billboardMesh->GetLocalAABB();
    leaf.billboardMesh->SetIndices(indices.data(), indices.size(), kTopologyTriangles);
    leaf.billboardMesh->SetBounds(bounds.GetCenter(), bounds.GetExtent());
}

// Sorts the trees in reach into batches, loose billboards and meshes. It relies on the squared
// distances that RenderView sets beforehand.
void TerrainTreeRenderer::Traverse(TreeCullingNode* node, const Plane planes[6], const Vector3f& c,
                                   std::vector<int32_t>& billboards)
{
    if (node == nullptr)
        return;
    const float d2 = HorizontalSqrDistance(c, node->bounds);
    // The node's box holds all its trees, so one test drops the whole subtree.
    if (d2 > m_SqrTreeDistance)
        return;
    if (!node->IsLeaf())
    {
        // The half away from the camera is visited first, so batches are listed and drawn from far
        // to near.
        if (node->splitDistance + Dot(node->splitNormal, c) > 0.0f)
        {
            Traverse(node->back.get(), planes, c, billboards);
            Traverse(node->front.get(), planes, c, billboards);
        }
        else
        {
            Traverse(node->front.get(), planes, c, billboards);
            Traverse(node->back.get(), planes, c, billboards);
        }
        return;
    }
    std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // A leaf too big for one batch mesh is always gathered tree by tree.
    const bool batchable = static_cast<int>(node->instances.size()) <= kMaxQuadsPerMesh;
    // A leaf that begins within the mesh distance may hold trees of both kinds, so each tree is
    // placed by its own distance.
    if (d2 <= m_SqrMeshDistance || !batchable)
    {
        for (int32_t index : node->instances)
        {
            TreeInstance& tree = trees[static_cast<size_t>(index)];
            const Vector3f p = WorldPosition(tree);
            const float e2 = (p.x - c.x) * (p.x - c.x) + (p.z - c.z) * (p.z - c.z);
            // The billboard sort, the mesh filter and the fade in RenderView all use this value.
            // It is fresh only for trees of leaves handled here, not for those in a batch.
            tree.cachedSqrDistance = e2;
            if (e2 >= m_SqrTreeDistance)
                continue;
            // Trees in mesh range are listed even when they are outside the view.
            if (e2 < m_SqrMeshDistance)
                m_MeshTrees.push_back(index);
            else if (IntersectAABBFrustum(TreeBounds(tree), planes))
                billboards.push_back(index);
            else
                m_MeshTrees.push_back(index);
        }
        return;
    }
    // A leaf that is out of view is not batched, and RenderView then destroys the mesh it had in
    // the last frame.
    if (!IntersectAABBFrustum(node->bounds, planes))
        return;
    node->sector = ComputeSector(c, node->bounds);
    AddBillboardBatch(*node);
    // The index list depends only on the sector, so a camera moving within one sector costs no
    // sorting.
    if (node->builtSector != node->sector)
    {
        node->builtSector = node->sector;
        RebuildSectorOrder(*node);
    }
}

void TerrainTreeRenderer::DrawBillboardMesh(Mesh* mesh, Camera* camera, int layer)
{
    if (mesh == nullptr || camera == nullptr)
        return;
    // The quads already hold world positions, so no transform is applied.
    Matrix4x4f identity;
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(identity, mesh, m_BillboardMaterial != nullptr ? m_BillboardMaterial->GetInstanceID() : 0,
                                    layer, true, true, 0, camera);
    if (renderer != nullptr)
        renderer->SetCustomProperties(m_BillboardProperties);
}

// The material must be given the new atlas's texture, since the atlas it came from is gone.
void TerrainTreeRenderer::RecreateAtlas()
{
    m_ImposterAtlas = std::make_unique<TreeImposterAtlas>(*m_Database);
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(TreeRenderNames().mainTex.index))
        m_BillboardMaterial->SetTexture(TreeRenderNames().mainTex.index, m_ImposterAtlas->GetCurrentTexture());
}

// ---- drawing ----

TreeRenderStats TerrainTreeRenderer::Render(Camera* camera, const std::vector<Light*>& lights, int, int layer,
                                            float B, float T, float F)
{
    // Without a camera or its transform the view keeps its default values, and the work still runs
    // through RenderView.
    View view;
    if (camera != nullptr)
    {
        if (Transform* transform = CameraTransform(*camera))
        {
            view.position = transform->GetPosition();
            view.forward = transform->TransformDirection(Vector3f(0, 0, 1));
        }
        view.worldToClip = camera->GetWorldToClipMatrix();
    }
    return RenderView(view, camera, lights, layer, B, T, F);
}

// Sets the distances, walks the culling tree, then writes lights, billboards and finally the mesh
// trees' properties. The order matters: Traverse needs the distances, and the billboard properties
// must be complete before the first billboard mesh is drawn.
TreeRenderStats TerrainTreeRenderer::RenderView(const View& view, Camera* camera, const std::vector<Light*>& lights,
                                                int layer, float B, float T, float F)
{
    TreeRenderStats stats;
    if (!m_Root || m_Database == nullptr)
        return stats;
    // The atlas is made again when render textures have become available or unavailable since it
    // was built.
    if (m_ImposterAtlas->IsSupported() != RenderTexture::IsEnabled())
        RecreateAtlas();
    const bool supported = m_ImposterAtlas->IsSupported();
    float effectiveB = 0.0f;
    float effectiveF = 0.0f;
    float effectiveT = 0.0f;
    EffectiveDistances(supported, B, T, F, effectiveB, effectiveF, effectiveT);
    m_SqrTreeDistance = effectiveT * effectiveT;
    m_CrossFadeLength = effectiveF;
    // The fade belongs to the mesh range, so billboards begin where it ends. B 50, F 10 and T 100
    // give limits of 3600 and 10000.
    m_SqrMeshDistance = (effectiveB + effectiveF) * (effectiveB + effectiveF);

    const Vector3f& c = view.position;
    Plane planes[6];
    ExtractProjectionPlanes(view.worldToClip, planes);
    const int colorSpace = GetActiveColorSpace();
    // Vertex colours were baked for the old colour space. Destroying the batch meshes also sets
    // their state to 0, so they are built again when needed.
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        DestroyBatchMeshes(m_Root.get());
        for (Mesh*& mesh : m_LooseBillboardMeshes)
            DestroyMeshObject(mesh);
        m_LooseBillboardMeshes.clear();
    }
    std::vector<TreeCullingNode*> previous;
    previous.swap(m_BillboardBatches);
    // Last frame's batches are marked -1, and Traverse sets those it uses again back to 1. What is
    // still -1 afterwards was not needed, and its mesh is destroyed.
    for (TreeCullingNode* node : previous)
        if (node->meshState == 1)
            node->meshState = -1;
    m_MeshTrees.clear();

    std::vector<int32_t> billboards;
    Traverse(m_Root.get(), planes, c, billboards);
    for (TreeCullingNode* node : previous)
        if (node->meshState == -1)
            node->DestroyBillboardMesh();
    std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // Farthest first, so that nearer billboards are drawn over those behind them.
    std::stable_sort(billboards.begin(), billboards.end(), [&trees](int32_t a, int32_t b) {
        return trees[static_cast<size_t>(a)].cachedSqrDistance > trees[static_cast<size_t>(b)].cachedSqrDistance;
    });

    // Lights: the first four directional lights.
    const TreeRendererNames& names = TreeRenderNames();
    Prismel::PropertySheet& globals = Prismel::GetGlobalProperties();
    const size_t lightCount = std::min<size_t>(4, lights.size());
    // All four slots are written every frame, with black for unused ones; otherwise a light that
    // is gone would keep shining on the trees. A null entry blackens its own slot and does not
    // move the others up.
    for (size_t i = 0; i < 4; ++i)
    {
        if (i < lightCount && lights[i] != nullptr)
        {
            Light& light = *lights[i];
            Movra::GameObject* gameObject = light.GetGameObject();
            auto* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
            const Vector3f forward =
                transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            // Negated, so the vector points towards the light.
            globals.SetVector(names.lightDirections[i].index, -forward.x, -forward.y, -forward.z, 0.0f);
            const ColorRGBAf& color = light.GetFinalColor();
            globals.SetVector(names.lightColors[i].index, color.r, color.g, color.b, color.a);
        }
        else
            globals.SetVector(names.lightColors[i].index, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();

    if (supported && camera != nullptr)
    {
        // The atlas counts its renders over its lifetime, so the difference is this frame's share.
        const int before = m_ImposterAtlas->GetRenderCount();
        if (m_ImposterAtlas->UpdateImposters(*camera) && m_BillboardMaterial != nullptr &&
            m_BillboardMaterial->HasProperty(names.mainTex.index))
            m_BillboardMaterial->SetTexture(names.mainTex.index, m_ImposterAtlas->GetCurrentTexture());
        stats.atlasRenders = m_ImposterAtlas->GetRenderCount() - before;
    }
    if (supported)
    {
        // One block serves all billboard meshes of the frame. It is filled after UpdateImposters,
        // so the matrix and squash factors match the images now in the atlas. The two factors
        // travel in the fourth components of the up and position vectors.
        m_BillboardProperties.Clear();
        const Matrix4x4f& m = m_ImposterAtlas->GetCameraMatrix();
        float s = 0.0f;
        float u = 0.0f;
        m_ImposterAtlas->GetSquashFactors(s, u);
        const float right[4] = {m[0], m[1], m[2], 0.0f};
        const float up[4] = {m[4], m[5], m[6], u};
        const float front[4] = {m[8], m[9], m[10], 0.0f};
        const float position[4] = {c.x, c.y, c.z, s};
        const float distances[4] = {m_SqrTreeDistance, 0.0f, 0.0f, 0.0f};
        m_BillboardProperties.AddVector(names.cameraRight.index, right);
        m_BillboardProperties.AddVector(names.cameraUp.index, up);
        m_BillboardProperties.AddVector(names.cameraFront.index, front);
        m_BillboardProperties.AddVector(names.cameraPos.index, position);
        m_BillboardProperties.AddVector(names.distances.index, distances);
    }
    for (TreeCullingNode* node : m_BillboardBatches)
    {
        DrawBillboardMesh(node->billboardMesh, camera, layer);
        stats.batchedBillboards += static_cast<int>(node->instances.size());
    }
    stats.batches = static_cast<int>(m_BillboardBatches.size());
    if (supported && !billboards.empty())
    {
        // Meshes of at most kMaxQuadsPerMesh quads each, so that 16-bit indices never wrap.
        const size_t meshes = (billboards.size() + kMaxQuadsPerMesh - 1) / kMaxQuadsPerMesh;
        // The list grows to the largest number needed so far and keeps the spare meshes for later
        // frames.
        while (m_LooseBillboardMeshes.size() < meshes)
        {
            Mesh* mesh = NewBillboardMesh("tree billboards");
            // The loop below is limited by the meshes that exist, so a failed creation only leaves
            // out the rest of the billboards.
            if (mesh == nullptr)
                break;
            mesh->MarkDynamic();
            m_LooseBillboardMeshes.push_back(mesh);
        }
        for (size_t k = 0; k < meshes && k < m_LooseBillboardMeshes.size(); ++k)
        {
            const size_t first = k * kMaxQuadsPerMesh;
            const size_t last = std::min(billboards.size(), first + kMaxQuadsPerMesh);
            // The parts are cut from the sorted list in order, so drawing them one after another
            // keeps far before near.
            const std::vector<int32_t> part(billboards.begin() + static_cast<ptrdiff_t>(first),
                                            billboards.begin() + static_cast<ptrdiff_t>(last));
            FillBillboardMesh(*m_LooseBillboardMeshes[k], part, true);
            DrawBillboardMesh(m_LooseBillboardMeshes[k], camera, layer);
        }
        stats.looseBillboards = static_cast<int>(billboards.size());
    }

    TimeManager* timeManager = GetTimeManagerPtr();
    const float t = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    float squashU = 1.0f;
    if (supported)
    {
        float s = 0.0f;
        m_ImposterAtlas->GetSquashFactors(s, squashU);
    }
    // Traverse also lists trees that are in billboard range but outside the view; only those
    // within the mesh distance stay.
    m_MeshTrees.erase(std::remove_if(m_MeshTrees.begin(), m_MeshTrees.end(),
                                     [&](int32_t index) {
                                         return !(trees[static_cast<size_t>(index)].cachedSqrDistance <
                                                  m_SqrMeshDistance);
                                     }),
                      m_MeshTrees.end());
    std::vector<TreePrototypeRenderData>& data = m_Database->GetRenderData();
    PropertyBlock block;
    for (int32_t index : m_MeshTrees)
    {
        const TreeRendererRange& range = m_RendererRanges[static_cast<size_t>(index)];
        const TreeInstance& tree = trees[static_cast<size_t>(index)];
        // Trees without renderers or with a missing prototype are passed over.
        if (range.firstRenderer < 0 || tree.index < 0 || static_cast<size_t>(tree.index) >= data.size())
            continue;
        TreePrototypeRenderData& prototype = data[static_cast<size_t>(tree.index)];
        Mesh* mesh = prototype.mesh.Get();
        if (mesh == nullptr)
            continue;
        ++stats.meshTrees;
        const float fade = ComputeFade(tree.cachedSqrDistance, effectiveB, effectiveF);
        const Vector3f p = WorldPosition(tree);
        const Vector3f& e = prototype.bounds.GetExtent();
        const WindForce wind = WindManager::Get().ComputeWindForce(
            AABB(p, Vector3f(tree.widthScale * e.x, tree.heightScale * e.y, tree.widthScale * e.z)));
        // Only the horizontal wind bends a tree. The axis is level and at right angles to it: wind
        // x 3, z 4 gives strength 5 and axis (0.8, 0, -0.6). In calm air the axis is arbitrary,
        // but the strength of 0 makes the angle 0, and the division by zero is avoided.
        float g = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        Vector3f axis;
        if (g <= 1e-5f)
        {
            axis = Vector3f(wind.z, 0.0f, 1.0f);
            g = 0.0f;
        }
        else
            axis = Vector3f(wind.z / g, 0.0f, -wind.x / g);
        // The noise depends on position and time, so neighbouring trees do not sway in step.
        const float g1 = PerlinNoise2D(p.x * 0.22f - t * 4.7f, p.x * 9.005f);
        const float g2 = PerlinNoise2D(p.z * 0.22f - t * 4.3f, p.z * 9.005f);
        // The fade scales both rotations, so a tree is upright by the time it reaches the
        // billboard range, where nothing bends.
        const float a = fade * prototype.bendFactor * 0.017453292f * wind.turbulence;
        const Quaternionf q1 = Quaternionf::FromEulerRad(
            Vector3f(a * (g1 + 0.69f) / 1.483f * 0.7f, 0.0f, a * (g2 + 0.69f) / 1.483f * 0.5f));
        // In radians: bend factor 1, no fade and wind strength 0.5 give 3.5 degrees.
        const float angle = fade * prototype.bendFactor * 7.0f * 0.017453292f * g;
        const float sinHalf = std::sin(angle / 2.0f);
        const Quaternionf q2(axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf, std::cos(angle / 2.0f));
        Matrix4x4f bend;
        bend.SetTRS(Vector3f(0, 0, 0), q2 * q1, Vector3f(1, 1, 1));
        const uint32_t cBytes = tree.color.rgba;
        const uint32_t lBytes = tree.lightmapColor.rgba;
        float tint[4];
        // Adding 1 to the lightmap byte lets a full 255 leave the colour unchanged: 255 * 256 >> 8
        // is 255. Colour 200 with lightmap 127 gives 200 * 128 >> 8 = 100.
        for (int i = 0; i < 4; ++i)
            tint[i] = static_cast<float>((((cBytes >> (8 * i)) & 255u) * (((lBytes >> (8 * i)) & 255u) + 1u)) >> 8) /
                      255.0f;
        // The material and sub mesh counts are read again because they may have shrunk since the
        // renderers were made.
        const int n = std::min({range.count, static_cast<int>(prototype.meshMaterials.size()), mesh->GetSubMeshCount()});
        // A tree casts and receives shadows only until its fade begins.
        const bool shadows = fade >= 1.0f;
        for (int k = 0; k < n; ++k)
        {
            // One block is used for all sub meshes, so it is emptied first; otherwise values would
            // pile up.
            block.Clear();
            block.AddMatrix(names.bendTree.index, bend.GetPtr());
            const ColorRGBAf& materialColor = prototype.materialColors[static_cast<size_t>(k)];
            block.AddColor(names.color.index, MaterialColor{tint[0] * materialColor.r, tint[1] * materialColor.g,
                                                            tint[2] * materialColor.b, tint[3] * materialColor.a});
            // Turns the stored ratio back into a cutoff: 1 gives 0.5 and 2 gives 0.25.
            block.AddFloat(names.cutoff.index, 0.5f / prototype.halfOverCutoff[static_cast<size_t>(k)]);
            const float scale[4] = {tree.widthScale, tree.heightScale, tree.widthScale, 1.0f};
            block.AddVector(names.scale.index, scale);
            // The plane faces along the view, and the last component is half the tree's scaled
            // width times the atlas's factor, or times 1 without imposters.
            const float squash[4] = {view.forward.x, view.forward.y, view.forward.z,
                                     prototype.width * tree.widthScale * 0.5f * squashU};
            block.AddVector(names.squashPlaneNormal.index, squash);
            // Flattens the mesh as it fades: 1 at full fade value, 0.52 halfway and 0.04 at the
            // end, where the flat billboard takes over.
            block.AddFloat(names.squashAmount.index, fade + (1.0f - fade) * 0.04f);
            const float windVector[4] = {wind.x, wind.y, wind.z, wind.turbulence};
            block.AddVector(names.wind.index, windVector);
            SceneNode& node = m_SceneNodes[static_cast<size_t>(range.firstRenderer + k)];
            auto* renderer = static_cast<TreeMeshIntermediateRenderer*>(node.renderer);
            renderer->Refresh(layer, shadows);
            renderer->SetLightmapIndex(m_LightmapIndex != -1 ? 254 : -1);
            renderer->SetCustomProperties(block);
            // CollectTreeRenderers copies this node, so the layer must be current here too.
            node.layer = layer;
        }
    }
    return stats;
}

// Must run after RenderView, which fills the mesh list and refreshes the renderers. It appends to
// both lists without clearing them, one bounds entry for each node. The renderers stay owned by
// this object, so the copied nodes are valid only until the trees are reloaded.
void TerrainTreeRenderer::CollectTreeRenderers(std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) const
{
    for (int32_t index : m_MeshTrees)
    {
        const TreeRendererRange& range = m_RendererRanges[static_cast<size_t>(index)];
        for (int k = 0; range.firstRenderer >= 0 && k < range.count; ++k)
        {
            nodes.push_back(m_SceneNodes[static_cast<size_t>(range.firstRenderer + k)]);
            bounds.push_back(m_RendererBounds[static_cast<size_t>(range.firstRenderer + k)]);
        }
    }
}
