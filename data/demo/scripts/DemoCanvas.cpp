/*
 * Builds a small canvas interface once, in Start: it finds the scene's named objects, places their
 * rectangles, then gives their canvas renderers a material and vertices. Placement has to come
 * first, because PushQuad and PushText take their geometry from the rectangle as it stands when
 * they are called. PushText returns its vertex count, which goes into one closing log line
 * together with values read back from the canvas classes. No later message is handled, so what
 * Start pushes is not updated from here.
 */
#include "data/demo/scripts/DemoCanvas.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace Demo
{
// Its own namespace: the engine's names are used unqualified here only, never in the other
// scripts built in the same unit.
namespace CanvasDemo
{
using namespace MovraEngine;
namespace
{
constexpr const char* kCanvasImage = "Game.dll";

void LogCanvas(const std::string& text) { Debug::Log(tressel::NewString(text.c_str())); }

// Returns null both when no object has the name and when the object lacks the component; Start
// tells the two apart no further.
RectTransform* RectOf(const char* name)
{
    MovraEngine::GameObject* go = MovraEngine::GameObject::Find(tressel::NewString(name));
    return go != nullptr ? go->GetComponent<RectTransform>() : nullptr;
}

CanvasRenderer* RendererOf(const char* name)
{
    MovraEngine::GameObject* go = MovraEngine::GameObject::Find(tressel::NewString(name));
    return go != nullptr ? go->GetComponent<CanvasRenderer>() : nullptr;
}

// Anchors and pivot at the parent's bottom-left corner: positions are from that corner.
void Place(RectTransform* rect, float x, float y, float width, float height)
{
    // With both anchors on one point the size delta is the width and height themselves, not a
    // difference from the parent's size.
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(0.0f, 0.0f));
    rect->set_pivot(Vector2(0.0f, 0.0f));
    rect->set_anchoredPosition(Vector2(x, y));
    rect->set_sizeDelta(Vector2(width, height));
}

// One quad over the rect transform's rectangle, textured corner to corner.
void PushQuad(RectTransform* rect, CanvasRenderer* renderer, Color32 color, Material* material, Texture* texture)
{
    const Rect r = rect->get_rect();
    // Corners go round from bottom left to top left, top right and bottom right, and the texture
    // coordinates below follow the same order. For the panel of 340x176 with its pivot at the
    // corner this gives (0,0), (0,176), (340,176), (340,0). Changing one table alone would twist
    // the quad or its picture.
    const float xs[4] = {r.m_XMin, r.m_XMin, r.m_XMin + r.m_Width, r.m_XMin + r.m_Width};
    const float ys[4] = {r.m_YMin, r.m_YMin + r.m_Height, r.m_YMin + r.m_Height, r.m_YMin};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 1, 0};
    tressel::ArrayOf<UIVertex>* quad = tressel::NewArrayOf<UIVertex>(tressel::ClassOf<UIVertex>(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Starts from the engine's default vertex, so the fields not set below hold usable values.
        UIVertex vertex = UIVertexDefaults::SimpleVert();
        vertex.position = Vector3(xs[i], ys[i], 0.0f);
        vertex.color = color;
        vertex.uv0 = Vector2(us[i], vs[i]);
        quad->Items()[i] = vertex;
    }
    renderer->SetMaterial(material, texture);
    renderer->SetVertices(quad, 4);
}

// Needs the scene's objects under the exact names looked up in Start; it creates none of them
// itself.
struct DemoCanvas : MovraEngine::MovraBehaviour
{
    void Start()
    {
        Canvas* canvas = get_gameObject()->GetComponent<Canvas>();
        RectTransform* panel = RectOf("CanvasPanel");
        RectTransform* mask = RectOf("CanvasMask");
        RectTransform* picture = RectOf("CanvasPicture");
        RectTransform* faded = RectOf("CanvasFaded");
        RectTransform* nested = RectOf("CanvasNested");
        RectTransform* inner = RectOf("CanvasNestedItem");
        RectTransform* text = RectOf("CanvasText");
        // Checked before anything is placed, so a scene lacking one of these is left as it was and
        // not half laid out.
        if (canvas == nullptr || panel == nullptr || mask == nullptr || picture == nullptr || faded == nullptr ||
            nested == nullptr || inner == nullptr || text == nullptr)
        {
            LogCanvas("DemoCanvas: the canvas objects are missing");
            return;
        }
        // At scale 1 a canvas unit is one pixel, which the pixel positions below count on.
        canvas->set_scaleFactor(1.0f);
        // Above the bottom band of the HUD, 12 pixels in from the left edge.
        Place(panel, 12.0f, 92.0f, 340.0f, 176.0f);
        // The panel's children form a row with gaps of 12: the mask spans 12 to 112, the group 124
        // to 220 and the nested canvas 232 to 328, which leaves 12 of the panel's 340. The caption
        // lies under the row, from 10 to 46 in height, where the row starts at 56.
        Place(mask, 12.0f, 56.0f, 100.0f, 100.0f);
        // Wider than its mask on purpose: it runs from -30 to 130 across a mask of 0 to 100, so 30
        // pixels are cut off on either side. In height it covers 20 to 100, which leaves a strip
        // of the mask's own colour visible below it.
        Place(picture, -30.0f, 20.0f, 160.0f, 80.0f);
        Place(RectOf("CanvasGroupBox"), 124.0f, 56.0f, 96.0f, 100.0f);
        // Same size as the group's box, so it fills the box exactly.
        Place(faded, 0.0f, 0.0f, 96.0f, 100.0f);
        Place(nested, 232.0f, 56.0f, 96.0f, 100.0f);
        // Leaves a border of 8 on all sides: 8 + 80 + 8 is 96 and 8 + 84 + 8 is 100.
        Place(inner, 8.0f, 8.0f, 80.0f, 84.0f);
        Place(text, 12.0f, 10.0f, 316.0f, 36.0f);

        Material* plain = Canvas::GetDefaultCanvasMaterial();
        Texture* white = Texture2D::get_whiteTexture();
        PushQuad(panel, RendererOf("CanvasPanel"), Color32(36, 44, 70, 255), plain, white);
        CanvasRenderer* maskRenderer = RendererOf("CanvasMask");
        PushQuad(mask, maskRenderer, Color32(120, 130, 160, 255), plain, white);
        maskRenderer->set_isMask(true);
        // The picture draws only where the mask wrote its stencil bit.
        Material* clipped = Material::New(plain);
        // Set on a material of its own, because the default canvas material is shared with the
        // other quads and they would be clipped too. The read mask limits the test to the lowest
        // stencil bit, and the write mask of 0 keeps the picture from changing the stencil.
        clipped->SetFloat(tressel::NewString("_Stencil"), 1.0f);
        clipped->SetFloat(tressel::NewString("_StencilComp"), 3.0f);
        clipped->SetFloat(tressel::NewString("_StencilReadMask"), 1.0f);
        clipped->SetFloat(tressel::NewString("_StencilWriteMask"), 0.0f);
        Texture* postcard = AsInstance<Texture>(Resources::Load(tressel::NewString("textures/postcard")));
        // Without the postcard the quad is still drawn, in plain white, and the log line says
        // which of the two was used.
        PushQuad(picture, RendererOf("CanvasPicture"), Color32(255, 255, 255, 255), clipped,
                 postcard != nullptr ? postcard : white);
        // Pushed fully opaque; the fading comes from the group it sits in, not from this colour.
        PushQuad(faded, RendererOf("CanvasFaded"), Color32(255, 214, 0, 255), plain, white);
        PushQuad(inner, RendererOf("CanvasNestedItem"), Color32(60, 200, 90, 255), plain, white);
        const int32_t textVertices = PushText(text);

        // Read back from the transform instead of repeating the constants, so the log shows what
        // the managed classes hold.
        const Vector2 position = panel->get_anchoredPosition();
        const Rect rect = panel->get_rect();
        Canvas* nestedCanvas = nested->get_gameObject()->GetComponent<Canvas>();
        LogCanvas(FormatString("DemoCanvas: mode %d, scale %g, panel at (%g, %g) size %gx%g, picture %s, "
                               "nested canvas %s, text %d vertices",
                               canvas->get_renderMode(), canvas->get_scaleFactor(), position.x, position.y,
                               rect.m_Width, rect.m_Height, postcard != nullptr ? "postcard" : "white",
                               nestedCanvas != nullptr && !nestedCanvas->get_isRootCanvas() ? "inside" : "alone",
                               textVertices));
    }

    // "Canvas UI", the region's caption, in the built-in font, centred on the text's rectangle.
    int32_t PushText(RectTransform* rect)
    {
        Font* font =
            AsInstance<Font>(Resources::GetBuiltinResource(TypeOfClass<Font>(), tressel::NewString("BuiltinFont.ttf")));
        CanvasRenderer* renderer = RendererOf("CanvasText");
        // The caption is optional: the other quads stay, and the log reports 0 vertices.
        if (font == nullptr || renderer == nullptr)
            return 0;
        TextGenerator* generator = TextGenerator::New();
        const Rect r = rect->get_rect();
        TextLayoutSettings settings{};
        settings.font = font;
        settings.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = 20;
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.textAnchor = TextAnchor::MiddleCenter;
        settings.horizontalOverflow = 1;
        settings.verticalOverflow = 1;
        // The layout area is the rectangle's own size, 316x36, and the zero pivot matches the one
        // Place sets, so the generated vertices line up with the rectangle.
        settings.extents = Vector2(r.m_Width, r.m_Height);
        settings.pivot = Vector2(0.0f, 0.0f);
        generator->Populate(tressel::NewString("Canvas UI"), settings);
        tressel::ArrayOf<UIVertex>* vertices = generator->GetVerticesArray();
        const int32_t count = generator->get_vertexCount();
        Material* fontMaterial = font->get_material();
        // The glyphs are in the texture of the font's own material, so that texture is paired with
        // the canvas text material.
        renderer->SetMaterial(Canvas::GetDefaultCanvasTextMaterial(),
                              fontMaterial != nullptr ? fontMaterial->get_mainTexture() : nullptr);
        renderer->SetVertices(vertices, count);
        // Comes after the array and the count have been handed to the renderer, as both were
        // obtained from the generator.
        generator->Dispose();
        return count;
    }
};

tressel::ClassDef<DemoCanvas, MovraEngine::MovraBehaviour> s_DemoCanvas(kCanvasImage, "Demo", "DemoCanvas",
                                                                        [](tressel::ClassBuilder<DemoCanvas>& c) {
    c.Method<&DemoCanvas::Start>("Start");
});
} // namespace
} // namespace CanvasDemo
} // namespace Demo

// The canvas classes are registered by a unit of their own, so this call passes the request on as
// well as keeping this unit linked.
void RegisterDemoCanvas() { MovraEngine::RegisterMovraEngineCanvas(); }
