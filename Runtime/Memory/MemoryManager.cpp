/*
 * Routes labelled allocations, reallocations and frees to a fixed set of allocators, and keeps a
 * separate registry of allocations reported from outside. Everything starts on the fallback
 * allocator; the main thread's first attach builds the others in a static arena and fills two
 * label tables, one general and one for direct calls. A free asks the allocator of its label first
 * and then searches for the real owner, so a block freed under another label still reaches the
 * heap it came from. The main thread's detach destroys the registered allocators and returns to
 * the fallback, so other threads need to detach before it.
 */
#include "Runtime/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MovraDefaultAllocator.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "base/Logging.h"
#include "base/ThreadId.h"


// Present only in sanitizer builds (the leak checker's interface).
extern "C" void __lsan_ignore_object(const void* block) __attribute__((weak));

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef MovraDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef TLSAllocator<StackAllocator> ThreadAllocator;

const MemoryLabel kLabelDefault = 0;
const MemoryLabel kLabelNewDelete = 2;
const MemoryLabel kLabelManager = 6;
const MemoryLabel kLabelMemoryProfiler = 49;
const MemoryLabel kLabelStaticString = 57;
const MemoryLabel kLabelTempAlloc = 79;

// Sizes of the temporary stack block when a thread attaches with size 0: 512 KiB for the main
// thread's first attach, 64 KiB otherwise.
const size_t kMainThreadTempBlockSize = 524288;
const size_t kThreadTempBlockSize = 65536;
const size_t kOutOfMemoryReportReserve = 30720;

// Slots are cache-line aligned: the default allocators keep per-thread counters on lines
// of their own.
constexpr size_t kArenaAlignment = 64;
// Rounds up to the next multiple of 64 by adding 63 and clearing the low six bits: 1 gives 64, 64
// stays 64, 65 gives 128. This works only while the alignment is a power of two.
constexpr size_t ArenaSlot(size_t size)
{
    return (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

// The manager and its built-in allocators live here, never on the heap, so that
// they exist before the first allocation and are never freed.
constexpr size_t kArenaSize = ArenaSlot(sizeof(MemoryManager)) + ArenaSlot(sizeof(FallbackAllocator)) +
                              ArenaSlot(sizeof(ThreadAllocator)) + 4 * ArenaSlot(sizeof(DefaultAllocator)) +
                              ArenaSlot(sizeof(IphoneNewLabelAllocator));
static_assert(alignof(DefaultAllocator) <= kArenaAlignment && alignof(MemoryManager) <= kArenaAlignment,
              "arena slots must honour the alignment of what they hold");
alignas(kArenaAlignment) unsigned char g_Arena[kArenaSize];
size_t g_ArenaUsed = 0;

// Hands out the next slot of the arena and never takes one back. kArenaSize counts one slot for
// each object placed here: the manager, the fallback, the thread allocator, the new/delete
// allocator and four default allocators. A further allocator needs its own term in that sum, or
// start-up ends in the abort below.
void* PlaceInArena(size_t size)
{
    size = ArenaSlot(size);
    if (g_ArenaUsed + size > kArenaSize)
    {
        fputs("Memory manager arena exhausted\n", stderr);
        abort();
    }
    void* place = g_Arena + g_ArenaUsed;
    g_ArenaUsed += size;
    return place;
}

// A failing allocation inside the report itself must not report again.
thread_local bool t_ReportingOutOfMemory = false;
}

TempString FormatTempString(const char* format, ...)
{
    // The text is formatted on the stack first, so the temporary string is filled once with its
    // final length.
    char buffer[10240];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    TempString text{STLAllocator<char>(kLabelTempAlloc)};
    // vsnprintf returns the full length even when it had to cut: a 12000-character result is
    // stored as the 10239 characters that fit before the terminator. An error or an empty result
    // leaves the string empty.
    if (written > 0)
        text.assign(buffer, static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1);
    return text;
}

MemoryManager& MemoryManager::CreateInstance()
{
    if (s_Instance == nullptr)
    {
        // The label variables are set before the manager exists, so no request can be routed with
        // a label still at zero.
        InitMemoryLabelConstants();
        s_Instance = new (PlaceInArena(sizeof(MemoryManager))) MemoryManager();
    }
    return *s_Instance;
}

MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_Allocators{}
    , m_ThreadAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_AllocatorMap{}
    , m_NewDeleteAllocator(nullptr)
    , m_DefaultAllocatorMap{}
    , m_CustomLabels{}
    , m_NumCustomLabels(0)
    , m_AllocatorsCreated(false)
    , m_IsActive(false)
{
    // Every request goes to the thread-safe fallback until the main thread attaches.
    m_FallbackAllocator = new (PlaceInArena(sizeof(FallbackAllocator))) FallbackAllocator(1048576, 0, true, "ALLOC_FALLBACK");
    // With the whole table filled, a look-up of a built-in label finds an allocator even before
    // the others are created.
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = m_FallbackAllocator;
}

// Only registered allocators are searched for owners, notified of frames, counted in the totals
// and destroyed at shut-down by the loops over m_Allocators. Once the array is full a further
// allocator is left out without a message.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators < kMaxAllocators)
        m_Allocators[m_NumAllocators++] = allocator;
}

// Runs once, on the main thread's first attach. The order matters: the general table is filled
// with the default allocator first and single labels are then overridden, and the direct-call
// table is derived from the finished result.
void MemoryManager::CreateAllocators()
{
    m_ThreadAllocator = new (PlaceInArena(sizeof(ThreadAllocator))) ThreadAllocator("ALLOC_TEMP_THREAD");

    DefaultAllocator* defaultAllocator = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = defaultAllocator;
    // The thread allocator and the fallback are not registered, so code that walks m_Allocators
    // has to handle them separately.
    m_AllocatorMap[kLabelTempAlloc] = m_ThreadAllocator;
    m_AllocatorMap[kLabelStaticString] = m_FallbackAllocator;

    IphoneNewLabelAllocator* newDelete =
        new (PlaceInArena(sizeof(IphoneNewLabelAllocator))) IphoneNewLabelAllocator("IOS new_delete");
    RegisterAllocator(newDelete);
    m_AllocatorMap[kLabelNewDelete] = newDelete;
    // Kept by its concrete type as well, so that Deallocate can call TryDeallocate, which is not
    // part of the virtual interface.
    m_NewDeleteAllocator = newDelete;

    DefaultAllocator* gameObject = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    DefaultAllocator* gfx = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GFX");
    RegisterAllocator(gfx);
    DefaultAllocator* profiler = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_PROFILER");
    RegisterAllocator(profiler);

    // Labels 7 to 11 and 13 are the geometry, vertex and texture labels; 12, "Particles", stays
    // with the default allocator.
    for (MemoryLabel label : {7, 8, 9, 10, 11, 13})
        m_AllocatorMap[label] = gfx;
    m_AllocatorMap[40] = gameObject;
    for (MemoryLabel label : {48, 49, 50})
        m_AllocatorMap[label] = profiler;

    // The same routing, for the labels whose allocator is a default allocator: their calls
    // skip the virtual dispatch and free with one ownership test.
    for (int label = 0; label < kMemoryLabelCount; ++label)
    {
        BaseAllocator* entry = m_AllocatorMap[label];
        // Labels 2, 57 and 79 match none of the four and keep a null entry, which sends them down
        // the general path.
        if (entry == defaultAllocator || entry == gameObject || entry == gfx || entry == profiler)
            m_DefaultAllocatorMap[label] = static_cast<DefaultAllocator*>(entry);
    }

    // This flag is never cleared again, unlike m_IsActive, so a main thread that attaches after
    // shut-down does not build a second set in the used-up arena.
    m_AllocatorsCreated = true;
    m_IsActive = true;
}

BaseAllocator* MemoryManager::GetAllocator(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

// Built-in labels are a direct table look-up, custom ones a linear search. An unknown label, or a
// custom label registered with a null allocator, gives null, and callers have to test for it.
BaseAllocator* MemoryManager::AllocatorForLabel(MemoryLabel label)
{
    if (label >= 0 && label < kMemoryLabelCount)
        return m_AllocatorMap[label];
    for (int i = 0; i < m_NumCustomLabels; ++i)
    {
        if (m_CustomLabels[i].label == label)
            return m_CustomLabels[i].allocator;
    }
    return nullptr;
}

bool MemoryManager::SetCustomLabelAllocator(MemoryLabel label, BaseAllocator* allocator)
{
    // The first custom label is 88: the count itself, 87, is refused along with the built-in and
    // negative numbers.
    if (label <= kMemoryLabelCount)
        return false;
    int index = 0;
    // Finds the place that keeps the array sorted by label. With 100 and 300 stored, 200 stops at
    // index 1, and 300 moves up to index 2 below.
    while (index < m_NumCustomLabels && m_CustomLabels[index].label < label)
        ++index;
    if (index < m_NumCustomLabels && m_CustomLabels[index].label == label)
    {
        // Setting a known label again replaces its allocator and uses no new entry, so it works
        // even when the array is full.
        m_CustomLabels[index].allocator = allocator;
        return true;
    }
    if (m_NumCustomLabels == kMaxCustomLabels)
        return false;
    // Shifts from the end downwards, so that no entry is overwritten before it has been copied.
    for (int i = m_NumCustomLabels; i > index; --i)
        m_CustomLabels[i] = m_CustomLabels[i - 1];
    m_CustomLabels[index] = CustomLabel{label, allocator};
    m_NumCustomLabels++;
    return true;
}

// Finds the owner by asking one allocator after another, whatever the label says. This is the slow
// path, for blocks whose label does not name their owner. After shut-down the registered list is
// empty and the thread allocator is null, which leaves the fallback and the custom allocators.
BaseAllocator* MemoryManager::FindAllocatorContaining(const void* block)
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsActive() && allocator->Contains(block))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator;
    for (int i = 0; i < m_NumCustomLabels; ++i)
    {
        if (m_CustomLabels[i].allocator && m_CustomLabels[i].allocator->Contains(block))
            return m_CustomLabels[i].allocator;
    }
    if (m_ThreadAllocator && m_ThreadAllocator->Contains(block))
        return m_ThreadAllocator;
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The common case first: a label served by a default allocator, called directly.
    if (DefaultAllocator* allocator = DefaultAllocatorForLabel(label))
    {
        alignment = RaiseAlignment(alignment);
        void* block = allocator->Allocate(size, alignment);
        // Failure is reported unless the caller asked for a quiet null; the null is returned in
        // both cases if the report comes back.
        if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, alignment, label, line, file);
        return block;
    }
    alignment = RaiseAlignment(alignment);
    // Covers the time before the main thread attaches and after it detaches.
    if (!m_IsActive)
        return m_FallbackAllocator->Allocate(size, alignment);

    if (label == kLabelTempAlloc)
    {
        // The qualified name makes this a direct call instead of a virtual one.
        if (void* block = m_ThreadAllocator->ThreadAllocator::Allocate(size, alignment))
            return block;
        // No stack on this thread, or its overflow failed: plain memory instead.
        label = kLabelDefault;
    }

    void* block;
    // The cast turns a negative label into a large number, -1 into 4294967295, so one comparison
    // checks both ends of the table. A temporary request that fell back arrives here as label 0.
    if (static_cast<unsigned>(label) < kMemoryLabelCount && m_DefaultAllocatorMap[label] != nullptr)
        block = m_DefaultAllocatorMap[label]->Allocate(size, alignment);
    else
    {
        BaseAllocator* allocator = AllocatorForLabel(label);
        // A label without an allocator ends as a null block and is reported like a failed
        // allocation.
        block = allocator ? allocator->Allocate(size, alignment) : nullptr;
    }
    // For a temporary request that fell back, the report names the label "Default", since the
    // label was changed above.
    if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
    return block;
}

void* MemoryManager::Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    alignment = RaiseAlignment(alignment);
    if (!m_IsActive)
    {
        // After shut-down, blocks of the destroyed allocators belong to no one;
        // their size cannot be known, so they are left as they are.
        if (!m_FallbackAllocator->Contains(block))
            return nullptr;
        return m_FallbackAllocator->Reallocate(block, size, alignment);
    }

    // A null from the thread allocator sends the request on as label 0, the same label under which
    // Allocate places temporary requests it could not serve from the stack. If the block still
    // belongs to the thread allocator, the owner search below finds it and moves it.
    if (label == kLabelTempAlloc)
    {
        if (void* moved = m_ThreadAllocator->Reallocate(block, size, alignment))
            return moved;
        label = kLabelDefault;
    }

    BaseAllocator* allocator = AllocatorForLabel(label);
    // Ownership is tested first because an allocator may only resize its own blocks.
    if (allocator != nullptr && allocator->Contains(block))
    {
        void* moved = allocator->Reallocate(block, size, alignment);
        if (moved == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, alignment, label, line, file);
        return moved;
    }

    // The block was allocated under another label: move it to this label's allocator.
    BaseAllocator* owner = FindAllocatorContaining(block);
    if (owner == nullptr)
    {
        ErrorStringMsg("Could not reallocate memory: no allocator owns %p (MemoryLabel: %s)", block,
                       GetMemoryLabelName(label));
        return nullptr;
    }
    // The new block is obtained before the old one is touched: on failure the caller still holds
    // the old block with its contents. Allocate has already done any reporting by then.
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    size_t oldSize = owner->BlockSize(block);
    // Copies the smaller of the two sizes: from 100 to 40 bytes it copies 40, from 100 to 200 it
    // copies 100 and leaves the rest unset.
    memcpy(moved, block, oldSize < size ? oldSize : size);
    // The owner frees the block, not the allocator of the new label, which never had it.
    owner->Deallocate(block);
    return moved;
}

void MemoryManager::Deallocate(void* block, MemoryLabel label)
{
    if (block == nullptr)
        return;
    if (m_IsActive)
    {
        // Mirrors the fallback in Allocate: a temporary block the thread allocator does not take
        // back may have been served under label 0, so that allocator is asked next.
        if (label == kLabelTempAlloc)
        {
            if (m_ThreadAllocator->TryDeallocate(block))
                return;
            label = kLabelDefault;
        }
        if (static_cast<unsigned>(label) < kMemoryLabelCount && m_DefaultAllocatorMap[label] != nullptr)
        {
            // Testing and freeing are one call here. If the block is not this allocator's, the
            // label was wrong or the block came from the fallback before the switch, and the owner
            // is searched for.
            if (m_DefaultAllocatorMap[label]->TryDeallocate(block))
                return;
            FreeByOwner(block, label);
            return;
        }
        BaseAllocator* allocator = AllocatorForLabel(label);
        // Calling TryDeallocate looks the block up once; Contains followed by Deallocate would
        // take the shard lock and search twice.
        if (allocator != nullptr && allocator == m_NewDeleteAllocator)
        {
            if (m_NewDeleteAllocator->TryDeallocate(block))
                return;
        }
        else if (allocator != nullptr && allocator->Contains(block))
        {
            allocator->Deallocate(block);
            return;
        }
    }
    FreeByOwner(block, label);
}

// Last step of a free, reached when the label's allocator does not own the block or the manager is
// inactive.
void MemoryManager::FreeByOwner(void* block, MemoryLabel label)
{
    if (BaseAllocator* owner = FindAllocatorContaining(block))
    {
        owner->Deallocate(block);
        return;
    }
    // A pointer no allocator gave out is never handed to the system heap: that
    // would corrupt it. After shut-down such frees are expected and stay silent; the
    // block stays where it is, which a leak checker is told so it does not report it.
    if (m_IsActive)
        ErrorStringMsg("Could not free memory: no allocator owns %p (MemoryLabel: %s)", block,
                       GetMemoryLabelName(label));
    else if (__lsan_ignore_object != nullptr)
        __lsan_ignore_object(block);
}

// Gives the calling thread its temporary stack. The main thread's first call also creates the
// allocators. A thread that already has a stack keeps it, so a repeated call changes nothing and
// its blockSize is ignored.
void MemoryManager::AttachCurrentThread(size_t blockSize)
{
    size_t defaultSize = kThreadTempBlockSize;
    if (CurrentThreadIsMainThread() && !m_AllocatorsCreated)
    {
        CreateAllocators();
        defaultSize = kMainThreadTempBlockSize;
    }
    // Before the main thread has attached there is no per-thread allocator; the
    // thread then runs on the fallback allocator like everything else.
    if (m_ThreadAllocator == nullptr || m_ThreadAllocator->GetCurrentAllocator() != nullptr)
        return;

    // The stack object itself is allocated under the manager label, which the default allocator
    // serves; only its block has the size chosen here.
    void* memory = Allocate(sizeof(StackAllocator), 16, kLabelManager, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    // A blockSize of 0 selects the default picked above.
    StackAllocator* stack = new (memory) StackAllocator(blockSize ? blockSize : defaultSize, "ALLOC_TEMP_THREAD");
    m_ThreadAllocator->AttachThread(stack);
}

// Every thread lets go of its per-thread state in the allocators. The main thread then goes on to
// shut the manager down, after which requests run on the fallback.
void MemoryManager::DetachCurrentThread()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->DetachThread();
    if (m_ThreadAllocator != nullptr)
        m_ThreadAllocator->DetachThread();

    // Without created allocators there is nothing to tear down.
    if (!CurrentThreadIsMainThread() || !m_AllocatorsCreated)
        return;
    // With this pointer null, later attaches return early and the totals skip the thread
    // allocator.
    m_ThreadAllocator = nullptr;
    m_IsActive = false;
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        // The destructor is called by hand because the objects lie in the static arena, whose
        // memory is not returned. They go in the reverse order of their registration.
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    // Both tables would otherwise keep pointing at destroyed allocators. Frees that arrive later
    // find only the fallback and the custom allocators.
    for (BaseAllocator*& entry : m_AllocatorMap)
        entry = m_FallbackAllocator;
    for (DefaultAllocator*& entry : m_DefaultAllocatorMap)
        entry = nullptr;
    m_NewDeleteAllocator = nullptr;
}

void MemoryManager::ResizeThreadTempBlock(size_t size)
{
    // A thread that never attached has no stack and gets the same message as a refused resize.
    StackAllocator* stack = m_ThreadAllocator ? m_ThreadAllocator->GetCurrentAllocator() : nullptr;
    // Moving a block that still holds allocations would leave them pointing into freed memory.
    if (stack == nullptr || !stack->ResizeBlock(size))
        ErrorStringMsg("Could not resize the temporary memory block of this thread to %zu bytes", size);
}

void MemoryManager::NotifyFrame(bool atExit)
{
    if (m_ThreadAllocator != nullptr)
        m_ThreadAllocator->OnFrame(atExit);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->OnFrame(atExit);
}

// Adds up the thread allocator and the registered ones. The fallback and custom allocators are not
// included, and the new/delete allocator adds nothing because its counters stay at zero.
size_t MemoryManager::GetTotalUsedBytes()
{
    size_t total = m_ThreadAllocator ? m_ThreadAllocator->UsedBytes() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->UsedBytes();
    return total;
}

// Covers the same allocators as GetTotalUsedBytes, so the two results can be compared.
size_t MemoryManager::GetTotalReservedBytes()
{
    size_t total = m_ThreadAllocator ? m_ThreadAllocator->ReservedBytes() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_Allocators[i]->ReservedBytes();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedBytes()
{
    return GetTotalReservedBytes() - GetTotalUsedBytes();
}

namespace
{
// Appends formatted text to a fixed buffer, cutting what does not fit. The
// out-of-memory report is written this way because it runs when memory is short.
struct ReportBuffer
{
    char* text;
    size_t capacity;
    // Characters written so far, without the terminator; it stays below capacity.
    size_t length;

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Only the terminator's place is left, so further text is dropped.
        if (length + 1 >= capacity)
            return;
        va_list args;
        va_start(args, format);
        int written = vsnprintf(text + length, capacity - length, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what it wrote. With 48 bytes left and 100
        // wanted, length grows by 47 and ends on the terminator, and the next call returns at
        // once.
        if (written > 0)
            length += static_cast<size_t>(written) < capacity - length ? static_cast<size_t>(written) : capacity - length - 1;
    }
};

void AppendOverview(ReportBuffer& buffer, BaseAllocator* const* allocators, int count)
{
    buffer.Append("Memory overview\n\n");
    for (int i = 0; i < count; ++i)
    {
        BaseAllocator* allocator = allocators[i];
        buffer.Append("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                      allocator->UsedBytes(), allocator->PeakBytes(), allocator->ReservedBytes());
    }
}
}

// Appends to the caller's text and does not clear it. It builds temporary strings, which is why
// the out-of-memory report uses AppendOverview for the same lines.
void MemoryManager::PrintOverview(TempString& text)
{
    text += "Memory overview\n\n";
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        text += FormatTempString("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                                 allocator->UsedBytes(), allocator->PeakBytes(), allocator->ReservedBytes());
    }
}

void MemoryManager::ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    // The flag is per thread: a nested failure on this thread is dropped, while another thread can
    // still write its own report.
    if (t_ReportingOutOfMemory)
        return;
    t_ReportingOutOfMemory = true;

    // Temporary memory when it can be had quietly, else a buffer on the stack.
    char fallback[2048];
    // The option keeps this request from reporting when it fails. It may also be served by the
    // default allocator, if the thread has no stack.
    char* memory = static_cast<char*>(Allocate(kOutOfMemoryReportReserve, 16, kLabelTempAlloc,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // The stack buffer holds less, so a long overview is cut there at 2047 characters.
    ReportBuffer buffer{memory ? memory : fallback, memory ? kOutOfMemoryReportReserve : sizeof(fallback), 0};
    buffer.text[0] = '\0';
    buffer.Append("Could not allocate memory: System out of memory!\n");
    buffer.Append("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, alignment,
                  GetMemoryLabelName(label));
    buffer.Append("Allocation happend at: Line:%d in %s\n", line, SourceRelativeFileName(file));
    AppendOverview(buffer, m_Allocators, m_NumAllocators);
    // The text goes through "%s" so that a percent sign in a file or allocator name is not read as
    // a format.
    ConsolePrintf("%s", buffer.text);
    ReportLogMessage(buffer.text, 0, "", 0, kLogModeReportBug | kLogModeFatal | kLogModeError, 0, 0);
    // Freed under the label it was requested with, so Deallocate follows the same fallback. The
    // array on the stack must never get here.
    if (memory != nullptr)
        Deallocate(memory, kLabelTempAlloc);

    // Cleared only after the buffer is freed, so the whole report is covered by the guard.
    t_ReportingOutOfMemory = false;
}

// Free entry points.

// AllocateWithLabel and FreeWithLabel live in MovraDefaultAllocator.cpp.

void* AllocateWithLabelStruct(size_t size, MemoryLabel label, bool, int alignment, const char* file, int line)
{
    // Options 0 means that a failure is reported before null is returned. The bool parameter is
    // ignored.
    return MemoryManager::GetInstance().Allocate(size, alignment, label, 0, file, line);
}

void* ReallocateWithLabel(void* block, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                          int line)
{
    return MemoryManager::GetInstance().Reallocate(block, size, alignment, label, options, file, line);
}

void FreeWithLabelNoResult(void* block, MemoryLabel label)
{
    FreeWithLabel(block, label);
}

void FreeTempThreadMemory(void* block)
{
    // Works for temporary blocks that ended up in the default allocator too, since Deallocate
    // tries that one next.
    MemoryManager::GetInstance().Deallocate(block, kLabelTempAlloc);
}

void InitializeThreadMemory()
{
    // Size 0 asks for the default block size of the calling thread.
    MemoryManager::GetInstance().AttachCurrentThread(0);
}

void CleanupThreadMemory()
{
    MemoryManager::GetInstance().DetachCurrentThread();
}

void MemoryManagerThreadInitialize()
{
    InitializeThreadMemory();
}

void MemoryManagerThreadCleanup()
{
    CleanupThreadMemory();
}

// External-allocation registry.

namespace
{
struct AllocationSite
{
    size_t size;
    // The address itself when the caller named no owner, so it is null only if both were.
    const void* owner;
    // The pointer is stored, not the text, so it has to stay valid as long as the entry; a
    // __FILE__ literal does.
    const char* file;
    int line;
};

typedef std::map<const void*, AllocationSite, std::less<const void*>,
                 STLAllocator<std::pair<const void* const, AllocationSite>>>
    AllocationSiteMap;

// Guards the map pointer as well as the contents, because the map is created on first use.
Mutex g_AllocationSiteMutex;
AllocationSiteMap* g_AllocationSites = nullptr;
}

void RegisterAllocationSite(const void* address, size_t size, const void* owner, const char* file, int line)
{
    MutexLocker lock(g_AllocationSiteMutex);
    if (g_AllocationSites == nullptr)
    {
        // The map and its nodes are charged to label 49, which the profiler allocator serves while
        // the manager is active.
        STLAllocator<AllocationSite> nodes(kLabelMemoryProfiler);
        g_AllocationSites = NewWithLabel<AllocationSiteMap>(kLabelMemoryProfiler, __FILE__, __LINE__,
                                                            std::less<const void*>(), nodes);
        // Without a map the registration is dropped; the next call tries to create it again.
        if (g_AllocationSites == nullptr)
            return;
    }
    AllocationSiteMap::iterator found = g_AllocationSites->find(address);
    if (found != g_AllocationSites->end())
    {
        // A second registration of an address is reported with both call sites, and the first
        // entry stays as it was. An address that is to be used again has to be unregistered first.
        const AllocationSite& site = found->second;
        std::string message = FormatString(
            "allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?", address,
            SourceRelativeFileName(site.file), site.line, static_cast<int>(site.size), SourceRelativeFileName(file), line,
            static_cast<int>(size));
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return;
    }
    g_AllocationSites->emplace(address, AllocationSite{size, owner ? owner : address, file, line});
}

void UnregisterAllocationSite(const void* address)
{
    if (address == nullptr)
        return;
    MutexLocker lock(g_AllocationSiteMutex);
    // Erasing an address that was never registered does nothing.
    if (g_AllocationSites != nullptr)
        g_AllocationSites->erase(address);
}

bool IsAllocationSiteRegistered(const void* address)
{
    MutexLocker lock(g_AllocationSiteMutex);
    return g_AllocationSites != nullptr && g_AllocationSites->count(address) != 0;
}

size_t GetAllocationSiteSize(const void* address)
{
    MutexLocker lock(g_AllocationSiteMutex);
    if (g_AllocationSites == nullptr)
        return 0;
    AllocationSiteMap::const_iterator found = g_AllocationSites->find(address);
    // 0 stands for an unknown address and also for an entry registered with size 0;
    // IsAllocationSiteRegistered tells the two apart.
    return found != g_AllocationSites->end() ? found->second.size : 0;
}
