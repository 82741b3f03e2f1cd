#pragma once
// One serialized file opened for reading: its header and metadata validated, the table
// of its objects and the list of the other files they refer to, and the production of
// its objects on request. Also the layout records shared with the file writer.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"

class Object;
class CacheReaderBase;
class ResourceImage;

enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileNewLayoutVersion = 9,
    kSerializedFileTargetPlatform = 9,
    kSerializedFileMemoryBlockSize = 102400,
};

extern const char* const kSerializedFileEngineVersion; // "2.6.3r1"

struct ExternalFileRef
{
    std::string path;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
    std::string ignored; // the text stored before the GUID from version 6 on
};

struct SerializedObjectEntry
{
    int32_t pathID;
    uint32_t byteStart; // absolute within the file: data offset + stored start
    uint32_t byteSize;
    int32_t typeID;
    uint16_t classID;
    uint16_t destroyed;
};

struct SerializedFileHeader
{
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t version = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
};

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // images: the three side images in the order "resG", "res", "resS" (each may be null);
    // they stay owned by the caller.
    bool InitFromFile(const std::string& path, ResourceImage* const images[3], size_t blockSize, size_t maxCachedBlocks,
                      int options, uint32_t baseOffset);
    bool InitFromMemory(uint8_t** blocks, size_t streamLength, uint32_t baseOffset, int options);
    bool ReadHeaderAndMetadata();

    // creationMode 0: main thread (the object enters the instance-ID map); 1: loading thread.
    void ReadObject(int32_t pathID, int32_t instanceID, int creationMode, bool persistent, Object*& object);
    bool HasObject(int32_t pathID) const;
    int ClassIdOfObject(int32_t pathID) const;
    void ListLoadableObjectIds(std::vector<int32_t>& out) const;
    int32_t HighestPathId() const;
    bool MarkObjectDestroyed(int32_t pathID);
    void AddExternal(const ExternalFileRef& ref);
    size_t ExternalCount() const { return m_Externals.size(); }
    const ExternalFileRef& GetExternal(size_t index) const { return m_Externals[index]; }

    // Inspection (tools): a file in the opposite byte order or of another engine version is
    // then parsed, not refused, and its objects are never read.
    void SetInspectOnly(bool inspectOnly) { m_InspectOnly = inspectOnly; }
    const SerializedFileHeader& GetHeader() const { return m_Header; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetTrailingText() const { return m_TrailingText; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasLongIdentifiers() const { return m_LongIdentifiers; }
    bool IsByteSwapped() const { return m_ByteSwapped; }
    bool IsDirty() const { return m_Dirty; }
    int GetOptions() const { return m_Options; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    const std::vector<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    // The type-tree count of the metadata (the trees themselves are never read).
    uint32_t GetTypeTreeCount() const { return m_TypeTreeCount; }
    // Which check refused the file when opening it failed (for tools; the player logs only
    // what the format asks for).
    const std::string& GetRefusalReason() const { return m_RefusalReason; }
    CacheReaderBase* GetSource() const { return m_Source; }
    std::string GetName() const;

    bool IsFromMemory() const { return m_FromMemory; }
    bool IsFromExplicitPath() const { return m_FromExplicitPath; }
    void SetFromExplicitPath(bool value) { m_FromExplicitPath = value; }

private:
    bool ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint64_t dataEnd);
    bool Refuse(const std::string& reason);
    const SerializedObjectEntry* FindEntry(int32_t pathID) const;

    uint32_t m_BaseOffset = 0;
    std::vector<SerializedObjectEntry> m_Objects;
    uint32_t m_TypeTreeCount = 0;
    std::string m_RefusalReason;
    std::deque<ExternalFileRef> m_Externals;
    SerializedFileHeader m_Header;
    std::string m_EngineVersion;
    std::string m_TrailingText;
    bool m_ByteSwapped = false;
    bool m_LongIdentifiers = false;
    bool m_Dirty = false;
    bool m_FromMemory = false;
    bool m_FromExplicitPath = false;
    bool m_InspectOnly = false;
    int m_Options = 0;
    int m_TargetPlatform = -2;
    CacheReaderBase* m_Source = nullptr;
    ResourceImage* m_Images[3] = {nullptr, nullptr, nullptr};
};

