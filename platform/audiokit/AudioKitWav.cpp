// WAV files: parsing PCM and float data from memory, reading a file and writing 16-bit PCM.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Puts out the low `bytes` bytes of v, least significant first, whatever the byte order of the
// host. WriteLe(out, 0x1234, 2) emits 0x34 and then 0x12.
void WriteLe(std::ostream& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
} // namespace

// Walks the chunks until the first "data" chunk and converts it to floats; chunks after it are not
// looked at. `out` is written only once the format and the data range have been accepted, so a
// refusal leaves it as it was.
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error)
{
    auto fail = [error](const char* why)
    {
        if (error)
            *error = why;
        return false;
    };
    // The size test has to come first: the two compares read up to byte 11.
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    size_t at = 12;
    int format = 0, channels = 0, bits = 0;
    int32_t rate = 0;
    bool haveFormat = false;
    // The condition keeps the 8-byte chunk header in range, which also means `size - body` below
    // cannot wrap.
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const uint32_t length = ReadLe(chunk + 4, 4);
        const size_t body = at + 8;
        // Compared by subtraction, since adding a huge length to `body` could overflow where
        // size_t is 32 bits.
        if (length > size - body)
            return fail("truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return fail("short format chunk");
            format = static_cast<int>(ReadLe(chunk + 8, 2));
            channels = static_cast<int>(ReadLe(chunk + 10, 2));
            rate = static_cast<int32_t>(ReadLe(chunk + 12, 4));
            bits = static_cast<int>(ReadLe(chunk + 22, 2));
            // 0xFFFE marks the extensible format, whose real code is the first two bytes of the
            // sub-format identifier. These lie 24 bytes into the chunk body, hence the minimum
            // length of 26.
            if (format == 0xFFFE && length >= 26)
                format = static_cast<int>(ReadLe(chunk + 32, 2));
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return fail("data before format");
            const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool flt = format == 3 && bits == 32;
            if ((!pcm && !flt) || channels <= 0 || channels > 8 || rate <= 0)
                return fail("unsupported sample format");
            const int bytes = bits / 8;
            const size_t count = length / static_cast<size_t>(bytes);
            out.rate = rate;
            out.channels = channels;
            // Drops an incomplete last frame: 7 samples of stereo become 7 - 7 % 2 = 6.
            out.samples.resize(count - count % static_cast<size_t>(channels));
            for (size_t i = 0; i < out.samples.size(); ++i)
            {
                // 8-bit data is unsigned around 128, so byte 0 gives -1.0 and 255 gives 127/128. A
                // 24-bit value is shifted up so its sign bit lands in bit 31, then shifted back
                // down: 0xFFFFFF becomes -1.
                const uint8_t* p = data + body + i * static_cast<size_t>(bytes);
                float v;
                if (flt)
                    std::memcpy(&v, p, 4);
                else if (bits == 8)
                    v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
                else if (bits == 16)
                    v = static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
                else if (bits == 24)
                    v = static_cast<float>(static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8) / 8388608.0f;
                else
                    v = static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
                out.samples[i] = v;
            }
            return true;
        }
        // Chunks start at even distances, so an odd length has one pad byte: length 5 advances by
        // 6.
        at = body + length + (length & 1);
    }
    return fail("no data chunk");
}

bool ReadWavFile(const std::string& path, WavData& out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

bool WriteWavFile(const std::string& path, const WavData& data)
{
    if (data.channels <= 0 || data.rate <= 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(data.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk header make 36.
    WriteLe(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, static_cast<uint32_t>(data.channels), 2);
    WriteLe(out, static_cast<uint32_t>(data.rate), 4);
    // Bytes per second, for example 44100 * 2 * 2 = 176400 for stereo.
    WriteLe(out, static_cast<uint32_t>(data.rate * data.channels * 2), 4);
    WriteLe(out, static_cast<uint32_t>(data.channels * 2), 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, bytes, 4);
    // Going through uint16_t keeps the two's complement bits: -2 becomes 0xFFFE and is stored as
    // FE FF.
    for (float v : data.samples)
        WriteLe(out, static_cast<uint16_t>(FloatToPcm16(v)), 2);
    return static_cast<bool>(out);
}
} // namespace AudioKit
