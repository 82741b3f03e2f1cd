// Every byte example of the message set: written, then read back and written again.
#include "tests/game/push/PushTestSupport.h"

using namespace PushTest;

namespace
{
// An empty class under Fixture gives these tests a suite name of their own and adds no state to
// what Fixture holds.
class ByteExampleTest : public Fixture
{
};

// -1 as a varint: 64 one bits, cut into groups of seven with the lowest first. Nine groups are
// full and carry the continuation bit (ff), and the tenth holds the last bit (01). The int64,
// int32 and enumeration examples share it, and so do the uint64 maxima, because their 64 bits are
// the same.
const std::string kMinus1 = "ffffffffffffffffff01";

// One value and the bytes it must become. To read the hex, split off the tag first: field number
// times 8 plus the wire type, 0 for a varint and 2 for a length followed by that many bytes. 3a is
// 58, or 7 * 8 + 2, so it opens field 7 as length-delimited.
struct WriteCase
{
    // One test walks the whole table, so this label is what tells the failing case from the
    // others.
    const char* what;
    // A factory and not a finished object: the message is created when the test calls make, by
    // which time Fixture is set up, and not while the table is being filled.
    std::function<tressel::Object*()> make;
    // Hex digits without spaces, put together from kMinus1 where a value is -1. The tag still has
    // to be written out in front of it.
    std::string hex;
};

// The rules that the cases pin down: a byte string that is set is written even at length 0 (3a
// 00), a sub-message that exists is written even with no content (32 00), and a list item is
// written whatever its value (fields 0 gives 10 00). A plain number still at 0 takes no bytes, as
// the serial inside a fresh IDIPCMDRsp shows with its 12 00.
std::vector<WriteCase> WriteCases()
{
    // Type and default decide the bytes as much as the value does. act_beg_time at 4294967295 is
    // unsigned 32-bit, so it ends after five bytes, ff ff ff ff 0f, where act_style at -1 takes
    // ten. net_type UNKNOWN has number 0 and is written all the same, as 30 00, because a reader
    // takes an absent net_type for WIFI, number -1. An enumeration boxed on its own has no message
    // around it and is written as if it were field 1, hence the 08.
    return {
        // The common rules.
        {"int64 -1", [] { return Make<CmdBase>([](auto* m) { m->seq_id = -1; }); }, "08" + kMinus1},
        {"int64 0", [] { return Make<CmdBase>([](auto* m) { m->seq_id = 0; }); }, ""},
        {"defaults", [] { return Make<ActInfo>(nullptr); }, ""},
        {"empty bytes", [] { return Make<CmdBase>([](auto* m) { m->body = B(""); }); }, "3a00"},
        {"NET_TYPE -1", [] { return Boxed(NET_TYPE::NETWORK_TYPE_WIFI); }, "08" + kMinus1},
        // Envelope.
        {"cmd_id 1001", [] { return Make<CmdBase>([](auto* m) { m->cmd_id = 1001; }); }, "10e907"},
        {"cmd_id 4", [] { return Make<CmdBase>([](auto* m) { m->cmd_id = 4; }); }, "1004"},
        {"ret -1", [] { return Make<CmdBaseResp>([](auto* m) { m->ret = -1; }); }, "08" + kMinus1},
        {"ret 0", [] { return Make<CmdBaseResp>([](auto* m) { m->ret = 0; }); }, ""},
        {"Empty", [] { return Make<Empty>(nullptr); }, ""},
        // Login, heartbeat, kick-out.
        {"login fresh", [] { return Make<ClientLoginReq>(nullptr); }, ""},
        {"login net_type unknown",
         [] { return Make<ClientLoginReq>([](auto* m) { m->net_type = NET_TYPE::NETWORK_TYPE_UNKNOWN; }); }, "3000"},
        {"login device iPhone",
         [] { return Make<ClientLoginReq>([](auto* m) { m->device_type = DEVICE_TYPE::DEVICE_TYPE_IPHONE; }); }, "2001"},
        {"login empty open_id", [] { return Make<ClientLoginReq>([](auto* m) { m->open_id = B(""); }); }, "0a00"},
        {"heartbeat gid max", [] { return Make<ClientHeartbeatReq>([](auto* m) { m->gid = ~uint64_t(0); }); },
         "18" + kMinus1},
        {"kickout", [] { return Make<KickoutReq>([](auto* m) { m->open_id = B("o"); m->spartition = B("p"); }); },
         "0a016f220170"},
        {"client kickout",
         [] { return Make<ClientKickoutReq>([](auto* m) { m->open_id = B("o"); m->spartition = B("p"); }); },
         "0a016f220170"},
        // Online message push.
        {"svr push fresh", [] { return Make<SvrPushOnlineMsgReq>(nullptr); }, ""},
        {"empty msg_control", [] { return Make<OnlineMsgInfo>([](auto* m) { m->msg_control = ControlInfo::New(); }); },
         "3200"},
        {"two channels",
         []
         {
             // A list of messages repeats tag and length for each item. Here 3a opens field 7, 02
             // is the length of the item and 10 01 is its id, and the four bytes then come a
             // second time.
             return Make<OnlineMsgInfo>(
                 [](auto* m)
                 {
                     // The two items are equal on purpose of the check: a writer that merged or
                     // dropped repeats would give 3a 02 10 01 only once.
                     for (int k = 0; k < 2; ++k)
                         tressel::ListAdd(m->chan, Make<Channel>([](auto* c) { c->id = 1; }));
                 });
         },
         "3a0210013a021001"},
        {"channel begin -1", [] { return Make<Channel>([](auto* m) { m->begin = -1; }); }, "20" + kMinus1},
        {"peer empty open_id", [] { return Make<PeerPushOnlineMsgReq>([](auto* m) { m->open_id = B(""); }); },
         "0a00"},
        {"peer null open_id", [] { return Make<PeerPushOnlineMsgReq>(nullptr); }, ""},
        // Activity descriptions.
        {"flow fresh", [] { return Make<ActFlowInfo>(nullptr); }, ""},
        {"cond fresh", [] { return Make<ActCondInfo>(nullptr); }, ""},
        {"act_beg_time 1", [] { return Make<ActInfo>([](auto* m) { m->act_beg_time = 1; }); }, "2801"},
        {"act_beg_time max", [] { return Make<ActInfo>([](auto* m) { m->act_beg_time = 4294967295u; }); },
         "28ffffffff0f"},
        {"act_style -1", [] { return Make<ActInfo>([](auto* m) { m->act_style = -1; }); }, "58" + kMinus1},
        {"empty app_id", [] { return Make<ActInfo>([](auto* m) { m->app_id = B(""); }); }, "0a00"},
        {"qualified", [] { return Make<ActCondInfo>([](auto* m) { m->is_qualified = true; }); }, "0801"},
        {"act with condition",
         []
         {
             // The length in front of a sub-message counts its content alone: 42 for field 8, 02
             // for two bytes, then 08 01 for is_qualified.
             return Make<ActInfo>(
                 [](auto* m)
                 { tressel::ListAdd(m->condition_info, Make<ActCondInfo>([](auto* c) { c->is_qualified = true; })); });
         },
         "42020801"},
        // Activity list requests.
        {"act list fresh", [] { return Make<ClientGetActListReq>(nullptr); }, ""},
        {"desc fresh", [] { return Make<DescMd5>(nullptr); }, ""},
        {"inform fresh", [] { return Make<ActivityInformReq>(nullptr); }, ""},
        {"net_type unknown",
         [] { return Make<ClientGetActListReq>([](auto* m) { m->net_type = NET_TYPE::NETWORK_TYPE_UNKNOWN; }); },
         "3000"},
        {"net_type HSPA",
         [] { return Make<ClientGetActListReq>([](auto* m) { m->net_type = NET_TYPE::NETWORK_TYPE_HSPA; }); }, "300a"},
        {"device_type iPhone",
         [] { return Make<ClientGetActListReq>([](auto* m) { m->device_type = DEVICE_TYPE::DEVICE_TYPE_IPHONE; }); },
         "2001"},
        {"triger_type 2^32", [] { return Make<ClientGetActListReq>([](auto* m) { m->triger_type = 4294967296ull; }); },
         "b8018080808010"},
        {"channelid 1 2",
         []
         {
             // From field 16 on, the tag itself needs two bytes. Field 26 as a varint is 26 * 8 =
             // 208, which is 80 + 128, so it is written d0 01 with the low seven bits first.
             // Numbers in a list are written unpacked, with the tag before each one: d0 01 01,
             // then d0 01 02.
             return Make<ClientGetActListReq>(
                 [](auto* m)
                 {
                     // The element type is named because the literal 1 is an int while the list
                     // holds int64_t. Items are written in the order they were added.
                     tressel::ListAdd<int64_t>(m->channelid, 1);
                     tressel::ListAdd<int64_t>(m->channelid, 2);
                 });
         },
         "d00101d00102"},
        {"infoid -1", [] { return Make<ClientGetActListReq>([](auto* m) { tressel::ListAdd<int64_t>(m->infoid, -1); }); },
         "d801" + kMinus1},
        {"empty desc_md5",
         [] { return Make<ClientGetActListReq>([](auto* m) { tressel::ListAdd(m->desc_md5, DescMd5::New()); }); },
         "ca0100"},
        {"desc_md5 abc",
         []
         {
             // Two levels with their lengths: "abc" as info_id is 0a 03 61 62 63, five bytes, so
             // the item around it is ca 01 (field 25), 05 and then those five.
             return Make<ClientGetActListReq>(
                 [](auto* m) { tressel::ListAdd(m->desc_md5, Make<DescMd5>([](auto* d) { d->info_id = B("abc"); })); });
         },
         "ca01050a03616263"},
        {"str_biz", [] { return Make<ActivityInformReq>([](auto* m) { m->str_biz = B("ab"); }); }, "0a026162"},
        // Activity attendance.
        {"attend ids",
         []
         {
             // Fields 3 and 15 with the unset ones between them left out. 15 is the highest field
             // number whose tag fits in one byte: 15 * 8 = 120 is 78, while field 16 would give
             // 128.
             return Make<ClientAttendActReq>(
                 [](auto* m)
                 {
                     m->iActivityId = 5;
                     // 300 is 2 * 128 + 44. The 44 goes first with the continuation bit added, ac,
                     // and 02 follows.
                     m->iFlowId = 300;
                 });
         },
         "180578ac02"},
        {"attend fresh", [] { return Make<ClientAttendActReq>(nullptr); }, ""},
        {"attend rsp fresh", [] { return Make<ClientAttendActRsp>(nullptr); }, ""},
        {"flowRet_iRet -1", [] { return Make<ClientAttendActRsp>([](auto* m) { m->flowRet_iRet = -1; }); },
         "08" + kMinus1},
        {"sCDkey empty", [] { return Make<ClientAttendActReq>([](auto* m) { m->sCDkey = B(""); }); }, "c20100"},
        {"sVerifyCode", [] { return Make<ClientAttendActReq>([](auto* m) { m->sVerifyCode = B("a"); }); }, "ca010161"},
        {"package count", [] { return Make<ClientAttendActRsp>([](auto* m) { m->modRet_iPackageIdCnt = 2; }); }, "5802"},
        {"real flag", [] { return Make<ClientAttendActRsp>([](auto* m) { m->modRet_sPackageRealFlag = B("1"); }); },
         "720131"},
        // Reports and logs.
        {"report",
         []
         {
             // b8 01 is the tag of field 23 (184 = 56 + 128), and the ten bytes of -1 come after
             // it.
             return Make<report>(
                 [](auto* m)
                 {
                     m->uint_timestamp = 1;
                     // The same member name has another field number in another message: act_style
                     // is field 23 here, 11 in ActInfo (58) and 10 in LuckyActInfo (50). An
                     // example can't be moved from one message to another by name.
                     m->act_style = -1;
                 });
         },
         "0801b801" + kMinus1},
        {"report fee max", [] { return Make<report>([](auto* m) { m->uint_fee = ~uint64_t(0); }); }, "a001" + kMinus1},
        {"report fresh", [] { return Make<report>(nullptr); }, ""},
        {"reportack fresh", [] { return Make<reportack>(nullptr); }, ""},
        {"sdk log fresh", [] { return Make<SDKLogReport>(nullptr); }, ""},
        {"tlog fresh", [] { return Make<TLogData>(nullptr); }, ""},
        {"reportack empty errmsg", [] { return Make<reportack>([](auto* m) { m->str_errmsg = B(""); }); }, "1200"},
        {"sdk log",
         []
         {
             // A digit in a byte string and a number look different on the wire: str_userip "1" is
             // 2a 01 31, with 31 the character, while uint_toreturncode 300 is the varint ac 02
             // behind its tag 38.
             return Make<SDKLogReport>(
                 [](auto* m)
                 {
                     m->str_userip = B("1");
                     m->uint_toreturncode = 300;
                 });
         },
         "2a013138ac02"},
        // Prime goods list.
        {"query page",
         []
         {
             // Page number and page size are byte strings here, so 20 is written as the two
             // characters 32 30 and not as the varint 14. The two hex literals below join into one
             // string, one literal for each field.
             return Make<GPMQueryPrimeGoodsListReq>(
                 [](auto* m)
                 {
                     m->page_num = B("1");
                     m->page_size = B("20");
                 });
         },
         "220131"
         "2a023230"},
        {"detail item", [] { return Make<GPMGoodsDetail>([](auto* m) { m->sItemId = B("7"); }); }, "0a0137"},
        {"detail empty item", [] { return Make<GPMGoodsDetail>([](auto* m) { m->sItemId = B(""); }); }, "0a00"},
        {"detail fresh", [] { return Make<GPMGoodsDetail>(nullptr); }, ""},
        {"goods with detail",
         []
         {
             // The added detail has nothing set, yet 52 00 must appear, or a reader would see a
             // list of no items in place of a list of one.
             return Make<GPMPrimeGoodsInfo>(
                 [](auto* m)
                 {
                     m->iGoodsId = B("1");
                     tressel::ListAdd(m->detail, GPMGoodsDetail::New());
                 });
         },
         "0a01315200"},
        {"goods list rsp",
         []
         {
             // Three levels, easiest to check from the inside out. sItemId "7" is 0a 01 37, three
             // bytes. As an item of detail it becomes 52 03 0a 01 37, five bytes. As an item of
             // data it becomes 42 05 and those five. ret goes in front as 08 01. A change to the
             // innermost value alters both lengths around it.
             return Make<GPMQueryPrimeGoodsListRsp>(
                 [](auto* m)
                 {
                     m->ret = 1;
                     tressel::ListAdd(m->data, Make<GPMPrimeGoodsInfo>(
                                                   [](auto* g)
                                                   {
                                                       tressel::ListAdd(g->detail, Make<GPMGoodsDetail>(
                                                                                       [](auto* d) { d->sItemId = B("7"); }));
                                                   }));
                 });
         },
         "0801420552030a0137"},
        {"goods rsp ret -1", [] { return Make<GPMQueryPrimeGoodsListRsp>([](auto* m) { m->ret = -1; }); },
         "08" + kMinus1},
        {"showflag", [] { return Make<GPMQueryPrimeGoodsListRsp>([](auto* m) { m->showflag = B("1"); }); },
         "8a010131"},
        // Goods payment.
        {"buynum", [] { return Make<GPMBuyPayReq>([](auto* m) { m->buynum = B("1"); }); }, "7a0131"},
        {"buynum paytype",
         []
         {
             // This pair sits on the border between tag sizes: buynum is field 15 and has the
             // single tag byte 7a, paytype is field 16 and has 82 01 (130 = 2 + 128).
             return Make<GPMBuyPayReq>(
                 [](auto* m)
                 {
                     m->buynum = B("1");
                     m->paytype = B("1");
                 });
         },
         "7a013182010131"},
        {"buynum paytype pay_zone",
         []
         {
             // The same two fields and one further up: pay_zone is field 29, and 29 * 8 + 2 = 234
             // is 106 + 128, written ea 01.
             return Make<GPMBuyPayReq>(
                 [](auto* m)
                 {
                     m->buynum = B("1");
                     m->paytype = B("1");
                     m->pay_zone = B("1");
                 });
         },
         "7a013182010131ea010131"},
        {"access_token empty", [] { return Make<GPMBuyPayReq>([](auto* m) { m->access_token = B(""); }); }, "3a00"},
        {"pay fresh", [] { return Make<GPMBuyPayReq>(nullptr); }, ""},
        {"set out of order",
         []
         {
             // Writing goes by field number and not by the order of assignment.
             return Make<GPMBuyPayReq>(
                 [](auto* m)
                 {
                     // Field 29 is set before field 1, yet the result starts with 0a 01 61 and has
                     // ea 01 01 62 behind it.
                     m->pay_zone = B("b");
                     m->gpm_app_id = B("a");
                 });
         },
         "0a0161ea010162"},
        {"pay rsp ret -1", [] { return Make<GPMBuyPayRsp>([](auto* m) { m->ret = -1; }); }, "08" + kMinus1},
        {"pay rsp msg", [] { return Make<GPMBuyPayRsp>([](auto* m) { m->msg = B("O"); }); }, "12014f"},
        // Lucky-star lists.
        {"goods info",
         []
         {
             // 1001 is 7 * 128 + 105, so goodsid is e9 07 after its tag 08, the same value bytes
             // as in the cmd_id example.
             return Make<GoodsInfo>(
                 [](auto* m)
                 {
                     m->goodsid = 1001;
                     m->goodcount = 2;
                 });
         },
         "08e9071002"},
        {"goods info zero", [] { return Make<GoodsInfo>(nullptr); }, ""},
        {"lucky list",
         []
         {
             // A byte string and then a list with one fresh entry, which shows as 1a 00.
             return Make<LuckyListRes>(
                 [](auto* m)
                 {
                     m->info_id = B("7");
                     tressel::ListAdd(m->luck_act_info, LuckyActInfo::New());
                 });
         },
         "1201371a00"},
        {"lucky act",
         []
         {
             // left_second 3600 is 28 * 128 + 16: 16 with the continuation bit is 90, and 28 is
             // 1c.
             return Make<LuckyActInfo>(
                 [](auto* m)
                 {
                     m->act_style = 1;
                     m->left_second = 3600;
                 });
         },
         "500160901c"},
        {"left_second -1", [] { return Make<LuckyActInfo>([](auto* m) { m->left_second = -1; }); }, "60" + kMinus1},
        {"callback roleid", [] { return Make<PushLuckyCallBack>([](auto* m) { m->roleid = B("r"); }); }, "420172"},
        {"callback empty roleid", [] { return Make<PushLuckyCallBack>([](auto* m) { m->roleid = B(""); }); }, "4200"},
        {"callback fresh", [] { return Make<PushLuckyCallBack>(nullptr); }, ""},
        // Lottery.
        {"lottery ids",
         []
         {
             // Member names don't settle the type in these messages. sPackageRealFlag is a number
             // in LotteryRsp (50 01), but modRet_sPackageRealFlag in ClientAttendActRsp is a byte
             // string (72 01 31). With iPackageIdCnt it is the other way round: bytes in
             // LotteryRsp (3a 01 33), a number in the attendance reply (58 02).
             return Make<LotteryReq>(
                 [](auto* m)
                 {
                     m->iAmsActivityId = 1;
                     m->iModuleId = 2;
                 });
         },
         "08011002"},
        {"lottery fresh", [] { return Make<LotteryReq>(nullptr); }, ""},
        {"lottery rsp fresh", [] { return Make<LotteryRsp>(nullptr); }, ""},
        {"lottery -1", [] { return Make<LotteryReq>([](auto* m) { m->iAmsActivityId = -1; }); }, "08" + kMinus1},
        {"sRoleId empty", [] { return Make<LotteryReq>([](auto* m) { m->sRoleId = B(""); }); }, "820100"},
        {"iBaseUin 5", [] { return Make<LotteryReq>([](auto* m) { m->iBaseUin = 5; }); }, "b00105"},
        {"IED_LOG_INFO2", [] { return Make<LotteryReq>([](auto* m) { m->IED_LOG_INFO2 = B("a"); }); }, "ea010161"},
        {"real flag number", [] { return Make<LotteryRsp>([](auto* m) { m->sPackageRealFlag = 1; }); }, "5001"},
        {"package count bytes", [] { return Make<LotteryRsp>([](auto* m) { m->iPackageIdCnt = B("3"); }); }, "3a0133"},
        {"costtime", [] { return Make<LotteryRsp>([](auto* m) { m->costtime = 250; }); }, "70fa01"},
        // Operations commands and table storage.
        {"batch req",
         []
         {
             // req_num is a field of its own, set beside the list, so a longer example has to
             // change both. The one entry is 08 07 12 02 61 62, six bytes, hence the 06 after its
             // tag 12.
             return Make<IDIPBatchReq>(
                 [](auto* m)
                 {
                     m->req_num = 1;
                     tressel::ListAdd(m->reqs, Make<IDIPCMDReq>(
                                                   [](auto* r)
                                                   {
                                                       // A serial of 7 takes one byte, but a negative one
                                                       // takes ten, because an int32 is widened to 64 bits
                                                       // with its sign. In the INT32_MIN case below, four
                                                       // groups of zeros give 80 80 80 80, f8 holds the
                                                       // first sign bits, and ff ff ff ff 01 the rest.
                                                       r->serial = 7;
                                                       r->req = B("ab");
                                                   }));
                 });
         },
         "08011206080712026162"},
        {"batch rsp",
         []
         {
             // Two entries without content give 12 00 twice. The repeats are the only trace of how
             // many entries there are, so neither may be left out.
             return Make<IDIPBatchRsp>(
                 [](auto* m)
                 {
                     m->rsp_num = 2;
                     tressel::ListAdd(m->rsps, IDIPCMDRsp::New());
                     tressel::ListAdd(m->rsps, IDIPCMDRsp::New());
                 });
         },
         "080212001200"},
        {"serial -1", [] { return Make<IDIPCMDReq>([](auto* m) { m->serial = -1; }); }, "08" + kMinus1},
        {"serial min", [] { return Make<IDIPCMDReq>([](auto* m) { m->serial = INT32_MIN; }); },
         "0880808080f8ffffffff01"},
        {"tcaplus read",
         []
         {
             // The int32 list is unpacked like channelid: 10 01, 10 03. The packed form is
             // accepted on reading but isn't what gets written.
             return Make<ReadTcaplusReq>(
                 [](auto* m)
                 {
                     m->open_id = B("u1");
                     tressel::ListAdd(m->fields, 1);
                     tressel::ListAdd(m->fields, 3);
                 });
         },
         "0a02753110011003"},
        {"fields 0", [] { return Make<ReadTcaplusReq>([](auto* m) { tressel::ListAdd(m->fields, 0); }); }, "1000"},
        {"fields -1", [] { return Make<ReadTcaplusReq>([](auto* m) { tressel::ListAdd(m->fields, -1); }); },
         "10" + kMinus1},
        {"fields_value",
         []
         {
             // An item of length 0 keeps its place in the list: 1a 00 comes first, and "x" as 1a
             // 01 78 stays the second item.
             return Make<ReadTcaplusRsp>(
                 [](auto* m)
                 {
                     tressel::ListAdd(m->fields_value, B(""));
                     tressel::ListAdd(m->fields_value, B("x"));
                 });
         },
         "1a001a0178"},
        {"tcaplus write",
         []
         {
             // Two lists in one message come out as two separate runs, the numbers under tag 10
             // and then the values under tag 1a.
             return Make<WriteTcaplusReq>(
                 [](auto* m)
                 {
                     m->open_id = B("u1");
                     tressel::ListAdd(m->fields, 2);
                     tressel::ListAdd(m->fields_value, B("x"));
                 });
         },
         "0a02753110021a0178"},
    };
}

// Input that is valid but differs, in most cases, from what the writer gives, together with the
// bytes it must turn into when it is read and written once.
struct ReadCase
{
    const char* what;
    // A message type by name, which ReadHex takes to choose what to read.
    const char* type;
    // Repeated, interleaved, packed or unknown fields. A few strings have a space among their
    // digits.
    std::string input;
    // The writer's own form: known fields by number, list items together and unpacked, unknown
    // fields last.
    std::string rewritten;
};

// What a repeated field means depends on its kind. A number keeps the last value (1, then 2,
// leaves 2). Byte strings are joined, so "a" and "b" become 3a 02 61 62. A single sub-message is
// merged: 32 02 08 01 and 32 02 18 03 become 32 04 08 01 18 03. Lists go on growing, even with
// another field in between or with packed and single numbers mixed. In the last case 33 and 34
// open and close field 6 as a group, and it is written back with a length.
const ReadCase kReadCases[] = {
    {"bytes twice", "CmdBase", "3a01613a0162", "3a026162"},
    {"int64 twice", "CmdBase", "08010802", "0802"},
    {"unknown moves behind", "CmdBase", "50010801", "08015001"},
    {"Empty keeps fields", "Empty", "0801", "0801"},
    {"net_type -1 reads as default", "ClientLoginReq", "30ffffffffffffffffff01", ""},
    {"act_info in two runs", "OnlineMsgInfo", "1200180512020a00", "120012020a001805"},
    {"msg_control merged", "OnlineMsgInfo", "3202080132021803", "320408011803"},
    {"field 22 kept", "ActInfo", "b001050a0161", "0a0161b00105"},
    {"conditions in two runs", "ActInfo", "42004a0175420208 01", "4200420208014a0175"},
    {"net_type -1 again", "ClientGetActListReq", "30ffffffffffffffffff01", ""},
    {"channelid packed", "ClientGetActListReq", "d201020102", "d00101d00102"},
    {"attend msg twice", "ClientAttendActRsp", "9a0101619a010162", "9a01026162"},
    {"tlog joined", "TLogData", "0a01610a0162", "0a026162"},
    {"goods data in two runs", "GPMQueryPrimeGoodsListRsp", "42004a017542020a00", "420042020a004a0175"},
    {"sPrice twice", "GPMPrimeGoodsInfo", "420131420130", "42023130"},
    {"payUrl twice", "GPMBuyPayRsp", "6a01616a0162", "6a026162"},
    {"lucky entries in two runs", "LuckyListRes", "1a0022017 81a020a00", "1a001a020a00220178"},
    {"lkr merged", "OnlineMsgInfo", "5a031201315a051201321a00", "5a0612023132 1a00"},
    {"sMsg twice", "LotteryRsp", "1a01611a0162", "1a026162"},
    {"fields packed", "ReadTcaplusReq", "0a0275311202 0103", "0a02753110011003"},
    {"empty packed run", "ReadTcaplusReq", "1200", ""},
    {"packed and single alternate", "WriteTcaplusReq", "1202010210031201 04", "1001100210031004"},
    {"batch rsp entries", "IDIPBatchRsp", "080212001200", "080212001200"},
    {"group accepted for a sub-message", "OnlineMsgInfo", "33080134", "32020801"},
};
} // namespace

// Each value is written, compared, read into a new object and written again. The second comparison
// catches a reader and a writer that disagree on a member.
TEST_F(ByteExampleTest, WrittenBytesAndReadBack)
{
    for (const WriteCase& c : WriteCases())
    {
        tressel::Object* value = c.make();
        // Through bytes and back, so that the expected text has the same form as the output of
        // WriteHex.
        std::string expected = ToHex(FromHex(c.hex));
        EXPECT_EQ(WriteHex(value), expected) << c.what;
        // The type to read comes from the class of the value itself, so the table needs no type
        // name, and this works for the boxed enumeration too.
        tressel::Object* read = ReadHex(TypeNameOfKey(PushSerializer::GetKey(value->klass)), expected);
        // The next line uses the object, so a null result has to end the test here.
        ASSERT_NE(read, nullptr) << c.what;
        EXPECT_EQ(WriteHex(read), expected) << c.what << " (read back)";
    }
}

// The counterpart for input in other forms than the writer's own; the comparison is with the
// rewritten bytes and not with the input.
TEST_F(ByteExampleTest, InputsReadAndWrittenAgain)
{
    for (const ReadCase& c : kReadCases)
    {
        tressel::Object* read = ReadHex(c.type, c.input);
        ASSERT_NE(read, nullptr) << c.what;
        // Both sides end up in one form of hex, so a space in the table can't cause a mismatch.
        EXPECT_EQ(WriteHex(read), ToHex(FromHex(c.rewritten))) << c.what;
    }
}

// Comparing bytes can't show a value that is misread and then written back the same way, so this
// test looks at the members themselves.
TEST_F(ByteExampleTest, ReadValuesMatchTheirMeaning)
{
    auto* login = static_cast<ClientLoginReq*>(ReadHex("ClientLoginReq", ""));
    // WIFI, number -1, is what net_type holds when no field sets it; device_type starts at its
    // UNKOWN member.
    EXPECT_EQ(login->net_type, NET_TYPE::NETWORK_TYPE_WIFI);
    EXPECT_EQ(login->device_type, DEVICE_TYPE::DEVICE_TYPE_UNKOWN);

    auto* push = static_cast<SvrPushOnlineMsgReq*>(ReadHex("SvrPushOnlineMsgReq", ""));
    // Lists exist from the start with size 0, so callers can go through them without a null test.
    ASSERT_NE(push->online_msg, nullptr);
    EXPECT_EQ(push->online_msg->size, 0);
    EXPECT_EQ(push->get_all_list, 0);

    // Two runs of field 6 fill a single object: log_report_level comes from the first,
    // polling_interval from the second.
    auto* control = static_cast<OnlineMsgInfo*>(ReadHex("OnlineMsgInfo", "3202080132021803"))->msg_control;
    EXPECT_EQ(control->log_report_level, 1);
    EXPECT_EQ(control->polling_interval, 3);

    // A byte string of length 0 and an absent one stay apart: 3a 00 gives an array with length 0,
    // while a body that was never sent is null.
    auto* cmd = static_cast<CmdBase*>(ReadHex("CmdBase", "3a00"));
    ASSERT_NE(cmd->body, nullptr);
    EXPECT_EQ(cmd->body->length, 0u);
    EXPECT_EQ(static_cast<CmdBase*>(ReadHex("CmdBase", ""))->body, nullptr);

    auto* flow = static_cast<LotteryReq*>(ReadHex("LotteryReq", "08" + kMinus1));
    EXPECT_EQ(flow->iAmsActivityId, -1);

    // The ten bytes of -1 must narrow to an int32 without an overflow error, since that is how
    // negative int32 values are written.
    auto* serial = static_cast<IDIPCMDReq*>(ReadHex("IDIPCMDReq", "08" + kMinus1));
    EXPECT_EQ(serial->serial, -1);

    auto* values = static_cast<ReadTcaplusRsp*>(ReadHex("ReadTcaplusRsp", "1a001a0178"));
    ASSERT_EQ(values->fields_value->size, 2);
    ASSERT_NE(tressel::ListAt(values->fields_value, 0), nullptr);
    EXPECT_EQ(Text(tressel::ListAt(values->fields_value, 0)), "");
    EXPECT_EQ(Text(tressel::ListAt(values->fields_value, 1)), "x");

    // The merge reaches into the sub-message: its info_id arrives as "1" and then "2" and is
    // joined to "12", and the list gets its one entry from the second run.
    auto* lkr = static_cast<OnlineMsgInfo*>(ReadHex("OnlineMsgInfo", "5a031201315a051201321a00"))->lkr;
    EXPECT_EQ(Text(lkr->info_id), "12");
    EXPECT_EQ(lkr->luck_act_info->size, 1);

    auto* batch = static_cast<IDIPBatchRsp*>(ReadHex("IDIPBatchRsp", "080212001200"));
    ASSERT_EQ(batch->rsps->size, 2);
    // Entries with no content are real objects with default members: serial is 0 and rsp is null.
    EXPECT_EQ(tressel::ListAt(batch->rsps, 1)->serial, 0);
    EXPECT_EQ(tressel::ListAt(batch->rsps, 1)->rsp, nullptr);

    // An enumeration read on its own comes back as a box, so the value has to be taken out with
    // Unbox.
    auto* net = ReadHex("NET_TYPE", "08" + kMinus1);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(*static_cast<NET_TYPE*>(tressel::Unbox(net)), NET_TYPE::NETWORK_TYPE_WIFI);
}

// Two messages are needed, because in one alone the right order could come from sorting by number.
TEST_F(ByteExampleTest, UnknownFieldStaysBehindFieldsSetLater)
{
    // A field 14 (no field of either message) read, then a known field set.
    auto* goods = static_cast<GPMQueryPrimeGoodsListRsp*>(ReadHex("GPMQueryPrimeGoodsListRsp", "720141"));
    // act_descmd5val is field 19, above the unknown 14, and still goes in front of it.
    goods->act_descmd5val = B("a");
    EXPECT_EQ(WriteHex(goods), "9a010161720141");

    auto* pay = static_cast<GPMBuyPayRsp*>(ReadHex("GPMBuyPayRsp", "720141"));
    // payUrl is field 13, so here the order by number and the rule about unknown fields agree.
    pay->payUrl = B("a");
    EXPECT_EQ(WriteHex(pay), "6a0161720141");
}

// Three numbers and one value: the lists aren't paired, and reading doesn't fill up the shorter
// one.
TEST_F(ByteExampleTest, ListsKeepTheirLengthsApart)
{
    auto* write = Make<WriteTcaplusReq>(
        [](auto* m)
        {
            for (int k = 0; k < 3; ++k)
                tressel::ListAdd(m->fields, k + 1);
            tressel::ListAdd(m->fields_value, B("v"));
        });
    auto* read = static_cast<WriteTcaplusReq*>(ReadHex("WriteTcaplusReq", WriteHex(write)));
    EXPECT_EQ(read->fields->size, 3);
    EXPECT_EQ(read->fields_value->size, 1);
}
