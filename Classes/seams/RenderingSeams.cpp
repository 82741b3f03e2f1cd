// The engine's rendering seams: cameras, render loops, lights, shaders, textures, meshes and
// graphics devices.
#include "Classes/seams/PlayerSeams.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/Camera/RenderTrace.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

namespace
{
// One install step fills slots in several places: the culling lightmap queries, the grab pass
// hooks, the camera render functions and part of the light environment hooks. That last table has
// three kinds of installer: addFlare, removeFlare and updateFlare come from InstallFlareHooks, the
// matching halo fields from InstallHaloHooks, and only the rest, such as attenuationTexture and
// textureSize, from here. flareStrength, flareFadeSpeed and haloStrength belong to this step
// despite their names, so a row must follow the code that assigns the field and not the word in
// its name.
const char kCameraRendering[] = "Runtime/Camera/Rendering/CameraRender.cpp: InstallCameraRendering";
// Stands for the GetShellServicesGLES2() rows, from contextRecreated to systemVersionInRange. The
// services are credited to the application shell and not to the GLES device, whose factory has its
// own row with another installer. The two can differ in one run: a registered OpenGLES20 factory
// shows its row as set while makeCurrent or present is still open. Like the other installer texts,
// this one is only printed, so a renamed function has to be corrected here by hand.
const char kShellServices[] = "Classes/Movra/GlesHelper.cpp: InstallGLESDeviceShellServices";
const char kMetalRecording[] = "metal-recording";
} // namespace

void AddRenderingSeams(std::vector<PlayerSeam>& seams)
{
    // The lambdas capture nothing, since isSet is a plain function pointer, so a probe can reach
    // only global functions and static data. It runs when isSet is called; GetRenderManager(), for
    // instance, is called then and not while the table is built. Where a getter hands back the
    // function the row compares it with nullptr, and elsewhere it asks a Has... function. The rows
    // SetClearShaderPassFunction and SetPhysicalMemoryQuery have "default:" texts but still test
    // their slot, so they print "open" if it is ever emptied. Register... rows that share a setter
    // carry the renderer in brackets to keep names unique.
    seams.insert(seams.end(), {
        MOVRA_SEAM_FIELD(GetCullingLightmapQueries(), dualLightmaps, kCameraRendering),
        MOVRA_SEAM_FIELD(GetCullingLightmapQueries(), hasLightProbes, kCameraRendering),
        MOVRA_SEAM_FIELD(GetCullingLightmapQueries(), dualLightmapsInForward, kCameraRendering),
        MOVRA_SEAM_FIELD(GetEngineResourceReloaders(), releaseRenderTextures,
                         "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
        MOVRA_SEAM_FIELD(GetEngineResourceReloaders(), reloadShaders,
                         "Runtime/Shaders/ShaderAssetClasses.cpp: InstallShaderAssetHooks"),
        MOVRA_SEAM_FIELD(GetEngineResourceReloaders(), reloadTextures,
                         "Runtime/Textures/Objects/TexturePlayerHooks.cpp: InstallTexturePlayerHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), addFlare, "Runtime/Camera/Rendering/Flare.cpp: InstallFlareHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), addHalo, "Runtime/Camera/Rendering/Halo.cpp: InstallHaloHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), attenuationTexture, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), defaultSpotCookie, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), flareFadeSpeed, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), flareStrength, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), haloStrength, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), removeFlare, "Runtime/Camera/Rendering/Flare.cpp: InstallFlareHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), removeHalo, "Runtime/Camera/Rendering/Halo.cpp: InstallHaloHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), textureSize, kCameraRendering),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), updateFlare, "Runtime/Camera/Rendering/Flare.cpp: InstallFlareHooks"),
        MOVRA_SEAM_FIELD(GetLightEnvironmentHooks(), updateHalo, "Runtime/Camera/Rendering/Halo.cpp: InstallHaloHooks"),
        MOVRA_SEAM_FIELD(GetRenderObjectCallbacks(), callReceiver,
                         "Runtime/Scripting/MovraBehaviour.cpp: InitializeMovraBehaviourClass"),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), contextRecreated, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), deviceGeneration, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), makeCurrent, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), present, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), releaseCurrent, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), setUpContext, kShellServices),
        MOVRA_SEAM_FIELD(GetShellServicesGLES2(), systemVersionInRange, kShellServices),
        {"SetInstanceCloneFunction(ProceduralMaterial)",
         "Runtime/Textures/Procedural/ProctexArchive.cpp: RegisterProceduralMaterialRecord",
         [] { return Material::HasInstanceCloneFunction(ProceduralMaterial::kClassId); }},
        {"SetDefaultTextureIDProvider",
         "Runtime/Textures/Objects/Texture.cpp: gTexEnvDefaultsInstalled (set as the library loads)",
         [] { return Prismel::GetDefaultTextureIDProvider() != nullptr; }},
        MOVRA_SEAM_SETTER_FIELD("SetErrorShaderHooks", Prismel::GetErrorShaderHooks(), getErrorShader,
                                "Runtime/Shaders/Shader.cpp: RegisterShaderRecord"),
        MOVRA_SEAM_SETTER_FIELD("SetErrorShaderHooks", Prismel::GetErrorShaderHooks(), queueErrorFallback,
                                "Runtime/Shaders/Shader.cpp: RegisterShaderRecord"),
        MOVRA_SEAM_SETTER_FIELD("SetGrabPassHooks", Prismel::GetGrabPassHooks(), getCurrentCamera, kCameraRendering),
        MOVRA_SEAM_SETTER_FIELD("SetGrabPassHooks", Prismel::GetGrabPassHooks(), getTemporaryTexture, kCameraRendering),
        MOVRA_SEAM_SETTER_FIELD("SetGrabPassHooks", Prismel::GetGrabPassHooks(), grabPixels, kCameraRendering),
        MOVRA_SEAM_SETTER_FIELD("SetGrabPassHooks", Prismel::GetGrabPassHooks(), releaseTemporaryTexture,
                                kCameraRendering),
        MOVRA_SEAM_SETTER_FIELD("SetGrabPassHooks", Prismel::GetGrabPassHooks(), setGlobalTexture, kCameraRendering),
        {"RegisterRealGfxDeviceFactory(OpenGLES20)", "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.cpp: RegisterGfxDeviceGLES20",
         [] { return HasRealGfxDeviceFactory(kGfxRendererOpenGLES20); }},
        {"RegisterRealGfxDeviceFactory(OpenGLES30)", "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.cpp: RegisterGfxDeviceGLES30",
         [] { return HasRealGfxDeviceFactory(kGfxRendererOpenGLES30); }},
        {"RegisterRealGfxDeviceFactory(Metal)", "Runtime/GfxDevice/Metal/GfxDeviceMetal.cpp: RegisterGfxDeviceMetal",
         [] { return HasRealGfxDeviceFactory(kGfxRendererMetal); }, kMetalRecording},
        {"SetClientGfxDeviceFactory", "Classes/main.cpp: main", [] { return HasClientGfxDeviceFactory(); }},
        {"SetCameraRenderFunction", kCameraRendering,
         [] { return GetRenderManager().GetCameraRenderFunction() != nullptr; }},
        {"SetCameraStereoRenderFunction", kCameraRendering,
         [] { return GetRenderManager().GetCameraStereoRenderFunction() != nullptr; }},
        {"SetCameraDisplayCountQuery", "Classes/UI/MovraShellView.cpp: MovraShellView::recreateGLESSurface",
         [] { return HasCameraDisplayCountQuery(); }},
        {"SetCameraRenderTexturesQuery", kCameraRendering, [] { return HasCameraRenderTexturesQuery(); }},
        {"SetClearShaderPassFunction", "default: ApplyClearShaderPass, the passes of the clear shader",
         [] { return GetClearShaderPassFunction() != nullptr; }},
        {"SetDisplayViewportFunction", "Classes/main.cpp: main", [] { return HasDisplayViewportFunction(); }},
        {"SetGLExtensionStringGetter", "Runtime/GfxDevice/GLES/ContextGLES.cpp: DetectRendererGLES",
         [] { return HasGLExtensionStringGetter(); }},
        {"SetGUILayerRenderFunction", "Classes/main.cpp: main", [] { return HasGUILayerRenderFunction(); }},
        {"SetGlslGpuProgramCreator", "Runtime/GfxDevice/GLES/GlslProgramGLES.cpp: RegisterGlslProgramsGLES",
         [] { return HasGlslGpuProgramCreator(); }},
        {"SetLightTextureResolver", kCameraRendering, [] { return HasLightTextureResolver(); }},
        {"SetLightmapSettingsProvider", kCameraRendering, [] { return GetLightmapSettingsProvider() != nullptr; }},
        {"SetMetalDisplayRenderingFunction", "Classes/Movra/MetalHelper.cpp: InstallShellMetalDisplay",
         [] { return GetMetalDisplayRenderingFunction() != nullptr; }, kMetalRecording},
        {"SetMetalGpuProgramCreator", "Runtime/GfxDevice/Metal/GpuProgramMetal.cpp: RegisterMetalGpuPrograms",
         [] { return HasMetalGpuProgramCreator(); }, kMetalRecording},
        {"SetParticleSyncJobsFunction", "Runtime/Particles/ParticleSystem.cpp: RegisterParticleClasses",
         [] { return HasParticleSyncJobsFunction(); }},
        {"SetPhysicalMemoryQuery", "default: SystemPhysicalMemoryMB, the system's physical memory",
         [] { return GetPhysicalMemoryQuery() != nullptr; }},
        {"SetPluginRenderCallback", "Runtime/Camera/RenderingPlayerHooks.cpp: InstallRenderingPlayerHooks",
         [] { return GetPluginRenderCallback() != nullptr; }},
        {"SetRenderMultipleFunction(kRendererMesh)", "Runtime/Meshes/MeshRenderer.cpp: InitializeMeshRendererClass",
         [] { return GetRenderMultipleFunction(kRendererMesh) != nullptr; }},
        {"SetRenderMultipleFunction(kRendererParticleSystem)",
         "Runtime/Particles/ParticleSystemRenderer.cpp: InitializeParticleSystemRendererClass",
         [] { return GetRenderMultipleFunction(kRendererParticleSystem) != nullptr; }},
        {"SetRenderMultipleFunction(kRendererSprite)", "Runtime/Meshes/SpriteRenderer.cpp: InitializeSpriteRendererClass",
         [] { return GetRenderMultipleFunction(kRendererSprite) != nullptr; }},
        {"SetRenderTraceFrameSource", "Classes/main.cpp: main", [] { return HasRenderTraceFrameSource(); }},
        {"SetSkyboxRenderFunction", "Runtime/Camera/Rendering/Skybox.cpp: InstallSkyboxRendering",
         [] { return HasSkyboxRenderFunction(); }},
        {"SetStandaloneRenderHook", "Runtime/CanvasUI/CanvasManager.cpp: CreateCanvasManager",
         [] { return GetStandaloneRenderHook() != nullptr; }},
        {"SetProceduralReloadFunction",
         "Runtime/Textures/Procedural/ProceduralTexture.cpp: ProceduralTexture::RegisterClass",
         [] { return Texture::HasProceduralReloadFunction(); }},
    });
}
