#pragma once
// Bulk matrix and vertex arithmetic four floats at a time: matrix copies,
// transposes and product chains (bone matrices), interleaved vertex streams
// transformed by one matrix (dynamic batching), position-and-coordinate
// vertices, and skinning with one, two or four bones. Callers choose the
// routine and guarantee the layouts; nothing here allocates, keeps state or fails.
//
// Vertex routines run from the source begin to the source end and write
// tightly packed output; the last vertex is written with stores of exactly its
// size, so nothing after it is touched. An empty run writes nothing.
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"

void CopyMatrix64(const Matrix4x4f* source, Matrix4x4f* destination);
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a * b; out may be a or b.
void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i]
void MultiplyMatrixPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = a * b[i] * f[i]; out may be the b array itself.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, const Matrix4x4f* f, Matrix4x4f* out, int count);

// Per vertex: position (three floats), in the N and NT variants directly followed
// by a normal (three floats); k extra 32-bit words read from extraWords and, in the
// NT variants, a tangent (four floats) read from tangents, both advancing by stride.
// Output per vertex: P: position', k words; PN: position', normal', k words;
// PNT: position', normal', k words, tangent' (w copied).
typedef void (*TransformVerticesStridedFunc)(const void* begin, const void* end, const void* extraWords,
                                             const Matrix4x4f* matrix, void* destination, int stride,
                                             const void* tangents);
enum
{
    kTransformVerticesVariantP = 0,
    kTransformVerticesVariantPN = 1,
    kTransformVerticesVariantPNT = 2,
    kTransformVerticesMaxExtraWords = 5,
};
// The member for a variant and k extra words is at 6 * variant + k.
extern const TransformVerticesStridedFunc kTransformVerticesStridedRoutines[18];

// Source vertex: position (three floats) and one texture-coordinate pair, 20 bytes.
// Output: position', [normal,] colour, coordinates[, tangent]. The normal is the
// matrix's third column negated, the tangent its first column with w = -1.
void TransformPositionUVVertices(const void* begin, const void* end, const Matrix4x4f* matrix, void* destination,
                                 uint32_t colour);
void TransformPositionUVVerticesNormal(const void* begin, const void* end, const Matrix4x4f* matrix,
                                       void* destination, uint32_t colour);
void TransformPositionUVVerticesNormalTangent(const void* begin, const void* end, const Matrix4x4f* matrix,
                                              void* destination, uint32_t colour);

// Skinning of a packed stream (position; position and normal; position, normal and
// tangent) with influence records of one 32-bit bone index, or two / four float
// weights followed by as many 32-bit bone indices. Weights are used unchanged.
void SkinVerticesPositions1(const Matrix4x4f* bones, const void* begin, const void* end, const void* influences,
                            void* destination);
void SkinVerticesPositions2(const Matrix4x4f* bones, const void* begin, const void* end, const void* influences,
                            void* destination);
void SkinVerticesPositions4(const Matrix4x4f* bones, const void* begin, const void* end, const void* influences,
                            void* destination);
void SkinVerticesPositionsNormals1(const Matrix4x4f* bones, const void* begin, const void* end,
                                   const void* influences, void* destination);
void SkinVerticesPositionsNormals2(const Matrix4x4f* bones, const void* begin, const void* end,
                                   const void* influences, void* destination);
void SkinVerticesPositionsNormals4(const Matrix4x4f* bones, const void* begin, const void* end,
                                   const void* influences, void* destination);
void SkinVerticesPositionsNormalsTangents1(const Matrix4x4f* bones, const void* begin, const void* end,
                                           const void* influences, void* destination);
void SkinVerticesPositionsNormalsTangents2(const Matrix4x4f* bones, const void* begin, const void* end,
                                           const void* influences, void* destination);
void SkinVerticesPositionsNormalsTangents4(const Matrix4x4f* bones, const void* begin, const void* end,
                                           const void* influences, void* destination);
