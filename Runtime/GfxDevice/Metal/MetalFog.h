#pragma once
// The device's fog: the built-in fog values of the fixed-function programs and the ring of
// 32-byte fog records that patched shader programs read (parameters at vertex buffer 6, the
// colour at fragment buffer 1). A record is written only when a value changed. Records are
// fenced by frame: when the ring wraps while the GPU may still read the records of its last
// lap, it moves to a new buffer instead of overwriting them.
#include <cstdint>

#include "platform/metal/Metal.h"

class BuiltinShaderParamValues;

struct MetalFogParams
{
    int mode = 0; // 0 none, 1 linear, 2 exponential, 3 exponential squared
    float color[4] = {0, 0, 0, 0};
    float start = 0;
    float end = 0;
    float density = 0;
};

// (density / sqrt(ln 2), density / ln 2, -1 / (end - start), end / (end - start)); the last
// two 0 unless linear with end and start apart.
void MetalComputeFogParams(const MetalFogParams& fog, float out[4]);

class MetalFogConstantBuffer
{
public:
    enum
    {
        kBufferSize = 32768,
        kRecordSize = 32,
    };
    // Sets the built-in fog colour and parameters and writes a record when they changed;
    // answers whether a record was written.
    bool Enable(const MetalFogParams& fog, BuiltinShaderParamValues& builtins, int frame, int completedFrame);
    void Bind(mtl::RenderCommandEncoder& encoder) const;
    void Release();

    uint64_t GetOffset() const { return m_Offset; }
    const mtl::BufferRef& GetBuffer() const { return m_Buffer; }

private:
    mtl::BufferRef m_Buffer;
    uint64_t m_Offset = 0;
    float m_Last[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_LastWriteFrame = -1;
};

// Engine values to the interface's.
uint32_t MetalPrimitiveType(int primitive);
uint32_t MetalBlendOperation(int operation);
uint32_t MetalBlendFactor(int factor);
uint32_t MetalCompareFunction(int function);
uint32_t MetalStencilOperation(int operation);
uint32_t MetalCullMode(int mode);
