#pragma once
// PNG files for images: writing an image (screenshots) and reading one into RGBA pixels
// (launch images, tests). Engine images keep their rows bottom-up, as read back from the
// graphics device; a PNG's rows run top-down, so rows are reversed on the way.
#include <cstdint>
#include <string>
#include <vector>

class ImageReference;

// Writes an image of format 3 (RGB, 8 bits a channel) or 4 (RGBA) as a PNG file. False with
// the reason when the format is another, the image is empty or the file cannot be written.
bool WritePNGFile(const ImageReference& image, const std::string& path, std::string& error);

// Reads a PNG file as RGBA, 8 bits a channel, rows top-down. False with the reason for a
// missing, truncated or damaged file, or one larger than 16384 pixels a side.
bool ReadPNGFile(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error);
