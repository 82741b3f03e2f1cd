#pragma once
// Writes containers for the data tools and tests: "MovraRaw" (stored body) or "MovraWeb"
// (LZMA body with its real decoded size), versions 1 to 3, a level table and the directory.
#include <cstdint>
#include <string>
#include <vector>

struct WebStreamWriterFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct WebStreamWriterOptions
{
    bool compressed = true;
    uint32_t streamVersion = 3;
    std::string playerVersion = "2.x.x";
    std::string engineVersion = "2.6.3r1";
    // Files that end each level (1-based, ascending); empty: one level holding every file.
    std::vector<size_t> levelEnds;
    // -1: every level must be ready.
    int readyLevelCount = -1;
    uint32_t lzmaPreset = 6;
};

// The decoded body: directory, then the files at 4-aligned offsets.
std::vector<uint8_t> BuildWebStreamBody(const std::vector<WebStreamWriterFile>& files, uint32_t& directorySize,
                                        std::vector<uint64_t>& fileEnds);
// LZMA in the classic 13-byte header form with the decoded size stored; false on failure.
bool CompressLzmaAlone(const std::vector<uint8_t>& input, uint32_t preset, std::vector<uint8_t>& out);
// The whole container; false (with a reason) when it cannot be written.
bool BuildWebStreamContainer(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options,
                             std::vector<uint8_t>& out, std::string& error);
