#pragma once
// Building runtime shaders from the parsed model: passes, programs and their variants,
// sub-shaders with borrowed passes (USEPASS), the fallback's sub-shaders, and the parse
// entry that keeps a shader only when some sub-shader runs on the device.
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Shaders/Prismel/ParserShader.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"

class ShaderErrors;

namespace Prismel
{
// Finds the runtime shader that another shader names (FALLBACK, USEPASS, dependencies);
// it may parse that shader first. Null when there is none.
class ShaderReferenceResolver
{
public:
    virtual ~ShaderReferenceResolver() = default;
    virtual Shader* FindReferencedShader(const std::string& shaderName) = 0;
    // Called as the runtime shader's build starts, before any reference is looked up: the
    // references recorded for an earlier build are dropped where this build records them anew.
    virtual void BeginBuild() {}
};

// Longest shader name part of a USEPASS reference.
enum { kMaxUsePassShaderName = 255 };

Program* CreateProgramFromParsed(const ParserProgram& parsed, int kind, int gpuProgramID, ShaderErrors& errors);
SubProgram* CreateSubProgramFromParsed(const ParserSubProgram& parsed, ShaderErrors& errors);
void ChannelBindingsFromParsed(ShaderChannelBindings& out, const ParserChannelBindings& parsed);
// The constant buffer size the device gets: the next multiple of 16 bytes.
int RoundConstantBufferSize(int size);

// Adds a property name read at draw time to the list once (built-ins and -1 are skipped).
void NotePropertyUse(std::vector<int>& used, int nameID);
void NoteVectorPropertyUse(std::vector<int>& used, const ParserVector& value);
// A parsed value in runtime form: a property reference keeps only its name.
ParserVector ConvertVector(const ParserVector& parsed);

// usedProperties: the sub-shader's list of properties the pass's fixed-function values read.
Pass* CreatePassFromParsed(const ParserPass& parsed, ShaderErrors& errors, std::vector<int>* usedProperties = nullptr);
Pass* CreateGrabPassFromParsed(const ParserGrabPass& parsed);
// Null when a USEPASS yields no pass: the whole sub-shader is left out.
SubShader* CreateSubShaderFromParsed(const ParserSubShader& parsed, ShaderErrors& errors,
                                     ShaderReferenceResolver* resolver);
// Builds the runtime shader (never null; it may have no sub-shader left).
Shader* ResolveFallbackAndUsePass(const ParserShader& parsed, ShaderErrors& errors, ShaderReferenceResolver* resolver);

// Parses and builds one shader text for the platform code. The parsed model (when the
// parse produced one) goes to outParsed, owned by the caller. Null when the text has
// errors or no sub-shader can run.
Shader* ParseShader(const char* text, size_t length, int platform, ShaderErrors& errors,
                    ShaderReferenceResolver* resolver, ParserShader** outParsed);

// Whether a shader of this name is being built now (a reference back to it is cut).
bool IsShaderBeingBuilt(const std::string& shaderName);
}
