#pragma once
// The demo's XUI interface: the widget library's classes for the builder and the player,
// and the player's draw-call trace.

// Keeps the widget classes in the program; call before the run time starts.
void RegisterDemoXUI();
// With true, every draw call a panel rebuilds or refills is printed on standard output, after
// "frame F: " when a frame source is given.
void SetDemoXUITrace(bool enabled, unsigned (*frameSource)() = nullptr);
