/*
 * Fills the parsed shader model: channel binding tables, the parameters of sub-programs, and the
 * property list. Binding tables keep a source per shader input together with two bit masks, and
 * both Bind and Merge update all three. The order of calls matters for sub-programs, because
 * vector and matrix parameters go to the constant buffer added last, or to the sub-program itself
 * while it has none.
 */
#include "Runtime/Shaders/Prismel/ParserShader.h"

#include "Runtime/Core/Word.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/FormatString.h"

namespace Prismel
{
namespace
{
// Source masks are 32 bits wide; a channel name the mesh does not know (-1) sets no bit.
void SetSourceBit(uint32_t& mask, int sourceChannel)
{
    // The range is tested before the shift, since shifting a 32-bit value by a negative count or
    // by 32 and more is undefined.
    if (sourceChannel >= 0 && sourceChannel < 32)
        mask |= 1u << sourceChannel;
}
}

ParserChannelBindings::ParserChannelBindings()
{
    // Channel 0 is a real source, so an unbound input is marked -1 rather than 0; Merge relies on
    // that mark.
    for (int& s : source)
        s = -1;
}

bool ValidateChannelBinding(int sourceChannel, int target, ShaderErrors* errors)
{
    // Target 0 and targets 13-28 accept whatever source is given, even -1.
    if (target == 0 || (target >= 13 && target <= 28))
        return true;
    // These three channels each have one fixed input here, and the numbers do not simply match: 1
    // goes to 3, while 2 goes to 2.
    if ((sourceChannel == 0 && target == 1) || (sourceChannel == 1 && target == 3) ||
        (sourceChannel == 2 && target == 2))
        return true;
    if ((sourceChannel == 3 || sourceChannel == 4 || sourceChannel == 5) && target >= 4 && target <= 12)
        return true;
    // Without an error sink the pair is still refused, just not reported.
    if (errors)
        errors->AddShaderError(FormatString("Invalid channel binding (%d to %d)", sourceChannel, target), 0,
                               ShaderErrors::kError);
    return false;
}

bool ParserChannelBindings::Bind(int sourceChannel, int target, bool validate, ShaderErrors* errors)
{
    // A refused pair returns before the table or the masks are touched.
    if (validate && !ValidateChannelBinding(sourceChannel, target, errors))
        return false;
    // The language only produces targets 1-28; anything else is kept out of the table.
    if (target > 0 && target < kShaderInputCount)
    {
        source[target] = sourceChannel;
        targetMask |= 1u << target;
    }
    // This stands outside the target test, so a binding to target 0 still marks its channel as
    // used: Bind(2, 0, ...) adds 0x4 to sourceMask and leaves targetMask alone.
    SetSourceBit(sourceMask, sourceChannel);
    return true;
}

void ParserChannelBindings::Merge(const ParserChannelBindings& other)
{
    for (int t = 0; t < kShaderInputCount; ++t)
    {
        // Inputs the other table leaves unbound keep their present source; where both bind one,
        // the other table wins.
        if (other.source[t] == -1)
            continue;
        source[t] = other.source[t];
        if (t != 0)
            targetMask |= 1u << t;
        SetSourceBit(sourceMask, other.source[t]);
    }
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // Starting from an empty set makes a second call replace the keywords instead of adding to
    // them.
    keywords = 0;
    for (const std::string& name : names)
        EnableKeyword(keywords, ShaderKeywordMap::Create(name));
}

void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ParserConstantBuffer cb;
    cb.name = name;
    cb.size = size;
    // From here on, vector and matrix parameters land in this buffer until another one is added.
    constantBuffers.push_back(std::move(cb));
}

void ParserSubProgram::AddConstantBufferBinding(const std::string& name, int bindPoint)
{
    constantBufferBindings.push_back(ParserConstantBufferBinding{name, bindPoint});
}

void ParserSubProgram::AddVectorParam(int type, int index, int dim, const std::string& name)
{
    ParserVectorParam p{name, type, index, dim};
    // Parameters that belong to no buffer must therefore be added before the first
    // AddConstantBuffer; after it they would be filed under that buffer.
    if (constantBuffers.empty())
        vectorParams.push_back(std::move(p));
    else
        constantBuffers.back().vectorParams.push_back(std::move(p));
}

void ParserSubProgram::AddMatrixParam(int type, int index, const std::string& name, int rows)
{
    ParserMatrixParam p{name, type, index, rows};
    if (constantBuffers.empty())
        matrixParams.push_back(std::move(p));
    else
        constantBuffers.back().matrixParams.push_back(std::move(p));
}

void ParserSubProgram::AddTextureParam(int index, const std::string& name, int dim, int samplerIndex)
{
    // Textures stay with the sub-program even when a constant buffer is open. The struct holds the
    // sampler before the dimension, the reverse of the argument order.
    textureParams.push_back(ParserTextureParam{name, index, samplerIndex, dim});
}

ParserProperty::ParserProperty(const std::string& propName, const std::string& desc, int kind,
                               const std::vector<std::string>& attrs)
    : name(propName), description(desc), type(kind)
{
    for (const std::string& attr : attrs)
    {
        // Case is ignored, and the flags combine: an attribute list with both names gives flags 3
        // and leaves neither in attributes.
        if (CompareCaseInsensitive(attr, "HideInInspector") == 0)
            flags |= kPropFlagHideInInspector;
        else if (CompareCaseInsensitive(attr, "PerRendererData") == 0)
            flags |= kPropFlagPerRendererData;
        else
            attributes.push_back(attr);
    }
}

void AddColorProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float r, float g, float b, float a)
{
    ParserProperty p(name, desc, kPropColor, attrs);
    p.defaultValue[0] = r;
    p.defaultValue[1] = g;
    p.defaultValue[2] = b;
    p.defaultValue[3] = a;
    list.push_back(std::move(p));
}

void AddVectorProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                       const std::vector<std::string>& attrs, float x, float y, float z, float w)
{
    ParserProperty p(name, desc, kPropVector, attrs);
    p.defaultValue[0] = x;
    p.defaultValue[1] = y;
    p.defaultValue[2] = z;
    p.defaultValue[3] = w;
    list.push_back(std::move(p));
}

void AddFloatProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float value)
{
    ParserProperty p(name, desc, kPropFloat, attrs);
    p.defaultValue[0] = value;
    list.push_back(std::move(p));
}

void AddRangeProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                      const std::vector<std::string>& attrs, float value, float minimum, float maximum)
{
    ParserProperty p(name, desc, kPropRange, attrs);
    // The value shares the array with its limits, so 0.5 between 0 and 1 is stored as 0.5, 0, 1,
    // and the fourth slot stays 0.
    p.defaultValue[0] = value;
    p.defaultValue[1] = minimum;
    p.defaultValue[2] = maximum;
    list.push_back(std::move(p));
}

void AddTextureProperty(ParserPropertyList& list, const std::string& name, const std::string& desc,
                        const std::vector<std::string>& attrs, const ParserTextureDefault& texture)
{
    ParserProperty p(name, desc, kPropTexture, attrs);
    p.defaultTexture = texture;
    list.push_back(std::move(p));
}
}
