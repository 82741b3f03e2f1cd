#pragma once
// What a bitmap font of the toolkit knows besides its texture: the glyph table (one entry
// per character with its place in the texture, drawing offsets, advance and kerning pairs)
// and the inline symbols that replace character sequences with atlas sprites. Plain data;
// the text layout reads it.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Color.h"

namespace XUI
{
struct GlyphEntry : tressel::Object
{
    int32_t index;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t offsetX;
    int32_t offsetY;
    int32_t advance;
    int32_t channel;
    // Pairs of previous character code and adjustment; may be null.
    tressel::List<int32_t>* kerning;

    static GlyphEntry* New();
    int32_t GetKerning(int32_t previous);
    void SetKerning(int32_t previous, int32_t amount);
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
};

struct GlyphTable : tressel::Object
{
    int32_t lineSize;
    int32_t baseline;
    int32_t textureWidth;
    int32_t textureHeight;
    tressel::String* atlasSpriteName;
    tressel::List<GlyphEntry*>* glyphs;

    static GlyphTable* New();
    void Ctor();
    bool get_isValid();
    int32_t get_glyphCount();
    GlyphEntry* GetGlyph(int32_t code, bool createIfMissing);
    GlyphEntry* GetGlyph(int32_t code) { return GetGlyph(code, false); }
    void Clear();
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);

    // Lookup by character code, filled on the first lookup (not serialised): codes in
    // ascending order beside their glyphs.
    tressel::ArrayOf<int32_t>* indexCodes;
    tressel::ArrayOf<GlyphEntry*>* indexGlyphs;
    int32_t indexCount;

private:
    void BuildIndex();
    int32_t FindInIndex(int32_t code);
    void InsertInIndex(int32_t at, GlyphEntry* glyph);
};

// A sprite as a symbol sees it: its pixel rectangle and paddings in the atlas and the size
// of the atlas texture (0 when the atlas has no texture).
struct SymbolSpriteInfo
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    int32_t textureWidth = 0, textureHeight = 0;
};

struct TextSymbol : tressel::Object
{
    tressel::String* sequence;
    tressel::String* spriteName;
    bool spriteResolved;
    bool valid;
    int32_t length;
    int32_t offsetX;
    int32_t offsetY;
    int32_t width;
    int32_t height;
    int32_t advance;
    MovraEngine::Rect uvRect;

    // Finds a sprite by name in an atlas; set by the widget layer that defines atlases.
    static bool (*findSprite)(tressel::Object* atlas, tressel::String* name, SymbolSpriteInfo& info);

    static TextSymbol* New();
    int32_t get_length();
    int32_t get_offsetX() { return offsetX; }
    int32_t get_offsetY() { return offsetY; }
    int32_t get_width() { return width; }
    int32_t get_height() { return height; }
    int32_t get_advance() { return advance; }
    MovraEngine::Rect get_uvRect() { return uvRect; }
    void MarkAsChanged() { valid = false; }
    bool Validate(tressel::Object* atlas);
};

// Logged (with the code) when a glyph table holds a second glyph for one character.
inline constexpr const char* kDuplicateGlyphWarning = "GlyphTable: a second glyph for character ";

namespace detail
{
void LinkTextFontData();
}
} // namespace XUI
