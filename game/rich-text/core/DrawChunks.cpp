/*
 * Draws the pieces of a laid-out rich text: plain and effect text, images, embedded objects and
 * nested blocks. A text chunk is taken from a pool, filled by Store and measured by Prepare; its
 * position is set afterwards, and Draw uses that position and the measured size. A block chunk
 * owns a nested document from OnAcquire to OnRelease and has to be compiled, prepared and placed
 * before it is drawn.
 */
#include "game/rich-text/core/DrawChunks.h"

#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"

namespace MarkupEngine
{
std::string DrawChunk::ToString() const { return RunTimeClassName(*this); }

// Store must come before Prepare, which measures the stored text with the stored font; the font
// must not be null.
TextDrawChunk* TextDrawChunk::Create(const StyleScope* scope, const OptionalText& identifier, std::u16string_view text,
                                     const std::shared_ptr<RichFont>& font, RichColor color, int32_t decorations,
                                     bool decorationStart, bool spaceBefore)
{
    TextDrawChunk* chunk = TextDrawChunkPool::Take();
    chunk->Store(scope, identifier, text, font, color, decorations, decorationStart, spaceBefore);
    chunk->Prepare();
    return chunk;
}

// A pooled chunk may carry values from its last use, so position and trailing space are reset here
// too. The text is copied, but `scope` is kept as a bare pointer and must outlive the chunk's use.
void TextDrawChunk::Store(const StyleScope* scope, const OptionalText& id, std::u16string_view words,
                          const std::shared_ptr<RichFont>& textFont, RichColor textColor, int32_t textDecorations,
                          bool textDecorationStart, bool textSpaceBefore)
{
    styleScope = scope;
    identifier = id;
    text.assign(words);
    font = textFont;
    color = textColor;
    decorations = textDecorations;
    decorationStart = textDecorationStart;
    spaceBefore = textSpaceBefore;
    x = y = 0;
    trailingSpace = 0;
}

void TextDrawChunk::Prepare()
{
    const RichSize size = font->Measure(text);
    width = size.width;
    height = size.height;
}

void TextDrawChunk::DrawDecorations(void* userData)
{
    RichDevice* device = RichTextSettings::get_device();
    if (device == nullptr || decorations == 0)
        return;
    // Trailing space is added so that the line runs on through the gap after the chunk. With width
    // 40 and trailing space 6 it is 46 long, or 40 when decorationStart is set.
    const int32_t decorationWidth = width + (decorationStart ? 0 : trailingSpace);
    if (decorations & kDecorationUnderline)
        device->FillRect(RichRect{x, y + height, decorationWidth, 1}, color, userData);
    // Integer division puts the line at or just below the middle: a height of 15 gives y + 8. Both
    // flags can be set, and then both lines are drawn.
    if (decorations & kDecorationStrike)
        device->FillRect(RichRect{x, y + height - height / 2, decorationWidth, 1}, color, userData);
}

// Decorations go first, so the glyphs are painted over them.
void TextDrawChunk::Draw(const LinkInfo* link, void* userData, float)
{
    DrawDecorations(userData);
    font->Draw(styleScope, identifier, RichRect{x, y, width, height}, color, text, false, kEffectNone,
               RichColor::Table(9), 0, link, userData);
}

std::string TextDrawChunk::ToString() const { return RichUtf8(text); }

EffectTextDrawChunk* EffectTextDrawChunk::Create(const StyleScope* scope, const OptionalText& identifier,
                                                 std::u16string_view text, const std::shared_ptr<RichFont>& font,
                                                 RichColor color, int32_t decorations, bool decorationStart,
                                                 bool spaceBefore, int32_t kind, RichColor kindColor,
                                                 int32_t distance)
{
    EffectTextDrawChunk* chunk = EffectTextDrawChunkPool::Take();
    chunk->Store(scope, identifier, text, font, color, decorations, decorationStart, spaceBefore);
    chunk->effectKind = kind;
    chunk->effectColor = kindColor;
    chunk->effectDistance = distance;
    chunk->Prepare();
    return chunk;
}

void EffectTextDrawChunk::Draw(const LinkInfo* link, void* userData, float)
{
    // A single blank has no visible glyph to copy, so the effect copies are skipped; its
    // decorations and the normal draw still happen.
    const bool loneBlank = text.size() == 1 && IsMarkupSpace(text[0]);
    if (!loneBlank)
    {
        const int32_t d = effectDistance;
        // Copies carry neither identifier nor link, so just the main text drawn last has them.
        auto copy = [&](int32_t cx, int32_t cy)
        {
            font->Draw(styleScope, std::nullopt, RichRect{cx, cy, width, height}, effectColor, text, true, effectKind,
                       effectColor, d, nullptr, userData);
        };
        // At position 10, 20 with distance 1, an outline draws copies at 11, 20 then 9, 20 then
        // 10, 21 and 10, 19, and a shadow just one at 11, 21. The main text follows and covers
        // them.
        if (effectKind == kEffectOutline)
        {
            copy(x + d, y);
            copy(x - d, y);
            copy(x, y + d);
            copy(x, y - d);
        }
        else if (effectKind == kEffectShadow)
            copy(x + d, y + d);
    }
    DrawDecorations(userData);
    font->Draw(styleScope, identifier, RichRect{x, y, width, height}, color, text, false, effectKind, effectColor,
               effectDistance, link, userData);
}

ImageDrawChunk::ImageDrawChunk() : tint(RichColor::Table(9)) {}

// Needs `image` to be set already; the chunk takes the image's own size.
void ImageDrawChunk::Prepare()
{
    width = image->width();
    height = image->height();
}

void ImageDrawChunk::Draw(const LinkInfo* link, void* userData, float)
{
    if (image)
        image->Draw(identifier, RichRect{x, y, width, height}, tint, link, userData);
}

void EmbeddedObjectDrawChunk::Draw(const LinkInfo*, void* userData, float)
{
    if (object)
        object->Draw(identifier, RichRect{x, y, width, height}, userData);
}

void BlockDrawChunk::OnAcquire()
{
    document = RichTextDocumentPool::Take();
    offsetApplied = false;
}

// Clearing the pointer makes a second release do nothing. The chunk cannot be compiled or drawn
// again until OnAcquire gives it a new document.
void BlockDrawChunk::OnRelease()
{
    if (document != nullptr)
        document->Dispose();
    document = nullptr;
}

void BlockDrawChunk::Compile(MarkupChunkEnumerator& chunks, int32_t blockWidth, const OptionalText& identifier,
                             const std::shared_ptr<RichFont>& blockFont, RichColor color, int32_t horizontal,
                             int32_t vertical, int32_t depth)
{
    document->CompileChunks(chunks, blockWidth, identifier, blockFont, color, horizontal, vertical, depth);
    // A new layout has not been moved to the chunk's position yet, so the next Draw must apply the
    // offset again.
    offsetApplied = false;
}

void BlockDrawChunk::Prepare()
{
    // The width the nested document was laid out for, not its widest line: its lines are
    // aligned within that width, so right-aligned, centred and justified lines end there.
    width = document->width;
    height = document->CompiledHeight();
}

void BlockDrawChunk::Draw(const LinkInfo*, void* userData, float value)
{
    // The offset is applied to the document itself, so it may happen just once per layout: with x
    // at 30, a second pass would put the lines at 60. The position must be final before the first
    // Draw, as later changes to x or y have no effect until the next Compile.
    if (!offsetApplied)
    {
        document->Offset(x, y);
        offsetApplied = true;
    }
    document->Draw(userData, value);
}
} // namespace MarkupEngine
