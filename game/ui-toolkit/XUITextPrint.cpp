// The text engine's printing: glyph and symbol quads with colours, styles, scripts and
// gradients; character stops for hit-testing; the caret and selection quads.
#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/XUIText.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Uses the same rounding and saturation as LayoutRound. Keep the two alike: if they differed, a
// line that WrapLines accepted could break again here when printed.
int32_t PrintRound(float value)
{
    if (!std::isfinite(value))
        return value > 0.0f ? INT32_MAX : INT32_MIN;
    const float r = std::nearbyint(value);
    if (r >= 2147483520.0f)
        return INT32_MAX;
    if (r <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Keeps t within 0 to 1, since a corner above the baseline area or below the font size gives a
// value outside it. A t that is infinite or NaN selects colour a.
Color ClampedLerp(Color a, Color b, float t)
{
    if (!std::isfinite(t))
        t = 0.0f;
    return Color::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}

void AddVertex(GrowList<Vector3>* verts, float x, float y) { verts->Add(Vector3(x, y, 0.0f)); }
} // namespace

// Appends quads for the text to verts, with uvs and cols optional. Each quad runs bottom left, top
// left, top right, bottom right, and uvs and cols must gain one entry per vertex in that order or
// the lists drift apart. Lines grow downward, so y counts up while vertex positions go negative.
// Glyphs that cross the right edge wrap singly, without word rules.
void XUIText::PrintQuads(std::u16string_view text, GrowList<Vector3>* verts, GrowList<Vector2>* uvs,
                         GrowList<Color32>* cols, Color base)
{
    if (text.empty() || verts == nullptr)
        return;
    RequestGlyphs(text);
    // The lists may already hold other text, so alignment starts from the current count and not
    // from 0.
    int32_t lineStart = verts->count;
    // The stack is shared state. The base colour at its bottom means back() has an entry to read
    // before any colour code is met.
    colourStack.clear();
    colourStack.push_back(base);
    // Another shared value; one left over from an earlier call would otherwise scale the alpha of
    // this text.
    alphaScale = 1.0f;

    const float sizePD = static_cast<float>(scaledSize) * pixelDensity;
    Color gradientBottomColour = tint * base * gradientBottom;
    Color gradientTopColour = tint * base * gradientTop;
    Color32 uc = ToColor32(tint * base);
    Color32 gradientColour0, gradientColour1;

    // Texture placement of a bitmap font inside its atlas.
    MovraEngine::Rect fontRect;
    float invX = 0.0f, invY = 0.0f;
    if (bitmapFont != nullptr && fontAccess.uvRect != nullptr)
    {
        fontRect = fontAccess.uvRect(bitmapFont);
        const int32_t tw = fontAccess.textureWidth != nullptr ? fontAccess.textureWidth(bitmapFont) : 1;
        const int32_t th = fontAccess.textureHeight != nullptr ? fontAccess.textureHeight(bitmapFont) : 1;
        // Factor from texture pixels to the font's part of the atlas. A texture size of 0 gives a
        // factor of 0 instead of a division by zero.
        invX = tw != 0 ? fontRect.get_width() / static_cast<float>(tw) : 0.0f;
        invY = th != 0 ? fontRect.get_height() / static_cast<float>(th) : 0.0f;
    }
    // Converts the record in place, so it must run once per GlyphQuad result; a second run would
    // convert converted values. For a rect from 0.5 to 1.0 and a texture 256 wide, pixel 128
    // becomes 0.5 + 128 * 0.5 / 256 = 0.75. Vertically it counts down from the rect's top.
    auto convertUv = [&](TextGlyph* g)
    {
        if (bitmapFont == nullptr)
            return;
        g->uv0.x = fontRect.get_xMin() + invX * g->uv0.x;
        g->uv1.x = fontRect.get_xMin() + invX * g->uv1.x;
        g->uv0.y = fontRect.get_yMax() - invY * g->uv0.y;
        g->uv1.y = fontRect.get_yMax() - invY * g->uv1.y;
    };
    // Maps a corner's height to the gradient position, 1 at the top. With sizePD 20 and fontScale
    // 1, a corner at 0 gives 1, one at -5 gives 0.75 and one at -20 gives 0.
    auto gradientT = [&](float cornerY)
    {
        if (sizePD == 0.0f || fontScale == 0.0f)
            return 0.0f;
        return (sizePD + cornerY / fontScale) / sizePD;
    };

    float x = 0.0f, y = 0.0f;
    int32_t prev = 0;
    int32_t script = Normal;
    bool bold = false, italic = false, underline = false, strike = false;
    const int32_t L = static_cast<int32_t>(text.size());
    bool stopped = false;

    // Starts a new line for a glyph or symbol that crosses the right edge; false when it is
    // already at the line start (printing stops).
    auto wrapAt = [&](float& v0x, float& v0y, float& v1x, float& v1y)
    {
        if (x == 0.0f)
            return false;
        if (alignment != Left && lineStart < verts->count)
        {
            // Runs before the crossing glyph's vertices are added, so just the finished line is
            // shifted. The spacing after the last glyph is not part of the printed width.
            AlignLine(verts, lineStart, x - advanceSpacing);
            lineStart = verts->count;
        }
        // The corners were computed with the old x, so they must be moved back before x is reset.
        v0x -= x;
        v1x -= x;
        v0y -= lineHeight;
        v1y -= lineHeight;
        x = 0.0f;
        y += lineHeight;
        return true;
    };

    for (int32_t i = 0; i < L && !stopped; ++i)
    {
        char16_t ch = 0;
        const bool escaped = ReadChar(text, i, ch);
        // 10 comes from the text or BreakLine, 11 from BreakLineKeepCount; both end the line here.
        if (ch == 10 || ch == 11)
        {
            if (alignment != Left)
            {
                AlignLine(verts, lineStart, x - advanceSpacing);
                lineStart = verts->count;
            }
            y += lineHeight;
            x = 0.0f;
            prev = 0;
            continue;
        }
        if (ch < 32)
        {
            prev = ch;
            continue;
        }
        if (parseMarkup && !escaped)
        {
            int32_t end = i;
            if (ParseMarkup(text, end, &colourStack, premultiply, script, bold, italic, underline, strike))
            {
                const Color fc = tint * colourStack.back();
                float a = fc.a * alphaScale;
                // The colour is packed before the loop below lowers the alpha further, so alphas
                // deeper in the stack reach the gradient colours alone.
                uc = ToColor32(Color(fc.r, fc.g, fc.b, a));
                // Skips the top two entries; with three on the stack just entry 0 counts. Writing
                // the test as k + 2 avoids the unsigned wraparound that size() - 2 would have with
                // a single entry.
                for (size_t k = 0; k + 2 < colourStack.size(); ++k)
                    a *= colourStack[k].a;
                if (gradient)
                {
                    gradientBottomColour = gradientBottom * Color(fc.r, fc.g, fc.b, a);
                    gradientTopColour = gradientTop * Color(fc.r, fc.g, fc.b, a);
                }
                i = end - 1;
                continue;
            }
        }
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, i, L) : nullptr;
        if (symbol != nullptr)
        {
            float v0x = x + static_cast<float>(symbol->get_offsetX()) * fontScale;
            float v1x = v0x + static_cast<float>(symbol->get_width()) * fontScale;
            float v1y = -(y + static_cast<float>(symbol->get_offsetY()) * fontScale);
            float v0y = v1y - static_cast<float>(symbol->get_height()) * fontScale;
            // wrapAt has side effects and runs just when the edge is crossed, thanks to the short
            // circuit. It then moves the corners to the new line, or refuses because the symbol is
            // wider than the whole rect.
            if (static_cast<float>(PrintRound(x + static_cast<float>(symbol->get_advance()) * fontScale)) >
                    static_cast<float>(rectWidth) &&
                !wrapAt(v0x, v0y, v1x, v1y))
            {
                stopped = true;
                break;
            }
            AddVertex(verts, v0x, v0y);
            AddVertex(verts, v0x, v1y);
            AddVertex(verts, v1x, v1y);
            AddVertex(verts, v1x, v0y);
            x += advanceSpacing + static_cast<float>(symbol->get_advance()) * fontScale;
            // Steps over the rest of the symbol's characters; the bound of 1 keeps i from moving
            // backwards on a zero length.
            i += std::max(symbol->get_length(), 1) - 1;
            prev = 0;
            if (uvs != nullptr)
            {
                const MovraEngine::Rect r = symbol->get_uvRect();
                uvs->Add(Vector2(r.get_xMin(), r.get_yMin()));
                uvs->Add(Vector2(r.get_xMin(), r.get_yMax()));
                uvs->Add(Vector2(r.get_xMax(), r.get_yMax()));
                uvs->Add(Vector2(r.get_xMax(), r.get_yMin()));
            }
            if (cols != nullptr)
            {
                // Untinted symbols stay white so that their own texture colours show, but they
                // still fade with the text.
                const Color32 c = symbolMode == SymbolsTinted ? uc : Color32(255, 255, 255, uc.a);
                for (int k = 0; k < 4; ++k)
                    cols->Add(c);
            }
            continue;
        }

        TextGlyph* g = GlyphQuad(ch, prev);
        if (g == nullptr)
            continue;
        // Shrinks the glyph to three quarters and shifts it, in the shared record. At fontSize 20
        // and fontScale 1 a subscript moves down by 8 and the other script moves up by 1.
        if (script != Normal)
        {
            g->corner0 = g->corner0 * 0.75f;
            g->corner1 = g->corner1 * 0.75f;
            const float shift = script == Subscript ? -fontScale * static_cast<float>(fontSize) * 0.4f
                                                    : fontScale * static_cast<float>(fontSize) * 0.05f;
            g->corner0.y += shift;
            g->corner1.y += shift;
        }
        float v0x = g->corner0.x + x;
        float v0y = g->corner0.y - y;
        float v1x = g->corner1.x + x;
        float v1y = g->corner1.y - y;
        float w = g->advance;
        // Positive spacing after the glyph is left out of the edge test, so a line's last glyph
        // may touch the edge. From x 90 with advance 10 and spacing 2, the glyph still fits a
        // rectWidth of 100. Negative spacing is counted.
        if (advanceSpacing < 0.0f)
            w += advanceSpacing;
        if (static_cast<float>(PrintRound(x + w)) > static_cast<float>(rectWidth) && !wrapAt(v0x, v0y, v1x, v1y))
        {
            stopped = true;
            break;
        }
        // With underline or strike on, a space must not take the early exit below, or the line
        // would have a gap between words.
        int32_t shown = ch;
        if (IsSpace(ch))
        {
            if (underline)
                shown = u'_';
            else if (strike)
                shown = u'-';
        }
        // Spacing shrinks together with the advance for scripts: an advance of 10 and spacing of 2
        // move x by 9 instead of 12.
        const float newX = x + (advanceSpacing + g->advance) * (script != Normal ? 0.75f : 1.0f);
        if (IsSpace(shown))
        {
            x = newX;
            prev = ch;
            continue;
        }
        // Bold is drawn as four shifted copies, so uvs and cols are written copies times as well
        // to match the vertices.
        const int copies = bold ? 4 : 1;
        if (uvs != nullptr)
        {
            convertUv(g);
            for (int k = 0; k < copies; ++k)
            {
                uvs->Add(g->uv0);
                // A rotated glyph swaps which texture corner goes with top left and bottom right;
                // the other two corners stay the same.
                uvs->Add(g->uvRotated ? Vector2(g->uv1.x, g->uv0.y) : Vector2(g->uv0.x, g->uv1.y));
                uvs->Add(g->uv1);
                uvs->Add(g->uvRotated ? Vector2(g->uv0.x, g->uv1.y) : Vector2(g->uv1.x, g->uv0.y));
            }
        }
        if (cols != nullptr)
        {
            // Channels 0 and 15 mean the glyph uses the whole texture colour. Glyphs stored in a
            // single channel take no gradient, because their vertex colour has to carry the
            // channel.
            if ((g->channel == 0 || g->channel == 15) && gradient)
            {
                const float t0 = gradientT(g->corner0.y);
                const float t1 = gradientT(g->corner1.y);
                gradientColour0 = ToColor32(ClampedLerp(gradientBottomColour, gradientTopColour, t0));
                gradientColour1 = ToColor32(ClampedLerp(gradientBottomColour, gradientTopColour, t1));
                for (int k = 0; k < copies; ++k)
                {
                    // Bottom, top, top, bottom, following the vertex order.
                    cols->Add(gradientColour0);
                    cols->Add(gradientColour1);
                    cols->Add(gradientColour1);
                    cols->Add(gradientColour0);
                }
            }
            else if (g->channel == 0 || g->channel == 15)
            {
                for (int k = 0; k < copies * 4; ++k)
                    cols->Add(uc);
            }
            else
            {
                // Scaling by 0.49 and adding 0.51 to one component keeps that component at 0.51 or
                // more and the others at 0.49 or less, so the channel can be read from the colour.
                // A component of 1 becomes 1 when chosen and 0.49 otherwise.
                Color c = Color32::ToColor(uc) * 0.49f;
                switch (g->channel)
                {
                case 1:
                    c.b += 0.51f;
                    break;
                case 2:
                    c.g += 0.51f;
                    break;
                case 4:
                    c.r += 0.51f;
                    break;
                case 8:
                    c.a += 0.51f;
                    break;
                default:
                    break;
                }
                const Color32 packed = ToColor32(c);
                for (int k = 0; k < copies * 4; ++k)
                    cols->Add(packed);
            }
        }
        // Italic leans the quad by a tenth of its height each way: at a height of 20 the bottom
        // edge moves 2 left and the top edge 2 right.
        const float slant = italic ? 0.1f * (v1y - v0y) : 0.0f;
        if (!bold)
        {
            AddVertex(verts, v0x - slant, v0y);
            AddVertex(verts, v0x + slant, v1y);
            AddVertex(verts, v1x + slant, v1y);
            AddVertex(verts, v1x - slant, v0y);
        }
        else
        {
            for (int k = 0; k < 4; ++k)
            {
                // The table holds x and y pairs, so this loop reads its entries 0 to 7.
                const float a = boldOffsets[k * 2];
                const float b = boldOffsets[k * 2 + 1];
                const float s = a + slant;
                AddVertex(verts, v0x - s, v0y + b);
                AddVertex(verts, v0x + s, v1y + b);
                AddVertex(verts, v1x + s, v1y + b);
                AddVertex(verts, v1x - s, v0y + b);
            }
        }
        if (underline || strike)
        {
            // This query may overwrite the record g points to, so g must not be read from here on;
            // the corners and newX were taken earlier. When both styles are on, strike wins and a
            // single line is drawn.
            TextGlyph* d = GlyphQuad(strike ? u'-' : u'_', ch);
            if (d != nullptr)
            {
                if (uvs != nullptr)
                {
                    convertUv(d);
                    // Samples the middle column of the line glyph, so stretching the quad does not
                    // stretch the glyph's soft ends.
                    const float cx = (d->uv0.x + d->uv1.x) * 0.5f;
                    uvs->Add(Vector2(cx, d->uv0.y));
                    uvs->Add(Vector2(cx, d->uv1.y));
                    uvs->Add(Vector2(cx, d->uv1.y));
                    uvs->Add(Vector2(cx, d->uv0.y));
                }
                // Spans from x to newX, spacing included, so the pieces under neighbouring glyphs
                // join into one line.
                AddVertex(verts, x, d->corner0.y - y);
                AddVertex(verts, x, d->corner1.y - y);
                AddVertex(verts, newX, d->corner1.y - y);
                AddVertex(verts, newX, d->corner0.y - y);
                if (cols != nullptr)
                {
                    if (gradient)
                    {
                        gradientColour0 =
                            ToColor32(ClampedLerp(gradientBottomColour, gradientTopColour, gradientT(d->corner0.y)));
                        gradientColour1 =
                            ToColor32(ClampedLerp(gradientBottomColour, gradientTopColour, gradientT(d->corner1.y)));
                        cols->Add(gradientColour0);
                        cols->Add(gradientColour1);
                        cols->Add(gradientColour1);
                        cols->Add(gradientColour0);
                    }
                    else
                        for (int k = 0; k < 4; ++k)
                            cols->Add(uc);
                }
            }
        }
        x = newX;
        prev = ch;
    }
    // A stop happens at x 0, where no printed width is open to align. In other cases the last line
    // has no break after it and is aligned here.
    if (!stopped && alignment != Left && lineStart < verts->count)
        AlignLine(verts, lineStart, x - advanceSpacing);
    colourStack.clear();
}

// Adds one vertex and one text index per stop, in step, so the position NearestCharacter finds in
// verts also selects the entry in indices. Most glyphs give a stop before and after them. Feed it
// the wrapped text that is printed, or the stops will not match the glyphs.
void XUIText::PrintCharacterStops(std::u16string_view input, GrowList<Vector3>* verts, GrowList<int32_t>* indices)
{
    if (verts == nullptr || indices == nullptr)
        return;
    // The placeholder gives an empty text stops too, so a click always has something to hit.
    const std::u16string_view text = input.empty() ? std::u16string_view(kTextPlaceholder) : input;
    RequestGlyphs(text);
    const float half = static_cast<float>(fontSize) * fontScale * 0.5f;
    float x = 0.0f, y = 0.0f;
    int32_t lineStart = verts->count, prev = 0, tabs = 0;
    const int32_t L = static_cast<int32_t>(text.size());
    auto addStop = [&](int32_t index)
    {
        // The stop lies half a font size below the line's top, in the vertical middle of the
        // glyphs.
        verts->Add(Vector3(x, -y - half, 0.0f));
        indices->Add(index);
    };
    bool stopped = false;
    for (int32_t i = 0; i < L; ++i)
    {
        char16_t ch = 0;
        const bool escaped = ReadChar(text, i, ch);
        // Added before any wrap, so the stop in front of a wrapping glyph stays at the end of the
        // old line and is aligned with it.
        addStop(i - tabs);
        if (ch == 10 || ch == 11)
        {
            if (alignment != Left)
            {
                AlignLine(verts, lineStart, x - advanceSpacing);
                lineStart = verts->count;
            }
            y += lineHeight;
            x = 0.0f;
            prev = 0;
            // Counted after the break's own stop. In a, b, 11, c the character c sits at 3 but
            // reports 2, its place without the added break.
            if (ch == 11)
                ++tabs;
            continue;
        }
        if (ch < 32)
        {
            prev = 0;
            continue;
        }
        if (parseMarkup && !escaped)
        {
            int32_t end = i;
            if (SkipMarkup(text, end))
            {
                i = end - 1;
                continue;
            }
        }
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, i, L) : nullptr;
        float w = 0.0f;
        if (symbol != nullptr)
            w = static_cast<float>(symbol->get_advance()) * fontScale + advanceSpacing;
        else
        {
            w = GlyphAdvance(ch, prev);
            if (w != 0.0f)
                w += advanceSpacing;
        }
        if (static_cast<float>(PrintRound(x + w)) > static_cast<float>(rectWidth))
        {
            if (x == 0.0f)
            {
                // A glyph wider than the rect cannot be placed on any line, so the walk ends here
                // as it does in PrintQuads.
                stopped = true;
                break;
            }
            if (alignment != Left && lineStart < verts->count)
            {
                AlignLine(verts, lineStart, x - advanceSpacing);
                lineStart = verts->count;
            }
            x = w;
            y += lineHeight;
        }
        else
            x += w;
        addStop(i + 1 - tabs);
        if (symbol != nullptr)
        {
            i += std::max(symbol->get_length(), 1) - 1;
            prev = 0;
        }
        else
            prev = ch;
    }
    if (!stopped && alignment != Left && lineStart < verts->count)
        AlignLine(verts, lineStart, x - advanceSpacing);
}

// Draws the caret at end and a highlight from the smaller to the larger of start and end, the
// larger excluded. Either list may be null to skip that part. A highlighted run is one quad per
// line: two vertices open its left edge and two close its right edge, so each opening needs its
// closing before the line is aligned.
void XUIText::PrintCaret(std::u16string_view input, int32_t start, int32_t end, GrowList<Vector3>* caret,
                         GrowList<Vector3>* highlight)
{
    const std::u16string_view text = input.empty() ? std::u16string_view(kTextPlaceholder) : input;
    RequestGlyphs(text);
    const int32_t caretPos = end;
    const int32_t selMin = std::min(start, end), selMax = std::max(start, end);
    const float fs = static_cast<float>(fontSize) * fontScale;
    float x = 0.0f, y = 0.0f;
    int32_t prev = 0, tabs = 0;
    int32_t caretStart = caret != nullptr ? caret->count : 0;
    int32_t highlightStart = highlight != nullptr ? highlight->count : 0;
    bool highlighting = false, caretSet = false;
    // Right edge of the last glyph placed, kept because a highlight is closed after the walk has
    // moved past that glyph.
    Vector2 last0, last1;
    int32_t i = 0;

    auto addCaretQuad = [&]()
    {
        AddVertex(caret, x - 1.0f, -y - fs);
        AddVertex(caret, x - 1.0f, -y);
        AddVertex(caret, x + 1.0f, -y);
        AddVertex(caret, x + 1.0f, -y - fs);
    };
    auto addThinQuad = [&]()
    {
        AddVertex(highlight, x, -y - fs);
        AddVertex(highlight, x, -y);
        AddVertex(highlight, x + 2.0f, -y);
        AddVertex(highlight, x + 2.0f, -y - fs);
    };
    auto closeSelection = [&]()
    {
        if (highlight == nullptr)
            return;
        if (highlighting)
        {
            AddVertex(highlight, last1.x, last1.y);
            AddVertex(highlight, last0.x, last0.y);
            // A selected position with no open run, as on an empty line, gets a sliver 2 units
            // wide so the selection stays visible there.
            highlighting = false;
        }
        else if (selMin <= i - tabs && i - tabs < selMax)
            addThinQuad();
    };
    auto finishLine = [&]()
    {
        // The caret's shift depends on the full width of its line, so it waits until the line
        // ends. Clearing the local pointer marks the caret as finished for the later lines.
        if (caret != nullptr && caretSet)
        {
            if (alignment != Left)
                AlignLine(caret, caretStart, x - advanceSpacing);
            caret = nullptr;
        }
        // Must come before the alignment below, so that the closing vertices are shifted together
        // with the opening ones.
        closeSelection();
        if (highlight != nullptr && alignment != Left && highlightStart < highlight->count)
        {
            AlignLine(highlight, highlightStart, x - advanceSpacing);
            highlightStart = highlight->count;
        }
        highlighting = false;
    };

    const int32_t L = static_cast<int32_t>(text.size());
    for (i = 0; i < L; ++i)
    {
        // Tests for at least, not equal, since skipped markup can jump over the position. With the
        // caret at 3 and a code covering 2 to 9, the caret is placed when i reaches 10; x has not
        // changed in between.
        if (caret != nullptr && !caretSet && i - tabs >= caretPos)
        {
            addCaretQuad();
            caretSet = true;
        }
        char16_t ch = 0;
        const bool escaped = ReadChar(text, i, ch);
        if (ch == 10 || ch == 11)
        {
            if (ch == 11)
                ++tabs;
            finishLine();
            y += lineHeight;
            x = 0.0f;
            prev = 0;
            continue;
        }
        if (ch < 32)
        {
            prev = 0;
            continue;
        }
        if (parseMarkup && !escaped)
        {
            int32_t tagEnd = i;
            if (SkipMarkup(text, tagEnd))
            {
                i = tagEnd - 1;
                continue;
            }
        }
        TextSymbol* symbol = symbolsActive ? MatchSymbolAt(text, i, L) : nullptr;
        const float w =
            symbol != nullptr ? static_cast<float>(symbol->get_advance()) * fontScale : GlyphAdvance(ch, prev);
        if (w == 0.0f)
            continue;
        float v0x = x, v1x = x + w, v0y = -y - fs, v1y = -y;
        if (static_cast<float>(PrintRound(v1x + advanceSpacing)) > static_cast<float>(rectWidth))
        {
            if (x == 0.0f)
                return;
            // Uses x as the width of the old line, so it has to run before x is reset.
            finishLine();
            v0x -= x;
            v1x -= x;
            v0y -= lineHeight;
            v1y -= lineHeight;
            x = 0.0f;
            y += lineHeight;
        }
        if (highlight != nullptr)
        {
            // The first glyph past the selection closes the run at the previous glyph's right
            // edge, which leaves the spacing between them unmarked.
            if (i - tabs < selMin || i - tabs >= selMax)
            {
                if (highlighting)
                {
                    AddVertex(highlight, last1.x, last1.y);
                    AddVertex(highlight, last0.x, last0.y);
                    highlighting = false;
                }
            }
            else if (!highlighting)
            {
                AddVertex(highlight, v0x, v0y);
                AddVertex(highlight, v0x, v1y);
                highlighting = true;
            }
        }
        // Starts from v0x because a wrap has already moved it to the new line's start.
        x = v0x + w + advanceSpacing;
        last0 = Vector2(v1x, v0y);
        last1 = Vector2(v1x, v1y);
        prev = ch;
    }
    if (caret != nullptr)
    {
        // A caret behind the last character was never reached in the loop and goes at the end of
        // the last line.
        if (!caretSet)
            addCaretQuad();
        if (alignment != Left)
            AlignLine(caret, caretStart, x - advanceSpacing);
    }
    if (highlight != nullptr)
    {
        // Closes a run that reaches the end of the text. If none is open but the selection ends
        // there, as after a final line break, the last line gets the thin quad; an empty selection
        // gets none.
        if (highlighting)
        {
            AddVertex(highlight, last1.x, last1.y);
            AddVertex(highlight, last0.x, last0.y);
        }
        else if (selMin < i - tabs && selMax == i - tabs)
            addThinQuad();
        if (alignment != Left && highlightStart < highlight->count)
            AlignLine(highlight, highlightStart, x - advanceSpacing);
    }
}
} // namespace XUI
