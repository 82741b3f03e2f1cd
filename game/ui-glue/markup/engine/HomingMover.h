#pragma once
// HomingMover ("Game.HomingMover", "Game.dll"): flies its game object straight towards a
// target object or a point (HomingFlight), then tells its children with an engine message
// and calls the Lua function handed over at the start once. HomingPickup derives from it and
// adds nothing. UIMarkupLinkRelay passes its link text to the markup's Lua link-click handler.
#include "game/ui-glue/markup/HomingFlight.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
struct HomingMover : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* target;
    HomingState state;

    // The message every child gets when the flight ends (no argument, no receiver needed).
    static constexpr const char* kEndMessage = "OnHomingEnded";

    void Awake() { state.SetDefaults(); }
    // The per-frame work with the engine's scaled delta time.
    void Update();
    void Advance(float deltaTime);

    void StartTowardsObject(MovraEngine::Transform* targetTransform, int32_t callback, Vector3f launchVector, float speed,
                            float lifetime, float arriveDistance);
    void StartTowardsPoint(int32_t callback, Vector3f launchVector, Vector3f point, float speed, float lifetime,
                           float arriveDistance);
    // Overridable: a subclass registers its own "Step" as a virtual, and the per-frame work
    // calls whichever the mover's class has (CallStep).
    bool Step(float deltaTime);
    bool CallStep(float deltaTime);
    Vector3f GetTargetPosition();
};

struct HomingPickup : HomingMover
{
};

// The least text-value component: a behaviour whose first field is a text.
struct TextValueBehaviour : MovraEngine::MovraBehaviour
{
    tressel::String* text;
    tressel::String* get_text() { return text; }
    void set_text(tressel::String* value) { text = value; }
};

// A shown link's relay: its text is the link text handed to the Lua link-click handler.
struct UIMarkupLinkRelay : TextValueBehaviour
{
    void Notify();
};

// Installs the global "HomingMover" with Start (mover, launch vector, target vector or game
// object, speed, lifetime, arrive distance, function). Call before the Lua state starts.
void RegisterMarkupEngineLuaBindings();
} // namespace Game
