#pragma once
// The conversions the data tables apply to attribute text: a missing attribute (null) gives
// the type's zero, malformed text raises FormatException and a number out of range
// OverflowException, each naming the text.
#include <cstdint>
#include <string>

#include "game/systems/data/XmlNodes.h"
#include "platform/tressel/Object.h"

namespace Game::DataConvert
{
int32_t Int(const std::string* text);
float Float(const std::string* text);
// "True" or "False" in any letter case, white space around allowed; missing gives false.
bool Bool(const std::string* text);
// Text without its first two characters, read as hexadecimal (white space allowed).
int32_t HexAfterPrefix(const std::string* text);
// Null for a missing attribute.
tressel::String* Text(const std::string* text);

inline int32_t Int(const XmlNode& node, const char* name) { return Int(node.Attribute(name)); }
inline float Float(const XmlNode& node, const char* name) { return Float(node.Attribute(name)); }
inline bool Bool(const XmlNode& node, const char* name) { return Bool(node.Attribute(name)); }
inline bool BoolFromInt(const XmlNode& node, const char* name) { return Int(node.Attribute(name)) != 0; }
inline tressel::String* Text(const XmlNode& node, const char* name) { return Text(node.Attribute(name)); }

// The whole text of a data file, parsed; a missing file or malformed XML raises.
XmlNode ReadDataFile(const std::string& name);
} // namespace Game::DataConvert
