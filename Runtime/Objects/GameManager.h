#pragma once
// The engine's singletons: the manager base classes and the 22-slot manager table
// through which the rest of the engine reaches them, with the loading of the global
// managers at start and the refilling of the table after a level load.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"

class LoadAwakeQueue;

class GameManager : public Object
{
public:
    static constexpr int kClassId = 9;
    static const char* GetClassStringStatic() { return "GameManager"; }
    GameManager(MemoryLabel label, int mode) : Object(label, mode) {}
    ~GameManager() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    // Slots 19 and 20.
    virtual void ApplicationQuit() {}
    virtual void NetworkUpdate() {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
public:
    static constexpr int kClassId = 3;
    static const char* GetClassStringStatic() { return "LevelGameManager"; }
    LevelGameManager(MemoryLabel label, int mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetClassNameOfInstance(); }
    int GetClassIdOfInstance() const override { return kClassId; }
};

class GlobalGameManager : public GameManager
{
public:
    static constexpr int kClassId = 6;
    static const char* GetClassStringStatic() { return "GlobalGameManager"; }
    GlobalGameManager(MemoryLabel label, int mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetClassNameOfInstance(); }
    int GetClassIdOfInstance() const override { return kClassId; }
};

enum ManagerSlot
{
    kPlayerSettings = 0,
    kInputManager,
    kTagManager,
    kAudioManager,
    kScriptMapper,
    kMovraManager,
    kGraphicsSettings,
    kTimeManager,
    kDelayedCallManager,
    kPhysicsManager,
    kBuildSettings,
    kQualitySettings,
    kResourceManager,
    kNetworkManager,
    kMasterServerInterface,
    kNavMeshLayers,
    kPhysics2DSettings,
    kGlobalManagerCount,
    kSceneSettings = kGlobalManagerCount,
    kRenderSettings,
    kHaloManager,
    kLightmapSettings,
    kNavMeshSettings,
    kManagerCount
};

struct ManagerTable
{
    Object* managers[kManagerCount];
    int classIds[kManagerCount];
};

ManagerTable& GetManagerTable();
void InitializeManagerClassIds();
const char* GetManagerSlotClassName(int slot);
Object* GetManagerFromTable(int slot);
template <class T>
T* GetManagerFromTable(int slot)
{
    return static_cast<T*>(GetManagerFromTable(slot));
}
bool IsManagerPresent(int slot);
void SetManagerInTable(int slot, Object* manager);

// Error texts are empty on success.
std::string PreloadGlobalManagers(const char* path);
std::string LoadGlobalManagers(const char* path);
void CollectLevelManagerIds(std::vector<int32_t>& out);
void DestroyLevelManagers();
void AwakeLoadedManagers(LoadAwakeQueue& queue);

// A process-wide flag, true from start-up; nothing in the player writes it. Tests clear it
// to run the edit-time paths.
bool IsWorldPlaying();
void SetWorldPlaying(bool playing);

struct CursorEntry
{
    int32_t kind;
    int32_t textureInstanceID;
    float hotspotX;
    float hotspotY;
};
struct DefaultCursor
{
    CursorEntry defaultCursor;
    CursorEntry currentCursor;
    bool changed;
};
DefaultCursor& GetDefaultCursor();
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
void CleanupDefaultCursor();
