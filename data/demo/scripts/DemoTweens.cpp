/*
 * Drives a small scene of moving objects through the ObjectTween calls and logs their progress.
 * Start makes the path and the primitives, then StartTweens launches the long tweens from tables
 * of named arguments; these report back through methods named by string. Update runs on a frame
 * count for the click, the pause and the resume, and restarts the following tweens every frame
 * from the crate's current position. The crate is thus the centre: the marker follows it, and the
 * barrel shakes when it comes near. The path array must exist before anything else, since drawing,
 * measuring and the crate's tween all use it.
 */
#include "data/demo/scripts/DemoTweens.h"
#include "data/demo/scripts/DemoMeshes.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

#include "base/FormatString.h"
#include "game/tween/ObjectTween.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Vector3;

// Seconds per lap of the crate.
constexpr float kLapSeconds = 8.0f;
// Points of the drawn loop.
constexpr int32_t kLineSamples = 64;
// Shared by the marker's travel, through its table, and by its turning, through a direct argument,
// so both keep the same pace.
constexpr float kMarkerDuration = 0.6f;
constexpr float kLanternDuration = 1.0f;
// The loop closes on its first point: three corners around (4, 0, 2), the first repeated.
constexpr Vector3 kLoop[] = {Vector3(1.8f, 0.35f, 0.6f), Vector3(6.4f, 0.35f, 0.9f), Vector3(4.0f, 0.35f, 4.4f),
                             Vector3(1.8f, 0.35f, 0.6f)};
// Has to match the number of entries in kLoop: Start copies that many and sizes the fractions
// array by it.
constexpr int32_t kLoopPoints = 4;
// The cart's run over the loop, one way, then back.
constexpr float kTweenCartSeconds = 8.0f;
constexpr float kTweenRecoilEvery = 3.0f;
// Distance on the ground from the barrel within which the crate sets it shaking.
constexpr float kTweenBarrelReach = 1.3f;
constexpr int32_t kTweenClickFrame = 60;
// Both ends are frame counts: the pause covers frames 200 to 229, and frame 230 already runs as
// usual.
constexpr int32_t kTweenPauseFrame = 200;
constexpr int32_t kTweenResumeFrame = 230;
constexpr float kTweenQuarter = 25.0f;
const Vector3 kTweenBarrelPlace(6.9f, 0.45f, 1.8f);

void LogTweens(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

namespace TV = Game::TweenValues;

// Builds the argument table of one tween from name and value pairs. The values must already be
// managed objects, so numbers, colours and enum values are boxed by the caller. A name given twice
// keeps its last value.
tressel::Hashtable* DemoTweenTable(std::initializer_list<std::pair<const char*, tressel::Object*>> entries)
{
    tressel::Hashtable* table = tressel::Hashtable::New();
    for (const auto& entry : entries)
        table->set_Item(tressel::NewString(entry.first), entry.second);
    return table;
}

// A short click: a twentieth of a second of a fading 1.2 kHz tone, made here because the demo
// data holds no sound asset.
MovraEngine::Object* MakeTweenClick()
{
    constexpr int kRate = 8000;
    // 8000 / 20 gives 400 samples, which is 0.05 seconds in one channel.
    constexpr int kFrames = kRate / 20;
    AudioClip* clip = AudioClip::Create("TweenClick", kFrames, 1, kRate, false, false);
    std::vector<float> samples(kFrames);
    // The last factor falls in a straight line from 1: sample 200 is at half strength, with a peak
    // of 0.3, and sample 399 is nearly silent, so the tone doesn't break off with a jump.
    for (int i = 0; i < kFrames; ++i)
        samples[i] = 0.6f * std::sin(6.2831853f * 1200.0f * static_cast<float>(i) / kRate) *
                     (1.0f - static_cast<float>(i) / kFrames);
    clip->SetData(samples.data(), kFrames, 0);
    // The clip is a native object; scripts and tween tables need its managed wrapper, which is
    // what is returned.
    return static_cast<MovraEngine::Object*>(GetScriptingWrapper(clip));
}

// Makes one coloured object of the scene. An object without a renderer is still returned, just
// without the colour.
MovraEngine::GameObject* Primitive(MovraEngine::PrimitiveType type, const char* name, Vector3 position, Vector3 scale,
                                   Color colour)
{
    MovraEngine::GameObject* object = MovraEngine::GameObject::CreatePrimitive(type);
    object->set_name(tressel::NewString(name));
    object->get_transform()->set_position(position);
    object->get_transform()->set_localScale(scale);
    if (auto* renderer = object->GetComponent<MovraEngine::Renderer>())
        renderer->get_material()->set_color(colour);
    return object;
}

struct DemoTweens : MovraEngine::MovraBehaviour
{
    // Also tells Update whether Start has run: null means nothing is set up yet.
    Game::Vector3Array* loop;
    MovraEngine::GameObject* crate;
    MovraEngine::GameObject* marker;
    MovraEngine::GameObject* lantern;
    MovraEngine::GameObject* sphere;
    MovraEngine::GameObject* barrel;
    MovraEngine::GameObject* banner;
    // One table kept for the marker. The duration is set once in Start, and Update replaces only
    // the location.
    tressel::Hashtable* markerTravel;
    MovraEngine::Object* click;
    int32_t frames;
    // Quarters of the custom value already logged, from 0 to 4.
    int32_t quartersLogged;
    // Time at which the sphere's next recoil is due, on the clock of Time::get_time.
    float nextRecoil;

    void Start()
    {
        loop = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), kLoopPoints);
        for (int32_t i = 0; i < kLoopPoints; ++i)
            loop->Items()[i] = kLoop[i];
        crate = Primitive(MovraEngine::PrimitiveType::Cube, "TweenCrate", kLoop[0], Vector3(0.6f, 0.6f, 0.6f),
                          Color{0.62f, 0.42f, 0.22f, 1.0f});
        marker = Primitive(MovraEngine::PrimitiveType::Sphere, "TweenMarker", Vector3(4.0f, 0.9f, 2.0f), Vector3(0.35f, 0.35f, 0.35f),
                           Color{0.2f, 0.45f, 0.95f, 1.0f});
        lantern = Primitive(MovraEngine::PrimitiveType::Cube, "TweenLantern", Vector3(1.4f, 0.6f, 3.6f), Vector3(0.35f, 1.2f, 0.35f),
                            Color{1.0f, 1.0f, 1.0f, 1.0f});
        // When no unlit material is available, the lantern keeps the white that Primitive gave it.
        // The banner below is handled the same way.
        if (MovraEngine::Material* glow = UnlitMaterial(Color{1.0f, 0.8f, 0.3f, 1.0f}))
            lantern->GetComponent<MovraEngine::Renderer>()->set_material(glow);
        sphere = Primitive(MovraEngine::PrimitiveType::Sphere, "TweenSphere", Vector3(7.0f, 0.6f, 3.6f),
                           Vector3(0.6f, 0.6f, 0.6f), Color{0.85f, 0.3f, 0.75f, 1.0f});
        barrel = Primitive(MovraEngine::PrimitiveType::Cylinder, "TweenBarrel", kTweenBarrelPlace, Vector3(0.45f, 0.45f, 0.45f),
                           Color{0.45f, 0.3f, 0.15f, 1.0f});
        banner = Primitive(MovraEngine::PrimitiveType::Cube, "TweenBanner", Vector3(2.6f, 1.6f, 5.2f), Vector3(1.6f, 0.9f, 0.08f),
                           Color{1.0f, 1.0f, 1.0f, 1.0f});
        if (MovraEngine::Material* cloth = UnlitMaterial(Color{0.9f, 0.9f, 0.95f, 1.0f}))
            banner->GetComponent<MovraEngine::Renderer>()->set_material(cloth);
        // The order from here matters: the path array is filled, the objects exist, and the screen
        // fade is created before StartTweens asks for a fade.
        DrawLoop();
        Game::ObjectTween::ScreenFadeCreate();
        StartTweens();

        auto* fractions = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), kLoopPoints);
        // Returns the length and fills the array with one fraction per path point, so it needs as
        // many entries as the path has points.
        const float length = Game::ObjectTween::MeasurePathWithFractions(loop, fractions);
        std::string text = FormatString("DemoTweens: path length %.3f fractions", length);
        for (int32_t i = 0; i < kLoopPoints; ++i)
            text += FormatString(" %g", fractions->Items()[i]);
        LogTweens(text);

        markerTravel = Game::ObjectTween::MakeArgs(tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 0));
        // Box takes an address, so the constant is first put into a local variable.
        float duration = kMarkerDuration;
        markerTravel->set_Item(tressel::NewString("duration"), tressel::Box(tressel::ClassOf<float>(), &duration));
    }

    // Starts the tweens that run by themselves, and sets up the recoil time and the click that
    // Update uses later. The objects from Start must exist before this call.
    void StartTweens()
    {
        // Most of the tweens below run on other objects, which don't carry this script. Passing
        // this object as "onfinishowner" sends their callbacks here.
        MovraEngine::GameObject* self = get_gameObject();
        // The frame comes out of black over its first second. The GUI texture doubles its
        // colour, so an alpha of 0.5 covers the frame completely.
        Game::ObjectTween::ScreenFadeFrom(DemoTweenTable({{"magnitude", TV::Boxed(0.5f)}, {"duration", TV::Boxed(1.0f)},
                                                      {"onfinish", tressel::NewString("FadeFinished")},
                                                      {"onfinishowner", self}}));
        // The cart runs the loop one way and back, facing along its way.
        Game::ObjectTween::TravelTo(crate, DemoTweenTable({{"waypoints", loop}, {"duration", TV::Boxed(kTweenCartSeconds)},
                                                       {"easecurve", TV::Boxed(Game::EaseCurve::SineInOut)},
                                                       {"repeatmode", TV::Boxed(Game::RepeatMode::BackAndForth)},
                                                       {"facealongpath", TV::Boxed(true)},
                                                       {"onfinish", tressel::NewString("CartFinished")},
                                                       {"onfinishowner", self}}));
        Game::ObjectTween::SizeBy(sphere, DemoTweenTable({{"magnitude", TV::Boxed(Vector3(1.35f, 1.35f, 1.35f))},
                                                      {"duration", TV::Boxed(1.2f)},
                                                      {"easecurve", TV::Boxed(Game::EaseCurve::SineInOut)},
                                                      {"repeatmode", TV::Boxed(Game::RepeatMode::BackAndForth)}}));
        Game::ObjectTween::TintTo(banner, DemoTweenTable({{"tint", TV::Boxed(Color{0.9f, 0.15f, 0.2f, 1.0f})},
                                                      {"duration", TV::Boxed(2.0f)},
                                                      {"onfinish", tressel::NewString("BannerFinished")},
                                                      {"onfinishowner", self}}));
        // Runs on this script's own object, so its callbacks name no owner. "onstep" hands the
        // changing value to CustomStep on its way from 0 to 100.
        Game::ObjectTween::CustomValueTo(self, DemoTweenTable({{"origin", TV::Boxed(0.0f)}, {"toward", TV::Boxed(100.0f)},
                                                           {"duration", TV::Boxed(4.0f)},
                                                           {"onstep", tressel::NewString("CustomStep")},
                                                           {"onfinish", tressel::NewString("CustomFinished")}}));
        nextRecoil = kTweenRecoilEvery;
        click = MakeTweenClick();
    }

    void FadeFinished() { LogTweens("DemoTweens: onfinish fade"); }
    void CartFinished() { LogTweens("DemoTweens: onfinish cart"); }
    void BannerFinished() { LogTweens("DemoTweens: onfinish banner"); }
    void CustomFinished() { LogTweens("DemoTweens: onfinish custom value"); }
    void ClickFinished() { LogTweens("DemoTweens: onfinish click"); }
    // Logs the quarters 25, 50, 75 and 100 once each, however the steps happen to fall.
    void CustomStep(tressel::Object* value)
    {
        const float current = TV::Unboxed<float>(value);
        // A loop and not a single test, because one long frame can pass several marks: a jump from
        // 20 to 60 logs 25 and then 50. The limit of 4 ends the logging at 100.
        while (quartersLogged < 4 && current >= kTweenQuarter * static_cast<float>(quartersLogged + 1))
        {
            ++quartersLogged;
            LogTweens(FormatString("DemoTweens: custom value %.0f", kTweenQuarter * static_cast<float>(quartersLogged)));
        }
    }

    // The loop drawn by a line renderer through sampled points of the same path.
    void DrawLoop()
    {
        MovraEngine::GameObject* path = MovraEngine::GameObject::New("TweenPath");
        auto* line = MovraEngine::AsInstance<MovraEngine::LineRenderer>(path->AddComponent(tressel::NewString("LineRenderer")));
        // Without a line renderer the path is simply not drawn. The tweens don't depend on it.
        if (line == nullptr)
            return;
        if (MovraEngine::Material* material = UnlitMaterial(Color{1.0f, 0.9f, 0.35f, 1.0f}))
            line->set_material(material);
        line->set_useWorldSpace(true);
        line->SetWidth(0.08f, 0.08f);
        // 64 steps need 65 points, since both ends are set.
        line->SetVertexCount(kLineSamples + 1);
        for (int32_t i = 0; i <= kLineSamples; ++i)
        {
            // Runs from 0 to 1 inclusive; i = 32 gives 0.5. As the path ends on its first point,
            // the last sample closes the line.
            const float t = static_cast<float>(i) / static_cast<float>(kLineSamples);
            // Raised by 0.02 over the path itself.
            line->SetPosition(i, Game::ObjectTween::SamplePath(loop, t) + Vector3(0.0f, 0.02f, 0.0f));
        }
    }

    // The sphere's recoil every few seconds; the barrel shakes while the cart passes it.
    void KickAndShake()
    {
        if (MovraEngine::Time::get_time() >= nextRecoil)
        {
            // Adds to the due time, not to the current time, so late frames don't shift the
            // rhythm: a recoil at 3.02 leaves the next one due at 6. After a long gap it catches
            // up with one recoil per call: at time 10 with 3 due, three calls in a row start one.
            nextRecoil += kTweenRecoilEvery;
            Game::ObjectTween::RecoilSize(sphere, Vector3(0.35f, 0.35f, 0.35f), 0.8f);
        }
        const Vector3 gap = crate->get_transform()->get_position() - kTweenBarrelPlace;
        // Height is ignored and the squares are compared, which saves the root: the limit is 1.3 *
        // 1.3 = 1.69. At the corner (6.4, 0.9) the crate is 0.5 and 0.9 away, 0.25 + 0.81 = 1.06,
        // so it counts as near.
        const bool near = gap.x * gap.x + gap.z * gap.z < kTweenBarrelReach * kTweenBarrelReach;
        // The crate stays near for many frames. Counting the running shakes keeps a new one from
        // starting on top of the last each frame.
        if (near && Game::ObjectTween::Count(barrel, tressel::NewString("jitter")) == 0)
            Game::ObjectTween::JitterOrientation(barrel, Vector3(0.0f, 0.0f, 12.0f), 0.5f);
    }

    void Update()
    {
        // Everything below uses objects made in Start, so nothing happens before the path exists.
        if (loop == nullptr)
            return;
        ++frames;
        if (frames == kTweenClickFrame)
        {
            // The clip was made in StartTweens. The sound plays on this object, so ClickFinished
            // is found without naming an owner.
            Game::ObjectTween::OneShotSound(get_gameObject(), DemoTweenTable({{"soundclip", click},
                                                                          {"onfinish", tressel::NewString("ClickFinished")}}));
            LogTweens("DemoTweens: click");
        }
        if (frames == kTweenPauseFrame)
        {
            Game::ObjectTween::PauseAll();
            LogTweens("DemoTweens: paused all");
        }
        if (frames == kTweenResumeFrame)
        {
            Game::ObjectTween::ResumeAll();
            LogTweens("DemoTweens: resumed all");
        }
        // PauseAll acts on the tweens that exist when it is called. Skipping this during the pause
        // keeps new recoils and shakes from starting in between; a recoil that falls due meanwhile
        // comes once the pause is over.
        if (frames < kTweenPauseFrame || frames >= kTweenResumeFrame)
            KickAndShake();
        // Fraction of the current lap, from 0 up to but not including 1: at 10 seconds, 10 / 8 =
        // 1.25 leaves 0.25.
        const float t = std::fmod(MovraEngine::Time::get_time() / kLapSeconds, 1.0f);
        // The marker floats above the crate's way, a little behind it.
        const Vector3 target = crate->get_transform()->get_position() + Vector3(0.0f, 0.9f, 0.0f);
        Vector3 location = target;
        // The crate moves, so the target is written anew before each call; the duration from Start
        // stays in the table.
        markerTravel->set_Item(tressel::NewString("location"), tressel::Box(tressel::ClassOf<Vector3>(), &location));
        Game::ObjectTween::TravelFollow(marker, markerTravel);
        // Faces the crate itself, while the travel above aims at a point 0.9 over it.
        Game::ObjectTween::FaceFollow(marker, crate->get_transform()->get_position(), kMarkerDuration);
        // Warm yellow to red and back once a lap.
        const float warmth = 0.5f + 0.5f * std::sin(t * 6.2831855f);
        // A quarter into the lap warmth is 1 and the colour is red at (1, 0.25, 0.1); at three
        // quarters it is 0 and the colour is yellow at (1, 0.85, 0.3). A lap starts halfway
        // between, at (1, 0.55, 0.2).
        Game::ObjectTween::TintFollow(lantern, Color{1.0f, 0.85f - 0.6f * warmth, 0.3f - 0.2f * warmth, 1.0f},
                                      kLanternDuration);
    }
};

tressel::ClassDef<DemoTweens, MovraEngine::MovraBehaviour> s_DemoTweens("Game.dll", "Demo", "DemoTweens",
                                                                        [](tressel::ClassBuilder<DemoTweens>& c) {
    c.Field("loop", &DemoTweens::loop, tressel::kFieldPrivate);
    c.Field("crate", &DemoTweens::crate, tressel::kFieldPrivate);
    c.Field("marker", &DemoTweens::marker, tressel::kFieldPrivate);
    c.Field("lantern", &DemoTweens::lantern, tressel::kFieldPrivate);
    c.Field("markerTravel", &DemoTweens::markerTravel, tressel::kFieldPrivate);
    c.Field("sphere", &DemoTweens::sphere, tressel::kFieldPrivate);
    c.Field("barrel", &DemoTweens::barrel, tressel::kFieldPrivate);
    c.Field("banner", &DemoTweens::banner, tressel::kFieldPrivate);
    c.Field("click", &DemoTweens::click, tressel::kFieldPrivate);
    c.Field("frames", &DemoTweens::frames, tressel::kFieldPrivate);
    c.Field("quartersLogged", &DemoTweens::quartersLogged, tressel::kFieldPrivate);
    c.Field("nextRecoil", &DemoTweens::nextRecoil, tressel::kFieldPrivate);
    c.Method<&DemoTweens::Start>("Start");
    // This method and the five after it are named as text in the tween tables. A rename has to
    // change the method, its entry here and the table together, as the compiler can't check the
    // strings.
    c.Method<&DemoTweens::FadeFinished>("FadeFinished");
    c.Method<&DemoTweens::CartFinished>("CartFinished");
    c.Method<&DemoTweens::BannerFinished>("BannerFinished");
    c.Method<&DemoTweens::CustomFinished>("CustomFinished");
    c.Method<&DemoTweens::ClickFinished>("ClickFinished");
    c.Method<&DemoTweens::CustomStep>("CustomStep");
    // KickAndShake, DrawLoop and StartTweens are called directly from the script's own methods and
    // so have no entry.
    c.Method<&DemoTweens::Update>("Update");
});
} // namespace
} // namespace Demo

// Registers the tween classes this script relies on. The call also ties this object file, with its
// static s_DemoTweens, into the program.
void RegisterDemoTweens() { Game::RegisterObjectTween(); }
