#pragma once
// The shell's side of the OpenGL ES 2.0 device without a window: an EGL context on Mesa,
// make-current and release, presentation (nothing to show off-screen), the recreation
// report, and a back buffer of its own (a framebuffer with colour and depth-stencil
// renderbuffers) handed to the device through the device's shell entry points.
#include <string>

namespace offscreen_shell
{
// Opens the display, makes an OpenGL ES 2.0 context current and installs the shell services.
bool Start(int width, int height, std::string& error);
// After the device exists: creates the back buffer and installs it in the device.
bool InstallBackBuffer();
// Reports a context recreation on the next query (simulates a lost context).
void SimulateContextRecreation();
int PresentCount();
// Frees the back buffer and the context.
void Stop();
}
