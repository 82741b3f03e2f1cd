#pragma once
// The text conversions behind GameLib.EncodeUtf16 and GameLib.DecodeUtf16, on plain bytes.
#include <cstddef>
#include <string>

namespace Game::GameLibText
{
// UTF-8 text as UTF-16 little-endian bytes, no byte-order mark; invalid UTF-8 becomes
// U+FFFD as the class library reads Lua strings.
std::string EncodeUtf16(const char* utf8, size_t length);
// UTF-16 little-endian bytes as UTF-8 text; a lone surrogate or a dangling final byte
// becomes U+FFFD.
std::string DecodeUtf16(const char* bytes, size_t length);
} // namespace Game::GameLibText
