#include "iOSTarnekSDK/TKSDKLib/Utils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <regex>

#include "QuarnEngine/Quarn/Codec/Md5.h"
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/security/Base64.h"
#include "platform/security/RsaPublicKey.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSUserDefaults.h"

namespace TKSDKLib
{
namespace
{
std::mutex g_HookLock;
std::function<bool(int)> g_ServiceAvailable;
std::function<int64_t()> g_Clock;
std::string g_Language, g_BundleName;
bool g_LanguageChosen = false, g_BundleChosen = false;

// The code points of a UTF-8 text; invalid bytes count as one unit each.
std::vector<char32_t> CodePoints(const std::string& text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            unsigned char d = static_cast<unsigned char>(text[i + size_t(k)]);
            ok = ok && (d >> 6) == 2;
            cp = cp << 6 | (d & 0x3F);
        }
        if (!ok)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

size_t Utf16Length(const std::vector<char32_t>& cps)
{
    size_t n = 0;
    for (char32_t c : cps)
        n += c > 0xFFFF ? 2 : 1;
    return n;
}

bool AllDigits(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsWhitespace(char32_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}


bool BundleExists(const std::string& name)
{
    std::string path = NSBundle::mainBundle().bundlePath() + "/" + name + ".bundle";
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> Protect(const std::string& text, const std::string& publicKey)
{
    std::string stamped = text + "|" + std::to_string(Utils::Now());
    return RSAKeyUtil().RSAPwd(stamped, publicKey);
}
} // namespace

std::vector<uint8_t> XBase64::dataFromBase64String(const std::string& text)
{
    return Security::Base64DecodeLenient(text);
}

std::string XBase64::base64EncodedString(const std::vector<uint8_t>& bytes)
{
    return Security::Base64Encode(bytes);
}

std::optional<std::vector<uint8_t>> SecKeyWrapper::stripPublicKeyHeader(const std::vector<uint8_t>& der)
{
    return Security::StripPublicKeyHeader(der);
}

std::optional<std::vector<uint8_t>> SecKeyWrapper::encrypt(const std::vector<uint8_t>& plain,
                                                           const std::vector<uint8_t>& publicKey)
{
    // The key bytes go straight to the cipher, not through a keychain item under a fixed tag:
    // an item an interrupted run left there would otherwise encrypt under its stale key.
    auto bare = Security::StripPublicKeyHeader(publicKey);
    const size_t block = bare ? Security::RsaBlockSize(*bare) : 0;
    if (block == 0)
        return std::nullopt;
    // Pieces of a fixed size, each one cipher block; a piece longer than the key takes with
    // PKCS #1 v1.5 padding (its block size less 11 bytes) fails the whole text.
    constexpr size_t kPiece = 117;
    std::vector<uint8_t> out;
    for (size_t at = 0; at < plain.size(); at += kPiece)
    {
        const size_t n = std::min(kPiece, plain.size() - at);
        if (n + 11 > block)
            return std::nullopt;
        auto cipher = Security::RsaEncryptPkcs1(*bare, plain.data() + at, n);
        if (!cipher)
            return std::nullopt;
        out.insert(out.end(), cipher->begin(), cipher->end());
    }
    return out;
}

std::vector<uint8_t> RSAKeyUtil::RSADataFromBase64String(const std::string& text)
{
    return XBase64::dataFromBase64String(text);
}

std::optional<std::string> RSAKeyUtil::RSAPwd(const std::string& text, const std::string& publicKey) const
{
    std::vector<uint8_t> key = RSADataFromBase64String(publicKey);
    auto cipher = SecKeyWrapper::encrypt(std::vector<uint8_t>(text.begin(), text.end()), key);
    if (!cipher)
        return std::nullopt;
    return XBase64::base64EncodedString(*cipher);
}

bool Utils::isMobileNumber(const std::string& text)
{
    return text.size() == 11 && AllDigits(text) && text[0] == '1';
}

bool Utils::isrealPhoneNumber(const std::string& text)
{
    static const std::regex kPatterns[] = {
        std::regex("^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$"),
        std::regex("^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$"),
        std::regex("^1(3[0-2]|5[256]|8[56])\\d{8}$"),
        std::regex("^1((33|53|8[09])[0-9]|349)\\d{7}$"),
    };
    for (const std::regex& pattern : kPatterns)
        if (std::regex_match(text, pattern))
            return true;
    return false;
}

bool Utils::isEmailAddress(const std::string& text)
{
    return text.find('@') != std::string::npos;
}

bool Utils::isBlankString(const std::optional<std::string>& text)
{
    if (!text)
        return true;
    // Spaces and tabs are trimmed; line breaks are not.
    return text->find_first_not_of(" \t") == std::string::npos;
}

bool Utils::checkUserNameAvailable(const std::string& text)
{
    static const std::regex kName("^[a-z][a-z0-9_]{2,15}$");
    return text.size() >= 3 && text.size() <= 16 && std::regex_match(text, kName);
}

bool Utils::checkUserPwdAvailable(const std::string& text)
{
    std::vector<char32_t> cps = CodePoints(text);
    size_t units = Utf16Length(cps);
    if (units < 6 || units > 18 || cps.size() < 6 || cps.size() > 18)
        return false;
    for (char32_t c : cps)
        if (IsWhitespace(c) || (c >= 0x4E00 && c <= 0x9FA5))
            return false;
    return true;
}

bool Utils::checkUserSmsAvailable(const std::string& text)
{
    return text.size() >= 6 && text.size() <= 8 && AllDigits(text);
}

std::optional<std::string> Utils::MD5Key(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // The digest covers the bytes up to the first zero byte.
    size_t length = text.find('\0');
    if (length == std::string::npos)
        length = text.size();
    uint8_t digest[QNET::Codec::kMd5DigestSize];
    QNET::Codec::Md5Digest(reinterpret_cast<const uint8_t*>(text.data()), length, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest)
    {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::optional<std::string> Utils::PWDexporter(const std::string& password, const std::string& publicKey)
{
    if (password.empty() || publicKey.empty())
        return std::nullopt;
    auto digest = MD5Key(password);
    if (!digest)
        return std::nullopt;
    return Protect(*digest, publicKey);
}

std::optional<std::string> Utils::RSARandSign(const std::string& text, const std::string& publicKey)
{
    if (text.empty() || publicKey.empty())
        return std::nullopt;
    return Protect(text, publicKey);
}

std::optional<Json> Utils::FetchLoginHistoryInfoByName(const std::string& key)
{
    PlistValue value;
    if (!NSUserDefaults::standardUserDefaults().objectForKey(key, value) || !value.AsDictionary())
        return std::nullopt;
    return JsonFromPlist(value);
}

int64_t Utils::FetchUserTypeByName(const std::string& key)
{
    auto record = FetchLoginHistoryInfoByName(key);
    return record ? JsonInteger(*record, "showtype") : 0;
}

std::string Utils::FetchShowIconPathByUserType(int64_t showtype, bool active)
{
    switch (showtype)
    {
    case 1:
        return active ? "icon_user" : "icon_user_disabled";
    case 2:
        return active ? "icon-ipred" : "tksdk_new_mobile";
    case 3:
        return active ? "icon_email" : "icon_email_disabled";
    case 5:
        return active ? "tksdk_wxlogo" : "tksdk_wxlogo_disabled";
    case 6:
        return active ? "facebook_enable" : "facebook_disabled";
    case 8:
        return active ? "vk_enable" : "vk_disabled";
    case 9:
        return active ? "gamecenter_enable" : "gamecenter_disabled";
    case 10:
        return active ? "tksdk_qqlogo" : "tksdk_qqlogo_disabled";
    case 11:
        return active ? "tksdk_sinalogo" : "tksdk_sinalogo_disabled";
    default:
        return active ? "icon-ykred" : "tksdk_new_yk";
    }
}

std::string Utils::FetchShowIconPathByName(const std::string& key, bool active)
{
    return FetchShowIconPathByUserType(FetchUserTypeByName(key), active);
}

std::string Utils::GetPlatformNameByType(int platformType)
{
    return ITKAuthon::GetPlatformNameByType(platformType);
}

void Utils::FetchShowItemSet()
{
    TKSDK::instance().Fetch3rdLoginablePlatformSet();
}

void Utils::abortAPP()
{
    std::abort();
}

void Utils::SetServiceAvailableForTesting(std::function<bool(int)> available)
{
    std::lock_guard<std::mutex> lock(g_HookLock);
    g_ServiceAvailable = std::move(available);
}

std::vector<std::string> Utils::FetchHidenButtonTagSetByPlatform(int platformType)
{
    static const char* const kTags[] = {"4", "5", "6", "1", "3", "2"};
    if (platformType < 0 || platformType > 5)
        return {};
    const auto& set = InnerObject::instance().thirdLoginablePlatformSet;
    auto listed = [&](const std::string& name) {
        return set && std::find(set->begin(), set->end(), name) != set->end();
    };
    std::string tag = kTags[platformType];
    if (platformType == 0)
        return listed("qq") ? std::vector<std::string>{tag} : std::vector<std::string>{};
    std::function<bool(int)> available;
    {
        std::lock_guard<std::mutex> lock(g_HookLock);
        available = g_ServiceAvailable;
    }
    bool serves = false;
    if (available)
        serves = available(platformType);
    else if (ITKAuthon* adapter = ITKAuthon::Create(platformType))
        serves = adapter->ServericeAvailable();
    if (!serves)
        return {tag};
    return listed(GetPlatformNameByType(platformType)) ? std::vector<std::string>{tag} : std::vector<std::string>{};
}

std::vector<std::string> Utils::getAllSurportLanguages()
{
    return {"zh-Hans", "en", "ru", "ar"};
}

std::string Utils::getCurrentLanguage()
{
    std::lock_guard<std::mutex> lock(g_HookLock);
    if (g_LanguageChosen && !g_Language.empty())
        return g_Language;
    g_LanguageChosen = true;
    std::string first;
    PlistValue list;
    if (NSUserDefaults::standardUserDefaults().objectForKey("AppleLanguages", list) && list.AsArray() &&
        !list.AsArray()->empty() && list.AsArray()->front().AsString())
        first = *list.AsArray()->front().AsString();
    if (first.empty())
    {
        std::fprintf(stderr, "TK Log: <== %s ==>\n", "failed to get current apple language ...... ");
        first = "zh-Hans";
    }
    for (const char* prefix : {"zh-Hans", "en", "ru", "ar"})
        if (first.rfind(prefix, 0) == 0)
        {
            first = prefix;
            break;
        }
    std::vector<std::string> supported = getAllSurportLanguages();
    if (std::find(supported.begin(), supported.end(), first) == supported.end())
        first = "zh-Hans";
    g_Language = first;
    return g_Language;
}

std::string Utils::getCurrentSDKBundleName(const std::string& language)
{
    if (language == "en")
        return "TKSDKBundle_Oversea";
    if (language == "ru")
        return "TKSDKBundle_ruassia";
    if (language == "ar")
        return "TKSDKBundle_Arab";
    return "TKSDKBundle";
}

std::string Utils::getCurrentSDKBundleName()
{
    {
        std::lock_guard<std::mutex> lock(g_HookLock);
        if (g_BundleChosen && !g_BundleName.empty())
            return g_BundleName;
        g_BundleChosen = true;
    }
    std::string name = getCurrentSDKBundleName(getCurrentLanguage());
    if (!BundleExists(name))
    {
        name.clear();
        for (const std::string& language : getAllSurportLanguages())
            if (BundleExists(getCurrentSDKBundleName(language)))
            {
                name = getCurrentSDKBundleName(language);
                break;
            }
        if (name.empty())
            return "TKSDKBundle";
    }
    std::lock_guard<std::mutex> lock(g_HookLock);
    g_BundleName = name;
    return name;
}

std::string Utils::getCurrentSDKBundle()
{
    std::string name = getCurrentSDKBundleName();
    return BundleExists(name) ? NSBundle::mainBundle().bundlePath() + "/" + name + ".bundle" : std::string();
}

std::string Utils::getCurrentLanguageBundle()
{
    std::string bundle = getCurrentSDKBundle();
    if (bundle.empty())
        return std::string();
    std::string path = bundle + "/" + getCurrentLanguage() + ".lproj";
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? path : std::string();
}

int64_t Utils::Now()
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(g_HookLock);
        clock = g_Clock;
    }
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

void Utils::SetClockForTesting(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(g_HookLock);
    g_Clock = std::move(clock);
}

void Utils::ResetChoicesForTesting()
{
    std::lock_guard<std::mutex> lock(g_HookLock);
    g_Language.clear();
    g_BundleName.clear();
    g_LanguageChosen = g_BundleChosen = false;
}
} // namespace TKSDKLib
