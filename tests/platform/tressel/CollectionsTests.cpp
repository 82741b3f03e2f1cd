// The class library's hash table, array list and enumeration parsing, as the tween
// engine's argument tables and registry use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/ArrayList.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Hashtable.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
// Exercises the hash table, the array list and enumeration parsing through the same calls the
// runtime's users make. Small helpers box and unbox integers, turn managed strings into UTF-8 and
// reduce a raised managed exception to its class name, so a test can compare plain values. The
// enumeration declared first is registered with the class library under the test image, and the
// parsing tests then reach it through its class. Its values leave a gap between 1 and 7, which
// lets a test ask for a number that has no member.
enum class Weather : int32_t
{
    Sunny = 0,
    Rainy = 1,
    SnowStorm = 7,
};

// Parsing and name lookup work from the names given here, so a member added to the enumeration
// needs a line here too.
ClassDef<Weather, void> s_Weather(kTestImage, "Tests", "Weather", [](ClassBuilder<Weather>& c) {
    c.EnumMember("Sunny", Weather::Sunny);
    c.EnumMember("Rainy", Weather::Rainy);
    c.EnumMember("SnowStorm", Weather::SnowStorm);
});

class CollectionsTests : public TresselTest
{
};

template <class F>
std::string RaisedName(F action)
{
    try
    {
        action();
    }
    catch (const ManagedException& e)
    {
        return ExceptionClassName(e.GetObject());
    }
    return "<none>";
}

Object* BoxInt(int32_t value) { return Box(ClassOf<int32_t>(), &value); }

// The cast checks nothing: the object must be a non-null box of an int32_t.
int32_t UnboxInt(Object* boxed) { return *static_cast<int32_t*>(Unbox(boxed)); }

std::string Text(Object* text) { return StringToUtf8(static_cast<String*>(text)); }

TEST_F(CollectionsTests, HashtableComparesTextKeysExactlyAndOtherKeysByReference)
{
    // Each lookup below builds a new string, so a hit proves that text keys match by content and
    // not by address.
    Hashtable* table = Hashtable::New();
    table->Add(NewString("Speed"), BoxInt(1));
    table->Add(NewString("speed"), BoxInt(2));
    EXPECT_EQ(table->get_Count(), 2);
    EXPECT_EQ(UnboxInt(table->get_Item(NewString("Speed"))), 1);
    EXPECT_EQ(UnboxInt(table->get_Item(NewString("speed"))), 2);
    // A missing key reads as null and raises nothing.
    EXPECT_EQ(table->get_Item(NewString("SPEED")), nullptr);

    // The box is kept in a variable because only this very object finds the entry again.
    Object* key = BoxInt(5);
    table->Add(key, BoxInt(3));
    EXPECT_TRUE(table->ContainsKey(key));
    EXPECT_FALSE(table->ContainsKey(BoxInt(5))) << "a boxed key of equal value is another object";
}

TEST_F(CollectionsTests, HashtableRefusesADuplicateAddButSetReplaces)
{
    Hashtable* table = Hashtable::New();
    table->Add(NewString("uid"), NewString("a"));
    EXPECT_EQ(RaisedName([&] { table->Add(NewString("uid"), NewString("b")); }), "System.ArgumentException");
    // The refused Add must leave the first value in place.
    EXPECT_EQ(Text(table->get_Item(NewString("uid"))), "a");
    table->set_Item(NewString("uid"), NewString("c"));
    EXPECT_EQ(table->get_Count(), 1);
    EXPECT_EQ(Text(table->get_Item(NewString("uid"))), "c");
    EXPECT_EQ(RaisedName([&] { table->get_Item(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { Hashtable::New(-1); }), "System.ArgumentOutOfRangeException");
}

TEST_F(CollectionsTests, HashtableRemovesClearsAndCopiesShallowly)
{
    // Three entries go into a table created with 2, so the number given at creation is no upper
    // limit.
    Hashtable* table = Hashtable::New(2);
    Object* shared = NewString("shared value");
    for (const char* key : {"a", "b", "c"})
        table->Add(NewString(key), shared);
    table->Remove(NewString("b"));
    // Removing a key that is not there is a quiet no-op; the count goes from 3 to 2 through "b"
    // alone.
    table->Remove(NewString("absent"));
    ASSERT_EQ(table->get_Count(), 2);
    EXPECT_EQ(Text(table->KeyAt(0)), "a");
    // "c" moves from position 2 to 1: removal closes the gap and keeps the insertion order.
    EXPECT_EQ(Text(table->KeyAt(1)), "c");

    Hashtable* copy = table->Clone();
    ASSERT_EQ(copy->get_Count(), 2);
    EXPECT_EQ(copy->get_Item(NewString("c")), shared) << "values are shared, not copied";
    copy->set_Item(NewString("d"), shared);
    EXPECT_EQ(table->get_Count(), 2) << "the copy is a table of its own";
    table->Clear();
    EXPECT_EQ(table->get_Count(), 0);
    // Two cloned entries plus "d" make 3, and clearing the source takes none of them away.
    EXPECT_EQ(copy->get_Count(), 3);
}

TEST_F(CollectionsTests, HashtableEnumeratesEntriesInInsertionOrderAndNoticesChanges)
{
    Hashtable* table = Hashtable::New();
    table->Add(NewString("first"), BoxInt(1));
    table->Add(NewString("second"), BoxInt(2));
    auto* entries = static_cast<HashtableEnumerator*>(table->GetEnumerator());
    // A new enumerator stands before the first entry, so reading the current one is an error until
    // MoveNext has returned true.
    EXPECT_EQ(RaisedName([&] { entries->get_Current(); }), "System.InvalidOperationException");
    std::vector<std::string> keys;
    std::vector<int32_t> values;
    while (entries->MoveNext())
    {
        // The current element is a boxed key and value pair, while get_Value gives the value
        // directly; the loop reads the key one way and the value the other.
        auto* entry = static_cast<DictionaryEntry*>(Unbox(entries->get_Current()));
        keys.push_back(Text(entry->key));
        values.push_back(UnboxInt(entries->get_Value()));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(entries->MoveNext());

    entries->Reset();
    ASSERT_TRUE(entries->MoveNext());
    // Setting a new key changes the table under a running enumeration, and the next MoveNext
    // raises instead of going on.
    table->set_Item(NewString("third"), BoxInt(3));
    EXPECT_EQ(RaisedName([&] { entries->MoveNext(); }), "System.InvalidOperationException");
}

TEST_F(CollectionsTests, HashtableIsTheClassLibrarysClass)
{
    Class* klass = ClassOf<Hashtable>();
    EXPECT_EQ(ClassFullName(klass), "System.Collections.Hashtable");
    EXPECT_EQ(FindClassByTypeName("System.Collections.Hashtable"), klass);
    EXPECT_EQ(std::string(ClassImage(klass)->name), kCoreLibraryImageName);
}

TEST_F(CollectionsTests, ArrayListInsertsAddsAndRemovesInOrder)
{
    ArrayList* list = ArrayList::New();
    Object* a = NewString("a");
    Object* b = NewString("b");
    Object* c = NewString("c");
    // Add returns the index at which the element was placed.
    EXPECT_EQ(list->Add(b), 0);
    list->Insert(0, a);
    // Index 2 equals the count here, which Insert accepts as an append.
    list->Insert(2, c);
    for (int i = 0; i < 6; ++i)
        list->Add(BoxInt(i));
    ASSERT_EQ(list->get_Count(), 9);
    EXPECT_EQ(list->get_Item(0), a);
    EXPECT_EQ(list->get_Item(1), b);
    EXPECT_EQ(list->get_Item(2), c);
    // Three strings and six boxes make 9 elements, so index 8 holds the last box, made from i = 5.
    EXPECT_EQ(UnboxInt(list->get_Item(8)), 5);

    list->RemoveAt(1);
    EXPECT_EQ(list->get_Item(1), c);
    list->Remove(a);
    list->Remove(NewString("c")) /* another object of equal text: not in the list */;
    EXPECT_EQ(list->get_Item(0), c);
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_FALSE(list->Contains(a));
    list->set_Item(0, b);
    EXPECT_EQ(list->get_Item(0), b);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
}

TEST_F(CollectionsTests, ArrayListRaisesForIndicesOutsideTheList)
{
    ArrayList* list = ArrayList::New();
    list->Add(NewString("only"));
    const char* range = "System.ArgumentOutOfRangeException";
    // With one element, index 1 is the first one past the end.
    EXPECT_EQ(RaisedName([&] { list->get_Item(1); }), range);
    EXPECT_EQ(RaisedName([&] { list->get_Item(-1); }), range);
    EXPECT_EQ(RaisedName([&] { list->set_Item(1, nullptr); }), range);
    // Inserting at 1 would be an append, so the first refused position for Insert is 2.
    EXPECT_EQ(RaisedName([&] { list->Insert(2, nullptr); }), range);
    EXPECT_EQ(RaisedName([&] { list->RemoveAt(1); }), range);
    EXPECT_EQ(list->get_Count(), 1);
}

TEST_F(CollectionsTests, EnumParsingReadsNamesAndNumbers)
{
    Class* weather = ClassOf<Weather>();
    // Parses the text and unboxes the result. A parsing error leaves the lambda as a managed
    // exception, which RaisedName catches further down.
    auto parsed = [&](const char* text, bool ignoreCase) {
        return *static_cast<Weather*>(Unbox(EnumParseClass(weather, NewString(text), ignoreCase)));
    };
    EXPECT_EQ(parsed("Rainy", false), Weather::Rainy);
    EXPECT_EQ(parsed("snowstorm", true), Weather::SnowStorm);
    EXPECT_EQ(parsed("  SNOWSTORM ", true), Weather::SnowStorm);
    EXPECT_EQ(parsed("7", false), Weather::SnowStorm);
    // A number need not belong to a declared member: -3 comes back as the value -3.
    EXPECT_EQ(parsed("-3", false), static_cast<Weather>(-3));
    EXPECT_EQ(ObjectClass(EnumParseClass(weather, NewString("Sunny"), false)), weather);

    EXPECT_EQ(RaisedName([&] { parsed("rainy", false); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { parsed("Hail", true); }), "System.ArgumentException");
    // Blank text is a bad argument, whereas a null text below gets the exception kept for nulls.
    EXPECT_EQ(RaisedName([&] { parsed(" ", true); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { EnumParseClass(weather, nullptr, true); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { EnumParseClass(ClassOf<int32_t>(), NewString("1"), true); }),
              "System.ArgumentException");

    Object* boxed = nullptr;
    EXPECT_FALSE(EnumTryParse(weather, NewString("Hail"), true, &boxed));
    // A failed try reports false, raises nothing and leaves the result null.
    EXPECT_EQ(boxed, nullptr);
    EXPECT_TRUE(EnumTryParse(weather, NewString("rAINY"), true, &boxed));
    EXPECT_EQ(*static_cast<Weather*>(Unbox(boxed)), Weather::Rainy);
    EXPECT_STREQ(EnumMemberName(weather, 7), "SnowStorm");
    // 2 lies in the gap between Rainy and SnowStorm, so it has no name.
    EXPECT_EQ(EnumMemberName(weather, 2), nullptr);
}

TEST_F(CollectionsTests, EnumParseIsAMethodOfSystemEnum)
{
    MethodHandle parse = FindMethod(FindClassByTypeName("System.Enum"), "Parse", 3);
    ASSERT_TRUE(parse);
    Object* type = TypeObjectForClass(ClassOf<Weather>());
    String* text = NewString("rainy");
    bool ignoreCase = true;
    // References go into the array as they are, while the bool is passed by its address.
    void* arguments[] = {type, text, &ignoreCase};
    Object* result = CallMethod(parse.method, nullptr, arguments);
    EXPECT_EQ(*static_cast<Weather*>(Unbox(result)), Weather::Rainy);
}
} // namespace
