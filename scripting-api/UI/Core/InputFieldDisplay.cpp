// The input field's display: the shown text with its window scrolled to the caret, the caret
// and selection meshes rebuilt with the canvas, and the caret's blink.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/InputFieldInternal.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Layout/LayoutElement.h"

namespace MovraEngine::UI
{
namespace
{
// Caret and selection quads both start from this vertex. Beyond the defaults it sets the colour,
// converted to Color32, and a uv of zero; positions are left to the callers.
UIVertex FieldVertex(Color color)
{
    UIVertex v = UIVertexDefaults::SimpleVert();
    v.color = Color::ToColor32(color);
    v.uv0 = Vector2(0.0f, 0.0f);
    return v;
}
} // namespace

// --- Display ---

TextGenerator* InputField::InputGenerator()
{
    // Created on first use and then kept. This generator lays out the full text, while
    // textDisplay's cached generator holds just the window, so indices into the two differ by
    // windowStart.
    if (inputGenerator == nullptr)
        inputGenerator = TextGenerator::New();
    return inputGenerator;
}

// Builds the full string, lays it out to find which part fits around the caret, and hands
// textDisplay that part alone. Edits and caret moves become visible through this call.
void InputField::UpdateDisplay()
{
    // suppressDisplayUpdate is set around Populate below, so a call that arrives while the layout
    // is running returns here instead of recursing.
    if (!FieldAlive(textDisplay) || !FieldAlive(textDisplay->get_font()) || suppressDisplayUpdate)
        return;
    const std::u16string current = FieldText(get_text());
    std::u16string full = current;
    const std::u16string composition = FieldText(Input::get_compositionString());
    // Text still being composed is shown but not stored in textValue. It is spliced in at the
    // anchor: with "abcd", anchor 2 and composition "xy", full becomes "abxycd".
    if (!composition.empty())
    {
        const int32_t n = static_cast<int32_t>(current.size());
        full = FieldPart(current, 0, anchorIndex) + composition + FieldPart(current, anchorIndex, n);
    }
    // One mask character per UTF-16 unit of full keeps the length the same, so caret and window
    // indices mean the same in the masked string as in the real one.
    std::u16string shown = inputType == InputKind::PasswordInput ? std::u16string(full.size(), asteriskChar) : full;
    const bool empty = full.empty();
    // A pending composition makes full non-empty, so the placeholder goes away before any
    // character is committed.
    if (FieldAlive(placeholder))
        placeholder->set_enabled(empty);
    // Outside editing, the scroll position left by the last edit is dropped and the window search
    // below starts from the whole text.
    if (!editing)
    {
        windowStart = 0;
        windowEnd = FieldLength(textValue);
    }
    if (!empty)
    {
        RectTransform* rect = textDisplay->get_rectTransform();
        const Vector2 extents = rect != nullptr ? rect->get_rect().get_size() : Vector2(0.0f, 0.0f);
        TextLayoutSettings settings = textDisplay->GenerationSettings(extents);
        // The text beyond the rect needs character and line data too, because the window search
        // adds up widths and heights on both sides of what is now visible.
        settings.generateOutOfBounds = true;
        suppressDisplayUpdate = true;
        InputGenerator()->Populate(FieldString(shown), settings);
        suppressDisplayUpdate = false;
        SetWindowToShowCaret(inputGenerator, EffectiveFocus());
        // windowEnd comes from the generator's counts and line starts, so it is capped to the
        // string's length before slicing.
        const int32_t end = std::min(windowEnd, static_cast<int32_t>(shown.size()));
        shown = FieldPart(shown, windowStart, end);
        // Puts the caret back in its lit phase, so it stays visible while the user types or moves
        // it.
        RestartBlink();
    }
    // Outside the block above on purpose: an empty string must also reach textDisplay, or the last
    // deleted character would stay on screen.
    textDisplay->set_text(FieldString(shown));
    QueueCaretRebuild();
}

// Moves windowStart and windowEnd as little as needed to bring the caret into view. The previous
// window is an input, so the text does not jump while the caret moves inside it. The generator
// must already hold the full text, as caret is an index into that and not into the window. A
// single line scrolls by characters, other modes by whole lines.
void InputField::SetWindowToShowCaret(TextGenerator* generator, int32_t caret)
{
    if (generator == nullptr)
        return;
    const Rect extents = generator->get_rectExtents();
    const int32_t count = generator->VisibleCharacterCount();
    if (lineMode == LineMode::SingleLine)
    {
        tressel::List<UICharInfo>* characters = generator->get_characters();
        const int32_t known = std::min(count, characters->size);
        float width = extents.get_width();
        // The caret is at or past the right edge, so the window ends at the caret and its start is
        // found by walking left until the width runs out. With width 50, characters 20 wide, caret
        // 6 and count 10, characters 5 and 4 leave 10, character 3 gives -10, and the window
        // becomes 4 to 6.
        if (caret >= windowEnd)
        {
            windowEnd = std::min(caret, count);
            windowStart = 0;
            for (int32_t i = std::min(windowEnd, known) - 1; i >= 0; --i)
            {
                width -= ListItems(characters)[i].charWidth;
                if (width < 0.0f)
                {
                    windowStart = i + 1;
                    break;
                }
            }
        }
        else
        {
            // A caret left of the window becomes its new start; otherwise the start stays and the
            // end alone is measured again. With width 50, characters 20 wide and a caret moved to
            // 2, characters 2 and 3 fit, character 4 does not, and the window becomes 2 to 4.
            if (caret < windowStart)
                windowStart = caret;
            windowEnd = count;
            for (int32_t i = std::max(windowStart, 0); i < known; ++i)
            {
                width -= ListItems(characters)[i].charWidth;
                if (width < 0.0f)
                {
                    windowEnd = i;
                    break;
                }
            }
        }
        return;
    }
    tressel::List<UILineInfo>* lines = generator->get_lines();
    const int32_t lineCount = lines->size;
    int32_t height = static_cast<int32_t>(extents.get_height());
    const int32_t l = LineOfCharacter(caret, generator);
    if (caret >= windowEnd)
    {
        windowEnd = LineEndIndex(generator, l);
        // LineOfCharacter gives -1 when the generator has no lines; there is then no line to
        // measure and windowStart stays.
        if (l < 0)
            return;
        for (int32_t j = l; j >= 0 && j < lineCount; --j)
        {
            height -= ListItems(lines)[j].height;
            if (height < 0)
                break;
            windowStart = LineStartIndex(generator, j);
        }
        return;
    }
    if (caret < windowStart)
        windowStart = LineStartIndex(generator, l);
    // The top line is now settled. The window starts as that one line and is grown by the loop
    // below.
    int32_t first = LineOfCharacter(windowStart, generator);
    int32_t last = first;
    windowEnd = LineEndIndex(generator, last);
    if (first >= 0 && first < lineCount)
        height -= ListItems(lines)[first].height;
    for (;;)
    {
        if (last < lineCount - 1)
        {
            const int32_t h = ListItems(lines)[last + 1].height;
            if (height < h)
                break;
            windowEnd = LineEndIndex(generator, last + 1);
            height -= h;
            ++last;
        }
        else if (first > 0)
        {
            const int32_t h = ListItems(lines)[first - 1].height;
            if (height < h)
                break;
            windowStart = LineStartIndex(generator, first - 1);
            height -= h;
            --first;
        }
        else
            break;
    }
}

// Both bounds are inclusive, since a caret may stand right after the last shown character. For a
// window of 4 to 6, index 6 counts as visible and 7 does not.
bool InputField::IsSelectionVisible()
{
    const int32_t a = EffectiveAnchor(), f = EffectiveFocus();
    return a >= windowStart && a <= windowEnd && f >= windowStart && f <= windowEnd;
}

// Adds the heights of the first count lines, stopping early if the generator has fewer. A null
// generator or a count below 1 gives 0.
float InputField::SumOfLineHeights(int32_t count, TextGenerator* generator)
{
    if (count < 1 || generator == nullptr)
        return 0.0f;
    tressel::List<UILineInfo>* lines = generator->get_lines();
    float sum = 0.0f;
    for (int32_t i = 0; i < count && i < lines->size; ++i)
        sum += static_cast<float>(ListItems(lines)[i].height);
    return sum;
}

void InputField::QueueCaretRebuild() { CanvasUpdateRegistry::QueueGraphicRebuild(this); }

void InputField::Rebuild(CanvasUpdatePhase phase)
{
    // The mesh is built in the late phase and the other phases are ignored, because FillCaretMesh
    // reads the rect and the text layout, which earlier work may still change.
    if (phase == CanvasUpdatePhase::LateBeforeRender)
        RebuildCaretMesh();
}

void InputField::RebuildCaretMesh()
{
    if (!get_shouldHideMobileInput())
        return;
    // The caret object is made on first need, and made again if its renderer has been destroyed in
    // the meantime.
    if (!FieldAlive(caretRenderer) && FieldAlive(textDisplay))
    {
        const std::string name = tressel::StringToUtf8(get_transform()->get_name()) + kCaretSuffix;
        GameObject* caret = GameObject::New(name.c_str());
        caret->set_hideFlags(4);
        caretTransform = caret->AddComponent<RectTransform>();
        // The caret is a sibling of the text, so both share one parent space. Being first among
        // the siblings puts it behind the text, so the selection does not cover the letters.
        caret->get_transform()->SetParent(textDisplay->get_transform()->get_parent());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRenderer = caret->AddComponent<CanvasRenderer>();
        // The Graphic:: qualifier makes this a non-virtual call, so the base class's default
        // material is used whatever Text does.
        if (FieldAlive(caretRenderer))
            caretRenderer->SetMaterial(textDisplay->Graphic::get_defaultMaterial(), nullptr);
        // Without this, a layout group on the parent would give the caret object a slot of its own
        // and shift the text.
        if (LayoutElement* element = caret->AddComponent<LayoutElement>(); element != nullptr)
            element->set_excludeFromLayout(true);
        SyncCaretTransform();
    }
    if (!FieldAlive(caretRenderer))
        return;
    // FillCaretMesh may add nothing, when the caret is in its dark phase or editing has ended. The
    // empty list is still uploaded, and that is what removes the old quads. The buffer is then
    // cleared, since the fill appends and would otherwise repeat them next time.
    FillCaretMesh(meshBuffer);
    caretRenderer->SetVertices(meshBuffer);
    tressel::ListClear(meshBuffer);
}

// Copies the text's rect to the caret's. The quads are computed in the text's local space, so they
// line up with the letters only while both rects match.
void InputField::SyncCaretTransform()
{
    if (!FieldAlive(textDisplay) || !FieldAlive(caretTransform))
        return;
    RectTransform* from = textDisplay->get_rectTransform();
    if (!FieldAlive(from))
        return;
    RectTransform* to = caretTransform;
    // When all eight values already agree, nothing is written, which spares the transform needless
    // changes.
    if (to->get_localPosition() == from->get_localPosition() && !(to->get_localRotation() != from->get_localRotation()) &&
        to->get_localScale() == from->get_localScale() && to->get_anchorMin() == from->get_anchorMin() &&
        to->get_anchorMax() == from->get_anchorMax() && to->get_anchoredPosition() == from->get_anchoredPosition() &&
        to->get_sizeDelta() == from->get_sizeDelta() && to->get_pivot() == from->get_pivot())
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    to->set_anchorMin(from->get_anchorMin());
    to->set_anchorMax(from->get_anchorMax());
    // Set after the anchors, because an anchored position is measured from them.
    to->set_anchoredPosition(from->get_anchoredPosition());
    to->set_sizeDelta(from->get_sizeDelta());
    to->set_pivot(from->get_pivot());
}

// Works out a small pixel correction, then adds either the caret or the selection quads. The list
// stays empty outside editing.
void InputField::FillCaretMesh(tressel::List<UIVertex>* list)
{
    if (!editing || !FieldAlive(textDisplay))
        return;
    RectTransform* rect = textDisplay->get_rectTransform();
    if (!FieldAlive(rect))
        return;
    const Rect r = rect->get_rect();
    const Vector2 p = Text::AnchorPivot(textDisplay->get_alignment());
    // The point of the rect that the text is aligned to; an alignment pivot of 0.5 on both axes
    // gives the centre. How far pixel snapping moves this point is how far the quads have to
    // follow.
    const Vector2 reference(Mathf::Lerp(r.get_xMin(), r.get_xMax(), p.x), Mathf::Lerp(r.get_yMin(), r.get_yMax(), p.y));
    const Vector2 snapped = textDisplay->PixelAdjustPoint(reference);
    Vector2 rounding(snapped.x - reference.x + r.get_width() * p.x, snapped.y - reference.y + r.get_height() * p.y);
    // Keeps just the distance to the nearest whole number, from -0.5 up to but not including 0.5:
    // 10.75 becomes -0.25 and 10.25 becomes 0.25.
    rounding.x -= std::floor(rounding.x + 0.5f);
    rounding.y -= std::floor(rounding.y + 0.5f);
    if (!get_hasSelection())
        AddCaretQuad(list, rounding);
    else
        AddSelectionQuads(list, rounding);
}

// Colour and uv are set here once for the array; AddCaretQuad then rewrites the positions alone.
// textDisplay must be alive, which FillCaretMesh has checked.
void InputField::CreateCaretVertices()
{
    caretVertices = tressel::NewArrayOf<UIVertex>(tressel::ClassOf<UIVertex>(), 4);
    const UIVertex v = FieldVertex(textDisplay->get_color());
    for (int32_t i = 0; i < 4; ++i)
        caretVertices->Items()[i] = v;
}

void InputField::AddCaretQuad(tressel::List<UIVertex>* list, Vector2 rounding)
{
    // In the dark half of the blink no quad is added, and the empty mesh hides the caret.
    if (!caretShown)
        return;
    if (caretVertices == nullptr)
        CreateCaretVertices();
    float height = static_cast<float>(textDisplay->get_fontSize());
    // textDisplay's generator knows just the window, so the index is made relative to it: anchor 7
    // with windowStart 4 gives 3.
    const int32_t k = std::max(0, EffectiveAnchor() - windowStart);
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr)
        return;
    const float ppu = textDisplay->get_pixelsPerUnit();
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / ppu;
    Vector2 start(0.0f, 0.0f);
    tressel::List<UICharInfo>* characters = g->get_characters();
    // Index 0 is allowed even with no visible characters, so an empty field can place its caret.
    // An index equal to the visible count is the position after the last character. The size test
    // guards the list access; if it fails, the caret stays at the origin.
    if ((k == 0 || k <= g->VisibleCharacterCount()) && k < characters->size)
        start = ListItems(characters)[k].cursorPos;
    start.x /= ppu;
    const float xMax = textDisplay->get_rectTransform()->get_rect().get_xMax();
    // Keeps a caret that follows the last fitting character from leaving the rect on the right.
    if (start.x > xMax)
        start.x = xMax;
    // One unit wide and hanging down from the cursor position, which is the top of the line: a
    // start of (10, 5) and a height of 14 span x 10 to 11 and y -9 to 5.
    const Vector3 corners[4] = {Vector3(start.x, start.y - height, 0.0f), Vector3(start.x + 1.0f, start.y - height, 0.0f),
                                Vector3(start.x + 1.0f, start.y, 0.0f), Vector3(start.x, start.y, 0.0f)};
    const bool shift = rounding.x != 0.0f || rounding.y != 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v = caretVertices->Items()[i];
        // Each pass starts from the fresh corner, so the rounding shift does not add up over
        // rebuilds.
        v.position = corners[i];
        if (shift)
            v.position = Vector3(v.position.x + rounding.x, v.position.y + rounding.y, v.position.z);
        caretVertices->Items()[i] = v;
        tressel::ListAdd(list, v);
    }
    Input::set_compositionCursorPos(Vector2(start.x, static_cast<float>(Screen::get_height()) - start.y));
}

// Adds one quad for each line the selection touches within the window.
void InputField::AddSelectionQuads(tressel::List<UIVertex>* list, Vector2 rounding)
{
    // Ends that lie before the window are pulled to its start: with windowStart 4, anchor 2 and
    // focus 9 give 0 and 5.
    const int32_t a = std::max(0, EffectiveAnchor() - windowStart);
    const int32_t b = std::max(0, EffectiveFocus() - windowStart);
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr)
        return;
    const float ppu = textDisplay->get_pixelsPerUnit();
    int32_t line = LineOfCharacter(lo, g);
    float height = static_cast<float>(textDisplay->get_fontSize());
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / ppu;
    TextGenerator* measured = InputGenerator();
    if (measured->get_lines()->size > 0)
        height = static_cast<float>(ListItems(measured->get_lines())[0].height);
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(measured->get_fontSizeUsedForBestFit());
    int32_t lineEnd = LineEndIndex(g, line);
    const UIVertex vertex = FieldVertex(selectionColor);
    tressel::List<UICharInfo>* characters = g->get_characters();
    const float xMin = textDisplay->get_rectTransform()->get_rect().get_xMin();
    const float xMax = textDisplay->get_rectTransform()->get_rect().get_xMax();
    const int32_t visible = std::min(g->VisibleCharacterCount(), characters->size);
    int32_t run = lo;
    for (int32_t c = lo; c < hi && c < visible; ++c)
    {
        if (c + 1 != hi && c + 1 != lineEnd)
            continue;
        const UICharInfo& s = ListItems(characters)[run];
        const UICharInfo& e = ListItems(characters)[c];
        const Vector2 startPos(s.cursorPos.x / ppu, s.cursorPos.y);
        Vector2 endPos((e.cursorPos.x + e.charWidth) / ppu, startPos.y - height / ppu);
        // An end outside the rect is drawn at the right edge instead.
        if (endPos.x > xMax || endPos.x < xMin)
            endPos.x = xMax;
        const Vector2 corners[4] = {Vector2(startPos.x, endPos.y), Vector2(endPos.x, endPos.y),
                                    Vector2(endPos.x, startPos.y), Vector2(startPos.x, startPos.y)};
        for (const Vector2& corner : corners)
        {
            UIVertex v = vertex;
            v.position = Vector3(corner.x + rounding.x, corner.y + rounding.y, 0.0f);
            tressel::ListAdd(list, v);
        }
        // The next run starts on the following line, so line and lineEnd must advance together
        // with it.
        run = c + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

// Makes the present moment the start of a blink period, so the caret stays lit for the first half
// of it. At a blinkRate of 2 that is 0.25 seconds.
void InputField::RestartBlink()
{
    if (!editing)
        return;
    caretShown = true;
    blinkStart = Time::get_unscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!editing)
        return;
    if (blinkRate > 0.0f)
    {
        // A non-null blinkRoutine means a blink is already running, so repeated calls do not stack
        // coroutines. MoveNext clears the field when it ends, which lets a later call start a new
        // one.
        if (blinkRoutine == nullptr)
        {
            auto* routine = static_cast<InputFieldBlink*>(tressel::NewObject(tressel::ClassOf<InputFieldBlink>()));
            routine->field = this;
            routine->started = false;
            blinkRoutine = routine;
            StartCoroutine_Auto(routine);
        }
    }
    else
        caretShown = true;
}

bool InputFieldBlink::MoveNext()
{
    // The first step shows the caret and waits a frame before any timing is done.
    if (!started)
    {
        started = true;
        if (field != nullptr)
            field->caretShown = true;
        return true; // one frame
    }
    // Checked on every step, so ending the edit, destroying the field or setting the rate to zero
    // stops the blink by itself. A changed positive rate takes effect without a restart.
    if (FieldAlive(field) && field->editing && field->blinkRate > 0.0f)
    {
        const float period = 1.0f / field->blinkRate;
        // Lit in the first half of each period. At rate 1 and 2.7 seconds after blinkStart, the
        // remainder 0.7 is not below 0.5, so the caret is dark.
        const bool on = std::fmod(Time::get_unscaledTime() - field->blinkStart, period) < period * 0.5f;
        // The mesh is rebuilt when the state flips, not on every frame.
        if (on != field->caretShown)
        {
            field->caretShown = on;
            field->RebuildCaretMesh();
        }
        return true;
    }
    // Clears the reference just if it is still this routine, so a newer blink is not forgotten.
    if (field != nullptr && field->blinkRoutine == this)
        field->blinkRoutine = nullptr;
    return false;
}

void InputFieldBlink::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The caret blink cannot be reset.");
}
} // namespace MovraEngine::UI
