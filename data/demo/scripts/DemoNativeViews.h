#pragma once
// The embedded browser over the demo (class Demo.DemoNativeViews in "Game.dll"): the first
// press of "b" opens it on Data/Raw/web/notice.html, the second on news.html; its buttons
// then step through the history and close it (data/demo/input/browser-tour.txt). A press of
// "v" opens the sign-in panel of Raw/ui/views-panel.json over the paused game: text fields,
// a table, a timer, an alert and a toast (data/demo/input/views-tour.txt).

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoNativeViews();
