#pragma once
// FontData is a text's font settings, serialized inside the text. FontUpdateTracker tells
// texts when the engine has rebuilt their dynamic font's texture, so that they regenerate
// their quads; it listens to the engine's font event exactly while it tracks a font.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"

namespace MovraEngine
{
struct Font;
}

namespace MovraEngine::UI
{
struct Text;

struct FontData : tressel::Object
{
    static constexpr int32_t kMaxFontSize = 300;

    Font* font;
    int32_t fontSize;
    int32_t fontStyle;
    bool bestFit;
    int32_t minSize;
    int32_t maxSize;
    int32_t alignment;
    bool richText;
    int32_t horizontalOverflow;
    int32_t verticalOverflow;
    float lineSpacing;

    void Construct();
    static FontData* get_defaultFontData();

    Font* get_font() { return font; }
    void set_font(Font* value) { font = value; }
    int32_t get_fontSize() { return fontSize; }
    void set_fontSize(int32_t value) { fontSize = value; }
    int32_t get_fontStyle() { return fontStyle; }
    void set_fontStyle(int32_t value) { fontStyle = value; }
    bool get_bestFit() { return bestFit; }
    void set_bestFit(bool value) { bestFit = value; }
    int32_t get_minSize() { return minSize; }
    void set_minSize(int32_t value) { minSize = value; }
    int32_t get_maxSize() { return maxSize; }
    void set_maxSize(int32_t value) { maxSize = value; }
    int32_t get_alignment() { return alignment; }
    void set_alignment(int32_t value) { alignment = value; }
    bool get_richText() { return richText; }
    void set_richText(bool value) { richText = value; }
    int32_t get_horizontalOverflow() { return horizontalOverflow; }
    void set_horizontalOverflow(int32_t value) { horizontalOverflow = value; }
    int32_t get_verticalOverflow() { return verticalOverflow; }
    void set_verticalOverflow(int32_t value) { verticalOverflow = value; }
    float get_lineSpacing() { return lineSpacing; }
    void set_lineSpacing(float value) { lineSpacing = value; }

    void OnBeforeSerialize() {}
    // Loaded sizes are clamped to 0 ... 300.
    void OnAfterDeserialize();
};

struct FontUpdateTracker
{
    static void TrackText(Text* text);
    static void UntrackText(Text* text);
    // The handler of the engine's font event.
    static void RebuildForFont(Font* font);
    // What is tracked (for tests): the texts of a font in tracking order, and whether the
    // tracker listens to the engine's event.
    static int32_t TrackedCount(Font* font);
    static Text* TrackedAt(Font* font, int32_t index);
    static bool IsSubscribed();
};

namespace detail
{
void LinkFontData();
}
} // namespace MovraEngine::UI
