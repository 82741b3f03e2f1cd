#pragma once
// Builds asset bundles for the data tools and tests through the serialization writer: one
// serialized file holding the AssetBundle object, a game object with its transform and a
// named asset, packed as a container. The engine's classes must be set up first.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/Web/WebStreamWriter.h"

struct AssetBundleWriterOptions
{
    std::string mainFileName = "CAB-demo";
    // Files placed after the main one (name checks of the loaders).
    std::vector<WebStreamWriterFile> extraFiles;
    bool includeBundleObject = true;
    uint32_t runtimeCompatibility = 1;
    // (class identifier, hash) records; a hash that differs from the build settings' fails.
    std::vector<std::pair<int32_t, uint32_t>> classHashes;
    // Script records: class name, namespace, assembly, hash.
    struct Script
    {
        std::string className, nameSpace, assemblyName;
        uint32_t hash = 0;
    };
    std::vector<Script> scripts;
    WebStreamWriterOptions container;
};

// The bundle's main serialized file alone.
bool BuildAssetBundleSerializedFile(const AssetBundleWriterOptions& options, std::vector<uint8_t>& out,
                                    std::string& error);
// The packed bundle.
bool BuildAssetBundle(const AssetBundleWriterOptions& options, std::vector<uint8_t>& out, std::string& error);
