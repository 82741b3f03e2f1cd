#include "platform/physicskit/PhysicsKitServices.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace physicskit
{
namespace
{
// Each block starts with this record just before the caller's bytes: the host's allocator
// stays reachable for blocks it gave even after another one is installed.
struct KitBlockHeader
{
    void (*free)(void* block);
    uint32_t offset;
    uint32_t magic;
};
constexpr uint32_t kKitBlockMagic = 0x4b495442u;
constexpr size_t kKitHeaderRoom = 32;
static_assert(sizeof(KitBlockHeader) <= kKitHeaderRoom);

std::atomic<const KitAllocator*> g_KitAllocator{nullptr};
std::atomic<KitOutputStream> g_KitOutput{nullptr};

void FreeFromCHeap(void* block) { std::free(block); }

void* KitAlignedAllocate(size_t size, int alignment)
{
    const size_t align = std::max<size_t>(16, static_cast<size_t>(alignment > 0 ? alignment : 16));
    // Room for the header, keeping the caller's bytes aligned.
    const size_t offset = ((kKitHeaderRoom + align - 1) / align) * align;
    const KitAllocator* host = g_KitAllocator.load(std::memory_order_acquire);
    void* base = nullptr;
    void (*release)(void*) = &FreeFromCHeap;
    if (host != nullptr && align <= 16)
    {
        base = host->allocate(size + offset);
        release = host->free;
    }
    else if (posix_memalign(&base, align, size + offset) != 0)
    {
        base = nullptr;
    }
    if (base == nullptr)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(base) + offset;
    const KitBlockHeader header{release, static_cast<uint32_t>(offset), kKitBlockMagic};
    std::memcpy(bytes - sizeof(KitBlockHeader), &header, sizeof(header));
    return bytes;
}

void KitAlignedFree(void* block)
{
    if (block == nullptr)
        return;
    auto* bytes = static_cast<unsigned char*>(block);
    KitBlockHeader header;
    std::memcpy(&header, bytes - sizeof(KitBlockHeader), sizeof(header));
    if (header.magic != kKitBlockMagic)
        return;
    header.free(bytes - header.offset);
}

// Bullet keeps one pair of entry points for the whole process: ours are installed before the
// first block is taken (at start-up), and only what lies behind them changes later.
struct KitAllocatorInstaller
{
    KitAllocatorInstaller() { btAlignedAllocSetCustomAligned(&KitAlignedAllocate, &KitAlignedFree); }
};
const KitAllocatorInstaller g_KitAllocatorInstaller;
} // namespace

void SetKitAllocator(const KitAllocator* allocator) { g_KitAllocator.store(allocator, std::memory_order_release); }

void SetKitOutputStream(KitOutputStream output) { g_KitOutput.store(output, std::memory_order_release); }
const KitAllocator* GetKitAllocator() { return g_KitAllocator.load(std::memory_order_acquire); }
KitOutputStream GetKitOutputStream() { return g_KitOutput.load(std::memory_order_acquire); }

void ReportKitMessage(KitMessageLevel level, const char* message)
{
    if (KitOutputStream output = g_KitOutput.load(std::memory_order_acquire))
        output(level, message != nullptr ? message : "");
}
} // namespace physicskit
