#pragma once
// The common base of widgets and panels: cached transform and game object, the parent
// rect and UI root above it, child rects for invalidation, and four side anchors that tie
// its edges to other rects or transforms. Subclasses supply what anchoring, corners and
// alpha mean through their table of overridable operations.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/UIRoot.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIAnchoredRect;

// The overridable operations of a rect, one table per concrete class (managed objects
// carry no C++ virtual table: their first words are the object header).
struct RectVirtuals
{
    bool (*get_canBeAnchored)(UIAnchoredRect* self);
    float (*get_alpha)(UIAnchoredRect* self);
    void (*set_alpha)(UIAnchoredRect* self, float value);
    float (*CalculateFinalAlpha)(UIAnchoredRect* self, int32_t frame);
    tressel::ArrayOf<MovraEngine::Vector3>* (*get_localCorners)(UIAnchoredRect* self);
    tressel::ArrayOf<MovraEngine::Vector3>* (*get_worldCorners)(UIAnchoredRect* self);
    void (*Invalidate)(UIAnchoredRect* self, bool includeChildren);
    tressel::ArrayOf<MovraEngine::Vector3>* (*GetSides)(UIAnchoredRect* self, MovraEngine::Transform* relativeTo);
    void (*OnInit)(UIAnchoredRect* self);
    void (*OnAnchor)(UIAnchoredRect* self);
    void (*OnStart)(UIAnchoredRect* self);
    void (*OnUpdate)(UIAnchoredRect* self);
    void (*OnEnable)(UIAnchoredRect* self);
    void (*OnDisable)(UIAnchoredRect* self);
    void (*SetRect)(UIAnchoredRect* self, float x, float y, float width, float height);
    void (*ParentHasChanged)(UIAnchoredRect* self);
    // The anchoring queries, for a subclass that counts more as anchored (null: the base test).
    bool (*get_isAnchoredHorizontally)(UIAnchoredRect* self) = nullptr;
    bool (*get_isAnchoredVertically)(UIAnchoredRect* self) = nullptr;
};

struct UIAnchoredRect : MovraEngine::MovraBehaviour
{
    struct SideAnchor : tressel::Object
    {
        MovraEngine::Transform* target;
        float relative;
        int32_t absolute;
        UIAnchoredRect* rect;
        MovraEngine::Camera* targetCamera;

        static SideAnchor* New(float relative = 0.0f);
        void Set(float relativeValue, float absoluteValue);
        void Set(MovraEngine::Transform* targetValue, float relativeValue, float absoluteValue);
        void SetToNearest(float a0, float a1, float a2) { SetToNearest(0.0f, 0.5f, 1.0f, a0, a1, a2); }
        void SetToNearest(float r0, float r1, float r2, float a0, float a1, float a2);
        void SetHorizontal(MovraEngine::Transform* parent, float localPos);
        void SetVertical(MovraEngine::Transform* parent, float localPos);
        tressel::ArrayOf<MovraEngine::Vector3>* GetSides(MovraEngine::Transform* relativeTo);
    };

    SideAnchor* leftAnchor;
    SideAnchor* rightAnchor;
    SideAnchor* bottomAnchor;
    SideAnchor* topAnchor;
    int32_t updateAnchors;
    MovraEngine::GameObject* cachedGameObject;
    MovraEngine::Transform* cachedTransform;
    GrowList<UIAnchoredRect*>* children;
    bool changed;
    bool started;
    bool parentFound;
    bool anchorsPending;
    float finalAlpha;
    UIRoot* root;
    UIAnchoredRect* parent;
    MovraEngine::Camera* anchorCamera;
    int32_t updateFrame;
    bool anchorsCached;
    bool rootFound;
    const RectVirtuals* vt;

    static tressel::ArrayOf<MovraEngine::Vector3>* sides;

    // The base defaults; subclasses' constructors run it first and then set `vt`.
    void RectCtor();

    MovraEngine::GameObject* get_gameObjectCached();
    MovraEngine::Transform* get_transformCached();
    MovraEngine::Camera* get_anchorCamera();
    bool get_isFullyAnchored();
    bool get_isAnchoredHorizontally();
    bool get_isAnchoredVertically();
    bool get_canBeAnchored() { return vt->get_canBeAnchored(this); }
    UIAnchoredRect* get_parent();
    UIRoot* get_root();
    bool HasAnchorTargets();
    float get_alpha() { return vt->get_alpha(this); }
    void set_alpha(float value) { vt->set_alpha(this, value); }
    float CalculateFinalAlpha(int32_t frame) { return vt->CalculateFinalAlpha(this, frame); }
    tressel::ArrayOf<MovraEngine::Vector3>* get_localCorners() { return vt->get_localCorners(this); }
    tressel::ArrayOf<MovraEngine::Vector3>* get_worldCorners() { return vt->get_worldCorners(this); }
    void Invalidate(bool includeChildren) { vt->Invalidate(this, includeChildren); }
    tressel::ArrayOf<MovraEngine::Vector3>* GetSides(MovraEngine::Transform* relativeTo)
    {
        return vt->GetSides(this, relativeTo);
    }
    void SetRect(float x, float y, float width, float height) { vt->SetRect(this, x, y, width, height); }
    void ParentHasChanged() { vt->ParentHasChanged(this); }
    MovraEngine::Vector3 GetLocalPos(SideAnchor* anchor, MovraEngine::Transform* relativeTo);
    void UpdateAnchors();
    void SetAnchor(MovraEngine::Transform* target);
    void SetAnchor(MovraEngine::GameObject* target);
    void SetAnchor(MovraEngine::GameObject* target, int32_t left, int32_t bottom, int32_t right, int32_t top);
    void ResetAnchors();
    static void FindCameraFor(SideAnchor* anchor);

    // Engine messages (dispatched through the table).
    void OnEnable() { vt->OnEnable(this); }
    void OnDisable() { vt->OnDisable(this); }
    void Start();
    void Update();

    // The base steps the subclasses' overrides call.
    static void BaseOnEnable(UIAnchoredRect* self);
    static void BaseOnDisable(UIAnchoredRect* self);
    static void BaseOnInit(UIAnchoredRect* self);
    static void BaseInvalidate(UIAnchoredRect* self, bool includeChildren);
    static tressel::ArrayOf<MovraEngine::Vector3>* BaseGetSides(UIAnchoredRect* self,
                                                               MovraEngine::Transform* relativeTo);
    static void BaseParentHasChanged(UIAnchoredRect* self);
    static bool BaseIsAnchoredHorizontally(UIAnchoredRect* self);
    static bool BaseIsAnchoredVertically(UIAnchoredRect* self);
    static void Nothing(UIAnchoredRect*) {}
    static bool AlwaysTrue(UIAnchoredRect*) { return true; }
};

// The camera whose culling mask includes the layer: the first enabled one, else the
// roots' recorded UI camera.
MovraEngine::Camera* CameraRenderingLayer(int32_t layer);
// A camera's four side midpoints (left, top, right, bottom) or corners (bottom-left,
// top-left, top-right, bottom-right) halfway between its planes, in the space of
// `relativeTo` when given.
tressel::ArrayOf<MovraEngine::Vector3>* GetCameraSides(MovraEngine::Camera* camera,
                                                       MovraEngine::Transform* relativeTo);
tressel::ArrayOf<MovraEngine::Vector3>* GetCameraCorners(MovraEngine::Camera* camera,
                                                         MovraEngine::Transform* relativeTo);
// The root's pixel-size adjustment (1 without a root).
float RootPixelSizeAdjustment(UIRoot* root);

bool RectAlive(MovraEngine::Object* object);
// Engine-object equality; one handle (or none) on both sides is equal whatever its state.
bool SameObject(MovraEngine::Object* a, MovraEngine::Object* b);
int32_t FrameCount();
// Round to the nearest integer, halves to even; 0 for values an int cannot hold.
int32_t RoundToInt(float value);
tressel::ArrayOf<MovraEngine::Vector3>* NewCornerArray();

namespace detail
{
void LinkUIAnchoredRect();
}
} // namespace XUI
