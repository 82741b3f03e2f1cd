#pragma once
// The repaint's held-back draws: while a GUI pass is open, screen textures and texts drawn with
// the GUI's own materials are gathered into runs of one material, texture and clip rectangle,
// each run drawn later as one dynamic-buffer chunk. A draw may join an earlier run of its kind
// only when it overlaps nothing drawn in the runs after that one, so every pixel ends up as if
// drawn in order. Held draws reach the device before any material pass is set, before the target,
// projection or viewport changes, and when the pass closes. Main thread only.
#include <cstdint>

class Material;
class Texture;
class Object;

// Opens or closes a GUI pass (they nest); closing the outermost one draws what is held.
void OpenGUIDrawBatch();
void CloseGUIDrawBatch();
// Draws everything held, in order.
void FlushGUIDrawBatch();
// Makes the text cache draw what is held before it drops a layout (InstallGUIDrawing).
void InstallGUIDrawBatchTextDrop();
// The materials whose draws may be held (instance IDs; 0 for none).
void SetGUIDrawBatchMaterials(int32_t textureMaterial, int32_t textMaterial);
// Holds a draw of `material` with `texture` as its main texture: vertices laid out as
// GUITextureVertex, in the current projection's space, moved by (dx, dy), with the device's view
// and world matrices the identity.
// False when the draw cannot be held: the caller draws it at once (anything held was drawn first).
bool HoldGUIDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, float dx, float dy);

// The corners of a draw's vertices before it is moved.
struct GUIDrawBounds
{
    float x0, y0, x1, y1;
};
// As HoldGUIDraw, for geometry whose makers know it: every index below vertexCount and every
// vertex within `bounds`. Saves the two scans HoldGUIDraw makes to check and measure it.
bool HoldGUIDrawWithin(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                       const uint16_t* indices, uint32_t indexCount, float dx, float dy, const GUIDrawBounds& bounds);
// As HoldGUIDrawWithin, for geometry that stays as it is until the batch is drawn: held where it
// lies instead of copied. A cached text layout's qualifies: the batch is drawn before the text
// mesh cache drops any layout.
bool HoldLastingGUIDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                        const uint16_t* indices, uint32_t indexCount, float dx, float dy, const GUIDrawBounds& bounds);
