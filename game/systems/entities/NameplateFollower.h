#pragma once
// NameplateFollower: an entity's nameplate, a UI object with a head-text widget taken from a
// pool of hidden plates, shown only while the entity's head point is on screen and kept over
// it every frame. The UI side (plate objects, their widget, the cameras) is installed by the
// module that owns the UI; without it no plate is made.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Vector3.h"
#include "game/systems/entities/EntityController.h"
#include "platform/tressel/Object.h"

namespace Game
{
// The widget's full set-up: what Show passes, and the colours of the title and the subtitle.
struct NameplateSetup
{
    NameplateText text;
    ColorRGBAf titleColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf subtitleColor{1.0f, 0.85f, 0.3f, 1.0f};
};

struct NameplateUi
{
    // A new plate object under the active parent, with its head-text widget.
    tressel::Object* (*newPlate)() = nullptr;
    // Moves a plate under the active parent or back to the pool root.
    void (*reparent)(tressel::Object* plate, bool toPool) = nullptr;
    void (*setActive)(tressel::Object* plate, bool active) = nullptr;
    bool (*hasContent)(tressel::Object* plate) = nullptr;
    void (*clear)(tressel::Object* plate) = nullptr;
    void (*show)(tressel::Object* plate, const NameplateText& text) = nullptr;
    void (*setup)(tressel::Object* plate, const NameplateSetup& setup) = nullptr;
    // The world camera's viewport point of a world point; false without a world camera.
    bool (*worldToViewport)(const Vector3f& world, Vector3f& viewport) = nullptr;
    // The UI camera's world point of a viewport point; null or false: placed in the world.
    bool (*uiViewportToWorld)(const Vector3f& viewport, Vector3f& world) = nullptr;
    // Puts the plate at a position: on the UI plane at scale one, or in the world at a scale.
    void (*place)(tressel::Object* plate, const Vector3f& position, bool onUi, float scale) = nullptr;
};

class NameplateFollower
{
public:
    static Vector3f HeadOffset;
    static float WorldScale;
    static int32_t LastFrame;
    static void SetUi(const NameplateUi& ui);
    static const NameplateUi& Ui();
    // The follower of an entity, made on first use; null when nameplates are off.
    static NameplateFollower* Of(tressel::Object* entity);
    // Every follower's late update; followers of destroyed entities release their plates.
    static void LateUpdateAll(int32_t frameCount);
    static size_t PoolSize();
    static void ResetForTests();

    explicit NameplateFollower(tressel::Object* entity) : cachedTransform(entity) {}
    void Show(const NameplateText& text);
    // As Show, with the widget's set-up operation.
    void Setup(const NameplateSetup& setup);
    void Acquire();
    void Release();
    void Follow(int32_t frameCount);
    // World-placed plates: the scale factor for a depth (before WorldScale).
    static float DepthScale(float depth);

    bool shown = false;
    tressel::Object* plate = nullptr;
    tressel::Object* cachedTransform;
};
} // namespace Game
