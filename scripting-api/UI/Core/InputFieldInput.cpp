// Keys and the pointer in the input field: key handling with its modifiers, typed characters,
// selection by click and drag (continued while the pointer is outside), and submit.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/InputFieldInternal.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

namespace MovraEngine::UI
{
namespace
{
// The one raw event type that OnUpdateSelected passes on to HandleKey; it drops the others.
constexpr int32_t kRawKeyDown = 4;
constexpr int32_t kShiftBit = 1;
constexpr int32_t kControlBit = 2;
constexpr int32_t kAltBit = 4;
constexpr int32_t kCommandBit = 8;
} // namespace

// --- Keys ---

KeyResult InputField::HandleKey(Event* event)
{
    const int32_t m = event->get_modifiers();
    const int32_t platform = PlatformCode();
    // Platform codes 0, 1 and 3 take shortcuts from the command bit, all others from the control
    // bit.
    const int32_t shortcutBit = platform == 0 || platform == 1 || platform == 3 ? kCommandBit : kControlBit;
    const bool shift = (m & kShiftBit) != 0;
    const bool alt = (m & kAltBit) != 0;
    const bool shortcutHeld = (m & shortcutBit) != 0;
    // The letter shortcuts need this exact state. With m = 9 (command and shift) on platform 0,
    // shortcutHeld is true but shortcutOnly is false, so the key is handled as typed text.
    const bool shortcutOnly = shortcutHeld && !shift && !alt;
    // A password's characters never reach the copy buffer, by copy or by cut.
    const bool hidden = inputType == InputKind::PasswordInput;
    switch (event->get_keyCode())
    {
    case 8:
        DeleteBackward();
        return KeyResult::KeepEditing;
    case 127:
        DeleteForward();
        return KeyResult::KeepEditing;
    case 13:
    case 271:
        // Only MultiLineNewline goes on to TypedCharacter, which inserts the line break; the other
        // two modes end the edit.
        if (lineMode != LineMode::MultiLineNewline)
            return KeyResult::FinishEditing;
        break;
    case 27:
        // Set before returning, so the flag is already in place when OnUpdateSelected calls
        // Deactivate.
        cancelled = true;
        return KeyResult::FinishEditing;
    case 97:
        // Breaking out instead of returning lets the plain letter reach TypedCharacter; the other
        // letter shortcuts work the same way.
        if (!shortcutOnly)
            break;
        SelectEverything();
        return KeyResult::KeepEditing;
    case 99:
        if (!shortcutOnly)
            break;
        if (!hidden)
            set_clipboard(SelectedText());
        return KeyResult::KeepEditing;
    case 118:
        if (!shortcutOnly)
            break;
        CallAppendText(get_clipboard());
        return KeyResult::KeepEditing;
    case 120:
        if (!shortcutOnly)
            break;
        if (!hidden)
        {
            // The selection is copied before it is deleted, since afterwards there is nothing left
            // to read. For a password the whole cut is skipped, so the text stays too.
            set_clipboard(SelectedText());
            DeleteSelection();
            NotifyValueChanged();
            UpdateDisplay();
        }
        return KeyResult::KeepEditing;
    case 273:
        MoveUp(shift, true);
        return KeyResult::KeepEditing;
    case 274:
        MoveDown(shift, true);
        return KeyResult::KeepEditing;
    case 275:
        // Uses shortcutHeld, not shortcutOnly, so shift and the shortcut key work together here.
        MoveRight(shift, shortcutHeld);
        return KeyResult::KeepEditing;
    case 276:
        MoveLeft(shift, shortcutHeld);
        return KeyResult::KeepEditing;
    case 278:
        MoveToStart(shift);
        return KeyResult::KeepEditing;
    case 279:
        MoveToEnd(shift);
        return KeyResult::KeepEditing;
    default:
        break;
    }
    return TypedCharacter(event);
}

KeyResult InputField::TypedCharacter(Event* event)
{
    char16_t c = event->get_character();
    // IsDrawableCharacter accepts a tab, so a single-line field has to drop it here.
    if (!get_multiLine() && c == u'\t')
        return KeyResult::KeepEditing;
    // Both codes become a line feed, the only line break IsDrawableCharacter lets through without
    // asking the font.
    if (c == 13 || c == 3)
        c = 10;
    if (IsDrawableCharacter(c))
        CallAppendCharacter(c);
    // An event without a character can still come with composition text, which only shows after a
    // refresh.
    if (c == 0 && CompositionLength() != 0)
        UpdateDisplay();
    return KeyResult::KeepEditing;
}

bool InputField::IsDrawableCharacter(char16_t c)
{
    if (c == 127)
        return false;
    // Tab and line feed need no glyph, so they pass before the font is asked. Any other character
    // needs a living text component and a font that has it.
    if (c == 9 || c == 10)
        return true;
    Font* font = FieldAlive(textDisplay) ? textDisplay->get_font() : nullptr;
    return FieldAlive(font) && font->HasCharacter(c);
}

void InputField::OnUpdateSelected(BaseEventInfo* data)
{
    if (!editing)
        return;
    bool consumed = false;
    // Empties the event queue into one reused buffer, so HandleKey must not keep the pointer. A
    // key that finishes editing stops the loop and leaves later events in the queue. The display
    // is refreshed once after the loop, however many keys arrived.
    while (Event::PopEvent(eventBuffer))
    {
        if (eventBuffer->get_rawType() != kRawKeyDown)
            continue;
        consumed = true;
        if (HandleKey(eventBuffer) == KeyResult::FinishEditing)
        {
            Deactivate();
            break;
        }
    }
    if (consumed)
        UpdateDisplay();
    if (data != nullptr)
        data->Use();
}

// --- Pointer ---

bool InputField::CanDrag(PointerEventInfo* data)
{
    // Gate for the press and drag handlers. It also guarantees a living textDisplay, which the
    // coordinate helpers below use without checking.
    return CallIsActive() && CallIsInteractable() && data != nullptr && data->get_button() == PointerButton::Left &&
           FieldAlive(textDisplay) && s_TouchKeyboard == nullptr;
}

Vector2 InputField::ScreenToTextLocal(Vector2 screenPoint)
{
    Canvas* canvas = textDisplay->get_canvas();
    if (!FieldAlive(canvas))
        return screenPoint;
    Transform* transform = textDisplay->get_transform();
    // In render mode 0 the screen point serves directly as a world point with z = 0. In the other
    // modes a camera ray is cut with the plane of the text, and the hit point is brought into the
    // text's local space.
    if (canvas->get_renderMode() == 0)
    {
        const Vector3 local = transform->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0.0f));
        return Vector2(local.x, local.y);
    }
    Camera* camera = canvas->get_worldCamera();
    if (!FieldAlive(camera))
        return Vector2(0.0f, 0.0f);
    const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    const Plane plane(transform->get_forward(), transform->get_position());
    float enter = 0.0f;
    plane.Raycast(ray, enter);
    const Vector3 hit(ray.m_Origin.x + ray.m_Direction.x * enter, ray.m_Origin.y + ray.m_Direction.y * enter,
                      ray.m_Origin.z + ray.m_Direction.z * enter);
    const Vector3 local = transform->InverseTransformPoint(hit);
    return Vector2(local.x, local.y);
}

int32_t InputField::LineAt(Vector2 point, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    float top = textDisplay->get_rectTransform()->get_rect().get_yMax();
    if (point.y > top)
        return -1;
    const float ppu = textDisplay->get_pixelsPerUnit();
    tressel::List<UILineInfo>* lines = generator->get_lines();
    for (int32_t i = 0; i < lines->size; ++i)
    {
        const float h = static_cast<float>(ListItems(lines)[i].height) / ppu;
        if (point.y <= top && point.y > top - h)
            return i;
        top -= h;
    }
    return lines->size;
}

// The result counts from the start of the generated text, not of the whole value; callers add
// windowStart. With windowStart 10, a hit on character 3 means index 13.
int32_t InputField::CharacterIndexAt(Vector2 local)
{
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr || g->get_lines()->size == 0)
        return 0;
    const int32_t line = LineAt(local, g);
    if (line < 0)
        return 0;
    const int32_t visible = g->VisibleCharacterCount();
    if (line >= g->get_lines()->size)
        return visible;
    const float ppu = textDisplay->get_pixelsPerUnit();
    tressel::List<UICharInfo>* characters = g->get_characters();
    const int32_t end = LineEndIndex(g, line);
    for (int32_t i = ListItems(g->get_lines())[line].startCharIdx; i < end && i < visible && i < characters->size; ++i)
    {
        const float x = ListItems(characters)[i].cursorPos.x / ppu;
        const float w = ListItems(characters)[i].charWidth / ppu;
        // True while the point is nearer the character's left edge than its right. For x = 10 and
        // w = 8, 13 gives this character (3 < 5), while 14 and above move on to the next. A point
        // past the last character falls through to the line's end.
        if (local.x - x < x + w - local.x)
            return i;
    }
    return end;
}

void InputField::OnPointerDown(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    if (EventSystem* system = EventSystem::get_current(); FieldAlive(system))
        system->SetSelectedGameObject(get_gameObject(), data);
    // Read before the base handler runs. If the field was not yet editing, this press leaves the
    // caret where it is.
    const bool hadFocus = editing;
    Selectable::OnPointerDown(data);
    if (IsHandheld() && (s_TouchKeyboard == nullptr || !s_TouchKeyboard->get_active()))
    {
        OnSelect(data);
        return;
    }
    if (hadFocus)
    {
        const int32_t i = CharacterIndexAt(ScreenToTextLocal(data->get_position())) + windowStart;
        // Anchor and focus at the same index make an empty selection. OnDrag then moves only the
        // focus, so the selection stretches from the pressed character.
        SetAnchor(i);
        SetFocus(i);
    }
    UpdateDisplay();
    data->Use();
}

void InputField::OnDrag(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    RectTransform* rect = textDisplay->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data->get_position(), data->get_pressCamera(),
                                                                  local))
        local = Vector2(0.0f, 0.0f);
    SetFocus(CharacterIndexAt(local) + windowStart);
    QueueCaretRebuild();
    dragOutside = !RectTransformUtility::RectangleContainsScreenPoint(rect, data->get_position(), data->get_pressCamera());
    // At most one routine runs per field; MoveNext clears dragRoutine when it ends, and a later
    // drag event can start another.
    if (dragOutside && dragRoutine == nullptr)
    {
        auto* routine =
            static_cast<InputFieldDragOutside*>(tressel::NewObject(tressel::ClassOf<InputFieldDragOutside>()));
        routine->field = this;
        routine->data = data;
        routine->current = nullptr;
        // Stored before the start, so that MoveNext's comparison with dragRoutine holds from its
        // first step.
        dragRoutine = routine;
        StartCoroutine_Auto(routine);
    }
    data->Use();
}

// One step of the selection while the pointer is outside the text; false ends the routine. The
// position is read from data again each time. A multi-line field looks only at y and a single-line
// field only at x, so leaving a multi-line text sideways moves nothing but keeps the routine
// waiting.
bool InputField::DragOutsideStep(PointerEventInfo* data, float& wait)
{
    if (!dragActive || !dragOutside || !FieldAlive(textDisplay))
        return false;
    RectTransform* rect = textDisplay->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data->get_position(), data->get_pressCamera(),
                                                                  local))
        local = Vector2(0.0f, 0.0f);
    const Rect r = rect->get_rect();
    if (get_multiLine())
    {
        if (local.y > r.get_yMax())
            MoveUp(true, true);
        else if (local.y < r.get_yMin())
            MoveDown(true, true);
    }
    else
    {
        if (local.x < r.get_xMin())
            MoveLeft(true, false);
        else if (local.x > r.get_xMax())
            MoveRight(true, false);
    }
    UpdateDisplay();
    // Seconds until the next step: about ten lines or twenty characters a second.
    wait = get_multiLine() ? 0.1f : 0.05f;
    return true;
}

bool InputFieldDragOutside::MoveNext()
{
    float wait = 0.0f;
    if (FieldAlive(field) && data != nullptr && field->DragOutsideStep(data, wait))
    {
        current = WaitForSeconds::New(wait);
        return true;
    }
    current = nullptr;
    // Only the routine still registered clears the field, so one that ends late cannot wipe out
    // its successor.
    if (field != nullptr && field->dragRoutine == this)
        field->dragRoutine = nullptr;
    return false;
}

void InputFieldDragOutside::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The drag routine cannot be reset.");
}

void InputField::OnBeginDrag(PointerEventInfo* data)
{
    // DragOutsideStep stops as soon as this flag is false, so the routine only keeps going between
    // the begin and the end of a drag.
    if (CanDrag(data))
        dragActive = true;
}

void InputField::OnEndDrag(PointerEventInfo* data)
{
    if (CanDrag(data))
        dragActive = false;
}

void InputField::OnPointerClick(PointerEventInfo* data)
{
    if (data != nullptr && data->get_button() == PointerButton::Left)
        Activate();
}

void InputField::OnSubmit(BaseEventInfo*)
{
    if (!CallIsActive() || !CallIsInteractable())
        return;
    // Only asks for activation on a later update; a field that is already editing ignores the
    // submit.
    if (!editing)
        activateNextUpdate = true;
}
} // namespace MovraEngine::UI
