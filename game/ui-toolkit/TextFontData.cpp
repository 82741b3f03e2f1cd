/*
 * Registers and implements the data behind a bitmap font: glyphs with kerning, the table that
 * finds them by character code, and symbols drawn as atlas sprites. GetGlyph searches a sorted
 * index, which it builds from the glyph list while the index is empty; a glyph it creates goes
 * into both. Edits made directly to the list do not reach an index that already has entries. A
 * symbol asks the findSprite function for its sprite in Validate and reuses the result until
 * MarkAsChanged is called.
 */
#include "game/ui-toolkit/TextFontData.h"

#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
tressel::ClassDef<GlyphEntry> s_GlyphEntry(
    kToolkitImage, kToolkitNamespace, "GlyphEntry",
    [](tressel::ClassBuilder<GlyphEntry>& c)
    {
        c.Field("index", &GlyphEntry::index);
        c.Field("x", &GlyphEntry::x);
        c.Field("y", &GlyphEntry::y);
        c.Field("width", &GlyphEntry::width);
        c.Field("height", &GlyphEntry::height);
        c.Field("offsetX", &GlyphEntry::offsetX);
        c.Field("offsetY", &GlyphEntry::offsetY);
        c.Field("advance", &GlyphEntry::advance);
        c.Field("channel", &GlyphEntry::channel);
        c.Field("kerning", &GlyphEntry::kerning);
        c.Method<&GlyphEntry::GetKerning>("GetKerning");
        c.Method<&GlyphEntry::SetKerning>("SetKerning");
        c.Method<&GlyphEntry::Trim>("Trim");
    },
    tressel::kTypePublic | tressel::kTypeSerializable);

tressel::ClassDef<GlyphTable> s_GlyphTable(
    kToolkitImage, kToolkitNamespace, "GlyphTable",
    [](tressel::ClassBuilder<GlyphTable>& c)
    {
        c.Field("lineSize", &GlyphTable::lineSize);
        c.Field("baseline", &GlyphTable::baseline);
        c.Field("textureWidth", &GlyphTable::textureWidth);
        c.Field("textureHeight", &GlyphTable::textureHeight);
        c.Field("atlasSpriteName", &GlyphTable::atlasSpriteName);
        c.Field("glyphs", &GlyphTable::glyphs);
        c.Field("indexCodes", &GlyphTable::indexCodes, tressel::kFieldPrivate);
        c.Field("indexGlyphs", &GlyphTable::indexGlyphs, tressel::kFieldPrivate);
        c.Field("indexCount", &GlyphTable::indexCount, tressel::kFieldPrivate);
        c.Constructor<&GlyphTable::Ctor>();
        c.Method<&GlyphTable::get_isValid>("get_isValid");
        c.Method<&GlyphTable::get_glyphCount>("get_glyphCount");
        c.Method<static_cast<GlyphEntry* (GlyphTable::*)(int32_t, bool)>(&GlyphTable::GetGlyph)>("GetGlyph");
        c.Method<&GlyphTable::Clear>("Clear");
        c.Method<&GlyphTable::Trim>("Trim");
    },
    tressel::kTypePublic | tressel::kTypeSerializable);

tressel::ClassDef<TextSymbol> s_TextSymbol(
    kToolkitImage, kToolkitNamespace, "TextSymbol",
    [](tressel::ClassBuilder<TextSymbol>& c)
    {
        c.Field("sequence", &TextSymbol::sequence);
        c.Field("spriteName", &TextSymbol::spriteName);
        c.Field("spriteResolved", &TextSymbol::spriteResolved, tressel::kFieldPrivate);
        c.Field("valid", &TextSymbol::valid, tressel::kFieldPrivate);
        c.Field("length", &TextSymbol::length, tressel::kFieldPrivate);
        c.Field("offsetX", &TextSymbol::offsetX, tressel::kFieldPrivate);
        c.Field("offsetY", &TextSymbol::offsetY, tressel::kFieldPrivate);
        c.Field("width", &TextSymbol::width, tressel::kFieldPrivate);
        c.Field("height", &TextSymbol::height, tressel::kFieldPrivate);
        c.Field("advance", &TextSymbol::advance, tressel::kFieldPrivate);
        c.Field("uvRect", &TextSymbol::uvRect, tressel::kFieldPrivate);
        c.Method<&TextSymbol::get_length>("get_length");
        c.Method<&TextSymbol::get_advance>("get_advance");
        c.Method<&TextSymbol::MarkAsChanged>("MarkAsChanged");
    },
    tressel::kTypePublic | tressel::kTypeSerializable);
} // namespace

GlyphEntry* GlyphEntry::New() { return static_cast<GlyphEntry*>(tressel::NewObject(tressel::ClassOf<GlyphEntry>())); }

// The list is flat: code, amount, code, amount. With 65, -2, 86, -1 a previous code of 86 matches
// at i = 2 and gives -1. Steps of two keep an amount from being taken for a code. No previous
// character (0), no list and no matching pair give 0.
int32_t GlyphEntry::GetKerning(int32_t previous)
{
    if (previous == 0 || kerning == nullptr)
        return 0;
    const int32_t count = kerning->size;
    for (int32_t i = 0; i + 1 < count; i += 2)
        if (kerning->items->Items()[i] == previous)
            return kerning->items->Items()[i + 1];
    return 0;
}

void GlyphEntry::SetKerning(int32_t previous, int32_t amount)
{
    if (kerning == nullptr)
        kerning = tressel::NewList<int32_t>();
    const int32_t count = kerning->size;
    // Overwrites a pair that is already there, because GetKerning stops at the first match and
    // would not see a second one.
    for (int32_t i = 0; i + 1 < count; i += 2)
        if (kerning->items->Items()[i] == previous)
        {
            kerning->items->Items()[i + 1] = amount;
            return;
        }
    tressel::ListAdd(kerning, previous);
    tressel::ListAdd(kerning, amount);
}

void GlyphEntry::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // Moving the left or top edge below keeps the opposite edge in place, so these values stay
    // right. With x 2, width 10 and limits 5 to 11, x becomes 5, width 7 and then 6, and offsetX
    // grows by 3 so the remaining pixels are drawn where they were.
    const int32_t right = x + width;
    const int32_t bottom = y + height;
    if (x < xMin)
    {
        const int32_t d = xMin - x;
        x += d;
        width -= d;
        offsetX += d;
    }
    if (y < yMin)
    {
        const int32_t d = yMin - y;
        y += d;
        height -= d;
        offsetY += d;
    }
    if (right > xMax)
        width -= right - xMax;
    if (bottom > yMax)
        height -= bottom - yMax;
}

GlyphTable* GlyphTable::New()
{
    auto* table = static_cast<GlyphTable*>(tressel::NewObject(tressel::ClassOf<GlyphTable>()));
    table->Ctor();
    return table;
}

void GlyphTable::Ctor()
{
    lineSize = 16;
    glyphs = tressel::NewList<GlyphEntry*>();
}

bool GlyphTable::get_isValid() { return glyphs != nullptr && glyphs->size > 0; }

int32_t GlyphTable::get_glyphCount() { return get_isValid() ? glyphs->size : 0; }

void GlyphTable::BuildIndex()
{
    const int32_t count = glyphs != nullptr ? glyphs->size : 0;
    indexCodes = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), count > 0 ? count : 1);
    indexGlyphs = tressel::NewArrayOf<GlyphEntry*>(tressel::ClassOf<GlyphEntry>(), count > 0 ? count : 1);
    // Must be zero before the loop: FindInIndex searches the first indexCount slots, and the new
    // arrays hold no codes yet.
    indexCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GlyphEntry* glyph = glyphs->items->Items()[i];
        if (glyph == nullptr)
            continue;
        const int32_t at = FindInIndex(glyph->index);
        if (at >= 0)
        {
            // A second glyph for one character would break every lookup of the font: the
            // first one stays and the rest of the table keeps working.
            MovraEngine::Debug::LogWarning(
                tressel::NewString((std::string(kDuplicateGlyphWarning) + std::to_string(glyph->index)).c_str()));
            continue;
        }
        InsertInIndex(-at - 1, glyph);
    }
}

// The slot of the code, or -(insertion point) - 1 when absent.
int32_t GlyphTable::FindInIndex(int32_t code)
{
    // Binary search over ascending codes. For 68 in 65, 66, 70 it ends with lo at 2 and returns
    // -3, which callers turn back into slot 2 with -at - 1. The extra 1 keeps "absent, insert at
    // 0" (-1) apart from "found at 0".
    int32_t lo = 0, hi = indexCount - 1;
    const int32_t* codes = indexCodes->Items();
    while (lo <= hi)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        if (codes[mid] == code)
            return mid;
        if (codes[mid] < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

void GlyphTable::InsertInIndex(int32_t at, GlyphEntry* glyph)
{
    if (indexCount == static_cast<int32_t>(indexCodes->length))
    {
        // Both arrays grow together, since a slot number is used for either of them; three entries
        // make room for seven.
        const int32_t grown = indexCount * 2 + 1;
        auto* codes = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), grown);
        auto* entries = tressel::NewArrayOf<GlyphEntry*>(tressel::ClassOf<GlyphEntry>(), grown);
        for (int32_t i = 0; i < indexCount; ++i)
        {
            codes->Items()[i] = indexCodes->Items()[i];
            entries->Items()[i] = indexGlyphs->Items()[i];
        }
        indexCodes = codes;
        indexGlyphs = entries;
    }
    // Runs from the end down, so that an entry is copied before its slot is overwritten.
    for (int32_t i = indexCount; i > at; --i)
    {
        indexCodes->Items()[i] = indexCodes->Items()[i - 1];
        indexGlyphs->Items()[i] = indexGlyphs->Items()[i - 1];
    }
    indexCodes->Items()[at] = glyph->index;
    indexGlyphs->Items()[at] = glyph;
    ++indexCount;
}

GlyphEntry* GlyphTable::GetGlyph(int32_t code, bool createIfMissing)
{
    if (glyphs == nullptr)
        glyphs = tressel::NewList<GlyphEntry*>();
    // While the index has no entries it is built again on each lookup, so glyphs put into an empty
    // list later are still found. After that the list is not read again until Clear.
    if (indexCodes == nullptr || indexCount == 0)
        BuildIndex();
    const int32_t at = FindInIndex(code);
    if (at >= 0)
        return indexGlyphs->Items()[at];
    if (!createIfMissing)
        return nullptr;
    GlyphEntry* glyph = GlyphEntry::New();
    glyph->index = code;
    // The slot found above is still right here, because adding to the list does not touch the
    // index.
    tressel::ListAdd(glyphs, glyph);
    InsertInIndex(-at - 1, glyph);
    return glyph;
}

void GlyphTable::Clear()
{
    // The index has to go with the list, or GetGlyph would keep returning glyphs the table no
    // longer holds.
    indexCodes = nullptr;
    indexGlyphs = nullptr;
    indexCount = 0;
    if (glyphs != nullptr)
        tressel::ListClear(glyphs);
}

void GlyphTable::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    if (!get_isValid())
        return;
    // Trimming leaves the character codes alone, so the index stays in order.
    for (int32_t i = 0; i < glyphs->size; ++i)
        if (GlyphEntry* glyph = glyphs->items->Items()[i])
            glyph->Trim(xMin, yMin, xMax, yMax);
}

bool (*TextSymbol::findSprite)(tressel::Object*, tressel::String*, SymbolSpriteInfo&) = nullptr;

TextSymbol* TextSymbol::New() { return static_cast<TextSymbol*>(tressel::NewObject(tressel::ClassOf<TextSymbol>())); }

int32_t TextSymbol::get_length()
{
    // Zero stands for not counted yet, so an empty or null sequence is looked at again on the next
    // call.
    if (length == 0)
        length = sequence != nullptr ? sequence->length : 0;
    return length;
}

bool TextSymbol::Validate(tressel::Object* atlas)
{
    if (atlas == nullptr)
        return false;
    // The earlier result is given back whichever atlas is passed, so a caller that switches
    // atlases must call MarkAsChanged first.
    if (valid)
        return spriteResolved;
    if (spriteName == nullptr || spriteName->length == 0)
        return false;
    SymbolSpriteInfo info;
    // Failing here leaves valid false, so the next call searches again and can succeed once the
    // sprite exists.
    if (findSprite == nullptr || !findSprite(atlas, spriteName, info))
        return false;
    if (info.textureWidth <= 0 || info.textureHeight <= 0)
    {
        spriteResolved = false;
        return false;
    }
    spriteResolved = true;
    uvRect = UIMath::PixelsToUV(MovraEngine::Rect(static_cast<float>(info.x), static_cast<float>(info.y),
                                                  static_cast<float>(info.width), static_cast<float>(info.height)),
                                info.textureWidth, info.textureHeight);
    offsetX = info.paddingLeft;
    offsetY = info.paddingTop;
    width = info.width;
    height = info.height;
    // The step to the next character covers the paddings too: 2 left, 16 wide and 1 right give 19.
    advance = info.paddingLeft + info.width + info.paddingRight;
    valid = true;
    return true;
}

void detail::LinkTextFontData() {}
} // namespace XUI
