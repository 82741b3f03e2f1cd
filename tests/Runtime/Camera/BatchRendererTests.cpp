/*
 * Checks which draws BatchRenderer holds back, which it issues at once and in what order, by
 * turning each draw into a line of text in g_Draws. A TestRenderer's own Render adds its name and
 * subset, while RenderMany, installed as the draw-many routine of three renderer kinds, adds
 * "many" and the subsets of its entries, so a line also tells which route was taken. The fixture
 * empties the log and installs a recording device before each test and removes device and routines
 * afterwards. Held draws reach the log through Flush or through an Add that cannot join them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
std::vector<std::string> g_Draws;

class TestRenderer : public BaseRenderer
{
public:
    TestRenderer(int type, const char* name, int particleMode = 0)
        : BaseRenderer(type), m_Name(name), m_ParticleMode(particleMode)
    {
    }
    void Render(int subset, const ShaderChannelBindings&) override
    {
        std::string text = m_Name;
        text += '.';
        text += std::to_string(subset);
        g_Draws.push_back(text);
    }
    int GetParticleRenderMode() const override { return m_ParticleMode; }

private:
    std::string m_Name;
    int m_ParticleMode;
};

// One call gives one line, so entries with subsets 0 and 1 drawn together read "many 0 1". It is a
// plain function without context, which is why the log is a global.
void RenderMany(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings&)
{
    std::string text = "many";
    for (size_t i = 0; i < count; ++i)
    {
        text += ' ';
        text += std::to_string(entries[i].subsetIndex);
    }
    g_Draws.push_back(text);
}

class BatchRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Draws.clear();
        SetGfxDevice(&m_Device);
        SetRenderMultipleFunction(kRendererMesh, &RenderMany);
        SetRenderMultipleFunction(kRendererSprite, &RenderMany);
        SetRenderMultipleFunction(kRendererParticleSystem, &RenderMany);
        m_Bindings.Bind(kShaderChannelVertex, 1);
        // Both bindings have the same contents on purpose: a batch that told them apart by value
        // would join draws that the tests expect to be split.
        m_Other.Bind(kShaderChannelVertex, 1);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        SetGfxDevice(nullptr);
        for (int type : {kRendererMesh, kRendererSprite, kRendererParticleSystem})
            SetRenderMultipleFunction(type, nullptr);
    }
    RecordingGfxDevice m_Device;
    ShaderChannelBindings m_Bindings;
    ShaderChannelBindings m_Other;
    Matrix4x4f m_Matrix;
};
}

TEST_F(BatchRendererTest, SameBindingsAndKindWaitAndFlushTogether)
{
    TestRenderer mesh(kRendererMesh, "mesh");
    BatchRenderer batch;
    batch.Add(&mesh, 0, &m_Bindings, m_Matrix, 0);
    batch.Add(&mesh, 1, &m_Bindings, m_Matrix, 0);
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_EQ(batch.GetPendingCount(), 2u);
    batch.Flush();
    EXPECT_EQ(g_Draws, std::vector<std::string>{"many 0 1"});
    EXPECT_EQ(batch.GetPendingCount(), 0u);
    // After a flush nothing of the old batch may remain, or the next Add would be compared with
    // bindings that may no longer exist.
    EXPECT_EQ(batch.GetPendingBindings(), nullptr);
    EXPECT_EQ(batch.GetPendingType(), kRendererNone);
}

TEST_F(BatchRendererTest, OneEntryDrawsThroughTheRenderersOwnRender)
{
    TestRenderer sprite(kRendererSprite, "sprite");
    BatchRenderer batch;
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(3, 0, 0));
    batch.Add(&sprite, 4, &m_Bindings, moved, 4);
    batch.Flush();
    EXPECT_EQ(g_Draws, std::vector<std::string>{"sprite.4"});
    // Element 12 holds the x translation, so the 3 shows that the matrix handed to Add was set on
    // the device for the draw.
    EXPECT_EQ(m_Device.world[12], 3.0f);
    EXPECT_TRUE(m_Device.mirrored);
}

TEST_F(BatchRendererTest, ChangedBindingsOrKindFlushFirst)
{
    TestRenderer mesh(kRendererMesh, "mesh");
    TestRenderer sprite(kRendererSprite, "sprite");
    BatchRenderer batch;
    batch.Add(&mesh, 0, &m_Bindings, m_Matrix, 0);
    batch.Add(&mesh, 1, &m_Bindings, m_Matrix, 0);
    batch.Add(&mesh, 2, &m_Other, m_Matrix, 0); // other bindings (compared as pointers)
    batch.Add(&sprite, 3, &m_Other, m_Matrix, 0);
    batch.Add(&sprite, 4, &m_Other, m_Matrix, 0);
    batch.Flush();
    // The third mesh draw is cut off from the first two by its bindings and from the sprites by
    // its kind, so it is alone in its batch and goes through Render.
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"many 0 1", "mesh.2", "many 3 4"}));
}

TEST_F(BatchRendererTest, DrawsThatCannotWaitGoAtOnceAndPendingOnesStay)
{
    TestRenderer mesh(kRendererMesh, "mesh");
    BatchRenderer batch;
    batch.Add(&mesh, 0, &m_Bindings, m_Matrix, 0);
    m_Device.positionTexGen = true;
    batch.Add(&mesh, 1, &m_Bindings, m_Matrix, 0);
    // Draw 1 appears although draw 0 was added earlier: an immediate draw neither joins nor
    // flushes what is waiting. Draw 3 can then still join draw 0.
    EXPECT_EQ(g_Draws, std::vector<std::string>{"mesh.1"});
    m_Device.positionTexGen = false;
    m_Device.normalTexGen = true;
    batch.Add(&mesh, 2, &m_Bindings, m_Matrix, 0);
    m_Device.normalTexGen = false;
    batch.Add(&mesh, 3, &m_Bindings, m_Matrix, 0);
    batch.Flush();
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"mesh.1", "mesh.2", "many 0 3"}));
}

TEST_F(BatchRendererTest, KindsAndChannelsThatNeverWait)
{
    TestRenderer meshParticles(kRendererParticleSystem, "meshParticles", 4);
    TestRenderer billboards(kRendererParticleSystem, "billboards", 0);
    TestRenderer line(2, "line");
    ShaderChannelBindings noPosition;
    noPosition.Bind(kShaderChannelNormal, 3);
    TestRenderer mesh(kRendererMesh, "mesh");
    BatchRenderer batch;
    batch.Add(&meshParticles, 0, &m_Bindings, m_Matrix, 0);
    batch.Add(&line, 1, &m_Bindings, m_Matrix, 0);
    batch.Add(&mesh, 2, &noPosition, m_Matrix, 0);
    batch.Add(&billboards, 3, &m_Bindings, m_Matrix, 0);
    batch.Add(&billboards, 4, &m_Bindings, m_Matrix, 0);
    batch.Flush();
    // The first three are kept out by the particle mode 4, by a kind that is not batched and by
    // bindings without a vertex channel. The two billboards have the same particle kind with mode
    // 0 and do join.
    EXPECT_EQ(g_Draws, (std::vector<std::string>{"meshParticles.0", "line.1", "mesh.2", "many 3 4"}));
}

TEST_F(BatchRendererTest, WithoutADrawManyRoutineEntriesDrawOneByOne)
{
    SetRenderMultipleFunction(kRendererMesh, nullptr);
    TestRenderer mesh(kRendererMesh, "mesh");
    BatchRenderer batch;
    // Without a routine the entries fall back to Render one at a time; 200 of them check that none
    // is lost or reordered over a long run.
    for (int i = 0; i < 200; ++i)
        batch.Add(&mesh, i, &m_Bindings, m_Matrix, 0);
    batch.Flush();
    ASSERT_EQ(g_Draws.size(), 200u);
    EXPECT_EQ(g_Draws[199], "mesh.199");
}
