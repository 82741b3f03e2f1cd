#pragma once
// Registration of the scene classes (Transform, Behaviour, TimeManager, DelayedCallManager,
// TagManager) and of the transform's hooks into the game object. Call before RegisterAllClasses.
void RegisterSceneClasses();
