#pragma once
// Native bodies of the internal calls of the rendering classes (the camera, materials,
// shaders, textures, meshes, renderers, render settings and lightmaps). Each unit registers
// its bodies beside them; RegisterRenderingBindings keeps every unit in the program and must
// run before the run time registers its internal calls.
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Rect.h"

class Texture2D;

void RegisterRenderingBindings();

namespace RenderingBindings
{
void LinkCameraBindings();
void LinkTextureBindings();
void LinkMaterialBindings();
void LinkMeshBindings();
void LinkGraphicsBindings();
void LinkRendererBindings();
void LinkLineRendererBindings();
void LinkSpriteBindings();
void LinkParticleBindings();
void LinkSkinnedMeshBindings();

// The oblique-near-plane projection of CalculateObliqueMatrix for a camera-space clip
// plane (a, b, c, d); a singular projection or a zero divisor answers the projection.
Matrix4x4f CalculateObliqueMatrix(const Matrix4x4f& projection, const float plane[4]);

// The atlas packer that Texture2D.PackTextures calls (null entries are skipped; false when
// packing failed); installed by the texture module that provides it.
typedef bool (*PackTexturesFunction)(Texture2D* atlas, int maximumAtlasSize, int count, Texture2D* const* textures,
                                     Rectf* rects, int padding, bool upload, bool makeNoLongerReadable);
void SetPackTexturesFunction(PackTexturesFunction pack);
PackTexturesFunction GetPackTexturesFunction();
} // namespace RenderingBindings
