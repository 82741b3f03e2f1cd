#pragma once
// Puts the input module in place: the InputManager class, the player loop's input,
// screen, message-queue and keyboard hooks, the shell's per-frame input step and the
// main view that receives the touches. Call before the engine starts.
#include <string>

class InputScript;

struct InputModuleOptions
{
    // The main view's size in points and the surface's pixels per point.
    int viewWidth = 320;
    int viewHeight = 568;
    int scale = 2;
    // Read when the motion sensors start, at the end of the graphics start-up (settings loaded).
    bool gyroscopeFeature = false;
    int (*accelerometerFrequency)() = nullptr;
};

void InstallInputModule(const InputModuleOptions& options = InputModuleOptions());
// Starts the motion sensors with the module's gyroscope feature flag and accelerometer frequency
// (the graphics start-up's last step, before the touch state is reset).
void StartShellMotionSensors();
// The shell's per-frame input step: a scripted input file's lines for this frame, then
// the motion sensors and the touch frame step (which also polls the game controllers).
void ShellInputStep();
// Only the input file's lines of this frame, for a frame the paused player does not run (a
// movie shows: its cancelling touch comes from the file).
void ShellInputScriptStep();
// Scripted input applied before each frame's input step; the module does not own it.
void SetInputScript(InputScript* script);
// Prints what scripts see, in each frame that has any: touches, mouse events, keys and axes.
void SetInputTrace(bool enabled);
// The lines the trace writes for the current frame (after the axes were evaluated).
std::string DescribeInputFrame(unsigned frame);
// The frame of the last input step: the frame source's answer at that step, else the count
// of input steps.
unsigned GetShellInputFrame();
// Where the input step takes its frame number from (the shell's display-link frame), so that
// scripted input lines, the traces and the shell's frame options count alike; null: the
// module counts its own steps from 1.
void SetShellFrameSource(unsigned (*source)());
bool HasShellFrameSource();
