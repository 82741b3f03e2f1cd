#include "Runtime/GfxDevice/Metal/MetalFog.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/HalfFloat.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"

void MetalComputeFogParams(const MetalFogParams& fog, float out[4])
{
    float s = 0;
    if (fog.mode == 1 && std::fabs(fog.end - fog.start) > 0.0001f)
        s = 1.0f / (fog.end - fog.start);
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = fog.mode == 1 ? -s : 0.0f;
    out[3] = fog.mode == 1 ? s * fog.end : 0.0f;
}

bool MetalFogConstantBuffer::Enable(const MetalFogParams& fog, BuiltinShaderParamValues& builtins, int frame,
                                    int completedFrame)
{
    float params[4];
    MetalComputeFogParams(fog, params);
    builtins.SetVectorParam(kShaderVecFFFogColor, fog.color);
    builtins.SetVectorParam(kShaderVecFFFogParams, params);
    float values[8];
    std::memcpy(values, params, 16);
    std::memcpy(values + 4, fog.color, 16);
    if (m_Buffer && std::memcmp(values, m_Last, sizeof(values)) == 0)
        return false;
    std::memcpy(m_Last, values, sizeof(values));

    m_Offset += kRecordSize;
    if (m_Offset + kRecordSize > kBufferSize)
        m_Offset = 0;
    // A new buffer at the start, and at a wrap while the GPU may still read the lap's records
    // (the GPU keeps its own reference to the old buffer).
    const bool wrapped = m_Offset == 0;
    if (!m_Buffer || (wrapped && m_LastWriteFrame > completedFrame))
    {
        mtl::Device* device = GetMetalSystemDevice();
        mtl::BufferRef fresh = device ? device->newBufferWithLength(kBufferSize, 0) : nullptr;
        if (fresh)
        {
            fresh->setLabel("FogConstantBuffer");
            m_Buffer = fresh;
        }
        if (!m_Buffer)
            return false;
    }
    m_LastWriteFrame = frame;
    uint8_t* record = static_cast<uint8_t*>(m_Buffer->contents()) + m_Offset;
    std::memcpy(record, params, 16);
    uint16_t halves[4];
    ConvertFloatsToHalves(fog.color, halves, 4);
    std::memcpy(record + 16, halves, 8);
    return true;
}

void MetalFogConstantBuffer::Bind(mtl::RenderCommandEncoder& encoder) const
{
    if (!m_Buffer)
        return;
    encoder.setVertexBuffer(m_Buffer, m_Offset, 6);
    encoder.setFragmentBuffer(m_Buffer, m_Offset + 16, 1);
}

void MetalFogConstantBuffer::Release()
{
    m_Buffer.reset();
    m_Offset = 0;
    for (float& v : m_Last)
        v = -1;
    m_LastWriteFrame = -1;
}

uint32_t MetalPrimitiveType(int primitive)
{
    static const uint32_t kTypes[6] = {3, 4, 3, 1, 2, 0};
    return primitive >= 0 && primitive < 6 ? kTypes[primitive] : 3;
}

uint32_t MetalBlendOperation(int operation) { return operation >= 0 && operation <= 4 ? static_cast<uint32_t>(operation) : 0; }

uint32_t MetalBlendFactor(int factor)
{
    static const uint32_t kFactors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return factor >= 0 && factor < 11 ? kFactors[factor] : 1;
}

uint32_t MetalCompareFunction(int function)
{
    static const uint32_t kFunctions[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return function >= 0 && function < 9 ? kFunctions[function] : 7;
}

uint32_t MetalStencilOperation(int operation)
{
    return operation >= 0 && operation <= 7 ? static_cast<uint32_t>(operation) : 0;
}

uint32_t MetalCullMode(int mode) { return mode >= 0 && mode <= 2 ? static_cast<uint32_t>(mode) : 0; }
