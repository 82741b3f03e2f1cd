#pragma once
// The process-wide objects of the one Metal device: the system device the back end creates
// its objects on, and the constant-buffer ring of the device drawing now (programs write
// their constants into it).
#include "platform/metal/Metal.h"

class MetalConstantBufferRing;

mtl::Device* GetMetalSystemDevice();
void SetMetalSystemDevice(const mtl::DeviceRef& device);

// The shell's main display: initialises its rendering and gives the screen size in pixels.
// The device asks it first when it is created.
using MetalDisplayRenderingFunction = void (*)(int& width, int& height);
void SetMetalDisplayRenderingFunction(MetalDisplayRenderingFunction function);
MetalDisplayRenderingFunction GetMetalDisplayRenderingFunction();

// Whether the system takes front and back stencil as given (8.1 and later); earlier ones take
// them the other way round while the projection is inverted. Set by the shell at start-up.
void SetMetalStencilFacesAsGiven(bool asGiven);
bool GetMetalStencilFacesAsGiven();

MetalConstantBufferRing* GetMetalConstantRing();
void SetMetalConstantRing(MetalConstantBufferRing* ring);
