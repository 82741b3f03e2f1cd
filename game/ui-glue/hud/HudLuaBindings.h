#pragma once
// The HUD texts' Lua face: PopupText.RegisterFont(key, path) registers a font prefab for
// popups under the key (the load completes later).
namespace XUI
{
// Call before the Lua state starts (adds the bindings once).
void RegisterHudLuaBindings();

// Raised when RegisterFont's first or second argument is not a text.
inline constexpr const char* kPopupFontKeyNotText = "PopupText.RegisterFont: the font key must be a string";
inline constexpr const char* kPopupFontPathNotText = "PopupText.RegisterFont: the asset path must be a string";
} // namespace XUI
