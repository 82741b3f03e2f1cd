// A child running an update is killed at many points; the next run must find a playable,
// recorded version (the old or the new one) whose pack entries all read, and finish.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace kill_tests
{
using namespace patcher_test_util;

std::atomic<int> g_Countdown{-1};

void CountAndMaybeDie()
{
    if (g_Countdown.load() > 0 && --g_Countdown == 0)
        ::kill(::getpid(), SIGKILL);
}

class KilledUpdate : public ::testing::Test
{
protected:
    World w;
    void SetUp() override
    {
        w.Create("kill");
        w.Configure();
        ASSERT_EQ(patcher_InitUpdate(), 0);
        std::vector<PatchPack::PackFile> a, b;
        for (int i = 0; i < 12; ++i)
        {
            a.push_back({"lua/m" + std::to_string(i) + ".lua", "a" + std::to_string(i) + std::string(3000, 'x')});
            b.push_back({"lua/m" + std::to_string(i) + ".lua", "b" + std::to_string(i) + std::string(5000, 'y')});
        }
        a.push_back({"docs/a.txt", "loose a"});
        b.push_back({"docs/a.txt", "loose b"});
        std::string ma = w.AddPairPack("1.0.0", "1.0.1", a);
        std::string mb = w.AddPairPack("1.0.1", "1.0.2", b, {"configs/a.txt"});
        w.WriteVersionList("Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + ma +
                           " 1\n1.0.1-1.0.2 " + mb + " 1\n");
    }
    void TearDown() override { w.Destroy(); }

    // Runs an update in a child that kills itself at the n-th progress or status report.
    bool RunChildKilledAt(int n)
    {
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0)
        {
            g_Countdown = n;
            auto& cb = PatcherSpace::Patcher::Instance().callbacks;
            cb.ReportStepProgress = [](double) { CountAndMaybeDie(); };
            cb.ShowStatusText = [](const char*) { CountAndMaybeDie(); };
            cb.ReportTotalProgress = [](double) { CountAndMaybeDie(); };
            int r = patcher_Update();
            ::_exit(r == 0 ? 0 : 10 + r);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(KilledUpdate, EveryKillPointLeavesAPlayableRecordedVersion)
{
    int killed = 0;
    for (int n = 1; n < 400; n += 13)
    {
        SCOPED_TRACE(n);
        TearDown();
        w = World();
        SetUp();
        bool wasKilled = RunChildKilledAt(n);
        std::string record = w.Record();
        bool known = record.find("current:1.0.0") != std::string::npos ||
                     record.find("current:1.0.1") != std::string::npos ||
                     record.find("current:1.0.2") != std::string::npos;
        EXPECT_TRUE(known) << record;
        int entries = 0;
        EXPECT_TRUE(AllPackEntriesRead(w.res, &entries));
        if (!wasKilled)
            break; // the run finished before the n-th report
        ++killed;
        // The rerun resumes and completes.
        w.Configure();
        EXPECT_EQ(patcher_InitUpdate(), 0);
        EXPECT_EQ(patcher_Update(), 0);
        EXPECT_NE(w.Record().find("current:1.0.2"), std::string::npos);
        std::string content;
        EXPECT_TRUE(ReadPackFile(w.res, "lua/m3.lua", content));
        EXPECT_EQ(content, "b3" + std::string(5000, 'y'));
        EXPECT_EQ(ReadText(w.res + "/docs/a.txt"), "loose b");
        EXPECT_TRUE(AllPackEntriesRead(w.res));
    }
    EXPECT_GT(killed, 3);
}
} // namespace kill_tests
