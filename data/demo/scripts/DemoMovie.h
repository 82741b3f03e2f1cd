#pragma once
// The demo's full-screen movie (class Demo.DemoMovie in "Game.dll"): a press of "m" plays
// Data/Raw/movies/demo_intro.mp4 over the game, cancelled by a touch
// (data/demo/input/movie-tour.txt).

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoMovie();
