/*
 * Generates Metal shader source for fixed-function state. The inputs are condensed into a key, and
 * the key alone decides the text of both programs. The two orderings compare just the fields their
 * stage reads, so keys that differ elsewhere can share a program. Both writers ask the same
 * helpers for unit count, needed coordinates and coordinate types, because the vertex output and
 * the fragment input must match member for member. The uniform rows likewise feed both the struct
 * text and the parameter layout, so their order fixes the byte offsets.
 */
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"

#include <cstring>
#include <sstream>
#include <tuple>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "base/Logging.h"

// Clears the whole object, padding included, so no byte of an earlier key survives in a reused
// one.
void ClearFixedFunctionStateKey(FixedFunctionStateKey& key) { std::memset(&key, 0, sizeof(key)); }

void MetalTextureUnitState::Reset()
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrix, kIdentity, sizeof(matrix));
    for (float& c : constantColor)
        c = -1.0f;
    // Left at -1, a combiner enters the key as 0xFFFFFFFF. That decodes to source 3 three times,
    // so the unit asks for no texture coordinate.
    colorCombiner = alphaCombiner = -1;
    dimension = 0;
    texGen = 255;
    // The key builder reads this flag and not the matrix, so code that changes the matrix has to
    // update the flag with it.
    identityMatrix = 1;
    projectiveMatrix = 0;
    usesPosition = usesNormal = 0;
}

void MetalSetTexGenMode(MetalTextureUnitState& unit, int mode)
{
    // The two flags below are derived from the mode, so setting texGen directly would leave them
    // stale.
    unit.texGen = static_cast<uint8_t>(mode);
    unit.usesPosition = mode == 2 || mode == 3;
    unit.usesNormal = mode == 1 || mode == 4 || mode == 5;
}

void MetalBuildFixedFunctionKey(const MetalFixedFunctionInputs& in, FixedFunctionStateKey& key)
{
    ClearFixedFunctionStateKey(key);
    // Eight is the number of units the key compares, and eight lights at four bits each fill the
    // 32 bits of lightTypes.
    const int units = in.unitCount < 0 ? 0 : (in.unitCount > 8 ? 8 : in.unitCount);
    // With lighting off the count becomes 0, so leftover lights do not split one program into
    // several keys.
    const int lights = in.lighting ? (in.lightCount < 0 ? 0 : (in.lightCount > 8 ? 8 : in.lightCount)) : 0;
    for (int u = 0; u < units && in.units; ++u)
    {
        const MetalTextureUnitState& unit = in.units[u];
        key.colorCombiners[u] = static_cast<uint32_t>(unit.colorCombiner);
        key.alphaCombiners[u] = static_cast<uint32_t>(unit.alphaCombiner);
        // A unit never given a mode (255) generates nothing.
        const int texGen = unit.texGen == 255 ? 0 : unit.texGen;
        key.texGen[u] = texGen;
        // Each unit has two bits: the low one applies the texture matrix, the high one divides by
        // w. Unit 3 with a projective, non-identity matrix sets bits 6 and 7, which is 0xC0.
        if (texGen != 0 || !unit.identityMatrix)
            key.texCoordBits |= 1u << (2 * u);
        if (unit.projectiveMatrix)
            key.texCoordBits |= 2u << (2 * u);
        if (unit.dimension == 4)
            key.cubeMask = static_cast<uint8_t>(key.cubeMask | (1u << u));
    }
    // Stays true when there are no lights, and the vertex program then needs no eye position for
    // lighting.
    bool allDirectional = true;
    if (in.lighting && lights > 0 && in.lightTypes)
        for (int i = 0; i < lights; ++i)
        {
            // One hex digit per light, light 0 lowest: types 1, 0 and 2 pack to 0x201.
            key.lightTypes |= (static_cast<uint32_t>(in.lightTypes[i]) & 0xFu) << (4 * i);
            allDirectional = allDirectional && in.lightTypes[i] == 1;
        }
    uint16_t flags = 0;
    if (in.lighting)
    {
        flags |= kMtlFFLighting;
        if (in.separateSpecular)
            flags |= kMtlFFSeparateSpecular;
        if (allDirectional)
            flags |= kMtlFFAllDirectional;
    }
    if (!in.vertexColor)
        flags |= kMtlFFNoVertexColor;
    if (in.colorMaterialMode == 2)
        flags |= kMtlFFColorMaterialAmbientDiffuse;
    if (in.colorMaterialMode == 1)
        flags |= kMtlFFColorMaterialEmission;
    if (in.normal)
        flags |= kMtlFFHasNormal;
    key.flags = flags;
    key.unitCount = static_cast<uint8_t>(units);
    key.lightCount = static_cast<uint8_t>(lights);
    key.fogMode = static_cast<int8_t>(in.fogMode > 0 ? in.fogMode : 0);
    const int alpha = in.alphaTestFunction;
    // Values that never discard, and values out of range, are folded into 0 so that they share one
    // fragment program; 1 to 7 pass through.
    key.alphaFunc = static_cast<uint8_t>(alpha == -1 || alpha == 8 || alpha < 0 || alpha > 8 ? 0 : alpha);
}

namespace
{
template <typename T>
int Compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareUnits(const FixedFunctionStateKey& a, const FixedFunctionStateKey& b)
{
    // Units beyond unitCount are compared too. This does no harm for keys from
    // MetalBuildFixedFunctionKey, where they are zero.
    for (int u = 0; u < 8; ++u)
    {
        if (int c = Compare(a.texGen[u], b.texGen[u]))
            return c;
        if (int c = Compare(a.colorCombiners[u], b.colorCombiners[u]))
            return c;
        if (int c = Compare(a.alphaCombiners[u], b.alphaCombiners[u]))
            return c;
    }
    return 0;
}
} // namespace

bool FixedFunctionVertexOrder::operator()(const FixedFunctionStateKey& a, const FixedFunctionStateKey& b) const
{
    // alphaFunc is absent because the vertex text does not depend on it: two keys that differ only
    // in alpha test are equal here. A field newly read by the vertex writer must be added, or
    // different programs would be taken for the same.
    const auto head = [](const FixedFunctionStateKey& k) {
        return std::make_tuple(k.lightTypes, k.texCoordBits, k.cubeMask, k.unitCount, k.lightCount, k.fogMode, k.flags);
    };
    if (head(a) != head(b))
        return head(a) < head(b);
    return CompareUnits(a, b) < 0;
}

bool FixedFunctionFragmentOrder::operator()(const FixedFunctionStateKey& a, const FixedFunctionStateKey& b) const
{
    // Lights, flags and texCoordBits do not affect the fragment text and are left out. Texgen
    // still counts through CompareUnits, as mode 2 changes the coordinate's type and adds a
    // divide.
    const auto head = [](const FixedFunctionStateKey& k) {
        return std::make_tuple(k.cubeMask, k.unitCount, k.fogMode, k.alphaFunc);
    };
    if (head(a) != head(b))
        return head(a) < head(b);
    return CompareUnits(a, b) < 0;
}

DecodedCombiner DecodeCombinerWord(uint32_t word)
{
    // Bits 16 to 23 describe the first argument and bits 0 to 7 the second, each with the source
    // in the low two bits and the modifier above; bits 24 to 31 are the scale. Bit 15 decides how
    // bits 8 to 15 are read. For example 0x01010100 has scale 1, operation 1, first source 1 and
    // second source 0, which is written as texture times prev.
    DecodedCombiner d{};
    d.sources[0] = static_cast<int>((word >> 16) & 0x3);
    d.modifiers[0] = static_cast<int>((word >> 18) & 0x3F);
    d.sources[1] = static_cast<int>(word & 0x3);
    d.modifiers[1] = static_cast<int>((word >> 2) & 0x3F);
    d.scale = static_cast<int>((word >> 24) & 0xFF);
    if ((word & 0x8000u) == 0)
    {
        d.operation = static_cast<int>((word >> 8) & 0xFF);
        d.sources[2] = 0;
        d.modifiers[2] = 0;
    }
    else
    {
        // With bit 15 set, two bits pick one of four operations and the rest describe a third
        // argument. Its modifier is odd by construction, so settings 0 and 1 give 1 and 3, alpha
        // plain or inverted. The byte 0x81 means operation 5 with source 1 and modifier 1: a mix
        // weighted by texture alpha.
        static const int kThreeSourceOps[4] = {5, 8, 10, 9};
        d.sources[2] = static_cast<int>((word >> 8) & 0x3);
        d.modifiers[2] = 2 * static_cast<int>((word >> 11) & 0x3) + 1;
        d.operation = kThreeSourceOps[(word >> 13) & 0x3];
    }
    return d;
}

namespace
{
bool WordReadsTexture(uint32_t word)
{
    const DecodedCombiner d = DecodeCombinerWord(word);
    // WriteCombinerStatement turns operations above 9 into a constant, so their sources are not
    // read.
    if (d.operation > 9)
        return false;
    return d.sources[0] == 1 || d.sources[1] == 1 || d.sources[2] == 1;
}

bool IsCube(const FixedFunctionStateKey& key, int unit) { return (key.cubeMask >> unit) & 1u; }

// A cube unit's coordinate is a direction whatever its texgen: the vertex program writes it as
// a float3, which a float4 member would refuse to compile. Object texgen on a 2D unit keeps w
// for the divide in the fragment shader.
const char* TexCoordType(const FixedFunctionStateKey& key, int unit)
{
    if (IsCube(key, unit))
        return "float3";
    if (key.texGen[unit] == 2)
        return "float4";
    return "float2";
}

struct Needs
{
    bool unit[8];
};

Needs ComputeNeeds(const FixedFunctionStateKey& key)
{
    Needs needs{};
    // Both writers fill this from the same key, which keeps the two structs' texcoord members in
    // step.
    for (int u = 0; u < 8; ++u)
        needs.unit[u] = FixedFunctionUnitNeedsTexCoord(key, u);
    return needs;
}

// Clamped again here, so a key that was not made by MetalBuildFixedFunctionKey cannot lead past
// the eight units.
int UnitCount(const FixedFunctionStateKey& key) { return key.unitCount > 8 ? 8 : key.unitCount; }
int LightCount(const FixedFunctionStateKey& key) { return key.lightCount > 8 ? 8 : key.lightCount; }

bool LightingWithoutColorMaterial(const FixedFunctionStateKey& key) { return (key.flags & 0x61) == 1; }

// One member of a uniform block: how it is declared, how much room it takes and which built-in
// value feeds it. The byte count must equal the Metal size of the type, or the offsets of the rows
// after it would slip.
struct UniformRow
{
    const char* type;
    std::string name;
    int bytes;
    bool matrix;
    int builtin;
};

std::vector<UniformRow> VertexRows()
{
    // The order is the memory layout. Twelve matrices take 768 bytes, nine vectors 144 and the 32
    // light vectors 512, which makes 1424; a row inserted in the middle moves everything after it
    // in both the struct and the layout.
    std::vector<UniformRow> rows;
    rows.push_back({"float4x4", "mvp", 64, true, 0});
    rows.push_back({"float4x4", "mv", 64, true, 1});
    rows.push_back({"float4x4", "mv_invt", 64, true, 5});
    rows.push_back({"float4x4", "normalMatrix", 64, true, 14});
    for (int i = 0; i < 8; ++i)
        rows.push_back({"float4x4", "matrix_texture" + std::to_string(i), 64, true, 6 + i});
    rows.push_back({"float4", "fogColor", 16, false, 116});
    rows.push_back({"float4", "fogParams", 16, false, 117});
    rows.push_back({"float4", "lightmodel_ambient", 16, false, 32});
    rows.push_back({"float4", "ff_color", 16, false, 101});
    rows.push_back({"float4", "mat_ambient", 16, false, 111});
    rows.push_back({"float4", "mat_diffuse", 16, false, 112});
    rows.push_back({"float4", "mat_specular", 16, false, 113});
    rows.push_back({"float4", "mat_shininess", 16, false, 114});
    rows.push_back({"float4", "mat_emission", 16, false, 110});
    static const char* kLightRows[4] = {"Diffuse", "Position", "SpotDirection", "Atten"};
    // Lights are grouped by property, not by light, and the built-in index follows the same
    // pattern: light2Position is kind 1, so its index is 1 * 8 + 2 = 10.
    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i < 8; ++i)
            rows.push_back({"float4", "light" + std::to_string(i) + kLightRows[kind], 16, false, kind * 8 + i});
    return rows;
}

// Units 4 to 7 get constant colours too, after the alpha-test reference: a combiner of those
// units reading its constant colour would otherwise name a member the block lacks.
std::vector<UniformRow> FragmentRows()
{
    std::vector<UniformRow> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back({"float4", "textureEnvColor" + std::to_string(i), 16, false, 102 + i});
    // Lies at offset 64, after four 16-byte colours, so textureEnvColor4 starts at 80 and not at
    // 64.
    rows.push_back({"float4", "alphaTestReference", 16, false, 115});
    for (int i = 4; i < kMetalFFFragmentUnits; ++i)
        rows.push_back({"float4", "textureEnvColor" + std::to_string(i), 16, false, 102 + i});
    return rows;
}

void WriteRows(std::ostream& out, const char* name, const std::vector<UniformRow>& rows)
{
    out << "struct " << name << "\n{\n";
    for (const UniformRow& row : rows)
        out << "\t" << row.type << "\t" << row.name << ";\n";
    out << "};\n";
}

void Member(std::ostream& out, const char* type, const std::string& name, const std::string& attribute)
{
    out << "\t" << type << "\t" << name;
    if (!attribute.empty())
        out << " [[" << attribute << "]]";
    out << ";\n";
}

const char* const kHeader = "#include <metal_stdlib>\nusing namespace metal;\n";

void WriteLightingFunctions(std::ostream& out, const FixedFunctionStateKey& key)
{
    // The signatures name the light and material structs, so the caller has to write those structs
    // before this text.
    out << "float3 direction(float4 from, float4 to);\n"
           "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
           "MaterialParameters mat);\n"
           "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);\n"
           "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat);\n"
           "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat);\n";
    // A difference of homogeneous points: with both w at 1 it is to minus from, and with to.w at 0
    // the position of from drops out and only the direction remains.
    out << "float3 direction(float4 from, float4 to)\n{\n"
           "\treturn (to.xyz * from.w - from.xyz * to.w);\n}\n\n";
    out << "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
           "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
           "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n";
    // The highlight assumes a viewer along +z in eye space. It sits inside the NdotL test, so a
    // surface turned away from the light gets none.
    if (key.flags & kMtlFFSeparateSpecular)
        out << "\tif (NdotL > 0.0)\n\t{\n"
               "\t\tfloat3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));\n"
               "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
               "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n"
               "\t}\n";
    out << "\treturn color;\n}\n\n";
    // The position is used as the direction without normalising, so a directional light must
    // arrive with unit length.
    out << "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)\n{\n"
           "\tfloat3 dirToLight = light.position.xyz;\n"
           "\treturn clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    // The squared distance is taken before the vector is normalised, since the attenuation needs
    // the real length. With atten.z at 0.25 and a distance of 2 the factor is 1 / (1 + 0.25 * 4) =
    // 0.5.
    const char* const pointHead = "\tfloat3 dirToLight = direction(eyePosition, light.position);\n"
                                  "\tfloat distSqr = dot(dirToLight, dirToLight);\n"
                                  "\tfloat att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                  "\tdirToLight *= rsqrt(distSqr);\n";
    out << "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
        << pointHead << "\treturn clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    // The cone fades linearly with the cosine: with atten.x at 0.5 and atten.y at 4, the factor is
    // 0 at a cosine of 0.5 and reaches 1 at 0.75.
    out << "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
        << pointHead
        << "\tfloat rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
           "\tfloat spotAtt = (rho - light.atten.x) * light.atten.y;\n"
           "\tspotAtt = clamp(spotAtt, 0.0, 1.0);\n"
           "\treturn clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n";
}
} // namespace

bool FixedFunctionUnitNeedsTexCoord(const FixedFunctionStateKey& key, int unit)
{
    if (unit < 0 || unit >= UnitCount(key))
        return false;
    // One texture read in either word is enough. A unit whose texgen is set but whose combiners
    // ignore the texture gets no coordinate.
    return WordReadsTexture(key.colorCombiners[unit]) || WordReadsTexture(key.alphaCombiners[unit]);
}

void WriteFixedFunctionVertexProgram(std::ostream& out, const FixedFunctionStateKey& key)
{
    const Needs needs = ComputeNeeds(key);
    const int units = UnitCount(key);
    const int lights = LightCount(key);
    const bool lighting = (key.flags & kMtlFFLighting) != 0;
    // Lit programs without colour material take their colours from the material uniforms, so the
    // attribute is left out even when the mesh has colours.
    const bool hasColor = !(key.flags & kMtlFFNoVertexColor) && !LightingWithoutColorMaterial(key);

    // 1. Input.
    out << "struct ffpMtlVProgInput\n{\n";
    // Attributes are numbered without gaps in the order written, so the vertex descriptor must
    // count the same way: texcoord0 is attribute 3 after colour and normal, but 1 when both are
    // missing.
    int attribute = 0;
    Member(out, "float4", "pos", "attribute(" + std::to_string(attribute++) + ")");
    if (hasColor)
        Member(out, "float4", "color", "attribute(" + std::to_string(attribute++) + ")");
    if (key.flags & kMtlFFHasNormal)
        Member(out, "float3", "normal", "attribute(" + std::to_string(attribute++) + ")");
    for (int u = 0; u < units; ++u)
        if (needs.unit[u])
            Member(out, "float3", "texcoord" + std::to_string(u), "attribute(" + std::to_string(attribute++) + ")");
    out << "};\n";

    // 2. Output.
    out << "struct ffpMtlVProgOutput\n{\n";
    Member(out, "float4", "screen_pos", "position");
    Member(out, "float4", "v_color", "");
    for (int u = 0; u < units; ++u)
        if (needs.unit[u])
            Member(out, TexCoordType(key, u), "texcoord" + std::to_string(u), "");
    if (key.fogMode > 0)
        out << "\tfloat4 fogColorPreMul;\n\tfloat4 fogVar;\n";
    Member(out, "float", "point_sz", "point_size");
    out << "};\n\n";

    // 3. Parameter structs.
    out << "struct LightSourceParameters\n{\n";
    // These two structs are filled inside the entry function and are not read from a buffer, so
    // their layout need not match any byte offsets.
    Member(out, "float4", "diffuse", "");
    Member(out, "float4", "position", "");
    Member(out, "float4", "atten", "");
    Member(out, "float3", "spotDirection", "");
    out << "};\n";
    out << "struct MaterialParameters\n{\n";
    Member(out, "float4", "diffuse", "");
    Member(out, "float4", "specular", "");
    Member(out, "float", "shininess", "");
    out << "};\n\n";

    // 4. Lighting functions.
    if (lighting)
        WriteLightingFunctions(out, key);

    // 5. Uniforms.
    WriteRows(out, "ffpMtlVProgUniform", VertexRows());

    // 6. Entry.
    out << "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant "
           "ffpMtlVProgUniform& mtl_u [[buffer(0)]])\n{\n"
           "\tffpMtlVProgOutput mtl_o;\n"
           "\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n"
           "\tmtl_o.point_sz = 1.0f;\n";

    // 7. Eye position.
    bool eyePosition = lighting && lights > 0 && !(key.flags & kMtlFFAllDirectional);
    // Modes 1 and 4 reflect the eye vector, so they need the position even when lighting is off or
    // all lights are directional.
    for (int u = 0; u < units; ++u)
        if (key.texGen[u] == 1 || key.texGen[u] == 4)
            eyePosition = true;
    if (eyePosition)
        out << "\tfloat4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";

    // 8. Texture coordinates.
    for (int u = 0; u < units; ++u)
    {
        if (!needs.unit[u])
            continue;
        const std::string n = std::to_string(u);
        if (IsCube(key, u))
        {
            // The w of 0 keeps a translation in the texture matrix from shifting a direction.
            out << "\tmtl_o.texcoord" << n << " = (mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
                << ", 0)).xyz;\n";
            // Reflects about the vector the line before has just stored, so the two statements
            // cannot change places.
            if (key.texGen[u] == 4)
                out << "\tmtl_o.texcoord" << n << " = reflect(eyePosition.xyz * eyePosition.w, mtl_o.texcoord" << n
                    << ");\n";
        }
        else if (key.texGen[u] == 1)
        {
            // Sphere mapping: a reflection straight along +z becomes (0, 0, 2) after the addition,
            // m is 0.25 and the coordinate is (0.5, 0.5), the centre of the map. The braces in the
            // text keep n, refl and m local, so several units can use this mode.
            out << "\t{\n"
                << "\t\tfloat3 n = float3(mtl_u.mv_invt * float4(mtl_i.texcoord" << n << ", 0));\n"
                << "\t\tfloat3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + float3(0,0,1);\n"
                << "\t\tfloat m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n"
                << "\t\tfloat2 texCoord = refl.xy * m + float2(0.5, 0.5);\n"
                << "\t\tmtl_o.texcoord" << n << " = (mtl_u.matrix_texture" << n << " * float4(texCoord, 0, 0)).xy;\n"
                << "\t}\n";
        }
        else if (key.texGen[u] == 2)
        {
            // The divide is left to the fragment shader because a quotient taken per vertex would
            // be interpolated linearly and distort the projection.
            out << "\tmtl_o.texcoord" << n << " = mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
                << ", 1);\n";
        }
        else if ((key.texCoordBits >> (2 * u)) & 1u)
        {
            // The variable stands at function scope, so its name carries the unit number to keep
            // two units from declaring it twice.
            out << "\tfloat4 tmpTexCoord" << n << " = mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
                << ", 1);\n";
            out << "\tmtl_o.texcoord" << n << " = tmpTexCoord" << n;
            // The projective bit has an effect only in this branch; a unit with an identity matrix
            // and no texgen takes the plain copy below.
            if ((key.texCoordBits >> (2 * u + 1)) & 1u)
                out << ".xy / tmpTexCoord" << n << ".w;\n";
            else
                out << ".xy;\n";
        }
        else
        {
            out << "\tmtl_o.texcoord" << n << " = mtl_i.texcoord" << n << ".xy;\n";
        }
    }

    // 9. Vertex colour.
    if (!LightingWithoutColorMaterial(key))
        out << ((key.flags & kMtlFFNoVertexColor) ? "\tfloat4 vertexColor = mtl_u.ff_color;\n"
                                                  : "\tfloat4 vertexColor = mtl_i.color;\n");

    // 10. Lighting.
    if (lighting)
    {
        // These strings may name vertexColor, which is why step 9 has to be written before this
        // one.
        const char* e = (key.flags & kMtlFFColorMaterialEmission) ? "vertexColor" : "mtl_u.mat_emission";
        const char* a = (key.flags & kMtlFFColorMaterialAmbientDiffuse) ? "vertexColor" : "mtl_u.mat_ambient";
        const char* d = (key.flags & kMtlFFColorMaterialAmbientDiffuse) ? "vertexColor" : "mtl_u.mat_diffuse";
        out << "\tfloat3 color = " << e << ".rgb + " << a << ".rgb * mtl_u.lightmodel_ambient.rgb;\n";
        // Without normals no light can be evaluated, so such a program keeps just the emission and
        // ambient terms.
        if (lights > 0 && (key.flags & kMtlFFHasNormal))
        {
            out << "\tMaterialParameters mat;\n"
                << "\tmat.diffuse = " << d << ";\n"
                << "\tmat.specular = mtl_u.mat_specular;\n"
                << "\tmat.shininess = mtl_u.mat_shininess.x;\n"
                << "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n";
            for (int i = 0; i < lights; ++i)
            {
                const std::string l = std::to_string(i);
                out << "\tLightSourceParameters light" << l << ";\n"
                    << "\tlight" << l << ".diffuse = mtl_u.light" << l << "Diffuse;\n"
                    << "\tlight" << l << ".position = mtl_u.light" << l << "Position;\n"
                    << "\tlight" << l << ".spotDirection = mtl_u.light" << l << "SpotDirection.xyz;\n"
                    << "\tlight" << l << ".atten = mtl_u.light" << l << "Atten;\n";
                // Takes back the digit the key builder packed: from 0x201, light 2 gets type 2, a
                // point light. Spot and point calls use eyePosition, which step 7 declares because
                // such a light clears the all-directional flag.
                const unsigned type = (key.lightTypes >> (4 * i)) & 0xFu;
                if (type == 0)
                    out << "\tcolor += computeSpotLight(light" << l << ", eyePosition, eyeNormal, mat);\n";
                else if (type == 1)
                    out << "\tcolor += computeDirLight(light" << l << ", eyeNormal, mat);\n";
                else
                    out << "\tcolor += computePointLight(light" << l << ", eyePosition, eyeNormal, mat);\n";
            }
        }
        // Alpha comes from the diffuse colour alone; lights add to rgb only.
        out << "\tfloat alpha = " << d << ".a;\n"
            << "\tmtl_o.v_color = float4(color, alpha);\n";
    }
    else
    {
        out << "\tmtl_o.v_color = vertexColor;\n";
    }

    // 11. Fog.
    switch (key.fogMode)
    {
        // The three modes produce a visibility factor where 1 means no fog. Mode 3 squares the
        // product of density and depth: a product of 2 gives exp2(-4) = 0.0625, while mode 2 gives
        // exp2(-2) = 0.25.
        case 3:
            out << "\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;\n"
                   "\t_patchFog = _patchFog * _patchFog;\n"
                   "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
            break;
        case 2:
            out << "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n"
                   "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
            break;
        case 1:
            // Linear fog as scale times depth plus offset: a scale of -0.01 and an offset of 1
            // give 0.5 at depth 50.
            out << "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, "
                   "1.0));\n";
            break;
        default:
            break;
    }
    // Alpha is set to 1 before the premultiplied colour is computed, so that colour's alpha
    // becomes 0 and fog leaves the fragment's alpha unchanged.
    if (key.fogMode >= 1 && key.fogMode <= 3)
        out << "\tmtl_o.fogVar.a = 1.0;\n"
               "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n";

    // 12.
    out << "\treturn mtl_o;\n};\n";
}

void WriteFixedFunctionFragmentShader(std::ostream& out, const FixedFunctionStateKey& key)
{
    const Needs needs = ComputeNeeds(key);
    const int units = UnitCount(key);

    out << "struct ffpMtlFShaderInput\n{\n";
    // Metal matches these members to the vertex output by name and type, so a change to either
    // struct has to be made in both.
    Member(out, "float4", "v_color", "");
    for (int u = 0; u < units; ++u)
        if (needs.unit[u])
            Member(out, TexCoordType(key, u), "texcoord" + std::to_string(u), "");
    if (key.fogMode > 0)
        out << "\tfloat4 fogColorPreMul;\n\tfloat4 fogVar;\n";
    out << "};\n";

    out << "struct ffpMtlFShaderOutput\n{\n";
    Member(out, "float4", "fragData0", "color(0)");
    out << "};\n";

    WriteRows(out, "ffpMtlFShaderUniform", FragmentRows());

    out << "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n"
           "\tffpMtlFShaderInput mtl_i [[stage_in]],\n";
    // Units that do not sample still get their texture and sampler arguments, which keeps the
    // argument index equal to the unit number.
    for (int u = 0; u < units; ++u)
        out << "\t" << (IsCube(key, u) ? "texturecube<float>" : "texture2d<float>") << " tex" << u << " [[texture(" << u
            << ")]], sampler smp" << u << " [[sampler(" << u << ")]],\n";
    out << "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n"
           "\t)\n{\n"
           "\tffpMtlFShaderOutput mtl_o;\n"
           "\tfloat4 color = mtl_i.v_color;\n";

    for (int u = 0; u < units; ++u)
    {
        const std::string n = std::to_string(u);
        out << "\t{\n\t\t/* Combiner " << n << " */\n";
        // A combiner that names texture compiles only if this declaration was written, so
        // WordReadsTexture has to recognise every source the statement writer can print.
        if (needs.unit[u])
        {
            std::string coordinate = "mtl_i.texcoord" + n;
            if (key.texGen[u] == 2 && !IsCube(key, u))
            {
                out << "\t\tfloat2 texCoord" << n << " = mtl_i.texcoord" << n << ".xy / mtl_i.texcoord" << n
                    << ".w;\n";
                coordinate = "texCoord" + n;
            }
            out << "\t\tfloat4 texture = tex" << n << ".sample(smp" << n << ", " << coordinate << "."
                << (IsCube(key, u) ? "xyz" : "xy") << ");\n";
        }
        // The copy is taken before color is overwritten. Otherwise the alpha statement, which
        // comes second, would read the rgb that the first one has just stored. Unit 0 starts from
        // the vertex colour.
        out << "\t\tfloat4 prev = " << (u == 0 ? "mtl_i.v_color" : "color") << ";\n\t\t(void)prev;\n";
        // Different words need separate rgb and alpha statements; equal words are written as one
        // statement on the whole float4.
        if (key.colorCombiners[u] != key.alphaCombiners[u])
        {
            out << "\t\t";
            WriteCombinerStatement(out, u, key.colorCombiners[u], 1);
            out << "\t\t";
            WriteCombinerStatement(out, u, key.alphaCombiners[u], 2);
        }
        else
        {
            out << "\t\t";
            WriteCombinerStatement(out, u, key.colorCombiners[u], 0);
        }
        out << "\t}\n";
    }

    if (key.fogMode > 0)
        out << "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n";

    // The operators are the inverse of the test, because the text says when to discard: function 2
    // passes on less, so it discards on >=. Function 1 discards without a test, and 0 writes
    // nothing.
    static const char* const kDiscardOps[9] = {nullptr, nullptr, " >= ", " != ", " > ", " <= ", " == ", " < ", nullptr};
    if (key.alphaFunc == 1)
        out << "\tdiscard_fragment();\n";
    else if (key.alphaFunc >= 2 && key.alphaFunc <= 7)
        out << "\tif(color.a" << kDiscardOps[key.alphaFunc] << "mtl_u.alphaTestReference.a)\n\t\tdiscard_fragment();\n";

    out << "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
}

void WriteCombinerSource(std::ostream& out, int unit, int channel, int modifier, int source)
{
    // The brackets make the swizzle apply after the inversion: source 1 with modifier 3 on channel
    // 1 gives (float4(1.0) - texture).aaa.
    out << "(";
    if (modifier == 2 || modifier == 3)
        out << "float4(1.0) - ";
    switch (source)
    {
        case 0:
            out << "prev";
            break;
        case 1:
            out << "texture";
            break;
        case 2:
            // The unit number selects the constant, so a combiner reads the colour of its own
            // unit, which FragmentRows must declare.
            out << "mtl_u.textureEnvColor" << unit;
            break;
        case 3:
            out << "mtl_i.v_color";
            break;
        default:
            ConsolePrintf("Error: Unsupported combiner source %d\n", source);
            out << "float4(1.0)";
            break;
    }
    out << ")";
    static const char* const kColor[3] = {".rgba", ".rgb", ".a"};
    static const char* const kAlpha[3] = {".aaaa", ".aaa", ".a"};
    // Channel 0 is the full vector, 1 rgb and 2 alpha; other values fall back to 0 so that the
    // tables are not read out of range.
    const int c = channel < 0 || channel > 2 ? 0 : channel;
    if (modifier == 0 || modifier == 2)
        out << kColor[c];
    else if (modifier == 1 || modifier == 3)
        out << kAlpha[c];
}

void WriteCombinerStatement(std::ostream& out, int unit, uint32_t word, int channel)
{
    const DecodedCombiner d = DecodeCombinerWord(word);
    static const char* const kSuffix[3] = {"", ".rgb", ".a"};
    static const char* const kType[3] = {"float4", "float3", "float"};
    const int c = channel < 0 || channel > 2 ? 0 : channel;
    const char* type = kType[c];
    // Prints argument k for a channel of its own, since a dot product needs rgb and a mix weight
    // needs alpha whatever part of color is being assigned.
    const auto S = [&](int k, int ch) {
        std::ostringstream s;
        WriteCombinerSource(s, unit, ch, d.modifiers[k], d.sources[k]);
        return s.str();
    };
    out << "color" << kSuffix[c] << " = ";
    switch (d.operation)
    {
        case 0:
            out << S(0, c);
            break;
        case 1:
            out << S(0, c) << " * " << S(1, c);
            break;
        case 2:
            out << "(" << S(0, c) << " + " << S(1, c) << ")";
            break;
        case 3:
            out << "(" << S(0, c) << " + " << S(1, c) << " - " << type << "(0.5))";
            break;
        case 4:
            out << "(" << S(0, c) << " - " << S(1, c) << ")";
            break;
        case 5:
            // The arguments are swapped because mix returns its second one at weight 1: a third
            // source of 1 selects the first source, and 0 the second.
            out << "mix(" << S(1, c) << ", " << S(0, c) << ", " << S(2, 2) << ")";
            break;
        case 6:
            // The sources are vectors stored as 0..1 and are centred by 0.5: two inputs of (1,
            // 0.5, 0.5) give 4 * 0.25 = 1. When the whole colour is assigned, alpha is the first
            // source's alpha and not the dot product.
            if (c == 0)
                out << "float4(float3(4.0 * dot(" << S(0, 1) << " - float3(0.5), " << S(1, 1) << " - float3(0.5))), "
                    << S(0, 2) << ")";
            else
                out << type << "(4.0* dot(" << S(0, 1) << " - float3(0.5), " << S(1, 1) << " - float3(0.5)))";
            break;
        case 7:
            // Unlike operation 6, the dot product is spread over alpha as well.
            out << type << "(4.0 * dot(" << S(0, 1) << " - float3(0.5), " << S(1, 1) << " - float3(0.5)))";
            break;
        case 8:
            out << "(" << S(0, c) << " * " << S(2, c) << " + " << S(1, c) << ")";
            break;
        case 9:
            out << "(" << S(0, c) << " * " << S(2, c) << " - " << S(1, c) << ")";
            break;
        default:
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Error: Unknown combiner operation %d\n", d.operation);
            ReportLogMessage(message, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
            // A constant of the right type keeps the statement valid, so the shader still compiles
            // after the message.
            out << type << "(1.0)";
            break;
        }
    }
    // Sums and differences above are bracketed so that this factor covers the whole expression, as
    // in (a + b) * float(2.0). A scale of 0 is written out too and turns the result to zero.
    if (d.scale != 1)
        out << " * float(" << d.scale << ".0)";
    out << ";\n";
}

std::string GenerateFixedFunctionMetalSource(const FixedFunctionStateKey& key)
{
    std::ostringstream out;
    // One header serves both programs. They can share a text because their structs and entry
    // functions have different names.
    out << kHeader << "\n\n/* Vertex Program */\n\n";
    WriteFixedFunctionVertexProgram(out, key);
    out << "\n\n/* Fragment Shader */\n\n";
    WriteFixedFunctionFragmentShader(out, key);
    return out.str();
}

std::string GenerateFixedFunctionMetalVertexSource(const FixedFunctionStateKey& key)
{
    std::ostringstream out;
    // A single stage carries its own header, so that it compiles as a library by itself.
    out << kHeader;
    WriteFixedFunctionVertexProgram(out, key);
    return out.str();
}

std::string GenerateFixedFunctionMetalFragmentSource(const FixedFunctionStateKey& key)
{
    std::ostringstream out;
    out << kHeader;
    WriteFixedFunctionFragmentShader(out, key);
    return out.str();
}

void BuildFixedFunctionMetalUniformLayouts(GpuProgramParameters& vertexParams, GpuProgramParameters& fragmentParams)
{
    const auto build = [](GpuProgramParameters& params, const char* block, const std::vector<UniformRow>& rows) {
        // Emptied first, so that calling this again on the same objects does not add the rows
        // twice.
        params.Destroy();
        // The size must cover the 1424 bytes of vertex rows, as
        // GpuProgramMetal::WriteParameterValues skips a value that ends beyond its buffer.
        params.AddConstantBuffer(block, kMetalFFVertexBlockSize, 0);
        int offset = 0;
        for (const UniformRow& row : rows)
        {
            // The offset advances through the same rows that WriteRows prints, which ties the
            // written bytes to the struct members: after the twelve matrices, fogColor lands at
            // 768.
            if (row.matrix)
                params.AddMatrixParam(offset, 0, GetBuiltinObjectMatrixParamName(row.builtin), 4, 4, 0, nullptr);
            else
                params.AddVectorParam(offset, 0, 4, GetBuiltinVectorParamName(row.builtin), 0, nullptr);
            offset += row.bytes;
        }
        params.MakeReady();
    };
    build(vertexParams, "ffpMtlVProgUniform", VertexRows());
    build(fragmentParams, "ffpMtlFShaderUniform", FragmentRows());
}
