#include "Runtime/Shaders/ShaderAssetClasses.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

void RegisterShaderAssetClasses()
{
    RegisterShaderClass();
    RegisterScriptMapperClasses();
    RegisterComputeShaderClass();
}

void RegisterShaderAssetModule()
{
    RegisterShaderAssetClasses();
    InstallShaderAssetHooks();
}

void InstallShaderAssetHooks()
{
    // A device whose context was recreated asks for its programs again.
    GetEngineResourceReloaders().reloadShaders = &Shader::ReloadAll;
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    // The shader system's graphics start: the global sheet, and which passes the device runs.
    hooks.initGlobalPropertySheet = [] {
        Prismel::InitGlobalPropertySheet();
        Prismel::InitPassSupportCaps();
    };
    hooks.loadDefaultShader = [] { Shader::GetDefault(); };
    hooks.shaderApplyErrorFallbacks = &Shader::ReleaseQueuedParsedShaders;
    hooks.cleanupShaderSystem = &Shader::CleanupAll;
    hooks.resetGrabPassTextures = &Prismel::ResetGrabPassTextures;
    hooks.materialPropertyFrameRelease = &MaterialPropertyFrameRelease;
}
