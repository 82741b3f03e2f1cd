// Premise codes of the deliver check, award choice, finish methods, tree maintenance and
// the calendar rules, against an interface whose answers the tests set directly.
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"
#include "tests/QuarnEngine/Quarn/Task/TaskTestUtil.h"

using namespace tasktest;

namespace
{
// Kept apart from the interface so that Reset can put every answer back with one assignment. The
// defaults let a bare template pass the whole deliver chain, so a case has to change only what it
// is about.
struct FakeFields
{
    int level = 10, vip = 0, gold = 100, trade = 100, pack = 0, occupation = 0, occupationLev = 0, nation = 1,
        sceneNation = 1, phase = 2, slots = 10, gender = 0, bias = 0;
    bool fight = false, faction = false, deliverItem = true, spouse = false, chariot = false, escort = false;
    std::map<uint32_t, int> items;
    TaskPosition pos;
    int scene = 0, instance = 0;
    uint32_t now = 1700000000;
    std::vector<int> teamLevels;
    std::vector<int> teamKinds;  // the members' genders (0 when not given)
    std::vector<std::vector<unsigned char>> sent;
    // A pair that is not in the map answers 0, so a test lists just the premises that hold.
    std::map<std::pair<int, uint32_t>, int> premise;  // (code, first argument) -> answer
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> nationStates;  // the (id, a, b) that hold
    uint64_t playerId = 1;
    int factionId = 0;
    // Area hit tests: each area's parameters are read as a box (min x, min z, max x, max z).
    std::vector<int> hitKinds;
};

class FakeTask : public TaskInterface, public FakeFields
{
public:
    // No set-up step runs on the fake, so the flag is raised here by hand.
    FakeTask() { m_bInitialised = true; }
    // Only the FakeFields part is overwritten; the interface's own members, m_bInitialised among
    // them, keep their values. The task data lives outside FakeFields and has to be cleared
    // separately, or entries and records of one case would leak into the next.
    void Reset()
    {
        static_cast<FakeFields&>(*this) = FakeFields{};
        TaskData::Clear(*GetData());
    }

    int GetPlayerLevel() override { return level; }
    int GetPlayerVipLevel() override { return vip; }
    bool GetVIPLevelValue(int, int*) override { return false; }
    int GetGoldNum() override { return gold; }
    int GetCanTakeAwayTradeMoney() override { return trade; }
    // The count() test comes first because operator[] would insert a zero entry for each id that
    // is merely asked about.
    int GetItemCount(uint32_t id) override { return items.count(id) ? items[id] : 0; }
    int GetCanTakeAwayItemCount(uint32_t id) override { return GetItemCount(id); }
    int GetItemPackByItemID(uint32_t) override { return pack; }
    float GetTaskExpFactorByLevel(uint32_t, int) override { return -1.0f; }
    bool IsActivityEnable(uint32_t) override { return true; }
    bool IsActivityOpen(uint32_t) override { return true; }
    int GetHejiuStateTid() override { return 0; }
    bool IsInFightState() override { return fight; }
    int GetFactionId() override { return factionId; }
    bool IsInFaction() override { return faction; }
    int GetFactionLev() override { return 0; }
    int GetFactionRole() override { return 0; }
    int GetFactionType() override { return 0; }
    uint64_t GetPlayerId() override { return playerId; }
    int GetBackpackEmptySlot() override { return slots; }
    int GetPlayerOccupation() override { return occupation; }
    int GetPlayerOccupationLev() override { return occupationLev; }
    bool GetPos(TaskPosition& p, int& s, int& i) override
    {
        p = pos;
        s = scene;
        i = instance;
        return true;
    }
    // A fixed 5 sits just below the 6 that the reputation case asks for, which is what makes that
    // case fail.
    int GetReputation(int) override { return 5; }
    int GetCorpsReputation(int) override { return 0; }
    bool CanDeliverItem(const int*) override { return deliverItem; }
    int GetPlayerNation() override { return nation; }
    int GetCurrentSceneNation() override { return sceneNation; }
    int GetNationWarPhase() override { return phase; }
    bool IsAllianceNation(int) override { return false; }
    int GetBuffStateLevel(int) override { return 0; }
    bool GetBuffStateData(int, float*) override { return false; }
    bool IsInNationEscort() override { return escort; }
    // The bytes are copied, so a test can compare whole packets after the call that built them has
    // returned.
    int NotifyServer(const void* p, uint32_t n) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        sent.emplace_back(b, b + n);
        return 1;
    }
    uint32_t GetCurTime() override { return now; }
    int GetTimeZoneBias() override { return bias; }
    int GetPlayerGender() override { return gender; }
    bool HasSpouse() override { return spouse; }
    bool IsOnChariot() override { return chariot; }
    // Being in a team follows from teamLevels alone: filling that vector creates the team and sets
    // its size, and clearing it means no team.
    bool IsInTeam() override { return !teamLevels.empty(); }
    int GetTeamMemberCount() override { return static_cast<int>(teamLevels.size()); }
    // The second argument is ignored, so an answer set for a code and first argument holds
    // whatever the second one is.
    int GetPremiseQuery(int code, uint32_t a, uint32_t) override
    {
        auto it = premise.find({code, a});
        return it == premise.end() ? 0 : it->second;
    }
    // The kind is recorded but does not change the result. All four edges count as inside, so a
    // box from 0 to 10 contains both x = 0 and x = 10.
    bool AreaHitTest(int kind, const unsigned char* area, float x, float z) override
    {
        hitKinds.push_back(kind);
        return TaskF32(area, 0) <= x && x <= TaskF32(area, 8) && TaskF32(area, 4) <= z && z <= TaskF32(area, 12);
    }
    int QueryNationState(uint32_t id, uint32_t a, uint32_t b) override { return nationStates.count({id, a, b}) ? 1 : 0; }
    // The index is not checked, so it must stay below GetTeamMemberCount. teamKinds may be shorter
    // than teamLevels, which is why only that vector has a fallback.
    void GetTeamMemberInfo(int i, TaskTeamMemberInfo& info) override
    {
        info.level = teamLevels[size_t(i)];
        info.kind = size_t(i) < teamKinds.size() ? teamKinds[size_t(i)] : 0;
    }
};

// A template owned by the store, as if decoded from the pack.
ATaskTempl* AddTemplate(uint32_t id)
{
    ATaskTempl* t = new ATaskTempl();
    // The id is written into the template as well as used as the store's key below; code that
    // holds just the template reads it from this field.
    t->SetU32(TF_ID, id);
    TaskTemplRecord* r = new TaskTemplRecord();
    r->pTempl = t;
    // From here on the store's Release disposes of the template, so tests keep the plain pointer
    // and do not delete it. The pointer is stale after the next Release.
    AddOneTaskTempl(Store(), id, r);
    return t;
}

// Children are appended at the end, so the order of the calls is the order of the siblings; the
// tree test relies on 701 coming before 702. A child is linked to its parent only and gets no
// record in the store.
ATaskTempl* AddChild(ATaskTempl* parent, uint32_t id)
{
    ATaskTempl* c = new ATaskTempl();
    c->SetU32(TF_ID, id);
    c->m_pParent = parent;
    if (!parent->m_pFirstChild)
        parent->m_pFirstChild = c;
    else
    {
        ATaskTempl* last = parent->m_pFirstChild;
        // Walks to the last sibling so that the links can be set in both directions.
        while (last->m_pNextSibling)
            last = last->m_pNextSibling;
        last->m_pNextSibling = c;
        c->m_pPrevSibling = last;
    }
    return c;
}

// Appends records with the id at offset 0 and the count at offset 4, the rest zero. The template's
// own item count is a separate field that the caller must set to match.
void PutItems(std::vector<unsigned char>& list, std::initializer_list<std::pair<uint32_t, uint32_t>> items)
{
    for (auto [tid, count] : items)
    {
        unsigned char item[kAwardItemSize] = {};
        TaskSetU32(item, 0, tid);
        TaskSetU32(item, 4, count);
        list.insert(list.end(), item, item + kAwardItemSize);
    }
}

// The store is shared by the whole process, so it is emptied both before and after each test. The
// time zone is pinned to UTC, which keeps calendar results independent of the machine.
class TaskCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store()->Release();
        setenv("TZ", "UTC", 1);
        // The C library takes over a changed TZ variable reliably only after tzset.
        tzset();
    }
    void TearDown() override { Store()->Release(); }
    // Writes an entry straight into the list without AddTask, so slot and quota counters stay as
    // they were; a test that cares about them sets them itself. There is no check for a full list.
    void Activate(uint32_t id, ATaskTempl* t)
    {
        TaskData& d = *fake.GetData();
        ActiveTaskEntry& e = d.entries[d.entryCount++];
        std::memset(&e, 0, sizeof(e));
        e.id = id;
        e.pTempl = t;
        // Zero is a valid entry index, so after the memset the four links must be set to the "no
        // entry" value, or the task would seem tied to the first entry.
        e.parent = e.prev = e.next = e.child = kTaskNoIndex;
        e.state = TASK_STATE_SUCCESS;
    }
    FakeTask fake;
};

// Takes the full year and a month from 1 to 12, while struct tm counts years from 1900 and months
// from 0: May 2026 becomes 126 and 4. timegm reads the fields as UTC, whatever the local zone is.
uint32_t At(int year, int month, int day, int hour, int minute, int second = 0)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<uint32_t>(timegm(&t));
}
} // namespace

// Each case starts from template 500 in a state that passes everything, then breaks one rule. An
// expected 0 means the task can be delivered; other codes name the rule that stopped it.
TEST_F(TaskCheckTest, DeliverCheckAnswersThePremiseCodes)
{
    struct Case
    {
        const char* name;
        // Runs after the store and the fake have been reset and template 500 has been added, so it
        // can change both and add further templates.
        std::function<void(ATaskTempl*, FakeTask&)> set;
        int code;
        // The id reported along with the code, such as the missing item or the task in the way; it
        // stays 0 when the rule has no id to name.
        uint32_t id;
    };
    const Case cases[] = {
        {"all pass", [](ATaskTempl*, FakeTask&) {}, 0, 0},
        {"already active", [&](ATaskTempl* t, FakeTask&) { Activate(500, t); }, 3, 0},
        {"sub-task", [](ATaskTempl* t, FakeTask&) { t->m_pParent = AddTemplate(501); }, 2, 0},
        {"visible slots", [](ATaskTempl* t, FakeTask& f) { f.GetData()->visibleSlots = 49; t->m_uDepth = 2; }, 4, 0},
        {"quota", [](ATaskTempl* t, FakeTask& f) { t->m_Fixed[TF_QUOTA] = 1; f.GetData()->quotaCount = 30; }, 5, 0},
        {"hidden slots", [](ATaskTempl* t, FakeTask& f) { t->m_Fixed[TF_HIDDEN] = 1; f.GetData()->hiddenSlots = 30; }, 4, 0},
        {"fight", [](ATaskTempl* t, FakeTask& f) { t->m_Fixed[351] = 1; f.fight = true; }, 89, 0},
        {"level low", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_MIN_LEVEL, 11); }, 7, 0},
        {"level high", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_MAX_LEVEL, 9); }, 8, 0},
        {"level exempt", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_MIN_LEVEL, 11); t->m_Fixed[TF_LEVEL_EXEMPT] = 1; }, 0, 0},
        {"vip", [](ATaskTempl* t, FakeTask&) { t->SetU32(781, 1); }, 93, 0},
        {"money", [](ATaskTempl* t, FakeTask&) { t->SetU32(813, 101); }, 17, 0},
        {"empty slots", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_EMPTY_BACKPACK, 11); }, 99, 0},
        {"items, each", [](ATaskTempl* t, FakeTask& f) {
             PutItems(t->m_ReqItems, {{70, 1}, {71, 2}});
             t->SetU32(TF_REQ_ITEM_COUNT, 2);
             // One of item 70 is enough for the first requirement. Nothing is held of item 71,
             // which needs two, so the check stops there and reports 71.
             f.items[70] = 1;
         }, 9, 71},
        {"items, any", [](ATaskTempl* t, FakeTask& f) {
             PutItems(t->m_ReqItems, {{70, 1}, {71, 2}});
             t->SetU32(TF_REQ_ITEM_COUNT, 2);
             // This flag turns "each item" into "any item": the same single item 70 that fails the
             // case above is now sufficient.
             t->m_Fixed[793] = 1;
             f.items[70] = 1;
         }, 0, 0},
        {"reputation", [](ATaskTempl* t, FakeTask&) {
             unsigned char r[24] = {};
             TaskSetU32(r, 0, 44);
             // The player's reputation is 5, below the lower bound of 6 and well under the upper
             // bound of 9, so the check answers 10 with the id from offset 0.
             TaskSetU32(r, 8, 6);
             TaskSetU32(r, 12, 9);
             t->m_Ranges[0].assign(r, r + 24);
             t->SetU32(TF_REPU_COUNT, 1);
         }, 10, 44},
        {"gender", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_GENDER, 1); }, 12, 0},
        {"occupation", [](ATaskTempl* t, FakeTask&) { t->SetU32(1351, 1); t->SetU32(1355, 3); }, 13, 0},
        {"prerequisite", [](ATaskTempl* t, FakeTask&) { t->SetU32(842, 1); t->SetU32(846, 600); }, 15, 600},
        {"prerequisite any of none", [](ATaskTempl* t, FakeTask&) { t->m_Fixed[974] = 1; }, 15, 0},
        {"time span closed", [](ATaskTempl* t, FakeTask& f) {
             unsigned char s[24] = {}, e[24] = {};
             // Offset 12 is the hour field of a time record. The span runs from 10:00 to 12:00 and
             // the clock below says 13:00, so it is closed.
             TaskSetU32(s, 12, 10);
             TaskSetU32(e, 12, 12);
             t->m_TimeStart.assign(s, s + 24);
             t->m_TimeEnd.assign(e, e + 24);
             t->SetU32(TF_TIME_SPAN_COUNT, 1);
             // With kind 3 the date fields play no part, so they can stay zero.
             t->m_Fixed[TF_TIME_SPAN_KIND] = 3;
             f.now = At(2026, 5, 1, 13, 0);
         }, 21, 0},
        {"accept interval", [](ATaskTempl* t, FakeTask& f) {
             t->SetU32(TF_ACCEPT_PERIOD, 4);
             t->SetU32(TF_ACCEPT_INTERVAL, 60);
             // The last accept was 10 seconds ago, which is still inside the interval of 60, so a
             // new accept is refused.
             FindOrAddTaskRecord(*f.GetData(), 500, 0)->lastAccept = f.now - 10;
         }, 80, 0},
        {"repeat after success", [](ATaskTempl*, FakeTask& f) {
             // RecordFinished is given only an id, so the task needs its place in the store's bit
             // order before a finish can be recorded.
             Store()->m_BitOrder.FindOrAdd(500, 12);
             RecordFinished(f.GetData()->finished, 500, true);
         }, 6, 0},
        {"repeat allowed", [](ATaskTempl* t, FakeTask& f) {
             Store()->m_BitOrder.FindOrAdd(500, 12);
             RecordFinished(f.GetData()->finished, 500, true);
             // The recorded success is the same as in the case above; this flag alone lets the
             // task be taken again.
             t->m_Fixed[137] = 1;
         }, 0, 0},
        {"excluded task active", [&](ATaskTempl* t, FakeTask&) {
             // Listing 502 has no effect until that task is active. The answer then names 502, not
             // the task being delivered.
             t->m_Exclusions = {502};
             Activate(502, AddTemplate(502));
         }, 23, 502},
        {"premise task missing", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_PREMISE_TASK, 999); }, 78, 999},
        {"premise task fails its chain", [](ATaskTempl* t, FakeTask&) {
             // The premise task goes through its own chain: level 10 against a minimum of 50 gives
             // code 7, and the reported id is 503 so that the caller can tell whose level rule
             // failed.
             t->SetU32(TF_PREMISE_TASK, 503);
             AddTemplate(503)->SetU32(TF_MIN_LEVEL, 50);
         }, 7, 503},
        {"scene nation", [](ATaskTempl* t, FakeTask&) { t->SetU32(TF_COUNTRY, 2); }, 86, 0},
        {"war phase", [](ATaskTempl*, FakeTask& f) { f.phase = 0; }, 91, 0},
        {"deliver count", [](ATaskTempl* t, FakeTask& f) {
             t->SetU32(TF_DELIVER_LIMIT, 1);
             // The record's period still has 100 seconds to run, so its count of 1 uses up the
             // limit of 1.
             TaskCountRecord* r = FindOrAddTaskRecord(*f.GetData(), 500, f.now + 100);
             r->count = 1;
         }, 41, 0},
        {"deliver count after the period", [](ATaskTempl* t, FakeTask& f) {
             t->SetU32(TF_DELIVER_LIMIT, 1);
             // The period ends exactly at the current time and that already counts as over, so the
             // old count no longer blocks the task.
             TaskCountRecord* r = FindOrAddTaskRecord(*f.GetData(), 500, f.now);
             r->count = 1;
         }, 0, 0},
        {"chariot", [](ATaskTempl* t, FakeTask& f) { t->m_Fixed[TF_FORBID_ON_CHARIOT] = 1; f.chariot = true; }, 97, 0},
        {"spouse", [](ATaskTempl* t, FakeTask&) { t->m_Fixed[TF_PREMISE_SPOUSE] = 1; }, 100, 0},
        // A couple's task: two unmarried members of different genders in a team of their own.
        {"couple", [](ATaskTempl* t, FakeTask& f) {
             t->m_Fixed[TF_TEAM_TASK] = 1;
             f.teamLevels = {10, 10};
             f.teamKinds = {0, 1};
         }, 0, 0},
        {"couple already married", [](ATaskTempl* t, FakeTask& f) {
             t->m_Fixed[TF_TEAM_TASK] = 1;
             // The team itself is a valid couple; the existing spouse is the only thing that turns
             // the result into 20.
             f.spouse = true;
             f.teamLevels = {10, 10};
             f.teamKinds = {0, 1};
         }, 20, 0},
        {"couple of one gender", [](ATaskTempl* t, FakeTask& f) {
             t->m_Fixed[TF_TEAM_TASK] = 1;
             f.teamLevels = {10, 10};
             f.teamKinds = {1, 1};
         }, 20, 0},
        {"couple in a team of three", [](ATaskTempl* t, FakeTask& f) {
             t->m_Fixed[TF_TEAM_TASK] = 1;
             f.teamLevels = {10, 10, 10};
             f.teamKinds = {0, 1, 0};
         }, 20, 0},
        {"couple without a team", [](ATaskTempl* t, FakeTask&) { t->m_Fixed[TF_TEAM_TASK] = 1; }, 20, 0},
        // The word at 2324 needs the code-35 query as well as its code-39 value.
        {"code-39 value without the code-35 query", [](ATaskTempl* t, FakeTask& f) {
             t->SetU32(2324, 3);
             // The answer 5 lies within the bounds 1 and 9 set below, so the missing code-35
             // answer is the only reason for the failure.
             f.premise[{39, 2}] = 5;
             t->SetU32(2328, 1);
             t->SetU32(2332, 9);
         }, 39, 0},
        {"code-39 value with the code-35 query", [](ATaskTempl* t, FakeTask& f) {
             t->SetU32(2324, 3);
             // This one answer is the whole difference from the case before, where the same value
             // in the same bounds was refused.
             f.premise[{35, 0}] = 1;
             f.premise[{39, 2}] = 5;
             t->SetU32(2328, 1);
             t->SetU32(2332, 9);
         }, 0, 0},
        {"deliver space", [](ATaskTempl* t, FakeTask& f) {
             PutItems(t->m_GivenItems, {{80, 1}});
             t->SetU32(TF_GIVEN_ITEM_COUNT, 1);
             // The given item has nowhere to go, so the task is refused before it starts, although
             // nothing else stands against it.
             f.deliverItem = false;
         }, 27, 0},
        {"storage full ends the chain early", [&](ATaskTempl* t, FakeTask& f) {
             unsigned char list[ATaskTemplStore::kStorageListSize] = {};
             TaskSetU32(list, 68, 1);
             // Both tasks belong to the same storage, so the active 504 uses up the place that 500
             // would need.
             TaskSetU32(list, 80, 500);
             TaskSetU32(list, 84, 504);
             Store()->SetStorageTasks(list, sizeof(list));
             // One active task is all this storage takes, and 504 is activated next.
             Store()->m_Storages[0].words[4] = 1;
             Activate(504, AddTemplate(504));
             // A minimum level of 50 would give code 7 if the chain reached it. The expected 0
             // shows that the chain ended at the storage step.
             t->SetU32(TF_MIN_LEVEL, 50);
             (void)f;
         }, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case's templates must go first, since 500 is added afresh for each case.
        Store()->Release();
        // The storage case writes these settings, so they are put back by hand and do not rely on
        // Release.
        for (auto& s : Store()->m_Storages)
            s = TaskStorageSettings{};
        fake.Reset();
        ATaskTempl* t = AddTemplate(500);
        c.set(t, fake);
        uint32_t id = 0;
        // The full mask runs every step, and no second error is asked for, so the chain can stop
        // at the first failure.
        EXPECT_EQ(CanDeliverTask(t, &fake, fake.GetData(), fake.now, TaskCheckMask::Full(), &id, nullptr), c.code);
        EXPECT_EQ(id, c.id);
        // The sub-task case hangs 500 under 501 although the store holds a record for each of
        // them. The link is undone before the next Release takes the templates down.
        t->m_pParent = nullptr;
    }
    // The storages are global, and settings left here would change results in later tests.
    for (auto& s : Store()->m_Storages)
        s = TaskStorageSettings{};
}

TEST_F(TaskCheckTest, SecondErrorAndMissingInterface)
{
    ATaskTempl* t = AddTemplate(500);
    // Two rules are broken at once. The active-task step comes before the level step, so 3 is the
    // main answer and 7 goes into the second error.
    t->SetU32(TF_MIN_LEVEL, 11);
    Activate(500, t);
    TaskSecondError second;
    uint32_t id = 0;
    EXPECT_EQ(CanDeliverTask(t, &fake, fake.GetData(), fake.now, TaskCheckMask::Full(), &id, &second), 3);
    EXPECT_EQ(second.code, 7);
    // Without an interface no question can be answered, so the result is -1 and not one of the
    // premise codes.
    EXPECT_EQ(CanDeliverTask(t, nullptr, fake.GetData(), fake.now, TaskCheckMask::Full(), &id, nullptr), -1);
    // The required and the forbidden id lists are two steps, so each can be the one reported.
    fake.GetData()->entryCount = 0;
    t->SetU32(TF_MIN_LEVEL, 0);
    t->m_U16Lists[1] = {5};
    t->m_U16Lists[2] = {6};
    // Id 6 is held and 5 is not, so the required list and the forbidden list both fail. They share
    // code 42, which therefore appears as the first and as the second error.
    fake.premise[{42, 6}] = 1;
    second = TaskSecondError{};
    EXPECT_EQ(CanDeliverTask(t, &fake, fake.GetData(), fake.now, TaskCheckMask::Full(), &id, &second), 42);
    EXPECT_EQ(second.code, 42);
    fake.premise[{42, 5}] = 1;
    // Starts from a fresh object, because the 42 from the previous call would otherwise hide that
    // nothing was written this time.
    second = TaskSecondError{};
    EXPECT_EQ(CanDeliverTask(t, &fake, fake.GetData(), fake.now, TaskCheckMask::Full(), &id, &second), 42);
    // With 5 held as well, only the forbidden list fails, and no second error is left to report.
    EXPECT_EQ(second.code, 0);
    fake.premise.clear();
    t->m_U16Lists[1].clear();
    t->m_U16Lists[2].clear();
    Activate(500, t);
    // The quick mask leaves the fight state alone.
    fake.GetData()->entryCount = 0;
    t->SetU32(TF_MIN_LEVEL, 0);
    t->m_Fixed[351] = 1;
    fake.fight = true;
    // Both output pointers may be null when the caller wants nothing but the code.
    EXPECT_EQ(CanDeliverTask(t, &fake, fake.GetData(), fake.now, TaskCheckMask::Quick(), nullptr, nullptr), 0);
}

TEST_F(TaskCheckTest, AwardSpaceCountsTheTaskAnAwardDelivers)
{
    ATaskTempl* t = AddTemplate(500);
    ATaskTempl* next = AddTemplate(510);
    // The depth is the number of visible slots the delivered task needs for its chain of
    // sub-tasks.
    next->m_uDepth = 3;
    TaskSetU32(t->m_Award_S->m_Fixed, AW_NEW_TASK, 510);
    Activate(500, t);
    ActiveTaskEntry* e = fake.GetData()->FindEntry(500);
    fake.GetData()->visibleSlots = 46;
    // 46 used slots plus a depth of 3 makes 49, which fits.
    EXPECT_EQ(CheckAwardSpace(t, &fake, fake.GetData(), e, fake.now, -1), 0);
    fake.GetData()->visibleSlots = 48;
    // 48 plus 3 makes 51, which is over the limit, so the award is held back with the deliver
    // chain's own code 4.
    EXPECT_EQ(CheckAwardSpace(t, &fake, fake.GetData(), e, fake.now, -1), 4);
    // The delivered task's own chain runs first: without bag space it fails there.
    fake.GetData()->visibleSlots = 0;
    fake.deliverItem = false;
    EXPECT_EQ(CheckAwardSpace(t, &fake, fake.GetData(), e, fake.now, -1), 27);
    TaskSetU32(t->m_Award_S->m_Fixed, AW_NEW_TASK, 0);
    // With no follow-up task the deliver chain does not run, and the same lack of bag space is
    // reported by the award's own check as 50.
    EXPECT_EQ(CheckAwardSpace(t, &fake, fake.GetData(), e, fake.now, -1), 50);
    // Without an active entry there is nothing to award, and the call answers 9999.
    EXPECT_EQ(CheckAwardSpace(t, &fake, fake.GetData(), nullptr, fake.now, -1), 9999);
}

// The fake player belongs to nation 1. Rule 0 accepts nation 5 but not nation 0, -1 accepts the
// player's own nation, and a positive rule accepts the nation of that number.
TEST_F(TaskCheckTest, NationRulesAndTeamLevel)
{
    EXPECT_FALSE(MatchesNationRule(&fake, 0, -1));
    EXPECT_TRUE(MatchesNationRule(&fake, 5, 0));
    EXPECT_FALSE(MatchesNationRule(&fake, 5, -4));
    EXPECT_TRUE(MatchesNationRule(&fake, 1, -1));
    EXPECT_TRUE(MatchesNationRule(&fake, 2, -3));
    EXPECT_TRUE(MatchesNationRule(&fake, 3, 3));
    EXPECT_FALSE(MatchesNationRule(&fake, 3, -7));
    ATaskTempl* t = AddTemplate(500);
    t->m_Fixed[TF_HAS_KILL_COND] = 1;
    t->m_Fixed[2278] = 1;
    fake.teamLevels = {10, 11, 11};
    // The levels add up to 32, and 32 / 3 is about 10.67, so the result 11 shows that the average
    // is not cut down to 10.
    EXPECT_EQ(GetTeamAverageLevel(&fake, t), 11);
    fake.teamLevels.clear();
    // No team gives -1, which also avoids a division by zero members.
    EXPECT_EQ(GetTeamAverageLevel(&fake, t), -1);
}

// Two questions are asked in turn: the id alone, where a "no" gives 53, and then the id together
// with a pair of values, where a "no" gives 54. The task's type and a flag byte for the mode
// decide whether they are asked at all.
TEST_F(TaskCheckTest, NationStateAsksAboutTheTasksId)
{
    using State = std::tuple<uint32_t, uint32_t, uint32_t>;
    struct Case
    {
        const char* name;
        uint32_t type;
        // Offset of the flag byte that the case switches on. Mode 0 looks at 756 and mode 2 at
        // 758, so setting 757 for mode 0 skips the check and gives 0.
        size_t modeByte;
        int mode;
        std::set<State> states;
        int code;
    };
    const Case cases[] = {
        {"both questions hold", 6, 756, 0, {{7, 0, 0}, {7, 3, 4}}, 0},
        {"the id alone fails", 6, 756, 0, {{7, 3, 4}}, 53},
        {"the id against the pair fails", 6, 756, 0, {{7, 0, 0}}, 54},
        {"the pair without the id", 6, 756, 0, {{7, 0, 0}, {3, 4, 0}}, 54},
        {"mode 2 reads its own byte", 6, 758, 2, {}, 53},
        {"another mode's byte", 6, 757, 0, {}, 0},
        {"not a nation task", 5, 756, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Store()->Release();
        fake.Reset();
        ATaskTempl* t = AddTemplate(500);
        t->SetU32(TF_TYPE, c.type);
        t->m_Fixed[c.modeByte] = 1;
        // Here the id is 7 and the pair is 3 and 4, so the questions are (7, 0, 0) and (7, 3, 4).
        // A state stored as (3, 4, 0) answers neither of them.
        t->SetU32(767, 7);
        t->SetU32(759, 3);
        t->SetU32(763, 4);
        fake.nationStates = c.states;
        EXPECT_EQ(CheckNationState(t, &fake, c.mode), c.code);
    }
}

// The expected key is hashed here independently and compared through the result, so a change to
// the order or content of any key word makes cases fail.
TEST_F(TaskCheckTest, NationChoiceKeyFollowsTheSetting)
{
    struct Case
    {
        const char* name;
        bool byNation, byPlayer, byFaction;
        uint32_t task, mode;
        // Word order: nation, low and high half of the player id, faction, task, then year, month
        // and day. Parts that are not chosen stay 0, while the task word falls back to the task's
        // own id.
        uint32_t key[8];
    };
    // Player nation 3, player id 0x5'00000009, faction 11, task 500, 1 May 2026.
    const Case cases[] = {
        {"nothing chosen", false, false, false, 0, 0, {0, 0, 0, 0, 500, 0, 0, 0}},
        {"nation", true, false, false, 0, 0, {3, 0, 0, 0, 500, 0, 0, 0}},
        {"player id", false, true, false, 0, 0, {0, 9, 5, 0, 500, 0, 0, 0}},
        {"faction", false, false, true, 0, 0, {0, 0, 0, 11, 500, 0, 0, 0}},
        {"the setting's task", false, false, false, 777, 0, {0, 0, 0, 0, 777, 0, 0, 0}},
        {"today with mode 1", false, false, false, 0, 1, {0, 0, 0, 0, 500, 2026, 5, 1}},
        {"no date with mode 2", false, false, false, 0, 2, {0, 0, 0, 0, 500, 0, 0, 0}},
        {"everything", true, true, true, 777, 1, {3, 9, 5, 11, 777, 2026, 5, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Store()->Release();
        fake.Reset();
        fake.nation = 3;
        // The two halves differ, 9 in the low word and 5 in the high one, so swapping them would
        // change the hash.
        fake.playerId = 0x500000009ull;
        fake.factionId = 11;
        fake.now = At(2026, 5, 1, 13, 0);
        ATaskTempl* t = AddTemplate(500);
        t->m_Fixed[TF_NATION_CHOICE] = 1;
        t->m_Fixed[TF_NATION_CHOICE_BY_NATION] = c.byNation;
        t->m_Fixed[TF_NATION_CHOICE_BY_PLAYER] = c.byPlayer;
        t->m_Fixed[TF_NATION_CHOICE_BY_FACTION] = c.byFaction;
        t->SetU32(TF_NATION_CHOICE_TASK, c.task);
        // Mode 1 adds the date, so the chosen nation can change from day to day; modes 0 and 2
        // leave the three date words at 0.
        t->SetU32(TF_NATION_CHOICE_MODE, c.mode);
        // Any of the six nations may be chosen; the hash of the key picks one.
        t->SetU32(TF_NATION_CHOICE_RULE, 0);
        // The remainder is 0 to 5, and adding 1 gives a nation from 1 to 6.
        uint32_t chosen = 1 + TaskHashWord(c.key, 8, 0) % 6;
        t->SetU32(TF_NATION_CHOICE_MATCH, chosen);
        EXPECT_EQ(CheckNationChoice(t, &fake, fake.now), 0);
        // Moves on to another nation while staying within 1 to 6: 3 becomes 4 and 6 becomes 1. It
        // differs from the chosen one in each case, so 87 is expected.
        t->SetU32(TF_NATION_CHOICE_MATCH, chosen % 6 + 1);
        EXPECT_EQ(CheckNationChoice(t, &fake, fake.now), 87);
    }
}

TEST_F(TaskCheckTest, FinishMethods)
{
    ATaskTempl* t = AddTemplate(500);
    Activate(500, t);
    ActiveTaskEntry* e = fake.GetData()->FindEntry(500);
    // 50 of the 60 seconds to wait have passed, so the first call is too early. Ten seconds later
    // exactly 60 have passed, and that is enough.
    e->deliverTime = fake.now - 50;
    t->SetU32(TF_METHOD, 5);
    t->SetU32(TF_WAIT_SECONDS, 60);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), -1);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now + 10), 0);

    t->SetU32(TF_METHOD, 21);
    float x = 100.0f, z = 50.0f;
    // The template's fixed part is raw bytes, so the float is copied in bit by bit; a cast pointer
    // could be misaligned.
    std::memcpy(t->m_Fixed + TF_ESCORT_X, &x, 4);
    std::memcpy(t->m_Fixed + TF_ESCORT_Z, &z, 4);
    t->SetU32(TF_ESCORT_SCENE, 4);
    fake.escort = true;
    fake.scene = 4;
    // 12 units from the goal at x = 100 in the right scene still counts as arrived.
    fake.pos = {112.0f, 0.0f, 50.0f};
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 0);
    // Half a unit further is too far, and the answer is 9999, not the -1 that the other methods
    // give while unfinished.
    fake.pos.x = 112.5f;
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 9999);

    t->SetU32(TF_METHOD, 1);
    unsigned char target[59] = {};
    target[0] = 1;
    // The needed count sits at offset 1 of the 59-byte target, right after a single byte, which is
    // why it is written with TaskSetU32.
    TaskSetU32(target, 1, 3);
    t->m_Targets.assign(target, target + 59);
    t->SetU32(TF_TARGET_COUNT, 1);
    // The entry's first 16-bit counter belongs to the first target: 2 of 3 is unfinished, 3 of 3
    // is done.
    e->SetP16(0, 2);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), -1);
    e->SetP16(0, 3);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 0);
    // Events: with mode 1 every counted event must be reached, so none counted means done;
    // otherwise one reached event is needed.
    t->SetU32(TF_METHOD, 14);
    t->m_bHasMethod14 = true;
    std::memset(t->m_Method14, 0, sizeof(t->m_Method14));
    // The word at 1096 holds the mode.
    TaskSetU32(t->m_Method14, 1096, 1);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 0);
    TaskSetU32(t->m_Method14, 1096, 0);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), -1);
    t->m_Method14[274] = 1;
    t->m_Method14[275] = 1;
    // The event needs a count of 2. The entry keeps that count in progress[1], so 1 is not enough
    // there and 2 is.
    TaskSetU32(t->m_Method14, 274 + 14, 2);
    e->progress[1] = 1;
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), -1);
    e->progress[1] = 2;
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 0);
    TaskSetU32(t->m_Method14, 1096, 1);
    // The only counted event is reached, so the stricter mode is satisfied as well.
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), 0);

    // For an entry already marked finished the minimum finish level still applies: level 5 against
    // 6 gives -1, although the event itself is reached.
    e->state |= TASK_STATE_FINISHED;
    fake.level = 5;
    t->SetU32(TF_FINISH_MIN_LEVEL, 6);
    EXPECT_EQ(TaskFinishTest(t, &fake, e, fake.now), -1);
}

// CheckShapeTargets works on the entry's progress bytes: byte 10 holds the index of the current
// area, and from byte 12 on there is an x and z pair of floats for each target. When the condition
// is met it sends one packet to the server.
TEST_F(TaskCheckTest, ShapeTasksAskTheHostWhetherTheirTargetsAreInTheAreas)
{
    ATaskTempl* t = AddTemplate(500);
    t->SetU32(TF_METHOD, 13);
    Activate(500, t);
    ActiveTaskEntry* e = fake.GetData()->FindEntry(500);
    // Two areas side by side: x 0..10 (kind 2) and x 20..30 (kind 0), both z 0..10.
    auto setAreas = [&](uint32_t n) {
        // Both records are always written and only the listed count varies. That is how a target
        // can stand in the second area and still be outside when one area is listed.
        t->m_Rec56.assign(56 * 2, 0);
        const float boxes[2][4] = {{0, 0, 10, 10}, {20, 0, 30, 10}};
        for (int a = 0; a < 2; a++)
        {
            TaskSetU32(t->m_Rec56.data() + 56 * a, 0, a == 0 ? 2 : 0);
            // The box follows the four-byte kind, so the pointer the fake's hit test gets has min
            // x at its own offset 0.
            std::memcpy(t->m_Rec56.data() + 56 * a + 4, boxes[a], sizeof(boxes[a]));
        }
        t->SetU32(TF_REC56_COUNT, n);
    };
    struct Case
    {
        uint8_t mode;
        uint32_t targets, areas;
        float x0, x1;  // the targets' x (z is 5)
        // Only mode 1 moves this index. It goes up when all targets are in the current area, and
        // the packet is sent when it reaches the number of areas.
        uint8_t index, indexAfter;
        bool sent;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, true},     // no targets: nothing is outside
        {0, 2, 2, 5, 6, 0, 0, true},     // both in the first area
        {2, 2, 2, 5, 25, 0, 0, true},    // each in an area of its own
        {0, 2, 2, 5, 15, 0, 0, false},   // one between the areas
        {0, 1, 1, 25, 0, 0, 0, false},   // the second area is not listed
        {1, 2, 2, 5, 6, 0, 1, false},    // the first area reached: on to the second
        {1, 2, 2, 25, 26, 1, 2, true},   // the last area reached completes it
        {1, 2, 2, 5, 6, 1, 1, false},    // the current area is the second
        {1, 2, 2, 5, 6, 2, 2, false},    // an index past the areas does nothing
        {3, 0, 0, 0, 0, 0, 0, false},    // other modes never complete
    };
    for (const Case& c : cases)
    {
        // The cases have no names, so the position in the table identifies a failing one.
        SCOPED_TRACE(std::to_string(&c - cases));
        t->m_Fixed[TF_SHAPE_SEQUENCE_MODE] = c.mode;
        t->m_Targets.assign(59 * c.targets, 0);
        t->SetU32(TF_TARGET_COUNT, c.targets);
        setAreas(c.areas);
        // Progress must be cleared first, since the index and positions of the previous case would
        // otherwise remain.
        std::memset(e->progress, 0, sizeof(e->progress));
        e->progress[10] = c.index;
        const float pos[4] = {c.x0, 5, c.x1, 5};
        std::memcpy(e->progress + 12, pos, sizeof(pos));
        fake.sent.clear();
        fake.hitKinds.clear();
        CheckShapeTargets(&fake, t, e);
        EXPECT_EQ(e->progress[10], c.indexAfter);
        // ASSERT is needed here because the comparison below reads sent[0], which does not exist
        // if nothing was sent.
        ASSERT_EQ(fake.sent.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            // The packet is the byte 16 followed by the task id in little-endian order: 500 is
            // 0x01F4, so F4 comes first.
            EXPECT_EQ(fake.sent[0], (std::vector<unsigned char>{16, 0xF4, 0x01, 0, 0}));
        }
    }
    // The host is handed each area's own shape kind.
    t->m_Fixed[TF_SHAPE_SEQUENCE_MODE] = 0;
    t->m_Targets.assign(59, 0);
    t->SetU32(TF_TARGET_COUNT, 1);
    setAreas(2);
    // x = 50 lies outside both boxes, so the search cannot stop at the first area and has to ask
    // about both, in their order.
    const float far[2] = {50, 5};
    std::memcpy(e->progress + 12, far, sizeof(far));
    fake.hitKinds.clear();
    CheckShapeTargets(&fake, t, e);
    EXPECT_EQ(fake.hitKinds, (std::vector<int>{2, 0}));
}

// Methods 10, 11 and 19 ask the same questions as premises 33, 42 and 84.
TEST_F(TaskCheckTest, FinishMethodsShareThePremiseQuestions)
{
    struct Case
    {
        const char* name;
        uint32_t method;
        // Just this one question is answered with yes; the rest give 0, so a method that asks a
        // different code stays unfinished.
        int code;  // the premise question that answers yes
        int finished;
    };
    const Case cases[] = {
        {"method 10 asks code 33", 10, 33, 0},
        {"method 10 not code 42", 10, 42, -1},
        {"method 11 asks code 42", 11, 42, 0},
        {"method 19 asks code 84", 19, 84, 0},
        {"method 19 not code 73", 19, 73, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Store()->Release();
        fake.Reset();
        ATaskTempl* t = AddTemplate(500);
        Activate(500, t);
        t->SetU32(TF_METHOD, c.method);
        // The fields for all three methods are filled in every case with the same id 6, so the
        // method number and the question code alone decide the result.
        t->SetU32(2540, 1);
        t->SetU32(2544, 6);
        t->SetU32(2554, 1);
        t->SetU32(2558, 6);
        t->SetU32(2681, 6);
        t->SetU32(2685, 2);
        fake.premise[{c.code, 6}] = 1;
        EXPECT_EQ(TaskFinishTest(t, &fake, fake.GetData()->FindEntry(500), fake.now), c.finished);
    }
}

// CalcAwardData reports its choice as a key made of the award kind and the index of the chosen
// alternative, which lets the checks tell alternatives apart even when their contents are alike.
TEST_F(TaskCheckTest, AwardChoiceByKind)
{
    ATaskTempl* t = AddTemplate(500);
    Activate(500, t);
    ActiveTaskEntry* e = fake.GetData()->FindEntry(500);
    AWARD_DATA out;
    std::string key;
    // Gives alternative i an experience of 100 × (i + 1), so the output itself also shows the
    // choice: 100 for the first, 200 for the second.
    auto give = [&](AWARD_SCALE* s, uint32_t count) {
        s->m_ulCount = count;
        s->m_Awards.resize(count);
        for (uint32_t i = 0; i < count; i++)
            TaskSetU32(s->m_Awards[i].m_Fixed, AW_EXP, 100 * (i + 1));
    };

    // Ratio: finished at exactly threshold × limit takes that alternative.
    t->SetU32(TF_SUCCESS_AWARD_KIND, 2);
    t->SetU32(TF_TIME_LIMIT, 100);
    auto* ratio = static_cast<AWARD_RATIO_SCALE*>(t->m_Scales[0]);
    give(ratio, 2);
    float thresholds[2] = {0.5f, 1.0f};
    std::memcpy(ratio->m_Params, thresholds, 8);
    // Started at 1000 and finished at 1050, the task took 50 seconds, exactly 0.5 × 100, so the
    // first alternative still applies.
    CalcAwardData(t, &fake, &out, e, 1000, 1050, false, &key);
    EXPECT_EQ(key, "ratio_s_0");

    // Items: the key keeps the ratio form with its index.
    t->SetU32(TF_SUCCESS_AWARD_KIND, 3);
    auto* items = static_cast<AWARD_ITEMS_SCALE*>(t->m_Scales[2]);
    give(items, 2);
    TaskSetU32(items->m_Params, 0, 77);
    // The amounts needed are 5 and then 2. The 3 items held miss the first and satisfy the second,
    // so index 1 with 200 experience is chosen.
    TaskSetU32(items->m_Params, 4, 5);
    TaskSetU32(items->m_Params, 8, 2);
    fake.items[77] = 3;
    CalcAwardData(t, &fake, &out, e, 0, 0, false, &key);
    EXPECT_EQ(key, "ratio_s_1");
    EXPECT_EQ(out.U32(AW_EXP), 200u);

    // Level: overlapping ranges, the later alternative wins.
    t->SetU32(TF_SUCCESS_AWARD_KIND, 7);
    auto* level = static_cast<AWARD_LEVEL_SCALE*>(t->m_Scales[10]);
    give(level, 2);
    // The ranges are 1 to 20 and 5 to 15, and the player's level of 10 is in both.
    int32_t ranges[4] = {1, 20, 5, 15};
    std::memcpy(level->m_Params, ranges, sizeof(ranges));
    CalcAwardData(t, &fake, &out, e, 0, 0, false, &key);
    EXPECT_EQ(key, "level_s_1");

    // Task score: a score equal to a range's maximum falls outside it.
    t->SetU32(TF_SUCCESS_AWARD_KIND, 9);
    t->SetU32(TF_METHOD, 21);
    auto* score = static_cast<AWARD_TASK_SCORE_SCALE*>(t->m_Scales[14]);
    give(score, 2);
    TaskSetU32(score->m_Params, 0, 2);
    // The bands are 0 to 10 and 10 to 20. A score of 10 is outside the first and inside the
    // second, so adjoining bands do not overlap.
    float bands[4] = {0.0f, 10.0f, 10.0f, 20.0f};
    std::memcpy(score->m_Params + 8, bands, sizeof(bands));
    float x = 10.0f;
    // With method 21 the score is the float kept in the first four progress bytes.
    std::memcpy(e->progress, &x, 4);
    CalcAwardData(t, &fake, &out, e, 0, 0, false, &key);
    EXPECT_EQ(key, "taskscore_s_1");

    // Count: a period count of 65535 stays there with the count flag.
    t->SetU32(TF_SUCCESS_AWARD_KIND, 4);
    auto* count = static_cast<AWARD_COUNT_SCALE*>(t->m_Scales[4]);
    give(count, 2);
    TaskSetU32(count->m_Params, 0, 0);
    TaskSetU32(count->m_Params, 4, 65535);
    // 65534 is one below the second threshold. Without the flag the first alternative is chosen;
    // with the flag the current completion is counted too, 65535 is reached and the second one is
    // chosen.
    FindOrAddTaskRecord(*fake.GetData(), 500, 0)->count = 65534;
    key.clear();
    CalcAwardData(t, &fake, &out, e, 0, 0, false, &key);
    EXPECT_EQ(key, "count_s_0");
    CalcAwardData(t, &fake, &out, e, 0, 0, true, &key);
    EXPECT_EQ(key, "count_s_1");
    // One more would wrap a 16-bit count to 0 and fall back to the first alternative, so the count
    // has to stop at its maximum.
    FindTaskRecord(*fake.GetData(), 500)->count = 65535;
    CalcAwardData(t, &fake, &out, e, 0, 0, true, &key);
    EXPECT_EQ(key, "count_s_1");

    // The server's award block: a list longer than 32 is refused.
    unsigned char block[4 + 33 * 8] = {};
    TaskSetU32(block, 0, 33);
    TaskServerAward award;
    // The buffer really holds 33 entries of 8 bytes, so the refusal comes from the limit on the
    // list and not from a short block.
    EXPECT_FALSE(get_award(block, sizeof(block), 0x10, &award));
    TaskSetU32(block, 0, 2);
    // 4 bytes of count plus two entries of 8 bytes make up exactly the length passed in.
    EXPECT_TRUE(get_award(block, 4 + 16, 0x10, &award));
    EXPECT_EQ(award.lists[0].n, 2u);
}

// Follows one parent with two children through its life: adding, moving on from child to child,
// and the removal of the whole tree when the last child is done.
TEST_F(TaskCheckTest, TreeMaintenance)
{
    TaskData& d = *fake.GetData();
    ATaskTempl* parent = AddTemplate(700);
    parent->m_Fixed[TF_ONE_CHILD] = 1;
    ATaskTempl* a = AddChild(parent, 701);
    ATaskTempl* b = AddChild(parent, 702);
    (void)b;
    parent->m_uDepth = 2;
    // The next serial would wrap to 0. The parent is expected to get 1, so 0 is skipped and no
    // entry carries it.
    d.entrySerial = 0xFFFFFFFFu;
    int last = AddTask(parent, &fake, &d, -1, 0, nullptr, fake.now, nullptr, nullptr, kTaskNoIndex, 0, nullptr);
    // The return value is the index of the last entry added. The parent is at 0 and, because of
    // the one-child flag, only the first child follows at 1.
    EXPECT_EQ(last, 1);
    EXPECT_EQ(d.entryCount, 2);
    EXPECT_EQ(d.entries[0].serial, 1u);
    EXPECT_EQ(d.entries[1].id, 701u);
    // A one-child parent whose child completes gets the next child in the same place.
    d.entries[1].state |= TASK_STATE_FINISHED;
    // The entry pointer refers to a slot in the list, and that slot holds a different task after
    // this call, so the checks read the list again.
    CompleteTask(a, &fake, &d, &d.entries[1], fake.now, nullptr);
    EXPECT_EQ(d.entryCount, 2);
    EXPECT_EQ(d.entries[1].id, 702u);
    // The parent's child link must still point to index 1, now taken by 702.
    EXPECT_EQ(d.entries[0].child, 1);
    // Completing the last child of a parent with automatic award completes the parent too.
    parent->m_Fixed[TF_ONE_CHILD] = 0;
    CompleteTask(d.entries[1].pTempl, &fake, &d, &d.entries[1], fake.now, nullptr);
    EXPECT_EQ(d.entryCount, 0);
    // The slots taken when the tree was added are all given back, so repeated tasks do not use up
    // the limit.
    EXPECT_EQ(d.visibleSlots, 0);

    // The finished list counts a task once.
    Store()->m_BitOrder.FindOrAdd(700, 3);
    // Place 16000 is beyond what the finished list can hold. Recording 701 therefore changes
    // nothing, and asking for it gives -1.
    Store()->m_BitOrder.FindOrAdd(701, 16000);
    TaskFinishedList f = {};
    RecordFinished(f, 700, true);
    RecordFinished(f, 700, true);
    EXPECT_EQ(f.count, 1u);
    RecordFinished(f, 701, true);
    EXPECT_EQ(f.count, 1u);
    EXPECT_EQ(QueryFinished(f, 701), -1);
    ForgetFinished(f, 700);
    EXPECT_EQ(f.count, 0u);
}

// Time records are six 32-bit fields, of which year, month, day, hour and minute come first, at
// offsets 0 to 16. The span's kind decides which of them are compared.
TEST_F(TaskCheckTest, CalendarRules)
{
    unsigned char s[24] = {}, e[24] = {};
    TaskSetU32(s, 12, 10);
    TaskSetU32(e, 12, 12);
    // The start belongs to the span and the end does not: 10:00 is open and 12:00 is already
    // closed.
    EXPECT_TRUE(TimeSpanOpen(s, e, LocalTimeOf(&fake, At(2026, 3, 4, 10, 0)), 3));
    EXPECT_FALSE(TimeSpanOpen(s, e, LocalTimeOf(&fake, At(2026, 3, 4, 12, 0)), 3));
    // A monthly span ending on day 31 is open on the last day of a 30-day month.
    unsigned char ms[24] = {}, me[24] = {};
    // April has no day 31, so an end on that day must be read as the month's last day, or the span
    // could not be open on the 30th.
    TaskSetU32(ms, 8, 30);
    TaskSetU32(me, 8, 31);
    TaskSetU32(me, 12, 23);
    EXPECT_TRUE(TimeSpanOpen(ms, me, LocalTimeOf(&fake, At(2026, 4, 30, 12, 0)), 1));
    // An absolute span compares year, month, day, hour and minute in turn: a minute field past
    // 59 does not carry into the hour.
    unsigned char as[24] = {}, ae[24] = {};
    // The end has hour 0 and minute 1440. Read as a duration that would cover the whole day, yet
    // 05:00 is outside because hour 5 is already past hour 0.
    const int32_t startFields[] = {2026, 3, 4, 0, 0}, endFields[] = {2026, 3, 4, 0, 1440};
    for (int i = 0; i < 5; i++)
    {
        TaskSetU32(as, 4 * i, static_cast<uint32_t>(startFields[i]));
        TaskSetU32(ae, 4 * i, static_cast<uint32_t>(endFields[i]));
    }
    EXPECT_TRUE(TimeSpanOpen(as, ae, LocalTimeOf(&fake, At(2026, 3, 4, 0, 0)), 0));
    EXPECT_FALSE(TimeSpanOpen(as, ae, LocalTimeOf(&fake, At(2026, 3, 4, 5, 0)), 0));
    EXPECT_FALSE(TimeSpanOpen(as, ae, LocalTimeOf(&fake, At(2026, 3, 3, 23, 59)), 0));
    // The bias moves the local calendar: UTC minus bias minutes.
    fake.bias = -120;
    // A bias of -120 puts local time two hours ahead, so 23:00 on the 4th is 01:00 on the 5th.
    EXPECT_EQ(LocalTimeOf(&fake, At(2026, 3, 4, 23, 0)).day, 5);
    fake.bias = 0;

    ATaskTempl* t = AddTemplate(500);
    t->SetU32(TF_PERIOD_KIND, 1);
    t->SetU32(TF_PERIOD_HOUR, 4);
    // Kind 1 ends daily at the set hour: one second before 04:00 the end is still today, and at
    // 04:00 itself it is already tomorrow's.
    EXPECT_EQ(NextPeriodEnd(t, &fake, At(2026, 3, 4, 3, 59, 59)), At(2026, 3, 4, 4, 0));
    EXPECT_EQ(NextPeriodEnd(t, &fake, At(2026, 3, 4, 4, 0, 0)), At(2026, 3, 5, 4, 0));
    t->SetU32(TF_PERIOD_KIND, 3);
    t->SetU32(TF_PERIOD_DAY, 31);
    t->SetU32(TF_PERIOD_HOUR, 0);
    // Kind 3 is monthly. Midnight on 31 December has passed by 01:00, so the search moves into
    // January and the year goes up with it.
    EXPECT_EQ(NextPeriodEnd(t, &fake, At(2026, 12, 31, 1, 0)), At(2027, 1, 31, 0, 0));
    // Without an interface there is no local calendar to work with, and the answer is 9999.
    EXPECT_EQ(NextPeriodEnd(t, nullptr, 0), 9999u);

    Store()->m_DailyRefresh = 5 * 3600;
    // Three seconds before the refresh the next day's time is returned, so a caller is not handed
    // a refresh that is about to happen.
    EXPECT_EQ(Store()->GetNextRefreshTime(At(2026, 3, 4, 4, 59, 57), &fake), At(2026, 3, 5, 5, 0));
    EXPECT_EQ(Store()->GetNextRefreshTime(At(2026, 3, 4, 4, 0, 0), &fake), At(2026, 3, 4, 5, 0));

    // The storage settings give the refresh times; wild server values wrap, never overflow.
    std::vector<unsigned char> settings(ATaskTemplStore::kStorageSettingsSize, 0);
    // The daily time is an hour and a minute; the weekly one is a day, an hour and a minute. Both
    // are stored as seconds, here 19800 and 195300.
    TaskSetU32(settings.data(), 3140, 5);
    TaskSetU32(settings.data(), 3144, 30);
    TaskSetU32(settings.data(), 3148, 2);
    TaskSetU32(settings.data(), 3152, 6);
    TaskSetU32(settings.data(), 3156, 15);
    ASSERT_TRUE(Store()->InitStorages(settings.data(), settings.size()));
    EXPECT_EQ(Store()->m_DailyRefresh, 5 * 3600 + 30 * 60);
    EXPECT_EQ(Store()->m_WeeklyRefresh, 2 * 86400 + 6 * 3600 + 15 * 60);
    TaskSetU32(settings.data(), 3140, 0x7FFFFFFFu);
    TaskSetU32(settings.data(), 3148, 0x80000000u);
    ASSERT_TRUE(Store()->InitStorages(settings.data(), settings.size()));
    // The sum is done in unsigned arithmetic, where wrapping is defined: 0x7FFFFFFF × 3600 leaves
    // -3600 modulo 2^32, and adding 1800 gives -1800. The same sum in signed integers would be
    // undefined behaviour.
    EXPECT_EQ(Store()->m_DailyRefresh, static_cast<int32_t>(0x7FFFFFFFu * 3600u + 30u * 60u));
    // 0x80000000 × 86400 is a multiple of 2^32 and drops out, which leaves the 22500 seconds of
    // the hours and minutes.
    EXPECT_EQ(Store()->m_WeeklyRefresh, static_cast<int32_t>(0x80000000u * 86400u + 6u * 3600u + 15u * 60u));

    // A back-off count of 6 waits 24 seconds of task clock.
    for (int i = 0; i < 6; i++)
        Store()->NoteDeliverRequest(500);
    // No time has been given to pass since the sixth request, so a retry is still refused.
    EXPECT_FALSE(Store()->CanRetryDeliver(500));
}

// The alphabet is ordinary Base64 except that "-" takes the place of "/" for the value 63.
TEST(TaskTextTest, Base64AltAndUtf16)
{
    unsigned char table[256];
    Base64Alt_BuildDecodeTable(table);
    unsigned char out[16];
    EXPECT_EQ(Base64Alt_Decode(table, "TWFu", 4, out), 3);
    // A zero byte follows the decoded text, so the output buffer needs one byte more than the
    // returned length.
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{0x4D, 0x61, 0x6E, 0}));
    // Two pads leave one byte of content, and the zero comes straight after it.
    EXPECT_EQ(Base64Alt_Decode(table, "TQ==", 4, out), 1);
    EXPECT_EQ(out[0], 0x4D);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(Base64Alt_Decode(table, "+-+-", 4, out), 3);
    // "+" is 62 and "-" is 63, in bits 111110 and 111111, so the first eight bits are 11111011, or
    // 0xFB.
    EXPECT_EQ(out[0], 0xFB);
    struct Bad
    {
        const char* text;
        const char* why;
    };
    // Bad input is refused as a whole with -1. "TW/u" would be valid in the ordinary alphabet, and
    // "TQ==TWFu" consists of two groups that are each valid alone.
    for (const Bad& b : {Bad{"TWF", "length"}, Bad{"TW/u", "alphabet"}, Bad{"T=Fu", "padding inside"},
                         Bad{"T===", "three pads"}, Bad{"TQ==TWFu", "padding before the end"}})
    {
        SCOPED_TRACE(b.why);
        EXPECT_EQ(Base64Alt_Decode(table, b.text, std::strlen(b.text), out), -1);
    }
    std::string s;
    const char16_t pair[] = {0xD83D, 0xDE00, 0x41, 0xD83D};
    // The two halves combine to U+1F600, which takes four bytes in UTF-8; encoding each half
    // separately would give six.
    Utf16ToUtf8Append(pair, pair + 2, s);
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
    // The function appends, so the earlier result has to be removed first.
    s.clear();
    // A high half at the end stands alone instead of reading past the text.
    Utf16ToUtf8Append(pair + 2, pair + 4, s);
    // The lone half 0xD83D is written as a three-byte sequence of its own, ED A0 BD, and is
    // neither dropped nor replaced.
    EXPECT_EQ(s, "A\xED\xA0\xBD");
}
