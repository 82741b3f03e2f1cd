// The processing system with the stand-in kit, driven frame by frame from the test thread.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Runtime/Player/PlayerModuleHooks.h"
#include "tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"

using proctex_test::HeldLock;
using proctex_test::ProceduralTest;

namespace
{
// Components left out stay 0, so Value(10) sets up a scalar input as 10, 0, 0, 0, while Value(0,
// 1, 0, 1) fills the four channels of a colour.
ProctexValue Value(float a, float b = 0, float c = 0, float d = 0)
{
    ProctexValue value;
    value.scalar[0] = a;
    value.scalar[1] = b;
    value.scalar[2] = c;
    value.scalar[3] = d;
    return value;
}

// Test hooks run inside the kit's out-of-budget callback, i.e. during a computation.
std::atomic<int> g_BudgetRequests{0};
// Null means that the callback only counts. The pointer outlives a test, so a test that installs a
// hook sets it back to null before it ends.
void (*g_InsideComputation)() = nullptr;
void CountingOutOfBudget()
{
    ++g_BudgetRequests;
    // The hook runs ahead of the system's own handler, so it acts while the computation is still
    // in progress and the budget has not yet been raised. The call has to be passed on afterwards,
    // or the budget level would never rise.
    if (g_InsideComputation != nullptr)
        g_InsideComputation();
    ProctexSystem::OnOutOfBudget();
}

// Replaces the system's out-of-budget callback in the kit with the counting one and restarts the
// count. A test that needs a particular memory use must set it after this call, since the last
// step sets the largest possible value.
void InstallComputationHook(ProctexSystem& system, void (*hook)())
{
    g_BudgetRequests = 0;
    g_InsideComputation = hook;
    KitSetCallback(system.GetKitContext(), kKitCallbackOutOfBudget, ToKitCallback(&CountingOutOfBudget));
    // Any budget is too small: every computed output passes through the hook first.
    KitSetSimulatedMemoryUse(~0ull);
}
}

TEST_F(ProceduralTest, UpdateWakesTheWorkerOnlyForWorkAndOncePerBatch)
{
    System().Update(false);
    System().Update(false);
    EXPECT_EQ(System().GetSemaphorePostCount(), 0u) << "nothing queued: no post";

    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    {
        // The worker is kept inside its batch by the pack lock.
        HeldLock hold(System().GetPackLock());
        // Queueing happens while this same thread holds the pack lock, so QueueProctex has to work
        // for a caller that already owns it.
        System().QueueProctex(material);
        EXPECT_EQ(System().GetPackQueueSize(), 1u) << "not linked: queued for linking first";
        System().Update(false);
        EXPECT_EQ(System().GetSemaphorePostCount(), 1u);
        System().Update(false);
        System().Update(false);
        EXPECT_EQ(System().GetSemaphorePostCount(), 1u) << "the batch it was woken for is not over";
    }
    // The lock is released by the scope above before this wait. Were it still held, the worker
    // could not get through its batch and the wait would not end.
    RunUntilProcessed();
    EXPECT_NE(material->GetKitHandle(), nullptr);
    EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(material->GetOutputs()[0]->GetDataWidth(), 16);
    EXPECT_TRUE(System().IsIdle());
}

TEST_F(ProceduralTest, AMaterialQueuedTwiceHasOneJobHoldingTheValuesSetInBetween)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    // The first run links the material. From then on a request makes a job instead of an entry in
    // the pack queue, which the job counts below depend on.
    System().QueueProctex(material);
    RunUntilProcessed();
    ASSERT_NE(material->GetKitHandle(), nullptr);
    // The worker may still be finishing its pass; a job it took early would be a second job.
    while (!System().IsWorkerParked())
        std::this_thread::yield();

    // The two values are queued on either side of the second request, and both must land in the
    // job made by the first. No frame runs in between, so the worker is not woken and cannot take
    // the job away.
    System().QueueProctex(material);
    System().QueueInput(material, "mortar", Value(10));
    System().QueueProctex(material);
    System().QueueInput(material, "color", Value(0, 1, 0, 1));
    EXPECT_EQ(System().GetQueuedJobCount(), 1u);
    // The job may only be looked at before the next frames run: once processed and uploaded it is
    // destroyed, and this pointer dangles.
    const ProctexJob* job = System().GetQueuedJob(material);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->inputValues.size(), 2u);
    EXPECT_EQ(job->inputValues.at("mortar").scalar[0], 10);
    EXPECT_EQ(job->inputValues.at("color").scalar[1], 1);
    RunUntilProcessed();
    EXPECT_EQ(material->FindInput("mortar")->value.scalar[0], 10);
    EXPECT_EQ(material->FindInput("color")->value.scalar[1], 1);
}

TEST_F(ProceduralTest, InputValuesWithoutAGenerationRequestAreDiscardedByTheNextUpdate)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    System().QueueProctex(material);
    RunUntilProcessed();

    // No generation request goes with the value, so it is held in a pending job, which is counted
    // apart from the queued ones. The next frame throws it away.
    System().QueueInput(material, "mortar", Value(20));
    EXPECT_EQ(System().GetPendingInputJobCount(), 1u);
    System().Update(false);
    EXPECT_EQ(System().GetPendingInputJobCount(), 0u);
    RunUntilProcessed();
    // 6 is what the input held before 20 was queued.
    EXPECT_EQ(material->FindInput("mortar")->value.scalar[0], 6) << "the value was dropped";

    // Submitted in the same frame, the pending job becomes the queued job. The worker may still
    // be finishing its pass; a job it took early would leave nothing queued.
    while (!System().IsWorkerParked())
        std::this_thread::yield();
    // Here the value comes before the request, the reverse of a value joining a job that is
    // already queued: the request must take over the pending job instead of making an empty one.
    System().QueueInput(material, "mortar", Value(30));
    System().QueueProctex(material);
    EXPECT_EQ(System().GetPendingInputJobCount(), 0u);
    EXPECT_EQ(System().GetQueuedJobCount(), 1u);
    RunUntilProcessed();
    EXPECT_EQ(material->FindInput("mortar")->value.scalar[0], 30);
}

TEST_F(ProceduralTest, InputValuesOfAMaterialWaitingToBeLinkedAreStoredAtOnce)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    // Holding the pack lock keeps the worker from linking the material, which would end the
    // waiting state this test is about.
    HeldLock hold(System().GetPackLock());
    System().QueuePackProctex(material);
    System().QueueInput(material, "mortar", Value(40));
    // No frame has run, so the value was written straight into the material's input without
    // passing through a job.
    EXPECT_EQ(material->FindInput("mortar")->value.scalar[0], 40);
    EXPECT_EQ(System().GetPendingInputJobCount(), 0u);
}

TEST_F(ProceduralTest, AtMostFortyOneJobsAreUploadedAFrame)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    // The jobs carry no outputs and go directly into the processed list, past the worker. The
    // system owns them from then on; the test does not delete them.
    for (int i = 0; i < 100; ++i)
    {
        ProctexJob* job = new ProctexJob();
        job->material = material;
        System().AddProcessedJob(job);
    }
    // 100 - 41 leaves 59 and 59 - 41 leaves 18. The third frame has fewer than 41 left and empties
    // the list.
    const size_t expected[] = {59, 18, 0};
    for (size_t left : expected)
    {
        System().Update(false);
        EXPECT_EQ(System().GetProcessedJobCount(), left);
    }
}

TEST_F(ProceduralTest, WaitingWithNothingOfThisGenerationReturnsAtOnceAndShowsFullProgressForNoTotal)
{
    // -1 lies outside the range of progress, so any write by the wait would show.
    float shown = -1;
    LoadProgress progress;
    progress.destination = &shown;
    System().WaitUntilProcessed(&progress);
    EXPECT_FALSE(System().IsWaiting());
    EXPECT_EQ(shown, -1) << "no progress is written when nothing is waited for";

    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    System().QueueProctex(material);
    RunUntilProcessed();
    // The material is linked by now, so this makes a job and leaves the pack queue empty. The
    // total of materials to link is therefore 0, and the wait has to show 1 without dividing by
    // it.
    System().QueueProctex(material);
    System().WaitUntilProcessed(&progress);
    EXPECT_EQ(shown, 1.0f) << "a total of 0 shows as done";
    EXPECT_FALSE(System().IsWaiting());

    // Work of an older generation is not waited for.
    System().BeginGeneration();
    // A material keeps the stamp of the generation it was created in, so queueing it again does
    // not turn it into current work. The wait returns and the job is still queued.
    System().QueueProctex(material);
    System().WaitUntilProcessed(nullptr);
    EXPECT_EQ(System().GetQueuedJobCount(), 1u);
}

TEST_F(ProceduralTest, LinkingProgressCountsTheMaterialsLeavingThePackQueue)
{
    ProctexArchive* archive = MakeArchive();
    ProceduralMaterial* first = MakeMaterial(archive);
    ProceduralMaterial* second = MakeMaterial(archive);
    System().QueueProctex(first);
    System().QueueProctex(second);
    float shown = 0;
    LoadProgress progress;
    progress.destination = &shown;
    // The scale is the share of the bar given to this work: with 2 of 2 materials linked the value
    // shown is 0.5 * 2 / 2 = 0.5.
    progress.scale = 0.5f;
    System().WaitUntilProcessed(&progress);
    EXPECT_EQ(progress.total, 2.0f);
    EXPECT_EQ(progress.done, 2.0f);
    EXPECT_EQ(shown, 0.5f);
}

namespace
{
ProceduralTexture* g_Renamed = nullptr;
bool g_DropMap = false;
// Runs in the middle of a computation, after the kit was given the output's UID and before the
// result is delivered. Either change makes the delivered UID fail to match: the whole map is
// emptied, or the texture gets another UID. Dropping the map takes precedence.
void RenameOrDropDuringComputation()
{
    if (g_DropMap)
        GetProctexSystem()->GetOutputMap().clear();
    else if (g_Renamed != nullptr)
        g_Renamed->SetProctexTextureUID(0x1234abcd);
}
}

TEST_F(ProceduralTest, OutputsOfUnknownUidsAreIgnoredAndRenamedOutputsWarnWithEightHexDigits)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    System().QueueProctex(material);
    RunUntilProcessed();
    ProceduralTexture* output = material->GetOutputs()[0];
    // The UID is saved before the renaming, because the warning is expected to name the UID that
    // was linked and not the new one.
    const uint32_t linked = output->GetCurrentUID();

    InstallComputationHook(System(), &RenameOrDropDuringComputation);
    g_DropMap = true;
    System().QueueInput(material, "mortar", Value(12));
    System().QueueProctex(material);
    RunUntilProcessed();
    // Proves that the hook ran. Without it the absence of warnings would say nothing about the
    // emptied map.
    EXPECT_GE(g_BudgetRequests.load(), 1);
    EXPECT_TRUE(Logged().warnings.empty());
    EXPECT_TRUE(Logged().errors.empty());

    g_DropMap = false;
    g_Renamed = output;
    material->m_BudgetLevel = 0; // the first round lifted the limit: ask again
    System().QueueInput(material, "mortar", Value(13));
    System().QueueProctex(material);
    RunUntilProcessed();
    // Both pointers are cleared because they outlive this test, and a later computation would
    // otherwise rename a texture that may no longer exist.
    g_Renamed = nullptr;
    g_InsideComputation = nullptr;
    EXPECT_EQ(Logged().Count(FormatString("Received Proctex output %08x with no associated texture", linked)), 1)
        << (Logged().warnings.empty() ? "" : Logged().warnings[0]);
}

TEST_F(ProceduralTest, TheThirdBudgetRequestLiftsTheLimitAndAFourthChangesNothing)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    // With a null hook the callback just counts and passes the request on. Installing it also sets
    // the memory use to the maximum, so the 300 MiB have to be set afterwards.
    InstallComputationHook(System(), nullptr);
    // 300 MiB: over 64, 128 and 256 MiB.
    KitSetSimulatedMemoryUse(300ull << 20);
    System().QueueProctex(material);
    RunUntilProcessed();
    // Each request raises the level by one: 300 MiB exceed the 64 MiB of level 0, the 128 of level
    // 1 and the 256 of level 2. The third request reaches level 3, where the budget of 0 stands
    // for no limit, and the computation completes.
    EXPECT_EQ(g_BudgetRequests.load(), 3);
    EXPECT_EQ(material->m_BudgetLevel, 3);
    EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);

    // At level 3 a request raises nothing.
    System().SetMemoryBudget(material, true, false);
    KitSetSimulatedMemoryUse(~0ull);
    System().QueueInput(material, "mortar", Value(9));
    System().QueueProctex(material);
    RunUntilProcessed();
    EXPECT_EQ(material->m_BudgetLevel, 3);
    EXPECT_EQ(ProctexBudgetForLevel(4), 1u);
    EXPECT_EQ(ProctexBudgetForLevel(3), 0u);
    // 256 MiB: 256 * 1048576 = 268435456.
    EXPECT_EQ(ProctexBudgetForLevel(2), 268435456u);
}

namespace
{
std::atomic<bool> g_Computing{false};
std::atomic<bool> g_Release{false};
std::atomic<bool> g_DestroyerDone{false};
std::atomic<bool> g_DoneBeforeRelease{false};
// Parks the computation inside the kit callback until the test lets it go, then records whether
// the destroyer had already finished. g_Computing tells the test thread that the computation has
// really begun.
void HoldTheComputation()
{
    g_Computing = true;
    while (!g_Release.load())
        std::this_thread::yield();
    // The destroyer must still be waiting for this computation.
    g_DoneBeforeRelease = g_DestroyerDone.load();
}
}

TEST_F(ProceduralTest, DestroyingAMaterialWaitsForAComputationOfItsLinkedData)
{
    ProctexArchive* archive = MakeArchive();
    ProceduralMaterial* computing = MakeMaterial(archive, 1, false);
    ProceduralMaterial* destroyed = MakeMaterial(archive, 1, false);
    System().QueueProctex(computing);
    System().QueueProctex(destroyed);
    RunUntilProcessed();
    ASSERT_NE(computing->GetLinkedData(), nullptr);
    ASSERT_EQ(computing->GetLinkedData(), destroyed->GetLinkedData()) << "one batch, one linked package";
    // Both materials were queued before a frame ran, so they were linked in one batch and each
    // holds one reference to the shared data.
    EXPECT_EQ(computing->GetLinkedData()->referenceCount, 2);

    // The flags are reset before the hook is installed. A g_Release left at true would let the
    // computation pass without stopping.
    g_Computing = g_Release = g_DestroyerDone = g_DoneBeforeRelease = false;
    InstallComputationHook(System(), &HoldTheComputation);
    System().QueueInput(computing, "mortar", Value(15));
    System().QueueProctex(computing);
    System().Update(false);
    // Destruction may start only once the computation is inside the hook; earlier, there would be
    // nothing for it to wait for.
    while (!g_Computing.load())
        std::this_thread::yield();
    // The id is read here and captured by value, so the other thread finds the object by itself
    // and shares no pointer or local with this one.
    const int32_t id = destroyed->GetInstanceID();
    std::thread destroyer([id] {
        DestroyObjectNoChecks(FindObjectByInstanceId(id));
        g_DestroyerDone = true;
    });
    // The release has to come before the join. The destroyer waits for the computation and the
    // computation waits for this flag, so joining first would block forever.
    g_Release = true;
    destroyer.join();
    g_InsideComputation = nullptr;
    EXPECT_FALSE(g_DoneBeforeRelease.load());
    EXPECT_TRUE(g_DestroyerDone.load());
    RunUntilProcessed();
    // The destroyed material gave back its one reference, while the data stays alive for the
    // material still using it.
    EXPECT_EQ(computing->GetLinkedData()->referenceCount, 1);
}

TEST_F(ProceduralTest, DestroyingAPackageRemovesEveryJobOfItsMaterialsWithTheirPixels)
{
    ProctexArchive* archive = MakeArchive();
    ProctexArchive* other = MakeArchive();
    ProceduralMaterial* mine = MakeMaterial(archive);
    ProceduralMaterial* theirs = MakeMaterial(other);
    for (ProceduralMaterial* material : {mine, theirs})
    {
        ProctexJob* job = new ProctexJob();
        job->material = material;
        KitTexture pixels{};
        // The pixels come from the system's own allocation callback because they are released
        // along with the job that holds them, not by the test.
        pixels.pixels = ProctexSystem::OnMalloc(64, 16);
        job->outputs[material->GetOutputs()[0]] = pixels;
        System().AddProcessedJob(job);
    }
    {
        // Each material now sits in two places, the processed list and the pack queue. Destroying
        // the package must clear its own entries from both, so each count falls from 2 to 1.
        HeldLock hold(System().GetPackLock());
        System().QueueProctex(mine);
        System().QueueProctex(theirs);
    }
    DestroyObjectNoChecks(archive);
    EXPECT_EQ(System().GetProcessedJobCount(), 1u);
    EXPECT_EQ(System().GetPackQueueSize(), 1u);
    // What is left belongs to the other package and still works.
    RunUntilProcessed();
    EXPECT_EQ(theirs->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
}

TEST_F(ProceduralTest, AnimatedMaterialsFollowTimeAtTheirUpdateRate)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    material->SetFlag(ProceduralMaterial::kAnimated);
    // Registering twice must have the effect of registering once: the single destruction at the
    // end has to leave no entry behind.
    System().RegisterAnimated(material);
    System().RegisterAnimated(material);
    EXPECT_TRUE(System().IsAnimated(material));

    struct Case
    {
        float last, time;
        bool updates;
    };
    // An update needs more than one interval to have passed: 0.042 is still too short and 0.05 is
    // enough. Time that runs backwards, from 1.0 to 0.5, updates at once instead of waiting to
    // catch up with the old time.
    const Case cases[] = {{0.0f, 0.03f, false}, {0.0f, 0.042f, false}, {0.0f, 0.05f, true}, {1.0f, 0.5f, true}};
    for (const Case& c : cases)
    {
        material->m_LastTime = c.last;
        // Queueing and draining before each case leaves the lists empty, so whatever is counted
        // below was put there by UpdateTimeInput.
        System().QueueProctex(material);
        RunUntilProcessed();
        System().Update(false); // no pending work left
        material->UpdateTimeInput(c.time);
        EXPECT_EQ(material->m_LastTime, c.updates ? c.time : c.last) << c.time;
        // The new time may sit in a queued or a pending job, so the sum of both lists is compared.
        EXPECT_EQ(System().GetQueuedJobCount() + System().GetPendingInputJobCount(), c.updates ? 1u : 0u) << c.time;
        RunUntilProcessed();
    }
    // A rate of 0 turns time updates off: even a step from 0 to 5 leaves the last time as it was.
    material->m_AnimationUpdateRate = 0;
    material->m_LastTime = 0;
    material->UpdateTimeInput(5);
    EXPECT_EQ(material->m_LastTime, 0);
    DestroyObjectNoChecks(material);
    EXPECT_FALSE(System().IsAnimated(material));
}

TEST_F(ProceduralTest, TheWorkerRunsOnAThreadNamedForTheSystem)
{
    // The thread names itself when it starts: once it has run a batch, the name is there.
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    System().QueueProctex(material);
    RunUntilProcessed();
    ASSERT_NE(material->GetKitHandle(), nullptr);
    // The kernel keeps the first 15 characters of "MovraProctexThread".
    int found = 0;
    std::error_code ignored;
    // Linux lists one directory per thread of the process here. With the error code, a directory
    // that cannot be opened gives an empty loop, and the test then fails on the count instead of
    // on an exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The comparison adds 1 for a match. The total must be exactly 1, so a second worker
        // thread would fail the test as well as a missing one.
        found += name == "MovraProctexThr";
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(System().GetProcessorUsageMode(), 1);
}

TEST_F(ProceduralTest, ALevelLoadCountsAGenerationAndWaitsForItsTexturesWithProgress)
{
    InstallProctexPlayerHooks();
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.proctexBeginLoad, nullptr);
    ASSERT_NE(hooks.proctexWaitUntilProcessed, nullptr);
    // The count is compared with its value before the call, as earlier loads may already have
    // raised it.
    const int before = System().GetGeneration();
    hooks.proctexBeginLoad();
    EXPECT_EQ(System().GetGeneration(), before + 1);

    // Created after the load began, so that it is stamped with the new generation; an older stamp
    // would make the wait below skip it.
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    EXPECT_EQ(material->GetGenerationStamp(), before + 1);
    System().QueuePackProctex(material);
    // The hook returns true when no work of this generation is left, the reverse of what its name
    // suggests: false here, true after the wait.
    EXPECT_TRUE(hooks.proctexIsBusy != nullptr && !hooks.proctexIsBusy()) << "work of this generation is left";
    // The caller's figures already hold other loading work, 1 of 2 done. The wait adds its one
    // material to both, giving 2 of 3, and shows 0.9 * 2 / 3 = 0.6.
    float shown = 0, total = 2, done = 1;
    hooks.proctexWaitUntilProcessed(&shown, 0.9f, &total, &done);
    EXPECT_EQ(total, 3.0f);
    EXPECT_EQ(done, 2.0f);
    EXPECT_FLOAT_EQ(shown, 0.6f);
    EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_TRUE(hooks.proctexIsBusy());
}

// The loading thread watches the queues (IsGenerationIdle) while the main thread's frames upload
// and destroy finished jobs: the worker's job, just handed to the processed list, must never be
// seen as the current job once a frame may have destroyed it. Run under AddressSanitizer the
// watcher would read the freed job.
TEST_F(ProceduralTest, WatchingTheQueuesWhileFramesUploadFinishedJobsReadsNoFinishedJob)
{
    ProctexArchive* archive = MakeArchive();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 4; ++i)
        materials.push_back(MakeMaterial(archive, 1, false));
    for (ProceduralMaterial* material : materials)
        System().QueueProctex(material);
    // Links all four materials first, so the rounds below consist of computing jobs only.
    RunUntilProcessed();

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> looks{0};
    std::vector<std::thread> watchers;
    for (int i = 0; i < 3; ++i)
        watchers.emplace_back([this, &stop, &looks] {
            while (!stop.load())
            {
                // The result does not matter. The call is made for its walk over the queues and
                // the current job while other threads change them.
                System().IsGenerationIdle();
                looks.fetch_add(1);
            }
        });
    // The values run from 1 to 7 and start over, round 6 giving 7 and round 7 giving 1, so
    // neighbouring rounds never use the same one.
    for (int round = 0; round < 2000; ++round)
    {
        for (ProceduralMaterial* material : materials)
        {
            // A new value each round: every job is computed again and lands in the processed list.
            System().QueueInput(material, "mortar", Value(static_cast<float>(1 + round % 7)));
            System().QueueProctex(material);
        }
        // Frames are driven by hand so that this thread, too, looks at the queues between one
        // upload and the next.
        while (!System().IsIdle())
        {
            System().Update(false);
            System().IsGenerationIdle();
        }
    }
    // The watchers refer to locals of this test, and destroying a thread that was not joined ends
    // the program, so they are stopped and joined before anything goes out of scope.
    stop = true;
    for (std::thread& watcher : watchers)
        watcher.join();
    EXPECT_GT(looks.load(), 0u);
    for (ProceduralMaterial* material : materials)
        EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
}

// Destroying an output takes its material out of the system and marks it removed; a material
// asked for again afterwards is listed anew and must still leave every list when it is destroyed.
TEST_F(ProceduralTest, AMaterialRequestedAgainAfterItsOutputWasDestroyedLeavesTheQueuesWhenDestroyed)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    ASSERT_EQ(material->GetOutputs()[0]->GetOwner(), material);
    DestroyObjectNoChecks(material->GetOutputs()[0]);
    ASSERT_TRUE(material->HasFlag(ProceduralMaterial::kRemoved));
    // No frame runs: the worker stays asleep and the material waits in the pack queue.
    System().QueueProctex(material);
    ASSERT_EQ(System().GetPackQueueSize(), 1u);
    // The removal that came with the output must not be taken as proof that the lists are free of
    // this material. An entry left in the pack queue would point to a destroyed object.
    DestroyObjectNoChecks(material);
    EXPECT_EQ(System().GetPackQueueSize(), 0u);
    EXPECT_TRUE(System().IsGenerationIdle());
}
