#pragma once
// The toolkit's concrete tweens: each interpolates one kind of value between `from` and
// `to` by the eased factor of its base (a rect's alpha, a colour, a camera's field of view
// or orthographic size, a widget's width or height, a transform's position, rotation or
// scale, a blend between two transforms, an audio volume). A member whose object lacks its
// target does nothing.
#include <cstdint>

#include "game/ui-toolkit/UIWidgetContainer.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

class AudioSource;

namespace XUI
{
struct UIAnchoredRect;
struct UIWidget;

struct TweenAlpha : UITweener
{
    float from;
    float to;
    UIAnchoredRect* rect;

    void Ctor();
    float get_value();
    void set_value(float value);
    static TweenAlpha* StartOn(MovraEngine::GameObject* gameObject, float seconds, float alpha);
};

struct TweenColor : UITweener
{
    MovraEngine::Color from;
    MovraEngine::Color to;
    bool cached;
    UIWidget* widget;
    MovraEngine::Material* material;
    MovraEngine::Light* light;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    MovraEngine::Color get_value();
    void set_value(MovraEngine::Color value);
    static TweenColor* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Color color);

private:
    void Cache();
};

struct TweenFieldOfView : UITweener
{
    float from;
    float to;
    MovraEngine::Camera* camera;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    float get_value();
    void set_value(float value);
    static TweenFieldOfView* StartOn(MovraEngine::GameObject* gameObject, float seconds, float fieldOfView);
};

struct TweenOrthographicSize : UITweener
{
    float from;
    float to;
    MovraEngine::Camera* camera;

    void Ctor();
    float get_value();
    void set_value(float value);
    static TweenOrthographicSize* StartOn(MovraEngine::GameObject* gameObject, float seconds, float size);
};

// Width and height tweens share their shape.
struct TweenWidth : UITweener
{
    int32_t from;
    int32_t to;
    bool updateTable;
    UIWidget* widget;
    UIWidgetContainer* container;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    int32_t get_value();
    void set_value(int32_t value);
    static TweenWidth* StartOn(UIWidget* widget, float seconds, int32_t width);
};

struct TweenHeight : UITweener
{
    int32_t from;
    int32_t to;
    bool updateTable;
    UIWidget* widget;
    UIWidgetContainer* container;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    int32_t get_value();
    void set_value(int32_t value);
    static TweenHeight* StartOn(UIWidget* widget, float seconds, int32_t height);
};

struct TweenPosition : UITweener
{
    MovraEngine::Vector3 from;
    MovraEngine::Vector3 to;
    bool worldSpace;
    MovraEngine::Transform* transform;
    UIAnchoredRect* rect;
    bool rectLooked;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    void CacheRect();
    MovraEngine::Transform* get_cachedTransform();
    void set_cachedTransform(MovraEngine::Transform* value) { transform = value; }
    MovraEngine::Vector3 get_value();
    void set_value(MovraEngine::Vector3 value);
    static TweenPosition* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Vector3 position);
};

struct TweenRotation : UITweener
{
    MovraEngine::Vector3 from;
    MovraEngine::Vector3 to;
    MovraEngine::Transform* transform;

    void SetCurrentValueToStart() { set_value(MovraEngine::Quaternion::Euler(from)); }
    void SetCurrentValueToEnd() { set_value(MovraEngine::Quaternion::Euler(to)); }
    void Ctor();
    MovraEngine::Transform* get_cachedTransform();
    void set_cachedTransform(MovraEngine::Transform* value) { transform = value; }
    MovraEngine::Quaternion get_value();
    void set_value(MovraEngine::Quaternion value);
    static TweenRotation* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Quaternion rotation);
};

// A rotation tween that turns its Euler angles along the arc between the two triples.
struct Rotation360 : TweenRotation
{
    void Ctor();
};

struct TweenScale : UITweener
{
    MovraEngine::Vector3 from;
    MovraEngine::Vector3 to;
    bool updateTable;
    MovraEngine::Transform* transform;
    UIWidgetContainer* container;

    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    void Ctor();
    MovraEngine::Transform* get_cachedTransform();
    void set_cachedTransform(MovraEngine::Transform* value) { transform = value; }
    MovraEngine::Vector3 get_value();
    void set_value(MovraEngine::Vector3 value);
    static TweenScale* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Vector3 scale);
};

struct TweenTransform : UITweener
{
    MovraEngine::Transform* from;
    MovraEngine::Transform* to;
    bool parentWhenFinished;
    MovraEngine::Transform* transform;
    MovraEngine::Vector3 startPosition;
    MovraEngine::Quaternion startRotation;
    MovraEngine::Vector3 startScale;

    void Ctor();
    static TweenTransform* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Transform* to)
    {
        return StartOn(gameObject, seconds, nullptr, to);
    }
    static TweenTransform* StartOn(MovraEngine::GameObject* gameObject, float seconds, MovraEngine::Transform* from,
                                   MovraEngine::Transform* to);
};

// Drives the volume of the object's engine audio source (kept by instance ID, since the
// source is a native component).
struct TweenVolume : UITweener
{
    float from;
    float to;
    int32_t source;

    void Ctor();
    float get_value();
    void set_value(float value);
    static TweenVolume* StartOn(MovraEngine::GameObject* gameObject, float seconds, float volume);
    // The source, looked up once; none (logged, tween disabled) without one.
    ::AudioSource* Source();
};

// Text of TweenVolume.
inline constexpr const char* kTweenVolumeNoSource = "TweenVolume needs an AudioSource on its game object";

// Binds the members the game's Lua scripts use (RegisterWidgetClasses does it once).
void AddTweenLuaBindings();

namespace detail
{
void LinkTweens();
}
} // namespace XUI
