/*
 * Turns managed values into text and text into bytes. FormatComposite splits a format string into
 * literal text and items, FormatValue picks a formatter by the value's type code, and
 * FormatInteger and FormatReal follow a specifier of one letter and an optional precision. This
 * work is done in UTF-8 std::string and converted to a managed string at the end. StringBuilder
 * instead gathers UTF-16 units in a managed array that grows as needed. Encoding converts whole
 * strings, as UTF-16 for code page 1200 and as UTF-8 for any other.
 */
#include "platform/tressel/Text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace tressel
{
namespace
{
// The Unicode replacement character, put where input bytes do not make up a whole unit.
constexpr char32_t kReplacement = 0xFFFD;

[[noreturn]] void RaiseFormat()
{
    RaiseException("System", "FormatException", "Input string was not in a correct format.");
}

// "1234567" -> "1,234,567"
std::string Group(const std::string& digits)
{
    std::string out;
    size_t count = digits.size();
    for (size_t i = 0; i < count; ++i)
    {
        out += digits[i];
        // Counting the digits still to come places the commas from the right: in "1234567" they
        // follow the 1 (6 left) and the 4 (3 left), and none follows the last digit.
        size_t left = count - i - 1;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    return out;
}

// Fixed-point text with `decimals` digits, grouped when asked.
std::string Fixed(double value, int decimals, bool grouped)
{
    // Large enough for the longest case: a double has at most 309 digits before the point, and
    // ParseSpecifier allows at most 99 after it.
    char buffer[512];
    // Formatted without its sign, so that grouping sees digits only; the sign is put back at the
    // end.
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, std::fabs(value));
    std::string text = buffer;
    if (grouped)
    {
        // With zero decimals there is no point, and the whole text is grouped.
        size_t point = text.find('.');
        std::string whole = text.substr(0, point);
        text = Group(whole) + (point == std::string::npos ? "" : text.substr(point));
    }
    // The minus is kept only if a nonzero digit survives rounding: -0.001 with two decimals gives
    // "0.00", while -1234.5 grouped gives "-1,234.50".
    bool negative = std::signbit(value) && text.find_first_not_of("0.,") != std::string::npos;
    return negative ? std::string("-") + text : text;
}

// Scientific text with an exponent of at least three digits ("1.500000E+003").
std::string Scientific(double value, int decimals, char letter)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), letter == 'e' ? "%.*e" : "%.*E", decimals, value);
    std::string text = buffer;
    size_t e = text.find_first_of("eE");
    // The offset of 2 skips the letter and its sign. For 1500 printf writes "E+03", so "03" is
    // padded to "003"; an exponent that already has three digits is left alone.
    if (e != std::string::npos && e + 2 < text.size())
    {
        std::string exponent = text.substr(e + 2);
        while (exponent.size() < 3)
            exponent = std::string("0") + exponent;
        text = text.substr(0, e + 2) + exponent;
    }
    return text;
}

// Here precision counts significant digits, not decimals. Trailing zeros are dropped and very
// large or small values switch to an exponent: with 15 digits, 0.1 gives "0.1" and 1e20 gives
// "1E+20".
std::string General(double value, int precision)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.*G", precision, value);
    return buffer;
}

// Splits a specifier such as "X8" into 'X' and 8. A precision of -1 means none was given, so each
// formatter can apply its own default. Returns false for malformed text and leaves the raising to
// the caller; a pattern like "0.00" fails on its first character.
bool ParseSpecifier(const std::string& specifier, char& letter, int& precision)
{
    if (specifier.empty())
    {
        letter = 'G';
        precision = -1;
        return true;
    }
    letter = specifier[0];
    if (!std::isalpha(static_cast<unsigned char>(letter)))
        return false;
    precision = -1;
    if (specifier.size() > 1)
    {
        // At most two digits may follow the letter, so precision never exceeds 99. The fixed
        // buffers of the formatters rely on that limit.
        if (specifier.size() > 3)
            return false;
        precision = 0;
        for (size_t i = 1; i < specifier.size(); ++i)
        {
            if (!std::isdigit(static_cast<unsigned char>(specifier[i])))
                return false;
            precision = precision * 10 + (specifier[i] - '0');
        }
    }
    return true;
}

// The value comes in through one of two parameters, chosen by isSigned, so the full range of both
// int64 and uint64 fits. byteWidth is the size of the original type and matters only for
// hexadecimal.
std::string FormatInteger(int64_t value, uint64_t unsignedValue, bool isSigned, int byteWidth,
                          const std::string& specifier)
{
    char letter;
    int precision;
    if (!ParseSpecifier(specifier, letter, precision))
        RaiseFormat();
    bool negative = isSigned && value < 0;
    // Negating as unsigned avoids overflow for the smallest int64, whose magnitude
    // 9223372036854775808 does not fit in a signed value.
    uint64_t magnitude = isSigned ? (negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value))
                                  : unsignedValue;
    switch (letter)
    {
    case 'D':
    case 'd':
    case 'G':
    case 'g':
    {
        std::string digits = std::to_string(magnitude);
        // Only D pads with zeros, and the sign does not count towards the width: -5 with "D3"
        // gives "-005". G ignores its precision.
        if (letter == 'D' || letter == 'd')
            while (static_cast<int>(digits.size()) < precision)
                digits = std::string("0") + digits;
        return negative ? std::string("-") + digits : digits;
    }
    case 'X':
    case 'x':
    {
        uint64_t bits = isSigned ? static_cast<uint64_t>(value) : unsignedValue;
        // Widening a negative value fills the upper bytes with ones, so they are masked off: an
        // int8 of -1 gives "FF" and not sixteen digits. Eight bytes need no mask, and shifting by
        // 64 would be undefined.
        if (byteWidth < 8)
            bits &= (uint64_t(1) << (byteWidth * 8)) - 1;
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), letter == 'X' ? "%llX" : "%llx", static_cast<unsigned long long>(bits));
        std::string digits = buffer;
        while (static_cast<int>(digits.size()) < precision)
            digits = std::string("0") + digits;
        return digits;
    }
    case 'N':
    case 'n':
    case 'F':
    case 'f':
    {
        std::string text = Group(std::to_string(magnitude));
        if (letter == 'F' || letter == 'f')
            text = std::to_string(magnitude);
        // An integer has no fraction, so the decimals are plain zeros: 1234 gives "1,234.00" for
        // "N" and "1234" for "F0".
        int decimals = precision < 0 ? 2 : precision;
        if (decimals > 0)
            text += std::string(".") + std::string(static_cast<size_t>(decimals), '0');
        return negative ? std::string("-") + text : text;
    }
    case 'E':
    case 'e':
        // Goes through double, so integers beyond 2^53 may be rounded before their digits are
        // written.
        return Scientific(isSigned ? static_cast<double>(value) : static_cast<double>(unsignedValue),
                          precision < 0 ? 6 : precision, letter);
    default:
        RaiseFormat();
    }
}

std::string FormatReal(double value, bool single, const std::string& specifier)
{
    char letter;
    int precision;
    if (!ParseSpecifier(specifier, letter, precision))
        RaiseFormat();
    // Tested ahead of the switch because printf has its own words for these values. The specifier
    // was parsed first, so malformed text raises even for NaN.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    switch (letter)
    {
    case 'G':
    case 'g':
        // A precision of zero counts as not given, so "G0" equals "G": 7 digits for a float and 15
        // for a double.
        return General(value, precision <= 0 ? (single ? 7 : 15) : precision);
    case 'F':
    case 'f':
        return Fixed(value, precision < 0 ? 2 : precision, false);
    case 'N':
    case 'n':
        return Fixed(value, precision < 0 ? 2 : precision, true);
    case 'E':
    case 'e':
        return Scientific(value, precision < 0 ? 6 : precision, letter);
    case 'P':
    case 'p':
        // The value is scaled before rounding: 0.256 gives "25.60 %".
        return Fixed(value * 100.0, precision < 0 ? 2 : precision, true) + " %";
    case 'R':
    case 'r':
    {
        // The shortest general text that reads back as the same value.
        int digits = single ? 7 : 15;
        std::string text = General(value, digits);
        // Tries the shorter form and reads it back. 0.1 survives 15 digits; 0.1 + 0.2 prints as
        // "0.3", which is another double, so it is written again with 17. Nine digits for float
        // and 17 for double are enough to restore any value.
        bool same = single ? std::strtof(text.c_str(), nullptr) == static_cast<float>(value)
                           : std::strtod(text.c_str(), nullptr) == value;
        return same ? text : General(value, single ? 9 : 17);
    }
    default:
        RaiseFormat();
    }
}

// The one place where a builder's text grows. It makes room first and changes length last, so an
// exception on the way leaves the existing text as it was.
void AppendUnits(StringBuilder* builder, const char16_t* units, int32_t count)
{
    if (count <= 0)
        return;
    int32_t capacity = static_cast<int32_t>(ArrayLength(builder->chars));
    // Added in 64 bits, so the sum cannot wrap before it is compared with the limit.
    int64_t needed = static_cast<int64_t>(builder->length) + count;
    if (needed > INT32_MAX)
        RaiseException("System", "ArgumentOutOfRangeException", "Capacity exceeds the maximum capacity.");
    if (needed > capacity)
    {
        // Doubling keeps many small appends cheap. With capacity 16 and length 10, adding 10 units
        // grows to 32, while adding 100 grows to exactly 110.
        int64_t grown = std::max<int64_t>({needed, static_cast<int64_t>(capacity) * 2, 16});
        // Doubling may pass the largest array length although the needed size does not, so it is
        // cut back to that length.
        grown = std::min<int64_t>(grown, INT32_MAX);
        ArrayOf<char16_t>* chars = NewArrayOf<char16_t>(ClassOf<char16_t>(), static_cast<int32_t>(grown));
        // Only the used part is copied; the factor 2 is the size of a UTF-16 unit in bytes.
        if (builder->length > 0)
            std::memcpy(chars->Items(), builder->chars->Items(), static_cast<size_t>(builder->length) * 2);
        builder->chars = chars;
    }
    std::memcpy(builder->chars->Items() + builder->length, units, static_cast<size_t>(count) * 2);
    builder->length += count;
}

// Each call makes a new object, so two encodings must be compared by codePage, not by address.
Encoding* MakeEncoding(int32_t codePage)
{
    Encoding* encoding = static_cast<Encoding*>(NewObject(ClassOf<Encoding>()));
    encoding->codePage = codePage;
    return encoding;
}
} // namespace



StringBuilder* NewStringBuilder(int32_t capacity)
{
    StringBuilder* builder = static_cast<StringBuilder*>(NewObject(ClassOf<StringBuilder>()));
    // A capacity of zero or less selects 16 units.
    builder->chars = NewArrayOf<char16_t>(ClassOf<char16_t>(), capacity > 0 ? capacity : 16);
    return builder;
}

StringBuilder* StringBuilder::Append(String* text)
{
    // A null string adds nothing and is not an error. Like the other appending methods, this
    // returns the builder so that calls can be chained.
    if (text != nullptr)
        AppendUnits(this, text->Chars(), text->length);
    return this;
}

StringBuilder* StringBuilder::AppendChar(char16_t unit)
{
    AppendUnits(this, &unit, 1);
    return this;
}

StringBuilder* StringBuilder::AppendUtf8(const char* text)
{
    // The text must be non-null and end with a zero byte. Length is counted in UTF-16 units after
    // conversion: "é" is two bytes here but adds one unit.
    std::u16string units = Utf8ToUtf16(text, std::strlen(text));
    AppendUnits(this, units.data(), static_cast<int32_t>(units.size()));
    return this;
}

StringBuilder* StringBuilder::AppendFormat(String* format, ArrayOf<Object*>* arguments)
{
    // The whole result is formatted before anything is appended, so a bad format string raises
    // without leaving half an item in the builder.
    return Append(FormatComposite(format, arguments));
}

StringBuilder* StringBuilder::Clear()
{
    // The array is kept, so refilling the builder up to its old size allocates nothing.
    length = 0;
    return this;
}

String* StringBuilder::ToString() { return NewStringUtf16(chars ? chars->Items() : nullptr, length); }

ArrayOf<uint8_t>* Encoding::GetBytes(String* text)
{
    CheckNotNull(text);
    if (codePage == 1200)
    {
        ArrayOf<uint8_t>* bytes = NewArrayOf<uint8_t>(ClassOf<uint8_t>(), text->length * 2);
        for (int32_t i = 0; i < text->length; ++i)
        {
            // Low byte first, whatever the byte order of the machine: U+20AC becomes AC 20. No
            // byte order mark is written.
            bytes->Items()[2 * i] = static_cast<uint8_t>(text->Chars()[i] & 0xFF);
            bytes->Items()[2 * i + 1] = static_cast<uint8_t>(text->Chars()[i] >> 8);
        }
        return bytes;
    }
    std::string utf8 = StringToUtf8(text);
    ArrayOf<uint8_t>* bytes = NewArrayOf<uint8_t>(ClassOf<uint8_t>(), static_cast<int32_t>(utf8.size()));
    std::memcpy(bytes->Items(), utf8.data(), utf8.size());
    return bytes;
}

String* Encoding::GetString(ArrayOf<uint8_t>* bytes, int32_t index, int32_t count)
{
    if (bytes == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: bytes");
    // The sum is taken in 64 bits, so a large index and count cannot wrap round and pass the
    // check. An empty range at the very end of the array is allowed.
    if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > bytes->length)
        RaiseException("System", "ArgumentOutOfRangeException", "Index and count must refer to a location within the buffer.");
    const uint8_t* data = bytes->Items() + index;
    if (codePage == 1200)
    {
        std::u16string units;
        // Stops before an incomplete pair: for a count of 5 it reads the pairs at 0 and 2, and the
        // fifth byte is handled below.
        for (int32_t i = 0; i + 1 < count; i += 2)
            units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (count % 2 != 0)
            units += static_cast<char16_t>(kReplacement); // a dangling half unit
        return NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    }
    return NewStringWithLength(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
}

Encoding* EncodingUTF8() { return MakeEncoding(65001); }
Encoding* EncodingUnicode() { return MakeEncoding(1200); }

Encoding* GetEncoding(String* name)
{
    CheckNotNull(name);
    std::string lower = StringToUtf8(name);
    // Lower case makes the comparison ignore case, so "UTF-8" and "utf-8" are the same name. The
    // error message below still shows the name as it was given.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "utf-8" || lower == "utf8")
        return EncodingUTF8();
    if (lower == "utf-16" || lower == "utf-16le" || lower == "unicode")
        return EncodingUnicode();
    RaiseArgumentException("'%s' is not a supported encoding name.", StringToUtf8(name).c_str());
}

// Null gives empty text. The specifier reaches only the number formatters; strings, booleans,
// characters and objects with their own ToString ignore it.
std::string FormatValue(Object* value, const std::string& specifier)
{
    if (value == nullptr)
        return std::string();
    Class* klass = value->klass;
    // Handled before Unbox, since a string is not a boxed value.
    if (klass == ClassOf<String>())
        return StringToUtf8(static_cast<String*>(value));
    const void* data = Unbox(value);
    // An enum takes the type code of its underlying integer, so it is written as a number and
    // accepts the integer specifiers.
    int code = klass->enumType && klass->elementClass ? klass->elementClass->typeCode : klass->typeCode;
    switch (code)
    {
    case kTypeCodeBoolean:
        return *static_cast<const bool*>(data) ? "True" : "False";
    case kTypeCodeChar:
        return Utf16ToUtf8(static_cast<const char16_t*>(data), 1);
    case kTypeCodeI1:
        return FormatInteger(*static_cast<const int8_t*>(data), 0, true, 1, specifier);
    case kTypeCodeU1:
        return FormatInteger(0, *static_cast<const uint8_t*>(data), false, 1, specifier);
    case kTypeCodeI2:
        return FormatInteger(*static_cast<const int16_t*>(data), 0, true, 2, specifier);
    case kTypeCodeU2:
        return FormatInteger(0, *static_cast<const uint16_t*>(data), false, 2, specifier);
    case kTypeCodeI4:
        return FormatInteger(*static_cast<const int32_t*>(data), 0, true, 4, specifier);
    case kTypeCodeU4:
        return FormatInteger(0, *static_cast<const uint32_t*>(data), false, 4, specifier);
    case kTypeCodeI8:
    case kTypeCodeI:
        return FormatInteger(*static_cast<const int64_t*>(data), 0, true, 8, specifier);
    case kTypeCodeU8:
    case kTypeCodeU:
        return FormatInteger(0, *static_cast<const uint64_t*>(data), false, 8, specifier);
    case kTypeCodeR4:
        return FormatReal(*static_cast<const float*>(data), true, specifier);
    case kTypeCodeR8:
        return FormatReal(*static_cast<const double*>(data), false, specifier);
    default:
        break;
    }
    // Other objects: their own ToString, else the full class name.
    MethodHandle toString = VirtualMethodFor(value, FindMethod(klass, "ToString", 0, kFindInstanceOnly));
    // Object's own ToString is passed over in favour of the class name below. An exception raised
    // by an override propagates through CallMethod to whoever asked for the text.
    if (toString && toString.method->klass != ClassOf<Object>())
    {
        Object* text = CallMethod(toString.method, value, nullptr);
        if (text == nullptr || text->klass == ClassOf<String>())
            return StringToUtf8(static_cast<String*>(text));
    }
    return ClassFullName(klass);
}

// Handles items of the form {index,width:specifier}, where width and specifier are optional.
// "{0,6:F1}" with 2.5 gives three spaces and then "2.5". Inserted text is not scanned again, so
// braces inside an argument are harmless.
String* FormatComposite(String* format, ArrayOf<Object*>* arguments)
{
    if (format == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: format");
    // Byte-wise scanning of UTF-8 works because braces, digits and the other marks are ASCII and
    // never occur inside a multi-byte character.
    std::string text = StringToUtf8(format);
    int32_t count = static_cast<int32_t>(ArrayLength(arguments));
    std::string out;
    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        // A closing brace outside an item must be doubled; a single one is a format error.
        if (c == '}')
        {
            if (i + 1 < text.size() && text[i + 1] == '}')
            {
                out += '}';
                i += 2;
                continue;
            }
            RaiseFormat();
        }
        if (c != '{')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int64_t index = 0;
        size_t digits = 0;
        // Nine digits at most keep the index below one billion. A tenth digit is left unread, and
        // the test for the closing brace then raises FormatException.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 9)
            index = index * 10 + (text[i++] - '0'), ++digits;
        if (digits == 0)
            RaiseFormat();
        int width = 0;
        bool leftAlign = false;
        if (i < text.size() && text[i] == ',')
        {
            ++i;
            // A minus before the width asks for the padding on the right.
            if (i < text.size() && text[i] == '-')
                leftAlign = true, ++i;
            size_t widthDigits = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && widthDigits < 6)
                width = width * 10 + (text[i++] - '0'), ++widthDigits;
            if (widthDigits == 0)
                RaiseFormat();
        }
        std::string specifier;
        if (i < text.size() && text[i] == ':')
        {
            ++i;
            // The specifier runs to the first closing brace, so it cannot contain one itself.
            while (i < text.size() && text[i] != '}')
                specifier += text[i++];
        }
        if (i >= text.size() || text[i] != '}')
            RaiseFormat();
        ++i;
        // Checked before the array is read, so a null or short argument list raises only when an
        // item really refers past its end.
        if (index >= count)
            RaiseException("System", "FormatException",
                           "Index (zero based) must be greater than or equal to zero and less than the size of the "
                           "argument list.");
        std::string item = FormatValue(arguments->Items()[index], specifier);
        // Width is measured in UTF-16 units, as managed string lengths are, not in UTF-8 bytes;
        // accented text would otherwise get too little padding.
        size_t itemLength = Utf8ToUtf16(item.data(), item.size()).size();
        // The comparison comes first because the subtraction is unsigned and would wrap for an
        // item longer than its width. Such an item is written in full, never cut.
        std::string pad = static_cast<size_t>(width) > itemLength ? std::string(width - itemLength, ' ') : "";
        out += leftAlign ? item + pad : pad + item;
    }
    return NewStringWithLength(out.data(), out.size());
}
} // namespace tressel
