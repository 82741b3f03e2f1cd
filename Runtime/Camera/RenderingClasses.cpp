/*
 * Gathers the separate registration functions of the rendering classes behind a single call, so a
 * caller needs to know neither the classes nor their headers.
 */
#include "Runtime/Camera/RenderingClasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/OcclusionClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Shaders/Material.h"

void RegisterRenderingClasses()
{
    RegisterMaterialClass();
    RegisterRendererClass();
    RegisterLightClass();
    RegisterCameraClass();
    RegisterLODGroupClass();
    RegisterOcclusionClasses();
    RegisterWindZoneClass();
}
