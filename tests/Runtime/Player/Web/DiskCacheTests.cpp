// The disk cache: entry names, info files, indexing with expiry, eviction, the temporary
// folders' clean-up and downloads written through a web stream with a URL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <zlib.h>

#include <cstring>

#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Player/Web/WebStreamWriter.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
// The time every cache call sees while the fixture is active. Tests write entry stamps as offsets
// from it, and the value fits in 32 bits, so the casts to int and int32_t lose nothing.
int64_t g_Now = 1700000000;
int64_t FixedClock()
{
    return g_Now;
}

// Gets the expected digest from the system's sha1sum, independent of the cache's own hashing. The
// text travels in single quotes, so a quote inside it closes, escapes and reopens them: a'b
// becomes a'\''b. printf %s adds no newline, which would otherwise change the digest.
std::string Sha1Sum(const std::string& text)
{
    std::string quoted;
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return RunCommand("printf %s '" + quoted + "' | sha1sum | cut -c1-40 | tr -d '\\n'");
}

// Plants an entry directly on disk, bypassing the cache. The info text is written as given, so a
// test can plant a malformed one, and the cache learns of the entry only when it indexes the
// folder again.
void MakeEntry(const std::string& folder, const std::string& info, size_t bytes)
{
    std::filesystem::create_directories(folder);
    WriteBytes(folder + "/__info", std::vector<uint8_t>(info.begin(), info.end()));
    WriteBytes(folder + "/data", std::vector<uint8_t>(bytes, 1));
}

class DiskCacheTest : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        g_Now = 1700000000;
        // The clock goes in before the root, so that the first indexing already runs on the fixed
        // time.
        SetCacheClock(&FixedClock);
        SetCachingRoot(m_Root.Path());
        GetCachingManager().GetCurrentCache().WaitUntilReady();
    }
    void TearDown() override
    {
        SetCacheClock(nullptr);
        WebTest::TearDown();
    }
    std::string Shared() const { return m_Root.Path() + "/Shared"; }
    // Each test has its own fixture object and so its own root; it is destroyed after TearDown has
    // run.
    TempFolder m_Root;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void. A
// failed build is reported and whatever is in the buffer is returned.
std::vector<uint8_t> Container(const std::vector<WebStreamWriterFile>& files, bool compressed)
{
    WebStreamWriterOptions options;
    options.compressed = compressed;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildWebStreamContainer(files, options, out, error)) << error;
    return out;
}

// One running checksum over the contents of all files in list order; names do not count. Empty
// files are skipped because zlib's crc32 returns its start value 0 for a null buffer, so an empty
// last file could wipe out the sum.
uint32_t FilesCrc(const std::vector<WebStreamWriterFile>& files)
{
    uLong crc = crc32(0, nullptr, 0);
    for (const auto& f : files)
        if (!f.bytes.empty())
            crc = crc32(crc, f.bytes.data(), uInt(f.bytes.size()));
    return uint32_t(crc);
}
} // namespace

TEST_F(DiskCacheTest, EntryNamesAgainstSha1sum)
{
    // Version 0 hashes the URL alone; any other version tested here is appended after an @, so
    // version 3 hashes the text ending in "x=1@3".
    EXPECT_EQ(Cache::GetEntryFolderName("http://host/a/b.bin?x=1", 0), Sha1Sum("http://host/a/b.bin?x=1"));
    EXPECT_EQ(Cache::GetEntryFolderName("http://host/a/b.bin?x=1", 3), Sha1Sum("http://host/a/b.bin?x=1@3"));
    // User and password do not take part; host, path and query do.
    EXPECT_EQ(Cache::GetEntryFolderName("https://me:pw@host/f", 1), Cache::GetEntryFolderName("https://host/f", 1));
    EXPECT_NE(Cache::GetEntryFolderName("https://host/f", 1), Cache::GetEntryFolderName("https://other/f", 1));
    EXPECT_NE(Cache::GetEntryFolderName("https://host/f?a", 1), Cache::GetEntryFolderName("https://host/f?b", 1));
    EXPECT_EQ(Cache::GetEntryFolderName("https://host/f", 0).size(), 40u);
}

TEST_F(DiskCacheTest, ACachePathAskedWithCreateIsMadeAndOneWithoutIsOnlyNamed)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string made = cache.GetCachePath("material-1", true);
    EXPECT_EQ(made, Shared() + "/material-1");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    const std::string named = cache.GetCachePath("material-2", false);
    EXPECT_EQ(named, Shared() + "/material-2");
    EXPECT_FALSE(std::filesystem::exists(named));
    // An empty name gives the shared folder itself, with no trailing slash.
    EXPECT_EQ(cache.GetCachePath("", false), Shared());
}

TEST_F(DiskCacheTest, InfoFiles)
{
    TempFolder folder;
    // The return value is the number of bytes written. Here that is 3 for the -1 line, 5 for the
    // stamp, 2 for the count, 2 and 6 for the names, 18 in all.
    EXPECT_EQ(WriteCacheInfoFile(folder.Path(), {"a", "dir/b"}, 1234), std::string("-1\n1234\n2\na\ndir/b\n").size());
    int32_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCacheInfoFile(folder.Path(), &time, &names));
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "dir/b"}));
    struct Case
    {
        const char* text;
        bool ok;
    };
    // In order: a first line other than -1, no count line, a count of 3 with one name behind it, a
    // count beyond the signed 32-bit range, and a valid file with no names.
    const Case cases[] = {
        {"5\n1234\n0\n", false},
        {"-1\n1234\n", false},
        {"-1\n1234\n3\na\n", false},
        {"-1\n1234\n4000000000\n", false},
        {"-1\n99\n0\n", true},
    };
    for (const Case& c : cases)
    {
        WriteBytes(folder.File("__info"), std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
        EXPECT_EQ(ReadCacheInfoFile(folder.Path(), &time, &names), c.ok) << c.text;
    }
}

TEST_F(DiskCacheTest, FileNamesTheCacheRefuses)
{
    for (const char* name : {"__info", "__lock", "", "/abs", "a/../b", "..", "a//b", "./a"})
        EXPECT_FALSE(IsCacheableFileName(name)) << name;
    // The reserved names are refused only at the top level, where the cache keeps its own files;
    // "sub/__info" cannot collide with them.
    for (const char* name : {"CAB-a", "dir/b", "sub/__info", "x.y"})
        EXPECT_TRUE(IsCacheableFileName(name)) << name;
}

TEST_F(DiskCacheTest, IndexingExpiresOldEntries)
{
    const int64_t period = Cache::kExpirationPeriod;
    // The limit is strict: an entry of age period + 1 is removed, while the next one, aged exactly
    // one period, stays.
    MakeEntry(Shared() + "/old", FormatString("-1\n%d\n0\n", int(g_Now - period - 1)), 10);
    MakeEntry(Shared() + "/edge", FormatString("-1\n%d\n0\n", int(g_Now - period)), 20);
    MakeEntry(Shared() + "/fresh", FormatString("-1\n%d\n0\n", int(g_Now - 5)), 30);
    // The stamp 1 in this file would be long expired if it were used; the wrong first line makes
    // the whole file count as unreadable.
    MakeEntry(Shared() + "/malformed", "7\n1\n0\n", 40);
    // SetUp indexed an empty folder, so the root is set again to have the planted entries found.
    // The cache reference is fetched after this call, not before.
    SetCachingRoot(m_Root.Path());
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitUntilReady();
    EXPECT_FALSE(std::filesystem::exists(Shared() + "/old"));
    EXPECT_TRUE(std::filesystem::exists(Shared() + "/edge"));
    const std::vector<CacheEntry> index = cache.GetIndex();
    // Four entries less the expired one. The index runs from the oldest stamp to the newest: 0,
    // then now - period, then now - 5.
    ASSERT_EQ(index.size(), 3u);
    // A malformed info file gives stamp 0: never expires, first to be evicted.
    EXPECT_EQ(GetLastPathNameComponent(index[0].folder), "malformed");
    EXPECT_EQ(index[0].timeStamp, 0);
    EXPECT_EQ(GetLastPathNameComponent(index[2].folder), "fresh");
    // The data files left hold 20 + 30 + 40 = 90 bytes. The check is a lower bound, so it does not
    // fix what else is counted.
    EXPECT_GE(cache.GetUsedBytes(), 90u);
    EXPECT_EQ(cache.GetExpirationTime(), g_Now + period);
    const std::vector<uint8_t> info = ReadBytes(Shared() + "/__info");
    // The shared folder's own info file starts with the expiration time, where an entry's file has
    // -1.
    EXPECT_EQ(std::string(info.begin(), info.end()),
              FormatString("%lld\n1\n%d\n", (long long)(g_Now + period), 0));
}

TEST_F(DiskCacheTest, MakeRoomEvictsOldestNotInUse)
{
    MakeEntry(Shared() + "/a", FormatString("-1\n%d\n0\n", int(g_Now - 30)), 1000);
    MakeEntry(Shared() + "/b", FormatString("-1\n%d\n0\n", int(g_Now - 20)), 1000);
    MakeEntry(Shared() + "/c", FormatString("-1\n%d\n0\n", int(g_Now - 10)), 1000);
    SetCachingRoot(m_Root.Path());
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitUntilReady();
    EXPECT_TRUE(cache.MakeRoom(1u << 30)) << "the shared cache never fills";
    EXPECT_TRUE(std::filesystem::exists(Shared() + "/a"));

    const uint64_t used = cache.GetUsedBytes();
    // The limit is set from the measured use, leaving 100 bytes free. A request for 1000 then
    // needs 900 more, which removing a single entry of 1000 data bytes covers.
    cache.SetMaximumBytes(used + 100);
    // "a" is in use: a lock on one of its files keeps it.
    const int fd = open((Shared() + "/a/data").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so another open of the same file
    // conflicts with it even inside this process.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(cache.MakeRoom(1000));
    EXPECT_TRUE(std::filesystem::exists(Shared() + "/a"));
    // "a" is older but locked, so eviction passes over it to "b" and stops there, leaving "c".
    EXPECT_FALSE(std::filesystem::exists(Shared() + "/b"));
    EXPECT_TRUE(std::filesystem::exists(Shared() + "/c"));
    // Ten times the use is more than the whole limit, so no amount of eviction could make it fit.
    EXPECT_FALSE(cache.MakeRoom(used * 10));
    close(fd);
    // The new stamp is later than that of "c", which is 10 behind the clock, so "a" moves from the
    // front of the index to its end.
    cache.TouchEntry(Shared() + "/a", int32_t(g_Now));
    EXPECT_EQ(GetLastPathNameComponent(cache.GetIndex().back().folder), "a");
}

TEST_F(DiskCacheTest, TemporaryFoldersAreCleanedUnlessHeldByAnotherProcess)
{
    const std::string temp = m_Root.Path() + "/Temp";
    // Three cases: a folder without a lock file, one with a lock file that nobody holds, and one
    // whose lock is held.
    std::filesystem::create_directories(temp + "/nolock");
    WriteBytes(temp + "/nolock/data", {1});
    std::filesystem::create_directories(temp + "/stale");
    WriteBytes(temp + "/stale/__lock", {});
    std::filesystem::create_directories(temp + "/held");
    WriteBytes(temp + "/held/__lock", {});
    // Another process holds the lock while this one starts its cache.
    const std::string ready = temp + "/ready";
    // flock runs its command only once it has the lock, so the ready file proves the lock is held.
    // It runs in the background with its output discarded, so that the command can return at once
    // while the lock lasts about 3 more seconds.
    RunCommand("(flock -x " + temp + "/held/__lock -c 'touch " + ready + "; sleep 3' >/dev/null 2>&1 &)");
    // Waits at most 200 times 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(ready); ++i)
        usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(ready)) << "flock(1) did not start";
    // The checks follow without WaitUntilReady, so the clean-up has to be finished when this call
    // returns.
    SetCachingRoot(m_Root.Path());
    EXPECT_FALSE(std::filesystem::exists(temp + "/nolock"));
    EXPECT_FALSE(std::filesystem::exists(temp + "/stale"));
    EXPECT_TRUE(std::filesystem::exists(temp + "/held"));
}

TEST_F(DiskCacheTest, CachedDownloadsMoveIntoPlace)
{
    // A large file, one that needs a subfolder, and an empty one that must still appear in the
    // entry.
    const std::vector<WebStreamWriterFile> files = {{"CAB-a", std::vector<uint8_t>(300000, 9)}, {"dir/b", {1, 2, 3}},
                                                    {"empty", {}}};
    const std::string url = "https://user:pw@example.org/packs/a.web?v=1";
    // Both passes use the same URL and version, so the second starts with the first one's entry
    // already in place.
    for (bool compressed : {true, false})
    {
        SetCachingRoot(m_Root.Path());
        const std::vector<uint8_t> container = Container(files, compressed);
        WebStream* stream = new WebStream(url, 2, FilesCrc(files));
        stream->Retain();
        // The whole container arrives in one piece, marked as the last; the results are read only
        // after WaitAndAdvance.
        stream->Feed(container.data(), container.size(), true);
        stream->WaitAndAdvance();
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ(stream->GetFileStream()->GetKind(), compressed ? kCompressedFileStreamDiskCache : kUncompressedFileStreamDiskCache);
        const std::string entry = Shared() + "/" + Cache::GetEntryFolderName(url, 2);
        EXPECT_EQ(ReadBytes(entry + "/CAB-a"), files[0].bytes);
        EXPECT_EQ(ReadBytes(entry + "/dir/b"), files[1].bytes);
        EXPECT_TRUE(std::filesystem::exists(entry + "/empty"));
        EXPECT_FALSE(std::filesystem::exists(entry + "/__lock"));
        std::vector<std::string> names;
        int32_t time = 0;
        ASSERT_TRUE(ReadCacheInfoFile(entry, &time, &names));
        EXPECT_EQ(time, int32_t(g_Now));
        // The names are listed in container order, the empty file included.
        EXPECT_EQ(names, (std::vector<std::string>{"CAB-a", "dir/b", "empty"}));
        EXPECT_NE(Output().find(url + " cached to " + entry), std::string::npos);
        // Nothing stays behind in the temporary folder once the entry is in place.
        EXPECT_TRUE(std::filesystem::is_empty(m_Root.Path() + "/Temp"));
        stream->Release();
    }
}

TEST_F(DiskCacheTest, CachedDownloadFailures)
{
    const std::vector<WebStreamWriterFile> files = {{"CAB-a", std::vector<uint8_t>(1000, 9)}};
    const std::string url = "https://example.org/b.web";
    const std::string entry = Shared() + "/" + Cache::GetEntryFolderName(url, 0);
    {
        // A wrong checksum leaves nothing in the cache.
        WebStream* stream = new WebStream(url, 0, FilesCrc(files) ^ 1);
        stream->Retain();
        // The container itself is sound. Only the expected checksum is off, by its lowest bit, so
        // the error comes from the comparison alone.
        const auto container = Container(files, true);
        stream->Feed(container.data(), container.size(), true);
        stream->WaitAndAdvance();
        EXPECT_NE(stream->GetError().find("CRC Mismatch."), std::string::npos) << stream->GetError();
        stream->Release();
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_TRUE(std::filesystem::is_empty(m_Root.Path() + "/Temp"));
    }
    for (const char* name : {"__info", "__lock"})
    {
        // A reserved name is refused before anything is written; the stream goes on in memory.
        const std::vector<WebStreamWriterFile> bad = {{"CAB-a", {1}}, {name, {2, 3}}};
        WebStream* stream = new WebStream(url, 0, FilesCrc(bad));
        stream->Retain();
        const auto container = Container(bad, false);
        stream->Feed(container.data(), container.size(), true);
        stream->WaitAndAdvance();
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_EQ(stream->GetFileStream()->GetKind(), kUncompressedFileStream);
        // The cleared URL shows that the stream no longer counts as a cached download.
        EXPECT_TRUE(stream->GetUrl().empty());
        stream->Release();
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
    {
        // Not enough room on the first data: the stream goes on in memory without caching.
        GetCachingManager().GetCurrentCache().SetMaximumBytes(10);
        // The limit of 10 bytes cannot hold the 1000-byte file, and there is no entry to evict.
        // This case comes last because the lowered limit stays on the cache.
        WebStream* stream = new WebStream(url, 0, FilesCrc(files));
        stream->Retain();
        const auto container = Container(files, true);
        stream->Feed(container.data(), container.size(), true);
        stream->WaitAndAdvance();
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_EQ(stream->GetFileStream()->GetKind(), kCompressedFileStreamMemory);
        stream->Release();
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
}
