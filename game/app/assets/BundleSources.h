#pragma once
// BundleSources turns a bundle name into a loaded engine bundle for the asset loader: bundle
// files come from the native file packages (a BundleHeader record, then the engine's bundle
// bytes) or from the disk cache, and become bundles at once, by a polling routine or from
// the cache files. Every result reaches one callback shape on the main thread:
// (bundle or null, header or null, fromFile).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/assets/AssetEngine.h"
#include "game/app/services/MainThreadQueue.h"
#include "game/app/services/PackageStreams.h"
#include "game/ui-glue/BundleHeader.h"

namespace Game::Assets
{
typedef std::shared_ptr<BundleHeader> HeaderRef;
typedef std::function<void(BundleRef, HeaderRef, bool fromFile)> BundleCallback;

// A seekable read view over a package file's bytes.
class BundleStream
{
public:
    explicit BundleStream(PackageStream stream);
    explicit BundleStream(std::vector<uint8_t> bytes);
    int64_t Length() const { return m_Length; }
    int64_t Position() const { return m_Position; }
    void Seek(int64_t position);
    int32_t Read(uint8_t* out, int32_t count);
    const uint8_t* Data() const { return m_Data; }
    void Close();
    // Test seam: reads stop at this offset (a stream that ends early).
    int64_t readLimit = -1;

private:
    PackageStream m_Package;
    std::vector<uint8_t> m_Bytes;
    const uint8_t* m_Data = nullptr;
    int64_t m_Length = 0;
    int64_t m_Position = 0;
};
typedef std::shared_ptr<BundleStream> StreamRef;

namespace BundleSources
{
inline constexpr const char* kQueueName = "BundleQueue";
inline constexpr const char* kCacheSubPath = "bundlecache/";
inline constexpr const char* kHeaderSuffix = ".hdr";
inline constexpr const char* kStampFile = "packages.stamp";

MainThreadQueue& get_Queue();
float get_TimeBudget();
void set_TimeBudget(float seconds);

// GameMain's data root followed by the cache sub-path (ends with '/').
std::string get_CacheDirectory();
// Test seam and restart: a different root; empty returns to GameMain's.
void SetCacheRoot(const std::string& root);
// The package set the cache was made from; a mismatch with the stamp in the cache
// directory empties the cache before first use. Empty: computed from the package files.
void SetPackageStamp(const std::string& stamp);
std::string CurrentPackageStamp();
// Checks the stamp once per run (or after SetPackageStamp / SetCacheRoot).
void ValidateCache();

// Names from scripts and headers: no "..", no absolute path, no backslash or control
// character, and the cache path must stay under the cache directory.
bool IsCacheableName(const std::string& name);
std::string CachePath(const std::string& name);

void LoadBundle(const std::string& name, bool readSync, bool createImmediate, BundleCallback callback);
void LoadBundleNow(const std::string& name, BundleCallback callback);
void LoadFromPackageAsync(const std::string& name, std::function<void(BundleRef)> callback);

StreamRef OpenPackageStream(const std::string& name);
// Null (with a warning) for a damaged header; the stream then stays where it was.
HeaderRef ReadHeader(const std::string& name, BundleStream& stream);
bool WriteDiskCache(const std::string& name, BundleStream& stream, const BundleHeader& header,
                    const std::string& bundlePath, const std::string& headerPath);
void CopyToFile(const std::string& path, BundleStream& stream, int64_t count);
void CreateFromFile(const std::string& bundlePath, const std::string& headerPath, const BundleCallback& callback,
                    bool fromFile);
void CreateImmediate(StreamRef stream, HeaderRef header, const BundleCallback& callback, const std::string& name);
std::unique_ptr<Routine> CreateFromStreamRoutine(StreamRef stream, HeaderRef header, BundleCallback callback);
std::unique_ptr<Routine> CreateFromPackageRoutine(StreamRef stream, std::function<void(BundleRef)> callback,
                                                  const std::string& name);
std::unique_ptr<Routine> CreateFromMemoryRoutine(std::vector<uint8_t> bytes, std::function<void(BundleRef)> callback);
// One step: reads the stream's header, then creates the bundle from the rest at once.
std::unique_ptr<Routine> CreateImmediateRoutine(StreamRef stream, BundleCallback callback, const std::string& name);

// The engine's shut-down runs this (registered as a shut-down function) before static objects
// go: the package reader stops first, an open it has begun still posting here; then every load
// queued for the main thread, on this queue and on the asset loader's, is dropped with the file
// buffers it holds. The queues stay usable.
void Shutdown();

// Counts package opens (tests check that cached loads skip the packages).
int32_t PackageOpenCount();
void ResetForTests();
} // namespace BundleSources
} // namespace Game::Assets
