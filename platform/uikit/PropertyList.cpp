/*
 * Holds typed property-list values and converts them to and from XML text. ParsePropertyList has
 * libxml2 build a document tree, then ReadValue descends it recursively and turns each element
 * into a PlistValue. WritePropertyList goes the other way, with WriteValue recursing over the
 * value and appending text directly, without libxml2. Both directions share the base64 helpers and
 * the encoding attribute, so a change to one side must be matched in the other. Reading reports
 * failure through a false result and an error text, and the caller's value is assigned only on
 * success.
 */
#include "platform/uikit/PropertyList.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

PlistValue::PlistValue() : m_Type(kString), m_Storage(std::string())
{
}

// The type and the variant's alternative must agree, because the accessors check only the type
// before calling std::get, which throws on a mismatch. The factories below are where the two are
// paired.
PlistValue::PlistValue(Type type, Storage storage) : m_Type(type), m_Storage(std::move(storage))
{
}

PlistValue PlistValue::String(std::string text) { return PlistValue(kString, std::move(text)); }
PlistValue PlistValue::Integer(int64_t value) { return PlistValue(kInteger, value); }
PlistValue PlistValue::Real(double value) { return PlistValue(kReal, value); }
PlistValue PlistValue::Boolean(bool value) { return PlistValue(kBoolean, value); }
// Dates keep their text as given, in the same std::string alternative as strings; only the type
// tells them apart, and nothing here checks the format.
PlistValue PlistValue::Date(std::string isoText) { return PlistValue(kDate, std::move(isoText)); }
PlistValue PlistValue::Data(std::vector<uint8_t> bytes) { return PlistValue(kData, std::move(bytes)); }
PlistValue PlistValue::MakeArray(Array items) { return PlistValue(kArray, std::move(items)); }
PlistValue PlistValue::MakeDictionary(Dictionary entries) { return PlistValue(kDictionary, std::move(entries)); }

// The pointer refers into this value's own storage, so it lasts only until the value is assigned
// to or destroyed. The other accessors work the same way.
const std::string* PlistValue::AsString() const
{
    return (m_Type == kString || m_Type == kDate) ? &std::get<std::string>(m_Storage) : nullptr;
}

const int64_t* PlistValue::AsInteger() const
{
    return m_Type == kInteger ? &std::get<int64_t>(m_Storage) : nullptr;
}

const double* PlistValue::AsReal() const
{
    return m_Type == kReal ? &std::get<double>(m_Storage) : nullptr;
}

const bool* PlistValue::AsBoolean() const
{
    return m_Type == kBoolean ? &std::get<bool>(m_Storage) : nullptr;
}

const std::vector<uint8_t>* PlistValue::AsData() const
{
    return m_Type == kData ? &std::get<std::vector<uint8_t>>(m_Storage) : nullptr;
}

const PlistValue::Array* PlistValue::AsArray() const
{
    return m_Type == kArray ? &std::get<Array>(m_Storage) : nullptr;
}

PlistValue::Array* PlistValue::AsArray()
{
    return m_Type == kArray ? &std::get<Array>(m_Storage) : nullptr;
}

const PlistValue::Dictionary* PlistValue::AsDictionary() const
{
    return m_Type == kDictionary ? &std::get<Dictionary>(m_Storage) : nullptr;
}

PlistValue::Dictionary* PlistValue::AsDictionary()
{
    return m_Type == kDictionary ? &std::get<Dictionary>(m_Storage) : nullptr;
}

// Answers a pointer into the dictionary, valid while that entry stays in it.
const PlistValue* PlistValue::Find(const std::string& key) const
{
    const Dictionary* entries = AsDictionary();
    if (!entries)
        return nullptr;
    auto it = entries->find(key);
    return it == entries->end() ? nullptr : &it->second;
}

// The type is compared as well as the storage because a string and a date with the same text hold
// equal variants but are different values.
bool PlistValue::operator==(const PlistValue& other) const
{
    return m_Type == other.m_Type && m_Storage == other.m_Storage;
}

namespace
{
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its six-bit value, the inverse of kBase64Alphabet: 'A' gives 0, 'a' 26, '0'
// 52. Answers -1 for a character outside the alphabet.
int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Gathers six bits per character and emits three bytes for every four characters, so "TWFu"
// becomes "Man". Missing padding is accepted. Bytes are appended to out as they are decoded, so
// after a failure it may hold a partial result.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : text)
    {
        // Whitespace may stand anywhere, since the text in a data element is often wrapped and
        // indented.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '=')
        {
            padding = true;
            continue;
        }
        int digit = Base64Digit(c);
        // Once a '=' has been seen, only more padding or whitespace may follow.
        if (digit < 0 || padding)
            return false;
        bits = (bits << 6) | (uint32_t)digit;
        if (++count == 4)
        {
            out.push_back((uint8_t)(bits >> 16));
            out.push_back((uint8_t)(bits >> 8));
            out.push_back((uint8_t)bits);
            bits = 0;
            count = 0;
        }
    }
    // A single leftover character carries six bits, too few for a byte.
    if (count == 1)
        return false;
    // Two leftover characters hold 12 bits: one byte and four filler bits, which the shift drops.
    // For "TQ==", 19 and 16 give 1232, and 1232 >> 4 is 77, 'M'.
    if (count == 2)
        out.push_back((uint8_t)(bits >> 4));
    else if (count == 3)
    {
        // Three leftover characters hold 18 bits: two bytes and two filler bits. "TWE=" gives
        // 79236, whose shifts by 10 and 2 leave the bytes 77 and 97, "Ma".
        out.push_back((uint8_t)(bits >> 10));
        out.push_back((uint8_t)(bits >> 2));
    }
    return true;
}

// Writes one unbroken line with '=' padding to a multiple of four characters; empty input gives an
// empty string.
std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        uint32_t bits = ((uint32_t)bytes[i] << 16) | ((uint32_t)bytes[i + 1] << 8) | bytes[i + 2];
        // No mask is needed here: bits holds at most 24 bits, so the shift leaves six.
        out += kBase64Alphabet[bits >> 18];
        out += kBase64Alphabet[(bits >> 12) & 63];
        out += kBase64Alphabet[(bits >> 6) & 63];
        out += kBase64Alphabet[bits & 63];
    }
    // One byte remains. It is placed at the top of the 24-bit group, so the low four bits of the
    // second digit are zero: the byte 77 becomes "TQ==".
    if (i + 1 == bytes.size())
    {
        uint32_t bits = (uint32_t)bytes[i] << 16;
        out += kBase64Alphabet[bits >> 18];
        out += kBase64Alphabet[(bits >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        uint32_t bits = ((uint32_t)bytes[i] << 16) | ((uint32_t)bytes[i + 1] << 8);
        out += kBase64Alphabet[bits >> 18];
        out += kBase64Alphabet[(bits >> 12) & 63];
        out += kBase64Alphabet[(bits >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strips whitespace at both ends only, so " 42\n" becomes "42". Text that is all whitespace
// becomes empty, which the number readers reject.
std::string Trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool IsElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

// Answers the node itself when it is an element, otherwise the next sibling that is one, or null.
// This passes over the indentation text and comments between elements; to move on, callers must
// pass node->next.
const xmlNode* NextElement(const xmlNode* node)
{
    while (node && !IsElement(node))
        node = node->next;
    return node;
}

std::string ElementName(const xmlNode* node)
{
    return node->name ? (const char*)node->name : "";
}

std::string ElementText(const xmlNode* node)
{
    // xmlNodeGetContent returns a newly allocated string that the caller must free, so it is
    // copied before xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? (const char*)content : "";
    xmlFree(content);
    return text;
}

// Strings that XML 1.0 cannot carry (control characters, bytes that are not
// UTF-8) are written in base64 with this attribute, so every string survives.
const char kEncodingAttribute[] = "format";
const char kBase64Encoding[] = "base64";

bool IsBase64Encoded(const xmlNode* node)
{
    // xmlGetProp also allocates its result, and answers null when the attribute is absent; the
    // element then counts as plain text.
    xmlChar* format = xmlGetProp(node, (const xmlChar*)kEncodingAttribute);
    const bool encoded = format && strcmp((const char*)format, kBase64Encoding) == 0;
    xmlFree(format);
    return encoded;
}

// The text of a string or key element, decoded when it was written in base64.
bool StringText(const xmlNode* node, std::string& text, std::string& error)
{
    text = ElementText(node);
    if (!IsBase64Encoded(node))
        return true;
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(text, bytes))
    {
        error = "bad base64 text in property list";
        return false;
    }
    // The decoded bytes may include zero bytes, so the string is built from the range rather than
    // from a C string.
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Nested containers are bounded so that a hostile file cannot exhaust the stack.
const int kMaximumDepth = 256;

// Converts one element and, for containers, its children by recursion. The root is depth 0 and
// each level adds one, so a value at depth 256 is read and one at 257 is refused. The first
// failure ends the whole read, and each caller passes the false result and error text upward.
bool ReadValue(const xmlNode* node, int depth, PlistValue& out, std::string& error)
{
    if (depth > kMaximumDepth)
    {
        error = "property list nested too deeply";
        return false;
    }
    const std::string name = ElementName(node);
    if (name == "string")
    {
        std::string text;
        if (!StringText(node, text, error))
            return false;
        out = PlistValue::String(std::move(text));
        return true;
    }
    if (name == "integer")
    {
        std::string text = Trimmed(ElementText(node));
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an earlier ERANGE
        // would otherwise be taken for this number's.
        errno = 0;
        long long value = strtoll(text.c_str(), &end, 10);
        // Empty text needs its own test: strtoll would answer 0 with end at the terminator. The
        // end check refuses "12abc", and ERANGE refuses values such as 9223372036854775808, one
        // above the largest int64_t.
        if (text.empty() || *end != 0 || errno == ERANGE)
        {
            error = "bad integer \"" + text + "\" in property list";
            return false;
        }
        out = PlistValue::Integer(value);
        return true;
    }
    if (name == "real")
    {
        std::string text = Trimmed(ElementText(node));
        char* end = nullptr;
        double value = strtod(text.c_str(), &end);
        if (text.empty() || *end != 0)
        {
            error = "bad real number \"" + text + "\" in property list";
            return false;
        }
        out = PlistValue::Real(value);
        return true;
    }
    // Booleans are carried by the element's name; its content is ignored.
    if (name == "true" || name == "false")
    {
        out = PlistValue::Boolean(name == "true");
        return true;
    }
    if (name == "date")
    {
        out = PlistValue::Date(Trimmed(ElementText(node)));
        return true;
    }
    if (name == "data")
    {
        std::vector<uint8_t> bytes;
        if (!DecodeBase64(ElementText(node), bytes))
        {
            error = "bad base64 data in property list";
            return false;
        }
        out = PlistValue::Data(std::move(bytes));
        return true;
    }
    if (name == "array")
    {
        PlistValue::Array items;
        for (const xmlNode* child = NextElement(node->children); child; child = NextElement(child->next))
        {
            PlistValue item;
            if (!ReadValue(child, depth + 1, item, error))
                return false;
            items.push_back(std::move(item));
        }
        out = PlistValue::MakeArray(std::move(items));
        return true;
    }
    if (name == "dict")
    {
        PlistValue::Dictionary entries;
        // Each pass consumes two elements, a key and the value after it.
        for (const xmlNode* child = NextElement(node->children); child; child = NextElement(child->next))
        {
            if (ElementName(child) != "key")
            {
                error = "property list dictionary has <" + ElementName(child) + "> where a <key> belongs";
                return false;
            }
            std::string key;
            if (!StringText(child, key, error))
                return false;
            // Only elements count as the value, so whitespace or a comment between the key and its
            // value does no harm.
            const xmlNode* valueNode = NextElement(child->next);
            if (!valueNode)
            {
                error = "property list key \"" + key + "\" has no value";
                return false;
            }
            PlistValue value;
            if (!ReadValue(valueNode, depth + 1, value, error))
                return false;
            // When a key is repeated, the last value replaces the earlier ones.
            entries[key] = std::move(value);
            // Moves past the value, so that the loop's step goes on to the next key instead of
            // reading the value as one.
            child = valueNode;
        }
        out = PlistValue::MakeDictionary(std::move(entries));
        return true;
    }
    error = "unknown property list element <" + name + ">";
    return false;
}

// True when the text is UTF-8 made only of characters that XML 1.0 allows.
bool IsXmlText(const std::string& text)
{
    // Unsigned bytes are needed here: with a signed char, bytes from 0x80 up would become huge
    // values when widened to uint32_t.
    const unsigned char* p = (const unsigned char*)text.data();
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        uint32_t c = *p;
        int extra = 0;
        if (c < 0x80)
        {
            // Tab, line feed and carriage return are the only control characters below 0x20 that
            // XML 1.0 allows.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        // The lead byte's high bits tell how many continuation bytes follow, and the mask keeps
        // its payload bits. For E2 82 AC, extra is 2 and c starts at 2, then grows to 0x82 and
        // 0x20AC.
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            c &= 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            c &= 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            c &= 0x07;
        }
        else
            return false;
        // The lead byte and its extra bytes must all fit: with two bytes left and extra at 2, the
        // sequence is cut short. This keeps the loop below inside the text.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // The smallest code point each length may encode, indexed by extra. A longer form than
        // needed is not valid UTF-8: C0 80 decodes to 0, below 0x80, and is refused. Surrogates,
        // FFFE and FFFF are refused because XML 1.0 excludes them.
        const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return false;
        p += extra + 1;
    }
    return true;
}

// Escapes text for element content only; quotes are left as they are, so the result is not fit for
// an attribute value.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a raw one would be read back as a line feed
        default: out += c; break;
        }
    }
}

// A string or key element holding the text.
void AppendTextElement(std::string& out, const char* element, const std::string& text)
{
    out += std::string("<") + element;
    // Plain text is preferred so that the file stays readable; the whole string goes to base64 as
    // soon as one character does not qualify.
    if (IsXmlText(text))
    {
        out += ">";
        AppendEscaped(out, text);
    }
    else
        out += std::string(" ") + kEncodingAttribute + "=\"" + kBase64Encoding + "\">" +
               EncodeBase64(std::vector<uint8_t>(text.begin(), text.end()));
    out += std::string("</") + element + ">";
}

// Appends the value on its own lines, indented one tab per level, ending with a line feed. The
// switch relies on the type matching the storage, since it dereferences the accessors' results
// unchecked.
void WriteValue(std::string& out, const PlistValue& value, int depth)
{
    std::string indent((size_t)depth, '\t');
    out += indent;
    switch (value.GetType())
    {
    case PlistValue::kString:
        AppendTextElement(out, "string", *value.AsString());
        out += "\n";
        break;
    case PlistValue::kInteger:
        out += "<integer>" + std::to_string(*value.AsInteger()) + "</integer>\n";
        break;
    case PlistValue::kReal:
    {
        char buffer[64];
        // Seventeen significant digits are enough for a double to be read back exactly; 0.1 is
        // written as 0.10000000000000001.
        snprintf(buffer, sizeof(buffer), "%.17g", *value.AsReal());
        out += std::string("<real>") + buffer + "</real>\n";
        break;
    }
    case PlistValue::kBoolean:
        out += *value.AsBoolean() ? "<true/>\n" : "<false/>\n";
        break;
    case PlistValue::kDate:
        out += "<date>";
        AppendEscaped(out, *value.AsString());
        out += "</date>\n";
        break;
    case PlistValue::kData:
        out += "<data>" + EncodeBase64(*value.AsData()) + "</data>\n";
        break;
    case PlistValue::kArray:
        out += "<array>\n";
        for (const PlistValue& item : *value.AsArray())
            WriteValue(out, item, depth + 1);
        out += indent + "</array>\n";
        break;
    case PlistValue::kDictionary:
        out += "<dict>\n";
        // Dictionary is a std::map, so entries come out sorted by key and equal dictionaries give
        // the same text.
        for (const auto& [key, item] : *value.AsDictionary())
        {
            // WriteValue indents and ends its own lines but AppendTextElement does neither, so the
            // key's tabs and line feed are added here.
            out += indent + "\t";
            AppendTextElement(out, "key", key);
            out += "\n";
            WriteValue(out, item, depth + 1);
        }
        out += indent + "</dict>\n";
        break;
    }
}
}

bool ParsePropertyList(const char* bytes, size_t length, PlistValue& out, std::string& error)
{
    // The length is passed to libxml2 as an int, so anything above INT_MAX is refused before the
    // cast.
    if (!bytes || length == 0 || length > (size_t)INT_MAX)
    {
        error = "property list is empty or too large";
        return false;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
    {
        error = "out of memory reading property list";
        return false;
    }
    // No entity substitution, no DTD loading and no network: only the document's own text counts.
    xmlDocPtr document = xmlCtxtReadMemory(context, bytes, (int)length, "plist", nullptr,
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    bool ok = false;
    if (!document)
    {
        // The error record belongs to the context, so its text is copied before the context is
        // freed below. libxml2 messages usually end in a line feed, which Trimmed removes.
        const xmlError* xmlFailure = xmlCtxtGetLastError(context);
        error = std::string("property list is not well-formed XML");
        if (xmlFailure && xmlFailure->message)
        {
            std::string message = Trimmed(xmlFailure->message);
            error += ": " + message + " (line " + std::to_string(xmlFailure->line) + ")";
        }
    }
    else
    {
        const xmlNode* root = xmlDocGetRootElement(document);
        // With a "plist" root the value is its first child element, and later ones are not read.
        // An empty root leaves null here and is reported as holding no value.
        if (root && ElementName(root) == "plist")
            root = NextElement(root->children);
        if (!root)
            error = "property list holds no value";
        else
            ok = ReadValue(root, 0, out, error);
        // ReadValue copies what it needs into the PlistValue, so the tree can be freed whether or
        // not reading succeeded.
        xmlFreeDoc(document);
    }
    xmlFreeParserCtxt(context);
    return ok;
}

std::string WritePropertyList(const PlistValue& value)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n";
    WriteValue(out, value, 0);
    out += "</plist>\n";
    return out;
}
