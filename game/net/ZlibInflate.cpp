#include "game/net/ZlibInflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace Game
{
namespace
{
// Inflates at most `size` + 1 bytes, growing the output as data comes, so that corrupt data
// never costs the announced size and data longer than `size` is seen; then the output is
// brought to `size` bytes (a zero tail). `produced` receives the inflated length.
std::optional<std::vector<uint8_t>> InflateInto(const uint8_t* data, size_t length, int32_t size, size_t& produced)
{
    if (size < 0 || data == nullptr || length > std::numeric_limits<uInt>::max())
        return std::nullopt;
    const size_t limit = static_cast<size_t>(size) + 1;
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    std::vector<uint8_t> out;
    int rc = Z_OK;
    try
    {
        while (rc == Z_OK && out.size() < limit)
        {
            const size_t chunk = std::min<size_t>(limit - out.size(), 64 * 1024);
            const size_t at = out.size();
            out.resize(at + chunk);
            stream.next_out = out.data() + at;
            stream.avail_out = static_cast<uInt>(chunk);
            rc = inflate(&stream, Z_NO_FLUSH);
            out.resize(at + (chunk - stream.avail_out));
            if (rc == Z_BUF_ERROR && stream.avail_out != 0)
                break; // the input ended before the stream did
        }
        produced = out.size();
        inflateEnd(&stream);
        if (rc != Z_STREAM_END || produced > static_cast<size_t>(size))
            return std::nullopt;
        out.resize(static_cast<size_t>(size), 0);
    }
    catch (const std::bad_alloc&)
    {
        inflateEnd(&stream);
        return std::nullopt;
    }
    return out;
}
} // namespace

std::optional<std::vector<uint8_t>> ZlibInflate(const uint8_t* data, size_t length, int32_t size)
{
    size_t produced = 0;
    return InflateInto(data, length, size, produced);
}

std::optional<std::vector<uint8_t>> ZlibInflateExact(const uint8_t* data, size_t length, int32_t size)
{
    if (size > kZlibInflateMaxSize)
        return std::nullopt;
    size_t produced = 0;
    std::optional<std::vector<uint8_t>> out = InflateInto(data, length, size, produced);
    if (!out || produced != static_cast<size_t>(size))
        return std::nullopt;
    return out;
}
} // namespace Game
