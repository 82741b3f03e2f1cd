#pragma once
// The object system started as the engine does without graphics, for programs that work on
// objects outside the player (tools, tests, benchmarks): the object system's set-up, the
// caller's class registrations, then class initialisation and the message dispatch tables.
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"

template <class Registrations>
inline void StartClassSystem(Registrations registrations)
{
    InitializeObjectSystem();
    registrations();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    CallClassInitCallbacks();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
}
