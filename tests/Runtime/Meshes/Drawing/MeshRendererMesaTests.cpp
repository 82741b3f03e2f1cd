// Mesh renderers drawn on Mesa (OpenGL ES 3.0, llvmpipe): twenty cubes as one dynamic batch
// and eight crates of one combined mesh as one static batch, counted by the device's
// statistics and read back against a stored picture.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
using namespace MeshDrawingPictures;
constexpr int kSize = kPictureSize;
// The path points into the source tree, so a run that updates the picture rewrites the stored file
// itself.
const char kGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Meshes/Drawing/fixtures/mesh-batches.png";

// Brings up a real ES 3 device with an off-screen back buffer and one flat-colour shader. A failed
// assertion leaves SetUp early but TearDown still runs, so two flags record how far the start got
// and only what was started is taken down.
class MeshRendererMesa : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        m_Started = true;
        ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(kSize, kSize, 1)) << "the off-screen back buffer is incomplete";
        m_BackBuffer = true;
        // Binding comes after the back buffer is installed, so that drawing and reading back both
        // go to it.
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        const std::string text = ReadShaderText(MOVRA_SOURCE_DIR "/data/demo/shaders/Unlit-Color.shader");
        ShaderErrors errors;
        m_Shader.reset(Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        ASSERT_TRUE(m_Shader) << "Unlit-Color does not build";
    }
    void TearDown() override
    {
        // Meshes free their buffers through the device: before it goes.
        MeshDrawingTest::TearDown();
        // The shader, too, is released while the device still exists. The back buffer follows, and
        // the device is stopped last.
        m_Shader.reset();
        FreeStaticBatchIndexBuffer();
        if (m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        if (m_Started)
            prismel_device::Stop();
    }

    // Sets up view, projection and colour, applies the shader's first pass and returns the channel
    // bindings that drawing needs. It has to be called again for another colour, because the
    // colour goes in when the pass is applied.
    const ShaderChannelBindings* Begin(float r, float g, float b)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        Matrix4x4f projection;
        // The visible area runs from -8 to 8 on both axes, and the positions in Cubes and Crates
        // are chosen to lie inside it.
        projection.SetOrthoLike(-8.0f, 8.0f, -8.0f, 8.0f, -10.0f, 10.0f);
        device.SetViewMatrix(Matrix4x4f());
        device.SetProjectionMatrix(projection);
        m_Sheet.SetVector(FastPropertyName("_Color").index, r, g, b, 1.0f);
        Prismel::Pass& pass = *m_Shader->subShaders[m_Shader->activeSubShader]->passes[0];
        return Prismel::Pass::ApplyPass(pass, 0, &m_Sheet, nullptr);
    }
    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        GetGfxDevice().Clear(7, black, 1.0f, 0);
    }
    std::vector<uint8_t> ReadTopDown()
    {
        std::vector<uint8_t> bottomUp(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, bottomUp.data()));
        std::vector<uint8_t> rgba(bottomUp.size());
        // OpenGL delivers the bottom row first, while the stored picture starts at the top. Output
        // row 0 is therefore copied from row kSize - 1, and the last output row from row 0.
        for (int y = 0; y < kSize; ++y)
            std::copy_n(bottomUp.begin() + (kSize - 1 - y) * kSize * 4, kSize * 4, rgba.begin() + y * kSize * 4);
        return rgba;
    }

    // Twenty small cubes in two rows across the upper half.
    std::vector<BatchInstanceData> Cubes()
    {
        Mesh* cube = Cube();
        std::vector<BatchInstanceData> entries;
        // The column is i % 10 and the row i / 10. Cube 13, for example, lands at x = -6.75 + 3 *
        // 1.5 = -2.25 and y = 2 + 2.5 = 4.5. The scale is uniform, so the shared cube is drawn and
        // no scaled copies are made.
        for (int i = 0; i < 20; ++i)
            entries.push_back(EntryOf(AddRenderer(cube, Vector3f(-6.75f + float(i % 10) * 1.5f, 2.0f + float(i / 10) * 2.5f, 0),
                                                  Vector3f(0.8f, 0.8f, 0.8f))));
        return entries;
    }
    // Eight crates of one combined mesh along the bottom.
    std::vector<BatchInstanceData> Crates()
    {
        Mesh* cube = Cube();
        std::vector<CombineInstance> instances(8);
        for (int k = 0; k < 8; ++k)
        {
            instances[size_t(k)].mesh = cube;
            // The crates run from x = -6.3 to -6.3 + 7 * 1.8 = 6.3 at y = -5, well below the
            // cubes, so the two groups do not cover each other.
            instances[size_t(k)].transform.SetTranslate(Vector3f(-6.3f + float(k) * 1.8f, -5.0f, 0));
        }
        Mesh* combined = NewMesh();
        EXPECT_TRUE(StaticBatchingUtility::CombineVertices(instances, "Crates", *combined, true));
        StaticBatchingUtility::CombineIndices(instances, *combined, false, false);
        combined->OnAfterLoad(4);
        std::vector<BatchInstanceData> entries;
        for (int k = 0; k < 8; ++k)
        {
            // The place of a crate is already in the combined vertices, so its renderer stays at
            // the origin and differs from the others only in its subset.
            MeshRenderer* crate = AddRenderer(combined, Vector3f(0, 0, 0));
            crate->SetSubsetIndex(0, uint32_t(k));
            entries.push_back(EntryOf(crate, k));
        }
        return entries;
    }

    std::unique_ptr<Prismel::Shader> m_Shader;
    Prismel::PropertySheet m_Sheet;
    bool m_Started = false;
    bool m_BackBuffer = false;
};
} // namespace

// Draws the same scene twice, entry by entry and then in two runs. The first picture shows what
// batching must reproduce, and the stored one catches changes that would affect both ways alike.
TEST_F(MeshRendererMesa, BatchesDrawInOneCallEachAndMatchTheStoredPicture)
{
    const std::vector<BatchInstanceData> cubes = Cubes();
    const std::vector<BatchInstanceData> crates = Crates();
    GfxDevice& device = GetGfxDevice();

    // Reference: every entry on its own.
    Clear();
    const ShaderChannelBindings* bindings = Begin(0.2f, 0.9f, 0.3f);
    ASSERT_NE(bindings, nullptr);
    // A list of one cannot batch, so the same function serves as the unbatched reference.
    for (const BatchInstanceData& entry : cubes)
        MeshRenderer::RenderMultiple(&entry, 1, *bindings);
    bindings = Begin(0.9f, 0.6f, 0.2f);
    for (const BatchInstanceData& entry : crates)
        MeshRenderer::RenderMultiple(&entry, 1, *bindings);
    const std::vector<uint8_t> single = ReadTopDown();

    Clear();
    // The statistics go on counting and already contain the reference draws, so the counts are
    // taken before and after and only the difference is checked.
    const GfxDeviceStats::DrawStats drawsBefore = device.GetCurrentStats().GetDrawStats();
    const GfxDeviceStats::BatchStats batchesBefore = device.GetCurrentStats().GetBatchStats();
    // The reference pass ended with the crates' colour, so the cubes' colour has to be applied
    // again.
    bindings = Begin(0.2f, 0.9f, 0.3f);
    MeshRenderer::RenderMultiple(cubes.data(), cubes.size(), *bindings);
    bindings = Begin(0.9f, 0.6f, 0.2f);
    MeshRenderer::RenderMultiple(crates.data(), crates.size(), *bindings);
    const GfxDeviceStats::DrawStats draws = device.GetCurrentStats().GetDrawStats();
    const GfxDeviceStats::BatchStats batches = device.GetCurrentStats().GetBatchStats();
    EXPECT_EQ(draws.calls - drawsBefore.calls, 2) << "twenty cubes and eight crates in two draws";
    EXPECT_EQ(batches.batches - batchesBefore.batches, 2);
    // All 20 cubes and 8 crates must have gone through a batch: 20 + 8 = 28. An entry drawn on its
    // own would lower this number and raise the draw calls.
    EXPECT_EQ(batches.batchedCalls - batchesBefore.batchedCalls, 28);
    const std::vector<uint8_t> batched = ReadTopDown();
    // A few pixels may differ, since a dynamic batch moves the vertices before they reach the
    // buffer and rounding at the edges need not be identical.
    EXPECT_LE(DifferingPixels(batched, single), 4) << "batched and single draws differ";

    // With the variable set, the stored picture is replaced first. The comparison below then reads
    // back what was just written, so such a run says nothing about earlier pictures.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(WritePng(kGolden, batched)) << kGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadPng(kGolden, golden)) << "no stored picture " << kGolden
                                          << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = DifferingPixels(batched, golden);
    // On a mismatch the drawn picture is kept in the temporary directory, where it can be looked
    // at beside the stored one.
    if (differing > 20)
        WritePng(testing::TempDir() + "mesh-batches-actual.png", batched);
    EXPECT_LE(differing, 20) << "pixels differ from " << kGolden;
}
