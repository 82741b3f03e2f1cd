// PushSerializer's keys and keyed operations, the failures of writers and readers,
// merging into a given message, and the managed face of the message classes.
#include "tests/game/push/PushTestSupport.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"

using namespace PushTest;
using tressel::protobuf::ProtoReader;
using tressel::protobuf::ProtoWriter;

namespace
{
// Adds no members; what matters is its run-time class, which can be cast to CmdBase but has no key
// of its own. The tests use it to tell an exact class match from a mere cast.
struct DerivedCmdBase : CmdBase
{
};
tressel::ClassDef<DerivedCmdBase, CmdBase> s_Derived("PushTests.dll", "PushTests", "DerivedCmdBase");

class SerializerTest : public Fixture
{
};

// The position in this table is the key, and the tests below use some keys as bare numbers: 12 is
// CMD_TYPE, 13 CmdBase, 35 NET_TYPE and 44 RET_CODE. Names compare as lower case, which shows in
// CMD_TYPE standing before CmdBase: '_' sorts before 'b' but after 'B'. A new name in the middle
// shifts all keys behind it.
const char* const kKeyOrder[] = {
    "ActCondInfo", "ActFlowInfo", "ActInfo", "ActivityInformReq", "BODY_TYPE", "Channel", "ClientAttendActReq",
    "ClientAttendActRsp", "ClientGetActListReq", "ClientHeartbeatReq", "ClientKickoutReq", "ClientLoginReq",
    "CMD_TYPE", "CmdBase", "CmdBaseResp", "ControlInfo", "DescMd5", "DEVICE_TYPE", "Empty", "GoodsInfo",
    "GPMBuyPayReq", "GPMBuyPayRsp", "GPMGoodsDetail", "GPMPrimeGoodsInfo", "GPMQueryPrimeGoodsListReq",
    "GPMQueryPrimeGoodsListRsp", "IDIPBatchReq", "IDIPBatchRsp", "IDIPCMDReq", "IDIPCMDRsp", "KickoutReq",
    "LotteryReq", "LotteryRsp", "LuckyActInfo", "LuckyListRes", "NET_TYPE", "OnlineMsgInfo", "PeerPushOnlineMsgReq",
    "PushLuckyCallBack", "PushOnlineMsgReq", "ReadTcaplusReq", "ReadTcaplusRsp", "report", "reportack", "RET_CODE",
    "SDKLogReport", "SvrPushOnlineMsgReq", "TABLE_FIELD", "TLogData", "WriteTcaplusReq"};

std::string Written(ProtoWriter& writer) { return ToHex(ByteList(writer.Data(), writer.Data() + writer.Length())); }
} // namespace

TEST_F(SerializerTest, KeysFollowTheNamesInCaseBlindOrder)
{
    // Goes from key to name, to class and back to the key, so the three lookups cannot drift
    // apart.
    for (int32_t key = 0; key < 50; ++key)
    {
        EXPECT_STREQ(TypeNameOfKey(key), kKeyOrder[key]) << key;
        tressel::Class* klass = ClassOfKey(key);
        ASSERT_NE(klass, nullptr) << key;
        EXPECT_EQ(klass->name, kKeyOrder[key]);
        EXPECT_EQ(klass->nameSpace, "push_interface");
        EXPECT_EQ(PushSerializer::GetKey(klass), key);
    }
    EXPECT_EQ(PushSerializer::GetKey(tressel::ClassOf<CmdBase>()), 13);
    // The lookup is by exact class: a derived class gets -1 and not the 13 of its base.
    EXPECT_EQ(PushSerializer::GetKey(tressel::ClassOf<DerivedCmdBase>()), -1);
    EXPECT_EQ(PushSerializer::GetKey(tressel::ClassOf<tressel::String>()), -1);
    EXPECT_EQ(TypeNameOfKey(50), nullptr);
}

TEST_F(SerializerTest, KeysOutsideTheTableDoNothing)
{
    // -1 and 50 lie directly beside the valid range 0 to 49.
    for (int32_t key : {-1, 50, 1000})
    {
        ProtoWriter writer;
        // With key 13 this message would give 0801, so an empty writer shows that the call was
        // ignored without an error.
        PushSerializer::Serialize(key, Make<CmdBase>([](auto* m) { m->seq_id = 1; }), &writer);
        EXPECT_EQ(writer.Length(), 0u) << key;
        ByteList input = FromHex("0801");
        ProtoReader reader(input.data(), input.size());
        EXPECT_EQ(PushSerializer::Deserialize(key, nullptr, &reader), nullptr) << key;
    }
}

TEST_F(SerializerTest, WrongValueTypesAreInvalidCasts)
{
    // One writer serves all the failing writes of this test. The length check at the end then
    // shows that each was refused before its first byte.
    ProtoWriter writer;
    Raised raised = RaisedBy([&] { PushSerializer::Serialize(13, ActInfo::New(), &writer); });
    EXPECT_EQ(raised.className(), "System.InvalidCastException");
    EXPECT_EQ(raised.message, "Unable to cast object of type 'push_interface.ActInfo' to type 'push_interface.CmdBase'.");

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    };
    ByteList field = FromHex("0802");
    // A null value is a null reference error, not a bad cast, for enumeration and message keys
    // alike. The derived message is different again: it passes the cast to CmdBase, so it is
    // refused later, with a ProtoException. Reading into a wrong object fails even though the
    // input itself is well-formed.
    const Case cases[] = {
        {"enum key, null value", [&] { PushSerializer::Serialize(35, nullptr, &writer); },
         "System.NullReferenceException"},
        {"enum key, other enumeration",
         [&] { PushSerializer::Serialize(35, Boxed(DEVICE_TYPE::DEVICE_TYPE_IPHONE), &writer); },
         "System.InvalidCastException"},
        {"enum key, message", [&] { PushSerializer::Serialize(35, CmdBase::New(), &writer); },
         "System.InvalidCastException"},
        {"message key, boxed enum", [&] { PushSerializer::Serialize(13, Boxed(NET_TYPE::NETWORK_TYPE_EDGE), &writer); },
         "System.InvalidCastException"},
        {"message key, null value", [&] { PushSerializer::Serialize(13, nullptr, &writer); },
         "System.NullReferenceException"},
        {"derived message", [&] { PushSerializer::Serialize(13, tressel::NewObject(tressel::ClassOf<DerivedCmdBase>()), &writer); },
         "Tressel.Protobuf.ProtoException"},
        {"read, enum key with other enumeration",
         [&]
         {
             ProtoReader reader(field.data(), field.size());
             // For an enumeration key the caller reads the field header first, as Deserialize then
             // takes just the value. A message key reads its own headers, so the next case has no
             // such call.
             reader.ReadFieldHeader();
             PushSerializer::Deserialize(35, Boxed(DEVICE_TYPE::DEVICE_TYPE_IPHONE), &reader);
         },
         "System.InvalidCastException"},
        {"read, message key with other message",
         [&]
         {
             ProtoReader reader(field.data(), field.size());
             PushSerializer::Deserialize(13, ActInfo::New(), &reader);
         },
         "System.InvalidCastException"},
        {"null reader", [&] { PushSerializer::Read<CmdBase>(nullptr, nullptr); }, "System.NullReferenceException"},
        {"null writer", [&] { PushSerializer::Write(CmdBase::New(), nullptr); }, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy(c.call).className(), c.exception) << c.what;
    EXPECT_EQ(writer.Length(), 0u);
}

TEST_F(SerializerTest, EnumerationValuesTravelAsFieldOne)
{
    ProtoWriter writer;
    // 08 is the header of field 1 as a varint. a0 8d 06 carries 32 + 13 * 128 + 6 * 16384 =
    // 100000, the number of READ_TCAPLUS.
    PushSerializer::Serialize(12, Boxed(CMD_TYPE::READ_TCAPLUS), &writer);
    EXPECT_EQ(Written(writer), "08a08d06");

    ByteList input = FromHex("08a08d06");
    ProtoReader reader(input.data(), input.size());
    // The header has to be consumed here, because Deserialize goes straight to the value for an
    // enumeration.
    ASSERT_EQ(reader.ReadFieldHeader(), 1);
    // The value given is only checked for its type: the box returned is new.
    tressel::Object* given = Boxed(CMD_TYPE::KICKOUT);
    tressel::Object* read = PushSerializer::Deserialize(12, given, &reader);
    // Both boxes are checked: the result holds the value read, and the one passed in keeps
    // KICKOUT.
    ASSERT_NE(read, given);
    EXPECT_EQ(*static_cast<CMD_TYPE*>(tressel::Unbox(read)), CMD_TYPE::READ_TCAPLUS);
    EXPECT_EQ(*static_cast<CMD_TYPE*>(tressel::Unbox(given)), CMD_TYPE::KICKOUT);
}

// A failed write raises its error and leaves in the output whatever it had written: the
// header of a bad enumeration value, the key of a null or derived list item (a derived item
// after its empty length too); a derived top-level message writes nothing.
TEST_F(SerializerTest, FailedWritesLeaveWhatTheyHadWrittenInTheOutput)
{
    struct Case
    {
        const char* what;
        std::function<void(ProtoWriter*)> write;
        const char* exception;
        const char* left;
    };
    // The left column is what the failing write added. In 0a016f20 the open_id "o" is complete and
    // 20 is the header of field 4, whose value 3 was refused. In 0802120012 the number 2 and an
    // empty first item (12 00) are complete, and the last 12 belongs to the null item. In 1a01611a
    // the same happens after the byte string "a".
    const Case cases[] = {
        {"enum member not in NET_TYPE",
         [](ProtoWriter* w)
         { PushSerializer::Write(Make<ClientLoginReq>([](auto* m) { m->net_type = NET_TYPE(11); }), w); },
         "Tressel.Protobuf.ProtoException", "30"},
        {"device_type 3",
         [](ProtoWriter* w)
         {
             PushSerializer::Write(Make<ClientGetActListReq>(
                                       [](auto* m)
                                       {
                                           m->open_id = B("o");
                                           m->device_type = DEVICE_TYPE(3);
                                       }),
                                   w);
         },
         "Tressel.Protobuf.ProtoException", "0a016f20"},
        {"RET_CODE 3 at the top", [](ProtoWriter* w) { PushSerializer::Serialize(44, Boxed(RET_CODE(3)), w); },
         "Tressel.Protobuf.ProtoException", "08"},
        {"null sub-message item",
         [](ProtoWriter* w)
         {
             PushSerializer::Write(Make<IDIPBatchReq>(
                                       [](auto* m)
                                       {
                                           m->req_num = 2;
                                           tressel::ListAdd(m->reqs, IDIPCMDReq::New());
                                           // The type is spelled out because a bare nullptr gives
                                           // the template nothing to deduce the item type from.
                                           tressel::ListAdd<IDIPCMDReq*>(m->reqs, nullptr);
                                       }),
                                   w);
         },
         "System.NullReferenceException", "0802120012"},
        {"null bytes item",
         [](ProtoWriter* w)
         {
             PushSerializer::Write(Make<WriteTcaplusReq>(
                                       [](auto* m)
                                       {
                                           tressel::ListAdd(m->fields_value, B("a"));
                                           tressel::ListAdd<ByteArray*>(m->fields_value, nullptr);
                                       }),
                                   w);
         },
         "System.ArgumentNullException", "1a01611a"},
        {"derived item in a list",
         [](ProtoWriter* w)
         {
             PushSerializer::Write(Make<OnlineMsgInfo>(
                                       [](auto* m)
                                       {
                                           // static_cast does no check at run time, so a list of
                                           // Channel really holds an object of another class. Only
                                           // the class stored in the object gives it away to the
                                           // writer. The good empty item before it gives the first
                                           // 3a00, the refused one the second.
                                           auto* derived = static_cast<Channel*>(
                                               tressel::NewObject(tressel::ClassOf<DerivedCmdBase>()));
                                           tressel::ListAdd(m->chan, Channel::New());
                                           tressel::ListAdd(m->chan, derived);
                                       }),
                                   w);
         },
         "Tressel.Protobuf.ProtoException", "3a003a00"},
        {"derived top-level message",
         [](ProtoWriter* w)
         { PushSerializer::Write<CmdBase>(static_cast<CmdBase*>(tressel::NewObject(tressel::ClassOf<DerivedCmdBase>())), w); },
         "Tressel.Protobuf.ProtoException", ""},
    };
    for (const Case& c : cases)
    {
        ProtoWriter writer;
        // A good message goes first, so that the 0805 in front of each expected result shows that
        // earlier output survives a later failure.
        PushSerializer::Write(Make<CmdBase>([](auto* m) { m->seq_id = 5; }), &writer);
        EXPECT_EQ(RaisedBy([&] { c.write(&writer); }).className(), c.exception) << c.what;
        EXPECT_EQ(Written(writer), std::string("0805") + c.left) << c.what;
    }
}

TEST_F(SerializerTest, ReadingMergesIntoTheGivenMessage)
{
    // The target already has a byte string, a number, a sub-message and a list item, one for each
    // way of merging.
    auto* message = Make<OnlineMsgInfo>(
        [](auto* m)
        {
            m->open_id = B("a");
            m->act_num = 7;
            m->msg_control = Make<ControlInfo>([](auto* c) { c->log_report_level = 1; });
            tressel::ListAdd(m->chan, Make<Channel>([](auto* c) { c->id = 1; }));
        });
    // Kept to check below that the sub-message is filled in place and not replaced by a new
    // object.
    ControlInfo* control = message->msg_control;
    // open_id "b", act_num 9, msg_control { polling_interval 2 }, chan { id 2 }
    tressel::Object* read = ReadHex("OnlineMsgInfo", "0a01621809320218023a021002", message);
    ASSERT_EQ(read, message);
    // Byte strings are joined, numbers are replaced, sub-messages are merged and list items are
    // added at the end. So "a" and "b" give "ab", 7 gives way to 9, and the Channel with id 1
    // stays in front of the one with id 2.
    EXPECT_EQ(Text(message->open_id), "ab");
    EXPECT_EQ(message->act_num, 9);
    EXPECT_EQ(message->msg_control, control);
    // The input has no log_report_level, so the old value has to stay.
    EXPECT_EQ(control->log_report_level, 1);
    EXPECT_EQ(control->polling_interval, 2);
    ASSERT_EQ(message->chan->size, 2);
    EXPECT_EQ(tressel::ListAt(message->chan, 0)->id, 1);
    EXPECT_EQ(tressel::ListAt(message->chan, 1)->id, 2);
}

TEST_F(SerializerTest, ReadingFillsAGivenDerivedMessage)
{
    // A derived class has no key and cannot be written, but a reader fills it in place.
    auto* derived = static_cast<DerivedCmdBase*>(tressel::NewObject(tressel::ClassOf<DerivedCmdBase>()));
    // 10 is the header of field 2, and e9 07 is 105 + 7 * 128 = 1001.
    ByteList input = FromHex("10e907");
    ProtoReader reader(input.data(), input.size());
    // The object passes the cast to CmdBase, which is enough for reading; writing it is what
    // raises the ProtoException seen above.
    EXPECT_EQ(PushSerializer::Deserialize(13, derived, &reader), derived);
    EXPECT_EQ(derived->cmd_id, 1001);
}

TEST_F(SerializerTest, ConstructorsCreateListsAndNonZeroDefaults)
{
    auto* login = ClientLoginReq::New();
    // NETWORK_TYPE_WIFI is -1, so memory that is merely zeroed would not give this default; the
    // constructor has to set it.
    EXPECT_EQ(login->net_type, NET_TYPE::NETWORK_TYPE_WIFI);
    EXPECT_EQ(login->device_type, DEVICE_TYPE::DEVICE_TYPE_UNKOWN);
    auto* list = ClientGetActListReq::New();
    EXPECT_EQ(list->net_type, NET_TYPE::NETWORK_TYPE_WIFI);
    // Callers may add to these lists straight after New(), without a null check.
    EXPECT_NE(list->desc_md5, nullptr);
    EXPECT_NE(list->channelid, nullptr);
    EXPECT_NE(list->infoid, nullptr);
    auto* act = ActInfo::New();
    EXPECT_NE(act->condition_info, nullptr);
    EXPECT_NE(act->flow_list, nullptr);
    EXPECT_NE(act->extend_fields, nullptr);
    // The argument decides whether missing extension data is created. false only looks and gives
    // null on a new message; true creates the object, which later calls then return.
    EXPECT_EQ(act->GetExtension(false), nullptr);
    tressel::protobuf::ExtensionData* created = act->GetExtension(true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(act->GetExtension(false), created);
    // Empty lists and empty extension data add no bytes, so a message on which nothing was set is
    // written as nothing at all.
    EXPECT_EQ(WriteHex(act), "");
}

TEST_F(SerializerTest, AMessageMadeWithoutItsConstructorStillReadsLists)
{
    // NewObject allocates without running the constructor, so the list member is still null here.
    auto* bare = static_cast<ReadTcaplusReq*>(tressel::NewObject(tressel::ClassOf<ReadTcaplusReq>()));
    // The writer has to treat the null list like an empty one.
    EXPECT_EQ(WriteHex(bare), "");
    // 10 01 is field 2 with the value 1. The reader has to create the list before it can add the
    // item.
    ReadHex("ReadTcaplusReq", "1001", bare);
    ASSERT_NE(bare->fields, nullptr);
    EXPECT_EQ(bare->fields->size, 1);
}

TEST_F(SerializerTest, ManagedClassesCarryTheirAccessorsAndConstructor)
{
    ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "Game.dll"), nullptr);
    tressel::Class* klass = tressel::FindClassByTypeName("push_interface.ClientLoginReq");
    ASSERT_EQ(klass, tressel::ClassOf<ClientLoginReq>());
    // The activator runs the constructor, which sets net_type to its default.
    auto* login = static_cast<ClientLoginReq*>(tressel::CreateInstance(klass));
    EXPECT_EQ(login->net_type, NET_TYPE::NETWORK_TYPE_WIFI);

    // The last argument is the number of parameters, so a setter is looked up with 1 and a getter
    // with 0.
    tressel::MethodHandle set = tressel::FindMethod(klass, "set_open_id", 1);
    tressel::MethodHandle get = tressel::FindMethod(klass, "get_open_id", 0);
    ASSERT_TRUE(set && get);
    ByteArray* bytes = B("me");
    tressel::Call(set.method, login, bytes);
    // The pointers are compared, not the contents: the accessors pass the same byte string on and
    // make no copy.
    EXPECT_EQ(login->open_id, bytes);
    EXPECT_EQ(tressel::Call(get.method, login), bytes);
    ASSERT_NE(tressel::FieldByName(klass, "IED_LOG_INFO2"), nullptr);

    tressel::Class* act = tressel::ClassOf<ActInfo>();
    EXPECT_TRUE(tressel::FindMethod(act, "get_condition_info", 0));
    // A list member has a getter but no setter: managed code changes the list's content and cannot
    // swap the list itself.
    EXPECT_FALSE(tressel::FindMethod(act, "set_condition_info", 1));
    EXPECT_TRUE(tressel::FindMethod(act, "GetExtension", 1));
}

// Goes through methods looked up by name, as managed code would reach them, and not through the
// static C++ functions that the other tests call.
TEST_F(SerializerTest, TheModelsManagedEntryPoints)
{
    PushSerializer* model = PushSerializer::New();
    tressel::Class* klass = tressel::ObjectClass(model);
    tressel::MethodHandle toArray = tressel::FindMethod(klass, "SerializeToArray", 1);
    tressel::MethodHandle fromArray = tressel::FindMethod(klass, "DeserializeFromArray", 3);
    ASSERT_TRUE(toArray && fromArray);

    auto* cmd = Make<CmdBase>([](auto* m) { m->cmd_id = 1001; });
    auto* bytes = static_cast<ByteArray*>(tressel::Call(toArray.method, model, static_cast<tressel::Object*>(cmd)));
    EXPECT_EQ(ToHex(bytes), "10e907");
    // Here the type is named by its type object and not by a key. The null in the middle stands
    // for the message to fill, so a new one is made.
    tressel::Object* type = tressel::TypeObjectForClass(tressel::ClassOf<CmdBase>());
    auto* read = static_cast<CmdBase*>(
        tressel::Call(fromArray.method, model, bytes, static_cast<tressel::Object*>(nullptr), type));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->cmd_id, 1001);

    auto* net = static_cast<ByteArray*>(tressel::Call(toArray.method, model, Boxed(NET_TYPE::NETWORK_TYPE_WIFI)));
    // The enumeration goes out as field 1. Its -1 is widened to 64 bits, which takes ten varint
    // bytes: nine of 7 bits and a last one for the remaining bit.
    EXPECT_EQ(ToHex(net), "08ffffffffffffffffff01");
    tressel::Object* netType = tressel::TypeObjectForClass(tressel::ClassOf<NET_TYPE>());
    tressel::Object* value = tressel::Call(fromArray.method, model, net, static_cast<tressel::Object*>(nullptr), netType);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<NET_TYPE*>(tressel::Unbox(value)), NET_TYPE::NETWORK_TYPE_WIFI);

    // A byte string is a managed object but no type of this model. Here that raises an error,
    // whereas the keyed Serialize ignores a key outside the table.
    Raised raised = RaisedBy([&] { tressel::Call(toArray.method, model, static_cast<tressel::Object*>(B("x"))); });
    EXPECT_EQ(raised.className(), "System.InvalidOperationException");
}
