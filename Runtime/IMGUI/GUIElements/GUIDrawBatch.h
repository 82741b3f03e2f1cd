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
// The materials whose draws may be held (instance IDs; 0 for none).
void SetGUIDrawBatchMaterials(int32_t textureMaterial, int32_t textMaterial);
// Holds a draw of `material` with `texture` as its main texture: vertices laid out as
// GUITextureVertex, in the current projection's space, moved by (dx, dy), with the device's view
// and world matrices the identity.
// False when the draw cannot be held: the caller draws it at once (anything held was drawn first).
bool HoldGUIDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, float dx, float dy);
