/*
 * Keeps a terrain's tree instances valid and seated on the heightmap, and prepares what is needed
 * to draw each tree prototype. RefreshPrototypes rebuilds the render data, where Set resolves a
 * prefab to its mesh and makes two owned copies of each material, one for mesh trees and one for
 * the imposter atlas. Methods that edit instances finish with ValidateTrees and only then notify
 * the terrain data's users, so listeners see a list that is already clamped and compacted.
 * Instance positions are fractions of the terrain size, from 0 to 1 on each axis.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "base/Logging.h"

namespace
{
constexpr int kTreeMaterialHideFlags = 13;

struct TreeMaterialNames
{
    FastPropertyName color{"_Color"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName halfOverCutoff{"_HalfOverCutoff"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
};

// Looked up at each copy, not kept: a restart of the shader system renumbers the names, and
// an index kept from before would find nothing in the new materials.
TreeMaterialNames TreeNames()
{
    return TreeMaterialNames();
}

// Takes the pointer by reference and nulls it, so releasing the same slot twice does nothing the
// second time.
void DestroyTreeMaterial(Material*& material)
{
    if (material != nullptr)
        DestroyObjectNoChecks(material);
    material = nullptr;
}
} // namespace

// ---- prototype render data ----

TreePrototypeRenderData::TreePrototypeRenderData(TreePrototypeRenderData&& other) noexcept
    : prefab(other.prefab), mesh(other.mesh), halfOverCutoff(std::move(other.halfOverCutoff)),
      meshMaterials(std::move(other.meshMaterials)), materialColors(std::move(other.materialColors)),
      imposterMaterials(std::move(other.imposterMaterials)), height(other.height), top(other.top), width(other.width),
      aspect(other.aspect), bounds(other.bounds), bendFactor(other.bendFactor)
{
    // The destructor destroys each material still listed. Both lists of the moved-from object must
    // therefore be empty, or the copies would be destroyed while their new owner still uses them.
    other.meshMaterials.clear();
    other.imposterMaterials.clear();
}

TreePrototypeRenderData::~TreePrototypeRenderData() { Release(); }

// Frees the owned material copies and empties the four per-slot lists together, as they share one
// index. The prefab, mesh and bounds stay as they were.
void TreePrototypeRenderData::Release()
{
    for (Material*& material : imposterMaterials)
        DestroyTreeMaterial(material);
    for (Material*& material : meshMaterials)
        DestroyTreeMaterial(material);
    imposterMaterials.clear();
    meshMaterials.clear();
    materialColors.clear();
    halfOverCutoff.clear();
}

// The width is measured from the mesh's origin, not from the centre of its box, because a tree
// turns about its origin. With centre (1, 5, 0) and extent (2, 5, 2) the farthest side is at x =
// 3, so width = 1.9 * 3 = 5.7, height = 10, top = 10 and aspect = 0.57.
void TreePrototypeRenderData::SetBounds(const AABB& meshBounds)
{
    bounds = meshBounds;
    const Vector3f& c = meshBounds.GetCenter();
    const Vector3f& e = meshBounds.GetExtent();
    top = c.y + e.y;
    height = 2.0f * e.y;
    width = 1.9f * std::max({std::fabs(c.x - e.x), std::fabs(c.x + e.x), std::fabs(c.z - e.z), std::fabs(c.z + e.z)});
    aspect = width / height;
}

// Fills one slot from a source material, which is only read. False means that the shader names no
// billboard shader; both copies exist even then, the imposter one still with the source's shader.
// A slot out of range is ignored and counts as success.
bool TreePrototypeRenderData::SetMaterial(int slot, Material& source)
{
    if (slot < 0 || slot >= static_cast<int>(meshMaterials.size()))
        return true;
    const size_t i = static_cast<size_t>(slot);
    const TreeMaterialNames names = TreeNames();
    if (source.HasProperty(names.color.index))
    {
        const MaterialColor color = source.GetColor(names.color.index);
        materialColors[i] = ColorRGBAf(color.r, color.g, color.b, color.a);
    }
    else
        materialColors[i] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // A material without a cutoff keeps 1, the same value as a cutoff of 0.5 gives; a cutoff of
    // 0.25 gives 2.
    halfOverCutoff[i] = 1.0f;
    if (source.HasProperty(names.cutoff.index))
        halfOverCutoff[i] = 0.5f / source.GetFloat(names.cutoff.index);
    DestroyTreeMaterial(meshMaterials[i]);
    meshMaterials[i] = Material::CreateMaterialCopy(source, kTreeMaterialHideFlags);
    DestroyTreeMaterial(imposterMaterials[i]);
    imposterMaterials[i] = Material::CreateMaterialCopy(source, kTreeMaterialHideFlags);
    Material* imposter = imposterMaterials[i];
    Shader* shader = imposter != nullptr ? imposter->GetShader() : nullptr;
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    if (billboard == nullptr)
        return false;
    imposter->SetShader(billboard);
    // Written after the shader is replaced, so that the values land on the material as the
    // billboard shader sees it.
    const ColorRGBAf& color = materialColors[i];
    imposter->SetColor(names.color.index, MaterialColor{color.r, color.g, color.b, color.a});
    imposter->SetFloat(names.halfOverCutoff.index, halfOverCutoff[i]);
    imposter->SetMatrix(names.bendTree.index, Matrix4x4f());
    return true;
}

// Expects freshly constructed or released data, since the early returns leave fields untouched. A
// prototype that fails has empty material lists, and the imposter atlas skips it for that reason.
void TreePrototypeRenderData::Set(const PPtr<Movra::GameObject>& prefabReference, TerrainData* terrainData,
                                  float bend)
{
    prefab = prefabReference;
    Movra::GameObject* gameObject = prefab.Get();
    if (gameObject == nullptr)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the %s "
                      "asset in a scene and make it reference only tree prefabs that exist.",
                      terrainData != nullptr ? terrainData->GetName() : "");
        ErrorStringObject(message, terrainData != nullptr ? terrainData->GetInstanceID() : 0);
        return;
    }
    const std::string name = gameObject->GetName();
    auto* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId));
    auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
    Mesh* prefabMesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (prefabMesh == nullptr || renderer == nullptr)
    {
        WarningStringObject("The tree " + name + " couldn't be instanced because the prefab contains no valid mesh "
                                                 "renderer",
                            gameObject->GetInstanceID());
        return;
    }
    mesh = PPtr<Mesh>(prefabMesh);
    const int slots = renderer->GetMaterialCount();
    // All materials are resolved before any list is sized, so one missing material leaves no
    // half-filled slots behind.
    std::vector<Material*> sources;
    for (int slot = 0; slot < slots; ++slot)
    {
        auto* material = dynamic_cast<Material*>(PPtrResolve(renderer->GetMaterialID(slot)));
        if (material == nullptr)
        {
            WarningStringObject("The tree " + name + " couldn't be instanced because one of the materials is missing",
                                gameObject->GetInstanceID());
            return;
        }
        sources.push_back(material);
    }
    imposterMaterials.assign(sources.size(), nullptr);
    meshMaterials.assign(sources.size(), nullptr);
    materialColors.assign(sources.size(), ColorRGBAf());
    halfOverCutoff.assign(sources.size(), 0.0f);
    // An unsuitable shader only brings a warning; the remaining slots are still filled and the
    // prototype stays usable.
    for (size_t slot = 0; slot < sources.size(); ++slot)
        if (!SetMaterial(static_cast<int>(slot), *sources[slot]))
            WarningStringObject("The tree " + name +
                                    " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                                    "not work correctly.",
                                gameObject->GetInstanceID());
    if (Mesh* resolved = mesh.Get())
        SetBounds(resolved->GetLocalAABB());
    bendFactor = bend;
}

// ---- tree database ----

void TreeDatabase::ValidateTrees()
{
    const int prototypes = static_cast<int>(m_Prototypes.size());
    // A set, so that many trees with the same bad index give one error message.
    std::set<int> removed;
    size_t kept = 0;
    // Compacts the list in place and keeps its order. With two prototypes and tree indices 0, 7, 1
    // the second tree is dropped, the third moves to slot 1, and the list is cut to 2.
    for (size_t k = 0; k < m_Instances.size(); ++k)
    {
        TreeInstance& tree = m_Instances[k];
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= prototypes)
        {
            removed.insert(tree.index);
            continue;
        }
        if (kept != k)
            m_Instances[kept] = tree;
        ++kept;
    }
    m_Instances.resize(kept);
    for (int index : removed)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Tree removed: invalid prototype index %d", index);
        ErrorString(message);
    }
}

// Stores the ground height as a fraction of the terrain's height: ground at 30 on a terrain 120
// high gives y = 0.25.
void TreeDatabase::ReseatOnHeights(TreeInstance& tree) const
{
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const float height = heightmap.GetSize().y;
    // A flat terrain of height 0 seats every tree at 0 rather than at a quotient that is no number.
    tree.position.y =
        height > 0.0f ? heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / height : 0.0f;
}

// The y passed in is replaced by the ground height. A bad index is refused before the list
// changes, and then nobody is notified.
bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    if (instance.index < 0 || instance.index >= static_cast<int>(m_Prototypes.size()))
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Cannot add tree instance: invalid prototype index %d", instance.index);
        ErrorString(message);
        return false;
    }
    m_Instances.push_back(instance);
    ReseatOnHeights(m_Instances.back());
    ValidateTrees();
    m_TerrainData->NotifyUsers(kTerrainTreeInstances);
    return true;
}

// Works in the terrain's 0 to 1 coordinates: position.y is compared with the tree's z, and height
// plays no part. The radius uses the same units and its edge counts as inside. Around (0.5, 0.5)
// with radius 0.1, a tree at x = 0.55, z = 0.5 goes, as 0.0025 <= 0.01. Prototype index -1 matches
// all prototypes.
int TreeDatabase::RemoveTrees(const Vector2f& position, int prototypeIndex, float radius)
{
    const size_t before = m_Instances.size();
    const float r2 = radius * radius;
    std::vector<TreeInstance> remaining;
    remaining.reserve(before);
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x;
        const float dz = tree.position.z - position.y;
        const bool ofPrototype = prototypeIndex == -1 || prototypeIndex == tree.index;
        if (!(ofPrototype && dx * dx + dz * dz <= r2))
            remaining.push_back(tree);
    }
    const int removed = static_cast<int>(before - remaining.size());
    // Nothing was removed, so the list stays as it is and users are spared a notification.
    if (removed == 0)
        return 0;
    m_Instances.swap(remaining);
    ValidateTrees();
    m_TerrainData->NotifyUsers(kTerrainTreeInstances);
    return removed;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        ReseatOnHeights(tree);
    ValidateTrees();
    m_TerrainData->NotifyUsers(kTerrainTreeInstances);
}

// Clearing first destroys the old material copies and gives Set default-constructed entries to
// fill. Pointers and references to the old render data are invalid from here on, which is why
// users are told to flush once all prototypes are ready.
void TreeDatabase::RefreshPrototypes()
{
    m_PrototypeRenderData.clear();
    m_PrototypeRenderData.resize(m_Prototypes.size());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        m_PrototypeRenderData[i].Set(m_Prototypes[i].prefab, m_TerrainData, m_Prototypes[i].bendFactor);
    m_TerrainData->NotifyUsers(kTerrainFlushEverything);
}
