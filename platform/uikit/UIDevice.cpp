/*
 * Checks environment text before it enters a device record, compares dotted versions, and serves
 * the record and two lasting UUIDs through one UIDevice object. Each variable has its own test,
 * and text that fails it leaves the default in place. The record is copied in and out under a
 * mutex, so a reader gets a whole record even while another thread sets one; the lock covers the
 * record alone. Both identifiers take the same path: read the user defaults, else make and save a
 * new UUID.
 */
#include "platform/uikit/UIDevice.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>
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
        // getrandom may return fewer bytes than asked for, so the loop goes on from what is
        // filled. A failure gives an empty text.
        ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n <= 0)
            return std::string();
        filled += (size_t)n;
    }
    // The masks keep the random low bits and fix the high ones: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in byte 8.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);  // version 4, random
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);  // variant 1
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool IsDottedNumbers(const std::string& text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Reading text[i + 1] stays in range because the last character is known not to be a dot.
        // "10..3" fails here.
        if (c == '.' ? text[i + 1] == '.' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// The UUID kept under the key, made and saved when there is none (or what is there is not one).
std::string StoredUuid(const char* key)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    PlistValue stored;
    if (defaults.objectForKey(key, stored) && stored.Is(PlistValue::kString) && stored.AsString()->size() == 36)
        return *stored.AsString();
    std::string identifier = NewUuidText();
    // Nothing is saved without random bytes, so the next call tries again.
    if (identifier.empty())
        return identifier;
    defaults.setString(key, identifier);
    defaults.synchronize();
    return identifier;
}


// "iPhone7,2", "iPad4,7", "x86_64": letters first, then letters, digits, ',' and '_'.
bool IsHardwareIdentifier(const std::string& text)
{
    if (text.empty() || text.size() > 32 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ',' && c != '_')
            return false;
    return true;
}

// The model name the system gives the family of a hardware identifier.
std::string ModelOfMachine(const std::string& machine)
{
    if (machine.rfind("iPad", 0) == 0)
        return "iPad";
    if (machine.rfind("iPod", 0) == 0)
        return "iPod touch";
    // Every other identifier lands here, "x86_64" included.
    return "iPhone";
}

bool AllDigits(const std::string& text)
{
    // An empty text passes, so callers that need digits must check the length themselves.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "460/00": the country code, a slash and the network code.
bool ReadCarrier(const std::string& text, std::string& country, std::string& network)
{
    const size_t slash = text.find('/');
    // The slash at index 3 fixes the country code at three characters. A text without a slash
    // gives npos and fails too.
    if (slash != 3 || !AllDigits(text.substr(0, 3)))
        return false;
    const std::string code = text.substr(slash + 1);
    if (!(code.empty() || code == "SIM Not Inserted" || ((code.size() == 2 || code.size() == 3) && AllDigits(code))))
        return false;
    // Written only after every check, so a malformed text leaves both outputs untouched.
    country = text.substr(0, 3);
    network = code;
    return true;
}
}

DeviceRecord DeviceRecordFromEnvironment()
{
    DeviceRecord record;
    if (const char* version = std::getenv("MOVRA_SYSTEM_VERSION"); version != nullptr && IsDottedNumbers(version))
        record.systemVersion = version;
    if (const char* machine = std::getenv("MOVRA_DEVICE_MODEL"); machine != nullptr && IsHardwareIdentifier(machine))
    {
        record.machine = machine;
        record.model = ModelOfMachine(record.machine);
    }
    if (const char* carrier = std::getenv("MOVRA_CARRIER"); carrier != nullptr)
        record.hasCarrier = ReadCarrier(carrier, record.carrierCountryCode, record.carrierNetworkCode);
    if (const char* scale = std::getenv("MOVRA_SCREEN_SCALE"); scale != nullptr)
    {
        // Only the scales screens have: 1, 2 or 3.
        const std::string text = scale;
        if (text == "1" || text == "2" || text == "3")
            record.scale = double(text[0] - '0');
    }
    return record;
}

bool SystemVersionAtLeast(const std::string& version, const std::string& minimum)
{
    size_t a = 0, b = 0;
    // Runs until both texts are used up; one that ends early yields 0. "10.3" against "9.1" is
    // decided by 10 > 9, while "9" against "9.0" finds 9 = 9, then 0 = 0, and returns true.
    while (a < version.size() || b < minimum.size())
    {
        const auto part = [](const std::string& text, size_t& at) {
            unsigned long value = 0;
            // Once the value reaches 100000000 further digits are skipped but not added, so a long
            // run of digits cannot overflow.
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
                value = value < 100000000ul ? value * 10 + unsigned(text[at] - '0') : value;
            while (at < text.size() && (text[at] < '0' || text[at] > '9'))
                ++at;
            return value;
        };
        const unsigned long x = part(version, a), y = part(minimum, b);
        if (x != y)
            return x > y;
    }
    return true;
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
    // The spare byte is not offered to gethostname, so the name ends in a zero even when it fills
    // the rest.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::string();
    return host;
}

void UIDevice::SetRecord(const DeviceRecord& record)
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    m_Record = record;
}

DeviceRecord UIDevice::record() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_Record;
}

std::string UIDevice::identifierForVendor()
{
    return StoredUuid(kVendorIdentifierKey);
}

std::string UIDevice::advertisingIdentifier()
{
    return StoredUuid(kAdvertisingIdentifierKey);
}

void UIDevice::endGeneratingDeviceOrientationNotifications()
{
    // Begin and end calls are counted in pairs. An end without a begin is ignored, so the count
    // stays at 0 or above.
    if (m_GeneratingOrientation > 0)
        --m_GeneratingOrientation;
}
