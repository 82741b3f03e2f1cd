// The XML configuration table: records by id and key, groups and their entries' keys, the
// conversions of every field, reloads and the errors of bad input.
#include "game/systems/data/ConfigTable.h"

#include "platform/tressel/ListOps.h"
#include "tests/game/systems/data/DataTestSupport.h"

namespace DataTests
{
namespace
{
using Game::ConfigGroup;
using Game::ConfigRecord;
using Game::ConfigTable;

// The children go in as raw XML, so a caller can nest further elements such as the pair node.
std::string Record(int id, const std::string& children) { return "<r id=\"" + std::to_string(id) + "\">" + children + "</r>"; }
// The value is not escaped: a quote, an ampersand or a less-than sign in it would make the
// document malformed.
std::string Child(const std::string& tag, const std::string& value) { return "<" + tag + " value=\"" + value + "\"/>"; }

class ConfigTableTest : public DataTest
{
protected:
    // The check is an EXPECT because the fatal ASSERT macros return without a value and so can't
    // be used in a function that returns a pointer. After a failed Init the caller still receives
    // the table.
    ConfigTable* LoadWith(const std::string& body)
    {
        // The file must be in the map before Init, which already fills the table from it. The body
        // is wrapped in the root here, so a test passes just its sections, in the order it wants
        // to try.
        Files()[ConfigTable::kFileName] = "<table>" + body + "</table>";
        ConfigTable* table = ConfigTable::New();
        EXPECT_TRUE(table->Init());
        return table;
    }
};

TEST_F(ConfigTableTest, EveryFieldReadsFromItsChild)
{
    // The odd spellings are deliberate: booleans are read without regard to case or surrounding
    // blanks, hex digits may follow 0x or #x, and the unknown element at the end must be passed
    // over without an error. There is no flag4 child, so its default can be checked.
    const std::string children = Child("name", "Sword") + Child("key", "100") + Child("int1", "3") +
                                 Child("flag1", "True") + Child("flag2", " false ") + Child("flag3", "TRUE") +
                                 Child("int2", "-2") + Child("int3", "3") + Child("int4", "4") + Child("int5", "5") +
                                 Child("hex1", "0x1F") + Child("hex2", "#x ff ") + Child("int6", "6") +
                                 Child("int7", "7") + Child("flag5", "true") + Child("int8", "8") +
                                 "<pair><p a=\"11\" b=\"-12\"/></pair><unknown value=\"x\"/>";
    ConfigTable* table = LoadWith("<records>" + Record(5, children) + "</records>");
    ConfigRecord* r = table->GetRecord(5);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(r->name), "Sword");
    EXPECT_EQ(r->key, 100);
    EXPECT_EQ(r->int1, 3);
    EXPECT_TRUE(r->flag1);
    EXPECT_FALSE(r->flag2);
    EXPECT_TRUE(r->flag3);
    EXPECT_FALSE(r->flag4) << "missing";
    EXPECT_EQ(r->int2, -2);
    EXPECT_EQ(r->int5, 5);
    // 1 * 16 + 15 = 31, and below 15 * 16 + 15 = 255.
    EXPECT_EQ(r->hex1, 31) << "0x1F";
    EXPECT_EQ(r->hex2, 255) << "prefix, then white space around the digits";
    EXPECT_EQ(r->int6, 6);
    EXPECT_EQ(r->int7, 7);
    EXPECT_TRUE(r->flag5);
    EXPECT_EQ(r->int8, 8);
    // The pair comes from the a and b attributes of the node nested in the pair element, not from
    // a value attribute like the other fields.
    EXPECT_EQ(r->pairA, 11);
    EXPECT_EQ(r->pairB, -12);
    EXPECT_EQ(table->GetRecord(6), nullptr);
}

TEST_F(ConfigTableTest, EmptyAndMissingValuesGiveZero)
{
    // Three kinds of absence are covered: an empty value attribute, a child without the attribute
    // and a record with no children. Numbers fall back to 0, while a missing name stays null, so a
    // reader of the name has to allow for null.
    ConfigTable* table = LoadWith("<records>" + Record(1, Child("int1", "") + "<key/>") + Record(2, "") +
                                  "</records>");
    EXPECT_EQ(table->GetRecord(1)->int1, 0);
    EXPECT_EQ(table->GetRecord(1)->key, 0);
    EXPECT_EQ(table->GetRecord(2)->name, nullptr);
}

TEST_F(ConfigTableTest, DuplicateIdsKeepTheFirstAndFindByKeyTakesTheEarliest)
{
    // Ids arrive as 1, 2, 1. The last record is dropped with one log line, which leaves two, and
    // records 1 and 2 share key 7 so that the lookup by key has a tie to settle.
    ConfigTable* table = LoadWith("<records>" + Record(1, Child("name", "first") + Child("key", "7")) +
                                  Record(2, Child("key", "7")) + Record(1, Child("name", "second")) + "</records>");
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(tressel::StringToUtf8(table->GetRecord(1)->name), "first");
    EXPECT_EQ(LogCount("record id 1 appears twice"), 1);
    EXPECT_EQ(table->FindByKey(7)->id, 1);
    EXPECT_EQ(table->FindByKey(8), nullptr);
}

TEST_F(ConfigTableTest, GroupsCopyTheKeysOfTheirRecordsWhereverTheSectionsStand)
{
    // The group section first: keys are filled after the whole file.
    ConfigTable* table =
        LoadWith("<groups><g name=\"a\"><e id=\"1\" flag=\"True\"/><e id=\"9\"/></g><g name=\"b\"/></groups>"
                 "<records>" +
                 Record(1, Child("key", "40")) + "</records><other/>");
    tressel::List<ConfigGroup*>* groups = table->get_Groups();
    ASSERT_EQ(tressel::ListCount(groups), 2);
    ConfigGroup* a = tressel::ListAt(groups, 0);
    EXPECT_EQ(tressel::StringToUtf8(a->name), "a");
    // Both entries are kept although id 9 matches no record: an unresolved entry stays in its
    // group with key 0 instead of being removed.
    ASSERT_EQ(tressel::ListCount(a->entries), 2);
    EXPECT_EQ(tressel::ListAt(a->entries, 0)->key, 40);
    EXPECT_TRUE(tressel::ListAt(a->entries, 0)->flag);
    EXPECT_EQ(tressel::ListAt(a->entries, 1)->key, 0) << "an entry without a record";
    EXPECT_FALSE(tressel::ListAt(a->entries, 1)->flag);
    EXPECT_EQ(tressel::ListCount(tressel::ListAt(groups, 1)->entries), 0);
}

TEST_F(ConfigTableTest, ASecondLoadReplacesRecordsAndGroups)
{
    // LoadWith has already loaded the file once through Init, so the explicit Load below is the
    // second pass over the same text.
    ConfigTable* table = LoadWith("<records>" + Record(1, "") + "</records><groups><g name=\"a\"/></groups>");
    table->set_Selection(4);
    table->Load();
    // A repeated id is dropped anyway, so this count alone would not reveal old records left in
    // place. The group count below does, since it would grow to 2 if the list were not replaced.
    EXPECT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(tressel::ListCount(table->get_Groups()), 1) << "groups are not appended again";
    // The selection is set by the caller and not read from the file, so a reload has to leave it
    // alone.
    EXPECT_EQ(table->get_Selection(), 4);
}

TEST_F(ConfigTableTest, BadInputRaisesAndNamesTheFault)
{
    struct Case
    {
        // The label names the row in a failure, since the file text is long and differs between
        // rows by just a few characters.
        const char* label;
        std::string file;
        // Null means that the kind of exception is left open and the load merely has to raise
        // something.
        const char* exception;
    };
    // Each file is a whole document, because the truncated one could not be built through
    // LoadWith, which closes the root. The value 2147483648 is one more than a signed 32-bit
    // integer holds, and the text 1 is no boolean here.
    const Case cases[] = {
        {"malformed number", "<table><records>" + Record(1, Child("key", "12x")) + "</records></table>",
         "System.FormatException"},
        {"boolean text", "<table><records>" + Record(1, Child("flag1", "1")) + "</records></table>",
         "System.FormatException"},
        {"pair without a node", "<table><records>" + Record(1, "<pair/>") + "</records></table>",
         "System.InvalidCastException"},
        {"hex without digits", "<table><records>" + Record(1, Child("hex1", "0x")) + "</records></table>",
         "System.FormatException"},
        {"overflow", "<table><records>" + Record(1, Child("int2", "2147483648")) + "</records></table>",
         "System.OverflowException"},
        {"truncated XML", "<table><records><r id=\"1\">", nullptr},
    };
    for (const Case& c : cases)
    {
        Files()[ConfigTable::kFileName] = c.file;
        // A new table for each row keeps whatever a failed load left behind out of the next one.
        ConfigTable* table = ConfigTable::New();
        const std::string raised = RaisedBy([&] { table->Load(); });
        if (c.exception != nullptr)
        {
            EXPECT_EQ(raised, c.exception) << c.label;
        }
        else
        {
            EXPECT_NE(raised, "") << c.label;
        }
    }
    // With the map empty the reader answers nullopt, and Load must raise for that too instead of
    // leaving an empty table.
    Files().clear();
    ConfigTable* table = ConfigTable::New();
    EXPECT_NE(RaisedBy([&] { table->Load(); }), "") << "missing file";
}
} // namespace
} // namespace DataTests
