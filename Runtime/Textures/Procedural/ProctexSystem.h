#pragma once
// ProctexSystem: the one service that turns procedural materials into pixels. It owns the kit's
// context and the worker "MovraProctexThread" on which every link and computation runs, and the
// queues between the main thread, the loading thread and that worker. The main thread uploads
// the finished outputs once per frame (Update).
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "platform/proctexkit/ProctexKit.h"

class ProceduralMaterial;
class ProceduralTexture;
class ProctexArchive;

// Memory label 67: the kit's allocations, output pixels and linked package bytes.
extern const MemoryLabel MEMORY_LABEL_PROCTEX;

struct ProctexValue
{
    float scalar[4] = {0, 0, 0, 0};
    int32_t texture = 0; // instance identifier of a texture input's value
};

struct ProctexJob
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, ProctexValue> inputValues;
    std::map<ProceduralTexture*, KitTexture> outputs;
};

// Memory budget of a budget level: 64, 128, 256 MiB, 0 (no limit) for levels 0 to 3, else 1 byte.
uint64_t ProctexBudgetForLevel(int level);

class ProctexSystem
{
public:
    ProctexSystem();
    ~ProctexSystem();
    ProctexSystem(const ProctexSystem&) = delete;
    ProctexSystem& operator=(const ProctexSystem&) = delete;

    static void CreateGlobal();
    static void DestroyGlobal();

    void QueueProctex(ProceduralMaterial* material);
    void QueuePackProctex(ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, const std::string& name, const ProctexValue& value);
    void RegisterAnimated(ProceduralMaterial* material);
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveTextureMaterial(ProceduralTexture* texture);
    void RemoveArchive(ProctexArchive* archive);

    // Worker side (called from the material's computation and the kit's callbacks).
    void BeginMaterialBudget();
    void AddCachedOutputs(const std::map<ProceduralTexture*, KitTexture>& outputs);
    void SetMemoryBudget(ProceduralMaterial* material, bool computing, bool raise);
    std::map<uint32_t, ProceduralTexture*>& GetOutputMap() { return m_OutputMap; }

    // Main thread, every frame; flush drops every job still waiting for the worker.
    void Update(bool flush);
    void WaitUntilProcessed(LoadProgress* progress);
    bool IsIdle();
    bool IsGenerationIdle();

    KitContext* GetKitContext() const { return m_KitContext; }
    int GetGeneration() const { return m_Generation.load(); }
    // A level load starts: materials made from now on belong to the new generation.
    void BeginGeneration() { m_Generation.fetch_add(1); }
    bool IsWaiting() const { return m_Waiting.load(); }

    // Diagnostics and tests.
    size_t GetQueuedJobCount();
    size_t GetProcessedJobCount();
    size_t GetPendingInputJobCount();
    size_t GetPackQueueSize();
    const ProctexJob* GetQueuedJob(ProceduralMaterial* material); // under no lock: tests only
    bool IsAnimated(ProceduralMaterial* material);
    uint64_t GetSemaphorePostCount() const { return m_PostCount.load(); }
    int GetProcessorUsageMode() const { return m_ProcessorUsageMode; }
    // Tests hold the pack lock to keep the worker inside a batch, and hand in processed jobs.
    Mutex& GetPackLock() { return m_PackLock; }
    void AddProcessedJob(ProctexJob* job);
    // True once the worker waits for a wake and none was posted since: it takes no job until the
    // next Update wakes it, so a test can look at the queue without the worker racing it.
    bool IsWorkerParked();

    // Kit callbacks.
    static void OnOutputCompleted(KitHandle* handle, uint32_t outputIndex);
    static void OnOutOfBudget();
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);
    static void OnInputImageLock(KitHandle* handle, int ignored, uint32_t inputIndex, int ignored2,
                                 KitImageDescription* request);
    static void OnInputImageUnlock(KitImageDescription* request);

    // One worker step; public so that tests can drive the worker's work on their own thread
    // while the real worker is kept asleep.
    void ProcessNext();

private:
    static void* ThreadMain(void* userData);
    void PackPendingProctexs();
    void PostWake();
    static void DestroyJob(ProctexJob* job, bool freePixels);
    template <class Predicate>
    void RemoveWhere(Predicate belongs, bool anyMaterialOfLinkedData, ProceduralMaterial* material);

    KitContext* m_KitContext = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_OutputMap;
    std::atomic<int> m_Generation{0};
    std::list<ProctexJob*> m_PendingInputJobs;
    std::list<ProctexJob*> m_WorkerQueue;
    std::list<ProctexJob*> m_ProcessedJobs;
    std::vector<ProceduralMaterial*> m_PackQueue;
    Thread m_Thread;
    Mutex m_PendingLock, m_WorkerQueueLock, m_ProcessedLock, m_CurrentLock, m_PackQueueLock, m_BudgetLock, m_PackLock,
        m_AnimatedLock;
    ProctexJob* m_CurrentJob = nullptr;
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    std::vector<ProceduralMaterial*> m_AnimatedMaterials;
    int m_ProcessorUsageMode = 0;
    std::atomic<bool> m_Waiting{false};
    sem_t m_WakeSemaphore;
    bool m_SemaphoreCreated = false;
    std::atomic<int> m_Signalled{0};
    std::atomic<uint64_t> m_PostCount{0};
    std::atomic<bool> m_Quit{false};
    Mutex m_ParkLock;
    bool m_Parked = false; // under m_ParkLock; a post clears it
};

ProctexSystem* GetProctexSystem();
// The player's wiring: the procedural classes' registration, and the frame and loading steps.
void InstallProctexPlayerHooks();
// For tests: a system made and published by hand, or the global removed.
void SetProctexSystem(ProctexSystem* system);
