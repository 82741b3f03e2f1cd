#pragma once
// The joint yard in the World level, back left (class Demo.DemoJoints in "Game.dll"), on the
// barrier that a pushed cart knocks off its fixed joint: logs "DemoJoints: OnJointBreak" with
// the name of its game object when the joint breaks.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoJoints();
