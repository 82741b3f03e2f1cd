/*
 * Script-facing particle and sprite classes are registered with the runtime here, and their
 * members are forwarded to native functions named by full signature strings. The C++ side keeps no
 * state of its own: properties are read from and written to the native object on every call. The
 * exception to plain forwarding is play, stop and clear on a particle system, which can first
 * gather a tree of systems through the transform hierarchy and then make one native call per
 * system.
 */
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace
{
// These macros rely on the joining of adjacent string literals, so the argument must itself be a
// literal. PARTICLES_CALL("Internal_Stop(MovraEngine.ParticleSystem)") becomes
// "MovraEngine.ParticleSystem::Internal_Stop(MovraEngine.ParticleSystem)". The text is a template
// argument of InternalCall, and a misspelt name still compiles as a different call name.
#define PARTICLES_CALL(name) "MovraEngine.ParticleSystem::" name
#define PARTICLE_RENDERER_CALL(name) "MovraEngine.ParticleSystemRenderer::" name
#define SPRITE_CALL(name) "MovraEngine.Sprite::" name
#define SPRITE_RENDERER_CALL(name) "MovraEngine.SpriteRenderer::" name
#define SPRITE_DATA_CALL(name) "MovraEngine.Sprites.DataUtility::" name

// Holds both accessors of one float property, with the two native names fixed at compile time.
// Each property therefore gets its own type, and the class methods below only pick the type and
// pass the renderer.
template <CallName Getter, CallName Setter>
struct ParticleRendererFloat
{
    static float Get(ParticleSystemRenderer* self) { return InternalCall<Getter, float(ParticleSystemRenderer*)>(self); }
    static void Set(ParticleSystemRenderer* self, float value)
    {
        InternalCall<Setter, void(ParticleSystemRenderer*, float)>(self, value);
    }
};
// The # operator turns the bare property name into text, so PARTICLE_FLOAT(lengthScale) yields the
// names "MovraEngine.ParticleSystemRenderer::get_lengthScale()" and
// "MovraEngine.ParticleSystemRenderer::set_lengthScale(System.Single)". The argument must be
// spelled exactly as the native property, including case.
#define PARTICLE_FLOAT(name)                                   \
    ParticleRendererFloat<PARTICLE_RENDERER_CALL("get_" #name "()"), \
                          PARTICLE_RENDERER_CALL("set_" #name "(System.Single)")>
using LengthScale = PARTICLE_FLOAT(lengthScale);
using VelocityScale = PARTICLE_FLOAT(velocityScale);
using CameraVelocityScale = PARTICLE_FLOAT(cameraVelocityScale);
using MaxParticleSize = PARTICLE_FLOAT(maxParticleSize);

// Nothing else in this file refers to the ClassDef objects; they exist for what their construction
// registers. The strings are the names scripts see and are separate from the C++ names, so
// renaming a C++ method leaves the script name as it was. The static helpers are registered too,
// but marked private.
ClassDef<ParticleSystem, Component> s_ParticleSystem(kEngineImageName, "MovraEngine", "ParticleSystem",
                                                     [](ClassBuilder<ParticleSystem>& c) {
    c.Method<&ParticleSystem::Play>("Play");
    c.Method<&ParticleSystem::Stop>("Stop");
    c.Method<&ParticleSystem::Clear>("Clear");
    c.Method<&ParticleSystem::GetParticleSystems>("GetParticleSystems", kPrivateMethod);
    c.Method<&ParticleSystem::Internal_Play>("Internal_Play", kPrivateMethod);
    c.Method<&ParticleSystem::Internal_Stop>("Internal_Stop", kPrivateMethod);
    c.Method<&ParticleSystem::Internal_Clear>("Internal_Clear", kPrivateMethod);
});
// Registered by name alone, with no base class and no method callback.
ClassDef<ParticleSystemRenderMode> s_ParticleSystemRenderMode(kEngineImageName, "MovraEngine",
                                                              "ParticleSystemRenderMode");
ClassDef<ParticleSystemRenderer, Renderer> s_ParticleSystemRenderer(
    kEngineImageName, "MovraEngine", "ParticleSystemRenderer", [](ClassBuilder<ParticleSystemRenderer>& c) {
        c.Method<&ParticleSystemRenderer::get_renderMode>("get_renderMode");
        c.Method<&ParticleSystemRenderer::set_renderMode>("set_renderMode");
        c.Method<&ParticleSystemRenderer::get_lengthScale>("get_lengthScale");
        c.Method<&ParticleSystemRenderer::set_lengthScale>("set_lengthScale");
        c.Method<&ParticleSystemRenderer::get_velocityScale>("get_velocityScale");
        c.Method<&ParticleSystemRenderer::set_velocityScale>("set_velocityScale");
        c.Method<&ParticleSystemRenderer::get_cameraVelocityScale>("get_cameraVelocityScale");
        c.Method<&ParticleSystemRenderer::set_cameraVelocityScale>("set_cameraVelocityScale");
        c.Method<&ParticleSystemRenderer::get_maxParticleSize>("get_maxParticleSize");
        c.Method<&ParticleSystemRenderer::set_maxParticleSize>("set_maxParticleSize");
        c.Method<&ParticleSystemRenderer::get_mesh>("get_mesh");
        c.Method<&ParticleSystemRenderer::set_mesh>("set_mesh");
    },
    tressel::kTypePublic | tressel::kTypeSealed);
// Only getters are registered, so scripts can read these sprite properties but have no setter for
// them.
ClassDef<Sprite, Object> s_Sprite(kEngineImageName, "MovraEngine", "Sprite", [](ClassBuilder<Sprite>& c) {
    c.Method<&Sprite::get_rect>("get_rect");
    c.Method<&Sprite::get_textureRect>("get_textureRect");
    c.Method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.Method<&Sprite::get_texture>("get_texture");
    c.Method<&Sprite::get_textureRectOffset>("get_textureRectOffset");
    c.Method<&Sprite::get_border>("get_border");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<SpriteRenderer, Renderer> s_SpriteRenderer(kEngineImageName, "MovraEngine", "SpriteRenderer",
                                                    [](ClassBuilder<SpriteRenderer>& c) {
    c.Method<&SpriteRenderer::get_sprite>("get_sprite");
    c.Method<&SpriteRenderer::set_sprite>("set_sprite");
    c.Method<&SpriteRenderer::get_color>("get_color");
    c.Method<&SpriteRenderer::set_color>("set_color");
}, tressel::kTypePublic | tressel::kTypeSealed);
// Takes kStaticClass where the sprite classes above pass public and sealed flags. The registered
// functions receive the sprite as an argument, not as a receiver.
ClassDef<Sprites::DataUtility> s_DataUtility(kEngineImageName, "MovraEngine.Sprites", "DataUtility",
                                             [](ClassBuilder<Sprites::DataUtility>& c) {
    c.Method<&Sprites::DataUtility::GetInnerUV>("GetInnerUV");
    c.Method<&Sprites::DataUtility::GetOuterUV>("GetOuterUV");
    c.Method<&Sprites::DataUtility::GetPadding>("GetPadding");
    c.Method<&Sprites::DataUtility::GetMinSize>("GetMinSize");
}, kStaticClass);

// Shared body of Play, Stop and Clear. The action is a plain function pointer, which is why the
// Internal_ functions are static and take the system as their parameter.
void Walk(ParticleSystem* system, void (*action)(ParticleSystem*), bool withChildren)
{
    // Without children the system goes straight to the action, with no op_Implicit test and no
    // array allocated.
    if (!withChildren)
    {
        action(system);
        return;
    }
    // The whole array is built before the first action runs, so the set of systems visited is
    // settled up front. The given system comes first, then its descendants. If it fails the
    // op_Implicit test, the array is empty and no action runs.
    ArrayOf<ParticleSystem*>* systems = ParticleSystem::GetParticleSystems(system);
    for (uint32_t i = 0; i < systems->length; ++i)
        action(systems->Items()[i]);
}

// Depth-first search below a transform, which adds each system ahead of those beneath it. The
// transform's own system is not added here; the caller has already done that.
void AddChildSystems(Transform* transform, tressel::List<ParticleSystem*>* found)
{
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = transform->GetChild(i);
        ParticleSystem* system = child->get_gameObject()->GetComponent<ParticleSystem>();
        // A child without a system ends the search on that branch, because the recursion is
        // skipped along with the add. Say root A has children B and D, B has child C, D has child
        // E, and only D lacks a system: the result is A, B, C, and E is not reached.
        if (!MovraEngine::Object::op_Implicit(system))
            continue;
        tressel::ListAdd(found, system);
        AddChildSystems(child, found);
    }
}
} // namespace

// --- ParticleSystem ---

void ParticleSystem::Play(bool withChildren) { Walk(this, &Internal_Play, withChildren); }
void ParticleSystem::Stop(bool withChildren) { Walk(this, &Internal_Stop, withChildren); }
void ParticleSystem::Clear(bool withChildren) { Walk(this, &Internal_Clear, withChildren); }

// Returns the root's system followed by the connected systems below it, as an array of exact
// length.
ArrayOf<ParticleSystem*>* ParticleSystem::GetParticleSystems(ParticleSystem* root)
{
    tressel::List<ParticleSystem*>* found = tressel::NewList<ParticleSystem*>();
    // The test comes before get_transform, so a root that converts to false is never asked for its
    // transform and the result is an empty array, not null. Walk depends on that when it reads the
    // length unchecked.
    if (MovraEngine::Object::op_Implicit(root))
    {
        tressel::ListAdd(found, root);
        AddChildSystems(root->get_transform(), found);
    }
    // Sized by the list's element count, not by its backing array, which may have spare slots at
    // the end. Three systems found give an array of length 3.
    auto* systems = tressel::NewArrayOf<ParticleSystem*>(tressel::ClassOf<ParticleSystem>(), found->size);
    for (int32_t i = 0; i < found->size; ++i)
        tressel::SetArrayElementRef(systems, i, found->items->Items()[i]);
    return systems;
}

// The native side takes the system as a declared parameter, so the signature lists its type.
// Instance calls such as "get_renderMode()" leave the receiver out of the string although it is
// still passed first.
void ParticleSystem::Internal_Play(ParticleSystem* system)
{
    InternalCall<PARTICLES_CALL("Internal_Play(MovraEngine.ParticleSystem)"), void(ParticleSystem*)>(system);
}
void ParticleSystem::Internal_Stop(ParticleSystem* system)
{
    InternalCall<PARTICLES_CALL("Internal_Stop(MovraEngine.ParticleSystem)"), void(ParticleSystem*)>(system);
}
void ParticleSystem::Internal_Clear(ParticleSystem* system)
{
    InternalCall<PARTICLES_CALL("Internal_Clear(MovraEngine.ParticleSystem)"), void(ParticleSystem*)>(system);
}

// --- ParticleSystemRenderer ---

ParticleSystemRenderMode ParticleSystemRenderer::get_renderMode()
{
    // The enum crosses the boundary as int32_t and is cast back without a range check.
    return static_cast<ParticleSystemRenderMode>(
        InternalCall<PARTICLE_RENDERER_CALL("get_renderMode()"), int32_t(ParticleSystemRenderer*)>(this));
}
void ParticleSystemRenderer::set_renderMode(ParticleSystemRenderMode value)
{
    // The signature names the enum type while the argument is passed as int32_t; the string and
    // the C++ function type have to be kept in step by hand.
    InternalCall<PARTICLE_RENDERER_CALL("set_renderMode(MovraEngine.ParticleSystemRenderMode)"),
                 void(ParticleSystemRenderer*, int32_t)>(this, static_cast<int32_t>(value));
}
float ParticleSystemRenderer::get_lengthScale() { return LengthScale::Get(this); }
void ParticleSystemRenderer::set_lengthScale(float value) { LengthScale::Set(this, value); }
float ParticleSystemRenderer::get_velocityScale() { return VelocityScale::Get(this); }
void ParticleSystemRenderer::set_velocityScale(float value) { VelocityScale::Set(this, value); }
float ParticleSystemRenderer::get_cameraVelocityScale() { return CameraVelocityScale::Get(this); }
void ParticleSystemRenderer::set_cameraVelocityScale(float value) { CameraVelocityScale::Set(this, value); }
float ParticleSystemRenderer::get_maxParticleSize() { return MaxParticleSize::Get(this); }
void ParticleSystemRenderer::set_maxParticleSize(float value) { MaxParticleSize::Set(this, value); }
Mesh* ParticleSystemRenderer::get_mesh()
{
    return InternalCall<PARTICLE_RENDERER_CALL("get_mesh()"), Mesh*(ParticleSystemRenderer*)>(this);
}
void ParticleSystemRenderer::set_mesh(Mesh* value)
{
    InternalCall<PARTICLE_RENDERER_CALL("set_mesh(MovraEngine.Mesh)"), void(ParticleSystemRenderer*, Mesh*)>(this,
                                                                                                            value);
}

// --- Sprite, SpriteRenderer and DataUtility ---

Rect Sprite::get_rect()
{
    // Structs such as this come back through a pointer: the native function fills the local, and
    // the & in the signature marks that parameter as by-reference. The local is then returned by
    // value, so changing the result does not alter the sprite.
    Rect value;
    InternalCall<SPRITE_CALL("INTERNAL_get_rect(MovraEngine.Rect&)"), void(Sprite*, Rect*)>(this, &value);
    return value;
}
Rect Sprite::get_textureRect()
{
    Rect value;
    InternalCall<SPRITE_CALL("INTERNAL_get_textureRect(MovraEngine.Rect&)"), void(Sprite*, Rect*)>(this, &value);
    return value;
}
float Sprite::get_pixelsPerUnit() { return InternalCall<SPRITE_CALL("get_pixelsPerUnit()"), float(Sprite*)>(this); }
Texture2D* Sprite::get_texture() { return InternalCall<SPRITE_CALL("get_texture()"), Texture2D*(Sprite*)>(this); }
Vector2 Sprite::get_textureRectOffset()
{
    Vector2 value;
    // Unlike the neighbouring getters, this native function declares the sprite as its first
    // parameter, so the type appears in the signature before the by-reference result.
    InternalCall<SPRITE_CALL("Internal_GetTextureRectOffset(MovraEngine.Sprite,MovraEngine.Vector2&)"),
                 void(Sprite*, Vector2*)>(this, &value);
    return value;
}
Vector4 Sprite::get_border()
{
    Vector4 value;
    InternalCall<SPRITE_CALL("INTERNAL_get_border(MovraEngine.Vector4&)"), void(Sprite*, Vector4*)>(this, &value);
    return value;
}
Sprite* SpriteRenderer::get_sprite()
{
    // The native name differs from the property name registered for scripts, so the two strings
    // cannot be derived from each other.
    return InternalCall<SPRITE_RENDERER_CALL("GetSprite_INTERNAL()"), Sprite*(SpriteRenderer*)>(this);
}
void SpriteRenderer::set_sprite(Sprite* value)
{
    InternalCall<SPRITE_RENDERER_CALL("SetSprite_INTERNAL(MovraEngine.Sprite)"), void(SpriteRenderer*, Sprite*)>(
        this, value);
}
Color SpriteRenderer::get_color()
{
    Color value;
    InternalCall<SPRITE_RENDERER_CALL("INTERNAL_get_color(MovraEngine.Color&)"), void(SpriteRenderer*, Color*)>(
        this, &value);
    return value;
}
void SpriteRenderer::set_color(Color value)
{
    // The pointer refers to this function's own copy of the color, valid only until the call
    // returns, and the caller's variable is out of reach.
    InternalCall<SPRITE_RENDERER_CALL("INTERNAL_set_color(MovraEngine.Color&)"), void(SpriteRenderer*, Color*)>(
        this, &value);
}
Vector4 Sprites::DataUtility::GetInnerUV(Sprite* sprite)
{
    // Here the Vector4 is the native function's return value, unlike Sprite::get_border, which
    // receives one through a pointer. The function type given to InternalCall must follow the
    // convention of the particular call.
    return InternalCall<SPRITE_DATA_CALL("GetInnerUV(MovraEngine.Sprite)"), Vector4(Sprite*)>(sprite);
}
Vector4 Sprites::DataUtility::GetOuterUV(Sprite* sprite)
{
    return InternalCall<SPRITE_DATA_CALL("GetOuterUV(MovraEngine.Sprite)"), Vector4(Sprite*)>(sprite);
}
Vector4 Sprites::DataUtility::GetPadding(Sprite* sprite)
{
    return InternalCall<SPRITE_DATA_CALL("GetPadding(MovraEngine.Sprite)"), Vector4(Sprite*)>(sprite);
}
Vector2 Sprites::DataUtility::GetMinSize(Sprite* sprite)
{
    Vector2 value;
    // Back to a by-reference result: the size is written into the local, and the registered name
    // GetMinSize maps to a native function with the Internal_ prefix.
    InternalCall<SPRITE_DATA_CALL("Internal_GetMinSize(MovraEngine.Sprite,MovraEngine.Vector2&)"),
                 void(Sprite*, Vector2*)>(sprite, &value);
    return value;
}

namespace detail
{
// Empty on purpose: a call to it from another source file gives the linker a reason to take this
// object file from a static library, and the ClassDef objects above come with it.
void LinkParticleSystem() {}
} // namespace detail
} // namespace MovraEngine
