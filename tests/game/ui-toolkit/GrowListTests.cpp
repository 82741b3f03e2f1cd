// The growable list: growth, clearing that keeps storage, trimming that hands out the
// list's own array, insertion and removal edges, the stable sort and the live enumerator.
#include <gc/gc.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using InternalCallTests::Raised;
using XUI::GrowList;

namespace
{
// Pins down the behaviour of a growable list whose backing array is exposed and is usually longer
// than the item count. Many expectations follow from that gap: slots past the count can be read
// and written, clearing leaves old values in place, and trimming replaces the storage with an
// array of exact length. A list without an array is a state of its own, in which indexing raises a
// null reference error while searches, Pop and enumeration answer as for an empty list.
class GrowListTest : public ToolkitTest
{
};

// Copies just the first count slots, because the array usually has spare ones behind them. With a
// count of 0 the array is not touched, so a list without one gives an empty vector.
std::vector<int32_t> Items(GrowList<int32_t>* list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->count; ++i)
        out.push_back(list->items->Items()[i]);
    return out;
}

// Fills the list through Add, so a list made from one to 32 values has an array of 32 slots.
// Several tests rely on those spare slots.
GrowList<int32_t>* ListOf(std::initializer_list<int32_t> values)
{
    GrowList<int32_t>* list = GrowList<int32_t>::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}
} // namespace

TEST_F(GrowListTest, ANewListHasNoArrayAndAnswersEmpty)
{
    GrowList<int32_t>* list = GrowList<int32_t>::New();
    EXPECT_EQ(list->items, nullptr);
    // There is no array to index yet, so the error is a null reference and not an index out of
    // range.
    EXPECT_EQ(Raised([&] { list->get_Item(0); }), "NullReferenceException: ");
    EXPECT_EQ(list->ToArray(), nullptr);
    EXPECT_FALSE(list->Contains(0));
    EXPECT_EQ(list->IndexOf(0), -1);
    // Pop on an empty list returns the item type's default value and raises nothing.
    EXPECT_EQ(list->Pop(), 0);
    int calls = 0;
    // The comparison counts its own calls; a count of 0 shows that Sort returned without
    // comparing.
    list->Sort([&](const int32_t&, const int32_t&) { return ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::string(tressel::ClassName(list->klass)), "GrowList`1");
}

TEST_F(GrowListTest, CapacityDoublesFrom32AndKeepsItemsInOrder)
{
    GrowList<int32_t>* list = GrowList<int32_t>::New();
    const struct
    {
        // This is a running total, not the number of items added by the row.
        int32_t adds;
        int32_t capacity;
    } cases[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {257, 512}};
    // One list grows through all rows. The row {33, 64} therefore adds a single item, the one that
    // no longer fits into 32 slots.
    int32_t added = 0;
    for (const auto& c : cases)
    {
        while (added < c.adds)
            list->Add(added++);
        EXPECT_EQ(list->Capacity(), c.capacity) << c.adds;
        EXPECT_EQ(list->count, c.adds);
    }
    // Each value equals its index, so an item lost or moved while the array was being replaced
    // shows up here.
    for (int32_t i = 0; i < list->count; ++i)
        ASSERT_EQ(list->get_Item(i), i);
}

TEST_F(GrowListTest, ClearKeepsStorageAndRefillsAllocateNothing)
{
    GrowList<MovraEngine::Vector3>* list = GrowList<MovraEngine::Vector3>::New();
    // 4096 is 32 doubled seven times, so the array ends up exactly full and refills of the same
    // size never have to grow it.
    for (int32_t i = 0; i < 4096; ++i)
        list->Add(MovraEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f));
    auto* storage = list->items;
    list->Clear();
    // The slot keeps its old value, no error below the array length.
    EXPECT_EQ(list->get_Item(0).x, 0.0f);
    EXPECT_EQ(list->get_Item(7).x, 7.0f);
    // Taken after the first fill, so growth is not counted. The collector's total only rises with
    // allocation and does not drop when memory is freed, so an equal total later means nothing was
    // allocated.
    const size_t before = GC_get_total_bytes();
    for (int round = 0; round < 20; ++round)
    {
        list->Clear();
        for (int32_t i = 0; i < 4096; ++i)
            list->Add(MovraEngine::Vector3(1.0f, 2.0f, static_cast<float>(i)));
    }
    EXPECT_EQ(GC_get_total_bytes(), before);
    EXPECT_EQ(list->items, storage);
    // Unlike Clear, Release gives up the array: the read of slot 0 that worked after Clear now
    // raises.
    list->Release();
    EXPECT_EQ(Raised([&] { list->get_Item(0); }), "NullReferenceException: ");
    EXPECT_EQ(list->count, 0);
}

TEST_F(GrowListTest, IndexChecksUseTheArrayLengthNotTheCount)
{
    GrowList<int32_t>* list = ListOf({5});
    // The list holds one item, but its array has 32 slots: index 31 is accepted and 32 is the
    // first to be refused.
    list->set_Item(31, 9);
    EXPECT_EQ(list->get_Item(31), 9);
    // Searching backwards from position 0 tests how the text starts, so the rest of the error
    // message is left open.
    EXPECT_EQ(Raised([&] { list->get_Item(32); }).rfind("IndexOutOfRangeException", 0), 0u);
    EXPECT_EQ(Raised([&] { list->set_Item(-1, 1); }).rfind("IndexOutOfRangeException", 0), 0u);
}

TEST_F(GrowListTest, InsertAppendsOutOfRangeAndShiftsInRange)
{
    const struct
    {
        int32_t index;
        std::vector<int32_t> expected;
    } cases[] = {
        {0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}, {-1, {1, 2, 9}}, {7, {1, 2, 9}},
    };
    // Indexes 0 and 1 shift the items behind them. Index 2 equals the count, and -1 and 7 lie
    // outside the list; all three append the 9.
    for (const auto& c : cases)
    {
        GrowList<int32_t>* list = ListOf({1, 2});
        list->Insert(c.index, 9);
        EXPECT_EQ(Items(list), c.expected) << c.index;
    }
    GrowList<int32_t>* full = GrowList<int32_t>::New();
    for (int32_t i = 0; i < 32; ++i)
        full->Add(i);
    // The array is full, so the insertion has to grow it to 64 before shifting; the last item, 31,
    // moves to slot 32.
    full->Insert(0, -1);
    EXPECT_EQ(full->Capacity(), 64);
    EXPECT_EQ(full->count, 33);
    EXPECT_EQ(full->get_Item(0), -1);
    EXPECT_EQ(full->get_Item(32), 31);
}

TEST_F(GrowListTest, RemovalKeepsOrderAndClearsTheVacatedSlot)
{
    GrowList<int32_t>* list = ListOf({1, 2, 3});
    // The 3 moves down into slot 1 and slot 2 is reset to 0. It can still be read because index
    // checks go by the array length.
    list->RemoveAt(1);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(list->get_Item(2), 0);
    // Indexes outside the items are ignored without an error.
    list->RemoveAt(3);
    list->RemoveAt(-1);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 3}));

    GrowList<int32_t>* twice = ListOf({1, 2, 2});
    // Just the first match goes, so one of the two 2s stays.
    EXPECT_TRUE(twice->Remove(2));
    EXPECT_EQ(Items(twice), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(twice->Remove(7));
    EXPECT_EQ(Items(twice), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(twice->Pop(), 2);
    // Pop resets the slot it empties too. In a list of references, a value left there would keep
    // its object reachable for the collector.
    EXPECT_EQ(twice->get_Item(1), 0);
    EXPECT_EQ(Items(twice), (std::vector<int32_t>{1}));
}

TEST_F(GrowListTest, EqualityFollowsTheItemType)
{
    GrowList<float>* floats = GrowList<float>::New();
    floats->Add(1.0f);
    floats->Add(NAN);
    // Under the float operator NaN equals nothing, so finding it at index 1 shows that the list
    // uses an equality in which NaN matches itself.
    EXPECT_EQ(floats->IndexOf(NAN), 1);

    GrowList<MovraEngine::Vector3>* vectors = GrowList<MovraEngine::Vector3>::New();
    vectors->Add(MovraEngine::Vector3(1.0f, NAN, 0.0f));
    EXPECT_TRUE(vectors->Contains(MovraEngine::Vector3(1.0f, NAN, 0.0f)));
    // Exact comparison, not the engine vector's approximate one.
    EXPECT_FALSE(vectors->Contains(MovraEngine::Vector3(1.000001f, NAN, 0.0f)));

    GrowList<tressel::String*>* texts = GrowList<tressel::String*>::New();
    texts->Add(nullptr);
    texts->Add(tressel::NewString("b"));
    // The searched text is a new object, so a match means that contents are compared. The null
    // entry in front does not stop the search.
    EXPECT_EQ(texts->IndexOf(tressel::NewString("b")), 1);
    EXPECT_EQ(texts->IndexOf(nullptr), 0);
    EXPECT_EQ(texts->IndexOf(tressel::NewString("B")), -1);

    GrowList<MovraEngine::Color32>* colours = GrowList<MovraEngine::Color32>::New();
    colours->Add(MovraEngine::Color32{1, 2, 3, 4});
    EXPECT_TRUE(colours->Contains(MovraEngine::Color32{1, 2, 3, 4}));
    EXPECT_FALSE(colours->Contains(MovraEngine::Color32{1, 2, 3, 5}));
}

TEST_F(GrowListTest, EngineObjectsCompareByTheEngineEquality)
{
    MovraEngine::GameObject* kept = ToolkitTests::MakeObject("Kept");
    MovraEngine::GameObject* gone = ToolkitTests::MakeObject("Gone");
    GrowList<MovraEngine::GameObject*>* list = GrowList<MovraEngine::GameObject*>::New();
    list->Add(gone);
    // The live object goes in second, so looking for it has to pass the destroyed entry.
    list->Add(kept);
    MovraEngine::Object::DestroyImmediate(gone);
    // A destroyed entry equals null under the engine's rule.
    EXPECT_EQ(list->IndexOf(nullptr), 0);
    EXPECT_EQ(list->IndexOf(kept), 1);
}

TEST_F(GrowListTest, ToArrayTrimsToTheCountAndSharesTheArray)
{
    GrowList<int32_t>* list = ListOf({1, 2, 3});
    // The 32-slot array is replaced by one of length 3, which becomes the list's storage. A second
    // call finds it already fitting and returns the same array.
    tressel::ArrayOf<int32_t>* array = list->ToArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->length, 3u);
    EXPECT_EQ(list->items, array);
    EXPECT_EQ(list->ToArray(), array);
    // The array is not a copy: a write through the list shows in what the caller holds.
    list->set_Item(0, 7);
    EXPECT_EQ(array->Items()[0], 7);

    GrowList<int32_t>* empty = ListOf({1});
    empty->Clear();
    // With no items left, trimming drops the storage altogether and returns null.
    EXPECT_EQ(empty->ToArray(), nullptr);
    EXPECT_EQ(empty->items, nullptr);
}

TEST_F(GrowListTest, SortIsStableAndSkipsShortLists)
{
    GrowList<int32_t>* list = ListOf({3, 1, 2});
    list->Sort([](const int32_t& l, const int32_t& r) { return l - r; });
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3}));

    // Keys are the tens; the units record the original order.
    GrowList<int32_t>* keyed = ListOf({31, 10, 32, 11, 20, 33, 12, 0});
    // 31, 32 and 33 share the key 3, and 10, 11 and 12 share the key 1, so a sort that is not
    // stable could swap their units.
    keyed->Sort([](const int32_t& l, const int32_t& r) { return l / 10 - r / 10; });
    EXPECT_EQ(Items(keyed), (std::vector<int32_t>{0, 10, 11, 12, 20, 31, 32, 33}));

    GrowList<int32_t>* one = ListOf({4});
    int calls = 0;
    one->Sort([&](const int32_t&, const int32_t&) { return ++calls; });
    EXPECT_EQ(calls, 0);
    GrowList<int32_t>* two = ListOf({2, 1});
    // Two items need comparing, so an empty comparison raises. With one item, below, it is never
    // called and passes.
    EXPECT_EQ(Raised([&] { two->Sort(GrowList<int32_t>::Comparison()); }), "NullReferenceException: ");
    one->Sort(GrowList<int32_t>::Comparison());
}

TEST_F(GrowListTest, TheEnumeratorReadsTheListLive)
{
    GrowList<int32_t>* list = ListOf({1, 2});
    auto e = list->GetEnumerator();
    std::vector<int32_t> seen;
    while (e.MoveNext())
    {
        seen.push_back(e.get_Current());
        // Adding during the first step is allowed: the count is read again on each move, so the 3
        // is still visited.
        if (seen.size() == 1)
            list->Add(3);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(e.MoveNext());
    EXPECT_EQ(Raised([&] { e.Reset(); }).rfind("NotSupportedException", 0), 0u);

    auto disposed = list->GetEnumerator();
    // Disposed before its first move, the enumerator yields nothing although the list holds two
    // items.
    disposed.Dispose();
    EXPECT_FALSE(disposed.MoveNext());
    GrowList<int32_t>* none = GrowList<int32_t>::New();
    auto empty = none->GetEnumerator();
    EXPECT_FALSE(empty.MoveNext());
}

// The untyped current item is the same item: a reference as itself, a value boxed.
TEST_F(GrowListTest, TheUntypedCurrentIsTheSameItem)
{
    GrowList<int32_t>* numbers = ListOf({7});
    auto e = numbers->GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    tressel::Object* boxed = e.get_CurrentObject();
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(tressel::ObjectClass(boxed), tressel::ClassOf<int32_t>());
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(boxed)), 7);

    GrowList<tressel::String*>* texts = GrowList<tressel::String*>::New();
    tressel::String* text = tressel::NewString("a");
    texts->Add(text);
    texts->Add(nullptr);
    auto t = texts->GetEnumerator();
    ASSERT_TRUE(t.MoveNext());
    EXPECT_EQ(t.get_CurrentObject(), text);
    // A null entry is still an item: the move succeeds and the current object is null.
    ASSERT_TRUE(t.MoveNext());
    EXPECT_EQ(t.get_CurrentObject(), nullptr);
}

TEST_F(GrowListTest, FillAndExpandToCapacity)
{
    GrowList<int32_t>* filled = ListOf({1, 2});
    // Slots 2 to 31 take the 9 and the count rises to 32; the two existing items are kept.
    filled->FillToCapacity(9);
    EXPECT_EQ(filled->count, 32);
    EXPECT_EQ(filled->get_Item(1), 2);
    EXPECT_EQ(filled->get_Item(2), 9);
    EXPECT_EQ(filled->get_Item(31), 9);

    GrowList<int32_t>* expanded = ListOf({1, 2});
    expanded->set_Item(5, 6);
    // Only the count changes, so the 6 written past the old count becomes an item and untouched
    // slots show 0.
    expanded->ExpandToCapacity();
    EXPECT_EQ(expanded->count, 32);
    EXPECT_EQ(expanded->get_Item(5), 6);
    EXPECT_EQ(expanded->get_Item(6), 0);

    GrowList<int32_t>* none = GrowList<int32_t>::New();
    // Without an array the capacity is 0, so neither call has anything to fill or creates storage.
    none->FillToCapacity(1);
    none->ExpandToCapacity();
    EXPECT_EQ(none->count, 0);
}

TEST_F(GrowListTest, TheClassOfAListTypeIsThereBeforeAnyListOfItWasMade)
{
    // Members taking a list are described in any order: the class is inflated when asked.
    tressel::Class* klass = tressel::ClassOf<GrowList<int64_t>>();
    // No other test in this file makes a list of int64_t, so the class cannot be left over from
    // one.
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, GrowList<int64_t>::ListClass());
    EXPECT_EQ(tressel::ClassOf<GrowList<int64_t>*>(), klass);
    EXPECT_EQ(GrowList<int64_t>::New()->klass, klass);
    EXPECT_NE(klass, tressel::ClassOf<GrowList<int32_t>>());
}
