#pragma once
// The GUI style and rectangle offset as script fields store them: the immediate-mode GUI's
// own records, so that a managed style's native twin is the record the GUI draws with.
#include "Runtime/IMGUI/GUIStyle.h"

// Copies every member of one native style into another.
inline void CopyGUIStyle(GUIStyle& destination, const GUIStyle& source)
{
    destination = source;
}
