#include "Runtime/Objects/GameManager.h"

#include <algorithm>
#include <map>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
enum
{
    kManagerLabelBaseObject = 40,
    kAwakeManagersMode = 3,
};

const char* const kManagerSlotClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager",     "TagManager",      "AudioManager",     "ScriptMapper",
    "MovraManager",   "GraphicsSettings", "TimeManager",     "DelayedCallManager", "PhysicsManager",
    "BuildSettings",  "QualitySettings",  "ResourceManager", "NetworkManager",   "MasterServerInterface",
    "NavMeshLayers",  "Physics2DSettings", "SceneSettings",  "RenderSettings",   "HaloManager",
    "LightmapSettings", "NavMeshSettings",
};

ManagerTable g_ManagerTable = {};
DefaultCursor* g_DefaultCursor = nullptr;

typedef std::vector<std::pair<int32_t, int32_t>> ManagerList;

ManagerList CollectStoredGlobalManagers(const char* path)
{
    ManagerList list;
    if (IPersistentManager* manager = GetPersistentManagerPtr())
        manager->CollectGlobalManagers(path, list);
    std::stable_sort(list.begin(), list.end(),
                     [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
    return list;
}

Object* ManagerFromList(const ManagerList& list, int classId)
{
    for (const auto& entry : list)
    {
        if (entry.first == classId)
            return ObjectIfDerived(PPtrResolve(entry.second), classId);
    }
    return nullptr;
}

Object* CreateManagerFromCode(int classId)
{
    Object* manager = ProduceObject(classId, 0, kManagerLabelBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    manager->SetDefaultValues();
    manager->OnAfterLoad(0);
    manager->SetName(ClassIdToName(classId));
    return manager;
}
}

IMPLEMENT_OBJECT_SERIALIZE(GameManager)

GameManager::~GameManager()
{
    for (Object*& slot : g_ManagerTable.managers)
    {
        if (slot == this)
            slot = nullptr;
    }
}

ManagerTable& GetManagerTable()
{
    return g_ManagerTable;
}

const char* GetManagerSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerCount ? kManagerSlotClassNames[slot] : "";
}

void InitializeManagerClassIds()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        g_ManagerTable.classIds[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        g_ManagerTable.classIds[slot] = ClassNameToId(kManagerSlotClassNames[slot]);
}

Object* GetManagerFromTable(int slot)
{
    return slot >= 0 && slot < kManagerCount ? g_ManagerTable.managers[slot] : nullptr;
}

bool IsManagerPresent(int slot)
{
    return GetManagerFromTable(slot) != nullptr;
}

void SetManagerInTable(int slot, Object* manager)
{
    if (slot >= 0 && slot < kManagerCount)
        g_ManagerTable.managers[slot] = manager;
}

std::string PreloadGlobalManagers(const char* path)
{
    const ManagerList list = CollectStoredGlobalManagers(path);
    const int slots[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings};
    for (int i = 0; i < 5; ++i)
    {
        const int slot = slots[i];
        const int classId = g_ManagerTable.classIds[slot];
        Object* manager = classId >= 0 ? ManagerFromList(list, classId) : nullptr;
        g_ManagerTable.managers[slot] = manager;
        if (manager == nullptr)
            return FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
    }
    return std::string();
}

std::string LoadGlobalManagers(const char* path)
{
    const ManagerList list = CollectStoredGlobalManagers(path);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classId = g_ManagerTable.classIds[slot];
        if (classId == -1)
        {
            g_ManagerTable.managers[slot] = nullptr;
            continue;
        }
        Object* manager = ManagerFromList(list, classId);
        if (manager == nullptr)
        {
            manager = CreateManagerFromCode(classId);
            ConsolePrintf("Loading manager failed, creating from code %d\n", classId);
        }
        g_ManagerTable.managers[slot] = manager;
    }

    // Verify: every global slot holds exactly one loaded manager of its class.
    for (Object*& slot : g_ManagerTable.managers)
        slot = nullptr;
    std::vector<Object*> managers;
    FindAllObjectsOfClass(GameManager::kClassId, &managers, true);
    std::string problems;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const int classId = g_ManagerTable.classIds[slot];
        if (classId == -1)
            continue;
        int found = 0;
        Object* match = nullptr;
        for (Object* manager : managers)
        {
            if (IsDerivedFrom(manager->GetClassID(), classId))
            {
                ++found;
                match = manager;
            }
        }
        if (found == 1)
            g_ManagerTable.managers[slot] = match;
        else if (slot < kGlobalManagerCount && found == 0)
            problems += std::string(" Missing ") + ClassIdToName(classId);
        else if (slot < kGlobalManagerCount)
            problems += std::string(" Too many instances of ") + ClassIdToName(classId);
    }
    if (!problems.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());

    if (IPersistentManager* manager = GetPersistentManagerPtr())
        manager->ReserveLowInstanceIds();
    ReserveRuntimeInstanceIds();
    return std::string();
}

void CollectLevelManagerIds(std::vector<int32_t>& out)
{
    for (Object* manager : g_ManagerTable.managers)
    {
        if (manager != nullptr && IsDerivedFrom(manager->GetClassID(), LevelGameManager::kClassId))
            out.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelManagers()
{
    std::vector<int32_t> ids;
    CollectLevelManagerIds(ids);
    for (int32_t id : ids)
    {
        if (Object* manager = FindObjectByInstanceId(id))
            DestroyObjectNoChecks(manager);
    }
}

void AwakeLoadedManagers(LoadAwakeQueue& queue)
{
    queue.AwakeBucket(0, kAwakeManagersMode);
    queue.ClearBucket(0);

    std::map<int, std::vector<Object*>> byClass;
    std::vector<Object*> managers;
    FindAllObjectsOfClass(GameManager::kClassId, &managers, true);
    for (Object* manager : managers)
        byClass[manager->GetClassID()].push_back(manager);

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        g_ManagerTable.managers[slot] = nullptr;
        const int classId = g_ManagerTable.classIds[slot];
        if (classId == -1)
            continue;
        std::map<int, std::vector<Object*>>::iterator found = byClass.find(classId);
        if (found == byClass.end() || found->second.empty())
        {
            g_ManagerTable.managers[slot] = CreateManagerFromCode(classId);
            continue;
        }
        if (found->second.size() > 1)
            ErrorString(std::string("Multiple managers are loaded of type: ") + ClassIdToName(classId));
        // The list is sorted by instance identifier: the lowest one is kept, the same in every run.
        g_ManagerTable.managers[slot] = found->second.front();
    }
}

namespace
{
bool g_WorldPlaying = true;
}

bool IsWorldPlaying()
{
    return g_WorldPlaying;
}

void SetWorldPlaying(bool playing)
{
    g_WorldPlaying = playing;
}

DefaultCursor& GetDefaultCursor()
{
    if (g_DefaultCursor == nullptr)
        g_DefaultCursor = new DefaultCursor();
    return *g_DefaultCursor;
}

void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    if (texture == nullptr)
        return;
    DefaultCursor& cursor = GetDefaultCursor();
    const CursorEntry entry = {0, texture->GetInstanceID(), hotspotX, hotspotY};
    cursor.defaultCursor = entry;
    cursor.currentCursor = entry;
    cursor.changed = true;
}

void CleanupDefaultCursor()
{
    delete g_DefaultCursor;
    g_DefaultCursor = nullptr;
}
