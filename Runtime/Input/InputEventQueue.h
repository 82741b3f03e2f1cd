#pragma once
// The input event queue lives with the immediate-mode GUI that consumes it.
#include "Runtime/IMGUI/InputEventQueue.h"
