/*
 * Turns UTF-8 text into handler calls in one forward pass. Parse clears the old state and calls
 * ReadContent until the text ends; each round takes leading whitespace, then one run of text or
 * one markup item chosen by the character after '<'. Peek and Read decode one code point at a
 * time, and only Read moves the position, line and column. Text gathers in textBuffer and must be
 * handed over by HandleBufferedContent before a tag or instruction is read, as ReadUntil uses the
 * same buffer. Nesting lives in openTags, not in recursion.
 */
#include "game/ui-glue/xml/SimpleXmlParser.h"

#include <unicode/uchar.h>

namespace Game
{
namespace
{
constexpr int32_t kEnd = -1;
constexpr const char* kOpenTagSeparator = " < ";

std::string Describe(int32_t c)
{
    if (c == kEnd)
        return "the end of the text";
    std::string text = "'";
    AppendUtf8(text, c);
    return text + "'";
}
} // namespace

// Picks the byte count by size and splits the bits into groups of six from the low end: U+E9
// becomes C3 (0xC0 | 3) and A9 (0x80 | 0x29). The value isn't checked here, so the parser filters
// kEnd, surrogates and values past U+10FFFF before it calls.
void AppendUtf8(std::string& out, int32_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x80)
        out += static_cast<char>(u);
    else if (u < 0x800)
    {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

XmlParseError::XmlParseError(const std::string& text, int32_t line, int32_t column)
    : std::runtime_error(text + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")"),
      Line(line), Column(column), message(text)
{
}

// The pointer leads into the list, so it holds only until the next Add or Clear; the parser clears
// its list right after OnStartTag returns.
const std::string* XmlAttributeList::GetValue(std::string_view name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return &values[i];
    return nullptr;
}

void XmlAttributeList::Clear()
{
    names.clear();
    values.clear();
}

void XmlAttributeList::Add(std::string name, std::string value)
{
    names.push_back(std::move(name));
    values.push_back(std::move(value));
}

// A name starts with a letter, ':' or '_'; digits, combining marks, '-' and '.' are accepted only
// further on, so "a7" is a name and "7a" isn't.
bool SimpleXmlParser::IsNameChar(int32_t c, bool first)
{
    if (c == ':' || c == '_')
        return true;
    if (c == '-' || c == '.')
        return !first;
    if (c < 0)
        return false;
    // These are modifier letters by category, which the switch below would refuse at the start of
    // a name; here they are accepted in both positions.
    if (c > 0x100 && (c == 0x559 || c == 0x6E5 || c == 0x6E6 || (c >= 0x2BB && c <= 0x2C1)))
        return true;
    switch (u_charType(c))
    {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER:
        return true;
    case U_MODIFIER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return !first;
    default:
        return false;
    }
}

void SimpleXmlParser::Fail(const std::string& message) const { throw XmlParseError(message, line, column); }

// Lists the open tags from the innermost outwards: with a, b and c opened in that order, the
// message ends in "c < b < a".
void SimpleXmlParser::FailUnexpectedEnd() const
{
    std::string message = "unexpected end of the text";
    if (!openTags.empty())
    {
        message += "; open tags: ";
        for (size_t i = openTags.size(); i-- > 0;)
        {
            message += openTags[i];
            if (i != 0)
                message += kOpenTagSeparator;
        }
    }
    Fail(message);
}

// The code point at `at` and its byte length; malformed UTF-8 is a syntax error.
int32_t SimpleXmlParser::DecodeAt(size_t at, size_t& length) const
{
    const uint8_t b0 = static_cast<uint8_t>(input[at]);
    if (b0 < 0x80)
    {
        length = 1;
        return b0;
    }
    int32_t need;
    int32_t c;
    // The lead byte gives the number of following bytes and the top bits. C0 and C1 are left out
    // since they could only begin overlong forms, and F5 and above since they lie past U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        need = 1;
        c = b0 & 0x1F;
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        need = 2;
        c = b0 & 0x0F;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        need = 3;
        c = b0 & 0x07;
    }
    else
        Fail("malformed UTF-8 byte");
    if (at + static_cast<size_t>(need) >= input.size())
        Fail("malformed UTF-8 sequence");
    for (int32_t i = 1; i <= need; ++i)
    {
        const uint8_t b = static_cast<uint8_t>(input[at + static_cast<size_t>(i)]);
        if ((b & 0xC0) != 0x80)
            Fail("malformed UTF-8 sequence");
        // Each following byte adds six bits: E2 82 AC starts as 0x2, then gives 0x82, then 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    const bool overlong = (need == 2 && c < 0x800) || (need == 3 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        Fail("malformed UTF-8 sequence");
    length = static_cast<size_t>(need) + 1;
    return c;
}

int32_t SimpleXmlParser::Peek()
{
    if (position >= input.size())
        return kEnd;
    size_t length;
    return DecodeAt(position, length);
}

int32_t SimpleXmlParser::Read()
{
    int32_t c = kEnd;
    if (position < input.size())
    {
        size_t length;
        c = DecodeAt(position, length);
        position += length;
    }
    if (c == '\n')
    {
        ++line;
        column = 1;
    }
    else
        ++column;
    return c;
}

void SimpleXmlParser::SkipWhitespaces(bool required)
{
    bool found = false;
    while (IsWhitespace(Peek()))
    {
        Read();
        found = true;
    }
    if (required && !found)
        Fail("whitespace expected before " + Describe(Peek()));
}

std::string SimpleXmlParser::ReadName()
{
    const int32_t first = Peek();
    if (first == kEnd || !IsNameChar(first, true))
        Fail("a name was expected, found " + Describe(first));
    std::string name;
    while (Peek() != kEnd && IsNameChar(Peek(), name.empty()))
        AppendUtf8(name, Read());
    return name;
}

void SimpleXmlParser::Expect(int32_t expected)
{
    const int32_t c = Read();
    if (c == kEnd)
        FailUnexpectedEnd();
    if (c != expected)
        Fail("expected " + Describe(expected) + ", found " + Describe(c));
}

// Gathers in textBuffer because ReadReference writes there. The buffer must be empty on entry,
// else waiting text would end up in the result; both callers run after HandleBufferedContent. The
// stop character is consumed but not returned, and one written as a reference doesn't stop the
// loop: "a&quot;b" gives a"b.
std::string SimpleXmlParser::ReadUntil(int32_t stop, bool references)
{
    for (;;)
    {
        const int32_t c = Read();
        if (c == kEnd)
            FailUnexpectedEnd();
        if (c == stop)
            break;
        if (c == '&' && references)
            ReadReference();
        else
            AppendUtf8(textBuffer, c);
    }
    std::string text;
    text.swap(textBuffer);
    return text;
}

// Called with the '&' already read. The result goes straight to textBuffer and isn't scanned
// again, so "&lt;b" stays text and "&amp;lt;" gives "&lt;".
void SimpleXmlParser::ReadReference()
{
    if (Peek() == '#')
    {
        Read();
        // Just a lower-case 'x' marks hexadecimal: "&#x20AC;" runs through 0x2, 0x20 and 0x20A to
        // 0x20AC. With 'X' no digit is found and Expect(';') fails.
        const bool hex = Peek() == 'x';
        if (hex)
            Read();
        int64_t code = 0;
        bool digits = false;
        for (;;)
        {
            const int32_t c = Peek();
            int32_t digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            Read();
            digits = true;
            // Past the Unicode range the value only has to stay out of it.
            if (code <= 0x10FFFF)
                code = code * (hex ? 16 : 10) + digit;
        }
        Expect(';');
        // Code 0, surrogates and values past U+10FFFF are no characters: storing them would corrupt the text.
        if (!digits || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            Fail("character reference to an invalid code point");
        AppendUtf8(textBuffer, static_cast<int32_t>(code));
        return;
    }
    const std::string name = ReadName();
    Expect(';');
    if (name == "amp")
        textBuffer += '&';
    else if (name == "quot")
        textBuffer += '"';
    else if (name == "apos")
        textBuffer += '\'';
    else if (name == "lt")
        textBuffer += '<';
    else if (name == "gt")
        textBuffer += '>';
    else
        Fail("entity '" + name + "' is not supported");
}

void SimpleXmlParser::Reset()
{
    line = 1;
    column = 0;
    handler = nullptr;
    input = std::string_view();
    position = 0;
    openTags.clear();
    attributes.Clear();
    textBuffer.clear();
    whitespaceOnly = false;
}

// Neither the text nor the handler is copied, so both must outlive the call. A handler must not
// start another Parse on the same parser, since Reset would drop the state in use. After a success
// line and column are back at their start values; after an exception they show where reading
// stopped.
void SimpleXmlParser::Parse(std::string_view text, XmlContentHandler& contentHandler)
{
    // A parse that failed leaves its state for inspection; the next one starts clean.
    Reset();
    if (text.size() > kMaxDocumentBytes)
        Fail("the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
    handler = &contentHandler;
    input = text;
    textBuffer.reserve(200);
    handler->OnStartParsing(*this);
    while (Peek() != kEnd)
        ReadContent();
    HandleBufferedContent();
    if (!openTags.empty())
        Fail("end of the text with the tag '" + openTags.back() + "' still open");
    handler->OnEndParsing(*this);
    Reset();
}

void SimpleXmlParser::ReadContent()
{
    if (IsWhitespace(Peek()))
    {
        // The flag is set just at the start of a buffer. Text already waiting keeps it as it was,
        // so whitespace after "a<!--x-->" can't turn the "a" into ignorable whitespace.
        if (textBuffer.empty())
            whitespaceOnly = true;
        while (IsWhitespace(Peek()))
            AppendUtf8(textBuffer, Read());
        if (Peek() != '<' && Peek() != kEnd)
            whitespaceOnly = false;
    }
    // Whitespace at the end of the text stays ignorable: as text, a final line feed would
    // count as text after the root element.
    if (Peek() == kEnd)
        return;
    if (Peek() != '<')
    {
        ReadCharacters();
        return;
    }
    Read();
    const int32_t next = Peek();
    if (next == '?')
    {
        HandleBufferedContent();
        Read();
        const std::string target = ReadName();
        SkipWhitespaces(false);
        std::string body;
        // No text: this '?' opens the closing "?>", which would otherwise fail at its '?'.
        if (Peek() == '?')
            Read();
        else
        {
            for (;;)
            {
                // A '?' without '>' behind it belongs to the body: "a?b?>" is put together from
                // "a", "?" and "b".
                body += ReadUntil('?', false);
                if (Peek() == '>')
                    break;
                body += '?';
            }
        }
        handler->OnProcessingInstruction(target, body);
        Expect('>');
    }
    else if (next == '/')
    {
        HandleBufferedContent();
        if (openTags.empty())
            FailUnexpectedEnd();
        Read();
        const std::string name = ReadName();
        SkipWhitespaces(false);
        if (openTags.back() != name)
            Fail("end tag '" + name + "' does not match the open tag '" + openTags.back() + "'");
        openTags.pop_back();
        // The handler hears of the end tag before '>' is checked, so a syntax error may follow an
        // event already delivered; start tags work the same way.
        handler->OnEndTag(name);
        Expect('>');
    }
    else if (next == '!')
    {
        // The buffer isn't handed over here: sections and comments don't split text, so
        // "a<!--x-->b" arrives as one OnChars("ab").
        Read();
        if (Peek() == '[')
        {
            Read();
            if (ReadName() != "CDATA")
                Fail("invalid declaration");
            Expect('[');
            ReadCdataSection();
        }
        else if (Peek() == '-')
            ReadComment();
        else if (ReadName() == "DOCTYPE")
            Fail("document type declarations are not supported");
        else
            Fail("invalid declaration");
    }
    else
    {
        HandleBufferedContent();
        const std::string name = ReadName();
        // ReadAttribute adds nothing when it finds just whitespace before the tag's end, so in '<a
        // b="1" >' the second call only brings the loop to its stop.
        while (Peek() != '>' && Peek() != '/')
            ReadAttribute();
        handler->OnStartTag(name, attributes);
        // The list is reused by the next tag, so a handler must copy what it wants to keep.
        attributes.Clear();
        SkipWhitespaces(false);
        if (Peek() == '/')
        {
            Read();
            handler->OnEndTag(name);
        }
        else
        {
            // 256 tags may be open at once; one more that stays open fails, after its OnStartTag.
            if (openTags.size() >= kMaxDepth)
                Fail("elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
            openTags.push_back(name);
        }
        Expect('>');
    }
}

void SimpleXmlParser::ReadCharacters()
{
    whitespaceOnly = false;
    while (Peek() != '<' && Peek() != kEnd)
    {
        const int32_t c = Read();
        if (c == '&')
            ReadReference();
        else
            AppendUtf8(textBuffer, c);
    }
}

void SimpleXmlParser::ReadAttribute()
{
    SkipWhitespaces(true);
    if (Peek() == '/' || Peek() == '>')
        return;
    std::string name = ReadName();
    SkipWhitespaces(false);
    Expect('=');
    SkipWhitespaces(false);
    const int32_t quote = Read();
    if (quote != '"' && quote != '\'')
        Fail("an attribute value must start with a quote, found " + Describe(quote));
    attributes.Add(std::move(name), ReadUntil(quote, true));
}

// Brackets are held back as a count until the next character shows whether they close the section:
// in "a]]b" both are written out, while "]]]>" writes one and closes with the other two.
// References aren't decoded here.
void SimpleXmlParser::ReadCdataSection()
{
    int32_t brackets = 0;
    // Stays false for blank content, which leaves whitespaceOnly alone: after ignorable whitespace
    // it stays ignorable, and in an empty buffer, where the flag is false, it goes to OnChars.
    bool visible = false;
    for (;;)
    {
        const int32_t c = Read();
        if (c == kEnd)
            FailUnexpectedEnd();
        if (c == ']')
        {
            ++brackets;
            continue;
        }
        if (c == '>' && brackets >= 2)
        {
            textBuffer.append(static_cast<size_t>(brackets - 2), ']');
            visible = visible || brackets > 2;
            break;
        }
        textBuffer.append(static_cast<size_t>(brackets), ']');
        visible = visible || brackets > 0 || !IsWhitespace(c);
        brackets = 0;
        AppendUtf8(textBuffer, c);
    }
    // Visible section content is text even right after whitespace.
    if (visible)
        whitespaceOnly = false;
}

void SimpleXmlParser::ReadComment()
{
    Expect('-');
    Expect('-');
    int32_t hyphens = 0;
    for (;;)
    {
        const int32_t c = Read();
        if (c == kEnd)
            FailUnexpectedEnd();
        if (c == '-')
        {
            // Two hyphens in a row end the loop and must be followed by '>', so a comment closed
            // with "--->" is refused as well.
            if (++hyphens == 2)
                break;
        }
        else
            hyphens = 0;
    }
    if (Peek() == kEnd)
        FailUnexpectedEnd();
    if (Read() != '>')
        Fail("'--' inside a comment");
}

// Buffer and flag are emptied before the handler runs, so the text isn't delivered twice and the
// next run starts with the flag cleared.
void SimpleXmlParser::HandleBufferedContent()
{
    if (textBuffer.empty())
        return;
    std::string text;
    text.swap(textBuffer);
    const bool ignorable = whitespaceOnly;
    whitespaceOnly = false;
    if (ignorable)
        handler->OnIgnorableWhitespace(text);
    else
        handler->OnChars(text);
}
} // namespace Game
