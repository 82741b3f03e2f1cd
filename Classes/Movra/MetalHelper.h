#pragma once
// The Metal surface operations of a display: the four build steps (system surface, rendering
// surface, shared depth, engine buffer handles) with their destroy counterparts, the frame
// bracket (begin with the frame number, start with the layer's next drawable, end with the
// command buffer committed and its completion reported), the preparation of a frame for
// presenting (screenshot, plug-in notification, the blit of a smaller target to the screen)
// and the present of the drawable.
#include <cstdint>
#include <memory>
#include <string>

struct MovraDisplaySurfaceMTL;

namespace mtl
{
class CommandQueue;
class Device;
class Texture;
} // namespace mtl

// The shell's Metal device exists only over the recording layer, when a record path was set
// before launch (the player's --metal-record): then interface selection takes Metal first.
// The Metal device's creation asks the shell's main display for the screen size.
void InstallShellMetalDisplay();
void SetMetalRecordPath(const std::string& path);
const std::string& GetMetalRecordPath();
// Enables the recording layer, makes the system device (also the back end's) and its command
// queue; null without a record path.
void* CreateShellMetalDevice();
const std::shared_ptr<mtl::Device>& GetShellMetalDevice();
const std::shared_ptr<mtl::CommandQueue>& GetShellMetalCommandQueue();
// Waits for every committed frame to complete and closes the record (idempotent).
void FinishShellMetal();

// Colour, depth and stencil formats of every Metal surface.
enum
{
    kMetalSurfaceColorFormat = 80,   // BGRA, 8-bit normalised
    kMetalSurfaceDepthFormat = 252,  // 32-bit float depth
    kMetalSurfaceStencilFormat = 253 // 8-bit stencil
};

void CreateSystemRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface);
void DestroySystemRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(MovraDisplaySurfaceMTL* surface);
void CreateSharedDepthbufferMTL(MovraDisplaySurfaceMTL* surface);
void DestroySharedDepthbufferMTL(MovraDisplaySurfaceMTL* surface);
void CreateMovraRenderBuffersMTL(MovraDisplaySurfaceMTL* surface);
void DestroyMovraRenderBuffersMTL(MovraDisplaySurfaceMTL* surface);

// Begin frame (main display): the next frame number and the engine's back buffer.
void BeginFrameRenderingMTL(MovraDisplaySurfaceMTL* surface);
// Start frame (each display, when the device starts its frame): the layer's next drawable
// becomes the surface's system colour; a display without one is skipped this frame.
void StartFrameRenderingMTL(MovraDisplaySurfaceMTL* surface);
// End frame (each display): its drawable goes back to the layer.
void EndFrameRenderingMTL(MovraDisplaySurfaceMTL* surface);
// After every display ended its frame: the frame's command buffer, when there is one, reports
// this frame number as finished once completed, and is committed.
void CommitFrameMTL();
void PreparePresentMTL(MovraDisplaySurfaceMTL* surface);
void PresentMTL(MovraDisplaySurfaceMTL* surface);

// The number of the frame last begun (0 before the first).
int CurrentFrameNumberMTL();

// The engine's blit of the target colour texture (width x height) to the screen's back buffer
// (screenWidth x screenHeight); false leaves the screen as it is.
typedef bool (*MetalTargetBlitFunction)(mtl::Texture* texture, int width, int height, int screenWidth,
                                        int screenHeight);
void SetMetalTargetBlitFunction(MetalTargetBlitFunction function);
MetalTargetBlitFunction GetMetalTargetBlitFunction();
