/*
 * Replaces fixed-function rendering with generated shaders. BuildFixedFunctionKey condenses the
 * device state into a key, and the two text generators turn that key and a shading-language
 * version into vertex and fragment source. Both texts must come from the same key and version,
 * because they declare the same varyings independently. GeneratedProgramGLES links the compiled
 * pair, binds the samplers once and uploads parameter values each time it is applied.
 * CreateCombinerSetGLES gathers per-unit combiner words, with a default for units that were given
 * none.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/CombinerDescriptor.h"
#include "base/Logging.h"

namespace
{
const char kMVP[] = "glstate_matrix_mvp";
const char kModelView[] = "glstate_matrix_modelview0";
const char kInvTransModelView[] = "glstate_matrix_invtrans_modelview0";
// A prefix: the unit number is appended, so unit 2 reads glstate_matrix_texture2.
const char kTextureMatrix[] = "glstate_matrix_texture";

// texCoordBits holds two bits per unit, the even one for the matrix and the odd one for
// projection. Unit 3 therefore uses bits 6 and 7.
bool UnitNeedsMatrix(const FixedFunctionKeyGLES& key, int unit)
{
    return (key.texCoordBits >> (2 * unit)) & 1u;
}

bool UnitProjective(const FixedFunctionKeyGLES& key, int unit)
{
    return (key.texCoordBits >> (2 * unit + 1)) & 1u;
}

bool IsCube(const FixedFunctionKeyGLES& key, int unit)
{
    return (key.cubeMask >> unit) & 1u;
}

// Each light takes four bits, lowest light first: 0xFFFFFF21 gives type 1 for light 0 and type 2
// for light 1. The generator treats 1 as directional, 0 as spot and anything else as point.
int LightType(const FixedFunctionKeyGLES& key, int light)
{
    return static_cast<int>((key.lightTypes >> (4 * light)) & 0xFu);
}

// Part 0 is the whole colour, 1 its rgb and 2 its alpha; the combiner writers share this
// numbering.
const char* PartType(int part)
{
    return part == 0 ? "vec4" : part == 1 ? "vec3" : "float";
}

// The static's initialiser runs once, on the first call, so later shader generations do not build
// the names again.
void Interned()
{
    static const bool s_Done = [] {
        FastPropertyName("_ffTransform");
        FastPropertyName("_ffUVTransform");
        return true;
    }();
    (void)s_Done;
}
}

// Two states that need the same shaders must give identical bytes, so values the shaders do not
// depend on are normalised here. Colours, matrices and the alpha reference stay out of the key,
// since the generated text reads them from uniforms.
void BuildFixedFunctionKey(const GLESDeviceState& state, int fogMode, FixedFunctionKeyGLES& key)
{
    // Everything starts as 0xFF, so slots of unused units and lights hold a fixed value instead of
    // leftovers. Fields that are built up by OR, or that must read as zero when unused, are
    // cleared right after.
    std::memset(&key, 0xFF, sizeof(key));
    std::memset(key.texGen, 0, sizeof(key.texGen));
    key.texCoordBits = 0;
    key.cubeMask = 0;
    key.padding = 0;

    uint16_t flags = state.lighting ? kFFKeyLighting : 0;
    if (state.lighting)
    {
        const int count = std::clamp(state.lightCount, 0, 8);
        key.lightCount = static_cast<uint8_t>(count);
        // With no lights this stays true and the flag is still set; the vertex generator tests the
        // light count as well before it relies on the flag.
        bool allDirectional = true;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t type = static_cast<uint32_t>(state.lightTypes[i]) & 0xFu;
            // The four bits are cleared first because the fill left them all set. For light 1 of
            // type 2, 0xF0 is cleared and 0x20 is put in.
            key.lightTypes = (key.lightTypes & ~(0xFu << (4 * i))) | (type << (4 * i));
            allDirectional = allDirectional && type == 1;
        }
        if (allDirectional)
            flags |= kFFKeyAllDirectional;
        if (state.separateSpecular)
            flags |= kFFKeySeparateSpecular;
        // Mode 1 lets the vertex colour replace the emission, mode 2 the ambient and diffuse, and
        // 0 leaves the material alone. Any other value is reported and sets no flag.
        if (state.colorMaterial == 1)
            flags |= kFFKeyColorMaterialEmission;
        else if (state.colorMaterial == 2)
            flags |= kFFKeyColorMaterialAmbientDiffuse;
        else if (state.colorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }
    else
    {
        // The fill left 255 here, so an unlit key has to set its count to zero explicitly.
        key.lightCount = 0;
    }
    if (state.vertexColorPresent == 0)
        flags |= kFFKeyNoVertexColor;

    const int units = std::clamp(state.textureUnitsInUse, 0, 8);
    key.unitCount = static_cast<uint8_t>(units);
    for (int i = 0; i < units; ++i)
    {
        const TextureUnitStateGLES& unit = state.units[i];
        if (unit.dimension == kTexDimCube)
            key.cubeMask |= static_cast<uint8_t>(1u << i);
        key.colorCombiners[i] = static_cast<uint32_t>(unit.colorCombiner);
        key.alphaCombiners[i] = static_cast<uint32_t>(unit.alphaCombiner);
        key.texGen[i] = unit.texGen;
        // Generated coordinates force the matrix bit even when the matrix is identity, because the
        // sphere and object-coordinate code multiplies by the texture matrix without testing the
        // bit. Dropping the texGen test would make that code name an undeclared uniform.
        if (unit.texGen > 0 || !unit.identityMatrix)
            key.texCoordBits |= 1u << (2 * i);
        if (unit.projective)
            key.texCoordBits |= 1u << (2 * i + 1);
    }
    key.fogMode = static_cast<uint8_t>(fogMode < 0 ? 0 : fogMode);
    const int alpha = state.alphaFunc;
    // Zero means the fragment text contains no test. That covers a disabled or always-passing
    // function, and also devices with the qcomAlphaTest capability, so such states share one
    // shader whatever their alpha function is.
    key.alphaFunc = (GetGLESCaps().qcomAlphaTest || alpha == kFuncDisabled || alpha == kFuncAlways || alpha == 255)
                        ? 0
                        : static_cast<uint8_t>(alpha);
    if (state.topology_ == kPrimitivePoints)
        flags |= kFFKeyPoints;
    key.flags = flags;
}

// The text depends on the uniformBuffers capability as well as on the arguments, so the renderer
// detection has to run first. Declarations are written under the same conditions as the statements
// in main that use them; a change to one side needs the matching change to the other.
std::string GenerateFixedFunctionVertexText(const FixedFunctionKeyGLES& key, int version)
{
    Interned();
    const bool es3 = version >= 300;
    const char* in = es3 ? "in " : "attribute ";
    const char* out = es3 ? "out " : "varying ";
    const bool ubo = GetGLESCaps().uniformBuffers;
    // Inside a uniform block the members carry no qualifier of their own; without blocks each
    // matrix is declared as a separate uniform.
    const char* u = ubo ? " " : "uniform ";
    const bool lighting = key.flags & kFFKeyLighting;
    const int units = key.unitCount;
    bool sphere = false;
    bool reflect = false;
    bool anyMatrix = false;
    for (int j = 0; j < units; ++j)
    {
        sphere = sphere || key.texGen[j] == 1;
        reflect = reflect || key.texGen[j] == 4;
        anyMatrix = anyMatrix || UnitNeedsMatrix(key, j);
    }
    // The eye-space position is needed only by spot and point lights and by sphere or reflection
    // coordinates. Directional lighting alone avoids both the extra matrix uniform and the
    // multiplication.
    const bool eye = (lighting && key.lightCount > 0 && !(key.flags & kFFKeyAllDirectional)) || sphere || reflect;
    const bool noColor = key.flags & kFFKeyNoVertexColor;

    std::ostringstream s;
    if (es3)
        s << "#version " << version << " es\n";
    if (ubo)
        s << "uniform " << "_ffTransform" << " {\n";
    s << "    " << u << "highp mat4 " << kMVP << ";\n";
    if (eye)
        s << "    " << u << "highp mat4 " << kModelView << ";\n";
    if (sphere)
        s << "    " << u << "highp mat4 " << kInvTransModelView << ";\n";
    if (ubo)
        s << "};\n";
    s << in << "highp vec4 _glesVertex;\n" << in << "mediump vec3 _glesNormal;\n";
    if (noColor)
        s << "uniform lowp vec4 _glesFFColor;\n";
    else
        s << in << "lowp vec4 _glesColor;\n";
    s << out << "lowp vec4 v_color;\n";
    if (key.fogMode > 0)
        s << "uniform highp vec4 _glesFogParams;\n" << "uniform lowp vec4 _glesFogColor;\n" << out
          << "lowp vec4 _glesFogColorPreMul;\n" << out << "lowp vec4 _glesFogVar;\n";
    for (int j = 0; j < units; ++j)
    {
        s << in << (UnitNeedsMatrix(key, j) ? "highp" : "mediump") << " vec4 _glesMultiTexCoord" << j << ";\n";
        // The varying's name and type follow the unit: three components for a cube map, four for
        // object coordinates so the fragment shader can divide, two otherwise. The cube test comes
        // first here and in the fragment generator, and the order has to match.
        s << out
          << (IsCube(key, j) ? "highp vec3 v_texCoord" : key.texGen[j] == 2 ? "highp vec4 v_texGenObjCoord"
                                                                            : "mediump vec2 v_texCoord")
          << j << ";\n";
    }
    // A uniform block must have at least one member, so the block is opened only if some unit
    // needs its matrix.
    if (anyMatrix)
    {
        if (ubo)
            s << "uniform " << "_ffUVTransform" << " {\n";
        for (int k = 0; k < units; ++k)
            if (UnitNeedsMatrix(key, k))
                s << u << "highp mat4 " << kTextureMatrix << k << ";\n";
        if (ubo)
            s << "};\n";
    }
    if (lighting)
    {
        // Inside computeLighting the name vertexColor refers to the function's parameter, which is
        // why every lighting function passes the vertex colour along.
        const char* diffuse = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.diffuse";
        s << "struct LightModelParameters {\n" << "    vec4 ambient;\n" << "};\n";
        s << "struct MaterialParameters {\n" << "    vec4 emission;\n" << "    vec4 ambient;\n" << "    vec4 diffuse;\n"
          << "    vec4 specular;\n" << "    float shininess;\n" << "};\n";
        s << "uniform LightModelParameters _glesLightModel;\n" << "uniform MaterialParameters _glesFrontMaterial;\n";
        if (key.lightCount > 0)
        {
            s << "struct LightSourceParameters {\n" << "    vec4 diffuse;\n" << "    vec4 position;\n"
              << "    vec3 spotDirection;\n" << "    vec4 atten;\n" << "};\n";
            s << "uniform vec4 " << "glstate_lightmodel_ambient" << ";\n";
            // Four sets of light uniforms are declared whatever the count, matching the limit of
            // four in the loop that calls the lights. A key with two lights simply leaves the last
            // two sets unused.
            for (int i = 0; i < 4; ++i)
            {
                s << "uniform vec4 " << "movra_LightColor" << i << ";\n";
                s << "uniform vec4 " << "movra_LightPosition" << i << ";\n";
                s << "uniform vec4 " << "movra_SpotDirection" << i << ";\n";
                s << "uniform vec4 " << "movra_LightAtten" << i << ";\n";
            }
            s << "uniform mat3 _glesNormalMatrix;\n";
            // Scaling each point by the other's w avoids a division and also handles a light at
            // infinity. With both w at 1 it is the plain difference; with the light's w at 0 it is
            // the light's direction scaled by the vertex's w.
            s << "\nvec3 direction(vec4 from, vec4 to)\n" << "{\n"
              << "    return (to.xyz * from.w - from.xyz * to.w);\n" << "}\n";
            s << "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
              << "    vec3 color = NdotL * " << diffuse << ".rgb * light.diffuse.rgb;\n";
            // The half vector assumes a viewer along +z in eye space rather than using the vertex
            // position, so directional lights need no eye position for highlights. The NdotL test
            // keeps highlights off surfaces facing away from the light.
            if (key.flags & kFFKeySeparateSpecular)
                s << "    if (NdotL > 0.0)\n" << "    {\n"
                  << "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                  << "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                  << "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                     "light.diffuse.rgb;\n"
                  << "    }\n";
            s << "    return color;\n" << "}\n";
            s << "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n" << "{\n"
              << "    vec3 dirToLight = light.position.xyz;\n"
              << "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" << "}\n";
            // The squared distance is taken before the vector is normalised, since the attenuation
            // needs the real length. With atten.z at 0.25 and a distance of 2, the light is scaled
            // by 1 / (1 + 0.25 * 4) = 0.5.
            s << "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << "    vec3 dirToLight = direction(eyePosition, light.position);\n"
              << "    float distSqr = dot(dirToLight, dirToLight);\n"
              << "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
              << "    dirToLight *= inversesqrt(distSqr);\n"
              << "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
              << "}\n";
            // The cone fades linearly from the cosine in atten.x, with atten.y as the slope. For
            // atten.x 0.5, atten.y 4 and rho 0.625 the factor is 0.125 * 4 = 0.5; below atten.x it
            // clamps to zero.
            s << "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << "    vec3 dirToLight = direction(eyePosition, light.position);\n"
              << "    float distSqr = dot(dirToLight, dirToLight);\n"
              << "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
              << "    dirToLight *= inversesqrt(distSqr);\n"
              << "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
              << "    float spotAtt = clamp((rho - light.atten.x) * light.atten.y, 0.0, 1.0);\n"
              << "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
              << "}\n";
        }
    }

    s << "\nvoid main()\n" << "{\n" << "    gl_Position = " << kMVP << " * _glesVertex;\n";
    if (key.flags & kFFKeyPoints)
        s << "    gl_PointSize = 1.0;\n";
    s << (noColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
    if (eye)
        s << "    highp vec4 eyePosition  = " << kModelView << " * _glesVertex;\n";
    for (int j = 0; j < units; ++j)
    {
        const std::string t = std::string(kTextureMatrix) + std::to_string(j);
        const std::string a = "_glesMultiTexCoord" + std::to_string(j);
        if (IsCube(key, j))
        {
            // Without a matrix bit no texture matrix is declared: the coordinates pass as they are.
            if (UnitNeedsMatrix(key, j))
                s << "    v_texCoord" << j << " = " << "vec3(" << t << " * " << a << ");\n";
            else
                s << "    v_texCoord" << j << " = " << "vec3(" << a << ");\n";
            // For reflection the matrix result serves as the normal, and the reflected eye vector
            // then overwrites the varying.
            if (key.texGen[j] == 4)
                s << "{\n" << "    vec3 n = v_texCoord" << j << ".xyz;\n" << "    v_texCoord" << j
                  << " = reflect(eyePosition.xyz * eyePosition.w, n);\n" << "}\n";
        }
        else if (key.texGen[j] == 1)
        {
            // Sphere mapping reads the normal from the unit's texture coordinate attribute, not
            // from _glesNormal. A reflection of (0,0,1) becomes (0,0,2) after the addition, m is
            // 1/4, and the coordinate lands on the centre, (0.5, 0.5), before the texture matrix
            // is applied.
            s << "{\n" << "    vec3 n = vec3(" << kInvTransModelView << " * " << a << ");\n"
              << "    vec3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + vec3(0,0,1);\n"
              << "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n"
              << "    vec2 texCoord = refl.xy * m + vec2(0.5, 0.5);\n" << "    v_texCoord" << j << " = vec2(" << t
              << " * vec4(texCoord, 0,0));\n" << "}\n";
        }
        else if (key.texGen[j] == 2)
        {
            // All four components are passed on undivided; the fragment shader divides by w per
            // pixel, which stays correct across large triangles.
            s << "    v_texGenObjCoord" << j << " = (" << t << " * " << a << ").xyzw;\n";
        }
        else if (UnitNeedsMatrix(key, j))
        {
            s << "    vec4 tmpTexCoord" << j << " = (" << t << " * " << a << ").xyzw;\n";
            // Here the division happens per vertex, so the varying can stay a two-component one.
            if (UnitProjective(key, j))
                s << "    v_texCoord" << j << " = tmpTexCoord" << j << ".xy / tmpTexCoord" << j << ".w;\n";
            else
                s << "    v_texCoord" << j << " = tmpTexCoord" << j << ".xy;\n";
        }
        else
        {
            s << "    v_texCoord" << j << " = " << a << ".xy;\n";
        }
    }
    // Mode 3 squares the scaled depth before the exponential, mode 2 does not, and mode 1 is
    // linear in depth. The result is the share of the surface colour that remains: 1 is no fog and
    // 0 is full fog.
    if (key.fogMode == 3 || key.fogMode == 2)
    {
        s << (key.fogMode == 3 ? "    float _patchFog = _glesFogParams.x * gl_Position.z;\n"
                                  "    _patchFog = _patchFog * _patchFog;\n"
                               : "    float _patchFog = _glesFogParams.y * gl_Position.z;\n");
        s << "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    }
    else if (key.fogMode == 1)
    {
        s << "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n";
    }
    // Blending is split so the fragment shader needs one multiply and one add. The fog factor's
    // alpha is forced to 1, which makes the premultiplied alpha 0, and so fog leaves the
    // fragment's alpha unchanged.
    if (key.fogMode > 0)
        s << "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    if (lighting)
    {
        const char* e = (key.flags & kFFKeyColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
        const char* m = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.ambient";
        const char* d = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.diffuse";
        s << "    vec3 color        = " << e << ".rgb + " << m << ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount > 0)
        {
            s << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            // The key can describe eight lights, but only the first four are evaluated.
            for (int i = 0; i < std::min<int>(key.lightCount, 4); ++i)
            {
                s << "    LightSourceParameters light" << i << ";\n";
                s << "    light" << i << ".diffuse = " << "movra_LightColor" << i << ";\n";
                s << "    light" << i << ".position = " << "movra_LightPosition" << i << ";\n";
                s << "    light" << i << ".spotDirection = " << "movra_SpotDirection" << i << ".xyz;\n";
                s << "    light" << i << ".atten = " << "movra_LightAtten" << i << ";\n";
                const int type = LightType(key, i);
                if (type == 1)
                    s << "    color += computeDirLight(light" << i << ", eyeNormal, vertexColor);\n";
                else if (type == 0)
                    s << "    color += computeSpotLight(light" << i << ", eyePosition, eyeNormal, vertexColor);\n";
                else
                    s << "    color += computePointLight(light" << i << ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Output alpha comes from the diffuse source alone; lights affect only rgb.
        s << "    float alpha = " << d << ".a;\n" << "    v_color = vec4(color, alpha);\n";
    }
    else
    {
        s << "    v_color = vertexColor;\n";
    }
    s << "}\n";
    return s.str();
}

// Operands 0 and 2 select the colour, 1 and 3 the alpha, and 2 and 3 take one minus the value.
// Source 1 with operand 3 for the rgb part gives "(vec4(1.0) - texture).aaa". The parentheses make
// the swizzle apply to the whole difference.
void WriteCombinerArgument(std::ostream& out, int unit, int part, int operand, int source)
{
    out << "(";
    if (operand == 2 || operand == 3)
        out << "vec4(1.0) - ";
    switch (source)
    {
    case 0: out << "prev"; break;
    case 1: out << "texture"; break;
    case 2: out << "_glesTextureEnvColor" << unit; break;
    case 3: out << "v_color"; break;
    default:
        ConsolePrintf("Error: Unsupported combiner source %d\n", source);
        out << "vec4(1.0)";
        break;
    }
    out << ")";
    if (operand > 3)
        return;
    if (operand == 1 || operand == 3)
        out << (part == 0 ? ".aaaa" : part == 1 ? ".aaa" : ".a");
    else
        out << (part == 0 ? ".rgba" : part == 1 ? ".rgb" : ".a");
}

// The low half holds source and operand B with the operation, the high half source and operand A
// with the scale. 0x01010100 decodes to A = texture, B = prev, operation 1 and scale 1, so part 0
// writes "color = (texture).rgba * (prev).rgba;".
void WriteCombinerExpression(std::ostream& out, int unit, uint32_t descriptor, int part)
{
    const int sourceB = static_cast<int>(descriptor & 3u);
    const int operandB = static_cast<int>((descriptor >> 2) & 0x3Fu);
    const int sourceA = static_cast<int>((descriptor >> 16) & 3u);
    const int operandA = static_cast<int>((descriptor >> 18) & 0x3Fu);
    const int scale = static_cast<int>(descriptor >> 24);
    int operation = static_cast<int>((descriptor >> 8) & 0x7Fu);
    int sourceT = 0;
    int operandT = 1;
    // Bit 15 marks a three-argument form, where the operation bits instead hold the third source,
    // its operand and the kind. The operand is mapped to an odd number so it picks alpha: 0
    // becomes 1, alpha, and 1 becomes 3, one minus alpha.
    if (descriptor & 0x8000u)
    {
        const int kind = static_cast<int>((descriptor >> 13) & 3u);
        sourceT = static_cast<int>((descriptor >> 8) & 3u);
        operandT = static_cast<int>((descriptor >> 11) & 3u) * 2 + 1;
        if (kind == 2)
            ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
        operation = kind == 1 ? 8 : kind == 3 ? 9 : 5;
    }
    else if (operation == 6 || operation == 7)
    {
        // A dot product in the colour combiner writes all four components, so an alpha combiner
        // with such an operation emits nothing and color.a keeps what was written before.
        if (part == 2)
            return;
        part = 0;
    }
    const auto arg = [&](int source, int operand, int argPart) {
        std::ostringstream text;
        WriteCombinerArgument(text, unit, argPart, operand, source);
        return text.str();
    };
    const std::string a = arg(sourceA, operandA, part);
    const std::string b = arg(sourceB, operandB, part);
    // Lerp weighs by one alpha; multiply-add and multiply-subtract scale each component of the part.
    const std::string t = arg(sourceT, operandT, operation == 5 ? 2 : part);
    const char* v = PartType(part);

    out << "        color" << (part == 1 ? ".rgb" : part == 2 ? ".a" : "") << " = ";
    switch (operation)
    {
    case 0: out << a; break;
    case 1: out << a << " * " << b; break;
    // Sums and differences are parenthesised because the scale is appended afterwards and has to
    // multiply the whole expression.
    case 2: out << "(" << a << " + " << b << ")"; break;
    case 3: out << "(" << a << " + " << b << " - " << v << "(0.5)" << ")"; break;
    case 4: out << "(" << a << " - " << b << ")"; break;
    // Argument B comes first because mix returns its second value at weight 1: full weight gives
    // A, zero gives B.
    case 5: out << "mix(" << b << ", " << a << ", " << t << ")"; break;
    case 6:
        // Operation 6 keeps A's own alpha beside the dot product, while operation 7 spreads the
        // dot product over all four components. Subtracting 0.5 and multiplying by 4 undoes the
        // packing of signed vectors into the 0 to 1 range.
        out << "vec4" << "(vec3(4.0 * dot(" << arg(sourceA, operandA, 1) << " - vec3(0.5), " << arg(sourceB, operandB, 1)
            << " - vec3(0.5))), " << arg(sourceA, operandA, 2) << ")";
        break;
    case 7:
        out << "vec4" << "(4.0 * dot(" << arg(sourceA, operandA, 1) << " - vec3(0.5), " << arg(sourceB, operandB, 1)
            << " - vec3(0.5)))";
        break;
    case 8: out << "(" << a << " * " << t << " + " << b << ")"; break;
    case 9: out << "(" << a << " * " << t << " - " << b << ")"; break;
    default:
        ErrorStringMsg("Error: Unsupported combiner operation %d\n", operation);
        out << v << "(1.0)";
        break;
    }
    if (scale != 1)
        out << " * float(" << scale << ".0)";
    out << ";\n";
}

// Varyings are declared in the same forms as in the vertex text, and a mismatch would make the
// link fail. Each float declaration carries its own precision, since the fragment language has no
// default for float.
std::string GenerateFixedFunctionFragmentText(const FixedFunctionKeyGLES& key, int version)
{
    const bool es3 = version >= 300;
    const char* in = es3 ? "in " : "varying ";
    const char* outName = es3 ? "_glesFragColor" : "gl_FragColor";
    const bool alphaTest = key.alphaFunc != 0 && key.alphaFunc != kFuncAlways;
    const int units = key.unitCount;
    std::ostringstream s;
    if (es3)
        s << "#version " << version << " es\n";
    s << in << "lowp vec4 v_color;\n";
    if (alphaTest)
        s << "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
        s << in << "lowp vec4 _glesFogColorPreMul;\n" << in << "lowp vec4 _glesFogVar;\n";
    for (int i = 0; i < units; ++i)
    {
        if (IsCube(key, i))
            s << in << "highp vec3 v_texCoord" << i << ";\n" << "uniform samplerCube u_sampler" << i << ";\n";
        else
            s << in << (key.texGen[i] == 2 ? "highp vec4 v_texGenObjCoord" : "mediump vec2 v_texCoord") << i << ";\n"
              << "uniform sampler2D u_sampler" << i << ";\n";
        s << "uniform lowp vec4 _glesTextureEnvColor" << i << ";\n";
    }
    if (es3)
        s << "out lowp vec4 _glesFragColor;\n";
    s << "\nvoid main()\n" << "{\n" << "    lowp vec4 color = v_color;\n";
    // The divided coordinate gets the name the other units use for their varying, so the lookup
    // below needs no special case.
    for (int i = 0; i < units; ++i)
        if (!IsCube(key, i) && key.texGen[i] == 2)
            s << "\thighp vec2 v_texCoord" << i << " = v_texGenObjCoord" << i << ".xy / v_texGenObjCoord" << i << ".w;\n";
    for (int i = 0; i < units; ++i)
    {
        // The braces give each unit its own texture and prev. Under OpenGL ES 3.0 the variable
        // texture also hides the lookup function of that name until the block closes.
        s << "    {\n        /* Combiner " << i << " */\n";
        s << "        lowp vec4 texture = " << (es3 ? "texture" : IsCube(key, i) ? "textureCube" : "texture2D")
          << "(u_sampler" << i << ", v_texCoord" << i << ");\n";
        // The previous colour is copied before anything is written, so an alpha combiner that
        // follows the rgb one still reads the preceding unit's result and not a half-updated
        // colour.
        s << "        lowp vec4 prev = " << (i == 0 ? "v_color" : "color") << ";\n";
        // Equal words need just one four-component expression; different ones are written
        // separately, rgb first and then alpha.
        if (key.colorCombiners[i] == key.alphaCombiners[i])
        {
            WriteCombinerExpression(s, i, key.colorCombiners[i], 0);
        }
        else
        {
            WriteCombinerExpression(s, i, key.colorCombiners[i], 1);
            WriteCombinerExpression(s, i, key.alphaCombiners[i], 2);
        }
        s << "    }\n";
    }
    if (key.fogMode > 0)
        s << "    " << outName << " = color * _glesFogVar + _glesFogColorPreMul;\n";
    else
        s << "    " << outName << " = color;\n";
    if (alphaTest)
    {
        if (key.alphaFunc == kFuncNever)
        {
            s << "        discard;\n";
        }
        else
        {
            const char* op = "";
            // The comparisons are inverted because the shader discards what fails the test. With
            // kFuncGreater and a reference of 0.5, an alpha of exactly 0.5 satisfies "<=" and is
            // dropped.
            switch (key.alphaFunc)
            {
            case kFuncLess: op = ">="; break;
            case kFuncEqual: op = "!="; break;
            case kFuncLEqual: op = ">"; break;
            case kFuncGreater: op = "<="; break;
            case kFuncNotEqual: op = "=="; break;
            case kFuncGEqual: op = "<"; break;
            default: break;
            }
            s << "    if (color.a " << op << "_glesAlphaTestReference)\n" << "        discard;\n";
        }
    }
    s << "}\n";
    return s.str();
}

// Needs a current context and device state, and shaders that are already compiled. If linking
// fails, the log is printed and m_Program becomes 0, which turns Apply and the destructor into
// no-ops.
GeneratedProgramGLES::GeneratedProgramGLES(GLuint vertexShader, GLuint fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    m_Program = GLES_CALL(glCreateProgram());
    const int limit = GetGLESCaps().vertexAttributeLimit;
    const GLESAttribute* table = GetGLESAttributeTable();
    // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
    // Entries outside the device's attribute range are skipped, as GL would reject them.
    for (int i = 0; i < kGLESAttributeCount; ++i)
        if (table[i].location >= 0 && table[i].location < limit)
            GLES_CALL(glBindAttribLocation(m_Program, static_cast<GLuint>(table[i].location), table[i].name));
    GLES_CALL(glAttachShader(m_Program, vertexShader));
    GLES_CALL(glAttachShader(m_Program, fragmentShader));
    GLES_CALL(glLinkProgram(m_Program));
    GLint linked = 0;
    GLES_CALL(glGetProgramiv(m_Program, GL_LINK_STATUS, &linked));
    if (!linked)
    {
        GlslGpuProgramGLES::PrintInfoLog(m_Program, 2, nullptr);
        GLES_CALL(glDeleteProgram(m_Program));
        m_Program = 0;
        return;
    }
    // glUniform1i acts on the current program, so this one must be in use before the samplers are
    // set. Going through the device state keeps its record in step with GL.
    GetCurrentGLESState()->UseProgram(static_cast<int>(m_Program));
    RegisterGLSLUniforms(m_Program, m_Parameters, nullptr, false);
    // Sampler values stay with the program, so assigning unit i to u_sampler i once is enough.
    // Samplers the program does not use report -1 and are skipped.
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "u_sampler" + std::to_string(i);
        const GLint location = GLES_CALL(glGetUniformLocation(m_Program, name.c_str()));
        if (location >= 0)
            GLES_CALL(glUniform1i(location, i));
    }
    // Uniform blocks (the transform block under OpenGL ES 3.0) are announced to the device.
    if (GfxDevice* device = GetRealGfxDevice())
        for (const GpuProgramParameters::ConstantBuffer& block : m_Parameters.GetConstantBuffers())
            device->SetConstantBufferInfo(block.nameID, block.size);
    AllocateUniformValueCache(m_Cache, m_Parameters, -1, -1);
}

GeneratedProgramGLES::~GeneratedProgramGLES()
{
    if (m_Program)
    {
        GLES_CALL(glDeleteProgram(m_Program));
        // GL may hand out the deleted name again. Resetting the record to unknown keeps a later
        // program with that number from being taken for the one already in use.
        if (GLESDeviceState* state = GetCurrentGLESState())
            if (state->program == static_cast<int>(m_Program))
                state->program = -1;
    }
}

// The program is made current first, because the uploads that follow go to the current program.
void GeneratedProgramGLES::Apply(const BuiltinShaderParamValues& builtins)
{
    if (!m_Program)
        return;
    GetCurrentGLESState()->UseProgram(static_cast<int>(m_Program));
    UploadGLSLParameterValues(m_Cache, m_Parameters, &builtins, nullptr);
}

// words holds two entries per unit, colour then alpha, so unit 2 reads words[4] and words[5]. Null
// words give every unit the default. The set is allocated with new, and the raw pointer is handed
// to the caller.
CombinerSetGLES* CreateCombinerSetGLES(int unitCount, const Prismel::TexEnv* const* environments,
                                       const uint32_t* words)
{
    // Three attribute locations beyond the units are counted in and the sum must stay below the
    // limit: with a limit of 8, four units are accepted and five return null.
    if (unitCount < 0 || unitCount + 3 >= GetGLESCaps().vertexAttributeLimit)
        return nullptr;
    CombinerSetGLES* set = new CombinerSetGLES;
    set->unitCount = unitCount;
    set->environments = environments;
    for (int i = 0; i < 8; ++i)
    {
        const bool given = words && i < unitCount;
        set->colorCombiners[i] = given ? words[2 * i] : Prismel::kCombinerTextureTimesPrevious;
        set->alphaCombiners[i] = given ? words[2 * i + 1] : Prismel::kCombinerTextureTimesPrevious;
    }
    return set;
}
