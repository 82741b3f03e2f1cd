/*
 * Lays out and draws a string at its transform's normalized position, and reports the rectangle it
 * covers for hit tests. Drawing and measuring both start from GetFontAndMaterial and GetLayout,
 * then follow one of two modes: pixel-correct text is snapped to whole pixels, other text is
 * scaled by the transform. The placement arithmetic of the two methods mirrors each other and has
 * to change together, or hits would miss the drawn text. The default font is remembered by
 * instance ID and shared by all texts.
 */
#include "Runtime/IMGUI/GUIElements/GUIText.h"

#include <cmath>

#include "base/Logging.h"
#include "base/UnicodeText.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenOperations.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"

IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace GUITextUnit
{
int32_t g_DefaultFontID = 0;

Font* DefaultFont()
{
    // The font is remembered by ID rather than by pointer, so if that ID stops resolving to a
    // font, the lookup below runs again.
    if (g_DefaultFontID != 0)
    {
        if (Font* font = dynamic_cast<Font*>(PPtrResolve(g_DefaultFontID)))
            return font;
    }
    // An installed hook replaces the built-in resource lookup. A null result stores ID 0, so the
    // next call tries again.
    Font* (*builtin)() = GetFontModuleHooks().builtinFont;
    Font* font = builtin != nullptr ? builtin() : FindBuiltinFontResource();
    g_DefaultFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

float RoundPixel(float v)
{
    // Halves go up, on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(v + 0.5f);
}

void RegisterElementRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    // GUIElement has pure virtual methods and cannot be instantiated, hence the null producer.
    RegisterClass(GUIElement::kClassId, Behaviour::kClassId, GUIElement::GetClassStringStatic(), sizeof(GUIElement),
                  nullptr, true);
}

void RegisterTextRecord()
{
    if (FindClassRecord(GUIElement::kClassId) == nullptr)
        EnsureClassRegistered(GUIElement::kClassId);
    RegisterClass(GUIText::kClassId, GUIElement::kClassId, GUIText::GetClassStringStatic(), sizeof(GUIText),
                  &ProduceObjectOf<GUIText>, false);
}
} // namespace GUITextUnit

GUIText::GUIText(MemoryLabel label, int mode) : GUIElement(label, mode) {}

void GUIText::SetDefaultValues()
{
    GUIElement::SetDefaultValues();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = GUITextOffset();
}

ColorRGBA32 GUIText::GetColor() const
{
    const uint32_t c = m_Color.rgba;
    // The lowest byte is red and the highest is alpha: 0xFF000080 gives 128, 0, 0, 255.
    return ColorRGBA32(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24));
}

std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font.Get();
    Material* material = m_Material.Get();
    // A font without an explicit material brings its own default material, which is tried before
    // the global fallback.
    if (font != nullptr && material == nullptr)
        material = font->GetDefaultMaterialPPtr().Get();
    if (font != nullptr && material != nullptr)
        return {font, material};
    Font* fallback = GUITextUnit::DefaultFont();
    if (fallback == nullptr)
    {
        LogString("Couldn't load default font!");
        return {nullptr, nullptr};
    }
    Material* fallbackMaterial = fallback->GetDefaultMaterialPPtr().Get();
    if (fallbackMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        return {nullptr, nullptr};
    }
    // At least one half is missing here, and each falls back alone: an element with a material but
    // no font keeps its material and takes the default font.
    return {font != nullptr ? font : fallback, material != nullptr ? material : fallbackMaterial};
}

TextMeshGenerator* GUIText::GetLayout(Font* font, Vector2f& offset)
{
    if (m_Text.empty() || font == nullptr)
        return nullptr;
    const std::u16string text = Utf8ToUtf16(m_Text.data(), m_Text.size());
    const UTF16String borrowed(text.data(), static_cast<uint32_t>(text.size()));
    TextMeshGenerator* g = TextMeshGenerator::Get(borrowed, font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect,
                                                  GetColor(), m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
    if (g == nullptr)
        return nullptr;
    const float w = g->GetRect().width, h = g->GetRect().height;
    offset = g->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    return g;
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Vector2f offset;
    TextMeshGenerator* g = GetLayout(GetFontAndMaterial().first, offset);
    Vector2f position, scale;
    // The empty rect answered here contains no point, so an element without text or transform
    // cannot be hit.
    if (g == nullptr || !GetGUIElementPlacement(*this, position, scale))
        return Rectf();
    const float w = g->GetRect().width, h = g->GetRect().height;
    const Rectf& window = GetRenderManager().GetWindowRect();
    Rectf r;
    if (m_PixelCorrect)
    {
        // The pixel offset is added before rounding: 800 * 0.5 + 10.3 = 410.3 snaps to 410.
        const float X = GUITextUnit::RoundPixel(window.width * position.x + m_PixelOffset.x);
        const float Y = GUITextUnit::RoundPixel(window.height * position.y + m_PixelOffset.y);
        // Y grows upward and Y + offset.y is the top edge, so the bottom edge lies h below it.
        r = Rectf(X + offset.x, Y + offset.y - h, w, h);
    }
    else
    {
        const float s = GetFontAndMaterial().first->GetPixelScale();
        // With a positive scale ky is negative, so the rect below starts at the top edge with a
        // negative height. For scale.y = 1, s = 1 and h = 4, the height is -0.2 of the window.
        const float kx = scale.x * s * 0.05f, ky = scale.y * s * -0.05f;
        r = Rectf((position.x + offset.x * kx) * window.width, (position.y - offset.y * ky) * window.height,
                  w * kx * window.width, h * ky * window.height);
    }
    // HitTest needs a non-negative height, so the rect is turned over: y = 300 with height -40
    // becomes y = 260 with height 40.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    const std::pair<Font*, Material*> fm = GetFontAndMaterial();
    Vector2f offset;
    TextMeshGenerator* g = GetLayout(fm.first, offset);
    Vector2f position, scale;
    // These checks run before any device state is touched, so an element that cannot draw leaves
    // the matrices alone.
    if (g == nullptr || fm.second == nullptr || g->GetMesh() == nullptr || g->GetMesh()->GetVertexCount() == 0 ||
        !IsGfxDeviceCreated() || !GetGUIElementPlacement(*this, position, scale))
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixSaver saver(device);
    const float w = g->GetRect().width;
    // Alignment moves the mesh origin from the left edge to the centre (1) or the right edge (2).
    // GetScreenRect leaves this shift out because its rect starts at the left edge. For w = 101,
    // centring adds 50.5, or 51 when pixel-correct.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? GUITextUnit::RoundPixel(w * 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        offset.x += w;
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, false, false);
        const float X = GUITextUnit::RoundPixel(position.x * cameraRect.width + m_PixelOffset.x);
        const float Y = GUITextUnit::RoundPixel(position.y * cameraRect.height + m_PixelOffset.y);
        // Text rows grow downward while the screen's y grows upward, hence the flip. A mesh point
        // (x, y) lands at (X + offset.x + x, Y + offset.y - y).
        view.SetTranslate(Vector3f(X, Y, 0.0f));
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        view.Translate(Vector3f(offset.x, -offset.y, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrthoLike(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        const float s = fm.first->GetPixelScale();
        const float kx = scale.x * s * 0.05f, ky = scale.y * s * -0.05f;
        // These are the factors GetScreenRect uses, but in the 0 to 1 space of the projection
        // above, so no window size enters.
        view.SetTranslate(Vector3f(position.x + offset.x * kx, position.y - offset.y * ky, 0.0f));
        view.Scale(Vector3f(kx, ky, 1.0f));
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(Matrix4x4f());
    const int passes = fm.second->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no bindings is skipped and the later ones still run.
        const ShaderChannelBindings* bindings = fm.second->SetPass(pass);
        if (bindings != nullptr)
            g->DrawTextMesh(*bindings);
    }
}

void RegisterGUIElementClass()
{
    // The text and texture registrations both come through here, and the check keeps the shared
    // base from being registered twice.
    if (!HasClassRegistration(GUIElement::kClassId))
        AddClassRegistration(GUIElement::kClassId, &GUITextUnit::RegisterElementRecord, nullptr, nullptr, nullptr);
}

void RegisterGUITextClasses()
{
    RegisterGUIElementClass();
    AddClassRegistration(GUIText::kClassId, &GUITextUnit::RegisterTextRecord, nullptr, nullptr, nullptr);
}
