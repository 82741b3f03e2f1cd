#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) and a lenient decoder that
// skips every byte outside the alphabet, "=" and line breaks among them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Security
{
std::string Base64Encode(const uint8_t* bytes, size_t length);
inline std::string Base64Encode(const std::vector<uint8_t>& bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// Full groups of four give three bytes, a last group of three two bytes, of two one byte, of
// one nothing.
std::vector<uint8_t> Base64DecodeLenient(std::string_view text);
} // namespace Security
