/*
 * Keeps the back end's shared objects and settings in file-level variables; the ring is a bare
 * pointer that this code does not free, so its owner must clear it here before destroying it.
 */
#include "Runtime/GfxDevice/Metal/MetalContext.h"

namespace
{
mtl::DeviceRef g_Device;
MetalConstantBufferRing* g_Ring = nullptr;
MetalDisplayRenderingFunction g_DisplayRendering = nullptr;
bool g_StencilFacesAsGiven = true;
} // namespace

mtl::Device* GetMetalSystemDevice() { return g_Device.get(); }
void SetMetalSystemDevice(const mtl::DeviceRef& device) { g_Device = device; }

void SetMetalDisplayRenderingFunction(MetalDisplayRenderingFunction function) { g_DisplayRendering = function; }
MetalDisplayRenderingFunction GetMetalDisplayRenderingFunction() { return g_DisplayRendering; }

void SetMetalStencilFacesAsGiven(bool asGiven) { g_StencilFacesAsGiven = asGiven; }
bool GetMetalStencilFacesAsGiven() { return g_StencilFacesAsGiven; }

MetalConstantBufferRing* GetMetalConstantRing() { return g_Ring; }
void SetMetalConstantRing(MetalConstantBufferRing* ring) { g_Ring = ring; }
