// The least particle system: playback state and the update list, and the renderer's mesh slots.
#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleSystem.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace
{
// Checks a particle system's playback flags against its place in the shared update list, then the
// mesh slots of its renderer. Add makes a tracked game object with the named component and returns
// that component as T, or null when the lookup finds no T. The update list is static state of
// ParticleSystem, so the tests compare its size before and after a step rather than with a fixed
// number.
class ParticleSystemTest : public MeshSceneTests::MeshSceneTest
{
protected:
    template <class T>
    T* Add(const char* className, GameObject** holderOut = nullptr)
    {
        GameObject* holder = Track(CreateGameObject("Particles", className, nullptr));
        if (holderOut != nullptr)
            *holderOut = holder;
        return dynamic_cast<T*>(holder->FindComponentExact(T::kClassId));
    }
};
} // namespace

TEST_F(ParticleSystemTest, PlayStopAndClearMoveThePlaybackState)
{
    ParticleSystem* system = Add<ParticleSystem>("ParticleSystem");
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->IsPlaying()) << "a new system plays on awake";
    EXPECT_TRUE(system->IsInUpdateList());

    // Play while playing restarts the cycle; the list holds the system once.
    system->GetState().time = 1.5f;
    // The system is listed already, so this size has to stay the same: a second entry made by Play
    // would raise it by one.
    const size_t listed = ParticleSystem::GetUpdateListSize();
    system->Play(true);
    EXPECT_EQ(system->GetTime(), 0.0f);
    EXPECT_EQ(ParticleSystem::GetUpdateListSize(), listed);

    // Resizing gives the system 12 live particles without any emission, which keeps IsPlaying true
    // after Stop until Clear removes them.
    system->GetParticles().Resize(12);
    system->Stop();
    EXPECT_TRUE(system->IsStopped());
    EXPECT_TRUE(system->IsPlaying()) << "live particles go on after Stop";
    system->Clear(true);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsPlaying()) << "clearing a stopped system ends its play";
    EXPECT_FALSE(system->IsInUpdateList());
}

TEST_F(ParticleSystemTest, AnInactiveSystemDoesNotPlayAndADestroyedOneLeavesTheList)
{
    GameObject* holder = nullptr;
    ParticleSystem* system = Add<ParticleSystem>("ParticleSystem", &holder);
    holder->SetActivation(false);
    EXPECT_FALSE(system->IsInUpdateList()) << "deactivation leaves the list";
    system->Play(true);
    EXPECT_FALSE(system->IsInUpdateList());

    ParticleSystem* other = Add<ParticleSystem>("ParticleSystem");
    other->Play(false);
    const size_t listed = ParticleSystem::GetUpdateListSize();
    // The pointer dangles after this call, so the check below asks the static list size and not
    // the object.
    DestroyObjectImmediately(other);
    EXPECT_EQ(ParticleSystem::GetUpdateListSize(), listed - 1);
}

TEST_F(ParticleSystemTest, TheRendererReadsItsMeshSlotsAndReportsItsRenderMode)
{
    ParticleSystemRenderer* renderer = Add<ParticleSystemRenderer>("ParticleSystemRenderer");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), kRendererParticleSystem);
    renderer->SetRenderMode(kParticleRenderMesh);
    EXPECT_EQ(renderer->GetParticleRenderMode(), 4);

    Mesh* full = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::vector<Vector3f> normals(full->GetVertexCount(), Vector3f(0, 0, 1));
    full->SetNormals(normals.data(), normals.size());
    Mesh* bare = MakeBoxMesh(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    renderer->SetMeshSlot(0, full->GetInstanceID());
    renderer->SetMesh();
    EXPECT_EQ(renderer->GetCachedMeshCount(), 1);
    EXPECT_EQ(renderer->GetMeshChannels(), full->GetAvailableChannels());
    // Slot 1 stays empty, yet the count becomes 2: SetMesh counts the meshes it finds, not the
    // highest slot in use. Only the first mesh was given normals here, so the shared channels
    // shrink to those of the second.
    renderer->SetMeshSlot(2, bare->GetInstanceID());
    renderer->SetMesh();
    EXPECT_EQ(renderer->GetCachedMeshCount(), 2);
    EXPECT_EQ(renderer->GetMeshChannels(), bare->GetAvailableChannels()) << "the channels both meshes have";
    renderer->SetMeshSlot(0, 0);
    renderer->SetMeshSlot(2, 0);
    renderer->SetMesh();
    EXPECT_EQ(renderer->GetCachedMeshCount(), 0);
}
