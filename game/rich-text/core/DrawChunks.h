#pragma once
// Laid-out, drawable pieces of a document: runs of text (plain or with a shadow or outline),
// images, embedded objects and nested blocks. Positions are document pixels, x to the right
// and y downwards from the top-left corner.
#include <cstdint>
#include <memory>
#include <string>

#include "game/rich-text/core/ObjectPool.h"
#include "game/rich-text/core/RichContracts.h"

namespace MarkupEngine
{
class RichTextDocument;
struct MarkupChunkEnumerator;

enum RichDecoration : int32_t
{
    kDecorationUnderline = 1,
    kDecorationStrike = 2,
};

class DrawChunk : public PoolableObject
{
public:
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<RichFont> font;
    // The blank that follows the chunk on its line.
    int32_t trailingSpace = 0;

    virtual void Draw(const LinkInfo* link, void* userData, float value) = 0;
    virtual void Prepare() = 0;

    int32_t OccupiedWidth() const { return width + trailingSpace; }
    bool Contains(int32_t px, int32_t py) const
    {
        return x <= px && px < x + width + trailingSpace && y <= py && py < y + height;
    }
    virtual std::string ToString() const;
};

class TextDrawChunk : public DrawChunk
{
public:
    int32_t decorations = 0;
    // The decorations start here: the underline does not reach over the blank before it.
    bool decorationStart = false;
    RichColor color;
    std::u16string text;
    const StyleScope* styleScope = nullptr;
    OptionalText identifier;
    // The word followed another word with a blank between them.
    bool spaceBefore = false;

    static TextDrawChunk* Create(const StyleScope* scope, const OptionalText& identifier, std::u16string_view text,
                                 const std::shared_ptr<RichFont>& font, RichColor color, int32_t decorations,
                                 bool decorationStart, bool spaceBefore);
    void Draw(const LinkInfo* link, void* userData, float value) override;
    void Prepare() override;
    std::string ToString() const override;

protected:
    void Store(const StyleScope* scope, const OptionalText& identifier, std::u16string_view text,
               const std::shared_ptr<RichFont>& font, RichColor color, int32_t decorations, bool decorationStart,
               bool spaceBefore);
    void DrawDecorations(void* userData);
};

class EffectTextDrawChunk final : public TextDrawChunk
{
public:
    int32_t effectKind = kEffectNone;
    RichColor effectColor;
    int32_t effectDistance = 0;

    static EffectTextDrawChunk* Create(const StyleScope* scope, const OptionalText& identifier,
                                       std::u16string_view text, const std::shared_ptr<RichFont>& font,
                                       RichColor color, int32_t decorations, bool decorationStart, bool spaceBefore,
                                       int32_t effectKind, RichColor effectColor, int32_t effectDistance);
    void Draw(const LinkInfo* link, void* userData, float value) override;
};

class ImageDrawChunk final : public DrawChunk
{
public:
    ImageDrawChunk();
    std::shared_ptr<RichImage> image;
    RichColor tint;
    OptionalText identifier;

    void Draw(const LinkInfo* link, void* userData, float value) override;
    void Prepare() override;
};

class EmbeddedObjectDrawChunk final : public DrawChunk
{
public:
    std::shared_ptr<RichEmbeddedObject> object;
    OptionalText identifier;

    void Draw(const LinkInfo* link, void* userData, float value) override;
    void Prepare() override {}
};

class BlockDrawChunk final : public DrawChunk
{
public:
    RichTextDocument* document = nullptr;
    bool offsetApplied = false;

    // Lays the nested document out from the chunks the enclosing compile is walking, up to
    // and including the block's closing tag.
    void Compile(MarkupChunkEnumerator& chunks, int32_t blockWidth, const OptionalText& identifier,
                 const std::shared_ptr<RichFont>& blockFont, RichColor color, int32_t horizontal, int32_t vertical,
                 int32_t depth);
    void Draw(const LinkInfo* link, void* userData, float value) override;
    void Prepare() override;
    void OnAcquire() override;
    void OnRelease() override;
};

using TextDrawChunkPool = TypedPool<TextDrawChunk>;
using EffectTextDrawChunkPool = TypedPool<EffectTextDrawChunk>;
using ImageDrawChunkPool = TypedPool<ImageDrawChunk>;
using EmbeddedObjectDrawChunkPool = TypedPool<EmbeddedObjectDrawChunk>;
using BlockDrawChunkPool = TypedPool<BlockDrawChunk>;
} // namespace MarkupEngine
