#pragma once
// KezBloom: the camera's bloom whose look follows the sun. With the sun in view it uses a
// brighter, higher-threshold sun look and hands the shader the sun's screen point for
// radial streaks; as the sun leaves the view the two looks cross-fade through zero
// intensity. Two moods (A, B) and their lens textures blend into the current settings.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Camera;
struct Material;
struct RenderTexture;
struct Shader;
struct Texture;
} // namespace MovraEngine

namespace Game
{
struct KezBloomSettings : tressel::Object
{
    bool useLensTexture;
    bool bloomEnabled;
    MovraEngine::Texture* lensTexture;
    float lensIntensity;
    float sunRatio;
    float sunIntensity;
    float sunThreshold;
    float sunKnee;
    float fadeStart;
    float fadeEnd;
    float baseIntensity;
    float baseThreshold;
    float baseKnee;
    float spread;
    float sunFadeAngle;
    float innerScaleBase;
    float outerScaleBase;

    void Construct();
    static KezBloomSettings* New();
};

// The sun-driven values of one frame for a combined sun value d.
struct SunLook
{
    float sunFactor;
    float intensityScale; // e: dips to 0 at d = 0.5
};

struct KezBloom : MovraEngine::MovraBehaviour
{
    static int32_t ChainLength;

    KezBloomSettings* settings;
    KezBloomSettings* settingsA;
    KezBloomSettings* settingsB;
    MovraEngine::Component* sun;
    MovraEngine::Camera* cachedCamera;
    MovraEngine::Shader* shader;
    MovraEngine::Texture* lensTextureB;
    float blendWeight;
    int32_t textureFormat;
    bool spareFlag;
    bool debugStop;
    int32_t debugStage;
    MovraEngine::Material* material;
    tressel::ArrayOf<MovraEngine::RenderTexture*>* chainTextures;
    tressel::ArrayOf<tressel::String*>* innerOffsetNames;
    tressel::ArrayOf<tressel::String*>* outerOffsetNames;
    tressel::ArrayOf<MovraEngine::Vector2>* directions;
    float sunAngleH;
    float sunAngleV;
    MovraEngine::Vector3 sunViewport;
    float sunFactor;
    float intensity;
    float threshold;
    float knee;
    float sunFactorCopy;
    float sunMix;
    // A missing material has been reported (once per component).
    bool warnedNoMaterial;
    // The plain copy used without a usable bloom shader.
    MovraEngine::Material* copyMaterial;

    void Construct();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(MovraEngine::RenderTexture* source, MovraEngine::RenderTexture* destination);

    MovraEngine::Camera* get_camera();
    MovraEngine::Shader* get_shaderProperty() { return shader; }
    MovraEngine::Material* get_materialProperty();
    void BlendSettings(float weight, bool bloomFromB);
    void BlitWithBase(MovraEngine::RenderTexture* source, MovraEngine::RenderTexture* destination, int32_t pass);

    // The look for combined sun value d (1 - (1 - a) * sunRatio).
    static SunLook LookFor(float d);
    // The angle factor: 0 with the sun inside the view, 1 at sunFadeAngle beyond its edge.
    float AngleFactor(MovraEngine::Transform* sunTransform, MovraEngine::Transform* cameraTransform,
                      MovraEngine::Camera* cam);

    // Every draw of the effect goes through here (tests watch the passes and sizes).
    static void (*drawObserver)(MovraEngine::Texture* source, MovraEngine::RenderTexture* destination, int32_t pass);

    // The sun values of this frame (kept from the last frame without a camera or sun).
    void UpdateSunValues();

private:
    void Draw(MovraEngine::Texture* source, MovraEngine::RenderTexture* destination, int32_t pass);
    void SetParameters(int32_t halfWidth, int32_t halfHeight);
    void RunChain(MovraEngine::RenderTexture* source, MovraEngine::RenderTexture* destination, int32_t w, int32_t h);
    // The lens composite pass (single or blended) with its textures bound.
    int32_t BindLens(int32_t singlePass, int32_t blendPass);
};

namespace ImageEffectSupport
{
bool CheckEffectSupport(MovraEngine::Shader* shader, bool needDepth, bool needHdr, MovraEngine::Object* effect);
MovraEngine::Material* CreateEffectMaterial(MovraEngine::Shader* shader);
bool DeviceHasComputeShaders();
} // namespace ImageEffectSupport

void LinkKezBloom();
} // namespace Game
