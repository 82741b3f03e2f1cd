#pragma once
// The cipher of the external platforms' parameter file: base64 text of 8-byte blocks, each
// block X (most significant byte first) giving 4 bytes of plain text, the low 32 bits of
// X * D mod P, where D is the inverse of the key constant K modulo the 61-bit prime P. The
// plain text is used up to its first zero byte. The file's producer multiplies by K instead
// (EncryptParameters, used by the demo data's build and the tests).
#include <cstdint>
#include <optional>
#include <string>

namespace TKSDKLib
{
inline constexpr uint64_t kParamCipherPrime = (uint64_t(1) << 61) - 1; // a Mersenne prime
inline constexpr uint64_t kParamCipherKey = 1588635695;                // 31 bits

struct CipherKey
{
    uint8_t flagA;
    uint8_t flagB;
    uint64_t d; // K^(P-2) mod P
};

// Made once, on first use (safe when two threads arrive together).
const CipherKey& SharedCipherKey();
uint64_t PowMod(uint64_t a, uint64_t e);
// (a * b) mod P from 32-bit halves, no intermediate over 64 bits.
uint64_t MulMod(uint64_t a, uint64_t b);

// 0 to 3 bytes of one group of exactly 4 characters; characters outside the alphabet count 63.
std::string DecodeBase64Chunk(const char* group);
// Absent when the length is not a multiple of 4.
std::optional<std::string> DecodeBase64(const std::string& text);
// 4 bytes from one block of exactly 8.
std::string DecrpytChunk(const CipherKey& key, const uint8_t* block);
// Absent when the text is refused (length not a multiple of 4, decoded length not of 8).
std::optional<std::string> Decrpt(const CipherKey& key, const std::string& cipherText);

// The producer's side: groups of 4 bytes (the last filled with zeros) times K, base64.
std::string EncryptParameters(const std::string& plain);
} // namespace TKSDKLib
