#pragma once
// A back buffer of the shell's own for the OpenGL ES 3.0 device when there is no window: a
// framebuffer with a colour and a depth-stencil renderbuffer (optionally multisampled),
// installed through the device's shell entry points. The device must exist and its context
// be current.
namespace offscreen_gles3
{
// Creates and installs the back buffer; false when the framebuffer is incomplete.
bool InstallBackBuffer(int width, int height, int samples);
// Destroys the surfaces and the GL objects of the back buffer (before the device goes).
void RemoveBackBuffer();
unsigned GetFramebufferName();
}
