#pragma once
// NativeFiles: the managed face of the native file layer: the package layers and their
// packages, the reads built on them, and the bridge of the layer's log output. The buffer
// a read returns belongs to the caller until it is handed back with FreeBuffer, exactly
// once on every path. Paths of kMaxNativePath bytes or more are refused before the native
// call (the native layer copies them into fixed buffers of that size).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game::NativeFiles
{
// The path's UTF-8 bytes followed by one zero byte (the length passed counts it).
std::vector<char> ToNativePath(const std::string& utf8Path);
// Looks the path up through the package layers. Missing: false, null buffer, size 0.
bool ReadPackageFile(const std::string& path, unsigned char*& buffer, int32_t& size);
// Hands a buffer back to the file module's pool; null is accepted.
void FreeBuffer(unsigned char* buffer);

inline constexpr size_t kMaxNativePath = 1024;
// Whether the path's UTF-8 form fits the native layer's buffers.
bool IsPathAccepted(const std::string& utf8Path);

// Base folders of layers 0 and 1, filled by the game's path set-up.
extern std::string PrimaryFolder;
extern std::string SecondaryFolder;

bool SetPackageLayer(int layer, const std::string& baseFolder, bool searchDisk);
void SetLayerReadOnly(int layer, bool readOnly);
void SetLayerKeepEntryRecords(int layer, bool keep);
bool SelectPackageKey(int selector);
bool OpenPackage(int layer, const std::string& packagePath, const std::string& folder);
bool CloseAllPackages();
// A file outside the packages; a directory or a missing file is not found.
bool ReadDiskFile(const std::string& path, unsigned char*& buffer, int32_t& size);
// Writes the PNG form beside the GIF: 0 success, 1 failure.
int ConvertGifToPng(const std::string& gifPath);

// The file's bytes, or false (out untouched) when no layer has it.
bool ReadPackageBytes(const std::string& path, std::vector<unsigned char>& out);
// As ReadPackageBytes; a missing file throws std::runtime_error naming the path.
std::vector<unsigned char> ReadAllBytes(const std::string& path);
std::string ReadAllText(const std::string& path);

// A read-only view over one native buffer; Dispose hands the buffer back the first time only.
class PackageBufferStream
{
public:
    PackageBufferStream(unsigned char* buffer, int32_t size) : m_Buffer(buffer), m_Size(size) {}
    ~PackageBufferStream() { Dispose(); }
    PackageBufferStream(const PackageBufferStream&) = delete;
    PackageBufferStream& operator=(const PackageBufferStream&) = delete;

    const unsigned char* Data() const { return m_Buffer; }
    int32_t Length() const { return m_Size; }
    bool IsReleased() const { return m_Released; }
    // Copies up to count bytes from the current position; answers the count copied.
    int32_t Read(unsigned char* out, int32_t count);
    void Dispose();

private:
    unsigned char* m_Buffer;
    int32_t m_Size;
    int32_t m_Position = 0;
    bool m_Released = false;
};
// The file as a stream over the native buffer, without a copy; missing: std::runtime_error.
std::unique_ptr<PackageBufferStream> OpenPackageStream(const std::string& path);

// Test seam: counts FreeBuffer calls (null buffers included).
int FreeBufferCallCount();
// Owns one buffer of the file layer and hands it back once, on every path.
class PackageBuffer
{
public:
    PackageBuffer() = default;
    ~PackageBuffer() { Release(); }
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;

    bool Read(const std::string& path) { return ReadPackageFile(path, m_Buffer, m_Size); }
    const unsigned char* Data() const { return m_Buffer; }
    int32_t Size() const { return m_Size; }
    void Release()
    {
        FreeBuffer(m_Buffer);
        m_Buffer = nullptr;
        m_Size = 0;
    }

private:
    unsigned char* m_Buffer = nullptr;
    int32_t m_Size = 0;
};
} // namespace Game::NativeFiles

namespace Game::NativeLogBridge
{
// Registers both handlers with the file module; their entry points stay valid for the run.
void Install();
// Level 0, 1 and 4 are errors, 2 warnings, 3 messages; other levels are dropped.
void OnFileModuleLog(int level, const char* text);
void OnTaskLog(const char* text);
} // namespace Game::NativeLogBridge
