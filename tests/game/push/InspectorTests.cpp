// The readable account of a message, in the library and through tools/pushmsg.
#include "tests/game/push/PushTestSupport.h"

#include "game/push/PushInspector.h"

using namespace PushTest;

namespace
{
class InspectorTest : public Fixture
{
};
} // namespace

// The text follows field numbers and leaves out unset members, so a login with five members set
// has five lines.
TEST_F(InspectorTest, MembersInTagOrderWithCredentialsHidden)
{
    auto* login = Make<ClientLoginReq>(
        [](auto* m)
        {
            // A control byte has to come out as the escape \x01 and not raw.
            m->open_id = B("player\x01");
            m->net_type = NET_TYPE::NETWORK_TYPE_HSPA;
            m->access_token = B("secret-token");
            // skey is set before uin but appears after it, which shows that the order isn't that
            // of assignment. For hidden members the length is still given, 3 for "k3y".
            m->skey = B("k3y");
            m->uin = B("10001");
        });
    std::string text = DescribePushValue(login);
    EXPECT_EQ(text, "ClientLoginReq {\n"
                    "  open_id: \"player\\x01\"\n"
                    "  net_type: NETWORK_TYPE_HSPA\n"
                    "  access_token: <12 bytes, not shown>\n"
                    "  uin: \"10001\"\n"
                    "  skey: <3 bytes, not shown>\n"
                    "}\n");
}

TEST_F(InspectorTest, NestedListsAndUnknownFields)
{
    // The input has chan (field 7) first, then msg_control (6) and act_num (3), and the account
    // turns that round. f8 03 is the tag of field 63 (504 = 63 * 8), unknown here, so its three
    // bytes are shown raw.
    auto* info = static_cast<OnlineMsgInfo*>(ReadHex("OnlineMsgInfo", "3a021001320208011801f80301"));
    EXPECT_EQ(DescribePushValue(info), "OnlineMsgInfo {\n"
                                       "  act_num: 1\n"
                                       "  msg_control: {\n"
                                       "    log_report_level: 1\n"
                                       "  }\n"
                                       "  chan[0]: {\n"
                                       "    id: 1\n"
                                       "  }\n"
                                       "  unknown fields (3 bytes): F8 03 01\n"
                                       "}\n");
    // A boxed enumeration has no members, so it is a single line with type and name.
    EXPECT_EQ(DescribePushValue(Boxed(NET_TYPE::NETWORK_TYPE_WIFI)), "NET_TYPE NETWORK_TYPE_WIFI\n");
}

TEST_F(InspectorTest, ToolDecodesAFile)
{
    std::string path = TempPath("pay.bin");
    auto* pay = Make<GPMBuyPayReq>(
        [](auto* m)
        {
            m->buynum = B("2");
            m->pay_token = B("pay-secret");
        });
    ByteArray* bytes = PushSerializer::ToBytes(pay);
    // The length is passed explicitly, because message bytes may contain zeros.
    WriteFile(path, std::string(reinterpret_cast<const char*>(bytes->Items()), bytes->length));
    std::string output;
    ASSERT_EQ(RunCommand(std::string(PUSHMSG_TOOL) + " decode GPMBuyPayReq " + path, "", output), 0);
    EXPECT_EQ(output, "GPMBuyPayReq {\n"
                      "  pay_token: <10 bytes, not shown>\n"
                      "  buynum: \"2\"\n"
                      "}\n");
    // Repeats in plain terms what must not leak, whatever the layout of the text becomes.
    EXPECT_EQ(output.find("pay-secret"), std::string::npos);

    // Field 7 announces five bytes and only one follows, so decoding has to end with exit code 1.
    WriteFile(path, std::string("\x3a\x05\x61", 3));
    EXPECT_EQ(RunCommand(std::string(PUSHMSG_TOOL) + " decode GPMBuyPayReq " + path + " 2>/dev/null", "", output), 1);
    EXPECT_EQ(RunCommand(std::string(PUSHMSG_TOOL) + " decode NoSuchType " + path + " 2>/dev/null", "", output), 1);
    std::remove(path.c_str());
}
