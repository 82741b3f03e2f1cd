/*
 * Runs a label and a button against the current event and finds the built-in skin. A press inside
 * the button stores its ID in the shared hotControl, which makes later drags and the release its
 * own wherever the pointer is; events it handles become kInputUsed.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BuiltinResourceTable.h"

namespace
{
// The button's control-ID hint; buttons are never keyboard-focusable.
constexpr int kButtonHint = 2001146706;
constexpr int kScriptBehaviourClassId = 114;
int32_t g_DefaultSkin = 0;

bool PointerIn(const Rectf& r, const InputEvent& event)
{
    const float x = event.mousePosition[0];
    const float y = event.mousePosition[1];
    // Left and top edges count, right and bottom do not: with x 10 and width 20, 10 is inside and
    // 30 is not, so buttons side by side do not both take a press.
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}
} // namespace

void GUI::DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.currentEvent->type == kInputRepaint)
        style.DrawInternal(state, rect, content, false, false, false, false);
}

bool GUI::DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int id = GUIUtility::GetControlID(kButtonHint, 0);
    InputEvent& event = *state.currentEvent;
    GUISharedState& shared = GetGUISharedState();
    switch (state.GetEventTypeForControl(id))
    {
    case kInputMouseDown:
        if (PointerIn(rect, event))
        {
            shared.hotControl = id;
            event.type = kInputUsed;
        }
        return false;
    case kInputMouseUp:
        if (shared.hotControl != id)
            return false;
        // Let go before the position is tested, so a release outside still ends the press, though
        // without a click.
        shared.hotControl = 0;
        event.type = kInputUsed;
        if (!PointerIn(rect, event))
            return false;
        state.changed = 1;
        return true;
    case kInputMouseDrag:
        if (shared.hotControl == id)
            event.type = kInputUsed;
        return false;
    case kInputKeyDown:
        if (event.character == ' ' && state.keyboardControl == id)
        {
            event.type = kInputUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case kInputRepaint:
        style.Draw(state, rect, content, id, false);
        return false;
    default:
        return false;
    }
}

Object* GUIUtility::GetDefaultSkin()
{
    if (g_DefaultSkin != 0)
    {
        if (Object* skin = FindObjectByInstanceId(g_DefaultSkin))
            return skin;
    }
    Object* skin = GetBuiltinResourceTable().GetResource(kScriptBehaviourClassId, "GameSkin/GameSkin.guiskin");
    // A missing skin stores 0, so the next call asks the resource table again.
    g_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : 0;
    return skin;
}
