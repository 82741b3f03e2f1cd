#pragma once
// Enumeration parsing of the class library (System.Enum::Parse): a member name, or a
// decimal integer, read into a boxed value of the enumeration. Members are the static
// literal fields that ClassBuilder::EnumMember registers.
#include <cstdint>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"

namespace tressel
{
// The boxed value; a null type or text raises ArgumentNullException, a class that is not
// an enumeration or a text that names no member raises ArgumentException.
Object* EnumParse(TypeObject* enumType, String* text, bool ignoreCase);
Object* EnumParse(TypeObject* enumType, String* text);
Object* EnumParseClass(Class* enumClass, String* text, bool ignoreCase);
// The same without raising for an unknown text: false, and *boxed is left alone.
bool EnumTryParse(Class* enumClass, String* text, bool ignoreCase, Object** boxed);
// The name of the member holding the value, or null.
const char* EnumMemberName(Class* enumClass, int64_t value);
} // namespace tressel
