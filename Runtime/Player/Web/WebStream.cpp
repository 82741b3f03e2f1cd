/*
 * Turns a container that arrives in pieces into a readable set of files while the download is
 * still running. Feed copies bytes into pooled blocks; one worker thread per stream takes them in
 * order, parses the header and drives a FileStream that decodes or stores the body. The frame's
 * update calls Advance, which compares the decoded size with the header's level marks, reads the
 * directory and publishes levels as ready. The streams' mutex guards the active list, the
 * reference counts and the file stream pointer; where a stream's error mutex is needed too, the
 * streams' mutex is taken first.
 */
#include "Runtime/Player/Web/WebStream.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"

namespace
{
// A crafted container must not make a stream reserve gigabytes: 1 GiB by default.
std::atomic<uint64_t> g_MaxBodySize{uint64_t(1) << 30};

// Created on first use and never deleted, so a stream destroyed late in process exit still finds a
// live mutex. The list, the pool and the dictionary below follow the same pattern.
Mutex& StreamsMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// Callers hold StreamsMutex while they use the list. A stream stands in it from construction until
// LeaveActiveList or engine shut-down takes it out.
std::vector<WebStream*>& ActiveStreams()
{
    static std::vector<WebStream*>* list = new std::vector<WebStream*>();
    return *list;
}

// Spare receive blocks, kept to save an allocation per block. The pool has its own mutex, so
// feeding data does not wait for a frame's update that holds the streams' mutex.
struct BlockPool
{
    Mutex mutex;
    std::vector<uint8_t*> spares;
};

BlockPool& Pool()
{
    static BlockPool* pool = new BlockPool();
    return *pool;
}

// While this is null, CreateFileStream keeps bodies in memory, even for a stream that has a URL.
DiskCacheFileStreamFactory g_DiskCacheFactory = nullptr;

// The most significant byte comes first: 00 00 01 02 gives 258. Built from single bytes, it works
// at an unaligned address.
uint32_t ReadStreamBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// With fewer than 4 bytes left, neither the cursor nor the output changes, so a caller can treat
// false as a field that is not there yet.
bool ReadU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& out)
{
    if (end - cursor < 4)
        return false;
    out = ReadStreamBigEndian32(cursor);
    cursor += 4;
    return true;
}

// The decoder's dictionary of exactly 8 MiB is one block kept for the process.
struct KeptDictionary
{
    Mutex mutex;
    void* block = nullptr;
    bool inUse = false;
    // Engine shut-down met the block in a decoder: it is freed when that decoder lets it go.
    bool freeWhenReleased = false;
};

KeptDictionary& Dictionary()
{
    static KeptDictionary* kept = new KeptDictionary();
    return *kept;
}

// A request of exactly the kept size gets the kept block if no other decoder has it. A second
// decoder running at the same time, or a failed first allocation, falls through to a plain malloc.
void* LzmaAlloc(void*, size_t count, size_t size)
{
    const size_t bytes = count * size;
    if (bytes == kLzmaKeptDictionarySize)
    {
        KeptDictionary& kept = Dictionary();
        MutexLocker lock(kept.mutex);
        if (!kept.inUse)
        {
            if (kept.block == nullptr)
                kept.block = std::malloc(bytes);
            if (kept.block != nullptr)
            {
                kept.inUse = true;
                return kept.block;
            }
        }
    }
    return std::malloc(bytes);
}

void LzmaFree(void*, void* pointer)
{
    if (pointer == nullptr)
        return;
    KeptDictionary& kept = Dictionary();
    {
        MutexLocker lock(kept.mutex);
        // The kept block is recognised by its address, not its size, since a second decoder's
        // dictionary of the same size came from malloc and has to be freed.
        if (pointer == kept.block)
        {
            kept.inUse = false;
            if (!kept.freeWhenReleased)
                return;
            // Forgotten under the lock before it is freed below; otherwise LzmaAlloc could lend
            // out a block that is already gone.
            kept.block = nullptr;
            kept.freeWhenReleased = false;
        }
    }
    std::free(pointer);
}

// Decoders keep a pointer to this table until lzma_end, so it has static lifetime.
const lzma_allocator g_LzmaAllocator = {&LzmaAlloc, &LzmaFree, nullptr};

const char* const kCantParseHeader = "Invalid Movra Web File (Can't parse header).";
const char* const kCantReadDirectory = "Invalid Movra Web File (Can't read Directory).";
} // namespace

uint64_t GetWebStreamMaxBodySize()
{
    return g_MaxBodySize.load();
}

void SetWebStreamMaxBodySize(uint64_t bytes)
{
    g_MaxBodySize.store(bytes);
}

// Chains like zlib's crc32: start with 0 and pass each result into the next call, and the pieces
// give the same value as one call over the whole range.
uint32_t WebStreamCrc32(uint32_t crc, const uint8_t* bytes, size_t length)
{
    while (length > 0)
    {
        // zlib takes a 32-bit length, so a longer range is cut into pieces of 1 GiB; 2.5 GiB takes
        // three rounds.
        const uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

Mutex& GetWebStreamsMutex()
{
    return StreamsMutex();
}

void SetDiskCacheFileStreamFactory(DiskCacheFileStreamFactory factory)
{
    g_DiskCacheFactory = factory;
}

DiskCacheFileStreamFactory GetDiskCacheFileStreamFactory()
{
    return g_DiskCacheFactory;
}

// ---------------------------------------------------------------- header and directory

bool WebStream::ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    if (cursor >= end)
        return false;
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    // Without a terminator the string is either cut off or still arriving. The cursor stays put,
    // and the caller decides which of the two it is.
    if (nul == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    out.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(stop - cursor));
    cursor = stop + 1;
    return true;
}

// Returns 0 for a whole valid header, 1 when more bytes are needed and 2 when the data cannot be a
// valid container. It keeps no state between calls, so the caller passes the bytes from the very
// beginning again each time.
int WebStream::ParseHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header = WebStreamHeader();
    const uint8_t* cursor = begin;
    std::string signature;
    if (begin == nullptr || !ReadCString(cursor, end, signature))
        return 1;
    if (signature != "MovraWeb" && signature != "MovraRaw")
        return 2;
    header.compressed = signature == "MovraWeb";
    if (!ReadU32(cursor, end, header.streamVersion))
        return 1;
    if (!ReadCString(cursor, end, header.playerVersion) || !ReadCString(cursor, end, header.engineVersion))
        return 1;
    if (!ReadU32(cursor, end, header.reserved) || !ReadU32(cursor, end, header.headerSize))
        return 1;
    // Compared in 64 bits against what has arrived. Past this line a short read is no longer a
    // matter of waiting, so the failures below give 2 instead of 1.
    if (header.headerSize > static_cast<uint64_t>(end - begin))
        return 1;
    // From here every field must lie within the header: the whole of it has arrived, and a field
    // past headerSize would be read out of the body.
    const uint8_t* limit = begin + header.headerSize;
    if (cursor > limit)
        return 2;
    uint32_t levelCount = 0;
    if (!ReadU32(cursor, limit, header.readyLevelCount) || !ReadU32(cursor, limit, levelCount))
        return 2;
    if (header.readyLevelCount > levelCount)
        return 2;
    // A count the header cannot hold would size the table from untrusted input.
    if (levelCount > static_cast<uint64_t>(limit - cursor) / 8)
        return 2;
    header.levels.resize(levelCount);
    for (auto& level : header.levels)
    {
        ReadU32(cursor, limit, level.first);
        ReadU32(cursor, limit, level.second);
    }
    if (header.streamVersion >= 2)
    {
        if (!ReadU32(cursor, limit, header.completeFileSize))
            return 2;
        // The body size is completeFileSize - headerSize; a smaller total would wrap it.
        if (header.completeFileSize < header.headerSize)
            return 2;
        if (header.streamVersion > 2 && !ReadU32(cursor, limit, header.directorySize))
            return 2;
    }
    header.complete = true;
    return 0;
}

// The entry borrows the stream's block table instead of copying data, so it is usable only as long
// as the stream's blocks exist.
void FileStream::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    StreamedFile file;
    file.name = name;
    file.start = start;
    file.end = end;
    file.blocks = GetBlocks();
    m_Files.push_back(file);
}

// For the finished body: a directory that cannot be read is a real error here, unlike in
// ReadDirectoryTentatively.
bool FileStream::ReadDirectory(const uint8_t* bytes, size_t length)
{
    const bool ok = ParseDirectory(bytes, length);
    if (!ok)
        m_Error = kCantReadDirectory;
    return ok;
}

// For a body that is still arriving: a directory cut off in the middle sets no error, and the
// earlier file list comes back.
bool FileStream::ReadDirectoryTentatively(const uint8_t* bytes, size_t length)
{
    // Held over both the parse and the restore, so another thread taking this mutex never meets
    // the half-read list. ParseDirectory locks it again on the same thread, which needs a
    // re-entrant mutex.
    MutexLocker lock(m_FileMutex);
    std::vector<StreamedFile> previous = m_Files;
    const bool ok = ParseDirectory(bytes, length);
    if (!ok)
        m_Files = std::move(previous);
    return ok;
}

// Reads a big-endian count, then for each entry a terminated name, an offset and a size. On
// failure the entries read so far stay in the list; the caller deals with them.
bool FileStream::ParseDirectory(const uint8_t* bytes, size_t length)
{
    MutexLocker lock(m_FileMutex);
    m_Files.clear();
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    bool ok = bytes != nullptr && ReadU32(cursor, end, count);
    const uint64_t expected = GetExpectedSize();
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        std::string name;
        uint32_t offset = 0, size = 0;
        if (!WebStream::ReadCString(cursor, end, name) || !ReadU32(cursor, end, offset) || !ReadU32(cursor, end, size))
        {
            ok = false;
            break;
        }
        // An entry must lie inside the decoded body, or reading it would run past the data.
        if (uint64_t(offset) + size > expected)
        {
            ok = false;
            break;
        }
        // AddFile is virtual: the in-memory streams leave out an entry whose bytes have not all
        // arrived, so a successful parse can list fewer files than the count says.
        AddFile(SimplifyPath(name, true), offset, uint64_t(offset) + size);
    }
    return ok;
}

// Runs one checksum through the contents of the files in directory order, 64 KiB at a time. The
// directory's own bytes are not part of it, and changing the order of the entries changes the
// result.
uint32_t FileStream::ComputeFilesCrc(bool (*read)(void*, uint64_t, uint8_t*, size_t), void* context, bool& ok)
{
    std::vector<uint8_t> buffer(65536);
    uint32_t crc = 0;
    ok = true;
    MutexLocker lock(m_FileMutex);
    for (const StreamedFile& file : m_Files)
    {
        for (uint64_t at = file.start; at < file.end && ok;)
        {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), file.end - at));
            ok = read(context, at, buffer.data(), piece);
            crc = WebStreamCrc32(crc, buffer.data(), piece);
            at += piece;
        }
    }
    return crc;
}

namespace
{
bool ReadFromStore(void* context, uint64_t offset, uint8_t* out, size_t size)
{
    static_cast<const MemoryBlockStore*>(context)->Read(offset, out, size);
    return true;
}
} // namespace

void FileStream::CheckCrc()
{
    // 0 means that the caller asked for no check.
    if (m_ExpectedCrc == 0)
        return;
    const MemoryBlockStore* store = nullptr;
    if (auto* compressed = dynamic_cast<CompressedFileStreamMemory*>(this))
        store = &compressed->GetStore();
    else if (auto* stored = dynamic_cast<UncompressedFileStream*>(this))
        store = &stored->GetStore();
    // Just the two in-memory kinds expose a block store to read back; for another kind of stream
    // nothing is compared here.
    if (store == nullptr)
        return;
    bool ok = true;
    const uint32_t crc = ComputeFilesCrc(&ReadFromStore, const_cast<MemoryBlockStore*>(store), ok);
    if (crc != m_ExpectedCrc)
        m_Error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                               m_ExpectedCrc, crc);
}

// ---------------------------------------------------------------- memory blocks

MemoryBlockStore::~MemoryBlockStore()
{
    for (uint8_t* block : m_Blocks)
        std::free(block);
}

// Sizes the block table once and allocates no data. Later calls keep the table, so the pointers
// that AddFile hands out stay valid while more data is written.
bool MemoryBlockStore::Prepare(uint64_t expectedSize)
{
    if (!m_Blocks.empty())
        return true;
    if (expectedSize > GetWebStreamMaxBodySize())
        return false;
    // The extra entry holds the partial last block, and it gives even an empty body an entry 0,
    // which Complete looks at.
    m_Blocks.assign(static_cast<size_t>(expectedSize / kWebStreamDecodedBlockSize + 1), nullptr);
    return true;
}

// Splits the range at block borders: 30 bytes starting 10 before a border put 10 in one block and
// 20 in the next. Blocks are allocated on first touch, so memory grows with the data received.
bool MemoryBlockStore::Write(uint64_t offset, const uint8_t* bytes, size_t length)
{
    while (length > 0)
    {
        const size_t index = static_cast<size_t>(offset / kWebStreamDecodedBlockSize);
        const size_t inside = static_cast<size_t>(offset % kWebStreamDecodedBlockSize);
        if (index >= m_Blocks.size())
            return false;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(std::malloc(kWebStreamDecodedBlockSize));
            if (m_Blocks[index] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n",
                              int(kWebStreamDecodedBlockSize));
                return false;
            }
        }
        const size_t piece = std::min(length, size_t(kWebStreamDecodedBlockSize) - inside);
        std::memcpy(m_Blocks[index] + inside, bytes, piece);
        bytes += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

void MemoryBlockStore::Read(uint64_t offset, uint8_t* out, size_t length) const
{
    while (length > 0)
    {
        const size_t index = static_cast<size_t>(offset / kWebStreamDecodedBlockSize);
        const size_t inside = static_cast<size_t>(offset % kWebStreamDecodedBlockSize);
        const size_t piece = std::min(length, size_t(kWebStreamDecodedBlockSize) - inside);
        // A block that was never written reads as zeros, so the output is always filled to its
        // full length.
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            std::memcpy(out, m_Blocks[index] + inside, piece);
        else
            std::memset(out, 0, piece);
        out += piece;
        offset += piece;
        length -= piece;
    }
}

// ---------------------------------------------------------------- compressed streams

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

// Can be called repeatedly: Complete calls it as soon as decoding is over, and the destructor
// calls it again for streams that ended early.
void CompressedFileStream::FreeDecoder()
{
    if (m_Decoder != nullptr)
    {
        lzma_stream* stream = static_cast<lzma_stream*>(m_Decoder);
        // Returns the dictionary through LzmaFree, which makes the kept block available to the
        // next decoder.
        lzma_end(stream);
        delete stream;
        m_Decoder = nullptr;
    }
    std::free(m_Output);
    m_Output = nullptr;
    m_Ready = false;
}

// The first call has to bring the whole LZMA header, since a shorter piece is an error and not a
// reason to wait. The worker meets this by passing on full blocks until the download has finished.
// After an error, further data is ignored.
void CompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    if (!m_Error.empty())
        return;
    if (!m_Ready)
    {
        if (length < kLzmaHeaderSize)
        {
            m_Error = FormatString("Invalid Movra Web File (LZMA header to short, got %d, needed %d).", int(length),
                                   int(kLzmaHeaderSize));
            return;
        }
        // The size is little-endian, unlike the container's own fields: bytes 00 00 10 00 give
        // 0x100000, 1 MiB.
        const uint64_t expected = uint64_t(bytes[5]) | (uint64_t(bytes[6]) << 8) | (uint64_t(bytes[7]) << 16) |
                                  (uint64_t(bytes[8]) << 24);
        if (expected > GetWebStreamMaxBodySize())
        {
            m_Error = FormatString("Invalid Movra Web File (Body too large, %llu bytes).",
                                   static_cast<unsigned long long>(expected));
            return;
        }
        // Checked before the decoder exists, so an oversized dictionary is refused with a clear
        // message and without an allocation. Bytes 00 00 80 00 give 8 MiB.
        const uint32_t dictionary = uint32_t(bytes[1]) | (uint32_t(bytes[2]) << 8) | (uint32_t(bytes[3]) << 16) |
                                    (uint32_t(bytes[4]) << 24);
        if (dictionary > kLzmaDecoderMemoryLimit)
        {
            m_Error = FormatString("Invalid Movra Web File (LZMA dictionary of %u bytes is above the limit of %u bytes).",
                                   dictionary, unsigned(kLzmaDecoderMemoryLimit));
            return;
        }
        // The decoder reads the classic 13-byte header itself; only the low 32 bits of the
        // stored size count.
        uint8_t header[kLzmaHeaderSize];
        // Copies the property byte, the dictionary size and the low half of the body size, then
        // clears the high half, so that the decoder works with the same size as m_ExpectedSize.
        std::memcpy(header, bytes, 9);
        std::memset(header + 9, 0, 4);
        lzma_stream* stream = new lzma_stream;
        *stream = LZMA_STREAM_INIT;
        stream->allocator = &g_LzmaAllocator;
        lzma_ret ret = lzma_alone_decoder(stream, kLzmaDecoderMemoryLimit);
        if (ret == LZMA_OK)
        {
            uint8_t none = 0;
            stream->next_in = header;
            stream->avail_in = kLzmaHeaderSize;
            stream->next_out = &none;
            stream->avail_out = 1; // the header alone produces nothing, but a zero room consumes nothing either
            ret = lzma_code(stream, LZMA_RUN);
            // Header bytes left over mean the decoder did not take the header as a whole; the body
            // would then start at the wrong place.
            if (ret == LZMA_OK && stream->avail_in != 0)
                ret = LZMA_OPTIONS_ERROR;
        }
        if (ret != LZMA_OK)
        {
            lzma_end(stream);
            delete stream;
            // The limit counts the decoder's own state too: a dictionary just under it fails here.
            if (ret == LZMA_MEMLIMIT_ERROR)
                m_Error = FormatString("Invalid Movra Web File (LZMA dictionary of %u bytes is above the limit of %u "
                                       "bytes).",
                                       dictionary, unsigned(kLzmaDecoderMemoryLimit));
            else
                m_Error = FormatString(
                    "Invalid Movra Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                    int(ret), bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]);
            return;
        }
        // Stored before the output buffer is allocated, so that FreeDecoder also cleans up when
        // that allocation fails.
        m_Decoder = stream;
        m_ExpectedSize = expected;
        m_Output = static_cast<uint8_t*>(std::malloc(kWebStreamDecodeStepSize));
        if (m_Output == nullptr)
        {
            m_Error = "Invalid Movra Web File (Decompression Failure).";
            return;
        }
        m_Ready = true;
        bytes += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
    }
    lzma_stream* stream = static_cast<lzma_stream*>(m_Decoder);
    while (m_Error.empty())
    {
        const uint64_t decoded = m_DecodedCount.load();
        // Room is capped by what the header promised: with 100 bytes expected and 90 decoded, the
        // decoder gets room for 10. Output therefore cannot pass the expected size, and trailing
        // input is ignored once room is 0.
        const size_t room = static_cast<size_t>(std::min<uint64_t>(kWebStreamDecodeStepSize, m_ExpectedSize - decoded));
        if (room == 0)
            break;
        stream->next_in = bytes;
        stream->avail_in = length;
        stream->next_out = m_Output;
        stream->avail_out = room;
        const lzma_ret ret = lzma_code(stream, LZMA_RUN);
        // LZMA_BUF_ERROR with no input left just means that the decoder waits for the next block.
        // With input still there it is a real failure.
        if (ret != LZMA_OK && ret != LZMA_STREAM_END && !(ret == LZMA_BUF_ERROR && length == 0))
        {
            m_Error = "Invalid Movra Web File (Decompression Failure).";
            break;
        }
        const size_t produced = room - stream->avail_out;
        const size_t consumed = length - stream->avail_in;
        bytes += consumed;
        length -= consumed;
        // The decoder has taken the input but needs more before it can give output; its own state
        // carries over to the next call.
        if (produced == 0)
            break;
        Consume(produced);
        if (!m_Error.empty())
            break;
        // Raised after Consume, for two reasons: Consume uses the old count as its write offset,
        // and a thread that reads the new count must find the bytes in place.
        m_DecodedCount.store(decoded + produced);
        if (ret == LZMA_STREAM_END)
            break;
    }
}

void CompressedFileStreamMemory::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    // A file is listed once all its bytes are decoded. With 500 bytes decoded, an entry from 400
    // to 600 stays out until a later directory read.
    if (end <= GetProcessedSize())
        FileStream::AddFile(name, start, end);
}

void CompressedFileStreamMemory::Consume(size_t length)
{
    if (!m_Store.Prepare(m_ExpectedSize) || !m_Store.Write(m_DecodedCount.load(), m_Output, length))
        m_Error = "Invalid Movra Web File (Decompression Failure).";
}

void CompressedFileStreamMemory::Complete()
{
    if (m_Store.IsAllocated() && m_Store.GetBlocks()[0] != nullptr)
    {
        // The directory is read from the first block alone, so it has to fit there; a body shorter
        // than one block limits the length further.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(GetProcessedSize(), kWebStreamDecodedBlockSize));
        ReadDirectory(m_Store.GetBlocks()[0], length);
    }
    // A checksum over a directory that could not be read would replace the real cause with a mismatch.
    if (m_Error.empty())
        CheckCrc();
    // Gives the decoder's memory back now, though the stream and its decoded blocks may live on
    // for a long time.
    FreeDecoder();
}

// ---------------------------------------------------------------- stored streams

void UncompressedFileStream::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    if (end <= GetProcessedSize())
        FileStream::AddFile(name, start, end);
}

void UncompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    // Prepare does its work on the first call and returns at once afterwards, so it can stand in
    // front of every write.
    if (!m_Store.Prepare(m_ExpectedSize))
    {
        m_Error = FormatString("Invalid Movra Web File (Body too large, %llu bytes).",
                               static_cast<unsigned long long>(m_ExpectedSize));
        return;
    }
    const uint64_t before = m_Processed.load();
    const uint64_t after = before + length;
    if (after > m_ExpectedSize)
    {
        // The surplus block is dropped but still counted: 90 stored plus 20 more of 100 expected
        // gives 110, a mismatch of the kind EndOfData reports as a bad length.
        m_Processed.store(after);
        ErrorStringMsg("Processing more than expected, %d < %d", int(after), int(m_ExpectedSize));
        return;
    }
    if (!m_Store.Write(before, bytes, length))
    {
        m_Error = "Invalid Movra Web File (Out of memory).";
        return;
    }
    // Raised after the write, because Advance on another thread reads the blocks up to this count.
    m_Processed.store(after);
}

void UncompressedFileStream::Complete()
{
    if (m_Store.IsAllocated() && m_Store.GetBlocks()[0] != nullptr)
    {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(GetProcessedSize(), kWebStreamDecodedBlockSize));
        ReadDirectory(m_Store.GetBlocks()[0], length);
    }
    // A checksum over a directory that could not be read would replace the real cause with a mismatch.
    if (m_Error.empty())
        CheckCrc();
}

// ---------------------------------------------------------------- web stream

WebStream::WebStream(const std::string& url, int cacheVersion, uint32_t expectedCrc)
    : m_Url(url), m_CacheVersion(cacheVersion), m_ExpectedCrc(expectedCrc)
{
    m_Thread.SetName("MovraWebStream");
    {
        MutexLocker lock(StreamsMutex());
        ActiveStreams().push_back(this);
        m_InActiveList = true;
    }
    // Started last: the worker uses the stream's members from its first step, and a stream has to
    // be listed before its levels can be advanced.
    m_Thread.Run(&WebStream::WorkerEntry, this);
}

WebStream::~WebStream()
{
    m_Quit.store(true);
    // Out of the list first, so that the frame's update never advances a stream being destroyed.
    LeaveActiveList();
    // The worker uses the file stream without a lock, so it has to be gone before the file stream
    // is deleted.
    m_Thread.WaitForExit(true);
    {
        MutexLocker lock(StreamsMutex());
        delete m_FileStream;
        m_FileStream = nullptr;
    }
    MutexLocker lock(m_PendingMutex);
    for (PendingNode& node : m_Pending)
        GiveBackBlock(node.block);
    m_Pending.clear();
}

void WebStream::Retain()
{
    MutexLocker lock(StreamsMutex());
    ++m_RefCount;
}

// The count is settled under the lock but the deletion happens outside it: the destructor waits
// for the worker, and the worker may itself need this mutex to create its file stream.
void WebStream::Release()
{
    bool last = false;
    {
        MutexLocker lock(StreamsMutex());
        last = m_RefCount <= 1;
        --m_RefCount;
    }
    if (last)
        delete this;
}

int WebStream::GetReferenceCount()
{
    MutexLocker lock(StreamsMutex());
    return m_RefCount;
}

std::string WebStream::GetError()
{
    MutexLocker lock(m_ErrorMutex);
    return m_ErrorText;
}

// The text is stored before the flag is raised, so whoever sees the flag also finds a text. A
// later failure replaces an earlier text.
void WebStream::Fail(const std::string& text)
{
    {
        MutexLocker lock(m_ErrorMutex);
        m_ErrorText = text;
    }
    m_Error.store(true);
}

// Limits how far a fast download can run ahead of the decoder: at the limit the caller sleeps
// until the worker gives a block back.
uint8_t* WebStream::TakeBlock()
{
    // Counts first and checks afterwards, so two callers cannot both take the last place; the one
    // over the limit undoes its step and tries again.
    while (m_InFlight.fetch_add(1) + 1 > kWebStreamMaxBlocksInFlight)
    {
        m_InFlight.fetch_sub(1);
        // The worker of a failed stream stops taking blocks, so waiting for it to return one would
        // not end.
        if (m_Error.load())
            return nullptr;
        Thread::Sleep(0.05);
    }
    BlockPool& pool = Pool();
    {
        MutexLocker lock(pool.mutex);
        if (!pool.spares.empty())
        {
            uint8_t* block = pool.spares.back();
            pool.spares.pop_back();
            return block;
        }
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(kWebStreamReceiveBlockSize));
    if (block == nullptr)
        m_InFlight.fetch_sub(1);
    return block;
}

void WebStream::GiveBackBlock(uint8_t* block)
{
    m_InFlight.fetch_sub(1);
    BlockPool& pool = Pool();
    MutexLocker lock(pool.mutex);
    if (pool.spares.size() < kWebStreamMaxSpareBlocks)
        pool.spares.push_back(block);
    else
        std::free(block);
}

// Appends to the last block while it has room, so that many small pieces do not use up the block
// limit. The bytes are copied, and the caller may reuse its buffer. Calls for one stream must not
// overlap, or the order of the bytes is lost.
void WebStream::Feed(const uint8_t* bytes, size_t length, bool downloadFinished)
{
    while (length > 0)
    {
        PendingNode node{0, nullptr};
        {
            MutexLocker lock(m_PendingMutex);
            if (!m_Pending.empty() && m_Pending.back().used < kWebStreamReceiveBlockSize)
            {
                node = m_Pending.back();
                // Taken off the queue while it is being filled, so the worker cannot pick up a
                // block that is still being written.
                m_Pending.pop_back();
            }
        }
        if (node.block == nullptr)
        {
            node.block = TakeBlock();
            if (node.block == nullptr)
                break;
        }
        const size_t piece = std::min(length, size_t(kWebStreamReceiveBlockSize) - node.used);
        std::memcpy(node.block + node.used, bytes, piece);
        node.used += piece;
        bytes += piece;
        length -= piece;
        MutexLocker lock(m_PendingMutex);
        m_Pending.push_back(node);
    }
    if (downloadFinished)
        m_DownloadFinished.store(true);
}

void* WebStream::WorkerEntry(void* self)
{
    static_cast<WebStream*>(self)->WorkerBody();
    return nullptr;
}

// Handles one block per round until the data ends, a block fails or the stream is told to quit. A
// quit skips EndOfData and aborts the file stream, so a cut-off body is not completed.
void WebStream::WorkerBody()
{
    while (!m_Quit.load() && !m_Thread.IsQuitRequested())
    {
        // Read before the queue is looked at. The other way round, the last block and the flag
        // could both arrive in between, and the worker would take the stream for empty and
        // finished.
        const bool finished = m_DownloadFinished.load();
        PendingNode node{0, nullptr};
        bool empty = false;
        {
            MutexLocker lock(m_PendingMutex);
            empty = m_Pending.empty();
            // A partly filled block waits until the download has finished, since Feed may still
            // add to it. Thus each block but the last reaches ProcessBlock full.
            if (!empty && (finished || m_Pending.front().used == kWebStreamReceiveBlockSize))
            {
                node = m_Pending.front();
                m_Pending.erase(m_Pending.begin());
            }
        }
        if (node.block == nullptr)
        {
            if (empty && finished)
            {
                EndOfData();
                return;
            }
            Thread::Sleep(0.05);
            continue;
        }
        const bool ok = ProcessBlock(node.block, node.used);
        GiveBackBlock(node.block);
        if (!ok)
            return;
    }
    if (m_FileStream != nullptr)
        m_FileStream->Abort();
}

FileStream* WebStream::CreateFileStream()
{
    MutexLocker lock(StreamsMutex());
    FileStream* stream = nullptr;
    // The cache needs a URL to store under, so an empty one leads to memory. The factory may also
    // return null, with the same result.
    if (!m_Url.empty() && g_DiskCacheFactory != nullptr)
        stream = g_DiskCacheFactory(m_Header.compressed, m_Url, m_CacheVersion);
    if (stream == nullptr)
    {
        if (m_Header.compressed)
            stream = new CompressedFileStreamMemory();
        else
            stream = new UncompressedFileStream();
    }
    if (auto* stored = dynamic_cast<UncompressedFileStream*>(stream))
        stored->SetExpectedSize(uint64_t(m_Header.completeFileSize) - m_Header.headerSize);
    stream->SetExpectedCrc(m_ExpectedCrc);
    return stream;
}

// Returns true to go on with the next block, also when it has merely collected header bytes, and
// false when the worker has to stop.
bool WebStream::ProcessBlock(const uint8_t* bytes, size_t length)
{
    if (!m_HeaderParsed.load())
    {
        if (!m_HeaderBytes.empty())
        {
            m_HeaderBytes.insert(m_HeaderBytes.end(), bytes, bytes + length);
            bytes = m_HeaderBytes.data();
            length = m_HeaderBytes.size();
        }
        const int parsed = ParseHeader(m_Header, bytes, bytes + length);
        // A header longer than one receive block (a long level table) is gathered from the
        // following blocks, as reading the same container from a file does; the gathered bytes
        // stay within the bound on a body. A download that ends first fails in EndOfData.
        if (parsed == 1 && length >= kWebStreamReceiveBlockSize && length <= GetWebStreamMaxBodySize())
        {
            // Copied on the first round only; on later rounds the new bytes were already appended
            // above and the pointer refers to this vector itself.
            if (m_HeaderBytes.empty())
                m_HeaderBytes.assign(bytes, bytes + length);
            return true;
        }
        if (parsed != 0)
        {
            m_HeaderBytes = std::vector<uint8_t>();
            Fail(kCantParseHeader);
            m_Quit.store(true);
            return false;
        }
        // A stored body needs its size; without it (version 1) nothing bounds the stream.
        if (!m_Header.compressed &&
            (m_Header.streamVersion < 2 || uint64_t(m_Header.completeFileSize) - m_Header.headerSize >
                                               GetWebStreamMaxBodySize()))
        {
            Fail(m_Header.streamVersion < 2 ? std::string("Invalid Movra Web File (Stored body without its size).")
                                            : FormatString("Invalid Movra Web File (Body too large, %llu bytes).",
                                                           static_cast<unsigned long long>(
                                                               uint64_t(m_Header.completeFileSize) -
                                                               m_Header.headerSize)));
            m_Quit.store(true);
            return false;
        }
        m_HeaderParsed.store(true);
        // ParseHeader returned 0, so the whole header lies within these bytes and the rest,
        // possibly nothing, is the start of the body.
        bytes += m_Header.headerSize;
        length -= m_Header.headerSize;
    }
    // Gathered header bytes are released once the body after the header has been handed on.
    struct ReleaseHeaderBytes
    {
        std::vector<uint8_t>& bytes;
        ~ReleaseHeaderBytes()
        {
            if (!bytes.empty())
                bytes = std::vector<uint8_t>();
        }
    } releaseHeaderBytes{m_HeaderBytes};
    bool created = false;
    if (m_FileStream == nullptr)
    {
        FileStream* stream = CreateFileStream();
        // Published under the streams' mutex, because Advance picks up the pointer under it from
        // another thread.
        MutexLocker lock(StreamsMutex());
        m_FileStream = stream;
        created = true;
    }
    // Runs without the streams' mutex, so a slow decoding step does not hold up the frame's
    // update.
    m_FileStream->Feed(bytes, length);
    if (!m_FileStream->GetError().empty())
    {
        bool recovered = false;
        // A retry is possible on this first block only, since the bytes of earlier blocks would
        // already be gone.
        if (created && !m_Url.empty())
        {
            // A disk-cache stream that failed on its first data: go on in memory.
            m_FileStream->Abort();
            {
                MutexLocker lock(StreamsMutex());
                delete m_FileStream;
                m_FileStream = nullptr;
                // With the URL cleared, CreateFileStream passes over the disk cache and builds an
                // in-memory stream.
                m_Url.clear();
            }
            FileStream* stream = CreateFileStream();
            {
                MutexLocker lock(StreamsMutex());
                m_FileStream = stream;
            }
            m_FileStream->Feed(bytes, length);
            recovered = m_FileStream->GetError().empty();
        }
        if (!recovered)
        {
            Fail(m_FileStream->GetError());
            m_FileStream->Abort();
            return false;
        }
    }
    // Counts body bytes as downloaded, before decoding; GetProgressForLevel sets them against a
    // level's first mark.
    m_ReceivedBody.fetch_add(length);
    return true;
}

// Runs on the worker after the last block and decides between a finished and a failed stream.
// m_Finished is raised on each path out.
void WebStream::EndOfData()
{
    FileStream* stream = m_FileStream;
    // A download that ended before its header was whole has no file stream to complete.
    if (stream == nullptr)
    {
        if (!m_Error.load())
            Fail(kCantParseHeader);
        m_Finished.store(true);
        return;
    }
    if (stream->GetProcessedSize() != stream->GetExpectedSize() && !m_Error.load())
    {
        Fail("Bad file length.");
        m_Finished.store(true);
        stream->Abort();
        return;
    }
    stream->Complete();
    if (!stream->GetError().empty())
        Fail(stream->GetError());
    else
    {
        // A level the stream's readiness waits for that needs more than the whole body would never
        // become ready: the owner would wait forever. Later levels only stay unready.
        const size_t awaited = std::min<size_t>(m_Header.readyLevelCount, m_Header.levels.size());
        for (size_t i = 0; i < awaited; ++i)
        {
            // The mark is read as signed, as in AdvanceLevels: 0xFFFFFFFF becomes -1 and counts as
            // reached from the start.
            if (int64_t(int32_t(m_Header.levels[i].second)) > int64_t(stream->GetExpectedSize()))
            {
                Fail("Invalid Movra Web File (Level beyond the end of the data).");
                break;
            }
        }
    }
    // Without levels nothing else would ever mark a complete stream done, and its owner would wait forever.
    if (!m_Error.load() && m_Header.levels.empty())
        m_Done.store(true);
    // Raised last, because IsDone holds back a stream with an expected checksum until this flag,
    // and the outcome must be settled by then.
    m_Finished.store(true);
}

void WebStream::LeaveActiveList()
{
    MutexLocker lock(StreamsMutex());
    // Makes a second call harmless: the destructor calls this even when Advance or engine
    // shut-down has already taken the stream out.
    if (!m_InActiveList)
        return;
    auto& list = ActiveStreams();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_InActiveList = false;
}

bool WebStream::IsActive()
{
    MutexLocker lock(StreamsMutex());
    return m_InActiveList;
}

void WebStream::Advance()
{
    if (m_Error.load())
        return;
    FileStream* stream = nullptr;
    {
        MutexLocker lock(StreamsMutex());
        stream = m_FileStream;
    }
    if (stream == nullptr)
        return;
    // The active list is left after the error lock is released: the main thread's update
    // holds the streams' lock while it advances each stream, so taking the two in the other
    // order here (a loader thread's wait) would deadlock against it.
    if (AdvanceLevels(stream))
        LeaveActiveList();
}

// Moves the count of ready levels forward and returns true once the stream needs no more updates.
// The error mutex keeps the frame's update and a waiting loader thread from advancing the same
// stream at once.
bool WebStream::AdvanceLevels(FileStream* stream)
{
    MutexLocker lock(m_ErrorMutex);
    const int before = m_LevelsReady.load();
    int ready = before;
    const int levelCount = static_cast<int>(m_Header.levels.size());
    const int64_t processed = static_cast<int64_t>(stream->GetProcessedSize());
    // Levels become ready in order: with decoded marks 100, 300 and 900 and 350 bytes processed,
    // two are ready. A level behind an unreached mark waits, even if its own mark is lower.
    while (ready < levelCount && processed >= int64_t(int32_t(m_Header.levels[size_t(ready)].second)))
        ++ready;
    if (levelCount == 0)
        return m_Finished.load();
    if (ready == before)
        return false;
    const int kind = stream->GetKind();
    // These two kinds can be read while data still arrives. Other kinds have to wait for the whole
    // body to finish.
    if (kind == kCompressedFileStreamMemory || kind == kUncompressedFileStream)
    {
        uint8_t** blocks = stream->GetBlocks();
        if (blocks == nullptr || blocks[0] == nullptr)
        {
            // An empty body has no directory to read: nothing more will arrive once finished.
            if (!m_Finished.load())
                return false;
        }
        else if (!ReadDirectoryTentatively(stream, blocks[0], processed))
            return false;
    }
    else if (!m_Finished.load())
        return false;
    // Published after the directory was read, so that whoever sees a level as ready also finds its
    // files listed.
    m_LevelsReady.store(ready);
    // The stream counts as usable from the ready level on, while the return value keeps it in the
    // active list until its last level.
    if (ready >= int(m_Header.readyLevelCount))
        m_Done.store(true);
    return ready == levelCount;
}

bool WebStream::ReadDirectoryTentatively(FileStream* stream, const uint8_t* first, int64_t processed)
{
    const size_t length = static_cast<size_t>(std::min<int64_t>(processed, kWebStreamDecodedBlockSize));
    return stream->ReadDirectoryTentatively(first, length);
}

// For a caller that cannot wait for the next frame: once the worker has ended, a single Advance
// sees the final size.
void WebStream::WaitAndAdvance()
{
    m_Thread.WaitForExit(false);
    Advance();
}

// A failed stream counts as done, so that its owner stops waiting and asks for the error. Without
// a checksum a stream can be done while later levels still download.
bool WebStream::IsDone()
{
    if (m_Error.load())
        return true;
    // The checksum is computed in Complete, after the last byte, so ready levels alone are not
    // enough when one is expected.
    if (m_ExpectedCrc == 0 || m_Finished.load())
        return m_Done.load();
    return false;
}

float WebStream::GetProgressForLevel(int level)
{
    if (level < 0 || level >= int(m_Header.levels.size()))
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsReady.load())
        return 1.0f;
    const uint32_t mark = m_Header.levels[size_t(level)].first;
    if (mark == 0)
        return 1.0f;
    // With a mark of 2000 and 500 body bytes received this gives 0.25. Bytes beyond the mark are
    // clamped to 1.
    const float progress = float(m_ReceivedBody.load()) / float(mark);
    return std::clamp(progress, 0.0f, 1.0f);
}

float WebStream::GetProgress()
{
    // Until this flag is up the worker may still be writing m_Header, so the level table must not
    // be read.
    if (!m_HeaderParsed.load())
        return 0.0f;
    // With no ready level this asks for level -1, which is reported as out of range.
    return GetProgressForLevel(int(m_Header.readyLevelCount) - 1);
}

void UpdateWebStreams()
{
    MutexLocker lock(StreamsMutex());
    // A copy, because Advance can remove its stream from the list during the loop. It also takes
    // the streams' mutex again on this thread, which therefore has to be re-entrant.
    const std::vector<WebStream*> streams = ActiveStreams();
    for (WebStream* stream : streams)
        stream->Advance();
}

// Stops the workers but deletes no stream; that stays with the holders of references. Since the
// streams are marked as out of the list, their destructors do not search for them there.
void ShutdownWebStreams()
{
    // The workers may need the streams mutex to finish a step: wait for them outside it.
    std::vector<WebStream*> streams;
    {
        MutexLocker lock(StreamsMutex());
        streams.swap(ActiveStreams());
        for (WebStream* stream : streams)
            stream->m_InActiveList = false;
    }
    for (WebStream* stream : streams)
    {
        // Waiting for one worker at a time is enough, as each has its quit flag raised before its
        // own wait.
        stream->m_Quit.store(true);
        stream->m_Thread.WaitForExit(true);
    }
    {
        BlockPool& pool = Pool();
        MutexLocker poolLock(pool.mutex);
        for (uint8_t* block : pool.spares)
            std::free(block);
        pool.spares.clear();
    }
    KeptDictionary& kept = Dictionary();
    MutexLocker keptLock(kept.mutex);
    // A stream that still holds its decoder is using the block, so freeing it is left to LzmaFree.
    if (kept.inUse)
        kept.freeWhenReleased = true;
    else
    {
        std::free(kept.block);
        kept.block = nullptr;
    }
}

// True also while a decoder is using the block, since the pointer stays set when it is lent out.
bool IsLzmaDictionaryKept()
{
    KeptDictionary& kept = Dictionary();
    MutexLocker lock(kept.mutex);
    return kept.block != nullptr;
}

size_t GetActiveWebStreamCount()
{
    MutexLocker lock(StreamsMutex());
    return ActiveStreams().size();
}

size_t GetSpareReceiveBlockCount()
{
    BlockPool& pool = Pool();
    MutexLocker lock(pool.mutex);
    return pool.spares.size();
}

namespace
{
void UpdateWebStreamsHook()
{
    UpdateWebStreams();
}
} // namespace

namespace
{
// Engine shut-down stops the workers of the streams still downloading and frees the pooled memory.
void* s_WebStreamCallbacks = RegisterStartupCallbacks(&s_WebStreamCallbacks, nullptr, &ShutdownWebStreams, 0);
} // namespace

// Connects the streams to the engine through a hook, so the caller of the frame's update needs no
// direct dependency on them. Calling it again sets the same pointer.
void RegisterWebStreamModule()
{
    GetEngineModuleHooks().updateWebStreams = &UpdateWebStreamsHook;
}
