/*
 * Turns shader text into a runtime Shader: ParseShader parses it, then ResolveFallbackAndUsePass
 * fills the property defaults, builds sub-shaders, passes, programs and sub-programs from the
 * parsed tree, and appends the fallback's sub-shaders. Literal values and property references
 * travel side by side in ParserFloat and ParserVector, where a name ID of -1 means a literal.
 * References to other shaders go through FindReference, which relies on the module-wide list of
 * names in progress to cut cycles. Variants and passes the current device cannot use are dropped
 * on the way, so the result depends on the device present at build time.
 */
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/Logging.h"

namespace Prismel
{
namespace
{
const int kNullDeviceKind = 4;

// Names of the shaders whose runtime shader is being built, innermost last.
std::vector<std::string> gShadersInProgress;

// Keeps a name on the list for the length of a scope, so every way out of the build takes it off
// again. Marks must end in the reverse order they began, since the destructor pops whatever is
// last; a copy would pop twice, hence no copying.
struct InProgressMark
{
    explicit InProgressMark(const std::string& name) { gShadersInProgress.push_back(name); }
    ~InProgressMark() { gShadersInProgress.pop_back(); }
    InProgressMark(const InProgressMark&) = delete;
    InProgressMark& operator=(const InProgressMark&) = delete;
};

// A reference to a shader still being built would follow a cycle: it yields nothing.
Shader* FindReference(const std::string& shaderName, ShaderErrors& errors, ShaderReferenceResolver* resolver)
{
    // Checked before the resolver is asked. If A falls back to B and B is built while A is in
    // progress, B's reference to A stops here with an error instead of recursing.
    if (IsShaderBeingBuilt(shaderName))
    {
        errors.AddShaderError("Shader '" + shaderName + "' is referenced while it is being built", -1);
        return nullptr;
    }
    if (!resolver)
        return nullptr;
    // The resolver may build another shader and change the module-wide name; putting it back keeps
    // later log messages naming the shader built here.
    const std::string savedName = gCurrentShaderName;
    Shader* found = resolver->FindReferencedShader(shaderName);
    gCurrentShaderName = savedName;
    return found;
}

ParserFloat ConvertFloat(const ParserFloat& parsed)
{
    // A literal keeps its value; a reference keeps only its name ID and its value becomes 0. So
    // (0.5, -1) stays as it is, while (0.5, 42) becomes (0, 42).
    return parsed.nameID == -1 ? ParserFloat(parsed.val, -1) : ParserFloat(0.0f, parsed.nameID);
}

ParserVector ConvertVectorValue(const ParserVector& parsed)
{
    ParserVector out;
    // A name for the whole vector wins over its components: they all become literal 0, so no
    // component still refers to a property of its own.
    if (parsed.vectorNameID != -1)
    {
        out.vectorNameID = parsed.vectorNameID;
        out.x = out.y = out.z = out.w = ParserFloat(0, -1);
        return out;
    }
    out.x = ConvertFloat(parsed.x);
    out.y = ConvertFloat(parsed.y);
    out.z = ConvertFloat(parsed.z);
    out.w = ConvertFloat(parsed.w);
    return out;
}

// USEPASS "Shader/PASS": the passes of the named shader's first sub-shader with that name.
bool ResolveUsePass(const std::string& reference, ShaderErrors& errors, ShaderReferenceResolver* resolver,
                    std::vector<Pass*>& out)
{
    // Split at the last slash, because shader names may hold slashes themselves:
    // "Custom/Lit/FORWARD" gives shader "Custom/Lit" and pass "FORWARD". A slash at position 0
    // would leave an empty shader name and is refused.
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1);
        return false;
    }
    if (slash > kMaxUsePassShaderName)
    {
        errors.AddShaderError("UsePass: shader name too long in '" + reference + "'", -1);
        return false;
    }
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    Shader* shader = FindReference(shaderName, errors, resolver);
    if (!shader || shader->subShaders.empty())
        return false;
    // The list may already hold passes, so success means that this call added at least one, not
    // that the list is non-empty.
    const size_t before = out.size();
    shader->subShaders[0]->CollectPassesByName(passName, out);
    return out.size() > before;
}
}

ParserVector ConvertVector(const ParserVector& parsed)
{
    return ConvertVectorValue(parsed);
}

// Adds each name ID once, in order of first use. Literals (-1) and IDs outside 0 to 0x3FFFFFFF are
// ignored, so callers can pass any nameID without testing it first.
void NotePropertyUse(std::vector<int>& used, int nameID)
{
    if (nameID < 0 || nameID > 0x3FFFFFFF)
        return;
    if (std::find(used.begin(), used.end(), nameID) == used.end())
        used.push_back(nameID);
}

// Follows the same precedence as ConvertVectorValue: with a whole-vector name only that name is
// noted, otherwise each component that refers to a property.
void NoteVectorPropertyUse(std::vector<int>& used, const ParserVector& value)
{
    if (value.vectorNameID != -1)
    {
        NotePropertyUse(used, value.vectorNameID);
        return;
    }
    for (const ParserFloat* f : {&value.x, &value.y, &value.z, &value.w})
        NotePropertyUse(used, f->nameID);
}

// Compares exact names against every level of the build, not just the innermost, so longer cycles
// such as A to B to C to A are found too.
bool IsShaderBeingBuilt(const std::string& shaderName)
{
    return std::find(gShadersInProgress.begin(), gShadersInProgress.end(), shaderName) != gShadersInProgress.end();
}

// Rounds up to a multiple of 16 bytes: 1 gives 16, 16 stays 16, 20 gives 32. Zero and negative
// sizes give 0.
int RoundConstantBufferSize(int size)
{
    return size <= 0 ? 0 : (size + 15) / 16 * 16;
}

void ChannelBindingsFromParsed(ShaderChannelBindings& out, const ParserChannelBindings& parsed)
{
    for (int i = 0; i < kShaderInputCount && i < kVertexCompTargetCount; ++i)
    {
        const int source = parsed.source[i];
        // Sources outside 0 to 254, including a negative "none", are stored as 255 so that they
        // fit the byte without wrapping to a valid source.
        out.channels[i] = source < 0 || source > 254 ? 255 : static_cast<uint8_t>(source);
    }
    out.targetMap = parsed.targetMask;
    out.sourceMap = parsed.sourceMask;
    // Directly wired means that each bound target is fed by the source whose default target it is.
    // Targets without a source do not count against it. The check reads the bindings back from
    // out, so it comes after they are filled in.
    bool direct = true;
    for (int target = 0; target < kVertexCompTargetCount; ++target)
    {
        const int source = out.GetSourceForTarget(target);
        if (source >= 0 && ShaderChannelBindings::DefaultTarget(source) != target)
            direct = false;
    }
    out.directlyWired = direct;
}

SubProgram* CreateSubProgramFromParsed(const ParserSubProgram& parsed, ShaderErrors& errors)
{
    SubProgram* sub = SubProgram::CreateFromText(parsed.programText, &errors);
    ShaderChannelBindings& channels = sub->GetChannels();
    // Bindings that came with the created program take precedence; the parsed ones are used only
    // when it has none.
    if (channels.targetMap == 0)
        ChannelBindingsFromParsed(channels, parsed.channels);
    // With no bindings from either place, the vertex channel is still bound, so the sub-program
    // does not end up with an empty target map.
    if (channels.targetMap == 0)
        channels.Bind(kShaderChannelVertex, 1);

    GpuProgramParameters& params = *sub->GetParameters(0);
    // A GLSL program's uniforms were registered by the device at their linked locations;
    // the text's register indices mean nothing to it.
    const bool deviceUniforms =
        sub->GetGpuProgram() && sub->GetGpuProgram()->GetProgramType() == kGpuProgramGLSLES;
    if (!deviceUniforms)
    {
        for (const ParserVectorParam& p : parsed.vectorParams)
            params.AddVectorParam(p.index, p.type, p.dim, p.name.c_str(), -1, nullptr);
        for (const ParserMatrixParam& p : parsed.matrixParams)
            params.AddMatrixParam(p.index, p.type, p.name.c_str(), p.rows, 4, -1, nullptr);
    }
    // Constant buffers are added for GLSL programs too, unlike the loose vectors and matrices
    // above.
    for (const ParserConstantBuffer& cb : parsed.constantBuffers)
    {
        int bindPoint = -1;
        for (const ParserConstantBufferBinding& binding : parsed.constantBufferBindings)
        {
            // The search does not stop at a match, so the last binding with this name wins. A
            // buffer without a binding keeps -1.
            if (binding.name == cb.name)
                bindPoint = binding.bindPoint;
        }
        const int size = RoundConstantBufferSize(cb.size);
        if (GfxDevice* device = CurrentGfxDevice())
            device->SetConstantBufferInfo(FastPropertyName(cb.name.c_str()).index, size);
        // The returned index ties the parameters below to this buffer; the loose parameters above
        // passed -1 instead.
        const int index = params.AddConstantBuffer(cb.name.c_str(), size, bindPoint);
        for (const ParserVectorParam& p : cb.vectorParams)
            params.AddVectorParam(p.index, p.type, p.dim, p.name.c_str(), index, nullptr);
        for (const ParserMatrixParam& p : cb.matrixParams)
            params.AddMatrixParam(p.index, p.type, p.name.c_str(), p.rows, 4, index, nullptr);
    }
    params.MakeReady();
    // The device gave a GLSL program's samplers their units as it linked them; the text's
    // units would bind a texture the compiler dropped onto a unit another sampler reads.
    if (!deviceUniforms)
        for (const ParserTextureParam& p : parsed.textureParams)
            params.AddTextureParam(p.index, p.samplerIndex, p.name.c_str(), p.dim, nullptr);
    // For a GLSL program the parsed textures were not added, so the two counts can differ and the
    // larger one is tested. With 6 registered, 9 in the text and a limit of 8, the program is
    // marked unsupported.
    const size_t textureCount = std::max(params.GetTextureParams().size(), parsed.textureParams.size());
    if (sub->GetGpuProgram() && static_cast<int>(textureCount) > GetDeviceCapabilities().maxTextureUnits)
        sub->GetGpuProgram()->SetNotSupported(true);
    for (const ParserBufferParam& p : parsed.bufferParams)
        params.AddBufferParam(p.index, p.name.c_str(), nullptr);
    return sub;
}

// Gathers the variants by keyword mask, then keeps one list for each mask: the supported variants
// if there are any, otherwise the unsupported ones. The caller receives a reference it must
// release.
Program* CreateProgramFromParsed(const ParserProgram& parsed, int kind, int gpuProgramID, ShaderErrors& errors)
{
    const int nativeIndex = ShaderKeywordMap::Create("SHADOWS_NATIVE");
    const bool nullDevice = GetDeviceCapabilities().rendererKind == kNullDeviceKind;
    // Maps a mask to its position in masks, good and other, which grow together and must stay the
    // same length. Masks keep the order in which the text first used them.
    std::map<KeywordMask, size_t> maskIndex;
    std::vector<KeywordMask> masks;
    std::vector<std::vector<SubProgram*>> good, other;
    for (const std::unique_ptr<ParserSubProgram>& sub : parsed.subPrograms)
    {
        auto it = maskIndex.find(sub->keywords);
        if (it == maskIndex.end())
        {
            it = maskIndex.emplace(sub->keywords, masks.size()).first;
            masks.push_back(sub->keywords);
            good.emplace_back();
            other.emplace_back();
        }
        // Variants that need native shadow maps are skipped where the device lacks them, except on
        // the null device, which keeps them.
        if (!nullDevice && !GetPassSupportCaps().nativeShadowMaps && IsKeywordEnabled(sub->keywords, nativeIndex))
            continue;
        // Tested on the text before anything is created. A mask whose variants are all skipped
        // keeps two empty lists and adds nothing to the program.
        if (!IsGpuProgramSupported(sub->programText.c_str()))
            continue;
        SubProgram* built = CreateSubProgramFromParsed(*sub, errors);
        (built->IsGpuProgramSupported() ? good : other)[it->second].push_back(built);
    }
    // Must use the same choice of list as the loop that adds, since the program is constructed
    // with this count. One mask with 2 good and 1 other, and a second with 0 good and 1 other,
    // give 3.
    size_t count = 0;
    for (size_t i = 0; i < masks.size(); ++i)
        count += good[i].empty() ? other[i].size() : good[i].size();
    Program* program = new Program(static_cast<int>(count), kind);
    program->SetGpuProgramID(gpuProgramID);
    for (size_t i = 0; i < masks.size(); ++i)
    {
        const bool useGood = !good[i].empty();
        for (SubProgram* sub : useGood ? good[i] : other[i])
            program->AddSubProgram(sub, masks[i]);
        // The list not taken is never offered.
        for (SubProgram* sub : useGood ? other[i] : good[i])
            delete sub;
    }
    return program;
}

Pass* CreatePassFromParsed(const ParserPass& parsed, ShaderErrors& errors, std::vector<int>* usedProperties)
{
    // Collected locally first, because the names go to two places: the sub-shader's shared list in
    // order of use, and the pass's own list sorted.
    std::vector<int> used;
    Pass* pass = new Pass(Pass::kNormal);
    PassStateBlock& state = pass->GetState();
    const ParserPassState& from = parsed.state;
    state.srcBlend = ConvertFloat(from.srcBlend);
    state.destBlend = ConvertFloat(from.destBlend);
    state.srcBlendAlpha = ConvertFloat(from.srcBlendAlpha);
    state.destBlendAlpha = ConvertFloat(from.destBlendAlpha);
    state.blendOp = ConvertFloat(from.blendOp);
    state.blendOpAlpha = ConvertFloat(from.blendOpAlpha);
    state.colorMask = ConvertFloat(from.colorMask);
    state.alphaTest = ConvertFloat(from.alphaTest);
    state.alphaToMask = ConvertFloat(from.alphaToMask);
    state.zWrite = ConvertFloat(from.zWrite);
    state.zTest = ConvertFloat(from.zTest);
    state.cull = ConvertFloat(from.cull);
    state.offsetUnits = ConvertFloat(from.offsetUnits);
    state.offsetFactor = ConvertFloat(from.offsetFactor);
    state.stencilReadMask = ConvertFloat(from.stencilReadMask);
    state.stencilWriteMask = ConvertFloat(from.stencilWriteMask);
    // Parsed groups are ordered pass, fail, depth-fail, comparison; the block keeps the
    // comparison first.
    for (int g = 0; g < 3; ++g)
    {
        state.stencil[g][0] = ConvertFloat(from.stencilOp[g][3]);
        for (int i = 0; i < 3; ++i)
            state.stencil[g][i + 1] = ConvertFloat(from.stencilOp[g][i]);
    }
    state.lighting = from.lighting;
    state.colorMaterial = from.colorMaterial;
    state.separateSpecular = from.separateSpecular;
    state.fogMode = from.fogMode;
    state.alphaTestRef = ConvertFloat(from.alphaTestRef);
    state.shininess = ConvertFloat(from.shininess);
    state.stencilRef = ConvertFloat(from.stencilRef);
    state.fogStart = ConvertFloat(from.fogStart);
    state.fogEnd = ConvertFloat(from.fogEnd);
    state.fogDensity = ConvertFloat(from.fogDensity);
    state.constantColor = ConvertVectorValue(from.color);
    state.diffuse = ConvertVectorValue(from.diffuse);
    state.ambient = ConvertVectorValue(from.ambient);
    state.specular = ConvertVectorValue(from.specular);
    state.emission = ConvertVectorValue(from.emission);
    state.fogColor = ConvertVectorValue(from.fogColor);
    // Names are noted from here on for material, fog, alpha reference and stencil reference values
    // and for texture stages. References in the blend, depth, cull, offset and mask states above
    // do not enter this list.
    NotePropertyUse(used, from.shininess.nameID);
    for (const ParserVector* v : {&from.color, &from.diffuse, &from.ambient, &from.specular, &from.emission})
        NoteVectorPropertyUse(used, *v);
    NotePropertyUse(used, from.alphaTestRef.nameID);
    NotePropertyUse(used, from.fogStart.nameID);
    NotePropertyUse(used, from.fogEnd.nameID);
    NotePropertyUse(used, from.fogDensity.nameID);
    NoteVectorPropertyUse(used, from.fogColor);
    NotePropertyUse(used, from.stencilRef.nameID);
    ChannelBindingsFromParsed(pass->channels, from.channels);
    state.CreateStateObjects(0, nullptr);
    pass->tags = parsed.tags;
    pass->name = parsed.name;
    Program* programs[kProgramSlotCount] = {};
    bool anyProgram = false, anyUsable = false;
    for (int kind = 0; kind < kProgramSlotCount; ++kind)
    {
        if (!parsed.programs[kind])
            continue;
        programs[kind] = CreateProgramFromParsed(*parsed.programs[kind], kind, from.gpuProgramID, errors);
        anyProgram = true;
        anyUsable |= programs[kind]->GetSubProgramCount() > 0;
    }
    // True only when program blocks exist and none holds a sub-program. A pass with no program
    // blocks at all gives false, so it is not taken for one written for other renderers.
    pass->onlyOtherRenderersPrograms = anyProgram && !anyUsable;
    for (int kind = 0; kind < kProgramSlotCount; ++kind)
    {
        if (!programs[kind])
            continue;
        // A stage written only for other renderers is left out when this renderer's programs are
        // in the pass's other blocks: one text of the OpenGL ES languages holds both stages, so
        // a fragment block that only Metal reads means nothing to them.
        if (anyUsable && programs[kind]->GetSubProgramCount() == 0)
        {
            programs[kind]->Release();
            continue;
        }
        // The reference from CreateProgramFromParsed is dropped right after the state takes the
        // program, leaving the state as its holder. When no block is usable, the empty programs
        // are attached as well.
        pass->extraSourceMask |= state.SetProgram(kind, programs[kind]);
        programs[kind]->Release();
    }
    pass->stages.resize(parsed.stages.size());
    for (size_t i = 0; i < parsed.stages.size(); ++i)
    {
        const ParserTextureStage& in = parsed.stages[i];
        TextureStage& out = pass->stages[i];
        out.textureName = in.textureNameID;
        out.matrixName = in.matrixNameID;
        NotePropertyUse(used, in.textureNameID);
        NotePropertyUse(used, in.matrixNameID);
        out.colorCombiner = in.colorCombiner;
        out.alphaCombiner = in.alphaCombiner;
        // Without a constant colour in the text, the stage keeps its own default and its flag
        // stays as constructed.
        if (in.hasConstantColor)
        {
            out.constantColor = ConvertVectorValue(in.constantColor);
            out.hasConstantColor = 1;
            NoteVectorPropertyUse(used, in.constantColor);
        }
    }
    // Done before the sort and the move below, so the shared list keeps the order of first use and
    // used still has its contents. Names already noted by earlier passes are not added twice.
    if (usedProperties != nullptr)
    {
        for (int nameID : used)
            NotePropertyUse(*usedProperties, nameID);
    }
    std::sort(used.begin(), used.end());
    pass->usedPropertyNames = std::move(used);
    return pass;
}

Pass* CreateGrabPassFromParsed(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(Pass::kGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // Without a texture name the pass keeps the default grabTextureName instead of the ID of an
    // empty name.
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName(parsed.textureName.c_str()).index;
    return pass;
}

namespace
{
// On Metal a sub-shader whose passes have Metal programs only in part draws with those: a pass
// whose programs were all written for other renderers is left out (named once in the log, as the
// shader loads) instead of making the whole sub-shader unsupported. A sub-shader with no Metal
// program at all keeps them and falls back as before.
void SkipPassesWithoutMetalPrograms(SubShader& sub)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return;
    // Counts only normal passes that have a usable vertex or fragment program. A pass without
    // programs does not make the sub-shader a Metal one, so it cannot cause others to be skipped.
    bool anyMetal = false;
    for (Pass* pass : sub.passes)
        anyMetal |= pass->GetKind() == Pass::kNormal && !pass->onlyOtherRenderersPrograms &&
                    (pass->GetState().programs[kProgramVertex] || pass->GetState().programs[kProgramFragment]);
    if (!anyMetal)
        return;
    std::vector<Pass*> kept;
    int drawnKept = 0;
    for (size_t i = 0; i < sub.passes.size(); ++i)
    {
        Pass* pass = sub.passes[i];
        if (pass->GetKind() == Pass::kNormal && pass->onlyOtherRenderersPrograms)
        {
            ConsolePrintf("WARNING: Shader '%s' - Pass '%s' has no Metal program: skipped.\n", gCurrentShaderName.c_str(),
                          pass->name.c_str());
            pass->Release();
            continue;
        }
        // passCount covers the first entries of the list, so only kept passes below it are
        // counted. With 5 passes and a passCount of 4, skipping index 1 leaves 4 passes and a
        // count of 3; skipping index 4 leaves the count at 4.
        drawnKept += static_cast<int>(i) < sub.passCount;
        kept.push_back(pass);
    }
    sub.passes = std::move(kept);
    sub.passCount = drawnKept;
}
} // namespace

SubShader* CreateSubShaderFromParsed(const ParserSubShader& parsed, ShaderErrors& errors,
                                     ShaderReferenceResolver* resolver)
{
    // Held by a unique_ptr so that the early return for a failed USEPASS also frees the
    // sub-shader.
    std::unique_ptr<SubShader> sub(new SubShader());
    sub->passes.reserve(parsed.passes.size());
    for (const std::unique_ptr<ParserBasePass>& base : parsed.passes)
    {
        switch (base->type)
        {
        case kPassNormal:
            sub->AddPass(CreatePassFromParsed(static_cast<const ParserPass&>(*base), errors, &sub->usedProperties));
            break;
        case kPassUse:
        {
            std::vector<Pass*> borrowed;
            // One unresolved USEPASS gives up the whole sub-shader, not just that pass; the caller
            // then leaves it out and goes on with the next.
            if (!ResolveUsePass(static_cast<const ParserUsePass&>(*base).name, errors, resolver, borrowed))
            {
                for (Pass* pass : borrowed)
                    pass->Release();
                return nullptr;
            }
            for (Pass* pass : borrowed)
                sub->AddPass(pass);
            break;
        }
        case kPassGrab:
            sub->AddPass(CreateGrabPassFromParsed(static_cast<const ParserGrabPass&>(*base)));
            break;
        default:
            break;
        }
    }
    // Needs the complete list, borrowed passes included, because whether a pass is skipped depends
    // on the others.
    SkipPassesWithoutMetalPrograms(*sub);
    sub->tags = parsed.tags;
    sub->lod = parsed.lod;
    return sub.release();
}

Shader* ResolveFallbackAndUsePass(const ParserShader& parsed, ShaderErrors& errors, ShaderReferenceResolver* resolver)
{
    // Called once, before any reference is looked up through the resolver.
    if (resolver)
        resolver->BeginBuild();
    std::unique_ptr<Shader> shader(new Shader());
    shader->name = parsed.name;
    // A shader naming itself as fallback gets a warning and an empty fallbackName, so the fallback
    // step below is skipped and the build goes on.
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
        errors.AddShaderError("can't fallback to the same shader name '" + parsed.fallbackName + "'", 0,
                              ShaderErrors::kWarning);
    else
        shader->fallbackName = parsed.fallbackName;
    shader->customEditorName = parsed.customEditorName;
    shader->dependencies = parsed.dependencies;

    PropertySheet* sheet = new PropertySheet();
    shader->defaultSheet = sheet;
    for (const ParserProperty& property : parsed.properties)
    {
        const int id = FastPropertyName(property.name.c_str()).index;
        const float* v = property.defaultValue;
        switch (property.type)
        {
        case kPropColor:
            sheet->MarkColorProperty(id);
            sheet->SetVector(id, v[0], v[1], v[2], v[3]);
            break;
        case kPropVector: sheet->SetVector(id, v[0], v[1], v[2], v[3]); break;
        case kPropFloat:
        // A range stores only its default value, v[0], just like a plain float.
        case kPropRange: sheet->SetFloat(id, v[0]); break;
        case kPropTexture:
        {
            TexEnv* env = sheet->GetOrCreateTexEnv(id);
            if (env)
            {
                env->declaredDimension = property.defaultTexture.dimension;
                env->texGen = property.defaultTexture.texGen;
                // Until a texture is set the environment stands in with the declared
                // default ("white", "bump", ...), never with what the unit held last.
                if (!property.defaultTexture.textureName.empty())
                    env->defaultTextureName = FastPropertyName(property.defaultTexture.textureName.c_str()).index;
            }
            break;
        }
        default: break;
        }
    }

    // References back to this shader (through its fallback or borrowed passes) are cut.
    InProgressMark mark(parsed.name);
    for (const std::unique_ptr<ParserSubShader>& parsedSub : parsed.subShaders)
    {
        // Sub-shaders that could not be built are left out and the rest keep their order in the
        // text.
        if (SubShader* sub = CreateSubShaderFromParsed(*parsedSub, errors, resolver))
            shader->subShaders.push_back(sub);
    }
    if (!shader->fallbackName.empty())
    {
        Shader* fallback = FindReference(shader->fallbackName, errors, resolver);
        if (!fallback)
            ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", gCurrentShaderName.c_str(),
                          shader->fallbackName.c_str());
        else
        {
            // Clones are appended after the shader's own sub-shaders, so the shader does not share
            // them with the fallback. With 2 of its own and 3 from the fallback, 5 go into the
            // support check.
            for (const SubShader* sub : fallback->subShaders)
                shader->subShaders.push_back(SubShader::Clone(*sub));
        }
    }
    for (const auto& dependency : shader->dependencies)
    {
        // The found shader is not stored; the lookup serves to have the resolver find it and to
        // log a missing one. A missing dependency does not stop the build.
        if (!FindReference(dependency.second, errors, resolver))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", gCurrentShaderName.c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
    }
    // Runs after the fallback's sub-shaders are in, so they are filtered too, and before the
    // channel and property steps, which then work only on what is left.
    shader->RemoveUnsupportedSubShaders(GetPassSupportCaps());
    shader->ResolveChannels();
    shader->CollectStateProperties();
    return shader.release();
}

Shader* ParseShader(const char* text, size_t length, int platform, ShaderErrors& errors,
                    ShaderReferenceResolver* resolver, ParserShader** outParsed)
{
    errors.Clear();
    ParserShader* parsed = ParseShaderText(text, length, platform, errors);
    // A caller that passes outParsed owns the parsed tree, even when the build fails below;
    // otherwise the unique_ptr frees it on return. The pointer is set before the null check, so it
    // is also written when parsing yields nothing.
    if (outParsed)
        *outParsed = parsed;
    std::unique_ptr<ParserShader> owned(outParsed ? nullptr : parsed);
    if (!parsed)
        return nullptr;
    // Only errors from parsing stop the build here. Those added while references are resolved stay
    // in errors but do not by themselves make the result null.
    if (errors.HasErrors())
        return nullptr;
    Shader* shader = ResolveFallbackAndUsePass(*parsed, errors, resolver);
    if (!shader->subShaders.empty())
    {
        shader->SelectSubShaders();
        return shader;
    }
    // A text that turned its fallback off gets no warning when nothing can run; the result is null
    // in both cases.
    if (!parsed->fallbackOff)
        errors.AddShaderError("No subshaders can run on this graphics card", -1, ShaderErrors::kWarning);
    delete shader;
    return nullptr;
}
}
