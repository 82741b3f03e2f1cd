/*
 * Turns parsed shader state into device state and decides which passes and sub-shaders take part.
 * Values given as property names are resolved against a property sheet, or the global one when
 * there is none, and the resulting state objects are kept per pass. Unsupported passes and
 * sub-shaders are removed first; then tags are read and an active sub-shader is selected, whose
 * passes are applied one at a time. Applying a pass sets fog, programs, material, fixed state and
 * texture combiners in turn. Hooks, the scene fog mode and the current grab textures are file-wide
 * state shared by all shaders.
 */
#include "Runtime/Shaders/Prismel/RuntimeShader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Word.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "base/Logging.h"

namespace Prismel
{
// Applies to shaders whose own maximum is -1. A change takes effect for a shader only when its
// SelectSubShaders runs again.
int gGlobalMaximumLOD = INT_MAX;
bool gPassStencilEnabled = true;

void SetPassStencilEnabled(bool enabled)
{
    gPassStencilEnabled = enabled;
}

bool IsPassStencilEnabled()
{
    return gPassStencilEnabled;
}

namespace
{
float ResolveFloat(const ParserFloat& value, const PropertySheet* sheet)
{
    if (value.nameID == -1)
        return value.val;
    PropertySource source;
    const PropertySheet& from = sheet ? *sheet : GetGlobalProperties();
    return *from.FindFloat(value.nameID, source);
}

// Truncated toward zero and clamped to [0, top].
int ResolveClamped(const ParserFloat& value, const PropertySheet* sheet, int top)
{
    const float v = ResolveFloat(value, sheet);
    // Written as a negated comparison so that NaN also gives 0; every comparison with NaN is
    // false.
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(top))
        return top;
    return static_cast<int>(v);
}

// The tag's value text, or empty when the tag is absent.
std::string TagValueText(const ParserTagMap& tags, const char* tagName)
{
    auto it = tags.find(GetTagID(tagName));
    return it == tags.end() ? std::string() : GetTagName(it->second);
}

bool SameBytes(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// Compares only what the device objects are made from. The stencil reference and the alpha test
// reference are not in the descriptors; they are passed along when the state is set, so they may
// differ without needing new objects.
bool SameDescriptors(const PassStateBlock::StateEntry& a, const PassStateBlock::StateEntry& b)
{
    return SameBytes(&a.blend, &b.blend, sizeof a.blend) && SameBytes(&a.depth, &b.depth, sizeof a.depth) &&
           SameBytes(&a.stencil, &b.stencil, sizeof a.stencil) && a.raster.cullMode == b.raster.cullMode &&
           a.raster.depthBias == b.raster.depthBias && a.raster.slopeScaledDepthBias == b.raster.slopeScaledDepthBias;
}

bool IsShadowPass(const Pass& pass)
{
    const int mode = FindPassLightMode(GetPassLightModeTag(pass));
    return mode == kPassShadowCaster || mode == kPassShadowCollector;
}

void ResolveVectorFromSheet(const ParserVector& value, const PropertySheet* sheet, float out[4])
{
    if (value.vectorNameID != -1)
    {
        PropertySource source;
        const PropertySheet& from = sheet ? *sheet : GetGlobalProperties();
        const float* found = from.FindVector(value.vectorNameID, source);
        for (int i = 0; i < 4; ++i)
            out[i] = found[i];
        return;
    }
    // Most state vectors are constants: no sheet to look in.
    if ((value.x.nameID & value.y.nameID & value.z.nameID & value.w.nameID) == -1)
    {
        out[0] = value.x.val;
        out[1] = value.y.val;
        out[2] = value.z.val;
        out[3] = value.w.val;
        return;
    }
    out[0] = ResolveFloat(value.x, sheet);
    out[1] = ResolveFloat(value.y, sheet);
    out[2] = ResolveFloat(value.z, sheet);
    out[3] = ResolveFloat(value.w, sheet);
}

// A pass resolves five vectors each time it is applied, nearly always constants: those are
// copied where they are needed, without a call.
[[gnu::always_inline]] inline void ResolveVector(const ParserVector& value, const PropertySheet* sheet, float out[4])
{
    if ((value.vectorNameID & value.x.nameID & value.y.nameID & value.z.nameID & value.w.nameID) == -1)
    {
        out[0] = value.x.val;
        out[1] = value.y.val;
        out[2] = value.z.val;
        out[3] = value.w.val;
        return;
    }
    ResolveVectorFromSheet(value, sheet, out);
}

// Toward zero; out-of-range values saturate and NaN gives 0.
int TruncateStateInt(float v)
{
    if (v != v)
        return 0;
    // 2147483520 is the largest float below 2^31. From there on the cast could leave the int
    // range, which is undefined, so the value saturates instead.
    if (v >= 2147483520.0f)
        return INT_MAX;
    if (v <= -2147483520.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

ErrorShaderHooks gErrorShaderHooks;
int gSceneFogMode = kFogDisabled;

// Grab textures of the current camera's render: the unnamed one and one per name.
GrabPassHooks gGrabPassHooks;
// Owned here between grabs and given back through the release hook, either by the next unnamed
// grab or by ReleaseGrabPassTextures.
void* gUnnamedGrabTexture = nullptr;
// Pairs of texture property name and texture. The texture can be null after a failed request, and
// the entry is then filled by a later grab.
std::vector<std::pair<int, void*>> gNamedGrabTextures;
// Pool formats and depth of grab textures.
const int kGrabFormatDefault = 7;
const int kGrabFormatDefaultHDR = 9;
const int kGrabDepthFormat = 2;

int GrabTextureNameID()
{
    static const int id = FastPropertyName("_GrabTexture").index;
    return id;
}

// Screen coordinates of the grab from eye space: B x projection, B mapping clip space to
// [0, 1] (y mirrored on devices whose textures start at the top).
Matrix4x4f GrabTextureMatrix(const Matrix4x4f& projection)
{
    const GfxDevice* device = CurrentGfxDevice();
    const bool openGLCoords =
        device ? device->UsesOpenGLTextureCoords() : GetDeviceCapabilities().usesOpenGLTextureCoords;
    // The condition covers both tests before the question mark. With 0.5 a clip y of 1 maps to 0.5
    // + 0.5 = 1; with -0.5 it maps to -0.5 + 0.5 = 0, which is the mirrored case.
    const float h = (device && device->GetInvertProjection()) || openGLCoords ? 0.5f : -0.5f;
    Matrix4x4f b;
    b.Get(0, 0) = 0.5f;
    b.Get(1, 1) = h;
    b.Get(2, 2) = 0.5f;
    b.Get(0, 3) = 0.5f;
    b.Get(1, 3) = 0.5f;
    b.Get(2, 3) = 0.5f;
    b.Multiply(projection);
    return b;
}

// An unnamed grab copies the screen every time it is applied, while a named one copies it once and
// later passes reuse the texture. Either way the texture is published as a global property, with a
// matrix for projecting it from eye space.
void ApplyGrabPass(const Pass& pass)
{
    // All five hooks must be set, because stopping halfway would leave a requested texture that
    // could not be filled, published or given back.
    const GrabPassHooks& hooks = gGrabPassHooks;
    if (!hooks.getCurrentCamera || !hooks.getTemporaryTexture || !hooks.releaseTemporaryTexture ||
        !hooks.grabPixels || !hooks.setGlobalTexture)
        return;
    GrabPassCamera camera;
    if (!hooks.getCurrentCamera(camera))
        return;
    const int format = camera.hdr ? kGrabFormatDefaultHDR : kGrabFormatDefault;
    void* texture = nullptr;
    bool grab = false;
    if (pass.grabTextureName == -1)
    {
        // The old texture goes back before the new one is requested, so at most one unnamed grab
        // texture is held.
        if (gUnnamedGrabTexture)
            hooks.releaseTemporaryTexture(gUnnamedGrabTexture);
        gUnnamedGrabTexture = texture =
            hooks.getTemporaryTexture(camera.width, camera.height, format, kGrabDepthFormat);
        grab = true;
    }
    else
    {
        auto entry = std::find_if(gNamedGrabTextures.begin(), gNamedGrabTextures.end(),
                                  [&](const std::pair<int, void*>& e) { return e.first == pass.grabTextureName; });
        if (entry != gNamedGrabTextures.end() && entry->second)
            texture = entry->second; // one grab per name and camera render
        else
        {
            texture = hooks.getTemporaryTexture(camera.width, camera.height, format, kGrabDepthFormat);
            // An entry whose earlier request failed takes this texture (and its contents), so
            // the list keeps one entry per name.
            if (entry != gNamedGrabTextures.end())
                entry->second = texture;
            else
                gNamedGrabTextures.emplace_back(pass.grabTextureName, texture);
            grab = true;
        }
    }
    // A failed request leaves the global property as it was. For a named grab the null entry stays
    // in the list, so the next pass with that name tries again.
    if (!texture)
        return;
    if (grab)
        hooks.grabPixels(texture, camera.grabRect);
    const int name = pass.grabTextureName == -1 ? GrabTextureNameID() : pass.grabTextureName;
    hooks.setGlobalTexture(texture, name);
    // Set on reused textures too, since the matrix follows the projection of the current camera.
    if (TexEnv* env = GetGlobalProperties().GetOrCreateTexEnv(name))
    {
        env->SetMatrix(GrabTextureMatrix(camera.projection));
        env->SetTexGen(kTexGenEyeLinear);
    }
}

// The first variant of each program of the error shader's first drawn pass; null slots
// where the error shader has no such program.
void SelectErrorShaderPrograms(SubProgram* out[kProgramSlotCount])
{
    // Cleared up front so that each early return below leaves a complete set of nulls, which the
    // caller can use as it is.
    for (int i = 0; i < kProgramSlotCount; ++i)
        out[i] = nullptr;
    Shader* errorShader = gErrorShaderHooks.getErrorShader ? gErrorShaderHooks.getErrorShader() : nullptr;
    if (!errorShader || errorShader->activeSubShader < 0 ||
        errorShader->activeSubShader >= static_cast<int>(errorShader->subShaders.size()))
        return;
    const SubShader* sub = errorShader->subShaders[errorShader->activeSubShader];
    // passCount can be smaller than the list, because shadow passes may have been moved behind the
    // drawn ones; a sub-shader with only those has nothing to take programs from.
    if (!sub || sub->passCount < 1 || sub->passes.empty())
        return;
    const PassStateBlock& state = sub->passes[0]->GetState();
    for (int i = 0; i < kProgramSlotCount; ++i)
    {
        const Program* program = state.programs[i];
        out[i] = program && program->GetSubProgramCount() > 0 ? program->GetSubProgram(0) : nullptr;
    }
}

// Inputs of the mesh channel bindings: TEXCOORD feeds every texture unit; TEXCOORD0 to
// TEXCOORD7 follow it.
enum
{
    kInputVertex = 1,
    kInputColor = 2,
    kInputNormal = 3,
    kInputTexCoordAll = 4,
    kInputTexCoord0 = 5,
};

bool BindsAnyInput(const ShaderChannelBindings& bindings)
{
    return bindings.targetMap != 0;
}

// Stage i's texture coordinates come from the first UV set unless its tex-gen mode makes
// them (sphere and cube modes read the normal, object-linear the position).
void BindStageChannels(ShaderChannelBindings& bindings, int stage, int texGen)
{
    // Stage 2 with plain coordinates binds input 5 + 2 = 7. Stages past the last input are
    // skipped, and a mode of -1 for a missing environment is handled as plain coordinates.
    switch (texGen)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal: bindings.Bind(kShaderChannelNormal, kInputNormal); break;
    case kTexGenObject: break;
    default:
        if (kInputTexCoord0 + stage < kVertexCompTargetCount)
            bindings.Bind(kShaderChannelTexCoord0, kInputTexCoord0 + stage);
        break;
    }
}

void PrintUnsupported(const std::string& detail)
{
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - %s\n", gCurrentShaderName.c_str(), detail.c_str());
}
}

PassSupportCaps& GetPassSupportCaps()
{
    static PassSupportCaps caps;
    return caps;
}

void InitPassSupportCaps()
{
    const DeviceCapabilities& device = GetDeviceCapabilities();
    // Filled as a local copy and assigned at the end, so values from an earlier device do not
    // survive a new call.
    PassSupportCaps caps;
    // Renderer kinds: 4 draws nothing, 8 OpenGL ES 2.0, 11 OpenGL ES 3.0, 16 Metal.
    switch (device.rendererKind)
    {
    case 8:
        caps.blendMinMax = QueryGLExtension("GL_EXT_blend_minmax");
        caps.nativeShadowMaps = QueryGLExtension("GL_EXT_shadow_samplers");
        break;
    case 11: break;
    // Metal draws passes without programs through its generated fixed-function source.
    case 16: break;
    default: break;
    }
    // The device that draws nothing keeps the defaults of the caps structure for these three.
    if (device.rendererKind != 4)
    {
        caps.renderTextures = device.hasRenderToTexture;
        caps.npotRenderTextures = device.hasRenderToTexture ? 1 : 0;
        caps.grabPasses = device.hasRenderToTexture;
    }
    GetPassSupportCaps() = caps;
}

// Returns the source channels the program reads, or 0 when nothing was stored. The slot takes its
// own reference and the caller keeps the one it had. An unsupported program is not stored but
// marks the block, which makes IsSupported fail later.
uint32_t PassStateBlock::SetProgram(int kind, Program* program)
{
    if (!program || kind < 0 || kind >= kProgramSlotCount)
        return 0;
    if (!program->IsSupported())
    {
        hasUnsupportedProgram = 1;
        return 0;
    }
    if (programs[kind])
        programs[kind]->Release();
    programs[kind] = program;
    program->Retain();
    return program->GetSourceChannels();
}

// A group that names a property is never the default, whatever value the property has now, because
// the value may change between draws.
bool IsDefaultStencilGroup(const ParserFloat group[4])
{
    for (int i = 0; i < 4; ++i)
    {
        if (group[i].nameID != -1)
            return false;
    }
    return group[0].val == 8 && group[1].val == 0 && group[2].val == 0 && group[3].val == 0;
}

// Turns the parsed values into plain descriptors for one sheet. It fills neither the key nor the
// device objects, so it can also be used just to compare or judge state without a device.
void PassStateBlock::ResolveDescriptors(const PropertySheet* sheet, StateEntry& out) const
{
    GfxBlendState& blend = out.blend;
    // Clamping keeps property values from a material within the range of the device's
    // enumerations: 12.7 becomes 10, and -3 becomes 0.
    blend.srcBlend = ResolveClamped(srcBlend, sheet, 10);
    blend.dstBlend = ResolveClamped(destBlend, sheet, 10);
    blend.srcBlendAlpha = ResolveClamped(srcBlendAlpha, sheet, 10);
    blend.dstBlendAlpha = ResolveClamped(destBlendAlpha, sheet, 10);
    blend.blendOp = ResolveClamped(blendOp, sheet, 20);
    blend.blendOpAlpha = ResolveClamped(blendOpAlpha, sheet, 20);
    blend.renderTargetWriteMask = ResolveClamped(colorMask, sheet, 15);
    blend.alphaTest = ResolveClamped(alphaTest, sheet, 8);
    blend.alphaToMask = ResolveFloat(alphaToMask, sheet) != 0.0f;
    out.depth.depthWrite = ResolveFloat(zWrite, sheet) != 0.0f;
    out.depth.depthFunc = ResolveClamped(zTest, sheet, 8);
    const int cullMode = ResolveClamped(cull, sheet, 2);
    out.raster.cullMode = cullMode;
    const float units = ResolveFloat(offsetUnits, sheet);
    out.raster.depthBias = units >= 2147483520.0f ? INT_MAX : units <= -2147483520.0f ? INT_MIN : static_cast<int>(units);
    out.raster.slopeScaledDepthBias = ResolveFloat(offsetFactor, sheet);

    GfxStencilState& st = out.stencil;
    st = GfxStencilState();
    // Only the low eight bits are kept: 255 stays 255, 256 gives 0 and -1 gives 255.
    st.readMask = static_cast<uint8_t>(static_cast<long long>(ResolveFloat(stencilReadMask, sheet)) & 0xFF);
    st.writeMask = static_cast<uint8_t>(static_cast<long long>(ResolveFloat(stencilWriteMask, sheet)) & 0xFF);
    const ParserFloat* front = stencil[1];
    const ParserFloat* back = stencil[2];
    // The general group replaces the side groups only when it says something. At cull mode 0 it
    // covers both sides; at 1 it replaces just the back group and at 2 just the front group, so
    // the other side keeps its own values.
    if (!IsDefaultStencilGroup(stencil[0]))
    {
        if (cullMode == 0)
            front = back = stencil[0];
        else if (cullMode == 1)
            back = stencil[0];
        else
            front = stencil[0];
    }
    // Stencil testing is switched on by either side. A side left at its defaults keeps the values
    // the fresh GfxStencilState gave it.
    if (!IsDefaultStencilGroup(front))
    {
        st.stencilEnable = 1;
        st.stencilFuncFront = ResolveClamped(front[0], sheet, 8);
        st.stencilPassOpFront = ResolveClamped(front[1], sheet, 7);
        st.stencilFailOpFront = ResolveClamped(front[2], sheet, 7);
        st.stencilZFailOpFront = ResolveClamped(front[3], sheet, 7);
    }
    if (!IsDefaultStencilGroup(back))
    {
        st.stencilEnable = 1;
        st.stencilFuncBack = ResolveClamped(back[0], sheet, 8);
        st.stencilPassOpBack = ResolveClamped(back[1], sheet, 7);
        st.stencilFailOpBack = ResolveClamped(back[2], sheet, 7);
        st.stencilZFailOpBack = ResolveClamped(back[3], sheet, 7);
    }
}

// Looks up existing state objects without creating any, and returns null when none match. The
// pointer leads into m_Entries and stays valid only until an entry is added or replaced.
const PassStateBlock::StateEntry* PassStateBlock::FindStateObjects(int key, const PropertySheet* sheet) const
{
    if (m_Entries.empty())
        return nullptr;
    // Without property references the state is the same for every sheet, so the first entry fits
    // any key and nothing needs resolving.
    if (stateProperties.empty() && !needsPerValue)
        return &m_Entries[0];
    StateEntry wanted;
    ResolveDescriptors(sheet, wanted);
    for (const StateEntry& entry : m_Entries)
    {
        // The key alone does not identify an entry. The resolved descriptors must agree as well,
        // so two value sets that share a key are still told apart.
        if (entry.key == key && SameDescriptors(entry, wanted))
            return &entry;
    }
    return nullptr;
}

// Finds or creates the state objects for the values the sheet has now. The first entry made is
// special: it is the fallback in Apply and the one IsSupported judges. Null is returned only when
// a new entry would be needed and there is no device.
const PassStateBlock::StateEntry* PassStateBlock::CreateStateObjects(int key, const PropertySheet* sheet)
{
    StateEntry entry;
    entry.key = key;
    ResolveDescriptors(sheet, entry);
    for (const StateEntry& existing : m_Entries)
    {
        if (existing.key == key && SameDescriptors(existing, entry))
            return &existing;
    }
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return nullptr;
    // The device caches equal descriptors, so a replaced entry loses nothing.
    entry.blendObject = device->CreateBlendState(entry.blend);
    entry.depthObject = device->CreateDepthState(entry.depth);
    entry.rasterObject = device->CreateRasterState(entry.raster);
    entry.stencilObject = device->CreateStencilState(entry.stencil);
    if (m_Entries.size() < kMaxStateEntries)
    {
        m_Entries.push_back(entry);
        return &m_Entries.back();
    }
    StateEntry& replaced = m_Entries[m_NextReplaced];
    replaced = entry;
    // The wrap goes to slot 1 instead of 0, so that cycling through a full list spares the
    // fallback entry. With four entries the order runs 1, 2, 3, 1.
    m_NextReplaced = m_NextReplaced + 1 < m_Entries.size() ? m_NextReplaced + 1 : 1;
    return &replaced;
}

// Gathers the property names the fixed state reads: into the block's own list, which is rebuilt,
// and into the shader's list, which only grows. Both hold each name once. It must run before
// drawing, because Apply relies on needsPerValue.
void PassStateBlock::CollectStateProperties(const PropertySheet* defaults, std::vector<int>& shaderNames)
{
    stateProperties.clear();
    needsPerValue = 0;
    std::vector<const ParserFloat*> visited = {&alphaTest,      &srcBlend,     &destBlend,       &srcBlendAlpha,
                                               &destBlendAlpha, &colorMask,    &alphaToMask,     &blendOp,
                                               &blendOpAlpha,   &zWrite,       &zTest,           &cull,
                                               &offsetUnits,    &offsetFactor, &stencilReadMask, &stencilWriteMask};
    for (auto& group : stencil)
    {
        for (const ParserFloat& value : group)
            visited.push_back(&value);
    }
    for (const ParserFloat* value : visited)
    {
        const int id = value->nameID;
        // Skips constants (-1) and IDs with either of the two top bits set. An ID such as 12
        // passes.
        if (id == -1 || (static_cast<uint32_t>(id) & 0xC0000000u) != 0)
            continue;
        if (std::find(stateProperties.begin(), stateProperties.end(), id) == stateProperties.end())
            stateProperties.push_back(id);
        // The shader's defaults know nothing of this name, so no state made ahead from them can be
        // relied on; Apply then resolves the state by value at each draw.
        if (!defaults || !defaults->FindFloat(id))
            needsPerValue = 1;
    }
    for (int id : stateProperties)
    {
        if (std::find(shaderNames.begin(), shaderNames.end(), id) == shaderNames.end())
            shaderNames.push_back(id);
    }
}

// Sends the whole state of a pass to the device and returns the vertex program's channel bindings,
// or null when no vertex program is selected. The asset is only handed to the error hook.
const ShaderChannelBindings* PassStateBlock::Apply(int key, const PropertySheet* sheet, void* asset)
{
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return nullptr;

    // A pass mode of -1 means that the pass takes the scene's mode. Anything outside the known
    // modes switches fog off. Fog goes first because SetShaders reads the device's fog mode to
    // choose parameter sets.
    const int mode = fogMode == -1 ? gSceneFogMode : fogMode;
    if (mode > kFogDisabled && mode <= kFogExp2)
    {
        GfxFogParams fog;
        fog.mode = mode;
        fog.start = ResolveFloat(fogStart, sheet);
        fog.end = ResolveFloat(fogEnd, sheet);
        fog.density = ResolveFloat(fogDensity, sheet);
        float color[4];
        ResolveVector(fogColor, sheet, color);
        fog.color = ColorRGBAf(color[0], color[1], color[2], color[3]);
        device->EnableFog(fog);
    }
    else
        device->DisableFog();

    SubProgram* selected[kProgramSlotCount] = {};
    for (int i = 0; i < kProgramSlotCount; ++i)
        selected[i] = programs[i] ? programs[i]->FindSubProgram(GlobalShaderKeywords) : nullptr;
    // A GLSL ES fragment program without a vertex program cannot be drawn, so the error shader's
    // programs replace the whole selection. The test uses the programs chosen for the current
    // keywords, not merely the filled slots.
    const SubProgram* fragment = selected[kProgramFragment];
    if (!selected[kProgramVertex] && fragment && fragment->GetGpuProgram() &&
        fragment->GetGpuProgram()->GetProgramType() == kGpuProgramGLSLES)
    {
        SelectErrorShaderPrograms(selected);
        if (gErrorShaderHooks.queueErrorFallback)
            gErrorShaderHooks.queueErrorFallback(asset);
    }
    static_assert(static_cast<int>(kProgramSlotCount) == static_cast<int>(kShaderKindCount),
                  "program slots are the device's shader kinds");
    GraphicsHelper::SetShaders(*device, selected, sheet);

    device->SetFixedFunctionLighting(lighting != 0, separateSpecular != 0, colorMaterial);
    // The material is also sent for an unlit pass that has a vertex program. Without either, the
    // five values are not resolved at all.
    if (lighting || selected[kProgramVertex])
    {
        float amb[4], diff[4], spec[4], emis[4];
        ResolveVector(ambient, sheet, amb);
        ResolveVector(diffuse, sheet, diff);
        ResolveVector(specular, sheet, spec);
        ResolveVector(emission, sheet, emis);
        device->SetMaterial(amb, diff, spec, emis, ResolveFloat(shininess, sheet));
    }
    float color[4];
    ResolveVector(constantColor, sheet, color);
    device->SetColor(color);

    const StateEntry* entry = nullptr;
    if (needsPerValue)
    {
        // The caller's key is replaced by a hash of the property values, so equal values share an
        // entry whichever sheet they come from. Two value sets with the same hash do no harm, as
        // the descriptors are compared too.
        key = static_cast<int>(HashPropertyFloats(stateProperties, sheet ? *sheet : GetGlobalProperties()));
        entry = CreateStateObjects(key, sheet);
    }
    else
        entry = FindStateObjects(key, sheet);
    // A miss here does not create objects during drawing as long as the block has any entry; the
    // first one is used. Objects are made only for a block that has none yet.
    if (!entry && !m_Entries.empty())
        entry = &m_Entries[0];
    if (!entry)
        entry = CreateStateObjects(key, sheet);
    if (entry)
    {
        // The two references are resolved at each draw, separately from the cached objects, so
        // animating them adds no entries.
        device->SetBlendState(entry->blendObject, ResolveFloat(alphaTestRef, sheet));
        device->SetDepthState(entry->depthObject);
        device->SetRasterState(entry->rasterObject);
        if (gPassStencilEnabled)
            device->SetStencilState(entry->stencilObject, TruncateStateInt(ResolveFloat(stencilRef, sheet)));
    }
    return selected[kProgramVertex] ? &selected[kProgramVertex]->GetChannels() : nullptr;
}

// Drops the block's references and empties the slots, so calling it again is harmless. A program
// shared with another holder lives on.
void PassStateBlock::ReleasePrograms()
{
    for (Program*& program : programs)
    {
        if (program)
            program->Release();
        program = nullptr;
    }
}

bool PassStateBlock::HasShadowVariants() const
{
    for (Program* program : programs)
    {
        if (program && program->HasShadowVariants())
            return true;
    }
    return false;
}

// Judges a whole block by its blend state and its programs. Only the first entry is examined, so
// blend factors that a material changes later are not tested again.
bool PassStateBlock::IsSupported(const PassSupportCaps& caps) const
{
    if (hasUnsupportedProgram)
        return false;
    // The blend of the first entry, made against the global sheet when the pass was built; a
    // block built without a device has none yet, and its values resolve as that entry's would.
    StateEntry resolved;
    if (m_Entries.empty())
        ResolveDescriptors(nullptr, resolved);
    const GfxBlendState& blend = m_Entries.empty() ? resolved.blend : m_Entries.front().blend;
    const int src = blend.srcBlend;
    const int dst = blend.dstBlend;
    const int srcA = blend.srcBlendAlpha;
    const int dstA = blend.dstBlendAlpha;
    const int op = blend.blendOp;
    const int opA = blend.blendOpAlpha;
    if ((src == 3 || src == 6 || dst == 2 || dst == 4) && !caps.blendColorFactors)
        return false;
    // Without separate alpha blending, a pass is accepted if its alpha factors and operation
    // simply repeat the colour ones.
    if (!caps.separateAlphaBlend && (srcA != src || dstA != dst || opA != op))
        return false;
    for (int o : {op, opA})
    {
        if ((o == 1 || o == 2) && !caps.blendSubtract)
            return false;
        if ((o == 3 || o == 4) && !caps.blendMinMax)
            return false;
    }
    if (op >= 5 && !caps.blendLogicOps)
        return false;
    return true;
}

// A pass may sit in several sub-shaders at once, because clones and borrowed passes share it. It
// must be given up through Release and not deleted directly.
void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

Pass::~Pass()
{
    DeleteTextureCombiners();
}

void Pass::DeleteTextureCombiners()
{
    if (!m_Combiners.object)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->DeleteTextureCombiners(m_Combiners);
    // Without a device the combiners went with it.
    m_Combiners = TextureCombinersHandle();
}

// Frees what belongs to the device but keeps the pass and its parsed values. Programs are released
// rather than destroyed, so one that is still held elsewhere stays.
void Pass::ReleaseDeviceResources()
{
    m_State.ReleasePrograms();
    DeleteTextureCombiners();
}

// Carries out the pass according to its kind. The return value tells the caller which mesh
// channels to bind; null means there is nothing to draw.
const ShaderChannelBindings* Pass::ApplyPass(Pass& pass, int key, const PropertySheet* sheet, void* asset)
{
    // Grab passes copy the screen for later passes and draw nothing themselves.
    if (pass.m_Kind == kGrab)
        ApplyGrabPass(pass);
    if (pass.m_Kind != kNormal)
        return nullptr;
    const ShaderChannelBindings* bindings = pass.m_State.Apply(key, sheet, asset);
    GfxDevice* device = CurrentGfxDevice();
    // A fragment program does its own texturing.
    if (device && pass.m_Combiners.object && !device->IsShaderActive(kShaderFragment))
        GraphicsHelper::SetTextureCombiners(*device, pass.m_Combiners, pass.stages.data(),
                                            static_cast<int>(pass.stages.size()), sheet);
    // The vertex program's own bindings win; the pass's channels serve fixed-function vertices.
    return bindings ? bindings : &pass.channels;
}

// Builds default bindings from the state when the shader text gave none: always the position, then
// the normal or colour only if lighting or the colour material reads them, then coordinates per
// texture stage.
void Pass::BuildChannelBindings(Pass& pass, const PropertySheet* sheet)
{
    ShaderChannelBindings& bindings = pass.channels;
    const PassStateBlock& state = pass.m_State;
    bindings.Bind(kShaderChannelVertex, kInputVertex);
    if (state.lighting)
        bindings.Bind(kShaderChannelNormal, kInputNormal);
    if (state.colorMaterial != 0)
        bindings.Bind(kShaderChannelColor, kInputColor);
    for (size_t i = 0; i < pass.stages.size(); ++i)
        BindStageChannels(bindings, static_cast<int>(i), FindTexEnvTexGenAnySheet(sheet, pass.stages[i].textureName));
    // With a fragment program but no vertex program, the texture parameters of that program take
    // the role of the stages. A vertex program brings its own bindings.
    if (state.programs[kProgramFragment] && !state.programs[kProgramVertex])
        state.programs[kProgramFragment]->AddTextureChannelBindings(bindings, sheet);
}

// Returns the mask of mesh channels the pass reads and completes pass.channels on the way. The
// programs must be set before, since they decide which of the three ways is taken.
uint32_t Pass::ResolveChannels(Pass& pass, const PropertySheet* sheet)
{
    ShaderChannelBindings& bindings = pass.channels;
    // An empty set means that the text bound nothing. Building binds at least the position, so
    // this branch is taken once per pass.
    if (!BindsAnyInput(bindings))
        BuildChannelBindings(pass, sheet);
    else if (pass.m_State.programs[kProgramVertex])
        bindings.Unbind(kInputTexCoordAll);
    else
    {
        // Bindings from the text: the source given for all units goes to each stage that reads
        // plain coordinates from an environment of the sheet itself.
        const int source = bindings.GetSourceForTarget(kInputTexCoordAll);
        if (source >= 0)
        {
            for (size_t i = 0; i < pass.stages.size(); ++i)
            {
                const TexEnv* env = sheet ? sheet->FindTexEnv(pass.stages[i].textureName) : nullptr;
                // Stages with a generated mode, or whose environment is not in this sheet, are
                // left out. For stage 1 the source goes to input 5 + 1 = 6.
                if (env && env->texGen == kTexGenDisabled && kInputTexCoord0 + i < kVertexCompTargetCount)
                    bindings.Bind(source, kInputTexCoord0 + static_cast<int>(i));
            }
            bindings.Unbind(kInputTexCoordAll);
        }
        // Bindings from the text need not mention the position, but every mesh is drawn with it.
        bindings.Bind(kShaderChannelVertex, kInputVertex);
    }
    return bindings.sourceMap | pass.extraSourceMask;
}

void SetErrorShaderHooks(const ErrorShaderHooks& hooks)
{
    gErrorShaderHooks = hooks;
}

ErrorShaderHooks GetErrorShaderHooks()
{
    return gErrorShaderHooks;
}

void SetSceneFogMode(int mode)
{
    gSceneFogMode = mode;
}

void SetGrabPassHooks(const GrabPassHooks& hooks)
{
    gGrabPassHooks = hooks;
}

GrabPassHooks GetGrabPassHooks()
{
    return gGrabPassHooks;
}

// Gives back the grab textures at the end of a camera's render. Until it runs, a named grab keeps
// returning the first copy, so skipping it would show the previous picture. Without a release hook
// the textures are only forgotten.
void ReleaseGrabPassTextures()
{
    if (gGrabPassHooks.releaseTemporaryTexture)
    {
        if (gUnnamedGrabTexture)
            gGrabPassHooks.releaseTemporaryTexture(gUnnamedGrabTexture);
        for (const std::pair<int, void*>& entry : gNamedGrabTextures)
        {
            if (entry.second)
                gGrabPassHooks.releaseTemporaryTexture(entry.second);
        }
    }
    ResetGrabPassTextures();
}

void ResetGrabPassTextures()
{
    gUnnamedGrabTexture = nullptr;
    gNamedGrabTextures.clear();
}

bool IsTexEnvDimensionSupported(int dimension)
{
    return dimension != kTexDim3D || GetDeviceCapabilities().volumeTextures;
}

// Tells whether the device can run the pass and, for a normal pass, also makes its texture
// combiners. A true result with a device therefore means that the pass is ready for ApplyPass.
bool Pass::TestSupportAndCreateCombiners(Pass& pass, const PassSupportCaps& caps, const PropertySheet* sheet)
{
    // An entry of this kind is only a reference; it cannot be drawn itself and counts as
    // unsupported.
    if (pass.m_Kind == kUse)
        return false;
    if (pass.m_Kind == kGrab)
        return caps.renderTextures && caps.npotRenderTextures >= 1 && caps.grabPasses;
    const PassStateBlock& state = pass.m_State;
    if (!caps.fixedFunctionPasses && (!state.programs[kProgramVertex] || !state.programs[kProgramFragment]))
    {
        PrintUnsupported("Pass '" + pass.name + "' has no shader programs (Fixed-Function not supported)");
        return false;
    }
    if (!state.IsSupported(caps))
    {
        PrintUnsupported("Pass '" + pass.name + "' shader state not supported");
        return false;
    }
    // A pass shared between sub-shaders is tested more than once. The combiners from the first
    // test are kept, because making new ones would lose the old handle.
    if (pass.m_Combiners.object)
        return true;
    const PropertySheet& from = sheet ? *sheet : GetGlobalProperties();
    // Refused before the device is asked: a device without volume textures (GLES 2) makes
    // combiners for a 3D stage anyway and would bind the volume to a 2D unit.
    for (const TextureStage& stage : pass.stages)
    {
        const TexEnv* environment = from.FindTexEnvOrGlobal(stage.textureName);
        if (environment != nullptr && !IsTexEnvDimensionSupported(environment->dimension))
        {
            PrintUnsupported("Invalid texture combiner");
            return false;
        }
    }
    GfxDevice* device = CurrentGfxDevice();
    // Without a device there is nothing to make combiners on; the pass is judged by the rest.
    if (!device)
        return true;
    // Tells the device whether a per-vertex colour reaches the combiners: from lighting, a vertex
    // program, bound colours or a colour material.
    const bool primaryColor = state.lighting || state.programs[kProgramVertex] ||
                              pass.channels.GetSourceForTarget(kInputColor) >= 0 || state.colorMaterial != 0;
    const int count = static_cast<int>(pass.stages.size());
    // Two words per stage, colour first and then alpha: stage 1 uses words 2 and 3.
    std::vector<uint32_t> words(2 * pass.stages.size());
    // The threadable devices take each unit's texture when the pass is applied; the others
    // keep (copies of) the environments the stages name now.
    std::vector<const TexEnv*> environments(pass.stages.size());
    for (size_t i = 0; i < pass.stages.size(); ++i)
    {
        words[2 * i] = pass.stages[i].colorCombiner;
        words[2 * i + 1] = pass.stages[i].alphaCombiner;
        environments[i] = from.FindTexEnvOrGlobal(pass.stages[i].textureName);
    }
    pass.m_Combiners = device->CreateTextureCombiners(count, device->IsThreadable() ? nullptr : environments.data(),
                                                      sheet, primaryColor, state.separateSpecular != 0, words.data(),
                                                      pass.stages.data());
    if (!pass.m_Combiners.object)
    {
        PrintUnsupported("Invalid texture combiner");
        return false;
    }
    return true;
}

std::string GetPassLightModeTag(const Pass& pass)
{
    return TagValueText(pass.tags, "LIGHTMODE");
}

// Reads the light mode and required options into lightModeAndOptions and returns the mode. A pass
// without the tag counts as a vertex-lit pass when lighting is on and otherwise as one that always
// draws.
int ParsePassTags(Pass& pass)
{
    int lightMode = pass.GetState().lighting ? kPassVertex : kPassAlways;
    auto it = pass.tags.find(GetTagID("LIGHTMODE"));
    if (it != pass.tags.end())
    {
        const std::string value = GetTagName(it->second);
        lightMode = FindPassLightMode(value);
        if (lightMode < 0)
        {
            // An unknown mode is reported but not fatal. Replacing the negative result also
            // matters for the shift below, which would otherwise fill the upper half with ones.
            ErrorString("Invalid lightMode: " + value);
            lightMode = kPassAlways;
        }
    }
    uint32_t options = 0;
    std::string required = TagValueText(pass.tags, "REQUIREOPTIONS");
    // Only ASCII letters are raised, which makes the option search independent of case and locale.
    for (char& c : required)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (required.find("SOFTVEGETATION") != std::string::npos)
        options |= 1;
    // The mode sits in the upper 16 bits and the options in the lower 16. A mode of 2 with the
    // option set gives 0x20001.
    pass.lightModeAndOptions = static_cast<uint32_t>(lightMode) << 16 | options;
    return lightMode;
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

// Makes a second sub-shader that shares the passes. Each one is retained, because both destructors
// release their lists. Light-mode flags and the queue are not copied; ParseSubShaderTags works
// them out for the copy.
SubShader* SubShader::Clone(const SubShader& source)
{
    SubShader* copy = new SubShader();
    copy->passes = source.passes;
    for (Pass* pass : copy->passes)
        pass->Retain();
    // Counts the whole list, including shadow passes that the source had moved behind its drawn
    // ones. RemoveUnsupportedPasses has to sort them out again for the copy.
    copy->passCount = static_cast<int>(source.passes.size());
    copy->tags = source.tags;
    copy->sourceChannels = source.sourceChannels;
    copy->lod = source.lod;
    copy->castsShadows = source.castsShadows;
    copy->shadowCasterPass = source.shadowCasterPass;
    copy->shadowCollectorPass = source.shadowCollectorPass;
    return copy;
}

// Takes over the caller's reference without adding one. Use it before unsupported passes are
// sorted out, as passCount covers the front of the list and the new pass goes to its end.
void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    ++passCount;
}

// Appends every pass of that name, not just the first. Each result carries a reference of its own,
// which the receiver must release or pass on to AddPass.
void SubShader::CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const
{
    for (Pass* pass : passes)
    {
        if (pass->name == passName)
        {
            pass->Retain();
            out.push_back(pass);
        }
    }
}

// Unlike AddPass, it adds a reference, so the caller keeps its own. The indices of all later
// passes move up by one.
void SubShader::InsertPassFirst(Pass* pass)
{
    pass->Retain();
    passes.insert(passes.begin(), pass);
    ++passCount;
}

void SubShader::ReleaseDeviceResources()
{
    for (Pass* pass : passes)
        pass->ReleaseDeviceResources();
}

// Recomputes the union of the channels of all passes, including the shadow passes kept behind the
// drawn ones, so a mesh prepared from this mask serves those too.
void SubShader::ResolveChannels(const PropertySheet* sheet)
{
    sourceChannels = 0;
    for (Pass* pass : passes)
        sourceChannels |= Pass::ResolveChannels(*pass, sheet);
}

// Returns the index of the first drawn pass with this light mode, or -1. The tag text is compared
// rather than the parsed mode, so it works before ParsePassTags, and passes that have no tag are
// never found.
int SubShader::FindPassWithLightMode(int lightMode) const
{
    const char* wanted = GetPassLightModeName(lightMode);
    if (!wanted)
        return -1;
    const int count = std::min(passCount, static_cast<int>(passes.size()));
    for (int i = 0; i < count; ++i)
    {
        auto it = passes[i]->tags.find(GetTagID("LIGHTMODE"));
        if (it != passes[i]->tags.end() && CompareCaseInsensitive(GetTagName(it->second), wanted) == 0)
            return i;
    }
    return -1;
}

bool RemoveUnsupportedPasses(SubShader& sub, const PropertySheet* sheet)
{
    return RemoveUnsupportedPasses(sub, sheet, GetPassSupportCaps());
}

// Returns whether the sub-shader may be kept. On false the list can be half processed, so the
// caller is expected to discard the sub-shader, as RemoveUnsupportedSubShaders does.
bool RemoveUnsupportedPasses(SubShader& sub, const PropertySheet* sheet, const PassSupportCaps& caps)
{
    if (sub.passes.empty())
        return true;
    bool removedWithWarning = false;
    int i = 0;
    // The index advances only past supported passes. Otherwise another pass moves into place i and
    // is tested next, while the shrinking passCount ends the loop.
    while (i < sub.passCount && i < static_cast<int>(sub.passes.size()))
    {
        Pass* pass = sub.passes[i];
        if (Pass::TestSupportAndCreateCombiners(*pass, caps, sheet))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(*pass))
        {
            // Kept for the shader-wide shadow pass search, but moved behind the drawn passes so
            // that drawing and the light-mode search never reach it.
            std::rotate(sub.passes.begin() + i, sub.passes.begin() + i + 1, sub.passes.end());
            --sub.passCount;
            continue;
        }
        // With fixed-function support, one unsupported pass rejects the sub-shader, except a
        // VertexLMRGBM pass, which is dropped silently. Without it, the pass is dropped with a
        // warning and the verdict comes after the loop.
        if (caps.fixedFunctionPasses)
        {
            if (CompareCaseInsensitive(GetPassLightModeTag(*pass), "VertexLMRGBM") != 0)
                return false;
        }
        else
        {
            ConsolePrintf("WARNING: Shader ");
            ConsolePrintf("Unsupported: '%s' - Pass '%s' removed.\n", gCurrentShaderName.c_str(), pass->name.c_str());
            removedWithWarning = true;
        }
        // Erased from the list before it is released, so the list never holds a pass that may
        // already be gone.
        sub.passes.erase(sub.passes.begin() + i);
        --sub.passCount;
        pass->Release();
    }
    if (!removedWithWarning)
        return true;
    if (sub.passes.empty())
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - All passes removed\n", gCurrentShaderName.c_str());
        return false;
    }
    // After a removal with a warning, the sub-shader survives only if nothing but shadow passes is
    // left. If another drawn pass remains, the set is incomplete and is rejected.
    if (std::all_of(sub.passes.begin(), sub.passes.end(), [](const Pass* p) { return IsShadowPass(*p); }))
    {
        sub.shadowPassesOnly = 1;
        return true;
    }
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - Has unsupported passes\n", gCurrentShaderName.c_str());
    return false;
}

// Derives the sub-shader's rendering-path flags, shadow pass indices and queue from the tags. It
// depends on the final order of passes, so it belongs after their removal, and it is run by
// SelectSubShaders.
void ParseSubShaderTags(SubShader& sub)
{
    sub.lightModeFlags = 0;
    sub.forwardAddShadows = 0;
    bool hasAlways = false;
    for (Pass* pass : sub.passes)
    {
        switch (ParsePassTags(*pass))
        {
        // Each flag bit matches a slot of pathSubShaders: bit 0 for Vertex, bit 1 for the VertexLM
        // modes, bit 2 for ForwardBase and bit 3 for the PrePass modes.
        case kPassVertex: sub.lightModeFlags |= 1; break;
        case kPassPrePassBase:
        case kPassPrePassFinal: sub.lightModeFlags |= 8; break;
        case kPassVertexLM:
        case kPassVertexLMRGBM: sub.lightModeFlags |= 2; break;
        case kPassAlways: hasAlways = true; break;
        case kPassForwardAdd:
            sub.hasForwardAddPass = 1;
            // Shadows are noted if a program has a shadow variant or the pass merely carries the
            // tag; the tag's value is not looked at.
            if (pass->GetState().HasShadowVariants() || pass->tags.count(GetTagID("SHADOWSUPPORT")))
                sub.forwardAddShadows = 1;
            break;
        case kPassForwardBase: sub.lightModeFlags |= 4; break;
        default: break;
        }
    }
    // Passes that always draw fit any path. If nothing more specific is present, the value 5 (bits
    // 0 and 2) offers the sub-shader to slots 0 and 2.
    if (sub.lightModeFlags == 0 && hasAlways)
        sub.lightModeFlags = 5;
    sub.shadowCasterPass = sub.FindPassWithLightMode(kPassShadowCaster);
    sub.shadowCollectorPass = sub.FindPassWithLightMode(kPassShadowCollector);
    auto noShadows = sub.tags.find(GetTagID("ForceNoShadowCasting"));
    if (noShadows != sub.tags.end() && noShadows->second == GetTagID("true"))
        sub.castsShadows = 0;
    // Here -1 stands for no queue of its own, in which case GetSubShaderQueue answers with the
    // shader's queue.
    sub.queue = -1;
    auto queue = sub.tags.find(GetTagID("QUEUE"));
    if (queue != sub.tags.end())
    {
        const std::string text = GetTagName(queue->second);
        if (!ParseQueueTag(text, sub.queue))
            ErrorString("Undefined Queue: '" + text + "'");
    }
}

Shader::Shader() = default;

Shader::~Shader()
{
    for (SubShader* sub : subShaders)
        delete sub;
    delete defaultSheet;
}

// Chooses the active sub-shader and one sub-shader per rendering path, then reads the queue and
// projector tags of the active one. Run it again whenever the list or a detail limit changes,
// because the results are indices into subShaders.
void Shader::SelectSubShaders()
{
    for (SubShader* sub : subShaders)
        ParseSubShaderTags(*sub);
    const int limit = m_MaximumLOD == -1 ? gGlobalMaximumLOD : m_MaximumLOD;
    int active = -1;
    for (int& slot : pathSubShaders)
        slot = -1;
    for (int i = 0; i < static_cast<int>(subShaders.size()); ++i)
    {
        const SubShader& sub = *subShaders[i];
        if (sub.lod > limit)
            continue;
        // List order is priority: the first sub-shader within the limit becomes active, and the
        // first with a path's flag takes that path.
        if (active < 0)
            active = i;
        for (int s = 0; s < 4; ++s)
        {
            if (pathSubShaders[s] == -1 && (sub.lightModeFlags & (1u << s)))
                pathSubShaders[s] = i;
        }
    }
    // A later path is dropped when an earlier one has a sub-shader higher up in the list. Slots 0,
    // -1, 1, -1 become 0, -1, -1, -1. Equal indices are kept, so a sub-shader with flags 5 serves
    // slots 0 and 2 together.
    for (int s = 2; s < 4; ++s)
    {
        if (pathSubShaders[s] == -1)
            continue;
        for (int t = 0; t < s; ++t)
        {
            if (pathSubShaders[t] != -1 && pathSubShaders[t] < pathSubShaders[s])
            {
                pathSubShaders[s] = -1;
                break;
            }
        }
    }
    // If every sub-shader exceeds the limit, index 0 is still used, so the shader draws something.
    // For an empty list the index points at nothing, hence the checks elsewhere.
    activeSubShader = active < 0 ? 0 : active;
    renderQueue = 2000;
    ignoreProjector = false;
    if (subShaders.empty())
        return;
    const ParserTagMap& tags = subShaders[activeSubShader]->tags;
    auto queue = tags.find(GetTagID("QUEUE"));
    if (queue != tags.end())
    {
        const std::string text = GetTagName(queue->second);
        if (!ParseQueueTag(text, renderQueue))
            ErrorString("Undefined Queue: '" + text + "'");
    }
    auto projector = tags.find(GetTagID("IGNOREPROJECTOR"));
    ignoreProjector = projector != tags.end() && projector->second == GetTagID("true");
}

void Shader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    SelectSubShaders();
}

// Returns the tag's value ID, not an index, and -1 when it is absent. With bit 0 of flags set,
// only the active sub-shader is asked; otherwise the first one that has the tag answers.
int Shader::FindSubShaderByTag(int tagNameID, int flags) const
{
    if (flags & 1)
    {
        if (activeSubShader < 0 || activeSubShader >= static_cast<int>(subShaders.size()))
            return -1;
        auto it = subShaders[activeSubShader]->tags.find(tagNameID);
        return it == subShaders[activeSubShader]->tags.end() ? -1 : it->second;
    }
    for (const SubShader* sub : subShaders)
    {
        auto it = sub->tags.find(tagNameID);
        if (it != sub->tags.end())
            return it->second;
    }
    return -1;
}

bool Pass::UsesProperty(int nameID) const
{
    // The search is binary, so usedPropertyNames has to be sorted before this is called; in an
    // unsorted list names would be missed.
    return std::binary_search(usedPropertyNames.begin(), usedPropertyNames.end(), nameID);
}

// Considers every sub-shader, including those above the detail limit, and returns the first match.
int Shader::FindSubShaderIndexWithTagValue(int tagNameID, int tagValueID) const
{
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        auto it = subShaders[i]->tags.find(tagNameID);
        if (it != subShaders[i]->tags.end() && it->second == tagValueID)
            return static_cast<int>(i);
    }
    return -1;
}

// The caller owns the new sheet. It is a copy of the defaults, so changing it leaves the shader
// and other materials alone.
PropertySheet* Shader::CreatePropertySheet() const
{
    return defaultSheet != nullptr ? new PropertySheet(*defaultSheet) : new PropertySheet();
}

int Shader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= static_cast<int>(subShaders.size()) || subShaders[index]->queue == -1)
        return renderQueue;
    return subShaders[index]->queue;
}

const std::string* Shader::FindDependency(const std::string& dependencyName) const
{
    for (const auto& dependency : dependencies)
    {
        if (dependency.first == dependencyName)
            return &dependency.second;
    }
    return nullptr;
}

void Shader::RemoveUnsupportedSubShaders(const PassSupportCaps& caps)
{
    // Runs from the back so that erasing an entry does not shift those still to be visited. The
    // selected indices are not updated here, so SelectSubShaders must follow.
    for (int i = static_cast<int>(subShaders.size()) - 1; i >= 0; --i)
    {
        if (!RemoveUnsupportedPasses(*subShaders[i], defaultSheet, caps))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + i);
        }
    }
}

// Needs the default sheet in place, as each block compares its names with it to decide whether its
// state has to be resolved at every draw.
void Shader::CollectStateProperties()
{
    stateProperties.clear();
    for (SubShader* sub : subShaders)
    {
        for (Pass* pass : sub->passes)
            pass->GetState().CollectStateProperties(defaultSheet, stateProperties);
    }
}

void Shader::ResolveChannels()
{
    for (SubShader* sub : subShaders)
        sub->ResolveChannels(defaultSheet);
}

// Makes the state objects for one sheet ahead of drawing, so that Apply can find them under the
// same key. Blocks resolved by value use a key of their own and gain nothing from it.
void Shader::CreateStateObjectsForKey(int key, const PropertySheet* sheet)
{
    for (SubShader* sub : subShaders)
    {
        for (Pass* pass : sub->passes)
        {
            if (pass->GetKind() == Pass::kNormal)
                pass->GetState().CreateStateObjects(key, sheet);
        }
    }
}

void Shader::ReleaseDeviceResources()
{
    for (SubShader* sub : subShaders)
        sub->ReleaseDeviceResources();
}

// Returns the first match over all sub-shaders, whether or not they are active. The pointer is
// borrowed: no reference is added.
Pass* FindPassWithLightMode(const Shader& shader, int lightMode)
{
    for (const SubShader* sub : shader.subShaders)
    {
        const int index = sub->FindPassWithLightMode(lightMode);
        if (index >= 0)
            return sub->passes[index];
    }
    return nullptr;
}
}

namespace GraphicsHelper
{
// Hands the chosen variants to the device. A threadable device gets finished value buffers instead
// of the sheet, so it need not look at the sheet later. Fog must already be set, as it selects the
// parameter set.
void SetShaders(GfxDevice& device, Prismel::SubProgram* const programs[kShaderKindCount],
                const Prismel::PropertySheet* sheet)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(programs, sheet);
        return;
    }
    // Main thread only: one value buffer per kind, reused draw after draw (the device
    // copies what it keeps).
    static std::vector<uint8_t> s_Values[kShaderKindCount];
    GpuProgram* gpuPrograms[kShaderKindCount] = {};
    const GpuProgramParameters* params[kShaderKindCount] = {};
    const uint8_t* values[kShaderKindCount] = {};
    const ShaderChannelBindings* bindings = nullptr;
    // Only the OpenGL ES kinds keep parameter sets per fog mode; an unknown mode (-1) is none.
    const int renderer = device.GetRenderer();
    const bool fogVariants = renderer == kGfxRendererClientWithoutDevice || renderer == kGfxRendererOpenGLES20 ||
                             renderer == kGfxRendererOpenGLES2xReserved || renderer == kGfxRendererOpenGLES30;
    const int fogIndex = fogVariants ? std::max(device.GetFogParams().mode, 0) : 0;
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    for (int i = 0; i < kShaderKindCount; ++i)
    {
        Prismel::SubProgram* sub = programs[i];
        if (!sub)
            continue;
        GpuProgramParameters* set = sub->GetParameters(fogIndex);
        // A set may be missing or not ready on first use. The device creates it, and the slot is
        // read again because the set may have been replaced.
        if (!set || set->GetState() != GpuProgramParameters::kStateReady)
        {
            // The clamped index, not the raw mode: an unknown mode (-1) must make the set that is bound.
            threadable.CreateShaderParameters(sub, fogIndex);
            set = sub->GetParameters(fogIndex);
        }
        gpuPrograms[i] = sub->GetGpuProgram();
        if (i == kShaderVertex)
            bindings = &sub->GetChannels();
        if (!set)
            continue;
        set->MakeReadyIfChanged();
        std::vector<uint8_t>& buffer = s_Values[i];
        // The buffer is at least 16 bytes long, so the pointer is valid even for a set without
        // values. Each kind has its own buffer, so filling a later one does not move the pointers
        // already collected.
        buffer.resize(static_cast<size_t>(std::max(set->GetValuesSize(), 0)) + 16);
        set->PrepareValues(sheet, device.GetBuiltinParamValues(), buffer.data(), nullptr, nullptr);
        params[i] = set;
        values[i] = buffer.data();
    }
    threadable.SetShadersThreadable(bindings, gpuPrograms, params, values);
}

// Gives each stage its texture binding and colour for this draw. Devices that are not threadable
// take the sheet itself along with the handle.
void SetTextureCombiners(GfxDevice& device, TextureCombinersHandle combiners, const Prismel::TextureStage* stages,
                         int stageCount, const Prismel::PropertySheet* sheet)
{
    if (!device.IsThreadable())
    {
        device.SetTextureCombiners(combiners, sheet);
        return;
    }
    // A negative count is treated as no stages, as it would otherwise become a huge vector size.
    const int count = std::max(stageCount, 0);
    std::vector<TextureUnitBinding> bindings(static_cast<size_t>(count));
    std::vector<std::array<float, 4>> colors(static_cast<size_t>(count));
    const Prismel::PropertySheet& from = sheet ? *sheet : Prismel::GetGlobalProperties();
    for (int i = 0; i < count; ++i)
    {
        const Prismel::TextureStage& stage = stages[i];
        from.FindTexEnvOrGlobal(stage.textureName)->PrepareData(i, stage.matrixName, sheet, bindings[i]);
        // Stage colours can name properties, so they are resolved against the sheet of this draw
        // and not stored with the combiners.
        Prismel::ResolveVector(stage.constantColor, sheet, colors[i].data());
    }
    // The cast below views the vector as rows of float[4]. That works only while an array of four
    // floats has no extra bytes, which this check enforces.
    static_assert(sizeof(std::array<float, 4>) == sizeof(float[4]), "colours are handed over as float[4]");
    static_cast<GfxThreadableDevice&>(device).SetTextureCombinersThreadable(
        combiners, bindings.data(), reinterpret_cast<const float(*)[4]>(colors.data()));
}
}
