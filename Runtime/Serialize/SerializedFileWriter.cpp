/*
 * Turns lists of objects and external references into the bytes of one serialized file, and
 * separately appends raw bytes to side files. Objects are gathered first, either as ready bytes or
 * by running an object's write walk. Write then sorts them, fixes their data positions, builds the
 * metadata from those positions and copies all parts into one buffer. Settings are read during
 * Write and may change until then, except the byte order, which a write walk has already put into
 * its bytes.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"

namespace
{
// The value is taken by copy, so swapping leaves the caller's variable alone. Callers spell out T
// because its size decides how many bytes are stored.
template <class T>
void Put(std::vector<uint8_t>& out, T value, bool bigEndian)
{
    if (bigEndian)
        SwapEndianBytes(value);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutBigEndian32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// Rounds up by integer division, so the alignment need not be a power of two: 21 with 8 gives 28 /
// 8 * 8 = 24. An alignment of 0 returns early instead of dividing by zero.
uint64_t AlignFilePosition(uint64_t value, uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}
}

// The caller may adjust typeID or destroyed through the returned reference, but it points into a
// vector: adding another object can move the storage and leave it dangling.
SerializedFileWriterObject& SerializedFileWriter::AddObject(int64_t pathID, int32_t classID, std::vector<uint8_t> data)
{
    objects.emplace_back();
    SerializedFileWriterObject& entry = objects.back();
    entry.pathID = pathID;
    entry.classID = classID;
    entry.typeID = classID;
    entry.data = std::move(data);
    return entry;
}

// bigEndian must have its final value before this call: the object's bytes are produced here,
// while Write later takes the byte order of the metadata and the endianness flag from the same
// field.
SerializedFileWriterObject& SerializedFileWriter::AddObjectFromWalk(int64_t pathID, Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(bigEndian ? kTransferSwapEndianess : 0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return AddObject(pathID, object.GetClassIdOfInstance(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool SerializedFileWriter::Write(std::vector<uint8_t>& out) const
{
    out.clear();
    const bool newLayout = version == kSerializedFileNewLayoutVersion;
    if (version == 1 || version > kSerializedFileNewLayoutVersion)
    {
        ErrorString(FormatString("Serialized file version %u cannot be written", version));
        return false;
    }
    std::vector<const SerializedFileWriterObject*> sorted;
    for (const SerializedFileWriterObject& object : objects)
        sorted.push_back(&object);
    // The order follows the signed low 32 bits, so 0x100000001 sorts as 1. Entries with equal IDs
    // are all written, in the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SerializedFileWriterObject* a, const SerializedFileWriterObject* b) {
                         return static_cast<int32_t>(a->pathID) < static_cast<int32_t>(b->pathID);
                     });

    // Object positions relative to where object data starts (the data offset, or the file
    // start for the old layout, whose 16 header bytes come first).
    std::vector<uint64_t> starts;
    uint64_t position = newLayout ? 0 : 16;
    for (const SerializedFileWriterObject* object : sorted)
    {
        position = AlignFilePosition(position, objectAlignment);
        starts.push_back(position);
        position += object->data.size();
    }
    const uint64_t dataLength = position;

    // Fields are gated by version, so their order and conditions together define the layout. The
    // metadata is finished before the file is assembled because its length decides where the other
    // parts go.
    std::vector<uint8_t> metadata;
    if (version >= 7)
        PutText(metadata, engineVersion);
    if (version >= 8)
        Put<uint32_t>(metadata, targetPlatform, bigEndian);
    Put<uint32_t>(metadata, typeTreeCount, bigEndian);
    if (version >= 7)
        Put<uint32_t>(metadata, longIdentifiers ? 1 : 0, bigEndian);
    Put<int32_t>(metadata, static_cast<int32_t>(sorted.size()), bigEndian);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const SerializedFileWriterObject& object = *sorted[i];
        // Eight-byte identifiers need the flag stored above, which exists only from version 7 on;
        // older versions fall back to four bytes. A row takes 20 bytes, or 24 with long
        // identifiers.
        if (longIdentifiers && version >= 7)
            Put<int64_t>(metadata, object.pathID, bigEndian);
        else
            Put<int32_t>(metadata, static_cast<int32_t>(object.pathID), bigEndian);
        Put<uint32_t>(metadata, static_cast<uint32_t>(starts[i]), bigEndian);
        Put<uint32_t>(metadata, static_cast<uint32_t>(object.data.size()), bigEndian);
        Put<uint32_t>(metadata, static_cast<uint32_t>(object.typeID), bigEndian);
        Put<uint16_t>(metadata, static_cast<uint16_t>(object.classID), bigEndian);
        Put<uint16_t>(metadata, object.destroyed, bigEndian);
    }
    Put<int32_t>(metadata, static_cast<int32_t>(externals.size()), bigEndian);
    for (const ExternalFileRef& external : externals)
    {
        if (version >= 6)
            PutText(metadata, external.ignored);
        if (version >= 5)
        {
            for (uint32_t part : external.guid)
                Put<uint32_t>(metadata, part, bigEndian);
            Put<int32_t>(metadata, external.type, bigEndian);
        }
        PutText(metadata, external.path);
    }
    if (version >= 5)
        PutText(metadata, trailingText);

    uint32_t header[4];
    uint64_t fileSize = 0;
    if (newLayout)
    {
        // With 50 bytes of metadata, 20 + 50 = 70 rounds up to a data offset of 80, and an object
        // whose stored start is 8 lies at byte 88.
        const uint64_t dataOffset = AlignFilePosition(kSerializedFileHeaderSize + metadata.size(), 16);
        fileSize = dataOffset + dataLength;
        header[0] = static_cast<uint32_t>(metadata.size());
        header[3] = static_cast<uint32_t>(dataOffset);
    }
    else
    {
        // Here the endianness byte and metadata follow the object data. One 5-byte object starts
        // at 16 and ends at 21, so the flag sits at 21 and the metadata begins at 22. The stored
        // metadata size counts the flag byte, unlike in the new layout.
        fileSize = dataLength + 1 + metadata.size();
        header[0] = static_cast<uint32_t>(1 + metadata.size());
        header[3] = 0;
    }
    // The totals are 64-bit, so this catches sizes that the 32-bit casts above have already cut
    // short. Failing here leaves out empty, as it was cleared on entry.
    if (fileSize > UINT32_MAX || (newLayout && header[3] + dataLength > UINT32_MAX))
    {
        ErrorString("Serialized file too large: object data and metadata must stay below 4 GiB");
        return false;
    }
    header[1] = static_cast<uint32_t>(fileSize);
    header[2] = version;

    // Zero filling gives the alignment gaps and the unused header bytes after the endianness flag
    // a fixed content.
    out.assign(static_cast<size_t>(std::max<uint64_t>(fileSize, kSerializedFileHeaderSize)), 0);
    // The four header words are big-endian whatever bigEndian says; that flag governs only the
    // metadata and walked objects.
    for (int i = 0; i < 4; ++i)
        PutBigEndian32(out.data() + 4 * i, header[i]);
    // Stays 0 for the old layout, whose object starts already count from the beginning of the
    // file.
    uint64_t dataBase = 0;
    if (newLayout)
    {
        out[16] = bigEndian ? 1 : 0;
        std::copy(metadata.begin(), metadata.end(), out.begin() + kSerializedFileHeaderSize);
        dataBase = header[3];
    }
    else
    {
        const size_t metadataAt = static_cast<size_t>(dataLength);
        out[metadataAt] = bigEndian ? 1 : 0;
        std::copy(metadata.begin(), metadata.end(), out.begin() + static_cast<std::ptrdiff_t>(metadataAt + 1));
    }
    for (size_t i = 0; i < sorted.size(); ++i)
        std::copy(sorted[i]->data.begin(), sorted[i]->data.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(dataBase + starts[i]));
    return true;
}

// The whole file is built in memory before the path is opened, so a refused layout leaves an
// existing file there untouched.
bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    if (!Write(bytes))
        return false;
    File file;
    if (!file.Open(path, kFileWriteMode) || !file.Write(bytes.data(), bytes.size()))
    {
        ErrorString(FormatString("Could not write serialized file '%s'", path.c_str()));
        return false;
    }
    file.Close();
    return true;
}

// The size before writing is the answer: appending to a 100-byte file returns 100. A missing or
// empty file is opened for writing instead and gives 0. Empty input still opens the file, but
// writes nothing.
int64_t AppendToResourceFile(const std::string& serializedFilePath, const std::string& extension,
                             const std::vector<uint8_t>& bytes)
{
    const std::string path = serializedFilePath + "." + extension;
    const int64_t offset = IsFileAtPath(path) ? GetFileSize(path) : 0;
    File file;
    if (!file.Open(path, offset > 0 ? kFileAppendMode : kFileWriteMode) ||
        (!bytes.empty() && !file.Write(bytes.data(), bytes.size())))
    {
        ErrorString(FormatString("Could not write resource file '%s'", path.c_str()));
        return -1;
    }
    file.Close();
    return offset;
}
