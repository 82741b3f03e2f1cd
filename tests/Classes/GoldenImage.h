#pragma once
// Golden-image comparison for frames the player writes: PNG files read and written with
// libpng as 8-bit RGBA, the tolerance rule of the demo's pictures, and a difference image.
#include <cstdint>
#include <string>
#include <vector>

namespace golden
{
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPng(const std::string& path, Image& out, std::string& error);
bool WritePng(const std::string& path, const Image& image, std::string& error);

struct Comparison
{
    bool sameSize = false;
    // Channel values (RGBA) that differ by more than the per-value limit, and their share.
    int64_t valuesOverLimit = 0;
    double shareOverLimit = 0.0;
    // The largest difference of any 16 x 16 tile's mean, over the four channels.
    double worstTileMean = 0.0;
    bool passed = false;
};

// At most 0.5 % of the channel values may differ by more than 8, and no 16 x 16 tile's mean
// (per channel; edge tiles cover what is left) by more than 12.
Comparison Compare(const Image& frame, const Image& golden);
// |frame - golden| per channel, scaled by 4 to be seen; alpha opaque.
Image DifferenceImage(const Image& frame, const Image& golden);
// The rectangle of the image with its top left corner at (x, y) (rows from the top); an empty
// image when the rectangle reaches outside it.
Image Crop(const Image& image, int x, int y, int width, int height);
// The image against the stored picture at goldenPath (with MOVRA_UPDATE_GOLDEN set, the picture
// is written first). False with `message` saying why; an image that differs is kept, with its
// difference, under the picture's file name in keptFolder.
bool MatchesFile(const Image& image, const std::string& goldenPath, const std::string& keptFolder,
                 std::string& message);
// Where the player tests keep pictures that differ: movra-golden-output in the test programs'
// temporary folder (the build's test-tmp/ under CTest).
std::string KeptFolder();
}
