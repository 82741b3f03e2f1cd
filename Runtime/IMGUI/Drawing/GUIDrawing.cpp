/*
 * Connects the immediate-mode GUI to the graphics device. InstallGUIDrawing hands function
 * pointers to the clip code and the style renderer, which call back here to set up clips, measure
 * text and draw. A style's text goes from a request to a cached TextMeshGenerator, then into the
 * draw batch or, when the batch does not take it, straight to the device. A measure leaves its
 * result in g_MeasuredText for the draw that follows it. The clip texture and materials are kept
 * as instance IDs and looked up at use, so one that is gone is made again.
 */
#include "Runtime/IMGUI/Drawing/GUIDrawing.h"

#include <cmath>

#include <algorithm>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIElements/GUIDrawBatch.h"
#include "Runtime/IMGUI/GUIElements/GUIObjectCache.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/TextLayout/UTF16String.h"

namespace
{
int32_t g_ClipTexture = 0;
int32_t g_ClipMaterial = 0;
int32_t g_TextClipMaterial = 0;

Material* MaterialByID(int32_t id)
{
    return static_cast<Material*>(FindGUIObject(id, Material::kClassId));
}

// An active render texture decides the size, otherwise the player's screen hooks do. A missing
// hook gives 0, which ComputeGUIClipDeviceSetup accepts without dividing by it.
void ActiveTargetSize(int& width, int& height)
{
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = target->GetWidth();
        height = target->GetHeight();
        return;
    }
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    width = hooks.screenWidth != nullptr ? hooks.screenWidth() : 0;
    height = hooks.screenHeight != nullptr ? hooks.screenHeight() : 0;
}

void ApplyClipSetup(const GUIClipDeviceSetup& setup)
{
    GfxDevice& device = GetGfxDevice();
    // Adding 0.5 before floor rounds to the nearest whole pixel with halves going up, for negative
    // values too: 2.5 becomes 3 and -2.5 becomes -2, where a bare cast would cut towards zero.
    device.SetViewport(static_cast<int>(std::floor(setup.viewport.x + 0.5f)),
        static_cast<int>(std::floor(setup.viewport.y + 0.5f)), static_cast<int>(std::floor(setup.viewport.width + 0.5f)),
        static_cast<int>(std::floor(setup.viewport.height + 0.5f)));
    // An empty clip still needs a usable projection; the clip texture hides everything.
    const float right = setup.right != setup.left ? setup.right : setup.left + 1.0f;
    const float bottom = setup.bottom != setup.top ? setup.bottom : setup.top + 1.0f;
    // The clip's placement goes into the projection, so that view and world stay free for
    // what draws in local coordinates (text moves by its offset through the view).
    Matrix4x4f projection;
    projection.SetOrthoLike(setup.left, right, bottom, setup.top, -1.0f, 100.0f);
    projection.Multiply(setup.world);
    // Clips run y downward: the device's half-pixel correction is taken flipped.
    if (device.UsesHalfTexelOffset())
        ApplyHalfTexelOffset(projection, 0.5f, IsRenderTextureBound(device) ? -0.5f : 0.5f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}

// _GUIClipTextureMatrix is one of the device's built-in matrices: every GUI shader reads
// the value of the last clip rectangle from there.
void SetClipMatrix(const Matrix4x4f& matrix)
{
    // The index is looked up once, on the first call, and kept from then on. If it is negative,
    // this and later calls leave the device's matrices alone.
    static const int s_ClipMatrixIndex = []
    {
        int index = -1;
        BuiltinShaderParams::FindMatrix("_GUIClipTextureMatrix", index);
        return index;
    }();
    if (s_ClipMatrixIndex >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(s_ClipMatrixIndex, matrix);
}

Texture* FindTexture(int32_t texture)
{
    return static_cast<Texture*>(FindGUIObject(texture, Texture::kClassId));
}

bool TextureExists(int32_t texture)
{
    return FindTexture(texture) != nullptr;
}

// On false, width and height keep what the caller had in them.
bool TextureSize(int32_t texture, float& width, float& height)
{
    Texture* found = FindTexture(texture);
    if (found == nullptr)
        return false;
    width = static_cast<float>(found->GetDataWidth());
    height = static_cast<float>(found->GetDataHeight());
    return true;
}

// Padding moves the near edge and takes both sides off the size: x 10 and width 100 with left 4
// and right 6 give x 14 and width 90.
Rectf LessPadding(const Rectf& r, const RectOffset& padding)
{
    return Rectf(r.x + static_cast<float>(padding.left), r.y + static_cast<float>(padding.top),
        r.width - static_cast<float>(padding.left + padding.right),
        r.height - static_cast<float>(padding.top + padding.bottom));
}

Font* FindFont(int32_t font)
{
    return static_cast<Font*>(FindGUIObject(font, Font::kClassId));
}

// The cached layout of a request; `font` gets what the request's font resolved to.
TextMeshGenerator* GeneratorFor(const GUITextRequest& request, Font*& font)
{
    const GUIContent& content = *request.content;
    const UTF16String text(content.text.data(), static_cast<uint32_t>(content.text.size()));
    const GUIColorBytes& c = request.color;
    // A font object already in the request wins over the lookup by ID. The result goes back to the
    // caller so that DrawStyleText can pick the texture of the same font the layout was made with.
    font = request.fontObject != nullptr ? static_cast<Font*>(request.fontObject) : FindFont(request.font);
    // The colour is part of the layout request because it ends up in the vertex colours; the
    // material's own colour stays white.
    return TextMeshGenerator::Get(text, font, request.alignment, kTextAlignmentFromAnchor,
        request.richText, true, ColorRGBA32(c.r, c.g, c.b, c.a), request.fontSize, request.wrapWidth, 16.0f, 1.0f,
        request.fontStyle);
}

TextMeshGenerator* GeneratorFor(const GUITextRequest& request)
{
    Font* font = nullptr;
    return GeneratorFor(request, font);
}

// A style's text as the measure of a control found it, for the draw of the same text that
// follows in the same control: that draw needs neither the layout's lookup nor the font's again.
struct MeasuredGUIText
{
    // Style and content are matched by address, so the content must keep its text between the
    // measure and the draw.
    const GUIStyle* style = nullptr;
    const GUIContent* content = nullptr;
    // The rectangle after the padding was taken off, which is the one the layout was made for.
    Rectf rect;
    GUIColorBytes color = {0, 0, 0, 0};
    TextMeshGenerator* generator = nullptr;
    Font* font = nullptr;
    // TextMeshGenerator's drop count at the time of the measure. DrawStyleText uses the kept
    // generator pointer only while the count is still the same.
    uint32_t drops = 0;
};
// A single slot: each measure overwrites it and each draw empties it, so one measure serves at
// most one draw.
MeasuredGUIText g_MeasuredText;

bool SameColorBytes(GUIColorBytes a, GUIColorBytes b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The layout of a style's text in a rectangle (padding already taken off); `font` gets the
// font it was looked up with (null: the built-in one).
TextMeshGenerator* GUITextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
    GUIColorBytes color, Font*& font)
{
    // Cleared first, so that a request that cannot be made also leaves the caller with a null
    // font.
    font = nullptr;
    GUITextRequest request;
    if (!MakeGUITextRequest(style, rect, content, color, request))
        return nullptr;
    return GeneratorFor(request, font);
}

// A font's texture for drawing its text: its own, else its default material's main texture.
// The last answer is kept with the references it came through; it is taken again only after
// checking that each still names the same live object.
struct FontTextureMemo
{
    Font* font = nullptr;
    int32_t fontID = 0;
    int32_t fontTextureID = 0;
    // Null when the texture is the font's own. Otherwise the default material it was taken from,
    // and then materialID and mainTextureID are part of the check as well.
    Material* material = nullptr;
    int32_t materialID = 0;
    int32_t mainTextureID = 0;
    Object* texture = nullptr;
};
FontTextureMemo g_FontTexture;

// Reads the ID stored for the property without resolving it to a texture, so the memo check can
// notice a reassigned texture cheaply. A property that was not saved gives 0.
int32_t SavedMainTextureID(const Material& material, int nameID)
{
    const auto& texEnvs = material.GetSavedProperties().texEnvs;
    const auto found = texEnvs.find(nameID);
    return found != texEnvs.end() ? found->second.textureID : 0;
}

// Tries the memo first and otherwise resolves the texture again, refilling the memo where the
// answer can be checked later. Null means no font, or neither a texture nor a default material to
// take one from.
Object* FontDrawTexture(Font* font)
{
    static FastPropertyName s_MainTex("_MainTex");
    if (font == nullptr)
        return nullptr;
    FontTextureMemo& memo = g_FontTexture;
    const int32_t fontTextureID = font->GetTexturePPtr().GetInstanceID();
    // The address alone is not enough, since a new font can be allocated where an old one was; the
    // instance ID tells them apart.
    if (memo.texture != nullptr && memo.font == font && memo.fontID == font->GetInstanceID() &&
        memo.fontTextureID == fontTextureID)
    {
        // The texture came from the font itself, so it is enough that its ID still finds the same
        // object.
        if (memo.material == nullptr)
        {
            if (FindGUIObject(fontTextureID) == memo.texture)
                return memo.texture;
        }
        else if (font->GetDefaultMaterialPPtr().GetInstanceID() == memo.materialID &&
                 FindGUIObject(memo.materialID) == memo.material)
        {
            memo.material->GetProperties();
            // On the material's path the stored ID must be unchanged and must still find the same
            // texture. If either check fails, control falls out of the block and the texture is
            // resolved anew.
            if (SavedMainTextureID(*memo.material, s_MainTex.index) == memo.mainTextureID &&
                FindGUIObject(memo.mainTextureID) == memo.texture)
                return memo.texture;
        }
    }
    // Emptied before the new lookup, so an early return below cannot leave the outdated answer
    // behind.
    memo = FontTextureMemo();
    if (Object* texture = font->GetTexture())
    {
        memo = FontTextureMemo{font, font->GetInstanceID(), fontTextureID, nullptr, 0, 0, texture};
        return texture;
    }
    Material* fontMaterial = font->GetDefaultMaterialPPtr().Get();
    if (fontMaterial == nullptr)
        return nullptr;
    Object* texture = fontMaterial->GetTexture(s_MainTex.index);
    // A font texture that is named but missing may yet load: only a font without one is kept.
    if (texture != nullptr && fontTextureID == 0)
        memo = FontTextureMemo{font, font->GetInstanceID(), 0, fontMaterial, fontMaterial->GetInstanceID(),
                               SavedMainTextureID(*fontMaterial, s_MainTex.index), texture};
    return texture;
}

// Answers the size of the laid-out text; size is untouched when there is no layout.
bool LayoutText(const GUITextRequest& request, Vector2f& size)
{
    TextMeshGenerator* generator = GeneratorFor(request);
    if (generator == nullptr)
        return false;
    size = Vector2f(generator->GetRect().width, generator->GetRect().height);
    return true;
}

bool TextCursorPosition(const GUITextRequest& request, const Rectf& rect, int index, Vector2f& position)
{
    TextMeshGenerator* generator = GeneratorFor(request);
    if (generator == nullptr)
        return false;
    position = generator->GetCursorPosition(rect, index);
    return true;
}

float FontLineSpacing(int32_t font, int fontSize)
{
    Font* found = FindFont(font);
    return found != nullptr ? found->GetLineSpacing(fontSize) : 0.0f;
}

bool MeasureStyleText(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
    Vector2f& size)
{
    const Rectf inner = LessPadding(rect, style.m_Padding);
    Font* font = nullptr;
    TextMeshGenerator* generator = GUITextGenerator(style, inner, content, color, font);
    // Stored even when the layout failed. The null generator then replaces an older measure, and
    // the draw does its own lookup.
    g_MeasuredText = MeasuredGUIText{&style, &content, inner, color, generator, font, TextMeshGenerator::GetDropCount()};
    if (generator == nullptr)
        return false;
    size = Vector2f(generator->GetRect().width, generator->GetRect().height);
    return true;
}

// Takes two rectangles: layoutRect less the padding decides the layout, and textRect only decides
// where the finished mesh is placed. Drawing prefers the batch and falls back to setting the
// material and view here.
void DrawStyleText(const GUIStyle& style, const Rectf& layoutRect, const Rectf& textRect, const GUIContent& content,
    GUIColorBytes color)
{
    const Rectf inner = LessPadding(layoutRect, style.m_Padding);
    TextMeshGenerator* generator = nullptr;
    Font* font = nullptr;
    const MeasuredGUIText& measured = g_MeasuredText;
    // Everything that shaped the layout has to match. A control measured in one colour and drawn
    // in another, for example, goes through GUITextGenerator again, because the colour is stored
    // in the mesh.
    if (measured.generator != nullptr && measured.style == &style && measured.content == &content &&
        measured.rect == inner && SameColorBytes(measured.color, color) &&
        measured.drops == TextMeshGenerator::GetDropCount())
    {
        generator = measured.generator;
        font = measured.font;
    }
    else
    {
        generator = GUITextGenerator(style, inner, content, color, font);
    }
    // Emptied on a match and on a miss alike, before the early returns, so the generator pointer
    // does not outlive this draw. From here on measured, a reference to the same slot, reads as
    // empty.
    g_MeasuredText = MeasuredGUIText();
    Material* material = GetGUITextClipMaterial();
    if (generator == nullptr || material == nullptr)
        return;
    static FastPropertyName s_Color("_Color");
    static FastPropertyName s_MainTex("_MainTex");
    // The request's font is the style's (GetFont) found by instance ID, as the layout was made with.
    Object* texture = FontDrawTexture(font);
    const Vector2f offset = generator->GetTextOffset(textRect);
    uint32_t vertexCount = 0, indexCount = 0;
    const uint16_t* indices = nullptr;
    const void* vertices = generator->UseDrawVertices(vertexCount, indices, indexCount);
    if (vertexCount == 0 || indexCount == 0)
    {
        // Text without geometry still leaves the material's colour white, as the drawing path
        // below does.
        material->SetColor(s_Color.index, MaterialColor{1.0f, 1.0f, 1.0f, 1.0f});
        return;
    }
    // A held text's run sets the text colour white when it is drawn.
    const float* b = generator->GetDrawBounds();
    // True means that the batch has taken the draw and nothing is left to do here. A generator
    // with draw bounds goes in through the lasting variant, which is given those four values; one
    // without them uses the plain variant.
    if (b != nullptr ? HoldLastingGUIDraw(*material, texture, vertices, vertexCount, indices, indexCount, offset.x,
                                          offset.y, GUIDrawBounds{b[0], b[1], b[2], b[3]})
                     : HoldGUIDraw(*material, texture, vertices, vertexCount, indices, indexCount, offset.x, offset.y))
        return;
    // The text colour travels in the vertex colours.
    material->SetColor(s_Color.index, MaterialColor{1.0f, 1.0f, 1.0f, 1.0f});
    material->SetTexture(s_MainTex.index, texture);

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    Matrix4x4f world;
    // Both matrices are saved here and put back after the passes, so the next draw finds the state
    // that the clip set up.
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    // The view is replaced, not combined with the old one. That works because ApplyClipSetup
    // leaves view and world as identity and keeps the clip's placement in the projection.
    device.SetViewMatrix(moved);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channel bindings is skipped, and the remaining passes still draw.
        if (const ShaderChannelBindings* bindings = material->SetPass(pass))
            generator->DrawTextMesh(*bindings);
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

// The borders are passed on in the order left, right, top, bottom. A missing texture or clip
// material draws nothing.
void DrawStyleTexture(const Rectf& rect, int32_t texture, const RectOffset& borders, GUIColorBytes color)
{
    Texture* found = FindTexture(texture);
    Material* material = GetGUITextureClipMaterial();
    if (found == nullptr || material == nullptr)
        return;
    DrawGUITextureWithBorders(rect, found, borders.left, borders.right, borders.top, borders.bottom,
                              ColorRGBA32(color.r, color.g, color.b, color.a), material);
}
} // namespace

Texture2D* InitGUIClipTexture()
{
    // The type check matters as well as the lookup: an ID that no longer finds a Texture2D leads
    // to a new texture instead of a wrong cast.
    if (Texture2D* existing =
            static_cast<Texture2D*>(ObjectIfDerived(FindObjectByInstanceId(g_ClipTexture), Texture2D::kClassId)))
        return existing;
    // One alpha byte per texel, filled from GUIClipTexel: a 14 x 14 opaque middle inside a border
    // of one transparent texel. MakeGUIClipTextureMatrix relies on exactly this size and border.
    Texture2D* texture = BuildTexture(16, 16, kTexFormatAlpha8,
        [](uint8_t* p, int x, int y, int, int) { p[0] = GUIClipTexel(x, y); }, false);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(13);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    g_ClipTexture = texture->GetInstanceID();
    static FastPropertyName s_ClipTexture("_GUIClipTexture");
    Prismel::GetGlobalProperties().SetTexture(s_ClipTexture.index, texture);
    return texture;
}

// Finds the material by its ID or makes it from the built-in shader. A missing shader stores
// nothing, so the next call tries again.
Material* GetGUITextureClipMaterial()
{
    if (Material* existing = MaterialByID(g_ClipMaterial))
        return existing;
    Object* shader = GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-GUITextureClip.shader");
    if (shader == nullptr)
        return nullptr;
    // Goes through the setter so that a material made here is registered with the draw batch and
    // has its clip texture, just like one supplied from outside.
    SetGUITextureClipMaterial(Material::CreateMaterial(shader, 13));
    return static_cast<Material*>(FindObjectByInstanceId(g_ClipMaterial));
}

Material* GetGUITextClipMaterial()
{
    if (Material* existing = MaterialByID(g_TextClipMaterial))
        return existing;
    Object* shader = GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-GUITextureClipText.shader");
    if (shader == nullptr)
        return nullptr;
    SetGUITextClipMaterial(Material::CreateMaterial(shader, 13));
    return MaterialByID(g_TextClipMaterial);
}

// Null stores ID 0, and the next GetGUITextClipMaterial then makes the built-in material. The draw
// batch is given both IDs together, so the unchanged one has to be passed along too.
void SetGUITextClipMaterial(Material* material)
{
    g_TextClipMaterial = material != nullptr ? material->GetInstanceID() : 0;
    SetGUIDrawBatchMaterials(g_ClipMaterial, g_TextClipMaterial);
    InitGUIClipTexture();
}

void SetGUITextureClipMaterial(Material* material)
{
    g_ClipMaterial = material != nullptr ? material->GetInstanceID() : 0;
    SetGUIDrawBatchMaterials(g_ClipMaterial, g_TextClipMaterial);
    InitGUIClipTexture();
}

// Only the IDs are dropped; the objects themselves are not destroyed here. The draw batch is told
// as well, so that it does not keep the old material IDs.
void ResetGUIDrawing()
{
    g_ClipTexture = 0;
    g_ClipMaterial = 0;
    g_TextClipMaterial = 0;
    SetGUIDrawBatchMaterials(0, 0);
}

void InstallGUIDrawing()
{
    GUIClipDevice device;
    device.getTargetSize = &ActiveTargetSize;
    device.applySetup = &ApplyClipSetup;
    device.setClipMatrix = &SetClipMatrix;
    // The clip stack calls this at the start of a GUI pass and the matching endPass at its end or
    // on a reset, so the draw batch is open just for the pass.
    device.beginPass = &OpenGUIDrawBatch;
    device.endPass = &CloseGUIDrawBatch;
    SetGUIClipDevice(device);
    InstallGUIDrawBatchTextDrop();
    // Starts from the installed renderer and writes it back, so callbacks not assigned here keep
    // their values. The clip device above is built new and replaces the old one whole.
    GUIStyleRenderer renderer = GetGUIStyleRenderer();
    renderer.textureExists = &TextureExists;
    renderer.getTextureSize = &TextureSize;
    renderer.drawTexture = &DrawStyleTexture;
    renderer.measureText = &MeasureStyleText;
    renderer.drawText = &DrawStyleText;
    renderer.layoutText = &LayoutText;
    renderer.cursorPosition = &TextCursorPosition;
    renderer.lineSpacing = &FontLineSpacing;
    SetGUIStyleRenderer(renderer);
}
