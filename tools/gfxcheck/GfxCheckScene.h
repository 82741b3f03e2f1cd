#pragma once
// The check scene every OpenGL ES device draws the same way: a render texture pass, the
// immediate cube and sphere, a lit textured mesh from a vertex buffer, the render texture on
// a quad and a dynamic batch of quads, all through the device interface. Pictures of two
// devices (or of a device and a client before it) compare pixel by pixel; movra-gfxcheck and
// the OpenGL ES 3.0 and threaded device tests draw it.
#include <cstdint>
#include <functional>
#include <vector>

class GfxDevice;

namespace gfxcheck
{
// Fixed-function lighting with the given ambient colour and one warm white directional light
// shining along (x, y, z), on a white material (colorMaterial as the device takes it): what
// the check pictures are lit by.
void SetWarmDirectionalLight(GfxDevice& device, const float ambient[4], float x, float y, float z,
                             int colorMaterial = 0);

// Draws one frame of the scene into the device's back buffer (size x size) and reads it
// back bottom-up as RGBA; false when the read-back failed.
bool DrawScene(GfxDevice& device, int size, std::vector<unsigned char>& pixels);

// Called after each draw of the scene with its name (none by default): the Metal check reads
// each device's state there.
using DrawObserver = std::function<void(GfxDevice& device, const char* draw)>;
void SetDrawObserver(DrawObserver observer);
}
