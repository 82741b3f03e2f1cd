#include "platform/uikit/UIDevice.h"

#include <climits>
#include <cstdio>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/uikit/NSUserDefaults.h"

namespace
{
std::string NewUuidText()
{
    unsigned char bytes[16] = {};
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n <= 0)
            return std::string();
        filled += (size_t)n;
    }
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);  // version 4, random
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);  // variant 1
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
}

UIDevice::UIDevice() : m_Orientation(UIDeviceOrientationUnknown), m_GeneratingOrientation(0)
{
}

UIDevice& UIDevice::currentDevice()
{
    static UIDevice s_Device;
    return s_Device;
}

std::string UIDevice::name() const
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::string();
    return host;
}

std::string UIDevice::systemName() const
{
    utsname info;
    return uname(&info) == 0 ? std::string(info.sysname) : std::string();
}

std::string UIDevice::systemVersion() const
{
    utsname info;
    if (uname(&info) != 0)
        return std::string();
    std::string release = info.release;
    size_t end = 0;
    while (end < release.size() && ((release[end] >= '0' && release[end] <= '9') || release[end] == '.'))
        ++end;
    while (end > 0 && release[end - 1] == '.')
        --end;
    return release.substr(0, end);
}

std::string UIDevice::machine() const
{
    utsname info;
    return uname(&info) == 0 ? std::string(info.machine) : std::string();
}

std::string UIDevice::identifierForVendor()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    PlistValue stored;
    if (defaults.objectForKey(kVendorIdentifierKey, stored) && stored.Is(PlistValue::kString) &&
        stored.AsString()->size() == 36)
        return *stored.AsString();
    std::string identifier = NewUuidText();
    if (identifier.empty())
        return identifier;
    defaults.setString(kVendorIdentifierKey, identifier);
    defaults.synchronize();
    return identifier;
}

void UIDevice::endGeneratingDeviceOrientationNotifications()
{
    if (m_GeneratingOrientation > 0)
        --m_GeneratingOrientation;
}
