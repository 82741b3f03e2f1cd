#pragma once
// MovraEngine.ParticleSystem and ParticleSystemRenderer, Sprite, SpriteRenderer and the
// sprite data utility that UI code lays sprites out with. Thin classes over internal
// calls; the only managed logic is playing, stopping and clearing a hierarchy of systems.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"

namespace MovraEngine
{
struct Texture2D;

struct ParticleSystem : Component
{
    // Without the flag only this system; with it every system of the hierarchy below.
    void Play(bool withChildren);
    void Stop(bool withChildren);
    void Clear(bool withChildren);
    // This system, then the systems found walking its transform: a child with a particle
    // system is taken and walked further; a child without one is not descended into. An
    // empty array for a missing or destroyed root.
    static tressel::ArrayOf<ParticleSystem*>* GetParticleSystems(ParticleSystem* root);

    static void Internal_Play(ParticleSystem* system);
    static void Internal_Stop(ParticleSystem* system);
    static void Internal_Clear(ParticleSystem* system);
};

enum class ParticleSystemRenderMode : int32_t
{
    Billboard = 0,
    Stretch = 1,
    HorizontalBillboard = 2,
    VerticalBillboard = 3,
    Mesh = 4,
};

struct ParticleSystemRenderer : Renderer
{
    ParticleSystemRenderMode get_renderMode();
    void set_renderMode(ParticleSystemRenderMode value);
    float get_lengthScale();
    void set_lengthScale(float value);
    float get_velocityScale();
    void set_velocityScale(float value);
    float get_cameraVelocityScale();
    void set_cameraVelocityScale(float value);
    float get_maxParticleSize();
    void set_maxParticleSize(float value);
    Mesh* get_mesh();
    void set_mesh(Mesh* value);
};

struct Sprite : Object
{
    Rect get_rect();
    Rect get_textureRect();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Vector2 get_textureRectOffset();
    Vector4 get_border();
};

struct SpriteRenderer : Renderer
{
    Sprite* get_sprite();
    void set_sprite(Sprite* value);
    Color get_color();
    void set_color(Color value);
};

namespace Sprites
{
// MovraEngine.Sprites.DataUtility.
struct DataUtility : tressel::Object
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);
};
} // namespace Sprites
} // namespace MovraEngine
