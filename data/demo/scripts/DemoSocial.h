#pragma once
// The social platform in the first level (class Demo.DemoSocial in "Game.dll"): authenticates
// the local player through Game Center, reports a score of 1234 and 50 % progress, then loads
// the leaderboard, logging "social: authenticated NAME", "social: score reported true|false"
// and "social: leaderboard N scores". It draws nothing: the world's player is signed in, so no
// sign-in screen opens.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoSocial();
