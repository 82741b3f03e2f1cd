/*
 * Opens a serialized file from disk or from memory blocks, checks its header and metadata, and
 * then reads single objects out of it on request. Both Init functions set up the byte source and
 * the options and end in ReadHeaderAndMetadata, which works out where metadata and object data lie
 * and passes the metadata bytes to ParseMetadata. That fills the object table, kept in ascending
 * path ID order, and the list of external files. The lookups and ReadObject work from this table,
 * so they find objects only after an Init call has filled it. When a file is refused, Init returns
 * false and the reason text is kept.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "base/Logging.h"

const char* const kSerializedFileEngineVersion = "2.6.3r1";

namespace
{
enum
{
    kReaderLabelBaseObject = 40,
    kScriptBehaviourClassId = 114,
};

// The header's integers are big-endian whatever the byte-order byte says, since that byte covers
// only what follows the header. The bytes 00 00 01 02 give 258 on any host.
uint32_t FromBigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Reads the metadata's integers in the file's byte order; every read is checked against
// the bytes that are there, and a failed read leaves the reader failed.
class MetadataReader
{
public:
    MetadataReader(const uint8_t* data, size_t size, bool swap) : m_Data(data), m_Size(size), m_Swap(swap) {}

    bool Failed() const { return m_Failed; }
    size_t Left() const { return m_Size - m_Position; }

    template <class T>
    T Read()
    {
        T value = 0;
        if (m_Failed || Left() < sizeof(T))
        {
            // Failure sticks: later reads return 0 and do not move, so a caller can read a whole
            // record and test Failed() once at its end.
            m_Failed = true;
            return value;
        }
        memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return value;
    }

    // The eight-byte identifier keeps its low 32 bits, wherever the byte order puts them.
    int32_t ReadPathId(bool longIdentifiers)
    {
        if (!longIdentifiers)
            return Read<int32_t>();
        // The swap covers all eight bytes before the mask, so the low half is right in either byte
        // order. 0x100000005 becomes path ID 5; an identifier that differs from its neighbour only
        // in the high half then counts as a duplicate and fails the order check in ParseMetadata.
        const uint64_t wide = Read<uint64_t>();
        return static_cast<int32_t>(static_cast<uint32_t>(wide & 0xFFFFFFFFu));
    }

    // Up to a NUL byte (consumed) or the end of the metadata.
    std::string ReadString()
    {
        if (m_Failed)
            return std::string();
        // An empty metadata block has no bytes (and may have no buffer) to search.
        if (Left() == 0)
            return std::string();
        const uint8_t* start = m_Data + m_Position;
        const void* nul = memchr(start, 0, Left());
        // With "ab", NUL, "c" left, the text is "ab" and the position moves by 3. Without a NUL
        // the rest of the metadata is the text, and the reader does not count that as a failure.
        const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : Left();
        std::string text(reinterpret_cast<const char*>(start), length);
        m_Position += length + (nul ? 1 : 0);
        return text;
    }

    void Fail() { m_Failed = true; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Swap;
    bool m_Failed = false;
};

// A version with a line break is judged only by what follows the first break, which must be
// exactly "1"; the part before it is not compared. So "x\n1" passes and "2.6.3r1\n2" does not.
// Without a break the whole text must equal the expected version.
bool EngineVersionAccepted(const std::string& version)
{
    const size_t lineBreak = version.find('\n');
    if (lineBreak != std::string::npos)
        return version.compare(lineBreak + 1, std::string::npos, "1") == 0;
    return version == kSerializedFileEngineVersion;
}
}

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    delete m_Source;
}

std::string SerializedFile::GetName() const
{
    return m_Source ? m_Source->GetName() : std::string();
}

// The image pointers are borrowed: they are handed to the reader on each object read and never
// deleted here, so the caller must keep the images alive as long as this file. A null array means
// no images.
bool SerializedFile::InitFromFile(const std::string& path, ResourceImage* const images[3], size_t blockSize,
                                  size_t maxCachedBlocks, int options, uint32_t baseOffset)
{
    m_BaseOffset = baseOffset;
    m_Source = new FileCacherRead(path, blockSize, maxCachedBlocks);
    for (int i = 0; i < 3; ++i)
        m_Images[i] = images ? images[i] : nullptr;
    m_Options = options | kTransferReadFromSerializedFile;
    return ReadHeaderAndMetadata();
}

bool SerializedFile::InitFromMemory(uint8_t** blocks, size_t streamLength, uint32_t baseOffset, int options)
{
    m_FromMemory = true;
    m_BaseOffset = baseOffset;
    m_Source = new MemoryCacherReadBlocks(blocks, streamLength, kSerializedFileMemoryBlockSize);
    m_Options = options | kTransferReadFromSerializedFile;
    return ReadHeaderAndMetadata();
}

// Returns false so that a check can record its reason and leave in one statement.
bool SerializedFile::Refuse(const std::string& reason)
{
    m_RefusalReason = reason;
    return false;
}

// Handles two layouts. Version 9 has the metadata right after the 20-byte header and the byte
// order in header byte 16; older versions have the metadata at the end of the file, with the byte
// order as its first byte. Each branch reduces its layout to the same four values, relative to the
// base offset, so the code after them is shared.
bool SerializedFile::ReadHeaderAndMetadata()
{
    m_RefusalReason.clear();
    if (m_Source == nullptr)
        return Refuse("the file cannot be opened");
    // The length is compared with the header size before the subtraction below; for a 10-byte
    // stream, 10 - 20 would wrap to a huge unsigned number and let any base offset through.
    const uint64_t streamLength = m_Source->GetLength();
    // Fewer than 20 bytes past the base offset would leave the header read from uninitialised bytes.
    if (streamLength < kSerializedFileHeaderSize || m_BaseOffset > streamLength - kSerializedFileHeaderSize)
        return Refuse(FormatString("%llu bytes hold no 20-byte header", static_cast<unsigned long long>(streamLength)));

    uint8_t raw[kSerializedFileHeaderSize];
    ReadThroughBlocks(*m_Source, raw, m_BaseOffset, kSerializedFileHeaderSize);
    SerializedFileHeader& header = m_Header;
    header.metadataSize = FromBigEndian32(raw);
    header.fileSize = FromBigEndian32(raw + 4);
    header.version = FromBigEndian32(raw + 8);
    header.dataOffset = FromBigEndian32(raw + 12);

    if (header.metadataSize == 0xFFFFFFFFu)
        return Refuse("the header's metadata size is 0xFFFFFFFF");
    if (header.version == 1 || header.version > kSerializedFileNewLayoutVersion)
        return Refuse(FormatString("format version %u is not one this player reads (0, 2 to 9)", header.version));

    // Sums are taken in 64 bits: a crafted size must not wrap around into range.
    const uint64_t fileEnd = static_cast<uint64_t>(m_BaseOffset) + header.fileSize;
    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint32_t dataOffset = 0;
    uint64_t dataEnd = 0;
    if (header.version == kSerializedFileNewLayoutVersion)
    {
        // The file size counts from the base offset: a file of 1000 bytes embedded at 4096 needs a
        // stream of at least 5096 bytes.
        if (fileEnd > streamLength)
            return Refuse(FormatString("the header's file size %u runs past the end of the data", header.fileSize));
        if (header.dataOffset > header.fileSize)
            return Refuse(FormatString("the data offset %u lies past the file size %u", header.dataOffset,
                                       header.fileSize));
        header.endianness = raw[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = header.metadataSize;
        dataOffset = header.dataOffset;
        dataEnd = header.fileSize;
    }
    else
    {
        // Must come before the subtraction of 1 below, which would turn a size of 0 into
        // 0xFFFFFFFF.
        if (header.metadataSize == 0)
            return Refuse("the header's metadata size is 0");
        if (fileEnd > streamLength)
            return Refuse(FormatString("the header's file size %u runs past the end of the data", header.fileSize));
        if (header.metadataSize > header.fileSize)
            return Refuse(FormatString("the metadata size %u is larger than the file size %u", header.metadataSize,
                                       header.fileSize));
        // With file size 1000 and metadata size 100, the byte-order byte is at 900, the metadata
        // fills the 99 bytes from 901, and object data must end by 900.
        const uint64_t endianPosition = header.fileSize - header.metadataSize;
        ReadThroughBlocks(*m_Source, &header.endianness, m_BaseOffset + endianPosition, 1);
        metadataStart = endianPosition + 1;
        metadataLength = header.metadataSize - 1;
        // Object positions in this layout count from the start of the file, so nothing is added to
        // them.
        dataOffset = 0;
        dataEnd = header.fileSize - header.metadataSize;
        header.dataOffset = 0;
    }
    if (header.endianness > 1)
        return Refuse(FormatString("the byte-order byte is %u (0 or 1 expected)", header.endianness));
    // In the version 9 layout nothing so far has bounded the metadata size, so this has to precede
    // the allocation of the buffer below.
    if (m_BaseOffset + metadataStart + metadataLength > streamLength)
        return Refuse(FormatString("the metadata (%llu bytes) runs past the end of the data",
                                   static_cast<unsigned long long>(metadataLength)));
    m_ByteSwapped = header.endianness == 1;

    std::vector<uint8_t> metadata(static_cast<size_t>(metadataLength));
    if (metadataLength > 0)
        ReadThroughBlocks(*m_Source, metadata.data(), m_BaseOffset + metadataStart, metadata.size());
    if (!ParseMetadata(metadata.data(), metadata.size(), dataOffset, dataEnd))
    {
        ErrorString(FormatString("Failed to read file '%s' because it is corrupted.", GetName().c_str()));
        // ParseMetadata leaves the reason empty when the reader simply ran out of bytes; a more
        // specific reason is kept.
        if (m_RefusalReason.empty())
            m_RefusalReason = "the metadata ends early";
        return false;
    }
    // No read walk here turns the opposite byte order around: such objects would come out in
    // their default state as if read, so the file is refused.
    if (m_ByteSwapped && !m_InspectOnly)
    {
        ErrorString(FormatString("Failed to read file '%s' because its data is stored big-endian; this player "
                                 "reads only little-endian serialized files.",
                                 GetName().c_str()));
        return Refuse("the data is stored big-endian");
    }
    return true;
}

// Fields are read strictly in stored order, and each version test must consume exactly the bytes
// that version has, or every later field shifts. dataOffset is added to each object's start, and
// dataEnd is the limit its data may not pass; both count from the start of the file.
bool SerializedFile::ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint64_t dataEnd)
{
    MetadataReader reader(data, size, m_ByteSwapped);
    const uint32_t version = m_Header.version;
    m_Objects.clear();
    m_TypeTreeCount = 0;
    m_Externals.clear();

    if (version >= 7)
        m_EngineVersion = reader.ReadString();
    if (version >= 8)
    {
        m_TargetPlatform = static_cast<int>(reader.Read<uint32_t>());
        if (reader.Failed())
            return false;
        // This holds in inspect mode too, unlike the engine version and byte-order checks.
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(FormatString(
                "The file can not be loaded because it was created for another build target that is not compatible "
                "with this platform.\nPlease make sure to build asset bundles using the build target platform that "
                "it is used by.\nFile's Build target is: %d\n",
                m_TargetPlatform));
            return Refuse(FormatString("the file was built for target platform %d", m_TargetPlatform));
        }
    }
    const uint32_t typeTreeCount = reader.Read<uint32_t>();
    if (reader.Failed())
        return false;
    m_TypeTreeCount = typeTreeCount;
    // This player carries no type trees and reads none: the count is reported and the
    // parse goes on with the next field.
    if (typeTreeCount != 0 && !m_InspectOnly)
        ErrorString("Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");
    // From version 7 on, a flag says whether path IDs take eight bytes or four, which also sets
    // the entry size used below.
    m_LongIdentifiers = version >= 7 ? reader.Read<uint32_t>() != 0 : false;

    const int32_t objectCount = reader.Read<int32_t>();
    // Besides the path ID an entry has three 4-byte and two 2-byte fields, 16 bytes, so it takes
    // 20 or 24 in all. Dividing the bytes left avoids an overflowing product: 100 bytes left allow
    // at most five short entries. The check also bounds the reserve below.
    const size_t entrySize = (m_LongIdentifiers ? 8 : 4) + 16;
    if (reader.Failed() || objectCount < 0 || static_cast<size_t>(objectCount) > reader.Left() / entrySize)
        return Refuse(FormatString("the object count %d does not fit the metadata", objectCount));
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectEntry entry;
        entry.pathID = reader.ReadPathId(m_LongIdentifiers);
        const uint32_t byteStart = reader.Read<uint32_t>();
        entry.byteSize = reader.Read<uint32_t>();
        entry.typeID = static_cast<int32_t>(reader.Read<uint32_t>());
        entry.classID = reader.Read<uint16_t>();
        entry.destroyed = reader.Read<uint16_t>();
        if (reader.Failed())
            return false;
        // With data offset 4096, byte start 16 and size 100, the object spans 4112 to 4212, and
        // dataEnd must be at least 4212. The INT32_MAX limits keep the size within the int that
        // ReadObject converts it to.
        const uint64_t start = static_cast<uint64_t>(dataOffset) + byteStart;
        if (start > INT32_MAX || entry.byteSize > INT32_MAX || start + entry.byteSize > dataEnd)
            return Refuse(FormatString("the data of object %d (start %llu, size %u) lies outside the object data",
                                       entry.pathID, static_cast<unsigned long long>(start), entry.byteSize));
        // Lookups are binary searches: a table out of order would hide objects.
        if (!m_Objects.empty() && entry.pathID <= m_Objects.back().pathID)
            return Refuse(FormatString("object %d is out of order in the object table", entry.pathID));
        // Stored with the data offset already added, so ReadObject adds only the base offset.
        entry.byteStart = static_cast<uint32_t>(start);
        // Identifier 1012 is folded into 1011 in both fields, so class lookups and object creation
        // only ever see 1011.
        if (entry.typeID == 1012)
            entry.typeID = 1011;
        if (entry.classID == 1012)
            entry.classID = 1011;
        m_Objects.push_back(entry);
    }

    // The engine version matters only when there are objects to read and no type trees are
    // declared. A file without objects passes with any version, as do built-in resources and files
    // opened for inspection.
    if (typeTreeCount == 0 && !m_Objects.empty() && (m_Options & kTransferBuiltinResource) == 0 && !m_InspectOnly &&
        !EngineVersionAccepted(m_EngineVersion))
    {
        ErrorString(FormatString(
            "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
            GetName().c_str(), kSerializedFileEngineVersion, m_EngineVersion.c_str()));
        return Refuse(FormatString("engine version \"%s\" is not accepted", m_EngineVersion.c_str()));
    }

    const int32_t externalCount = reader.Read<int32_t>();
    // This is the least an external can take: 20 bytes for the guid and type from version 5 on, or
    // one byte for the path's NUL before that. With 45 bytes left, a version 5 file may claim at
    // most two, which bounds the resize below.
    const size_t externalMinimum = version >= 5 ? 20 : 1;
    if (reader.Failed() || externalCount < 0 || static_cast<size_t>(externalCount) > reader.Left() / externalMinimum)
        return Refuse(FormatString("the external count %d does not fit the metadata", externalCount));
    m_Externals.resize(static_cast<size_t>(externalCount));
    for (ExternalFileRef& external : m_Externals)
    {
        // Version 6 added this leading string and version 5 the guid and type; in older files
        // those members keep their defaults.
        if (version >= 6)
            external.ignored = reader.ReadString();
        if (version >= 5)
        {
            for (uint32_t& part : external.guid)
                part = reader.Read<uint32_t>();
            external.type = reader.Read<int32_t>();
        }
        external.path = reader.ReadString();
        if (reader.Failed())
            return false;
    }
    // Reading a string at the end of the metadata gives empty text without failing, so this last
    // field may be absent.
    if (version >= 5)
        m_TrailingText = reader.ReadString();
    return !reader.Failed();
}

// Returns destroyed entries as well, so callers that want a live object must test the flag. The
// pointer goes into m_Objects and may dangle once MarkObjectDestroyed inserts an entry.
const SerializedObjectEntry* SerializedFile::FindEntry(int32_t pathID) const
{
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectEntry& entry, int32_t id) { return entry.pathID < id; });
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    return &*it;
}

bool SerializedFile::HasObject(int32_t pathID) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    return entry != nullptr && entry->destroyed == 0;
}

// A destroyed entry still answers with its class; -1 means that the table has no such path ID.
int SerializedFile::ClassIdOfObject(int32_t pathID) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    return entry ? entry->classID : -1;
}

void SerializedFile::ListLoadableObjectIds(std::vector<int32_t>& out) const
{
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.destroyed != 0)
            continue;
        // Classes that are unregistered or have no factory are left out, as ReadObject would have
        // no way to create them.
        const ClassRecord* record = FindClassRecord(entry.classID);
        if (record != nullptr && record->factory != nullptr)
            out.push_back(entry.pathID);
    }
}

// The table is sorted, so its last entry is the highest. Destroyed entries count too, and a table
// holding only negative path IDs gives a negative result.
int32_t SerializedFile::HighestPathId() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

// Returns whether the path ID was already in the table. An unknown one gets an empty entry marked
// destroyed, inserted where the search ended so the order holds: marking 5 in a table of 1, 3, 7
// puts it before 7 and returns false, and marking it again returns true.
bool SerializedFile::MarkObjectDestroyed(int32_t pathID)
{
    m_Dirty = true;
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectEntry& entry, int32_t id) { return entry.pathID < id; });
    if (it != m_Objects.end() && it->pathID == pathID)
    {
        it->destroyed = 1;
        return true;
    }
    m_Objects.insert(it, SerializedObjectEntry{pathID, 0, 0, 0, 0, 1});
    return false;
}

void SerializedFile::AddExternal(const ExternalFileRef& ref)
{
    // Appended at the end, so the positions of externals already listed do not change.
    m_Externals.push_back(ref);
}

// A null object asks for a new one of the entry's class; a non-null one is filled in place. If the
// entry is missing or destroyed, the pointer is left as it came, so a caller that passed null must
// test it afterwards. Creation mode 1 makes the object without registering it and marks the
// transfer as running on the loading thread.
void SerializedFile::ReadObject(int32_t pathID, int32_t instanceID, int creationMode, bool persistent, Object*& object)
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    if (entry == nullptr || entry->destroyed != 0 || m_Source == nullptr || m_InspectOnly)
        return;
    if (object == nullptr)
    {
        object = ProduceObject(entry->classID, instanceID, kReaderLabelBaseObject,
                               creationMode == 1 ? kCreateObjectNoRegistration : kCreateObjectDefault);
        if (object == nullptr)
        {
            ErrorString(FormatString("Could not produce class with ID %d", static_cast<int>(entry->classID)));
            return;
        }
    }
    object->SetIsPersistent(persistent);
    if (m_ByteSwapped)
        return;

    // References are stored in file form, so every read here asks for their conversion to instance
    // identifiers.
    int flags = m_Options | kTransferNeedsInstanceIdRemapping;
    if (creationMode == 1)
        flags |= kTransferLoadingThread;
    BinaryReadTransfer transfer(flags);
    CachedBlockReader& reader = transfer.GetReader();
    // A file embedded at base offset 4096 with an object at 4112 is read from stream position
    // 8208.
    const size_t start = static_cast<size_t>(m_BaseOffset) + entry->byteStart;
    reader.InitRead(*m_Source, start, entry->byteSize);
    reader.SetResourceImages(m_Images);
    object->VirtualRead(transfer);
    // The end position shows how much the class's field walk consumed. If it took 96 bytes of a
    // 100-byte object, the mismatch is reported, but the object is kept with what was read.
    const size_t end = reader.End();
    const int read = static_cast<int>(end - start);
    const int expected = static_cast<int>(entry->byteSize);
    if (read != expected)
    {
        if (entry->classID == kScriptBehaviourClassId)
            ErrorString(FormatString("A script behaviour has a different serialization layout when loading. (Read %d "
                                     "bytes but expected %d bytes)\nDid you #ifdef MOVRA_EDITOR a section of your "
                                     "serialized properties in any of your scripts?",
                                     read, expected));
        else
            ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected "
                                     "%d bytes)",
                                     ClassIdToName(entry->classID), read, expected));
    }
    // The low four hide flags are added to those the object already has, after the read so that
    // loaded values cannot overwrite them.
    if (m_Options & kTransferBuiltinResource)
        object->SetHideFlags(object->GetHideFlags() | 0xF);
}
