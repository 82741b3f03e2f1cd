#pragma once
// The disk cache of downloaded containers: the caching manager with its current cache
// ("Shared" under Library/"MovraCache"), the cache's index with expiry and eviction, and
// the two file-stream kinds that unpack a download into a temporary folder and move it
// into the cache when it completes.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Player/Web/WebStream.h"

struct CacheEntry
{
    std::string folder;
    uint64_t size = 0;
    int version = 0;
    int32_t timeStamp = 0;
};

class Cache
{
public:
    static constexpr int32_t kExpirationPeriod = 12960000; // 150 days

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void Initialise(const std::string& path, bool startIndexing);
    void SetMaximumBytes(uint64_t bytes);
    uint64_t GetMaximumBytes();
    uint64_t GetUsedBytes();
    bool IsReady() const { return m_Ready.load(); }
    void WaitUntilReady();
    int64_t GetExpirationTime();

    std::string GetCachePath(const std::string& name, bool create);
    // 40 hex digits: SHA-1 of the URL without user and password, with "@version" unless 0.
    static std::string GetEntryFolderName(const std::string& url, int version);

    void AddEntryToIndex(const std::string& folder, uint64_t size);
    void TouchEntry(const std::string& folder, int32_t time);
    bool MakeRoom(uint64_t bytes);
    std::vector<CacheEntry> GetIndex();
    bool WriteCacheFolderInfo();

private:
    static void* IndexEntry(void* self);
    void IndexBody();
    void InsertSorted(const CacheEntry& entry);

    std::string m_Path;
    int64_t m_ExpirationTime = 2147483647;
    uint64_t m_UsedBytes = 0;
    uint64_t m_MaximumBytes = 0;
    std::vector<CacheEntry> m_Index; // oldest stamp first
    Thread m_Indexer;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready{false};
};

class CachingManager
{
public:
    Cache& GetCurrentCache() { return *m_Current; }
    // Drops the current cache, makes "Shared", cleans the temporary folders.
    void Initialise();

private:
    std::unique_ptr<Cache> m_Current;
    bool m_Initialised = false;
};

// Created and initialised on first use, from any thread.
CachingManager& GetCachingManager();
// The cache root for tests and tools (empty: Library/"MovraCache" of the user domain).
// Re-initialises the manager when it exists.
void SetCachingRoot(const std::string& root);
std::string GetCacheFolder(const std::string& relativePath, bool create);
// Deletes every temporary folder without a "__lock" file or not in use by anyone.
void CleanTempCacheFolders();
std::string CreateTempCacheFolder();

// The current time in seconds since 1970: a test seam over the system clock (null restores it).
void SetCacheClock(int64_t (*clock)());
bool HasCacheClock();
int64_t CacheNow();

std::string Sha1Hex(const std::string& text);
size_t WriteCacheInfoFile(const std::string& folder, const std::vector<std::string>& fileNames, int64_t time = -1);
bool ReadCacheInfoFile(const std::string& folder, int32_t* time, std::vector<std::string>* fileNames);
// A contained file name the cache may write: not empty, relative, no "..", no control file.
bool IsCacheableFileName(const std::string& name);

// The disk-cache stream kinds; installs their factory for web streams with a URL.
void InstallDiskCacheFileStreams();

class DiskCacheWriter;

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);
    ~CompressedFileStreamDiskCache() override;
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override;
    void Complete() override;
    void Abort() override;
    int GetKind() const override { return kCompressedFileStreamDiskCache; }
    void Consume(size_t length) override;
    const std::string& GetTempFolder() const;

private:
    std::unique_ptr<DiskCacheWriter> m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, int version);
    ~UncompressedFileStreamDiskCache() override;
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override;
    void Complete() override;
    void Abort() override;
    int GetKind() const override { return kUncompressedFileStreamDiskCache; }
    void Feed(const uint8_t* bytes, size_t length) override;
    uint8_t** GetBlocks() override { return nullptr; }
    const std::string& GetTempFolder() const;

private:
    std::unique_ptr<DiskCacheWriter> m_Writer;
};
