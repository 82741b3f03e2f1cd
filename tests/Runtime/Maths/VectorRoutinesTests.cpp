/*
 * Checks batch vertex and matrix routines against plain scalar loops and glm. Inputs come from
 * small deterministic generators and a reference result is built in ordinary loops. In the larger
 * comparisons the routine then writes into a buffer that ends at an inaccessible page, so an
 * overrun faults while a wrong value fails the comparison. Strided transforms,
 * position-and-coordinate vertices and skinning follow this pattern. The matrix routines are held
 * against glm products and, where the bits must agree, compared with memcmp. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Maths/VectorRoutines.h"
#include "tests/Runtime/Maths/GlmReference.h"

namespace
{
// A buffer that ends exactly where an inaccessible page begins: any read or
// write past its last byte faults.
class GuardedBuffer
{
public:
    // Rounds the size up to whole pages and adds one page for the guard. With 4096-byte pages, 12
    // bytes give m_Pages = 2 and m_Length = 8192, and m_Data starts at offset 4084, so byte 12 is
    // the first byte of the guard page. The start is only as aligned as the size allows: use a
    // multiple of 4 bytes before calling floats().
    explicit GuardedBuffer(size_t bytes)
    {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_Pages = (bytes + page - 1) / page + 1;
        m_Length = m_Pages * page;
        void* p = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        m_Base = static_cast<char*>(p);
        mprotect(m_Base + m_Length - page, page, PROT_NONE);
        m_Data = m_Base + m_Length - page - bytes;
        // The fill stops short of the guard page, which can no longer be written. Floats that a
        // routine skips keep the 0xCD pattern, about -4.3e8, far from what TestValue yields.
        std::memset(m_Base, 0xCD, m_Length - page);
    }
    // m_Length includes the guard page, so it is unmapped together with the data pages.
    ~GuardedBuffer() { munmap(m_Base, m_Length); }
    // A copy would hold the same m_Base, and the second destructor would unmap the range again.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* data() { return m_Data; }
    float* floats() { return reinterpret_cast<float*>(m_Data); }

private:
    char* m_Base;
    char* m_Data;
    size_t m_Pages;
    size_t m_Length;
};

// Yields multiples of 1/32 from -1.5 to 1.625, which a float holds exactly, and repeats after 101
// indices. For i = 3: 111 % 101 = 10, and 10 * 0.03125 - 1.5 = -1.1875.
float TestValue(int i)
{
    return static_cast<float>((i * 37) % 101) * 0.03125f - 1.5f;
}

// The 9 goes into the bottom row, so a routine that mixed that row into its result would disagree
// with the reference loops, which read rows 0 to 2.
Matrix4x4f MatrixWithProjectiveRow()
{
    Matrix4x4f m = TestAffineMatrix(2);
    m.Get(3, 0) = 9.0f; // never used by the vertex routines
    return m;
}

// The plain loops the vector routines must agree with.
void RefPosition(const Matrix4x4f& m, const float* p, float* out)
{
    // Column 3 holds the translation. The output must not overlap the input, because out[0] is
    // stored before rows 1 and 2 read p again.
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 3) + p[0] * m.Get(r, 0) + p[1] * m.Get(r, 1) + p[2] * m.Get(r, 2);
}

// Leaves out column 3, so translation does not affect normals and tangents. The result is not
// normalised, and a tangent's w is left to the caller.
void RefDirection(const Matrix4x4f& m, const float* d, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = d[0] * m.Get(r, 0) + d[1] * m.Get(r, 1) + d[2] * m.Get(r, 2);
}

void ExpectSameFloats(const float* actual, const float* expected, int count, const char* what)
{
    // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so slightly
    // different rounding passes. The loop goes on after a mismatch and reports the other differing
    // floats too.
    for (int i = 0; i < count; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << what << " float " << i;
}

TEST(VectorRoutinesTest, TransformVerticesStridedMatchesScalarLoops)
{
    const Matrix4x4f m = MatrixWithProjectiveRow();
    const int kStride = 48; // position, normal, then room for the extra words
    // Variant 0 writes positions, variant 1 adds normals and variant 2 adds tangents as well; k is
    // the number of extra 4-byte words copied per vertex.
    for (int variant = 0; variant < 3; ++variant)
        for (int k = 0; k <= kTransformVerticesMaxExtraWords; ++k)
            for (int count : {1, 2, 5})
            {
                std::vector<float> src(count * kStride / 4);
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = TestValue(static_cast<int>(i));
                // Tangents in their own stream with the same stride; w must be copied.
                std::vector<float> tangents(count * kStride / 4);
                // The offset of 500 makes the two streams differ at equal indices (-1.5 in src[0],
                // -0.96875 in tangents[0]), so tangents read from the wrong stream are noticed.
                for (size_t i = 0; i < tangents.size(); ++i)
                    tangents[i] = TestValue(static_cast<int>(i) + 500);

                // Output vertices are packed, unlike the 48-byte source ones. Variant 2 with k = 3
                // gives 3 + 3 + 3 + 4 = 13 floats, or 52 bytes per vertex.
                const int outFloats = 3 + (variant >= 1 ? 3 : 0) + k + (variant == 2 ? 4 : 0);
                std::vector<float> expected(count * outFloats);
                for (int v = 0; v < count; ++v)
                {
                    const float* in = src.data() + v * kStride / 4;
                    float* out = expected.data() + v * outFloats;
                    RefPosition(m, in, out);
                    out += 3;
                    if (variant >= 1)
                    {
                        RefDirection(m, in + 3, out);
                        out += 3;
                    }
                    // Extra words start at float 6 of the source vertex in every variant, even
                    // where the normal before them is not written. They are copied as raw bits and
                    // not transformed.
                    std::memcpy(out, in + 6, k * 4);
                    out += k;
                    if (variant == 2)
                    {
                        const float* t = tangents.data() + v * kStride / 4;
                        RefDirection(m, t, out);
                        out[3] = t[3];
                    }
                }

                GuardedBuffer out(expected.size() * 4);
                // The table holds six routines per variant, ordered by k: variant 2 with k = 3 is
                // entry 15. The end pointer lies one past the last source float, and the third
                // argument points at the first vertex's extra words.
                kTransformVerticesStridedRoutines[6 * variant + k](src.data(), src.data() + src.size(), src.data() + 6,
                                                                    &m, out.data(), kStride, tangents.data());
                SCOPED_TRACE(testing::Message() << "variant " << variant << " k " << k << " count " << count);
                ExpectSameFloats(out.floats(), expected.data(), static_cast<int>(expected.size()), "strided");
            }
}

TEST(VectorRoutinesTest, SourceEndingAtAGuardPageIsNotOverread)
{
    // Packed positions only: a 16-byte load of the last position would cross into the guard page.
    const Matrix4x4f m = MatrixWithProjectiveRow();
    GuardedBuffer src(12);
    src.floats()[0] = 1.0f;
    src.floats()[1] = 2.0f;
    src.floats()[2] = 3.0f;
    GuardedBuffer out(12);
    // Entry 0 writes positions alone, so the tangent stream may be null here and the stride is the
    // bare 12 bytes of a position.
    kTransformVerticesStridedRoutines[0](src.data(), src.data() + 12, src.data(), &m, out.data(), 12, nullptr);
    float expected[3];
    RefPosition(m, src.floats(), expected);
    ExpectSameFloats(out.floats(), expected, 3, "single position");

    // The skinning source is the already transformed position, so the second expectation applies
    // the matrix twice. A one-bone influence record is a single index; the four zero bytes select
    // bone 0, which is m.
    GuardedBuffer skinSrc(12);
    std::memcpy(skinSrc.data(), expected, 12);
    GuardedBuffer influence(4);
    std::memset(influence.data(), 0, 4);
    GuardedBuffer skinOut(12);
    SkinVerticesPositions1(&m, skinSrc.data(), skinSrc.data() + 12, influence.data(), skinOut.data());
    float skinned[3];
    RefPosition(m, expected, skinned);
    ExpectSameFloats(skinOut.floats(), skinned, 3, "single skinned position");
}

TEST(VectorRoutinesTest, EmptyRunsWriteNothing)
{
    const Matrix4x4f m = MatrixWithProjectiveRow();
    float src[10] = {};
    float out[16];
    std::memset(out, 0xCD, sizeof(out));
    // Begin equals end for each routine in the table, so none may store a byte, whatever its
    // variant or extra word count.
    for (TransformVerticesStridedFunc f : kTransformVerticesStridedRoutines)
        f(src, src, src, &m, out, 24, src);
    TransformPositionUVVertices(src, src, &m, out, 0);
    SkinVerticesPositionsNormalsTangents4(&m, src, src, src, out);
    // A reversed run and a zero stride are empty too.
    kTransformVerticesStridedRoutines[0](src + 3, src, src, &m, out, 12, nullptr);
    // The range is not empty here, but a loop advancing by zero bytes would never reach its end.
    kTransformVerticesStridedRoutines[0](src, src + 3, src, &m, out, 0, nullptr);
    for (unsigned char c : std::vector<unsigned char>(reinterpret_cast<unsigned char*>(out),
                                                      reinterpret_cast<unsigned char*>(out) + sizeof(out)))
        EXPECT_EQ(c, 0xCD);
}

TEST(VectorRoutinesTest, PositionAndCoordinateVertices)
{
    // Split into floats, the source vertex is 3 for position and 2 for coordinates. The output
    // adds a 4-byte colour: 12 + 4 + 8 = 24 bytes, 36 with a normal and 52 with a tangent.
    const Matrix4x4f m = MatrixWithProjectiveRow();
    const uint32_t colour = 0x80FF4020u;
    typedef void (*Func)(const void*, const void*, const Matrix4x4f*, void*, uint32_t);
    struct Member
    {
        Func f;
        bool normal;
        bool tangent;
        int outBytes;
    };
    const Member members[] = {
        {TransformPositionUVVertices, false, false, 24},
        {TransformPositionUVVerticesNormal, true, false, 36},
        {TransformPositionUVVerticesNormalTangent, true, true, 52},
    };
    for (const Member& member : members)
        for (int count : {1, 4})
        {
            std::vector<float> src(count * 5);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = TestValue(static_cast<int>(i) + 7);
            GuardedBuffer out(count * member.outBytes);
            member.f(src.data(), src.data() + src.size(), &m, out.data(), colour);

            for (int v = 0; v < count; ++v)
            {
                const float* o = reinterpret_cast<const float*>(out.data() + v * member.outBytes);
                float expected[3];
                RefPosition(m, src.data() + v * 5, expected);
                ExpectSameFloats(o, expected, 3, "position");
                o += 3;
                if (member.normal)
                {
                    // The third column negated, the same for every vertex.
                    const float normal[3] = {-m.Get(0, 2), -m.Get(1, 2), -m.Get(2, 2)};
                    ExpectSameFloats(o, normal, 3, "normal");
                    o += 3;
                }
                // The colour sits between the normal, if there is one, and the coordinates. It is
                // taken out with memcpy and compared as an integer, so its exact bits count and
                // not its value as a float.
                uint32_t c;
                std::memcpy(&c, o, 4);
                EXPECT_EQ(c, colour);
                ExpectSameFloats(o + 1, src.data() + v * 5 + 3, 2, "coordinates");
                o += 3;
                if (member.tangent)
                {
                    // The source has no tangents either: the first matrix column, as it is and not
                    // normalised, goes to each vertex with w fixed at -1.
                    const float tangent[4] = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), -1.0f};
                    ExpectSameFloats(o, tangent, 4, "tangent");
                }
            }
        }
}

struct SkinCase
{
    int bones;
    int channels; // 0 positions, 1 with normals, 2 with normals and tangents
    // Takes bones, source begin, source end, influence records and output. There is no stride
    // argument, so the vertex size follows from the channels: 3, 6 or 10 floats.
    void (*f)(const Matrix4x4f*, const void*, const void*, const void*, void*);
};

TEST(VectorRoutinesTest, SkinningMatchesScalarLoops)
{
    std::vector<Matrix4x4f> bones;
    for (int i = 0; i < 6; ++i)
    {
        bones.push_back(TestAffineMatrix(i));
        bones.back().Get(3, 1) = 0.5f; // the blend covers the bottom row as well, unused here
    }
    const SkinCase cases[] = {
        {1, 0, SkinVerticesPositions1},
        {2, 0, SkinVerticesPositions2},
        {4, 0, SkinVerticesPositions4},
        {1, 1, SkinVerticesPositionsNormals1},
        {2, 1, SkinVerticesPositionsNormals2},
        {4, 1, SkinVerticesPositionsNormals4},
        {1, 2, SkinVerticesPositionsNormalsTangents1},
        {2, 2, SkinVerticesPositionsNormalsTangents2},
        {4, 2, SkinVerticesPositionsNormalsTangents4},
    };
    for (const SkinCase& c : cases)
        for (int count : {1, 3})
        {
            const int floats = 3 + (c.channels >= 1 ? 3 : 0) + (c.channels == 2 ? 4 : 0);
            std::vector<float> src(count * floats);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = TestValue(static_cast<int>(i) + 11);

            // Influence records: weights, then indices.
            const int recordWords = c.bones == 1 ? 1 : 2 * c.bones;
            // A one-bone record is just an index, with no weight. Two bones take 4 words and four
            // bones take 8, with the weights first.
            std::vector<uint32_t> influences(count * recordWords);
            std::vector<Matrix4x4f> blended(count);
            for (int v = 0; v < count; ++v)
            {
                uint32_t* record = influences.data() + v * recordWords;
                if (c.bones == 1)
                {
                    // Vertices 0, 1 and 2 use bones 1, 0 and 5, so a routine that fails to advance
                    // through the records picks the wrong matrix.
                    record[0] = static_cast<uint32_t>((v * 5 + 1) % 6);
                    blended[v] = bones[record[0]];
                    continue;
                }
                float weights[4] = {0.5f, 0.5f, 0.0f, 0.0f};
                if (c.bones == 4)
                {
                    weights[0] = 0.4f;
                    weights[1] = 0.3f;
                    weights[2] = 0.2f;
                    weights[3] = 0.1f;
                }
                for (int k = 0; k < c.bones; ++k)
                {
                    std::memcpy(record + k, &weights[k], 4);
                    // With four bones, vertex 0 gets indices 0, 2, 4, 0. The repeated bone must
                    // count twice, here with weights 0.4 and 0.1.
                    record[c.bones + k] = static_cast<uint32_t>((v + k * 2) % 6);
                }
                for (int e = 0; e < 16; ++e)
                {
                    // The reference blends the matrices first and transforms once by the result.
                    // The sum starts from the first product and adds the others in record order,
                    // which fixes its rounding.
                    float sum = bones[record[c.bones]][e] * weights[0];
                    for (int k = 1; k < c.bones; ++k)
                        sum += bones[record[c.bones + k]][e] * weights[k];
                    blended[v][e] = sum;
                }
            }

            std::vector<float> expected(src.size());
            for (int v = 0; v < count; ++v)
            {
                const float* in = src.data() + v * floats;
                float* out = expected.data() + v * floats;
                RefPosition(blended[v], in, out);
                if (c.channels >= 1)
                    RefDirection(blended[v], in + 3, out + 3);
                if (c.channels == 2)
                {
                    RefDirection(blended[v], in + 6, out + 6);
                    // The tangent's w is carried over unchanged, not blended.
                    out[9] = in[9];
                }
            }

            GuardedBuffer out(expected.size() * 4);
            c.f(bones.data(), src.data(), src.data() + src.size(), influences.data(), out.data());
            SCOPED_TRACE(testing::Message() << c.bones << " bones, channels " << c.channels << ", count " << count);
            ExpectSameFloats(out.floats(), expected.data(), static_cast<int>(expected.size()), "skinned");
        }
}

TEST(VectorRoutinesTest, ZeroWeightsSkinToTheOrigin)
{
    Matrix4x4f bone = TestAffineMatrix(1);
    const float src[6] = {1, 2, 3, 0, 1, 0};
    // Eight zero words read as four weights of 0.0 followed by four indices of bone 0. The blended
    // matrix is then all zero, translation included. Dividing by the sum of the weights would give
    // NaN instead of the expected origin.
    uint32_t influence[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float out[6];
    SkinVerticesPositionsNormals4(&bone, src, src + 6, influence, out);
    for (float f : out)
        EXPECT_EQ(f, 0.0f);
    SkinVerticesPositions2(&bone, src, src + 3, influence, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(VectorRoutinesTest, MatrixRoutines)
{
    Matrix4x4f a = TestAffineMatrix(0);
    // A nonzero value in the bottom row makes the transpose and the products depend on that row
    // too.
    a.Get(3, 2) = -0.25f;
    Matrix4x4f b[3] = {TestAffineMatrix(1), TestAffineMatrix(2), TestAffineMatrix(3)};
    Matrix4x4f f[3] = {TestAffineMatrix(4), TestAffineMatrix(5), TestAffineMatrix(6)};

    Matrix4x4f copy;
    CopyMatrix64(&a, &copy);
    EXPECT_EQ(std::memcmp(copy.m_Data, a.m_Data, 64), 0);

    Matrix4x4f transposed, back;
    TransposeMatrix4x4(&a, &transposed);
    // Zero tolerance, because a transpose moves values and rounds nothing.
    EXPECT_TRUE(MatrixNear(transposed, glm::transpose(ToGlm(a)), 0.0f));
    TransposeMatrix4x4(&transposed, &back);
    EXPECT_EQ(std::memcmp(back.m_Data, a.m_Data, 64), 0);
    // Source and destination are the same matrix here, so the routine must not read an element it
    // has already overwritten.
    TransposeMatrix4x4(&back, &back);
    EXPECT_EQ(std::memcmp(back.m_Data, transposed.m_Data, 64), 0);

    Matrix4x4f product;
    MultiplyMatrix4x4(&a, &b[0], &product);
    EXPECT_TRUE(MatrixNear(product, ToGlm(a) * ToGlm(b[0])));
    // Same arithmetic as the member product.
    Matrix4x4f member = a;
    member.Multiply(b[0]);
    // A bitwise match needs the same order of operations in both products, not just nearly equal
    // results.
    EXPECT_EQ(std::memcmp(member.m_Data, product.m_Data, 64), 0);

    Matrix4x4f pairs[3];
    Matrix4x4f lefts[3] = {a, b[1], f[2]};
    // Multiplies element by element, lefts[i] * f[i], while the chain below shares the single left
    // matrix a across all three entries.
    MultiplyMatrixPairs4x4(lefts, f, pairs, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MatrixNear(pairs[i], ToGlm(lefts[i]) * ToGlm(f[i])));

    Matrix4x4f chain[3];
    MultiplyMatrices4x4(&a, b, f, chain, 3);
    // Each entry is the result of two products, so rounding adds up and the tolerance is given
    // explicitly.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MatrixNear(chain[i], ToGlm(a) * ToGlm(b[i]) * ToGlm(f[i]), 1e-4f));

    // Count 1 with out equal to the B array replaces B[0] by A * B[0] * F[0].
    Matrix4x4f inPlace = b[0];
    MultiplyMatrices4x4(&a, &inPlace, &f[0], &inPlace, 1);
    // Requires the same bits as entry 0 of the run of three, so neither the count nor the shared
    // storage may change the arithmetic.
    EXPECT_EQ(std::memcmp(inPlace.m_Data, chain[0].m_Data, 64), 0);
}
}
