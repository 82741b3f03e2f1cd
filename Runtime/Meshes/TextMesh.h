#pragma once
// TextMesh: 3D text. It draws nothing itself: it lays its string out through the text mesh
// cache, copies the laid-out mesh scaled and placed by its settings into a hidden mesh of its
// own, and hands that mesh to the MeshRenderer on its game object. Rebuilt after loading and
// whenever the font system asks (a font loaded, a dynamic font's texture changed).
#include <cstdint>
#include <string>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

class TextMesh : public Component
{
public:
    static constexpr int kClassId = 102;
    static const char* GetClassStringStatic() { return "TextMesh"; }
    TextMesh(MemoryLabel label, int mode) : Component(label, mode) {}
    ~TextMesh() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The generated mesh, made (hidden, never saved) on first use.
    Mesh* GetMesh();
    // The font set, else the built-in font.
    Font* GetFont() const;
    // Gives an active game object's MeshRenderer the generated mesh.
    void SetupMeshRenderer();
    // Rebuilds the generated mesh from the current settings.
    void ApplyToMesh();
    // The placement of the laid-out text: translation by the anchor and alignment, the pixel
    // scale times the character size, y flipped. W and H are the laid-out width and height.
    Matrix4x4f ComputeTextMatrix(float width, float height, float pixelScale) const;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetFontID(int32_t fontID) { m_Font = PPtr<Font>(fontID); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    bool GetRichText() const { return m_RichText; }
    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;
    // The generated mesh by instance identifier: whoever destroys it first, the component
    // never touches a freed mesh.
    int32_t m_MeshID = 0;
};

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    TransferPackedColor(transfer, m_Color, "m_Color", 0);
}

// Adds the class registration of TextMesh (class ID 102) and installs the font system's
// rebuild hook.
void RegisterTextMeshClass();
