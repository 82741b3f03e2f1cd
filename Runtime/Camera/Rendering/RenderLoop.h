#pragma once
// The render queues of one camera render: one item per visible renderer and material slot,
// split at queue 2500 into an opaque and a transparent list, and the loops that draw them
// (forward and vertex-lit), with the per-camera context the loops share.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Rendering/ImageFilters.h"
#include "Runtime/Maths/Matrix4x4.h"

class Camera;
class Light;
class Material;
class RenderTexture;
class Shader;

struct RenderQueueItem
{
    Material* material = nullptr;
    int16_t renderQueue = 0;
    uint16_t subsetIndex = 0;
    int16_t subShaderIndex = -1;
    uint16_t materialIndex = 0;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t distanceSortingOrder = 0;
    int32_t staticBatchIndex = 0;
    float distance = 0.0f;
    float viewDepth = 0.0f;
    VisibleNode* node = nullptr;
    Shader* shader = nullptr;
    uint32_t sortingData = 0;
};

// What the render loops drew for one camera render: passes by loop, per light mode.
struct RenderLoopStats
{
    int forwardPasses[6] = {};
    int vertexLitPasses[4] = {};
    int forwardAddObjects = 0;
    // Screen-space shadow textures the forward loop collected, and the objects it drew into them.
    int forwardCollectedShadows = 0;
    int forwardCollectorDraws = 0;
    // The deferred loop: whether it ran, its base and final passes, lights drawn into the light
    // buffer (of them drawn as volume meshes, and with shadows), the items it left to the
    // forward loop and whether it combined a depth-normals texture.
    int deferredRenders = 0;
    int deferredBasePasses = 0;
    int deferredFinalPasses = 0;
    int deferredLights = 0;
    int deferredLightVolumes = 0;
    int deferredShadowedLights = 0;
    int deferredLeftovers = 0;
    // Leftover renderers drawn into the depth the lights read.
    int deferredLeftoversInDepth = 0;
    // Base passes drawn again into the scene depth texture (devices that cannot copy depth).
    int deferredDepthPasses = 0;
    int deferredDepthNormals = 0;
    // The light buffer's colour format (-1 before the deferred loop made one).
    int deferredLightBufferFormat = -1;
};

struct RenderLoopContext
{
    enum { kMaxTemporaries = 8 };

    Camera* camera = nullptr;
    CullResults* results = nullptr;
    const CameraCullingParameters* cullingParameters = nullptr;
    Matrix4x4f viewMatrix;
    Rectf viewport;
    Vector3f cameraPosition;
    uint8_t orthographicSort = 0;
    uint8_t noQueueCallbacks = 0;
    uint8_t hasReplacementShader = 0;
    int32_t queueStart = 0;
    int32_t queueEnd = 0;
    std::vector<RenderQueueItem> opaque;
    std::vector<RenderQueueItem> transparent;
    ImageFilters filters;
    RenderTexture* temporaries[kMaxTemporaries] = {};
    int temporaryCount = 0;
    RenderLoopStats stats;
    // The camera's depth and depth-normals textures of this render (pool temporaries).
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    // Renderers that got additive passes in this render (names, for tests and the trace).
    std::vector<const BaseRenderer*> forwardAddRenderers;
    // The depth and depth-normals textures the deferred loop made in this render (null when it
    // made none), and whether the depth texture is bound as a target of its own; what is drawn
    // forward after it is added to them.
    RenderTexture* deferredDepth = nullptr;
    RenderTexture* deferredDepthNormals = nullptr;
    bool deferredDepthBindOnlyColor = false;
};

// The context of the camera, made on first use and kept with the camera.
RenderLoopContext& GetRenderLoopContext(Camera& camera);

void PrepareRenderLoopContext(RenderLoopContext& context, bool noQueueCallbacks, bool hasReplacementShader);
// Builds the lists from the cull results (exposed for tests).
void BuildRenderQueues(RenderLoopContext& context, CullResults& results);
void RenderSceneObjects(RenderLoopContext& context, int renderingPath, CullResults& results, bool noQueueCallbacks);
void RenderImageFiltersStep(RenderLoopContext& context, RenderTexture* destination, bool afterOpaque);
void ReleaseRenderLoopTemporaries(RenderLoopContext& context);
void AddRenderLoopTemporary(RenderLoopContext& context, RenderTexture* texture);
void SetObjectScaleAndLODFade(float lodFade, float inverseScale);
// "ENABLE_LOD_FADE", registered at start-up.
void RegisterLODFadeKeyword();

// Draws the nodes with the replacement shader: per material the sub-shader whose value of the
// tag matches the material's (sub-shader 0 without a tag), every pass of it.
void RenderWithReplacementShader(std::vector<VisibleNode>& nodes, Shader* replacement, const std::string& tag);
// The same over the items of a queue list.
void RenderWithReplacementShader(std::vector<RenderQueueItem>& items, Shader* replacement, const std::string& tag);
// Adds a list drawn forward after a deferred opaque pass to the deferred loop's depth texture
// (not on the first pass: the deferred loop drew its leftovers there) and depth-normals texture,
// as far as the camera asks for them; the camera is set up again afterwards (with `setup`
// flags 2, else 18).
void RenderDepthTexturesFromQueue(Camera& camera, RenderTexture* depth, RenderTexture* depthNormals,
                                  std::vector<RenderQueueItem>& list, bool bindOnlyColor, bool firstPass, bool setup);

void ForwardShaderRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list, bool opaque,
                             bool noBatching, RenderTexture* collectedShadows, const VisibleLightList& lights,
                             bool linear, bool clearTarget);
bool PassAcceptedForForward(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                            bool rgbm, bool vertexLitSubShader, bool hasLights);

// Layers that some light leaves out get stencil values: the first four 3, 2, 1, 0 (-1 none).
struct LightLayerMap
{
    uint32_t mask = 0;
    int value[32] = {};
    int count = 0;
};
void BuildLightLayerMap(LightLayerMap& map, uint32_t mask);
// The layers at least one enabled light leaves out, whether the camera sees it or not (a
// culling mask of 0 counts as all layers); 0 without lights.
uint32_t LightLayerMaskOfListedLights();

// Deferred lighting of the opaque list: normals and stencil codes, the light buffer, then the
// objects' final passes. Items without a deferred sub-shader are copied to leftovers for the
// forward loop; collectedShadows receives the main light's shadows collected in screen space
// (a temporary of the context, or null). Answers false, drawing nothing, when the device or the
// camera's target cannot take it (the caller then renders the list forward).
bool PrePassRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list,
                       std::vector<RenderQueueItem>& leftovers, RenderTexture*& collectedShadows,
                       const VisibleLightList& lights, bool linear);

void VertexLitRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list, bool opaque,
                         const VisibleLightList& lights, bool linear, bool clearTarget);
bool PassAcceptedForVertexLit(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                              bool rgbm);

// The order keys of the two loops (exposed for the tables of tests): a before b.
struct ForwardSortKey
{
    const RenderQueueItem* item;
    uint32_t itemIndex;
    int passIndex;
    bool firstPass;
};
bool ForwardOpaqueLess(const ForwardSortKey& a, const ForwardSortKey& b);
bool ForwardTransparentLess(const ForwardSortKey& a, const ForwardSortKey& b);
bool VertexLitOpaqueLess(const ForwardSortKey& a, const ForwardSortKey& b);
bool VertexLitTransparentLess(const ForwardSortKey& a, const ForwardSortKey& b);
