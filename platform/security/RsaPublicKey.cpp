/*
 * Encrypts byte strings of any length with an RSA public key through OpenSSL, and strips the outer
 * wrapping from a key when there is one. StripPublicKeyHeader yields the bare form that
 * RsaBlockSize and RsaEncryptPkcs1 parse. Each of those parses the key afresh, so no state is kept
 * between calls. Owning pointers release the OpenSSL objects on every return path.
 */
#include "platform/security/RsaPublicKey.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace Security
{
namespace
{
struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> ParseRsaPublicKey(const std::vector<uint8_t>& der)
{
    if (der.empty())
        return nullptr;
    // d2i_PublicKey moves the pointer it is given, so it gets a local copy. A failed parse returns
    // null, which becomes an empty owner.
    const unsigned char* p = der.data();
    EVP_PKEY* key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

// Skips a DER length field at pos; false when it runs past the end.
bool SkipLength(const std::vector<uint8_t>& der, size_t& pos)
{
    if (pos >= der.size())
        return false;
    uint8_t b = der[pos++];
    // Below 0x80 the byte is itself the length; above, its low bits count the length bytes that
    // follow. For 82 01 22 pos moves on by three. The length's value is not looked at.
    if (b > 0x80)
        pos += b - 0x80;
    return pos <= der.size();
}
} // namespace

std::optional<std::vector<uint8_t>> StripPublicKeyHeader(const std::vector<uint8_t>& der)
{
    static constexpr uint8_t kRsaAlgorithm[15] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                  0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
    // Steps through the sequence tag and length, the algorithm bytes, then the bit string's tag,
    // length and count of unused bits, which must be 0. With three-byte length fields the header
    // is 4 + 15 + 4 + 1 = 24 bytes.
    size_t pos = 0;
    if (der.empty() || der[pos++] != 0x30 || !SkipLength(der, pos))
        return std::nullopt;
    if (der.size() - pos < sizeof kRsaAlgorithm || !std::equal(kRsaAlgorithm, kRsaAlgorithm + 15, der.begin() + pos))
        return std::nullopt;
    pos += sizeof kRsaAlgorithm;
    if (pos >= der.size() || der[pos++] != 0x03 || !SkipLength(der, pos))
        return std::nullopt;
    if (pos >= der.size() || der[pos++] != 0x00)
        return std::nullopt;
    return std::vector<uint8_t>(der.begin() + static_cast<ptrdiff_t>(pos), der.end());
}

size_t RsaBlockSize(const std::vector<uint8_t>& rsaPublicKey)
{
    auto key = ParseRsaPublicKey(rsaPublicKey);
    return key ? static_cast<size_t>(EVP_PKEY_get_size(key.get())) : 0;
}

std::optional<std::vector<uint8_t>> RsaEncryptPkcs1(const std::vector<uint8_t>& rsaPublicKey,
                                                    const uint8_t* plain, size_t length)
{
    auto key = ParseRsaPublicKey(rsaPublicKey);
    if (!key)
        return std::nullopt;
    size_t block = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    // Without this check the piece size below would be 0, and the loop endless, or it would wrap
    // to a huge number.
    if (block <= 11)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    // A piece of the block size less the padding's 11 bytes always fits.
    const size_t piece = block - 11;
    std::vector<uint8_t> out;
    // With a 256-byte block, pieces are 245 bytes: 300 bytes go as 245 and 55 and give 512 bytes
    // of output.
    for (size_t at = 0; at < length; at += piece)
    {
        size_t n = std::min(piece, length - at);
        // Holds the room available going in and the bytes produced coming out.
        size_t written = block;
        size_t start = out.size();
        out.resize(start + block);
        if (EVP_PKEY_encrypt(ctx.get(), out.data() + start, &written, plain + at, n) != 1)
            return std::nullopt;
        out.resize(start + written);
    }
    return out;
}
} // namespace Security
