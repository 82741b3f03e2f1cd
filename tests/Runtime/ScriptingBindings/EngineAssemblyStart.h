#pragma once
// The run time started as the player starts it, with the engine's assembly loaded through a
// scripting manager, for suites whose classes and bindings are already registered.
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/ScriptingManager.h"

inline MovraManager* StartEngineAssemblyForTests()
{
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll"};
    manager->OnAfterLoad(0);
    return manager;
}
