#pragma once
// The device's pipeline-state cache: one state per distinct combination of programs, vertex
// declaration, blend state, attachment formats, fog mode, sample count and depth writing. A
// key whose state fails is printed once and kept as null; a draw with a null state is skipped.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

class GpuProgramMetal;

struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram = nullptr;
    const GpuProgramMetal* fragmentProgram = nullptr;
    const void* vertexDeclaration = nullptr;
    const GfxBlendState* blend = nullptr;
    uint64_t colorFormats[4] = {};
    uint64_t depthFormat = 0;
    uint64_t stencilFormat = 0;
    int32_t fogMode = 0;
    int32_t sampleCount = 0;
    uint8_t depthWrite = 0;
    uint8_t stencilPresent = 0;
    bool operator<(const MetalPipelineKey& other) const;
};

// The key of a draw on the current render-pass target. The fog mode counts only for a
// caller-set vertex program (fixed-function keys carry their own fog); -1 counts as 0.
MetalPipelineKey MetalFillPipelineKey(const GpuProgramMetal* vertex, const GpuProgramMetal* fragment,
                                      const void* declaration, const GfxBlendState* blend, const GfxDepthState* depth,
                                      int fogMode, bool callerVertexProgram);

// The function of a program for a fog mode: the base below 1, else the fog variant (made on
// first use; the base when patching failed).
mtl::FunctionRef MetalGetProgramFunction(GpuProgramMetal* program, int fogMode);

class MetalPipelineCache
{
public:
    // Null when the state could not be made (printed once for the key).
    mtl::RenderPipelineStateRef Get(const MetalPipelineKey& key, int colorCount);
    size_t Size() const { return m_States.size(); }
    void Release() { m_States.clear(); }

private:
    std::map<MetalPipelineKey, mtl::RenderPipelineStateRef> m_States;
};

struct MetalDepthStencilKey
{
    const GfxDepthState* depth = nullptr;
    const GfxStencilState* stencil = nullptr;
    uint8_t invertProjection = 0;
    bool operator<(const MetalDepthStencilKey& other) const;
};

class MetalDepthStencilCache
{
public:
    mtl::DepthStencilStateRef Get(const MetalDepthStencilKey& key);
    size_t Size() const { return m_States.size(); }
    void Release() { m_States.clear(); }

private:
    std::map<MetalDepthStencilKey, mtl::DepthStencilStateRef> m_States;
};

// Sets the state when it differs from the last one set; false for a null state, and the
// draw is then skipped.
bool MetalSetPipelineState(mtl::RenderCommandEncoder& encoder, const mtl::RenderPipelineStateRef& state,
                           const mtl::RenderPipelineState*& lastSet);
