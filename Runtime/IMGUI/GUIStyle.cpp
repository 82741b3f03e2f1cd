/*
 * Measures and draws GUI styles: a background chosen by interaction state, then text and an image
 * placed inside the padding. Draw derives hover, active and focus from the GUI state and passes
 * them to DrawInternal, which picks the style state, measures the content, lets
 * CalcGUIContentRects place it and draws under a clip rectangle. The Calc methods give sizes for
 * layout without drawing. Texture and text work goes through the callbacks in the shared renderer
 * table, which must be installed for anything to appear. Fonts are kept as instance IDs and looked
 * up again at each use.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "base/Logging.h"

namespace
{
// Any callback may be null, so each use tests its own first; a missing one yields zero sizes or
// draws nothing.
GUIStyleRenderer g_StyleRenderer;
constexpr int kFontClassId = 128;
const char kBuiltinFontName[] = "BuiltinFont.ttf";
int32_t g_DefaultGUIFont = 0;
int32_t g_BuiltinGUIFont = 0;

Object* FindExistingFont(int32_t font)
{
    return font != 0 ? ObjectIfDerived(FindObjectByInstanceId(font), kFontClassId) : nullptr;
}

bool FontExists(int32_t font)
{
    return FindExistingFont(font) != nullptr;
}

bool StateCounts(const GUIStyleState& s)
{
    // A style state takes part only through an existing background texture; a text colour alone
    // does not make it count. Without the textureExists callback no state counts and ChooseState
    // falls back to m_Normal.
    return s.background != 0 && g_StyleRenderer.textureExists != nullptr && g_StyleRenderer.textureExists(s.background);
}

ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

bool PointInRect(const Rectf& r, float x, float y)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on a shared edge hits one neighbour only. With x 10 and width 5, 10 is inside and 15 is
    // outside.
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// Scales an image to fit, never up (cap 1) and never below 0.
void FitImage(float scale, float& iw, float& ih)
{
    scale = std::min(std::max(scale, 0.0f), 1.0f);
    // Rounds to whole pixels: 25 by 10 at scale 0.5 becomes 13 by 5.
    iw = std::floor(scale * iw + 0.5f);
    ih = std::floor(scale * ih + 0.5f);
}

Rectf IntersectRects(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a size of exactly 0, never a negative one; DrawInternal
    // compares with 0 to skip drawing.
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
} // namespace

void SetGUIStyleRenderer(const GUIStyleRenderer& renderer)
{
    g_StyleRenderer = renderer;
}

const GUIStyleRenderer& GetGUIStyleRenderer()
{
    return g_StyleRenderer;
}

namespace
{
int32_t FindBuiltinGUIFont(Object*& found)
{
    // The ID from the last lookup is reused while its font still exists; otherwise the font is
    // fetched from the resource table again.
    found = FindExistingFont(g_BuiltinGUIFont);
    if (found != nullptr)
        return g_BuiltinGUIFont;
    Object* font = ObjectIfDerived(GetBuiltinResourceTable().GetResource(kFontClassId, kBuiltinFontName), kFontClassId);
    if (font == nullptr)
    {
        LogString("Couldn't load default font or font material!");
        g_BuiltinGUIFont = 0;
        return 0;
    }
    found = font;
    g_BuiltinGUIFont = font->GetInstanceID();
    return g_BuiltinGUIFont;
}

// GetFont, with the font object it found (null with none).
int32_t FindStyleFont(const GUIStyle& style, Object*& found)
{
    // The style's own font comes first, then the default, then the built-in one. An ID whose
    // object is gone falls through like an ID of 0.
    found = FindExistingFont(style.m_Font);
    if (found != nullptr)
        return style.m_Font;
    found = FindExistingFont(g_DefaultGUIFont);
    if (found != nullptr)
        return g_DefaultGUIFont;
    return FindBuiltinGUIFont(found);
}
} // namespace

int32_t GetBuiltinGUIFont()
{
    Object* found = nullptr;
    return FindBuiltinGUIFont(found);
}

int32_t GUIStyle::GetFont() const
{
    Object* found = nullptr;
    return FindStyleFont(*this, found);
}

void GUIStyle::SetDefaultFont(int32_t font)
{
    // Passing 0 selects the built-in font instead of leaving no default.
    g_DefaultGUIFont = font != 0 ? font : GetBuiltinResourceTable().GetInstanceID(kFontClassId, kBuiltinFontName);
}

int32_t GUIStyle::GetDefaultFont()
{
    return g_DefaultGUIFont;
}

bool MakeGUITextRequest(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
    GUITextRequest& request)
{
    // Stays 0 for a style without word wrap.
    float wrapWidth = 0.0f;
    if (style.m_WordWrap)
    {
        // There is no text to wrap beside an image-only style. The request is left unfilled, so
        // callers must not use it after false.
        if (style.m_ImagePosition == kImageOnly)
            return false;
        wrapWidth = rect.width;
        float iw = 0.0f;
        float ih = 0.0f;
        if (style.m_ImagePosition == kImageLeft && content.image != 0 && g_StyleRenderer.getTextureSize != nullptr &&
            g_StyleRenderer.getTextureSize(content.image, iw, ih) && iw > 0.0f && ih > 0.0f)
        {
            // The image takes its fitted width from the line, by the same cap at 1 and rounding as
            // FitImage. In a 200 by 20 rectangle a 64 by 32 image fits at 0.625, is 40 wide and
            // leaves 160 for the text.
            const float scale = std::min(std::max(std::min(rect.width / iw, rect.height / ih), 0.0f), 1.0f);
            wrapWidth -= std::floor(iw * scale + 0.5f);
        }
    }
    // The request keeps a pointer, so the content must outlive it.
    request.content = &content;
    request.font = FindStyleFont(style, request.fontObject);
    request.alignment = style.m_Alignment;
    request.richText = style.m_RichText;
    request.color = color;
    request.fontSize = style.m_FontSize;
    request.fontStyle = style.m_FontStyle;
    request.wrapWidth = wrapWidth;
    return true;
}

namespace
{
Rectf StyleLessPadding(const Rectf& r, const RectOffset& p)
{
    return Rectf(r.x + static_cast<float>(p.left), r.y + static_cast<float>(p.top),
        r.width - static_cast<float>(p.left + p.right), r.height - static_cast<float>(p.top + p.bottom));
}

bool LayoutStyleText(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
    Vector2f& size)
{
    GUITextRequest request;
    if (g_StyleRenderer.layoutText == nullptr ||
        !MakeGUITextRequest(style, StyleLessPadding(rect, style.m_Padding), content, color, request))
        return false;
    return g_StyleRenderer.layoutText(request, size);
}

bool ContentImageSize(const GUIContent& content, float& iw, float& ih)
{
    iw = ih = 0.0f;
    if (content.image == 0 || g_StyleRenderer.getTextureSize == nullptr ||
        !g_StyleRenderer.getTextureSize(content.image, iw, ih))
    {
        // Cleared again because the callback may have written to the sizes before it failed.
        iw = ih = 0.0f;
        return false;
    }
    return true;
}
} // namespace

GUIColorBytes GUIStyle::GetMeasuringColor(const GUIState& state) const
{
    // The same tint product and halved alpha as DrawInternal gives the text, but with the normal
    // state's text colour whatever the interaction.
    ColorRGBAf color = MultiplyColors(MultiplyColors(state.color, state.contentColor), m_Normal.textColor);
    if (state.enabled == 0)
        color.a *= 0.5f;
    return ToGUIColorBytes(color);
}

Vector2f GUIStyle::CalcSize(GUIState& state, const GUIContent& content) const
{
    // With both sizes fixed the content cannot change the result, so no text is laid out.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        if (!LayoutStyleText(*this, Rectf(), content, GetMeasuringColor(state), text))
            text = Vector2f(0.0f, 0.0f);
    }
    float iw = 0.0f;
    float ih = 0.0f;
    if (m_ImagePosition != kTextOnly)
        ContentImageSize(content, iw, ih);
    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
    case kImageLeft: size = Vector2f(text.x + iw, std::max(text.y, ih)); break;
    case kImageAbove: size = Vector2f(std::max(text.x, iw), text.y + ih); break;
    case kImageOnly: size = Vector2f(iw, ih); break;
    case kTextOnly: size = text; break;
    default: break;
    }
    // Empty content still takes one line of height, so an empty text field does not collapse to
    // its padding.
    if (m_ImagePosition != kImageOnly && content.text.empty() && content.image == 0)
        size.y = GetLineHeight();
    size.x += static_cast<float>(m_Padding.left + m_Padding.right);
    size.y += static_cast<float>(m_Padding.top + m_Padding.bottom);
    // Fixed sizes replace the sum after the padding was added, so they are outer sizes that
    // include it.
    if (m_FixedWidth != 0.0f)
        size.x = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        size.y = m_FixedHeight;
    return size;
}

float GUIStyle::CalcHeight(GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float iw = 0.0f;
    float ih = 0.0f;
    // The image counts at its full height here; it is not fitted to the width.
    ContentImageSize(content, iw, ih);
    Vector2f text(0.0f, 0.0f);
    // The height of 1000 is ample, so that the width is normally what limits an image fitted
    // beside wrapped text.
    if (!LayoutStyleText(*this, Rectf(0.0f, 0.0f, width, 1000.0f), content, GetMeasuringColor(state), text))
        text = Vector2f(0.0f, 0.0f);
    float height = 0.0f;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(ih, text.y); break;
    case kImageAbove: height = ih + text.y; break;
    case kImageOnly: height = ih; break;
    case kTextOnly: height = text.y; break;
    default: break;
    }
    return height + static_cast<float>(m_Padding.top + m_Padding.bottom);
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    GUITextRequest request;
    request.content = &content;
    request.font = GetFont();
    request.alignment = m_Alignment;
    request.richText = m_RichText;
    // Size and style count only with a font of the style's own.
    const bool ownFont = FontExists(m_Font);
    request.fontSize = ownFont ? m_FontSize : 0;
    request.fontStyle = ownFont ? m_FontStyle : 0;
    Vector2f text(0.0f, 0.0f);
    if (g_StyleRenderer.layoutText == nullptr || !g_StyleRenderer.layoutText(request, text))
        text = Vector2f(0.0f, 0.0f);
    maxWidth = text.x;
    // Wrapped text may shrink to 32 but is not widened to it: text 180 wide gives 32 to 180, text
    // 20 wide gives 20 for both.
    minWidth = m_WordWrap ? std::min(text.x, 32.0f) : text.x;
    float iw = 0.0f;
    float ih = 0.0f;
    if (ContentImageSize(content, iw, ih))
    {
        switch (m_ImagePosition)
        {
        // The text width is dropped altogether, since this style shows no text.
        case kImageOnly: minWidth = maxWidth = iw; break;
        case kImageAbove:
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
            break;
        case kImageLeft:
            minWidth += iw;
            maxWidth += iw;
            break;
        default: break;
        }
    }
    // Padding widens both limits. Wrapped text 180 wide with a 16 wide image at its left and
    // padding of 4 on each side gives 56 and 204.
    minWidth += static_cast<float>(m_Padding.left + m_Padding.right);
    maxWidth += static_cast<float>(m_Padding.left + m_Padding.right);
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const
{
    GUITextRequest request;
    Vector2f position(0.0f, 0.0f);
    const GUIColorBytes white = {255, 255, 255, 255};
    const Rectf inner = StyleLessPadding(rect, m_Padding);
    if (g_StyleRenderer.cursorPosition == nullptr || !MakeGUITextRequest(*this, inner, content, white, request) ||
        !g_StyleRenderer.cursorPosition(request, inner, index, position))
        return Vector2f(0.0f, 0.0f);
    // The content offset is added because DrawInternal shifts the text by it too. The failure path
    // above returns the plain origin without it.
    return Vector2f(position.x + m_ContentOffset.x, position.y + m_ContentOffset.y);
}

float GUIStyle::GetLineHeight() const
{
    return g_StyleRenderer.lineSpacing != nullptr ? g_StyleRenderer.lineSpacing(GetFont(), m_FontSize) : 0.0f;
}

const GUIContent& NullGUIContent()
{
    // Static, so the returned reference stays valid after the call.
    static const GUIContent s_Empty;
    WarningString("GUIContent is null. Use GUIContent.none.");
    return s_Empty;
}

Vector2f GUIAlignmentFactors(int alignment)
{
    // An alignment outside the grid counts as top left.
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0f, 0.0f);
    // The nine alignments form a grid of three columns by three rows. Alignment 5 is column 2, row
    // 1, giving 1 across and 0.5 down: right edge, vertically centred.
    return Vector2f(static_cast<float>(alignment % 3) * 0.5f, static_cast<float>(alignment / 3) * 0.5f);
}

GUIColorBytes ToGUIColorBytes(const ColorRGBAf& color)
{
    const auto byte = [](float v) {
        // Clamping comes first so that the cast stays within a byte; the added half rounds, so 0.5
        // becomes 128.
        return static_cast<uint8_t>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
    };
    return GUIColorBytes{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

const GUIStyleState& GUIStyle::ChooseState(bool enabled, bool hover, bool active, bool on, bool focused) const
{
    const GUIStyleState& normal = on ? m_OnNormal : m_Normal;
    // A disabled control ignores hover, focus and press; only on or off still matters.
    if (!enabled)
        return on && StateCounts(m_OnNormal) ? m_OnNormal : m_Normal;
    const GUIStyleState& hoverState = on ? m_OnHover : m_Hover;
    const GUIStyleState& focusedState = on ? m_OnFocused : m_Focused;
    const GUIStyleState& activeState = on ? m_OnActive : m_Active;
    const GUIStyleState* chosen = hover && StateCounts(hoverState) ? &hoverState : nullptr;
    // Focus outranks hover. A focused control whose focused state has no background takes the
    // hover look even when the pointer is elsewhere.
    if (focused)
    {
        if (StateCounts(focusedState))
            chosen = &focusedState;
        else if (StateCounts(hoverState))
            chosen = &hoverState;
    }
    // The pressed look wins over the others, but only while the pointer is over the control.
    if (active && hover && StateCounts(activeState))
        chosen = &activeState;
    if (chosen != nullptr && StateCounts(*chosen))
        return *chosen;
    if (on && StateCounts(normal))
        return normal;
    // Returned without asking whether it counts, so there is always a text colour to draw with.
    return m_Normal;
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on) const
{
    const InputEvent& event = *state.currentEvent;
    const int hot = state.shared != nullptr ? state.shared->hotControl : 0;
    const bool inside = PointInRect(rect, event.mousePosition[0], event.mousePosition[1]);
    const bool pointerInClip = state.clipState.IsPointerInside();
    // While another control is hot this one does not light up under the pointer.
    const bool hover = inside && pointerInClip && (hot == controlID || hot == 0);
    // Set even when another control is hot or the GUI is disabled, as the pointer is over
    // something drawn either way.
    if (inside && pointerInClip)
        state.mouseUsed = 1;
    // The clip is not tested here, but ChooseState also demands hover for the pressed look, and
    // hover includes that test.
    const bool active = hot == controlID && state.enabled != 0 && inside;
    const bool focused = controlID == state.keyboardControl && state.enabled != 0 && state.keyboardFocusShown != 0;
    DrawInternal(state, rect, content, hover, active, on, focused);
}

void GUIStyle::DrawInternal(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active,
    bool on, bool focused) const
{
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    // The edges are rounded, not the size, so that neighbours meet without a gap. With x 10.4 and
    // width 20.3 the edges are 10 and 31, and a neighbour starting at 30.7 also begins at 31.
    const float x0 = std::floor(rect.x + 0.5f);
    const float y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + width + 0.5f);
    const float y1 = std::floor(rect.y + height + 0.5f);
    const Rectf d(x0, y0, x1 - x0, y1 - y0);

    // Only vertical culling: the clip texture hides what lies left or right.
    const Rectf& area = state.clipState.GetVisibleArea();
    if (y1 < area.y || y0 > area.y + area.height)
        return;

    const bool hoverAllowed = state.shared == nullptr || state.shared->hoverAllowed != 0;
    // A blocked hover also blocks the pressed look, since ChooseState needs both.
    const GUIStyleState& s = ChooseState(state.enabled != 0, hover && hoverAllowed, active, on, focused);
    const float disabledAlpha = state.enabled != 0 ? 1.0f : 0.5f;

    SetGUIClipRect(area);
    if (StateCounts(s) && g_StyleRenderer.drawTexture != nullptr)
    {
        ColorRGBAf color = MultiplyColors(state.color, state.backgroundColor);
        color.a *= disabledAlpha;
        // The overflow enlarges the background only; text and image are still placed from the
        // rectangle without it.
        const Rectf grown(d.x - static_cast<float>(m_Overflow.left), d.y - static_cast<float>(m_Overflow.top),
            d.width + static_cast<float>(m_Overflow.left + m_Overflow.right),
            d.height + static_cast<float>(m_Overflow.top + m_Overflow.bottom));
        g_StyleRenderer.drawTexture(grown, s.background, m_Border, ToGUIColorBytes(color));
    }

    ColorRGBAf imageColor = MultiplyColors(state.color, state.contentColor);
    // Taken from the image colour before its alpha is halved; the other order would halve the
    // text's alpha twice when disabled.
    ColorRGBAf textColor = MultiplyColors(s.textColor, imageColor);
    imageColor.a *= disabledAlpha;
    textColor.a *= disabledAlpha;
    const GUIColorBytes textBytes = ToGUIColorBytes(textColor);

    Vector2f textSize(0.0f, 0.0f);
    if (m_ImagePosition != kImageOnly && !content.text.empty() && g_StyleRenderer.measureText != nullptr)
    {
        if (!g_StyleRenderer.measureText(*this, d, content, textBytes, textSize))
            textSize = Vector2f(0.0f, 0.0f);
    }
    float iw = 0.0f;
    float ih = 0.0f;
    if (content.image != 0 && m_ImagePosition != kTextOnly && g_StyleRenderer.getTextureSize != nullptr)
    {
        if (!g_StyleRenderer.getTextureSize(content.image, iw, ih))
            iw = ih = 0.0f;
    }
    const Rectf k(d.x + static_cast<float>(m_Padding.left), d.y + static_cast<float>(m_Padding.top),
        d.width - static_cast<float>(m_Padding.left + m_Padding.right),
        d.height - static_cast<float>(m_Padding.top + m_Padding.bottom));
    Rectf imageRect;
    Rectf textRect;
    const Vector2f total = CalcGUIContentRects(k, iw, ih, textSize.x, textSize.y, m_ImagePosition, m_Alignment,
        m_ContentOffset, imageRect, textRect);

    bool clipped = false;
    // Clipping is set up only for content larger than the box; smaller content is drawn under the
    // visible area alone, even if the offset moves it out of the box.
    if (m_TextClipping != 0 && (total.x > k.width || total.y > k.height))
    {
        const Rectf moved(k.x + m_ContentOffset.x, k.y + m_ContentOffset.y, k.width, k.height);
        const Rectf clip = IntersectRects(moved, area);
        // Nothing of the content would show. The clip rectangle is still the visible area at this
        // point, so nothing needs restoring.
        if (clip.width == 0.0f || clip.height == 0.0f)
            return;
        SetGUIClipRect(clip);
        clipped = true;
    }
    // Otherwise the visible area set above still holds: nothing since has changed the clip.
    if (textRect.width != 0.0f && g_StyleRenderer.drawText != nullptr)
        g_StyleRenderer.drawText(*this, d, textRect, content, textBytes);
    // Drawn after the text, so it lies on top where the two overlap.
    if (imageRect.width != 0.0f && g_StyleRenderer.drawTexture != nullptr)
        g_StyleRenderer.drawTexture(imageRect, content.image, RectOffset(), ToGUIColorBytes(imageColor));
    if (clipped)
        SetGUIClipRect(area);
}

Vector2f CalcGUIContentRects(const Rectf& k, float iw, float ih, float tw, float th, int imagePosition, int alignment,
    const Vector2f& contentOffset, Rectf& imageRect, Rectf& textRect)
{
    // Empty rectangles tell the caller that there is nothing to draw for that part.
    imageRect = Rectf();
    textRect = Rectf();
    Vector2f total(0.0f, 0.0f);
    switch (imagePosition)
    {
    case kImageLeft:
        // The text keeps its size and the image takes what is left. With a box 40 wide and text 50
        // wide the fit is negative, FitImage makes it 0 and the image disappears. The test also
        // avoids dividing by a zero width.
        if (iw > 0.0f)
            FitImage(std::min((k.width - tw) / iw, k.height / ih), iw, ih);
        total = Vector2f(iw + tw, std::max(ih, th));
        break;
    case kImageAbove:
        if (iw > 0.0f)
            FitImage(std::min(k.width / iw, (k.height - th) / ih), iw, ih);
        total = Vector2f(std::max(iw, tw), ih + th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
        {
            // Capped at 1 only: a negative fit stays as the layout gives it.
            const float scale = std::min(std::min(k.width / iw, k.height / ih), 1.0f);
            iw = std::floor(scale * iw + 0.5f);
            ih = std::floor(scale * ih + 0.5f);
        }
        total = Vector2f(iw, ih);
        break;
    case kTextOnly:
        total = Vector2f(tw, th);
        break;
    default:
        return total;
    }
    // Example: a 100 by 20 box at the origin, a 32 by 32 image left of 50 by 16 text, alignment 4,
    // no offset. The image fits at 0.625 as 20 by 20, the total is 70 by 20 and the origin is 15,
    // 0. The image lands at 15, 0 and the text at 36, 2.
    const Vector2f f = GUIAlignmentFactors(alignment);
    // Content wider than the box makes the spare width negative, so centred content sticks out on
    // both sides and right-aligned content on the left.
    const float ox = std::floor(k.x + f.x * (k.width - total.x) + contentOffset.x + 0.5f);
    const float oy = std::floor(k.y + f.y * (k.height - total.y) + contentOffset.y + 0.5f);
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0.0f)
            imageRect = Rectf(ox, oy + (total.y - ih) * 0.5f, iw, ih);
        // One pixel separates text from image; the total does not include it.
        if (tw > 0.0f)
            textRect = Rectf(iw > 0.0f ? ox + iw + 1.0f : ox, oy + (total.y - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            imageRect = Rectf(std::floor(ox + (total.x - iw) * 0.5f + 0.5f), oy, iw, ih);
        if (tw > 0.0f)
            textRect = Rectf(std::floor(ox + (total.x - tw) * 0.5f + 0.5f), oy + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            imageRect = Rectf(std::floor(ox + (total.x - iw) * 0.5f + 0.5f), oy, iw, ih);
        break;
    case kTextOnly:
        if (tw > 0.0f)
            textRect = Rectf(ox, oy, tw, th);
        break;
    default:
        break;
    }
    // The caller compares this fitted size with the box to decide about clipping.
    return total;
}
