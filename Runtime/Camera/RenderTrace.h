#pragma once
// The player's render trace: per frame and camera, in render order, the camera's name,
// depth, rendering path and pixel rectangle, its visible renderers with their LOD masks,
// and the renderers that became visible or invisible since the previous line.
#include <string>

class Camera;
struct CullResults;

void SetRenderTrace(bool enabled);
// The frame number the trace prints (the shell's frame); null: the engine's frame count.
void SetRenderTraceFrameSource(unsigned (*source)());
bool HasRenderTraceFrameSource();
bool IsRenderTraceEnabled();
// The trace lines of one culled camera (also what SetRenderTrace prints).
std::string DescribeCameraCull(Camera& camera, const CullResults& results);
