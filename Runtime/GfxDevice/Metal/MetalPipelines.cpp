/*
 * Turns the state of a draw into Metal pipeline and depth-stencil states and keeps each result in
 * an ordered map, so that a repeated combination costs a lookup. For a draw, a key is filled from
 * the programs, the blend and depth states and the frame's current target; the cache finds or
 * builds the state for it, and the setter puts that state on the encoder. The target must
 * therefore be set before the key is filled. Failures are passed on as null states, which the
 * setter answers with false.
 */
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"

#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFog.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "base/Logging.h"

// A lexicographic order over every field of the key. A field added to the struct must join the
// tuple too, or two draws that differ only in it would share one state. Programs, declaration and
// blend state compare by address, so equal blend states at two addresses make two entries.
bool MetalPipelineKey::operator<(const MetalPipelineKey& o) const
{
    const auto tie = [](const MetalPipelineKey& k) {
        return std::make_tuple(k.vertexProgram, k.fragmentProgram, k.vertexDeclaration, k.blend, k.colorFormats[0],
                               k.colorFormats[1], k.colorFormats[2], k.colorFormats[3], k.depthFormat, k.stencilFormat,
                               k.fogMode, k.sampleCount, k.depthWrite, k.stencilPresent);
    };
    return tie(*this) < tie(o);
}

MetalPipelineKey MetalFillPipelineKey(const GpuProgramMetal* vertex, const GpuProgramMetal* fragment,
                                      const void* declaration, const GfxBlendState* blend, const GfxDepthState* depth,
                                      int fogMode, bool callerVertexProgram)
{
    MetalPipelineKey key;
    key.vertexProgram = vertex;
    key.fragmentProgram = fragment;
    key.vertexDeclaration = declaration;
    key.blend = blend;
    const MetalRenderPassTarget& target = GetMetalFrameState().target;
    // An empty or dummy slot keeps format 0, which the cache later reads as no attachment.
    for (int i = 0; i < target.colorCount && i < 4; ++i)
    {
        const MetalRenderSurface* surface = target.colors[i];
        if (surface && surface->texture && !(surface->flags & MetalRenderSurface::kFlagDummy))
            key.colorFormats[i] = surface->texture->pixelFormat();
    }
    if (const MetalRenderSurface* d = target.depth)
    {
        if (d->texture && !(d->flags & MetalRenderSurface::kFlagDummy))
            key.depthFormat = d->texture->pixelFormat();
        // Depth surfaces keep their stencil in the second texture, so each half gets its own test:
        // a target may have depth without stencil.
        if (d->secondTexture && !(d->flags & MetalRenderSurface::kFlagDummy))
        {
            key.stencilFormat = d->secondTexture->pixelFormat();
            key.stencilPresent = 1;
        }
    }
    // Fog mode 2 with a caller's vertex program stays 2; without one it becomes 0, so such draws
    // do not multiply the states by fog mode.
    key.fogMode = callerVertexProgram && fogMode > 0 ? fogMode : 0;
    // Only colour 0 is asked for the sample count. Without it the count is 0, which the cache
    // turns into 1.
    key.sampleCount = target.colors[0] ? target.colors[0]->samples : 0;
    key.depthWrite = depth ? depth->depthWrite : 0;
    return key;
}

mtl::FunctionRef MetalGetProgramFunction(GpuProgramMetal* program, int fogMode)
{
    if (program == nullptr)
        return nullptr;
    if (fogMode < 1)
        return program->GetFunction(0);
    return program->CreateFogFunction(fogMode);
}

// A miss builds the whole descriptor from the key. The colour count is not part of the key, so it
// must agree with the target the key was filled from: a later call with an equal key gets the
// state built for the first count.
mtl::RenderPipelineStateRef MetalPipelineCache::Get(const MetalPipelineKey& key, int colorCount)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;
    mtl::RenderPipelineDescriptor d;
    d.depthAttachmentPixelFormat = static_cast<uint32_t>(key.depthFormat);
    d.stencilAttachmentPixelFormat = static_cast<uint32_t>(key.stencilFormat);
    d.sampleCount = static_cast<uint64_t>(key.sampleCount > 0 ? key.sampleCount : 1);
    for (int i = 0; i < colorCount && i < 4; ++i)
    {
        mtl::RenderPipelineColorAttachment& a = d.colorAttachments[i];
        a.pixelFormat = static_cast<uint32_t>(key.colorFormats[i]);
        const GfxBlendState* b = key.blend;
        if (b == nullptr || a.pixelFormat == 0)
            continue;
        // A plain state with a partial write mask blends one/zero so that the mask applies.
        const bool plain = b->IsBlendingOff() && b->blendOp == kBlendOpAdd && b->blendOpAlpha == kBlendOpAdd &&
                           b->renderTargetWriteMask == 15;
        if (plain)
            continue;
        // With blending off and write mask 7 the state is not plain, so it comes here with its own
        // factors and the mask. A plain state has mask 15 and keeps the attachment's defaults.
        a.blendingEnabled = true;
        a.rgbBlendOperation = MetalBlendOperation(b->blendOp);
        a.alphaBlendOperation = MetalBlendOperation(b->blendOpAlpha);
        a.sourceRGBBlendFactor = MetalBlendFactor(b->srcBlend);
        a.destinationRGBBlendFactor = MetalBlendFactor(b->dstBlend);
        a.sourceAlphaBlendFactor = MetalBlendFactor(b->srcBlendAlpha);
        a.destinationAlphaBlendFactor = MetalBlendFactor(b->dstBlendAlpha);
        // The mask is passed on bit for bit, while operations and factors go through translation.
        a.writeMask = static_cast<uint32_t>(b->renderTargetWriteMask);
    }
    GpuProgramMetal* vertex = const_cast<GpuProgramMetal*>(key.vertexProgram);
    GpuProgramMetal* fragment = const_cast<GpuProgramMetal*>(key.fragmentProgram);
    // Both stages get the same fog mode, so the vertex and fragment variants match.
    d.vertexFunction = MetalGetProgramFunction(vertex, key.fogMode);
    d.fragmentFunction = MetalGetProgramFunction(fragment, key.fogMode);
    if (fragment && !fragment->GetLabel().empty())
        d.label = fragment->GetLabel();
    mtl::RenderPipelineStateRef state;
    // Without a device the state stays null and is stored like a failed one, until Release empties
    // the map.
    if (mtl::Device* device = GetMetalSystemDevice())
    {
        mtl::Error error;
        state = device->newRenderPipelineStateWithDescriptor(d, &error);
        if (!error.localizedDescription.empty() || !error.localizedFailureReason.empty())
            ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                          error.localizedFailureReason.c_str());
    }
    // A key that failed stays null: it is not tried (or printed) again.
    m_States[key] = state;
    return state;
}

// The projection flag is part of the order because the same depth and stencil pair gives a
// different state once its faces are swapped.
bool MetalDepthStencilKey::operator<(const MetalDepthStencilKey& o) const
{
    return std::make_tuple(depth, stencil, invertProjection) < std::make_tuple(o.depth, o.stencil, o.invertProjection);
}

mtl::DepthStencilStateRef MetalDepthStencilCache::Get(const MetalDepthStencilKey& key)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;
    mtl::DepthStencilDescriptor d;
    if (const GfxStencilState* s = key.stencil)
    {
        // Front and back share the read and write masks; only the function and the three
        // operations differ by face.
        const auto face = [s](int function, int fail, int zFail, int pass) {
            mtl::StencilDescriptor f;
            f.stencilCompareFunction = MetalCompareFunction(function);
            f.stencilFailureOperation = MetalStencilOperation(fail);
            f.depthFailureOperation = MetalStencilOperation(zFail);
            f.depthStencilPassOperation = MetalStencilOperation(pass);
            f.readMask = s->readMask;
            f.writeMask = s->writeMask;
            return f;
        };
        // A face whose function is 0 has no stencil descriptor.
        if (s->stencilFuncFront != 0)
        {
            d.hasFrontStencil = true;
            d.frontFaceStencil =
                face(s->stencilFuncFront, s->stencilFailOpFront, s->stencilZFailOpFront, s->stencilPassOpFront);
        }
        if (s->stencilFuncBack != 0)
        {
            d.hasBackStencil = true;
            d.backFaceStencil =
                face(s->stencilFuncBack, s->stencilFailOpBack, s->stencilZFailOpBack, s->stencilPassOpBack);
        }
    }
    // A flipped projection reverses the winding, so what Metal takes for front is the caller's
    // back. A stencil set for the front only ends up on the back only. The setting is read while
    // building; stored states keep their face order.
    if (key.invertProjection && !GetMetalStencilFacesAsGiven())
    {
        std::swap(d.hasFrontStencil, d.hasBackStencil);
        std::swap(d.frontFaceStencil, d.backFaceStencil);
    }
    if (key.depth)
    {
        d.depthCompareFunction = MetalCompareFunction(key.depth->depthFunc);
        d.depthWriteEnabled = key.depth->depthWrite != 0;
    }
    char label[32];
    // The number is the map's size before the insertion, so the first state is #0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", static_cast<int>(m_States.size()));
    d.label = label;
    mtl::DepthStencilStateRef state;
    if (mtl::Device* device = GetMetalSystemDevice())
        state = device->newDepthStencilStateWithDescriptor(d);
    m_States[key] = state;
    return state;
}

// The last state is compared by address and not kept alive by it. Whoever opens a new encoder must
// reset it to null, as a fresh Metal encoder has no pipeline state and an equal address would skip
// the call. A null state changes neither encoder nor pointer.
bool MetalSetPipelineState(mtl::RenderCommandEncoder& encoder, const mtl::RenderPipelineStateRef& state,
                           const mtl::RenderPipelineState*& lastSet)
{
    if (!state)
        return false;
    if (state.get() != lastSet)
    {
        encoder.setRenderPipelineState(state);
        lastSet = state.get();
    }
    return true;
}
