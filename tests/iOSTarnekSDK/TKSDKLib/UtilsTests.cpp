/*
 * Checks the text, encryption, icon, button and language helpers of Utils, and the JSON
 * conversions, against fixed tables and against the command-line tools md5sum and openssl. The
 * encryption tests make a key pair in a temporary folder, hand the public half to the code and let
 * openssl open the result with the private half, so the proof doesn't depend on the SDK's own
 * arithmetic. The icon, button and language test works on process-wide state: the user defaults,
 * the InnerObject store and the installed flags of the social kits. Its steps therefore build on
 * each other, and overrides set on Utils are taken away again with nullptr.
 */
#include <fstream>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/services/SocialKits.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;

// One table of function pointers drives the form checks, with rows on both sides of each length
// limit. User names pass at 3 and 16 characters and fail at 2 and 17, passwords pass at 6 and 18
// and fail at 5 and 19, SMS codes pass at 6 and 8 digits and fail at 5 and 9.
TEST(UtilsTest, FormChecks)
{
    struct Case
    {
        bool (*check)(const std::string&);
        const char* text;
        bool ok;
    };
    // The number 15400138000 has eleven digits and starts with 1, yet isrealPhoneNumber refuses
    // it, so that check looks at more of the prefix than the first digit. The password ending in
    // U+4E2D is well within the length limits; the character itself is what fails.
    const Case cases[] = {
        {Utils::isMobileNumber, "13800138000", true},
        {Utils::isMobileNumber, "23800138000", false},
        {Utils::isMobileNumber, "1380013800", false},
        {Utils::isMobileNumber, "1380013800a", false},
        {Utils::isrealPhoneNumber, "13800138000", true},
        {Utils::isrealPhoneNumber, "15400138000", false},
        {Utils::isrealPhoneNumber, "13490000000", true},
        {Utils::isEmailAddress, "a@b", true},
        {Utils::isEmailAddress, "ab", false},
        {Utils::isEmailAddress, "", false},
        {Utils::checkUserNameAvailable, "abc", true},
        {Utils::checkUserNameAvailable, "ab", false},
        {Utils::checkUserNameAvailable, "a_b_c_d_e_f_g_h1", true},
        {Utils::checkUserNameAvailable, "a_b_c_d_e_f_g_h12", false},
        {Utils::checkUserNameAvailable, "1abc", false},
        {Utils::checkUserNameAvailable, "Abc", false},
        {Utils::checkUserPwdAvailable, "123456", true},
        {Utils::checkUserPwdAvailable, "123456789012345678", true},
        {Utils::checkUserPwdAvailable, "12345", false},
        {Utils::checkUserPwdAvailable, "1234567890123456789", false},
        {Utils::checkUserPwdAvailable, "abc def", false},
        {Utils::checkUserPwdAvailable, "abcdef\xe4\xb8\xad", false}, // U+4E2D
        {Utils::checkUserPwdAvailable, "abcdef\xc3\xa9", true},      // not in the excluded range
        {Utils::checkUserSmsAvailable, "123456", true},
        {Utils::checkUserSmsAvailable, "12345678", true},
        {Utils::checkUserSmsAvailable, "12345", false},
        {Utils::checkUserSmsAvailable, "123456789", false},
        {Utils::checkUserSmsAvailable, "12345a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text), c.ok) << c.text;
    EXPECT_TRUE(Utils::isBlankString(std::nullopt));
    EXPECT_TRUE(Utils::isBlankString(std::string(" \t ")));
    // Spaces and tabs are blank, a newline is content.
    EXPECT_FALSE(Utils::isBlankString(std::string(" \n ")));
    EXPECT_FALSE(Utils::isBlankString(std::string("x")));
}

TEST(UtilsTest, Md5AgainstMd5sumAndPasswordProtection)
{
    for (const std::string text : {"secret99", "a", "\xe4\xb8\xad\xe6\x96\x87 text"})
    {
        // printf %s adds no newline, which would change the digest, and the first 32 characters of
        // md5sum's line are the digest without the file name column.
        std::string expected =
            SdkTest::Run("printf %s " + SdkTest::ShellQuote(text) + " | md5sum").substr(0, 32);
        EXPECT_EQ(Utils::MD5Key(text).value_or(""), expected) << text;
    }
    EXPECT_FALSE(Utils::MD5Key(""));
    // Hashing stops at the first zero byte, so the five bytes give the digest of "ab". The
    // explicit length is needed to get the bytes after the zero into the string at all.
    EXPECT_EQ(Utils::MD5Key(std::string("ab\0cd", 5)), Utils::MD5Key("ab"));
    // A text that is not empty has a digest, also when its bytes end at once.
    EXPECT_EQ(Utils::MD5Key(std::string("\0cd", 3)).value_or(""), "d41d8cd98f00b204e9800998ecf8427e");

    std::string folder = SdkTest::TempFolder("pwd");
    std::string key = folder + "/k.pem";
    // The public half is written as DER in base64 on a single line (-w0), because the file's text
    // goes to PWDexporter unchanged.
    SdkTest::Run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:512 -out " + key +
                 " 2>/dev/null && openssl pkey -in " + key + " -pubout -outform DER | base64 -w0 > " + folder +
                 "/pub.txt");
    std::string publicKey = SdkTest::ReadFile(folder + "/pub.txt");
    // A 512-bit public key with its header is 94 bytes of DER, which base64 turns into 32 groups
    // of 4 characters. Any other size means that openssl made no usable key.
    ASSERT_EQ(publicKey.size(), 128u);
    // The clock's seconds become part of the encrypted text, so they have to be fixed for the
    // comparison below.
    Utils::SetClockForTesting([] { return int64_t(1700000000); });
    auto sealed = Utils::PWDexporter("secret99", publicKey);
    ASSERT_TRUE(sealed);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // shell command reads it.
    std::ofstream(folder + "/c.b64") << *sealed;
    std::string opened = SdkTest::Run("base64 -d " + folder + "/c.b64 | openssl pkeyutl -decrypt -inkey " + key +
                                      " -pkeyopt rsa_padding_mode:pkcs1");
    // The plain text is the digest, a bar and the seconds: 32 + 1 + 10 = 43 bytes, which fits in
    // the one block this small key allows.
    EXPECT_EQ(opened, *Utils::MD5Key("secret99") + "|1700000000");
    // A 512-bit key takes 53 bytes: a signed random text of 53 bytes is one block, one of 54 fails.
    auto signedRand = Utils::RSARandSign(std::string(42, '7'), publicKey);
    // The 42 characters grow by 11, the length of "|1700000000", to exactly 53.
    ASSERT_TRUE(signedRand);
    EXPECT_EQ(XBase64::dataFromBase64String(*signedRand).size(), 64u);
    EXPECT_FALSE(Utils::RSARandSign(std::string(43, '7'), publicKey));
    Utils::SetClockForTesting(nullptr);
    EXPECT_FALSE(Utils::PWDexporter("", publicKey));
    EXPECT_FALSE(Utils::PWDexporter("secret99", ""));
    // Valid base64 is not enough: these 12 characters decode to 9 bytes that are no public key,
    // and the result is empty instead of an exception.
    EXPECT_FALSE(Utils::PWDexporter("secret99", "bm90IGEga2V5"));
}

// Longer texts go in pieces of 117 bytes, one cipher block each, whatever the key's size.
TEST(UtilsTest, LongTextsAreEncryptedIn117BytePieces)
{
    std::string folder = SdkTest::TempFolder("pieces");
    std::string key = folder + "/k.pem";
    SdkTest::Run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key +
                 " 2>/dev/null && openssl pkey -in " + key + " -pubout -outform DER | base64 -w0 > " + folder +
                 "/pub.txt");
    std::vector<uint8_t> publicKey = XBase64::dataFromBase64String(SdkTest::ReadFile(folder + "/pub.txt"));
    ASSERT_FALSE(publicKey.empty()) << "openssl made no key";
    std::vector<uint8_t> plain(300);
    // The letters repeat every 26 bytes, so the pieces start at different points of the alphabet:
    // offset 117 is an 'n' (117 % 26 = 13), offset 234 an 'a' again. Swapped neighbours or a
    // shifted cut therefore show up.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>('a' + i % 26);
    auto cipher = SecKeyWrapper::encrypt(plain, publicKey);
    ASSERT_TRUE(cipher);
    // 300 bytes make pieces of 117, 117 and 66, each giving a block of 256 bytes. A 2048-bit key
    // could take 245 bytes at once with this padding, so two blocks here would mean that the piece
    // size follows the key.
    ASSERT_EQ(cipher->size(), 3u * 256u);
    const size_t pieces[] = {117, 117, 66};
    size_t at = 0;
    for (size_t p = 0; p < 3; ++p)
    {
        std::ofstream(folder + "/c", std::ios::binary)
            .write(reinterpret_cast<const char*>(cipher->data() + p * 256), 256);
        std::string opened = SdkTest::Run("openssl pkeyutl -decrypt -inkey " + key +
                                          " -pkeyopt rsa_padding_mode:pkcs1 -in " + folder + "/c");
        EXPECT_EQ(opened, std::string(plain.begin() + long(at), plain.begin() + long(at + pieces[p]))) << p;
        at += pieces[p];
    }
    // Nothing to encrypt is a success with no bytes, different from the empty optional of a
    // refused key.
    EXPECT_TRUE(SecKeyWrapper::encrypt({}, publicKey)->empty());
    // A bare RSAPublicKey has no header and is refused.
    EXPECT_FALSE(SecKeyWrapper::encrypt(plain, *SecKeyWrapper::stripPublicKeyHeader(publicKey)));
}

TEST(UtilsTest, IconsHiddenButtonsAndLanguage)
{
    SdkTest::FreshDevice("utils");
    // Types 0 and 7 have no icon of their own and fall back to the one of type 4.
    const std::pair<int, const char*> icons[] = {{1, "icon_user"},       {2, "icon-ipred"},     {3, "icon_email"},
                                                 {5, "tksdk_wxlogo"},    {6, "facebook_enable"}, {8, "vk_enable"},
                                                 {9, "gamecenter_enable"}, {10, "tksdk_qqlogo"}, {11, "tksdk_sinalogo"},
                                                 {4, "icon-ykred"},      {0, "icon-ykred"},     {7, "icon-ykred"}};
    for (const auto& [type, name] : icons)
        EXPECT_EQ(Utils::FetchShowIconPathByUserType(type, true), name) << type;
    EXPECT_EQ(Utils::FetchShowIconPathByUserType(2, false), "tksdk_new_mobile");
    EXPECT_EQ(Utils::FetchShowIconPathByUserType(4, false), "tksdk_new_yk");
    NSUserDefaults::standardUserDefaults().setObject(
        "bob", PlistValue::MakeDictionary({{"showtype", PlistValue::Integer(10)}}));
    // The icon comes from the showtype in the record stored under the name: 10 leads to the same
    // image as type 10 above. A name without a record gets the fallback icon.
    EXPECT_EQ(Utils::FetchShowIconPathByName("bob", true), "tksdk_qqlogo");
    EXPECT_EQ(Utils::FetchShowIconPathByName("nobody", true), "icon-ykred");
    // The history record comes back as a copy: changing it leaves the stored one as it was.
    auto history = Utils::FetchLoginHistoryInfoByName("bob");
    ASSERT_TRUE(history);
    EXPECT_EQ(*history, (Json{{"showtype", 10}}));
    (*history)["showtype"] = 1;
    EXPECT_EQ(Utils::FetchUserTypeByName("bob"), 10);
    EXPECT_FALSE(Utils::FetchLoginHistoryInfoByName("nobody"));
    // A stored value that is not a dictionary counts as no record, and its type reads as 0.
    NSUserDefaults::standardUserDefaults().setString("plain", "not a record");
    EXPECT_FALSE(Utils::FetchLoginHistoryInfoByName("plain"));
    EXPECT_EQ(Utils::FetchUserTypeByName("plain"), 0);

    InnerObject& store = InnerObject::instance();
    using Tags = std::vector<std::string>;
    // The adapters say whether a platform's application is there: a missing one hides its
    // button whatever the server lists, a present one only when listed; platforms without an
    // adapter are always hidden, and QQ only when the server lists it.
    SocialKits::Reset();
    ITKAuthon::ResetForTesting();
    // No list at all is the starting point: installed platforms keep their buttons, while 3 and 5
    // are hidden regardless.
    store.thirdLoginablePlatformSet.reset();
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(0), Tags{});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), Tags{});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(3), Tags{"1"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(5), Tags{"2"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(7), Tags{});
    SocialKits::SetInstalled(SocialKits::Kit::WeChat, false);
    SocialKits::SetInstalled(SocialKits::Kit::QQ, false);
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(0), Tags{});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), Tags{"5"});
    // Being named in this list hides a button. Platform 1 is not named and stays hidden only
    // because its application is still marked as missing; once that is installed, its button
    // returns.
    store.thirdLoginablePlatformSet = Tags{"qq", "sina"};
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(0), Tags{"4"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), Tags{"5"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(2), Tags{"6"});
    SocialKits::SetInstalled(SocialKits::Kit::WeChat, true);
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), Tags{});
    store.thirdLoginablePlatformSet = Tags{"wechat"};
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), Tags{"5"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(2), Tags{});
    SocialKits::Reset();
    ITKAuthon::ResetForTesting();
    store.thirdLoginablePlatformSet = Tags{"qq", "sina"};
    // With each platform reported as available, the list alone decides.
    Utils::SetServiceAvailableForTesting([](int) { return true; });
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(0), std::vector<std::string>{"4"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), std::vector<std::string>{});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(2), std::vector<std::string>{"6"});
    Utils::SetServiceAvailableForTesting(nullptr);

    const std::pair<const char*, const char*> languages[] = {
        {"zh-Hans-CN", "zh-Hans"}, {"en-GB", "en"}, {"ru", "ru"}, {"ar-EG", "ar"}, {"zh-Hant", "zh-Hans"}, {"fr", "zh-Hans"}};
    for (const auto& [apple, chosen] : languages)
    {
        // The language is chosen once and kept, so without this reset each later row would get the
        // first row's answer.
        Utils::ResetChoicesForTesting();
        NSUserDefaults::standardUserDefaults().setObject("AppleLanguages",
                                                         PlistValue::MakeArray({PlistValue::String(apple)}));
        EXPECT_EQ(Utils::getCurrentLanguage(), chosen) << apple;
        // Chosen once per process.
        NSUserDefaults::standardUserDefaults().setObject("AppleLanguages",
                                                         PlistValue::MakeArray({PlistValue::String("ru")}));
        EXPECT_EQ(Utils::getCurrentLanguage(), chosen);
    }
    // Unknown languages are not an error; they get the plain bundle name.
    EXPECT_EQ(Utils::getCurrentSDKBundleName("en"), "TKSDKBundle_Oversea");
    EXPECT_EQ(Utils::getCurrentSDKBundleName("ar"), "TKSDKBundle_Arab");
    EXPECT_EQ(Utils::getCurrentSDKBundleName("xx"), "TKSDKBundle");
    // Drops the choice made for the last row, which later tests would otherwise inherit.
    Utils::ResetChoicesForTesting();
}

TEST(UtilsDeathTest, AbortEndsTheProcessAbnormally)
{
    // This style starts the test program anew for the dying child instead of only forking, which
    // matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Utils::abortAPP(), "");
}

TEST(SdkJsonTest, PrettyLineAndConversions)
{
    // The line is pretty-printed JSON with its line breaks taken out but its indentation kept: two
    // spaces per level and a space before each colon. Slashes come out escaped.
    EXPECT_EQ(PrettyJsonLine(Json{{"a", 1}}), "{  \"a\" : 1}");
    EXPECT_EQ(PrettyJsonLine(Json{{"a", Json::array({1, "x/y"})}, {"b", Json{{"c", true}}}}),
              "{  \"a\" : [    1,    \"x\\/y\"  ],  \"b\" : {    \"c\" : true  }}");
    Json v{{"s", "t"}, {"n", 5}, {"r", 1.5}, {"l", Json::array({"a"})}};
    // The round trip must keep integers and fractions apart: 5 stays an integer and 1.5 a
    // fraction.
    EXPECT_EQ(JsonFromPlist(PlistFromJson(v)), v);
    // Servers may send a value as a number or as text. JsonText writes 4.2e9 without an exponent
    // and keeps the leading zero of "042"; JsonInteger reads the text "7" as 7. An absent key
    // gives 0, the same as a stored 0.
    Json reply{{"bill_id", 42}, {"big", 4.2e9}, {"text", "042"}, {"code", "7"}};
    EXPECT_EQ(JsonText(reply, "bill_id"), "42");
    EXPECT_EQ(JsonText(reply, "big"), "4200000000");
    EXPECT_EQ(JsonText(reply, "text"), "042");
    EXPECT_EQ(JsonInteger(reply, "code"), 7);
    EXPECT_EQ(JsonInteger(reply, "absent"), 0);
}
