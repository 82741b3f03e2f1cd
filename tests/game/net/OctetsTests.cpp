/*
 * Checks the growth, range edits, comparison, array sharing and text conversion of Octets. Used
 * shows only the bytes up to the count, so tests about storage look at the capacity separately.
 * The failure tests also look at what is left after the exception, since a call that raises must
 * keep the old bytes even where it has already grown the storage.
 */
#include "game/net/Octets.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using Game::QNET::Common::Octets;

namespace
{
class OctetsTest : public Fixture
{
};
} // namespace

TEST_F(OctetsTest, ConstructionCapacities)
{
    Octets* d = Octets::New();
    EXPECT_EQ(d->get_capacity(), 128);
    EXPECT_EQ(d->get_size(), 0);
    EXPECT_EQ(tressel::ArrayLength(d->get_buffer()), 128u); // whatever the count
    // A requested size is rounded up to a power of two, with 16 as the least: 0 gives 16, 17 gives
    // 32 and 1000 gives 1024.
    EXPECT_EQ(Octets::New(0)->get_capacity(), 16);
    EXPECT_EQ(Octets::New(17)->get_capacity(), 32);
    EXPECT_EQ(Octets::New(1000)->get_capacity(), 1024);
}

TEST_F(OctetsTest, ReserveGrowsFromNAlone)
{
    Octets* o = Octets::New();
    // Reserve is given a total size, and 100 fits into 128, so nothing grows. The later 129 rounds
    // up to 256, and the byte pushed in between is carried into the new storage.
    o->Reserve(100);
    EXPECT_EQ(o->get_capacity(), 128);
    o->PushByte(7);
    o->Reserve(129);
    EXPECT_EQ(o->get_capacity(), 256);
    EXPECT_EQ(Used(o), Bytes{7});

    Octets* small = Octets::New(0);
    small->Reserve(17);
    EXPECT_EQ(small->get_capacity(), 32);

    // Beyond 2^30 no power-of-two capacity fits a 32-bit size.
    EXPECT_TRUE(Raises<tressel::OutOfMemoryException>([&] { small->Reserve((1 << 30) + 1); }));
    // The failed call raises before it touches the capacity.
    EXPECT_EQ(small->get_capacity(), 32);
}

TEST_F(OctetsTest, ResizeEraseInsert)
{
    Octets* o = Octets::New();
    // Resize raises the count as well, so ten zero bytes become used content.
    o->Resize(10);
    EXPECT_EQ(Used(o), Bytes(10, 0));

    Octets* e = MakeOctets({0, 1, 2, 3, 4, 5, 6});
    // The end is exclusive: indexes 2, 3 and 4 go, and 4 of the 7 bytes are left.
    e->Erase(2, 5);
    EXPECT_EQ(Used(e), (Bytes{0, 1, 5, 6}));

    Octets* i = MakeOctets({1, 2});
    i->Insert(1, MakeOctets({8, 9}));
    EXPECT_EQ(Used(i), (Bytes{1, 8, 9, 2}));
    // Position 4 equals the count, which is allowed and appends.
    i->Insert(4, MakeOctets({7}));
    EXPECT_EQ(Used(i), (Bytes{1, 8, 9, 2, 7}));
    // A range of itself.
    i->Insert(0, i, 1, 2);
    // The two bytes from index 1 are 8, 9 as they stood before the insert. Opening the gap first
    // and then reading at index 1 would pick up 8, 1 instead.
    EXPECT_EQ(Used(i), (Bytes{8, 9, 1, 8, 9, 2, 7}));
}

TEST_F(OctetsTest, RangeFailuresLeaveTheBytes)
{
    Octets* o = MakeOctets({1, 2, 3});
    // With 3 bytes used, these ranges fail in different ways: an end past the count, an end before
    // the start, an insert position past the count, and a source range longer than its array.
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Erase(2, 5); }));
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Erase(2, 1); }));
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Insert(4, MakeOctets({9})); }));
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Insert(1, Game::QNET::NewByteArray(2), 1, 5); }));
    EXPECT_TRUE(Raises<tressel::NullReferenceException>([&] { o->Insert(0, static_cast<Octets*>(nullptr)); }));
    EXPECT_EQ(Used(o), (Bytes{1, 2, 3}));
}

// The reserve runs before the copy, so a copy that fails keeps the grown capacity and the old bytes.
TEST_F(OctetsTest, FailedCopiesKeepTheirReserve)
{
    Octets* o = Octets::New(0);
    o->Replace(MakeOctets({1, 2, 3}));
    ASSERT_EQ(o->get_capacity(), 16);
    // The 16 bytes of storage have no room for 20 more, so they grow to 32 before the copy finds
    // only one byte behind offset 1. The Replace below asks for 40 and so leaves 64.
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Insert(1, Game::QNET::NewByteArray(2), 1, 20); }));
    EXPECT_EQ(o->get_capacity(), 32);
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Replace(Game::QNET::NewByteArray(4), 2, 40); }));
    EXPECT_EQ(o->get_capacity(), 64);
    EXPECT_EQ(Used(o), (Bytes{1, 2, 3}));
}

TEST_F(OctetsTest, ReplaceFailureWarnsWithoutTheBytes)
{
    Octets* source = MakeOctets({0xAA, 0xBB, 0xCC});
    Octets* o = MakeOctets({1, 2});
    // The source is the whole storage of 128 bytes, not just its three used ones, so the count has
    // to pass the capacity to fail: 1 + 200 is more than 128.
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { o->Replace(source->buffer, 1, 200); }));
    EXPECT_EQ(Used(o), (Bytes{1, 2}));
    EXPECT_TRUE(ConsoleHas("copy of 200 bytes from offset 1 failed"));
    EXPECT_TRUE(ConsoleHas("used 2"));
    // The source's bytes (170, 187, 204 in decimal) are never written out. Only the message is
    // searched: the location line after it carries the source's path, which may hold any digits.
    const std::string console = ConsoleText();
    // Without the marker, find returns npos and substr keeps the whole text, so the search still
    // covers everything.
    const std::string message = console.substr(0, console.find("(Filename:"));
    EXPECT_EQ(message.find("170"), std::string::npos) << message;
    EXPECT_EQ(message.find("187"), std::string::npos) << message;

    EXPECT_TRUE(Raises<tressel::NullReferenceException>([&] { o->Replace(static_cast<Game::QNET::ByteArray*>(nullptr), 0, 1); }));
    EXPECT_TRUE(ConsoleHas("no source array"));

    o->Replace(source);
    EXPECT_EQ(Used(o), (Bytes{0xAA, 0xBB, 0xCC}));
    // Offset and count pick the middle byte, and the new content takes the place of all three old
    // ones.
    o->Replace(source, 1, 1);
    EXPECT_EQ(Used(o), (Bytes{0xBB}));
}

TEST_F(OctetsTest, ByteAccessIsBoundedByCapacity)
{
    Octets* o = Octets::New(0);
    // Capacity is 16 and one byte is used. Index 3 lies past the count but can still be written
    // and read; 16 and -1 are the nearest indexes outside.
    o->PushByte(5);
    o->SetByte(3, 9);
    // Stale storage past the count is readable; the capacity is the bound.
    EXPECT_EQ(o->GetByte(1), 0);
    EXPECT_EQ(o->GetByte(3), 9);
    EXPECT_EQ(o->GetByte(15), 0);
    EXPECT_TRUE(Raises<tressel::IndexOutOfRangeException>([&] { o->GetByte(16); }));
    EXPECT_TRUE(Raises<tressel::IndexOutOfRangeException>([&] { o->SetByte(-1, 0); }));
}

TEST_F(OctetsTest, CompareEqualsHash)
{
    // Length decides before content: 2 - 3 gives -1 although 9 is greater than 1. With equal
    // lengths the result is the difference of the bytes taken as unsigned, so the next check gives
    // 255 - 1 = 254.
    EXPECT_EQ(MakeOctets({9, 9})->CompareTo(MakeOctets({1, 1, 1})), -1);
    EXPECT_EQ(MakeOctets({0xFF})->CompareTo(MakeOctets({0x01})), 254);
    EXPECT_EQ(MakeOctets({1, 2})->CompareTo(MakeOctets({1, 2})), 0);
    EXPECT_TRUE(Raises<tressel::InvalidCastException>(
        [&] { MakeOctets({1})->CompareTo(static_cast<tressel::Object*>(Text("x"))); }));

    Octets* a = MakeOctets({1, 2});
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(MakeOctets({1, 2})));
    EXPECT_FALSE(a->Equals(MakeOctets({1, 3})));
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(Text("x")));

    // The hash starts at 1 and takes each byte as hash * 31 + byte, so a single 5 gives 36 and no
    // bytes give 1.
    EXPECT_EQ(MakeOctets({5})->GetHashCode(), 36);
    EXPECT_EQ(Octets::New()->GetHashCode(), 1);
    EXPECT_EQ(MakeOctets({1, 2})->GetHashCode(), (31 + 1) * 31 + 2);
    // An object made by NewObject alone hashes to 0, unlike the empty one from New.
    Octets* bare = static_cast<Octets*>(tressel::NewObject(tressel::ClassOf<Octets>()));
    EXPECT_EQ(bare->GetHashCode(), 0);
}

TEST_F(OctetsTest, AdoptingFormsShareTheArray)
{
    Game::QNET::ByteArray* array = Game::QNET::NewByteArray(4);
    // Wrap keeps the given array itself, so a write through either side is seen by the other. The
    // size 2 limits only the used bytes; without it the whole array of 4 counts.
    Octets* wrapped = Octets::Wrap(array, 2);
    EXPECT_EQ(wrapped->get_buffer(), array);
    EXPECT_EQ(wrapped->get_size(), 2);
    wrapped->SetByte(0, 42);
    EXPECT_EQ(array->Items()[0], 42);
    EXPECT_EQ(Octets::Wrap(array)->get_size(), 4);

    // New copies the array, which is why the shared one still holds 42 after this write.
    Octets* copy = Octets::New(array);
    copy->SetByte(0, 1);
    EXPECT_EQ(array->Items()[0], 42);
    Octets* clone = wrapped->Clone();
    EXPECT_NE(clone->get_buffer(), array);
    EXPECT_EQ(Used(clone), (Bytes{42, 0}));

    Octets* x = MakeOctets({1});
    Octets* y = MakeOctets({2, 3});
    x->Swap(y);
    EXPECT_EQ(Used(x), (Bytes{2, 3}));
    EXPECT_EQ(Used(y), (Bytes{1}));
}

TEST_F(OctetsTest, Strings)
{
    Octets* o = Octets::FromString(Text("h\xC3\xA9"), Text("utf-8"));
    EXPECT_EQ(Used(o), (Bytes{'h', 0xC3, 0xA9}));
    EXPECT_EQ(tressel::StringToUtf8(o->ToString()), "h\xC3\xA9");
    // Offset and length count bytes: the two bytes from index 1 form one character.
    EXPECT_EQ(tressel::StringToUtf8(o->GetString(1, 2)), "\xC3\xA9");

    Octets* u = Octets::New();
    u->SetUnicodeString(Text("hi"));
    // UTF-16 with the low byte first and no byte order mark.
    EXPECT_EQ(Used(u), (Bytes{'h', 0, 'i', 0}));
    EXPECT_EQ(tressel::StringToUtf8(u->GetUnicodeString()), "hi");
    EXPECT_EQ(tressel::StringToUtf8(u->GetString(Text("unicode"))), "hi");

    u->SetString(Text("abc"));
    EXPECT_EQ(Used(u), (Bytes{'a', 'b', 'c'}));

    // An unknown encoding name fails in the lookup; decoding by name reports a plain error.
    EXPECT_TRUE(Raises<tressel::ArgumentException>([&] { Octets::FromString(Text("x"), Text("no-such")); }));
    // An exact comparison with the base class: the ArgumentException that the lookup raises must
    // not reach the caller here.
    EXPECT_EQ(RaisedClass([&] { u->GetString(Text("no-such")); }), tressel::ClassOf<tressel::Exception>());
}

TEST_F(OctetsTest, DumpWritesDecimalBytes)
{
    MakeOctets({1, 200, 3})->Dump();
    // The whole console text is compared, so this also shows that nothing else was printed. Bytes
    // are unsigned, with a space after each one and then a line end.
    EXPECT_EQ(ConsoleText(), "1 200 3 \n");
}
