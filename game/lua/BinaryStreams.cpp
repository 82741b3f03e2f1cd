/*
 * Reads and writes typed values as bytes, in a managed byte array or in a locked file.
 * BinaryReader's typed reads pass through Take, which checks the range and advances the position,
 * and BinaryWriter's writes pass through Put, which either grows an array or appends to a
 * FileStream. The byte order is fixed by the two little-endian helpers, so what the writer stores
 * the reader gets back on any host. Failures leave as managed exceptions, and a closed flag on
 * each object guards its reads and writes. Close a FileStream itself when done, because closing
 * the writer over it does not.
 */
#include "game/lua/BinaryStreams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<IOException, tressel::SystemException> s_IOException("Game.dll", "System.IO", "IOException");
tressel::ClassDef<EndOfStreamException, IOException> s_EndOfStream("Game.dll", "System.IO", "EndOfStreamException");
tressel::ClassDef<FileNotFoundException, IOException> s_FileNotFound("Game.dll", "System.IO", "FileNotFoundException");
tressel::ClassDef<FileStream> s_FileStream("Game.dll", "System.IO", "FileStream",
                                           [](tressel::ClassBuilder<FileStream>& c)
                                           {
                                               c.Field("handle", &FileStream::handle, tressel::kFieldPrivate);
                                               c.Field("closed", &FileStream::closed, tressel::kFieldPrivate);
                                           });

using R = BinaryReader;
using W = BinaryWriter;
tressel::ClassDef<BinaryReader> s_BinaryReader(
    "Game.dll", "System.IO", "BinaryReader",
    [](tressel::ClassBuilder<BinaryReader>& c)
    {
        c.Field("buffer", &R::buffer, tressel::kFieldPrivate);
        c.Field("start", &R::start, tressel::kFieldPrivate);
        c.Field("length", &R::length, tressel::kFieldPrivate);
        c.Field("position", &R::position, tressel::kFieldPrivate);
        c.Field("closed", &R::closed, tressel::kFieldPrivate);
        c.Method<&R::ReadBoolean>("ReadBoolean");
        c.Method<&R::ReadByte>("ReadByte");
        c.Method<&R::ReadInt16>("ReadInt16");
        c.Method<&R::ReadInt32>("ReadInt32");
        c.Method<&R::ReadInt64>("ReadInt64");
        c.Method<&R::ReadSingle>("ReadSingle");
        c.Method<&R::ReadDouble>("ReadDouble");
        c.Method<&R::ReadString>("ReadString");
        c.Method<&R::Close>("Close");
    });
tressel::ClassDef<BinaryWriter> s_BinaryWriter(
    "Game.dll", "System.IO", "BinaryWriter",
    [](tressel::ClassBuilder<BinaryWriter>& c)
    {
        c.Field("buffer", &W::buffer, tressel::kFieldPrivate);
        c.Field("length", &W::length, tressel::kFieldPrivate);
        c.Field("position", &W::position, tressel::kFieldPrivate);
        c.Field("closed", &W::closed, tressel::kFieldPrivate);
        c.Field("stream", &W::stream, tressel::kFieldPrivate);
        c.Method<&W::ToArray>("ToArray");
        c.Method<&W::Close>("Close");
    });

[[noreturn]] void RaiseEndOfStream()
{
    tressel::RaiseExceptionOfClass(tressel::ClassOf<EndOfStreamException>(),
                                   "Unable to read beyond the end of the stream.");
}

void CheckOpen(bool closed)
{
    if (closed)
        tressel::RaiseException("System", "ObjectDisposedException", "Cannot access a closed stream.");
}

// Builds the value through an unsigned integer of the same size, so neither the host's byte order
// nor the alignment of p matters. For an int16_t the bytes 2C 01 give 0x2C | 0x01 << 8 = 300.
template <class T>
T LoadLittleEndian(const uint8_t* p)
{
    using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
                                                      std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
    U bits = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        bits |= static_cast<U>(static_cast<U>(p[k]) << (8 * k));
    // Copying the bit pattern gives floats without a numeric conversion and lets negative integers
    // keep their two's complement form.
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// The inverse of LoadLittleEndian: the lowest byte goes first, so an int16_t of 300 is stored as
// 2C 01. out must have room for sizeof(T) bytes.
template <class T>
void StoreLittleEndian(T value, uint8_t* out)
{
    using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
                                                      std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
    U bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t k = 0; k < sizeof(T); ++k)
        out[k] = static_cast<uint8_t>(bits >> (8 * k));
}
[[noreturn]] void RaiseIO(const std::string& message)
{
    tressel::RaiseExceptionOfClass(tressel::ClassOf<IOException>(), message.c_str());
}

// The open check has to come before the cast, because Close sets handle to 0 and the stdio calls
// of the callers need a real FILE*.
FILE* FileOf(FileStream* stream)
{
    CheckOpen(stream->closed);
    return reinterpret_cast<FILE*>(stream->handle);
}

FileStream* OpenFile(const std::string& path, bool create)
{
    // Opened without O_TRUNC: the contents must stay until the lock below is held, or a create
    // that is then refused would already have emptied a file in use elsewhere.
    int fd = create ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // Copied at once, as building the message can change errno.
        int error = errno;
        if (!create && error == ENOENT)
            tressel::RaiseExceptionOfClass(tressel::ClassOf<FileNotFoundException>(),
                                           ("Could not find file \"" + path + "\"").c_str());
        RaiseIO("Could not open \"" + path + "\": " + std::strerror(error));
    }
    // No sharing: another open of the file fails while this one holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        RaiseIO("The file \"" + path + "\" is in use");
    }
    if (create && ::ftruncate(fd, 0) != 0)
    {
        // Saved before close, which may set errno itself.
        int error = errno;
        ::close(fd);
        RaiseIO("Could not truncate \"" + path + "\": " + std::strerror(error));
    }
    // Once this succeeds the FILE* owns fd, so fclose also closes the descriptor and gives up the
    // lock. Until then each failure path has to close fd itself.
    FILE* file = ::fdopen(fd, create ? "wb" : "rb");
    if (file == nullptr)
    {
        ::close(fd);
        RaiseIO("Could not open \"" + path + "\"");
    }
    // closed is not assigned, so this relies on NewObject returning zeroed fields, as the reader
    // and writer factories below do too.
    auto* stream = static_cast<FileStream*>(tressel::NewObject(tressel::ClassOf<FileStream>()));
    stream->handle = reinterpret_cast<intptr_t>(file);
    return stream;
}
} // namespace

FileStream* FileStream::Create(const std::string& path) { return OpenFile(path, true); }
FileStream* FileStream::OpenRead(const std::string& path) { return OpenFile(path, false); }

// A count of zero or less writes nothing, though a closed stream still raises. fwrite may only
// fill the buffer, so an error such as a full disk can first appear at Flush or Close.
void FileStream::Write(const void* data, int32_t n)
{
    FILE* file = FileOf(this);
    if (n > 0 && std::fwrite(data, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n))
        RaiseIO(std::string("Write failed: ") + std::strerror(errno));
}

LuaByteArray* FileStream::ReadAll()
{
    FILE* file = FileOf(this);
    std::string bytes;
    char chunk[65536];
    // Makes repeated calls return the same whole file. It also clears the stream's error flag, so
    // the ferror test after the loop reports only this read.
    std::rewind(file);
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        // Array lengths are int32_t; testing before the append keeps the later cast of the size
        // exact.
        if (bytes.size() + n > static_cast<size_t>(INT32_MAX))
            RaiseIO("The file is too large");
        bytes.append(chunk, n);
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (std::ferror(file))
        RaiseIO("Read failed");
    return NewLuaByteArray(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Hands the buffered bytes to the system; it does not wait for them to reach the disk.
void FileStream::Flush()
{
    if (std::fflush(FileOf(this)) != 0)
        RaiseIO(std::string("Flush failed: ") + std::strerror(errno));
}

void FileStream::Close()
{
    if (closed)
        return;
    // The state is cleared before fclose because fclose gives up the FILE* even when it fails. If
    // the error below is raised, a second Close then returns quietly instead of closing the same
    // FILE* twice.
    closed = true;
    FILE* file = reinterpret_cast<FILE*>(handle);
    handle = 0;
    if (file != nullptr && std::fclose(file) != 0)
        RaiseIO(std::string("Close failed: ") + std::strerror(errno));
}

int64_t FileStream::get_Length()
{
    FILE* file = FileOf(this);
    // fstat knows only the bytes already handed to the system, so without the flush the length
    // would miss writes still in the buffer.
    std::fflush(file);
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0)
        RaiseIO("The length cannot be read");
    return static_cast<int64_t>(info.st_size);
}

BinaryReader* BinaryReader::New(LuaByteArray* bytes)
{
    tressel::CheckNotNull(bytes);
    return New(bytes, 0, static_cast<int32_t>(tressel::ArrayLength(bytes)));
}

// The reader keeps the array itself, not a copy, so later changes to its bytes show up in reads.
// Positions count from index: with index 4, position 0 is the array's fifth byte.
BinaryReader* BinaryReader::New(LuaByteArray* bytes, int32_t index, int32_t count)
{
    tressel::CheckNotNull(bytes);
    int64_t size = tressel::ArrayLength(bytes);
    // The sum is taken in 64 bits; index 2147483647 with count 1 would overflow an int32_t.
    if (index < 0 || count < 0 || index + static_cast<int64_t>(count) > size)
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "The range is outside the array.");
    auto* reader = static_cast<BinaryReader*>(tressel::NewObject(tressel::ClassOf<BinaryReader>()));
    reader->buffer = bytes;
    reader->start = index;
    reader->length = count;
    return reader;
}

BinaryReader* BinaryReader::FromData(const void* data, int32_t size) { return New(NewLuaByteArray(data, size)); }

// Returns a pointer into the array and steps past n bytes. n must not be negative, which is why
// ReadString and ReadBytes test their counts first.
const uint8_t* BinaryReader::Take(int32_t n)
{
    CheckOpen(closed);
    // As position stays within 0..length, the subtraction cannot overflow, whereas position + n
    // could.
    if (n > length - position)
    {
        // A failed read uses up the rest: with length 10 and position 8, Take(4) leaves position
        // at 10, so the next typed read raises too.
        position = length;
        RaiseEndOfStream();
    }
    const uint8_t* p = buffer->Items() + start + position;
    position += n;
    return p;
}

// Any nonzero byte counts as true, not just the 1 that WriteBoolean stores.
bool BinaryReader::ReadBoolean() { return *Take(1) != 0; }
uint8_t BinaryReader::ReadByte() { return *Take(1); }
int8_t BinaryReader::ReadSByte() { return static_cast<int8_t>(*Take(1)); }
int16_t BinaryReader::ReadInt16() { return LoadLittleEndian<int16_t>(Take(2)); }
uint16_t BinaryReader::ReadUInt16() { return LoadLittleEndian<uint16_t>(Take(2)); }
int32_t BinaryReader::ReadInt32() { return LoadLittleEndian<int32_t>(Take(4)); }
uint32_t BinaryReader::ReadUInt32() { return LoadLittleEndian<uint32_t>(Take(4)); }
int64_t BinaryReader::ReadInt64() { return LoadLittleEndian<int64_t>(Take(8)); }
uint64_t BinaryReader::ReadUInt64() { return LoadLittleEndian<uint64_t>(Take(8)); }
float BinaryReader::ReadSingle() { return LoadLittleEndian<float>(Take(4)); }
double BinaryReader::ReadDouble() { return LoadLittleEndian<double>(Take(8)); }

// Each byte holds seven bits, lowest group first, and its top bit says that another follows: AC 02
// gives 0x2C | 2 << 7 = 300. The shifts 0, 7, 14, 21 and 28 allow five bytes; if the fifth still
// has its top bit set, the number is refused.
int32_t BinaryReader::Read7BitEncodedInt()
{
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7)
    {
        uint8_t b = ReadByte();
        value |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return static_cast<int32_t>(value);
    }
    tressel::RaiseException("System", "FormatException", "Too many bytes in what should have been a 7 bit encoded Int32.");
}

tressel::String* BinaryReader::ReadString()
{
    int32_t count = Read7BitEncodedInt();
    // Five bytes can decode to a negative number, which would pass the range test in Take and move
    // the position backwards.
    if (count < 0)
        tressel::RaiseException("System", "FormatException", "Invalid string length %d.", count);
    const uint8_t* p = Take(count);
    return tressel::NewStringWithLength(reinterpret_cast<const char*>(p), static_cast<size_t>(count));
}

LuaByteArray* BinaryReader::ReadBytes(int32_t count)
{
    CheckOpen(closed);
    if (count < 0)
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "Count must not be negative.");
    // Cut to what is left, so Take cannot run past the end; with 3 bytes left a count of 10
    // returns 3, and at the end the array is empty.
    int32_t n = count < length - position ? count : length - position;
    return NewLuaByteArray(Take(n), n);
}

int32_t BinaryReader::get_Position()
{
    CheckOpen(closed);
    return position;
}

void BinaryReader::set_Position(int32_t value)
{
    CheckOpen(closed);
    // A position equal to length is allowed and means the end.
    if (value < 0 || value > length)
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "The position is outside the stream.");
    position = value;
}

int32_t BinaryReader::get_Length()
{
    CheckOpen(closed);
    return length;
}

BinaryWriter* BinaryWriter::New()
{
    auto* writer = static_cast<BinaryWriter*>(tressel::NewObject(tressel::ClassOf<BinaryWriter>()));
    // Starts without room; Put allocates on the first write that needs it.
    writer->buffer = NewLuaByteArray(nullptr, 0);
    return writer;
}

// The writer only refers to the file. Its own Close just sets a flag, so the FileStream must still
// be closed to write out buffered bytes and release the lock.
BinaryWriter* BinaryWriter::Over(FileStream* file)
{
    tressel::CheckNotNull(file);
    BinaryWriter* writer = New();
    writer->stream = file;
    return writer;
}

void BinaryWriter::Flush()
{
    CheckOpen(closed);
    if (stream != nullptr)
        stream->Flush();
}

void BinaryWriter::Put(const void* data, int32_t n)
{
    CheckOpen(closed);
    if (stream != nullptr)
    {
        stream->Write(data, n);
        // Over a file these count the bytes put through this writer, not the size of the file.
        position += n;
        length = position;
        return;
    }
    // Computed in 64 bits so that passing the int32_t limit is noticed rather than wrapping round.
    int64_t end = static_cast<int64_t>(position) + n;
    if (end > INT32_MAX)
        tressel::RaiseOutOfMemory();
    int32_t capacity = static_cast<int32_t>(tressel::ArrayLength(buffer));
    if (end > capacity)
    {
        // Doubling keeps the number of copies low over many small writes. With capacity 16 and end
        // 40, grown goes from 32 to 64.
        int64_t grown = capacity < 16 ? 16 : static_cast<int64_t>(capacity) * 2;
        while (grown < end)
            grown *= 2;
        // The last doubling can pass the limit although end does not; the cut value still holds
        // end.
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        LuaByteArray* bigger = NewLuaByteArray(nullptr, static_cast<int32_t>(grown));
        // Only the first length bytes were written; the rest of the old array is spare room.
        std::memcpy(bigger->Items(), buffer->Items(), static_cast<size_t>(length));
        buffer = bigger;
    }
    if (n > 0)
        std::memcpy(buffer->Items() + position, data, static_cast<size_t>(n));
    position = static_cast<int32_t>(end);
    // After a step back the write replaces bytes, and length grows only past the old end: 4 bytes
    // at position 2 of 10 leave position 6 and length 10.
    if (position > length)
        length = position;
}

void BinaryWriter::WriteBoolean(bool v)
{
    uint8_t b = v ? 1 : 0;
    Put(&b, 1);
}
void BinaryWriter::WriteByte(uint8_t v) { Put(&v, 1); }
void BinaryWriter::WriteSByte(int8_t v) { Put(&v, 1); }

// The number of bytes written follows from the parameter type T, so changing a type in this list
// changes the stored format and must be matched in the reader.
#define MOVRA_WRITE_LE(Name, T)      \
    void BinaryWriter::Name(T v)     \
    {                                \
        uint8_t bytes[sizeof(T)];    \
        StoreLittleEndian(v, bytes); \
        Put(bytes, sizeof(T));       \
    }
MOVRA_WRITE_LE(WriteInt16, int16_t)
MOVRA_WRITE_LE(WriteUInt16, uint16_t)
MOVRA_WRITE_LE(WriteInt32, int32_t)
MOVRA_WRITE_LE(WriteUInt32, uint32_t)
MOVRA_WRITE_LE(WriteInt64, int64_t)
MOVRA_WRITE_LE(WriteUInt64, uint64_t)
MOVRA_WRITE_LE(WriteSingle, float)
MOVRA_WRITE_LE(WriteDouble, double)
#undef MOVRA_WRITE_LE

void BinaryWriter::Write7BitEncodedInt(int32_t value)
{
    // Shifting an unsigned value brings in zeros, so a negative number ends after five bytes: -1
    // becomes FF FF FF FF 0F.
    uint32_t v = static_cast<uint32_t>(value);
    while (v >= 0x80)
    {
        // The cast keeps the low eight bits, seven of value plus the marker: 300 writes AC, then
        // 300 >> 7 = 2 writes 02.
        WriteByte(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    WriteByte(static_cast<uint8_t>(v));
}

void BinaryWriter::WriteString(tressel::String* text)
{
    if (text == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: value");
    std::string utf8 = tressel::StringToUtf8(text);
    // The prefix counts UTF-8 bytes, not characters: a single U+00E9 is written as 02 C3 A9.
    Write7BitEncodedInt(static_cast<int32_t>(utf8.size()));
    Put(utf8.data(), static_cast<int32_t>(utf8.size()));
}

// Writes no length in front, so whoever reads the bytes back with ReadBytes must know the count.
void BinaryWriter::WriteBytes(LuaByteArray* bytes)
{
    tressel::CheckNotNull(bytes);
    Put(bytes->Items(), static_cast<int32_t>(tressel::ArrayLength(bytes)));
}

int32_t BinaryWriter::get_Position()
{
    CheckOpen(closed);
    return position;
}

void BinaryWriter::set_Position(int32_t value)
{
    CheckOpen(closed);
    if (stream != nullptr)
        tressel::RaiseException("System", "NotSupportedException", "A writer over a file only appends.");
    // Staying within length means a write can never leave a gap of unwritten bytes.
    if (value < 0 || value > length)
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "The position is outside the stream.");
    position = value;
}

int32_t BinaryWriter::get_Length()
{
    CheckOpen(closed);
    return length;
}

// Copies the first length bytes, without the spare capacity and wherever position stands. There is
// no open check, so the bytes can still be fetched after Close.
LuaByteArray* BinaryWriter::ToArray()
{
    if (stream != nullptr)
        tressel::RaiseException("System", "NotSupportedException", "A writer over a file has no array.");
    return NewLuaByteArray(buffer->Items(), length);
}
} // namespace Game
