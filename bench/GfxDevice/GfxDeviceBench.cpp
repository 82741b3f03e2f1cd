// Dynamic batching of sprite vertices and gathering of program values, each against a
// memcpy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// Two routines are timed here, each paired with a memcpy loop that reports the same byte count, so
// the two throughput figures can be set side by side. A fixture struct builds inputs and sizes the
// output buffers in its constructor, outside the timed loop. Each timed pass then overwrites the
// same outputs from their start, so nothing grows between iterations. The memcpy twin builds the
// same fixture only to obtain identical sizes.
const uint32_t kSpriteMask = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;

struct SpriteBatch
{
    std::vector<float> source;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertexOut;
    std::vector<uint16_t> indexOut;
    Matrix4x4f matrix;
    uint32_t vertexCount;
    explicit SpriteBatch(uint32_t count) : vertexCount(count)
    {
        // Five floats a vertex leave room for a position and a texture coordinate. The mask also
        // names a colour, which is not in this array: the batching call receives it as one packed
        // value.
        source.resize(count * 5);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<float>(i % 17);
        // Each group of four vertices becomes two triangles sharing the diagonal b to b+2. For q =
        // 1 the indices are 4, 5, 6, 4, 6, 7. A count of 64 gives 16 quads and 96 indices. The
        // count should be a multiple of four, and at most 65536 for the 16-bit indices.
        for (uint32_t q = 0; q < count / 4; ++q)
        {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                      b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
            indices.insert(indices.end(), quad, quad + 6);
        }
        // The batching call writes through raw pointers, so both outputs must have their full size
        // beforehand. The stride comes from the same mask that is passed to the call.
        vertexOut.resize(count * VertexStrideForChannelMask(kSpriteMask));
        indexOut.resize(indices.size());
        matrix.SetTranslate(Vector3f(1, 2, 3));
    }
};

void BM_TransformAndAppendBatchVertices(benchmark::State& state)
{
    SpriteBatch batch(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
    {
        TransformAndAppendBatchVertices(batch.vertexOut.data(), batch.indexOut.data(), kSpriteMask, batch.matrix,
                                        batch.source.data(), batch.vertexCount, batch.indices.data(),
                                        static_cast<uint32_t>(batch.indices.size()), 0xFF8040FF, 100);
        // Makes the compiler treat the written buffers as observed, so the stores cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(batch.vertexOut.size() + batch.indexOut.size() * 2));
}
BENCHMARK(BM_TransformAndAppendBatchVertices)->Arg(64)->Arg(1024);

void BM_TransformAndAppendBatchVerticesMemcpy(benchmark::State& state)
{
    SpriteBatch batch(static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> vertexSource(batch.vertexOut.size(), 1);
    for (auto _ : state)
    {
        std::memcpy(batch.vertexOut.data(), vertexSource.data(), vertexSource.size());
        std::memcpy(batch.indexOut.data(), batch.indices.data(), batch.indices.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(batch.vertexOut.size() + batch.indexOut.size() * 2));
}
BENCHMARK(BM_TransformAndAppendBatchVerticesMemcpy)->Arg(64)->Arg(1024);

// A typical pass: eight vectors, two matrices (one built-in), three textures.
struct ProgramValues
{
    GpuProgramParameters params;
    Prismel::PropertySheet sheet;
    BuiltinShaderParamValues builtins;
    std::vector<uint8_t> buffer;
    ProgramValues()
    {
        const char* vectors[] = {"_Color", "_SpecColor", "_Shininess", "_MainTex_ST", "_BumpMap_ST", "_Cutoff",
                                 "glstate_lightmodel_ambient", "_WorldSpaceCameraPos"};
        // One counter runs through vectors and matrices: the vectors take locations 0 to 7 and the
        // matrices 8 and 9. Textures are numbered apart, by unit.
        int location = 0;
        for (const char* name : vectors)
        {
            params.AddVectorParam(location++, 1, 4, name, -1, nullptr);
            // The sheet is keyed by the index of the same name the parameter was added with, so
            // the lookup finds a value.
            sheet.SetVector(FastPropertyName(name).index, 1, 2, 3, 4);
        }
        params.AddMatrixParam(location++, 0, "movra_MatrixVP", 4, 4, -1, nullptr);
        params.AddMatrixParam(location++, 0, "_Custom", 4, 4, -1, nullptr);
        sheet.SetMatrix(FastPropertyName("_Custom").index, Matrix4x4f());
        const char* textures[] = {"_MainTex", "_BumpMap", "_Detail"};
        for (int unit = 0; unit < 3; ++unit)
        {
            params.AddTextureParam(unit, unit, textures[unit], kTexDim2D, nullptr);
            sheet.SetTexture(FastPropertyName(textures[unit]).index, 100 + unit, kTexDim2D);
        }
        // The size is read only after MakeReady, once all parameters are added. PrepareValues gets
        // a bare pointer to this buffer, so a parameter added later would need a new size.
        params.MakeReady();
        buffer.resize(static_cast<size_t>(params.GetValuesSize()));
    }
};

void BM_PrepareValues(benchmark::State& state)
{
    ProgramValues values;
    for (auto _ : state)
    {
        // Reset on each pass, so a flag raised in one iteration does not carry into the next.
        bool missing = false;
        benchmark::DoNotOptimize(
            values.params.PrepareValues(&values.sheet, values.builtins, values.buffer.data(), nullptr, &missing));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.buffer.size()));
}
BENCHMARK(BM_PrepareValues);

void BM_PrepareValuesMemcpy(benchmark::State& state)
{
    ProgramValues values;
    std::vector<uint8_t> source(values.buffer.size(), 3);
    for (auto _ : state)
    {
        std::memcpy(values.buffer.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.buffer.size()));
}
BENCHMARK(BM_PrepareValuesMemcpy);
}
