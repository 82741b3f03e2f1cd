#pragma once
// GlslGpuProgramGLES: the program object of the OpenGL ES devices. From one text holding a
// VERTEX and a FRAGMENT section it builds a linked program with the vertex attributes at
// fixed locations, loads or stores it in the program-binary cache, registers its uniforms as
// parameters, and builds fog variants of itself on demand (one per fog mode). A program the
// cache holds takes its parameters from the uniform layout stored beside the binary and is
// linked from the binary only when it is first used, so programs a start does not draw cost
// no driver work.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GLES/UniformsGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramGL.h"

struct ShaderChannelBindings;
class CreateGpuProgramOutput;
class GpuProgramParameters;

// One row of the fixed attribute table shared by these programs and the generated ones.
struct GLESAttribute
{
    const char* name;
    int location;
    const char* channelName;
    int target;
};
enum { kGLESAttributeCount = 12 };
const GLESAttribute* GetGLESAttributeTable();

class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    GlslGpuProgramGLES(const std::string& programText, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;
    // Builds the variant of a fog mode (once; a failed one is never retried) and registers its
    // uniforms into parameters, the fog mode's own set. The fog mode whose variant is ready, or 0.
    int CreateFogVariant(int fogMode, GpuProgramParameters& parameters, ShaderChannelBindings& bindings);
    // Registers the plain program's uniforms into parameters.
    void RegisterPlainUniforms(GpuProgramParameters& parameters);
    // Binds the variant of the device's fog mode when parameters is the set made for it (else
    // the plain program) and uploads the values; answers the mode used.
    int ApplyForDraw(GpuProgramParameters& parameters, const uint8_t* values);

    // The GL program of a variant; the plain one is linked first if it still waits (linking
    // changes no observable state of the program, so callers holding it const may ask).
    GLuint GetProgramName(int variant = 0) const
    {
        const_cast<GlslGpuProgramGLES*>(this)->Realize();
        return m_Variants[variant].program;
    }
    // Whether the plain program still waits for its first use to be linked from the cache.
    bool IsWaitingForFirstUse() const { return m_Pending != nullptr; }
    bool VariantFailed(int variant) const { return m_Variants[variant].failed != 0; }
    // Whether the last build of a variant came from the binary cache.
    bool LoadedFromCache(int variant = 0) const { return m_Variants[variant].fromCache; }
    // The value cache of the variant the last draw used (per-draw overrides keep it current).
    UniformValueCache& GetActiveValueCache() { return m_Variants[m_ActiveVariant].cache; }
    // The set of the fog variant the last draw used (its fog mode's own); null for the plain
    // program.
    const GpuProgramParameters* GetActiveVariantParameters() const
    {
        return m_ActiveVariant != 0 ? m_Variants[m_ActiveVariant].parameters : nullptr;
    }

    static bool CompileShader(GLuint shader, int stage, const std::string& text);
    static void PrintInfoLog(GLuint object, int kind, const char* text);
    // The text of "#ifdef <name>" up to its matching "#endif"; the remainder, when asked for,
    // loses the marker line, the section and the closing line.
    static std::string ExtractSection(const std::string& name, const std::string& text, std::string* remainder);
    // Binds the attributes the text uses to their fixed locations (program 0: only the
    // bindings are filled in).
    static bool BindAttributes(const std::string& vertexText, ShaderChannelBindings* bindings, GLuint program);
    // Whether every attribute the text uses has a location below the device's limit.
    static bool AttributesFit(const std::string& vertexText);
    static void CopyAttributeLocations(GLuint to, GLuint from);
    // The fragment text with the precision statement after its leading directives.
    static std::string AddPrecision(const std::string& fragmentText, bool highp);
    // 32 hexadecimal characters that differ for every pair of stage texts.
    static std::string ProgramKey(const std::string& vertexText, const std::string& fragmentText);

    // Shown every program linked from texts with the two stage texts handed to the driver
    // (the shader objects are deleted once their program links, so their sources are gone);
    // null stops it. For tests and tools.
    using LinkedTextsObserver = void (*)(GLuint program, const std::string& vertexText,
                                         const std::string& fragmentText);
    static void SetLinkedTextsObserver(LinkedTextsObserver observer);

private:
    struct Variant
    {
        GLuint program = 0;
        // Held only while the variant is built: a linked program needs its shaders no more.
        GLuint vertexShader = 0;
        GLuint fragmentShader = 0;
        UniformValueCache cache;
        GLint fogColorLocation = -1;
        GLint fogParamsLocation = -1;
        uint8_t failed = 0;
        bool fromCache = false;
        // The fog mode's set its uniforms were registered into; owned by the sub-program.
        GpuProgramParameters* parameters = nullptr;
    };
    struct PendingBinary
    {
        uint32_t format = 0;
        std::vector<uint8_t> binary;
        UniformLayout layout;
    };
    // The program text's vertex and fragment texts: the shared part before each section.
    static void SplitProgramText(const std::string& programText, std::string& vertexText, std::string& fragmentText);
    bool Build(const std::string& vertexText, const std::string& fragmentText, ShaderChannelBindings* bindings);
    // Takes the cached binary and layout of the texts, if the cache holds both; the program
    // then waits for Realize.
    bool TakeCachedLayout(const std::string& vertexText, const std::string& fragmentText,
                          ShaderChannelBindings& bindings, UniformLayout& layout);
    // Writes the plain program's binary kept from its link, with its layout, to the cache.
    void StoreBinaryWithLayout(const UniformLayout& layout);
    // Links a waiting program from its binary; true when the plain program exists.
    bool Realize();
    bool CompileAndLink(int variant, const std::string& vertexText, const std::string& fragmentText,
                        ShaderChannelBindings* bindings);

    Variant m_Variants[4];
    int m_ActiveVariant = 0;
    std::string m_VertexText;
    // The shader being loaded when the program was made: its messages name it.
    std::string m_ShaderName;
    GpuProgramParameters* m_Parameters = nullptr;
    std::unique_ptr<PendingBinary> m_Pending;
    // The plain program's binary from its link, stored once its layout is known.
    std::vector<uint8_t> m_BinaryToStore;
    uint32_t m_BinaryFormatToStore = 0;
};

// The binary cache file: a checked header (length, renderer and version texts, the key of
// the sources) before the driver's format and binary. Answers false for anything that does
// not match; the caller then compiles and rewrites the file.
// After the binary comes the program's serialized uniform layout (may be empty).
bool ReadProgramBinaryFile(const std::string& path, const std::string& key, uint32_t& format,
                           std::vector<uint8_t>& binary, std::vector<uint8_t>* layout = nullptr);
// Written to a temporary name and renamed, so a reader never sees half a file.
bool WriteProgramBinaryFile(const std::string& path, const std::string& key, uint32_t format,
                            const std::vector<uint8_t>& binary, const std::vector<uint8_t>& layout = {});

// Installs the creator of "!!GLES" programs; the OpenGL ES devices call it.
void RegisterGlslProgramsGLES();
