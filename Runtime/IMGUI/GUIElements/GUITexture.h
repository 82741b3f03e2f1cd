#pragma once
// A texture drawn in screen space: a rectangle from the transform's position and scale plus a
// pixel inset, cut into nine pieces by pixel borders so that the corners keep their size. The
// same quad and nine-piece geometry serve DrawGUITexture for screen-texture drawing.
#include "Runtime/Camera/Light.h"
#include "Runtime/IMGUI/GUIElements/GUIElement.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Objects/Texture.h"

class Material;
namespace Prismel
{
class PropertySheet;
}

// The stored form of the element's colour: four floats whose nodes carry meta flag 1.
struct GUITextureColor
{
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r", 1);
        transfer.Transfer(color.g, "g", 1);
        transfer.Transfer(color.b, "b", 1);
        transfer.Transfer(color.a, "a", 1);
    }
};

class GUITexture : public GUIElement
{
public:
    static constexpr int kClassId = 131;
    static const char* GetClassStringStatic() { return "GUITexture"; }
    GUITexture(MemoryLabel label, int mode);
    ~GUITexture() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void SetDefaultValues() override;
    void OnAfterLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Texture, "m_Texture", 2048);
        GUITextureColor color{m_Color};
        transfer.Transfer(color, "m_Color", 2048 | 0x200000);
        transfer.Transfer(m_PixelInset, "m_PixelInset");
        transfer.Transfer(m_LeftBorder, "m_LeftBorder");
        transfer.Transfer(m_RightBorder, "m_RightBorder");
        transfer.Transfer(m_TopBorder, "m_TopBorder");
        transfer.Transfer(m_BottomBorder, "m_BottomBorder");
    }

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const { return m_Texture.Get(); }
    // Records the texture's size and mip skip, then rebuilds the sheet.
    void SetTexture(Texture* texture);
    ColorRGBAf GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color)
    {
        m_Color = color;
        BuildSheet();
    }
    // This element's own properties (its "_MainTex"), or null before it had a texture.
    const Prismel::PropertySheet* GetPropertySheet() const { return m_Sheet; }
    Rectf GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }

private:
    void BuildSheet();

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset;
    Prismel::PropertySheet* m_Sheet = nullptr;
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    int32_t m_MipSkip = Texture::GetMasterTextureLimit();
};

// The 24-byte vertex of screen textures: position, colour, texture coordinate.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// The nine-piece grid: 16 vertices (row by row, rows from ys, columns from xs) and 54 indices.
void BuildGUITextureGrid(const float xs[4], const float us[4], const float ys[4], const float vs[4],
                         ColorRGBA32 color, GUITextureVertex vertices[16], uint16_t indices[54]);
// Draws a texture in GUI space (y growing downward) with the current matrices; the source
// rectangle is in texture coordinates and the borders in pixels. Null material: the shared
// screen-texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);
// The whole texture with borders, as nine pieces.
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder,
                               int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);

// Replaces the shared screen-texture material (made from the built-in shader on first use).
void SetGUITextureSharedMaterial(Material* material);
// Registers GUITexture (131); its clean-up forgets the shared material.
void RegisterGUITextureClass();
