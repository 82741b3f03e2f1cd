#pragma once
// The graphic that shows a string in a font: the engine's text generator lays the glyph quads
// out (best fit, wrapping, overflow), the text scales them from pixels to canvas units and
// snaps its reference corner to the pixel grid. It answers layout queries with the string's
// preferred width and, wrapped to its current width, preferred height.
#include <cstdint>

#include "scripting-api/MovraEngine/Text/TextGenerator.h"
#include "scripting-api/UI/Core/FontData.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"

namespace MovraEngine
{
struct Font;
}

namespace MovraEngine::UI
{
struct Text : MaskedGraphic
{
    FontData* fontData;
    tressel::String* text;
    TextGenerator* displayGenerator;
    TextGenerator* layoutGenerator;
    bool fillingVertices;

    static Material* s_DefaultTextMaterial;

    void Construct();

    TextGenerator* get_cachedTextGenerator();
    TextGenerator* get_cachedTextGeneratorForLayout();
    Material* get_defaultMaterial();
    Texture* get_mainTexture();

    Font* get_font() { return Data()->font; }
    void set_font(Font* value);
    tressel::String* get_text() { return text; }
    void set_text(tressel::String* value);
    bool get_supportRichText() { return Data()->richText; }
    void set_supportRichText(bool value);
    bool get_resizeTextForBestFit() { return Data()->bestFit; }
    void set_resizeTextForBestFit(bool value);
    int32_t get_resizeTextMinSize() { return Data()->minSize; }
    void set_resizeTextMinSize(int32_t value);
    int32_t get_resizeTextMaxSize() { return Data()->maxSize; }
    void set_resizeTextMaxSize(int32_t value);
    TextAnchor get_alignment() { return static_cast<TextAnchor>(Data()->alignment); }
    void set_alignment(TextAnchor value);
    int32_t get_fontSize() { return Data()->fontSize; }
    void set_fontSize(int32_t value);
    int32_t get_horizontalOverflow() { return Data()->horizontalOverflow; }
    void set_horizontalOverflow(int32_t value);
    int32_t get_verticalOverflow() { return Data()->verticalOverflow; }
    void set_verticalOverflow(int32_t value);
    float get_lineSpacing() { return Data()->lineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return static_cast<FontStyle>(Data()->fontStyle); }
    void set_fontStyle(FontStyle value);

    float get_pixelsPerUnit();
    void FontAtlasRebuilt();
    TextLayoutSettings GenerationSettings(Vector2 extents);
    static Vector2 AnchorPivot(TextAnchor anchor);

    void FillVertices(VertexList* vertices);
    void RebuildGeometry();
    void OnEnable();
    void OnDisable();

    // The layout answers.
    void ComputeHorizontalInput() {}
    void ComputeVerticalInput() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_sizePriority() { return 0; }

    // The font data, made with the defaults when loading left none.
    FontData* Data()
    {
        if (fontData == nullptr)
            fontData = FontData::get_defaultFontData();
        return fontData;
    }
    tressel::String* ShownText();

private:
    // Stores an int setting and marks vertices and layout dirty when it changed.
    void SetSetting(int32_t& field, int32_t value);
};

namespace detail
{
void LinkText();
}
} // namespace MovraEngine::UI
