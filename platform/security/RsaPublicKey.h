#pragma once
// RSA public-key encryption with PKCS #1 v1.5 padding: the DER SubjectPublicKeyInfo header
// removed to the bare RSAPublicKey, and plain texts longer than a block cut into pieces of
// the key's block size less 11 bytes, one cipher block per piece.
#include <cstdint>
#include <optional>
#include <vector>

namespace Security
{
// The RSAPublicKey inside a DER SubjectPublicKeyInfo of an rsaEncryption key; nothing when
// the bytes are not one.
std::optional<std::vector<uint8_t>> StripPublicKeyHeader(const std::vector<uint8_t>& der);

// The key's block size in bytes, 0 when the RSAPublicKey bytes do not parse.
size_t RsaBlockSize(const std::vector<uint8_t>& rsaPublicKey);

// Encrypts with an RSAPublicKey (PKCS #1 DER). Empty input gives empty output; nothing when the
// key does not parse or a piece fails.
std::optional<std::vector<uint8_t>> RsaEncryptPkcs1(const std::vector<uint8_t>& rsaPublicKey,
                                                    const uint8_t* plain, size_t length);
} // namespace Security
