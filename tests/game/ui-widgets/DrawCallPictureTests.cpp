// Draw calls drawn by a camera on Mesa with the demo's XUI shaders: overlapping batches in
// render-queue order, a soft clip's ramp, two nested clips and a clip turned 90 degrees.
#include <string>
#include <vector>

#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIDrawCall;
using XUI::UIPanel;

// Reads the file only when no shader of that name is registered yet. The name must match the one
// declared in the file, or the lookup misses on every call.
MovraEngine::Shader* XUIShader(const char* file, const char* name)
{
    MovraEngine::Shader* found = MovraEngine::Shader::Find(tressel::NewString(name));
    if (MovraEngine::Object::op_Implicit(found))
        return found;
    return WidgetTests::AddShader(WidgetTests::ShaderFileText(file));
}

// Fixture that draws into a small frame with one camera; the tests place quads in pixels from its
// centre and read single pixels back.
class DrawCallPictureTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string error;
        // A failed ASSERT in SetUp keeps the test body from running, so without a working renderer
        // no picture is compared.
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        UIDrawCall::ReleaseAll();
        m_Shader = XUIShader("XUI-Unlit-Transparent-Colored.shader", "XUI/Unlit Transparent Colored");
        // The results are not kept: the variants only have to be registered, as a draw call finds
        // them by name from its clip count.
        XUIShader("XUI-Unlit-Transparent-Colored-1.shader", "Hidden/XUI/Unlit Transparent Colored 1");
        XUIShader("XUI-Unlit-Transparent-Colored-2.shader", "Hidden/XUI/Unlit Transparent Colored 2");
        XUIShader("XUI-Unlit-Transparent-Colored-3.shader", "Hidden/XUI/Unlit Transparent Colored 3");
        XUIShader("XUI-Unlit-Transparent-Colored-SoftClip.shader", "XUI/Unlit Transparent Colored (SoftClip)");
        // An unsupported shader would be sent through the fallback, and the pixels would no longer
        // speak for this one.
        ASSERT_TRUE(m_Shader->get_isSupported());
        // The tests expect the quad's own colour in the frame, so the texture must not tint it.
        m_White = WidgetTests::MakeTexture(4, 4);
        WidgetTests::MakeCamera();
    }
    // The draw calls use the texture, so they are released before it is destroyed.
    void TearDown() override
    {
        UIDrawCall::ReleaseAll();
        MovraEngine::Object::DestroyImmediate(m_White);
        WidgetTest::TearDown();
    }
    // Links both the objects and the panels, since the clips depend on the transforms as well as
    // on the panel chain.
    UIPanel* MakePanel(const char* name, UIPanel* parent = nullptr)
    {
        MovraEngine::GameObject* object =
            WidgetTests::MakeObject(name, parent != nullptr ? parent->get_gameObject() : nullptr);
        UIPanel* panel = object->AddComponent<UIPanel>();
        panel->set_parentPanel(parent);
        return panel;
    }
    // One quad in the panel's space (pixels from the frame's centre), drawn where the
    // panel is, at the render queue.
    UIDrawCall* Quad(UIPanel* panel, float x0, float y0, float x1, float y1, Color32 color, int renderQueue)
    {
        UIDrawCall* drawCall = UIDrawCall::Create(panel, nullptr, m_White, m_Shader);
        drawCall->panel = panel;
        // Positions and texture coordinates follow the same order round the quad, so index i means
        // the same corner in both.
        const Vector3 corners[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            drawCall->verts->Add(corners[i]);
            drawCall->uvs->Add(uvs[i]);
            drawCall->cols->Add(color);
        }
        drawCall->UpdateGeometry();
        drawCall->set_renderQueue(renderQueue);
        // The draw call has a transform of its own. The vertices are in the panel's space, so it
        // takes over the panel's world position and rotation; without that the quad of a turned
        // panel would be drawn unturned.
        MovraEngine::Transform* placed = drawCall->get_cachedTransform();
        placed->set_position(panel->get_transform()->get_position());
        placed->set_rotation(panel->get_transform()->get_rotation());
        // What the panels' frame step does after placing their draw calls.
        drawCall->OnWillRenderObject();
        return drawCall;
    }
    MovraEngine::Shader* m_Shader = nullptr;
    MovraEngine::Texture2D* m_White = nullptr;
};

// Allows each colour channel to be off by 8 for rounding and blending; alpha is not compared.
void ExpectRgb(const std::vector<uint8_t>& frame, int x, int y, int r, int g, int b)
{
    const std::vector<int> p = WidgetTests::PixelAt(frame, x, y);
    EXPECT_NEAR(p[0], r, 8) << x << "," << y;
    EXPECT_NEAR(p[1], g, 8) << x << "," << y;
    EXPECT_NEAR(p[2], b, 8) << x << "," << y;
}

TEST_F(DrawCallPictureTest, LaterRenderQueuesDrawOverEarlierOnes)
{
    UIPanel* panel = MakePanel("Panel");
    // Red covers -20 to 10 and green -10 to 20 on both axes, so they share the square from -10 to
    // 10 that holds the centre.
    UIDrawCall* red = Quad(panel, -20, -20, 10, 10, Color32(255, 0, 0, 255), 3000);
    UIDrawCall* green = Quad(panel, -10, -10, 20, 20, Color32(0, 255, 0, 255), 3001);
    WidgetTests::RenderFrame();
    std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "overlap.png");
    // Frame x = 32 + panel x, frame y = 32 - panel y.
    ExpectRgb(frame, 32, 32, 0, 255, 0);
    // This pixel is at about (-17, -16) in the panel, where only red reaches; the next one, at
    // about (16, 17), is green alone, and the last lies outside both.
    ExpectRgb(frame, 15, 48, 255, 0, 0);
    ExpectRgb(frame, 48, 15, 0, 255, 0);
    ExpectRgb(frame, 2, 2, 0, 0, 0);
    // Only the queues change, not the geometry or the order of creation, so the centre turning red
    // shows that the queue alone decides.
    red->set_renderQueue(3002);
    green->set_renderQueue(3000);
    WidgetTests::RenderFrame();
    frame = WidgetTests::ReadFrame();
    ExpectRgb(frame, 32, 32, 255, 0, 0);
}

TEST_F(DrawCallPictureTest, ASoftClipFadesOverItsSoftnessAndCutsBeyondTheRegion)
{
    UIPanel* panel = MakePanel("Panel");
    panel->set_clipMode(UIPanel::kSoftClip);
    // Half sizes of 16 and a softness of 8 on x: the fade runs from 8 to 16 pixels off the centre
    // on either side.
    panel->shaderClipRange = Vector4(0, 0, 16, 16);
    panel->set_clipEdgeSoftness(Vector2(8, 0));
    // The quad is larger than the clip region on every side, so each edge in the picture comes
    // from the clip.
    Quad(panel, -32, -32, 32, 32, Color32(255, 255, 255, 255), 3000);
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "soft-clip.png");
    // Inside the inner half full; the ramp falls over 8 pixels; outside nothing. The
    // vertical edges have no softness: a hard cut.
    ExpectRgb(frame, 32, 32, 255, 255, 255);
    ExpectRgb(frame, 32 + 7, 32, 255, 255, 255);
    // Starts above the largest channel value, so the first comparison passes even for a full 255.
    // From then on every pixel must be darker than the one before it.
    int previous = 256;
    for (int x = 32 + 8; x < 32 + 16; ++x)
    {
        const int value = WidgetTests::PixelAt(frame, x, 32)[0];
        EXPECT_LT(value, previous) << x;
        previous = value;
    }
    // The pixel's centre lies 12.5 from the middle, and (16 - 12.5) / 8 = 0.4375 of 255 is about
    // 112.
    ExpectRgb(frame, 32 + 12, 32, 112, 112, 112);
    ExpectRgb(frame, 32 + 17, 32, 0, 0, 0);
    // One pixel row just inside the half height of 16 and one just outside: with no softness there
    // is nothing in between.
    ExpectRgb(frame, 32, 32 - 15, 255, 255, 255);
    ExpectRgb(frame, 32, 32 - 17, 0, 0, 0);
}

TEST_F(DrawCallPictureTest, NestedClipsKeepOnlyTheOverlapOfBothRegions)
{
    UIPanel* outer = MakePanel("Outer");
    UIPanel* inner = MakePanel("Inner", outer);
    outer->set_clipMode(UIPanel::kSoftClip);
    inner->set_clipMode(UIPanel::kSoftClip);
    // The two regions are shifted against each other, so the left edge of the overlap comes from
    // the outer panel and the other three from the inner. A clip that was left out would show at
    // one of these edges.
    outer->shaderClipRange = Vector4(10, 0, 16, 24);
    outer->set_clipEdgeSoftness(Vector2(0, 0));
    inner->shaderClipRange = Vector4(0, 4, 16, 16);
    inner->set_clipEdgeSoftness(Vector2(0, 0));
    UIDrawCall* drawCall = Quad(inner, -30, -30, 30, 30, Color32(255, 255, 0, 255), 3000);
    EXPECT_EQ(drawCall->get_clipCount(), 2);
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "nested-clip.png");
    // x: outer -6..26, inner -16..16 -> -6..16; y: outer -24..24, inner -12..20 -> -12..20.
    ExpectRgb(frame, 32 - 5, 32, 255, 255, 0);
    // The inner region still reaches here, to -16, so only the outer clip can make this pixel
    // black.
    ExpectRgb(frame, 32 - 7, 32, 0, 0, 0);
    ExpectRgb(frame, 32 + 15, 32, 255, 255, 0);
    // The outer region goes on to 26, so this cut is the inner panel's.
    ExpectRgb(frame, 32 + 17, 32, 0, 0, 0);
    ExpectRgb(frame, 32, 32 - 19, 255, 255, 0);
    // Frame y runs downwards, so 32 - 21 lies just above the inner top of 20, and 32 + 13 further
    // down just below its bottom of -12.
    ExpectRgb(frame, 32, 32 - 21, 0, 0, 0);
    ExpectRgb(frame, 32, 32 + 11, 255, 255, 0);
    ExpectRgb(frame, 32, 32 + 13, 0, 0, 0);
}

TEST_F(DrawCallPictureTest, AClipOfAPanelTurnedNinetyDegreesStaysInItsOwnOrientation)
{
    // The clipping panel is wide; the drawing panel below it is turned a quarter turn and
    // does not clip: the cut must stay wide on the screen.
    UIPanel* outer = MakePanel("Outer");
    UIPanel* turned = MakePanel("Turned", outer);
    outer->set_clipMode(UIPanel::kSoftClip);
    // Half sizes of 24 by 8 make the region three times as wide as it is high, so a wrongly turned
    // clip is easy to tell from a right one.
    outer->shaderClipRange = Vector4(0, 0, 24, 8);
    outer->set_clipEdgeSoftness(Vector2(0, 0));
    turned->get_transform()->set_localRotation(MovraEngine::Quaternion::Euler(Vector3(0, 0, 90)));
    // A square about the centre looks the same after a quarter turn, so the quad's own outline
    // cannot hide an error in the clip.
    UIDrawCall* drawCall = Quad(turned, -30, -30, 30, 30, Color32(0, 255, 255, 255), 3000);
    // The turned panel does not clip and adds no level; the one level comes from its parent.
    EXPECT_EQ(drawCall->get_clipCount(), 1);
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "turned-clip.png");
    // 20 pixels to either side is within the half width of 24, and 12 up or down is beyond the
    // half height of 8. Had the region turned with the panel, all four results would be reversed.
    ExpectRgb(frame, 32 + 20, 32, 0, 255, 255);
    ExpectRgb(frame, 32 - 20, 32, 0, 255, 255);
    ExpectRgb(frame, 32, 32 + 12, 0, 0, 0);
    ExpectRgb(frame, 32, 32 - 12, 0, 0, 0);
    // A turn about z is one the clip can follow, so it must not bring up this message.
    EXPECT_EQ(WidgetTests::ConsoleCount("rotate the panels about z"), 0);
}
} // namespace
