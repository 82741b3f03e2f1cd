/*
 * Runs matrices and vertex streams through a few shared column helpers. LoadColumns reads a whole
 * matrix into four Float4 values before anything is stored, which is what lets several matrix
 * routines write over their own inputs. The vertex loops take their count from VertexCount and
 * return on 0 before they touch a matrix. Their layouts are template parameters, reached through
 * the routine table or through plain named functions. Each loop writes its output in ascending
 * order, because a full store of a three-float field spills four bytes into the field after it.
 */
#include "Runtime/Maths/VectorRoutines.h"

#include <cstring>

#include "Runtime/Maths/Float4.h"

namespace
{
// A matrix held by columns: m_Data[0] to [3] is the first column and m_Data[12] to [14] the
// translation.
struct Columns
{
    Float4 c0, c1, c2, c3;
};

inline Columns LoadColumns(const Matrix4x4f* m)
{
    const float* p = m->m_Data;
    return {Float4Load(p), Float4Load(p + 4), Float4Load(p + 8), Float4Load(p + 12)};
}

inline void StoreColumns(Matrix4x4f* m, const Columns& c)
{
    float* p = m->m_Data;
    Float4Store(p, c.c0);
    Float4Store(p + 4, c.c1);
    Float4Store(p + 8, c.c2);
    Float4Store(p + 12, c.c3);
}

// One column of a * b: the columns of a weighted by the column of b.
inline Float4 ProductColumn(const Columns& a, Float4 b)
{
    // Each lane of b weights one column of a, so the sum is a applied to that column of b.
    Float4 r = Float4Mul(a.c0, Float4SplatLane<0>(b));
    r = Float4MulAdd(a.c1, Float4SplatLane<1>(b), r);
    r = Float4MulAdd(a.c2, Float4SplatLane<2>(b), r);
    r = Float4MulAdd(a.c3, Float4SplatLane<3>(b), r);
    return r;
}

inline Columns Product(const Columns& a, const Columns& b)
{
    return {ProductColumn(a, b.c0), ProductColumn(a, b.c1), ProductColumn(a, b.c2), ProductColumn(a, b.c3)};
}

// column3 + x column0 + y column1 + z column2
inline Float4 TransformPosition(const Columns& m, Float4 p)
{
    // The position counts as having w = 1: column 3 is added unscaled, lane 3 of p is not used,
    // and there is no division by the resulting w.
    Float4 r = Float4MulAdd(m.c0, Float4SplatLane<0>(p), m.c3);
    r = Float4MulAdd(m.c1, Float4SplatLane<1>(p), r);
    r = Float4MulAdd(m.c2, Float4SplatLane<2>(p), r);
    return r;
}

// x column0 + y column1 + z column2
inline Float4 TransformDirection(const Columns& m, Float4 d)
{
    // Column 3 is left out, so translation does not affect directions. The result is not
    // renormalised and keeps any scale of the matrix.
    Float4 r = Float4Mul(m.c0, Float4SplatLane<0>(d));
    r = Float4MulAdd(m.c1, Float4SplatLane<1>(d), r);
    r = Float4MulAdd(m.c2, Float4SplatLane<2>(d), r);
    return r;
}

// Three floats out. When more output follows, a full 16-byte store is used: its
// fourth lane lands on bytes that the next store overwrites.
inline void StoreVector3(float* p, Float4 v, bool moreFollows)
{
    // With moreFollows the store covers bytes 0 to 15 of a 12-byte field, so the caller must write
    // bytes 12 to 15 afterwards, not before.
    if (moreFollows)
        Float4Store(p, v);
    else
        Float4Store3(p, v);
}

// Whole vertices between begin and end; 0 for an empty or reversed run or a bad stride.
inline long VertexCount(const void* begin, const void* end, long stride)
{
    const char* b = static_cast<const char*>(begin);
    const char* e = static_cast<const char*>(end);
    if (stride <= 0 || e <= b)
        return 0;
    // The division drops an incomplete vertex at the end: 50 bytes with a stride of 20 give 2
    // vertices.
    return (e - b) / stride;
}

// Writes 12 bytes of position, 12 of normal if present, K * 4 of extra words and 16 of tangent if
// present; PNT with K = 3 makes 52 bytes per vertex. The destination must not overlap the source:
// the spilled lane of a position could overwrite a normal that has not been read yet.
template <int Variant, int K>
void TransformVerticesStrided(const void* begin, const void* end, const void* extraWords, const Matrix4x4f* matrix,
                              void* destination, int stride, const void* tangents)
{
    long count = VertexCount(begin, end, stride);
    if (count == 0)
        return;
    const bool hasNormal = Variant != kTransformVerticesVariantP;
    const bool hasTangent = Variant == kTransformVerticesVariantPNT;

    Columns m = LoadColumns(matrix);
    const char* src = static_cast<const char*>(begin);
    const char* extra = static_cast<const char*>(extraWords);
    const char* tangent = static_cast<const char*>(tangents);
    char* dst = static_cast<char*>(destination);

    for (long i = 0; i < count; ++i)
    {
        // Only the last field of the last vertex needs the exact 12-byte store; every earlier
        // spill is overwritten by a later field or vertex.
        bool lastVertex = i == count - 1;
        const float* in = reinterpret_cast<const float*>(src);
        Float4 p = TransformPosition(m, Float4Load3(in));
        // The next vertex always follows unless this is the last one.
        StoreVector3(reinterpret_cast<float*>(dst), p, !lastVertex || hasNormal || K > 0);
        dst += 12;
        if (hasNormal)
        {
            Float4 n = TransformDirection(m, Float4Load3(in + 3));
            StoreVector3(reinterpret_cast<float*>(dst), n, !lastVertex || hasTangent || K > 0);
            dst += 12;
        }
        if (K > 0)
        {
            // Copied as raw bytes, so the words keep their bits whatever type they hold.
            std::memcpy(dst, extra, K * 4);
            dst += K * 4;
        }
        if (hasTangent)
        {
            const float* t = reinterpret_cast<const float*>(tangent);
            Float4 d = TransformDirection(m, Float4Load3(t));
            // The tangent's w comes from the source, not from the matrix product. This store fills
            // its 16 bytes exactly, so it needs no special case for the last vertex.
            Float4Store(reinterpret_cast<float*>(dst), Float4WithW(d, t[3]));
            dst += 16;
        }
        // The extra words and tangents are null when the variant has none: no offset on them.
        src += stride;
        if (K > 0)
            extra += stride;
        if (hasTangent)
            tangent += stride;
    }
}

// Output vertices take 24 bytes, 36 with the normal, and 52 with normal and tangent.
template <bool Normal, bool Tangent>
void TransformPositionUV(const void* begin, const void* end, const Matrix4x4f* matrix, void* destination,
                         uint32_t colour)
{
    const long kSourceStride = 20;
    long count = VertexCount(begin, end, kSourceStride);
    if (count == 0)
        return;

    Columns m = LoadColumns(matrix);
    // Normal and tangent depend on the matrix alone, so they are computed once and copied into
    // every vertex. Neither is normalised: a scaled matrix gives scaled vectors.
    float normal[3];
    Float4Store3(normal, Float4Neg(m.c2));
    float tangent[4];
    Float4Store(tangent, Float4WithW(m.c0, -1.0f));

    const char* src = static_cast<const char*>(begin);
    char* dst = static_cast<char*>(destination);
    for (long i = 0; i < count; ++i)
    {
        const float* in = reinterpret_cast<const float*>(src);
        // Colour always follows the position, so the 16-byte store never overhangs.
        Float4Store(reinterpret_cast<float*>(dst), TransformPosition(m, Float4Load3(in)));
        dst += 12;
        if (Normal)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        // Written after the position because, without a normal, these are the four bytes that the
        // position's store spilled into. The coordinates follow from in + 3, unchanged.
        std::memcpy(dst, &colour, 4);
        std::memcpy(dst + 4, in + 3, 8);
        dst += 12;
        if (Tangent)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
        src += kSourceStride;
    }
}

// The field order is the stream format, since records are copied straight from memory: all weights
// first, then all indices. That makes 16 bytes for two bones and 32 for four.
template <int Bones>
struct Influence
{
    float weight[Bones];
    int32_t boneIndex[Bones];
};

// A single bone has no weight in the stream, so the record shrinks to its 4-byte index.
template <>
struct Influence<1>
{
    int32_t boneIndex[1];
};

// Indices are not range-checked, and every listed bone is loaded even if its weight is 0, so
// unused slots still need a valid index.
template <int Bones>
inline Columns BlendBones(const Matrix4x4f* bones, const Influence<Bones>& influence)
{
    if constexpr (Bones == 1)
    {
        return LoadColumns(bones + influence.boneIndex[0]);
    }
    else
    {
        // The blend covers all four columns, translation included.
        Columns b = LoadColumns(bones + influence.boneIndex[0]);
        // Weights are not rescaled to sum to 1. Weights 0.25 and 0.75 on bones with x translations
        // 4 and 8 blend to 7.
        Float4 w = Float4Splat(influence.weight[0]);
        Columns r = {Float4Mul(b.c0, w), Float4Mul(b.c1, w), Float4Mul(b.c2, w), Float4Mul(b.c3, w)};
        for (int k = 1; k < Bones; ++k)
        {
            b = LoadColumns(bones + influence.boneIndex[k]);
            w = Float4Splat(influence.weight[k]);
            r.c0 = Float4MulAdd(b.c0, w, r.c0);
            r.c1 = Float4MulAdd(b.c1, w, r.c1);
            r.c2 = Float4MulAdd(b.c2, w, r.c2);
            r.c3 = Float4MulAdd(b.c3, w, r.c3);
        }
        return r;
    }
}

template <int Bones, bool Normal, bool Tangent>
void SkinVertices(const Matrix4x4f* bones, const void* begin, const void* end, const void* influences,
                  void* destination)
{
    // Source and output share this layout: 12, 24 or 40 bytes per vertex. As in the strided
    // routines the destination must not overlap the source, because the position's spilled lane
    // would reach the normal or the next vertex before it is read.
    const long kStride = 12 + (Normal ? 12 : 0) + (Tangent ? 16 : 0);
    long count = VertexCount(begin, end, kStride);
    if (count == 0)
        return;

    const char* src = static_cast<const char*>(begin);
    const Influence<Bones>* influence = static_cast<const Influence<Bones>*>(influences);
    float* dst = static_cast<float*>(destination);
    for (long i = 0; i < count; ++i)
    {
        bool lastVertex = i == count - 1;
        Influence<Bones> record;
        // Taken by memcpy, so the fields are not read through a typed pointer into the influence
        // stream.
        std::memcpy(&record, influence + i, sizeof(record));
        Columns m = BlendBones<Bones>(bones, record);

        const float* in = reinterpret_cast<const float*>(src);
        StoreVector3(dst, TransformPosition(m, Float4Load3(in)), !lastVertex || Normal);
        if (Normal)
            StoreVector3(dst + 3, TransformDirection(m, Float4Load3(in + 3)), !lastVertex || Tangent);
        // Floats 6 to 8 are the tangent direction and float 9 its w, which is passed through
        // unchanged.
        if (Tangent)
            Float4Store(dst + 6, Float4WithW(TransformDirection(m, Float4Load3(in + 6)), in[9]));
        src += kStride;
        // dst counts floats while src counts bytes, hence the division: 40 bytes are 10 floats.
        dst += kStride / 4;
    }
}
}

void CopyMatrix64(const Matrix4x4f* source, Matrix4x4f* destination)
{
    StoreColumns(destination, LoadColumns(source));
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // The copy lets source and destination be the same matrix; without it, element 1 would be lost
    // once element 4 had been written over it.
    float t[16];
    std::memcpy(t, source->m_Data, sizeof(t));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination->m_Data[r + 4 * c] = t[c + 4 * r];
}

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    StoreColumns(out, Product(LoadColumns(a), LoadColumns(b)));
}

void MultiplyMatrixPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    // Both inputs of a pair are read before its output is written, so out may be exactly a or b.
    // An out array shifted forwards into an input would overwrite pairs still to be read.
    for (int i = 0; i < count; ++i)
        StoreColumns(out + i, Product(LoadColumns(a + i), LoadColumns(b + i)));
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, const Matrix4x4f* f, Matrix4x4f* out, int count)
{
    // a is loaded once, before the first store, so later writes to out cannot change it.
    Columns left = LoadColumns(a);
    for (int i = 0; i < count; ++i)
    {
        // b[i] is read whole before out[i] is written, so out may be b.
        Columns ab = Product(left, LoadColumns(b + i));
        StoreColumns(out + i, Product(ab, LoadColumns(f + i)));
    }
}

// One table row, with 0 to 5 extra words in order; its length must stay in step with
// kTransformVerticesMaxExtraWords.
#define MOVRA_TRANSFORM_VERTICES_ROW(variant)                                                                    \
    &TransformVerticesStrided<variant, 0>, &TransformVerticesStrided<variant, 1>,                              \
        &TransformVerticesStrided<variant, 2>, &TransformVerticesStrided<variant, 3>,                          \
        &TransformVerticesStrided<variant, 4>, &TransformVerticesStrided<variant, 5>

// Rows follow the variant values 0, 1 and 2, because callers index by arithmetic: PN with 2 extra
// words is entry 6 * 1 + 2 = 8.
const TransformVerticesStridedFunc kTransformVerticesStridedRoutines[18] = {
    MOVRA_TRANSFORM_VERTICES_ROW(kTransformVerticesVariantP),
    MOVRA_TRANSFORM_VERTICES_ROW(kTransformVerticesVariantPN),
    MOVRA_TRANSFORM_VERTICES_ROW(kTransformVerticesVariantPNT),
};

#undef MOVRA_TRANSFORM_VERTICES_ROW

void TransformPositionUVVertices(const void* begin, const void* end, const Matrix4x4f* matrix, void* destination,
                                 uint32_t colour)
{
    TransformPositionUV<false, false>(begin, end, matrix, destination, colour);
}

void TransformPositionUVVerticesNormal(const void* begin, const void* end, const Matrix4x4f* matrix,
                                       void* destination, uint32_t colour)
{
    TransformPositionUV<true, false>(begin, end, matrix, destination, colour);
}

void TransformPositionUVVerticesNormalTangent(const void* begin, const void* end, const Matrix4x4f* matrix,
                                              void* destination, uint32_t colour)
{
    TransformPositionUV<true, true>(begin, end, matrix, destination, colour);
}

// The function's parameter is called bonesArray because the macro would replace the name bones
// with the bone count.
#define MOVRA_SKIN_VERTICES(name, bones, normal, tangent)                                                          \
    void name(const Matrix4x4f* bonesArray, const void* begin, const void* end, const void* influences,          \
              void* destination)                                                                                  \
    {                                                                                                             \
        SkinVertices<bones, normal, tangent>(bonesArray, begin, end, influences, destination);                   \
    }

// The digit in each name is the bone count and so fixes the influence record size that the caller
// must supply.
MOVRA_SKIN_VERTICES(SkinVerticesPositions1, 1, false, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositions2, 2, false, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositions4, 4, false, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormals1, 1, true, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormals2, 2, true, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormals4, 4, true, false)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormalsTangents1, 1, true, true)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormalsTangents2, 2, true, true)
MOVRA_SKIN_VERTICES(SkinVerticesPositionsNormalsTangents4, 4, true, true)

#undef MOVRA_SKIN_VERTICES
