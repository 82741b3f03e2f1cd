// The serialiser's writer and reader under the messages: operations the generated
// writers and readers rely on, and the integer wire types a reader accepts.
#include "tests/game/push/PushTestSupport.h"

using namespace PushTest;
using tressel::protobuf::ProtoReader;
using tressel::protobuf::ProtoWriter;
using tressel::protobuf::SubItemToken;
using tressel::protobuf::WireType;

namespace
{
class WireTest : public Fixture
{
};
} // namespace

TEST_F(WireTest, IntegersAcceptVarintAnd64And32BitValues)
{
    struct Case
    {
        const char* what;
        const char* type;
        const char* hex;
        std::function<int64_t(tressel::Object*)> get;
        int64_t expected;
    } cases[] = {
        {"int64 from fixed64", "CmdBase", "090100000000000000",
         [](tressel::Object* o) { return static_cast<CmdBase*>(o)->seq_id; }, 1},
        {"int64 from fixed32, sign-extended", "CmdBase", "0dffffffff",
         [](tressel::Object* o) { return static_cast<CmdBase*>(o)->seq_id; }, -1},
        {"uint64 from fixed32", "ClientHeartbeatReq", "1dffffffff",
         [](tressel::Object* o) { return int64_t(static_cast<ClientHeartbeatReq*>(o)->gid); }, 4294967295ll},
        {"int32 from fixed64 in range", "IDIPCMDReq", "09feffffffffffffff",
         [](tressel::Object* o) { return int64_t(static_cast<IDIPCMDReq*>(o)->serial); }, -2},
        {"int32 from a five-byte varint", "IDIPCMDReq", "08ffffffff0f",
         [](tressel::Object* o) { return int64_t(static_cast<IDIPCMDReq*>(o)->serial); }, -1},
        {"bool from fixed32", "ActCondInfo", "0d01000000",
         [](tressel::Object* o) { return int64_t(static_cast<ActCondInfo*>(o)->is_qualified); }, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(ReadHex(c.type, c.hex)), c.expected) << c.what;

    EXPECT_EQ(RaisedBy([] { ReadHex("IDIPCMDReq", "090000000001000000"); }).className(), "System.OverflowException");
}

TEST_F(WireTest, ReaderOperations)
{
    // field 1 varint 5, field 2 packed {1, 2}, field 2 varint 3, field 3 group { field 1 varint 7 }
    ByteList input = FromHex("0805" "12020102" "1003" "1b08071c");
    ProtoReader reader(input.data(), input.size());
    EXPECT_FALSE(reader.TryReadFieldHeader(2));
    ASSERT_TRUE(reader.TryReadFieldHeader(1));
    EXPECT_EQ(reader.GetWireType(), WireType::Varint);
    EXPECT_EQ(reader.ReadInt64(), 5);

    ASSERT_EQ(reader.ReadFieldHeader(), 2);
    SubItemToken packed = reader.StartSubItem();
    std::vector<int64_t> values;
    while (reader.HasSubValue(WireType::Varint))
        values.push_back(reader.ReadInt64());
    reader.EndSubItem(packed);
    ASSERT_TRUE(reader.TryReadFieldHeader(2));
    values.push_back(reader.ReadInt64());
    EXPECT_EQ(values, (std::vector<int64_t>{1, 2, 3}));

    ASSERT_EQ(reader.ReadFieldHeader(), 3);
    EXPECT_EQ(reader.GetWireType(), WireType::StartGroup);
    SubItemToken group = reader.StartSubItem();
    ASSERT_EQ(reader.ReadFieldHeader(), 1);
    EXPECT_EQ(reader.ReadInt32(), 7);
    EXPECT_EQ(reader.ReadFieldHeader(), 0);
    reader.EndSubItem(group);
    EXPECT_EQ(reader.ReadFieldHeader(), 0);
    EXPECT_EQ(reader.Position(), input.size());
}

TEST_F(WireTest, WriterOperations)
{
    ProtoWriter writer;
    writer.WriteFieldHeader(1, WireType::Varint);
    writer.WriteInt32(-1);
    writer.WriteFieldHeader(2, WireType::String);
    SubItemToken token = writer.StartSubItem(nullptr);
    // A sub-item longer than 127 bytes takes a two-byte length in front.
    writer.WriteFieldHeader(1, WireType::String);
    writer.WriteBytes(B(std::string(200, 'a')));
    writer.EndSubItem(token);
    ByteList written(writer.Data(), writer.Data() + writer.Length());
    std::string expected = "08ffffffffffffffffff01" "12cb01" "0ac801" + ToHex(ByteList(200, 'a'));
    EXPECT_EQ(ToHex(written), expected);

    // A value that does not suit the header's wire type is refused, as is a null byte string.
    ProtoWriter other;
    other.WriteFieldHeader(1, WireType::String);
    EXPECT_EQ(RaisedBy([&] { other.WriteInt64(1); }).className(), "Tressel.Protobuf.ProtoException");
    EXPECT_EQ(RaisedBy([&] { other.WriteBytes(static_cast<ByteArray*>(nullptr)); }).className(),
              "System.ArgumentNullException");
}

TEST_F(WireTest, AFailedMessageInsideASubItemLeavesTheSubItemOpen)
{
    ProtoWriter writer;
    writer.WriteFieldHeader(6, WireType::String);
    SubItemToken token = writer.StartSubItem(nullptr);
    auto* bad = Make<ClientLoginReq>([](auto* m) { m->net_type = NET_TYPE(42); });
    EXPECT_EQ(RaisedBy([&] { PushSerializer::Write(bad, &writer); }).className(), "Tressel.Protobuf.ProtoException");
    // The bad value's header stays after the item's still empty length; the item is not ended.
    EXPECT_EQ(ToHex(ByteList(writer.Data(), writer.Data() + writer.Length())), "320030");
    EXPECT_EQ(RaisedBy([&] { writer.EndSubItem(token); }).className(), "Tressel.Protobuf.ProtoException")
        << "a header without its value";
}
