#pragma once
// A received container ("MovraWeb" with an LZMA body, "MovraRaw" stored): the header and
// directory readers, the web stream that takes the bytes as they arrive and decodes the
// body on a worker thread of its own, and the file streams that keep the decoded body.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Thread.h"

struct WebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string playerVersion;
    std::string engineVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    uint32_t directorySize = 0;
    uint32_t readyLevelCount = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels; // (receivedMark, decodedMark)
    bool compressed = false;
    bool complete = false;
};

enum
{
    kWebStreamReceiveBlockSize = 131072,
    kWebStreamMaxBlocksInFlight = 9,
    kWebStreamMaxSpareBlocks = 4,
    kWebStreamDecodedBlockSize = 102400,
    kWebStreamDecodeStepSize = 262144,
    kLzmaHeaderSize = 13,
    kLzmaKeptDictionarySize = 8388608,
    // The decoder's memory limit: four times the writer's 8 MiB dictionary. A header asking
    // for more fails the stream instead of allocating what it declares.
    kLzmaDecoderMemoryLimit = 33554432,
};

enum FileStreamKind
{
    kCompressedFileStreamMemory = 0,
    kCompressedFileStreamDiskCache = 1,
    kUncompressedFileStream = 2,
    kUncompressedFileStreamDiskCache = 3,
};

// One contained file: the half-open range [start, end) of the decoded body.
struct StreamedFile
{
    std::string name;
    uint64_t start = 0;
    uint64_t end = 0;
    uint8_t** blocks = nullptr; // null for the disk-cache kinds
};

// The largest decoded body a stream accepts, and the largest expected download; both are
// checked before anything is allocated for them.
uint64_t GetWebStreamMaxBodySize();
void SetWebStreamMaxBodySize(uint64_t bytes);

// CRC-32 (reflected 0xEDB88320) continued over more bytes; start with 0.
uint32_t WebStreamCrc32(uint32_t crc, const uint8_t* bytes, size_t length);

class FileStream
{
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    virtual ~FileStream() = default;

    virtual void AddFile(const std::string& name, uint64_t start, uint64_t end);
    virtual void Complete() = 0;
    virtual void Abort() = 0;
    virtual void Feed(const uint8_t* bytes, size_t length) = 0;
    virtual int GetKind() const = 0;
    virtual uint64_t GetExpectedSize() const = 0;
    virtual uint64_t GetProcessedSize() const = 0;
    virtual void Consume(size_t) {}
    // The decoded bytes in memory (memory kinds), null otherwise.
    virtual uint8_t** GetBlocks() { return nullptr; }

    // Rebuilds the list of contained files from the directory at the start of the body.
    bool ReadDirectory(const uint8_t* bytes, size_t length);
    // The same read from another thread while the body still arrives: the bytes so far may end
    // inside the directory, so a failure keeps the previous list and sets no error (the error
    // belongs to the decoding thread, whose final read decides).
    bool ReadDirectoryTentatively(const uint8_t* bytes, size_t length);
    // Memory kinds: compares the CRC of every recorded file's bytes with the expected one.
    void CheckCrc();

    const std::string& GetError() const { return m_Error; }
    void SetError(const std::string& text) { m_Error = text; }
    void ClearError() { m_Error.clear(); }
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    Mutex& GetFileMutex() { return m_FileMutex; }
    // Callers hold GetFileMutex while they walk the list.
    const std::vector<StreamedFile>& GetFiles() const { return m_Files; }

protected:
    bool ParseDirectory(const uint8_t* bytes, size_t length);

    // CRC of the recorded files read through a byte source: (offset, size, out) -> ok.
    uint32_t ComputeFilesCrc(bool (*read)(void* context, uint64_t offset, uint8_t* out, size_t size), void* context,
                             bool& ok);

    std::vector<StreamedFile> m_Files;
    Mutex m_FileMutex;
    std::string m_Error;
    uint32_t m_ExpectedCrc = 0;
};

// Decoded bytes kept in 102400-byte blocks that are allocated as data arrives.
class MemoryBlockStore
{
public:
    ~MemoryBlockStore();
    // Sizes the pointer array for the expected size (no block yet); false when refused.
    bool Prepare(uint64_t expectedSize);
    // Copies bytes to the decoded offset, allocating blocks on the way; false when a block
    // cannot be allocated.
    bool Write(uint64_t offset, const uint8_t* bytes, size_t length);
    void Read(uint64_t offset, uint8_t* out, size_t length) const;
    uint8_t** GetBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    bool IsAllocated() const { return !m_Blocks.empty(); }

private:
    std::vector<uint8_t*> m_Blocks;
};

class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;
    void Complete() override { FreeDecoder(); }
    void Abort() override { FreeDecoder(); }
    void Feed(const uint8_t* bytes, size_t length) override;
    uint64_t GetExpectedSize() const override { return m_ExpectedSize; }
    uint64_t GetProcessedSize() const override { return m_DecodedCount.load(); }

protected:
    void FreeDecoder();
    const uint8_t* GetOutputBuffer() const { return m_Output; }

    void* m_Decoder = nullptr; // lzma_stream
    bool m_Ready = false;
    uint64_t m_ExpectedSize = 0;
    std::atomic<uint64_t> m_DecodedCount{0};
    uint8_t* m_Output = nullptr;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override;
    void Complete() override;
    int GetKind() const override { return kCompressedFileStreamMemory; }
    void Consume(size_t length) override;
    uint8_t** GetBlocks() override { return m_Store.GetBlocks(); }
    const MemoryBlockStore& GetStore() const { return m_Store; }

private:
    MemoryBlockStore m_Store;
};

class UncompressedFileStream : public FileStream
{
public:
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override;
    void Complete() override;
    void Abort() override {}
    void Feed(const uint8_t* bytes, size_t length) override;
    int GetKind() const override { return kUncompressedFileStream; }
    uint64_t GetExpectedSize() const override { return m_ExpectedSize; }
    uint64_t GetProcessedSize() const override { return m_Processed.load(); }
    uint8_t** GetBlocks() override { return m_Store.GetBlocks(); }
    void SetExpectedSize(uint64_t size) { m_ExpectedSize = size; }
    const MemoryBlockStore& GetStore() const { return m_Store; }

protected:
    uint64_t m_ExpectedSize = 0;
    std::atomic<uint64_t> m_Processed{0};

private:
    MemoryBlockStore m_Store;
};

class WebStream
{
public:
    // url empty: not cached. expectedCrc 0: no check.
    WebStream(const std::string& url, int cacheVersion, uint32_t expectedCrc);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    // 0: complete; 1: more bytes needed; 2: no container or an inconsistent header.
    static int ParseHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
    static bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string& out);

    void Retain();
    void Release();
    int GetReferenceCount();

    // Copies the bytes into receive blocks for the worker; waits while 9 are in flight.
    void Feed(const uint8_t* bytes, size_t length, bool downloadFinished);
    void Advance();
    void WaitAndAdvance();
    bool IsDone();
    float GetProgressForLevel(int level);
    float GetProgress();

    bool HasError() const { return m_Error.load(); }
    std::string GetError();
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    int GetLevelsReady() const { return m_LevelsReady.load(); }
    FileStream* GetFileStream() { return m_FileStream; }
    const std::string& GetUrl() const { return m_Url; }
    void SetThreadPriority(int priority) { m_Thread.SetPriority(static_cast<ThreadPriority>(priority)); }
    int32_t GetAssetBundleInstanceId() const { return m_AssetBundleInstanceId; }
    void SetAssetBundleInstanceId(int32_t id) { m_AssetBundleInstanceId = id; }
    bool IsActive();
    bool IsWorkerRunning() const { return m_Thread.IsRunning(); }

private:
    struct PendingNode
    {
        size_t used;
        uint8_t* block;
    };

    ~WebStream();
    static void* WorkerEntry(void* self);
    void WorkerBody();
    bool ProcessBlock(const uint8_t* bytes, size_t length);
    FileStream* CreateFileStream();
    void EndOfData();
    void Fail(const std::string& text);
    uint8_t* TakeBlock();
    void GiveBackBlock(uint8_t* block);
    void LeaveActiveList();
    // Takes the levels that arrived, under the error lock; true when the stream is through.
    bool AdvanceLevels(FileStream* stream);
    bool ReadDirectoryTentatively(FileStream* stream, const uint8_t* first, int64_t processed);

    friend void UpdateWebStreams();
    friend void ShutdownWebStreams();

    std::atomic<int> m_InFlight{0};
    std::string m_Url;
    int m_CacheVersion;
    uint32_t m_ExpectedCrc;
    WebStreamHeader m_Header;
    std::atomic<int> m_LevelsReady{0};
    int m_RefCount = 0;
    std::atomic<uint64_t> m_ReceivedBody{0};
    std::atomic<bool> m_HeaderParsed{false};
    // The received bytes of a header longer than one receive block, gathered until it is whole (worker only).
    std::vector<uint8_t> m_HeaderBytes;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_DownloadFinished{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Error{false};
    std::atomic<bool> m_Done{false};
    bool m_InActiveList = false;
    Mutex m_ErrorMutex;
    std::string m_ErrorText;
    Thread m_Thread;
    Mutex m_PendingMutex;
    std::vector<PendingNode> m_Pending; // FIFO: front first
    FileStream* m_FileStream = nullptr;
    int32_t m_AssetBundleInstanceId = 0;
};

// Advances every active stream; the player loop calls it once per frame.
void UpdateWebStreams();
// Asks every active stream's worker to stop and waits for it, then frees the spare receive
// blocks and the kept decoder dictionary; registered as the engine's shut-down step.
void ShutdownWebStreams();
// Whether the 8 MiB decoder dictionary is held for reuse.
bool IsLzmaDictionaryKept();
// The streams mutex (recursive): the active list, reference counts, file-stream creation.
Mutex& GetWebStreamsMutex();
size_t GetActiveWebStreamCount();
size_t GetSpareReceiveBlockCount();

// Factory of the disk-cache stream kinds, installed by the disk cache; without it a stream
// with a URL keeps its body in memory.
typedef FileStream* (*DiskCacheFileStreamFactory)(bool compressed, const std::string& url, int version);
void SetDiskCacheFileStreamFactory(DiskCacheFileStreamFactory factory);
DiskCacheFileStreamFactory GetDiskCacheFileStreamFactory();

// Installs UpdateWebStreams in the player loop; call once at start-up.
void RegisterWebStreamModule();
