#pragma once
// The parsed shader model: what one Prismel text says, as written. Render-state values stay
// constants or unresolved property references; the runtime side resolves them per material
// and per device. A ParserShader owns everything below it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace Prismel
{
// A constant, or the property named by nameID (then value is unused).
struct ParserFloat
{
    float val = 0.0f;
    int nameID = -1;

    ParserFloat() = default;
    ParserFloat(float value, int name = -1) : val(value), nameID(name) {}
    bool operator==(const ParserFloat& o) const { return nameID == o.nameID && (nameID != -1 || val == o.val); }
};

// Four components resolved one by one, or the whole vector from the property vectorNameID.
struct ParserVector
{
    ParserFloat x, y, z, w;
    int vectorNameID = -1;

    ParserVector() = default;
    ParserVector(float a, float b, float c, float d) : x(a), y(b), z(c), w(d) {}
    bool operator==(const ParserVector& o) const
    {
        return vectorNameID == o.vectorNameID && (vectorNameID != -1 || (x == o.x && y == o.y && z == o.z && w == o.w));
    }
};

enum { kShaderInputCount = 29 };

// Which mesh channel (source 0-5) feeds which shader input (target 1-28).
struct ParserChannelBindings
{
    int source[kShaderInputCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannelBindings();
    // Answers whether the binding was taken; with validate, refused pairs go to errors.
    bool Bind(int sourceChannel, int target, bool validate, ShaderErrors* errors);
    void Merge(const ParserChannelBindings& other);
};

// Whether a mesh channel may feed a shader input; a refused pair is reported in errors.
bool ValidateChannelBinding(int sourceChannel, int target, ShaderErrors* errors);

struct ParserPassState
{
    ParserFloat zTest, zWrite, alphaTest, alphaTestRef, shininess, cull, offsetFactor, offsetUnits;
    uint8_t lighting = 0;
    ParserFloat alphaToMask, srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colorMask;
    ParserVector color, diffuse, ambient, specular, emission;
    uint8_t separateSpecular = 0;
    // Stencil groups, each ordered pass, fail, depth-fail, comparison: both faces, front, back.
    ParserFloat stencilOp[3][4];
    ParserFloat stencilReadMask, stencilWriteMask, stencilRef;
    ParserFloat fogStart, fogEnd, fogDensity;
    ParserVector fogColor;
    int fogMode = -1;
    int gpuProgramID = -1;
    int colorMaterial = 0;
    ParserChannelBindings channels;
};

struct ParserTextureStage
{
    int textureNameID = -1;
    int matrixNameID = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050004u;
    ParserVector constantColor = ParserVector(0, 0, 0, 0);
    uint8_t hasConstantColor = 0;
};

// Parameter types of sub-programs.
enum { kParamFloat = 0, kParamInt = 1, kParamBool = 2, kParamHalf = 3, kParamShort = 4 };

struct ParserVectorParam
{
    std::string name;
    int type = kParamFloat;
    int index = 0;
    int dim = 4;
};

struct ParserMatrixParam
{
    std::string name;
    int type = kParamFloat;
    int index = 0;
    int rows = 4;
};

struct ParserTextureParam
{
    std::string name;
    int index = 0;
    int samplerIndex = 0;
    int dim = 0;
};

struct ParserBufferParam
{
    std::string name;
    int index = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserVectorParam> vectorParams;
    int size = 0;
};

struct ParserConstantBufferBinding
{
    std::string name;
    int bindPoint = 0;
};

// One compiled variant of a program.
struct ParserSubProgram
{
    std::string programText;
    ParserChannelBindings channels;
    uint64_t keywords = 0;
    std::vector<ParserVectorParam> vectorParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserBufferParam> bufferParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;

    void SetKeywords(const std::vector<std::string>& names);
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int bindPoint);
    void AddVectorParam(int type, int index, int dim, const std::string& name);
    void AddMatrixParam(int type, int index, const std::string& name, int rows);
    void AddTextureParam(int index, const std::string& name, int dim, int samplerIndex);
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

// Program kinds: the slot a "Program" block fills in its pass.
enum { kProgramVertex = 1, kProgramFragment = 2, kProgramGeometry = 3, kProgramHull = 4, kProgramDomain = 5,
       kProgramSlotCount = 6 };

struct ParserTextureDefault
{
    std::string matrixName;
    std::string textureName;
    int dimension = 5;
    int texGen = 0;
};

enum { kPropColor = 0, kPropVector = 1, kPropFloat = 2, kPropRange = 3, kPropTexture = 4 };
enum { kPropFlagHideInInspector = 1, kPropFlagPerRendererData = 2 };

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int type = kPropColor;
    uint32_t flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    ParserTextureDefault defaultTexture;

    ParserProperty() = default;
    // The two flag attributes become flags; other attributes are kept in order.
    ParserProperty(const std::string& propName, const std::string& desc, int kind,
                   const std::vector<std::string>& attrs);
};

typedef std::vector<ParserProperty> ParserPropertyList;

void AddColorProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float r, float g, float b, float a);
void AddVectorProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                       const std::vector<std::string>& attrs, float x, float y, float z, float w);
void AddFloatProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float value);
void AddRangeProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float value, float minimum, float maximum);
void AddTextureProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                        const std::vector<std::string>& attrs, const ParserTextureDefault& texture);

typedef std::map<int, int> ParserTagMap;

enum { kPassNormal = 0, kPassUse = 1, kPassGrab = 2 };

struct ParserBasePass
{
    int type;
    explicit ParserBasePass(int kind) : type(kind) {}
    virtual ~ParserBasePass() = default;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kPassNormal) {}
    std::string name;
    ParserPassState state;
    ParserTagMap tags;
    std::vector<ParserTextureStage> stages;
    std::unique_ptr<ParserProgram> programs[kProgramSlotCount];
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kPassUse) {}
    std::string name;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kPassGrab) {}
    std::string name;
    std::string textureName;
    ParserTagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ParserTagMap tags;
    int lod = 0;
};

struct ParserShader
{
    ParserPropertyList properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    uint8_t fallbackOff = 0;
};
}
