#pragma once
// The least of the managed engine interface that the bindings of this library need
// before the engine classes themselves land: the device class `iPhone`, over the
// engine's platform layer. The engine interface replaces these rows with its classes.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace Game::EngineStandIn
{
struct iPhone
{
    static int32_t get_generation();
    static tressel::String* get_vendorIdentifier();
    static tressel::String* get_advertisingIdentifier();
    static bool get_advertisingTrackingEnabled();
    // The backup-exclusion flag of a file; a null path does nothing.
    static void SetNoBackupFlag(tressel::String* path);
    static void ResetNoBackupFlag(tressel::String* path);
};
} // namespace Game::EngineStandIn
