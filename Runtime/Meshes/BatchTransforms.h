#pragma once
// The CPU transforms of batched vertices: mesh vertices read channel by channel into tightly
// packed output, and the 20-byte sprite vertices. Choosing what to batch is the batcher's.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"

// One channel of the input: its first value and the byte step to the next; data null when
// the channel is not wanted or absent.
struct StridedSource
{
    const void* data = nullptr;
    size_t stride = 0;
};

// Sources in channel order: vertex, normal, color, uv, uv2, tangent.
enum { kBatchSourceCount = 6 };

// Output bytes per vertex for the present channels (position 12, normal 12, color 4, uv 8,
// uv2 8, tangent 16).
size_t BatchVertexStride(const StridedSource sources[kBatchSourceCount]);

// Positions by the matrix; normals and tangents by its 3x3 block divided by the length of
// its first column (not renormalised); color, uv and uv2 copied.
void TransformVerticesGeneric(const StridedSource sources[kBatchSourceCount], void* destination,
                              const Matrix4x4f& matrix, uint32_t count);
// The same values; one routine per common channel set when every channel is in one stream.
void TransformVertices(const StridedSource sources[kBatchSourceCount], void* destination, const Matrix4x4f& matrix,
                       uint32_t count, bool multiStream);

// Sprite vertices (position then uv, 20 bytes each) from begin to end: position by the
// matrix; with `normal` the negated z axis of the matrix; the given color; uv copied; with
// both flags the tangent (x axis, -1). Output 24, 36 or 52 bytes per vertex.
void TransformSpriteVertices(const void* begin, const void* end, const Matrix4x4f& matrix, void* destination,
                             uint32_t packedColor, bool normal, bool tangent);
