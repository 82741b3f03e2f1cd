#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/uikit/UIDevice.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;

TEST(DeviceInfoTest, DictionaryAndBIInfo)
{
    EXPECT_EQ(TKSDK::getDeviceModel("iPhone7,2"), "iPhone6");
    EXPECT_EQ(TKSDK::getDeviceModel("x86_64"), "IPhone Simulator");
    EXPECT_EQ(TKSDK::getDeviceModel("i386"), "IPhone Simulator");
    EXPECT_EQ(TKSDK::getDeviceModel("iPhone9,1"), "unknown");
    EXPECT_EQ(TKSDK::realCarrier("WIFI"), "");
    EXPECT_EQ(TKSDK::realCarrier("ct"), "ct");

    DeviceFacts facts;
    facts.systemName = [] { return std::string("Linux"); };
    facts.systemVersion = [] { return std::string("6.1"); };
    facts.machine = [] { return std::string("iPad4,7"); };
    facts.advertisingIdentifier = [] { return std::string("5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935"); };
    // More free than physical memory: the total is rebuilt from the page kinds.
    facts.memory = [](uint64_t& total, uint64_t& free, uint64_t& wired, uint64_t& inactive, uint64_t& active) {
        total = uint64_t(100) << 20;
        free = uint64_t(200) << 20;
        wired = uint64_t(10) << 20;
        inactive = uint64_t(20) << 20;
        active = uint64_t(30) << 20;
        return true;
    };
    facts.reachability = [](const std::string& host) { return host == "127.0.0.1" ? 1 : 0; };
    TKSDK::SetDeviceFacts(facts);
    TKSDK& sdk = TKSDK::instance();
    sdk.setBaseUrl("https://127.0.0.1:9/");
    sdk.updateDeviceInfo();
    EXPECT_EQ(sdk.deviceValue("device_sys"), "Linux 6.1");
    EXPECT_EQ(sdk.deviceValue("device_carrier"), "");
    EXPECT_EQ(sdk.deviceValue("device_type"), "iphone/ipod touch");
    EXPECT_EQ(sdk.deviceValue("device_model"), "iPad mini3(WIFI)");
    EXPECT_EQ(sdk.MemoryInfo(), "260_60");
    // At 6.1 the identifier is en0's hardware address, in upper case.
    facts.interfaces = [] {
        return std::vector<NetworkInterface>{{"lo", {0, 0, 0, 0, 0, 0}}, {"en0", {0x3c, 0x07, 0x54, 0xab, 0x0d, 0xef}}};
    };
    TKSDK::SetDeviceFacts(facts);
    EXPECT_EQ(sdk.GetBIInfo(), "{  \"idfa\" : \"3C:07:54:AB:0D:EF\",  \"memory\" : \"260_60\",  "
                               "\"network_access\" : \"wifi\"}");
    EXPECT_EQ(sdk.getUserMacAdress(), "3C:07:54:AB:0D:EF");
    facts.systemVersion = [] { return std::string("17.2"); };
    facts.memory = [](uint64_t&, uint64_t&, uint64_t&, uint64_t&, uint64_t&) { return false; };
    TKSDK::SetDeviceFacts(facts);
    sdk.setBaseUrl("https://10.1.2.3/");
    EXPECT_EQ(sdk.GetBIInfo(),
              "{  \"idfa\" : \"5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935\",  \"memory\" : \"\",  \"network_access\" : \"\"}");
    // The device type follows the interface idiom.
    const struct
    {
        int idiom;
        const char* type;
        const char* model;
    } kIdioms[] = {{0, "iphone/ipod touch", "iPad mini3(WIFI)"}, {1, "ipad", "iPad mini3(WIFI)"},
                   {-1, "unknown_device", "unknown"}};
    for (const auto& row : kIdioms)
    {
        facts.idiom = [idiom = row.idiom] { return idiom; };
        TKSDK::SetDeviceFacts(facts);
        sdk.updateDeviceInfo();
        EXPECT_EQ(sdk.deviceValue("device_type"), row.type) << row.idiom;
        EXPECT_EQ(sdk.deviceValue("device_model"), row.model) << row.idiom;
    }
    TKSDK::SetDeviceFacts(DeviceFacts{});
    // The carrier of the SIM comes from the device's provider codes.
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    const struct
    {
        bool sim;
        const char* country;
        const char* network;
        const char* carrier;
        const char* sent;
    } kCarriers[] = {
        {false, "", "", "WIFI", ""},
        {true, "460", "00", "cm", "cm"},
        {true, "460", "02", "cm", "cm"},
        {true, "460", "07", "cm", "cm"},
        {true, "460", "01", "cu", "cu"},
        {true, "460", "06", "cu", "cu"},
        {true, "460", "03", "ct", "ct"},
        {true, "460", "05", "ct", "ct"},
        {true, "460", "20", "China Tietong", ""},
        {true, "460", "11", "unknown", ""},
        {true, "460", "04", "unknown", ""},
        {true, "310", "00", "unknown", ""},
        {true, "460", "", "unknown", ""},
        {true, "460", "SIM Not Inserted", "unknown", ""},
    };
    for (const auto& row : kCarriers)
    {
        const std::string label = std::string(row.country) + "/" + row.network;
        DeviceRecord record = saved;
        record.hasCarrier = row.sim;
        record.carrierCountryCode = row.country;
        record.carrierNetworkCode = row.network;
        record.systemVersion = "6.0";
        record.machine = "iPhone8,1";
        device.SetRecord(record);
        EXPECT_EQ(sdk.getNetworkCarrier(), row.carrier) << label;
        sdk.updateDeviceInfo();
        EXPECT_EQ(sdk.deviceValue("device_carrier"), row.sent) << label;
        EXPECT_EQ(sdk.deviceValue("device_model"), "iPhone 6s");
        EXPECT_EQ(sdk.deviceValue("device_sys"), saved.systemName + " 6.0");
    }
    device.SetRecord(saved);
    // The advertising identifier above 6.9, the hardware address at and below it; no "en0":
    // nothing.
    const struct
    {
        const char* version;
        bool en0;
        const char* idfa;
    } kVersions[] = {
        {"6.1", true, "3C:07:54:AB:0D:EF"},   {"6.9", true, "3C:07:54:AB:0D:EF"},
        {"5.1.1", true, "3C:07:54:AB:0D:EF"}, {"6.9.1", true, "3C:07:54:AB:0D:EF"},
        {"6.91", true, "5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935"}, {"7.0", true, "5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935"},
        {"10.3.1", true, "5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935"}, {"6.1", false, ""},
        {"", true, "3C:07:54:AB:0D:EF"},
    };
    for (const auto& row : kVersions)
    {
        DeviceFacts f;
        f.systemVersion = [v = std::string(row.version)] { return v; };
        f.advertisingIdentifier = [] { return std::string("5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935"); };
        f.interfaces = [en0 = row.en0] {
            return std::vector<NetworkInterface>{{en0 ? "en0" : "eth0", {0x3c, 0x07, 0x54, 0xab, 0x0d, 0xef}}};
        };
        TKSDK::SetDeviceFacts(f);
        EXPECT_EQ(sdk.GetIDFAIdentifier(), row.idfa) << row.version << (row.en0 ? "" : " without en0");
    }
    // A short link address is no hardware address.
    DeviceFacts shortAddress;
    shortAddress.interfaces = [] { return std::vector<NetworkInterface>{{"en0", {1, 2, 3}}}; };
    TKSDK::SetDeviceFacts(shortAddress);
    EXPECT_EQ(sdk.getUserMacAdress(), "");
    TKSDK::SetDeviceFacts(DeviceFacts{});
    // The system's own figures.
    std::string memory = sdk.MemoryInfo();
    EXPECT_NE(memory.find('_'), std::string::npos);
    EXPECT_FALSE(sdk.setBaseUrl("ftp://x/"));
    EXPECT_FALSE(sdk.setBaseUrl("https://x"));
    EXPECT_EQ(sdk.baseUrl(), "https://10.1.2.3/");
}
