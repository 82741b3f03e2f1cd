/*
 * Declares the text element and the small structs that give its colour and pixel offset their
 * stored form. Setters only store values; the layout is requested again at each draw or hit test,
 * so there is nothing to invalidate after a change. The font and material may be unset, in which
 * case GetFontAndMaterial supplies substitutes without writing them back. Loading and saving both
 * go through the one Transfer template.
 */
#pragma once
// A string drawn in screen space at the transform's normalized position, laid out through the
// text mesh cache with the element's font (the built-in font when it has none).
#include <string>

#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUIElement.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"

class TextMeshGenerator;

// The stored forms of the text's colour and pixel offset.
struct GUITextColor
{
    // Red sits in the lowest byte and alpha in the highest, the order GetColor unpacks. All bits
    // set is opaque white.
    uint32_t rgba = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};
// Counted in pixels and added after the normalized position has been scaled up to the window or
// camera size.
struct GUITextOffset
{
    float x = 0.0f, y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

class GUIText : public GUIElement
{
public:
    static constexpr int kClassId = 132;
    static const char* GetClassStringStatic() { return "GUIText"; }
    GUIText(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    void SetDefaultValues() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The font and material to draw with; both null when neither the element's nor the
    // default font can serve.
    std::pair<Font*, Material*> GetFontAndMaterial();
    // Runs the whole fallback search, so the answer may be a default material that was never set
    // on this element, or null.
    Material* GetMaterial() { return GetFontAndMaterial().second; }
    // Null is stored as ID 0, which brings the font's default material back into use.
    void SetMaterial(Material* material) { m_Material = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0); }

    const std::string& GetText() const { return m_Text; }
    // Expected in UTF-8, since GetLayout converts it to UTF-16 from that encoding.
    void SetText(const std::string& text) { m_Text = text; }
    void SetFont(Font* font) { m_Font = PPtr<Font>(font != nullptr ? font->GetInstanceID() : 0); }
    // The element's own font without any fallback, so null is a normal answer here, unlike the
    // font that drawing ends up with.
    Font* GetFontRef() const { return m_Font.Get(); }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    int GetAnchor() const { return m_Anchor; }
    // The field has 16 bits, so the value must fit int16_t.
    void SetAnchor(int anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    int GetAlignment() const { return m_Alignment; }
    // RenderGUIElement shifts the mesh by half its width for 1 and by its full width for 2. Other
    // values add no shift. The same 16-bit range applies.
    void SetAlignment(int alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    // On, text is placed on whole pixels and ignores the transform's scale; off, the scale sizes
    // the text.
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool on) { m_RichText = on; }
    ColorRGBA32 GetColor() const;
    void SetColor(ColorRGBA32 color) { m_Color.rgba = color.GetUInt32(); }
    Vector2f GetPixelOffset() const { return Vector2f(m_PixelOffset.x, m_PixelOffset.y); }
    void SetPixelOffset(Vector2f offset) { m_PixelOffset = GUITextOffset{offset.x, offset.y}; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }

private:
    // The cached layout and the text offset (ox, oy); null for no text or no font.
    TextMeshGenerator* GetLayout(Font* font, Vector2f& offset);

    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    // Read only in pixel-correct mode; the scaled mode places text by the transform alone.
    GUITextOffset m_PixelOffset;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    GUITextColor m_Color;
    // Held as references by ID and resolved at use, so either may answer null even after it was
    // set.
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // One body serves each transfer type, and its calls fix the order of the fields. Moving,
    // adding or removing a line therefore changes the stored layout for reading and writing alike.
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 2048);
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_Alignment, "m_Alignment", 2048);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// Registers GUIElement (133) and GUIText (132); before RegisterAllClasses.
void RegisterGUITextClasses();
