// The task pack through the tool and the store: a pack written from its text form loads
// with its digests checked; malformed packs and records are refused with their messages.
#include <functional>

#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"
#include "tests/QuarnEngine/Quarn/Task/TaskTestUtil.h"

using namespace tasktest;

namespace
{
// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class TaskPackTest : public TaskDirFixture
{
};

// Runs f with the process's stdout redirected and returns what was printed. Capture is a global
// switch that cannot be nested, so f must not call this again. Expectations inside f are still
// recorded as usual.
std::string CaptureStdout(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Widens byte by byte without decoding UTF-8, so only plain ASCII literals give the right text.
std::u16string U(const char* s)
{
    std::u16string r;
    while (*s)
        r.push_back(static_cast<char16_t>(*s++));
    return r;
}
} // namespace

TEST_F(TaskPackTest, ToolWritesPackWithSubPacksThatLoads)
{
    std::string cmd = std::string(TASKPACK_PATH) + " " + SourceDir() + "/tests/QuarnEngine/Quarn/Task/fixtures/small.tasks " +
                      PackPath() + " > /dev/null";
    // A zero status means the tool ran and reported success. Everything below reads the pack it
    // wrote, so the test stops here otherwise.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(fs::exists(PackPath() + "1"));
    ASSERT_TRUE(fs::exists(PackPath() + "2"));
    // Sub-packs are named by appending a number counted from 1 to the main path, so a missing
    // third file shows that exactly two were written.
    ASSERT_FALSE(fs::exists(PackPath() + "3"));
    ASSERT_TRUE(Load());

    ATaskTemplStore* s = Store();
    EXPECT_EQ(s->m_AllRecords.size(), 5u);
    EXPECT_EQ(s->m_ScriptContentKey, 77u);
    // Eager records are decoded and sorted while loading; the others wait.
    EXPECT_NE(s->m_DeliverableTops.Find(1001), nullptr);
    EXPECT_NE(s->m_DeliverableTops.Find(1002), nullptr);
    EXPECT_EQ(s->m_DeliverableTops.Find(1004), nullptr);
    EXPECT_NE(s->m_AutoDeliver.Find(1005), nullptr);
    // The record is indexed but not yet decoded. This check has to come before the lookup of 1004
    // further down, since that lookup fills in pTempl.
    EXPECT_EQ((*s->m_AllRecords.Find(1004))->pTempl, nullptr);

    ATaskTempl* wolves = s->GetTaskTemplByID(1001);
    ASSERT_NE(wolves, nullptr);
    EXPECT_EQ(wolves->GetMethod(), 1u);
    EXPECT_EQ(wolves->TargetCount(), 2u);
    EXPECT_EQ(TaskU32(wolves->Target(1), 37), 7001u);
    EXPECT_EQ(wolves->m_Award_S->U32(AW_EXP), 100u);
    ASSERT_EQ(wolves->m_Award_S->m_Candidates.size(), 1u);
    EXPECT_EQ(wolves->m_Award_S->m_Candidates[0].ItemCount(), 2u);
    ASSERT_NE(wolves->GetDescription(), nullptr);
    EXPECT_EQ(*wolves->GetDescription(), U("Kill five wolves"));
    EXPECT_EQ(wolves->m_Talks[0].windows.size(), 1u);
    EXPECT_EQ(wolves->m_Talks[0].windows[0].options.size(), 2u);
    // Only the award objects its kinds use survive loading.
    EXPECT_NE(wolves->m_Award_S, nullptr);
    EXPECT_NE(wolves->m_Award_F, nullptr);
    for (auto* scale : wolves->m_Scales)
        EXPECT_EQ(scale, nullptr);

    // A lazily decoded parent gets its tree, ids written after loading and its depth.
    ATaskTempl* parent = s->GetTaskTemplByID(1004);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->U32(TF_CHILD_ID), 1101u);
    EXPECT_EQ(parent->GetMethod(), 0u);
    EXPECT_EQ(parent->m_uDepth, 4);
    ASSERT_NE(parent->m_pFirstChild, nullptr);
    // The links exist both as pointers and as stored ids, and the two must agree: the second
    // child's previous id is the same 1101 that the parent holds as its child id. The last of the
    // three siblings ends the chain with a next id of 0.
    EXPECT_EQ(parent->m_pFirstChild->m_pNextSibling->U32(TF_PREV_ID), 1101u);
    EXPECT_EQ(parent->m_pFirstChild->U32(TF_NEXT_ID), parent->m_pFirstChild->m_pNextSibling->GetID());
    EXPECT_EQ(parent->m_pFirstChild->m_pNextSibling->m_pNextSibling->U32(TF_NEXT_ID), 0u);
    // Decoded on lookup, it still stays out of the category tables.
    EXPECT_EQ(s->m_DeliverableTops.Find(1004), nullptr);
    EXPECT_EQ(s->GetBitOrder(1001), 0);
    // 0 is a valid bit order, as 1001 shows, so an unknown id is reported as -1.
    EXPECT_EQ(s->GetBitOrder(99), -1);
}

TEST_F(TaskPackTest, SubPackWhoseBytesDifferFromItsDigestFails)
{
    ASSERT_TRUE(Write("pack subpacks=2\ntask 1 eager\nend\ntask 2\nend\n"));
    std::vector<unsigned char> sub = ReadFile(PackPath() + "2");
    // XOR with a nonzero value always changes the byte, and the length stays the same, so the
    // digest comparison is what notices it. Task 1 sits in the untouched first sub-pack and can
    // still be looked up afterwards.
    sub.back() ^= 0x5A;
    WriteFile(PackPath() + "2", sub);
    std::string out = CaptureStdout([&] { EXPECT_FALSE(Load()); });
    EXPECT_NE(out.find("task, md5 error! path=data/tasks.data2"), std::string::npos) << out;
    // What loaded before the failure stays.
    EXPECT_NE(Store()->GetTaskTemplByID(1), nullptr);
}

// One row of the table below: a text form to write, an optional change to the written bytes, and
// the expected outcome of loading.
struct MalformedPack
{
    const char* name;
    const char* text;
    // Left null when the text alone produces the case. sub1 arrives empty if the pack has no first
    // sub-pack.
    std::function<void(std::vector<unsigned char>& main, std::vector<unsigned char>& sub1)> edit;
    bool loads;
    // Matched as a substring of the captured output. An empty string is found in any output, so
    // such rows check only the result of Load.
    const char* message;
};

TEST_F(TaskPackTest, MalformedPacksAreRefused)
{
    // Copies in host byte order and does no bounds check: at + 4 must lie within the buffer.
    auto setU32 = [](std::vector<unsigned char>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const MalformedPack cases[] = {
        {"well formed", "task 1 eager\nend\n", nullptr, true, ""},
        {"no sub-packs and no tasks", "pack subpacks=0\n", nullptr, true, ""},
        {"wrong magic", "task 1\nend\n", [&](auto& m, auto&) { m[0] ^= 1; }, false, "task version error, code version: 259"},
        {"wrong version", "task 1\nend\n", [&](auto& m, auto&) { setU32(m, 4, 258); }, false, "data version: 258"},
        {"short header", "task 1\nend\n", [&](auto& m, auto&) { m.resize(20); }, false, "read packinfo error"},
        {"total differs", "task 1\nend\n", [&](auto& m, auto&) { setU32(m, 16, 2); }, false, ""},
        {"repeated bit order", "order 3 1\norder 3 2\ntask 1\nend\ntask 2\nend\n", nullptr, false,
         "task, wrong id bit order, id = 2, bit order = 3"},
        {"repeated id in pairs", "order 3 1\norder 4 1\ntask 1\nend\n", nullptr, false,
         "task, wrong id bit order, id = 1, bit order = 4"},
        {"more sub-packs than digests", "task 1\nend\n", [&](auto& m, auto&) { setU32(m, 20, 1000000); }, false, ""},
        {"record offset outside the sub-pack", "task 1\nend\n", [&](auto&, auto& s) { setU32(s, 8, 1u << 30); }, false,
         ""},
        {"stored size beyond the file", "task 1\nend\n", [&](auto&, auto& s) { setU32(s, 16, 1u << 30); }, false, ""},
        {"sub-pack with wrong magic", "task 1\nend\n", [&](auto&, auto& s) { s[0] ^= 1; }, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The store and the first sub-pack outlive a loop pass. Without this cleanup, records from
        // the previous row could remain, and a row with subpacks=0 could read back a stale
        // sub-pack file.
        Store()->Release();
        fs::remove(PackPath() + "1");
        ASSERT_TRUE(Write(c.text));
        if (c.edit)
        {
            std::vector<unsigned char> main = ReadFile(PackPath());
            std::vector<unsigned char> sub = fs::exists(PackPath() + "1") ? ReadFile(PackPath() + "1")
                                                                           : std::vector<unsigned char>{};
            c.edit(main, sub);
            WriteFile(PackPath(), main);
            // An empty buffer stands for a file that does not exist, and none is created for it.
            if (!sub.empty())
            {
                WriteFile(PackPath() + "1", sub);
                // Keep the digest right so the sub-pack itself is examined.
                unsigned char digest[16];
                // The digest is computed from the file on disk, so the edited sub-pack must be
                // written first. It occupies bytes 28 to 43 of the main file, hence the minimum of
                // 44; the row that cuts the header to 20 bytes skips this step.
                if (TaskPackDigestOfFile("data/tasks.data1", digest) && main.size() >= 44)
                {
                    std::memcpy(main.data() + 28, digest, 16);
                    WriteFile(PackPath(), main);
                }
            }
        }
        std::string out = CaptureStdout([&] { EXPECT_EQ(Load(), c.loads); });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST_F(TaskPackTest, DuplicateRecordKeepsTheFirst)
{
    ASSERT_TRUE(Write("pack subpacks=1\ntask 7 eager\n name \"first\"\nend\ntask 7 eager\n name \"second\"\nend\n"));
    // A repeated id does not fail the load; the later record is simply not used.
    EXPECT_TRUE(Load());
    ATaskTempl* t = Store()->GetTaskTemplByID(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_Name, U("first"));
}

namespace
{
// Decodes a record straight from its bytes.
bool DecodeRecord(const std::vector<unsigned char>& raw)
{
    AMemoryFileWrapper file(raw.data(), static_cast<int>(raw.size()));
    ATaskTempl t;
    return t.LoadFromBinFile(&file, raw.size());
}
} // namespace

TEST_F(TaskPackTest, BrokenRecordsAreRejectedWhole)
{
    // Fills a text, a target and an award with one group of two items, so the record has content
    // in its variable-length parts too. Decoding it unchanged first shows that later refusals come
    // from the change made to it.
    TaskPackTemplate base;
    base.id = 5;
    base.name = U("ok");
    base.texts[2] = U("text");
    base.targets.resize(1);
    base.awards[0].groups.resize(1);
    base.awards[0].groups[0].items.resize(2);
    std::vector<unsigned char> good = SerializeTaskRecord(base);
    ASSERT_TRUE(DecodeRecord(good));

    // Every cut of the record is a short read somewhere: none may load.
    for (size_t cut : {size_t(10), size_t(2773), size_t(2773 + 59), good.size() / 2, good.size() - 1})
    {
        SCOPED_TRACE(cut);
        std::vector<unsigned char> shortRec(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(DecodeRecord(shortRec));
    }

    TaskPackTemplate zero = base;
    zero.id = 0;
    EXPECT_FALSE(DecodeRecord(SerializeTaskRecord(zero)));

    // Nine targets cannot be tracked by the eight progress slots.
    TaskPackTemplate targets = base;
    targets.targets.resize(9);
    EXPECT_FALSE(DecodeRecord(SerializeTaskRecord(targets)));

    // An award item list is at most 32 long: a count of 33 is refused before any copy.
    std::vector<unsigned char> items = good;
    // Starting at the end of the buffer means "not found", which the assertion after the search
    // relies on.
    size_t awardAt = good.size();
    {
        // The success award follows the fixed part's arrays; find it by its stored exp mark.
        TaskPackTemplate marked = base;
        uint32_t mark = 0xA5A5A5A5u;
        std::memcpy(marked.awards[0].fixed.data() + 16, &mark, 4);
        std::vector<unsigned char> m = SerializeTaskRecord(marked);
        for (size_t i = 0; i + 4 <= m.size(); i++)
            if (std::memcmp(m.data() + i, &mark, 4) == 0)
            {
                // The mark was put 16 bytes into the award, so stepping back 16 gives its start: a
                // mark found at byte 3016 would mean an award at 3000.
                awardAt = i - 16;
                break;
            }
        ASSERT_LT(awardAt, m.size());
        uint32_t count = 33;
        std::memcpy(m.data() + awardAt + AW_LIST1_COUNT, &count, 4);
        EXPECT_FALSE(DecodeRecord(m));
        count = 1u << 30;
        std::memcpy(m.data() + awardAt + AW_CAND_COUNT, &count, 4);
        // The assignment inside the argument resets count and yields its address, so it must
        // follow the copy of 1 << 30. Clearing the list count removes the earlier cause of refusal
        // and leaves the huge candidate count to be caught.
        std::memcpy(m.data() + awardAt + AW_LIST1_COUNT, &(count = 0), 4);
        EXPECT_FALSE(DecodeRecord(m));
    }

    // Sub-tasks nest only so deep.
    TaskPackTemplate deep;
    deep.id = 100;
    TaskPackTemplate* at = &deep;
    // Builds a single chain of 40 records, ids 100 to 139, which is refused; the chain of 20
    // below, ids 100 to 119, loads. The depth limit lies between the two.
    for (uint32_t i = 1; i < 40; i++)
    {
        at->children.resize(1);
        // Stays valid because each pass resizes only the children of the newest record, never a
        // vector holding an earlier one.
        at = &at->children[0];
        at->id = 100 + i;
    }
    EXPECT_FALSE(DecodeRecord(SerializeTaskRecord(deep)));
    TaskPackTemplate shallow;
    shallow.id = 100;
    at = &shallow;
    for (uint32_t i = 1; i < 20; i++)
    {
        at->children.resize(1);
        at = &at->children[0];
        at->id = 100 + i;
    }
    EXPECT_TRUE(DecodeRecord(SerializeTaskRecord(shallow)));
}

TEST_F(TaskPackTest, RecordThatFailsToDecodeStaysWithoutTemplate)
{
    // With compression off the payload can be shortened directly, and without "eager" the record
    // is not decoded until it is looked up.
    ASSERT_TRUE(Write("pack compress=0\ntask 9\n name \"x\"\nend\n"));
    std::vector<unsigned char> sub = ReadFile(PackPath() + "1");
    // Cut the record's raw bytes short of what its sizes claim: stored = raw, so the
    // template reader meets the end of the data.
    uint32_t stored;
    std::memcpy(&stored, sub.data() + 16, 4);
    uint32_t smaller = stored - 100;
    // Both the stored and the raw size drop by the same 100 bytes that are cut from the file's
    // end. They stay equal and within the file, so the load accepts the record and the failure
    // appears only in decoding.
    std::memcpy(sub.data() + 16, &smaller, 4);
    std::memcpy(sub.data() + 20, &smaller, 4);
    sub.resize(sub.size() - 100);
    WriteFile(PackPath() + "1", sub);
    std::vector<unsigned char> main = ReadFile(PackPath());
    unsigned char digest[16];
    ASSERT_TRUE(TaskPackDigestOfFile("data/tasks.data1", digest));
    std::memcpy(main.data() + 28, digest, 16);
    WriteFile(PackPath(), main);
    EXPECT_TRUE(Load());
    EXPECT_EQ(Store()->GetTaskTemplByID(9), nullptr);
    // The second lookup checks that a failed decode leaves no half-built template to be returned
    // later.
    EXPECT_EQ(Store()->GetTaskTemplByID(9), nullptr);
    EXPECT_TRUE(LogHas("Broken task record [9]"));
}

// Parses text in memory only, so it needs no fixture directory.
TEST(TaskPackTextTest, MistakesNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Lines are counted from 1. A task still open at the end of the input has no line to blame, so
    // that message carries no number. A u32 at 2772 would cover bytes 2772 to 2775, which does not
    // fit in the fixed block.
    const Case cases[] = {
        {"task 1\n  bogus 3\nend\n", "line 2: unknown line 'bogus'"},
        {"task 1\n", "task without end"},
        {"name \"x\"\n", "line 1: 'name' outside a task"},
        {"task 1\n  u32 2772 1\nend\n", "line 2: offset beyond the fixed block"},
        {"task 1\n  text 3 \"open\nend\n", "line 2: unterminated text"},
        {"pack speed=3\n", "line 1: unknown pack setting speed"},
    };
    for (const auto& c : cases)
    {
        TaskPackDescription d;
        std::string err;
        EXPECT_FALSE(ParseTaskPackText(c.text, d, err)) << c.text;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}
