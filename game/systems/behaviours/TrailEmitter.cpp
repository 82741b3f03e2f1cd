/*
 * Adds up the distance moved each frame and, once it exceeds step, touches the surfaces listed by
 * the frame services and starts counting again. The surfaces are opaque pointers here, handled
 * only through the touch function those services supply.
 */
#include "game/systems/behaviours/TrailEmitter.h"

#include "game/systems/frame/FrameServices.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
tressel::ClassDef<TrailEmitter, MovraEngine::MovraBehaviour> s_TrailEmitter(
    "Game.dll", "Game", "TrailEmitter", [](tressel::ClassBuilder<TrailEmitter>& c) {
        c.Field("cachedTransform", &TrailEmitter::cachedTransform, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("step", &TrailEmitter::step);
        c.Field("amplitudeMin", &TrailEmitter::amplitudeMin);
        c.Field("amplitudeMax", &TrailEmitter::amplitudeMax);
        c.Field("areaSize", &TrailEmitter::areaSize);
        c.Field("travelled", &TrailEmitter::travelled, tressel::kFieldPrivate);
        c.Field("lastPosition", &TrailEmitter::lastPosition, tressel::kFieldPrivate);
        c.Method<&TrailEmitter::Construct>(".ctor");
        c.Method<&TrailEmitter::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&TrailEmitter::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace

void TrailEmitter::Construct()
{
    MovraBehaviour::Construct();
    step = 0.9f;
    amplitudeMin = 2.0f;
    amplitudeMax = 3.0f;
    areaSize = 1.0f;
}

void TrailEmitter::Awake() { cachedTransform = get_transform(); }

void TrailEmitter::Update()
{
    // Covers an Update that runs while no transform is cached yet.
    if (cachedTransform == nullptr)
        Awake();
    const MovraEngine::Vector3 position = cachedTransform->get_position();
    // Measured from the origin on the first frame, as the position starts at zero.
    travelled += MovraEngine::Vector3::Distance(position, lastPosition);
    // With step 0.9 and 0.5 units a frame, the second frame reaches 1.0 and fires; the reset drops
    // the extra 0.1. A long jump still gives a single round of touches.
    if (travelled > step)
    {
        FrameServices& services = FrameServices::get_Instance();
        FrameServices::MeshEffectToucher touch = services.Toucher();
        for (void* surface : services.MeshEffects())
        {
            // Drawn inside the loop, so surfaces touched in the same frame can get different
            // strengths.
            const float amplitude = MovraEngine::Random::Range(amplitudeMin, amplitudeMax);
            if (touch != nullptr)
                touch(surface, position.x, position.y, position.z, amplitude, areaSize);
        }
        travelled = 0.0f;
    }
    // Updated each frame, not just after a touch, so travelled sums the path really taken rather
    // than the straight line since the last touch.
    lastPosition = position;
}

void LinkTrailEmitter() {}
} // namespace Game
