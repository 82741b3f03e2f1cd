#pragma once
// What the kit asks of its host: where its memory comes from and where its messages go. Both
// are handed to the SDK when it is created; without them the kit uses the C heap and stays
// silent.
#include <cstddef>

namespace physicskit
{
// Blocks of at least the size, aligned to 16 bytes; free takes what allocate gave.
struct KitAllocator
{
    void* (*allocate)(size_t size);
    void (*free)(void* block);
};

enum class KitMessageLevel
{
    Info,
    Warning,
    Error,
};
using KitOutputStream = void (*)(KitMessageLevel level, const char* message);

// Routes the kit's (and Bullet's) allocations through the allocator from now on; null goes
// back to the C heap. Blocks remember where they came from, so one allocated before a change
// is still freed where it belongs.
// The engine's allocator and output stream come with the SDK's creation.
void SetKitAllocator(const KitAllocator* allocator);
void SetKitOutputStream(KitOutputStream output);
const KitAllocator* GetKitAllocator();
KitOutputStream GetKitOutputStream();
// Hands a message to the host's output stream, if any.
void ReportKitMessage(KitMessageLevel level, const char* message);
} // namespace physicskit
