#pragma once
// The joint yard in the World level, back left (class Demo.DemoJoints in "Game.dll"), on the
// barrier that a pushed cart knocks off its fixed joint: logs "DemoJoints: OnJointBreak" with
// the name of its game object when the joint breaks. Demo.DemoClimber walks the climber's
// character controller up a step by the root motion it sends, and logs
// "DemoJoints: OnControllerColliderHit Step" when the controller first touches the step.

// Keeps the script's class in the program; call before the run time starts.
void RegisterDemoJoints();
