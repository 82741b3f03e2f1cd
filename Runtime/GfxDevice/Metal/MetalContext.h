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

MetalConstantBufferRing* GetMetalConstantRing();
void SetMetalConstantRing(MetalConstantBufferRing* ring);
