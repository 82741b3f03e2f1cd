#pragma once
// Program objects of the OpenGL ES devices hold their GLSL ES source; fixed-function fog
// does not exist there, so a program drawn with fog gets fog code patched into its vertex
// and fragment sources and is built a second time from them.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"

class GpuProgramGL : public GpuProgram
{
public:
    GpuProgramGL() = default;
    ~GpuProgramGL() override = default;

    const std::string& GetSourceText() const { return m_SourceText; }
    void SetSourceText(const std::string& text) { m_SourceText = text; }

protected:
    std::string m_SourceText;
    uint64_t m_ImplA = 0;
    uint64_t m_ImplB = 0;
};

// Patches fog of the mode (1 linear, 2 exponential, 3 exponential squared) into both sources.
// The sources are changed only on success. Fails without "gl_Position" and a ';' after it,
// without one of the known fragment outputs, without a `main` with its body in the fragment
// source, or when that body returns early (the fog would be skipped).
bool PatchShaderForFog(std::string& vertexSource, std::string& fragmentSource, int fogMode, bool premultiplied);
// Whether the vertex source leaves room for the two extra varyings of premultiplied fog.
bool CanPatchFogPremultiplied(const std::string& vertexSource);
bool CanPatchFogPremultiplied(const std::string& vertexSource, int varyingVectorLimit);

int GetGLSLVersion(const std::string& source, size_t start);
size_t SkipPreprocessorLines(const std::string& source, size_t start);
bool SkipStatement(const std::string& source, size_t& position);
void ReplaceAllFrom(std::string& text, const std::string& needle, const std::string& replacement, size_t start);
bool IsArrayParamName(const char* name, size_t length, int arraySize, bool& endsWithZeroIndex);
