#pragma once
// The device the application runs on, answered from the Linux machine: its
// host name, the kernel's name and version, the hardware name, a
// per-application vendor identifier, and the device-orientation state.
#include <string>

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

    // The host name.
    std::string name() const;
    // The kernel's name ("Linux").
    std::string systemName() const;
    // The leading dotted numbers of the kernel release ("6.1.0" of "6.1.0-18-amd64").
    std::string systemVersion() const;
    // The hardware name ("x86_64"), empty when it cannot be read.
    std::string machine() const;
    // A random UUID made on first use and kept in the user defaults, so it
    // stays the same for this application until its defaults are removed.
    std::string identifierForVendor();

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
};

// The user-defaults key of the vendor identifier.
inline constexpr const char* kVendorIdentifierKey = "MovraIdentifierForVendor";
