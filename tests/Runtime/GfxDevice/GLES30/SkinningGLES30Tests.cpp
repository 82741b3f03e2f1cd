/*
 * Checks skinning by transform feedback against the CPU routines, using seeded random meshes, and
 * tests how the bone store is picked, what the generated shader text holds and when buffers grow.
 * CheckSkinning builds one mesh, skins it both ways and compares the results vertex by vertex.
 * WithLimits edits the shared capabilities for the length of a callback, which lets one machine go
 * through the uniform, uniform-block and texture stores. Skinning objects must therefore be given
 * their bones inside that callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/SkinningGLES30.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/VectorRoutines.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace skinning_gles30_tests
{
// Runs the check with changed limits, then restores the detected ones.
template <class Check>
void WithLimits(int vertexUniformComponents, bool uniformBuffers, Check check)
{
    GLES30Capabilities& caps = GetGLES30Caps();
    const GLES30Capabilities saved = caps;
    caps.vertexUniformComponentLimit = vertexUniformComponents;
    caps.uniformBufferSkinning = uniformBuffers;
    // A failed ASSERT in the check returns from the check alone, so the saved limits are still put
    // back.
    check();
    caps = saved;
}

// Brings CPU normals and tangents to unit length before they are compared with the GPU output,
// since a weighted blend of several rotations can shorten a vector. A zero vector stays zero
// instead of being divided by its length.
std::vector<float> Normalised(const float* v, int count)
{
    float length = 0.0f;
    for (int i = 0; i < count; ++i)
        length += v[i] * v[i];
    length = std::sqrt(length);
    std::vector<float> out(v, v + count);
    for (float& x : out)
        x = length > 0.0f ? x / length : 0.0f;
    return out;
}

// One mesh setup, the limits to pretend while skinning it and the kind of bone store those limits
// must lead to.
struct SkinCase
{
    int boneCount;
    int bonesPerVertex;
    uint32_t channelMask;
    int uniformComponents;
    bool uniformBuffers;
    int expectedStore;
};

// Skins a mesh on the GPU into a destination buffer and compares it with the CPU routine.
void CheckSkinning(GfxDeviceGLES30& device, const SkinCase& c)
{
    const bool normals = (c.channelMask & kShaderChannelMaskNormal) != 0;
    const bool tangents = (c.channelMask & kShaderChannelMaskTangent) != 0;
    // Position takes 3 floats, a normal 3 and a tangent 4, so a vertex with all of them has 10
    // floats and a stride of 40 bytes.
    const int floats = 3 + (normals ? 3 : 0) + (tangents ? 4 : 0);
    const int stride = floats * 4;
    const int vertexCount = 100;
    // Seeded from the case, so a failure can be repeated with the same mesh: 30 bones with 4 per
    // vertex gives seed 304.
    std::mt19937 random(static_cast<unsigned>(c.boneCount * 10 + c.bonesPerVertex));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * floats);
    for (float& v : vertices)
        v = unit(random);
    // The last float of a tangent is a sign, not a direction, so it is set to 1 or -1 by turns in
    // place of the random value.
    if (tangents)
        for (int i = 0; i < vertexCount; ++i)
            vertices[static_cast<size_t>(i) * floats + floats - 1] = i % 2 ? 1.0f : -1.0f;
    // A single influence is stored as a bare 4-byte bone index. Otherwise each one needs a float
    // weight and an index: 2 x 8 = 16 bytes or 4 x 8 = 32.
    const size_t influenceBytes = c.bonesPerVertex == 1 ? 4 : (c.bonesPerVertex == 2 ? 16 : 32);
    std::vector<uint8_t> influences(influenceBytes * vertexCount);
    for (int i = 0; i < vertexCount; ++i)
    {
        uint8_t* at = influences.data() + influenceBytes * i;
        if (c.bonesPerVertex == 1)
        {
            const int32_t bone = static_cast<int32_t>(random() % c.boneCount);
            std::memcpy(at, &bone, 4);
            continue;
        }
        float weights[4] = {};
        float sum = 0.0f;
        // The added 0.1 keeps each weight above zero, so the sum can be divided by safely; after
        // the division the weights add up to one.
        for (int w = 0; w < c.bonesPerVertex; ++w)
            sum += weights[w] = 0.1f + std::fabs(unit(random));
        for (int w = 0; w < c.bonesPerVertex; ++w)
        {
            weights[w] /= sum;
            const int32_t bone = static_cast<int32_t>(random() % c.boneCount);
            std::memcpy(at + 4 * w, &weights[w], 4);
            // Weights come first and the indices follow as a block: with 4 bones per vertex, index
            // 1 sits at byte 16 + 4 = 20. Two slots may name the same bone.
            std::memcpy(at + 4 * c.bonesPerVertex + 4 * w, &bone, 4);
        }
    }
    std::vector<Matrix4x4f> bones(static_cast<size_t>(c.boneCount));
    for (int b = 0; b < c.boneCount; ++b)
    {
        Matrix4x4f rotation;
        // Unit scale keeps the matrix a rotation and a translation, so normals can be turned by
        // the same matrix as positions.
        rotation.SetTRS(Vector3f(unit(random), unit(random), unit(random)),
                        Quaternionf::FromEulerRad(Vector3f(unit(random), unit(random), unit(random))),
                        Vector3f(1.0f, 1.0f, 1.0f));
        bones[static_cast<size_t>(b)] = rotation;
    }

    VBO* destination = device.CreateVBO();
    VertexBufferData layout;
    // Follows the interleaving of the source vertices, so both results can be compared float by
    // float; tangents start at byte 24 behind normals, or at 12 without them.
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    if (normals)
        layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    if (tangents)
        layout.channels[kShaderChannelTangent] = {0, static_cast<uint8_t>(normals ? 24 : 12), kChannelFormatFloat, 4};
    layout.streams[0].channelMask = c.channelMask;
    layout.streams[0].stride = static_cast<uint32_t>(stride);
    layout.vertexCount = vertexCount;
    destination->UpdateVertexData(layout);

    std::vector<float> gpu(vertices.size(), 0.0f);
    WithLimits(c.uniformComponents, c.uniformBuffers, [&]() {
        GPUSkinningInfo* skin = device.CreateGPUSkinningInfo();
        ASSERT_NE(skin, nullptr);
        skin->SetVertexCount(vertexCount);
        skin->SetChannelMask(c.channelMask);
        skin->SetStride(stride);
        skin->SetBonesPerVertex(c.bonesPerVertex);
        skin->SetDestVBO(destination);
        device.UpdateSkinSourceData(skin, vertices.data(), influences.data(), true);
        // The store is looked up after this call, so the bones must be handed over while the
        // changed limits hold.
        device.UpdateSkinBonePoses(skin, c.boneCount, bones.data());
        auto* tf = static_cast<TransformFeedbackSkinningInfo*>(skin);
        ASSERT_NE(tf->GetBoneStore(), nullptr);
        EXPECT_EQ(tf->GetBoneStore()->GetKind(), c.expectedStore);
        EXPECT_NE(tf->GetProgramName(), 0u);
        device.SkinOnGPU(skin, true);
        GLES3VBO* vbo = static_cast<GLES3VBO*>(destination);
        // The buffer index is asked for after the skinning, so the read goes to the buffer stream
        // 0 uses now.
        DataBufferGLES30* buffer = vbo->GetStreamBuffer(0, vbo->GetCurrentBufferIndex(0));
        ASSERT_EQ(buffer->GetBinding(), kDataBufferTransformFeedback);
        // The copy-read target is used because binding there disturbs neither vertex array nor
        // transform feedback bindings. Mapping for reading waits until the GPU has finished
        // writing.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer->GetName());
        const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(gpu.size() * 4),
                                              GL_MAP_READ_BIT);
        ASSERT_NE(mapped, nullptr);
        std::memcpy(gpu.data(), mapped, gpu.size() * 4);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        device.DeleteGPUSkinningInfo(skin);
    });
    device.DeleteVBO(destination);

    std::vector<float> cpu(vertices.size(), 0.0f);
    const void* end = vertices.data() + vertices.size();
    typedef void (*Routine)(const Matrix4x4f*, const void*, const void*, const void*, void*);
    const Routine routines[3][3] = {
        {&SkinVerticesPositions1, &SkinVerticesPositions2, &SkinVerticesPositions4},
        {&SkinVerticesPositionsNormals1, &SkinVerticesPositionsNormals2, &SkinVerticesPositionsNormals4},
        {&SkinVerticesPositionsNormalsTangents1, &SkinVerticesPositionsNormalsTangents2,
         &SkinVerticesPositionsNormalsTangents4}};
    // The row follows the channels and the column the influences: tangents with 4 bones pick
    // routines[2][2]. Row 2 also writes normals, so a mask with tangents has to include them.
    const int row = tangents ? 2 : (normals ? 1 : 0);
    const int column = c.bonesPerVertex == 1 ? 0 : (c.bonesPerVertex == 2 ? 1 : 2);
    routines[row][column](bones.data(), vertices.data(), end, influences.data(), cpu.data());
    for (int i = 0; i < vertexCount; ++i)
    {
        const float* g = gpu.data() + static_cast<size_t>(i) * floats;
        const float* r = cpu.data() + static_cast<size_t>(i) * floats;
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(g[k], r[k], 1e-4f) << "vertex " << i << " bones " << c.boneCount;
        if (normals)
        {
            const std::vector<float> n = Normalised(r + 3, 3);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(g[3 + k], n[static_cast<size_t>(k)], 1e-4f) << "normal of vertex " << i;
        }
        if (tangents)
        {
            const int t = normals ? 6 : 3;
            const std::vector<float> n = Normalised(r + t, 3);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(g[t + k], n[static_cast<size_t>(k)], 1e-4f) << "tangent of vertex " << i;
            // The sign is not blended, so it has to match exactly, without a tolerance.
            ASSERT_EQ(g[t + 3], r[t + 3]);
        }
    }
}

TEST(SkinningGLES30, GpuSkinningMatchesCpuSkinningForEveryStore)
{
    REQUIRE_GLES3_DEVICE();
    const uint32_t p = kShaderChannelMaskVertex;
    const uint32_t pn = p | kShaderChannelMaskNormal;
    const uint32_t pnt = pn | kShaderChannelMaskTangent;
    const int detected = GetGLES30Caps().vertexUniformComponentLimit;
    // A bone takes three vec4, that is 12 components: 30 bones need 360, which fits even the 1024
    // that OpenGL ES 3.0 guarantees, while 9 bones need 108 and overflow a limit of 64.
    const SkinCase cases[] = {
        {30, 4, pnt, detected, true, kTFMethodUniform},
        {17, 2, pn, detected, true, kTFMethodUniform},
        {5, 1, p, detected, true, kTFMethodUniform},
        // Few uniform components: the uniform block, or the float texture without it.
        {40, 4, pn, 64, true, kTFMethodUniformBuffer},
        {40, 4, pnt, 64, false, kTFMethodTexture},
        {9, 1, pn, 64, false, kTFMethodTexture},
    };
    for (const SkinCase& c : cases)
        CheckSkinning(*device, c);
    // CheckSkinning binds buffers with direct GL calls, so the device must not rely on its cached
    // state afterwards.
    device->InvalidateState();
}

TEST(SkinningGLES30, StoreChoiceAndProgramTexts)
{
    REQUIRE_GLES3_DEVICE();
    // 32 bones need 384 components. 82 bones need 984, which is below 1024 and still must be
    // refused, so the rule is stricter than a plain comparison with the limit.
    WithLimits(1024, true, []() {
        EXPECT_TRUE(UniformTFMethodCanHandle(32));
        EXPECT_FALSE(UniformTFMethodCanHandle(82));
        EXPECT_EQ(CreateTFMethodFor(32)->GetKind(), kTFMethodUniform);
    });
    // An Adreno renderer has no uniform-block skinning: 104 bones go to the texture.
    WithLimits(1024, false, []() { EXPECT_EQ(CreateTFMethodFor(104)->GetKind(), kTFMethodTexture); });
    const std::string uniform = GenerateSkinningVertexText(1, 4, kTFMethodUniform, 32);
    EXPECT_NE(uniform.find("const int max_bone_count = 32;\n"), std::string::npos);
    EXPECT_NE(uniform.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);
    EXPECT_EQ(uniform.find("in_normal"), std::string::npos);
    // With one bone per vertex the index is a plain int and no weights are declared.
    const std::string one = GenerateSkinningVertexText(1, 1, kTFMethodUniform, 8);
    EXPECT_NE(one.find("in int in_boneIndices;\n"), std::string::npos);
    EXPECT_EQ(one.find("in_boneWeights"), std::string::npos);
    EXPECT_NE(GenerateSkinningVertexText(35, 2, kTFMethodUniformBuffer, 8).find("uniform MtxBlock"), std::string::npos);
    EXPECT_NE(GenerateSkinningVertexText(3, 4, kTFMethodTexture, 8).find("uniform highp sampler2D bones;\n"),
              std::string::npos);
    // Packs the mask from bit 0, the bones per vertex from bit 16, the method from bit 19 and the
    // bone count from bit 25, here 0x100C0023. The last product is 64 bits wide, so counts of 128
    // and more do not overflow.
    EXPECT_EQ(SkinningProgramKey(35, 4, 1, 8), 35u + 4u * 0x10000u + 0x80000u + 8ull * 0x2000000u);
}

TEST(SkinningGLES30, QueueAndSourceGrowth)
{
    REQUIRE_GLES3_DEVICE();
    GPUSkinningInfo* skin = device->CreateGPUSkinningInfo();
    auto* tf = static_cast<TransformFeedbackSkinningInfo*>(skin);
    std::vector<float> vertices(8 * 6, 0.5f);
    std::vector<int32_t> influences(8, 0);
    skin->SetVertexCount(4);
    skin->SetChannelMask(kShaderChannelMaskVertex | kShaderChannelMaskNormal);
    skin->SetStride(24);
    skin->SetBonesPerVertex(1);
    skin->UpdateSourceData(vertices.data(), influences.data(), false);
    // 6 floats and one bone index make 7 words a vertex: 4 x 7 x 4 = 112 bytes, and 224 once there
    // are 8 vertices.
    EXPECT_EQ(tf->GetSourceCapacity(), 4u * 7u * 4u);
    // Growing recreates the source buffer and uploads without the force flag.
    skin->SetVertexCount(8);
    gles3_test::CallCounter calls;
    skin->UpdateSourceData(vertices.data(), influences.data(), false);
    EXPECT_EQ(tf->GetSourceCapacity(), 8u * 7u * 4u);
    EXPECT_EQ(calls.Calls(), 4u);
    // A fresh counter, because each one counts from its construction. With size and flag unchanged
    // the upload falls away, leaving 2 calls instead of 4.
    gles3_test::CallCounter unchanged;
    skin->UpdateSourceData(vertices.data(), influences.data(), false);
    EXPECT_EQ(unchanged.Calls(), 2u);

    const Matrix4x4f identity[1];
    skin->UpdateSourceBones(1, identity);
    // One bone was passed and 8 are reported, so the stored count is padded and may exceed the
    // number of matrices given.
    EXPECT_EQ(tf->GetBoneCount(), 8);
    // Varyings in the order pos, normal.
    GLint varyings = 0;
    glGetProgramiv(tf->GetProgramName(), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(varyings, 2);
    // Queued twice, the same object counts once. Deleting it must also take it off the queue, or
    // the queue would keep a pointer to a dead object.
    skin->SkinToDestVBO(false);
    skin->SkinToDestVBO(false);
    EXPECT_EQ(GetQueuedSkinCount(), 1u);
    device->DeleteGPUSkinningInfo(skin);
    EXPECT_EQ(GetQueuedSkinCount(), 0u);
}
}
