#pragma once
// The splat part of a terrain asset: ground textures with their tiling, the alphamaps whose
// four channels weigh four splats each, and the base map (every splat blended by its
// weights) that far patches are drawn with. Missing alphamaps are made after loading.
#include <cstdint>
#include <vector>

#include "Runtime/Terrain/TerrainDatabases.h"

class TerrainData;

// One splat as the base-map blend reads it: RGBA texels of the chosen mip level and the
// 16.16 fixed-point sampler of that level.
struct BaseMapSampler
{
    const uint8_t* texels = nullptr;
    int width = 1;
    int height = 1;
    uint32_t xMask = 0;
    uint32_t yMask = 0;
    uint32_t xStep = 0;
    uint32_t yStep = 0;
    uint32_t xStart = 0;
    uint32_t yStart = 0;
};

// The blend of the splats into a size x size RGBA image: per pixel, each splat's texel times
// its weight byte (weights interleaved per alphamap pixel, splatCount per pixel) shifted by 8;
// channel sums saturate at 255, alpha is 0. Without splats every byte is 255.
void BlendBaseMap(int size, const std::vector<BaseMapSampler>& samplers, const uint8_t* weights,
                  int alphamapResolution, uint8_t* output);

// The mip level a splat is sampled from for the base map.
int ChooseBaseMapMip(int width, int height, float tilesX, float tilesZ, int baseMapSize, int mipCount);

class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;
    static const char* GetTypeString() { return "SplatDatabase"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    void CreateMissingAlphamaps(int loadFlags);
    Texture2D* CreateAlphamapTexture(const ColorRGBAf& color);
    // The interleaved weights, splat count bytes per alphamap pixel; the resolution used.
    int GetAlphamapBytes(std::vector<uint8_t>& output);
    void RecalculateBaseMap(bool registerBaseMap);
    // Whether every splat texture and alphamap is in memory already. Resolving one that is not
    // would load it on the calling thread, and a texture loaded on the loading thread uploads
    // where no graphics context is current: it reads as uploaded but is never on the device.
    bool AreSourceTexturesLoaded() const;
    bool UpdateBaseMapIfDirty();
    void RegisterBaseMap();
    Texture2D* GetAlphamapTexture(int index) const;
    Texture2D* GetBaseMap() const { return m_BaseMap; }
    void SetBaseMapDirty() { m_BaseMapDirty = true; }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }

    std::vector<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    std::vector<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int resolution) { m_AlphamapResolution = resolution; }
    // The largest alphamap and base map a terrain asset is built with; a stored resolution
    // above it is damage, and would cost its square in memory and time.
    static constexpr int kMaxAlphamapResolution = 2048;
    static constexpr int kMaxBaseMapResolution = 2048;
    // A stored resolution above its largest is told and brought down to it.
    void LimitResolutions();
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetBaseMapResolution(int resolution) { m_BaseMapResolution = resolution; }

private:
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    TerrainData* m_TerrainData;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};
