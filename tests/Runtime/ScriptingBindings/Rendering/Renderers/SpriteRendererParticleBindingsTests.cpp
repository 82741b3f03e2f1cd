// SpriteRenderer, ParticleSystem and ParticleSystemRenderer bodies reached by name, as managed
// code reaches them (the run time and the managed classes are started by the renderer binding
// tests' environment in this program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
using InternalCallTests::Call;
using InternalCallTests::Raised;

#define SPRITE_RENDERER_CALL(name) "MovraEngine.SpriteRenderer::" name
#define PARTICLE_SYSTEM_CALL(name) "MovraEngine.ParticleSystem::" name
#define PARTICLE_RENDERER_CALL(name) "MovraEngine.ParticleSystemRenderer::" name

// Objects are remembered by instance ID, not by pointer, so one that a test has already destroyed
// is simply not found at the end. For a component, the game object holding it is what gets
// recorded.
class SpriteParticleBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                // Game objects take the scene's own destroy path, while objects from Make, such as
                // a sprite or mesh, are destroyed directly.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    // The class name and T must mean the same class: the name decides what is added, T::kClassId
    // what is looked for. A mismatch gives null, which the callers assert on. The nullptr ends the
    // list of component names.
    template <class T>
    T* Add(const char* className)
    {
        GameObject* holder = CreateGameObject("Holder", "Transform", className, nullptr);
        m_Made.push_back(holder->GetInstanceID());
        return dynamic_cast<T*>(holder->FindComponentExact(T::kClassId));
    }
    // Gives null, and records nothing, when the produced object is not a T.
    template <class T>
    T* Make(int classId)
    {
        T* object = dynamic_cast<T*>(ProduceObject(classId, 0, 40, kCreateObjectDefault));
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(SpriteParticleBindingsTest, TheSpriteRendererBodiesSetTheSpriteAndColour)
{
    SpriteRenderer* renderer = Add<SpriteRenderer>("SpriteRenderer");
    ASSERT_NE(renderer, nullptr);
    Sprite* sprite = Make<Sprite>(Sprite::kClassId);
    ASSERT_NE(sprite, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(renderer);
    // A new renderer has no sprite, and the getter reports that as a null reference rather than
    // raising.
    EXPECT_EQ(Call<ScriptingObjectPtr>(SPRITE_RENDERER_CALL("GetSprite_INTERNAL"), self), nullptr);
    Call<void>(SPRITE_RENDERER_CALL("SetSprite_INTERNAL"), self, GetScriptingWrapper(sprite));
    // The setter is checked on the native object first, then through the getter, so a setter and
    // getter that are wrong in the same way cannot hide each other.
    EXPECT_EQ(renderer->GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(ScriptApi::GetInstanceID(Call<ScriptingObjectPtr>(SPRITE_RENDERER_CALL("GetSprite_INTERNAL"), self)),
              sprite->GetInstanceID());
    // The same sprite again changes nothing; null clears it.
    const uint32_t hash = renderer->GetCustomPropertiesHash();
    Call<void>(SPRITE_RENDERER_CALL("SetSprite_INTERNAL"), self, GetScriptingWrapper(sprite));
    EXPECT_EQ(renderer->GetCustomPropertiesHash(), hash);
    Call<void>(SPRITE_RENDERER_CALL("SetSprite_INTERNAL"), self, static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(renderer->GetSpriteID(), 0);

    // Four different components expose a swapped channel, and all are exact binary fractions, so
    // comparing for equality is sound.
    const ColorRGBAf tint(0.5f, 0.25f, 1, 0.75f);
    Call<void>(SPRITE_RENDERER_CALL("INTERNAL_set_color"), self, &tint);
    ColorRGBAf back;
    Call<void>(SPRITE_RENDERER_CALL("INTERNAL_get_color"), self, &back);
    EXPECT_EQ(back, tint);
    // The output colour is a valid address here; the exception comes from the null renderer alone.
    EXPECT_EQ(Raised([] {
                  ColorRGBAf out;
                  Call<void>(SPRITE_RENDERER_CALL("INTERNAL_get_color"), static_cast<ScriptingObjectPtr>(nullptr), &out);
              }),
              "NullReferenceException: ");
}

TEST_F(SpriteParticleBindingsTest, ParticlePlaybackReachesTheSystem)
{
    ParticleSystem* system = Add<ParticleSystem>("ParticleSystem");
    ASSERT_NE(system, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(system);
    // Play must both start the system and put it on the update list; the end of this test relies
    // on that membership when it checks that the system has left the list.
    Call<void>(PARTICLE_SYSTEM_CALL("Internal_Play"), self);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(system->IsInUpdateList());
    Call<void>(PARTICLE_SYSTEM_CALL("Internal_Stop"), self);
    EXPECT_TRUE(system->IsStopped());
    // Five particles are put in directly, without simulating, so that Clear has something to
    // remove. Stop comes before this because it is clearing a stopped system that takes it off the
    // update list.
    system->GetParticles().Resize(5);
    Call<void>(PARTICLE_SYSTEM_CALL("Internal_Clear"), self);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsInUpdateList()) << "a stopped system cleared from script leaves the update list";
    EXPECT_EQ(Raised([] { Call<void>(PARTICLE_SYSTEM_CALL("Internal_Play"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
}

TEST_F(SpriteParticleBindingsTest, TheParticleRendererSettingsAndFirstMeshSlot)
{
    ParticleSystemRenderer* renderer = Add<ParticleSystemRenderer>("ParticleSystemRenderer");
    ASSERT_NE(renderer, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(renderer);
    // The mode crosses the call as a plain int32_t, so the enum is converted explicitly to make
    // the deduced signature match. Mesh mode reads back as 4.
    Call<void>(PARTICLE_RENDERER_CALL("set_renderMode"), self, int32_t(kParticleRenderMesh));
    EXPECT_EQ(Call<int32_t>(PARTICLE_RENDERER_CALL("get_renderMode"), self), 4);
    // Pairs a setter with its getter and one value, so that the float properties share a single
    // loop.
    struct FloatCase
    {
        const char* setter;
        const char* getter;
        float value;
    };
    // The values differ from one another, and the negative velocity scale must come back
    // unchanged, not clamped to zero.
    const FloatCase cases[] = {
        {PARTICLE_RENDERER_CALL("set_lengthScale"), PARTICLE_RENDERER_CALL("get_lengthScale"), 3.5f},
        {PARTICLE_RENDERER_CALL("set_velocityScale"), PARTICLE_RENDERER_CALL("get_velocityScale"), -1.0f},
        {PARTICLE_RENDERER_CALL("set_cameraVelocityScale"), PARTICLE_RENDERER_CALL("get_cameraVelocityScale"), 0.25f},
        {PARTICLE_RENDERER_CALL("set_maxParticleSize"), PARTICLE_RENDERER_CALL("get_maxParticleSize"), 2.0f},
    };
    for (const FloatCase& c : cases)
    {
        Call<void>(c.setter, self, c.value);
        EXPECT_EQ(Call<float>(c.getter, self), c.value) << c.getter;
    }
    // Read from the native object after the whole loop, so a later setter that overwrote the
    // length scale would be noticed.
    EXPECT_EQ(renderer->GetLengthScale(), 3.5f);
    EXPECT_EQ(renderer->GetMaxParticleSize(), 2.0f);

    Mesh* mesh = Make<Mesh>(Mesh::kClassId);
    ASSERT_NE(mesh, nullptr);
    // The single mesh property maps to slot 0 of the renderer's mesh slots, and the cached count
    // follows it: 1 with a mesh set, 0 after null.
    Call<void>(PARTICLE_RENDERER_CALL("set_mesh"), self, GetScriptingWrapper(mesh));
    EXPECT_EQ(renderer->GetMeshSlot(0), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMeshCount(), 1);
    EXPECT_EQ(ScriptApi::GetInstanceID(Call<ScriptingObjectPtr>(PARTICLE_RENDERER_CALL("get_mesh"), self)),
              mesh->GetInstanceID());
    // Null is a valid value for this setter: it empties the slot, storing ID 0, and raises
    // nothing.
    Call<void>(PARTICLE_RENDERER_CALL("set_mesh"), self, static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(renderer->GetMeshSlot(0), 0);
    EXPECT_EQ(renderer->GetCachedMeshCount(), 0);
}
