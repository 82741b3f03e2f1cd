#pragma once
// How the source vertex channels of a mesh feed the inputs of a program, and the byte
// layout tables of the six source channels shared by every vertex buffer.
#include <cstdint>

enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6,
};

enum
{
    kVertexCompTargetCount = 29,
    kShaderChannelMaskVertex = 1 << kShaderChannelVertex,
    kShaderChannelMaskNormal = 1 << kShaderChannelNormal,
    kShaderChannelMaskColor = 1 << kShaderChannelColor,
    kShaderChannelMaskTexCoord0 = 1 << kShaderChannelTexCoord0,
    kShaderChannelMaskTexCoord1 = 1 << kShaderChannelTexCoord1,
    kShaderChannelMaskTangent = 1 << kShaderChannelTangent,
};

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
};

struct ShaderChannelBindings
{
    uint32_t targetMap = 0;
    uint32_t sourceMap = 0;
    uint8_t channels[kVertexCompTargetCount];
    bool directlyWired = true;

    ShaderChannelBindings();
    // Target 0 only marks the source as used.
    void Bind(int source, int target);
    void Unbind(int target);
    int GetSourceForTarget(int target) const { return channels[target] == 255 ? -1 : channels[target]; }
    static int DefaultTarget(int source);
};

// The source channel of a shader-language channel name (case-insensitive), or -1.
int GetShaderChannelFromName(const char* name);

int VertexChannelByteSize(int channel);
int VertexChannelDimension(int channel);
int VertexChannelFormat(int channel);
// Sum of the byte sizes of the channels in the mask.
int VertexStrideForChannelMask(uint32_t channelMask);
