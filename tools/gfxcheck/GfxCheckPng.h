#pragma once
// The PNG writer of movra-gfxcheck's pictures.
#include <string>
#include <vector>

namespace gfxcheck
{
// Writes bottom-up RGBA rows as a PNG file (creating its folder).
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp);
}
