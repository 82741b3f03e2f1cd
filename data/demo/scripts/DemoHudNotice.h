#pragma once
// The demo's rich-text notice and HUD texts (class Demo.DemoHudNotice in "Game.dll", on the
// notice view of data/demo/ui/hud-notice.txt): it lets the rich-text kit find the scene's
// faces and atlases by name, shows the notice (resource "notice") in its clipped panel
// scrolled to its end, where the shop link is, and starts a row of atlas digits and a popup
// in a font read from a bitmap-font descriptor. The tapped link reaches main.lua's
// OnRichTextLink.

// Keeps the script's class and the kit's classes in the program; call before the run time
// starts.
void RegisterDemoHudNotice();
