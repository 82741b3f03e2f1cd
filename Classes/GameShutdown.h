#pragma once
// What the player's shut-down owes the game layer beyond its own shut-down functions.

// Registers the release of the workers blocked on the main-thread dispatcher as a shut-down
// function that runs before those of order 1000 (pack downloads, the client update and the
// bundle sources join or drop work such workers may be waiting in). Call once before the engine
// starts.
void InstallGameShutdown();
