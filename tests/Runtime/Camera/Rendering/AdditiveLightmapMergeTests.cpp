// An additive level load keeps the loaded level's lightmaps: with the texture module's and the
// rendering module's hooks as the player installs them, the loaded lightmaps are appended to the
// scene's and the loaded renderers' indices move past the lightmaps already there.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

namespace
{
// Creates an object by its class ID and casts it, giving null if the cast fails. The caller must
// destroy it or pass it to Keep.
template <class T>
T* Make()
{
    return dynamic_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

// Makes one entry per texture in the given order, so an index into the textures is also the
// lightmap index.
std::vector<LightmapData> Lightmaps(const std::vector<Texture2D*>& textures)
{
    std::vector<LightmapData> lightmaps;
    for (Texture2D* texture : textures)
    {
        LightmapData data;
        data.m_Lightmap = PPtr<Texture2D>(texture);
        lightmaps.push_back(data);
    }
    return lightmaps;
}

// Hooks and the manager table are shared by the whole process, so the fixture saves them before
// installing its own and restores them afterwards. Tests that run later then see the earlier
// state.
class AdditiveLightmapMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rendering_test::StartClasses();
        m_SavedHooks = GetEngineModuleHooks();
        m_SavedMerge = GetLightmapMergeHooks();
        m_SavedManager = GetManagerFromTable(kLightmapSettings);
        // As movra-player installs them.
        InstallTexturePlayerHooks();
        InstallCameraRendering();
    }
    void TearDown() override
    {
        // The slot is restored before the objects are destroyed, because the settings it points to
        // are among them.
        SetManagerInTable(kLightmapSettings, m_SavedManager);
        // Objects are looked up by ID rather than kept as pointers, so one that was already
        // destroyed is skipped instead of freed twice.
        for (const int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
        GetEngineModuleHooks() = m_SavedHooks;
        GetLightmapMergeHooks() = m_SavedMerge;
    }
    template <class T>
    T* Keep(T* object)
    {
        // Reads the object's ID at once, so the argument must not be null.
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    EngineModuleHooks m_SavedHooks;
    LightmapMergeHooks m_SavedMerge;
    Object* m_SavedManager = nullptr;
    std::vector<int32_t> m_Made;
};
}

TEST_F(AdditiveLightmapMerge, TheLoadedLightmapsFollowTheScenesAndTheirRenderersMoveWithThem)
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 3; ++i)
        textures.push_back(Keep(Make<Texture2D>()));
    LightmapSettings* current = Keep(Make<LightmapSettings>());
    current->SetLightmaps(Lightmaps({textures[0], textures[1]}));
    SetManagerInTable(kLightmapSettings, current);
    // Not passed to Keep, since the merge itself is expected to destroy these settings.
    LightmapSettings* loaded = Make<LightmapSettings>();
    ASSERT_NE(loaded, nullptr);
    // Taken before the merge, after which the loaded pointer must no longer be used.
    const int32_t loadedID = loaded->GetInstanceID();
    loaded->SetLightmaps(Lightmaps({textures[2]}));

    // The loaded level's renderers: one on its lightmap 0, one without a lightmap.
    MeshRenderer* lit = Keep(Make<MeshRenderer>());
    lit->SetLightmapIndex(0);
    MeshRenderer* unlit = Keep(Make<MeshRenderer>());
    LoadAwakeQueue queue(MEMORY_LABEL_TEMP_THREAD);
    queue.Add(loaded);
    queue.Add(lit);
    queue.Add(unlit);
    // The merge works from the queue, so this first confirms that the settings landed in bucket 0
    // and both renderers in bucket 4.
    ASSERT_EQ(queue.GetBucket(0).size(), 1u);
    ASSERT_EQ(queue.GetBucket(4).size(), 2u);

    MergeLoadedLightmapSettings(queue);

    const std::vector<LightmapData>& merged = current->GetLightmaps();
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].m_Lightmap.GetInstanceID(), textures[0]->GetInstanceID());
    EXPECT_EQ(merged[2].m_Lightmap.GetInstanceID(), textures[2]->GetInstanceID());
    // The scene already had two lightmaps, so index 0 becomes 0 + 2 = 2. The value -1 stands for
    // no lightmap and must not be shifted, or the unlit renderer would end up on lightmap 1.
    EXPECT_EQ(lit->GetLightmapIndex(), 2);
    EXPECT_EQ(unlit->GetLightmapIndex(), -1);
    // The render loops read the merged list.
    EXPECT_EQ(current->GetTextureIDCount(), 3);
    EXPECT_EQ(FindObjectByInstanceId(loadedID), nullptr) << "the loaded settings stay beside the scene's";
    // The scene's own settings object stays the registered manager and is extended in place.
    EXPECT_EQ(GetManagerFromTable(kLightmapSettings), current);
}
