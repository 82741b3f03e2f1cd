#pragma once
// The demo's engine-UI script (class Demo.DemoEngineUI in "Game.dll"), on "EngineUI": at frame
// 10 it sends a click from "EngineUI/Panel/Child" up the hierarchy; the event trigger on
// "Panel" answers with the stored calls its scene data holds, which come back to this
// script's OnTriggerClick and OnTriggerSelect and log which object's trigger answered.
// Demo.DemoEngineUIEvents, on "EngineUIEvents", puts the physics raycasters on "Main Camera"
// and an event logger (Demo.DemoCubeEvents) on the demo cube, and logs the drags that the
// trigger of "DemoDragCoin" answers. Demo.DemoEngineUILayout, on "EngineUILayout", fills the
// layout panel (fonts, texts, top-level placement) and logs its canvas's scale factor, the rows'
// rects and the caption's fitted size after the first layout.

// Keeps the script's class and the engine UI library in the program; call before the run
// time starts.
void RegisterDemoEngineUI();
