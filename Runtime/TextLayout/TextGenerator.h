#pragma once
// One run of the engine's text layout: a text, a font and the layout parameters become one quad
// per character index plus one for the end of the text (character i always owns vertices 4i to
// 4i + 3; what draws nothing gets a quad collapsed on one point), triangle lists per material,
// the pen position and width of every character and the lines. A generator is laid out once.
#include <cstdint>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/TextLayout/UTF16String.h"

// The vertex of generated text and of the canvas UI: 60 bytes, no padding.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes");

// One quad each plus the end quad must stay addressable by 16-bit indices.
constexpr int kTextMaxCharacters = 16382;
constexpr int kTextMaxMaterials = 8;

class TextGenerator
{
public:
    TextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize, Vector2f extents,
                  bool richText, int fontStyle, float scaleFactor, float lineSpacing, float sizeRatio,
                  int alignment, int tabSize, bool pixelCorrect, bool generateOutOfBounds,
                  std::vector<UIVertex>& output);

    // Returns whether one line of the default height fits the height.
    bool Prepare();
    // Returns whether the whole text fitted.
    bool Layout();
    Rectf GetTextRect() const;

    int GetCharacterCount() const { return m_CharacterCount; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const std::vector<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    std::vector<uint16_t>& GetIndicesMutable(int material) { return m_Indices[material]; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& GetCharacterWidths() const { return m_CharacterWidths; }
    const std::vector<int>& GetLineStarts() const { return m_LineStarts; }
    const std::vector<float>& GetLineHeights() const { return m_LineHeights; }
    const std::vector<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }
    int GetEffectiveSize() const { return m_EffectiveSize; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }
    float GetCurrentLineHeight() const { return m_LineHeight; }

private:
    struct Format
    {
        int style = 0;
        ColorRGBA32 color;
        int size = 0;
        int material = 0;
    };

    float Round(float v) const { return m_PixelCorrect ? PixelRound(v) : v; }
    static float PixelRound(float v);
    void EmptyQuad(int i);
    void ShiftCharacters(int from, int to, float dx, float dy);
    void AlignLine(int from, int to, float width);
    float BaselineOffset() const;
    float MaxRequiredHeight(int from, int to) const;
    void SetRequiredHeight(int i, float height);
    void AddQuadIndices(int material, int base);
    void ApplyFormatChanges(int& i);
    bool LineEnd(int i, float width);
    bool TabStep(int i);
    void SpaceStep(int i);
    bool GlyphStep(int i, uint16_t c);

    UTF16String m_Text;
    Font& m_Font;
    ColorRGBA32 m_Color;
    int m_EffectiveSize;
    Vector2f m_Extents;
    bool m_RichText;
    int m_FontStyle;
    float m_ScaleFactor;
    float m_LineSpacing;
    float m_SizeRatio;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    bool m_GenerateOutOfBounds;
    std::vector<UIVertex>& m_Output;

    std::vector<TextFormatChange> m_FormatChanges;
    std::vector<Format> m_Formats;
    std::vector<uint16_t> m_Indices[kTextMaxMaterials];
    int m_MaterialCount = 1;
    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_CharacterWidths;
    std::vector<float> m_RequiredHeights;
    std::vector<int> m_LineStarts;
    std::vector<float> m_LineHeights;

    float m_PenX = 0.0f, m_PenY = 0.0f;
    float m_LineHeight = 0.0f;
    float m_DefaultLineHeight = 0.0f;
    float m_LineWidth = 0.0f;
    float m_MaxLineWidth = 0.0f;
    float m_TabWidth = 0.0f;
    int m_LineStart = 0;
    int m_WordStart = 0;
    float m_WordWidth = 0.0f;
    float m_SpaceRunStartX = 0.0f;
    float m_WordStartX = 0.0f;
    float m_SpaceWidth = 0.0f;
    int m_SpaceCount = 0;
    int m_PreviousCharacter = -1;
    size_t m_NextChange = 0;
    int m_CharacterCount = 0;
    int m_VertexCount = 0;
    bool m_Fits = true;
};
