/*
 * Checks the facts the shell reports about its device. A DeviceRecord set on the shared UIDevice
 * is read back through the accessors, and DeviceRecordFromEnvironment builds a record from
 * environment variables, keeping the default where a setting is not accepted. The device and the
 * environment belong to the whole process, so the tests put back what they change. The last test
 * covers the counting of orientation notifications and the stored orientation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/uikit/UIDevice.h"

TEST(UIDevice, DeviceFactsComeFromTheRecordNeverFromTheKernel)
{
    UIDevice& device = UIDevice::currentDevice();
    // A copy and not a reference, so SetRecord below can't change what is restored later.
    const DeviceRecord saved = device.record();
    // The defaults pass every version check of the game and the SDK.
    const DeviceRecord defaults;
    EXPECT_EQ(defaults.systemVersion, "12.0");
    EXPECT_FALSE(defaults.hasCarrier);

    // The version and the carrier flag differ from the defaults checked above, so an accessor that
    // ignored the record would be noticed.
    DeviceRecord record;
    record.systemName = "iOS";
    record.systemVersion = "9.3";
    record.model = "iPad";
    record.machine = "iPad4,7";
    record.hasCarrier = true;
    record.carrierCountryCode = "460";
    record.carrierNetworkCode = "01";
    record.scale = 2.0;
    device.SetRecord(record);
    EXPECT_EQ(device.systemName(), "iOS");
    EXPECT_EQ(device.systemVersion(), "9.3");
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.machine(), "iPad4,7");
    EXPECT_TRUE(device.record().hasCarrier);
    EXPECT_EQ(device.record().carrierCountryCode, "460");
    EXPECT_EQ(device.record().carrierNetworkCode, "01");
    EXPECT_EQ(device.scale(), 2.0);
    // Restored before the ASSERT below, which leaves the test at once when it fails and would skip
    // anything after it.
    device.SetRecord(saved);

    // The name is the one fact here that comes from the host and not from the record. The buffer
    // is zeroed and its last byte withheld from gethostname, so the text ends in a null even if a
    // long name is cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(device.name(), host);
}

TEST(UIDevice, TheShellsRecordTakesTheVersionSettingWhenItIsDottedNumbers)
{
    const char* before = std::getenv("MOVRA_SYSTEM_VERSION");
    // Copied because the setenv and unsetenv calls below may invalidate the pointer from getenv;
    // after them that pointer is only compared with null.
    const std::string kept = before != nullptr ? before : "";
    // A setting counts only if all of it is numbers with single dots between them, and one number
    // alone is enough ("8"). An empty part at the start, middle or end, a letter or a trailing
    // space drops the whole setting back to 12.0; no valid beginning such as the 9 in "9." is
    // kept.
    const struct
    {
        const char* setting;  // null: unset
        const char* version;
    } kCases[] = {{nullptr, "12.0"}, {"10.3", "10.3"}, {"8", "8"},     {"13.1.2", "13.1.2"},
                  {"", "12.0"},      {"abc", "12.0"},  {"9.", "12.0"}, {".9", "12.0"},
                  {"9..1", "12.0"},  {"9.0 ", "12.0"}};
    for (const auto& c : kCases)
    {
        if (c.setting != nullptr)
            setenv("MOVRA_SYSTEM_VERSION", c.setting, 1);
        else
            unsetenv("MOVRA_SYSTEM_VERSION");
        EXPECT_EQ(DeviceRecordFromEnvironment().systemVersion, c.version) << (c.setting ? c.setting : "(unset)");
    }
    if (before != nullptr)
        setenv("MOVRA_SYSTEM_VERSION", kept.c_str(), 1);
    else
        unsetenv("MOVRA_SYSTEM_VERSION");
}

TEST(UIDevice, TheShellsRecordTakesTheModelCarrierAndScaleSettingsWhenWellFormed)
{
    const char* const kVariables[] = {"MOVRA_DEVICE_MODEL", "MOVRA_CARRIER", "MOVRA_SCREEN_SCALE"};
    // An optional tells a variable that was unset from one that was set to an empty string, so
    // each goes back to exactly what it was.
    std::vector<std::optional<std::string>> kept;
    for (const char* name : kVariables)
        kept.push_back(std::getenv(name) != nullptr ? std::optional<std::string>(std::getenv(name)) : std::nullopt);

    const DeviceRecord defaults;
    // Each setting is judged by itself: "46/00" loses the carrier while the machine and the scale
    // of 2 beside it stay. The model follows from the start of the machine name, so "iPod5,1"
    // gives "iPod touch". For the carrier, the network "0" is refused, yet an empty one and "SIM
    // Not Inserted" are kept as written. Scales 1, 2 and 3 pass; 0, 4 and 2.5 fall back to 1.0.
    const struct
    {
        const char* machineSetting;  // null: unset
        const char* carrierSetting;
        const char* scaleSetting;
        const char* machine;
        const char* model;
        const char* carrier; // "COUNTRY/NETWORK" as read; null: no provider
        double scale;
    } kCases[] = {
        {nullptr, nullptr, nullptr, "x86_64", "iPhone", nullptr, 1.0},
        {"iPhone7,2", "460/00", "2", "iPhone7,2", "iPhone", "460/00", 2.0},
        {"iPad4,7", "460/20", "3", "iPad4,7", "iPad", "460/20", 3.0},
        {"iPod5,1", "310/410", "1", "iPod5,1", "iPod touch", "310/410", 1.0},
        {"", "", "", "x86_64", "iPhone", nullptr, 1.0},
        {"7,2", "cm", "4", "x86_64", "iPhone", nullptr, 1.0},
        {"iPhone 7", "460/0", "2.5", "x86_64", "iPhone", nullptr, 1.0},
        {"iPhone7,2;rm", "460/", "0", "x86_64", "iPhone", "460/", 1.0},
        {"iPhone7,2", "460/SIM Not Inserted", "2", "iPhone7,2", "iPhone", "460/SIM Not Inserted", 2.0},
        {"iPhone7,2", "46/00", "2", "iPhone7,2", "iPhone", nullptr, 2.0},
    };
    for (const auto& c : kCases)
    {
        // In the same order as kVariables, since the loop pairs the two by index.
        const char* settings[] = {c.machineSetting, c.carrierSetting, c.scaleSetting};
        for (size_t i = 0; i < 3; ++i)
            if (settings[i] != nullptr)
                setenv(kVariables[i], settings[i], 1);
            else
                unsetenv(kVariables[i]);
        const DeviceRecord record = DeviceRecordFromEnvironment();
        const std::string label = std::string(c.machineSetting ? c.machineSetting : "(unset)") + " / " +
                                  (c.carrierSetting ? c.carrierSetting : "(unset)") + " / " +
                                  (c.scaleSetting ? c.scaleSetting : "(unset)");
        EXPECT_EQ(record.machine, c.machine) << label;
        EXPECT_EQ(record.model, c.model) << label;
        EXPECT_EQ(record.hasCarrier, c.carrier != nullptr) << label;
        // Comparing a std::string with a null pointer is undefined, so rows without a carrier stop
        // at the flag.
        if (c.carrier != nullptr)
        {
            EXPECT_EQ(record.carrierCountryCode + "/" + record.carrierNetworkCode, c.carrier) << label;
        }
        EXPECT_EQ(record.scale, c.scale) << label;
        EXPECT_EQ(record.systemName, defaults.systemName) << label;
    }
    for (size_t i = 0; i < 3; ++i)
        if (kept[i])
            setenv(kVariables[i], kept[i]->c_str(), 1);
        else
            unsetenv(kVariables[i]);
}

TEST(UIDevice, OrientationNotificationsAreCounted)
{
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    // Two begins against one end leave the notifications on, which a plain on/off flag would get
    // wrong. Of the two further ends, one has no begin to match, and the state must still read as
    // off.
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());
    device.endGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());

    EXPECT_EQ(device.orientation(), UIDeviceOrientationUnknown);
    device.SetOrientation(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(device.orientation(), UIDeviceOrientationLandscapeLeft);
    // The device is shared, and the check above expects Unknown at the start if this test is run
    // again in the same process.
    device.SetOrientation(UIDeviceOrientationUnknown);
}
