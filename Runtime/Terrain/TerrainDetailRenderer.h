#pragma once
// TerrainDetailRenderer: one terrain's grass and detail meshes for one camera. It keeps one
// material per detail render mode and one cached mesh per patch and mode, picks the patches
// within the detail distance and the camera's frustum, and submits them as draw-now
// renderers with the grass shaders' wind and camera properties in one block per mode.
#include <cstdint>
#include <map>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Shaders/PropertyBlock.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

struct DetailPatchMesh
{
    Mesh* mesh = nullptr;
    uint8_t visible = 0;
    uint8_t empty = 0;
    uint8_t initialised = 0;
    int32_t lastUsed = 0;
    int32_t column = 0;
    int32_t row = 0;
};

// What one draw handed to the camera, for traces and tests.
struct DetailRenderStats
{
    int drawnMeshes = 0;
    int cachedMeshes = 0;
};

class TerrainDetailRenderer
{
public:
    enum
    {
        kModeBillboard = 0,
        kModeVertexLit = 1,
        kModeWaving = 2,
        kModeCount = 3,
    };

    TerrainDetailRenderer(int32_t terrainDataID, int lightmapIndex, const Vector3f& position);
    ~TerrainDetailRenderer();
    TerrainDetailRenderer(const TerrainDetailRenderer&) = delete;
    TerrainDetailRenderer& operator=(const TerrainDetailRenderer&) = delete;

    // The camera's view of the details; a null camera works out visibility without drawing.
    DetailRenderStats Render(Camera* camera, int layer, bool collectDetailPatches, float detailDistance,
                             float density);
    DetailPatchMesh& GetPatchMesh(int column, int row, int mode, float density);
    void ClearCaches();
    void RemoveDirtyPatches();
    void SetLightmapIndex(int index) { m_LightmapIndex = static_cast<uint8_t>(index); }

    // Inspection.
    TerrainData* GetTerrainData() const;
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    const std::map<int, DetailPatchMesh>& GetCache(int mode) const { return m_Caches[mode]; }
    float GetWaveTime() const { return m_WaveTime; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    const PropertyBlock& GetProperties(int mode) const { return m_Properties[mode]; }
    // What a draw needs of the camera; Render takes it from the camera object, tests give it.
    struct View
    {
        Vector3f position{0.0f, 0.0f, 0.0f};
        Quaternionf rotation;
        Matrix4x4f worldToClip;
    };
    DetailRenderStats RenderView(const View& view, Camera* camera, int layer, bool collect, float distance,
                                 float density);

private:
    void EraseEntry(std::map<int, DetailPatchMesh>& cache, std::map<int, DetailPatchMesh>::iterator it);

    Material* m_Materials[kModeCount] = {nullptr, nullptr, nullptr};
    int32_t m_TerrainDataID;
    Vector3f m_TerrainSize{0.0f, 0.0f, 0.0f};
    uint8_t m_LightmapIndex;
    std::map<int, DetailPatchMesh> m_Caches[kModeCount];
    Vector3f m_Position;
    int32_t m_FrameCounter = 0;
    float m_WaveTime = 0.0f;
    PropertyBlock m_Properties[kModeCount];
};

// The camera axes the grass billboards face, from the camera's world rotation: up is world up
// seen from the camera with its depth part dropped (zero when the camera looks straight along
// it), right = back x up, both normalised (zero at lengths up to 1e-5).
void ComputeDetailCameraAxes(const Quaternionf& cameraRotation, Vector3f& right, Vector3f& up);
