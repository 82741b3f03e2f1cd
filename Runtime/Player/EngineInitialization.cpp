/*
 * Brings the engine core up in two stages and takes it down again. InitializeEngine registers
 * classes and creates the message registry; InitializeEngineGraphics then builds what depends on
 * those classes, such as the dispatch tables and the built-in resource table. CleanupEngine
 * deletes objects first and the systems they rely on afterwards. Optional modules take part
 * through the hooks structure and through registrars added beforehand. The order of calls is the
 * substance of these functions.
 */
#include "Runtime/Player/EngineInitialization.h"

#include <thread>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "Runtime/Player/PlayerScene.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Screenshot.h"
#include "base/Logging.h"
#include "base/ThreadId.h"

const char* const kEngineVersion = "2.6.3r1 (c41d9e02b7a5)";

namespace
{
// kDontUnloadHideFlag is a bit mask tested against the hide flags, while the class values are
// compared as whole IDs.
enum
{
    kGameObjectClass = 1,
    kGameManagerClass = 9,
    kDontUnloadHideFlag = 4,
    kAfterGraphicsCallbacks = 5,
};

bool g_EngineInitialized = false;
bool g_GraphicsInitialized = false;

std::vector<NativeClassRegistrar>& Registrars()
{
    // A function-local static is constructed on first use, so a module may add its registrar from
    // a static initialiser in another source file.
    static std::vector<NativeClassRegistrar> registrars;
    return registrars;
}

// Returns a snapshot of identifiers, so callers can delete objects while they walk the list.
std::vector<int32_t> LiveObjectIds()
{
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(Object::kClassId, &ids, false);
    return ids;
}

bool IsKept(Object* object)
{
    return (object->GetHideFlags() & kDontUnloadHideFlag) != 0;
}

// Destroys the game objects that pass the test, with the engine's rules.
template <class Test>
void DestroyGameObjects(Test test)
{
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(kGameObjectClass, &ids, false);
    for (int32_t id : ids)
    {
        // Looked up again for each identifier because destroying an earlier object may have taken
        // this one with it; the snapshot can therefore name objects that are gone.
        Object* object = FindObjectByInstanceId(id);
        if (object != nullptr && test(object))
            DestroyObjectWithRules(object);
    }
}

// Deletes outright (no messages) the objects that pass the test; the caller holds the map lock.
template <class Test>
void DeleteObjectsRaw(Test test)
{
    for (int32_t id : LiveObjectIds())
    {
        Object* object = FindObjectByInstanceIdLocked(id);
        if (object != nullptr && test(object))
            Object::DeleteRaw(object);
    }
}
}

void AddNativeClassRegistrar(NativeClassRegistrar registrar)
{
    if (registrar == nullptr)
        return;
    for (NativeClassRegistrar existing : Registrars())
    {
        // A registrar added twice is stored once, so its classes are not registered twice.
        if (existing == registrar)
            return;
    }
    Registrars().push_back(registrar);
}

void RegisterPlayerClasses()
{
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
    RegisterResourceManagerClass();
    RegisterPreloadDataClass();
}

bool InitializeEngine()
{
    // A second call (a tool or test that set the engine up before starting the player) does nothing.
    if (g_EngineInitialized)
        return true;
    // Whichever thread makes this first call is recorded as the main thread.
    SetMainThreadId(CurrentThreadId());

    InstallSceneModule();
    RegisterPlayerClasses();
    // Registrars run in the order they were added. One must not add another from inside this loop,
    // as growing the vector would invalidate the iteration; one added after start-up is stored but
    // not run by a repeated InitializeEngine, which returns early.
    for (NativeClassRegistrar registrar : Registrars())
        registrar();
    RegisterAllClasses();
    CallHook(GetEngineModuleHooks().runModuleClassRegistration);
    // Comes after all the registration steps above, so that it sees the player's, the registrars'
    // and the modules' classes together.
    InitializeClasses();

    CreateMessageRegistry();
    InitializeManagerClassIds();

    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    CallHook(hooks.renderTexturePoolCreate);
    CallHook(hooks.screenManagerCreate);
    CallHook(hooks.imguiCreate);

    CallClassInitCallbacks();
    g_EngineInitialized = true;
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return g_GraphicsInitialized;
}

bool InitializeEngineGraphics()
{
    if (g_GraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);

    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // hardware_concurrency may return 0 when the number of threads cannot be determined, and that
    // 0 is passed on as it is.
    CreateJobScheduler(static_cast<int>(std::thread::hardware_concurrency()));
    CallHook(hooks.initGlobalPropertySheet);
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
    // Needs the class names registered by InitializeEngine, and leaves the table filled before the
    // default shader hook runs.
    GetBuiltinResourceTable().Populate();
    CallHook(hooks.loadDefaultShader);

    // Set before the callbacks, so that one asking IsEngineGraphicsInitialized gets true and one
    // calling this function again returns at once.
    g_GraphicsInitialized = true;
    if (hooks.runGlobalCallbackList)
        hooks.runGlobalCallbackList(kAfterGraphicsCallbacks);
    return true;
}

void CleanupAllObjects()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();

    // Two passes: objects without the keep flag go first, then the flagged ones. Persistent game
    // objects are left for the raw deletion below.
    DestroyGameObjects([](Object* object) { return !object->IsPersistent() && !IsKept(object); });
    DestroyGameObjects([](Object* object) { return !object->IsPersistent(); });

    // Held to the end of the function, because DeleteObjectsRaw looks objects up with the variant
    // that expects the lock to be taken.
    LockObjectMap();
    CallHook(hooks.textMeshFlush);
    CallHook(hooks.renderTexturePoolReleaseAll);
    CallHook(hooks.resetGrabPassTextures);

    const auto isManager = [](Object* object) { return IsDerivedFrom(object->GetClassID(), kGameManagerClass); };
    // Managers are spared in both passes, so they outlive the ordinary objects; kept objects again
    // go second.
    DeleteObjectsRaw([&](Object* object) { return !isManager(object) && !IsKept(object); });
    DeleteObjectsRaw([&](Object* object) { return !isManager(object); });

    // Walks the slots from the highest down to 1. Slot 0 is not visited here.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromTable(slot);
        if (manager == nullptr)
            continue;
        // Needs the instance identifier, so it has to come before the manager is deleted.
        PersistenceUnloadObject(manager->GetInstanceID());
        Object::DeleteRaw(manager);
        SetManagerInTable(slot, nullptr);
    }
    // Takes whatever is left, including manager objects that sit in no table slot.
    DeleteObjectsRaw([](Object*) { return true; });

    WaitForScreenshotWriter();
    UnlockObjectMap();
}

void CleanupEngine()
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    if (IsGfxDeviceCreated())
        CallHook(hooks.gfxFinishRendering);
    CallHook(hooks.textMeshFlush);
    // Runs while the class registry is still usable, since choosing what to delete asks for class
    // ancestry.
    CleanupAllObjects();

    DestroyMessageRegistry();
    RunClassCleanupCallbacks();

    CallHook(hooks.cleanupShaderSystem);
    CallHook(hooks.renderTexturePoolCleanup);
    CallHook(hooks.imguiCleanup);
    DestroyJobScheduler();

    CleanupDefaultCursor();
    CallHook(hooks.screenManagerCleanup);
    // No managed code is there any more to hear a log message.
    SetScriptLogHandler(nullptr, false);
    // Empties the table but keeps the table object itself, which its own shut-down callback
    // deletes.
    GetBuiltinResourceTable().Clear();
    g_EngineInitialized = false;
}
