#pragma once
// NativeFiles: the managed face of the native file layer. This part carries the two
// reads the Lua loaders use; the buffer a read returns belongs to the caller until it
// is handed back with FreeBuffer, exactly once on every path.
#include <cstdint>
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
