#include "Runtime/Player/Web/DiskCache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "base/FileUtilities.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"

namespace
{
const char* const kInfoFile = "__info";
const char* const kLockFile = "__lock";
constexpr uint64_t kSharedCacheMaximum = 9223372036854775807ull;

int64_t SystemNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t (*g_Clock)() = &SystemNow;
Mutex& RootMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}
std::string g_Root;
CachingManager* g_Manager = nullptr;
std::once_flag g_ManagerOnce;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Summed in 64 bits: entries above 4 GiB must not wrap around to a small size.
uint64_t FolderSize(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0;
    if (S_ISREG(status.st_mode))
        return static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode))
        return 0;
    std::set<std::string> entries;
    if (!ListDirectory(path, entries))
        return 0;
    uint64_t total = 0;
    for (const std::string& entry : entries)
        total += FolderSize(entry);
    return total;
}

bool PathExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}
} // namespace

void SetCacheClock(int64_t (*clock)())
{
    g_Clock = clock != nullptr ? clock : &SystemNow;
}

bool HasCacheClock()
{
    return g_Clock != nullptr;
}

int64_t CacheNow()
{
    return g_Clock();
}

std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        return std::string();
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
        out += FormatString("%02x", digest[i]);
    return out;
}

bool IsCacheableFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name == kInfoFile || name == kLockFile)
        return false;
    size_t at = 0;
    while (at <= name.size())
    {
        const size_t end = std::min(name.find('/', at), name.size());
        const std::string component = name.substr(at, end - at);
        if (component.empty() || component == "." || component == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------- folders and info files

std::string GetCacheFolder(const std::string& relativePath, bool create)
{
    std::string root;
    {
        MutexLocker lock(RootMutex());
        root = g_Root;
    }
    if (root.empty())
    {
        const std::string caches = GetSystemSearchPath(kSearchPathCaches);
        if (caches.empty())
            return std::string();
        root = AppendPathName(DeleteLastPathNameComponent(caches), "MovraCache");
    }
    const std::string path = relativePath.empty() ? root : AppendPathName(root, relativePath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

size_t WriteCacheInfoFile(const std::string& folder, const std::vector<std::string>& fileNames, int64_t time)
{
    if (time < 0)
        time = CacheNow();
    std::string text = FormatString("%d\n%d\n%d\n", -1, int32_t(time), int32_t(fileNames.size()));
    for (const std::string& name : fileNames)
        text += name + "\n";
    const std::string path = AppendPathName(folder, kInfoFile);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            continue;
        const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        const bool closed = std::fclose(file) == 0;
        if (ok && closed)
            return text.size();
    }
    return 0;
}

bool ReadCacheInfoFile(const std::string& folder, int32_t* time, std::vector<std::string>* fileNames)
{
    std::string text;
    if (!ReadWholeFile(AppendPathName(folder, kInfoFile), text))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || std::atoi(lines[0].c_str()) >= 0)
        return false;
    if (lines.size() >= 2 && time != nullptr)
        *time = std::atoi(lines[1].c_str());
    if (lines.size() < 3)
        return false;
    if (fileNames != nullptr)
    {
        const long count = std::atol(lines[2].c_str());
        // The count comes from the file: it never sizes more than the lines present.
        if (count < 0 || static_cast<size_t>(count) > lines.size() - 3)
            return false;
        fileNames->assign(lines.begin() + 3, lines.begin() + 3 + count);
    }
    return true;
}

std::string CreateTempCacheFolder()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    std::string name;
    for (unsigned char b : bytes)
        name += FormatString("%02x", b);
    const std::string path = GetCacheFolder(AppendPathName("Temp", name), true);
    return path;
}

void CleanTempCacheFolders()
{
    const std::string temp = GetCacheFolder("Temp", false);
    std::set<std::string> entries;
    if (temp.empty() || !ListDirectory(temp, entries))
        return;
    for (const std::string& entry : entries)
    {
        if (!IsFileAtPath(AppendPathName(entry, kLockFile)) || !IsFileOrDirectoryInUse(entry))
            DeletePathRecursive(entry);
    }
}

// ---------------------------------------------------------------- cache

Cache::Cache()
{
    m_Indexer.SetName("MovraCacheIndex");
}

Cache::~Cache()
{
    m_Ready.store(true);
    m_Indexer.WaitForExit(true);
}

void Cache::Initialise(const std::string& path, bool startIndexing)
{
    m_Path = path;
    m_ExpirationTime = CacheNow() + kExpirationPeriod;
    std::string text;
    if (ReadWholeFile(AppendPathName(GetCacheFolder(m_Path, false), kInfoFile), text))
    {
        const std::vector<std::string> lines = SplitLines(text);
        if (!lines.empty())
            m_ExpirationTime = std::atoll(lines[0].c_str());
    }
    if (startIndexing)
    {
        {
            MutexLocker lock(m_Mutex);
            m_UsedBytes = 0;
            m_Index.clear();
        }
        m_Ready.store(false);
        m_Indexer.Run(&Cache::IndexEntry, this);
    }
    else
        m_Ready.store(true);
}

void Cache::SetMaximumBytes(uint64_t bytes)
{
    MutexLocker lock(m_Mutex);
    m_MaximumBytes = bytes;
}

uint64_t Cache::GetMaximumBytes()
{
    MutexLocker lock(m_Mutex);
    return m_MaximumBytes;
}

uint64_t Cache::GetUsedBytes()
{
    MutexLocker lock(m_Mutex);
    return m_UsedBytes;
}

int64_t Cache::GetExpirationTime()
{
    MutexLocker lock(m_Mutex);
    return m_ExpirationTime;
}

void Cache::WaitUntilReady()
{
    m_Indexer.WaitForExit(false);
}

void* Cache::IndexEntry(void* self)
{
    static_cast<Cache*>(self)->IndexBody();
    return nullptr;
}

void Cache::IndexBody()
{
    const std::string folder = GetCacheFolder(m_Path, false);
    std::set<std::string> entries;
    if (!folder.empty())
        ListDirectory(folder, entries);
    for (const std::string& entry : entries)
    {
        if (m_Ready.load() || m_Indexer.IsQuitRequested())
            break;
        const std::string name = GetLastPathNameComponent(entry);
        if (name.empty() || name[0] == '.' || !IsDirectoryAtPath(entry))
            continue;
        AddEntryToIndex(entry, FolderSize(entry));
    }
    MutexLocker lock(m_Mutex);
    WriteCacheFolderInfo();
    m_Ready.store(true);
}

bool Cache::WriteCacheFolderInfo()
{
    MutexLocker lock(m_Mutex);
    const std::string folder = GetCacheFolder(m_Path, false);
    if (folder.empty() || !IsDirectoryAtPath(folder))
        return false;
    const unsigned long long oldest = m_Index.empty() ? 0ull : static_cast<unsigned long long>(m_Index.front().timeStamp);
    const std::string text =
        FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), 1, oldest);
    FILE* file = std::fopen(AppendPathName(folder, kInfoFile).c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

std::string Cache::GetCachePath(const std::string& name, bool create)
{
    // With create the named folder itself is made, not only the cache's.
    return GetCacheFolder(name.empty() ? m_Path : AppendPathName(m_Path, name), create);
}

std::string Cache::GetEntryFolderName(const std::string& url, int version)
{
    // The whole URL keys the entry (another host's file of the same name is another entry);
    // user and password are not part of it.
    std::string key = url;
    const size_t scheme = key.find("://");
    if (scheme != std::string::npos)
    {
        const size_t authorityStart = scheme + 3;
        const size_t authorityEnd = std::min(key.find_first_of("/?#", authorityStart), key.size());
        const size_t at = key.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        if (at != std::string::npos && at >= authorityStart && at < authorityEnd)
            key.erase(authorityStart, at + 1 - authorityStart);
    }
    if (version != 0)
        key += FormatString("@%d", version);
    return Sha1Hex(key);
}

void Cache::InsertSorted(const CacheEntry& entry)
{
    auto at = std::upper_bound(m_Index.begin(), m_Index.end(), entry,
                               [](const CacheEntry& a, const CacheEntry& b) { return a.timeStamp < b.timeStamp; });
    m_Index.insert(at, entry);
}

void Cache::AddEntryToIndex(const std::string& folder, uint64_t size)
{
    int32_t stamp = 0;
    if (!ReadCacheInfoFile(folder, &stamp, nullptr))
        stamp = 0;
    if (stamp >= 1 && int64_t(stamp) < CacheNow() - kExpirationPeriod)
    {
        DeletePathRecursive(folder);
        return;
    }
    MutexLocker lock(m_Mutex);
    m_UsedBytes += size;
    CacheEntry entry;
    entry.folder = folder;
    entry.size = size;
    entry.timeStamp = stamp;
    const std::string last = GetLastPathNameComponent(folder);
    const size_t at = last.rfind('@');
    if (at != std::string::npos)
        entry.version = std::atoi(last.c_str() + at + 1);
    InsertSorted(entry);
}

void Cache::TouchEntry(const std::string& folder, int32_t time)
{
    MutexLocker lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->folder == folder)
        {
            CacheEntry entry = *it;
            m_Index.erase(it);
            entry.timeStamp = time;
            InsertSorted(entry);
            return;
        }
    }
}

bool Cache::MakeRoom(uint64_t bytes)
{
    MutexLocker lock(m_Mutex);
    auto room = [&] { return m_UsedBytes >= m_MaximumBytes ? 0 : m_MaximumBytes - m_UsedBytes; };
    if (room() >= bytes)
        return true;
    for (auto it = m_Index.begin(); it != m_Index.end() && room() < bytes;)
    {
        bool removed = false;
        if (!IsDirectoryAtPath(it->folder))
            removed = true;
        else if (!IsFileOrDirectoryInUse(it->folder))
        {
            DeletePathRecursive(it->folder);
            removed = !PathExists(it->folder);
        }
        if (removed)
        {
            m_UsedBytes -= std::min(m_UsedBytes, it->size);
            it = m_Index.erase(it);
        }
        else
            ++it;
    }
    return room() >= bytes;
}

std::vector<CacheEntry> Cache::GetIndex()
{
    MutexLocker lock(m_Mutex);
    return m_Index;
}

// ---------------------------------------------------------------- manager

void CachingManager::Initialise()
{
    m_Current.reset();
    std::unique_ptr<Cache> cache = std::make_unique<Cache>();
    const std::string shared = GetCacheFolder("Shared", false);
    if (!shared.empty() && IsDirectoryAtPath(shared))
    {
        const std::string text =
            FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(CacheNow() + Cache::kExpirationPeriod), 1, 0ull);
        if (FILE* file = std::fopen(AppendPathName(shared, kInfoFile).c_str(), "wb"))
        {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    cache->SetMaximumBytes(kSharedCacheMaximum);
    cache->Initialise("Shared", true);
    m_Current = std::move(cache);
    CleanTempCacheFolders();
    m_Initialised = true;
}

CachingManager& GetCachingManager()
{
    std::call_once(g_ManagerOnce, [] {
        CachingManager* manager = new CachingManager();
        manager->Initialise();
        g_Manager = manager;
    });
    return *g_Manager;
}

void SetCachingRoot(const std::string& root)
{
    {
        MutexLocker lock(RootMutex());
        g_Root = root;
    }
    if (g_Manager != nullptr)
        g_Manager->Initialise();
}

// ---------------------------------------------------------------- writing streams

class DiskCacheWriter
{
public:
    DiskCacheWriter(FileStream& owner, const std::string& url, int version)
        : m_Owner(owner), m_Url(url), m_Version(version)
    {
        GetCachingManager();
        m_Temp = CreateTempCacheFolder();
        if (m_Temp.empty())
            return;
        m_LockFd = open(AppendPathName(m_Temp, kLockFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // Held while the download runs, so that another process's clean-up leaves it alone.
        if (m_LockFd >= 0)
            flock(m_LockFd, LOCK_EX | LOCK_NB);
        else
            ErrorStringMsg("Couldn't open the cache lock file in %s", m_Temp.c_str());
    }

    ~DiskCacheWriter()
    {
        if (!m_Temp.empty() && IsDirectoryAtPath(m_Temp))
        {
            ReleaseLock();
            DeletePathRecursive(m_Temp);
        }
        ReleaseLock();
    }

    const std::string& GetTemp() const { return m_Temp; }

    bool CheckRoom(uint64_t expected)
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        const uint64_t maximum = cache.GetMaximumBytes();
        const uint64_t used = cache.GetUsedBytes();
        const uint64_t room = used >= maximum ? 0 : maximum - used;
        if (room < expected && !cache.MakeRoom(expected))
        {
            m_Owner.SetError("Not enough space in cache to write file.");
            return false;
        }
        return true;
    }

    bool ReadDirectory(const uint8_t* bytes, size_t length)
    {
        if (!m_Owner.ReadDirectory(bytes, length))
            return false;
        MutexLocker lock(m_Owner.GetFileMutex());
        m_Files = m_Owner.GetFiles();
        for (const StreamedFile& file : m_Files)
        {
            // Refused before anything is written: the cache's own files, escapes, empty names.
            if (!IsCacheableFileName(file.name))
            {
                m_Owner.SetError(FormatString("Invalid Movra Web File (Refused cache file name '%s').", file.name.c_str()));
                return false;
            }
        }
        // A file without bytes overlaps no piece: it is made here, or the cached entry would lack it.
        for (const StreamedFile& file : m_Files)
        {
            if (file.start == file.end)
                WritePart(file, 0, nullptr, 0);
        }
        return true;
    }

    bool Write(const uint8_t* bytes, size_t length, uint64_t offset, uint64_t expected, bool compressed)
    {
        if (!m_Owner.GetError().empty() || m_Temp.empty())
        {
            if (m_Temp.empty() && m_Owner.GetError().empty())
                m_Owner.SetError("Couldn't write to cache file!");
            return false;
        }
        if (!m_DirectoryRead)
        {
            m_DirectoryRead = true;
            if (compressed && !CheckRoom(expected))
                return false;
            if (!ReadDirectory(bytes, length))
                return false;
            if (!compressed && !CheckRoom(expected))
                return false;
        }
        const uint64_t end = offset + length;
        for (const StreamedFile& file : m_Files)
        {
            const uint64_t from = std::max(file.start, offset);
            const uint64_t to = std::min(file.end, end);
            if (from >= to)
                continue;
            WritePart(file, from - file.start, bytes + (from - offset), static_cast<size_t>(to - from));
        }
        return m_Owner.GetError().empty();
    }

    void Complete()
    {
        if (!m_Owner.GetError().empty() || m_Temp.empty())
            return;
        Cache& cache = GetCachingManager().GetCurrentCache();
        const std::string cacheFolder = cache.GetCachePath("", true);
        // A download that fails its checksum is not kept: the cache would serve it from then on.
        if (m_Owner.GetExpectedCrc() != 0)
        {
            const uint32_t crc = FilesCrc();
            if (crc != m_Owner.GetExpectedCrc())
            {
                m_Owner.SetError(FormatString(
                    "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                    m_Owner.GetExpectedCrc(), crc));
                return;
            }
        }
        std::vector<std::string> names;
        for (const StreamedFile& file : m_Files)
            names.push_back(file.name);
        const size_t infoSize = WriteCacheInfoFile(m_Temp, names);
        if (infoSize == 0)
        {
            m_Owner.SetError("Couldn't write cache header file.");
            return;
        }
        m_Written += infoSize;
        const std::string final = AppendPathName(cacheFolder, Cache::GetEntryFolderName(m_Url, m_Version));
        if (PathExists(final))
        {
            DeletePathRecursive(final);
            if (PathExists(final))
            {
                m_Owner.SetError("Couldn't remove existing cached file.");
                return;
            }
        }
        ReleaseLock();
        std::remove(AppendPathName(m_Temp, kLockFile).c_str());
        if (!RenamePath(m_Temp, final))
        {
            m_Owner.SetError("Couldn't move cache data into place.");
            return;
        }
        m_Temp.clear();
        ConsolePrintf("%s cached to %s\n", m_Url.c_str(), final.c_str());
        cache.AddEntryToIndex(final, m_Written);
    }

    void Abort()
    {
        const std::string final = GetCachingManager().GetCurrentCache().GetCachePath(
            Cache::GetEntryFolderName(m_Url, m_Version), false);
        if (!final.empty() && PathExists(final))
        {
            DeletePathRecursive(final);
            if (PathExists(final))
                m_Owner.SetError("Couldn't remove existing cached file.");
        }
    }

private:
    void ReleaseLock()
    {
        if (m_LockFd >= 0)
        {
            flock(m_LockFd, LOCK_UN);
            close(m_LockFd);
            m_LockFd = -1;
        }
    }

    void WritePart(const StreamedFile& file, uint64_t at, const uint8_t* bytes, size_t length)
    {
        const std::string path = AppendPathName(m_Temp, file.name);
        const std::string parent = DeleteLastPathNameComponent(path);
        if (parent != m_Temp)
            CreateDirectoryRecursive(parent);
        FILE* out = std::fopen(path.c_str(), at == 0 ? "wb" : "r+b");
        if (out == nullptr)
        {
            m_Owner.SetError("Couldn't write to cache file!");
            return;
        }
        bool ok = std::fseek(out, static_cast<long>(at), SEEK_SET) == 0;
        if (ok && length > 0)
            ok = std::fwrite(bytes, 1, length, out) == length;
        ok = std::fclose(out) == 0 && ok;
        if (!ok)
            m_Owner.SetError("Couldn't write to cache file!");
        else
            m_Written += length;
    }

    uint32_t FilesCrc()
    {
        uint32_t crc = 0;
        std::vector<uint8_t> buffer(65536);
        for (const StreamedFile& file : m_Files)
        {
            FILE* in = std::fopen(AppendPathName(m_Temp, file.name).c_str(), "rb");
            if (in == nullptr)
                continue;
            size_t got = 0;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                crc = WebStreamCrc32(crc, buffer.data(), got);
            std::fclose(in);
        }
        return crc;
    }

    FileStream& m_Owner;
    std::string m_Url;
    int m_Version;
    std::string m_Temp;
    int m_LockFd = -1;
    bool m_DirectoryRead = false;
    std::vector<StreamedFile> m_Files;
    uint64_t m_Written = 0;
};

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(std::make_unique<DiskCacheWriter>(*this, url, version))
{
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache() = default;

void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    FileStream::AddFile(name, start, end);
}

void CompressedFileStreamDiskCache::Consume(size_t length)
{
    m_Writer->Write(GetOutputBuffer(), length, GetProcessedSize(), GetExpectedSize(), true);
}

void CompressedFileStreamDiskCache::Complete()
{
    m_Writer->Complete();
    FreeDecoder();
}

void CompressedFileStreamDiskCache::Abort()
{
    m_Writer->Abort();
    FreeDecoder();
}

const std::string& CompressedFileStreamDiskCache::GetTempFolder() const
{
    return m_Writer->GetTemp();
}

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(std::make_unique<DiskCacheWriter>(*this, url, version))
{
}

UncompressedFileStreamDiskCache::~UncompressedFileStreamDiskCache() = default;

void UncompressedFileStreamDiskCache::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    FileStream::AddFile(name, start, end);
}

void UncompressedFileStreamDiskCache::Feed(const uint8_t* bytes, size_t length)
{
    while (length > 0)
    {
        const uint64_t processed = m_Processed.load();
        if (processed > m_ExpectedSize)
            return;
        const size_t piece = std::min<size_t>(length, kWebStreamDecodeStepSize);
        if (!m_Writer->Write(bytes, piece, processed, m_ExpectedSize, false))
            return;
        m_Processed.store(processed + piece);
        bytes += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::Complete()
{
    m_Writer->Complete();
}

void UncompressedFileStreamDiskCache::Abort()
{
    m_Writer->Abort();
}

const std::string& UncompressedFileStreamDiskCache::GetTempFolder() const
{
    return m_Writer->GetTemp();
}

namespace
{
FileStream* MakeDiskCacheFileStream(bool compressed, const std::string& url, int version)
{
    if (compressed)
        return new CompressedFileStreamDiskCache(url, version);
    return new UncompressedFileStreamDiskCache(url, version);
}
} // namespace

void InstallDiskCacheFileStreams()
{
    SetDiskCacheFileStreamFactory(&MakeDiskCacheFileStream);
}
