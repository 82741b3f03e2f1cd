#pragma once
// MovraEngine.Terrain: a script component that keeps the terrain's settings in its own
// serialised fields and drives a native terrain record through internal calls. The record
// is made on first use and configured from the fields; every getter puts a value changed
// behind the component's back right again. Also TerrainData's one call, the terrain
// collider's data setter and the tree-instance record.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Material;

struct TerrainData : Object
{
    // Whether the data counts the game object among its users.
    bool HasUser(GameObject* user);
};

struct TerrainCollider : Component
{
    void set_terrainData(TerrainData* value);
};

// One tree of the terrain's tree database, as the native record lays it out.
struct TreeInstance
{
    Vector3 position;
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    Color32 color;
    Color32 lightmapColor;
    int32_t prototypeIndex = 0;
    float temporaryDistance = 0.0f;
};

struct Terrain : MovraBehaviour
{
    TerrainData* m_TerrainData;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    float m_HeightmapPixelError;
    float m_BasemapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    int32_t m_LightmapIndex;
    int32_t m_LightmapSize;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    Material* m_MaterialTemplate;
    // The native record; zero until first use and after release.
    void* m_TerrainInstance;

    // The defaults, then the base behaviour's constructor.
    void Construct();

    void* GetNativeTerrain();
    // Disables the record, frees it and forgets it; a second release does nothing.
    void ReleaseNativeTerrain();

    TerrainData* get_terrainData();
    void set_terrainData(TerrainData* value);
    float get_treeDistance();
    void set_treeDistance(float value);
    float get_treeBillboardDistance();
    void set_treeBillboardDistance(float value);
    float get_treeCrossFadeLength();
    void set_treeCrossFadeLength(float value);
    int32_t get_treeMaximumFullLODCount();
    void set_treeMaximumFullLODCount(int32_t value);
    float get_detailObjectDistance();
    void set_detailObjectDistance(float value);
    float get_detailObjectDensity();
    void set_detailObjectDensity(float value);
    float get_heightmapPixelError();
    void set_heightmapPixelError(float value);
    float get_basemapDistance();
    void set_basemapDistance(float value);
    int32_t get_heightmapMaximumLOD();
    void set_heightmapMaximumLOD(int32_t value);
    bool get_castShadows();
    void set_castShadows(bool value);
    int32_t get_lightmapIndex();
    void set_lightmapIndex(int32_t value);
    int32_t get_lightmapSize();
    void set_lightmapSize(int32_t value);
    bool get_drawTreesAndFoliage();
    void set_drawTreesAndFoliage(bool value);
    bool get_collectDetailPatches();
    void set_collectDetailPatches(bool value);
    Material* get_materialTemplate();
    void set_materialTemplate(Material* value);
    int32_t get_editorRenderFlags();
    void set_editorRenderFlags(int32_t value);

    void ShiftLightmapIndex(int32_t offset);
    float SampleHeight(Vector3 worldPosition);
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(TreeInstance instance);
    void RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex);
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Vector3 GetPosition();
    void Flush();
    void OnTerrainChanged(int32_t flags);
    void OnEnable();
    void OnDisable();

    static Terrain* get_activeTerrain();
    static tressel::ArrayOf<Terrain*>* get_activeTerrains();
    static GameObject* CreateTerrainObject(TerrainData* assignTerrain);
    // Reconnects every active terrain whose data no longer counts it as a user.
    static void RebindTerrainData();
};

// Keeps the terrain classes in the program; call before the run time starts.
void RegisterMovraEngineTerrain();
} // namespace MovraEngine
