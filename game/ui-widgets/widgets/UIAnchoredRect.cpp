/*
 * Ties a rectangle's four edges to other transforms, rects or camera views, and registers the rect
 * and its side anchors with the managed runtime. ResetAnchors resolves the side targets into rects
 * and cameras; Update then brings target rects up to date first and hands the placement to the
 * subclass through `vt`. OnInit, OnDisable and ParentHasChanged keep the parent's child list in
 * step with the hierarchy, and Invalidate travels down that list. Parent, root and cameras are
 * looked up lazily behind the flags `parentFound`, `rootFound` and `anchorsCached`, so code that
 * changes what they depend on must clear the flag or run the lookup again.
 */
#include "game/ui-widgets/widgets/UIAnchoredRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace XUI
{
// Scratch array shared by every rect that has no anchor camera. BaseGetSides overwrites it on each
// such call, so a caller must read its values before asking another rect for sides.
tressel::ArrayOf<MovraEngine::Vector3>* UIAnchoredRect::sides = nullptr;

namespace
{
using MovraEngine::Vector3;

// The strings are the managed names and may differ from the C++ ones, as `targetCam` does.
// Overloads share one managed name, and the casts pick which C++ function each entry binds.
tressel::ClassDef<UIAnchoredRect::SideAnchor> s_SideAnchor(
    kToolkitImage, kToolkitNamespace, "UIAnchoredRect/SideAnchor",
    [](tressel::ClassBuilder<UIAnchoredRect::SideAnchor>& c)
    {
        using A = UIAnchoredRect::SideAnchor;
        c.Field("target", &A::target);
        c.Field("relative", &A::relative);
        c.Field("absolute", &A::absolute);
        c.Field("rect", &A::rect);
        c.Field("targetCam", &A::targetCamera);
        c.Method<static_cast<void (A::*)(float, float)>(&A::Set)>("Set");
        c.Method<static_cast<void (A::*)(MovraEngine::Transform*, float, float)>(&A::Set)>("Set");
        c.Method<static_cast<void (A::*)(float, float, float)>(&A::SetToNearest)>("SetToNearest");
        c.Method<static_cast<void (A::*)(float, float, float, float, float, float)>(&A::SetToNearest)>(
            "SetToNearest");
        c.Method<&A::SetHorizontal>("SetHorizontal");
        c.Method<&A::SetVertical>("SetVertical");
        c.Method<&A::GetSides>("GetSides");
    });

// Managed names are kept apart from the C++ names here as well, for example `mUpdateAnchors` for
// `anchorsPending`. The table pointer `vt` is not registered as a field; the concrete constructors
// set it after RectCtor.
tressel::ClassDef<UIAnchoredRect, MovraEngine::MovraBehaviour> s_UIAnchoredRect(
    kToolkitImage, kToolkitNamespace, "UIAnchoredRect",
    [](tressel::ClassBuilder<UIAnchoredRect>& c)
    {
        GrowList<UIAnchoredRect*>::ListClass();
        c.Field("leftAnchor", &UIAnchoredRect::leftAnchor);
        c.Field("rightAnchor", &UIAnchoredRect::rightAnchor);
        c.Field("bottomAnchor", &UIAnchoredRect::bottomAnchor);
        c.Field("topAnchor", &UIAnchoredRect::topAnchor);
        c.Field("updateAnchors", &UIAnchoredRect::updateAnchors);
        c.Field("mGo", &UIAnchoredRect::cachedGameObject, tressel::kFieldPrivate);
        c.Field("mTrans", &UIAnchoredRect::cachedTransform, tressel::kFieldPrivate);
        c.Field("mChildren", &UIAnchoredRect::children, tressel::kFieldPrivate);
        c.Field("mChanged", &UIAnchoredRect::changed, tressel::kFieldPrivate);
        c.Field("mStarted", &UIAnchoredRect::started, tressel::kFieldPrivate);
        c.Field("mParentFound", &UIAnchoredRect::parentFound, tressel::kFieldPrivate);
        c.Field("mUpdateAnchors", &UIAnchoredRect::anchorsPending, tressel::kFieldPrivate);
        c.Field("finalAlpha", &UIAnchoredRect::finalAlpha, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("mRoot", &UIAnchoredRect::root, tressel::kFieldPrivate);
        c.Field("mParent", &UIAnchoredRect::parent, tressel::kFieldPrivate);
        c.Field("mMyCam", &UIAnchoredRect::anchorCamera, tressel::kFieldPrivate);
        c.Field("mUpdateFrame", &UIAnchoredRect::updateFrame, tressel::kFieldPrivate);
        c.Field("mAnchorsCached", &UIAnchoredRect::anchorsCached, tressel::kFieldPrivate);
        c.Field("mRootFound", &UIAnchoredRect::rootFound, tressel::kFieldPrivate);
        c.Method<&UIAnchoredRect::get_gameObjectCached>("get_cachedGameObject");
        c.Method<&UIAnchoredRect::get_transformCached>("get_cachedTransform");
        c.Method<&UIAnchoredRect::get_anchorCamera>("get_anchorCamera");
        c.Method<&UIAnchoredRect::get_isFullyAnchored>("get_isFullyAnchored");
        c.Method<&UIAnchoredRect::get_isAnchoredHorizontally>("get_isAnchoredHorizontally");
        c.Method<&UIAnchoredRect::get_isAnchoredVertically>("get_isAnchoredVertically");
        c.Method<&UIAnchoredRect::get_canBeAnchored>("get_canBeAnchored");
        c.Method<&UIAnchoredRect::get_parent>("get_parent");
        c.Method<&UIAnchoredRect::get_root>("get_root");
        c.Method<&UIAnchoredRect::get_alpha>("get_alpha");
        c.Method<&UIAnchoredRect::set_alpha>("set_alpha");
        c.Method<&UIAnchoredRect::CalculateFinalAlpha>("CalculateFinalAlpha");
        c.Method<&UIAnchoredRect::get_localCorners>("get_localCorners");
        c.Method<&UIAnchoredRect::get_worldCorners>("get_worldCorners");
        c.Method<&UIAnchoredRect::Invalidate>("Invalidate");
        c.Method<&UIAnchoredRect::GetSides>("GetSides");
        c.Method<&UIAnchoredRect::SetRect>("SetRect");
        c.Method<&UIAnchoredRect::ParentHasChanged>("ParentHasChanged");
        c.Method<&UIAnchoredRect::UpdateAnchors>("UpdateAnchors");
        c.Method<static_cast<void (UIAnchoredRect::*)(MovraEngine::Transform*)>(&UIAnchoredRect::SetAnchor)>(
            "SetAnchor");
        c.Method<static_cast<void (UIAnchoredRect::*)(MovraEngine::GameObject*)>(&UIAnchoredRect::SetAnchor)>(
            "SetAnchor");
        c.Method<static_cast<void (UIAnchoredRect::*)(MovraEngine::GameObject*, int32_t, int32_t, int32_t,
                                                     int32_t)>(&UIAnchoredRect::SetAnchor)>("SetAnchor");
        c.Method<&UIAnchoredRect::ResetAnchors>("ResetAnchors");
        c.Method<&UIAnchoredRect::FindCameraFor>("FindCameraFor");
        c.Method<&UIAnchoredRect::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchoredRect::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchoredRect::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchoredRect::Update>("Update");
    });

// The factor is clamped, so a `relative` outside 0 to 1 lands on the nearer end. From -50 to 150,
// a factor of 0.25 gives 0 and a factor of 1.5 gives 150.
float AnchorLerp(float from, float to, float factor)
{
    factor = std::clamp(factor, 0.0f, 1.0f);
    return from * (1.0f - factor) + to * factor;
}

int32_t FloorToInt(float value)
{
    // Converting a float outside the int range is undefined in C++, so such values, infinities and
    // NaN become 0. The upper bound is exclusive because 2147483648 is already one past the
    // largest int.
    const float floored = std::floor(value);
    if (!std::isfinite(floored) || floored < -2147483648.0f || floored >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(floored);
}

// Accepts a missing anchor as well as a missing or destroyed target, so callers need no null test
// of their own.
bool TargetAlive(UIAnchoredRect::SideAnchor* anchor)
{
    return anchor != nullptr && RectAlive(anchor->target);
}

// Without a parent, local space is world space and the point passes through unchanged.
Vector3 InParentSpace(MovraEngine::Transform* parent, Vector3 world)
{
    return parent != nullptr ? parent->InverseTransformPoint(world) : world;
}
} // namespace

// A null handle is never alive; only a present one needs the engine's answer.
bool RectAlive(MovraEngine::Object* object) { return object != nullptr && MovraEngine::Object::op_Implicit(object); }
bool SameObject(MovraEngine::Object* a, MovraEngine::Object* b)
{
    return a == b || MovraEngine::Object::op_Equality(a, b);
}
int32_t FrameCount() { return MovraEngine::Time::get_frameCount(); }

int32_t RoundToInt(float value)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The anchors' own offsets round differently, through FloorToInt(x + 0.5), where 2.5 gives
    // 3.
    const float rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < -2147483648.0f || rounded >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(rounded);
}

tressel::ArrayOf<MovraEngine::Vector3>* NewCornerArray()
{
    return tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
}

// Searches in order of preference: the cameras that handle UI events, the main camera, then the
// engine's whole list. The enabled state is tested in that last search alone, and the final
// fallback is returned without a layer test.
MovraEngine::Camera* CameraRenderingLayer(int32_t layer)
{
    // The shift takes the layer modulo 32, as the managed one does.
    const int32_t bit = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
    // Compared with 0 for inequality, not for being greater: layer 31 maps to the sign bit, so a
    // match there is a negative number. Layer 5 maps to bit value 32.
    const auto renders = [bit](MovraEngine::Camera* camera)
    { return RectAlive(camera) && (camera->get_cullingMask() & bit) != 0; };
    if (GrowList<UICamera*>* events = UICamera::cameras; events != nullptr && events->items != nullptr)
        for (int32_t i = 0; i < events->count; ++i)
            if (UICamera* event = events->items->Items()[i]; RectAlive(event))
                if (MovraEngine::Camera* camera = event->get_cameraCached(); renders(camera))
                    return camera;
    if (MovraEngine::Camera* main = MovraEngine::Camera::get_main(); renders(main))
        return main;
    if (tressel::ArrayOf<MovraEngine::Camera*>* cameras = MovraEngine::Camera::get_allCameras())
        for (uint32_t i = 0; i < cameras->length; ++i)
            if (MovraEngine::Camera* camera = cameras->Items()[i]; renders(camera) && camera->get_enabled())
                return camera;
    // The result can still be null, so callers test it with RectAlive before use.
    return RectAlive(UIRoot::uiCamera) ? UIRoot::uiCamera : nullptr;
}

namespace
{
// Maps four viewport points into world space, or into the space of `relativeTo`. The camera must
// be present, as it is read without a test. Each call allocates a new array, which lets
// BaseGetSides scale the result in place.
tressel::ArrayOf<Vector3>* CameraPoints(MovraEngine::Camera* camera, MovraEngine::Transform* relativeTo,
                                        const float (*points)[2])
{
    tressel::ArrayOf<Vector3>* result = NewCornerArray();
    // The z of a viewport point is its distance from the camera. Planes at 1 and 9 give a depth of
    // 5.
    const float depth = AnchorLerp(camera->get_nearClipPlane(), camera->get_farClipPlane(), 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        Vector3 world = camera->ViewportToWorldPoint(Vector3(points[i][0], points[i][1], depth));
        result->Items()[i] = relativeTo != nullptr ? relativeTo->InverseTransformPoint(world) : world;
    }
    return result;
}
} // namespace

tressel::ArrayOf<MovraEngine::Vector3>* GetCameraSides(MovraEngine::Camera* camera,
                                                       MovraEngine::Transform* relativeTo)
{
    // Viewport coordinates run from (0, 0) at the bottom left to (1, 1) at the top right. The
    // order is relied on elsewhere: SetHorizontal reads x from entries 0 and 2, SetVertical reads
    // y from entries 3 and 1.
    static const float points[4][2] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
    return CameraPoints(camera, relativeTo, points);
}

tressel::ArrayOf<MovraEngine::Vector3>* GetCameraCorners(MovraEngine::Camera* camera,
                                                         MovraEngine::Transform* relativeTo)
{
    static const float points[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    return CameraPoints(camera, relativeTo, points);
}

float RootPixelSizeAdjustment(UIRoot* root) { return RectAlive(root) ? root->get_pixelSizeAdjustment() : 1.0f; }

// --- SideAnchor ---

UIAnchoredRect::SideAnchor* UIAnchoredRect::SideAnchor::New(float relative)
{
    auto* anchor = static_cast<SideAnchor*>(tressel::NewObject(tressel::ClassOf<SideAnchor>()));
    anchor->relative = relative;
    return anchor;
}

void UIAnchoredRect::SideAnchor::Set(float relativeValue, float absoluteValue)
{
    relative = relativeValue;
    // Rounds to the nearest integer with halves going up: 12.5 becomes 13 and -12.5 becomes -12.
    absolute = FloorToInt(absoluteValue + 0.5f);
}

// Changes the target but not `rect` or `targetCamera`, which keep describing the previous target
// until ResetAnchors runs.
void UIAnchoredRect::SideAnchor::Set(MovraEngine::Transform* targetValue, float relativeValue, float absoluteValue)
{
    target = targetValue;
    Set(relativeValue, absoluteValue);
}

// Compares the offsets by magnitude but stores the winner with its sign. Offsets -3, 40 and 83 for
// the relatives 0, 0.5 and 1 leave the anchor at relative 0 with absolute -3.
void UIAnchoredRect::SideAnchor::SetToNearest(float r0, float r1, float r2, float a0, float a1, float a2)
{
    const float b0 = std::fabs(a0);
    const float b1 = std::fabs(a1);
    const float b2 = std::fabs(a2);
    if (b0 < b1 && b0 < b2)
        Set(r0, a0);
    else if (b1 < b0 && b1 < b2)
        Set(r1, a1);
    else
        Set(r2, a2);
}

// Works out the offset that puts the edge at `localPos`, given in the parent's space, while
// keeping target and `relative`. If the target's sides lie at x -100 and 100 and `relative` is
// 0.25, the reference is -50, so a `localPos` of -38 stores 12. When the target has no rect its
// position is the reference and `relative` plays no part; the target must then exist.
void UIAnchoredRect::SideAnchor::SetHorizontal(MovraEngine::Transform* parent, float localPos)
{
    float position;
    if (RectAlive(rect))
    {
        // The array may be the shared `sides`, so both values are read before anything else can
        // ask for sides.
        tressel::ArrayOf<Vector3>* s = rect->GetSides(parent);
        position = AnchorLerp(s->Items()[0].x, s->Items()[2].x, relative);
    }
    else
        position = InParentSpace(parent, target->get_position()).x;
    absolute = FloorToInt(localPos - position + 0.5f);
}

// The vertical twin of SetHorizontal: `relative` runs from the bottom side, entry 3, up to the top
// side, entry 1.
void UIAnchoredRect::SideAnchor::SetVertical(MovraEngine::Transform* parent, float localPos)
{
    float position;
    if (RectAlive(rect))
    {
        tressel::ArrayOf<Vector3>* s = rect->GetSides(parent);
        position = AnchorLerp(s->Items()[3].y, s->Items()[1].y, relative);
    }
    else
        position = InParentSpace(parent, target->get_position()).y;
    absolute = FloorToInt(localPos - position + 0.5f);
}

// Returns null when the target is gone or is a plain transform without a rect, so the caller must
// test the result.
tressel::ArrayOf<MovraEngine::Vector3>* UIAnchoredRect::SideAnchor::GetSides(MovraEngine::Transform* relativeTo)
{
    if (RectAlive(target) && RectAlive(rect))
        return rect->GetSides(relativeTo);
    return nullptr;
}

// --- UIAnchoredRect ---

void UIAnchoredRect::RectCtor()
{
    // With these relatives each edge refers to the same edge of its target: 0 is left or bottom, 1
    // is right or top.
    leftAnchor = SideAnchor::New(0.0f);
    rightAnchor = SideAnchor::New(1.0f);
    bottomAnchor = SideAnchor::New(0.0f);
    topAnchor = SideAnchor::New(1.0f);
    // The value 1 makes Update anchor every frame. With other values it anchors only while
    // `anchorsPending` is set, which ResetAnchors does and, for 0, BaseOnEnable too.
    updateAnchors = 1;
    children = GrowList<UIAnchoredRect*>::New();
    changed = true;
    finalAlpha = 1.0f;
    // Stands for no frame yet, so the first Update is not taken for a repeat within the same
    // frame.
    updateFrame = -1;
}

MovraEngine::GameObject* UIAnchoredRect::get_gameObjectCached()
{
    // Tests for a living object, not just a non-null handle, so a handle to a destroyed object is
    // fetched again.
    if (!RectAlive(cachedGameObject))
        cachedGameObject = get_gameObject();
    return cachedGameObject;
}

MovraEngine::Transform* UIAnchoredRect::get_transformCached()
{
    if (!RectAlive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

// Resolves the anchors on first use, so it can be called before the first Update. Null remains a
// valid answer when no camera was found.
MovraEngine::Camera* UIAnchoredRect::get_anchorCamera()
{
    if (!anchorsCached)
        ResetAnchors();
    return anchorCamera;
}

bool UIAnchoredRect::get_isFullyAnchored()
{
    return TargetAlive(leftAnchor) && TargetAlive(rightAnchor) && TargetAlive(bottomAnchor) && TargetAlive(topAnchor);
}

bool UIAnchoredRect::get_isAnchoredHorizontally()
{
    // A missing table or an empty entry falls back to the base test, so a subclass fills the entry
    // only if it has its own notion of being anchored.
    return vt != nullptr && vt->get_isAnchoredHorizontally != nullptr ? vt->get_isAnchoredHorizontally(this)
                                                                      : BaseIsAnchoredHorizontally(this);
}
bool UIAnchoredRect::get_isAnchoredVertically()
{
    return vt != nullptr && vt->get_isAnchoredVertically != nullptr ? vt->get_isAnchoredVertically(this)
                                                                    : BaseIsAnchoredVertically(this);
}
// One living target on either side is enough, unlike get_isFullyAnchored, which needs all four.
bool UIAnchoredRect::BaseIsAnchoredHorizontally(UIAnchoredRect* self)
{
    return TargetAlive(self->leftAnchor) || TargetAlive(self->rightAnchor);
}
bool UIAnchoredRect::BaseIsAnchoredVertically(UIAnchoredRect* self)
{
    return TargetAlive(self->bottomAnchor) || TargetAlive(self->topAnchor);
}

UIAnchoredRect* UIAnchoredRect::get_parent()
{
    if (!parentFound)
    {
        // Records that the search was done, not that it succeeded, so a rect without a parent does
        // not search again on each call.
        parentFound = true;
        MovraEngine::Transform* up = get_transformCached()->get_parent();
        // The search starts at the transform above; starting at its own would let the rect find
        // itself as its parent.
        parent = up != nullptr ? FindComponentUpward<UIAnchoredRect>(up) : nullptr;
    }
    return parent;
}

// Asks up the chain of parent rects, so just the topmost rect searches for the root and stores it.
// A rect with a living parent leaves its own `root` untouched.
UIRoot* UIAnchoredRect::get_root()
{
    if (UIAnchoredRect* p = get_parent(); RectAlive(p))
        return p->get_root();
    if (!rootFound)
    {
        rootFound = true;
        root = FindComponentUpward<UIRoot>(static_cast<MovraEngine::Component*>(this));
    }
    return root;
}

bool UIAnchoredRect::HasAnchorTargets()
{
    if (!TargetAlive(leftAnchor) && !TargetAlive(rightAnchor) && !TargetAlive(bottomAnchor) && !TargetAlive(topAnchor))
        return false;
    return get_canBeAnchored();
}

void UIAnchoredRect::BaseInvalidate(UIAnchoredRect* self, bool includeChildren)
{
    self->changed = true;
    if (!includeChildren)
        return;
    // By index: an invalidated child never edits this list.
    for (int32_t i = 0; i < self->children->count; ++i)
    {
        UIAnchoredRect* child = self->children->items->Items()[i];
        // Goes through the table, so a child's override runs and passes the call on to its own
        // children.
        if (RectAlive(child))
            child->Invalidate(true);
    }
}

// With an anchor camera the sides are those of the camera's view, in a new array. Without one the
// rect counts as a single point, and the shared `sides` is returned.
tressel::ArrayOf<MovraEngine::Vector3>* UIAnchoredRect::BaseGetSides(UIAnchoredRect* self,
                                                                     MovraEngine::Transform* relativeTo)
{
    if (MovraEngine::Camera* camera = self->get_anchorCamera(); RectAlive(camera))
    {
        tressel::ArrayOf<Vector3>* result = GetCameraSides(camera, relativeTo);
        if (UIRoot* r = self->get_root(); RectAlive(r))
        {
            // Scales the view's sides by the root's factor: with an adjustment of 2, a side at
            // (400, 0, 0) becomes (800, 0, 0).
            const float adjustment = RootPixelSizeAdjustment(r);
            for (int i = 0; i < 4; ++i)
                result->Items()[i] = Vector3::Multiply(result->Items()[i], adjustment);
        }
        return result;
    }
    if (sides == nullptr)
        sides = NewCornerArray();
    const Vector3 position = self->get_transformCached()->get_position();
    // All four entries hold the same point, so an anchor to this rect gets that point for any
    // `relative`.
    for (int i = 0; i < 4; ++i)
        sides->Items()[i] = relativeTo != nullptr ? relativeTo->InverseTransformPoint(position) : position;
    return sides;
}

// Finds where this rect must be to appear over the anchor's target when the two are drawn by
// different cameras. The viewport position seen by the target's camera is projected back through
// this rect's camera. If either camera or the target is missing, the rect's current local position
// is returned and `relativeTo` is ignored.
MovraEngine::Vector3 UIAnchoredRect::GetLocalPos(SideAnchor* anchor, MovraEngine::Transform* relativeTo)
{
    MovraEngine::Camera* mine = get_anchorCamera();
    if (anchor != nullptr && RectAlive(mine) && RectAlive(anchor->targetCamera) && RectAlive(anchor->target))
    {
        Vector3 viewport = anchor->targetCamera->WorldToViewportPoint(anchor->target->get_position());
        Vector3 world = mine->ViewportToWorldPoint(viewport);
        if (relativeTo != nullptr)
            world = relativeTo->InverseTransformPoint(world);
        // Snaps x and y to whole units, 10.4 to 10 and 10.5 to 11, and leaves the depth as it is.
        return Vector3(std::floor(world.x + 0.5f), std::floor(world.y + 0.5f), world.z);
    }
    return get_transformCached()->get_localPosition();
}

// Anchors at once, whatever `updateAnchors` and `updateFrame` say. It does not clear
// `anchorsPending`, so after a ResetAnchors the next anchoring Update repeats the work.
void UIAnchoredRect::UpdateAnchors()
{
    if (HasAnchorTargets())
        vt->OnAnchor(this);
}

// Moves all four sides to one target and keeps their relatives and offsets. A null target releases
// the rect: UpdateAnchors then finds nothing to anchor to.
void UIAnchoredRect::SetAnchor(MovraEngine::Transform* target)
{
    leftAnchor->target = target;
    rightAnchor->target = target;
    topAnchor->target = target;
    bottomAnchor->target = target;
    // Must follow the target assignments, since it derives each side's rect and camera from them,
    // and precede UpdateAnchors, which relies on those.
    ResetAnchors();
    UpdateAnchors();
}

void UIAnchoredRect::SetAnchor(MovraEngine::GameObject* target)
{
    SetAnchor(RectAlive(target) ? target->get_transform() : nullptr);
}

// The offsets come in the order left, bottom, right, top. They are added to the target's matching
// edges, so 10, 10, -10, -10 describes a rect inset by 10 units on every side.
void UIAnchoredRect::SetAnchor(MovraEngine::GameObject* target, int32_t left, int32_t bottom, int32_t right,
                               int32_t top)
{
    MovraEngine::Transform* t = RectAlive(target) ? target->get_transform() : nullptr;
    leftAnchor->target = t;
    rightAnchor->target = t;
    topAnchor->target = t;
    bottomAnchor->target = t;
    leftAnchor->relative = 0.0f;
    rightAnchor->relative = 1.0f;
    bottomAnchor->relative = 0.0f;
    topAnchor->relative = 1.0f;
    leftAnchor->absolute = left;
    rightAnchor->absolute = right;
    bottomAnchor->absolute = bottom;
    topAnchor->absolute = top;
    ResetAnchors();
    UpdateAnchors();
}

void UIAnchoredRect::ResetAnchors()
{
    // Set before the lookups, so that get_anchorCamera does not start another reset if it is
    // called during this one.
    anchorsCached = true;
    SideAnchor* order[4] = {leftAnchor, bottomAnchor, rightAnchor, topAnchor};
    // Rects are resolved for all sides before the cameras, because FindCameraFor decides by
    // whether `rect` is alive.
    for (SideAnchor* anchor : order)
        anchor->rect = TargetAlive(anchor) ? anchor->target->GetComponent<UIAnchoredRect>() : nullptr;
    anchorCamera = CameraRenderingLayer(get_gameObjectCached()->get_layer());
    for (SideAnchor* anchor : order)
        FindCameraFor(anchor);
    // Makes the next Update anchor once even if `updateAnchors` is not 1.
    anchorsPending = true;
}

void UIAnchoredRect::FindCameraFor(SideAnchor* anchor)
{
    if (anchor == nullptr)
        return;
    // Only a plain transform needs a camera of its own; a target with a rect supplies its sides
    // through GetSides.
    if (TargetAlive(anchor) && !RectAlive(anchor->rect))
        anchor->targetCamera = CameraRenderingLayer(anchor->target->get_gameObject()->get_layer());
    else
        anchor->targetCamera = nullptr;
}

void UIAnchoredRect::BaseOnEnable(UIAnchoredRect* self)
{
    self->anchorsCached = false;
    self->updateFrame = -1;
    if (self->updateAnchors == 0)
        self->anchorsPending = true;
    // Before Start has run, initialisation is left to Start itself. On later enables it must
    // happen here, because BaseOnDisable dropped the parent and root.
    if (self->started)
        self->vt->OnInit(self);
    // Cleared again in case an OnInit override ran Update and stamped the current frame, which
    // would make the regular Update skip.
    self->updateFrame = -1;
}

void UIAnchoredRect::BaseOnInit(UIAnchoredRect* self)
{
    self->changed = true;
    // The flags are cleared first so that get_parent below searches afresh and the rect joins the
    // list of its present parent.
    self->rootFound = false;
    self->parentFound = false;
    if (UIAnchoredRect* p = self->get_parent(); RectAlive(p))
        p->children->Add(self);
}

void UIAnchoredRect::BaseOnDisable(UIAnchoredRect* self)
{
    // Uses the stored `parent`, not get_parent: the rect has to leave the list it joined, even if
    // the hierarchy has changed since.
    if (RectAlive(self->parent))
        self->parent->children->Remove(self);
    self->rootFound = false;
    self->parentFound = false;
    self->root = nullptr;
    self->parent = nullptr;
}

void UIAnchoredRect::Start()
{
    // Set before OnInit, so an enable from here on initialises by itself. OnInit precedes OnStart,
    // which can then count on the parent link.
    started = true;
    vt->OnInit(this);
    vt->OnStart(this);
}

void UIAnchoredRect::Update()
{
    if (!anchorsCached)
        ResetAnchors();
    const int32_t frame = FrameCount();
    // Another rect anchored to this one may already have updated it this frame; the early return
    // then skips OnUpdate too.
    if (updateFrame == frame)
        return;
    if (updateAnchors == 1 || anchorsPending)
    {
        // Stamped before the targets are updated, which ends cycles: if A is anchored to B and B
        // to A, B finds A already stamped and does not call it back.
        updateFrame = frame;
        anchorsPending = false;
        bool present = false;
        SideAnchor* order[4] = {leftAnchor, bottomAnchor, rightAnchor, topAnchor};
        for (SideAnchor* anchor : order)
        {
            if (!TargetAlive(anchor))
                continue;
            // The target settles its own position first; otherwise this rect would follow where it
            // was a frame ago.
            if (RectAlive(anchor->rect) && anchor->rect->updateFrame != frame)
                anchor->rect->Update();
            present = true;
        }
        // Called once however many sides have targets, and not at all when none is alive.
        if (present)
            vt->OnAnchor(this);
    }
    vt->OnUpdate(this);
}

// Moves the rect from the old parent's child list to the new one's. When the search finds the same
// parent, the lists and the cached root stay as they are.
void UIAnchoredRect::BaseParentHasChanged(UIAnchoredRect* self)
{
    self->parentFound = false;
    UIAnchoredRect* old = self->parent;
    MovraEngine::Transform* up = self->get_transformCached()->get_parent();
    UIAnchoredRect* found = up != nullptr ? FindComponentUpward<UIAnchoredRect>(up) : nullptr;
    self->parentFound = true;
    if (found == old)
        return;
    if (RectAlive(old))
        old->children->Remove(self);
    self->parent = found;
    if (RectAlive(found))
        found->children->Add(self);
    // A different parent may lead to a different root, so the next get_root looks again.
    self->rootFound = false;
}

// Empty on purpose: a reference to it makes the linker keep this object file, and with it the
// static class definitions above, when the code sits in a static library.
void detail::LinkUIAnchoredRect() {}
} // namespace XUI
