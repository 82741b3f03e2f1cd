#pragma once
// The play-through level's ground (class Demo.DemoPlayGround in "Game.dll"): the level stores
// the game object with its terrain collider on the ground layer; when it wakes the script adds
// the terrain that draws the same data there, which a level cannot store (the terrain's data
// field is not serialised).

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoPlayGround();
