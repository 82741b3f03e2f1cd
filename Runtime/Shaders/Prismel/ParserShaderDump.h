#pragma once
// A readable text of a parsed shader: properties with flags and defaults, sub-shaders,
// tags, the pass state fields that differ from the defaults, texture stages with their
// combiner bytes, programs and sub-programs with keyword masks. Used by the checking tool
// and the tests; stable from one run to the next.
#include <string>

namespace Prismel
{
struct ParserShader;
std::string DumpParserShader(const ParserShader& shader);
}
