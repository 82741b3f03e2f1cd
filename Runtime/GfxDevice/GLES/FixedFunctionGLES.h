#pragma once
// Fixed-function passes on OpenGL ES run as generated GLSL: the device condenses its
// fixed-function state into a key, and each distinct key gets one vertex text, one fragment
// text and one linked program (the caches live in the device). The identifiers of the
// generated texts are fixed: the device fills the uniforms by these names.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES/UniformsGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/ParserShader.h"

namespace Prismel
{
struct TexEnv;
}

// Key flags.
enum
{
    kFFKeyLighting = 0x1,
    kFFKeySeparateSpecular = 0x2,
    kFFKeyAllDirectional = 0x4,
    kFFKeyPoints = 0x8,
    kFFKeyNoVertexColor = 0x10,
    kFFKeyColorMaterialAmbientDiffuse = 0x20,
    kFFKeyColorMaterialEmission = 0x40,
};

void BuildFixedFunctionKey(const GLESDeviceState& state, int fogMode, FixedFunctionKeyGLES& key);
std::string GenerateFixedFunctionVertexText(const FixedFunctionKeyGLES& key, int glslVersion);
std::string GenerateFixedFunctionFragmentText(const FixedFunctionKeyGLES& key, int glslVersion);
// part: 0 whole colour, 1 colour channels, 2 alpha.
void WriteCombinerExpression(std::ostream& out, int unit, uint32_t descriptor, int part);
void WriteCombinerArgument(std::ostream& out, int unit, int part, int operand, int source);

class GeneratedProgramGLES
{
public:
    GeneratedProgramGLES(GLuint vertexShader, GLuint fragmentShader);
    ~GeneratedProgramGLES();
    GeneratedProgramGLES(const GeneratedProgramGLES&) = delete;
    GeneratedProgramGLES& operator=(const GeneratedProgramGLES&) = delete;

    void Apply(const BuiltinShaderParamValues& builtins);
    GLuint GetProgram() const { return m_Program; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    UniformValueCache& GetCache() { return m_Cache; }
    // After a context loss the name belongs to nothing: drop it without deleting.
    void ForgetProgram() { m_Program = 0; }

private:
    UniformValueCache m_Cache;
    GLuint m_Program = 0;
    GLuint m_VertexShader = 0;
    GLuint m_FragmentShader = 0;
    GpuProgramParameters m_Parameters;
};

struct CombinerSetGLES
{
    int unitCount = 0;
    const Prismel::TexEnv* const* environments = nullptr;
    // Descriptors of each unit (the pass's combiner words); texture times previous by default.
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    // Constant colours of the units (the combiners' "constant" source).
    float constantColors[8][4] = {};
    // What each unit names, resolved against the sheet of every draw: its texture and matrix
    // properties and its constant colour. Empty when the pass gave no stages.
    struct Stage
    {
        int textureName = -1;
        int matrixName = -1;
        Prismel::ParserVector constantColor;
    };
    std::vector<Stage> stages;
};
// words: colour and alpha descriptor of each unit, in pairs (null: texture times previous).
CombinerSetGLES* CreateCombinerSetGLES(int unitCount, const Prismel::TexEnv* const* environments,
                                       const uint32_t* words = nullptr);
