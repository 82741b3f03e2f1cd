/*
 * Checks the byte layouts that OctetsStream, the vectors and Int16List write and read, and how
 * they fail on short or ill-typed input. The cases build a stream from literal bytes or run a
 * writer on a new one, then compare the used bytes, the read position or the class of the raised
 * exception. Reads move one position through the stream, so the order of the calls within a test
 * is part of what it checks.
 */
#include <cmath>

#include "game/net/Int16List.h"
#include "game/net/Vectors.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using Game::QNET::Common::MarshalException;
using Game::QNET::Common::Octets;
using Game::QNET::Common::OctetsStream;

namespace
{
class OctetsStreamTest : public Fixture
{
};

// Runs the writer on a new stream, so the result holds that writer's bytes and nothing else.
Bytes Written(const std::function<void(OctetsStream*)>& write)
{
    OctetsStream* s = OctetsStream::New();
    write(s);
    return Used(s);
}
} // namespace

// One row per writer. Integers and floating-point values go out highest byte first, while the
// "unicode" text row has the low byte first: 'h' becomes 'h', 0. Counted data starts with its
// length in bytes, not characters, so the two-character text with an accented letter has length 3.
// The push row has no length in front and takes only the first 2 of its 3 source bytes.
TEST_F(OctetsStreamTest, FixedWidthWritersAreBigEndian)
{
    struct Case
    {
        const char* what;
        std::function<void(OctetsStream*)> write;
        // The whole expected content of the stream. For "compact 100" the value does not fit the 6
        // magnitude bits of the one-byte signed form, so it takes two bytes: 0x8000 + 0x64 gives
        // 0x80, 0x64.
        Bytes bytes;
    } cases[] = {
        {"byte", [](OctetsStream* s) { s->WriteByte(uint8_t(0x1FF & 0xFF)); }, {0xFF}},
        {"sbyte", [](OctetsStream* s) { s->WriteByte(int8_t(-2)); }, {0xFE}},
        {"bool", [](OctetsStream* s) { s->WriteBool(true)->WriteBool(false); }, {1, 0}},
        {"int16", [](OctetsStream* s) { s->WriteInt16(int16_t(-2)); }, {0xFF, 0xFE}},
        {"uint16", [](OctetsStream* s) { s->WriteInt16(uint16_t(0x1234)); }, {0x12, 0x34}},
        {"int32", [](OctetsStream* s) { s->WriteInt32(int32_t(0x01020304)); }, {1, 2, 3, 4}},
        {"uint32", [](OctetsStream* s) { s->WriteInt32(uint32_t(0xFFFFFFFE)); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"int64", [](OctetsStream* s) { s->WriteInt64(int64_t(0x0102030405060708)); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"uint64", [](OctetsStream* s) { s->WriteInt64(~uint64_t(0)); }, Bytes(8, 0xFF)},
        {"float", [](OctetsStream* s) { s->WriteFloat(1.0f); }, {0x3F, 0x80, 0, 0}},
        {"double", [](OctetsStream* s) { s->WriteDouble(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"compact 100", [](OctetsStream* s) { s->WriteCompactSInt(100); }, {0x80, 0x64}},
        {"empty octets", [](OctetsStream* s) { s->Marshal(Octets::New()); }, {0x00}},
        {"octets", [](OctetsStream* s) { s->Marshal(MakeOctets({7, 8})); }, {0x02, 7, 8}},
        {"byte array", [](OctetsStream* s) { s->Marshal(Game::QNET::NewByteArray(1)); }, {0x01, 0}},
        {"text", [](OctetsStream* s) { s->Marshal(Text("h\xC3\xA9")); }, {0x03, 'h', 0xC3, 0xA9}},
        {"text utf-16", [](OctetsStream* s) { s->Marshal(Text("h"), Text("unicode")); }, {0x02, 'h', 0}},
        {"push", [](OctetsStream* s) { s->Push(MakeOctets({1, 2, 3})->ToArray(), 2); }, {1, 2}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // names the one that failed.
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

TEST_F(OctetsStreamTest, ReadersAndTheirWidths)
{
    // One stream feeds reads of several widths: two of 2 bytes, two of 1, two of 4 and one of 8,
    // which makes 22 bytes. A reader that takes too many or too few bytes spoils the values after
    // it, and the final Eos check too.
    OctetsStream* s = MakeStream({0xFF, 0xFE, 0xFF, 0xFE, 0x02, 0x01, 0x80, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00,
                                  0x00, 1, 2, 3, 4, 5, 6, 7, 8});
    // The same bytes 0xFF, 0xFE are read twice: unsigned they are 65534, signed they are -2.
    EXPECT_EQ(s->ReadInt16(), 65534);
    EXPECT_EQ(s->ReadShort(), -2);
    EXPECT_FALSE(s->ReadBool()); // only exactly 1 is true
    EXPECT_TRUE(s->ReadBool());
    EXPECT_EQ(s->ReadInt32(), INT32_MIN);
    EXPECT_EQ(s->ReadFloat(), 1.0f);
    EXPECT_EQ(s->ReadInt64(), 0x0102030405060708);
    EXPECT_TRUE(s->Eos());

    // Equal bytes again, to tell the unsigned reader (128) from the signed one (-128).
    OctetsStream* b = MakeStream({0x80, 0x80});
    EXPECT_EQ(b->ReadByte(), 0x80);
    EXPECT_EQ(b->ReadSByte(), -128);

    // The big-endian IEEE 754 pattern of the double nearest to pi.
    OctetsStream* d = MakeStream({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18});
    EXPECT_DOUBLE_EQ(d->ReadDouble(), 3.141592653589793);
}

TEST_F(OctetsStreamTest, CompactReaders)
{
    EXPECT_EQ(MakeStream({0x7F})->ReadCompactUInt(), 127u);
    // Leading bits 10 mark the two-byte form and the other 14 bits are the value: 0xA001 less
    // 0x8000 is 0x2001.
    EXPECT_EQ(MakeStream({0xA0, 0x01})->ReadCompactUInt(), 0x2001u);
    // The signed forms give one more bit to the sign. 0x41 is sign bit 0x40 with magnitude 1, so
    // -1. In the next check 0xA040 is form bit 0x8000, sign bit 0x2000 and magnitude 0x40, so -64.
    EXPECT_EQ(MakeStream({0x41})->ReadCompactSInt(), -1);
    EXPECT_EQ(MakeStream({0xA0, 0x40})->ReadCompactSInt(), -64);
    // Every signed writer output for a non-negative value reads back as unsigned.
    for (int32_t v : {0, 63, 64, 0x1FFF, 0x2000, 0x0FFFFFFF, 0x10000000})
    {
        // The values lie on both sides of the points where a magnitude outgrows 6, 13 and 28 bits.
        // All three numbers share one stream, so a form read with the wrong width also breaks the
        // next read or the end check.
        OctetsStream* s = OctetsStream::New();
        s->WriteCompactSInt(v)->WriteCompactSInt(-v)->WriteCompactUInt(uint32_t(v));
        EXPECT_EQ(s->ReadCompactUInt(), uint32_t(v));
        EXPECT_EQ(s->ReadCompactSInt(), -v);
        EXPECT_EQ(s->ReadCompactUInt(), uint32_t(v));
        EXPECT_TRUE(s->Eos());
    }
}

TEST_F(OctetsStreamTest, ShortReadsRaiseAndKeepThePosition)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::function<void(OctetsStream*)> read;
        // Where the failed read must leave pos. It is 0 when the missing bytes are noticed before
        // anything is taken, and 1 when a length or marker byte was read first: {0x03, 1, 2} gives
        // length 3 at pos 1 with only 2 bytes left. Such a failure does not step back over the
        // length, so a caller that wants to retry needs Begin and Rollback around the read.
        int32_t posAfter;
    } cases[] = {
        {"byte", {}, [](OctetsStream* s) { s->ReadByte(); }, 0},
        {"int16", {1}, [](OctetsStream* s) { s->ReadInt16(); }, 0},
        {"int32", {1, 2, 3}, [](OctetsStream* s) { s->ReadInt32(); }, 0},
        {"int64", {1, 2, 3, 4, 5, 6, 7}, [](OctetsStream* s) { s->ReadInt64(); }, 0},
        {"compact 2", {0x80}, [](OctetsStream* s) { s->ReadCompactUInt(); }, 0},
        {"compact 4", {0xC0, 0, 0}, [](OctetsStream* s) { s->ReadCompactSInt(); }, 0},
        {"compact 0xE0 marker", {0xE0, 0, 0}, [](OctetsStream* s) { s->ReadCompactUInt(); }, 1},
        {"compact 0xF0 marker", {0xF0}, [](OctetsStream* s) { s->ReadCompactSInt(); }, 1},
        {"bytes", {0x03, 1, 2}, [](OctetsStream* s) { s->ReadBytes(); }, 1},
        {"octets into", {0x03, 1}, [](OctetsStream* s) { s->ReadOctetsInto(Octets::New()); }, 1},
        {"raw", {1, 2}, [](OctetsStream* s) { s->ReadRaw(Octets::New(), 3); }, 0},
    };
    for (const Case& c : cases)
    {
        OctetsStream* s = MakeStream(c.bytes);
        // Compares the exact class, while Raises would also accept a class derived from it.
        EXPECT_EQ(RaisedClass([&] { c.read(s); }), tressel::ClassOf<MarshalException>()) << c.what;
        EXPECT_EQ(s->pos, c.posAfter) << c.what;
    }
}

TEST_F(OctetsStreamTest, ReadOctetsLogsSizesNotBytes)
{
    // Length 5 is read from the first byte, which leaves pos at 1 and 2 bytes to come. The message
    // must give these sizes, and the payload bytes must not show up in decimal.
    OctetsStream* s = MakeStream({0x05, 0xAB, 0xCD});
    EXPECT_TRUE(Raises<MarshalException>([&] { s->ReadOctets(); }));
    EXPECT_EQ(s->pos, 1);
    EXPECT_TRUE(ConsoleHas("position 1, length 5, used 3"));
    // The default capacity, which three pushed bytes do not outgrow.
    EXPECT_TRUE(ConsoleHas("capacity 128"));
    EXPECT_FALSE(ConsoleHas("171")); // 0xAB
    EXPECT_FALSE(ConsoleHas("205")); // 0xCD

    // A length form of 2^31 or more is negative as a signed count.
    OctetsStream* n = MakeStream({0xE0, 0x80, 0x00, 0x00, 0x00});
    EXPECT_TRUE(Raises<MarshalException>([&] { n->ReadOctets(); }));
    EXPECT_TRUE(ConsoleHas("negative length"));

    // The byte-array and into-octets readers fail in the allocation or the copy instead, so the
    // decoder does not take the length for data still to come.
    tressel::Class* raised = NetTest::RaisedClass([&] { MakeStream({0xE0, 0x80, 0x00, 0x00, 0x00})->ReadBytes(); });
    // ASSERT ends the test on null, so IsSubclassOf below is given a real class.
    ASSERT_NE(raised, nullptr);
    EXPECT_FALSE(tressel::IsSubclassOf(raised, tressel::ClassOf<MarshalException>()));
    Octets* into = Octets::New();
    raised = NetTest::RaisedClass([&] { MakeStream({0xE0, 0x80, 0x00, 0x00, 0x00})->ReadOctetsInto(into); });
    ASSERT_NE(raised, nullptr);
    EXPECT_FALSE(tressel::IsSubclassOf(raised, tressel::ClassOf<MarshalException>()));
    EXPECT_TRUE(ConsoleHas("Octets.Replace: copy of -2147483648 bytes"));

    // The last 0x00 is a zero length: it reads as an empty Octets object, not as null or a
    // failure.
    OctetsStream* ok = MakeStream({0x02, 7, 8, 0x00});
    EXPECT_EQ(Used(ok->ReadOctets()), (Bytes{7, 8}));
    EXPECT_EQ(Used(ok->ReadOctets()), Bytes{});
    EXPECT_TRUE(ok->Eos());
}

TEST_F(OctetsStreamTest, LengthPrefixedReads)
{
    // Read in order as the text "hi", the byte array 1, 2, the octets 9, the raw bytes 5, 6 and
    // the text "ok". The raw pair has no length in front, so its reader is told how many bytes to
    // take.
    OctetsStream* s = MakeStream({0x02, 'h', 'i', 0x02, 1, 2, 0x01, 9, 5, 6, 0x02, 'o', 'k'});
    EXPECT_EQ(tressel::StringToUtf8(s->ReadString()), "hi");
    Game::QNET::ByteArray* bytes = s->ReadBytes();
    EXPECT_EQ(bytes->length, 2u);
    EXPECT_EQ(bytes->Items()[1], 2);
    // Starts with four bytes to show that both readers replace the old content: after the first
    // one only the 9 is left, and after the second only 5, 6.
    Octets* target = MakeOctets({1, 1, 1, 1});
    s->ReadOctetsInto(target);
    EXPECT_EQ(Used(target), Bytes{9});
    s->ReadRaw(target, 2);
    EXPECT_EQ(Used(target), (Bytes{5, 6}));
    EXPECT_EQ(tressel::StringToUtf8(s->ReadString(Text("utf-8"))), "ok");

    // ReadString reports any failure, a short read too, as a plain system error.
    OctetsStream* shortText = MakeStream({0x05, 'a'});
    EXPECT_EQ(RaisedClass([&] { shortText->ReadString(); }), tressel::ClassOf<tressel::Exception>());
}

TEST_F(OctetsStreamTest, TransactionsAndCommit)
{
    OctetsStream* s = MakeStream({1, 2, 3});
    s->ReadByte();
    // Begin marks position 1, the next read moves to 2, and Rollback returns to 1, so 2 of the 3
    // bytes remain.
    s->Begin();
    s->ReadByte();
    s->Rollback();
    EXPECT_EQ(s->pos, 1);
    EXPECT_EQ(s->Remain(), 2);

    // Commit drops the bytes already read once there are enough of them. With 20000 of 20005
    // consumed, 5 are left and pos restarts at 0. The next byte is the one written for k = 20000,
    // cut to 8 bits: 32.
    OctetsStream* big = OctetsStream::New();
    for (int k = 0; k < 20005; ++k)
        big->WriteByte(uint8_t(k));
    big->pos = 20000;
    big->Commit();
    EXPECT_EQ(big->count, 5);
    EXPECT_EQ(big->pos, 0);
    EXPECT_EQ(big->ReadByte(), uint8_t(20000));

    // With 16383 bytes consumed Commit moves nothing, so count and pos stay. Code that keeps a
    // position across Commit can't rely on either outcome.
    OctetsStream* under = MakeStream(Bytes(16390, 1));
    under->pos = 16383;
    under->Commit();
    EXPECT_EQ(under->count, 16390);
    EXPECT_EQ(under->pos, 16383);
}

TEST_F(OctetsStreamTest, WrapAndClone)
{
    Octets* o = MakeOctets({1, 2, 3});
    // Wrap takes the bytes over instead of sharing them: o is left empty, with storage of the
    // default capacity.
    OctetsStream* s = OctetsStream::Wrap(o);
    EXPECT_EQ(Used(s), (Bytes{1, 2, 3}));
    EXPECT_EQ(s->pos, 0);
    EXPECT_EQ(o->count, 0);
    EXPECT_EQ(o->get_capacity(), 128);

    s->ReadByte();
    OctetsStream* c = s->Clone();
    // The clone carries on from the same read position, and its transaction mark is 1 although
    // Begin was not called here.
    EXPECT_EQ(c->pos, 1);
    EXPECT_EQ(c->tranpos, 1);
    EXPECT_EQ(Used(c), (Bytes{1, 2, 3}));
    // Separate storage, so a write to one stream can't change the other.
    EXPECT_NE(c->buffer, s->buffer);
}

TEST_F(OctetsStreamTest, MarshallingItself)
{
    OctetsStream* s = MakeStream({5, 6});
    // Source and destination are the same object. The length has to be fixed before the length
    // byte is appended: the result is the old 5, 6, then 2, then 5, 6 again. A count taken after
    // that byte was added would be 3.
    s->Marshal(static_cast<Octets*>(s));
    EXPECT_EQ(Used(s), (Bytes{5, 6, 2, 5, 6}));
}

TEST_F(OctetsStreamTest, Vectors)
{
    using namespace Game::QNET::Common;
    Int32Vector* v = Int32Vector::New();
    // Vectors hold boxed objects, so each number is boxed with its own type before it is added.
    for (int32_t x : {1, -1})
        v->Add(tressel::Box(tressel::ClassOf<int32_t>(), &x));
    OctetsStream* s = OctetsStream::New();
    s->Marshal(static_cast<tressel::Object*>(v)); // through the marshalling interface
    // The compact entry count 2 comes first, then each entry as a four-byte big-endian integer.
    EXPECT_EQ(Used(s), (Bytes{0x02, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    Int32Vector* back = Int32Vector::New();
    s->Unmarshal(back);
    EXPECT_EQ(back->get_Count(), 2);
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(back->get_Item(1))), -1);

    OctetsVector* ov = OctetsVector::New();
    ov->Add(MakeOctets({9}));
    OctetsStream* os = OctetsStream::New();
    ov->Marshal(os);
    // The first 1 counts the entries of the vector, the second is the length of its only entry.
    EXPECT_EQ(Used(os), (Bytes{0x01, 0x01, 9}));

    ByteVector* bv = ByteVector::New();
    int64_t wrong = 5;
    // Add takes a box of any type; the mismatch is raised only when Marshal unboxes the entry.
    bv->Add(tressel::Box(tressel::ClassOf<int64_t>(), &wrong));
    EXPECT_TRUE(Raises<tressel::InvalidCastException>([&] { bv->Marshal(OctetsStream::New()); }));
    EXPECT_EQ(bv->Clone(), nullptr);
    EXPECT_NE(back->Clone(), nullptr);
}

TEST_F(OctetsStreamTest, Int16List)
{
    using Game::QNET::Int16List;
    // An empty list still writes its count. Marshal returns the stream it was given, which lets
    // the calls be chained.
    EXPECT_EQ(Used(Int16List::New()->Marshal(OctetsStream::New())), Bytes{0x00});

    Int16List* list = Int16List::New();
    for (int16_t x : {int16_t(1), int16_t(-1)})
        list->Add(tressel::Box(tressel::ClassOf<int16_t>(), &x));
    EXPECT_EQ(Used(list->Marshal(OctetsStream::New())), (Bytes{0x02, 0x00, 0x01, 0xFF, 0xFF}));

    // Unmarshalling appends.
    list->Unmarshal(MakeStream({0x01, 0x80, 0x00}));
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(*static_cast<int16_t*>(tressel::Unbox(list->get_Item(2))), int16_t(-32768));
    // The count promises two entries, or four bytes, but three follow: the first entry is complete
    // and the second lacks its low byte.
    EXPECT_TRUE(Raises<MarshalException>([&] { list->Unmarshal(MakeStream({0x02, 0x00, 0x01, 0x00})); }));

    int32_t wide = 7;
    list->Add(tressel::Box(tressel::ClassOf<int32_t>(), &wide));
    // The int32 entry was accepted by Add, although its value 7 would fit 16 bits; the type of the
    // box decides, and it does so in Marshal.
    EXPECT_TRUE(Raises<tressel::InvalidCastException>([&] { list->Marshal(OctetsStream::New()); }));

    auto* objects = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    int16_t a = 4, b = 5;
    objects->Items()[0] = tressel::Box(tressel::ClassOf<int16_t>(), &a);
    objects->Items()[1] = tressel::Box(tressel::ClassOf<int16_t>(), &b);
    Int16List* from = Int16List::FromCollection(objects);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->get_Count(), 2);
    // One entry of another type refuses the whole collection: the result is null, not a list of
    // the entries that fit.
    objects->Items()[1] = tressel::Box(tressel::ClassOf<int32_t>(), &wide);
    EXPECT_EQ(Int16List::FromCollection(objects), nullptr);
    EXPECT_EQ(Int16List::FromCollection(Text("not a collection")), nullptr);

    // An array of 16-bit integers gives its values; one of wider integers is refused.
    tressel::Array* shorts = tressel::NewArray(tressel::ClassOf<int16_t>(), 2);
    *static_cast<int16_t*>(tressel::ArrayElementAddress(shorts, 0, 2)) = 9;
    *static_cast<int16_t*>(tressel::ArrayElementAddress(shorts, 1, 2)) = -2;
    Int16List* fromShorts = Int16List::FromCollection(shorts);
    ASSERT_NE(fromShorts, nullptr);
    EXPECT_EQ(Used(fromShorts->Marshal(OctetsStream::New())), (Bytes{0x02, 0x00, 0x09, 0xFF, 0xFE}));
    // The single element is zero and would fit 16 bits, so it is the element type that is refused.
    EXPECT_EQ(Int16List::FromCollection(tressel::NewArray(tressel::ClassOf<int32_t>(), 1)), nullptr);
}

TEST_F(OctetsStreamTest, Int16ListFromGenericLists)
{
    using Game::QNET::Int16List;
    // A null list turns into the byte 0xEE, which none of the expected results holds, so a refused
    // collection shows up as a failed comparison and not as a crash.
    auto marshalled = [](Int16List* list) { return list ? Used(list->Marshal(OctetsStream::New())) : Bytes{0xEE}; };

    // A list of 16-bit integers holds its values unboxed; they are the entries, in order.
    auto* shorts = tressel::NewList<int16_t>();
    for (int16_t x : {int16_t(3), int16_t(-2), int16_t(0x1234)})
        tressel::ListAdd(shorts, x);
    EXPECT_EQ(marshalled(Int16List::FromCollection(shorts)), (Bytes{0x03, 0x00, 0x03, 0xFF, 0xFE, 0x12, 0x34}));
    // An empty list of the right type is accepted and gives an empty Int16List; null is kept for
    // refusals.
    EXPECT_EQ(marshalled(Int16List::FromCollection(tressel::NewList<int16_t>())), Bytes{0x00});

    // Wider integers are not 16-bit entries, whatever their values.
    auto* ints = tressel::NewList<int32_t>();
    // Both values would fit 16 bits, so the refusal has to come from the element type.
    tressel::ListAdd(ints, int32_t(7));
    tressel::ListAdd(ints, int32_t(8));
    EXPECT_EQ(Int16List::FromCollection(ints), nullptr);
    auto* longs = tressel::NewList<int64_t>();
    // Read as 16-bit pieces in little-endian memory this value would pass for 2, 0, 1, 0; the
    // refusal shows that the storage is not reinterpreted that way.
    tressel::ListAdd(longs, int64_t(0x0000000100000002));
    EXPECT_EQ(Int16List::FromCollection(longs), nullptr);

    // A list of objects gives its boxed 16-bit integers, and refuses any other entry.
    auto* objects = tressel::NewList<tressel::Object*>();
    int16_t a = -1, b = 2;
    tressel::ListAdd(objects, tressel::Box(tressel::ClassOf<int16_t>(), &a));
    tressel::ListAdd(objects, tressel::Box(tressel::ClassOf<int16_t>(), &b));
    EXPECT_EQ(marshalled(Int16List::FromCollection(objects)), (Bytes{0x02, 0xFF, 0xFF, 0x00, 0x02}));
    int32_t wide = 2;
    // The list that was accepted just above is refused once a single int32 joins it, even with the
    // value 2.
    tressel::ListAdd(objects, tressel::Box(tressel::ClassOf<int32_t>(), &wide));
    EXPECT_EQ(Int16List::FromCollection(objects), nullptr);
    auto* withNull = tressel::NewList<tressel::Object*>();
    // A null entry has no boxed value to take, so it refuses the list as well.
    tressel::ListAdd(withNull, static_cast<tressel::Object*>(nullptr));
    EXPECT_EQ(Int16List::FromCollection(withNull), nullptr);

    EXPECT_EQ(Int16List::FromCollection(tressel::NewObject(tressel::ClassOf<tressel::Object>())), nullptr);
}
