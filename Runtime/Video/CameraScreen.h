#pragma once
// A camera shown on a renderer: the demo's screen plays the platform's first camera in a
// WebCamTexture set as the main texture of the renderer's own material. Declared without the
// texture and material classes, for scripts that have names of their own for them.
#include <cstdint>
#include <string>

class Object;

namespace CameraScreen
{
// True when the platform lists a camera.
bool HasCamera();
// Makes a WebCamTexture of the first camera, shows it on the first material of the renderer
// on the component's game object and plays it; its instance identifier, or 0 without a
// renderer, a material or a camera.
int32_t PlayOnRenderer(Object* component);
// Without a camera: shows the test pattern's bars, still, in a texture of their own on the same
// material, so that the screen reads as a screen with nothing to show. False without a renderer
// or a material.
bool ShowTestPattern(Object* component);
// The camera's device name and size once a frame has reached its texture this frame.
bool FrameShown(int32_t cameraID, std::string& deviceName, int& width, int& height);
} // namespace CameraScreen
