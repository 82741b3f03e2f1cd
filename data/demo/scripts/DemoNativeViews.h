#pragma once
// The embedded browser over the demo (class Demo.DemoNativeViews in "Game.dll"): presses of
// "b" open it on Data/Raw/web/notice.html, news.html, usercentre.html and agreement.html in
// turn; its buttons step through the history and close it (data/demo/input/browser-tour.txt,
// web-pages-tour.txt). The user centre's "Send to game" button calls the page handler
// "saveNickname", which logs what the page sent and answers it. A press of
// "v" opens the sign-in panel of Raw/ui/views-panel.json over the paused game: text fields,
// a table, a timer, an alert and a toast (data/demo/input/views-tour.txt).

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoNativeViews();
