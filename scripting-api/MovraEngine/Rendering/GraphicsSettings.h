#pragma once
// The smaller static classes of the managed rendering interface: Graphics (blits through
// a material), Screen with the value type Resolution, RenderSettings, QualitySettings,
// LightmapSettings with LightmapData, StaticBatchingUtility, the Gradient handle and the
// two image-effect marker attributes. Each member is one internal call unless it says
// otherwise.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Rendering/StaticBatchCombiner.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Material;
struct Mesh;
struct Texture;
struct Texture2D;
struct RenderTexture;

struct Graphics : tressel::Object
{
    // Always asks for the destination to become the active render target.
    static void Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass);
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* material, int32_t pass,
                                      bool setRenderTarget);
};

struct Resolution
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RefreshRate = 0;

    int32_t get_width() { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
};

struct Screen : tressel::Object
{
    static tressel::ArrayOf<Resolution>* get_resolutions();
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    static bool get_showCursor();
    static void set_showCursor(bool value);
    static bool get_lockCursor();
    static void set_lockCursor(bool value);
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    static void set_fullScreen(bool value);
    static bool get_autorotateToPortrait();
    static void set_autorotateToPortrait(bool value);
    static bool get_autorotateToPortraitUpsideDown();
    static void set_autorotateToPortraitUpsideDown(bool value);
    static bool get_autorotateToLandscapeLeft();
    static void set_autorotateToLandscapeLeft(bool value);
    static bool get_autorotateToLandscapeRight();
    static void set_autorotateToLandscapeRight(bool value);
    static int32_t get_orientation();
    static void set_orientation(int32_t value);
    static int32_t get_sleepTimeout();
    static void set_sleepTimeout(int32_t value);
};

struct RenderSettings : tressel::Object
{
    static bool get_fog();
    static void set_fog(bool value);
    static int32_t get_fogMode();
    static void set_fogMode(int32_t value);
    static Color get_fogColor();
    static void set_fogColor(Color value);
    static float get_fogDensity();
    static void set_fogDensity(float value);
    static float get_fogStartDistance();
    static void set_fogStartDistance(float value);
    static float get_fogEndDistance();
    static void set_fogEndDistance(float value);
    static Color get_ambientLight();
    static void set_ambientLight(Color value);
    static float get_haloStrength();
    static void set_haloStrength(float value);
    static float get_flareStrength();
    static void set_flareStrength(float value);
    static float get_flareFadeSpeed();
    static void set_flareFadeSpeed(float value);
    static Material* get_skybox();
    static void set_skybox(Material* value);

    static void INTERNAL_get_fogColor(Color& value);
    static void INTERNAL_set_fogColor(Color& value);
    static void INTERNAL_get_ambientLight(Color& value);
    static void INTERNAL_set_ambientLight(Color& value);
};

// Colour spaces as the quality settings answer them.
enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};

// Obsolete: quality levels are named by QualitySettings.names.
enum class QualityLevel : int32_t
{
};

struct QualitySettings : tressel::Object
{
    static tressel::ArrayOf<tressel::String*>* get_names();
    static int32_t GetQualityLevel();
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges);
    static void SetQualityLevel(int32_t index);
    // Obsolete: the level by index.
    static int32_t get_currentLevel();
    static void set_currentLevel(int32_t value);
    static void IncreaseLevel(bool applyExpensiveChanges);
    static void DecreaseLevel(bool applyExpensiveChanges);
    static void IncreaseLevel();
    static void DecreaseLevel();
    static int32_t get_pixelLightCount();
    static void set_pixelLightCount(int32_t value);
    static int32_t get_shadowProjection();
    static void set_shadowProjection(int32_t value);
    static int32_t get_shadowCascades();
    static void set_shadowCascades(int32_t value);
    static float get_shadowDistance();
    static void set_shadowDistance(float value);
    static int32_t get_masterTextureLimit();
    static void set_masterTextureLimit(int32_t value);
    static int32_t get_anisotropicFiltering();
    static void set_anisotropicFiltering(int32_t value);
    static float get_lodBias();
    static void set_lodBias(float value);
    static int32_t get_maximumLODLevel();
    static void set_maximumLODLevel(int32_t value);
    static int32_t get_particleRaycastBudget();
    static void set_particleRaycastBudget(int32_t value);
    static bool get_softVegetation();
    static void set_softVegetation(bool value);
    static int32_t get_maxQueuedFrames();
    static void set_maxQueuedFrames(int32_t value);
    static int32_t get_vSyncCount();
    static void set_vSyncCount(int32_t value);
    static int32_t get_antiAliasing();
    static void set_antiAliasing(int32_t value);
    static ColorSpace get_desiredColorSpace();
    static ColorSpace get_activeColorSpace();
    static int32_t get_blendWeights();
    static void set_blendWeights(int32_t value);
};

struct LightmapData : tressel::Object
{
    Texture2D* m_Lightmap;
    Texture2D* m_IndirectLightmap;

    void Construct() {}
    static LightmapData* New();
    void set_lightmap(Texture2D* value) { m_Lightmap = value; }
    void set_indirectLightmap(Texture2D* value) { m_IndirectLightmap = value; }
};

struct LightmapSettings : tressel::Object
{
    // An empty array leaves the scene without lightmaps.
    static void set_lightmaps(tressel::ArrayOf<LightmapData*>* value);
};

struct StaticBatchingUtility : tressel::Object
{
    static void Combine(GameObject* staticBatchRoot);
    static void Combine(tressel::ArrayOf<GameObject*>* gameObjects, GameObject* staticBatchRoot);
    static Mesh* InternalCombineVertices(tressel::ArrayOf<MeshSubsetCombineUtility::MeshInstance>* meshes,
                                         tressel::String* meshName);
    static void InternalCombineIndices(tressel::ArrayOf<MeshSubsetCombineUtility::SubMeshInstance>* subMeshes,
                                       Mesh* combinedMesh);
};

// A handle of a native colour gradient. The native gradient is freed once: releasing
// clears the pointer, so a second release does nothing.
struct Gradient : tressel::Object
{
    void* m_Ptr;

    void Construct();
    static Gradient* New();
    void Finalize();
    static void Init(Gradient* gradient);
    static void Cleanup(Gradient* gradient);
};

// Marker attributes of image-effect methods, recognised by name natively.
struct ImageEffectOpaque : tressel::Attribute
{
};
struct ImageEffectTransformsToLDR : tressel::Attribute
{
};
} // namespace MovraEngine
