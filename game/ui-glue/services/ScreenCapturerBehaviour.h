#pragma once
// The engine's face of ScreenCapturer: a behaviour ("Game.ScreenCapturer", "Game.dll") on the
// game's UI root that runs one end-of-frame routine per capture request, and the capturer
// behind GameLib.CaptureScreenToFile.
#include <cstdint>
#include <string>

#include "game/ui-glue/services/ScreenCapturer.h"

namespace Game
{
namespace ScreenCapture
{
// The capturer of the running game (made on first use, over the game's data folder).
ScreenCapturer* Get();
// Installs the capturer behind GameLib.CaptureScreenToFile: names outside IsValidName fail at
// once (no file); the others are captured at the end of the frame.
void InstallGameLibCapture();
// The Lua class "ScreenCapturer": Capture and StartCapture on the capture component, and
// ScreenCapturer.instance, that component (made on first use).
void AddLuaBindings();
} // namespace ScreenCapture
} // namespace Game
