/*
 * Turns separately strided vertex channels into one tightly packed stream: positions go through
 * the matrix, directions through a scaled copy of its 3x3 block, and colors and uvs are copied.
 * The entry points reduce the sources to a bit mask of present channels, which picks a loop
 * instance built at compile time from a table, or else the scalar loop that tests the mask at run
 * time. Both loops come from one template, so its channel order and sizes must agree with the
 * stride calculation. Sprite vertices have their own loop, which shares the scalar point routine.
 * No state is kept between calls.
 */
#include "Runtime/Meshes/BatchTransforms.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Indexed by channel, the same number as the channel's bit in the mask. The sizes must match the
// steps the transform loop adds to its output pointer, or a buffer sized by BatchVertexStride
// would not fit what is written.
const size_t kBatchChannelBytes[kBatchSourceCount] = {12, 12, 4, 8, 8, 16};

struct BatchDirectionMatrix
{
    // Column-major: row r of column c is at r + 3 * c.
    float m[9];
};

// Dividing by one length removes a uniform scale but leaves an uneven one: axis scales of 2, 4 and
// 2 give columns of length 1, 2 and 1. A first column no longer than 1e-6 leaves the block
// unscaled, which avoids a division by zero.
BatchDirectionMatrix MakeBatchDirectionMatrix(const Matrix4x4f& matrix)
{
    BatchDirectionMatrix d;
    const float x = matrix.Get(0, 0), y = matrix.Get(1, 0), z = matrix.Get(2, 0);
    const float length = std::sqrt(x * x + y * y + z * z);
    const float scale = length > 1e-6f ? 1.0f / length : 1.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            d.m[r + 3 * c] = matrix.Get(r, c) * scale;
    return d;
}

inline void BatchPoint(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3);
    out[1] = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3);
    out[2] = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3);
}

inline void BatchDirection(const BatchDirectionMatrix& d, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = d.m[0] * x + d.m[3] * y + d.m[6] * z;
    out[1] = d.m[1] * x + d.m[4] * y + d.m[7] * z;
    out[2] = d.m[2] * x + d.m[5] * y + d.m[8] * z;
}

#if defined(__SSE2__)
// The matrix's columns in vector registers: r = c0 x + c1 y + c2 z (+ c3), lane by lane in the
// same order as the scalar routine, so both give the same bits.
struct BatchColumns
{
    __m128 c0, c1, c2, c3;
};

// Reads the matrix as four consecutive columns of four floats. The fourth lane of a transformed
// point comes from the bottom row and is not part of the result.
BatchColumns LoadPointColumns(const Matrix4x4f& m)
{
    return BatchColumns{_mm_loadu_ps(m.GetPtr()), _mm_loadu_ps(m.GetPtr() + 4), _mm_loadu_ps(m.GetPtr() + 8),
                        _mm_loadu_ps(m.GetPtr() + 12)};
}

BatchColumns LoadDirectionColumns(const BatchDirectionMatrix& d)
{
    return BatchColumns{_mm_setr_ps(d.m[0], d.m[1], d.m[2], 0.0f), _mm_setr_ps(d.m[3], d.m[4], d.m[5], 0.0f),
                        _mm_setr_ps(d.m[6], d.m[7], d.m[8], 0.0f), _mm_setzero_ps()};
}

// Copies the bytes because a strided channel need not be aligned for a float.
inline float BatchLoadFloat(const uint8_t* p)
{
    float f;
    memcpy(&f, p, 4);
    return f;
}

// Three lanes out; with `wide` all four, the fourth landing on bytes a later store of the
// same routine writes (one 16-byte store instead of a copy through memory, which would stall
// on the value just stored).
inline void BatchStore3(uint8_t* out, __m128 r, bool wide)
{
    if (wide)
    {
        _mm_storeu_ps(reinterpret_cast<float*>(out), r);
        return;
    }
    // Lanes 0 and 1 go out as eight bytes, then lane 2 is moved down and stored alone, so exactly
    // 12 bytes are written.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), r);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(r, r));
}

// Each coordinate read on its own and broadcast: no store of the input to be read back.
inline __m128 BatchPointSSE(const BatchColumns& m, const uint8_t* in)
{
    __m128 r = _mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(BatchLoadFloat(in))),
                          _mm_mul_ps(m.c1, _mm_set1_ps(BatchLoadFloat(in + 4))));
    return _mm_add_ps(_mm_add_ps(r, _mm_mul_ps(m.c2, _mm_set1_ps(BatchLoadFloat(in + 8)))), m.c3);
}

inline __m128 BatchDirectionSSE(const BatchColumns& d, const uint8_t* in)
{
    __m128 r = _mm_add_ps(_mm_mul_ps(d.c0, _mm_set1_ps(BatchLoadFloat(in))),
                          _mm_mul_ps(d.c1, _mm_set1_ps(BatchLoadFloat(in + 4))));
    return _mm_add_ps(r, _mm_mul_ps(d.c2, _mm_set1_ps(BatchLoadFloat(in + 8))));
}
#endif

// Bit c is set when channel c has data: position, normal and uv give 1 + 2 + 8 = 11.
uint32_t BatchMaskOf(const StridedSource sources[kBatchSourceCount])
{
    uint32_t mask = 0;
    for (int c = 0; c < kBatchSourceCount; ++c)
        if (sources[c].data != nullptr)
            mask |= 1u << c;
    return mask;
}

// The per-channel work shared by both routines; Mask fixed at compile time lets the tuned
// instances drop the tests and keep the matrix in registers.
template <bool Fixed, uint32_t Mask>
void BatchTransformLoop(const StridedSource sources[kBatchSourceCount], void* destination, const Matrix4x4f& matrix,
                   uint32_t count, uint32_t runtimeMask)
{
    const uint32_t mask = Fixed ? Mask : runtimeMask;
    const BatchDirectionMatrix d = MakeBatchDirectionMatrix(matrix);
#if defined(__SSE2__)
    const BatchColumns pointColumns = LoadPointColumns(matrix);
    const BatchColumns directionColumns = LoadDirectionColumns(d);
#endif
    // Local cursors, each advanced by its own stride; the caller's sources stay unchanged.
    const uint8_t* src[kBatchSourceCount];
    size_t stride[kBatchSourceCount];
    for (int c = 0; c < kBatchSourceCount; ++c)
    {
        src[c] = static_cast<const uint8_t*>(sources[c].data);
        stride[c] = sources[c].stride;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t v = 0; v < count; ++v)
    {
        float in[4];
        float result[4];
        // Output follows this vertex's position (or normal) when a later channel or vertex does.
        [[maybe_unused]] const bool moreVertices = v + 1 < count;
        if (mask & 1u)
        {
#if defined(__SSE2__)
            // The wide store spills four bytes past the position. With positions alone, the last
            // vertex has nothing after it to overwrite them and they would land past the end of
            // the output, so it takes the narrow store.
            if constexpr (Fixed)
                BatchStore3(out, BatchPointSSE(pointColumns, src[0]), moreVertices || (mask & ~1u) != 0);
            else
#endif
            {
                memcpy(in, src[0], 12);
                BatchPoint(matrix, in, result);
                memcpy(out, result, 12);
            }
            out += 12;
            src[0] += stride[0];
        }
        if (mask & 2u)
        {
#if defined(__SSE2__)
            // Bits 0 and 1 are masked off because only channels after the normal, or another
            // vertex, can cover the spill.
            if constexpr (Fixed)
                BatchStore3(out, BatchDirectionSSE(directionColumns, src[1]), moreVertices || (mask & ~3u) != 0);
            else
#endif
            {
                memcpy(in, src[1], 12);
                BatchDirection(d, in, result);
                memcpy(out, result, 12);
            }
            out += 12;
            src[1] += stride[1];
        }
        // Fixed sizes, so that each copy is a plain load and store.
        if (mask & 4u)
        {
            memcpy(out, src[2], 4);
            out += 4;
            src[2] += stride[2];
        }
        if (mask & 8u)
        {
            memcpy(out, src[3], 8);
            out += 8;
            src[3] += stride[3];
        }
        if (mask & 16u)
        {
            memcpy(out, src[4], 8);
            out += 8;
            src[4] += stride[4];
        }
        if (mask & 32u)
        {
            memcpy(in, src[5], 16);
#if defined(__SSE2__)
            if constexpr (Fixed)
                _mm_storeu_ps(result, BatchDirectionSSE(directionColumns, src[5]));
            else
#endif
                BatchDirection(d, in, result);
            // The fourth tangent float bypasses the matrix. It has to be set after the transform,
            // because the vector store writes all four lanes of result.
            result[3] = in[3];
            memcpy(out, result, 16);
            out += 16;
            src[5] += stride[5];
        }
    }
}

// The last parameter is the run-time mask; tuned instances ignore it and use their template
// argument.
typedef void (*TunedRoutine)(const StridedSource*, void*, const Matrix4x4f&, uint32_t, uint32_t);

// Tangents without normals and color with uv2 but no uv have no tuned routine.
constexpr bool BatchIsTuned(uint32_t mask)
{
    const bool tangentNoNormal = (mask & 32u) && !(mask & 2u);
    const bool colorUv2NoUv = (mask & 4u) && (mask & 16u) && !(mask & 8u);
    return !tangentNoNormal && !colorUv2NoUv;
}

// Untuned masks get a null entry and no loop is instantiated for them. Mask 33 (position and
// tangent) is null, while 35, with the normal added, is tuned.
template <uint32_t Mask>
constexpr TunedRoutine BatchTunedFor()
{
    if constexpr (BatchIsTuned(Mask))
        return &BatchTransformLoop<true, Mask>;
    else
        return nullptr;
}

template <uint32_t... Masks>
struct TunedTable
{
    static constexpr TunedRoutine routines[sizeof...(Masks)] = {BatchTunedFor<Masks>()...};
};

// Passes the sequence 0 to 63 on as template arguments, so a table index equals its mask. The
// length is two to the power of the channel count and must double if a channel is added.
template <uint32_t... I>
constexpr auto MakeTunedTable(std::integer_sequence<uint32_t, I...>)
{
    return TunedTable<I...>();
}
using BatchTunedTable = decltype(MakeTunedTable(std::make_integer_sequence<uint32_t, 64>()));
} // namespace

// Position, normal and uv give 12 + 12 + 8 = 32.
size_t BatchVertexStride(const StridedSource sources[kBatchSourceCount])
{
    size_t stride = 0;
    for (int c = 0; c < kBatchSourceCount; ++c)
        if (sources[c].data != nullptr)
            stride += kBatchChannelBytes[c];
    return stride;
}

void TransformVerticesGeneric(const StridedSource sources[kBatchSourceCount], void* destination,
                              const Matrix4x4f& matrix, uint32_t count)
{
    BatchTransformLoop<false, 0>(sources, destination, matrix, count, BatchMaskOf(sources));
}

void TransformVertices(const StridedSource sources[kBatchSourceCount], void* destination, const Matrix4x4f& matrix,
                       uint32_t count, bool multiStream)
{
    const uint32_t mask = BatchMaskOf(sources);
    // Six channels keep the mask below 64, so the index stays inside the table.
    TunedRoutine tuned = multiStream ? nullptr : BatchTunedTable::routines[mask];
    if (tuned != nullptr)
        tuned(sources, destination, matrix, count, mask);
    else
        TransformVerticesGeneric(sources, destination, matrix, count);
}

void TransformSpriteVertices(const void* begin, const void* end, const Matrix4x4f& matrix, void* destination,
                             uint32_t packedColor, bool normal, bool tangent)
{
    const uint8_t* in = static_cast<const uint8_t*>(begin);
    const uint8_t* stop = static_cast<const uint8_t*>(end);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Normal and tangent depend on the matrix alone, so they are worked out once for all vertices.
    // Neither is normalised: a z axis of length 2 gives a normal of length 2.
    const float n[3] = {-matrix.Get(0, 2), -matrix.Get(1, 2), -matrix.Get(2, 2)};
    const float t[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), -1.0f};
    // A tail shorter than one vertex is ignored: 50 bytes give two vertices.
    for (; in + 20 <= stop; in += 20)
    {
        float position[3];
        float result[3];
        memcpy(position, in, 12);
        BatchPoint(matrix, position, result);
        memcpy(out, result, 12);
        out += 12;
        if (normal)
        {
            memcpy(out, n, 12);
            out += 12;
        }
        memcpy(out, &packedColor, 4);
        out += 4;
        memcpy(out, in + 12, 8);
        out += 8;
        // The tangent flag has no effect without the normal flag; the output then stays at 24
        // bytes.
        if (normal && tangent)
        {
            memcpy(out, t, 16);
            out += 16;
        }
    }
}
