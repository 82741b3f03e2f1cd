#include "game/app/services/ZlibInflate.h"

#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"
#include "game/app/AppLog.h"

namespace Game
{
std::optional<std::vector<uint8_t>> ZlibInflate(const std::vector<uint8_t>* bytes, int32_t size)
{
    if (size < 0 || size > kZlibInflateMaxSize)
    {
        AppLog::Warning("ZlibInflate: expected size " + std::to_string(size) + " refused");
        return std::nullopt;
    }
    // Inflated straight into the result, with one spare byte so that data longer than
    // expected fails instead of filling the buffer exactly.
    std::vector<uint8_t> out(static_cast<size_t>(size) + 1);
    const void* source = bytes && !bytes->empty() ? bytes->data() : nullptr;
    const int32_t sourceLength = bytes ? static_cast<int32_t>(bytes->size()) : 0;
    int32_t produced = 0;
    if (!luahost_UncompressBufferSized(source, sourceLength, out.data(), size + 1, &produced) || produced != size)
        return std::nullopt;
    out.resize(static_cast<size_t>(size));
    return out;
}
} // namespace Game
