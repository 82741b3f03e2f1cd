// The label's settings, text processing under the overflow methods, the settings handed to
// the text layout, engine-font tracking and sizing to the text.
#include "game/ui-widgets/text/UILabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Registered from the widget classes' link step rather than at static set-up: classes are
// described in registration order, and the widget base (described first, as the parent)
// needs the geometry list classes the draw calls register.
void RegisterLabelClass()
{
    // Function-local static: the class is registered on the first call and later calls do nothing,
    // so the moment of that first call fixes the label's place in the registration order.
    static tressel::ClassDef<UILabel, UIWidget> labelClass(
    kToolkitImage, kToolkitNamespace, "UILabel",
    [](tressel::ClassBuilder<UILabel>& c)
    {
        // Adds the SerializeField attribute to a private field. The fields from activeEngineFont
        // on are registered without it, because they hold run-time state that layout and font
        // tracking work out again.
        auto serialised = [&c](const char* name, auto member)
        { c.Field(name, member, tressel::kFieldPrivate).template Attribute<MovraEngine::SerializeField>(); };
        serialised("crispnessMode", &UILabel::crispnessMode);
        serialised("ownEngineFont", &UILabel::ownEngineFont);
        serialised("bitmapFont", &UILabel::bitmapFont);
        serialised("text", &UILabel::text);
        serialised("textColor", &UILabel::textColor);
        serialised("fontSize", &UILabel::fontSize);
        serialised("fontStyle", &UILabel::fontStyle);
        serialised("alignment", &UILabel::alignment);
        serialised("markupEnabled", &UILabel::markupEnabled);
        serialised("maxLineCount", &UILabel::maxLineCount);
        serialised("effectStyle", &UILabel::effectStyle);
        serialised("effectColor", &UILabel::effectColor);
        serialised("symbolStyle", &UILabel::symbolStyle);
        serialised("effectDistance", &UILabel::effectDistance);
        serialised("overflowMethod", &UILabel::overflowMethod);
        serialised("materialOverride", &UILabel::materialOverride);
        serialised("applyGradient", &UILabel::applyGradient);
        serialised("gradientTop", &UILabel::gradientTop);
        serialised("gradientBottom", &UILabel::gradientBottom);
        serialised("spacingX", &UILabel::spacingX);
        serialised("spacingY", &UILabel::spacingY);
        serialised("oldShrinkToFit", &UILabel::oldShrinkToFit);
        serialised("oldMaxLineWidth", &UILabel::oldMaxLineWidth);
        serialised("oldMaxLineHeight", &UILabel::oldMaxLineHeight);
        serialised("oldLineWidth", &UILabel::oldLineWidth);
        serialised("oldMultiLine", &UILabel::oldMultiLine);
        c.Field("activeEngineFont", &UILabel::activeEngineFont, tressel::kFieldPrivate);
        c.Field("pixelDensity", &UILabel::pixelDensity, tressel::kFieldPrivate);
        c.Field("mustProcess", &UILabel::mustProcess, tressel::kFieldPrivate);
        c.Field("processedTextValue", &UILabel::processedText, tressel::kFieldPrivate);
        c.Field("premultipliedShader", &UILabel::premultipliedShader, tressel::kFieldPrivate);
        c.Field("calculatedSize", &UILabel::calculatedSize, tressel::kFieldPrivate);
        c.Field("printScale", &UILabel::printScale, tressel::kFieldPrivate);
        c.Field("printedFontSize", &UILabel::printedFontSize, tressel::kFieldPrivate);
        c.Field("lastWidth", &UILabel::lastWidth, tressel::kFieldPrivate);
        c.Field("lastHeight", &UILabel::lastHeight, tressel::kFieldPrivate);
        c.Constructor<&UILabel::Ctor>();
        c.Method<&UILabel::get_text>("get_text");
        c.Method<&UILabel::set_text>("set_text");
        c.Method<&UILabel::get_textColor>("get_textColor");
        c.Method<&UILabel::set_textColor>("set_textColor");
        c.Method<&UILabel::get_bitmapFont>("get_bitmapFont");
        c.Method<&UILabel::set_bitmapFont>("set_bitmapFont");
        c.Method<&UILabel::get_engineFont>("get_engineFont");
        c.Method<&UILabel::set_engineFont>("set_engineFont");
        c.Method<&UILabel::get_anyFont>("get_anyFont");
        c.Method<&UILabel::SetAnyFont>("set_anyFont");
        c.Method<&UILabel::get_fontSize>("get_fontSize");
        c.Method<&UILabel::set_fontSize>("set_fontSize");
        c.Method<&UILabel::get_defaultFontSize>("get_defaultFontSize");
        c.Method<&UILabel::get_fontStyle>("get_fontStyle");
        c.Method<&UILabel::set_fontStyle>("set_fontStyle");
        c.Method<&UILabel::get_alignment>("get_alignment");
        c.Method<&UILabel::set_alignment>("set_alignment");
        c.Method<&UILabel::get_markupEnabled>("get_markupEnabled");
        c.Method<&UILabel::set_markupEnabled>("set_markupEnabled");
        c.Method<&UILabel::get_symbolStyle>("get_symbolStyle");
        c.Method<&UILabel::set_symbolStyle>("set_symbolStyle");
        c.Method<&UILabel::get_overflowMethod>("get_overflowMethod");
        c.Method<&UILabel::set_overflowMethod>("set_overflowMethod");
        c.Method<&UILabel::get_maxLineCount>("get_maxLineCount");
        c.Method<&UILabel::set_maxLineCount>("set_maxLineCount");
        c.Method<&UILabel::get_isMultiLine>("get_isMultiLine");
        c.Method<&UILabel::set_isMultiLine>("set_isMultiLine");
        c.Method<&UILabel::get_effectStyle>("get_effectStyle");
        c.Method<&UILabel::set_effectStyle>("set_effectStyle");
        c.Method<&UILabel::get_effectColor>("get_effectColor");
        c.Method<&UILabel::set_effectColor>("set_effectColor");
        c.Method<&UILabel::get_effectDistance>("get_effectDistance");
        c.Method<&UILabel::set_effectDistance>("set_effectDistance");
        c.Method<&UILabel::get_applyGradient>("get_applyGradient");
        c.Method<&UILabel::set_applyGradient>("set_applyGradient");
        c.Method<&UILabel::get_spacingX>("get_spacingX");
        c.Method<&UILabel::set_spacingX>("set_spacingX");
        c.Method<&UILabel::get_spacingY>("get_spacingY");
        c.Method<&UILabel::set_spacingY>("set_spacingY");
        c.Method<&UILabel::get_keepsTextCrisp>("get_keepsTextCrisp");
        c.Method<&UILabel::get_processedText>("get_processedText");
        c.Method<&UILabel::get_printedSize>("get_printedSize");
        // The cast picks the overload without parameters; the two-flag ProcessText, which does the
        // work, is not registered.
        c.Method<static_cast<void (UILabel::*)()>(&UILabel::ProcessText)>("ProcessText");
        c.Method<&UILabel::SizeToText>("SizeToText");
        c.Method<&UILabel::get_legacyFont>("get_legacyFont");
        c.Method<&UILabel::set_legacyFont>("set_legacyFont");
        c.Method<&UILabel::get_legacyLineWidth>("get_legacyLineWidth");
        c.Method<&UILabel::set_legacyLineWidth>("set_legacyLineWidth");
        c.Method<&UILabel::get_legacyLineHeight>("get_legacyLineHeight");
        c.Method<&UILabel::set_legacyLineHeight>("set_legacyLineHeight");
        c.Method<&UILabel::get_legacyShrinkToFit>("get_legacyShrinkToFit");
        c.Method<&UILabel::set_legacyShrinkToFit>("set_legacyShrinkToFit");
        MovraEngine::DeclareObsolete(c.GetClass(), "legacyFont", "Use UILabel.bitmapFont instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "legacyLineWidth", "Use 'width' instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "legacyLineHeight", "Use 'height' instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "legacyShrinkToFit",
                                     "Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead");
        // RebuildCallback finds this method by name and by its zero parameters, so the string here
        // and the one there must change together.
        c.Method<&UILabel::OnEngineFontTextureRebuilt>("OnEngineFontTextureRebuilt", MovraEngine::kPrivateMethod);
        c.Method<&UILabel::GetCharacterAtPosition>("GetCharacterAtPosition");
        // A second C++ method goes under the same registered name, so callers see two overloads of
        // GetCharacterAtPosition.
        c.Method<&UILabel::GetCharacterAtLocalPosition>("GetCharacterAtPosition");
        c.Method<static_cast<int32_t (UILabel::*)(MovraEngine::Vector3)>(&UILabel::GetCharacterIndex)>(
            "GetCharacterIndex");
        c.Method<static_cast<int32_t (UILabel::*)(MovraEngine::Vector2)>(&UILabel::GetCharacterIndex)>(
            "GetCharacterIndex");
        MovraEngine::DeclareObsolete(c.GetClass(), "GetCharacterIndex", "Use UILabel.GetCharacterAtPosition instead");
        c.Method<&UILabel::MoveCharacterIndex>("MoveCharacterIndex");
        c.Method<&UILabel::WordAtCharacter>("WordAtCharacter");
        c.Method<&UILabel::LinkAtCharacter>("LinkAtCharacter");
        c.Method<static_cast<int32_t (UILabel::*)(tressel::String*)>(&UILabel::FitOffset)>("FitOffset");
        c.Method<&UILabel::ShowProgressValue>("ShowProgressValue");
        c.Method<&UILabel::ShowProgressPercent>("ShowProgressPercent");
        c.Method<&UILabel::ShowPopupSelection>("ShowPopupSelection");
    });
}

// Unchecked downcast. It holds because the functions using it are reached through the label's own
// tables, which Ctor installs on labels.
UILabel* AsLabel(UIAnchoredRect* rect) { return static_cast<UILabel*>(rect); }
UILabel* AsLabel(UIWidget* widget) { return static_cast<UILabel*>(widget); }
bool LabelTextEmpty(tressel::String* s) { return s == nullptr || s->length == 0; }
bool SameColour(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Whole numbers with halves to the even neighbour; 0 for what an int cannot hold.
int32_t LabelRound(float value) { return RoundToInt(value); }

tressel::String* LabelString(const std::u16string& text)
{
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Finds a font by pointer and gives its index, which is valid in engineFontCounts too, or -1 when
// no label tracks the font. The lists must exist, so a label must have been constructed first.
int32_t FontUserIndex(MovraEngine::Font* font)
{
    GrowList<MovraEngine::Font*>* users = UILabel::engineFontUsers;
    for (int32_t i = 0; i < users->count; ++i)
        if (users->items->Items()[i] == font)
            return i;
    return -1;
}

// The method lookup is done once and kept, while each call makes a new delegate. The delegate has
// no target object, so one callback serves a font however many labels use it. Gives null if the
// method is not registered.
MovraEngine::Font::FontTextureRebuildCallback* RebuildCallback()
{
    static tressel::Method* const method =
        tressel::FindMethod(tressel::ClassOf<UILabel>(), "OnEngineFontTextureRebuilt", 0).method;
    if (method == nullptr)
        return nullptr;
    return static_cast<MovraEngine::Font::FontTextureRebuildCallback*>(
        tressel::CreateDelegate(tressel::ClassOf<MovraEngine::Font::FontTextureRebuildCallback>(), nullptr, method));
}
} // namespace

// These lists are shared by the labels and stay null until the first Ctor runs. engineFontUsers
// and engineFontCounts are parallel: entry i of one belongs to entry i of the other, so additions
// and removals must be made to both.
GrowList<UILabel*>* UILabel::allLabels = nullptr;
GrowList<MovraEngine::Font*>* UILabel::engineFontUsers = nullptr;
GrowList<int32_t>* UILabel::engineFontCounts = nullptr;
GrowList<Vector3>* UILabel::tempVerts = nullptr;
GrowList<int32_t>* UILabel::tempIndices = nullptr;

// Filled by position, so the order must match the member order of RectVirtuals. The label's corner
// and side functions stand in for the widget's because text layout can change the size they
// report.
const RectVirtuals UILabel::kRectVirtuals = {
    &UIAnchoredRect::AlwaysTrue,          &UIWidget::WidgetGetAlpha,   &UIWidget::WidgetSetAlpha,
    &UIWidget::WidgetCalculateFinalAlpha, &UILabel::LabelLocalCorners, &UILabel::LabelWorldCorners,
    &UIWidget::WidgetInvalidate,          &UILabel::LabelGetSides,     &UILabel::LabelOnInit,
    &UILabel::LabelOnAnchor,              &UILabel::LabelOnStart,      &UIWidget::WidgetOnUpdate,
    &UIWidget::WidgetOnEnable,            &UILabel::LabelOnDisable,    &UIWidget::WidgetSetRect,
    &UIWidget::WidgetParentHasChanged,    &UILabel::LabelAnchoredHorizontally, &UILabel::LabelAnchoredVertically,
};

// Also filled by position. LabelMarkAsChanged sits here so that marking a label as changed flags
// its text for layout as well as its geometry.
const WidgetVirtuals UILabel::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,          &UIWidget::HostedEnabledNotImplemented, &UILabel::LabelDrawingDimensions,
    &UILabel::LabelMaterial,            &UILabel::LabelSetMaterial,             &UIWidget::MaterialTexture,
    &UIWidget::SetTextureNotImplemented, &UIWidget::MaterialShader,             &UIWidget::SetShaderNotImplemented,
    &UILabel::LabelMarkAsChanged,       &UILabel::LabelMakePixelPerfect,        &UIWidget::MinimumTwo,
    &UIWidget::MinimumTwo,              &UIWidget::NoBorder,                    &UIWidget::IgnoreBorder,
    &UILabel::LabelFill,
};

// The tables are assigned after WidgetCtor so that the label's versions are the ones left in
// place. The defaults give white 16-unit text with markup on and a black effect colour.
void UILabel::Ctor()
{
    WidgetCtor();
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
    crispnessMode = 1;
    text = tressel::NewString("");
    textColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    fontSize = 16;
    markupEnabled = true;
    effectColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    symbolStyle = 1;
    effectDistance = Vector2(1.0f, 1.0f);
    gradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
    gradientBottom = Color(0.7f, 0.7f, 0.7f, 1.0f);
    oldMultiLine = true;
    pixelDensity = 1.0f;
    // Starts flagged, so the first read of the processed text, printed size or corners runs a
    // layout, provided there is a font by then.
    mustProcess = true;
    processedText = tressel::NewString("");
    printScale = 1.0f;
    // One null test covers all five lists, since they are created together here. A new shared list
    // belongs in this block.
    if (allLabels == nullptr)
    {
        allLabels = GrowList<UILabel*>::New();
        engineFontUsers = GrowList<MovraEngine::Font*>::New();
        engineFontCounts = GrowList<int32_t>::New();
        tempVerts = GrowList<Vector3>::New();
        tempIndices = GrowList<int32_t>::New();
    }
}

bool UILabel::HasFont() { return RectAlive(bitmapFont) || RectAlive(ownEngineFont); }

// Raising the flag also asks for a redraw; lowering it leaves a pending redraw alone.
void UILabel::SetMustProcess(bool value)
{
    mustProcess = value;
    if (value)
        changed = true;
}

// Sets the two flags and nothing more. Unlike MarkAsChanged it does not run the widget's own
// change step, so the layout waits until something reads the text or its size, or calls
// ProcessText.
void UILabel::MarkForProcessing()
{
    changed = true;
    mustProcess = true;
}

// Lays the text out at once so that sizes are current when a setter returns. Without a font
// nothing runs and mustProcess stays set, which leaves the layout to a later read.
void UILabel::ReprocessIfHasFont()
{
    if (HasFont())
        ProcessText(false, true);
}

void UILabel::set_text(tressel::String* value)
{
    if (GrowListItemEquals(text, value))
        return;
    // Null and empty are both stored as an empty string, and replacing one empty value by another
    // causes no new layout.
    if (LabelTextEmpty(value))
    {
        if (!LabelTextEmpty(text))
        {
            text = tressel::NewString("");
            MarkAsChanged();
            ReprocessIfHasFont();
        }
    }
    else
    {
        text = value;
        MarkAsChanged();
        ReprocessIfHasFont();
    }
    // Comes after the layout because the growing overflow methods may just have changed width and
    // height, which the collider has to match.
    if (autoResizeCollider)
        ResizeCollider();
}

void UILabel::set_textColor(Color value)
{
    if (SameColour(textColor, value))
        return;
    // Compared before the assignment, while the old alpha is still there. A colour change goes
    // through Invalidate and does not flag the text, as wrapping does not depend on colour.
    const bool alphaChanged = textColor.a != value.a;
    textColor = value;
    Invalidate(alphaChanged);
}

// The two font fields exclude each other: setting one clears the other. The label leaves its panel
// before the swap, while its material is still the one it was drawn with.
void UILabel::set_bitmapFont(UIFont* value)
{
    if (bitmapFont == value)
        return;
    DetachFromPanel();
    ownEngineFont = nullptr;
    bitmapFont = value;
    MarkAsChanged();
}

// The label's own engine font comes first, then the one a bitmap font wraps. Much of the label
// tests this result rather than ownEngineFont, so a wrapped engine font behaves like a directly
// assigned one.
MovraEngine::Font* UILabel::get_engineFont()
{
    if (RectAlive(ownEngineFont))
        return ownEngineFont;
    if (RectAlive(bitmapFont))
        return bitmapFont->get_engineFontSource();
    return nullptr;
}

void UILabel::set_engineFont(MovraEngine::Font* value)
{
    if (ownEngineFont == value)
        return;
    // Gives up the old font's count before the new font is taken on below. Tracking works from
    // activeEngineFont, so it also releases a font that came through the bitmap font.
    TrackEngineFont(nullptr);
    DetachFromPanel();
    ownEngineFont = value;
    bitmapFont = nullptr;
    MarkForProcessing();
    TrackEngineFont(value);
    ReprocessIfHasFont();
    // Calls the widget's version directly: MarkAsChanged would set mustProcess again and have the
    // layout just made repeated.
    if (RectAlive(activeEngineFont))
        UIWidget::BaseMarkAsChanged(this);
}

// Prefers the bitmap font, the opposite order to get_engineFont, so a bitmap font that wraps an
// engine font is returned as itself and not as what it wraps.
tressel::Object* UILabel::get_anyFont()
{
    if (RectAlive(bitmapFont))
        return bitmapFont;
    return ownEngineFont;
}

// Sorts the value by its run-time class. Null, or an object of neither font class, ends up as a
// null engine font.
void UILabel::SetAnyFont(tressel::Object* value)
{
    if (value != nullptr && tressel::IsInstanceOf(value, tressel::ClassOf<UIFont>()))
    {
        set_bitmapFont(static_cast<UIFont*>(value));
        return;
    }
    const bool isFont = value != nullptr && tressel::IsInstanceOf(value, tressel::ClassOf<MovraEngine::Font>());
    set_engineFont(isFont ? static_cast<MovraEngine::Font*>(value) : nullptr);
}

void UILabel::set_fontSize(int32_t value)
{
    // Clamped before the comparison, so asking for 300 on a label already at 256 counts as no
    // change.
    value = std::clamp(value, 0, 256);
    if (fontSize == value)
        return;
    fontSize = value;
    MarkForProcessing();
    ReprocessIfHasFont();
}

// The size at which glyphs are laid out before scaling. An engine font uses the label's own
// fontSize. A bitmap font uses its built size, and fontSize then acts as a scale: size 16 on a
// font built at 32 prints at 32 with scale 0.5.
int32_t UILabel::get_defaultFontSize()
{
    if (RectAlive(get_engineFont()))
        return fontSize;
    if (!RectAlive(bitmapFont))
        return 16;
    return bitmapFont->get_defaultSize();
}

void UILabel::set_fontStyle(int32_t value)
{
    if (fontStyle == value)
        return;
    fontStyle = value;
    MarkForProcessing();
    ReprocessIfHasFont();
}

void UILabel::set_alignment(int32_t value)
{
    if (alignment == value)
        return;
    alignment = value;
    MarkForProcessing();
    ReprocessIfHasFont();
}

// Only flags the text, as do the symbol, overflow and effect setters. Several changes in a row
// then cost one layout, made at the next read.
void UILabel::set_markupEnabled(bool value)
{
    if (markupEnabled == value)
        return;
    markupEnabled = value;
    MarkForProcessing();
}

void UILabel::set_symbolStyle(int32_t value)
{
    if (symbolStyle == value)
        return;
    symbolStyle = value;
    MarkForProcessing();
}

void UILabel::set_overflowMethod(int32_t value)
{
    if (overflowMethod == value)
        return;
    overflowMethod = value;
    MarkForProcessing();
}

void UILabel::set_maxLineCount(int32_t value)
{
    if (maxLineCount == value)
        return;
    // Negative limits become 0, the value set_isMultiLine uses for multi-line text.
    maxLineCount = std::max(value, 0);
    MarkForProcessing();
    // Under ShrinkContent a new limit changes how much room the text needs, so the label is
    // measured again and may be enlarged to hold it at full size.
    if (overflowMethod == ShrinkContent)
        MakePixelPerfect();
}

void UILabel::set_isMultiLine(bool value)
{
    if (get_isMultiLine() == value)
        return;
    // Overwrites whatever limit was set: on gives 0, off gives 1.
    maxLineCount = value ? 0 : 1;
    MarkForProcessing();
}

void UILabel::set_effectStyle(int32_t value)
{
    if (effectStyle == value)
        return;
    effectStyle = value;
    MarkForProcessing();
}

void UILabel::set_effectColor(Color value)
{
    if (SameColour(effectColor, value))
        return;
    effectColor = value;
    // The colour is stored in any case, but without an effect it is not visible, so the label is
    // left unmarked.
    if (effectStyle != NoEffect)
        MarkForProcessing();
}

void UILabel::set_effectDistance(Vector2 value)
{
    if (effectDistance.x == value.x && effectDistance.y == value.y)
        return;
    effectDistance = value;
    MarkForProcessing();
}

void UILabel::set_applyGradient(bool value)
{
    if (applyGradient == value)
        return;
    applyGradient = value;
    MarkAsChanged();
}

void UILabel::set_gradientTop(Color value)
{
    if (SameColour(gradientTop, value))
        return;
    gradientTop = value;
    // With the gradient off the colour is kept for later and nothing is redrawn; set_applyGradient
    // marks the label when it is turned on.
    if (applyGradient)
        MarkAsChanged();
}

void UILabel::set_gradientBottom(Color value)
{
    if (SameColour(gradientBottom, value))
        return;
    gradientBottom = value;
    if (applyGradient)
        MarkAsChanged();
}

void UILabel::set_spacingX(int32_t value)
{
    if (spacingX == value)
        return;
    spacingX = value;
    // Spacing affects wrapping. MarkAsChanged is enough here because the label's version of it
    // also flags the text for layout.
    MarkAsChanged();
}

void UILabel::set_spacingY(int32_t value)
{
    if (spacingY == value)
        return;
    spacingY = value;
    MarkAsChanged();
}

// Needs both mode 2 and an engine font, since a bitmap font has fixed glyphs. When true, shrinking
// picks a smaller glyph size; otherwise it scales the glyphs down.
bool UILabel::get_keepsTextCrisp() { return RectAlive(get_engineFont()) && crispnessMode == 2; }

tressel::String* UILabel::get_processedText()
{
    // Compares the size with the one seen at the last read, which catches writes made straight to
    // width and height. Growing methods change these during layout, so the read after such a
    // change lays out once more and then settles.
    if (width != lastWidth || height != lastHeight)
    {
        lastWidth = width;
        lastHeight = height;
        mustProcess = true;
    }
    if (mustProcess)
        ProcessText(false, true);
    return processedText;
}

Vector2 UILabel::get_printedSize()
{
    // calculatedSize is a product of ProcessText, so a pending layout has to run before it is
    // read.
    if (mustProcess)
        ProcessText(false, true);
    return calculatedSize;
}

// Crisp text follows the root's pixel size adjustment so that glyphs are made at screen
// resolution. With no live root the last known density is kept, and text that is not crisp uses 1.
float UILabel::TextPixelDensity()
{
    if (RectAlive(get_engineFont()) && get_keepsTextCrisp())
    {
        UIRoot* r = get_root();
        if (RectAlive(r))
            return r->get_pixelSizeAdjustment();
        return pixelDensity;
    }
    return 1.0f;
}

// Wraps the text and finds its size, trying smaller sizes under ShrinkContent. With full set it
// loads the shared XUIText settings first and drops the fonts at the end; without it, the caller
// has already loaded them. legacyMode reads the old limits and takes the font size from the
// transform's scale.
void UILabel::ProcessText(bool legacyMode, bool full)
{
    // Returns before mustProcess is cleared, so a label without a font stays flagged and is laid
    // out once it has one.
    if (!HasFont())
        return;
    changed = true;
    mustProcess = false;
    // In legacy mode an old limit of 0 means no limit, expressed as 1000000.
    int32_t regionWidth = legacyMode ? (oldMaxLineWidth != 0 ? oldMaxLineWidth : 1000000) : width;
    int32_t regionHeight = legacyMode ? (oldMaxLineHeight != 0 ? oldMaxLineHeight : 1000000) : height;
    XUIText::rectWidth = regionWidth;
    XUIText::rectHeight = regionHeight;
    // The absolute value handles mirrored transforms: a legacy scale of -24 gives size 24, and the
    // loop below needs a positive start.
    printedFontSize = std::abs(legacyMode ? LabelRound(get_transformCached()->get_localScale().x) : get_defaultFontSize());
    printScale = 1.0f;
    // A region without width can hold nothing, while a height of 0 is let through. This exit comes
    // before the fonts are loaded, so there are none to clear.
    if (regionWidth < 1 || regionHeight < 0)
    {
        processedText = tressel::NewString("");
        return;
    }
    const bool dynamic = RectAlive(get_engineFont());
    // Stored before ApplyTextSettings compares it with a fresh value. As the two then match, the
    // settings step does not start a nested layout.
    pixelDensity = TextPixelDensity();
    if (full)
        ApplyTextSettings();
    // Must follow ApplyTextSettings, which sets the region back to width and height. The growing
    // direction is made practically unlimited so that the text decides that side.
    if (overflowMethod == GrowBoth)
    {
        XUIText::rectWidth = 1000000;
        XUIText::rectHeight = 1000000;
    }
    else if (overflowMethod == GrowHeight)
        XUIText::rectHeight = 1000000;

    // Size 0 prints nothing. The scale is put back to 1 because a legacy label may have arrived
    // here with a scale of 0.
    if (printedFontSize == 0)
    {
        get_transformCached()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        processedText = tressel::NewString("");
        printScale = 1.0f;
    }
    else
    {
        const int32_t fontDefault = RectAlive(bitmapFont) ? bitmapFont->get_defaultSize() : 0;
        // Turns the wanted size into a scale of the built glyphs: 24 on a font built at 32 gives
        // 0.75. A built size of 0 gives 1, which avoids a division by zero.
        const float fontRatio = fontDefault > 0 ? static_cast<float>(fontSize) / static_cast<float>(fontDefault) : 1.0f;
        const int32_t requested = printedFontSize;
        std::u16string wrapped;
        // Steps down by 2, so 16 tries 16, 14 and so on to 2, and 5 tries 5, 3, 1. Only
        // ShrinkContent goes round again; the other methods leave after the first pass.
        for (int32_t size = requested; size > 0; size -= 2)
        {
            if (get_keepsTextCrisp())
            {
                printedFontSize = size;
                XUIText::fontSize = size;
            }
            else
            {
                // From 16 to 14 the print scale is 0.875. An engine font uses that as it is, since
                // its glyphs are already made at fontSize; a bitmap font with ratio 0.5 ends at
                // 0.4375.
                printScale = static_cast<float>(size) / static_cast<float>(requested);
                XUIText::fontScale = dynamic ? printScale : printScale * fontRatio;
            }
            // Has to run after each change of size or scale and before the wrap, so that the lines
            // are broken with the new measurements.
            XUIText::ApplySettings(false);
            const bool fits = XUIText::WrapLines(XUIText::View(text), wrapped, true);
            processedText = LabelString(wrapped);
            if (overflowMethod == ShrinkContent && !fits)
            {
                // Once no smaller size is left, the text is kept as wrapped even though it does
                // not fit.
                if (size - 2 > 0)
                    continue;
                // A size left from an earlier layout would misplace this text (the pivot offset reads it).
                calculatedSize = XUIText::MeasureText(wrapped);
                break;
            }
            if (overflowMethod == GrowBoth)
            {
                calculatedSize = XUIText::MeasureText(wrapped);
                // The fields are written directly, so the layout does not mark the label again
                // through its setters. Odd sizes go up by one, 101 to 102, which keeps half the
                // size a whole number for centred pivots.
                width = std::max(get_minWidth(), LabelRound(calculatedSize.x));
                height = std::max(get_minHeight(), LabelRound(calculatedSize.y));
                if ((width & 1) != 0)
                    ++width;
                if ((height & 1) != 0)
                    ++height;
            }
            else if (overflowMethod == GrowHeight)
            {
                // Only the height follows the text here; the width was the wrapping limit and
                // stays.
                calculatedSize = XUIText::MeasureText(wrapped);
                height = std::max(get_minHeight(), LabelRound(calculatedSize.y));
                if ((height & 1) != 0)
                    ++height;
            }
            else
                calculatedSize = XUIText::MeasureText(wrapped);
            if (legacyMode)
            {
                // A legacy label carried its font size in the scale. The measured size now goes
                // into width and height, and the scale returns to 1 so the text is not enlarged
                // twice.
                set_width(LabelRound(calculatedSize.x));
                set_height(LabelRound(calculatedSize.y));
                get_transformCached()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
            }
            break;
        }
    }
    // A nested run leaves the fonts loaded, because the ApplyTextSettings call that started it
    // still needs them.
    if (full)
        XUIText::ClearFonts();
}

// Copies this label's settings into the static XUIText fields. These are shared by all labels, so
// they hold another label's values until this has run; call it before measuring or printing.
void UILabel::ApplyTextSettings()
{
    XUIText::fontSize = printedFontSize;
    XUIText::fontStyle = fontStyle;
    XUIText::rectWidth = width;
    XUIText::rectHeight = height;
    // A packed bitmap font prints without a gradient even when applyGradient is set.
    XUIText::gradient = applyGradient && (!RectAlive(bitmapFont) || !bitmapFont->get_isPackedFont());
    XUIText::gradientBottom = gradientBottom;
    XUIText::gradientTop = gradientTop;
    XUIText::parseMarkup = markupEnabled;
    XUIText::premultiply = premultipliedShader;
    XUIText::symbolMode = symbolStyle;
    XUIText::maxLines = maxLineCount;
    XUIText::spacingX = static_cast<float>(spacingX);
    XUIText::spacingY = static_cast<float>(spacingY);
    if (RectAlive(get_engineFont()) || !RectAlive(bitmapFont))
        XUIText::fontScale = printScale;
    else
    {
        const int32_t fontDefault = bitmapFont->get_defaultSize();
        // The same ratio as in ProcessText, applied to the scale the last layout settled on, so
        // printing matches what was measured.
        XUIText::fontScale = fontDefault > 0 ? printScale * (static_cast<float>(fontSize) / fontDefault) : printScale;
    }
    if (RectAlive(bitmapFont))
    {
        // Follows the replacement chain to the font that holds the glyphs. Exactly one of the two
        // XUIText fonts is set and the other cleared, so none is left over from another label.
        UIFont* last = bitmapFont->Last();
        if (last->get_usesEngineFont())
        {
            XUIText::engineFont = last->get_engineFontSource();
            XUIText::bitmapFont = nullptr;
        }
        else
        {
            XUIText::bitmapFont = last;
            XUIText::engineFont = nullptr;
        }
    }
    else
    {
        XUIText::engineFont = get_engineFont();
        XUIText::bitmapFont = nullptr;
    }
    const float density = TextPixelDensity();
    XUIText::pixelDensity = density;
    // The density has changed since the last layout, so the text is wrapped again with the
    // settings loaded so far. Passing false for full prevents endless recursion, and the region is
    // set again because a growing method may have left 1000000 in it or changed the label's size.
    if (pixelDensity != density)
    {
        ProcessText(false, false);
        XUIText::rectWidth = width;
        XUIText::rectHeight = height;
    }
    if (alignment != XUIText::Automatic)
        XUIText::alignment = alignment;
    else
    {
        // Automatic alignment follows the pivot's column: left pivots align left, right pivots
        // align right, and the middle column is centred.
        switch (pivot)
        {
        case Pivot::TopLeft:
        case Pivot::Left:
        case Pivot::BottomLeft:
            XUIText::alignment = XUIText::Left;
            break;
        case Pivot::TopRight:
        case Pivot::Right:
        case Pivot::BottomRight:
            XUIText::alignment = XUIText::Right;
            break;
        default:
            XUIText::alignment = XUIText::Center;
            break;
        }
    }
    // Comes last, after the font, density, region and alignment are all in place.
    XUIText::ApplySettings(true);
}

// Counts how many labels use each engine font, so that the font has one rebuild callback while the
// count is above 0. With two labels on a font, releasing one takes the count from 2 to 1 and keeps
// the callback; releasing the second removes it. Null just releases the current font.
void UILabel::TrackEngineFont(MovraEngine::Font* font)
{
    if (font == activeEngineFont)
        return;
    if (activeEngineFont != nullptr)
    {
        const int32_t at = FontUserIndex(activeEngineFont);
        if (at >= 0)
        {
            const int32_t count = std::max(0, engineFontCounts->items->Items()[at] - 1);
            if (count == 0)
            {
                activeEngineFont->set_textureRebuildCallback(nullptr);
                // Removed at the same index from both lists, or the counts after it would belong
                // to the wrong fonts.
                engineFontUsers->RemoveAt(at);
                engineFontCounts->RemoveAt(at);
            }
            else
                engineFontCounts->items->Items()[at] = count;
        }
        else
            activeEngineFont->set_textureRebuildCallback(nullptr);
    }
    activeEngineFont = font;
    if (font == nullptr)
        return;
    int32_t at = FontUserIndex(font);
    if (at < 0)
    {
        font->set_textureRebuildCallback(RebuildCallback());
        engineFontUsers->Add(font);
        // Starts at 0 because the shared increment below counts this label, giving 1 for a new
        // font.
        engineFontCounts->Add(0);
        at = engineFontUsers->count - 1;
    }
    engineFontCounts->items->Items()[at] += 1;
}

// Runs without a label instance, so it must not touch instance members. It does not know which
// font was rebuilt and therefore goes through every listed label that has an engine font.
void UILabel::OnEngineFontTextureRebuilt()
{
    if (allLabels == nullptr)
        return;
    for (int32_t i = 0; i < allLabels->count; ++i)
    {
        UILabel* label = allLabels->items->Items()[i];
        if (!RectAlive(label))
            continue;
        MovraEngine::Font* font = label->get_engineFont();
        if (!RectAlive(font))
            continue;
        // A rebuilt texture may have moved or dropped glyphs. The characters are requested again
        // at the size last laid out, then the label is marked so its geometry picks up the new
        // glyph positions.
        font->RequestCharactersInTexture(label->text, label->printedFontSize,
                                         static_cast<MovraEngine::FontStyle>(label->fontStyle));
        label->MarkAsChanged();
    }
}

// Lays the text out in a region too large to force wrapping, then takes the measured size, rounded
// up to even: 57.3 by 20 becomes 58 by 20.
void UILabel::SizeToText()
{
    if (!HasFont())
        return;
    width = 100000;
    height = 100000;
    ProcessText(false, true);
    width = LabelRound(calculatedSize.x);
    height = LabelRound(calculatedSize.y);
    if ((width & 1) != 0)
        ++width;
    if ((height & 1) != 0)
        ++height;
    // The last layout was made for the oversized region, so the text is flagged to be laid out
    // again for the final one.
    MarkAsChanged();
}

void UILabel::set_legacyShrinkToFit(bool value)
{
    // Only true acts; false leaves the overflow method as it is.
    if (value && overflowMethod != ShrinkContent)
    {
        overflowMethod = ShrinkContent;
        MarkForProcessing();
    }
}

// Turns the old scale-based settings into a size and an overflow method. The legacy layout runs
// first, while the old limits and the scale are still there to read.
void UILabel::UpgradeLegacyLabel()
{
    ProcessText(true, true);
    auto setOverflow = [this](int32_t value)
    {
        if (overflowMethod == value)
            return;
        overflowMethod = value;
        MarkForProcessing();
    };
    if (oldShrinkToFit)
    {
        setOverflow(ShrinkContent);
        // Cleared before the line width is examined, so a shrinking label with a width limit ends
        // as ShrinkContent. Without the shrink flag, a width of 300 and a line limit of 2 gives
        // GrowHeight.
        maxLineCount = 0;
    }
    if (oldMaxLineWidth != 0)
    {
        width = oldMaxLineWidth;
        setOverflow(maxLineCount < 1 ? ShrinkContent : GrowHeight);
    }
    else
        setOverflow(GrowBoth);
    if (oldMaxLineHeight != 0)
    {
        height = oldMaxLineHeight;
        if (RectAlive(bitmapFont))
            height = std::max(height, bitmapFont->get_defaultSize());
    }
    // Clearing the old fields marks them as used, so later legacy layouts see no limits from them.
    oldMaxLineWidth = 0;
    oldMaxLineHeight = 0;
    oldShrinkToFit = false;
    // Waits until width and height are final, since the collider is fitted to them.
    UIWidgetTools::UpdateWidgetCollider(get_gameObject(), true);
}

// --- Overrides of the widget's operations ---

MovraEngine::Material* UILabel::LabelMaterial(UIWidget* self)
{
    // An explicit override wins, then the bitmap font's material, then the engine font's. Null if
    // the label has none of these.
    UILabel* l = AsLabel(self);
    if (RectAlive(l->materialOverride))
        return l->materialOverride;
    if (RectAlive(l->bitmapFont))
        return l->bitmapFont->get_material();
    if (RectAlive(l->ownEngineFont))
        return l->ownEngineFont->get_material();
    return nullptr;
}

void UILabel::LabelSetMaterial(UIWidget* self, MovraEngine::Material* value)
{
    UILabel* l = AsLabel(self);
    if (l->materialOverride == value)
        return;
    // Marked on both sides of the assignment: first while LabelMaterial still gives the old
    // material, then once the new one is in effect.
    self->MarkAsChanged();
    l->materialOverride = value;
    self->MarkAsChanged();
}

void UILabel::LabelMarkAsChanged(UIWidget* self)
{
    AsLabel(self)->MarkForProcessing();
    UIWidget::BaseMarkAsChanged(self);
}

// Puts the label on whole coordinates at scale 1 and makes it large enough for its text at full
// size. Apart from GrowBoth, which takes the text's size, the label can grow here but not get
// smaller.
void UILabel::LabelMakePixelPerfect(UIWidget* self)
{
    UILabel* l = AsLabel(self);
    if (!l->HasFont())
    {
        UIWidget::BaseMakePixelPerfect(self);
        return;
    }
    MovraEngine::Transform* t = l->get_transformCached();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3(static_cast<float>(LabelRound(p.x)), static_cast<float>(LabelRound(p.y)),
                                 static_cast<float>(LabelRound(p.z))));
    t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    if (l->overflowMethod == GrowBoth)
    {
        l->SizeToText();
        return;
    }
    const int32_t oldWidth = l->width, oldHeight = l->height, oldOverflow = l->overflowMethod;
    // GrowHeight keeps its width so the text wraps as it will when shown; the other methods are
    // measured without wrapping.
    if (oldOverflow != GrowHeight)
        l->width = 100000;
    l->height = 100000;
    // ShrinkContent is borrowed for the measurement because it does not write width or height, and
    // in so large a region the text normally fits at the first size. The field is set directly and
    // put back, so no setter reacts.
    l->overflowMethod = ShrinkContent;
    l->ProcessText(false, true);
    l->overflowMethod = oldOverflow;
    // A label 120 wide with text of 180 becomes 180, and with text of 90 stays 120. The floor of 2
    // covers empty text.
    l->width = std::max(oldWidth, std::max(LabelRound(l->calculatedSize.x), 2));
    l->height = std::max(oldHeight, std::max(LabelRound(l->calculatedSize.y), 2));
    l->MarkAsChanged();
}

// A growing method may change width and height during layout, so a pending layout runs before the
// size is used. The corner and side functions below do the same for the same reason.
MovraEngine::Vector4 UILabel::LabelDrawingDimensions(UIWidget* self)
{
    if (AsLabel(self)->mustProcess)
        AsLabel(self)->ProcessText(false, true);
    return UIWidget::BaseDrawingDimensions(self);
}

tressel::ArrayOf<Vector3>* UILabel::LabelLocalCorners(UIAnchoredRect* self)
{
    if (AsLabel(self)->mustProcess)
        AsLabel(self)->ProcessText(false, true);
    return UIWidget::WidgetLocalCorners(self);
}

tressel::ArrayOf<Vector3>* UILabel::LabelWorldCorners(UIAnchoredRect* self)
{
    if (AsLabel(self)->mustProcess)
        AsLabel(self)->ProcessText(false, true);
    return UIWidget::WidgetWorldCorners(self);
}

tressel::ArrayOf<Vector3>* UILabel::LabelGetSides(UIAnchoredRect* self, MovraEngine::Transform* relativeTo)
{
    if (AsLabel(self)->mustProcess)
        AsLabel(self)->ProcessText(false, true);
    return UIWidget::WidgetGetSides(self, relativeTo);
}

void UILabel::LabelOnInit(UIAnchoredRect* self)
{
    UILabel* l = AsLabel(self);
    // The widget's start step upgrades the old scale-based form; a label upgrades its own
    // way first (which leaves a unit scale, so the widget's upgrade does not run again).
    MovraEngine::Transform* t = l->get_transformCached();
    // Both signs of the old form are needed: a size of 100 by 100 and a scale longer than 8. A
    // scale of (24, 24, 1) has length about 34 and is upgraded; a unit scale has about 1.7 and is
    // not.
    if (l->width == 100 && l->height == 100 && Vector3::Magnitude(t->get_localScale()) > 8.0f)
        l->UpgradeLegacyLabel();
    UIWidget::WidgetOnInit(self);
    // The test keeps a label that is initialised again from being listed twice, which would make
    // the rebuild handler treat it twice.
    if (!allLabels->Contains(l))
        allLabels->Add(l);
    // Uses get_engineFont so that a font wrapped by the bitmap font is tracked too. LabelOnDisable
    // gives the count back.
    l->TrackEngineFont(l->get_engineFont());
}

void UILabel::LabelOnDisable(UIAnchoredRect* self)
{
    UILabel* l = AsLabel(self);
    // Undoes what LabelOnInit set up. A label left in the shared list would still be handled at
    // font rebuilds, and a count not returned would keep the font's callback installed.
    l->TrackEngineFont(nullptr);
    allLabels->Remove(l);
    UIWidget::WidgetOnDisable(self);
}

void UILabel::LabelOnStart(UIAnchoredRect* self)
{
    UIWidget::WidgetOnStart(self);
    UILabel* l = AsLabel(self);
    // Moves two older fields to their present ones. Each is reset once used, so a later start does
    // not overwrite newer settings.
    if (l->oldLineWidth > 0.0f)
    {
        l->oldMaxLineWidth = LabelRound(l->oldLineWidth);
        l->oldLineWidth = 0.0f;
    }
    if (!l->oldMultiLine)
    {
        l->maxLineCount = 1;
        l->oldMultiLine = true;
    }
    MovraEngine::Material* material = l->get_material();
    MovraEngine::Shader* shader = RectAlive(material) ? material->get_shader() : nullptr;
    // Decided from the marker in the shader's name and kept, so layouts need not search the
    // string. Without a live material or shader it is false.
    l->premultipliedShader =
        RectAlive(shader) && tressel::StringToUtf8(shader->get_name()).find(kPremultipliedMarker) != std::string::npos;
    // Runs after the shader check because ApplyTextSettings copies premultipliedShader into the
    // shared settings.
    l->ReprocessIfHasFont();
}

void UILabel::LabelOnAnchor(UIAnchoredRect* self)
{
    UILabel* l = AsLabel(self);
    auto hasTarget = [](SideAnchor* a) { return a != nullptr && RectAlive(a->target); };
    // Anchors on two opposite sides fix the size between them, and text that also set that size
    // would work against them, so the label shrinks its text instead. GrowBoth needs all four
    // targets: with left and right alone it stays as it is.
    if (l->overflowMethod == GrowHeight && hasTarget(l->topAnchor) && hasTarget(l->bottomAnchor))
        l->overflowMethod = ShrinkContent;
    else if (l->overflowMethod == GrowBoth && hasTarget(l->leftAnchor) && hasTarget(l->rightAnchor) &&
             hasTarget(l->topAnchor) && hasTarget(l->bottomAnchor))
        l->overflowMethod = ShrinkContent;
    UIWidget::WidgetOnAnchor(self);
}

void detail::LinkUILabel() { RegisterLabelClass(); }

// A GrowBoth label counts as anchored across because its text decides the width, just as anchors
// would.
bool UILabel::LabelAnchoredHorizontally(UIAnchoredRect* self)
{
    return BaseIsAnchoredHorizontally(self) || AsLabel(self)->overflowMethod == GrowBoth;
}

// Both growing methods set the height from the text, so either counts as anchored here.
bool UILabel::LabelAnchoredVertically(UIAnchoredRect* self)
{
    const int32_t overflow = AsLabel(self)->overflowMethod;
    return BaseIsAnchoredVertically(self) || overflow == GrowBoth || overflow == GrowHeight;
}

// Reads the bar from the static current, so it is meant to be called while a bar is current;
// otherwise the text stays as it was.
void UILabel::ShowProgressValue()
{
    UIProgressBar* bar = UIProgressBar::current;
    if (!RectAlive(bar))
        return;
    char value[64];
    std::snprintf(value, sizeof(value), kProgressValueFormat, static_cast<double>(bar->get_value()));
    set_text(tressel::NewString(value));
}

void UILabel::ShowProgressPercent()
{
    UIProgressBar* bar = UIProgressBar::current;
    if (!RectAlive(bar))
        return;
    // Rounded to a whole percent, halves to the even neighbour: 0.456 gives 46 and 0.125 gives 12.
    const std::string percent = std::to_string(LabelRound(bar->get_value() * 100.0f)) + kProgressPercentSuffix;
    set_text(tressel::NewString(percent.c_str()));
}

void UILabel::ShowPopupSelection()
{
    UIPopupList* popup = UIPopupList::current;
    if (!RectAlive(popup))
        return;
    tressel::String* value = popup->get_value();
    // For a localised list the value is a key to look up. A null value skips the lookup and goes
    // to set_text, which treats it as empty.
    set_text(popup->isLocalized && value != nullptr ? Localization::Get(value) : value);
}
} // namespace XUI
