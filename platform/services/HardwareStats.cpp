/*
 * Turns a set of device values into the body of one form post and decides whether that post may go
 * out; nothing is sent from here. DecideHardwareStats gives the verdict from the settings and
 * three yes-or-no inputs, and HardwareStatsBody then builds the text from the escaping, short
 * version, flags and digest functions. The functions share no mutable state: whether a report was
 * already made comes in as an argument.
 */
#include "platform/services/HardwareStats.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// "scheme://host[:port]/..." split into lower-case scheme and host (without the port).
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials in the address would go out with every report.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    // An IPv6 address has colons of its own, so it is cut after the bracket: "[::1]:8080" gives
    // "[::1]". With no closing bracket, find returns npos, npos + 1 wraps to 0, and the empty host
    // is refused below.
    if (authority[0] == '[')
        host = authority.substr(0, authority.find(']') + 1);
    else
        host = authority.substr(0, authority.find(':'));
    // A space or line break anywhere in the address refuses it, not only one in the host.
    return !host.empty() && url.find_first_of("\r\n ") == std::string::npos;
}
} // namespace

std::string HardwareStatsEscape(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    static const char kPunctuation[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    // The byte is read as unsigned so that values above 0x7F pass the range test and c >> 4 stays
    // a valid index into kHex: 0xE9 becomes "%e9". A literal plus is in the punctuation list and
    // becomes "%2b", which keeps it distinct from an escaped space.
    for (unsigned char c : text)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7E || std::strchr(kPunctuation, c) != nullptr)
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string HardwareStatsShortVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // Position 2 or later leaves at least one character in front of the one removed with the
    // driver text.
    if (at == std::string::npos || at < 2)
        return version;
    std::string out = version;
    // Removes the driver text and the one character before it, whatever that is. With "4.6.0
    // 535.54" and "535.54", the match is at 6, so 7 characters go from position 5 and "4.6.0" is
    // left.
    out.erase(at - 1, driver.size() + 1);
    return out;
}

int32_t HardwareStatsFlags(bool nativeDepthTextures, bool nativeShadowMaps)
{
    // Built unsigned because bit 31 does not fit a positive int32_t. The returned value is
    // therefore negative: with neither option set it is -1073739582, and the form carries it with
    // the minus sign.
    uint32_t flags = (1u << 1) | (1u << 6) | (1u << 7) | (1u << 11) | (1u << 30) | (1u << 31);
    if (nativeDepthTextures)
        flags |= 1u << 24;
    if (nativeShadowMaps)
        flags |= 1u << 25;
    return static_cast<int32_t>(flags);
}

std::string HardwareStatsDigest(const std::string& salt, const HardwareStatsFields& fields)
{
    // The values are joined unescaped and without separators, so their order is part of the
    // result. The short version is used here just as in the form, so the hash matches the
    // gfxversion that is sent, before escaping.
    const std::string text = salt + fields.uuid + fields.os + fields.cpu + fields.gfxName + fields.gfxVendor +
                             HardwareStatsShortVersion(fields.gfxVersion, fields.gfxDriver);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, and the form then has "hash=" with nothing after it.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
    {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string HardwareStatsBody(const std::string& salt, const HardwareStatsFields& fields)
{
    char screen[64];
    // Two 10-digit numbers and " x " need 23 characters, well within the buffer. 1920 by 1080
    // gives "1920 x 1080", which is sent as "1920+x+1080".
    std::snprintf(screen, sizeof(screen), "%u x %u", fields.screenWidth, fields.screenHeight);
    std::string body;
    body += "os=" + HardwareStatsEscape(fields.os);
    body += "&cpu=" + HardwareStatsEscape(fields.cpu);
    body += "&gfxname=" + HardwareStatsEscape(fields.gfxName);
    body += "&gfxvendor=" + HardwareStatsEscape(fields.gfxVendor);
    body += "&gfxversion=" + HardwareStatsEscape(HardwareStatsShortVersion(fields.gfxVersion, fields.gfxDriver));
    body += "&gfxdriver=" + HardwareStatsEscape(fields.gfxDriver);
    body += "&cpucount=" + std::to_string(fields.cpuCount);
    body += "&ram=" + std::to_string(fields.ramMB);
    body += "&vram=" + std::to_string(fields.vramMB);
    body += "&screen=" + HardwareStatsEscape(screen);
    body += "&platform=8";
    body += "&flags=" + std::to_string(HardwareStatsFlags(fields.nativeDepthTextures, fields.nativeShadowMaps));
    body += "&hash=" + HardwareStatsDigest(salt, fields);
    body += "&appId=" + HardwareStatsEscape(fields.appId);
    body += "&uuid=" + fields.uuid;
    body += "&model=" + fields.model;
    body += "&movra=" + fields.engineVersion;
    body += "&build=" + fields.build;
    return body;
}

// The checks run in a fixed order and the first that fails is the answer: a disabled report says
// Disabled even if its address is bad too.
HardwareStatsDecision DecideHardwareStats(bool interactive, bool enabled, bool done,
                                          const HardwareStatsSettings& settings)
{
    if (!interactive)
        return HardwareStatsDecision::NotInteractive;
    if (!enabled)
        return HardwareStatsDecision::Disabled;
    if (done)
        return HardwareStatsDecision::AlreadyDone;
    if (settings.url.empty())
        return HardwareStatsDecision::NoAddress;
    std::string scheme, host;
    if (!SplitUrl(settings.url, scheme, host) || !(scheme == "https" || (scheme == "http" && IsLoopbackHost(host))))
        return HardwareStatsDecision::BadAddress;
    // The length is counted in bytes, so a salt with non-ASCII characters reaches 28 with fewer
    // characters.
    if (settings.salt.size() != 28)
        return HardwareStatsDecision::BadSalt;
    return HardwareStatsDecision::Send;
}

const char* DescribeHardwareStatsDecision(HardwareStatsDecision decision)
{
    switch (decision)
    {
    case HardwareStatsDecision::Send: return "sent";
    case HardwareStatsDecision::NotInteractive: return "not an interactive session";
    case HardwareStatsDecision::Disabled: return "disabled in the player settings";
    case HardwareStatsDecision::AlreadyDone: return "already sent from this installation";
    case HardwareStatsDecision::NoAddress: return "no report address is set";
    case HardwareStatsDecision::BadAddress: return "the report address must be https (or http to a loopback host)";
    case HardwareStatsDecision::BadSalt: return "the report salt must be 28 characters";
    }
    // Reached only for a value outside the enumeration. With no default label, a compiler can warn
    // when a new enumerator has no text.
    return "?";
}

// An unset variable leaves its field empty, which DecideHardwareStats later reports as NoAddress
// or, when only the salt is absent, BadSalt.
HardwareStatsSettings HardwareStatsSettingsFromEnvironment()
{
    HardwareStatsSettings settings;
    if (const char* url = std::getenv("MOVRA_HWSTATS_URL"))
        settings.url = url;
    if (const char* salt = std::getenv("MOVRA_HWSTATS_SALT"))
        settings.salt = salt;
    return settings;
}
