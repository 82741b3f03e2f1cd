#pragma once
// The script the demo's prefabs carry (class Demo.DemoPrefab in "Game.dll"): each copy of a
// prefab logs, when it starts, the label stored in its prefab and the name of its game object,
// so a run shows that the prefab's script and fields came through the data and the copy.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPrefab();
