/*
 * Turns a bundle name into a live bundle and its header, from the disk cache when both cached
 * files exist and otherwise from the file packages. A package stream begins with the header; once
 * that is parsed, the rest is either copied to the cache and opened as a file, or handed to the
 * engine from memory, at once or through a polled request. Asynchronous package opens continue on
 * the reader thread, which parses and writes files but leaves engine calls and callbacks to the
 * main-thread queue. One lock guards cache writes and the check that the cache belongs to the
 * present package set. Failures reach the callback as a null bundle.
 */
#include "game/app/assets/BundleSources.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

#include "Runtime/Core/StartupCallbacks.h"
#include "game/app/AppLog.h"
#include "game/app/GameMain.h"
#include "game/app/assets/AssetLoader.h"

namespace fs = std::filesystem;

namespace Game::Assets
{
BundleStream::BundleStream(PackageStream stream) : m_Package(std::move(stream))
{
    if (m_Package)
    {
        // The data is borrowed from the package, not copied, so m_Package has to stay held for as
        // long as m_Data is read.
        m_Data = m_Package->Data();
        m_Length = m_Package->Length();
    }
}

BundleStream::BundleStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
{
    // The pointer is taken from m_Bytes after the move, so it refers to the buffer this object
    // owns.
    m_Data = m_Bytes.data();
    m_Length = static_cast<int64_t>(m_Bytes.size());
}

void BundleStream::Seek(int64_t position) { m_Position = std::clamp<int64_t>(position, 0, m_Length); }

// Copies at most count bytes and returns how many there were, which is less than count at the end.
// A negative readLimit means no limit. With length 100, position 90 and count 20, n is 10 and the
// position becomes 100; the next call returns 0. The outer max keeps n from going negative when
// the position already lies past readLimit.
int32_t BundleStream::Read(uint8_t* out, int32_t count)
{
    const int64_t end = readLimit >= 0 ? std::min(readLimit, m_Length) : m_Length;
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, end - m_Position));
    if (n > 0)
        std::memcpy(out, m_Data + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return static_cast<int32_t>(n);
}

// After this the length is 0, so Read returns 0 and Seek stays at 0. Pointers got from Data()
// earlier are no longer valid.
void BundleStream::Close()
{
    if (m_Package)
        m_Package->Dispose();
    m_Package.reset();
    m_Bytes.clear();
    m_Data = nullptr;
    m_Length = 0;
    m_Position = 0;
}

namespace BundleSources
{
namespace
{
std::mutex g_CacheLock; // the cache directory is written from the reader thread too
std::string g_CacheRoot;
std::string g_Stamp;
bool g_Validated = false;
std::atomic<int32_t> g_PackageOpens{0};

// Never destroyed: Shutdown empties it, and the exit handlers may run Shutdown after a static
// made later than this queue is gone.
MainThreadQueue& Queue()
{
    static MainThreadQueue* queue = new MainThreadQueue(kQueueName);
    return *queue;
}

// The rest of the stream as one array; the stream is closed either way.
std::vector<uint8_t> ReadRest(BundleStream& stream)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, stream.Length() - stream.Position())));
    if (!bytes.empty())
        stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Close();
    return bytes;
}

// An empty callback is allowed and skipped here, as calling an empty std::function would throw.
void Deliver(const BundleCallback& callback, BundleRef bundle, HeaderRef header, bool fromFile)
{
    if (callback)
        callback(std::move(bundle), std::move(header), fromFile);
}

// Describes the package set as one line per .pck file with its path, size and modification time to
// the nanosecond. Replacing, adding or removing a package therefore changes the text. Folders that
// are empty or missing are passed over.
std::string DefaultStamp()
{
    std::string stamp;
    std::vector<std::string> folders = {GameMain::GetStreamingDataFolder(), GameMain::GetDataRoot()};
    std::vector<std::string> lines;
    for (const std::string& folder : folders)
    {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec))
            continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
        {
            if (!e.is_regular_file(ec) || e.path().extension() != ".pck")
                continue;
            struct stat st;
            if (stat(e.path().c_str(), &st) != 0)
                continue;
            lines.push_back(e.path().string() + " " + std::to_string(st.st_size) + " " +
                            std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
                            std::to_string(st.st_mtim.tv_nsec));
        }
    }
    // Directory iteration has no fixed order, so without the sort the same packages could give
    // different stamps and empty the cache for nothing.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        stamp += line + "\n";
    // The stamp is never empty, so a missing stamp file, which reads as an empty string, cannot
    // pass for a match.
    return stamp.empty() ? std::string("no packages\n") : stamp;
}

// Under g_CacheLock. Cache files made from an older package set would keep serving the old
// bundles after a patch, so a changed set empties the cache first.
void ValidateLocked()
{
    if (g_Validated)
        return;
    // Set before the work, so the comparison runs once and not for each bundle, until
    // SetCacheRoot, SetPackageStamp or ResetForTests clears it.
    g_Validated = true;
    const std::string dir = get_CacheDirectory();
    const std::string expected = g_Stamp.empty() ? DefaultStamp() : g_Stamp;
    std::error_code ec;
    std::string found;
    {
        std::ifstream in(dir + kStampFile, std::ios::binary);
        if (in)
            found.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (found == expected)
        return;
    if (fs::exists(dir, ec))
    {
        AppLog::Info("Bundle cache made from another package set; emptied: " + dir);
        fs::remove_all(dir, ec);
    }
    // The directory has to exist again before the stamp can be written, both after the removal and
    // on a first run where there was none.
    fs::create_directories(dir, ec);
    std::ofstream(dir + kStampFile, std::ios::binary) << expected;
}

// Both files are required because WriteDiskCache puts the bundle in place last: a header on its
// own means an unfinished write.
bool BothCached(const std::string& bundlePath, const std::string& headerPath)
{
    std::error_code ec;
    return fs::is_regular_file(bundlePath, ec) && fs::is_regular_file(headerPath, ec);
}

// The shared tail of the package routes (4 outcomes); `post` hands over with the locked
// posts (reader thread) or runs through the queue (main thread).
void ContinueFromStream(const std::string& name, StreamRef stream, bool createImmediate, const BundleCallback& callback,
                        bool fromReaderThread)
{
    MainThreadQueue& queue = Queue();
    // The lambdas given to this capture by value, since they may run after this function has
    // returned and its reference parameters are gone.
    auto runAction = [&queue, fromReaderThread](MainThreadQueue::Action action) {
        if (fromReaderThread)
            queue.Post(std::move(action));
        else
            queue.RunOrQueue(std::move(action));
    };
    if (!stream)
    {
        AppLog::Warning("Bundle file missing from the packages: " + name);
        // Failures are posted on both routes, so the caller gets its answer through the queue and
        // not from inside this function.
        queue.Post([callback] { Deliver(callback, nullptr, nullptr, false); });
        return;
    }
    // Reading the header moves the stream to the first byte of the bundle, which is where both the
    // cache write and the creation from memory expect it.
    HeaderRef header = ReadHeader(name, *stream);
    if (!header)
    {
        stream->Close();
        queue.Post([callback] { Deliver(callback, nullptr, nullptr, false); });
        return;
    }
    if (IsCacheableName(name))
    {
        const std::string bundlePath = CachePath(name);
        const std::string headerPath = bundlePath + kHeaderSuffix;
        // If the write is declined or fails, the stream is back at the start of the bundle and the
        // code below goes on from memory. A cache failure therefore costs speed later but does not
        // fail this load.
        if (WriteDiskCache(name, *stream, *header, bundlePath, headerPath))
        {
            stream->Close();
            runAction([bundlePath, headerPath, callback] { CreateFromFile(bundlePath, headerPath, callback, true); });
            return;
        }
    }
    if (!createImmediate)
    {
        auto routine = CreateFromStreamRoutine(stream, header, callback);
        // The queue gets a wrapper that shares ownership of the routine and forwards each step;
        // std::function needs a copyable lambda, and one holding a unique_ptr would not be.
        std::shared_ptr<Routine> shared(std::move(routine));
        queue.PostRoutine(std::make_unique<LambdaRoutine>([shared](LambdaRoutine&) { return shared->MoveNext(); }));
        return;
    }
    runAction([stream, header, callback, name] { CreateImmediate(stream, header, callback, name); });
}
} // namespace

// Also makes the queue's behaviour, so this is for the main thread. Code running on the reader
// thread uses Queue() instead, which leaves the behaviour alone.
MainThreadQueue& get_Queue()
{
    MainThreadQueue& queue = Queue();
    queue.EnsureBehaviour();
    return queue;
}
float get_TimeBudget() { return Queue().get_timeBudget(); }
void set_TimeBudget(float seconds) { Queue().set_timeBudget(seconds); }

std::string get_CacheDirectory()
{
    std::string root = g_CacheRoot.empty() ? GameMain::GetDataRoot() : g_CacheRoot;
    // The separator is added only when missing: "/data/game" and "/data/game/" give the same
    // directory. An empty root stays empty, which leaves a relative path and not one at the file
    // system's root.
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root + kCacheSubPath;
}

void SetCacheRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    g_CacheRoot = root;
    // The new directory may hold files of another package set, so the next load has to compare its
    // stamp again.
    g_Validated = false;
}

void SetPackageStamp(const std::string& stamp)
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    g_Stamp = stamp;
    // The next validation compares the stamp file with this text and empties the cache if they
    // differ. An empty stamp brings back the one computed from the package files.
    g_Validated = false;
}

std::string CurrentPackageStamp() { return g_Stamp.empty() ? DefaultStamp() : g_Stamp; }

void ValidateCache()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    ValidateLocked();
}

// Tells whether a bundle name can serve as a relative path below the cache directory. "ui/main"
// passes; "/ui", "ui/", "ui//main" and "../ui" do not. A refused name can still be loaded, but
// only from memory.
bool IsCacheableName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
            return false;
    for (const auto& part : fs::path(name))
        if (part == ".." || part == "." || part.empty())
            return false;
    // As a last test the joined path is normalised and must begin with the cache directory and go
    // on beyond it, so the result cannot lie elsewhere or be the directory itself.
    const fs::path dir = fs::path(get_CacheDirectory()).lexically_normal();
    const fs::path full = (dir / name).lexically_normal();
    const std::string d = dir.string(), f = full.string();
    return f.size() > d.size() && f.compare(0, d.size(), d) == 0;
}

std::string CachePath(const std::string& name) { return get_CacheDirectory() + name; }

StreamRef OpenPackageStream(const std::string& name)
{
    // Counts attempts, so a package that is not found is included. The asynchronous routes add to
    // the same counter themselves.
    ++g_PackageOpens;
    PackageStream stream = PackageStreams::Open(name);
    if (!stream)
    {
        AppLog::Warning("Bundle package file not found: " + name);
        return nullptr;
    }
    return std::make_shared<BundleStream>(std::move(stream));
}

// Parses from the current position and, on success, moves the stream just past the header: from 0
// with 64 bytes consumed, it stands at 64. On failure it returns null and the position is
// unchanged.
HeaderRef ReadHeader(const std::string& name, BundleStream& stream)
{
    auto header = std::make_shared<BundleHeader>();
    size_t consumed = 0;
    std::string error;
    const int64_t at = stream.Position();
    if (!header->Read(stream.Data() + at, static_cast<size_t>(stream.Length() - at), consumed, error))
    {
        AppLog::Warning("Bundle " + name + ": " + error);
        return nullptr;
    }
    stream.Seek(at + static_cast<int64_t>(consumed));
    return header;
}

void CopyToFile(const std::string& path, BundleStream& stream, int64_t count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    uint8_t buffer[1024];
    // Copies in blocks of up to 1024 bytes: a count of 2500 takes reads of 1024, 1024 and 452. A
    // short read throws, so a truncated stream cannot end up as a cache file that looks complete.
    while (count > 0)
    {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, sizeof buffer));
        if (stream.Read(buffer, n) < n)
            throw std::runtime_error("the stream ended before the bundle was copied");
        out.write(reinterpret_cast<const char*>(buffer), n);
        if (!out)
            throw std::runtime_error("cannot write " + path);
        count -= n;
    }
}

// Splits a package stream into a header file and a bundle file. The stream must start with the
// header and stand right behind it: at position 64 of 1000 bytes, the first 64 go to the header
// file and the other 936 to the bundle file. False means that nothing usable was cached and the
// stream is back where it stood, so the caller can still create the bundle from memory.
bool WriteDiskCache(const std::string& name, BundleStream& stream, const BundleHeader& header,
                    const std::string& bundlePath, const std::string& headerPath)
{
    if (!header.HasFlag(BundleHeader::kDiskCache) && !AssetLoader::ShouldCacheToDisk(name))
        return false;
    std::lock_guard<std::mutex> lock(g_CacheLock);
    // Validation comes before the first write, because it may empty the whole directory. The lock
    // is already held and std::mutex is not recursive, so ValidateCache must not be called here.
    ValidateLocked();
    const int64_t p = stream.Position();
    std::string headerTemp, bundleTemp;
    try
    {
        const int64_t h = p;
        fs::create_directories(fs::path(bundlePath).parent_path());
        // The old pair goes first, so a failure later on cannot leave a new header beside an old
        // bundle.
        fs::remove(bundlePath);
        fs::remove(headerPath);
        stream.Seek(p - h);
        std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        // The mask keeps the number within 31 bits. The temporary files lie next to their targets,
        // so each rename stays within one directory and the final name appears only when the
        // copying is over.
        const std::string suffix = std::to_string(random() & 0x7fffffffu);
        headerTemp = headerPath + suffix;
        CopyToFile(headerTemp, stream, h);
        fs::rename(headerTemp, headerPath);
        // An empty name tells the handler below that no temporary file is left to remove; after
        // the rename the data lives under headerPath.
        headerTemp.clear();
        bundleTemp = bundlePath + suffix;
        CopyToFile(bundleTemp, stream, stream.Length() - stream.Position());
        // This rename completes the pair. Until it happens, BothCached is false and the load
        // treats the bundle as not cached.
        fs::rename(bundleTemp, bundlePath);
        return true;
    }
    catch (const std::exception& e)
    {
        // No half-written files stay behind; the header file alone is not a cache hit, but
        // it goes too so that a later load writes both again.
        std::error_code ec;
        if (!headerTemp.empty())
            fs::remove(headerTemp, ec);
        if (!bundleTemp.empty())
            fs::remove(bundleTemp, ec);
        fs::remove(headerPath, ec);
        // The copying moved the stream, so it is put back behind the header; otherwise creation
        // from memory would start in the middle of the bundle or at its end.
        stream.Seek(p);
        AppLog::Warning("Bundle cache write failed: " + name + " | " + e.what());
        return false;
    }
}

// Reads the header file first and opens the bundle only if that worked. All header failures are
// thrown to the one handler, which delivers nulls. A null bundle from the engine is delivered
// together with its header, so a header alone does not prove that there is a bundle.
void CreateFromFile(const std::string& bundlePath, const std::string& headerPath, const BundleCallback& callback,
                    bool fromFile)
{
    auto header = std::make_shared<BundleHeader>();
    try
    {
        std::ifstream in(headerPath, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot open");
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t consumed = 0;
        std::string error;
        if (!header->Read(bytes.data(), bytes.size(), consumed, error))
            throw std::runtime_error(error);
    }
    catch (const std::exception& e)
    {
        AppLog::Warning("Bundle header file unreadable: " + headerPath + " | " + e.what());
        Deliver(callback, nullptr, nullptr, false);
        return;
    }
    BundleRef bundle = AssetEngine::Get().CreateFromFile(bundlePath);
    Deliver(callback, bundle, header, fromFile);
}

void CreateImmediate(StreamRef stream, HeaderRef header, const BundleCallback& callback, const std::string& name)
{
    if (!stream)
    {
        Deliver(callback, nullptr, nullptr, false);
        return;
    }
    // Takes everything from the current position and closes the stream, so the stream cannot be
    // used for a second attempt.
    std::vector<uint8_t> bytes = ReadRest(*stream);
    // Profiling starts after the read, so the measured time covers the creation alone.
    AssetLoader::ProfileBundleBegin();
    BundleRef bundle = AssetEngine::Get().CreateFromMemoryImmediate(bytes);
    if (!bundle)
        AppLog::Warning("Bundle could not be created: " + name);
    AssetLoader::ProfileBundleEnd(name);
    Deliver(callback, bundle, header, false);
}

std::unique_ptr<Routine> CreateFromStreamRoutine(StreamRef stream, HeaderRef header, BundleCallback callback)
{
    // The request is held through a shared pointer so that the lambda can be copied and all copies
    // see the same request. Null inside it means that the first step has not run yet.
    auto request = std::make_shared<std::unique_ptr<AssetBundleCreateRequest>>();
    return std::make_unique<LambdaRoutine>([stream, header, callback, request](LambdaRoutine&) mutable -> bool {
        if (!*request)
        {
            if (!stream)
            {
                Deliver(callback, nullptr, nullptr, false);
                return false;
            }
            std::vector<uint8_t> bytes = ReadRest(*stream);
            // The bytes have been taken out, so the routine lets go of the stream and does not
            // keep it through the wait. The null check above is reached only on the first step and
            // is not misled by this.
            stream.reset();
            *request = AssetEngine::Get().CreateFromMemory(bytes);
            if (!*request)
            {
                Deliver(callback, nullptr, nullptr, false);
                return false;
            }
        }
        // True asks to be stepped again, false ends the routine. The callback runs on the step
        // that returns false, so it is called once.
        if (!(*request)->isDone())
            return true;
        BundleRef bundle = (*request)->assetBundle();
        if (bundle)
            Deliver(callback, bundle, header, false);
        else
            Deliver(callback, nullptr, nullptr, false);
        return false;
    });
}

std::unique_ptr<Routine> CreateFromPackageRoutine(StreamRef stream, std::function<void(BundleRef)> callback,
                                                  const std::string& name)
{
    auto request = std::make_shared<std::unique_ptr<AssetBundleCreateRequest>>();
    return std::make_unique<LambdaRoutine>([stream, callback, request, name](LambdaRoutine&) mutable -> bool {
        if (!*request)
        {
            if (!stream)
            {
                if (callback)
                    callback(nullptr);
                return false;
            }
            stream->Seek(0); // the whole file: no header on this route
            // ReadRest starts at the current position, so the rewind above is what makes it
            // deliver the complete file.
            std::vector<uint8_t> bytes = ReadRest(*stream);
            stream.reset();
            *request = AssetEngine::Get().CreateFromMemory(bytes);
            if (!*request)
            {
                AppLog::Warning("Bundle request could not be made: " + name);
                if (callback)
                    callback(nullptr);
                return false;
            }
        }
        if (!(*request)->isDone())
            return true;
        BundleRef bundle = (*request)->assetBundle();
        if (!bundle)
            AppLog::Warning("Bundle could not be created from the package: " + name);
        if (callback)
            callback(bundle);
        return false;
    });
}

std::unique_ptr<Routine> CreateFromMemoryRoutine(std::vector<uint8_t> bytes, std::function<void(BundleRef)> callback)
{
    auto request = std::make_shared<std::unique_ptr<AssetBundleCreateRequest>>();
    // The buffer is shared between copies of the lambda and lives as long as the routine, so it
    // remains available while the request is in progress.
    auto data = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    return std::make_unique<LambdaRoutine>([data, callback, request](LambdaRoutine&) -> bool {
        if (!*request)
        {
            *request = AssetEngine::Get().CreateFromMemory(*data);
            if (!*request)
            {
                if (callback)
                    callback(nullptr);
                return false;
            }
        }
        if (!(*request)->isDone())
            return true;
        if (callback)
            callback((*request)->assetBundle());
        return false;
    });
}

// Puts both the header parsing and the creation off until the routine is stepped; a single step
// does all the work.
std::unique_ptr<Routine> CreateImmediateRoutine(StreamRef stream, BundleCallback callback, const std::string& name)
{
    return std::make_unique<LambdaRoutine>([stream, callback, name](LambdaRoutine&) -> bool {
        HeaderRef header = stream ? ReadHeader(name, *stream) : nullptr;
        CreateImmediate(stream, header, callback, name);
        return false;
    });
}

// Tries the disk cache first and opens a package only when the pair is not there. With readSync
// the package is opened and parsed on the calling thread; without it the rest runs from the open
// callback. Call it on the main thread, since get_Queue makes the queue's behaviour.
void LoadBundle(const std::string& name, bool readSync, bool createImmediate, BundleCallback callback)
{
    MainThreadQueue& queue = get_Queue();
    const bool cacheable = IsCacheableName(name);
    if (!cacheable)
        AppLog::Warning("Bundle name not usable in the cache, loading from memory: " + name);
    if (cacheable)
    {
        // Must come before the BothCached test, or files from an older package set would be taken
        // for hits.
        ValidateCache();
        const std::string bundlePath = CachePath(name);
        const std::string headerPath = bundlePath + kHeaderSuffix;
        if (BothCached(bundlePath, headerPath))
        {
            queue.RunOrQueue([bundlePath, headerPath, callback] { CreateFromFile(bundlePath, headerPath, callback, true); });
            return;
        }
    }
    if (!readSync)
    {
        ++g_PackageOpens;
        PackageStreams::OpenAsync(name, [name, createImmediate, callback](PackageStream stream) {
            // A missing package is told once, by the shared tail.
            StreamRef s;
            if (stream)
                s = std::make_shared<BundleStream>(std::move(stream));
            // The last argument says that this runs on the reader thread, so the work is posted to
            // the queue and no engine call is made here.
            ContinueFromStream(name, s, createImmediate, callback, true);
        });
        return;
    }
    ContinueFromStream(name, OpenPackageStream(name), createImmediate, callback, false);
}

// Runs every step on the calling thread without the queue, so the callback has been called, with a
// bundle or with nulls, by the time this returns.
void LoadBundleNow(const std::string& name, BundleCallback callback)
{
    const bool cacheable = IsCacheableName(name);
    if (!cacheable)
        AppLog::Warning("Bundle name not usable in the cache, loading from memory: " + name);
    std::string bundlePath, headerPath;
    if (cacheable)
    {
        ValidateCache();
        bundlePath = CachePath(name);
        headerPath = bundlePath + kHeaderSuffix;
        if (BothCached(bundlePath, headerPath))
        {
            CreateFromFile(bundlePath, headerPath, callback, false);
            return;
        }
    }
    StreamRef stream = OpenPackageStream(name);
    if (!stream)
    {
        Deliver(callback, nullptr, nullptr, false);
        return;
    }
    HeaderRef header = ReadHeader(name, *stream);
    if (!header)
    {
        stream->Close();
        Deliver(callback, nullptr, nullptr, false);
        return;
    }
    // The order of the tests matters: for a name that is not cacheable both paths are still empty
    // and must not reach WriteDiskCache. When the write is declined or fails, the stream still
    // stands behind the header and serves the creation from memory.
    if (!cacheable || !WriteDiskCache(name, *stream, *header, bundlePath, headerPath))
    {
        CreateImmediate(stream, header, callback, name);
        return;
    }
    stream->Close();
    CreateFromFile(bundlePath, headerPath, callback, false);
}

void LoadFromPackageAsync(const std::string& name, std::function<void(BundleRef)> callback)
{
    get_Queue(); // the queue's behaviour is made here, on the main thread
    ++g_PackageOpens;
    PackageStreams::OpenAsync(name, [name, callback](PackageStream stream) {
        StreamRef s;
        if (stream)
            s = std::make_shared<BundleStream>(std::move(stream));
        else
            AppLog::Warning("Bundle file missing from the packages: " + name);
        // Even a missing package goes through the routine, which calls back with null on its first
        // step, so the callback runs from the queue in both cases.
        std::shared_ptr<Routine> routine(CreateFromPackageRoutine(s, callback, name));
        Queue().PostRoutine(std::make_unique<LambdaRoutine>([routine](LambdaRoutine&) { return routine->MoveNext(); }));
    });
}

// The queue is cleared last, after the package host whose open callbacks post to it has been
// destroyed. Actions dropped here never run, so loads still waiting get no callback.
void Shutdown()
{
    PackageStreams::DestroyHost();
    AssetLoader::DropQueuedActions();
    Queue().Clear();
}

namespace
{
// The pending loads hold buffers of the file layer's pool and callbacks into the loader: they go
// here, while all they reach is still there. Run first among the shut-down functions (the highest
// order), before the engine tears its memory down.
void* g_BundleShutdownRegistration =
    RegisterStartupCallbacks(&g_BundleShutdownRegistration, nullptr, &Shutdown, 1000);
} // namespace

int32_t PackageOpenCount() { return g_PackageOpens.load(); }

// Restores the settings and drops queued work, but leaves the files in the cache directory; the
// next load checks their stamp again because g_Validated is false.
void ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    g_CacheRoot.clear();
    g_Stamp.clear();
    g_Validated = false;
    g_PackageOpens = 0;
    Queue().set_timeBudget(0.0f);
    Queue().Clear();
}
} // namespace BundleSources
} // namespace Game::Assets
