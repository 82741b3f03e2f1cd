#pragma once
// The two controls that run natively, label and button, and the engine's built-in GUI
// skin.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

class Object;

namespace GUI
{
// Draws the style's normal state in a repaint; takes no control ID.
void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True exactly in the event that completes a click (or a space on the focused button).
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
} // namespace GUI

namespace GUIUtility
{
// The built-in skin, looked up once and kept by instance ID; none when missing.
Object* GetDefaultSkin();
}
