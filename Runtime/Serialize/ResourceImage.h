#pragma once
// A side file of a serialized file whose large arrays are addressed in place instead
// of being copied: "resG" and "res" images are loaded whole, "resS" keeps only its path.
#include <cstdint>
#include <string>

class ResourceImage
{
public:
    ResourceImage() = default;
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Loads the file (or only remembers its path); false when it could not be read whole.
    bool Construct(const std::string& path, bool keepPathOnly);

    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::string path;

private:
    uint8_t* m_Owned = nullptr;
};
