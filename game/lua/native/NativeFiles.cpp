#include "game/lua/native/NativeFiles.h"

#include <limits>

#include "QuarnEngine/Quarn/AFile/AFI.h"

namespace Game::NativeFiles
{
std::vector<char> ToNativePath(const std::string& utf8Path)
{
    std::vector<char> bytes(utf8Path.begin(), utf8Path.end());
    bytes.push_back('\0');
    return bytes;
}

bool ReadPackageFile(const std::string& path, unsigned char*& buffer, int32_t& size)
{
    buffer = nullptr;
    size = 0;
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
    af_FreeBuffer(buffer);
}
} // namespace Game::NativeFiles
