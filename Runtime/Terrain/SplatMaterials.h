#pragma once
// SplatMaterialSet: the materials one patch renderer draws a terrain with: passes of four
// splats each near the camera (a first pass, then additive passes), and one material showing
// the base map far away. Textures, tiling and control maps are set again at every draw.
#include <cstdint>

class Material;
class Shader;
class TerrainData;

class SplatMaterialSet
{
public:
    static constexpr int kMaxPasses = 32;

    explicit SplatMaterialSet(int32_t terrainDataID) : m_TerrainDataID(terrainDataID) {}
    ~SplatMaterialSet() { Release(); }
    SplatMaterialSet(const SplatMaterialSet&) = delete;
    SplatMaterialSet& operator=(const SplatMaterialSet&) = delete;

    void LoadShaders(Material* materialTemplate);
    Material* GetBaseMapMaterial(Material* materialTemplate);
    // The pass materials and their count (at least 1 while a first-pass shader exists).
    Material** GetPassMaterials(Material* materialTemplate, int& passCount);
    void Release();

private:
    TerrainData* GetTerrainData() const;
    void SetSplat(Material& material, int splat, int channel);

    int32_t m_TerrainDataID;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_PassMaterials[kMaxPasses] = {};
    Material* m_BaseMapMaterial = nullptr;
    Material* m_Template = nullptr;
    bool m_ReportedTooManyPasses = false;
};
