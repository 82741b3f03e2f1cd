#pragma once
// The HUD texts' Lua face: PopupText.RegisterFont(key, path) registers a font prefab for
// popups under the key (the load completes later).
namespace XUI
{
// UIWorldFollower: fields target, requireOnScreen, allowShow; SetVisible(follower, show);
// SetShowFunction(follower, fn) keeps fn as the one-shot function of the next show (nil clears
// it); the shared settings as get_/set_ worldCamera, uiCamera, maxDistance, extraScale,
// worldScale and maxShowsPerFrame. FollowTarget: fields target, gameCamera, uiCamera and
// disableIfInvisible. UIModelView: get_/set_cameraDepth and GetCameraRoot (class-wide),
// RenderToTexture(view).
// Call before the Lua state starts (adds the bindings once).
void RegisterHudLuaBindings();

// Raised when RegisterFont's first or second argument is not a text.
inline constexpr const char* kPopupFontKeyNotText = "PopupText.RegisterFont: the font key must be a string";
inline constexpr const char* kPopupFontPathNotText = "PopupText.RegisterFont: the asset path must be a string";
// Raised when SetShowFunction's first argument is not a live follower, or its second not a function.
inline constexpr const char* kWorldFollowerNotFollower = "UIWorldFollower.SetShowFunction: the first argument must be a live UIWorldFollower";
inline constexpr const char* kShowFunctionNotFunction = "UIWorldFollower.SetShowFunction: the second argument must be a function or nil";
} // namespace XUI
