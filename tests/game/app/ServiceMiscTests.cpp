/*
 * Checks several small services by replacing what they depend on: the log bridge gets a table of
 * test entries, the shake detector a list of samples, and the disk check a query function. Sleep
 * requests go through a registry, and the resulting timeout is read back from the screen setting.
 * These hooks and registries are static and outlive a test, so they are put back to their defaults
 * afterwards. Tests that depend on time step the fixture's clock with Frame and never wait for
 * real time.
 */
#include <cstdlib>
#include <cstring>

#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/ShakeDetector.h"
#include "game/app/services/SleepRequests.h"
#include "game/app/services/SmallUtilities.h"
#include "platform/services/AnalyticsService.h"
#include "tests/game/app/AppTestSupport.h"
#include "tests/game/app/ServiceTestSupport.h"

namespace ServiceMiscTests
{
// ---- Analytics log bridge ----

struct BiLogCapture
{
    // The replacement entries are lambdas without captures, so whatever they record or answer has
    // to live in statics. The fixture resets the ones that tests count or compare.
    static inline std::vector<std::string> seen;
    static inline int returnInit = 1;
    static inline int frees = 0;
    static inline const char* lastGiven = nullptr;
};

// Starts from the native table and overrides only the entries these tests call; the others keep
// their native functions.
Game::BiLogEntries CaptureEntries()
{
    Game::BiLogEntries e = Game::BiLogNative::NativeEntries();
    e.Init = [](const char* a, const char* b, const char* c) -> int32_t {
        // A null pointer is written as NULL and an empty text as nothing, so the recorded line
        // tells the two apart.
        BiLogCapture::seen.push_back(std::string(a ? a : "NULL") + "," + (b ? b : "NULL") + "," + (c ? c : "NULL"));
        return BiLogCapture::returnInit;
    };
    e.NotifyUserId = [](const char* t) { BiLogCapture::seen.push_back(t ? t : "NULL"); };
    e.GetUUID = []() -> const char* {
        // Comes from malloc because FreeText below releases it with free. The text needs 5 bytes
        // with its terminator and fits into the 8.
        char* text = static_cast<char*>(std::malloc(8));
        std::strcpy(text, "u-\xc3\xa9");
        BiLogCapture::lastGiven = text;
        return text;
    };
    e.GetMacAddress = []() -> const char* { return nullptr; };
    e.FreeText = [](const char* text) {
        ++BiLogCapture::frees;
        // The bridge has to give back the very pointer it received, not the address of its own
        // copy.
        EXPECT_EQ(text, BiLogCapture::lastGiven);
        std::free(const_cast<char*>(text));
    };
    return e;
}

class BiLogTest : public ServiceTest::Fixture
{
protected:
    void SetUp() override
    {
        ServiceTest::Fixture::SetUp();
        BiLogCapture::seen.clear();
        BiLogCapture::frees = 0;
        BiLogCapture::returnInit = 1;
        m_Entries = CaptureEntries();
        // The bridge is given the address of the member, so the table must stay alive until
        // TearDown takes it out again.
        Game::BiLogNative::SetEntries(&m_Entries);
    }
    void TearDown() override
    {
        Game::BiLogNative::SetEntries(nullptr);
        ServiceTest::Fixture::TearDown();
    }
    Game::BiLogEntries m_Entries;
};

TEST_F(BiLogTest, TextsCrossAsUtf8AndNullAsNullPointer)
{
    // The three arguments cover a character of three UTF-8 bytes, an absent text and an empty one.
    // They arrive as the same bytes, a null pointer and a valid pointer to an empty text.
    EXPECT_TRUE(Game::BiLogNative::Init(std::string("\xe6\x97\xa5"), std::nullopt, std::string("")));
    Game::BiLogNative::NotifyUserId(std::nullopt);
    EXPECT_EQ(BiLogCapture::seen, (std::vector<std::string>{"\xe6\x97\xa5,NULL,", "NULL"}));
    // The native integer becomes a bool: 1 gave true above, and 0 gives false here.
    BiLogCapture::returnInit = 0;
    EXPECT_FALSE(Game::BiLogNative::Init(std::string("a"), std::string("b"), std::string("c")));
}

TEST_F(BiLogTest, ReturnedTextsAreCopiedThenFreedOnce)
{
    EXPECT_EQ(Game::BiLogNative::GetUUID(), std::optional<std::string>("u-\xc3\xa9"));
    EXPECT_EQ(BiLogCapture::frees, 1);
    EXPECT_EQ(Game::BiLogNative::GetMacAddress(), std::nullopt);
    // Still 1 after the second getter, because a null result is not passed to FreeText.
    EXPECT_EQ(BiLogCapture::frees, 1);
}

// Every text getter has a pointer form that hands the native text over as it came, unfreed.
TEST_F(BiLogTest, PointerFormsHandTheNativeTextOverAsItCame)
{
    // Comparing const char pointers compares addresses, so the checks below pass only if the same
    // pointer comes back and not a copy. Static storage also lets the lambdas name the arrays
    // without capturing them.
    static const char kResolution[] = "640 X 960";
    static const char kSystem[] = "12.0";
    static const char kHardware[] = "iPhone7,2";
    // The table is edited after SetEntries and the change still takes effect, because the bridge
    // reads through the pointer it was given.
    m_Entries.GetResolution = []() -> const char* { return kResolution; };
    m_Entries.GetOSVersion = []() -> const char* { return kSystem; };
    m_Entries.GetHardwareInfo = []() -> const char* { return kHardware; };
    // These texts are static arrays, so the replacement only counts; calling free on them would be
    // undefined behaviour.
    m_Entries.FreeText = [](const char*) { ++BiLogCapture::frees; };
    EXPECT_EQ(Game::BiLogNative::GetResolutionPtr(), kResolution);
    EXPECT_EQ(Game::BiLogNative::GetOSVersionPtr(), kSystem);
    EXPECT_EQ(Game::BiLogNative::GetHardwareInfoPtr(), kHardware);
    EXPECT_EQ(Game::BiLogNative::GetMacAddressPtr(), nullptr);
    const char* uuid = Game::BiLogNative::GetUUIDPtr();
    EXPECT_STREQ(uuid, "u-\xc3\xa9");
    // With the pointer form the caller owns the text, so the test releases it itself.
    std::free(const_cast<char*>(uuid));
    EXPECT_EQ(BiLogCapture::frees, 0);
}

// Reports its own deletion through a flag outside the object, since the object's memory cannot be
// read once it is gone.
struct NativeProbe : NativeHandleObject
{
    int32_t value;
    bool* deleted;
    NativeProbe(int32_t v, bool* d) : value(v), deleted(d) {}
    ~NativeProbe() override { *deleted = true; }
    int32_t Query() override { return value; }
};

// The native entries reach the patcher's native objects: the query answers the object's own
// value and the delete ends it (a null handle is ignored).
TEST(BiLogNativeObjects, QueryAndDeleteReachThePatchersObjects)
{
    // This test has no fixture, so it selects the native entries itself and clears them at the
    // end.
    Game::BiLogNative::UseNativeLog();
    bool yesDeleted = false, noDeleted = false;
    NativeProbe* yes = new NativeProbe(5, &yesDeleted);
    NativeProbe* no = new NativeProbe(0, &noDeleted);
    // The object's number becomes a bool: 5 answers true and 0 answers false.
    EXPECT_TRUE(Game::BiLogNative::QueryNativeObject(yes));
    EXPECT_FALSE(Game::BiLogNative::QueryNativeObject(no));
    Game::BiLogNative::DeleteNativeObject(yes);
    Game::BiLogNative::DeleteNativeObject(no);
    Game::BiLogNative::DeleteNativeObject(nullptr);
    EXPECT_TRUE(yesDeleted);
    EXPECT_TRUE(noDeleted);
    Game::BiLogNative::SetEntries(nullptr);
}

TEST_F(BiLogTest, RecordingStandInKeepsTheCalls)
{
    // With no table set, calls are recorded as text instead of being passed on. An absent argument
    // is written as <null> and an empty one leaves nothing after its bar.
    Game::BiLogNative::SetEntries(nullptr);
    Game::BiLogNative::Log(std::string("code1"));
    Game::BiLogNative::LogWithExtInfo(std::string("code2"), std::nullopt, std::string(""));
    EXPECT_EQ(Game::BiLogNative::Recorded(),
              (std::vector<std::string>{"UploadLogByLogCode|code1", "UploadLogByLogCodeAndExtInfo|code2|<null>|"}));
}

// ---- Screen sleep requests ----

class SleepTest : public ServiceTest::Fixture
{
};

// Each pair goes through Choose in both orders, so the result cannot depend on which request came
// first. The registry then repeats the case with real ids and is read through the screen setting.
TEST_F(SleepTest, WinningTimeoutInBothOrders)
{
    struct Case
    {
        Game::SleepRequest a, b;
        int32_t winner;
    };
    // A request is a priority and a timeout, where -1 means never sleep and -2 the system setting.
    // In the first case 20 beats 10, so -2 wins even though 300 is an explicit timeout.
    const Case cases[] = {
        {{10, 300}, {20, -2}, -2}, // higher priority wins whatever the value
        {{5, -1}, {5, 600}, -1},   // never sleep wins at its priority
        {{5, 300}, {5, 600}, 600}, // the greater explicit timeout
        {{5, -2}, {5, 600}, 600},  // an explicit timeout beats the system setting
        {{5, -1}, {5, -2}, -1},
        {{0, 120}, {0, -2}, 120},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Game::IdRegistry::Choose({c.a, c.b}).timeout, c.winner) << c.a.timeout << " then " << c.b.timeout;
        EXPECT_EQ(Game::IdRegistry::Choose({c.b, c.a}).timeout, c.winner) << c.b.timeout << " then " << c.a.timeout;

        // Clears the requests of the previous case, which would otherwise still compete with these
        // two.
        Game::IdRegistry::ResetForTests();
        const int32_t first = Game::IdRegistry::Add();
        const int32_t second = Game::IdRegistry::Add();
        Game::IdRegistry::Set(first, c.a.priority, c.a.timeout);
        Game::IdRegistry::Set(second, c.b.priority, c.b.timeout);
        EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), c.winner);
    }
}

TEST_F(SleepTest, RemovalsAndUnknownIds)
{
    const int32_t id = Game::IdRegistry::Add();
    Game::IdRegistry::Set(id, 3, -1);
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -1);
    Game::IdRegistry::Remove(id);
    // With no request left, the timeout falls back to the system setting.
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -2);
    // A refresh writes a log line with this text, so an unchanged count shows that the ignored
    // calls did not touch the screen setting.
    const int refreshes = Count("Screen sleep timeout");
    Game::IdRegistry::Set(id, 9, 600); // removed: ignored, no refresh
    Game::IdRegistry::Remove(id);
    EXPECT_EQ(Count("Screen sleep timeout"), refreshes);
    EXPECT_FALSE(Game::IdRegistry::Contains(id));
    EXPECT_GT(Game::IdRegistry::Add(), id); // ids are never reused
}

TEST_F(SleepTest, KeepAwakeMovesToItsFallBackOnGameTime)
{
    const int32_t low = Game::IdRegistry::Add();
    Game::IdRegistry::Set(low, 10, 300);
    auto keep = Game::KeepAwake::Attach(30, 30000);
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -1);
    // Twenty-nine frames of one second leave the clock one second short of the switch.
    for (int i = 0; i < 29; ++i)
        Frame(1.0);
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -1);
    Frame(1.0);
    Frame(0.0); // the delayed action runs in the first frame at or after 30 s
    // A nonzero second id shows that the fall-back registered a request of its own.
    EXPECT_EQ(keep->secondId != 0, true);
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -2); // fall-back outranks the low request
    // Releasing the object also withdraws its request, which leaves the one with priority 10 and
    // its 300.
    keep.reset();
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), 300);
}

TEST_F(SleepTest, KeepAwakeDestroyedEarlyNeverMakesTheFallBack)
{
    auto keep = Game::KeepAwake::Attach(30, 30000);
    Frame(10.0);
    keep->Destroy();
    EXPECT_EQ(Game::ScreenSleep::get_sleepTimeout(), -2);
    // The clock reaches 70 s, well past the 30 s switch, so an empty registry shows that the
    // delayed action did not register anything after Destroy.
    Frame(30.0);
    Frame(30.0);
    EXPECT_EQ(Game::IdRegistry::Count(), 0);
}

// ---- Shake detection ----

class ShakeTest : public ServiceTest::Fixture
{
protected:
    void TearDown() override
    {
        Game::ShakeDetector::SetParameters(1.0f, 0.1f, 0.18f);
        // A test's source may capture one of its locals by reference, and that local is gone by
        // now. The source is removed before anything can tick the detector again.
        Game::ShakeDetector::SetEventSource(nullptr);
        Game::ShakeDetector::Destroy();
        ServiceTest::Fixture::TearDown();
    }
};

TEST_F(ShakeTest, ShakeTable)
{
    struct Case
    {
        const char* name;
        std::vector<Game::AccelerationSample> samples;
        int shakes;
        size_t kept;
    };
    // A sample is three axes and the seconds since the one before; the last two numbers are the
    // expected shakes and the samples still held. In the first case x moves by 1.2 within 0.05 s,
    // which counts as a shake and empties the list. In the cooldown case the second jump to 1.5
    // comes 0.1 s after the shake, inside the 0.18 s, so it is not counted.
    const Case cases[] = {
        {"1.2 g within 0.05 s", {{0, 0, -1, 0.02f}, {1.2f, 0, -1, 0.05f}}, 1, 0},
        {"0.9 g", {{0, 0, -1, 0.02f}, {0.9f, 0, -1, 0.05f}, {0, 0, -1, 0.02f}}, 0, 3},
        {"single old sample", {{0, 0, -1, 0.5f}}, 0, 1},
        {"old sample then a small change", {{0, 0, -1, 0.5f}, {0.1f, 0, -1, 0.5f}, {0.2f, 0, -1, 0.5f}}, 0, 2},
        // after a shake the next 0.18 s of samples are dropped at once
        {"cooldown", {{0, 0, 0, 0.02f}, {1.5f, 0, 0, 0.02f}, {0, 0, 0, 0.05f}, {1.5f, 0, 0, 0.05f}, {0, 0, 0, 0.05f}},
         1, 0},
    };
    for (const Case& c : cases)
    {
        // A new detector for each case, so that no samples or cooldown carry over.
        Game::ShakeDetector detector;
        int shakes = 0;
        detector.onShake = [&] { ++shakes; };
        for (const auto& s : c.samples)
            detector.Process(s);
        EXPECT_EQ(shakes, c.shakes) << c.name;
        EXPECT_EQ(detector.SampleCount(), c.kept) << c.name;
    }
}

TEST_F(ShakeTest, HiddenBehaviourReadsTheFramesEvents)
{
    std::vector<Game::AccelerationSample> frameEvents = {{0, 0, -1, 0.02f}, {0, 1.3f, -1, 0.03f}};
    // Hands the events out once and leaves the list empty, so the second frame has nothing to read
    // and the count stays at one.
    Game::ShakeDetector::SetEventSource([&] { return std::exchange(frameEvents, {}); });
    Game::ShakeDetector::Create();
    ASSERT_TRUE(Game::ShakeDetector::Exists());
    int shakes = 0;
    Game::ShakeDetector::Instance()->onShake = [&] { ++shakes; };
    Frame();
    Frame();
    EXPECT_EQ(shakes, 1);
}

// Without a source of its own the detector reads the engine input's events of the frame.
TEST_F(ShakeTest, ByDefaultTheEnginesAccelerometerEventsAreRead)
{
    AppTest::RegisterEngineStandIns();
    AppTest::EngineAccelerationEvents() = {{0, 0, -1, 0.02f}, {0, 1.3f, -1, 0.03f}};
    Game::ShakeDetector::Create();
    ASSERT_TRUE(Game::ShakeDetector::Exists());
    int shakes = 0;
    Game::ShakeDetector::Instance()->onShake = [&] { ++shakes; };
    Frame();
    // The events belong to one frame, so they are emptied by hand before the next one.
    AppTest::EngineAccelerationEvents().clear();
    Frame();
    EXPECT_EQ(shakes, 1);
}

// ---- Small utilities ----

class UtilityTest : public ServiceTest::Fixture
{
protected:
    void TearDown() override
    {
        Game::DiskSpace::SetQuery(nullptr);
        Platform::AnalyticsService::Reset();
        ServiceTest::Fixture::TearDown();
    }
};

TEST_F(UtilityTest, DiskSpace)
{
    Game::DiskSpace::SetQuery([](uint64_t*) { return false; });
    // Starts at a nonzero value to show that a failed query sets the output to zero.
    uint64_t bytes = 99;
    EXPECT_FALSE(Game::DiskSpace::TryGetFreeSpace(bytes));
    EXPECT_EQ(bytes, 0u);
    // A failed query counts as zero free bytes: a request for 0 still fits and a request for 1
    // does not.
    EXPECT_TRUE(Game::DiskSpace::HasFreeSpace("", 0));
    EXPECT_FALSE(Game::DiskSpace::HasFreeSpace("", 1));
    Game::DiskSpace::SetQuery([](uint64_t* p) {
        *p = 1000;
        return true;
    });
    // The limit is inclusive, so exactly 1000 free bytes satisfy a request for 1000.
    EXPECT_TRUE(Game::DiskSpace::HasFreeSpace("", 1000));
    EXPECT_FALSE(Game::DiskSpace::HasFreeSpace("", 1001));
    Game::DiskSpace::SetQuery(nullptr); // statvfs of the home folder
    EXPECT_TRUE(Game::DiskSpace::TryGetFreeSpace(bytes));
    EXPECT_GT(bytes, 0u);
}

TEST_F(UtilityTest, GameTimer)
{
    // A float argument makes a timer in seconds. 0.6 and 0.4 add up to the 1.0 limit, and a timer
    // that does not repeat then stops, so the later 5.0 has no effect.
    Game::GameTimer timed(1.0f);
    int fired = 0;
    timed.action = [&] { ++fired; };
    EXPECT_FALSE(timed.Tick(0.6f));
    EXPECT_TRUE(timed.Tick(0.4f));
    EXPECT_TRUE(timed.stopped);
    EXPECT_FALSE(timed.Tick(5.0f));
    timed.Restart();
    timed.SetRepeat(true);
    // The tick overshoots the limit by 0.5 and still fires once. With repeat on, the timer keeps
    // running.
    EXPECT_TRUE(timed.Tick(1.5f));
    EXPECT_FALSE(timed.stopped);
    EXPECT_EQ(fired, 2);

    // An integer argument makes a timer that counts frames. Each Tick is one frame whatever its
    // seconds, so the third one fires, and TickFrames can advance by several at once.
    Game::GameTimer frames(3);
    EXPECT_FALSE(frames.Tick(0.1f));
    EXPECT_FALSE(frames.Tick(0.1f));
    EXPECT_TRUE(frames.Tick(0.1f));
    frames.Restart();
    EXPECT_FALSE(frames.TickFrames(2));
    EXPECT_TRUE(frames.TickFrames(1));
    // A cleared timer does not fire, however much time passes.
    frames.Clear();
    EXPECT_FALSE(frames.Tick(1.0f));
}

TEST_F(UtilityTest, XmlPairTable)
{
    Game::XmlPairTable table;
    // The third element has no value, so it is skipped without failing the parse.
    EXPECT_TRUE(table.Parse("<items><i key=\"a\" value=\"1\"/><i key=\"b\" value=\"2\"/><i key=\"c\"/></items>"));
    EXPECT_EQ(table.pairs, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(table.Parse("<items><i name=\"a\" value=\"1\"/></items>"));
    // Each parse starts from an empty table; the pairs of the previous call are gone.
    EXPECT_TRUE(table.pairs.empty());
    EXPECT_TRUE(table.Parse("<items/>"));
    // An element without attributes fails the parse, but the pair read before it stays in the
    // table. Callers have to check the result before they use the pairs.
    EXPECT_FALSE(table.Parse("<items><i key=\"a\" value=\"1\"/><bare/></items>"));
    EXPECT_EQ(table.pairs.size(), 1u);
    EXPECT_FALSE(table.Parse("<items><i key="));
    // A repeated key throws, unlike the malformed text above, which only returns false.
    EXPECT_THROW(table.Parse("<items><i key=\"a\" value=\"1\"/><i key=\"a\" value=\"2\"/></items>"),
                 std::invalid_argument);
}

TEST_F(UtilityTest, NoCacheUrlAndHashBuilder)
{
    const std::string plain = Game::NoCacheUrl::AddRandomQuery("http://127.0.0.1/list");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the random part free. The separator is ? for a plain address and & for one that
    // already has a query.
    EXPECT_EQ(plain.rfind("http://127.0.0.1/list?nocache=", 0), 0u);
    const std::string more = Game::NoCacheUrl::AddRandomQuery("http://127.0.0.1/list?v=1");
    EXPECT_EQ(more.rfind("http://127.0.0.1/list?v=1&nocache=", 0), 0u);
    EXPECT_EQ(Game::HashBuilder::Seed(), 17);
    Game::HashBuilder h(Game::HashBuilder::Seed());
    // 17 * 31 + 5 is 532. Combine returns the new hash and leaves the builder's own value alone,
    // so a chain has to carry the result on.
    EXPECT_EQ(h.Combine(5), 17 * 31 + 5);
    EXPECT_EQ(h.value, 17);
    // The product wraps around in 32 bits to 2147483617. The expected value is computed unsigned
    // because signed overflow is undefined in C++.
    EXPECT_EQ(Game::HashBuilder(0x7fffffff).Combine(0), static_cast<int32_t>(0x7fffffffu * 31u));
}
} // namespace ServiceMiscTests
