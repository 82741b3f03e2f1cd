// The text engine's measuring, end fitting, wrapping (with the East Asian break rules) and
// line alignment.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/ui-toolkit/XUIText.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Rounds to the nearest whole number and saturates, because casting a float outside the int32_t
// range is undefined behaviour. Infinity gives the extreme of its sign, and NaN, which compares
// false, gives INT32_MIN. Under the default rounding mode halves go to the even neighbour, so
// 100.5 becomes 100 and 101.5 becomes 102.
int32_t LayoutRound(float value)
{
    if (!std::isfinite(value))
        return value > 0.0f ? INT32_MAX : INT32_MIN;
    const float r = std::nearbyint(value);
    // 2147483520 is the largest float below 2^31, so from there on the result is pinned before the
    // cast can overflow.
    if (r >= 2147483520.0f)
        return INT32_MAX;
    if (r <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Closing punctuation and marks: never at the start of a line after a wide-script character.
constexpr std::u16string_view kNoBreakBefore = u"!%),.:;?]}¢°·’”‰′″℃、。〃々〉》」』】〕〗〙〛〞ゝゞヽヾ"
                                               u"ーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ・！％），．：；？］｝～｡｣､･ｰ";
// Opening brackets and currency: a line never ends after them.
constexpr std::u16string_view kNoBreakAfter = u"$([{£¥‘“〈《「『【〔〖〘〝（［｛｢￡￥＄";
} // namespace

// The range test comes first because the cast keeps just the low 16 bits: 0x10024 would otherwise
// be looked up as 0x24, the dollar sign.
bool XUIText::InNoBreakAfter(int32_t ch)
{
    return ch >= 0 && ch <= 0xFFFF && kNoBreakAfter.find(static_cast<char16_t>(ch)) != std::u16string_view::npos;
}

bool XUIText::InNoBreakBefore(int32_t ch)
{
    return ch >= 0 && ch <= 0xFFFF && kNoBreakBefore.find(static_cast<char16_t>(ch)) != std::u16string_view::npos;
}

// Measures the text as if it were broken glyph by glyph at rectWidth, without the word rules of
// WrapLines. Empty input is 0 by 0; other input counts at least one line, even when stripping
// leaves nothing of it.
Vector2 XUIText::MeasureText(std::u16string_view input)
{
    if (input.empty())
        return Vector2(0.0f, 0.0f);
    // Declared outside the branch because text may become a view of it and must stay valid for the
    // whole walk.
    std::u16string stripped;
    std::u16string_view text = input;
    if (parseMarkup)
    {
        stripped = StripSymbols(input);
        text = stripped;
    }
    RequestGlyphs(text);
    float x = 0.0f, y = 0.0f, maxX = 0.0f;
    int32_t prev = 0;
    const int32_t L = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < L; ++i)
    {
        const char16_t ch = text[static_cast<size_t>(i)];
        if (ch == 10)
        {
            maxX = std::max(maxX, x);
            x = 0.0f;
            y += lineHeight;
            continue;
        }
        if (ch < 32)
            continue;
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, i, L) : nullptr;
        float w = 0.0f;
        if (symbol != nullptr)
            w = advanceSpacing + static_cast<float>(symbol->get_advance()) * fontScale;
        else
        {
            w = GlyphAdvance(ch, prev);
            // A glyph without advance takes no room and no spacing, and prev stays as it was for
            // the next glyph.
            if (w == 0.0f)
                continue;
            w += advanceSpacing;
        }
        // The spacing after the glyph counts in this test. With a rectWidth of 100, an end at
        // 100.4 rounds to 100 and stays on the line, while 100.6 rounds to 101 and wraps.
        if (static_cast<float>(LayoutRound(x + w)) > static_cast<float>(rectWidth))
        {
            if (x > maxX)
                maxX = x - advanceSpacing;
            x = w;
            y += lineHeight;
        }
        else
            x += w;
        if (symbol != nullptr)
        {
            // The loop adds the last step itself. The lower bound of 1 matters: a length of 0
            // would move i back by one and match the same symbol forever.
            i += std::max(symbol->get_length(), 1) - 1;
            prev = 0;
        }
        else
            prev = ch;
    }
    return Vector2(x > maxX ? x - advanceSpacing : maxX, y + lineHeight);
}

// Records the widths in the shared widthList, then walks it from the end until rectWidth is used
// up. Returns 0, meaning the whole text, for empty input or a rect without width. Markup is not
// parsed here, so its characters count with their own widths.
int32_t XUIText::TailFitOffset(std::u16string_view text)
{
    if (text.empty() || rectWidth <= 0)
        return 0;
    RequestGlyphs(text);
    widthList.clear();
    const int32_t L = static_cast<int32_t>(text.size());
    int32_t prev = 0;
    for (int32_t i = 0; i < L; ++i)
    {
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, i, L) : nullptr;
        if (symbol != nullptr)
        {
            widthList.push_back(advanceSpacing + fontScale * static_cast<float>(symbol->get_advance()));
            const int32_t n = std::max(symbol->get_length(), 1);
            // The symbol's width sits on its first unit and its other units get zero entries,
            // stopping at the end of the text.
            for (int32_t k = 1; k < n && i + k < L; ++k)
                widthList.push_back(0.0f);
            i += n - 1;
            prev = 0;
            continue;
        }
        const char16_t ch = text[static_cast<size_t>(i)];
        const float w = GlyphAdvance(ch, prev);
        if (w != 0.0f)
            widthList.push_back(w + advanceSpacing);
        prev = ch;
    }
    float remaining = static_cast<float>(rectWidth);
    int32_t n = static_cast<int32_t>(widthList.size());
    while (n > 0 && remaining > 0.0f)
        remaining -= widthList[static_cast<size_t>(--n)];
    widthList.clear();
    // The last width taken did not fit, so step back over it. With a rectWidth of 25 and three
    // widths of 10, remaining runs 15, 5, -5 and n reaches 0; the step makes it 1, leaving two
    // glyphs. At a rectWidth of 20 remaining ends at exactly 0 and no step is needed.
    if (remaining < 0.0f)
        ++n;
    return n;
}

std::u16string XUIText::TailThatFits(std::u16string_view text)
{
    // The bound keeps substr from throwing. An offset equal to the size is valid and yields an
    // empty string, as when a lone glyph is wider than the rect.
    const int32_t offset = std::min(TailFitOffset(text), static_cast<int32_t>(text.size()));
    return std::u16string(text.substr(static_cast<size_t>(offset)));
}

// Turns a trailing space into the break, so the space does not hang at the line end and the length
// stays the same. A builder holding one character keeps it and gets the break appended.
void XUIText::BreakLine(std::u16string& builder)
{
    if (builder.size() > 1 && IsSpace(builder.back()))
        builder.back() = u'\n';
    else
        builder.push_back(u'\n');
}

// Works like BreakLine but writes character 11, which the printing methods also treat as a line
// break. PrintCharacterStops and PrintCaret count these and subtract them from their indices.
void XUIText::BreakLineKeepCount(std::u16string& builder)
{
    if (builder.size() > 1 && IsSpace(builder.back()))
        builder.back() = 11;
    else
        builder.push_back(11);
}

// Greedy wrapping: characters from start to offset are pending and reach the output at a break
// opportunity. Returns whether the text fits at the current settings. The output is cleared first,
// so input must not be a view of it.
bool XUIText::WrapLines(std::u16string_view input, std::u16string& wrapped, bool keepCount)
{
    wrapped.clear();
    if (rectWidth < 1 || rectHeight < 1 || lineHeight < 1.0f)
        return false;
    const float height =
        maxLines > 0 ? std::min(static_cast<float>(rectHeight), lineHeight * static_cast<float>(maxLines))
                     : static_cast<float>(rectHeight);
    float limit = maxLines > 0 ? static_cast<float>(maxLines) : 1000000.0f;
    // The 0.01 absorbs float error, so a quotient of 2.995 still gives 3 lines. With lineHeight
    // 20, rectHeight 50 and maxLines 3 the quotient is 2.5 and the limit is 2.
    limit = std::floor(std::min(limit, height / lineHeight) + 0.01f);
    const int32_t lineLimit = static_cast<int32_t>(limit);
    if (lineLimit == 0)
        return false;

    // An empty text fits where one line of the placeholder does, and wraps to nothing: the
    // placeholder only measures, it is never printed.
    if (input.empty())
    {
        const bool fits = WrapLines(kTextPlaceholder, wrapped, keepCount);
        wrapped.clear();
        return fits;
    }
    const std::u16string_view text = input;
    RequestGlyphs(text);
    std::u16string& out = wrapped;
    const int32_t L = static_cast<int32_t>(text.size());
    float remaining = static_cast<float>(rectWidth);
    int32_t start = 0, offset = 0, lineCount = 1, prev = 0;
    bool lineIsEmpty = true;
    bool fits = true;
    auto append = [&](int32_t from, int32_t to) // [from, to)
    {
        if (to > from)
            out.append(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    };
    auto endLine = [&]()
    {
        if (keepCount)
            BreakLineKeepCount(out);
        else
            BreakLine(out);
    };
    // With maxLines 0 the minimum is 0, so leaving the loop early counts as not fitting. With a
    // limit set, stopping at a newline on the last allowed line still passes.
    auto result = [&]()
    { return fits && (offset == L || lineCount <= std::min(maxLines, lineLimit)); };

    for (; offset < L; ++offset)
    {
        char16_t ch = 0;
        const bool escaped = ReadChar(text, offset, ch);
        if (ch == u'\n')
        {
            // Lines past a set line limit are left out on purpose: shrinking the font would
            // not bring them back, so with a limit the text still counts as fitting.
            if (lineCount == lineLimit)
                break;
            remaining = static_cast<float>(rectWidth);
            if (start < offset)
                append(start, offset + 1);
            else
                out.push_back(u'\n');
            lineIsEmpty = true;
            ++lineCount;
            start = offset + 1;
            prev = 0;
            continue;
        }
        if (parseMarkup && !escaped)
        {
            int32_t end = offset;
            if (SkipMarkup(text, end))
            {
                // The markup stays in the pending range, so it is copied out with its word but
                // costs no width. The loop increment supplies the missing step.
                offset = end - 1;
                continue;
            }
        }
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, offset, L) : nullptr;
        float glyphWidth = 0.0f;
        if (symbol != nullptr)
            glyphWidth = advanceSpacing + static_cast<float>(symbol->get_advance()) * fontScale;
        else
        {
            const float w = GlyphAdvance(ch, prev);
            if (w == 0.0f)
                continue;
            glyphWidth = w + advanceSpacing;
        }
        remaining -= glyphWidth;

        // A space closes the pending word and goes out with it. If the space itself crosses the
        // edge, the rewind branch below adds no further text and endLine turns that space into the
        // break.
        if (IsSpace(ch) && start < offset)
        {
            int32_t end = offset - start + 1;
            if (lineCount == lineLimit && remaining <= 0.0f &&
                (text[static_cast<size_t>(offset)] < 32 || IsSpace(text[static_cast<size_t>(offset)])))
                --end;
            append(start, start + end);
            lineIsEmpty = false;
            start = offset + 1;
        }
        else if (LayoutRound(remaining) >= 0 && !InNoBreakAfter(ch))
        {
            const bool hasNext = offset + 1 < L;
            const int32_t next = hasNext ? text[static_cast<size_t>(offset) + 1] : 0;
            // A wide character allows a break after it unless a wide character that may not start
            // a line follows. Any other character allows one just before a wide character, so
            // Latin words stay whole.
            const bool breakAfter = IsCjk(ch) ? !(hasNext && IsCjk(next) && InNoBreakBefore(next))
                                              : (hasNext && IsCjk(next));
            if (breakAfter)
            {
                append(start, offset + 1);
                lineIsEmpty = false;
                start = offset + 1;
            }
        }

        bool openedLine = false;
        if (LayoutRound(remaining) < 0)
        {
            // There is no earlier break to return to, or no further line to use, so the text is
            // cut before this glyph. Cutting inside a word of non-wide characters marks the text
            // as not fitting.
            if (lineIsEmpty || lineCount == lineLimit)
            {
                append(start, offset);
                if (!IsSpace(ch) && !IsCjk(ch))
                    fits = false;
                if (lineCount == lineLimit)
                {
                    // Moves the count past the limit so that result() can no longer pass on the
                    // line count.
                    ++lineCount;
                    return result();
                }
                ++lineCount;
                endLine();
                lineIsEmpty = true;
                if (IsSpace(ch))
                {
                    start = offset + 1;
                    remaining = static_cast<float>(rectWidth);
                }
                else
                {
                    start = offset;
                    remaining = static_cast<float>(rectWidth) - glyphWidth;
                }
                prev = 0;
                openedLine = true;
            }
            else
            {
                remaining = static_cast<float>(rectWidth);
                // Rewinds so that the loop resumes at start and measures the pending word again on
                // the new line. With a rectWidth of 50 and glyphs of 10, "abc defg" overflows at
                // e, returns to d and becomes "abc", break, "defg". Setting lineIsEmpty sends a
                // word wider than a whole line to the branch above next time instead of rewinding
                // again.
                offset = start - 1;
                ++lineCount;
                endLine();
                lineIsEmpty = true;
                prev = 0;
                continue;
            }
        }
        if (symbol != nullptr)
        {
            offset += std::max(symbol->get_length(), 1) - 1;
            prev = 0;
        }
        else
            prev = openedLine ? 0 : ch;
    }
    // Flushes the last word, including one still pending when the line limit stopped the loop at a
    // newline.
    if (start < offset)
        append(start, std::min(offset, L));
    return result();
}

// Shifts the vertices from firstIndex to the end of the list, so call it once per line, before
// vertices of the next line are added. Lines wider than the rect stay where they are when centred
// or right aligned.
void XUIText::AlignLine(GrowList<Vector3>* verts, int32_t firstIndex, float printedWidth)
{
    if (verts == nullptr || firstIndex < 0)
        return;
    Vector3* v = verts->items != nullptr ? verts->items->Items() : nullptr;
    const int32_t count = verts->count;
    const float width = static_cast<float>(rectWidth);
    switch (alignment)
    {
    case Center:
    {
        float padding = (width - printedWidth) * 0.5f;
        if (padding < 0.0f)
            return;
        const int32_t diff = LayoutRound(width - printedWidth);
        // Adds half a unit when the parities differ. At fontScale 1 and rectWidth 100, a width of
        // 37 gives 31.5 and becomes 32, while a width of 36 gives 32 and stays.
        if ((diff & 1) != (rectWidth & 1))
            padding += fontScale * 0.5f;
        for (int32_t i = firstIndex; i < count; ++i)
            v[i].x += padding;
        return;
    }
    case Right:
    {
        const float padding = width - printedWidth;
        if (padding < 0.0f)
            return;
        for (int32_t i = firstIndex; i < count; ++i)
            v[i].x += padding;
        return;
    }
    case Justified:
    {
        // Lines under 65 percent of the width, such as a paragraph's short last line, stay as they
        // are, as do lines with less than 2 units to spread.
        if (printedWidth < width * 0.65f || (width - printedWidth) * 0.5f < 1.0f || count - firstIndex < 4)
            return;
        const int32_t chars = (count - firstIndex) / 4;
        if (chars < 2 || printedWidth <= 0.0f)
            return;
        // Reads the vertices as quads with the left edge at 0 and 1 and the right edge at 2 and 3.
        // Each quad keeps its width up to rounding, and the first does not move. With a width of
        // 100 and 80 printed, a last glyph at 70 to 80 lands at 90 to 100.
        const float scale = width / printedWidth;
        const float step = 1.0f / static_cast<float>(chars - 1);
        auto lerp = [](float a, float b, float t)
        {
            t = std::clamp(t, 0.0f, 1.0f);
            return a + (b - a) * t;
        };
        for (int32_t k = 1; k < chars; ++k)
        {
            const int32_t i = firstIndex + k * 4;
            const float x0 = v[i].x, x1 = v[i + 2].x, w = x1 - x0;
            const float a0 = x0 * scale, a1 = a0 + w, b1 = x1 * scale, b0 = b1 - w;
            const float t = static_cast<float>(k) * step;
            const float nx0 = std::nearbyint(lerp(a0, b0, t));
            const float nx1 = std::nearbyint(lerp(a1, b1, t));
            v[i].x = nx0;
            v[i + 1].x = nx0;
            v[i + 2].x = nx1;
            v[i + 3].x = nx1;
        }
        return;
    }
    default:
        return;
    }
}

// Returns a position in verts, not in the text; the index list PrintCharacterStops fills in
// parallel translates it. The nearest row wins first and x decides within it. This relies on stops
// of one line sharing exactly the same y, which AlignLine leaves alone. Ties keep the earlier
// entry, and an empty list gives 0.
int32_t XUIText::NearestCharacter(GrowList<Vector3>* verts, Vector2 point)
{
    if (verts == nullptr || verts->items == nullptr)
        return 0;
    float bestY = FLT_MAX, bestX = FLT_MAX;
    int32_t best = 0;
    const Vector3* v = verts->items->Items();
    for (int32_t i = 0; i < verts->count; ++i)
    {
        const float dy = std::fabs(point.y - v[i].y);
        if (dy > bestY)
            continue;
        const float dx = std::fabs(point.x - v[i].x);
        if (dy < bestY)
        {
            bestY = dy;
            bestX = dx;
            best = i;
        }
        else if (dx < bestX)
        {
            bestX = dx;
            best = i;
        }
    }
    return best;
}
} // namespace XUI
