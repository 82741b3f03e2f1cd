#pragma once
// MovraEngine.TextGenerator: the managed face of the engine's text layout. It owns a native
// result record (made by Init, freed once by the disposal or the finaliser), remembers the
// last text and settings it was populated with so that an unchanged populate skips the
// engine, and copies each result list out of the record at most once per populate.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
struct Font;

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// The 60-byte vertex the layout writes, copied byte for byte from the native record.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // The managed statics, set by the static constructor: white, the tangent (1, 0, 0, -1) and
    // the plain vertex facing the viewer in those.
    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
    static void StaticConstructor();
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};

struct TextLayoutSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool bestFit;
    int32_t bestFitMinSize;
    int32_t bestFitMaxSize;
    bool updateBounds;
    // 1 overflows, 0 keeps the text inside the extents.
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 extents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // generateOutOfBounds takes no part: it changes nothing a caller reads back.
    bool Equals(const TextLayoutSettings& other) const;
};

struct TextGenerator : tressel::Object
{
    // The native result record; zero once disposed.
    void* m_Ptr;
    tressel::String* m_LastString;
    TextLayoutSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    tressel::List<UIVertex>* m_Verts;
    tressel::List<UICharInfo>* m_Characters;
    tressel::List<UILineInfo>* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    static constexpr int32_t kDefaultCapacity = 50;

    void Construct();
    void Construct(int32_t initialCapacity);
    static TextGenerator* New(int32_t initialCapacity = kDefaultCapacity);
    void Finalize();
    void Dispose();

    void Invalidate() { m_HasGenerated = false; }
    bool Populate(tressel::String* text, TextLayoutSettings settings);
    float MeasureWidth(tressel::String* text, TextLayoutSettings settings);
    float MeasureHeight(tressel::String* text, TextLayoutSettings settings);
    Rect get_rectExtents();
    int32_t VisibleCharacterCount();

    // The result lists, filled from the record when not fetched since the last populate.
    tressel::List<UIVertex>* get_verts();
    tressel::List<UICharInfo>* get_characters();
    tressel::List<UILineInfo>* get_lines();
    // Fill a caller's list; a null list raises ArgumentException.
    void GetVertices(tressel::List<UIVertex>* vertices);
    void GetCharacters(tressel::List<UICharInfo>* characters);
    void GetLines(tressel::List<UILineInfo>* lines);
    tressel::ArrayOf<UIVertex>* GetVerticesArray();
    tressel::ArrayOf<UICharInfo>* GetCharactersArray();
    tressel::ArrayOf<UILineInfo>* GetLinesArray();

    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();

private:
    bool PopulateUncached(tressel::String* text, TextLayoutSettings settings);
    // The settings as a font that is not dynamic can honour them (warnings for the rest).
    TextLayoutSettings CheckSettingsForFont(TextLayoutSettings settings);
};

namespace detail
{
void LinkTextGenerator();
void LinkFont();
void LinkGUIElements();
} // namespace detail

// Keeps the managed text and GUI-element classes in the program; before the run time starts.
void RegisterMovraEngineText();
} // namespace MovraEngine
