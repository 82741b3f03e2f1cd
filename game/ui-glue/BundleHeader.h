#pragma once
// BundleHeader: the record at the start of every bundle file: version, kind, flags, the
// dependency pairs and (version 2 on) the renderer binding records, whose material entries
// store their shader index from version 3 on (-1 when read from older files). Little-endian
// integers and strings with a 7-bit encoded byte length followed by UTF-8 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
struct BundleHeader
{
    enum Flags : int32_t
    {
        kIdleManaged = 2,
        kDiskCache = 4,
        kPinMainAsset = 8,
    };
    static constexpr int32_t kMaterialKind = 1;
    // Write always produces this version.
    static constexpr int32_t kWriteVersion = 3;

    struct TextureBinding
    {
        std::string property;
        int16_t dependencyIndex = 0;
    };
    struct MaterialEntry
    {
        int16_t materialIndex = 0;
        int16_t shaderIndex = -1; // negative: none
        std::vector<TextureBinding> textures;
    };
    struct RendererEntry
    {
        int16_t rendererIndex = 0;
        std::vector<MaterialEntry> materials;
    };
    struct BindingRecord
    {
        std::vector<int16_t> path; // child indices from the prefab's root
        std::vector<RendererEntry> renderers;
    };
    struct Dependency
    {
        std::string property;
        std::string bundle;
    };

    int32_t version = 0;
    int32_t kind = 0;
    int32_t flags = 0;
    std::vector<Dependency> dependencies;
    std::vector<BindingRecord> bindings;

    bool HasFlag(int32_t flag) const { return (flags & flag) != 0; }
    bool IsMaterial() const { return kind == kMaterialKind; }
    // Binding records mark a prefab bundle.
    bool IsPrefab() const { return !bindings.empty(); }

    // Reads the record from the start of the bytes. Counts and string lengths are checked
    // against the bytes left before anything is allocated; a damaged record gives false and
    // an error text, and leaves *this empty. `consumed` receives the record's length.
    bool Read(const uint8_t* data, size_t length, size_t& consumed, std::string& error);
    // The record's bytes in version kWriteVersion, whatever `version` holds (the bundle
    // tools' writer and tests).
    std::vector<uint8_t> Write() const;
};
} // namespace Game
