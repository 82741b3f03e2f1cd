#pragma once
// The legacy network's script on the World level's NetCube (class Demo.DemoNet in "Game.dll"):
// a peer calls its "Greet" remote procedure with a number, a text, a point and a list, and the
// script logs all four as "net: Greet N TEXT (X, Y, Z) [A, B, ...]".

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoNet();
