/*
 * Wraps the native file layer: paths become zero-terminated byte arrays, and file contents come
 * back as native buffers the caller must return. ReadPackageFile is the base of the package reads:
 * ReadPackageBytes copies its buffer into a vector and frees it, ReadAllBytes and ReadAllText
 * build on that copy, and OpenPackageStream passes the buffer itself to a stream that frees it on
 * Dispose. ReadDiskFile follows the same ownership rule for files outside the packages. The log
 * bridge at the end sends native messages to LuaLog.
 */
#include "game/lua/native/NativeFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Patcher/Gif2Png.h"
#include "game/lua/LuaLog.h"

namespace Game::NativeFiles
{
// Moves only in FreeBuffer; buffers of oversized files go straight to af_FreeBuffer and are not
// counted.
static int g_FreeCallsCounter = 0;

std::vector<char> ToNativePath(const std::string& utf8Path)
{
    std::vector<char> bytes(utf8Path.begin(), utf8Path.end());
    // The longest accepted path, 1023 bytes, becomes exactly 1024 with this zero.
    bytes.push_back('\0');
    return bytes;
}

bool ReadPackageFile(const std::string& path, unsigned char*& buffer, int32_t& size)
{
    // Cleared first so that a failed read leaves null and 0, which lets callers pass the buffer to
    // FreeBuffer without looking at the result.
    buffer = nullptr;
    size = 0;
    // Refused without a log line, unlike ReadDiskFile, whose check goes through Accept.
    if (path.size() >= kMaxNativePath)
        return false;
    std::vector<char> native = ToNativePath(path);
    unsigned char* data = nullptr;
    unsigned int length = 0;
    if (!af_ReadFileAllBytes(native.data(), static_cast<int>(native.size()), &data, &length))
        return false;
    if (length > static_cast<unsigned int>(std::numeric_limits<int32_t>::max()))
    {
        // Sizes cross as signed 32-bit counts: a larger file is refused, its buffer returned.
        af_FreeBuffer(data);
        return false;
    }
    buffer = data;
    size = static_cast<int32_t>(length);
    return true;
}

void FreeBuffer(unsigned char* buffer)
{
    ++g_FreeCallsCounter;
    af_FreeBuffer(buffer);
}
} // namespace Game::NativeFiles

// ---- Layers, packages and the reads built on them ----

namespace Game::NativeFiles
{
namespace
{
const char* const kMissingFileText = "Package file not found: ";
const char* const kRefusedPathText = "Path refused by the file layer (1024 bytes or more): ";

bool Accept(const std::string& path)
{
    if (IsPathAccepted(path))
        return true;
    // Only the first 64 bytes are logged, since a path refused here has at least 1024.
    LuaLog::Error(kRefusedPathText + path.substr(0, 64) + "...");
    return false;
}
} // namespace

std::string PrimaryFolder;
std::string SecondaryFolder;

bool IsPathAccepted(const std::string& utf8Path)
{
    return utf8Path.size() < kMaxNativePath;
}

bool SetPackageLayer(int layer, const std::string& baseFolder, bool searchDisk)
{
    if (!Accept(baseFolder))
        return false;
    std::vector<char> native = ToNativePath(baseFolder);
    // No length is passed in this call, so the closing zero is what marks the end of the folder.
    return af_SetPackageLayer(layer, native.data(), searchDisk);
}

void SetLayerReadOnly(int layer, bool readOnly) { af_SetLayerReadOnly(layer, readOnly); }
void SetLayerKeepEntryRecords(int layer, bool keep) { af_SetLayerKeepEntryRecords(layer, keep); }
bool SelectPackageKey(int selector) { return af_SelectPackageKey(selector); }
bool CloseAllPackages() { return af_CloseAllPackages(); }

bool OpenPackage(int layer, const std::string& packagePath, const std::string& folder)
{
    // Stops at the first refused path, so one call logs at most one refusal. The sizes passed
    // below include the closing zero.
    if (!Accept(packagePath) || !Accept(folder))
        return false;
    std::vector<char> name = ToNativePath(packagePath);
    std::vector<char> dir = ToNativePath(folder);
    return af_OpenPackage(layer, name.data(), static_cast<int>(name.size()), dir.data(), static_cast<int>(dir.size()));
}

bool ReadDiskFile(const std::string& path, unsigned char*& buffer, int32_t& size)
{
    buffer = nullptr;
    size = 0;
    if (!Accept(path))
        return false;
    std::vector<char> native = ToNativePath(path);
    unsigned char* data = nullptr;
    unsigned int length = 0;
    if (!af_ReadDiskFileAllBytes(native.data(), static_cast<int>(native.size()), &data, &length))
        return false;
    if (length > static_cast<unsigned int>(std::numeric_limits<int32_t>::max()))
    {
        af_FreeBuffer(data);
        return false;
    }
    buffer = data;
    size = static_cast<int32_t>(length);
    return true;
}

int ConvertGifToPng(const std::string& gifPath)
{
    if (!Accept(gifPath))
        return 1;
    // Any non-zero converter result becomes 1, the same answer a refused path gets, so only the
    // log tells the two apart.
    return gif2png_ConvertFile(gifPath.c_str()) == 0 ? 0 : 1;
}
int FreeBufferCallCount() { return g_FreeCallsCounter; }

bool ReadPackageBytes(const std::string& path, std::vector<unsigned char>& out)
{
    unsigned char* buffer = nullptr;
    int32_t size = 0;
    // A path that is too long, missing from the layers or too large in content ends as false with
    // a null buffer.
    bool found = IsPathAccepted(path) && ReadPackageFile(path, buffer, size);
    try
    {
        // The copy can throw when memory runs out; the handler then returns the buffer before
        // passing the exception on. An empty file counts as found and leaves out empty.
        if (found)
            out.assign(buffer, buffer + size);
    }
    catch (...)
    {
        FreeBuffer(buffer);
        throw;
    }
    FreeBuffer(buffer);
    return found;
}

std::vector<unsigned char> ReadAllBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    // Refused and oversized files raise this same "not found" text, because ReadPackageBytes
    // answers false for them too.
    if (!ReadPackageBytes(path, bytes))
        throw std::runtime_error(kMissingFileText + path);
    return bytes;
}

std::string ReadAllText(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadAllBytes(path);
    // Built from the byte range rather than a C string, so zero bytes inside the file are kept;
    // nothing is decoded or converted.
    return std::string(bytes.begin(), bytes.end());
}

int32_t PackageBufferStream::Read(unsigned char* out, int32_t count)
{
    if (m_Released || count <= 0)
        return 0;
    // With size 10, position 8 and count 5 this gives 2 and moves the position to 10; the next
    // call returns 0.
    int32_t n = std::min(count, m_Size - m_Position);
    if (n <= 0)
        return 0;
    std::memcpy(out, m_Buffer + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

void PackageBufferStream::Dispose()
{
    if (m_Released)
        return;
    // The destructor calls Dispose as well, so this flag is what keeps an explicit Dispose from
    // freeing twice. Afterwards Data() is null while Length() still gives the old size.
    m_Released = true;
    FreeBuffer(m_Buffer);
    m_Buffer = nullptr;
}

std::unique_ptr<PackageBufferStream> OpenPackageStream(const std::string& path)
{
    unsigned char* buffer = nullptr;
    int32_t size = 0;
    if (!IsPathAccepted(path) || !ReadPackageFile(path, buffer, size))
    {
        FreeBuffer(buffer);
        throw std::runtime_error(kMissingFileText + path);
    }
    // From here the stream owns the buffer, which stays valid only until its Dispose.
    return std::make_unique<PackageBufferStream>(buffer, size);
}
} // namespace Game::NativeFiles

namespace Game::NativeLogBridge
{
namespace
{
const char* const kNullText = "(no text)";
}

void Install()
{
    af_SetLogCallback(&OnFileModuleLog);
    af_SetTaskLogCallback(&OnTaskLog);
}

void OnFileModuleLog(int level, const char* text)
{
    // A std::string must not be built from a null pointer, hence the substitute text.
    std::string line = text != nullptr ? text : kNullText;
    switch (level)
    {
    case 0:
    case 1:
    case 4: LuaLog::Error(line); break;
    case 2: LuaLog::Warning(line); break;
    case 3: LuaLog::Info(line); break;
    default: break;
    }
}

// Task messages arrive without a level, so all of them are logged as errors.
void OnTaskLog(const char* text) { LuaLog::Error(text != nullptr ? text : kNullText); }
} // namespace Game::NativeLogBridge
