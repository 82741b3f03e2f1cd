#pragma once
// The demo's event log: the HUD's event button and draggable handle (data/demo/ui/hud-events.txt)
// get colliders and listeners; clicks, presses and drags are logged by the listeners and every
// other event camera message (but the per-frame drag) by the event hook. Dragging moves the
// handle.

namespace Demo
{
// Called from DemoUI's start; does nothing when the HUD has no event objects.
void StartUIEventLog();
} // namespace Demo
