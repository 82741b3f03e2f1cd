#pragma once
// The device the application runs on. What the game and the SDK compare and send (system name
// and version, model, hardware identifier, the SIM's provider, screen scale) comes from one record the
// shell fills once at start-up; the kernel's release is never taken for the system version,
// since every check of the game compares it with a phone's. The host name, the identifiers kept
// in the user defaults and the device-orientation state are answered here as well.
#include <mutex>
#include <string>

// The device facts everything reads. The defaults describe a phone whose system version every
// check accepts.
struct DeviceRecord
{
    std::string systemName = "iOS";
    std::string systemVersion = "12.0";
    std::string model = "iPhone";
    // The hardware identifier the SDK's model table is read with.
    std::string machine = "x86_64";
    // The SIM's provider as the telephony answers it: none without a SIM, else its mobile
    // country and network codes as texts (the network code may be empty or "SIM Not Inserted").
    bool hasCarrier = false;
    std::string carrierCountryCode;
    std::string carrierNetworkCode;
    double scale = 1.0;
    // The network hardware address every reader is told: one locally administered constant, as
    // a phone's system answers every application, so that no card's address leaves the machine.
    std::string hardwareAddress = "02:00:00:00:00:00";
};

// The record of the shell: the defaults with the player's device settings in their place, each
// only when it is well formed (any other text keeps the default):
// MOVRA_SYSTEM_VERSION, dotted numbers ("10.3");
// MOVRA_DEVICE_MODEL, the hardware identifier ("iPhone7,2"), which also gives the model name
// ("iPhone", "iPad" or "iPod touch");
// MOVRA_CARRIER, the SIM's provider as "COUNTRY/NETWORK": three digits, a slash, and two or
// three digits, nothing, or "SIM Not Inserted" ("460/00"); unset or malformed: no SIM;
// MOVRA_SCREEN_SCALE, the screen's scale: 1, 2 or 3.
DeviceRecord DeviceRecordFromEnvironment();

// True when the dotted version is at least the minimum, compared number by number (a missing
// part counts as 0: "9" is at least "9.0", "10.3" at least "9.1").
bool SystemVersionAtLeast(const std::string& version, const std::string& minimum);

// Device orientations: 0 unknown, 1 portrait, 2 portrait upside down,
// 3 landscape left, 4 landscape right, 5 face up, 6 face down.
enum UIDeviceOrientation
{
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

class UIDevice
{
public:
    static UIDevice& currentDevice();

    // The record every device fact comes from; set once by the shell (and by tests).
    void SetRecord(const DeviceRecord& record);
    DeviceRecord record() const;

    // The host name.
    std::string name() const;
    std::string systemName() const { return record().systemName; }
    std::string systemVersion() const { return record().systemVersion; }
    std::string model() const { return record().model; }
    std::string machine() const { return record().machine; }
    double scale() const { return record().scale; }
    // A random UUID made on first use and kept in the user defaults, so it
    // stays the same for this application until its defaults are removed.
    std::string identifierForVendor();
    // The advertising identifier: a random UUID of its own, made once and kept in the user
    // defaults under kAdvertisingIdentifierKey (removing that entry makes a new one). It never
    // derives from the machine's hardware.
    std::string advertisingIdentifier();

    UIDeviceOrientation orientation() const { return m_Orientation; }
    void SetOrientation(UIDeviceOrientation orientation) { m_Orientation = orientation; }
    bool isGeneratingDeviceOrientationNotifications() const { return m_GeneratingOrientation > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++m_GeneratingOrientation; }
    void endGeneratingDeviceOrientationNotifications();
    // 0 phone, 1 tablet: layouts of the native views follow it. A phone unless set.
    int userInterfaceIdiom() const { return m_Idiom; }
    void SetUserInterfaceIdiom(int idiom) { m_Idiom = idiom; }

private:
    UIDevice();

    UIDeviceOrientation m_Orientation;
    int m_GeneratingOrientation;
    int m_Idiom = 0;
    mutable std::mutex m_RecordLock;
    DeviceRecord m_Record;
};

// The user-defaults key of the vendor identifier.
inline constexpr const char* kVendorIdentifierKey = "MovraIdentifierForVendor";
// The user-defaults key of the advertising identifier.
inline constexpr const char* kAdvertisingIdentifierKey = "MovraAdvertisingIdentifier";
