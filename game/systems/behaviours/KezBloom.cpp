/*
 * Draws a camera's bloom, moving between a sun look and a plain look by how far the sun is out of
 * view. For each image OnRenderImage lets UpdateSunValues work out the factors, SetParameters load
 * them into the material, and then either RunChain go through pooled smaller textures or a single
 * pass draw the picture. BlendSettings works outside that path: it mixes settingsA and settingsB
 * into `settings`, which the next image reads. Materials are made on demand and destroyed in
 * OnDisable, so they are reached through the getters.
 */
#include "game/systems/behaviours/KezBloom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Mathf;
using MovraEngine::Object;
using MovraEngine::RenderTexture;
using MovraEngine::Texture;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

constexpr int32_t kDepthFormat = 1;
constexpr int32_t kHalfFloatFormat = 2;
constexpr int32_t kDontSave = 4;

tressel::ClassDef<KezBloomSettings, tressel::Object> s_KezBloomSettings(
    "Game.dll", "Game", "KezBloomSettings", [](tressel::ClassBuilder<KezBloomSettings>& c) {
        c.Field("useLensTexture", &KezBloomSettings::useLensTexture);
        c.Field("bloomEnabled", &KezBloomSettings::bloomEnabled);
        c.Field("lensTexture", &KezBloomSettings::lensTexture);
        c.Field("lensIntensity", &KezBloomSettings::lensIntensity);
        // The field is kept at hand because two attributes go on it: a tooltip saying that 1 gives
        // the sun its effect, 0 uses plain bloom and values outside 0 to 1 are not advised, and a
        // range with the same limits.
        tressel::Field* sunRatio = c.Field("sunRatio", &KezBloomSettings::sunRatio).Get();
        MovraEngine::DeclareAttributeWith<MovraEngine::FieldTooltipAttribute>(
            c.GetClass(), sunRatio, "阳光比例， 1： 起效，0： 完全使用Bloom  不推荐使用 0-1 以外的值");
        MovraEngine::DeclareAttributeWith<MovraEngine::FieldRangeAttribute>(c.GetClass(), sunRatio, 0.0f, 1.0f);
        c.Field("sunIntensity", &KezBloomSettings::sunIntensity);
        c.Field("sunThreshold", &KezBloomSettings::sunThreshold);
        c.Field("sunKnee", &KezBloomSettings::sunKnee);
        c.Field("fadeStart", &KezBloomSettings::fadeStart);
        c.Field("fadeEnd", &KezBloomSettings::fadeEnd);
        c.Field("baseIntensity", &KezBloomSettings::baseIntensity);
        c.Field("baseThreshold", &KezBloomSettings::baseThreshold);
        c.Field("baseKnee", &KezBloomSettings::baseKnee);
        c.Field("spread", &KezBloomSettings::spread);
        c.Field("sunFadeAngle", &KezBloomSettings::sunFadeAngle);
        c.Field("innerScaleBase", &KezBloomSettings::innerScaleBase);
        c.Field("outerScaleBase", &KezBloomSettings::outerScaleBase);
        c.Method<static_cast<void (KezBloomSettings::*)()>(&KezBloomSettings::Construct)>(".ctor");
    });

tressel::ClassDef<KezBloom, MovraEngine::MovraBehaviour> s_KezBloom(
    "Game.dll", "Game", "KezBloom", [](tressel::ClassBuilder<KezBloom>& c) {
        MovraEngine::DeclareAttributeWith<MovraEngine::ComponentMenuPathAttribute>(c.GetClass(), nullptr,
                                                                                   "Image Effects/Cinematic/KezBloom");
        // get_camera looks for the camera on the component's own object, so one is required there.
        MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Camera>());
        c.StaticField("ChainLength", &KezBloom::ChainLength);
        c.Field("settings", &KezBloom::settings);
        c.Field("settingsA", &KezBloom::settingsA);
        c.Field("settingsB", &KezBloom::settingsB);
        c.Field("sun", &KezBloom::sun);
        c.Field("cachedCamera", &KezBloom::cachedCamera, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("shader", &KezBloom::shader);
        c.Field("lensTextureB", &KezBloom::lensTextureB);
        c.Field("blendWeight", &KezBloom::blendWeight);
        c.Field("textureFormat", &KezBloom::textureFormat);
        c.Field("spareFlag", &KezBloom::spareFlag);
        c.Field("debugStop", &KezBloom::debugStop);
        c.Field("debugStage", &KezBloom::debugStage);
        // The members flagged as not serialized are rebuilt at run time, by Construct or on
        // demand, so a saved copy would be of no use.
        c.Field("material", &KezBloom::material, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("chainTextures", &KezBloom::chainTextures, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("innerOffsetNames", &KezBloom::innerOffsetNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("outerOffsetNames", &KezBloom::outerOffsetNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("directions", &KezBloom::directions, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("sunAngleH", &KezBloom::sunAngleH, tressel::kFieldPrivate);
        c.Field("sunAngleV", &KezBloom::sunAngleV, tressel::kFieldPrivate);
        c.Field("sunViewport", &KezBloom::sunViewport, tressel::kFieldPrivate);
        c.Field("sunFactor", &KezBloom::sunFactor, tressel::kFieldPrivate);
        c.Field("intensity", &KezBloom::intensity, tressel::kFieldPrivate);
        c.Field("threshold", &KezBloom::threshold, tressel::kFieldPrivate);
        c.Field("knee", &KezBloom::knee, tressel::kFieldPrivate);
        c.Field("sunFactorCopy", &KezBloom::sunFactorCopy, tressel::kFieldPrivate);
        c.Field("sunMix", &KezBloom::sunMix, tressel::kFieldPrivate);
        c.Field("warnedNoMaterial", &KezBloom::warnedNoMaterial, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("copyMaterial", &KezBloom::copyMaterial, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&KezBloom::Construct>(".ctor");
        c.Method<&KezBloom::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&KezBloom::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&KezBloom::OnRenderImage>("OnRenderImage", MovraEngine::kPrivateMethod);
        c.Method<&KezBloom::get_camera>("get_camera");
        c.Method<&KezBloom::get_shaderProperty>("get_shaderProperty");
        c.Method<&KezBloom::get_materialProperty>("get_materialProperty");
        c.Method<&KezBloom::BlendSettings>("BlendSettings");
        c.Method<&KezBloom::BlitWithBase>("BlitWithBase");
    });

// A reference can outlive the engine object it stands for, so a null test alone is not enough
// before use.
bool BloomAlive(Object* object) { return object != nullptr && Object::IsAlive(object); }

tressel::String* BloomName(const char* text) { return tressel::NewString(text); }

// Shader property names, made once and held by handles.
struct PropertyNames
{
    tressel::String* threshold = BloomName("_Threshold");
    tressel::String* sunFactor = BloomName("_SunFactor");
    tressel::String* curve = BloomName("_Curve");
    tressel::String* sunPosition = BloomName("_SunPos");
    tressel::String* fadeStart = BloomName("_FadeStart");
    tressel::String* fadeWidth = BloomName("_FadeWidth");
    tressel::String* intensity = BloomName("_Intensity");
    tressel::String* sunFactorCopy = BloomName("_SunFactor2");
    tressel::String* lensVector = BloomName("_LensParams");
    tressel::String* lensA = BloomName("_LensA");
    tressel::String* lensB = BloomName("_LensB");
    tressel::String* blend = BloomName("_LensBlend");
    tressel::String* baseTexture = BloomName("_BaseTex");
};

PropertyNames& BloomNames()
{
    // Built on the first call and not during static initialisation. The struct lives in native
    // memory, so the strings in it need handles to stay alive.
    static PropertyNames* names = [] {
        auto* made = new PropertyNames();
        // A name added to PropertyNames must be added to this list too, or nothing would keep its
        // string from being collected.
        for (tressel::String** slot : {&made->threshold, &made->sunFactor, &made->curve, &made->sunPosition,
                                       &made->fadeStart, &made->fadeWidth, &made->intensity, &made->sunFactorCopy,
                                       &made->lensVector, &made->lensA, &made->lensB, &made->blend, &made->baseTexture})
            tressel::NewGCHandle(*slot); // kept for the life of the process
        return made;
    }();
    return *names;
}

// Gives the prefix with 0 to 7 appended, such as _InnerOff0 to _InnerOff7, one name for each entry
// of `directions`.
tressel::ArrayOf<tressel::String*>* OffsetNames(const char* prefix)
{
    auto* names = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String*>(), 8);
    for (int32_t i = 0; i < 8; ++i)
        names->Items()[i] = BloomName((std::string(prefix) + std::to_string(i)).c_str());
    return names;
}

void BloomWarn(const char* text, Object* context)
{
    MovraEngine::Debug::LogWarning(BloomName(text), context);
}
} // namespace

// Read in Construct to size chainTextures. RunChain uses five entries and raises if there are
// fewer.
int32_t KezBloom::ChainLength = 6;
// When set, it is told of each draw made through Draw, just before the blit. The plain copy used
// without a bloom shader does not pass through it.
void (*KezBloom::drawObserver)(Texture*, RenderTexture*, int32_t) = nullptr;

// The sun and base values form pairs: UpdateSunValues and OnRenderImage interpolate from the base
// value to the sun value by sunFactor.
void KezBloomSettings::Construct()
{
    useLensTexture = false;
    bloomEnabled = true;
    lensTexture = nullptr;
    lensIntensity = 1.0f;
    sunRatio = 1.0f;
    sunIntensity = 4.0f;
    sunThreshold = 0.9f;
    sunKnee = 0.4f;
    fadeStart = 0.5f;
    fadeEnd = 0.7f;
    baseIntensity = 2.0f;
    baseThreshold = 0.8f;
    baseKnee = 0.6f;
    spread = 4.0f;
    sunFadeAngle = 25.0f;
    innerScaleBase = 0.985f;
    outerScaleBase = 0.93f;
}

KezBloomSettings* KezBloomSettings::New()
{
    auto* made = static_cast<KezBloomSettings*>(tressel::NewObject(tressel::ClassOf<KezBloomSettings>()));
    made->Construct();
    return made;
}

void KezBloom::Construct()
{
    MovraBehaviour::Construct();
    // Three separate objects, so that BlendSettings can overwrite `settings` without changing
    // either of its sources.
    settings = KezBloomSettings::New();
    settingsA = KezBloomSettings::New();
    settingsB = KezBloomSettings::New();
    debugStage = 4;
    // A negative ChainLength gives an empty array here instead of a negative size.
    chainTextures = tressel::NewArrayOf<RenderTexture*>(tressel::ClassOf<RenderTexture*>(), std::max(ChainLength, 0));
    innerOffsetNames = OffsetNames("_InnerOff");
    outerOffsetNames = OffsetNames("_OuterOff");
    directions = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 8);
    // About 1 divided by the square root of 2, so the diagonal neighbours lie at distance 1 like
    // the straight ones. Their order matters, as entry i goes with offset name i.
    const float d = 0.7071f;
    const Vector2 neighbours[8] = {Vector2(-d, -d), Vector2(0, -1), Vector2(d, -d), Vector2(-1, 0),
                                   Vector2(1, 0),   Vector2(-d, d), Vector2(0, 1),  Vector2(d, d)};
    for (int32_t i = 0; i < 8; ++i)
        directions->Items()[i] = neighbours[i];
}

void KezBloom::OnEnable()
{
    // Neither depth nor half-float textures are asked for, so the outcome rests on the shader and
    // the device's basic support for image effects.
    if (!ImageEffectSupport::CheckEffectSupport(shader, false, false, this))
        set_enabled(false);
}

void KezBloom::OnDisable()
{
    if (BloomAlive(material))
        Object::DestroyImmediate(material);
    // Cleared so that the getter makes a new material if the component is enabled again.
    material = nullptr;
    if (BloomAlive(copyMaterial))
        Object::DestroyImmediate(copyMaterial);
    copyMaterial = nullptr;
}

MovraEngine::Camera* KezBloom::get_camera()
{
    if (!BloomAlive(cachedCamera))
        cachedCamera = get_gameObject()->GetComponent<MovraEngine::Camera>();
    return cachedCamera;
}

MovraEngine::Material* KezBloom::get_materialProperty()
{
    // The result is null when the shader is missing or unsupported, and creation is then tried
    // again at the next call. OnRenderImage tests for this before it uses the material.
    if (!BloomAlive(material))
        material = ImageEffectSupport::CreateEffectMaterial(shader);
    return material;
}

// Maps d, from 0 for the sun look to 1 for the plain look, to a sun factor and an intensity scale.
// The scale falls to 0 at d = 0.5, where the factor reaches 0 as well, and then rises again, so
// the change of look is finished while the bloom is dark. At d = 0.25 the factor is 0.5 and the
// scale about 0.21, since the square root makes it fall sooner; at d = 0.75 they are 0 and 0.5.
SunLook KezBloom::LookFor(float d)
{
    if (d <= 0.0f)
        return {1.0f, 1.0f};
    if (d < 0.5f)
        return {Mathf::SmoothStep(1.0f, 0.0f, 2.0f * d), Mathf::SmoothStep(1.0f, 0.0f, std::sqrt(2.0f * d))};
    return {0.0f, d < 1.0f ? Mathf::SmoothStep(0.0f, 1.0f, 2.0f * (d - 0.5f)) : 1.0f};
}

// Returns 0 while the sun is within the view and rises to 1 as it moves sunFadeAngle degrees past
// the side edge. With a field of view of 60, aspect 2 and a fade of 25, the side edge is taken as
// 30 * 2 = 60 degrees, so a horizontal angle of 70 gives 10 / 25 = 0.4.
float KezBloom::AngleFactor(MovraEngine::Transform* sunTransform, MovraEngine::Transform* cameraTransform,
                            MovraEngine::Camera* cam)
{
    // The sun's forward axis is the way its light travels, so the direction towards the sun is its
    // opposite.
    const Vector3 toSun = Vector3::Scale(sunTransform->get_forward(), Vector3(-1.0f, -1.0f, -1.0f));
    const Vector3 v = cameraTransform->InverseTransformDirection(toSun);
    const Vector3 forward(0.0f, 0.0f, 1.0f);
    // Leaving out one axis at a time splits the direction into a sideways and an upright angle.
    // Both are unsigned, so left and right, or up and down, count alike.
    sunAngleH = Vector3::Angle(Vector3::Normalize(Vector3(v.x, 0.0f, v.z)), forward);
    sunAngleV = Vector3::Angle(Vector3::Normalize(Vector3(0.0f, v.y, v.z)), forward);
    const float g = cam->get_fieldOfView() / 2.0f;
    const float aspect = cam->get_aspect();
    const float fade = settings->sunFadeAngle;
    const float h = Mathf::Clamp01((sunAngleH - g * aspect) / fade);
    // The upright fade is shorter by the aspect: in the same example it takes 12.5 degrees, so a
    // vertical angle of 35 gives 5 / 12.5 = 0.4.
    const float u = Mathf::Clamp01((sunAngleV - g) / (fade / aspect));
    // Being out of view along one axis is enough, so the larger value counts.
    return std::max(h, u);
}

void KezBloom::UpdateSunValues()
{
    MovraEngine::Camera* cam = get_camera();
    // Without a camera or a sun the values from the last successful update stay in use.
    if (!BloomAlive(cam) || !BloomAlive(sun))
        return;
    MovraEngine::Transform* own = get_transform();
    MovraEngine::Transform* sunTransform = sun->get_transform();
    // The sun is treated as a direction, so the projected point is one step from the camera
    // towards it, not the sun object's own position.
    sunViewport = cam->WorldToViewportPoint(Vector3::Subtract(own->get_position(), sunTransform->get_forward()));
    const float a = AngleFactor(sunTransform, own, cam);
    // A sunRatio of 1 leaves the angle factor as it is and 0 forces the plain look. With a = 0.4
    // and a ratio of 0.5 the result is 1 - 0.6 * 0.5 = 0.7.
    sunMix = 1.0f - (1.0f - a) * settings->sunRatio;
    const SunLook look = LookFor(sunMix);
    sunFactor = look.sunFactor;
    sunFactorCopy = look.sunFactor;
    // With the default settings and sunMix 0.25 this is about 0.21 * 3 = 0.62, where 3 lies
    // halfway between the base 2 and the sun's 4.
    intensity = look.intensityScale * Mathf::Lerp(settings->baseIntensity, settings->sunIntensity, sunFactor);
    knee = Mathf::Lerp(settings->baseKnee, settings->sunKnee, sunFactor);
}

// Loads the material for the current image. It needs the sun values and the threshold to be set
// already and takes half the source size, from which the sampling offsets are derived.
void KezBloom::SetParameters(int32_t hw, int32_t hh)
{
    PropertyNames& n = BloomNames();
    const float lo = static_cast<float>(std::min(hw, hh));
    const float hi = static_cast<float>(std::max(hw, hh));
    MovraEngine::Material* m = get_materialProperty();
    m->SetFloat(n.threshold, threshold);
    m = get_materialProperty();
    m->SetFloat(n.sunFactor, sunFactor);
    // The small addend keeps 0.25 / k finite when the threshold or the knee is 0. A threshold of
    // 0.9 and a knee of 0.4 give k = 0.36 and the vector (0.54, 0.72, 0.69, 0), rounded.
    const float k = threshold * knee + 0.00001f;
    get_materialProperty()->SetVector(n.curve, Vector4(threshold - k, 2.0f * k, 0.25f / k, 0.0f));
    MovraEngine::Camera* cam = get_camera();
    const float aspect = BloomAlive(cam) ? cam->get_aspect() : 1.0f;
    get_materialProperty()->SetVector(n.sunPosition, Vector4(sunViewport.x, sunViewport.y, 1.0f, 1.0f / aspect));
    get_materialProperty()->SetFloat(n.fadeStart, settings->fadeStart);
    // The material gets a width, not an end: 0.5 and 0.7 give 0.2. An end before the start gives
    // 0.
    get_materialProperty()->SetFloat(n.fadeWidth, Mathf::Clamp01(settings->fadeEnd - settings->fadeStart));
    get_materialProperty()->SetFloat(n.intensity, std::max(0.0f, intensity));
    get_materialProperty()->SetFloat(n.sunFactorCopy, sunFactorCopy);

    // Turns the spread from texels into texture coordinates. At 960 by 540 with spread 4, m1 is 4
    // / 540 and r is 960 / 540, so the x offset m1 / r becomes 4 / 960: four texels along either
    // axis.
    const float m1 = settings->spread / lo;
    const float r = hi / lo;
    for (int32_t i = 0; i < 8; ++i)
    {
        // The exponent runs from -3 to 4, so the scale offsets have both signs with 0 at i = 3. A
        // base of 0.985 gives about 0.046 at i = 0 and -0.059 at i = 7.
        const float s = std::pow(settings->innerScaleBase, static_cast<float>(i - 3)) - 1.0f;
        const Vector2 dir = directions->Items()[i];
        get_materialProperty()->SetVector(innerOffsetNames->Items()[i], Vector4(s, s, m1 * dir.x / r, m1 * dir.y));
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        // Here the exponent starts at 0, so with a base below 1 the offsets go one way: 0.93 gives
        // 0 at i = 0 and about -0.40 at i = 7. The neighbour distance is twice that of the inner
        // set.
        const float s = std::pow(settings->outerScaleBase, static_cast<float>(i)) - 1.0f;
        const Vector2 dir = directions->Items()[i];
        get_materialProperty()->SetVector(outerOffsetNames->Items()[i],
                                          Vector4(s, s, 2.0f * m1 * dir.x / r, 2.0f * m1 * dir.y));
    }
    // The texture must be alive because its size is read. If only one side of a blend has a lens,
    // BlendSettings has put that one here.
    if (settings->useLensTexture && BloomAlive(settings->lensTexture))
    {
        Texture* lens = settings->lensTexture;
        get_materialProperty()->SetVector(
            n.lensVector, Vector4(1.0f / static_cast<float>(lens->get_width()), 1.0f / static_cast<float>(lens->get_height()),
                                  static_cast<float>(lens->get_height() - 1), settings->lensIntensity));
    }
}

void KezBloom::Draw(Texture* source, RenderTexture* destination, int32_t pass)
{
    if (drawObserver != nullptr)
        drawObserver(source, destination, pass);
    MovraEngine::Graphics::Blit(source, destination, get_materialProperty(), pass);
}

// Binds the lens textures and returns the pass to draw with. A weight strictly between 0.001 and
// 0.999 binds both and picks blendPass; otherwise the nearer texture is bound alone, so a weight
// of 1 binds lensTextureB and returns singlePass.
int32_t KezBloom::BindLens(int32_t singlePass, int32_t blendPass)
{
    PropertyNames& n = BloomNames();
    const float w = blendWeight;
    if (w > 0.001f && w < 0.999f)
    {
        get_materialProperty()->SetTexture(n.lensA, settings->lensTexture);
        get_materialProperty()->SetTexture(n.lensB, lensTextureB);
        get_materialProperty()->SetFloat(n.blend, w);
        return blendPass;
    }
    get_materialProperty()->SetTexture(n.lensA, w < 0.5f ? settings->lensTexture : lensTextureB);
    return singlePass;
}

// Takes half the source size and fills chain[0] to chain[4] in turn, each drawn from the one
// before, then composites the last over the source. For a 1920 by 1080 source the first three are
// 960 by 540 and the last two 480 by 270.
void KezBloom::RunChain(RenderTexture* source, RenderTexture* destination, int32_t w, int32_t h)
{
    PropertyNames& n = BloomNames();
    if (chainTextures == nullptr || tressel::ArrayLength(chainTextures) < 5)
        tressel::RaiseNullReferenceEmpty();
    RenderTexture** chain = chainTextures->Items();
    chain[0] = RenderTexture::GetTemporary(w, h, 0, textureFormat);
    Draw(source, chain[0], 0);
    struct StageSpec
    {
        int32_t width, height, pass;
    };
    const StageSpec stages[4] = {{w, h, 3}, {w, h, 4}, {w / 2, h / 2, 4}, {w / 2, h / 2, 5}};
    for (int32_t k = 1; k <= 4; ++k)
    {
        const StageSpec& stage = stages[k - 1];
        RenderTexture* previous = chain[k - 1];
        // Requested before the previous texture goes back to the pool; the other way round, the
        // pool could return the same texture as both source and target.
        chain[k] = RenderTexture::GetTemporary(stage.width, stage.height, 0, textureFormat);
        get_materialProperty()->SetTexture(n.baseTexture, previous);
        // Returned before the draw: the pool hands it out again only on a later request.
        RenderTexture::ReleaseTemporary(previous);
        Draw(previous, chain[k], stage.pass);
    }
    RenderTexture* result = chain[4];
    // Ends the chain before the composite. The last texture still has to go back to the pool on
    // this path.
    if (debugStop && debugStage != 5)
    {
        RenderTexture::ReleaseTemporary(result);
        return;
    }
    // For the composite the base texture is the untouched source, while the chain's result is the
    // texture being blitted.
    get_materialProperty()->SetTexture(n.baseTexture, source);
    RenderTexture::ReleaseTemporary(result);
    // Pass 7 composites without a lens, 8 with one lens texture and 9 with a mix of two.
    const int32_t pass = settings->useLensTexture ? BindLens(8, 9) : 7;
    Draw(result, destination, pass);
}

void KezBloom::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Comes first because the threshold and the material parameters below depend on the sunFactor
    // it sets.
    UpdateSunValues();
    if (!BloomAlive(get_materialProperty()))
    {
        // Without its shader the picture still reaches the screen, unbloomed.
        if (!warnedNoMaterial)
        {
            // One warning for the component, not one for each image.
            warnedNoMaterial = true;
            BloomWarn("KezBloom: no usable bloom shader; the image is copied unchanged", this);
        }
        // Kept for later images and destroyed in OnDisable together with the bloom material.
        if (!BloomAlive(copyMaterial))
        {
            MovraEngine::Shader* copy = MovraEngine::Shader::Find(BloomName("Hidden/BlitCopy"));
            copyMaterial = ImageEffectSupport::CreateEffectMaterial(copy);
        }
        if (BloomAlive(copyMaterial))
            MovraEngine::Graphics::Blit(source, destination, copyMaterial, -1);
        return;
    }
    const int32_t hw = source->get_width() / 2;
    const int32_t hh = source->get_height() / 2;
    // With the default settings and a sunFactor of 0.5 this is 0.85, halfway between 0.8 and 0.9.
    threshold = Mathf::Clamp01(Mathf::Lerp(settings->baseThreshold, settings->sunThreshold, sunFactor));
    SetParameters(hw, hh);
    // With bloom off a single pass does the work: 12 without a lens, 10 with one lens texture and
    // 11 with a mix of two.
    if (settings->bloomEnabled)
        RunChain(source, destination, hw, hh);
    // A lens composite without either lens texture takes the plain path: drawing nothing would
    // leave the destination with whatever it held before.
    else if (!settings->useLensTexture || (!BloomAlive(settings->lensTexture) && !BloomAlive(lensTextureB)))
        Draw(source, destination, 12);
    else
        Draw(source, destination, BindLens(10, 11));
}

// Sets `settings` to a mix in which x = 0 gives settingsA and x = 1 gives settingsB. The bloom
// switch cannot be interpolated, so the caller picks its side with bloomFromB. All three settings
// objects must exist, as they are read without a null test.
void KezBloom::BlendSettings(float x, bool bloomFromB)
{
    KezBloomSettings* a = settingsA;
    KezBloomSettings* b = settingsB;
    KezBloomSettings* s = settings;
    const bool aLens = BloomAlive(a->lensTexture);
    const bool bLens = BloomAlive(b->lensTexture);
    s->bloomEnabled = bloomFromB ? b->bloomEnabled : a->bloomEnabled;
    // A side counts only if it asks for the lens and its texture is alive.
    s->useLensTexture = (a->useLensTexture && aLens) || (b->useLensTexture && bLens);
    // With neither bloom nor lens to draw the component turns itself off, and a later blend that
    // needs one of them turns it on again.
    set_enabled(s->bloomEnabled || s->useLensTexture);
    s->lensTexture = a->lensTexture;
    lensTextureB = b->lensTexture;
    if (s->useLensTexture)
    {
        // Two live textures are cross-faded by blendWeight. With only one, its intensity fades
        // instead: at x = 0.3 a lens found only in settingsA gets 0.7, and one found only in
        // settingsB gets 0.3. At least one is alive here, or useLensTexture would be false.
        if (aLens && bLens)
        {
            blendWeight = x;
            s->lensIntensity = Mathf::Lerp(a->lensIntensity, b->lensIntensity, x);
        }
        else
        {
            s->lensTexture = aLens ? a->lensTexture : b->lensTexture;
            s->lensIntensity = aLens ? 1.0f - x : x;
        }
    }
    // A float setting missing from this list would keep its old value through a blend.
    // lensIntensity is not in it because it is set above by its own rule.
    float KezBloomSettings::*const floats[13] = {
        &KezBloomSettings::sunRatio,      &KezBloomSettings::sunIntensity,  &KezBloomSettings::sunThreshold,
        &KezBloomSettings::sunKnee,       &KezBloomSettings::fadeStart,     &KezBloomSettings::fadeEnd,
        &KezBloomSettings::baseIntensity, &KezBloomSettings::baseThreshold, &KezBloomSettings::baseKnee,
        &KezBloomSettings::spread,        &KezBloomSettings::sunFadeAngle,  &KezBloomSettings::innerScaleBase,
        &KezBloomSettings::outerScaleBase};
    for (float KezBloomSettings::*field : floats)
        s->*field = Mathf::Lerp(a->*field, b->*field, x);
}

void KezBloom::BlitWithBase(RenderTexture* source, RenderTexture* destination, int32_t pass)
{
    // The source is bound a second time as the base texture, as the chain steps do, for passes
    // that read it under that name.
    get_materialProperty()->SetTexture(BloomNames().baseTexture, source);
    Draw(source, destination, pass);
}

namespace ImageEffectSupport
{
// Tests the shader first, then the device, then the optional formats, and warns about the first
// thing that fails. It does not disable the effect itself; the caller acts on the false.
bool CheckEffectSupport(MovraEngine::Shader* shader, bool needDepth, bool needHdr, Object* effect)
{
    if (BloomAlive(shader) && shader->get_isSupported())
    {
        if (!MovraEngine::SystemInfo::get_supportsImageEffects() || !MovraEngine::SystemInfo::get_supportsRenderTextures())
        {
            BloomWarn("Image effects are not supported on this device", effect);
            return false;
        }
        if (needDepth && !MovraEngine::SystemInfo::SupportsRenderTextureFormat(kDepthFormat))
        {
            BloomWarn("Depth render textures are not supported on this device", effect);
            return false;
        }
        if (needHdr && !MovraEngine::SystemInfo::SupportsRenderTextureFormat(kHalfFloatFormat))
        {
            BloomWarn("Half-float render textures are not supported on this device", effect);
            return false;
        }
        return true;
    }
    // The effect may be null or destroyed, in which case it has no name to report.
    const std::string name = BloomAlive(effect) ? tressel::StringToUtf8(effect->get_name()) : std::string("?");
    const char* reason = BloomAlive(shader) ? "its shader is not supported" : "it has no shader";
    BloomWarn(("The image effect " + name + " is disabled: " + reason).c_str(), effect);
    return false;
}

// Returns null for a missing or unsupported shader, so callers test the result. The caller owns
// the material and has to destroy it, as KezBloom does in OnDisable.
MovraEngine::Material* CreateEffectMaterial(MovraEngine::Shader* shader)
{
    if (!BloomAlive(shader) || !shader->get_isSupported())
        return nullptr;
    MovraEngine::Material* made = MovraEngine::Material::New(shader);
    made->set_hideFlags(kDontSave);
    return made;
}

bool DeviceHasComputeShaders()
{
    // The shader level and the device's own report must both allow compute shaders.
    return MovraEngine::SystemInfo::get_graphicsShaderLevel() >= 50 && MovraEngine::SystemInfo::get_supportsComputeShaders();
}
} // namespace ImageEffectSupport

void LinkKezBloom() {}
} // namespace Game
