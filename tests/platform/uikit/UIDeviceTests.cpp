#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include "platform/uikit/UIDevice.h"

TEST(UIDevice, AnswersFromTheLinuxMachine)
{
    utsname info;
    ASSERT_EQ(uname(&info), 0);
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_EQ(device.systemName(), info.sysname);
    EXPECT_EQ(device.machine(), info.machine);

    const std::string version = device.systemVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(std::string(info.release).rfind(version, 0), 0u);  // a prefix of the release
    EXPECT_NE(version.back(), '.');

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(device.name(), host);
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
