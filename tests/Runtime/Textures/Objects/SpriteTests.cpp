// Sprites: bounds, padding, outer and inner UV, UVs derived from positions on load, the stored
// form read back, indices that reach past the vertices, and the draw-now users told of changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Owns one object made through the class registry and destroys it at the end of the scope, also
// when an ASSERT leaves the test early. classId must be the class id of T, as the static_cast
// below checks nothing. A holder is not to be copied, since its destructor destroys the object it
// points at.
template <class T>
struct SpriteTestObject
{
    T* object;
    explicit SpriteTestObject(int classId)
    {
        // A static in a class template's constructor exists once per T, so the start call runs for
        // the first Sprite holder and again for the first Texture2D holder.
        static bool started = false;
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        object = static_cast<T*>(ProduceObject(classId, 0, 40, kCreateObjectDefault));
    }
    ~SpriteTestObject()
    {
        // A null object is left for the test to report with ASSERT_NE, which returns and still
        // runs this destructor.
        if (object != nullptr)
            DestroyObjectNoChecks(object);
    }
    T* operator->() const { return object; }
};

// Sets the non-power-of-two support for one scope. The whole record is put back at the end, so
// other fields changed meanwhile are restored too.
struct SpriteTextureCapabilities
{
    // The member initialiser runs before the constructor's body, so this holds the values from
    // before the change.
    TextureCapabilities saved = GetTextureCapabilities();
    explicit SpriteTextureCapabilities(int npot) { GetTextureCapabilities().nonPowerOfTwoSupport = npot; }
    ~SpriteTextureCapabilities() { GetTextureCapabilities() = saved; }
};

// Serialises the sprite with flags 0 and returns the record's bytes. Finish comes before the copy,
// so the vector is taken from a completed write.
std::vector<uint8_t> WriteSprite(Sprite& sprite)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    sprite.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Fills the sprite from a record and returns false when the reader ran past the end of the data.
// OnAfterLoad is left to the caller, so index checks and derived UVs are not yet up to date on
// return.
bool ReadSprite(Sprite& sprite, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    sprite.VirtualRead(read);
    // Asked before End closes the read.
    const bool ok = !read.GetReader().IsOutOfRange();
    read.GetReader().End();
    return ok;
}

// The vector holds two corners, the lower one in x and y and the upper one in z and w, not a
// corner and a size.
void ExpectUV(const SpriteVector4& uv, float x0, float y0, float x1, float y1)
{
    EXPECT_FLOAT_EQ(uv.x, x0);
    EXPECT_FLOAT_EQ(uv.y, y0);
    EXPECT_FLOAT_EQ(uv.z, x1);
    EXPECT_FLOAT_EQ(uv.w, y1);
}
} // namespace

TEST(Sprite, BoundsFollowTheRectangleOffsetAndPixelsPerUnit)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    ASSERT_NE(sprite.object, nullptr);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    sprite->SetRect(Rectf(0, 0, 100, 50));
    // 100 x 50 pixels at 100 pixels per unit are 1 x 0.5 units. The extent is half of that, 0.5 x
    // 0.25, with a fixed 0.1 in depth.
    AABB box = sprite->CalculateBounds();
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0.5f, 0.25f, 0.1f));
    // 50 pixels are 0.5 units, and the offset is subtracted: the centre goes to -0.5. With a
    // position of (1, 2) it is 1 - 0.5 = 0.5 and 2 - 0 = 2.
    sprite->SetOffset(SpriteVector2{50, 0});
    EXPECT_EQ(sprite->CalculateBounds().m_Center, Vector3f(-0.5f, 0, 0));
    EXPECT_EQ(sprite->CalculateBounds(1.0f, 2.0f).m_Center, Vector3f(0.5f, 2, 0));
}

TEST(Sprite, UVRectanglesAndPadding)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    sprite->SetRect(Rectf(16, 8, 64, 32));
    sprite->SetBorder(SpriteVector4{4, 2, 8, 6});
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf(16, 8, 64, 32);
    // Without a texture there is no size to divide by, so both UV rectangles cover the full 0 to 1
    // despite the border set above.
    ExpectUV(sprite->GetOuterUV(), 0, 0, 1, 1);
    ExpectUV(sprite->GetInnerUV(), 0, 0, 1, 1);
    // textureRect equals the sprite's rectangle here, so nothing was cut away.
    EXPECT_EQ(sprite->GetPadding(), (SpriteVector4{0, 0, 0, 0}));

    SpriteTestObject<Texture2D> texture(Texture2D::kClassId);
    ASSERT_TRUE(texture->InitTexture(128, 64, kTexFormatRGBA32, 0, 1));
    // The sprite refers to the texture by instance id, so the texture object has to exist while
    // the UVs are asked for.
    rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
    // The right edge is 16 + 64 = 80 and the top edge 8 + 32 = 40, divided by the texture's 128 x
    // 64.
    ExpectUV(sprite->GetOuterUV(), 16.0f / 128, 8.0f / 64, 80.0f / 128, 40.0f / 64);
    // The border is left 4, bottom 2, right 8, top 6, counted inwards: 16 + 4 = 20, 8 + 2 = 10, 80
    // - 8 = 72 and 40 - 6 = 34.
    ExpectUV(sprite->GetInnerUV(), 20.0f / 128, 10.0f / 64, 72.0f / 128, 34.0f / 64);

    // Transparent margins cut away: 3 pixels left, 1 bottom, 5 right, 2 top.
    rd.textureRect = Rectf(19, 9, 56, 29);
    // The offset is the left and bottom padding, 19 - 16 = 3 and 9 - 8 = 1. The others are what
    // remains of the full size: 64 - 3 - 56 = 5 and 32 - 1 - 29 = 2.
    rd.textureRectOffset = SpriteVector2{3, 1};
    EXPECT_EQ(sprite->GetPadding(), (SpriteVector4{3, 1, 5, 2}));
    // Cutting margins must not move the inner rectangle, because the border is measured from the
    // full rectangle: the cut left edge 19 plus the remaining border 4 - 3 = 1 is 20 again.
    ExpectUV(sprite->GetInnerUV(), 20.0f / 128, 10.0f / 64, 72.0f / 128, 34.0f / 64);
}

// Walks one sprite through the cases in turn: setting clear, setting on without a texture, setting
// on with one, and a texture whose uploaded size differs from its data size.
TEST(Sprite, LoadingDerivesVertexUVsOnlyWhenAskedAndTheTextureIsKnown)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    SpriteTestObject<Texture2D> texture(Texture2D::kClassId);
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatRGBA32, 0, 1));
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.vertices.resize(1);
    rd.vertices[0].pos = Vector3f(0.5f, 0.25f, 0);
    // The order is x scale, x offset, y scale, y offset, in pixels. For the vertex above this
    // gives 0.5 * 100 + 128 = 178 and 178 / 256 = 0.6953125, and 0.25 * 100 + 64 = 89 and 89 / 128
    // = 0.6953125.
    rd.uvTransform = SpriteVector4{100, 128, 100, 64};
    rd.texture = PPtr<Texture2D>(texture->GetInstanceID());

    sprite->OnAfterLoad(0);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0, 0)) << "bit 7 clear: UVs stay";
    EXPECT_FALSE(rd.uvsDirty);

    rd.settingsRaw = kSpriteSettingUVsFromTransform;
    // Set by hand so that the load below has work pending which it cannot do yet.
    rd.uvsDirty = true;
    rd.texture = PPtr<Texture2D>();
    sprite->OnAfterLoad(0);
    EXPECT_TRUE(rd.uvsDirty) << "no texture: the flag stays set";

    rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
    sprite->OnAfterLoad(0);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.x, 0.6953125f);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.y, 0.6953125f);

    // A texture the device pads to a power of two divides by its uploaded size.
    SpriteTextureCapabilities caps(0);
    // Declared after caps, so it is destroyed before the capability record is restored.
    SpriteTestObject<Texture2D> padded(Texture2D::kClassId);
    ASSERT_TRUE(padded->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    // With support 0 the 100 x 60 image is rounded up to 128 x 64, the size the UVs below are
    // divided by.
    ASSERT_EQ(padded->GetGLWidth(), 128);
    rd.texture = PPtr<Texture2D>(padded->GetInstanceID());
    // Scale 1 and offset 0 pass positions through as pixels: 64 / 128 and 32 / 64 are both 0.5.
    // Dividing by the data width would give 0.64 instead.
    rd.uvTransform = SpriteVector4{1, 0, 1, 0};
    rd.vertices[0].pos = Vector3f(64, 32, 0);
    // Marking sets the flag on the live sprites; the new UVs come from the UpdateUVs call after
    // it.
    MarkAllSpriteUVsDirty();
    EXPECT_TRUE(rd.uvsDirty);
    rd.UpdateUVs();
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.x, 0.5f);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.y, 0.5f);
}

TEST(Sprite, TheStoredFormRoundTripsAndIsLaidOutAsDescribed)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    sprite->SetName("coin");
    sprite->SetRect(Rectf(1, 2, 30, 40));
    sprite->SetOffset(SpriteVector2{3, 4});
    sprite->SetBorder(SpriteVector4{5, 6, 7, 8});
    sprite->SetPixelsToUnits(32);
    sprite->SetExtrude(2);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.vertices.resize(3);
    for (int i = 0; i < 3; ++i)
        rd.vertices[size_t(i)].pos = Vector3f(float(i), float(i) * 2, 0);
    rd.indices = {0, 1, 2};
    rd.textureRect = Rectf(1, 2, 30, 40);
    rd.textureRectOffset = SpriteVector2{0.5f, 0.25f};
    // Bits 0 and 6. Bit 7 is clear, so loading the copy does not derive UVs from the transform.
    rd.settingsRaw = 0x41;
    rd.uvTransform = SpriteVector4{2, 3, 4, 5};
    const std::vector<uint8_t> bytes = WriteSprite(*sprite.object);

    SpriteTestObject<Sprite> copy(Sprite::kClassId);
    ASSERT_TRUE(ReadSprite(*copy.object, bytes));
    // The checks that HasValidMesh depends on run here, not while the record is read.
    copy->OnAfterLoad(0);
    EXPECT_STREQ(copy->GetName(), "coin");
    EXPECT_EQ(copy->GetRect(), sprite->GetRect());
    EXPECT_EQ(copy->GetOffset(), sprite->GetOffset());
    EXPECT_EQ(copy->GetBorder(), sprite->GetBorder());
    EXPECT_EQ(copy->GetPixelsToUnits(), 32.0f);
    EXPECT_EQ(copy->GetExtrude(), 2u);
    const SpriteRenderData& back = copy->GetRenderData();
    ASSERT_EQ(back.vertices.size(), 3u);
    EXPECT_EQ(back.vertices[2].pos, Vector3f(2, 4, 0));
    EXPECT_EQ(back.indices, rd.indices);
    EXPECT_EQ(back.textureRectOffset, rd.textureRectOffset);
    EXPECT_EQ(back.settingsRaw, 0x41u);
    EXPECT_EQ(back.uvTransform, rd.uvTransform);
    // Indices 0, 1 and 2 lie inside the three vertices that were read back.
    EXPECT_TRUE(copy->HasValidMesh());
    // The tail: three indices (4 + 6 bytes, padded to 12), rect, offset, settings, transform.
    ASSERT_GE(bytes.size(), 48u);
    // The transform's four floats are the last 16 bytes, so the 4-byte settings value starts 20
    // bytes before the end. memcpy is used since that place need not be aligned for a uint32_t.
    uint32_t settings = 0;
    std::memcpy(&settings, bytes.data() + bytes.size() - 20, 4);
    EXPECT_EQ(settings, 0x41u);

    TypeTreeNode root;
    GenerateTypeTree(*sprite.object, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // The comparison is of an ordered list, so a field that is renamed, added or moved in the
    // transfer fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits",
                                               "m_Extrude", "m_RD"}));
    // The path goes through the Array node to data, the element, and from there to the element's
    // own field.
    const TypeTreeNode* pos = root.FindChildByPath("m_RD.vertices.Array.data.pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->m_Type, "Vector3f");
    EXPECT_EQ(root.FindChildByPath("m_RD.indices.Array.data")->m_Type, "UInt16");
}

TEST(Sprite, AnIndexPastTheVerticesIsReportedAndTheSpriteDrawsNothing)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    sprite->SetName("broken");
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.vertices.resize(3);
    // Three vertices allow indices 0 to 2, so 3 is the first value outside.
    rd.indices = {0, 1, 3};
    // The captured text is shared between tests, so older lines are dropped before the hook is
    // set. The hook stays in place just for the one load.
    TestConsoleText().clear();
    SetConsoleOutputHook(CaptureTestConsole);
    sprite->OnAfterLoad(0);
    SetConsoleOutputHook(nullptr);
    EXPECT_FALSE(sprite->HasValidMesh());
    EXPECT_NE(TestConsoleText().find("Sprite broken: an index lies outside its 3 vertices"), std::string::npos);
    // Validity is worked out again on load, so the same sprite recovers once its indices are good.
    rd.indices = {0, 1, 2};
    sprite->OnAfterLoad(0);
    EXPECT_TRUE(sprite->HasValidMesh());
}

TEST(Sprite, RenderChannelsAddNormalAndTangentWhenAvailable)
{
    // The fixed part 13 is 1 + 4 + 8 and is returned even when nothing is available.
    EXPECT_EQ(Sprite::GetRenderChannels(0), 13u);
    // 0xFF also offers 16, 64 and 128, which do not come through: the result is 13 + 2 + 32 = 47.
    EXPECT_EQ(Sprite::GetRenderChannels(0xFFu), 13u | 2u | 32u);
}

namespace
{
// Counts the notices it gets and takes itself off the list when the sprite goes.
struct SpriteUserProbe : MeshUser
{
    MeshUserNode node{this};
    int changed = 0;
    int destroyed = 0;
    void OnMeshChanged() override { ++changed; }
    void OnMeshDestroyed() override
    {
        ++destroyed;
        // This unlinks the node from inside the callback, so the code that tells the users must
        // cope with a node leaving the list during its walk.
        node.Unlink();
    }
};
} // namespace

TEST(Sprite, DrawNowUsersHearOfReloadsAndOfTheDestruction)
{
    // The probes stand outside the inner scope so that they outlive the sprite and their counters
    // can be read after it is destroyed.
    SpriteUserProbe first, second;
    {
        SpriteTestObject<Sprite> sprite(Sprite::kClassId);
        sprite->GetRenderData().vertices.resize(3);
        sprite->GetRenderData().indices = {0, 1, 2};
        sprite->GetSpriteUsers().AddToFront(first.node);
        sprite->GetSpriteUsers().AddToFront(second.node);

        sprite->OnAfterLoad(0);
        EXPECT_EQ(first.changed, 1);
        EXPECT_EQ(second.changed, 1);
        EXPECT_EQ(first.destroyed + second.destroyed, 0);

        // A user that left hears nothing more.
        second.node.Unlink();
        const std::vector<uint8_t> stored = WriteSprite(*sprite.object);
        // Reading and OnAfterLoad together give one notice, which takes the first probe from 1 to
        // 2.
        ASSERT_TRUE(ReadSprite(*sprite.object, stored));
        sprite->OnAfterLoad(0);
        EXPECT_EQ(first.changed, 2);
        EXPECT_EQ(second.changed, 1);
    }
    EXPECT_EQ(first.destroyed, 1);
    // The second probe left the list before the destruction and so was not told of it.
    EXPECT_EQ(second.destroyed, 0);
    EXPECT_FALSE(first.node.IsInList());
}

TEST(Sprite, UsersStillLinkedAtDestructionAreLetGo)
{
    // Unlike SpriteUserProbe it leaves its node linked in the callback, so the list itself has to
    // detach the node.
    struct Staying : MeshUser
    {
        MeshUserNode node{this};
        int destroyed = 0;
        void OnMeshDestroyed() override { ++destroyed; }
    } user;
    {
        SpriteTestObject<Sprite> sprite(Sprite::kClassId);
        sprite->GetSpriteUsers().AddToFront(user.node);
    }
    // It did not unlink itself, yet its node points at no freed list.
    EXPECT_EQ(user.destroyed, 1);
    EXPECT_FALSE(user.node.IsInList());
}

namespace
{
// The reload hook is a plain function pointer and carries no state, so its calls are recorded in
// globals.
int g_ProceduralReloads = 0;
bool g_ProceduralUnload = false;
bool g_ProceduralLoad = false;

void RecordProceduralReload(bool unload, bool load)
{
    ++g_ProceduralReloads;
    g_ProceduralUnload = unload;
    g_ProceduralLoad = load;
}
} // namespace

// Re-uploading every texture (a new master texture limit, a lost device) hands the procedural
// textures to their materials and has every sprite derive its UVs again.
TEST(Sprite, TextureReloadsReachProceduralMaterialsAndMarkSpriteUVsDirty)
{
    SpriteTestObject<Sprite> sprite(Sprite::kClassId);
    SpriteRenderData& rd = sprite->GetRenderData();
    Texture::SetProceduralReloadFunction(&RecordProceduralReload);
    // The test moves to the saved limit plus one and back, so the setting ends where it began.
    const int savedLimit = Texture::GetMasterTextureLimit();

    rd.uvsDirty = false;
    g_ProceduralReloads = 0;
    // The new limit is stored even without a reload, which is why the next call with the same
    // value finds nothing to change.
    Texture::SetMasterTextureLimit(savedLimit + 1, false);
    EXPECT_FALSE(rd.uvsDirty) << "without reload nothing is uploaded";
    EXPECT_EQ(g_ProceduralReloads, 0);
    Texture::SetMasterTextureLimit(savedLimit + 1, true);
    EXPECT_FALSE(rd.uvsDirty) << "the same limit changes nothing";
    // A real change with reload runs a full cycle: one hook call with both unload and load set.
    Texture::SetMasterTextureLimit(savedLimit, true);
    EXPECT_TRUE(rd.uvsDirty);
    EXPECT_EQ(g_ProceduralReloads, 1);
    EXPECT_TRUE(g_ProceduralUnload && g_ProceduralLoad);

    rd.uvsDirty = false;
    // The first argument asks for the unload and the second for the load. An unload alone marks
    // the UVs too and reaches the hook as true and false.
    Texture::ReloadAll(true, false, false);
    EXPECT_TRUE(rd.uvsDirty);
    EXPECT_EQ(g_ProceduralReloads, 2);
    EXPECT_TRUE(g_ProceduralUnload);
    EXPECT_FALSE(g_ProceduralLoad);
    // The hook is global, so it is cleared before other tests reload textures.
    Texture::SetProceduralReloadFunction(nullptr);
}
