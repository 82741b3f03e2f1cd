#pragma once
// The program object of the Metal device: one shader stage's function, its fog variants made
// on first use from the pass text, and the writing of its parameter values into the device's
// constant-buffer ring before a draw.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "platform/metal/Metal.h"

class BuiltinShaderParamValues;

enum
{
    kMetalProgramVertex = 1,
    kMetalProgramFragment = 2,
    kMetalFogModes = 4,
};

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // A text tagged "metal_vs" or "metal_fs" (anything else counts as fragment); the program
    // exists even when its function does not build, and then is not supported.
    static GpuProgramMetal* CreateFromText(const std::string& text);
    static GpuProgramMetal* CreateFromSource(int kind, const std::string& source, const char* entry);
    static GpuProgramMetal* CreateFromLibrary(int kind, const mtl::LibraryRef& library, const char* entry);

    bool BuildFunctionFromSource(const std::string& source, const char* entry, int index);
    bool BuildFunctionFromLibrary(const mtl::LibraryRef& library, const char* entry, int index);
    // The function of a fog mode 1..3, patched from the source text; the base function when
    // the patch or the build fails (and the mode is never tried again).
    mtl::FunctionRef CreateFogFunction(int fogMode);

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;
    void WriteBuiltinParameterValues(const GpuProgramParameters& params, const BuiltinShaderParamValues& builtins);
    // Writes the first constant buffer's values into this kind's region (the only buffer the
    // device reserves room for); answers the end of the values read from the cursor. A program
    // whose parameters have values outside any buffer cannot be fed: it becomes unsupported.
    const uint8_t* WriteParameterValues(const GpuProgramParameters& params, const BuiltinShaderParamValues* builtins,
                                        const uint8_t* cursor);

    int GetKind() const { return m_Kind; }
    const mtl::FunctionRef& GetFunction(int index) const { return m_Functions[index]; }
    const std::string& GetSourceText() const { return m_Source; }
    const std::string& GetLabel() const { return m_Label; }
    uint32_t GetFogFailureMask() const { return m_FogFailures; }

private:
    void InitFromText(const std::string& text);
    void SetKind(int kind);

    std::string m_Label;
    mtl::FunctionRef m_Functions[kMetalFogModes];
    int32_t m_Kind = kMetalProgramFragment;
    std::string m_Source;
    uint32_t m_FogFailures = 0;
};

// Null when the source has no error and no library came back; prints the error and the
// source when an error came with it (the library, if any, is still answered).
mtl::LibraryRef CompileMetalLibrary(const std::string& source);
// Converts count components into the type's width: 0 float, 2 bool, 3 half, 4 int16, else int32.
void MetalWriteConstantValues(uint8_t* destination, int type, const float* values, int count);
// Bytes one parameter's values take in a constant buffer.
int MetalConstantValueBytes(int type, int count);

// The creator of "metal_vs"/"metal_fs" texts for CreateGpuProgram.
GpuProgram* CreateGpuProgramMetal(const std::string& text, CreateGpuProgramOutput& output);
void RegisterMetalGpuPrograms();
