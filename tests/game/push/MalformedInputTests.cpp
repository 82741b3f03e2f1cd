// Malformed input gives a clear error and never more: truncations, lengths past the
// end, wrong wire types, out-of-range values, nesting past the limit, open groups.
#include "tests/game/push/PushTestSupport.h"

using namespace PushTest;

namespace
{
class MalformedInputTest : public Fixture
{
};

// Joins count copies of part; a count of 0 gives an empty string.
std::string Repeat(const std::string& part, int count)
{
    std::string all;
    for (int k = 0; k < count; ++k)
        all += part;
    return all;
}

// Unknown field 1 holding groups nested `depth` deep.
std::string NestedGroups(int depth) { return Repeat("0b", depth) + Repeat("0c", depth); }
} // namespace

// Broken structure and numbers without a meaning raise kProto. A well-formed number too big for
// its 32-bit member raises kOverflow, so 2^32 isn't cut down to 0.
TEST_F(MalformedInputTest, ErrorsByCase)
{
    const std::string kProto = "Tressel.Protobuf.ProtoException";
    const std::string kOverflow = "System.OverflowException";
    struct Case
    {
        const char* what;
        const char* type;
        // Some cases turn on a single byte. In 3205080132020801 the outer item has five bytes,
        // 0801320208, and the inner one wants two where one is left. The 01 behind it belongs to
        // the outer message, so the limit must be that of the sub-item and not the end of the
        // input. In 0b14 the group of field 1 meets the end mark of field 2.
        std::string hex;
        std::string exception;
    } cases[] = {
        {"truncated varint value", "CmdBase", "08ff", kProto},
        {"truncated field header", "CmdBase", "ff", kProto},
        {"varint longer than ten bytes", "CmdBase", "08ffffffffffffffffffff01", kProto},
        {"length past the end", "CmdBase", "3a0561", kProto},
        {"huge length", "CmdBase", "3affffffff0f", kProto},
        {"length past a sub-item's end", "OnlineMsgInfo", "3205080132020801", kProto},
        {"sub-item ends inside a value", "OnlineMsgInfo", "320108", kProto},
        {"truncated fixed64", "CmdBase", "09010203", kProto},
        {"bytes field as varint", "report", "6801", kProto},
        {"integer field length-delimited", "LotteryRsp", "520131", kProto},
        {"integer field length-delimited (attendance)", "ClientAttendActRsp", "5a0131", kProto},
        {"integer field as a group", "CmdBase", "0b0c", kProto},
        {"sub-message as varint", "OnlineMsgInfo", "3001", kProto},
        {"list item bytes as fixed32", "ReadTcaplusRsp", "1d01020304", kProto},
        {"bool 2", "ActCondInfo", "0802", kProto},
        {"enumeration number 11", "ClientLoginReq", "300b", kProto},
        {"device_type 3", "ClientGetActListReq", "2003", kProto},
        {"top-level enumeration 3", "RET_CODE", "0803", kProto},
        {"int32 of 2^32", "IDIPCMDReq", "088080808010", kOverflow},
        {"int32 list item of 2^32", "ReadTcaplusReq", "1088808080 10", kOverflow},
        {"int32 in a packed run", "ReadTcaplusReq", "12058080808010", kOverflow},
        {"uint32 of 2^32", "ActInfo", "288080808010", kOverflow},
        {"packed run past the end", "ReadTcaplusReq", "120201", kProto},
        {"packed run ends inside a varint", "ReadTcaplusReq", "120180", kProto},
        {"nesting 101 deep", "Empty", NestedGroups(101), kProto},
        {"nesting 101 deep inside a message", "ActInfo", "42020801" + NestedGroups(101), kProto},
        {"open group", "Empty", "0b0801", kProto},
        {"open group as a sub-message", "OnlineMsgInfo", "330801", kProto},
        {"end group without a start", "Empty", "0c", kProto},
        {"end group of another field", "Empty", "0b14", kProto},
        {"field number 0", "Empty", "0200", kProto},
        {"wire type 7", "Empty", "0f", kProto},
    };
    for (const Case& c : cases)
    {
        // The exception is caught inside RaisedBy, so one failing case doesn't stop the rest.
        Raised raised = RaisedBy([&] { ReadHex(c.type, c.hex); });
        EXPECT_EQ(raised.className(), c.exception) << c.what;
        EXPECT_FALSE(raised.message.empty()) << c.what;
    }
}

// The accepted side of the limit: 100 levels pass and come back unchanged, while the 101 in the
// table above fail.
TEST_F(MalformedInputTest, NestingOfOneHundredIsRead)
{
    std::string hex = NestedGroups(100);
    tressel::Object* read = ReadHex("Empty", hex);
    EXPECT_EQ(WriteHex(read), hex);
}

TEST_F(MalformedInputTest, AnErrorLeavesTheMessageUsable)
{
    auto* message = Make<CmdBase>([](auto* m) { m->seq_id = 3; });
    // 10 05 sets cmd_id, then the body claims five bytes and has one. Passing message makes
    // ReadHex read into the existing object.
    EXPECT_NE(RaisedBy([&] { ReadHex("CmdBase", "10053a0561", message); }).klass, nullptr);
    // What was read before the failure stays; the message still writes.
    EXPECT_EQ(message->cmd_id, 5);
    // seq_id 3 from before the read and cmd_id 5 are written; the broken body leaves no bytes.
    EXPECT_EQ(WriteHex(message), "08031005");
}
