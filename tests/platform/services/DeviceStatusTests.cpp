// The device status reads: the battery from a sysfs fixture and the network kind from the
// interfaces that are up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/DeviceStatus.h"
#include "tests/TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // battery is read.
    std::ofstream(path) << text;
}

TEST(DeviceStatus, BatteryTable)
{
    TestTempDir dir("battery");
    struct Row
    {
        const char* folder;
        const char* capacity;
        const char* status;
        // Level and state are read independently: a capacity that is empty, not a number or above
        // 100 gives -100, while the status beside it still counts, so "140" with "Full" gives -100
        // and 5. An unknown or empty status gives 1. The AC folder is not a battery, so its valid
        // files are ignored.
        int level, state;
    } const rows[] = {
        {"BAT0", "57", "Charging", 57, 2},
        {"BAT1", "80", "Discharging", 80, 3},
        {"BAT0", "80", "Not charging", 80, 3},
        {"BAT0", "100", "Full", 100, 5},
        {"BAT0", "12", "Unknown", 12, 1},
        {"BAT0", "", "Charging", -100, 2},
        {"BAT0", "abc", "", -100, 1},
        {"BAT0", "140", "Full", -100, 5},
        {"AC", "50", "Charging", -100, 1},
    };
    for (const Row& row : rows)
    {
        // Without this, the AC row would find the BAT0 folder of an earlier row.
        fs::remove_all(dir.Path() / "case");
        WriteFile(dir.Path() / "case" / row.folder / "capacity", row.capacity);
        WriteFile(dir.Path() / "case" / row.folder / "status", row.status);
        const DeviceStatus::Battery battery = DeviceStatus::ReadBattery((dir.Path() / "case").string());
        EXPECT_EQ(battery.level, row.level) << row.folder << " " << row.capacity << " " << row.status;
        EXPECT_EQ(battery.state, row.state) << row.folder << " " << row.capacity << " " << row.status;
    }
    EXPECT_EQ(DeviceStatus::ReadBattery((dir.Path() / "missing").string()).level, -100);
}

TEST(DeviceStatus, NetworkKinds)
{
    using I = DeviceStatus::Interface;
    const I lo{"lo", true, true, false};
    const I eth{"eth0", false, true, false};
    const I wlan{"wlan0", false, true, true};
    // The flags equal those of eth0, so the different result, 3 against 5, has to come from the
    // name.
    const I modem{"wwan0", false, true, false};
    const I bare{"eth1", false, false, false};
    EXPECT_EQ(DeviceStatus::NetworkKind({}), 0);
    EXPECT_EQ(DeviceStatus::NetworkKind({lo}), 0);
    EXPECT_EQ(DeviceStatus::NetworkKind({lo, bare}), 0);
    EXPECT_EQ(DeviceStatus::NetworkKind({lo, eth}), 5);
    EXPECT_EQ(DeviceStatus::NetworkKind({wlan}), 5);
    EXPECT_EQ(DeviceStatus::NetworkKind({modem}), 3);
    // The modem comes first in the list, but the wireless interface still decides the result.
    EXPECT_EQ(DeviceStatus::NetworkKind({modem, wlan}), 5);
    std::vector<I> real;
    // The interfaces depend on the machine, so only the success of the read is checked.
    ASSERT_TRUE(DeviceStatus::ReadInterfaces(real));
}
} // namespace
