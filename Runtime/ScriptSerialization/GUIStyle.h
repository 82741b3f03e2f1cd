#pragma once
// The native GUI style and rectangle offset as far as script fields store them: the
// serialized members only, with the default the style arrays fill empty elements with.
// (The immediate-mode GUI owns the full style; these records move there with it.)
#include <cstdint>
#include <string>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Vector2.h"

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    bool operator==(const RectOffset& o) const
    {
        return m_Left == o.m_Left && m_Right == o.m_Right && m_Top == o.m_Top && m_Bottom == o.m_Bottom;
    }
};

struct GUIStyleState
{
    int32_t m_Background = 0; // instance identifier of a Texture2D
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    bool operator==(const GUIStyleState& o) const
    {
        return m_Background == o.m_Background && m_TextColor == o.m_TextColor;
    }
};

struct GUIStyle
{
    enum
    {
        kStateCount = 8
    };

    std::string m_Name;
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused.
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    int32_t m_Font = 0; // instance identifier of a Font
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = false;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset; // not stored
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = false;
    bool m_StretchHeight = false;

    static const char* const kStateNames[kStateCount];
};

// Copies every member of one native style into another.
inline void CopyGUIStyle(GUIStyle& destination, const GUIStyle& source)
{
    destination = source;
}
