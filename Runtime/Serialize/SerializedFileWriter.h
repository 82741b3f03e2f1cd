#pragma once
// Builds serialized files for the data tools and tests: either header layout, either byte
// order, four- or eight-byte path identifiers, type trees, externals and the resource side
// files, laid out exactly as the file reader expects them.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"

class Object;

struct SerializedFileWriterObject
{
    int64_t pathID = 0; // only the low 32 bits are read back; eight bytes are stored with long identifiers
    int32_t classID = 0;
    int32_t typeID = 0;
    uint16_t destroyed = 0;
    std::vector<uint8_t> data;
};

class SerializedFileWriter
{
public:
    uint32_t version = kSerializedFileNewLayoutVersion; // 9, or 0 and 2 to 8 for the old layout
    bool bigEndian = false;
    bool longIdentifiers = false;
    std::string engineVersion = kSerializedFileEngineVersion;
    uint32_t targetPlatform = kSerializedFileTargetPlatform;
    std::string trailingText;
    // Stored as the metadata's type-tree count; the player reads no trees, so none are written
    // (a count other than 0 makes the reader report that it ignores them).
    uint32_t typeTreeCount = 0;
    std::vector<SerializedFileWriterObject> objects;
    std::vector<ExternalFileRef> externals;
    // Object data starts at a multiple of this (1 packs them).
    uint32_t objectAlignment = 8;

    // The type ID defaults to the class identifier.
    SerializedFileWriterObject& AddObject(int64_t pathID, int32_t classID, std::vector<uint8_t> data);
    // Stores the object's stored layout (its write walk, references as they are: file and path
    // identifiers must be set by the caller's walk).
    SerializedFileWriterObject& AddObjectFromWalk(int64_t pathID, Object& object);

    // Objects are written in ascending path-ID order. False (reported) when the layout cannot
    // hold the data (more than 4 GiB, or an engine version whose objects must be written).
    bool Write(std::vector<uint8_t>& out) const;
    bool WriteToFile(const std::string& path) const;
};

// Appends bytes to a resource side file (path + "." + extension: "resG", "res" or "resS");
// answers the offset they start at inside it, or -1 when the file cannot be written.
int64_t AppendToResourceFile(const std::string& serializedFilePath, const std::string& extension,
                             const std::vector<uint8_t>& bytes);
