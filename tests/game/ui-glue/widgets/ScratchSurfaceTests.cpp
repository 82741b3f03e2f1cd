// The scratch surface on a quad seen by an orthographic camera: the Alpha8 mask made only for
// its shader, stamps along a stroke, strokes carried to the mask's edge, clipped brushes, the
// sampled ratio, and what it refuses (no brush, another shader, a mesh seen edge-on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/widgets/UIScratchSurface.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/widgets/ScratchCardMesh.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace ScratchSurfaceTests
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIScratchSurface;

// A brush whose texels all differ, to tell which part of it was used.
Color PatternTexel(int x, int y) { return Color(1, 1, 1, static_cast<float>((x * 7 + y * 3) % 10) / 10.0f); }

class ScratchSurfaceTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        // Collider.Raycast's body lives in the physics bindings.
        RegisterPhysicsBindings();
        std::string error;
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        XUI::UICamera::ResetState();
        camera = WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>();
        XUI::UICamera::eventCamera = camera;
        WidgetTests::ClearConsole();
    }
    void TearDown() override
    {
        // The cards are primitives, not the fixture's objects: later pictures must not show them.
        for (GameObject* card : m_Cards)
            if (MovraEngine::Object::op_Implicit(card))
                MovraEngine::Object::DestroyImmediate(card);
        XUI::UICamera::eventCamera = nullptr;
        WidgetTest::TearDown();
    }
    // A 64 x 64 quad at z 10 filling the camera's view, uv (0, 0) at its lower left, with a
    // material of the named shader; the surface is added with the brush and set up.
    UIScratchSurface* MakeCard(const char* shader, MovraEngine::Texture2D* brushTexture)
    {
        GameObject* card = GameObject::CreatePrimitive(MovraEngine::PrimitiveType::Quad);
        m_Card = card;
        m_Cards.push_back(card);
        card->get_transform()->set_position(Vector3(0.0f, 0.0f, 10.0f));
        MovraEngine::Mesh* mesh = ScratchCard::NewQuadMesh(32.0f, 32.0f);
        card->GetComponent<MovraEngine::MeshFilter>()->set_sharedMesh(mesh);
        auto* collider = card->GetComponent<MovraEngine::MeshCollider>();
        auto* native = dynamic_cast<MeshCollider*>(FindObjectByInstanceId(collider->GetInstanceID()));
        EXPECT_NE(native, nullptr);
        if (native != nullptr)
            native->SetSharedMesh(mesh->GetInstanceID());
        auto* renderer = card->GetComponent<MovraEngine::Renderer>();
        renderer->set_material(MovraEngine::Material::New(WidgetTests::AddShader(WidgetTests::NamedShaderText(shader))));
        auto* surface = card->AddComponent<UIScratchSurface>();
        surface->brush = brushTexture;
        surface->Setup();
        return surface;
    }
    static MovraEngine::Texture2D* OpaqueDot() { return WidgetTests::MakeTexture(1, 1); }
    // The screen point over the mask texel (x, y) of the card.
    static Vector3 Over(int x, int y)
    {
        return Vector3(32.0f + (static_cast<float>(x) + 0.5f - 64.0f) / 2.0f,
                       32.0f + (static_cast<float>(y) + 0.5f - 64.0f) / 2.0f, 0.0f);
    }
    static float Alpha(UIScratchSurface* s, int x, int y) { return s->mask->GetPixel(x, y).a; }
    MovraEngine::Camera* camera = nullptr;
    GameObject* m_Card = nullptr;
    std::vector<GameObject*> m_Cards;
};

TEST_F(ScratchSurfaceTest, SetupMakesAnOpaqueAlphaMaskForTheNamedShader)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, OpaqueDot());
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(s->mask));
    EXPECT_EQ(s->mask->get_width(), 128);
    EXPECT_EQ(s->mask->get_height(), 128);
    EXPECT_EQ(s->mask->get_format(), 1);
    EXPECT_EQ(s->mask->get_wrapMode(), 1);
    // The test shader has the cover's property only: the cover reaches it, clamped.
    MovraEngine::Texture2D* cover = WidgetTests::MakeTexture(4, 4);
    s->SetCoverTexture(cover);
    EXPECT_EQ(cover->get_wrapMode(), 1);
    EXPECT_EQ(s->material->GetTexture(tressel::NewString(XUI::kScratchCoverProperty)), cover);
    EXPECT_EQ(Alpha(s, 0, 0), 1.0f);
    EXPECT_EQ(Alpha(s, 127, 127), 1.0f);
    EXPECT_EQ(s->scratchedRatio, 0.0f);
    // Half the card (32 pixels) is half the texture.
    EXPECT_NEAR(s->uvPerPixel.x, 1.0f / 64.0f, 1e-6f);
    EXPECT_NEAR(s->uvPerPixel.y, 1.0f / 64.0f, 1e-6f);
}

TEST_F(ScratchSurfaceTest, HitsTenTexelsApartStampFiveTimes)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, OpaqueDot());
    s->ScratchAt(Over(20, 64), Vector2(0, 0));
    s->ScratchAt(Over(30, 64), Vector2(5, 0));
    std::string row;
    for (int x = 19; x <= 31; ++x)
        row += Alpha(s, x, 64) < 0.5f ? 'x' : '.';
    // t = 0, 0.25, 0.5, 0.75, 1 over 20..30: 20, 22, 25, 27, 30.
    EXPECT_EQ(row, ".x.x..x.x..x.");
    EXPECT_EQ(s->lastX, 30);
    EXPECT_EQ(s->lastY, 64);
}

TEST_F(ScratchSurfaceTest, ClippedBrushAtTheCornerUsesItsFarQuarter)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, WidgetTests::MakeTexture(32, 32, &PatternTexel));
    s->Stamp(0, 0);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
        {
            const float expected = x < 16 && y < 16 ? 1.0f - PatternTexel(x + 16, y + 16).a : 1.0f;
            ASSERT_NEAR(Alpha(s, x, y), expected, 0.01f) << x << "," << y;
        }
}

TEST_F(ScratchSurfaceTest, TouchWithoutMotionStampsOnceAtTheHit)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, OpaqueDot());
    s->ScratchAt(Over(64, 64), Vector2(0, 0));
    int cleared = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            cleared += Alpha(s, x, y) < 0.5f ? 1 : 0;
    EXPECT_EQ(cleared, 1);
    EXPECT_LT(Alpha(s, 64, 64), 0.5f);
    EXPECT_TRUE(s->HasStroke());
}

TEST_F(ScratchSurfaceTest, StrokesEnteringAndLeavingAreCarriedToTheEdge)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, OpaqueDot());
    // Entering while moving right: carried back left every 3 texels from 100 to 1.
    s->ScratchAt(Over(100, 64), Vector2(6, 0));
    EXPECT_LT(Alpha(s, 100, 64), 0.5f);
    EXPECT_LT(Alpha(s, 97, 64), 0.5f);
    EXPECT_LT(Alpha(s, 1, 64), 0.5f);
    EXPECT_EQ(Alpha(s, 0, 64), 1.0f);
    EXPECT_EQ(Alpha(s, 98, 64), 1.0f);
    // Leaving to the right off the card: carried on from 100 to the edge at 127.
    s->ScratchAt(Vector3(70.0f, 32.25f, 0.0f), Vector2(6, 0));
    EXPECT_LT(Alpha(s, 103, 64), 0.5f);
    EXPECT_LT(Alpha(s, 127, 64), 0.5f);
    EXPECT_EQ(Alpha(s, 101, 64), 1.0f);
    EXPECT_FALSE(s->HasStroke());
    // A miss without a stroke changes nothing.
    s->ScratchAt(Vector3(70.0f, 40.0f, 0.0f), Vector2(6, 0));
    EXPECT_EQ(Alpha(s, 127, 72), 1.0f);
}

TEST_F(ScratchSurfaceTest, RatioFromTheSamplesAndClearAndReset)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, WidgetTests::MakeTexture(32, 32));
    // Sample i is texel floor(16384 / 100 * i); rows 0..31 (texels below 4096) hold samples 0..24.
    for (int x = 16; x < 128; x += 32)
        s->Stamp(x, 16);
    EXPECT_EQ(s->scratchedRatio, 0.0f); // stamps alone do not measure
    s->MeasureScratchedRatio();
    EXPECT_NEAR(s->scratchedRatio, 0.25f, 1e-6f);
    s->ClearMask();
    EXPECT_EQ(s->scratchedRatio, 1.0f);
    EXPECT_EQ(Alpha(s, 5, 100), 0.0f);
    s->ScratchAt(Over(64, 64), Vector2(0, 0));
    EXPECT_EQ(s->scratchedRatio, 1.0f);
    s->ResetMask();
    EXPECT_EQ(s->scratchedRatio, 0.0f);
    EXPECT_EQ(Alpha(s, 5, 100), 1.0f);
}

TEST_F(ScratchSurfaceTest, WithoutBrushOrOwnShaderNothingIsScratched)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, nullptr);
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kScratchNoBrushError), 1);
    EXPECT_TRUE(s->get_enabled());
    s->ScratchAt(Over(64, 64), Vector2(0, 0)); // ignored: nothing to erase with
    EXPECT_EQ(Alpha(s, 64, 64), 1.0f);
    EXPECT_FALSE(s->HasStroke());

    UIScratchSurface* other = MakeCard("Unlit/Other", OpaqueDot());
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(other->mask));
    other->ClearMask();
    EXPECT_EQ(other->scratchedRatio, 0.0f);
    other->ScratchAt(Over(64, 64), Vector2(0, 0));
    EXPECT_FALSE(other->HasStroke());
}

TEST_F(ScratchSurfaceTest, EdgeOnCardKeepsItsScaleWithAWarning)
{
    UIScratchSurface* s = MakeCard(XUI::kScratchShaderName, OpaqueDot());
    // Flattened to a line: the measuring rays miss and the two points share a screen y.
    WidgetTests::ClearConsole();
    s->uvPerPixel = Vector2(0.0f, 0.0f);
    m_Card->get_transform()->set_localScale(Vector3(1.0f, 0.0f, 1.0f));
    s->MeasureUvPerPixel();
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kScratchMeasureWarning), 1);
    EXPECT_EQ(s->uvPerPixel.x, 0.0f);
    EXPECT_EQ(s->uvPerPixel.y, 0.0f);
}
} // namespace ScratchSurfaceTests
