// Text meshes: where the anchor and alignment put the laid-out text, the scale, the hidden
// mesh they fill and hand to the mesh renderer, and their stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/TextMesh.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace
{
class TextMeshTest : public MeshSceneTests::MeshSceneTest
{
protected:
    TextMesh* AddText(bool withRenderer, GameObject** holderOut = nullptr)
    {
        // A text mesh requires a mesh renderer: adding one brings it.
        GameObject* holder = Track(withRenderer ? CreateGameObject("Label", "MeshRenderer", "TextMesh", nullptr)
                                                : CreateGameObject("Label", "TextMesh", nullptr));
        if (holderOut != nullptr)
            *holderOut = holder;
        return dynamic_cast<TextMesh*>(holder->FindComponentExact(TextMesh::kClassId));
    }
    // A font of size 10 whose lower-case letters advance 5 pixels, one line 12 high.
    Font* MakeFont()
    {
        Font* font = dynamic_cast<Font*>(MakeAt(Font::kClassId, 0));
        font->SetDefaultValues();
        font->SetFontSize(10);
        font->SetLineSpacingField(12.0f);
        font->SetAscent(8.0f);
        for (int c = 'a'; c <= 'z'; ++c)
            font->AddCharacterInfo(Rectf(0.0f, 0.0f, 0.125f, 0.25f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c, false, 10, 0,
                                   5.0f);
        font->RebuildCharacterLookup();
        return font;
    }
    static MeshRenderer* RendererOf(TextMesh* text)
    {
        return dynamic_cast<MeshRenderer*>(text->GetGameObject()->FindComponentExact(MeshRenderer::kClassId));
    }
};
} // namespace

TEST_F(TextMeshTest, ANewTextMeshHasTheDocumentedDefaults)
{
    TextMesh* text = AddText(false);
    EXPECT_EQ(text->GetText(), "");
    EXPECT_EQ(text->GetCharacterSize(), 1.0f);
    EXPECT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetOffsetZ(), 0.0f);
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(text->GetColor(), ColorRGBA32(255, 255, 255, 255));
}

TEST_F(TextMeshTest, TheAnchorAndAlignmentPlaceTheTextBlock)
{
    // A block 100 wide and 20 high at pixel scale 0.1: s = 0.1.
    struct Case
    {
        int anchor, alignment;
        float x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {4, 1, 0, 1}, {8, 2, 0, 2}, {2, 0, -10, 0}, {1, 0, -5, 0},
        {3, 2, 10, 1}, {6, 1, 5, 2}, {5, 0, -10, 1}, {7, 2, 5, 2},
    };
    TextMesh* text = AddText(false);
    text->SetOffsetZ(-0.5f);
    for (const Case& c : cases)
    {
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        const Matrix4x4f m = text->ComputeTextMatrix(100.0f, 20.0f, 0.1f);
        EXPECT_NEAR(m.Get(0, 3), c.x, 1e-5f) << "anchor " << c.anchor << " alignment " << c.alignment;
        EXPECT_NEAR(m.Get(1, 3), c.y, 1e-5f) << "anchor " << c.anchor << " alignment " << c.alignment;
        EXPECT_EQ(m.Get(2, 3), -0.5f);
    }
}

TEST_F(TextMeshTest, CharacterSizeTimesPixelScaleScalesTheLayoutWithYFlipped)
{
    TextMesh* text = AddText(false);
    text->SetCharacterSize(0.1f);
    const Matrix4x4f m = text->ComputeTextMatrix(100.0f, 20.0f, 0.1f);
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.01f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), -0.01f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.01f);
    EXPECT_EQ(m.Get(0, 1), 0.0f);
}

TEST_F(TextMeshTest, ApplyingFillsAHiddenMeshPlacedByTheSettingsAndHandsItToTheRenderer)
{
    TextMesh* text = AddText(true);
    Font* font = MakeFont();
    font->SetPixelScale(0.1f);
    text->SetFontID(font->GetInstanceID());
    text->SetText("abcd");
    text->SetAnchor(4);
    text->ApplyToMesh();
    Mesh* mesh = text->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(RendererOf(text)->GetSharedMesh(), mesh->GetInstanceID());
    ASSERT_GE(mesh->GetVertexCount(), 16);
    // Four letters of 5 pixels centred on the origin: x from -1 to 1 at scale 0.1.
    const AABB& box = mesh->GetLocalAABB();
    EXPECT_NEAR(box.m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(box.m_Extent.x, 1.0f, 1e-4f);
    EXPECT_GT(box.m_Extent.y, 0.0f);

    // The glyphs' texture coordinates come along with the positions.
    std::vector<Vector2f> uv(size_t(mesh->GetVertexCount()));
    mesh->GetUV(0, uv.data());
    float highest = 0.0f;
    for (const Vector2f& v : uv)
        highest = std::max(highest, std::max(v.x, v.y));
    EXPECT_GT(highest, 0.1f);

    // Moving the anchor to the upper left puts the text right of and below the origin.
    text->SetAnchor(0);
    text->ApplyToMesh();
    EXPECT_NEAR(text->GetMesh()->GetLocalAABB().m_Center.x, 1.0f, 1e-4f);
    EXPECT_LT(text->GetMesh()->GetLocalAABB().m_Center.y, 0.0f);
    EXPECT_EQ(text->GetMesh(), mesh) << "the same mesh is refilled";
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterIsConnectedAtOnce)
{
    // Adding a text mesh brings its required renderer, connected when the text mesh wakes.
    TextMesh* text = AddText(false);
    ASSERT_NE(RendererOf(text), nullptr);
    EXPECT_EQ(RendererOf(text)->GetSharedMesh(), text->GetMesh()->GetInstanceID());

    // Stored data may hold a text mesh alone; a renderer added afterwards is connected at once.
    GameObject* holder = Track(CreateGameObject("Loaded", nullptr));
    TextMesh* loaded = dynamic_cast<TextMesh*>(ProduceObject(TextMesh::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(loaded, nullptr);
    loaded->SetDefaultValues();
    holder->AttachComponent(loaded);
    ASSERT_EQ(RendererOf(loaded), nullptr);
    std::string error;
    ASSERT_NE(AddComponentByClassName(*holder, "MeshRenderer", &error), nullptr) << error;
    ASSERT_NE(loaded->GetMesh(), nullptr);
    EXPECT_EQ(RendererOf(loaded)->GetSharedMesh(), loaded->GetMesh()->GetInstanceID());
}

TEST_F(TextMeshTest, DestroyingTheComponentDestroysItsMesh)
{
    TextMesh* text = AddText(false);
    const int32_t meshID = text->GetMesh()->GetInstanceID();
    ASSERT_NE(FindObjectByInstanceId(meshID), nullptr);
    DestroyObjectImmediately(text);
    EXPECT_EQ(FindObjectByInstanceId(meshID), nullptr);

    // A mesh destroyed by someone else is made again, and the component's end frees nothing twice.
    TextMesh* other = AddText(false);
    Mesh* first = other->GetMesh();
    const int32_t firstID = first->GetInstanceID();
    DestroyObjectNoChecks(first);
    Mesh* second = other->GetMesh();
    ASSERT_NE(second, nullptr);
    const int32_t secondID = second->GetInstanceID();
    EXPECT_NE(secondID, firstID);
    DestroyObjectImmediately(other);
    EXPECT_EQ(FindObjectByInstanceId(secondID), nullptr);
}

TEST_F(TextMeshTest, TheStoredFormRoundTrips)
{
    TextMesh* text = AddText(false);
    text->SetText("Movra");
    text->SetAnchor(4);
    text->SetAlignment(1);
    text->SetCharacterSize(0.25f);
    text->SetOffsetZ(2.0f);
    text->SetFontSize(14);
    text->SetColor(ColorRGBA32(10, 20, 30, 40));
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    text->VirtualWrite(write);
    write.GetWriter().Finish();

    TextMesh* copy = AddText(false);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    copy->VirtualRead(read);
    EXPECT_FALSE(read.GetReader().IsOutOfRange());
    read.GetReader().End();
    EXPECT_EQ(copy->GetText(), "Movra");
    EXPECT_EQ(copy->GetAnchor(), 4);
    EXPECT_EQ(copy->GetAlignment(), 1);
    EXPECT_EQ(copy->GetCharacterSize(), 0.25f);
    EXPECT_EQ(copy->GetOffsetZ(), 2.0f);
    EXPECT_EQ(copy->GetFontSize(), 14);
    EXPECT_EQ(copy->GetColor(), ColorRGBA32(10, 20, 30, 40));
    // The colour closes the record.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[bytes.size() - 4], 10);
    EXPECT_EQ(bytes[bytes.size() - 1], 40);
}
