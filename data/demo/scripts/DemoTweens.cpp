#include "data/demo/scripts/DemoTweens.h"
#include "data/demo/scripts/DemoMeshes.h"

#include <cmath>
#include <string>

#include "Runtime/Core/FormatString.h"
#include "game/tween/ObjectTween.h"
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
constexpr float kMarkerDuration = 0.6f;
constexpr float kLanternDuration = 1.0f;
// The loop closes on its first point: three corners around (4, 0, 2), the first repeated.
constexpr Vector3 kLoop[] = {Vector3(1.8f, 0.35f, 0.6f), Vector3(6.4f, 0.35f, 0.9f), Vector3(4.0f, 0.35f, 4.4f),
                             Vector3(1.8f, 0.35f, 0.6f)};
constexpr int32_t kLoopPoints = 4;

void LogTweens(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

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
    Game::Vector3Array* loop;
    MovraEngine::GameObject* crate;
    MovraEngine::GameObject* marker;
    MovraEngine::GameObject* lantern;
    tressel::Hashtable* markerTravel;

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
        if (MovraEngine::Material* glow = UnlitMaterial(Color{1.0f, 0.8f, 0.3f, 1.0f}))
            lantern->GetComponent<MovraEngine::Renderer>()->set_material(glow);
        DrawLoop();
        Game::ObjectTween::ScreenFadeCreate();

        auto* fractions = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), kLoopPoints);
        const float length = Game::ObjectTween::MeasurePathWithFractions(loop, fractions);
        std::string text = FormatString("DemoTweens: path length %.3f fractions", length);
        for (int32_t i = 0; i < kLoopPoints; ++i)
            text += FormatString(" %g", fractions->Items()[i]);
        LogTweens(text);

        markerTravel = Game::ObjectTween::MakeArgs(tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 0));
        float duration = kMarkerDuration;
        markerTravel->set_Item(tressel::NewString("duration"), tressel::Box(tressel::ClassOf<float>(), &duration));
    }

    // The loop drawn by a line renderer through sampled points of the same path.
    void DrawLoop()
    {
        MovraEngine::GameObject* path = MovraEngine::GameObject::New("TweenPath");
        auto* line = MovraEngine::AsInstance<MovraEngine::LineRenderer>(path->AddComponent(tressel::NewString("LineRenderer")));
        if (line == nullptr)
            return;
        if (MovraEngine::Material* material = UnlitMaterial(Color{1.0f, 0.9f, 0.35f, 1.0f}))
            line->set_material(material);
        line->set_useWorldSpace(true);
        line->SetWidth(0.08f, 0.08f);
        line->SetVertexCount(kLineSamples + 1);
        for (int32_t i = 0; i <= kLineSamples; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(kLineSamples);
            line->SetPosition(i, Game::ObjectTween::SamplePath(loop, t) + Vector3(0.0f, 0.02f, 0.0f));
        }
    }

    void Update()
    {
        if (loop == nullptr)
            return;
        const float t = std::fmod(MovraEngine::Time::get_time() / kLapSeconds, 1.0f);
        Game::ObjectTween::PlaceOnPath(crate, loop, t);
        // The marker floats above the crate's way, a little behind it.
        const Vector3 target = crate->get_transform()->get_position() + Vector3(0.0f, 0.9f, 0.0f);
        Vector3 location = target;
        markerTravel->set_Item(tressel::NewString("location"), tressel::Box(tressel::ClassOf<Vector3>(), &location));
        Game::ObjectTween::TravelFollow(marker, markerTravel);
        Game::ObjectTween::FaceFollow(marker, crate->get_transform()->get_position(), kMarkerDuration);
        // Warm yellow to red and back once a lap.
        const float warmth = 0.5f + 0.5f * std::sin(t * 6.2831855f);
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
    c.Method<&DemoTweens::Start>("Start");
    c.Method<&DemoTweens::Update>("Update");
});
} // namespace
} // namespace Demo

void RegisterDemoTweens() { Game::RegisterObjectTween(); }
