#pragma once
// Converts the first image of a GIF file into a PNG file beside it ("<path>.png"),
// keeping transparency, background, aspect, offset, comments and the GIF-specific data.
// Messages go to the standard error stream.
#include <cstdint>
#include <cstdio>

extern "C"
{
// 0 on success, 1 on any failure (then no output file is left behind).
int gif2png_ConvertFile(const char* path);
}

namespace Gif2Png
{
// Images with more pixels are refused before their buffer is allocated.
inline constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
// Extension data (comments, application blocks) of one file beyond this is refused.
inline constexpr uint64_t kMaxExtensionBytes = 16ull * 1024 * 1024;

int StoredRowOfImageRow(int height, int row);
int ImageRowOfStoredRow(int height, int stored);
// The default colour table of a file without a global table.
void DefaultColorTable(uint8_t table[256][3]);
uint8_t TranslateCommentByte(uint8_t c);
} // namespace Gif2Png
