#pragma once
// The 44 messages of the push service's module push_interface. Each member is one line
// (tag, name, kind) in tag order; see PushSchema.h for what is made from the lines.
#include "game/push/PushEnums.h"
#include "game/push/PushSchema.h"

namespace Game::push_interface
{
struct ActCondInfo;
struct ActFlowInfo;
struct ActInfo;
struct ActivityInformReq;
struct Channel;
struct ClientAttendActReq;
struct ClientAttendActRsp;
struct ClientGetActListReq;
struct ClientHeartbeatReq;
struct ClientKickoutReq;
struct ClientLoginReq;
struct CmdBase;
struct CmdBaseResp;
struct ControlInfo;
struct DescMd5;
struct Empty;
struct GoodsInfo;
struct GPMBuyPayReq;
struct GPMBuyPayRsp;
struct GPMGoodsDetail;
struct GPMPrimeGoodsInfo;
struct GPMQueryPrimeGoodsListReq;
struct GPMQueryPrimeGoodsListRsp;
struct IDIPBatchReq;
struct IDIPBatchRsp;
struct IDIPCMDReq;
struct IDIPCMDRsp;
struct KickoutReq;
struct LotteryReq;
struct LotteryRsp;
struct LuckyActInfo;
struct LuckyListRes;
struct OnlineMsgInfo;
struct PeerPushOnlineMsgReq;
struct PushLuckyCallBack;
struct PushOnlineMsgReq;
struct ReadTcaplusReq;
struct ReadTcaplusRsp;
struct report;
struct reportack;
struct SDKLogReport;
struct SvrPushOnlineMsgReq;
struct TLogData;
struct WriteTcaplusReq;

// ---- envelope ----

#define PUSH_FIELDS_CmdBase(F) \
    F(1, seq_id, Int64)        \
    F(2, cmd_id, Int64)        \
    F(3, type, Int64)          \
    F(4, from_ip, Bytes)       \
    F(5, process_id, Int64)    \
    F(6, mod_id, Int64)        \
    F(7, body, Bytes)          \
    F(8, version, Bytes)       \
    F(9, app_id, Bytes)
PUSH_MESSAGE(CmdBase)

#define PUSH_FIELDS_CmdBaseResp(F) \
    F(1, ret, Int64)               \
    F(2, err_msg, Bytes)           \
    F(3, resp, Bytes)              \
    F(4, md5val, Bytes)
PUSH_MESSAGE(CmdBaseResp)

#define PUSH_FIELDS_Empty(F)
PUSH_MESSAGE(Empty)

// ---- login, heartbeat, kick-out ----

#define PUSH_FIELDS_ClientLoginReq(F)                                     \
    F(1, open_id, Bytes)                                                  \
    F(2, gid, Bytes)                                                      \
    F(3, device_id, Bytes)                                                \
    F(4, device_type, Enum<DEVICE_TYPE, DEVICE_TYPE::DEVICE_TYPE_UNKOWN>) \
    F(5, imei, Bytes)                                                     \
    F(6, net_type, Enum<NET_TYPE, NET_TYPE::NETWORK_TYPE_WIFI>)           \
    F(7, imsi, Bytes)                                                     \
    F(8, client_ip, Bytes)                                                \
    F(9, app_id, Bytes)                                                   \
    F(10, access_token, Credential)                                       \
    F(11, acctype, Bytes)                                                 \
    F(12, uin, Bytes)                                                     \
    F(13, skey, Credential)                                               \
    F(14, p_uin, Bytes)                                                   \
    F(15, p_skey, Credential)                                             \
    F(16, pt4_token, Credential)                                          \
    F(17, IED_LOG_INFO2, Credential)                                      \
    F(18, sarea, Bytes)                                                   \
    F(19, splatid, Bytes)                                                 \
    F(20, spartition, Bytes)                                              \
    F(21, sroleid, Bytes)
PUSH_MESSAGE(ClientLoginReq)

#define PUSH_FIELDS_ClientHeartbeatReq(F) \
    F(1, open_id, Bytes)                  \
    F(2, device_id, Bytes)                \
    F(3, gid, UInt64)                     \
    F(4, app_id, Bytes)                   \
    F(5, sarea, Bytes)                    \
    F(6, splatid, Bytes)                  \
    F(7, spartition, Bytes)
PUSH_MESSAGE(ClientHeartbeatReq)

#define PUSH_FIELDS_KickoutReq(F) \
    F(1, open_id, Bytes)          \
    F(2, sarea, Bytes)            \
    F(3, splatid, Bytes)          \
    F(4, spartition, Bytes)
PUSH_MESSAGE(KickoutReq)

#define PUSH_FIELDS_ClientKickoutReq(F) \
    F(1, open_id, Bytes)                \
    F(2, sarea, Bytes)                  \
    F(3, splatid, Bytes)                \
    F(4, spartition, Bytes)
PUSH_MESSAGE(ClientKickoutReq)

// ---- online message push ----

#define PUSH_FIELDS_SvrPushOnlineMsgReq(F)      \
    F(1, online_msg, RepeatedOf<OnlineMsgInfo>) \
    F(2, get_all_list, Int64)
PUSH_MESSAGE(SvrPushOnlineMsgReq)

#define PUSH_FIELDS_PushOnlineMsgReq(F)         \
    F(1, online_msg, RepeatedOf<OnlineMsgInfo>) \
    F(2, get_all_list, Int64)
PUSH_MESSAGE(PushOnlineMsgReq)

#define PUSH_FIELDS_PeerPushOnlineMsgReq(F) F(1, open_id, Bytes)
PUSH_MESSAGE(PeerPushOnlineMsgReq)

#define PUSH_FIELDS_OnlineMsgInfo(F)          \
    F(1, open_id, Bytes)                      \
    F(2, act_info, RepeatedOf<ActInfo>)       \
    F(3, act_num, Int64)                      \
    F(4, no_use, Bytes)                       \
    F(5, msg_timestamp, Int64)                \
    F(6, msg_control, MessageOf<ControlInfo>) \
    F(7, chan, RepeatedOf<Channel>)           \
    F(8, sarea, Bytes)                        \
    F(9, splatid, Bytes)                      \
    F(10, spartition, Bytes)                  \
    F(11, lkr, MessageOf<LuckyListRes>)       \
    F(12, sroleid, Bytes)                     \
    F(13, sdk_extend, Bytes)
PUSH_MESSAGE(OnlineMsgInfo)

#define PUSH_FIELDS_ControlInfo(F)    \
    F(1, log_report_level, Int64)     \
    F(2, statics_report_level, Int64) \
    F(3, polling_interval, Int64)     \
    F(4, connection_type, Int64)
PUSH_MESSAGE(ControlInfo)

#define PUSH_FIELDS_Channel(F) \
    F(1, name, Bytes)          \
    F(2, id, Int64)            \
    F(3, num, Int64)           \
    F(4, begin, Int64)         \
    F(5, end, Int64)
PUSH_MESSAGE(Channel)

// ---- activity descriptions ----

#define PUSH_FIELDS_ActInfo(F)                    \
    F(1, app_id, Bytes)                           \
    F(2, act_id, Bytes)                           \
    F(3, act_title, Bytes)                        \
    F(4, act_content, Bytes)                      \
    F(5, act_beg_time, UInt32)                    \
    F(6, act_end_time, UInt32)                    \
    F(7, user_finish_time, UInt32)                \
    F(8, condition_info, RepeatedOf<ActCondInfo>) \
    F(9, act_url, Bytes)                          \
    F(10, flow_list, RepeatedOf<ActFlowInfo>)     \
    F(11, act_style, Int64)                       \
    F(12, pic_url, Bytes)                         \
    F(13, pic_timestamp, Int64)                   \
    F(14, showflag, Int64)                        \
    F(15, titleicon, Bytes)                       \
    F(16, jumpurl, Bytes)                         \
    F(17, limittype, Bytes)                       \
    F(18, limitnum, Bytes)                        \
    F(19, usenum, Bytes)                          \
    F(20, limitbusiness, Bytes)                   \
    F(21, info_id, Int64)                         \
    F(23, realicon, UInt32)                       \
    F(24, status, UInt32)                         \
    F(25, extend_fields, RepeatedBytes)
PUSH_MESSAGE(ActInfo)

#define PUSH_FIELDS_ActFlowInfo(F)                \
    F(1, flow_id, Int64)                          \
    F(2, can_get, Int64)                          \
    F(3, condition_info, RepeatedOf<ActCondInfo>) \
    F(4, show_type, Int64)                        \
    F(5, flowname, Bytes)                         \
    F(6, fromgoods, RepeatedOf<GoodsInfo>)        \
    F(7, togoods, RepeatedOf<GoodsInfo>)
PUSH_MESSAGE(ActFlowInfo)

#define PUSH_FIELDS_ActCondInfo(F) \
    F(1, is_qualified, Bool)       \
    F(2, cur_val, Int64)           \
    F(3, obj_val, Int64)           \
    F(4, uint_name, Bytes)
PUSH_MESSAGE(ActCondInfo)

// ---- activity list requests ----

#define PUSH_FIELDS_ClientGetActListReq(F)                                \
    F(1, open_id, Bytes)                                                  \
    F(2, gid, Bytes)                                                      \
    F(3, device_id, Bytes)                                                \
    F(4, device_type, Enum<DEVICE_TYPE, DEVICE_TYPE::DEVICE_TYPE_UNKOWN>) \
    F(5, imei, Bytes)                                                     \
    F(6, net_type, Enum<NET_TYPE, NET_TYPE::NETWORK_TYPE_WIFI>)           \
    F(7, imsi, Bytes)                                                     \
    F(8, client_ip, Bytes)                                                \
    F(9, app_id, Bytes)                                                   \
    F(10, g_tk, Credential)                                               \
    F(11, sarea, Bytes)                                                   \
    F(12, splatid, Bytes)                                                 \
    F(13, spartition, Bytes)                                              \
    F(14, sroleid, Bytes)                                                 \
    F(15, access_token, Credential)                                       \
    F(16, acctype, Bytes)                                                 \
    F(17, uin, Bytes)                                                     \
    F(18, skey, Credential)                                               \
    F(19, p_uin, Bytes)                                                   \
    F(20, p_skey, Credential)                                             \
    F(21, pt4_token, Credential)                                          \
    F(22, md5val, Bytes)                                                  \
    F(23, triger_type, UInt64)                                            \
    F(24, gameappversion, Bytes)                                          \
    F(25, desc_md5, RepeatedOf<DescMd5>)                                  \
    F(26, channelid, RepeatedInt64)                                       \
    F(27, infoid, RepeatedInt64)                                          \
    F(28, sdk_extend, Bytes)
PUSH_MESSAGE(ClientGetActListReq)

#define PUSH_FIELDS_DescMd5(F) \
    F(1, info_id, Bytes)       \
    F(2, desc_md5, Bytes)
PUSH_MESSAGE(DescMd5)

#define PUSH_FIELDS_ActivityInformReq(F) F(1, str_biz, Bytes)
PUSH_MESSAGE(ActivityInformReq)

// ---- activity attendance ----

#define PUSH_FIELDS_ClientAttendActReq(F) \
    F(1, ameVersion, Bytes)               \
    F(2, sServiceType, Bytes)             \
    F(3, iActivityId, Int64)              \
    F(4, sServiceDepartment, Bytes)       \
    F(5, appid, Bytes)                    \
    F(6, openid, Bytes)                   \
    F(7, access_token, Credential)        \
    F(8, acctype, Bytes)                  \
    F(9, uin, Bytes)                      \
    F(10, skey, Credential)               \
    F(11, p_uin, Bytes)                   \
    F(12, p_skey, Credential)             \
    F(13, pt4_token, Credential)          \
    F(14, IED_LOG_INFO2, Credential)      \
    F(15, iFlowId, Int64)                 \
    F(16, g_tk, Credential)               \
    F(17, sArea, Bytes)                   \
    F(18, sPlatId, Bytes)                 \
    F(19, sPartition, Bytes)              \
    F(20, sRoleId, Bytes)                 \
    F(21, pay_zone, Bytes)                \
    F(22, pay_token, Credential)          \
    F(23, gameappversion, Bytes)          \
    F(24, sCDkey, Bytes)                  \
    F(25, sVerifyCode, Bytes)
PUSH_MESSAGE(ClientAttendActReq)

#define PUSH_FIELDS_ClientAttendActRsp(F)       \
    F(1, flowRet_iRet, Int64)                   \
    F(2, flowRet_sMsg, Bytes)                   \
    F(3, flowRet_iAlertSerial, Int64)           \
    F(4, flowRet_sLogSerialNum, Bytes)          \
    F(5, modRet_bHasSendFailItem, Int64)        \
    F(6, modRet_iRet, Int64)                    \
    F(7, modRet_sMsg, Bytes)                    \
    F(8, modRet_iActivityId, Int64)             \
    F(9, modRet_iPackageGroupId, Int64)         \
    F(10, modRet_iPackageId, Int64)             \
    F(11, modRet_iPackageIdCnt, Int64)          \
    F(12, modRet_sPackageName, Bytes)           \
    F(13, modRet_iPackageNum, Int64)            \
    F(14, modRet_sPackageRealFlag, Bytes)       \
    F(15, modRet_sPackageCDkey, Bytes)          \
    F(16, modRet_dTimeNow, Bytes)               \
    F(17, modRet_sPackageLimitCheckCode, Bytes) \
    F(18, ret, Int64)                           \
    F(19, msg, Bytes)
PUSH_MESSAGE(ClientAttendActRsp)

// ---- reports and logs ----

#define PUSH_FIELDS_report(F)     \
    F(1, uint_timestamp, UInt64)  \
    F(2, uint_clientip, UInt64)   \
    F(3, str_open_id, Bytes)      \
    F(4, str_phoneid, Bytes)      \
    F(5, uint_module, UInt64)     \
    F(6, uint_channel_id, UInt64) \
    F(7, uint_type, UInt64)       \
    F(8, str_appid, Bytes)        \
    F(9, str_sdkversion, Bytes)   \
    F(10, uint_ostype, UInt64)    \
    F(11, uint_act_id, UInt64)    \
    F(12, uint_jump_type, UInt64) \
    F(13, str_jump_url, Bytes)    \
    F(14, uint_cmd, UInt64)       \
    F(15, partition, Bytes)       \
    F(16, recommend_id, Bytes)    \
    F(17, changjing_id, Bytes)    \
    F(18, goods_id, Bytes)        \
    F(19, uint_count, UInt64)     \
    F(20, uint_fee, UInt64)       \
    F(21, currency_type, Bytes)   \
    F(22, sroleid, Bytes)         \
    F(23, act_style, Int64)       \
    F(24, flow_id, Int64)
PUSH_MESSAGE(report)

#define PUSH_FIELDS_reportack(F) \
    F(1, uint_result, UInt64)    \
    F(2, str_errmsg, Bytes)
PUSH_MESSAGE(reportack)

#define PUSH_FIELDS_SDKLogReport(F) \
    F(1, uint_log_level, UInt64)    \
    F(2, str_sdk_version, Bytes)    \
    F(3, str_hardware_os, Bytes)    \
    F(4, str_openid, Bytes)         \
    F(5, str_userip, Bytes)         \
    F(6, uint_report_type, UInt64)  \
    F(7, uint_toreturncode, UInt64) \
    F(8, str_respara, Bytes)        \
    F(9, uint_serialtime, UInt64)   \
    F(10, uint_cmd, UInt64)
PUSH_MESSAGE(SDKLogReport)

#define PUSH_FIELDS_TLogData(F) \
    F(1, str_service, Bytes)    \
    F(2, str_tlogdata, Bytes)
PUSH_MESSAGE(TLogData)

// ---- prime goods list ----

#define PUSH_FIELDS_GPMQueryPrimeGoodsListReq(F) \
    F(1, gameappid, Bytes)                       \
    F(2, actionid, Bytes)                        \
    F(3, _output_fmt, Bytes)                     \
    F(4, page_num, Bytes)                        \
    F(5, page_size, Bytes)                       \
    F(6, zone_type, Bytes)                       \
    F(7, zoneid, Bytes)                          \
    F(8, partition, Bytes)                       \
    F(9, roleid, Bytes)                          \
    F(10, uin, Bytes)                            \
    F(11, plat, Bytes)                           \
    F(12, md5val, Bytes)                         \
    F(13, act_descmd5val, Bytes)
PUSH_MESSAGE(GPMQueryPrimeGoodsListReq)

#define PUSH_FIELDS_GPMGoodsDetail(F) \
    F(1, sItemId, Bytes)              \
    F(2, sGoodsName, Bytes)           \
    F(3, sGoodsPic, Bytes)            \
    F(4, iPacketNum, Bytes)           \
    F(5, picmd5val, Bytes)
PUSH_MESSAGE(GPMGoodsDetail)

#define PUSH_FIELDS_GPMPrimeGoodsInfo(F)      \
    F(1, iGoodsId, Bytes)                     \
    F(2, iActionId, Bytes)                    \
    F(3, sActionNo, Bytes)                    \
    F(4, dtBeginTime, Bytes)                  \
    F(5, dtEndTime, Bytes)                    \
    F(6, sGoodsName, Bytes)                   \
    F(7, sGoodsPic, Bytes)                    \
    F(8, sPrice, Bytes)                       \
    F(9, sRealPrice, Bytes)                   \
    F(10, detail, RepeatedOf<GPMGoodsDetail>) \
    F(11, sGoodsDesc, Bytes)                  \
    F(12, picmd5val, Bytes)                   \
    F(13, productid, Bytes)                   \
    F(14, cur_buy_num, Bytes)                 \
    F(15, max_buy_num, Bytes)                 \
    F(16, currency_type, Bytes)               \
    F(17, limittype, Bytes)                   \
    F(18, sGoodsDesc2, Bytes)                 \
    F(19, iMinLevel, Bytes)                   \
    F(20, iMaxLevel, Bytes)                   \
    F(21, iMinCapability, Bytes)              \
    F(22, iMaxCapability, Bytes)              \
    F(23, GoodsDetailDesc, Bytes)             \
    F(24, GamePicId, Bytes)
PUSH_MESSAGE(GPMPrimeGoodsInfo)

#define PUSH_FIELDS_GPMQueryPrimeGoodsListRsp(F) \
    F(1, ret, Int64)                             \
    F(2, msg, Bytes)                             \
    F(3, isLucky, Bytes)                         \
    F(4, dtValidDate, Bytes)                     \
    F(5, recommend_id, Bytes)                    \
    F(6, serverTime, Bytes)                      \
    F(7, from_cache, Bytes)                      \
    F(8, data, RepeatedOf<GPMPrimeGoodsInfo>)    \
    F(9, pic_url, Bytes)                         \
    F(10, act_desc, Bytes)                       \
    F(11, act_id, Bytes)                         \
    F(12, flow_id, Bytes)                        \
    F(17, showflag, Bytes)                       \
    F(18, picmd5val, Bytes)                      \
    F(19, act_descmd5val, Bytes)
PUSH_MESSAGE(GPMQueryPrimeGoodsListRsp)

// ---- goods payment ----

#define PUSH_FIELDS_GPMBuyPayReq(F) \
    F(1, gpm_app_id, Bytes)         \
    F(2, gameappid, Bytes)          \
    F(3, _plug_id, Bytes)           \
    F(4, _output_fmt, Bytes)        \
    F(5, acctype, Bytes)            \
    F(6, openid, Bytes)             \
    F(7, access_token, Credential)  \
    F(8, pay_token, Credential)     \
    F(9, plat, Bytes)               \
    F(10, areaid, Bytes)            \
    F(11, partition, Bytes)         \
    F(12, roleid, Bytes)            \
    F(13, rolename, Bytes)          \
    F(14, propid, Bytes)            \
    F(15, buynum, Bytes)            \
    F(16, paytype, Bytes)           \
    F(17, _test, Bytes)             \
    F(18, _jsonp, Bytes)            \
    F(19, _cs, Bytes)               \
    F(20, _retkey, Bytes)           \
    F(21, apptype, Bytes)           \
    F(22, serial, Bytes)            \
    F(23, ru, Bytes)                \
    F(24, pu, Bytes)                \
    F(25, hu, Bytes)                \
    F(26, iGoodsId, Bytes)          \
    F(27, iActionId, Bytes)         \
    F(28, productid, Bytes)         \
    F(29, pay_zone, Bytes)
PUSH_MESSAGE(GPMBuyPayReq)

#define PUSH_FIELDS_GPMBuyPayRsp(F) \
    F(1, ret, Int64)                \
    F(2, msg, Bytes)                \
    F(3, serverTime, Bytes)         \
    F(4, act_amount, Bytes)         \
    F(5, event_id, Bytes)           \
    F(6, serial, Bytes)             \
    F(7, payPrice, Bytes)           \
    F(8, sandbox, Bytes)            \
    F(9, offerId, Bytes)            \
    F(10, pf, Bytes)                \
    F(11, token, Credential)        \
    F(12, urlParams, Bytes)         \
    F(13, payUrl, Bytes)
PUSH_MESSAGE(GPMBuyPayRsp)

// ---- lucky-star lists and callbacks ----

#define PUSH_FIELDS_LuckyListRes(F)               \
    F(1, entrance_flag, Bytes)                    \
    F(2, info_id, Bytes)                          \
    F(3, luck_act_info, RepeatedOf<LuckyActInfo>) \
    F(4, iGoodsId, Bytes)
PUSH_MESSAGE(LuckyListRes)

#define PUSH_FIELDS_LuckyActInfo(F)           \
    F(1, info_id, Bytes)                      \
    F(2, pic_url, Bytes)                      \
    F(3, act_desc, Bytes)                     \
    F(4, daojucheng_id, Bytes)                \
    F(5, data, RepeatedOf<GPMPrimeGoodsInfo>) \
    F(6, picmd5val, Bytes)                    \
    F(7, act_descmd5val, Bytes)               \
    F(8, recommend_id, Bytes)                 \
    F(9, changjing_id, Bytes)                 \
    F(10, act_style, Int64)                   \
    F(11, act_title, Bytes)                   \
    F(12, left_second, Int64)
PUSH_MESSAGE(LuckyActInfo)

#define PUSH_FIELDS_GoodsInfo(F) \
    F(1, goodsid, Int64)         \
    F(2, goodcount, Int64)
PUSH_MESSAGE(GoodsInfo)

#define PUSH_FIELDS_PushLuckyCallBack(F) \
    F(1, info_id, Bytes)                 \
    F(2, push_flag, Bytes)               \
    F(3, appid, Bytes)                   \
    F(4, openid, Bytes)                  \
    F(5, plat, Bytes)                    \
    F(6, areaid, Bytes)                  \
    F(7, partition, Bytes)               \
    F(8, roleid, Bytes)
PUSH_MESSAGE(PushLuckyCallBack)

// ---- lottery ----

#define PUSH_FIELDS_LotteryReq(F)    \
    F(1, iAmsActivityId, Int64)      \
    F(2, iModuleId, Int64)           \
    F(3, iPackageGroupId, Int64)     \
    F(4, iPackageGroupIdList, Bytes) \
    F(5, sPackageNum, Int64)         \
    F(6, iUin, Bytes)                \
    F(7, sAmsSerial, Bytes)          \
    F(8, sServiceType, Bytes)        \
    F(9, acctype, Bytes)             \
    F(10, uni_zoneid, Bytes)         \
    F(11, uni_payappid, Bytes)       \
    F(12, uni_clientver, Bytes)      \
    F(13, sPlatId, Bytes)            \
    F(14, sArea, Bytes)              \
    F(15, sPartition, Bytes)         \
    F(16, sRoleId, Bytes)            \
    F(17, sRoleName, Bytes)          \
    F(18, sUserIP, Bytes)            \
    F(19, sServerIP, Bytes)          \
    F(20, sPlatName, Bytes)          \
    F(21, sServiceDepartment, Bytes) \
    F(22, iBaseUin, Int64)           \
    F(23, sSendPlatId, Bytes)        \
    F(24, iSendUin, Bytes)           \
    F(25, skey, Credential)          \
    F(26, p_uin, Bytes)              \
    F(27, p_skey, Credential)        \
    F(28, pt4_token, Credential)     \
    F(29, IED_LOG_INFO2, Credential)
PUSH_MESSAGE(LotteryReq)

#define PUSH_FIELDS_LotteryRsp(F)        \
    F(1, iRet, Int64)                    \
    F(2, bHasSendFailItem, Int64)        \
    F(3, sMsg, Bytes)                    \
    F(4, iActivityId, Int64)             \
    F(5, iPackageGroupId, Int64)         \
    F(6, iPackageId, Int64)              \
    F(7, iPackageIdCnt, Bytes)           \
    F(8, sPackageName, Bytes)            \
    F(9, iPackageNum, Int64)             \
    F(10, sPackageRealFlag, Int64)       \
    F(11, sPackageCDkey, Bytes)          \
    F(12, dTimeNow, Bytes)               \
    F(13, sPackageLimitCheckCode, Bytes) \
    F(14, costtime, Int64)
PUSH_MESSAGE(LotteryRsp)

// ---- operations commands and table storage ----

#define PUSH_FIELDS_IDIPCMDReq(F) \
    F(1, serial, Int32)           \
    F(2, req, Bytes)
PUSH_MESSAGE(IDIPCMDReq)

#define PUSH_FIELDS_IDIPBatchReq(F) \
    F(1, req_num, Int32)            \
    F(2, reqs, RepeatedOf<IDIPCMDReq>)
PUSH_MESSAGE(IDIPBatchReq)

#define PUSH_FIELDS_IDIPCMDRsp(F) \
    F(1, serial, Int32)           \
    F(2, rsp, Bytes)
PUSH_MESSAGE(IDIPCMDRsp)

#define PUSH_FIELDS_IDIPBatchRsp(F) \
    F(1, rsp_num, Int32)            \
    F(2, rsps, RepeatedOf<IDIPCMDRsp>)
PUSH_MESSAGE(IDIPBatchRsp)

#define PUSH_FIELDS_ReadTcaplusReq(F) \
    F(1, open_id, Bytes)              \
    F(2, fields, RepeatedInt32)
PUSH_MESSAGE(ReadTcaplusReq)

#define PUSH_FIELDS_ReadTcaplusRsp(F) \
    F(1, open_id, Bytes)              \
    F(2, fields, RepeatedInt32)       \
    F(3, fields_value, RepeatedBytes)
PUSH_MESSAGE(ReadTcaplusRsp)

#define PUSH_FIELDS_WriteTcaplusReq(F) \
    F(1, open_id, Bytes)               \
    F(2, fields, RepeatedInt32)        \
    F(3, fields_value, RepeatedBytes)
PUSH_MESSAGE(WriteTcaplusReq)
} // namespace Game::push_interface

// Every message of the module, for code made once per message.
#define PUSH_ALL_MESSAGES(X)     \
    X(ActCondInfo)               \
    X(ActFlowInfo)               \
    X(ActInfo)                   \
    X(ActivityInformReq)         \
    X(Channel)                   \
    X(ClientAttendActReq)        \
    X(ClientAttendActRsp)        \
    X(ClientGetActListReq)       \
    X(ClientHeartbeatReq)        \
    X(ClientKickoutReq)          \
    X(ClientLoginReq)            \
    X(CmdBase)                   \
    X(CmdBaseResp)               \
    X(ControlInfo)               \
    X(DescMd5)                   \
    X(Empty)                     \
    X(GoodsInfo)                 \
    X(GPMBuyPayReq)              \
    X(GPMBuyPayRsp)              \
    X(GPMGoodsDetail)            \
    X(GPMPrimeGoodsInfo)         \
    X(GPMQueryPrimeGoodsListReq) \
    X(GPMQueryPrimeGoodsListRsp) \
    X(IDIPBatchReq)              \
    X(IDIPBatchRsp)              \
    X(IDIPCMDReq)                \
    X(IDIPCMDRsp)                \
    X(KickoutReq)                \
    X(LotteryReq)                \
    X(LotteryRsp)                \
    X(LuckyActInfo)              \
    X(LuckyListRes)              \
    X(OnlineMsgInfo)             \
    X(PeerPushOnlineMsgReq)      \
    X(PushLuckyCallBack)         \
    X(PushOnlineMsgReq)          \
    X(ReadTcaplusReq)            \
    X(ReadTcaplusRsp)            \
    X(report)                    \
    X(reportack)                 \
    X(SDKLogReport)              \
    X(SvrPushOnlineMsgReq)       \
    X(TLogData)                  \
    X(WriteTcaplusReq)
