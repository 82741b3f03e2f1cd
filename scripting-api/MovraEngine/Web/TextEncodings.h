#pragma once
// Text encodings by name for the web classes: US-ASCII (the fixed texts of forms and
// transcoding), UTF-8, UTF-16 and every other name glibc's iconv knows. The core
// library's encoding covers UTF-8 and UTF-16 only; other names make a NamedEncoding,
// which converts through iconv. Unknown names raise ArgumentException.
#include <cstdint>
#include <string>

#include "platform/tressel/Object.h"
#include "platform/tressel/Text.h"

namespace MovraEngine::Web
{
using ByteArray = tressel::ArrayOf<uint8_t>;

// An encoding converted by iconv: the code page when it has a well-known one (20127
// US-ASCII, 28591 ISO-8859-1), else 0, and the canonical name.
struct NamedEncoding : tressel::Encoding
{
    tressel::String* m_Name;
};

tressel::Encoding* GetEncoding(tressel::String* name);
tressel::Encoding* GetEncoding(const char* name);
tressel::Encoding* EncodingUTF8();
// US-ASCII, code page 20127: characters outside 0..127 become '?'.
tressel::Encoding* EncodingASCII();

// The text's bytes; characters the encoding cannot hold become '?'. Null text raises
// NullReferenceException, as does a null encoding.
ByteArray* GetBytes(tressel::Encoding* encoding, tressel::String* text);
// The whole array decoded; invalid sequences become U+FFFD.
tressel::String* GetString(tressel::Encoding* encoding, ByteArray* bytes);
// The lower-case name used for the charset parameter ("utf-8", "us-ascii", "iso-8859-1").
tressel::String* WebName(tressel::Encoding* encoding);
// The name for RFC 2047 encoded words (the same as the web name here).
tressel::String* HeaderName(tressel::Encoding* encoding);

ByteArray* NewByteArray(int32_t length);
ByteArray* NewByteArray(const void* data, size_t length);

void LinkTextEncodings();
} // namespace MovraEngine::Web
