// The sequence, placement and step-group tables: load rules (shared steps, labels, extra
// settings, windows), the queries, and the failures of duplicate ids and bad numbers.
#include "game/systems/data/SequenceTables.h"

#include "platform/tressel/ListOps.h"
#include "tests/game/systems/data/DataTestSupport.h"

namespace DataTests
{
namespace
{
using Game::SequenceEntry;
using Game::SequenceStep;
using Game::SequenceTables;

// Placement 3 sets its attributes with distinct offsets, and placement 4 has just an id, to show
// the defaults. The blank before false must not stop that flag from being read.
const char* const kPlacements =
    "<placements><p id=\"3\" name=\"gate\" time=\"1.5\" anchor=\"root\" ox=\"1\" oy=\"2\" oz=\"3\" rx=\"0\" "
    "ry=\"90\" rz=\"0\" value=\"4\" flagA=\"True\" flagB=\" false\" option=\"0\"/><p id=\"4\"/></placements>";
// The x element between the steps must be skipped without being counted, and group 9 has no steps
// at all.
const char* const kGroups = "<groups><g id=\"8\"><step id=\"80\" kind=\"2\" slot=\"5\" e=\"6\" f=\"7\"/><x/>"
                            "<step id=\"81\"/></g><g id=\"9\"/></groups>";

// The fixture supplies four files that load together but leaves LoadAll to each test, so that a
// test can first replace one file with a faulty one.
class SequenceTablesTest : public DataTest
{
protected:
    // Some test bodies call this again to start over: it restores all four files, empties the log
    // and makes a new set of tables. Any file a test replaces must therefore be set after the
    // call.
    void SetUp() override
    {
        DataTest::SetUp();
        // Sequence 1 lists step 10 twice with different attributes, and its labels include a
        // one-character one. Its first window has end 0, which means it never closes. Sequence 2
        // carries the extra element that overrides its own pa and pb.
        Files()[SequenceTables::kSequenceFile1] =
            "<sequences>"
            "<s id=\"1\" kind=\"4\" name=\"intro\" a=\"2\" b=\"3\" flag1=\"1\" flag2=\"\" pa=\"0.5\" pb=\"0.25\">"
            "<step id=\"10\" kind=\"1\" type=\"2\" time=\"1.5\" resource=\"fx/a\" a=\"1\" b=\"2\" flag1=\"1\" "
            "la1=\"11\" la2=\"12\" la3=\"13\" la4=\"14\" lb1=\"21\" lb4=\"24\" flag2=\"0\" c=\"3\" d=\"4\" e=\"5\" "
            "f=\"6\" param=\"2.5\" label=\"go\"/>"
            "<step id=\"11\" time=\"0.5\" label=\"x\"/>"
            "<step id=\"10\" time=\"9\" a=\"99\" label=\"again\"/>"
            "<window kind=\"7\" extraKind=\"2\" start=\"1\" end=\"0\"/>"
            "<window kind=\"8\" extraKind=\"3\" start=\"5\" end=\"6\"/>"
            "<unknown/>"
            "</s>"
            "<s id=\"2\" kind=\"1\" pa=\"1\" pb=\"1\"><extra extraKind=\"5\" kind=\"6\" x1=\"1.25\" x2=\"7\" x3=\"8\" "
            "f1=\"1\" f2=\"2\"/></s>"
            "</sequences>";
        // Step 11 was already defined in the first file, so this time of 4 must be ignored, which
        // depends on the first file being read before this one.
        Files()[SequenceTables::kSequenceFile2] =
            "<sequences><s id=\"3\"><step id=\"11\" time=\"4\" label=\"\"/></s></sequences>";
        Files()[SequenceTables::kPlacementFile] = kPlacements;
        Files()[SequenceTables::kGroupFile] = kGroups;
        m_Tables = SequenceTables::New();
    }

    SequenceTables* m_Tables = nullptr;
};

TEST_F(SequenceTablesTest, EntriesShareTheirStepsAndKeepLabelsAndTimes)
{
    ASSERT_TRUE(m_Tables->LoadAll());
    EXPECT_EQ(m_Tables->SequenceCount(), 3);
    // Four step elements in the two files, with ids 10, 11, 10 and 11, leave two step objects.
    EXPECT_EQ(m_Tables->StepCount(), 2) << "a repeated step id is read once";
    SequenceEntry* e = m_Tables->GetSequence(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(e->name), "intro");
    EXPECT_EQ(e->valueA, 2);
    EXPECT_TRUE(e->flagA);
    EXPECT_FALSE(e->flagB) << "an empty optional flag is not read";
    EXPECT_EQ(e->stepCount, 3);
    // The pointers are compared, not the contents: a change made through one position shows at the
    // other, and in other sequences that use the step.
    EXPECT_EQ(tressel::ListAt(e->steps, 2), tressel::ListAt(e->steps, 0)) << "the same step object";
    EXPECT_EQ(tressel::ListAt(e->steps, 2)->valueA, 1) << "the second occurrence's attributes are ignored";
    // The labels are go, x and again, and x is dropped, so positions in this list don't match
    // those in the step list: label 1 belongs to step position 2. The repeated step still
    // contributes its own label although its other attributes are ignored.
    ASSERT_EQ(tressel::ListCount(e->labels), 2) << "one-character labels are left out";
    EXPECT_EQ(tressel::StringToUtf8(tressel::ListAt(e->labels, 1)), "again");
    // 1.5 + 0.5 + 1.5 = 3.5. The time of 9 on the second occurrence of step 10 plays no part.
    EXPECT_FLOAT_EQ(e->totalStepTime, 3.5f) << "a step listed twice counts twice";
    EXPECT_FLOAT_EQ(e->TotalStepTime(), 3.5f);
    EXPECT_TRUE(e->IsKindOneOrFour());
    EXPECT_FALSE(e->IsKindOne());

    SequenceStep* s = m_Tables->GetStep(10);
    EXPECT_EQ(s->stepType, 2);
    EXPECT_EQ(tressel::StringToUtf8(s->resource), "fx/a");
    EXPECT_EQ(tressel::ListAt(s->listA, 3), 14);
    EXPECT_EQ(tressel::ListAt(s->listB, 0), 21);
    // lb2 and lb3 are absent from the input but keep their places as 0, so the list has four items
    // and lb4 stays at index 3.
    EXPECT_EQ(tressel::ListAt(s->listB, 1), 0);
    EXPECT_EQ(tressel::ListCount(s->listB), 4);
    EXPECT_EQ(s->valueF, 6);
    EXPECT_FLOAT_EQ(s->param, 2.5f);

    SequenceEntry* third = m_Tables->GetSequence(3);
    EXPECT_EQ(tressel::ListAt(third->steps, 0), m_Tables->GetStep(11)) << "shared across the two files";
    EXPECT_EQ(tressel::ListCount(third->labels), 0) << "an empty label";
    EXPECT_FLOAT_EQ(third->totalStepTime, 0.5f) << "the first reading's time";
}

TEST_F(SequenceTablesTest, ExtraSettingsReplaceTheEntryParameters)
{
    ASSERT_TRUE(m_Tables->LoadAll());
    // The entry's own pa and pb are both 1; x2 and x3 of the extra element overwrite them with 7
    // and 8, while x1 goes to a field of its own.
    SequenceEntry* e = m_Tables->GetSequence(2);
    EXPECT_TRUE(e->hasExtra);
    EXPECT_EQ(e->extraKind, 5);
    EXPECT_EQ(e->extraValue, 6);
    EXPECT_FLOAT_EQ(e->extraA, 1.25f);
    EXPECT_FLOAT_EQ(e->paramA, 7.0f);
    EXPECT_FLOAT_EQ(e->paramB, 8.0f);
    EXPECT_TRUE(e->extraFlagA);
    // The input has f2 set to 2, so a test for merely non-zero would wrongly pass here. There is
    // no f3, which leaves the third flag false.
    EXPECT_FALSE(e->extraFlagB) << "only exactly 1";
    EXPECT_FALSE(e->extraFlagC);
    EXPECT_TRUE(e->IsKindOne());
    EXPECT_TRUE(e->IsKindOneAlt());
    EXPECT_FALSE(m_Tables->GetSequence(1)->hasExtra);
}

TEST_F(SequenceTablesTest, WindowsAndStepIndexes)
{
    ASSERT_TRUE(m_Tables->LoadAll());
    SequenceEntry* e = m_Tables->GetSequence(1);
    struct Case
    {
        bool active;
        float time;
        int expectValue; // 0: none
    };
    // With active true the search wants a window that has started and not ended, the start itself
    // included. With false it wants the first window that starts strictly later: at 0.5 that is 7
    // (start 1), at 1.0 it is 8 (start 5), and at 5.0 nothing is left.
    for (const Case& c : {Case{true, 0.5f, 0}, Case{true, 1.0f, 7}, Case{true, 1000.0f, 7}, Case{false, 0.5f, 7},
                          Case{false, 1.0f, 8}, Case{false, 5.0f, 0}})
    {
        Game::TimeWindow* w = e->FindWindow(c.active, c.time);
        // None of the windows in the input has the value 0, so 0 can stand for a null result.
        EXPECT_EQ(w != nullptr ? w->value : 0, c.expectValue) << c.active << " " << c.time;
    }
    // The first argument is matched against extraKind, with -1 for any, and the second against the
    // window's value, with 0 for any. Both must hold for the same window: 3 and 7 each occur, but
    // in different windows, so that pair is not found.
    EXPECT_TRUE(e->HasWindow(-1, 0));
    EXPECT_TRUE(e->HasWindow(3, 8));
    EXPECT_FALSE(e->HasWindow(3, 7));
    EXPECT_TRUE(e->HasWindow(2, 0));
    EXPECT_FALSE(e->HasWindow(9, 0));

    EXPECT_EQ(e->GetStepAt(0)->id, 10);
    // An index outside 0 to 2 gives null and one log line naming the entry and the index, so
    // callers have to check the pointer.
    EXPECT_EQ(e->GetStepAt(-1), nullptr);
    EXPECT_EQ(e->GetStepAt(3), nullptr);
    EXPECT_EQ(LogCount("SequenceEntry 1: no step at index -1"), 1);
    EXPECT_EQ(LogCount("SequenceEntry 1: no step at index 3"), 1);
}

TEST_F(SequenceTablesTest, PlacementsAndGroups)
{
    ASSERT_TRUE(m_Tables->LoadAll());
    Game::PlacementEntry* p = m_Tables->GetPlacement(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(p->anchor), "root");
    EXPECT_FLOAT_EQ(p->time, 1.5f);
    EXPECT_FLOAT_EQ(p->offset.z, 3.0f);
    EXPECT_FLOAT_EQ(p->rotation.y, 90.0f);
    EXPECT_TRUE(p->flagA);
    EXPECT_FALSE(p->flagB);
    EXPECT_EQ(p->option, 0) << "the text 0";
    // The default is -1, not 0, which lets a reader tell a missing option from one written as 0.
    EXPECT_EQ(m_Tables->GetPlacement(4)->option, -1) << "no option attribute";
    EXPECT_TRUE(m_Tables->HasPlacement(4));
    EXPECT_FALSE(m_Tables->HasPlacement(5));

    Game::StepGroup* g = m_Tables->GetGroup(8);
    ASSERT_EQ(tressel::ListCount(g->steps), 2);
    SequenceStep* s = m_Tables->GetGroupStep(80);
    // The list holds the same object that the lookup by id returns, not a copy.
    EXPECT_EQ(tressel::ListAt(g->steps, 0), s);
    EXPECT_EQ(s->kind, 2);
    // The slot attribute of a group step lands in the first item of listA, where a sequence step
    // puts la1.
    EXPECT_EQ(tressel::ListAt(s->listA, 0), 5);
    EXPECT_EQ(s->valueE, 6);
    EXPECT_EQ(s->valueF, 7);
    EXPECT_EQ(tressel::ListCount(m_Tables->GetGroup(9)->steps), 0);
}

TEST_F(SequenceTablesTest, LookupsOfMissingIds)
{
    ASSERT_TRUE(m_Tables->LoadAll());
    // Loading may have logged lines of its own; clearing them here makes the empty check below
    // speak for the queries alone.
    Lines().clear();
    EXPECT_EQ(m_Tables->GetGroup(0), nullptr);
    EXPECT_EQ(m_Tables->GetPlacement(0), nullptr);
    EXPECT_TRUE(Lines().empty()) << "id 0 is silent for groups and placements";
    // Id 0 is not special for sequences: it is reported like any other unknown id.
    EXPECT_EQ(m_Tables->GetSequence(0), nullptr);
    EXPECT_EQ(m_Tables->GetStep(99), nullptr);
    EXPECT_EQ(m_Tables->GetGroupStep(99), nullptr);
    EXPECT_EQ(m_Tables->GetGroup(77), nullptr);
    EXPECT_EQ(m_Tables->GetPlacement(77), nullptr);
    EXPECT_EQ(LogCount("no sequence 0"), 1);
    // LogCount looks for part of a line, but the group step message reads "no group step 99" and
    // doesn't contain this text, so each count stays at 1.
    EXPECT_EQ(LogCount("no step 99"), 1);
    EXPECT_EQ(LogCount("no group step 99"), 1);
    EXPECT_EQ(LogCount("no step group 77"), 1);
    EXPECT_EQ(LogCount("no placement 77"), 1);
}

TEST_F(SequenceTablesTest, DuplicateIdsFailTheirStageAndKeepWhatWasRead)
{
    struct Case
    {
        const char* file;
        std::string text;
        const char* stageWarning;
    };
    // In the first row the duplicate spans two files: id 1 already came from the first sequence
    // file. The other two rows repeat an id within a single file.
    const Case cases[] = {
        {SequenceTables::kSequenceFile2, "<sequences><s id=\"1\"/></sequences>", "the sequence files did not load"},
        {SequenceTables::kPlacementFile, "<placements><p id=\"1\"/><p id=\"1\"/></placements>",
         "the placement file did not load"},
        {SequenceTables::kGroupFile, "<groups><g id=\"1\"/><g id=\"1\"/></groups>", "the step group file did not load"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        Files()[c.file] = c.text;
        // A duplicate id is reported through the return value and a stage warning; LoadAll doesn't
        // raise for it.
        EXPECT_FALSE(m_Tables->LoadAll()) << c.file;
        EXPECT_EQ(LogCount(c.stageWarning), 1) << c.file;
        // For the first row this shows that the first file's sequences survive the failure; for
        // the others, that a failed placement or group stage doesn't discard the sequences.
        EXPECT_GE(m_Tables->SequenceCount(), 1) << "records before the duplicate stay";
    }
}

TEST_F(SequenceTablesTest, BadNumbersAndEmptyRoots)
{
    // A decimal comma is not accepted in a number. Unlike the rows further down, a bad field in a
    // placement makes LoadAll return false, and the offending record and the exception's name go
    // to the log.
    Files()[SequenceTables::kPlacementFile] = "<placements><p id=\"1\" ox=\"1,5\"/></placements>";
    EXPECT_FALSE(m_Tables->LoadAll()) << "a placement error is an orderly failure";
    EXPECT_EQ(LogCount("a placement record does not read: <p id=\"1\" ox=\"1,5\""), 1);
    EXPECT_EQ(LogCount("FormatException"), 1);

    SetUp();
    Files()[SequenceTables::kPlacementFile] = "<placements><p id=\"1\" flagA=\"yes\"/></placements>";
    EXPECT_FALSE(m_Tables->LoadAll());

    struct Case
    {
        const char* file;
        const char* text;
        const char* exception;
    };
    // These faults leave LoadAll as exceptions. A root without children raises, for placements
    // too, although a bad placement field does not. The sequence step with just an id lacks the
    // time and label that the fixture's sequence steps all carry, whereas a group step with just
    // an id loads. Hexadecimal text is refused for pa.
    const Case cases[] = {
        {SequenceTables::kSequenceFile1, "<sequences/>", "System.NullReferenceException"},
        {SequenceTables::kSequenceFile1, "<sequences><s id=\"1\"><step id=\"1\"/></s></sequences>",
         "System.NullReferenceException"},
        {SequenceTables::kSequenceFile1, "<sequences><s id=\"x\"/></sequences>", "System.FormatException"},
        {SequenceTables::kSequenceFile1, "<sequences><s id=\"1\" pa=\"0x10\"/></sequences>", "System.FormatException"},
        {SequenceTables::kPlacementFile, "<placements/>", "System.NullReferenceException"},
        {SequenceTables::kGroupFile, "<groups><g id=\"1\"><step id=\"2\" e=\"z\"/></g></groups>",
         "System.FormatException"},
    };
    for (const Case& c : cases)
    {
        // The reset has to come before the replacement, because it writes all four files again and
        // would undo it.
        SetUp();
        Files()[c.file] = c.text;
        EXPECT_EQ(RaisedBy([&] { m_Tables->LoadAll(); }), c.exception) << c.text;
    }
}
} // namespace
} // namespace DataTests
