#pragma once
// How an immediate-mode GUI control looks (GUIStyle: background and text colour per
// visual state, rectangle offsets, font, alignment, clipping, image placement, fixed
// sizes) and what it shows (GUIContent: text, image, tooltip). Drawing chooses the state
// from the pointer, hot control, keyboard focus and the on flag, then draws the
// background and lays out image and text inside the padding. The pixels themselves go
// through the renderer the graphics layer installs.
#include <cstdint>
#include <string>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"

struct GUIState;

struct GUIStyleState
{
    int32_t background = 0; // Texture2D instance ID, 0 none
    ColorRGBAf textColor = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool operator==(const RectOffset& o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
};

enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// Colour bytes as drawing takes them: clamped to 0..1, x 255, rounded.
struct GUIColorBytes
{
    uint8_t r, g, b, a;
};

struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    int32_t image = 0; // texture instance ID, 0 none
};

struct GUIStyle
{
    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    int32_t m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // The state drawn for these flags; only states with an existing background count.
    const GUIStyleState& ChooseState(bool enabled, bool hover, bool active, bool on, bool focused) const;
    // Draws in a repaint: state from the pointer and controls, background, content.
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on) const;
    // The font drawing and measuring use: its own when it exists, else the default GUI
    // font, else the built-in one; the instance ID, 0 when there is none.
    int32_t GetFont() const;
    // None (0) picks the built-in font (0 when it is missing).
    static void SetDefaultFont(int32_t font);
    static int32_t GetDefaultFont();

    // Measuring (automatic layout, text editing): through the same layouts drawing uses.
    Vector2f CalcSize(GUIState& state, const GUIContent& content) const;
    float CalcHeight(GUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const;
    float GetLineHeight() const;
    // The colour measuring lays text out with: that of drawing in the normal state.
    GUIColorBytes GetMeasuringColor(const GUIState& state) const;

    // Draws with the flags given (windows, labels).
    void DrawInternal(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active,
        bool on, bool focused) const;
};

// The empty content a null managed content stands for; each call logs the warning that names
// the way out.
const GUIContent& NullGUIContent();

// The built-in GUI font, found on first use and kept by instance ID; 0 (and a log line)
// when missing.
int32_t GetBuiltinGUIFont();

// Places image and text in content rectangle K; returns the total content size.
Vector2f CalcGUIContentRects(const Rectf& k, float imageWidth, float imageHeight, float textWidth, float textHeight,
    int imagePosition, int alignment, const Vector2f& contentOffset, Rectf& imageRect, Rectf& textRect);

// Horizontal and vertical factors of an alignment 0..8 (others: 0, 0).
Vector2f GUIAlignmentFactors(int alignment);

GUIColorBytes ToGUIColorBytes(const ColorRGBAf& color);

class Object;

// One text layout request of the GUI (the cache key of the text mesh cache).
struct GUITextRequest
{
    const GUIContent* content = nullptr;
    int32_t font = 0;
    // The object `font` names, when the request's maker has just found it (else null).
    Object* fontObject = nullptr;
    int alignment = 0;
    bool richText = true;
    GUIColorBytes color = {255, 255, 255, 255};
    int fontSize = 0;
    int fontStyle = 0;
    float wrapWidth = 0.0f;
};

// The request for a style's text in a rectangle (padding already taken off), as drawing
// and measuring make it; false when there is no layout (wrapped text of an image-only
// style).
bool MakeGUITextRequest(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
    GUITextRequest& request);

// The graphics layer's side of drawing and measuring styles.
struct GUIStyleRenderer
{
    // Laid-out size of a request; false without a layout.
    bool (*layoutText)(const GUITextRequest& request, Vector2f& size) = nullptr;
    // Cursor position of a character in a request's layout placed in a rectangle.
    bool (*cursorPosition)(const GUITextRequest& request, const Rectf& rect, int index, Vector2f& position) = nullptr;
    float (*lineSpacing)(int32_t font, int fontSize) = nullptr;
    bool (*textureExists)(int32_t texture) = nullptr;
    bool (*getTextureSize)(int32_t texture, float& width, float& height) = nullptr;
    // Laid-out size of the style's text in a rectangle; false without a generator.
    bool (*measureText)(const GUIStyle& style, const Rectf& rect, const GUIContent& content, GUIColorBytes color,
        Vector2f& size) = nullptr;
    void (*drawTexture)(const Rectf& rect, int32_t texture, const RectOffset& borders, GUIColorBytes color) = nullptr;
    void (*drawText)(const GUIStyle& style, const Rectf& layoutRect, const Rectf& textRect, const GUIContent& content,
        GUIColorBytes color) = nullptr;
};
void SetGUIStyleRenderer(const GUIStyleRenderer& renderer);
const GUIStyleRenderer& GetGUIStyleRenderer();
