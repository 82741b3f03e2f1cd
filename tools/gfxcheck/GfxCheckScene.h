#pragma once
// The check scene every OpenGL ES device draws the same way: a render texture pass, the
// immediate cube and sphere, a lit textured mesh from a vertex buffer, the render texture on
// a quad and a dynamic batch of quads, all through the device interface. Pictures of two
// devices compare pixel by pixel.
#include <cstdint>
#include <string>
#include <vector>

class GfxDevice;

namespace gfxcheck
{
// Draws one frame of the scene into the device's back buffer (size x size) and reads it
// back bottom-up as RGBA; false when the read-back failed.
bool DrawScene(GfxDevice& device, int size, std::vector<unsigned char>& pixels);
// Writes bottom-up RGBA rows as a PNG file (creating its folder).
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp);
}
