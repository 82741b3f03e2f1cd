#pragma once
// Keeps the bars, the scroll view, the layout containers, the lists and the springs in the
// program and registered with the run time; called by the widgets' registration.

namespace XUI
{
void RegisterInteractionClasses();
// The members the game's Lua scripts call (part of the registration).
void AddInteractionLuaBindings();
} // namespace XUI
