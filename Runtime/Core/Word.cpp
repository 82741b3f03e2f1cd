/*
 * Converts, compares and hashes small texts, makes identifiers and holds the copy-buffer text. The
 * two comparisons share one template, and the hexadecimal writers share one digit table.
 * Identifiers try the kernel's random source, then its device file, then clock-based words.
 * Copy-buffer access goes through a get and set pair that is replaced together, with the process's
 * own string as the default.
 */
#include "Runtime/Core/Word.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "base/Logging.h"

namespace
{
inline char FoldAsciiCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

// "ab" against "abc" differs at index 2, giving 0 - 99 = -99. Bytes from 0x80 up count as
// negative, so they sort before ASCII.
template <bool Fold>
int CompareTexts(std::string_view a, std::string_view b)
{
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        char ca = i < a.size() ? a[i] : 0;
        char cb = i < b.size() ? b[i] : 0;
        if (Fold)
        {
            ca = FoldAsciiCase(ca);
            cb = FoldAsciiCase(cb);
        }
        if (ca != cb)
            return (int)(signed char)ca - (int)(signed char)cb;
        // Both texts hold a 0 here, so they are equal; whatever follows an embedded 0 is not
        // compared.
        if (ca == 0)
            break;
    }
    return 0;
}

const char kHexDigits[] = "0123456789abcdef";

// Relies on ASCII order: ':' follows '9', and upper case comes before lower case. '7' gives 7; 'F'
// and 'f' both give 15.
int HexDigitValue(unsigned char c)
{
    if (c < ':')
        return c - '0';
    if (c <= 'Z')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

std::string g_SystemCopyBuffer;

bool GetProcessCopyBuffer(std::string* text)
{
    *text = g_SystemCopyBuffer;
    return true;
}

// Its address also marks the in-process buffer: SetSystemCopyBuffer compares against it to choose
// the direct path.
void SetProcessCopyBuffer(const char* text)
{
    g_SystemCopyBuffer = text;
}

bool (*g_CopyBufferGet)(std::string* text) = &GetProcessCopyBuffer;
void (*g_CopyBufferSet)(const char* text) = &SetProcessCopyBuffer;
}

// An empty prefix matches any text.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

int CompareCaseInsensitive(std::string_view a, std::string_view b)
{
    return CompareTexts<true>(a, b);
}

int CompareStrings(std::string_view a, std::string_view b)
{
    return CompareTexts<false>(a, b);
}

// Null or a text without leading digits gives 0; out-of-range values stop at the limits of long.
long StringToLong(const char* text)
{
    // atol's answer without its undefined behaviour on out-of-range values.
    return text ? strtol(text, nullptr, 10) : 0;
}

std::string IntToString(int value)
{
    char buffer[255];
    snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

// Reads "-1.25x" as -1.25 with used = 5. The decimal point is '.' whatever the locale, and leading
// spaces are not skipped, so " 1" gives 0 with nothing consumed.
float SimpleStringToFloat(const char* text, int* used)
{
    if (!text)
    {
        if (used)
            *used = 0;
        return 0.0f;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Summed in double and narrowed once at the end, so float rounding does not build up digit by
    // digit.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    if (used)
        *used = (int)(p - text);
    return (float)(negative ? -value : value);
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result(a ? a : "");
    result += b ? b : "";
    return result;
}

// Byte 0x3A becomes "3a". Null bytes give an empty text whatever the count.
std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result;
    if (!bytes)
        return result;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    result.resize(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        result[i * 2] = kHexDigits[p[i] >> 4];
        result[i * 2 + 1] = kHexDigits[p[i] & 15];
    }
    return result;
}

bool HexStringToBytes(std::string_view text, size_t count, void* out)
{
    if (!out)
        return false;
    unsigned char* p = static_cast<unsigned char*>(out);
    // A short text would be read past its end.
    if (text.size() / 2 < count)
    {
        memset(p, 0, count);
        ErrorStringMsg("Hexadecimal text of %zu characters is too short for %zu bytes", text.size(), count);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const int high = HexDigitValue((unsigned char)text[i * 2]);
        const int low = HexDigitValue((unsigned char)text[i * 2 + 1]);
        p[i] = (unsigned char)((high << 4) | low);
    }
    return true;
}

namespace
{
// True only when all size bytes were filled. On failure the buffer may be partly written, so the
// caller has to replace its contents.
bool FillRandomBytes(unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        // May deliver fewer bytes than asked, hence the loop; an interrupted call is simply
        // repeated.
        ssize_t n = getrandom(out + done, size - done, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        done += (size_t)n;
    }
    if (done == size)
        return true;

    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Starts over from the first byte, discarding what getrandom delivered.
    done = 0;
    while (done < size)
    {
        ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file stops the loop as well as an error; otherwise a read of 0 bytes would repeat
        // for ever.
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return done == size;
}
}

Hash128 GenerateGUID()
{
    Hash128 guid;
    if (!FillRandomBytes(guid.bytes, sizeof(guid.bytes)))
    {
        // No system randomness: still hand out distinct identifiers within the
        // process, from the clock, the process and a counter.
        ErrorString("The system's random source is unavailable; unique identifiers are weaker");
        static uint64_t s_Counter = 0;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t words[2] = {(uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec,
                             ((uint64_t)getpid() << 32) ^ ++s_Counter};
        memcpy(guid.bytes, words, sizeof(guid.bytes));
    }
    // Version 4 (random) and the standard variant.
    guid.bytes[6] = (unsigned char)((guid.bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and forces the top two to binary 10: 0xFF becomes 0xBF.
    guid.bytes[8] = (unsigned char)((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

// Byte 0x3A becomes "a3", the reverse of BytesToHexString. HexStringToBytes therefore does not
// restore a hash from this text: each byte would come back with its halves swapped.
void HashToHexChars(const Hash128& hash, char out[32])
{
    for (int i = 0; i < 16; ++i)
    {
        out[i * 2] = kHexDigits[hash.bytes[i] & 15];
        out[i * 2 + 1] = kHexDigits[hash.bytes[i] >> 4];
    }
}

std::string HashToHexString(const Hash128& hash)
{
    char chars[32];
    HashToHexChars(hash, chars);
    return std::string(chars, sizeof(chars));
}

namespace
{
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
}

// Seven bytes are mixed as one 4-byte block, a 3-byte tail and the length 7. Null data hashes like
// an empty input.
uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (!data)
        length = 0;
    uint32_t h = seed;
    size_t remaining = length;
    while (remaining >= 4)
    {
        // Assembled byte by byte, so the result depends on neither the alignment of the data nor
        // the machine's byte order.
        uint32_t k = (uint32_t)data[0] | ((uint32_t)data[1] << 8) | ((uint32_t)data[2] << 16) |
                     ((uint32_t)data[3] << 24);
        MurmurMix(h, k);
        data += 4;
        remaining -= 4;
    }
    uint32_t tail = 0;
    switch (remaining)
    {
    case 3:
        tail ^= (uint32_t)data[2] << 16;
        [[fallthrough]];
    case 2:
        tail ^= (uint32_t)data[1] << 8;
        [[fallthrough]];
    case 1:
        tail ^= data[0];
        break;
    default:
        break;
    }
    // Mixed even when no bytes remain. The length must follow: "a" alone and "a" plus a zero byte
    // both leave the tail 0x61, and only the length separates them.
    MurmurMix(h, tail);
    MurmurMix(h, (uint32_t)length);
    h ^= h >> 13;
    h *= 0x5bd1e995;
    h ^= h >> 15;
    return h;
}

// When the getter answers false, anything it left in text is dropped and the result is empty.
std::string GetSystemCopyBuffer()
{
    std::string text;
    return g_CopyBufferGet(&text) ? text : std::string();
}

void SetSystemCopyBuffer(std::string_view text)
{
    if (g_CopyBufferSet == &SetProcessCopyBuffer)
    {
        // Copies by length, so embedded zeros survive here; a text handed over as a C string ends
        // at its first zero.
        g_SystemCopyBuffer.assign(text.data(), text.size());
        return;
    }
    // The desktop takes a terminated text.
    const std::string copy(text);
    g_CopyBufferSet(copy.c_str());
}

// Half a pair counts as none, so reads and writes cannot go to different places. The process's own
// text is not cleared: it shows again once its buffer is put back.
void SetSystemCopyBufferBackend(bool (*get)(std::string* text), void (*set)(const char* text))
{
    const bool desktop = get != nullptr && set != nullptr;
    g_CopyBufferGet = desktop ? get : &GetProcessCopyBuffer;
    g_CopyBufferSet = desktop ? set : &SetProcessCopyBuffer;
}

bool HasSystemCopyBufferBackend()
{
    return g_CopyBufferGet != nullptr && g_CopyBufferSet != nullptr;
}
