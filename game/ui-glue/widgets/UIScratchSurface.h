#pragma once
// A scratch card on a mesh: the component gives the mesh's material an opaque alpha mask and
// erases it with a brush along the finger's path, carrying strokes that enter or leave the
// mesh on to the mask's edge; after each stroke step it estimates the share scratched away
// from 100 fixed sample texels. The mask is uploaded once per step.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
// Names the surface expects unless the scene sets others.
inline constexpr const char* kScratchShaderName = "XUI/Scratch Card";
inline constexpr const char* kScratchMaskProperty = "_MaskTex";
inline constexpr const char* kScratchCoverProperty = "_MainTex";
// Logged texts.
inline constexpr const char* kScratchNoBrushError = "UIScratchSurface: no brush texture, nothing can be scratched";
inline constexpr const char* kScratchNoColliderError = "UIScratchSurface: no mesh collider to cast touches on";
inline constexpr const char* kScratchMeasureWarning =
    "UIScratchSurface: cannot measure texture units per pixel (no renderer, the mesh is missed or seen edge-on)";

struct UIScratchSurface : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* target;
    MovraEngine::Camera* eventCamera;
    int32_t maskWidth;
    int32_t maskHeight;
    MovraEngine::Texture2D* brush;
    float scratchedRatio;
    tressel::String* shaderName;
    tressel::String* maskProperty;
    tressel::String* coverProperty;
    MovraEngine::Material* material;
    MovraEngine::Texture2D* mask;
    MovraEngine::Collider* hitCollider;
    MovraEngine::Vector2 uvPerPixel;
    int32_t brushWidth;
    int32_t brushHeight;
    tressel::ArrayOf<MovraEngine::Color>* brushPixels;
    int32_t stampSpacing;
    int32_t lastX;
    int32_t lastY;

    void Ctor();
    void Start() { Setup(); }
    void Setup();
    void Update();

    void ScratchAt(MovraEngine::Vector3 screenPoint, MovraEngine::Vector2 delta);
    void ResetMask();
    void ClearMask();
    void SetCoverTexture(MovraEngine::Texture* texture);
    void EndStroke() { lastX = lastY = -1; }
    bool HasStroke() { return lastX != -1 && lastY != -1; }
    bool IsNewPoint(int32_t x, int32_t y) { return x != lastX || y != lastY; }
    static tressel::ArrayOf<MovraEngine::Color>* MakeFilledPixels(int32_t width, int32_t height,
                                                                  MovraEngine::Color colour);

    void MeasureUvPerPixel();
    bool RaycastSurface(MovraEngine::Vector3 screenPoint, MovraEngine::RaycastHit& hit);
    void StampAlong(int32_t x, int32_t y, MovraEngine::Vector2 screenDirection);
    void Stamp(int32_t x, int32_t y);
    void MeasureScratchedRatio();

private:
    bool ShaderMatches(MovraEngine::Material* candidate);
    void FillMask(MovraEngine::Color colour);
};

namespace detail
{
void LinkUIScratchSurface();
}
} // namespace XUI
