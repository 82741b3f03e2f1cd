#pragma once
// The SDK's JSON texts: the platform writer's pretty-printed form with its line breaks removed
// (two spaces of indentation per level and " : " stay, so "{  \"a\" : 1}"), the conversion of
// JSON values to and from the property-list values that user defaults keep, and the tolerant
// readers of reply fields (a number or a numeric text).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/uikit/PropertyList.h"

namespace TKSDKLib
{
using Json = nlohmann::json;

// Pretty-printed as the platform writer does, then every line feed removed.
std::string PrettyJsonLine(const Json& value);
// A JSON string literal (quotes included) of the text; bytes that are not UTF-8 become U+FFFD.
std::string JsonQuote(const std::string& text);

Json JsonFromPlist(const PlistValue& value);
PlistValue PlistFromJson(const Json& value);

// The integer value of a member: a number (fractions truncated), a numeric text (its leading
// integer), a boolean; 0 for anything else or when absent.
int64_t JsonInteger(const Json& object, const char* key);
// A result code: absent (or the object not an object) reads as 0; a whole number within int, or
// a text of one (an optional sign and decimal digits, nothing else), gives its value; anything
// else (a fraction, a number beyond int, other text, null, a boolean, an array, an object) gives
// nothing, so that a malformed code is never taken for success.
std::optional<int> JsonCode(const Json& object, const char* key);
// The text of a member: a text as it is, a number as its decimal text (no grouping, no
// fraction for whole numbers); empty when absent or null.
std::string JsonText(const Json& object, const char* key);
bool JsonHas(const Json& object, const char* key);
} // namespace TKSDKLib
