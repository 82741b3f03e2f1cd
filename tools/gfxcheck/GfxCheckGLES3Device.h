#pragma once
// The OpenGL ES 3.0 device every check of movra-gfxcheck draws through: its own context on
// the surfaceless display, made current for the device, and an off-screen back buffer.
class GfxDevice;

namespace gfxcheck
{
// Makes the context and the device and installs them as the current device, without a back
// buffer; prints the reason and answers null when there is no OpenGL ES 3 context.
GfxDevice* StartGLES3Device();
// Undoes StartGLES3Device: removes the back buffer if one is installed, deletes the device,
// and releases and destroys the context.
void StopGLES3Device(GfxDevice* device);
}
