#pragma once
// Passes without shader programs run on Metal as generated shading-language source: the
// device condenses its fixed-function state into a key and this file writes a vertex program
// "ffpMtlVProgMain" and a fragment shader "ffpMtlFShaderMain" doing the same work. The
// identifiers of the generated uniform blocks are fixed: the layouts below name them for the
// device, which fills them from its built-in values.
#include <cstdint>
#include <ostream>
#include <string>

class GpuProgramParameters;

// Key flags.
enum
{
    kMtlFFLighting = 0x1,
    kMtlFFSeparateSpecular = 0x2,
    kMtlFFAllDirectional = 0x4,
    kMtlFFNoVertexColor = 0x10,
    kMtlFFColorMaterialAmbientDiffuse = 0x20,
    kMtlFFColorMaterialEmission = 0x40,
    kMtlFFHasNormal = 0x100,
};

// The fixed-function inputs of one draw (the same fields as the OpenGL ES devices' key).
struct FixedFunctionStateKey
{
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    int32_t texGen[8];     // 0 none, 1 sphere map, 2 object, 3 eye linear, 4 cube reflect, 5 cube normal
    uint32_t lightTypes;   // light i in bits 4i..4i+3: 0 spot, 1 directional, else point
    uint32_t texCoordBits; // unit u: bit 2u a texture matrix, bit 2u+1 projective
    uint16_t flags;
    uint8_t cubeMask;
    uint8_t unitCount;
    uint8_t lightCount;
    int8_t fogMode; // 0 none, 1 linear, 2 exp, 3 exp2
    uint8_t alphaFunc;
    uint8_t padding;
};
static_assert(sizeof(FixedFunctionStateKey) == 112, "the key compares as bytes");
void ClearFixedFunctionStateKey(FixedFunctionStateKey& key);

// The two orderings of the device's program maps: vertex programs read light types, matrix
// kinds, cube units, unit and light counts, fog, flags and per unit texgen and combiners;
// fragment shaders cube units, unit count, fog, alpha test and per unit the same three.
struct FixedFunctionVertexOrder
{
    bool operator()(const FixedFunctionStateKey& a, const FixedFunctionStateKey& b) const;
};
struct FixedFunctionFragmentOrder
{
    bool operator()(const FixedFunctionStateKey& a, const FixedFunctionStateKey& b) const;
};

// One fixed-function texture unit of the device.
struct MetalTextureUnitState
{
    float matrix[16];
    float constantColor[4];
    int32_t colorCombiner;
    int32_t alphaCombiner;
    uint8_t dimension; // 4: cube map
    uint8_t texGen;    // 255: none set
    uint8_t identityMatrix;
    uint8_t projectiveMatrix;
    uint8_t usesPosition;
    uint8_t usesNormal;
    MetalTextureUnitState() { Reset(); }
    void Reset();
};
// Modes 2 and 3 take the object-space position, 1, 4 and 5 the normal.
void MetalSetTexGenMode(MetalTextureUnitState& unit, int mode);

// What the key is made of, as the device keeps it.
struct MetalFixedFunctionInputs
{
    const MetalTextureUnitState* units = nullptr; // 8
    int unitCount = 0;
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterialMode = 0; // 1 emission, 2 ambient and diffuse
    int lightCount = 0;
    const int32_t* lightTypes = nullptr; // 8
    bool vertexColor = true;             // the bindings feed shader input 2 from the colour channel
    bool normal = false;                 // the bindings feed the normal to one of inputs 1..12
    int fogMode = 0;
    int alphaTestFunction = 0;
};
void MetalBuildFixedFunctionKey(const MetalFixedFunctionInputs& inputs, FixedFunctionStateKey& key);

struct DecodedCombiner
{
    int operation;
    int sources[3];
    int modifiers[3];
    int scale;
};
DecodedCombiner DecodeCombinerWord(uint32_t word);

bool FixedFunctionUnitNeedsTexCoord(const FixedFunctionStateKey& key, int unit);

std::string GenerateFixedFunctionMetalSource(const FixedFunctionStateKey& key);
std::string GenerateFixedFunctionMetalVertexSource(const FixedFunctionStateKey& key);
std::string GenerateFixedFunctionMetalFragmentSource(const FixedFunctionStateKey& key);
void WriteFixedFunctionVertexProgram(std::ostream& out, const FixedFunctionStateKey& key);
void WriteFixedFunctionFragmentShader(std::ostream& out, const FixedFunctionStateKey& key);
// channel: 0 all four components, 1 colour, 2 alpha.
void WriteCombinerStatement(std::ostream& out, int unit, uint32_t word, int channel);
void WriteCombinerSource(std::ostream& out, int unit, int channel, int modifier, int source);

enum
{
    kMetalFFVertexBlockSize = 1424,
    // The fragment block: constant colours 0 to 3, the alpha-test reference, colours 4 to 7.
    kMetalFFFragmentUnits = 8,
    kMetalFFAlphaRefOffset = 4 * 16,
};
// Fills the two layouts of the generated blocks (names are built-in parameters).
void BuildFixedFunctionMetalUniformLayouts(GpuProgramParameters& vertexParams, GpuProgramParameters& fragmentParams);
