#include "Classes/MemoryReport.h"

#include <gc/gc.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
struct Resident
{
    size_t peak = 0;
    size_t now = 0;
};

// VmHWM and VmRSS ("VmHWM:    12345 kB") from one read of /proc/self/status, so that the
// peak is never below the current size; 0 when not found.
Resident ReadResident()
{
    Resident resident;
    FILE* file = fopen("/proc/self/status", "r");
    if (file == nullptr)
        return resident;
    char line[256];
    while (fgets(line, sizeof(line), file) != nullptr)
        if (strncmp(line, "VmHWM:", 6) == 0)
            resident.peak = strtoull(line + 6, nullptr, 10) * 1024;
        else if (strncmp(line, "VmRSS:", 6) == 0)
            resident.now = strtoull(line + 6, nullptr, 10) * 1024;
    fclose(file);
    return resident;
}

// The graphics driver's libraries: the GL dispatch front ends and the driver with its
// compiler, which it loads at display start.
bool IsDriverMapping(const char* path)
{
    static const char* const kParts[] = {"/dri/", "libLLVM", "libgallium", "libglapi", "libEGL", "libGLES",
                                         "libGLdispatch", "libdrm", "libgbm", "libxshmfence", "libsensors",
                                         "libelf", "libz3"};
    for (const char* part : kParts)
        if (strstr(path, part) != nullptr)
            return true;
    return false;
}

struct Mappings
{
    size_t driverFiles = 0;   // resident pages of the driver's libraries
    size_t otherFiles = 0;    // the player and every other library
    size_t anonymous = 0;     // heaps, stacks, the managed heap, mapped buffers
};

// Sums the Rss of every mapping in /proc/self/smaps by what backs it.
Mappings ReadMappings()
{
    Mappings mappings;
    FILE* file = fopen("/proc/self/smaps", "r");
    if (file == nullptr)
        return mappings;
    char line[4096];
    int kind = 2;
    while (fgets(line, sizeof(line), file) != nullptr)
    {
        // A mapping's header starts with its address range; its fields start with a name.
        const char* dash = strchr(line, '-');
        const char* space = strchr(line, ' ');
        if (dash != nullptr && space != nullptr && dash < space)
        {
            // The path is the sixth column; anonymous mappings and [heap] or [stack] have none
            // or a bracketed one.
            const char* path = nullptr;
            const char* cursor = line;
            for (int column = 0; column < 5 && cursor != nullptr; ++column)
            {
                cursor = strchr(cursor, ' ');
                if (cursor != nullptr)
                    while (*cursor == ' ')
                        ++cursor;
            }
            if (cursor != nullptr && *cursor == '/')
                path = cursor;
            kind = path == nullptr ? 2 : IsDriverMapping(path) ? 0 : 1;
            continue;
        }
        if (strncmp(line, "Rss:", 4) == 0)
        {
            const size_t bytes = strtoull(line + 4, nullptr, 10) * 1024;
            (kind == 0 ? mappings.driverFiles : kind == 1 ? mappings.otherFiles : mappings.anonymous) += bytes;
        }
    }
    fclose(file);
    return mappings;
}

void Line(const char* name, size_t bytes)
{
    fprintf(stderr, "memory: %s %zu\n", name, bytes);
}
}

void ReportProcessMemoryIfAsked(size_t luaBytes, long long renderTargetBytes)
{
    const char* wanted = std::getenv("MOVRA_MEMORY_REPORT");
    if (wanted == nullptr || *wanted == '\0')
        return;
    const Resident resident = ReadResident();
    Line("peak-resident", resident.peak);
    Line("resident", resident.now);
    const Mappings mappings = ReadMappings();
    Line("resident-driver-libraries", mappings.driverFiles);
    Line("resident-other-files", mappings.otherFiles);
    Line("resident-anonymous", mappings.anonymous);

    // The engine's labelled heaps sit on malloc, and so do the global allocation operators,
    // which every C++ allocation of the process without a label goes through, the driver's
    // compiler's included; what malloc holds beyond them and Lua is the C code of the driver
    // (texture and target storage, buffers) and of the other libraries.
    MemoryManager& manager = MemoryManager::GetInstance();
    const size_t engineReserved = manager.GetTotalReservedBytes();
    Line("engine-heaps-used", manager.GetTotalUsedBytes());
    Line("engine-heaps-reserved", engineReserved);
    size_t newDelete = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocator(i);
        if (auto* global = dynamic_cast<IphoneNewLabelAllocator*>(allocator))
        {
            newDelete += global->LiveBytes();
            fprintf(stderr, "memory: engine-heap[%s] blocks %zu bytes %zu\n", allocator->GetName(),
                    global->LiveBlocks(), global->LiveBytes());
            continue;
        }
        if (allocator == nullptr || allocator->ReservedBytes() == 0)
            continue;
        fprintf(stderr, "memory: engine-heap[%s] used %zu peak %zu reserved %zu\n", allocator->GetName(),
                allocator->UsedBytes(), allocator->PeakBytes(), allocator->ReservedBytes());
    }
    const size_t managedHeap = GC_get_heap_size();
    const size_t managedFree = GC_get_free_bytes();
    Line("managed-heap", managedHeap);
    Line("managed-heap-in-use", managedHeap > managedFree ? managedHeap - managedFree : 0);
    const bool haveLua = luaBytes != SIZE_MAX;
    Line("lua", haveLua ? luaBytes : 0);
    // The sanitizers' allocators answer zeros here.
    const struct mallinfo2 info = mallinfo2();
    const size_t mallocInUse = info.uordblks + info.hblkhd;
    Line("malloc-in-use", mallocInUse);
    Line("new-delete", newDelete);
    const size_t ours = engineReserved + newDelete + (haveLua ? luaBytes : 0);
    Line("malloc-other", mallocInUse > ours ? mallocInUse - ours : 0);
    Line("render-targets", renderTargetBytes > 0 ? static_cast<size_t>(renderTargetBytes) : 0);
}
