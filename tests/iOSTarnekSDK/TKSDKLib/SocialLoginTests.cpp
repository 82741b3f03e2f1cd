// The external platforms: the parameter cipher against Python's big integers, the adapter
// registry and share routing, and each adapter's login over the SocialKits stand-ins, whose
// answers arrive by opening the game's URL a few main-queue turns later.
#include <fstream>

#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/ParamCipher.h"
#include "platform/services/GameKit.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;
using SocialKits::Kit;

namespace sociallogintest
{
// Python's answer for the producer's side: groups of 4 bytes times K mod P, base64.
std::string PythonEncipher(const std::string& plain)
{
    const std::string script =
        "import base64,sys\n"
        "P=(1<<61)-1; K=" + std::to_string(kParamCipherKey) + "\n"
        "d=sys.stdin.buffer.read(); d+=b'\\0'*((-len(d))%4)\n"
        "out=b''.join(((int.from_bytes(d[i:i+4],'big')*K)%P).to_bytes(8,'big') for i in range(0,len(d),4))\n"
        "sys.stdout.write(base64.b64encode(out).decode())\n";
    const std::string file = SdkTest::TempFolder("cipher") + "/enc.py";
    std::ofstream(file) << script;
    const std::string input = file + ".in";
    std::ofstream(input, std::ios::binary) << plain;
    return SdkTest::Run("python3 " + SdkTest::ShellQuote(file) + " < " + SdkTest::ShellQuote(input));
}

std::vector<SocialKits::Request> RequestsOf(Kit kit, const std::string& kind)
{
    std::vector<SocialKits::Request> out;
    for (const SocialKits::Request& r : SocialKits::Requests())
        if (r.kit == kit && r.kind == kind)
            out.push_back(r);
    return out;
}

// A parameter bundle with the demo's identifiers (no secrets), enciphered.
class SocialLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SdkTest::FreshDevice("social");
        ITKAuthon::ResetForTesting();
        SocialKits::Reset();
        m_Bundle = SdkTest::TempFolder("social-bundle") + "/TK3rdLoginBundle.bundle";
        SdkTest::Run("mkdir -p " + SdkTest::ShellQuote(m_Bundle));
        std::ofstream(m_Bundle + "/3rdsdkinfo.json")
            << EncryptParameters(R"({"qq":{"appid":"1101"},"wechat":{"appid":"wxdemo","state":"st8"},)"
                                 R"("sina":{"appid":"3301","redirecturi":"https://sdk.test/weibo"}})");
        ITKAuthon::SetParameterBundleFolder(m_Bundle);
        ITKAuthon::InstallURLHandler();
    }

    void TearDown() override
    {
        ITKAuthon::ResetForTesting();
        SocialKits::Reset();
        ITKAuthon::SetParameterBundleFolder(std::string());
    }

    // Starts a login of the type and waits for its callback.
    std::optional<Dictionary> LoginAndWait(int type)
    {
        std::optional<Dictionary> result;
        EXPECT_TRUE(ITKAuthon::Login(type, [&](const Dictionary& d) { result = d; }));
        SdkTest::PumpUntil([&] { return result.has_value(); }, 5000);
        return result;
    }

    std::string m_Bundle;
};
} // namespace sociallogintest

using sociallogintest::SocialLoginTest;

TEST(ParamCipherTest, MatchesPythonAndRefusesBadLengths)
{
    // D is K's inverse: the key context agrees with pow(K, P - 2, P).
    const std::string d = SdkTest::Trim(SdkTest::Run("python3 -c 'print(pow(" + std::to_string(kParamCipherKey) +
                                                     ", (1<<61)-3, (1<<61)-1))'"));
    EXPECT_EQ(std::to_string(SharedCipherKey().d), d);
    EXPECT_EQ(SharedCipherKey().flagA, 1);
    EXPECT_EQ(MulMod(SharedCipherKey().d, kParamCipherKey), 1u);
    for (const std::string& plain : {std::string("{\"qq\":{\"appid\":\"1101\"}}"), std::string("abcd"),
                                     std::string("x"), std::string("\xff\xfe\xfd\xfc\x80", 5)})
    {
        const std::string cipher = sociallogintest::PythonEncipher(plain);
        EXPECT_EQ(EncryptParameters(plain), cipher) << plain;
        std::optional<std::string> back = Decrpt(SharedCipherKey(), cipher);
        ASSERT_TRUE(back) << plain;
        EXPECT_EQ(back->substr(0, back->find('\0')), plain.substr(0, plain.find('\0')));
        EXPECT_EQ(back->size() % 4, 0u);
    }
    // Base64 groups: "==" one byte, "=" two, "====" none; others count 63.
    EXPECT_EQ(DecodeBase64Chunk("QQ=="), "A");
    EXPECT_EQ(DecodeBase64Chunk("QUI="), "AB");
    EXPECT_EQ(DecodeBase64Chunk("===="), "");
    EXPECT_EQ(DecodeBase64Chunk("QUJD"), "ABC");
    EXPECT_EQ(DecodeBase64Chunk("////"), DecodeBase64Chunk("*?!~"));
    EXPECT_FALSE(DecodeBase64("QUJ"));
    EXPECT_EQ(Decrpt(SharedCipherKey(), std::string()), std::string());
    // Decoded lengths of 9, 12 and 18 bytes are refused; 12 characters ending in "=" give 8 bytes.
    const struct
    {
        size_t bytes;
        bool accepted;
    } kLengths[] = {{8, true}, {9, false}, {12, false}, {16, true}, {18, false}};
    for (const auto& row : kLengths)
    {
        const std::string text = SdkTest::Trim(
            SdkTest::Run("printf '" + std::string(row.bytes, 'Q') + "' | tr Q '\\021' | base64 -w0"));
        EXPECT_EQ(Decrpt(SharedCipherKey(), text).has_value(), row.accepted) << row.bytes;
    }
    const std::string eight = SdkTest::Trim(SdkTest::Run("printf 'ABCDEFGH' | base64 -w0"));
    ASSERT_EQ(eight.size(), 12u);
    EXPECT_EQ(eight.back(), '=');
    EXPECT_EQ(Decrpt(SharedCipherKey(), eight)->size(), 4u);
}

TEST_F(SocialLoginTest, NamesTypesRegistryAndParameters)
{
    const struct
    {
        int type;
        const char* name;
    } kNames[] = {{0, "qq"}, {1, "wechat"}, {2, "sina"}, {3, "facebook"}, {4, "vk"}, {5, "gamecenter"}};
    for (const auto& row : kNames)
    {
        EXPECT_EQ(ITKAuthon::GetPlatformNameByType(row.type), row.name);
        EXPECT_EQ(ITKAuthon::GetPlatformTypeByname(row.name), row.type);
    }
    EXPECT_EQ(ITKAuthon::GetPlatformNameByType(7), "");
    EXPECT_EQ(ITKAuthon::GetPlatformNameByType(-1), "");
    EXPECT_EQ(ITKAuthon::GetPlatformTypeByname("weibo"), 6);
    EXPECT_EQ(ITKAuthon::GetPlatformTypeByname(""), 6);
    // One shared adapter per type 0 to 2; none for Game Center or beyond.
    EXPECT_EQ(ITKAuthon::Create(0), ITKAuthon::Create(0));
    EXPECT_NE(dynamic_cast<PVAuthonTCWeiChat*>(ITKAuthon::Create(1)), nullptr);
    EXPECT_NE(dynamic_cast<PVAuthonWB*>(ITKAuthon::Create(2)), nullptr);
    EXPECT_EQ(ITKAuthon::Create(5), nullptr);
    EXPECT_EQ(ITKAuthon::Create(7), nullptr);
    EXPECT_FALSE(ITKAuthon::Login(5, [](const Dictionary&) {}));
    EXPECT_FALSE(ITKAuthon::Login(0, nullptr));
    // Parameters come through the cipher; the adapters registered with them.
    EXPECT_EQ(ITKAuthon::GetSDKParameterByType(1)->at("state"), "st8");
    EXPECT_FALSE(ITKAuthon::GetSDKParameterByType(3));
    EXPECT_EQ(SocialKits::SchemeOf(Kit::QQ), "tencent1101");
    EXPECT_EQ(SocialKits::SchemeOf(Kit::WeChat), "wxdemo");
    EXPECT_EQ(SocialKits::SchemeOf(Kit::Weibo), "wb3301");
    // A file that is not cipher text gives no table, and the adapters no identifiers.
    std::ofstream(m_Bundle + "/3rdsdkinfo.json") << "{\"qq\":{\"appid\":\"1101\"}}";
    ITKAuthon::ResetForTesting();
    EXPECT_FALSE(ITKAuthon::GetSDKParameterByType(0));
    EXPECT_FALSE(ITKAuthon::LoadDirectory("missing.json"));
}

TEST(CurrentViewControllerTest, FirstSubviewsControllerOfTheNormalKeyWindowElseItsRoot)
{
    enum First
    {
        kNoSubview,
        kControllersView,
        kPlainView,
    };
    const struct
    {
        const char* name;
        UIWindowLevel keyLevel;
        bool normalWindowBehind;
        First first;
        const char* expected; // "subview", "root" or "behind" (the window behind's subview's)
    } kCases[] = {
        {"normal key window, a controller's root view first", UIWindowLevelNormal, false, kControllersView, "subview"},
        {"normal key window before a window behind", UIWindowLevelNormal, true, kControllersView, "subview"},
        {"alert key window over a normal one", UIWindowLevelAlert, true, kControllersView, "behind"},
        {"alert key window with no normal one stays", UIWindowLevelAlert, false, kControllersView, "subview"},
        {"no subviews", UIWindowLevelNormal, false, kNoSubview, "root"},
        {"a plain first subview", UIWindowLevelNormal, false, kPlainView, "root"},
    };
    for (const auto& row : kCases)
    {
        UIViewController behindController;
        std::unique_ptr<UIWindow> behind;
        if (row.normalWindowBehind)
        {
            behind = std::make_unique<UIWindow>(CGRectMake(0, 0, 320, 480));
            behind->addSubview(behindController.view());
        }
        UIWindow key(CGRectMake(0, 0, 320, 480));
        key.setWindowLevel(row.keyLevel);
        UIViewController root, subviewController;
        key.setRootViewController(&root);
        UIView plain;
        if (row.first == kControllersView)
            key.addSubview(subviewController.view());
        else if (row.first == kPlainView)
            key.addSubview(&plain);
        // A later subview with a controller does not count: only the first is asked.
        UIViewController later;
        if (row.first != kNoSubview)
            key.addSubview(later.view());
        key.makeKeyAndVisible();
        const std::string expected = row.expected;
        UIViewController* want = expected == "subview" ? &subviewController
                                 : expected == "behind" ? &behindController
                                                        : &root;
        EXPECT_EQ(ITKAuthon::CurrentViewController(), want) << row.name;
    }
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
    EXPECT_EQ(ITKAuthon::CurrentViewController(), nullptr);
}

TEST_F(SocialLoginTest, ShareRoutingAndWeChatScenes)
{
    const std::string folder = SdkTest::TempFolder("shares");
    std::ofstream(folder + "/pic.png") << "PNGDATA";
    std::ofstream(folder + "/icon.png") << "ICON";
    const struct
    {
        const char* platform;
        Kit kit;
        size_t shares;
    } kRoutes[] = {{"qq", Kit::QQ, 1}, {"wechat", Kit::WeChat, 1}, {"sina", Kit::Weibo, 1},
                   {"weibo", Kit::Weibo, 0}, {"facebook", Kit::QQ, 0}};
    for (const auto& row : kRoutes)
    {
        SocialKits::Reset();
        ITKAuthon::ResetForTesting();
        ITKAuthon::SharePicture({{"platform", row.platform}, {"picture_path", folder + "/pic.png"},
                                 {"icon_path", folder + "/icon.png"}, {"scene", "Friends"}});
        EXPECT_EQ(sociallogintest::RequestsOf(row.kit, "share").size(), row.shares) << row.platform;
    }
    // An unreadable picture sends nothing.
    SocialKits::Reset();
    ITKAuthon::SharePicture({{"platform", "qq"}, {"picture_path", folder + "/none.png"}});
    ITKAuthon::SharePicture({{"platform", "wechat"}, {"picture_path", folder + "/none.png"}});
    EXPECT_TRUE(sociallogintest::RequestsOf(Kit::QQ, "share").empty());
    EXPECT_TRUE(sociallogintest::RequestsOf(Kit::WeChat, "share").empty());
    // Screen shares: "qzone" goes to QQ as "qq" does; WeChat recipients choose the scene.
    SocialKits::Reset();
    for (const char* platform : {"qq", "qzone", "weibo", ""})
        ITKAuthon::ShareGameScreen({{"platform", platform}, {"picture_path", folder + "/pic.png"}});
    EXPECT_EQ(sociallogintest::RequestsOf(Kit::QQ, "share").size(), 2u);
    EXPECT_TRUE(sociallogintest::RequestsOf(Kit::Weibo, "share").empty());
    const struct
    {
        const char* platform;
        const char* scene;
    } kScreens[] = {{"wechat_friend", "0"}, {"wechat_moment", "1"}};
    for (const auto& row : kScreens)
    {
        SocialKits::Reset();
        ITKAuthon::ShareGameScreen({{"platform", row.platform}, {"picture_path", folder + "/pic.png"}});
        auto sent = sociallogintest::RequestsOf(Kit::WeChat, "share");
        ASSERT_EQ(sent.size(), 1u) << row.platform;
        EXPECT_EQ(sent[0].fields.at("scene"), row.scene) << row.platform;
    }
    const struct
    {
        const char* text;
        int scene;
    } kScenes[] = {{"WXZone", 0}, {"Friends", 1}, {"friends", 2}, {"", 2}};
    for (const auto& row : kScenes)
        EXPECT_EQ(PVAuthonTCWeiChat::SceneOfText(row.text), row.scene) << row.text;
    EXPECT_EQ(PVAuthonTCWeiChat::SceneOfRecipient("contacts"), 0);
    EXPECT_EQ(PVAuthonTCWeiChat::SceneOfRecipient("other"), 2);
    // A link share replaces the stored one and clears both handlers before it sends.
    auto* wechat = static_cast<PVAuthonTCWeiChat*>(ITKAuthon::Create(1));
    bool called = false;
    wechat->ShareSuccedHandler = [&] { called = true; };
    wechat->ShareFailedHandler = [&] { called = true; };
    SocialKits::Reset();
    ITKAuthon::ShareGameApp({{"platform", "wechat"}, {"link_url", "https://sdk.test/game"}, {"title", "T"},
                             {"scene", "WXZone"}});
    EXPECT_FALSE(called);
    EXPECT_EQ(wechat->AppUrl, "https://sdk.test/game");
    EXPECT_EQ(wechat->ShareMode, 0);
    // Weibo's link shares number their object ids from 0.
    SocialKits::Reset();
    for (int i = 0; i < 3; ++i)
        ITKAuthon::ShareGameApp({{"platform", "sina"}, {"link_url", "https://sdk.test/game"}});
    auto weibo = sociallogintest::RequestsOf(Kit::Weibo, "share");
    ASSERT_EQ(weibo.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(weibo[static_cast<size_t>(i)].fields.at("objectID"), "share info_" + std::to_string(i) + " to weibo");
}

TEST_F(SocialLoginTest, LoginsThroughTheUrlHandOver)
{
    // QQ refused: the failure dictionary, no current adapter, a later URL not handled.
    SocialKits::SetAnswer(Kit::QQ, "cancel");
    std::optional<Dictionary> qq = LoginAndWait(0);
    ASSERT_TRUE(qq);
    EXPECT_EQ(*qq, (Dictionary{{"Platform", "qq"}}));
    EXPECT_EQ(ITKAuthon::CurrentAdapter(), nullptr);
    EXPECT_FALSE(ITKAuthon::application_openURL("app", "tencent1101://qzapp/mqzone/0?access_token=a&openid=b", "", ""));
    // QQ granted: token and open id; the adapter stays current and a second login is refused.
    SocialKits::SetAnswer(Kit::QQ, "grant");
    qq = LoginAndWait(0);
    ASSERT_TRUE(qq);
    EXPECT_EQ(qq->at("Platform"), "qq");
    EXPECT_EQ(qq->at("Token").size(), 32u);
    EXPECT_EQ(qq->at("OpenId").size(), 32u);
    EXPECT_NE(ITKAuthon::CurrentAdapter(), nullptr);
    EXPECT_FALSE(ITKAuthon::Login(1, [](const Dictionary&) {}));
    // Another platform's URL does not reach the current adapter.
    EXPECT_FALSE(ITKAuthon::application_openURL("app", "wxdemo://oauth?code=x", "", ""));
    // Logout forgets it; the next login makes a new authorisation object first.
    auto* adapter = static_cast<PVAuthonTCQQ*>(ITKAuthon::Create(0));
    const int generation = adapter->authonGeneration;
    EXPECT_TRUE(ITKAuthon::Logout());
    EXPECT_FALSE(adapter->isInitedAuthon);
    EXPECT_EQ(ITKAuthon::CurrentAdapter(), nullptr);
    SocialKits::SetAnswer(Kit::QQ, "network");
    qq = LoginAndWait(0);
    EXPECT_EQ(adapter->authonGeneration, generation + 1);
    EXPECT_EQ(*qq, (Dictionary{{"Platform", "qq"}}));

    // WeChat: the code, and empty texts for the rest; the request goes with the controller
    // the platform's screens are presented on.
    UIWindow window(CGRectMake(0, 0, 1136, 640));
    UIViewController root;
    window.setRootViewController(&root);
    window.makeKeyAndVisible();
    SocialKits::SetAnswer(Kit::WeChat, "grant");
    std::optional<Dictionary> wx = LoginAndWait(1);
    ASSERT_TRUE(wx);
    EXPECT_EQ(wx->at("Code").size(), 32u);
    EXPECT_EQ(wx->at("Token"), "");
    EXPECT_EQ(wx->at("RefreshToken"), "");
    EXPECT_EQ(wx->at("OpenId"), "");
    auto auth = sociallogintest::RequestsOf(Kit::WeChat, "auth");
    ASSERT_FALSE(auth.empty());
    EXPECT_EQ(auth.back().fields.at("state"), "st8");
    EXPECT_EQ(auth.back().viewController, &root);
    // No platform secret on the device: the token exchange refuses to run.
    EXPECT_FALSE(static_cast<PVAuthonTCWeiChat*>(ITKAuthon::Create(1))->FetchToken());
    ITKAuthon::Logout();

    // Weibo: an answer without a refresh token is a refusal.
    SocialKits::SetAnswer(Kit::Weibo, "norefresh");
    std::optional<Dictionary> wb = LoginAndWait(2);
    ASSERT_TRUE(wb);
    EXPECT_EQ(*wb, (Dictionary{{"Platform", "sina"}}));
    SocialKits::SetAnswer(Kit::Weibo, "grant");
    wb = LoginAndWait(2);
    ASSERT_TRUE(wb);
    EXPECT_FALSE(wb->at("UserId").empty());
    const std::string token = wb->at("Token");
    // A share answer carrying a new token replaces the stored one; logout passes it on.
    auto* weibo = static_cast<PVAuthonWB*>(ITKAuthon::Create(2));
    weibo->OnShareResponse(Kit::Weibo, {{"access_token", "newtoken"}});
    EXPECT_EQ(weibo->LoginResponse->accessToken, "newtoken");
    ITKAuthon::Logout();
    auto logout = sociallogintest::RequestsOf(Kit::Weibo, "logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].fields.at("token"), "newtoken");
    EXPECT_NE(token, "newtoken");
}

TEST_F(SocialLoginTest, GameCenterSignInStates)
{
    const struct
    {
        const char* world;
        bool tapSignIn;
        int popedSet;
        bool alert;
        bool answered;
    } kCases[] = {
        {R"({"local":{"id":"G:1","alias":"Ann","signedIn":true}})", false, 0, false, true},
        {R"({"local":{"id":"G:1","alias":"Ann","signedIn":false}})", false, 4, true, false},
        {R"({"local":{"id":"G:1","alias":"Ann","signedIn":false,"signInScreen":true}})", false, 6, true, false},
        {R"({"local":{"id":"G:1","alias":"Ann","signedIn":false,"signInScreen":true}})", true, 3, false, true},
    };
    // The sign-in screen is presented on the current view controller.
    UIWindow window(CGRectMake(0, 0, 1136, 640));
    UIViewController root;
    window.setRootViewController(&root);
    window.makeKeyAndVisible();
    for (const auto& row : kCases)
    {
        std::string error;
        ASSERT_TRUE(GameKit::LoadWorldText(row.world, std::string(), error)) << error;
        while (UIAlertView::Topmost() != nullptr)
            UIAlertView::Topmost()->dismissWithClickedButtonIndex(0);
        auto gc = std::make_shared<PVAuthonGameCenter>();
        std::optional<Dictionary> result;
        EXPECT_TRUE(gc->Login([&](const Dictionary& d) { result = d; }));
        if (row.popedSet & 2)
        {
            SdkTest::PumpUntil([] { return UIAlertView::Topmost() != nullptr; }, 3000);
            ASSERT_NE(UIAlertView::Topmost(), nullptr);
            EXPECT_EQ(UIAlertView::Topmost()->title(), "Game Center");
            ASSERT_NE(root.presentedViewController(), nullptr);
            EXPECT_EQ(root.presentedViewController()->view()->superview(), &window);
            UIAlertView::Topmost()->dismissWithClickedButtonIndex(row.tapSignIn ? 1 : 0);
            // Either answer closes the screen.
            EXPECT_EQ(root.presentedViewController(), nullptr);
        }
        else
        {
            EXPECT_EQ(root.presentedViewController(), nullptr);
        }
        SdkTest::PumpUntil([&] { return result.has_value() || UIAlertView::Topmost() != nullptr; }, 3000);
        GameKit::WaitIdle();
        SdkTest::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(gc->iPopedSet, row.popedSet) << row.world;
        const bool alert = UIAlertView::Topmost() != nullptr &&
                           UIAlertView::Topmost()->message().find("Please sign-in to Game Center") != std::string::npos;
        EXPECT_EQ(alert, row.alert) << row.world;
        EXPECT_EQ(result.has_value(), row.answered) << row.world;
        if (result)
        {
            EXPECT_EQ(*result, (Dictionary{{"Platform", "gamecenter"}, {"Token", "G:1"}, {"NickName", "Ann"}}));
        }
        if (row.answered)
        {
            // A second login answers at once with the stored record.
            std::optional<Dictionary> again;
            gc->Login([&](const Dictionary& d) { again = d; });
            EXPECT_EQ(again, result);
        }
        EXPECT_TRUE(gc->InstanceLogout());
        while (UIAlertView::Topmost() != nullptr)
            UIAlertView::Topmost()->dismissWithClickedButtonIndex(0);
    }
    GameKit::Unload();
}

TEST(GameCenterVerifyTest, SignatureOverPlayerBundleTimestampAndSalt)
{
    const std::string folder = SdkTest::TempFolder("verify");
    const std::string q = SdkTest::ShellQuote(folder);
    SdkTest::Run("cd " + q + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                 "-subj /CN=gamekit.test 2>/dev/null");
    const std::string salt = "SALT1234";
    const uint64_t timestamp = 0x0102030405060708ull;
    std::string buffer = std::string("G:1") + "org.movra.demo";
    for (int i = 7; i >= 0; --i)
        buffer += static_cast<char>((timestamp >> (8 * i)) & 0xff);
    buffer += salt;
    std::ofstream(folder + "/payload", std::ios::binary) << buffer;
    SdkTest::Run("cd " + q + " && openssl dgst -sha256 -sign key.pem -out sig payload");
    const std::string cert = SdkTest::ReadFile(folder + "/cert.pem");
    const std::string signature = SdkTest::ReadFile(folder + "/sig");
    ASSERT_FALSE(cert.empty());
    ASSERT_EQ(signature.size(), 256u);
    EXPECT_EQ(PVAuthonGameCenter::verifyPlayer("G:1", "org.movra.demo", cert, signature, salt, timestamp), "Verified");
    EXPECT_EQ(PVAuthonGameCenter::verifyPlayer("G:1", "org.movra.demo", cert, signature, "SALT1235", timestamp), "Danger!!!");
    EXPECT_EQ(PVAuthonGameCenter::verifyPlayer("G:1", "org.movra.demo", "not a certificate", signature, salt, timestamp),
              "could not create trust");
}
