#pragma once
// The graphics side of the immediate-mode GUI: the 16 x 16 clip texture and the clip
// matrix every GUI shader samples it through, the device set-up of a repaint's clips, and
// the style backgrounds and images drawn as screen textures with the clip material, and
// the style texts laid out by the text mesh cache and drawn with the text clip material.
class Material;
class Texture2D;

// Installs the clip device and the style renderer.
void InstallGUIDrawing();
// The GUI texture clip material (made once from the built-in clip shader; makes sure the
// clip texture exists); null when the shader is missing.
Material* GetGUITextureClipMaterial();
// Replaces the clip material (tests load the shader themselves).
void SetGUITextureClipMaterial(Material* material);
// The same for text ("Internal-GUITextureClipText.shader").
Material* GetGUITextClipMaterial();
void SetGUITextClipMaterial(Material* material);
// Makes the clip texture once and publishes it as the global _GUIClipTexture.
Texture2D* InitGUIClipTexture();
// Forgets the clip texture and material (their device is gone).
void ResetGUIDrawing();
