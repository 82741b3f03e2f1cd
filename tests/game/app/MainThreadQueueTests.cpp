/*
 * Exercises the queue that runs work on the main thread within per-frame budgets, and the
 * dispatcher through which worker threads hand over work and may wait for it. Queue tests submit
 * actions or routines, step the game with Frame() and compare what has run; time budgets follow
 * m_Host->time, which the actions advance themselves. Dispatcher tests use real threads, and a
 * waiting worker returns only if the main thread keeps running frames, the dispatcher is destroyed
 * or its cancel signal is set. The last test checks the exit of a separate process.
 */
#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "game/app/services/MainThreadDispatcher.h"
#include "game/app/services/MainThreadQueue.h"
#include "tests/game/app/ServiceTestSupport.h"

namespace MainThreadQueueTests
{
using Game::MainThreadQueue;

class QueueTest : public ServiceTest::Fixture
{
};

// A routine that counts its steps and ends after `steps`.
class CountingRoutine : public Game::Routine
{
public:
    // The counter is borrowed and must outlive the routine.
    CountingRoutine(int* counter, int steps) : m_Counter(counter), m_Steps(steps) {}
    bool MoveNext() override
    {
        ++*m_Counter;
        // True asks for another step. With 1 step the first call already returns false; with 5 the
        // fifth one does.
        return --m_Steps > 0;
    }

private:
    int* m_Counter;
    int m_Steps;
};

TEST_F(QueueTest, WithoutBudgetsEveryActionRunsAtOnce)
{
    MainThreadQueue queue("q");
    int runs = 0;
    for (int i = 0; i < 5; ++i)
        queue.RunOrQueue([&] { ++runs; });
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(queue.RunningActionCount(), 0u);
}

TEST_F(QueueTest, ActionBudgetHoldsTheThirdActionUntilTheNextFrameDrain)
{
    MainThreadQueue queue("q");
    queue.set_actionBudget(2);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        queue.RunOrQueue([&order, i] { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    // This frame's drain refuses it too (the counters are reset only after the walk).
    Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(QueueTest, NewerDirectActionMayOvertakeAQueuedOne)
{
    MainThreadQueue queue("q");
    queue.set_actionBudget(2);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        queue.RunOrQueue([&order, i] { order.push_back(i); });
    Frame(); // counters reset after this drain
    // Actions 3 and 4 run directly and use up the fresh budget of two, so the following drain
    // refuses the waiting action 2 once more. It runs only in the drain after that, behind the
    // newer ones.
    queue.RunOrQueue([&order] { order.push_back(3); });
    queue.RunOrQueue([&order] { order.push_back(4); });
    Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
    Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 2}));
}

TEST_F(QueueTest, TimeBudgetTable)
{
    struct Case
    {
        float budget;
        std::vector<double> durations; // seconds each action advances the real-time clock
        int ranDirectly;
    };
    // An action may start while the time already used is under the budget. In the first row the
    // starts are at 0, 0.004 and 0.008, all below 0.010; the third action ends at 0.012 and the
    // fourth has to wait. In the second row one action of 0.020 uses up the whole frame.
    const Case cases[] = {
        {0.010f, {0.004, 0.004, 0.004, 0.004}, 3}, // the action crossing the budget completes
        {0.010f, {0.020, 0.001}, 1},
        {0.010f, {0.0, 0.0, 0.0}, 3},
        {0.0f, {1.0, 1.0, 1.0}, 3}, // no limit
    };
    for (const Case& c : cases)
    {
        MainThreadQueue queue("q");
        queue.set_timeBudget(c.budget);
        int ran = 0;
        for (double d : c.durations)
            queue.RunOrQueue([this, d, &ran] {
                m_Host->time += d;
                ++ran;
            });
        EXPECT_EQ(ran, c.ranDirectly) << "budget " << c.budget;
        // Refused again by this frame's drain (its counters are reset after the walk).
        Frame(0.0);
        EXPECT_EQ(ran, c.ranDirectly) << "budget " << c.budget;
        Frame(0.0);
        EXPECT_EQ(ran, static_cast<int>(c.durations.size())) << "the next drain runs the rest";
    }
}

TEST_F(QueueTest, InnerActionsAreMeasuredAgainstTheOuterOnesTime)
{
    MainThreadQueue queue("q");
    queue.set_timeBudget(0.010f);
    bool innerRan = false, lateInnerRan = false;
    queue.RunOrQueue([&] {
        m_Host->time += 0.004;
        // The outer action is still running, but its 0.004 already counts against the budget of
        // 0.010 and leaves room. After the next advance 0.012 is used, so the second inner action
        // is refused.
        innerRan = queue.TryRunNow([] {});
        m_Host->time += 0.008;
        lateInnerRan = queue.TryRunNow([] {});
    });
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(lateInnerRan);
}

TEST_F(QueueTest, RoutineBudgetAdvancesTheOldestAndKeepsOrder)
{
    MainThreadQueue queue("q");
    queue.EnsureBehaviour();
    queue.set_routineBudget(3);
    // Sized in advance, because the routines keep pointers to the elements and a growing vector
    // would move them.
    std::vector<int> steps(10, 0);
    for (int i = 0; i < 10; ++i)
        queue.PostRoutine(std::make_unique<CountingRoutine>(&steps[i], i == 0 ? 1 : 5));
    Frame();
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    Frame(); // the finished first routine left; the next three are 1, 2, 3
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(queue.RoutineCount(), 9u);
}

TEST_F(QueueTest, ThrowingActionsAndRoutinesAreLoggedAndTheDrainGoesOn)
{
    MainThreadQueue queue("q");
    queue.EnsureBehaviour();
    int after = 0;
    queue.Post([] { throw std::runtime_error("action boom"); });
    queue.Post([&] { ++after; });
    // A routine that throws never reports its end, so the queue itself has to remove it. If it
    // stayed, the second Frame would log "routine boom" again and the routine count would not
    // reach 0.
    queue.PostRoutine(std::make_unique<Game::LambdaRoutine>([](Game::LambdaRoutine&) -> bool {
        throw std::runtime_error("routine boom");
    }));
    int steps = 0;
    queue.PostRoutine(std::make_unique<CountingRoutine>(&steps, 1));
    Frame();
    Frame();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Count("action boom"), 1);
    EXPECT_EQ(Count("routine boom"), 1);
    EXPECT_EQ(queue.RoutineCount(), 0u);
}

TEST_F(QueueTest, PostsFromAWorkerRunOnTheMainThread)
{
    MainThreadQueue queue("q");
    // Done on the main thread before the worker starts, so the worker does nothing but post.
    queue.EnsureBehaviour();
    std::thread::id ranOn;
    std::thread worker([&] { queue.Post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    Frame();
    Frame();
    // A default thread id equals that of no running thread, so this also fails if the action never
    // ran.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// ---- Dispatcher ----

class DispatcherTest : public ServiceTest::Fixture
{
protected:
    void SetUp() override
    {
        ServiceTest::Fixture::SetUp();
        Game::MainThreadDispatcher::Create();
    }
    // Frames until the flag is set (each drain runs what the worker posted).
    void FramesUntil(const std::atomic<bool>& flag)
    {
        // The frames must run before the worker is joined: the worker is blocked until the main
        // thread drains its action, and joining first would leave both waiting. There is no frame
        // limit, so a waiter that is never released keeps the loop going.
        while (!flag.load())
        {
            Frame();
            std::this_thread::yield();
        }
    }
};

TEST_F(DispatcherTest, RoutinePostedFromAWorkerStartsAtTheNextDrain)
{
    std::atomic<int> ran{0};
    std::thread worker([&] { Game::MainThreadDispatcher::RunAction([&] { ++ran; }); });
    worker.join();
    // RunAction does not wait: the worker has ended, yet the action is only queued until the main
    // thread's next frame.
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(Game::MainThreadDispatcher::QueuedCount(), 1u);
    Frame();
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(DispatcherTest, RunActionAndWaitReturnsAfterTheActionRan)
{
    std::atomic<bool> ranOnMain{false}, returned{false}, sawRun{false};
    const std::thread::id mainId = std::this_thread::get_id();
    std::thread worker([&] {
        Game::MainThreadDispatcher::RunActionAndWait([&] { ranOnMain = std::this_thread::get_id() == mainId; });
        // Read on the worker straight after the call returns, so it proves that the action had run
        // by then. The main thread's later check alone could not show that order.
        sawRun = ranOnMain.load();
        returned = true;
    });
    FramesUntil(returned);
    worker.join();
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_TRUE(sawRun.load());
}

TEST_F(DispatcherTest, ThrowingRoutineStillReleasesItsWaiter)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The exception stays on the main thread, where it is logged. The waiter must still be
        // released, or `returned` would never be set.
        Game::MainThreadDispatcher::RunActionAndWait([] { throw std::runtime_error("dispatched boom"); });
        returned = true;
    });
    FramesUntil(returned);
    worker.join();
    EXPECT_EQ(Count("dispatched boom"), 1);
}

TEST_F(DispatcherTest, QuittingReleasesEveryWaiter)
{
    std::latch posted(2);
    std::atomic<int> returned{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([&] {
            // Counted down before the call, so Destroy may come while a worker is waiting or still
            // on its way in. Both workers must return in either case.
            posted.count_down();
            Game::MainThreadDispatcher::RunActionAndWait([] {});
            ++returned;
        });
    posted.wait();
    Game::MainThreadDispatcher::Destroy(); // the routines never run
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(returned.load(), 2);
}

TEST_F(DispatcherTest, CancelSignalReleasesTheWaiter)
{
    Game::WaitSignal cancel;
    // Set before the worker starts and with no frame run, so the signal alone can end the wait.
    // Reaching the line after join is the whole check; `cancel` outlives the worker because of
    // that join.
    cancel.Set();
    std::thread worker([&] { Game::MainThreadDispatcher::RunActionAndWait([] {}, &cancel); });
    worker.join();
    SUCCEED();
}

TEST_F(DispatcherTest, RunAndWaitOnTheMainThreadIsRefused)
{
    bool ran = false;
    // The main thread is the one that drains the queue, so waiting here would block it for good.
    // The call must return false at once, log the refusal and leave nothing queued.
    EXPECT_FALSE(Game::MainThreadDispatcher::RunActionAndWait([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(Count("RunAndWait called on the main thread"), 1);
    EXPECT_EQ(Game::MainThreadDispatcher::QueuedCount(), 0u);
}
} // namespace MainThreadQueueTests

namespace MainThreadQueueTests
{
// A static queue made before the first hidden object (as the asset loader's is) withdraws its
// behaviour at exit, after the statics made later are destroyed: the exit stays clean. Run in a
// fresh process, where nothing made the hidden objects' table before the queue.
TEST(MainThreadQueueExit, AStaticQueueWithdrawsItsBehaviourCleanlyAtExit)
{
    // In this style the child process starts the test program anew instead of going on from a
    // fork, so objects made by earlier tests do not exist in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The queue is built before EnsureBehaviour and statics are destroyed in reverse order, so it
    // goes after the ones made later. std::exit runs those destructors, and a crash in them would
    // end the child by a signal instead of code 0. Code 3 means that no behaviour was made.
    EXPECT_EXIT(
        {
            static MainThreadQueue queue("exit");
            queue.EnsureBehaviour();
            std::exit(queue.HasBehaviour() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace MainThreadQueueTests
