#pragma once
// The demo's engine-UI script (class Demo.DemoEngineUI in "Game.dll"), on "EngineUI": at frame
// 10 it sends a click from "EngineUI/Panel/Child" up the hierarchy; the event trigger on
// "Panel" answers with the stored calls its scene data holds, which come back to this
// script's OnTriggerClick and OnTriggerSelect and log which object's trigger answered.

// Keeps the script's class and the engine UI library in the program; call before the run
// time starts.
void RegisterDemoEngineUI();
