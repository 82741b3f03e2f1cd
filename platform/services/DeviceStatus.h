#pragma once
// What the phone's device object tells the device utilities, read from Linux: the battery
// from the power-supply class of sysfs and the kind of data network from the interfaces
// that are up. Both are plain reads; the caller decides when to poll.
#include <string>
#include <vector>

namespace DeviceStatus
{
// The battery's level in percent (-100 when unknown, as a level of -1.0 reads) and its state
// in the utility module's codes: 1 unknown, 2 charging, 3 unplugged, 5 full.
struct Battery
{
    int level = -100;
    int state = 1;
    bool operator==(const Battery& other) const { return level == other.level && state == other.state; }
    bool operator!=(const Battery& other) const { return !(*this == other); }
};

inline constexpr int kBatteryUnknown = 1;
inline constexpr int kBatteryCharging = 2;
inline constexpr int kBatteryUnplugged = 3;
inline constexpr int kBatteryFull = 5;

// The first "BAT*" folder (by name) under the root: "capacity" (0..100) and "status"
// ("Charging", "Discharging", "Not charging", "Full", anything else unknown). No battery, or
// an unreadable capacity, gives the unknown level.
Battery ReadBattery(const std::string& powerSupplyRoot);
// Where the battery is read (default "/sys/class/power_supply").
void SetPowerSupplyRoot(const std::string& root);
const std::string& PowerSupplyRoot();

// One interface that is up: its name, whether it carries an address other than loopback,
// and whether the kernel calls it wireless.
struct Interface
{
    std::string name;
    bool loopback = false;
    bool hasAddress = false;
    bool wireless = false;
};

// The status bar's data-network kinds: 0 none, 1 2G, 2 3G, 3 4G, 5 WiFi.
inline constexpr int kNetworkNone = 0;
inline constexpr int kNetworkMobile = 3;
inline constexpr int kNetworkWifi = 5;

// A local network (wireless or wired) counts as WiFi, a modem ("wwan", "ppp", "rmnet") as
// mobile data; WiFi wins over mobile. Only loopback, or nothing with an address: none.
int NetworkKind(const std::vector<Interface>& interfaces);
// The interfaces that are up and running, from getifaddrs; false when it fails.
bool ReadInterfaces(std::vector<Interface>& interfaces);
} // namespace DeviceStatus
