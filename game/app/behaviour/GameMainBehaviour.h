#pragma once
// The script behaviour "Game.GameMain" of the game's image ("Game.dll"): the engine's face
// of GameMain. It carries the scene values, forwards its engine messages to the GameMain of
// game/app and runs on the engine's scheduler the intro coroutine and the game library's web,
// capture and connect routines. The engine host it installs answers GameMain's questions from
// the engine (time, folders, quit, teardown and reload of the first scene).

// Keeps the class in the program and installs the engine host and the game systems'
// preparation object; call before the run time starts.
void RegisterGameMainBehaviour();
