/*
 * Draws a terrain's detail patches for a camera, from meshes built on demand and cached per render
 * mode. A render call refreshes the detail database, turns the view distance into a square window
 * of patches, tests their bounds and queues the visible meshes with the mode's material and shader
 * properties. The cache entry links these steps: it carries the mesh, a visible flag set by the
 * tests and read by the drawing loop, and the frame it was last used in. A collecting call ends by
 * destroying meshes it did not touch. Edited patches stay cached until RemoveDirtyPatches or
 * ClearCaches runs.
 */
#include "Runtime/Terrain/TerrainDetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "base/Logging.h"

namespace
{
constexpr int kDetailMaterialHideFlags = 13;

struct DetailPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
    FastPropertyName cameraPosition{"_CameraPosition"};
    FastPropertyName waveAndDistance{"_WaveAndDistance"};
    FastPropertyName wavingTint{"_WavingTint"};
    FastPropertyName cameraRight{"_CameraRight"};
    FastPropertyName cameraUp{"_CameraUp"};
};

// Built on the first call rather than during static initialisation, then shared by all renderers.
const DetailPropertyNames& DetailNames()
{
    static const DetailPropertyNames names;
    return names;
}

// Indexed by render mode, so the order must match the mode constants.
const char* const kDetailShaderNames[TerrainDetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

Shader* FindDetailShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Vector3f RotateByQuaternion(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    q.ToMatrix3x3(m);
    return m.MultiplyVector3(v);
}

// Vectors of length 1e-5 or less give zero, which avoids dividing by a vanishing length.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Adds up the squared excess beyond the extent on each axis, so a point inside the box gives 0.
// With centre 0 and extent 1, the point (4, 5, 0) exceeds by 3, 4 and 0, giving 25. Staying
// squared saves the root, and callers compare with a squared distance.
float SqrDistanceToBox(const Vector3f& p, const AABB& box)
{
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside =
            std::max(0.0f, std::fabs(p[axis] - box.GetCenter()[axis]) - box.GetExtent()[axis]);
        d2 += outside * outside;
    }
    return d2;
}
} // namespace

// Projects world up onto the camera's view plane: up is taken into camera space, its depth part is
// dropped and the rest is rotated back. The conjugate is the inverse only for a unit quaternion.
// An unrotated camera gives up (0, 1, 0) and right (1, 0, 0); one looking straight up or down has
// nothing left to project, so both axes are zero.
void ComputeDetailCameraAxes(const Quaternionf& cameraRotation, Vector3f& right, Vector3f& up)
{
    const Vector3f local = RotateByQuaternion(Conjugate(cameraRotation), Vector3f(0.0f, 1.0f, 0.0f));
    up = NormalizedOrZero(RotateByQuaternion(cameraRotation, Vector3f(local.x, local.y, 0.0f)));
    const Vector3f back = RotateByQuaternion(cameraRotation, Vector3f(0.0f, 0.0f, -1.0f));
    right = NormalizedOrZero(Cross(back, up));
}

// Creates one material per mode, owned by this object until the destructor. A mode whose shader is
// not found falls back to "Diffuse", and if that is missing too it gets no material, so later code
// checks for null. The lightmap index is narrowed to 8 bits: -1 is kept as 255.
TerrainDetailRenderer::TerrainDetailRenderer(int32_t terrainDataID, int lightmapIndex, const Vector3f& position)
    : m_TerrainDataID(terrainDataID), m_LightmapIndex(static_cast<uint8_t>(lightmapIndex)), m_Position(position)
{
    bool replaced = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindDetailShader("Diffuse");
            replaced = true;
        }
        if (shader == nullptr)
            continue;
        m_Materials[mode] = Material::CreateMaterial(shader, kDetailMaterialHideFlags);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(DetailNames().cutoff.index, 0.375f);
    }
    // Reported after the loop, so several missing shaders give a single error.
    if (replaced)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
}

TerrainDetailRenderer::~TerrainDetailRenderer()
{
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroyObjectImmediately(material);
        material = nullptr;
    }
    ClearCaches();
}

// Resolved from the instance ID at each call instead of keeping a pointer, so callers must handle
// null. The class check is what makes the static_cast valid.
TerrainData* TerrainDetailRenderer::GetTerrainData() const
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(m_TerrainDataID), TerrainData::kClassId));
}

// The entry owns its mesh, so the mesh is destroyed before the pointer to it is lost. The iterator
// is invalid afterwards; loops must fetch the next one first.
void TerrainDetailRenderer::EraseEntry(std::map<int, DetailPatchMesh>& cache,
                                       std::map<int, DetailPatchMesh>::iterator it)
{
    if (it->second.mesh != nullptr)
        DestroyObjectImmediately(it->second.mesh);
    cache.erase(it);
}

void TerrainDetailRenderer::ClearCaches()
{
    for (std::map<int, DetailPatchMesh>& cache : m_Caches)
        while (!cache.empty())
            EraseEntry(cache, cache.begin());
}

// Uses the column and row stored in the entry, not the map key. The dirty flags are only read
// here, so clearing them is left to the caller.
void TerrainDetailRenderer::RemoveDirtyPatches()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (std::map<int, DetailPatchMesh>& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            auto next = std::next(it);
            if (details.IsPatchDirty(it->second.column, it->second.row))
                EraseEntry(cache, it);
            it = next;
        }
}

// Returns the cached entry, building it on first request. The key is column + row * patch count:
// column 3, row 2 of 16 gives 35. Density counts only at build time; a cached mesh keeps the
// density it was built with.
DetailPatchMesh& TerrainDetailRenderer::GetPatchMesh(int column, int row, int mode, float density)
{
    TerrainData* data = GetTerrainData();
    const int n = data != nullptr ? data->GetDetailDatabase().GetPatchCount() : 0;
    DetailPatchMesh& entry = m_Caches[mode][column + row * n];
    if (entry.initialised == 0)
    {
        entry.mesh = data != nullptr ? data->GetDetailDatabase().BuildPatchMesh(column, row, mode, m_TerrainSize.x,
                                                                                m_TerrainSize.z, density)
                                     : nullptr;
        // A patch without instances in this mode is remembered as empty, so the null result is not
        // rebuilt at each draw.
        entry.empty = entry.mesh == nullptr ? 1 : 0;
        entry.column = column;
        entry.row = row;
        entry.initialised = 1;
    }
    // Marks the entry as used by the current call, which spares it from the collection at the end
    // of RenderView.
    entry.lastUsed = m_FrameCounter;
    return entry;
}

// Without a camera or its transform, the view keeps its default position and rotation.
DetailRenderStats TerrainDetailRenderer::Render(Camera* camera, int layer, bool collect, float distance, float density)
{
    View view;
    if (camera != nullptr)
    {
        Movra::GameObject* gameObject = camera->GetGameObject();
        auto* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
        if (transform != nullptr)
        {
            view.position = transform->GetPosition();
            view.rotation = transform->GetRotation();
        }
        view.worldToClip = camera->GetWorldToClipMatrix();
    }
    return RenderView(view, camera, layer, collect, distance, density);
}

// D is the view distance in world units. With a null camera the patches are still built, tested
// and counted, but nothing is queued.
DetailRenderStats TerrainDetailRenderer::RenderView(const View& view, Camera* camera, int layer, bool collect,
                                                    float D, float density)
{
    DetailRenderStats stats;
    density = std::clamp(density, 0.0f, 1.0f);
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return stats;
    DetailDatabase& details = data->GetDetailDatabase();
    // Wave time advances only while the world is playing, so the grass stands still otherwise. A
    // 0.02 second step at strength 0.5 adds 0.0005.
    if (IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerPtr())
            m_WaveTime += time->GetDeltaTime() * details.GetWavingGrassStrength() * 0.05f;
    // Must come before any GetPatchMesh call: entries stamped with an older number count as unused
    // below.
    ++m_FrameCounter;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int N = details.GetPatchCount();
    // A terrain without extent has no patch window: the window divides by its size.
    if (N == 0 || !(m_TerrainSize.x > 0.0f) || !(m_TerrainSize.z > 0.0f))
        return stats;

    // The refresh can change the atlas, so it has to precede handing the atlas to the materials.
    details.UpdateIfDirty();
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(DetailNames().mainTex.index))
            material->SetTexture(DetailNames().mainTex.index, details.GetAtlas());

    // Camera position relative to the terrain, used for the window, the distance test and the
    // shaders alike.
    const Vector3f c = view.position - m_Position;
    const float fn = static_cast<float>(N);
    // The window is centred on the nearest patch border, with one spare patch added to the reach.
    // With 16 patches over 1000 units, x = 500 gives 8 and D = 80 gives ceil(1.28) + 1 = 3, so
    // columns 5 to 11. A camera far outside clamps to an edge patch, which the distance test then
    // rejects.
    const int cx = static_cast<int>(std::floor(fn * c.x / m_TerrainSize.x + 0.5f));
    const int cz = static_cast<int>(std::floor(fn * c.z / m_TerrainSize.z + 0.5f));
    const int rx = static_cast<int>(std::ceil(fn * D / m_TerrainSize.x)) + 1;
    const int rz = static_cast<int>(std::ceil(fn * D / m_TerrainSize.z)) + 1;
    const int x0 = std::clamp(cx - rx, 0, N - 1);
    const int x1 = std::clamp(cx + rx, 0, N - 1);
    const int z0 = std::clamp(cz - rz, 0, N - 1);
    const int z1 = std::clamp(cz + rz, 0, N - 1);

    Plane planes[6];
    ExtractProjectionPlanes(view.worldToClip, planes);
    // If the billboard shader cannot run here, its mode is skipped and no meshes are built for it.
    const bool billboards = m_Materials[kModeBillboard] != nullptr &&
                            m_Materials[kModeBillboard]->GetShader() != nullptr &&
                            m_Materials[kModeBillboard]->GetShader()->IsSupported();
    const float D2 = D * D;
    auto visit = [&](int column, int row, bool inWindow) {
        if (details.IsPatchEmpty(column, row))
            return;
        for (int mode = billboards ? 0 : 1; mode < kModeCount; ++mode)
        {
            DetailPatchMesh& entry = GetPatchMesh(column, row, mode, density);
            // The mesh is requested before the window check, so patches outside the window are
            // built and stamped too, just not shown.
            if (!inWindow || entry.mesh == nullptr)
            {
                entry.visible = 0;
                continue;
            }
            // Mesh bounds are terrain-local. The distance test uses them with the local camera
            // position, while the frustum planes are in world space and need the box moved by the
            // terrain position.
            const AABB& local = entry.mesh->GetLocalAABB();
            const AABB world(local.GetCenter() + m_Position, local.GetExtent());
            entry.visible = SqrDistanceToBox(c, local) <= D2 && IntersectAABBFrustum(world, planes) ? 1 : 0;
        }
    };
    // A collecting call visits just the window; otherwise the whole grid is visited, which builds
    // all non-empty patches ahead of time.
    if (collect)
    {
        for (int row = z0; row <= z1; ++row)
            for (int column = x0; column <= x1; ++column)
                visit(column, row, true);
    }
    else
    {
        for (int row = 0; row < N; ++row)
            for (int column = 0; column < N; ++column)
                visit(column, row, column >= x0 && column <= x1 && row >= z0 && row <= z1);
    }

    Vector3f right;
    Vector3f up;
    ComputeDetailCameraAxes(view.rotation, right, up);
    const TerrainColor& tint = details.GetWavingGrassTint();
    Matrix4x4f world;
    world.SetTranslate(m_Position);
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        PropertyBlock& block = m_Properties[mode];
        block.Clear();
        const DetailPropertyNames& names = DetailNames();
        block.AddFloat(names.maxDistanceSqr.index, D2);
        // The fourth component is the inverse squared distance, or 0 when the distance is 0, to
        // avoid a division by zero.
        const float cameraPosition[4] = {c.x, c.y, c.z, D2 > 0.0f ? 1.0f / D2 : 0.0f};
        block.AddVector(names.cameraPosition.index, cameraPosition);
        // The vertex-lit mode gets a wave amount of 0. For the others, the default speed and
        // amount of 0.5 become 0.2 and 3.
        const float wave[4] = {m_WaveTime, details.GetWavingGrassSpeed() * 0.4f,
                               mode == kModeVertexLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f, D2};
        block.AddVector(names.waveAndDistance.index, wave);
        block.AddColor(names.wavingTint.index, MaterialColor{tint.r, tint.g, tint.b, tint.a});
        const float rightVector[4] = {right.x, right.y, right.z, 0.0f};
        block.AddVector(names.cameraRight.index, rightVector);
        const float upVector[4] = {up.x, up.y, up.z, 0.0f};
        block.AddVector(names.cameraUp.index, upVector);
        for (auto& [key, entry] : m_Caches[mode])
        {
            if (entry.visible == 0 || entry.mesh == nullptr)
                continue;
            // Counted before the camera check, so the statistics also work without a camera.
            ++stats.drawnMeshes;
            if (camera == nullptr)
                continue;
            Material* material = m_Materials[mode];
            MeshIntermediateRenderer* renderer =
                AddMeshIntermediateRenderer(world, entry.mesh, material != nullptr ? material->GetInstanceID() : 0,
                                            layer, false, true, 0, camera);
            if (renderer != nullptr)
            {
                renderer->SetCustomProperties(block);
                renderer->SetLightmapIndex(m_LightmapIndex);
            }
        }
    }
    // Entries in the window but out of view were stamped as well, so turning the camera does not
    // force a rebuild.
    if (collect)
    {
        for (std::map<int, DetailPatchMesh>& cache : m_Caches)
            for (auto it = cache.begin(); it != cache.end();)
            {
                auto next = std::next(it);
                if (it->second.lastUsed < m_FrameCounter)
                    EraseEntry(cache, it);
                it = next;
            }
    }
    // Counted after collection; entries remembered as empty hold no mesh and are left out.
    for (const std::map<int, DetailPatchMesh>& cache : m_Caches)
        for (const auto& entry : cache)
            stats.cachedMeshes += entry.second.mesh != nullptr ? 1 : 0;
    return stats;
}
