// The task runtime along its whole path: the pack loaded by the scripts, the server's
// blocks and notices, the 3-second update pass with its notifications, and the answers
// of the Lua module "task".
#include "tests/QuarnEngine/Quarn/Task/TaskTestUtil.h"

using namespace tasktest;

namespace
{
class TaskRuntimeTest : public TaskDirFixture
{
protected:
    void SetUp() override
    {
        TaskDirFixture::SetUp();
        m_Lua = new LuaHost();
        ASSERT_TRUE(Write(ReadText(SourceDir() + "/tests/QuarnEngine/Quarn/Task/fixtures/small.tasks")));
        ASSERT_EQ(m_Lua->Eval("task.task_Load()"), "true");
    }
    void TearDown() override
    {
        delete m_Lua;
        TaskDirFixture::TearDown();
    }
    CVTTaskInterface* Task() { return static_cast<CVTTaskInterface*>(TaskInterface::GetInstance()); }
    TaskData& Data() { return *Task()->GetData(); }
    void Init(const std::vector<EntrySpec>& entries, uint32_t weekReset = 0xFFFFFFF0u)
    {
        std::vector<unsigned char> active = ActiveBlock(entries, weekReset);
        task_InitFromServer(active.data(), static_cast<int>(active.size()), nullptr, 0, nullptr, 0, Host::Now());
    }
    void Notice(const std::vector<unsigned char>& n) { task_OnServerNotify(n.data(), static_cast<int>(n.size())); }
    std::string Ids() { return m_Lua->Eval("table.concat(task.Task_GetActiveTaskList(), ',')"); }
    // Ticks by whole passes of the update clock.
    void Pass()
    {
        Host::Now() += 3;
        Task()->Tick(3.0f);
    }

    LuaHost* m_Lua = nullptr;
};

std::vector<unsigned char> Kind(uint8_t kind, uint32_t id)
{
    Wire w;
    w.U8(kind).LE32(id);
    return w.b;
}

std::vector<unsigned char> Delivery(uint32_t id, uint32_t time)
{
    Wire w;
    w.U8(21).LE32(id).LE32(time).LE32(0).LE32(0);
    std::vector<unsigned char> choices(38, 0);
    w.Raw(choices.data(), choices.size());
    w.U32(0).Octets({});
    return w.b;
}

std::vector<unsigned char> Completion(uint32_t id, uint32_t time, uint32_t state)
{
    Wire w;
    w.U8(2).LE32(id).LE32(time).LE32(state).U8(0).U8(0);
    return w.b;
}
} // namespace

TEST_F(TaskRuntimeTest, LoginBlocksNoticesUpdatePassAndLuaViews)
{
    int top = lua_gettop(m_Lua->L);
    Init({{1001, 255, 255, 255, 255, TASK_STATE_SUCCESS, 50}, {1002, 255, 255, 255, 255, TASK_STATE_SUCCESS, 700}});
    // The deliver time arrives as seconds elapsed.
    EXPECT_EQ(Data().entries[0].deliverTime, Host::Now() - 50);
    EXPECT_EQ(Ids(), "1001,1002");
    EXPECT_EQ(Data().visibleSlots, 2);
    // The login pass reports the expired 600-second task.
    EXPECT_EQ(Host::TasksOfKind(1), std::vector<uint32_t>{1002});
    EXPECT_EQ(m_Lua->Eval("Events[#Events]"), "update");

    // Views of the template and of the active entry.
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).name"), "Wolves");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).description"), "Kill five wolves");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).serialName"), "Series");
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetTaskView(1001).target_monsterArr"), "8");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).target_monsterArr[2].itemTid"), "7001");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).target_monsterArr[2].count"), "4");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).target_monsterArr[8].monsterTid"), "0");
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetTaskView(1001).client_eventArr"), "4");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).acceptTalk.windows[1].options[2].text"), "No");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskView(1001).acceptTalk['(int)talk_proc_type']"), "0");
    EXPECT_EQ(m_Lua->Eval("select('#', task.Task_GetTaskView(4242))"), "0");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskActiveEntry(1001).bIsSuccess"), "true");

    // Kill counts from notice 4; an index beyond the targets is ignored.
    Wire kill;
    kill.U8(4).LE32(1001).LE32(0).LE16(5);
    Notice(kill.b);
    Wire beyond;
    beyond.U8(4).LE32(1001).LE32(8).LE16(9);
    Notice(beyond.b);
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskActiveEntry(1001).killedMonsterCountArr[1]"), "5");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CheckFinishTask(1001)"), "-1");
    m_Lua->Run("Player.items[7001] = 4");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CheckFinishTask(1001)"), "0");

    // The next pass asks the server to finish it.
    Host::Sent().clear();
    Pass();
    EXPECT_EQ(Host::TasksOfKind(1), (std::vector<uint32_t>{1001, 1002}));

    // The server completes it: removed, and recorded as finished with success.
    Notice(Completion(1001, Host::Now(), TASK_STATE_SUCCESS | TASK_STATE_FINISHED));
    EXPECT_EQ(Ids(), "1002");
    EXPECT_EQ(m_Lua->Eval("select(2, task.TaskInterface_GetTaskFinishState(1001))"), "true");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(1001)"), "6");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(1002)"), "3");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(4242)"), "18");
    EXPECT_EQ(m_Lua->Eval("Events[#Events - 1]"), "simple 1001 2");

    // A delivery of a parent with three children fills four consecutive entries.
    Notice(Delivery(1004, Host::Now()));
    EXPECT_EQ(Ids(), "1002,1004,1101,1102,1103");
    const TaskData& d = Data();
    EXPECT_EQ(d.entries[1].child, 2);
    EXPECT_EQ(d.entries[2].next, 3);
    EXPECT_EQ(d.entries[3].next, 4);
    EXPECT_EQ(d.entries[4].prev, 3);
    EXPECT_EQ(d.entries[4].parent, 1);
    EXPECT_EQ(d.visibleSlots, 1 + 4);

    // Completing the middle child closes the gap and relinks its siblings.
    Notice(Completion(1102, Host::Now(), TASK_STATE_SUCCESS | TASK_STATE_FINISHED));
    EXPECT_EQ(Ids(), "1002,1004,1101,1103");
    EXPECT_EQ(d.entries[2].next, 3);
    EXPECT_EQ(d.entries[3].prev, 2);
    EXPECT_EQ(d.entries[3].parent, 1);

    // Notice 3 removes the tree.
    Notice(Kind(3, 1004));
    EXPECT_EQ(Ids(), "1002");
    EXPECT_EQ(d.visibleSlots, 1);

    // A premise: below the minimum level the deliver check answers 7.
    m_Lua->Run("Player.level = 3");
    Store()->Release();
    EXPECT_EQ(m_Lua->Eval("task.task_Load()"), "true");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(1004)"), "0");
    ForgetFinished(Data().finished, 1001);
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(1001)"), "7");
    EXPECT_EQ(lua_gettop(m_Lua->L), top);
}

TEST_F(TaskRuntimeTest, UpdatePassNotificationsAndTickClock)
{
    Init({}, Host::Now() - 10);
    // A week reset in the past is reported by every pass.
    EXPECT_EQ(Host::TasksOfKind(17).size(), 1u);
    Host::Sent().clear();
    Task()->Tick(1.5f);
    Task()->Tick(1.0f);
    Task()->Tick(0.25f);
    EXPECT_TRUE(Host::Sent().empty());
    Task()->Tick(0.25f);
    EXPECT_EQ(Host::TasksOfKind(17).size(), 1u);
    ASSERT_EQ(Host::Sent()[0].size(), 5u);

    // Standing in the target area: one notice, then quiet for 60 seconds.
    Notice(Delivery(1003, Host::Now()));
    m_Lua->Run("Player.pos = {15, 0, 15}; Player.scene = 7; Player.instance = 0");
    Host::Sent().clear();
    Pass();
    EXPECT_EQ(Host::TasksOfKind(3), std::vector<uint32_t>{1003});
    Host::Sent().clear();
    Pass();
    EXPECT_TRUE(Host::TasksOfKind(3).empty());
    // Leaving clears the flag; coming back within the minute sends again.
    m_Lua->Run("Player.pos = {0, 0, 0}");
    Pass();
    m_Lua->Run("Player.pos = {20, 5, 20}");
    Pass();
    EXPECT_EQ(Host::TasksOfKind(3), std::vector<uint32_t>{1003});
}

TEST_F(TaskRuntimeTest, ListsAndAwardViewsForTheScripts)
{
    Init({});
    // Offered at their NPC: the two deliverable tops, in any order.
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetCanAcceptTaskList()"), "2");
    m_Lua->Run("Player.level = 1");
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetCanAcceptTaskList()"), "1");
    m_Lua->Run("Player.level = 10");
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetActiveTaskList()"), "0");
    // The award preview of a task not yet taken is its stored success award.
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1001).award.exp"), "100");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1001).award.whichAward"), "normal_s");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1001).award.canItem[1].award_itemArr[2].tid"), "5002");
    EXPECT_EQ(m_Lua->Eval("#task.Task_GetTaskDynamicView(1001).award.repuData"), "4");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTimeLimit(1002)"), "false");
    Notice(Delivery(1002, Host::Now() - 100));
    EXPECT_EQ(m_Lua->Eval("select(2, task.Task_GetTimeLimit(1002))"), "500");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CheckAward(1002, 0)"), "0");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CheckAward(1001, 0)"), "-1");
    // Giving up names the root of the tree.
    Notice(Delivery(1004, Host::Now()));
    Host::Sent().clear();
    m_Lua->Run("task.TaskInterface_GiveUpTask(1102)");
    EXPECT_EQ(Host::TasksOfKind(2), std::vector<uint32_t>{1004});
    // Strict arguments raise the usual argument error.
    EXPECT_NE(m_Lua->Run("task.TaskInterface_ManualGetAward('x')").find("bad argument #1"), std::string::npos);
}

TEST_F(TaskRuntimeTest, AwardViewOfAFinishableCountTaskCountsItsCompletions)
{
    // The timed task's wait has passed, so it can be handed in; its award is chosen by count.
    ATaskTempl* t = Store()->GetTaskTemplByID(1002);
    ASSERT_NE(t, nullptr);
    t->SetU32(TF_SUCCESS_AWARD_KIND, 4);
    t->SetU32(TF_FAILURE_AWARD_KIND, 4);
    for (int side = 0; side < 2; side++)
    {
        auto* scale = new AWARD_COUNT_SCALE();
        scale->m_ulCount = 1;
        scale->m_Awards.resize(1);
        TaskSetU32(scale->m_Awards[0].m_Fixed, AW_EXP, 30);
        TaskSetU32(scale->m_Awards[0].m_Fixed, AW_BIND_MONEY, 4);
        delete t->m_Scales[4 + side];
        t->m_Scales[4 + side] = scale;
    }
    Init({});
    Notice(Delivery(1002, Host::Now() - 200));
    ASSERT_EQ(m_Lua->Eval("task.TaskInterface_CheckFinishTask(1002)"), "0");
    ActiveTaskEntry* e = Data().FindEntry(1002);
    ASSERT_NE(e, nullptr);

    struct Case
    {
        bool success;
        int record;  // the period count so far, -1 for no record
        const char* exp;
        const char* money;
        const char* label;
    };
    const Case cases[] = {
        {true, -1, "30", "4", "count_s_0"},         // the first completion gives the award once
        {true, 2, "90", "12", "count_s_0"},         // the third gives it three times
        {true, 65535, "1966050", "262140", "count_s_0"},  // a saturated count is not passed
        {false, -1, "0", "0", ""},                  // a failure counts nothing: no award
        {false, 2, "60", "8", "count_f_0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.success) + " " + std::to_string(c.record));
        e->state = c.success ? (e->state | TASK_STATE_SUCCESS) : (e->state & ~uint32_t(TASK_STATE_SUCCESS));
        if (TaskCountRecord* r = FindTaskRecord(Data(), 1002))
            r->count = 0;
        if (c.record >= 0)
            FindOrAddTaskRecord(Data(), 1002, 0)->count = static_cast<uint16_t>(c.record);
        EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1002).award.exp"), c.exp);
        EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1002).award.bindMoney"), c.money);
        EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskDynamicView(1002).award.whichAward"), c.label);
    }
}

TEST_F(TaskRuntimeTest, TickBeforeLoginChangesNothing)
{
    Task()->Release();
    double before = TaskElapsedClock();
    Task()->Tick(5.0f);
    EXPECT_EQ(TaskElapsedClock(), before);
    EXPECT_TRUE(Host::Sent().empty());
}

TEST_F(TaskRuntimeTest, AutomaticDeliveryIsPacedByTheClock)
{
    Init({});
    Host::Sent().clear();
    for (int i = 0; i < 3; i++)
        Pass();
    // One request, then the back-off holds the next ones.
    std::vector<uint32_t> sent = Host::TasksOfKind(4);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], 1005u);
    EXPECT_LE(sent.size(), 3u);
    // A server notice for the task resets its back-off.
    EXPECT_FALSE(Store()->CanRetryDeliver(1005));
    Wire reset;
    reset.U8(22).LE32(1005).LE32(0).LE32(0).LE32(0);
    Notice(reset.b);
    EXPECT_TRUE(Store()->CanRetryDeliver(1005));
}

TEST_F(TaskRuntimeTest, MalformedServerBlocksAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> block;
        int entries;
    };
    std::vector<EntrySpec> eighty(85, EntrySpec{1001});
    Wire longProgress;
    {
        EntrySpec e{1001};
        e.progress.assign(31, 1);
        longProgress.Text("TSK\n").U32(6).CU(1);
        PutEntry(longProgress, e);
        longProgress.CU(0).CU(0).U32(0).U32(0).U32(0);
    }
    std::vector<unsigned char> truncated = ActiveBlock({EntrySpec{1001}});
    truncated.resize(truncated.size() - 3);
    EntrySpec badLink{1001};
    badLink.child = 90;
    const Case cases[] = {
        {"other magic: empty, accepted", {'X', 'S', 'K', '\n', 0, 0, 0, 6}, 0},
        {"version 7", ActiveBlock({EntrySpec{1001}}, 0, 7), 0},
        {"version 2 is read", ActiveBlock({EntrySpec{1001}}, 0xFFFFFFF0u, 2), 1},
        {"more than 80 entries", ActiveBlock(eighty), 80},
        {"progress longer than 30 bytes", longProgress.b, 0},
        {"ends early", truncated, 0},
        {"link outside the list", ActiveBlock({badLink}), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TaskData& d = Data();
        TaskMarshal::ReadActiveList(d, c.block.data(), c.block.size());
        EXPECT_EQ(d.entryCount, c.entries);
    }
    // Other magic counts as success, an unknown version as failure.
    EXPECT_TRUE(TaskMarshal::ReadActiveList(Data(), cases[0].block.data(), cases[0].block.size()));
    EXPECT_FALSE(TaskMarshal::ReadActiveList(Data(), cases[1].block.data(), cases[1].block.size()));

    // Finished list: a long bit set and an unknown version fail; a good one counts its bits.
    Wire finished;
    std::vector<unsigned char> bits(8, 0);
    bits[0] = 0x05;
    bits[4] = 0x01;
    finished.Text("TFNS").U32(1).Octets(bits).Octets({0x02});
    EXPECT_TRUE(TaskMarshal::ReadFinishedList(Data(), finished.b.data(), finished.b.size()));
    EXPECT_EQ(Data().finished.count, 4u);
    Wire tooLong;
    tooLong.Text("TFNS").U32(1).Octets(std::vector<unsigned char>(2001, 0xFF)).Octets({});
    EXPECT_FALSE(TaskMarshal::ReadFinishedList(Data(), tooLong.b.data(), tooLong.b.size()));
    EXPECT_EQ(Data().finished.count, 0u);
    Wire v2;
    v2.Text("TFNS").U32(2);
    EXPECT_FALSE(TaskMarshal::ReadFinishedList(Data(), v2.b.data(), v2.b.size()));

    // Task records: 2,000 keep 1,700; ids are matched on all 32 bits.
    Wire records;
    records.Text("TFTM").U32(2).CU(2000);
    for (uint32_t i = 0; i < 2000; i++)
        records.LE32(70000 + i).LE16(1).LE16(0).LE32(0).LE32(0);
    EXPECT_TRUE(TaskMarshal::ReadStorage(Data(), records.b.data(), records.b.size()));
    EXPECT_EQ(Data().recordCount, 1700);
    EXPECT_NE(FindTaskRecord(Data(), 70001), nullptr);
    EXPECT_EQ(FindTaskRecord(Data(), 70001 & 0xFFFF), nullptr);
    Wire shortRecords;
    shortRecords.Text("TFTM").U32(2).CU(3).LE32(1);
    EXPECT_FALSE(TaskMarshal::ReadStorage(Data(), shortRecords.b.data(), shortRecords.b.size()));
    EXPECT_EQ(Data().recordCount, 0);
}

TEST_F(TaskRuntimeTest, NoticesOfWrongLengthChangeNothing)
{
    Init({{1001}});
    int top = lua_gettop(m_Lua->L);
    std::vector<unsigned char> four = {9, 1, 2, 3};
    Notice(four);
    Wire record;
    record.U8(10).LE32(1001).LE16(2).LE16(1).LE32(Host::Now() + 100);
    Notice(record.b);
    ASSERT_NE(FindTaskRecord(Data(), 1001), nullptr);
    EXPECT_EQ(FindTaskRecord(Data(), 1001)->count, 2);
    Wire shortRecord = record;
    shortRecord.b.pop_back();
    Wire counts;
    counts.U8(17).LE32(0).U8(0).LE16(3).LE32(0);
    Notice(counts.b);
    for (const auto& s : Data().storages)
        EXPECT_EQ(s.dayAccept, 3);
    Wire one;
    one.U8(17).LE32(0).U8(33).LE16(9).LE32(5);
    Notice(one.b);
    EXPECT_EQ(Data().storages[0].dayAccept, 3);
    EXPECT_EQ(Data().dayResetTime, 5u);
    // An award notice whose size does not match, and one with a list of 33 ids.
    Wire award;
    award.U8(12).LE32(1001).LE32(0x10).LE32(8).LE32(33).LE32(0);
    Notice(award.b);
    // A completion whose choice bytes do not match their count changes nothing.
    Wire badCompletion;
    badCompletion.U8(2).LE32(1001).LE32(0).LE32(3).U8(5).U8(0);
    Notice(badCompletion.b);
    EXPECT_EQ(Ids(), "1001");
    // Kind 6 with its length marks the entry and tells Lua.
    Wire error;
    error.U8(6).LE32(1001).LE32(4).LE32(5);
    Notice(error.b);
    EXPECT_TRUE(Data().entries[0].state & TASK_STATE_ERROR);
    EXPECT_EQ(m_Lua->Eval("Events[#Events]"), "error 1001 4 5");
    // Storage update: index above 31 is dropped but still reported.
    Wire storage;
    storage.U8(16).LE32(0).U32(40).U32(Host::Now() + 50).U16(1).U16(2).U16(3).U16(4).U32(5).Octets({}).Octets({});
    Notice(storage.b);
    EXPECT_EQ(m_Lua->Eval("Events[#Events - 2]"), "storage 40");
    EXPECT_EQ(lua_gettop(m_Lua->L), top);
}

TEST_F(TaskRuntimeTest, ScriptFailuresReachTheCallerOrTheLog)
{
    Init({});
    m_Lua->Run("LuaTaskInterface.GetPlayerLevel = function() error('no level') end");
    std::string err = m_Lua->Run("task.TaskInterface_CanDeliverTask(1001)");
    EXPECT_NE(err.find("no level"), std::string::npos) << err;
    // Nothing waits for the next call.
    m_Lua->Run("LuaTaskInterface.GetPlayerLevel = function() return 10 end");
    EXPECT_EQ(m_Lua->Eval("task.TaskInterface_CanDeliverTask(1001)"), "0");

    // The 64-bit player id must be an 8-byte string.
    m_Lua->Run("LuaTaskInterface.GetPlayerId = function() return 5 end");
    Task()->GetPlayerId();
    std::string text;
    ASSERT_TRUE(CVTTaskInterface::TakePendingError(text));
    EXPECT_EQ(text, "invalid int64 str with len: 1");
    m_Lua->Run("LuaTaskInterface.GetPlayerId = function() return nil end");
    Task()->GetPlayerId();
    ASSERT_TRUE(CVTTaskInterface::TakePendingError(text));
    EXPECT_EQ(text, "invalid argument #1 to GetPlayerId (number expected, got nil)");

    // Without the table, the item query says so before failing.
    m_Lua->Run("saved = LuaTaskInterface; LuaTaskInterface = nil");
    Log().clear();
    Task()->GetCanTakeAwayItemCount(5);
    EXPECT_TRUE(LogHas("LuaTaskInterface is nil"));
    EXPECT_TRUE(CVTTaskInterface::TakePendingError(text));
    m_Lua->Run("LuaTaskInterface = saved");

    // A failing prerequisite script answers 0 and leaves the stack as it was.
    int top = lua_gettop(m_Lua->L);
    m_Lua->Run("LuaTaskInterface.CheckScriptContentPrerequisite = function() error('broken') end");
    EXPECT_EQ(Task()->CheckScriptContentPrerequisite(77, 1001), 0);
    EXPECT_EQ(lua_gettop(m_Lua->L), top);
}

TEST_F(TaskRuntimeTest, StorageFunctionsTakeCheckedBase64Records)
{
    Init({});
    EXPECT_EQ(m_Lua->Eval("task.task_InitStorage('@@@@')"), "false");
    EXPECT_EQ(m_Lua->Eval("task.task_InitStorage('QUJD')"), "false");  // valid text, record too short
    EXPECT_EQ(m_Lua->Eval("task.task_InitStorage(12345)"), "false");
    // A settings record of the full size, all zero: "AAAA" decodes to three zero bytes.
    std::string settings((ATaskTemplStore::kStorageSettingsSize + 2) / 3 * 4, 'A');
    EXPECT_EQ(m_Lua->Eval("task.task_InitStorage('" + settings + "')"), "true");
    EXPECT_EQ(m_Lua->Eval("select('#', task.Task_GetStorage(32))"), "0");
    EXPECT_EQ(m_Lua->Eval("task.Task_IsStorageReady(32)"), "false");
    EXPECT_EQ(m_Lua->Eval("task.Task_GetTaskStorageIndex(1001)"), "-1");
    Host::Sent().clear();
    m_Lua->Run("task.Task_RefreshOneStorageForFree('ignored', 7)");
    ASSERT_EQ(Host::Sent().size(), 1u);
    EXPECT_EQ(Host::Sent()[0], (std::vector<unsigned char>{9, 0, 0, 0, 0, 7, 0, 0, 0}));
    Host::Sent().clear();
    m_Lua->Run("task.TaskInterface_NotifyTinyGameFinish(1001, 70000, 2, true)");
    ASSERT_EQ(Host::Sent().size(), 1u);
    EXPECT_EQ(Host::Sent()[0], (std::vector<unsigned char>{18, 0xE9, 0x03, 0, 0, 0x70, 0x11, 2, 0, 1}));
}

TEST_F(TaskRuntimeTest, RefusedServerDataIsNamedAndTheListKeepsWhatItHad)
{
    Init({{1001}});
    ASSERT_EQ(Ids(), "1001");
    std::vector<unsigned char> cut = ActiveBlock({EntrySpec{1002}});
    cut.resize(cut.size() - 20); // inside the entry's extension record

    Wire hugeStorages;
    hugeStorages.Text("TSK\n").U32(6).CU(1);
    PutEntry(hugeStorages, EntrySpec{1002});
    hugeStorages.CU(0).CU(0x0FFFFFFF).CU(0);
    EntrySpec badLink{1002};
    badLink.child = 90;
    Wire finishedV2, recordsCut;
    finishedV2.Text("TFNS").U32(2);
    recordsCut.Text("TFTM").U32(2).CU(3).LE32(1);
    const std::vector<unsigned char> good = ActiveBlock({EntrySpec{1002}});
    struct Case
    {
        const char* name;
        std::vector<unsigned char> active, finished, records;
        const char* line;
    };
    const Case cases[] = {
        {"wrong version", ActiveBlock({EntrySpec{1002}}, 0, 9), {}, {},
         "task data refused: the active list block: version 9 is not one of 2 to 6"},
        {"cut inside an entry", cut, {}, {}, "task data refused: the active list block: it ends early, in entry 1 of 1"},
        {"a huge storage count", hugeStorages.b, {}, {},
         "task data refused: the active list block: it ends early, in storage 1 of 268435455"},
        {"bad links", ActiveBlock({badLink}), {}, {},
         "task data refused: the active list block: its task tree links are out of order or out of range"},
        {"finished list version", good, finishedV2.b, {},
         "task data refused: the finished list block: version 2 is above 1"},
        {"records cut", good, {}, recordsCut.b,
         "task data refused: the task records block: it ends early, in record 1 of 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log().clear();
        const int answer = task_InitFromServer(c.active.data(), int(c.active.size()),
                                               c.finished.empty() ? nullptr : c.finished.data(), int(c.finished.size()),
                                               c.records.empty() ? nullptr : c.records.data(), int(c.records.size()),
                                               Host::Now());
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(LogHas(std::string(c.line) + "; the task list keeps what it had")) << (Log().empty() ? "" : Log().back());
        EXPECT_EQ(Ids(), "1001");
    }
    // A task the pack does not know is named and dropped; the rest of the list is taken.
    Log().clear();
    const std::vector<unsigned char> unknown = ActiveBlock({EntrySpec{4242}, EntrySpec{1002}});
    EXPECT_EQ(task_InitFromServer(unknown.data(), int(unknown.size()), nullptr, 0, nullptr, 0, Host::Now()), 1);
    EXPECT_TRUE(LogHas("task data: task 4242 of the active list is not in the task pack; dropped"));
    EXPECT_EQ(Ids(), "1002");
}

TEST_F(TaskRuntimeTest, ARepeatedDeliveryKeepsOneEntryWhichTheCompletionEnds)
{
    // A task alone and a parent with its three children.
    struct Case
    {
        uint32_t id;
        const char* ids;
        int slots;
    };
    const Case cases[] = {{1002, "1002", 1}, {1004, "1004,1101,1102,1103", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Init({});
        Notice(Delivery(c.id, Host::Now()));
        ASSERT_EQ(Ids(), c.ids);
        Log().clear();
        Notice(Delivery(c.id, Host::Now()));
        EXPECT_TRUE(LogHas("task notice: the delivery of task " + std::to_string(c.id) +
                           ", which is already active, changes nothing"))
            << (Log().empty() ? "" : Log().back());
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(Data().entryCount, c.slots);
        EXPECT_EQ(Data().visibleSlots, c.slots);
        // The server's completion ends the one entry: nothing of the task stays active.
        Notice(Completion(c.id, Host::Now(), TASK_STATE_FINISHED | TASK_STATE_SUCCESS));
        EXPECT_EQ(Ids(), "");
        EXPECT_EQ(m_Lua->Eval("task.TaskInterface_HasTask(" + std::to_string(c.id) + ")"), "false");
        EXPECT_EQ(Data().visibleSlots, 0);
    }
}

TEST_F(TaskRuntimeTest, ACompletionKeepsEveryBitOfTheServersState)
{
    // Bits no state of this client names are the server's to send: the task completes, its
    // successful bit deciding how it is recorded.
    struct Case
    {
        uint32_t state;
        const char* success;
    };
    const Case cases[] = {{0xFFFFFFFFu, "true"}, {0xFFFFFFFFu & ~uint32_t(TASK_STATE_SUCCESS), "false"},
                          {0x80000000u | TASK_STATE_SUCCESS, "true"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        Init({{1001}});
        Log().clear();
        Notice(Completion(1001, Host::Now(), c.state));
        EXPECT_FALSE(LogHas("task notice")) << Log().back();
        EXPECT_EQ(Ids(), "");
        EXPECT_EQ(m_Lua->Eval("select(1, task.TaskInterface_GetTaskFinishState(1001))"), "true");
        EXPECT_EQ(m_Lua->Eval("select(2, task.TaskInterface_GetTaskFinishState(1001))"), c.success);
    }
}

TEST_F(TaskRuntimeTest, ACompletionIsCheckedAgainstTheListAndItsLength)
{
    Init({{1001}});
    struct Case
    {
        const char* name;
        std::vector<unsigned char> notice;
        const char* line;
    };
    std::vector<unsigned char> shortOne = Completion(1001, Host::Now(), 3);
    shortOne.resize(9);
    const Case cases[] = {
        {"short", shortOne, "task notice: the completion of task 1001 has 9 bytes, not 15 and its choices"},
        {"a task not taken", Completion(1002, Host::Now(), 3),
         "task notice: the completion of task 1002, which is not active, changes nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log().clear();
        Notice(c.notice);
        EXPECT_TRUE(LogHas(c.line)) << (Log().empty() ? "" : Log().back());
        EXPECT_EQ(Ids(), "1001");
        EXPECT_EQ(m_Lua->Eval("select(1, task.TaskInterface_GetTaskFinishState(1001))"), "false");
        EXPECT_EQ(m_Lua->Eval("select(1, task.TaskInterface_GetTaskFinishState(1002))"), "false");
    }
    // The server's own completion, finished with success.
    Notice(Completion(1001, Host::Now(), TASK_STATE_FINISHED | TASK_STATE_SUCCESS));
    EXPECT_EQ(Ids(), "");
    EXPECT_EQ(m_Lua->Eval("select(2, task.TaskInterface_GetTaskFinishState(1001))"), "true");
}
