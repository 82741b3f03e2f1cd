#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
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
    facts.hardwareAddress = [](uint8_t mac[6]) {
        const uint8_t v[6] = {0x0a, 0xbc, 0x01, 0x02, 0xfe, 0x9d};
        std::copy(v, v + 6, mac);
        return true;
    };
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
    // Below 6.9 the identifier is the upper-case hardware address.
    EXPECT_EQ(sdk.GetBIInfo(), "{  \"idfa\" : \"0A:BC:01:02:FE:9D\",  \"memory\" : \"260_60\",  \"network_access\" : \"wifi\"}");
    facts.systemVersion = [] { return std::string("17.2"); };
    facts.hardwareAddress = [](uint8_t*) { return false; };
    facts.memory = [](uint64_t&, uint64_t&, uint64_t&, uint64_t&, uint64_t&) { return false; };
    TKSDK::SetDeviceFacts(facts);
    sdk.setBaseUrl("https://10.1.2.3/");
    EXPECT_EQ(sdk.getUserMacAdress(), "");
    EXPECT_EQ(sdk.GetBIInfo(),
              "{  \"idfa\" : \"00000000-0000-0000-0000-000000000000\",  \"memory\" : \"\",  \"network_access\" : \"\"}");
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
    // The system's own figures.
    std::string memory = sdk.MemoryInfo();
    EXPECT_NE(memory.find('_'), std::string::npos);
    EXPECT_FALSE(sdk.setBaseUrl("ftp://x/"));
    EXPECT_FALSE(sdk.setBaseUrl("https://x"));
    EXPECT_EQ(sdk.baseUrl(), "https://10.1.2.3/");
}
