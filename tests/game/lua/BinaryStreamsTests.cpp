// The binary reader and writer over memory: the little-endian layout, 7-bit string
// lengths, the end of the stream, and their use from Lua through the bindings.
#include <cmath>
#include <functional>
#include <vector>

#include "game/lua/BinaryStreams.h"
#include "platform/tressel/Registration.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace
{
class BinaryStreamsTest : public LuaTest::Fixture
{
protected:
    static std::vector<uint8_t> Bytes(LuaByteArray* array)
    {
        return std::vector<uint8_t>(array->Items(), array->Items() + tressel::ArrayLength(array));
    }
    // Gives the class of the managed exception that the call raises, or null if it returns
    // normally. Other C++ exceptions pass through and fail the test.
    static tressel::Class* Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const tressel::ManagedException& e)
        {
            return tressel::ObjectClass(e.GetObject());
        }
        return nullptr;
    }
};

TEST_F(BinaryStreamsTest, WritesTheLittleEndianLayout)
{
    BinaryWriter* w = BinaryWriter::New();
    w->WriteInt32(258);
    w->WriteInt16(-2);
    w->WriteBoolean(true);
    w->WriteSingle(1.0f);
    w->WriteString(tressel::NewString("h\xc3\xa9"));
    // 258 is 0x0102, so its low byte 02 comes first; -2 is fe ff, and 1.0f is 0x3f800000. The
    // string's length is 3, not 2, because it counts UTF-8 bytes and the accented letter takes
    // two.
    std::vector<uint8_t> expected = {0x02, 0x01, 0x00, 0x00, 0xfe, 0xff, 0x01, 0x00, 0x00, 0x80, 0x3f,
                                     0x03, 'h',  0xc3, 0xa9};
    EXPECT_EQ(Bytes(w->ToArray()), expected);

    BinaryReader* r = BinaryReader::New(w->ToArray());
    EXPECT_EQ(r->ReadInt32(), 258);
    EXPECT_EQ(r->ReadInt16(), -2);
    EXPECT_TRUE(r->ReadBoolean());
    EXPECT_EQ(r->ReadSingle(), 1.0f);
    EXPECT_EQ(tressel::StringToUtf8(r->ReadString()), "h\xc3\xa9");
    EXPECT_EQ(r->get_Position(), r->get_Length());
}

TEST_F(BinaryStreamsTest, RoundTripsEveryWidth)
{
    BinaryWriter* w = BinaryWriter::New();
    w->WriteByte(255);
    w->WriteSByte(-128);
    w->WriteUInt16(65535);
    w->WriteUInt32(4294967295u);
    w->WriteInt64(INT64_MIN);
    w->WriteUInt64(UINT64_MAX);
    w->WriteDouble(-0.5);
    // Over 127 bytes, so the length needs two 7-bit groups: 300 is 2 * 128 + 44, written as ac 02.
    std::string longText(300, 'x');
    w->WriteString(tressel::NewString(longText.c_str()));
    BinaryReader* r = BinaryReader::New(w->ToArray());
    EXPECT_EQ(r->ReadByte(), 255);
    EXPECT_EQ(r->ReadSByte(), -128);
    EXPECT_EQ(r->ReadUInt16(), 65535);
    EXPECT_EQ(r->ReadUInt32(), 4294967295u);
    EXPECT_EQ(r->ReadInt64(), INT64_MIN);
    EXPECT_EQ(r->ReadUInt64(), UINT64_MAX);
    EXPECT_EQ(r->ReadDouble(), -0.5);
    EXPECT_EQ(tressel::StringToUtf8(r->ReadString()), longText);
}

TEST_F(BinaryStreamsTest, BadInputRaisesManagedFailures)
{
    // The length cases differ in their fifth byte. With ff the continuation bit is still set, so
    // the length never ends in time. With 0f it ends, but all 32 bits are then ones, which is -1.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(BinaryReader*)> read;
        const char* raised;
    } cases[] = {
        {"short int", {1, 2, 3}, [](BinaryReader* r) { r->ReadInt32(); }, "EndOfStreamException"},
        {"empty", {}, [](BinaryReader* r) { r->ReadByte(); }, "EndOfStreamException"},
        {"string past the end", {5, 'a'}, [](BinaryReader* r) { r->ReadString(); }, "EndOfStreamException"},
        {"endless 7-bit length", {0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, [](BinaryReader* r) { r->ReadString(); },
         "FormatException"},
        {"negative length", {0xff, 0xff, 0xff, 0xff, 0x0f}, [](BinaryReader* r) { r->ReadString(); },
         "FormatException"},
        {"closed", {1}, [](BinaryReader* r) { r->Close(); r->ReadByte(); }, "ObjectDisposedException"},
    };
    for (const Case& c : cases)
    {
        BinaryReader* r = BinaryReader::FromData(c.bytes.data(), int32_t(c.bytes.size()));
        tressel::Class* raised = Raised([&] { c.read(r); });
        ASSERT_NE(raised, nullptr) << c.name;
        EXPECT_EQ(raised->name, c.raised) << c.name;
    }
    auto* bytes = NewLuaByteArray("abc", 3);
    // Two bytes from offset 2 would run past the end of a three-byte array, so the constructor
    // itself raises.
    EXPECT_NE(Raised([&] { BinaryReader::New(bytes, 2, 2); }), nullptr);
    BinaryReader* part = BinaryReader::New(bytes, 1, 2);
    EXPECT_EQ(part->ReadByte(), 'b');
    // After b only c is left in the window. ReadBytes returns what there is, where the fixed-width
    // reads raise at the end of the stream.
    EXPECT_EQ(Bytes(part->ReadBytes(5)), std::vector<uint8_t>({'c'}));
}

TEST_F(BinaryStreamsTest, BoundForLua)
{
    Vm().RegisterWrapClasses();
    // The final position is 4 bytes for the integer, 1 + 3 for the string with its length, and 8
    // for the double: 16.
    EXPECT_EQ(Eval("local w = BinaryWriter.New() w:WriteInt32(-7) w:WriteString('lua') w:WriteDouble(2.5) "
                   "local r = BinaryReader.New(w:ToArray()) "
                   "return r:ReadInt32() .. ' ' .. r:ReadString() .. ' ' .. r:ReadDouble() .. ' ' .. r.Position"),
              "-7 lua 2.5 16");
    // A Lua string serves as the byte array here, and its zero byte counts as data: 01 00 reads as
    // 1.
    EXPECT_EQ(Eval("local r = BinaryReader.New('\\1\\0') return r:ReadInt16()"), "1");
    // The managed exception reaches Lua as an ordinary error that pcall catches, with the class
    // name in its text.
    std::string error = Eval("local ok, e = pcall(function() return BinaryReader.New('\\1'):ReadInt32() end) "
                             "return e");
    EXPECT_NE(error.find("EndOfStreamException"), std::string::npos);
}
} // namespace
