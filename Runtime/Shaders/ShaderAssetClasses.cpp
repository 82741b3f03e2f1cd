#include "Runtime/Shaders/ShaderAssetClasses.h"

#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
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
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.initGlobalPropertySheet = &Prismel::InitGlobalPropertySheet;
    hooks.loadDefaultShader = [] { Shader::GetDefault(); };
    hooks.shaderApplyErrorFallbacks = &Shader::ReleaseQueuedParsedShaders;
    hooks.cleanupShaderSystem = &Shader::CleanupAll;
    hooks.resetGrabPassTextures = &Prismel::ResetGrabPassTextures;
}
