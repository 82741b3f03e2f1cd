/*
 * Does its arithmetic modulo P with additions and 32-bit halves, and builds both directions of the
 * cipher on it. Decrpt passes the text through DecodeBase64, then hands each 8 bytes to
 * DecrpytChunk, which multiplies by the d that SharedCipherKey gets from PowMod; EncryptParameters
 * does the reverse in one function. The chunk functions read through a raw pointer without a
 * length check, so DecodeBase64 and Decrpt refuse bad sizes before calling them.
 */
#include "iOSTarnekSDK/TKSDKLib/ParamCipher.h"

#include <algorithm>
#include <mutex>

namespace TKSDKLib
{
namespace
{
constexpr uint64_t P = kParamCipherPrime;

uint64_t AddMod(uint64_t a, uint64_t b)
{
    // a, b < P < 2^61: the sum fits.
    const uint64_t s = a + b;
    // Both inputs are below P, so s is below 2P and one subtraction is enough.
    return s >= P ? s - P : s;
}

// x * 2^bits mod P, one doubling a bit.
uint64_t ShiftMod(uint64_t x, int bits)
{
    for (int i = 0; i < bits; ++i)
        x = AddMod(x, x);
    return x;
}

int Sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    return 63;
}
} // namespace

uint64_t MulMod(uint64_t a, uint64_t b)
{
    a %= P;
    b %= P;
    const uint64_t ah = a >> 32, al = a & 0xffffffffu, bh = b >> 32, bl = b & 0xffffffffu;
    // ah, bh < 2^29: ah*bh < 2^58; ah*bl and bh*al < 2^61 each; al*bl < 2^64.
    const uint64_t high = (ah * bh) % P;
    const uint64_t middle = AddMod((ah * bl) % P, (bh * al) % P);
    const uint64_t low = (al * bl) % P;
    // a*b is high*2^64 + middle*2^32 + low; the three parts were reduced first because AddMod
    // needs operands below P.
    return AddMod(AddMod(ShiftMod(high, 64), ShiftMod(middle, 32)), low);
}

uint64_t PowMod(uint64_t a, uint64_t e)
{
    if (e == 0)
        return 1;
    if (e == 1)
        return a % P;
    // Square and multiply: for e = 5 the recursion returns a^2, squaring gives a^4, and the odd
    // bit multiplies in one more a. The depth is the bit length of e, 61 at most for P - 2.
    const uint64_t h = PowMod(a, e >> 1);
    uint64_t r = MulMod(h, h);
    if (e & 1)
        r = MulMod(r, a);
    return r;
}

const CipherKey& SharedCipherKey()
{
    static CipherKey key;
    static std::once_flag once;
    std::call_once(once, [] {
        key.flagA = 1;
        key.flagB = 1;
        // By Fermat's little theorem K^(P-2) is the inverse of K, as P is prime and does not
        // divide K.
        key.d = PowMod(kParamCipherKey, P - 2);
    });
    return key;
}

std::string DecodeBase64Chunk(const char* group)
{
    int n = 0;
    uint32_t bits = 0;
    while (n < 4 && group[n] != '=')
    {
        bits = (bits << 6) | static_cast<uint32_t>(Sextet(group[n]));
        ++n;
    }
    // Drops the bits that fill no whole byte: with one '=', n is 3, 18 bits were read, and
    // shifting by 2 leaves the 16 bits of two bytes.
    bits >>= 2 * (4 - n);
    std::string out;
    for (int i = n - 2; i >= 0; --i)
        out += static_cast<char>((bits >> (8 * i)) & 0xff);
    return out;
}

std::optional<std::string> DecodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4)
        out += DecodeBase64Chunk(text.data() + i);
    return out;
}

std::string DecrpytChunk(const CipherKey& key, const uint8_t* block)
{
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i)
        x = (x << 8) | block[i];
    const uint64_t r = MulMod(x, key.d);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((r >> (8 * (3 - i))) & 0xff);
    return out;
}

std::optional<std::string> Decrpt(const CipherKey& key, const std::string& cipherText)
{
    std::optional<std::string> bytes = DecodeBase64(cipherText);
    // Empty text passes both checks and gives an empty string, not an absent value.
    if (!bytes || bytes->size() % 8 != 0)
        return std::nullopt;
    std::string plain;
    for (size_t i = 0; i < bytes->size(); i += 8)
        plain += DecrpytChunk(key, reinterpret_cast<const uint8_t*>(bytes->data() + i));
    return plain;
}

std::string EncryptParameters(const std::string& plain)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string blocks;
    for (size_t i = 0; i < plain.size(); i += 4)
    {
        uint64_t m = 0;
        for (size_t j = 0; j < 4; ++j)
            m = (m << 8) | (i + j < plain.size() ? static_cast<uint8_t>(plain[i + j]) : 0u);
        // m is below 2^32 and so below P, which is why multiplying by D later gives back exactly
        // m.
        const uint64_t c = MulMod(m, kParamCipherKey);
        for (int k = 7; k >= 0; --k)
            blocks += static_cast<char>((c >> (8 * k)) & 0xff);
    }
    std::string out;
    for (size_t i = 0; i < blocks.size(); i += 3)
    {
        uint32_t v = 0;
        const size_t n = std::min<size_t>(3, blocks.size() - i);
        for (size_t j = 0; j < 3; ++j)
            v = (v << 8) | (j < n ? static_cast<uint8_t>(blocks[i + j]) : 0u);
        // n bytes need n + 1 characters, the rest is '=': one leftover byte gives two characters
        // and "==".
        for (size_t j = 0; j < 4; ++j)
            out += j <= n ? kAlphabet[(v >> (18 - 6 * j)) & 63] : '=';
    }
    return out;
}
} // namespace TKSDKLib
