#pragma once
// Builds the patcher's update packs (7z archives holding a file list and compressed-file
// records), compressed-file records and version lists.
#include <cstdint>
#include <string>
#include <vector>

namespace PatchPack
{
// The compressed-file record: magic, uncompressed length, zlib stream (or the bytes as they
// are when compressing does not make them smaller, or when compress is false).
std::vector<uint8_t> MakeRecord(const std::vector<uint8_t>& bytes, bool compress = true);
// A list path field for a relative path: each segment in the path alphabet, "/" in front.
std::string EncodeListPath(const std::string& relPath);
std::string Md5Text(const std::vector<uint8_t>& bytes);

struct PackFile
{
    std::string path;           // relative to the resource folder, e.g. "lua/ui/main.lua"
    std::string bytes; // the file's content
};

struct RawEntry
{
    std::string name; // archive entry name as it stands
    std::vector<uint8_t> bytes;
    bool directory = false;
};

struct PackSpec
{
    std::string header;               // first list line, e.g. "# 1.0.0 1.0.1 demo 0"
    std::string folder = "pack";      // the archive's first folder
    std::vector<PackFile> files;      // added or replaced
    std::vector<std::string> removes; // removed paths
    std::vector<std::string> extraListLines;
    std::vector<RawEntry> extraEntries;
    bool withList = true;
    bool signatureMarker = true;
    bool solid = true;
};

std::string PairHeader(const std::string& from, const std::string& to, const std::string& project);
// The file list text of a spec.
std::string BuildList(const PackSpec& spec);
// Writes a 7z archive of raw entries; false with a message in error on failure.
bool Write7z(const std::string& path, const std::vector<RawEntry>& entries, bool solid, std::string* error);
bool WritePack(const std::string& path, const PackSpec& spec, std::string* error);

struct ListedPair
{
    std::string from, to, md5;
    int32_t sizeK;
};
std::string VersionListText(const std::string& latest, const std::string& base, const std::string& project,
                            const std::vector<ListedPair>& pairs, const std::string& previewId = "",
                            int32_t previewSizeK = 0);
} // namespace PatchPack
