/*
 * Turns UTF-8 bytes into texts, key and value pairs, or rows of comma-separated fields. A reader
 * holds a byte array and one position in it; ReadLine, ReadDictionary and ReadCsvRow all move that
 * position, so a call goes on where the one before it stopped. Lines are cut at the byte values 10
 * and 13 before decoding, which works because those bytes do not occur inside a multi-byte UTF-8
 * character. Files are first loaded whole into such an array. CSV fields land in one list shared
 * by all readers.
 */
#include "game/ui-toolkit/TextBytesReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
GrowList<tressel::String*>* g_RowBuffer = nullptr;

std::u16string Chars(tressel::String* text)
{
    return text ? std::u16string(text->Chars(), static_cast<size_t>(text->length)) : std::u16string();
}

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    // The search resumes behind the inserted text, so four quotes in a row become two, not one.
    // The searched text must not be empty: it would be found at every position and the loop would
    // not end.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

const std::u16string& LineBreakEscape()
{
    static const std::u16string text = u"\\n";
    return text;
}

std::u16string Trim(const std::u16string& text)
{
    auto space = [](char16_t c)
    {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xa0 || c == 0x3000 ||
               (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029;
    };
    size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string Utf8(const std::u16string& text)
{
    return tressel::StringToUtf8(tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size())));
}

// The field text from..to of the line, doubled quotes made single.
void AppendField(GrowList<tressel::String*>* row, const std::u16string& line, size_t from, size_t to)
{
    const char16_t* begin = line.data() + from;
    const size_t length = to - from;
    if (std::u16string_view(begin, length).find(u"\"\"") == std::u16string_view::npos)
    {
        row->Add(tressel::NewStringUtf16(begin, static_cast<int32_t>(length)));
        return;
    }
    std::u16string field(begin, length);
    ReplaceAll(field, u"\"\"", u"\"");
    row->Add(tressel::NewStringUtf16(field.data(), static_cast<int32_t>(field.size())));
}

// UTF-8 to UTF-16; every maximal invalid subsequence becomes one U+FFFD, as the
// class library's decoder and the Unicode recommendation do.
void DecodeUtf8Into(const uint8_t* bytes, size_t size, std::u16string& out)
{
    // One unit per input byte is enough: one to three bytes give one unit, four bytes give two,
    // and an invalid run gives one.
    out.reserve(out.size() + size);
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int need = 0;
        uint32_t code = 0;
        // Bounds for the next continuation byte. Some leads narrow them for the byte right after
        // the lead, which is where overlong forms, surrogates and too large codes show.
        uint8_t low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            need = 1;
            code = lead & 0x1fu;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            need = 2;
            code = lead & 0x0fu;
            // After 0xe0 a byte under 0xa0 would encode a code below 0x800, which has a shorter
            // form; after 0xed a byte over 0x9f would give a surrogate.
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            need = 3;
            code = lead & 0x07u;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
        {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < size)
        {
            const uint8_t next = bytes[j];
            if (next < low || next > high)
                break;
            // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
            // The bounds widen again because the narrowing holds for the first one only.
            code = (code << 6) | (next & 0x3fu);
            low = 0x80;
            high = 0xbf;
            ++j;
            ++got;
        }
        if (got < need)
        {
            out += u'\uFFFD';
            // The byte that broke the sequence is not consumed but tried as a new lead: e2 82 41
            // gives one U+FFFD and then the letter A.
            i = j;
            continue;
        }
        if (code >= 0x10000)
        {
            // Codes above 0xffff take two units: 0x1f600 less 0x10000 is 0xf600, whose upper ten
            // bits give 0xd83d and lower ten 0xde00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (code >> 10));
            out += static_cast<char16_t>(0xdc00 + (code & 0x3ffu));
        }
        else
            out += static_cast<char16_t>(code);
        i = j;
    }
}

std::u16string DecodeUtf8(const uint8_t* bytes, size_t size)
{
    std::u16string out;
    DecodeUtf8Into(bytes, size, out);
    return out;
}

[[noreturn]] void RaiseFileError(const std::string& path, const char* what)
{
    tressel::RaiseExceptionOfClass(tressel::ClassFromName(tressel::CoreLibraryImage(), "System.IO", "IOException"),
                                   "%s: %s", path.c_str(), what);
}

// Resolves both paths before comparing them, so links and dot-dot parts count by where they lead.
// A path that cannot be resolved counts as outside.
bool Inside(const std::filesystem::path& file, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const std::filesystem::path full = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return false;
    // Compared part by part, not as plain text: /data2/a begins with the letters of /data but does
    // not lie in it.
    auto b = base.begin(), f = full.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *b != *f)
            return false;
    return f != full.end();
}

// ReadLine's steps, the line decoded onto the end of `out` instead of into a new text;
// false at the end.
bool AppendNextLine(TextBytesReader* reader, bool skipEmptyLines, std::u16string& out)
{
    tressel::CheckNotNull(reader->buffer);
    const int32_t length = static_cast<int32_t>(reader->buffer->length);
    const uint8_t* data = reader->buffer->Items();
    int32_t offset = reader->offset;
    // Skips bytes below 32: the 10 left over from a CR LF pair, blank lines, and also tabs at the
    // start of a line. A space is 32 and stays.
    if (skipEmptyLines)
        while (offset < length && data[offset] < 32)
            ++offset;
    if (offset >= length)
    {
        reader->offset = length;
        return false;
    }
    int32_t end = offset;
    while (end < length && data[end] != 10 && data[end] != 13)
        ++end;
    const size_t from = out.size();
    DecodeUtf8Into(data + offset, static_cast<size_t>(end - offset), out);
    // Steps over the line end. A last line without one leaves the position one past the length, so
    // end tests must not compare for equality.
    reader->offset = end + 1;
    // The escape for a line break, within the new part only.
    if (std::u16string_view(out).substr(from).find(LineBreakEscape()) != std::u16string_view::npos)
    {
        std::u16string part = out.substr(from);
        ReplaceAll(part, LineBreakEscape(), u"\n");
        out.resize(from);
        out += part;
    }
    return true;
}

tressel::ClassDef<TextBytesReader> s_Reader(
    kToolkitImage, kToolkitNamespace, "TextBytesReader",
    [](tressel::ClassBuilder<TextBytesReader>& c)
    {
        GrowList<tressel::String*>::ListClass();
        c.Field("buffer", &TextBytesReader::buffer, tressel::kFieldPrivate);
        c.Field("offset", &TextBytesReader::offset, tressel::kFieldPrivate);
        c.StaticField("rowBuffer", &g_RowBuffer, tressel::kFieldPrivate);
        c.Method<&TextBytesReader::CanRead>("CanRead");
        c.Method<static_cast<tressel::String* (TextBytesReader::*)(bool)>(&TextBytesReader::ReadLine)>("ReadLine");
        c.Method<&TextBytesReader::ReadCsvRow>("ReadCsvRow");
    });
} // namespace

GrowList<tressel::String*>* TextBytesReader::RowBuffer()
{
    if (g_RowBuffer == nullptr)
        g_RowBuffer = GrowList<tressel::String*>::New();
    return g_RowBuffer;
}

TextBytesReader* TextBytesReader::New(tressel::ArrayOf<uint8_t>* bytes)
{
    auto* reader = static_cast<TextBytesReader*>(tressel::NewObject(tressel::ClassOf<TextBytesReader>()));
    reader->buffer = bytes;
    reader->offset = 0;
    return reader;
}

TextBytesReader* TextBytesReader::New(MovraEngine::TextAsset* asset)
{
    tressel::CheckNotNull(asset);
    return New(asset->get_bytes());
}

TextBytesReader* TextBytesReader::Open(tressel::String* path)
{
    tressel::CheckNotNull(path);
    const std::string file = tressel::StringToUtf8(path);
    FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        RaiseFileError(file, std::strerror(errno));
    std::string bytes;
    char chunk[65536];
    size_t got = 0;
    // Read to the end: one read call may return less than the whole file. The size is
    // checked while reading, so an endless device stops at the array limit.
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
    {
        if (bytes.size() + got > 0x7fffffffu)
        {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, got);
    }
    // The error flag has to be read before the stream is closed, and the stream closed before
    // raising, since RaiseFileError does not return.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed)
        RaiseFileError(file, "read error");
    if (tooLarge)
        RaiseFileError(file, "file too large");
    auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size()));
    std::memcpy(array->Items(), bytes.data(), bytes.size());
    return New(array);
}

TextBytesReader* TextBytesReader::OpenForScript(tressel::String* path)
{
    tressel::CheckNotNull(path);
    const std::string file = tressel::StringToUtf8(path);
    if (!Inside(file, tressel::StringToUtf8(MovraEngine::Application::get_dataPath())) &&
        !Inside(file, tressel::StringToUtf8(MovraEngine::Application::get_persistentDataPath())))
        tressel::RaiseSecurityException("Reading \"%s\" is not allowed: only files of the data and persistent folders",
                                        file.c_str());
    return Open(path);
}

bool TextBytesReader::CanRead() { return buffer != nullptr && offset < static_cast<int32_t>(buffer->length); }

tressel::String* TextBytesReader::DecodeLine(tressel::ArrayOf<uint8_t>* bytes, int32_t start, int32_t count)
{
    tressel::CheckNotNull(bytes);
    // The sum is taken in 64 bits because start 2147483647 plus count 1 would overflow an int32_t.
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > static_cast<int64_t>(bytes->length))
        tressel::RaiseException("System", "ArgumentOutOfRangeException",
                                "Index and count must refer to a location within the buffer.");
    const std::u16string text = DecodeUtf8(bytes->Items() + start, static_cast<size_t>(count));
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Null means the end; an empty text means a blank line and comes back only when skipEmptyLines is
// false. For the bytes a, 13, 10, b the first call gives "a" and leaves the position at 2; the
// next skips the 10 and gives "b", or gives an empty text when not skipping.
tressel::String* TextBytesReader::ReadLine(bool skipEmptyLines)
{
    tressel::CheckNotNull(buffer);
    const int32_t length = static_cast<int32_t>(buffer->length);
    const uint8_t* data = buffer->Items();
    if (skipEmptyLines)
        while (offset < length && data[offset] < 32)
            ++offset;
    if (offset >= length)
    {
        offset = length;
        return nullptr;
    }
    int32_t end = offset;
    while (end < length && data[end] != 10 && data[end] != 13)
        ++end;
    tressel::String* line = DecodeLine(buffer, offset, end - offset);
    offset = end + 1;
    return line;
}

TextBytesReader::Dictionary TextBytesReader::ReadDictionary()
{
    Dictionary dictionary;
    while (CanRead())
    {
        tressel::String* read = ReadLine();
        if (read == nullptr)
            break;
        const std::u16string line = Chars(read);
        // ReadLine has dropped leading control bytes, but a space before the slashes makes this an
        // ordinary line.
        if (line.rfind(u"//", 0) == 0)
            continue;
        // A split at '=' into at most two parts, empty parts removed: leading signs give
        // empty parts that are dropped before the first part, and the signs right after the
        // first part are dropped before the second ("=a==b" is "a" and "b").
        const size_t keyStart = line.find_first_not_of(u'=');
        if (keyStart == std::u16string::npos)
            continue;
        const size_t equals = line.find(u'=', keyStart);
        if (equals == std::u16string::npos)
            continue;
        const size_t valueStart = line.find_first_not_of(u'=', equals);
        if (valueStart == std::u16string::npos)
            continue;
        const std::u16string first = line.substr(keyStart, equals - keyStart);
        const std::u16string second = line.substr(valueStart);
        // Trimming comes after the split: "k=" has no second part and is skipped, while "k= "
        // stores an empty value. Later signs stay, so "k = a=b" gives "k" and "a=b".
        std::u16string value = Trim(second);
        // Replaced after trimming, so that line breaks written as escapes at the ends of a value
        // are kept.
        ReplaceAll(value, LineBreakEscape(), u"\n");
        dictionary[Utf8(Trim(first))] = Utf8(value);
    }
    return dictionary;
}

GrowList<tressel::String*>* TextBytesReader::ReadCsvRow()
{
    GrowList<tressel::String*>* row = RowBuffer();
    row->Clear();
    // One buffer for every row read: after warm-up lines are decoded without allocating.
    static std::u16string line;
    bool inQuotes = false;
    size_t fieldStart = 0;
    while (CanRead())
    {
        if (inQuotes)
        {
            const size_t joined = line.size();
            // Puts back the line end that was cut off. Blank lines and leading tabs belong to a
            // quoted field, hence no skipping here.
            line += u"\n";
            if (!AppendNextLine(this, false, line))
            {
                line.resize(joined);
                return nullptr;
            }
        }
        else
        {
            line.clear();
            if (!AppendNextLine(this, true, line))
                return nullptr;
            fieldStart = 0;
        }
        const size_t length = line.size();
        for (size_t i = fieldStart; i < length; ++i)
        {
            const char16_t c = line[i];
            if (c == u',')
            {
                if (!inQuotes)
                {
                    AppendField(row, line, fieldStart, i);
                    fieldStart = i + 1;
                }
            }
            else if (c == u'"')
            {
                if (!inQuotes)
                {
                    fieldStart = i + 1;
                    inQuotes = true;
                }
                else if (i + 1 >= length)
                {
                    // A closing quote at the end of the line also ends the row, so an empty quoted
                    // last field is still added.
                    AppendField(row, line, fieldStart, i);
                    return row;
                }
                else if (line[i + 1] == u'"')
                    ++i;
                else
                {
                    AppendField(row, line, fieldStart, i);
                    inQuotes = false;
                    if (line[i + 1] == u',')
                    {
                        // Passes the comma as well; otherwise the loop would meet it outside
                        // quotes and add an empty field.
                        ++i;
                        fieldStart = i + 1;
                    }
                }
            }
        }
        if (inQuotes)
            continue;
        // Nothing after the last comma means no further field: "a," gives one field and "a,,"
        // gives two.
        if (fieldStart < length)
            AppendField(row, line, fieldStart, length);
        return row;
    }
    // Reached at the end of the bytes, also when they end within an open quote; fields found
    // before that stay in the shared list.
    return nullptr;
}
// Does nothing when called; a reference to it makes the linker take this object file from a
// library, and with it the class definition object above.
void detail::LinkTextBytesReader() {}
} // namespace XUI
