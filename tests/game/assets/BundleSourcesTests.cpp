/*
 * Checks how a bundle name becomes a bundle: made at once from package bytes, polled over frames,
 * or opened from the disk cache. A load takes a callback that fills a Result, and the test runs
 * frames until it has been called, because queued and background loads are handed over by later
 * ticks. Engine counters and PackageOpenCount show which route ran. A cached bundle lies on disk
 * as a header file and a bundle file, and a stamp ties the cache to one set of packages. Failed
 * loads report a null bundle, while a shut-down drops waiting loads without calling back.
 */
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "game/app/assets/BundleSources.h"
#include "game/app/services/PackageStreams.h"
#include "game/lua/native/NativeFiles.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace BundleSourcesTests
{
namespace fs = std::filesystem;
using AssetTest::AssetKind;
using AssetTest::Header;
using AssetTest::MakeObject;
namespace BS = Game::Assets::BundleSources;
using Game::Assets::BundleRef;
using Game::Assets::HeaderRef;

class SourcesTest : public AssetTest::Fixture
{
protected:
    // A bundle with flags 4 is kept in the disk cache; with 0 that happens only for a name listed
    // through AddDiskCacheName.
    void Bundle(const std::string& id, int32_t flags)
    {
        AddBundle(id, Header(flags), [id] { return MakeObject(AssetKind::Other, id); });
    }
    struct Result
    {
        bool called = false;
        BundleRef bundle;
        HeaderRef header;
        bool fromFile = false;
    };
    // The callback holds r by reference, so the Result must outlive the load, including one still
    // waiting in a queue.
    Game::Assets::BundleCallback Into(Result& r)
    {
        return [&r](BundleRef b, HeaderRef h, bool f) {
            r.called = true;
            r.bundle = b;
            r.header = h;
            r.fromFile = f;
        };
    }
    // Runs frames until the callback has fired. The bound ends the loop if it never does, so
    // callers still have to check the result. The yield gives the background reader a chance to
    // run between frames.
    void FramesUntil(const Result& r)
    {
        for (int i = 0; i < 1000000 && !r.called; ++i)
        {
            Frame();
            std::this_thread::yield();
        }
    }
    static std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SourcesTest, ThreeCreationRoutes)
{
    Bundle("assets/plain", 0);
    Bundle("assets/cached", 4);
    Mount();
    Result immediate, routine, file;
    BS::LoadBundle("assets/plain", true, true, Into(immediate));
    EXPECT_TRUE(immediate.called);
    EXPECT_TRUE(immediate.bundle);
    EXPECT_EQ(m_Engine->immediate, 1);

    BS::LoadBundle("assets/plain", true, false, Into(routine));
    EXPECT_FALSE(routine.called); // polled over frames
    FramesUntil(routine);
    EXPECT_TRUE(routine.bundle);
    EXPECT_EQ(m_Engine->polled, 1);
    EXPECT_FALSE(routine.fromFile);

    // The body goes to the disk cache first, and the engine then opens that file instead of taking
    // bytes from memory.
    BS::LoadBundle("assets/cached", false, false, Into(file));
    FramesUntil(file);
    EXPECT_TRUE(file.bundle);
    EXPECT_TRUE(file.fromFile);
    EXPECT_EQ(m_Engine->fromFile, 1);
    ASSERT_TRUE(file.header);
    EXPECT_EQ(file.header->flags, 4);
}

TEST_F(SourcesTest, CachedNameSkipsThePackagesOnItsSecondLoad)
{
    Bundle("assets/listed", 0);
    Bundle("assets/flagged", 4);
    Mount();
    // One name is cached because of this list, the other because of its header flags; both must
    // behave the same below.
    Game::Assets::AssetLoader::AddDiskCacheName("assets/listed");
    for (const char* name : {"assets/listed", "assets/flagged"})
    {
        Result first, second;
        BS::LoadBundle(name, true, true, Into(first));
        FramesUntil(first);
        ASSERT_TRUE(first.bundle) << name;
        // Taken between the two loads: an unchanged count proves that the second one opened no
        // package.
        const int opens = BS::PackageOpenCount();
        BS::LoadBundle(name, false, false, Into(second));
        FramesUntil(second);
        EXPECT_TRUE(second.bundle) << name;
        EXPECT_TRUE(second.fromFile) << name;
        EXPECT_EQ(BS::PackageOpenCount(), opens) << name;
        // Header file plus bundle file equal the package entry.
        std::vector<uint8_t> joined = FileBytes(BS::CachePath(name) + BS::kHeaderSuffix);
        const std::vector<uint8_t> body = FileBytes(BS::CachePath(name));
        joined.insert(joined.end(), body.begin(), body.end());
        EXPECT_EQ(joined, PackageBytes(name)) << name;
    }
}

TEST_F(SourcesTest, HeaderAndBundleFilesCompareWithCmp)
{
    Bundle("assets/big", 4);
    Mount();
    Result r;
    BS::LoadBundleNow("assets/big", Into(r));
    ASSERT_TRUE(r.bundle);
    EXPECT_FALSE(r.fromFile); // LoadBundleNow never reports the file route
    const std::string whole = m_Dir + "/whole.bin";
    {
        const std::vector<uint8_t> bytes = PackageBytes("assets/big");
        std::ofstream(whole, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // The exit status of the pipeline is that of cmp, which is 0 only if the header file followed
    // by the bundle file equals the package entry byte for byte, lengths included.
    const std::string cmd = "cat '" + BS::CachePath("assets/big") + BS::kHeaderSuffix + "' '" +
                            BS::CachePath("assets/big") + "' | cmp -s - '" + whole + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The second synchronous load comes from the cache files, still not "from file".
    Result again;
    const int opens = BS::PackageOpenCount();
    BS::LoadBundleNow("assets/big", Into(again));
    EXPECT_TRUE(again.bundle);
    EXPECT_FALSE(again.fromFile);
    EXPECT_EQ(BS::PackageOpenCount(), opens);
}

TEST_F(SourcesTest, PlainBundleWritesNothing)
{
    Bundle("assets/plain", 0);
    Mount();
    Result r;
    BS::LoadBundle("assets/plain", true, true, Into(r));
    EXPECT_TRUE(r.bundle);
    EXPECT_FALSE(fs::exists(BS::CachePath("assets/plain")));
}

TEST_F(SourcesTest, CacheEscapingNamesAreRefused)
{
    // Covers parent steps, an absolute path, a backslash, a line break, an empty name, empty and
    // dot segments, a trailing slash and a colon. The accepted names show that a dot inside a
    // segment is allowed.
    const char* refused[] = {"../x", "a/../../x", "/etc/passwd", "a\\b", "a\nb", "", "a/./b", "a//b", "dir/", "c:x"};
    for (const char* name : refused)
        EXPECT_FALSE(BS::IsCacheableName(name)) << name;
    for (const char* name : {"a", "ui/common", "fonts/main_1.x"})
        EXPECT_TRUE(BS::IsCacheableName(name)) << name;
}

TEST_F(SourcesTest, RefusedNameLoadsFromMemoryWithAWarning)
{
    AddBundle("assets/odd..name", Header(4), [] { return MakeObject(AssetKind::Other, "odd"); });
    Mount();
    Result r;
    // The header asks for caching, but the parent step in the name rules out a cache path. The
    // checks below look under the root and under its bundlecache folder for a directory that the
    // name could have created.
    BS::LoadBundle("assets/../assets/odd..name", true, true, Into(r));
    FramesUntil(r);
    EXPECT_EQ(Count("Bundle name not usable in the cache"), 1);
    EXPECT_FALSE(fs::exists(m_Dir + "/root/assets"));
    EXPECT_FALSE(fs::exists(m_Dir + "/root/bundlecache/assets"));
}

TEST_F(SourcesTest, StaleStampEmptiesTheCache)
{
    Bundle("assets/c", 4);
    Mount();
    Result r;
    BS::LoadBundleNow("assets/c", Into(r));
    ASSERT_TRUE(fs::exists(BS::CachePath("assets/c")));
    // The same text that SetUp installed, so validation finds a match and keeps the files.
    BS::SetPackageStamp("test packages v1"); // same set: kept
    BS::ValidateCache();
    EXPECT_TRUE(fs::exists(BS::CachePath("assets/c")));
    BS::SetPackageStamp("test packages v2");
    BS::ValidateCache();
    EXPECT_FALSE(fs::exists(BS::CachePath("assets/c")));
    // After a mismatch the stamp file must hold the new text, or the next validation would empty
    // the cache again.
    std::ifstream stamp(BS::get_CacheDirectory() + BS::kStampFile);
    std::string text((std::istreambuf_iterator<char>(stamp)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "test packages v2");
}

TEST_F(SourcesTest, ShortStreamLeavesNoCacheFilesAndLoadsFromMemory)
{
    Bundle("assets/short", 4);
    Game::BundleHeader header = Header(4);
    std::vector<uint8_t> bytes = header.Write();
    const size_t headerLength = bytes.size();
    const std::string body = "bundle:assets/short";
    bytes.insert(bytes.end(), body.begin(), body.end());
    Game::Assets::BundleStream stream(bytes);
    // The whole header can be read, but only 3 of the body's 19 bytes, so the copy to disk runs
    // short.
    stream.readLimit = static_cast<int64_t>(headerLength + 3);
    auto read = BS::ReadHeader("assets/short", stream);
    ASSERT_TRUE(read);
    const std::string bundlePath = BS::CachePath("assets/short");
    EXPECT_FALSE(BS::WriteDiskCache("assets/short", stream, *read, bundlePath, bundlePath + BS::kHeaderSuffix));
    // The failed write has to leave the stream at the start of the body, since the same stream
    // feeds the load from memory further down.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(headerLength));
    EXPECT_EQ(Count("Bundle cache write failed: assets/short"), 1);
    // Nothing half-written stays behind.
    std::error_code ec;
    int files = 0;
    // With an error code argument, a missing cache directory gives an empty walk instead of an
    // exception.
    for (const auto& e : fs::recursive_directory_iterator(BS::get_CacheDirectory(), ec))
        files += e.is_regular_file() && e.path().filename() != BS::kStampFile ? 1 : 0;
    EXPECT_EQ(files, 0);
    stream.readLimit = -1;
    Result r;
    // The moved stream still stands just behind the header, which matters because the engine
    // recognises a body only if it starts with bundle:.
    BS::CreateImmediate(std::make_shared<Game::Assets::BundleStream>(std::move(stream)), read, Into(r),
                        "assets/short");
    EXPECT_TRUE(r.bundle);
}

TEST_F(SourcesTest, DamagedHeaderGivesANullBundle)
{
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0xff, 0xff, 0, 0};
    AddRawFile("assets/damaged", bytes);
    Mount();
    Result now, queued;
    BS::LoadBundleNow("assets/damaged", Into(now));
    EXPECT_TRUE(now.called);
    EXPECT_FALSE(now.bundle);
    BS::LoadBundle("assets/damaged", false, true, Into(queued));
    FramesUntil(queued);
    EXPECT_FALSE(queued.bundle);
    EXPECT_GE(Count("damaged bundle header"), 1); // the background read logs on its own thread
}

TEST_F(SourcesTest, MissingPackageFileDeliversNull)
{
    Mount();
    Result now, queued;
    BS::LoadBundleNow("assets/none", Into(now));
    EXPECT_TRUE(now.called);
    EXPECT_FALSE(now.bundle);
    BS::LoadBundle("assets/none", true, true, Into(queued));
    EXPECT_FALSE(queued.called); // handed over through the queue
    FramesUntil(queued);
    EXPECT_FALSE(queued.bundle);
    // The background read says it once, before it hands the null bundle over.
    const int before = ConsoleCount("assets/none");
    Result background;
    BS::LoadBundle("assets/none", false, true, Into(background));
    FramesUntil(background);
    EXPECT_FALSE(background.bundle);
    EXPECT_EQ(ConsoleCount("assets/none") - before, 1);
}

TEST_F(SourcesTest, TheImmediateRoutineReadsTheHeaderAndCreatesInOneStep)
{
    Bundle("assets/plain", 4);
    Mount();
    Result made, none;
    std::unique_ptr<Game::Routine> routine =
        BS::CreateImmediateRoutine(BS::OpenPackageStream("assets/plain"), Into(made), "assets/plain");
    // The single step finishes the routine, hence false; no frames are run.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(made.called);
    EXPECT_TRUE(made.bundle);
    ASSERT_TRUE(made.header);
    EXPECT_EQ(made.header->flags, 4);
    EXPECT_EQ(m_Engine->immediate, 1);
    EXPECT_FALSE(BS::CreateImmediateRoutine(nullptr, Into(none), "assets/none")->MoveNext());
    EXPECT_TRUE(none.called);
    EXPECT_FALSE(none.bundle);
}

TEST_F(SourcesTest, LoadFromPackageAsyncReadsARawBundle)
{
    const std::string body = "bundle:assets/raw";
    // The content is registered directly because AddBundle would put a header in front of the
    // body; this route gives the engine the file's bytes as they are.
    m_Engine->contents["assets/raw"] = AssetTest::BundleContent{[] { return MakeObject(AssetKind::Other, "raw"); }, 1};
    AddRawFile("assets/raw", std::vector<uint8_t>(body.begin(), body.end()));
    Mount();
    bool called = false;
    BundleRef bundle;
    BS::LoadFromPackageAsync("assets/raw", [&](BundleRef b) {
        called = true;
        bundle = b;
    });
    for (int i = 0; i < 1000000 && !called; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    EXPECT_TRUE(bundle);
}

// The quit while the reader has a load in hand and the loader queue has an action left for the
// next frame: the reader finishes the open it has begun and posts it, then the shut-down drops
// what both queues hold, the package buffer going back, without running any of it.
TEST_F(SourcesTest, ShutdownStopsTheReaderThenDropsTheQueuedLoads)
{
    Bundle("assets/plain", 0);
    Mount();
    std::promise<void> started;
    std::promise<void> release;
    std::future<void> go = release.get_future();
    Game::PackageStreams::GetHost().Enqueue([&] {
        started.set_value();
        go.wait();
    });
    // Waits until the reader is inside the held job, so the load below is certain to queue behind
    // it.
    started.get_future().wait();
    const int freedBefore = Game::NativeFiles::FreeBufferCallCount();
    Result r;
    BS::LoadBundle("assets/plain", false, false, Into(r)); // queued behind the held job
    int ran = 0;
    // Each pending action holds one copy of this pointer, so use_count is 1 plus the number of
    // actions not yet run or dropped.
    auto kept = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i) // a budget of two a frame: the third waits
        Game::Assets::AssetLoader::RunOnLoaderQueue([&ran, kept] { ++ran; });
    ASSERT_EQ(ran, 2);
    ASSERT_EQ(kept.use_count(), 2);
    // Must come before Shutdown, which stops the reader: the reader cannot end while its job still
    // waits for this.
    release.set_value();

    BS::Shutdown();
    EXPECT_FALSE(Game::PackageStreams::HasHost());
    EXPECT_EQ(BS::get_Queue().RoutineCount(), 0u);
    EXPECT_EQ(BS::get_Queue().PendingActionCount(), 0u);
    // The one package buffer opened for the queued load goes back exactly once.
    EXPECT_EQ(Game::NativeFiles::FreeBufferCallCount(), freedBefore + 1);
    EXPECT_EQ(kept.use_count(), 1);
    // These frames would run anything still left in the queues, so r and ran staying as they were
    // shows that both were emptied.
    Frames(3);
    EXPECT_FALSE(r.called);
    EXPECT_EQ(ran, 2);

    // The queues stay usable.
    Result after;
    BS::LoadBundle("assets/plain", true, true, Into(after));
    EXPECT_TRUE(after.bundle);
}
} // namespace BundleSourcesTests
