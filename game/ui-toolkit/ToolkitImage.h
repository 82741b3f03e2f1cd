#pragma once
// The image the toolkit's managed classes register in, and the link hook that keeps
// their registrations in programs that only use the toolkit's templates.
namespace XUI
{
inline constexpr const char* kToolkitImage = "Game.dll";
inline constexpr const char* kToolkitNamespace = "";

// Call before the run time starts so every toolkit class is registered and the
// toolkit's members are bound to Lua (once).
void RegisterToolkitClasses();

namespace detail
{
// One per unit with class registrations: referencing them keeps the units linked.
void LinkEventDelegate();
void LinkTextBytesReader();
void LinkUIRoot();
void LinkXUITools();
void LinkRealTimeClock();
void LinkPropertyBinding();
void LinkTextFontData();
void LinkXUIText();
void AddToolkitLuaBindings();
void AddTextLuaBindings();
} // namespace detail
} // namespace XUI
