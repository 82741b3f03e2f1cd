/*
 * Writes a parsed shader as indented text, walking from its properties through sub-shaders and
 * passes down to each program variant, and ending with dependencies, fallback and custom editor.
 * Small helpers turn single values into strings, while DumpState and DumpSubProgram append whole
 * lines to the string that DumpParserShader returns. Constants appear as numbers and property
 * references as the property name in square brackets. Pass state is shown only where it differs
 * from the parser's default state.
 */
#include "Runtime/Shaders/Prismel/ParserShaderDump.h"

#include <cinttypes>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/Prismel/ParserShader.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/FormatString.h"

namespace Prismel
{
namespace
{
std::string NameOf(int nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name.GetName();
}

std::string Num(float v)
{
    // %g keeps six significant digits, so 0.1f prints as 0.1 and two floats that differ only
    // beyond that look the same.
    return FormatString("%g", static_cast<double>(v));
}

std::string Float(const ParserFloat& f)
{
    // Only a name ID of -1 means a constant; with a reference, val is unused and is not shown.
    return f.nameID != -1 ? "[" + NameOf(f.nameID) + "]" : Num(f.val);
}

std::string Vector(const ParserVector& v)
{
    // A reference for the whole vector overrides the four components, so they are left out.
    if (v.vectorNameID != -1)
        return "[" + NameOf(v.vectorNameID) + "]";
    return "(" + Float(v.x) + ", " + Float(v.y) + ", " + Float(v.z) + ", " + Float(v.w) + ")";
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string Tags(const ParserTagMap& tags)
{
    std::string out = "{";
    // Keys and values are both tag IDs turned back into text. The map is ordered by key ID, so the
    // tags need not come out alphabetically or in source order.
    for (const auto& entry : tags)
    {
        // The opening brace already counts as one character, so a longer string means an entry has
        // been written and a comma is due.
        if (out.size() > 1)
            out += ", ";
        out += Quoted(GetTagName(entry.first)) + "=" + Quoted(GetTagName(entry.second));
    }
    return out + "}";
}

std::string Bindings(const ParserChannelBindings& b)
{
    // Each pair brings its own leading space, so callers put their label directly in front.
    // Bindings 0 to 1 and 1 to 3 give " 0->1 1->3 (targets 0xa sources 0x3)".
    std::string out;
    for (int t = 0; t < kShaderInputCount; ++t)
        if (b.source[t] != -1)
            out += FormatString(" %d->%d", b.source[t], t);
    // The masks are printed as well because a channel bound to target 0 shows up only in the
    // source mask.
    return out + FormatString(" (targets 0x%x sources 0x%x)", b.targetMask, b.sourceMask);
}

std::string CombinerBytes(uint32_t word)
{
    // Bytes run from lowest to highest, the reverse of how the word is written in hex: 0x01050004
    // prints as 04 00 05 01.
    return FormatString("%02x %02x %02x %02x", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24);
}

const char* PropertyKind(int kind)
{
    // The order must follow the kProp values, which index this table.
    static const char* const kKinds[] = {"Color", "Vector", "Float", "Range", "Texture"};
    return kind >= 0 && kind <= 4 ? kKinds[kind] : "?";
}

void DumpState(std::string& out, const ParserPassState& s, const char* indent)
{
    // The baseline comes from the parser's own set-up functions instead of a copy kept here, so
    // the dump follows when a default changes.
    ParserStateRecord record;
    InitParserStateRecord(record);
    SetDefaultParserState(record);
    const ParserPassState& d = record.state;
    std::string fields;
    // The comparison is ParserFloat's own: two references to one property are equal whatever their
    // val, and a reference never equals a constant. Each field ends in "; ", which the trimming at
    // the end depends on.
    auto f = [&](const char* name, const ParserFloat& v, const ParserFloat& def) {
        if (!(v == def))
            fields += FormatString("%s %s; ", name, Float(v).c_str());
    };
    auto vec = [&](const char* name, const ParserVector& v, const ParserVector& def) {
        if (!(v == def))
            fields += FormatString("%s %s; ", name, Vector(v).c_str());
    };
    f("ztest", s.zTest, d.zTest);
    f("zwrite", s.zWrite, d.zWrite);
    f("alphatest", s.alphaTest, d.alphaTest);
    f("alpharef", s.alphaTestRef, d.alphaTestRef);
    f("shininess", s.shininess, d.shininess);
    f("cull", s.cull, d.cull);
    f("offsetfactor", s.offsetFactor, d.offsetFactor);
    f("offsetunits", s.offsetUnits, d.offsetUnits);
    if (s.lighting != d.lighting)
        fields += FormatString("lighting %d; ", s.lighting);
    f("alphatomask", s.alphaToMask, d.alphaToMask);
    f("srcblend", s.srcBlend, d.srcBlend);
    f("dstblend", s.destBlend, d.destBlend);
    f("srcblendalpha", s.srcBlendAlpha, d.srcBlendAlpha);
    f("dstblendalpha", s.destBlendAlpha, d.destBlendAlpha);
    f("blendop", s.blendOp, d.blendOp);
    f("blendopalpha", s.blendOpAlpha, d.blendOpAlpha);
    f("colormask", s.colorMask, d.colorMask);
    vec("color", s.color, d.color);
    vec("diffuse", s.diffuse, d.diffuse);
    vec("ambient", s.ambient, d.ambient);
    vec("specular", s.specular, d.specular);
    vec("emission", s.emission, d.emission);
    if (s.separateSpecular != d.separateSpecular)
        fields += FormatString("separatespecular %d; ", s.separateSpecular);
    static const char* const kGroups[] = {"stencil", "stencilfront", "stencilback"};
    for (int g = 0; g < 3; ++g)
    {
        // If one of the four values differs, the whole group is printed, since the values are told
        // apart only by their position.
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && s.stencilOp[g][i] == d.stencilOp[g][i];
        if (!same)
            fields += FormatString("%s %s %s %s %s; ", kGroups[g], Float(s.stencilOp[g][0]).c_str(),
                                   Float(s.stencilOp[g][1]).c_str(), Float(s.stencilOp[g][2]).c_str(),
                                   Float(s.stencilOp[g][3]).c_str());
    }
    f("readmask", s.stencilReadMask, d.stencilReadMask);
    f("writemask", s.stencilWriteMask, d.stencilWriteMask);
    f("stencilref", s.stencilRef, d.stencilRef);
    f("fogstart", s.fogStart, d.fogStart);
    f("fogend", s.fogEnd, d.fogEnd);
    f("fogdensity", s.fogDensity, d.fogDensity);
    vec("fogcolor", s.fogColor, d.fogColor);
    if (s.fogMode != d.fogMode)
        fields += FormatString("fogmode %d; ", s.fogMode);
    if (s.gpuProgramID != d.gpuProgramID)
        fields += FormatString("gpuprogramid %d; ", s.gpuProgramID);
    if (s.colorMaterial != d.colorMaterial)
        fields += FormatString("colormaterial %d; ", s.colorMaterial);
    // The bindings are tested against empty masks, not against the default state; testing both
    // masks keeps a pass whose only binding goes to target 0.
    if (s.channels.targetMask != 0 || s.channels.sourceMask != 0)
        fields += "bindchannels" + Bindings(s.channels) + "; ";
    // The empty case must be handled first, because taking 2 from a size of 0 would wrap around.
    // Otherwise the resize cuts off the last "; ".
    if (fields.empty())
        fields = "default";
    else
        fields.resize(fields.size() - 2);
    out += FormatString("%sstate: %s\n", indent, fields.c_str());
}

void DumpSubProgram(std::string& out, const ParserSubProgram& sp)
{
    const std::string& text = sp.programText;
    // When the text has no line break this is npos, and substr then yields the whole text. The
    // byte count printed beside it covers the full program, not just this line.
    const size_t firstLine = text.find_first_of("\r\n");
    std::string keywordNames;
    // Names follow bit order. The 1 is widened to 64 bits because shifting a plain int by 32 or
    // more is undefined; the keyword limit must stay within 64.
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (sp.keywords & (uint64_t(1) << i))
            keywordNames += " " + ShaderKeywordMap::GetName(i);
    out += FormatString("      subprogram %s (%zu bytes) keywords 0x%016" PRIx64 "%s\n",
                        Quoted(text.substr(0, firstLine)).c_str(), text.size(), sp.keywords, keywordNames.c_str());
    if (sp.channels.targetMask != 0 || sp.channels.sourceMask != 0)
        out += "        bind" + Bindings(sp.channels) + "\n";
    // Used both for the sub-program's own parameters and for those inside constant buffers; only
    // the indent tells the two apart in the output.
    auto vectors = [&](const std::vector<ParserVectorParam>& list, const char* indent) {
        for (const auto& p : list)
            out += FormatString("%svector %s type %d index %d dim %d\n", indent, p.name.c_str(), p.type, p.index, p.dim);
    };
    auto matrices = [&](const std::vector<ParserMatrixParam>& list, const char* indent) {
        for (const auto& p : list)
            out += FormatString("%smatrix %s type %d index %d rows %d\n", indent, p.name.c_str(), p.type, p.index,
                                p.rows);
    };
    vectors(sp.vectorParams, "        ");
    matrices(sp.matrixParams, "        ");
    for (const auto& p : sp.textureParams)
        out += FormatString("        texture %s unit %d sampler %d dim %d\n", p.name.c_str(), p.index, p.samplerIndex,
                            p.dim);
    for (const auto& p : sp.bufferParams)
        out += FormatString("        buffer %s index %d\n", p.name.c_str(), p.index);
    for (const auto& cb : sp.constantBuffers)
    {
        out += FormatString("        constbuffer %s size %d\n", Quoted(cb.name).c_str(), cb.size);
        vectors(cb.vectorParams, "          ");
        matrices(cb.matrixParams, "          ");
    }
    for (const auto& b : sp.constantBufferBindings)
        out += FormatString("        bindcb %s %d\n", Quoted(b.name).c_str(), b.bindPoint);
}
}

std::string DumpParserShader(const ParserShader& shader)
{
    // Indexed by program kind. Kinds start at 1, so the first entry is a filler and the loop over
    // the slots skips slot 0.
    static const char* const kProgramKinds[] = {"", "vp", "fp", "gp", "hp", "dp"};
    std::string out = "shader " + Quoted(shader.name) + "\n";
    for (const ParserProperty& p : shader.properties)
    {
        out += FormatString("property %s %s %s flags %u", p.name.c_str(), Quoted(p.description).c_str(),
                            PropertyKind(p.type), p.flags);
        // Other kinds print all four slots whatever they use: a range of 0.5 between 0 and 1 reads
        // (0.5, 0, 1, 0).
        if (p.type == kPropTexture)
        {
            const ParserTextureDefault& t = p.defaultTexture;
            out += FormatString(" default %s dim %d texgen %d", Quoted(t.textureName).c_str(), t.dimension, t.texGen);
            if (!t.matrixName.empty())
                out += " matrix " + t.matrixName;
        }
        else
            out += " default (" + Num(p.defaultValue[0]) + ", " + Num(p.defaultValue[1]) + ", " +
                   Num(p.defaultValue[2]) + ", " + Num(p.defaultValue[3]) + ")";
        // Attributes that became flags are not in this list; they show only in the flags number
        // above.
        for (const std::string& attr : p.attributes)
            out += " [" + attr + "]";
        out += "\n";
    }
    for (size_t i = 0; i < shader.subShaders.size(); ++i)
    {
        const ParserSubShader& sub = *shader.subShaders[i];
        out += FormatString("subshader %zu lod %d tags %s\n", i, sub.lod, Tags(sub.tags).c_str());
        for (size_t j = 0; j < sub.passes.size(); ++j)
        {
            const ParserBasePass& base = *sub.passes[j];
            // The type field decides the casts below. Use and grab passes leave the loop body
            // early, so the last cast may assume a ParserPass; a new pass kind needs its own
            // branch before it.
            if (base.type == kPassUse)
            {
                out += FormatString("  usepass %s\n", Quoted(static_cast<const ParserUsePass&>(base).name).c_str());
                continue;
            }
            if (base.type == kPassGrab)
            {
                const auto& grab = static_cast<const ParserGrabPass&>(base);
                out += FormatString("  grabpass name %s texture %s tags %s\n", Quoted(grab.name).c_str(),
                                    Quoted(grab.textureName).c_str(), Tags(grab.tags).c_str());
                continue;
            }
            const auto& pass = static_cast<const ParserPass&>(base);
            // The index counts every kind of pass: after a leading use pass, the first normal pass
            // is printed as pass 1.
            out += FormatString("  pass %zu name %s tags %s\n", j, Quoted(pass.name).c_str(), Tags(pass.tags).c_str());
            DumpState(out, pass.state, "    ");
            for (const ParserTextureStage& st : pass.stages)
            {
                // Wrapping the ID in a ParserFloat reuses the bracket notation; a stage with no
                // texture name (-1) prints 0 instead.
                out += FormatString("    stage %s color %s alpha %s", Float(ParserFloat(0, st.textureNameID)).c_str(),
                                    CombinerBytes(st.colorCombiner).c_str(), CombinerBytes(st.alphaCombiner).c_str());
                if (st.matrixNameID != -1)
                    out += " matrix [" + NameOf(st.matrixNameID) + "]";
                // The colour always holds some value, so the flag, not the value, says whether the
                // stage has one.
                if (st.hasConstantColor)
                    out += " constant " + Vector(st.constantColor);
                out += "\n";
            }
            for (int k = 1; k < kProgramSlotCount; ++k)
            {
                // An empty slot prints nothing, while a program without variants still gets its
                // line, with 0 subprograms.
                if (!pass.programs[k])
                    continue;
                out += FormatString("    program %s (%zu subprograms)\n", kProgramKinds[k],
                                    pass.programs[k]->subPrograms.size());
                for (const auto& sp : pass.programs[k]->subPrograms)
                    DumpSubProgram(out, *sp);
            }
        }
    }
    for (const auto& dep : shader.dependencies)
        out += "dependency " + Quoted(dep.first) + " = " + Quoted(dep.second) + "\n";
    // The fallback name and the off flag are tested separately, so a shader holding both prints
    // both lines.
    if (!shader.fallbackName.empty())
        out += "fallback " + Quoted(shader.fallbackName) + "\n";
    if (shader.fallbackOff)
        out += "fallback off\n";
    if (!shader.customEditorName.empty())
        out += "customeditor " + Quoted(shader.customEditorName) + "\n";
    return out;
}
}
