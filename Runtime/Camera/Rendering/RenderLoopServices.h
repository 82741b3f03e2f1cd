#pragma once
// Services every render loop shares: the lightmap binding with its four keywords, the pass
// options the quality level allows, the loops' queue callbacks and shader warm-up.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"

class Material;
struct CullResults;

struct LightmapEntry
{
    TextureID lightmap = 0;
    TextureID indirect = 0;
    TextureID third = 0;
};

// What the loops read of the lightmap settings; InstallCameraRendering installs the provider
// over the scene's LightmapSettings.
struct LightmapSettingsView
{
    std::vector<LightmapEntry> lightmaps;
    int mode = 0;
};
typedef const LightmapSettingsView* (*LightmapSettingsProvider)();
void SetLightmapSettingsProvider(LightmapSettingsProvider provider);
LightmapSettingsProvider GetLightmapSettingsProvider();
// An empty view when no provider is installed.
const LightmapSettingsView& GetLightmapSettingsView();

void RegisterLightmapKeywords();
// Exactly one of each keyword pair is on afterwards; answers whether the object is lightmapped.
bool SetupLightmaps(const LightmapSettingsView& settings, int lightmapIndex, const LightmapTilingOffset& tiling,
                    bool setTextureMatrix);
uint8_t GetSoftVegetationOption();
bool IsMaterialPassSupported(int pass, Material& material);

// The RGBM-lightmap flag of the device (the loops pick "VERTEXLMRGBM" passes with it).
bool DeviceUsesRGBMLightmaps();

// Queue callbacks of the render manager, run as the loops reach their queues.
class QueueCallbackCursor
{
public:
    explicit QueueCallbackCursor(bool suppressed);
    void RunUpTo(int queue, const CullResults& results);
    void Finish(int rangeStart, int rangeEnd, const CullResults& results);

private:
    bool m_Suppressed;
    int m_Position = 0;
};

// Draws one dummy triangle through every program variant of every loaded shader and prints
// how many shaders and combinations it warmed.
void WarmupAllShaders();
