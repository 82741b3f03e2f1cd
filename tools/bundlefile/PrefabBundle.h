#pragma once
// Bundles one prefab: the serialized file that movra-demodata writes for a prefab of its own
// (path 1 left free, the root game object at path 2, its components, children and the assets
// it carries after it) becomes a bundle's main file, its objects copied as they are stored and
// the AssetBundle object added at path 1 naming the root as the main asset. The objects'
// bytes are never decoded, so script components keep their fields whatever their classes;
// only the file's script assets are read, for the bundle's script compatibility records.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/Web/WebStreamWriter.h"

struct PrefabBundleOptions
{
    std::string mainFileName = "CAB-prefab";
    // The key the prefab is found by in the bundle (stored lower-cased, as lookups lower theirs).
    std::string assetName = "prefab";
    // Any object may stand at path 2 (a lone asset such as a sound clip), not only a game object.
    bool anyMainObject = false;
    WebStreamWriterOptions container;
};

// The bundle's main serialized file alone; false with a reason for a file that is no prefab file.
bool BuildPrefabBundleSerializedFile(const std::string& prefabFile, const PrefabBundleOptions& options,
                                     std::vector<uint8_t>& out, std::string& error);
// The packed bundle.
bool BuildPrefabBundle(const std::string& prefabFile, const PrefabBundleOptions& options, std::vector<uint8_t>& out,
                       std::string& error);
