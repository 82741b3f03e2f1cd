#pragma once
// The Lua-side names of UI events: the functions a router's handler table answers and the
// event names of the per-object listener lists. Where both know an event, the name is one.
namespace XUI::LuaEventNames
{
inline constexpr const char* kTick = "OnTick";
// Appended to the click, press and long-press names: the variant that receives the object.
inline constexpr const char* kObjectSuffix = "Object";
inline constexpr const char* kSubmit = "OnSubmit";
inline constexpr const char* kClick = "OnClick";
inline constexpr const char* kDoubleClick = "OnDoubleClick";
inline constexpr const char* kHover = "OnHover";
inline constexpr const char* kPress = "OnPress";
inline constexpr const char* kSelect = "OnSelect";
inline constexpr const char* kScroll = "OnScroll";
inline constexpr const char* kDragStart = "OnDragStart";
inline constexpr const char* kDrag = "OnDrag";
inline constexpr const char* kDragOver = "OnDragOver";
inline constexpr const char* kDragOut = "OnDragOut";
inline constexpr const char* kDragEnd = "OnDragEnd";
inline constexpr const char* kDrop = "OnDrop";
inline constexpr const char* kKey = "OnKey";
// Accepted by the listener lists, raised by nothing.
inline constexpr const char* kUnraised = "OnTooltip";
inline constexpr const char* kLongPress = "OnLongPress";
inline constexpr const char* kInputSubmit = "OnInputSubmit";
inline constexpr const char* kInputChange = "OnInputChange";
inline constexpr const char* kToggleChange = "OnToggleChange";
inline constexpr const char* kProgressChange = "OnProgressChange";
inline constexpr const char* kPopupChange = "OnPopupChange";
inline constexpr const char* kSpringMove = "OnSpringMove";
inline constexpr const char* kTweenFinished = "OnTweenFinished";
inline constexpr const char* kPlayTweenFinished = "OnPlayTweenFinished";
// The router's widget functions (what an attached subtree would call).
inline constexpr const char* kToggle = "OnToggle";

// Class names under which values are pushed to Lua (their globals give the metatables).
inline constexpr const char* kGameObjectClass = "GameObject";
inline constexpr const char* kTweenerClass = "UITweener";
inline constexpr const char* kPlayTweenClass = "UIPlayTween";
inline constexpr const char* kInputClass = "UIInput";
inline constexpr const char* kToggleClass = "UIToggle";
inline constexpr const char* kToggleExClass = "UIToggleEx";
inline constexpr const char* kProgressBarClass = "UIProgressBar";
inline constexpr const char* kPopupListClass = "UIPopupList";
inline constexpr const char* kSpringPanelClass = "SpringPanel";
} // namespace XUI::LuaEventNames
