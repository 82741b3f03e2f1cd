/*
 * Turns an encoding name into an encoding object and uses that object to convert between managed
 * text and bytes. GetEncoding sends the UTF-8 and UTF-16 names to the core library, maps a few
 * aliases to fixed names, and accepts other names only after iconv has opened them. GetBytes and
 * GetString then branch on the object's class: a NamedEncoding goes through Convert, with UTF-16LE
 * as the managed side, and other encodings convert themselves.
 */
#include "scripting-api/MovraEngine/Web/TextEncodings.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine::Web
{
namespace
{
constexpr int32_t kCodePageUTF8 = 65001;
constexpr int32_t kCodePageUnicode = 1200;
constexpr int32_t kCodePageASCII = 20127;
constexpr int32_t kCodePageLatin1 = 28591;

tressel::ClassDef<NamedEncoding, tressel::Encoding> s_NamedEncoding(kEngineImageName, "System.Text", "NamedEncoding",
                                                                    [](tressel::ClassBuilder<NamedEncoding>& c) {
    c.Field("m_Name", &NamedEncoding::m_Name, tressel::kFieldPrivate);
});

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Common aliases to one canonical name and code page.
struct Alias
{
    const char* name;
    const char* canonical;
    int32_t codePage;
};
// Compared with an already lower-cased name, so the entries must be lower case. "L1" becomes "l1"
// and yields the name "iso-8859-1" with code page 28591.
const Alias kAliases[] = {
    {"us-ascii", "us-ascii", kCodePageASCII},     {"ascii", "us-ascii", kCodePageASCII},
    {"ansi_x3.4-1968", "us-ascii", kCodePageASCII}, {"iso-8859-1", "iso-8859-1", kCodePageLatin1},
    {"iso8859-1", "iso-8859-1", kCodePageLatin1}, {"latin1", "iso-8859-1", kCodePageLatin1},
    {"l1", "iso-8859-1", kCodePageLatin1},
};

// Opens the pair in both directions, because GetBytes converts from UTF-16LE and GetString
// converts to it; a name iconv can handle one way only is refused.
bool IconvKnows(const std::string& name)
{
    iconv_t probe = iconv_open("UTF-16LE", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    probe = iconv_open(name.c_str(), "UTF-16LE");
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    return true;
}

// The stored name serves twice: GetBytes and GetString hand it to iconv, and WebName returns it as
// the charset name. It must therefore be a name iconv accepts.
NamedEncoding* MakeNamed(const std::string& canonical, int32_t codePage)
{
    auto* encoding = static_cast<NamedEncoding*>(tressel::NewObject(tressel::ClassOf<NamedEncoding>()));
    encoding->codePage = codePage;
    encoding->m_Name = tressel::NewString(canonical.c_str());
    return encoding;
}

NamedEncoding* AsNamed(tressel::Encoding* encoding)
{
    return tressel::IsInstanceOf(encoding, tressel::ClassOf<NamedEncoding>()) ? static_cast<NamedEncoding*>(encoding)
                                                                                 : nullptr;
}

// Runs iconv over the whole input; `onInvalid` writes a replacement and tells how many
// input bytes to skip.
template <class OnInvalid>
std::string Convert(const char* to, const char* from, const char* input, size_t length, OnInvalid onInvalid)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        tressel::RaiseArgumentException("'%s' is not a supported encoding name.", std::strcmp(to, "UTF-16LE") ? to : from);
    std::string output;
    // A starting size, not a limit: when the output does not fit, iconv reports E2BIG, the part
    // written has already been appended, and the next pass reuses the buffer from its start.
    std::vector<char> buffer(4 * length + 16);
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    while (true)
    {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &out, &outLeft);
        // Must come before the error handling: onInvalid appends its replacement straight to the
        // output, where it has to follow the characters converted so far. iconv has itself moved
        // in and inLeft past those.
        output.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1))
        {
            if (inLeft == 0)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): replace and go on.
        const size_t skip = std::min(inLeft, onInvalid(output, in, inLeft));
        in += skip;
        // inLeft is unsigned, so the min above matters: a handler asking for more bytes than
        // remain would otherwise wrap it to a huge count.
        inLeft -= skip;
        if (inLeft == 0)
            break;
    }
    iconv_close(cd);
    return output;
}
} // namespace

tressel::Encoding* EncodingUTF8() { return tressel::EncodingUTF8(); }
tressel::Encoding* EncodingASCII() { return MakeNamed("us-ascii", kCodePageASCII); }

tressel::Encoding* GetEncoding(const char* name)
{
    if (name == nullptr)
        tressel::RaiseNullReferenceEmpty();
    const std::string lower = Lower(name);
    if (lower == "utf-8" || lower == "utf8" || lower == "utf-16" || lower == "utf-16le" || lower == "unicode")
        return tressel::GetEncoding(tressel::NewString(name));
    for (const Alias& alias : kAliases)
        if (lower == alias.name)
            return MakeNamed(alias.canonical, alias.codePage);
    // Names that could steer iconv to a file or module are refused.
    if (lower.empty() || lower.find('/') != std::string::npos || !IconvKnows(lower))
        tressel::RaiseArgumentException("'%s' is not a supported encoding name.", name);
    return MakeNamed(lower, 0);
}

tressel::Encoding* GetEncoding(tressel::String* name)
{
    if (name == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return GetEncoding(tressel::StringToUtf8(name).c_str());
}

ByteArray* NewByteArray(int32_t length) { return tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), length); }

ByteArray* NewByteArray(const void* data, size_t length)
{
    ByteArray* bytes = NewByteArray(static_cast<int32_t>(length));
    // An empty vector may hand over a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0)
        std::memcpy(bytes->Items(), data, length);
    return bytes;
}

ByteArray* GetBytes(tressel::Encoding* encoding, tressel::String* text)
{
    if (encoding == nullptr || text == nullptr)
        tressel::RaiseNullReferenceEmpty();
    NamedEncoding* named = AsNamed(encoding);
    if (named == nullptr)
        return encoding->GetBytes(text);
    const std::string target = tressel::StringToUtf8(named->m_Name);
    // One '?' per character that cannot be held (a surrogate pair counts once).
    const std::string bytes = Convert(target.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text->Chars()),
                                      static_cast<size_t>(text->length) * 2,
                                      [](std::string& out, const char* in, size_t left) -> size_t {
                                          out += '?';
                                          if (left >= 4)
                                          {
                                              // The low byte comes first. U+1F600 is stored as 3D
                                              // D8 00 DE, so unit is 0xD83D, a high surrogate, and
                                              // all four bytes are skipped for one '?'.
                                              const unsigned unit = static_cast<unsigned char>(in[0]) |
                                                                    (static_cast<unsigned char>(in[1]) << 8);
                                              if (unit >= 0xD800 && unit < 0xDC00)
                                                  return 4;
                                          }
                                          return 2;
                                      });
    return NewByteArray(bytes.data(), bytes.size());
}

tressel::String* GetString(tressel::Encoding* encoding, ByteArray* bytes)
{
    if (encoding == nullptr || bytes == nullptr)
        tressel::RaiseNullReferenceEmpty();
    NamedEncoding* named = AsNamed(encoding);
    if (named == nullptr)
        return encoding->GetString(bytes, 0, static_cast<int32_t>(bytes->length));
    const std::string source = tressel::StringToUtf8(named->m_Name);
    const std::string units = Convert("UTF-16LE", source.c_str(), reinterpret_cast<const char*>(bytes->Items()),
                                      bytes->length, [](std::string& out, const char*, size_t) -> size_t {
                                          // U+FFFD in little-endian order. Skipping a single byte
                                          // lets decoding resume at the very next one: 41 E9 42
                                          // read as US-ASCII gives 'A', U+FFFD and 'B', which is
                                          // six bytes and so a length of 3.
                                          out += "\xFD\xFF";
                                          return 1;
                                      });
    return tressel::NewStringUtf16(reinterpret_cast<const char16_t*>(units.data()),
                                   static_cast<int32_t>(units.size() / 2));
}

tressel::String* WebName(tressel::Encoding* encoding)
{
    if (encoding == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (NamedEncoding* named = AsNamed(encoding))
        return named->m_Name;
    return tressel::NewString(encoding->codePage == kCodePageUnicode ? "utf-16" : "utf-8");
}

tressel::String* HeaderName(tressel::Encoding* encoding) { return WebName(encoding); }

// Empty on purpose: RegisterMovraEngineWeb calls it, and that reference is enough to bring this
// object file, with its static s_NamedEncoding registration, out of a static library into the
// program.
void LinkTextEncodings() {}
} // namespace MovraEngine::Web
