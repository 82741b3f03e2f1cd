// Skinned mesh renderers skinned through the OpenGL ES 2.0 and 3.0 devices on Mesa: the
// frame pass and drawing-time skinning run CPU jobs that write into the mapped skin buffer;
// with GPU skinning allowed the ES 3 device skins by transform feedback, as the CPU does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// The parameter is the major version of OpenGL ES, so the same test body runs once on each device.
// What can be checked differs between them, because the skin buffer is readable on one only.
class SkinnedMeshMesa : public MeshDrawingTests::MeshDrawingTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        // Set only after a successful start, so that TearDown does not stop a device that never
        // came up.
        m_Started = true;
    }
    void TearDown() override
    {
        // Renderers free their skin buffers through the device: before it goes.
        MeshDrawingTest::TearDown();
        if (m_Started)
            prismel_device::Stop();
    }
    // Makes a bone as an object of its own that the fixture cleans up. No parent is set here, so
    // the local position is also the position in the world.
    Transform* Bone(const Vector3f& position)
    {
        GameObject* bone = Track(CreateGameObject("Bone", "Transform", nullptr));
        Transform* t = dynamic_cast<Transform*>(bone->GetTransform());
        t->SetLocalPosition(position);
        return t;
    }
    // Positions of the skin buffer's stream 0 (positions and normals, 24 bytes a vertex).
    static std::vector<Vector3f> SkinnedPositions(VBO& vbo, int count)
    {
        std::vector<Vector3f> positions;
        VertexStreamMapping mapping;
        // A failed mapping gives an empty list. The callers check the size before they index, so
        // this shows up as a test failure and not as a read past the end.
        if (!vbo.MapVertexStream(mapping, 0))
            return positions;
        for (int v = 0; v < count; ++v)
        {
            Vector3f p;
            // The step from vertex to vertex is the mapping's stride, not the size of a position,
            // because normals lie between the positions.
            memcpy(&p, static_cast<const uint8_t*>(mapping.pointer) + size_t(v) * size_t(mapping.stride), sizeof(p));
            positions.push_back(p);
        }
        vbo.UnmapVertexStream(0);
        return positions;
    }
    bool m_Started = false;
};
} // namespace

TEST_P(SkinnedMeshMesa, TheFramePassAndDrawTimeSkinningFillTheSkinBuffer)
{
    Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(points, 3);
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh->SetNormals(normals, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, kTopologyTriangles);
    std::vector<BoneInfluence> skin(3);
    // Vertex 1 follows bone 1 and the other two keep bone 0. With one full weight each, a vertex
    // moves rigidly with its bone, which makes the expected positions exact.
    skin[1].boneIndex[0] = 1;
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    mesh->SetSkin(skin);
    mesh->GetBindPose().assign(2, Matrix4x4f());
    // Bone 1 is bound at (0, 1, 0), so its bind pose takes that offset away. Vertex 1 at (0, 1, 0)
    // becomes the origin of the bone and then lands wherever the bone stands.
    mesh->GetBindPose()[1].SetTranslate(Vector3f(0, -1, 0));

    GameObject* holder = Track(CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr));
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);
    Transform* upper = Bone(Vector3f(0, 1, 0));
    // The order of this list must match the bone indices of the skin and the order of the bind
    // poses: the fixed bone is 0 and the upper one is 1.
    renderer->SetBones({Bone(Vector3f(0, 0, 0))->GetInstanceID(), upper->GetInstanceID()});

    // Made visible by culling: skinned at its first draw, on the CPU.
    renderer->BecameVisible();
    // Becoming visible marks the renderer as needing a skin but does not skin it. The immediate
    // call below does the work and clears the mark.
    ASSERT_TRUE(renderer->NeedsSkin());
    ASSERT_TRUE(renderer->SkinImmediately(kVertexMaskVertex | kVertexMaskNormal));
    ASSERT_NE(renderer->GetSkinBuffer(), nullptr);
    EXPECT_FALSE(renderer->NeedsSkin());
    // The ES 3 device maps its streams write-only (the old contents invalidated), so the
    // skinned bytes are read back from the ES 2 device's client copy only.
    const bool readable = GetParam() == 2;
    std::vector<Vector3f> skinned;
    if (readable)
    {
        skinned = SkinnedPositions(*renderer->GetSkinBuffer(), 3);
        ASSERT_EQ(skinned.size(), 3u);
        // The bone still stands where it was bound, so bind pose and bone cancel out and the
        // vertex stays in place.
        EXPECT_EQ(skinned[1], Vector3f(0, 1, 0));
    }

    // The frame pass skins every renderer of the skin list.
    upper->SetLocalPosition(Vector3f(2, 3, 0));
    std::vector<SkinnedMeshRenderer*> done;
    // The list receives the renderers that this pass skinned, which makes the check possible on
    // the ES 3 device too, where the bytes cannot be read back.
    SkinnedMeshRenderer::UpdateAll(true, &done);
    ASSERT_EQ(done, std::vector<SkinnedMeshRenderer*>{renderer});
    if (readable)
    {
        skinned = SkinnedPositions(*renderer->GetSkinBuffer(), 3);
        ASSERT_EQ(skinned.size(), 3u);
        EXPECT_EQ(skinned[0], Vector3f(0, 0, 0));
        // Only vertex 1 moves: (0, 1, 0) less the bind offset (0, 1, 0) plus the bone's new place
        // gives (2, 3, 0). Its neighbours hang on the bone that stayed.
        EXPECT_EQ(skinned[1], Vector3f(2, 3, 0));
        EXPECT_EQ(skinned[2], Vector3f(1, 0, 0));
    }

    // Off screen: out of the list, not skinned by the pass.
    renderer->BecameInvisible();
    // The list still holds the renderer from the pass before, so it is emptied first. Otherwise it
    // could not show that nothing was skinned this time.
    done.clear();
    SkinnedMeshRenderer::UpdateAll(true, &done);
    EXPECT_TRUE(done.empty());
}

// The suffix turns the parameter into readable test names, GLES2 and GLES3.
INSTANTIATE_TEST_SUITE_P(Devices, SkinnedMeshMesa, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });

namespace
{
// The ES 3 device skins by transform feedback when the player allows GPU skinning.
class SkinnedMeshGpu : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        m_Started = true;
        // The table is shared by the whole program, so the entry found there is remembered and put
        // back in TearDown.
        m_PreviousSettings = GetManagerFromTable(kPlayerSettings);
        // The test gets settings of its own, so it can switch GPU skinning on and off without
        // touching those that were there before.
        m_Settings = dynamic_cast<PlayerSettings*>(ProduceObject(PlayerSettings::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        SetManagerInTable(kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // The old entry goes back before the test's settings are destroyed, so the table never
        // points at a dead object.
        SetManagerInTable(kPlayerSettings, m_PreviousSettings);
        if (m_Settings != nullptr)
            DestroyObjectNoChecks(m_Settings);
        MeshDrawingTest::TearDown();
        if (m_Started)
            prismel_device::Stop();
    }
    // Stream 0 of a transform-feedback skin buffer, read back through a read mapping.
    static std::vector<float> ReadGpuStream(VBO& vbo, size_t floats)
    {
        std::vector<float> out(floats, 0.0f);
        // The cast holds because this fixture always starts the ES 3 device, whose buffers are of
        // this type.
        auto& gles3 = static_cast<GLES3VBO&>(vbo);
        DataBufferGLES30* buffer = gles3.GetStreamBuffer(0, gles3.GetCurrentBufferIndex(0));
        // A buffer that is no transform-feedback target gives an empty result. The caller compares
        // the size, so skinning that fell back to the CPU fails there with a clear message.
        if (buffer == nullptr || buffer->GetBinding() != kDataBufferTransformFeedback)
            return {};
        // The copy-read target is used only for transfers, so binding here leaves the vertex and
        // transform-feedback bindings alone. It is set back to zero at the end.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer->GetName());
        const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(floats * 4), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            memcpy(out.data(), mapped, floats * 4);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return mapped != nullptr ? out : std::vector<float>();
    }
    Transform* Bone(const Vector3f& position)
    {
        GameObject* bone = Track(CreateGameObject("Bone", "Transform", nullptr));
        Transform* t = dynamic_cast<Transform*>(bone->GetTransform());
        t->SetLocalPosition(position);
        return t;
    }
    bool m_Started = false;
    Object* m_PreviousSettings = nullptr;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(SkinnedMeshGpu, TheFramePassSkinsOnTheGpuAsTheCpuDoes)
{
    // A strip of vertices, each with two bones: positions, normals and tangents.
    Mesh* mesh = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    // Twelve vertices in two columns, with weights that pass gradually from one bone to the other,
    // so that blending is tested and not just rigid movement.
    constexpr int kCount = 12;
    std::vector<Vector3f> points, normals;
    std::vector<Vector4f> tangents;
    std::vector<BoneInfluence> skin(kCount);
    std::vector<uint16_t> indices;
    for (int v = 0; v < kCount; ++v)
    {
        points.push_back(Vector3f(0.3f * float(v % 2), 0.25f * float(v / 2), 0.1f * float(v % 3)));
        normals.push_back(Vector3f(0, 0, 1));
        // The sign in w alternates, so a routine that wrote a constant there would be noticed.
        tangents.push_back(Vector4f{1, 0, 0, v % 2 ? -1.0f : 1.0f});
        skin[size_t(v)].boneIndex[0] = 0;
        skin[size_t(v)].boneIndex[1] = 1;
        // The two weights add up to 1. Vertex 0 hangs entirely on bone 0, vertex 11 entirely on
        // bone 1, and vertex 5 has 6/11 and 5/11.
        skin[size_t(v)].weight[0] = 1.0f - float(v) / float(kCount - 1);
        skin[size_t(v)].weight[1] = float(v) / float(kCount - 1);
    }
    // Three neighbouring vertices make a triangle, starting at vertices 0 to 9, so there are 10
    // triangles and 30 indices.
    for (int v = 0; v + 2 < kCount; ++v)
        for (int k : {v, v + 1, v + 2})
            indices.push_back(uint16_t(k));
    mesh->SetVertices(points.data(), kCount);
    mesh->SetNormals(normals.data(), kCount);
    mesh->SetTangents(tangents.data(), kCount);
    mesh->SetIndices(indices.data(), int(indices.size()), kTopologyTriangles);
    mesh->SetSkin(skin);
    mesh->GetBindPose().assign(2, Matrix4x4f());
    mesh->GetBindPose()[1].SetTranslate(Vector3f(0, -1, 0));

    GameObject* holder = Track(CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr));
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->GetGPUSkinning(), nullptr) << "asked for at load, before any skin";
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(2);
    Transform* upper = Bone(Vector3f(0, 1, 0));
    renderer->SetBones({Bone(Vector3f(0, 0, 0))->GetInstanceID(), upper->GetInstanceID()});
    // The turn about z leaves the normals along z alone but swings the tangents. Blending a turned
    // with an unturned tangent shortens it, to about 0.94 at vertex 5, which is why the comparison
    // below has to normalise.
    upper->SetLocalEulerAngles(Vector3f(0, 0, 40));
    upper->SetLocalPosition(Vector3f(0.5f, 1.2f, 0));
    renderer->BecameVisible();

    // Not allowed by the player: the CPU path.
    SkinMeshInfo record;
    // The flag only permits the GPU for this pass. The player setting has to allow it as well, and
    // at this point it does not.
    ASSERT_TRUE(renderer->PrepareSkin(mesh->GetAvailableChannels(), kSkinPassAllowGPU, record));
    EXPECT_FALSE(record.onGPU);
    // A prepared record has to be released even though nothing was skinned with it, and the same
    // goes for the two prepared later.
    record.Release();

    m_Settings->gpuSkinning = true;
    SkinMeshInfo gpuRecord;
    ASSERT_TRUE(renderer->PrepareSkin(mesh->GetAvailableChannels(), kSkinPassAllowGPU, gpuRecord));
    EXPECT_TRUE(gpuRecord.onGPU);
    ASSERT_NE(renderer->GetGPUSkinning(), nullptr);
    // The GPU writes straight into the renderer's skin buffer, so no copy is needed between
    // skinning and drawing.
    EXPECT_EQ(renderer->GetGPUSkinning()->GetDestVBO(), renderer->GetSkinBuffer());
    // The CPU routine on the same record is the reference.
    const int stride = gpuRecord.inStride;
    std::vector<uint8_t> reference(size_t(stride) * kCount);
    // The copy borrows the inputs of the prepared record, so both routines start from the same
    // vertices, weights and matrices. What belongs to the GPU path is cleared and the output is
    // sent to plain memory.
    SkinMeshInfo cpu = gpuRecord;
    cpu.onGPU = false;
    cpu.gpuSkinning = nullptr;
    cpu.tempMemory = nullptr;
    cpu.outVertices = reference.data();
    cpu.outStride = stride;
    ASSERT_TRUE(DeformSkinnedMesh(cpu));
    // Released only after the CPU routine has run, since that reads through pointers taken from
    // this record. The copy is not released, because it owns nothing of its own.
    gpuRecord.Release();

    // Draws (transform feedback too) need a complete framebuffer; the surfaceless context has none.
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // Nothing is looked at in this surface, so a tiny one will do. It exists only to make the
    // framebuffer complete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    std::vector<SkinnedMeshRenderer*> done;
    GfxDeviceStats& stats = GetGfxDevice().GetCurrentStats();
    // The counters run on over the frame, so the test compares with the values from just before
    // the pass.
    const int64_t meshesBefore = stats.GetSkinnedMeshes();
    const int64_t verticesBefore = stats.GetSkinnedVertices();
    // The setting is still on, so this pass takes the GPU path and fills the buffer read back
    // below.
    SkinnedMeshRenderer::UpdateAll(true, &done);
    EXPECT_EQ(stats.GetSkinnedMeshes(), meshesBefore + 1) << "a GPU skin counts in the frame statistics";
    EXPECT_EQ(stats.GetSkinnedVertices(), verticesBefore + kCount);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    ASSERT_EQ(done, std::vector<SkinnedMeshRenderer*>{renderer});
    // A stride of 40 bytes is 10 floats, which for 12 vertices makes 120.
    const std::vector<float> gpu = ReadGpuStream(*renderer->GetSkinBuffer(), size_t(stride / 4) * kCount);
    // Position and normal take 3 floats each and the tangent 4, so a vertex has 10 floats or 40
    // bytes. The loop below steps by a fixed 10, which is right only for this layout.
    ASSERT_EQ(stride, 40);
    ASSERT_EQ(gpu.size(), size_t(stride / 4) * kCount) << "the skin buffer is no transform-feedback target";
    const float* expected = reinterpret_cast<const float*>(reference.data());
    // Positions as the CPU writes them; the GPU program normalises the blended normal and
    // tangent direction (the tangent's w is copied).
    auto normalised = [](const float* v) {
        // The length is never zero here: the normals keep their direction, and two tangents 40
        // degrees apart cannot cancel each other out.
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::vector<float>{v[0] / length, v[1] / length, v[2] / length};
    };
    for (int v = 0; v < kCount; ++v)
    {
        const float* g = gpu.data() + size_t(v) * 10;
        const float* c = expected + size_t(v) * 10;
        // Within a vertex the normal starts at float 3, the tangent at float 6, and its sign is
        // float 9. Only the CPU side is normalised here, as the GPU values arrive that way.
        const std::vector<float> normal = normalised(c + 3), tangent = normalised(c + 6);
        for (int k = 0; k < 3; ++k)
        {
            // The two sides compute in different places and round differently, so the values are
            // compared with a small tolerance.
            ASSERT_NEAR(g[k], c[k], 1e-4f) << "position of vertex " << v;
            ASSERT_NEAR(g[3 + k], normal[size_t(k)], 1e-4f) << "normal of vertex " << v;
            ASSERT_NEAR(g[6 + k], tangent[size_t(k)], 1e-4f) << "tangent of vertex " << v;
        }
        // The sign is passed through without arithmetic, so it must match exactly.
        ASSERT_EQ(g[9], c[9]) << "tangent sign of vertex " << v;
    }

    // Not allowed any more: back on the CPU (the buffer changes kind).
    m_Settings->gpuSkinning = false;
    SkinMeshInfo back;
    // The setting is looked at when a skin is prepared, not fixed when the renderer is loaded, so
    // a renderer that has already skinned on the GPU must be able to go back.
    ASSERT_TRUE(renderer->PrepareSkin(mesh->GetAvailableChannels(), kSkinPassAllowGPU, back));
    EXPECT_FALSE(back.onGPU);
    back.Release();
}
