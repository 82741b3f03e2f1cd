#pragma once
// The toolkit's text widget: a text drawn with a toolkit font or an engine font through the
// shared text layout. Setting changes mark the text for processing; processing wraps it
// into the box under the overflow method (shrinking the font, clamping, or growing the
// box), and the fill prints the processed text placed by the pivot, with a shadow or an
// outline. Engine fonts get one texture-rebuild callback each, however many labels use them.
#include <cstdint>
#include <string>

#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
struct UIFont;

struct UILabel : UIWidget
{
    enum Overflow : int32_t
    {
        ShrinkContent = 0,
        ClampContent = 1,
        GrowBoth = 2,
        GrowHeight = 3,
    };
    enum Effect : int32_t
    {
        NoEffect = 0,
        Shadow = 1,
        Outline = 2,
    };

    // Serialised settings.
    int32_t crispnessMode;
    MovraEngine::Font* ownEngineFont;
    UIFont* bitmapFont;
    tressel::String* text;
    MovraEngine::Color textColor;
    int32_t fontSize;
    int32_t fontStyle;
    int32_t alignment;
    bool markupEnabled;
    int32_t maxLineCount;
    int32_t effectStyle;
    MovraEngine::Color effectColor;
    int32_t symbolStyle;
    MovraEngine::Vector2 effectDistance;
    int32_t overflowMethod;
    MovraEngine::Material* materialOverride;
    bool applyGradient;
    MovraEngine::Color gradientTop;
    MovraEngine::Color gradientBottom;
    int32_t spacingX;
    int32_t spacingY;
    bool oldShrinkToFit;
    int32_t oldMaxLineWidth;
    int32_t oldMaxLineHeight;
    float oldLineWidth;
    bool oldMultiLine;
    // Run time.
    MovraEngine::Font* activeEngineFont;
    float pixelDensity;
    bool mustProcess;
    tressel::String* processedText;
    bool premultipliedShader;
    MovraEngine::Vector2 calculatedSize;
    float printScale;
    int32_t printedFontSize;
    int32_t lastWidth;
    int32_t lastHeight;

    static GrowList<UILabel*>* allLabels;
    // Engine fonts in use by enabled labels and how many labels use each.
    static GrowList<MovraEngine::Font*>* engineFontUsers;
    static GrowList<int32_t>* engineFontCounts;
    static GrowList<MovraEngine::Vector3>* tempVerts;
    static GrowList<int32_t>* tempIndices;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;

    void Ctor();

    tressel::String* get_text() { return text; }
    void set_text(tressel::String* value);
    MovraEngine::Color get_textColor() { return textColor; }
    void set_textColor(MovraEngine::Color value);
    UIFont* get_bitmapFont() { return bitmapFont; }
    void set_bitmapFont(UIFont* value);
    MovraEngine::Font* get_engineFont();
    void set_engineFont(MovraEngine::Font* value);
    tressel::Object* get_anyFont();
    void SetAnyFont(tressel::Object* value);
    int32_t get_fontSize() { return fontSize; }
    void set_fontSize(int32_t value);
    int32_t get_defaultFontSize();
    int32_t get_fontStyle() { return fontStyle; }
    void set_fontStyle(int32_t value);
    int32_t get_alignment() { return alignment; }
    void set_alignment(int32_t value);
    bool get_markupEnabled() { return markupEnabled; }
    void set_markupEnabled(bool value);
    int32_t get_symbolStyle() { return symbolStyle; }
    void set_symbolStyle(int32_t value);
    int32_t get_overflowMethod() { return overflowMethod; }
    void set_overflowMethod(int32_t value);
    int32_t get_maxLineCount() { return maxLineCount; }
    void set_maxLineCount(int32_t value);
    bool get_isMultiLine() { return maxLineCount != 1; }
    void set_isMultiLine(bool value);
    int32_t get_effectStyle() { return effectStyle; }
    void set_effectStyle(int32_t value);
    MovraEngine::Color get_effectColor() { return effectColor; }
    void set_effectColor(MovraEngine::Color value);
    MovraEngine::Vector2 get_effectDistance() { return effectDistance; }
    void set_effectDistance(MovraEngine::Vector2 value);
    bool get_applyGradient() { return applyGradient; }
    void set_applyGradient(bool value);
    MovraEngine::Color get_gradientTop() { return gradientTop; }
    void set_gradientTop(MovraEngine::Color value);
    MovraEngine::Color get_gradientBottom() { return gradientBottom; }
    void set_gradientBottom(MovraEngine::Color value);
    int32_t get_spacingX() { return spacingX; }
    void set_spacingX(int32_t value);
    int32_t get_spacingY() { return spacingY; }
    void set_spacingY(int32_t value);
    bool get_keepsTextCrisp();
    tressel::String* get_processedText();
    MovraEngine::Vector2 get_printedSize();
    void SetMustProcess(bool value);

    // Older names kept for older callers.
    // Obsolete: "Use UILabel.bitmapFont instead"
    UIFont* get_legacyFont() { return bitmapFont; }
    void set_legacyFont(UIFont* value) { set_bitmapFont(value); }
    // Obsolete: "Use 'width' instead"
    int32_t get_legacyLineWidth() { return width; }
    void set_legacyLineWidth(int32_t value) { set_width(value); }
    // Obsolete: "Use 'height' instead"
    int32_t get_legacyLineHeight() { return height; }
    void set_legacyLineHeight(int32_t value) { set_height(value); }
    // Obsolete: "Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead"
    bool get_legacyShrinkToFit() { return overflowMethod == ShrinkContent; }
    void set_legacyShrinkToFit(bool value);
    // A label stored in the old scale-based form becomes a sized one.
    void UpgradeLegacyLabel();

    void ProcessText() { ProcessText(false, true); }
    void ProcessText(bool legacyMode, bool full);
    void ApplyTextSettings();
    void SizeToText();
    void TrackEngineFont(MovraEngine::Font* font);
    static void OnEngineFontTextureRebuilt();

    // Drawing and queries.
    MovraEngine::Vector2 OffsetToPivot(GrowList<MovraEngine::Vector3>* verts, int32_t start);
    void AppendEffectCopy(GrowList<MovraEngine::Vector3>* verts, GrowList<MovraEngine::Vector2>* uvs,
                          GrowList<MovraEngine::Color32>* cols, int32_t start, int32_t end, float x, float y);
    void FillCaretAndSelection(int32_t start, int32_t end, UIGeometry* caret, UIGeometry* selection,
                               MovraEngine::Color caretColor, MovraEngine::Color selectionColor);
    int32_t GetCharacterAtPosition(MovraEngine::Vector3 worldPos);
    int32_t GetCharacterAtLocalPosition(MovraEngine::Vector2 localPos);
    // Obsolete names of the character queries.
    int32_t GetCharacterIndex(MovraEngine::Vector3 worldPos) { return GetCharacterAtPosition(worldPos); }
    int32_t GetCharacterIndex(MovraEngine::Vector2 localPos) { return GetCharacterAtLocalPosition(localPos); }
    int32_t MoveCharacterIndex(int32_t current, int32_t key);
    tressel::String* WordAtCharacter(int32_t index);
    tressel::String* LinkAtCharacter(int32_t index);
    bool WrapToFit(tressel::String* input, std::u16string& wrapped, int32_t height = 1000000);
    int32_t FitOffset(tressel::String* input);
    // Change callbacks: the reporting progress bar's value or percentage, the reporting popup
    // list's selection; nothing without a current bar or list.
    void ShowProgressValue();
    void ShowProgressPercent();
    void ShowPopupSelection();

    static MovraEngine::Material* LabelMaterial(UIWidget* self);
    static void LabelSetMaterial(UIWidget* self, MovraEngine::Material* value);
    static void LabelMarkAsChanged(UIWidget* self);
    static void LabelMakePixelPerfect(UIWidget* self);
    static MovraEngine::Vector4 LabelDrawingDimensions(UIWidget* self);
    static void LabelFill(UIWidget* self, GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                          GrowList<MovraEngine::Color32>* c);
    static tressel::ArrayOf<MovraEngine::Vector3>* LabelLocalCorners(UIAnchoredRect* self);
    static tressel::ArrayOf<MovraEngine::Vector3>* LabelWorldCorners(UIAnchoredRect* self);
    static tressel::ArrayOf<MovraEngine::Vector3>* LabelGetSides(UIAnchoredRect* self,
                                                                MovraEngine::Transform* relativeTo);
    static void LabelOnInit(UIAnchoredRect* self);
    static void LabelOnAnchor(UIAnchoredRect* self);
    static void LabelOnStart(UIAnchoredRect* self);
    static void LabelOnDisable(UIAnchoredRect* self);
    // A growing label counts as anchored along the sides it grows.
    static bool LabelAnchoredHorizontally(UIAnchoredRect* self);
    static bool LabelAnchoredVertically(UIAnchoredRect* self);

private:
    bool HasFont();
    void ReprocessIfHasFont();
    void MarkForProcessing();
    bool PremultipliedFont();
    float TextPixelDensity();
};

// Key codes of the caret moves.
inline constexpr int32_t kKeyUpArrow = 273;
inline constexpr int32_t kKeyDownArrow = 274;
inline constexpr int32_t kKeyHome = 278;
inline constexpr int32_t kKeyEnd = 279;

// How ShowProgressValue writes a value, and what follows ShowProgressPercent's whole number.
inline constexpr const char* kProgressValueFormat = "%.2f";
inline constexpr const char* kProgressPercentSuffix = "%";

namespace detail
{
void LinkUILabel();
}
} // namespace XUI
