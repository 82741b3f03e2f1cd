#pragma once
// Bringing the engine's native core up without and with graphics, and down again at
// shut-down; each step is an ordered list of calls into the other modules.
typedef void (*NativeClassRegistrar)();

extern const char* const kEngineVersion;

// Modules that bring classes of their own add them here before InitializeEngine runs.
void AddNativeClassRegistrar(NativeClassRegistrar registrar);
// The player's own classes (player, quality and resource settings, preload data).
void RegisterPlayerClasses();

bool InitializeEngine();
bool InitializeEngineGraphics();
void CleanupEngine();
void CleanupAllObjects();
bool IsEngineGraphicsInitialized();
