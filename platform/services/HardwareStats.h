#pragma once
// The hardware statistics report: one form post describing the device, its graphics and the
// application, sent once per installation. It is off unless the player enables it and a
// report address is configured; the digest's salt is a setting too, never built in. Here are
// the form, its escaping, the flags word, the digest and the once-per-install decision; the
// player gathers the values and posts the body.
#include <cstdint>
#include <string>

struct HardwareStatsFields
{
    std::string os, cpu, gfxName, gfxVendor, gfxVersion, gfxDriver;
    int cpuCount = 0, ramMB = 0, vramMB = 0;
    unsigned screenWidth = 0, screenHeight = 0;
    bool nativeDepthTextures = false, nativeShadowMaps = false;
    std::string appId, uuid, model;
    std::string engineVersion = "2.6.3r1";
    std::string build;
};

// Where and how the report goes: the address ("" sends nothing) and the 28-character salt.
struct HardwareStatsSettings
{
    std::string url;
    std::string salt;
};

// Space to "+"; control and non-ASCII bytes and @&;:<>=?"'/\!#%+ to "%xx" (lower case).
std::string HardwareStatsEscape(const std::string& text);
// The version text without the driver text and the space before it, when the driver text is
// found at position 2 or later; otherwise the version text as it is.
std::string HardwareStatsShortVersion(const std::string& version, const std::string& driver);
// Bits 1, 6, 7, 11, 30 and 31, with 24 for native depth textures and 25 for shadow maps.
int32_t HardwareStatsFlags(bool nativeDepthTextures, bool nativeShadowMaps);
// MD5 over salt, uuid, os, cpu, renderer, vendor and the short version, as 32 hex digits.
std::string HardwareStatsDigest(const std::string& salt, const HardwareStatsFields& fields);
// The form line, in the report's key order.
std::string HardwareStatsBody(const std::string& salt, const HardwareStatsFields& fields);

// Why a report is or is not sent.
enum class HardwareStatsDecision
{
    Send,
    NotInteractive,
    Disabled,
    AlreadyDone,
    NoAddress,
    BadAddress,
    BadSalt,
};
// The address must be https, or http to a loopback host (a test server); the salt 28 bytes.
HardwareStatsDecision DecideHardwareStats(bool interactive, bool enabled, bool done,
                                          const HardwareStatsSettings& settings);
const char* DescribeHardwareStatsDecision(HardwareStatsDecision decision);
// The settings from MOVRA_HWSTATS_URL and MOVRA_HWSTATS_SALT.
HardwareStatsSettings HardwareStatsSettingsFromEnvironment();

// The preference that marks the report as attempted.
inline constexpr const char* kHardwareStatsDoneKey = "StatsDone";
inline constexpr const char* kHardwareStatsPath = "/HWStats.cgi";
