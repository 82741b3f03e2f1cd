#pragma once
// Registration of the widget library's managed classes (in the toolkit's image).
namespace XUI
{
// Call before the run time starts; once is enough.
void RegisterWidgetClasses();
// Binds the members the game's Lua scripts use (RegisterWidgetClasses does it once).
void AddWidgetLuaBindings();
// The widget and panel tools of XUITools (after AddWidgetLuaBindings).
void AddWidgetToolsLuaBindings();
// The atlas, sprite-record and sprite-widget members (after AddWidgetLuaBindings).
void AddSpriteLuaBindings();
// The font, label and localisation members (after AddWidgetLuaBindings).
void AddTextLuaBindings();
} // namespace XUI
