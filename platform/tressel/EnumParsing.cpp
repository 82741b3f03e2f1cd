#include "platform/tressel/EnumParsing.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"

namespace tressel
{
namespace
{
bool IsEnumMemberField(const Field& field, const Class* enumClass)
{
    const uint16_t wanted = kFieldStatic | kFieldLiteral;
    return (field.attributes & wanted) == wanted && field.type != nullptr && field.type->klass == enumClass &&
           field.staticAddress != nullptr;
}

int64_t ReadEnumValue(const void* address, int32_t size)
{
    switch (size)
    {
    case 1:
        return *static_cast<const int8_t*>(address);
    case 2:
        return *static_cast<const int16_t*>(address);
    case 8:
        return *static_cast<const int64_t*>(address);
    default:
        return *static_cast<const int32_t*>(address);
    }
}

Object* BoxEnumValue(Class* enumClass, int64_t value, int32_t size)
{
    unsigned char bytes[8] = {};
    const int8_t v8 = static_cast<int8_t>(value);
    const int16_t v16 = static_cast<int16_t>(value);
    const int32_t v32 = static_cast<int32_t>(value);
    switch (size)
    {
    case 1:
        std::memcpy(bytes, &v8, 1);
        break;
    case 2:
        std::memcpy(bytes, &v16, 2);
        break;
    case 8:
        std::memcpy(bytes, &value, 8);
        break;
    default:
        std::memcpy(bytes, &v32, 4);
        break;
    }
    return Box(enumClass, bytes);
}

std::string TrimmedEnumText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool SameEnumName(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A decimal integer with an optional sign, nothing else.
bool ParseEnumInteger(const std::string& text, int64_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at == text.size())
        return false;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < '0' || text[at] > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        if (magnitude > (UINT64_MAX - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + (negative ? 1u : 0u))
        return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

void RequireEnumClass(Class* enumClass)
{
    if (enumClass == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: enumType");
    if (!enumClass->enumType)
        RaiseArgumentException("Type provided must be an Enum.\nParameter name: enumType");
}

enum class ParseOutcome
{
    Found,
    Empty,
    Unknown,
};

ParseOutcome FindEnumMember(Class* enumClass, String* text, bool ignoreCase, Object** boxed)
{
    const std::string wanted = TrimmedEnumText(StringToUtf8(text));
    if (wanted.empty())
        return ParseOutcome::Empty;
    const int32_t size = ClassValueSize(enumClass);
    for (const Field& field : enumClass->fields)
    {
        if (IsEnumMemberField(field, enumClass) && SameEnumName(field.name, wanted, ignoreCase))
        {
            *boxed = Box(enumClass, field.staticAddress);
            return ParseOutcome::Found;
        }
    }
    int64_t value = 0;
    if (ParseEnumInteger(wanted, value))
    {
        *boxed = BoxEnumValue(enumClass, value, size);
        return ParseOutcome::Found;
    }
    return ParseOutcome::Unknown;
}
} // namespace

Object* EnumParseClass(Class* enumClass, String* text, bool ignoreCase)
{
    RequireEnumClass(enumClass);
    if (text == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: value");
    Object* boxed = nullptr;
    switch (FindEnumMember(enumClass, text, ignoreCase, &boxed))
    {
    case ParseOutcome::Found:
        return boxed;
    case ParseOutcome::Empty:
        RaiseArgumentException("Must specify valid information for parsing in the string.");
    case ParseOutcome::Unknown:
        break;
    }
    RaiseArgumentException("Requested value '%s' was not found.", StringToUtf8(text).c_str());
}

Object* EnumParse(TypeObject* enumType, String* text, bool ignoreCase)
{
    if (enumType == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: enumType");
    return EnumParseClass(ClassFromSystemType(enumType), text, ignoreCase);
}

Object* EnumParse(TypeObject* enumType, String* text) { return EnumParse(enumType, text, false); }

bool EnumTryParse(Class* enumClass, String* text, bool ignoreCase, Object** boxed)
{
    if (enumClass == nullptr || !enumClass->enumType || text == nullptr || boxed == nullptr)
        return false;
    Object* found = nullptr;
    if (FindEnumMember(enumClass, text, ignoreCase, &found) != ParseOutcome::Found)
        return false;
    *boxed = found;
    return true;
}

const char* EnumMemberName(Class* enumClass, int64_t value)
{
    if (enumClass == nullptr || !enumClass->enumType)
        return nullptr;
    const int32_t size = ClassValueSize(enumClass);
    for (const Field& field : enumClass->fields)
        if (IsEnumMemberField(field, enumClass) && ReadEnumValue(field.staticAddress, size) == value)
            return field.name.c_str();
    return nullptr;
}
} // namespace tressel
