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
    // Below 6.9 too the identifier is the stored one: no hardware address is ever sent.
    EXPECT_EQ(sdk.GetBIInfo(), "{  \"idfa\" : \"5A0C3E1B-7D2F-4E8A-9B61-C4D0F2A7E935\",  \"memory\" : \"260_60\",  "
                               "\"network_access\" : \"wifi\"}");
    EXPECT_EQ(sdk.getUserMacAdress(), "");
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
    // The carrier of the SIM and the advertising identifier come from the device.
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    const struct
    {
        const char* carrier;
        const char* sent;
    } kCarriers[] = {{"WIFI", ""}, {"unknown", ""}, {"China Tietong", ""}, {"cm", "cm"}, {"cu", "cu"}, {"ct", "ct"}};
    for (const auto& row : kCarriers)
    {
        DeviceRecord record = saved;
        record.carrier = row.carrier;
        record.systemVersion = "6.0";
        record.machine = "iPhone8,1";
        device.SetRecord(record);
        sdk.updateDeviceInfo();
        EXPECT_EQ(sdk.deviceValue("device_carrier"), row.sent) << row.carrier;
        EXPECT_EQ(sdk.deviceValue("device_model"), "iPhone 6s");
        EXPECT_EQ(sdk.deviceValue("device_sys"), saved.systemName + " 6.0");
    }
    device.SetRecord(saved);
    // The system's own figures.
    std::string memory = sdk.MemoryInfo();
    EXPECT_NE(memory.find('_'), std::string::npos);
    EXPECT_FALSE(sdk.setBaseUrl("ftp://x/"));
    EXPECT_FALSE(sdk.setBaseUrl("https://x"));
    EXPECT_EQ(sdk.baseUrl(), "https://10.1.2.3/");
}
