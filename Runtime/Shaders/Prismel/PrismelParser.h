#pragma once
// The Prismel grammar and its parse entry: one shader text in, one parsed shader model out
// (or null after a syntax error, with every message in the given ShaderErrors). Parsing uses
// module-wide context and runs one text at a time.
#include <cstddef>
#include <string>

#include "Runtime/Shaders/Prismel/ParserShader.h"

class ShaderErrors;

namespace Prismel
{
// One entry of the parser's state stack: what the commands of a block have set so far.
struct ParserStateRecord
{
    std::string name;
    ParserPassState state;
    ParserTagMap tags;
    int lod = 0;
};

// Platform codes that select sub-programs.
enum { kPlatformGLES = 8, kPlatformGLESDesktop = 10, kPlatformGLES3 = 11 };

// Parses length bytes (a leading UTF-8 byte-order mark is skipped). The caller owns the
// result; null when the parse failed.
ParserShader* ParseShaderText(const char* text, size_t length, int platform, ShaderErrors& errors);

// Whether a "SubProgram" name belongs to another platform than the code's.
bool IsSubProgramForOtherPlatform(int platform, const char* subProgramText);

void InitParserStateRecord(ParserStateRecord& record);
void SetDefaultParserState(ParserStateRecord& record);

// Runs the parser over the scanner's text; 0 on success, 1 after a syntax error, 2 when
// the parser's stack is exhausted. Only valid inside ParseShaderText.
int yyparse();
// Records "Parse error: <message>" at the current line in the current errors.
int yyerror(const char* message);

// Shutdown: forgets property names, tags and keywords.
void CleanupNames();
// Shutdown: drops the stack of parse states a parse may have left.
void CleanupParserStates();

// The name of the shader read last, for later messages.
extern std::string gCurrentShaderName;
}
