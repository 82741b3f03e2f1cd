/*
 * Lays text out into quads, four vertices for each UTF-16 unit, with y growing downward from the
 * first line's top. Prepare has to run first: it parses the tags, requests the glyphs and sizes
 * the arrays that Layout fills. Layout then walks the units, applies the format changes due at
 * each and hands it to a space, tab, line-end or glyph step. These share the pen, the current line
 * and the current word, and a glyph that crosses the right edge takes its whole word to the next
 * line. Unit i owns vertices 4i to 4i + 3, even when nothing is drawn.
 */
#include "Runtime/TextLayout/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/TextLayout/RichText.h"
#include "base/Logging.h"

namespace
{
// Undoes the packing of ParseColorValue: red is in the low byte, so 0xFF0000FF is opaque red.
ColorRGBA32 UnpackTextColor(uint32_t packed)
{
    return ColorRGBA32(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                       static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24));
}

// trunc(v) held within the sizes a tag may ask for: a tiny scale must not turn into size 0 (the
// font's own size) nor a huge one into glyphs larger than any font texture.
int ClampedTagSize(double v)
{
    // The negated comparison sends a NaN to 1 as well, before it could reach the cast.
    if (!(v >= 1.0))
        return 1;
    return v >= kRichTextMaxSize ? kRichTextMaxSize : static_cast<int>(v);
}
}

TextGenerator::TextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize, Vector2f extents,
                             bool richText, int fontStyle, float scaleFactor, float lineSpacing, float sizeRatio,
                             int alignment, int tabSize, bool pixelCorrect, bool generateOutOfBounds,
                             std::vector<UIVertex>& output)
    : m_Text(text), m_Font(font), m_Color(color), m_Extents(extents), m_RichText(richText), m_FontStyle(fontStyle),
      m_ScaleFactor(scaleFactor), m_LineSpacing(lineSpacing), m_SizeRatio(sizeRatio), m_Alignment(alignment),
      m_TabSize(tabSize), m_PixelCorrect(pixelCorrect), m_GenerateOutOfBounds(generateOutOfBounds), m_Output(output)
{
    // A size of 0 means the font's own. The ratio is applied with rounding to nearest: 20 at 0.75
    // gives 15. The format pushed below is the base of the stack and is never popped.
    const int s = fontSize != 0 ? fontSize : font.GetFontSize();
    m_EffectiveSize = static_cast<int>(std::floor(static_cast<float>(s) * sizeRatio + 0.5f));
    Format bottom;
    bottom.style = fontStyle;
    bottom.color = color;
    bottom.size = m_EffectiveSize;
    m_Formats.push_back(bottom);
}

float TextGenerator::PixelRound(float v)
{
    // Halves go up, also for negatives: -2.5 becomes -2, where std::round would give -3.
    return std::floor(v + 0.5f);
}

// Answers whether at least one default line fits the height. The arrays are set up in either case.
bool TextGenerator::Prepare()
{
    if (m_RichText)
        ParseRichTextTags(m_Text.text, m_Text.length, m_FormatChanges);

    int smallestSize = m_EffectiveSize;
    int highestMaterial = 0;
    // Closing changes carry the kind of their tag too, and take part like opening ones.
    for (TextFormatChange& change : m_FormatChanges)
    {
        // Sizes are turned into final glyph sizes here, before the font is asked for the
        // characters, so that the request and the later lookups use the same ones. <size=30> at
        // scale 2 and ratio 0.5 stays 30.
        if (change.flags & kFormatSize)
        {
            change.size = change.size == 0
                              ? ClampedTagSize(static_cast<double>(m_EffectiveSize) * m_ScaleFactor)
                              : ClampedTagSize(static_cast<double>(change.size) * m_ScaleFactor * m_SizeRatio);
            smallestSize = std::min(smallestSize, change.size);
        }
        if (change.flags & (kFormatMaterial | kFormatImage))
        {
            // The material is used as an index into m_Indices, so a value outside the range is
            // replaced by 0 rather than kept.
            if (change.material < 0 || change.material >= kTextMaxMaterials)
            {
                WarningStringMsg("Only %d materials are allowed per TextMesh.", kTextMaxMaterials);
                change.material = 0;
            }
            highestMaterial = std::max(highestMaterial, change.material);
        }
    }
    m_MaterialCount = highestMaterial + 1;

    m_CharacterCount = m_Text.length >= static_cast<uint32_t>(kTextMaxCharacters) + 1
                           ? kTextMaxCharacters
                           : static_cast<int>(m_Text.length);
    // The tab width below is measured in spaces, so the space is requested even if the text has
    // none.
    const uint16_t space = ' ';
    m_Font.RequestCharactersInTexture(&space, 1, m_EffectiveSize, m_FontStyle);
    m_Font.RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(m_Text.text), m_CharacterCount,
                                      m_EffectiveSize, m_FontStyle, m_FormatChanges.data(),
                                      static_cast<int>(m_FormatChanges.size()));

    // A font without a width for the space counts as 4 wide, so a tab of 4 spaces is 16.
    float spaceAdvance = m_Font.GetCharacterWidth(' ', m_EffectiveSize, m_FontStyle);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    m_TabWidth = std::trunc(static_cast<float>(m_TabSize) * spaceAdvance);

    // Uses the smallest size in the text, so a line written wholly in a small size isn't held at
    // the base height. Larger characters raise their line through m_RequiredHeights.
    m_DefaultLineHeight = Round(m_Font.GetLineSpacing(std::min(m_EffectiveSize, smallestSize)) * m_LineSpacing);
    m_LineHeight = m_DefaultLineHeight;

    // The extra entry belongs to the line break that Layout adds after the last character.
    m_CursorPositions.assign(m_CharacterCount + 1, Vector2f());
    m_CharacterWidths.assign(m_CharacterCount + 1, 0.0f);
    m_RequiredHeights.assign(m_CharacterCount + 1, 0.0f);
    m_Output.resize(static_cast<size_t>(m_CharacterCount) * 4 + 4);
    m_Fits = m_DefaultLineHeight <= m_Extents.y;
    return m_Fits;
}

// Puts all four corners on the pen, giving a quad without area, so the unit keeps its place in the
// vertex array and stale positions from an earlier run are overwritten.
void TextGenerator::EmptyQuad(int i)
{
    for (int k = 0; k < 4; ++k)
        m_Output[4 * i + k].position = Vector3f(m_PenX, m_PenY, 0.0f);
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
}

// Moves vertices and cursor positions together, so carets stay with their glyphs. The range
// includes `to`; one that ends before it starts moves nothing.
void TextGenerator::ShiftCharacters(int from, int to, float dx, float dy)
{
    for (int i = std::max(from, 0); i <= to && i <= m_CharacterCount; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            m_Output[4 * i + k].position.x += dx;
            m_Output[4 * i + k].position.y += dy;
        }
        m_CursorPositions[i].x += dx;
        m_CursorPositions[i].y += dy;
    }
}

// Lines are laid out from x = 0 and moved once their width is known. Centred text ends up around 0
// and right-aligned text ends at 0, which is what the column in GetAnchorOffset expects; other
// values leave the line at the left.
void TextGenerator::AlignLine(int from, int to, float width)
{
    if (m_Alignment == 1)
        ShiftCharacters(from, to, Round(-width / 2.0f), 0.0f);
    else if (m_Alignment == 2)
        ShiftCharacters(from, to, -width, 0.0f);
}

// How far a line's characters move down because the line is higher than the font's own spacing.
// With font size 16, spacing 20, ascent 15 and a line of 40 at line spacing 1, s is 32 and the
// result comes from 15 * (2 - 1) = 15.
float TextGenerator::BaselineOffset() const
{
    if (!m_Font.IsDynamic())
        return m_LineHeight - m_DefaultLineHeight;
    const float fontSize = static_cast<float>(m_Font.GetFontSize());
    const float spacing = m_Font.GetLineSpacingField();
    if (fontSize == 0.0f || spacing == 0.0f)
        return 0.0f;
    float h = m_LineHeight;
    // Takes the line-spacing factor out again, as it spreads lines apart without making glyphs
    // bigger.
    if (m_LineSpacing > 0.0f)
        h /= m_LineSpacing;
    const float s = fontSize * h / spacing;
    return Round(m_Font.GetAscent() * (s / fontSize - 1.0f));
}

// Gives 0 for an empty range; both ends are included.
float TextGenerator::MaxRequiredHeight(int from, int to) const
{
    float h = 0.0f;
    for (int i = std::max(from, 0); i <= to && i <= m_CharacterCount; ++i)
        h = std::max(h, m_RequiredHeights[i]);
    return h;
}

void TextGenerator::SetRequiredHeight(int i, float height)
{
    if (i >= 0 && i <= m_CharacterCount)
        m_RequiredHeights[i] = height;
}

// Two triangles over corners 1, 2, 0 and 2, 3, 0: base 8 gives 9, 10, 8, 10, 11, 8. GlyphStep
// counts on exactly six indices when it takes a quad back. The indices have 16 bits, so vertex
// numbers must stay below 65536.
void TextGenerator::AddQuadIndices(int material, int base)
{
    std::vector<uint16_t>& list = m_Indices[material];
    const uint16_t b = static_cast<uint16_t>(base);
    list.insert(list.end(), {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                             static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b});
}

// Applies the changes due at i and moves i past the tags they hide. It loops because tags can
// touch: in "<b><i>x" the first moves i to 3, where the second is due, and i ends on the x at 6.
void TextGenerator::ApplyFormatChanges(int& i)
{
    while (m_NextChange < m_FormatChanges.size() && m_FormatChanges[m_NextChange].position <= i)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextChange];
        const int hiddenFrom = i;
        i += std::max(change.skip, 0);
        // A skip can reach past the end, either in a quad without '>' or where the character limit
        // cuts through a tag. The rest of the changes is then dropped and i stands on the closing
        // line break.
        const bool passed = i > m_CharacterCount;
        const int hiddenTo = passed ? m_CharacterCount : i;
        // Hidden characters draw nothing and keep the pen where it is.
        for (int h = hiddenFrom; h < hiddenTo; ++h)
        {
            m_CursorPositions[h] = Vector2f(m_PenX, m_PenY);
            m_CharacterWidths[h] = 0.0f;
            EmptyQuad(h);
            SetRequiredHeight(h, m_LineHeight);
        }
        if (passed)
        {
            i = m_CharacterCount;
            SetRequiredHeight(i, m_LineHeight);
            m_NextChange = m_FormatChanges.size();
            return;
        }
        if (change.flags & kFormatPop)
        {
            // Keeps the base format, so m_Formats.back() is valid throughout.
            if (m_Formats.size() > 1)
                m_Formats.pop_back();
        }
        else
        {
            // Starts from a copy of the current format, so nested tags add up and a pop brings
            // back exactly what was there before.
            Format top = m_Formats.back();
            if (change.flags & kFormatBold)
                top.style |= kStyleFlagBold;
            if (change.flags & kFormatItalic)
                top.style |= kStyleFlagItalic;
            if (change.flags & kFormatColor)
                top.color = UnpackTextColor(change.color);
            if (change.flags & kFormatSize)
                top.size = change.size;
            if (change.flags & kFormatMaterial)
                top.material = change.material;
            m_Formats.push_back(top);
        }
        // The picture goes into the slot of the tag's last hidden unit, i - 1, so the character
        // after the tag keeps its own quad. The pop that follows a quad is excluded, or it would
        // be drawn twice.
        if ((change.flags & kFormatImage) && !(change.flags & kFormatPop) && i > 0)
        {
            const Format& top = m_Formats.back();
            const float fontSize = static_cast<float>(m_Font.GetFontSize());
            float imageHeight = m_Font.GetAscent();
            if (fontSize != 0.0f)
                imageHeight = m_Font.GetAscent() * static_cast<float>(top.size != 0 ? top.size : m_Font.GetFontSize()) /
                              fontSize;
            // The height comes from the ascent at the current size, the width from the shape of
            // the uv rectangle: a height of 30 with a uv area of 0.5 x 0.25 gives 60. A uv height
            // of 0 gives a picture without width instead of a division by zero.
            const float imageWidth = change.height != 0.0f ? imageHeight * (change.width / change.height) : 0.0f;
            const float top_y = m_PenY + m_Font.GetAscent() - imageHeight;
            const float bottom_y = m_PenY + m_Font.GetAscent();
            UIVertex* v = &m_Output[4 * (i - 1)];
            const float rx = change.x, ry = change.y, rw = change.width, rh = change.height;
            v[0].position = Vector3f(m_PenX, top_y, 0.0f);
            v[1].position = Vector3f(m_PenX + imageWidth, top_y, 0.0f);
            v[2].position = Vector3f(m_PenX + imageWidth, bottom_y, 0.0f);
            v[3].position = Vector3f(m_PenX, bottom_y, 0.0f);
            v[0].uv0 = Vector2f(rx, ry + rh);
            v[1].uv0 = Vector2f(rx + rw, ry + rh);
            v[2].uv0 = Vector2f(rx + rw, ry);
            v[3].uv0 = Vector2f(rx, ry);
            for (int k = 0; k < 4; ++k)
                v[k].color = top.color;
            m_PenX += Round(imageWidth);
            m_LineWidth = m_PenX;
            m_LineHeight = std::max(m_LineHeight, imageWidth);
            AddQuadIndices(top.material, 4 * (i - 1));
        }
        ++m_NextChange;
    }
    // Recorded after the changes, so a character's height follows the size it is drawn in.
    SetRequiredHeight(i, Round(m_Font.GetLineSpacing(m_Formats.back().size) * m_LineSpacing));
}

// Closes the line at i, a line break or a tab, and answers whether the next line would leave the
// height. In that case, unless text may go out of bounds, the state isn't reset, as the layout
// ends there.
bool TextGenerator::LineEnd(int i, float width)
{
    AlignLine(m_LineStart, i, width);
    // Has to come before m_LineHeight is reset below, since the offset depends on the height of
    // the line being closed.
    const float offset = BaselineOffset();
    if (offset != 0.0f)
        ShiftCharacters(m_LineStart, i, 0.0f, offset);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(m_LineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, width);
    m_PenY += m_LineHeight;
    // The break's own required height stands for the next line. With lines of 20 in a height of
    // 50, the first break passes (20 + 20) and the second overflows (40 + 20).
    const bool overflow = m_PenY + m_RequiredHeights[i] > m_Extents.y;
    if (overflow && !m_GenerateOutOfBounds)
        return true;
    m_LineHeight = m_DefaultLineHeight;
    m_PenX = 0.0f;
    m_LineWidth = 0.0f;
    m_SpaceWidth = 0.0f;
    m_SpaceCount = 0;
    m_LineStart = m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = 0.0f;
    return overflow;
}

// Spaces don't wrap, even past the edge. Their width is collected in m_SpaceWidth and joins
// m_LineWidth only when a glyph follows, so trailing spaces don't disturb alignment. The next word
// may break off after each of them.
void TextGenerator::SpaceStep(int i)
{
    EmptyQuad(i);
    const float width = m_Font.GetCharacterWidth(' ', m_Formats.back().size, m_Formats.back().style);
    m_CharacterWidths[i] = width;
    if (m_SpaceCount == 0)
        m_SpaceRunStartX = m_PenX;
    m_SpaceWidth += width;
    ++m_SpaceCount;
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_PenX += width;
    m_WordStartX = m_PenX;
}

// Moves the pen to the next tab stop, or ends the line when that stop is past the edge. Answers
// false when the layout has to stop.
bool TextGenerator::TabStep(int i)
{
    if (m_SpaceCount == 0)
        m_SpaceRunStartX = m_PenX;
    m_SpaceWidth = 0.0f;
    m_SpaceCount = 0;
    // Takes the next stop even when the pen is already on one: with a width of 16, both 16 and 20
    // go to 32.
    const float stop = m_TabWidth > 0.0f ? m_TabWidth * (std::floor(m_PenX / m_TabWidth) + 1.0f) : m_PenX;
    if (m_Extents.x <= 0.0f || stop <= m_Extents.x)
    {
        // A tab that stays on its line is as wide as the distance it advances.
        m_CharacterWidths[i] = stop - m_PenX;
        m_PenX = m_LineWidth = stop;
        EmptyQuad(i);
        m_WordStart = i + 1;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        return true;
    }
    EmptyQuad(i);
    m_CharacterWidths[i] = 0.0f;
    if (LineEnd(i, m_LineWidth))
    {
        m_Fits = false;
        if (!m_GenerateOutOfBounds)
            return false;
    }
    return true;
}

// Writes the glyph's quad at the pen and then checks the right edge, so the glyph has to be moved
// or taken back if it crosses. Answers false when the text has run out of height.
bool TextGenerator::GlyphStep(int i, uint16_t c)
{
    const Format& top = m_Formats.back();
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(c, top.size, top.style, vert, uv, flipped);
    float advance = m_Font.GetCharacterWidth(c, top.size, top.style);
    if (m_PixelCorrect)
    {
        advance = PixelRound(advance);
        vert = Rectf(PixelRound(vert.x), PixelRound(vert.y), PixelRound(vert.width), PixelRound(vert.height));
    }
    m_CharacterWidths[i] = advance;

    if (m_PreviousCharacter >= 0)
    {
        for (const auto& entry : m_Font.GetKerningValues().entries)
        {
            if (entry.first.first == m_PreviousCharacter && entry.first.second == c)
            {
                float k = entry.second;
                // Kerning values are given at the font's own size and scaled to the text's base
                // size.
                if (m_EffectiveSize != 0 && m_Font.GetFontSize() != 0)
                    k = Round(k * static_cast<float>(m_EffectiveSize) / static_cast<float>(m_Font.GetFontSize()));
                m_PenX += k;
                break;
            }
        }
    }

    UIVertex* v = &m_Output[4 * i];
    const float x = m_PenX, y = m_PenY;
    v[0].position = Vector3f(x + vert.x, y - vert.y, 0.0f);
    v[1].position = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
    v[2].position = Vector3f(x + vert.x + vert.width, y - vert.y - vert.height, 0.0f);
    v[3].position = Vector3f(x + vert.x, y - vert.y - vert.height, 0.0f);
    v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Exchanges two opposite corners, which swaps the axes of the picture: along the top edge v
    // now changes instead of u.
    if (flipped)
        std::swap(v[0].uv0, v[2].uv0);
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    m_VertexCount = std::max(m_VertexCount, 4 * i + 4);
    AddQuadIndices(top.material, 4 * i);
    m_LineHeight = std::max(m_LineHeight, m_RequiredHeights[i]);

    // A width of 0 or less means no limit. In "aaaaaa bbbb" with 10 for each unit and a width of
    // 100, the fourth b would reach 110; the line ends at 60 (m_SpaceRunStartX) and the word began
    // at 70 (m_WordStartX).
    if (m_Extents.x > 0.0f && m_PenX + advance > m_Extents.x)
    {
        if (m_WordStart == m_LineStart)
        {
            // No break point on the line: break before this character.
            m_WordStart = i;
            m_WordWidth = 0.0f;
            m_WordStartX = m_SpaceRunStartX = m_PenX;
        }
        // When the glyph that crosses the edge is the line's first, a range up to m_WordStart - 1
        // would be empty and give 0, so that character's own height is used.
        float finished = m_WordStart == m_LineStart ? MaxRequiredHeight(m_LineStart, m_LineStart)
                                                    : MaxRequiredHeight(m_LineStart, m_WordStart - 1);
        const float next = std::max(m_DefaultLineHeight, MaxRequiredHeight(m_WordStart, i));
        bool last = false;
        if (finished + m_PenY + next > m_Extents.y)
        {
            m_Fits = false;
            if (!m_GenerateOutOfBounds)
            {
                last = true;
                // No line follows, so the part of the word already placed stays here and counts
                // for this line's height.
                finished = std::max(finished, MaxRequiredHeight(m_WordStart, i - 1));
            }
        }
        m_LineHeight = next;
        const int finishedEnd = last ? i - 1 : m_WordStart - 1;
        const float offset = BaselineOffset();
        if (offset != 0.0f)
            ShiftCharacters(m_LineStart, finishedEnd, 0.0f, offset);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(finished);
        if (last)
        {
            // The character that does not fit is dropped.
            m_Indices[top.material].resize(m_Indices[top.material].size() - 6);
            for (int k = 0; k < 4; ++k)
                v[k].position = Vector3f(m_PenX, m_PenY, 0.0f);
            m_VertexCount = 4 * i;
            AlignLine(m_LineStart, i - 1 - m_SpaceCount, m_PenX - m_SpaceWidth);
            m_MaxLineWidth = std::max(m_MaxLineWidth, m_PenX);
            m_PenY += finished;
            return false;
        }
        // The width stops where the spaces before the word begin, so that they don't pull aligned
        // text aside.
        AlignLine(m_LineStart, m_WordStart - 1, m_SpaceRunStartX);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
        m_PenY += finished;
        // Moves the word with the current glyph to the start of the next line. In the example
        // above the four b go from 70, 80, 90, 100 to 0, 10, 20, 30, and the pen from 100 to 30
        // before it advances.
        ShiftCharacters(m_WordStart, i, -m_WordStartX, finished);
        m_PenX -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        m_WordStartX = 0.0f;
        // The spaces before the word stay at the end of the finished line.
        m_SpaceWidth = 0.0f;
        m_SpaceCount = 0;
    }

    m_WordWidth += advance;
    m_PenX += advance;
    // A glyph follows the collected spaces, so they are inside the line now and count towards its
    // width.
    m_LineWidth += advance + m_SpaceWidth;
    m_SpaceWidth = 0.0f;
    m_SpaceCount = 0;
    m_PreviousCharacter = c;
    return true;
}

// Runs one step past the last character, where a line break is supplied so that the last line is
// closed like the others. Answers whether all of the text fitted; when text may go out of bounds
// it goes on after an overflow and still answers false.
bool TextGenerator::Layout()
{
    for (int i = 0; i <= m_CharacterCount; ++i)
    {
        ApplyFormatChanges(i);
        const uint16_t c = i < m_CharacterCount ? static_cast<uint16_t>(m_Text.text[i]) : uint16_t(10);
        m_CursorPositions[i] = Vector2f(m_PenX, m_PenY);
        if (c == 9)
        {
            if (!TabStep(i))
                return false;
        }
        else if (c == 32)
        {
            SpaceStep(i);
        }
        else if (c == 10)
        {
            EmptyQuad(i);
            m_CharacterWidths[i] = 0.0f;
            if (LineEnd(i, m_LineWidth))
            {
                // Lack of room after the final break doesn't matter, as no line follows it.
                if (i != m_CharacterCount)
                    m_Fits = false;
                if (!m_GenerateOutOfBounds)
                    return m_Fits;
            }
        }
        else if (!GlyphStep(i, c))
        {
            return false;
        }
    }
    return m_Fits;
}

// The left edge matches AlignLine: -w / 2 when centred, -w when right-aligned. The height is the
// pen's y, the sum of the finished lines' heights, so it is complete only after Layout.
Rectf TextGenerator::GetTextRect() const
{
    const float w = m_MaxLineWidth;
    if (m_Alignment == 1)
        return Rectf(-Round(w / 2.0f), 0.0f, w, m_PenY);
    if (m_Alignment == 2)
        return Rectf(-Round(w), 0.0f, w, m_PenY);
    return Rectf(0.0f, 0.0f, w, m_PenY);
}
