// The constant set-up of 10,000 fixed-function draws on the Metal back end with a changing
// object matrix (a chunk from the ring, the per-object matrices, the built-in vectors of both
// programs, the binds, the copy forward), recording off, against a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"

namespace
{
// Measures the per-draw constant work as a fixed sequence on the ring: begin a layout, reserve
// both regions, allocate the chunk, write into it, bind both regions, finish. The setup installs a
// system device and a frame device globally, and these must stay in place while the programs write
// their built-in values. The second benchmark copies two blocks per draw into a plain wrapping
// buffer, giving a floor for the same amount of data.
const int kDraws = 10000;
// Frames of 100 draws, each completed before the next starts (the GPU keeps up).
const int kDrawsPerFrame = 100;

void BM_MetalFixedFunctionDrawConstants(benchmark::State& state)
{
    BuiltinShaderParams::Initialize();
    mtl::EnableRecordingDevice("");
    mtl::Recorder::Get().Stop(); // the device stays, nothing is recorded
    SetMetalSystemDevice(mtl::CreateSystemDefaultDevice());
    MetalFrameDevice frame;
    SetMetalFrameDevice(&frame);
    MetalConstantBufferRing& ring = frame.GetConstantRing();
    GpuProgramParameters vertexParams, fragmentParams;
    BuildFixedFunctionMetalUniformLayouts(vertexParams, fragmentParams);
    FixedFunctionStateKey key;
    ClearFixedFunctionStateKey(key);
    const mtl::LibraryRef library = CompileMetalLibrary(GenerateFixedFunctionMetalSource(key));
    GpuProgramMetal* vertex = GpuProgramMetal::CreateFromLibrary(1, library, "ffpMtlVProgMain");
    GpuProgramMetal* fragment = GpuProgramMetal::CreateFromLibrary(2, library, "ffpMtlFShaderMain");
    BuiltinShaderParamValues builtins;
    mtl::RenderCommandEncoder encoder(nullptr);
    // A reference into vertexParams, read only after the layouts have been built.
    const BuiltinObjectParamTable& objects = vertexParams.GetBuiltinParams();
    Matrix4x4f matrices[kBuiltinObjectMatrixParamCount];
    // Kept outside the timed loop so frame numbers go on rising from one iteration to the next.
    int frameNumber = 0;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            if (draw % kDrawsPerFrame == 0)
            {
                // At draw 0 this completes frame 0 and begins frame 1; at draw 100 it completes 1
                // and begins 2. Reporting the previous frame as complete first lets the ring reuse
                // its space.
                ring.SetCompletedFrame(frameNumber);
                ring.BeginFrame(++frameNumber);
            }
            matrices[0].SetTranslate(Vector3f(static_cast<float>(draw), 0, 0));
            ring.BeginLayout();
            // Both regions are reserved before the chunk is allocated, and the address is fetched
            // again for each draw because every draw gets its own chunk.
            ring.ReserveRegion(1, kMetalFFVertexBlockSize);
            ring.ReserveRegion(2, kMetalFFVertexBlockSize);
            ring.AllocateChunk();
            uint8_t* vertexRegion = ring.RegionAddress(1);
            // A negative location marks a matrix the vertex layout does not hold, so it is
            // skipped. The others are copied as sixteen floats, 64 bytes, at their offset in the
            // region.
            for (int m = 0; m < kBuiltinObjectMatrixParamCount; ++m)
                if (objects.entries[m].location >= 0)
                    std::memcpy(vertexRegion + objects.entries[m].location, matrices[m].GetPtr(), 64);
            vertex->WriteBuiltinParameterValues(vertexParams, builtins);
            fragment->WriteBuiltinParameterValues(fragmentParams, builtins);
            ring.Bind(1, encoder);
            ring.Bind(2, encoder);
            ring.FinishChunk();
        }
        benchmark::DoNotOptimize(ring.RegionAddress(1));
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    delete vertex;
    delete fragment;
    // The frame device is a local object, so the global pointer to it is cleared before it goes
    // out of scope.
    SetMetalFrameDevice(nullptr);
    SetMetalSystemDevice(nullptr);
    mtl::DisableRecordingDevice();
}
BENCHMARK(BM_MetalFixedFunctionDrawConstants)->Unit(benchmark::kMicrosecond);

void BM_MemcpyDrawConstants(benchmark::State& state)
{
    const size_t bytes = 2 * kMetalFFVertexBlockSize;
    std::vector<uint8_t> source(bytes, 1);
    std::vector<uint8_t> ring(524288);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            source[0] = static_cast<uint8_t>(draw);
            // The check uses the unpadded size, so a last block may fit even when its padding does
            // not. The offset can then pass the end, and the next draw wraps it to zero.
            if (offset + bytes > ring.size())
                offset = 0;
            std::memcpy(ring.data() + offset, source.data(), bytes);
            // Rounds the step up to a multiple of 64: a size of 100 would advance by 163 & ~63 =
            // 128.
            offset += (bytes + 63) & ~static_cast<size_t>(63);
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MemcpyDrawConstants)->Unit(benchmark::kMicrosecond);
} // namespace
