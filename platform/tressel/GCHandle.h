#pragma once
// GC handles: numbers that keep a managed object alive from native memory (strong),
// or follow it until the collector frees it (weak).
#include <cstdint>

#include "platform/tressel/Object.h"

namespace tressel
{
typedef uint32_t GCHandle;

// A strong, pinned handle (the collector never moves objects). Null gives 0.
GCHandle NewGCHandle(Object* object);
// A weak handle: its target reads as null once the object has been collected.
GCHandle NewWeakGCHandle(Object* object);
Object* GCHandleTarget(GCHandle handle);
// Freeing 0, or a handle that was already freed, does nothing.
void FreeGCHandle(GCHandle handle);
// Live handles of both kinds (for tests and diagnostics).
int32_t GCHandleCount();
} // namespace tressel
