#pragma once
// Reading an Alpha8 texture back from an OpenGL ES 3.0 device: alpha textures cannot be
// attached to a framebuffer, so each texel is drawn once into a colour target of the same
// size and read from there.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/TextureUnitBinding.h"

class GfxDevice;

// texels[y * width + x] is texel (x, y) of level 0, row 0 being the first row uploaded.
bool ReadAlpha8Texture(GfxDevice& device, TextureID texture, int width, int height, std::vector<uint8_t>& texels,
                       std::string& error);
