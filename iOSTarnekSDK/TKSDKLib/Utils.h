#pragma once
// The SDK's stateless helpers: checks of what players type into the account forms, the
// protection of passwords and signed random texts (MD5, a time stamp, RSA with the game's
// public key, base64), base64 itself, account icons and hidden login buttons, and the choice
// of the language and resource bundle of the SDK's texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"

namespace TKSDKLib
{
// Base64 of data objects (standard encoding; lenient decoding that skips foreign bytes).
struct XBase64
{
    static std::vector<uint8_t> dataFromBase64String(const std::string& text);
    static std::string base64EncodedString(const std::vector<uint8_t>& bytes);
};

// RSA encryption with a public key given as DER SubjectPublicKeyInfo bytes.
struct SecKeyWrapper
{
    static std::optional<std::vector<uint8_t>> encrypt(const std::vector<uint8_t>& plain,
                                                       const std::vector<uint8_t>& publicKey);
    static std::optional<std::vector<uint8_t>> stripPublicKeyHeader(const std::vector<uint8_t>& der);
};

class RSAKeyUtil
{
public:
    // Base64 of the RSA encryption of the text's UTF-8 bytes; nothing when it fails.
    std::optional<std::string> RSAPwd(const std::string& text, const std::string& publicKey) const;
    static std::vector<uint8_t> RSADataFromBase64String(const std::string& text);
};

struct Utils
{
    static bool isMobileNumber(const std::string& text);
    static bool isrealPhoneNumber(const std::string& text);
    static bool isEmailAddress(const std::string& text);
    static bool isBlankString(const std::optional<std::string>& text);
    static bool checkUserNameAvailable(const std::string& text);
    static bool checkUserPwdAvailable(const std::string& text);
    static bool checkUserSmsAvailable(const std::string& text);

    // 32 lower-case hexadecimal digits; nothing for an empty text.
    static std::optional<std::string> MD5Key(const std::string& text);
    static std::optional<std::string> PWDexporter(const std::string& password, const std::string& publicKey);
    static std::optional<std::string> RSARandSign(const std::string& text, const std::string& publicKey);

    // The login history record stored under an account key (a copy; nothing when none is
    // stored), and what it says.
    static std::optional<Json> FetchLoginHistoryInfoByName(const std::string& key);
    static int64_t FetchUserTypeByName(const std::string& key);
    static std::string FetchShowIconPathByUserType(int64_t showtype, bool active);
    static std::string FetchShowIconPathByName(const std::string& key, bool active);
    static std::vector<std::string> FetchHidenButtonTagSetByPlatform(int platformType);
    static std::string GetPlatformNameByType(int platformType);
    // Has the facade fetch anew the platforms whose login buttons the server hides.
    static void FetchShowItemSet();
    // Answers in place of the login adapters whether a platform type's service is available
    // (null: the adapters answer).
    static void SetServiceAvailableForTesting(std::function<bool(int platformType)> available);

    static std::vector<std::string> getAllSurportLanguages();
    static std::string getCurrentLanguage();
    static std::string getCurrentSDKBundleName(const std::string& language);
    static std::string getCurrentSDKBundleName();
    // The folder of the SDK bundle in use and of its language's strings ("" when missing).
    static std::string getCurrentSDKBundle();
    static std::string getCurrentLanguageBundle();
    // Ends the process at once, abnormally.
    [[noreturn]] static void abortAPP();
    // The SDK's clock in whole seconds since 1970 (tests fix it).
    static int64_t Now();
    static void SetClockForTesting(std::function<int64_t()> clock);
    // Forgets the language and bundle choices.
    static void ResetChoicesForTesting();
};
} // namespace TKSDKLib
