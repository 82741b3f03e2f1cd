#pragma once
// The metadata file: written by the build from the registry of compiled-in classes,
// and loaded and checked at start-up, so data and program agree on every class,
// field offset and method signature. A failure is reported through the log; the
// caller then stops start-up.
#include <string>
#include <vector>

namespace tressel
{
constexpr const char* kMetadataFileName = "TresselMetadata.dat";
constexpr int kMetadataVersion = 1;

// The file's lines as the registry gives them (images and classes sorted by name).
std::vector<std::string> MetadataLines();
bool WriteMetadataFile(const std::string& path);
// True when the file exists and describes exactly the registered classes.
bool LoadMetadataFile(const std::string& path);
} // namespace tressel
