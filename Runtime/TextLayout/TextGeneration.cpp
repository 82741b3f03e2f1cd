/*
 * Runs TextGenerator over a string and turns its output into a placed result.
 * PopulateTextGeneration scales the settings, then loops: each pass builds a new generator for one
 * size, and in best fit the passes narrow a range of sizes until one is left. A last pass at the
 * chosen size supplies the vertices, cursors and lines, which are moved by GetAnchorOffset and
 * flipped, since the generator's y grows downward. All passes write into the result's own vertex
 * array.
 */
#include "Runtime/TextLayout/TextGeneration.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/UnicodeText.h"

namespace
{
int ScaledTextSize(float value, float scale)
{
    const float v = std::floor(value * scale);
    // Written as a negated comparison so that a NaN ends here too. The clamps also keep the cast
    // to int defined; 13 at scale 1.5 gives 19.
    if (!(v < 1000.0f))
        return 1000;
    return v > -1000.0f ? static_cast<int>(v) : -1000;
}

// The array is reused: entries it already holds stay, only added ones are default vertices.
void ResizeGenerationVertices(std::vector<UIVertex>& vertices, size_t count)
{
    vertices.resize(count, DefaultUIVertex());
}
}

// The generator writes position, uv0 and colour only, so the normal and tangent set here are the
// ones that reach the result.
UIVertex DefaultUIVertex()
{
    UIVertex v;
    v.normal = Vector3f(0.0f, 0.0f, -1.0f);
    v.color = ColorRGBA32(255, 255, 255, 255);
    v.tangent = Vector4f{1.0f, 0.0f, 0.0f, -1.0f};
    return v;
}

// Anchors 0 to 8 run row by row from the top left: anchor % 3 is the column, anchor / 3 the row.
// Another value gives the top left. With extents 100 x 50, anchor 4, a pivot of (0.5, 0.5) and 20
// free, the result is (50 - 50, 10 - 25) = (0, -15).
Vector2f GetAnchorOffset(Vector2f extents, int anchor, Vector2f pivot, bool pixelCorrect, float freeHeight)
{
    float column = 0.0f, row = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int c = anchor % 3, r = anchor / 3;
        column = c == 1 ? extents.x / 2.0f : c == 2 ? extents.x : 0.0f;
        row = r == 1 ? freeHeight / 2.0f : r == 2 ? freeHeight : 0.0f;
        if (pixelCorrect)
        {
            column = std::floor(column + 0.5f);
            row = std::floor(row + 0.5f);
        }
    }
    return Vector2f(column - pivot.x * extents.x, row - (1.0f - pivot.y) * extents.y);
}

// The result's arrays are overwritten by a later call, and hasResult is set last, after the other
// fields are filled.
void PopulateTextGeneration(TextGenerationResult& result, const std::string& utf8, Font* font,
                            const TextGenerationSettings& s, std::vector<int>* trialSizes)
{
    result.hasResult = false;
    if (font == nullptr)
        return;
    const float scale = s.scaleFactor > 0.0f ? s.scaleFactor : 1.0f;
    const int alignment = (s.anchor >= 0 && s.anchor <= 8) ? s.anchor % 3 : 0;
    // The small addition keeps rounding in the multiplication from pushing out text that fits
    // exactly.
    const Vector2f scaled(scale * s.extents.x + 0.0001f, scale * s.extents.y + 0.0001f);
    // An overflow mode of 1 removes the limit on that axis: lines then don't wrap, or don't run
    // out of height.
    const Vector2f layoutExtents(s.horizontalOverflow == 1 ? FLT_MAX : scaled.x,
                                 s.verticalOverflow == 1 ? FLT_MAX : scaled.y);
    int initial = ScaledTextSize(static_cast<float>(s.fontSize), scale);
    const int minimum = ScaledTextSize(static_cast<float>(s.minSize), scale);
    const int maximum = ScaledTextSize(static_cast<float>(std::max(s.minSize, s.maxSize)), scale);
    if (s.bestFit)
    {
        // Best fit starts inside the range it searches. The maximum was taken as at least minSize,
        // so the second test can't push the size above it.
        if (maximum < initial)
            initial = maximum;
        if (minimum > initial)
            initial = minimum;
    }
    // Valid UTF-8 never has fewer bytes than UTF-16 units, so this covers four vertices a unit and
    // four for the closing line break. Prepare then shrinks the array, and the kept entries have
    // their defaults.
    const size_t vertexSlots = utf8.size() * 4 + 4;
    ResizeGenerationVertices(result.vertices, vertexSlots);
    const std::u16string text = Utf8ToUtf16(utf8.data(), utf8.size());
    const UTF16String borrowed(text.data(), static_cast<uint32_t>(text.size()));

    int size = initial;
    int best = initial, lower = minimum, upper = maximum;
    bool searching = s.bestFit;
    for (;;)
    {
        if (trialSizes != nullptr)
            trialSizes->push_back(size);
        // The size under trial is passed as a ratio to the initial size, so that sizes set by tags
        // shrink and grow with it.
        const float ratio = initial != 0 ? static_cast<float>(size) / static_cast<float>(initial) : 1.0f;
        TextGenerator generator(borrowed, *font, s.color, initial, layoutExtents, s.richText, s.fontStyle, scale,
                                s.lineSpacing, ratio, alignment, 4, true, s.generateOutOfBounds, result.vertices);
        const bool fits = generator.Prepare() && generator.Layout();
        if (searching)
        {
            if (fits)
            {
                best = lower = size;
            }
            else
            {
                upper = size - 1;
            }
            if (lower > upper)
                lower = upper = minimum;
            ResizeGenerationVertices(result.vertices, vertexSlots);
            if (lower == upper)
            {
                searching = false;
                // When no tried size fits, best is still the initial size.
                size = best;
            }
            else
            {
                // Rounds up, or a range of 25 to 26 would try 25 for ever. With 10 to 40 and a
                // start of 20, if 26 is the largest that fits, the sizes are 20, 30, 25, 27, 26,
                // and 26 again for the final pass.
                size = lower + (upper - lower + 1) / 2;
            }
            continue;
        }

        result.fontSizeUsed = size;
        int anchor = s.anchor;
        const Rectf r = generator.GetTextRect();
        // A text taller than the rectangle hangs from its top.
        if (generator.GetCurrentLineHeight() > layoutExtents.y && anchor >= 3 && anchor <= 8)
            anchor %= 3;
        result.extents.x = (s.horizontalOverflow == 1 && s.updateBounds) ? r.width : scaled.x;
        result.extents.y = (s.verticalOverflow == 1 && s.updateBounds) ? r.height : scaled.y;
        // The free height is negative for text taller than the extents; middle and bottom anchors
        // would then move it up past the top edge.
        const Vector2f offset = GetAnchorOffset(result.extents, anchor, s.pivot, true, result.extents.y - r.height);
        const int written = generator.GetVertexCount();
        for (int i = 0; i < written; ++i)
        {
            result.vertices[i].position.x += offset.x;
            // Adds the offset while y still grows downward, then negates. In the example at
            // GetAnchorOffset, the text's top goes from 0 to 15 and its bottom from 30 to -15.
            result.vertices[i].position.y = -(result.vertices[i].position.y + offset.y);
        }
        const std::vector<Vector2f>& pens = generator.GetCursorPositions();
        const std::vector<float>& widths = generator.GetCharacterWidths();
        // One entry more than there are characters: the last is the cursor after the text.
        result.characters.resize(pens.size());
        for (size_t i = 0; i < pens.size(); ++i)
        {
            result.characters[i].cursorPos = Vector2f(pens[i].x + offset.x, -(pens[i].y + offset.y));
            result.characters[i].charWidth = widths[i];
        }
        const std::vector<int>& starts = generator.GetLineStarts();
        const std::vector<float>& heights = generator.GetLineHeights();
        result.lines.resize(starts.size());
        for (size_t i = 0; i < starts.size(); ++i)
        {
            result.lines[i].startCharIdx = starts[i];
            result.lines[i].height = static_cast<int>(heights[i]);
        }
        result.vertexCount = written;
        result.vertices.resize(static_cast<size_t>(written));
        result.hasResult = true;
        return;
    }
}
