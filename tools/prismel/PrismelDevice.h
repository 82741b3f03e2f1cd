#pragma once
// An OpenGL ES 2.0 or 3.0 device on an off-screen Mesa context, current on this thread, so
// that runtime shaders build their programs as the player would.
#include <string>

namespace prismel_device
{
// version 2 or 3. False with the reason when no context or device could be made.
bool Start(int version, std::string& error);
void Stop();
}
