#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/uikit/UIDevice.h"

TEST(UIDevice, DeviceFactsComeFromTheRecordNeverFromTheKernel)
{
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    // The defaults pass every version check of the game and the SDK.
    const DeviceRecord defaults;
    EXPECT_EQ(defaults.systemVersion, "12.0");
    EXPECT_EQ(defaults.carrier, "WIFI");

    DeviceRecord record;
    record.systemName = "iOS";
    record.systemVersion = "9.3";
    record.model = "iPad";
    record.machine = "iPad4,7";
    record.carrier = "cu";
    record.scale = 2.0;
    device.SetRecord(record);
    EXPECT_EQ(device.systemName(), "iOS");
    EXPECT_EQ(device.systemVersion(), "9.3");
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.machine(), "iPad4,7");
    EXPECT_EQ(device.carrier(), "cu");
    EXPECT_EQ(device.scale(), 2.0);
    device.SetRecord(saved);

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(device.name(), host);
}

TEST(UIDevice, TheShellsRecordTakesTheVersionSettingWhenItIsDottedNumbers)
{
    const char* before = std::getenv("MOVRA_SYSTEM_VERSION");
    const std::string kept = before != nullptr ? before : "";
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

TEST(UIDevice, OrientationNotificationsAreCounted)
{
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());
    device.endGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());

    EXPECT_EQ(device.orientation(), UIDeviceOrientationUnknown);
    device.SetOrientation(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(device.orientation(), UIDeviceOrientationLandscapeLeft);
    device.SetOrientation(UIDeviceOrientationUnknown);
}
