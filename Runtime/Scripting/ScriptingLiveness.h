#pragma once
// The managed heap's side of the unused-asset unload: a liveness scan from the managed
// static fields, from the native holders that stand in for static fields (the Lua object
// store) and from each script behaviour's instance and coroutines, reporting every engine
// object a managed object references.
#include "Runtime/Scripting/ScriptApi.h"

// A native holder of managed objects that are alive for as long as it holds them: it hands
// each of them to visit with the context it was given.
typedef void (*ManagedLivenessRootSource)(void (*visit)(ScriptingObjectPtr root, void* context), void* context);
// Adding a source twice keeps one entry.
void AddManagedLivenessRootSource(ManagedLivenessRootSource source);
void RemoveManagedLivenessRootSource(ManagedLivenessRootSource source);

// Fills the collector's managed liveness hooks (run by the scripting run time's start-up).
void InstallManagedLivenessHooks();
