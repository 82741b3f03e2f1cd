/*
 * Records which source channel feeds each program input, and looks up channel sizes, dimensions
 * and formats in tables. Bind and Unbind keep targetMap in step with the channels array, where 255
 * means unbound, and maintain directlyWired, which turns false once a source goes to a target
 * other than its default. Lookups by channel check the range first, so a bad channel gives 0 or
 * -1.
 */
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include <cstring>
#include <strings.h>

namespace
{
// Indexed by source channel, like the tables below: colour, channel 2, goes to target 2 and takes
// 4 bytes.
const int kDefaultTargets[kShaderChannelCount] = {1, 3, 2, 5, 6, 7};
const int kByteSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
const int kDimensions[kShaderChannelCount] = {3, 3, 1, 2, 2, 4};
const int kFormats[kShaderChannelCount] = {kChannelFormatFloat, kChannelFormatFloat, kChannelFormatColor,
                                           kChannelFormatFloat, kChannelFormatFloat, kChannelFormatFloat};
const char* const kChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1",
                                                        "TANGENT"};

bool ValidChannel(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}
}

ShaderChannelBindings::ShaderChannelBindings()
{
    memset(channels, 255, sizeof(channels));
}

int ShaderChannelBindings::DefaultTarget(int source)
{
    return ValidChannel(source) ? kDefaultTargets[source] : -1;
}

void ShaderChannelBindings::Bind(int source, int target)
{
    if (!ValidChannel(source) || target < 0 || target >= kVertexCompTargetCount)
        return;
    if (target != 0)
    {
        channels[target] = static_cast<uint8_t>(source);
        targetMap |= 1u << target;
    }
    sourceMap |= 1u << source;
    // Once false it stays false here, since a later default binding can't undo an earlier odd one;
    // Unbind works it out afresh.
    if (directlyWired)
        directlyWired = target == kDefaultTargets[source];
}

void ShaderChannelBindings::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompTargetCount)
        return;
    targetMap &= ~(1u << target);
    channels[target] = 255;
    // Rechecks the remaining targets, because removing the one odd binding can make the wiring
    // default again.
    directlyWired = true;
    for (int t = 0; t < kVertexCompTargetCount; ++t)
    {
        if (channels[t] == 255)
            continue;
        if (kDefaultTargets[channels[t]] != t)
        {
            directlyWired = false;
            break;
        }
    }
}

int GetShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return kShaderChannelNone;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (strcasecmp(name, kChannelNames[i]) == 0)
            return i;
    }
    return kShaderChannelNone;
}

int VertexChannelByteSize(int channel)
{
    return ValidChannel(channel) ? kByteSizes[channel] : 0;
}

int VertexChannelDimension(int channel)
{
    return ValidChannel(channel) ? kDimensions[channel] : 0;
}

int VertexChannelFormat(int channel)
{
    return ValidChannel(channel) ? kFormats[channel] : 0;
}

int VertexStrideForChannelMask(uint32_t channelMask)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Mask 11 (position, normal, first coordinates) gives 12 + 12 + 8 = 32; bits past channel
        // 5 add nothing.
        if (channelMask & (1u << c))
            stride += kByteSizes[c];
    }
    return stride;
}
