/*
 * Runs procedural generation on one worker thread and hands the results to the frame. A material
 * without a kit handle waits in the pack queue; one with a handle gets a job, which moves from the
 * worker queue to the current job and then to the processed list, where Update uploads and
 * destroys it. Input values set before a rebuild is requested wait in a pending job. Each list has
 * its own lock, and Update wakes the worker through a semaphore. Kit callbacks are static and find
 * the current job through the global pointer. A material must be removed here before its memory
 * goes away.
 */
#include "Runtime/Textures/Procedural/ProctexSystem.h"

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/ThreadId.h"

const MemoryLabel MEMORY_LABEL_PROCTEX = 67;

namespace
{
std::atomic<ProctexSystem*> g_ProctexSystem{nullptr};

// Reads errno, so it has to be called straight after the failing semaphore call, before another
// library call can overwrite the value.
void ReportProctexSemaphoreFailure(const char* action)
{
    ErrorString(FormatString("Failed to %s a semaphore (errno:%d)\n", action, errno));
}

// The caller must hold the lock of the list for the whole search. Materials are compared by
// address.
template <class List>
bool ContainsJobOf(const List& list, const ProceduralMaterial* material)
{
    for (const ProctexJob* job : list)
        if (job->material == material)
            return true;
    return false;
}

template <class List>
ProctexJob* FindJobOf(const List& list, const ProceduralMaterial* material)
{
    for (ProctexJob* job : list)
        if (job->material == material)
            return job;
    return nullptr;
}
}

// Levels 0 to 2 double the budget from 64 MiB to 128 and 256 MiB. A level outside 0 to 3 gives 1,
// which SetMemoryBudget replaces with the 64 MiB of level 0 when the budget is for a computation.
uint64_t ProctexBudgetForLevel(int level)
{
    switch (level)
    {
    case 0:
        return 67108864ull;
    case 1:
        return 134217728ull;
    case 2:
        return 268435456ull;
    case 3:
        return 0;
    default:
        return 1;
    }
}

ProctexSystem* GetProctexSystem()
{
    return g_ProctexSystem.load();
}

void SetProctexSystem(ProctexSystem* system)
{
    g_ProctexSystem.store(system);
}

void InstallProctexPlayerHooks()
{
    AddNativeClassRegistrar(&ProctexArchive::RegisterClass);
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    // Each hook looks the system up again at every call, since it may not exist yet, may be gone
    // already, or may never be made when there is no graphics device.
    hooks.proctexStep = [](bool flush) {
        if (ProctexSystem* system = GetProctexSystem())
            system->Update(flush);
    };
    // The preload manager steps the system only while work of the current generation is left.
    hooks.proctexIsBusy = [] {
        ProctexSystem* system = GetProctexSystem();
        // The result is true when nothing of the current generation is left, and also when there
        // is no system at all.
        return system == nullptr || system->IsGenerationIdle();
    };
    hooks.proctexBeginLoad = [] {
        if (ProctexSystem* system = GetProctexSystem())
            system->BeginGeneration();
    };
    hooks.proctexWaitUntilProcessed = [](float* destination, float scale, float* total, float* done) {
        ProctexSystem* system = GetProctexSystem();
        if (system == nullptr)
            return;
        // Progress travels by value: the totals are copied in, advanced during the wait and copied
        // back. Without a system they stay as they were.
        LoadProgress progress;
        progress.destination = destination;
        progress.scale = scale;
        progress.total = *total;
        progress.done = *done;
        system->WaitUntilProcessed(&progress);
        *total = progress.total;
        *done = progress.done;
    };
}

void ProctexSystem::CreateGlobal()
{
    if (g_ProctexSystem.load() != nullptr)
        return;
    ProctexSystem* system = new ProctexSystem();
    // The worker is already running when the pointer is stored, but it waits on a semaphore that
    // starts at 0 until the first PostWake.
    g_ProctexSystem.store(system);
}

void ProctexSystem::DestroyGlobal()
{
    ProctexSystem* system = g_ProctexSystem.load();
    if (system == nullptr)
        return;
    // The pointer stays published during the delete, because a computation that is still finishing
    // reaches the system through GetProctexSystem in its callbacks. It is cleared once the
    // destructor has joined the worker.
    delete system;
    g_ProctexSystem.store(nullptr);
}

ProctexSystem::ProctexSystem()
{
    m_Thread.SetPriority(kNormalPriority);
    if (sem_init(&m_WakeSemaphore, 0, 0) != 0)
        ReportProctexSemaphoreFailure("open");
    else
        m_SemaphoreCreated = true;
    m_Signalled.store(0);
    KitCreateContext(&m_KitContext, this, 0x10003, 0);
    // The callbacks are set before the worker starts, so no computation can run without them.
    KitSetCallback(m_KitContext, kKitCallbackMalloc, ToKitCallback(&ProctexSystem::OnMalloc));
    KitSetCallback(m_KitContext, kKitCallbackFree, ToKitCallback(&ProctexSystem::OnFree));
    KitSetCallback(m_KitContext, kKitCallbackInputImageLock, ToKitCallback(&ProctexSystem::OnInputImageLock));
    KitSetCallback(m_KitContext, kKitCallbackInputImageUnlock, ToKitCallback(&ProctexSystem::OnInputImageUnlock));
    KitSetCallback(m_KitContext, kKitCallbackOutOfBudget, ToKitCallback(&ProctexSystem::OnOutOfBudget));
    KitSetCallback(m_KitContext, kKitCallbackOutputCompleted, ToKitCallback(&ProctexSystem::OnOutputCompleted));
    m_Thread.SetName("MovraProctexThread");
    m_Thread.Run(&ProctexSystem::ThreadMain, this, 0, -1);
    m_ProcessorUsageMode = 1;
    m_Thread.SetPriority(kLowPriority);
}

ProctexSystem::~ProctexSystem()
{
    // Quit is requested before the post so that the woken worker sees it.
    m_Quit.store(true);
    PostWake();
    // The context and the jobs may be touched by the worker until it exits, so nothing is released
    // before this join.
    m_Thread.WaitForExit(true);
    if (m_KitContext != nullptr)
    {
        KitDestroyContext(m_KitContext);
        m_KitContext = nullptr;
    }
    if (m_SemaphoreCreated && sem_destroy(&m_WakeSemaphore) != 0)
        ReportProctexSemaphoreFailure("close");
    for (std::list<ProctexJob*>* list : {&m_PendingInputJobs, &m_WorkerQueue, &m_ProcessedJobs})
    {
        for (ProctexJob* job : *list)
            DestroyJob(job, true);
        list->clear();
    }
}

// Clearing m_Parked and posting happen under the same lock that the worker takes to set it. A true
// value therefore means that no post is waiting to be consumed.
void ProctexSystem::PostWake()
{
    m_PostCount.fetch_add(1);
    MutexLocker lock(m_ParkLock);
    m_Parked = false;
    if (!m_SemaphoreCreated || sem_post(&m_WakeSemaphore) != 0)
        ReportProctexSemaphoreFailure("post to");
}

bool ProctexSystem::IsWorkerParked()
{
    MutexLocker lock(m_ParkLock);
    return m_Parked;
}

// The job owns the pixel blocks of its outputs. Pass false for freePixels only when something else
// has taken them over; a null job is ignored.
void ProctexSystem::DestroyJob(ProctexJob* job, bool freePixels)
{
    if (job == nullptr)
        return;
    if (freePixels)
        for (auto& output : job->outputs)
            if (output.second.pixels != nullptr)
                MOVRA_FREE(MEMORY_LABEL_PROCTEX, output.second.pixels);
    delete job;
}

void* ProctexSystem::ThreadMain(void* userData)
{
    ProctexSystem* system = static_cast<ProctexSystem*>(userData);
    while (!system->m_Quit.load())
    {
        {
            MutexLocker lock(system->m_ParkLock);
            int pending = 0;
            // The worker counts as parked only if the semaphore value is 0, meaning that the wait
            // below will block. With a post pending it goes straight on.
            system->m_Parked = system->m_SemaphoreCreated && sem_getvalue(&system->m_WakeSemaphore, &pending) == 0 &&
                               pending == 0;
        }
        if (!system->m_SemaphoreCreated || sem_wait(&system->m_WakeSemaphore) != 0)
            ReportProctexSemaphoreFailure("wait on");
        // Woken to quit: what is still listed belongs to objects being torn down, so none is run.
        if (system->m_Quit.load())
            break;
        // Each step takes at most one job, so a wake handles up to 40 and leaves the rest to the
        // next Update. With 100 queued jobs that makes three wakes, of 40, 40 and 20.
        for (int step = 0; step < 40; ++step)
            system->ProcessNext();
        int current = system->m_Signalled.load();
        // A failed exchange reloads current, so the loop ends with the flag at 0. From then on the
        // next Update that finds work can post again.
        while (!system->m_Signalled.compare_exchange_weak(current, 0))
        {
        }
    }
    return nullptr;
}

void ProctexSystem::ProcessNext()
{
    // Packing comes first, so a material whose handle is made here can be computed in this same
    // step.
    PackPendingProctexs();
    ProctexJob* job = nullptr;
    {
        MutexLocker queueLock(m_WorkerQueueLock);
        if (m_WorkerQueue.empty())
            return;
        // Both locks are held while the job changes place. A thread that looks at the queue and
        // then at the current job cannot miss it in between.
        MutexLocker currentLock(m_CurrentLock);
        job = m_WorkerQueue.front();
        m_WorkerQueue.pop_front();
        m_CurrentJob = job;
    }
    ProceduralMaterial* material = job->material;
    // Values are applied only now, on the worker, so inputs that arrive while a job waits never
    // alter a computation that is already running.
    for (const auto& value : job->inputValues)
        material->SetInputValue(value.first, value.second);
    // The map belongs to one computation. Entries left from the last job would let
    // OnOutputCompleted match its textures.
    m_OutputMap.clear();
    const bool ready = material->StartComputation(job->outputs);
    // The flag marks the last material of a packed batch. Once it has run, its budget drops to the
    // idle level and the input images are let go.
    if (material->HasFlag(ProceduralMaterial::kLastOfBatch))
    {
        SetMemoryBudget(material, false, false);
        material->FreeTextureInputImages();
        material->ClearFlag(ProceduralMaterial::kLastOfBatch);
    }
    {
        // A frame may upload and destroy the job as soon as it is listed as processed: it stops
        // being the current job under the same lock, so no reader of the current job finds it freed.
        MutexLocker currentLock(m_CurrentLock);
        if (ready)
        {
            MutexLocker lock(m_ProcessedLock);
            m_ProcessedJobs.push_back(job);
        }
        m_CurrentJob = nullptr;
    }
    // A job that yields nothing to upload never reaches the processed list, so it is freed here.
    if (!ready)
        DestroyJob(job, true);
}

void ProctexSystem::PackPendingProctexs()
{
    {
        MutexLocker lock(m_PackQueueLock);
        if (m_PackQueue.empty())
            return;
    }
    // This lock is held until all materials of the batch are packed and queued. RemoveWhere takes
    // it too, and so cannot remove a material in the middle of a pack.
    MutexLocker packLock(m_PackLock);
    std::vector<ProceduralMaterial*> batch;
    {
        MutexLocker lock(m_PackQueueLock);
        // The batch is a copy, so other threads can add to the queue during a long pack without
        // waiting. What they add is left for the next call.
        batch = m_PackQueue;
    }
    ProceduralMaterial::PackProctex(batch);
    for (ProceduralMaterial* material : batch)
    {
        // In a playing world, loading behaviors 0 and 5 are packed but not computed unless
        // kGenerateAlways is set. Outside a playing world, everything that is not broken is
        // computed.
        if (!material->HasFlag(ProceduralMaterial::kBroken) &&
            (material->HasFlag(ProceduralMaterial::kGenerateAlways) || !IsWorldPlaying() ||
             (material->m_LoadingBehavior != 0 && material->m_LoadingBehavior != 5)))
            QueueProctex(material);
        // The material leaves the pack queue only after its job is listed, so an idle check sees
        // it in at least one place.
        MutexLocker lock(m_PackQueueLock);
        auto found = std::find(m_PackQueue.begin(), m_PackQueue.end(), material);
        if (found != m_PackQueue.end())
            m_PackQueue.erase(found);
    }
    if (!batch.empty())
        batch.back()->SetFlag(ProceduralMaterial::kLastOfBatch);
}

void ProctexSystem::QueueProctex(ProceduralMaterial* material)
{
    if (material->HasFlag(ProceduralMaterial::kBroken))
        return;
    if (material->GetKitHandle() == nullptr)
    {
        // The request would be lost after the pack for these two behaviors, so the flag records
        // that a computation was asked for.
        if (IsWorldPlaying() && (material->m_LoadingBehavior == 0 || material->m_LoadingBehavior == 5))
            material->SetFlag(ProceduralMaterial::kGenerateAlways);
        QueuePackProctex(material);
        return;
    }
    {
        MutexLocker lock(m_WorkerQueueLock);
        // One waiting job per material is enough, since it will use the newest values. A job that
        // is already computing does not count, so a change during a computation leads to another
        // run.
        if (ContainsJobOf(m_WorkerQueue, material))
            return;
    }
    {
        MutexLocker pendingLock(m_PendingLock);
        for (auto it = m_PendingInputJobs.begin(); it != m_PendingInputJobs.end(); ++it)
        {
            if ((*it)->material != material)
                continue;
            // The pending job moves with its input values while both locks are held. It is never
            // absent from both lists, and its pointer has a single owner.
            MutexLocker queueLock(m_WorkerQueueLock);
            m_WorkerQueue.push_back(*it);
            m_PendingInputJobs.erase(it);
            return;
        }
    }
    ProctexJob* job = new ProctexJob();
    job->material = material;
    MutexLocker lock(m_WorkerQueueLock);
    m_WorkerQueue.push_back(job);
}

void ProctexSystem::QueuePackProctex(ProceduralMaterial* material)
{
    if (material->HasFlag(ProceduralMaterial::kBroken) || material->GetKitHandle() != nullptr)
        return;
    {
        MutexLocker lock(m_PendingLock);
        for (auto it = m_PendingInputJobs.begin(); it != m_PendingInputJobs.end(); ++it)
        {
            if ((*it)->material != material)
                continue;
            // A pending job needs a handle to run, so its values are stored in the material itself
            // before the job is destroyed.
            for (const auto& value : (*it)->inputValues)
                material->SetInputValue(value.first, value.second);
            DestroyJob(*it, true);
            m_PendingInputJobs.erase(it);
            break;
        }
    }
    MutexLocker lock(m_PackQueueLock);
    if (std::find(m_PackQueue.begin(), m_PackQueue.end(), material) == m_PackQueue.end())
        m_PackQueue.push_back(material);
}

// Stores a value where the next computation will find it: in the material while it has no handle,
// in a job that already waits, or in a new pending job. Setting the same name to 1 and then 2
// before the job runs leaves one job holding 2. It does not start a computation; QueueProctex
// does.
void ProctexSystem::QueueInput(ProceduralMaterial* material, const std::string& name, const ProctexValue& value)
{
    if (material->HasFlag(ProceduralMaterial::kBroken))
        return;
    if (material->GetKitHandle() == nullptr)
    {
        material->SetInputValue(name, value);
        return;
    }
    {
        MutexLocker lock(m_WorkerQueueLock);
        if (ProctexJob* job = FindJobOf(m_WorkerQueue, material))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    {
        MutexLocker lock(m_PendingLock);
        if (ProctexJob* job = FindJobOf(m_PendingInputJobs, material))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    {
        MutexLocker lock(m_PackQueueLock);
        if (std::find(m_PackQueue.begin(), m_PackQueue.end(), material) != m_PackQueue.end())
        {
            material->SetInputValue(name, value);
            return;
        }
    }
    ProctexJob* job = new ProctexJob();
    job->material = material;
    job->inputValues[name] = value;
    MutexLocker lock(m_PendingLock);
    m_PendingInputJobs.push_back(job);
}

void ProctexSystem::RegisterAnimated(ProceduralMaterial* material)
{
    if (!material->HasFlag(ProceduralMaterial::kAnimated))
        return;
    // The list holds each material once, so it gets one time step per frame however often it is
    // registered.
    MutexLocker lock(m_AnimatedLock);
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(material);
}

// Does the frame's share of the work: wakes the worker, drops leftover pending inputs, advances
// animated materials and uploads finished outputs. With flush set, animation is skipped and jobs
// not yet started are thrown away.
void ProctexSystem::Update(bool flush)
{
    if (!IsIdle())
    {
        int expected = 0;
        // Only the change from 0 to 1 posts, so many calls during one worker run add a single wake
        // and the semaphore count does not pile up.
        if (m_Signalled.compare_exchange_strong(expected, 1))
            PostWake();
    }
    {
        MutexLocker lock(m_PendingLock);
        // A pending job lasts only until the next Update. To keep its values, QueueProctex has to
        // be called before then, which moves the job to the worker queue.
        while (!m_PendingInputJobs.empty())
        {
            DestroyJob(m_PendingInputJobs.back(), true);
            m_PendingInputJobs.pop_back();
        }
    }
    // The clock stands still while a load waits for its work or a flush discards it.
    if (!m_Waiting.load() && !flush)
    {
        MutexLocker lock(m_AnimatedLock);
        // Without a time manager (tools, tests) there is no clock to follow.
        TimeManager* timeManager = m_AnimatedMaterials.empty() ? nullptr : GetTimeManagerPtr();
        const float time = timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f;
        for (size_t i = 0; timeManager != nullptr && i < m_AnimatedMaterials.size(); ++i)
            m_AnimatedMaterials[i]->UpdateTimeInput(time);
    }
    // The budget is tested after the upload, so counting from 40 down to 0 allows up to 41 jobs in
    // a call. Later ones stay listed for the next call.
    for (int budget = 40;; --budget)
    {
        ProctexJob* job = nullptr;
        {
            MutexLocker lock(m_ProcessedLock);
            if (m_ProcessedJobs.empty())
                break;
            job = m_ProcessedJobs.front();
            m_ProcessedJobs.pop_front();
        }
        for (auto& output : job->outputs)
            ProceduralTexture::UploadProctexTexture(*output.first, output.second);
        // The pixels are freed right after the upload, so the texture must not keep a pointer to
        // them.
        DestroyJob(job, true);
        if (budget == 0)
            break;
    }
    if (flush)
    {
        MutexLocker lock(m_WorkerQueueLock);
        for (ProctexJob* job : m_WorkerQueue)
            DestroyJob(job, true);
        m_WorkerQueue.clear();
    }
}

// Every list is looked at under its own lock: the worker changes them at any time.
bool ProctexSystem::IsIdle()
{
    {
        MutexLocker lock(m_PackQueueLock);
        if (!m_PackQueue.empty())
            return false;
    }
    {
        MutexLocker lock(m_PendingLock);
        if (!m_PendingInputJobs.empty())
            return false;
    }
    {
        MutexLocker lock(m_WorkerQueueLock);
        if (!m_WorkerQueue.empty())
            return false;
    }
    {
        MutexLocker lock(m_ProcessedLock);
        if (!m_ProcessedJobs.empty())
            return false;
    }
    MutexLocker lock(m_CurrentLock);
    return m_CurrentJob == nullptr;
}

// Ignores work stamped with another generation, so a load waits only for its own materials. The
// places are searched in the order a job passes through them; one that moves on during the search
// is met at a later stop.
bool ProctexSystem::IsGenerationIdle()
{
    const int generation = m_Generation.load();
    const auto current = [generation](const ProceduralMaterial* material) {
        return material->GetGenerationStamp() == generation;
    };
    const auto anyJob = [&current](const std::list<ProctexJob*>& list) {
        for (const ProctexJob* job : list)
            if (current(job->material))
                return true;
        return false;
    };
    {
        MutexLocker lock(m_PackQueueLock);
        for (const ProceduralMaterial* material : m_PackQueue)
            if (current(material))
                return false;
    }
    {
        MutexLocker lock(m_PendingLock);
        if (anyJob(m_PendingInputJobs))
            return false;
    }
    {
        MutexLocker lock(m_WorkerQueueLock);
        if (anyJob(m_WorkerQueue))
            return false;
    }
    {
        MutexLocker lock(m_CurrentLock);
        if (m_CurrentJob != nullptr && current(m_CurrentJob->material))
            return false;
    }
    MutexLocker lock(m_ProcessedLock);
    return !anyJob(m_ProcessedJobs);
}

void ProctexSystem::WaitUntilProcessed(LoadProgress* progress)
{
    m_Waiting.store(true);
    float n = static_cast<float>(GetPackQueueSize());
    if (progress != nullptr)
        progress->total += n;
    while (!IsGenerationIdle())
    {
        // Only the main thread uploads. A wait on another thread just sleeps and depends on the
        // main thread to keep calling Update.
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const float size = static_cast<float>(GetPackQueueSize());
            // Progress is the drop in the pack queue since the last look. If 5 materials wait and
            // total was 0, then with 3 left done becomes 2 and a scale of 1 reports 0.4. Computing
            // jobs are not counted.
            progress->done = std::min(progress->done + (n - size), progress->total);
            if (progress->destination != nullptr)
                *progress->destination =
                    progress->total == 0.0f ? 1.0f : progress->done * progress->scale / progress->total;
            n = size;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting.store(false);
}

// Gives the material's handle either its computing or its idle budget, after going up one level if
// raise is set. A material without a handle is left alone.
void ProctexSystem::SetMemoryBudget(ProceduralMaterial* material, bool computing, bool raise)
{
    KitHandle* handle = material->GetKitHandle();
    if (handle == nullptr)
        return;
    KitResources resources{};
    std::memset(&resources, 0, sizeof(resources));
    resources.processors[0] = 9;
    for (int slot = 1; slot < 32; ++slot)
        resources.processors[slot] = m_ProcessorUsageMode == 1 ? 1 : 9;
    if (raise)
        material->m_BudgetLevel += 1;
    if (computing)
    {
        const uint64_t budget = ProctexBudgetForLevel(material->m_BudgetLevel);
        resources.memoryBudget = budget == 1 ? 67108864ull : budget;
    }
    else
        resources.memoryBudget = ProctexBudgetForLevel(material->m_IdleBudgetLevel);
    if (KitSetResources(handle, 0, &resources, nullptr, 0) != 0)
        ErrorStringObject("Failed to set proctex memory budget", material->GetInstanceID());
    // A raise comes from the out-of-budget callback, inside a computation, so no second one is
    // started there. In the other cases this call makes the kit take up the new resources.
    if (!raise && KitCompute(handle, 0) != 0)
        ErrorStringObject("Failed to update proctex memory budget", material->GetInstanceID());
}

void ProctexSystem::BeginMaterialBudget()
{
    MutexLocker lock(m_BudgetLock);
    ProceduralMaterial* material = m_CurrentJob != nullptr ? m_CurrentJob->material : nullptr;
    if (material == nullptr)
        return;
    // The last holder falls back to its idle budget first, so two materials do not keep computing
    // budgets together. Handles are compared, not materials, because lowering a shared handle
    // would undo the raise below.
    if (m_BudgetMaterial != nullptr && m_BudgetMaterial->GetKitHandle() != material->GetKitHandle())
        SetMemoryBudget(m_BudgetMaterial, false, false);
    m_BudgetMaterial = material;
    SetMemoryBudget(material, true, false);
}

// Replaces the whole output map without freeing what it held, so it belongs before any output is
// delivered. The job takes over the pixel blocks, and DestroyJob frees them.
void ProctexSystem::AddCachedOutputs(const std::map<ProceduralTexture*, KitTexture>& outputs)
{
    if (m_CurrentJob != nullptr)
        m_CurrentJob->outputs = outputs;
}

void ProctexSystem::OnOutputCompleted(KitHandle* handle, uint32_t outputIndex)
{
    ProctexSystem* system = GetProctexSystem();
    if (system == nullptr || system->m_CurrentJob == nullptr)
        return;
    KitOutputDescription description{};
    if (KitDescribeOutput(handle, outputIndex, &description) != 0)
        return;
    auto found = system->m_OutputMap.find(description.uid);
    if (found == system->m_OutputMap.end())
        return;
    ProceduralTexture* texture = found->second;
    // The texture may have been linked to another output since the map was filled. Its pixels
    // would then show the wrong image, so this delivery is dropped.
    if (texture->GetCurrentUID() != description.uid)
    {
        WarningString(FormatString("Received Proctex output %08x with no associated texture", description.uid));
        return;
    }
    ProceduralMaterial* material = system->m_CurrentJob->material;
    KitTexture& entry = system->m_CurrentJob->outputs[texture];
    if (entry.pixels != nullptr)
        MOVRA_FREE(MEMORY_LABEL_PROCTEX, entry.pixels); // a second delivery replaces the first
    // Clearing the entry removes the freed pointer, so a failed fetch cannot lead to a second free
    // in DestroyJob.
    entry = KitTexture{};
    if (KitFetchOutputs(material->GetKitHandle(), 2, description.uid, 1, &entry) != 0)
        ErrorStringObject("Failed to retrieve proctex texture data", material->GetInstanceID());
}

void ProctexSystem::OnOutOfBudget()
{
    ProctexSystem* system = GetProctexSystem();
    if (system == nullptr || system->m_CurrentJob == nullptr)
        return;
    ProceduralMaterial* material = system->m_CurrentJob->material;
    // Each call goes up one level, for example from 64 MiB at level 0 to 128 MiB at level 1. At
    // level 3 there is no further level, and the budget is left as it is.
    if (material->m_BudgetLevel != 3)
        system->SetMemoryBudget(material, true, true);
}

void* ProctexSystem::OnMalloc(size_t size, size_t alignment)
{
    // Alignment is at least 16: a request for 8 gets 16 and one for 64 keeps 64. Running out of
    // memory is logged and passed on as null.
    void* block = AllocateWithLabel(size, static_cast<int>(std::max<size_t>(alignment, 16)), MEMORY_LABEL_PROCTEX,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (ProctexSystem)");
    return block;
}

void ProctexSystem::OnFree(void* block)
{
    if (block != nullptr)
        MOVRA_FREE(MEMORY_LABEL_PROCTEX, block);
}

void ProctexSystem::OnInputImageLock(KitHandle*, int, uint32_t inputIndex, int, KitImageDescription* request)
{
    ProctexSystem* system = GetProctexSystem();
    if (system == nullptr || system->m_CurrentJob == nullptr)
        return;
    ProctexApplyTextureInput(system->m_CurrentJob->material, inputIndex, request);
}

// Nothing is released per image. ProcessNext calls FreeTextureInputImages once the last material
// of a batch has run.
void ProctexSystem::OnInputImageUnlock(KitImageDescription*) {}

template <class Predicate>
void ProctexSystem::RemoveWhere(Predicate belongs, bool sameLinkedData, ProceduralMaterial* material)
{
    {
        MutexLocker animatedLock(m_AnimatedLock);
        m_AnimatedMaterials.erase(std::remove_if(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), belongs),
                                  m_AnimatedMaterials.end());
        // Taking this lock waits for a running pack. Jobs which that pack queued are in the worker
        // queue by then and are removed in the next block.
        MutexLocker packLock(m_PackLock);
        MutexLocker queueLock(m_PackQueueLock);
        m_PackQueue.erase(std::remove_if(m_PackQueue.begin(), m_PackQueue.end(), belongs), m_PackQueue.end());
    }
    {
        MutexLocker lock(m_WorkerQueueLock);
        for (auto it = m_WorkerQueue.begin(); it != m_WorkerQueue.end();)
        {
            if (belongs((*it)->material))
            {
                DestroyJob(*it, true);
                it = m_WorkerQueue.erase(it);
            }
            else
                ++it;
        }
    }
    // Pending input jobs go too: one left behind would be found by a later material at the same address.
    {
        MutexLocker lock(m_PendingLock);
        for (auto it = m_PendingInputJobs.begin(); it != m_PendingInputJobs.end();)
        {
            if (belongs((*it)->material))
            {
                DestroyJob(*it, true);
                it = m_PendingInputJobs.erase(it);
            }
            else
                ++it;
        }
    }
    for (;;)
    {
        {
            MutexLocker lock(m_CurrentLock);
            if (m_CurrentJob == nullptr)
                break;
            ProceduralMaterial* computing = m_CurrentJob->material;
            const bool wait = sameLinkedData ? (computing == material ||
                                                (computing->GetLinkedData() != nullptr &&
                                                 computing->GetLinkedData() == material->GetLinkedData()))
                                             : belongs(computing);
            if (!wait)
                break;
        }
        // The lock is released before each sleep, because the worker needs it to finish its job.
        Thread::Sleep(0.001);
    }
    {
        // This list comes after the wait, since the awaited job may have just been added to it.
        MutexLocker lock(m_ProcessedLock);
        for (auto it = m_ProcessedJobs.begin(); it != m_ProcessedJobs.end();)
        {
            if (belongs((*it)->material))
            {
                DestroyJob(*it, true);
                it = m_ProcessedJobs.erase(it);
            }
            else
                ++it;
        }
    }
    MutexLocker lock(m_BudgetLock);
    // A pointer left here would be read by the next BeginMaterialBudget after the material is
    // gone.
    if (m_BudgetMaterial != nullptr && belongs(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
}

void ProctexSystem::RemoveMaterial(ProceduralMaterial* material)
{
    // The flag makes removal happen once, so a texture and its material can both ask for it.
    if (material->HasFlag(ProceduralMaterial::kRemoved))
        return;
    RemoveWhere([material](const ProceduralMaterial* other) { return other == material; }, true, material);
    material->SetFlag(ProceduralMaterial::kRemoved);
}

void ProctexSystem::RemoveTextureMaterial(ProceduralTexture* texture)
{
    if (texture->GetOwner() != nullptr)
        RemoveMaterial(texture->GetOwner());
}

void ProctexSystem::RemoveArchive(ProctexArchive* archive)
{
    // Every material of the package matches, so the wait lasts until the current job belongs to
    // another package.
    RemoveWhere([archive](const ProceduralMaterial* material) { return material->GetPackage() == archive; }, false,
                nullptr);
}

size_t ProctexSystem::GetQueuedJobCount()
{
    MutexLocker lock(m_WorkerQueueLock);
    return m_WorkerQueue.size();
}

size_t ProctexSystem::GetProcessedJobCount()
{
    MutexLocker lock(m_ProcessedLock);
    return m_ProcessedJobs.size();
}

size_t ProctexSystem::GetPendingInputJobCount()
{
    MutexLocker lock(m_PendingLock);
    return m_PendingInputJobs.size();
}

// Materials being packed still count, because they leave the queue only once their jobs are
// queued.
size_t ProctexSystem::GetPackQueueSize()
{
    MutexLocker lock(m_PackQueueLock);
    return m_PackQueue.size();
}

// The lock ends with the call, so the job may be read only while the worker cannot take it and no
// flush or removal runs. Null means that none is waiting.
const ProctexJob* ProctexSystem::GetQueuedJob(ProceduralMaterial* material)
{
    MutexLocker lock(m_WorkerQueueLock);
    return FindJobOf(m_WorkerQueue, material);
}

bool ProctexSystem::IsAnimated(ProceduralMaterial* material)
{
    MutexLocker lock(m_AnimatedLock);
    return std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) != m_AnimatedMaterials.end();
}

// The system takes ownership of the job and its pixels; Update uploads and destroys it like one
// from the worker.
void ProctexSystem::AddProcessedJob(ProctexJob* job)
{
    MutexLocker lock(m_ProcessedLock);
    m_ProcessedJobs.push_back(job);
}
