#pragma once
// PushSerializer: the type model of the push message set. It knows exactly the 50
// types of the module (44 messages, 6 enumerations), each under a fixed key 0 to 49
// (the type names in alphabetical order, case ignored), and has one writer and one
// reader per type, produced from the member lines of each message.
#include <cstdint>

#include "game/push/PushMessages.h"
#include "platform/tressel/Protobuf.h"

namespace Game::push_interface
{
template <class... T>
struct TypeList
{
};

// The 50 types in key order.
using KeyTypes = TypeList<ActCondInfo, ActFlowInfo, ActInfo, ActivityInformReq, BODY_TYPE, Channel,
                          ClientAttendActReq, ClientAttendActRsp, ClientGetActListReq, ClientHeartbeatReq,
                          ClientKickoutReq, ClientLoginReq, CMD_TYPE, CmdBase, CmdBaseResp, ControlInfo, DescMd5,
                          DEVICE_TYPE, Empty, GoodsInfo, GPMBuyPayReq, GPMBuyPayRsp, GPMGoodsDetail,
                          GPMPrimeGoodsInfo, GPMQueryPrimeGoodsListReq, GPMQueryPrimeGoodsListRsp, IDIPBatchReq,
                          IDIPBatchRsp, IDIPCMDReq, IDIPCMDRsp, KickoutReq, LotteryReq, LotteryRsp, LuckyActInfo,
                          LuckyListRes, NET_TYPE, OnlineMsgInfo, PeerPushOnlineMsgReq, PushLuckyCallBack,
                          PushOnlineMsgReq, ReadTcaplusReq, ReadTcaplusRsp, report, reportack, RET_CODE,
                          SDKLogReport, SvrPushOnlineMsgReq, TABLE_FIELD, TLogData, WriteTcaplusReq>;
constexpr int32_t kTypeCount = 50;

// Calls fn.template operator()<T>(key) for each type in key order.
template <class... T, class Fn>
void ForEachKeyType(TypeList<T...>, Fn&& fn)
{
    int32_t key = 0;
    (fn.template operator()<T>(key++), ...);
}
template <class Fn>
void ForEachKeyType(Fn&& fn)
{
    ForEachKeyType(KeyTypes{}, fn);
}

struct PushSerializer : tressel::protobuf::TypeModel
{
    static PushSerializer* New();

    // The key of the type; -1 for a type that is not one of the 50 (derived classes included).
    static int32_t GetKey(tressel::Class* type);
    int32_t GetKeyOfType(tressel::TypeObject* type);
    // Writes the value through the writer of the key's type; a key outside 0 to 49 writes
    // nothing. A failed write leaves the writer's output as it was.
    static void Serialize(int32_t key, tressel::Object* value, ProtoWriter* writer);
    // Reads a value of the key's type, into `value` when given; a key outside 0 to 49
    // gives null. Enumerations come back in a new box.
    static tressel::Object* Deserialize(int32_t key, tressel::Object* value, ProtoReader* reader);

    // One writer and reader per type.
    template <class M>
    static void Write(M* message, ProtoWriter* writer);
    template <class M>
    static M* Read(M* message, ProtoReader* reader);
    template <class E>
    static void WriteEnum(E value, ProtoWriter* writer);
    template <class E>
    static E ReadEnum(ProtoReader* reader);

    // Bytes of a message or boxed enumeration value, and a value read from bytes.
    static ByteArray* ToBytes(tressel::Object* value);
    static tressel::Object* FromBytes(int32_t key, const uint8_t* data, size_t size, tressel::Object* value = nullptr);
};

// The key of a type by its name ("ActInfo", "NET_TYPE"); -1 for an unknown name.
int32_t KeyOfTypeName(const char* name);
const char* TypeNameOfKey(int32_t key);
tressel::Class* ClassOfKey(int32_t key);

// Keeps the message classes and the model registered in the program.
void RegisterPushMessages();
} // namespace Game::push_interface
