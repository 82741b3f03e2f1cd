#pragma once
// Connects the player to the scene module: its classes join the engine's registration
// and its time manager, delayed calls, behaviour managers and destruction rules fill
// the player's scene entry points.
void InstallSceneModule();
// Game time advances by 1 / framesPerSecond every frame from the first one on (0: real time).
void SetPlayerCaptureFramerate(int framesPerSecond);
