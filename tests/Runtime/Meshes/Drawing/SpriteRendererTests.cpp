// Sprite renderers on a recording device: the batch cuts of a run, the tint as every vertex
// carries it, the texture properties in the renderer's block and how the render loop's
// renderer batch hands that block over and keeps runs of different blocks apart.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"

namespace
{
// Counts the dynamic batches and the index room each one asked for.
class BatchCountingDevice : public RecordingGfxDevice
{
public:
    // Notes the request before passing it to the base class, so the recorded batch still runs as
    // usual. One entry is added per batch in the order they begin, so comparing the whole vector
    // checks the sizes, the number and the order of the cuts at once.
    void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int topology) override
    {
        batchIndices.push_back(maxIndices);
        batchMask = channelMask;
        RecordingGfxDevice::BeginDynamicBatching(bindings, channelMask, maxVertices, maxIndices, topology);
    }
    // Only counts the call. The base class still receives the block, which lets a test count
    // hand-overs and afterwards look at the block that is pending.
    void SetMaterialProperties(const PropertyBlock& block) override
    {
        ++propertyHandOvers;
        RecordingGfxDevice::SetMaterialProperties(block);
    }
    // Grows for as long as the fixture lives. A test that runs several cases has to clear it in
    // between.
    std::vector<uint32_t> batchIndices;
    // Holds the mask of the latest batch only, because each new batch overwrites it.
    uint32_t batchMask = 0;
    int propertyHandOvers = 0;
};

// The stored form of a dynamic vertex of position, colour and uv.
struct SpriteDrawVertex
{
    // The field order is the byte order in the device's vertex memory: 12 bytes of position, 4 of
    // packed colour, 8 of uv.
    float x, y, z;
    uint32_t color;
    float u, v;
};
// Vertices() copies raw bytes into this struct. With any padding, each vertex after the first
// would be read from the wrong offset.
static_assert(sizeof(SpriteDrawVertex) == 24, "position, colour, uv");

// A global, because the colour space query is a plain function pointer and has no fixture to read
// from. It must hold the wanted space before the query is asked.
int g_ColorSpaceForTest = 0;
bool TestPlayerColorSpace(int& colorSpace)
{
    colorSpace = g_ColorSpaceForTest;
    return true;
}
bool TestSRGBReadWrite() { return true; }

class SpriteRendererTest : public MeshDrawingTests::MeshDrawingTest
{
protected:
    // The base fixture is set up first, then the recording device becomes the global one that the
    // renderers draw to. Bits 0, 2 and 3 of the source map add up to 1 + 4 + 8 = 0x0D, the same
    // mask the tests expect the device to be asked for.
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        SetGfxDevice(&device);
        bindings.sourceMap = (1u << 0) | (1u << 2) | (1u << 3);
    }
    void TearDown() override
    {
        // Drains renderers still waiting for registration while the base fixture's objects can
        // still be looked up by id. The cast skips ids that belong to other kinds of object, and
        // the limit of four passes ends the loop even if the pending count does not reach zero.
        for (int pass = 0; pass < 4 && Renderer::GetPendingRegistrationCount() > 0; ++pass)
            for (int32_t id : m_Made)
                if (Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceId(id)))
                    renderer->UpdatePendingRegistration(false);
        MeshDrawingTest::TearDown();
        // The queries and the device are global state. Left in place, the colour space would carry
        // over into later tests, and the device pointer would outlive the fixture member it points
        // to.
        SetActiveColorSpaceQueries(nullptr, nullptr);
        SetGfxDevice(nullptr);
    }

    // A sprite of `indexCount` indices over a unit quad's four corners (uv = corner).
    Sprite* MakeSprite(uint32_t indexCount, Texture2D* texture = nullptr)
    {
        Sprite* sprite = dynamic_cast<Sprite*>(MakeAt(Sprite::kClassId, 0));
        SpriteRenderData& data = sprite->GetRenderData();
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        data.vertices.resize(4);
        for (int i = 0; i < 4; ++i)
        {
            data.vertices[size_t(i)].pos = Vector3f(corners[i][0], corners[i][1], 0);
            data.vertices[size_t(i)].uv = Vector2f(corners[i][0] + 0.5f, corners[i][1] + 0.5f);
        }
        static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        data.indices.resize(indexCount);
        // The six quad indices repeat, so even a sprite of 3000 indices uses just four vertices.
        // That lets a test raise the index count freely without adding vertices. A count of 0
        // gives a sprite that has vertices but nothing to draw.
        for (uint32_t i = 0; i < indexCount; ++i)
            data.indices[i] = kQuad[i % 6];
        // Without a texture the reference keeps its default, which is how the tests get a sprite
        // whose texture is missing.
        if (texture != nullptr)
            data.texture = PPtr<Texture2D>(texture->GetInstanceID());
        sprite->SetRect(Rectf(0, 0, 100, 100));
        return sprite;
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = dynamic_cast<Texture2D*>(MakeAt(Texture2D::kClassId, 0));
        // EXPECT and not ASSERT, since a fatal gtest assertion returns without a value and so
        // compiles only in functions returning void.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        return texture;
    }
    // Builds a tracked object with a sprite renderer and gives it the sprite by instance id. A
    // null sprite becomes id 0, which the tests use as "no sprite".
    SpriteRenderer* AddSprite(Sprite* sprite, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* holder = Track(CreateGameObject("Sprite", "SpriteRenderer", nullptr));
        dynamic_cast<Transform*>(holder->GetTransform())->SetLocalPosition(position);
        SpriteRenderer* renderer = dynamic_cast<SpriteRenderer*>(holder->FindComponentExact(SpriteRenderer::kClassId));
        renderer->SetSprite(sprite != nullptr ? sprite->GetInstanceID() : 0);
        return renderer;
    }
    // Makes a batch entry by hand from the renderer's current transform info, with the same matrix
    // and transform type that the renderer batch test passes to BatchRenderer::Add. The renderer
    // must already be in its place when this is called.
    static BatchInstanceData EntryOf(SpriteRenderer* renderer)
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        return BatchInstanceData{info.worldMatrix, renderer, 0, static_cast<uint32_t>(info.transformType)};
    }
    // Reads the first `count` vertices from the start of the device's dynamic vertex memory. In a
    // batch of quads, sprite n therefore begins at vertex 4 * n.
    std::vector<SpriteDrawVertex> Vertices(size_t count) const
    {
        std::vector<SpriteDrawVertex> out(count);
        EXPECT_GE(device.dynamicVBO.vertices.size(), count * sizeof(SpriteDrawVertex));
        std::memcpy(out.data(), device.dynamicVBO.vertices.data(), count * sizeof(SpriteDrawVertex));
        return out;
    }

    // gtest builds a new fixture for each test, so the recorded batches, draws and counts start
    // empty every time.
    BatchCountingDevice device;
    ShaderChannelBindings bindings;
};

// Goes through ColorRGBA32 so that the expected values get their byte order from the engine's
// colour type and not from a layout written into the test.
uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return ColorRGBA32(r, g, b, a).GetUInt32();
}
} // namespace

TEST_F(SpriteRendererTest, ANewRendererIsWhiteCastsNoShadowsAndKeepsTheDefaultSpriteMaterialOnReset)
{
    SpriteRenderer* renderer = AddSprite(nullptr);
    EXPECT_EQ(renderer->GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetSpriteID(), 0);
    EXPECT_EQ(renderer->GetRendererType(), kRendererSprite);
    renderer->Reset();
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    // Compares with whatever the default id is, so the check holds whether or not the built-in
    // material exists. What matters is that Reset leaves exactly one slot with that id.
    EXPECT_EQ(renderer->GetMaterialID(0), GetDefaultSpriteMaterialID()) << "no built-in material here: an empty slot";
    // The render loop finds the batch function through the renderer type, so the table entry must
    // be this very function for sprites to be drawn in runs.
    EXPECT_EQ(GetRenderMultipleFunction(kRendererSprite), &SpriteRenderer::RenderMultiple);
}

// Sprites join a batch as long as the sum stays within 2048, and one that is larger by itself gets
// a batch of its own. For 200, 200, 3000, 200, 200 the sum reaches 400, the 3000 would make it
// 3400 and forces a cut, it then goes out alone, and the last two form another 400. 1024 + 1024
// fits exactly, so the limit is inclusive. Sprites with no indices neither cut a run nor open a
// batch.
TEST_F(SpriteRendererTest, RunsAreCutIntoBatchesOfAtMost2048Indices)
{
    struct Case
    {
        std::vector<uint32_t> sprites;
        std::vector<uint32_t> batches;
    };
    const Case cases[] = {
        {{1000, 1000, 1000}, {2000, 1000}},
        {{3000}, {3000}},
        {{200, 200, 3000, 200, 200}, {400, 3000, 400}},
        {{3000, 600, 600}, {3000, 1200}},
        {{1024, 1024, 6}, {2048, 6}},
        {{0, 6, 0, 6}, {12}},
    };
    for (const Case& c : cases)
    {
        std::vector<BatchInstanceData> entries;
        for (size_t i = 0; i < c.sprites.size(); ++i)
            entries.push_back(EntryOf(AddSprite(MakeSprite(c.sprites[i]), Vector3f(float(i), 0, 0))));
        // The same device serves all the cases, so batches of the previous one must not remain in
        // the list.
        device.batchIndices.clear();
        SpriteRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
        EXPECT_EQ(device.batchIndices, c.batches) << "run of " << c.sprites.size();
    }
}

TEST_F(SpriteRendererTest, ARunSkipsEntriesWithoutASpriteOrWithIndicesPastTheVertices)
{
    Sprite* broken = MakeSprite(6);
    // Index 9 points past the four vertices. The mesh is edited directly, so OnAfterLoad is run
    // before the test asks whether it is still valid.
    broken->GetRenderData().indices[2] = 9;
    broken->OnAfterLoad(0);
    ASSERT_FALSE(broken->HasValidMesh());
    std::vector<BatchInstanceData> entries = {EntryOf(AddSprite(MakeSprite(6))), EntryOf(AddSprite(nullptr)),
                                              EntryOf(AddSprite(broken)), EntryOf(AddSprite(MakeSprite(6)))};
    SpriteRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
    // The two unusable entries lie in the middle of the run and still do not split it: the first
    // and the last sprite share one batch of 6 + 6 indices.
    EXPECT_EQ(device.batchIndices, std::vector<uint32_t>{12});
    // The released amounts count only what was really written, two quads of 6 indices and 4
    // vertices each. Room counted for a skipped entry would show up here.
    EXPECT_EQ(device.dynamicVBO.releasedIndices, 12u);
    EXPECT_EQ(device.dynamicVBO.releasedVertices, 8u);
    EXPECT_EQ(device.batchMask, 0x0Du);
}

TEST_F(SpriteRendererTest, ABatchPlacesEachSpriteInWorldSpaceWithItsOwnTint)
{
    SpriteRenderer* left = AddSprite(MakeSprite(6), Vector3f(-2, 0, 0));
    SpriteRenderer* right = AddSprite(MakeSprite(6), Vector3f(3, 1, 0));
    right->SetColor(ColorRGBAf(1, 0, 0, 1));
    std::vector<BatchInstanceData> entries = {EntryOf(left), EntryOf(right)};
    SpriteRenderer::RenderMultiple(entries.data(), entries.size(), bindings);
    ASSERT_EQ(device.dynamicVBO.draws, 1);
    const std::vector<SpriteDrawVertex> v = Vertices(8);
    // Batched vertices are moved to world space on the CPU, since sprites with different matrices
    // share one draw. Corner 0 of the left sprite is at -0.5 - 2 = -2.5, corner 0 of the right one
    // (vertex 4) at -0.5 + 3 = 2.5, and its corner 2 (vertex 6) has y = 0.5 + 1 = 1.5.
    EXPECT_FLOAT_EQ(v[0].x, -2.5f);
    EXPECT_FLOAT_EQ(v[4].x, 2.5f);
    EXPECT_FLOAT_EQ(v[6].y, 1.5f);
    EXPECT_EQ(v[0].color, Pack(255, 255, 255, 255));
    EXPECT_EQ(v[5].color, Pack(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(v[6].u, 1.0f);
    // The second sprite's indices follow its vertices.
    EXPECT_EQ(device.dynamicVBO.indices[6], 4);
    // The last quad index is 3, and the second sprite starts at vertex 4, which gives 7.
    EXPECT_EQ(device.dynamicVBO.indices[11], 7);
}

// Drawn alone, a sprite keeps its local corners: vertex 2 stays at (0.5, 0.5) although the object
// stands at (5, 5, 5).
TEST_F(SpriteRendererTest, ASingleSpriteIsWrittenInLocalSpaceOrNotAtAll)
{
    SpriteRenderer* renderer = AddSprite(MakeSprite(6), Vector3f(5, 5, 5));
    renderer->SetColor(ColorRGBAf(0, 1, 0, 0.5f));
    renderer->Render(0, bindings);
    ASSERT_EQ(device.dynamicVBO.draws, 1);
    EXPECT_EQ(device.dynamicVBO.lastMask, 0x0Du);
    EXPECT_EQ(device.dynamicVBO.releasedIndices, 6u);
    const std::vector<SpriteDrawVertex> v = Vertices(4);
    EXPECT_FLOAT_EQ(v[2].x, 0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 0.5f);
    // An alpha of 0.5 becomes 127.5 on the byte scale and is rounded up to 128.
    EXPECT_EQ(v[2].color, Pack(0, 255, 0, 128));

    // Three ways to draw nothing: the device refuses the vertex room, there is no sprite, or the
    // sprite has no indices. The refusal is switched off again before the other two, so that each
    // is tested for its own reason. The draw count must stay at the 1 from the first Render.
    device.dynamicVBO.refuse = true;
    renderer->Render(0, bindings);
    device.dynamicVBO.refuse = false;
    AddSprite(nullptr)->Render(0, bindings);
    AddSprite(MakeSprite(0))->Render(0, bindings);
    EXPECT_EQ(device.dynamicVBO.draws, 1);
}

TEST_F(SpriteRendererTest, TheTintIsPackedInTheActiveColourSpaceWithAlphaKept)
{
    struct Case
    {
        int colorSpace;
        ColorRGBAf tint;
        uint32_t packed;
    };
    // White packs the same in both spaces, and alpha stays 128 in both because it is not
    // converted. Mid grey differs: 128 in gamma space, at most 64 in linear space. The last row
    // shows clamping before packing, where 2 and 7 become 255 and -1 becomes 0.
    const Case cases[] = {
        {kGammaColorSpace, ColorRGBAf(1, 1, 1, 0.5f), Pack(255, 255, 255, 128)},
        {kLinearColorSpace, ColorRGBAf(1, 1, 1, 0.5f), Pack(255, 255, 255, 128)},
        {kGammaColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), Pack(128, 128, 128, 128)},
        {kLinearColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f),
         Pack(uint8_t(GammaToLinearSpace(0.5f) * 255 + 0.5f), uint8_t(GammaToLinearSpace(0.5f) * 255 + 0.5f),
              uint8_t(GammaToLinearSpace(0.5f) * 255 + 0.5f), 128)},
        {kGammaColorSpace, ColorRGBAf(2, -1, 1.5f, 7), Pack(255, 0, 255, 255)},
    };
    SpriteRenderer* renderer = AddSprite(MakeSprite(6));
    for (const Case& c : cases)
    {
        g_ColorSpaceForTest = c.colorSpace;
        SetActiveColorSpaceQueries(&TestPlayerColorSpace, &TestSRGBReadWrite);
        // Confirms that the new space is in force before the tint is set and packed; otherwise a
        // row could pass in the space of the previous one.
        ASSERT_EQ(GetActiveColorSpace(), c.colorSpace);
        renderer->SetColor(c.tint);
        EXPECT_EQ(renderer->GetPackedTint(), c.packed) << c.tint.r << " in space " << c.colorSpace;
    }
    // The expected linear values come from the same conversion function. If it returned its input
    // unchanged, the table would still agree, so this check rules that out.
    EXPECT_LT(GammaToLinearSpace(0.5f), 0.25f) << "the linear case really converts";
}

TEST_F(SpriteRendererTest, TheBlockCarriesTheSpriteTextureAndItsTexelSize)
{
    const FastPropertyName mainTex("_MainTex");
    const FastPropertyName texelSize("_MainTex_TexelSize");
    Texture2D* texture = MakeTexture(64, 32);
    SpriteRenderer* renderer = AddSprite(MakeSprite(6, texture));
    ASSERT_NE(renderer->GetCustomPropertiesForDraw(), nullptr);
    // This reference is kept across the later SetSprite call, so the test also relies on the
    // renderer updating its block in place and not replacing it.
    const PropertyBlock& block = *renderer->GetCustomPropertiesForDraw();
    uint32_t id = 0;
    ASSERT_TRUE(block.FindTexture(mainTex.index, id));
    EXPECT_EQ(id, static_cast<uint32_t>(texture->GetTextureID()));
    const float* texel = block.FindVector(texelSize.index);
    ASSERT_NE(texel, nullptr);
    // The layout is (1 / width, 1 / height, width, height). Width and height differ, 64 and 32, so
    // swapped components would be noticed.
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 64);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 32);
    EXPECT_FLOAT_EQ(texel[2], 64.0f);
    EXPECT_FLOAT_EQ(texel[3], 32.0f);
    const uint32_t textured = renderer->GetCustomPropertiesHash();
    EXPECT_NE(textured, 0u);

    // A sprite whose texture is missing: texture 0 and a zero texel size, another hash.
    renderer->SetSprite(MakeSprite(6)->GetInstanceID());
    // `id` still holds the first texture's id, so the 0 below proves that the entry was found and
    // overwritten.
    ASSERT_TRUE(block.FindTexture(mainTex.index, id));
    EXPECT_EQ(id, 0u);
    texel = block.FindVector(texelSize.index);
    EXPECT_EQ(texel[0], 0.0f);
    EXPECT_EQ(texel[2], 0.0f);
    EXPECT_NE(renderer->GetCustomPropertiesHash(), textured);

    // Clearing the sprite leaves the block as it was.
    const uint32_t before = renderer->GetCustomPropertiesHash();
    renderer->SetSprite(0);
    EXPECT_EQ(renderer->GetCustomPropertiesHash(), before);
    renderer->ClearPropertyBlock();
    EXPECT_EQ(renderer->GetCustomPropertiesForDraw(), nullptr);
    // Hash 0 stands for "no block", which is why a block with content is expected to have a
    // nonzero hash above.
    EXPECT_EQ(renderer->GetCustomPropertiesHash(), 0u);
}

TEST_F(SpriteRendererTest, TheRendererBatchKeepsDifferentBlocksApartAndHandsEachOver)
{
    Texture2D* coins = MakeTexture(32, 32);
    Texture2D* logo = MakeTexture(16, 16);
    Sprite* coin = MakeSprite(6, coins);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(AddSprite(coin, Vector3f(float(i), 0, 0)));
    renderers.push_back(AddSprite(MakeSprite(6, logo)));
    renderers.push_back(AddSprite(coin));
    BatchRenderer batcher;
    for (SpriteRenderer* r : renderers)
    {
        const TransformInfo& info = r->GetTransformInfo();
        batcher.Add(r, 0, &bindings, info.worldMatrix, static_cast<uint32_t>(info.transformType));
    }
    // Sends out the run still being collected. The device is complete only after this call.
    batcher.Flush();
    // Three coins in one batch, then the logo and the last coin each alone.
    EXPECT_EQ(device.batchIndices, std::vector<uint32_t>{18});
    // One batch of 3 * 6 = 18 indices plus two single draws, which do not go through
    // BeginDynamicBatching and so are absent from batchIndices. The last coin has the same block
    // as the first three but is not merged with them, because the logo lies between and the order
    // is kept.
    EXPECT_EQ(device.dynamicVBO.draws, 3);
    EXPECT_GE(device.propertyHandOvers, 3);
    uint32_t id = 0;
    ASSERT_TRUE(device.GetPendingMaterialProperties().FindTexture(FastPropertyName("_MainTex").index, id));
    EXPECT_EQ(id, static_cast<uint32_t>(coins->GetTextureID())) << "the last draw's block";
}

TEST_F(SpriteRendererTest, BoundsComeFromTheSpriteAndTheScaleCountsAsNonUniform)
{
    Sprite* sprite = MakeSprite(6);
    SpriteRenderer* renderer = AddSprite(sprite, Vector3f(1, 2, 3));
    const TransformInfo& info = renderer->GetTransformInfo();
    // The low two bits of the transform type hold the scale kind. They read 2 here although the
    // object was never scaled.
    EXPECT_EQ(info.transformType & 3, 2);
    EXPECT_EQ(info.localAABB.m_Extent, sprite->CalculateBounds().m_Extent);
    // The quad is centred on the origin, so the centre of the world bounds is the object's
    // position.
    EXPECT_EQ(info.worldAABB.m_Center, Vector3f(1, 2, 3));
    renderer->SetSprite(0);
    EXPECT_EQ(renderer->GetTransformInfo().localAABB.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(SpriteRendererTest, TheStoredFormRoundTrips)
{
    Sprite* sprite = MakeSprite(6);
    SpriteRenderer* renderer = AddSprite(sprite);
    renderer->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    renderer->VirtualWrite(write);
    // The writer must be finished before `bytes` is read or measured below.
    write.GetWriter().Finish();

    SpriteRenderer* copy = AddSprite(nullptr);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    copy->VirtualRead(read);
    EXPECT_FALSE(read.GetReader().IsOutOfRange());
    read.GetReader().End();
    // Called by hand after the read, as the block is derived from the sprite and is not among the
    // values compared from the stream.
    copy->OnAfterLoad(0);
    EXPECT_EQ(copy->GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(copy->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_NE(copy->GetCustomPropertiesForDraw(), nullptr) << "the block is refreshed after load";
    // The tail is the sprite reference then the four floats.
    float tail[4];
    std::memcpy(tail, bytes.data() + bytes.size() - 16, 16);
    // The last 16 bytes are the colour in the order r, g, b, a. Its four values all differ, so
    // finding 0.75 at index 2 settles both the order and the position.
    EXPECT_EQ(tail[2], 0.75f);
}

TEST_F(SpriteRendererTest, AnObjectReferenceCurveOnMSpriteSwapsTheSprite)
{
    SpriteRendererAnimationBinding* binding = GetSpriteRendererAnimationBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(AnimationBindingRegistry::Get().GetBinding(kBindSpriteRendererSprite), binding);

    struct Case
    {
        const char* attribute;
        bool pptrCurve;
        bool binds;
    };
    // The attribute must match exactly, including case and trailing space, and the curve must be
    // an object reference curve. The right name on a float curve does not bind.
    const Case cases[] = {
        {"m_Sprite", true, true}, {"m_Sprite", false, false}, {"m_sprite", true, false}, {"m_Sprite ", true, false},
        {"m_Color", true, false},
    };
    for (const Case& c : cases)
    {
        GenericBinding parsed;
        // A value that no success would leave behind, so the 0 checked below must have been
        // written by ParseAttribute.
        parsed.attribute = 77;
        EXPECT_EQ(binding->ParseAttribute(c.attribute, c.pptrCurve, parsed), c.binds) << c.attribute << " " << c.pptrCurve;
        if (c.binds)
        {
            EXPECT_EQ(parsed.attribute, 0u);
        }
    }
    // Through the registry the attribute finds the sprite slot.
    GenericBinding viaRegistry;
    EXPECT_TRUE(AnimationBindingRegistry::Get().ParseCustomAttribute(SpriteRenderer::kClassId, "m_Sprite", true, viaRegistry));
    EXPECT_EQ(viaRegistry.customType, kBindSpriteRendererSprite);

    Sprite* first = MakeSprite(6);
    Sprite* second = MakeSprite(6);
    SpriteRenderer* renderer = AddSprite(first);
    BoundCurve bound;
    bound.targetObject = renderer;
    bound.customBinding = binding;
    // Resolving returns the class of the objects the curve refers to, here Sprite, and not the
    // class of the renderer it is bound to.
    EXPECT_EQ(binding->ResolveTarget(*renderer, viaRegistry, bound), Sprite::kClassId);
    EXPECT_EQ(binding->GetPPtrValue(bound), first->GetInstanceID());
    binding->SetPPtrValue(bound, second->GetInstanceID());
    EXPECT_EQ(renderer->GetSpriteID(), second->GetInstanceID());
    // The slot has no float side: reading gives 0 and writing changes nothing, so the second
    // sprite must still be set afterwards.
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
    binding->SetFloatValue(bound, 5.0f);
    EXPECT_EQ(renderer->GetSpriteID(), second->GetInstanceID());
    // The path conversions are the renderer bindings' shared ones, which name nothing.
    EXPECT_EQ(binding->SerializedPropertyPathToCurveAttribute(*renderer, "m_Sprite"), "");
    EXPECT_EQ(binding->CurveAttributeToSerializedPath(bound), "");
}
