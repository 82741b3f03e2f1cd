#pragma once
// The demo's object-creation script (class Demo.DemoObjects in "Game.dll"): on start it creates
// a game object without a name, adds a Light by class name and a script behaviour
// (Demo.DemoObjectsHelper) by type, logs the components, and logs the error of adding an
// unknown class name; then it destroys the object again.

// Keeps the script's classes in the program; call before the run time starts.
void RegisterDemoObjects();
