#include "Runtime/Camera/RenderingClasses.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Material.h"

void RegisterRenderingClasses()
{
    RegisterMaterialClass();
    RegisterRendererClass();
    RegisterLightClass();
}
